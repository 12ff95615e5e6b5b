// The run classes.
#include "model/KDNCharRun.h"

#include <algorithm>

#include "foundation/KDNFramework.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParaItem.h"
#include "model/KDNLogTable.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace {

// Chooses the base that a new CHPX is built on: the master of the document the list belongs to,
// else the master the fallback CHPX already has. With no document and no fallback the result is
// null.
TKDNCHP *MasterCHPOf(const TKDNCharRuns *AParent, const TKDNCHPX *AFallback) {
  if (AParent && AParent->FRootData && AParent->FRootData->FMasterCHP) return AParent->FRootData->FMasterCHP;
  return AFallback ? AFallback->FCHP : nullptr;
}

// Builds the copy on the master of the receiving list's document and not on the source's. ASource
// must not be null; the callers here test for that first.
std::unique_ptr<TKDNCHPX> CopyCHPX(const TKDNCharRuns *AParent, const TKDNCHPX *ASource) {
  auto chpx = std::make_unique<TKDNCHPX>(MasterCHPOf(AParent, ASource));
  chpx->Assign(ASource, nullptr);
  return chpx;
}

}  // namespace

// ---- TKDNCharRun ----

TKDNCharRun::TKDNCharRun(TKDNCharRuns *AParent, const TKDNCHPX *AList) : FParent(AParent) {
  // The flag alone blocks nothing: GetReadOnlyActive also asks for enforced document protection.
  FFlags.Include(acrfReadOnly);
  // An empty list leaves FCHPX null, so the run still counts as unformatted for GetValidCHPX and
  // for the InheritNextCHPXIfNil pair.
  if (AList && AList->Count() > 0) FCHPX = CopyCHPX(AParent, AList);
  // In a derived class this runs before the derived part is built, so what FireDirty reaches may
  // treat the run only as a TKDNCharRun.
  MakeDirty();
}

// Leaving the list is announced by the list (while the run is still whole); the destructor only
// frees.
TKDNCharRun::~TKDNCharRun() = default;

// Null for a run without a list, so callers have to test it.
TKDNRootData *TKDNCharRun::RootData() const {
  return FParent ? FParent->FRootData : nullptr;
}

// Capitals are made on reading only. FText keeps the stored case, which is also what CopyText,
// CPGetChar and GetPlainText return, and the case comes back when the property is removed.
String TKDNCharRun::GetText() const {
  if (FCHPX && FCHPX->FTextTransform) {
    if (FCHPX->GetAllCaps()) return AnsiUpperCase(FText);
    // Small capitals keep the stored case: the device shows the lower-case letters as smaller
    // capitals and the capitals at full size (TKDNFontData::ShownText).
  }
  return FText;
}

// Placeholder characters of tabs, graphics, notes and markers are left out. Of the breaks, only
// line and page breaks become a CR LF pair; any other kind gives nothing.
String TKDNCharRun::GetPlainText() const {
  switch (Type_()) {
    case acrtText:
    case acrtHyperlink:
    case acrtSimpleField:
      return FText;
    case acrtBreak:
      if (IsLineBreak() || IsPageBreak()) return u"\r\n";
      return String();
    default:
      return String();
  }
}

void TKDNCharRun::SetText(const String &S) {
  if (GetReadOnlyActive()) return;
  SetRawText(S);
}

// Repeats the steps of SetRawText so that the buffer can be moved in. When protection refuses the
// change, S is left untouched for the caller.
void TKDNCharRun::SetText(String &&S) {
  if (GetReadOnlyActive()) return;
  FText = std::move(S);
  if (Index() >= 0 && FParent) FParent->Sync(Index());
  MakeDirty();
}

// Writes even where protection makes the run read-only. Sync comes before MakeDirty, so the list
// has taken in the new text when the change is announced.
void TKDNCharRun::SetRawText(const String &S) {
  FText = S;
  if (Index() >= 0 && FParent) FParent->Sync(Index());
  MakeDirty();
}

// Does not ask about protection and leaves Sync to the caller; it only adds the text, drops the
// kept script answer and announces the change.
void TKDNCharRun::Append(const String &S) {
  FText += S;
  MakeDirty();
}

// AOffset counts from 0 inside the run and is clamped: in a run of 3 characters, -1 inserts at the
// front and 9 at the end.
void TKDNCharRun::InsertChars(Integer AOffset, const String &S) {
  if (GetReadOnlyActive()) return;
  const size_t at = static_cast<size_t>(std::clamp<Integer>(AOffset, 0, Len()));
  FText.insert(at, S);
  if (Index() >= 0 && FParent) FParent->Sync(Index());
  MakeDirty();
}

// AIndex counts from 1, unlike the offset of InsertChars. Returns the number of characters that
// stood from AIndex to the end before the deletion, or 0 when nothing was done.
Integer TKDNCharRun::DeleteChars(Integer AIndex, Integer ACount) {
  if (GetReadOnlyActive()) return 0;
  const Integer len = Len();
  if (AIndex < 1 || AIndex > len || ACount <= 0) return 0;
  // The count is cut to what the run holds: with "abcdef", index 5 and count 9, min(9, 2) erases
  // the two characters "ef".
  FText.erase(static_cast<size_t>(AIndex - 1), static_cast<size_t>(std::min(ACount, len - AIndex + 1)));
  if (Index() >= 0 && FParent) FParent->Sync(Index());
  MakeDirty();
  return len - AIndex + 1;
}

