/*
 * Runs a formula through the same two steps the engine uses: encode the text to token code, then
 * evaluate that code for a given cell. FormulaRig ties the error manager, the manager and the
 * evaluator together, and TestCells is a map-backed cell store that a test can hand to the
 * manager. Columns and rows are zero-based, column first. The header uses the gtest macros without
 * including gtest, so a test includes gtest before it.
 */
#pragma once
// Compiles and evaluates formulas for the formula-engine tests.
#include <memory>

#include "formula/KDNEncodeFmla.h"
#include "formula/KDNEvaluateFmla.h"
#include "foundation/KDNErrors.h"
#include "rtl/Unicode.h"

namespace kdn::test {

// The member order matters: each later member takes a pointer to the one before it, so they are
// built in this order and destroyed in reverse.
struct FormulaRig {
  TPruvErrorManager Errors;
  TSpxManager Manager{&Errors};
  TPruvFormulaEvaluator Evaluator{&Manager};

  // A failed compile is recorded as a test failure but does not stop the test, and whatever code
  // was written is still returned.
  TPruvPtgs Compile(const String &AFormula, bool AExpectOk = true) {
    TPruvPtgs code;
    int32_t size = 0;
    bool ok = PruvEncodeFormula(&Manager, AFormula, code, size, true);
    if (AExpectOk && !ok) ADD_FAILURE() << "does not compile: " << StringToUTF8(AFormula);
    return code;
  }
  TPruvFormulaValue Eval(const String &AFormula, int32_t ACol = 0, int32_t ARow = 0) {
    TPruvPtgs code = Compile(AFormula);
    return Evaluator.Evaluate(0, ACol, ARow, code);
  }
  std::string Text(const String &AFormula, int32_t ACol = 0, int32_t ARow = 0) {
    TPruvPtgs code = Compile(AFormula);
    return StringToUTF8(Evaluator.EvaluateStr(0, ACol, ARow, code));
  }
  double Number(const String &AFormula) {
    TPruvFormulaValue v = Eval(AFormula);
    EXPECT_EQ(v.ValType, xfvtFloat) << StringToUTF8(AFormula);
    return v.vFloat;
  }
};

}  // namespace kdn::test

#include <map>

namespace kdn::test {

// A cell store with cells, for reference and range tests.
class TestCells : public TPruvCellMMU {
 public:
  struct Cell {
    TPruvCellType type;
    double f = 0;
    bool b = false;
    TSpxCellError e = errUnknown;
    String s{};
  };
  // The first cell sets the bounds outright, since a minimum against the initial bounds could keep
  // a row or column that holds no cell. Cells at columns 0 and 2 of row 0 give Col1 0 and Col2 2.
  void Set(int32_t col, int32_t row, Cell c) {
    cells_[{col, row}] = std::move(c);
    if (cells_.size() == 1) {
      FDimension = {row, row, col, col};
    } else {
      FDimension.Row1 = std::min(FDimension.Row1, row);
      FDimension.Row2 = std::max(FDimension.Row2, row);
      FDimension.Col1 = std::min(FDimension.Col1, col);
      FDimension.Col2 = std::max(FDimension.Col2, col);
    }
  }
  void Number(int32_t col, int32_t row, double v) { Set(col, row, {xctFloat, v}); }
  void Text(int32_t col, int32_t row, const String &v) { Set(col, row, {xctString, 0, false, errUnknown, v}); }
  void Bool(int32_t col, int32_t row, bool v) { Set(col, row, {xctBoolean, 0, v}); }
  void Error(int32_t col, int32_t row, TSpxCellError v) { Set(col, row, {xctError, 0, false, v}); }

  // The handle is the address of the map's own entry, which std::map keeps in place when other
  // cells are added. On a miss Cell is left unset.
  bool FindCell(int32_t Col, int32_t Row, PPruvCellItem &Cell) override {
    auto it = cells_.find({Col, Row});
    if (it == cells_.end()) return false;
    Cell = reinterpret_cast<PPruvCellItem>(&it->second);
    return true;
  }
  TPruvCellType CellType(PPruvCellItem Cell) override { return C(Cell).type; }
  double GetFloat(PPruvCellItem Cell) override { return C(Cell).f; }
  bool GetBoolean(PPruvCellItem Cell) override { return C(Cell).b; }
  TSpxCellError GetError(PPruvCellItem Cell) override { return C(Cell).e; }
  String GetString(PPruvCellItem Cell) override { return C(Cell).s; }
  // A cell that holds anything but a number counts as empty here, so the text "7" gives IsEmpty
  // and leaves Value alone. The missing-cell test must come first, because cell is unset then.
  bool AsFloat(int32_t Col, int32_t Row, bool &IsEmpty, double &Value) override {
    PPruvCellItem cell;
    IsEmpty = !FindCell(Col, Row, cell) || C(cell).type != xctFloat;
    if (!IsEmpty) Value = C(cell).f;
    return !IsEmpty;
  }

 private:
  static const Cell &C(PPruvCellItem p) { return *reinterpret_cast<const Cell *>(p); }
  std::map<std::pair<int32_t, int32_t>, Cell> cells_;
};

}  // namespace kdn::test
