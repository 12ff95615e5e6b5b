// PDF export: one PDF per export, page sizes by section, options, and the failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>

#include "PDF/KDNPdfEngine.h"
#include "PdfText.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "component/KDNPagePictures.h"
#include "foundation/KDNFramework.h"
#include "gdi/KDNFontsLinux.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"
#include "vcl/KDNWritePDF.h"
#include "vcl/QuorvelVcl.h"

namespace kdn {
namespace {

std::string Export(TQuorvel &AQ) {
  TMemoryStream m;
  AQ.SaveToStream(&m, aftPDF);
  return std::string(reinterpret_cast<const char *>(m.Memory()), static_cast<size_t>(m.Size()));
}

// The /MediaBox of every page, in file order.
std::vector<std::string> MediaBoxes(const std::string &APdf) {
  std::vector<std::string> boxes;
  std::regex box(R"(/MediaBox\s*\[\s*0\s+0\s+([0-9.]+)\s+([0-9.]+)\s*\])");
  for (std::sregex_iterator i(APdf.begin(), APdf.end(), box), e; i != e; ++i)
    boxes.push_back((*i)[1].str() + "x" + (*i)[2].str());
  return boxes;
}

// A landscape page is written landscape, not clipped to a portrait box.
TEST(QuorvelPdf, LandscapePagesKeepTheirOrientation) {
  TQuorvel q;
  q.Editor()->SetFileText(u"Landscape page");
  q.Editor()->SEP()->FPageWidth = 792;
  q.Editor()->SEP()->FPageHeight = 612;
  EXPECT_EQ(MediaBoxes(Export(q)), (std::vector<std::string>{"792x612"}));
}

// A second export writes the same pages again, not the first export's pages as well.
TEST(QuorvelPdf, EveryExportIsAPdfOfItsOwn) {
  TQuorvel q;
  q.Editor()->SetFileText(u"One page");
  std::string first = Export(q), second = Export(q);
  EXPECT_EQ(MediaBoxes(first).size(), 1u);
  EXPECT_EQ(MediaBoxes(second).size(), 1u);
  EXPECT_EQ(first.substr(0, 8), "%PDF-1.3");
}

// Pictures reach the PDF as images: a JPEG with its own bytes, other bitmaps as pixels, a picture
// used twice once, and the bitmap of a picture run too.
TEST(QuorvelPdf, PicturesAreImages) {
  TQuorvel q;
  q.Editor()->SetFileText(u"Pictures");
  TKDNLogPara *para = dynamic_cast<TKDNLogPara *>(q.Editor()->Paras()->GetItems(0));
  ASSERT_NE(para, nullptr);
  TKDNPictures *store = q.Editor()->Pictures();
  TKDNPicture *jpeg = store->AddPicture(UTF8ToString(test::DataFile("images/baseline.jpg").string()));
  TKDNPicture *bmp = store->AddPicture(UTF8ToString(test::DataFile("images/bmp24.bmp").string()));
  ASSERT_NE(jpeg, nullptr);
  ASSERT_NE(bmp, nullptr);
  ASSERT_NE(para->AppendPicture(jpeg), nullptr);
  ASSERT_NE(para->AppendPicture(bmp), nullptr);
  ASSERT_NE(para->AppendPicture(bmp), nullptr);
  // A picture run holds its own bitmap, shown at the size it is given.
  auto *run =
      dynamic_cast<TKDNCharRunPicture *>(para->AppendPicture(UTF8ToString(test::DataFile("images/gray.jpg").string())));
  ASSERT_NE(run, nullptr);
  run->Bitmap()->Scale(1);
  const std::string pdf = Export(q);
  auto count = [&](const std::string &AWhat) {
    size_t n = 0;
    for (size_t at = pdf.find(AWhat); at != std::string::npos; at = pdf.find(AWhat, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("/Subtype/Image"), 3u);
  EXPECT_EQ(count("/DCTDecode"), 1u);
  // Each image is drawn where its picture stands, the repeated one twice.
  std::string content;
  for (size_t at = pdf.find("stream\n"); at != std::string::npos; at = pdf.find("stream\n", at + 1)) {
    if (at >= 3 && pdf.compare(at - 3, 3, "end") == 0) continue;
    const size_t end = pdf.find("endstream", at);
    if (end == std::string::npos) break;
    content += test::pdftext::Inflate(pdf.substr(at + 7, end - at - 7));
  }
  size_t draws = 0;
  for (size_t at = content.find(" Do"); at != std::string::npos; at = content.find(" Do", at + 1)) ++draws;
  EXPECT_EQ(draws, 4u);
  // The names were for this export only.
  for (int i = 0; i < q.Editor()->Pictures()->Count(); ++i)
    EXPECT_TRUE(q.Editor()->Pictures()->GetItems(i)->TempName().empty());
}

// A JPEG that does not decode is left out of the PDF and counted as a picture not shown, as the
// page pictures leave it out: a header that claims 61,695 x 4,095 pixels over no data, and a sound
// picture cut short. A sound one beside them still goes in with its own bytes.
TEST(QuorvelPdf, AJpegThatDoesNotDecodeIsLeftOutAndSaid) {
  const std::string sound = test::ReadFileBytes(test::DataFile("images/baseline.jpg"));
  // SOI; SOF0 of 8 bits, 4,095 rows of 61,695 pixels, one component; SOS of it; EOI.
  const std::string liar(
      "\xFF\xD8\xFF\xC0\x00\x0B\x08\x0F\xFF\xF0\xFF\x01\x01\x11\x00"
      "\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\xFF\xD9",
      36);
  const struct {
    const char *what;
    std::string bytes;
  } cases[] = {{"a header of 61,695 x 4,095 pixels over no data", liar},
               {"a sound picture cut short", sound.substr(0, sound.size() / 2)}};
  for (const auto &c : cases) {
    TQuorvel q;
    q.Editor()->SetFileText(u"Pictures");
    auto *para = dynamic_cast<TKDNLogPara *>(q.Editor()->Paras()->GetItems(0));
    ASSERT_NE(para, nullptr);
    TKDNPictures *store = q.Editor()->Pictures();
    TMemoryStream broken, good;
    broken.WriteBuffer(c.bytes.data(), static_cast<Integer>(c.bytes.size()));
    broken.SetPosition(0);
    good.WriteBuffer(sound.data(), static_cast<Integer>(sound.size()));
    good.SetPosition(0);
    TKDNPicture *bad = store->AddPicture(&broken, u".jpg"), *fine = store->AddPicture(&good, u".jpg");
    ASSERT_NE(bad, nullptr) << c.what;
    ASSERT_NE(fine, nullptr) << c.what;
    ASSERT_NE(para->AppendPicture(bad), nullptr);
    ASSERT_NE(para->AppendPicture(fine), nullptr);
    const std::string pdf = Export(q);
    size_t images = 0;
    for (size_t at = pdf.find("/Subtype/Image"); at != std::string::npos; at = pdf.find("/Subtype/Image", at + 1))
      ++images;
    EXPECT_EQ(images, 1u) << c.what;
    EXPECT_EQ(store->NotShown(), 1) << c.what << ": the export does not say it left a picture out";
    if (test::HaveCommand("qpdf")) {
      const std::filesystem::path dir = test::FreshTestFolder("quorvel-jpeg-");
      std::ofstream(dir / "out.pdf", std::ios::binary) << pdf;
      const std::string check =
          test::CommandOutput("qpdf --check '" + (dir / "out.pdf").string() + "' 2>&1; echo \"exit $?\"");
      std::filesystem::remove_all(dir);
      EXPECT_NE(check.find("exit 0"), std::string::npos) << c.what << ": " << check;
    }
  }
}

// Text in a symbol font shows as the characters its codes stand for: a Symbol bullet is a bullet.
TEST(QuorvelPdf, SymbolFontCodesShowAsTheirCharacters) {
  TQuorvel q;
  q.Editor()->SetFileText(u"x");
  TKDNLogPara *para = dynamic_cast<TKDNLogPara *>(q.Editor()->Paras()->GetItems(0));
  ASSERT_NE(para, nullptr);
  TKDNCHPX symbol(q.Editor()->Styles()->FMasterCHP.get());
  symbol.SetFontName(u"Symbol");
  para->AppendTextUncond(&symbol, u"\uF0B7 \uF061");
  const std::string shown = test::PdfShownText(Export(q));
  EXPECT_NE(shown.find("\u2022"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\u03B1"), std::string::npos) << shown;
}

// A symbol font that is not installed draws its characters in the face the page pictures show
// them in, the face the name resolves to for its document (before: always DejaVu Sans, a sans
// face beside the pictures' serif Greek letters).
TEST(QuorvelPdf, SymbolFontCharactersAreDrawnInThePicturesFace) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdffonts"), "poppler-utils");
  TQuorvel q;
  const std::string rtf = R"({\rtf1\ansi\deff0{\fonttbl{\f0\froman Liberation Serif;}{\f1\froman\fcharset2 Symbol;}})"
                          R"(\f0 Enzyme {\f1 a}-D-Glucosidase {\f1 b g}\par})";
  TMemoryStream in;
  in.WriteBuffer(rtf.data(), static_cast<Integer>(rtf.size()));
  in.SetPosition(0);
  q.LoadFromStream(&in, aftRTF);
  TKDNFontFace *face = KDNResolveFont(u"Symbol", false, false, q.Editor()->GetMasterCHP());
  ASSERT_NE(face, nullptr);
  ASSERT_FALSE(face->Symbol) << "a symbol font named Symbol is installed: its own glyphs are drawn";
  std::string family = StringToUTF8(face->Family);
  std::erase(family, ' ');
  const std::filesystem::path dir = test::FreshTestFolder("symbol-face");
  const std::string pdf = (dir / "out.pdf").string();
  std::ofstream(pdf, std::ios::binary) << Export(q);
  const std::string fonts = test::CommandOutput("pdffonts '" + pdf + "' 2>&1");
  std::filesystem::remove_all(dir);
  EXPECT_NE(fonts.find("+" + family), std::string::npos) << family << "\n" << fonts;
  if (family != "DejaVuSans") {
    EXPECT_EQ(fonts.find("DejaVuSans"), std::string::npos) << fonts;
  }
  const std::string shown = test::PdfShownText(Export(q));
  for (const char *greek : {"\u03B1", "\u03B2", "\u03B3"}) EXPECT_NE(shown.find(greek), std::string::npos) << shown;
}

TEST(QuorvelPdf, SoftHyphensAreNotShownWithinARow) {
  // A soft hyphen only marks where a word may break (before: it showed as a hyphen mid-word).
  TQuorvel q;
  q.Editor()->SetFileText(u"hy\u00ADphen");
  const std::string shown = test::PdfShownText(Export(q));
  EXPECT_NE(shown.find("hyphen"), std::string::npos) << shown;
}

TEST(QuorvelPdf, OptionsAndFailures) {
  TKDNWritePDF none;
  TMemoryStream m;
  EXPECT_EQ(test::ThrownMessage([&] { none.SaveToStream(&m); }), "The PDF writer has no document");
  // An open password needs an owner password; refused when the writer is made.
  EXPECT_NE(test::ThrownMessage([&] { TKDNWritePDF w(false, u"user", String(), {epPrinting}); }), "no exception");

  TQuorvel q;
  q.Editor()->SetFileText(u"Secret");
  TKDNWritePDF enc(false, u"user", u"owner", {epPrinting});
  enc.SetDocument(q.Editor());
  TMemoryStream e;
  enc.SaveToStream(&e);
  std::string bytes(reinterpret_cast<const char *>(e.Memory()), static_cast<size_t>(e.Size()));
  EXPECT_NE(bytes.find("/Encrypt"), std::string::npos);
  // PDF/A and encryption exclude each other; the engine says so.
  EXPECT_NE(test::ThrownMessage([&] { TKDNWritePDF w(true, u"user", u"owner", {}); }), "no exception");
}

// Two sections, portrait then landscape: each PDF page in its own section's size, also the first
// (whose page exists before the layout). The pages come from the print component's page starts.
TEST(QuorvelPdf, EachPageHasItsOwnSectionsSize) {
  TQuorvel q;
  TKDNLogParas *paras = q.Editor()->Paras();
  paras->SetPlainText(u"portrait page");
  paras->AppendPara(u"landscape page");
  q.Editor()->SEP()->FPageWidth = 792;
  q.Editor()->SEP()->FPageHeight = 612;
  TKDNSEP *first = paras->GetParas(0)->AddSEP(q.Editor()->SEP(), nullptr, astNextPage);
  first->FPageWidth = 612;
  first->FPageHeight = 792;
  q.Editor()->SetDirty(true);
  EXPECT_EQ(MediaBoxes(Export(q)), (std::vector<std::string>{"612x792", "792x612"}));
  EXPECT_EQ(q.Editor()->Pages()->Count(), 2);
}

// The export borrows the process-wide printer and gives it back, also when writing fails; the
// document is laid out again for the screen afterwards.
TEST(QuorvelPdf, ThePrinterComesBackAfterAFailedExport) {
  struct Failing : TMemoryStream {
    Int64 Write(const void *, Int64) override { throw Exception(String(u"disk full")); }
  };
  TQuorvel q;
  q.Editor()->SetFileText(u"One page");
  TKDNPrinter *before = G_KDNPrinter;
  ASSERT_NE(before, nullptr);
  int starts = 0;
  before->OnNewPage = [&](TObject *) { ++starts; };
  Failing f;
  EXPECT_EQ(test::ThrownMessage([&] { q.SaveToStream(&f, aftPDF); }), "disk full");
  EXPECT_EQ(G_KDNPrinter, before);
  EXPECT_TRUE(q.Editor()->Dirty());
  // A good export after it works, and the printer of the process saw none of its pages.
  EXPECT_EQ(MediaBoxes(Export(q)).size(), 1u);
  EXPECT_EQ(G_KDNPrinter, before);
  EXPECT_EQ(starts, 0);
  before->OnNewPage = nullptr;
}

// Every page starts at the sheet's left edge: its text stands at its own left margin (72 points),
// whether it is narrower than the first page or than the document's last section.
TEST(QuorvelPdf, PagesOfDifferentWidthsKeepTheirMargins) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "poppler-utils");
  struct Case {
    double firstW, firstH, lastW, lastH;
    const char *boxes[2];
  } cases[] = {{792, 612, 612, 792, {"792x612", "612x792"}}, {612, 792, 792, 612, {"612x792", "792x612"}}};
  for (const Case &c : cases) {
    TQuorvel q;
    TKDNLogParas *paras = q.Editor()->Paras();
    paras->SetPlainText(u"first");
    paras->AppendPara(u"second");
    q.Editor()->SEP()->FPageWidth = c.lastW;
    q.Editor()->SEP()->FPageHeight = c.lastH;
    q.Editor()->SEP()->FMargLeft = 72;
    TKDNSEP *first = paras->GetParas(0)->AddSEP(q.Editor()->SEP(), nullptr, astNextPage);
    first->FPageWidth = c.firstW;
    first->FPageHeight = c.firstH;
    q.Editor()->SetDirty(true);
    const std::string pdf = Export(q);
    EXPECT_EQ(MediaBoxes(pdf), (std::vector<std::string>{c.boxes[0], c.boxes[1]}));
    const std::string file =
        (std::filesystem::temp_directory_path() / ("quorvel-widths-" + std::to_string(getpid()) + ".pdf")).string();
    std::ofstream(file, std::ios::binary) << pdf;
    const std::string html = test::CommandOutput("pdftotext -bbox '" + file + "' - 2>/dev/null");
    std::filesystem::remove(file);
    for (const char *word : {"first", "second"}) {
      std::smatch m;
      ASSERT_TRUE(
          std::regex_search(html, m, std::regex(std::string(R"re(<word xMin="([0-9.]+)"[^>]*>)re") + word + "<")))
          << html;
      EXPECT_NEAR(std::stod(m[1].str()), 72, 2) << word << " " << c.boxes[0];
    }
  }
}

// The words of pdftotext -bbox's output: text, left and right edge and top in points.
struct TBoxWord {
  std::string Text;
  double XMin, XMax, YMin, YMax;
};

std::vector<TBoxWord> BoxWords(const std::string &APdf) {
  const std::string file =
      (std::filesystem::temp_directory_path() / ("quorvel-words-" + std::to_string(getpid()) + ".pdf")).string();
  std::ofstream(file, std::ios::binary) << APdf;
  const std::string html = test::CommandOutput("pdftotext -bbox '" + file + "' - 2>/dev/null");
  std::filesystem::remove(file);
  std::vector<TBoxWord> words;
  static const std::regex word(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)"[^>]*>([^<]*)<)re");
  for (std::sregex_iterator i(html.begin(), html.end(), word), e; i != e; ++i)
    words.push_back({(*i)[5].str(), std::stod((*i)[1].str()), std::stod((*i)[3].str()), std::stod((*i)[2].str()),
                     std::stod((*i)[4].str())});
  return words;
}

// Right-to-left paragraphs with numbers between the words and a full stop at the end: every space
// is as wide as the others, a space of the paragraph's font, as LibreOffice sets them (3.5 to 3.9
// pt in Calibri). Before, in a font that lacks the script, a space beside a number or the full stop
// took the width of another face than the one its text was measured in (the space after a number
// 2.2 pt, the others 3.6 or 5.1); and in a font that kerns the script the PDF drew the shaped text
// at the font's own widths, wider than measured (the space after a word 0.6 pt short).
TEST(QuorvelPdf, RightToLeftSpacesAreAllAlike) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "pdftotext");
  TQuorvel q;
  const std::string docx = test::ReadFileBytes(test::DataFile("pdf-pictures/rtl_numbers.docx"));
  TMemoryStream in;
  in.WriteBuffer(docx.data(), static_cast<Integer>(docx.size()));
  in.SetPosition(0);
  q.LoadFromStream(&in, aftDOCX);
  const std::vector<TBoxWord> words = BoxWords(Export(q));
  // The lines in order: Hebrew and Arabic in Calibri, whose space at 16 pt is 3.62 pt, then in
  // Arial (its stand-in's space 4.45 pt).
  const double spaces[] = {3.62, 3.62, 4.45, 4.45};
  size_t line = 0, gaps = 0;
  for (size_t i = 1; i < words.size(); ++i) {
    if (std::abs(words[i].YMin - words[i - 1].YMin) > 1) {
      ++line;
      continue;
    }
    ASSERT_LT(line, std::size(spaces));
    SCOPED_TRACE(words[i - 1].Text + " | " + words[i].Text);
    EXPECT_NEAR(words[i].XMin - words[i - 1].XMax, spaces[line], 0.15);
    ++gaps;
  }
  EXPECT_EQ(gaps, 36u) << "four lines of ten words";
}

