// String and character helpers: 1-based positions, -1 for "not found", consuming splits.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/KDNUtils.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

// Narrow text for the failure messages, which are written to ordinary streams.
std::string U8(StringView s) {
  return StringToUTF8(s);
}

TEST(KDNUtilsStrings, CPosFindsFirstFromStartOrMinusOne) {
  struct Case {
    // Positions returned count from the beginning of the text, not from Start: looking for b in
    // "abcb" from 3 gives 4. A negative start means the beginning, and a start past the end finds
    // nothing.
    int Start;  // 0: the overload without a start
    Char C;
    StringView Text;
    int Expected;
  } cases[] = {
      {0, u'b', u"abcb", 2}, {0, u'x', u"abc", -1}, {0, u'a', u"", -1},   {3, u'a', u"ab", -1},   {2, u'b', u"abcb", 2},
      {3, u'b', u"abcb", 4}, {0, u'a', u"a", 1},    {-4, u'a', u"xa", 2}, {5, u'b', u"abcb", -1}, {4, u'b', u"abcb", 4},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(U8(c.Text));
    EXPECT_EQ(c.Start == 0 ? CPos(c.C, c.Text) : CPos(c.Start, c.C, c.Text), c.Expected);
  }
  EXPECT_EQ(CPos('c', u"abc"), 3);
  // Where char is signed, 0xE9 is negative and would widen to 0xFFE9, which does not equal U+00E9.
  // The character has to be widened as an unsigned byte.
  EXPECT_EQ(CPos('\xE9', u"a\u00E9"), 2);  // an ANSI character is compared as its code
}

TEST(KDNUtilsStrings, CPosOfACharacterSetReportsTheOneFound) {
  Char found = u'?';
  // The order of the text decides, not that of the set: x comes first in the set, but c stands at
  // 3 and x at 4.
  EXPECT_EQ(CPos(u"xyc", u"abcx", found), 3);
  EXPECT_EQ(found, u'c');
  EXPECT_EQ(CPos(u"xy", u"abc", found), -1);
  // A miss resets the character to 0, so a value from an earlier call can't be mistaken for a hit.
  EXPECT_EQ(found, 0);
}

