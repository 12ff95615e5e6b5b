// Table properties: the master, fall-back to the table style, borders of tables, rows and cells,
// conditional formats.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "model/KDNDocProps.h"

using namespace kdn;

// The later tests build on these values: a layer over an untouched master answers 5.6 for a left
// or right margin that nothing nearer sets.
TEST(TAP, MasterDefaults) {
  TKDNTAP t;
  EXPECT_EQ(t.FCellMargLeft, 5.6);
  EXPECT_EQ(t.FCellMargTop, 0.0);
  EXPECT_EQ(t.FCellMargRight, 5.6);
  EXPECT_EQ(t.FCellMargBottom, 0.0);
  EXPECT_EQ(t.FStyle, nullptr);
  EXPECT_EQ(t.FWidthType, atwtNone);
}

// A style pointer belongs to one sheet, so Assign takes the id of the source's style and looks it
// up in the sheet given as second argument. Here it must skip Other, which shares only the name,
// and land on Renamed, which shares the id.
TEST(TAP, AssignFindsTheTableStyleById) {
  TKDNStyles src, dst;
  TKDNTableStyle *srcStyle = src.AddTable(u"GridTable", u"Grid Table");
  dst.AddTable(u"Other", u"Grid Table");  // same name, other id
  TKDNTableStyle *want = dst.AddTable(u"GridTable", u"Renamed");
  src.FMasterTAP->FStyle = srcStyle;
  src.FMasterTAP->FIndent = 3;
  src.FMasterTAP->FCaption = u"cap";
  dst.FMasterTAP->Assign(src.FMasterTAP.get(), &dst);
  EXPECT_EQ(dst.FMasterTAP->FStyle, want);
  EXPECT_EQ(dst.FMasterTAP->FIndent, 3.0);
  EXPECT_EQ(dst.FMasterTAP->FCaption, u"") << "the caption is not copied";

  TKDNStyles none;
  none.AddPara(u"GridTable", u"x");  // the id, but not a table style
  // An id that leads to a paragraph style counts as not found. FStyle then ends null instead of
  // pointing into the source's sheet.
  none.FMasterTAP->Assign(src.FMasterTAP.get(), &none);
  EXPECT_EQ(none.FMasterTAP->FStyle, nullptr);
}

// A getter asks the layer first, then the table style, then the master. The left margin shows all
// steps but the last: 9 from the style, then 2 once the layer has its own; the right margin, set
// nowhere, comes out as the master's 5.6.
TEST(TAPX, FallBacksToTheTableStyleAndMaster) {
  TKDNStyles sheet;
  TKDNTableStyle *st = sheet.AddTable(u"T");
  st->FTAPX->AddBorderTop()->FWidth = 1;
  st->FTAPX->SetCellMargLeft(9);
  st->FTAPX->SetAlignment(kdptaCenter);
  TKDNTAPX l(sheet.FMasterTAP.get());
  l.SetStyle(st);
  // The pointer is the style's own border, not a copy. Writing through it would change the style
  // itself.
  EXPECT_EQ(l.GetBorderTop(), st->FTAPX->GetBorderTop());
  EXPECT_EQ(l.GetBorderLeft(), nullptr);
  // HasBorders counts only the layer's own borders, so it is false although GetBorderTop has just
  // found one in the style.
  EXPECT_FALSE(l.HasBorders());
  EXPECT_EQ(l.GetCellMargLeft(), 9.0);
  EXPECT_EQ(l.GetCellMargRight(), 5.6) << "the master";
  EXPECT_EQ(l.GetAlignment(), kdptaLeft) << "alignment never falls back";
  EXPECT_EQ(l.GetWidthType(), atwtAuto);
  EXPECT_EQ(l.GetIndent(), 0.0);
  EXPECT_EQ(l.GetWidth(), 0.0);
  l.SetCellMargLeft(2);
  EXPECT_EQ(l.GetCellMargLeft(), 2.0);
}

