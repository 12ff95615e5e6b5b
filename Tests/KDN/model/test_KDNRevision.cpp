// The revision manager without a document: new records, authors, colours, the range list.
#include <gtest/gtest.h>

#include "model/KDNDocProps.h"
#include "model/KDNRevision.h"
#include "rtl/DateUtils.h"
#include "rtl/SysUtils.h"

using namespace kdn;

namespace {

// Replaces the clock for the life of the object. The destructor puts it back even when a failed
// ASSERT returns early from the test, so later tests do not run on a frozen time.
struct FixedClock {
  explicit FixedClock(TDateTime ANow) {
    SetClock([ANow] { return ANow; });
  }
  ~FixedClock() { ResetClock(); }
};

}  // namespace

TEST(Revision, NewManager) {
  TKDNRevision rev(nullptr);
  EXPECT_FALSE(rev.TrackChanges());
  // A new manager counts as invalid because its ranges have not been collected yet.
  EXPECT_TRUE(rev.Invalid());
  EXPECT_EQ(rev.Ranges()->Count(), 0);
  EXPECT_EQ(rev.Authors()->Count(), 0);
  EXPECT_EQ(rev.IterRange(), nullptr);
  rev.SetTrackChanges(true);
  EXPECT_TRUE(rev.TrackChanges());
}

TEST(Revision, AddNamesDatesAndClasses) {
  FixedClock clock(45678.25);
  TKDNRevision rev(nullptr);
  rev.SetInvalid(false);
  struct Case {
    TKDNRevisionType type;
    const char16_t *name;
    bool chpx, papx;
  };
  const Case cases[] = {
      {artInsert, u"name10001", false, false},    {artDelete, u"name10002", false, false},
      {artFormatCHPX, u"name10003", true, false}, {artFormatPAPX, u"name10004", false, true},
      {artMoveFrom, u"name10005", false, false},  {artMoveTo, u"name10006", false, false},
  };
  // The records stay alive until the end of the test, so freeing one cannot disturb the manager's
  // state between cases.
  std::vector<std::unique_ptr<TKDNRevisionData>> keep;
  for (const Case &c : cases) {
    SCOPED_TRACE(int(c.type));
    std::unique_ptr<TKDNRevisionData> d = rev.Add(u"Ann", c.type);
    // Add marks the ranges as out of date. The flag is cleared again after the check, so the next
    // case sees its own Add set it.
    EXPECT_TRUE(rev.Invalid());
    rev.SetInvalid(false);
    // A record made in the session has the id -1, which sets it apart from ids read from a file, 0
    // included.
    EXPECT_EQ(d->FId, -1);
    // The generated names count up from 10001 by one per record, whatever its kind.
    EXPECT_EQ(d->FName, c.name);
    EXPECT_EQ(d->FDate, 45678.25);
    EXPECT_EQ(d->FAuthor, u"Ann");
    EXPECT_EQ(d->FRevType, c.type);
    EXPECT_EQ(d->FColor, KDNRevisionAuthorColor[0]);
    EXPECT_TRUE(d->FEnabled);
    // The two format kinds create a subclass of their own, while the insert, delete and move kinds
    // must match neither. Callers rely on this when they cast the result of Add or FileAdd.
    EXPECT_EQ(dynamic_cast<TKDNRevisionDataCHPX *>(d.get()) != nullptr, c.chpx);
    EXPECT_EQ(dynamic_cast<TKDNRevisionDataPAPX *>(d.get()) != nullptr, c.papx);
    keep.push_back(std::move(d));
  }
  ASSERT_EQ(rev.Authors()->Count(), 1);
  // Six records by one name give a single author with a usage of 6, since the registration is
  // counted per record.
  EXPECT_EQ(rev.Authors()->GetItems(0)->Usage(), 6);
}

TEST(Revision, FileAddKeepsTheFilesIdAndDate) {
  FixedClock clock(45000.0);
  TKDNRevision rev(nullptr);
  std::unique_ptr<TKDNRevisionData> d = rev.FileAdd(7, 44000.5, u"Bob", artDelete);
  EXPECT_EQ(d->FId, 7);
  // The clock stands at 45000, so a date of 44000.5 can have come only from the argument. The name
  // is still generated, from the same counter that Add uses.
  EXPECT_EQ(d->FDate, 44000.5);
  EXPECT_EQ(d->FName, u"name10001");
  EXPECT_EQ(d->FRevType, artDelete);
  std::unique_ptr<TKDNRevisionData> e = rev.FileAdd(0, 0.0, u"Bob", artInsert);
  EXPECT_EQ(e->FId, 0) << "id 0 from a file is kept, not taken for the session id";
  EXPECT_EQ(e->FName, u"name10002");
}

