/*
 * Splits formula text into a flat token list by recursive descent. Parse trims the outer blanks
 * and calls Expression until the text is used up; Expression tries constants, signs, separators,
 * operators, and last references and names. The rules share FIndex, a one-based position in
 * FFormula, and append to FTokenList, which is set just while Parse runs. A rule that returns true
 * has dealt with its text, even if it reported an error, while CellRefOrName undoes its work
 * before it returns false. SetFormula comes before Parse, which trims the stored text.
 */
#include "formula/KDNTokenizer.h"

#include <charconv>
#include <string>

#include "formula/KDNFormulaLocale.h"
#include "foundation/KDNErrors.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

bool IsDigit(Char c) {
  return c >= u'0' && c <= u'9';
}
bool IsAsciiLetter(Char c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}
bool IsBlank(Char c) {
  return c == u' ';
}
bool IsBlankCrLf(Char c) {
  return c == u' ' || c == u'\r' || c == u'\n';
}

// Letters and digits that may make up a name.
bool IsNameLetter(Char c) {
  // The code points beyond ASCII are Ä, Å, Ö and their lower-case forms; other accented letters do
  // not count here.
  return IsAsciiLetter(c) || IsDigit(c) || c == 0xC4 || c == 0xC5 || c == 0xD6 || c == 0xE4 || c == 0xE5 || c == 0xF6;
}

// A letter, then letters, digits, "." or "_".
bool IsFuncNameShape(const String &s) {
  // IsNameLetter accepts digits too, so the first character needs its own digit test.
  if (s.empty() || !IsNameLetter(s[0]) || IsDigit(s[0])) return false;
  for (Char c : s)
    if (!IsNameLetter(c) && c != u'.' && c != u'_') return false;
  return true;
}

bool IsOperatorToken(TPruvTokenType t) {
  // Relies on the declared order of the token types: whatever is declared between these two counts
  // as an operator.
  return t >= xttOpHat && t <= xttOpRange;
}

}  // namespace

TPruvTokenizer::TPruvTokenizer(TKDNErrorManager *AErrors) : FErrors(AErrors) {
  SetStrictMode(true);
}

// The locale's separators are copied at the time of the call, so a later locale change takes
// effect after another call with false.
void TPruvTokenizer::SetStrictMode(bool Value) {
  FStrictMode = Value;
  if (Value) {
    FDecimalSep = u'.';
    FListSep = u',';
  } else {
    FDecimalSep = FormulaLocale().DecimalSeparator;
    FListSep = FormulaLocale().ListSeparator;
  }
}

void TPruvTokenizer::SetFormula(const String &Text) {
  FFormula = Text;
  // Curly quotes become straight ones, so StringConst has a single delimiter to look for. The swap
  // is one for one and leaves positions unchanged.
  for (Char &c : FFormula)
    if (c == 0x201C || c == 0x201D) c = u'"';
  FIndex = 1;
}

// Stops at the end of the text, so the result may be shorter than Count.
String TPruvTokenizer::NextChars(int Offset, int Count) const {
  String s;
  for (int i = 0; i < Count; ++i) {
    Char c = CharAt(FIndex + Offset + i);
    if (!c) break;
    s.push_back(c);
  }
  return s;
}

// Positions before the start of the text are skipped, so near the start the result is shorter than
// Count. The characters come out in reading order.
String TPruvTokenizer::PrevChars(int Count) const {
  String s;
  for (int i = Count; i >= 1; --i) {
    Char c = CharAt(FIndex - i);
    if (c) s.push_back(c);
  }
  return s;
}

// An exact, case-sensitive comparison that does not move FIndex.
bool TPruvTokenizer::NextCharsIs(StringView Text) const {
  for (size_t i = 0; i < Text.size(); ++i)
    if (CharAt(FIndex + static_cast<int>(i)) != Text[i]) return false;
  return true;
}

bool TPruvTokenizer::IsOperatorChar(Char C) {
  switch (C) {
    case u' ':
    case u'&':
    case u'*':
    case u'+':
    case u',':
    case u'-':
    case u'/':
    case u':':
    case u'<':
    case u'=':
    case u'>':
    case u'^':
      return true;
    default:
      return false;
  }
}

// Broader than IsNameLetter: everything from 0x80 up counts. It serves to check where a word ends,
// so that "TRUE" followed by an accented letter is not cut in two.
bool TPruvTokenizer::IsNameChar(Char C) {
  return IsAsciiLetter(C) || IsDigit(C) || C == u'.' || C == u'_' || C >= 0x80;
}

// The token is added before Eat, because its position is taken from the current FIndex.
void TPruvTokenizer::EatAndSaveChar(Char, TPruvTokenType TokenType) {
  FTokenList->Add(TokenType, PosOf(FIndex, FIndex));
  Eat(1);
}