// ACP1 and ACP2 are on the same scale as StartPos, and ACP2 is not included. For "hello" starting
// at 10, the range 12 to 99 clamps to 2 and 5 and gives "llo"; a reversed range or one outside the
// run gives an empty string.
String TKDNCharRun::CopyText(Integer ACP1, Integer ACP2) const {
  const Integer len = static_cast<Integer>(FText.size());
  const Integer start = StartPos();
  Integer from = std::clamp(ACP1 - start, 0, len);
  Integer to = std::clamp(ACP2 - start, 0, len);
  if (to <= from) return String();
  return FText.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
}

Char TKDNCharRun::CPGetChar(Integer Position) const {
  Integer i = Position - StartPos();
  if (i < 0 || i >= static_cast<Integer>(FText.size())) return 0;
  return FText[static_cast<size_t>(i)];
}

Char TKDNCharRun::FirstChar() const {
  return FText.empty() ? Char(0) : FText.front();
}

Char TKDNCharRun::LastChar() const {
  return FText.empty() ? Char(0) : FText.back();
}

// Moves P over the rest of the word and the whitespace after it. With "ab  cd" starting at 10, P
// goes from 10 to 14 and the result is true; from 14 it goes to 16, the end of the run, and the
// result is false, so the search can go on in the next run. A P outside the run is not changed.
bool TKDNCharRun::ScanCharNext(Integer &P) const {
  const Integer len = static_cast<Integer>(FText.size());
  const Integer start = StartPos();
  Integer i = P - start;
  if (len == 0 || i < 0 || i >= len) return false;
  while (i < len && !CharIsWhitespace(FText[static_cast<size_t>(i)])) ++i;
  while (i < len && CharIsWhitespace(FText[static_cast<size_t>(i)])) ++i;
  P = start + i;
  return i < len;
}

void TKDNCharRun::Assign(const TKDNCharRun *CR) {
  if (!CR || CR == this) return;
  FText = CR->FText;
  // The text was set directly, without MakeDirty, so the kept script answer has to be dropped
  // here.
  FComplexText = -1;
  FFlags = CR->FFlags;
  // Holds the source's position only for a run outside a list; a listed run is reindexed at the
  // end.
  FStartPos = CR->StartPos();
  if (CR->FCHPX) {
    // The new CHPX is finished before it replaces the old one. Styles belong to a document, so
    // Assign gets both style stores when both are known and otherwise the target's alone.
    auto chpx = std::make_unique<TKDNCHPX>(MasterCHPOf(FParent, CR->FCHPX.get()));
    TKDNRootData *src = CR->RootData();
    TKDNRootData *dst = RootData();
    TKDNStyles *dstStyles = dst ? dst->FStyles : nullptr;
    TKDNStyles *srcStyles = src ? src->FStyles : nullptr;
    if (dstStyles && srcStyles)
      chpx->Assign(CR->FCHPX.get(), dstStyles, srcStyles);
    else
      chpx->Assign(CR->FCHPX.get(), dstStyles);
    FCHPX = std::move(chpx);
  } else {
    FCHPX.reset();
  }
  if (CR->FRevision) FRevision = CR->FRevision->Clone();
  if (Index() >= 0 && FParent) FParent->ReindexFrom(Index());
}

// Carries formatting, text and flags only. Start position and revision are not copied, and
// subclass data is added by the Clone of each subclass.
void TKDNCharRun::CopyBaseTo(TKDNCharRun *ADest) const {
  if (FCHPX)
    ADest->FCHPX = CopyCHPX(ADest->FParent, FCHPX.get());
  else
    ADest->FCHPX.reset();
  ADest->FText = FText;
  ADest->FFlags = FFlags;
}

// The copy is made by the run's own list and owned by the caller. The subclass versions check
// Type_() of the result before they cast it.
std::unique_ptr<TKDNCharRun> TKDNCharRun::Clone() const {
  if (!FParent) throw Exception(u"Char run has no parent");
  std::unique_ptr<TKDNCharRun> cr = FParent->CreateSame(this);
  CopyBaseTo(cr.get());
  return cr;
}

// Cuts the copied text to the given range. Types not named here, such as tabs, breaks and markers,
// keep their whole text whatever the range; a graphic whose position is outside the range ends up
// with empty text.
std::unique_ptr<TKDNCharRun> TKDNCharRun::Clone(Integer ACP1, Integer ACP2) const {
  std::unique_ptr<TKDNCharRun> cr = Clone();
  switch (Type_()) {
    case acrtText:
    case acrtGraphic:
    case acrtPicture:
    case acrtHyperlink:
    case acrtSimpleField:
    case acrtFootnote:
    case acrtFootnoteRef:
      cr->FText = CopyText(ACP1, ACP2);
      break;
    default:
      break;
  }
  return cr;
}

// The run owns the result; the pointer dies when SetCHPX, DeleteCHPX or Assign replaces the
// formatting.
TKDNCHPX *TKDNCharRun::AddCHPX() {
  if (!FCHPX) FCHPX = std::make_unique<TKDNCHPX>(MasterCHPOf(FParent, nullptr));
  return FCHPX.get();
}

void TKDNCharRun::SetCHPX(const TKDNCHPX *Value) {
  // Without this test, passing the run's own CHPX would free it in the reset below and then copy
  // from freed memory.
  if (Value && Value == FCHPX.get()) return;
  FCHPX.reset();
  if (Value) FCHPX = CopyCHPX(FParent, Value);
}

void TKDNCharRun::DeleteCHPX() {
  FCHPX.reset();
}

