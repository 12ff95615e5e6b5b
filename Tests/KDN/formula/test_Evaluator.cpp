/*
 * Checks the evaluator from the outside in: whole formulas first, then the value stack its
 * functions read their arguments from, then the criteria comparisons. Formulas go through
 * FormulaRig, while malformed input is passed as raw bytes. Bad values come back as error values
 * such as #VALUE!, whereas malformed code raises an exception. Tests that need cell contents fill
 * a TestCells store and hand it to the manager before evaluating.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "FormulaTestUtil.h"
#include "TestSupport.h"
#include "rtl/Exception.h"

using namespace kdn;
using kdn::test::FormulaRig;

namespace {

// Compiling is part of Eval, so a formula that does not compile also fails the test instead of
// only changing the message.
std::string ExceptionOf(FormulaRig &rig, const String &formula) {
  return test::ThrownMessage([&] { rig.Eval(formula); });
}

}  // namespace

// Values computed by a spreadsheet for the same formulas.
TEST(Evaluator, OperatorsAndCoercions) {
  // Arithmetic converts text and booleans, so "10"+5 is 15, but comparison does not: 1="1" is
  // FALSE. Across types a number sorts below text and text below a boolean. An empty cell equals
  // 0, "" and FALSE alike. With two errors the left one wins, as NA()+1/0 shows. Unary minus binds
  // tighter than the power, so -2^2 is 4. Dates are read month first: "1/2/2000" is 2 January,
  // 36527.
  struct Case {
    const char16_t *formula;
    const char *text;
  } cases[] = {
      {u"1+2*3", "7"},
      {u"2^3^2", "64"},
      {u"1<2=TRUE", "TRUE"},
      {u"\"10\"+5", "15"},
      {u"\"abc\"+1", "#VALUE!"},
      {u"TRUE+TRUE", "2"},
      {u"A1+1", "1"},
      {u"5/0", "#DIV/0!"},
      {u"NA()+1/0", "#N/A"},
      {u"1/0+NA()", "#DIV/0!"},
      {u"\"abc\">1000000", "TRUE"},
      {u"\"abc\"=TRUE", "FALSE"},
      {u"TRUE>\"abc\"", "TRUE"},
      {u"\"A\"=\"a\"", "TRUE"},
      {u"A1=B1", "TRUE"},
      {u"A1=\"\"", "TRUE"},
      {u"A1<>\"\"", "FALSE"},
      {u"A1=0", "TRUE"},
      {u"A1=FALSE", "TRUE"},
      {u"1=\"1\"", "FALSE"},
      {u"1<>\"1\"", "TRUE"},
      {u"2^3", "8"},
      {u"50%", "0.5"},
      {u"\"ab\"&1.5", "ab1.5"},
      {u"TRUE&1", "TRUE1"},
      {u"-A1", "0"},
      {u"10^400", "#NUM!"},
      {u"(-8)^(1/3)", "#NUM!"},
      {u"0^-1", "#NUM!"},
      {u"-2^2", "4"},
      {u"1/0", "#DIV/0!"},
      {u"\"a\"&NA()", "#N/A"},
      {u"\"1/2/2000\"+0", "36527"},
      {u"DATEVALUE(\"1/2/2000\")", "36527"},
      {u"TIMEVALUE(\"18:00\")", "0.75"},
      {u"DATEVALUE(\"x\")", "#VALUE!"},
  };
  for (const auto &c : cases) {
    FormulaRig rig;
    EXPECT_EQ(rig.Text(c.formula), c.text) << StringToUTF8(c.formula);
  }
}

TEST(Evaluator, MalformedCodeRaises) {
  FormulaRig rig;
  try {
    // With no tokens nothing is pushed, so taking the result finds an empty stack.
    rig.Evaluator.Evaluate(0, 0, 0, nullptr, 0);
    FAIL();
  } catch (const Exception &e) {
    EXPECT_STREQ(e.what(), "Empty stack");
  }
  // Intersections and array constants compile but are not evaluated.
  EXPECT_EQ(ExceptionOf(rig, u"A1:B2 C3"), "Illegal ptgs");
  EXPECT_EQ(ExceptionOf(rig, u"{1,2}"), "Illegal ptgs");
  // ptgInt needs four bytes after it and only two follow, so the length has to be checked before
  // the number is read.
  const uint8_t cut[] = {ptgInt, 1, 0};  // a token cut off
  EXPECT_THROW(rig.Evaluator.Evaluate(0, 0, 0, cut, 3), Exception);
  const uint8_t unknown[] = {77};
  EXPECT_THROW(rig.Evaluator.Evaluate(0, 0, 0, unknown, 1), Exception);
  const uint8_t onlyOperator[] = {ptgAdd};
  EXPECT_THROW(rig.Evaluator.Evaluate(0, 0, 0, onlyOperator, 1), Exception);
}

TEST(Evaluator, UserFunctionsAndNames) {
  FormulaRig rig;
  // Without a handler a user function gives #N/A; with one that sets no result, as for OTHER()
  // below, it gives #NAME?.
  EXPECT_EQ(rig.Text(u"MYFUNC(1,2)"), "#N/A");
  EXPECT_EQ(rig.Evaluator.Stack()->StackSize(), -1);

  std::vector<double> seen;
  bool sawName = false;
  rig.Evaluator.SetOnUserFunction([&](const String &name, TPruvUserFuncData *data) {
    if (name == u"MYFUNC") {
      // Index 0 is the last argument, so MYFUNC(1,2) yields 2 and then 1. Reading does not
      // consume: the same argument is read again as text below.
      seen = {data->GetAsFloat(0), data->GetAsFloat(1)};
      EXPECT_EQ(data->GetAsString(0), u"2");
      EXPECT_THROW(data->GetAsFloat(2), Exception);
      data->SetResultAsFloat(42);
    } else if (name == u"Price") {
      // Names arrive through the same callback as functions and are told apart by IsName.
      sawName = data->IsName() && data->ArgCount() == 0;
      data->SetResultAsFloat(10);
      // Set on the call's data, this flag is read back from the evaluator after the formula has
      // finished.
      data->SetPostProcess(true);
    }
  });
  EXPECT_EQ(rig.Text(u"MYFUNC(1,2)+1"), "43");
  EXPECT_EQ(seen, (std::vector<double>{2, 1}));
  EXPECT_EQ(rig.Text(u"Price*2"), "20");
  EXPECT_TRUE(sawName);
  EXPECT_TRUE(rig.Evaluator.PostProcess());
  EXPECT_EQ(rig.Text(u"OTHER()"), "#NAME?");
}

TEST(Evaluator, Indirect) {
  FormulaRig rig;
  // Eval returns the reference itself, with zero-based positions: "b2" is column 1, row 1. Lower
  // case is accepted.
  TPruvFormulaValue v = rig.Eval(u"INDIRECT(\"b2\")");
  EXPECT_EQ(v.RefType, xfrtRef);
  EXPECT_EQ(v.Col1, 1);
  EXPECT_EQ(v.Row1, 1);
  v = rig.Eval(u"INDIRECT(\"A1:C3\")");
  EXPECT_EQ(v.RefType, xfrtArea);
  EXPECT_EQ(v.Col2, 2);
  EXPECT_EQ(rig.Text(u"INDIRECT(\"Sheet1!B2\")"), "#REF!");
  // Text that names no cell: a reference error, as spreadsheets give (no exception).
  EXPECT_EQ(rig.Text(u"INDIRECT(\"x\")"), "#REF!");
  EXPECT_EQ(rig.Text(u"INDIRECT(\"\")"), "#REF!");
}

TEST(Evaluator, ReferencesReadTheirStore) {
  FormulaRig rig;
  auto owned = std::make_unique<test::TestCells>();
  // SetCells takes over the store, so the cells are filled through this pointer before ownership
  // moves.
  auto *cells = owned.get();
  cells->Number(0, 0, 5);
  cells->Text(1, 0, u"7");
  cells->Error(2, 0, errDiv0);
  cells->Bool(0, 1, true);
  rig.Manager.SetCells(std::move(owned));
  struct Case {
    const char16_t *formula;
    const char *text;
  } cases[] = {
      {u"A1*2", "10"},           {u"B1+1", "8"},
      {u"C1+1", "#DIV/0!"},      {u"A2+1", "2"},
      {u"ISBLANK(D9)", "TRUE"},  {u"ISBLANK(A1)", "FALSE"},
      {u"ISNUMBER(A1)", "TRUE"}, {u"ISTEXT(A1:B2)", "FALSE"},
      {u"ISREF(A1:B2)", "TRUE"}, {u"ISERR(C1)", "TRUE"},
      {u"A1:A3+1", "6"},  // implicit intersection with the formula cell A1
  };
  for (const auto &c : cases) EXPECT_EQ(rig.Text(c.formula), c.text) << StringToUTF8(c.formula);
  // An area beside the formula cell meets it on its row.
  EXPECT_EQ(rig.Text(u"A1:C1*1", 1, 0), "7");
  // The area has two rows and two columns, and A1 lies outside its rows, so no single cell can be
  // chosen.
  EXPECT_EQ(rig.Text(u"A3:B4+1", 0, 0), "#VALUE!");
}

TEST(Evaluator, VolatileMarksFunctionsThatChangeByThemselves) {
  FormulaRig rig;
  rig.Eval(u"NOW()");
  EXPECT_TRUE(rig.Evaluator.Volatile());
  // The same rig is used on purpose: the flag set by NOW() must be cleared when the next
  // evaluation starts.
  rig.Eval(u"1+1");
  EXPECT_FALSE(rig.Evaluator.Volatile());
  rig.Eval(u"WEEKDAY(1)");
  EXPECT_FALSE(rig.Evaluator.Volatile());
  rig.Eval(u"RAND()");
  EXPECT_TRUE(rig.Evaluator.Volatile());
}

TEST(Evaluator, RandStaysBelowOne) {
  FormulaRig rig;
  // Compiled once and evaluated repeatedly, which also shows that evaluating leaves the code
  // reusable.
  TPruvPtgs code = rig.Compile(u"RAND()");
  for (int i = 0; i < 1000; ++i) {
    TPruvFormulaValue v = rig.Evaluator.Evaluate(0, 0, 0, code);
    ASSERT_GE(v.vFloat, 0);
    ASSERT_LT(v.vFloat, 1);
  }
}

TEST(Evaluator, EvaluateStrGivesErrorNames) {
  FormulaRig rig;
  EXPECT_EQ(rig.Text(u"1/0"), "#DIV/0!");
  EXPECT_EQ(rig.Text(u"\"x\""), "x");
  // The double sum is slightly above 0.3; the text form rounds that tail away.
  EXPECT_EQ(rig.Text(u"0.1+0.2"), "0.3");
}

TEST(ValueStack, GrowthAndResultProtocol) {
  TPruvErrorManager errors;
  TSpxManager manager(&errors);
  TValueStack stack(&manager);
  stack.Clear(0, 0, 0);
  // Fills the stack to its first capacity of 127; the next push has to grow it, which doubles it
  // to 254.
  for (int i = 0; i < 127; ++i) stack.Push(double(i));
  EXPECT_EQ(stack.Capacity(), 127);
  stack.Push(127.0);
  EXPECT_EQ(stack.Capacity(), 254);

  // One argument is pushed, then read as the type a function wants. When the read fails, pushed is
  // the error that must be left as the function's result; for a successful read it is not looked
  // at.
  struct ReadCase {
    std::function<void(TValueStack &)> push;
    std::function<bool(TValueStack &)> read;
    bool ok;
    TSpxCellError pushed;
  } cases[] = {
      {[](TValueStack &s) { s.Push(0.0); },
       [](TValueStack &s) {
         double f;
         return s.PopResDateTime(f);
       },
       false, errValue},
      {[](TValueStack &s) { s.Push(2958466.0); },
       [](TValueStack &s) {
         double f;
         return s.PopResDateTime(f);
       },
       false, errValue},
      {[](TValueStack &s) { s.Push(String(u"12.7")); },
       [](TValueStack &s) {
         int32_t i = 0;
         // Text is converted and cut to a whole number: "12.7" gives 12.
         return s.PopResInt(i) && i == 12;
       },
       true, errUnknown},
      {[](TValueStack &s) { s.Push(String(u"x")); },
       [](TValueStack &s) {
         int32_t i;
         return s.PopResInt(i);
       },
       false, errValue},
      {[](TValueStack &s) { s.Push(0.0); },
       [](TValueStack &s) {
         int32_t i;
         // The second argument is the smallest value accepted, so 0 is refused.
         return s.PopResPosInt(i, 1);
       },
       false, errValue},
      {[](TValueStack &s) { s.Push(String()); },
       [](TValueStack &s) {
         String t;
         return s.PopResStr(t, false);
       },
       false, errValue},
      {[](TValueStack &s) { s.Push(errNA); },
       [](TValueStack &s) {
         bool b;
         // An error argument is passed on as it is, #N/A here, and not turned into #VALUE!.
         return s.PopResBoolean(b);
       },
       false, errNA},
  };
  for (auto &c : cases) {
    stack.Clear(0, 0, 0);
    c.push(stack);
    // Declares how many of the pushed values belong to the call, so it comes after the pushes and
    // before the first read.
    stack.SetResult(1);
    EXPECT_EQ(c.read(stack), c.ok);
    if (!c.ok) {
      TPruvFormulaValue v;
      // The failed read has already replaced the argument with the error, so one pop must leave
      // the stack empty.
      stack.Pop(v);
      EXPECT_EQ(v.vErr, c.pushed);
      EXPECT_EQ(stack.StackSize(), -1);
    }
  }
  // A text in a referenced cell reads as 0 for PopResInt.
  auto owned = std::make_unique<test::TestCells>();
  owned->Text(0, 0, u"12");
  manager.SetCells(std::move(owned));
  stack.Clear(0, 5, 5);
  stack.PushRef(0, 0);
  stack.SetResult(1);
  // Starts at -1 so that the expected 0 can only come from the call.
  int32_t i = -1;
  EXPECT_TRUE(stack.PopResInt(i));
  EXPECT_EQ(i, 0);
  // Reading more arguments than the call has is refused.
  stack.Clear(0, 0, 0);
  stack.Push(1.0);
  stack.Push(2.0);
  // Two values are on the stack but the call owns only one. The second read must raise, or a
  // function could take a value that belongs to the expression around it.
  stack.SetResult(1);
  double f;
  EXPECT_TRUE(stack.PopResFloat(f));
  EXPECT_THROW(stack.PopResFloat(f), Exception);
}

TEST(Criteria, ConditionTextAndComparison) {
  // The operator is both input and output: a prefix such as <> replaces it, while text without a
  // prefix leaves the caller's operator in place.
  TPruvDbCondOperator op = xdcoNone;
  TPruvVarValue v;
  EXPECT_TRUE(ConditionStrToVarValue(u"<>abc", op, &v));
  EXPECT_EQ(op, xdcoNE);
  EXPECT_EQ(v.ValType, xfvtString);
  EXPECT_EQ(v.vStr, u"abc");
  v = {};
  EXPECT_TRUE(ConditionStrToVarValue(u"=5", op, &v));
  EXPECT_EQ(op, xdcoEQ);
  EXPECT_EQ(v.ValType, xfvtFloat);
  EXPECT_EQ(v.vFloat, 5);
  v = {};
  EXPECT_TRUE(ConditionStrToVarValue(u"=#N/A", op, &v));
  EXPECT_EQ(v.ValType, xfvtError);
  EXPECT_EQ(v.vErr, errNA);
  op = xdcoGT;
  v = {};
  EXPECT_TRUE(ConditionStrToVarValue(u"X", op, &v));
  EXPECT_EQ(op, xdcoGT);
  EXPECT_EQ(v.vStr, u"X");
  op = xdcoLT;
  // The value is reset before each parse so that a result from the step before cannot satisfy the
  // checks, such as the unknown type expected here.
  v = {};
  EXPECT_FALSE(ConditionStrToVarValue(u"abc", op, &v));
  EXPECT_EQ(op, xdcoLT);
  EXPECT_EQ(v.ValType, xfvtUnknown);

  TPruvVarValue a, b;
  a.ValType = b.ValType = xfvtString;
  a.vStr = u"Apple";
  // The right-hand value acts as the pattern under xdcoEQ, and letter case is ignored, so a*
  // matches Apple. Under xdcoLT below, Apple simply sorts before b*.
  b.vStr = u"a*";
  EXPECT_TRUE(CompareVarValue(&a, &b, xdcoEQ));
  b.vStr = u"?pple";
  EXPECT_TRUE(CompareVarValue(&a, &b, xdcoEQ));
  b.vStr = u"b*";
  EXPECT_FALSE(CompareVarValue(&a, &b, xdcoEQ));
  EXPECT_TRUE(CompareVarValue(&a, &b, xdcoLT));
  TPruvVarValue n, s;
  n.ValType = xfvtFloat;
  n.vFloat = 3;
  s.ValType = xfvtString;
  s.vStr = u"3";
  // The number 3 and the text "3" differ in type and are not converted to match.
  EXPECT_FALSE(CompareVarValue(&n, &s, xdcoEQ));

  TPruvFormulaValue x, y;
  x.SetFloat(3);
  y.SetFloat(4);
  EXPECT_TRUE(CompareFVValue(&x, &y, xdcoNE));
  TPruvFormulaValue empty;
  // Comparing with an empty value is false even for "not equal", so a false result does not mean
  // the two are equal.
  EXPECT_FALSE(CompareFVValue(&x, &empty, xdcoNE));
}
