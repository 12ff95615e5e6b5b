/*
 * Holds an ordered list of paragraphs and tables and does the building, editing, formatting and
 * searching that spans several items. A table's cells each hold a list of this same type, so text,
 * search and clean-up recurse inwards while Level and RootParas climb outwards. New items are made
 * detached, then handed to AddItem or InsertItem, which set their owner. Edits take positions, a
 * paragraph plus a character position counted from 1, and report changed paragraphs through
 * DoDirtyPara. Shared settings come from root data that may be null.
 */
#include "model/KDNLogParas.h"

#include <algorithm>

#include "foundation/KDNUtils.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogPos.h"
#include "model/KDNLogSelection.h"
#include "model/KDNLogTable.h"
#include "model/KDNPhyRow.h"
#include "rtl/Exception.h"
#include "rtl/Placeholder.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace {

const String kCRLF = u"\r\n";


// Calls AProc for every cell's paragraph list of a table, row by row.
template <class F>
void ForEachCellParas(TKDNTable *ATable, F &&AProc) {
  for (int r = 0; r < ATable->Count(); ++r) {
    TKDNTableRow *row = ATable->GetRows(r);
    for (int c = 0; c < row->Count(); ++c) AProc(row->GetCells(c)->Paras());
  }
}

// A table's text: rows separated by CR LF, the cells of a row by TAB, each cell the plain text of
// its list (so nested tables give their text too).
String TablePlainText(TKDNTable *ATable) {
  String s;
  for (int r = 0; r < ATable->Count(); ++r) {
    if (r > 0) s += kCRLF;
    TKDNTableRow *row = ATable->GetRows(r);
    for (int c = 0; c < row->Count(); ++c) {
      if (c > 0) s += u'\t';
      s += row->GetCells(c)->Paras()->GetPlainText();
    }
  }
  return s;
}

}  // namespace

// Tables are read here cell by cell, and each cell's list comes back to this function for its own
// items, which is how nesting of any depth is covered. A null item gives an empty text.
String KDNItemPlainText(TKDNLogParaItem *AItem) {
  if (!AItem) return String();
  return AItem->Type_() == alptTable ? TablePlainText(static_cast<TKDNTable *>(AItem)) : AItem->GetPlainText();
}

// ---------------------------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------------------------

TKDNLogParas::TKDNLogParas(TKDNLogParaIterator *AIterator, TKDNRootData *AParaManager)
    : FIterator(AIterator), FRootManager(AParaManager) {
  Init();
}

TKDNLogParas::TKDNLogParas(TKDNLogParaIterator *AIterator, TKDNRootData *AParaManager, TKDNTableCell *ACell)
    : FIterator(AIterator), FCell(ACell), FRootManager(AParaManager) {
  Init();
}

void TKDNLogParas::Init() {
  // Paragraph items keep nothing but their index, so positions are brought up to date when asked.
  SetLazy(true);
}

TKDNLogParas::~TKDNLogParas() {
  // The items go with the base list; no section record moves while the whole list is freed.
  SetUpdating(true);
  TKDNIndexObjectList::Clear();
}

// A deleted paragraph hands its section record to the paragraph that took its place, so the
// section outlives it. With 5 items, deleting item 1 leaves Count() at 4 and 1 < 3 lets the record
// move; deleting item 3 fails 3 < 3 and the record goes with it. A table, or a paragraph with a
// record of its own, does not receive it.
void TKDNLogParas::Notify(TKDNIndexObject *AObject, TKDNListNotification AAction, int AIndex) {
  if (AAction == lnDeleted && AObject) {
    auto *item = static_cast<TKDNLogParaItem *>(AObject);
    if (item->Type_() == alptPara) {
      auto *para = static_cast<TKDNLogPara *>(item);
      if (para->SEP()) {
        // The item that followed now stands at AIndex. The last paragraph's section is the
        // document's final one, so a record never moves onto it.
        if (AIndex < Count() - 1) {
          auto *next = static_cast<TKDNLogParaItem *>(TKDNIndexObjectList::GetItems(AIndex));
          if (next->Type_() == alptPara) {
            auto *nextPara = static_cast<TKDNLogPara *>(next);
            if (!nextPara->SEP()) nextPara->AddSEP(nullptr, para->ExtractSEP(), TKDNSEPType{});
          }
        }
      }
    }
  }
  TKDNIndexObjectList::Notify(AObject, AAction, AIndex);
}

// ---------------------------------------------------------------------------------------------
// Items and navigation
// ---------------------------------------------------------------------------------------------

TKDNLogParaItem *TKDNLogParas::GetItems(int AIndex) const {
  return static_cast<TKDNLogParaItem *>(TKDNIndexObjectList::GetItems(AIndex));
}

// Throws on a table, so call it where the item is known to be a paragraph; First, Last and
// ParaAtIndex look into tables instead.
TKDNLogPara *TKDNLogParas::GetParas(int AIndex) const {
  TKDNLogParaItem *item = GetItems(AIndex);
  if (item->Type_() != alptPara) throw Exception(u"Para item is not para");
  return static_cast<TKDNLogPara *>(item);
}

TKDNTable *TKDNLogParas::GetTables(int AIndex) const {
  TKDNLogParaItem *item = GetItems(AIndex);
  if (item->Type_() != alptTable) throw Exception(u"Para item is not table");
  return static_cast<TKDNTable *>(item);
}

// Gives the raw item, which may be a table; First() goes on to a paragraph.
TKDNLogParaItem *TKDNLogParas::_First() const {
  return Empty() ? nullptr : GetItems(0);
}

TKDNLogParaItem *TKDNLogParas::_Last() const {
  return Empty() ? nullptr : GetItems(Count() - 1);
}

// A leading table is entered, so the result may belong to a cell's list and its Index() then
// counts there, not here.
TKDNLogPara *TKDNLogParas::First() const {
  TKDNLogParaItem *item = _First();
  if (!item) return nullptr;
  if (item->Type_() == alptTable) return static_cast<TKDNTable *>(item)->FirstPara();
  return static_cast<TKDNLogPara *>(item);
}

TKDNLogPara *TKDNLogParas::Last() const {
  TKDNLogParaItem *item = _Last();
  if (!item) return nullptr;
  if (item->Type_() == alptTable) return static_cast<TKDNTable *>(item)->LastPara();
  return static_cast<TKDNLogPara *>(item);
}

TKDNLogPara *TKDNLogParas::_FirstPara() const {
  return First();
}

TKDNLogPara *TKDNLogParas::_LastPara() const {
  return Last();
}

// Steps to the next sibling by the item's index, so APara must be an item of this list. At the end
// it gives null and does not climb out of a cell.
TKDNLogPara *TKDNLogParas::Next(TKDNLogParaItem *APara) const {
  if (!APara) return nullptr;
  int i = APara->Index() + 1;
  if (i < 0 || i >= Count()) return nullptr;
  TKDNLogParaItem *item = GetItems(i);
  if (item->Type_() == alptTable) return static_cast<TKDNTable *>(item)->FirstPara();
  return static_cast<TKDNLogPara *>(item);
}

// AIndex may equal Count(): with 3 items Prev(3) gives item 2, while Prev(0) gives null.
TKDNLogPara *TKDNLogParas::Prev(int AIndex) const {
  if (AIndex <= 0 || AIndex > Count()) return nullptr;
  TKDNLogParaItem *item = GetItems(AIndex - 1);
  // Backwards into a table is its last cell of the last row, as reading order has it.
  if (item->Type_() == alptTable) return static_cast<TKDNTable *>(item)->LastPara();
  return static_cast<TKDNLogPara *>(item);
}