// A CHPX holding only a format revision still records a tracked change (the run's formatting was
// removed); freeing it would lose that change, so only a CHPX without any property goes.
void TKDNCharRun::DeleteCHPXIfEmpty() {
  if (FCHPX && FCHPX->Count() == 0) FCHPX.reset();
}

// The fallback belongs to the document's master and is shared, so it is for reading; AddCHPX gives
// a CHPX that belongs to this run alone.
TKDNCHPX *TKDNCharRun::GetValidCHPX() const {
  if (FCHPX) return FCHPX.get();
  TKDNCHP *master = MasterCHPOf(FParent, nullptr);
  return master ? master->FCHPX.get() : nullptr;
}

// SetCHPX makes a copy, so the two runs can be changed apart afterwards. A run outside a list has
// no neighbour and stays as it is.
void TKDNCharRun::InheritNextCHPXIfNil() {
  if (FCHPX) return;
  if (TKDNCharRun *n = Next(); n && n->FCHPX) SetCHPX(n->FCHPX.get());
}

void TKDNCharRun::InheritPrevCHPXIfNil() {
  if (FCHPX) return;
  if (TKDNCharRun *p = Prev(); p && p->FCHPX) SetCHPX(p->FCHPX.get());
}

// Applies the layers from the most general to the most specific: master, table style, paragraph
// style, paragraph mark, the run's own CHPX. The script is chosen last, since that depends on the
// finished layers.
void TKDNCharRun::SetupFontData(TKDNFontDataDoc *AFontData, const TKDNPAPX *APAPX, TKDNRunScriptLook ALook) const {
  if (!AFontData) return;
  AFontData->Apply(MasterCHPOf(FParent, FCHPX.get()));
  // Text in a table takes its table style's formatting (a header row's bold...) under the
  // paragraph style's and its own.
  if (TKDNLogPara *para = FParent ? FParent->OwnerPara() : nullptr)
    if (TKDNTableCell *cell = para->Cell()) cell->ApplyStyleFont(AFontData);
  if (APAPX) {
    if (const TKDNParaStyle *style = APAPX->GetStyle()) AFontData->Apply(style);
    // The paragraph mark's formatting stands in only for the empty run of an empty paragraph (its
    // height, the mark): text, formatted or not, never takes it, so a bold mark does not make the
    // paragraph bold. Text typed there takes the mark's formatting as its own (InsertTextUI).
    if (APAPX->FCHPX && !FCHPX && FText.empty()) AFontData->Apply(APAPX->FCHPX.get());
  }
  // Has to come before the ComplexScript question below, so that the run's own formatting counts
  // in the answer.
  if (FCHPX) AFontData->Apply(FCHPX.get());
  // A right-to-left run takes the complex-script values whatever its text (the answer no text gives
  // is the direction's): its answer is not the text's, and nothing is read or kept.
  if (ALook == arslRead || AFontData->ComplexScript(StringView())) {
    AFontData->ApplyScript(FText);
    return;
  }
  // FComplexText is -1 while unknown, and MakeDirty sets it back to that. The text is therefore
  // read once and the answer reused until the next change, except with arslReadAndKeep, which
  // reads it each time.
  if (ALook == arslReadAndKeep || FComplexText < 0) FComplexText = AFontData->TextScript(FText);
  // A kept answer is given as a letter of the script the text holds, or as no text at all: the
  // same answer the run's text gives, without reading it.
  static constexpr Char kComplexLetter[] = u"\u05D0";
  static constexpr Char kEastAsianLetter[] = u"\u4E00";
  AFontData->ApplyScript(FComplexText == 1   ? StringView(kComplexLetter, 1)
                         : FComplexText == 2 ? StringView(kEastAsianLetter, 1)
                                             : StringView());
}

// A null argument does not clear the revision but sets a default one; RemoveRevision is the way to
// clear it.
void TKDNCharRun::AddRevision(std::unique_ptr<TKDNRevisionData> ARevision) {
  FRevision = ARevision ? std::move(ARevision) : std::make_unique<TKDNRevisionData>();
}

void TKDNCharRun::RemoveRevision() {
  FRevision.reset();
}

bool TKDNCharRun::HasEnabledRevision() const {
  return FRevision && FRevision->FEnabled;
}

// The run's own revision hides the one in its CHPX: if the first is of another type than asked,
// the second is not looked at. With artUnknown any type matches.
bool TKDNCharRun::HasAnyRevision(TKDNRevisionType AType) const {
  const TKDNRevisionData *rev = FRevision.get();
  if (!rev && FCHPX) rev = FCHPX->GetRevision();
  return rev && (AType == artUnknown || AType == rev->FRevType);
}

TKDNRevisionDataCHPX *TKDNCharRun::GetRevisionCHPX() const {
  return FCHPX ? FCHPX->GetRevision() : nullptr;
}

void TKDNCharRun::SetReadOnly(bool AValue) {
  if (AValue)
    FFlags.Include(acrfReadOnly);
  else
    FFlags.Exclude(acrfReadOnly);
}

void TKDNCharRun::SetDoNotCopy(bool AValue) {
  if (AValue)
    FFlags.Include(acrfDoNotCopy);
  else
    FFlags.Exclude(acrfDoNotCopy);
}

// True only if the flag is set and the document's protection is enforced. A run without a list or
// document is therefore never blocked.
bool TKDNCharRun::GetReadOnlyActive() const {
  if (!GetReadOnly()) return false;
  TKDNRootData *root = RootData();
  return root && root->FDOP && root->FDOP->FProtection && root->FDOP->FProtection->FEnforcement;
}

