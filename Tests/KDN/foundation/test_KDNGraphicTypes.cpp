#include <gtest/gtest.h>

#include <string>

#include "foundation/KDNGraphicTypes.h"
#include "rtl/Exception.h"

namespace kdn {
namespace {

// A parsed path written compactly: each item as its command number and its pairs, "@" marking a
// formula reference, e.g. "1(0,0) 2(21600,0)(21600,21600) 4".
std::string Describe(const TKDNGrShapePath &APath) {
  auto item = [](const TKDNGrShapePathCoordItem &c) { return (c.IsFmla ? "@" : "") + std::to_string(c.Val); };
  std::string out;
  for (const auto &it : APath) {
    if (!out.empty()) out += ' ';
    out += std::to_string(static_cast<int>(it->Command()));
    for (const auto &c : it->Coords()) out += "(" + item(c->X()) + "," + item(c->Y()) + ")";
  }
  return out;
}

std::string Parse(const char16_t *AText) {
  TKDNGrShapePath path;
  path.SetAsString(AText);
  return Describe(path);
}

TEST(ShapePath, ParsesCommandsAndParameters) {
  struct Case {
    const char16_t *Path;
    std::string Expected;
  };
  // Command numbers: 1 moveto, 2 lineto, 3 curveto, 4 close, 5 end, 6 rmoveto, 7 rlineto, 8 rcurveto,
  // 9 nofill, 10 nostroke, 11 ae, 12 al, 13 at, 14 ar, 15 wa, 16 wr, 17 qx, 18 qy, 19 qb.
  const Case cases[] = {
      {u"m0,0l21600,0,21600,21600xe", "1(0,0) 2(21600,0)(21600,21600) 4 5"},
      {u"m@4@5l@4@11xe", "1(@4,@5) 2(@4,@11) 4 5"},
      {u"m,l,21600r21600,l21600,xe", "1(0,0) 2(0,21600) 6(21600,0) 2(21600,0) 4 5"},
      // Pairs sharing a code sum with another command are still their own command.
      {u"ar1,2qb3,4", "14(1,2) 19(3,4)"},
      {u"wr1,2qx3,4qy5,6", "16(1,2) 17(3,4) 18(5,6)"},
      {u"ae1,2al3,4at5,6wa7,8", "11(1,2) 12(3,4) 13(5,6) 15(7,8)"},
      {u"nfnsm1,1", "9 10 1(1,1)"},
      {u"c1,2,3,4,5,6v-1,-2,-3,-4,-5,-6t7,8", "3(1,2)(3,4)(5,6) 8(-1,-2)(-3,-4)(-5,-6) 7(7,8)"},
      // A path ending in parameters keeps its last pair; an odd last parameter is dropped.
      {u"m10,20", "1(10,20)"},
      {u"l1,2,3", "2(1,2)"},
      // Numbers that are not integers read 0.
      {u"m1.5,x", "1(0,0) 4"},
      {u"m99999999999,7", "1(0,7)"},
      // Blanks separate parameters without adding empty ones.
      {u"m 0 0 l 21600,0 21600,21600 x e", "1(0,0) 2(21600,0)(21600,21600) 4 5"},
      // A formula mark after an empty parameter marks the next one.
      {u"l,@3", "2(0,@3)"},
      {u"", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Parse(c.Path), c.Expected) << std::string(c.Path, c.Path + std::char_traits<char16_t>::length(c.Path));
}

TEST(ShapePath, SkipsUnknownCommandsAndEndsOnAStrayCharacter) {
  struct Case {
    const char16_t *Path;
    std::string Expected;
  };
  const Case cases[] = {
      // Unknown two-character commands are dropped without an item, even when their code sum
      // equals a command's ("jj" sums like "nf").
      {u"zzm1,1", "1(1,1)"},
      {u"jjm1,1", "1(1,1)"},
      {u"MZm1,1", "1(1,1)"},
      // A single trailing character that is no command ends the parse.
      {u"m1,1xZ", "1(1,1) 4"},
      {u"Z", ""},
      {u"x5", "4"},
  };
  for (const Case &c : cases) EXPECT_EQ(Parse(c.Path), c.Expected);
}

TEST(ShapePath, AssignCopiesDeeplyAndReadingTextRaises) {
  TKDNGrShapePath a;
  a.SetAsString(u"m@1,2l3,4xe");
  TKDNGrShapePath b;
  b.SetAsString(u"m9,9");
  b.Assign(a);
  a.SetAsString(u"");
  EXPECT_EQ(Describe(b), "1(@1,2) 2(3,4) 4 5");
  EXPECT_EQ(a.Count(), 0);
  try {
    (void)b.AsString();
    FAIL() << "no exception";
  } catch (const Exception &e) {
    EXPECT_EQ(e.Message(), u"TODO");
  }
}

TEST(ShapeFmlaVal, DecodesAndEncodes) {
  struct Case {
    const char16_t *Text;
    TKDNShapeFmlaVal Type;
    int32_t Val;
    const char16_t *Encoded;  // nullptr: encodes back to the same text
  };
  const Case cases[] = {
      {u"", asfvUnknown, 0, nullptr},
      {u"#3", asfvAdjustment, 3, nullptr},
      {u"@12", asfvFormula, 12, nullptr},
      {u"center", asfvCenter, 0, nullptr},
      {u"topLeft", asfvTopLeft, 0, nullptr},
      {u"bottomRight", asfvBottomRight, 0, nullptr},
      {u"-250", asfvConstant, -250, nullptr},
      // Keywords are case-sensitive: anything else is a constant, the default when not a number.
      {u"topleft", asfvConstant, 77, u"77"},
      {u"#x", asfvAdjustment, 77, u"#77"},
      {u"@", asfvFormula, 77, u"@77"},
      {u"1.5", asfvConstant, 77, u"77"},
  };
  for (const Case &c : cases) {
    TKDNShapeTypeVal v = DecodeShapeFmlaVal(c.Text, 77);
    EXPECT_EQ(v.Type_, c.Type);
    EXPECT_EQ(v.Val, c.Val);
    EXPECT_EQ(EncodeShapeFmlaVal(v), c.Encoded ? String(c.Encoded) : String(c.Text));
  }
  EXPECT_EQ(EncodeShapeFmlaVal({asfvSeparator, 0}), u";");
  EXPECT_EQ(EncodeShapeFmlaVal({asfvWidth, 5}), u"");
}

TEST(ShapeTypeValList, ParsesGroupsWithSeparators) {
  TKDNShapeTypeValList list;
  list.SetAsString(u"#0,#1;@2");
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.GetItems(0), (TKDNShapeTypeVal{asfvAdjustment, 0}));
  EXPECT_EQ(list.GetItems(1), (TKDNShapeTypeVal{asfvAdjustment, 1}));
  EXPECT_EQ(list.GetItems(2), (TKDNShapeTypeVal{asfvSeparator, 0}));
  EXPECT_EQ(list.GetItems(3), (TKDNShapeTypeVal{asfvFormula, 2}));
  // A trailing ';' adds no separator; setting the text again replaces the list.
  list.SetAsString(u"5;");
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetItems(0), (TKDNShapeTypeVal{asfvConstant, 5}));
  EXPECT_THROW(list.GetItems(1), Exception);
  EXPECT_THROW(list.GetItems(-1), Exception);
  EXPECT_THROW((void)list.AsString(), Exception);
}

TEST(ShapeTypeValList, GrowsToAnyIndexAndCountsWhatWasWritten) {
  TKDNShapeTypeValList list;
  EXPECT_EQ(list.Count(), 0);
  list.AddValue(0, 1, asfvConstant);
  EXPECT_EQ(list.Count(), 1);
  // Far past the end, and past a 32-entry step: no write out of bounds, Count follows.
  list.AddValue(100, 7, asfvFormula);
  EXPECT_EQ(list.Count(), 101);
  EXPECT_EQ(list.GetItems(100), (TKDNShapeTypeVal{asfvFormula, 7}));
  EXPECT_EQ(list.GetItems(50), (TKDNShapeTypeVal{asfvUnknown, 0}));
  list.AddValue(31, 2, asfvConstant);
  EXPECT_EQ(list.Count(), 101);
  EXPECT_THROW(list.AddValue(-1, 0, asfvConstant), Exception);

  TKDNShapeTypeValList copy;
  copy.Assign(list);
  EXPECT_EQ(copy.Count(), 101);
  EXPECT_EQ(copy.GetItems(31), (TKDNShapeTypeVal{asfvConstant, 2}));
}

TEST(EditCoords, GeometryAndScale) {
  TKDNGrEditCoords full;
  full.SetX2(200);
  full.SetY2(50);
  TKDNGrEditCoords c(&full);
  c.SetX1(0);
  c.SetX2(-3);
  EXPECT_EQ(c.CentreX(), -1);  // division truncates towards zero
  c.SetX1(10);
  c.SetY1(20);
  c.SetX2(110);
  c.SetY2(45);
  EXPECT_EQ(c.Width(), 100);
  EXPECT_EQ(c.Height(), 25);
  EXPECT_EQ(c.CentreY(), 32);
  EXPECT_DOUBLE_EQ(c.XScale(), 2.0);
  EXPECT_DOUBLE_EQ(c.YScale(), 2.0);
  EXPECT_TRUE(c.Hit(10, 45));
  EXPECT_FALSE(c.Hit(9, 30));
  c.Move(-10, 5);
  EXPECT_EQ(c.X1(), 0);
  EXPECT_EQ(c.Y2(), 50);

  // Without a link, or with no positive size, the scale is 1.
  TKDNGrEditCoords alone;
  alone.SetX2(10);
  EXPECT_DOUBLE_EQ(alone.XScale(), 1.0);
  TKDNGrEditCoords flat(&full);
  EXPECT_DOUBLE_EQ(flat.XScale(), 1.0);

  // Assign copies the rectangle and its settings but keeps the copy's own link.
  c.SetAngle(45);
  c.SetCropLeft(0.25);
  TKDNGrEditCoords other;
  other.Assign(c);
  EXPECT_EQ(other.X2(), c.X2());
  EXPECT_EQ(other.Angle(), 45);
  EXPECT_EQ(other.CropLeft(), 0.25);
  EXPECT_EQ(other.Linked(), nullptr);
}

TEST(GraphicTables, NamesAndSchemeColours) {
  EXPECT_EQ(TKDNMsoDefColorScheme[cscLt1], 0xFFFFFFu);
  EXPECT_EQ(TKDNMsoDefColorScheme[cscAccent1], 0x4F81BDu);
  EXPECT_EQ(TKDNMsoDefColorScheme[cscExtList], 0x7F7F7Fu);
  EXPECT_EQ(KDNGrLineDashStyleName[agldsLongDashDotDot], u"LongDashDotDot");
  EXPECT_EQ(KDNGrCompoundLineStyleName[agclsTri], u"Tri");
  EXPECT_EQ(KDNGrObjHorizAlignmentTypeName[agohatCentered], u"Centered");
  EXPECT_EQ(KDNGrObjWrapName[agow_ParaRight], u"_ParaRight");
}

}  // namespace
}  // namespace kdn