int TPruvTokenizer::EatWhitespaces() {
  int n = 0;
  while (IsBlank(CurrChar())) {
    Eat(1);
    ++n;
  }
  return n;
}

void TPruvTokenizer::SkipUntilNot(StringView Chars) {
  while (!IsEOF() && Chars.find(CurrChar()) != StringView::npos) Eat(1);
}

// std::from_chars expects "." whatever the locale, so the formula's own separator is translated
// first: with "," as separator, "1,5" gives 1.5. Text that does not convert completely, or a value
// out of range such as 1E999, gives 0.
double TPruvTokenizer::SpxStrToFloat(const String &Text) const {
  std::string ascii;
  for (Char c : Text) {
    if (c == FDecimalSep)
      ascii.push_back('.');
    else if (c < 0x80)
      ascii.push_back(static_cast<char>(c));
    else
      return 0;
  }
  double v = 0;
  auto res = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
  if (res.ec != std::errc() || res.ptr != ascii.data() + ascii.size()) return 0;
  return v;
}

// Positions are stored in 16 bits. Larger values are held at 65535 rather than wrapping round to a
// small, misleading position.
TPruvTokenPos TPruvTokenizer::PosOf(int P1, int P2) const {
  TPruvTokenPos p;
  p.P1 = static_cast<uint16_t>(P1 < 0 ? 0 : (P1 > 0xFFFF ? 0xFFFF : P1));
  p.P2 = static_cast<uint16_t>(P2 < 0 ? 0 : (P2 > 0xFFFF ? 0xFFFF : P2));
  return p;
}

// Without an error manager the number is dropped and parsing carries on just the same.
void TPruvTokenizer::Error(int Number) {
  if (FErrors) FErrors->Error(FFormula, Number);
}

// Returns nullptr for empty or blank text, otherwise a list that the caller owns. Errors do not
// cancel the list; it holds whatever was recognised.
std::unique_ptr<TPruvTokenList> TPruvTokenizer::Parse() {
  bool blank = true;
  for (Char c : FFormula)
    if (!IsBlankCrLf(c)) blank = false;
  if (FFormula.empty() || blank) return nullptr;

  auto list = std::make_unique<TPruvTokenList>();
  FTokenList = list.get();
  FIndex = 1;

  size_t lead = 0;
  while (lead < FFormula.size() && IsBlankCrLf(FFormula[lead])) ++lead;
  // Leading blanks are recorded and then cut from FFormula, so token positions count from the
  // first non-blank character.
  if (lead > 0) {
    FTokenList->AddSpace(static_cast<int32_t>(lead), true);
    FFormula.erase(0, lead);
  }
  size_t trail = 0;
  while (trail < FFormula.size() && IsBlankCrLf(FFormula[FFormula.size() - 1 - trail])) ++trail;
  // Trailing blanks go before the main loop, so it does not meet them as a possible operator. The
  // text cannot become empty here, since blank formulas have already returned.
  FFormula.resize(FFormula.size() - trail);

  while (!IsEOF()) {
    if (IsBlankCrLf(CurrChar())) {
      int n = 0;
      while (IsBlankCrLf(CurrChar())) {
        Eat(1);
        ++n;
      }
      FTokenList->AddSpace(n, false);
    } else if (!Expression()) {
      // The unreadable character is kept as a token of its own and stepped over, which keeps the
      // loop moving.
      Error(4006);
      FTokenList->AddUnknown(CurrChar());
      Eat(1);
    }
  }

  // A blank run between two operands is the intersection operator; anywhere else it is layout.
  int count = FTokenList->Count();
  // This has to wait until the list is complete, because the token after the blank matters as much
  // as the one before. In "A1 B2" the blank has a row before it and a column after it, so it
  // becomes xttOpISect; in "A1, B2" the comma makes it layout. The first and last tokens lack a
  // neighbour and are left as they are.
  for (int i = 1; i + 1 < count; ++i) {
    TPruvToken *t = FTokenList->Items(i);
    if (t->TokenType != xttSpace) continue;
    TPruvTokenType prev = FTokenList->Items(i - 1)->TokenType;
    TPruvTokenType next = FTokenList->Items(i + 1)->TokenType;
    bool layout = prev == xttComma || prev == xttLPar || IsOperatorToken(prev) || prev == xttOpISect ||
                  prev == xttFuncName || next == xttComma || next == xttRPar || IsOperatorToken(next) ||
                  next == xttOpISect;
    t->TokenType = layout ? xttWhitespace : xttOpISect;
  }

  if (trail > 0 && trail < FFormula.size()) FTokenList->AddSpace(static_cast<int32_t>(trail), false);
  // The list belongs to the caller from here on, so the working pointer is dropped.
  FTokenList = nullptr;
  return list;
}

