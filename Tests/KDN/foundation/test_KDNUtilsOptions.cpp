// Options with their ini section, the debug text holder, text reflow and file search.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "foundation/KDNUtils.h"
#include "rtl/IniFiles.h"
#include "rtl/StringList.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

// A fresh folder below the system's temporary folder, removed afterwards.
class TempDir {
 public:
  // The folder name joins the process id with a counter, so test programs running at once and two
  // TempDir objects alive together get different folders. Removing the path first clears what an
  // earlier process with the same id may have left behind.
  TempDir() {
    Path =
        fs::temp_directory_path() / ("kdn_foundation_" + std::to_string(::getpid()) + "_" + std::to_string(++Serial));
    fs::remove_all(Path);
    fs::create_directories(Path);
  }
  ~TempDir() {
    std::error_code ec;
    // The overload with an error code reports a failed removal through ec. The throwing overload
    // would end the program here, because an exception may not leave a destructor.
    fs::remove_all(Path, ec);
  }
  String Str() const { return UTF8ToString(Path.string()); }
  // Opening an ofstream does not create folders, so the parents of rel are made first.
  // "sub/deeper/e.txt" therefore works on an empty TempDir.
  void Touch(const std::string &rel) const {
    fs::create_directories((Path / rel).parent_path());
    std::ofstream(Path / rel) << "x";
  }
  fs::path Path;
  static inline int Serial = 0;
};

// Copies the list into a vector so that one EXPECT_EQ checks count, order and content together.
std::vector<String> LinesOf(const TStringList &l) {
  std::vector<String> r;
  for (int i = 0; i < l.Count(); ++i) r.push_back(l[i]);
  return r;
}

// ---- Options ----

TEST(KDNSysOptions, Defaults) {
  TKDNSysOptions o;
  EXPECT_EQ(o.IniFile(), nullptr);
  EXPECT_EQ(o.SpellCheckerDLLPath(), u"");
  EXPECT_EQ(o.SpellLanguages().Count(), 0);
  EXPECT_TRUE(o.UndoEnabled());
  EXPECT_FALSE(o.ShowParagraphMarks());
  EXPECT_TRUE(o.GraphicShowSizeLabels());
  EXPECT_TRUE(o.GraphicShowRotateBox());
  EXPECT_TRUE(o.GraphicCanCrop());
  EXPECT_TRUE(o.GraphicLiveUpdate());
  EXPECT_TRUE(o.GraphicEmoticons());
  EXPECT_TRUE(o.GraphicShowMargins());
  EXPECT_EQ(o.Units(), asoduCentimeters);
  EXPECT_TRUE(o.TextHighlightFootnotes());
  EXPECT_EQ(o.TextHighlightFootnotesColor(), 0xFF0000u);
  EXPECT_EQ(o.DefaultFilename(), u"Document1.docx");
  EXPECT_EQ(o.UnitsShortStr(), u"cm");
}

// Each value set on a differs from its default, so a field that Assign forgot to copy would show
// up in b as the default.
TEST(KDNSysOptions, AssignLeavesSpellingAndIniFile) {
  TempDir dir;
  TIniFile ini(dir.Str() + u"/o.ini");
  TKDNSysOptions a, b;
  a.SetUndoEnabled(false);
  a.SetShowParagraphMarks(true);
  a.SetGraphicShowSizeLabels(false);
  a.SetGraphicShowRotateBox(false);
  a.SetGraphicCanCrop(false);
  a.SetGraphicLiveUpdate(false);
  a.SetGraphicEmoticons(false);
  a.SetGraphicShowMargins(false);
  a.SetUnits(asoduPicas);
  a.SetTextHighlightFootnotes(false);
  a.SetTextHighlightFootnotesColor(0x00FF00);
  a.SetSpellCheckerDLLPath(u"/lib/spell.so");
  a.SetSpellSelectedLanguage(u"de");
  a.SetIniFile(&ini);
  b.Assign(a);
  EXPECT_FALSE(b.UndoEnabled());
  EXPECT_TRUE(b.ShowParagraphMarks());
  EXPECT_FALSE(b.GraphicShowSizeLabels());
  EXPECT_FALSE(b.GraphicShowRotateBox());
  EXPECT_FALSE(b.GraphicCanCrop());
  EXPECT_FALSE(b.GraphicLiveUpdate());
  EXPECT_FALSE(b.GraphicEmoticons());
  EXPECT_FALSE(b.GraphicShowMargins());
  EXPECT_EQ(b.Units(), asoduPicas);
  EXPECT_FALSE(b.TextHighlightFootnotes());
  EXPECT_EQ(b.TextHighlightFootnotesColor(), 0x00FF00u);
  // The three values left out of the copy: a holds a path, a language and an ini file, yet b still
  // has its empty strings and null pointer.
  EXPECT_EQ(b.SpellCheckerDLLPath(), u"");
  EXPECT_EQ(b.SpellSelectedLanguage(), u"");
  EXPECT_EQ(b.IniFile(), nullptr);
}