// Code that changes FText has to end here or reset FComplexText itself, as Assign does; otherwise
// SetupFontData goes on using the script of the old text.
void TKDNCharRun::MakeDirty() {
  FComplexText = -1;
  if (FParent) FParent->FireDirty(this);
}

// A run that is not in a list has a negative index and gets null, as does the last run.
TKDNCharRun *TKDNCharRun::Next() const {
  const Integer i = Index();
  if (!FParent || i < 0 || i + 1 >= FParent->Count()) return nullptr;
  return FParent->GetItems(i + 1);
}

TKDNCharRun *TKDNCharRun::Prev() const {
  const Integer i = Index();
  if (!FParent || i <= 0 || i > FParent->Count()) return nullptr;
  return FParent->GetItems(i - 1);
}

TKDNCharRun *TKDNCharRun::First() const {
  return FParent ? FParent->First() : nullptr;
}

TKDNCharRun *TKDNCharRun::Last() const {
  return FParent ? FParent->Last() : nullptr;
}

// An atom's text is a placeholder, a number or nothing at all, and it does not merge with its
// neighbours: CanCombineLeft and CanCombineRight refuse it.
bool TKDNCharRun::IsAtom() const {
  switch (Type_()) {
    case acrtText:
    case acrtHyperlink:
    case acrtSimpleField:
      return false;
    default:
      return true;
  }
}

// An empty hyperlink or field run does not qualify, only an empty text run.
bool TKDNCharRun::CanDelete() const {
  return Type_() == acrtText && FText.empty();
}

bool TKDNCharRun::IsLineBreak() const {
  // The type test has to stand first, because the cast is valid only for a run of that class. The
  // same holds for the tests that follow.
  return Type_() == acrtBreak && static_cast<const TKDNCharRunBreak *>(this)->FBreakType == acrbtLineBreak;
}

bool TKDNCharRun::IsPageBreak() const {
  return Type_() == acrtBreak && static_cast<const TKDNCharRunBreak *>(this)->FBreakType == acrbtPageBreak;
}

bool TKDNCharRun::IsFootnote() const {
  // Notes and their references share one class: Type_() separates the mark in the text from the
  // reference, and FIsEndnote separates endnotes from footnotes.
  return Type_() == acrtFootnote && !static_cast<const TKDNCharRunFootnote *>(this)->FIsEndnote;
}

bool TKDNCharRun::IsFootnoteRef() const {
  return Type_() == acrtFootnoteRef && !static_cast<const TKDNCharRunFootnote *>(this)->FIsEndnote;
}

bool TKDNCharRun::IsEndnote() const {
  return Type_() == acrtFootnote && static_cast<const TKDNCharRunFootnote *>(this)->FIsEndnote;
}

bool TKDNCharRun::IsEndnoteRef() const {
  return Type_() == acrtFootnoteRef && static_cast<const TKDNCharRunFootnote *>(this)->FIsEndnote;
}

// True only for the first marker of a group, so that a field is met once when runs are walked. A
// marker with no partner is acrlpSingle and gives false.
bool TKDNCharRun::IsComplexField() const {
  if (Type_() != acrtLinked) return false;
  auto *l = static_cast<const TKDNCharRunLinked *>(this);
  return l->FLinkedType == acrltComplexField && l->Position() == acrlpFirst;
}

// Inserting at this run's own index moves the run one place to the right. On a null result nothing
// was done with AField, so it stays with the caller.
TKDNCharRunLinked *TKDNCharRun::InsertLinkedBefore(TObject *AField, TKDNCharRunLinkedType AType) {
  if (!FParent || Index() < 0) return nullptr;
  return FParent->InsertLinked(AField, Index(), AType);
}

TKDNCharRunLinked *TKDNCharRun::InsertLinkedAfter(TObject *AField, TKDNCharRunLinkedType AType) {
  if (!FParent || Index() < 0) return nullptr;
  return FParent->InsertLinked(AField, Index() + 1, AType);
}

// Hyperlink runs combine only on the same link: adjacent links that look alike but lead to
// different targets stay apart.
bool TKDNCharRun::CanCombine(const TKDNCharRun *ACR) const {
  // Formatting is not compared here; a caller that needs equal formatting has to check it.
  // Equations are refused even when both runs are of type text.
  if (!ACR || Type_() != ACR->Type_() || KDNIsEquation(this) || KDNIsEquation(ACR)) return false;
  if (Type_() == acrtHyperlink) {
    if (static_cast<const TKDNCharRunHyperlink *>(this)->FHyperlink !=
        static_cast<const TKDNCharRunHyperlink *>(ACR)->FHyperlink)
      return false;
  } else if (Type_() != acrtText) {
    return false;
  }
  // Either neither run has a revision, or both have one and these agree; a tracked run never joins
  // an untracked one.
  if (!FRevision && !ACR->FRevision) return true;
  return FRevision && ACR->FRevision && FRevision->CanCombine(ACR->FRevision.get());
}

// Asks only whether this run may join something on its left, not whether the types fit. A revision
// on either side rules it out, which is stricter than CanCombine.
bool TKDNCharRun::CanCombineLeft() const {
  if (IsAtom() || FRevision) return false;
  TKDNCharRun *p = Prev();
  return p && p->Type_() != acrtLinked && !p->FRevision;
}

bool TKDNCharRun::CanCombineRight() const {
  if (IsAtom() || FRevision) return false;
  TKDNCharRun *n = Next();
  return n && n->Type_() != acrtLinked && !n->FRevision;
}