// Reads one item at FIndex and returns false if nothing fits. The order of the attempts matters:
// constants come before names, or TRUE would be read as a name, and signs come before infix
// operators, which take "-" when PrefixOperator declines it.
bool TPruvTokenizer::Expression() {
  if (IsEOF()) return false;
  Char c = CurrChar();

  if (c == u'(') {
    TPruvToken *last = FTokenList->Last();
    // A name directly followed by "(" turns into a function. The token already added is retyped
    // and its position stretched over the bracket, so no xttLPar follows: "SUM(A1)" gives function
    // name, column, row, xttRPar. With a blank in between, the last token is a space and the
    // bracket is an ordinary one.
    if (last && last->TokenType == xttName && IsFuncNameShape(last->vStr)) {
      last->TokenType = xttFuncName;
      last->Pos.P2 = static_cast<uint16_t>(FIndex);
    } else {
      FTokenList->Add(xttLPar, PosOf(FIndex, FIndex));
    }
    Eat(1);
    // Nothing in Expression accepts ")", so the loop ends there, at the end of the text or at a
    // character it cannot read.
    while (Expression()) {
    }
    if (CurrChar() == u')')
      FTokenList->Add(xttRPar, PosOf(FIndex, FIndex));
    else
      Error(4007);
    // Passes the ")", or after error 4007 the character that stopped the loop.
    if (!IsEOF()) Eat(1);
    return true;
  }

  if (Constant()) return true;
  if (PrefixOperator()) return true;

  // The list separator, with the argument after it (which may be missing).
  if (c == FListSep) {
    FTokenList->Add(xttComma, PosOf(FIndex, FIndex));
    Eat(1);
    Expression();
    return true;
  }
  if (InfixOperator()) return true;
  // Percent is written after its operand, so no further expression is read.
  if (c == u'%') {
    EatAndSaveChar(c, xttOpPercent);
    return true;
  }
  return CellRefOrName();
}

bool TPruvTokenizer::Constant() {
  Char c = CurrChar();
  // TRUE and FALSE only as whole words: TRUEX is a name, and TRUE() the function.
  if (NextCharsIs(u"TRUE") && !IsNameChar(CharAt(FIndex + 4)) && CharAt(FIndex + 4) != u'(') {
    FTokenList->AddConstLogical(true, PosOf(FIndex, FIndex + 3));
    Eat(4);
    return true;
  }
  if (NextCharsIs(u"FALSE") && !IsNameChar(CharAt(FIndex + 5)) && CharAt(FIndex + 5) != u'(') {
    FTokenList->AddConstLogical(false, PosOf(FIndex, FIndex + 4));
    Eat(5);
    return true;
  }
  // Must come before Number, which would take the 5 of "5:7" and leave the ":" behind.
  if (RowRange()) return true;
  if (IsDigit(c) || c == FDecimalSep) return Number();
  if (c == u'"') return StringConst();
  if (c == u'{') return Array();
  return false;
}

// Looks ahead with a local index and returns false without side effects until digits and a ":"
// have been seen. From there the text counts as a row range, and a bad second half is an error.
// "5:$7" gives row 4 relative, a colon and row 6 absolute.
bool TPruvTokenizer::RowRange() {
  int i = FIndex;
  bool abs1 = false;
  if (CharAt(i) == u'$') {
    abs1 = true;
    ++i;
  }
  int d1 = i;
  while (IsDigit(CharAt(i))) ++i;
  if (i == d1 || CharAt(i) != u':') return false;
  int colonPos = i;
  ++i;
  bool abs2 = false;
  if (CharAt(i) == u'$') {
    abs2 = true;
    ++i;
  }
  int d2 = i;
  while (IsDigit(CharAt(i))) ++i;
  auto value = [this](int from, int to, int32_t &row) {
    int64_t v = 0;
    for (int k = from; k < to; ++k) {
      v = v * 10 + (CharAt(k) - u'0');
      // Leaving early keeps v small however many digits follow. 65537 itself still passes and
      // becomes row 65536.
      if (v > 65537) return false;
    }
    if (v < 1) return false;
    row = static_cast<int32_t>(v - 1);
    return true;
  };
  int32_t r1 = 0, r2 = 0;
  if (i == d2 || !value(d1, colonPos, r1) || !value(d2, i, r2)) {
    Error(4010);
    // Skips what was scanned, so the faulty range is not read again as numbers.
    FIndex = i;
    return true;
  }
  FTokenList->AddRow(r1, abs1, PosOf(FIndex, colonPos - 1));
  FTokenList->Add(xttColon, PosOf(colonPos, colonPos));
  FTokenList->AddRow(r2, abs2, PosOf(colonPos + 1, i - 1));
  FIndex = i;
  return true;
}

