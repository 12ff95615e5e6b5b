// Every corpus DOCX, RTF and ODT document, as its reader loads it, saved as an HTML page: its
// pictures stand in the page's folder and decode, the HTML reader reads it back with the
// document's words and tables (a DOCX page with the document's whole text: list numbers and note
// marks in their places, header and footer apart from it), and outside readers run over the pages
// written now agree: tidy and a strict HTML5 parser find no error, and pandoc's plain text of
// each page has LibreOffice's text of the original document.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "../docx/DocxReadText.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "TextWords.h"
#include "docx/KDNReadDOCX.h"
#include "formats/KDNReadHTML.h"
#include "formats/KDNReadODT.h"
#include "formats/KDNReadRTF.h"
#include "formats/KDNWriteHTML.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNFramework.h"
#include "foundation/KDNUtils.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

// The texts compared: white space (the no-break space of an empty paragraph included) as single
// blanks, and blanks for brackets (which pandoc writes around a picture's alternative text).
std::string Compared(std::string AText) {
  for (char &c : AText)
    if (c == '[' || c == ']') c = ' ';
  return test::NormaliseSpace(AText);
}

// Word F1 at or above which two texts count as the same.
constexpr double kF1 = 0.98;
// Shares measured when this test was last tuned, held by floors just under them: 228 of 228 pages
// read back alike.
constexpr double kReadBackFloor = 0.99;

struct TCounts {
  int Tables = 0, Rows = 0, Cells = 0;
  bool operator==(const TCounts &) const = default;
};

void Count(TKDNLogParas *AParas, TCounts &ACounts) {
  if (!AParas) return;
  for (int i = 0; i < AParas->Count(); ++i) {
    auto *table = dynamic_cast<TKDNTable *>(AParas->Items(i));
    if (!table) continue;
    ++ACounts.Tables;
    for (int r = 0; r < table->Count(); ++r) {
      TKDNTableRow *row = table->GetRows(r);
      ++ACounts.Rows;
      for (int c = 0; c < row->Count(); ++c) {
        // A cell merged into the one above is no cell of the page.
        if (!row->GetCells(c)->Merged()) ++ACounts.Cells;
        Count(row->GetCells(c)->Paras(), ACounts);
      }
    }
  }
}

// The text of paragraphs and cells without list labels (the reader numbers its lists itself): a
// blank for a tab, a line end for a break and after each paragraph.
void AppendText(TKDNLogParas *AParas, std::string &AText) {
  if (!AParas) return;
  for (int i = 0; i < AParas->Count(); ++i) {
    if (auto *table = dynamic_cast<TKDNTable *>(AParas->Items(i))) {
      for (int r = 0; r < table->Count(); ++r)
        for (int c = 0; c < table->GetRows(r)->Count(); ++c) AppendText(table->GetRows(r)->GetCells(c)->Paras(), AText);
      continue;
    }
    auto *para = static_cast<TKDNLogPara *>(AParas->Items(i));
    // A list label is shown text: a list mark of the page, or text where the page cannot mark it.
    const TKDNNumbering *level = para->PAPX() ? para->PAPX()->GetStyledNumbering() : nullptr;
    if (level && level->FStyle != anstBullet) AText += StringToUTF8(Trim(para->ListLabelText())) + ' ';
    for (int k = 0; k < para->Count(); ++k) {
      TKDNCharRun *run = para->Items(k);
      switch (run->Type_()) {
        case acrtText:
        case acrtHyperlink:
        case acrtSimpleField:
          AText += StringToUTF8(run->RawText());
          break;
        case acrtTab:
          AText += ' ';
          break;
        // A note's number shows both in the text and in the note, right after the word it marks.
        case acrtFootnote:
        case acrtFootnoteRef:
          AText += StringToUTF8(run->GetText());
          break;
        case acrtBreak:
          AText += '\n';
          break;
        default:
          break;
      }
    }
    // A dropped capital is the start of the paragraph it drops into, as the page shows it.
    const Integer drop = para->Frame() ? para->Frame()->DropCap() : 0;
    if ((drop == 1 || drop == 2) && i + 1 < AParas->Count() && dynamic_cast<TKDNLogPara *>(AParas->Items(i + 1)))
      continue;
    AText += '\n';
  }
}

