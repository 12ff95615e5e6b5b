// Areas, the indexed list, the integer list and stack, parameter lists and the dictionary.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "foundation/KDNUtils.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

// ---- Areas ----

TEST(KDNArea, WidthCountsBothEdgesOnlyInTheBaseClass) {
  // The base class counts the edges as positions, so 0 to 9 is 10 wide. The client area takes the
  // plain difference, 9 - 0 = 9, for the same corners.
  TKDNArea a(0, 0, 9, 4);
  EXPECT_EQ(a.Width(), 10);
  EXPECT_EQ(a.Height(), 5);
  TKDNClientArea c;
  c.SetX1(0);
  c.SetY1(0);
  c.SetX2(9);
  c.SetY2(4);
  EXPECT_EQ(c.Width(), 9);
  EXPECT_EQ(c.Height(), 4);
}

TEST(KDNArea, HitTests) {
  // All four edges belong to the area: both corners hit, while 9.99 and 40.01 fall just outside.
  TKDNArea a(10, 20, 30, 40);
  struct HitCase {
    double X, Y;
    bool Hit;
  } hits[] = {{10, 20, true}, {30, 40, true}, {20, 30, true}, {9.99, 30, false}, {20, 40.01, false}};
  for (const auto &c : hits) EXPECT_EQ(a.Hit(c.X, c.Y), c.Hit) << c.X << "," << c.Y;

  // HitY looks at the top first: a start above 20 gives "above", even for 10 to 50, which also
  // sticks out below. Otherwise an end past 40 gives "below". It says nothing about overlap, as 0
  // to 19 and 10 to 30 are both "above", so HitAreaY is checked beside it.
  struct SpanCase {
    double Y1, Y2;
    TKDNAreaHitResult HitY;
    bool Overlaps;
  } spans[] = {
      {10, 30, aahrAbove, true},  // starts above, ends inside: still "above"
      {25, 35, aahrInside, true}, {25, 50, aahrBelow, true},  {10, 50, aahrAbove, true},
      {0, 19, aahrAbove, false},  {41, 50, aahrBelow, false}, {20, 40, aahrInside, true},
  };
  for (const auto &c : spans) {
    EXPECT_EQ(a.HitY(c.Y1, c.Y2), c.HitY) << c.Y1 << ".." << c.Y2;
    EXPECT_EQ(a.HitAreaY(c.Y1, c.Y2), c.Overlaps) << c.Y1 << ".." << c.Y2;
  }
}

TEST(KDNArea, SaveAndRestore) {
  TKDNArea a(1, 2, 3, 4);
  a.Restore();  // nothing saved yet: nothing happens
  EXPECT_EQ(a.X2(), 3);
  a.Save();
  a.SetX1(100);
  a.SetY2(200);
  a.Restore();
  EXPECT_EQ(a.X1(), 1);
  EXPECT_EQ(a.Y2(), 4);
  a.SetX2(50);
  a.Save();  // a second save overwrites the first
  a.SetX2(0);
  a.Restore();
  EXPECT_EQ(a.X2(), 50);
}

TEST(KDNClientArea, EdgesPullTheClientRectangle) {
  TKDNClientArea c;
  c.SetCX1(10);
  c.SetCY1(10);
  c.SetCX2(90);
  c.SetCY2(90);
  // An outer edge can only push the client edge inwards. Moving X2 to 80 takes CX2 from 90 to 80,
  // and moving X2 out to 200 does not bring it back. The left, top and bottom edges follow the
  // same rule.
  c.SetX2(80);  // inside the client edge: pulls it
  EXPECT_EQ(c.CX2(), 80);
  c.SetX2(200);  // outside: leaves it
  EXPECT_EQ(c.CX2(), 80);
  c.SetX1(20);
  EXPECT_EQ(c.CX1(), 20);
  c.SetX1(0);
  EXPECT_EQ(c.CX1(), 20);
  c.SetY1(15);
  c.SetY2(85);
  EXPECT_EQ(c.CY1(), 15);
  EXPECT_EQ(c.CY2(), 85);
  // Taken from the client edges, 80 - 20 = 60; the outer edges are 0 and 200 by now.
  EXPECT_EQ(c.PageWidth(), 60);
  EXPECT_EQ(c.GetPageWidth(), 60);
}