TKDNLogPara *TKDNLogParas::Prev(TKDNLogParaItem *APara) const {
  return APara ? Prev(APara->Index()) : nullptr;
}

TKDNLogPara *TKDNLogParas::ParaAtIndex(int AIndex) const {
  TKDNLogParaItem *item = GetItems(AIndex);
  if (item->Type_() == alptTable) {
    // Counts on the first cell beginning with a paragraph, as GetParas throws on a nested table.
    TKDNTableCell *cell = static_cast<TKDNTable *>(item)->FirstCell();
    return cell ? cell->Paras()->GetParas(0) : nullptr;
  }
  return static_cast<TKDNLogPara *>(item);
}

TKDNLogPos *TKDNLogParas::GetFirstPos() {
  // Made when first asked for: most lists (a cell's, a text box's) never are.
  if (!FFirstPos) FFirstPos = std::make_unique<TKDNLogPos>();
  TKDNLogPara *p = First();
  if (p)
    FFirstPos->Assign(p, 1);
  else
    FFirstPos->Clear();
  // The list owns this position and rewrites it on each call, so a caller that needs to keep the
  // value must copy it.
  return FFirstPos.get();
}

// Works as GetFirstPos does, with one reused object; an empty list gives a cleared position, not
// null.
TKDNLogPos *TKDNLogParas::GetLastPos() {
  if (!FLastPos) FLastPos = std::make_unique<TKDNLogPos>();
  TKDNLogPara *p = Last();
  if (p)
    FLastPos->AssignEnd(p);
  else
    FLastPos->Clear();
  return FLastPos.get();
}

TKDNLogParas::TTabsInForce &TKDNLogParas::TabsInForce() const {
  if (!FTabsInForce) FTabsInForce = std::make_unique<TTabsInForce>();
  return *FTabsInForce;
}

TKDNTabStop *TKDNLogParas::TempTab() const {
  if (!FTempTab) FTempTab = std::make_unique<TKDNTabStop>(nullptr);
  // One scratch object per list: its content lasts until the next user writes to it.
  return FTempTab.get();
}

// Counts the cells around this list: 0 for a list outside any table, 1 in a cell, 2 in a cell of a
// table nested in that cell.
Integer TKDNLogParas::Level() const {
  Integer level = 0;
  for (TKDNTableCell *cell = FCell; cell; ++level) {
    TKDNLogParas *outer = cell->Row()->Table()->Paras();
    cell = outer ? outer->Cell() : nullptr;
  }
  return level;
}

TKDNLogParas *TKDNLogParas::RootParas() {
  TKDNLogParas *paras = this;
  while (paras->FCell) {
    TKDNLogParas *outer = paras->FCell->Row()->Table()->Paras();
    // A table not attached to a list ends the climb, and the outermost list reached so far is the
    // answer.
    if (!outer) break;
    paras = outer;
  }
  return paras;
}

// Text in tables is not counted, just that of the paragraphs standing directly in this list.
Integer TKDNLogParas::TextLength() const {
  Integer n = 0;
  for (int i = 0; i < Count(); ++i) {
    TKDNLogParaItem *item = GetItems(i);
    if (item->Type_() == alptPara) n += static_cast<TKDNLogPara *>(item)->TextLength();
  }
  return n;
}

bool TKDNLogParas::HasText() const {
  for (int i = 0; i < Count(); ++i) {
    TKDNLogParaItem *item = GetItems(i);
    // A table counts as text even when its cells are empty.
    if (item->Type_() == alptTable) return true;
    if (static_cast<TKDNLogPara *>(item)->HasText()) return true;
  }
  return false;
}

// Items stack downwards, so heights add up, while PixWidth takes the widest item.
double TKDNLogParas::PixHeight() const {
  double h = 0.0;
  for (int i = 0; i < Count(); ++i) h += GetItems(i)->PixHeight();
  return h;
}

double TKDNLogParas::PixWidth() const {
  double w = 0.0;
  for (int i = 0; i < Count(); ++i) w = std::max(w, GetItems(i)->PixWidth());
  return w;
}

double TKDNLogParas::PaginatedPixWidth() const {
  double w = 0.0;
  for (int i = 0; i < Count(); ++i) {
    TKDNLogParaItem *item = GetItems(i);
    if (item->Type_() == alptTable)
      w = std::max(w, item->PixWidth());
    else
      w = std::max(w, item->PixWidth());  // a paragraph not laid out has no rows, and width 0
  }
  return w;
}

// Looks at section records carried by this list's own paragraphs; tables are passed over.
bool TKDNLogParas::SectionsAskForTitlePages() const {
  for (int i = 0; i < Count(); ++i)
    if (TKDNLogParaItem *item = GetItems(i); item->Type_() == alptPara)
      if (const TKDNSEP *own = static_cast<TKDNLogPara *>(item)->SEP(); own && own->FTitlePg) return true;
  return false;
}

// First() enters a leading table, so the space may be that of the first cell's paragraph. Without
// paragraph properties it is 0.
double TKDNLogParas::SpaceBefore() const {
  TKDNLogPara *p = First();
  return p && p->PAPX() ? p->PAPX()->GetStyledSpaceBefore() : 0.0;
}

double TKDNLogParas::SpaceAfter() const {
  TKDNLogPara *p = Last();
  return p && p->PAPX() ? p->PAPX()->GetStyledSpaceAfter() : 0.0;
}

// ---------------------------------------------------------------------------------------------
// Root data accessors
// ---------------------------------------------------------------------------------------------

TKDNDOP *TKDNLogParas::GetFDOP() const {
  // Null without root data, and so is GetMasterPAP; the numeric getters give 0 and the flags
  // false. Callers have to allow for this.
  return FRootManager ? FRootManager->FDOP : nullptr;
}

TKDNPAP *TKDNLogParas::GetMasterPAP() const {
  return FRootManager ? FRootManager->FMasterPAP : nullptr;
}

Integer TKDNLogParas::GetPPIX() const {
  return FRootManager ? FRootManager->FPPIX : 0;
}

Integer TKDNLogParas::GetPPIY() const {
  return FRootManager ? FRootManager->FPPIY : 0;
}

void TKDNLogParas::SetPPIX(Integer AValue) {
  // Written to the root data, so each list sharing it sees the new value; without root data the
  // value is dropped.
  if (FRootManager) FRootManager->FPPIX = AValue;
}

void TKDNLogParas::SetPPIY(Integer AValue) {
  if (FRootManager) FRootManager->FPPIY = AValue;
}

bool TKDNLogParas::GetInheritCHPX() const {
  return FRootManager && FRootManager->FInheritCHPX;
}

void TKDNLogParas::SetInheritCHPX(bool AValue) {
  if (FRootManager) FRootManager->FInheritCHPX = AValue;
}

TNotifyEvent TKDNLogParas::GetDeleteCREvent() const {
  return FRootManager ? FRootManager->FDeleteCREvent.Get() : TNotifyEvent();
}

void TKDNLogParas::SetDeleteCREvent(const TNotifyEvent &AValue) {
  if (FRootManager) FRootManager->FDeleteCREvent = AValue;
}

// Does nothing without a handler. Methods that change runs directly must call this themselves.
void TKDNLogParas::DoDirtyPara(TKDNLogPara *APara) {
  if (FDirtyParaEvent) FDirtyParaEvent(APara);
}

// ---------------------------------------------------------------------------------------------
// Adding paragraphs and tables
// ---------------------------------------------------------------------------------------------

std::unique_ptr<TKDNLogPara> TKDNLogParas::NewPara() {
  // Detached: the caller owns the paragraph until AddItem or InsertItem takes it, so an exception
  // in between frees it.
  return std::make_unique<TKDNLogPara>(this, FIterator);
}

