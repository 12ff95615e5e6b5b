// The DOCX reader on small packages built here: what a body, its properties and sections become
// in the document model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocxReadText.h"
#include "DocxTestSupport.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNReadWriteZIP5.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

using namespace kdn;
using kdn::test::Mem;

namespace {

const std::string R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const std::string NS =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

std::string Rels(const std::string &body) {
  return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + body +
         "</Relationships>";
}

// A package whose main document has the body content ABody; ADocRels are the main document's
// relationships.
void MakeDocx(TMemoryStream &out, const std::string &ABody, const std::string &ADocRels = "") {
  std::vector<std::pair<std::string, std::string>> parts = {
      {"[Content_Types].xml", "<Types/>"},
      {"_rels/.rels",
       Rels("<Relationship Id=\"rId1\" Type=\"" + R + "officeDocument\" Target=\"word/document.xml\"/>")},
      {"word/document.xml", "<w:document " + NS + "><w:body>" + ABody + "</w:body></w:document>"},
      {"word/_rels/document.xml.rels", Rels(ADocRels)}};
  auto zip = CreateZipArchiveIntf(true);
  zip->SaveToStream(&out);
  for (const auto &[name, data] : parts) zip->Write(UTF8ToString(name), Mem(data).get());
  zip->Close();
  out.SetPosition(0);
}

struct Loaded {
  TKDNErrorManager Errors;
  TKDNLogDocEditor Doc{aldtMain, &Errors, nullptr};

  explicit Loaded(const std::string &ABody, const std::string &ADocRels = "") {
    TMemoryStream s;
    MakeDocx(s, ABody, ADocRels);
    TKDNReadDOCX reader(&Doc);
    reader.LoadFromStream(&s);
  }
  std::string Text() const { return kdn::test::DocText(Doc.Paras()); }
  TKDNLogPara *Para(int i) const { return dynamic_cast<TKDNLogPara *>(Doc.Paras()->GetItems(i)); }
};

std::string P(const std::string &AInner, const std::string &APPr = "") {
  return "<w:p>" + (APPr.empty() ? "" : "<w:pPr>" + APPr + "</w:pPr>") + AInner + "</w:p>";
}
std::string R_(const std::string &AText, const std::string &ARPr = "") {
  return "<w:r>" + (ARPr.empty() ? "" : "<w:rPr>" + ARPr + "</w:rPr>") + "<w:t xml:space=\"preserve\">" + AText +
         "</w:t></w:r>";
}

}  // namespace

// Body content and the plain text it gives: fields show their results, deleted text is not shown,
// text inside smart tags, content controls, insertions and hyperlinks is read.
TEST(DocxRead, BodyTextTable) {
  const std::string link =
      "<Relationship Id=\"rIdL\" Type=\"" + R + "hyperlink\" Target=\"http://example.com/\" TargetMode=\"External\"/>";
  struct Case {
    const char *Name;
    std::string Body;
    std::string Text;
  } cases[] = {
      {"two paragraphs", P(R_("One")) + P(R_("Two")), "One\nTwo\n"},
      {"runs join", P(R_("Hel") + R_("lo", "<w:b/>")), "Hello\n"},
      {"tab and break", P("<w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t></w:r>"), "a\tb\nc\n"},
      {"complex field result",
       P(R_("x") + "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>" + "<w:r><w:instrText>PAGE</w:instrText></w:r>" +
         "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + R_("7") +
         "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"),
       "x7\n"},
      {"simple field", P("<w:fldSimple w:instr=\" NUMPAGES \">" + R_("3") + "</w:fldSimple>"), "3\n"},
      {"smart tag", P("<w:smartTag w:uri=\"u\" w:element=\"place\">" + R_("Paris") + "</w:smartTag>"), "Paris\n"},
      {"insert and delete",
       P("<w:ins w:id=\"1\" w:author=\"A\">" + R_("new") +
         "</w:ins><w:del w:id=\"2\" w:author=\"A\"><w:r><w:delText>old</w:delText></w:r></w:del>"),
       "newold\n"},
      {"hyperlink inside insertion",
       P("<w:ins w:id=\"1\" w:author=\"A\"><w:hyperlink r:id=\"rIdL\">" + R_("site") + "</w:hyperlink></w:ins>"),
       "site\n"},
      {"simple field inside insertion",
       P("<w:ins w:id=\"1\" w:author=\"A\"><w:fldSimple w:instr=\"PAGE\">" + R_("9") + "</w:fldSimple></w:ins>"),
       "9\n"},
      {"content control", "<w:sdt><w:sdtContent>" + P(R_("in sdt")) + "</w:sdtContent></w:sdt>", "in sdt\n"},
      {"table in content control",
       "<w:sdt><w:sdtContent><w:tbl><w:tr><w:tc>" + P(R_("cell")) + "</w:tc></w:tr></w:tbl></w:sdtContent></w:sdt>" +
           P(""),
       "cell\n\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    Loaded doc(c.Body, link);
    EXPECT_EQ(doc.Text(), c.Text);
  }
}

TEST(DocxRead, TableCells) {
  Loaded doc("<w:tbl><w:tr><w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>" + P(R_("a")) + "</w:tc><w:tc>" +
             P(R_("b")) + "</w:tc></w:tr><w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"2\"/></w:tcPr>" + P(R_("c")) +
             "</w:tc></w:tr></w:tbl>" + P(""));
  auto *table = dynamic_cast<TKDNTable *>(doc.Doc.Paras()->GetItems(0));
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->Count(), 2);
  EXPECT_EQ(table->GetRows(0)->Count(), 2);
  EXPECT_EQ(table->GetRows(1)->GetCells(0)->GridSpan(), 2);
  EXPECT_DOUBLE_EQ(table->GetRows(0)->GetCells(0)->Width(), 100.0);
}

