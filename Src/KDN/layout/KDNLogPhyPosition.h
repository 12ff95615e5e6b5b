#pragma once
// Positions that know their laid-out row, and the editor's caret. A logical position (paragraph
// and 1-based character) gains the index of the row it stands on, computed lazily from the
// paragraph's rows, and the row-aware moves (line up and down, line start and end). The caret
// brackets every move with BeforeMove/AfterMove: it remembers the old place, finds the run under it,
// notices entering a simple field and fires OnBeforeMove/OnAfterMove for the front end.
// Also the page list an editor owns; pagination fills it (its page records come with pagination).
#include <cstdint>
#include <functional>
#include <memory>

#include "model/KDNLogPos.h"
#include "rtl/ObjectList.h"
#include "rtl/Types.h"

namespace kdn {

class TKDNPhyRow;
class TKDNTable;
class TKDNTableCell;
class TKDNTableCellList;
class TKDNSimpleField;
class TKDNBitmap;
class TKDNSEP;
class TKDNCHP;
class TKDNPAP;
enum TKDNLogDocType : uint8_t;

class TKDNLogPhyPosition : public TKDNLogPos {
 public:
  // No paragraph, character position 1, row unset.
  TKDNLogPhyPosition();
  ~TKDNLogPhyPosition() override;

  Integer RowIndexRaw() const { return FRowIndex; }
  Integer RowIndex() { return GetRowIndex(); }
  TKDNPhyRow *Row() { return GetRow(); }

  // ---- slots of the base that change here
  void SetCharPos(Integer Value) override;
  void MoveRelative(Integer AOffset) override;
  void MovePosNext() override;
  void MovePosPrev() override;
  void MoveEndOfPara() override;
  void MoveBeginningOfPara() override;
  void MoveEndOfDoc() override;
  void MoveBeginningOfDoc() override;
  void MoveParaNext() override;
  void MoveParaPrev() override;
  void MoveCellNext() override;
  void MoveCellPrev() override;

  // ---- slots of its own
  // Only without a paragraph: position 1 of Para, row unset.
  virtual void Reset(TKDNLogPara *Para);
  virtual bool IterateNext();
  virtual bool IteratePrev();
  virtual bool MoveRowNext();
  virtual bool MoveRowPrev();
  virtual void MoveCell(Integer ACol, Integer ARow);
  virtual void MoveCell(TKDNTable *ATable, Integer ACol, Integer ARow);
  virtual void MoveBOL();
  virtual void MoveEOLPlus();
  virtual void MoveToPos(TKDNLogPhyPosition *APos);
  virtual void MoveToPos(TKDNLogPos *APos);

  void Clear();
  bool Valid() const { return FPara != nullptr; }
  void Assign(const TKDNLogPhyPosition *APos);
  // Paragraph and row; the character position stays.
  void AssignRow(TKDNLogPara *APara, Integer ARowIndex);
  // Paragraph and row, then the character position (which makes the row unset again).
  void AssignRow(TKDNLogPara *APara, Integer ARowIndex, Integer ACharPos);
  void InvalidateRow() { FRowIndex = -1; }
  // Row unset; the character position pulled into 1 .. the paragraph's end position.
  void MakeValid();

  // ---- rows
  Integer GetRowIndex();
  TKDNPhyRow *GetRow();
  // The row holding ACharPos; -1 beyond the paragraph's end, the last row for other misses.
  Integer FindRow(Integer ACharPos);
  // Raises "Can not find row. Pos=%d" when no row holds the position.
  void SetRowFromPos();
  // First position of the current row; 0 when it cannot be found.
  Integer BOLPos();
  Integer BOLPos(Integer Index);
  // Last position of the current row; 0 while the row is unset.
  Integer EOLPos();
  Integer EOLPos(Integer Index);
  Integer EOLPlusPos();
  Integer EOLPlusPos(Integer Index);
  // The 1-based place within the row; raises "Invalid char position" outside it.
  Integer RelativePos();
  bool RowIsAtBeginningOfPara();
  bool RowIsAtEndOfPara();
  bool RowIsAtBeginningOfDoc();
  bool RowIsAtEndOfDoc();
  bool HaveNextRow();
  bool HavePrevRow();

  // ---- row comparisons
  bool EqualRow(TKDNLogPhyPosition *LPP);
  bool GreaterRow(TKDNLogPhyPosition *LPP);
  bool LessRow(TKDNLogPhyPosition *LPP);
  bool GreaterEqualRow(TKDNLogPhyPosition *LPP);
  bool LessEqualRow(TKDNLogPhyPosition *LPP);

 protected:
  Integer RowCount() const;
  TKDNPhyRow *RowAt(Integer AIndex) const;
  Integer LastRow() const { return RowCount() - 1; }
  // The row holding the character position, or -1; never raises.
  Integer FindRowSafe();
  void GoCellStart(TKDNTableCell *ACell);