template <class T>
T *TKDNLogParas::AddItem(std::unique_ptr<T> AItem) {
  // The owner is set before the base list takes the item. The raw pointer is saved first because
  // the move leaves AItem empty.
  AItem->SetParas(this);
  T *item = AItem.get();
  TKDNIndexObjectList::Add(std::move(AItem));
  return item;
}

template <class T>
T *TKDNLogParas::InsertItem(int AIndex, std::unique_ptr<T> AItem) {
  AItem->SetParas(this);
  T *item = AItem.get();
  TKDNIndexObjectList::Insert(AIndex, std::move(AItem));
  return item;
}

// Prepares a paragraph for place AIndex without inserting it. It inherits from the item before
// that place, or from the present first item for index 0. With 4 items, index 2 looks at item 1,
// index 0 at item 0, and -1 at item 3.
std::unique_ptr<TKDNLogPara> TKDNLogParas::CreatePara(int AIndex) {
  std::unique_ptr<TKDNLogPara> para = NewPara();
  TKDNLogParaItem *neighbour = nullptr;
  if (!Empty()) {
    if (AIndex < 0 || AIndex > Count())
      neighbour = _Last();
    else if (AIndex == 0)
      neighbour = GetItems(0);
    else
      neighbour = GetItems(AIndex - 1);
  }
  // A table as neighbour gives nothing to inherit and no numbering to continue.
  TKDNLogPara *prev = neighbour && neighbour->Type_() == alptPara ? static_cast<TKDNLogPara *>(neighbour) : nullptr;
  TKDNPAP *master = GetMasterPAP();
  if (prev && master && master->FInheritPAPX) {
    if (prev->PAPX()) para->AddPAPX()->Assign(prev->PAPX(), nullptr);
    if (TKDNTabStops *tabs = prev->GetTabStops()) {
      para->AddTabStops();
      para->GetTabStops()->Assign(tabs);
    }
  }
  // Follows the inheritance, since it may replace or strip the numbering just copied from the
  // neighbour.
  DoNumbering(para.get(), prev);
  TKDNPAPX *temp = FRootManager ? FRootManager->FTempPAPX.get() : nullptr;
  // The pending properties go on last, so that neither the inherited ones nor the numbering
  // overwrite them.
  if (temp && temp->Count() > 0) para->AddPAPX()->Assign(temp, nullptr);
  return para;
}

// With automatic numbering on, the paragraph continues the previous paragraph's list or begins a
// new one. With it off, numbering inherited from a numbered predecessor is taken away. If neither
// applies, the paragraph stays untouched.
void TKDNLogParas::DoNumbering(TKDNLogPara *APara, TKDNLogPara *APrevPara) {
  TKDNNumbering *prevLevel = APrevPara && APrevPara->PAPX() ? APrevPara->PAPX()->GetNumbering() : nullptr;
  if (FAutoNumbering != anstNone) {
    if (prevLevel) {
      TKDNNumbering *level = prevLevel;
      if (TKDNNumberingsList *list = prevLevel->FNumList) {
        // Levels run from 0 to 8, so 12 becomes 8 and -1 becomes 0. A level the list does not have
        // yet is added.
        int n = std::clamp<int>(FNumberingLevel, 0, 8);
        level = n < list->Count() ? list->GetItems(n) : list->Add(n);
      }
      APara->AddPAPX()->SetNumbering(level);
    } else {
      if (FAutoNumbering == anstBullet)
        APara->BeginBullet();
      else
        APara->BeginMultilevel(amls_1_a_i);
      // The Begin call must have given the paragraph its properties, as they are used here without
      // a check. The new level then takes the style that was asked for.
      if (TKDNNumbering *level = APara->PAPX()->GetNumbering()) level->FStyle = FAutoNumbering;
    }
    TKDNPAPX *papx = APara->AddPAPX();
    if (FRootManager && FRootManager->FStyles)
      if (TKDNParaStyle *style = FRootManager->FStyles->GetParas(u"ListParagraph")) papx->SetStyle(style);
  } else if (prevLevel) {
    TKDNPAPX *papx = APara->AddPAPX();
    // Clears the numbering that came over with the copied properties, ending the list at this
    // paragraph.
    papx->SetNumbering(nullptr);
    // The list's indents go with it: the paragraph takes its style's again.
    papx->Remove(kdpiIndentLeft);
    papx->Remove(kdpiIndentHanging);
    papx->SetStyle(nullptr);
  }
}

// Moves the new paragraph on to the style that its predecessor's style names as next, as when body
// text follows a heading. Without a next style, or when that one is not a paragraph style, the
// copied style stays.
void TKDNLogParas::ApplyPreviousStyle(TKDNPAPX *ANewPAPX, TKDNPAPX *APrevPAPX) {
  if (!ANewPAPX || !APrevPAPX) return;
  TKDNParaStyle *style = APrevPAPX->GetStyle();
  if (!style || style->FNext == nullptr) return;
  if (auto *next = dynamic_cast<TKDNParaStyle *>(style->FNext)) ANewPAPX->SetStyle(next);
}

TKDNLogPara *TKDNLogParas::AppendPara() {
  // -1 stands for the end, so the last item is the neighbour to inherit from.
  return AddItem(CreatePara(-1));
}

TKDNLogPara *TKDNLogParas::AppendPara(const String &AText) {
  TKDNLogPara *para = AppendPara();
  // The typed null picks the overload that takes character properties.
  para->AppendPlainText(static_cast<TKDNCHPX *>(nullptr), ValidateText(AText));
  return para;
}

TKDNLogPara *TKDNLogParas::AppendPara(TKDNPAPX *APAPX) {
  std::unique_ptr<TKDNLogPara> para = CreatePara(-1);
  // Comes after CreatePara, so the given properties are laid over the inherited ones.
  if (APAPX) para->AddPAPX()->Assign(APAPX, nullptr);
  return AddItem(std::move(para));
}

TKDNLogPara *TKDNLogParas::Insert(int AIndex) {
  return InsertItem(AIndex, CreatePara(AIndex));
}

// Bare counterpart of AppendPara: nothing is inherited from the item before, though automatic
// numbering may still begin a list.
TKDNLogPara *TKDNLogParas::_Add() {
  std::unique_ptr<TKDNLogPara> para = NewPara();
  DoNumbering(para.get(), nullptr);
  return AddItem(std::move(para));
}

TKDNLogPara *TKDNLogParas::_Add(std::unique_ptr<TKDNLogPara> Para) {
  return AddItem(std::move(Para));
}

// Skips inheritance and automatic numbering alike; the paragraph has the given properties or none.
TKDNLogPara *TKDNLogParas::_Add(TKDNPAPX *APAPX) {
  std::unique_ptr<TKDNLogPara> para = NewPara();
  if (APAPX) para->AddPAPX()->Assign(APAPX, nullptr);
  return AddItem(std::move(para));
}

// Makes the paragraph that follows or precedes AInheritFrom when text is split at an edge. It
// takes over the paragraph properties, moves on to the next style if there is one, and writes
// AText with the formatting of AInheritFrom's last run, so an empty text keeps that look too.
TKDNLogPara *TKDNLogParas::_Insert(int AIndex, TKDNLogPara *AInheritFrom, const String &AText) {
  std::unique_ptr<TKDNLogPara> created = NewPara();
  TKDNLogPara *para = created.get();
  TKDNCHPX *chpx = nullptr;
  if (AInheritFrom) {
    if (AInheritFrom->PAPX()) {
      para->AddPAPX()->Assign(AInheritFrom->PAPX(), nullptr);
      ApplyPreviousStyle(para->PAPX(), AInheritFrom->PAPX());
    }
    if (TKDNCharRun *last = AInheritFrom->CRLast()) chpx = last->FCHPX.get();
  }
  // Inserted before the text and numbering are set, so that CheckNumbering sees the paragraph at
  // its place in the list. The raw pointer stays good because the list now owns the object.
  InsertItem(AIndex, std::move(created));
  para->AppendTextUncond(chpx, AText);
  para->CheckNumbering();
  return para;
}

