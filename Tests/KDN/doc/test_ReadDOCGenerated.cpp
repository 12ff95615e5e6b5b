// Word 97-2003 files written by the tests' own writer (Tests/support/word97.py, the cases of
// Tests/data/doc/generated/word97_cases.py, made afresh for each run) are read as the writer put
// them: text, looks of runs, styles, tables, sections, notes, bookmarks and the summary's title
// and author, with strings of every slot large; and the files are sound for the outside readers
// too (python3-olefile's checks, LibreOffice's text), so that what the writer makes for the growth
// checks and budgets is a file as the word processor writes it, not one only our reader takes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "DocRead.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/Unicode.h"

using namespace kdn;
namespace fs = std::filesystem;

namespace {

const char *const kCases[] = {"looks", "pages", "notes", "tables", "sections", "slots"};

// The cases' files, written once a run into a folder of the test program's own.
const fs::path &Cases() {
  static const fs::path dir = [] {
    const fs::path d = fs::temp_directory_path() / ("quorvel-doc-generated-" + std::to_string(getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    test::CommandOutput("/usr/bin/python3 '" + test::DataFile("doc/generated/word97_cases.py").string() + "' '" +
                        d.string() + "' 2>&1");
    return d;
  }();
  return dir;
}

// "<b i SIZE FONT>" of a run, as the cases' script writes looks.
std::string Look(const TKDNCharRun *ARun) {
  const TKDNCHPX *x = ARun->CHPX();
  if (!x) return "<none>";
  std::ostringstream out;
  out << "<" << (x->GetBold() ? "b " : "") << (x->GetItalic() ? "i " : "") << x->GetSize() << " "
      << StringToUTF8(x->GetFontName()) << ">";
  return out.str();
}

// A paragraph's text in pieces of one look, each after its look; note references as "[footnote]"
// or "[endnote]". Without looks: its text alone, with no note marks.
std::string Pieces(TKDNLogPara *APara, bool ALooks) {
  std::string out, last;
  for (int r = 0; r < APara->Runs()->Count(); ++r) {
    TKDNCharRun *run = APara->Runs()->GetItems(r);
    if (auto *note = dynamic_cast<TKDNCharRunFootnote *>(run)) {
      if (ALooks) out += note->FIsEndnote ? "[endnote]" : "[footnote]";
      last.clear();
      continue;
    }
    if (run->Type_() != acrtText || run->GetText().empty()) continue;
    if (ALooks && Look(run) != last) out += last = Look(run);
    out += StringToUTF8(run->GetText());
  }
  return out;
}

std::string StyleName(TKDNLogPara *APara) {
  const TKDNPAPX *x = APara->PAPX();
  return x && x->GetStyle() ? StringToUTF8(x->GetStyle()->FName) : std::string("-");
}

// What the reader read, listed as the cases' script lists what it wrote.
std::string Listing(TKDNLogDocEditor &ADoc) {
  std::string out;
  if (const TKDNDocumentProperties *props = ADoc.DocumentProps()) {
    if (!props->FTitle.empty()) out += "title: " + StringToUTF8(props->FTitle) + "\n";
    if (!props->FAuthor.empty()) out += "author: " + StringToUTF8(props->FAuthor) + "\n";
  }
  for (int b = 0; ADoc.Bookmarks() && b < ADoc.Bookmarks()->Count(); ++b)
    out += "bookmark: " + StringToUTF8(ADoc.Bookmarks()->GetItems(b)->Name()) + "\n";
  TKDNLogParas *paras = ADoc.Paras();
  for (int i = 0; i < paras->Count(); ++i) {
    if (auto *table = dynamic_cast<TKDNTable *>(paras->GetItems(i))) {
      out += "table " + std::to_string(table->Count()) + "\n";
      for (int r = 0; r < table->Count(); ++r) {
        TKDNTableRow *row = table->GetRows(r);
        out += "row:";
        for (int c = 0; c < row->Count(); ++c) {
          std::string text;
          for (int p = 0; p < row->Cells(c)->Paras()->Count(); ++p)
            text += Pieces(row->Cells(c)->Paras()->GetParas(p), false);
          out += (c ? " | " : " ") + text;
        }
        out += "\n";
      }
      continue;
    }
    TKDNLogPara *para = paras->GetParas(i);
    // The empty paragraph the writer ends the text with after a section or a table is the file's,
    // not the cases': it has no runs of text.
    const std::string text = Pieces(para, true);
    if (text.empty() && i + 1 == paras->Count()) continue;
    out += std::string(para->SEP() ? "s " : "p ") + StyleName(para) + "|" + text + "\n";
  }
  for (auto [kind, notes] : {std::pair<const char *, TKDNLogDocEditor *>{"footnote", ADoc.Footnotes()},
                             std::pair<const char *, TKDNLogDocEditor *>{"endnote", ADoc.Endnotes()}}) {
    for (int i = 0; notes && i < notes->Paras()->Count(); ++i) {
      const std::string text = Pieces(notes->Paras()->GetParas(i), false);
      out += std::string(kind) + ": " + text.substr(std::min(text.size(), text.find_first_not_of(' '))) + "\n";
    }
  }
  return out;
}

std::vector<std::string> Words(const std::string &AText) {
  std::vector<std::string> out;
  // LibreOffice's text starts with a byte order mark.
  std::istringstream in(AText.rfind("\xEF\xBB\xBF", 0) == 0 ? AText.substr(3) : AText);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

}  // namespace

// Each case read as the writer put it. Shown failing: the writer's property pages pointing one
// word off, its notes' references one character late, or its table rows without their row-end
// properties each change the listing.
TEST(ReadDOCGenerated, ReadAsTheWriterPutThem) {
  KDN_REQUIRE_TOOL(test::HaveCommand("python3"), "python3");
  for (const char *name : kCases) {
    SCOPED_TRACE(name);
    const fs::path file = Cases() / (std::string(name) + ".doc");
    ASSERT_TRUE(fs::exists(file));
    const test::TDocRead read(file);
    const std::string want = test::ReadFileBytes(Cases() / (std::string(name) + ".expected.txt"));
    const std::string got = Listing(*read.Doc);
    // Whole listings of the large slots are too long to show: their first difference instead.
    if (got != want) {
      size_t at = 0;
      while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
      const size_t from = at < 200 ? 0 : at - 200;
      ADD_FAILURE() << "differs at byte " << at << " of " << want.size() << "\nread:  " << got.substr(from, 400)
                    << "\nwrote: " << want.substr(from, 400);
    }
  }
}

// The compound files are sound by python3-olefile's checks and our own of what it leaves
// unchecked (every sector chained or free, the directory's red-black trees in order).
TEST(ReadDOCGenerated, CompoundFilesAreSound) {
  KDN_REQUIRE_TOOL(test::HavePythonModule("olefile"), "python3-olefile");
  for (const char *name : kCases) {
    SCOPED_TRACE(name);
    const std::string listing = test::CommandOutput("/usr/bin/python3 '" +
                                                    test::DataFile("cfb/olefile_check.py").string() + "' '" +
                                                    (Cases() / (std::string(name) + ".doc")).string() + "' 2>&1");
    EXPECT_NE(listing.find("\nWordDocument\t"), std::string::npos) << listing;
    EXPECT_NE(listing.find("\n1Table\t"), std::string::npos) << listing;
    EXPECT_EQ(listing.substr(listing.size() >= 3 ? listing.size() - 3 : 0), "ok\n") << listing;
  }
}

// LibreOffice's text of each file has the words the writer put in its main text.
TEST(ReadDOCGenerated, LibreOfficeReadsTheSameWords) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  const fs::path dir = test::FreshTestFolder("quorvel-doc-generated-lo-");
  std::string files;
  for (const char *name : kCases) files += " '" + (Cases() / (std::string(name) + ".doc")).string() + "'";
  test::CommandOutput("cd '" + dir.string() + "' && timeout -k 10 300 soffice -env:UserInstallation=file://" +
                      (dir / "profile").string() + " --headless --norestore --convert-to txt:Text" + files +
                      " >/dev/null 2>&1");
  for (const char *name : kCases) {
    SCOPED_TRACE(name);
    const fs::path text = dir / (std::string(name) + ".txt");
    ASSERT_TRUE(fs::exists(text));
    const std::vector<std::string> got = Words(test::ReadFileBytes(text)),
                                   want = Words(test::ReadFileBytes(Cases() / (std::string(name) + ".words.txt")));
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want);
  }
}
