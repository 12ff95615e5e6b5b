#include <gtest/gtest.h>

#include "rtl/CodePages.h"
#include "rtl/Exception.h"
#include "rtl/ObjectList.h"
#include "rtl/Sets.h"
#include "rtl/Unicode.h"

using namespace kdn;

TEST(Unicode, RoundTripsEveryPlane) {
  const std::string utf8 = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // A é € 😀
  String s = UTF8ToString(utf8);
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(s[1], 0xE9);
  EXPECT_EQ(s[2], 0x20AC);
  EXPECT_EQ(s[3], 0xD83D);
  EXPECT_EQ(s[4], 0xDE00);
  EXPECT_EQ(StringToUTF8(s), utf8);
}

TEST(Unicode, AsciiRunsAndWhatFollowsThem) {
  // An ASCII run before, after and between other characters, and alone.
  const std::string run(300, 'x');
  struct Case {
    std::string utf8;
    String text;
  } cases[] = {
      {"", u""},
      {run, String(300, u'x')},
      {run + "\xC3\xA9", String(300, u'x') + u"\u00E9"},
      {"\xC3\xA9" + run, u"\u00E9" + String(300, u'x')},
      {"ab\xE2\x82\xAC"
       "cd\xF0\x9F\x98\x80"
       "e",
       u"ab\u20ACcd\U0001F600e"},
      {"<w:t>\x7F</w:t>", u"<w:t>\u007F</w:t>"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(UTF8ToString(c.utf8), c.text) << c.utf8;
    EXPECT_EQ(StringToUTF8(c.text), c.utf8) << c.utf8;
  }
  // Malformed bytes and a lone surrogate after an ASCII run are still replaced.
  EXPECT_EQ(UTF8ToString(run + "\xFF"), String(300, u'x') + u"\uFFFD");
  EXPECT_EQ(StringToUTF8(String(300, u'x') + Char(0xDC00)), run + "\xEF\xBF\xBD");
}

TEST(Unicode, MalformedInputBecomesReplacementCharacters) {
  struct Case {
    std::string in;
    String out;
  } cases[] = {
      {"\xC3", u"\uFFFD"},                      // truncated sequence
      {"\xC0\xAF", u"\uFFFD\uFFFD"},            // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"a\xFFz", u"a\uFFFDz"},
  };
  for (const auto &c : cases) EXPECT_EQ(UTF8ToString(c.in), c.out);
  EXPECT_EQ(StringToUTF8(String(1, Char(0xD800))), "\xEF\xBF\xBD");
}

TEST(Exception, KeepsTheMessageInBothEncodings) {
  try {
    throw Exception(u"Filename is missing \u00e9");
  } catch (const Exception &e) {
    EXPECT_EQ(e.Message(), u"Filename is missing \u00e9");
    EXPECT_STREQ(e.what(), "Filename is missing \xC3\xA9");
  }
}

enum TColorPart : uint8_t { cpRed, cpGreen, cpBlue };

// The same cases over a set kept in a word (at most 64 values) and over a bit set.
template <typename TS>
void CheckSetOperators() {
  TS a{cpRed, cpGreen}, b{cpGreen, cpBlue};
  EXPECT_TRUE((a * b).Contains(cpGreen));
  EXPECT_EQ((a * b).Count(), 1u);
  EXPECT_EQ((a + b).Count(), 3u);
  EXPECT_FALSE((a - b).Contains(cpGreen));
  EXPECT_TRUE((a - b).Contains(cpRed));
  EXPECT_TRUE(TS{cpRed} <= a);
  EXPECT_FALSE(b <= a);
  EXPECT_TRUE(TS().Empty());
  EXPECT_TRUE((a - a).Empty());
  EXPECT_TRUE(a - b == TS{cpRed});
  TS c = a;
  c.Exclude(cpRed).Include(cpBlue);
  EXPECT_TRUE(c == b);
  c.Clear();
  EXPECT_TRUE(c.Empty());
}

TEST(Sets, Operators) {
  CheckSetOperators<TSet<TColorPart, 8>>();
  CheckSetOperators<TSet<TColorPart>>();
  // A set of at most eight values takes one byte, of 64 values a word.
  EXPECT_EQ(sizeof(TSet<TColorPart, 8>), 1u);
  EXPECT_EQ(sizeof(TSet<TColorPart, 64>), 8u);
  // The highest value of a full word.
  enum TBit : uint8_t { b0 = 0, b63 = 63 };
  TSet<TBit, 64> high{b63};
  EXPECT_TRUE(high.Contains(b63));
  EXPECT_FALSE(high.Contains(b0));
  EXPECT_EQ(high.Count(), 1u);
}

TEST(ObjectList, OwnsAndChecksIndices) {
  TKDNObjectList<int> list;
  list.Add(std::make_unique<int>(1));
  list.Add(std::make_unique<int>(2));
  list.Insert(0, std::make_unique<int>(0));
  EXPECT_EQ(*list[0], 0);
  EXPECT_EQ(*list.Last(), 2);
  auto taken = list.Extract(1);
  EXPECT_EQ(*taken, 1);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_THROW(list.Items(2), EListError);
  EXPECT_THROW(list.Items(-1), EListError);
}

// A letter alone, last in its input, also in the code pages whose letters wait for combining marks;
// the code page of each font character set of text.
TEST(CodePages, ALetterAloneDecodes) {
  struct Case {
    Cardinal CodePage;
    std::string Bytes;
    String Text;
  } cases[] = {
      {1255, "\xF9", u"\u05E9"},      {1258, "\xC3", u"\u0102"},    {1251, "\xC0", u"\u0410"},
      {874, "\xA1", u"\u0E01"},       {932, "\x82\xA0", u"\u3042"}, {1255, "\xF9\xEC", u"\u05E9\u05DC"},
      {10001, "\x82\xA0", u"\u3042"},
  };
  for (const auto &c : cases) EXPECT_EQ(AnsiToString(c.Bytes, c.CodePage), c.Text) << c.CodePage;
  EXPECT_EQ(CharsetCodePage(177), 1255u);
  EXPECT_EQ(CharsetCodePage(1), 0u);
  EXPECT_EQ(CharsetCodePage(2), 0u);
  EXPECT_EQ(CharsetCodePage(99), 0u);
  EXPECT_EQ(CharsetToCodePage(2), CP_SYMBOL);
}

// Whether bytes are taken as UTF-8 when a reader guesses the encoding. Expected: whether Python's
// strict decoder (bytes.decode("utf-8")) accepts the bytes.
TEST(Unicode, ValidUTF8IsStrict) {
  struct Case {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain", true},
      {"caf\xC3\xA9", true},
      {"\xE2\x82\xAC", true},
      {"\xF0\x9F\x98\x80", true},
      {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF, the last code point
      {"\xED\x9F\xBF", true},      // U+D7FF, just below the surrogates
      {"\xC3", false},             // cut sequences
      {"\xE2\x82", false},
      {"\xC0\xAF", false},  // overlong forms
      {"\xC1\xAE", false},
      {"\xE0\x80\xAF", false},
      {"\xF0\x8F\xBF\xBF", false},
      {"\xED\xA0\x80", false},      // an encoded surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\x80", false},  // a lone continuation byte
      {"caf\xE9", false},
      {"\xFF", false},
  };
  for (const auto &c : cases) EXPECT_EQ(IsValidUTF8(c.bytes), c.valid) << ::testing::PrintToString(c.bytes);
}