// Accepts "12", "12.", "12.5" and ".5", each with an optional exponent. A malformed number still
// adds a constant 0, so the token list keeps an operand in that place.
bool TPruvTokenizer::Number() {
  int start = FIndex;
  if (IsDigit(CurrChar())) {
    while (IsDigit(CurrChar())) Eat(1);
    if (CurrChar() == FDecimalSep) {
      Eat(1);
      while (IsDigit(CurrChar())) Eat(1);
    }
  } else {
    // The decimal separator must be followed by digits.
    Eat(1);
    if (!IsDigit(CurrChar())) {
      Error(4003);
      FTokenList->AddConstNumber(0, PosOf(start, FIndex - 1));
      return true;
    }
    while (IsDigit(CurrChar())) Eat(1);
  }
  if (CurrChar() == u'E' || CurrChar() == u'e') {
    Eat(1);
    if (CurrChar() == u'+' || CurrChar() == u'-') Eat(1);
    // The E has been consumed by now, so "1E" becomes error 4002 and is not split into a number
    // and a name.
    if (!IsDigit(CurrChar())) {
      Error(4002);
      FTokenList->AddConstNumber(0, PosOf(start, FIndex - 1));
      return true;
    }
    while (IsDigit(CurrChar())) Eat(1);
  }
  // FIndex is one-based and substr zero-based, hence the - 1. For "2.5E3" at the start, start is 1
  // and FIndex is 6, which gives the 5 characters from offset 0.
  String text = FFormula.substr(static_cast<size_t>(start - 1), static_cast<size_t>(FIndex - start));
  FTokenList->AddConstNumber(SpxStrToFloat(text), PosOf(start, FIndex - 1));
  return true;
}

bool TPruvTokenizer::StringConst() {
  int start = FIndex;
  Eat(1);
  String text;
  for (;;) {
    // An unclosed string is reported, but the text read so far still becomes a token.
    if (IsEOF()) {
      Error(4004);
      break;
    }
    Char c = CurrChar();
    if (c == u'"') {
      // A doubled quote stands for one quote inside the string: "a""b" yields a"b.
      if (NextChar() == u'"') {
        text.push_back(u'"');
        Eat(2);
        continue;
      }
      Eat(1);
      break;
    }
    text.push_back(c);
    Eat(1);
  }
  FTokenList->AddConstString(text, PosOf(start, FIndex - 1));
  return true;
}

// Reads one array constant, with an optional sign kept as a token of its own. References, names
// and nested arrays are not accepted; the result is then false and Array reports it.
bool TPruvTokenizer::ArrayItem() {
  EatWhitespaces();
  Char c = CurrChar();
  if (c == u'-' || c == u'+') {
    EatAndSaveChar(c, c == u'-' ? xttOpUMinus : xttOpUPlus);
    c = CurrChar();
  }
  bool ok = false;
  if (NextCharsIs(u"TRUE") && !IsNameChar(CharAt(FIndex + 4))) {
    FTokenList->AddConstLogical(true, PosOf(FIndex, FIndex + 3));
    Eat(4);
    ok = true;
  } else if (NextCharsIs(u"FALSE") && !IsNameChar(CharAt(FIndex + 5))) {
    FTokenList->AddConstLogical(false, PosOf(FIndex, FIndex + 4));
    Eat(5);
    ok = true;
  } else if (IsDigit(c) || c == FDecimalSep) {
    ok = Number();
  } else if (c == u'"') {
    ok = StringConst();
  }
  EatWhitespaces();
  return ok;
}

// With "," as list separator, "{1,2;3}" gives begin, 1, comma, 2, semicolon, 3, end. An empty "{}"
// is accepted. After error 4005 the tokens so far remain without an end token, and the calling
// loop goes on from the current position.
bool TPruvTokenizer::Array() {
  EatAndSaveChar(u'{', xttConstArrayBegin);
  EatWhitespaces();
  if (CurrChar() == u'}') {
    EatAndSaveChar(u'}', xttConstArrayEnd);
    return true;
  }
  for (;;) {
    if (!ArrayItem()) {
      Error(4005);
      return true;
    }
    Char c = CurrChar();
    if (c == FListSep) {
      EatAndSaveChar(c, xttComma);
    } else if (c == u';') {
      EatAndSaveChar(c, xttSemicolon);
    } else if (c == u'}') {
      EatAndSaveChar(c, xttConstArrayEnd);
      return true;
    } else {
      Error(4005);
      return true;
    }
  }
}

bool TPruvTokenizer::PrefixOperator() {
  Char c = CurrChar();
  if (c != u'-' && c != u'+') return false;
  TPruvTokenType last = FTokenList->LastTokenType();
  // A sign is unary where no operand has just ended: at the start, or after a separator, bracket,
  // operator or function name. So the "-" in "2*-3" is unary, while in "A1-2" the last token is a
  // row and InfixOperator takes it. The range test depends on the declared order of the token
  // types.
  bool prefixPlace = last == xttNone || last == xttWhitespace || last == xttComma || last == xttLPar ||
                     (last >= xttOpHat && last <= xttOpGreaterEqual) || last == xttFuncName;
  if (!prefixPlace) return false;
  EatAndSaveChar(c, c == u'-' ? xttOpUMinus : xttOpUPlus);
  if (!Expression()) Error(4008);
  return true;
}

