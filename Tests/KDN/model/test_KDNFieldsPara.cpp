// Bookmarks and form fields made by paragraphs: their ranges read the paragraph's text, names are
// refused twice, and the document's stores stay consistent through insert, copy and delete.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TreeTestDoc.h"
#include "model/KDNCharRun.h"
#include "model/KDNFields.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNPhyRow.h"
#include "rtl/StringList.h"

namespace kdn {
namespace {

using test::AddParas;
using test::TreeTestDoc;
using test::U8;

// Positions count from 1 and Pos2 is one past the last marked character: 1 to 6 of "Hello world"
// marks "Hello", and 7 to 12 marks "world", where 12 is just after the eleventh and last
// character.
struct BookmarkCase {
  const char16_t *Text;
  int Pos1, Pos2;  // Pos2 0: a collapsed bookmark at Pos1
  const char16_t *Marked;
  bool Range;
};

TEST(KDNFieldsInParagraphs, BookmarksMarkTheirText) {
  const BookmarkCase cases[] = {
      {u"Hello world", 1, 6, u"Hello", true},
      {u"Hello world", 7, 12, u"world", true},
      {u"Hello world", 3, 0, u"", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.Pos1 << "-" << c.Pos2);
    TreeTestDoc doc;
    TKDNLogPara *para = AddParas(&doc.Body, {c.Text});
    // A Pos2 of 0 picks the overload without an end position, so the third case gives a bookmark
    // at position 3 that covers no text.
    TKDNBookmark *bm = c.Pos2 ? para->InsertBookmark(c.Pos1, c.Pos2, u"Mark") : para->InsertBookmark(c.Pos1, u"Mark");
    ASSERT_NE(bm, nullptr);
    // Filed as "Mark" but found as "mark": the store's lookup ignores case.
    EXPECT_EQ(doc.Model.Bookmarks.Find(u"mark"), bm);
    EXPECT_EQ(bm->IsRange(), c.Range);
    if (c.Range) {
      EXPECT_EQ(U8(bm->PlainText()), U8(c.Marked));
    }
    EXPECT_EQ(U8(para->GetPlainText()), U8(c.Text));  // markers take no place
  }
}

TEST(KDNFieldsInParagraphs, ANameIsRefusedTwiceWhateverItsCase) {
  TreeTestDoc doc;
  TKDNLogPara *para = AddParas(&doc.Body, {u"abc def"});
  TKDNBookmark *first = para->InsertBookmark(1, u"Intro");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(para->InsertBookmark(1, 4, u"INTRO"), nullptr);
  EXPECT_EQ(para->AppendBookmark(u"intro"), nullptr);
  EXPECT_EQ(doc.Model.Bookmarks.Count(), 1);
  // Each of the two refused calls returns null and logs one error, while the first insert logs
  // none; the refused names leave the count at 1.
  EXPECT_EQ(doc.Model.Errors.ErrorCount(), 2);
  // Calling back() on an empty list is undefined, so this check has to stop the test first.
  ASSERT_FALSE(doc.Model.Errors.Entries().empty());
  EXPECT_EQ(doc.Model.Errors.Entries().back().Number, 4100);
  EXPECT_EQ(doc.Model.Bookmarks.Find(u"Intro"), first);
}

TEST(KDNFieldsInParagraphs, BookmarksLeaveTheStoreWithTheirParagraphs) {
  TreeTestDoc doc;
  TKDNLogPara *a = AddParas(&doc.Body, {u"first"});
  TKDNLogPara *b = AddParas(&doc.Body, {u"second"});
  AddParas(&doc.Body, {u"third"});
  ASSERT_NE(a->InsertBookmark(1, 3, u"A"), nullptr);
  ASSERT_NE(b->InsertBookmark(2, u"B"), nullptr);
  ASSERT_NE(b->AppendBookmark(u"B2", u" more"), nullptr);
  EXPECT_EQ(doc.Model.Bookmarks.Count(), 3);
  // Clear takes B and B2 out of the store but keeps the paragraph object, so the count falls from
  // 3 to 1 and b can take a new bookmark at the end.
  b->Clear();
  EXPECT_EQ(doc.Model.Bookmarks.Count(), 1);
  EXPECT_EQ(doc.Model.Bookmarks.Find(u"b"), nullptr);
  // Deleting by index destroys the paragraph, so a must not be used after this line.
  doc.Body.Delete(a->Index());
  EXPECT_EQ(doc.Model.Bookmarks.Count(), 0);
  // The names are free again.
  EXPECT_NE(b->InsertBookmark(1, u"A"), nullptr);
}

TEST(KDNFieldsInParagraphs, FormFieldsHoldTheirDataAndShowIt) {
  TreeTestDoc doc;
  TKDNLogPara *para = AddParas(&doc.Body, {u"x"});
  TKDNComplexField *text = para->AppendFormFieldText(u"Name", 20, u"dflt");
  // The default of a list is a zero-based index: 1 in "a,b,c" shows "b".
  TKDNComplexField *list = para->AppendFormFieldComboBox(u"Pick", u"a,b,c", 1);
  TKDNComplexField *box = para->AppendFormFieldCheckBox(u"Ok", true);
  ASSERT_NE(text, nullptr);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(text->Type_(), acftFormText);
  EXPECT_EQ(text->Name(), u"Name");
  EXPECT_EQ(text->GetAsText()->Default_(), u"dflt");
  EXPECT_EQ(text->GetAsText()->MaxLength(), 20);
  EXPECT_EQ(U8(text->PlainText()), "dflt");
  EXPECT_EQ(list->Type_(), acftFormList);
  EXPECT_EQ(list->GetAsComboBox()->Values()->Count(), 3);
  EXPECT_EQ(list->GetAsComboBox()->Default_(), 1);
  EXPECT_EQ(U8(list->PlainText()), "b");
  EXPECT_TRUE(box->GetAsCheckBox()->Checked());
  EXPECT_TRUE(box->GetAsCheckBox()->Default_());
  for (TKDNComplexField *f : {text, list, box}) {
    EXPECT_TRUE(f->Selction()->SamePara());
    EXPECT_FALSE(f->CanBeSimpleField());  // form data stays a complex field
  }
}

TEST(KDNFieldsInParagraphs, CopiedParagraphsKeepComplexFieldsAsFields) {
  TreeTestDoc doc;
  TKDNLogPara *src = AddParas(&doc.Body, {u"x"});
  TKDNComplexField *field = src->AppendFormFieldText(u"Name", 20, u"dflt");
  ASSERT_NE(field, nullptr);
  // Appended after the form field, so the first complex field found in the copy below is the form
  // field and not this one.
  src->AppendComplexField(u"Name", u"MERGEFIELD Name");
  auto *copy = static_cast<TKDNLogPara *>(src->Clone(&doc.Body));
  // The loop reads both lists with one index, so unequal counts must end the test here.
  ASSERT_EQ(copy->Count(), src->Count());
  TKDNCharRunLinked *begin = nullptr;
  for (int i = 0; i < copy->Count(); ++i) {
    EXPECT_EQ(copy->Items(i)->Type_(), src->Items(i)->Type_()) << i;
    if (!begin && copy->Items(i)->IsComplexField()) begin = static_cast<TKDNCharRunLinked *>(copy->Items(i));
  }
  ASSERT_NE(begin, nullptr);
  EXPECT_EQ(begin->LinkSpan(), 3);
  EXPECT_EQ(U8(copy->GetPlainText()), U8(src->GetPlainText()));
  ASSERT_NE(begin->AsComplex(), nullptr);
  // The copy has a field object of its own with the same data, which is what lets the two
  // paragraphs be deleted separately below.
  EXPECT_NE(begin->AsComplex(), field);
  EXPECT_EQ(begin->AsComplex()->Type_(), acftFormText);
  EXPECT_EQ(begin->AsComplex()->Name(), u"Name");
  EXPECT_EQ(begin->AsComplex()->GetAsText()->Default_(), u"dflt");
  // Each copy frees its own field: delete the source first, then the copy.
  doc.Body.Delete(src->Index());
  doc.Body.Delete(copy->Index());
}

TEST(KDNFieldsInParagraphs, ClearingAParagraphKeepsItsRowListForTheNextLayout) {
  TreeTestDoc doc;
  TKDNLogPara *para = AddParas(&doc.Body, {u"some text"});
  // The pointer is kept to prove by address that Clear and ClearRows empty the row list and do not
  // replace it.
  TKDNPhyRows *rows = para->Rows();
  ASSERT_NE(rows, nullptr);
  rows->Add()->SetWidth(30);
  rows->UpdateArea();
  para->Clear();
  ASSERT_EQ(para->Rows(), rows);
  EXPECT_EQ(rows->Count(), 0);
  EXPECT_EQ(rows->Width(), 0);
  EXPECT_EQ(para->PixWidth(), 0);
  rows->Add()->SetWidth(12);
  // UpdateArea carries the row widths into the total that PixWidth reports: 0 after Clear, then 12
  // from the one new row.
  rows->UpdateArea();
  EXPECT_EQ(para->PixWidth(), 12);
  para->ClearRows();
  EXPECT_EQ(para->Rows(), rows);
  EXPECT_EQ(rows->Count(), 0);
}

}  // namespace
}  // namespace kdn
