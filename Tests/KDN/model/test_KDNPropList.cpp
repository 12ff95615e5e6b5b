// The sparse property list shared by character, paragraph and table formatting.
#include <gtest/gtest.h>

#include "model/KDNDocProps.h"
#include "rtl/Exception.h"
#include "rtl/StringList.h"

using namespace kdn;

namespace {

// Tests declare this before their property lists, so reverse destruction frees the lists while the
// masters they point to still exist.
struct Masters {
  TKDNCHP chp;
  TKDNPAP pap;
};

// Reads the ids by index, so the result shows the stored order rather than what a lookup would
// find.
std::vector<int> Ids(const TKDNPropList &L) {
  std::vector<int> ids;
  for (int i = 0; i < L.Count(); ++i) ids.push_back(L.GetItems(i)->Id);
  return ids;
}

}  // namespace

TEST(PropList, RecordsStaySortedByIdWhateverTheOrderOfAppends) {
  Masters m;
  TKDNCHPX l(&m.chp);
  // The font name goes in first although its id is the highest of the six, so a list that merely
  // appended would fail the order check.
  l.SetFontName(u"Courier");
  l.SetSize(12);
  l.SetBold(true);
  l.SetColor(0x112233);
  l.AddBorder();
  l.SetItalic(true);
  EXPECT_EQ(Ids(l), (std::vector<int>{kdciBold, kdciItalic, kdciColor, kdciSize, kdciBorder, kdciFontName}));
  // Looking up the ids after out-of-order appends shows that Find agrees with the sorted storage.
  // A missing id gives index -1 from Find and a null record from GetAsProp.
  for (int id : {kdciBold, kdciItalic, kdciColor, kdciSize, kdciBorder, kdciFontName}) EXPECT_GE(l.Find(id), 0) << id;
  EXPECT_EQ(l.Find(kdciHidden), -1);
  EXPECT_EQ(l.GetAsProp(kdciHidden), nullptr);
}

TEST(PropList, ValueKindsByListClass) {
  Masters m;
  TKDNCHPX c(&m.chp);
  TKDNPAPX p(&m.pap);
  TKDNTAP tap;
  TKDNTAPX t(&tap);
  // The table pairs an id with the value kind its list class gives it. The same number can mean
  // different things in the three classes, so the list is part of the case. Ids beyond a class's
  // range, such as 300 or kdciFontCs + 1, must come out as unknown instead of raising.
  struct Case {
    const TKDNPropList *list;
    int id;
    TKDNPropIdType kind;
  } cases[] = {
      {&c, kdciNone, kdcitUnknown},
      {&c, kdciBold, kdcitBoolean},
      {&c, kdciRTL, kdcitBoolean},
      {&c, kdciColor, kdcitInteger},
      {&c, kdciColorHLinkVisited, kdcitInteger},
      {&c, kdciSize, kdcitFloat},
      {&c, kdciStyle, kdcitObject},
      {&c, kdciBorder, kdcitOwnedObject},
      {&c, kdciRevision, kdcitOwnedObject},
      {&c, kdciFontName, kdcitString},
      {&c, kdcihAnsi, kdcitString},
      {&c, kdciDoubleStrike, kdcitBoolean},
      {&c, kdciPosition, kdcitFloat},
      {&c, kdciBoldCs, kdcitBoolean},
      {&c, kdciSizeCs, kdcitFloat},
      {&c, kdciFontCs, kdcitString},
      {&c, kdciFontCs + 1, kdcitUnknown},
      {&c, 300, kdcitUnknown},
      {&p, kdpiKeepNext, kdcitBoolean},
      {&p, kdpiAlignment, kdcitInteger},
      {&p, kdpiLineSpacingType, kdcitInteger},
      {&p, kdpiIndentLeft, kdcitFloat},
      {&p, kdpiSpaceAfter, kdcitFloat},
      {&p, kdpiStyle, kdcitObject},
      {&p, kdpiNumbering, kdcitObject},
      {&p, kdpiBorderLeft, kdcitOwnedObject},
      {&p, kdpiRevision, kdcitOwnedObject},
      {&p, kdpiPageBreakBefore, kdcitBoolean},
      {&p, kdpiKeptXml + 1, kdcitUnknown},
      {&t, kdtiAlignment, kdcitInteger},
      {&t, kdtiWidthType, kdcitInteger},
      {&t, kdtiIndent, kdcitFloat},
      {&t, kdtiCellMargBottom, kdcitFloat},
      {&t, kdtiStyle, kdcitObject},
      {&t, kdtiBorderLeft, kdcitOwnedObject},
      {&t, kdtiBorderInsideHoriz, kdcitOwnedObject},
      {&t, 15, kdcitUnknown},
  };
  for (const Case &k : cases) {
    // The table holds pointers to const, but the lists themselves are non-const locals, so casting
    // const away to modify them is well defined.
    auto *list = const_cast<TKDNPropList *>(k.list);
    // An empty record is enough, because the kind follows from the id and the list class and not
    // from a stored value. Removing it at the end of the pass leaves the list empty for the next
    // case.
    list->AddEmpty(k.id);
    // GetValueType takes an index, not an id, hence the Find around the id.
    EXPECT_EQ(list->GetValueType(list->Find(k.id)), k.kind) << "id " << k.id;
    list->Remove(k.id);
  }
  // These two functions give the kind from an id alone, without a list.
  EXPECT_EQ(ChpxVarType(kdciEastAsia), kdcitString);
  EXPECT_EQ(PapxVarType(kdpiTabStops), kdcitOwnedObject);
}

