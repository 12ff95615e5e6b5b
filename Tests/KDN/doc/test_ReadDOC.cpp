// The Word 97-2003 reader on small files made here: text, control characters and fields, the
// handled property codes and the skipping of the others, 8-bit text, the messages for files it
// refuses; and the tables of property-code names, block fields and colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "DocBuilder.h"
#include "TestSupport.h"
#include "doc/KDNDOCStream.h"
#include "doc/KDNDOCTypes.h"
#include "doc/KDNReadDOC.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNMemoryBudget.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/Unicode.h"

using namespace kdn;
using kdn::test::TDocBuilder;
using kdn::test::ThrownMessage;

namespace {

struct TLoaded {
  TKDNErrorManager Errors;
  TKDNLogDocEditor Doc{aldtMain, &Errors, nullptr};
  std::unique_ptr<TKDNReadDOC> Reader;
  void Load(const TDocBuilder &AB) {
    TBytesStream s(AB.Bytes());
    Reader = std::make_unique<TKDNReadDOC>(&Doc);
    Reader->LoadFromStream(&s);
  }
  int Count() const { return Doc.Paras()->Count(); }
  TKDNLogPara *Para(int i) const { return Doc.Paras()->GetParas(i); }
  std::string Text(int i) const { return StringToUTF8(Para(i)->GetPlainText()); }
  TKDNCharRun *Run(int p, int r) const { return Para(p)->Runs()->GetItems(r); }
};

std::vector<uint8_t> Op(std::initializer_list<uint8_t> ABytes) {
  return ABytes;
}

}  // namespace

TEST(ReadDOC, ParagraphsEndAtTheirMarksWhichLeaveTheText) {
  TDocBuilder b;
  b.Pieces = {{u"Hello\rWorld\r", true}, {u"Foot\r", false}};
  TLoaded l;
  l.Load(b);
  ASSERT_EQ(l.Count(), 3);
  EXPECT_EQ(l.Text(0), "Hello");
  EXPECT_EQ(l.Text(1), "World");
  // The second piece (a note, say) comes after the main text.
  EXPECT_EQ(l.Text(2), "Foot");
}

// A file of a few hundred kilobytes holds hundreds of thousands of paragraph marks: a load
// through the reader's own entry points is held to the memory budget (a small one here, so that
// a load it does not hold ends within seconds and fails), and the file's name is in the message.
TEST(ReadDOC, ALoadOfTooManyParagraphsEndsWithTheBudgetsError) {
  TDocBuilder b;
  b.Pieces = {{std::u16string(150000, u'\r'), true}};
  const std::vector<uint8_t> bytes = b.Bytes();
  const std::filesystem::path dir = test::FreshTestFolder("quorvel-doc-budget-");
  const std::filesystem::path file = dir / "marks.doc";
  b.WriteTo(file);
  KDNSetMemoryBudget(int64_t{24} << 20);
  for (const bool fromFile : {true, false}) {
    SCOPED_TRACE(fromFile ? "file" : "stream");
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TKDNReadDOC reader(&doc);
    const std::string message = ThrownMessage([&] {
      if (fromFile) {
        reader.LoadFromFile(UTF8ToString(file.string()));
      } else {
        TBytesStream s(bytes);
        reader.LoadFromStream(&s);
      }
    });
    EXPECT_EQ(message, "The document needs more memory than the limit of 24 MB allows" +
                           (fromFile ? ": " + file.string() : std::string(".")));
  }
  KDNSetMemoryBudget(0);
  std::filesystem::remove_all(dir);
}