// Every setter stores what it is given, a value equal to the default too.
TEST(TAPX, SettersStoreWhatTheyAreGiven) {
  TKDNTAP m;
  struct Case {
    const char *what;
    std::function<void(TKDNTAPX &)> set;
    // One id stands for the whole call; after ZeroMargs only the bottom margin is looked up.
    TKDNTapId id;
    bool stored;
  } cases[] = {
      {"width 0", [](TKDNTAPX &l) { l.SetWidth(0.0); }, kdtiWidth, true},
      {"width 100", [](TKDNTAPX &l) { l.SetWidth(100.0); }, kdtiWidth, true},
      {"indent 0", [](TKDNTAPX &l) { l.SetIndent(0.0); }, kdtiIndent, true},
      {"width type auto", [](TKDNTAPX &l) { l.SetWidthType(atwtAuto); }, kdtiWidthType, true},
      {"width type pct", [](TKDNTAPX &l) { l.SetWidthType(atwtPercent); }, kdtiWidthType, true},
      {"alignment left", [](TKDNTAPX &l) { l.SetAlignment(kdptaLeft); }, kdtiAlignment, true},
      {"margin as master", [](TKDNTAPX &l) { l.SetCellMargLeft(5.6); }, kdtiCellMargLeft, true},
      {"zero margins", [](TKDNTAPX &l) { l.ZeroMargs(); }, kdtiCellMargBottom, true},
  };
  for (const Case &k : cases) {
    // Each case gets a fresh layer, so a stored value can only come from the setter being tried.
    TKDNTAPX l(&m);
    k.set(l);
    // Find is used because a getter could not tell the difference: GetCellMargLeft answers 5.6
    // from the master whether or not the layer stored 5.6.
    EXPECT_EQ(l.Find(k.id) >= 0, k.stored) << k.what;
  }
}

TEST(TAPX, BordersOwnDefaultAndCopies) {
  TKDNTAP m;
  TKDNTAPX l(&m);
  TKDNDocPropBorder *b = l.AddBorderInsideVert();
  EXPECT_EQ(b->FStyle, stbNil) << "a new table border is zeroed";
  EXPECT_TRUE(l.HasBorders());
  // This fills the four outer sides only; the inside vertical border made above must keep stbNil.
  l.SetDefaultBorders();
  for (TKDNDocPropBorder *s : {l.GetBorderLeft(), l.GetBorderTop(), l.GetBorderRight(), l.GetBorderBottom()}) {
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->FWidth, 0.5);
    EXPECT_EQ(s->FStyle, stbSingle);
  }
  EXPECT_EQ(l.GetBorderInsideVert()->FStyle, stbNil);
  TKDNDocPropBordersView refs;
  l.CopyTo(&refs);
  // The view receives the layer's own border pointers, so it is usable only as long as the layer
  // keeps those borders.
  EXPECT_EQ(refs.FLeft, l.GetBorderLeft());

  TKDNTAPX other(&m);
  TKDNDocPropBorders in;
  in.AddRight()->SetVals(2, 3, stbDouble, 4);
  // Assigning a set of borders creates just the sides the set contains: right appears, top stays
  // null.
  other.Assign(&in);
  EXPECT_EQ(other.GetBorderRight()->FStyle, stbDouble);
  EXPECT_EQ(other.GetBorderTop(), nullptr);
}