TEST(KDNClientArea, SaveRestoreKeepsTheClientRectangle) {
  TKDNClientArea c;
  c.SetCX1(1);
  c.SetCY1(2);
  c.SetCX2(3);
  c.SetCY2(4);
  c.SetX2(10);
  c.Restore();  // nothing saved
  EXPECT_EQ(c.CX2(), 3);
  TKDNArea &base = c;
  // Save and Restore must dispatch to the client area even through a base reference. Otherwise
  // only the corners would come back, and CX1 would stay 100 and CX2 stay 0, where SetX2(0) pulled
  // it.
  base.Save();  // the client area's own Save through the base
  c.SetCX1(100);
  c.SetX2(0);
  base.Restore();
  EXPECT_EQ(c.CX1(), 1);
  EXPECT_EQ(c.CX2(), 3);
  EXPECT_EQ(c.X2(), 10);

  TKDNClientArea copy;
  copy.Assign(c);
  EXPECT_EQ(copy.CY2(), 4);
  EXPECT_EQ(copy.X2(), 10);
  TKDNArea plain;
  plain.Assign(c);  // a plain area takes the corners only
  EXPECT_EQ(plain.X2(), 10);
}

// ---- Indexed list ----

int g_live = 0;
// A list item with an identity of its own, so that a test can tell which item stands where. The
// constructor and destructor keep g_live equal to the number of items alive, which shows up leaks
// and items freed twice.
struct Item : TKDNIndexObject {
  explicit Item(int id) : Id(id) { ++g_live; }
  ~Item() override { --g_live; }
  int Id;
};

// Counts how many items the list renumbers.
class CountingList : public TKDNIndexObjectList {
 public:
  int Calls = 0;
  // Sum of the positions renumbered over all calls, which measures the cost where Calls gives only
  // the number of passes.
  long Touched = 0;

 protected:
  // A pass covers the positions from AFrom to the end, so it adds Count() - AFrom. The base method
  // must still run, or the stored positions would go stale.
  void ReindexFrom(int AFrom) override {
    ++Calls;
    Touched += Count() - AFrom;
    TKDNIndexObjectList::ReindexFrom(AFrom);
  }
};

// The assertion ends only this helper, not the test that called it.
void ExpectExact(const TKDNIndexObjectList &list) {
  for (int i = 0; i < list.Count(); ++i) ASSERT_EQ(list[i]->Index(), i);
}

class LazyList : public CountingList {
 public:
  // Lazy mode is switched on before the first item goes in, so the list is lazy for its whole
  // life.
  LazyList() { SetLazy(true); }
};

