// Table rows inserted or deleted as a whole: accepting and rejecting every change of the body and
// of the header (each story resolves its own) leaves the rows the author meant
// (Tests/data/tracked-rows/<name>.accept.txt and .reject.txt, written by the fixture script), and a
// DOCX save keeps each row's change once, as python-docx and our reader read it.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "DocxLoaded.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "model/KDNRevision.h"
#include "rtl/Unicode.h"

using namespace kdn;
namespace fs = std::filesystem;

namespace {

const char *const kFixtures[] = {"inserted_deleted", "merged_deleted"};
// The tracked rows of each fixture, as its script writes them (body and header).
const int kTrackedRows[] = {5, 4};

std::string CellText(TKDNTableCell *ACell) {
  std::string text;
  for (int i = 0; i < ACell->Paras()->Count(); ++i) {
    TKDNLogParaItem *item = ACell->Paras()->GetItems(i);
    if (item->Type_() != alptPara) continue;
    const std::string para = StringToUTF8(static_cast<TKDNLogPara *>(item)->GetPlainText());
    if (para.empty()) continue;
    text += (text.empty() ? "" : "/") + para;
  }
  if (ACell->MergedRoot()) return "[" + text;
  if (ACell->Merged()) return "^" + text;
  return text;
}

// The tables of a story in read_rows.py's form; with AMarks each row's own change follows it.
void Tables(TKDNLogParas *AParas, bool AMarks, std::vector<std::string> &AOut) {
  for (int i = 0; i < AParas->Count(); ++i) {
    TKDNLogParaItem *item = AParas->GetItems(i);
    if (item->Type_() != alptTable) continue;
    auto *table = static_cast<TKDNTable *>(item);
    AOut.push_back("table");
    for (int r = 0; r < table->Count(); ++r) {
      TKDNTableRow *row = table->GetRows(r);
      std::string line;
      for (int c = 0; c < row->Count(); ++c) line += (c ? "|" : "") + CellText(row->GetCells(c));
      if (AMarks && row->Revision())
        line += std::string(row->Revision()->FRevType == artInsert ? " +ins " : " +del ") +
                StringToUTF8(row->Revision()->FAuthor);
      AOut.push_back(line);
    }
    for (int r = 0; r < table->Count(); ++r)
      for (int c = 0; c < table->GetRows(r)->Count(); ++c)
        Tables(table->GetRows(r)->GetCells(c)->Paras(), AMarks, AOut);
  }
}

std::vector<std::string> Lines(const std::string &AText) {
  std::vector<std::string> lines;
  std::istringstream in(AText);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The body's tables, then the default header's.
std::vector<std::string> Tables(TKDNLogDocEditor &ADoc, bool AMarks) {
  std::vector<std::string> out;
  Tables(ADoc.Paras(), AMarks, out);
  out.push_back("header");
  if (TKDNLogDocEditor *header = ADoc.Headers() ? ADoc.Headers()->Default_() : nullptr)
    Tables(header->Paras(), AMarks, out);
  return out;
}

// The body's and the header's revisions.
std::vector<TKDNRevision *> Stories(TKDNLogDocEditor &ADoc) {
  std::vector<TKDNRevision *> stories{ADoc.Revision()};
  if (TKDNLogDocEditor *header = ADoc.Headers() ? ADoc.Headers()->Default_() : nullptr)
    stories.push_back(header->Revision());
  return stories;
}

// The body's paragraphs outside tables: what stands around the tables stays.
std::string Outside(TKDNLogDocEditor &ADoc) {
  std::string text;
  for (int i = 0; i < ADoc.Paras()->Count(); ++i)
    if (ADoc.Paras()->GetItems(i)->Type_() == alptPara)
      text += StringToUTF8(static_cast<TKDNLogPara *>(ADoc.Paras()->GetItems(i))->GetPlainText()) + ";";
  return text;
}


}  // namespace

TEST(DocxTrackedRows, AcceptAndRejectAllLeaveTheRowsTheAuthorMeant) {
  for (const char *name : kFixtures)
    for (bool accept : {true, false}) {
      SCOPED_TRACE(std::string(name) + (accept ? " accept" : " reject"));
      test::TDocxLoaded doc(test::DataFile(std::string("tracked-rows/") + name + ".docx"));
      const std::string outside = Outside(doc.Doc);
      for (TKDNRevision *rev : Stories(doc.Doc)) {
        rev->Collect();
        if (accept)
          rev->AcceptAll();
        else
          rev->RejectAll();
        EXPECT_EQ(rev->Ranges()->Count(), 0);
      }
      EXPECT_EQ(Tables(doc.Doc, false),
                Lines(test::ReadFileBytes(
                    test::DataFile(std::string("tracked-rows/") + name + (accept ? ".accept.txt" : ".reject.txt")))));
      EXPECT_EQ(Outside(doc.Doc), outside);
      // Nothing is left to resolve: no row keeps a change.
      for (const std::string &line : Tables(doc.Doc, true)) EXPECT_EQ(line.find(" +"), std::string::npos) << line;
    }
}

// Resolving the rows' changes one at a time, as a user steps through them, ends where resolving
// them all at once does.
TEST(DocxTrackedRows, ResolvingOneChangeAtATimeEndsAsAll) {
  for (size_t f = 0; f < std::size(kFixtures); ++f)
    for (bool accept : {true, false}) {
      const std::string name = kFixtures[f];
      SCOPED_TRACE(name + (accept ? " accept" : " reject"));
      test::TDocxLoaded doc(test::DataFile("tracked-rows/" + name + ".docx"));
      int rows = 0;
      for (TKDNRevision *rev : Stories(doc.Doc)) {
        rev->Collect();
        for (int i = 0; i < rev->Ranges()->Count(); ++i) rows += rev->Ranges()->Items(i)->Row() ? 1 : 0;
        for (int guard = 0; rev->Ranges()->Count() > 0 && guard < 100; ++guard) {
          TKDNRevisionRange *first = rev->Ranges()->Items(0);
          if (accept)
            rev->Accept(first);
          else
            rev->Reject(first);
        }
      }
      EXPECT_EQ(rows, kTrackedRows[f]);
      EXPECT_EQ(Tables(doc.Doc, false),
                Lines(test::ReadFileBytes(
                    test::DataFile(std::string("tracked-rows/") + name + (accept ? ".accept.txt" : ".reject.txt")))));
    }
}

// A DOCX save writes each row's change once, as read: our reader and python-docx read the same
// rows, marks and merges in the save as in the original.
TEST(DocxTrackedRows, DocxSaveKeepsEachRowsChange) {
  KDN_REQUIRE_TOOL(test::HavePythonModule("docx"), "python3-docx");
  const fs::path dir = test::FreshTestFolder("quorvel-docx-tracked-rows");
  const std::string reader = test::DataFile("tracked-rows/read_rows.py").string();
  for (const char *name : kFixtures) {
    SCOPED_TRACE(name);
    const fs::path original = test::DataFile(std::string("tracked-rows/") + name + ".docx");
    const fs::path saved = dir / (std::string(name) + ".docx");
    test::TDocxLoaded doc(original);
    TKDNWriteDOCX(&doc.Doc).SaveToFile(UTF8ToString(saved.string()));
    const std::string before = test::CommandOutput("/usr/bin/python3 '" + reader + "' '" + original.string() + "'");
    ASSERT_NE(before.find(" +del "), std::string::npos) << before;
    EXPECT_EQ(test::CommandOutput("/usr/bin/python3 '" + reader + "' '" + saved.string() + "'"), before);
    test::TDocxLoaded again(saved);
    EXPECT_EQ(Tables(again.Doc, true), Lines(before));
  }
}