// Adds the operator and then reads what follows it. Tokens stay in source order, and no precedence
// is applied here.
bool TPruvTokenizer::InfixOperator() {
  struct Op {
    const char16_t *text;
    TPruvTokenType type;
  };
  // The first match wins, so "<>", "<=" and ">=" must stand before "<" and ">"; otherwise "<="
  // would be split into two operators.
  static const Op ops[] = {{u"^", xttOpHat},           {u"*", xttOpMult},      {u"/", xttOpDiv},
                           {u"+", xttOpPlus},          {u"-", xttOpMinus},     {u"&", xttOpAmp},
                           {u"=", xttOpEqual},         {u"<>", xttOpNotEqual}, {u"<=", xttOpLessEqual},
                           {u">=", xttOpGreaterEqual}, {u"<", xttOpLess},      {u">", xttOpGreater},
                           {u":", xttOpRange}};
  if (IsBlank(CurrChar())) {
    // Blanks arrive here one per call inside brackets, so a run is gathered into one token whose
    // vInteger is its length. Parse later decides whether that token is layout or an intersection.
    TPruvToken *last = FTokenList->Last();
    if (last && last->TokenType == xttSpace)
      ++last->vInteger;
    else
      FTokenList->AddSpace(1, false);
    Eat(1);
    return true;
  }
  for (const Op &op : ops) {
    StringView text(op.text);
    if (!NextCharsIs(text)) continue;
    int len = static_cast<int>(text.size());
    FTokenList->Add(op.type, PosOf(FIndex, FIndex + len - 1));
    Eat(len);
    // A blank after the operator satisfies this call too; the operand itself is then read by the
    // calling loop.
    if (!Expression()) Error(4006);
    return true;
  }
  return false;
}

// Tries an optional sheet prefix, then a reference in the active notation, then a name. If none
// fits, position and token count are both restored, which also removes tokens the prefix had
// added.
bool TPruvTokenizer::CellRefOrName() {
  int saveIndex = FIndex;
  int saveCount = FTokenList->Count();
  bool handled = false;
  bool prefix = SheetPrefix(handled);
  // The broken prefix has been reported and the index is at the end, so restoring the position
  // would only bring the same error again.
  if (handled) return true;
  if (FR1C1Mode ? R1C1Reference() : A1Reference()) return true;
  if (NameRule()) return true;
  (void)prefix;
  FIndex = saveIndex;
  FTokenList->Truncate(saveCount);
  return false;
}

bool TPruvTokenizer::SheetPrefix(bool &Handled) {
  Handled = false;
  Char c = CurrChar();
  if (c == u'\'') {
    if (!QuotedPrefix()) {
      // The rest of the formula cannot be read sensibly after a broken prefix.
      Handled = true;
      FIndex = static_cast<int>(FFormula.size()) + 1;
      return false;
    }
    return true;
  }
  if (c == u'[') {
    int i = FIndex + 1;
    while (CharAt(i) && CharAt(i) != u']') ++i;
    // An unclosed or empty "[]" is no workbook name; nothing has been added at this point.
    if (CharAt(i) != u']' || i == FIndex + 1) return false;
    int after = i + 1;
    int saveCount = FTokenList->Count();
    // FIndex is the one-based place of "[", so used as a zero-based offset it already points at
    // the character after it.
    FTokenList->AddWorkbookName(FFormula.substr(static_cast<size_t>(FIndex), static_cast<size_t>(i - FIndex - 1)),
                                PosOf(FIndex, i));
    // A workbook name counts just in front of a sheet name and "!", so its token is taken back
    // when that part is missing.
    if (!UnquotedPrefix(after, true)) {
      FTokenList->Truncate(saveCount);
      return false;
    }
    return true;
  }
  return UnquotedPrefix(FIndex, true);
}

