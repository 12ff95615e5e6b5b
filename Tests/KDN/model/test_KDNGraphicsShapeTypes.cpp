/*
 * Evaluates shape types made from formula texts and checks the numbers they give. A store parses
 * the texts, Calc() works through the formulas in order and leaves each result in Res, and text
 * boxes and drag handles turn results and adjust values into fractions or pixels. Adjust values
 * come from the shape where it has them and otherwise from the type. Res outlives a call to
 * Calc(), so an earlier run can show in a later one. The last test takes the preset types through
 * the same steps.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "foundation/KDNUtils.h"
#include "model/KDNGraphics.h"
#include "model/KDNMetadataShapes.h"
#include "rtl/StringList.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

// A type of 21600 x 21600 with the formulas given, one per text.
TKDNShapeType *MakeType(TKDNShapeTypes &AStore, std::initializer_list<const char16_t *> AFormulas) {
  TStringList list;
  for (const char16_t *f : AFormulas) list.Add(f);
  TKDNShapeType *t = AStore.Add(&list);
  t->SetCoordSize(u"21600,21600");
  return t;
}

Integer Eval(const char16_t *AFormula, const TKDNIntegerList *AAdjust = nullptr) {
  TKDNShapeTypes store;
  TKDNShapeType *t = MakeType(store, {AFormula});
  t->Calc(AAdjust);
  return t->Formula(0).Res;
}

TEST(KDNShapeTypes, FormulaResults) {
  // Angles count in 1/65536 degree: 1966080 / 65536 is 30, and 100 times the sine of 30 degrees is
  // 50. The last two operands of sumangle are whole degrees, so 90 becomes 90 * 65536 = 5898240.
  struct Case {
    const char16_t *formula;
    // Fractions are cut towards zero: (-3 + -4) / 2 gives -3. 60000 * 60000 exceeds 32 bits, so
    // prod needs a wider value before dividing by 100. Limits differ by operator: mod stops at the
    // largest Integer, where the true root is about 2828427124, while sum wraps round to the
    // smallest.
    Integer result;
  } cases[] = {
      {u"val 5", 5},
      {u"tan 100 2949120", 100},  // tan 45 degrees; "tan" has the same character sum as "val"
      {u"xma 3 7", 7},            // only the character sum picks the operator
      {u"sum 1 2 3", 0},
      {u"sum width 0 100", 21500},
      {u"prod 60000 60000 100", 36000000},
      {u"prod 5 7 0", 0},  // no divisor
      {u"mid 3 4", 3},
      {u"mid -3 -4", -3},
      {u"abs -9", 9},
      {u"min 4 -2", -2},
      {u"max 4 -2", 4},
      {u"if 1 10 20", 10},
      {u"if 0 10 20", 20},
      {u"mod 3 4 0", 5},
      {u"mod 2000000000 2000000000 0", 2147483647},  // the sum of squares does not overflow
      {u"atan2 1 1", 45 * 65536},
      {u"sin 100 1966080", 50},  // 30 degrees
      {u"cos 100 3932160", 50},  // 60 degrees
      {u"cosatan2 100 1 0", 100},
      {u"sinatan2 100 1 0", 0},
      {u"sqrt 99", 9},
      {u"sqrt -4", 0},
      {u"sumangle 0 90 0", 5898240},
      {u"ellipse 0 10 50", 50},
      {u"ellipse 5 0 50", 0},                    // no radius
      {u"ellipse 20 10 50", 0},                  // outside the ellipse
      {u"sum 2147483647 1 0", -2147483647 - 1},  // 32-bit arithmetic
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(StringToUTF8(c.formula));
    EXPECT_EQ(Eval(c.formula), c.result);
  }
}

// Painting evaluates every type a document brings; nothing in its formulas may stop it.
TEST(KDNShapeTypes, UnknownOperatorsAndSymbolsEvaluateToZero) {
  TKDNShapeTypes store;
  // The symbol xcenter counts as 0, so formula 2 is 0 + 5 - 0 = 5. References outside the list,
  // such as @99 and @-1, read 0. Formula 8 refers to itself and sees its earlier result, 0, which
  // gives 0 + 7 - 0 = 7.
  TKDNShapeType *t = MakeType(store, {u"val 7", u"frobnicate 1 2 3", u"sum xcenter 5 0", u"sum @0 pixelwidth 0",
                                      u"val @99", u"val @-1", u"sum @5 1 0", u"val", u"sum @8 @0 0", u"val @6"});
  t->Calc(nullptr);
  Integer expected[] = {7, 0, 5, 7, 0, 0, 1, 0, 7, 1};
  for (int i = 0; i < t->FormulaCount(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(t->Formula(i).Res, expected[i]);
  }
}

TEST(KDNShapeTypes, ForwardReferenceReadsThePreviousEvaluation) {
  TKDNShapeTypes store;
  TKDNShapeType *t = MakeType(store, {u"sum @1 1 0", u"val #0"});
  TKDNIntegerList adj;
  adj.Add(40);
  // Formula 0 runs before formula 1, so it reads 0 there and gives 0 + 1 - 0 = 1; the second run
  // finds 40 and gives 41. Clearing the results at the start of Calc() would break this.
  t->Calc(&adj);
  EXPECT_EQ(t->Formula(0).Res, 1);
  t->Calc(&adj);
  EXPECT_EQ(t->Formula(0).Res, 41);
}

TEST(KDNShapeTypes, AdjustValues) {
  TKDNShapeTypes store;
  TKDNShapeType *t = MakeType(store, {u"val #0", u"val #1", u"val #2", u"val #-1"});
  t->Adjust()->SetAsString(u"10,20");
  TKDNIntegerList shape;
  shape.Add(5);
  // Marks a value the shape leaves open, so the type's 20 is used. #2 is in neither list and #-1
  // is no valid index; both read 10800.
  shape.Add(KDN_NO_ADJUST_VALUE);
  struct Case {
    const char *name;
    const TKDNIntegerList *adjust;
    Integer r0, r1, r2;
  } cases[] = {{"shape values", &shape, 5, 20, 10800}, {"type defaults", nullptr, 10, 20, 10800}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    t->Calc(c.adjust);
    EXPECT_EQ(t->Formula(0).Res, c.r0);
    EXPECT_EQ(t->Formula(1).Res, c.r1);
    EXPECT_EQ(t->Formula(2).Res, c.r2);
    EXPECT_EQ(t->Formula(3).Res, 10800);
  }
}

TEST(KDNShapeTypes, ParseFormula) {
  TKDNShapeTypes store;
  TKDNShapeType *t = store.Add(nullptr);
  t->SetCoordSize(u"300,200");
  struct Case {
    // Each space separates: the double one in "sum 1  2" makes an empty, unknown P1 and moves the
    // 2 to P2. Operands past the third are dropped, and an unreadable index such as @x becomes 0.
    const char16_t *text;
    TKDNShapeFmlaOp op;
    TKDNShapeTypeVal v, p1, p2;
  } cases[] = {
      {u"sum 21600 0 @0", asfoSum, {asfvConstant, 21600}, {asfvConstant, 0}, {asfvFormula, 0}},
      {u"prod #2 width height", asfoProd, {asfvAdjustment, 2}, {asfvWidth, 300}, {asfvHeight, 200}},
      {u"val @x", asfoVal, {asfvFormula, 0}, {}, {}},
      {u"sum 1  2", asfoSum, {asfvConstant, 1}, {asfvUnknown, 0}, {asfvConstant, 2}},
      {u"sum 1 2 3 4 5", asfoSum, {asfvConstant, 1}, {asfvConstant, 2}, {asfvConstant, 3}},
      {u"if xcenter ylimo emuheight2", asfoIf, {asfvXCenter, 0}, {asfvYLimo, 0}, {asfvEmuHeight2, 0}},
      {u"sumangle hasfill hasstroke pixellinewidth",
       asfoSumAngle,
       {asfvHasFill, 0},
       {asfvHasStroke, 0},
       {asfvPixelLineWidth, 0}},
      {u"nothing", asfoUnknown, {}, {}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(StringToUTF8(c.text));
    TKDNShapeTypeFormula f = store.ParseFormula(c.text);
    EXPECT_EQ(f.Op, c.op);
    EXPECT_EQ(f.v, c.v);
    EXPECT_EQ(f.P1, c.p1);
    EXPECT_EQ(f.P2, c.p2);
  }
  EXPECT_EQ(TKDNShapeTypes::GetOperator(u"sinatan2"), asfoSinAtan2);
  EXPECT_EQ(TKDNShapeTypes::GetOperator(u"cosatan2"), asfoCosAtan2);
  EXPECT_EQ(TKDNShapeTypes::GetOperator(u"ellipse"), asfoEllipse);
}

TEST(KDNShapeTypes, TextBoxRectangle) {
  TKDNShapeTypes store;
  TKDNShapeType *t = MakeType(store, {u"val #0", u"sum 21600 0 @0"});
  t->Adjust()->SetAsString(u"2700");
  struct Case {
    // With the adjust value 2700, @0 is 2700 and @1 is 21600 + 0 - 2700 = 18900, so the edges are
    // 2700 / 21600 = 0.125 and 18900 / 21600 = 0.875. Only the rectangle before the semicolon
    // counts.
    const char16_t *rect;
    bool ok;
    double x1, y1, x2, y2;
  } cases[] = {
      {u"5400,5400,16200,16200", true, 0.25, 0.25, 0.75, 0.75},
      {u"@0,#0,@1,@1;0,0,21600,21600", true, 0.125, 0.125, 0.875, 0.875},
      {u"0,0,21600", false, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(StringToUTF8(c.rect));
    t->TextBoxRect()->SetAsString(c.rect);
    // Values that no row expects, so the zeros of the failing row prove that the outputs are
    // written even when false is returned.
    double x1 = -1, y1 = -1, x2 = -1, y2 = -1;
    EXPECT_EQ(t->CalcTextBox(nullptr, x1, y1, x2, y2), c.ok);
    EXPECT_DOUBLE_EQ(x1, c.x1);
    EXPECT_DOUBLE_EQ(y1, c.y1);
    EXPECT_DOUBLE_EQ(x2, c.x2);
    EXPECT_DOUBLE_EQ(y2, c.y2);
  }
  t->SetCoordSize(u"0,0");
  t->TextBoxRect()->SetAsString(u"1,1,1,1");
  double x1, y1, x2, y2;
  EXPECT_TRUE(t->CalcTextBox(nullptr, x1, y1, x2, y2));
  EXPECT_EQ(x2, 0);
}

TEST(KDNShapeTypes, CoordSizeAndFormulaAccess) {
  TKDNShapeTypes store;
  TKDNShapeType *t = store.Add(nullptr);
  struct Case {
    const char16_t *text;
    Integer w, h;
  } cases[] = {{u"21600", 21600, 0}, {u"abc,100", 0, 100}, {u"1000,2000", 1000, 2000}, {u"", 0, 0}};
  for (const Case &c : cases) {
    // Both numbers are replaced each time: a missing or unreadable part becomes 0 instead of
    // keeping the previous row's value.
    t->SetCoordSize(c.text);
    EXPECT_EQ(t->CoordsWidth(), c.w);
    EXPECT_EQ(t->CoordsHeight(), c.h);
  }
  EXPECT_EQ(t->GetCoordSize(), u"0,0");
  try {
    t->GetFormula(0);
    FAIL();
  } catch (const Exception &e) {
    EXPECT_EQ(e.Message(), u"Index out of range");
  }
}

TEST(KDNShapeTypes, CopyBetweenStores) {
  TKDNShapeTypes source, target;
  TKDNShapeType *foreign = MakeType(source, {u"val #0", u"sum @0 10 0"});
  foreign->SetId(u"_x0000_t7");
  foreign->Adjust()->SetAsString(u"5400");
  foreign->Path()->SetAsString(u"m@0,l,21600@1,21600,21600,xe");
  foreign->TextBoxRect()->SetAsString(u"1800,1800,19800,19800");
  foreign->SetFilled(true);
  foreign->Handles()->Add()->SetStrPosition(u"#0,topLeft");
  foreign->Use();

  TKDNShapeType *copy = target.AddIfNotHas(foreign);
  EXPECT_EQ(copy->Id(), u"_x0000_t7");
  EXPECT_EQ(copy->RefCount(), 0);
  EXPECT_EQ(copy->FormulaCount(), 2);
  EXPECT_EQ(copy->Adjust()->AsString(), u"5400");
  EXPECT_EQ(copy->Path()->Count(), foreign->Path()->Count());
  EXPECT_EQ(copy->TextBoxRect()->Count(), 4);
  EXPECT_TRUE(copy->Filled());
  // Handles are not taken over, unlike the formulas, adjust values, path, text box and fill flag.
  EXPECT_EQ(copy->Handles()->Count(), 0);
  copy->Calc(nullptr);
  EXPECT_EQ(copy->Formula(1).Res, 5410);

  EXPECT_EQ(target.AddIfNotHas(foreign), copy);
  EXPECT_EQ(copy->RefCount(), 1);
  EXPECT_EQ(target.Count(), 1);
  EXPECT_EQ(target.Find(u"_X0000_T7"), nullptr);
}

TEST(KDNShapeTypes, TextBoxTypeIsMadeOnce) {
  TKDNShapeTypes store;
  TKDNShapeType *a = store.AddIfNotHasTextBox();
  TKDNShapeType *b = store.AddIfNotHasTextBox();
  EXPECT_EQ(a, b);
  EXPECT_EQ(store.Count(), 1);
  // The first call already counts a user here, whereas AddIfNotHas() leaves a new copy at 0.
  EXPECT_EQ(a->RefCount(), 2);
  EXPECT_EQ(a->Id(), u"KDN_TEXTBOX_ID_DCBA");
  EXPECT_EQ(a->GetCoordSize(), u"21600,21600");
  EXPECT_GT(a->Path()->Count(), 0);
}

TEST(KDNGraphicHandles, DragPositions) {
  TKDNShapeTypes store;
  TKDNShapeType *t = MakeType(store, {u"val #0", u"sum 0 @0 0"});
  TKDNGraphicHandle *a = t->Handles()->Add();
  a->SetStrPosition(u"center,topLeft");
  TKDNGraphicHandle *b = t->Handles()->Add();
  b->SetStrPosition(u"#0,bottomRight");
  TKDNGraphicHandle *c = t->Handles()->Add();
  c->SetStrPosition(u"@1,10800");
  TKDNIntegerList adj;
  adj.Add(5400);

  // Evaluates the type's formulas with these adjust values itself: c depends on formula 1, and no
  // Calc() of the type comes first.
  t->Handles()->Calc(false, &adj, 100, 50);
  EXPECT_EQ(a->DragX(), 50);
  // Corner words put the handle 16 pixels outside the shape: topLeft gives 0 - 16 = -16, and
  // bottomRight gives 50 + 16 = 66.
  EXPECT_EQ(a->DragY(), -16);
  t->Handles()->Calc(false, &adj, 200, 50);
  // The adjust value scaled from units to pixels: 5400 * 200 / 21600 = 50.
  EXPECT_EQ(b->DragX(), 50);
  EXPECT_EQ(b->DragY(), 66);
  EXPECT_EQ(c->DragX(), 50);
  EXPECT_EQ(c->DragY(), 25);
  EXPECT_EQ(b->OrigX(), 50);

  // During a drag the start position stays.
  adj.SetItems(0, 10800);
  t->Handles()->Calc(true, &adj, 200, 50);
  EXPECT_EQ(b->DragX(), 100);
  EXPECT_EQ(b->OrigX(), 50);
  // The index of the adjust value the handle moves: #0 gives 0 for x, while bottomRight names none
  // and gives -1 for y.
  EXPECT_EQ(b->AdjustX(), 0);
  EXPECT_EQ(b->AdjustY(), -1);

  t->SetCoordSize(u"0,0");
  t->Handles()->Calc(false, &adj, 200, 50);
  EXPECT_EQ(b->DragX(), 0);
}

TEST(KDNGraphicHandles, AdjustFromDrag) {
  TKDNShapeTypes store;
  TKDNShapeType *t = MakeType(store, {u"val 3000"});
  // The range "0,@0" reads the result of formula 0, so it must be evaluated before the rows run.
  t->Calc(nullptr);
  TKDNGraphicHandle *h = t->Handles()->Add();
  struct Case {
    const char16_t *range;
    Integer delta, pixWidth, result;
  } cases[] = {
      {u"", 50, 200, 5400},     {u"10800,21600", 50, 200, 10800},
      {u"0,@0", 50, 200, 3000}, {u"#0,#1", -50, 200, -5400},  // adjust references are no bounds
      {u"", 50, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(StringToUTF8(c.range));
    h->SetStrXRange(c.range);
    h->SetStrYRange(c.range);
    // Pixels are scaled to units, then held in the range: 50 * 21600 / 200 = 5400, which
    // "10800,21600" lifts to 10800 and "0,@0" lowers to 3000. A pixel size of 0 gives 0 instead of
    // a division by zero.
    EXPECT_EQ(h->CalcAdjustX(c.delta, c.pixWidth, 21600), c.result);
    EXPECT_EQ(h->CalcAdjustY(c.delta, c.pixWidth, 21600), c.result);
  }
}

TEST(KDNGraphicHandles, Texts) {
  TKDNShapeTypes store;
  TKDNGraphicHandle *h = store.Add(nullptr)->Handles()->Add();
  EXPECT_EQ(h->StrMap(), u"0,1000");
  EXPECT_EQ(h->StrPolar(), u"");
  h->SetStrPolar(u"10800,x");
  EXPECT_EQ(h->StrPolar(), u"");
  h->SetPolar(true);
  // The text set earlier was kept but not shown while the handle was not polar; its unreadable
  // part reads back as 0.
  EXPECT_EQ(h->StrPolar(), u"10800,0");
  h->SetStrMap(u"5,6");
  EXPECT_EQ(h->StrMap(), u"5,6");
  h->SetStrPosition(u"#1,@2");
  EXPECT_EQ(h->StrPosition(), u"#1,@2");
  h->SetStrRadRange(u"0,10800");
  EXPECT_EQ(h->StrRadRange(), u"0,10800");
  h->SetStrXRange(u"@3");
  EXPECT_EQ(h->StrXRange(), u"@3,");
  h->SetStrXRange(u"x,y");
  // An unreadable lower bound becomes 0 and an unreadable upper one the largest Integer, whereas a
  // missing bound stays empty.
  EXPECT_EQ(h->StrXRange(), u"0,2147483647");
  h->SetStrYRange(u"");
  EXPECT_EQ(h->StrYRange(), u",");
}

std::string Attribute(const std::string &AElement, const std::string &AName) {
  std::smatch m;
  // The leading white space stops a name from matching the tail of a longer one, such as id in
  // gfxid. AName enters the pattern unescaped, so it must hold no regex characters. A missing
  // attribute gives the same empty text as an empty one.
  std::regex re("\\s" + AName + "=\"([^\"]*)\"");
  return std::regex_search(AElement, m, re) ? m[1].str() : std::string();
}

// The preset shape types, read the way a document reader builds them, evaluate for any adjust
// value and give a text box inside their coordinate space when they have one.
TEST(KDNShapeTypes, PresetTypesEvaluate) {
  const std::regex typeRe("<v:shapetype [^>]*>");
  const std::regex eqnRe("<v:f eqn=\"([^\"]*)\"/>");
  const std::regex pathRe("<v:path [^>]*>");
  int evaluated = 0;
  for (int i = 0; i < KDNMetadataShapesCount; ++i) {
    SCOPED_TRACE(i);
    std::string data = StringToUTF8(KDNMetadataShapesAll[i].Data);
    std::smatch m;
    if (!std::regex_search(data, m, typeRe)) continue;
    // Copied out, because m is filled again by the search for the path element.
    std::string head = m[0];
    TStringList eqns;
    for (auto it = std::sregex_iterator(data.begin(), data.end(), eqnRe); it != std::sregex_iterator(); ++it)
      eqns.Add(UTF8ToString((*it)[1].str()));
    TKDNShapeTypes store;
    TKDNShapeType *t = store.Add(&eqns);
    t->SetId(UTF8ToString(Attribute(head, "id")));
    t->Path()->SetAsString(UTF8ToString(Attribute(head, "path")));
    t->SetCoordSize(UTF8ToString(Attribute(head, "coordsize")));
    t->Adjust()->SetAsString(UTF8ToString(Attribute(head, "adj")));
    if (std::regex_search(data, m, pathRe)) t->TextBoxRect()->SetAsString(UTF8ToString(Attribute(m[0], "textboxrect")));
    EXPECT_EQ(t->GetCoordSize(), u"21600,21600");
    // With the type's own adjust values the text box lies inside the shape.
    double x1, y1, x2, y2;
    bool defined = !Attribute(head, "path").empty();
    if (t->CalcTextBox(nullptr, x1, y1, x2, y2) && defined) {
      EXPECT_LE(0.0, x1);
      EXPECT_LT(x1, x2);
      EXPECT_LE(x2, 1.0);
      EXPECT_LE(0.0, y1);
      EXPECT_LT(y1, y2);
      EXPECT_LE(y2, 1.0);
    }
    for (int f = 0; f < t->FormulaCount(); ++f) EXPECT_NE(t->Formula(f).Op, asfoUnknown) << f;
    // Any adjust value evaluates.
    for (Integer a : {-100000, 0, 10800, 21600, 2147483647}) {
      TKDNIntegerList adj;
      adj.Add(a);
      adj.Add(a);
      // No result is compared: the point is that extreme values in both adjust slots do not stop
      // the evaluation.
      t->Calc(&adj);
    }
    if (defined) ++evaluated;
  }
  // Keeps the loop from passing idly: entries without a matching element are skipped, so without
  // this count a pattern that matched nothing would go unnoticed. Only types with a path attribute
  // are counted.
  EXPECT_EQ(evaluated, 36);  // every preset type
}

}  // namespace
}  // namespace kdn