TEST(ReadDOC, ControlCharactersAndFields) {
  const struct {
    std::u16string Text;
    const char *Paras;  // paragraph texts, "|" between them
  } cases[] = {
      {u"a\x0B"
       u"b\r",
       "a\vb"},
      {u"a\x13 PAGE \x14"
       u"5\x15 b\r",
       "a5 b"},
      {u"a\x13 HYPERLINK \"x\" \x14"
       u"link\x15\r",
       "alink"},
      {u"a\x13 TOC \x13 inner \x14nested\x15 \x14"
       u"result\x15\r",
       "aresult"},
      {u"a\x13 no result \x15"
       u"b\r",
       "ab"},
      {u"x\x01y\x08z\x15\r", "xyz"},
      {u"cell\x07"
       u"row\x07\r",
       "cell|row|"},
      {u"no mark at the end", "no mark at the end"},
      {u"non\x1E"
       u"breaking\x1Fhyphen\r",
       "non\u2011breakinghyphen"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(StringToUTF8(String(c.Text.begin(), c.Text.end())));
    TDocBuilder b;
    b.Pieces = {{c.Text, true}};
    TLoaded l;
    l.Load(b);
    std::string got;
    for (int i = 0; i < l.Count(); ++i) {
      std::string t;
      for (int r = 0; r < l.Para(i)->Runs()->Count(); ++r) {
        TKDNCharRun *run = l.Run(i, r);
        t += run->Type_() == acrtBreak ? "\v" : StringToUTF8(run->GetText());
      }
      got += (i ? "|" : "") + t;
    }
    EXPECT_EQ(got, c.Paras);
  }
}

TEST(ReadDOC, PageBreakAndTabAreRuns) {
  TDocBuilder b;
  b.Pieces = {
      {u"a\tb\x0C"
       u"c\r",
       true}};
  TLoaded l;
  l.Load(b);
  ASSERT_EQ(l.Para(0)->Runs()->Count(), 5);
  EXPECT_EQ(l.Run(0, 1)->Type_(), acrtTab);
  ASSERT_EQ(l.Run(0, 3)->Type_(), acrtBreak);
  EXPECT_EQ(static_cast<TKDNCharRunBreak *>(l.Run(0, 3))->FBreakType, acrbtPageBreak);
}

TEST(ReadDOC, EightBitTextIsWindowsLatin1) {
  TDocBuilder b;
  b.Pieces = {{u"\x93q\x94 \x80 \x85 \xE9\r", true}};
  TLoaded l;
  l.Load(b);
  EXPECT_EQ(l.Text(0), "\u201Cq\u201D \u20AC \u2026 \u00E9");
}

TEST(ReadDOC, CharacterProperties) {
  const struct {
    const char *What;
    std::vector<uint8_t> Props;
    std::function<void(TKDNCHPX *)> Check;
  } cases[] = {
      {"sprmCIco 13", Op({0x42, 0x2A, 13}), [](TKDNCHPX *x) { EXPECT_EQ(x->GetColor(), 0x800000u); }},
      {"sprmCIco 6", Op({0x42, 0x2A, 6}), [](TKDNCHPX *x) { EXPECT_EQ(x->GetColor(), 0xFF0000u); }},
      {"sprmCIco 0", Op({0x42, 0x2A, 0}), [](TKDNCHPX *x) { EXPECT_EQ(x->GetColor(), 0xFF000000u); }},
      {"sprmCIco beyond the table", Op({0x42, 0x2A, 40}), [](TKDNCHPX *x) { EXPECT_EQ(x->GetColor(), 0xFF000000u); }},
      {"sprmCFBold", Op({0x35, 0x08, 1}), [](TKDNCHPX *x) { EXPECT_TRUE(x->GetBold()); }},
      // The other toggles read as bold does: 1 and 81 hex (the opposite of a plain style) on.
      {"sprmCFItalic", Op({0x36, 0x08, 1}), [](TKDNCHPX *x) { EXPECT_TRUE(x->GetItalic()); }},
      {"sprmCFStrike", Op({0x37, 0x08, 0x81}), [](TKDNCHPX *x) { EXPECT_TRUE(x->GetStrikeThrough()); }},
      {"sprmCFDStrike", Op({0x53, 0x2A, 1}), [](TKDNCHPX *x) { EXPECT_TRUE(x->GetDoubleStrike()); }},
      {"sprmCFCaps", Op({0x3B, 0x08, 1}), [](TKDNCHPX *x) { EXPECT_TRUE(x->GetAllCaps()); }},
      {"sprmCFSmallCaps", Op({0x3A, 0x08, 1}), [](TKDNCHPX *x) { EXPECT_TRUE(x->GetSmallCaps()); }},
      {"sprmCFVanish", Op({0x3C, 0x08, 1}), [](TKDNCHPX *x) { EXPECT_TRUE(x->GetHidden()); }},
      // Off, and 80 hex (the style's value) leaves the run as its style has it.
      {"italic then off, bold as its style", Op({0x36, 0x08, 1, 0x36, 0x08, 0, 0x35, 0x08, 0x80, 0x42, 0x2A, 6}),
       [](TKDNCHPX *x) {
         EXPECT_FALSE(x->GetItalic());
         EXPECT_FALSE(x->GetBold());
         EXPECT_EQ(x->GetColor(), 0xFF0000u);
       }},
      {"sprmCHps", Op({0x43, 0x4A, 24, 0}), [](TKDNCHPX *x) { EXPECT_EQ(x->GetSize(), 12); }},
      // Complex-script text's size, bold and italic are its own, beside the Latin ones.
      {"sprmCHpsBi", Op({0x43, 0x4A, 32, 0, 0x61, 0x4A, 20, 0}),
       [](TKDNCHPX *x) {
         EXPECT_EQ(x->GetSize(), 16);
         EXPECT_EQ(x->GetSizeCs(), 10);
       }},
      {"sprmCFBoldBi, sprmCFItalicBi", Op({0x5C, 0x08, 1, 0x5D, 0x08, 0x81}),
       [](TKDNCHPX *x) {
         EXPECT_TRUE(x->GetBoldCs());
         EXPECT_TRUE(x->GetItalicCs());
         EXPECT_FALSE(x->GetBold());
         EXPECT_FALSE(x->GetItalic());
       }},
      {"sprmCFBold alone", Op({0x35, 0x08, 1}), [](TKDNCHPX *x) { EXPECT_FALSE(x->GetBoldCs()); }},
      {"sprmCFBiDi", Op({0x5A, 0x08, 1}), [](TKDNCHPX *x) { EXPECT_TRUE(x->GetRTL()); }},
      // Half-points up, and down below 0.
      {"sprmCHpsPos raised", Op({0x45, 0x48, 6, 0}), [](TKDNCHPX *x) { EXPECT_EQ(x->GetPosition(), 3); }},
      {"sprmCHpsPos lowered", Op({0x45, 0x48, 0xFB, 0xFF}), [](TKDNCHPX *x) { EXPECT_EQ(x->GetPosition(), -2.5); }},
      {"sprmCKul double", Op({0x3E, 0x2A, 3}), [](TKDNCHPX *x) { EXPECT_EQ(x->GetUnderline(), kdcuDouble); }},
      {"sprmCRgFtc0", Op({0x4F, 0x4A, 1, 0}),
       [](TKDNCHPX *x) { EXPECT_EQ(StringToUTF8(x->GetFontName()), "Courier"); }},
      // Skipped codes of every operand size before the one that counts.
      {"others skipped", Op({0x36, 0x08, 1, 0x45, 0x48, 1,    2,    0x05, 0x68, 1, 2,    3,    4,
                             0x08, 0xEA, 2, 9,    9,    0x3F, 0xEA, 1,    2,    3, 0x42, 0x2A, 6}),
       [](TKDNCHPX *x) { EXPECT_EQ(x->GetColor(), 0xFF0000u); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    TDocBuilder b;
    b.Pieces = {{u"plain styled\r", true}};
    b.Fonts = {u"Times New Roman", u"Courier"};
    b.CharRuns = {{0, 6, {}}, {6, 13, c.Props}};
    TLoaded l;
    l.Load(b);
    ASSERT_EQ(l.Para(0)->Runs()->Count(), 2);
    EXPECT_EQ(l.Run(0, 0)->CHPX(), nullptr);
    ASSERT_NE(l.Run(0, 1)->CHPX(), nullptr);
    c.Check(l.Run(0, 1)->CHPX());
  }
}

// A symbol stands in the text as "("; its character and font are in its properties. A "(" of
// other properties stays itself.
TEST(ReadDOC, SymbolsAreTheirOwnCharacterInTheirFont) {
  TDocBuilder b;
  b.Pieces = {{u"(a)(\r", true}};
  b.Fonts = {u"Times New Roman", u"Symbol"};
  b.CharRuns = {{0, 3, {}}, {3, 5, Op({0x09, 0x6A, 1, 0, 0x28, 0xF0})}};
  TLoaded l;
  l.Load(b);
  ASSERT_EQ(l.Para(0)->Runs()->Count(), 2);
  EXPECT_EQ(l.Run(0, 0)->GetText(), u"(a)");
  EXPECT_EQ(l.Run(0, 1)->GetText(), u"\uF028");
  ASSERT_NE(l.Run(0, 1)->CHPX(), nullptr);
  EXPECT_EQ(StringToUTF8(l.Run(0, 1)->CHPX()->GetFontName()), "Symbol");
}

namespace {

void Put(std::vector<uint8_t> &ABytes, uint32_t AValue, int ASize) {
  // Sizes beyond four bytes repeat the value's last byte: zeros, or 0xFF for -1.
  for (int i = 0; i < ASize; ++i) ABytes.push_back(static_cast<uint8_t>(AValue >> (8 * std::min(i, 3))));
}

// A list level as stored: start, number format, label (characters below 9 at the places APlaces
// (1-based) stand for level numbers), left indent and first-line indent in twips.
std::vector<uint8_t> Level(int32_t AStart, uint8_t ANfc, const std::u16string &AText, std::vector<uint8_t> APlaces,
                           int16_t ALeft, int16_t AFirst) {
  std::vector<uint8_t> v;
  Put(v, static_cast<uint32_t>(AStart), 4);
  v.push_back(ANfc);
  v.push_back(0);
  APlaces.resize(9, 0);
  v.insert(v.end(), APlaces.begin(), APlaces.end());
  v.push_back(0);  // a tab follows
  Put(v, 0, 8);
  const std::vector<uint8_t> papx = {0x0F, 0x84, static_cast<uint8_t>(ALeft),  static_cast<uint8_t>(ALeft >> 8),
                                     0x11, 0x84, static_cast<uint8_t>(AFirst), static_cast<uint8_t>(AFirst >> 8)};
  v.push_back(0);
  v.push_back(static_cast<uint8_t>(papx.size()));
  Put(v, 0, 2);
  v.insert(v.end(), papx.begin(), papx.end());
  Put(v, static_cast<uint32_t>(AText.size()), 2);
  for (char16_t c : AText) Put(v, c, 2);
  return v;
}

// A style sheet of two paragraph styles: Normal, and one based on it in the first list override.
std::vector<uint8_t> ListStyles() {
  std::vector<uint8_t> v;
  Put(v, 18, 2);  // the sheet's header: two styles of 10-byte bases
  Put(v, 2, 2);
  Put(v, 10, 2);
  Put(v, 0, 14);
  auto style = [&](uint16_t ABase, const std::vector<uint8_t> &ASprms) {
    std::vector<uint8_t> std;
    Put(std, 0, 2);
    Put(std, 1u | uint32_t{ABase} << 4, 2);  // a paragraph style
    Put(std, 2, 2);
    Put(std, 0, 4);
    Put(std, 1, 2);  // the name "S"
    Put(std, 'S', 2);
    Put(std, 0, 2);
    Put(std, static_cast<uint32_t>(2 + ASprms.size()), 2);
    Put(std, 0, 2);
    std.insert(std.end(), ASprms.begin(), ASprms.end());
    if (std.size() % 2) std.push_back(0);
    Put(std, 0, 2);
    Put(v, static_cast<uint32_t>(std.size()), 2);
    v.insert(v.end(), std.begin(), std.end());
  };
  style(0xFFF, {});
  style(0, {0x0B, 0x46, 1, 0, 0x0A, 0x26, 0});
  return v;
}

std::vector<uint8_t> InList(uint8_t AIlfo, uint8_t AIlvl) {
  return {0x0B, 0x46, AIlfo, 0, 0x0A, 0x26, AIlvl};
}

}  // namespace

// Paragraphs of lists show their labels as LibreOffice shows them: the levels' formats, overrides
// of one list counting on together, an override that starts anew, a style's list, a bullet.
TEST(ReadDOC, ListParagraphsShowTheirLabels) {
  TDocBuilder b;
  b.Pieces = {{u"one\rtwo\rthree\rrestart\rstyled\rbullet\r", true}};
  // Two lists: one of nine levels ("1.", "1.1.", ...), and a simple bulleted one.
  std::vector<uint8_t> lists;
  Put(lists, 2, 2);
  for (uint32_t lsid : {7u, 9u}) {
    Put(lists, lsid, 4);
    Put(lists, 0, 4);
    Put(lists, 0xFFFF, 18);
    lists.push_back(lsid == 9 ? 1 : 0);
    lists.push_back(0);
  }
  for (uint8_t l = 0; l < 9; ++l) {
    std::u16string text;
    std::vector<uint8_t> places;
    for (uint8_t k = 0; k <= l; ++k) {
      places.push_back(static_cast<uint8_t>(text.size() + 1));
      text += static_cast<char16_t>(k);
      text += u'.';
    }
    const std::vector<uint8_t> level =
        Level(1, l == 1 ? 4 : 0, text, places, static_cast<int16_t>(360 * (l + 1)), -360);
    lists.insert(lists.end(), level.begin(), level.end());
  }
  const std::vector<uint8_t> bullet = Level(1, 23, u"\xF0B7", {}, 720, -360);
  lists.insert(lists.end(), bullet.begin(), bullet.end());
  // Four overrides: two of the first list, one of it starting its first level at 5, one of the
  // second list.
  std::vector<uint8_t> overrides;
  Put(overrides, 4, 4);
  for (uint32_t lsid : {7u, 7u, 7u, 9u}) {
    Put(overrides, lsid, 4);
    Put(overrides, 0, 8);
    overrides.push_back(lsid == 7 && overrides.size() == 4 + 16 * 2 + 12 ? 1 : 0);
    Put(overrides, 0, 3);
  }
  for (int i = 0; i < 4; ++i) {
    Put(overrides, 0xFFFFFFFF, 4);
    if (i == 2) {
      Put(overrides, 5, 4);
      Put(overrides, 0x10, 4);
    }
  }
  b.Blobs = {{2, ListStyles()}, {146, lists}, {148, overrides}};
  b.ParaRuns = {{0, 4, InList(1, 0)},   {4, 8, InList(1, 1)}, {8, 14, InList(2, 0)},
                {14, 22, InList(3, 0)}, {22, 29, {}, 1},      {29, 36, InList(4, 0)}};
  TLoaded l;
  l.Load(b);
  ASSERT_EQ(l.Count(), 6);
  EXPECT_EQ(StringToUTF8(l.Doc.GetFileText()),
            "1.\tone\r\n1.a.\ttwo\r\n2.\tthree\r\n5.\trestart\r\n3.\tstyled\r\n\u2022\tbullet\r\n");
  // The level's indents.
  ASSERT_NE(l.Para(1)->PAPX(), nullptr);
  TKDNNumbering *level = l.Para(1)->PAPX()->GetNumbering();
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->FPAPX->GetIndentLeft(), 36);
  EXPECT_EQ(level->FPAPX->GetIndentHanging(), 18);
}

TEST(ReadDOC, AFontCodeBeyondTheTableKeepsTheDefaultFont) {
  TDocBuilder b;
  b.Pieces = {{u"text\r", true}};
  b.Fonts = {u"Arial"};
  b.CharRuns = {{0, 5, Op({0x4F, 0x4A, 99, 0})}};
  TLoaded l;
  l.Load(b);
  EXPECT_EQ(l.Run(0, 0)->CHPX(), nullptr);
}

TEST(ReadDOC, ACharacterRunCrossingParagraphsGoesOnInTheNextOnes) {
  TDocBuilder b;
  b.Pieces = {{u"ab\rcd\r", true}, {u"ef\r", false}};
  b.CharRuns = {{0, 6, Op({0x35, 0x08, 1})}};
  TLoaded l;
  l.Load(b);
  ASSERT_EQ(l.Count(), 3);
  for (int p = 0; p < 2; ++p) {
    ASSERT_NE(l.Run(p, 0)->CHPX(), nullptr);
    EXPECT_TRUE(l.Run(p, 0)->CHPX()->GetBold());
  }
  EXPECT_EQ(l.Run(2, 0)->CHPX(), nullptr);
}

TEST(ReadDOC, ParagraphProperties) {
  TDocBuilder b;
  b.Pieces = {{u"one\rtwo\rthree\r", true}};
  b.ParaRuns = {
      {0, 4, Op({0x0F, 0x84, 0x30, 0xFD, 0x03, 0x24, 1})},  // sprmPDxaLeft80 -720, sprmPJc80 centre
      // Tab changes in their long form (a count of 255), then a right indent that must still count.
      {4, 8, Op({0x15, 0xC6, 255, 1, 0x10, 0x00, 0x20, 0x00, 1, 0x30, 0x00, 0x00, 0x0E, 0x84, 0x90, 0x01})},
      // Space before and after, a border, and a code the reader does not apply.
      {8, 14,
       Op({0x13, 0xA4, 240, 0, 0x14, 0xA4, 120, 0, 0x4E, 0xC6, 8, 0x00, 0x00, 0xFF, 0x00, 16, 1, 4, 0, 0x05, 0x24, 1})},
  };
  TLoaded l;
  l.Load(b);
  ASSERT_EQ(l.Count(), 3);
  ASSERT_NE(l.Para(0)->PAPX(), nullptr);
  EXPECT_EQ(l.Para(0)->PAPX()->GetIndentLeft(), -36);
  EXPECT_EQ(l.Para(0)->PAPX()->GetAlignment(), kdptaCenter);
  ASSERT_NE(l.Para(1)->PAPX(), nullptr);
  EXPECT_EQ(l.Para(1)->PAPX()->GetIndentRight(), 20);
  TKDNPAPX *third = l.Para(2)->PAPX();
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->GetSpaceBefore(), 12);
  EXPECT_EQ(third->GetSpaceAfter(), 6);
  ASSERT_NE(third->GetBorderTop(), nullptr);
  EXPECT_EQ(third->GetBorderTop()->FColor, 0x0000FFu);
  EXPECT_EQ(third->GetBorderTop()->FWidth, 2);
  EXPECT_EQ(third->GetBorderTop()->FStyle, stbSingle);
  // The tab changes apply (a left stop at 48 twips), and the code not applied is named.
  ASSERT_NE(l.Para(1)->PAPX()->GetTabStops(), nullptr);
  ASSERT_EQ(l.Para(1)->PAPX()->GetTabStops()->Count(), 1);
  EXPECT_DOUBLE_EQ(l.Para(1)->PAPX()->GetTabStops()->GetItems(0)->FPosition, 2.4);
  EXPECT_EQ(l.Reader->UnknownSprms(), (std::vector<String>{u"sprmPFKeep"}));
}

// The indents of the later codes, and the first line's indent (hanging below 0), in twips.
TEST(ReadDOC, IndentsOfTheFirstLineAndOfTheLaterCodes) {
  const struct {
    const char *What;
    std::vector<uint8_t> Props;
    double Left, Right, First, Hanging;
  } cases[] = {
      {"sprmPDxaLeft1 720", Op({0x60, 0x84, 0xD0, 0x02}), 0, 0, 36, 0},
      {"sprmPDxaLeft1 -360 under sprmPDxaLeft 720", Op({0x5E, 0x84, 0xD0, 0x02, 0x60, 0x84, 0x98, 0xFE}), 36, 0, 0, 18},
      {"sprmPDxaLeft180 -720", Op({0x11, 0x84, 0x30, 0xFD}), 0, 0, 0, 36},
      {"sprmPDxaRight 1440", Op({0x5D, 0x84, 0xA0, 0x05}), 0, 72, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    TDocBuilder b;
    b.Pieces = {{u"indented\r", true}};
    b.ParaRuns = {{0, 9, c.Props}};
    TLoaded l;
    l.Load(b);
    ASSERT_EQ(l.Count(), 1);
    TKDNPAPX *x = l.Para(0)->PAPX();
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->GetIndentLeft(), c.Left);
    EXPECT_EQ(x->GetIndentRight(), c.Right);
    EXPECT_EQ(x->GetIndentFirstLine(), c.First);
    EXPECT_EQ(x->GetIndentHanging(), c.Hanging);
  }
}

// The first section's page size and margins in twips; margins that leave no room are not taken
// (-1: the editor's own).
TEST(ReadDOC, TheFirstSectionsPageSetup) {
  const struct {
    const char *What;
    std::vector<uint8_t> Props;
    double Width, Left, Right, Top, Bottom;
  } cases[] = {
      {"A4 with margins of 1, 1.5, 0.5 and 0.75 inch", Op({0x1F, 0xB0, 0x82, 0x2E, 0x21, 0xB0, 0xA0, 0x05, 0x22, 0xB0,
                                                           0x70, 0x08, 0x23, 0x90, 0xD0, 0x02, 0x24, 0x90, 0x38, 0x04}),
       595.3, 72, 108, 36, 54},
      {"a top margin below 0 counts as its size", Op({0x23, 0x90, 0x30, 0xFD}), -1, -1, -1, 36, -1},
      {"side margins wider than the page", Op({0x1F, 0xB0, 0x82, 0x2E, 0x21, 0xB0, 0x70, 0x17, 0x22, 0xB0, 0x70, 0x17}),
       595.3, -1, -1, -1, -1},
  };
  TLoaded plain;
  const TKDNSEP *own = plain.Doc.SEP();
  ASSERT_NE(own, nullptr);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    TDocBuilder b;
    b.Pieces = {{u"page\r", true}};
    b.SectionProps = c.Props;
    TLoaded l;
    l.Load(b);
    const TKDNSEP *sep = l.Doc.SEP();
    ASSERT_NE(sep, nullptr);
    EXPECT_NEAR(sep->GetPageWidth(), c.Width < 0 ? own->GetPageWidth() : c.Width, 0.05);
    EXPECT_EQ(sep->GetMargLeft(), c.Left < 0 ? own->GetMargLeft() : c.Left);
    EXPECT_EQ(sep->GetMargRight(), c.Right < 0 ? own->GetMargRight() : c.Right);
    EXPECT_EQ(sep->GetMargTop(), c.Top < 0 ? own->GetMargTop() : c.Top);
    EXPECT_EQ(sep->GetMargBottom(), c.Bottom < 0 ? own->GetMargBottom() : c.Bottom);
  }
}

