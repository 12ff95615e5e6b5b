// Border lines, four-sided records, their stack and list, tab stops and shading.
#include <gtest/gtest.h>

#include "model/KDNDocProps.h"
#include "rtl/StringList.h"

using namespace kdn;

TEST(Border, NewClearedAndVisible) {
  // A new border and a cleared one are two different states: new is stbNil with colour 0, while
  // Clear leaves stbNone with 0xFF000000. Neither counts as Assigned, so code that must tell the
  // two apart has to look at FStyle itself.
  TKDNDocPropBorder b;
  EXPECT_EQ(b.FStyle, stbNil);
  EXPECT_EQ(b.FColor, 0u);
  EXPECT_FALSE(b.Assigned());
  b.FStyle = stbSingle;
  EXPECT_TRUE(b.Assigned());
  b.Clear();
  EXPECT_EQ(b.FStyle, stbNone);
  EXPECT_EQ(b.FColor, 0xFF000000u);
  EXPECT_FALSE(b.Assigned());
  // The arguments are width, colour, style and space. Margin adds width and space: 0.5 + 4.0 =
  // 4.5.
  b.SetVals(0.5, 0x102030, stbDouble, 4.0);
  EXPECT_EQ(b.Margin(), 4.5);
  // FColor keeps red in the high byte; the TColor forms swap red and blue. 0x102030 therefore
  // reads as 0x302010, and 0x0000FF set that way is stored as 0xFF0000.
  EXPECT_EQ(b.GetTColor(), 0x302010u);
  b.SetTColor(0x0000FF);
  EXPECT_EQ(b.FColor, 0xFF0000u);
  b.ColorRGB(0xAB, 0xCD, 0xEF);
  EXPECT_EQ(b.FColor, 0xABCDEFu);
}

TEST(Border, EqualIsExactAndByClass) {
  TKDNDocPropBorder a, b;
  a.SetVals(1, 2, stbSingle, 3);
  b.Assign(&a);
  EXPECT_TRUE(a.Equal(&b));
  // Borders have no tolerance, unlike tab stops: a difference of 0.0000001 in the space is enough
  // to make them unequal.
  b._FSpace = 3.0000001;
  EXPECT_FALSE(a.Equal(&b));
  TKDNPAPXShade s;
  EXPECT_FALSE(a.Equal(&s));
  EXPECT_FALSE(a.Equal(nullptr));
  // CreateObj gives an object of the border's own class behind a base pointer, so a caller can
  // copy and compare without naming the class.
  std::unique_ptr<TKDNDocPropOwnedObj> made = a.CreateObj();
  made->Assign(&a);
  EXPECT_TRUE(a.Equal(made.get()));
}

TEST(Border, DebugBlock) {
  TKDNDocPropBorder b;
  b.SetVals(0.75, 0xFF0000, stbSingle, 4);
  TStringList out;
  b.GetDebugList(u"Border top", out, u"..");
  // A heading and four value lines, each led by the caller's prefix. Width and space are rounded
  // to one decimal, so 0.75 prints as 0.8, and the colour is padded to eight hex digits.
  ASSERT_EQ(out.Count(), 5);
  EXPECT_EQ(out[0], u"..*** Border top ***");
  EXPECT_EQ(out[1], u"..  Width: 0.8");
  EXPECT_EQ(out[2], u"..  Color: 00FF0000");
  EXPECT_EQ(out[3], u"..  Style: Single");
  EXPECT_EQ(out[4], u"..  Space: 4.0");
}