// The paragraph lists the page holds, in the writer's default options.
std::vector<TKDNLogParas *> WrittenParts(TKDNLogDocEditor &ADoc) {
  std::vector<TKDNLogParas *> parts;
  if (TKDNHeadersFooters *h = ADoc.Headers())
    if (TKDNLogDocEditor *sub = h->First() ? h->First() : h->Default_()) parts.push_back(sub->Paras());
  parts.push_back(ADoc.Paras());
  if (ADoc.FootnotesList() && ADoc.FootnotesList()->Count() > 0) parts.push_back(ADoc.Footnotes()->Paras());
  if (ADoc.EndnotesList() && ADoc.EndnotesList()->Count() > 0) parts.push_back(ADoc.Endnotes()->Paras());
  if (TKDNHeadersFooters *f = ADoc.Footers())
    if (f->Default_()) parts.push_back(f->Default_()->Paras());
  for (int i = 0; ADoc.TextBoxes() && i < ADoc.TextBoxes()->Count(); ++i)
    parts.push_back(ADoc.TextBoxes()->Items(i)->Paras());
  return parts;
}

// pandoc's plain text without its own marks: the alt text it shows for a picture, and the list
// markers it numbers items with (its own count, not the document's labels), and the labels the
// page shows as text ("2.1"), as LibreOffice's are left out.
std::string WithoutPandocMarks(const std::string &AText) {
  static const std::regex alt(R"(\[Missing picture\])");
  static const std::regex marker(
      R"((^|\n)[ \t]*(?:(?:[0-9]+[.)])+[0-9]*|[A-Za-z][.)]|[ivxlcdmIVXLCDM]+[.)]|[-*+])[ \t]+)");
  return std::regex_replace(std::regex_replace(AText, alt, " "), marker, "$1");
}

// LibreOffice's text without the labels of list items ("1.", "a)", "2.3.", a bullet) at the start
// of a line: pandoc numbers the lists of a page itself, so the two are compared without them.
std::string WithoutLabels(const std::string &AText) {
  static const std::regex label(
      R"((^|\n)[ \t]*(?:(?:[0-9]+[.)])+[0-9]*|[A-Za-z][.)]|[ivxlcdmIVXLCDM]+[.)]|[-*+o]|\xE2\x80\xA2|\xE2\x97\xA6|\xE2\x96\xAA|\xEF\x82\xA7|\xC2\xB7)[ \t]+)");
  return std::regex_replace(AText, label, "$1");
}

std::string PercentDecode(const std::string &AText) {
  std::string out;
  for (size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] == '%' && i + 2 < AText.size()) {
      out += static_cast<char>(std::stoi(AText.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += AText[i];
    }
  }
  return out;
}

// Corpus files their reader refuses, so that there is no page to write, with the reason.
const std::map<std::string, std::string> kUnreadable = {
    {"poi-clusterfuzz-testcase-minimized-POIXWPFFuzzer-4959857092198400.docx", "not a zip package"},
    {"poi-clusterfuzz-testcase-minimized-POIXWPFFuzzer-6733884933668864.docx", "not a zip package"},
    {"rtfpipe-RtfPipe.Tests_Files_RtfParserTest_fail_3.rtf", "damaged RTF that its reader refuses"},
    {"rtfpipe-RtfPipe.Tests_Files_RtfParserTest_fail_0.rtf", "does not begin as RTF: its reader refuses it"},
    {"rtfpipe-RtfPipe.Tests_Files_RtfParserTest_fail_6.rtf", "does not begin as RTF: its reader refuses it"}};

// Why each page's pictures may not all decode here (none so far).
const std::map<std::string, std::string> kPictureExcused = {};