TEST(KDNUtilsStrings, QuotedStretchesAreSkipped) {
  // Each quote toggles between inside and outside, and separators inside don't count. A doubled
  // quote closes and reopens, so the comma in "a""b," stays hidden. An opening quote without a
  // partner hides the rest of the text.
  struct Case {
    StringView Text;
    int Expected;
  } cases[] = {
      {u"a\",\",b", 5},                     // the comma after the closing quote
      {u"a',\",b", 5},                      // either quote closes what the other opened
      {u"x,y", 2},          {u"'a,b", -1},  // never closed
      {u"\"a\"\"b,\"", -1}, {u"", -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(U8(c.Text));
    EXPECT_EQ(CPosExclQuoted(u',', c.Text), c.Expected);
  }
  String text = u"\"a b\" c d";
  // The quotes stay in the head. The separator itself belongs to neither part.
  EXPECT_EQ(SplitAtCharExclQuoted(u' ', text), u"\"a b\"");
  EXPECT_EQ(text, u"c d");
}

TEST(KDNUtilsStrings, RCPosFindsLast) {
  EXPECT_EQ(RCPos(u'b', u"abcb"), 4);
  EXPECT_EQ(RCPos(u'b', u""), -1);
  EXPECT_EQ(RCPos(u'z', u"abc"), -1);
}

// Without a separator the whole text becomes the head and the input is emptied. A loop that runs
// until the text is empty depends on this to end.
TEST(KDNUtilsStrings, SplitAtCharConsumesItsInput) {
  struct Case {
    StringView Text;
    StringView Head, Rest;
  } cases[] = {
      {u"a,b", u"a", u"b"}, {u"ab", u"ab", u""},      {u",b", u"", u"b"},
      {u"a,", u"a", u""},   {u"a,b,c", u"a", u"b,c"}, {u"", u"", u""},
  };
  for (const auto &c : cases) {
    String text(c.Text);
    EXPECT_EQ(SplitAtChar(u',', text), c.Head) << U8(c.Text);
    EXPECT_EQ(text, c.Rest) << U8(c.Text);
  }
  // The usual loop: take heads until nothing is left.
  String list = u"1,2,,3";
  std::vector<String> parts;
  while (!list.empty()) parts.push_back(SplitAtChar(',', list));
  // The empty field between two commas is kept. A separator at the very end would add no empty
  // field, because "a," leaves an empty rest and the loop stops there.
  EXPECT_EQ(parts, (std::vector<String>{u"1", u"2", u"", u"3"}));

  String text = u"a;b,c";
  Char found = 0;
  EXPECT_EQ(SplitAtChar(u";,", text, found), u"a");
  EXPECT_EQ(found, u';');
  EXPECT_EQ(text, u"b,c");
  text = u"abc";
  EXPECT_EQ(SplitAtChar(u";,", text, found), u"abc");
  // 0 tells a caller that no separator was found and the head is all there was.
  EXPECT_EQ(found, 0);
  EXPECT_EQ(text, u"");
}

// Text before the opening bracket is dropped: "a(b)c(d)" gives "b", leaves "c(d)" and loses the
// "a". If no closing bracket follows an opening one, the whole text is the head, as with ")(" and
// "(abc".
TEST(KDNUtilsStrings, SplitAtCharsTakesTheBracketedPart) {
  struct Case {
    StringView Text;
    StringView Head, Rest;
  } cases[] = {
      {u"f(x)y", u"x", u"y"},  {u")(", u")(", u""}, {u"abc", u"abc", u""},
      {u"(abc", u"(abc", u""}, {u"()", u"", u""},   {u"a(b)c(d)", u"b", u"c(d)"},
  };
  for (const auto &c : cases) {
    String text(c.Text);
    EXPECT_EQ(SplitAtChars(u'(', u')', text), c.Head) << U8(c.Text);
    EXPECT_EQ(text, c.Rest) << U8(c.Text);
  }
}

TEST(KDNUtilsStrings, SmallTextRoutines) {
  EXPECT_EQ(CountChars(u'a', u"banana"), 3);
  EXPECT_EQ(CountChars(u'a', u""), 0);
  // The first argument is the beginning looked for in the second. LeftText respects case;
  // LeftTextIC does not, and folds letters outside ASCII as well.
  EXPECT_TRUE(LeftText(u"ab", u"abc"));
  EXPECT_FALSE(LeftText(u"abc", u"ab"));
  EXPECT_FALSE(LeftText(u"AB", u"abc"));
  EXPECT_TRUE(LeftText(u"", u"x"));
  EXPECT_TRUE(LeftTextIC(u"AB", u"abc"));
  EXPECT_TRUE(LeftTextIC(u"\u00C9T", u"\u00E9t\u00E9"));
  EXPECT_FALSE(LeftTextIC(u"abcd", u"ABC"));

  String s = u"a-b-c";
  ReplaceChar(s, u'-', u'+');
  EXPECT_EQ(s, u"a+b+c");

  EXPECT_EQ(WhitespacePos(u"ab "), -1);  // the last character is not examined
  EXPECT_EQ(WhitespacePos(u"a b"), 2);
  EXPECT_EQ(WhitespacePos(u"\tb"), 1);
  EXPECT_EQ(WhitespacePos(u"\x08x"), 1);
  EXPECT_EQ(WhitespacePos(u""), -1);

  // Bytes above 127 pass through unchanged, so the result does not depend on an encoding.
  EXPECT_EQ(AsciiUppercase("abc\xE9z"), "ABC\xE9Z");
  // Control characters are removed, carriage return included, while tab and line feed stay. The
  // literal is split because b and d are hexadecimal digits and would otherwise be read as part of
  // the escape before them.
  EXPECT_EQ(ValidateText(u"a\x07"
                         u"b\x0C\rc\x13\x14\x15\x0E"
                         u"d\t\n"),
            u"abcd\t\n");
  // Each level is two blanks wide.
  EXPECT_EQ(MakeIndent(3), u"      ");
  EXPECT_EQ(MakeIndent(0), u"");
  EXPECT_EQ(FixupPath(u"a/b/c"), u"a\\b\\c");
  EXPECT_EQ(VerifyPath(u"a"), u"a/");
  EXPECT_EQ(VerifyPath(u"a/"), u"a/");

  String q = u"\u201Cx\u201D \u2019";
  FixupSmartQuotes(q);
  EXPECT_EQ(q, u"\u201Cx\" \u2019");
}

// Only one pair is removed, and only when both ends carry the same quote. A lone quote is its own
// first and last character and has to stay, which needs a check of the length.
TEST(KDNUtilsStrings, StripQuotesOnlyMatchingPairs) {
  struct Case {
    StringView In, Out;
  } cases[] = {
      {u"\"a\"", u"a"}, {u"'a'", u"a"}, {u"\"a'", u"\"a'"}, {u"\"", u"\""},
      {u"\"\"", u""},   {u"a", u"a"},   {u"'x y'", u"x y"}, {u"''a''", u"'a'"},
  };
  for (const auto &c : cases) {
    String s(c.In);
    StripQuotes(s);
    EXPECT_EQ(s, c.Out) << U8(c.In);
  }
}

// Only a blank starts a new word, so "x-yZ" becomes "X-yz". The rest of each word is lowered, also
// outside ASCII.
TEST(KDNUtilsStrings, TitleCase) {
  struct Case {
    StringView In, Out;
  } cases[] = {
      {u"hELLO wORLD", u"Hello World"},
      {u"", u""},
      {u"\u00E9lan VITAL", u"\u00C9lan Vital"},
      {u"a  b", u"A  B"},
      {u"x-yZ", u"X-yz"},
      {u"\u03B1\u0392 \u03B3", u"\u0391\u03B2 \u0393"},
  };
  for (const auto &c : cases) EXPECT_EQ(TitleCase(c.In), c.Out) << U8(c.In);
}

// The name starts after the last slash and ends before a question mark. A question mark that opens
// the name does not cut it, so "dir/?q" gives "?q".
TEST(KDNUtilsStrings, UnixExtractFilename) {
  struct Case {
    StringView In, Out;
  } cases[] = {
      {u"http://x/y/pic.png?size=2", u"pic.png"},
      {u"name", u"name"},
      {u"dir/?q", u"?q"},
      {u"dir/", u""},
      {u"a?b", u"a"},
  };
  for (const auto &c : cases) EXPECT_EQ(UnixExtractFilename(c.In), c.Out) << U8(c.In);
}

// A carriage return is looked for first and takes a line feed after it, or failing that one before
// it, as a partner. In "\n\r\n" the break is therefore at 2 with length 2. A partner before the
// start is not taken: "ab\n\rcd" from 4 gives length 1.
TEST(KDNUtilsStrings, ParaBreakPos) {
  struct Case {
    int Start;
    StringView Text;
    int Pos, Len;
  } cases[] = {
      {1, u"ab\r\ncd", 3, 2},  {1, u"ab\rcd", 3, 1},
      {1, u"ab\ncd", 3, 1},    {1, u"ab\n\rcd", 3, 2},
      {1, u"abcd", -1, 1},     {5, u"ab\r\ncd\r\n", 7, 2},
      {4, u"ab\n\rcd", 4, 1},  {1, u"\n\r\n", 2, 2},
      {1, u"a\nb\r\nc", 4, 2},  // a carriage return anywhere wins over an earlier line feed
      {4, u"a\nb\nc", 4, 1},    // the line feed is looked for from the start as well
      {9, u"ab", -1, 1},       {1, u"", -1, 1},
  };
  for (const auto &c : cases) {
    int len = 0;
    EXPECT_EQ(ParaBreakPos(c.Start, c.Text, len), c.Pos) << c.Start << " " << U8(c.Text);
    // The length has a meaning only when a break was found, so it is not checked for -1.
    if (c.Pos > 0) {
      EXPECT_EQ(len, c.Len) << c.Start << " " << U8(c.Text);
    }
  }
}

// A caller's loop over the line ends must advance and see every line.
TEST(KDNUtilsStrings, ParaBreakPosLoopVisitsEveryLine) {
  struct Case {
    StringView Text;
    std::vector<String> Lines;
  } cases[] = {
      {u"a\nb\nc", {u"a", u"b", u"c"}},
      {u"a\r\nb\r\nc", {u"a", u"b", u"c"}},
      {u"a\rb\rc", {u"a", u"b", u"c"}},
      {u"a\n\rb\r\n\r\nc", {u"a", u"b", u"", u"c"}},
      {u"x\n", {u"x", u""}},
  };
  for (const auto &c : cases) {
    std::vector<String> lines;
    // The guard ends the loop after 100 rounds, so a search that failed to advance would give a
    // failed comparison rather than a hang.
    int start = 1, len = 0, guard = 0;
    for (int p; (p = ParaBreakPos(start, c.Text, len)) > 0 && guard < 100; ++guard) {
      // A position before start would make the length below negative, which as size_t turns into a
      // huge count.
      ASSERT_GE(p, start);
      lines.emplace_back(c.Text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(p - start)));
      // Stepping over the whole break keeps a pair from counting twice. In "a\n\rb\r\n\r\nc" the
      // start moves 1, 4, 7, 9, and the empty line lies between the breaks at 5 and 7.
      start = p + len;
    }
    lines.emplace_back(start <= int(c.Text.size()) ? c.Text.substr(static_cast<size_t>(start - 1)) : u"");
    EXPECT_EQ(lines, c.Lines) << U8(c.Text);
  }
}

