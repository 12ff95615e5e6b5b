// The run list of a paragraph.
#include <algorithm>
#include <vector>

#include "foundation/KDNFramework.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParaItem.h"
#include "rtl/Character.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace {

// White space alone counts here; punctuation does not, unlike in IsWordDelimiter. SkipSpaces
// therefore stops at a comma, and a boundary next to a comma can still count as a split word.
bool IsBlank(Char C) {
  return CharIsWhitespace(C);
}

// Punctuation or white space: what ends a word.
bool IsWordDelimiter(Char C) {
  return CharIsPunctuation(C) || IsWhiteSpace(C);
}

bool IsTextOrHyperlink(const TKDNCharRun *ACR) {
  return ACR->Type_() == acrtText || ACR->Type_() == acrtHyperlink;
}

// Two runs that merge into one: same kind of text, same link, same protection and formatting;
// an equation's run stays whole.
bool SameTextKind(const TKDNCharRun *A, const TKDNCharRun *B) {
  // An equation is turned away even when both runs are plain text, so its run is not joined with
  // its neighbours.
  if (A->Type_() != B->Type_() || !IsTextOrHyperlink(A) || KDNIsEquation(A) || KDNIsEquation(B)) return false;
  // Links are compared as objects, not by address: two hyperlink runs merge when they point to the
  // same TKDNHyperlink, while two link objects holding the same address stay apart.
  if (A->Type_() == acrtHyperlink && static_cast<const TKDNCharRunHyperlink *>(A)->FHyperlink !=
                                         static_cast<const TKDNCharRunHyperlink *>(B)->FHyperlink)
    return false;
  return A->FFlags == B->FFlags && TKDNCharRuns::IsEqualCHPX(A, B);
}

// Defers renumbering to one pass at the end of a walk that deletes many runs.
class TUpdateGuard {
 public:
  // Remembers whether the list was already updating. In nested guards the outermost one alone
  // turns updating on and off, so an inner walk that ends does not restart the numbering in the
  // middle of the outer one.
  explicit TUpdateGuard(TKDNCharRuns &ARuns) : FRuns(ARuns), FWas(ARuns.Updating()) {
    if (!FWas) FRuns.SetUpdating(true);
  }
  ~TUpdateGuard() {
    if (!FWas) FRuns.SetUpdating(false);
  }
  // A copy would switch updating off a second time, possibly while the first guard's walk is still
  // running.
  TUpdateGuard(const TUpdateGuard &) = delete;
  TUpdateGuard &operator=(const TUpdateGuard &) = delete;

 private:
  TKDNCharRuns &FRuns;
  bool FWas;
};

}  // namespace

// The counter is raised before use and is shared by the whole process, so the first name is
// _Toc00000001 and no two calls in one run of the program return the same number until the Integer
// range is used up.
String KDNNextTOCBookmarkName() {
  static Integer counter = 0;
  ++counter;
  return Format(u"_Toc%.8d", {counter});
}

// ---- Creation, numbering, ownership ----

TKDNCharRuns::TKDNCharRuns(TKDNRootData *ARootData) : FRootData(ARootData) {
  SetLazy(true);
  // The handler is copied when the list is made; a handler given to the root data later does not
  // reach lists that already exist.
  if (FRootData && FRootData->FDeleteCREvent) FDeleteCREvent = FRootData->FDeleteCREvent;
}

TKDNCharRuns::~TKDNCharRuns() {
  // The runs go without telling anyone: the paragraph that listens is going too.
  ClearEvents();
}

// ---- Handlers ----

void TKDNCharRuns::ClearEvents() {
  // With both FEvents and FOwnerPara gone, FireDirty and FireChange find nobody to call and do
  // nothing.
  FDeleteCREvent = nullptr;
  FEvents.reset();
  FOwnerPara = nullptr;
}

// A handler that was set explicitly wins, even an empty one; otherwise the owner paragraph listens
// through a lambda. The lambda ignores its argument and passes the paragraph itself, just as
// FireDirty does, so the two must be changed together.
TKDNCharRunsNotifyEvent TKDNCharRuns::OnDirtyCR() const {
  if (FEvents && FEvents->DirtySet) return FEvents->Dirty;
  if (TKDNLogPara *p = FOwnerPara) return [p](TObject *) { p->DirtyCharRun(p); };
  return nullptr;
}

// DirtySet is separate from the handler so that setting nullptr means "tell nobody" and not "fall
// back to the owner paragraph". FEvents is allocated at the first such call, so lists that use the
// default carry no event record.
void TKDNCharRuns::SetOnDirtyCR(TKDNCharRunsNotifyEvent AValue) {
  if (!FEvents) FEvents = std::make_unique<TEvents>();
  FEvents->Dirty = std::move(AValue);
  FEvents->DirtySet = true;
}

// Follows the same order as OnDirtyCR: the explicit handler first, then the owner paragraph, then
// nothing.
TKDNCharRunChangeEvent TKDNCharRuns::OnChange() const {
  if (FEvents && FEvents->ChangeSet) return FEvents->Change;
  if (TKDNLogPara *p = FOwnerPara)
    return [p](TKDNCharRun *ARun, TKDNCharRunChange AChange) { p->CharRunChange(ARun, AChange); };
  return nullptr;
}

// As with SetOnDirtyCR, an empty handler silences the change messages to the owner paragraph.
void TKDNCharRuns::SetOnChange(TKDNCharRunChangeEvent AValue) {
  if (!FEvents) FEvents = std::make_unique<TEvents>();
  FEvents->Change = std::move(AValue);
  FEvents->ChangeSet = true;
}

// Calls the owner directly instead of going through OnDirtyCR, which would build a function object
// for each message. An explicitly set empty handler ends here without reaching the owner.
void TKDNCharRuns::FireDirty(TKDNCharRun *ACR) {
  if (FEvents && FEvents->DirtySet) {
    if (FEvents->Dirty) FEvents->Dirty(ACR);
  } else if (FOwnerPara) {
    FOwnerPara->DirtyCharRun(FOwnerPara);
  }
}

// Notify sends this while a deleted run still exists; a handler must not keep the pointer after it
// returns.
void TKDNCharRuns::FireChange(TKDNCharRun *ACR, TKDNCharRunChange AChange) {
  if (FEvents && FEvents->ChangeSet) {
    if (FEvents->Change) FEvents->Change(ACR, AChange);
  } else if (FOwnerPara) {
    FOwnerPara->CharRunChange(ACR, AChange);
  }
}

// ---- Start positions ----

Integer TKDNCharRuns::KnownStart(int AIndex) const {
  const TKDNCharRun *r = GetItems(AIndex);
  return AIndex < FExact ? r->FStartPos : r->FStartPos + FShift;
}

// The first run starts at position 1, not 0. For any other index the run before it must already be
// known, since its start is read without numbering anything.
Integer TKDNCharRuns::EndBefore(int AIndex) const {
  if (AIndex <= 0) return 1;
  return KnownStart(AIndex - 1) + GetItems(AIndex - 1)->Len();
}

