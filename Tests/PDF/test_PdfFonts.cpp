// Fonts of the PDF engine: standard-font widths, TrueType selection and names, WinAnsi and glyph
// runs with fallback, the saved widths and ToUnicode map, and the embedded subset programs.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>

#include "PDF/KDNPdfEngine.h"
#include "PdfTestSupport.h"
#include "gdi/KDNFontsLinux.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "system/KDNLateLibrary.h"

namespace kdn {
namespace {

using namespace pdftest;

class PdfFontTest : public PdfTest {
 protected:
  void SetUp() override {
    PdfTest::SetUp();
    Doc = std::make_unique<TPdfDocument>();
    Doc->SetCompressionMethod(cmNone);
    Doc->AddPage();
    C = Doc->Canvas();
  }
  std::string Take() { return pdftest::TakeContents(*C); }
  TPdfFontTrueType *TT(const std::string &AName, TPdfFontStyles AStyle = {}) {
    return static_cast<TPdfFontTrueType *>(C->SetFont(AName, 12, AStyle));
  }
  static int Count(const std::string &S, const std::string &APart) {
    int n = 0;
    for (size_t p = S.find(APart); p != std::string::npos; p = S.find(APart, p + 1)) ++n;
    return n;
  }
  std::unique_ptr<TPdfDocument> Doc;
  TPdfCanvas *C = nullptr;
};

TEST_F(PdfFontTest, StandardWidthsAreThePublishedMetrics) {
  struct Case {
    int Family;
    bool Bold, Italic;
    unsigned char Code;
    Integer Width;
  };
  const Case cases[] = {
      {0, false, false, ' ', 250}, {0, false, false, 'A', 722}, {0, true, false, 'A', 722},
      {0, false, true, 'A', 611},  {0, true, true, 'A', 667},   {1, false, false, ' ', 278},
      {1, false, false, 'A', 667}, {1, true, false, 'A', 722},  {1, false, false, 0x80, 556},
      {1, false, true, 'm', 833},  {2, false, false, 'A', 600}, {2, true, true, 'i', 600},
  };
  for (const Case &c : cases) {
    TPdfFontStyles style;
    if (c.Bold) style.Include(pfsBold);
    if (c.Italic) style.Include(pfsItalic);
    TPdfFont *f = Doc->GetStandardFont(c.Family, style);
    std::string s(1, static_cast<char>(c.Code));
    EXPECT_EQ(f->GetAnsiCharWidth(s, 1), c.Width) << f->Name() << " code " << int(c.Code);
  }
  for (unsigned char code : {127, 129, 141, 143, 144, 157, 173})
    for (int face = 0; face < 2; ++face)
      EXPECT_EQ(Doc->GetStandardFont(face, {})->GetAnsiCharWidth(std::string(1, static_cast<char>(code)), 1), 0);
  // The no-break space is the blank of this encoding.
  for (int face = 0; face < 2; ++face)
    EXPECT_EQ(Doc->GetStandardFont(face, {})->GetAnsiCharWidth("\xA0", 1),
              Doc->GetStandardFont(face, {})->GetAnsiCharWidth(" ", 1));
  // A control byte has the default width.
  EXPECT_EQ(Doc->GetStandardFont(1, {})->GetAnsiCharWidth("\x05", 1), 600);
}

TEST_F(PdfFontTest, TrueTypeSelectionNamesAndReuse) {
  TPdfFontTrueType *a = TT("Arial", TPdfFontStyles{pfsBold});
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Name(), "LiberationSans,Bold");
  Take();
  EXPECT_EQ(TT("arial", TPdfFontStyles{pfsBold}), a);
  EXPECT_EQ(Take(), "") << "the same font at the same size writes no second Tf";
  EXPECT_EQ(TT("Times New Roman", TPdfFontStyles{pfsBold, pfsItalic})->Name(), "LiberationSerif,BoldItalic");
  EXPECT_EQ(TT("Courier New", TPdfFontStyles{pfsItalic})->Name(), "LiberationMono,Italic");
  // Names that are not installed: the "TIMES" prefix, a fixed-pitch request, anything else.
  EXPECT_EQ(TT("TIMES Modern")->Name(), "LiberationSerif");
  EXPECT_EQ(static_cast<TPdfFontTrueType *>(C->SetFont("No Such Family", 12, {}, -1, -1, true))->Name(),
            "LiberationMono");
  TPdfFontTrueType *other = TT("No Such Family 2");
  ASSERT_NE(other, nullptr) << "a family always resolves";
  EXPECT_EQ(TT("No Such Family 2"), other);
  // A forced font is created but not selected.
  TPdfFont *current = C->Page()->Font();
  TPdfFont *forced = C->SetFont("x", 12, {}, -1, Doc->GetTrueTypeFontIndex("DejaVu Sans"));
  EXPECT_NE(forced, current);
  EXPECT_EQ(C->Page()->Font(), current);
  // Fixed pitch: every code has the width of the blank.
  TPdfFontTrueType *mono = TT("Courier New");
  EXPECT_TRUE(mono->FixedWidth());
  EXPECT_EQ(mono->GetAnsiCharWidth("W", 1), mono->GetAnsiCharWidth(" ", 1));
}

TEST_F(PdfFontTest, StandardFontReplacement) {
  Doc->SetStandardFontsReplace(true);
  EXPECT_EQ(C->SetFont("Arial", 10, {})->Name(), "Helvetica");
  EXPECT_EQ(C->SetFont("helvetica", 10, TPdfFontStyles{pfsBold, pfsItalic})->Name(), "Helvetica-BoldOblique");
  EXPECT_EQ(C->SetFont("Times New Roman", 10, {})->TrueTypeFontsIndex(), 0);
}

TEST_F(PdfFontTest, WidthsScaleByUnitsPerEm) {
  // Caladea (for Cambria) has 1000 units per em, Liberation Sans 2048.
  TPdfFontTrueType *cambria = TT("Cambria");
  ASSERT_NE(cambria, nullptr);
  EXPECT_EQ(cambria->GetAnsiCharWidth(" ", 1), 220);
  EXPECT_EQ(cambria->GetAnsiCharWidth("A", 1), 599);
  TPdfFontTrueType *arial = TT("Arial");
  EXPECT_EQ(arial->GetAnsiCharWidth(" ", 1), 278);
  EXPECT_EQ(arial->GetWideCharWidth(u'\u03B1'), 578);
  EXPECT_EQ(arial->GetWideCharWidth(u'\u03B2'), 575);
}

TEST_F(PdfFontTest, WinAnsiAndGlyphRuns) {
  TT("Arial");
  Take();
  C->ShowText(StringView(u"Hello"));
  EXPECT_EQ(Take(), "(Hello) Tj\n");
  C->ShowText(StringView(u"(a)\u00A0b"));
  EXPECT_EQ(Take(), "(\\(a\\) b) Tj\n");
  // Up to the second blank everything is in Windows-1252, the alpha goes by glyph in the twin.
  TPdfFontTrueType *arial = TT("Arial");
  C->ShowText(StringView(u"Stra\u00DFe \u20AC \u03B1"));
  ASSERT_NE(arial->UnicodeFont(), nullptr);
  std::string twin = "/" + arial->UnicodeFont()->ShortCut() + " 12 Tf\n";
  EXPECT_EQ(Take(),
            "(Stra\xDF"
            "e \x80 ) Tj\n" +
                twin + "<0363> Tj\n");
  // NextLine: the first run shows with ', the later ones with Tj.
  C->ShowText(StringView(u"a\u03B1b"), true);
  std::string out = Take();
  EXPECT_NE(out.find("(a) '\n"), std::string::npos) << out;
  EXPECT_NE(out.find("<0363> Tj\n"), std::string::npos) << out;
  // A standard font shows what it lacks as "?".
  C->SetPDFFont(Doc->GetStandardFont(1, {}), 12);
  Take();
  C->ShowText(StringView(u"x\u03B1"));
  EXPECT_EQ(Take(), "(x?) Tj\n");
}

// A no-break space is shown as a blank: it measures as one (also under word spacing, which the
// blank it is written as takes), and a text whose only blank is a no-break one keeps it in the
// saved font (a blank of width 0, or none in the subset, runs the words together).
TEST_F(PdfFontTest, ANoBreakSpaceIsShownAndMeasuredAsABlank) {
  const struct {
    const char *Family;
    bool Standard;
  } cases[] = {{"Helvetica", true},
               {"Times New Roman", true},
               {"Liberation Sans", false},
               {"Liberation Mono", false},
               {"Arial", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Family);
    TPdfDocument doc;
    doc.SetStandardFontsReplace(c.Standard);
    doc.AddPage();
    TPdfCanvas *canvas = doc.Canvas();
    ASSERT_NE(canvas->SetFont(c.Family, 20, {}), nullptr);
    ASSERT_EQ(canvas->Page()->Font()->TrueTypeFontsIndex() == 0, c.Standard);
    const float blank = canvas->UnicodeTextWidth(StringView(u"Gamma Delta"));
    EXPECT_GT(blank, canvas->UnicodeTextWidth(StringView(u"GammaDelta")));
    EXPECT_FLOAT_EQ(canvas->UnicodeTextWidth(StringView(u"Gamma\u00A0Delta")), blank);
    canvas->SetWordSpace(3);
    EXPECT_FLOAT_EQ(canvas->UnicodeTextWidth(StringView(u"Gamma\u00A0Delta")),
                    canvas->UnicodeTextWidth(StringView(u"Gamma Delta")));
    canvas->SetWordSpace(0);
    canvas->TextOutW(50, 700, StringView(u"Gamma\u00A0Delta"));
    if (!test::HaveCommand("pdftotext")) continue;
    std::string text;
    ASSERT_EQ(RunTool("pdftotext -raw '" + TempFile(Save(doc)) + "' -", text), 0);
    EXPECT_EQ(text, "Gamma Delta\n\f");
  }
}

TEST_F(PdfFontTest, FallbackRunsSwitchFonts) {
  TPdfFontTrueType *arial = TT("Arial");
  Take();
  // Arial has alpha and beta, not the CJK character; the fallback run sits between two Arial runs.
  C->ShowText(StringView(u"\u03B1\u4E2D\u03B2"));
  std::string out = Take();
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      out, m, std::regex("<0363> Tj\n/(F\\d+) 12 Tf\n<([0-9A-F]{4})> Tj\n/(F\\d+) 12 Tf\n<0364> Tj\n")))
      << out;
  EXPECT_EQ(m[3].str(), arial->UnicodeFont()->ShortCut());
  EXPECT_NE(m[1].str(), m[3].str());
  EXPECT_NE(m[2].str(), "0000");
  // Without fallback a missing character writes glyph 0 and stays out of the saved tables.
  Doc->SetUseFontFallBack(false);
  C->ShowText(StringView(u"\uE000"));
  EXPECT_NE(Take().find("<0000> Tj"), std::string::npos);
}