bool TKDNCharRun::CanCombineLeft(const TKDNCharRun *ACR) const {
  // CanCombine comes first because it also rejects a null ACR, which the last test uses. That the
  // two runs are adjacent is not checked.
  return CanCombine(ACR) && CanCombineLeft() && ACR->CanCombineRight();
}

bool TKDNCharRun::CanCombineRight(const TKDNCharRun *ACR) const {
  return CanCombine(ACR) && CanCombineRight() && ACR->CanCombineLeft();
}

// ---- Tab, break ----

// Placeholders are stored directly: a new run is read-only, and under protection SetText would
// leave it without its character.
TKDNCharRunTab::TKDNCharRunTab(TKDNCharRuns *AParent) : TKDNCharRun(AParent) {
  StoreText(String(1, KDN_CR_TAB_CHAR));
}

TKDNCharRunBreak::TKDNCharRunBreak(TKDNCharRuns *AParent, TKDNCharRunBreakType ABreakType)
    : TKDNCharRun(AParent), FBreakType(ABreakType) {
  StoreText(String(1, KDN_CR_BREAK_CHAR));
}

// From a run of another type only the base part is taken over, and the break type stays.
void TKDNCharRunBreak::Assign(const TKDNCharRun *CR) {
  TKDNCharRun::Assign(CR);
  if (CR && CR->Type_() == acrtBreak) {
    auto *b = static_cast<const TKDNCharRunBreak *>(CR);
    FBreakType = b->FBreakType;
    FId = b->FId;
  }
}

// ---- Graphic ----

TKDNCharRunGraphic::TKDNCharRunGraphic(TKDNCharRuns *AParent, std::unique_ptr<TKDNGraphicObj> AGraphic)
    : TKDNCharRun(AParent), FGraphic(std::move(AGraphic)) {
  StoreText(String(1, KDN_CR_GRAPHIC_CHAR));
  if (FGraphic) FGraphic->SetOwner(this);
}

TKDNCharRunGraphic::~TKDNCharRunGraphic() = default;

TKDNGraphicObj *TKDNCharRunGraphic::ReleaseGraphic() {
  // The owner is cleared before the object is handed out; otherwise it would keep pointing to this
  // run after the run is gone. The caller has to free the result.
  if (FGraphic) FGraphic->SetOwner(nullptr);
  return FGraphic.release();
}

// The graphic held before is destroyed by the move, so use ReleaseGraphic first if it is still
// needed.
void TKDNCharRunGraphic::SetGraphic(std::unique_ptr<TKDNGraphicObj> AGraphic) {
  FGraphic = std::move(AGraphic);
  if (FGraphic) FGraphic->SetOwner(this);
}

// The object is copied into this document: its shape type and pictures come from this document's
// stores.
void TKDNCharRunGraphic::Assign(const TKDNCharRun *CR) {
  TKDNCharRun::Assign(CR);
  // The self test is needed again: the one in the base Assign leaves only the base method, and the
  // code below would replace the graphic with a copy of itself.
  if (!CR || CR == this || CR->Type_() != acrtGraphic) return;
  auto *src = static_cast<const TKDNCharRunGraphic *>(CR);
  TKDNRootData *root = RootData();
  SetGraphic(src->FGraphic ? KDNCopyGraphicObj(src->FGraphic.get(), root ? root->FPictures : nullptr,
                                               root ? root->FShapeTypes : nullptr)
                           : nullptr);
  FFullWidth = src->FFullWidth;
}

// The base Clone knows nothing of the graphic. The object is cloned directly, without the
// document's stores that Assign passes, because the copy stays in the same document.
std::unique_ptr<TKDNCharRun> TKDNCharRunGraphic::Clone() const {
  std::unique_ptr<TKDNCharRun> cr = TKDNCharRun::Clone();
  if (cr->Type_() == acrtGraphic) {
    auto *g = static_cast<TKDNCharRunGraphic *>(cr.get());
    g->SetGraphic(FGraphic ? FGraphic->Clone() : nullptr);
    g->FFullWidth = FFullWidth;
  }
  return cr;
}

// ---- Picture ----

TKDNCharRunPicture::TKDNCharRunPicture(TKDNCharRuns *AParent, TStream *AStream, TKDNPictureType APictType)
    : TKDNCharRun(AParent),
      FOrigdata(std::make_unique<TMemoryStream>()),
      FOrigType(aptUnknown),
      FBitmap(KDNCreate<TKDNBitmap>()) {
  StoreText(String(1, KDN_CR_GRAPHIC_CHAR));
  if (AStream) {
    FOrigType = APictType;
    FBitmap->LoadFromStream(AStream, APictType);
    // Loading the bitmap has moved the stream, so it is rewound before its bytes are copied. The
    // whole stream is kept from position 0, wherever it stood on entry.
    AStream->SetPosition(0);
    FOrigdata->CopyFrom(AStream, AStream->Size());
    FOrigdata->SetPosition(0);
  }
}

TKDNCharRunPicture::~TKDNCharRunPicture() = default;

// The original bytes and their type go with the picture, so that a copy is saved as the
// original rather than re-encoded from the bitmap.
void TKDNCharRunPicture::CopyPictureFrom(const TKDNCharRunPicture *ASource) {
  FBitmap->Assign(ASource->FBitmap.get());
  FOrigType = ASource->FOrigType;
  FOrigdata->Clear();
  if (ASource->FOrigdata->Size() > 0) {
    // Copying moves the read position of the source's stream; it is put back so that the source
    // looks unchanged.
    Int64 pos = ASource->FOrigdata->Position();
    FOrigdata->CopyFrom(ASource->FOrigdata.get(), ASource->FOrigdata->Size());
    ASource->FOrigdata->SetPosition(pos);
    FOrigdata->SetPosition(0);
  }
}

