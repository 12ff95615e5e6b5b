/*
 * Compares the encoder's output byte for byte with code assembled by a small builder, and checks
 * which formulas it refuses. The code is postfix: operands come first and the operator or call
 * follows them. Refused formulas are checked by the false result and by an error number in the
 * rig's error manager. The remaining tests cover arrays, unions, empty input and the workbook
 * prefix 0.
 */
#include <gtest/gtest.h>

#include "FormulaTestUtil.h"

using namespace kdn;

namespace {

// Builds expected code in the order the bytes are written; each method appends to b and returns
// the object, so calls chain.
struct Code {
  TPruvPtgs b;
  Code &Int(int32_t v) {
    b.push_back(ptgInt);
    PtgsPut32(b, static_cast<uint32_t>(v));
    return *this;
  }
  // Appends one raw byte, so it also writes the operand of a short token: TRUE is
  // Op(ptgBool).Op(1).
  Code &Op(uint8_t c) {
    b.push_back(c);
    return *this;
  }
  Code &Num(double v) {
    b.push_back(ptgNum);
    PtgsPutDouble(b, v);
    return *this;
  }
  // Rows come before columns, 32 bits against 16, and both are zero-based: A1:B2 is Area(0, 1, 0,
  // 1).
  Code &Area(uint32_t r1, uint32_t r2, uint16_t c1, uint16_t c2) {
    b.push_back(ptgArea);
    PtgsPut32(b, r1);
    PtgsPut32(b, r2);
    PtgsPut16(b, c1);
    PtgsPut16(b, c2);
    return *this;
  }
  // The absolute marks share the fields with the position, so $B$7 is row 6 and column 1, each
  // with its flag bit set.
  Code &Ref(uint32_t r, uint16_t c) {
    b.push_back(ptgRef);
    PtgsPut32(b, r);
    PtgsPut16(b, c);
    return *this;
  }
  Code &Func(uint16_t id) {
    b.push_back(ptgFunc);
    PtgsPut16(b, id);
    return *this;
  }
  Code &FuncVar(uint8_t n, uint16_t id) {
    b.push_back(ptgFuncVar);
    b.push_back(n);
    PtgsPut16(b, id);
    return *this;
  }
  // A string literal has no argument count, so n is dropped for ptgStr; user functions and names
  // do carry that byte. The length counts 16-bit characters, not bytes.
  Code &Text(uint8_t code, uint8_t n, const String &s) {
    b.push_back(code);
    if (code != ptgStr) b.push_back(n);
    PtgsPut16(b, static_cast<uint16_t>(s.size()));
    for (Char c : s) PtgsPut16(b, c);
    return *this;
  }
};

}  // namespace

TEST(Encoder, ExactTokenCode) {
  // Cases worth tracing: 2^3^2 groups from the left, so the first ptgPower comes before the second
  // 2. A literal is an integer up to 2147483647 and a double from 2147483648 on. A minus sign is a
  // separate ptgUMinus after its operand. In IF(A1,,2) the empty argument gets a token and counts,
  // which makes three. Parentheses and spaces are kept as tokens too.
  struct Case {
    const char16_t *formula;
    TPruvPtgs code;
  } cases[] = {
      {u"1+2*3", Code().Int(1).Int(2).Int(3).Op(ptgMul).Op(ptgAdd).b},
      {u"(1+2)*3", Code().Int(1).Int(2).Op(ptgAdd).Op(ptgParen).Int(3).Op(ptgMul).b},
      {u"SUM(A1:B2,3)", Code().Area(0, 1, 0, 1).Int(3).FuncVar(2, 4).b},
      {u"PI()", Code().Func(19).b},
      {u"MYFUNC()", Code().Text(ptgUserFunc, 0, u"MYFUNC").b},
      {u"MYFUNC(1,2)", Code().Int(1).Int(2).Text(ptgUserFunc, 2, u"MYFUNC").b},
      {u"$B$7", Code().Ref(6 | PtgRowAbsBit, 1 | PtgColAbsBit).b},
      {u"1.5", Code().Num(1.5).b},
      {u"2147483647", Code().Int(2147483647).b},
      {u"-2147483647", Code().Int(2147483647).Op(ptgUMinus).b},
      {u"2147483648", Code().Num(2147483648.0).b},
      {u"\"ab\"\"c\"", Code().Text(ptgStr, 0, u"ab\"c").b},
      {u"IF(A1,,2)", Code().Ref(0, 0).Op(ptgMissArg).Int(2).FuncVar(3, 1).b},
      {u"Price*2", Code().Text(ptgNameStr, 0, u"Price").Int(2).Op(ptgMul).b},
      {u"2^3^2", Code().Int(2).Int(3).Op(ptgPower).Int(2).Op(ptgPower).b},
      {u"1<2=TRUE", Code().Int(1).Int(2).Op(ptgLT).Op(ptgBool).Op(1).Op(ptgEQ).b},
      {u"A:A", Code().Area(0, 65535, 0, 0).b},
      {u"1 + 2", Code().Int(1).Op(ptgWS).Op(1).Op(ptgWS).Op(1).Int(2).Op(ptgAdd).b},
  };
  for (const auto &c : cases) {
    test::FormulaRig rig;
    EXPECT_EQ(rig.Compile(c.formula), c.code) << StringToUTF8(c.formula);
    EXPECT_EQ(rig.Errors.ErrorCount(), 0) << StringToUTF8(c.formula);
  }
  // Checks the builder itself: three integers of 5 bytes and two operators of 1 byte make 17.
  EXPECT_EQ(Code().Int(1).Int(2).Int(3).Op(ptgMul).Op(ptgAdd).b.size(), 17u);
}