TEST(ReadDOC, PropertyModifiersBeforeThePieceTableAreSkipped) {
  TDocBuilder b;
  b.Pieces = {{u"after modifiers\r", true}};
  b.Prcs = {1, 3, 0, 0x35, 0x08, 1, 1, 0, 0};
  TLoaded l;
  l.Load(b);
  EXPECT_EQ(l.Text(0), "after modifiers");
}

TEST(ReadDOC, FilesThatAreRefusedSayWhy) {
  const struct {
    const char *What;
    std::function<void(TDocBuilder &)> Change;
    const char *Message;
  } cases[] = {
      {"encrypted", [](TDocBuilder &b) { b.Flags |= 0x0100; }, "Document is encrypted."},
      {"fast-saved", [](TDocBuilder &b) { b.Flags |= 0x0004; }, "Document is complex."},
      {"Word 6", [](TDocBuilder &b) { b.Ident = 0xA5DC; }, "File is not a MS Word file"},
      {"csw 13", [](TDocBuilder &b) { b.Csw = 13; }, "Invalid DOC file"},
      {"cslw 21", [](TDocBuilder &b) { b.Cslw = 21; }, "Invalid DOC file"},
      {"no table stream", [](TDocBuilder &b) { b.WithTable = false; }, "Can not open stream: 1Table"},
      {"bad piece table", [](TDocBuilder &b) { b.Prcs = {7}; }, "Invalid Pcdt"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    TDocBuilder b;
    b.Pieces = {{u"text\r", true}};
    c.Change(b);
    TLoaded l;
    EXPECT_EQ(ThrownMessage([&] { l.Load(b); }), c.Message);
  }
}

TEST(ReadDOC, AFileWithoutDataStreamLoadsAndOneWithItToo) {
  for (bool data : {false, true}) {
    TDocBuilder b;
    b.Pieces = {{u"text\r", true}};
    b.WithData = data;
    TLoaded l;
    l.Load(b);
    EXPECT_EQ(l.Text(0), "text");
  }
}

namespace {

// A drawing record: its version and instance, its kind and its body.
std::vector<uint8_t> ArtRecord(uint16_t AVerInstance, uint16_t AType, const std::vector<uint8_t> &ABody) {
  std::vector<uint8_t> out = {static_cast<uint8_t>(AVerInstance), static_cast<uint8_t>(AVerInstance >> 8),
                              static_cast<uint8_t>(AType), static_cast<uint8_t>(AType >> 8)};
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(ABody.size() >> shift));
  out.insert(out.end(), ABody.begin(), ABody.end());
  return out;
}

}  // namespace

