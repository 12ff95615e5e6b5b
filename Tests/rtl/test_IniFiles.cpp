/*
 * Tests the reading and rewriting of INI files, then the lookup of environment variables and the
 * classes of single UTF-16 units. The INI tests work on real files: the fixture writes exact bytes
 * into a fresh folder, TIniFile works on them and the bytes are read back, so line ends, blank
 * lines and encoding count as well. A write reaches the disk at once, as several tests read the
 * file while the object is still alive. The environment test replaces a lookup shared by the whole
 * program and puts it back itself.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "TestSupport.h"
#include "rtl/Character.h"
#include "rtl/CodePages.h"
#include "rtl/Environment.h"
#include "rtl/IniFiles.h"
#include "rtl/Unicode.h"

using namespace kdn;
namespace fs = std::filesystem;

namespace {

std::string U8(const String &s) {
  return StringToUTF8(s);
}

class IniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the path is prepared; the file does not exist until a test writes it, which the
    // missing-file test relies on.
    FDir = kdn::test::FreshTestFolder("quorvel-ini-");
    FName = (FDir / "t.ini").string();
  }
  void TearDown() override { fs::remove_all(FDir); }
  // The bytes must land unchanged, as the tests depend on exact line ends and on text that is not
  // valid UTF-8.
  void Write(const std::string &bytes) {
    TStringStream s(bytes);
    s.SaveToFile(FName);
  }
  std::string Read() {
    TMemoryStream m;
    m.LoadFromFile(FName);
    // The length comes from the stream, not from a terminator, so the string is the file byte for
    // byte.
    return std::string(reinterpret_cast<const char *>(m.Memory()), static_cast<size_t>(m.Size()));
  }
  fs::path FDir;
  std::string FName;
};

// Collects the awkward cases: spaces around names and values, quotes, a hex number, a line without
// '=', an empty value, keys that differ only in case and a section name used twice.
const char kSample[] =
    "; leading comment\r\n[General]\r\n  Name = Alice  \r\nquoted=\"  spaced  \"\r\nCount=$1F\r\nFlag=true\r\n"
    "Num=12 \r\nneg=-5\r\nfloat=1.5\r\nbad=abc\r\nnoequals\r\nempty=\r\n\r\n[other]\r\nx=1\r\nX=2\r\n"
    "[General]\r\ndup=first\r\n";

}  // namespace

// The reads and the written file below were checked against Free Pascal 3.2's IniFiles; where this
// class differs, the comment says why.
TEST_F(IniTest, ReadsValuesIgnoringCase) {
  Write(kSample);
  TIniFile ini(FName);
  // Plain values lose the spaces at their ends, while quotes are removed and protect the spaces
  // inside. A key that exists with no value gives empty text, not the default.
  struct StringCase {
    const char16_t *section, *ident, *expected;
  } strings[] = {
      {u"general", u"name", u"Alice"},   {u"GENERAL", u"quoted", u"  spaced  "}, {u"General", u"empty", u""},
      {u"General", u"noequals", u"DEF"}, {u"General", u"missing", u"DEF"},       {u"Other", u"x", u"1"},
      {u"General", u"dup", u"DEF"},  // only the first section of a name counts
      {u"Nope", u"x", u"DEF"},
  };
  for (const auto &c : strings)
    EXPECT_EQ(U8(ini.ReadString(c.section, c.ident, u"DEF")), U8(c.expected)) << U8(c.section) << "." << U8(c.ident);
  struct IntCase {
    const char16_t *ident;
    Integer expected;
    bool flag;
  } ints[] = {
      // A number other than 0 is true and text that is no number gives the default (the reference
      // takes everything but "1" as false, so "Flag=true" would read false).
      {u"Count", 31, true},   {u"Num", 12, true},  {u"neg", -5, true},   {u"bad", 99, true},
      {u"missing", 99, true}, {u"Flag", 99, true}, {u"empty", 99, true},
  };
  for (const auto &c : ints) {
    // $1F is read as hex, 16 + 15 = 31. An empty value gives the default here, although ReadString
    // returns it as empty text.
    EXPECT_EQ(ini.ReadInteger(u"General", c.ident, 99), c.expected) << U8(c.ident);
    EXPECT_EQ(ini.ReadBool(u"General", c.ident, true), c.flag) << U8(c.ident);
  }
  EXPECT_FALSE(ini.ReadBool(u"Other", u"missing", false));
  EXPECT_EQ(ini.ReadFloat(u"General", u"float", 9.5), 1.5);
  EXPECT_EQ(ini.ReadFloat(u"General", u"bad", 9.5), 9.5);
  EXPECT_EQ(ini.ReadFloat(u"General", u"Num", 9.5), 12);

  TStringList l;
  ini.ReadSection(u"general", l);
  // A line without '=' is no key (the reference lists it as an empty key).
  EXPECT_EQ(l.CommaText(), u"Name,quoted,Count,Flag,Num,neg,float,bad,empty");
  // The list is reused: this call replaces its contents instead of adding to them. Both General
  // sections are listed, though lookups see only the first.
  ini.ReadSections(l);
  EXPECT_EQ(l.CommaText(), u"General,other,General");
  ini.ReadSectionValues(u"Other", l);
  // Both spellings of the key are listed, though a lookup ignores case and stops at x=1.
  EXPECT_EQ(l.CommaText(), u"x=1,X=2");
  EXPECT_TRUE(ini.SectionExists(u"OTHER"));
  EXPECT_TRUE(ini.ValueExists(u"other", u"X"));
  EXPECT_FALSE(ini.ValueExists(u"other", u"y"));
  EXPECT_FALSE(ini.ValueExists(u"none", u"x"));
}

TEST_F(IniTest, WritesBackKeepingOrderAndUntouchedLines) {
  Write(kSample);
  {
    TIniFile ini(FName);
    // The key is found ignoring case and keeps the file's spelling, so this writes Name=Bob; the
    // indent and inner spaces of the old line go.
    ini.WriteString(u"general", u"NAME", u"Bob");
    // A new key goes after the section's last line of text and before the blank line that follows.
    ini.WriteString(u"General", u"added", u"new value");
    ini.WriteInteger(u"Other", u"n", -3);
    // An unknown section is added at the end of the file after a blank line, and true is stored as
    // 1.
    ini.WriteBool(u"New Section", u"b", true);
    ini.WriteFloat(u"New Section", u"f", 2.25);
    // Removes the first match only: x=1 goes and X=2 stays.
    ini.DeleteKey(u"other", u"X");
    // Erasing a section that does not exist changes nothing.
    ini.EraseSection(u"Nope");
  }
  // Untouched lines stay as they were (the reference rewrites every line, and turns "noequals" into
  // "=noequals").
  EXPECT_EQ(Read(),
            "; leading comment\r\n[General]\r\nName=Bob\r\nquoted=\"  spaced  \"\r\nCount=$1F\r\nFlag=true\r\n"
            "Num=12 \r\nneg=-5\r\nfloat=1.5\r\nbad=abc\r\nnoequals\r\nempty=\r\nadded=new value\r\n\r\n"
            "[other]\r\nX=2\r\nn=-3\r\n[General]\r\ndup=first\r\n\r\n[New Section]\r\nb=1\r\nf=2.25\r\n");
  TIniFile again(FName);
  again.EraseSection(u"other");
  EXPECT_EQ(again.ReadString(u"General", u"dup", u""), u"");
  again.EraseSection(u"General");
  EXPECT_EQ(again.ReadString(u"General", u"dup", u""), u"first");  // the second General is now the first
  again.EraseSection(u"General");
  // A section is erased with the blank lines at its end, while the comment ahead of the first
  // section stays.
  EXPECT_EQ(Read(), "; leading comment\r\n[New Section]\r\nb=1\r\nf=2.25\r\n");
}

TEST_F(IniTest, MissingFileIsEmptyAndIsCreatedOnWrite) {
  TIniFile ini(FName);
  EXPECT_EQ(ini.ReadString(u"a", u"b", u"d"), u"d");
  // Saving with nothing set still creates the file, with no bytes in it.
  ini.UpdateFile();
  EXPECT_EQ(Read(), "");
  ini.WriteString(u"S", u"k", u"v");
  EXPECT_EQ(Read(), "[S]\r\nk=v\r\n");
  // Opening a path in a folder that does not exist is no error; only the write fails, because the
  // folder is not created.
  TIniFile bad((FDir / "no" / "such.ini").string());
  EXPECT_THROW(bad.WriteString(u"S", u"k", u"v"), EFCreateError);
}

TEST_F(IniTest, KeepsTheEncodingOfTheFile) {
  struct Case {
    std::string bytes;
    String value;
    std::string written;
  } cases[] = {
      {"[S]\r\nk=caf\xC3\xA9\r\n", u"caf\u00e9", "[S]\r\nk=caf\xC3\xA9\r\nw=\xE2\x82\xAC\r\n"},
      {"\xEF\xBB\xBF[S]\r\nk=x\r\n", u"x", "\xEF\xBB\xBF[S]\r\nk=x\r\nw=\xE2\x82\xAC\r\n"},
      {"[S]\r\nk=caf\xE9\r\n", u"caf\u00e9", "[S]\r\nk=caf\xE9\r\nw=\x80\r\n"},  // not UTF-8: the system code page
      // Bytes of the code page that only look like UTF-8 (an overlong form): still the code page.
      {"[S]\r\nk=\xC1\xAE\r\n", u"\u00C1\u00AE", "[S]\r\nk=\xC1\xAE\r\nw=\x80\r\n"},
  };
  for (const auto &c : cases) {
    Write(c.bytes);
    TIniFile ini(FName);
    EXPECT_EQ(ini.ReadString(u"s", u"K", u""), c.value);
    // The euro sign shows which encoding was kept: E2 82 AC in UTF-8, the single byte 80 in the
    // code page. A byte order mark is neither added nor dropped here.
    ini.WriteString(u"S", u"w", u"\u20ac");
    EXPECT_EQ(Read(), c.written);
  }
  // A value the code page cannot hold makes the file UTF-8 rather than losing it.
  Write("[S]\r\nk=caf\xE9\r\n");
  TIniFile ini(FName);
  // The whole file is converted, not just the new line: the old byte E9 becomes C3 A9, and a byte
  // order mark is put in front.
  ini.WriteString(u"S", u"w", u"\u4e2d");
  EXPECT_EQ(Read(), "\xEF\xBB\xBF[S]\r\nk=caf\xC3\xA9\r\nw=\xE4\xB8\xAD\r\n");
}

TEST(Environment, UserNameFallsBackInOrder) {
  // USERNAME is tried first, then USER, then LOGNAME. A variable that is set but empty counts as
  // missing, so the third row falls through to "log".
  struct Case {
    std::vector<std::pair<String, String>> vars;
    const char16_t *expected;
  } cases[] = {
      {{{u"USERNAME", u"win"}, {u"USER", u"unix"}, {u"LOGNAME", u"log"}}, u"win"},
      {{{u"USER", u"unix"}, {u"LOGNAME", u"log"}}, u"unix"},
      {{{u"USERNAME", u""}, {u"LOGNAME", u"log"}}, u"log"},
      {{}, u""},
  };
  for (const auto &c : cases) {
    // The lambda refers to the table row instead of copying it, so the lookup must be reset before
    // this test's table goes away.
    SetEnvironmentLookup([&](const String &name, String &value) {
      for (const auto &[n, v] : c.vars)
        if (n == name) {
          value = v;
          return true;
        }
      return false;
    });
    EXPECT_EQ(CurrentUserName(), c.expected);
  }
  // The lookup of the last row, which has no variables, is still in place, so a real USER is not
  // seen.
  EXPECT_EQ(GetEnvironmentVariable(u"USER"), u"");
  ResetEnvironmentLookup();
  ::setenv("QUORVEL_TEST_VAR", "caf\xC3\xA9", 1);
  // The bytes of the real environment are decoded as UTF-8, so C3 A9 arrives as one character.
  EXPECT_EQ(GetEnvironmentVariable(u"QUORVEL_TEST_VAR"), u"caf\u00e9");
  ::unsetenv("QUORVEL_TEST_VAR");
  EXPECT_EQ(GetEnvironmentVariable(u"QUORVEL_TEST_VAR"), u"");
}

TEST(Character, ClassesAndCase) {
  struct Case {
    Char c;
    // The classes can overlap: a tab is both space and control. Half of a surrogate pair belongs
    // to none of them and maps to itself in both cases.
    bool letter, digit, upper, lower, space, punct, control;
    Char toUpper, toLower;
  } cases[] = {
      {u'a', true, false, false, true, false, false, false, u'A', u'a'},
      {u'\u00c9', true, false, true, false, false, false, false, u'\u00c9', u'\u00e9'},
      {u'\u0663', false, true, false, false, false, false, false, u'\u0663', u'\u0663'},  // Arabic-Indic three
      {u'\u00a0', false, false, false, false, true, false, false, u'\u00a0', u'\u00a0'},
      {u'\u2029', false, false, false, false, true, false, true, u'\u2029',
       u'\u2029'},  // a separator counts as control
      {u'\u00bf', false, false, false, false, false, true, false, u'\u00bf', u'\u00bf'},
      {u'\t', false, false, false, false, true, false, true, u'\t', u'\t'},
      {u'\u4e2d', true, false, false, false, false, false, false, u'\u4e2d', u'\u4e2d'},
      {Char(0xD83D), false, false, false, false, false, false, false, Char(0xD83D), Char(0xD83D)},
      {u'\u00df', true, false, false, true, false, false, false, u'\u00df', u'\u00df'},  // no single-unit upper case
  };
  for (const auto &c : cases) {
    // Traced as a number, since several of these units cannot be printed.
    SCOPED_TRACE(int(c.c));
    EXPECT_EQ(IsLetter(c.c), c.letter);
    EXPECT_EQ(IsDigit(c.c), c.digit);
    EXPECT_EQ(IsLetterOrDigit(c.c), c.letter || c.digit);
    EXPECT_EQ(IsUpper(c.c), c.upper);
    EXPECT_EQ(IsLower(c.c), c.lower);
    EXPECT_EQ(IsWhiteSpace(c.c), c.space);
    EXPECT_EQ(IsPunctuation(c.c), c.punct);
    EXPECT_EQ(IsControl(c.c), c.control);
    EXPECT_EQ(ToUpper(c.c), c.toUpper);
    EXPECT_EQ(ToLower(c.c), c.toLower);
  }
}