TEST(TAPX, RemoveBordersNeverTouchesTheStylesSharedBorders) {
  TKDNStyles sheet;
  TKDNTableStyle *grid = sheet.AddTable(u"Grid");
  for (TKDNDocPropBorder *b :
       {grid->FTAPX->AddBorderInsideHoriz(), grid->FTAPX->AddBorderInsideVert(), grid->FTAPX->AddBorderLeft()})
    b->SetVals(0.5, 0, stbSingle, 0);
  TKDNTAPX first(sheet.FMasterTAP.get()), second(sheet.FMasterTAP.get());
  first.SetStyle(grid);
  second.SetStyle(grid);
  // The first flag is the left side, the last two the inside horizontal and vertical lines. The
  // lines come from the shared style, so the layer must take its own copies before marking them
  // stbNone; marking the style's borders would strip the second table as well.
  first.RemoveBorders(true, false, false, false, true, true);
  EXPECT_EQ(grid->FTAPX->GetBorderInsideHoriz()->FStyle, stbSingle);
  EXPECT_EQ(grid->FTAPX->GetBorderInsideVert()->FStyle, stbSingle);
  EXPECT_EQ(grid->FTAPX->GetBorderLeft()->FStyle, stbSingle);
  EXPECT_EQ(second.GetBorderInsideHoriz()->FStyle, stbSingle) << "the other table keeps its lines";
  EXPECT_EQ(first.GetBorderInsideHoriz()->FStyle, stbNone);
  EXPECT_EQ(first.GetBorderInsideVert()->FStyle, stbNone);
  EXPECT_EQ(first.GetBorderInsideHoriz()->FWidth, 0.5) << "the own copy keeps the style's values";
  EXPECT_EQ(first.GetBorderLeft()->FStyle, stbNone);
  // The two styles differ in meaning here: stbNone marks a side that was selected for removal,
  // stbNil is what a newly made border starts with.
  EXPECT_EQ(first.GetBorderRight()->FStyle, stbNil) << "made by AddBorders, not selected";

  TKDNTAPX plain(sheet.FMasterTAP.get());
  // With no style and no own border there is nothing to copy, yet the removal is still recorded as
  // a border with stbNone rather than left as null.
  plain.RemoveBorders(false, false, false, false, true, false);
  ASSERT_NE(plain.GetBorderInsideHoriz(), nullptr);
  EXPECT_EQ(plain.GetBorderInsideHoriz()->FStyle, stbNone);
}

TEST(TAPX, CellMarginsFromCellOrTable) {
  TKDNTAP m;
  TKDNTAPX l(&m);
  l.SetCellMargRight(3);
  TKDNTableCellProps src, cell;
  src.SetMargLeft(1);
  cell.Assign(&src);
  EXPECT_EQ(cell.FMargLeft, 1.0);
  EXPECT_FALSE(cell.FMargLeftSet) << "set flags are not copied";
  // The copied 1.0 is ignored because its set flag is missing, so the table answers, here with the
  // master's 5.6. After SetMargLeft(2) the flag is on and the cell wins.
  EXPECT_EQ(l.CalcCellMargLeft(&cell), 5.6);
  cell.SetMargLeft(2);
  EXPECT_EQ(l.CalcCellMargLeft(&cell), 2.0);
  EXPECT_EQ(l.CalcCellMargRight(&cell), 3.0);
  // Without a cell the table's margin is the answer.
  EXPECT_EQ(l.CalcCellMargRight(nullptr), 3.0);
  EXPECT_TRUE(cell.HasMargs());
}

TEST(TAPX, FloatingPositionGoesWithClearButTravelsWithCopies) {
  TKDNTAP m;
  TKDNTAPX l(&m);
  TTAPXFloating *f = l.CreateFloating();
  EXPECT_EQ(f->FVertAnchor, 65535);
  EXPECT_EQ(f->FTblpYSpec, 65535);
  // The object is made once; a second call returns it, so values already written are kept.
  EXPECT_EQ(l.CreateFloating(), f);
  f->FTblpX = 1440;
  l.FCaption = u"Prices";
  TKDNTAPX copy(&m);
  // Unlike TKDNTAP's Assign, the layer's Assign does copy the caption.
  copy.Assign(&l, nullptr);
  ASSERT_NE(copy.FFloating, nullptr);
  EXPECT_EQ(copy.FFloating->FTblpX, 1440);
  EXPECT_EQ(copy.FCaption, u"Prices");
  // The layer drops its floating position here, so f must not be used after this line.
  l.Clear();
  EXPECT_EQ(l.FFloating, nullptr);
}

TEST(TableBorderProps, EventNamesExactlyTheSideThatWasSet) {
  TKDNTableCellProps p;
  std::vector<std::array<bool, 4>> seen;
  // The four flags are left, top, right and bottom; the border pointer is ignored.
  p.FBorderChanged = [&](TKDNDocPropBorder *, bool l, bool t, bool r, bool b) { seen.push_back({l, t, r, b}); };
  p.AddBorderBottom(0.5, 0, stbSingle, 0.0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (std::array<bool, 4>{false, false, false, true}));
  seen.clear();
  // Setting all sides gives four events with one flag each, in the order left, top, right, bottom,
  // not one event with four flags.
  p.AddBorders(1, 2, stbDouble, 3);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], (std::array<bool, 4>{true, false, false, false}));
  EXPECT_EQ(seen[1], (std::array<bool, 4>{false, true, false, false}));
  EXPECT_EQ(seen[2], (std::array<bool, 4>{false, false, true, false}));
  EXPECT_EQ(seen[3], (std::array<bool, 4>{false, false, false, true}));
  seen.clear();
  // The calls without values raise no event, so a caller that fills in the returned border gets no
  // notice from them.
  p.AddBorderInsideH();
  p.AddBorderTop();
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(p.FBorders->Bottom()->FStyle, stbDouble);
}