TKDNLogPara *TKDNLogParas::_Insert(int AIndex, TKDNCharRuns *ARuns) {
  TKDNLogPara *para = InsertItem(AIndex, NewPara());
  para->Append(ARuns);
  // The runs arrived without going through the text methods, so the find data and the dirty
  // handler are told here.
  para->InvalidateFind();
  DoDirtyPara(para);
  return para;
}

// One paragraph per string, each inheriting from the one before it.
void TKDNLogParas::AppendStrings(TStringList *AStrings) {
  if (!AStrings) return;
  for (int i = 0; i < AStrings->Count(); ++i) AppendPara(AStrings->Strings(i));
}

TKDNLogPara *TKDNLogParas::AddBullet(TKDNNumberings *ANumberings, TKDNPAPX *APAPX, Integer ALevel) {
  TKDNLogPara *para = AppendPara(APAPX);
  if (!ANumberings) return para;
  // ALevel counts from 1 and the numbering levels from 0, so level 1 asks for entry 0.
  TKDNNumbering *level = ANumberings->AddOrGet(ALevel - 1);
  TKDNPAPX *papx = para->AddPAPX();
  papx->SetNumbering(level);
  if (level && level->FPAPX) papx->Merge(level->FPAPX.get());
  // Must follow the merge, which could bring in the level's own hanging indent.
  papx->SetIndentHanging(0);
  return para;
}

TKDNLogPara *TKDNLogParas::AddTOCItem(const String &AStyle, const String &AText) {
  TKDNLogPara *para = AppendPara();
  // FindByName may give null or another kind of style; the cast gives null in both cases and the
  // style is left alone.
  if (FRootManager && FRootManager->FStyles)
    if (auto *style = dynamic_cast<TKDNParaStyle *>(FRootManager->FStyles->FindByName(AStyle, astPara)))
      para->AddPAPX()->SetStyle(style);
  para->Runs()->AddTOCItem(AText);
  return para;
}

// Builds the place a contents entry points to. The id of the entry's PAGEREF field becomes the
// bookmark of a new paragraph with AText, which ties the two together. A further paragraph is
// added and returned for the text to follow. Without such a field nothing is added.
TKDNLogPara *TKDNLogParas::AddTOCReference(TKDNLogPara *ATOCPara, const String &AStyle, const String &AText) {
  if (!ATOCPara) return nullptr;
  TKDNCharRunInstrText *instr = ATOCPara->Runs()->FindInstrText(u" PAGEREF");
  if (!instr) return nullptr;
  // Taken before anything is appended, as Last() would otherwise be the new heading and pass its
  // style to the text after it.
  TKDNLogPara *remembered = Last();
  TKDNStyles *styles = FRootManager ? FRootManager->FStyles : nullptr;
  TKDNLogPara *para = AppendPara();
  if (styles)
    if (auto *style = dynamic_cast<TKDNParaStyle *>(styles->FindByName(AStyle, astPara)))
      para->AddPAPX()->SetStyle(style);
  para->AppendBookmark(instr->FInstrId, AText);
  TKDNLogPara *after = AppendPara();
  TKDNParaStyle *style = remembered && remembered->PAPX() ? remembered->PAPX()->GetStyle() : nullptr;
  // Falls back to Normal when the earlier paragraph had no style of its own.
  if (!style && styles) style = styles->GetParas(u"Normal");
  if (style) after->AddPAPX()->SetStyle(style);
  return after;
}

TKDNTable *TKDNLogParas::AddTable() {
  auto table = std::make_unique<TKDNTable>(this);
  // Lets the table ask for the width it has to fit; without it a table sized in percent has
  // nothing to measure against.
  table->SetOnParentWidth(FWidthEvent);
  return AddItem(std::move(table));
}

TKDNTable *TKDNLogParas::AddTable(Integer ACols, Integer ARows) {
  // Sizes outside 1 to the maximum give null and leave the list unchanged.
  if (ACols < 1 || ACols > KDN_TABLE_MAX_COLS || ARows < 1 || ARows > KDN_TABLE_MAX_ROWS) return nullptr;
  TKDNTable *table = AddTable();
  if (FRootManager && FRootManager->FStyles)
    if (TKDNTableStyle *style = FRootManager->FStyles->GetTables(u"TableGrid")) table->TAPX()->SetStyle(style);
  // Rows come after the style, so the table already has it when its cells are made.
  table->AddRows(ACols, ARows);
  return table;
}

TKDNTable *TKDNLogParas::InsertTable(int AIndex) {
  // Sized against the list's width, as an appended table is (a table given in percent of it).
  auto table = std::make_unique<TKDNTable>(this);
  table->SetOnParentWidth(FWidthEvent);
  return InsertItem(AIndex, std::move(table));
}

// Places a table before or after the position's paragraph and does not split it: a position in the
// middle gives null. The paragraph's index is used in this list, so it must be an item of it. In
// an empty list the position is not looked at.
TKDNTable *TKDNLogParas::InsertTableAtPos(TKDNLogPos *APos) {
  if (Empty()) return AddTable();
  if (!APos || !APos->Para()) return nullptr;
  TKDNLogPara *para = APos->Para();
  if (APos->CharPos() >= para->EndOfParaPos()) return InsertTable(para->Index() + 1);
  if (APos->CharPos() <= 1) return InsertTable(para->Index());
  return nullptr;
}

namespace {

// True when AList is AOuter or lies in a cell somewhere inside it.
bool LiesWithin(const TKDNLogParas *AList, const TKDNLogParas *AOuter) {
  for (const TKDNLogParas *l = AList; l; l = l->Cell() ? l->Cell()->Row()->Table()->Paras() : nullptr)
    if (l == AOuter) return true;
  return false;
}

}  // namespace

// A list copied into one of its own cells would grow while it is read and nest without end.
void TKDNLogParas::CopyItems(TKDNLogParas *AParas, bool AAssignText) {
  // Each copy begins as an empty item of this list and is then filled by Assign, so it gets this
  // list as owner and the source is left as it was.
  if (!AParas || LiesWithin(this, AParas)) return;
  for (int i = 0; i < AParas->Count(); ++i) {
    TKDNLogParaItem *item = AParas->GetItems(i);
    if (item->Type_() == alptPara)
      _Add()->Assign(static_cast<TKDNLogPara *>(item), AAssignText);
    else
      AddTable()->Assign(static_cast<TKDNTable *>(item), AAssignText);
  }
}

void TKDNLogParas::Append(TKDNLogParas *AParas) {
  CopyItems(AParas, true);
}

void TKDNLogParas::Assign(TKDNLogParas *AParas, bool AAssignText) {
  // The test must precede Clear(): assigning a list to itself or to one of its cells would
  // otherwise wipe the source. A null source still clears this list.
  if (AParas && LiesWithin(this, AParas)) return;
  Clear();
  CopyItems(AParas, AAssignText);
}

void TKDNLogParas::Insert(int AIndex, TKDNLogParas *AParas) {
  if (!AParas || LiesWithin(this, AParas)) return;
  for (int i = 0; i < AParas->Count(); ++i) {
    TKDNLogParaItem *item = AParas->GetItems(i);
    // Tables are copied as Append copies them, at their place.
    if (item->Type_() == alptTable) {
      // AIndex + i keeps the source order: three items put at 2 land at 2, 3 and 4.
      TKDNTable *table = InsertTable(AIndex + i);
      table->SetOnParentWidth(FWidthEvent);
      table->Assign(static_cast<TKDNTable *>(item), true);
    } else {
      Insert(AIndex + i)->Assign(static_cast<TKDNLogPara *>(item), true);
    }
  }
}