TEST(PropList, EqualComparesIdsAndValuesWithFloatTolerance) {
  Masters m;
  TKDNCHPX a(&m.chp), b(&m.chp);
  EXPECT_FALSE(a.Equal(&b)) << "two empty lists are unequal";
  // The sizes differ by 0.000008 and count as equal. With 10.0001 the gap grows to about 0.0001
  // and the lists differ, so the tolerance lies between those two gaps.
  a.SetSize(10.000001);
  b.SetSize(10.000009);
  EXPECT_TRUE(a.Equal(&b));
  b.SetSize(10.0001);
  EXPECT_FALSE(a.Equal(&b));

  TKDNCHPX c(&m.chp), d(&m.chp);
  c.SetBold(true);
  c.SetFontName(u"Arial");
  d.SetFontName(u"Arial");
  d.SetBold(true);
  EXPECT_TRUE(c.Equal(&d)) << "insertion order does not matter";
  d.SetFontName(u"arial");
  EXPECT_FALSE(c.Equal(&d)) << "strings compare with case";
  d.SetFontName(u"Arial");
  // The two lists own separate border objects, so equality here has to come from the fields.
  // Changing the colour of one border is then enough to break it.
  c.AddBorder()->FWidth = 1.0;
  d.AddBorder()->FWidth = 1.0;
  EXPECT_TRUE(c.Equal(&d)) << "borders compare by value";
  d.GetBorder()->FColor = 0xFF;
  EXPECT_FALSE(c.Equal(&d));
  EXPECT_FALSE(c.Equal(nullptr));
}

TEST(PropList, EqualNeverMatchesTabStopsOrShading) {
  Masters m;
  TKDNPAPX a(&m.pap), b(&m.pap);
  // Both lists hold one untouched tab stop object under the same id, and the answer is still
  // false. A false result from Equal is therefore no proof that two paragraph lists differ.
  a.AddTabStops();
  b.AddTabStops();
  EXPECT_FALSE(a.Equal(&b));
  TKDNPAPX c(&m.pap), d(&m.pap);
  c.AddShade();
  d.AddShade();
  EXPECT_FALSE(c.Equal(&d));
}

TEST(PropList, ToggleAddsTrueThenRemoves) {
  Masters m;
  // The master is already bold, yet the first toggle still stores true: Toggle looks at what the
  // list itself holds, not at the inherited value.
  m.chp.FBold = true;
  TKDNCHPX l(&m.chp);
  l.Toggle(kdciBold);
  ASSERT_TRUE(l.Assigned(kdciBold));
  EXPECT_TRUE(l.GetAsBoolean(kdciBold));
  EXPECT_EQ(l.GetAsInteger(kdciBold), 1) << "stored as the integer 1";
  l.Toggle(kdciBold);
  EXPECT_FALSE(l.Assigned(kdciBold)) << "the second toggle removes, it does not store false";
  // A stored false counts as an entry too, so the toggle removes it and does not turn it into
  // true.
  l.SetBold(false);
  l.Toggle(kdciBold);
  EXPECT_FALSE(l.Assigned(kdciBold));
  try {
    // Colour is an integer kind, and Toggle raises for it because there is no opposite value to
    // switch to.
    l.Toggle(kdciColor);
    FAIL();
  } catch (const Exception &e) {
    EXPECT_EQ(e.Message(), u"Can not toggle this type");
  }
}