// Random edits, the ranges among them, against a plain vector: positions are exact whenever asked.
void RandomEdits(TKDNIndexObjectList &list, unsigned seed) {
  // The fixed seed makes a failing step repeatable. The model holds the ids in list order, and
  // next never repeats, so an id names one item.
  std::mt19937 rng(seed);
  std::vector<int> model;
  int next = 0;
  for (int step = 0; step < 2000; ++step) {
    int n = list.Count();
    // Cases 0 and 1 both append, giving appending twice the weight of any other edit. Edits that
    // need an item do nothing on an empty list.
    switch (rng() % 10) {
      case 7:
        if (n) {
          // The length runs from 1 to n - at, so the range is never empty and never passes the
          // end: with n = 10 and at = 7 it is 1 to 3.
          int at = int(rng() % n), k = int(rng() % (n - at)) + 1;
          list.DeleteRange(at, k);
          model.erase(model.begin() + at, model.begin() + at + k);
        }
        break;
      case 8:
        if (n) {
          int at = int(rng() % n), k = int(rng() % (n - at)) + 1;
          TKDNIndexObjectList::TItems taken = list.ExtractRange(at, k);
          ASSERT_EQ(int(taken.size()), k);
          for (int i = 0; i < k; ++i) {
            EXPECT_EQ(static_cast<Item *>(taken[size_t(i)].get())->Id, model[size_t(at + i)]);
            // An item that left the list reports -1, not the position it had.
            EXPECT_EQ(taken[size_t(i)]->Index(), -1);
          }
          model.erase(model.begin() + at, model.begin() + at + k);
        }
        break;
      case 9: {
        // The position may equal the count, which inserts at the end.
        int at = n ? int(rng() % (n + 1)) : 0;
        TKDNIndexObjectList::TItems put;
        // Counting down to 0 inclusive builds 1 to 5 items, so the range is not empty.
        for (int i = int(rng() % 5); i >= 0; --i) {
          put.push_back(std::make_unique<Item>(next));
          // The new item is already in put, so its offset is put.size() - 1: the first lands at
          // the insertion position, the next one after it, and the order is kept.
          model.insert(model.begin() + at + int(put.size()) - 1, next++);
        }
        list.InsertRange(at, std::move(put));
        break;
      }
      case 0:
      case 1:
        list.Add(std::make_unique<Item>(next));
        model.push_back(next++);
        break;
      case 2: {
        int at = n ? int(rng() % (n + 1)) : 0;
        list.Insert(at, std::make_unique<Item>(next));
        model.insert(model.begin() + at, next++);
        break;
      }
      case 3:
        if (n) {
          int at = int(rng() % n);
          list.Delete(at);
          model.erase(model.begin() + at);
        }
        break;
      case 4:
        if (n) {
          int at = int(rng() % n);
          std::unique_ptr<TKDNIndexObject> taken = list.Extract(at);
          EXPECT_EQ(taken->Index(), -1);
          model.erase(model.begin() + at);
        }
        break;
      case 5:
        if (n) {
          int a = int(rng() % n), b = int(rng() % n);
          // The target is the position after the item has been taken out. Moving 0 to 2 in x, y, z
          // gives y, z, x, which the model copies by erasing first and inserting second.
          list.Move(a, b);
          int v = model[a];
          model.erase(model.begin() + a);
          model.insert(model.begin() + b, v);
        }
        break;
      case 6:
        if (n) {
          int a = int(rng() % n), b = int(rng() % n);
          list.Exchange(a, b);
          std::swap(model[a], model[b]);
        }
        break;
    }
    ASSERT_EQ(list.Count(), int(model.size()));
    // Now and then only one item is asked, so that a lazy list answers from a partial state.
    if (step % 3 == 0 && list.Count() > 0) {
      int i = int(rng() % list.Count());
      ASSERT_EQ(list[i]->Index(), i) << "step " << step;
      continue;
    }
    for (int i = 0; i < list.Count(); ++i) {
      ASSERT_EQ(list.ItemAs<Item>(i)->Id, model[i]) << "step " << step;
      ASSERT_EQ(list[i]->Index(), i) << "step " << step;
    }
  }
}

TEST(KDNIndexObjectList, EveryChangeKeepsPositionsExact) {
  // Random inserts, deletes, moves and ranges, each checked against a plain model of the list.
  TKDNIndexObjectList list;
  // A fatal assertion inside the helper would only return from it; this wrapper ends the test as
  // well.
  ASSERT_NO_FATAL_FAILURE(RandomEdits(list, 11));
  LazyList lazy;
  ASSERT_NO_FATAL_FAILURE(RandomEdits(lazy, 12));
}

TEST(KDNIndexObjectList, RangesAndLazyListsRenumberOnce) {
  CountingList list;
  for (int i = 0; i < 1000; ++i) list.Add(std::make_unique<Item>(i));
  // Adding the items renumbered too, so the count starts again before the ranges.
  list.Calls = 0;
  list.DeleteRange(10, 500);
  EXPECT_EQ(list.Calls, 1);
  TKDNIndexObjectList::TItems put;
  for (int i = 0; i < 300; ++i) put.push_back(std::make_unique<Item>(2000 + i));
  list.InsertRange(0, std::move(put));
  EXPECT_EQ(list.Calls, 2);
  ExpectExact(list);
  // A lazy list never renumbers: positions follow from the items' places.
  LazyList lazy;
  lazy.Calls = 0;
  // The costliest pattern for a list that renumbers, as each insertion shifts all items before it
  // in time. The last one inserted, 999, ends up first.
  for (int i = 0; i < 1000; ++i) lazy.Insert(0, std::make_unique<Item>(i));
  EXPECT_EQ(lazy.ItemAs<Item>(0)->Id, 999);
  ExpectExact(lazy);
  for (int i = 0; i < 100; ++i) lazy.Delete(500);
  for (int i = 0; i < 100; ++i) lazy.Insert(400, std::make_unique<Item>(-i));
  for (int i = 0; i < 100; ++i) lazy.Insert(lazy.Count() / 2, std::make_unique<Item>(i));
  // The list holds 1000 - 100 + 100 + 100 = 1100 items here, so 900 and 1000 are valid positions.
  lazy.Move(3, 900);
  lazy.Exchange(0, 1000);
  EXPECT_EQ(lazy.Calls, 0);
  ExpectExact(lazy);
  // An item taken out of a lazy list, or outliving it, no longer asks it.
  std::unique_ptr<TKDNIndexObject> taken = lazy.Extract(3);
  EXPECT_EQ(taken->Index(), -1);
  auto kept = std::make_unique<LazyList>();
  kept->Add(std::make_unique<Item>(0));
  kept->Add(std::make_unique<Item>(1));
  // The second item moves to position 0 before it is extracted. It must be cut loose from the list
  // at that moment, because its position is asked after the list is gone.
  kept->Delete(0);
  std::unique_ptr<TKDNIndexObject> survivor = kept->Extract(0);
  kept.reset();
  EXPECT_EQ(survivor->Index(), -1);  // without asking the freed list
}