// Numbers runs on demand, from the end of the known stretch up to AIndex, and then reads the
// start. The start is written through a const list because it is a cached value.
Integer TKDNCharRuns::PositionOf(const TKDNCharRun *ACR, int AIndex) const {
  const int n = Count();
  // A run that is not at the given place, such as one already taken out of the list, answers with
  // the start it carries itself. Notify makes that start a true one when it extracts a run.
  if (AIndex >= n || GetItems(AIndex) != ACR) return ACR->FStartPos;
  if (AIndex >= FKnown) {
    // Runs numbered right after the held stretch join it.
    const Integer shift = FExact == FKnown ? 0 : FShift;
    Integer pos = EndBefore(FKnown);
    for (int i = FKnown; i <= AIndex; ++i) {
      const TKDNCharRun *r = GetItems(i);
      // Stored without the shift when the runs join the held stretch, so that KnownStart, which
      // adds FShift, gives back pos. With FShift 2 and pos 12, the run stores 10.
      r->FStartPos = pos - shift;
      pos += r->Len();
    }
    // Without a shift the stored starts are already true, so the exact stretch can grow along with
    // the known one.
    if (shift == 0) FExact = AIndex + 1;
    FKnown = AIndex + 1;
  }
  return KnownStart(AIndex);
}

void TKDNCharRuns::MoveExact(int AIndex) const {
  // Moves the border between true and shifted starts to AIndex and rewrites the runs it passes;
  // the start KnownStart reports for them stays the same. The cost is the distance from the last
  // edit, so repeated edits near one spot touch few runs.
  for (; FExact < AIndex; ++FExact) GetItems(FExact)->FStartPos += FShift;
  while (FExact > AIndex) GetItems(--FExact)->FStartPos -= FShift;
}

void TKDNCharRuns::Stale(int AIndex) const {
  // Forgets the starts from AIndex on. A negative index forgets everything, and an index past the
  // known stretch changes nothing, because the clamp cannot raise FKnown. FExact is cut as well to
  // keep FExact <= FKnown.
  FKnown = std::clamp(AIndex, 0, std::min(FKnown, Count()));
  FExact = std::min(FExact, FKnown);
}

void TKDNCharRuns::OrderChanged(int AIndex) {
  // Runs before AIndex keep their places and so their starts; the ones after it are numbered again
  // when a position is asked for.
  Stale(AIndex);
}

void TKDNCharRuns::ReindexFrom(int AFrom) {
  // The runs' indexes follow from their places; only positions are numbered again.
  Stale(AFrom);
}

// Keeps the three stretches right when a run comes or goes, without renumbering the runs after it.
// The list has already changed when this is called, so Count() is the new count and AIndex is the
// place the run now has or used to have.
void TKDNCharRuns::Notify(TKDNIndexObject *AObject, TKDNListNotification AAction, int AIndex) {
  const int n = Count();
  const int k = AIndex;
  // What was known before the change (the list may have been cleared since).
  FKnown = std::min(FKnown, AAction == lnAdded ? n - 1 : n + 1);
  // Keeps the exact stretch inside the known one after FKnown was cut.
  FExact = std::min(FExact, FKnown);
  // A run taken out on its own leaves with its position (the runs before it numbered first).
  if (AAction == lnExtracted && AObject && !Updating() && k >= 0 && k <= n) {
    auto *r = static_cast<TKDNCharRun *>(AObject);
    // The run had no valid start yet. The runs up to k - 1 are numbered first, and the run then
    // starts where they end.
    if (k >= FKnown) {
      if (k > 0) PositionOf(GetItems(k - 1), k - 1);
      r->FStartPos = EndBefore(k);
    } else if (k >= FExact) {
      // The run lies in the shifted stretch. FShift belongs to the list, so it is added to the
      // stored start before the run leaves.
      r->FStartPos += FShift;
    }
  }
  // During a bulk change the starts from k on are merely dropped; working out a shift for each of
  // many deletions would be wasted. The caller gets fresh numbers once positions are read again.
  if (Updating() || k < 0) {
    Stale(k);
  } else if (AAction == lnAdded) {
    // The runs after the new one keep their stretches one place further on.
    if (FExact > k) ++FExact;
    // A run appended at or after the known stretch needs no work here: it stays unnumbered until
    // PositionOf reaches it.
    if (FKnown > k) {
      ++FKnown;
      // The new run starts where the run before ends and holds its start; the known runs after
      // it move by what it adds.
      const Integer s = EndBefore(k);
      // Brings the border to the new run so that the runs after it all sit in the shifted stretch
      // and move together.
      MoveExact(k);
      auto *r = static_cast<TKDNCharRun *>(AObject);
      r->FStartPos = s;
      FExact = k + 1;
      // The shift grows by the gap between where the next run must start and where it starts now.
      // With starts 1, 4, 8 and a run of length 2 inserted at index 1, s is 4 and the next run
      // reads 4, so FShift rises by 4 + 2 - 4 = 2 and the later runs read 6 and 10.
      FShift += s + r->Len() - KnownStart(k + 1);
    }
  } else {
    if (FExact > k) --FExact;
    if (FKnown > k) --FKnown;
    // When the removed run was the last known one, no known run follows it and no shift is needed.
    if (k < FKnown) {
      // The run now at k starts where the run before ends, and the known runs after it with it.
      const Integer moved = EndBefore(k) - KnownStart(k);
      MoveExact(k);
      // With starts 1, 4, 8, removing the run of length 4 at index 1 leaves the next one reading 8
      // where the run before ends at 4; moved is -4 and that run now reads 4.
      FShift += moved;
    }
  }
  // The run is still whole here; the list frees it right after.
  if (AAction == lnDeleted && AObject) {
    auto *r = static_cast<TKDNCharRun *>(AObject);
    FireChange(r, acrcDeleted);
    r->MakeDirty();
  }
}

void TKDNCharRuns::Sync(Integer Index) {
  // Only known runs after the changed one move; the others are numbered when asked for.
  if (Index < 0 || Index + 1 >= FKnown || Index + 1 >= Count()) return;
  // To be called after the length of the run at Index has changed. With starts 1, 4, 8, if the
  // first run grows from 3 to 5 characters, EndBefore(1) is 6 against a known 4: moved is 2, and
  // the later runs read 6 and 10.
  const Integer moved = EndBefore(Index + 1) - KnownStart(Index + 1);
  if (moved == 0) return;
  // The shift may change only once the border stands right after the changed run; otherwise runs
  // before it that still rely on FShift would move too.
  MoveExact(Index + 1);
  FShift += moved;
}

// One past the last character: a paragraph of 9 characters gives 10. An empty list gives 0, not 1.
// When the last run has no start yet, the whole list is numbered here.
Integer TKDNCharRuns::EndOfParaPos() const {
  const int n = Count();
  if (n == 0) return 0;
  const TKDNCharRun *last = GetItems(n - 1);
  return (n - 1 < FExact ? last->FStartPos : PositionOf(last, n - 1)) + last->Len();
}

// A read-only run stays, and the caller is not told, so a loop must not count on the list getting
// shorter. Methods here that must remove a run regardless call TKDNIndexObjectList::Delete, which
// passes by this check and the event.
void TKDNCharRuns::Delete(Integer AIndex) {
  TKDNCharRun *r = GetItems(AIndex);
  if (r->GetReadOnlyActive()) return;
  // Raised before the deletion, while the marker is still in the list and can be looked at.
  if (r->Type_() == acrtLinked && FDeleteCREvent) FDeleteCREvent(r);
  TKDNIndexObjectList::Delete(AIndex);
}