// The boolean reading takes one byte of the integer slot: 1 has the first byte 01 and reads true,
// while 0x100 is nonzero as a whole but has the first byte 00.
TEST(PropList, IntegerWrittenIntoABooleanIdReadsAsTrue) {
  Masters m;
  TKDNCHPX l(&m.chp);
  l.SetAsInteger(kdciItalic, 1);
  EXPECT_TRUE(l.GetItalic());
  l.SetAsInteger(kdciItalic, 0x100);  // only the first byte counts
  EXPECT_FALSE(l.GetItalic());
}

TEST(PropList, GetValueLeavesTheArgumentAloneWhenAbsent) {
  Masters m;
  TKDNCHPX l(&m.chp);
  // The starting values are all nonzero or non-empty, so an overload that cleared its argument for
  // a missing id would be noticed.
  int32_t i = 7;
  double f = 2.5;
  bool b = true;
  TKDNStyles sheet;
  TObject *o = sheet.AddChar(u"S");
  TObject *before = o;
  String s = u"x";
  EXPECT_FALSE(l.GetValue(kdciColor, i));
  EXPECT_FALSE(l.GetValue(kdciSize, f));
  EXPECT_FALSE(l.GetValue(kdciBold, b));
  EXPECT_FALSE(l.GetValue(kdciStyle, o));
  EXPECT_FALSE(l.GetValue(kdciFontName, s));
  EXPECT_EQ(i, 7);
  EXPECT_EQ(f, 2.5);
  EXPECT_TRUE(b);
  EXPECT_EQ(o, before);
  EXPECT_EQ(s, u"") << "the string overload empties its argument first";
  // The GetAs forms return an empty string or zero for a missing id, so their result cannot tell a
  // missing entry from a stored empty value. GetValue reports that through its return value.
  EXPECT_EQ(l.GetAsString(kdciFontName), u"");
  EXPECT_EQ(l.GetAsFloat(kdciSize), 0.0);
}

TEST(PropList, AssignCopiesDeeplyAndNilLeavesTheListAlone) {
  Masters m;
  // The source is on the heap so that it can be freed before the copy is read. If the copy shared
  // the border, the later FWidth check would read freed memory.
  auto src = std::make_unique<TKDNCHPX>(&m.chp);
  src->SetFontName(u"Verdana");
  src->AddBorder()->FWidth = 2.0;
  TKDNCHPX dst(&m.chp);
  dst.SetBold(true);
  dst.Assign(nullptr, nullptr);
  EXPECT_TRUE(dst.GetBold());
  dst.Assign(src.get(), nullptr);
  EXPECT_FALSE(dst.Assigned(kdciBold)) << "assign replaces";
  ASSERT_NE(dst.GetBorder(), nullptr);
  EXPECT_NE(dst.GetBorder(), src->GetBorder()) << "the copy has its own border";
  src.reset();
  EXPECT_EQ(dst.GetBorder()->FWidth, 2.0);
  EXPECT_EQ(dst.GetFontName(), u"Verdana");
  // Assign replaces the old content, so clearing the target first would also empty the source when
  // both are the same list.
  dst.Assign(&dst, nullptr);
  EXPECT_EQ(dst.GetFontName(), u"Verdana") << "assigning a list to itself keeps it";
}

// A paragraph's "no list" (a numbering entry of no object, over its style's list) survives a copy
// (paste, undo and clones copy paragraph lists): it was dropped, and the style's list came back.
TEST(PropList, AssignKeepsAnEntryOfNoObject) {
  Masters m;
  TKDNPAPX src(&m.pap);
  // Has shows that an entry exists under the id, and the null beside it shows that its value is no
  // object. Both facts have to survive the copy.
  src.AddObject(kdpiNumbering, nullptr);
  TKDNPAPX dst(&m.pap);
  dst.Assign(&src, nullptr);
  EXPECT_TRUE(dst.Has(kdpiNumbering));
  EXPECT_EQ(dst.GetNumbering(), nullptr);
}

