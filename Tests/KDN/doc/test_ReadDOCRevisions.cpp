// Tracked changes of Word 97-2003 files: LibreOffice's file of a document with three deletions and
// two insertions by two authors (Tests/data/doc/make_tracked_changes.py) reads with the deleted
// words marked deleted and the inserted ones inserted, each with its author and date; our DOCX of
// it, read by LibreOffice, holds the same changes. So do paragraph marks deleted and inserted
// (Tests/data/doc/make_tracked_marks.py).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "DocRead.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "doc/KDNReadDOC.h"
#include "docx/KDNWriteDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/DateUtils.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

using namespace kdn;
namespace fs = std::filesystem;

namespace {

// One stretch of text: "live", or the kind of its change with its author and its date as
// "YYYY-MM-DD hh:mm".
struct TChange {
  std::string Kind, Author, Date, Text;
  bool operator==(const TChange &) const = default;
};

std::ostream &operator<<(std::ostream &AOut, const TChange &AChange) {
  return AOut << AChange.Kind << " [" << AChange.Author << " " << AChange.Date << "] \"" << AChange.Text << "\"";
}

// What the changed document says, as the fixture's script wrote it.
const std::vector<TChange> kWant = {
    {"live", "", "", "Opening words "},
    {"deletion", "Ann Writer", "2024-03-05 10:20", "removedAlpha "},
    {"live", "", "", "stay. "},
    {"insertion", "Bob Editor", "2024-03-06 11:30", "insertedDelta "},
    {"live", "", "", "Middle "},
    {"deletion", "Bob Editor", "2024-03-07 12:40", "removedBravo "},
    {"live", "", "", "words stay."},
    {"live", "", "", "Closing "},
    {"insertion", "Ann Writer", "2024-03-08 13:50", "insertedEcho "},
    {"live", "", "", "words "},
    {"deletion", "Ann Writer", "2024-03-09 14:00", "removedCharlie "},
    {"live", "", "", "stay."},
};

// The runs of the main text as stretches, those of one kind, author and date joined.
std::vector<TChange> OurChanges(TKDNLogDocEditor &ADoc) {
  std::vector<TChange> out;
  for (int p = 0; p < ADoc.Paras()->Count(); ++p) {
    TKDNLogPara *para = ADoc.Paras()->GetParas(p);
    if (!para) continue;
    bool first = true;
    for (int r = 0; r < para->Runs()->Count(); ++r) {
      TKDNCharRun *run = para->Runs()->GetItems(r);
      std::string text = StringToUTF8(run->GetText());
      while (!text.empty() && text.back() == '\r') text.pop_back();
      if (text.empty()) continue;
      TChange c{"live", "", "", text};
      if (TKDNRevisionData *rev = run->Revision()) {
        c.Kind = rev->FRevType == artDelete ? "deletion" : rev->FRevType == artInsert ? "insertion" : "other";
        c.Author = StringToUTF8(rev->FAuthor);
        c.Date = StringToUTF8(FormatDateTime(u"yyyy-mm-dd hh:nn", rev->FDate));
      }
      if (!first && !out.empty() && out.back().Kind == c.Kind && out.back().Author == c.Author &&
          out.back().Date == c.Date)
        out.back().Text += c.Text;
      else
        out.push_back(c);
      first = false;
    }
  }
  return out;
}

// LibreOffice's flat text document of a file.
std::string LibreOfficeXml(const fs::path &AFile, const fs::path &AWork) {
  const std::string profile = " -env:UserInstallation=file://" + (AWork / "profile").string();
  test::CommandOutput("timeout -k 10 300 soffice" + profile + " --headless --norestore --convert-to fodt --outdir '" +
                      (AWork / "lo").string() + "' '" + AFile.string() + "' >/dev/null 2>&1");
  return test::ReadFileBytes(AWork / "lo" / (AFile.stem().string() + ".fodt"));
}

// The changes of a flat text document by their ids: kind, author and date.
struct TRegion {
  std::string Kind, Author, Date;
};

std::map<std::string, TRegion> Regions(const std::string &AXml) {
  std::map<std::string, TRegion> regions;
  const std::regex region(
      "<text:changed-region[^>]*text:id=\"([^\"]+)\"[^>]*>\\s*<text:(insertion|deletion)>\\s*<office:change-info>\\s*"
      "<dc:creator>([^<]*)</dc:creator>\\s*<dc:date>([0-9-]+)T([0-9]+:[0-9]+)");
  for (std::sregex_iterator it(AXml.begin(), AXml.end(), region), end; it != end; ++it)
    regions[(*it)[1]] = {(*it)[2], (*it)[3], (*it)[4].str() + " " + (*it)[5].str()};
  return regions;
}

// LibreOffice's reading of a file: each paragraph's stretches, the changed ones with the kind,
// author and date of their change.
std::vector<TChange> LibreOfficeChanges(const fs::path &AFile, const fs::path &AWork) {
  const std::string xml = LibreOfficeXml(AFile, AWork);
  std::map<std::string, TRegion> regions = Regions(xml);
  std::vector<TChange> out;
  const std::regex para("<text:p[^>]*>(.*?)</text:p>");
  const std::regex piece("<text:change-start text:change-id=\"([^\"]+)\"/>|<text:change-end[^>]*/>|<[^>]*>|[^<]+");
  const size_t body = xml.find("<office:text");
  for (std::sregex_iterator p(xml.begin() + static_cast<std::ptrdiff_t>(body), xml.end(), para), end; p != end; ++p) {
    const std::string inner = (*p)[1];
    TChange open{"live", "", "", ""};
    auto flush = [&] {
      if (!open.Text.empty()) out.push_back(open);
      open.Text.clear();
    };
    for (std::sregex_iterator q(inner.begin(), inner.end(), piece); q != end; ++q) {
      const std::string s = (*q)[0];
      if (s.rfind("<text:change-start", 0) == 0) {
        flush();
        const TRegion &r = regions[(*q)[1]];
        open = {r.Kind, r.Author, r.Date, ""};
      } else if (s.rfind("<text:change-end", 0) == 0) {
        flush();
        open = {"live", "", "", ""};
      } else if (s[0] != '<') {
        open.Text += s;
      }
    }
    flush();
  }
  return out;
}

}  // namespace

