// The copy routines between a dataset's current record and a document's form fields and
// bookmarks, under the name mapping by prefixes.
#include <gtest/gtest.h>

#include "data/DBClient.h"
#include "data/KDNDbUtils.h"
#include "model/KDNFields.h"

using namespace kdn;

namespace {

// A stretch of text that keeps what is written into it.
class TTextSelection : public TKDNFieldSelection {
 public:
  explicit TTextSelection(String AText) : FText(std::move(AText)) {}
  String GetPlainText() override { return FText; }
  void SetPlainText(const String &AText) override { FText = AText; }
  bool IsRange() override { return true; }
  bool SamePara() override { return true; }
  String FText;
};

// Holds the document side of a copy. The vector owns the form fields, while the store is given
// plain pointers to them, so the vector is declared first and is destroyed after the store.
struct Form {
  std::vector<std::unique_ptr<TKDNComplexField>> fields;
  TKDNComplexFields store;
  TKDNBookmarks bookmarks;

  // The returned pointer stays valid when more fields are added, because the vector moves only the
  // owning pointers and not the fields themselves.
  TKDNComplexField *AddField(const String &AName, const String &AText) {
    fields.push_back(std::make_unique<TKDNComplexField>(std::make_unique<TTextSelection>(AText)));
    fields.back()->SetName(AName);
    store.Add(fields.back().get());
    return fields.back().get();
  }
  void AddBookmark(const String &AName, const String &AText) {
    bookmarks.Add(AName, std::make_unique<TTextSelection>(AText));
  }
  // The name must have been added before, since the lookup's result is used unchecked.
  String Text(const String &AName) { return store.GetFields(AName)->GetPlainText(); }
  String Mark(const String &AName) { return bookmarks.GetBookmarks(AName)->GetPlainText(); }
};

// Builds a dataset with a single posted record from name and value pairs. The owner is declared
// before the dataset because the dataset's initialiser takes its address.
struct Record {
  TComponent owner{nullptr};
  TClientDataSet *ds = KDNOwned<TClientDataSet>(&owner);
  explicit Record(std::initializer_list<std::pair<const char16_t *, const char16_t *>> fields) {
    for (auto &f : fields) ds->FieldDefs().Add(f.first, ftString, 40);
    ds->CreateDataSet();
    ds->Append();
    Integer i = 0;
    // Values are set by position, which matches the definitions because both loops walk the same
    // list in the same order.
    for (auto &f : fields) ds->Fields(i++)->SetAsString(f.second);
    ds->Post();
  }
};

}  // namespace

TEST(KDNDbUtils, NameMappingCountsOnlyThePrefixLength) {
  struct Case {
    const char16_t *field, *dsPrefix, *docPrefix, *expected;
  } cases[] = {
      {u"Name", u"", u"", u"Name"},
      {u"CustName", u"Cust", u"frm", u"frmName"},
      // The dataset prefix's characters are never compared: four of them are cut from any name.
      {u"Total", u"Cust", u"frm", u"frml"},
      {u"XyzwCity", u"Cust", u"", u"City"},
      {u"Cust", u"Cust", u"frm", u"frm"},
      {u"Id", u"Cust", u"frm", u"frm"},
  };
  // "Id" is shorter than the four characters to cut, so nothing of it is left and the result is
  // the document prefix alone, the same as for "Cust".
  for (const Case &c : cases) EXPECT_EQ(KDNDbMapName(c.field, c.dsPrefix, c.docPrefix), c.expected);
}

TEST(KDNDbUtils, FormFieldsFromTheRecordAndBack) {
  Record r({{u"Name", u"Anna"}, {u"City", u"Oslo"}, {u"Zip", u"0150"}});
  Form f;
  f.AddField(u"name", u"old");  // the store finds names in any case
  f.AddField(u"City", u"old");
  // "Zip" has no form field here, so the copy also has to pass over a name that the store lacks.
  FillFormFromDataSet(&f.store, r.ds, u"", u"");
  EXPECT_EQ(f.Text(u"Name"), u"Anna");
  EXPECT_EQ(f.Text(u"City"), u"Oslo");

  f.store.GetFields(u"City")->SetPlainText(u"");
  f.store.GetFields(u"Name")->SetPlainText(u"Anne");
  // The dataset has to be in edit state before its fields can be written, and Post then stores the
  // changes.
  r.ds->Edit();
  FillDataSetFromForm(r.ds, &f.store, u"", u"");
  r.ds->Post();
  EXPECT_EQ(r.ds->FindField(u"Name")->AsString(), u"Anne");
  EXPECT_EQ(r.ds->FindField(u"City")->AsString(), u"") << "an empty form field empties the record's field";
  EXPECT_EQ(r.ds->FindField(u"Zip")->AsString(), u"0150") << "a field without a form field stays";
}

TEST(KDNDbUtils, FourLetterPrefixes) {
  Record r({{u"CustName", u"Anna"}, {u"Total", u"12"}});
  Form f;
  f.AddField(u"frmName", u"");
  f.AddField(u"frml", u"");
  // Cutting three letters from "Total", the length of "frm", would give this name. Cutting four,
  // the length of "Cust", leaves "l" and so fills "frml" instead.
  f.AddField(u"frmal", u"untouched");
  FillFormFromDataSet(&f.store, r.ds, u"Cust", u"frm");
  EXPECT_EQ(f.Text(u"frmName"), u"Anna");
  EXPECT_EQ(f.Text(u"frml"), u"12");
  EXPECT_EQ(f.Text(u"frmal"), u"untouched");
}

TEST(KDNDbUtils, BookmarksFromTheRecord) {
  Record r({{u"dsName", u"Anna"}, {u"dsCity", u"Oslo"}});
  Form f;
  f.AddBookmark(u"bmName", u"____");
  f.AddBookmark(u"Other", u"stays");
  // "dsName" loses two letters and becomes "bmName". "dsCity" becomes "bmCity", which has no
  // bookmark and is passed over.
  FillBookmarksFromDataSet(&f.bookmarks, r.ds, u"ds", u"bm");
  // Looked up in capitals on purpose: bookmark names are found in any case.
  EXPECT_EQ(f.Mark(u"BMNAME"), u"Anna");
  EXPECT_EQ(f.Mark(u"Other"), u"stays");
}
