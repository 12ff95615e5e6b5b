// What a package's text parts say beside their content goes back out with a DOCX save, and again
// with a save of that save: the extensions each part's top element declared and made ignorable,
// the notes parts' own separators (the notes numbered after them), the script a run's characters
// are set in, the place in a link's target, the paper's printer code and a positional tab. The
// fixture is made by Tests/data/docx-parts-kept/make_parts_kept.py.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "DocxPackageCheck.h"
#include "DocxTestSupport.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "rtl/Streams.h"

using namespace kdn;

namespace {

// The fixture's package, then a save of it, then a save of that save.
const std::vector<std::unique_ptr<TMemoryStream>> &Packages() {
  static std::vector<std::unique_ptr<TMemoryStream>> packages;
  if (!packages.empty()) return packages;
  const std::string bytes = test::ReadFileBytes(test::DataFile("docx-parts-kept/parts-kept.docx").string());
  packages.push_back(std::make_unique<TMemoryStream>());
  packages.back()->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  for (int i = 0; i < 2; ++i) {
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    packages.back()->SetPosition(0);
    TKDNReadDOCX(&doc).LoadFromStream(packages.back().get());
    auto saved = std::make_unique<TMemoryStream>();
    TKDNWriteDOCX(&doc).SaveToStream(saved.get());
    EXPECT_EQ(test::DocxPackageFaults(*saved), "") << "save " << i + 1;
    packages.push_back(std::move(saved));
  }
  return packages;
}

// The part of package APackage whose name matches APattern; empty when none does.
std::string Part(TMemoryStream &APackage, const std::string &APattern) {
  const std::regex pattern(APattern);
  for (const auto &[name, data] : test::PackageEntries(APackage))
    if (std::regex_match(name, pattern)) return data;
  return std::string();
}

// The value of attribute AName in start tag ATag; nullopt when absent.
std::optional<std::string> Attribute(const std::string &ATag, const std::string &AName) {
  const size_t at = ATag.find(" " + AName + "=\"");
  if (at == std::string::npos) return std::nullopt;
  const size_t from = at + AName.size() + 3;
  return ATag.substr(from, ATag.find('"', from) - from);
}

// The start tag of a part's top element.
std::string RootTag(const std::string &AXml) {
  size_t at = AXml.find('<');
  while (at != std::string::npos && AXml.compare(at, 2, "<?") == 0) at = AXml.find('<', at + 1);
  return at == std::string::npos ? std::string() : AXml.substr(at, AXml.find('>', at) - at + 1);
}

int Occurrences(const std::string &AXml, const std::string &AText) {
  int n = 0;
  for (size_t at = AXml.find(AText); at != std::string::npos; at = AXml.find(AText, at + 1)) ++n;
  return n;
}

// Each text part's top element lists the extensions the file's did as ignorable and declares
// each of them as the file did: what the save gives back as read of them stays ignorable.
TEST(DocxPartsKept, TextPartsDeclareWhatTheFileMadeIgnorable) {
  const char *const parts[] = {R"(word/document\.xml)", R"(word/header\d*\.xml)", R"(word/footnotes\.xml)",
                               R"(word/endnotes\.xml)", R"(word/comments\.xml)"};
  const std::string w16se = "http://schemas.microsoft.com/office/word/2015/wordml/symex";
  const auto &packages = Packages();
  for (size_t i = 0; i < packages.size(); ++i)
    for (const char *pattern : parts) {
      SCOPED_TRACE(std::string(pattern) + (i == 0 ? " as made" : i == 1 ? " saved" : " saved again"));
      const std::string root = RootTag(Part(*packages[i], pattern));
      ASSERT_FALSE(root.empty());
      const std::optional<std::string> ignorable = Attribute(root, "mc:Ignorable");
      ASSERT_TRUE(ignorable) << root;
      std::set<std::string> named;
      const std::regex word(R"(\S+)");
      for (std::sregex_iterator it(ignorable->begin(), ignorable->end(), word), end; it != end; ++it)
        named.insert(it->str());
      for (const char *prefix : {"w14", "w15", "w16se", "wp14"}) EXPECT_TRUE(named.count(prefix)) << prefix;
      // Every prefix named is declared (a file naming an undeclared one is refused).
      for (const std::string &prefix : named) EXPECT_TRUE(Attribute(root, "xmlns:" + prefix)) << prefix;
      EXPECT_EQ(Attribute(root, "xmlns:mc"), "http://schemas.openxmlformats.org/markup-compatibility/2006");
      EXPECT_EQ(Attribute(root, "xmlns:w16se"), w16se);
    }
}

// The footnotes part keeps its separators as read (their spacing, the continuation notice and its
// text); the footnote is numbered after them, and the reference names it; the endnotes part the
// file gave is written with its separators although the document has no endnote.
TEST(DocxPartsKept, NotesKeepTheirSeparatorsAndNumberTheirNotesAfterThem) {
  const auto &packages = Packages();
  for (size_t i = 1; i < packages.size(); ++i) {
    SCOPED_TRACE(i == 1 ? "saved" : "saved again");
    const std::string notes = Part(*packages[i], R"(word/footnotes\.xml)");
    EXPECT_EQ(Occurrences(notes, "w:type=\"continuationNotice\""), 1) << notes;
    EXPECT_EQ(Occurrences(notes, ">(continued)<"), 1) << notes;
    EXPECT_EQ(Occurrences(notes, "w:after=\"60\""), 2) << notes;
    std::set<std::string> ids;
    std::string normal;
    const std::regex note(R"(<w:footnote( [^>]*)>)");
    for (std::sregex_iterator it(notes.begin(), notes.end(), note), end; it != end; ++it) {
      const std::string tag = it->str();
      const std::optional<std::string> id = Attribute(tag, "w:id");
      ASSERT_TRUE(id) << tag;
      EXPECT_TRUE(ids.insert(*id).second) << "two notes of id " << *id;
      if (!Attribute(tag, "w:type")) normal = *id;
    }
    EXPECT_EQ(ids, (std::set<std::string>{"-1", "0", "1", normal}));
    const std::string document = Part(*packages[i], R"(word/document\.xml)");
    EXPECT_EQ(Occurrences(document, "<w:footnoteReference w:id=\"" + normal + "\""), 1) << document;
    const std::string endnotes = Part(*packages[i], R"(word/endnotes\.xml)");
    EXPECT_EQ(Occurrences(endnotes, "<w:separator"), 1) << endnotes;
    EXPECT_EQ(Occurrences(endnotes, "<w:continuationSeparator"), 1) << endnotes;
  }
}

// What a run, a link and a page hold beside what the model holds of them.
TEST(DocxPartsKept, RunsLinksAndPagesKeepWhatTheFileGave) {
  const auto &packages = Packages();
  struct TCase {
    const char *What;
    const char *Part;
    const char *Text;
    int Count;
  };
  const TCase cases[] = {
      {"the script of a run with fonts and of one without", R"(word/document\.xml)", "w:hint=\"eastAsia\"", 2},
      {"the place in the link's target", R"(word/document\.xml)", "w:anchor=\"section-2\"", 1},
      {"the target without the place", R"(word/_rels/document\.xml\.rels)", "Target=\"https://example.com/page\"", 1},
      {"the paper's printer code", R"(word/document\.xml)", "w:code=\"9\"", 1},
      {"the header's positional tab", R"(word/header\d*\.xml)", "<w:ptab ", 1},
      {"the positional tab's leader", R"(word/header\d*\.xml)", "w:leader=\"dot\"", 1},
  };
  for (size_t i = 1; i < packages.size(); ++i)
    for (const TCase &c : cases)
      EXPECT_EQ(Occurrences(Part(*packages[i], c.Part), c.Text), c.Count) << c.What << (i == 1 ? " (saved)" : " (saved again)");
}

}  // namespace