// Gathers the text between the apostrophes, a doubled one standing for one, and then splits it
// into workbook and sheets. '[Book]Jan:Dec'!A1 gives workbook Book, sheets Jan and Dec with a
// colon between, and the exclamation token. FIndex moves just on success.
bool TPruvTokenizer::QuotedPrefix() {
  int start = FIndex;
  int i = FIndex + 1;
  String text;
  for (;;) {
    Char c = CharAt(i);
    if (!c) {
      Error(4013);
      return false;
    }
    if (c == u'\'') {
      if (CharAt(i + 1) == u'\'') {
        text.push_back(u'\'');
        i += 2;
        continue;
      }
      break;
    }
    text.push_back(c);
    ++i;
  }
  if (CharAt(i + 1) != u'!') {
    Error(4013);
    return false;
  }
  size_t p = 0;
  if (!text.empty() && text[0] == u'[') {
    size_t close = text.find(u']');
    // Refuses a missing "]", an empty workbook name and a missing sheet name after the bracket.
    if (close == String::npos || close + 1 >= text.size() || close < 2) {
      Error(4012);
      return false;
    }
    FTokenList->AddWorkbookName(text.substr(1, close - 1), PosOf(start, start + static_cast<int>(close) + 1));
    p = close + 1;
  }
  String sheets = text.substr(p);
  size_t colon = sheets.find(u':');
  if (colon != String::npos) {
    if (colon == 0 || colon + 1 >= sheets.size()) {
      Error(4011);
      return false;
    }
    // Both sheet names carry the position of the whole quoted text, since they share one pair of
    // apostrophes.
    FTokenList->AddSheetName(sheets.substr(0, colon), PosOf(start, i));
    FTokenList->Add(xttColon, {});
    FTokenList->AddSheetName(sheets.substr(colon + 1), PosOf(start, i));
  } else {
    if (sheets.empty()) {
      Error(4011);
      return false;
    }
    FTokenList->AddSheetName(sheets, PosOf(start, i));
  }
  FTokenList->Add(xttExclamation, PosOf(i + 1, i + 1));
  // i is at the closing apostrophe and "!" follows it, so the reference starts two further on.
  FIndex = i + 2;
  return true;
}

// Looks ahead for a "!" and gives up at a character that cannot belong to a bare sheet name. In
// "A1+Sheet1!B2" the scan from A1 stops at "+", so A1 is not mistaken for part of a prefix. Tokens
// are added after the checks have passed, so a false result leaves nothing behind.
bool TPruvTokenizer::UnquotedPrefix(int From, bool) {
  int i = From;
  int colon = 0;
  for (;;) {
    Char c = CharAt(i);
    if (!c) return false;
    if (c == u'!') break;
    // Must be tested before IsOperatorChar, which counts ":" as an operator. One colon is allowed,
    // for a span of sheets such as Jan:Dec!A1.
    if (c == u':') {
      if (colon) return false;
      colon = i;
    } else if ((IsOperatorChar(c)) || c == u'\'' || c == u'(' || c == u')' || c == u'?' || c == u'[' || c == u'\\' ||
               c == u']' || c == u'"' || c == u'{' || c == u'}' || c == FListSep || c == u';') {
      return false;
    }
    ++i;
  }
  // Refuses empty names: nothing before "!", nothing before ":" or nothing between ":" and "!".
  if (i == From || colon == From || (colon && colon == i - 1)) return false;
  if (colon) {
    FTokenList->AddSheetName(FFormula.substr(static_cast<size_t>(From - 1), static_cast<size_t>(colon - From)),
                             PosOf(From, colon - 1));
    FTokenList->Add(xttColon, PosOf(colon, colon));
    FTokenList->AddSheetName(FFormula.substr(static_cast<size_t>(colon), static_cast<size_t>(i - colon - 1)),
                             PosOf(colon + 1, i - 1));
  } else {
    FTokenList->AddSheetName(FFormula.substr(static_cast<size_t>(From - 1), static_cast<size_t>(i - From)),
                             PosOf(From, i - 1));
  }
  FTokenList->Add(xttExclamation, PosOf(i, i));
  FIndex = i + 1;
  return true;
}

// "A1:B2" becomes column, row, xttColon, column, row. When the second half is no reference, the
// colon token is withdrawn and InfixOperator later reads the same ":" as xttOpRange.
bool TPruvTokenizer::A1Reference() {
  if (!A1Single(false)) return false;
  if (CurrChar() == u':') {
    int colonPos = FIndex;
    int saveCount = FTokenList->Count();
    FTokenList->Add(xttColon, PosOf(colonPos, colonPos));
    Eat(1);
    if (!A1Single(true)) {
      // Not a second reference: the ":" is the range operator before another operand.
      FTokenList->Truncate(saveCount);
      FIndex = colonPos;
    }
  }
  return true;
}