// The text inside the tag is divided at the first blank into name and rest, "b" and "x=1". Both
// tags always leave the text, and Delete also removes what stood between them. A tag without a
// closing partner, such as br, has an empty inner text and only the tag goes. The index is the
// 1-based place where the tag began.
TEST(KDNUtilsStrings, ExtractTaggedTextInPlace) {
  struct Case {
    StringView Text;
    bool Delete;
    bool Result;
    StringView Name, TagText, Inner, Rest;
    int Index;
  } cases[] = {
      {u"ab<b x=1>inner</b>cd", false, true, u"b", u"x=1", u"inner", u"abinnercd", 3},
      {u"ab<b x=1>inner</b>cd", true, true, u"b", u"x=1", u"inner", u"abcd", 3},
      {u"a<br>b", true, true, u"br", u"", u"", u"ab", 2},
      {u"x>y<b>", false, false, u"", u"", u"", u"x>y<b>", 0},  // the first '>' comes first
      {u"no tags", false, false, u"", u"", u"", u"no tags", 0},
      {u"<p a b>t</p>", false, true, u"p", u"a b", u"t", u"t", 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(U8(c.Text));
    // The old values show that the strings are cleared on failure too, while the text stays as it
    // was.
    String text(c.Text), name = u"old", tagText = u"old", inner = u"old";
    int index = 0;
    EXPECT_EQ(ExtractTaggedText(text, u"<", u">", name, tagText, inner, index, c.Delete), c.Result);
    EXPECT_EQ(name, c.Name);
    EXPECT_EQ(tagText, c.TagText);
    EXPECT_EQ(inner, c.Inner);
    EXPECT_EQ(text, c.Rest);
    if (c.Result) {
      EXPECT_EQ(index, c.Index);
    }
  }
}

// This overload consumes the text up to and including the closing tag and hands the part before
// the tag to the caller. Text without a tag also counts as success and goes to before. Only empty
// input returns false, which ends a loop that calls it repeatedly.
TEST(KDNUtilsStrings, ExtractTaggedTextSplitting) {
  struct Case {
    StringView Text;
    bool Result;
    StringView Before, Name, Inner, Rest;
  } cases[] = {
      {u"pre<b>mid</b>post", true, u"pre", u"b", u"mid", u"post"},
      {u"pre<b>mid", true, u"pre", u"b", u"", u""},
      {u"plain", true, u"plain", u"", u"", u""},
      {u"", false, u"", u"", u"", u""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(U8(c.Text));
    String text(c.Text), before = u"old", name, tagText, inner;
    EXPECT_EQ(ExtractTaggedText(text, before, u"<", u">", name, tagText, inner), c.Result);
    EXPECT_EQ(before, c.Before);
    EXPECT_EQ(name, c.Name);
    EXPECT_EQ(inner, c.Inner);
    EXPECT_EQ(text, c.Rest);
  }
}

TEST(KDNUtilsStrings, HashAndByteEncoding) {
  // The hash is the sum of the character codes, 65 + 66. Order does not matter, so equal hashes do
  // not prove equal texts.
  EXPECT_EQ(KDNHash(u"AB"), 131);
  EXPECT_EQ(KDNHash(u""), 0);
  EXPECT_EQ(KDNHash(u"BA"), KDNHash(u"AB"));
  String bytes = KDNUTF8Encode(u"a\u00E9\u20AC");
  // Each UTF-8 byte takes a whole character of the result, so three characters become six: one for
  // a, two for U+00E9 and three for U+20AC.
  EXPECT_EQ(bytes, (String{u'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC}));
  EXPECT_EQ(KDNUTF8Decode(bytes), u"a\u00E9\u20AC");
  EXPECT_EQ(KDNUTF8Encode(u""), u"");
}

}  // namespace
}  // namespace kdn
