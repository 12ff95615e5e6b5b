#pragma once
// A logical position in the paragraph tree: a paragraph and a 1-based character position in it.
// Positions order themselves across paragraphs, table cells and nested tables, answer what lies
// at them, and move by character, word, paragraph, cell, document end, tracked change and editable
// range. Moves across paragraphs always ask the paragraph's container, so they cross cells and
// tables the way the container defines.
#include <cstdint>

#include "rtl/Types.h"

namespace kdn {

class TKDNLogPara;
class TKDNLogParaItem;
class TKDNLogParas;
class TKDNTableCell;
class TKDNCharRun;
class TKDNCHPX;
class TKDNPAPX;
class TKDNHyperlink;
class TKDNBookmark;
class TKDNGraphicObj;
enum TKDNCharType : uint8_t;

// How two positions were compared (see TKDNLogPos::Compare).
enum TKDNPosCompareResult : uint8_t {
  apcrParaInSameParas,
  apcrRootParasAndTable,
  apcrTableAndRootPara,
  apcrCellAndParaInSameCell,
  apcrParaAndCellInSameCell,
  apcrDifferentCells,
  apcrDifferentTables
};

struct TKDNPosCompareData {
  Integer Level1 = 0;  // table level of the argument's cell (0 at top level)
  Integer Level2 = 0;  // table level of this position's cell
  TKDNTableCell *Cell1 = nullptr;
  TKDNTableCell *Cell2 = nullptr;
  TKDNLogParaItem *ParaItem1 = nullptr;  // the items compared at the common level
  TKDNLogParaItem *ParaItem2 = nullptr;
  TKDNPosCompareResult CompareRes = apcrParaInSameParas;
};
using PKDNPosCompareData = TKDNPosCompareData *;

class TKDNLogPos : public TObject {
 public:
  TKDNLogPos() = default;
  TKDNLogPos(const TKDNLogPos &) = default;
  TKDNLogPos &operator=(const TKDNLogPos &) = default;
  ~TKDNLogPos() override = default;

  // --- properties
  TKDNLogPara *Para() const { return FPara; }
  void SetPara(TKDNLogPara *APara) { FPara = APara; }
  Integer CharPos() const { return FCharPos; }
  bool ParaChanged() const { return FParaChanged; }
  TKDNCharRun *CharRun() { return GetCharRun(); }
  TKDNCHPX *_CHPX() { return Get_CHPX(); }
  TKDNCHPX *CHPX() { return GetCHPX(); }
  TKDNPAPX *PAPX() { return GetPAPX(); }
  TKDNHyperlink *Hyperlink() { return GetHyperlink(); }

  // --- virtual operations, in slot order
  // Raises "Invalid char pos" outside the paragraph's text (1 .. Len() + 1, KDN_PARA_APPEND_POS
  // standing for the end), or below 1 without a paragraph.
  virtual void SetCharPos(Integer ACP);
  virtual Integer EndOfParaPos();
  // Adds AOffset to the character position without checks.
  virtual void MoveRelative(Integer AOffset);
  virtual void MovePosNext();
  virtual void MovePosPrev();
  virtual void MoveEndOfPara();
  virtual void MoveBeginningOfPara();
  virtual void MoveEndOfDoc();
  virtual void MoveBeginningOfDoc();
  virtual void MoveParaNext();
  virtual void MoveParaPrev();
  virtual void MoveCellNext();
  virtual void MoveCellPrev();
  virtual void MoveCellDown();
  virtual void MoveCellUp();
  virtual void MoveCellLeft();
  virtual void MoveCellRight();
  virtual bool MoveWordNext();
  virtual bool MoveWordPrev();
  virtual bool MoveWordEnd();
  virtual bool MoveRevisionNext();
  virtual bool MoveRevisionPrev();
  virtual bool MoveRevisionBeginning();
  virtual bool MoveRevisionEnd();
  virtual bool MoveEditNext();
  virtual bool MoveEditPrev();

  // --- setting
  void Clear();
  void Invalidate();
  bool Assigned() const { return FPara != nullptr; }
  bool Valid();
  void Assign(const TKDNLogPos *ALP);
  void Assign(TKDNLogPara *APara);
  // Raises "Invalid para type" for a table.
  void Assign(TKDNLogPara *APara, Integer ACP);
  // A table stands for the first paragraph of its first cell.
  void Assign(TKDNLogParaItem *AItem, Integer ACP);
  void Assign(TKDNTableCell *ACell);
  void Assign(TKDNBookmark *ABookmark);
  void Assign(TKDNLogPara *APara, TKDNCharRun *ACR);
  void AssignEnd(TKDNLogPara *APara);
  void AssignEnd(TKDNLogPara *APara, TKDNCharRun *ACR);
  void SetWithinLimits();
  void IncPos() { MoveRelative(1); }
  void DecPos() { MoveRelative(-1); }
  Integer CharPosDec() const;

  // --- queries
  bool CPIsAtBOP() const { return FCharPos == 1; }
  bool CPIsAtEOP();
  bool IsAtEndOfPara() { return CPIsAtEOP(); }
  bool CPIsAtLastChar();
  bool CPIsAtPilcrow();
  bool IsAtBeginningOfDoc();
  bool IsAtBeginningOfParas();
  bool IsAtEndOfDoc();
  bool IsAtEndOfParas();
  bool SameCell(TKDNLogPos *ALP);
  bool SameTable(TKDNLogPos *ALP);
  TKDNCharRun *GetCharRun();
  Char GetCharAtPos();
  TKDNCharType CharType();
  TKDNCHPX *GetCHPX();
  TKDNCHPX *Get_CHPX();
  TKDNPAPX *GetPAPX();
  TKDNHyperlink *GetHyperlink();
  TKDNCharRun *IsInRevision();

  // Positive when ALP lies after this position, 0 when equal, negative when before.
  Integer Compare(TKDNLogPos *ALP);
  Integer Compare(TKDNLogPos *ALP, PKDNPosCompareData AData);
  bool Equal(TKDNLogPos *ALP);
  bool Greater(TKDNLogPos *ALP);
  bool GreaterEqual(TKDNLogPos *ALP);
  bool Less(TKDNLogPos *ALP);
  bool LessEqual(TKDNLogPos *ALP);

  // --- editing through the position
  void InsertText(const String &AText);
  void InsertGraphic(TKDNGraphicObj *AGraphic);

  // --- moves that are not slots
  bool MoveCharNext();
  bool MoveCharPrev();
  bool MoveStartOfCharType(TKDNCharType ACharType);
  bool MoveEndOfCharType(TKDNCharType ACharType);
  bool MoveCharRunNext(TKDNCharRun *&ACR);
  bool MoveCharRunPrev(TKDNCharRun *&ACR);

 protected:
  // ACP as a position in APara (its paragraph's check), or raising "Invalid char pos".
  static Integer CheckedPos(TKDNLogPara *APara, Integer ACP);
  Integer FCharPos = 1;
  TKDNLogPara *FPara = nullptr;  // not owned
  bool FParaChanged = true;
};

}  // namespace kdn
