// Every relationship id a saved part uses stands in that part's own relationships: links in
// headers, footers and notes, pictures in notes, and a header kept unshown with its pictures.
// Fixtures are built here.
#include <gtest/gtest.h>

#include <string>

#include "DocxPackageCheck.h"
#include "DocxReadFixture.h"
#include "DocxTestSupport.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"

using namespace kdn;
using kdn::test::Loaded;
using kdn::test::P;
using kdn::test::PartText;
using kdn::test::R_;
using kdn::test::Rel;

namespace {

const std::string kDrawingNs =
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"";

std::string Link(const std::string &AId, const std::string &AText) {
  return "<w:hyperlink r:id=\"" + AId + "\">" + R_(AText) + "</w:hyperlink>";
}

std::string Picture(const std::string &AId) {
  return "<w:r><w:drawing><wp:inline><wp:extent cx=\"914400\" cy=\"914400\"/><wp:docPr id=\"7\" name=\"P\"/>"
         "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
         "<pic:nvPicPr><pic:cNvPr id=\"7\" name=\"p.png\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill>"
         "<a:blip r:embed=\"" +
         AId + "\"/></pic:blipFill><pic:spPr/></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
}

std::string Story(const std::string &ATag, const std::string &AContent) {
  return "<w:" + ATag + " " + kdn::test::NS + kDrawingNs + ">" + AContent + "</w:" + ATag + ">";
}

std::string External(const std::string &AId, const std::string &AUrl) {
  return "<Relationship Id=\"" + AId + "\" Type=\"" + kdn::test::R + "hyperlink\" Target=\"" + AUrl +
         "\" TargetMode=\"External\"/>";
}

// A document whose header, footer and note hold links their own parts relate, under ids the main
// document's relationships give to other parts or not at all; its note holds a picture, and its
// even-page header (not shown: the settings do not ask for even headers) two.
struct TFixture {
  std::string Body, DocRels;
  kdn::test::Parts Parts;
  TFixture() {
    const std::string png = kdn::test::ReadFileBytes(kdn::test::DataFile("images/rgb.png"));
    Body = "<w:p><w:r><w:t>Body </w:t></w:r>" + Link("rId30", "bodylink") +
           "<w:r><w:footnoteReference w:id=\"1\"/></w:r></w:p><w:sectPr>"
           "<w:headerReference w:type=\"default\" r:id=\"rId11\"/>"
           "<w:headerReference w:type=\"even\" r:id=\"rId12\"/>"
           "<w:footerReference w:type=\"default\" r:id=\"rId13\"/></w:sectPr>";
    DocRels = Rel("rId11", "header", "header1.xml") + Rel("rId12", "header", "header2.xml") +
              Rel("rId13", "footer", "footer1.xml") + Rel("rId14", "footnotes", "footnotes.xml") +
              External("rId30", "https://example.com/body");
    Parts = {{"word/header1.xml", Story("hdr", P(R_("Head ") + Link("rId1", "headlink")))},
             {"word/_rels/header1.xml.rels", kdn::test::Rels(External("rId1", "https://example.com/head"))},
             {"word/header2.xml", Story("hdr", P(R_("Even ") + Picture("rId1") + Picture("rId2")))},
             {"word/_rels/header2.xml.rels",
              kdn::test::Rels(Rel("rId1", "image", "media/even1.png") + Rel("rId2", "image", "media/even2.png"))},
             {"word/media/even1.png", png},
             {"word/media/even2.png", png},
             {"word/footer1.xml", Story("ftr", P(R_("Foot ") + Link("rId7", "footlink")))},
             {"word/_rels/footer1.xml.rels", kdn::test::Rels(External("rId7", "https://example.com/foot"))},
             {"word/footnotes.xml",
              Story("footnotes",
                    "<w:footnote w:type=\"separator\" w:id=\"-1\">" + P("<w:r><w:separator/></w:r>") +
                        "</w:footnote><w:footnote w:id=\"1\">" +
                        P("<w:r><w:footnoteRef/></w:r>" + R_(" Note ") + Link("rId3", "notelink") + Picture("rId4")) +
                        "</w:footnote>")},
             {"word/_rels/footnotes.xml.rels",
              kdn::test::Rels(External("rId3", "https://example.com/note") + Rel("rId4", "image", "media/note.png"))},
             {"word/media/note.png", png}};
  }
};

// The relationships part of a part of the saved package, as text.
std::string RelsOf(TMemoryStream &APkg, const std::string &APart) {
  const size_t slash = APart.rfind('/');
  return PartText(APkg, APart.substr(0, slash + 1) + "_rels/" + APart.substr(slash + 1) + ".rels");
}

TEST(DocxPartRelationships, EachPartsLinksAndPicturesStandInItsOwnRelationships) {
  TFixture f;
  Loaded doc(f.Body, f.DocRels, f.Parts);
  TMemoryStream pkg;
  TKDNWriteDOCX(&doc.Doc).SaveToStream(&pkg);
  EXPECT_EQ(kdn::test::DocxPackageFaults(pkg), "");
  // Each link's address is related from the part that holds the link.
  struct TCase {
    const char *Part, *Address;
  } cases[] = {{"word/document.xml", "https://example.com/body"},
               {"word/footnotes.xml", "https://example.com/note"},
               {"word/header2.xml", "https://example.com/head"},
               {"word/footer2.xml", "https://example.com/foot"}};
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Part);
    EXPECT_NE(RelsOf(pkg, c.Part).find(c.Address), std::string::npos) << RelsOf(pkg, c.Part);
  }
  // The note's picture is the notes part's.
  EXPECT_NE(RelsOf(pkg, "word/footnotes.xml").find("/image\""), std::string::npos) << RelsOf(pkg, "word/footnotes.xml");
}