TEST(Revision, AuthorColoursFollowTheIndex) {
  TKDNRevision rev(nullptr);
  std::vector<std::unique_ptr<TKDNRevisionData>> keep;
  // Fourteen authors are one more than the thirteen colours in use: the author at index 13 wraps
  // round to colour 0.
  for (int i = 0; i < 14; ++i) keep.push_back(rev.Add(u"author" + IntToStr(i), artInsert));
  const struct {
    int author;
    int colour;
  } cases[] = {{0, 0}, {1, 1}, {12, 12}, {13, 0}};
  for (auto c : cases) EXPECT_EQ(keep[c.author]->FColor, KDNRevisionAuthorColor[c.colour]) << c.author;
  // A known author keeps its colour, whatever the case of its name.
  EXPECT_EQ(rev.Add(u"AUTHOR1", artDelete)->FColor, KDNRevisionAuthorColor[1]);
}

TEST(RevisionAuthors, RegisterAndUnregister) {
  TKDNRevisionAuthors a;
  EXPECT_EQ(a.AddAuthor(u"Ann"), 0);
  EXPECT_EQ(a.AddAuthor(u"Bob"), 1);
  EXPECT_EQ(a.AddAuthor(u"ann"), 0) << "names compare without regard to case";
  EXPECT_EQ(a.GetItems(0)->Name(), u"Ann") << "the first spelling stays";
  // Registering "ann" raised the count of the existing "Ann" instead of adding an entry. The
  // author therefore survives the first DeleteAuthor and goes with the second.
  EXPECT_EQ(a.GetItems(0)->Usage(), 2);
  EXPECT_TRUE(a.GetItems(0)->Visible());
  EXPECT_EQ(a.IndexOf(u"BOB"), 1);
  EXPECT_EQ(a.IndexOf(u"Cy"), -1);

  a.DeleteAuthor(u"ANN");
  ASSERT_EQ(a.Count(), 2);
  EXPECT_EQ(a.GetItems(0)->Usage(), 1);
  a.DeleteAuthor(u"Ann");
  ASSERT_EQ(a.Count(), 1) << "the last registration removes the author";
  EXPECT_EQ(a.GetItems(0)->Name(), u"Bob");
  // With Ann removed, Bob moves from index 1 to 0, so an index kept from before a removal is no
  // longer valid.
  EXPECT_EQ(a.IndexOf(u"Bob"), 0) << "names and authors stay in step";
  EXPECT_EQ(a.IndexOf(u"Ann"), -1);
  // An author registered again goes to the end of the list and does not get the old index back.
  EXPECT_EQ(a.AddAuthor(u"Ann"), 1);

  a.DeleteAuthor(u"Nobody");  // not listed: nothing happens
  EXPECT_EQ(a.Count(), 2);
  a.Clear();
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(a.IndexOf(u"Bob"), -1);
  a.DeleteAuthor(u"Bob");
}

TEST(Revision, AddAuthorGivesIndexPlusOne) {
  TKDNRevision rev(nullptr);
  // The result is one more than the author's index, so Ann at index 0 gives 1. Registering her
  // again gives the same number.
  EXPECT_EQ(rev.AddAuthor(u"Ann"), 1);
  EXPECT_EQ(rev.AddAuthor(u"Bob"), 2);
  EXPECT_EQ(rev.AddAuthor(u"Ann"), 1);
  rev.DeleteAuthor(u"Zed");
  rev.DeleteAuthor(u"Bob");
  // Deleting an unknown name does nothing, and Bob's single registration is used up, which leaves
  // Ann.
  EXPECT_EQ(rev.Authors()->Count(), 1);
}

TEST(Revision, RecordsMayOutliveTheirManager) {
  // Declared outside the inner block so that the record is still alive when the manager is
  // destroyed.
  std::unique_ptr<TKDNRevisionData> d;
  {
    TKDNRevision rev(nullptr);
    d = rev.Add(u"Ann", artInsert);
  }
  d.reset();  // must not reach the freed manager
  SUCCEED();
}

TEST(Revision, FreeingARecordDropsTheRanges) {
  TKDNRevision rev(nullptr);
  std::unique_ptr<TKDNRevisionData> d = rev.Add(u"Ann", artInsert);
  std::unique_ptr<TKDNRevisionData> e = rev.Add(u"Bob", artInsert);
  int deleted = 0;
  // A dummy address that is never followed. It makes sure that the null seen later was really
  // passed by the callback and is not just the starting value.
  TObject *sender = reinterpret_cast<TObject *>(1);
  rev.SetOnRevDeleted([&](TObject *ASender) {
    ++deleted;
    sender = ASender;
  });
  // No ranges yet: nothing to drop, the author stays registered.
  d.reset();
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(rev.Authors()->Count(), 2);

  // The range needs no positions here. What counts is that the list now refers to the record, so
  // freeing the record has to drop the ranges.
  rev.Ranges()->Add(nullptr, nullptr, e.get());
  // Cleared first, so that the flag seen below comes from freeing the record.
  rev.SetInvalid(false);
  e.reset();
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(sender, nullptr);
  EXPECT_EQ(rev.Ranges()->Count(), 0);
  EXPECT_TRUE(rev.Invalid());
  // With ranges present, freeing the record also gives back its author's registration, and Bob had
  // just this one.
  EXPECT_EQ(rev.Authors()->IndexOf(u"Bob"), -1);
}

