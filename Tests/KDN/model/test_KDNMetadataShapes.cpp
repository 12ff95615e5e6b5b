/*
 * Checks the table KDNMetadataShapesAll, whose entries pair a display name with a fragment of VML
 * markup. Some tests go by fixed index, so moving those entries breaks them; one walks the whole
 * table and one looks entries up by name. The markup is converted to UTF-8 and then checked as
 * text with string searches and regular expressions, so attribute order and spacing matter as much
 * as content.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

#include "model/KDNMetadataShapes.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

TEST(KDNMetadataShapes, TableEntries) {
  struct Case {
    int index;
    const char16_t *name;
    const char *element;  // the element the fragment starts with
  } cases[] = {
      {0, u"Line", "<v:shapetype id=\"_x0000_t32\""},
      {8, u"Curved Double ArrowC onnector", "<v:shapetype id=\"_x0000_t38\""},
      {9, u"Rectangle", "<v:rect "},
      {10, u"Paralellogram", "<v:shapetype id=\"_x0000_t7\""},
      {13, u"Rounded Rectangle", "<v:roundrect "},
      {16, u"Oval", "<v:oval "},
      {26, u"'No' Symbol", "<v:shapetype id=\"_x0000_t57\""},
      {38, u"Right Brace", "<v:shapetype id=\"_x0000_t88\""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(KDNMetadataShapesAll[c.index].Name, c.name);
    // rfind with position 0 can match only at the very start, so this is a prefix test that
    // doesn't scan the rest of the markup.
    EXPECT_EQ(StringToUTF8(KDNMetadataShapesAll[c.index].Data).rfind(c.element, 0), 0u);
  }
}

// Every entry is offered as a shape that takes text; a shape over a type refers to the type
// defined right before it and is placed absolutely.
TEST(KDNMetadataShapes, EveryEntryIsWellFormed) {
  const std::regex typeId("^<v:shapetype id=\"(_x0000_t[0-9]+)\"");
  const std::regex single("^<v:(rect|roundrect|oval) id=\"_x0000_s[0-9]+\" style=\"position:absolute;[^\"]*\"");
  for (int i = 0; i < KDNMetadataShapesCount; ++i) {
    SCOPED_TRACE(i);
    const TKDNShapeData &entry = KDNMetadataShapesAll[i];
    EXPECT_TRUE(entry.TextBox);
    EXPECT_FALSE(entry.Name.empty());
    // The match results point into this string, so it has to be a named variable that outlives
    // them.
    std::string data = StringToUTF8(entry.Data);
    std::smatch m;
    if (std::regex_search(data, m, typeId)) {
      std::string id = m[1];
      // The shape must follow its type with nothing in between. Later searches start here, so text
      // inside the type can't satisfy them.
      auto at = data.find("</v:shapetype><v:shape id=\"");
      ASSERT_NE(at, std::string::npos);
      // The closing quote after the id makes the match exact: a type _x0000_t3 is not satisfied by
      // a reference to _x0000_t32.
      EXPECT_NE(data.find("type=\"#" + id + "\" style=\"position:absolute;", at), std::string::npos);
      EXPECT_NE(data.find("z-index:251658240", at), std::string::npos);
    } else {
      EXPECT_TRUE(std::regex_search(data, single));
    }
  }
}

// The four presets that once had no outline carry one, with no formula to refer to.
TEST(KDNMetadataShapes, PresetsWithAFixedOutline) {
  struct Case {
    const char16_t *name;
    const char *start, *end;  // of the path attribute of the shape type
  } cases[] = {
      {u"Moon", "m21600,c16200,1938,10800,5080,", "c,4870,9740,,21600,xe"},
      {u"Arc", "m10800,wa,,21600,21600,10800,,21600,10800l10800,10800xnse", "nfe"},
      {u"'No' Symbol", "m21600,10801c21600,12696,21102,14559,20154,16201,", "4198,17402,15493xe"},
      {u"Block Arc", "m21600,10800l21597,10533,21587,10266,", "16200,10800,21600,10800xe"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(StringToUTF8(c.name));
    const TKDNShapeData *entry = nullptr;
    for (const TKDNShapeData &e : KDNMetadataShapesAll)
      if (e.Name == c.name) entry = &e;
    ASSERT_NE(entry, nullptr);
    std::string data = StringToUTF8(entry->Data);
    // Cut at the first '>' to keep only the opening tag, so a path attribute on a later element is
    // not picked up.
    std::string type = data.substr(0, data.find('>'));
    size_t at = type.find(" path=\"");
    ASSERT_NE(at, std::string::npos);
    // The 7 skips the characters of ' path="', leaving the value up to its closing quote.
    std::string path = type.substr(at + 7, type.find('"', at + 7) - at - 7);
    EXPECT_EQ(path.rfind(c.start, 0), 0u);
    EXPECT_EQ(path.substr(path.size() - std::strlen(c.end)), c.end);
    EXPECT_EQ(data.find('@'), std::string::npos);  // no formula is referred to
  }
}

TEST(KDNMetadataShapes, ConnectorsAndArrows) {
  struct Case {
    int index;
    const char *connector;
    bool start, end;
  } cases[] = {{0, "straight", false, false}, {1, "straight", false, true}, {2, "straight", true, true},
               {3, "elbow", false, false},    {5, "elbow", true, true},     {7, "curved", false, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.index);
    std::string data = StringToUTF8(KDNMetadataShapesAll[c.index].Data);
    EXPECT_NE(data.find(std::string("o:connectortype=\"") + c.connector + "\""), std::string::npos);
    // Comparing with the flag checks both directions: an arrowhead that should be absent fails the
    // test just like a missing one.
    EXPECT_EQ(data.find("startarrow=\"block\"") != std::string::npos, c.start);
    EXPECT_EQ(data.find("endarrow=\"block\"") != std::string::npos, c.end);
  }
}

}  // namespace
}  // namespace kdn
