// Tracked changes of the corpus documents, read by the DOCX reader: the accept-all and reject-all
// texts equal the committed texts (Tests/data/revisions/<name>.accept.txt and .reject.txt).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DocxReadText.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNRevision.h"
#include "rtl/Unicode.h"

using namespace kdn;
namespace fs = std::filesystem;

namespace {

// The key is the file's stem from the mark onward, so "07_comments_track_changes_2.docx" gives
// "track_changes_2": the marks are tried in list order, not by their place in the name. A stem
// with neither mark gives an empty key, which makes the test pass over the file.
std::string KeyOf(const fs::path &APath) {
  std::string stem = APath.stem().string();
  for (const char *mark : {"track_changes_", "comments"}) {
    size_t at = stem.find(mark);
    if (at != std::string::npos) return stem.substr(at);
  }
  return std::string();
}

}  // namespace

TEST(DocxReadRevisions, AcceptAndRejectAllMatchCommittedTexts) {
  KDN_REQUIRE_CORPUS();
  int files = 0;
  for (const auto &f : kdn::test::CorpusFiles("docx", {".docx"})) {
    if (KeyOf(f).empty()) continue;
    ++files;
    for (bool accept : {true, false}) {
      SCOPED_TRACE(f.filename().string() + (accept ? " accept" : " reject"));
      TKDNErrorManager errors;
      // Each pass loads the file into a new document, since accepting or rejecting changes the one
      // it works on.
      TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
      TKDNReadDOCX reader(&doc);
      reader.LoadFromFile(UTF8ToString(f.string()));
      doc.Revision()->Collect();
      if (accept)
        doc.Revision()->AcceptAll();
      else
        doc.Revision()->RejectAll();
      fs::path expected = kdn::test::DataFile("revisions/" + KeyOf(f) + (accept ? ".accept.txt" : ".reject.txt"));
      // A missing text ends the whole test here, while a differing one below lets the remaining
      // files run.
      ASSERT_TRUE(fs::exists(expected));
      EXPECT_EQ(kdn::test::TextParagraphs(kdn::test::DocText(doc.Paras()), false),
                kdn::test::TextParagraphs(kdn::test::ReadFileBytes(expected), true));
    }
  }
  // Without this, a corpus with no matching names would pass with nothing compared.
  EXPECT_GT(files, 0);
}