void TKDNCharRunPicture::Assign(const TKDNCharRun *CR) {
  TKDNCharRun::Assign(CR);
  if (CR && CR != this && CR->Type_() == acrtPicture) CopyPictureFrom(static_cast<const TKDNCharRunPicture *>(CR));
}

std::unique_ptr<TKDNCharRun> TKDNCharRunPicture::Clone() const {
  std::unique_ptr<TKDNCharRun> cr = TKDNCharRun::Clone();
  if (cr->Type_() == acrtPicture) static_cast<TKDNCharRunPicture *>(cr.get())->CopyPictureFrom(this);
  return cr;
}

// Writes the original bytes, not the bitmap. The file is created even when there are none and is
// then empty.
void TKDNCharRunPicture::SavePictToFile(const String &AFilename) const {
  TFileStream f(AFilename, fmCreate);
  if (FOrigdata->Size() > 0) {
    Int64 pos = FOrigdata->Position();
    f.CopyFrom(FOrigdata.get(), FOrigdata->Size());
    FOrigdata->SetPosition(pos);
  }
}

// ---- Hyperlink ----

// Every hyperlink run holds exactly one use of its link, whichever way it was made, so the count
// stays balanced when runs are copied, split or replaced.
TKDNCharRunHyperlink::TKDNCharRunHyperlink(TKDNCharRuns *AParent, const TKDNCHPX *AList, TKDNHyperlink *AHyperlink)
    : TKDNCharRun(AParent, AList), FHyperlink(AHyperlink) {
  if (FHyperlink) FHyperlink->Use();
}

TKDNCharRunHyperlink::~TKDNCharRunHyperlink() {
  if (FHyperlink) FHyperlink->Release();
}

void TKDNCharRunHyperlink::SetHyperlink(TKDNHyperlink *AValue) {
  // This test protects the count: releasing and then using the same link again could drop its last
  // use in between.
  if (AValue == FHyperlink) return;
  if (FHyperlink) FHyperlink->Release();
  FHyperlink = AValue;
  if (FHyperlink) FHyperlink->Use();
}

std::unique_ptr<TKDNCharRun> TKDNCharRunHyperlink::Clone() const {
  // SetHyperlink does nothing if the clone already has this link, so the use is not counted twice.
  std::unique_ptr<TKDNCharRun> cr = TKDNCharRun::Clone();
  // A clone in the same document links to the very same hyperlink.
  if (cr->Type_() == acrtHyperlink) static_cast<TKDNCharRunHyperlink *>(cr.get())->SetHyperlink(FHyperlink);
  return cr;
}

// Looks only forward, so it has to be called on the first run of a row of hyperlink runs.
// FHLinkFirst of the later runs is not touched.
void TKDNCharRunHyperlink::TagFirstLast() {
  FHLinkFirst = true;
  TKDNCharRun *last = this;
  for (TKDNCharRun *r = Next(); r && r->Type_() == acrtHyperlink; r = r->Next()) {
    static_cast<TKDNCharRunHyperlink *>(r)->FHLinkLast = false;
    last = r;
  }
  // Cleared before the flag is set on the last run, since that may be this same run: a hyperlink
  // of one run ends with both flags true.
  FHLinkLast = false;
  static_cast<TKDNCharRunHyperlink *>(last)->FHLinkLast = true;
}

// ---- Simple field ----

TKDNCharRunSimpleField::TKDNCharRunSimpleField(TKDNCharRuns *AParent, const TKDNCHPX *AList,
                                               TKDNSimpleField *ASimpField, bool AOwnsField)
    : TKDNCharRun(AParent, AList), FSimpField(ASimpField) {
  // Only a run created with AOwnsField frees the field; the other runs of the field just point to
  // it and have to go before it or stop using it.
  if (AOwnsField) FOwnedField.reset(ASimpField);
  if (FSimpField) StoreText(FSimpField->AsText());
}

TKDNCharRunSimpleField::~TKDNCharRunSimpleField() = default;

// A simple field run that owns its field starts another field, so it ends the search as well as
// any other type of run does.
TKDNCharRun *TKDNCharRunSimpleField::NextNotField() const {
  for (TKDNCharRun *r = Next(); r; r = r->Next())
    if (r->Type_() != acrtSimpleField || static_cast<TKDNCharRunSimpleField *>(r)->OwnsField()) return r;
  return nullptr;
}

// Removes the runs that continue this field after this one, which itself stays. The neighbour is
// asked for anew in each round because a deletion shifts the indexes.
void TKDNCharRunSimpleField::DeleteText() {
  if (!FParent || Index() < 0) return;
  for (;;) {
    TKDNCharRun *n = Next();
    if (!n || n->Type_() != acrtSimpleField || static_cast<TKDNCharRunSimpleField *>(n)->OwnsField()) break;
    const int count = FParent->Count();
    FParent->Delete(n->Index());
    // A protected run stays; stop rather than try it again.
    if (FParent->Count() == count) break;
  }
}

// ---- Footnote ----