// Moves the items over instead of copying them, so pointers to paragraphs and tables stay good.
// They are added at the end of this list.
void TKDNLogParas::SnatchParas(TKDNLogParas *AParas) {
  if (!AParas || AParas == this) return;
  BeginUpdate();
  // The items change hands in one piece.
  TItems moved = AParas->ExtractRange(0, AParas->Count());
  for (TItem &o : moved) {
    auto *item = static_cast<TKDNLogParaItem *>(o.get());
    // The iterator and the owner still point to the old list's and have to be set anew before the
    // items go in.
    if (item->Type_() == alptPara) static_cast<TKDNLogPara *>(item)->SetIterator(FIterator);
    item->SetParas(this);
  }
  InsertRange(Count(), std::move(moved));
  // The source keeps one empty paragraph, not zero items, so it remains a usable list.
  AParas->SetEmpty();
  EndUpdate();
}

// ---------------------------------------------------------------------------------------------
// Whole-list text
// ---------------------------------------------------------------------------------------------

String TKDNLogParas::GetPlainText() const {
  // CR LF stands between items and follows the last one if that is a paragraph with its mark set.
  // So A and B give A, CR LF, B, with one more CR LF when B has its mark.
  String s;
  for (int i = 0; i < Count(); ++i) {
    if (i > 0) s += kCRLF;
    s += KDNItemPlainText(GetItems(i));
  }
  TKDNLogParaItem *last = _Last();
  if (last && last->Type_() == alptPara && static_cast<TKDNLogPara *>(last)->Pilcrow()) s += kCRLF;
  return s;
}

String TKDNLogParas::GetFileText() const {
  String s;
  // Here each item ends with CR LF, the last one too, whatever its mark says.
  for (int i = 0; i < Count(); ++i) s += GetItems(i)->GetFileText() + kCRLF;
  return s;
}

void TKDNLogParas::SetPlainText(const String &AText) {
  Clear();
  // The whole text goes to one paragraph; SetFileText is the one that starts a new paragraph at
  // each CR.
  AppendPara()->AppendPlainText(static_cast<TKDNCHPX *>(nullptr), AText);
}

// CR ends a paragraph and LF is dropped, so CR LF counts as one break and a lone LF as none. A,
// CR, LF, B gives two paragraphs; a closing CR leaves an empty one at the end. Other characters
// below 32, except TAB, are dropped too.
void TKDNLogParas::SetFileText(const String &AText) {
  Clear();
  String pending;
  // Writes the gathered characters as one piece to the paragraph being filled, which is the last
  // one. It has to run before a tab or a break, or the text would land behind it.
  auto flush = [&]() {
    if (pending.empty()) return;
    TKDNLogPara *p = Empty() ? AppendPara() : Last();
    p->AppendPlainText(static_cast<TKDNCHPX *>(nullptr), pending);
    pending.clear();
  };
  for (Char ch : AText) {
    if (ch == u'\t') {
      flush();
      TKDNLogPara *p = Empty() ? AppendPara() : Last();
      p->AppendTab(1);
    } else if (ch == u'\n') {
      // dropped
    } else if (ch == u'\r') {
      // Needed before flush, which does nothing without pending text: a text that begins with CR
      // would otherwise leave Last() null below.
      if (Empty()) AppendPara();
      flush();
      // Every paragraph keeps a run, also one that a CR ends without text.
      if (Last()->Count() == 0) Last()->SetPlainText(String());
      AppendPara();
    } else if (ch >= 32) {
      pending += ch;
    }
  }
  flush();
  // An empty text still gives one paragraph, and the lines below give it a run.
  if (Empty()) AppendPara();
  TKDNLogPara *last = Last();
  if (last && last->Count() == 0) last->SetPlainText(String());
}

void TKDNLogParas::SetStrings(TStringList *AStrings) {
  Clear();
  AppendStrings(AStrings);
}

// Adds to what AStrings already holds. Tables are skipped, so a string's index need not match the
// item's.
void TKDNLogParas::GetStrings(TStringList *AStrings) const {
  if (!AStrings) return;
  for (int i = 0; i < Count(); ++i) {
    TKDNLogParaItem *item = GetItems(i);
    if (item->Type_() == alptPara) AStrings->Add(item->GetPlainText());
  }
}

// Empty here means one paragraph with an empty text, so that positions and run walks still have
// something to stand on.
void TKDNLogParas::SetEmpty() {
  Clear();
  AppendPara()->SetPlainText(String());
}

void TKDNLogParas::SetEmptyKeepStyles() {
  // There is no leading paragraph whose look could be kept, so the plain reset is used. After this
  // test GetParas(0) cannot throw.
  if (Empty() || GetItems(0)->Type_() == alptTable) {
    SetEmpty();
    return;
  }
  while (Count() > 1) Delete(Count() - 1);
  TKDNLogPara *para = GetParas(0);
  std::unique_ptr<TKDNCHPX> chpx;
  if (TKDNCharRun *first = para->CRFirst())
    if (first->FCHPX) {
      // A copy is needed, as ClearText takes away the run that holds the original. Put on an empty
      // run, it keeps the look for text typed next.
      chpx = std::make_unique<TKDNCHPX>(first->FCHPX->FCHP);
      chpx->Assign(first->FCHPX.get(), nullptr);
    }
  para->ClearText();
  para->AppendTextUncond(chpx.get(), String());
  DoDirtyPara(para);
}

// ---------------------------------------------------------------------------------------------
// Editing across items
// ---------------------------------------------------------------------------------------------

namespace {

// Whether deleting text left the paragraph without content: no run, or only the empty run a
// paragraph whose text all went keeps.
bool Emptied(TKDNLogPara *APara) {
  if (APara->Count() == 0) return true;
  if (APara->Count() > 1 || APara->Len() != 0) return false;
  const TKDNCharRun *r = APara->GetItems(0);
  // A run with a revision still counts as content: its deletion is tracked, so the paragraph has
  // to stay.
  return r->Type_() == acrtText && !r->Revision();
}

}  // namespace