TEST(KDNIndexObjectList, UpdatingDefersRenumberingToOnePass) {
  CountingList list;
  for (int i = 0; i < 10; ++i) list.Add(std::make_unique<Item>(i));
  list.Calls = 0;
  list.SetUpdating(true);
  for (int i = 0; i < 1000; ++i) list.Insert(0, std::make_unique<Item>(100 + i));
  list.Delete(5);
  EXPECT_EQ(list.Calls, 0);
  EXPECT_EQ(list[0]->Index(), -1);  // not numbered yet
  list.SetUpdating(false);
  // One pass numbers all 1009 items left after the 1000 insertions and the deletion.
  EXPECT_EQ(list.Calls, 1);
  ExpectExact(list);
}

TEST(KDNIndexObjectList, AppendingNumbersOnlyTheNewItem) {
  CountingList list;
  for (int i = 0; i < 5000; ++i) list.Add(std::make_unique<Item>(i));
  // One position for each of the 5000 appends. Renumbering from the start each time would have
  // touched 5000 * 5001 / 2 = 12,502,500.
  EXPECT_EQ(list.Touched, 5000);
  ExpectExact(list);
  list.Touched = 0;
  list.Insert(4990, std::make_unique<Item>(-1));
  list.Delete(4995);
  // The insertion leaves 5001 items, so 5001 - 4990 = 11 are renumbered; the deletion leaves 5000,
  // so 5000 - 4995 = 5.
  EXPECT_EQ(list.Touched, 11 + 5);  // only the positions from the change on
  ExpectExact(list);
}

TEST(KDNIndexObjectList, OwnershipAndLookups) {
  g_live = 0;
  {
    TKDNIndexObjectList list;
    auto a = std::make_unique<Item>(1);
    auto b = std::make_unique<Item>(2);
    auto c = std::make_unique<Item>(3);
    // Taken before the moves below, which leave the unique pointers null.
    Item *pa = a.get(), *pb = b.get(), *pc = c.get();
    list.Add(std::move(a));
    list.Add(std::move(b));
    list.Add(std::move(c));
    EXPECT_EQ(list.IndexOf(pb), 1);
    EXPECT_EQ(list.IndexOf(nullptr), -1);
    // Lives on the stack and never joins the list, so Remove must answer -1 without freeing it.
    Item stranger(9);
    EXPECT_EQ(list.IndexOf(&stranger), -1);
    EXPECT_EQ(list.Remove(pa), 0);  // freed
    EXPECT_EQ(g_live, 3);           // b, c and the stranger
    EXPECT_EQ(list.Remove(&stranger), -1);
    std::unique_ptr<TKDNIndexObject> taken = list.Extract(pc);
    EXPECT_EQ(taken.get(), pc);
    // The pointer is still good here because taken owns the item; it must not be used after the
    // reset below.
    EXPECT_EQ(pc->Index(), -1);
    EXPECT_EQ(list.Extract(pc), nullptr);
    taken.reset();
    EXPECT_THROW(list.GetItems(1), EListError);
    // Only one item is left, so position 3 lies past the end. The item made for the refused call
    // must be freed too, or the count after this block would not be 0.
    EXPECT_THROW(list.Insert(3, std::make_unique<Item>(0)), EListError);
    EXPECT_EQ(list.First(), list.Last());
  }
  EXPECT_EQ(g_live, 0);  // the list freed what it held

  TKDNIndexObjectList list;
  list.Add(std::make_unique<Item>(1));
  list.Add(std::make_unique<Item>(2));
  list.Add(std::make_unique<Item>(3));
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(g_live, 0);
}

