/*
 * Walks paragraph lists in several ways and works out which paragraphs a note covers. One walker
 * recurses through paragraphs, runs, tables and cells and calls handlers; another is a cursor that
 * steps run by run and crosses into the neighbouring paragraph. The find data searches one
 * paragraph's text from a kept position, and the field selection reads or replaces what stands
 * between two boundary runs. Notes get their limits from the marks in their story, and their text
 * and height are then summed over those top-level items.
 */
#include <algorithm>

#include "model/KDNCharRun.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogPos.h"
#include "model/KDNLogSelection.h"
#include "model/KDNLogTable.h"
#include "rtl/SysUtils.h"

namespace kdn {

// ---------------------------------------------------------------------------------------------
// TKDNLogParasIterator
// ---------------------------------------------------------------------------------------------

void TKDNLogParasIterator::Iterate(TKDNLogParas *AParas) {
  // Handlers fire from the outside in: a paragraph before its runs, a table before its cells, a
  // cell before its content. Count() is read again on each turn, so a handler that removes the
  // current item makes the walk skip the one after it.
  if (!AParas) return;
  for (int i = 0; i < AParas->Count(); ++i) {
    TKDNLogParaItem *item = AParas->GetItems(i);
    if (item->Type_() == alptPara) {
      auto *para = static_cast<TKDNLogPara *>(item);
      if (FParaEvent) FParaEvent(para);
      if (FCharRunEvent)
        for (int r = 0; r < para->Count(); ++r) FCharRunEvent(para->GetItems(r));
    } else {
      auto *table = static_cast<TKDNTable *>(item);
      if (FTableEvent) FTableEvent(table);
      for (int r = 0; r < table->Count(); ++r) {
        TKDNTableRow *row = table->GetRows(r);
        for (int c = 0; c < row->Count(); ++c) {
          TKDNTableCell *cell = row->GetCells(c);
          if (FCellEvent) FCellEvent(cell);
          Iterate(cell->Paras());
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// TKDNCharRunIterator
// ---------------------------------------------------------------------------------------------

TKDNCharRunIterator::TKDNCharRunIterator(TKDNLogParas *AParas) : FParas(AParas) {
  BeginIterate();
}

// FParaChanged starts as true so that the caller treats the first paragraph as newly entered.
void TKDNCharRunIterator::BeginIterate() {
  FCurrPara = FParas ? FParas->First() : nullptr;
  FCurrCharRun = FCurrPara ? FCurrPara->CRFirst() : nullptr;
  FParaChanged = true;
}

// ACR must be a run of APara, because the steps compare the run's index with that paragraph's
// count.
void TKDNCharRunIterator::BeginIterate(TKDNLogPara *APara, TKDNCharRun *ACR) {
  FCurrPara = APara;
  FCurrCharRun = ACR;
}

// With three runs the index goes 0, 1, 2; then 2 + 1 < 3 fails and the cursor moves to the next
// paragraph's first run. The walk counts on each paragraph holding a run: one without any gives
// false, just as the end does.
bool TKDNCharRunIterator::IterateNext() {
  FParaChanged = false;
  if (!FCurrPara) return false;
  if (FCurrCharRun && FCurrCharRun->Index() + 1 < FCurrPara->Count()) {
    FCurrCharRun = FCurrPara->GetItems(FCurrCharRun->Index() + 1);
    return true;
  }
  FCurrPara = FCurrPara->Next();
  FParaChanged = true;
  FCurrCharRun = FCurrPara ? FCurrPara->CRFirst() : nullptr;
  return FCurrCharRun != nullptr;
}

// Mirror of IterateNext: below index 0 it enters the previous paragraph at its last run, so the
// runs come in exact reverse order.
bool TKDNCharRunIterator::IteratePrev() {
  FParaChanged = false;
  if (!FCurrPara) return false;
  if (FCurrCharRun && FCurrCharRun->Index() > 0) {
    FCurrCharRun = FCurrPara->GetItems(FCurrCharRun->Index() - 1);
    return true;
  }
  FCurrPara = FCurrPara->Prev();
  FParaChanged = true;
  FCurrCharRun = FCurrPara ? FCurrPara->CRLast() : nullptr;
  return FCurrCharRun != nullptr;
}

// ---------------------------------------------------------------------------------------------
// KDNLogParaFindData
// ---------------------------------------------------------------------------------------------

void KDNLogParaFindData::ApplyCase() {
  // Both texts are folded, since folding one alone would miss matches. Folding the search text a
  // second time, after a re-read, changes nothing.
  if (!FFindOptions.Contains(aftoMatchCase)) {
    FFindText = AnsiUpperCase(FFindText);
    FFindSrcText = AnsiUpperCase(FFindSrcText);
  }
}

void KDNLogParaFindData::BeginFind(const String &AText, Integer ACharPos, TKDNFindTextOptions AOptions) {
  FFindText = AText;
  // Positions count from 1, so zero and negative starts are raised to 1.
  FFindCharPos = ACharPos < 1 ? 1 : ACharPos;
  FFindOptions = AOptions;
  FFindSrcText = FPara ? FPara->GetText() : String();
  // Must come last: it needs the options and both texts in place.
  ApplyCase();
}

bool KDNLogParaFindData::FindNext(Integer &ACharPos) {
  // An empty search text would match everywhere without advancing.
  int p = FFindText.empty() ? 0 : Pos(FFindText, FFindSrcText, FFindCharPos);
  // The next search starts behind the hit, so hits do not overlap. Looking for "ab" in "abab"
  // gives 1 and moves on to 3, then gives 3 and moves on to 5. ACharPos becomes 0 when nothing is
  // found.
  if (p > 0) {
    ACharPos = p;
    FFindCharPos = p + static_cast<Integer>(FFindText.size());
    return true;
  }
  ACharPos = 0;
  FFindCharPos = static_cast<Integer>(FFindSrcText.size());
  return false;
}

// The search text, options and position stay, so InvalidateScrText can load the paragraph again
// and the search can go on.
void KDNLogParaFindData::EndFind() {
  FFindSrcText.clear();
}

void KDNLogParaFindData::InvalidateScrText() {
  // Re-read the text the way the search began, so that the kept position and the next hit count
  // in one text (the plain text drops placeholders and would shift them).
  FFindSrcText = FPara ? FPara->GetText() : String();
  ApplyCase();
}

// ---------------------------------------------------------------------------------------------
// TKDNLogParaList
// ---------------------------------------------------------------------------------------------

int TKDNLogParaList::Add(TKDNLogParaItem *AItem) {
  FItems.push_back(AItem);
  return Count() - 1;
}

// A bad index is reported through RaiseListIndexError; callers don't get a null for it.
TKDNLogParaItem *TKDNLogParaList::GetItems(int Index) const {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  return FItems[static_cast<size_t>(Index)];
}

// ---------------------------------------------------------------------------------------------
// TKDNFieldSelectionImpl
// ---------------------------------------------------------------------------------------------

String TKDNFieldSelectionImpl::GetPlainText() {
  // Needs both ends; an open field, with no last run yet, gives an empty text.
  if (!FLastPara || !FLastRun || !FFirstPara || !FFirstRun) return String();
  TKDNLogSelection sel;
  sel.FirstPos()->Assign(FFirstPara, FFirstRun);
  sel.LastPos()->AssignEnd(FLastPara, FLastRun);
  return sel.GetPlainText();
}

// The two boundary runs stay and what lies between them is replaced. Without a known end the text
// is just added behind the first run; within one paragraph the inner runs are swapped directly;
// across paragraphs a selection does the work.
void TKDNFieldSelectionImpl::SetPlainText(const String &AText) {
  if (!FFirstRun || !FFirstPara) return;
  TKDNCharRuns *runs = FFirstRun->Parent();
  if (!FLastPara || !FLastRun || FFirstPara == FLastPara) {
    if (FLastPara && FLastRun) {
      int first = FFirstRun->Index();
      // The text takes the look of what it replaces.
      if (first + 1 < runs->Count()) FFirstRun->SetCHPX(runs->GetItems(first + 1)->CHPX());
      // Backwards, so that the indexes still to be deleted do not shift. With the first run at 2
      // and the last at 6, runs 5, 4 and 3 go.
      for (int i = FLastRun->Index() - 1; i > first; --i) runs->Delete(i);
    }
    runs->Insert(FFirstRun->Index() + 1, FFirstRun->CHPX())->SetText(AText);
    // The runs were changed behind the paragraph's back, so its find data and the dirty handler
    // have to be told.
    FFirstPara->InvalidateFind();
    if (FFirstPara->Paras()) FFirstPara->Paras()->DoDirtyPara(FFirstPara);
    return;
  }
  TKDNLogSelection sel;
  if (FFirstRun->Index() + 1 < FFirstPara->Count())
    sel.FirstPos()->Assign(FFirstPara, FFirstPara->GetItems(FFirstRun->Index() + 1));
  else
    sel.FirstPos()->Assign(FFirstPara, 1);
  // The range stops at the run before the last boundary. When the boundary opens its paragraph,
  // position 1 puts the end in front of it.
  if (FLastRun->Index() > 0)
    sel.LastPos()->AssignEnd(FLastPara, FLastPara->GetItems(FLastRun->Index() - 1));
  else
    sel.LastPos()->Assign(FLastPara, 1);
  sel.SetPlainText(AText);
}

bool TKDNFieldSelectionImpl::IsRange() {
  return FFirstPara && FLastPara && FFirstRun && FLastRun && FFirstRun != FLastRun;
}

// Also true when neither paragraph is set; IsRange is the test for a complete pair.
bool TKDNFieldSelectionImpl::SamePara() {
  return FFirstPara == FLastPara;
}

// ---------------------------------------------------------------------------------------------
// Notes
// ---------------------------------------------------------------------------------------------

namespace {

// A story holds notes of one kind; only a mark of the note's own kind begins the next one, so the
// kind is the one of the note's own mark (a footnote when the paragraph holds none).
bool NoteIsEndnote(const TKDNFootnoteItem *ANote, TKDNLogPara *APara) {
  const TKDNCharRunFootnote *any = nullptr;
  for (int i = 0; i < APara->Count(); ++i) {
    TKDNCharRun *r = APara->GetItems(i);
    if (r->Type_() != acrtFootnote) continue;
    auto *mark = static_cast<const TKDNCharRunFootnote *>(r);
    if (mark->Footnote() == ANote) return mark->FIsEndnote;
    // Another note's mark serves as a fallback, used when this note's own mark is not in the
    // paragraph.
    if (!any) any = mark;
  }
  if (any) return any->FIsEndnote;
  return ANote->FCharRun && ANote->FCharRun->FIsEndnote;
}

bool ParaHoldsNoteMark(TKDNLogPara *APara, bool AEndnote) {
  return APara->Runs()->FindFootnoteEndnote(AEndnote) != nullptr;
}

// An item of the story holds a note mark when it or any paragraph of its cells does.
bool ItemHoldsNoteMark(TKDNLogParaItem *AItem, bool AEndnote) {
  if (AItem->Type_() == alptPara) return ParaHoldsNoteMark(static_cast<TKDNLogPara *>(AItem), AEndnote);
  auto *table = static_cast<TKDNTable *>(AItem);
  TKDNLogPara *last = table->LastPara();
  for (TKDNLogPara *p = table->FirstPara(); p; p = p->Next()) {
    if (ParaHoldsNoteMark(p, AEndnote)) return true;
    // Stops at the table's own last paragraph, after that one has been tested too.
    if (p == last) break;
  }
  return false;
}

// The story's top-level list a note paragraph belongs to.
TKDNLogParas *StoryOf(TKDNLogPara *APara) {
  return APara && APara->Paras() ? APara->Paras()->RootParas() : nullptr;
}

// The paragraph that stands for the story's item: the item itself or the first (last) paragraph
// of a table.
TKDNLogPara *ParaOfItem(TKDNLogParaItem *AItem, bool ALast) {
  if (AItem->Type_() == alptPara) return static_cast<TKDNLogPara *>(AItem);
  auto *table = static_cast<TKDNTable *>(AItem);
  return ALast ? table->LastPara() : table->FirstPara();
}

}  // namespace

String TKDNFootnoteItem::GetPlainText() {
  String s;
  TKDNLogParas *story = StoryOf(FStartPara);
  if (!story || !FEndPara) return s;
  // The cap guards against a story that has become shorter than the stored limits. Counting by
  // root index takes in a whole table even when a limit lies inside one of its cells.
  const int last = std::min<int>(FEndPara->RootIndex(), story->Count() - 1);
  for (int i = FStartPara->RootIndex(); i <= last; ++i) s += KDNItemPlainText(story->GetItems(i));
  return s;
}

void TKDNFootnoteItem::SetPlainText(const String &) {}

// The limits shrink to this one paragraph until CalcLimits widens them.
void TKDNFootnoteItem::SetFNotePara(TKDNLogPara *Value) {
  FFNotePara = Value;
  FStartPara = Value;
  FEndPara = Value;
}

// The note's items run from the one holding its mark to the one before the next mark of its kind,
// by the story's top-level items, so that a table in a note is the note's whole.
void TKDNFootnoteItem::CalcLimits() {
  // In a story of 8 items with marks at 2 and 5, the first note runs from item 0 to 4, as no mark
  // precedes it, and the second from 5 to 7.
  if (!FFNotePara) return;
  FStartPara = FFNotePara;
  FEndPara = FFNotePara;
  TKDNLogParas *story = StoryOf(FFNotePara);
  if (!story) return;
  const bool endnote = NoteIsEndnote(this, FFNotePara);
  const int at = FFNotePara->RootIndex();
  int last = at;
  while (last + 1 < story->Count() && !ItemHoldsNoteMark(story->GetItems(last + 1), endnote)) ++last;
  if (last != at) FEndPara = ParaOfItem(story->GetItems(last), true);
  bool markBefore = false;
  for (int i = at - 1; i >= 0 && !markBefore; --i) markBefore = ItemHoldsNoteMark(story->GetItems(i), endnote);
  // Text before the first note mark belongs to the first note.
  if (!markBefore && at > 0) FStartPara = ParaOfItem(story->GetItems(0), false);
}

double TKDNFootnoteItem::Height() {
  TKDNLogParas *story = StoryOf(FStartPara);
  if (!story || !FEndPara) return 0.0;
  double h = 0.0;
  const int last = std::min<int>(FEndPara->RootIndex(), story->Count() - 1);
  for (int i = FStartPara->RootIndex(); i <= last; ++i) h += story->GetItems(i)->PixHeight();
  return h;
}

TKDNFootnoteItem *TKDNFootnotesList::Add() {
  FLastAdded = AddNew(std::make_unique<TKDNFootnoteItem>());
  return FLastAdded;
}

// The list takes ownership, so the caller must not delete the note afterwards.
TKDNFootnoteItem *TKDNFootnotesList::Add(TKDNFootnoteItem *AFootnote) {
  FLastAdded = AddNew(std::unique_ptr<TKDNFootnoteItem>(AFootnote));
  return FLastAdded;
}

TKDNFootnoteItem *TKDNFootnotesList::Insert(int AIndex) {
  auto item = std::make_unique<TKDNFootnoteItem>();
  // The pointer is taken before the move, which leaves item empty.
  FLastAdded = item.get();
  TKDNObjectList<TKDNFootnoteItem>::Insert(AIndex, std::move(item));
  return FLastAdded;
}

TKDNFootnoteItem *TKDNFootnotesList::FindByFileId(Integer AFileId) const {
  for (const auto &item : *this)
    if (item->FFileId == AFileId) return item.get();
  return nullptr;
}

TKDNLogPara *TKDNFootnotesList::FirstPara() const {
  return Count() ? First()->StartPara() : nullptr;
}

TKDNLogPara *TKDNFootnotesList::LastPara() const {
  return Count() ? Last()->EndPara() : nullptr;
}

// Gives each note its place in the list and the number of automatically marked notes before it.
// Three notes with a custom mark on the second get (0, 0), (1, 1) and (2, 1). Run it again after
// the list or a custom mark changes.
void TKDNFootnotesList::Reindex() {
  Integer shown = 0;
  for (int i = 0; i < Count(); ++i) {
    TKDNFootnoteItem *note = Items(i);
    note->SetIndex(i, shown);
    if (!note->FCustomMark) ++shown;
  }
}

}  // namespace kdn
