/*
 * Reads A1-style reference text into zero-based columns and rows, and supplies the empty answers
 * of the cell bridge. The five-output area parser tries its text as cells, then as whole columns,
 * then as whole rows, using the smaller parsers for the ends. Column letters and row digits are
 * folded into a 64-bit sum that is checked against the sheet limit at every step, so long text
 * fails early instead of overflowing. Coordinates are written just on success.
 */
#include "formula/KDNTablon.h"

namespace kdn {

// The order must follow TSpxCellError, since the enum value is the index; slot 0 belongs to
// errUnknown.
const char16_t *const SpxCellErrorNames[9] = {u"_ERROR_ERROR_", u"#NULL!", u"#DIV/0!", u"#VALUE!",      u"#REF!",
                                              u"#NAME?",        u"#NUM!",  u"#N/A",    u"#GETTING_DATA"};

// Cell is left untouched, so a caller must test the result before using it.
bool TPruvCellMMU::FindCell(int32_t, int32_t, PPruvCellItem &) {
  return false;
}
TPruvCellType TPruvCellMMU::CellType(PPruvCellItem) {
  return xctNone;
}
bool TPruvCellMMU::AsFloat(int32_t, int32_t, bool &, double &) {
  return false;
}
double TPruvCellMMU::GetFloat(PPruvCellItem) {
  return 0;
}
double TPruvCellMMU::GetFloat(int32_t, int32_t) {
  return 0;
}
double TPruvCellMMU::GetFormulaValFloat(PPruvCellItem) {
  return 0;
}
bool TPruvCellMMU::GetBoolean(PPruvCellItem) {
  return false;
}
bool TPruvCellMMU::GetFormulaValBoolean(PPruvCellItem) {
  return false;
}
bool TPruvCellMMU::GetBoolean(int32_t, int32_t, bool &) {
  return false;
}
TSpxCellError TPruvCellMMU::GetError(PPruvCellItem) {
  return errUnknown;
}
TSpxCellError TPruvCellMMU::GetFormulaValError(PPruvCellItem) {
  return errUnknown;
}
bool TPruvCellMMU::GetError(int32_t, int32_t, TSpxCellError &) {
  return false;
}
String TPruvCellMMU::GetString(PPruvCellItem) {
  return String();
}
String TPruvCellMMU::GetFormulaValString(PPruvCellItem) {
  return String();
}
// Unlike the other look-ups by position, this one resets its output although it reports failure.
bool TPruvCellMMU::GetString(int32_t, int32_t, String &Value) {
  Value.clear();
  return false;
}

TSpxManager::TSpxManager(TKDNErrorManager *AErrors) : FErrors(AErrors), FCells(std::make_unique<TPruvCellMMU>()) {}

TSpxManager::~TSpxManager() = default;

// Takes ownership and destroys the previous store, so pointers obtained earlier from Cells()
// become stale.
void TSpxManager::SetCells(std::unique_ptr<TPruvCellMMU> ACells) {
  FCells = ACells ? std::move(ACells) : std::make_unique<TPruvCellMMU>();
}

int32_t TSpxManager::FindBookmark(const String &) {
  return 0;
}
int32_t TSpxManager::FindTable(const String &) {
  return -1;
}

static bool IsDecimalDigit(Char c) {
  return c >= u'0' && c <= u'9';
}
static bool IsUpper(Char c) {
  return c >= u'A' && c <= u'Z';
}

// Base 26 without a zero digit: A is 1 and Z is 26, so "AB" is 1*26+2 = 28 and gives column 27.
// Lower-case letters are refused.
bool ColStrToCol(StringView S, int32_t &Col) {
  size_t i = 0;
  if (i < S.size() && S[i] == u'$') ++i;
  if (i >= S.size()) return false;
  int64_t sum = 0;
  for (; i < S.size(); ++i) {
    if (!IsUpper(S[i])) return false;
    sum = sum * 26 + (S[i] - u'A' + 1);
    // The sum is one-based here, hence the + 1: "XFD" reaches 16384 and passes, "XFE" does not.
    if (sum > SpxMaxCol + 1) return false;
  }
  Col = static_cast<int32_t>(sum - 1);
  return true;
}

bool RowStrToRow(StringView S, int32_t &Row) {
  size_t i = 0;
  if (i < S.size() && S[i] == u'$') ++i;
  if (i >= S.size()) return false;
  int64_t v = 0;
  for (; i < S.size(); ++i) {
    if (!IsDecimalDigit(S[i])) return false;
    v = v * 10 + (S[i] - u'0');
    if (v > SpxMaxRow + 1) return false;
  }
  // Row numbers in text start at 1, so "0" has no zero-based counterpart.
  if (v < 1) return false;
  Row = static_cast<int32_t>(v - 1);
  return true;
}

// Works from the end backwards: digits, an optional "$", then the letters. "$C$10" gives column 2
// and row 9 with both flags set. The two flags are cleared at once, even when parsing then fails.
bool RefStrToColRow(StringView S, int32_t &Col, int32_t &Row, bool &ColAbs, bool &RowAbs) {
  ColAbs = false;
  RowAbs = false;
  if (S.empty()) return false;
  // The trailing run of digits is the row.
  size_t end = S.size();
  size_t p = end;
  while (p > 0 && IsDecimalDigit(S[p - 1])) --p;
  if (p == end) return false;
  int64_t row = 0;
  for (size_t i = p; i < end; ++i) {
    row = row * 10 + (S[i] - u'0');
    if (row > SpxMaxRow + 1) return false;
  }
  bool rowAbs = false;
  if (p > 0 && S[p - 1] == u'$') {
    rowAbs = true;
    --p;
  }
  // Letters back to the start, with an optional "$" first.
  size_t start = 0;
  bool colAbs = false;
  if (start < p && S[start] == u'$') {
    colAbs = true;
    ++start;
  }
  // In "$5" the "$" has already been taken as the row's, which leaves no column text.
  if (start >= p) return false;
  int64_t sum = 0;
  for (size_t i = start; i < p; ++i) {
    if (!IsUpper(S[i])) return false;
    sum = sum * 26 + (S[i] - u'A' + 1);
    if (sum > SpxMaxCol + 1) return false;
  }
  if (row < 1) return false;
  Col = static_cast<int32_t>(sum - 1);
  Row = static_cast<int32_t>(row - 1);
  ColAbs = colAbs;
  RowAbs = rowAbs;
  return true;
}

bool RefStrToColRow(StringView S, int32_t &Col, int32_t &Row) {
  bool ca, ra;
  return RefStrToColRow(S, Col, Row, ca, ra);
}

bool AreaStrToColRow(StringView S, int32_t &Col1, int32_t &Row1, int32_t &Col2, int32_t &Row2) {
  // A sheet prefix ("Sheet1!") is dropped.
  size_t bang = S.rfind(u'!');
  // The last "!" is used, so one inside the sheet name does no harm. A "!" in first place stays
  // and makes the parse fail.
  if (bang != StringView::npos && bang >= 1) S = S.substr(bang + 1);
  size_t colon = S.find(u':');
  if (colon == StringView::npos) {
    if (!RefStrToColRow(S, Col1, Row1)) return false;
    Col2 = Col1;
    Row2 = Row1;
    return true;
  }
  StringView a = S.substr(0, colon), b = S.substr(colon + 1);
  int32_t c1, r1, c2, r2;
  if (RefStrToColRow(a, c1, r1) && RefStrToColRow(b, c2, r2)) {
    Col1 = c1, Row1 = r1, Col2 = c2, Row2 = r2;
    return true;
  }
  // "A:C" has no digits, so the cell attempt above fails and the columns are taken over the full
  // height of the sheet.
  if (ColStrToCol(a, c1) && ColStrToCol(b, c2)) {
    if (c2 < c1) return false;
    Col1 = c1, Col2 = c2, Row1 = 0, Row2 = SpxMaxRow;
    return true;
  }
  if (RowStrToRow(a, r1) && RowStrToRow(b, r2)) {
    if (r2 < r1) return false;
    Row1 = r1, Row2 = r2, Col1 = 0, Col2 = SpxMaxCol;
    return true;
  }
  return false;
}

// Stricter than the overload above: it needs a ":", takes cells at both ends and does not strip a
// sheet prefix.
bool AreaStrToColRow(StringView S, int32_t &Col1, int32_t &Row1, int32_t &Col2, int32_t &Row2, bool &ColAbs1,
                     bool &RowAbs1, bool &ColAbs2, bool &RowAbs2) {
  size_t colon = S.find(u':');
  if (colon == StringView::npos) return false;
  int32_t c1, r1, c2, r2;
  bool ca1, ra1, ca2, ra2;
  if (!RefStrToColRow(S.substr(0, colon), c1, r1, ca1, ra1)) return false;
  if (!RefStrToColRow(S.substr(colon + 1), c2, r2, ca2, ra2)) return false;
  Col1 = c1, Row1 = r1, Col2 = c2, Row2 = r2;
  ColAbs1 = ca1, RowAbs1 = ra1, ColAbs2 = ca2, RowAbs2 = ra2;
  return true;
}

}  // namespace kdn