TEST(Borders, OwningRecordsAndViews) {
  TKDNDocPropBorders owning(true);
  // AllAssigned asks whether the four side objects exist, not whether they are visible: these are
  // still stbNil.
  EXPECT_TRUE(owning.AllAssigned());
  EXPECT_TRUE(owning.AllEqual());
  owning.Top()->FWidth = 1;
  EXPECT_FALSE(owning.AllEqual());

  TKDNDocPropBordersView refs;
  EXPECT_FALSE(refs.Assigned());
  refs.FLeft = owning.Left();  // referring; never freed through the view
  EXPECT_TRUE(refs.Assigned());
  EXPECT_FALSE(refs.AllEqual());
  refs.Clear();
  EXPECT_FALSE(refs.Assigned());
  EXPECT_NE(owning.Left(), nullptr);

  TKDNDocPropBorders copy;
  // Assign makes new side objects with the same values, so changing the copy below leaves the
  // source alone.
  copy.Assign(&owning);
  EXPECT_TRUE(copy.AllAssigned());
  EXPECT_NE(copy.Top(), owning.Top());
  EXPECT_EQ(copy.Top()->FWidth, 1.0);
  copy.Left()->FStyle = stbNone;
  copy.Right()->FStyle = stbSingle;
  // DeleteNil goes by style: the top is removed in spite of its width of 1, because its style is
  // still stbNil, and the bottom goes for the same reason.
  copy.DeleteNil();
  EXPECT_NE(copy.Left(), nullptr) << "an explicit none stays";
  EXPECT_NE(copy.Right(), nullptr);
  EXPECT_EQ(copy.Top(), nullptr);
  EXPECT_EQ(copy.Bottom(), nullptr);
  TKDNDocPropBorder *top = copy.AddTop();
  EXPECT_EQ(top, copy.Top());
  copy.Assign(&copy);
  EXPECT_NE(copy.Top(), nullptr) << "assigning a record to itself keeps it";
  // A view of the record's own sides: copied before the old ones go.
  copy.Top()->FWidth = 7;
  copy.Assign(copy.View());
  ASSERT_NE(copy.Top(), nullptr);
  EXPECT_EQ(copy.Top()->FWidth, 7.0);
  // Null is accepted and empties the record; the cast names the overload that is meant.
  copy.Assign(static_cast<const TKDNDocPropBorders *>(nullptr));
  EXPECT_FALSE(copy.Assigned());
}

TEST(BordersStack, PushCopiesAndPopRestores) {
  TKDNDocPropBorders cur;
  cur.AddBottom()->FWidth = 2;
  TKDNDocPropBordersStack stack;
  stack.Push(&cur);
  EXPECT_NE(stack.Peek()->Bottom(), cur.Bottom());
  cur.Clear();
  cur.AddLeft();
  // Pop replaces the whole record instead of merging into it, so the left side added after the
  // push is gone.
  stack.Pop(&cur);
  EXPECT_EQ(cur.Left(), nullptr);
  ASSERT_NE(cur.Bottom(), nullptr);
  EXPECT_EQ(cur.Bottom()->FWidth, 2.0);
  EXPECT_EQ(stack.Count(), 0);
}

TEST(BordersList, SidesGoToTheLastRecordUntilItIsFull) {
  TKDNDocPropBordersList list;
  // An empty list answers like one whose last record is full: in both cases the next side opens a
  // new record.
  EXPECT_TRUE(list.LastAllAssigned());
  TKDNDocPropBorder *l = list.AddLeft();
  // Adding a side the last record already has returns the existing object, so repeated calls do
  // not make new records while that record still lacks a side.
  EXPECT_EQ(list.AddLeft(), l);
  EXPECT_EQ(list.AddLeft(), l);
  EXPECT_EQ(list.AddLeft(), l);
  EXPECT_EQ(list.Count(), 1);
  list.AddTop();
  list.AddRight();
  list.AddBottom();
  EXPECT_TRUE(list.LastAllAssigned());
  TKDNDocPropBorder *l2 = list.AddLeft();
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetItems(1)->Left(), l2);
  EXPECT_EQ(list.GetItems(1)->Top(), nullptr);
  EXPECT_EQ(list.GetLastAdded(), l2);

  TKDNDocPropBordersList copy;
  copy.Assign(&list);
  EXPECT_EQ(copy.Count(), 2);
  EXPECT_NE(copy.GetItems(0)->Left(), list.GetItems(0)->Left());

  TKDNDocPropBordersList fresh;
  // With nothing added yet, GetLastAdded creates a record with a top side, so the caller gets a
  // border and not null.
  TKDNDocPropBorder *t = fresh.GetLastAdded();
  EXPECT_EQ(fresh.Count(), 1);
  EXPECT_EQ(fresh.Last()->Top(), t);
}

