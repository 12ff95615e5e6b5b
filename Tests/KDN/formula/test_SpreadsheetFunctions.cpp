/*
 * Encodes each formula of a case table, evaluates it over a grid of sample cells and compares the
 * resulting text with the expected one. Each case gets a new rig and grid, so no cell or stack
 * content passes from one formula to the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "FormulaTestUtil.h"
#include "formula/KDNFormulaLocale.h"
#include "rtl/SysUtils.h"

using namespace kdn;

namespace {

#include "SpreadsheetCases.inc"

std::unique_ptr<test::TestCells> MakeGrid() {
  auto cells = std::make_unique<test::TestCells>();
  for (const SheetCell &c : kSheetGrid) {
    switch (c.kind) {
      case SheetCell::Num:
        cells->Number(c.col, c.row, c.number);
        break;
      case SheetCell::Text:
        cells->Text(c.col, c.row, c.text);
        break;
      case SheetCell::Bool:
        cells->Bool(c.col, c.row, c.number != 0);
        break;
      case SheetCell::Err:
        cells->Error(c.col, c.row, errDiv0);
        break;
    }
  }
  return cells;
}

bool SameResult(const String &got, const String &want) {
  if (got == want) return true;
  double a, b;
  if (!TryStrToFloat(got, a) || !TryStrToFloat(want, b)) return false;
  return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b));
}

}  // namespace

// Every function against the values a spreadsheet program computes for the same formulas.
TEST(SpreadsheetFunctions, AgreeWithASpreadsheet) {
  // TODAY and NOW read a fixed clock: 2024-03-15 18:00.
  struct TFixedClock {
    // The old clock is put back by the destructor, so it returns even when an ASSERT leaves the
    // test early. The fraction .75 is three quarters of a day, 18:00.
    TSpxClock old = SpxSetClock([] { return 45366.75; });
    ~TFixedClock() { SpxSetClock(old); }
  } clock;
  int row = 0;
  for (const SheetCase &c : kSheetCases) {
    test::FormulaRig rig;
    rig.Manager.SetCells(MakeGrid());
    TPruvPtgs code;
    int32_t size = 0;
    ASSERT_TRUE(PruvEncodeFormula(&rig.Manager, c.formula, code, size, true)) << StringToUTF8(c.formula);
    String got;
    try {
      got = rig.Evaluator.EvaluateStr(0, 0, row, code);
    } catch (const Exception &e) {
      got = u"exception: " + e.Message();
    }
    EXPECT_TRUE(SameResult(got, c.expected)) << StringToUTF8(c.formula) << " gave \"" << StringToUTF8(got)
                                             << "\", expected \"" << StringToUTF8(c.expected) << "\"";
    // The value -1 means an empty stack. It is checked after exceptions too, so an evaluation that
    // fails must also clean up its operands.
    EXPECT_EQ(rig.Evaluator.Stack()->StackSize(), -1) << StringToUTF8(c.formula);
    ++row;
  }
}
