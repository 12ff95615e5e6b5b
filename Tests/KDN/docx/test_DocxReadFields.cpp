// Fields of a loaded document: simple fields and complex fields of a kind the library computes
// become field runs over their stored result; other complex fields are held by their markers
// (begin, separator, end) around their result, also across paragraphs.
#include <gtest/gtest.h>

#include <filesystem>

#include "DocxReadFixture.h"
#include "docx/KDNWriteDOCX.h"
#include "layout/KDNGDIRecorder.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNPaginateDoc.h"
#include "model/KDNCharRun.h"
#include "model/KDNFields.h"
#include "model/KDNLogParas.h"

using namespace kdn;
using namespace kdn::test;

namespace {

const std::string Begin = "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>";
const std::string Separate = "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
const std::string End = "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
std::string Instr(const std::string &AInstr) {
  return "<w:r><w:instrText xml:space=\"preserve\">" + AInstr + "</w:instrText></w:r>";
}

std::string Complex(const std::string &AInstr, const std::string &AResult, const std::string &ARPr = "") {
  const std::string rpr = ARPr.empty() ? "" : "<w:rPr>" + ARPr + "</w:rPr>";
  return "<w:r>" + rpr + "<w:fldChar w:fldCharType=\"begin\"/></w:r><w:r>" + rpr +
         "<w:instrText xml:space=\"preserve\">" + AInstr + "</w:instrText></w:r><w:r>" + rpr +
         "<w:fldChar w:fldCharType=\"separate\"/></w:r>" + AResult + "<w:r>" + rpr +
         "<w:fldChar w:fldCharType=\"end\"/></w:r>";
}

// The kinds of the paragraph's runs with their text: "F(PAGE)2" for a field run, "T:x" for text,
// "{ PAGEREF x}" for a complex field's begin marker with its instruction, "|" for its separator
// and "}" for its end.
std::string Shape(TKDNLogPara *APara) {
  std::string out;
  for (int i = 0; i < APara->Runs()->Count(); ++i) {
    TKDNCharRun *run = APara->Runs()->GetItems(i);
    if (!out.empty()) out += " ";
    if (auto *linked = dynamic_cast<TKDNCharRunLinked *>(run); linked && linked->LinkedType() == acrltComplexField) {
      const TKDNCharRunLinkedPos pos = linked->Position();
      if (pos == acrlpFirst || pos == acrlpSingle) {
        TKDNComplexField *f = linked->AsComplex();
        out += "{" + (f ? StringToUTF8(f->InstrText()) : std::string("?"));
      } else {
        out += pos == acrlpMiddle ? "|" : "}";
      }
      continue;
    }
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
      // Other kinds the library computes keep their stored result and their form.
      {Complex(" =2+3 ", R_("5")), "{ =2+3  | T:5 }"},
      // Kinds not computed here stay complex fields with their instruction as written.
      {Complex(" PAGEREF _Toc1 \\h ", R_("7")), "{ PAGEREF _Toc1 \\h  | T:7 }"},
      {Complex(" HYPERLINK \"http://x\" ", R_("x")), "{ HYPERLINK \"http://x\"  | T:x }"},
      // The instruction may come in pieces.
      {Begin + Instr(" SEQ ") + Instr("Figure \\* ARABIC ") + Separate + R_("2") + End,
       "{ SEQ Figure \\* ARABIC  | T:2 }"},
      // Without a separator the field has no result.
      {R_("a") + Begin + Instr(" TC \"Entry\" ") + End + R_("b"), "T:a { TC \"Entry\"  } T:b"},
      // A computed field inside another's result becomes a field run there.
      {Complex(" HYPERLINK \\l \"_Toc1\" ", R_("Intro ") + Complex(" PAGE ", R_("3"))),
       "{ HYPERLINK \\l \"_Toc1\"  | T:Intro  F(PAGE)3 }"},
      {Complex(" NOTEREF _Ref2 \\h ", Complex(" PAGEREF _Ref2 ", R_("1"))),
       "{ NOTEREF _Ref2 \\h  | { PAGEREF _Ref2  | T:1 } }"},
      // A field inside another field's instruction cannot be held by one instruction text: the
      // outer field keeps its markers, its result and its instruction's runs as read (for a save);
      // its instruction text leaves the inner field out.
      {Begin + Instr(" IF ") + Complex(" PAGE ", R_("1")) + Instr(" = 1 \"one\" ") + Separate + R_("one") + End,
       "{ IF  = 1 \"one\"  | T:one }"},
      // A form field shows its whole result as its text, a computed field's result included.
      {"<w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name w:val=\"F\"/><w:textInput/></w:ffData>"
       "</w:fldChar></w:r>" +
           Instr(" FORMTEXT ") + Separate + R_("p") + Complex(" PAGE ", R_("3")) + End,
       "{ FORMTEXT  | T:p3 }"},
      // A computed field whose result holds a tab keeps its markers.
      {Complex(" PAGE ", "<w:r><w:tab/><w:t>3</w:t></w:r>"), "{ PAGE  | T:\t T:3 }"},
      // A field never ended (a damaged file) keeps what was read; its separator is then the last
      // marker, which a save writes as the field's end.
      {Begin + Instr(" PAGEREF x ") + Separate + R_("5"), "{ PAGEREF x  } T:5"},
  };
  for (const Case &c : cases) {
    Loaded doc(P(c.Body));
    EXPECT_EQ(Shape(doc.Para(0)), c.Expected) << c.Body;
  }
}

TEST(DocxReadFields, FieldAcrossParagraphsStaysComplex) {
  // A table of contents: the field begins in its first paragraph and ends in its last; each entry
  // is a hyperlink field holding a page reference.
  auto entry = [](const std::string &ATitle, const std::string &APage) {
    return Complex(" HYPERLINK \\l \"_Toc" + APage + "\" ",
                   R_(ATitle) + "<w:r><w:tab/></w:r>" + Complex(" PAGEREF _Toc" + APage + " \\h ", R_(APage)));
  };
  Loaded doc(P(Begin + Instr(" TOC \\o \"1-3\" \\h ") + Separate + entry("One", "1")) + P(entry("Two", "2")) + P(End) +
             P(R_("after")));
  EXPECT_EQ(doc.Text(), "One\t1\nTwo\t2\n\nafter\n");
  const char *expected[] = {
      "{ TOC \\o \"1-3\" \\h  | { HYPERLINK \\l \"_Toc1\"  | T:One T:\t { PAGEREF _Toc1 \\h  | T:1 } }",
      "{ HYPERLINK \\l \"_Toc2\"  | T:Two T:\t { PAGEREF _Toc2 \\h  | T:2 } }",
      "}",
      "T:after",
  };
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Shape(doc.Para(i)), expected[i]) << i;
  // The field's range runs from its first paragraph to its last.
  auto *begin = dynamic_cast<TKDNCharRunLinked *>(doc.Para(0)->Runs()->GetItems(0));
  ASSERT_NE(begin, nullptr);
  auto *range = dynamic_cast<TKDNFieldSelectionImpl *>(begin->AsComplex()->Selection());
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->FirstPara(), doc.Para(0));
  EXPECT_EQ(range->LastPara(), doc.Para(2));
  EXPECT_EQ(range->LastRun(), begin->GetLast());

  // A field of a computed kind across paragraphs is no simple field either.
  Loaded page(P(Begin + Instr(" PAGE ") + Separate + R_("1")) + P(R_("2") + End));
  EXPECT_EQ(page.Text(), "1\n2\n");
  EXPECT_EQ(Shape(page.Para(0)), "{ PAGE  | T:1");
  EXPECT_EQ(Shape(page.Para(1)), "T:2 }");
}