TEST_F(PdfFontTest, PdfA1WithoutFallbackRaises) {
  TPdfDocument doc(false, 0, true);
  doc.AddPage();
  doc.SetUseFontFallBack(false);
  doc.Canvas()->SetFont("Arial", 12, {});
  EXPECT_THROW(doc.Canvas()->ShowText(StringView(u"\uE000")), Exception);
}

TEST_F(PdfFontTest, SavedWidthsAndToUnicode) {
  TPdfFontTrueType *arial = TT("Arial");
  C->ShowText(StringView(u"A\u03B1\u03B2\uE000"));
  std::string file = Save(*Doc);
  std::string twin = arial->UnicodeFont()->ShortCut();
  EXPECT_NE(file.find("/DW 278"), std::string::npos);
  EXPECT_NE(file.find("/W [867[578]868[575]]"), std::string::npos);
  EXPECT_NE(file.find("/CIDFontType2"), std::string::npos) << file.substr(0, 3000);
  EXPECT_NE(file.find("/Registry (" + twin + "+0)"), std::string::npos);
  // The code space is the whole two-byte range; the unmapped character is not listed but counted.
  EXPECT_NE(file.find("1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
                      "2 beginbfchar\n<0363> <03B1>\n<0364> <03B2>\nendbfchar\n"),
            std::string::npos);
  EXPECT_NE(file.find("/FirstChar 65"), std::string::npos);
  EXPECT_NE(file.find("/Widths [667 ]"), std::string::npos);
  EXPECT_NE(file.find("/Flags 32"), std::string::npos);
  EXPECT_NE(file.find("/FontFile2"), std::string::npos);
  ExpectValidPdf(file);
}

