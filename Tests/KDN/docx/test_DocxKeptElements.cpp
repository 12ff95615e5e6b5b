// What a DOCX element holds that the model does not is kept with the model item it belongs to and
// written back by a DOCX save, unless an edit made it stale: equations inline and as display.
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
#include "model/KDNCharRun.h"
#include "model/KDNLogPara.h"

using namespace kdn;
using kdn::test::Loaded;
using kdn::test::P;
using kdn::test::PartText;
using kdn::test::R_;

namespace {

const std::string kMathNs = "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"";

// E = mc², in line; a/b shown on a line of its own.
const std::string kInline =
    "<m:oMath " + kMathNs +
    "><m:r><m:t>E=m</m:t></m:r><m:sSup><m:e><m:r><m:t>c</m:t></m:r></m:e><m:sup><m:r><m:t>2</m:t></m:r>"
    "</m:sup></m:sSup></m:oMath>";
const std::string kDisplay = "<m:oMathPara " + kMathNs +
                             "><m:oMath><m:f><m:num><m:r><m:t>a</m:t></m:r></m:num><m:den><m:r><m:t>b</m:t></m:r>"
                             "</m:den></m:f></m:oMath></m:oMathPara>";

struct TEquationCase {
  const char *Name;
  std::string Math;
  std::string Text;                    // the run's text
  std::vector<std::string> Structure;  // what the saved part holds of it
};

std::vector<TEquationCase> EquationCases() {
  return {{"inline", kInline, "E=mc2", {"<m:oMath>", "<m:sSup>", "<m:sup><m:r><m:t>2</m:t>"}},
          {"display", kDisplay, "ab", {"<m:oMathPara>", "<m:f>", "<m:den><m:r><m:t>b</m:t>"}}};
}

TEST(DocxKeptElements, EquationsAreSavedAsReadAndShowTheirText) {
  for (const TEquationCase &c : EquationCases()) {
    SCOPED_TRACE(c.Name);
    Loaded doc(P(R_("Before ") + c.Math + R_(" after")));
    EXPECT_EQ(doc.Text(), "Before " + c.Text + " after\n");
    TMemoryStream pkg;
    TKDNWriteDOCX(&doc.Doc).SaveToStream(&pkg);
    EXPECT_EQ(kdn::test::DocxPackageFaults(pkg), "");
    const std::string xml = PartText(pkg, "word/document.xml");
    for (const std::string &part : c.Structure) EXPECT_NE(xml.find(part), std::string::npos) << part << "\n" << xml;
    EXPECT_LT(xml.find(">Before <"), xml.find("<m:oMath"));
    EXPECT_GT(xml.find("> after<"), xml.find("</m:oMath>"));
    // Read again, the same text; saved again, the same equation.
    TKDNErrorManager errors;
    TKDNLogDocEditor again(aldtMain, &errors, nullptr);
    pkg.SetPosition(0);
    TKDNReadDOCX(&again).LoadFromStream(&pkg);
    EXPECT_EQ(kdn::test::DocText(again.Paras()), doc.Text());
    TMemoryStream second;
    TKDNWriteDOCX(&again).SaveToStream(&second);
    const std::string xml2 = PartText(second, "word/document.xml");
    for (const std::string &part : c.Structure) EXPECT_NE(xml2.find(part), std::string::npos) << part << "\n" << xml2;
  }
}

// An equation whose text was edited is saved as the text shown: the kept equation is stale.
TEST(DocxKeptElements, AnEditedEquationIsSavedAsItsNewText) {
  for (const TEquationCase &c : EquationCases()) {
    SCOPED_TRACE(c.Name);
    Loaded doc(P(R_("Before ") + c.Math + R_(" after")));
    TKDNLogPara *para = doc.Para(0);
    ASSERT_NE(para, nullptr);
    TKDNCharRun *math = nullptr;
    for (int i = 0; i < para->Count(); ++i)
      if (StringToUTF8(para->Items(i)->Text()) == c.Text) math = para->Items(i);
    ASSERT_NE(math, nullptr);
    math->SetText(u"x=y");
    TMemoryStream pkg;
    TKDNWriteDOCX(&doc.Doc).SaveToStream(&pkg);
    const std::string xml = PartText(pkg, "word/document.xml");
    EXPECT_EQ(xml.find("<m:oMath"), std::string::npos) << xml;
    EXPECT_NE(xml.find(">x=y<"), std::string::npos) << xml;
  }
}

// Table, row and cell properties the model does not hold are saved as read: fixed and floating
// tables, rows kept on one page and aligned, tracked rows, vertical cell text.
TEST(DocxKeptElements, TableRowAndCellPropertiesAreSavedAsRead) {
  struct TCase {
    const char *Name;
    std::string TblPr, TrPr, TcPr;
    std::vector<std::string> Saved;
  } cases[] = {
      {"fixed, kept together, centred, vertical text",
       "<w:tblLayout w:type=\"fixed\"/>",
       "<w:cantSplit/><w:jc w:val=\"center\"/>",
       "<w:textDirection w:val=\"btLr\"/>",
       {"<w:tblLayout w:type=\"fixed\"/>", "<w:cantSplit", "<w:jc w:val=\"center\"/></w:trPr>",
        "<w:textDirection w:val=\"btLr\"/>"}},
      {"floating, right, inserted row, upward text",
       "<w:tblpPr w:leftFromText=\"180\" w:tblpXSpec=\"right\" w:tblpY=\"720\"/><w:tblOverlap w:val=\"never\"/>",
       "<w:jc w:val=\"right\"/><w:ins w:id=\"5\" w:author=\"Ann\" w:date=\"2024-01-02T03:04:05Z\"/>",
       "<w:textDirection w:val=\"tbRl\"/><w:noWrap/>",
       {"w:tblpXSpec=\"right\"", "<w:tblOverlap w:val=\"never\"/>", "<w:ins w:id=\"5\" w:author=\"Ann\"",
        "<w:textDirection w:val=\"tbRl\"/>", "<w:noWrap"}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string body = "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/>" + c.TblPr +
                             "</w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:trPr>" + c.TrPr +
                             "</w:trPr><w:tc><w:tcPr>" + c.TcPr + "</w:tcPr>" + P(R_("cell")) +
                             "</w:tc></w:tr></w:tbl>" + P(R_("after"));
    Loaded doc(body);
    TMemoryStream pkg;
    TKDNWriteDOCX(&doc.Doc).SaveToStream(&pkg);
    EXPECT_EQ(kdn::test::DocxPackageFaults(pkg), "");
    const std::string xml = PartText(pkg, "word/document.xml");
    for (const std::string &kept : c.Saved) EXPECT_NE(xml.find(kept), std::string::npos) << kept << "\n" << xml;
  }
}

}  // namespace