TEST(KDNSysOptions, IniRoundTrip) {
  TempDir dir;
  String file = dir.Str() + u"/options.ini";
  {
    // This object is gone before the second TIniFile opens the same path, so what Load reads below
    // has passed through the file on disk.
    TIniFile ini(file);
    TKDNSysOptions o;
    o.SetIniFile(&ini);
    o.SetSpellCheckerDLLPath(u"/usr/lib/spell.so");
    o.SetSpellCheckerDictPath(u"/usr/share/dict");
    o.SetSpellSelectedLanguage(u"en_GB");
    o.SetUnits(asoduInches);
    o.SetShowParagraphMarks(true);  // not persisted
    o.Save(u"Editor");
    // The unit is stored as its number in the enumeration, inches being 3. Reordering the
    // enumeration would change the meaning of files already saved. The fallback of -1 makes a
    // missing key fail here.
    EXPECT_EQ(ini.ReadInteger(u"Editor", u"Units", -1), 3);
  }
  TIniFile ini(file);
  TKDNSysOptions o;
  o.SetIniFile(&ini);
  o.Load(u"Editor");
  EXPECT_EQ(o.SpellCheckerDLLPath(), u"/usr/lib/spell.so");
  EXPECT_EQ(o.SpellCheckerDictPath(), u"/usr/share/dict");
  EXPECT_EQ(o.SpellSelectedLanguage(), u"en_GB");
  EXPECT_EQ(o.Units(), asoduInches);
  EXPECT_FALSE(o.ShowParagraphMarks());
  EXPECT_TRUE(ini.SectionExists(u"Editor"));
  TStringList keys;
  ini.ReadSection(u"Editor", keys);
  // The comparison is exact and follows the order of writing, so a newly saved option has to be
  // added to this list.
  EXPECT_EQ(LinesOf(keys),
            (std::vector<String>{u"SpellCheckerDLLPath", u"SpellCheckerDictPath", u"SpellSelectedLanguage", u"Units"}));
}

TEST(KDNSysOptions, LoadingTheUnit) {
  struct Case {
    const char *Ini;  // file content
    TKDNSysOptDistUnit Expected;
  } cases[] = {
      {"[Opts]\nUnits=0\n", asoduPoints},
      {"[Opts]\nUnits=4\n", asoduPicas},
      {"[Opts]\nSpellSelectedLanguage=fr\n", asoduCentimeters},  // missing: centimetres
      {"[Opts]\nUnits=abc\n", asoduCentimeters},                 // not a number: the default 1
      {"[Opts]\nUnits=7\n", asoduInches},                        // outside the units: ignored
      {"[Opts]\nUnits=-1\n", asoduInches},
      {"[Other]\nUnits=0\n", asoduCentimeters},
  };
  for (const auto &c : cases) {
    TempDir dir;
    std::ofstream(dir.Path / "o.ini") << c.Ini;
    TIniFile ini(dir.Str() + u"/o.ini");
    TKDNSysOptions o;
    // Starting from inches, which is neither the default nor a value in the files, separates the
    // outcomes. A valid number replaces it, a missing or unreadable one gives centimetres, and a
    // number out of range leaves inches in place.
    o.SetUnits(asoduInches);
    o.SetIniFile(&ini);
    o.Load(u"Opts");
    EXPECT_EQ(o.Units(), c.Expected) << c.Ini;
  }
}