// Items handed out of the list live on with the new owner, and the ones left are numbered at once;
// items deleted, in ranges or one by one, are each freed once.
TEST(KDNIndexObjectList, TakingItemsOutHandsThemOver) {
  g_live = 0;
  {
    TKDNIndexObjectList list;
    for (int i = 0; i < 6; ++i) list.Add(std::make_unique<Item>(i));
    std::unique_ptr<TKDNIndexObject> first = list.Extract(0);
    ExpectExact(list);  // not stale until some later change
    // Position 0 now holds item 1, so the range takes items 2 and 3 and leaves 1, 4 and 5.
    TKDNIndexObjectList::TItems block = list.ExtractRange(1, 2);
    ExpectExact(list);
    // Extracting frees nothing: three items are in the list and three are held outside it.
    EXPECT_EQ(g_live, 6);
    list.DeleteRange(0, 3);
    EXPECT_EQ(g_live, 3);
    ASSERT_EQ(list.Count(), 0);
    // What was taken out can go into another list as it is.
    TKDNIndexObjectList other;
    other.Add(std::move(first));
    other.InsertRange(0, std::move(block));
    // The block went in before item 0, so the order is 2, 3, 0.
    EXPECT_EQ(other.ItemAs<Item>(0)->Id, 2);
    EXPECT_EQ(other.ItemAs<Item>(2)->Id, 0);
    ExpectExact(other);
  }
  EXPECT_EQ(g_live, 0);
}

// Records what the list announces, and what stands at the announced position at that moment.
class AnnouncingList : public TKDNIndexObjectList {
 public:
  // IdAt is the id of the item standing at the announced position, or -1 when that position is
  // past the end.
  struct Heard {
    int Id, At, Count, IdAt;
  };
  std::vector<Heard> Log;

 protected:
  void Notify(TKDNIndexObject *AObject, TKDNListNotification AAction, int AIndex) override {
    // Only deletions are logged. The id is read from the object itself, so the list has to
    // announce an item before freeing it.
    if (AAction == lnDeleted)
      Log.push_back(
          {static_cast<Item *>(AObject)->Id, AIndex, Count(), AIndex < Count() ? ItemAs<Item>(AIndex)->Id : -1});
    TKDNIndexObjectList::Notify(AObject, AAction, AIndex);
  }
};

// Deleting a range, also one longer than the list frees at a time, announces the items from the
// last to the first, each while the item after the range stands at the announced position (as
// deleting them one by one from the end would), and frees each once.
TEST(KDNIndexObjectList, RangeDeletionAnnouncesFromTheLast) {
  for (int count : {1, 64, 65, 300}) {
    g_live = 0;
    {
      AnnouncingList list;
      // The 20 extra items are the ten before the range and the ten after it, which must all
      // survive.
      for (int i = 0; i < count + 20; ++i) list.Add(std::make_unique<Item>(i));
      list.DeleteRange(10, count);
      ASSERT_EQ(int(list.Log.size()), count);
      for (int k = 0; k < count; ++k) {
        const auto &h = list.Log[size_t(k)];
        // With 65 deleted, the ids announced run from 74 down to 10.
        EXPECT_EQ(h.Id, 10 + count - 1 - k) << count;
        EXPECT_EQ(h.IdAt, 10 + count) << count;  // the item after the range
        // For 65 deleted out of 85, the first announcement has At 74 and Count 84: the item
        // announced no longer counts.
        EXPECT_EQ(h.Count - h.At, 10) << count;  // it and the nine after it
      }
      EXPECT_EQ(g_live, 20);
      ExpectExact(list);
      EXPECT_EQ(list.ItemAs<Item>(10)->Id, 10 + count);
    }
    EXPECT_EQ(g_live, 0);
  }
}

// ---- Integer list, stack ----

