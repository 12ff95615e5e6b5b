// Field objects held by the marker runs of a run list: they live exactly as long as their group of
// markers, whatever order the markers go in, and leave the document's stores when they go.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ModelTestDoc.h"
#include "model/KDNCharRun.h"
#include "model/KDNFields.h"
#include "rtl/SysUtils.h"

namespace kdn {
namespace {

using test::ModelTestDoc;

// Chooses the store, the marker type and the trace name in the helpers below, whose default
// branches stand for Complex.
enum class Kind { Bookmark, Comment, Permission, Complex };

const char *KindName(Kind AKind) {
  switch (AKind) {
    case Kind::Bookmark:
      return "bookmark";
    case Kind::Comment:
      return "comment";
    case Kind::Permission:
      return "permission";
    default:
      return "complex field";
  }
}

// A new object of the kind, filed in the document's store.
TObject *NewFiled(ModelTestDoc &ADoc, Kind AKind, const String &AName, TKDNCharRunLinkedType &AType) {
  // Sets AType to match the object returned, since MakeGroup passes both to AddLinked. Bookmarks
  // and permissions are created by their store's Add, while comments and complex fields are
  // created first and then filed.
  switch (AKind) {
    case Kind::Bookmark:
      AType = acrltBookmark;
      return ADoc.Bookmarks.Add(AName, nullptr);
    case Kind::Comment: {
      AType = acrltComment;
      // Released at once because the group's markers free the field later; nothing in this helper
      // may keep ownership.
      auto *c = std::make_unique<TKDNComment>(nullptr).release();
      ADoc.Comments.Add(c);
      return c;
    }
    case Kind::Permission:
      AType = acrltPermission;
      return ADoc.Permissions.Add(AName, nullptr);
    default: {
      AType = acrltComplexField;
      auto *f = std::make_unique<TKDNComplexField>(nullptr).release();
      f->SetName(AName);
      ADoc.ComplexFields.Add(f);
      return f;
    }
  }
}

int StoreCount(ModelTestDoc &ADoc, Kind AKind) {
  switch (AKind) {
    case Kind::Bookmark:
      return ADoc.Bookmarks.Count();
    case Kind::Comment:
      return ADoc.Comments.Count();
    case Kind::Permission:
      return ADoc.Permissions.Count();
    default:
      return ADoc.ComplexFields.Count();
  }
}

// "x" [marker] "in" [marker] "side" [marker] "y": a group of three markers around two text runs.
struct Group {
  std::unique_ptr<TKDNCharRuns> Runs;
  TObject *Field = nullptr;
  // Borrowed from Runs: a pointer here dangles once its run is deleted or Runs is reset.
  std::vector<TKDNCharRunLinked *> Markers;
};

// The first marker brings in the field, and AddNext on it appends the other two to the same group.
// The list gets 4 text runs and 3 markers, 7 in all, with the markers at 1, 3 and 5. The document
// must outlive the group, since freeing the runs takes the field out of its store.
Group MakeGroup(ModelTestDoc &ADoc, Kind AKind, const String &AName) {
  Group g;
  g.Runs = ADoc.NewRuns();
  TKDNCharRunLinkedType type{};
  g.Field = NewFiled(ADoc, AKind, AName, type);
  g.Runs->Add()->SetText(u"x");
  g.Markers.push_back(g.Runs->AddLinked(nullptr, g.Field, type));
  g.Runs->Add()->SetText(u"in");
  g.Markers.push_back(g.Markers[0]->AddNext(nullptr, g.Runs.get()));
  g.Runs->Add()->SetText(u"side");
  g.Markers.push_back(g.Markers[0]->AddNext(nullptr, g.Runs.get()));
  g.Runs->Add()->SetText(u"y");
  return g;
}

TEST(KDNFieldsInRuns, AFieldLivesUntilTheLastMarkerOfItsGroupGoes) {
  const Kind kinds[] = {Kind::Bookmark, Kind::Comment, Kind::Permission, Kind::Complex};
  // Which marker goes first, second and third.
  const int orders[][3] = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {0, 2, 1}, {1, 2, 0}};
  for (Kind kind : kinds)
    for (const auto &order : orders) {
      SCOPED_TRACE(testing::Message() << KindName(kind) << " " << order[0] << order[1] << order[2]);
      ModelTestDoc doc;
      Group g = MakeGroup(doc, kind, u"Mark");
      ASSERT_EQ(g.Runs->Count(), 7);
      ASSERT_EQ(StoreCount(doc, kind), 1);
      // Holds the markers still alive, in list order, so that front() is the one that has to act
      // as the first of the group.
      std::vector<TKDNCharRunLinked *> left = g.Markers;
      for (int step = 0; step < 3; ++step) {
        TKDNCharRunLinked *m = g.Markers[static_cast<size_t>(order[step])];
        // The index is asked for each time because a deletion shifts the later runs: in order 0,
        // 1, 2 the markers go at 1, 2 and 3, not at 1, 3 and 5.
        g.Runs->Delete(m->Index());
        left.erase(std::find(left.begin(), left.end(), m));
        if (!left.empty()) {
          // The group's first marker refers to the field and someone still frees it.
          EXPECT_EQ(left.front()->GetFirst(), left.front());
          EXPECT_EQ(left.front()->Field(), g.Field);
          // Whichever marker is left may be the owner, so the loop looks for at least one that
          // owns the field and still points to the same object.
          bool owned = false;
          for (TKDNCharRunLinked *l : left) owned = owned || (l->OwnsField() && l->Field() == g.Field);
          EXPECT_TRUE(owned);
          EXPECT_EQ(StoreCount(doc, kind), 1);
        }
      }
      // Freed with the last marker (ASan reports a leak or a second free), and gone from its store.
      EXPECT_EQ(StoreCount(doc, kind), 0);
      EXPECT_EQ(g.Runs->Count(), 4);
    }
}

TEST(KDNFieldsInRuns, FreeingTheRunListEmptiesTheStores) {
  const Kind kinds[] = {Kind::Bookmark, Kind::Comment, Kind::Permission, Kind::Complex};
  for (Kind kind : kinds) {
    SCOPED_TRACE(KindName(kind));
    ModelTestDoc doc;
    Group a = MakeGroup(doc, kind, u"A");
    Group b = MakeGroup(doc, kind, u"B");
    EXPECT_EQ(StoreCount(doc, kind), 2);
    // Destroying the whole list must drop just this group's field; the one in b stays filed.
    a.Runs.reset();
    EXPECT_EQ(StoreCount(doc, kind), 1);
    b.Runs.reset();
    EXPECT_EQ(StoreCount(doc, kind), 0);
  }
}

TEST(KDNFieldsInRuns, BookmarksOfOneNameLeaveTheStoreOneByOne) {
  ModelTestDoc doc;
  Group first = MakeGroup(doc, Kind::Bookmark, u"Intro");
  // The store itself takes a second name that differs only in case; Find then returns the one
  // added first.
  Group second = MakeGroup(doc, Kind::Bookmark, u"INTRO");
  Group other = MakeGroup(doc, Kind::Bookmark, u"Other");
  EXPECT_EQ(doc.Bookmarks.Find(u"intro"), first.Field);
  // Removal has to go by object and not by name, or the entry of first, which matches "INTRO" too,
  // could be dropped instead.
  second.Runs.reset();
  EXPECT_EQ(doc.Bookmarks.Count(), 2);
  EXPECT_EQ(doc.Bookmarks.Find(u"intro"), first.Field);
  EXPECT_EQ(doc.Bookmarks.Find(u"other"), other.Field);
  first.Runs.reset();
  EXPECT_EQ(doc.Bookmarks.Find(u"intro"), nullptr);
  EXPECT_EQ(doc.Bookmarks.Count(), 1);
}

TEST(KDNFieldsInRuns, MarkersNameTheirFieldByKind) {
  ModelTestDoc doc;
  Group b = MakeGroup(doc, Kind::Bookmark, u"B");
  Group c = MakeGroup(doc, Kind::Comment, u"C");
  Group p = MakeGroup(doc, Kind::Permission, u"P");
  Group f = MakeGroup(doc, Kind::Complex, u"F");
  EXPECT_EQ(b.Markers[0]->AsBookmark()->Name(), u"B");
  EXPECT_EQ(c.Markers[0]->AsComment(), c.Field);
  EXPECT_EQ(p.Markers[0]->AsPermission()->Id(), u"P");
  EXPECT_EQ(f.Markers[0]->AsComplex()->Name(), u"F");
  EXPECT_TRUE(f.Markers[0]->IsComplexField());
  // Only the first marker of a complex field group answers true, so counting such markers counts
  // the field once.
  EXPECT_FALSE(f.Markers[1]->IsComplexField());
  EXPECT_FALSE(b.Markers[0]->IsComplexField());
}

TEST(KDNFieldsInRuns, CopiedRunsKeepComplexFieldsAsFields) {
  ModelTestDoc doc;
  Group form = MakeGroup(doc, Kind::Complex, u"F");
  // Appended behind the 7 runs of the group, so its instruction lands at run 8, stored with a
  // space added on each side.
  form.Runs->AddComplexField(u"Name", u"MERGEFIELD Name");
  auto copy = doc.NewRuns();
  copy->Assign(form.Runs.get());
  ASSERT_EQ(copy->Count(), form.Runs->Count());
  for (int i = 0; i < copy->Count(); ++i) EXPECT_EQ(copy->Items(i)->Type_(), form.Runs->Items(i)->Type_()) << i;
  auto *begin = static_cast<TKDNCharRunLinked *>(copy->Items(1));
  EXPECT_EQ(begin->LinkedType(), acrltComplexField);
  EXPECT_TRUE(begin->IsComplexField());
  EXPECT_EQ(begin->LinkSpan(), 3);
  EXPECT_EQ(static_cast<TKDNCharRunInstrText *>(copy->Items(8))->InstrText(), u" MERGEFIELD Name ");
  // The source's field stays with the source alone.
  form.Runs.reset();
  // The copy is still alive here, so an empty store shows that the copied markers file no field of
  // their own.
  EXPECT_EQ(doc.ComplexFields.Count(), 0);
  copy.reset();
}

TEST(KDNFieldsInRuns, TableOfContentsEntriesGetConsecutiveBookmarkNames) {
  ModelTestDoc doc;
  auto runs = doc.NewRuns();
  runs->AddTOCItem(u"Intro");
  runs->AddTOCItem(u"Body");
  std::vector<String> ids;
  for (int i = 0; i < runs->Count(); ++i)
    if (runs->Items(i)->Type_() == acrtInstrText) {
      auto *instr = static_cast<TKDNCharRunInstrText *>(runs->Items(i));
      ids.push_back(instr->InstrId());
      // An entry whose id is _Toc00000001 must hold " PAGEREF _Toc00000001 \h ", with the spaces
      // at both ends.
      EXPECT_EQ(instr->InstrText(), u" PAGEREF " + instr->InstrId() + u" \\h ");
    }
  ASSERT_EQ(ids.size(), 2u);
  for (const String &id : ids) {
    ASSERT_EQ(id.size(), 12u);
    EXPECT_EQ(id.substr(0, 4), u"_Toc");
    for (Char ch : id.substr(4)) EXPECT_TRUE(ch >= u'0' && ch <= u'9');
  }
  // Only the step between the two numbers is fixed; the first may be any number from 1 up.
  EXPECT_EQ(StrToInt(ids[1].substr(4)), StrToInt(ids[0].substr(4)) + 1);
  EXPECT_GE(StrToInt(ids[0].substr(4)), 1);
  // Entry: text, tab, begin, instruction, separator, "0", end.
  ASSERT_EQ(runs->Count(), 14);
  // An entry has 7 runs, so i % 7 checks both entries against one pattern; run 7 starts the second
  // entry and run 12 (7 + 5) is its "0".
  const TKDNCharRunType kinds[] = {acrtText, acrtTab, acrtFldChar, acrtInstrText, acrtFldChar, acrtText, acrtFldChar};
  for (int i = 0; i < 14; ++i) EXPECT_EQ(runs->Items(i)->Type_(), kinds[i % 7]) << i;
  EXPECT_EQ(runs->Items(7)->FText, u"Body");
  EXPECT_EQ(runs->Items(12)->FText, u"0");
}

}  // namespace
}  // namespace kdn