// Hands the run to the caller without freeing it. The cast holds because the methods that add to
// this list take TKDNCharRun objects.
std::unique_ptr<TKDNCharRun> TKDNCharRuns::Detach(Integer AIndex) {
  return std::unique_ptr<TKDNCharRun>(static_cast<TKDNCharRun *>(Extract(AIndex).release()));
}

// Moves the tail from ASourceIndex on to the end of ADest. A negative index moves the whole list;
// an index past the end, a null target or the list itself does nothing.
void TKDNCharRuns::Move(Integer ASourceIndex, TKDNCharRuns *ADest) {
  if (!ADest || ADest == this) return;
  ASourceIndex = std::max(ASourceIndex, 0);
  if (ASourceIndex >= Count()) return;
  // One block out of this list and into the other: one renumbering of each.
  TItems moved = ExtractRange(ASourceIndex, Count() - ASourceIndex);
  // The parent is changed before the insertion, so the runs already belong to ADest when its list
  // takes them in.
  for (TItem &o : moved) static_cast<TKDNCharRun *>(o.get())->FParent = ADest;
  ADest->InsertRange(ADest->Count(), std::move(moved));
}

// The list takes ownership; the returned pointer is valid until the run is deleted or detached. A
// null run adds nothing and gives nullptr.
TKDNCharRun *TKDNCharRuns::Add(std::unique_ptr<TKDNCharRun> ACR) {
  if (!ACR) return nullptr;
  TKDNCharRun *r = ACR.get();
  r->FParent = this;
  TKDNIndexObjectList::Add(std::move(ACR));
  return r;
}

// Moves the runs rather than copying them: ACRs is empty afterwards. Append is the copying
// counterpart.
void TKDNCharRuns::Add(TKDNCharRuns *ACRs) {
  if (!ACRs || ACRs == this) return;
  ACRs->Move(0, this);
}

TKDNCharRun *TKDNCharRuns::Insert(Integer AIndex, std::unique_ptr<TKDNCharRun> ACR) {
  if (!ACR) return nullptr;
  TKDNCharRun *r = ACR.get();
  r->FParent = this;
  TKDNIndexObjectList::Insert(AIndex, std::move(ACR));
  return r;
}

template <class T>
T *TKDNCharRuns::Put(std::unique_ptr<T> ACR, Integer AIndex) {
  // The raw pointer is taken first because the unique_ptr is empty after the move. It also keeps
  // the concrete type, which Add and Insert would return as TKDNCharRun. A negative index means
  // append.
  T *r = ACR.get();
  if (AIndex < 0)
    Add(std::move(ACR));
  else
    Insert(AIndex, std::move(ACR));
  return r;
}

void TKDNCharRuns::Assign(const TKDNCharRuns *ARuns) {
  // Without this test Clear would destroy the source before it is copied. A null source simply
  // leaves the list empty.
  if (ARuns == this) return;
  Clear();
  Append(ARuns);
}

// Marker groups that lie wholly or partly in the copied list are chained again among the copies.
void TKDNCharRuns::Append(const TKDNCharRuns *CRS) {
  if (!CRS || CRS == this) return;
  std::vector<std::pair<const TKDNCharRunLinked *, TKDNCharRunLinked *>> markers;
  for (int i = 0; i < CRS->Count(); ++i) {
    const TKDNCharRun *src = CRS->GetItems(i);
    std::unique_ptr<TKDNCharRun> cr = CreateSame(src);
    cr->Assign(src);
    TKDNCharRun *added = Add(std::move(cr));
    // CreateSame turns some marker types into text runs, so the copy's type is tested as well
    // before it is treated as a marker.
    if (src->Type_() != acrtLinked || added->Type_() != acrtLinked) continue;
    auto *s = static_cast<const TKDNCharRunLinked *>(src);
    auto *d = static_cast<TKDNCharRunLinked *>(added);
    // Looks for the copy of this marker's predecessor. If the predecessor was not copied, nothing
    // matches and the copy begins a chain of its own instead of pointing into the source document.
    for (auto &m : markers)
      if (m.first == s->FLinkedPrev && !m.second->FLinkedNext) {
        m.second->FLinkedNext = d;
        d->FLinkedPrev = m.second;
        break;
      }
    markers.emplace_back(s, d);
  }
}

// Makes an unattached run of the same kind for this list. It sets what the kind itself needs, such
// as break type, link, field or note flags; text and formatting come from the Assign call that
// Append makes afterwards.
std::unique_ptr<TKDNCharRun> TKDNCharRuns::CreateSame(const TKDNCharRun *ACR) {
  std::unique_ptr<TKDNCharRun> cr;
  switch (ACR->Type_()) {
    case acrtText:
      cr = std::make_unique<TKDNCharRun>(this);
      break;
    // Field characters and instructions stay what they are, so a copied complex field is still a
    // field.
    case acrtFldChar:
      cr = std::make_unique<TKDNCharRunFldChar>(this, static_cast<const TKDNCharRunFldChar *>(ACR)->FFldCharType);
      break;
    case acrtInstrText: {
      auto instr = std::make_unique<TKDNCharRunInstrText>(this);
      instr->FInstrText = static_cast<const TKDNCharRunInstrText *>(ACR)->FInstrText;
      instr->FInstrId = static_cast<const TKDNCharRunInstrText *>(ACR)->FInstrId;
      cr = std::move(instr);
      break;
    }
    case acrtTab:
      cr = std::make_unique<TKDNCharRunTab>(this);
      break;
    case acrtBreak:
      cr = std::make_unique<TKDNCharRunBreak>(this, static_cast<const TKDNCharRunBreak *>(ACR)->FBreakType);
      break;
    case acrtGraphic:
      cr = CreateSameGraphic(ACR);
      break;
    case acrtPicture:
      cr = std::make_unique<TKDNCharRunPicture>(this, nullptr, aptUnknown);
      break;
    case acrtHyperlink: {
      TKDNHyperlink *src = static_cast<const TKDNCharRunHyperlink *>(ACR)->FHyperlink;
      TKDNHyperlink *link = src;
      if (src && FRootData && FRootData->FHyperlinks) {
        // Reuses this document's link with the same address or adds one, so the copy does not
        // point into the source's link list. Without a root data or link list it shares the
        // source's link object.
        link = FRootData->FHyperlinks->FindByAddress(src->FAddress);
        if (!link) link = FRootData->FHyperlinks->Add(src->FAddress, src->FType);
      }
      cr = std::make_unique<TKDNCharRunHyperlink>(this, nullptr, link);
      break;
    }
    case acrtSimpleField: {
      auto *sf = static_cast<const TKDNCharRunSimpleField *>(ACR);
      if (sf->OwnsField()) {
        TKDNSimpleField *field = nullptr;
        if (sf->FSimpField) {
          // The owning run gets its own copy of the field, so source and copy can each free
          // theirs.
          auto f = std::make_unique<TKDNSimpleField>(sf->FSimpField->FInstrText, sf->FSimpField->FType);
          f->Assign(sf->FSimpField);
          field = f.release();
        }
        cr = std::make_unique<TKDNCharRunSimpleField>(this, nullptr, field, field != nullptr);
      } else {
        // A run that does not own its field continues the field of the run before it; without such
        // a neighbour there is no field to take, and the copy fails.
        const TKDNCharRun *before = ACR->Prev();
        if (!before || before->Type_() != acrtSimpleField) throw Exception(u"Unhandled char run");
        // The result continues the field copied last into this list, when there is one.
        TKDNSimpleField *field = static_cast<const TKDNCharRunSimpleField *>(before)->FSimpField;
        // When an owning run and its continuation are copied in turn, Last() is the fresh copy of
        // the owner, and the continuation points to the new field. Copying runs out of order would
        // break this link.
        if (Count() > 0 && Last()->Type_() == acrtSimpleField)
          field = static_cast<TKDNCharRunSimpleField *>(Last())->FSimpField;
        cr = std::make_unique<TKDNCharRunSimpleField>(this, nullptr, field, false);
      }
      // The run shows what the source shows until the caller copies the text.
      cr->FText.clear();
      break;
    }
    case acrtLinked: {
      TKDNCharRunLinkedType type = static_cast<const TKDNCharRunLinked *>(ACR)->FLinkedType;
      // Bookmark and complex field markers stay markers, but without a field object. Other linked
      // types, such as revision markers, become plain text runs.
      if (type == acrltBookmark || type == acrltComplexField)
        cr = std::make_unique<TKDNCharRunLinked>(this, nullptr, nullptr, type);
      else
        cr = std::make_unique<TKDNCharRun>(this);
      break;
    }
    case acrtFootnote:
    case acrtFootnoteRef: {
      auto note = std::make_unique<TKDNCharRunFootnote>(this);
      // A copied mark stays a reference mark or an endnote mark.
      note->FIsRef = static_cast<const TKDNCharRunFootnote *>(ACR)->FIsRef;
      note->FIsEndnote = static_cast<const TKDNCharRunFootnote *>(ACR)->FIsEndnote;
      cr = std::move(note);
      break;
    }
    default:
      throw Exception(u"Unhandled char run");
  }
  // Done for every kind after the switch. The revision is cloned because each run owns its own.
  if (ACR->FRevision) cr->FRevision = ACR->FRevision->Clone();
  return cr;
}