TEST(KDNIntegerList, CommaText) {
  // Values is what the text parses to and Back what the list writes out again. An empty piece
  // becomes 0x70000000 (1879048192) and a piece that is no number becomes 0. Nothing is added for
  // an empty piece after the last comma, so "," gives one value and "1,2," two.
  struct Case {
    StringView Text;
    std::vector<Integer> Values;
    StringView Back;
  } cases[] = {
      {u"1,,x", {1, 0x70000000, 0}, u"1,1879048192,0"},
      {u"", {}, u""},
      {u"-5,7", {-5, 7}, u"-5,7"},
      {u",", {0x70000000}, u"1879048192"},
      {u"1,2,", {1, 2}, u"1,2"},
  };
  for (const auto &c : cases) {
    TKDNIntegerList l;
    l.Add(99);  // replaced
    l.SetAsString(c.Text);
    ASSERT_EQ(l.Count(), int(c.Values.size())) << StringToUTF8(c.Text);
    for (int i = 0; i < l.Count(); ++i) EXPECT_EQ(l[i], c.Values[i]);
    EXPECT_EQ(l.AsString(), c.Back);
  }
}

TEST(KDNIntegerList, ListOperations) {
  TKDNIntegerList l, copy;
  l.Add(1);
  l.Add(2);
  // Pads with the given value up to the size asked for. It never shortens, so asking for 2
  // afterwards leaves all four.
  l.SetMinSize(4, 7);
  EXPECT_EQ(l.AsString(), u"1,2,7,7");
  l.SetMinSize(2, 0);
  EXPECT_EQ(l.Count(), 4);
  // The steps give 5,2,7,7, then 5,6,2,7,7, then 5,6,2,7.
  l.SetItems(0, 5);
  l.Insert(1, 6);
  l.Delete(4);
  EXPECT_EQ(l.AsString(), u"5,6,2,7");
  EXPECT_EQ(l.IndexOf(2), 2);
  EXPECT_EQ(l.IndexOf(3), -1);
  copy.Add(42);
  copy.Assign(l);
  EXPECT_EQ(copy.AsString(), u"5,6,2,7");
  // Assigning a list to itself must not empty it before it is read.
  copy.Assign(copy);
  EXPECT_EQ(copy.Count(), 4);
  EXPECT_THROW(l.Items(4), EListError);
  EXPECT_THROW(l.SetItems(-1, 0), EListError);
}

TEST(TListStack, ReadsFromTheBottom) {
  int a = 1, b = 2, c = 3;
  TListStack s;
  // An empty stack answers null, whereas an index out of range throws.
  EXPECT_EQ(s.Pop(), nullptr);
  s.Push(&a);
  s.Push(&b);
  s.Push(&c);
  // Index 0 is the oldest entry, while Peek and Pop work at the other end.
  EXPECT_EQ(s.GetItems(0), &a);
  EXPECT_EQ(s.GetItems(2), &c);
  EXPECT_EQ(s.Peek(), &c);
  EXPECT_EQ(s.Pop(), &c);
  EXPECT_EQ(s.Count(), 2);
  EXPECT_TRUE(s.AtLeast(2));
  EXPECT_THROW(s.GetItems(2), EListError);
}

// ---- Parameter list ----

using Pairs = std::vector<std::pair<String, String>>;

// Flattens the list to pairs in list order, so order and repeated names are compared too.
Pairs PairsOf(const TKDNParameterList &l) {
  Pairs r;
  for (int i = 0; i < l.Count(); ++i) r.emplace_back(l.GetItems(i)->Param(), l.GetItems(i)->Value());
  return r;
}

TEST(KDNParameterList, ReportParameters) {
  // An entry without a separator ("Skipped") or without a name (":x") is dropped. Only the first
  // separator splits, so Time keeps "12:30". Blanks around name and value go, as do the quotes
  // around the whole text or a value.
  struct Case {
    StringView Text;
    Pairs Expected;
  } cases[] = {
      {u"\\*Color:Red \\*Size:12", {{u"Color", u"Red"}, {u"Size", u"12"}}},
      {u"\\*Color:Red \\*Skipped \\*:x \\*Size : 12 ", {{u"Color", u"Red"}, {u"Size", u"12"}}},
      {u"\"\\*Name:'Quoted value'\"", {{u"Name", u"Quoted value"}}},
      {u"\\\\*a:1 \\\\*b:2", {{u"a", u"1"}, {u"b", u"2"}}},  // the second marker wins when present
      {u"no markers:at all", {}},
      {u"", {}},
      {u"  \\*Time:12:30", {{u"Time", u"12:30"}}},
  };
  for (const auto &c : cases) {
    TKDNParameterList l;
    l.Assign(c.Text);
    EXPECT_EQ(PairsOf(l), c.Expected) << StringToUTF8(c.Text);
  }
  TKDNParameterList custom;
  custom.SetParamStart1(u"#");
  // An empty second marker must count as absent, not as one found everywhere.
  custom.SetParamStart2(u"");
  custom.SetValueSep(u"=");
  custom.Assign(u"#a=1 #b=2");
  EXPECT_EQ(PairsOf(custom), (Pairs{{u"a", u"1"}, {u"b", u"2"}}));
}

