/*
 * Checks how the evaluator dispatches function calls, partly with token code built by hand and
 * partly with compiled formulas. The hand-built calls push integer arguments and then a call
 * token, which reaches argument counts the encoder would refuse. Two tests walk SpxFuncTable, so a
 * new row is covered without a new case. After an evaluation a stack size of -1 means empty: the
 * result has been taken off and no argument was left behind.
 */
#include <gtest/gtest.h>

#include "FormulaTestUtil.h"
#include "rtl/Exception.h"

using namespace kdn;
using kdn::test::FormulaRig;

// Every function of the table, called with its smallest argument count, leaves exactly one value.
TEST(Dispatch, EveryFunctionLeavesOneResult) {
  for (const TSpxFuncData &row : SpxFuncTable) {
    FormulaRig rig;
    TPruvPtgs code;
    for (int i = 0; i < row.Min; ++i) {
      code.push_back(ptgInt);
      PtgsPut32(code, 1);
    }
    // A function with one possible argument count is called by ptgFunc and its id alone; the
    // others need ptgFuncVar with a count byte before the id. Choosing the wrong form would shift
    // the bytes that follow.
    if (row.Min == row.Max) {
      code.push_back(ptgFunc);
    } else {
      code.push_back(ptgFuncVar);
      code.push_back(static_cast<uint8_t>(row.Min));
    }
    PtgsPut16(code, static_cast<uint16_t>(row.Id));
    SCOPED_TRACE(row.Name);
    // The value itself is not checked, since 1 may be a bad argument for some functions. What
    // counts is that a bad argument does not raise.
    EXPECT_NO_THROW(rig.Evaluator.Evaluate(0, 0, 0, code));
    EXPECT_EQ(rig.Evaluator.Stack()->StackSize(), -1);
  }
}

// The code after the IF call shows that the bad call still leaves one value. Four 1s go on the
// stack, the call replaces them with #VALUE!, then 2 is pushed and ptgAdd passes the error on. An
// argument left behind would show in the stack size.
TEST(Dispatch, WrongArgumentCountsAreRecordedAndConsumeTheirArguments) {
  FormulaRig rig;
  // IF with four arguments, written as code (the encoder refuses it).
  TPruvPtgs code;
  for (int i = 0; i < 4; ++i) {
    code.push_back(ptgInt);
    PtgsPut32(code, 1);
  }
  code.insert(code.end(), {ptgFuncVar, 4, 1, 0});
  code.insert(code.end(), {ptgInt, 2, 0, 0, 0, ptgAdd});
  TPruvFormulaValue v = rig.Evaluator.Evaluate(0, 0, 0, code);
  EXPECT_EQ(v.ValType, xfvtError);
  EXPECT_EQ(v.vErr, errValue);
  EXPECT_EQ(rig.Evaluator.Stack()->StackSize(), -1);
  EXPECT_EQ(rig.Errors.ErrorCount(), 1);
  // Id 4 is SUM, here with a count of 0. There is nothing to consume, yet an error value is still
  // left, and the error count goes on from the first evaluation to 2.
  TPruvPtgs sum = {ptgFuncVar, 0, 4, 0};
  v = rig.Evaluator.Evaluate(0, 0, 0, sum);
  EXPECT_EQ(v.vErr, errValue);
  EXPECT_EQ(rig.Errors.ErrorCount(), 2);
  // An id without a row is malformed code.
  TPruvPtgs unknown = {ptgFunc, 53, 0};
  EXPECT_THROW(rig.Evaluator.Evaluate(0, 0, 0, unknown), Exception);
}