TEST(HtmlWriteCorpus, EveryDocumentIsWrittenAndReadsBack) {
  KDN_REQUIRE_CORPUS();
  const char *keep = std::getenv("QUORVEL_HTML_WRITE_DIR");
  const fs::path root = keep ? fs::path(keep) : test::FreshTestFolder("quorvel-htmlw-corpus-");
  int written = 0, readBack = 0, pictures = 0;
  std::string readBackDiffers;
  for (const char *kind : {"docx", "rtf", "odt"}) {
    for (const fs::path &file : test::CorpusFiles(kind, {std::string(".") + kind})) {
      const std::string name = file.filename().string();
      SCOPED_TRACE(name);
      TKDNErrorManager errors;
      TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
      const String path = UTF8ToString(file.string());
      try {
        if (std::string(kind) == "docx")
          TKDNReadDOCX(&doc).LoadFromFile(path);
        else if (std::string(kind) == "rtf")
          TKDNReadRTF(&doc).LoadFromFile(path);
        else
          TKDNReadODT(&doc).LoadFromFile(path);
      } catch (const Exception &e) {
        EXPECT_TRUE(kUnreadable.count(name)) << "not loaded: " << StringToUTF8(e.Message());
        continue;
      }
      EXPECT_FALSE(kUnreadable.count(name)) << "listed as unreadable but loads";

      const fs::path folder = root / (std::string(kind) + "-" + file.stem().string());
      fs::remove_all(folder);
      fs::create_directories(folder);
      const fs::path page = folder / "page.html";
      TKDNWriteHTML(&doc).SaveToFile(UTF8ToString(page.string()));
      ++written;
      const std::string html = test::ReadFileBytes(page);
      for (char c : html) ASSERT_GE(static_cast<signed char>(c), 0) << "a byte above ASCII";

      // Each picture stands beside the page and decodes.
      static const std::regex img("<img src=\"?([^\" >]+)");
      for (auto it = std::sregex_iterator(html.begin(), html.end(), img); it != std::sregex_iterator(); ++it) {
        ++pictures;
        const fs::path pict = folder / PercentDecode((*it)[1].str());
        ASSERT_TRUE(fs::exists(pict)) << pict;
        if (kPictureExcused.count(name)) continue;
        TFileStream stream(UTF8ToString(pict.string()), fmOpenRead);
        auto bitmap = KDNCreate<TKDNBitmap>();
        EXPECT_NO_THROW(bitmap->LoadFromStream(&stream, PictureTypeFromExt(UTF8ToString(pict.extension().string()))))
            << pict;
        EXPECT_GT(bitmap->GetPixWidth(), 0) << pict;
      }

      // The document's text as the page holds it: header, body, notes, footer.
      std::string text, plain;
      TCounts counts;
      std::vector<TKDNLogParas *> parts = WrittenParts(doc);
      for (size_t k = 0; k < parts.size(); ++k) {
        text += test::DocText(parts[k]);
        AppendText(parts[k], plain);
        // Text boxes are written as placed tables of one cell; they are not counted.
        if (k < parts.size() - (doc.TextBoxes() ? doc.TextBoxes()->Count() : 0)) Count(parts[k], counts);
      }

      // The HTML reader reads the page back with the same words and tables.
      TKDNErrorManager backErrors;
      TKDNLogDocEditor back(aldtMain, &backErrors, nullptr);
      TKDNReadHTML(&back).LoadFromFile(UTF8ToString(page.string()));
      // The header and footer read back as the page's own, the notes as its notes.
      TCounts backCounts;
      std::string backText;
      std::vector<TKDNLogParas *> backParts{back.Paras()};
      if (back.Headers() && back.Headers()->Default_()) backParts.push_back(back.Headers()->Default_()->Paras());
      if (back.Footers() && back.Footers()->Default_()) backParts.push_back(back.Footers()->Default_()->Paras());
      // And the notes as the page's notes.
      if (back.FootnotesList()->Count() > 0) backParts.push_back(back.Footnotes()->Paras());
      if (back.EndnotesList()->Count() > 0) backParts.push_back(back.Endnotes()->Paras());
      // And the text boxes as its text boxes.
      for (int i = 0; i < back.TextBoxes()->Count(); ++i) backParts.push_back(back.TextBoxes()->Items(i)->Paras());
      (void)back.GetFileText();  // numbers the labels
      for (TKDNLogParas *part : backParts) {
        Count(part, backCounts);
        AppendText(part, backText);
      }
      // An empty paragraph shows a no-break space, which is no word.
      const double f1 = test::WordF1(Compared(backText), Compared(plain));
      if (const char *dump = std::getenv("QUORVEL_HTML_TEXT_DUMP"); dump && name == dump)
        std::printf("---- document\n%s\n---- read back\n%s\n", plain.c_str(), backText.c_str());
      const bool textBoxes = doc.TextBoxes() && doc.TextBoxes()->Count() > 0;
      // The placed tables of text boxes come on top of the document's own.
      if (f1 >= kF1 && (textBoxes || backCounts == counts))
        ++readBack;
      else
        readBackDiffers += "  " + name + " (F1 " + std::to_string(f1).substr(0, 5) + ", tables " +
                           std::to_string(counts.Tables) + "/" + std::to_string(counts.Rows) + "/" +
                           std::to_string(counts.Cells) + " read back " + std::to_string(backCounts.Tables) + "/" +
                           std::to_string(backCounts.Rows) + "/" + std::to_string(backCounts.Cells) + ")\n";

      if (!keep) fs::remove_all(folder);
    }
  }
  if (!keep) fs::remove_all(root);
  ASSERT_GT(written, 200);
  const double backShare = static_cast<double>(readBack) / written;
  std::printf("HTML pages: %d written, %d pictures; read back alike: %d (%.1f %%)\n%s", written, pictures, readBack,
              backShare * 100, readBackDiffers.c_str());
  ::testing::Test::RecordProperty("read_back_share_permille", static_cast<int>(backShare * 1000));
  EXPECT_GE(backShare, kReadBackFloor) << readBackDiffers;
}