// An unattached object of the source's kind; Assign then copies the source into this document.
std::unique_ptr<TKDNCharRun> TKDNCharRuns::CreateSameGraphic(const TKDNCharRun *ACR) {
  const TKDNGraphicObj *src = static_cast<const TKDNCharRunGraphic *>(ACR)->FGraphic.get();
  return std::make_unique<TKDNCharRunGraphic>(this, src ? src->CreateSame(nullptr) : nullptr);
}

// ---- Runs of each kind ----

TKDNCharRun *TKDNCharRuns::Add() {
  return Put(std::make_unique<TKDNCharRun>(this), -1);
}

TKDNCharRun *TKDNCharRuns::Insert(Integer AIndex) {
  return Put(std::make_unique<TKDNCharRun>(this), AIndex);
}

TKDNCharRun *TKDNCharRuns::Add(const TKDNCHPX *List) {
  return Put(std::make_unique<TKDNCharRun>(this, List), -1);
}

TKDNCharRun *TKDNCharRuns::Insert(Integer AIndex, const TKDNCHPX *AList) {
  return Put(std::make_unique<TKDNCharRun>(this, AList), AIndex);
}

TKDNCharRunTab *TKDNCharRuns::AddTab() {
  return Put(std::make_unique<TKDNCharRunTab>(this), -1);
}

TKDNCharRunTab *TKDNCharRuns::InsertTab(Integer AIndex) {
  return Put(std::make_unique<TKDNCharRunTab>(this), AIndex);
}

TKDNCharRunBreak *TKDNCharRuns::AddBreak(TKDNCharRunBreakType ABreakType) {
  return Put(std::make_unique<TKDNCharRunBreak>(this, ABreakType), -1);
}

TKDNCharRunBreak *TKDNCharRuns::InsertBreak(TKDNCharRunBreakType ABreakType, Integer AIndex) {
  return Put(std::make_unique<TKDNCharRunBreak>(this, ABreakType), AIndex);
}

TKDNCharRunBreak *TKDNCharRuns::AddMarker(Integer AId) {
  return InsertMarker(AId, -1);
}

// A marker is a break run of type acrbMarker that carries an id; FindMarker looks for exactly this
// pair.
TKDNCharRunBreak *TKDNCharRuns::InsertMarker(Integer AId, Integer AIndex) {
  auto marker = std::make_unique<TKDNCharRunBreak>(this, acrbMarker);
  marker->FId = AId;
  return Put(std::move(marker), AIndex);
}

namespace {

// Footnotes and endnotes share one class. FIsEndnote tells the two kinds apart, and FIsRef tells a
// reference mark from the note itself; the eight methods below differ in these flags and the
// index.
std::unique_ptr<TKDNCharRunFootnote> NewNote(TKDNCharRuns *AParent, bool ARef, bool AEndnote) {
  auto note = std::make_unique<TKDNCharRunFootnote>(AParent);
  note->FIsRef = ARef;
  note->FIsEndnote = AEndnote;
  return note;
}

}  // namespace

TKDNCharRunFootnote *TKDNCharRuns::AddFootnote() {
  return Put(NewNote(this, false, false), -1);
}

TKDNCharRunFootnote *TKDNCharRuns::AddFootnoteRef() {
  return Put(NewNote(this, true, false), -1);
}

TKDNCharRunFootnote *TKDNCharRuns::AddEndnote() {
  return Put(NewNote(this, false, true), -1);
}

TKDNCharRunFootnote *TKDNCharRuns::AddEndnoteRef() {
  return Put(NewNote(this, true, true), -1);
}

TKDNCharRunFootnote *TKDNCharRuns::InsertFootnote(Integer AIndex) {
  return Put(NewNote(this, false, false), AIndex);
}

TKDNCharRunFootnote *TKDNCharRuns::InsertFootnoteRef(Integer AIndex) {
  return Put(NewNote(this, true, false), AIndex);
}

TKDNCharRunFootnote *TKDNCharRuns::InsertEndnote(Integer AIndex) {
  return Put(NewNote(this, false, true), AIndex);
}

TKDNCharRunFootnote *TKDNCharRuns::InsertEndnoteRef(Integer AIndex) {
  return Put(NewNote(this, true, true), AIndex);
}

TKDNCharRunGraphic *TKDNCharRuns::AddGraphic(std::unique_ptr<TKDNGraphicObj> AGraphic) {
  return Put(std::make_unique<TKDNCharRunGraphic>(this, std::move(AGraphic)), -1);
}

TKDNCharRunGraphic *TKDNCharRuns::InsertGraphic(std::unique_ptr<TKDNGraphicObj> AGraphic, Integer AIndex) {
  return Put(std::make_unique<TKDNCharRunGraphic>(this, std::move(AGraphic)), AIndex);
}

TKDNCharRunGraphic *TKDNCharRuns::AddGraphic(TKDNPicture *APicture) {
  return InsertGraphic(APicture, -1);
}

// Wraps the picture in a graphic object and goes on through the overload that takes ownership of a
// graphic.
TKDNCharRunGraphic *TKDNCharRuns::InsertGraphic(TKDNPicture *APicture, Integer AIndex) {
  return InsertGraphic(std::make_unique<TKDNGraphicPicture>(APicture), AIndex);
}