TEST(RevisionRanges, AddRemoveReindex) {
  TKDNRevisionRanges r;
  // The records are locals, so the range list can merely refer to them and must not free them.
  TKDNRevisionData d[3];
  for (auto &x : d) r.Add(nullptr, nullptr, &x);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r.GetItems(i)->Index(), i);
    EXPECT_EQ(r.GetItems(i)->Revision(), &d[i]);
    EXPECT_EQ(r.GetItems(i)->Parent(), &r);
  }
  // Removing the first range shifts the others down and renumbers them, so Index keeps matching
  // the place in the list.
  r.Remove(0);
  ASSERT_EQ(r.Count(), 2);
  EXPECT_EQ(r.GetItems(0)->Index(), 0);
  EXPECT_EQ(r.GetItems(0)->Revision(), &d[1]);
  EXPECT_EQ(r.GetItems(1)->Index(), 1);
}

TEST(RevisionRanges, FindMoveMatchesTheNameExactly) {
  TKDNRevisionRanges r;
  TKDNRevisionData d[5];
  // Between the two halves named "m1" stand two near misses: an insertion with the same name and a
  // move whose name differs in case.
  const struct {
    TKDNRevisionType type;
    const char16_t *name;
  } data[] = {{artMoveFrom, u"m1"}, {artInsert, u"m1"}, {artMoveTo, u"M1"}, {artMoveTo, u"m1"}, {artMoveTo, u"m2"}};
  for (int i = 0; i < 5; ++i) {
    d[i].FRevType = data[i].type;
    d[i].FName = data[i].name;
    r.Add(nullptr, nullptr, &d[i]);
  }
  // The search from range 0 passes range 1 because of its kind and range 2 because of its case,
  // and ends at 3. It works the same way from the other half, and "m2" has no partner.
  EXPECT_EQ(r.FindMove(r.GetItems(0)), r.GetItems(3));
  EXPECT_EQ(r.FindMove(r.GetItems(3)), r.GetItems(0));
  EXPECT_EQ(r.FindMove(r.GetItems(4)), nullptr);
}

TEST(RevisionRanges, SortByEachOrder) {
  TKDNRevisionRanges r;
  TKDNRevisionData d[4];
  const struct {
    const char16_t *author;
    TDateTime date;
    TKDNRevisionType type;
  } data[] = {{u"carl", 3.0, artInsert},
              {u"Anna", 2.00001, artFormatCHPX},
              {u"bert", 2.00002, artDelete},
              {u"anna", 1.0, artMoveTo}};
  for (int i = 0; i < 4; ++i) {
    d[i].FAuthor = data[i].author;
    d[i].FDate = data[i].date;
    d[i].FRevType = data[i].type;
    r.Add(nullptr, nullptr, &d[i]);
  }
  // Besides joining the names, this checks on every call that the sort has renumbered the ranges.
  auto authors = [&] {
    String s;
    for (int i = 0; i < r.Count(); ++i) {
      EXPECT_EQ(r.GetItems(i)->Index(), i);
      s += r.GetItems(i)->Revision()->FAuthor + u",";
    }
    return s;
  };
  r.Sort(arrsoType);
  EXPECT_EQ(r.SortOrder(), arrsoType);
  // By kind the order is insert, delete, move to, character format, which is neither the order of
  // adding nor that of the dates.
  EXPECT_EQ(authors(), u"carl,bert,anna,Anna,");
  r.Sort(arrsoDate);
  // 2.00001 and 2.00002 fall in one step of 1/10000 day: their order among themselves is open.
  EXPECT_EQ(r.GetItems(0)->Revision()->FAuthor, u"anna");
  // The first and last places are certain, since the dates 1.0 and 3.0 are far from the close pair
  // in the middle.
  EXPECT_EQ(r.GetItems(3)->Revision()->FAuthor, u"carl");
  r.Sort(arrsoAuthor);
  String s = authors();
  // "Anna" and "anna" are equal without regard to case, so either may come first.
  EXPECT_TRUE(s == u"anna,Anna,bert,carl," || s == u"Anna,anna,bert,carl,");
  // Each sort renumbers the ranges, and document order sorts by those numbers. After another sort
  // it therefore does not bring back the order of adding.
  r.Sort(arrsoDocument);
  EXPECT_EQ(s, authors()) << "document order keeps the current indices";
  EXPECT_EQ(String(KDNRevisionRangeSortOrderNames[arrsoDate]), u"Date");
}
