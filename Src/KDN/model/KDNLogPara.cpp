/*
 * Implements a document paragraph as a list of character runs with 1-based text positions, and the
 * editing, reading and navigation on top of it. A typical edit checks its position with
 * CheckedTextPos, turns it into a run index or splits a run there, adds runs, lets DoInheritCHPX
 * give them the look of the run before them, and ends in Changed. Bookmarks, comments, permissions
 * and form fields live among the runs as linked markers, and a selection object records their
 * first and last one. Shared styles, hyperlinks and bookmarks come from the root data, which is
 * reached through the owning list and may be absent.
 */
#include "model/KDNLogPara.h"

#include <algorithm>
#include <vector>

#include "foundation/KDNErrors.h"
#include "foundation/KDNHTMLUtils.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogPos.h"
#include "model/KDNLogSelection.h"
#include "model/KDNLogTable.h"
#include "model/KDNPhyRow.h"
#include "rtl/StringList.h"

namespace kdn {

namespace {

// Four spaces stand for an empty form field so that it can be seen and clicked.
const String &EmptyFormFieldText() {
  // One string is made on first use and shared, so the returned reference stays valid for every
  // caller.
  static const String S = u"    ";
  return S;
}

// These are the kinds whose text may grow in place: AppendPlainText and InsertText extend such a
// run instead of making a new one.
bool IsEditableKind(const TKDNCharRun *ACR) {
  if (!ACR) return false;
  const TKDNCharRunType t = ACR->Type_();
  return t == acrtText || t == acrtHyperlink || t == acrtSimpleField;
}

// A missing record and an empty one count as the same, which lets AppendPlainText join text across
// the two.
bool HasProps(const TKDNCHPX *ACHPX) {
  return ACHPX && ACHPX->Count() > 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The scratch records of the list item base
// ---------------------------------------------------------------------------------------------

TKDNCHPX *TKDNLogParaItem::GetTempCHPX() const {
  // The record belongs to the root data and is shared by the paragraphs below it, so a caller must
  // not free it or keep values there for later.
  if (!FParas || !FParas->RootData()) return nullptr;
  return FParas->RootData()->FTempCHPX.get();
}

TKDNPAPX *TKDNLogParaItem::GetTempPAPX() const {
  if (!FParas || !FParas->RootData()) return nullptr;
  return FParas->RootData()->FTempPAPX.get();
}

// ---------------------------------------------------------------------------------------------
// Construction and lifecycle
// ---------------------------------------------------------------------------------------------

TKDNLogPara::TKDNLogPara(TKDNLogParas *AOwner, TKDNLogParaIterator *AIterator) : FIterator(AIterator) {
  // The owner must be set before RootData is called, since the root is reached through it. Without
  // a root the paragraph still gets its property and run lists, only with no defaults behind them.
  FParas = AOwner;
  TKDNRootData *root = RootData();
  FPAPX = std::make_unique<TKDNPAPX>(root ? root->FMasterPAP : nullptr);
  FCharRuns = std::make_unique<TKDNCharRuns>(root);
  if (root) FCharRuns->FDeleteCREvent = root->FDeleteCREvent;
  FCharRuns->SetOwnerPara(this);
  FireDirty();
}

TKDNLogPara::~TKDNLogPara() {
  // Only frees: the runs must not report their end to a list that may be half gone, and the
  // section record was handed on (or not) by the list's delete operation.
  if (FCharRuns) FCharRuns->ClearEvents();
  FFind.reset();
  FCharRuns.reset();
  FSEP.reset();
  FGraphics.reset();
  FFrame.reset();
  FRows.reset();
  FPAPX.reset();
}

TKDNRootData *TKDNLogPara::RootData() const {
  return FParas ? FParas->RootData() : nullptr;
}

// Does nothing for a paragraph without a list or a list without a handler.
void TKDNLogPara::FireDirty() {
  if (FParas && FParas->OnDirtyPara()) FParas->OnDirtyPara()(this);
}

// The usual last step of an edit. The find data is dropped before the handler runs, so a handler
// that searches cannot meet results from the old text.
void TKDNLogPara::Changed() {
  InvalidateFind();
  FireDirty();
}

// Empties the paragraph for reuse; the property and row objects stay in place, so pointers to them
// remain valid. No dirty event is fired here, which leaves the notice to the caller.
void TKDNLogPara::Clear() {
  FCharRuns->Clear();
  if (FPAPX) {
    FPAPX->Clear();
    FPAPX->SetNumbering(nullptr);
  }
  FSEP.reset();
  FGraphics.reset();
  FFind.reset();
  // The name, the number text and the mark revision share this block and go together.
  FRare.reset();
  if (FRows) FRows->Clear();
}

// Leaves the paragraph with no run at all, and takes its tab stops too. SetPlainText adds the run
// and sends the notice afterwards.
void TKDNLogPara::ClearText() {
  FCharRuns->Clear();
  if (FPAPX) FPAPX->RemoveTabStops();
  InvalidateFind();
}

// The result is exactly one run, also for an empty string, and Empty still reports such a
// paragraph as empty. The run does not take on the look of a neighbour.
void TKDNLogPara::SetPlainText(const String &S) {
  ClearText();
  TKDNCharRun *cr = FCharRuns->Add();
  cr->SetText(S);
  Changed();
}

// The row list is emptied, not freed, so a pointer obtained from Rows stays usable.
void TKDNLogPara::ClearRows() {
  if (FRows) FRows->Clear();
}

void TKDNLogPara::ClearSEP() {
  FSEP.reset();
}

// Ownership passes to the caller, and the paragraph is left without a section record.
TKDNSEP *TKDNLogPara::ExtractSEP() {
  return FSEP.release();
}

// With AAssignText false the runs and the pilcrow stay as they are. Paragraph properties and the
// section record are replaced only when the source has them, whereas the mark revision is replaced
// in any case, also by none.
void TKDNLogPara::Assign(TKDNLogPara *APara, bool AAssignText) {
  if (!APara || APara == this) return;
  TKDNRootData *root = RootData();
  TKDNRootData *srcRoot = APara->RootData();
  if (AAssignText) {
    FCharRuns->Assign(APara->FCharRuns.get());
    FPilcrow = APara->FPilcrow;
  }
  if (APara->FPAPX) {
    AddPAPX();
    // Both style lists are passed because the two paragraphs may belong to different documents.
    FPAPX->Assign(APara->FPAPX.get(), root ? root->FStyles : nullptr, srcRoot ? srcRoot->FStyles : nullptr);
    if (TKDNTabStops *src = APara->FPAPX->GetTabStops(); src && src->Count() > 0) {
      TKDNTabStops *dst = FPAPX->AddTabStops(root ? root->FDOP : nullptr);
      // The comparison keeps a tab stop list from being assigned to itself.
      if (dst && dst != src) dst->Assign(src);
    }
  }
  if (APara->FSEP) {
    if (!FSEP) FSEP = std::make_unique<TKDNSEP>(APara->FSEP->FMasterSEP, root ? root->FDOP : nullptr);
    FSEP->Assign(APara->FSEP.get());
  }
  TKDNRevisionData *mark = APara->MarkRevision();
  SetMarkRevision(mark ? mark->Clone() : nullptr);
  // The content control the paragraph stands in (kept as a file gave it).
  FContentControl = APara->FContentControl;
  AssignGraphics(APara, AAssignText);
  InvalidateFind();
}

TKDNLogParaItem *TKDNLogPara::Clone(TKDNLogParas *AParas) {
  TKDNLogPara *p = AParas->_Add();
  p->Assign(this, true);
  p->FContentControl = FContentControl;
  return p;
}

// Copies the properties and the text from the first position up to, not including, the second: 3
// and 6 copy the characters 3, 4 and 5. A missing position stands for the start or the end of the
// paragraph, and an empty range gives a copy without text.
TKDNLogParaItem *TKDNLogPara::Clone(TKDNLogParas *AParas, TKDNLogPos *ALogPos1, TKDNLogPos *ALogPos2) {
  TKDNLogPara *p = AParas->_Add();
  p->Assign(this, false);
  p->FPilcrow = FPilcrow;
  const Integer cp1 = ALogPos1 ? ALogPos1->CharPos() : 1;
  const Integer cp2 = ALogPos2 ? ALogPos2->CharPos() : EndOfParaPos();
  if (cp2 <= cp1) return p;
  TKDNCharRun *cr1 = FCharRuns->FindAbsolute(cp1, true);
  TKDNCharRun *cr2 = FCharRuns->FindAbsolute(cp2 - 1, true);
  if (!cr1 || !cr2) return p;
  TKDNCharRuns *dst = p->FCharRuns.get();
  // Takes a half-open range and trims it to the run. An atom cannot be cut, so it is copied whole.
  auto copyPart = [&](TKDNCharRun *ACR, Integer AFrom, Integer ATo) {
    if (ACR->IsAtom()) {
      dst->Add(ACR->Clone());
      return;
    }
    AFrom = std::max(AFrom, ACR->StartPos());
    ATo = std::min(ATo, ACR->GetEndPos());
    dst->Add(ACR->Clone(AFrom, ATo));
  };
  if (cr1 == cr2) {
    copyPart(cr1, cp1, cp2);
  } else {
    copyPart(cr1, cp1, cr1->GetEndPos());
    // Runs strictly between the two ends are copied whole; only the outer two may need cutting.
    for (Integer i = cr1->Index() + 1; i < cr2->Index(); ++i) dst->Add(FCharRuns->GetItems(i)->Clone());
    copyPart(cr2, cr2->StartPos(), cp2);
  }
  return p;
}

// ---------------------------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------------------------

Integer TKDNLogPara::Count() const {
  return FCharRuns->Count();
}

TKDNCharRun *TKDNLogPara::GetItems(Integer I) const {
  return FCharRuns->GetItems(I);
}

TKDNCharRun *TKDNLogPara::CRFirst() const {
  return FCharRuns->Count() > 0 ? FCharRuns->GetItems(0) : nullptr;
}

TKDNCharRun *TKDNLogPara::CRLast() const {
  return FCharRuns->Count() > 0 ? FCharRuns->GetItems(FCharRuns->Count() - 1) : nullptr;
}

TKDNCHPX *TKDNLogPara::LastCHPX() const {
  TKDNCharRun *cr = CRLast();
  return cr ? cr->CHPX() : nullptr;
}

Integer TKDNLogPara::EndOfParaPos() {
  return FCharRuns->EndOfParaPos();
}

// As positions start at 1, the last position of the last run is the length: runs at 1 to 3 and 4
// to 7 give 7. Without runs it is 0, which makes 1 the only valid text position.
Integer TKDNLogPara::Len() {
  TKDNCharRun *cr = CRLast();
  return cr ? cr->GetLastPos() : 0;
}

Integer TKDNLogPara::TextLength() {
  return FCharRuns->TextLength();
}

String TKDNLogPara::GetText() {
  String s;
  for (int i = 0; i < FCharRuns->Count(); ++i) s += FCharRuns->GetItems(i)->GetText();
  return s;
}

String TKDNLogPara::GetPlainText() {
  String s;
  for (int i = 0; i < FCharRuns->Count(); ++i) s += FCharRuns->GetItems(i)->GetPlainText();
  return s;
}

// What the page shows before a list paragraph's text: the number text made by the layout, or for
// a bullet a plain text bullet by its level (the level's own character is often a code of a symbol
// font, which means nothing as text), and the level's suffix.
String TKDNLogPara::ListLabelText() const {
  TKDNNumbering *level = FPAPX ? FPAPX->GetStyledNumbering() : nullptr;
  if (!level) return String();
  static constexpr Char kBullets[3] = {u'\u2022', u'\u25E6', u'\u25AA'};
  // The three signs repeat every three levels: level 4 takes the one at index 1, as level 1 does.
  // Clamping keeps the index inside the array for levels outside 0 to 8.
  String label = level->FStyle == anstBullet ? String(1, kBullets[std::clamp(level->FLevel, 0, 8) % 3]) : NumbText();
  // Leaves before the suffix is added, so a paragraph without a number does not start with a stray
  // tab or blank.
  if (label.empty()) return label;
  if (level->FSuffix == 0) label += u'\t';
  if (level->FSuffix == 1) label += u' ';
  return label;
}

String TKDNLogPara::GetFileText() {
  String s;
  AppendFileText(s);
  return s;
}

namespace {
// The text a run gives the file text, or nil for a kind that gives none.
bool GivesFileText(TKDNCharRunType AType) {
  switch (AType) {
    case acrtText:
    case acrtHyperlink:
    // A field's shown value is text of the document (a page number read from a file).
    case acrtSimpleField:
    // A note's reference mark as shown.
    case acrtFootnote:
    case acrtFootnoteRef:
      return true;
    default:
      return false;
  }
}
}  // namespace

void TKDNLogPara::AppendFileText(String &AText) {
  const String label = ListLabelText();
  // A first pass adds up the expected size so that the buffer grows at most once for the text.
  // Kinds that add nothing are counted as one, which only leaves a little room to spare.
  size_t length = AText.size() + label.size();
  for (int i = 0; i < FCharRuns->Count(); ++i) {
    TKDNCharRun *cr = FCharRuns->GetItems(i);
    // A line or page break gives CR LF.
    length += GivesFileText(cr->Type_()) ? static_cast<size_t>(cr->Len()) : cr->Type_() == acrtBreak ? 2 : 1;
  }
  // The text's block is counted against the load's budget as it is taken, as every string's is.
  if (length > AText.capacity()) AText.reserve(length);
  // The text is appended to what the caller already has, so many paragraphs can be gathered in one
  // buffer.
  AText += label;
  for (int i = 0; i < FCharRuns->Count(); ++i) {
    TKDNCharRun *cr = FCharRuns->GetItems(i);
    const TKDNCharRunType type = cr->Type_();
    // The raw text serves only when no text transform is set; with one, the shown text differs and
    // has to come from GetText below.
    if (type == acrtText && !(cr->CHPX() && cr->CHPX()->FTextTransform))
      AText += cr->RawText();  // as shown, without a copy of its own
    else if (GivesFileText(type))
      AText += cr->GetText();
    else if (type == acrtTab)
      AText += u'\t';
    else if (type == acrtBreak)
      // Line and page breaks end a line; words on either side stay apart.
      AText += cr->GetPlainText();
  }
}

String TKDNLogPara::AsPlainText(Integer ACharPos1, Integer ACharPos2) {
  // Both ends included: a last position just before the first is the empty range there.
  ACharPos1 = CheckedTextPos(ACharPos1);
  // Tested before the second position is checked, since the empty range at the start is written as
  // 1 and 0, and 0 would be refused.
  if (ACharPos2 == ACharPos1 - 1) return String();
  ACharPos2 = CheckedTextPos(ACharPos2);
  if (ACharPos2 < ACharPos1) throw Exception(u"Invalid char pos");
  TKDNCharRun *cr1 = FCharRuns->FindAbsolute(ACharPos1, true);
  TKDNCharRun *cr2 = FCharRuns->FindAbsolute(ACharPos2, true);
  if (!cr1 || !cr2 || ACharPos2 < ACharPos1) return String();
  auto part = [](TKDNCharRun *ACR, Integer AFrom, Integer ATo) {  // both included
    const String t = ACR->GetText();
    // Clamping keeps the cut inside the text when its length differs from the positions the run
    // takes up. For "hello" starting at 4, the range 5 to 6 gives a = 1 and b = 3, hence "el".
    const Integer a = std::clamp<Integer>(AFrom - ACR->StartPos(), 0, static_cast<Integer>(t.size()));
    const Integer b = std::clamp<Integer>(ATo - ACR->StartPos() + 1, a, static_cast<Integer>(t.size()));
    return t.substr(a, b - a);
  };
  if (cr1 == cr2) return part(cr1, ACharPos1, ACharPos2);
  String s = part(cr1, ACharPos1, cr1->GetLastPos());
  for (Integer i = cr1->Index() + 1; i < cr2->Index(); ++i) s += FCharRuns->GetItems(i)->GetText();
  s += part(cr2, cr2->StartPos(), ACharPos2);
  return s;
}

// Returns what stands before the position and leaves out the character at it; AsPlainTextRight
// starts with that character. For "abcdef" at 3 they give "ab" and "cdef".
String TKDNLogPara::AsPlainTextLeft(Integer ACharPos) {
  ACharPos = CheckedTextPos(ACharPos);
  TKDNCharRun *cr = FCharRuns->FindAbsolute(ACharPos, true);
  if (!cr) return String();
  String s;
  for (Integer i = 0; i < cr->Index(); ++i) s += FCharRuns->GetItems(i)->GetPlainText();
  const String t = cr->GetPlainText();
  const Integer n = std::clamp<Integer>(ACharPos - cr->StartPos(), 0, static_cast<Integer>(t.size()));
  return s + t.substr(0, n);
}

String TKDNLogPara::AsPlainTextRight(Integer ACharPos) {
  ACharPos = CheckedTextPos(ACharPos);
  TKDNCharRun *cr = FCharRuns->FindAbsolute(ACharPos, true);
  if (!cr) return String();
  const String t = cr->GetPlainText();
  const Integer n = std::clamp<Integer>(ACharPos - cr->StartPos(), 0, static_cast<Integer>(t.size()));
  String s = t.substr(n);
  for (Integer i = cr->Index() + 1; i < FCharRuns->Count(); ++i) s += FCharRuns->GetItems(i)->GetPlainText();
  return s;
}

// Returns 0 where no run covers the position, as at the end of the paragraph; CharAtPos answers 13
// there instead.
Char TKDNLogPara::GetChar(Integer P) {
  P = CheckedTextPos(P);
  TKDNCharRun *cr = FCharRuns->FindAbsolute(P, true);
  if (!cr || P < cr->StartPos() || P > cr->GetLastPos()) return 0;
  return cr->CPGetChar(P);
}

// The paragraph end reads as a carriage return, so a caller stepping through the text meets a
// character there too.
Char TKDNLogPara::CharAtPos(Integer CP) {
  CP = CheckedTextPos(CP);
  TKDNCharRun *cr = FCharRuns->FindAbsolute(CP, true);
  if (cr && CP < EndOfParaPos() && CP >= cr->StartPos() && CP <= cr->GetLastPos()) return cr->CPGetChar(CP);
  return 13;
}

// May be null also inside text, since a run need not have properties of its own.
TKDNCHPX *TKDNLogPara::CHPXAtPos(Integer CP) {
  CP = CheckedTextPos(CP);
  TKDNCharRun *cr = FCharRuns->FindAbsolute(CP, true);
  return cr ? cr->CHPX() : nullptr;
}

// True without runs or with one run of no length. Two runs count as content even if both have no
// length.
bool TKDNLogPara::Empty() const {
  const int n = FCharRuns->Count();
  return n == 0 || (n == 1 && FCharRuns->GetItems(0)->Len() == 0);
}

// Differs from Empty: a paragraph without runs gives false, and a lone break, linked marker, field
// character or instruction text gives true whatever length it has.
bool TKDNLogPara::IsZeroLength() const {
  if (FCharRuns->Count() != 1) return false;
  TKDNCharRun *cr = FCharRuns->GetItems(0);
  switch (cr->Type_()) {
    case acrtBreak:
    case acrtLinked:
    case acrtFldChar:
    case acrtInstrText:
      return true;
    default:
      return cr->Len() == 0;
  }
}

// Tabs, breaks and linked markers do not count as text, and the listed kinds count only if GetText
// returns something.
bool TKDNLogPara::HasText() const {
  for (int i = 0; i < FCharRuns->Count(); ++i) {
    TKDNCharRun *cr = FCharRuns->GetItems(i);
    switch (cr->Type_()) {
      case acrtText:
      case acrtGraphic:
      case acrtPicture:
      case acrtHyperlink:
      case acrtSimpleField:
      case acrtFootnote:
      case acrtFootnoteRef:
        if (!cr->GetText().empty()) return true;
        break;
      default:
        break;
    }
  }
  return false;
}

// Looks at the last run only, so a page break followed by another run is not reported.
bool TKDNLogPara::HasPageBreak() const {
  TKDNCharRun *cr = CRLast();
  return cr && cr->IsPageBreak();
}

TKDNTableCell *TKDNLogPara::Cell() const {
  return FParas ? FParas->Cell() : nullptr;
}

Integer TKDNLogPara::RootIndex() const {
  // For a paragraph in a cell of the table at root index 4 this gives 4, however deep the tables
  // are nested. If the climb stops early, the index of the outermost item reached is returned.
  if (!FParas) return Index();
  TKDNLogParas *root = FParas->RootParas();
  if (!root || root == FParas) return Index();
  // Climb through the enclosing cells until the item that stands in the root list.
  const TKDNLogParaItem *item = this;
  TKDNLogParas *list = FParas;
  while (list && list != root) {
    TKDNLogParaItem *outer = OuterItemOf(list);
    if (!outer) break;
    item = outer;
    list = outer->Paras();
  }
  return item->Index();
}

TKDNPhyRows *TKDNLogPara::Rows() const {
  // The row list is made on first request, even through a const paragraph. PixHeight and PixWidth
  // test FRows directly, so measuring a paragraph does not create one.
  if (!FRows) FRows = std::make_unique<TKDNPhyRows>();
  return FRows.get();
}

TKDNLogPara::TRare::TRare() = default;
TKDNLogPara::TRare::~TRare() = default;

namespace {
// Name and NumbText return references, so the empty answer needs a string that outlives the call.
const String kNoText;

// One of a paragraph's rare texts set; the block that holds them is made for the first one that
// is not empty.
template <class TRare>
void SetRareText(std::unique_ptr<TRare> &ARare, String TRare::*AText, const String &AValue) {
  if (!ARare && AValue.empty()) return;
  if (!ARare) ARare = std::make_unique<TRare>();
  (*ARare).*AText = AValue;
}
}  // namespace

const String &TKDNLogPara::Name() const {
  return FRare ? FRare->Name : kNoText;
}

void TKDNLogPara::SetName(const String &AValue) {
  SetRareText(FRare, &TRare::Name, AValue);
}

const String &TKDNLogPara::NumbText() const {
  return FRare ? FRare->NumbText : kNoText;
}

void TKDNLogPara::SetNumbText(const String &AValue) {
  SetRareText(FRare, &TRare::NumbText, AValue);
}

TKDNRevisionData *TKDNLogPara::MarkRevision() const {
  return FRare ? FRare->MarkRevision.get() : nullptr;
}

// Takes ownership and frees any earlier revision. Clearing one where the block was never made does
// not create the block.
void TKDNLogPara::SetMarkRevision(std::unique_ptr<TKDNRevisionData> ARevision) {
  if (!FRare && !ARevision) return;
  if (!FRare) FRare = std::make_unique<TRare>();
  FRare->MarkRevision = std::move(ARevision);
}

// Hands the revision to the caller; the block itself stays, with its name and number text.
std::unique_ptr<TKDNRevisionData> TKDNLogPara::TakeMarkRevision() {
  return FRare ? std::move(FRare->MarkRevision) : nullptr;
}

double TKDNLogPara::PixHeight() {
  return FRows ? FRows->Height() : 0.0;
}

double TKDNLogPara::PixWidth() {
  return FRows ? FRows->Width() : 0.0;
}

TKDNTabStops *TKDNLogPara::GetTabStops() const {
  return FPAPX ? FPAPX->GetTabStops() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Navigation
// ---------------------------------------------------------------------------------------------

TKDNLogPara *TKDNLogPara::First() {
  // Walking the document is left to the iterator, so a paragraph built without one has no
  // neighbours in First, Last, Next, Prev, NextRow and PrevRow.
  return FIterator ? FIterator->FirstPara() : nullptr;
}

TKDNLogPara *TKDNLogPara::Last() {
  return FIterator ? FIterator->LastPara() : nullptr;
}

TKDNLogPara *TKDNLogPara::Next() {
  return FIterator ? FIterator->NextPara(this) : nullptr;
}

TKDNLogPara *TKDNLogPara::Prev() {
  return FIterator ? FIterator->PrevPara(this) : nullptr;
}

TKDNLogPara *TKDNLogPara::NextRow() {
  return FIterator ? FIterator->NextRow(this) : nullptr;
}

TKDNLogPara *TKDNLogPara::PrevRow() {
  return FIterator ? FIterator->PrevRow(this) : nullptr;
}

// The iterator may step into another list, such as that of a cell; a neighbour is accepted only if
// it has the same owner.
TKDNLogPara *TKDNLogPara::NextInParas() {
  TKDNLogPara *p = Next();
  return p && p->Paras() == FParas ? p : nullptr;
}

TKDNLogPara *TKDNLogPara::PrevInParas() {
  TKDNLogPara *p = Prev();
  return p && p->Paras() == FParas ? p : nullptr;
}

// Searches backwards in the owning list alone, without the iterator, and passes over items that
// are not paragraphs, such as tables.
TKDNLogPara *TKDNLogPara::Prevpara() {
  if (!FParas) return nullptr;
  for (Integer i = Index() - 1; i >= 0; --i) {
    TKDNLogParaItem *it = FParas->GetItems(i);
    if (it && it->Type_() == alptPara) return static_cast<TKDNLogPara *>(it);
  }
  return nullptr;
}

bool TKDNLogPara::NextIsTable() {
  if (!FParas || Index() < 0 || Index() + 1 >= FParas->Count()) return false;
  return FParas->GetItems(Index() + 1)->Type_() == alptTable;
}

// ---------------------------------------------------------------------------------------------
// Character-property inheritance and the run list's events
// ---------------------------------------------------------------------------------------------

void TKDNLogPara::DoInheritCHPX(TKDNCharRun *ACR) {
  TKDNRootData *root = RootData();
  if (!ACR || !root || !root->FInheritCHPX) return;
  TKDNLogPara *para = this;
  // The look is taken from the run to the left or, for the first run, from the last run of the
  // paragraph before it. The new run must therefore already stand in the list when this is called.
  TKDNCharRun *cr = ACR->Index() > 0 ? FCharRuns->GetItems(ACR->Index() - 1) : nullptr;
  if (!cr) {
    para = Prevpara();
    cr = para ? para->CRLast() : nullptr;
  }
  // Note marks are passed over, back through earlier paragraphs if need be, so that text typed
  // after one does not take on the look of the mark.
  while (cr && (cr->Type_() == acrtFootnote || cr->Type_() == acrtFootnoteRef)) {
    cr = cr->Index() > 0 ? para->FCharRuns->GetItems(cr->Index() - 1) : nullptr;
    if (!cr) {
      para = para->Prevpara();
      cr = para ? para->CRLast() : nullptr;
    }
  }
  if (!cr || cr == ACR || !cr->CHPX()) return;
  // Both facts are noted before AddCHPX, which would otherwise hide whether the run had a record
  // of its own.
  const bool had = ACR->CHPX() != nullptr;
  const bool kept = had && ACR->CHPX()->Find(kdciKeptXml) >= 0;
  TKDNCHPX *own = ACR->AddCHPX();
  own->Inherit(cr->CHPX());
  // What a file's run kept as read (the marks beside it, an equation it is) is that run's own: a run
  // made beside it takes on its look, not those, or a save would write them twice.
  if (!kept) own->Remove(kdciKeptXml);
  // A record made here that ended up empty is taken away again, so the run goes back to having
  // none.
  if (!had && own->Count() == 0) ACR->DeleteCHPX();
}

void TKDNLogPara::DirtyCharRun(TObject *) {
  FireDirty();
}

void TKDNLogPara::CharRunChange(TKDNCharRun *ARun, TKDNCharRunChange AChange) {
  if (FParas && FParas->OnParaChange()) FParas->OnParaChange()(this, ARun, AChange);
}

// ---------------------------------------------------------------------------------------------
// The shared position rules
// ---------------------------------------------------------------------------------------------

TKDNCharRun *TKDNLogPara::FindRun(Integer ACP, bool AExact) const {
  return FCharRuns->FindAbsolute(ACP, AExact);
}

bool TKDNLogPara::IsAtom(TKDNCharRun *ACR) const {
  return ACR && ACR->IsAtom();
}

TKDNCharRun *TKDNLogPara::MakeInsertionPoint(Integer ACP, bool AReturnLeftPart) {
  // Returns the run beside which something can be placed, splitting text when the position lies
  // inside it. For "hello" at 1 to 5 and position 3, the right part is "llo" and the left part
  // "he"; AReturnLeftPart picks between them.
  ACP = CheckedTextPos(ACP);
  // At the start a new run without text is put in front. Indexes read earlier move up by one, so
  // callers must read them after this call.
  if (ACP <= 1) return FCharRuns->Insert(0);
  if (ACP == EndOfParaPos()) {
    TKDNCharRun *cr = FCharRuns->Add();
    DoInheritCHPX(cr);
    return cr;
  }
  TKDNCharRun *cr = FCharRuns->FindAbsolute(ACP, true);
  if (!cr) return nullptr;
  // An atom is never split, so a position within one falls through to the lines below, which
  // return an existing run.
  if (ACP > cr->StartPos() && ACP <= cr->GetLastPos() && !cr->IsAtom()) {
    TKDNCharRun *right = FCharRuns->SplitAndInsert(cr, ACP);
    return AReturnLeftPart ? cr : right;
  }
  if (ACP == cr->StartPos() && AReturnLeftPart && cr->Index() > 0) return FCharRuns->GetItems(cr->Index() - 1);
  return cr;
}

// Where a new single run goes by the insert-at-position rule: its index, and the atom found at
// the position (nil when the position was in editable text, or when no run was found: then the
// index is the list's end).
Integer TKDNLogPara::InsertIndexFor(Integer ACP, TKDNCharRun *&AAtom) {
  AAtom = nullptr;
  // With runs at 1 to 3 and 4 to 8, position 4 gives index 1 whichever of the two is found;
  // position 6 splits the second run and gives index 2.
  TKDNCharRun *cr = FCharRuns->FindAbsolute(ACP, false);
  if (!cr) return FCharRuns->Count();
  if (cr->IsAtom()) {
    AAtom = cr;
    return cr->Index() + 1;
  }
  // At a run's start or end no split is needed; splitting there would only leave an empty run.
  if (ACP <= cr->StartPos()) return cr->Index();
  if (ACP >= cr->GetEndPos()) return cr->Index() + 1;
  return FCharRuns->SplitAndInsert(cr, ACP)->Index();
}

TKDNCharRun *TKDNLogPara::InsertNewRunAt(Integer ACP, const std::function<TKDNCharRun *(Integer AIndex)> &AMake,
                                         bool ATakeAtomCHPX) {
  TKDNCharRun *atom = nullptr;
  const Integer idx = InsertIndexFor(ACP, atom);
  TKDNCharRun *cr = AMake(idx);
  // Next to an atom the new run starts with the atom's properties, when the caller asks for that.
  if (atom && ATakeAtomCHPX) cr->SetCHPX(atom->CHPX());
  Changed();
  return cr;
}

// Cuts a run so that CP1 to CP2, both included, stand in a run of their own, which is returned.
// For a run at 1 to 10 with 4 and 6 it splits at 4 and then at 7. An atom comes back uncut.
TKDNCharRun *TKDNLogPara::SplitAndInsertCR(TKDNCharRun *CR, Integer CP1, Integer CP2) {
  if (!CR || CR->IsAtom()) return CR;
  const bool cutLeft = CP1 > CR->StartPos();
  const bool cutRight = CP2 < CR->GetLastPos();
  if (cutLeft && cutRight) {
    TKDNCharRun *mid = FCharRuns->SplitAndInsert(CR, CP1);
    // The second cut is made in the part returned by the first, since that is where CP2 now lies.
    FCharRuns->SplitAndInsert(mid, CP2 + 1);
    return mid;
  }
  if (cutLeft) return FCharRuns->SplitAndInsert(CR, CP1);
  if (cutRight) FCharRuns->SplitAndInsert(CR, CP2 + 1);
  return CR;
}

// ---------------------------------------------------------------------------------------------
// Appending
// ---------------------------------------------------------------------------------------------

void TKDNLogPara::AppendPlainText(TKDNCHPX *ACHPX, const String &AText) {
  TKDNCharRun *last = CRLast();
  bool into = false;
  // Text joins the last run only if that run can hold more and its properties match; otherwise a
  // new run is added.
  if (last && IsEditableKind(last)) {
    if (ACHPX && last->CHPX())
      into = last->CHPX()->Equal(ACHPX);
    else
      into = !HasProps(ACHPX) && !HasProps(last->CHPX());
  }
  if (into) {
    last->Append(AText);
  } else {
    TKDNCharRun *cr = FCharRuns->Add(ACHPX);
    cr->SetText(AText);
    DoInheritCHPX(cr);
    if (ACHPX) cr->AddCHPX()->Inherit(ACHPX);
  }
  // Appending to the last run moves no position; a new run after it starts where it ends.
  const int n = FCharRuns->Count();
  if (n >= 2) FCharRuns->Sync(n - 2);
  InvalidateFind();
}

void TKDNLogPara::AppendPlainText(const String &AText) {
  // The shared scratch properties apply only when they hold something; otherwise the text is
  // appended as text without properties.
  TKDNCHPX *temp = GetTempCHPX();
  AppendPlainText(HasProps(temp) ? temp : nullptr, AText);
}

// Makes a new run every time, without joining, inheriting or sending a notice, so a caller adding
// runs in bulk has to finish the work itself.
TKDNCharRun *TKDNLogPara::AppendTextUncond(TKDNCHPX *ACHPX, const String &S) {
  TKDNCharRun *cr = FCharRuns->Add(ACHPX);
  cr->SetText(S);
  return cr;
}

void TKDNLogPara::AppendTab(Integer ACount) {
  for (Integer i = 0; i < ACount; ++i) DoInheritCHPX(FCharRuns->AddTab());
  InvalidateFind();
}

TKDNCharRun *TKDNLogPara::AppendBreak(TKDNCharRunBreakType ABreakType) {
  return InsertBreak(ABreakType, KDN_PARA_APPEND_POS);
}

// Takes ownership. The run may be joined to the one before it, so a pointer kept from before the
// call must not be relied on.
void TKDNLogPara::AppendCharRun(std::unique_ptr<TKDNCharRun> ACR) {
  TKDNCharRun *prev = CRLast();
  TKDNCharRun *cr = FCharRuns->Add(std::move(ACR));
  if (prev) FCharRuns->Combine(prev, cr);
  Changed();
}

void TKDNLogPara::Append(TKDNLogPara *Para) {
  if (!Para || Para == this) return;
  const int n = FCharRuns->Count();
  FCharRuns->Append(Para->FCharRuns.get());
  // Only the seam between the old last run and the first added one is examined for joining.
  if (n > 0 && FCharRuns->Count() > n) FCharRuns->Combine2(n - 1, n);
  Changed();
}

void TKDNLogPara::Append(TKDNCharRuns *ARuns) {
  if (!ARuns || ARuns == FCharRuns.get()) return;
  const int n = FCharRuns->Count();
  // The paragraph takes the runs over in one piece; the source list is left empty.
  ARuns->Move(0, FCharRuns.get());
  // Starts one run before the seam so that the old last run can join; for a paragraph that was
  // empty the index is held at 0.
  if (FCharRuns->Count() > n) FCharRuns->Combine(std::max(n - 1, 0), FCharRuns->Count() - 1);
  Changed();
}

void TKDNLogPara::AppendFormattedText(TKDNCHPX *ACHPX, const String &AText) {
  InsertFormattedText(ACHPX, KDN_PARA_APPEND_POS, AText);
}

void TKDNLogPara::AppendFormattedText(const String &AText) {
  InsertFormattedText(nullptr, KDN_PARA_APPEND_POS, AText);
}

TKDNCharRun *TKDNLogPara::AppendField(TKDNCHPX *ACHPX, const String &AText, const String &AInstr) {
  return InsertField(ACHPX, KDN_PARA_APPEND_POS, AText, AInstr);
}

TKDNCharRun *TKDNLogPara::AppendField(const String &AText, const String &AInstr) {
  return InsertField(nullptr, KDN_PARA_APPEND_POS, AText, AInstr);
}

TKDNCharRun *TKDNLogPara::AppendComplexField(const String &AText, const String &ACode) {
  TKDNCharRun *cr = FCharRuns->AddComplexField(AText, ACode);
  Changed();
  return cr;
}

TKDNCharRun *TKDNLogPara::BeginTOC(const String &AText, const String &ACode) {
  TKDNCharRun *cr = FCharRuns->BeginTOC(AText, ACode);
  Changed();
  return cr;
}

TKDNCharRun *TKDNLogPara::EndTOC() {
  TKDNCharRun *cr = FCharRuns->EndTOC();
  Changed();
  return cr;
}

// ---------------------------------------------------------------------------------------------
// Inserting
// ---------------------------------------------------------------------------------------------

// Text positions are 1-based; one past the last character (or KDN_PARA_APPEND_POS) appends. A
// position outside that is a caller's fault: refused as SetCharPos refuses it, never clamped onto
// some other place in the text.
Integer TKDNLogPara::CheckedTextPos(Integer ACP) {
  // Returns the position with KDN_PARA_APPEND_POS turned into a real one. With five characters 1
  // to 6 are valid, while 0 and 7 throw. Callers that drop the result only want the check and pass
  // the append value on.
  const Integer end = Len() + 1;
  if (ACP == KDN_PARA_APPEND_POS) return end;
  if (ACP < 1 || ACP > end) throw Exception(u"Invalid char pos");
  return ACP;
}

void TKDNLogPara::CheckedTextRange(Integer AFirst, Integer ALast) {
  // Compares the converted positions, so KDN_PARA_APPEND_POS ranks as the end of the text. Equal
  // positions are allowed and mean an empty range.
  if (CheckedTextPos(AFirst) > CheckedTextPos(ALast)) throw Exception(u"Invalid char pos");
}

void TKDNLogPara::InsertText(const String &S, Integer ACP, bool) {
  CheckedTextPos(ACP);
  TKDNCharRun *cr = nullptr;
  if (FCharRuns->Count() == 0) {
    cr = FCharRuns->Add();
  } else {
    cr = FCharRuns->FindAbsolute(ACP, true);
    if (!cr) cr = ACP < 1 ? CRFirst() : CRLast();
    // On the border of two runs the text goes to the left one if that can take it, so typing
    // continues the look before the cursor. With runs at 1 to 3 and 4 to 6, position 4 adds at
    // offset 3 of the first.
    if (ACP == cr->StartPos() && cr->Len() > 0 && cr->Index() > 0) {
      TKDNCharRun *prev = FCharRuns->GetItems(cr->Index() - 1);
      if (IsEditableKind(prev)) cr = prev;
    }
  }
  if (cr->IsAtom()) {
    cr = MakeInsertionPoint(ACP, true);
    if (!cr) return;
    // The neighbour returned may be an atom as well, and then a fresh run after it takes the text.
    if (cr->IsAtom()) cr = FCharRuns->Insert(cr->Index() + 1);
  }
  cr->InsertChars(ACP - cr->StartPos(), S);
  Changed();
}

// Places a run without text that has inherited its look. No change notice is sent here: the caller
// fills the run and then reports the change itself.
TKDNCharRun *TKDNLogPara::InsertCharRun(Integer ACP) {
  CheckedTextPos(ACP);
  TKDNCharRun *cr = nullptr;
  if (ACP <= 1) {
    cr = FCharRuns->Insert(0);
  } else if (ACP < EndOfParaPos()) {
    TKDNCharRun *at = FCharRuns->FindAbsolute(ACP, true);
    if (!at) {
      cr = FCharRuns->Add();
    } else if (ACP > at->StartPos() && ACP <= at->GetLastPos() && !at->IsAtom()) {
      // The run is split first and the new one is put at the index of the right half, which places
      // it between the two.
      cr = FCharRuns->Insert(FCharRuns->SplitAndInsert(at, ACP)->Index());
    } else {
      cr = FCharRuns->Insert(ACP > at->GetLastPos() ? at->Index() + 1 : at->Index());
    }
  } else {
    cr = FCharRuns->Add();
  }
  DoInheritCHPX(cr);
  return cr;
}

// The paragraph takes ownership of the run. It goes in as given, without inheriting properties or
// being joined to a neighbour.
TKDNCharRun *TKDNLogPara::InsertCharRun(Integer ACP, std::unique_ptr<TKDNCharRun> ACR) {
  CheckedTextPos(ACP);
  TKDNCharRun *atom = nullptr;
  Integer idx = InsertIndexFor(ACP, atom);
  if (atom) idx = atom->Index();  // a given run goes before the atom at the position
  TKDNCharRun *cr = FCharRuns->Insert(idx, std::move(ACR));
  Changed();
  return cr;
}

void TKDNLogPara::InsertCharRuns(Integer ACP, TKDNCharRuns *ARuns) {
  CheckedTextPos(ACP);
  if (!ARuns || ARuns == FCharRuns.get() || ARuns->Count() == 0) return;
  // The position decides in every case, also when the paragraph holds a single one-character run.
  TKDNCharRun *atom = nullptr;
  Integer idx = InsertIndexFor(ACP, atom);
  // All runs move in one piece: one renumbering of each list, not one per run.
  TKDNIndexObjectList::TItems moved = ARuns->ExtractRange(0, ARuns->Count());
  // The moved runs still name the source list as their parent, which has to be put right before
  // they join this one.
  for (auto &o : moved) static_cast<TKDNCharRun *>(o.get())->FParent = FCharRuns.get();
  FCharRuns->InsertRange(idx, std::move(moved));
  Changed();
}

void TKDNLogPara::InsertPlainText(Integer ACharPos, const String &AText) {
  CheckedTextPos(ACharPos);
  TKDNCharRun *cr = InsertCharRun(ACharPos);
  cr->SetText(AText);
  // Joined to the run on its left when possible, so repeated inserts do not pile up small runs.
  // After this line cr may be gone and is not used again.
  if (cr->Index() > 0) FCharRuns->Combine(FCharRuns->GetItems(cr->Index() - 1), cr);
  Changed();
}

void TKDNLogPara::InsertFileText(Integer ACharPos, const String &AText) {
  CheckedTextPos(ACharPos);
  TKDNLogPara *cur = this;
  Integer pos = ACharPos;
  String pending;
  // Writes the gathered characters as one run and moves the position past them. An append position
  // is left alone, since it keeps meaning the end.
  auto flush = [&]() {
    if (pending.empty()) return;
    cur->InsertPlainText(pos, pending);
    if (pos != KDN_PARA_APPEND_POS) pos += static_cast<Integer>(pending.size());
    pending.clear();
  };
  // "ab", tab, "c", CR, LF, "d" at position 1 puts "ab" at 1, the tab at 3 and "c" at 4, then "d"
  // in a new paragraph. Control characters other than tab and CR are dropped, so CR LF makes one
  // new paragraph, not two.
  for (Char c : AText) {
    if (c == u'\t') {
      flush();
      cur->InsertTab(pos);
      if (pos != KDN_PARA_APPEND_POS) ++pos;
    } else if (c == u'\r') {
      flush();
      if (!cur->FParas) continue;
      TKDNLogPara *next = cur->FParas->Insert(cur->Index() + 1);
      if (!next) continue;
      // A paragraph about to be left without runs is given one before the next takes over.
      if (next->Count() == 0 && cur->Count() == 0) cur->FCharRuns->Add();
      cur = next;
      // From here on the text is added to the new paragraph, so the numeric position of the first
      // one no longer applies.
      pos = KDN_PARA_APPEND_POS;
    } else if (c >= 32) {
      pending += c;
    }
  }
  flush();
  if (cur->Count() == 0) cur->FCharRuns->Add();
}

void TKDNLogPara::InsertFormattedText(TKDNCHPX *ACHPX, Integer ACharPos, const String &AText) {
  CheckedTextPos(ACharPos);
  Integer pos = ACharPos;
  String rest = AText;
  // Each round makes one run: AssignFmtText reads the format codes at the front into its
  // properties and returns the remaining text, of which the part up to the next backslash becomes
  // the run's text.
  while (!rest.empty()) {
    TKDNCharRun *cr = InsertCharRun(pos);
    TKDNCHPX *chpx = cr->AddCHPX();
    if (ACHPX) chpx->Merge(ACHPX);
    DoInheritCHPX(cr);
    rest = chpx->AssignFmtText(rest);
    // A piece without codes or inherited properties should not keep an empty record.
    cr->DeleteCHPXIfEmpty();
    String piece;
    const size_t bs = rest.find(u'\\');
    if (bs == String::npos) {
      piece = rest;
      rest.clear();
    } else {
      piece = rest.substr(0, bs);
      rest = rest.substr(bs);
    }
    cr->SetText(piece);
    if (pos != KDN_PARA_APPEND_POS) pos += static_cast<Integer>(piece.size());
  }
  Changed();
}

void TKDNLogPara::InsertFormattedText(Integer ACharPos, const String &AText) {
  CheckedTextPos(ACharPos);
  InsertFormattedText(nullptr, ACharPos, AText);
}

TKDNCharRun *TKDNLogPara::InsertTab(Integer ACharPos) {
  CheckedTextPos(ACharPos);
  TKDNCharRun *cr = InsertNewRunAt(
      ACharPos, [this](Integer I) { return FCharRuns->InsertTab(I); }, true);
  DoInheritCHPX(cr);
  return cr;
}

TKDNCharRun *TKDNLogPara::InsertBreak(TKDNCharRunBreakType ABreakType, Integer ACharPos) {
  CheckedTextPos(ACharPos);
  TKDNCharRun *atom = nullptr;
  // The atom is asked for so that the tab case can move the index; for any other atom the break
  // goes after it.
  Integer idx = InsertIndexFor(ACharPos, atom);
  // A break typed at a tab goes before it; appended (past the end) it still goes last.
  if (atom && atom->Type_() == acrtTab && ACharPos <= atom->StartPos()) idx = atom->Index();
  TKDNCharRun *cr = FCharRuns->InsertBreak(ABreakType, idx);
  DoInheritCHPX(cr);
  Changed();
  return cr;
}

TKDNCharRunFootnote *TKDNLogPara::InsertFootnote(Integer ACharPos) {
  CheckedTextPos(ACharPos);
  auto *cr = static_cast<TKDNCharRunFootnote *>(InsertNewRunAt(
      ACharPos, [this](Integer I) { return FCharRuns->InsertFootnote(I); }, true));
  DoInheritCHPX(cr);
  return cr;
}

TKDNCharRunFootnote *TKDNLogPara::InsertFootnoteRef(Integer ACharPos) {
  CheckedTextPos(ACharPos);
  auto *cr = static_cast<TKDNCharRunFootnote *>(InsertNewRunAt(
      ACharPos, [this](Integer I) { return FCharRuns->InsertFootnoteRef(I); }, true));
  DoInheritCHPX(cr);
  return cr;
}

// Copies the source text from the first position up to, not including, the second. Nothing happens
// if the range is empty or this paragraph has no runs.
void TKDNLogPara::Insert(Integer ADestCharPos, TKDNLogPara *ASrcPara, Integer ASrcCharPos1, Integer ASrcCharPos2) {
  ADestCharPos = CheckedTextPos(ADestCharPos);
  if (!ASrcPara) return;
  ASrcPara->CheckedTextRange(ASrcCharPos1, ASrcCharPos2);
  ASrcCharPos1 = ASrcPara->CheckedTextPos(ASrcCharPos1);
  ASrcCharPos2 = ASrcPara->CheckedTextPos(ASrcCharPos2);
  if (FCharRuns->Count() == 0 || !FCharRuns->FindAbsolute(ADestCharPos, false)) return;
  if (ASrcCharPos2 <= ASrcCharPos1) return;
  // Copies are made first, so that the source may be this paragraph.
  TKDNCharRun *a = ASrcPara->MakeInsertionPoint(ASrcCharPos1, false);
  TKDNCharRun *b = ASrcPara->MakeInsertionPoint(ASrcCharPos2, true);
  std::vector<std::unique_ptr<TKDNCharRun>> copies;
  if (a && b) {
    for (Integer i = a->Index(); i <= b->Index(); ++i) {
      TKDNCharRun *src = ASrcPara->FCharRuns->GetItems(i);
      std::unique_ptr<TKDNCharRun> n = FCharRuns->CreateSame(src);
      n->Assign(src);
      copies.push_back(std::move(n));
    }
  }
  // Joins the pieces left by the splits again. When source and destination are the same paragraph,
  // the call near the end does it instead.
  if (ASrcPara != this) ASrcPara->FCharRuns->Combine2();
  if (copies.empty()) return;
  TKDNCharRun *d = MakeInsertionPoint(ADestCharPos, true);
  Integer idx = d ? d->Index() + 1 : FCharRuns->Count();
  // At the start the copies go before the run returned; elsewhere that run is the left part and
  // they follow it.
  if (ADestCharPos <= 1) idx = d ? d->Index() : 0;
  for (auto &c : copies) FCharRuns->Insert(idx++, std::move(c));
  FCharRuns->Combine2();
  Changed();
}

void TKDNLogPara::Insert(Integer ADestCharPos, TKDNLogSelection *ASelection) {
  CheckedTextPos(ADestCharPos);
  TKDNLogPara *p1 = nullptr;
  TKDNLogPara *p2 = nullptr;
  Integer cp1 = 0;
  Integer cp2 = 0;
  // Only a selection within a single paragraph is inserted; one that spans several is ignored.
  if (!SelectionEnds(ASelection, p1, cp1, p2, cp2) || p1 != p2) return;
  Insert(ADestCharPos, p1, cp1, cp2);
}

// ---------------------------------------------------------------------------------------------
// Fields, markers, hyperlinks
// ---------------------------------------------------------------------------------------------

TKDNCharRun *TKDNLogPara::InsertField(TKDNCHPX *ACHPX, Integer ACP, const String &AText, const String &AInstr) {
  CheckedTextPos(ACP);
  auto field = std::make_unique<TKDNSimpleField>(AInstr, asftMergeField);
  TKDNCharRun *at = ACP == KDN_PARA_APPEND_POS ? nullptr : FCharRuns->FindAbsolute(ACP, true);
  TKDNCharRunSimpleField *cr = at ? FCharRuns->InsertSimpleField(ACHPX, field.release(), true, at->Index() + 1)
                                  : FCharRuns->AddSimpleField(ACHPX, field.release(), true);
  cr->SetText(AText);
  DoInheritCHPX(cr);
  Changed();
  return cr;
}

namespace {

// Both ends name the same paragraph for now. The runs are filled in by the caller, since the
// markers do not exist yet.
std::unique_ptr<TKDNFieldSelectionImpl> NewSelection(TKDNLogPara *APara) {
  auto sel = std::make_unique<TKDNFieldSelectionImpl>();
  sel->SetFirstPara(APara);
  sel->SetLastPara(APara);
  return sel;
}

}  // namespace

TKDNComment *TKDNLogPara::AppendComment(TKDNCHPX *ACHPX, const String &AAuthor, const String &AText) {
  auto sel = NewSelection(this);
  // The plain pointer is kept because the selection moves into the comment, yet its runs can only
  // be set once the marker is made.
  TKDNFieldSelectionImpl *s = sel.get();
  auto owned = std::make_unique<TKDNComment>(std::move(sel));
  TKDNComment *comment = owned.get();
  comment->SetAuthor(AAuthor);
  comment->Text()->SetText(AText);
  TKDNCharRunLinked *cr = FCharRuns->AddLinked(ACHPX, owned.release(), acrltComment);
  DoInheritCHPX(cr);
  // One marker is both first and last until EndComment adds its partner, possibly in a later
  // paragraph.
  s->SetFirstRun(cr);
  s->SetLastRun(cr);
  Changed();
  return comment;
}

TKDNPermission *TKDNLogPara::AppendPermission(TKDNPermissions *AStore, const String &AId) {
  // Without a store there is nothing to hold the permission, so no marker is added either.
  if (!AStore) return nullptr;
  auto sel = NewSelection(this);
  TKDNFieldSelectionImpl *s = sel.get();
  TKDNPermission *perm = AStore->Add(AId, std::move(sel));
  TKDNCharRunLinked *cr = FCharRuns->AddLinked(nullptr, perm, acrltPermission);
  DoInheritCHPX(cr);
  s->SetFirstRun(cr);
  s->SetLastRun(cr);
  Changed();
  return perm;
}

TKDNComment *TKDNLogPara::AppendComment(const String &AAuthor, const String &AText) {
  return AppendComment(nullptr, AAuthor, AText);
}

TKDNComment *TKDNLogPara::AppendComment(TKDNCHPX *ACHPX, const String &AAuthor, TStringList *AStrings) {
  return AppendComment(ACHPX, AAuthor, AStrings ? AStrings->Text() : String());
}

TKDNComment *TKDNLogPara::AppendComment(const String &AAuthor, TStringList *AStrings) {
  return AppendComment(nullptr, AAuthor, AStrings);
}

namespace {

// Closes a range begun in an earlier paragraph: the partner of its begin marker ends it here.
void EndRangeIn(TKDNLogPara *APara, TKDNFieldSelection *ASelection) {
  auto *sel = dynamic_cast<TKDNFieldSelectionImpl *>(ASelection);
  // A range whose begin marker was never set cannot be closed, and the call then changes nothing.
  if (!sel || !sel->FirstRun()) return;
  sel->SetLastPara(APara);
  // The partner is made from the begin marker but added to the runs of the paragraph given here,
  // which is how a range can span paragraphs.
  TKDNCharRunLinked *cr = sel->FirstRun()->AddNext(nullptr, APara->Runs());
  sel->SetLastRun(cr);
  APara->DoInheritCHPX(cr);
  APara->InvalidateFind();
  APara->DirtyCharRun(APara);
}

}  // namespace

void TKDNLogPara::EndComment(TKDNComment *AComment) {
  if (AComment) EndRangeIn(this, AComment->Selection());
}

void TKDNLogPara::EndPermission(TKDNPermission *APermission) {
  if (APermission) EndRangeIn(this, APermission->Selection());
}

// Names are unique across the root data. A duplicate is reported as error 4100 if an error list
// exists, and null is returned, which the inserting methods pass on without adding a marker.
TKDNBookmark *TKDNLogPara::NewBookmark(const String &AName) {
  TKDNRootData *root = RootData();
  if (!root || !root->FBookmarks) return nullptr;
  if (root->FBookmarks->Find(AName)) {
    if (root->FErrors) root->FErrors->Error(AName, 4100);
    return nullptr;
  }
  return root->FBookmarks->Add(AName, NewSelection(this));
}

TKDNBookmark *TKDNLogPara::NewBookmark(String &&AName) {
  TKDNRootData *root = RootData();
  if (!root || !root->FBookmarks) return nullptr;
  if (root->FBookmarks->Find(AName)) {
    if (root->FErrors) root->FErrors->Error(AName, 4100);
    return nullptr;
  }
  // The name is moved only here, after the search and the error report have read it.
  return root->FBookmarks->Add(std::move(AName), NewSelection(this));
}

namespace {

TKDNFieldSelectionImpl *SelOf(TKDNBookmark *ABookmark) {
  return ABookmark ? dynamic_cast<TKDNFieldSelectionImpl *>(ABookmark->Selection()) : nullptr;
}

}  // namespace

TKDNBookmark *TKDNLogPara::InsertBookmark(Integer ACharPos, const String &AName) {
  CheckedTextPos(ACharPos);
  return PlaceBookmark(ACharPos, NewBookmark(AName));
}

TKDNBookmark *TKDNLogPara::PlaceBookmark(Integer ACharPos, TKDNBookmark *ABookmark) {
  TKDNBookmark *bm = ABookmark;
  if (!bm) return nullptr;
  TKDNFieldSelectionImpl *sel = SelOf(bm);
  // Takes back the last paragraph set by NewSelection: a bookmark placed this way is a point with
  // a single marker.
  sel->SetLastPara(nullptr);
  TKDNCharRunLinked *cr = nullptr;
  if (ACharPos < EndOfParaPos()) {
    // Asks for the right part, so that the marker goes directly before the character at the
    // position.
    TKDNCharRun *at = MakeInsertionPoint(ACharPos, false);
    cr =
        at ? FCharRuns->InsertLinked(bm, at->Index(), acrltBookmark) : FCharRuns->AddLinked(nullptr, bm, acrltBookmark);
  } else {
    cr = FCharRuns->AddLinked(nullptr, bm, acrltBookmark);
  }
  DoInheritCHPX(cr);
  sel->SetFirstRun(cr);
  sel->SetLastRun(cr);
  Changed();
  return bm;
}

TKDNBookmark *TKDNLogPara::InsertBookmark(Integer ACharPos, const String &AName, const String &AText) {
  CheckedTextPos(ACharPos);
  TKDNBookmark *bm = NewBookmark(AName);
  if (!bm) return nullptr;
  TKDNFieldSelectionImpl *sel = SelOf(bm);
  TKDNCharRunLinked *first = nullptr;
  TKDNCharRunLinked *last = nullptr;
  // At the end of the paragraph no split is wanted; the null sends the work to the appending
  // branch.
  TKDNCharRun *at = ACharPos < EndOfParaPos() ? MakeInsertionPoint(ACharPos, false) : nullptr;
  if (at) {
    // The begin marker, the text and the end marker are added from left to right, because each
    // inherits its look from the run before it.
    first = FCharRuns->InsertLinked(bm, at->Index(), acrltBookmark);
    DoInheritCHPX(first);
    TKDNCharRun *text = FCharRuns->Insert(first->Index() + 1);
    text->SetText(AText);
    DoInheritCHPX(text);
    last = first->InsertNext(FCharRuns.get(), text->Index() + 1);
  } else {
    first = FCharRuns->AddLinked(nullptr, bm, acrltBookmark);
    DoInheritCHPX(first);
    // The last run is now the begin marker, which cannot take text, so this makes a new run
    // between the two markers.
    AppendPlainText(nullptr, AText);
    last = first->AddNext(nullptr, FCharRuns.get());
  }
  DoInheritCHPX(last);
  sel->SetFirstRun(first);
  sel->SetLastRun(last);
  // Joining waits until the markers are in place and recorded, as it can change the indexes used
  // above.
  FCharRuns->Combine2();
  Changed();
  return bm;
}

TKDNBookmark *TKDNLogPara::InsertBookmark(Integer ACharPos1, Integer ACharPos2, const String &AName) {
  CheckedTextRange(ACharPos1, ACharPos2);
  // A range that starts at the end of the paragraph has no text to mark, so no bookmark is
  // registered.
  if (ACharPos1 >= EndOfParaPos()) return nullptr;
  TKDNBookmark *bm = NewBookmark(AName);
  if (!bm) return nullptr;
  TKDNFieldSelectionImpl *sel = SelOf(bm);
  // The begin marker goes before the character at the first position and the end marker after the
  // one before the second, so the second position itself lies outside.
  TKDNCharRun *a = MakeInsertionPoint(ACharPos1, false);
  TKDNCharRunLinked *first =
      a ? FCharRuns->InsertLinked(bm, a->Index(), acrltBookmark) : FCharRuns->AddLinked(nullptr, bm, acrltBookmark);
  DoInheritCHPX(first);
  TKDNCharRun *b = MakeInsertionPoint(ACharPos2, true);
  // For an empty range the run on the left may be the begin marker or stand before it; the larger
  // index keeps the end marker behind the begin marker.
  const Integer idx = b ? std::max(b->Index() + 1, first->Index() + 1) : FCharRuns->Count();
  TKDNCharRunLinked *last = first->InsertNext(FCharRuns.get(), idx);
  DoInheritCHPX(last);
  sel->SetFirstRun(first);
  sel->SetLastRun(last);
  FCharRuns->Combine2();
  Changed();
  return bm;
}

TKDNBookmark *TKDNLogPara::AppendBookmark(const String &AName) {
  return InsertBookmark(KDN_PARA_APPEND_POS, AName);
}

TKDNBookmark *TKDNLogPara::AppendBookmark(String &&AName) {
  CheckedTextPos(KDN_PARA_APPEND_POS);
  return PlaceBookmark(KDN_PARA_APPEND_POS, NewBookmark(std::move(AName)));
}

TKDNBookmark *TKDNLogPara::AppendBookmark(const String &AName, const String &AText) {
  return InsertBookmark(KDN_PARA_APPEND_POS, AName, AText);
}

void TKDNLogPara::EndBookmark(TKDNBookmark *ABookmark) {
  if (ABookmark) EndRangeIn(this, ABookmark->Selection());
}

// ---- form fields

namespace {

// Returns a field that the caller owns, while ASel only points at the selection held inside it.
// DoInsertFormField puts the pointer under an owner at once.
TKDNComplexField *NewFormField(TKDNLogPara *APara, TKDNComplexFieldType AType, const String &AName,
                               TKDNFieldSelectionImpl *&ASel) {
  auto sel = NewSelection(APara);
  ASel = sel.get();
  auto field = std::make_unique<TKDNComplexField>(std::move(sel));
  field->SetType(AType);
  field->SetName(AName);
  return field.release();
}

// A default index outside the list shows the four blanks instead of failing.
String ComboShown(TKDNComplexField *AField, Integer ADefault) {
  TStringList *v = AField->AsComboBox()->Values();
  if (ADefault < 0 || ADefault >= v->Count()) return EmptyFormFieldText();
  return v->Strings(ADefault);
}

TKDNComplexField *NewCombo(TKDNLogPara *APara, const String &AName, TStringList *AValues, Integer ADefault,
                           TKDNFieldSelectionImpl *&ASel) {
  TKDNComplexField *f = NewFormField(APara, acftFormList, AName, ASel);
  TKDNComplexFieldList *l = f->AsComboBox();
  // The values are copied, so the list may end after the call, as the local one in the comma text
  // overloads does.
  if (AValues) l->Values()->Assign(*AValues);
  l->SetDefault_(ADefault);
  return f;
}

TKDNComplexField *NewText(TKDNLogPara *APara, const String &AName, Integer AMaxLength, const String &ADefault,
                          TKDNFieldSelectionImpl *&ASel) {
  TKDNComplexField *f = NewFormField(APara, acftFormText, AName, ASel);
  f->AsText()->SetDefault_(ADefault);
  f->AsText()->SetMaxLength(AMaxLength);
  return f;
}

TKDNComplexField *NewCheckBox(TKDNLogPara *APara, const String &AName, bool ADefault, TKDNFieldSelectionImpl *&ASel) {
  TKDNComplexField *f = NewFormField(APara, acftFormCheckBox, AName, ASel);
  f->AsCheckBox()->SetDefault_(ADefault);
  // A new check box starts in its default state, so both values are set together.
  f->AsCheckBox()->SetChecked(ADefault);
  return f;
}

void CommaTextToList(const String &AValues, TStringList &AList) {
  AList.SetCommaText(AValues);
}

}  // namespace

TKDNComplexField *TKDNLogPara::DoAppendFormField(TKDNCHPX *ACHPX, TKDNComplexField *AField, const String &AShown,
                                                 bool ACheckBox) {
  // The field becomes three linked markers with the shown text between the second and the third,
  // added in that order at the end of the paragraph.
  auto *sel = dynamic_cast<TKDNFieldSelectionImpl *>(AField->Selection());
  TKDNCharRunLinked *begin = FCharRuns->AddLinked(ACHPX, AField, acrltComplexField);
  if (!ACheckBox) DoInheritCHPX(begin);
  TKDNCharRunLinked *sep = begin->AddNext(ACHPX, FCharRuns.get());
  if (!ACheckBox) DoInheritCHPX(sep);
  if (!AShown.empty()) AppendPlainText(ACHPX, AShown);
  TKDNCharRunLinked *end = sep->AddNext(ACHPX, FCharRuns.get());
  if (!ACheckBox) DoInheritCHPX(end);
  // For a check box the selection starts at the begin marker; for the other fields it starts at
  // the separator and so covers just the shown value.
  sel->SetFirstRun(ACheckBox ? begin : sep);
  sel->SetLastRun(end);
  Changed();
  return AField;
}

TKDNComplexField *TKDNLogPara::DoInsertFormField(Integer ACharPos, TKDNComplexField *AField, const String &AShown) {
  // Holds the field until a marker takes it over, so that it is freed if the position is refused
  // or no run is found.
  std::unique_ptr<TKDNComplexField> owner(AField);
  // At the end (or KDN_PARA_APPEND_POS) the field is appended.
  ACharPos = CheckedTextPos(ACharPos);
  // The run returned starts at the position, and the markers are put before it.
  TKDNCharRun *at = MakeInsertionPoint(ACharPos, false);
  if (!at) return nullptr;
  auto *sel = dynamic_cast<TKDNFieldSelectionImpl *>(AField->Selection());
  TKDNCharRunLinked *begin = FCharRuns->InsertLinked(owner.release(), at->Index(), acrltComplexField);
  DoInheritCHPX(begin);
  TKDNCharRunLinked *sep = begin->InsertNext(FCharRuns.get(), begin->Index() + 1);
  DoInheritCHPX(sep);
  // The text run starts with the separator's properties, which that marker has just inherited, so
  // the field looks like the text before it.
  TKDNCharRun *text = FCharRuns->Insert(sep->Index() + 1, sep->CHPX());
  text->SetText(AShown);
  TKDNCharRunLinked *end = sep->InsertNext(FCharRuns.get(), text->Index() + 1);
  DoInheritCHPX(end);
  sel->SetFirstRun(sep);
  sel->SetLastRun(end);
  Changed();
  return AField;
}

TKDNComplexField *TKDNLogPara::AppendFormFieldCheckBox(TKDNCHPX *ACHPX, const String &AName, bool ADefault) {
  TKDNFieldSelectionImpl *sel = nullptr;
  return DoAppendFormField(ACHPX, NewCheckBox(this, AName, ADefault, sel), EmptyFormFieldText(), true);
}

TKDNComplexField *TKDNLogPara::AppendFormFieldCheckBox(const String &AName, bool ADefault) {
  return AppendFormFieldCheckBox(nullptr, AName, ADefault);
}

TKDNComplexField *TKDNLogPara::AppendFormFieldComboBox(TKDNCHPX *ACHPX, const String &AName, TStringList *AValues,
                                                       Integer ADefault) {
  TKDNFieldSelectionImpl *sel = nullptr;
  TKDNComplexField *f = NewCombo(this, AName, AValues, ADefault, sel);
  return DoAppendFormField(ACHPX, f, ComboShown(f, ADefault), false);
}

TKDNComplexField *TKDNLogPara::AppendFormFieldComboBox(TKDNCHPX *ACHPX, const String &AName, const String &AValues,
                                                       Integer ADefault) {
  TStringList list;
  CommaTextToList(AValues, list);
  return AppendFormFieldComboBox(ACHPX, AName, &list, ADefault);
}

// The caller's default index is passed on, as the overloads with properties do.
TKDNComplexField *TKDNLogPara::AppendFormFieldComboBox(const String &AName, TStringList *AValues, Integer ADefault) {
  return AppendFormFieldComboBox(nullptr, AName, AValues, ADefault);
}

TKDNComplexField *TKDNLogPara::AppendFormFieldComboBox(const String &AName, const String &AValues, Integer ADefault) {
  return AppendFormFieldComboBox(nullptr, AName, AValues, ADefault);
}

TKDNComplexField *TKDNLogPara::AppendFormFieldText(TKDNCHPX *ACHPX, const String &AName, Integer AMaxLength,
                                                   const String &ADefault) {
  TKDNFieldSelectionImpl *sel = nullptr;
  TKDNComplexField *f = NewText(this, AName, AMaxLength, ADefault, sel);
  // An empty default is shown as four blanks, while the field itself keeps the empty default.
  return DoAppendFormField(ACHPX, f, ADefault.empty() ? EmptyFormFieldText() : ADefault, false);
}

TKDNComplexField *TKDNLogPara::AppendFormFieldText(const String &AName, Integer AMaxLength, const String &ADefault) {
  return AppendFormFieldText(nullptr, AName, AMaxLength, ADefault);
}

TKDNComplexField *TKDNLogPara::InsertFormFieldCheckBox(Integer ACharPos, const String &AName, bool ADefault) {
  // Checked before the field is created, so a wrong position throws while nothing has been
  // allocated yet. The combo box and text versions do the same.
  CheckedTextPos(ACharPos);
  TKDNFieldSelectionImpl *sel = nullptr;
  return DoInsertFormField(ACharPos, NewCheckBox(this, AName, ADefault, sel), String());
}

TKDNComplexField *TKDNLogPara::InsertFormFieldComboBox(Integer ACharPos, const String &AName, TStringList *AValues,
                                                       Integer ADefault) {
  CheckedTextPos(ACharPos);
  TKDNFieldSelectionImpl *sel = nullptr;
  TKDNComplexField *f = NewCombo(this, AName, AValues, ADefault, sel);
  return DoInsertFormField(ACharPos, f, ComboShown(f, ADefault));
}

TKDNComplexField *TKDNLogPara::InsertFormFieldComboBox(Integer ACharPos, const String &AName, const String &AValues,
                                                       Integer ADefault) {
  CheckedTextPos(ACharPos);
  TStringList list;
  CommaTextToList(AValues, list);
  return InsertFormFieldComboBox(ACharPos, AName, &list, ADefault);
}

TKDNComplexField *TKDNLogPara::InsertFormFieldText(Integer ACharPos, const String &AName, Integer AMaxLength,
                                                   const String &ADefault) {
  CheckedTextPos(ACharPos);
  TKDNFieldSelectionImpl *sel = nullptr;
  TKDNComplexField *f = NewText(this, AName, AMaxLength, ADefault, sel);
  return DoInsertFormField(ACharPos, f, ADefault.empty() ? EmptyFormFieldText() : ADefault);
}

// ---- hyperlinks

void TKDNLogPara::UseHyperlinkStyle(TKDNCharRun *ACR) {
  TKDNRootData *root = RootData();
  if (!ACR || !root || !root->FStyles) return;
  // The style is looked up in two ways; if neither finds it, the run keeps the look it has.
  TKDNCharStyle *style = root->FStyles->GetCharRuns(u"Hyperlink");
  if (!style) style = dynamic_cast<TKDNCharStyle *>(root->FStyles->FindByName(u"Hyperlink", astCharRun));
  if (!style) return;
  TKDNCHPX *chpx = ACR->AddCHPX();
  // A style the run already has is not replaced; the properties of the hyperlink style are merged
  // into the run instead.
  if (chpx->GetStyle()) {
    if (style->FCHPX) chpx->Merge(style->FCHPX.get());
  } else {
    chpx->SetStyle(style);
  }
}

TKDNCharRunHyperlink *TKDNLogPara::InsertHyperlink(TKDNCHPX *ACHPX, const String &AAddress, const String &AText,
                                                   Integer ACharPos) {
  CheckedTextPos(ACharPos);
  TKDNRootData *root = RootData();
  if (!root || !root->FHyperlinks) return nullptr;
  // A link to the same address is reused, so the runs that share the address share one hyperlink
  // record.
  TKDNHyperlink *h = root->FHyperlinks->FindByAddress(AAddress);
  if (!h) h = root->FHyperlinks->Add(AAddress, ahtURL);
  return InsertHyperlink(ACHPX, h, AText, ACharPos);
}

TKDNCharRunHyperlink *TKDNLogPara::InsertHyperlink(const String &AAddress, const String &AText, Integer ACharPos) {
  CheckedTextPos(ACharPos);
  return InsertHyperlink(nullptr, AAddress, AText, ACharPos);
}

TKDNCharRunHyperlink *TKDNLogPara::InsertHyperlink(TKDNCHPX *ACHPX, TKDNHyperlink *AHyperlink, const String &AText,
                                                   Integer ACharPos) {
  CheckedTextPos(ACharPos);
  auto *cr = static_cast<TKDNCharRunHyperlink *>(InsertNewRunAt(
      ACharPos, [&](Integer I) { return FCharRuns->InsertHyperlink(ACHPX, AHyperlink, I); }, true));
  cr->SetText(AText);
  // Inheriting comes before the hyperlink style, so UseHyperlinkStyle can see a style taken over
  // from the left and merge with it.
  DoInheritCHPX(cr);
  UseHyperlinkStyle(cr);
  return cr;
}

TKDNCharRunHyperlink *TKDNLogPara::InsertHyperlink(TKDNHyperlink *AHyperlink, const String &AText, Integer ACharPos) {
  CheckedTextPos(ACharPos);
  return InsertHyperlink(nullptr, AHyperlink, AText, ACharPos);
}

TKDNCharRunHyperlink *TKDNLogPara::AppendHyperlink(TKDNCHPX *ACHPX, const String &AAddress, const String &AText) {
  TKDNRootData *root = RootData();
  if (!root || !root->FHyperlinks) return nullptr;
  // An address that is not recognised as a URL is taken as the name of a bookmark in the document.
  TKDNHyperlink *h = root->FHyperlinks->Add(AAddress, IsURL(AAddress) ? ahtURL : ahtBookmark);
  TKDNCharRunHyperlink *cr = FCharRuns->AddHyperlink(ACHPX, h);
  cr->SetText(AText);
  DoInheritCHPX(cr);
  UseHyperlinkStyle(cr);
  Changed();
  return cr;
}

TKDNCharRunHyperlink *TKDNLogPara::AppendHyperlink(const String &AAddress, const String &AText) {
  return AppendHyperlink(nullptr, AAddress, AText);
}

TKDNCharRunHyperlink *TKDNLogPara::AppendHyperlink(TKDNCHPX *ACHPX, TKDNHyperlink *AHyperlink, const String &AText) {
  TKDNCharRunHyperlink *cr = FCharRuns->AddHyperlink(ACHPX, AHyperlink);
  cr->SetText(AText);
  DoInheritCHPX(cr);
  Changed();
  return cr;
}

TKDNCharRunHyperlink *TKDNLogPara::AppendHyperlink(TKDNHyperlink *AHyperlink, const String &AText) {
  return AppendHyperlink(nullptr, AHyperlink, AText);
}

// ---------------------------------------------------------------------------------------------
// Deleting
// ---------------------------------------------------------------------------------------------

void TKDNLogPara::DeleteText(Integer ACharPos1, Integer ACharPos2, TKDNRevisionData *ARevision) {
  // Deletes from the first position up to, not including, the second: in "abcdef" the range 3 to 5
  // removes "cd". Equal positions remove nothing.
  CheckedTextRange(ACharPos1, ACharPos2);
  TKDNRootData *root = RootData();
  // Under enforced protection a single read-only run in the range stops the whole deletion, before
  // any run has been split.
  if (root && root->FDOP && root->FDOP->FProtection && root->FDOP->FProtection->FEnforcement) {
    TKDNCharRun *c1 = FCharRuns->FindAbsolute(ACharPos1, true);
    TKDNCharRun *c2 = FCharRuns->FindAbsolute(ACharPos2, true);
    if (c1 && c2)
      for (Integer i = c2->Index(); i >= c1->Index(); --i)
        if (FCharRuns->GetItems(i)->ReadOnly()) return;
  }
  // The first call gives the run that starts the range and the second the run that ends it, so
  // whole runs can be handled. For 3 to 5 in "abcdef" both are the run "cd".
  TKDNCharRun *r1 = MakeInsertionPoint(ACharPos1, false);
  TKDNCharRun *r2 = MakeInsertionPoint(ACharPos2, true);
  if (r1 && r2) {
    // Read only after both splits, since the second may put a run in front and so move the first.
    const Integer i1 = r1->Index();
    // Goes backwards, so that deleting a run leaves the indexes still to be visited unchanged.
    for (Integer i = r2->Index(); i >= i1; --i) {
      TKDNCharRun *cr = FCharRuns->GetItems(i);
      // With a revision given, runs stay in the text and are marked with a copy of it each. A run
      // whose own revision has the id -1 is removed for real.
      if (ARevision && !(cr->Revision() && cr->Revision()->FId == -1))
        cr->AddRevision(ARevision->Clone());
      else
        FCharRuns->Delete(i);
    }
  }
  // A paragraph whose text is all deleted is an empty paragraph, which keeps a run: its end is
  // position 1, where a position moved into it stands and text typed there lands.
  if (FCharRuns->Count() == 0) DoInheritCHPX(FCharRuns->Add());
  FCharRuns->Combine2();
  Changed();
}

void TKDNLogPara::DeleteTextToEnd(Integer ACharPos) {
  // Len() + 1 is the excluded end, so the last character goes as well.
  DeleteText(CheckedTextPos(ACharPos), Len() + 1, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Other records
// ---------------------------------------------------------------------------------------------

TKDNPAPX *TKDNLogPara::AddPAPX() {
  if (!FPAPX) {
    TKDNRootData *root = RootData();
    FPAPX = std::make_unique<TKDNPAPX>(root ? root->FMasterPAP : nullptr);
  }
  return FPAPX.get();
}

// Any earlier section record is freed first, so pointers to it end here. A given ASEP is taken
// over as it is, and AMasterSEP and AType then have no effect.
TKDNSEP *TKDNLogPara::AddSEP(TKDNSEP *AMasterSEP, TKDNSEP *ASEP, TKDNSEPType AType) {
  FSEP.reset();
  if (ASEP) {
    FSEP.reset(ASEP);
  } else {
    TKDNRootData *root = RootData();
    FSEP = std::make_unique<TKDNSEP>(AMasterSEP, root ? root->FDOP : nullptr);
    FSEP->FType = AType;
  }
  return FSEP.get();
}

void TKDNLogPara::AddTabStops() {
  TKDNRootData *root = RootData();
  AddPAPX()->AddTabStops(root ? root->FDOP : nullptr);
}

void TKDNLogPara::RemoveTabStops() {
  if (FPAPX) FPAPX->RemoveTabStops();
}

TKDNParaFrame *TKDNLogPara::AddFrame() {
  // Made on first request; later calls return the same frame with its settings.
  if (!FFrame) FFrame = std::make_unique<TKDNParaFrame>();
  return FFrame.get();
}

// ---------------------------------------------------------------------------------------------
// Links to the enclosing table and to selections
// ---------------------------------------------------------------------------------------------

TKDNLogParaItem *TKDNLogPara::OuterItemOf(TKDNLogParas *AParas) {
  // Goes from a cell's list through cell and row to the table. Null means the list does not stand
  // in a complete table, which ends the climb in RootIndex.
  TKDNTableCell *cell = AParas ? AParas->Cell() : nullptr;
  TKDNTableRow *row = cell ? cell->Row() : nullptr;
  return row ? row->Table() : nullptr;
}

void TKDNLogPara::ApplyCellStyle(TKDNParaData *AParaData) {
  TKDNLogParaItem *item = OuterItemOf(FParas);
  auto *table = dynamic_cast<TKDNTable *>(item);
  // Any missing link, from the table to its properties to the style, leaves style null and leads
  // to the fallback below.
  TKDNTableStyle *style = table && table->TAPX() ? table->TAPX()->GetStyle() : nullptr;
  if (style && style->FPAPX) {
    AParaData->Apply(style->FPAPX.get());
  } else {
    // Without paragraph properties from a table style, text in the cell gets no space before or
    // after.
    AParaData->FSpaceBefore = 0;
    AParaData->FSpaceAfter = 0;
  }
  // The conditional formats of the style that the cell shows (a header row centred...), over the
  // style's own paragraph properties.
  if (TKDNTableCell *cell = style && FParas ? FParas->Cell() : nullptr)
    for (const TKDNTableStyleProp *format : cell->StyleFormats())
      if (format->FPAPX && format->FPAPX->Count() > 0) AParaData->Apply(format->FPAPX.get());
}

// The outputs are written only when both ends of the selection exist, and they may be used only
// when the result is true: a null paragraph at either end gives false after the writing.
bool TKDNLogPara::SelectionEnds(TKDNLogSelection *ASelection, TKDNLogPara *&APara1, Integer &ACharPos1,
                                TKDNLogPara *&APara2, Integer &ACharPos2) {
  if (!ASelection || !ASelection->FirstPos() || !ASelection->LastPos()) return false;
  APara1 = ASelection->FirstPos()->Para();
  APara2 = ASelection->LastPos()->Para();
  ACharPos1 = ASelection->FirstPos()->CharPos();
  ACharPos2 = ASelection->LastPos()->CharPos();
  return APara1 && APara2;
}

}  // namespace kdn