TKDNCharRunPicture *TKDNCharRuns::AddPicture(TStream *AStream, TKDNPictureType APictType) {
  return Put(std::make_unique<TKDNCharRunPicture>(this, AStream, APictType), -1);
}

TKDNCharRunPicture *TKDNCharRuns::InsertPicture(TStream *AStream, TKDNPictureType APictType, Integer AIndex) {
  return Put(std::make_unique<TKDNCharRunPicture>(this, AStream, APictType), AIndex);
}

TKDNCharRunPicture *TKDNCharRuns::AddPicture(const String &AFilename) {
  return InsertPicture(AFilename, -1);
}

TKDNCharRunPicture *TKDNCharRuns::InsertPicture(const String &AFilename, Integer AIndex) {
  // The kind is judged by the file extension alone, before the file is opened.
  TKDNPictureType type = PictureTypeFromExt(ExtractFileExt(AFilename));
  // A file of a kind the library does not read becomes an empty picture at the end.
  if (type == aptUnknown) return AddPicture(nullptr, aptUnknown);
  // Opened without locking out other programs. The stream closes when this method returns, so the
  // run has to take the picture data from it while it is being constructed.
  TFileStream stream(AFilename, fmOpenRead | fmShareDenyNone);
  return InsertPicture(&stream, type, AIndex);
}

TKDNCharRunHyperlink *TKDNCharRuns::AddHyperlink(const TKDNCHPX *ACHPX, TKDNHyperlink *AHyperlink) {
  return Put(std::make_unique<TKDNCharRunHyperlink>(this, ACHPX, AHyperlink), -1);
}

TKDNCharRunHyperlink *TKDNCharRuns::InsertHyperlink(const TKDNCHPX *ACHPX, TKDNHyperlink *AHyperlink, Integer AIndex) {
  return Put(std::make_unique<TKDNCharRunHyperlink>(this, ACHPX, AHyperlink), AIndex);
}

// AOwnsField is true for the run that is to free the field. Further runs showing the same field
// pass false and must follow directly after it, since CreateSame finds their field through the run
// before.
TKDNCharRunSimpleField *TKDNCharRuns::AddSimpleField(const TKDNCHPX *ACHPX, TKDNSimpleField *ASimpField,
                                                     bool AOwnsField) {
  return Put(std::make_unique<TKDNCharRunSimpleField>(this, ACHPX, ASimpField, AOwnsField), -1);
}

TKDNCharRunSimpleField *TKDNCharRuns::InsertSimpleField(const TKDNCHPX *ACHPX, TKDNSimpleField *ASimpField,
                                                        bool AOwnsField, Integer AIndex) {
  return Put(std::make_unique<TKDNCharRunSimpleField>(this, ACHPX, ASimpField, AOwnsField), AIndex);
}

TKDNCharRunLinked *TKDNCharRuns::AddLinked(const TKDNCHPX *ACHPX, TObject *AField, TKDNCharRunLinkedType AType) {
  return Put(std::make_unique<TKDNCharRunLinked>(this, ACHPX, AField, AType), -1);
}

TKDNCharRunLinked *TKDNCharRuns::InsertLinked(TObject *AField, Integer AIndex, TKDNCharRunLinkedType AType) {
  return Put(std::make_unique<TKDNCharRunLinked>(this, nullptr, AField, AType), AIndex);
}

// Marks a revision with a paragraph item as its field. Append does not carry such a marker over:
// its copy becomes a text run.
TKDNCharRunLinked *TKDNCharRuns::AddLinked(const TKDNCHPX *ACHPX, TKDNLogParaItem *APara) {
  auto marker = std::make_unique<TKDNCharRunLinked>(this, ACHPX, nullptr, acrltRevision);
  marker->FField = APara;
  return Put(std::move(marker), -1);
}

TKDNCharRunLinked *TKDNCharRuns::InsertLinked(TKDNLogParaItem *APara, Integer AIndex) {
  auto marker = std::make_unique<TKDNCharRunLinked>(this, nullptr, nullptr, acrltRevision);
  marker->FField = APara;
  return Put(std::move(marker), AIndex);
}

// ---- Field sequences ----

TKDNCharRunFldChar *TKDNCharRuns::AddComplexField(const String &AText, const String &ACode) {
  TKDNCharRunFldChar *begin = Put(std::make_unique<TKDNCharRunFldChar>(this, acrfctBegin), -1);
  auto instr = std::make_unique<TKDNCharRunInstrText>(this);
  instr->FInstrText = u" " + ACode + u" ";
  Put(std::move(instr), -1);
  Put(std::make_unique<TKDNCharRunFldChar>(this, acrfctSeparate), -1);
  auto text = std::make_unique<TKDNCharRun>(this);
  text->StoreText(AText);
  Put(std::move(text), -1);
  Put(std::make_unique<TKDNCharRunFldChar>(this, acrfctEnd), -1);
  return begin;
}

// Opens a field and leaves it open after the separator. The entries from AddTOCItem follow as its
// result, and EndTOC must close it, if need be on the list of a later paragraph.
TKDNCharRunFldChar *TKDNCharRuns::BeginTOC(const String &, const String &ACode) {
  TKDNCharRunFldChar *begin = Put(std::make_unique<TKDNCharRunFldChar>(this, acrfctBegin), -1);
  auto instr = std::make_unique<TKDNCharRunInstrText>(this);
  instr->FInstrText = u" TOC " + ACode + u" ";
  Put(std::move(instr), -1);
  Put(std::make_unique<TKDNCharRunFldChar>(this, acrfctSeparate), -1);
  return begin;
}

TKDNCharRunFldChar *TKDNCharRuns::EndTOC() {
  return Put(std::make_unique<TKDNCharRunFldChar>(this, acrfctEnd), -1);
}

// Appends an entry as text, a tab and a PAGEREF field. The field's FInstrId holds a new bookmark
// name, so the caller can read it after the call and put a bookmark of that name at the target.
TKDNCharRunFldChar *TKDNCharRuns::AddTOCItem(const String &AText) {
  auto text = std::make_unique<TKDNCharRun>(this);
  text->StoreText(AText);
  Put(std::move(text), -1);
  AddTab();
  TKDNCharRunFldChar *begin = Put(std::make_unique<TKDNCharRunFldChar>(this, acrfctBegin), -1);
  auto instr = std::make_unique<TKDNCharRunInstrText>(this);
  // The name is set first because the instruction is built from it, for example " PAGEREF
  // _Toc00000001 \h ".
  instr->FInstrId = KDNNextTOCBookmarkName();
  instr->FInstrText = u" PAGEREF " + instr->FInstrId + u" \\h ";
  Put(std::move(instr), -1);
  Put(std::make_unique<TKDNCharRunFldChar>(this, acrfctSeparate), -1);
  auto page = std::make_unique<TKDNCharRun>(this);
  // A placeholder result; nothing here works out the page number.
  page->StoreText(u"0");
  Put(std::move(page), -1);
  Put(std::make_unique<TKDNCharRunFldChar>(this, acrfctEnd), -1);
  return begin;
}

// ---- Other operations ----

void TKDNCharRuns::AddRevision(const TKDNRevisionData *ARevision) {
  // Each run takes its own clone, so ARevision stays with the caller. A null revision is passed on
  // to each run as null.
  for (int i = 0; i < Count(); ++i) GetItems(i)->AddRevision(ARevision ? ARevision->Clone() : nullptr);
}