// Pictures are not read from Word 97-2003 files: a file that holds one (in the text, or kept by
// its drawing for shapes) says so, once however many it holds; a file without pictures says
// nothing.
TEST(ReadDOC, APictureLeftOutIsSaidOnce) {
  // sprmCPicLocation, where the picture of a picture mark is stored; sprmCFSpec.
  const std::vector<uint8_t> picture = Op({0x03, 0x6A, 0, 0, 0, 0, 0x55, 0x08, 1});
  // The drawing group with a store of one picture entry, and one with none.
  std::vector<uint8_t> records = ArtRecord(0x0000, 0xF006, std::vector<uint8_t>(16, 0));
  const std::vector<uint8_t> entries =
      ArtRecord(0x001F, 0xF001, ArtRecord(0x0062, 0xF007, std::vector<uint8_t>(36, 0)));
  records.insert(records.end(), entries.begin(), entries.end());
  const std::vector<uint8_t> store = ArtRecord(0x000F, 0xF000, records);
  const std::vector<uint8_t> noStore =
      ArtRecord(0x000F, 0xF000, ArtRecord(0x0000, 0xF006, std::vector<uint8_t>(16, 0)));
  const struct {
    const char *What;
    std::u16string Text;
    std::vector<TDocBuilder::TRun> Runs;
    std::vector<uint8_t> Drawing;
    int Warnings;
  } cases[] = {
      {"plain text", u"a b\r", {}, {}, 0},
      {"a picture in the text",
       u"a\x01"
       u"b\r",
       {{0, 1, {}}, {1, 2, picture}, {2, 4, {}}},
       {},
       1},
      {"two pictures",
       u"\x01"
       u"a\x01\r",
       {{0, 1, picture}, {1, 2, {}}, {2, 4, picture}},
       {},
       1},
      {"a mark of no picture",
       u"a\x01"
       u"b\r",
       {},
       {},
       0},
      {"pictures kept by the drawing",
       u"a\x08"
       u"b\r",
       {},
       store,
       1},
      {"a drawing without pictures",
       u"a\x08"
       u"b\r",
       {},
       noStore,
       0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    TDocBuilder b;
    b.Pieces = {{c.Text, true}};
    b.CharRuns = c.Runs;
    b.WithData = true;
    if (!c.Drawing.empty()) b.Blobs = {{100, c.Drawing}};  // fcDggInfo
    TLoaded l;
    l.Load(b);
    TStringList warnings;
    l.Errors.GetWarnings(warnings);
    ASSERT_EQ(warnings.Count(), c.Warnings) << StringToUTF8(warnings.Text());
    for (int i = 0; i < warnings.Count(); ++i)
      EXPECT_EQ(StringToUTF8(warnings[i]), "pictures are not read from Word 97-2003 files");
  }
}

TEST(ReadDOC, ATextFileNamedDocIsNotOpened) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "quorvel-text-named.doc";
  {
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("plain text, not a compound file", f);
    std::fclose(f);
  }
  TLoaded l;
  TKDNReadDOC reader(&l.Doc);
  const String name = UTF8ToString(path.string());
  EXPECT_EQ(ThrownMessage([&] { reader.LoadFromFile(name); }), "Can not open file: " + path.string());
  EXPECT_EQ(ThrownMessage([&] { reader.LoadFromFile(String()); }), "Filename is missing");
  std::filesystem::remove(path);
}

