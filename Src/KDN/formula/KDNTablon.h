#pragma once
// Cell-reference text, spreadsheet error values and the bridge through which formulas reach
// cells and names. The library has no cells: the bridge's store answers every look-up with
// "nothing there", but the interfaces are the ones a real store would sit behind.
#include <cstdint>
#include <memory>

#include "rtl/Types.h"

namespace kdn {

class TKDNErrorManager;

constexpr int32_t SpxMaxCol = 16383;
constexpr int32_t SpxMaxRow = 1048575;

enum TSpxCellError : uint8_t { errUnknown, errNull, errDiv0, errValue, errRef, errName, errNum, errNA, errGettingData };

// Display names indexed by TSpxCellError.
extern const char16_t *const SpxCellErrorNames[9];

enum TPruvCellType : uint8_t {
  xctNone,
  xctBlank,
  xctBoolean,
  xctError,
  xctString,
  xctFloat,
  xctFloatFormula,
  xctStringFormula,
  xctBooleanFormula,
  xctErrorFormula
};

// An opaque handle of one stored cell.
struct TPruvCellItem {};
using PPruvCellItem = TPruvCellItem *;

struct TPruvCellArea {
  int32_t Row1 = 0, Row2 = 0, Col1 = 0, Col2 = 0;
};
using PPruvCellArea = TPruvCellArea *;

// The cell store. This one is empty; a store with cells overrides the look-ups.
class TPruvCellMMU {
 public:
  TPruvCellMMU() = default;
  virtual ~TPruvCellMMU() = default;

  TPruvCellArea FDimension;

  virtual bool FindCell(int32_t Col, int32_t Row, PPruvCellItem &Cell);
  virtual TPruvCellType CellType(PPruvCellItem Cell);
  virtual bool AsFloat(int32_t Col, int32_t Row, bool &IsEmpty, double &Value);
  virtual double GetFloat(PPruvCellItem Cell);
  virtual double GetFloat(int32_t Col, int32_t Row);
  virtual double GetFormulaValFloat(PPruvCellItem Cell);
  virtual bool GetBoolean(PPruvCellItem Cell);
  virtual bool GetFormulaValBoolean(PPruvCellItem Cell);
  virtual bool GetBoolean(int32_t Col, int32_t Row, bool &Value);
  virtual TSpxCellError GetError(PPruvCellItem Cell);
  virtual TSpxCellError GetFormulaValError(PPruvCellItem Cell);
  virtual bool GetError(int32_t Col, int32_t Row, TSpxCellError &Value);
  virtual String GetString(PPruvCellItem Cell);
  virtual String GetFormulaValString(PPruvCellItem Cell);
  virtual bool GetString(int32_t Col, int32_t Row, String &Value);
};

// The formula engine's bridge to the error manager, cells and names.
class TSpxManager {
 public:
  // Keeps the error manager (not owned) and creates an empty cell store.
  explicit TSpxManager(TKDNErrorManager *AErrors);
  virtual ~TSpxManager();
  TSpxManager(const TSpxManager &) = delete;
  TSpxManager &operator=(const TSpxManager &) = delete;

  TKDNErrorManager *FErrors;
  std::unique_ptr<TPruvCellMMU> FCells;

  TKDNErrorManager *Errors() const { return FErrors; }
  TPruvCellMMU *Cells() const { return FCells.get(); }
  // Replaces the cell store; for stores with cells. Null gives back an empty store.
  void SetCells(std::unique_ptr<TPruvCellMMU> ACells);

  virtual int32_t FindBookmark(const String &AName);
  virtual int32_t FindTable(const String &AName);
};

// Reference text parsers; every result is zero-based and none raises.
bool ColStrToCol(StringView S, int32_t &Col);
bool RowStrToRow(StringView S, int32_t &Row);
bool RefStrToColRow(StringView S, int32_t &Col, int32_t &Row);
bool RefStrToColRow(StringView S, int32_t &Col, int32_t &Row, bool &ColAbs, bool &RowAbs);
bool AreaStrToColRow(StringView S, int32_t &Col1, int32_t &Row1, int32_t &Col2, int32_t &Row2);
bool AreaStrToColRow(StringView S, int32_t &Col1, int32_t &Row1, int32_t &Col2, int32_t &Row2, bool &ColAbs1,
                     bool &RowAbs1, bool &ColAbs2, bool &RowAbs2);

}  // namespace kdn