TEST(ReadDOCRevisions, DeletedAndInsertedRunsAreTrackedChanges) {
  test::TDocRead read(test::DataFile("doc/tracked-changes.doc"));
  TKDNLogDocEditor &doc = *read.Doc;
  EXPECT_EQ(OurChanges(doc), kWant);
}

TEST(ReadDOCRevisions, OurDocxOfItHoldsTheChangesForLibreOffice) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  const fs::path dir = test::FreshTestFolder("quorvel-doc-revisions-");
  test::TDocRead read(test::DataFile("doc/tracked-changes.doc"));
  TKDNLogDocEditor &doc = *read.Doc;
  const fs::path ours = dir / "ours.docx";
  TKDNWriteDOCX(&doc).SaveToFile(UTF8ToString(ours.string()));
  EXPECT_EQ(LibreOfficeChanges(ours, dir), kWant);
  fs::remove_all(dir);
}

namespace {

// Each paragraph's text with the change of its mark: "live", or its kind, author and date.
// LibreOffice's file of paragraphs whose marks were deleted and inserted
// (Tests/data/doc/make_tracked_marks.py); the text itself is live.
const std::vector<TChange> kWantMarks = {
    {"live", "", "", "Mark one stays."},   {"deletion", "Ann Writer", "2024-04-01 09:15", "Mark two deleted."},
    {"live", "", "", "Mark three stays."}, {"insertion", "Bob Editor", "2024-04-02 10:25", "Mark four inserted."},
    {"live", "", "", "Mark five stays."},
};

std::vector<TChange> OurMarks(TKDNLogDocEditor &ADoc) {
  std::vector<TChange> out;
  for (int p = 0; p < ADoc.Paras()->Count(); ++p) {
    TKDNLogPara *para = ADoc.Paras()->GetParas(p);
    if (!para) continue;
    std::string text = StringToUTF8(para->GetPlainText());
    while (!text.empty() && text.back() == '\r') text.pop_back();
    TChange c{"live", "", "", text};
    if (TKDNRevisionData *rev = para->MarkRevision()) {
      c.Kind = rev->FRevType == artDelete ? "deletion" : rev->FRevType == artInsert ? "insertion" : "other";
      c.Author = StringToUTF8(rev->FAuthor);
      c.Date = StringToUTF8(FormatDateTime(u"yyyy-mm-dd hh:nn", rev->FDate));
    }
    out.push_back(c);
  }
  return out;
}

// LibreOffice's reading of a file: each paragraph's text, and the change that begins at its end,
// on its mark.
std::vector<TChange> LibreOfficeMarks(const fs::path &AFile, const fs::path &AWork) {
  const std::string xml = LibreOfficeXml(AFile, AWork);
  std::map<std::string, TRegion> regions = Regions(xml);
  std::vector<TChange> out;
  const std::regex para("<text:p[^>]*>(.*?)</text:p>|<text:p[^>]*/>");
  // The change begins after the paragraph's last character (only empty elements follow it).
  const std::regex markChange("<text:change-start text:change-id=\"([^\"]+)\"/>(<[^>]*>)*$");
  const std::regex tag("<[^>]*>");
  const size_t body = xml.find("<office:text");
  for (std::sregex_iterator p(xml.begin() + static_cast<std::ptrdiff_t>(body), xml.end(), para), end; p != end; ++p) {
    const std::string inner = (*p)[1];
    TChange c{"live", "", "", std::regex_replace(inner, tag, "")};
    if (std::smatch m; std::regex_search(inner, m, markChange)) {
      const TRegion &r = regions[m[1]];
      c.Kind = r.Kind;
      c.Author = r.Author;
      c.Date = r.Date;
    }
    out.push_back(c);
  }
  return out;
}

}  // namespace

// Paragraph marks deleted and inserted: each paragraph holds its mark's change with its author and
// date (before, the marks' changes were lost).
TEST(ReadDOCRevisions, DeletedAndInsertedParagraphMarksAreTrackedChanges) {
  test::TDocRead read(test::DataFile("doc/tracked-marks.doc"));
  TKDNLogDocEditor &doc = *read.Doc;
  EXPECT_EQ(OurMarks(doc), kWantMarks);
}

// LibreOffice reads the marks' changes of the file and of our DOCX of it alike.
TEST(ReadDOCRevisions, OurDocxOfItHoldsTheMarksChangesForLibreOffice) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  const fs::path dir = test::FreshTestFolder("quorvel-doc-mark-revisions-");
  const fs::path file = test::DataFile("doc/tracked-marks.doc");
  ASSERT_EQ(LibreOfficeMarks(file, dir), kWantMarks);
  test::TDocRead read(file);
  TKDNLogDocEditor &doc = *read.Doc;
  const fs::path ours = dir / "ours.docx";
  TKDNWriteDOCX(&doc).SaveToFile(UTF8ToString(ours.string()));
  EXPECT_EQ(LibreOfficeMarks(ours, dir), kWantMarks);
  fs::remove_all(dir);
}