TEST(DOCTypes, FontTable) {
  // An entry of 39 bytes has no name.
  TMemoryStream s;
  std::vector<uint8_t> table = {2, 0, 0, 0, 39};
  table.insert(table.end(), 39, 0);
  table.push_back(39 + 4);
  table.insert(table.end(), 39, 0);
  table.insert(table.end(), {'A', 0, 'B', 0});
  s.WriteBuffer(table.data(), static_cast<Int64>(table.size()));
  TKDNDocFonts fonts;
  fonts.Read(0, static_cast<uint32_t>(table.size()), &s);
  ASSERT_EQ(fonts.Count(), 2);
  EXPECT_TRUE(fonts.GetItems(0)->FxszFfn.empty());
  EXPECT_EQ(StringToUTF8(fonts.GetItems(1)->FxszFfn), "AB");
  EXPECT_EQ(fonts.GetItems(2), nullptr);
  // An empty table is written with one font, Arial, and reads back so.
  TKDNDocFonts empty;
  TMemoryStream out;
  empty.Write(&out);
  TKDNDocFonts back;
  back.Read(0, static_cast<uint32_t>(out.Size()), &out);
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(StringToUTF8(back.GetItems(0)->FxszFfn), "Arial");
  EXPECT_EQ(back.GetItems(0)->FwWeight, 400);
}

