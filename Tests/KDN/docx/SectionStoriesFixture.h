#pragma once
// Two small packages whose sections name headers and footers of their own, each page starting a
// section, with the words every page shows at its top and bottom (a word processor's rule: a
// section that names none of a kind goes on with the section before it). The own ones hold a link
// and a picture that their own parts relate.
#include <string>
#include <vector>

#include "DocxReadFixture.h"
#include "TestSupport.h"

namespace kdn::test {

struct TSectionStoriesFixture {
  const char *Name;
  std::string Body, DocRels;
  Parts Parts_;
  // Per page: the header's and the footer's text.
  std::vector<std::pair<std::string, std::string>> Pages;
};

inline std::string SectionStoryPicture(const std::string &AId) {
  return "<w:r><w:drawing><wp:inline><wp:extent cx=\"228600\" cy=\"228600\"/><wp:docPr id=\"9\" name=\"P\"/>"
         "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
         "<pic:nvPicPr><pic:cNvPr id=\"9\" name=\"p.png\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill>"
         "<a:blip r:embed=\"" +
         AId +
         "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
         "<a:ext cx=\"228600\" cy=\"228600\"/></a:xfrm><a:prstGeom prst=\"rect\"/></pic:spPr></pic:pic>"
         "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
}

// A header (AKind "hdr") or footer ("ftr") part of one paragraph AContent.
inline std::string SectionStoryPart(const std::string &AKind, const std::string &AContent) {
  return "<w:" + AKind + " " + NS +
         " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
         " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
         " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">" +
         P(AContent) + "</w:" + AKind + ">";
}

inline std::string SectionStoryLink(const std::string &AId, const std::string &AText) {
  return "<w:hyperlink r:id=\"" + AId + "\">" + R_(AText) + "</w:hyperlink>";
}

// A section's properties naming the given references ("header default rIdH1 ...") on a letter page.
inline std::string SectionStorySect(const std::vector<std::string> &ARefs) {
  std::string refs;
  for (size_t i = 0; i + 2 < ARefs.size(); i += 3)
    refs += "<w:" + ARefs[i] + "Reference w:type=\"" + ARefs[i + 1] + "\" r:id=\"" + ARefs[i + 2] + "\"/>";
  return "<w:sectPr>" + refs +
         "<w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" "
         "w:left=\"1440\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/></w:sectPr>";
}

inline std::string SectionStoryExternal(const std::string &AId, const std::string &AUrl) {
  return "<Relationship Id=\"" + AId + "\" Type=\"" + R + "hyperlink\" Target=\"" + AUrl +
         "\" TargetMode=\"External\"/>";
}

// "own_first": the first section names a header (a link) and a footer (a picture) of its own, the
// last section the document's. "own_middle": of three sections the middle one names a header of
// its own (a link); the first and last name one header part, only the first a footer.
inline std::vector<TSectionStoriesFixture> SectionStoriesFixtures() {
  const std::string png = ReadFileBytes(DataFile("images/rgb.png"));
  std::vector<TSectionStoriesFixture> all;
  {
    TSectionStoriesFixture f{"own_first", {}, {}, {}, {}};
    f.Body = P(R_("BodyOne"), SectionStorySect({"header", "default", "rId11", "footer", "default", "rId12"})) +
             P(R_("BodyTwo")) + SectionStorySect({"header", "default", "rId13", "footer", "default", "rId14"});
    f.DocRels = Rel("rId11", "header", "header1.xml") + Rel("rId12", "footer", "footer1.xml") +
                Rel("rId13", "header", "header2.xml") + Rel("rId14", "footer", "footer2.xml");
    f.Parts_ = {{"word/header1.xml", SectionStoryPart("hdr", SectionStoryLink("rId1", "HeadOne"))},
                {"word/_rels/header1.xml.rels", Rels(SectionStoryExternal("rId1", "https://example.com/headone"))},
                {"word/footer1.xml", SectionStoryPart("ftr", R_("FootOne ") + SectionStoryPicture("rId1"))},
                {"word/_rels/footer1.xml.rels", Rels(Rel("rId1", "image", "media/footone.png"))},
                {"word/media/footone.png", png},
                {"word/header2.xml", SectionStoryPart("hdr", R_("HeadLast"))},
                {"word/footer2.xml", SectionStoryPart("ftr", R_("FootLast"))}};
    f.Pages = {{"HeadOne", "FootOne"}, {"HeadLast", "FootLast"}};
    all.push_back(std::move(f));
  }
  {
    TSectionStoriesFixture f{"own_middle", {}, {}, {}, {}};
    f.Body = P(R_("BodyOne"), SectionStorySect({"header", "default", "rId11", "footer", "default", "rId12"})) +
             P(R_("BodyTwo"), SectionStorySect({"header", "default", "rId13"})) + P(R_("BodyThree")) +
             SectionStorySect({"header", "default", "rId11"});
    f.DocRels = Rel("rId11", "header", "header1.xml") + Rel("rId12", "footer", "footer1.xml") +
                Rel("rId13", "header", "header2.xml");
    f.Parts_ = {{"word/header1.xml", SectionStoryPart("hdr", R_("HeadShared"))},
                {"word/footer1.xml", SectionStoryPart("ftr", R_("FootFirst"))},
                {"word/header2.xml", SectionStoryPart("hdr", SectionStoryLink("rId5", "HeadMiddle"))},
                {"word/_rels/header2.xml.rels", Rels(SectionStoryExternal("rId5", "https://example.com/middle"))}};
    f.Pages = {{"HeadShared", "FootFirst"}, {"HeadMiddle", "FootFirst"}, {"HeadShared", "FootFirst"}};
    all.push_back(std::move(f));
  }
  return all;
}

}  // namespace kdn::test