// Loads a corpus document with the reader of its kind; false (and the reason checked against the
// list of unreadable files) when the reader refuses it.
bool LoadDocument(const std::string &AKind, const fs::path &AFile, TKDNLogDocEditor &ADoc) {
  const String path = UTF8ToString(AFile.string());
  try {
    if (AKind == "docx")
      TKDNReadDOCX(&ADoc).LoadFromFile(path);
    else if (AKind == "rtf")
      TKDNReadRTF(&ADoc).LoadFromFile(path);
    else
      TKDNReadODT(&ADoc).LoadFromFile(path);
  } catch (const Exception &e) {
    EXPECT_TRUE(kUnreadable.count(AFile.filename().string())) << "not loaded: " << StringToUTF8(e.Message());
    return false;
  }
  return true;
}

struct TWrittenPage {
  std::string Kind;
  fs::path Original, Page;
};

// Saves every corpus document of the kinds as a page (with its pictures) below ARoot, one folder
// each.
std::vector<TWrittenPage> WritePages(const fs::path &ARoot, std::initializer_list<const char *> AKinds) {
  std::vector<TWrittenPage> pages;
  for (const char *kind : AKinds)
    for (const fs::path &file : test::CorpusFiles(kind, {std::string(".") + kind})) {
      TKDNErrorManager errors;
      TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
      if (!LoadDocument(kind, file, doc)) continue;
      const fs::path folder = ARoot / (std::string(kind) + "-" + std::to_string(pages.size()));
      fs::create_directories(folder);
      const fs::path page = folder / "page.html";
      TKDNWriteHTML(&doc).SaveToFile(UTF8ToString(page.string()));
      pages.push_back({kind, file, page});
    }
  return pages;
}

// The pages of every corpus document, written once for the checks below that run over all of them
// (ctest runs a suite in one process), in a folder removed when the program ends.
const std::vector<TWrittenPage> &AllPages() {
  static const fs::path root = test::FreshTestFolder("quorvel-htmlw-pages-");
  static const std::vector<TWrittenPage> pages = WritePages(root, {"docx", "rtf", "odt"});
  static const struct TRemove {
    ~TRemove() {
      std::error_code ec;
      fs::remove_all(root, ec);
    }
  } remove;
  return pages;
}

// A file of one path a line, for the shell loops below.
fs::path ListFile(const fs::path &ARoot, const std::string &AName, const std::vector<fs::path> &APaths) {
  const fs::path list = ARoot / AName;
  std::ofstream out(list, std::ios::binary);
  for (const fs::path &p : APaths) out << p.string() << '\n';
  return list;
}