namespace {

String NoteNumberText(const TKDNFootnoteBaseItem *ANote) {
  // The note's own text holds its mark.
  if (ANote->FCustomMark) return String();
  // ShownIndex counts from 0, the printed number from 1.
  const Integer n = ANote->ShownIndex() + 1;
  // Zero and negative numbers are written as digits, because the Roman and letter forms below need
  // n to be at least 1.
  if (n <= 0) return IntToStr(n);
  switch (ANote->FNumStyle) {
    case anstUpperRoman:
      return IntToRoman(n);
    case anstLowerRoman:
      return LowerCase(IntToRoman(n));
    case anstUpperLetter:
    case anstLowerLetter: {
      const Char first = ANote->FNumStyle == anstUpperLetter ? u'A' : u'a';
      // The letter is repeated once more after each 26 notes: 1 gives "a", 26 "z", 27 "aa", 28
      // "bb" and 53 "aaa". The length stops at 1000 letters.
      return String(static_cast<size_t>(std::min<Integer>((n - 1) / 26 + 1, 1000)),
                    static_cast<Char>(first + (n - 1) % 26));
    }
    default:
      return IntToStr(n);
  }
}

}  // namespace

// Both indexes are stored before the run is told, since UpdateNumber builds the number from them.
// A note without a run is only renumbered.
void TKDNFootnoteBaseItem::SetIndex(Integer AValue, Integer AShownIndex) {
  FIndex = AValue;
  FShownIndex = AShownIndex;
  if (FCharRun) FCharRun->UpdateNumber();
}

TKDNCharRunFootnote::TKDNCharRunFootnote(TKDNCharRuns *AParent) : TKDNCharRun(AParent) {
  StoreText(u"0");
}

// Without a note the run shows "?" while "0" is stored; both take one position.
String TKDNCharRunFootnote::GetText() const {
  return FFootnote ? NoteNumberText(FFootnote) : String(u"?");
}

// Keeps a plain pointer that the run does not own, and does not set the note's FCharRun.
void TKDNCharRunFootnote::SetFootnote(TKDNFootnoteBaseItem *AValue) {
  FFootnote = AValue;
  UpdateNumber();
}

// The stored text is the shown number, so that a note number of two or more digits takes as many
// positions as it shows.
void TKDNCharRunFootnote::UpdateNumber() {
  String number = FFootnote ? NoteNumberText(FFootnote) : String(u"0");
  if (number == FText) return;
  // Positions change only with the length: going from 3 to 4 needs no Sync, from 9 to 10 it does.
  // The sizes are compared before the move, which takes the contents of number.
  const bool resync = number.size() != FText.size();
  FText = std::move(number);
  FComplexText = -1;
  if (resync && Index() >= 0 && FParent) FParent->Sync(Index());
  MakeDirty();
}

// ---- Linked ----

TKDNCharRunLinked::TKDNCharRunLinked(TKDNCharRuns *AParent, const TKDNCHPX *ACHPX, TObject *AField,
                                     TKDNCharRunLinkedType AType)
    : TKDNCharRun(AParent, ACHPX),
      FField(AField),
      FLinkedType(AType),
      FOwnedField(AField),
      FOwnsField(AField != nullptr) {
  // The store leaves a bookmark that a marker frees to it when the document goes.
  if (auto *bm = dynamic_cast<TKDNBookmark *>(AField)) bm->SetMarkerOwned(true);
}

// Takes the marker out of its group so that no neighbour is left pointing to it. A middle marker
// joins its two neighbours; the first one also has to pass on the field.
TKDNCharRunLinked::~TKDNCharRunLinked() {
  TKDNCharRunLinked *prev = FLinkedPrev;
  TKDNCharRunLinked *next = FLinkedNext;
  if (!prev && next) {
    next->FLinkedPrev = nullptr;
    // The group lives on: the field and the duty to free it go to the new first marker.
    if (FField && (!next->FField || next->FField == FField)) {
      next->FField = FField;
      // A next marker that already holds a different field is not given this one; the field is
      // then freed with this marker if it is owned here.
      if (FOwnedField) {
        next->FOwnedField = std::move(FOwnedField);
        next->FOwnsField = true;
      }
      FField = nullptr;
      FOwnsField = false;
    }
  } else if (prev && next) {
    prev->FLinkedNext = next;
    next->FLinkedPrev = prev;
  } else if (prev) {
    prev->FLinkedNext = nullptr;
  }
  FLinkedPrev = nullptr;
  FLinkedNext = nullptr;
  // A field still owned here goes with FOwnedField.
}

// Only a complex field is copied, and only into a marker that has no field yet. The copy is a new
// object that this marker owns. The links to the other markers are not copied, so a copied group
// has to be chained again.
void TKDNCharRunLinked::Assign(const TKDNCharRun *CR) {
  TKDNCharRun::Assign(CR);
  if (!CR || CR == this || CR->Type_() != acrtLinked || FField) return;
  auto *src = static_cast<const TKDNCharRunLinked *>(CR);
  if (FLinkedType != acrltComplexField || src->FLinkedType != acrltComplexField) return;
  if (auto *field = dynamic_cast<const TKDNComplexField *>(src->FField)) {
    auto copy = std::make_unique<TKDNComplexField>(nullptr);
    copy->Assign(field);
    FOwnedField = std::move(copy);
    FField = FOwnedField.get();
    FOwnsField = true;
  }
}

// Read from the links alone, not from the place in the list: in a group of three the markers
// answer first, middle and last.
TKDNCharRunLinkedPos TKDNCharRunLinked::Position() const {
  if (FLinkedPrev) return FLinkedNext ? acrlpMiddle : acrlpLast;
  return FLinkedNext ? acrlpFirst : acrlpSingle;
}

TKDNCharRunLinked *TKDNCharRunLinked::GetFirst() const {
  const TKDNCharRunLinked *r = this;
  while (r->FLinkedPrev) r = r->FLinkedPrev;
  return const_cast<TKDNCharRunLinked *>(r);
}