TEST(TabStops, SortedAddAndTolerantFind) {
  TKDNTabStops t;
  t.Add(72.0, atsaLeft, atslNone);
  t.Add(36.0, atsaRight, atslDot);
  ASSERT_EQ(t.Count(), 2);
  EXPECT_EQ(t.GetItems(0)->FPosition, 36.0);
  EXPECT_EQ(t.GetItems(0)->FParent, &t);
  EXPECT_EQ(t.Last()->FPosition, 72.0);
  // Find returns an index or -1. Offsets of 0.08 and 0.05 still match the stop at 36, an offset of
  // 0.2 does not.
  EXPECT_EQ(t.Find(36.08), 0);
  EXPECT_EQ(t.Find(35.95), 0);
  EXPECT_EQ(t.Find(36.2), -1);
  // Bare positions become left-aligned stops and are sorted in with the others: 10, 36, 72, 100.
  // Deleting index 0 then leaves three.
  t.Add(std::vector<double>{10.0, 100.0});
  EXPECT_EQ(t.GetItems(0)->FPosition, 10.0);
  EXPECT_EQ(t.GetItems(0)->FAlignment, atsaLeft);
  EXPECT_EQ(t.Last()->FPosition, 100.0);
  t.Delete(0);
  EXPECT_EQ(t.Count(), 3);
}

TEST(TabStops, SortIsAStrictOrderOfExactPositions) {
  // Positions that chain within the tolerance (each close to the next, the ends far apart)
  // must still come out in order.
  TKDNTabStops t;
  // Neighbours are 0.07 apart. With a tolerance of about 0.1, 0.00 would tie with 0.07 and 0.07
  // with 0.14, but 0.00 not with 0.14; such ties are no valid order for a sort.
  const double pos[] = {0.35, 0.0,  0.28, 0.07, 0.21, 0.14, 0.42, 0.49, 0.56, 0.63, 0.70, 0.77,
                        0.84, 0.91, 0.98, 1.05, 1.12, 1.19, 1.26, 1.33, 0.02, 0.09, 0.16, 0.23};
  for (double p : pos) t.Add(p, atsaLeft, atslNone);
  for (int i = 1; i < t.Count(); ++i) EXPECT_LT(t.GetItems(i - 1)->FPosition, t.GetItems(i)->FPosition) << i;
  TKDNTabStop *unsortedAdd = t.Add(t.GetItems(0));  // the copying Add does not sort
  EXPECT_EQ(t.Last(), unsortedAdd);
  // Insert puts an empty stop at the index asked for, whatever its position of 0 would mean in
  // sorted order.
  TKDNTabStop *inserted = t.Insert(1);
  EXPECT_EQ(t.GetItems(1), inserted);
  EXPECT_EQ(inserted->FPosition, 0.0);
}

TEST(TabStops, CopyAndCompare) {
  TKDNTabStops a;
  a.Add(20, atsaCenter, atslHyphen);
  a.Add(10, atsaDecimal, atslMiddleDot);
  TKDNTabStops b;
  b.Assign(&a);
  ASSERT_EQ(b.Count(), 2);
  EXPECT_EQ(b.GetItems(0)->FAlignment, atsaDecimal);
  // Copied stops must name their new list as parent, not the one they came from.
  EXPECT_EQ(b.GetItems(0)->FParent, &b);
  EXPECT_FALSE(a.Equal(&b)) << "tab stop lists never compare equal";
  EXPECT_TRUE(a.GetItems(0)->Equal(b.GetItems(0)));
  TKDNTabStop near(nullptr);
  near.Assign(a.GetItems(0));
  // The tolerance lies between the two steps: 0.09 away is still equal, 0.11 away is not.
  near.FPosition += 0.09;
  EXPECT_TRUE(a.GetItems(0)->Equal(&near));
  near.FPosition += 0.02;
  EXPECT_FALSE(a.GetItems(0)->Equal(&near));
  std::unique_ptr<TKDNDocPropOwnedObj> made = a.CreateObj();
  made->Assign(&a);
  EXPECT_EQ(static_cast<TKDNTabStops *>(made.get())->Count(), 2);
}

TEST(Shade, ValueObject) {
  TKDNPAPXShade a;
  EXPECT_EQ(a.FPattern, 0);
  EXPECT_EQ(a.FColor.Color, 0u);
  a.FPattern = 26;  // a 50 per cent pattern
  a.FFill.Color = 0xFFFF00;
  a.FFill.ThemeColor = atctAccent2;
  std::unique_ptr<TKDNDocPropOwnedObj> c = a.CreateObj();
  c->Assign(&a);
  EXPECT_TRUE(a.Equal(c.get()));
  // The comparison reaches into the colour records: a tint on the fill alone makes the shades
  // differ.
  static_cast<TKDNPAPXShade *>(c.get())->FFill.Tint = 1;
  EXPECT_FALSE(a.Equal(c.get()));
  TKDNDocPropBorder b;
  EXPECT_FALSE(a.Equal(&b));
}
