// A DOCX save writes what the document holds and no more: two tables one after the other stay two
// tables, and a field without a result gains none.
#include <gtest/gtest.h>

#include <string>

#include "DocxReadFixture.h"
#include "DocxSavedTwice.h"
#include "DocxTestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn::test {
namespace {

int TablesOf(TKDNLogDocEditor &ADoc) {
  int tables = 0;
  for (int i = 0; i < ADoc.Paras()->Count(); ++i) tables += ADoc.Paras()->GetItems(i)->Type_() == alptTable;
  return tables;
}

// Tables side by side in the document (none, one, two paragraphs between them), each saved as a
// table of its own.
TEST(DocxSaveApart, AdjacentTablesStayTables) {
  for (int between : {0, 1}) {
    SCOPED_TRACE(between);
    Loaded doc(P(R_("before")));
    doc.Doc.Paras()->AddTable(2, 2);
    for (int i = 0; i < between; ++i) doc.Doc.Paras()->AppendPara();
    doc.Doc.Paras()->AddTable(3, 1);
    doc.Doc.Paras()->AppendPara();
    ASSERT_EQ(TablesOf(doc.Doc), 2);
    TDocxSavedTwice saved(doc.Doc);
    const std::string xml = PartText(saved.Once, "word/document.xml");
    EXPECT_EQ(xml.find("</w:tbl><w:tbl>"), std::string::npos);
    EXPECT_EQ(TablesOf(saved.Again), 2);
    // The paragraph written between them is one, and a save of the save adds none.
    EXPECT_EQ(saved.Again.Paras()->Count(), doc.Doc.Paras()->Count() + (between == 0 ? 1 : 0));
    TKDNErrorManager errors;
    TKDNLogDocEditor third(aldtMain, &errors, nullptr);
    saved.Twice.SetPosition(0);
    TKDNReadDOCX(&third).LoadFromStream(&saved.Twice);
    EXPECT_EQ(third.Paras()->Count(), saved.Again.Paras()->Count());
  }
}

// A reference field read without a result is written without one.
TEST(DocxSaveApart, FieldWithoutResultGainsNone) {
  Loaded doc(P(R_("see ") + "<w:fldSimple w:instr=\" REF _Ref1 \\h \"/>" + R_(" here")));
  TDocxSavedTwice saved(doc.Doc);
  const std::string xml = PartText(saved.Once, "word/document.xml");
  EXPECT_EQ(xml.find("REF&gt;&gt;"), std::string::npos) << xml;
  EXPECT_EQ(StringToUTF8(saved.Again.GetFileText()).find("<<"), std::string::npos);
}

}  // namespace
}  // namespace kdn::test