// Right-to-left runs are set in their complex-script size and bold (w:szCs, w:bCs), not the Latin
// ones (w:sz, w:b), as LibreOffice sets them: each line as wide as in LibreOffice's PDF
// (pdftotext -bbox, DejaVu Sans), and its words as tall beside the Latin line's as their size
// beside its 16 points. Before, every run was set at its Latin 16 points, and bold for w:b alone.
TEST(QuorvelPdf, RightToLeftRunsTakeTheirComplexScriptSizeAndBold) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "pdftotext");
  TQuorvel q;
  const std::string docx = test::ReadFileBytes(test::DataFile("pdf-pictures/rtl_sizes.docx"));
  TMemoryStream in;
  in.WriteBuffer(docx.data(), static_cast<Integer>(docx.size()));
  in.SetPosition(0);
  q.LoadFromStream(&in, aftDOCX);
  const std::vector<TBoxWord> words = BoxWords(Export(q));
  // LibreOffice's lines, from the left edge of the leftmost word to the right edge of the
  // rightmost, and the size they are set in.
  const struct {
    const char *What;
    double Width, Size;
  } lines[] = {
      {"Hebrew, complex 10 points", 251.88, 10},
      {"Arabic, complex 10 points", 233.63, 10},
      {"Hebrew, the default's complex 11 points", 277.12, 11},
      {"Hebrew, bold but not complex bold", 251.88, 10},
      {"Hebrew, complex bold", 276.61, 10},
      {"Latin, 16 points", 214.69, 16},
  };
  std::vector<std::vector<TBoxWord>> rows;
  for (const TBoxWord &w : words) {
    // The full stop after the Latin words stands apart (LibreOffice sets it at the complex size).
    if (w.Text == ".") continue;
    if (rows.empty() || std::abs(w.YMin - rows.back().back().YMin) > 1) rows.emplace_back();
    rows.back().push_back(w);
  }
  ASSERT_EQ(rows.size(), std::size(lines));
  const double latinHeight = rows.back().front().YMax - rows.back().front().YMin;
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(lines[i].What);
    double left = 1e9, right = 0;
    for (const TBoxWord &w : rows[i]) {
      left = std::min(left, w.XMin);
      right = std::max(right, w.XMax);
      EXPECT_NEAR((w.YMax - w.YMin) / latinHeight, lines[i].Size / 16, 0.02) << w.Text;
    }
    EXPECT_NEAR(right - left, lines[i].Width, lines[i].Width * 0.025);
  }
}

