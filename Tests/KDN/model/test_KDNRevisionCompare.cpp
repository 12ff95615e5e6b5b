// Accept-all and reject-all texts compared with texts computed independently for the tracked-change
// documents of the shared corpus (Tests/data/revisions/<name>.accept.txt and .reject.txt).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"
#include "test_KDNRevisionTree.h"

using namespace kdn;
using namespace kdn::test;

namespace {

// The key of a corpus document in the data folder: its name from "track_changes_" or "comments" on.
std::string KeyOf(const std::filesystem::path &APath) {
  std::string stem = APath.stem().string();
  for (const char *mark : {"track_changes_", "comments"}) {
    size_t at = stem.find(mark);
    if (at != std::string::npos) return stem.substr(at);
  }
  return std::string();
}

// Our document's text in the same shape: one paragraph per list item, separated by empty lines.
std::string DocText(RevisionDoc &ADoc) {
  std::string s;
  for (int i = 0; i < ADoc.Paras.Count(); ++i) {
    auto *p = dynamic_cast<TKDNLogPara *>(ADoc.Paras.Items(i));
    if (p) s += StringToUTF8(p->GetPlainText()) + "\n\n";
  }
  return s;
}

std::vector<std::string> Expected(const std::string &AKey, bool AAccept) {
  return TextParagraphs(ReadFileBytes(DataFile("revisions/" + AKey + (AAccept ? ".accept.txt" : ".reject.txt"))), true);
}

// Builds a document in memory the way the corpus document holds its changes.
using TBuilder = void (*)(RevisionDoc &);

void BuildInsertion(RevisionDoc &D) {
  D.Para({{u"This is a text with "}, {u"two exciting ", artInsert}, {u"insertions."}});
}

void BuildDeletion(RevisionDoc &D) {
  D.Para({{u"This is a text with a"}, {u"n excessively modified", artDelete}, {u" deletion."}});
}

void BuildScrubbed(RevisionDoc &D) {
  D.Para({{u"Here is a "}, {u"dummy", artDelete, u"Author", 1}, {u"test", artInsert, u"Author", 2}, {u" document."}});
}

}  // namespace

TEST(RevisionCompare, ParagraphsOfAPlainText) {
  using V = std::vector<std::string>;
  EXPECT_EQ(TextParagraphs("a b\n\nc\n", true), (V{"a b", "c"}));
  EXPECT_EQ(TextParagraphs("a\nb  c\r\n\r\n\r\nd", true), (V{"a b c", "d"}));
  EXPECT_EQ(TextParagraphs("\n\n", true), V{});
}

TEST(RevisionCompare, DocumentsBuiltInMemory) {
  const struct {
    const char *key;
    TBuilder build;
  } cases[] = {{"track_changes_insertion", BuildInsertion},
               {"track_changes_deletion", BuildDeletion},
               {"track_changes_scrubbed_metadata", BuildScrubbed}};
  for (const auto &c : cases) {
    for (bool accept : {true, false}) {
      SCOPED_TRACE(std::string(c.key) + (accept ? " accept" : " reject"));
      RevisionDoc d;
      c.build(d);
      d.Rev.Collect();
      if (accept)
        d.Rev.AcceptAll();
      else
        d.Rev.RejectAll();
      EXPECT_EQ(TextParagraphs(DocText(d), true), Expected(c.key, accept));
    }
  }
}

// The corpus documents themselves, read by the DOCX reader: every one must have its expected texts
// here, and its accept-all and reject-all texts must equal them.
TEST(RevisionCompare, CorpusDocuments) {
  KDN_REQUIRE_CORPUS();
  std::vector<std::filesystem::path> files;
  for (const auto &f : CorpusFiles("docx", {".docx"}))
    if (!KeyOf(f).empty()) files.push_back(f);
  if (files.empty()) GTEST_SKIP() << "no tracked-change documents in the corpus";
  for (const auto &f : files) {
    SCOPED_TRACE(f.string());
    for (bool accept : {true, false})
      EXPECT_TRUE(std::filesystem::exists(DataFile("revisions/" + KeyOf(f) + (accept ? ".accept.txt" : ".reject.txt"))))
          << "expected text missing";
  }
  // Loading the files themselves is the DOCX reader's, a layer above the model: its tests
  // (DocxReadRevisions) load each file, accept and reject all, and compare with these texts.
}