TEST(DocxReadFields, FieldsSurviveSaveAndLoad) {
  Loaded doc(P(R_("Page ") + Complex(" PAGE ", R_("4", "<w:b/>"), "<w:b/>") + R_(" of ") +
               "<w:fldSimple w:instr=\" NUMPAGES \">" + R_("9") + "</w:fldSimple>"));
  TKDNErrorManager errors;
  TKDNLogDocEditor again(aldtMain, &errors, nullptr);
  SaveAndLoad(doc.Doc, again);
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

TEST(DocxReadFields, ComplexFieldsSurviveSaveAndLoad) {
  // Each document's paragraphs keep their shape, instructions included, through a save and a load.
  const std::string bodies[] = {
      // A table of contents over two paragraphs, its entries linked to their headings.
      P(Begin + Instr(" TOC \\o \"1-3\" \\h \\z \\u ") + Separate +
        Complex(" HYPERLINK \\l \"_Toc1\" ", R_("One") + Complex(" PAGEREF _Toc1 \\h ", R_("1")))) +
          P(Complex(" HYPERLINK \\l \"_Toc2\" ", R_("Two") + Complex(" PAGEREF _Toc2 \\h ", R_("2"))) + End),
      // A cross-reference with formatted result, a field without result, a field in pieces.
      P(R_("see page ") + Complex(" PAGEREF _Ref1 \\h ", R_("4", "<w:i/>"), "<w:i/>") + R_(" and ") + Begin +
        Instr(" XE \"term\" ") + End + Begin + Instr(" STYLEREF ") + Instr("1 \\s ") + Separate + R_("1.2") + End),
  };
  for (const std::string &body : bodies) {
    Loaded doc(body);
    TKDNErrorManager errors;
    TKDNLogDocEditor again(aldtMain, &errors, nullptr);
    SaveAndLoad(doc.Doc, again);
    ASSERT_EQ(again.Paras()->Count(), doc.Doc.Paras()->Count()) << body;
    for (int i = 0; i < again.Paras()->Count(); ++i) {
      auto *para = dynamic_cast<TKDNLogPara *>(again.Paras()->GetItems(i));
      ASSERT_NE(para, nullptr);
      EXPECT_EQ(Shape(para), Shape(doc.Para(i))) << body;
      EXPECT_NE(Shape(para).find('{'), std::string::npos) << i;
    }
  }
}

// A form field whose bookmark begins inside the field (after its begin marker) keeps its field, its
// shown result and its bookmark; the bookmark's markers are not freed with the field's result.
TEST(DocxReadFields, FormFieldsWithABookmarkInside) {
  const std::string text = "<w:ffData><w:name w:val=\"Text1\"/><w:enabled/><w:textInput/></w:ffData>";
  const std::string box =
      "<w:ffData><w:name w:val=\"Check1\"/><w:enabled/><w:checkBox><w:sizeAuto/><w:checked/></w:checkBox>"
      "</w:ffData>";
  auto begin = [](const std::string &AData) {
    return "<w:r><w:fldChar w:fldCharType=\"begin\">" + AData + "</w:fldChar></w:r>";
  };
  struct Case {
    std::string Body;
    const char16_t *Bookmark;
    const char *Text;
    bool CheckBox;
  } cases[] = {
      {R_("Name: ") + begin(text) + "<w:bookmarkStart w:id=\"0\" w:name=\"Text1\"/>" + Instr(" FORMTEXT ") + Separate +
           R_("Ada") + End + "<w:bookmarkEnd w:id=\"0\"/>" + R_(" end"),
       u"Text1", "Name: Ada end", false},
      // Start and end both inside the result.
      {begin(text) + Instr(" FORMTEXT ") + Separate + "<w:bookmarkStart w:id=\"3\" w:name=\"Inner\"/>" + R_("Bo") +
           "<w:bookmarkEnd w:id=\"3\"/>" + End,
       u"Inner", "Bo", false},
      {begin(box) + "<w:bookmarkStart w:id=\"1\" w:name=\"Check1\"/>" + Instr(" FORMCHECKBOX ") + End +
           "<w:bookmarkEnd w:id=\"1\"/>" + R_(" agreed"),
       u"Check1", nullptr, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Body);
    Loaded doc(P(c.Body));
    TKDNBookmark *bm = doc.Doc.Bookmarks()->Find(c.Bookmark);
    ASSERT_NE(bm, nullptr);
    TKDNComplexField *field = nullptr;
    TKDNCharRuns *runs = doc.Para(0)->Runs();
    for (int i = 0; i < runs->Count() && !field; ++i)
      if (auto *linked = dynamic_cast<TKDNCharRunLinked *>(runs->GetItems(i));
          linked && linked->LinkedType() == acrltComplexField)
        field = linked->AsComplex();
    ASSERT_NE(field, nullptr);
    if (c.CheckBox) {
      ASSERT_NE(field->AsCheckBox(), nullptr);
      EXPECT_TRUE(field->AsCheckBox()->Checked());
    } else {
      ASSERT_NE(field->AsText(), nullptr);
      EXPECT_NE(doc.Text().find(c.Text), std::string::npos) << doc.Text();
    }
    // The document saves and loads again with its bookmark.
    TKDNErrorManager errors;
    TKDNLogDocEditor again(aldtMain, &errors, nullptr);
    SaveAndLoad(doc.Doc, again);
    EXPECT_NE(again.Bookmarks()->Find(c.Bookmark), nullptr);
  }
}

// A FILENAME field shows the name of the file the document was loaded from (its whole path with
// \p); read from a stream, it keeps the name it was saved with.
TEST(DocxReadFields, FileNameFieldsShowTheDocumentsName) {
  const std::string body = P("<w:fldSimple w:instr=\" FILENAME \"><w:r><w:t>old.docx</w:t></w:r></w:fldSimple>") +
                           P(Complex("FILENAME \\p", "<w:r><w:t>C:\\old.docx</w:t></w:r>"));
  TMemoryStream pkg;
  MakeDocx(pkg, body);
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "quorvel Quarterly report.docx";
  pkg.SaveToFile(UTF8ToString(file.string()));
  auto shown = [](TKDNLogDocEditor &ADoc) {
    TKDNGDIRecorder gdi;
    gdi.FLogging = false;
    TKDNClientArea area;
    area.SetCY1(0);
    area.SetCY2(1000);
    TKDNPaginatorDoc(&ADoc, &gdi, &area).Paginate(&ADoc, 500, true);
    std::string out;
    for (int i = 0; i < ADoc.Paras()->Count(); ++i)
      out += StringToUTF8(static_cast<TKDNLogPara *>(ADoc.Paras()->GetItems(i))->GetText()) + "|";
    return out;
  };
  {
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TKDNReadDOCX(&doc).LoadFromFile(UTF8ToString(file.string()));
    EXPECT_EQ(shown(doc), "quorvel Quarterly report.docx|" + file.string() + "|");
  }
  {
    pkg.SetPosition(0);
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TKDNReadDOCX(&doc).LoadFromStream(&pkg);
    EXPECT_EQ(shown(doc), "old.docx|C:\\old.docx|");
  }
  std::filesystem::remove(file);
}
