// The editor's content commands: formatting with values, insertion of text, pictures, text boxes,
// lines and notes, the table, graphic, page-setting and tracked-change commands.
#include <algorithm>
#include <limits>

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

namespace {

// Serves as an open upper bound for both rows and columns when kdcTableSelect selects a table, so
// the command need not know the table's size.
constexpr Integer KLastRow = std::numeric_limits<Integer>::max();

// Runs AChange, which may free the caret's paragraph (accepting or rejecting changes merges and
// removes paragraphs), then puts the caret at the same place of the body, or the nearest left.
template <typename F>
void KeepCaret(TKDNLogDocEditor *ADoc, F AChange) {
  // The place is saved as two plain numbers, not as a paragraph pointer, because AChange may free
  // that paragraph.
  TKDNCaretLogPhyPosition *LCaret = ADoc->CaretPos();
  const Integer LIndex = LCaret->Para() ? LCaret->Para()->RootIndex() : 0;
  // A caret inside a table cell counts characters in the cell's paragraph, which says nothing
  // about a body paragraph, so position 1 is used for it.
  const Integer LCP = LCaret->Para() && !LCaret->Para()->Cell() ? LCaret->CharPos() : 1;
  // The caret must let go of its paragraph before AChange runs; otherwise it would hold a pointer
  // to memory the change may free.
  LCaret->Clear();
  AChange();
  TKDNLogParas *LBody = ADoc->Paras();
  // With no body left there is nowhere to go, and the caret stays cleared.
  if (LBody->Empty()) return;
  TKDNLogPos LTarget;
  // The index is clamped to what the change left: a saved index of 5 in a body that now has 3
  // items becomes 2, the last one.
  LTarget.Assign(LBody->Items(std::clamp<Integer>(LIndex, 0, LBody->Count() - 1)), 1);
  if (!LTarget.Para()) return;
  // The paragraph may have become shorter: a saved position of 12 with an end position of 8
  // becomes 8. The inner max keeps the upper bound at 1 or more, since std::clamp requires the
  // lower bound not to exceed the upper one.
  LTarget.SetCharPos(std::clamp<Integer>(LCP, 1, std::max<Integer>(1, LTarget.EndOfParaPos())));
  LCaret->Reset(LTarget.Para());
  LCaret->MoveToPos(&LTarget);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Formatting with values
// ---------------------------------------------------------------------------------------------

void TKDNLogDocEditor::SetChpxInteger(Integer AId, Integer AValue) {
  TKDNLogPos LPos1, LPos2;
  // FormatRangeOf fills in both ends of the range; a first position without a paragraph means
  // there is nothing to format, and the document is then not marked dirty.
  FormatRangeOf(&LPos1, &LPos2);
  if (!LPos1.Para()) return;
  // The CHPX is built on the master CHP and given the one property being changed, so a single call
  // sets a single character property over the range.
  TKDNCHPX LCHPX(GetMasterCHP());
  LCHPX.AddInteger(AId, AValue);
  // The range is formatted through the collection that holds its first paragraph, not through
  // FLogParas directly.
  LPos1.Para()->Paras()->FormatRange(&LCHPX, &LPos1, &LPos2);
  SetDirty(true);
}

void TKDNLogDocEditor::CmdFormat(TKDNCommand ACmd, Integer AValue) {
  if (!FCaretPos->Para()) return;
  // Without a selection one is made at the caret, so the code below has a first selection to read
  // and the paragraph and list commands have something to act on.
  if (!FSelections->HasSelection()) FSelections->SetToCaret();
  TKDNLogSelection *LSel = FSelections->First();
  switch (ACmd) {
    case kdcFormatColor:
      SetChpxInteger(kdciColor, AValue);
      break;
    case kdcHighlightColor:
      SetChpxInteger(kdciHighlightColor, AValue);
      break;
    case kdcFormatUnderline:
      SetChpxInteger(kdciUnderline, AValue);
      break;
    case kdcFormatSubSuperscript:
      SetChpxInteger(kdciSubSuperscript, AValue);
      break;
    // Paragraph colour applies to whole paragraphs: only the paragraphs of the selection's first
    // and last positions are passed on, and the character positions within them play no part.
    case kdcFormatParaColor: {
      TKDNPAPX LPAPX(GetMasterPAP());
      LPAPX.AddInteger(kdpiColor, AValue);
      FLogParas->ApplyParaFormat(&LPAPX, LSel->FirstPos()->Para(), LSel->LastPos()->Para());
      SetDirty(true);
      break;
    }
    // A style of "none" is a request to remove the list. Bullets and numbering share
    // RemoveBulletNumbering, so either command with its "none" value takes the same path.
    case kdcFormatParaBullet:
      if (AValue == ablsNone)
        FSelections->RemoveBulletNumbering();
      else
        FSelections->MakeBullet(static_cast<TKDNBulletListStyle>(AValue));
      FDirty = true;
      break;
    case kdcFormatParaNumbering:
      if (AValue == anstNone)
        FSelections->RemoveBulletNumbering();
      else
        FSelections->MakeNumbering(static_cast<TKDNNumberingStyleType>(AValue));
      FDirty = true;
      break;
    case kdcFormatParaMultilevel:
      FSelections->MakeMultilevelList(static_cast<TKDNMultilevelListStyle>(AValue));
      FDirty = true;
      break;
    case kdcFormatParaMultilevelLevel:
      FSelections->ChangeMultilevelListLevel(AValue);
      FDirty = true;
      break;
    default:
      break;
  }
  SetRepaint(true);
}

void TKDNLogDocEditor::CmdFormat(TKDNCommand ACmd, const String &AValue) {
  if (!FCaretPos->Para()) return;
  if (!FSelections->HasSelection()) FSelections->SetToCaret();
  // The font name is the one text-valued format handled here; it takes the same route as
  // SetChpxInteger, with AddString in place of AddInteger.
  if (ACmd == kdcFormatFontName) {
    TKDNLogPos LPos1, LPos2;
    FormatRangeOf(&LPos1, &LPos2);
    if (LPos1.Para()) {
      TKDNCHPX LCHPX(GetMasterCHP());
      LCHPX.AddString(kdciFontName, AValue);
      LPos1.Para()->Paras()->FormatRange(&LCHPX, &LPos1, &LPos2);
      SetDirty(true);
    }
  }
  SetRepaint(true);
}

// Splits a range over its paragraphs. From position 4 of paragraph 2 to position 6 of paragraph 5,
// paragraph 2 is formatted from 4 to its end, 3 and 4 in full, and 5 from 1 to 6. The positions
// must come in document order, as they are not swapped here. Nothing happens if the CHPX or either
// paragraph is null.
void TKDNLogDocEditor::FormatRange(TKDNCHPX *ACHPX, TKDNLogPos *LPP1, TKDNLogPos *LPP2) {
  TKDNLogPara *LPara1 = LPP1 ? LPP1->Para() : nullptr;
  TKDNLogPara *LPara2 = LPP2 ? LPP2->Para() : nullptr;
  if (!ACHPX || !LPara1 || !LPara2) return;
  // The paragraph's range formatting stops before its second position, so LPP2 itself is passed
  // (one less would leave the range's last character out).
  // The paragraph refuses positions past its text: a selection's pilcrow end (the mark) formats
  // to the end of the text.
  auto LEnd = [](TKDNLogPara *APara) { return std::max<Integer>(APara->EndOfParaPos(), 1); };
  // Brings a position into the range the paragraph accepts: with an end position of 9, 15 becomes
  // 9 and 0 becomes 1. For an empty paragraph LEnd still gives at least 1, so the bounds stay in
  // order.
  auto LIn = [&](TKDNLogPara *APara, Integer ACP) { return std::clamp<Integer>(ACP, 1, LEnd(APara)); };
  if (LPara1 == LPara2) {
    LPara1->FormatRange(ACHPX, LIn(LPara1, LPP1->CharPos()), LIn(LPara1, LPP2->CharPos()));
    SetDirty(true);
    return;
  }
  LPara1->FormatRange(ACHPX, LIn(LPara1, LPP1->CharPos()), LEnd(LPara1));
  // Indexes can be compared only within one collection, so the paragraphs in between are reached
  // only when both ends share it; otherwise just the two end paragraphs are formatted. Items that
  // are not paragraphs fail the cast and are passed over.
  if (LPara1->Paras() == LPara2->Paras() && LPara1->Paras())
    for (int i = LPara1->Index() + 1; i < LPara2->Index(); ++i)
      if (auto *LPara = dynamic_cast<TKDNLogPara *>(LPara1->Paras()->Items(i)))
        LPara->FormatRange(ACHPX, 1, LEnd(LPara));
  // A range that ends at position 1 stops before the last paragraph's first character, so that
  // paragraph has nothing to format.
  if (LPP2->CharPos() > 1) LPara2->FormatRange(ACHPX, 1, LIn(LPara2, LPP2->CharPos()));
  SetDirty(true);
}

// ---------------------------------------------------------------------------------------------
// Insertion
// ---------------------------------------------------------------------------------------------

TKDNGraphicObj *TKDNLogDocEditor::CmdInsert(TKDNCommand ACmd, const String &AText) {
  // Stays null for plain text, for a caret without a paragraph and for commands not handled here,
  // so callers must test the result.
  TKDNGraphicObj *LResult = nullptr;
  switch (ACmd) {
    case kdcInsertAtCaret:
      if (!AText.empty()) InsertTextUI(AText, false);
      break;
    case kdcInsertImageAtCaret:
      if (TKDNLogPara *LPara = FCaretPos->Para()) {
        // The picture is first added to FPictures and then placed at the caret's character
        // position. The paragraph variant below hands the text to the paragraph itself and gives
        // no character position.
        TKDNPicture *LPicture = FPictures->AddPicture(AText);
        LResult = LPara->InsertPicture(LPicture, FCaretPos->CharPos());
        SetRepaint(true);
      }
      break;
    case kdcInsertImageAtCaretPara:
      if (TKDNLogPara *LPara = FCaretPos->Para()) {
        LResult = LPara->AddPicture(AText, true);
        SetRepaint(true);
      }
      break;
    default:
      break;
  }
  SetDirty(true);
  return LResult;
}

// Turns each "at position" command into its "at caret" counterpart, moves the caret to APos and
// runs the caret version. The caret is not put back afterwards.
TKDNGraphicObj *TKDNLogDocEditor::CmdInsert(TKDNCommand ACmd, const String &AText, TKDNLogPos *APos) {
  TKDNCommand LAtCaret = kdcNone;
  switch (ACmd) {
    case kdcInsertAtPos:
      LAtCaret = kdcInsertAtCaret;
      break;
    case kdcInsertImageAtPos:
      LAtCaret = kdcInsertImageAtCaret;
      break;
    case kdcInsertImageAtPosPara:
      LAtCaret = kdcInsertImageAtCaretPara;
      break;
    default:
      // An unknown command leaves here, before the caret has been moved.
      return nullptr;
  }
  if (!APos || !APos->Para()) return nullptr;
  // A caret without a paragraph is given the target's one first, so that the move has a paragraph
  // to start from.
  if (!FCaretPos->Para()) FCaretPos->Reset(APos->Para());
  CmdMove(kdcMovePos, APos);
  return CmdInsert(LAtCaret, AText);
}

void TKDNLogDocEditor::CmdInsert(TKDNCommand ACmd) {
  TKDNLogPara *LPara = FCaretPos->Para();
  switch (ACmd) {
    case kdcGraphicInsertTextBox:
      // A text box is added only from a paragraph outside table cells; inside a cell the command
      // adds none.
      if (LPara && !LPara->Cell()) {
        TKDNGraphicShape *LShape = LPara->AddTextBox();
        // Centres the box across the client width: with a client width of 450 and a box 150 wide,
        // the left edge lands at 225 - 75 = 150.
        LShape->FPosLeft = FSEP->GetClientWidth() / 2 - LShape->Width() / 2;
        LShape->FPosTop = 50;
        if (LShape->TextBox())
          if (TKDNLogDocEditor *LSub = GetTextboxEditor(LShape)) {
            // The box's text is edited by a sub-editor of its own. It is given a first paragraph
            // if it has none, and only then are its paragraphs validated.
            if (LSub->Paras()->Empty()) LSub->Paras()->AppendPara();
            LSub->Paras()->Validate();
          }
      }
      break;
    case kdcInsertHorizLineAtCaret:
      if (LPara) LPara->InsertHorizontalLine(FCaretPos->CharPos(), agohatCentered, 2.0);
      break;
    // Both note kinds share InsertNote, whose second argument selects an endnote. The new note's
    // paragraph gets a single space, so it does not start out without text.
    case kdcInsertFootnote:
    case kdcInsertEndnote:
      if (LPara)
        if (TKDNLogPara *LNote = InsertNote(FCaretPos.get(), ACmd == kdcInsertEndnote)) LNote->AppendPlainText(u" ");
      break;
    default:
      break;
  }
  SetDirty(true);
  SetRepaint(true);
}

// The object's run-time type decides how it is inserted: a stream is first added to FPictures,
// while a bitmap canvas goes straight to the paragraph. The paragraph variant takes streams only,
// and an object of another type inserts nothing.
void TKDNLogDocEditor::CmdInsert(TKDNCommand ACmd, TObject *AObject) {
  TKDNLogPara *LPara = FCaretPos->Para();
  if (LPara && AObject) {
    if (ACmd == kdcInsertImageAtCaret) {
      if (auto *LStream = dynamic_cast<TStream *>(AObject)) {
        LPara->InsertPicture(FPictures->AddPicture(LStream), FCaretPos->CharPos());
      } else if (auto *LCanvas = dynamic_cast<TKDNGraphicBMPCanvas *>(AObject)) {
        LPara->InsertPicture(LCanvas, FCaretPos->CharPos());
      }
    } else if (ACmd == kdcInsertImageAtCaretPara) {
      if (auto *LStream = dynamic_cast<TStream *>(AObject)) LPara->AddPicture(FPictures->AddPicture(LStream), true);
    }
  }
  SetDirty(true);
}

// ---------------------------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------------------------

void TKDNLogDocEditor::CmdTable(TKDNCommand ACmd) {
  switch (ACmd) {
    case kdcTableMergeCells: {
      // Cells that cannot be merged end the command before the caret or the selection is touched.
      if (!FSelections->CanMergeCells()) return;
      // The first position lies in the top-left cell, which takes in the others; the caret and
      // the cell marks may point into cells the merge frees, so they go first.
      TKDNLogPos LTarget;
      // The target must be copied before the selections are cleared, because it comes from them.
      LTarget.Assign(FSelections->GetFirstPos());
      FCaretPos->Clear();
      FCaretPos->SetCell(nullptr);
      FSelections->MergeCells();
      FSelections->Clear();
      if (LTarget.Para()) {
        FCaretPos->Reset(LTarget.Para());
        FCaretPos->MoveToPos(&LTarget);
      } else {
        // Without a target paragraph the caret falls back to the document's first paragraph, so it
        // is not left cleared.
        FCaretPos->Reset(FirstPara());
      }
      MoveCurrent();
      SetRepaint(true);
      return;
    }
    // One method serves both sides, with true meaning to the left. The row commands below work the
    // same way, with true meaning above.
    case kdcTableInsertColsLeft:
    case kdcTableInsertColsRight:
      FSelections->TableInsertCol(ACmd == kdcTableInsertColsLeft);
      break;
    case kdcTableDeleteCol:
    case kdcTableDeleteColKeepTblSize:
      // The flag asks for the table's size to be kept when the column goes.
      FSelections->TableDeleteCol(ACmd == kdcTableDeleteColKeepTblSize);
      break;
    case kdcTableDeleteRow:
      FSelections->TableDeleteRow();
      break;
    case kdcTableInsertRowsAbove:
    case kdcTableInsertRowsBelow:
      FSelections->TableInsertRow(ACmd == kdcTableInsertRowsAbove);
      break;
    case kdcTableSelect:
      FSelections->TableSelect(0, 0, KLastRow, KLastRow);
      break;
    default:
      return;
  }
  SetDirty(true);
  SetRepaint(true);
}

// Deletes a column by way of a given cell instead of the current selection; of the table commands
// only the two column deletions are accepted, and a null cell deletes nothing.
void TKDNLogDocEditor::CmdTable(TKDNCommand ACmd, TKDNTableCell *ACell) {
  if (ACell && (ACmd == kdcTableDeleteCol || ACmd == kdcTableDeleteColKeepTblSize))
    FSelections->TableDeleteCol(ACell, ACmd == kdcTableDeleteColKeepTblSize);
  SetDirty(true);
  SetRepaint(true);
}

// AIndex is a column index for kdcTableColWidth and a row index for kdcTableRowHeight. Other
// commands return before the document is marked dirty.
void TKDNLogDocEditor::CmdTable(TKDNCommand ACmd, Integer AIndex, double AValue) {
  if (ACmd == kdcTableColWidth)
    FSelections->TableColWidth(AIndex, AValue);
  else if (ACmd == kdcTableRowHeight)
    FSelections->TableRowHeight(AIndex, AValue);
  else
    return;
  SetDirty(true);
  SetRepaint(true);
}

// ---------------------------------------------------------------------------------------------
// Graphics
// ---------------------------------------------------------------------------------------------

TKDNGraphicObj *TKDNLogDocEditor::CommandGraphic() {
  // A graphic in the selection wins; failing that, the one selected among the graphics of the
  // caret's paragraph is used. The result is null when neither exists, so every CmdGraphic
  // overload tests it before going on.
  if (TKDNGraphicObj *LGraphic = FSelections->IsGraphic()) return LGraphic;
  TKDNLogPara *LPara = FCaretPos->Para();
  if (LPara && LPara->Graphics()) return LPara->Graphics()->Selected();
  return nullptr;
}

void TKDNLogDocEditor::CmdGraphic(TKDNCommand ACmd, double AValue) {
  TKDNGraphicObj *LGraphic = CommandGraphic();
  if (!LGraphic) return;
  // The casts find out which property groups the object has. A null result makes the commands of
  // that group do nothing, so a crop sent to an object that is not a picture is ignored. Size,
  // outer margins and percentages need no cast, as they belong to every graphic.
  auto *LLine = dynamic_cast<TKDNGraphicLine *>(LGraphic);
  auto *LRotate = dynamic_cast<TKDNGraphicRotate *>(LGraphic);
  auto *LPicture = LGraphic->Type_() == agtPicture ? dynamic_cast<TKDNGraphicPicture *>(LGraphic) : nullptr;
  // The text box is reached through TKDNGraphicRotate, so the inner margins need both that class
  // and an existing box.
  TKDNGrTextBox *LBox = LRotate ? LRotate->TextBox() : nullptr;
  switch (ACmd) {
    case kdcGraphicWidth:
      LGraphic->SetWidth(AValue);
      break;
    case kdcGraphicHeight:
      LGraphic->SetHeight(AValue);
      break;
    case kdcGraphiOuterMargLeft:
      LGraphic->FOMargLeft = AValue;
      break;
    case kdcGraphiOuterMargTop:
      LGraphic->FOMargTop = AValue;
      break;
    case kdcGraphiOuterMargRight:
      LGraphic->FOMargRight = AValue;
      break;
    case kdcGraphiOuterMargBottom:
      LGraphic->FOMargBottom = AValue;
      break;
    case kdcGraphicPercentLeft:
      LGraphic->FPercentLeft = AValue;
      break;
    case kdcGraphicPercentTop:
      LGraphic->FPercentTop = AValue;
      break;
    case kdcGraphicPercentWidth:
      LGraphic->FPercentWidth = AValue;
      break;
    case kdcGraphicPercentHeight:
      LGraphic->FPercentHeight = AValue;
      break;
    case kdcGraphicLeft:
      if (LLine) LLine->FPosLeft = AValue;
      break;
    case kdcGraphicTop:
      if (LLine) LLine->FPosTop = AValue;
      break;
    case kdcGraphicStrokeWeight:
      if (LLine) LLine->FStrokeWeight = AValue;
      break;
    case kdcGraphicRotate:
      if (LRotate) LRotate->SetAngle(AValue);
      break;
    case kdcGraphicFillAlpha:
      if (LRotate) LRotate->FFillAlpha = AValue;
      break;
    case kdcGraphicTextBoxMargLeft:
      if (LBox) LBox->FMargLeft = AValue;
      break;
    case kdcGraphicTextBoxMargTop:
      if (LBox) LBox->FMargTop = AValue;
      break;
    case kdcGraphicTextBoxMargRight:
      if (LBox) LBox->FMargRight = AValue;
      break;
    case kdcGraphicTextBoxMargBottom:
      if (LBox) LBox->FMargBottom = AValue;
      break;
    case kdcGraphicCropLeft:
      if (LPicture) LPicture->FCropLeft = AValue;
      break;
    case kdcGraphicCropTop:
      if (LPicture) LPicture->FCropTop = AValue;
      break;
    case kdcGraphicCropRight:
      if (LPicture) LPicture->FCropRight = AValue;
      break;
    case kdcGraphicCropBottom:
      if (LPicture) LPicture->FCropBottom = AValue;
      break;
    case kdcGraphicPictBrightness:
      // Brightness is set only when the picture has data and that data is a bitmap.
      if (LPicture && LPicture->Picture() && LPicture->Picture()->IsBitmap())
        LPicture->SetBrightness(static_cast<float>(AValue));
      break;
    default:
      break;
  }
  SetRepaint(true);
}

void TKDNLogDocEditor::CmdGraphic(TKDNCommand ACmd, Integer AValue) {
  TKDNGraphicObj *LGraphic = CommandGraphic();
  if (!LGraphic) return;
  // The position and size kinds are enumerations stored in one byte.
  const auto LByte = static_cast<uint8_t>(AValue & 0xFF);
  // This cast and the one for TKDNGraphicRotate below are tested independently, not as
  // alternatives, so an object that passes both has both groups of commands open to it.
  if (auto *LLine = dynamic_cast<TKDNGraphicLine *>(LGraphic)) {
    switch (ACmd) {
      case kdcGraphicWrap:
        LLine->FWrap = static_cast<TKDNGrObjWrap>(LByte);
        break;
      case kdcGraphicHorizPosType:
        LLine->FHorizPosType = static_cast<TKDNGrObjPositionType>(LByte);
        break;
      case kdcGraphicVertPosType:
        LLine->FVertPosType = static_cast<TKDNGrObjPositionType>(LByte);
        break;
      case kdcGraphicHorizPos:
        LLine->FHorizPos = static_cast<TKDNGrObjHorizPos>(LByte);
        break;
      case kdcGraphicHorizPosRelative:
        LLine->FHorizPosRel = static_cast<TKDNGrObjHorizPosRelative>(LByte);
        break;
      case kdcGraphicVertPos:
        LLine->FVertPos = static_cast<TKDNGrObjVertPos>(LByte);
        break;
      case kdcGraphicVertPosRelative:
        LLine->FVertPosRel = static_cast<TKDNGrObjVertPosRelative>(LByte);
        break;
      case kdcGraphicWidthRelative:
        LLine->FWidthRel = static_cast<TKDNGrObjWidthRelative>(LByte);
        break;
      case kdcGraphicHeightRelative:
        LLine->FHeightRel = static_cast<TKDNGrObjHeightRelative>(LByte);
        break;
      case kdcGraphicStrokeColor:
        // Colours need the whole value, unlike the one-byte kinds around them: cut to LByte,
        // 0x112233 would shrink to 0x33.
        LLine->FStrokeColor = static_cast<uint32_t>(AValue);
        break;
      case kdcGraphicCompoundLine:
        LLine->FLineStyle = static_cast<TKDNGrCompoundLineStyle>(LByte);
        break;
      case kdcGraphicLineDashStyle:
        LLine->FLineDashStyle = static_cast<TKDNGrLineDashStyle>(LByte);
        break;
      default:
        break;
    }
  }
  if (auto *LRotate = dynamic_cast<TKDNGraphicRotate *>(LGraphic)) {
    if (ACmd == kdcGraphicFillColor) LRotate->FFillColor = static_cast<uint32_t>(AValue);
    // The alignment belongs to the text box and not to the shape, so a shape without a box ignores
    // the command.
    if (ACmd == kdcGraphicTextBoxVertAlign && LRotate->TextBox())
      LRotate->TextBox()->FVertAlign = static_cast<TKDNTextBoxVertAlign>(LByte);
  }
  SetDirty(true);
  SetRepaint(true);
}

void TKDNLogDocEditor::CmdGraphic(TKDNCommand ACmd, bool AValue) {
  TKDNGraphicObj *LGraphic = CommandGraphic();
  if (!LGraphic) return;
  // Any graphic can have its anchor locked, but the stroke flag exists only from TKDNGraphicLine
  // on, hence the cast for that one.
  if (ACmd == kdcGraphicLockAnchor) LGraphic->FLockAnchor = AValue;
  if (ACmd == kdcGraphicStroked)
    if (auto *LLine = dynamic_cast<TKDNGraphicLine *>(LGraphic)) LLine->FStroked = AValue;
  SetRepaint(true);
}

void TKDNLogDocEditor::CmdGraphic(TKDNCommand ACmd) {
  TKDNGraphicObj *LGraphic = CommandGraphic();
  if (!LGraphic || LGraphic->Type_() != agtPicture) return;
  auto *LPicture = dynamic_cast<TKDNGraphicPicture *>(LGraphic);
  if (!LPicture) return;
  // Flips are toggles, so sending the same command twice restores the picture.
  if (ACmd == kdcGraphicFlipX) LPicture->FFlipX = !LPicture->FFlipX;
  if (ACmd == kdcGraphicFlipY) LPicture->FFlipY = !LPicture->FFlipY;
  SetRepaint(true);
}

void TKDNLogDocEditor::CmdGraphic(TKDNCommand ACmd, double AOffsetX, double AOffsetY) {
  TKDNGraphicObj *LGraphic = CommandGraphic();
  if (!LGraphic) return;
  if (ACmd == kdcGraphicMove) {
    // The offsets are relative and may be negative: a left position of 40 moved by -15 becomes 25.
    // No limit to the page is applied here.
    LGraphic->FPosLeft += AOffsetX;
    LGraphic->FPosTop += AOffsetY;
  }
  SetRepaint(true);
}

// ---------------------------------------------------------------------------------------------
// Page settings
// ---------------------------------------------------------------------------------------------

void TKDNLogDocEditor::CmdSetting(TKDNCommand ACmd, double AValue) {
  // Values are written through the setters of FSEP, while CmdSettingValFloat reads the matching
  // fields directly. A new setting needs a case in both methods.
  switch (ACmd) {
    case kdcSettingPaperWidth:
      FSEP->SetPageWidth(AValue);
      break;
    case kdcSettingPaperHeight:
      FSEP->SetPageHeight(AValue);
      break;
    case kdcSettingPageMargLeft:
      FSEP->SetMargLeft(AValue);
      break;
    case kdcSettingPageMargTop:
      FSEP->SetMargTop(AValue);
      break;
    case kdcSettingPageMargRight:
      FSEP->SetMargRight(AValue);
      break;
    case kdcSettingPageMargBottom:
      FSEP->SetMargBottom(AValue);
      break;
    case kdcSettingHeaderMarg:
      FSEP->SetMargHeader(AValue);
      break;
    case kdcSettingFooterMarg:
      FSEP->SetMargFooter(AValue);
      break;
    default:
      break;
  }
  SetDirty(true);
  FRepaint = true;
}

void TKDNLogDocEditor::CmdSetting(TKDNCommand ACmd, bool AValue) {
  // The orientation is kept with the page settings in FSEP, the table outline with the document
  // properties in FDOP.
  if (ACmd == kdcSettingPageLandscape) FSEP->SetLandscape(AValue);
  if (ACmd == kdcSettingTblShowOutline) FDOP->FShowTableOutline = AValue;
}

double TKDNLogDocEditor::CmdSettingValFloat(TKDNCommand ACmd) {
  switch (ACmd) {
    case kdcSettingPaperWidth:
      return FSEP->FPageWidth;
    case kdcSettingPaperHeight:
      return FSEP->FPageHeight;
    case kdcSettingPageMargLeft:
      return FSEP->FMargLeft;
    case kdcSettingPageMargTop:
      return FSEP->FMargTop;
    case kdcSettingPageMargRight:
      return FSEP->FMargRight;
    case kdcSettingPageMargBottom:
      return FSEP->FMargBottom;
    case kdcSettingHeaderMarg:
      return FSEP->FMargHeader;
    case kdcSettingFooterMarg:
      return FSEP->FMargFooter;
    default:
      // An unknown command also reads as 0, which a caller cannot tell from a setting that really
      // is 0.
      return 0;
  }
}

bool TKDNLogDocEditor::CmdSettingValBool(TKDNCommand ACmd) {
  return ACmd == kdcSettingTblShowOutline && FDOP->FShowTableOutline;
}

// ---------------------------------------------------------------------------------------------
// Tracked changes
// ---------------------------------------------------------------------------------------------

void TKDNLogDocEditor::CmdRevision(TKDNCommand, bool AValue) {
  // Sets tracking to the given state whatever the command is; the overload without a value toggles
  // it instead.
  FRevision->SetTrackChanges(AValue);
}

// A positive direction goes to the next change, a negative one to the previous, and 0 selects
// again the change the iteration already stands on.
void TKDNLogDocEditor::SelectRevision(Integer ADirection) {
  bool LFound = false;
  // Without a valid current range the iteration starts afresh from the caret, which therefore
  // needs a paragraph. The direction 0 counts as forward here.
  if (FRevision->Invalid() || !FRevision->IterRange()) {
    if (!FCaretPos->Para()) FCaretPos->Reset(FirstPara());
    LFound = FRevision->BeginIterate(FCaretPos.get(), ADirection >= 0);
  } else if (ADirection > 0) {
    LFound = FRevision->IterateNext();
  } else if (ADirection < 0) {
    LFound = FRevision->IteratePrev();
  } else {
    LFound = FRevision->IterRange() != nullptr;
  }
  // A change that was found becomes the selection; when none is left in that direction, the old
  // selection is cleared, so it does not look like a hit.
  if (LFound && FRevision->IterRange())
    FSelections->UpdateFromRevision(ADirection > 0);
  else
    ClearSelection();
  SetRepaint(true);
}

void TKDNLogDocEditor::CmdRevision(TKDNCommand ACmd) {
  if (FLogParas->Empty()) return;
  if (FRestricted && !TestRestriction(ACmd)) return;
  // This test relies on the order of the enumeration: a revision command must have a value from
  // kdcRevisionTrackChanges to kdcRevisionRejectAll, or it never reaches the switch.
  if (ACmd < kdcRevisionTrackChanges || ACmd > kdcRevisionRejectAll) return;
  switch (ACmd) {
    case kdcRevisionTrackChanges:
      FRevision->SetTrackChanges(!FRevision->TrackChanges());
      return;
    // These commands only move the caret, and leave the selecting of changes to the
    // kdcSelectRevision commands.
    case kdcMoveRevisionNext:
    case kdcMoveRevisionPrev:
    case kdcMoveRevisionBeginning:
    case kdcMoveRevisionEnd: {
      if (!FCaretPos->Para()) FCaretPos->Reset(FirstPara());
      if (ACmd == kdcMoveRevisionNext) FCaretPos->MoveRevisionNext();
      if (ACmd == kdcMoveRevisionPrev) FCaretPos->MoveRevisionPrev();
      if (ACmd == kdcMoveRevisionBeginning) FCaretPos->MoveRevisionBeginning();
      if (ACmd == kdcMoveRevisionEnd) FCaretPos->MoveRevisionEnd();
      SetRepaint(true);
      return;
    }
    case kdcRevisionAccept:
    case kdcRevisionReject:
      // Accepting and rejecting work on the change the iteration stands on. Without one, the
      // command merely selects the next change, and it takes a second call to apply it.
      if (FRevision->IterRange() && !FRevision->Invalid()) {
        // The selection is dropped first because its positions may point into paragraphs the
        // change frees; KeepCaret does the same for the caret.
        FSelections->Clear();
        KeepCaret(this, [&] {
          if (ACmd == kdcRevisionAccept)
            FRevision->Accept(nullptr);
          else
            FRevision->Reject(nullptr);
        });
        MoveCurrent();
        SetDirty(true);
        // Shows the change the iteration now stands on or, if its range is gone or invalid,
        // searches forward from the caret that KeepCaret has just restored.
        SelectRevision(0);
      } else {
        SelectRevision(1);
      }
      return;
    case kdcRevisionAcceptAll:
    case kdcRevisionRejectAll:
      FSelections->Clear();
      KeepCaret(this, [&] {
        // The changes are collected anew before all of them are applied, so this does not depend
        // on an earlier iteration.
        FRevision->Collect();
        if (ACmd == kdcRevisionAcceptAll)
          FRevision->AcceptAll();
        else
          FRevision->RejectAll();
      });
      // Runs only after KeepCaret has given the caret a place in the changed body.
      MoveCurrent();
      SetDirty(true);
      SetRepaint(true);
      return;
    case kdcSelectRevisionNext:
      SelectRevision(1);
      return;
    case kdcSelectRevisionPrev:
      SelectRevision(-1);
      return;
    default:
      return;
  }
}

}  // namespace kdn