TEST_F(PdfFontTest, CharactersBeyondTheBmpAreOneGlyph) {
  TT("Arial");
  Take();
  // U+1F600 is not in Arial: one glyph of the fallback font, mapped back to the surrogate pair.
  C->ShowText(StringView(u"a\U0001F600b"));
  std::string out = Take();
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex("\\(a\\) Tj\n/F\\d+ 12 Tf\n<([0-9A-F]{4})> Tj\n"))) << out;
  EXPECT_NE(m[1].str(), "0000");
  EXPECT_GT(C->UnicodeTextWidth(StringView(u"\U0001F600")), 0);
  std::string file = Save(*Doc);
  EXPECT_NE(file.find("<" + m[1].str() + "> <D83DDE00>"), std::string::npos);
  if (!test::HaveCommand("pdftotext")) return;
  // A page written whole, read back.
  TPdfDocument doc;
  doc.AddPage();
  doc.Canvas()->SetFont("Arial", 12, {});
  doc.Canvas()->TextOutW(50, 800, StringView(u"a\U0001F600b"));
  std::string text;
  ASSERT_EQ(RunTool("pdftotext -raw '" + TempFile(Save(doc)) + "' -", text), 0);
  EXPECT_EQ(text,
            "a\xF0\x9F\x98\x80"
            "b\n\f");
}

