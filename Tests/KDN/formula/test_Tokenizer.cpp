/*
 * Feeds formulas to the tokenizer and compares the token list, written as one line of text, and
 * the numbers of the errors recorded on the way. Most tests go through Tokenize, which sets up an
 * error manager and a tokenizer for one formula, parses, and has Describe turn the list into text.
 * Tests that need the raw list or a null result drive the tokenizer directly, without an error
 * manager.
 */
#include <gtest/gtest.h>

#include "formula/KDNTokenizer.h"
#include "foundation/KDNErrors.h"
#include "rtl/Unicode.h"

using namespace kdn;

namespace {

// A compact text of the tokens: "fn:SUM c0 r0 : c1 r1 )".
std::string Describe(const TPruvTokenList &list) {
  // Tokens are joined by single blanks in list order. Column and row numbers are printed as
  // stored, counted from 0, so B7 shows as "c1 r6" and a leading $ marks an absolute part.
  std::string out;
  for (int i = 0; i < list.Count(); ++i) {
    const TPruvToken *t = list.Items(i);
    std::string s;
    switch (t->TokenType) {
      case xttRelCol:
        s = "c" + std::to_string(t->vInteger);
        break;
      case xttAbsCol:
        s = "$c" + std::to_string(t->vInteger);
        break;
      case xttRelRow:
        s = "r" + std::to_string(t->vInteger);
        break;
      case xttAbsRow:
        s = "$r" + std::to_string(t->vInteger);
        break;
      case xttFuncName:
        s = "fn:" + StringToUTF8(t->vStr);
        break;
      case xttName:
        s = "name:" + StringToUTF8(t->vStr);
        break;
      case xttSheetName:
        s = "sheet:" + StringToUTF8(t->vStr);
        break;
      case xttWorkbookName:
        s = "book:" + StringToUTF8(t->vStr);
        break;
      case xttConstString:
        s = "str:" + StringToUTF8(t->vStr);
        break;
      case xttConstNumber: {
        char buf[32];
        // The %g format keeps six significant digits and drops trailing zeros, so 1.5E3 prints as
        // 1500. A case with a longer number would be compared after rounding.
        std::snprintf(buf, sizeof buf, "%g", t->vFloat);
        s = std::string("num:") + buf;
        break;
      }
      case xttWhitespace:
        s = "ws" + std::to_string(t->vInteger);
        break;
      case xttSpace:
        s = "sp" + std::to_string(t->vInteger);
        break;
      case xttOpISect:
        s = "isect";
        break;
      case xttColon:
        s = ":";
        break;
      case xttComma:
        s = ",";
        break;
      case xttSemicolon:
        s = ";";
        break;
      case xttLPar:
        s = "(";
        break;
      case xttRPar:
        s = ")";
        break;
      case xttExclamation:
        s = "!";
        break;
      case xttOpEqual:
        s = "=";
        break;
      case xttOpPlus:
        s = "+";
        break;
      case xttOpMinus:
        s = "-";
        break;
      case xttOpMult:
        s = "*";
        break;
      case xttOpUMinus:
        s = "u-";
        break;
      case xttOpPercent:
        s = "%";
        break;
      case xttOpRange:
        s = "range";
        break;
      case xttConstLogicalTrue:
        s = "TRUE";
        break;
      case xttConstLogicalFalse:
        s = "FALSE";
        break;
      case xttConstArrayBegin:
        s = "{";
        break;
      case xttConstArrayEnd:
        s = "}";
        break;
      case xttNone:
        s = "?";
        break;
      case xttTable:
        s = "table:" + StringToUTF8(t->vStr);
        break;
      case xttTableCol:
        s = "tcol:" + StringToUTF8(t->vStr);
        break;
      case xttRSqBracket:
        s = "]";
        break;
      default:
        // A type without a text of its own shows its enum number, so an unexpected token appears
        // in the mismatch instead of vanishing.
        s = "t" + std::to_string(t->TokenType);
        break;
    }
    if (!out.empty()) out += ' ';
    out += s;
  }
  return out;
}

struct Tokenized {
  std::string tokens;
  std::vector<int> errors;
};

// A null list leaves the token text empty, which looks the same as a list without tokens. Tests
// that care about the difference must call Parse themselves.
Tokenized Tokenize(const String &formula) {
  TPruvErrorManager errors;
  TPruvTokenizer tokenizer(&errors);
  tokenizer.SetFormula(formula);
  auto list = tokenizer.Parse();
  Tokenized r;
  if (list) r.tokens = Describe(*list);
  // The error numbers, in order, as the manager recorded them; each text names the formula.
  for (const TKDNErrorEntry &e : errors.Entries()) {
    r.errors.push_back(e.Number);
    EXPECT_NE(e.Text.find(u"in formula: " + formula), String::npos) << StringToUTF8(e.Text);
  }
  return r;
}

}  // namespace

