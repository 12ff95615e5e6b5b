// Content the model holds only in part goes through DOCX saves as it was read: check box controls
// of ignorable extensions, pictures one clicks to follow a link, phonetic guides, imported chunks
// with their parts, comments holding pictures and links, and tables and paragraphs copied in the
// model. The fixtures are made by Tests/data/docx-kept/make_kept_content.py; what a package says
// of them is listed by content_facts.py (an XML reader of its own), for the original and for two
// saves, the second from the first, as a user saves a file and opens it again.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "DocxPackageCheck.h"
#include "DocxReadFixture.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"

using namespace kdn;

namespace {

std::string KeptContentFacts(const std::filesystem::path &APackage) {
  return test::CommandOutput("/usr/bin/python3 '" + test::DataFile("docx-kept/content_facts.py").string() + "' '" +
                             APackage.string() + "' 2>&1");
}

struct TKeptOpened {
  TKDNErrorManager Errors;
  TKDNLogDocEditor Doc{aldtMain, &Errors, nullptr};
  explicit TKeptOpened(TMemoryStream &APackage) {
    APackage.SetPosition(0);
    TKDNReadDOCX(&Doc).LoadFromStream(&APackage);
  }
};

// The facts of ASaved, written to a file of ADir named AName.
std::string FactsOfSaved(TMemoryStream &ASaved, const std::filesystem::path &ADir, const std::string &AName) {
  const std::filesystem::path file = ADir / AName;
  ASaved.SaveToFile(file.string());
  return KeptContentFacts(file);
}

// Opens fixture AOriginal, saves it (ACheck looks at each document opened first), and compares the
// facts of the saved package with the original's; twice, the second time from the first save.
void ThroughTwoSaves(const std::string &AOriginal, const std::function<void(TKeptOpened &)> &ACheck = {}) {
  const std::string facts = KeptContentFacts(test::DataFile(AOriginal));
  const std::filesystem::path dir = test::FreshTestFolder("quorvel-kept-content");
  TMemoryStream pkg;
  pkg.LoadFromFile(test::DataFile(AOriginal).string());
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("save " + std::to_string(round));
    TKeptOpened opened(pkg);
    if (ACheck) ACheck(opened);
    TMemoryStream saved;
    TKDNWriteDOCX(&opened.Doc).SaveToStream(&saved);
    EXPECT_EQ(test::DocxPackageFaults(saved), "");
    EXPECT_EQ(FactsOfSaved(saved, dir, "saved" + std::to_string(round) + ".docx"), facts);
    pkg.Clear();
    saved.SetPosition(0);
    pkg.CopyFrom(&saved, 0);
  }
  std::filesystem::remove_all(dir);
}

// What LibreOffice reads of the package AFile of ADir (through its flat document): its check box
// controls with their state, the addresses it links (text or picture), its phonetic guides.
std::set<std::string> LibreOfficeReads(const std::filesystem::path &ADir, const std::string &AFile) {
  test::CommandOutput("cd '" + ADir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                      (ADir / "profile").string() + " --headless --norestore --convert-to fodt " + AFile +
                      " >/dev/null 2>&1");
  const std::string flat = test::ReadFileBytes(ADir / (AFile.substr(0, AFile.rfind('.')) + ".fodt"));
  std::set<std::string> read;
  // Check boxes in their order, each ticked or not.
  const std::regex box("<loext:content-control [^>]*loext:checkbox=\"true\"[^>]*>");
  int n = 0;
  for (auto it = std::sregex_iterator(flat.begin(), flat.end(), box); it != std::sregex_iterator(); ++it)
    read.insert("check box " + std::to_string(++n) +
                (it->str().find("loext:checked=\"true\"") != std::string::npos ? " ticked" : " not ticked"));
  const std::pair<const char *, const char *> kinds[] = {
      {"link ", "<(?:text|draw):a [^>]*xlink:href=\"([^\"]+)\""},
      {"ruby ", "<text:ruby-base>([^<]*)</text:ruby-base><text:ruby-text[^>]*>([^<]*)<"}};
  for (const auto &[name, pattern] : kinds) {
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(flat.begin(), flat.end(), re); it != std::sregex_iterator(); ++it) {
      std::string fact = name + (*it)[1].str();
      if (it->size() > 2) fact += " over " + (*it)[2].str();
      read.insert(fact);
    }
  }
  return read;
}

int Lines(const std::string &AText, const std::string &AStart) {
  int n = 0;
  for (size_t at = 0; at < AText.size();) {
    const size_t end = std::min(AText.find('\n', at), AText.size());
    if (AText.compare(at, AStart.size(), AStart) == 0) ++n;
    at = end + 1;
  }
  return n;
}

}  // namespace