TEST(PropList, AssignOfAnUnknownIdRaises) {
  Masters m;
  TKDNCHPX src(&m.chp), dst(&m.chp);
  // AddEmpty accepts an id of unknown kind without complaint. The error comes later, when Assign
  // has to choose how to copy the value.
  src.AddEmpty(40);
  try {
    dst.Assign(&src, nullptr);
    FAIL();
  } catch (const Exception &e) {
    EXPECT_EQ(e.Message(), u"Unknown PropList item");
  }
  // Both lists hold id 40, so the ids match and Equal gets as far as comparing the values, where
  // the unknown kind raises.
  TKDNCHPX other(&m.chp);
  other.AddEmpty(40);
  try {
    src.Equal(&other);
    FAIL();
  } catch (const Exception &e) {
    EXPECT_EQ(e.Message(), u"Unhandled prop value");
  }
}

TEST(PropList, MergeOverwritesAndInheritFillsGapsButNeitherCopiesOwnedValues) {
  Masters m;
  // The source mixes two plain values, indent and alignment, with four owned objects: border,
  // shade, tab stops and revision. Merge and Inherit may pass on the plain ones alone.
  TKDNPAPX src(&m.pap);
  src.SetIndentLeft(10);
  src.SetAlignment(kdptaCenter);
  src.AddBorderTop();
  src.AddShade();
  src.AddTabStops()->Add(36, atsaLeft, atslNone);
  src.AddRevision(std::make_unique<TKDNRevisionDataPAPX>());

  TKDNPAPX merged(&m.pap);
  merged.SetIndentLeft(5);
  merged.SetIndentRight(3);
  // Merge lets the source win: the left indent goes from 5 to 10, the right indent of 3 stays
  // because the source has none, and the alignment is added.
  merged.Merge(&src);
  EXPECT_EQ(merged.GetIndentLeft(), 10);
  EXPECT_EQ(merged.GetIndentRight(), 3);
  EXPECT_EQ(merged.GetAlignment(), kdptaCenter);

  TKDNPAPX inherited(&m.pap);
  inherited.SetIndentLeft(5);
  // Inherit lets the target win: the left indent stays 5, and the missing alignment is filled in.
  inherited.Inherit(&src);
  EXPECT_EQ(inherited.GetIndentLeft(), 5);
  EXPECT_EQ(inherited.GetAlignment(), kdptaCenter);

  for (TKDNPAPX *l : {&merged, &inherited}) {
    EXPECT_FALSE(l->HasBorders());
    EXPECT_EQ(l->GetShade(), nullptr);
    EXPECT_EQ(l->GetTabStops(), nullptr);
    EXPECT_EQ(l->GetRevision(), nullptr);
  }
  // A null source changes nothing, so merged still has its three entries: left indent, right
  // indent and alignment.
  merged.Merge(nullptr);
  inherited.Inherit(nullptr);
  EXPECT_EQ(merged.Count(), 3);
}

TEST(PropList, OwnedObjectsChangeHandsAsDocumented) {
  Masters m;
  TKDNCHPX l(&m.chp);
  // The border is on the stack, so the list must not take it over: freeing it with the list would
  // be an error.
  TKDNDocPropBorder mine;
  mine.FWidth = 3;
  l.AddOwnedObject(kdciBorder, &mine);
  EXPECT_NE(l.GetBorder(), &mine) << "AddOwnedObject stores a copy";
  EXPECT_EQ(l.GetBorder()->FWidth, 3);
  auto replacement = std::make_unique<TKDNDocPropBorder>();
  TKDNDocPropBorder *raw = replacement.get();
  // This call takes the object itself, which is why the stored pointer equals raw afterwards.
  l.SetAsOwnedObject(kdciBorder, std::move(replacement));  // the old copy is freed (ASan checks)
  EXPECT_EQ(l.GetBorder(), raw);
  // The setter works by index, hence Find. The new border is allocated while the list still holds
  // the old one, so the two addresses cannot coincide in the next check.
  l.SetOwnedObjectVal(l.Find(kdciBorder), std::make_unique<TKDNDocPropBorder>());
  EXPECT_NE(l.GetBorder(), raw);
  l.Remove(kdciBorder);
  EXPECT_EQ(l.GetBorder(), nullptr);
  l.Remove(kdciBorder);  // absent: nothing happens
}