void TKDNCharRuns::ClearMisspelled() {
  for (int i = 0; i < Count(); ++i) {
    TKDNCharRun *r = GetItems(i);
    if (!r->FCHPX) continue;
    r->FCHPX->Remove(kdciMisspelled);
    // Drops a property set that held nothing but the misspelled mark, so the run goes back to
    // having none.
    r->DeleteCHPXIfEmpty();
  }
}

// Replaces the run at AIndex with a hyperlink run holding the same text, flags, formatting and
// revision. Pointers to the old run are invalid afterwards.
TKDNCharRunHyperlink *TKDNCharRuns::MakeHyperlink(TKDNHyperlink *AHyperlink, Integer AIndex) {
  TKDNCharRun *old = GetItems(AIndex);
  auto link = std::make_unique<TKDNCharRunHyperlink>(this, old->FCHPX.get(), AHyperlink);
  link->FText = old->FText;
  link->FFlags = old->FFlags;
  link->FRevision = std::move(old->FRevision);
  // The old run is freed here, so everything needed from it has to be taken before. The base
  // Delete is used so that a read-only run is replaced too; with the checked Delete it would stay
  // beside its copy.
  TKDNIndexObjectList::Delete(AIndex);
  return Put(std::move(link), AIndex);
}

namespace {

TKDNCharRunLinked *AsLinked(TKDNCharRuns *ARuns, Integer AIndex) {
  TKDNCharRun *r = ARuns->GetItems(AIndex);
  if (r->Type_() != acrtLinked) throw Exception(u"Char run is not linked");
  return static_cast<TKDNCharRunLinked *>(r);
}

}  // namespace

// Removes every marker of the group, in whatever paragraph it stands, and leaves the content
// between them. Read-only markers stay, because the checked Delete is used.
void TKDNCharRuns::_DeleteLinked(Integer AIndex) {
  TKDNCharRunLinked *marker = AsLinked(this, AIndex);
  std::vector<TKDNCharRunLinked *> group;
  // The group is collected before anything is deleted, because following FLinkedNext from a marker
  // that was just freed would read dead memory.
  for (TKDNCharRunLinked *m = marker->GetFirst(); m; m = m->FLinkedNext) group.push_back(m);
  for (auto it = group.rbegin(); it != group.rend(); ++it) {
    TKDNCharRunLinked *m = *it;
    if (!m->FParent) continue;
    int i = m->FParent->IndexOf(m);
    if (i >= 0) m->FParent->Delete(i);
  }
}

// Clears the group's markers and what lies between them, in this paragraph only. In a list of six
// runs with the first marker at 2 and the last one in a later paragraph, runs 2 to 5 go.
void TKDNCharRuns::DeleteLinkedAndContent(Integer AIndex) {
  TKDNCharRunLinked *marker = AsLinked(this, AIndex);
  TKDNCharRunLinked *first = marker->GetFirst();
  TKDNCharRunLinked *last = marker->GetLast();
  // Ends of the group in other paragraphs stand for this paragraph's start or end.
  int from = first->FParent == this ? IndexOf(first) : 0;
  int to = last->FParent == this ? IndexOf(last) : Count() - 1;
  if (from < 0) from = 0;
  if (to < 0) to = Count() - 1;
  TUpdateGuard guard(*this);
  // Runs backwards so that the indexes still to come stay valid. The base Delete removes read-only
  // runs as well and does not raise FDeleteCREvent.
  for (int i = to; i >= from; --i) TKDNIndexObjectList::Delete(i);
}

void TKDNCharRuns::SnatchGraphic(TKDNGraphicObj *AGraphic) {
  if (!AGraphic) return;
  for (int i = 0; i < Count(); ++i) {
    TKDNCharRun *r = GetItems(i);
    if (r->Type_() != acrtGraphic) continue;
    auto *g = static_cast<TKDNCharRunGraphic *>(r);
    if (g->Graphic() != AGraphic) continue;
    // The graphic is released before the run is deleted, so the run does not take the graphic with
    // it.
    g->ReleaseGraphic();
    TKDNIndexObjectList::Delete(i);
    return;
  }
}

// ---- Split and merge ----

std::unique_ptr<TKDNCharRun> TKDNCharRuns::Split(TKDNCharRun *ACR, Integer ACP) {
  std::unique_ptr<TKDNCharRun> cr = SplitOff(ACR, ACP);
  if (ACR->Index() >= 0 && ACR->FParent == this) Sync(ACR->Index());
  return cr;
}

// Cuts the stored text (never the case-transformed text) without renumbering.
std::unique_ptr<TKDNCharRun> TKDNCharRuns::SplitOff(TKDNCharRun *ACR, Integer ACP) {
  if (!ACR || ACP < ACR->StartPos() || ACP > ACR->GetLastPos()) throw Exception(u"Invalid pos in Split");
  if (ACR->IsAtom()) throw Exception(u"Char run is atom");
  std::unique_ptr<TKDNCharRun> cr = ACR->Clone();
  // ACP is a paragraph position and the text is indexed from 0. A run "abcdef" starting at 4 and
  // cut at 6 gives 2: "ab" stays and "cdef" goes to the new run. Cutting at the start position
  // leaves ACR empty.
  const size_t at = static_cast<size_t>(ACP - ACR->StartPos());
  cr->FText = ACR->FText.substr(at);
  ACR->FText.erase(at);
  ACR->MakeDirty();
  return cr;
}

// Makes room for text at ACP and returns the run after the cut. Inside the run the text is
// divided; at or past its end an empty run with the same formatting follows. A cut inside an atom
// throws in SplitOff.
TKDNCharRun *TKDNCharRuns::SplitAndInsert(TKDNCharRun *ACR, Integer ACP) {
  std::unique_ptr<TKDNCharRun> cr;
  if (ACP < ACR->GetEndPos()) {
    cr = SplitOff(ACR, ACP);
  } else if (ACR->IsAtom()) {
    // Text after a placeholder goes into a text run, not into a second placeholder.
    cr = std::make_unique<TKDNCharRun>(this, ACR->FCHPX.get());
    cr->FFlags = ACR->FFlags;
    if (ACR->FRevision) cr->FRevision = ACR->FRevision->Clone();
  } else {
    cr = ACR->Clone();
    cr->FText.clear();
  }
  // No Sync is needed after SplitOff, because the insertion measures from the shortened run. A run
  // at 4 of length 6 cut at 6 gives s = 6 and a new length of 4; the next run already reads 10, so
  // it does not move.
  return Insert(ACR->Index() + 1, std::move(cr));
}

void TKDNCharRuns::SplitAllAtChar(Char AChar) {
  // Count() is read afresh each time, so the part split off is the next run visited and is
  // searched in turn: "a;b;c" split at ';' becomes "a;", "b;" and "c".
  for (int i = 0; i < Count(); ++i) {
    TKDNCharRun *r = GetItems(i);
    if (r->IsAtom()) continue;
    size_t at = r->FText.find(AChar);
    // A character that already ends its run needs no cut; cutting there would add an empty run.
    if (at == String::npos || at + 1 >= r->FText.size()) continue;
    SplitAndInsert(r, r->StartPos() + static_cast<Integer>(at) + 1);
  }
}

