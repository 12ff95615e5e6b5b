// The editor's command engine: dispatch by family, caret moves with the restriction test, the
// selection commands, the control commands (new paragraph, breaks, tab, lists) and deletion.
#include <algorithm>

#include "layout/KDNClipboardCmd.h"
#include "layout/KDNFindReplace.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "layout/KDNSelections.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogPos.h"
#include "model/KDNLogSelection.h"
#include "model/KDNLogTable.h"
#include "model/KDNRevision.h"

namespace kdn {

namespace {

// The move command a select command runs (kdcSelectCharLeft -> kdcMoveCharLeft and so on).
TKDNCommand SelectToMove(TKDNCommand ACmd) {
  // The offset within the select family is carried over to the move family, so both runs of enum
  // values must keep the same order. A select command three places after kdcSelectCharLeft becomes
  // the move three places after kdcMoveCharLeft.
  return static_cast<TKDNCommand>(kdcMoveCharLeft + (ACmd - kdcSelectCharLeft));
}

// Stops at the first item whose text is not empty. A paragraph with no items, or with only empty
// ones, counts as having no content; NewPara and the table insertion rely on that.
bool ParaHasContent(TKDNLogPara *APara) {
  for (int i = 0; i < APara->Count(); ++i)
    if (!APara->GetItems(i)->GetText().empty()) return true;
  return false;
}

}  // namespace

void TKDNLogDocEditor::Command(TKDNCommand ACmd) {
  // Taken out before the family dispatch so that it skips CmdMove, which ends by clearing the
  // selection. Refreshing the caret this way leaves a selection standing.
  if (ACmd == kdcMoveCurrent) {
    MoveCurrent();
    return;
  }
  switch (CommandClass(ACmd)) {
    case kdccControl:
      CmdControl(ACmd);
      break;
    case kdccMove:
      CmdMove(ACmd);
      break;
    case kdccSelect:
      CmdSelect(ACmd);
      break;
    case kdccDelete:
      CmdDelete(ACmd);
      break;
    case kdccFormat:
      CmdFormat(ACmd);
      break;
    case kdccInsert:
      CmdInsert(ACmd);
      break;
    case kdccTable:
      CmdTable(ACmd);
      break;
    case kdccGraphic:
      CmdGraphic(ACmd);
      break;
    case kdccRevision:
      CmdRevision(ACmd);
      break;
    case kdccClipboard:
      CmdClipboard(this, ACmd);
      break;
    default:
      break;
  }
}

// Each overload forwards only the families that have a handler for its argument type. A command of
// another family is dropped without any change.
void TKDNLogDocEditor::Command(TKDNCommand ACmd, const String &AString) {
  switch (CommandClass(ACmd)) {
    case kdccMove:
      CmdMove(ACmd, AString);
      break;
    case kdccSelect:
      CmdSelect(ACmd, AString);
      break;
    case kdccInsert:
      CmdInsert(ACmd, AString);
      break;
    default:
      break;
  }
}

void TKDNLogDocEditor::Command(TKDNCommand ACmd, TKDNLogPos *ALogPos) {
  switch (CommandClass(ACmd)) {
    case kdccMove:
      CmdMove(ACmd, ALogPos);
      break;
    case kdccSelect:
      CmdSelect(ACmd, ALogPos);
      break;
    case kdccInsert:
      // The cast picks the CmdInsert overload that takes a TObject, so a position and a selection
      // arrive through the same entry as other objects.
      CmdInsert(ACmd, static_cast<TObject *>(ALogPos));
      break;
    default:
      break;
  }
}

void TKDNLogDocEditor::Command(TKDNCommand ACmd, TKDNLogSelection *ASelection) {
  switch (CommandClass(ACmd)) {
    case kdccSelect:
      CmdSelect(ACmd, ASelection);
      break;
    case kdccDelete:
      CmdDelete(ACmd, ASelection);
      break;
    case kdccInsert:
      CmdInsert(ACmd, static_cast<TObject *>(ASelection));
      break;
    default:
      break;
  }
}

void TKDNLogDocEditor::Command(TKDNCommand ACmd, Integer AVal) {
  if (CommandClass(ACmd) == kdccMove) CmdMove(ACmd, AVal);
}

void TKDNLogDocEditor::Command(TKDNCommand ACmd, Integer AVal1, Integer AVal2) {
  if (CommandClass(ACmd) == kdccInsert) CmdInsert(ACmd, AVal1, AVal2);
}

void TKDNLogDocEditor::Command(TKDNCommand ACmd, double AVal) {
  if (CommandClass(ACmd) == kdccGraphic) CmdGraphic(ACmd, AVal);
}

void TKDNLogDocEditor::Command(TKDNCommand ACmd, TObject *AObject) {
  if (CommandClass(ACmd) == kdccInsert) CmdInsert(ACmd, AObject);
}

void TKDNLogDocEditor::Command(TKDNCommand ACmd, const String &AString, TKDNLogPos *ALogPos) {
  if (CommandClass(ACmd) == kdccInsert) CmdInsert(ACmd, AString, ALogPos);
}

// ---------------------------------------------------------------------------------------------
// Caret moves
// ---------------------------------------------------------------------------------------------

void TKDNLogDocEditor::MoveByCommand(TKDNLogPhyPosition *APos, TKDNCommand ACmd) {
  // The mode is read from the caret and not from APos, so a trial run on a scratch position takes
  // the same branch as the real move. In cell mode the character and line commands step by whole
  // cells.
  const bool LCellMode = FCaretPos->Cell() != nullptr;
  // Builds a logical target first and then moves APos to it in one go. With AEnd set, the given
  // character position is only a starting point and the target ends up at the end of the
  // paragraph.
  auto LMoveTo = [&](TKDNLogParaItem *AItem, Integer ACP, bool AEnd) {
    TKDNLogPos LTarget;
    LTarget.Assign(AItem, ACP);
    if (AEnd) LTarget.MoveEndOfPara();
    APos->MoveToPos(&LTarget);
  };
  switch (ACmd) {
    case kdcMoveCurrent:
      APos->MakeValid();
      break;
    case kdcMoveCharLeft:
      if (LCellMode)
        APos->MoveCellLeft();
      else
        APos->MovePosPrev();
      break;
    case kdcMoveCharRight:
      if (LCellMode)
        APos->MoveCellRight();
      else
        APos->MovePosNext();
      break;
    // LCP goes in as the current position and, when a word is found, is used as the target. With
    // no further word in the paragraph, the move crosses to the end of the item before or to
    // position 1 of the item after. At the first or last item of the list APos stays put.
    case kdcMoveWordLeft:
    case kdcMoveWordRight: {
      TKDNLogPara *LPara = APos->Para();
      Integer LCP = APos->CharPos();
      TKDNLogParas *LParas = LPara->Paras();
      if (ACmd == kdcMoveWordLeft) {
        if (LPara->FindPrevWord(LCP))
          LMoveTo(LPara, LCP, false);
        else if (LPara->Index() > 0 && LParas)
          LMoveTo(LParas->Items(LPara->Index() - 1), 1, true);
      } else {
        if (LPara->FindNextWord(LCP))
          LMoveTo(LPara, LCP, false);
        else if (LParas && LPara->Index() + 1 < LParas->Count())
          LMoveTo(LParas->Items(LPara->Index() + 1), 1, false);
      }
      break;
    }
    case kdcMoveParaUp:
      APos->MoveParaPrev();
      break;
    case kdcMoveParaDown:
      APos->MoveParaNext();
      break;
    case kdcMoveLineUp:
      if (LCellMode)
        APos->MoveCellUp();
      else
        APos->MoveRowPrev();
      break;
    case kdcMoveLineDown:
      if (LCellMode)
        APos->MoveCellDown();
      else
        APos->MoveRowNext();
      break;
    case kdcMoveEndOfLine:
      APos->MoveEOLPlus();
      break;
    case kdcMoveBeginningOfLine:
      APos->MoveBOL();
      break;
    case kdcMoveTopOfWindow:
    case kdcMoveEndOfWindow:
    case kdcMovePgUp:
    case kdcMovePgDown: {
      // These four moves depend on the page layout, which is reached through the event. With no
      // handler set they do nothing.
      if (!FPhyPosEvent) break;
      const TKDNPhyPosType LKind = ACmd == kdcMoveTopOfWindow   ? apstTopRow
                                   : ACmd == kdcMoveEndOfWindow ? apstBottomRow
                                   : ACmd == kdcMovePgUp        ? apstPageUp
                                                                : apstPageDown;
      // The handler works on a copy, and APos then takes over the result through MoveToPos like
      // any other target.
      TKDNLogPhyPosition LScratch;
      LScratch.Assign(APos);
      FPhyPosEvent(FPages.get(), LKind, &LScratch);
      APos->MoveToPos(&LScratch);
      break;
    }
    case kdcMoveEndOfDoc:
      APos->MoveEndOfDoc();
      break;
    case kdcMoveBeginningOfDoc:
      APos->MoveBeginningOfDoc();
      break;
    case kdcMoveEditNext:
      APos->MoveEditNext();
      break;
    case kdcMoveEditPrev:
      APos->MoveEditPrev();
      break;
    case kdcMoveCellNext:
      APos->MoveCellNext();
      break;
    case kdcMoveCellPrev:
      APos->MoveCellPrev();
      break;
    case kdcMoveCellDown:
      APos->MoveCellDown();
      break;
    case kdcMoveCellUp:
      APos->MoveCellUp();
      break;
    case kdcMoveCellRight:
      APos->MoveCellRight();
      break;
    case kdcMoveCellLeft:
      APos->MoveCellLeft();
      break;
    case kdcMoveBeginningOfPara:
      APos->MoveBeginningOfPara();
      break;
    case kdcMoveEndOfPara:
      APos->MoveEndOfPara();
      break;
    default:
      break;
  }
}

// Tries the move on a copy of the caret and asks the restriction about the place where it would
// land. True means the move may go ahead; the caret itself is not touched.
bool TKDNLogDocEditor::TestRestriction(TKDNCommand ACmd) {
  TKDNLogPhyPosition LScratch;
  LScratch.Assign(FCaretPos.get());
  if (!LScratch.Para()) return false;
  // These three commands are not simulated, so for them the restriction is asked about the caret's
  // present position.
  if (ACmd != kdcMoveCurrent && ACmd != kdcMoveEditNext && ACmd != kdcMoveEditPrev) MoveByCommand(&LScratch, ACmd);
  return FRestriction->Hit(&LScratch);
}

// The common path for caret moves by command, used by both plain moves and selection commands. It
// leaves the selection alone, so callers must clear or update it themselves.
void TKDNLogDocEditor::DoMoveCaret(TKDNCommand ACmd) {
  if (FLogParas->Empty()) return;
  if (FRestricted && !TestRestriction(ACmd)) return;
  // A caret without a paragraph starts from the first one. If there is still none after the reset,
  // for instance because the document has no paragraph, the move is given up.
  if (!FCaretPos->Para()) FCaretPos->Reset(FirstPara());
  if (!FCaretPos->Para()) return;
  // MoveByCommand works out the word target itself, so the caret's BeforeMove and AfterMove are
  // called around it here. The two calls must stay paired.
  if (ACmd == kdcMoveWordLeft || ACmd == kdcMoveWordRight) {
    FCaretPos->BeforeMove();
    MoveByCommand(FCaretPos.get(), ACmd);
    FCaretPos->AfterMove();
    return;
  }
  if (ACmd == kdcMoveCurrent) {
    MoveCurrent();
    return;
  }
  MoveByCommand(FCaretPos.get(), ACmd);
}

void TKDNLogDocEditor::ClearSelection() {
  // Returning early avoids a repaint when nothing was selected. It also means that a dropped
  // anchor without a selection survives this call; code that must get rid of it calls
  // FSelections->Clear() itself.
  if (!FSelections->HasSelection()) return;
  if (FCaretPos->Para() && FCaretPos->Para()->Paras()) FCaretPos->Para()->Paras()->ClearSelectedTables();
  // The copy has to come before Clear, which would leave nothing to copy.
  FSelections->CopyToTemp();
  FSelections->Clear();
  SetRepaint(true);
}

void TKDNLogDocEditor::CmdMove(TKDNCommand ACmd) {
  // Left and right collapse a selection to its edge instead of stepping one character. With 3 to 7
  // selected, left puts the caret at 3 and right puts it at 7.
  if (FSelections->HasSelection() && (ACmd == kdcMoveCharLeft || ACmd == kdcMoveCharRight)) {
    TKDNLogSelection *LSel = FSelections->Last();
    // The edge is copied because the nested CmdMove clears the selection before it moves the
    // caret.
    TKDNLogPos LTarget;
    LTarget.Assign(ACmd == kdcMoveCharLeft ? LSel->FirstPos() : LSel->LastPos());
    CmdMove(kdcMovePos, &LTarget);
  } else {
    DoMoveCaret(ACmd);
  }
  ClearSelection();
}

void TKDNLogDocEditor::CmdMove(TKDNCommand ACmd, Integer AValue) {
  ClearSelection();
  if (ACmd == kdcMoveRelative) FCaretPos->MoveRelative(AValue);
}

void TKDNLogDocEditor::CmdMove(TKDNCommand ACmd, TKDNLogPos *APos) {
  ClearSelection();
  if (ACmd != kdcMovePos || !APos) return;
  FCaretPos->MoveToPos(APos);
}

void TKDNLogDocEditor::CmdMove(TKDNCommand ACmd, const String &AValue) {
  if (ACmd != kdcMoveBookmark || FLogParas->Empty()) return;
  // The lookup comes before ClearSelection, so an unknown bookmark name leaves both the selection
  // and the caret as they were.
  TKDNBookmark *LMark = FBookmarks ? FBookmarks->Find(AValue) : nullptr;
  if (!LMark) return;
  ClearSelection();
  TKDNLogPos LTarget;
  LTarget.Assign(LMark);
  if (!LTarget.Para()) return;
  if (!FCaretPos->Para()) FCaretPos->Reset(FirstPara());
  FCaretPos->MoveToPos(&LTarget);
}

void TKDNLogDocEditor::UpdateSelection(TKDNCommand ADirection) {
  // The anchor is dropped only when no selection has been started. Repeated calls therefore extend
  // from the same anchor while the caret moves on.
  if (FSelections->Status() == assNone) FSelections->DropAnchor();
  DoMoveCaret(ADirection);
  FSelections->Update();
}

// ---------------------------------------------------------------------------------------------
// Selection commands
// ---------------------------------------------------------------------------------------------

void TKDNLogDocEditor::CmdSelect(TKDNCommand ACmd) {
  // Every case below works on two ends: the anchor stays and the caret moves, then Update rebuilds
  // the selection between them. An existing selection keeps its anchor, so the command extends it;
  // otherwise the anchor is set at the caret, which must happen before the caret moves.
  if (FSelections->HasSelection())
    FSelections->CopyToTemp();
  else
    FSelections->DropAnchor();
  switch (ACmd) {
    case kdcSelectClear:
      ClearSelection();
      FSelections->DropAnchor();
      break;
    // The extra step right carries the caret past the line's end position.
    case kdcSelectEndOfLine:
      DoMoveCaret(kdcMoveEndOfLine);
      DoMoveCaret(kdcMoveCharRight);
      break;
    case kdcSelectCharLeft:
    case kdcSelectCharRight:
    case kdcSelectWordLeft:
    case kdcSelectWordRight:
    case kdcSelectParaUp:
    case kdcSelectParaDown:
    case kdcSelectLineUp:
    case kdcSelectLineDown:
    case kdcSelectBeginningOfLine:
    case kdcSelectPgUp:
    case kdcSelectPgDown:
    case kdcSelectTopOfNextPg:
    case kdcSelectTopOfPrevPg:
    case kdcSelectEndOfDoc:
    case kdcSelectBeginningOfDoc:
      DoMoveCaret(SelectToMove(ACmd));
      break;
    case kdcSelectWord: {
      TKDNLogPara *LPara = FCaretPos->Para();
      Integer LCP1 = 0, LCP2 = 0;
      // With no word at the caret, the anchor and the caret stay where they are.
      if (!LPara || !LPara->WordAtPos(FCaretPos->CharPos(), LCP1, LCP2)) break;
      // The old selection goes first, then the anchor is dropped at the word's start and the caret
      // moved to its end. For a word from 5 to 9 the anchor is at 5 and the caret at 9.
      FSelections->Clear();
      TKDNLogPos LFirst, LLast;
      LFirst.Assign(LPara, LCP1);
      LLast.Assign(LPara, LCP2);
      FCaretPos->MoveToPos(&LFirst);
      FSelections->DropAnchor();
      FCaretPos->MoveToPos(&LLast);
      break;
    }
    case kdcSelectPara:
      // The anchor goes to the start of its own paragraph and the caret to the end of the one it
      // stands in. With both in the same paragraph, that paragraph is selected whole.
      if (FSelections->Anchor()->Para()) FSelections->Anchor()->MoveBeginningOfPara();
      DoMoveCaret(kdcMoveEndOfPara);
      break;
    case kdcSelectAll:
      // The anchor is placed directly at position 1 of the first paragraph, so wherever the
      // selection began no longer matters.
      FSelections->Anchor()->Assign(FirstPara(), 1);
      DoMoveCaret(kdcMoveEndOfDoc);
      break;
    default:
      return;
  }
  FSelections->Update();
  SetRepaint(true);
}

void TKDNLogDocEditor::CmdSelect(TKDNCommand, TKDNLogPos *APos) {
  if (FSelections->HasSelection())
    FSelections->CopyToTemp();
  else
    FSelections->DropAnchor();
  // The command value is not looked at: the selection is extended to APos whichever select command
  // came in. A null APos leaves the caret in place.
  if (APos) FCaretPos->MoveToPos(APos);
  FSelections->Update();
  SetRepaint(true);
}

void TKDNLogDocEditor::CmdSelect(TKDNCommand ACmd, TKDNLogSelection *ASelection) {
  if (ACmd != kdcSelectSelection || !ASelection) return;
  // Both ends are copied before Clear, because ASelection may belong to the set being cleared.
  // Moving to the first end and then selecting to the last leaves the caret at the last.
  TKDNLogPos LFirst, LLast;
  LFirst.Assign(ASelection->FirstPos());
  LLast.Assign(ASelection->LastPos());
  FSelections->Clear();
  CmdMove(kdcMovePos, &LFirst);
  CmdSelect(kdcSelectToPos, &LLast);
}

void TKDNLogDocEditor::CmdSelect(TKDNCommand ACmd, const String &AValue) {
  if (ACmd != kdcSelectBookmark || FLogParas->Empty()) return;
  TKDNBookmark *LMark = FBookmarks ? FBookmarks->Find(AValue) : nullptr;
  if (!LMark) return;
  // Moves the caret to the bookmark and clears the old selection, so the anchor dropped below
  // lands at the bookmark's start. If the bookmark has no range to select, the command ends with
  // just this move.
  CmdMove(kdcMoveBookmark, AValue);
  auto *LSel = dynamic_cast<TKDNFieldSelectionImpl *>(LMark->Selection());
  if (!LSel || !LSel->FFirstRun || LSel->FFirstRun->Position() == acrlpSingle || !LSel->FLastRun || !LSel->FLastPara)
    return;
  FSelections->DropAnchor();
  TKDNLogPos LEnd;
  // The selection stops before FLastRun, so that run stays out of it. If FLastRun has index 4, the
  // end is the end of run 3; if it opens its paragraph, the end is position 1 of that paragraph.
  if (LSel->FLastRun->Index() > 0)
    LEnd.AssignEnd(LSel->FLastPara, LSel->FLastPara->Runs()->GetItems(LSel->FLastRun->Index() - 1));
  else
    LEnd.Assign(LSel->FLastPara, 1);
  FCaretPos->MoveToPos(&LEnd);
  FSelections->Update();
  SetRepaint(true);
}

// ---------------------------------------------------------------------------------------------
// Control commands
// ---------------------------------------------------------------------------------------------

void TKDNLogDocEditor::CmdControl(TKDNCommand ACmd) {
  TKDNLogPara *LPara = FCaretPos->Para();
  switch (ACmd) {
    case kdcUpdateUI:
      SetRepaint(true);
      if (FUpdateUIEvent) FUpdateUIEvent(this);
      break;
    case kdcControlNewPara:
      NewPara();
      break;
    case kdcControlLineBreak:
      InsertLineBreakUI();
      break;
    case kdcControlPageBreak:
      InsertPageBreakUI();
      break;
    case kdcControlSectionBreak:
      FSelections->InsertSectionBreak();
      break;
    case kdcControlTab:
    case kdcControlShiftTab:
      // Tab is tried in a fixed order: under enforced protection it goes between edit places, in a
      // table cell it goes between cells, and only elsewhere does it insert a tab. Protection
      // comes first, so it also wins inside a cell.
      if (FDOP && FDOP->FProtection && FDOP->FProtection->FEnforcement)
        CmdMove(ACmd == kdcControlTab ? kdcMoveEditNext : kdcMoveEditPrev);
      else if (LPara && LPara->Paras() && LPara->Paras()->Cell())
        CmdMove(ACmd == kdcControlTab ? kdcMoveCellNext : kdcMoveCellPrev);
      else
        InsertTabUI();
      break;
    case kdcControlBullet:
      if (LPara) LPara->BeginBullet();
      SetDirty(true);
      break;
    case kdcControlNumbering:
      if (LPara) LPara->BeginNumbering(anstDecimal);
      SetDirty(true);
      break;
    case kdcControlUpdateFields:
      UpdateFields();
      break;
    case kdcControl_F10:
      FDebugPos->Assign(FCaretPos.get());
      break;
    default:
      break;
  }
  SetRepaint(true);
}

void TKDNLogDocEditor::NewPara() {
  if (!FCaretPos->Para()) return;
  if (FSelections->HasSelection()) CmdDelete(kdcDelSelection);
  // Read again because deleting the selection may have removed the old paragraph or put the caret
  // in another one.
  TKDNLogPara *LPara = FCaretPos->Para();
  if (!LPara) return;
  TKDNNumbering *LNum = LPara->PAPX() ? LPara->PAPX()->GetNumbering() : nullptr;
  if (LNum && !ParaHasContent(LPara)) {
    // Enter in an empty list item leaves the list a level at a time.
    if (LNum->FLevel <= 0)
      LPara->RemoveBulletNumbering();
    else
      LPara->ChangeMultilevelLevel(LNum->FLevel - 1);
    SetDirty(true);
    return;
  }
  TKDNLogParas *LList = LPara->Paras();
  if (!LList) return;
  TKDNTableCell *LCell = LList->Cell();
  // Index 0 alone would match the first paragraph of any cell, so FirstPara() is compared too.
  // Without this case the split below would work inside the cell's own list and add no paragraph
  // above the table.
  if (LCell && FCaretPos->CharPos() == 1 && LPara->Index() == 0 && FLogParas->Count() > 0 &&
      dynamic_cast<TKDNTable *>(FLogParas->Items(0)) && FirstPara() == LPara) {
    // Enter at the very start of a leading table makes room above it; the caret stays in the cell.
    FLogParas->Insert(0);
    SetDirty(true);
    return;
  }
  LList->SplitAtPos(FCaretPos.get());
  SetDirty(true);
  // The split may have moved the caret to another paragraph, so it is read again before deciding
  // whether a step is needed.
  LPara = FCaretPos->Para();
  // At position 1 of a paragraph with content the caret is already where typing goes on. Two or
  // more items count as content even if their texts are empty; a single item must have text. In
  // other cases one step right follows.
  const bool LStaysAtContent =
      LPara && FCaretPos->CharPos() == 1 && (LPara->Count() >= 2 || (LPara->Count() == 1 && ParaHasContent(LPara)));
  if (!LStaysAtContent) CmdMove(kdcMoveCharRight);
}

// ---------------------------------------------------------------------------------------------
// Deletion
// ---------------------------------------------------------------------------------------------

void TKDNLogDocEditor::CmdDelete(TKDNCommand ACmd) {
  switch (ACmd) {
    case kdcDelCharLeft: {
      TKDNLogPara *LPara = FCaretPos->Para();
      if (FLogParas->Empty() || !LPara) return;
      // Position 1 has nothing before it in the paragraph. In a cell Backspace stops here and does
      // not reach out of the cell; in the body it first takes off the list formatting, and a
      // second press then joins the paragraphs.
      if (FCaretPos->CharPos() == 1) {
        if (LPara->Paras() && LPara->Paras()->Cell()) return;
        if (LPara->PAPX() && LPara->PAPX()->GetNumbering()) {
          LPara->RemoveBulletNumbering();
          SetDirty(true);
          SetRepaint(true);
          return;
        }
      }
      // Single deletions are made as small selections: the anchor is dropped at the caret and
      // stepped away from it. With the caret at 5 the anchor goes to 4, and what lies between them
      // is deleted.
      FSelections->DropAnchor();
      FSelections->Anchor()->MovePosPrev();
      FSelections->Update();
      // Must be set before DeleteSelection, which reads it to decide whether the caret steps back
      // in tracked mode.
      FCurrDeleteCmd = ACmd;
      DeleteSelection();
      break;
    }
    case kdcDelAtCaret:
      if (FSelections->HasSelection()) {
        DeleteSelection();
        break;
      }
      [[fallthrough]];
    case kdcDelCharRight:
      if (!FCaretPos->Para()) return;
      FSelections->DropAnchor();
      FSelections->Anchor()->MovePosNext();
      FSelections->Update();
      // Set to the plain command and not to ACmd, because kdcDelAtCaret also arrives here when
      // nothing is selected.
      FCurrDeleteCmd = kdcDelCharRight;
      DeleteSelection();
      break;
    case kdcDelWordLeft:
    case kdcDelWordRight:
      if (!FCaretPos->Para()) return;
      FSelections->DropAnchor();
      if (ACmd == kdcDelWordLeft)
        FSelections->Anchor()->MoveWordPrev();
      else
        FSelections->Anchor()->MoveWordNext();
      FSelections->Update();
      DeleteSelection();
      break;
    case kdcDelSelection:
      DeleteSelection();
      break;
    default:
      break;
  }
  // DeleteSelection resets this only after a real deletion, not when it finds no selection.
  // Resetting it here keeps a stale Backspace from affecting a later deletion.
  FCurrDeleteCmd = kdcNone;
}

void TKDNLogDocEditor::DeleteSelection() {
  // Reached when stepping the anchor selected nothing, for example with nowhere left to go. The
  // document is then neither changed nor marked dirty.
  if (!FSelections->HasSelection()) {
    FSelections->Clear();
    return;
  }
  // The caret returns to the list both ends lie in; a selection reaching out of a table cell may
  // free the cell with its list, so then the caret returns to the body by top-level index.
  TKDNLogPara *LFirstPara = FSelections->First()->FirstPos()->Para();
  TKDNLogPara *LLastPara = FSelections->Last()->LastPos()->Para();
  const bool LOneList = LFirstPara && LLastPara && LFirstPara->Paras() == LLastPara->Paras() && LFirstPara->Paras();
  TKDNLogParas *LList = LOneList ? LFirstPara->Paras() : FLogParas.get();
  // Paired with EndUpdate near the end; an exit added between them must keep the pair.
  FRevision->BeginUpdate();
  // Called while the selection and its text are still in place, so a handler can look at what is
  // about to go.
  if (FDelTextEvent) FDelTextEvent(this);
  FCaretPos->Invalidate();
  Integer LIndex = 0, LCP = 1;
  // Read once so that the choice of caret target and the Backspace step at the end agree, even if
  // the setting changes meanwhile.
  const bool LTracked = FRevision->TrackChanges();
  if (LTracked) {
    // Tracked text stays in the document, so the caret goes to the selection's last end. The place
    // is kept as numbers because the paragraph objects may not outlive the deletion.
    TKDNLogPos *LLast = FSelections->Last()->LastPos();
    LIndex = LLast->Para() ? (LOneList ? LLast->Para()->Index() : LLast->Para()->RootIndex()) : 0;
    LCP = LOneList ? LLast->CharPos() : 1;
    // LRec keeps ownership and frees the record at the end of this block; Delete only borrows the
    // pointer.
    std::unique_ptr<TKDNRevisionData> LRec = MakeRevision(artDelete);
    FSelections->Delete(LRec.get());
  } else {
    // Here the text really goes, so the caret returns to the first end. A selection from paragraph
    // 2, position 4, to paragraph 3, position 6, gives index 2 and position 4. With ends in
    // different lists it is the top-level index and position 1.
    TKDNLogPos *LFirst = FSelections->First()->FirstPos();
    LIndex = LFirst->Para() ? (LOneList ? LFirst->Para()->Index() : LFirst->Para()->RootIndex()) : 0;
    LCP = LOneList ? LFirst->CharPos() : 1;
    FSelections->Delete(static_cast<TKDNRevisionData *>(nullptr));
  }
  FSelections->Clear();
  TKDNLogPos LTarget;
  // The saved index is checked against the list as it is now, and the position is held between 1
  // and the paragraph's end: a saved 8 in a paragraph that now ends at 5 becomes 5.
  if (LIndex >= 0 && LIndex < LList->Count()) {
    LTarget.Assign(LList->Items(LIndex), 1);
    if (LTarget.Para()) LTarget.SetCharPos(std::max<Integer>(1, std::min(LCP, LTarget.EndOfParaPos())));
  } else if (LList->Count() > 0) {
    // Fewer items are left than the saved index needs, so the caret goes to the end of the last
    // one.
    LTarget.Assign(LList->Items(LList->Count() - 1), 1);
    if (LTarget.Para()) LTarget.MoveEndOfPara();
  }
  if (LTarget.Para()) FCaretPos->MoveToPos(&LTarget);
  MoveCurrent();
  // Backspace steps over the character it marked deleted.
  if (LTracked && FCurrDeleteCmd == kdcDelCharLeft) FCaretPos->MovePosPrev();
  FRevision->EndUpdate();
  FCurrDeleteCmd = kdcNone;
  SetDirty(true);
  SetRepaint(true);
}

void TKDNLogDocEditor::CmdDelete(TKDNCommand ACmd, TKDNLogSelection *ASelection) {
  if (ACmd != kdcDelSelection || !ASelection || !ASelection->Valid()) return;
  TKDNLogPos LFirst;
  // The start is copied before the text goes, as it is the place the caret returns to. This
  // overload passes no revision record, so the deletion is not tracked even when change tracking
  // is on.
  LFirst.Assign(ASelection->FirstPos());
  FLogParas->DeleteText(ASelection, nullptr);
  FSelections->Clear();
  SetRepaint(true);
  if (LFirst.Para() && LFirst.Para()->Paras()) {
    // The paragraph may now be shorter than the saved position, so it is held between 1 and the
    // paragraph's end.
    LFirst.SetCharPos(std::max<Integer>(1, std::min(LFirst.CharPos(), LFirst.EndOfParaPos())));
    FCaretPos->MoveToPos(&LFirst);
  }
  MoveCurrent();
  SetDirty(true);
}

// ---------------------------------------------------------------------------------------------
// Insertion at the caret
// ---------------------------------------------------------------------------------------------

void TKDNLogDocEditor::CmdInsert(TKDNCommand ACmd, Integer AA, Integer AB) {
  if (ACmd == kdcInsertTableAtCaret && AA >= 1 && AB >= 1) {
    // Refused before the document changes when the cells would pass the memory budget.
    TKDNTable::ReserveCells(AA, AB);
    // The caret's paragraph may go (an empty last one is replaced): no selection may keep it.
    ClearSelection();
    // ClearSelection returns early when nothing is selected, so the anchor has to be dropped here
    // as well.
    FSelections->Clear();
    if (!FCaretPos->Para()) FCaretPos->Reset(FirstPara());
    TKDNLogPara *LPara = FCaretPos->Para();
    // Taken before the caret is moved into the new table, and given to the table once its cells
    // exist.
    const double LWidth = Width();
    TKDNTable *LTable = nullptr;
    if (!LPara) {
      LTable = FLogParas->AddTable();
    } else if (LPara->Paras() == FLogParas.get() && LPara->Index() == FLogParas->Count() - 1 &&
               !ParaHasContent(LPara)) {
      // The caret lets go of the paragraph before it is deleted; it gets a new one from the table
      // further down.
      FCaretPos->Clear();
      FLogParas->Delete(LPara->Index());
      LTable = FLogParas->AddTable();
    } else if (TKDNLogParas *LList = LPara->Paras()) {
      // Inside a paragraph's text the table goes between the two halves.
      if (FCaretPos->CharPos() > 1 && FCaretPos->CharPos() < LPara->EndOfParaPos()) {
        LList->SplitAtPos(FCaretPos.get());
        LTable = LList->InsertTable(LPara->Index() + 1);
      } else {
        LTable = LList->InsertTableAtPos(FCaretPos.get());
      }
    }
    if (LTable) {
      // The cells must exist before FirstPara() can give the caret a place to go.
      LTable->SetDimension(AA, AB);
      if (TKDNTableStyle *LStyle = FStyles ? FStyles->GetTables(u"TableGrid") : nullptr)
        if (LTable->TAPX()) LTable->TAPX()->SetStyle(LStyle);
      LTable->SetWidth(LWidth);
      TKDNLogPos LFirst;
      LFirst.Assign(LTable->FirstPara(), 1);
      // Needed when the caret was cleared above or never had a paragraph; otherwise MoveToPos
      // alone is enough.
      if (!FCaretPos->Para()) FCaretPos->Reset(LFirst.Para());
      FCaretPos->MoveToPos(&LFirst);
      MoveCurrent();
      SetRepaint(true);
    }
  }
  SetDirty(true);
}

void TKDNLogDocEditor::CmdFindReplace(TKDNCommand ACmd, const String &AText) {
  if (ACmd != kdcReplaceSelection) return;
  // Deleting first leaves the caret at the place for the new text. With nothing selected, this is
  // a plain insertion at the caret.
  CmdDelete(kdcDelSelection);
  CmdInsert(kdcInsertAtCaret, AText);
}

// ---------------------------------------------------------------------------------------------
// Formatting
// ---------------------------------------------------------------------------------------------

namespace {

// The amount one indent command adds or takes away; decreasing stops at 0.
constexpr double KIndentStep = 65.2;
constexpr double KMinFontSize = 3;
constexpr double KMaxFontSize = 72;
// Upper limit for the values given to CmdFormat as a double, whatever property they are for.
constexpr double KMaxValue = 300000;

}  // namespace

namespace {

// The body's range formatting walks top-level items by index: ends inside tables are pulled out
// to the nearest top-level paragraph within the range (a table between is formatted whole).
// False when no top-level paragraph is left between them.
bool PullToBody(TKDNLogParas *ABody, TKDNLogPos *APos1, TKDNLogPos *APos2) {
  TKDNLogPara *LPara1 = APos1->Para();
  TKDNLogPara *LPara2 = APos2->Para();
  if (!LPara1 || !LPara2) return false;
  // Ends in the same list need no pulling, even if that list is a cell's. Callers therefore format
  // through the first paragraph's own list and not through the body.
  if (LPara1->Paras() == LPara2->Paras()) return true;
  if (LPara1->Paras() != ABody) {
    TKDNLogPara *LNext = nullptr;
    // A first end inside a table at top-level index 2 is looked for from 3 upwards, skipping
    // tables. The last end is searched downwards in the same way.
    for (int i = LPara1->RootIndex() + 1; i < ABody->Count() && !LNext; ++i)
      LNext = dynamic_cast<TKDNLogPara *>(ABody->Items(i));
    if (!LNext) return false;
    APos1->Assign(LNext, 1);
  }
  if (LPara2->Paras() != ABody) {
    TKDNLogPara *LPrev = nullptr;
    for (int i = LPara2->RootIndex() - 1; i >= 0 && !LPrev; --i) LPrev = dynamic_cast<TKDNLogPara *>(ABody->Items(i));
    if (!LPrev) return false;
    APos2->Assign(LPrev, 1);
    APos2->MoveEndOfPara();
  }
  // The ends can cross. With both in different cells of the table at index 2, the first moves to 3
  // or later and the last to 1 or earlier, which leaves no range.
  return APos1->Para()->Index() <= APos2->Para()->Index();
}

}  // namespace

// The result only tells whether an empty selection was widened to the word around it; false is not
// a failure. Callers see that there is no range by APos1 having no paragraph.
bool TKDNLogDocEditor::FormatRangeOf(TKDNLogPos *APos1, TKDNLogPos *APos2) {
  if (!FSelections->HasSelection()) FSelections->SetToCaret();
  TKDNLogSelection *LSel = FSelections->First();
  APos1->Assign(LSel->FirstPos());
  APos2->Assign(LSel->LastPos());
  if (!PullToBody(FLogParas.get(), APos1, APos2)) {
    APos1->Clear();
    return false;
  }
  if (!APos1->Para()) return false;
  Integer LCP1 = 0, LCP2 = 0;
  // Formatting with just a caret applies to the word it stands in. Outside a word the range stays
  // empty at the caret.
  if (LSel->IsEmpty() && APos1->Para()->WordAtPos(APos1->CharPos(), LCP1, LCP2)) {
    TKDNLogPara *LPara = APos1->Para();
    APos1->Assign(LPara, LCP1);
    APos2->Assign(LPara, LCP2);
    return true;
  }
  return false;
}

void TKDNLogDocEditor::SetChpxFloat(Integer AId, double AValue) {
  TKDNLogPos LPos1, LPos2;
  FormatRangeOf(&LPos1, &LPos2);
  if (!LPos1.Para()) return;
  // The set is built over the master character properties and gets just this one property, which
  // is then applied to the range.
  TKDNCHPX LCHPX(GetMasterCHP());
  LCHPX.AddFloat(AId, AValue);
  LPos1.Para()->Paras()->FormatRange(&LCHPX, &LPos1, &LPos2);
  SetDirty(true);
}

void TKDNLogDocEditor::CmdFormat(TKDNCommand ACmd) {
  TKDNLogPara *LPara = FCaretPos->Para();
  if (!LPara) return;
  if (!FSelections->HasSelection()) FSelections->SetToCaret();
  TKDNLogSelection *LSel = FSelections->First();
  // Builds a paragraph property set with one value and applies it from the first to the last
  // selected paragraph.
  auto LParaFloat = [&](Integer AId, double AValue) {
    TKDNPAPX LPAPX(GetMasterPAP());
    LPAPX.AddFloat(AId, AValue);
    FLogParas->ApplyParaFormat(&LPAPX, LSel->FirstPos()->Para(), LSel->LastPos()->Para());
  };
  TKDNPAPX *LOwn = LPara->PAPX();
  // The old indents come from the caret's paragraph only. The new value computed from them goes to
  // all selected paragraphs, so differing indents become equal.
  const double LLeft = LOwn ? LOwn->GetIndentLeft() : 0;
  const double LHanging = LOwn ? LOwn->GetIndentHanging() : 0;
  switch (ACmd) {
    case kdcFormatBold:
    case kdcFormatItalic:
    case kdcFormatUnderline:
    case kdcFormatStrikeThrough: {
      const TKDNChpId LId = ACmd == kdcFormatBold        ? kdciBold
                            : ACmd == kdcFormatItalic    ? kdciItalic
                            : ACmd == kdcFormatUnderline ? kdciUnderline
                                                         : kdciStrikeThrough;
      TKDNLogPos LPos1, LPos2;
      const bool LWord = FormatRangeOf(&LPos1, &LPos2);
      // Both ends lie in one list (a table cell's, or the body's).
      if (LPos1.Para()) LPos1.Para()->Paras()->ToggleFormat(LId, &LPos1, &LPos2);
      // When the range was a word found around the caret, the user had selected nothing, so the
      // caret selection made for this command is dropped again.
      if (LWord) FSelections->Clear();
      SetDirty(true);
      break;
    }
    case kdcFormatCHPX: {
      TKDNLogPos LPos1, LPos2;
      LPos1.Assign(LSel->FirstPos());
      LPos2.Assign(LSel->LastPos());
      if (PullToBody(FLogParas.get(), &LPos1, &LPos2))
        LPos1.Para()->Paras()->FormatRange(GetTempCHPX(), &LPos1, &LPos2);
      SetDirty(true);
      break;
    }
    case kdcFormatSubscript:
    case kdcFormatSuperscript: {
      // The caret's script decides: the same script again goes back to normal.
      const Integer LScript = ACmd == kdcFormatSubscript ? 1 : 2;
      TKDNCHPX *LAt = LPara->CHPXAtPos(FCaretPos->CharPos());
      const bool LIsSet = LAt && LAt->GetChpxAsInteger(kdciSubSuperscript) == LScript;
      // SetChpxInteger is handed the one value decided at the caret, so the range ends up uniform
      // even if its scripts were mixed before.
      SetChpxInteger(kdciSubSuperscript, LIsSet ? 0 : LScript);
      break;
    }
    case kdcFormatParaLeft:
    case kdcFormatParaCenter:
    case kdcFormatParaRight:
    case kdcFormatParaJustify: {
      TKDNPAPX LPAPX(GetMasterPAP());
      // The alignment value is the command's distance from kdcFormatParaLeft, 0 for left. The four
      // commands must stay consecutive and in the order of the alignment values.
      LPAPX.AddInteger(kdpiAlignment, ACmd - kdcFormatParaLeft);
      FLogParas->ApplyParaFormat(&LPAPX, LSel->FirstPos()->Para(), LSel->LastPos()->Para());
      SetDirty(true);
      break;
    }
    case kdcFormatParaMultilevelLevelInc:
      FSelections->IncMultilevelListLevel();
      FDirty = true;
      break;
    case kdcFormatParaMultilevelLevelDec:
      FSelections->DecMultilevelListLevel();
      FDirty = true;
      break;
    case kdcFormatDecFont:
    case kdcFormatIncFont: {
      TKDNCHPX *LAt = FCaretPos->GetCHPX();
      // The size at the caret decides for the whole range: at 12, decreasing sets 11 everywhere in
      // it. The limit is tested before the step, so 4 still goes to 3 while 3 stays.
      const double LSize = LAt ? LAt->GetSize() : GetMasterCHP()->FSize;
      if (ACmd == kdcFormatDecFont && LSize > KMinFontSize) SetChpxFloat(kdciSize, LSize - 1);
      if (ACmd == kdcFormatIncFont && LSize < KMaxFontSize) SetChpxFloat(kdciSize, LSize + 1);
      break;
    }
    case kdcFormatParaIncIndentLeft:
      LParaFloat(kdpiIndentLeft, LLeft + KIndentStep);
      SetDirty(true);
      break;
    case kdcFormatParaDecIndentLeft:
      // Held at 0: an indent of 100 becomes 34.8, and the next step gives 0.
      if (LLeft > 0) LParaFloat(kdpiIndentLeft, std::max(LLeft - KIndentStep, 0.0));
      SetDirty(true);
      break;
    case kdcFormatParaIncIndentHanging:
      // Both indents grow by the same step, so the first line keeps its place while the following
      // lines move in: 0 and 0 become 65.2 and 65.2.
      LParaFloat(kdpiIndentLeft, LLeft + KIndentStep);
      LParaFloat(kdpiIndentHanging, LHanging + KIndentStep);
      SetDirty(true);
      break;
    case kdcFormatParaDecIndentHanging:
      // Without a hanging indent the left indent is left alone too, as the two are only taken back
      // together.
      if (LHanging > 0) {
        LParaFloat(kdpiIndentLeft, std::max(LLeft - KIndentStep, 0.0));
        LParaFloat(kdpiIndentHanging, std::max(LHanging - KIndentStep, 0.0));
      }
      SetDirty(true);
      break;
    case kdcFormatParaBullet:
      FSelections->MakeBullet(ablsDefault);
      SetDirty(true);
      break;
    case kdcFormatRemoveBulletNumbering:
      FSelections->RemoveBulletNumbering();
      SetDirty(true);
      break;
    default:
      break;
  }
  SetRepaint(true);
}

void TKDNLogDocEditor::CmdFormat(TKDNCommand ACmd, double AValue) {
  if (!FCaretPos->Para()) return;
  // Applied before the value is used, so a negative one becomes 0 for every property, the
  // first-line indent included.
  AValue = std::clamp(AValue, 0.0, KMaxValue);
  if (!FSelections->HasSelection()) FSelections->SetToCaret();
  TKDNLogSelection *LSel = FSelections->First();
  // Stays -1 for the font size, which is a character property applied in its own case, and for
  // unknown commands. Only a real paragraph property id reaches the block below.
  Integer LId = -1;
  switch (ACmd) {
    case kdcFormatFontSize:
      SetChpxFloat(kdciSize, AValue);
      break;
    case kdcFormatParaIndentLeft:
      LId = kdpiIndentLeft;
      break;
    case kdcFormatParaIndentRight:
      LId = kdpiIndentRight;
      break;
    case kdcFormatParaIndentHanging:
      LId = kdpiIndentHanging;
      break;
    case kdcFormatParaIndentFirstLine:
      LId = kdpiIndentFirstLine;
      break;
    case kdcFormatParaLineSpacing:
      LId = kdpiLineSpacing;
      break;
    case kdcFormatParaSpaceBefore:
      LId = kdpiSpaceBefore;
      break;
    case kdcFormatParaSpaceAfter:
      LId = kdpiSpaceAfter;
      break;
    default:
      break;
  }
  if (LId >= 0) {
    TKDNPAPX LPAPX(GetMasterPAP());
    LPAPX.AddFloat(LId, AValue);
    FLogParas->ApplyParaFormat(&LPAPX, LSel->FirstPos()->Para(), LSel->LastPos()->Para());
    FLogParas->MakeDirty(LSel->FirstPos()->Para(), LSel->LastPos()->Para());
    SetDirty(true);
  }
  SetRepaint(true);
}

void TKDNLogDocEditor::CmdFormat(TKDNCommand ACmd, TObject *AValue) {
  if (!FCaretPos->Para()) return;
  if (!FSelections->HasSelection()) FSelections->SetToCaret();
  if (ACmd == kdcFormatParaBulletNumbering) {
    // The numbering object goes into the paragraphs' list property, never into a colour.
    if (auto *LNum = dynamic_cast<TKDNNumbering *>(AValue)) {
      TKDNLogSelection *LSel = FSelections->First();
      TKDNLogPara *LLast = LSel->LastPos()->Para();
      // Follows Next() from the first selected paragraph and gives each the same numbering object.
      // The test comes after the call so that the last paragraph is included. A null or
      // differently typed AValue changes no paragraph.
      for (TKDNLogPara *LPara = LSel->FirstPos()->Para(); LPara; LPara = LPara->Next()) {
        LPara->MakeNumbering(LNum);
        if (LPara == LLast) break;
      }
    }
  }
  FDirty = true;
  SetRepaint(true);
}

}  // namespace kdn