TEST(PropList, ByIndexAccessors) {
  Masters m;
  TKDNCHPX l(&m.chp);
  l.SetBold(true);
  l.SetSize(11);
  l.SetFontName(u"Tahoma");
  // Indices follow the id order: bold is 0, size is 1 and the font name is 2.
  EXPECT_TRUE(l.BoolValue(0));
  EXPECT_EQ(l.GetFloatVal(1), 11);
  String s;
  l.GetString(2, s);
  EXPECT_EQ(s, u"Tahoma");
  l.SetString(2, u"Georgia");
  EXPECT_EQ(l.GetFontName(), u"Georgia");
  // The slot holds 7 for "Georgia", where "Tahoma" had 6 characters, so replacing a string by
  // index updates its length as well.
  EXPECT_EQ(l.GetAsProp(kdciFontName)->ValInt(), 7) << "a string keeps its length in the integer slot";
  l.SetFloatVal(1, 13);
  EXPECT_EQ(l.GetSize(), 13);
  // Three records give the valid indices 0 to 2, and index 3 raises instead of returning null.
  EXPECT_THROW(l.GetItems(3), Exception);
  EXPECT_EQ(l.GetItemType(1), kdciSize);
}

TEST(PropList, GetAsTextJoinsTheDiagnosticLines) {
  Masters m;
  TKDNCHPX l(&m.chp);
  l.SetBold(true);
  l.SetColor(0xFF0000);
  l.SetSize(10.5);
  // The parts come in id order, joined by a comma and a space. An integer colour prints as eight
  // hexadecimal digits, so 0xFF0000 gets two leading zeros.
  EXPECT_EQ(l.GetAsText(), u"Bold: True, Color: 00FF0000, Size: 10.5");
  TKDNCHPX e(&m.chp);
  EXPECT_EQ(e.GetAsText(), u"");
}

TEST(PropList, SingleRecordRoutines) {
  Masters m;
  TKDNPAPX p(&m.pap);
  p.AddBorderTop()->FWidth = 1.5;
  // CopyDocPropPapx fills a bare item outside any list, so no list frees the border it creates.
  TKDNPropItem copy;
  CopyDocPropPapx(p.GetAsProp(kdpiBorderTop), &copy);
  EXPECT_EQ(copy.Id, kdpiBorderTop);
  // The copied item's object is the caller's to free.
  const std::unique_ptr<TKDNDocPropBorder> b(static_cast<TKDNDocPropBorder *>(copy.ValOwnedObj()));
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b.get(), p.GetBorderTop());
  EXPECT_EQ(b->FWidth, 1.5);

  TKDNCHPX a(&m.chp), c(&m.chp);
  a.SetFontName(u"Arial");
  c.SetFontName(u"Arial");
  a.SetSize(10.0);
  c.SetSize(10.000001);
  EXPECT_TRUE(CmpDocPropChpx(a.GetAsProp(kdciFontName), c.GetAsProp(kdciFontName)));
  // The sizes differ by 0.000001, a gap smaller than the one Equal accepts on whole lists. The
  // single-record comparison has no tolerance, so the two routines are not interchangeable.
  EXPECT_FALSE(CmpDocPropChpx(a.GetAsProp(kdciSize), c.GetAsProp(kdciSize))) << "floats exactly";
  EXPECT_FALSE(CmpDocPropChpx(a.GetAsProp(kdciFontName), a.GetAsProp(kdciSize))) << "different kinds";

  TKDNThemeColor x{0x123456, atctAccent1, 5, 6}, y = x;
  EXPECT_TRUE(ThemeColorEqual(x, y));
  // One differing field makes the theme colours unequal, even with the same colour value and theme
  // index.
  y.Shade = 7;
  EXPECT_FALSE(ThemeColorEqual(x, y));
}
