// The enumeration tables of the schema units and the registries filled from them.
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "schema/drawingml/xsbKDNDrawingCommon.h"
#include "schema/xsbKDNSchemaEnums.h"
#include "xsbgen/dml_enums.h"
#include "xsbgen/wml_enums.h"
#include "xsbgen/wp_enums.h"

using namespace kdn;

namespace {

struct TUnitEnums {
  const char *unit;
  const TXsbEnumInfo *const *infos;
  int count;
};
const TUnitEnums kUnits[] = {
    {"wml", wml::XsbEnums_wml, wml::XsbEnumCount_wml},
    {"dml", dml::XsbEnums_dml, dml::XsbEnumCount_dml},
    {"wp", wp::XsbEnums_wp, wp::XsbEnumCount_wp},
};

// Adds up the values of those types that register keys. Types marked xekNone add nothing here,
// though their texts can still be looked up through their own table.
int KeyCount(const TXsbEnumInfo *const *AInfos, int ACount) {
  int n = 0;
  for (int i = 0; i < ACount; ++i)
    if (AInfos[i]->Keys != xekNone) n += AInfos[i]->Count;
  return n;
}

std::string Upper(std::string_view s) {
  std::string r(s);
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char may hold.
  for (char &c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

}  // namespace

TEST(XsbEnumTables, EveryValueFindsItsOwnOrdinalInAnyCase) {
  for (const TUnitEnums &u : kUnits)
    for (int i = 0; i < u.count; ++i) {
      const TXsbEnumInfo &e = *u.infos[i];
      for (int v = 0; v < e.Count; ++v) {
        // Attribute values are looked up as they stand before any is decoded: a value text
        // holding a reference or white space would be found in a text that decodes otherwise.
        EXPECT_EQ(e.Texts[v].find_first_of("&\r\n\t "), std::string_view::npos) << e.Name << " " << e.Texts[v];
        EXPECT_EQ(XsbEnumFind(e, e.Texts[v]), v) << e.Name << " " << e.Texts[v];
        // This also shows that no two texts of a type differ in case alone: they would fold to the
        // same text, and one of them would get the other's ordinal.
        EXPECT_EQ(XsbEnumFind(e, Upper(e.Texts[v])), v) << e.Name << " " << e.Texts[v];
      }
      EXPECT_EQ(XsbEnumFind(e, ""), -1) << e.Name;
      // A known text with one more letter must not match, so a lookup that compares just the
      // beginning would fail here.
      EXPECT_EQ(XsbEnumFind(e, std::string(e.Texts[e.Count - 1]) + "x"), -1) << e.Name;
    }
}

TEST(XsbEnumTables, LookupsNeverCrossTypes) {
  struct Case {
    const TXsbEnumInfo *type;
    const char *text;
    int expected;
  } cases[] = {
      // Both types use the prefix "stscv": the system colour is not a scheme colour.
      {&dml::EnumInfo_TST_SchemeColorVal, "scrollBar", -1},
      {&dml::EnumInfo_TST_SystemColorVal, "scrollBar", 0},
      // Anchoring shares "sttat" with alignment; its own ordinals hold.
      {&dml::EnumInfo_TST_TextAnchoringType, "dist", 4},
      {&dml::EnumInfo_TST_TextAnchoringType, "just", 3},
      {&dml::EnumInfo_TST_TextAlignType, "dist", 5},
      {&dml::EnumInfo_TST_TextAnchoringType, "justLow", -1},
      // "stt" + "cDark1" is a theme colour's key, not a theme font.
      {&wml::EnumInfo_TST_Theme, "cDark1", -1},
      {&wml::EnumInfo_TST_ThemeColor, "dark1", 0},
      {&wml::EnumInfo_TST_Border, "zigZagStitch", 190},
      {&wml::EnumInfo_TST_StyleType, "Numbering", 3},
      {&wml::EnumInfo_TST_OnOff, "1", 5},
      {&wp::EnumInfo_TST_AlignV, "Outside", 5},
  };
  // The table searched belongs to the type passed in, so one text can have several ordinals:
  // "dist" is 4 for anchoring and 5 for alignment. A text the type lacks gives -1.
  for (const Case &c : cases) EXPECT_EQ(XsbEnumFind(*c.type, c.text), c.expected) << c.type->Name << " " << c.text;
}

TEST(XsbEnumTables, SizesOfTheUnits) {
  EXPECT_EQ(KeyCount(wml::XsbEnums_wml, wml::XsbEnumCount_wml), 603);
  int keyedTypes = 0;
  // The comparison binds tighter than +=, so each type with keys adds 1 and the others 0.
  for (int i = 0; i < wml::XsbEnumCount_wml; ++i) keyedTypes += wml::XsbEnums_wml[i]->Keys != xekNone;
  EXPECT_EQ(keyedTypes, 67);
  EXPECT_EQ(KeyCount(dml::XsbEnums_dml, dml::XsbEnumCount_dml), 930);
  EXPECT_EQ(KeyCount(wp::XsbEnums_wp, wp::XsbEnumCount_wp), 32);
  // Ordinals start at 0, so 191 border texts put the last one, zigZagStitch, at 190.
  EXPECT_EQ(std::size(wml::StrTST_Border), 191u);
  EXPECT_EQ(std::size(wml::StrTST_NumberFormat), 60u);
  EXPECT_EQ(std::size(dml::StrTST_ShapeType), 187u);
  EXPECT_EQ(std::size(dml::StrTST_PresetColorVal), 140u);
  EXPECT_EQ(wml::StrTST_Border[wml::stbZigZagStitch], "zigZagStitch");
  EXPECT_EQ(wp::StrTST_AlignH[wp::stahUnassigned], "Unasigned");
  // The storage size does not follow from the number of values: Border has more of them than Jc
  // and fits in one byte, while Jc takes two.
  EXPECT_EQ(sizeof(wml::TST_Border), 1u);
  EXPECT_EQ(sizeof(wml::TST_Jc), 2u);
}

TEST(XsbEnumRegistries, CommonRegistryHoldsEveryUnitsKeysOnce) {
  XsbRegisterSchemaEnums();
  XsbRegisterSchemaEnums();  // a second call adds nothing
  TXsbEnumRegistry &r = G_XSB_Enums();
  // 32 and 603 are the key counts of wp and wml checked in SizesOfTheUnits. The 930 keys of dml
  // are not part of this sum; they have a registry of their own.
  EXPECT_EQ(r.Count(), 33 + 32 + 603);
  std::set<std::string> folded;
  for (int i = 0; i < r.Count(); ++i) {
    // Keys are found without regard to case, so they must differ after folding as well. Two that
    // fold alike would share one lookup result, and IndexOf could not return the position of both.
    EXPECT_TRUE(folded.insert(Upper(r.Keys(i))).second) << r.Keys(i);
    EXPECT_EQ(r.IndexOf(r.Keys(i)), i);
  }
  struct Case {
    const char *key;
    int ordinal;
  } cases[] = {
      {"stjCenter", 1},
      {"STJCENTER", 1},
      {"stsmNextPage", 0},
      {"stsmEvenPage", 3},
      {"ststparagraph", 0},
      {"sttsotwholeTable", 0},
      {"sttsotswCell", 12},
      {"stlsspace", 1},
      {"stlsSpace", 1},
      {"stbZigZagStitch", 190},
      {"sthcaAuto", 0},
      {"stoo1", 5},
      {"stmltHybridMultilevel", 2},
      {"stffSwiss", 4},
      {"stpVariable", 1},
      {"stavCenter", 3},
      {"strfhOutsideMargin", 7},
      {"stwtLargest", 3},
      {"sttfFalse", 3},
      {"stftFrame", 5},
      {"stftContinuationNotice", 3},
  };
  for (const Case &c : cases) EXPECT_EQ(StrToEnum(c.key), c.ordinal) << c.key;
  // StrToEnum answers 0 for an unknown key, which is also the ordinal of real values such as
  // stsmNextPage. A caller that has to tell the two apart needs StrToEnumDef with a default no
  // value uses, such as -1.
  EXPECT_EQ(StrToEnum("sttfMaybe"), 0);
  EXPECT_EQ(StrToEnumDef("sttfMaybe", -1), -1);
  EXPECT_EQ(StrToEnumDef("stbwmGray", -1), -1);  // the black-and-white mode has no keys
  EXPECT_EQ(StrToEnumDef("stw10wSquare", -1), -1);
}

TEST(XsbEnumRegistries, TryStrToEnumChecksTheTable) {
  XsbRegisterSchemaEnums();
  std::vector<std::string_view> jc(std::begin(wml::StrTST_Jc), std::end(wml::StrTST_Jc));
  int o = -1;
  // Two conditions must hold. The key is found without regard to case and gives 2, and entry 2 of
  // the table passed in must then be exactly the value text, "right".
  EXPECT_TRUE(TryStrToEnum("stjright", "right", jc, o));
  EXPECT_EQ(o, 2);
  EXPECT_FALSE(TryStrToEnum("stjright", "Right", jc, o));                // the value must match exactly
  EXPECT_FALSE(TryStrToEnum("stbZigZagStitch", "zigZagStitch", jc, o));  // ordinal past the table
  EXPECT_FALSE(TryStrToEnum("stjMiddle", "middle", jc, o));
}

TEST(XsbEnumRegistries, DrawingRegistry) {
  TXsbEnumRegistry &r = dml::G_XSB_DrawingEnums();
  // The drawing keys are counted without a call to XsbRegisterSchemaEnums in this test; asking for
  // the registry is enough.
  EXPECT_EQ(r.Count(), 930);
  std::set<std::string> folded;
  for (int i = 0; i < r.Count(); ++i) EXPECT_TRUE(folded.insert(Upper(r.Keys(i))).second) << r.Keys(i);
  struct Case {
    const char *key;
    int ordinal;
  } cases[] = {
      {"stscvBg1", 0},    {"STSCVBG1", 0},     {"stscvScrollBar", 0},     {"stscv3dDkShadow", 21}, {"sttatCtr1", 1},
      {"sttatDist1", 4},  {"sttatDist", 5},    {"stpcvYellowGreen", 139}, {"ststChartPlus", 186},  {"ststVal", 4},
      {"steatwoCell", 0}, {"steaabsolute", 2}, {"stbiuTrillions", 8},     {"stpsvShdw20", 19},
  };
  // Anchoring and alignment share the prefix "sttat", so the anchoring keys end in "1" to stay
  // unique: sttatDist1 gives anchoring's 4 and sttatDist alignment's 5.
  for (const Case &c : cases) EXPECT_EQ(dml::DrawingStrToEnum(c.key), c.ordinal) << c.key;
  // Unlike StrToEnum, which falls back to 0, the drawing lookup throws on an unknown key. The
  // message quotes the key as it was passed, without changing its case.
  try {
    dml::DrawingStrToEnum("stscvaccent7");
    FAIL() << "no exception";
  } catch (const Exception &e) {
    EXPECT_STREQ(e.what(), "Can not find enum \"stscvaccent7\"");
  }
}

TEST(XsbEnumRegistries, AdjustValueUnions) {
  struct Case {
    const char *text;
    // nVal tells which member holds the value: 0 for the number in Val1, 1 for the guide name in
    // Val2, -1 for none. 99999999999 is beyond the int32 limit of 2147483647, so it is kept as
    // text and written back unchanged.
    int32_t nVal;
    int32_t number;
    const char *guide;
    const char *written;
  } cases[] = {
      {"21600", 0, 21600, "", "21600"},
      {"-5", 0, -5, "", "-5"},
      {"adj1", 1, 0, "adj1", "adj1"},
      {"", -1, 0, "", ""},
      {"99999999999", 1, 0, "99999999999", "99999999999"},
  };
  for (const Case &c : cases) {
    // A new value for every case, so that the empty text shows the starting state, -1, and not
    // what an earlier case left behind.
    dml::TST_AdjCoordinate v;
    dml::ReadUnionTST_AdjCoordinate(c.text, &v);
    EXPECT_EQ(v.nVal, c.nVal) << c.text;
    if (c.nVal == 0) {
      EXPECT_EQ(v.Val1, c.number) << c.text;
    }
    if (c.nVal == 1) {
      EXPECT_EQ(v.Val2, c.guide) << c.text;
    }
    EXPECT_EQ(dml::WriteUnionTST_AdjCoordinate(&v), c.written) << c.text;
    dml::TST_AdjAngle a;
    dml::ReadUnionTST_AdjAngle(c.text, &a);
    EXPECT_EQ(a.nVal, c.nVal) << c.text;
  }
  // An empty text leaves a set value as it was; writing an absent value leaves the text alone.
  dml::TST_AdjAngle a;
  dml::ReadUnionTST_AdjAngle("90", &a);
  dml::ReadUnionTST_AdjAngle("", &a);
  EXPECT_EQ(a.Val1, 90);
  std::string text = "kept";
  dml::TST_AdjAngle absent;
  // This form writes into the caller's string, whereas the coordinate's form above returns one. A
  // caller that reuses a string must therefore expect the old text to remain when the value is
  // absent.
  dml::WriteUnionTST_AdjAngle(&absent, text);
  EXPECT_EQ(text, "kept");
}