TEST(DOCTypes, TablesHaveTheirSizesAndTellingEntries) {
  EXPECT_EQ(G_SprmList.size(), 237u);
  const struct {
    const char *Name;
    uint16_t Code;
  } telling[] = {
      {"sprmPIstd", 0x4600},    {"sprmPIstdPermute", 0xC601}, {"sprmPJc", 0x2403},          {"sprmPDxaRight", 0x840E},
      {"sprmPDxaLeft", 0x840F}, {"sprmPDyaLine", 0x6412},     {"sprmPChgTabs", 0xC615},     {"sprmPShd", 0x442D},
      {"sprmPBrcLeft", 0x6425}, {"sprmCFBold", 0x0835},       {"sprmCKul", 0x2A3E},         {"sprmCIco", 0x2A42},
      {"sprmCHps", 0x4A43},     {"sprmCRgFtc0", 0x4A4F},      {"sprmCPicLocation", 0x6A03}, {"sprmTDefTable", 0xD608},
      {"sprmPicBrcl", 0x2E00},  {"sprmScnsPgn", 0x3000},      {"sprmTJc", 0x5400},          {"sprmUndoc1", 0x4873},
      {"sprmUndoc2", 0x4874},   {"sprmUndoc3", 0x2E82},       {"sprmUndoc4", 0xC6B0},       {"sprmUndoc5", 0x6815},
      {"sprmUndoc6", 0x6816},   {"sprmUndoc7", 0x6870}};
  for (const auto &t : telling) EXPECT_EQ(KDNSprmName(t.Code), t.Name) << t.Name;
  EXPECT_EQ(G_SprmList.front().Name, "sprmPIstd");
  EXPECT_EQ(G_SprmList.back().Name, "sprmUndoc7");
  EXPECT_EQ(KDNSprmName(0x1234), "");
  EXPECT_EQ(KDNFibRgFcLcb97Names.size(), 186u);
  EXPECT_EQ(KDNFibRgFcLcb97Names[0], "fcStshfOrig");
  EXPECT_EQ(KDNFibRgFcLcb97Names[96 / 4], "fcPlcfBteChpx");
  EXPECT_EQ(KDNFibRgFcLcb97Names[108 / 4], "lcbPlcfBtePapx");
  EXPECT_EQ(KDNFibRgFcLcb97Names[120 / 4], "fcSttbfFfn");
  EXPECT_EQ(KDNFibRgFcLcb97Names[264 / 4], "fcClx");
  EXPECT_EQ(KDNFibRgFcLcb97Names[268 / 4], "lcbClx");
  EXPECT_EQ(Doc_COLORREFs.size(), 17u);
  EXPECT_EQ(Doc_COLORREFs[0], 0xFF000000u);
  EXPECT_EQ(Doc_COLORREFs[13], 0x800000u);
  EXPECT_EQ(Doc_COLORREFs[16], 0xC0C0C0u);
}