TEST(TableBorderProps, AssignCopiesPresentSidesAndClearFreesThem) {
  TKDNTableRowProps a, b;
  a.AddBorderTop()->FWidth = 1;
  a.AddBorderInsideV()->FWidth = 2;
  b.AddBorderLeft()->FWidth = 3;
  // Assign merges: sides present in the source overwrite, the others stay. The inside border must
  // be a separate object, since each side clears its own.
  b.Assign(&a);
  EXPECT_EQ(b.FBorders->Top()->FWidth, 1.0);
  EXPECT_EQ(b.FBorders->Left()->FWidth, 3.0) << "sides the source lacks keep theirs";
  EXPECT_EQ(b.FBorderInsideV->FWidth, 2.0);
  EXPECT_NE(b.FBorderInsideV, a.FBorderInsideV);
  b.Clear();
  // After Clear the FBorders object still exists but holds no sides, whereas the inside border
  // pointer itself becomes null.
  EXPECT_FALSE(b.FBorders->Assigned());
  EXPECT_EQ(b.FBorderInsideV, nullptr);
}

TEST(TableCellProps, CreationDiagonalsAndCopy) {
  TKDNTableCellProps p;
  EXPECT_EQ(p.FFillColor, 0xFF000000u);
  EXPECT_EQ(p.FWidth, 100.0);
  EXPECT_EQ(p.FWidthType, atwtNone);
  EXPECT_FALSE(p.HasBorders());
  p.AddBorderTl2br()->FWidth = 1;
  // Asking again returns the existing diagonal with its width of 1, not a new zeroed one.
  EXPECT_EQ(p.AddBorderTl2br()->FWidth, 1.0);
  // The setter swaps the red and blue bytes: 0x0000FF goes in, 0xFF0000 is stored, and
  // GetFillTColor swaps back.
  p.SetFillTColor(0x0000FF);
  p.FWidthType = atwtPoints;
  TKDNTableCellProps q;
  q.Assign(&p);
  EXPECT_EQ(q.FFillColor, 0xFF0000u);
  EXPECT_EQ(q.GetFillTColor(), 0x0000FFu);
  EXPECT_EQ(q.FWidthType, atwtPoints);
  ASSERT_NE(q.FBorderTl2br, nullptr);
  EXPECT_EQ(q.FBorderTr2bl, nullptr);
  q.AddBorderRight();
  EXPECT_TRUE(q.HasBorders());
}

TEST(TableStyleProps, ConditionalFormats) {
  TKDNStyles sheet;
  TKDNTableStyle *st = sheet.AddTable(u"T");
  TKDNTableStyleProps *props = st->AddProps();
  EXPECT_EQ(st->AddProps(), props);
  TKDNTableStyleProp *first = props->Add();
  // A new entry starts as the whole-table format, so the caller must set FType to get another one.
  EXPECT_EQ(first->FType, atsptWholeTable);
  first->FType = atsptFirstRow;
  TKDNPAPX *p = first->AddPAPX(sheet.FMasterPAP.get());
  // AddProps and AddPAPX create on the first call and return the same object afterwards, so
  // calling them again loses nothing.
  EXPECT_EQ(first->AddPAPX(sheet.FMasterPAP.get()), p);
  first->AddCHPX(sheet.FMasterCHP.get())->SetBold(true);
  first->AddTAPX(sheet.FMasterTAP.get())->AddBorderTop();
  first->AddCellProps()->FFillColor = 0xDDDDDD;
  EXPECT_EQ(props->Count(), 1);
  EXPECT_EQ(props->GetItems(0)->FType, atsptFirstRow);
  EXPECT_NE(st->AddCellProps(), nullptr);
}
