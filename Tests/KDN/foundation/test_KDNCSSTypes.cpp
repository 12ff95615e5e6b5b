/*
 * Checks the tables that describe CSS properties, values and pseudo types: their sizes, the names
 * behind the enum values, the rule held for a property and the values it accepts. The fixture
 * prepares the shared tables through InitCSS, and its tests then only read them. The two tests
 * outside the fixture look at the tables without VML rules. One builds its own TKdCSSPropNames,
 * the other runs in a child process, because the mode of the shared tables is fixed once per
 * process.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "foundation/KDNCSSParse.h"
#include "foundation/KDNCSSTypes.h"

namespace kdn {
namespace {

class CSSTypes : public ::testing::Test {
 protected:
  // Runs before each fixture test, so it is called repeatedly in one process. The argument must be
  // true, because the tests below expect rules for mso- and VML properties.
  void SetUp() override { InitCSS(true); }
  const TKdCSSPropNames &Names() { return *G_CSSPropNames(); }
};

TEST_F(CSSTypes, TableSizesAndNames) {
  EXPECT_EQ(Names().Count(), 135);
  EXPECT_EQ(G_CSSValNames()->Count(), 179);
  EXPECT_EQ(KdCSSPseudoTypeCount, 34);
  EXPECT_EQ(KdCSSPseudoTypeNames[acptNone], u"none");
  EXPECT_EQ(KdCSSPseudoTypeNames[acptNthLastOfType], u"nth-last-of-type");
  EXPECT_EQ(KdCSSPseudoTypeNames[acptAfter], u"after");
  EXPECT_EQ(CSSGetPropName(kdcpUNDEFINED), u"Undefined");
  EXPECT_EQ(CSSGetPropName(kdcpBORDER_ALL_WIDTH_4), u"[border-ALL-width_4]");
  EXPECT_EQ(CSSGetPropName(kdcpMSO_POSITION_HORIZONTAL_RELATIVE), u"mso-position-horizontal-relative");
  // The vendor column identifiers and their names do not follow the same order.
  EXPECT_EQ(CSSGetPropName(kdcpWEBKIT_COLUMN_COUNT), u"-moz-column-count");
  EXPECT_EQ(CSSGetPropName(kdcpMOZ_COLUMN_GAP), u"-webkit-column-gap");
  EXPECT_EQ(CSSGetPropName(kdcpNONE), u"none");
  // 200 lies beyond the 135 properties, so the lookup has to answer with an empty string.
  EXPECT_EQ(CSSGetPropName(static_cast<TKdCSSProp>(200)), u"");
  EXPECT_EQ(CSSValueNames[kdcv100], u"100");
  EXPECT_EQ(CSSValueNames[kdcvCOLOR], u"color");
  EXPECT_EQ(CSSValueNames[kdcvBottomCenterBaseline], u"bottom-center-baseline");
  EXPECT_EQ(CSSValueNames[kdcvDEFAULTVAL], u"defaultva");
}

TEST_F(CSSTypes, FindAndValueNames) {
  struct Case {
    const char16_t *Name;
    TKdCSSProp Expected;
  };
  const Case cases[] = {
      {u"color", kdcpCOLOR}, {u"CoLoR", kdcpCOLOR},      {u"v-text-anchor", kdcpV_TEXT_ANCHOR},
      {u"none", kdcpNONE},   {u"colour", kdcpUNDEFINED}, {u"", kdcpUNDEFINED},
  };
  // Property lookup ignores case, and an unknown or empty name gives kdcpUNDEFINED.
  for (const Case &c : cases) EXPECT_EQ(Names().Find(c.Name), c.Expected);
  // Value names are stored lower case and looked up as given.
  EXPECT_EQ(G_CSSValNames()->IndexOf(u"bold"), kdcvBOLD);
  // The position in the list must equal the enum value, so the order of the names and of
  // TKdCSSValue have to change together.
  EXPECT_EQ(G_CSSValNames()->IndexOf(u"length"), kdcvLENGTH);
  EXPECT_EQ(G_CSSValNames()->IndexOf(u"Bold"), -1);
}

TEST_F(CSSTypes, RuleShapes) {
  struct Case {
    TKdCSSProp Prop;
    TKdCSSPropType Type;
    int Count;
  };
  // Count is the number of sub-properties for kdcptMULTI, for example 4 sides for margin. The
  // other types report 1, even when they are unused or unknown.
  const Case cases[] = {
      {kdcpMARGIN, kdcptMULTI, 4},
      {kdcpBORDER, kdcptMULTI, 3},
      {kdcpCOLOR, kdcptSIMPLE, 1},
      {kdcpFONT, kdcptCOMPLEX, 1},
      {kdcpNONE, kdcptUNUSED, 1},
      {kdcpWIDOWS, kdcptUNUSED, 1},
      {kdcpUNDEFINED, kdcptUNKNOWN, 1},
      {kdcpBORDER_SPACING, kdcptCOMPLEX, 1},
      {kdcpBACKGROUND_POSITION, kdcptMULTI, 2},
      {kdcpMSO_WRAP_STYLE, kdcptSIMPLE, 1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Names().ValType(c.Prop), c.Type) << int(c.Prop);
    EXPECT_EQ(Names().ValCount(c.Prop), c.Count) << int(c.Prop);
  }
  // Shorthands hand their words to the sub-properties in this order.
  EXPECT_EQ(Names().MultiValType(kdcpMARGIN, 0), kdcpMARGIN_TOP);
  EXPECT_EQ(Names().MultiValType(kdcpMARGIN, 3), kdcpMARGIN_LEFT);
  EXPECT_EQ(Names().MultiValType(kdcpBORDER, 0), kdcpBORDER_ALL_WIDTH_1);
  EXPECT_EQ(Names().MultiValType(kdcpBORDER, 2), kdcpBORDER_ALL_STYLE_1);
  // Margin has indexes 0 to 3, so 4 is one past the end. Widows reports a count of 1 but is no
  // shorthand, so even index 0 gives kdcpUNDEFINED.
  EXPECT_EQ(Names().MultiValType(kdcpMARGIN, 4), kdcpUNDEFINED);
  EXPECT_EQ(Names().MultiValType(kdcpWIDOWS, 0), kdcpUNDEFINED);
  // Every property a shorthand names has a simple rule of its own.
  for (int p = 0; p < KdCSSPropCount; ++p) {
    auto prop = static_cast<TKdCSSProp>(p);
    // Other types must be skipped: they also report a count of 1, but have no sub-property to look
    // up.
    if (Names().ValType(prop) != kdcptMULTI) continue;
    for (int i = 0; i < Names().ValCount(prop); ++i)
      EXPECT_EQ(Names().ValType(Names().MultiValType(prop, i)), kdcptSIMPLE) << p << " " << i;
  }
}

TEST_F(CSSTypes, WantThis) {
  struct Case {
    TKdCSSProp Prop;
    TKdCSSValue Value;
    bool Expected;
  };
  const Case cases[] = {
      {kdcpWIDTH, kdcvZERO, true},
      {kdcpCOLOR, kdcvCOLOR, true},
      {kdcpCOLOR, kdcvLENGTH, false},
      {kdcpFONT_WEIGHT, kdcv700, true},
      {kdcpFONT_WEIGHT, kdcvFLOAT, false},
      // A zero is a number: a property that takes plain numbers takes 0 as well.
      {kdcpZ_INDEX, kdcvZERO, true},
      {kdcpZ_INDEX, kdcvFLOAT, true},
      {kdcpMSO_WIDTH_PERCENT, kdcvZERO, true},
      {kdcpLINE_HEIGHT, kdcvZERO, true},
      {kdcpBORDER_STYLE, kdcvZERO, false},
      // VML writes rotation as a number of degrees.
      {kdcpROTATION, kdcvFLOAT, true},
      {kdcpROTATION, kdcvZERO, true},
      {kdcpROTATION, kdcvSTRING, true},
      {kdcpMSO_POSITION_HORIZONTAL, kdcvINSIDE, true},
      {kdcpMSO_POSITION_HORIZONTAL, kdcvOUTSIDE, true},
      {kdcpMSO_POSITION_VERTICAL, kdcvINSIDE, true},
      {kdcpMSO_POSITION_VERTICAL, kdcvOUTSIDE, true},
      {kdcpMSO_POSITION_VERTICAL, kdcvLEFT, false},
      {kdcpWIDOWS, kdcvFLOAT, false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Names().WantThis(c.Prop, c.Value), c.Expected) << int(c.Prop) << " " << int(c.Value);
}

TEST(CSSTypesBuild, WithoutVmlTheVmlPropertiesHaveNoRules) {
  // The mode goes to the constructor here, so the shared tables stay as they are.
  TKdCSSPropNames plain(false);
  // The loop relies on the enum keeping these properties in one unbroken run.
  for (int p = kdcpMSO_POSITION_HORIZONTAL; p <= kdcpV_TEXT_ANCHOR; ++p)
    EXPECT_EQ(plain.ValType(static_cast<TKdCSSProp>(p)), kdcptUNUSED) << p;
  EXPECT_EQ(plain.ValType(kdcpZ_INDEX), kdcptSIMPLE);
}

// The first InitCSS decides for the process; a fresh process is needed to see it.
TEST(CSSTypesDeathTest, FirstInitDecides) {
  // The threadsafe style starts the test binary anew for the child. A plain fork would inherit the
  // tables that earlier tests had already set up with InitCSS(true).
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        InitCSS(false);
        InitCSS(true);
        bool plain = G_CSSPropNames()->ValType(kdcpMSO_WRAP_STYLE) == kdcptUNUSED;
        std::exit(plain ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kdn