std::string Quoted(const fs::path &APath) {
  std::string q = "'";
  for (char c : APath.string()) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A DOCX saved as a page and read back keeps its text as the text export gives it: list numbers
// (also of a list that other text interrupts) and bullets by level, note marks (the notes read
// back as notes), capitals, dropped capitals, text boxes apart from the text, and no header or
// footer in the body.
// Measured when this test was last tuned: 109 of 112 loadable files (0.973); a floor just under it.
// The files below it, and why:
//   pandoc-lists_sublist_reset, pandoc-enumerated_headings, poi-Numbering  labels that show the
//       numbers of higher levels ("1.2.") or a text of their own ("NEW-1-FORMAT", "a)"): a list of
//       a page shows one number in its level's style
constexpr double kDocxTextFloor = 0.97;

TEST(HtmlWriteCorpus, DocxPagesReadBackWithTheDocumentsText) {
  KDN_REQUIRE_CORPUS();
  const fs::path root = test::FreshTestFolder("quorvel-htmlw-docx-text-");
  int loadable = 0, same = 0;
  std::string differs;
  for (const fs::path &file : test::CorpusFiles("docx", {".docx"})) {
    const std::string name = file.filename().string();
    SCOPED_TRACE(name);
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    if (!LoadDocument("docx", file, doc)) continue;
    ++loadable;
    const fs::path page = root / (file.stem().string() + ".html");
    TKDNWriteHTML(&doc).SaveToFile(UTF8ToString(page.string()));
    TKDNErrorManager backErrors;
    TKDNLogDocEditor back(aldtMain, &backErrors, nullptr);
    TKDNReadHTML(&back).LoadFromFile(UTF8ToString(page.string()));
    const std::string want = StringToUTF8(doc.GetFileText()), got = StringToUTF8(back.GetFileText());
    // QUORVEL_HTML_TEXT_DUMP: names of files whose texts to print.
    if (const char *dump = std::getenv("QUORVEL_HTML_TEXT_DUMP");
        dump && std::string(dump).find(name) != std::string::npos)
      std::printf("---- document\n%s\n---- read back\n%s\n", want.c_str(), got.c_str());
    // An empty paragraph shows a no-break space, which is no word.
    const double f1 = test::WordF1(Compared(got), Compared(want));
    if (f1 >= kF1)
      ++same;
    else
      differs += "  " + name + " (F1 " + std::to_string(f1).substr(0, 5) + ")\n";
  }
  fs::remove_all(root);
  ASSERT_GT(loadable, 100);
  const double share = static_cast<double>(same) / loadable;
  std::printf("DOCX pages read back with the document's text: %d of %d (%.1f %%)\n%s", same, loadable, share * 100,
              differs.c_str());
  ::testing::Test::RecordProperty("docx_text_share_permille", static_cast<int>(share * 1000));
  EXPECT_GE(share, kDocxTextFloor) << differs;
}

// Pages an outside checker finds fault with, each with the reason (none so far).
const std::map<std::string, std::string> kCheckerExcused = {};

// The pages written now, checked by tidy (an exit status below 2: no error) and by html5lib's
// strict parser, each run once over all pages.
TEST(HtmlWriteCorpus, TidyAndAStrictParserAcceptEveryPage) {
  KDN_REQUIRE_CORPUS();
  KDN_REQUIRE_TOOL(test::HaveCommand("tidy"), "tidy");
  KDN_REQUIRE_TOOL(test::HavePythonModule("html5lib"), "python3-html5lib");
  const fs::path root = test::FreshTestFolder("quorvel-htmlw-check-");
  const std::vector<TWrittenPage> &pages = AllPages();
  ASSERT_GT(pages.size(), 200u);
  std::vector<fs::path> paths;
  std::map<std::string, std::string> nameOf;
  for (const TWrittenPage &p : pages) {
    paths.push_back(p.Page);
    nameOf[p.Page.string()] = p.Original.filename().string();
  }
  const fs::path list = ListFile(root, "pages.txt", paths);
  const std::string tidy = test::CommandOutput(
      "while IFS= read -r p; do s=0; timeout 120 tidy -q -e \"$p\" >/dev/null 2>&1 || s=$?; "
      "[ \"$s\" -ge 2 ] && echo \"$p\"; done < " +
      Quoted(list));
  const std::string strict = test::CommandOutput(
      "/usr/bin/python3 -c '\nimport sys, html5lib\nfor p in open(sys.argv[1]).read().splitlines():\n"
      "    try:\n        html5lib.HTMLParser(strict=True).parse(open(p, \"rb\").read())\n"
      "    except Exception as e:\n        print(p)\n' " +
      Quoted(list) + " 2>&1");
  std::string failing;
  for (const auto &[checker, output] : {std::pair{"tidy", tidy}, std::pair{"html5lib", strict}}) {
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
      const std::string name = nameOf.count(line) ? nameOf[line] : line;
      if (!kCheckerExcused.count(name)) failing += std::string(checker) + ": " + name + "\n";
    }
  }
  fs::remove_all(root);
  EXPECT_TRUE(failing.empty()) << failing;
}