TEST(Tokenizer, Tokens) {
  // The opening parenthesis belongs to the function token, so only the closing one appears. A
  // blank between two operands is an intersection, but beside an operator or parenthesis it is
  // plain white space. Minus is unary at the start or after an operator. Column IV is the last
  // that reads as a cell, so IW1 becomes a name. A colon before a function gives "range" instead
  // of ":".
  struct Case {
    const char16_t *formula;
    const char *tokens;
  } cases[] = {
      {u"SUM(A1:B2)", "fn:SUM c0 r0 : c1 r1 )"},
      {u"sum(a1)", "fn:sum c0 r0 )"},
      {u"=1", "= num:1"},
      {u"IV65537", "c255 r65536"},
      {u"IW1", "name:IW1"},
      {u"A65538", "name:A65538"},
      {u"A1 B1", "c0 r0 isect c1 r0"},
      {u"SUM( A1 )", "fn:SUM ws1 c0 r0 ws1 )"},
      {u"1 + 2", "num:1 ws1 + ws1 num:2"},
      {u"$B$7", "$c1 $r6"},
      {u"A:C", "c0 : c2"},
      {u"2:4", "r1 : r3"},
      {u"'My Sheet'!A1", "sheet:My Sheet ! c0 r0"},
      {u"Sheet1:Sheet3!B2", "sheet:Sheet1 : sheet:Sheet3 ! c1 r1"},
      {u"[Book1]Sheet1!A1", "book:Book1 sheet:Sheet1 ! c0 r0"},
      {u"TRUE+FALSE", "TRUE + FALSE"},
      {u"TRUEX", "name:TRUEX"},
      {u"TRUE()", "fn:TRUE )"},
      {u"\"a\"\"b\"", "str:a\"b"},
      {u"\u201Cx\u201D", "str:x"},
      {u"-1", "u- num:1"},
      {u"2*-A1", "num:2 * u- c0 r0"},
      {u"50%", "num:50 %"},
      {u"{1,2;3,4}", "{ num:1 , num:2 ; num:3 , num:4 }"},
      {u"IF(A1,,2)", "fn:IF c0 r0 , , num:2 )"},
      {u"Price*2", "name:Price * num:2"},
      {u"A1:OFFSET(A1,1,1)", "c0 r0 range fn:OFFSET c0 r0 , num:1 , num:1 )"},
      {u"1.5E3", "num:1500"},
      {u".5", "num:0.5"},
      {u"Tbl[Col]", "table:Tbl tcol:Col ]"},
  };
  for (const auto &c : cases) {
    Tokenized t = Tokenize(c.formula);
    EXPECT_EQ(t.tokens, c.tokens) << StringToUTF8(c.formula);
    // A wrong error would otherwise go unnoticed here, since reading goes on after an error and
    // may still give the expected tokens.
    EXPECT_TRUE(t.errors.empty()) << StringToUTF8(c.formula);
  }
}

TEST(Tokenizer, BlankRunsAtTheEnds) {
  EXPECT_EQ(Tokenize(u"  1  ").tokens, "ws2 num:1");
  EXPECT_EQ(Tokenize(u"  12345  ").tokens, "ws2 num:12345 sp2");
  // Text that is empty or all blanks gives a null list, not an empty one, so callers must test the
  // pointer. The same tokenizer takes a new formula with each SetFormula call.
  TPruvTokenizer tokenizer(nullptr);
  tokenizer.SetFormula(u"");
  EXPECT_EQ(tokenizer.Parse(), nullptr);
  tokenizer.SetFormula(u"   ");
  EXPECT_EQ(tokenizer.Parse(), nullptr);
}

TEST(Tokenizer, SyntaxErrorsAreReportedAndReadingGoesOn) {
  struct Case {
    const char16_t *formula;
    int error;
  } cases[] = {
      {u"1.5E", 4002}, {u"\"abc", 4004},   {u"(1", 4007},       {u"{1,2", 4005}, {u"-", 4008},  {u"A:", 4010},
      {u"$5", 4010},   {u"'a:'!A1", 4011}, {u"'[]x'!A1", 4012}, {u"'abc", 4013}, {u"1+", 4006}, {u"#", 4006},
  };
  for (const auto &c : cases) {
    Tokenized t = Tokenize(c.formula);
    // Stops the test when nothing was recorded, because front() on an empty vector is undefined.
    ASSERT_FALSE(t.errors.empty()) << StringToUTF8(c.formula);
    // Only the first error is compared, as reading goes on and later errors may follow from it.
    EXPECT_EQ(t.errors.front(), c.error) << StringToUTF8(c.formula);
  }
  // An unknown character becomes a token of its own.
  EXPECT_EQ(Tokenize(u"1#").tokens, "num:1 ?");
}

TEST(Tokenizer, DumpLines) {
  TPruvTokenizer tokenizer(nullptr);
  tokenizer.SetFormula(u"SUM( 1,\"x\")");
  auto list = tokenizer.Parse();
  ASSERT_TRUE(list);
  std::vector<std::string> lines;
  for (const String &s : list->Dump()) lines.push_back(StringToUTF8(s));
  // The white space line shows the number of blanks, here 1, not the blanks themselves. The
  // function line includes its parenthesis, and the string constant is shown without quotes.
  std::vector<std::string> expected = {"[function] SUM(", "[WS] \"1\"", "[const num] 1", "[arg sep]", "[const] x", ")"};
  EXPECT_EQ(lines, expected);
}