// One reference: a cell, a whole-column range or a whole-row range. Columns up to IV and rows
// up to 65537 are references; anything larger is read as a name.
bool TPruvTokenizer::A1Single(bool Second) {
  int start = FIndex;
  // An optional "$" and up to four letters (four only to tell a name from a column).
  auto readCol = [this](int &k, bool &abs, int &letters) {
    abs = CharAt(k) == u'$';
    if (abs) ++k;
    letters = 0;
    int32_t col = 0;
    // Lower case is folded to upper case, and stopping at four letters keeps col small. "IV" gives
    // 9*26+22 = 256, which is column 255 once made zero-based.
    while (IsAsciiLetter(CharAt(k)) && letters < 4) {
      Char c = CharAt(k);
      if (c >= u'a') c = static_cast<Char>(c - 32);
      col = col * 26 + (c - u'A' + 1);
      ++letters;
      ++k;
    }
    return col;
  };
  int i = FIndex;
  bool colAbs = false;
  int letters = 0;
  int32_t col = readCol(i, colAbs, letters);
  // "IW" would be column 256, so it is left to NameRule, as are words such as SUM.
  bool hasCol = letters >= 1 && letters <= 3 && col - 1 <= 255 && !IsAsciiLetter(CharAt(i));
  auto readRow = [this](int &k, bool &abs, int32_t &row) {
    abs = false;
    int j = k;
    if (CharAt(j) == u'$') {
      abs = true;
      ++j;
    }
    int d = j;
    int64_t v = 0;
    // Ten digits at most are read, which fits in 64 bits, and ten are already too many. The
    // caller's index k is changed just on success.
    while (IsDigit(CharAt(j)) && j - d < 10) {
      v = v * 10 + (CharAt(j) - u'0');
      ++j;
    }
    if (j == d || j - d > 9 || IsDigit(CharAt(j)) || v < 1 || v - 1 > 65536) return false;
    row = static_cast<int32_t>(v - 1);
    k = j;
    return true;
  };

  if (hasCol) {
    // A ":" right after the letters means whole columns: "A:C" gives column 0, a colon and column
    // 2. When Second is set this is skipped, so a range's second half does not start another
    // range.
    if (CharAt(i) == u':' && !Second) {
      // A whole-column range.
      int colonPos = i;
      int k = i + 1;
      bool abs2 = false;
      int l2 = 0;
      int32_t col2 = readCol(k, abs2, l2);
      if (l2 < 1 || l2 > 3 || col2 - 1 > 255 || IsNameChar(CharAt(k))) {
        // The first column and the colon are kept, and reading resumes where the second column
        // failed.
        Error(4010);
        FTokenList->AddCol(col - 1, colAbs, PosOf(start, colonPos - 1));
        FTokenList->Add(xttColon, PosOf(colonPos, colonPos));
        FIndex = k;
        return true;
      }
      FTokenList->AddCol(col - 1, colAbs, PosOf(start, colonPos - 1));
      FTokenList->Add(xttColon, PosOf(colonPos, colonPos));
      FTokenList->AddCol(col2 - 1, abs2, PosOf(colonPos + 1, k - 1));
      FIndex = k;
      return true;
    }
    int k = i;
    bool rowAbs = false;
    int32_t row = 0;
    // The character after the digits decides: "A1B" goes on with a name character, so it is no
    // cell and NameRule reads it whole.
    if (readRow(k, rowAbs, row) && !IsNameChar(CharAt(k))) {
      FTokenList->AddCol(col - 1, colAbs, PosOf(start, i - 1));
      FTokenList->AddRow(row, rowAbs, PosOf(i, k - 1));
      FIndex = k;
      return true;
    }
    return false;
  }

  // Serves row ranges with a leading "$" after a sheet prefix, as in "Sheet1!$5:$7"; without a
  // prefix RowRange has already taken them.
  if (letters == 0 && colAbs && IsDigit(CharAt(i))) {
    // "$5:$7": a whole-row range.
    int k = FIndex;
    bool abs1 = false, abs2 = false;
    int32_t r1 = 0, r2 = 0;
    if (readRow(k, abs1, r1) && CharAt(k) == u':') {
      int colonPos = k;
      ++k;
      if (readRow(k, abs2, r2)) {
        FTokenList->AddRow(r1, abs1, PosOf(start, colonPos - 1));
        FTokenList->Add(xttColon, PosOf(colonPos, colonPos));
        FTokenList->AddRow(r2, abs2, PosOf(colonPos + 1, k - 1));
        FIndex = k;
        return true;
      }
    }
    // "$" with digits cannot start a name, so the text is reported and its "$", digits and colons
    // are skipped together.
    Error(4010);
    while (CharAt(k) == u'$' || IsDigit(CharAt(k)) || CharAt(k) == u':') ++k;
    FIndex = k;
    return true;
  }
  return false;
}

// Returns false, with nothing consumed, just when the letter is missing; a malformed offset is
// reported and returns true without a token. "R[-2]" gives the relative value -2 and "R5" the
// absolute value 5, kept as written, whereas A1 rows are stored zero-based.
bool TPruvTokenizer::R1C1Part(Char Letter, bool Row) {
  Char c = CurrChar();
  if (c != Letter && c != Letter + 32) return false;
  Eat(1);
  if (CurrChar() == u'[') {
    Eat(1);
    bool neg = false;
    if (CurrChar() == u'-' || CurrChar() == u'+') {
      neg = CurrChar() == u'-';
      Eat(1);
    }
    if (!IsDigit(CurrChar())) {
      Error(4014);
      return true;
    }
    int64_t v = 0;
    while (IsDigit(CurrChar())) {
      v = v * 10 + (CurrChar() - u'0');
      // Holding the value at the 32-bit maximum keeps the multiplication in range and lets both v
      // and -v fit the narrowing below.
      if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
      Eat(1);
    }
    if (CurrChar() != u']') {
      Error(4014);
      return true;
    }
    Eat(1);
    int32_t n = static_cast<int32_t>(neg ? -v : v);
    if (Row)
      FTokenList->AddR1C1Row(n, false);
    else
      FTokenList->AddR1C1Col(n, false);
    return true;
  }
  int64_t v = 0;
  while (IsDigit(CurrChar())) {
    v = v * 10 + (CurrChar() - u'0');
    if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
    Eat(1);
  }
  if (Row)
    FTokenList->AddR1C1Row(static_cast<int32_t>(v), true);
  else
    FTokenList->AddR1C1Col(static_cast<int32_t>(v), true);
  return true;
}

