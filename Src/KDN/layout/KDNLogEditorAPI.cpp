// The editor's programming interface: the append operations that readers, reports and generated
// programs build documents with, the caret operations that act as typing does, bookmarks, notes,
// the table lookup by caption and the format queries a front end shows.
#include <algorithm>

#include "layout/KDNImportDoc.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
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
#include "rtl/Streams.h"

namespace kdn {

// Starts a new query on the shared iteration record. Clearing FCR matters as much as storing the
// id: QuerySelection takes a null FCR to mean that no run has been visited yet, so a run left over
// from the previous query would be taken as already seen and the new first value would never be
// recorded.
void TKDNIterateCharRunData::SetPropId(TKDNChpId Value) {
  FPropId = Value;
  FCR = nullptr;
  FResult = false;
}

// ---------------------------------------------------------------------------------------------
// Appending at the end of the body
// ---------------------------------------------------------------------------------------------

TKDNLogPara *TKDNLogDocEditor::GetOrAddLastPara() {
  // An empty body has no last paragraph to extend, so the first append creates one.
  if (FLogParas->Empty()) return FLogParas->AppendPara();
  // Last() may hand back a paragraph that belongs to a table cell's own list. Comparing its owner
  // with the body list tells the two apart, so text meant for the body is not added to the last
  // cell.
  if (TKDNLogPara *LLast = FLogParas->Last(); LLast && LLast->Paras() == FLogParas.get()) return LLast;
  // The body ends in a table: text appended afterwards goes into a paragraph after it.
  return FLogParas->AppendPara();
}

TKDNLogPara *TKDNLogDocEditor::AppendPara() {
  return FLogParas->AppendPara();
}

// Starts a new paragraph on each call, unlike AppendPlainText below, which continues the last body
// paragraph and adds one only when there is none to continue.
TKDNLogPara *TKDNLogDocEditor::AppendPara(const String &AText) {
  TKDNLogPara *LPara = FLogParas->AppendPara();
  LPara->AppendPlainText(AText);
  return LPara;
}

void TKDNLogDocEditor::AppendPlainText(const String &AText) {
  GetOrAddLastPara()->AppendPlainText(AText);
}

void TKDNLogDocEditor::AppendFormattedText(const String &AText) {
  GetOrAddLastPara()->AppendFormattedText(AText);
}

TKDNBookmark *TKDNLogDocEditor::AppendBookmark(const String &AName) {
  return GetOrAddLastPara()->AppendBookmark(AName);
}

TKDNBookmark *TKDNLogDocEditor::AppendBookmark(const String &AName, const String &AText) {
  return GetOrAddLastPara()->AppendBookmark(AName, AText);
}

// The reference mark goes behind the last character of the closing body paragraph. The returned
// paragraph is the one holding the note, not the one holding the mark, so a caller can go on
// writing the note's text into it.
TKDNLogPara *TKDNLogDocEditor::AppendFootnote() {
  TKDNLogPos LPos;
  LPos.Assign(GetOrAddLastPara(), 1);
  LPos.MoveEndOfPara();
  return InsertNote(&LPos, false);
}

TKDNLogPara *TKDNLogDocEditor::AppendEndnote() {
  TKDNLogPos LPos;
  LPos.Assign(GetOrAddLastPara(), 1);
  LPos.MoveEndOfPara();
  return InsertNote(&LPos, true);
}

// The importer writes straight into the body's paragraph list and lives only for this call. The
// stream is read from wherever the caller left it and stays the caller's to release.
void TKDNLogDocEditor::AppendRichText(TStream *AStream) {
  std::unique_ptr<TKDNImportDoc> LReader = KDNCreateImporter(aftRTF, this);
  LReader->LoadFromStream(AStream, FLogParas.get(), false);
  SetRepaint(true);
}

// The file is opened for reading without denying others access, so a document still open in
// another program can be read. The stream closes when the overload above has returned.
void TKDNLogDocEditor::AppendRichText(const String &AFilename) {
  TFileStream LStream(AFilename, fmOpenRead | fmShareDenyNone);
  AppendRichText(&LStream);
}

void TKDNLogDocEditor::AppendHTMLText(TStream *AStream) {
  std::unique_ptr<TKDNImportDoc> LReader = KDNCreateImporter(aftHTML, this);
  LReader->LoadFromStream(AStream, FLogParas.get(), true);
  SetRepaint(true);
}

void TKDNLogDocEditor::AppendHTMLText(const String &AFilename) {
  TFileStream LStream(AFilename, fmOpenRead | fmShareDenyNone);
  AppendHTMLText(&LStream);
}

// The numbering mode is kept by the body's paragraph list, not by the editor, so it stays in force
// across calls until EndBulletNumbering or another Begin call replaces it.
void TKDNLogDocEditor::BeginBullet() {
  FLogParas->SetAutoNumbering(anstBullet);
}

void TKDNLogDocEditor::BeginNumbering() {
  FLogParas->SetAutoNumbering(anstDecimal);
}

void TKDNLogDocEditor::EndBulletNumbering() {
  FLogParas->SetAutoNumbering(anstNone);
}

void TKDNLogDocEditor::ChangeNumberingLevel(Integer ALevel) {
  FLogParas->SetNumberingLevel(ALevel);
}

// ---------------------------------------------------------------------------------------------
// Appending through the caret
// ---------------------------------------------------------------------------------------------

void TKDNLogDocEditor::BeforeAppend() {
  // In an empty body the caret may still hold a position from earlier content, so it is cleared
  // before being attached to the paragraph that SetEmpty provides.
  if (FLogParas->Empty()) {
    FLogParas->SetEmpty();
    TKDNLogPara *LPara = FLogParas->Last();
    FCaretPos->Clear();
    FCaretPos->Reset(LPara);
    // Character positions count from 1, hence the lower bound for a paragraph whose end position
    // would come out smaller.
    if (LPara) FCaretPos->SetCharPos(std::max<Integer>(LPara->EndOfParaPos(), 1));
  }
  TKDNLogPara *LPara = FCaretPos->Para();
  TKDNLogPara *LLast = FLogParas->Last();
  // The caret counts as being at the end only if it stands in the last paragraph, that paragraph
  // belongs to the body itself and not to a table cell, and the position is the paragraph's end.
  // If any of these fails, the caret is moved.
  const bool LAtEnd =
      LPara && LPara == LLast && LPara->Paras() == FLogParas.get() && FCaretPos->CharPos() == LPara->EndOfParaPos();
  if (!LAtEnd) {
    // A caret without a paragraph gets the first one as an anchor before it is asked to travel to
    // the end.
    if (!LPara) FCaretPos->Reset(FirstPara());
    FCaretPos->MoveEndOfDoc();
  }
}

void TKDNLogDocEditor::AppendParaUI() {
  if (FCaretPos->Para()) {
    TKDNLogPara *LPara = FCaretPos->Para();
    if (LPara->Paras() != FLogParas.get() || LPara != FLogParas->Last() ||
        FCaretPos->CharPos() != LPara->EndOfParaPos())
      FCaretPos->MoveEndOfDoc();
  }
  // The empty String selects the overload that also runs AppendPlainText on the new paragraph, not
  // the one without parameters.
  AppendPara(String());
  // A caret that had no paragraph at entry can be attached only now, since the body is certain to
  // hold one after the append.
  if (!FCaretPos->Para()) FCaretPos->Reset(FirstPara());
  FCaretPos->MoveEndOfDoc();
  SetDirty(true);
}

// BeforeAppend has to run first: it attaches the caret and brings it to the end, and the next
// statement uses the caret's paragraph directly. The closing move puts the caret behind the new
// text, so repeated calls add up in order. The tab, picture and graphic versions follow the same
// sequence.
void TKDNLogDocEditor::AppendTextUI(const String &AText) {
  BeforeAppend();
  FCaretPos->Para()->AppendPlainText(nullptr, AText);
  FCaretPos->MoveEndOfDoc();
  SetDirty(true);
}

void TKDNLogDocEditor::AppendTabUI() {
  BeforeAppend();
  FCaretPos->Para()->Runs()->AddTab();
  FCaretPos->MoveEndOfDoc();
  SetDirty(true);
}

TKDNGraphicPicture *TKDNLogDocEditor::AppendPictureUI(const String &AFilename) {
  BeforeAppend();
  // Pictures are shared by file name: appending the same file twice gives two graphics in the text
  // that refer to one stored picture.
  TKDNPicture *LPicture = FPictures->FindByIdName(AFilename);
  if (!LPicture) LPicture = FPictures->AddPicture(AFilename);
  TKDNGraphicPicture *LGraphic = FCaretPos->Para()->AppendPicture(LPicture);
  FCaretPos->MoveEndOfDoc();
  SetDirty(true);
  return LGraphic;
}

void TKDNLogDocEditor::AppendGraphicUI(TKDNGraphicObj *AGraphic) {
  BeforeAppend();
  FCaretPos->Para()->AppendGraphic(AGraphic);
  FCaretPos->MoveEndOfDoc();
  SetDirty(true);
}

TKDNTable *TKDNLogDocEditor::AppendTableUI(Integer ACols, Integer ARows) {
  TKDNTable::ReserveCells(ACols, ARows);  // refused before the document changes
  TKDNTable *LTable = FLogParas->AddTable();
  LTable->SetDimension(ACols, ARows);
  // The grid style is applied only if the document's style sheet has it; otherwise the table keeps
  // the properties it was created with.
  if (TKDNTableStyle *LStyle = FStyles ? FStyles->GetTables(u"TableGrid") : nullptr)
    if (LTable->TAPX()) LTable->TAPX()->SetStyle(LStyle);
  // Unlike the other append operations, this one leaves the caret in the table's first paragraph,
  // ready for filling the first cell, and not at the end of the document.
  TKDNLogPos LFirst;
  LFirst.Assign(LTable->FirstPara(), 1);
  if (LFirst.Para()) {
    // MoveToPos starts from an attached caret, so one without a paragraph is reset first.
    if (!FCaretPos->Para()) FCaretPos->Reset(LFirst.Para());
    FCaretPos->MoveToPos(&LFirst);
  }
  SetDirty(true);
  return LTable;
}

// ---------------------------------------------------------------------------------------------
// Inserting at the caret
// ---------------------------------------------------------------------------------------------

void TKDNLogDocEditor::InsertTextUI(const String &S, bool InCRLeft) {
  // Typing replaces the selection. The deletion comes before anything reads the caret, because it
  // can change both the caret's paragraph and its position.
  if (FSelections->HasSelection()) CmdDelete(kdcDelSelection);
  // With no paragraph to type into, the text arrives as a new paragraph and the caret is attached
  // to it. The steps after this branch then treat both cases alike.
  if (FLogParas->Empty()) {
    InsertParaUI(S);
    FCaretPos->Reset(FLogParas->Last());
  } else {
    if (!FCaretPos->Para()) FCaretPos->Reset(FirstPara());
    // A body with no paragraph to reach leaves nowhere to type.
    if (!FCaretPos->Para()) return;
    TKDNLogPara *LInto = FCaretPos->Para();
    // Emptiness has to be settled before InsertText, since afterwards the paragraph holds the new
    // text. A paragraph without runs, or with nothing but runs of empty text, counts as empty, but
    // only if its mark carries character formatting that can be passed on.
    bool LEmpty = LInto->PAPX() && LInto->PAPX()->FCHPX;
    for (Integer i = 0; LEmpty && i < LInto->Count(); ++i) LEmpty = LInto->GetItems(i)->FText.empty();
    LInto->InsertText(S, FCaretPos->CharPos(), InCRLeft);
    // Text typed into an empty paragraph takes the paragraph mark's formatting as its own.
    if (LEmpty)
      for (Integer i = 0; i < LInto->Count(); ++i)
        if (TKDNCharRun *LRun = LInto->GetItems(i); LRun->Type_() == acrtText && !LRun->CHPX())
          LRun->SetCHPX(LInto->PAPX()->FCHPX.get());
  }
  TKDNLogPara *LPara = FCaretPos->Para();
  if (!LPara) return;
  // The caret has not moved yet, so this is where the new text begins. The revision range and the
  // position given to the event handler are both derived from it.
  const Integer LCP = FCaretPos->CharPos();
  // With tracking on, the inserted stretch is marked as an insertion. For "abc" typed at position
  // 5 the range runs from 5 to 8, the end being the position behind the last character.
  if (FRevision->TrackChanges()) {
    std::unique_ptr<TKDNRevisionData> LRec = MakeRevision(artInsert);
    LPara->ApplyRevision(LRec.get(), LCP, LCP + Integer(S.size()));
  }
  LPara->CombineCharRuns();
  // A separate position keeps the start, because the next step moves the caret past the text: from
  // 5 to 8 in the example of three characters.
  TKDNLogPos LStart;
  LStart.Assign(LPara, LCP);
  CmdMove(kdcMoveRelative, Integer(S.size()));
  // The handler is told where the new text starts.
  if (FInsTextEvent) FInsTextEvent(&LStart);
  SetDirty(true);
  SetRepaint(true);
}

void TKDNLogDocEditor::InsertTabUI() {
  if (FSelections->HasSelection()) CmdDelete(kdcDelSelection);
  // Tested after the deletion, not before, because the caret's paragraph is needed as it stands
  // now. Without one the method returns before inserting anything.
  if (!FCaretPos->Para()) return;
  FCaretPos->Para()->InsertTab(FCaretPos->CharPos());
  CmdMove(kdcMoveCharRight);
  SetDirty(true);
  SetRepaint(true);
}

void TKDNLogDocEditor::InsertLineBreakUI() {
  if (FSelections->HasSelection()) CmdDelete(kdcDelSelection);
  if (!FCaretPos->Para()) return;
  // The break goes into the caret's own paragraph, so the text on both sides of it keeps sharing
  // one set of paragraph properties.
  FCaretPos->Para()->InsertBreak(acrbtLineBreak, FCaretPos->CharPos());
  CmdMove(kdcMoveCharRight);
  SetDirty(true);
  SetRepaint(true);
}

void TKDNLogDocEditor::InsertPageBreakUI() {
  if (FSelections->HasSelection()) CmdDelete(kdcDelSelection);
  if (!FCaretPos->Para()) return;
  // The caret's own list splits: in a table cell that is the cell's list, not the body.
  if (TKDNLogParas *LList = FCaretPos->Para()->Paras()) LList->InsertPageBreak(FCaretPos.get());
  FCaretPos->MovePosNext();
  CmdMove(kdcMoveCharRight);
  SetDirty(true);
  SetRepaint(true);
}

// The new paragraph takes the index of the caret's paragraph in that paragraph's own list, so
// inside a table cell it stays in the cell. Without such a list it goes to the end of the body.
// The caret is not moved here; InsertTextUI does that itself after the call.
void TKDNLogDocEditor::InsertParaUI(const String &S) {
  TKDNLogPara *LAt = FCaretPos->Para();
  TKDNLogPara *LPara = nullptr;
  if (LAt && LAt->Paras())
    LPara = LAt->Paras()->Insert(LAt->Index());
  else
    LPara = FLogParas->AppendPara();
  LPara->AppendPlainText(nullptr, S);
  SetDirty(true);
}

// ---------------------------------------------------------------------------------------------
// Bookmarks and notes
// ---------------------------------------------------------------------------------------------

TKDNBookmark *TKDNLogDocEditor::InsertBookmark(TKDNLogSelection *ASelection, const String &AName) {
  // A missing selection, or one whose start has no paragraph, gives null and leaves the document
  // as it was.
  if (!ASelection || !ASelection->FirstPos()->Para()) return nullptr;
  TKDNLogPos *LFirst = ASelection->FirstPos();
  TKDNLogPos *LLast = ASelection->LastPos();
  // A selection reaching into a later paragraph ends the bookmark at the first one's end.
  const Integer LEnd = LLast->Para() == LFirst->Para() ? LLast->CharPos() : LFirst->Para()->EndOfParaPos();
  // A bookmark lies within a single paragraph. A selection from position 4 of a paragraph ending
  // at 12 to position 7 of the next one is therefore bookmarked as 4 to 12.
  return LFirst->Para()->InsertBookmark(LFirst->CharPos(), LEnd, AName);
}

TKDNBookmark *TKDNLogDocEditor::InsertBookmark(TKDNLogPos *ALogPos, const String &AName) {
  if (!ALogPos || !ALogPos->Para()) return nullptr;
  return ALogPos->Para()->InsertBookmark(ALogPos->CharPos(), AName);
}

TKDNBookmark *TKDNLogDocEditor::InsertBookmark(TKDNLogPos *ALogPos, const String &AName, const String &AText) {
  if (!ALogPos || !ALogPos->Para()) return nullptr;
  return ALogPos->Para()->InsertBookmark(ALogPos->CharPos(), AName, AText);
}

// Creates three linked things: an item in the note list, a reference mark in the text and a
// paragraph in the notes' own editor that opens with a matching mark. Both marks and the paragraph
// are tied to the same item. Returns the note's paragraph, or null when the position has no
// paragraph.
TKDNLogPara *TKDNLogDocEditor::InsertNote(TKDNLogPos *APos, bool AEndnote) {
  TKDNLogPara *LPara = APos ? APos->Para() : nullptr;
  if (!LPara) return nullptr;
  TKDNFootnotesList *LList = AEndnote ? FEndnotesList.get() : FFootnotesList.get();
  TKDNLogDocEditor *LBody = AEndnote ? FEndnotes.get() : FFootnotes.get();
  // A later reference of the same kind: the new note goes before its note, keeping both lists in
  // document order.
  TKDNFootnoteItem *LNext = nullptr;
  TKDNFootnoteItem *LItem = nullptr;
  // The search runs before the new mark is inserted, so it can't find that mark. The inner max
  // keeps the upper bound at 1 or more, as std::clamp requires bounds in order: with an end of 9,
  // position 0 is searched from 1 and position 12 from 9. A reference whose item is not in this
  // list is passed over.
  if (TKDNCharRunFootnote *LRef = LPara->FindNextFootnoteRef(
          std::clamp<Integer>(APos->CharPos(), 1, std::max<Integer>(LPara->EndOfParaPos(), 1)), AEndnote);
      LRef && LRef->Footnote() && LList->IndexOf(static_cast<TKDNFootnoteItem *>(LRef->Footnote())) >= 0) {
    LNext = static_cast<TKDNFootnoteItem *>(LRef->Footnote());
    // The new item takes the place of the one it precedes. With two notes and a new reference
    // before the second, it is inserted at index 1 and the old second note becomes the third.
    LItem = LList->Insert(LList->IndexOf(LNext));
  } else {
    LItem = LList->Add();
  }
  TKDNCharStyle *LRefStyle = FStyles ? FStyles->GetCharRuns(u"FootnoteReference") : nullptr;
  // Numbers are brought up to date before any mark is tied to its item, because SetFootnote is the
  // step that makes a mark show its number.
  LList->Reindex();
  TKDNCharRunFootnote *LRefRun = LPara->InsertFootnoteRef(APos->CharPos());
  if (LRefStyle) LRefRun->AddCHPX()->SetStyle(LRefStyle);
  LRefRun->MakeEndnote(AEndnote);
  LRefRun->SetFootnote(LItem);

  // Notes live in a separate editor with its own paragraph list, chosen above by kind, so
  // footnotes and endnotes never share a list.
  TKDNLogParas *LNotes = LBody->Paras();
  TKDNLogPara *LNotePara = nullptr;
  // The following note's paragraph can serve as the insertion point only while it still belongs to
  // this list; its index would mean nothing in another one.
  if (LNext && LNext->FNotePara() && LNext->FNotePara()->Paras() == LNotes)
    LNotePara = LNotes->Insert(LNext->FNotePara()->RootIndex());
  else
    LNotePara = LNotes->AppendPara();
  LItem->SetFNotePara(LNotePara);
  // Index 0 puts the mark in front of whatever text the note receives later.
  TKDNCharRunFootnote *LNoteRun = LNotePara->Runs()->InsertFootnote(0);
  if (LRefStyle) LNoteRun->AddCHPX()->SetStyle(LRefStyle);
  LNoteRun->MakeEndnote(AEndnote);
  LNoteRun->SetFootnote(LItem);
  if (TKDNParaStyle *LTextStyle = FStyles ? FStyles->GetParas(u"FootnoteText") : nullptr)
    LNotePara->AddPAPX()->SetStyle(LTextStyle);
  // A note put before others renumbers them: their marks show the new numbers.
  if (LNext) {
    TKDNLogParasIterator LWalk;
    // Giving a run the footnote it already has looks redundant, but it makes the mark take up the
    // changed number. Runs of the other kind are skipped, since their numbering has not changed.
    LWalk.SetOnCharRun([AEndnote](TObject *ASender) {
      auto *LRun = dynamic_cast<TKDNCharRunFootnote *>(ASender);
      if (LRun && LRun->FIsEndnote == AEndnote && LRun->Footnote()) LRun->SetFootnote(LRun->Footnote());
    });
    // Each note shows its number twice, at the reference in the text and at the head of the note,
    // so both lists are walked.
    LWalk.Iterate(FLogParas.get());
    LWalk.Iterate(LNotes);
  }
  // Two editors have changed, the one holding the notes and this one, and each keeps its own dirty
  // state.
  LBody->SetDirty(true);
  SetDirty(true);
  return LNotePara;
}

// ---------------------------------------------------------------------------------------------
// Lookup
// ---------------------------------------------------------------------------------------------

namespace {

// Searches depth first: a table is compared before the tables nested in its cells, and these
// before the next table in the list. With equal captions, the first in that order is returned.
TKDNTable *FindTableIn(TKDNLogParas *AParas, const String &ACaption) {
  for (int i = 0; i < AParas->Count(); ++i) {
    auto *LTable = dynamic_cast<TKDNTable *>(AParas->Items(i));
    if (!LTable) continue;
    // A table without properties can't match, but its cells are still searched.
    if (LTable->TAPX() && LTable->TAPX()->FCaption == ACaption) return LTable;
    for (int r = 0; r < LTable->Rows()->Count(); ++r) {
      TKDNTableRow *LRow = LTable->Rows()->Items(r);
      for (int c = 0; c < LRow->Count(); ++c)
        if (TKDNTable *LFound = FindTableIn(LRow->Cells(c)->Paras(), ACaption)) return LFound;
    }
  }
  return nullptr;
}

}  // namespace

TKDNTable *TKDNLogDocEditor::FindTable(const String &ACaption) {
  return FindTableIn(FLogParas.get(), ACaption);
}

// ---------------------------------------------------------------------------------------------
// Format queries
// ---------------------------------------------------------------------------------------------

namespace {

// The property a format query asks for; false for a command the overload does not answer.
bool QueryProp(TKDNCommand ACmd, std::initializer_list<std::pair<TKDNCommand, TKDNChpId>> ATable, TKDNChpId &AId) {
  // AId is written only on a match, so callers must look at the result before using it.
  for (const auto &[LCmd, LId] : ATable)
    if (LCmd == ACmd) {
      AId = LId;
      return true;
    }
  return false;
}

// Walks the selected runs: the first one's value is remembered, every later run answers whether
// it has the same value; stops at the first run that differs.
template <typename T, typename GetT>
bool QuerySelection(TKDNSelections *ASelections, TKDNIterateCharRunData *AData, TKDNChpId AId, T &AValue, GetT AGet) {
  // Has to come before the walk, because it clears FCR, which the callback uses to recognise the
  // first run.
  AData->SetPropId(AId);
  T LFirst{};
  // Stays true if the walk visits no run at all; AValue then keeps what the caller put in it.
  bool LAnswer = true;
  ASelections->IterateCharRuns([&](TKDNCharRun *ARun, bool &AContinue) {
    TKDNCHPX *LCHPX = ARun->GetValidCHPX();
    // A run without character properties counts as having the type's default value, such as false
    // or 0, and is compared like the others.
    const T LValue = LCHPX ? AGet(LCHPX) : T{};
    if (!AData->FCR) {
      AData->FCR = ARun;
      LFirst = LValue;
      LAnswer = true;
    } else {
      LAnswer = LValue == LFirst;
    }
    // One differing run settles the answer. For bold values true, true, false the third run ends
    // the walk: the result is false, while AValue still receives true, the first run's value.
    AContinue = LAnswer;
  });
  AData->FResult = LAnswer;
  if (AData->FCR) AValue = LFirst;
  return LAnswer;
}

}  // namespace

// The result tells whether the value is uniform, not whether the command is known: a command this
// overload doesn't handle also returns true and leaves AValue alone. With a selection its runs are
// compared; otherwise the formatting at the caret answers, and a caret without a paragraph leaves
// AValue unchanged too.
bool TKDNLogDocEditor::CmdFormatValue(TKDNCommand ACmd, bool &AValue) {
  TKDNChpId LId{};
  if (!QueryProp(
          ACmd, {{kdcFormatBold, kdciBold}, {kdcFormatItalic, kdciItalic}, {kdcFormatStrikeThrough, kdciStrikeThrough}},
          LId))
    return true;
  auto LGet = [LId](TKDNCHPX *C) { return C->GetChpxAsBoolean(LId); };
  if (FSelections->HasSelection()) {
    const bool LResult = QuerySelection(FSelections.get(), FIterateCRData.get(), LId, AValue, LGet);
    // The value is also kept in the record, in the field for its type, next to the result and the
    // first run that QuerySelection stored there.
    FIterateCRData->FVBool = AValue;
    return LResult;
  }
  if (TKDNCHPX *LCHPX = FCaretPos->Para() ? FCaretPos->Get_CHPX() : nullptr) AValue = LGet(LCHPX);
  return true;
}

bool TKDNLogDocEditor::CmdFormatValue(TKDNCommand ACmd, double &AValue) {
  TKDNChpId LId{};
  if (!QueryProp(ACmd, {{kdcFormatFontSize, kdciSize}}, LId)) return true;
  // Sizes are compared exactly, so a selection with 11 and 11.5 is reported as mixed.
  auto LGet = [LId](TKDNCHPX *C) { return C->GetChpxAsFloat(LId); };
  if (FSelections->HasSelection()) {
    const bool LResult = QuerySelection(FSelections.get(), FIterateCRData.get(), LId, AValue, LGet);
    FIterateCRData->FVFloat = AValue;
    return LResult;
  }
  if (TKDNCHPX *LCHPX = FCaretPos->Para() ? FCaretPos->Get_CHPX() : nullptr) AValue = LGet(LCHPX);
  return true;
}

bool TKDNLogDocEditor::CmdFormatValue(TKDNCommand ACmd, Integer &AValue) {
  TKDNChpId LId{};
  if (!QueryProp(ACmd,
                 {{kdcFormatColor, kdciColor},
                  {kdcFormatUnderline, kdciUnderline},
                  {kdcFormatSubSuperscript, kdciSubSuperscript}},
                 LId))
    return true;
  // The cast brings the property to the type of AValue, so the colour, underline and
  // sub/superscript queries can share one getter.
  auto LGet = [LId](TKDNCHPX *C) { return Integer(C->GetChpxAsInteger(LId)); };
  if (FSelections->HasSelection()) {
    const bool LResult = QuerySelection(FSelections.get(), FIterateCRData.get(), LId, AValue, LGet);
    FIterateCRData->FVInteger = AValue;
    return LResult;
  }
  if (TKDNCHPX *LCHPX = FCaretPos->Para() ? FCaretPos->Get_CHPX() : nullptr) AValue = LGet(LCHPX);
  return true;
}

bool TKDNLogDocEditor::CmdFormatValue(TKDNCommand ACmd, String &AValue) {
  // Cleared first, unlike in the other overloads, so an unhandled command or a caret without
  // formatting yields an empty string and not the caller's old text.
  AValue.clear();
  TKDNChpId LId{};
  if (!QueryProp(ACmd, {{kdcFormatFontName, kdciFontName}}, LId)) return true;
  auto LGet = [LId](TKDNCHPX *C) { return C->GetChpxAsString(LId); };
  if (FSelections->HasSelection()) {
    const bool LResult = QuerySelection(FSelections.get(), FIterateCRData.get(), LId, AValue, LGet);
    FIterateCRData->FVString = AValue;
    return LResult;
  }
  if (TKDNCHPX *LCHPX = FCaretPos->Para() ? FCaretPos->Get_CHPX() : nullptr) AValue = LGet(LCHPX);
  return true;
}

}  // namespace kdn
