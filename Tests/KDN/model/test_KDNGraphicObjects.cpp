/*
 * Checks graphic objects from creation through geometry, text parsing and copying to their life in
 * lists. Small helpers fill a picture or shape type store, objects are built on the stored
 * entries, and use counts are read after each copy or release to show who still holds what.
 * Pictures and shape types of a store are shared and counted, while a barcode draws into a canvas
 * of its own. The stores are declared ahead of the objects that use them, so they are destroyed
 * after them. The list tests copy objects into a second pair of stores and also cover a view that
 * owns nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "foundation/KDNFramework.h"
#include "model/KDNBarcode.h"
#include "model/KDNGraphics.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"

namespace kdn {
namespace {

constexpr double kPi = std::numbers::pi;

// The test support returns file contents as a std::string, so the bytes are copied over unchanged
// into the array that TBytesStream takes.
TBytes FileBytes(const std::string &AName) {
  std::string s = test::ReadFileBytes(test::DataFile("images/" + AName));
  return TBytes(s.begin(), s.end());
}

// The stream ends with this function, but the picture belongs to AStore and lives as long as the
// store keeps it.
TKDNPicture *AddPng(TKDNPictures &AStore, const std::string &AName = "rgb.png") {
  TBytesStream stream(FileBytes(AName));
  return AStore.AddPicture(&stream);
}

// Makes the smallest type the tests need: one formula, an id to recognise it by after a copy, and
// a coordinate size. The store owns the result, and no object uses it yet, so its use count starts
// from 0.
TKDNShapeType *AddType(TKDNShapeTypes &AStore, const String &AId) {
  TStringList formulas;
  formulas.Add(u"val 5");
  TKDNShapeType *t = AStore.Add(&formulas);
  t->SetId(AId);
  t->SetCoordSize(u"21600,21600");
  return t;
}

// Collects the grips in index order, so that a test can compare both the set and the order in one
// step.
std::vector<TKDNGrEditPoint> Grips(const TKDNGraphicObj &AObj) {
  std::vector<TKDNGrEditPoint> grips;
  for (int i = 0; i < AObj.EditPointCount(); ++i) grips.push_back(AObj.GetEditPoint(i));
  return grips;
}

// ---- creation ----

TEST(GraphicObjects, NewObjectsOfEachKind) {
  TKDNShapeTypes types;
  TKDNShapeType *type = AddType(types, u"t1");
  // Holds a unique_ptr and so cannot be copied; the loop below has to take the cases by reference.
  struct Case {
    std::unique_ptr<TKDNGraphicObj> obj;
    TKDNGraphicType kind;
    int grips;
    bool filled;
    bool stroked;
  };
  Case cases[] = {
      {std::make_unique<TKDNGraphicLine>(), agtLine, 0, false, true},
      {std::make_unique<TKDNGraphicRotate>(), agtRotate, 13, true, true},
      {std::make_unique<TKDNGraphicRectangle>(), agtRectangle, 13, true, true},
      {std::make_unique<TKDNGraphicHorizLine>(), agtHorizLine, 13, true, true},
      {std::make_unique<TKDNGraphicRoundRect>(), agtRoundRect, 13, true, true},
      {std::make_unique<TKDNGraphicEllipse>(), agtEllipse, 13, true, true},
      {std::make_unique<TKDNGraphicShape>(type), agtShape, 9, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(int(c.kind));
    const TKDNGraphicObj &o = *c.obj;
    EXPECT_EQ(o.Type_(), c.kind);
    EXPECT_EQ(o.FWidth, 150);
    EXPECT_EQ(o.FHeight, 100);
    // The total adds the outer margins: 150 + 9 + 9 = 168 across, and 100 + 0 + 0 = 100 down.
    EXPECT_EQ(o.TotWidth(), 168);
    EXPECT_EQ(o.TotHeight(), 100);
    EXPECT_EQ(o.FOMargLeft, 9);
    EXPECT_EQ(o.FOMargTop, 0);
    EXPECT_EQ(o.FOMargRight, 9);
    EXPECT_EQ(o.FOMargBottom, 0);
    EXPECT_EQ(o.FWrap, agowInFront);
    EXPECT_EQ(o.FHorizPosRel, agohprColumn);
    EXPECT_EQ(o.FVertPosRel, agovprParagraph);
    EXPECT_EQ(o.FWidthRel, agowrPage);
    EXPECT_EQ(o.FHeightRel, agohrPage);
    EXPECT_EQ(o.EditPointCount(), c.grips);
    EXPECT_TRUE(o.Valid());
    // The cast must work for all kinds in the table, because they all derive from the line and
    // share its stroke settings.
    auto *line = dynamic_cast<const TKDNGraphicLine *>(&o);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->FStroked, c.stroked);
    EXPECT_EQ(line->FStrokeWeight, 0.75);
    EXPECT_EQ(line->FStrokeColor, 0u);
    // Null for the plain line, which has no fill and no text box; its filled entry in the table is
    // therefore not read.
    if (auto *rot = dynamic_cast<const TKDNGraphicRotate *>(&o)) {
      EXPECT_EQ(rot->FFilled, c.filled);
      EXPECT_EQ(rot->FFillColor, 0xFFFFFFu);
      EXPECT_EQ(rot->FFillAlpha, 1.0);
      EXPECT_EQ(rot->TextBox(), nullptr);
      // The box was computed while the height was still 0.
      EXPECT_DOUBLE_EQ(rot->RotWidth(), 150);
      EXPECT_DOUBLE_EQ(rot->RotHeight(), 0);
    }
  }
  // The line computes no box.
  EXPECT_EQ(cases[0].obj->RotWidth(), 0);
  // The shape in the table is still alive here and is the one user of the type.
  EXPECT_EQ(type->RefCount(), 1);
}

TEST(GraphicObjects, GripOrders) {
  TKDNGraphicRectangle rect;
  // The order is part of the contract: the rotation grip, eight size grips clockwise from the
  // north-west corner, then four crop grips, 13 in all. A shape has no crop grips and stops at 9.
  EXPECT_EQ(Grips(rect), (std::vector<TKDNGrEditPoint>{agepRotate, agepNW, agepN, agepNE, agepE, agepSE, agepS, agepSW,
                                                       agepW, agepCropN, agepCropS, agepCropW, agepCropE}));
  TKDNGraphicShape shape(nullptr);
  EXPECT_EQ(Grips(shape),
            (std::vector<TKDNGrEditPoint>{agepRotate, agepNW, agepN, agepNE, agepE, agepSE, agepS, agepSW, agepW}));
  // A text box takes away the rotation and crop grips. Eight size grips are left at 0 to 7, which
  // is why asking for grip 8 throws.
  rect.AddTextBox();
  shape.AddTextBox();
  const std::vector<TKDNGrEditPoint> textBox{agepNW, agepN, agepNE, agepE, agepSE, agepS, agepSW, agepW};
  EXPECT_EQ(Grips(rect), textBox);
  EXPECT_EQ(Grips(shape), textBox);
  EXPECT_THROW(rect.GetEditPoint(8), Exception);
  EXPECT_EQ(KDNGrEditPointsLine(), (TKDNGrEditPointArray{agepNW, agepSE}));
}

TEST(GraphicObjects, IdsAreSerialAndAShapeTakesTwo) {
  TKDNGraphicRectangle a;
  TKDNGraphicShape s(nullptr);
  TKDNGraphicEllipse b;
  // Ids are compared relative to a, so objects made earlier do not matter. If a has 10, the shape
  // has 11 and uses 12 for its shape id, and the ellipse gets 13.
  EXPECT_EQ(s.FId, a.FId + 1);
  EXPECT_EQ(s.FShapeId, u"Shape " + IntToStr(a.FId + 2));
  EXPECT_EQ(b.FId, a.FId + 3);
}

TEST(GraphicObjects, CreateSameGivesTheSameKind) {
  TKDNPictures pictures;
  TKDNShapeTypes types;
  TKDNShapeType *t1 = AddType(types, u"t1");
  TKDNShapeType *t2 = AddType(types, u"t2");
  TKDNPicture *p1 = pictures.AddCanvas(u"p1", 4, 3);
  TKDNPicture *p2 = pictures.AddCanvas(u"p2", 8, 6);

  // Neither the base object nor a barcode can be made this way: both answer null, so a caller has
  // to check the result.
  TKDNGraphicObj base;
  EXPECT_EQ(base.CreateSame(nullptr), nullptr);
  TKDNGraphicBarcode barcode(pictures.AddCanvas(u"bc", 10, 10), abctEAN8);
  EXPECT_EQ(barcode.CreateSame(nullptr), nullptr);

  TKDNGraphicLine line;
  TKDNGraphicRotate rot;
  TKDNGraphicRectangle rect;
  TKDNGraphicHorizLine rule;
  TKDNGraphicRoundRect round;
  TKDNGraphicEllipse ellipse;
  for (TKDNGraphicObj *o : std::initializer_list<TKDNGraphicObj *>{&line, &rot, &rect, &rule, &round, &ellipse}) {
    auto same = o->CreateSame(nullptr);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->Type_(), o->Type_());
    // Bound to references of the base type so that typeid reports the dynamic type. This is
    // stricter than Type_(), which a derived class could share with its parent.
    const TKDNGraphicObj &made = *same, &original = *o;
    EXPECT_EQ(typeid(made), typeid(original));
  }

  TKDNGraphicShape shape(t1);
  // A null argument means the object's own type. With shape and s1 on t1 and s2 on t2, the use
  // counts are 2 and 1.
  auto s1 = shape.CreateSame(nullptr);
  auto s2 = shape.CreateSame(t2);
  EXPECT_EQ(static_cast<TKDNGraphicShape *>(s1.get())->ShapeType(), t1);
  EXPECT_EQ(static_cast<TKDNGraphicShape *>(s2.get())->ShapeType(), t2);
  EXPECT_EQ(t1->RefCount(), 2);
  EXPECT_EQ(t2->RefCount(), 1);

  TKDNGraphicPicture pict(p1);
  auto q1 = pict.CreateSame(nullptr);
  auto q2 = pict.CreateSame(p2);
  EXPECT_EQ(static_cast<TKDNGraphicPicture *>(q1.get())->Picture(), p1);
  EXPECT_EQ(static_cast<TKDNGraphicPicture *>(q2.get())->Picture(), p2);
  // The size comes from the new picture: p2 is 8 wide, while p1 is 4.
  EXPECT_EQ(q2->FWidth, 8);
  EXPECT_EQ(p1->RefCount(), 2);
  // Freeing a copy gives back its use and leaves the use of the original, so both counts drop from
  // 2 to 1.
  s1.reset();
  q1.reset();
  EXPECT_EQ(t1->RefCount(), 1);
  EXPECT_EQ(p1->RefCount(), 1);
}

// ---- geometry ----

TEST(GraphicObjects, RotatedBoundingBox) {
  // Expected: the box of the four corners, |w cos a| + |h sin a| by |w sin a| + |h cos a|,
  // centred on the unrotated box.
  struct Case {
    double w, h, angle;
  } cases[] = {{100, 50, 0},        {100, 50, kPi / 2},     {100, 50, kPi / 4}, {100, 50, kPi},
               {100, 50, -kPi / 6}, {100, 50, 3 * kPi / 2}, {30, 200, 2.5},     {100, 0, kPi / 3},
               {0, 80, kPi / 4},    {100, 50, 7 * kPi / 4}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " at " << c.angle);
    TKDNGraphicRectangle r;
    r.SetWidth(c.w);
    r.SetHeight(c.h);
    // The angle is set last, so the box is computed from the final size.
    r.SetAngle(c.angle);
    // The absolute values cover angles whose sine or cosine is negative. For 100 x 50 at a quter
    // of pi both sides come to 150 * 0.7071 = 106.07.
    const double bw = std::fabs(c.w * std::cos(c.angle)) + std::fabs(c.h * std::sin(c.angle));
    const double bh = std::fabs(c.w * std::sin(c.angle)) + std::fabs(c.h * std::cos(c.angle));
    EXPECT_NEAR(r.RotWidth(), bw, 1e-9);
    EXPECT_NEAR(r.RotHeight(), bh, 1e-9);
    // The offset is how far the box reaches past the unrotated object on one side: for 106.07 x
    // 106.07 around 100 x 50 that is 3.03 across and 28.03 down.
    EXPECT_NEAR(r.RotXOffs(), (bw - c.w) / 2, 1e-9);
    EXPECT_NEAR(r.RotYOffs(), (bh - c.h) / 2, 1e-9);
  }
}

TEST(GraphicObjects, RotatedBoxOfQuarterTurnAndEmptyObject) {
  TKDNGraphicEllipse e;
  e.SetWidth(100);
  e.SetHeight(50);
  e.SetAngle(kPi / 2);
  EXPECT_NEAR(e.RotWidth(), 50, 1e-9);
  EXPECT_NEAR(e.RotHeight(), 100, 1e-9);
  // Negative because the turned box is narrower than the object: (50 - 100) / 2 = -25, and
  // downwards (100 - 50) / 2 = 25.
  EXPECT_NEAR(e.RotXOffs(), -25, 1e-9);
  EXPECT_NEAR(e.RotYOffs(), 25, 1e-9);
  // Size 0 x 0 keeps the last box.
  e.SetRawWidth(0);
  e.SetRawHeight(0);
  // A change of angle normally recomputes the box; with both sides at 0 the old 50 x 100 box has
  // to survive.
  e.SetAngle(1);
  EXPECT_NEAR(e.RotWidth(), 50, 1e-9);
  EXPECT_NEAR(e.RotHeight(), 100, 1e-9);
  EXPECT_NEAR(e.RotXOffs(), -25, 1e-9);
  EXPECT_FALSE(e.Valid());
  // Raw size writes leave the box alone until the next Precalc.
  e.SetRawWidth(10);
  e.SetRawHeight(10);
  EXPECT_NEAR(e.RotWidth(), 50, 1e-9);
  // Setting the angle triggers the computation that the raw writes left out, so the box now takes
  // the 10 x 10 size.
  e.SetAngle(0);
  EXPECT_NEAR(e.RotWidth(), 10, 1e-9);
}

TEST(GraphicObjects, SizeSettersClearPercentages) {
  TKDNGraphicRectangle r;
  r.FPercentWidth = 0.5;
  r.FPercentHeight = 0.25;
  // A fixed size replaces the percentage of its own direction only: the height keeps 0.25 until
  // SetHeight is called.
  r.SetWidth(20);
  EXPECT_EQ(r.FPercentWidth, 0);
  EXPECT_EQ(r.FPercentHeight, 0.25);
  r.SetHeight(30);
  EXPECT_EQ(r.FPercentHeight, 0);
}

TEST(GraphicObjects, HitTestBoundsAreInclusiveWithFivePixels) {
  TKDNGraphicLine line;  // no text box: the plain test
  TKDNGraphicRectangle rect;
  for (TKDNGraphicObj *o : std::initializer_list<TKDNGraphicObj *>{&line, &rect}) {
    // The pixel fields are written directly because no layout has run. The box spans 100 to 150 by
    // 200 to 240, and with 5 pixels around it hits count from 95 to 155 and from 195 to 245, edges
    // included.
    o->FPixAbsX = 100;
    o->FPixAbsY = 200;
    o->FPixRotWidth = 50;
    o->FPixRotHeight = 40;
  }
  struct Case {
    double x, y;
    bool hit;
  } cases[] = {{95, 200, true},  {94.99, 200, false},  {155, 240, true}, {155.01, 240, false},
               {120, 195, true}, {120, 194.99, false}, {120, 245, true}, {120, 245.01, false},
               {125, 220, true}, {95, 195, true},      {0, 0, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(line.Hit(c.x, c.y), c.hit);
    // A rectangle without a text box must answer like the line; the next test shows what a text
    // box changes.
    EXPECT_EQ(rect.Hit(c.x, c.y), c.hit);
  }
}

TEST(GraphicObjects, PointInTheTextAreaDoesNotHitTheObject) {
  TKDNGraphicRectangle rect;
  rect.FPixAbsX = 100;
  rect.FPixAbsY = 200;
  rect.FPixRotWidth = 50;
  rect.FPixRotHeight = 40;
  TKDNGrTextBox *tb = rect.AddTextBox();
  tb->FPixX1 = 110;
  tb->FPixY1 = 210;
  tb->FPixX2 = 140;
  tb->FPixY2 = 230;
  // The margin shrinks the text area on all sides: 110 to 140 by 210 to 230 becomes 112 to 138 by
  // 212 to 228, edges included.
  tb->FHitMarg = 2;
  struct Case {
    double x, y;
    bool textHit;
  } cases[] = {{125, 220, true},     {112, 212, true},     {111.99, 220, false}, {138, 228, true},
               {138.01, 220, false}, {125, 228.01, false}, {102, 202, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(tb->Hit(c.x, c.y), c.textHit);
    // All points in the table lie inside the object, so the text area alone decides: a point that
    // hits the text is refused by the object, and 102, 202 near the corner goes to the object.
    EXPECT_EQ(rect.Hit(c.x, c.y), !c.textHit);
  }
}

TEST(GraphicObjects, TextBoxMarginsFromInsetText) {
  // Parts are read as left, top, right, bottom and turned into points: 0.1in is 0.1 * 72 = 7.2,
  // and a bare number is divided by 12700. A part that is empty, negative, unreadable or too large
  // gives the default, 7.2 at the sides and 3.6 at top and bottom. A part that is not there leaves
  // its margin alone, and a fifth one is ignored. In the last row 1 with 308 zeros still fits a
  // double, but times 72 it does not.
  struct Case {
    String text;
    double left, top, right, bottom;
  } cases[] = {
      {u"0.1in,1mm", 7.2, 2.8346456692913384, 50, 60},
      {u"12700", 1, 40, 50, 60},
      {u"", 7.2, 40, 50, 60},
      {u",,,", 7.2, 3.6, 7.2, 3.6},
      {u"1cm,2pc,3PT,4In", 28.346456692913385, 24, 3, 288},
      {u"1.5pt,abc,-2pt,.5pt", 1.5, 3.6, 7.2, 0.5},
      {u"1pt,2pt,3pt,4pt,5pt", 1, 2, 3, 4},
      {u"25400emu,1.25", 2, 1.25 / 12700, 50, 60},
      {u"0.5 pt", 0.5 / 12700, 40, 50, 60},    // an unknown unit counts English Metric Units
      {u"1e3pt,5pt", 1.0 / 12700, 5, 50, 60},  // no exponents: "e3pt" is an unknown unit
      {u"0.5,1" + String(400, u'0') + u"in,1" + String(308, u'0') + u"in,.", 0.5 / 12700, 3.6, 7.2, 3.6},
  };
  for (const Case &c : cases) {
    // The pointer difference is the row number, which names the failing case without printing its
    // very long text.
    SCOPED_TRACE(&c - cases);
    TKDNGraphicRectangle r;
    TKDNGrTextBox *tb = r.AddTextBox();
    // Four different starting values, none of them a default, tell a margin left alone from one
    // set to its default.
    tb->FMargLeft = 30;
    tb->FMargTop = 40;
    tb->FMargRight = 50;
    tb->FMargBottom = 60;
    tb->SetMargsAsString(c.text);
    EXPECT_DOUBLE_EQ(tb->FMargLeft, c.left);
    EXPECT_DOUBLE_EQ(tb->FMargTop, c.top);
    EXPECT_DOUBLE_EQ(tb->FMargRight, c.right);
    EXPECT_DOUBLE_EQ(tb->FMargBottom, c.bottom);
  }
}

TEST(GraphicObjects, TextBoxInsetTextReadsBack) {
  TKDNGraphicRectangle r;
  TKDNGrTextBox *tb = r.AddTextBox();
  EXPECT_EQ(tb->MargsAsString(), u"7.2pt,3.6pt,7.2pt,3.6pt");
  // Chosen to tempt a number formatter into exponents: 0.000001in is 0.000072 points and 1000in is
  // 72000. The parser does not read exponents, so such text could not be read back.
  tb->SetMargsAsString(u"1mm,0.000001in,1000in,0pt");
  String text = tb->GetMargsAsString();
  EXPECT_EQ(text.find(u'e'), String::npos);
  EXPECT_EQ(text.find(u'E'), String::npos);
  TKDNGraphicRectangle r2;
  TKDNGrTextBox *tb2 = r2.AddTextBox();
  tb2->SetMargsAsString(text);
  // Compared exactly and not nearly: the text must carry enough digits to give back the same
  // double.
  EXPECT_EQ(tb2->FMargLeft, tb->FMargLeft);
  EXPECT_EQ(tb2->FMargTop, tb->FMargTop);
  EXPECT_EQ(tb2->FMargRight, 72000);
  EXPECT_EQ(tb2->FMargBottom, 0);
}

TEST(GraphicObjects, TextBoxRealMarginsAndTypes) {
  TKDNGraphicRectangle r;
  r.SetWidth(200);
  r.SetHeight(100);
  r.FStrokeWeight = 2;
  TKDNGrTextBox *tb = r.AddTextBox();
  EXPECT_EQ(tb->GrObj(), &r);
  // Fractions of the object's size, left, top, right and bottom: the text area runs from 10% to
  // 90% across and from 20% to 80% down.
  tb->SetAdjDimension(0.1, 0.2, 0.9, 0.8);
  // Three parts add up: 200 * 0.1 = 20 from the fraction, 7.2 from the margin and 1 from half the
  // stroke weight of 2, so 28.2. The text then has 200 - 56.4 = 143.6 left.
  EXPECT_DOUBLE_EQ(tb->RealMargLeft(), 20 + 7.2 + 1);
  EXPECT_DOUBLE_EQ(tb->RealMargTop(), 20 + 3.6 + 1);
  EXPECT_DOUBLE_EQ(tb->RealMargRight(), 20 + 7.2 + 1);
  EXPECT_DOUBLE_EQ(tb->RealMargBottom(), 20 + 3.6 + 1);
  EXPECT_DOUBLE_EQ(tb->TextWidth(), 200 - 2 * 28.2);
  // Changing to a frame keeps the margins, while a table sets all four to 0. The left side is then
  // 20 + 0 + 1 = 21.
  tb->SetType(atbtFrame);
  EXPECT_EQ(tb->FMargLeft, 7.2);
  tb->SetType(atbtTable);
  EXPECT_EQ(tb->Type(), atbtTable);
  EXPECT_EQ(tb->FMargLeft + tb->FMargTop + tb->FMargRight + tb->FMargBottom, 0);
  EXPECT_DOUBLE_EQ(tb->RealMargLeft(), 21);
  // A replaced text box starts afresh.
  TKDNGrTextBox *tb2 = r.AddTextBox();
  EXPECT_EQ(r.TextBox(), tb2);
  EXPECT_EQ(tb2->FMargLeft, 7.2);
  EXPECT_EQ(tb2->FAdjX2, 1);
}

TEST(GraphicObjects, ArcSizeFromText) {
  // Text ending in % is divided by 100 and text ending in f by 65536, so "32768f" is 0.5; results
  // are held between 0 and 1. An unreadable percentage gives 0, but text without either ending
  // leaves the 0.7 set before.
  struct Case {
    const char16_t *text;
    double value;
  } cases[] = {{u"20%", 0.2}, {u"32768f", 0.5}, {u"150%", 1},   {u"12.5%", 0.125}, {u"-5%", 0},   {u"x%", 0},
               {u"0.3", 0.7}, {u"", 0.7},       {u"65536f", 1}, {u"6553.6f", 0.1}, {u"10 %", 0.1}};
  for (const Case &c : cases) {
    TKDNGraphicRoundRect r;
    r.SetArcSize(0.7);
    r.SetStrArcSize(c.text);
    EXPECT_DOUBLE_EQ(r.ArcSize(), c.value) << (&c - cases);
  }
  TKDNGraphicRoundRect r;
  r.SetArcSize(0.125);
  EXPECT_EQ(r.StrArcSize(), u"12.5%");
  // The number setter clamps as well: 2 becomes 1 and -1 becomes 0.
  r.SetArcSize(2);
  EXPECT_EQ(r.ArcSize(), 1);
  r.SetArcSize(-1);
  EXPECT_EQ(r.GestStrArcSize(), u"0%");
}

TEST(GraphicObjects, ShapeAlternativeText) {
  // The title runs from behind the first "Title: " to the first " - Description: " or the end, and
  // the description takes all the rest. Text before the title is dropped, later marks count as
  // plain text, and a part that is not given keeps its old value.
  struct Case {
    const char16_t *alt;
    const char16_t *title;
    const char16_t *description;
  } cases[] = {
      {u"Title: Sun - Description: A yellow disc", u"Sun", u"A yellow disc"},
      {u"Just words", u"old title", u"old description"},
      {u"Title: Only a title", u"Only a title", u"old description"},
      {u" - Description: only this", u"old title", u"only this"},
      {u"xx Title: T - Description: D - Description: E", u"T", u"D - Description: E"},
      {u"Title: A Title: B", u"A Title: B", u"old description"},
  };
  for (const Case &c : cases) {
    TKDNGraphicShape s(nullptr);
    s.FTitle = u"old title";
    s.FDescription = u"old description";
    s.SetAlt(c.alt);
    EXPECT_EQ(s.FTitle, c.title);
    EXPECT_EQ(s.FDescription, c.description);
  }
}

TEST(GraphicObjects, AdjustValues) {
  TKDNGraphicRectangle r;
  EXPECT_EQ(r.Adjust(), nullptr);
  TKDNIntegerList three;
  three.SetAsString(u"1,2,3");
  r.AddAdjust(&three);
  // Three ways a position can fare: the empty first one becomes the no-value constant, the second
  // takes 5, and the third, which the text does not reach, keeps its 3.
  r.UpdateAdjust(u",5");
  ASSERT_EQ(r.Adjust()->Count(), 3);
  EXPECT_EQ(r.Adjust()->Items(0), KDN_NO_ADJUST_VALUE);
  EXPECT_EQ(r.Adjust()->Items(0), 0x70000000);
  EXPECT_EQ(r.Adjust()->Items(1), 5);
  EXPECT_EQ(r.Adjust()->Items(2), 3);
  // Longer text makes the list grow from 3 to 4 values. Unreadable text such as "x" counts as 0,
  // unlike an empty part.
  r.UpdateAdjust(u"7,8,9,x");
  EXPECT_EQ(r.Adjust()->AsString(), u"7,8,9,0");

  TKDNGraphicEllipse e;
  // The ellipse has no adjust list yet, so the update has to create one.
  e.UpdateAdjust(u"4");
  EXPECT_EQ(e.Adjust()->AsString(), u"4");
  // Assign copies adjust values only from an object that has some.
  TKDNGraphicEllipse none;
  e.Assign(&none);
  EXPECT_EQ(e.Adjust()->AsString(), u"4");
  none.Assign(&r);
  EXPECT_EQ(none.Adjust()->AsString(), u"7,8,9,0");
  // The copy has a list of its own; a shared one would be freed by both objects.
  EXPECT_NE(none.Adjust(), r.Adjust());
}

TEST(GraphicObjects, ColourOrders) {
  TKDNGraphicRectangle r;
  // The stored colour has red in the high byte and a TColor has it in the low byte, so 0x112233
  // turns into 0x332211 and pure red 0x0000FF is stored as 0xFF0000.
  r.FStrokeColor = 0x112233;
  EXPECT_EQ(r.StrokeTColor(), 0x332211u);
  r.SetFillTColor(0x0000FF);
  EXPECT_EQ(r.FFillColor, 0xFF0000u);
  // The alpha is scaled to 0 to 255 and goes into the top byte: 0.5 * 255 is 127.5, and as 128 it
  // gives 0x80FF0000.
  r.FFillAlpha = 0.5;
  EXPECT_EQ(r.FillARGB(), (128u << 24) + 0xFF0000u);  // 127.5 rounds to even
  r.FFillAlpha = 1;
  EXPECT_EQ(r.FillARGB(), 0xFFFF0000u);
}

// ---- copying settings ----

TEST(GraphicObjects, AssignCopiesTheSettingsBothKindsHave) {
  TKDNPictures pictures;
  TKDNPicture *p = pictures.AddCanvas(u"p", 40, 30);
  TKDNGraphicRectangle rect;
  rect.SetWidth(77);
  rect.SetHeight(33);
  rect.SetAngle(0.5);
  rect.FPosLeft = 12;
  rect.FWrap = agow_ParaLeft;
  rect.FZIndex = 4;
  rect.FStrokeColor = 0x123456;
  rect.FStrokeWeight = 3;
  rect.FFillColor = 0xABCDEF;
  rect.FFilled = true;
  rect.FURL = u"http://x";
  rect.FDoNotCopy = true;
  rect.FState = agosSelected;

  TKDNGraphicPicture pict(p);
  // Crop and flip are picture settings that a rectangle does not have, set beforehand to show that
  // Assign leaves them alone.
  pict.FCropLeft = 0.1;
  pict.FFlipX = true;
  pict.Assign(&rect);
  EXPECT_EQ(pict.FWidth, 77);
  EXPECT_EQ(pict.FHeight, 33);
  EXPECT_EQ(pict.FAngle, 0.5);
  EXPECT_EQ(pict.RotWidth(), rect.RotWidth());
  EXPECT_EQ(pict.FPosLeft, 12);
  EXPECT_EQ(pict.FWrap, agow_ParaLeft);
  EXPECT_EQ(pict.FZIndex, 4);
  EXPECT_EQ(pict.FStrokeColor, 0x123456u);
  EXPECT_EQ(pict.FStrokeWeight, 3);
  EXPECT_EQ(pict.FFillColor, 0xABCDEFu);
  EXPECT_TRUE(pict.FFilled);
  EXPECT_EQ(pict.FURL, u"http://x");
  EXPECT_EQ(pict.FCropLeft, 0.1);
  EXPECT_TRUE(pict.FFlipX);
  EXPECT_EQ(pict.Picture(), p);
  // The copy flag, the selection state and the id belong to the single object and do not travel
  // with its settings.
  EXPECT_FALSE(pict.FDoNotCopy);
  EXPECT_EQ(pict.FState, agosNormal);
  EXPECT_NE(pict.FId, rect.FId);

  TKDNGraphicRectangle back;
  pict.FCropTop = 0.2;
  pict.FStrokeWeight = 5;
  // The other direction: the picture passes on the settings it shares with a rectangle, such as
  // the stroke weight of 5.
  back.Assign(&pict);
  EXPECT_EQ(back.FStrokeWeight, 5);
  EXPECT_EQ(back.FWidth, 77);
  EXPECT_EQ(back.EditPointCount(), pict.EditPointCount());

  // A line gives only what a line has: the rectangle keeps its angle and fill.
  TKDNGraphicLine line;
  line.SetWidth(5);
  line.FStrokeWeight = 9;
  back.Assign(&line);
  EXPECT_EQ(back.FWidth, 5);
  EXPECT_EQ(back.FStrokeWeight, 9);
  EXPECT_EQ(back.FAngle, 0.5);
  EXPECT_EQ(back.FFillColor, 0xABCDEFu);
  // Assign between objects must not add or drop a use of the picture; pict is still its one user.
  EXPECT_EQ(p->RefCount(), 1);
}

TEST(GraphicObjects, AssignCopiesKindFields) {
  TKDNGraphicHorizLine rule;
  rule.FFullWidth = 3;
  rule.FIsFullWidth = true;
  rule.FAlign = agohatRight;
  // The percentage is a fraction with an upper limit of 1, so 1.5 is stored as 1.
  rule.SetPercent(1.5);
  EXPECT_EQ(rule.Percent(), 1);
  TKDNGraphicHorizLine rule2;
  rule2.Assign(&rule);
  EXPECT_EQ(rule2.FFullWidth, 3);
  // The flag stays behind although the FFullWidth value beside it is copied.
  EXPECT_FALSE(rule2.FIsFullWidth);
  EXPECT_EQ(rule2.FAlign, agohatRight);
  EXPECT_EQ(rule2.FPercent, 1);

  TKDNGraphicRoundRect round;
  round.SetArcSize(0.3);
  TKDNGraphicRoundRect round2;
  round2.Assign(&round);
  EXPECT_EQ(round2.FArcSize, 0.3);

  TKDNGraphicRectangle withBox;
  TKDNGrTextBox *tb = withBox.AddTextBox();
  tb->FMargLeft = 1;
  tb->FVertAlign = atbvaBottom;
  tb->SetAdjDimension(0.1, 0.2, 0.3, 0.4);
  tb->FOwner = &withBox;  // the sub-document is not copied with the settings
  TKDNGraphicEllipse e;
  e.Assign(&withBox);
  ASSERT_NE(e.TextBox(), nullptr);
  EXPECT_NE(e.TextBox(), tb);
  // The new text box has to point back to the ellipse; a link to withBox would dangle once that
  // object is gone.
  EXPECT_EQ(e.TextBox()->GrObj(), &e);
  EXPECT_EQ(e.TextBox()->FMargLeft, 1);
  EXPECT_EQ(e.TextBox()->FVertAlign, atbvaBottom);
  EXPECT_EQ(e.TextBox()->FAdjY2, 0.4);
  EXPECT_EQ(e.TextBox()->FOwner, nullptr);
  EXPECT_EQ(e.EditPointCount(), 8);
}

// Decision: a copy of a shape keeps its watermark flag and text path.
TEST(GraphicObjects, ShapeAssignCopiesArrowsWatermarkAndTextPath) {
  TKDNShapeTypes types;
  TKDNShapeType *t1 = AddType(types, u"t1");
  TKDNShapeType *t2 = AddType(types, u"t2");
  TKDNGraphicShape src(t1);
  src.AddStartArrow()->FHead = agahDiamond;
  // The second call returns the arrow made by the first, so diamond head and wide width end up on
  // one arrow, as the copy shows below.
  src.AddStartArrow()->FWidth = agawWide;
  src.FTitle = u"T";
  src.FDescription = u"D";
  src.FIsWatermark = true;
  src.FTextPath = u"DRAFT";
  TKDNGraphicShape dst(t2);
  dst.AddEndArrow()->FHead = agahOval;
  dst.Assign(&src);
  // The target keeps its own type, so the use counts of t1 and t2 stay at 1 each.
  EXPECT_EQ(dst.ShapeType(), t2);
  ASSERT_NE(dst.StartArrow(), nullptr);
  EXPECT_NE(dst.StartArrow(), src.StartArrow());
  EXPECT_EQ(dst.StartArrow()->FHead, agahDiamond);
  EXPECT_EQ(dst.StartArrow()->FWidth, agawWide);
  EXPECT_EQ(dst.StartArrow()->FLength, agalShort);
  // Arrows are made to match the source: the start arrow is copied, and the end arrow that dst had
  // is removed because src has none.
  EXPECT_EQ(dst.EndArrow(), nullptr);
  // The shape id is copied with the settings, so two shapes can carry the same one after Assign.
  EXPECT_EQ(dst.FShapeId, src.FShapeId);
  EXPECT_EQ(dst.FTitle, u"T");
  EXPECT_EQ(dst.FDescription, u"D");
  EXPECT_TRUE(dst.FIsWatermark);
  EXPECT_EQ(dst.FTextPath, u"DRAFT");
  EXPECT_EQ(t1->RefCount(), 1);
  EXPECT_EQ(t2->RefCount(), 1);
}

// ---- pictures ----

TEST(GraphicPicture, NewPictureObject) {
  TKDNPictures pictures;
  TKDNPicture *p = pictures.AddCanvas(u"p", 400, 300);
  TKDNGraphicPicture g(p);
  EXPECT_EQ(g.Type_(), agtPicture);
  // The size comes from the picture and not from the common default of 150 x 100.
  EXPECT_EQ(g.FWidth, 400);
  EXPECT_EQ(g.FHeight, 300);
  EXPECT_FALSE(g.FFilled);
  EXPECT_FALSE(g.FStroked);
  EXPECT_EQ(g.FAlpha, 1.0f);
  EXPECT_EQ(g.FSaturation, 0.25f);
  EXPECT_EQ(g.EditPointCount(), 13);
  EXPECT_EQ(p->RefCount(), 1);
  EXPECT_FALSE(g.HasCrop());
}

TEST(GraphicPicture, ResizingKeepsTheAspect) {
  TKDNPictures pictures;
  TKDNGraphicPicture g(pictures.AddCanvas(u"p", 400, 300));
  g.SetWidthAutoHeight(200);
  EXPECT_EQ(g.FWidth, 200);
  // The ratio of the 400 x 300 picture gives 200 * 300 / 400 = 150, and below 30 * 400 / 300 = 40.
  // The small tolerance allows for rounding in the ratio.
  EXPECT_NEAR(g.FHeight, 150, 1e-4);
  g.SetHeightAutoWidth(30);
  EXPECT_EQ(g.FHeight, 30);
  EXPECT_NEAR(g.FWidth, 40, 1e-4);
  // Scaling starts from the picture's own size and not from the current 40 x 30: 400 * 0.25 = 100
  // and 300 * 0.25 = 75.
  g.Scale(0.25);
  EXPECT_EQ(g.FWidth, 100);
  EXPECT_EQ(g.FHeight, 75);
  g.Scale(0.005);  // 2 x 1.5: halves round to even
  EXPECT_EQ(g.FWidth, 2);
  EXPECT_EQ(g.FHeight, 2);

  TKDNGraphicPicture flat(pictures.AddCanvas(u"flat", 10, 0));
  flat.SetRawWidth(7);
  flat.SetRawHeight(8);
  // A picture of height 0 has no usable ratio, so both calls leave 7 and 8 as they are and must
  // not divide by zero.
  flat.SetWidthAutoHeight(200);
  flat.SetHeightAutoWidth(200);
  EXPECT_EQ(flat.FWidth, 7);
  EXPECT_EQ(flat.FHeight, 8);
}

TEST(GraphicPicture, AdjustmentsAreClamped) {
  TKDNGraphicPicture g(nullptr);
  // Pairs a setter with its field and limits through member pointers, so that one loop can put all
  // seven adjustments through the same steps.
  struct Case {
    void (TKDNGraphicPicture::*set)(float);
    float TKDNGraphicPicture::*field;
    float low, high;
  } cases[] = {
      {&TKDNGraphicPicture::SetAlpha, &TKDNGraphicPicture::FAlpha, 0, 1},
      {&TKDNGraphicPicture::SetSaturation, &TKDNGraphicPicture::FSaturation, 0, 1},
      {&TKDNGraphicPicture::SetContrast, &TKDNGraphicPicture::FContrast, -1, 1},
      {&TKDNGraphicPicture::SetBrightness, &TKDNGraphicPicture::FBrightness, -1, 1},
      {&TKDNGraphicPicture::SetRed, &TKDNGraphicPicture::FRed, -1, 1},
      {&TKDNGraphicPicture::SetGreen, &TKDNGraphicPicture::FGreen, -1, 1},
      {&TKDNGraphicPicture::SetBlue, &TKDNGraphicPicture::FBlue, -1, 1},
  };
  for (const Case &c : cases) {
    (g.*c.set)(-5);
    EXPECT_EQ(g.*c.field, c.low);
    (g.*c.set)(5);
    EXPECT_EQ(g.*c.field, c.high);
    (g.*c.set)(0.5f);
    EXPECT_EQ(g.*c.field, 0.5f);
    (g.*c.set)(std::nanf(""));
    // Comparisons with NaN are false, so a clamp made of plain comparisons would let it through;
    // the setters have to catch it.
    EXPECT_FALSE(std::isnan(g.*c.field));
  }
  // Back to the values of a new object, where saturation rests at 0.25 and not at 0 or 1.
  g.ResetAdjustments();
  EXPECT_EQ(g.FAlpha, 1.0f);
  EXPECT_EQ(g.FSaturation, 0.25f);
  EXPECT_EQ(g.FRed, 0.0f);
}

TEST(GraphicPicture, Crops) {
  TKDNGraphicPicture g(nullptr);
  EXPECT_EQ(g.FWidth, 150);  // no picture: the common default size
  g.FCropTop = 0.25;
  g.FCropBottom = -0.25;  // the sum decides, as stored files expect
  // 0.25 and -0.25 add up to exactly 0, so these crops count as none until the left crop makes the
  // sum 0.1.
  EXPECT_FALSE(g.HasCrop());
  g.FCropLeft = 0.1;
  EXPECT_TRUE(g.HasCrop());
  g.ClearCrop();
  EXPECT_EQ(g.FCropTop, 0);
  EXPECT_FALSE(g.HasCrop());
}

TEST(GraphicPicture, UsesCountInTheStore) {
  TKDNPictures pictures;
  TKDNPicture *p = pictures.AddCanvas(u"p", 4, 4);
  auto g = std::make_unique<TKDNGraphicPicture>(p);
  // A picture that a store owns is shared by a clone, so the count goes to 2 and no pixels are
  // copied.
  auto clone = g->Clone();
  EXPECT_EQ(clone->Picture(), p);
  EXPECT_EQ(p->RefCount(), 2);
  // Remove does nothing while the picture is in use: it is still at index 0 afterwards. Once both
  // users are gone the same call empties the store.
  pictures.Remove(p);
  EXPECT_EQ(pictures.Find(p), 0);
  g.reset();
  clone.reset();
  EXPECT_EQ(p->RefCount(), 0);
  pictures.Remove(p);
  EXPECT_EQ(pictures.Count(), 0);
}

TEST(GraphicPicture, CloneCopiesEverythingTheObjectShows) {
  TKDNPictures pictures;
  TKDNGraphicPicture g(pictures.AddCanvas(u"p", 40, 30));
  g.FCropRight = 0.2;
  g.FFlipY = true;
  g.SetBrightness(0.4f);
  g.SetAlpha(0.5f);
  g.FGrayscale = true;
  g.SetAngle(1);
  g.FState = agosSelected;
  auto c = g.Clone();
  EXPECT_EQ(c->Type_(), agtPicture);
  EXPECT_EQ(c->FCropRight, 0.2);
  EXPECT_TRUE(c->FFlipY);
  EXPECT_EQ(c->FBrightness, 0.4f);
  EXPECT_EQ(c->FAlpha, 0.5f);
  EXPECT_TRUE(c->FGrayscale);
  EXPECT_EQ(c->FAngle, 1);
  // The clone has the rotated box ready and needs no new size or angle to compute it.
  EXPECT_EQ(c->RotWidth(), g.RotWidth());
  EXPECT_NE(c->FId, g.FId);
}

// A picture of no store belongs to its object: copies get their own, so each frees only its own.
TEST(GraphicPicture, PictureWithoutStoreIsNeverShared) {
  auto loose = std::make_unique<TKDNGraphicBMPCanvas>(nullptr, 6, 5);
  TKDNPicture *p = loose.get();
  // The object takes over the picture that has no store and frees it; p is kept only to compare
  // addresses.
  auto g = std::make_unique<TKDNGraphicPicture>(loose.release());
  EXPECT_EQ(g->Picture(), p);
  auto c = g->Clone();
  ASSERT_NE(c->Picture(), nullptr);
  EXPECT_NE(c->Picture(), p);
  EXPECT_EQ(c->Picture()->Width(), 6);
  TKDNGraphicPicture blank(nullptr);
  // Assign to an object without a picture must make a copy too, or both objects would free the
  // same one.
  blank.Assign(g.get());
  EXPECT_NE(blank.Picture(), p);
  EXPECT_NE(blank.Picture(), nullptr);
  // Frees the first picture; the clone's must still be readable after that.
  g.reset();
  EXPECT_EQ(c->Picture()->Height(), 5);
}

TEST(GraphicShape, PictureFillCountsAsAUse) {
  TKDNPictures pictures;
  TKDNPicture *p = pictures.AddCanvas(u"fill", 4, 4);
  TKDNPicture *q = pictures.AddCanvas(u"other", 4, 4);
  auto shape = std::make_unique<TKDNGraphicShape>(nullptr);
  shape->SetPicture(p);
  EXPECT_EQ(shape->Picture(), p);
  EXPECT_EQ(p->RefCount(), 1);
  // Refused, since the fill is a use like that of a picture object.
  pictures.Remove(p);
  ASSERT_EQ(pictures.Find(p), 0);
  // Changing the fill gives back the use of p and takes one of q. The store still holds p, which
  // can now be removed.
  shape->SetPicture(q);
  EXPECT_EQ(p->RefCount(), 0);
  EXPECT_EQ(q->RefCount(), 1);
  shape.reset();
  EXPECT_EQ(q->RefCount(), 0);
  pictures.Remove(q);
  pictures.Remove(p);
  EXPECT_EQ(pictures.Count(), 0);
}

TEST(GraphicShape, CloneOfAShapeWithAPictureOfNoStore) {
  TKDNShapeTypes types;
  TKDNShapeType *t = AddType(types, u"t");
  auto shape = std::make_unique<TKDNGraphicShape>(t);
  auto loose = std::make_unique<TKDNGraphicBMPCanvas>(nullptr, 3, 2);
  TKDNPicture *p = loose.get();
  // The shape now owns the loose picture, so the clone below has to come with another one.
  shape->SetPicture(loose.release());
  shape->FTextPath = u"W";
  std::unique_ptr<TKDNGraphicObj> copy = shape->Clone();
  auto *s = dynamic_cast<TKDNGraphicShape *>(copy.get());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->ShapeType(), t);
  // The two parts of a shape are treated differently: the stored type is shared and counted twice,
  // while the loose picture is duplicated.
  EXPECT_EQ(t->RefCount(), 2);
  ASSERT_NE(s->Picture(), nullptr);
  EXPECT_NE(s->Picture(), p);
  EXPECT_EQ(s->Picture()->Width(), 3);
  EXPECT_EQ(s->FTextPath, u"W");
  shape.reset();
  copy.reset();
  EXPECT_EQ(t->RefCount(), 0);
}

// ---- barcodes ----

TEST(GraphicBarcode, Defaults) {
  TKDNPictures pictures;
  TKDNGraphicBMPCanvas *canvas = pictures.AddCanvas(u"bc", 20, 10);
  TKDNGraphicBarcode b(canvas, abctUnknown);
  EXPECT_EQ(b.Type_(), agtBarcode);
  // An unknown type falls back to EAN-13, while a known one such as abct128B is kept.
  EXPECT_EQ(b.FBarcodeType, abctEAN13);
  EXPECT_EQ(b.FText, u"12345678");
  EXPECT_EQ(b.Canvas(), canvas);
  EXPECT_EQ(b.FFillColor, 0u);
  EXPECT_EQ(canvas->RefCount(), 1);
  // Empty text is ignored, so the old text stays and the barcode still has something to draw.
  b.SetText(u"");
  EXPECT_EQ(b.FText, u"12345678");
  b.SetText(u"4006381333931");
  EXPECT_EQ(b.FText, u"4006381333931");
  TKDNGraphicBarcode c(pictures.AddCanvas(u"c", 1, 1), abct128B);
  EXPECT_EQ(c.FBarcodeType, abct128B);
}

TEST(GraphicBarcode, BeforeSaveWritesTheCurrentImageOnly) {
  TKDNPictures pictures;
  TKDNGraphicBMPCanvas *canvas = pictures.AddCanvas(u"bc", 200, 100);
  TKDNGraphicBarcode b(canvas, abctEAN8);
  b.BeforeSave();
  const Int64 big = canvas->OrigData()->Size();
  EXPECT_GT(big, 0);
  // The stream has to be left at its start, so that whoever saves it reads the image from the
  // first byte.
  EXPECT_EQ(canvas->OrigData()->Position(), 0);
  // A much smaller bitmap makes old data visible: if the second save only wrote over the start of
  // the stream, its size would not shrink.
  canvas->Bitmap()->SetPixSize(10, 10);
  b.BeforeSave();
  const Int64 small = canvas->OrigData()->Size();
  EXPECT_LT(small, big);
  EXPECT_EQ(canvas->OrigData()->Position(), 0);
  // The bytes are a whole picture of the declared type and the new size.
  TKDNPictures other;
  // Reading the stream into a fresh store proves that it holds one complete image of 10 x 10 in
  // the declared format.
  TKDNPicture *read = other.AddPicture(canvas->OrigData());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->OrigType(), canvas->OrigType());
  EXPECT_EQ(read->Width(), 10);
  EXPECT_EQ(read->Height(), 10);
}

TEST(GraphicBarcode, CopiesGetTheirOwnCanvas) {
  TKDNPictures source, target;
  TKDNShapeTypes sourceTypes, targetTypes;
  TKDNGraphicObjList list(&source, &sourceTypes);
  auto owned = std::make_unique<TKDNGraphicBarcode>(source.AddCanvas(u"b1", 30, 20), abct39);
  // Taken before the move: the list owns the barcode afterwards, and b1 is only a way to reach it.
  TKDNGraphicBarcode *b1 = owned.get();
  b1->SetText(u"ABC");
  b1->FFontsize = 9;
  list.Add(std::move(owned));
  list.Add(std::make_unique<TKDNGraphicBarcode>(source.AddCanvas(u"b2", 30, 20), abctEAN13));

  TKDNGraphicObjList copy(&target, &targetTypes);
  // The result tells whether a copied object has a text box; barcodes here have none.
  EXPECT_FALSE(copy.Assign(&list));
  ASSERT_EQ(copy.Count(), 2);
  auto *c1 = dynamic_cast<TKDNGraphicBarcode *>(copy[0]);
  auto *c2 = dynamic_cast<TKDNGraphicBarcode *>(copy[1]);
  ASSERT_NE(c1, nullptr);
  ASSERT_NE(c2, nullptr);
  EXPECT_EQ(c1->FBarcodeType, abct39);
  EXPECT_EQ(c1->FText, u"ABC");
  EXPECT_EQ(c1->FFontsize, 9);
  ASSERT_NE(c1->Canvas(), nullptr);
  EXPECT_EQ(c1->Canvas()->Owner(), &target);
  EXPECT_NE(c1->Canvas(), c2->Canvas());
  // Both canvases go into one store, so each needs an id name and a user name of its own.
  EXPECT_NE(c1->Canvas()->IdName(), c2->Canvas()->IdName());
  EXPECT_NE(c1->Canvas()->UserName(), c2->Canvas()->UserName());
  EXPECT_EQ(c1->Canvas()->Bitmap()->PixWidth(), 30);
  EXPECT_EQ(c1->Canvas()->RefCount(), 1);
  EXPECT_EQ(target.Count(), 2);
  // The source store is untouched by a copy into another document. The clone made next does add a
  // canvas to it.
  EXPECT_EQ(source.Count(), 2);

  // In the same document too: a clone draws into a canvas of its own.
  std::unique_ptr<TKDNGraphicObj> clone = b1->Clone();
  auto *cb = dynamic_cast<TKDNGraphicBarcode *>(clone.get());
  ASSERT_NE(cb, nullptr);
  EXPECT_NE(cb->Canvas(), b1->Canvas());
  EXPECT_EQ(cb->Canvas()->Owner(), &source);
  EXPECT_EQ(cb->FText, u"ABC");
  // Called on the barcode and held as a picture, the clone is still a barcode and is not cut down
  // to its base class.
  std::unique_ptr<TKDNGraphicPicture> clone2 = b1->Clone();
  EXPECT_EQ(clone2->Type_(), agtBarcode);
}

// ---- the list ----

TEST(GraphicObjList, CopyIntoAnotherDocument) {
  TKDNPictures source, target;
  TKDNShapeTypes sourceTypes, targetTypes;
  TKDNPicture *png = AddPng(source);
  TKDNPicture *png2 = AddPng(source, "palette.png");
  TKDNShapeType *type = AddType(sourceTypes, u"_x0000_t202");
  // The target already has the same image under another pointer, so a match can only be found by
  // content.
  TKDNPicture *already = AddPng(target, "palette.png");

  TKDNGraphicObjList list(&source, &sourceTypes);
  list.Add(std::make_unique<TKDNGraphicPicture>(png));
  list.Add(std::make_unique<TKDNGraphicPicture>(png));
  list.Add(std::make_unique<TKDNGraphicPicture>(png2));
  auto ownedShape = std::make_unique<TKDNGraphicShape>(type);
  // Kept so that the shape can be given its picture and id before the list takes it over.
  TKDNGraphicShape *shape = ownedShape.get();
  shape->SetPicture(png2);
  shape->FShapeId = u"_x0000_s1";
  list.Add(std::move(ownedShape));
  auto skipped = std::make_unique<TKDNGraphicEllipse>();
  // Six objects go into the list and five come out in the copy; the line moves up to index 4.
  skipped->FDoNotCopy = true;
  list.Add(std::move(skipped));
  list.Add(std::make_unique<TKDNGraphicLine>());

  TKDNGraphicObjList copy(&target, &targetTypes);
  copy.Add(std::make_unique<TKDNGraphicRectangle>());  // replaced
  EXPECT_FALSE(copy.Assign(&list));
  ASSERT_EQ(copy.Count(), 5);
  EXPECT_EQ(copy[0]->Type_(), agtPicture);
  EXPECT_EQ(copy[3]->Type_(), agtShape);
  EXPECT_EQ(copy[4]->Type_(), agtLine);

  // One stored copy per picture; the picture the target already had is reused.
  EXPECT_EQ(target.Count(), 2);
  TKDNPicture *p0 = static_cast<TKDNGraphicPicture *>(copy[0])->Picture();
  EXPECT_EQ(p0->Owner(), &target);
  EXPECT_TRUE(p0->Equal(png));
  EXPECT_EQ(static_cast<TKDNGraphicPicture *>(copy[1])->Picture(), p0);
  EXPECT_EQ(static_cast<TKDNGraphicPicture *>(copy[2])->Picture(), already);
  // Use counts are exact, so the store can free them once their users are gone.
  EXPECT_EQ(p0->RefCount(), 2);
  EXPECT_EQ(already->RefCount(), 2);

  auto *s = static_cast<TKDNGraphicShape *>(copy[3]);
  ASSERT_NE(s->ShapeType(), nullptr);
  EXPECT_EQ(s->ShapeType()->Owner(), &targetTypes);
  EXPECT_EQ(s->ShapeType()->Id(), u"_x0000_t202");
  EXPECT_EQ(s->ShapeType()->RefCount(), 1);
  EXPECT_EQ(s->Picture(), already);
  EXPECT_EQ(s->FShapeId, u"_x0000_s1");
  EXPECT_EQ(type->RefCount(), 1);

  // A second copy finds everything stored.
  TKDNGraphicObjList again(&target, &targetTypes);
  again.Assign(&list);
  EXPECT_EQ(target.Count(), 2);
  EXPECT_EQ(targetTypes.Count(), 1);
  // The second list adds one shape to the type, from 1 to 2, and two picture objects to p0, from 2
  // to 4, with nothing new stored.
  EXPECT_EQ(s->ShapeType()->RefCount(), 2);
  EXPECT_EQ(p0->RefCount(), 4);

  again.Clear();
  copy.Clear();
  EXPECT_EQ(p0->RefCount(), 0);
  EXPECT_EQ(already->RefCount(), 0);
  // Read through the store because s was freed by copy.Clear(). The type stays stored with no
  // users.
  EXPECT_EQ(targetTypes[0]->RefCount(), 0);
}

TEST(GraphicObjList, CopyReportsTextBoxes) {
  TKDNPictures pictures;
  TKDNShapeTypes types;
  TKDNGraphicObjList list(&pictures, &types);
  list.Add(std::make_unique<TKDNGraphicRectangle>());
  auto ownedBox = std::make_unique<TKDNGraphicShape>(types.AddIfNotHasTextBox());
  TKDNGraphicShape *boxed = ownedBox.get();
  boxed->AddTextBox()->FMargTop = 9;
  list.Add(std::move(ownedBox));
  TKDNGraphicObjList copy(&pictures, &types);
  EXPECT_TRUE(copy.Assign(&list));
  ASSERT_EQ(copy.Count(), 2);
  auto *s = static_cast<TKDNGraphicShape *>(copy[1]);
  ASSERT_NE(s->TextBox(), nullptr);
  EXPECT_EQ(s->TextBox()->FMargTop, 9);
  EXPECT_EQ(s->ShapeType(), boxed->ShapeType());
  // Two shapes use the type, yet the count is 3: a type from AddIfNotHasTextBox has one use more
  // than its shapes.
  EXPECT_EQ(s->ShapeType()->RefCount(), 3);

  // Only the objects that are not left out count.
  boxed->FDoNotCopy = true;
  // Assign replaces the old contents, so s is gone after this line, and with the boxed shape left
  // out no text box remains to report.
  EXPECT_FALSE(copy.Assign(&list));
  EXPECT_EQ(copy.Count(), 1);
}

// The lookups are shared: a view over objects owned elsewhere answers them like the list.
TEST(GraphicObjList, FindHitSelectAndRemoveFromAView) {
  TKDNGraphicObjView list;
  TKDNGraphicShape a(nullptr), b(nullptr), c(nullptr);
  TKDNGraphicRectangle para;
  a.FShapeId = u"Box";
  b.FShapeId = u"box";
  b.FIsWatermark = true;
  c.FIsWatermark = true;
  // The order para, a, b, c decides the lookups below, which return the first match. The last
  // three overlap at the origin, and para is moved to x = 100.
  for (TKDNGraphicObj *o : std::initializer_list<TKDNGraphicObj *>{&para, &a, &b, &c}) {
    o->FPixRotWidth = 10;
    o->FPixRotHeight = 10;
    list.Add(o);
  }
  para.FWrap = agow_ParaRight;
  para.FPixAbsX = 100;
  // Ids are compared with their case: "Box" and "box" are two shapes, and "BOX" is neither.
  EXPECT_EQ(list.FindShapeById(u"box"), &b);
  EXPECT_EQ(list.FindShapeById(u"Box"), &a);
  EXPECT_EQ(list.FindShapeById(u"BOX"), nullptr);
  EXPECT_EQ(list.FindWatermark(), &b);
  // The point lies in a, b and c, and the first of them in the list wins.
  EXPECT_EQ(list.Hit(3, 3), &a);
  // HitPara looks only at objects wrapped like para, so the shapes at this point do not count,
  // while Hit considers both sorts.
  EXPECT_EQ(list.HitPara(3, 3), nullptr);
  EXPECT_EQ(list.HitPara(103, 3), &para);
  EXPECT_EQ(list.Hit(103, 3), &para);
  EXPECT_EQ(list.Hit(500, 3), nullptr);
  EXPECT_EQ(list.Selected(), nullptr);
  c.FState = agosSelected;
  b.FState = agosDrag;
  // An object being dragged is not a selected one: b comes first in the list but is passed over.
  EXPECT_EQ(list.Selected(), &c);

  EXPECT_TRUE(list.Remove(&b));
  EXPECT_FALSE(list.Remove(&b));
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.FindWatermark(), &c);
  // With b gone the list is para, a, c. The last index is 2, and asking for 3 throws.
  EXPECT_EQ(list.IndexOf(&c), 2);
  EXPECT_THROW(list.GetItems(3), Exception);
  list.Delete(0);
  EXPECT_EQ(list.IndexOf(&para), -1);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(c.Type_(), agtShape);  // the view freed nothing
}

TEST(GraphicObjList, SnatchHandsTheObjectOver) {
  TKDNGraphicObjList list(nullptr, nullptr);
  // Add returns the index of the new object, which is used at once to get a plain pointer to it.
  TKDNGraphicObj *kept = list.GetItems(list.Add(std::make_unique<TKDNGraphicEllipse>()));
  list.Add(std::make_unique<TKDNGraphicLine>());
  // Takes the object out of the list without freeing it; the caller owns it from here. A second
  // call no longer finds it and returns null.
  std::unique_ptr<TKDNGraphicObj> owner = list.Snatch(kept);
  ASSERT_EQ(owner.get(), kept);
  EXPECT_EQ(list.Snatch(kept), nullptr);
  // The line has moved from index 1 to 0, so this deletes the line and leaves the snatched ellipse
  // alone.
  list.Delete(0);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(owner->Type_(), agtEllipse);
  EXPECT_THROW(list.Delete(0), Exception);
}

}  // namespace
}  // namespace kdn
