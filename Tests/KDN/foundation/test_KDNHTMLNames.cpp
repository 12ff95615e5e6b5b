/*
 * Pins the HTML name tables for tags, attributes, colours and entities, then the colour lookup and
 * the entity encoder. A name's position in its table doubles as its identifier, so the first test
 * fixes sizes and landmark positions, and the second fixes how IndexOf treats case and unknown
 * names. The last test walks the entity table and feeds it to the encoder, so the two cannot drift
 * apart.
 */
#include <gtest/gtest.h>

#include "foundation/KDNHTMLNames.h"

namespace kdn {
namespace {

TEST(HTMLNames, TableSizesAndOrder) {
  // The counts catch an entry added or dropped; one slipped into the middle would also shift the
  // identifier of every name after it.
  EXPECT_EQ(G_KDNHHTMLTags().Count(), 102);
  EXPECT_EQ(G_KDNHHTMLAttributes().Count(), 120);
  EXPECT_EQ(G_KDNHHTMLColors().Count(), 148);
  EXPECT_EQ(G_KDNHHTMLEnteties().Count(), 252);
  // The position in a list is the identifier.
  EXPECT_EQ(G_KDNHHTMLTags().Strings(kdtTEXT), u"text");
  EXPECT_EQ(G_KDNHHTMLTags().Strings(kdt_DEBUG_), u"debug");
  EXPECT_EQ(G_KDNHHTMLTags().Strings(kdtUNKNOWN), u"unknown");
  EXPECT_EQ(KDNHTagNames[kdtBLOCKQUOTE], u"blockquote");
  EXPECT_EQ(G_KDNHHTMLAttributes().Strings(kdaAdonl), u"adonl");
  EXPECT_EQ(G_KDNHHTMLAttributes().Strings(kdaHttpEquiv), u"http-equiv");
  EXPECT_EQ(G_KDNHHTMLAttributes().Strings(kdaUnknown), u"unknown");
  EXPECT_EQ(KDNHAttributeNames[kdaOnDblclick], u"ondblclick");
  // Colours are alphabetical with graytext between gray and the next name.
  int gray = G_KDNHHTMLColors().IndexOf(u"gray");
  EXPECT_EQ(G_KDNHHTMLColors().Strings(gray + 1), u"graytext");
  EXPECT_EQ(G_KDNHHTMLColors().Strings(0), u"aliceblue");
  EXPECT_EQ(G_KDNHHTMLColors().Strings(147), u"yellowgreen");
  // Entities: the latin-1 block first, then quot, amp, lt, gt.
  EXPECT_EQ(G_KDNHHTMLEnteties().Strings(0), u"nbsp");
  // The latin-1 block covers 160 to 255, which is 96 characters at positions 0 to 95, so yuml
  // (255) sits at 255 - 160 = 95.
  EXPECT_EQ(G_KDNHHTMLEnteties().Strings(95), u"yuml");
  EXPECT_EQ(G_KDNHHTMLEnteties().Strings(96), u"quot");
  EXPECT_EQ(G_KDNHHTMLEnteties().Strings(99), u"gt");
  EXPECT_EQ(G_KDNHHTMLEnteties().Strings(100), u"fnof");
  EXPECT_EQ(G_KDNHHTMLEnteties().Strings(251), u"euro");
}

TEST(HTMLNames, LookupsAndCase) {
  struct Case {
    const TKDNNameIndex &List;
    const char16_t *Name;
    int Expected;
  };
  // A miss gives -1, also for the empty name. The attribute is stored as "acceptcharset", so the
  // hyphenated spelling is not found. Entity positions follow from the code: Eacute is 201 - 160 =
  // 41, eacute 233 - 160 = 73.
  const Case cases[] = {
      {G_KDNHHTMLTags(), u"h1", kdtH1},
      {G_KDNHHTMLTags(), u"H1", kdtH1},
      {G_KDNHHTMLTags(), u"Doctype", kdtDOCTYPE},
      {G_KDNHHTMLTags(), u"blink", -1},
      {G_KDNHHTMLTags(), u"", -1},
      {G_KDNHHTMLAttributes(), u"BGCOLOR", kdaBgcolor},
      {G_KDNHHTMLAttributes(), u"acceptcharset", kdaAcceptCharset},
      {G_KDNHHTMLAttributes(), u"onmouseover", kdaOnMouseover},
      {G_KDNHHTMLAttributes(), u"accept-charset", -1},
      // Entity names keep their case.
      {G_KDNHHTMLEnteties(), u"Eacute", 41},
      {G_KDNHHTMLEnteties(), u"eacute", 73},
      {G_KDNHHTMLEnteties(), u"EACUTE", -1},
  };
  for (const Case &c : cases) EXPECT_EQ(c.List.IndexOf(c.Name), c.Expected);
  EXPECT_EQ(G_KDNHHTMLEnteties().Values(G_KDNHHTMLEnteties().IndexOf(u"Eacute")), 201);
  EXPECT_EQ(G_KDNHHTMLEnteties().Values(G_KDNHHTMLEnteties().IndexOf(u"eacute")), 233);
  EXPECT_EQ(G_KDNHHTMLEnteties().Values(G_KDNHHTMLEnteties().IndexOf(u"diams")), 9830);
  EXPECT_EQ(G_KDNHHTMLEnteties().Values(G_KDNHHTMLEnteties().IndexOf(u"OElig")), 338);
}

TEST(HTMLNames, GetHtmlColor) {
  struct Case {
    const char16_t *Name;
    uint32_t Expected;
  };
  // Here 5 is the caller's default, so it marks a name that was not found. Zero could not do that,
  // because black is 0. Names are not trimmed: "navy " misses.
  const Case cases[] = {
      {u"NaVy", 0x000080},
      {u"aliceblue", 0xF0F8FF},
      {u"black", 0},
      {u"blue", 0x0000FF},
      {u"grey", 0x808080},
      {u"gray", 0x808080},
      {u"mediumpurple", 0x9370D8},
      {u"palevioletred", 0xD87093},
      {u"graytext", 0xA0A0A0},
      {u"rebeccapurple", 5},
      {u"", 5},
      {u"navy ", 5},
  };
  for (const Case &c : cases) EXPECT_EQ(GetHtmlColor(c.Name, 5), c.Expected);
}

TEST(HTMLNames, EntityEncoding) {
  struct Case {
    String Text;
    String Expected;
  };
  // A character without a name gets a decimal reference, as U+0100 gives 256. Apostrophes, line
  // breaks and tabs pass through. U+1F600 is the pair D83D DE00, hence 55357 and 56832.
  const Case cases[] = {
      {u"a<b & \"c\"", u"a&lt;b &amp; &quot;c&quot;"},
      {u"caf\u00e9", u"caf&eacute;"},
      {u"\u00a0\u00ff", u"&nbsp;&yuml;"},
      {u"\u20ac \u0100", u"&euro; &#256;"},
      {u"it's>", u"it's&gt;"},
      {u"a\r\nb\t", u"a\r\nb\t"},
      {u"\u0152\u03a9\u2192\u2665\u2009", u"&OElig;&Omega;&rarr;&hearts;&thinsp;"},
      // A character outside the basic plane becomes one reference per surrogate.
      {u"\U0001F600", u"&#55357;&#56832;"},
      {u"", u""},
  };
  for (const Case &c : cases) EXPECT_EQ(KDNHtmlEntityEncodeStr(c.Text), c.Expected);
}

// Every named entity above 255 round-trips through the encoder as its own name.
TEST(HTMLNames, EncoderUsesEveryEntityName) {
  const TKDNNameIndex &entities = G_KDNHHTMLEnteties();
  // Position 100 is the first after the latin-1 block and the four markup characters. If two names
  // shared a value, one of them would fail here.
  for (int i = 100; i < entities.Count(); ++i) {
    String one(1, static_cast<Char>(entities.Values(i)));
    EXPECT_EQ(KDNHtmlEntityEncodeStr(one), u"&" + entities.Strings(i) + u";");
  }
}

}  // namespace
}  // namespace kdn
