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

std::string KeyOf(const fs::path &APath) {
  std::string stem = APath.stem().string();
  for (const char *mark : {"track_changes_", "comments"}) {
    size_t at = stem.find(mark);
    if (at != std::string::npos) return stem.substr(at);
  }
  return std::string();
}

// The paragraphs of a text, white space collapsed, empty ones left out; a single line break inside
// a paragraph of the expected texts is a space.
std::vector<std::string> Paragraphs(const std::string &AText, bool ABlankLineEnds) {
  std::vector<std::string> result;
  std::string cur;
  bool space = false;
  auto flush = [&] {
    if (!cur.empty()) result.push_back(cur);
    cur.clear();
    space = false;
  };
  for (size_t i = 0; i < AText.size(); ++i) {
    char c = AText[i];
    if (c == '\r') continue;
    if (c == '\n') {
      size_t j = i + 1;
      while (j < AText.size() && AText[j] == '\r') ++j;
      if (!ABlankLineEnds || j >= AText.size() || AText[j] == '\n') {
        flush();
        if (ABlankLineEnds) i = j;
      } else {
        space = true;
      }
      continue;
    }
    if (c == ' ' || c == '\t') {
      space = true;
      continue;
    }
    if (space && !cur.empty()) cur += ' ';
    space = false;
    cur += c;
  }
  flush();
  return result;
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
      TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
      TKDNReadDOCX reader(&doc);
      reader.LoadFromFile(UTF8ToString(f.string()));
      doc.Revision()->Collect();
      if (accept)
        doc.Revision()->AcceptAll();
      else
        doc.Revision()->RejectAll();
      fs::path expected = kdn::test::DataFile("revisions/" + KeyOf(f) + (accept ? ".accept.txt" : ".reject.txt"));
      ASSERT_TRUE(fs::exists(expected));
      EXPECT_EQ(Paragraphs(kdn::test::DocText(doc.Paras()), false),
                Paragraphs(kdn::test::ReadFileBytes(expected), true));
    }
  }
  EXPECT_GT(files, 0);
}