TEST_F(PdfFontTest, ToUnicodeBlocksOf99) {
  TPdfFontTrueType *f = TT("DejaVu Sans");
  String text;
  for (Char c = 0x0400; c < 0x0400 + 250; ++c) text += c;  // Cyrillic, none in Windows-1252
  C->ShowText(StringView(text));
  std::string file = Save(*Doc);
  EXPECT_EQ(f->UsedWide().size(), 250u);
  std::regex counts("(\\d+) beginbfchar");
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(file.begin(), file.end(), counts); it != std::sregex_iterator(); ++it)
    found.push_back((*it)[1]);
  EXPECT_EQ(found, (std::vector<std::string>{"99", "99", "52"}));
}

TEST_F(PdfFontTest, OnlyWinAnsiMakesNoTwin) {
  TPdfFontTrueType *f = TT("Arial");
  C->ShowText(StringView(u"plain"));
  Save(*Doc);
  EXPECT_EQ(f->UnicodeFont(), nullptr);
  EXPECT_FALSE(f->EmbeddedProgram().empty());
  // The subset is far smaller than the whole file.
  EXPECT_LT(f->EmbeddedProgram().size(), 60000u);
}

TEST_F(PdfFontTest, OneFaceOfACollection) {
  Integer index = Doc->GetTrueTypeFontIndex("WenQuanYi Zen Hei");
  KDN_REQUIRE_TOOL(index >= 0, "a CJK collection font (fonts-wqy-zenhei)");
  TPdfFontTrueType *f = TT("WenQuanYi Zen Hei");
  C->ShowText(StringView(u"\u4E2D\u6587"));
  std::string file = Save(*Doc);
  const std::string &program = f->EmbeddedProgram();
  ASSERT_FALSE(program.empty());
  EXPECT_NE(program.substr(0, 4), "ttcf") << "a single face, not the collection";
  // The glyph ids of the collection's first face are kept.
  EXPECT_NE(file.find("<22F9> <4E2D>"), std::string::npos);
  EXPECT_NE(file.find("<3A53> <6587>"), std::string::npos);
  EXPECT_EQ(Count(file, "/FontFile2"), 1);
}

TEST_F(PdfFontTest, EmbeddingSwitches) {
  Doc->EmbeddedTTFIgnore().push_back("Liberation Sans");
  TPdfFontTrueType *f = TT("Arial");
  C->ShowText(StringView(u"x"));
  std::string file = Save(*Doc);
  EXPECT_TRUE(f->EmbeddedProgram().empty());
  EXPECT_EQ(file.find("/FontFile2"), std::string::npos);
}