// Expected texts as a spreadsheet computes them.
TEST(Dispatch, FunctionsComputedByTheDispatch) {
  // Some results follow a rule that is easy to break. INT rounds down, so -2.5 gives -3, and EVEN
  // rounds away from zero, so 3 gives 4. MOD takes the sign of its divisor: MOD(-7,3) is 2 and
  // MOD(7,-3) is -2. ATAN2 takes x first, so ATAN2(0,1) is half of pi. ROUND(2.675,2) must give
  // 2.68 although the nearest double lies just below 2.675, so plain scaling and rounding is not
  // enough.
  struct Case {
    const char16_t *formula;
    const char *text;
  } cases[] = {
      {u"PI()", "3.14159265358979"},
      {u"NA()", "#N/A"},
      {u"TRUE()", "TRUE"},
      {u"FALSE()", "FALSE"},
      {u"INT(-2.5)", "-3"},
      {u"INT(2.5)", "2"},
      {u"SIGN(-3)", "-1"},
      {u"ABS(-2)", "2"},
      {u"SQRT(16)", "4"},
      {u"SQRT(-1)", "#NUM!"},
      {u"LN(0)", "#NUM!"},
      {u"LOG10(1000)", "3"},
      {u"EXP(1000)", "#NUM!"},
      {u"ASIN(2)", "#NUM!"},
      {u"ATANH(1)", "#NUM!"},
      {u"ROUND(2.5,0)", "3"},
      {u"ROUND(-2.5,0)", "-3"},
      {u"ROUND(0.125,2)", "0.13"},
      {u"ROUND(0.375,2)", "0.38"},
      {u"ROUND(2.675,2)", "2.68"},
      {u"ROUND(1234,-2)", "1200"},
      {u"ROUND(1,21)", "1"},
      {u"ROUND(-1.005,2)", "-1.01"},
      {u"MOD(7,3)", "1"},
      {u"MOD(-7,3)", "2"},
      {u"MOD(7,-3)", "-2"},
      {u"MOD(5,0)", "#DIV/0!"},
      {u"MOD(5.5,2)", "1.5"},
      {u"ATAN2(1,1)", "0.785398163397448"},
      {u"ATAN2(0,1)", "1.5707963267949"},
      {u"ATAN2(-1,0)", "3.14159265358979"},
      {u"ATAN2(0,0)", "0"},
      {u"EVEN(1.5)", "2"},
      {u"EVEN(3)", "4"},
      {u"EVEN(0)", "0"},
      {u"EVEN(-1)", "-2"},
      {u"LOG(8,2)", "3"},
      {u"LOG(100)", "2"},
      {u"LOG(8,1)", "#NUM!"},
      {u"LOG(-1)", "#NUM!"},
      {u"ISNA(NA())", "TRUE"},
      {u"ISERROR(1/0)", "TRUE"},
      {u"ISERR(NA())", "FALSE"},
      {u"ISERR(1/0)", "TRUE"},
      {u"ISNUMBER(\"5\")", "FALSE"},
      {u"ISTEXT(\"5\")", "TRUE"},
      {u"ISLOGICAL(TRUE)", "TRUE"},
      {u"ISNONTEXT(5)", "TRUE"},
      {u"ISBLANK(5)", "FALSE"},
      {u"N(TRUE)", "1"},
      {u"N(\"5\")", "0"},
      {u"N(7)", "7"},
      {u"T(5)", ""},
      {u"T(\"x\")", "x"},
      {u"REPT(\"ab\",0)", ""},
      {u"REPT(\"ab\",3)", "ababab"},
      {u"REPT(\"ab\",-1)", "#VALUE!"},
      {u"MID(\"abcdef\",3,2)", "cd"},
      {u"MID(\"abc\",5,2)", ""},
      {u"MID(\"abc\",0,2)", "#VALUE!"},
      {u"LEFT(\"abc\")", "a"},
      {u"LEFT(\"abc\",-1)", "#VALUE!"},
      {u"RIGHT(\"abc\",5)", "abc"},
      {u"RIGHT(\"abc\",2)", "bc"},
      {u"LEN(\"abc\")", "3"},
      {u"CHAR(65)", "A"},
      {u"CHAR(0)", "#VALUE!"},
      {u"CODE(\"A\")", "65"},
      {u"CODE(\"\")", "#VALUE!"},
      {u"LOWER(\"\u00C4B\")",
       "\xC3\xA4"
       "b"},
      {u"UPPER(\"\u00E4b\")",
       "\xC3\x84"
       "B"},
      {u"PROPER(\"hello woRLD\")", "Hello World"},
      {u"PROPER(\"o'neil 2nd\")", "O'Neil 2Nd"},
      {u"TRIM(\"  a  b \")", "a b"},
      {u"EXACT(\"a\",\"A\")", "FALSE"},
      {u"EXACT(\"a\",\"a\")", "TRUE"},
      {u"NOT(TRUE)", "FALSE"},
      {u"NOT(\"abc\")", "#VALUE!"},
      {u"IF(FALSE,1)", "FALSE"},
      {u"IF(TRUE,1)", "1"},
      {u"IF(\"abc\",1,2)", "#VALUE!"},
      {u"IF(0,1,2)", "2"},
      {u"ROW(5)", "#REF!"},
      {u"COLUMN(C2:D9)", "3"},
      {u"ROW(B7)", "7"},
      {u"FIXED(1234.567,1)", "1,234.6"},
      {u"FIXED(1234.567,1,FALSE)", "1,234.6"},  // the third argument asks for no separators
      {u"FIXED(1234.567,1,TRUE)", "1234.6"},
      {u"FIXED(1234.5,-2,TRUE)", "1200"},
      {u"FIXED(1234.567,-2)", "1,200"},
      {u"FIXED(-0.5)", "-0.50"},
      {u"DOLLAR(1234.5)", "$1,234.50"},
      {u"1+SIN(0)", "1"},
      {u"SIN(1/0)", "#DIV/0!"},
  };
  for (const auto &c : cases) {
    // A new rig for each case keeps errors and flags of one formula out of the next.
    FormulaRig rig;
    EXPECT_EQ(rig.Text(c.formula), c.text) << StringToUTF8(c.formula);
    EXPECT_EQ(rig.Evaluator.Stack()->StackSize(), -1) << StringToUTF8(c.formula);
  }
}

