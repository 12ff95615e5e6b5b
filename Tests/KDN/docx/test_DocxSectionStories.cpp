// A section's own headers and footers are stories of the model: the pages of each section show
// them (before, every section showed the document's), and a DOCX save writes each as a part of its
// own, relating the links and pictures it holds. LibreOffice, reading the original and our save,
// shows what our pages show. Fixtures: SectionStoriesFixture.h.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DocxPackageCheck.h"
#include "DocxReadFixture.h"
#include "RequireTool.h"
#include "SectionStoriesCheck.h"
#include "SectionStoriesFixture.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "rtl/Streams.h"

namespace kdn::test {
namespace {

namespace fs = std::filesystem;

// The relationships of the saved part whose text holds AWord.
std::string RelsOfPartWith(TMemoryStream &APkg, const std::string &AWord) {
  for (const auto &[name, data] : PackageEntries(APkg)) {
    if (name.rfind("word/", 0) != 0 || name.find('/', 5) != std::string::npos) continue;
    if (data.find(">" + AWord) == std::string::npos || name == "word/document.xml") continue;
    return PartText(APkg, "word/_rels/" + name.substr(5) + ".rels");
  }
  return "<no part holds " + AWord + ">";
}

// The link addresses and the number of pictures in a story's paragraphs ("https://... 1 picture").
std::string LinksAndPictures(TKDNLogParas *AParas) {
  std::string links;
  int pictures = 0;
  for (int i = 0; i < AParas->Count(); ++i)
    if (auto *para = dynamic_cast<TKDNLogPara *>(AParas->GetItems(i)))
      for (int r = 0; r < para->Runs()->Count(); ++r) {
        TKDNCharRun *run = para->Runs()->GetItems(r);
        if (run->Type_() == acrtGraphic) ++pictures;
        auto *link = dynamic_cast<TKDNCharRunHyperlink *>(run);
        const std::string address = link && link->FHyperlink ? StringToUTF8(link->FHyperlink->Address()) + " " : "";
        if (!address.empty() && links.find(address) == std::string::npos) links += address;
      }
  return links + std::to_string(pictures) + " picture";
}

TEST(DocxSectionStories, EachSectionsPagesShowItsOwnHeadersAndFootersAsReadAndAsSaved) {
  for (const TSectionStoriesFixture &f : SectionStoriesFixtures()) {
    SCOPED_TRACE(f.Name);
    Loaded doc(f.Body, f.DocRels, f.Parts_);
    EXPECT_EQ(OurPageStories(doc.Doc), f.Pages);
    TMemoryStream saved;
    TKDNWriteDOCX(&doc.Doc).SaveToStream(&saved);
    EXPECT_EQ(DocxPackageFaults(saved), "");
    // The own part's link and picture stand in its own relationships.
    if (std::string(f.Name) == "own_first") {
      EXPECT_NE(RelsOfPartWith(saved, "HeadOne").find("https://example.com/headone"), std::string::npos)
          << RelsOfPartWith(saved, "HeadOne");
      EXPECT_NE(RelsOfPartWith(saved, "FootOne").find("/image\""), std::string::npos)
          << RelsOfPartWith(saved, "FootOne");
    } else {
      EXPECT_NE(RelsOfPartWith(saved, "HeadMiddle").find("https://example.com/middle"), std::string::npos)
          << RelsOfPartWith(saved, "HeadMiddle");
    }
    saved.SetPosition(0);
    TKDNErrorManager errors;
    TKDNLogDocEditor again(aldtMain, &errors, nullptr);
    TKDNReadDOCX(&again).LoadFromStream(&saved);
    EXPECT_EQ(OurPageStories(again), f.Pages);
  }
}

// The link and the picture of a section's own header and footer are read into its stories; the
// sections that name one part share its story.
TEST(DocxSectionStories, AnOwnPartsLinkAndPictureAreItsStorys) {
  const auto fixtures = SectionStoriesFixtures();
  const TSectionStoriesFixture &f = fixtures[0];
  Loaded doc(f.Body, f.DocRels, f.Parts_);
  TKDNSEP *sep = doc.Para(0)->SEP();
  ASSERT_TRUE(sep && sep->FHdrFtrsRead);
  ASSERT_EQ(sep->FHdrFtrs.size(), 2u);
  for (const TKDNSEPHdrFtr &ref : sep->FHdrFtrs) {
    SCOPED_TRACE(ref.Header ? "header" : "footer");
    ASSERT_TRUE(ref.Story);
    auto *story = static_cast<TKDNLogDocEditor *>(ref.Story.get());
    EXPECT_EQ(LinksAndPictures(story->Paras()), ref.Header ? "https://example.com/headone 0 picture" : "1 picture");
  }
  // Two sections naming one part of their own.
  const std::string sect = SectionStorySect({"header", "default", "rId13"});
  Loaded shared(P(R_("A"), sect) + P(R_("B"), sect) + P(R_("C")) + SectionStorySect({"header", "default", "rId11"}),
                f.DocRels, f.Parts_);
  TKDNSEP *one = shared.Para(0)->SEP(), *two = shared.Para(1)->SEP();
  ASSERT_TRUE(one && two && one->FHdrFtrs.size() == 1 && two->FHdrFtrs.size() == 1);
  EXPECT_TRUE(one->FHdrFtrs[0].Story);
  EXPECT_EQ(one->FHdrFtrs[0].Story, two->FHdrFtrs[0].Story);
}

// An even-page header a section names while the settings show none stays named and unshown
// through a save: in an earlier section and in the last; where the settings ask for even pages'
// own, a save asks too.
TEST(DocxSectionStories, EvenPageHeadersTheSettingsDoNotShowStayUnshown) {
  const auto fixtures = SectionStoriesFixtures();
  const TSectionStoriesFixture &f = fixtures[0];
  const std::string even = "<w:headerReference w:type=\"even\" r:id=\"rId15\"/>";
  const std::string rels = f.DocRels + Rel("rId15", "header", "header9.xml") + Rel("rId16", "settings", "settings.xml");
  Parts parts = f.Parts_;
  parts.emplace_back("word/header9.xml", SectionStoryPart("hdr", R_("EvenHead")));
  const std::string sect1 = SectionStorySect({"header", "default", "rId11"}),
                    sect2 = SectionStorySect({"header", "default", "rId13"});
  const std::string withEven1 = sect1.substr(0, 10) + even + sect1.substr(10),
                    withEven2 = sect2.substr(0, 10) + even + sect2.substr(10);
  const struct {
    const char *Name;
    std::string Body;
    bool Asked;
  } cases[] = {{"earlier", P(R_("One"), withEven1) + P(R_("Two")) + sect2, false},
               {"last", P(R_("One"), sect1) + P(R_("Two")) + withEven2, false},
               {"earlier, asked", P(R_("One"), withEven1) + P(R_("Two")) + sect2, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    Parts all = parts;
    all.emplace_back("word/settings.xml",
                     "<w:settings " + NS + ">" + (c.Asked ? "<w:evenAndOddHeaders/>" : "") + "</w:settings>");
    Loaded doc(c.Body, rels, all);
    TMemoryStream saved;
    TKDNWriteDOCX(&doc.Doc).SaveToStream(&saved);
    EXPECT_EQ(DocxPackageFaults(saved), "");
    EXPECT_EQ(PartText(saved, "word/settings.xml").find("evenAndOddHeaders") != std::string::npos, c.Asked);
    const std::string body = PartText(saved, "word/document.xml");
    EXPECT_NE(body.find("w:type=\"even\""), std::string::npos) << body;
    EXPECT_EQ(RelsOfPartWith(saved, "EvenHead").rfind("<no part", 0), std::string::npos);
  }
}

// LibreOffice shows on each page of the original and of our save the headers and footers our pages
// show.
TEST(DocxSectionStoriesPeers, LibreOfficeShowsEachSectionsOwnAsOurPagesDo) {
  KDN_REQUIRE_TOOL(HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(HaveCommand("pdftotext"), "poppler-utils");
  const fs::path dir = FreshTestFolder("quorvel-docx-section-stories");
  std::string files;
  const auto fixtures = SectionStoriesFixtures();
  for (const TSectionStoriesFixture &f : fixtures) {
    TMemoryStream original;
    MakeDocx(original, f.Body, f.DocRels, f.Parts_);
    original.SaveToFile(UTF8ToString((dir / (std::string(f.Name) + ".docx")).string()));
    Loaded doc(f.Body, f.DocRels, f.Parts_);
    TKDNWriteDOCX(&doc.Doc).SaveToFile(UTF8ToString((dir / (std::string(f.Name) + "-saved.docx")).string()));
    files += std::string(" ") + f.Name + ".docx " + f.Name + "-saved.docx";
  }
  CommandOutput("cd '" + dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                (dir / "profile").string() + " --headless --norestore --convert-to pdf" + files + " >/dev/null 2>&1");
  for (const TSectionStoriesFixture &f : fixtures)
    for (const char *which : {"", "-saved"}) {
      SCOPED_TRACE(std::string(f.Name) + which);
      EXPECT_EQ(PdfPageStoryFaults(dir / (std::string(f.Name) + which + ".pdf"), f), "");
    }
}

}  // namespace
}  // namespace kdn::test