TEST(KDNSysOptions, WithoutIniFileNothingHappens) {
  TKDNSysOptions o;
  o.SetUnits(asoduPoints);
  // With no ini file Load leaves the unit alone. It does not fall back to centimetres as it does
  // for a missing key.
  o.Load(u"Opts");
  o.Save(u"Opts");
  EXPECT_EQ(o.Units(), asoduPoints);
}

TEST(KDNSysOptions, DisplayUnits) {
  // A pica is 12 points.
  struct Case {
    TKDNSysOptDistUnit Unit;
    StringView Short;
    // Units per point, the factor from points to the display unit. One point is 1/72 inch, so 72
    // points times 0.0138889 gives 1 inch, and times 0.0352778 gives 2.54 cm.
    double Scale;
    StringView Text;  // of 72 points, with the unit
  } cases[] = {
      {asoduPoints, u"pt", 1, u"72.0 pt"},
      {asoduCentimeters, u"cm", 0.035277777777777776, u"2.54 cm"},
      {asoduMillimeters, u"mm", 0.3527777777777778, u"25.4 mm"},
      {asoduInches, u"in", 0.013888888888888888, u"1.00 in"},
      {asoduPicas, u"pc", 1.0 / 12, u"6.0 pc"},
  };
  for (const auto &c : cases) {
    TKDNSysOptions o;
    o.SetUnits(c.Unit);
    SCOPED_TRACE(StringToUTF8(c.Short));
    EXPECT_EQ(o.UnitsShortStr(), c.Short);
    EXPECT_NEAR(o.GetUnitScaleValue(), c.Scale, 1e-15);
    // UnitToVal is the inverse of ValToUnit. The tolerance covers the rounding of one
    // multiplication and one division.
    EXPECT_NEAR(o.UnitToVal(o.ValToUnit(33.3)), 33.3, 1e-12);
    // The number of decimals depends on the unit: two for centimetres and inches, one for points,
    // millimetres and picas.
    EXPECT_EQ(o.ValToUnitStr(72, true), c.Text);
    EXPECT_EQ(o.ValToUnitStr(72, false) + u" " + String(c.Short), c.Text);
  }
}

// The current unit decides how the number is read, not the unit written in the text: under inches
// "1 mm" gives 72 points, one inch. Blanks around the number and a missing suffix are accepted.
// Text that is no number, a negative number and an empty string all give 0, so a caller can't tell
// these from a real zero.
TEST(KDNSysOptions, UnitStrToVal) {
  struct Case {
    TKDNSysOptDistUnit Unit;
    StringView Text;
    double Points;
  } cases[] = {
      {asoduCentimeters, u"2.54 cm", 72},
      {asoduInches, u"1", 72},
      {asoduInches, u"1 mm", 72},
      {asoduPoints, u"abc", 0},
      {asoduMillimeters, u"  25.4mm", 72},
      {asoduPoints, u"-3", 0},
      {asoduPicas, u"2", 24},
      {asoduPoints, u"1.2.3", 0},
      {asoduPoints, u"", 0},
  };
  for (const auto &c : cases) {
    TKDNSysOptions o;
    o.SetUnits(c.Unit);
    EXPECT_NEAR(o.UnitStrToVal(c.Text), c.Points, 1e-9) << StringToUTF8(c.Text);
  }
}

// ---- Debug text holder ----

TEST(KDNDebug, TextsAndEvents) {
  TKDNDebug d;
  std::vector<int> events;
  d.SetText1(u"one");  // no handler yet
  d.SetOnDebug([&](Integer v) { events.push_back(v); });
  d.SetText2(u"two");
  d.SetText3(u"three");
  d.SetText4(u"four");
  d.AddLine(u"a");
  d.AddLine(u"b");
  EXPECT_EQ(d.Lines().Count(), 2);
  d.ShowLines();
  EXPECT_EQ(d.Lines().Count(), 0);
  // Setting the first text left no event because no handler was set yet. The next three setters
  // report their own numbers, AddLine stays silent, and ShowLines reports 3 and empties the list.
  EXPECT_EQ(events, (std::vector<int>{2, 3, 4, 3}));
  EXPECT_EQ(d.Text(1), u"one");
  EXPECT_EQ(d.Text(4), u"four");
  EXPECT_EQ(d.Text2(), u"two");
  // Numbers outside 1 to 4 give an empty text instead of an error.
  EXPECT_EQ(d.Text(0), u"");
  EXPECT_EQ(d.Text(5), u"");
  EXPECT_EQ(G_KDNDebug(), G_KDNDebug());
}