  Integer FRowIndex = -1;
};

class TKDNCaretLogPhyPosition : public TKDNLogPhyPosition {
 public:
  using TNotifyEvent = std::function<void(TObject *Sender)>;

  // The two master records are accepted and not kept.
  TKDNCaretLogPhyPosition(TKDNCHP *AMasterCHP, TKDNPAP *AMasterPAP);
  ~TKDNCaretLogPhyPosition() override;

  // ---- moves, each between BeforeMove and AfterMove
  void MoveRelative(Integer AOffset) override;
  void MovePosNext() override;
  void MovePosPrev() override;
  void MoveEndOfPara() override;
  void MoveBeginningOfPara() override;
  void MoveEndOfDoc() override;
  void MoveBeginningOfDoc() override;
  void MoveParaNext() override;
  void MoveParaPrev() override;
  void MoveCellNext() override;
  void MoveCellPrev() override;
  bool MoveRevisionNext() override;
  bool MoveRevisionPrev() override;
  bool MoveEditNext() override;
  bool MoveEditPrev() override;
  // Cell mode: nothing without a cell.
  void MoveCellDown() override;
  void MoveCellUp() override;
  void MoveCellLeft() override;
  void MoveCellRight() override;
  // Without the move events.
  void Reset(TKDNLogPara *Para) override;
  bool MoveRowNext() override;
  bool MoveRowPrev() override;
  void MoveCell(Integer ACol, Integer ARow) override;
  void MoveCell(TKDNTable *ATable, Integer ACol, Integer ARow) override;
  void MoveBOL() override;
  void MoveEOLPlus() override;
  // Raises "Target position is in another document." for a position of another root list.
  void MoveToPos(TKDNLogPhyPosition *APos) override;
  void MoveToPos(TKDNLogPos *APos) override;

  void BeforeMove();
  void AfterMove();
  void AfterMoveKeepPos() { AfterMove(); }
  bool PosChanged();
  bool RowChanged();
  void SavePos();
  void SavePos(TKDNLogPos *ALogPos);
  void RestorePos(TKDNLogParas *ARootParas);
  void UpdatePosRelative(Integer RelativePos);
  // The bitmap of the picture at (or right after) the caret; nil otherwise.
  TKDNBitmap *Bitmap();

  TKDNTableCell *Cell() const { return FCell; }
  void SetCell(TKDNTableCell *AValue) { FCell = AValue; }
  TKDNCharRun *CharRun() const { return FCharRun; }
  TKDNLogPara *OldPara() const { return FOldPara; }
  Integer OldCharPos() const { return FOldCharPos; }
  TKDNSimpleField *Field() const { return FField; }
  bool EnterField() const { return FEnterField; }
  TKDNTableCellList *CellList() const { return FCellList.get(); }
  const TNotifyEvent &OnBeforeMove() const { return FBeforeMoveEvent; }
  void SetOnBeforeMove(TNotifyEvent AValue) { FBeforeMoveEvent = std::move(AValue); }
  const TNotifyEvent &OnAfterMove() const { return FAfterMoveEvent; }
  void SetOnAfterMove(TNotifyEvent AValue) { FAfterMoveEvent = std::move(AValue); }

 private:
  void LeaveCellMode(bool ADown);

  TKDNTableCell *FCell = nullptr;
  std::unique_ptr<TKDNTableCellList> FCellList;
  TKDNCharRun *FCharRun = nullptr;
  TKDNLogPara *FOldPara = nullptr;
  Integer FOldRowIndex = -1;
  Integer FOldCharPos = -1;
  Integer FSavedParaIndex = 0;
  Integer FSavedCharPos = 1;
  TKDNSimpleField *FField = nullptr;
  bool FEnterField = false;
  TNotifyEvent FBeforeMoveEvent;
  TNotifyEvent FAfterMoveEvent;
};

// One laid-out page. Pagination gives it its rows, areas and graphics; until then the page list
// holds none.
class TKDNPhyPage : public TObject {
 public:
  TKDNSEP *FSEP = nullptr;         // the page's section; not owned
  TObject *FTempObject = nullptr;  // a slot an exporter fills; not owned
};

// The laid-out pages of a document or sub-document, owned by its editor and filled by pagination.
class TKDNPhyPages : public TKDNObjectList<TKDNPhyPage> {
 public:
  TKDNPhyPages(TKDNSEP *AMasterSEP, TKDNLogDocType ADocType);
  ~TKDNPhyPages() override;

  TKDNPhyPage *GetItems(int Index) const { return Items(Index); }
  TKDNPhyPage *Last() const { return Count() ? Items(Count() - 1) : nullptr; }
  TKDNSEP *MasterSEP() const { return FMasterSEP; }
  TKDNLogDocType DocType() const { return FDocType; }
  // The page holding the position; nil while there are no pages.
  TKDNPhyPage *FindPage(TKDNLogPhyPosition *APos);

 private:
  TKDNSEP *FMasterSEP = nullptr;
  TKDNLogDocType FDocType;
};

}  // namespace kdn
