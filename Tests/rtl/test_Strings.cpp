/*
 * Checks the string routines against exact expected results, from case mapping and one-based
 * editing to comparison, quoting and file names. Where a test walks a table of cases, a failure
 * can name its input through U8, which turns the UTF-16 text into bytes for the output. The tests
 * share no state; only the Delete and Insert steps build on each other, each working on the string
 * the last one left.
 */
#include <gtest/gtest.h>

#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

using namespace kdn;

namespace {
std::string U8(const String &s) {
  return StringToUTF8(s);
}
}  // namespace

TEST(Strings, CaseMapping) {
  // The plain routines touch ASCII letters only; the Ansi ones every letter.
  EXPECT_EQ(UpperCase(u"abc\u00e9\u00df"), u"ABC\u00e9\u00df");
  EXPECT_EQ(LowerCase(u"ABC\u00c9"), u"abc\u00c9");
  // Full case mapping can lengthen the text: the sharp s becomes SS, so five characters give six.
  EXPECT_EQ(AnsiUpperCase(u"abc\u00e9\u00df"), u"ABC\u00c9SS");
  EXPECT_EQ(AnsiLowerCase(u"\u0130STANBUL \u00c9"), u"i\u0307stanbul \u00e9");
  EXPECT_EQ(AnsiUpperCase(u""), u"");
}

TEST(Strings, TrimPosCopyDeleteInsert) {
  EXPECT_EQ(Trim(u" \t\r\n x y \x01"), u"x y");
  EXPECT_EQ(TrimLeft(u"  x "), u"x ");
  EXPECT_EQ(TrimRight(u"  x "), u"  x");
  EXPECT_EQ(Trim(u"\u00a0x"), u"\u00a0x");  // only characters up to the blank
  struct PosCase {
    const char16_t *sub, *s;
    // The result counts from the start of the string, not from the offset: searching "abcb" from 3
    // finds the b at 4. Zero means not found, also for an empty sub or an offset of 0.
    int offset, expected;
  } pos[] = {{u"b", u"abcb", 1, 2}, {u"b", u"abcb", 3, 4}, {u"b", u"abcb", 5, 0}, {u"", u"abc", 1, 0},
             {u"x", u"abc", 1, 0},  {u"a", u"abc", 0, 0},  {u"bc", u"abc", 2, 2}};
  for (const auto &c : pos) EXPECT_EQ(Pos(c.sub, c.s, c.offset), c.expected) << U8(c.sub) << " " << U8(c.s);
  struct CopyCase {
    // An index of 0 acts as 1 without shortening the count, so (0, 2) still gives "ab"; a count
    // past the end is cut, a negative one gives nothing.
    int index, count;
    const char16_t *expected;
  } copies[] = {{1, 2, u"ab"}, {2, 100, u"bcd"}, {0, 2, u"ab"}, {5, 1, u""}, {4, 1, u"d"}, {2, -1, u""}, {3, 0, u""}};
  for (const auto &c : copies) EXPECT_EQ(Copy(u"abcd", c.index, c.count), c.expected) << c.index << " " << c.count;
  EXPECT_EQ(Copy(u"abcd", 3), u"cd");
  String s = u"abcdef";
  Delete(s, 2, 2);
  EXPECT_EQ(s, u"adef");
  Delete(s, 10, 1);
  EXPECT_EQ(s, u"adef");
  Insert(u"XY", s, 2);
  EXPECT_EQ(s, u"aXYdef");
  Insert(u"!", s, 100);
  EXPECT_EQ(s, u"aXYdef!");
  EXPECT_EQ(StringOfChar(u'-', 3), u"---");
}

TEST(Strings, StringReplace) {
  // After a match the search goes on behind it, so "aaa" yields "ba". In the last case,
  // upper-casing turns the sharp s into SS and moves the x from position 8 to 9, so positions
  // found in such a copy would not fit the original.
  struct Case {
    const char16_t *s, *from, *to;
    TReplaceFlags flags;
    const char16_t *expected;
  } cases[] = {
      {u"aXbxc", u"x", u"-", {}, u"aXb-c"},
      {u"aXbxc", u"x", u"-", {rfIgnoreCase}, u"a-bxc"},
      {u"aXbxc", u"x", u"-", {rfReplaceAll, rfIgnoreCase}, u"a-b-c"},
      {u"aaa", u"aa", u"b", {rfReplaceAll}, u"ba"},
      {u"abc", u"", u"x", {rfReplaceAll}, u"abc"},
      {u"\u00c9t\u00e9", u"\u00e9", u"e", {rfReplaceAll, rfIgnoreCase}, u"ete"},
      {u"Stra\u00dfe x", u"X", u"y", {rfReplaceAll, rfIgnoreCase}, u"Stra\u00dfe y"},
  };
  for (const auto &c : cases) EXPECT_EQ(U8(StringReplace(c.s, c.from, c.to, c.flags)), U8(c.expected)) << U8(c.s);
}