// Spacing of 50 points and more is read; keepNext and contextualSpacing honour an off value;
// absent page-size and margin attributes keep the defaults.
TEST(DocxRead, ParagraphPropertiesAndSection) {
  Loaded doc(P(R_("a"),
               "<w:keepNext w:val=\"0\"/><w:contextualSpacing w:val=\"false\"/>"
               "<w:spacing w:before=\"1200\" w:after=\"999\" w:line=\"1440\" w:lineRule=\"exact\"/>"
               "<w:jc w:val=\"both\"/>") +
             P(R_("b"), "<w:keepNext/>") + "<w:sectPr><w:pgSz w:w=\"12240\"/><w:pgMar w:top=\"1440\"/></w:sectPr>");
  TKDNPAPX *papx = doc.Para(0)->PAPX();
  ASSERT_NE(papx, nullptr);
  EXPECT_DOUBLE_EQ(papx->GetSpaceBefore(), 60.0);
  EXPECT_DOUBLE_EQ(papx->GetSpaceAfter(), 49.95);
  EXPECT_DOUBLE_EQ(papx->GetLineSpacing(), 6.0);
  EXPECT_FALSE(papx->GetKeepNext());
  EXPECT_FALSE(papx->GetContextualSpacing());
  EXPECT_EQ(papx->GetAlignment(), kdptaJustify);
  EXPECT_TRUE(doc.Para(1)->PAPX()->GetKeepNext());
  TKDNSEP *sep = doc.Doc.SEP();
  EXPECT_DOUBLE_EQ(sep->FPageWidth, 612.0);
  EXPECT_LT(sep->GetPageHeight(), 2000.0);
  EXPECT_GT(sep->GetPageHeight(), 0.0);
  EXPECT_DOUBLE_EQ(sep->FMargTop, 72.0);
}

TEST(DocxRead, RunProperties) {
  Loaded doc(P(R_("a",
                  "<w:b/><w:i w:val=\"0\"/><w:sz w:val=\"28\"/><w:color w:val=\"FF0000\"/>"
                  "<w:rFonts w:ascii=\"Courier New\"/><w:vertAlign w:val=\"superscript\"/>")));
  TKDNCharRun *run = doc.Para(0)->GetItems(0);
  ASSERT_NE(run->CHPX(), nullptr);
  EXPECT_TRUE(run->CHPX()->GetBold());
  EXPECT_FALSE(run->CHPX()->GetItalic());
  EXPECT_DOUBLE_EQ(run->CHPX()->GetSize(), 14.0);
  EXPECT_EQ(run->CHPX()->GetColor(), 0xFF0000u);
  EXPECT_EQ(StringToUTF8(run->CHPX()->GetFontName()), "Courier New");
  EXPECT_EQ(run->CHPX()->GetSubSuperscript(), kdcssSuperscript);
}

TEST(DocxRead, BrokenPackageRaisesAndLeavesDocument) {
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  doc.Paras()->AppendPara(u"kept");
  auto s = Mem("PK\x03\x04 not a zip");
  TKDNReadDOCX reader(&doc);
  EXPECT_NE(kdn::test::ThrownMessage([&] { reader.LoadFromStream(s.get()); }), "no exception");
  EXPECT_EQ(StringToUTF8(doc.GetPlainText()), "kept");
}