// ---- Text reflow ----

TEST(KDNUtilsText, FixupFixedWidthText) {
  // Lines are joined with one blank until an empty line ends the paragraph, and runs of blanks
  // shrink to one. A line that already ends in a blank gets no second one, so "a " and "b" give "a
  // b". A line holding just a blank does not end a paragraph, while each empty line with nothing
  // before it yields an empty paragraph.
  struct Case {
    std::vector<String> Source, Dest;
  } cases[] = {
      {{u"Hello", u"world", u"", u"Second  para", u"line", u""}, {u"Hello world", u"Second para line"}},
      {{u"a", u"b"}, {u"a b"}},  // the last paragraph is kept without an empty line after it
      {{u"a ", u"b"}, {u"a b"}},
      {{u" ", u"x"}, {u" x"}},
      {{u"", u""}, {u"", u""}},
      {{u"a", u" ", u"b", u""}, {u"a b"}},
      {{}, {}},
      {{u"x    y   ", u"", u"z"}, {u"x y ", u"z"}},
  };
  for (const auto &c : cases) {
    TStringList src, dest;
    for (const String &s : c.Source) src.Add(s);
    // The result is appended, so lines already in the destination must survive.
    dest.Add(u"kept");
    FixupFixedWidthText(src, dest);
    std::vector<String> expected{u"kept"};
    expected.insert(expected.end(), c.Dest.begin(), c.Dest.end());
    EXPECT_EQ(LinesOf(dest), expected) << c.Source.size();
  }
}

// ---- File search ----

TEST(KDNUtilsFiles, SearchFiles) {
  TempDir dir;
  dir.Touch("a.txt");
  dir.Touch("b.doc");
  dir.Touch("sub/c.txt");
  dir.Touch("sub/deeper/d.TXT");
  dir.Touch("sub/deeper/e.txt");
  String root = dir.Str();
  // Masks respect case, so "*.txt" skips d.TXT. Folders are descended into but not listed
  // themselves: "*" does not report sub. The lists are compared in order, with a folder's own
  // files before those of its subfolders.
  struct Case {
    StringView Mask;
    bool Recursive;
    std::vector<String> Found;  // below the root
  } cases[] = {
      {u"*.txt", false, {u"a.txt"}},
      {u"*.txt", true, {u"a.txt", u"sub/c.txt", u"sub/deeper/e.txt"}},
      {u"*.*", false, {u"a.txt", u"b.doc"}},
      {u"?.doc", true, {u"b.doc"}},
      {u"*.pdf", true, {}},
      {u"*", true, {u"a.txt", u"b.doc", u"sub/c.txt", u"sub/deeper/d.TXT", u"sub/deeper/e.txt"}},
  };
  for (const auto &c : cases) {
    // A root with or without a closing slash must give the same paths, with no doubled slash in
    // them.
    for (const String &path : {root, root + u"/"}) {
      TStringList list;
      EXPECT_EQ(SearchFiles(c.Mask, path, list, c.Recursive), !c.Found.empty());
      std::vector<String> expected;
      for (const String &f : c.Found) expected.push_back(root + u"/" + f);
      EXPECT_EQ(LinesOf(list), expected) << StringToUTF8(c.Mask);
    }
  }
  TStringList none;
  // A folder that does not exist counts as an empty result and raises nothing.
  EXPECT_FALSE(SearchFiles(u"*", root + u"/missing", none, true));
  TStringList prefilled;
  prefilled.Add(u"earlier");
  EXPECT_TRUE(SearchFiles(u"*.pdf", root, prefilled, false));  // true: the list is not empty
}

}  // namespace
}  // namespace kdn