namespace {

// A document of every kind of story: a footnote, a comment and an endnote marked in the main text,
// an odd-page header and footer and a first-page header, and a text box; with or without the
// section's first-page flag.
TDocBuilder StoriesDocument(bool ATitlePage) {
  TDocBuilder b;
  const std::u16string main = u"Text\x02 more\x05 end\x02\r";  // marks at 4, 10 and 15
  const std::u16string ftn = u"\x02 Foot note\r";
  const std::u16string hdd = u"Head\rFoot\rFirst\r";
  const std::u16string atn = u"\x05Remark\r";
  const std::u16string edn =
      u"\x02"
      u"End\r";
  const std::u16string txbx = u"Box\r";
  b.Pieces = {{main + ftn + hdd + atn + edn + txbx, true}};
  b.Stories = {uint32_t(main.size()),
               uint32_t(ftn.size()),
               uint32_t(hdd.size()),
               uint32_t(atn.size()),
               uint32_t(edn.size()),
               uint32_t(txbx.size()),
               0};
  std::vector<uint8_t> atrd(30, 0);  // author 0
  b.Plcs = {
      {4, {4, 17}, {1, 0}},    // footnote marks
      {6, {0, 12, 12}, {}},    // footnote texts
      {8, {10, 17}, atrd},     // comment marks
      {10, {0, 8, 8}, {}},     // comment texts
      {92, {15, 17}, {1, 0}},  // endnote marks
      {94, {0, 5, 5}, {}},     // endnote texts
      // Six empty separators; even header, odd header, even footer, odd footer, first header,
      // first footer of the section; the end.
      {22, {0, 0, 0, 0, 0, 0, 0, 0, 5, 5, 10, 16, 16, 16}, {}},
  };
  b.Blobs = {{72, {3, 0, 'A', 0, 'n', 0, 'n', 0}}};  // the authors' names
  if (ATitlePage) b.SectionProps = {0x0A, 0x30, 1};  // sprmSFTitlePage
  return b;
}

std::string ParasText(TKDNLogDocEditor *AEditor) {
  if (!AEditor) return "(none)";
  std::string s;
  for (int i = 0; i < AEditor->Paras()->Count(); ++i)
    s += (i ? "|" : "") + StringToUTF8(AEditor->Paras()->GetParas(i)->GetPlainText());
  return s;
}

}  // namespace

// Notes, headers, footers and comments have stories of their own: each goes to its place in the
// model, not into the main text; text boxes, which have no place here, follow the main text.
TEST(ReadDOC, StoriesGoToTheirPlaces) {
  for (bool titlePage : {false, true}) {
    SCOPED_TRACE(titlePage ? "first page of its own" : "no first page of its own");
    TLoaded l;
    l.Load(StoriesDocument(titlePage));
    TKDNLogDocEditor &d = l.Doc;
    ASSERT_EQ(l.Count(), 2);
    EXPECT_EQ(l.Reader->MainTextParas(), 1);
    EXPECT_EQ(l.Text(1), "Box");
    // The main text: the note marks where the notes stand, numbered as Word numbers them.
    std::string kinds;
    for (int r = 0; r < l.Para(0)->Runs()->Count(); ++r) {
      TKDNCharRun *run = l.Run(0, r);
      if (auto *ref = dynamic_cast<TKDNCharRunFootnote *>(run))
        kinds += std::string(ref->FIsEndnote ? "[endnote " : "[footnote ") + StringToUTF8(ref->GetText()) + "]";
      else if (run->Type_() == acrtText)
        kinds += StringToUTF8(run->GetText());
    }
    EXPECT_EQ(kinds, "Text[footnote 1] more end[endnote i]");
    ASSERT_EQ(d.FootnotesList()->Count(), 1);
    ASSERT_EQ(d.EndnotesList()->Count(), 1);
    // Each note's text after its own mark.
    EXPECT_EQ(ParasText(d.Footnotes()), " Foot note");
    EXPECT_EQ(ParasText(d.Endnotes()), "End");
    for (TKDNLogDocEditor *notes : {d.Footnotes(), d.Endnotes()})
      EXPECT_EQ(notes->Paras()->GetParas(0)->Runs()->GetItems(0)->Type_(), acrtFootnote);
    EXPECT_EQ(d.FootnotesList()->GetItems(0)->FNotePara(), d.Footnotes()->Paras()->GetParas(0));
    // The comment, with its author, at its mark.
    ASSERT_EQ(d.Comments()->Count(), 1);
    EXPECT_EQ(StringToUTF8(d.Comments()->GetItems(0)->Text()->Text()), "Remark\r\n");
    EXPECT_EQ(StringToUTF8(d.Comments()->GetItems(0)->Author()), "Ann");
    // Headers and footers; the first page's only where the section asks for it.
    EXPECT_EQ(ParasText(d.Headers()->Default_()), "Head");
    EXPECT_EQ(ParasText(d.Footers()->Default_()), "Foot");
    EXPECT_EQ(ParasText(d.Headers()->Even()), "(none)");
    EXPECT_EQ(ParasText(d.Headers()->First()), titlePage ? "First" : "(none)");
    EXPECT_EQ(ParasText(d.Footers()->First()), titlePage ? "Foot" : "(none)");
    EXPECT_EQ(d.SEP()->FTitlePg, titlePage);
  }
}