// The exported text comes back exactly, the fonts are embedded subset CID TrueType fonts, and the
// embedded program keeps the original glyph ids.
TEST_F(PdfFontTest, MultilingualDocumentThroughTheTools) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdffonts") && test::HaveCommand("pdftotext"), "poppler-utils");
  KDN_REQUIRE_TOOL(Doc->GetTrueTypeFontIndex("WenQuanYi Zen Hei") >= 0, "a CJK font (fonts-wqy-zenhei)");
  Doc->SetCompressionMethod(cmFlateDecode);
  const char16_t *lines[] = {u"Latin: Grüße, café", u"Ελληνικά: αβγ", u"Кириллица: Жук", u"中文: 你好世界"};
  TT("Arial");
  float y = 800;
  for (const char16_t *line : lines) {
    C->TextOutW(50, y, StringView(line));
    y -= 30;
  }
  std::string file = Save(*Doc);
  std::string path = TempFile(file);
  std::string out;
  ASSERT_EQ(RunTool("pdftotext -raw '" + path + "' -", out), 0);
  EXPECT_EQ(out, "Latin: Grüße, café\nΕλληνικά: αβγ\nКириллица: Жук\n中文: 你好世界\n\f");
  ASSERT_EQ(RunTool("pdffonts '" + path + "'", out), 0);
  // name type encoding emb sub uni: the twins are CID TrueType, every font embedded and subset.
  EXPECT_EQ(Count(out, "CID TrueType"), 2) << out;
  EXPECT_EQ(Count(out, "yes yes no") + Count(out, "yes yes yes"), 3) << out;
  EXPECT_EQ(Count(out, "Identity-H       yes yes yes"), 2) << out;
  if (!test::HavePythonModule("fontTools")) return;
  // The program of the CJK face: the glyph of U+4E2D is still 8953.
  std::string script =
      "import sys,re,zlib,io\n"
      "from fontTools.ttLib import TTFont\n"
      "d=open(sys.argv[1],'rb').read()\n"
      "for m in re.finditer(rb'/Length1 (\\d+)[^>]*>>\\nstream\\n',d):\n"
      "  s=m.end(); e=d.index(b'endstream',s)\n"
      "  t=TTFont(io.BytesIO(zlib.decompress(d[s:e])))\n"
      "  cm=t.getBestCmap()\n"
      "  if 0x4e2d in cm: print(t.getGlyphID(cm[0x4e2d]))\n";
  std::string py = TempFile(script, ".py");
  ASSERT_EQ(RunTool("/usr/bin/python3 '" + py + "' '" + path + "'", out), 0) << out;
  EXPECT_NE(out.find("8953"), std::string::npos) << out;
}

}  // namespace
}  // namespace kdn