TEST(Encoder, ArraysAndUnions) {
  test::FormulaRig rig;
  TPruvPtgs array = rig.Compile(u"{1,2;3,4}");
  TPruvPtgs expected = Code().Int(1).Int(2).Int(3).Int(4).b;
  // The elements come first, row by row, and the array token after them gives the two-by-two shape
  // as a 16-bit and a 32-bit number.
  expected.push_back(ptgArray);
  PtgsPut16(expected, 2);
  PtgsPut32(expected, 2);
  EXPECT_EQ(array, expected);
  // Between references the comma is a union operator; between plain numbers, as in 1,2, it is an
  // error.
  TPruvPtgs unionCode = rig.Compile(u"(A1,B1)");
  EXPECT_EQ(unionCode, Code().Ref(0, 0).Ref(0, 1).Op(ptgUnion).Op(ptgParen).b);
}

TEST(Encoder, ReportedErrorsMakeTheCompileFail) {
  struct Case {
    const char16_t *formula;
    int error;
  } cases[] = {
      {u"1,2", 4018},         // a separator between operands that are no references
      {u"{1,2;3}", 4022},     // rows of unequal length
      {u"1+#", 4006},         // a character that cannot be encoded stops the encoding
      {u"Tbl[Col]*2", 4006},  // table references are not encoded
      {u"PI(1)", 4021},       // a fixed-count function with too many arguments
      {u"MOD(1)", 4020},      // ... and with too few
      {u"SUM()", 4020},
      {u"IF(1,2,3,4)", 4021},
      // A sheet or workbook prefix before what is no reference, or a workbook other than this one.
      {u"Sheet1!SUM(1)", 4006},
      {u"'My sheet'!PI()+1", 4006},
      {u"S1:S2!Tbl[Col]", 4006},
      {u"1+[0]S!F(2)", 4006},
      {u"[Book1]Sheet1!A1", 4006},
      {u"'[Book1]Sheet1'!A1", 4006},
      {u"EXECUTEBAND(\"items\", name, me:(i!ems\n(it))", 4006},
      // Two operands with no operator between them (each compiled to the last one before).
      {u"1..2", 4006},
      {u"1.2.3", 4006},
      {u"1\"a\"", 4006},
      {u"(1)(2)", 4006},
      {u"50%2", 4006},
      {u"TRUE\"x\"", 4006},
      {u"A1(2)", 4006},
      {u"{1,2}3", 4006},
      // An array left open is written whole all the same.
      {u"{1,2", 4005},
      {u"(\"ab\"54,2)--{-", 4005},
  };
  for (const auto &c : cases) {
    test::FormulaRig rig;
    TPruvPtgs code;
    int32_t size = 0;
    // Calls the encoder directly, because the rig's Compile does not return whether it succeeded.
    EXPECT_FALSE(PruvEncodeFormula(&rig.Manager, c.formula, code, size, true)) << StringToUTF8(c.formula);
    bool found = false;
    // Other errors may be recorded beside the expected one, so the whole list is searched.
    for (const TKDNErrorEntry &e : rig.Errors.Entries())
      if (e.Number == c.error) found = true;
    EXPECT_TRUE(found) << StringToUTF8(c.formula);
  }
}

TEST(Encoder, EmptyFormulaLeavesTheCodeAlone) {
  test::FormulaRig rig;
  // Filled beforehand so that a reset of either the code or the size would show.
  TPruvPtgs code = {1, 2, 3};
  int32_t size = 3;
  EXPECT_FALSE(PruvEncodeFormula(&rig.Manager, u"", code, size, true));
  EXPECT_EQ(code.size(), 3u);
  EXPECT_EQ(size, 3);
}

TEST(Encoder, AWorkbookNamedZeroIsThisOne) {
  test::FormulaRig rig;
  TPruvPtgs code;
  int32_t size = 0;
  // A workbook named 0 is this one: a cell on a sheet.
  EXPECT_TRUE(PruvEncodeFormula(&rig.Manager, u"[0]Sheet1!A1", code, size, true));
  // Stops the test here if nothing was written, since code[0] of an empty vector is undefined.
  ASSERT_FALSE(code.empty());
  EXPECT_EQ(code[0], ptgRef1d);
}
