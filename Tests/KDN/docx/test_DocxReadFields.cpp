// Fields of a loaded document: simple fields and complex fields of a kind the library computes
// become field runs over their stored result; other fields keep their result as text.
#include <gtest/gtest.h>

#include "DocxReadFixture.h"
#include "docx/KDNWriteDOCX.h"
#include "model/KDNCharRun.h"
#include "model/KDNFields.h"

using namespace kdn;
using namespace kdn::test;

namespace {

std::string Complex(const std::string &AInstr, const std::string &AResult, const std::string &ARPr = "") {
  const std::string rpr = ARPr.empty() ? "" : "<w:rPr>" + ARPr + "</w:rPr>";
  return "<w:r>" + rpr + "<w:fldChar w:fldCharType=\"begin\"/></w:r><w:r>" + rpr + "<w:instrText xml:space=\"preserve\">" +
         AInstr + "</w:instrText></w:r><w:r>" + rpr + "<w:fldChar w:fldCharType=\"separate\"/></w:r>" + AResult +
         "<w:r>" + rpr + "<w:fldChar w:fldCharType=\"end\"/></w:r>";
}

// The kinds of the paragraph's runs with their text: "F(PAGE)2" for a field run, "T:x" for text.
std::string Shape(TKDNLogPara *APara) {
  std::string out;
  for (int i = 0; i < APara->Runs()->Count(); ++i) {
    TKDNCharRun *run = APara->Runs()->GetItems(i);
    if (!out.empty()) out += " ";
    if (run->Type_() == acrtSimpleField) {
      TKDNSimpleField *f = static_cast<TKDNCharRunSimpleField *>(run)->SimpField();
      out += "F(" + StringToUTF8(f->InstrText()) + (f->Locked() ? ",locked" : "") + ")";
    } else {
      out += "T:";
    }
    out += StringToUTF8(run->RawText());
  }
  return out;
}

}  // namespace

TEST(DocxReadFields, FieldsByKind) {
  struct Case {
    std::string Body;
    const char *Expected;
  } cases[] = {
      {"<w:fldSimple w:instr=\" PAGE \">" + R_("2") + "</w:fldSimple>", "F(PAGE)2"},
      {"<w:fldSimple w:instr=\"NUMPAGES\" w:fldLock=\"1\">" + R_("9") + "</w:fldSimple>", "F(NUMPAGES,locked)9"},
      // A simple field without a stored result is a field run all the same.
      {"<w:fldSimple w:instr=\"AUTHOR\"/>", "F(AUTHOR)"},
      // A result in two runs becomes one run.
      {R_("Page ") + Complex(" PAGE  \\* MERGEFORMAT ", R_("1") + R_("0")), "T:Page  F(PAGE  \\* MERGEFORMAT)10"},
      {Complex(" =2+3 ", R_("5")), "F(=2+3)5"},
      // Kinds not computed here keep their result as text.
      {Complex(" PAGEREF _Toc1 \\h ", R_("7")), "T:7"},
      {Complex(" HYPERLINK \"http://x\" ", R_("x")), "T:x"},
      // A field inside another field's instruction is part of that instruction.
      {Complex(" IF " + Complex(" PAGE ", R_("1")) + " = 1 \"one\" ", R_("one")), "T:one"},
      // A result holding a tab stays as it was.
      {Complex(" PAGE ", "<w:r><w:tab/><w:t>3</w:t></w:r>"), "T:\t T:3"},
  };
  for (const Case &c : cases) {
    Loaded doc(P(c.Body));
    EXPECT_EQ(Shape(doc.Para(0)), c.Expected) << c.Body;
  }
}

TEST(DocxReadFields, FieldAcrossParagraphsStaysText) {
  const std::string begin =
      "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
  Loaded doc(P(begin + R_("1")) + P(R_("2") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>") + P(R_("after")));
  EXPECT_EQ(doc.Text(), "1\n2\nafter\n");
  EXPECT_EQ(Shape(doc.Para(0)), "T:1");
}

TEST(DocxReadFields, FieldsSurviveSaveAndLoad) {
  Loaded doc(P(R_("Page ") + Complex(" PAGE ", R_("4", "<w:b/>"), "<w:b/>") + R_(" of ") +
               "<w:fldSimple w:instr=\" NUMPAGES \">" + R_("9") + "</w:fldSimple>"));
  TMemoryStream saved;
  TKDNWriteDOCX(&doc.Doc).SaveToStream(&saved);
  saved.SetPosition(0);
  TKDNErrorManager errors;
  TKDNLogDocEditor again(aldtMain, &errors, nullptr);
  TKDNReadDOCX(&again).LoadFromStream(&saved);
  auto *para = dynamic_cast<TKDNLogPara *>(again.Paras()->GetItems(0));
  ASSERT_NE(para, nullptr);
  EXPECT_EQ(Shape(para), Shape(doc.Para(0)));
  // The result keeps its formatting.
  for (int i = 0; i < para->Runs()->Count(); ++i) {
    TKDNCharRun *run = para->Runs()->GetItems(i);
    if (run->Type_() == acrtSimpleField && run->RawText() == u"4") {
      ASSERT_NE(run->CHPX(), nullptr);
      EXPECT_TRUE(run->CHPX()->GetBold());
    }
  }
}