namespace kdn {
namespace {

using namespace pdftest;

TEST_F(PdfFontTest, ShapingIsOffByDefaultAndLeavesSimpleTextAlone) {
  EXPECT_FALSE(Doc->UseUniscribe());
  TPdfFont *arial = TT("Arial");
  Take();
  C->ShowText(StringView(u"Grüße \u03B1\u03B2 \u0416"));
  std::string plain = Take();
  Doc->SetUseUniscribe(true);
  C->SetPDFFont(arial, 12);
  Take();
  C->ShowText(StringView(u"Grüße \u03B1\u03B2 \u0416"));
  EXPECT_EQ(Take(), plain);
}

std::string CodeText(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

// The ranges that spare plain text the shaping library, against that library's own script of
// every character in them.
TEST_F(PdfFontTest, UnshapedRangesHoldOnlyScriptsWrittenWithoutShaping) {
  TKDNLateLibrary library("HarfBuzz", {"libharfbuzz.so.0"});
  void *(*funcs)() = nullptr;
  uint32_t (*script)(void *, uint32_t) = nullptr;
  try {
    library.Find(funcs, "hb_unicode_funcs_get_default");
    library.Find(script, "hb_unicode_script");
  } catch (const Exception &) {
    KDN_REQUIRE_TOOL(false, "HarfBuzz (libharfbuzz-dev)");
  }
  auto tag = [](const char *s) {
    return static_cast<uint32_t>(s[0]) << 24 | static_cast<uint32_t>(s[1]) << 16 | static_cast<uint32_t>(s[2]) << 8 |
           static_cast<uint32_t>(s[3]);
  };
  // Common, inherited, unknown, and the scripts of one glyph a character, left to right.
  std::set<uint32_t> simple;
  for (const char *s :
       {"Zyyy", "Zinh", "Zzzz", "Latn", "Grek", "Cyrl", "Armn", "Geor", "Hani", "Hira", "Kana", "Hang", "Bopo"})
    simple.insert(tag(s));
  void *unicode = funcs();
  std::vector<char32_t> wrong;
  size_t covered = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c)
    if (PdfUnshapedCharacter(c)) {
      ++covered;
      if (!simple.count(script(unicode, c)) && wrong.size() < 20) wrong.push_back(c);
    }
  std::string list;
  for (char32_t c : wrong) list += CodeText(c) + " ";
  EXPECT_TRUE(wrong.empty()) << "needing shaping: " << list;
  EXPECT_GT(covered, 100000u);
  for (char32_t c : {U'A', U'\u00E9', U'\u03B1', U'\u0416', U'\u0531', U'\u10D0', U'\u2014', U'\u4E2D', U'\uAC00',
                     U'\uFF01', U'\U0001F600'})
    EXPECT_TRUE(PdfUnshapedCharacter(c)) << CodeText(c);
  // Coptic inside the Greek block, Hebrew, Arabic, Devanagari, Thai, Yi, Hebrew presentation forms.
  for (char32_t c : {U'\u03E2', U'\u03EF', U'\u05D0', U'\u0627', U'\u0915', U'\u0E01', U'\uA000', U'\uFB1D'})
    EXPECT_FALSE(PdfUnshapedCharacter(c)) << CodeText(c);
}

TEST_F(PdfFontTest, ShapedArabicIsWrittenInVisualOrderWithContextualForms) {
  TKDNFontFace *dejavu = KDNResolveFont(u"DejaVu Sans", false, false);
  KDN_REQUIRE_TOOL(dejavu && KDNFontGlyph(dejavu, 0x0633) != 0, "an Arabic font (fonts-dejavu-core)");
  Doc->SetUseUniscribe(true);
  Doc->SetFontFallBackName(u"DejaVu Sans");
  TT("Arial");
  Take();
  // Seen + lam + alef + meem: seen initial, lam and alef one final ligature, meem on its own (alef
  // joins only to the right); right to left, the meem comes first.
  C->ShowText(StringView(u"\u0633\u0644\u0627\u0645"));
  std::string out = Take();
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex("<([0-9A-F]+)> Tj\n"))) << out;
  std::string hex = m[1].str();
  ASSERT_EQ(hex.size() % 4, 0u);
  auto glyphAt = [&hex](size_t i) { return static_cast<uint32_t>(std::stoul(hex.substr(i * 4, 4), nullptr, 16)); };
  size_t count = hex.size() / 4;
  ASSERT_EQ(count, 3u) << "lam and alef form one ligature";
  EXPECT_EQ(glyphAt(0), KDNFontGlyph(dejavu, 0x0645)) << "meem first";
  EXPECT_EQ(glyphAt(1), KDNFontGlyph(dejavu, 0xFEFC)) << "lam-alef final ligature";
  EXPECT_EQ(glyphAt(2), KDNFontGlyph(dejavu, 0xFEB3)) << "initial seen last";
  // The ToUnicode map reads each form as the letters it shows, as text is extracted from a PDF:
  // the initial seen as seen, the ligature as lam and alef.
  std::string file = Save(*Doc);
  EXPECT_NE(file.find("<" + hex.substr(8, 4) + "> <0633>"), std::string::npos);
  EXPECT_NE(file.find("<" + hex.substr(4, 4) + "> <06440627>"), std::string::npos);
  EXPECT_EQ(file.find("<FEB3>"), std::string::npos);
  EXPECT_EQ(file.find("<FEFC>"), std::string::npos);
}

}  // namespace
}  // namespace kdn
