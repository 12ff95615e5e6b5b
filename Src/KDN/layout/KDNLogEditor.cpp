/*
 * Builds, clears, copies and tears down a document and its sub-editors, and converts its body to
 * and from text. The stores are created once by the main document and reached through raw pointers
 * by every sub-document, so the code depends on order: stores before paragraphs when building,
 * sub-editors and paragraphs before stores when clearing or freeing. Changes in a paragraph list
 * come back through handlers set in the constructors, which mark the document dirty, climb to the
 * parent and end observed ranges. Loading runs between BeginUpdate and EndUpdate, and EndUpdate
 * also gives the caret a paragraph. Copying goes by item index, which lets bookmarks be rebuilt
 * over the copied paragraphs.
 */
#include "layout/KDNLogEditor.h"

#include <algorithm>

#include "formula/KDNTablon.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNFramework.h"
#include "foundation/KDNMemoryBudget.h"
#include "gdi/KDNFontsLinux.h"
#include "layout/KDNFindReplace.h"
#include "layout/KDNImportDoc.h"
#include "layout/KDNListLabels.h"
#include "layout/KDNLogPhyPosition.h"
#include "layout/KDNPageRoom.h"
#include "layout/KDNSelections.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogPos.h"
#include "model/KDNLogSelection.h"
#include "model/KDNLogTable.h"
#include "model/KDNRevision.h"
#include "rtl/CodePages.h"
#include "rtl/DateUtils.h"
#include "rtl/Environment.h"
#include "rtl/Exception.h"