// AFirstPos must not lie behind ALastPos, and both must be in this list, as their paragraphs'
// indexes are used here. With ARevision text is marked as deleted and the paragraphs stay
// separate; without it they are joined. AFirstPos may be moved to another paragraph.
void TKDNLogParas::DeleteText(TKDNLogPos *AFirstPos, TKDNLogPos *ALastPos, TKDNRevisionData *ARevision) {
  if (!AFirstPos || !ALastPos || !AFirstPos->Para() || !ALastPos->Para()) return;
  if (AFirstPos->Para() == ALastPos->Para() && AFirstPos->CharPos() == ALastPos->CharPos()) return;
  TKDNLogPara *first = AFirstPos->Para();
  TKDNLogPara *last = ALastPos->Para();
  if (first->Index() == last->Index()) {
    first->DeleteText(AFirstPos->CharPos(), ALastPos->CharPos(), ARevision);
    if (first->Count() == 0) first->SetPlainText(String());
    DoDirtyPara(first);
  } else {
    bool join = ARevision == nullptr;
    // Between the two paragraphs: marked as deleted, or taken out in one piece.
    if (ARevision) {
      for (int i = last->Index() - 1; i > first->Index(); --i) {
        TKDNLogParaItem *item = GetItems(i);
        if (item->Type_() == alptPara) static_cast<TKDNLogPara *>(item)->Runs()->AddRevision(ARevision);
      }
    } else {
      // With first at 2 and last at 6 this takes out three items from index 3 on, tables included,
      // and leaves last directly behind first.
      DeleteRange(first->Index() + 1, last->Index() - first->Index() - 1);
    }
    // The range begins at the end of a paragraph that has content, so there is nothing to remove
    // from it; the join alone does the work.
    bool firstKept = AFirstPos->CharPos() >= first->EndOfParaPos() &&
                     (first->Count() > 1 || (first->Count() == 1 && !first->Empty()));
    if (!firstKept) {
      // The end position is the one behind the last character: 6 for a text of 5.
      first->DeleteText(AFirstPos->CharPos(), first->Len() + 1, ARevision);
      if (Emptied(first)) {
        Delete(first->Index());
        first = nullptr;
        // The caller's position pointed into the paragraph just deleted, so it moves to the start
        // of the last one. With first gone there is nothing left to join.
        AFirstPos->Assign(last, 1);
        join = false;
      }
    }
    if (ALastPos->CharPos() > 1) {
      last->DeleteText(1, ALastPos->CharPos(), ARevision);
      if (Emptied(last)) {
        // An emptied last paragraph keeps an empty run and stays a paragraph of its own.
        last->SetPlainText(String());
        join = false;
      }
    }
    // MergeNext takes the item at the next index, which is last now that the items between are
    // gone.
    if (join && first) MergeNext(first->Index());
    if (first) DoDirtyPara(first);
    // Covers the case where first was deleted and the position now stands in the last paragraph.
    if (AFirstPos->Para() != first) DoDirtyPara(AFirstPos->Para());
  }
  if (Empty()) AppendPara()->SetPlainText(String());
}

void TKDNLogParas::DeleteText(TKDNLogSelection *ASelection, TKDNRevisionData *ARevision) {
  if (!ASelection) return;
  DeleteText(ASelection->FirstPos(), ASelection->LastPos(), ARevision);
}

// Returns the new paragraph, and its place depends on the position. At the end or in the middle it
// follows the old one; at the start it is an empty one in front, and the old paragraph keeps its
// text. Under enforced protection a read-only run stops the split and the old paragraph comes
// back.
TKDNLogPara *TKDNLogParas::SplitAtPos(TKDNLogPos *APos) {
  TKDNLogPara *para = APos->Para();
  Integer cp = APos->CharPos();
  TKDNDOP *dop = GetFDOP();
  if (dop && dop->FProtection && dop->FProtection->FEnforcement)
    if (TKDNCharRun *cr = para->Runs()->FindAbsolute(cp, true))
      if (cr->GetReadOnlyActive()) return para;
  // Tested before the start, so where both hold the new paragraph goes behind.
  if (Empty() || cp >= para->EndOfParaPos()) return _Insert(para->Index() + 1, para, String());
  if (cp <= 1) return _Insert(para->Index(), para, String());
  if (GetItems(para->Index())->Type_() == alptTable) RaiseDeliberatePlaceholder("__TODO__ Table");

  TKDNLogPara *np = InsertItem(para->Index() + 1, NewPara());
  np->CheckNumbering();
  TKDNCharRuns *runs = para->Runs();
  TKDNCharRun *cr = runs->FindAbsolute(cp, false);
  if (cr) {
    int moveFrom;
    // Cut just when the position is strictly inside a run. In a run from 4 to 8, position 6 splits
    // it, while position 4 moves it whole.
    if (!cr->IsAtom() && cp > cr->StartPos() && cp <= cr->LastPos()) {
      // The cut-off tail goes over first and the runs behind it follow with Move, which keeps the
      // text in order.
      np->AppendCharRun(runs->Split(cr, cp));
      moveFrom = cr->Index() + 1;
    } else {
      // An atom, an empty run or the start of a run moves whole.
      moveFrom = cr->Index();
    }
    runs->Move(moveFrom, np->Runs());
    // Both run lists changed length, so their indexes have to be set again before they are used.
    runs->Reindex();
    np->Runs()->Reindex();
  }
  if (para->PAPX()) np->AddPAPX()->Merge(para->PAPX());
  // Each half must keep a run, even when all the text went to the other one.
  if (np->Count() == 0) np->SetPlainText(String());
  if (para->Count() == 0) para->SetPlainText(String());
  para->InvalidateFind();
  np->InvalidateFind();
  DoDirtyPara(para);
  DoDirtyPara(np);
  return np;
}

// Ignores an index without a successor and pairs where either item is a table.
void TKDNLogParas::MergeNext(int Index) {
  if (Count() < 2 || Index < 0 || Index > Count() - 2) return;
  if (GetItems(Index)->Type_() != alptPara || GetItems(Index + 1)->Type_() != alptPara) return;
  TKDNLogPara *para = GetParas(Index);
  // Append reads the next paragraph, so it has to come before the Delete.
  para->Append(GetParas(Index + 1));
  Delete(Index + 1);
  DoDirtyPara(para);
}

void TKDNLogParas::InsertPageBreak(TKDNLogPos *APos) {
  TKDNLogPara *para = APos->Para();
  TKDNLogPara *target = para;
  if (APos->CharPos() < para->EndOfParaPos()) {
    TKDNLogPara *np = SplitAtPos(APos);
    // At position 1 the new paragraph went before; in the middle the position's paragraph keeps
    // the text before the split.
    if (APos->CharPos() <= 1) target = np;
  }
  // When no split was needed, target is still the position's own paragraph and the break goes to
  // its end.
  target->AppendBreak(acrbtPageBreak);
  DoDirtyPara(target);
}

void TKDNLogParas::Insert(TKDNLogPos *ALogPos, TKDNTable *ATable) {
  // Finds the paragraph the table has to stand in front of. Past the start, the split gives the
  // one that follows the position, so the table lands between the two halves.
  TKDNLogPara *target = ALogPos->CharPos() <= 1 ? ALogPos->Para() : SplitAtPos(ALogPos);
  // The position may lie in a cell, so the table goes into the paragraph's own list, which need
  // not be this one.
  TKDNLogParas *paras = target->Paras();
  TKDNTable *table = paras->InsertTable(target->Index());
  table->SetOnParentWidth(paras->FWidthEvent);
  table->Assign(ATable, true);
}