// Positions are zero-based inside and one-based in results: row index 4 gives "5" and column index
// 2 gives "3".
TEST(Dispatch, RowAndColumnOfTheFormulaCell) {
  FormulaRig rig;
  EXPECT_EQ(rig.Text(u"ROW()", 0, 4), "5");
  EXPECT_EQ(rig.Text(u"COLUMN()", 2, 4), "3");
  // IF hands on the area itself, not a value read from it, so the result can still serve as a
  // reference.
  TPruvFormulaValue v = rig.Eval(u"IF(TRUE,A1:B2,0)");
  EXPECT_EQ(v.RefType, xfrtArea);
}

// Every id of the table is routed exactly once: its call reaches a computation, or it is one of
// the functions that deliberately give #N/A. Each function is called with its smallest and its
// largest argument count (the fixed dispatch for equal counts, the counted one otherwise).
TEST(Dispatch, EveryIdIsRoutedExactlyOnce) {
  // Counted once per table row, outside the loop over argument counts, so that a function called
  // twice is not counted twice.
  int notComputed = 0;
  for (const TSpxFuncData &row : SpxFuncTable) {
    SCOPED_TRACE(row.Name);
    if (SpxFuncNotComputed(row.Id)) ++notComputed;
    // The larger count is capped at 4. For a function that needs at least 5 arguments the cap
    // falls below the minimum, and the check below skips it.
    for (int count : {row.Min, std::min(row.Max, 4)}) {
      if (count < row.Min) continue;
      FormulaRig rig;
      TPruvPtgs code;
      for (int i = 0; i < count; ++i) {
        code.push_back(ptgInt);
        PtgsPut32(code, 1);
      }
      if (row.Min == row.Max) {
        code.push_back(ptgFunc);
      } else {
        code.push_back(ptgFuncVar);
        code.push_back(static_cast<uint8_t>(count));
      }
      PtgsPut16(code, static_cast<uint16_t>(row.Id));
      // Declared outside the macro because ASSERT_NO_THROW runs its statement in a block of its
      // own.
      TPruvFormulaValue v;
      ASSERT_NO_THROW(v = rig.Evaluator.Evaluate(0, 0, 0, code));
      // The route tells the two kinds of #N/A apart: a computed function may also return an error
      // for arguments of 1, so the value alone would prove nothing.
      if (SpxFuncNotComputed(row.Id)) {
        EXPECT_EQ(rig.Evaluator.LastRoute(), sfrNotComputed);
        EXPECT_EQ(v.ValType, xfvtError);
        EXPECT_EQ(v.vErr, errNA);
      } else {
        EXPECT_EQ(rig.Evaluator.LastRoute(), sfrComputed);
      }
    }
  }
  // This number changes when a function moves between computed and not computed, or when the table
  // gains or loses a row that is not computed.
  EXPECT_EQ(notComputed, 120);
  // The names stand for the ids of the table.
  EXPECT_EQ(fnCOUNT, 0);
  EXPECT_EQ(fnSTDEV_S, 819);
  EXPECT_EQ(fnXNPV, 872);
  EXPECT_EQ(G_PruvExcelFuncNames().FindId(u"Z.TEST"), fnZ_TEST);
}