// A check box control of the 2010 extensions, in a file that lists them as ignorable, keeps its
// state (ticked, not ticked) and an element of the 2012 extensions beside it.
TEST(DocxKeptContent, CheckBoxControlsOfIgnorableExtensionsGoThroughSaves) {
  KDN_REQUIRE_TOOL(test::HaveCommand("python3"), "python3");
  const std::string facts = KeptContentFacts(test::DataFile("docx-kept/checkboxes.docx"));
  ASSERT_EQ(facts, "checkbox checked=1 appearance=hidden\ncheckbox checked=0\n");
  ThroughTwoSaves("docx-kept/checkboxes.docx");
}

// A picture one clicks to follow a link (its drawing's own link, or a link of the text around it)
// keeps the link, named through the relationships of the part that holds the picture.
TEST(DocxKeptContent, PictureLinksGoThroughSaves) {
  KDN_REQUIRE_TOOL(test::HaveCommand("python3"), "python3");
  const std::string facts = KeptContentFacts(test::DataFile("docx-kept/picture-links.docx"));
  ASSERT_EQ(Lines(facts, "picture in word/document.xml links to https://"), 2) << facts;
  ASSERT_EQ(Lines(facts, "picture in a header links to https://"), 1) << facts;
  ThroughTwoSaves("docx-kept/picture-links.docx");
}

// A picture the model links (as the HTML reader makes one inside a link) is saved clicking to it,
// in the body and in a header.
TEST(DocxKeptContent, ModelPictureLinksAreSaved) {
  KDN_REQUIRE_TOOL(test::HaveCommand("python3"), "python3");
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  const struct {
    TKDNLogDocEditor *Story;
    const char16_t *Url;
  } cases[] = {{&doc, u"https://example.com/body"}, {nullptr, u"https://example.com/head"}};
  for (const auto &c : cases) {
    TKDNLogDocEditor *story = c.Story ? c.Story : doc.Headers()->AddDefault();
    ASSERT_NE(story, nullptr);
    TKDNLogPara *p = story->Paras()->AppendPara(u"Linked ");
    TKDNPicture *picture = test::AddPhoto(doc);
    auto *g = static_cast<TKDNGraphicPicture *>(p->Runs()->AddGraphic(picture)->Graphic());
    g->FWidth = g->FHeight = 20;
    g->FURL = c.Url;
  }
  TMemoryStream saved;
  TKDNWriteDOCX(&doc).SaveToStream(&saved);
  EXPECT_EQ(test::DocxPackageFaults(saved), "");
  const std::filesystem::path dir = test::FreshTestFolder("quorvel-kept-content");
  const std::string facts = FactsOfSaved(saved, dir, "model.docx");
  EXPECT_EQ(Lines(facts, "picture in word/document.xml links to https://example.com/body"), 1) << facts;
  EXPECT_EQ(Lines(facts, "picture in a header links to https://example.com/head"), 1) << facts;
  std::filesystem::remove_all(dir);
}

// Phonetic guides and imported chunks (with their parts) are saved as read; the document's text is
// the guides' base text, and no chunk adds a line.
TEST(DocxKeptContent, RubyAndImportedChunksGoThroughSaves) {
  KDN_REQUIRE_TOOL(test::HaveCommand("python3"), "python3");
  const std::string facts = KeptContentFacts(test::DataFile("docx-kept/ruby-chunks.docx"));
  ASSERT_EQ(Lines(facts, "ruby "), 2) << facts;
  ASSERT_EQ(Lines(facts, "chunk after \"Before the "), 2) << facts;
  ThroughTwoSaves("docx-kept/ruby-chunks.docx", [](TKeptOpened &AOpened) {
    EXPECT_EQ(test::DocText(AOpened.Doc.Paras()),
              "Read \xe6\xbc\xa2 and \xe6\x9d\xb1\xe4\xba\xac here\nBefore the page\nBefore the letter\nAfter the "
              "chunks\n");
  });
}