// Inserts copies of the items at a position. Items before the last become whole paragraphs or
// tables; a last paragraph without its mark is merged into the text at the position. With A marked
// and B not, n is 1: A becomes a paragraph and B's runs go in front of the text that follows.
void TKDNLogParas::Insert(TKDNLogPos *ALogPos, TKDNLogParas *AParas) {
  if (!AParas || AParas->Empty() || !ALogPos || !ALogPos->Para()) return;
  // A private copy, since it moves along with each inserted paragraph while the caller's position
  // stays.
  TKDNLogPos pos(*ALogPos);
  TKDNLogParaItem *lastItem = AParas->_Last();
  int n = AParas->Count() - 1;
  if (lastItem->Type_() == alptPara && static_cast<TKDNLogPara *>(lastItem)->Pilcrow()) n = AParas->Count();
  for (int i = 0; i < n; ++i) {
    TKDNLogParaItem *item = AParas->GetItems(i);
    if (item->Type_() == alptTable) {
      Insert(&pos, static_cast<TKDNTable *>(item));
      continue;
    }
    auto *src = static_cast<TKDNLogPara *>(item);
    if (!src->Pilcrow()) continue;
    TKDNLogPara *target = pos.Para();
    TKDNLogParas *paras = target->Paras();
    // Read before the split, because it decides which side is new. At the start of a text the new
    // paragraph stands in front and receives the copy, while pos stays. Otherwise pos moves to the
    // new paragraph behind, and the one before it receives the copy.
    bool atStart = pos.CharPos() <= 1 && !target->Empty();
    TKDNLogPara *np = paras->SplitAtPos(&pos);
    TKDNLogPara *receiver;
    if (atStart && np != target) {
      receiver = np;
    } else {
      pos.Assign(np, 1);
      receiver = np->Prevpara();
      if (!receiver) receiver = target;
    }
    // Takes the source's properties without its text; Append then adds the runs behind what the
    // receiver already holds.
    receiver->Assign(src, false);
    receiver->Append(src);
    receiver->CombineCharRuns();
    paras->DoDirtyPara(receiver);
  }
  // The last item had its mark and was handled in the loop, so there is no remainder to merge.
  if (n == AParas->Count()) return;
  if (lastItem->Type_() == alptTable) {
    Insert(&pos, static_cast<TKDNTable *>(lastItem));
    return;
  }
  auto *src = static_cast<TKDNLogPara *>(lastItem);
  TKDNLogPara *target = pos.Para();
  if (src->Count() > 0) {
    TKDNCharRuns *runs = target->Runs();
    TKDNCharRun *point = target->MakeInsertionPoint(pos.CharPos(), false);
    // With no run at the position the copies go to the end.
    int at = point ? runs->IndexOf(point) : runs->Count();
    if (at < 0) at = runs->Count();
    // The copies go in as one block: one renumbering of the target's runs.
    TItems copies;
    for (int i = 0; i < src->Count(); ++i) {
      TKDNCharRun *s = src->GetItems(i);
      std::unique_ptr<TKDNCharRun> cr = runs->CreateSame(s);
      cr->Assign(s);
      // Set by hand, as the copies are not yet in the target's run list.
      cr->FParent = runs;
      copies.push_back(std::move(cr));
    }
    runs->InsertRange(at, std::move(copies));
  }
  // Combining waits until the copies are in place, so that they can join the runs on either side.
  target->CombineCharRuns();
  target->InvalidateFind();
  target->Paras()->DoDirtyPara(target);
}

// Copies a range in three parts: the first paragraph from its position to the end, the items
// between as wholes, and the last paragraph up to its position. The positions must be in order and
// their paragraphs in this list.
void TKDNLogParas::Clone(TKDNLogParas *AParas, TKDNLogPos *ALogPos1, TKDNLogPos *ALogPos2) {
  if (!AParas || !ALogPos1 || !ALogPos2 || !ALogPos1->Para() || !ALogPos2->Para()) return;
  TKDNLogPara *p1 = ALogPos1->Para();
  TKDNLogPara *p2 = ALogPos2->Para();
  if (p1 == p2) {
    p1->Clone(AParas, ALogPos1, ALogPos2);
    return;
  }
  TKDNLogPos end1;
  end1.AssignEnd(p1);
  p1->Clone(AParas, ALogPos1, &end1);
  for (int i = p1->Index() + 1; i < p2->Index(); ++i) GetItems(i)->Clone(AParas);
  TKDNLogPos start2;
  start2.Assign(p2, 1);
  p2->Clone(AParas, &start2, ALogPos2);
}

// ---------------------------------------------------------------------------------------------
// Formatting across items
// ---------------------------------------------------------------------------------------------

void TKDNLogParas::FormatAll(TKDNCHPX *ACHPX) {
  for (int i = 0; i < Count(); ++i) GetItems(i)->FormatAll(ACHPX);
}

// Uses the same three parts as Clone and formats a part covering its whole paragraph with
// FormatAll. The positions must be in order and in this list.
void TKDNLogParas::FormatRange(TKDNCHPX *ACHPX, TKDNLogPos *APos1, TKDNLogPos *APos2) {
  TKDNLogPara *p1 = APos1->Para();
  TKDNLogPara *p2 = APos2->Para();
  if (p1 == p2) {
    Integer end = p1->EndOfParaPos();
    // Nothing is selected here: an empty run with the wanted properties is added to carry them.
    // Tested before the whole-paragraph case, which also holds when the paragraph is empty.
    if (APos1->CharPos() == end && APos2->CharPos() == end) {
      // The properties for text typed at the end of the paragraph.
      if (TKDNCharRun *last = p1->CRLast())
        if (last->FCHPX) ACHPX->Inherit(last->FCHPX.get());
      p1->AppendPlainText(ACHPX, String());
    } else if (APos1->CharPos() <= 1 && APos2->CharPos() >= end) {
      p1->FormatAll(ACHPX);
    } else {
      p1->FormatRange(ACHPX, APos1->CharPos(), APos2->CharPos());
    }
    DoDirtyPara(p1);
    return;
  }
  if (APos1->CharPos() <= 1)
    p1->FormatAll(ACHPX);
  else
    p1->FormatRange(ACHPX, APos1->CharPos(), p1->EndOfParaPos());
  for (int i = p1->Index() + 1; i < p2->Index(); ++i) GetItems(i)->FormatAll(ACHPX);
  if (APos2->CharPos() >= p2->EndOfParaPos())
    p2->FormatAll(ACHPX);
  else
    p2->FormatRange(ACHPX, 1, APos2->CharPos());
  // Reports the paragraphs from p1 to p2 in one go, after both ends and the middle are done.
  MakeDirty(p1, p2);
}

// Splits the range as FormatRange does, but calls the Uncond versions and has no special case for
// a caret at the end of the paragraph.
void TKDNLogParas::FormatRangeUncond(TKDNCHPX *ACHPX, TKDNLogPos *APos1, TKDNLogPos *APos2) {
  TKDNLogPara *p1 = APos1->Para();
  TKDNLogPara *p2 = APos2->Para();
  if (p1 == p2) {
    if (APos1->CharPos() <= 1 && APos2->CharPos() >= p1->EndOfParaPos())
      p1->FormatAllUncond(ACHPX);
    else
      p1->FormatRangeUncond(ACHPX, APos1->CharPos(), APos2->CharPos());
    DoDirtyPara(p1);
    return;
  }
  if (APos1->CharPos() <= 1)
    p1->FormatAllUncond(ACHPX);
  else
    p1->FormatRangeUncond(ACHPX, APos1->CharPos(), p1->EndOfParaPos());
  for (int i = p1->Index() + 1; i < p2->Index(); ++i) GetItems(i)->FormatAllUncond(ACHPX);
  if (APos2->CharPos() >= p2->EndOfParaPos())
    p2->FormatAllUncond(ACHPX);
  else
    p2->FormatRangeUncond(ACHPX, 1, APos2->CharPos());
  MakeDirty(p1, p2);
}

void TKDNLogParas::ToggleFormat(TKDNChpId Id, TKDNLogPos *APos1, TKDNLogPos *APos2) {
  if (!FRootManager || !FRootManager->FMasterCHP) return;
  // The first position alone decides the new value for the whole range: if it stands in bold text,
  // a half bold selection becomes not bold throughout.
  TKDNCHPX *at = APos1->GetCHPX();
  TKDNCHPX chpx(FRootManager->FMasterCHP);
  if (Id == kdciUnderline) {
    // Underline is a kind, not a flag: any kind turns to none, and none turns to single.
    bool underlined = at && at->GetUnderline() != kdcuNone;
    chpx.SetUnderline(underlined ? kdcuNone : kdcuSingle);
  } else {
    bool value = false;
    bool has = at && at->GetValue(Id, value);
    // A property not set at the position counts as off, so the toggle turns it on.
    chpx.AddBoolean(Id, has ? !value : true);
  }
  FormatRange(&chpx, APos1, APos2);
}

