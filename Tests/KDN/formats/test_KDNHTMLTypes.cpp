/*
 * Ties the HTML name tables to their enums: a name's index must equal its constant, so table and
 * enum have to change together.
 */
#include <gtest/gtest.h>

#include "formats/KDNHTMLTypes.h"

namespace kdn {
namespace {

// The converters reach the whole vocabulary through this one header.
TEST(HTMLTypes, VocabularyThroughTheConverterHeader) {
  EXPECT_EQ(G_KDNHHTMLTags().IndexOf(u"TD"), kdtTD);
  EXPECT_EQ(G_KDNHHTMLAttributes().IndexOf(u"ColSpan"), kdaColspan);
  EXPECT_EQ(GetHtmlColor(u"White", 0), 0xFFFFFFu);
  // The accented letter must come out as a named entity, not a numeric one.
  EXPECT_EQ(KDNHtmlEntityEncodeStr(u"<\u00e9>"), u"&lt;&eacute;&gt;");
}

TEST(HTMLTypes, LinkRelationAndMediaNames) {
  // The unknown entry comes last, so its value plus one is the table's length; an enumerator added
  // before it without a name fails here.
  EXPECT_EQ(std::size(KDNHtmlLinkRelationNames), static_cast<size_t>(ahlrUnknown) + 1);
  EXPECT_EQ(std::size(KDNHtmlLinkMediaDeviceNames), static_cast<size_t>(ahlmdUnknown) + 1);
  EXPECT_EQ(KDNHtmlLinkRelationNames[ahlrStylesheet], u"stylesheet");
  EXPECT_EQ(KDNHtmlLinkRelationNames[ahlrUnknown], u"__UNKNOWN__");
  EXPECT_EQ(KDNHtmlLinkMediaDeviceNames[ahlmdProjection], u"projection");
  EXPECT_EQ(KDNHtmlLinkMediaDeviceNames[ahlmdUnknown], u"__UNKNOWN__");
}

}  // namespace
}  // namespace kdn