// A guide whose base text was edited is saved as the text the paragraph now holds.
TEST(DocxKeptContent, AnEditedRubyBaseIsSavedAsItsText) {
  KDN_REQUIRE_TOOL(test::HaveCommand("python3"), "python3");
  TMemoryStream pkg;
  pkg.LoadFromFile(test::DataFile("docx-kept/ruby-chunks.docx").string());
  TKeptOpened opened(pkg);
  auto *para = dynamic_cast<TKDNLogPara *>(opened.Doc.Paras()->GetItems(0));
  ASSERT_NE(para, nullptr);
  for (int i = 0; i < para->Runs()->Count(); ++i)
    if (TKDNCharRun *run = para->Runs()->GetItems(i); run->FText == u"\u6f22") run->FText = u"\u5b57";
  TMemoryStream saved;
  TKDNWriteDOCX(&opened.Doc).SaveToStream(&saved);
  const std::string xml = test::PartText(saved, "word/document.xml");
  EXPECT_NE(xml.find("\xe5\xad\x97"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("\xe3\x81\x8b\xe3\x82\x93"), std::string::npos) << xml;  // the stale guide
  // The other guide stays.
  EXPECT_NE(xml.find("<w:ruby>"), std::string::npos) << xml;
}

// A comment holding a picture, and one holding a link, keep them, related from the comments part.
TEST(DocxKeptContent, CommentPicturesAndLinksGoThroughSaves) {
  KDN_REQUIRE_TOOL(test::HaveCommand("python3"), "python3");
  const std::string facts = KeptContentFacts(test::DataFile("docx-kept/comment-media.docx"));
  ASSERT_EQ(Lines(facts, "comment 0: picture image/png "), 1) << facts;
  ASSERT_EQ(Lines(facts, "comment 1: link https://example.com/notes"), 1) << facts;
  ThroughTwoSaves("docx-kept/comment-media.docx");
}

// Tables and paragraphs copied in the model (appended, as a paste does; cloned item by item, as a
// report repeats a template's table) keep what their file gave that the model does not hold.
TEST(DocxKeptContent, CopiedTablesAndParagraphsKeepWhatWasRead) {
  KDN_REQUIRE_TOOL(test::HaveCommand("python3"), "python3");
  const std::string facts = KeptContentFacts(test::DataFile("docx-kept/tables.docx"));
  ASSERT_EQ(Lines(facts, "table layout=fixed"), 2) << facts;
  ASSERT_EQ(Lines(facts, "control tag=kept-tag"), 1) << facts;
  TMemoryStream pkg;
  pkg.LoadFromFile(test::DataFile("docx-kept/tables.docx").string());
  TKeptOpened opened(pkg);
  const std::filesystem::path dir = test::FreshTestFolder("quorvel-kept-content");
  for (const bool cloned : {false, true}) {
    SCOPED_TRACE(cloned ? "cloned" : "appended");
    TKDNErrorManager errors;
    TKDNLogDocEditor copy(aldtMain, &errors, nullptr);
    if (cloned) {
      for (int i = 0; i < opened.Doc.Paras()->Count(); ++i) opened.Doc.Paras()->GetItems(i)->Clone(copy.Paras());
      // A row copied alone (a report band repeating it) keeps its own properties too.
      TKDNTable *table = nullptr;
      for (int i = 0; i < copy.Paras()->Count(); ++i)
        if (auto *each = dynamic_cast<TKDNTable *>(copy.Paras()->GetItems(i))) table = each;
      ASSERT_NE(table, nullptr);
      std::unique_ptr<TKDNTableRow> row = table->Rows()->GetItems(0)->Clone();
      EXPECT_TRUE(row->FCantSplit);
      EXPECT_EQ(row->FKeptXml, table->Rows()->GetItems(0)->FKeptXml);
    } else {
      copy.Paras()->Append(opened.Doc.Paras());
    }
    TMemoryStream saved;
    TKDNWriteDOCX(&copy).SaveToStream(&saved);
    EXPECT_EQ(test::DocxPackageFaults(saved), "");
    EXPECT_EQ(FactsOfSaved(saved, dir, cloned ? "cloned.docx" : "appended.docx"), facts);
  }
  std::filesystem::remove_all(dir);
}

// LibreOffice reads from our save what it reads from the original: the check boxes' states, the
// links of the pictures and of the comments, the phonetic guides.
TEST(DocxKeptContent, LibreOfficeReadsOfOurSaveWhatItReadsOfTheOriginal) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  const std::filesystem::path dir = test::FreshTestFolder("quorvel-kept-content-peer");
  const struct {
    const char *Name;
    std::set<std::string> Read;  // what it reads of the original, among others
  } cases[] = {
      // It reads a control around runs only, not one around a paragraph.
      {"checkboxes", {"check box 1 ticked"}},
      {"picture-links", {"link https://example.com/clicked", "link https://example.com/around"}},
      {"ruby-chunks", {"ruby \xe6\xbc\xa2 over \xe3\x81\x8b\xe3\x82\x93"}},
      {"comment-media", {"link https://example.com/notes"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string name = c.Name;
    std::filesystem::copy_file(test::DataFile("docx-kept/" + name + ".docx"), dir / ("original-" + name + ".docx"));
    TMemoryStream pkg;
    pkg.LoadFromFile(test::DataFile("docx-kept/" + name + ".docx").string());
    TKeptOpened opened(pkg);
    TKDNWriteDOCX(&opened.Doc).SaveToFile(UTF8ToString((dir / ("saved-" + name + ".docx")).string()));
    const std::set<std::string> before = LibreOfficeReads(dir, "original-" + name + ".docx");
    const std::set<std::string> after = LibreOfficeReads(dir, "saved-" + name + ".docx");
    for (const std::string &fact : c.Read) EXPECT_TRUE(before.contains(fact)) << fact;
    for (const std::string &fact : before) EXPECT_TRUE(after.contains(fact)) << fact;
  }
  std::filesystem::remove_all(dir);
}
