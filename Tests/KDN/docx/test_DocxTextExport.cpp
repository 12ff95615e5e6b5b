// The document's text export writes what the page shows: list labels with the level's suffix,
// note reference marks and line breaks as new lines, without the document being laid out first.
#include <gtest/gtest.h>

#include "DocxReadFixture.h"

using namespace kdn;
using namespace kdn::test;

TEST(DocxTextExport, LabelsNoteMarksAndBreaks) {
  const std::string numbering =
      "<w:numbering " + NS +
      "><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt "
      "w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/></w:lvl><w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/>"
      "<w:numFmt w:val=\"lowerLetter\"/><w:lvlText w:val=\"%2)\"/><w:suff w:val=\"space\"/></w:lvl>"
      "</w:abstractNum><w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/>"
      "<w:lvlText w:val=\"\xef\x82\xb7\"/><w:rPr><w:rFonts w:ascii=\"Symbol\" w:hAnsi=\"Symbol\"/></w:rPr></w:lvl>"
      "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num><w:num w:numId=\"2\">"
      "<w:abstractNumId w:val=\"1\"/></w:num></w:numbering>";
  const std::string footnotes = "<w:footnotes " + NS + "><w:footnote w:id=\"1\"><w:p><w:r><w:footnoteRef/></w:r>" +
                                R_(" A note.") + "</w:p></w:footnote></w:footnotes>";
  auto list = [](const char *id, const char *lvl) {
    return std::string("<w:numPr><w:ilvl w:val=\"") + lvl + "\"/><w:numId w:val=\"" + id + "\"/></w:numPr>";
  };
  Loaded doc(P(R_("Terms"), list("1", "0")) + P(R_("Scope"), list("1", "1")) + P(R_("Limits"), list("1", "1")) +
                 P(R_("Payment"), list("1", "0")) + P(R_("Bullet"), list("2", "0")) +
                 P(R_("Claim") + "<w:r><w:footnoteReference w:id=\"1\"/></w:r>" + R_(" holds")) +
                 P(R_("first") + "<w:r><w:br/></w:r>" + R_("second")) + "<w:tbl><w:tr><w:tc>" +
                 P(R_("Cell item"), list("1", "0")) + "</w:tc></w:tr></w:tbl>",
             Rel("rIdN", "numbering", "numbering.xml") + Rel("rIdF", "footnotes", "footnotes.xml"),
             {{"word/numbering.xml", numbering}, {"word/footnotes.xml", footnotes}});
  EXPECT_EQ(StringToUTF8(doc.Doc.GetFileText()),
            "1.\tTerms\r\n"
            "a) Scope\r\n"
            "b) Limits\r\n"
            "2.\tPayment\r\n"
            "\xe2\x80\xa2\tBullet\r\n"
            "Claim1 holds\r\n"
            "first\r\nsecond\r\n"
            "\r\n\t3.\tCell item\r\n\r\n");
}

// A dropped capital (in the text or in the margin) starts the word of the paragraph it drops into,
// as the page shows it; a framed paragraph that is no drop cap keeps its own line.
TEST(DocxTextExport, DropCapsJoinTheirParagraph) {
  Loaded doc(P(R_("D"), "<w:framePr w:dropCap=\"drop\" w:lines=\"3\"/>") + P(R_("rop cap")) +
             P(R_("M"), "<w:framePr w:dropCap=\"margin\"/>") + P(R_("argin")) +
             P(R_("Framed"), "<w:framePr w:w=\"2000\" w:hAnchor=\"page\"/>") + P(R_("after")));
  EXPECT_EQ(StringToUTF8(doc.Doc.GetFileText()), "Drop cap\r\nMargin\r\nFramed\r\nafter\r\n");
}