namespace kdn {

namespace {

// The default page margins (2.5 cm) and header/footer distances (1.25 cm), in points.
constexpr double kDefaultMargin = 70.86614173228347;
constexpr double kDefaultHeaderFooter = 35.43307086614173;

// Pixels per inch of a list that has not been laid out yet.
constexpr Integer kFallbackPPI = 96;

}  // namespace

// ---------------------------------------------------------------------------------------------
// TKDNLogDocument
// ---------------------------------------------------------------------------------------------

struct TKDNLogDocument::TOwnedStores {
  // FreeDocumentParts resets these one by one in an order of its own. Left to the struct's
  // destructor they would go in reverse order of declaration, Root first.
  std::unique_ptr<TKDNDOP> DOP;
  std::unique_ptr<TKDNSEP> SEP;
  std::unique_ptr<TKDNHyperlinks> Hyperlinks;
  std::unique_ptr<TKDNNumberings> Numberings;
  std::unique_ptr<TKDNStyles> Styles;
  std::unique_ptr<TKDNBookmarks> Bookmarks;
  std::unique_ptr<TKDNPermissions> Permissions;
  std::unique_ptr<TKDNComments> Comments;
  std::unique_ptr<TKDNPictures> Pictures;
  std::unique_ptr<TKDNShapeTypes> ShapeTypes;
  std::unique_ptr<TKDNRootData> Root;
};

// With a parent, only raw pointers are copied and FOwned stays nil, so the parent must outlive
// this document. Without one, all the stores are made here. FOwned is what later tells the two
// cases apart when stores are released.
TKDNLogDocument::TKDNLogDocument(TKDNErrorManager *AErrors, TKDNLogDocument *AParentDoc)
    : FParentDoc(AParentDoc), FErrors(AErrors) {
  if (AParentDoc) {
    FDOP = AParentDoc->FDOP;
    FSEP = AParentDoc->FSEP;
    FHyperlinks = AParentDoc->FHyperlinks;
    FNumberings = AParentDoc->FNumberings;
    FStyles = AParentDoc->FStyles;
    FBookmarks = AParentDoc->FBookmarks;
    FPermissions = AParentDoc->FPermissions;
    FComments = AParentDoc->FComments;
    FPictures = AParentDoc->FPictures;
    FShapeTypes = AParentDoc->FShapeTypes;
    FParaManager = AParentDoc->FParaManager;
  } else {
    FOwned = std::make_unique<TOwnedStores>();
    TOwnedStores &own = *FOwned;
    // The DOP comes first because the section below keeps company with its pointer.
    own.DOP = std::make_unique<TKDNDOP>();
    own.SEP = std::make_unique<TKDNSEP>(nullptr, own.DOP.get());
    TKDNSEP *sep = own.SEP.get();
    sep->FMargLeft = sep->FMargTop = sep->FMargRight = sep->FMargBottom = kDefaultMargin;
    sep->FMargHeader = sep->FMargFooter = kDefaultHeaderFooter;
    sep->SetLandscape(false);
    double widthMM = 0;
    double heightMM = 0;
    // The comparisons are written as !(x > 0) so that a NaN from the printer is turned down along
    // with zero and negative sizes. Without a hook or a usable answer the page is 210 by 297 mm.
    if (!KDNPrinterPaperSize || !KDNPrinterPaperSize(widthMM, heightMM) || !(widthMM > 0) || !(heightMM > 0)) {
      widthMM = 210;
      heightMM = 297;
    }
    // A printer may name any paper; the page takes the nearest a document can hold.
    sep->SetPageWidth(KDNBoundPageSide(widthMM / 25.4 * 72).Value);
    // Millimetres become points through inches: 297 / 25.4 * 72 is about 841.9, and the 210 mm
    // width gives about 595.3.
    sep->SetPageHeight(KDNBoundPageSide(heightMM / 25.4 * 72).Value);
    own.Hyperlinks = std::make_unique<TKDNHyperlinks>();
    own.Numberings = std::make_unique<TKDNNumberings>();
    own.Styles = std::make_unique<TKDNStyles>();
    own.Styles->FMasterPAP->SetDefault(false);
    own.Bookmarks = std::make_unique<TKDNBookmarks>();
    own.Permissions = std::make_unique<TKDNPermissions>();
    own.Comments = std::make_unique<TKDNComments>();
    own.Pictures = std::make_unique<TKDNPictures>();
    own.ShapeTypes = std::make_unique<TKDNShapeTypes>();
    // Made last, since it takes the raw pointers of the masters, the section and most of the other
    // stores, which must exist by now.
    own.Root = std::make_unique<TKDNRootData>(own.Styles->FMasterTAP.get(), own.Styles->FMasterPAP.get(),
                                              own.Styles->FMasterCHP.get(), sep, own.Hyperlinks.get(),
                                              own.Numberings.get(), own.Bookmarks.get(), own.Styles.get(),
                                              own.Pictures.get(), own.ShapeTypes.get(), AErrors);
    FDOP = own.DOP.get();
    FSEP = sep;
    FHyperlinks = own.Hyperlinks.get();
    FNumberings = own.Numberings.get();
    FStyles = own.Styles.get();
    FBookmarks = own.Bookmarks.get();
    FPermissions = own.Permissions.get();
    FComments = own.Comments.get();
    FPictures = own.Pictures.get();
    FShapeTypes = own.ShapeTypes.get();
    FParaManager = own.Root.get();
  }
  FParaManager->FDOP = FDOP;
  FLogParas = std::make_unique<TKDNLogParas>(this, FParaManager);
  // A handler that does nothing, but is not nil. Clear and, for a main document, FreeDocumentParts
  // replace it with nil while the paragraphs go.
  FLogParas->SetDeleteCREvent([](TObject *) {});
  // SetDirty is virtual, so in an editor this reaches the override that also marks the parent.
  FLogParas->SetOnDirtyPara([this](TKDNLogPara *) { SetDirty(true); });
  // The width is asked for at each call rather than stored, so a later change of the page setup is
  // seen.
  FLogParas->SetOnParentWidth([this] { return Width(); });
}

// For an editor this is the second call: its own destructor has already freed the parts, and the
// nil FLogParas and FOwned make this one do nothing.
TKDNLogDocument::~TKDNLogDocument() {
  FreeDocumentParts();
}

// Does nothing in a sub-document, because the stores belong to the parent and still hold the
// ranges of the other bodies.
void TKDNLogDocument::ReleaseMarkedRanges() {
  if (!FOwned) return;
  FBookmarks->ReleaseMarked();
  FComments->Release();
  FPermissions->Clear();
}

// May be called again after it has run: each part is tested or reset, so the second call finds
// nothing to free.
void TKDNLogDocument::FreeDocumentParts() {
  ReleaseMarkedRanges();
  if (FLogParas) {
    if (!FParentDoc) FLogParas->SetDeleteCREvent(nullptr);
    FLogParas.reset();
  }
  if (!FOwned) return;
  TOwnedStores &own = *FOwned;
  // The section was built with the DOP's pointer, so it goes before the DOP.
  own.SEP.reset();
  own.DOP.reset();
  own.Hyperlinks.reset();
  own.Numberings.reset();
  own.Bookmarks.reset();
  own.Permissions.reset();
  own.Comments.reset();
  // The pending-format records of the root data are lists over the style sheet's masters.
  own.Root.reset();
  own.Styles.reset();
  own.ShapeTypes.reset();
  own.Pictures.reset();
  FOwned.reset();
}

TKDNLogPara *TKDNLogDocument::FirstPara() {
  return FLogParas->First();
}

TKDNLogPara *TKDNLogDocument::LastPara() {
  return FLogParas->Last();
}

TKDNLogPara *TKDNLogDocument::NextPara(TKDNLogParaItem *APara) {
  return FLogParas->Next(APara);
}

TKDNLogPara *TKDNLogDocument::PrevPara(TKDNLogParaItem *APara) {
  return FLogParas->Prev(APara);
}

// The body is a single column at its top level, so a step by row is a step by paragraph.
TKDNLogPara *TKDNLogDocument::NextRow(TKDNLogParaItem *APara) {
  return NextPara(APara);
}

TKDNLogPara *TKDNLogDocument::PrevRow(TKDNLogParaItem *APara) {
  return PrevPara(APara);
}

void TKDNLogDocument::SetDirty(bool Value) {
  FDirty = Value;
}

// Paragraphs are cleared before the stores they use. The delete handler is off meanwhile and is
// put back afterwards, because the paragraph list itself lives on. The section and the shape types
// are not cleared here.
void TKDNLogDocument::Clear() {
  ReleaseMarkedRanges();
  TNotifyEvent deleteEvent = FLogParas->GetDeleteCREvent();
  FLogParas->SetDeleteCREvent(nullptr);
  FLogParas->Clear();
  FLogParas->SetDeleteCREvent(deleteEvent);
  // A sub-document shares these with its parent and the parent's other sub-documents.
  if (FParentDoc) return;
  FStyles->Clear();
  FNumberings->Clear();
  // What is left the store alone owns: its markers are gone with the paragraphs.
  FBookmarks->FreeAll();
  FPermissions->Clear();
  FComments->Clear();
  FPictures->Clear();
  FHyperlinks->Clear();
  FDOP->Clear();
}

double TKDNLogDocument::Width() const {
  return FSEP ? FSEP->GetClientWidth() : 0.0;
}

// The masters live in the style sheet, so a sub-document returns the same object as its parent,
// and a change to it shows in the whole document.
TKDNCHP *TKDNLogDocument::GetMasterCHP() const {
  return FStyles->FMasterCHP.get();
}

TKDNPAP *TKDNLogDocument::GetMasterPAP() const {
  return FStyles->FMasterPAP.get();
}

// The scratch records belong to the shared root data: the main document and its sub-documents all
// get the same one, so its contents should not be relied on across calls that may use it too.
TKDNCHPX *TKDNLogDocument::GetTempCHPX() const {
  return FParaManager->FTempCHPX.get();
}

TKDNPAPX *TKDNLogDocument::GetTempPAPX() const {
  return FParaManager->FTempPAPX.get();
}

namespace {

// Every simple DATE field of a list, into tables and nested tables, shows today's date.
void UpdateDateFields(TKDNLogParas *AParas) {
  // Tables hold paragraph lists in their cells, so the function calls itself for each cell and
  // reaches tables at any depth.
  for (int i = 0; i < AParas->Count(); ++i) {
    TKDNLogParaItem *item = AParas->GetItems(i);
    if (item->Type_() == alptTable) {
      auto *table = static_cast<TKDNTable *>(item);
      for (int r = 0; r < table->Count(); ++r) {
        TKDNTableRow *row = table->GetRows(r);
        for (int c = 0; c < row->Count(); ++c) UpdateDateFields(row->GetCells(c)->Paras());
      }
      continue;
    }
    auto *para = static_cast<TKDNLogPara *>(item);
    // Starts at nil for each paragraph and is set back to nil by a run outside any simple field.
    // For the runs text, D, D, text, E, with D and E date fields, the date is written at the first
    // D and at E, while the second D is skipped as equal to the previous field.
    TKDNSimpleField *previous = nullptr;
    for (int k = 0; k < para->Count(); ++k) {
      auto *run = dynamic_cast<TKDNCharRunSimpleField *>(para->GetItems(k));
      TKDNSimpleField *field = run ? run->SimpField() : nullptr;
      // Only the first run of a field's result takes the new text; the rest of it goes.
      if (field && field != previous && field->Type_() == asftDate) {
        run->SetText(DateToStr(Date()));
        run->DeleteText();
      }
      previous = field;
    }
  }
}

}  // namespace

void TKDNLogDocument::UpdateFields() {
  // Formula fields report to the document's error manager through the manager held meanwhile.
  TSpxManager formulas(FErrors);
  UpdateDateFields(FLogParas.get());
}

// Line ends stand between items; the last item gets one only when it is a paragraph with Pilcrow()
// true. Two paragraphs "a" and "b" give "a\r\nb", plus a final "\r\n" if the second has it. An
// empty body gives an empty string.
String TKDNLogDocument::GetPlainText() const {
  String text;
  const int n = FLogParas->Count();
  for (int i = 0; i < n; ++i) {
    TKDNLogParaItem *item = FLogParas->GetItems(i);
    // A table's text by its rows and cells (a table gives none of its own).
    text += KDNItemPlainText(item);
    if (i + 1 < n) {
      text += u"\r\n";
    } else if (item->Type_() == alptPara && static_cast<TKDNLogPara *>(item)->Pilcrow()) {
      text += u"\r\n";
    }
  }
  return text;
}

// The body is emptied and the whole text is handed to one new paragraph, whereas SetFileText hands
// it to the list. The stores are not cleared by either.
void TKDNLogDocument::SetPlainText(const String &AText) {
  FLogParas->Clear();
  FLogParas->AppendPara()->SetPlainText(AText);
}

String TKDNLogDocument::GetFileText() const {
  // The list labels as the page shows them, also when the document was never laid out.
  auto *editor = dynamic_cast<TKDNLogDocEditor *>(const_cast<TKDNLogDocument *>(this));
  // The cast gives nil for a document that is not an editor, and the labels are then made without
  // the application's numbering event. Although this method is const, numbering writes the label
  // text into the paragraphs, so it must come before their text is read.
  TKDNListLabels labels(editor, editor);
  labels.NumberAll(FLogParas.get());
  // The whole text is asked of the memory budget and taken at once; paragraphs append to it
  // without copies of their own.
  const size_t length = static_cast<size_t>(std::max<Integer>(FLogParas->TextLength(), 0)) + 2 * FLogParas->Count();
  // Two characters per item allow for its line end: 3 items with 100 characters of text ask for
  // 106. A negative text length counts as 0. The figure is only a reserve, and the string still
  // grows if the text turns out longer.
  KDNBudgetReserveLarge(static_cast<int64_t>(length * sizeof(Char)));
  String text;
  text.reserve(length);
  for (int i = 0; i < FLogParas->Count(); ++i) {
    TKDNLogParaItem *item = FLogParas->GetItems(i);
    if (item->Type_() == alptPara)
      static_cast<TKDNLogPara *>(item)->AppendFileText(text);
    else
      text += item->GetFileText();
    // A dropped capital (in the text or in the margin) is a framed paragraph of its own that the
    // page shows as the start of the paragraph it drops into.
    auto *para = dynamic_cast<TKDNLogPara *>(item);
    // Only values 1 and 2 join the next paragraph. A dropped "O" followed by a paragraph "nce"
    // comes out as "Once" on one line.
    const Integer drop = para && para->Frame() ? para->Frame()->DropCap() : 0;
    // The line end is left out only when a paragraph follows. Before a table, or at the end of the
    // body, the dropped capital keeps its own line.
    if ((drop == 1 || drop == 2) && i + 1 < FLogParas->Count() &&
        dynamic_cast<TKDNLogPara *>(FLogParas->GetItems(i + 1)))
      continue;
    text += u"\r\n";
  }
  return text;
}

void TKDNLogDocument::SetFileText(const String &AText) {
  FLogParas->SetFileText(AText);
}

RawByteString TKDNLogDocument::GetFileTextAnsi() const {
  return StringToAnsi(GetFileText(), CP_ACP);
}

void TKDNLogDocument::SetFileTextAnsi(const RawByteString &AText) {
  SetFileText(AnsiToString(AText, CP_ACP));
}

// ---------------------------------------------------------------------------------------------
// TKDNLogDocEditor
// ---------------------------------------------------------------------------------------------

TKDNLogDocEditor::TKDNLogDocEditor(TKDNLogDocType AType, TKDNErrorManager *AErrors, TKDNLogDocEditor *AParentDoc)
    : TKDNLogDocument(AErrors, AParentDoc), FType(AType), FAuthor(CurrentUserName()) {
  FPages = std::make_unique<TKDNPhyPages>(FSEP, AType);
  FFindReplace = std::make_unique<TKDNFindReplaceText>(this);
  // Footnotes and endnotes are editors made with this one as parent, so they skip this block and
  // the construction does not recurse. The base constructor has already set up the stores they
  // share, but this editor's caret, selections and revision do not exist yet while they are built.
  if (!AParentDoc) {
    FHeaders = std::make_unique<TKDNHeadersFooters>(this, aldtHeader);
    FFooters = std::make_unique<TKDNHeadersFooters>(this, aldtFooter);
    FTextBoxes = std::make_unique<TKDNLogDocEditors>(this);
    FFootnotes = std::make_unique<TKDNLogDocEditor>(aldtFootnotes, AErrors, this);
    FEndnotes = std::make_unique<TKDNLogDocEditor>(aldtEndnotes, AErrors, this);
    FFootnotesList = std::make_unique<TKDNFootnotesList>();
    FEndnotesList = std::make_unique<TKDNFootnotesList>();
    FDocumentProps = std::make_unique<TKDNDocumentProperties>();
  }
  FRevision = std::make_unique<TKDNRevision>(FLogParas.get());
  FCaretPos = std::make_unique<TKDNCaretLogPhyPosition>(GetMasterCHP(), GetMasterPAP());
  FDebugPos = std::make_unique<TKDNLogPos>();
  // The selections are given the caret's raw pointer, so the caret is made before them and freed
  // after them.
  FSelections = std::make_unique<TKDNSelections>(this, FCaretPos.get());
  FRestriction = std::make_unique<TKDNLogSelection>();
  FIterateCRData = std::make_unique<TKDNIterateCharRunData>();
  FObservers = std::make_unique<TKDNObservers>();
  FLogParas->SetOnParaChange([this](TKDNLogPara *APara, TKDNCharRun *ACharRun, TKDNCharRunChange AChange) {
    ParaChange(APara, ACharRun, AChange);
  });
  HookFormatRevisions();
}

// Whatever refers to paragraphs goes first, then the sub-editors, then the body and the stores.
// FreeDocumentParts is called here rather than left to the base destructor, so that the editor's
// remaining members still exist while the paragraphs are freed.
TKDNLogDocEditor::~TKDNLogDocEditor() {
  FSelections.reset();
  FCaretPos.reset();
  FDebugPos.reset();
  FFindReplace.reset();
  FRestriction.reset();
  if (!FParentDoc) {
    // Comes before the sub-editors are freed, because their marker runs use these same stores. The
    // call inside FreeDocumentParts would be too late for them.
    ReleaseMarkedRanges();
    FRevision->Clear();
    FHeaders.reset();
    FFooters.reset();
    FTextBoxes.reset();
    FFootnotes.reset();
    FEndnotes.reset();
    FFootnotesList.reset();
    FEndnotesList.reset();
    FDocumentProps.reset();
    // The font kinds the document's font table gave are keyed by its master character record:
    // another document made at the same address must not find them.
    KDNForgetFontKinds(GetMasterCHP());
    // The shared masters go with the style sheet; nothing may call back into this editor.
    GetMasterCHP()->FCreateCHPXEvent = nullptr;
    GetMasterPAP()->FCreatePAPXEvent = nullptr;
  }
  FIterateCRData.reset();
  FPages.reset();
  // FObservers and FRevision are not reset above: the paragraph list's change handler still calls
  // FObservers, so they have to outlast the body.
  FreeDocumentParts();
}

void TKDNLogDocEditor::HookFormatRevisions() {
  // The masters are shared by every sub-document; only the main editor, which outlives them all,
  // answers their creation events (a header's handler would be left behind when it is deleted).
  if (FParentDoc) return;
  GetMasterCHP()->FCreateCHPXEvent = [this](TKDNCHPX *ACHPX) {
    // With tracking off the new record gets no revision data.
    if (!FRevision || !FRevision->TrackChanges()) return;
    std::unique_ptr<TKDNRevisionData> rev = MakeRevision(artFormatCHPX);
    if (auto *chpxRev = dynamic_cast<TKDNRevisionDataCHPX *>(rev.get())) {
      // Ownership is released only once the cast has succeeded; a record of another type stays
      // with rev and is freed by it. The paragraph handler below works the same way.
      rev.release();
      ACHPX->AddRevision(std::unique_ptr<TKDNRevisionDataCHPX>(chpxRev));
    }
  };
  GetMasterPAP()->FCreatePAPXEvent = [this](TKDNPAPX *APAPX) {
    if (!FRevision || !FRevision->TrackChanges()) return;
    std::unique_ptr<TKDNRevisionData> rev = MakeRevision(artFormatPAPX);
    if (auto *papxRev = dynamic_cast<TKDNRevisionDataPAPX *>(rev.get())) {
      rev.release();
      APAPX->AddRevision(std::unique_ptr<TKDNRevisionDataPAPX>(papxRev));
    }
  };
}

void TKDNLogDocEditor::Clear() {
  // Sub-documents first: their paragraphs hold uses of the stores cleared below.
  if (!FParentDoc) {
    ReleaseMarkedRanges();
    FHeaders->Clear();
    FFooters->Clear();
    FTextBoxes->Clear();
    FFootnotes->Clear();
    FEndnotes->Clear();
  }
  FRevision->Clear();
  FFindReplace->Reset();
  TKDNLogDocument::Clear();
  FLogParas->Clear();
  FSelections->Clear();
  FCaretPos->Clear();
  FObservers->Clear();
  if (FParentDoc) return;
  // Repeats the call the constructor makes on a fresh style sheet, as the sheet has just been
  // cleared.
  GetMasterPAP()->SetDefault(false);
  FFootnotesList->Clear();
  FEndnotesList->Clear();
  FDocumentProps->Clear();
  // Clearing the style sheet resets the masters' creation events.
  HookFormatRevisions();
}

// Leaves one paragraph with the caret at its end, whereas SetEmpty leaves the caret without a
// paragraph.
void TKDNLogDocEditor::NewDoc() {
  Clear();
  if (FLogParas->Empty()) FLogParas->AppendPara(String());
  TKDNLogPara *last = FLogParas->Last();
  FCaretPos->Clear();
  FCaretPos->Reset(last);
  // The position is held at 1 or more, so an end position of 0 becomes 1.
  if (last) FCaretPos->SetCharPos(std::max<Integer>(last->EndOfParaPos(), 1));
}

void TKDNLogDocEditor::SetEmpty() {
  Clear();
  BeginUpdate();
  FLogParas->AppendPara(String());
  EndUpdate();
  // EndUpdate has just put the caret on the new paragraph, so it is taken off again here. The next
  // EndUpdate then places it on whatever paragraph is first by that time.
  FCaretPos->SetPara(nullptr);
}

bool TKDNLogDocEditor::IsEmpty() const {
  return FLogParas->Empty();
}

void TKDNLogDocEditor::BeginUpdate() {
  FLogParas->BeginUpdate();
}

// The caret must have a paragraph before kdcMoveCurrent runs, so the repair comes first; with an
// empty body it is left without one. The document is marked dirty even if nothing changed, so a
// caller that wants it unchanged after a load has to call SetDirty(false) afterwards.
void TKDNLogDocEditor::EndUpdate() {
  if (!FCaretPos->Para() && !FLogParas->Empty()) {
    FCaretPos->Clear();
    FCaretPos->Reset(FLogParas->First());
  }
  FLogParas->EndUpdate();
  Command(kdcMoveCurrent);
  SetDirty(true);
  // Every reader's load ends with its update, under the load's budget: the page setup the file
  // gave is checked here, for a program that calls a reader as for the document core.
  if (!FParentDoc && KDNBudgetHeld()) KDNWarnPagesWithoutRoom(this);
}

// Checks the caret where it stands, between the same before and after steps, without choosing a
// new place for it.
void TKDNLogDocEditor::MoveCurrent() {
  FCaretPos->BeforeMove();
  FCaretPos->MakeValid();
  FCaretPos->AfterMove();
}

// True climbs to the parent, so an edit in a text box or header marks the whole document. False
// goes down instead, from a main editor to its text boxes, and does not clear a parent's flag,
// since other bodies may still have changes.
void TKDNLogDocEditor::SetDirty(bool Value) {
  TKDNLogDocument::SetDirty(Value);
  if (Value && FParentDoc) {
    FParentDoc->SetDirty(true);
  } else if (!Value && FTextBoxes) {
    for (int i = 0; i < FTextBoxes->Count(); ++i) FTextBoxes->GetItems(i)->FDirty = false;
  }
}

// Only true is passed up. Setting false on a sub-editor leaves the parent's pending repaint alone.
void TKDNLogDocEditor::SetRepaint(bool Value) {
  FRepaint = Value;
  if (Value) {
    if (auto *parent = dynamic_cast<TKDNLogDocEditor *>(FParentDoc)) parent->SetRepaint(true);
  }
}

// A point is 1/72 inch: at 96 pixels per inch, 48 pixels are 36 points. A list that reports 0 or
// less falls back to 96, which also avoids dividing by zero.
double TKDNLogDocEditor::PixelsToPointsX(double APixels) const {
  const Integer ppi = FLogParas->PPIX();
  return APixels / (ppi > 0 ? ppi : kFallbackPPI) * 72;
}

double TKDNLogDocEditor::PixelsToPointsY(double APixels) const {
  const Integer ppi = FLogParas->PPIY();
  return APixels / (ppi > 0 ? ppi : kFallbackPPI) * 72;
}

TKDNPhyPage *TKDNLogDocEditor::GetPage() const {
  return FPages->Count() > 0 ? FPages->GetItems(0) : nullptr;
}

TKDNPhyPage *TKDNLogDocEditor::GetCaretPage() const {
  return FPages->FindPage(FCaretPos.get());
}

// An empty result means either no watermark or one whose text is empty.
String TKDNLogDocEditor::GetWatermark() {
  TKDNGraphicShape *shape = FLogParas->FindWatermark();
  return shape ? shape->FTextPath : String();
}

void TKDNLogDocEditor::SetWatermark(const String &Value) {
  // An existing watermark only changes its text, so repeated calls do not pile up shapes. An empty
  // Value keeps the shape and empties its text.
  if (TKDNGraphicShape *shape = FLogParas->FindWatermark()) {
    shape->FTextPath = Value;
    SetDirty(true);
    return;
  }
  auto shape = std::make_unique<TKDNGraphicShape>(nullptr);
  shape->FIsWatermark = true;
  shape->FTextPath = Value;
  // The shape is carried by a paragraph, so an empty body gets one first.
  if (FLogParas->Empty()) FLogParas->AppendPara(String());
  TKDNLogPara *para = FLogParas->ParaAtIndex(0);
  if (!para) para = FLogParas->First();
  para->AddGraphic(std::move(shape));
}

// ---- copying

void TKDNLogDocEditor::AssignProps(TKDNLogDocEditor *ADoc) {
  // Copying an editor onto itself is turned down here and in the methods below, because the source
  // would be changed while it is being read.
  if (!ADoc || ADoc == this) return;
  if (!FParentDoc) FStyles->Assign(ADoc->FStyles);
  // A sub-document shares its parent's page setup; copying into it would change the parent's.
  if (!FParentDoc) FSEP->Assign(ADoc->FSEP);
}

// Unlike AssignProps this leaves the page setup alone: appended text takes over the page of the
// document it joins.
void TKDNLogDocEditor::AppendProps(TKDNLogDocEditor *ADoc) {
  if (!ADoc || ADoc == this) return;
  if (!FParentDoc) FStyles->Append(ADoc->FStyles);
}

void TKDNLogDocEditor::Assign(TKDNLogDocEditor *ADoc, bool AAssignText) {
  if (!ADoc || ADoc == this) return;
  AssignProps(ADoc);
  // The body is replaced, so the copied items start at index 0 whatever it held before.
  FLogParas->Assign(ADoc->FLogParas.get(), AAssignText);
  AssignBookmarks(ADoc, 0);
}

void TKDNLogDocEditor::Append(TKDNLogDocEditor *ADoc) {
  if (!ADoc || ADoc == this) return;
  AppendProps(ADoc);
  // Taken before the append, as it is the offset from source to copy: with 5 items already here,
  // the source's item 2 becomes item 7.
  const Integer index = FLogParas->Count();
  FLogParas->Append(ADoc->FLogParas.get());
  AssignBookmarks(ADoc, index);
}

namespace {

// The top-level item of AParas at the index of APara's top-level item in its own list.
TKDNLogPara *MappedPara(TKDNLogParas *AParas, TKDNLogPara *APara, Integer AIndex) {
  if (!APara) return nullptr;
  // A paragraph inside a table has the table's index as its root index. The item found is then a
  // table, and the result is nil.
  const int index = AIndex + APara->RootIndex();
  if (index < 0 || index >= AParas->Count()) return nullptr;
  TKDNLogParaItem *item = AParas->GetItems(index);
  return item->Type_() == alptPara ? static_cast<TKDNLogPara *>(item) : nullptr;
}

// The marker at the same place as ASource in the mapped paragraph; nil when there is none.
TKDNCharRunLinked *MappedMarker(TKDNLogPara *APara, TKDNCharRunLinked *ASource) {
  // Relies on the copy having its runs in the same order as the source. A run of another type at
  // that index also gives nil, through the cast.
  if (!APara || !ASource || ASource->Index() >= APara->Count()) return nullptr;
  return dynamic_cast<TKDNCharRunLinked *>(APara->GetItems(ASource->Index()));
}

}  // namespace

// Must follow the copying of the paragraphs, with AIndex being where the first copied item landed.
// Each bookmark gets a new range over the copies, and its marker runs are then tied to the new
// bookmark.
void TKDNLogDocEditor::AssignBookmarks(TKDNLogDocEditor *ADoc, Integer AIndex) {
  if (!ADoc || ADoc->FBookmarks == FBookmarks) return;  // one store: the copies' markers keep theirs
  for (int i = 0; i < ADoc->FBookmarks->Count(); ++i) {
    TKDNBookmark *source = ADoc->FBookmarks->GetItems(i);
    auto *range = dynamic_cast<TKDNFieldSelectionImpl *>(source->Selection());
    if (!range) continue;
    auto sel = std::make_unique<TKDNFieldSelectionImpl>();
    sel->FFirstPara = MappedPara(FLogParas.get(), range->FFirstPara, AIndex);
    sel->FLastPara = MappedPara(FLogParas.get(), range->FLastPara, AIndex);
    // A bookmark whose first paragraph has no counterpart, such as one starting in a table, is not
    // copied. A missing last paragraph or marker does not stop it; that end stays nil.
    if (!sel->FFirstPara) continue;
    sel->FFirstRun = MappedMarker(sel->FFirstPara, range->FFirstRun);
    sel->FLastRun = MappedMarker(sel->FLastPara, range->FLastRun);
    // The markers are kept in locals because sel is moved into the store by the Add call and is
    // nil after it.
    TKDNCharRunLinked *first = sel->FFirstRun;
    TKDNCharRunLinked *last = sel->FLastRun;
    TKDNBookmark *bookmark = FBookmarks->Add(source->FName, std::move(sel));
    bookmark->FFirstCol = source->FFirstCol;
    bookmark->FLastCol = source->FLastCol;
    if (first) first->FField = bookmark;
    if (last) last->FField = bookmark;
    // The two markers point at each other only when both were found and are different runs, so a
    // run is not linked to itself.
    if (first && last && first != last) {
      first->FLinkedNext = last;
      last->FLinkedPrev = first;
    }
  }
}

std::unique_ptr<TKDNRevisionData> TKDNLogDocEditor::MakeRevision(TKDNRevisionType AType) {
  return FRevision->Add(FAuthor, AType);
}

void TKDNLogDocEditor::ParaChange(TKDNLogPara *APara, TKDNCharRun *ACharRun, TKDNCharRunChange AChange) {
  if (TKDNObserver *observer = FObservers->Change(APara, ACharRun, AChange)) FObservers->Delete(observer);
}

// ---- sub-editors

void TKDNLogDocEditor::DoAddTextBox(TKDNLogPara *AOwnerPara, TKDNGrTextBox *AGrTextBox, TKDNGrTextBox *ASource) {
  // The list exists only in a main editor, so nil here means that this is a sub-document.
  if (!FTextBoxes) throw Exception(String(u"Document can not have sub docs"));
  auto doc = std::make_unique<TKDNLogDocEditor>(aldtTextBox, FErrors, this);
  doc->FOwnerPara = AOwnerPara;
  doc->FTextBox = AGrTextBox;
  // The box keeps the new editor as its owner, and this is the link GetTextboxEditor follows back.
  if (AGrTextBox) AGrTextBox->SetOwner(doc.get());
  // Only the paragraphs are copied; styles and bookmarks are not carried over. A source box whose
  // owner is not an editor leaves the new one empty.
  if (ASource)
    if (auto *sourceDoc = dynamic_cast<TKDNLogDocEditor *>(ASource->Owner()))
      doc->FLogParas->Assign(sourceDoc->FLogParas.get(), true);
  FTextBoxes->Add(std::move(doc));
}

TKDNLogDocEditor *TKDNLogDocEditor::AddTextBox(TKDNLogPara *AOwnerPara, TKDNGrTextBox *AGrTextBox) {
  DoAddTextBox(AOwnerPara, AGrTextBox, nullptr);
  // Correct because DoAddTextBox has just added the new editor at the end of the list.
  return FTextBoxes->Last();
}

TKDNHeadersFooters::TKDNHeadersFooters(TKDNLogDocEditor *AParent, TKDNLogDocType AType)
    : FParent(AParent), FType(AType) {}

TKDNHeadersFooters::~TKDNHeadersFooters() = default;

// A slot that is already filled is returned with its text untouched, and ASubDocType counts only
// on creation. The header passes 1 for default, 2 for first and 3 for even.
TKDNLogDocEditor *TKDNHeadersFooters::AddSlot(std::unique_ptr<TKDNLogDocEditor> &ASlot, Integer ASubDocType) {
  if (!ASlot) {
    ASlot = std::make_unique<TKDNLogDocEditor>(FType, FParent->FErrors, FParent);
    ASlot->FSubDocType = ASubDocType;
    ASlot->FLogParas->AppendPara(String());
  }
  return ASlot.get();
}

void TKDNHeadersFooters::Clear() {
  FDefault.reset();
  FFirst.reset();
  FEven.reset();
  FPixHeightDef = FPixHeightFirst = FPixHeightEven = 0;
}

void TKDNHeadersFooters::Assign(TKDNHeadersFooters *AHdrsFtrs) {
  if (!AHdrsFtrs || AHdrsFtrs == this) return;
  // The slots are sub-documents, so Assign brings over their text and bookmarks but leaves the
  // styles and page setup shared with the parent as they are.
  if (AHdrsFtrs->FDefault) AddDefault()->Assign(AHdrsFtrs->FDefault.get(), true);
  if (AHdrsFtrs->FFirst) AddFirst()->Assign(AHdrsFtrs->FFirst.get(), true);
  if (AHdrsFtrs->FEven) AddEven()->Assign(AHdrsFtrs->FEven.get(), true);
}

TKDNLogDocEditors::TKDNLogDocEditors(TObject *) {}
TKDNLogDocEditors::~TKDNLogDocEditors() = default;

void TKDNLogDocEditors::Delete(TKDNLogDocEditor *ADoc) {
  Remove(ADoc);
}

// The type is tested before the static_cast, which would be invalid for another kind of graphic.
// The result is nil when the box has an owner that is not an editor, or none, so callers must
// check it.
TKDNLogDocEditor *GetTextboxEditor(TKDNGraphicObj *AGraphic) {
  if (!AGraphic || AGraphic->Type_() != agtShape) throw Exception(String(u"Graphic is not Shape"));
  TKDNGrTextBox *box = static_cast<TKDNGraphicShape *>(AGraphic)->TextBox();
  if (!box) throw Exception(String(u"Shape has no Text Box"));
  return dynamic_cast<TKDNLogDocEditor *>(box->Owner());
}

}  // namespace kdn