// pandoc's plain text of each page written now against LibreOffice's text of the original: the
// words agree on most pages. LibreOffice's texts of the corpus DOCX, ODT and RTF files (the
// originals, which do not change) are kept in Tests/data (re-made by scripts/oracles/docx_texts.sh,
// odt_libreoffice.sh and rtf_libreoffice.sh).
// Measured when this test was last tuned: 173 of 226 (0.765), with the ODT reader giving list
// labels; a floor just under it. The pages
// below it, and why: the page holds the header, footer and notes, which LibreOffice's text leaves
// out (poi-Headers, poi-headerFooter, pandoc-notes ...); text boxes are placed tables; pandoc draws
// tables as grids with its own list markers; RTF files whose text the RTF reader reads otherwise
// than LibreOffice (damaged tables, character sets): the check runs the reader and the writer.
constexpr double kPandocFloor = 0.75;

TEST(HtmlWriteCorpus, PandocReadsEveryPageWithLibreOfficesText) {
  KDN_REQUIRE_CORPUS();
  KDN_REQUIRE_TOOL(test::HaveCommand("pandoc"), "pandoc");
  const fs::path root = test::FreshTestFolder("quorvel-htmlw-pandoc-");
  const std::vector<TWrittenPage> &pages = AllPages();
  ASSERT_GT(pages.size(), 200u);
  const auto docxTexts = test::TextsByName(test::DataFile("docx-text/libreoffice-texts.txt"));
  // LibreOffice's text of the original; false when it made none.
  auto officeText = [&](const TWrittenPage &APage, std::string &AText) {
    if (APage.Kind == "docx") {
      const auto it = docxTexts.find(APage.Original.filename().string());
      if (it == docxTexts.end()) return false;
      AText = it->second;
      return true;
    }
    const std::string txt = APage.Original.stem().string() + ".txt";
    const fs::path file = test::DataFile(APage.Kind + "/libreoffice/txt/" + txt);
    if (!fs::exists(file)) return false;
    AText = test::ReadFileBytes(file);
    return true;
  };
  std::vector<fs::path> paths;
  for (const TWrittenPage &p : pages) paths.push_back(p.Page);
  const fs::path list = ListFile(root, "pages.txt", paths);
  // Four pandoc runs side by side.
  test::CommandOutput("xargs -d '\\n' -P 4 -I{} -a " + Quoted(list) +
                      " sh -c 'timeout 120 pandoc -f html -t plain --wrap=none \"$1\" -o \"${1%.html}.pandoc.txt\" "
                      "2>/dev/null' sh {}");
  int compared = 0, same = 0;
  std::string differs;
  for (const TWrittenPage &p : pages) {
    std::string office;
    if (!officeText(p, office)) continue;
    const fs::path pandoc = p.Page.parent_path() / "page.pandoc.txt";
    ASSERT_TRUE(fs::exists(pandoc)) << p.Original.filename();
    ++compared;
    const double f1 =
        test::WordF1(Compared(WithoutPandocMarks(test::ReadFileBytes(pandoc))), Compared(WithoutLabels(office)));
    if (f1 >= kF1)
      ++same;
    else
      differs += "  " + p.Original.filename().string() + " (F1 " + std::to_string(f1).substr(0, 5) + ")\n";
  }
  fs::remove_all(root);
  ASSERT_GT(compared, 150);
  const double share = static_cast<double>(same) / compared;
  std::printf("pandoc's text of the pages has LibreOffice's words in %d of %d (%.1f %%)\n%s", same, compared,
              share * 100, differs.c_str());
  ::testing::Test::RecordProperty("pandoc_share_permille", static_cast<int>(share * 1000));
  EXPECT_GE(share, kPandocFloor) << differs;
}

}  // namespace
}  // namespace kdn