TEST(KDNParameterList, FieldSwitches) {
  // The first word is the field's own name and gives no entry. A quoted text is one word, and a
  // word that belongs to no switch is stored under an empty name. The \* and \@ switches take the
  // next word as their value, or an empty one at the end of the text; \b leaves no entry, so its x
  // stands alone.
  struct Case {
    StringView Text;
    Pairs Expected;
  } cases[] = {
      {u"MERGEFIELD Name \\* Upper \\b x", {{u"", u"Name"}, {u"*", u"Upper"}, {u"", u"x"}}},
      {u"MERGEFIELD \"First Name\" \\@ \"dd.MM.yyyy\"", {{u"", u"First Name"}, {u"@", u"dd.MM.yyyy"}}},
      {u"  DATE   \\@   \"d MMM\"  ", {{u"@", u"d MMM"}}},
      {u"MERGEFIELD \\*", {{u"*", u""}}},
      {u"PAGE", {}},
      {u"", {}},
      {u"REF \\ x", {{u"", u"\\"}, {u"", u"x"}}},
  };
  for (const auto &c : cases) {
    TKDNParameterList l;
    l.AssignField(c.Text);
    EXPECT_EQ(PairsOf(l), c.Expected) << StringToUTF8(c.Text);
  }
}

TEST(KDNParameterList, FindAnswersLowerCase) {
  TKDNParameterList l;
  l.Add(u"Color", u"Red");
  l.Add(u"*", u"Upper");
  l.Add(u"color", u"Blue");
  String v = u"old";
  // Names match in any case and the first of two equal ones wins, so Red is found and not Blue.
  // The value comes back in lower case.
  EXPECT_TRUE(l.Find(u"COLOR", v));
  EXPECT_EQ(v, u"red");
  EXPECT_FALSE(l.Find(u"Size", v));
  // A miss clears the caller's variable, so a default put there beforehand is lost.
  EXPECT_EQ(v, u"");
  // Looks for a "*" entry by its value, again in any case.
  EXPECT_TRUE(l.FindAsteriks(u"UPPER"));
  EXPECT_FALSE(l.FindAsteriks(u"Lower"));
  EXPECT_EQ(l.Add(u"q", u"'x'")->Value(), u"x");
}

// ---- Dictionary ----

TEST(KDNStringDictionaryLC, KeysIgnoreCase) {
  TKDNStringDictionaryLC d;
  d.Add(u"Key", u"Value");
  // Caught by hand, because the message is checked as well as the throw.
  try {
    d.Add(u"KEY", u"Other");
    FAIL() << "no exception";
  } catch (const Exception &e) {
    EXPECT_EQ(e.Message(), u"Duplicate key");
  }
  // Folding reaches beyond ASCII: the key stored with a capital A umlaut is found below through
  // the small one.
  d.Add(u"\u00C4b", u"umlaut");
  EXPECT_TRUE(d.HasKey(u"kEy"));
  EXPECT_EQ(d.GetItems(u"KEY"), u"Value");
  EXPECT_EQ(d.Items(u"\u00E4B"), u"umlaut");
  EXPECT_EQ(d.GetItems(u"missing"), u"");
  EXPECT_FALSE(d.HasKey(u"missing"));
  // Neither the refused duplicate nor the lookup of a missing key has added an entry.
  EXPECT_EQ(d.Count(), 2);
  d.Clear();
  EXPECT_EQ(d.Count(), 0);
  EXPECT_FALSE(d.HasKey(u"key"));
}

}  // namespace
}  // namespace kdn
