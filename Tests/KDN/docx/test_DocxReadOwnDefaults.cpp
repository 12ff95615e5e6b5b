// A paragraph's own value that equals the default (left alignment, no indent, outline level 0)
// stands against a style that says otherwise, in the model and on the laid-out page.
#include <gtest/gtest.h>

#include "DocxReadFixture.h"
#include "layout/KDNGDIRecorder.h"
#include "layout/KDNPaintDoc.h"
#include "model/KDNDocProps.h"

namespace kdn::test {
namespace {

// The x of the drawn text AText on the first page, or -1.
double DrawnX(TKDNLogDocEditor &ADoc, const std::string &AText) {
  TKDNGDIRecorder gdi;
  gdi.FLogging = false;
  KDNPaginateForPaint(&ADoc, &gdi);
  gdi.FLogging = true;
  KDNPaintPage(&ADoc, &gdi, 0);
  const std::string quoted = "\"" + AText + "\"";
  for (const std::string &l : gdi.LogOf("TextOutF"))
    if (l.size() > quoted.size() && l.compare(l.size() - quoted.size(), quoted.size(), quoted) == 0)
      return std::stod(l.substr(l.find(' ') + 1));
  return -1;
}

TEST(DocxReadOwnDefaults, OwnLeftNoIndentAndTopLevelOverTheStyle) {
  // Centred, indented an inch, body-text outline level; the first paragraph takes all three back.
  const std::string styles = "<w:styles " + NS +
                             "><w:style w:type=\"paragraph\" w:styleId=\"Mid\"><w:name w:val=\"Mid\"/>"
                             "<w:pPr><w:jc w:val=\"center\"/><w:ind w:left=\"1440\"/><w:outlineLvl w:val=\"9\"/>"
                             "</w:pPr></w:style></w:styles>";
  const std::string mid = "<w:pStyle w:val=\"Mid\"/>";
  Loaded doc(P(R_("Own"), mid + "<w:jc w:val=\"left\"/><w:ind w:left=\"0\"/><w:outlineLvl w:val=\"0\"/>") +
                 P(R_("Styled"), mid) + P(R_("Plain")),
             Rel("rIdS", "styles", "styles.xml"), {{"word/styles.xml", styles}});
  TKDNPAPX *own = doc.Para(0)->PAPX();
  TKDNPAPX *styled = doc.Para(1)->PAPX();
  ASSERT_TRUE(own && styled);
  EXPECT_EQ(own->GetStyleAlignment(), kdptaLeft);
  EXPECT_EQ(own->GetStyledIndentLeft(), 0.0);
  EXPECT_EQ(own->GetStyledOutlineLevel(), 0);
  EXPECT_EQ(styled->GetStyleAlignment(), kdptaCenter);
  EXPECT_EQ(styled->GetStyledIndentLeft(), 72.0);
  // On the page the own paragraph starts where an unstyled one does.
  const double plainX = DrawnX(doc.Doc, "Plain");
  ASSERT_GE(plainX, 0);
  EXPECT_EQ(DrawnX(doc.Doc, "Own"), plainX);
  EXPECT_GT(DrawnX(doc.Doc, "Styled"), plainX + 96);
}

// The default paragraph style is the one the file marks so, else its "Normal"; the first style listed
// is no default (every paragraph that named no style took its 48 points before, where LibreOffice
// gives them none).
TEST(DocxReadOwnDefaults, OnlyAMarkedOrNormalStyleIsTheDefault) {
  const struct {
    const char *Style;
    double Before;
  } cases[] = {
      {"<w:style w:type=\"paragraph\" w:styleId=\"Spaced\">", 0},
      {"<w:style w:type=\"paragraph\" w:styleId=\"Normal\">", 48},
      {"<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Other\">", 48},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Style);
    const std::string styles = "<w:styles " + NS + ">" + c.Style +
                               "<w:name w:val=\"Any\"/><w:pPr><w:spacing w:before=\"960\"/></w:pPr></w:style>"
                               "</w:styles>";
    Loaded doc(P(R_("Plain")), Rel("rIdS", "styles", "styles.xml"), {{"word/styles.xml", styles}});
    EXPECT_EQ(doc.Doc.MasterPAP()->FSpaceBefore, c.Before);
  }
}

}  // namespace
}  // namespace kdn::test