// The package check itself finds an id its part lacks and a target that is not there.
TEST(DocxPartRelationships, ThePackageCheckFindsIdsAPartLacksAndMissingTargets) {
  TFixture f;
  f.Parts[0].second = Story("hdr", P(R_("Head ") + Link("rId9", "headlink")));
  f.Parts.erase(f.Parts.begin() + 5);  // word/media/even2.png
  TMemoryStream s;
  kdn::test::MakeDocx(s, f.Body, f.DocRels, f.Parts);
  const std::string faults = kdn::test::DocxPackageFaults(s);
  EXPECT_NE(faults.find("word/header1.xml: relationship id rId9"), std::string::npos) << faults;
  EXPECT_NE(faults.find("media/even2.png"), std::string::npos) << faults;
}

// What a link element holds beside its target (a tooltip, the frame it opens in) is saved with it;
// two links to one address with other tooltips keep their own.
TEST(DocxPartRelationships, ALinksTooltipAndFrameAreSavedWithIt) {
  const std::string body =
      P("<w:hyperlink r:id=\"rId30\" w:tooltip=\"Tip &amp; more\">" + R_("one") + "</w:hyperlink>") +
      P("<w:hyperlink r:id=\"rId31\" w:tgtFrame=\"_blank\" w:history=\"1\">" + R_("two") + "</w:hyperlink>") +
      P("<w:hyperlink r:id=\"rId30\" w:tooltip=\"Other\">" + R_("three") + "</w:hyperlink>");
  Loaded doc(body, External("rId30", "https://example.com/a") + External("rId31", "https://example.com/a"));
  TMemoryStream pkg;
  TKDNWriteDOCX(&doc.Doc).SaveToStream(&pkg);
  EXPECT_EQ(kdn::test::DocxPackageFaults(pkg), "");
  const std::string xml = PartText(pkg, "word/document.xml");
  for (const char *kept : {"w:tooltip=\"Tip &amp; more\"", "w:tgtFrame=\"_blank\"", "w:tooltip=\"Other\""})
    EXPECT_NE(xml.find(kept), std::string::npos) << kept << "\n" << xml;
  EXPECT_LT(xml.find("Tip &amp; more"), xml.find(">one<"));
  EXPECT_LT(xml.find("Other"), xml.find(">three<"));
  EXPECT_GT(xml.find("Other"), xml.find(">two<"));
}

}  // namespace