TKDNCharRunLinked *TKDNCharRunLinked::GetLast() const {
  const TKDNCharRunLinked *r = this;
  while (r->FLinkedNext) r = r->FLinkedNext;
  return const_cast<TKDNCharRunLinked *>(r);
}

// Counts the whole group whichever marker is asked, including markers in other lists; a lone
// marker gives 1.
Integer TKDNCharRunLinked::LinkSpan() const {
  Integer n = 0;
  for (const TKDNCharRunLinked *r = GetFirst(); r; r = r->FLinkedNext) ++n;
  return n;
}

// Appends to the end of the group even when called on its first or middle marker. It changes only
// the links, so the new run has to be put in a list separately.
TKDNCharRunLinked *TKDNCharRunLinked::ChainNew(TKDNCharRunLinked *ANew) {
  TKDNCharRunLinked *last = GetLast();
  last->FLinkedNext = ANew;
  ANew->FLinkedPrev = last;
  return ANew;
}

TKDNCharRunLinked *TKDNCharRunLinked::AddNext(const TKDNCHPX *ACHPX, TKDNCharRuns *ARuns) {
  auto *n = static_cast<TKDNCharRunLinked *>(
      ARuns->Add(std::make_unique<TKDNCharRunLinked>(ARuns, ACHPX, nullptr, FLinkedType)));
  ChainNew(n);
  // Has to follow Add, because the previous run can be found only once the marker is in the list.
  // It has no effect if ACHPX already gave formatting.
  n->InheritPrevCHPXIfNil();
  return n;
}

TKDNCharRunLinked *TKDNCharRunLinked::AddNext(const TKDNCHPX *ACHPX, TKDNCharRuns *ARuns, TObject *APara) {
  TKDNCharRunLinked *n = AddNext(ACHPX, ARuns);
  // Only FField is set, not FOwnedField, so the marker points to the object without ever freeing
  // it.
  n->FField = APara;
  return n;
}

// AIndex sets the place in the list only; in the group the new marker becomes the last one even if
// it stands before others. Unlike AddNext it takes no formatting from the previous run.
TKDNCharRunLinked *TKDNCharRunLinked::InsertNext(TKDNCharRuns *ARuns, Integer AIndex) {
  auto *n = static_cast<TKDNCharRunLinked *>(
      ARuns->Insert(AIndex, std::make_unique<TKDNCharRunLinked>(ARuns, nullptr, nullptr, FLinkedType)));
  return ChainNew(n);
}

TKDNCharRunLinked *TKDNCharRunLinked::InsertNext(TKDNCharRuns *ARuns, Integer AIndex, TObject *APara) {
  TKDNCharRunLinked *n = InsertNext(ARuns, AIndex);
  n->FField = APara;
  return n;
}

// Null if this marker has no field or one of another class. AddNext and InsertNext create markers
// without a field, so for the field of a group ask the marker from GetFirst.
TKDNBookmark *TKDNCharRunLinked::AsBookmark() const {
  return dynamic_cast<TKDNBookmark *>(FField);
}

TKDNPermission *TKDNCharRunLinked::AsPermission() const {
  return dynamic_cast<TKDNPermission *>(FField);
}

TKDNComment *TKDNCharRunLinked::AsComment() const {
  return dynamic_cast<TKDNComment *>(FField);
}

TKDNComplexField *TKDNCharRunLinked::AsComplex() const {
  return dynamic_cast<TKDNComplexField *>(FField);
}

TKDNLogPara *TKDNCharRunLinked::AsPara() const {
  return dynamic_cast<TKDNLogPara *>(FField);
}

// Returns the formatting of the first text run between the markers: with markers at 2 and 6, runs
// 3 to 5 are looked at. The result is null when that text is unformatted, even if a later run has
// formatting, and it still belongs to the run.
TKDNCHPX *TKDNCharRunLinked::TextCHPX() const {
  if (!FParent) return nullptr;
  const TKDNCharRunLinked *first = GetFirst();
  const TKDNCharRunLinked *last = GetLast();
  // Only the part of the group in this list is looked at.
  int from = first->FParent == FParent ? first->Index() : Index();
  int to = last->FParent == FParent ? last->Index() : FParent->Count() - 1;
  // A marker that is not in the list has a negative index, which leaves no range to search.
  if (from < 0 || to < 0) return nullptr;
  for (int i = from + 1; i < to && i < FParent->Count(); ++i) {
    TKDNCharRun *r = FParent->GetItems(i);
    if (r->Type_() == acrtText) return r->FCHPX.get();
  }
  return nullptr;
}

// ---- Field character, instruction ----

TKDNCharRunFldChar::TKDNCharRunFldChar(TKDNCharRuns *AParent, TKDNCharRunFldCharType AFldCharType)
    : TKDNCharRun(AParent), FFldCharType(AFldCharType) {}

TKDNCharRunInstrText::TKDNCharRunInstrText(TKDNCharRuns *AParent) : TKDNCharRun(AParent) {}

// An equation is recognised by the mark inside the XML kept in its formatting, not by its run
// type. The mark is converted to a String once, on the first call; a null run or one without
// formatting gives false.
bool KDNIsEquation(const TKDNCharRun *ARun) {
  static const String mark(KDNKeptEquationMark.begin(), KDNKeptEquationMark.end());
  const TKDNCHPX *chpx = ARun ? ARun->CHPX() : nullptr;
  return chpx && chpx->Find(kdciKeptXml) >= 0 && chpx->GetAsString(kdciKeptXml).find(mark) != String::npos;
}

}  // namespace kdn