// Joins the run after AIndex to the one at AIndex, which keeps its own formatting and revision.
// The caller must have checked that the two fit and that AIndex + 1 exists.
bool TKDNCharRuns::MergeNext(Integer AIndex) {
  TKDNCharRun *a = GetItems(AIndex);
  TKDNCharRun *b = GetItems(AIndex + 1);
  a->FText += b->FText;
  a->MakeDirty();
  TKDNIndexObjectList::Delete(AIndex + 1);
  return true;
}

// Joins like runs and drops deletable ones between the two indexes, which are cut to the list.
// Runs with a revision are not joined here; Combine2 does that. Each step removes a run or goes
// one further while i < last, so a range that had runs keeps at least one.
void TKDNCharRuns::Combine(Integer AI1, Integer AI2) {
  TUpdateGuard guard(*this);
  Integer i = std::max(AI1, 0);
  Integer last = std::min(AI2, Count() - 1);
  while (i < last) {
    TKDNCharRun *a = GetItems(i);
    TKDNCharRun *b = GetItems(i + 1);
    if (!a->IsAtom() && !b->IsAtom() && !a->FRevision && !b->FRevision && SameTextKind(a, b)) {
      // i stays where it is, so the grown run is compared with its new neighbour next. The range's
      // end moves down with the deleted run.
      MergeNext(i);
      --last;
    } else if (a->CanDelete()) {
      TKDNIndexObjectList::Delete(i);
      --last;
    } else {
      ++i;
    }
  }
}

// Works like Combine but also joins runs whose revisions can be combined, and drops a deletable
// right-hand run as well, so an empty run at the end of the range goes too.
void TKDNCharRuns::Combine2(Integer AI1, Integer AI2) {
  TUpdateGuard guard(*this);
  Integer i = std::max(AI1, 0);
  Integer last = std::min(AI2, Count() - 1);
  while (i < last) {
    TKDNCharRun *a = GetItems(i);
    TKDNCharRun *b = GetItems(i + 1);
    // Either neither run has a revision or both have compatible ones; a revised run is not joined
    // with an unrevised one.
    bool revisionsFit = (!a->FRevision && !b->FRevision) ||
                        (a->FRevision && b->FRevision && a->FRevision->CanCombine(b->FRevision.get()));
    if (revisionsFit && SameTextKind(a, b)) {
      MergeNext(i);
      --last;
    } else if (a->CanDelete()) {
      TKDNIndexObjectList::Delete(i);
      --last;
    } else if (b->CanDelete()) {
      TKDNIndexObjectList::Delete(i + 1);
      --last;
    } else {
      ++i;
    }
  }
}

// Unlike the form with indexes, the whole-list form goes through Combine2 and so joins compatible
// revisions too.
void TKDNCharRuns::Combine() {
  Combine2(0, Count() - 1);
}

void TKDNCharRuns::Combine2() {
  Combine2(0, Count() - 1);
}

// Tidies up around an edit: the range takes in one neighbour on each side, so a run at 3 in a list
// of eight is compared over 2 to 4. One of the two runs may be null. Either may be merged away, so
// callers must not use the pointers afterwards.
void TKDNCharRuns::Combine(TKDNCharRun *CR1, TKDNCharRun *CR2) {
  if (!CR1) CR1 = CR2;
  if (!CR2) CR2 = CR1;
  if (!CR1 || CR1->IsAtom() || CR2->IsAtom()) return;
  int i1 = IndexOf(CR1);
  int i2 = IndexOf(CR2);
  if (i1 < 0 || i2 < 0) return;
  Combine(std::max(i1 - 1, 0), std::min(i2 + 1, Count() - 1));
}

// A CHPX without any property counts as none.
bool TKDNCharRuns::IsEqualCHPX(const TKDNCharRun *CR1, const TKDNCharRun *CR2) {
  const TKDNCHPX *a = CR1->FCHPX && CR1->FCHPX->Count() > 0 ? CR1->FCHPX.get() : nullptr;
  const TKDNCHPX *b = CR2->FCHPX && CR2->FCHPX->Count() > 0 ? CR2->FCHPX.get() : nullptr;
  if (!a && !b) return true;
  if (!a || !b) return false;
  return a->Equal(b);
}

// Tells whether the boundary after CR has no white space on either side. Punctuation does not
// count as a gap: "foo," followed by "bar" gives true. A neighbour without text gives false, even
// if a word goes on in the run beyond it.
bool TKDNCharRuns::IsSplitWordNext(const TKDNCharRun *CR) const {
  if (!CR || CR->FParent != this || CR->Index() < 0 || CR->Index() + 1 >= Count()) return false;
  const TKDNCharRun *n = GetItems(CR->Index() + 1);
  if (CR->FText.empty() || n->FText.empty()) return false;
  return !IsBlank(CR->LastChar()) && !IsBlank(n->FirstChar());
}

bool TKDNCharRuns::IsSplitWordPrev(const TKDNCharRun *CR) const {
  if (!CR || CR->FParent != this || CR->Index() <= 0 || CR->Index() >= Count()) return false;
  const TKDNCharRun *p = GetItems(CR->Index() - 1);
  if (CR->FText.empty() || p->FText.empty()) return false;
  return !IsBlank(CR->FirstChar()) && !IsBlank(p->LastChar());
}

// Counts lengths without breaks, markers and field codes, so the result can be smaller than
// EndOfParaPos() - 1 and must not be used as a position.
Integer TKDNCharRuns::TextLength() const {
  Integer n = 0;
  for (int i = 0; i < Count(); ++i) {
    const TKDNCharRun *r = GetItems(i);
    switch (r->Type_()) {
      case acrtBreak:
      case acrtLinked:
      case acrtFldChar:
      case acrtInstrText:
        break;
      default:
        n += r->Len();
        break;
    }
  }
  return n;
}

// ---- Navigation and positions ----

TKDNCharRun *TKDNCharRuns::First() const {
  return Count() > 0 ? GetItems(0) : nullptr;
}

TKDNCharRun *TKDNCharRuns::Last() const {
  return Count() > 0 ? GetItems(Count() - 1) : nullptr;
}

TKDNCharRun *TKDNCharRuns::Next(const TKDNCharRun *CR) const {
  // A run that is not in this list gives index -1 and so nullptr, as does the last run.
  int i = IndexOf(CR);
  return i >= 0 && i + 1 < Count() ? GetItems(i + 1) : nullptr;
}

TKDNCharRun *TKDNCharRuns::Prev(const TKDNCharRun *CR) const {
  int i = IndexOf(CR);
  return i > 0 ? GetItems(i - 1) : nullptr;
}

namespace {

// A marker stands for its group: the group's last marker is returned, which may belong to another
// paragraph's list.
TKDNCharRun *LastOfGroup(TKDNCharRun *ACR) {
  if (ACR && ACR->Type_() == acrtLinked) return static_cast<TKDNCharRunLinked *>(ACR)->GetLast();
  return ACR;
}

// Empty runs that FindAbsolute may step back over. Markers and other kinds of length 0 stop it.
bool EmptyTextLike(const TKDNCharRun *ACR) {
  if (ACR->Len() != 0) return false;
  switch (ACR->Type_()) {
    case acrtText:
    case acrtHyperlink:
    case acrtSimpleField:
      return true;
    default:
      return false;
  }
}

}  // namespace