TEST(Strings, Comparisons) {
  struct Case {
    const char16_t *a, *b;
    // Signs are compared exactly, so results must be -1, 0 or 1. "_" (0x5F) sorts before "a"
    // (0x61) but after "A" (0x41), which shows that CompareText folds to upper case.
    int str, text, ansiText;
  } cases[] = {
      {u"abc", u"abc", 0, 0, 0},       {u"abc", u"ABC", 1, 0, 0}, {u"a", u"b", -1, -1, -1}, {u"ab", u"abc", -1, -1, -1},
      {u"\u00e9", u"\u00c9", 1, 1, 0}, {u"_", u"a", -1, 1, -1},   {u"Z", u"a", -1, 1, 1},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(CompareStr(c.a, c.b), c.str) << U8(c.a) << " " << U8(c.b);
    EXPECT_EQ(CompareText(c.a, c.b), c.text) << U8(c.a) << " " << U8(c.b);
    EXPECT_EQ(AnsiCompareText(c.a, c.b), c.ansiText) << U8(c.a) << " " << U8(c.b);
    EXPECT_EQ(SameText(c.a, c.b), c.text == 0);
    EXPECT_EQ(AnsiSameText(c.a, c.b), c.ansiText == 0);
  }
  EXPECT_TRUE(StartsText(u"HTTP:", u"http://x"));
  EXPECT_FALSE(StartsText(u"http://x/", u"http://x"));
  EXPECT_TRUE(EndsText(u".DOCX", u"a.docx"));
}

TEST(Strings, Quoting) {
  // Each row is checked in both directions. Two plain quotes become six: each is doubled, and two
  // enclose them.
  struct Case {
    const char16_t *plain, *quoted;
  } cases[] = {{u"", u"''"}, {u"it's", u"'it''s'"}, {u"''", u"''''''"}, {u"x", u"'x'"}};
  for (const auto &c : cases) {
    EXPECT_EQ(QuotedStr(c.plain), c.quoted);
    EXPECT_EQ(AnsiDequotedStr(c.quoted, u'\''), c.plain);
  }
  EXPECT_EQ(AnsiQuotedStr(u"a\"b", u'"'), u"\"a\"\"b\"");
  EXPECT_EQ(AnsiDequotedStr(u"\"ab\"cd", u'"'), u"ab");  // text after the closing quote is dropped
  EXPECT_EQ(AnsiDequotedStr(u"\"ab", u'"'), u"\"ab");    // unterminated: unchanged
  EXPECT_EQ(AnsiDequotedStr(u"ab", u'"'), u"ab");
}

TEST(Strings, FileNames) {
  // Only a dot after the last slash starts an extension, so the one in "b.c" does not count.
  struct Case {
    const char16_t *name, *ext, *file, *path, *changed;
  } cases[] = {
      {u"/a/b.c/d.DOCX", u".DOCX", u"d.DOCX", u"/a/b.c/", u"/a/b.c/d.pdf"},
      {u"/a/b.c/d", u"", u"d", u"/a/b.c/", u"/a/b.c/d.pdf"},
      {u"x.tar.gz", u".gz", u"x.tar.gz", u"", u"x.tar.pdf"},
      {u".hidden", u".hidden", u".hidden", u"", u".pdf"},
      {u"dir/", u"", u"", u"dir/", u"dir/.pdf"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(ExtractFileExt(c.name), c.ext) << U8(c.name);
    EXPECT_EQ(ExtractFileName(c.name), c.file) << U8(c.name);
    EXPECT_EQ(ExtractFilePath(c.name), c.path) << U8(c.name);
    EXPECT_EQ(ChangeFileExt(c.name, u".pdf"), c.changed) << U8(c.name);
  }
  EXPECT_FALSE(FileExists(u"/nonexistent/file"));
  EXPECT_FALSE(FileExists(u"/tmp"));  // a folder is not a file
}
