/*
 * Holds the function table with its lookups by name and id, the list of tokenizer tokens, and the
 * size and number primitives of the byte code. Name lookup goes through a hash map and id lookup
 * through an array of row pointers; both are built once from SpxFuncTable and then only read. The
 * token list is filled by typed Add methods, and the token type decides which value field counts.
 * The byte code part tells how many bytes a token takes and stores doubles in a fixed byte order.
 */
#include "formula/KDNFormulaTypes.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "rtl/Exception.h"
#include "rtl/ObjectList.h"
#include "rtl/Unicode.h"

namespace kdn {

// The include expands to one row per function, and the header expands the same list into the fn
// ids, so the two cannot drift apart. SpxFuncTableCount must equal the number of rows: too many do
// not compile, and too few leave zeroed rows whose null Name would break NameIndex.
const TSpxFuncData SpxFuncTable[SpxFuncTableCount] = {
#define SPX_FUNC(AType, AId, AMin, AMax, AName, AIdent) {AType, nullptr, AId, AMin, AMax, AName},
#include "formula/KDNFormulaFuncTable.inc"
#undef SPX_FUNC
};

namespace {

std::string UpperAscii(StringView s) {
  std::string out;
  out.reserve(s.size());
  for (Char c : s) {
    if (c >= u'a' && c <= u'z') c = static_cast<Char>(c - 32);
    // The replacement byte keeps the length and cannot be mistaken for a letter, so a name with a
    // non-ASCII character simply fails the lookup.
    out.push_back(c < 0x80 ? static_cast<char>(c) : '\x01');  // no function name has other letters
  }
  return out;
}

// The keys are the table names as written, and only the searched name is put in capitals, so a
// table name with a small letter would never be found. If a name occurred twice, emplace would
// keep the first row.
const std::unordered_map<std::string, int32_t> &NameIndex() {
  static const std::unordered_map<std::string, int32_t> index = [] {
    std::unordered_map<std::string, int32_t> m;
    for (const auto &row : SpxFuncTable) m.emplace(row.Name, row.Id);
    return m;
  }();
  return index;
}

}  // namespace

TPruvExcelFuncNames::TPruvExcelFuncNames() {
  // Every Id must lie in 0..872, as it is used as an index without a check. Ids without a row keep
  // the null pointer from the member initializer, which is how a gap is recognised.
  for (const auto &row : SpxFuncTable) FRows[row.Id] = &row;
}

int32_t TPruvExcelFuncNames::FindId(StringView Name) const {
  auto it = NameIndex().find(UpperAscii(Name));
  return it == NameIndex().end() ? -1 : it->second;
}

String TPruvExcelFuncNames::FindName(int32_t Id) const {
  if (Id < 0 || Id >= SpxFuncIdCount) RaiseListIndexError(Id);
  return FRows[Id] ? Latin1ToString(FRows[Id]->Name) : String();
}

PSpxFuncData TPruvExcelFuncNames::GetItems(int32_t Index) const {
  if (Index < 0 || Index >= SpxFuncIdCount) RaiseListIndexError(Index);
  return FRows[Index];
}

// The argument count methods go through here, so they throw both for a gap and for an id out of
// range, where GetItems returns nullptr for a gap.
PSpxFuncData TPruvExcelFuncNames::Row(int32_t Id) const {
  PSpxFuncData row = (Id >= 0 && Id < SpxFuncIdCount) ? FRows[Id] : nullptr;
  if (!row) throw Exception("Unknown function id \"" + std::to_string(Id) + "\"");
  return row;
}

int32_t TPruvExcelFuncNames::ArgCount(int32_t Id) const {
  return Row(Id)->Min;
}

// The result tells whether the count is fixed; Min and Max are filled in either way, and left
// alone only when Row throws.
bool TPruvExcelFuncNames::ArgCount(int32_t Id, int32_t &Min, int32_t &Max) const {
  PSpxFuncData row = Row(Id);
  Min = row->Min;
  Max = row->Max;
  return Min == Max;
}

bool TPruvExcelFuncNames::FixedArgs(int32_t Id) const {
  PSpxFuncData row = Row(Id);
  return row->Min == row->Max;
}

const TPruvExcelFuncNames &G_PruvExcelFuncNames() {
  static const TPruvExcelFuncNames names;
  return names;
}

// ---- Token list ------------------------------------------------------------------------------

TPruvToken *TPruvTokenList::Items(int Index) {
  // The pointer refers into the vector, so a later Add may move the tokens and leave it dangling.
  // Fetch it again after adding.
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  return &FItems[static_cast<size_t>(Index)];
}

const TPruvToken *TPruvTokenList::Items(int Index) const {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  return &FItems[static_cast<size_t>(Index)];
}

TPruvTokenType TPruvTokenList::LastTokenType() const {
  // Only xttSpace is skipped; an xttWhitespace token is returned like any other. A result of
  // xttNone can also come from a token made by AddUnknown, not just from an empty list.
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
    if (it->TokenType != xttSpace) return it->TokenType;
  return xttNone;
}

TPruvTokenType TPruvTokenList::NextTokenType(int Index) const {
  // An Index of -1 starts the search at the first token, and an Index at or past the end gives
  // xttNone.
  for (int i = Index + 1; i < Count(); ++i)
    if (FItems[static_cast<size_t>(i)].TokenType != xttSpace) return FItems[static_cast<size_t>(i)].TokenType;
  return xttNone;
}

TPruvToken *TPruvTokenList::Add(TPruvTokenType TokenType, TPruvTokenPos Pos) {
  FItems.emplace_back();
  TPruvToken &t = FItems.back();
  t.TokenType = TokenType;
  t.Pos = Pos;
  return &t;
}

TPruvToken *TPruvTokenList::AddCol(int32_t Col, bool Absolute, TPruvTokenPos Pos) {
  // The "$" is kept in the token type alone, and vInteger holds the bare column number.
  TPruvToken *t = Add(Absolute ? xttAbsCol : xttRelCol, Pos);
  t->ValueType = xtvtInteger;
  t->vInteger = Col;
  return t;
}

TPruvToken *TPruvTokenList::AddRow(int32_t Row, bool Absolute, TPruvTokenPos Pos) {
  TPruvToken *t = Add(Absolute ? xttAbsRow : xttRelRow, Pos);
  t->ValueType = xtvtInteger;
  t->vInteger = Row;
  return t;
}

TPruvToken *TPruvTokenList::AddR1C1Col(int32_t Col, bool Absolute) {
  TPruvToken *t = Add(Absolute ? xttR1C1AbsCol : xttR1C1RelCol, {});
  t->ValueType = xtvtInteger;
  t->vInteger = Col;
  return t;
}

TPruvToken *TPruvTokenList::AddR1C1Row(int32_t Row, bool Absolute) {
  TPruvToken *t = Add(Absolute ? xttR1C1AbsRow : xttR1C1RelRow, {});
  t->ValueType = xtvtInteger;
  t->vInteger = Row;
  return t;
}

TPruvToken *TPruvTokenList::AddConstLogical(bool Value, TPruvTokenPos Pos) {
  // The value lives in the token type, so ValueType stays xtvtNone.
  return Add(Value ? xttConstLogicalTrue : xttConstLogicalFalse, Pos);
}

TPruvToken *TPruvTokenList::AddConstNumber(double Value, TPruvTokenPos Pos) {
  TPruvToken *t = Add(xttConstNumber, Pos);
  t->ValueType = xtvtFloat;
  t->vFloat = Value;
  return t;
}

TPruvToken *TPruvTokenList::AddStringVal(TPruvTokenType TokenType, const String &Text, TPruvTokenPos Pos) {
  TPruvToken *t = Add(TokenType, Pos);
  t->ValueType = xtvtString;
  t->vStr = Text;
  return t;
}

TPruvToken *TPruvTokenList::AddTableEnd() {
  return Add(xttRSqBracket, {});
}

TPruvToken *TPruvTokenList::AddUnknown(Char C) {
  TPruvToken *t = Add(xttNone, {});
  t->ValueType = xtvtChar;
  t->vChar = C;
  return t;
}

TPruvToken *TPruvTokenList::AddSpace(int32_t Count, bool IsWhitespace) {
  TPruvToken *t = Add(IsWhitespace ? xttWhitespace : xttSpace, {});
  t->ValueType = xtvtInteger;
  t->vInteger = Count;
  return t;
}

String TokenAsString(const TPruvToken &Token) {
  return Token.vStr;
}

static String NumText(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return Latin1ToString(buf);
}

static String IntText(int64_t v) {
  return Latin1ToString(std::to_string(v));
}

std::vector<String> TPruvTokenList::Dump() const {
  // Indexed by the distance from xttComma, and ops below by the distance from xttOpHat. Both must
  // follow the order of TPruvTokenType: xttLPar is 5 after xttComma and so picks "(". A token type
  // inserted in either range needs an entry at the same place.
  static const char16_t *const fixed[] = {u"[arg sep]", u":", u";", u"_DUMP_ERROR_", u"!", u"(", u")",
                                          u"[",         u"]", u"'"};
  static const char16_t *const ops[] = {u"[op] ^",  u"[op] *",  u"[op] /", u"[op] +",  u"[op] -",          u"[op] u-",
                                        u"[op] u+", u"[op] &",  u"[op] =", u"[op] <>", u"[op] <",          u"[op] <=",
                                        u"[op] >",  u"[op] >=", u"[op] %", u"[op] :",  u"[op] {Intersect}"};
  std::vector<String> lines;
  for (const TPruvToken &t : FItems) {
    String s;
    switch (t.TokenType) {
      case xttWhitespace:
        s = u"[WS] \"" + IntText(t.vInteger) + u"\"";
        break;
      case xttComma:
      case xttColon:
      case xttSemicolon:
      case xttSpaceOp:
      case xttExclamation:
      case xttLPar:
      case xttRPar:
      case xttLSqBracket:
      case xttRSqBracket:
      case xttAphostrophe:
        s = fixed[t.TokenType - xttComma];
        break;
      case xttSpace:
        s = u"[space * " + IntText(t.vInteger) + u"]";
        break;
      case xttConstErrNull:
      case xttConstErrDiv0:
      case xttConstErrValue:
      case xttConstErrRef:
      case xttConstErrName:
      case xttConstErrNum:
      case xttConstErrNA:
      case xttConstErrGettingData:
        // The first error type reads entry 1 and the next one entry 2, so the error token types
        // must keep the order of that name table.
        s = SpxCellErrorNames[t.TokenType - xttConstErrNull + 1];
        break;
      case xttConstLogicalTrue:
        s = u"[bool] TRUE";
        break;
      case xttConstLogicalFalse:
        s = u"[bool] FALSE";
        break;
      case xttConstString:
        s = u"[const] " + t.vStr;
        break;
      case xttConstArrayBegin:
        s = u"[array] {";
        break;
      case xttConstArrayEnd:
        s = u"[array] }";
        break;
      case xttConstNumber:
        s = u"[const num] " + NumText(t.vFloat);
        break;
      case xttRelRow:
        // Rows count from 0 in the token and from 1 in the text. Widening to 64 bits first keeps
        // the +1 from overflowing at the largest row number.
        s = u"[row] " + IntText(int64_t(t.vInteger) + 1);
        break;
      case xttAbsRow:
        s = u"[row] $" + IntText(int64_t(t.vInteger) + 1);
        break;
      case xttR1C1RelCol:
        s = u"[col] C[" + IntText(t.vInteger) + u"]";
        break;
      case xttR1C1AbsCol:
        s = u"[col] C" + IntText(t.vInteger);
        break;
      case xttR1C1RelRow:
        s = u"[row] R[" + IntText(t.vInteger) + u"]";
        break;
      case xttR1C1AbsRow:
        s = u"[row] R" + IntText(t.vInteger);
        break;
      case xttName:
        s = u"[name] " + t.vStr;
        break;
      case xttFuncName:
        s = u"[function] " + t.vStr + u"(";
        break;
      case xttSheetName:
        s = u"[sheet name] " + t.vStr;
        break;
      case xttWorkbookName:
        s = u"[workbook name] " + t.vStr;
        break;
      case xttTable:
        s = u"[table] " + t.vStr;
        break;
      case xttTableCol:
        s = u"[table col] " + t.vStr;
        break;
      case xttTableSpecial:
        s = u"[table special] " + t.vStr;
        break;
      default:
        if (t.TokenType >= xttOpHat && t.TokenType <= xttOpISect)
          s = ops[t.TokenType - xttOpHat];
        else
          s = u"_DUMP_ERROR_";
        break;
    }
    lines.push_back(s);
  }
  return lines;
}

// ---- Token code ------------------------------------------------------------------------------

const std::vector<int32_t> &G_PruvPtgsSize() {
  static const std::vector<int32_t> sizes = [] {
    // One entry for each possible byte, so a code read from a formula can be used as an index
    // without a range check. Codes not set below stay at -1.
    std::vector<int32_t> s(256, -1);
    // The spreadsheet's own layout below 128, in its reference, value and array classes.
    const std::pair<int, int> base[] = {{1, 5},  {2, 5},  {3, 1},  {4, 1},  {5, 1},  {6, 1},  {7, 1},  {8, 1},  {9, 1},
                                        {10, 1}, {11, 1}, {12, 1}, {13, 1}, {14, 1}, {15, 1}, {16, 1}, {17, 1}, {18, 1},
                                        {19, 1}, {20, 1}, {21, 1}, {22, 1}, {28, 2}, {29, 2}, {30, 3}, {31, 9}};
    for (auto [code, size] : base) s[static_cast<size_t>(code)] = size;
    const std::pair<int, int> classed[] = {{0x20, 8}, {0x21, 3}, {0x22, 4},  {0x23, 5}, {0x24, 5}, {0x25, 9}, {0x26, 7},
                                           {0x27, 7}, {0x28, 7}, {0x29, 3},  {0x2A, 5}, {0x2B, 9}, {0x2C, 5}, {0x2D, 9},
                                           {0x39, 7}, {0x3A, 7}, {0x3B, 11}, {0x3C, 7}, {0x3D, 11}};
    // Each code is entered three times, 0x20 apart: 0x24 also fills 0x44 and 0x64. The highest,
    // 0x3D, ends at 0x7D, so the codes from 128 up are not touched.
    for (auto [code, size] : classed)
      for (int cls = 0; cls < 3; ++cls) s[static_cast<size_t>(code + cls * 0x20)] = size;
    // This engine's own codes.
    const std::pair<int, int> own[] = {{128, 7},  {129, 3},  {130, 4},  {131, 3},  {132, 7},  {134, 13}, {137, 5},
                                       {160, 2},  {162, 8},  {163, 9},  {164, 10}, {165, 11}, {166, 14}, {167, 15},
                                       {168, 16}, {169, 17}, {176, 8},  {177, 9},  {178, 14}, {179, 15}, {184, 7},
                                       {186, 14}, {187, 7},  {188, 19}, {189, 18}, {190, 16}, {241, 1}};
    // Sizes include the code byte: ptgRef has 1 byte of code, 4 of row and 2 of column, 7 in all,
    // and ptgArea holds two such corners, 13 in all. ptgStr, ptgUserFunc and ptgNameStr depend on
    // their text and stay at -1; PtgsTokenSize works them out.
    for (auto [code, size] : own) s[static_cast<size_t>(code)] = size;
    return s;
  }();
  return sizes;
}

int32_t PtgsTokenSize(const uint8_t *P, size_t Avail) {
  if (Avail == 0) return -1;
  int32_t size;
  switch (P[0]) {
    case ptgRefErr:
      size = 7;
      break;
    case ptgAreaErr:
      size = 13;
      break;
    case ptgStr:
      if (Avail < 3) return -1;
      // The length counts UTF-16 units, so a text of 5 units takes 3 + 10 = 13 bytes. The test
      // above makes sure that both length bytes can be read.
      size = 3 + 2 * PtgsGet16(P + 1);
      break;
    case ptgUserFunc:
    case ptgNameStr:
      if (Avail < 4) return -1;
      // One more byte stands between the code and the length here, so the length starts at P + 2
      // and the fixed part is 4 bytes.
      size = 4 + 2 * PtgsGet16(P + 2);
      break;
    default:
      if (P[0] < 128) {
        // Below 128 only the operators and constants this engine writes are code.
        if ((P[0] >= 3 && P[0] <= 21) || P[0] == 28 || P[0] == 29 || P[0] == 31) {
          size = G_PruvPtgsSize()[P[0]];
          // In this engine's code ptgIsect takes one byte more than the table says, so the table
          // value is replaced. Writer and reader must both keep to 2, or every token after it
          // would be read at the wrong place.
          if (P[0] == ptgIsect) size = 2;
        } else {
          return -1;
        }
      } else {
        size = G_PruvPtgsSize()[P[0]];
      }
      break;
  }
  // Catches the -1 of the table as well as a token longer than the bytes left. A caller that
  // advances by the result therefore moves forward and never beyond the end.
  if (size <= 0 || static_cast<size_t>(size) > Avail) return -1;
  return size;
}

// Puts the bytes together by shifting, so the result does not depend on the byte order of the
// machine, and copies the bits because a cast would convert the number. The caller must make sure
// that 8 bytes are there.
double PtgsGetDouble(const uint8_t *p) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(p[i]) << (8 * i);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// The inverse of PtgsGetDouble, lowest byte first: 1.0 is written as six zero bytes, then 0xF0 and
// 0x3F. The bits are stored as they are, so nothing is rounded.
void PtgsPutDouble(TPruvPtgs &b, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof v);
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

}  // namespace kdn