TKDNCharRun *TKDNCharRuns::FindAbsolute(Integer CP, bool AReturnExact) const {
  const int n = Count();
  if (n == 0) return nullptr;
  // A position at or past the end gives the last run, not nullptr.
  if (CP >= EndOfParaPos()) return LastOfGroup(Last());
  // The last run starting at or before CP; runs of length 0 there come before the one holding CP.
  int lo = 0;
  int hi = n - 1;
  if (FKnown < n) {
    // Beyond the numbered runs the search numbers only as far as CP: the first run ending after
    // it holds it, and every later one starts after it.
    if (FKnown > 0 && CP < EndBefore(FKnown)) {
      hi = FKnown - 1;
    } else {
      hi = FKnown;
      while (hi < n - 1 && GetItems(hi)->GetEndPos() <= CP) ++hi;
    }
  }
  int found = -1;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    if (GetItems(mid)->StartPos() <= CP) {
      found = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  // CP lies before the first run, that is, below 1.
  if (found < 0) return nullptr;
  TKDNCharRun *r = GetItems(found);
  if (CP >= r->GetEndPos()) return nullptr;
  if (r->Type_() == acrtLinked) return LastOfGroup(r);
  // With a three-character run at 1, two empty text runs at 4 and "abc" at 4, position 4 gives the
  // "abc" run when AReturnExact is set and the first empty run otherwise.
  if (AReturnExact) return r;
  while (found > 0 && EmptyTextLike(GetItems(found - 1))) --found;
  return GetItems(found);
}

TKDNCharRun *TKDNCharRuns::FindRelative(Integer CP) const {
  if (Count() == 0) return nullptr;
  if (CP >= EndOfParaPos()) return LastOfGroup(Last());
  return FindAbsolute(CP, true);
}

namespace {

// The run holding position P, looked for from run AFrom on in steps of AStep (1 or -1); its
// stored character goes to C. CR becomes that run, nil when none holds P.
bool FindCharFrom(const TKDNCharRuns &ARuns, int AFrom, int AStep, TKDNCharRun *&CR, Integer P, Char &C) {
  for (int i = AFrom; i >= 0 && i < ARuns.Count(); i += AStep) {
    TKDNCharRun *r = ARuns.GetItems(i);
    // A run of length 0 can never satisfy both conditions, so empty runs are passed over.
    if (r->StartPos() <= P && P < r->GetEndPos()) {
      CR = r;
      C = r->CPGetChar(P);
      return true;
    }
  }
  CR = nullptr;
  return false;
}

}  // namespace

// Characters are read from the stored text.
bool TKDNCharRuns::NextChar(TKDNCharRun *&CR, Integer &P, Char &C) const {
  // P moves even when the call fails, which is why the callers below set it again at the ends of
  // the paragraph.
  ++P;
  if (P > EndOfParaPos()) return false;
  // The search starts at CR to save walking the whole list; a null CR or one from another list
  // starts at the first run. At P equal to EndOfParaPos() no run matches and CR becomes null.
  return FindCharFrom(*this, CR ? std::max(IndexOf(CR), 0) : 0, 1, CR, P, C);
}

bool TKDNCharRuns::PrevChar(TKDNCharRun *&CR, Integer &P, Char &C) const {
  --P;
  if (P <= 0) return false;
  // Without a usable CR the search goes backwards from the last run.
  int i = CR ? IndexOf(CR) : -1;
  return FindCharFrom(*this, i < 0 ? Count() - 1 : i, -1, CR, P, C);
}

// Looks at the characters after P, not at P itself.
TKDNCharRun *TKDNCharRuns::SkipSpaces(Integer &P, TKDNCharRun *CR) const {
  Char c = 0;
  TKDNCharRun *r = CR;
  while (NextChar(r, P, c)) {
    if (!IsBlank(c)) {
      // Steps back so that P stands just before the first non-blank and the next NextChar returns
      // it. In "ab  cd" with P at 2, the loop reads up to 5 and leaves P at 4.
      PrevChar(r, P, c);
      return r;
    }
  }
  P = EndOfParaPos();
  return Last();
}

// CR must be the run holding P. Gives nullptr and leaves P alone when P stands on a delimiter, so
// callers can tell that there is no word here.
TKDNCharRun *TKDNCharRuns::FindBeginningOfWord(Integer &P, TKDNCharRun *CR) const {
  if (!CR || CR->FText.empty()) return nullptr;
  Char c = CR->CPGetChar(P);
  if (c == 0 || IsWordDelimiter(c)) return nullptr;
  TKDNCharRun *r = CR;
  for (;;) {
    if (!PrevChar(r, P, c)) {
      P = 1;
      return First();
    }
    if (IsWordDelimiter(c)) {
      // PrevChar has gone one too far, onto the delimiter. In "say hello" from P = 7 it stops at
      // the blank at 4, and this step puts P on 5.
      NextChar(r, P, c);
      return r;
    }
  }
}

// P ends one past the word, so together with FindBeginningOfWord it gives a half-open range: "say"
// in "say hello" is 1 to 4.
TKDNCharRun *TKDNCharRuns::FindEndOfWord(Integer &P, TKDNCharRun *CR) const {
  if (!CR || CR->FText.empty()) return nullptr;
  Char c = CR->CPGetChar(P);
  if (c == 0 || IsWordDelimiter(c)) return nullptr;
  TKDNCharRun *r = CR;
  for (;;) {
    if (!NextChar(r, P, c)) {
      // The word reaches the end of the paragraph, so the end position itself is the one past the
      // word.
      P = EndOfParaPos();
      return Last();
    }
    // The run returned holds the delimiter, which may be a later run than the one with the word's
    // last character.
    if (IsWordDelimiter(c)) return r;
  }
}

// Finds the first run of type acrtFootnote of the wanted kind; runs of type acrtFootnoteRef are
// passed over.
TKDNCharRunFootnote *TKDNCharRuns::FindFootnoteEndnote(bool AEndnote) const {
  for (int i = 0; i < Count(); ++i) {
    TKDNCharRun *r = GetItems(i);
    if (r->Type_() == acrtFootnote && static_cast<TKDNCharRunFootnote *>(r)->FIsEndnote == AEndnote)
      return static_cast<TKDNCharRunFootnote *>(r);
  }
  return nullptr;
}

TKDNCharRunInstrText *TKDNCharRuns::FindInstrText(const String &AInstr) const {
  for (int i = 0; i < Count(); ++i) {
    TKDNCharRun *r = GetItems(i);
    if (r->Type_() != acrtInstrText) continue;
    auto *instr = static_cast<TKDNCharRunInstrText *>(r);
    // Matches the beginning of the instruction, case and blanks included. Instructions written by
    // BeginTOC start with a blank, so the search text has to be " TOC" and not "TOC".
    if (instr->FInstrText.compare(0, AInstr.size(), AInstr) == 0) return instr;
  }
  return nullptr;
}

TKDNCharRunBreak *TKDNCharRuns::FindMarker(Integer AId) const {
  for (int i = 0; i < Count(); ++i) {
    TKDNCharRun *r = GetItems(i);
    if (r->Type_() != acrtBreak) continue;
    auto *b = static_cast<TKDNCharRunBreak *>(r);
    // The break type is tested along with the id, so an ordinary break with the same FId is not
    // taken for a marker.
    if (b->FBreakType == acrbMarker && b->FId == AId) return b;
  }
  return nullptr;
}

}  // namespace kdn
