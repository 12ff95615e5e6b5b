// Every corpus DOCX, RTF and ODT document, as its reader loads it, saved as an HTML page: its
// pictures stand beside it and decode, the HTML reader reads it back with the document's words
// and tables, and what outside readers made of the pages (Tests/data/html-writer, re-made by
// make-oracles.sh there) agrees: tidy and a strict HTML5 parser find no error, and pandoc's plain
// text of each page has the document's words.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "../docx/DocxReadText.h"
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
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

// The texts compared: blanks for the brackets the page writes around a note's number, which
// would otherwise join the number to the word before it.
std::string Compared(std::string AText) {
  for (char &c : AText)
    if (c == '[' || c == ']') c = ' ';
  return test::NormaliseSpace(AText);
}

// Word F1 at or above which two texts count as the same.
constexpr double kF1 = 0.98;
// Shares measured when this test was last tuned, held by floors just under them: 227 of 228 pages
// read back alike, pandoc's text has the document's words for 225 of 228. The pages that differ:
//   rtfpipe-RtfPipe.Tests_Files_RtfParserTest_6.rtf  its text holds control characters (text in
//       another code page read as Windows-1252), which a page cannot hold: blanks stand there
//   pandoc-table_with_list_cell.docx, rtfpipe-RtfPipe.Tests_Files_rtf2xml_list_in_table.rtf
//       pandoc draws these tables as grids of text, with its own list markers inside the cells
constexpr double kReadBackFloor = 0.99;
constexpr double kPandocFloor = 0.98;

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
        // A note's number shows both in the text and in the note.
        case acrtFootnote:
        case acrtFootnoteRef:
          AText += ' ' + StringToUTF8(run->GetText()) + ' ';
          break;
        case acrtBreak:
          AText += '\n';
          break;
        default:
          break;
      }
    }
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
// markers it numbers items with (its own count, not the document's labels).
std::string WithoutPandocMarks(const std::string &AText) {
  static const std::regex alt(R"(\[Missing picture\])");
  static const std::regex marker(R"((^|\n)[ \t]*(?:[0-9]+[.)]|[A-Za-z][.)]|[ivxlcdmIVXLCDM]+[.)]|[-*+])[ \t]+)");
  return std::regex_replace(std::regex_replace(AText, alt, " "), marker, "$1");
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
    {"rtfpipe-RtfPipe.Tests_Files_RtfParserTest_fail_3.rtf", "damaged RTF that its reader refuses"}};

// Why each page's pictures may not all decode here (none so far).
const std::map<std::string, std::string> kPictureExcused = {};

TEST(HtmlWriteCorpus, EveryDocumentIsWrittenAndReadsBack) {
  KDN_REQUIRE_CORPUS();
  const auto pandoc = test::TextsByName(test::DataFile("html-writer/pandoc-texts.txt"));
  const char *keep = std::getenv("QUORVEL_HTML_WRITE_DIR");
  const fs::path root = keep ? fs::path(keep) : fs::temp_directory_path() / "quorvel-htmlw-corpus";
  int written = 0, readBack = 0, pandocSame = 0, pandocCompared = 0, pictures = 0;
  std::string readBackDiffers, pandocDiffers;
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
      TCounts backCounts;
      Count(back.Paras(), backCounts);
      std::string backText;
      AppendText(back.Paras(), backText);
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

      // pandoc's plain text of the page, as the oracle script kept it.
      // The script names each page by its folder and the extension in lower case.
      auto it = pandoc.find(std::string(kind) + "/" + file.stem().string() + "." + kind);
      if (it != pandoc.end()) {
        ++pandocCompared;
        const double p1 = test::WordF1(Compared(WithoutPandocMarks(it->second)), Compared(plain));
        if (p1 >= kF1)
          ++pandocSame;
        else
          pandocDiffers += "  " + name + " (F1 " + std::to_string(p1).substr(0, 5) + ")\n";
      }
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
  ASSERT_GT(pandocCompared, 200);
  const double pandocShare = static_cast<double>(pandocSame) / pandocCompared;
  std::printf("pandoc's text of the pages has the document's words in %d of %d (%.1f %%)\n%s", pandocSame,
              pandocCompared, pandocShare * 100, pandocDiffers.c_str());
  ::testing::Test::RecordProperty("pandoc_share_permille", static_cast<int>(pandocShare * 1000));
  EXPECT_GE(pandocShare, kPandocFloor) << pandocDiffers;
}

// Pages an outside checker finds fault with, each with the reason (none so far).
const std::map<std::string, std::string> kCheckerExcused = {};

TEST(HtmlWriteCorpus, TidyAndAStrictParserAcceptEveryPage) {
  std::istringstream lines(test::ReadFileBytes(test::DataFile("html-writer/checker-verdicts.txt")));
  std::string line, failing;
  int pages = 0;
  std::getline(lines, line);  // the heading
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    ++pages;
    const std::string name = line.substr(0, line.find(' '));
    if ((line.find(" tidy=ok") == std::string::npos || line.find(" html5lib=ok") == std::string::npos) &&
        !kCheckerExcused.count(name))
      failing += line + "\n";
  }
  EXPECT_GT(pages, 200);
  EXPECT_TRUE(failing.empty()) << failing;
}

}  // namespace
}  // namespace kdn