// A note's text range as the file gives it, however wrong, stays within the notes' story; a note
// left without text still has its paragraph with its mark.
TEST(ReadDOC, NoteRangesStayWithinTheirStory) {
  const struct {
    const char *What;
    std::vector<int32_t> Cps;
    const char *Text;
  } cases[] = {
      {"as written", {0, 12, 12}, " Foot note"},
      {"beyond the end", {0, 0x7FFFFFFF, 0x7FFFFFFF}, " Foot note"},
      {"before the start", {-100, 12, 12}, " Foot note"},
      {"the end before the start", {5, 2, 2}, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    TDocBuilder b = StoriesDocument(false);
    for (TDocBuilder::TPlc &plc : b.Plcs)
      if (plc.Field == 6) plc.Cps = c.Cps;
    TLoaded l;
    l.Load(b);
    EXPECT_EQ(ParasText(l.Doc.Footnotes()), c.Text);
    ASSERT_EQ(l.Doc.FootnotesList()->Count(), 1);
    EXPECT_EQ(l.Doc.Footnotes()->Paras()->GetParas(0)->Runs()->GetItems(0)->Type_(), acrtFootnote);
  }
}

namespace {

void Le32(std::vector<uint8_t> &AOut, uint32_t AValue) {
  for (int i = 0; i < 4; ++i) AOut.push_back(static_cast<uint8_t>(AValue >> (8 * i)));
}

// A shape anchor record: the shape's id, its rectangle in twips and its flags (place of reference,
// wrap, wrap side, behind the text).
std::vector<uint8_t> Fspa(uint32_t ASpid, int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom,
                          uint16_t AFlags) {
  std::vector<uint8_t> out;
  Le32(out, ASpid);
  for (int32_t v : {ALeft, ATop, ARight, ABottom}) Le32(out, static_cast<uint32_t>(v));
  out.push_back(static_cast<uint8_t>(AFlags));
  out.push_back(static_cast<uint8_t>(AFlags >> 8));
  Le32(out, 0);
  return out;
}

// A text box record: the id of the shape that shows it (0 for the last, which only ends the
// ranges); a deleted box kept for reuse when AReusable.
std::vector<uint8_t> Ftxbxs(uint32_t ALid, bool AReusable = false) {
  std::vector<uint8_t> out;
  Le32(out, 1);
  Le32(out, 0);
  out.push_back(AReusable ? 1 : 0);
  out.push_back(0);
  Le32(out, 0);
  Le32(out, ALid);
  Le32(out, 0);
  return out;
}

uint16_t SpaFlags(unsigned ABx, unsigned ABy, unsigned AWr, unsigned AWrk, bool ABelow) {
  return static_cast<uint16_t>(ABx << 1 | ABy << 3 | AWr << 5 | AWrk << 9 | (ABelow ? 0x4000 : 0));
}

}  // namespace

// A text box whose shape is anchored in the main text is a text-box shape at its anchor, of the
// shape's size, wrapped and placed as the anchor record says, holding its text; a text box no
// shape of the main text shows (and a deleted one) keeps its text after the main text.
TEST(ReadDOC, TextBoxesStandAtTheirAnchors) {
  const struct {
    const char *What;
    uint16_t Flags;
    TKDNGrObjWrap Wrap;
    double Left, Top;
    TKDNGrObjHorizPosRelative HorizRel;
    TKDNGrObjVertPosRelative VertRel;
  } cases[] = {
      {"beside, on the side with more room", SpaFlags(2, 2, 2, 0, false), agow_ParaLeft, 0, 0, agohprColumn,
       agovprParagraph},
      {"beside, text on the left only", SpaFlags(2, 2, 2, 1, false), agow_ParaRight, 0, 0, agohprColumn,
       agovprParagraph},
      {"in front of the text, placed on the page", SpaFlags(1, 1, 3, 0, false), agowInFront, 36, 18, agohprPage,
       agovprPage},
      {"behind the text, placed in the margins", SpaFlags(0, 0, 3, 0, true), agowBehind, 36, 18, agohprMargin,
       agovprMargin},
      {"no text beside it", SpaFlags(2, 2, 1, 0, false), agowInLine, 0, 0, agohprColumn, agovprParagraph},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    TDocBuilder b;
    const std::u16string main =
        u"Before\x08"
        u"after\r";  // the anchor at 6
    const std::u16string txbx = u"Box one\rBox two\rGone\r\r";
    b.Pieces = {{main + txbx, true}};
    b.Stories = {uint32_t(main.size()), 0, 0, 0, 0, uint32_t(txbx.size()), 0};
    std::vector<uint8_t> boxes;
    for (const auto &r : {Ftxbxs(1025), Ftxbxs(1030), Ftxbxs(1026, true), Ftxbxs(0)})
      boxes.insert(boxes.end(), r.begin(), r.end());
    b.Plcs = {
        // The shape 1025 at 6: 1 inch from the left, a quarter inch down, 2 by 1 inches.
        {80, {6, int32_t(main.size())}, Fspa(1025, 720, 360, 3600, 1800, c.Flags)},
        {112, {0, 8, 16, 21, 22}, boxes},
    };
    TLoaded l;
    l.Load(b);
    EXPECT_EQ(l.Reader->MainTextParas(), 1);
    // The last box holds only its paragraph mark: it adds no empty paragraph after the text.
    ASSERT_EQ(l.Count(), 3);
    EXPECT_EQ(l.Text(0), "Beforeafter");
    EXPECT_EQ(l.Text(1), "Box two");
    EXPECT_EQ(l.Text(2), "Gone");
    ASSERT_EQ(l.Doc.TextBoxes()->Count(), 1);
    TKDNLogDocEditor *box = l.Doc.TextBoxes()->GetItems(0);
    EXPECT_EQ(box->OwnerPara(), l.Para(0));
    EXPECT_EQ(ParasText(box), "Box one");
    const TKDNGraphicObj *g = nullptr;
    if (c.Wrap == agowInLine) {
      ASSERT_EQ(l.Para(0)->Runs()->Count(), 3);
      auto *run = dynamic_cast<TKDNCharRunGraphic *>(l.Run(0, 1));
      ASSERT_NE(run, nullptr);
      g = run->Graphic();
    } else {
      ASSERT_EQ(l.Para(0)->Graphics()->Count(), 1);
      g = l.Para(0)->Graphics()->GetItems(0);
      EXPECT_EQ(g->FAnchorPos, 7);
    }
    auto *shape = dynamic_cast<const TKDNGraphicShape *>(g);
    ASSERT_NE(shape, nullptr);
    ASSERT_NE(shape->TextBox(), nullptr);
    EXPECT_EQ(shape->TextBox()->Owner(), box);
    EXPECT_EQ(shape->FWrap, c.Wrap);
    EXPECT_DOUBLE_EQ(shape->Width(), 144);
    EXPECT_DOUBLE_EQ(shape->Height(), 72);
    EXPECT_DOUBLE_EQ(shape->FPosLeft, c.Left);
    EXPECT_DOUBLE_EQ(shape->FPosTop, c.Top);
    if (c.Wrap == agowInFront || c.Wrap == agowBehind) {
      EXPECT_EQ(shape->FHorizPosRel, c.HorizRel);
      EXPECT_EQ(shape->FVertPosRel, c.VertRel);
    }
  }
}