// A centred and a right-aligned paragraph with a large left indent in a one-cell table: their
// words stand between the indent and the cell's right edge, read back and after a DOCX round trip
// (before: the rows were centred in the whole cell shifted by the indent, past its right edge).
TEST(QuorvelPdf, AlignedTextWithAnIndentStaysInsideItsCell) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "pdftotext");
  for (const char *align : {"qc", "qr"}) {
    const std::string rtf = std::string(R"({\rtf1\ansi\deff0{\fonttbl{\f0 Liberation Sans;}})"
                                        R"(\paperw12240\paperh15840\margl1440\margr1440\margt1440\margb1440 )"
                                        R"(\trowd\trgaph0\trleft0\cellx8505\pard\intbl\)") +
                            align +
                            R"(\li5670\f0\fs24 Centred text in the rest\line second line\cell\row)"
                            R"(\pard\par})";
    for (bool roundTrip : {false, true}) {
      SCOPED_TRACE(std::string(align) + (roundTrip ? " after DOCX" : ""));
      TQuorvel q;
      TMemoryStream in;
      in.WriteBuffer(rtf.data(), static_cast<Integer>(rtf.size()));
      in.SetPosition(0);
      q.LoadFromStream(&in, aftRTF);
      if (roundTrip) {
        TMemoryStream docx;
        q.SaveToStream(&docx, aftDOCX);
        docx.SetPosition(0);
        q.LoadFromStream(&docx, aftDOCX);
      }
      const std::vector<TBoxWord> words = BoxWords(Export(q));
      int seen = 0;
      for (const TBoxWord &w : words) {
        if (w.Text != "Centred" && w.Text != "text" && w.Text != "in" && w.Text != "the" && w.Text != "rest" &&
            w.Text != "second" && w.Text != "line")
          continue;
        ++seen;
        // The indent starts at 72 + 283.5 points, the cell ends at 72 + 425.25.
        EXPECT_GE(w.XMin, 355.5 - 0.5) << w.Text;
        EXPECT_LE(w.XMax, 497.25 + 0.5) << w.Text;
      }
      EXPECT_EQ(seen, 7);
    }
  }
}