void TKDNLogParas::ApplyParaFormat(TKDNPAPX *APAPX, TKDNLogPara *APara1, TKDNLogPara *APara2) {
  if (!APAPX || !APara1 || !APara2) return;
  for (int i = APara1->Index(); i <= APara2->Index() && i < Count(); ++i) {
    TKDNLogParaItem *item = GetItems(i);
    if (item->Type_() != alptPara) continue;
    auto *para = static_cast<TKDNLogPara *>(item);
    // Merged into the existing properties, which are made first if the paragraph has none. Tables
    // in the range are skipped, their cells too.
    para->AddPAPX()->Merge(APAPX);
    DoDirtyPara(para);
  }
}

void TKDNLogParas::ApplyRevision(TKDNRevisionData *ARevision) {
  for (int i = 0; i < Count(); ++i) {
    TKDNLogParaItem *item = GetItems(i);
    if (item->Type_() == alptPara)
      static_cast<TKDNLogPara *>(item)->ApplyRevision(ARevision);
    else
      ForEachCellParas(static_cast<TKDNTable *>(item), [&](TKDNLogParas *p) { p->ApplyRevision(ARevision); });
  }
}

// ---------------------------------------------------------------------------------------------
// Maintenance
// ---------------------------------------------------------------------------------------------

void TKDNLogParas::Validate() {
  // Brings back the rule the run walk relies on: a list holds at least one item and a paragraph at
  // least one run, in cells as well.
  if (Empty()) AppendPara()->SetPlainText(String());
  for (int i = 0; i < Count(); ++i) {
    TKDNLogParaItem *item = GetItems(i);
    if (item->Type_() == alptPara) {
      auto *para = static_cast<TKDNLogPara *>(item);
      if (para->Count() == 0) para->SetPlainText(String());
    } else {
      ForEachCellParas(static_cast<TKDNTable *>(item), [](TKDNLogParas *p) { p->Validate(); });
    }
  }
}

void TKDNLogParas::CombineCharRuns() {
  CombineCharRuns(0, Count() - 1);
}

void TKDNLogParas::CombineCharRuns(int AIndex1, int AIndex2) {
  // Both ends are cut to the list, so callers may pass any range. For an empty list the end
  // becomes -1 and the loop does not start.
  AIndex1 = std::max(AIndex1, 0);
  AIndex2 = std::min(AIndex2, Count() - 1);
  for (int i = AIndex1; i <= AIndex2; ++i) {
    TKDNLogParaItem *item = GetItems(i);
    if (item->Type_() == alptPara)
      item->CombineCharRuns();
    else
      ForEachCellParas(static_cast<TKDNTable *>(item), [](TKDNLogParas *p) { p->CombineCharRuns(); });
  }
}

// Drops character property objects that hold nothing, run by run, in cells too.
void TKDNLogParas::CompactCHPXPAPX() {
  for (int i = 0; i < Count(); ++i) {
    TKDNLogParaItem *item = GetItems(i);
    if (item->Type_() == alptPara) {
      auto *para = static_cast<TKDNLogPara *>(item);
      for (int r = 0; r < para->Count(); ++r) para->GetItems(r)->DeleteCHPXIfEmpty();
    } else {
      ForEachCellParas(static_cast<TKDNTable *>(item), [](TKDNLogParas *p) { p->CompactCHPXPAPX(); });
    }
  }
}

void TKDNLogParas::ClearRows() {
  for (int i = 0; i < Count(); ++i) GetItems(i)->ClearRows();
}

void TKDNLogParas::ClearMisspelled() {
  for (int i = 0; i < Count(); ++i) {
    TKDNLogParaItem *item = GetItems(i);
    if (item->Type_() == alptPara) {
      auto *para = static_cast<TKDNLogPara *>(item);
      para->Runs()->ClearMisspelled();
      // Combining follows the clearing, so that runs which differed by their mark alone can be
      // joined again.
      para->CombineCharRuns();
    } else {
      ForEachCellParas(static_cast<TKDNTable *>(item), [](TKDNLogParas *p) { p->ClearMisspelled(); });
    }
  }
}

void TKDNLogParas::ClearSelectedTables() {
  for (int i = 0; i < Count(); ++i) {
    TKDNLogParaItem *item = GetItems(i);
    // Looks at tables standing directly in this list and does not go into their cells.
    if (item->Type_() == alptTable) static_cast<TKDNTable *>(item)->Select(false);
  }
}

// Reports the paragraphs between two items of this list, both included, and passes over tables.
// The handler is checked once here because the loop calls it directly.
void TKDNLogParas::MakeDirty(TKDNLogPara *APara1, TKDNLogPara *APara2) {
  if (!FDirtyParaEvent || !APara1 || !APara2) return;
  for (int i = APara1->Index(); i <= APara2->Index() && i < Count(); ++i) {
    TKDNLogParaItem *item = GetItems(i);
    if (item->Type_() == alptPara) FDirtyParaEvent(static_cast<TKDNLogPara *>(item));
  }
}

// ---------------------------------------------------------------------------------------------
// Search
// ---------------------------------------------------------------------------------------------

bool TKDNLogParas::FindGraphic(TKDNGraphicObj *AGraphic, TKDNLogPos *ALP) {
  // Compares by address, so a copy of the graphic is not a match. The first hit in reading order
  // wins; ALP may be null when just the answer matters.
  for (int i = 0; i < Count(); ++i) {
    TKDNLogParaItem *item = GetItems(i);
    if (item->Type_() == alptPara) {
      auto *para = static_cast<TKDNLogPara *>(item);
      for (int r = 0; r < para->Count(); ++r) {
        TKDNCharRun *cr = para->GetItems(r);
        if (cr->Type_() == acrtGraphic && static_cast<TKDNCharRunGraphic *>(cr)->FGraphic.get() == AGraphic) {
          if (ALP) ALP->Assign(para, cr);
          return true;
        }
      }
    } else {
      bool found = false;
      ForEachCellParas(static_cast<TKDNTable *>(item), [&](TKDNLogParas *p) {
        // The cell walk cannot be stopped early, so found turns the remaining calls into no-ops.
        // Without the test a later cell would overwrite a hit with false.
        if (!found) found = p->FindGraphic(AGraphic, ALP);
      });
      if (found) return true;
    }
  }
  return false;
}

// Gives the paragraph and run of the first marker with this id. On false both outputs keep the
// values they had.
bool TKDNLogParas::FindMarker(int AStartIndex, Integer AId, TKDNLogPara *&APara, TKDNCharRun *&ACharRun) {
  for (int i = std::max(AStartIndex, 0); i < Count(); ++i) {
    TKDNLogParaItem *item = GetItems(i);
    if (item->Type_() == alptPara) {
      auto *para = static_cast<TKDNLogPara *>(item);
      if (TKDNCharRun *cr = para->Runs()->FindMarker(AId)) {
        APara = para;
        ACharRun = cr;
        return true;
      }
    } else {
      bool found = false;
      ForEachCellParas(static_cast<TKDNTable *>(item), [&](TKDNLogParas *p) {
        // AStartIndex counts this list's items, so a cell's list is searched from its own start.
        if (!found) found = p->FindMarker(0, AId, APara, ACharRun);
      });
      if (found) return true;
    }
  }
  return false;
}

TKDNGraphicShape *TKDNLogParas::FindWatermark() {
  for (int i = 0; i < Count(); ++i) {
    TKDNLogParaItem *item = GetItems(i);
    // Graphics inside tables are not looked at; the first paragraph with a watermark gives the
    // answer.
    if (item->Type_() != alptPara) continue;
    if (TKDNGraphicObjList *graphics = static_cast<TKDNLogPara *>(item)->Graphics())
      if (TKDNGraphicShape *shape = graphics->FindWatermark()) return shape;
  }
  return nullptr;
}

}  // namespace kdn