bool TPruvTokenizer::R1C1Reference() {
  int saveIndex = FIndex;
  int saveCount = FTokenList->Count();
  if (!R1C1Part(u'R', true)) return false;
  Char c = CurrChar();
  bool absRow = FTokenList->Last()->TokenType == xttR1C1AbsRow;
  // Tells references from names that begin with R: in "RATE" the "A" after the R is neither a
  // column letter, an operator nor the end, so everything is undone and NameRule gets the word.
  if (absRow && !(c == u'C' || c == u'c' || c == 0 || IsOperatorChar(c))) {
    FIndex = saveIndex;
    FTokenList->Truncate(saveCount);
    return false;
  }
  // The column part may be absent, so the result is not tested.
  R1C1Part(u'C', false);
  if (CurrChar() == u':') {
    FTokenList->Add(xttColon, {});
    Eat(1);
    if (!R1C1Part(u'R', true)) return true;
    R1C1Part(u'C', false);
  }
  return true;
}

// Reads a plain name or, when "[" follows directly, a table reference. Whether a plain name is a
// function is settled later, when Expression meets the "(".
bool TPruvTokenizer::NameRule() {
  int start = FIndex;
  Char c = CurrChar();
  if (!(IsNameLetter(c) || c == u'_' || c == u'\\')) return false;
  Eat(1);
  while (IsNameLetter(CurrChar()) || CurrChar() == u'_' || CurrChar() == u'|' || CurrChar() == u'.') Eat(1);
  String name = FFormula.substr(static_cast<size_t>(start - 1), static_cast<size_t>(FIndex - start));
  if (CurrChar() == u'[') {
    FTokenList->AddStringVal(xttTable, name, PosOf(start, FIndex - 1));
    TableParts();
    return true;
  }
  FTokenList->AddName(name, PosOf(start, FIndex - 1));
  return true;
}

// "[" then either one column or bracketed parts joined by blanks, separators, ":" or ";", then "]".
void TPruvTokenizer::TableParts() {
  Eat(1);  // "["
  // Reads the inside of one bracket and leaves the closing "]" to the caller. Text after "#"
  // becomes a special item without the "#"; other text is a column name.
  auto readItem = [this]() {
    int start = FIndex;
    if (CurrChar() == u'#') {
      Eat(1);
      String text;
      while (!IsEOF() && CurrChar() != u']') {
        text.push_back(CurrChar());
        Eat(1);
      }
      FTokenList->AddTableSpecial(text, PosOf(start, FIndex - 1));
      return;
    }
    String text;
    while (!IsEOF() && CurrChar() != u']' && CurrChar() != u'[' && CurrChar() != u'#') {
      Char ch = CurrChar();
      // An apostrophe makes the next character literal, so a column name can contain brackets or
      // "#": Net'#1 is read as Net#1.
      if (ch == u'\'' && NextChar()) {
        Eat(1);
        ch = CurrChar();
      }
      text.push_back(ch);
      Eat(1);
    }
    FTokenList->AddTableCol(text, PosOf(start, FIndex - 1));
  };
  EatWhitespaces();
  // In Sales[[#All],[Price]] the second "[" leads here, giving special item All, comma and column
  // Price; the end token follows below.
  if (CurrChar() == u'[') {
    for (;;) {
      EatWhitespaces();
      if (CurrChar() != u'[') break;
      Eat(1);
      readItem();
      if (CurrChar() == u']') Eat(1);
      int blanks = EatWhitespaces();
      Char c = CurrChar();
      if (c == FListSep) {
        EatAndSaveChar(c, xttComma);
      } else if (c == u':') {
        EatAndSaveChar(c, xttColon);
      } else if (c == u';') {
        EatAndSaveChar(c, xttSemicolon);
      } else if (blanks > 0 && c == u'[') {
        // Blanks directly between two bracketed parts act as an operator, while blanks around a
        // separator are dropped.
        FTokenList->Add(xttSpaceOp, {});
      } else {
        break;
      }
    }
  } else {
    readItem();
  }
  EatWhitespaces();
  // The end token is added just when the closing "]" is present.
  if (CurrChar() == u']') {
    Eat(1);
    FTokenList->AddTableEnd();
  }
}

}  // namespace kdn