// The longest stretch of dark pixels in any one row of the first page, rendered by poppler at 100
// pixels per inch: a line across a text makes one as long as the text; letters alone make short
// ones.
int LongestDarkRun(const std::string &APdf) {
  const std::filesystem::path dir = test::FreshTestFolder("strike");
  const std::string pdf = (dir / "page.pdf").string(), out = (dir / "page").string();
  std::ofstream(pdf, std::ios::binary) << APdf;
  test::CommandOutput("pdftoppm -r 100 -gray -singlefile -f 1 -l 1 '" + pdf + "' '" + out + "'");
  const std::string pgm = test::ReadFileBytes(out + ".pgm");
  std::istringstream head(pgm);
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  head >> magic >> w >> h >> maxval;
  const size_t start = static_cast<size_t>(head.tellg()) + 1;
  if (magic != "P5" || w <= 0 || h <= 0 || pgm.size() < start + size_t(w) * h) return -1;
  int longest = 0;
  for (int y = 0; y < h; ++y) {
    int run = 0;
    for (int x = 0; x < w; ++x) {
      run = static_cast<uint8_t>(pgm[start + size_t(y) * w + x]) < 128 ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  return longest;
}

// The bands of rows across a page picture (each row's longest stretch of dark pixels at least
// AMinRun), rows from the top; ADark tells a pixel of row y, column x dark. A line across a text
// makes a band, letters alone none.
int LineBands(int AWidth, int AHeight, int AMinRun, const std::function<bool(int, int)> &ADark) {
  int bands = 0;
  bool inBand = false;
  for (int y = 0; y < AHeight; ++y) {
    int run = 0, longest = 0;
    for (int x = 0; x < AWidth; ++x) {
      run = ADark(x, y) ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    const bool line = longest >= AMinRun;
    if (line && !inBand) ++bands;
    inBand = line;
  }
  return bands;
}

// The line bands of the first page of APdf, rendered by poppler at 100 pixels per inch.
int PdfLineBands(const std::string &APdf, int AMinRun) {
  const std::filesystem::path dir = test::FreshTestFolder("dstrike");
  const std::string pdf = (dir / "page.pdf").string(), out = (dir / "page").string();
  std::ofstream(pdf, std::ios::binary) << APdf;
  test::CommandOutput("pdftoppm -r 100 -gray -singlefile -f 1 -l 1 '" + pdf + "' '" + out + "'");
  const std::string pgm = test::ReadFileBytes(out + ".pgm");
  std::istringstream head(pgm);
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  head >> magic >> w >> h >> maxval;
  const size_t start = static_cast<size_t>(head.tellg()) + 1;
  if (magic != "P5" || w <= 0 || h <= 0 || pgm.size() < start + size_t(w) * h) return -1;
  return LineBands(w, h, AMinRun,
                   [&](int x, int y) { return static_cast<uint8_t>(pgm[start + size_t(y) * w + x]) < 128; });
}

// A double strike-through is two lines across the text, in the PDF and in the page pictures, from
// RTF and through the DOCX and RTF writers; a single strike stays one line, plain text none
// (before: the double strike was dropped on reading, and no output drew it).
TEST(QuorvelPdf, DoubleStruckTextIsCrossedOutTwice) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftoppm"), "poppler-utils");
  const std::string rtfText = R"({\rtf1\ansi\deff0{\fonttbl{\f0 Liberation Sans;}}\pard\f0\fs48 )";
  struct Case {
    const char *Name;
    std::string Rtf;
    TKDNFileType RoundTrip;  // aftUnknown: none
    int Lines;
  } cases[] = {
      {"plain", rtfText + R"(strike strike strike\par})", aftUnknown, 0},
      {"single", rtfText + R"(\strike strike strike strike\strike0\par})", aftUnknown, 1},
      {"double", rtfText + R"(\striked1 strike strike strike\striked0\par})", aftUnknown, 2},
      {"double, DOCX", rtfText + R"(\striked1 strike strike strike\striked0\par})", aftDOCX, 2},
      {"double, RTF", rtfText + R"(\striked1 strike strike strike\striked0\par})", aftRTF, 2},
      {"double off", rtfText + R"(\striked1\striked0 strike strike strike\par})", aftUnknown, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    TQuorvel q;
    TMemoryStream in;
    in.WriteBuffer(c.Rtf.data(), static_cast<Integer>(c.Rtf.size()));
    in.SetPosition(0);
    q.LoadFromStream(&in, aftRTF);
    if (c.RoundTrip != aftUnknown) {
      TMemoryStream saved;
      q.SaveToStream(&saved, c.RoundTrip);
      saved.SetPosition(0);
      q.LoadFromStream(&saved, c.RoundTrip);
    }
    // The three words span about 300 pixels at 100 per inch, 290 at 96; letters make short rows.
    EXPECT_EQ(PdfLineBands(Export(q), 200), c.Lines) << "PDF";
    TKDNPagePictures pictures(q.Editor(), 96);
    Integer width = 0, height = 0;
    const std::vector<uint32_t> pixels = pictures.PagePixels(0, width, height);
    ASSERT_GT(width, 0);
    EXPECT_EQ(LineBands(width, height, 190,
                        [&](int x, int y) {
                          const uint32_t px = pixels[static_cast<size_t>(y) * width + x];
                          return ((px >> 16 & 0xFF) + (px >> 8 & 0xFF) + (px & 0xFF)) < 3 * 128;
                        }),
              c.Lines)
        << "page picture";
  }
}

// Struck text is crossed out in the PDF, whichever format said so (before: the PDF showed it
// plain, while the page pictures and printing drew the line).
TEST(QuorvelPdf, StruckTextIsCrossedOut) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftoppm"), "poppler-utils");
  const std::string rtfText = R"({\rtf1\ansi\deff0{\fonttbl{\f0 Liberation Sans;}}\pard\f0\fs48 )";
  struct Case {
    const char *Name;
    TKDNFileType Type;
    std::string Source;
    bool RoundTrip;  // through the DOCX writer and reader
    bool Struck;
  } cases[] = {
      {"plain", aftRTF, rtfText + R"(strike strike strike\par})", false, false},
      {"RTF", aftRTF, rtfText + R"(\strike strike strike strike\strike0\par})", false, true},
      {"DOCX", aftRTF, rtfText + R"(\strike strike strike strike\strike0\par})", true, true},
      {"HTML s", aftHTML, R"(<html><body><p style="font-size:24pt"><s>strike strike strike</s></p></body></html>)",
       false, true},
      {"CSS", aftHTML,
       R"(<html><body><p style="font-size:24pt;text-decoration:line-through">strike strike strike</p></body></html>)",
       false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    TQuorvel q;
    TMemoryStream in;
    in.WriteBuffer(c.Source.data(), static_cast<Integer>(c.Source.size()));
    in.SetPosition(0);
    q.LoadFromStream(&in, c.Type);
    if (c.RoundTrip) {
      TMemoryStream docx;
      q.SaveToStream(&docx, aftDOCX);
      docx.SetPosition(0);
      q.LoadFromStream(&docx, aftDOCX);
    }
    // The three words span about 300 pixels; a letter's longest dark row is a small part of that.
    const int longest = LongestDarkRun(Export(q));
    if (c.Struck)
      EXPECT_GT(longest, 200);
    else
      EXPECT_LT(longest, 60);
  }
}

}  // namespace
}  // namespace kdn
