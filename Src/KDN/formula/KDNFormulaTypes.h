#pragma once
// The spreadsheet function table, the token records of the formula tokenizer and the codes of
// the compact token code that the encoder writes and the evaluator reads.
#include <cstdint>
#include <memory>
#include <vector>

#include "formula/KDNTablon.h"
#include "rtl/Types.h"

namespace kdn {

// ---- Function table --------------------------------------------------------------------------

enum TPruvExcelFuncType : uint8_t { xeftNormal, xeftArray };
enum TPruvExcelFuncArgType : uint8_t { xefatNone, xefatRef, xefatArea, xefatRange, xefatValue };

struct TPruvExcelFuncArgs {
  int32_t FuncId;
  int32_t ArgCount;
  TPruvExcelFuncArgType Result;
  TPruvExcelFuncArgType Args[11];
};
using PPruvExcelFuncArgs = const TPruvExcelFuncArgs *;

struct TSpxFuncData {
  TPruvExcelFuncType Type_;
  PPruvExcelFuncArgs Args;
  int32_t Id;
  int32_t Min;
  int32_t Max;  // 254: any number up to 254
  const char *Name;
};
using PSpxFuncData = const TSpxFuncData *;

// The ids of the function table by name (fnSUM, fnSTDEV_S for STDEV.S ...).
enum TSpxFuncId : int32_t {
#define SPX_FUNC(AType, AId, AMin, AMax, AName, AIdent) fn##AIdent = AId,
#include "formula/KDNFormulaFuncTable.inc"
#undef SPX_FUNC
};

constexpr int SpxFuncTableCount = 327;
constexpr int SpxFuncIdCount = 873;  // ids 0..872
extern const TSpxFuncData SpxFuncTable[SpxFuncTableCount];

// Function names by id, looked up case-insensitively.
class TPruvExcelFuncNames {
 public:
  TPruvExcelFuncNames();
  int32_t Count() const { return SpxFuncIdCount; }
  // The function id of a name, -1 when absent.
  int32_t FindId(StringView Name) const;
  // The name of an id (empty for a gap); an id outside 0..872 raises the list index error.
  String FindName(int32_t Id) const;
  // The row of an id, nullptr for a gap.
  PSpxFuncData GetItems(int32_t Index) const;
  // Min of the id's row; raises "Unknown function id \"%d\"" for an id without a row.
  int32_t ArgCount(int32_t Id) const;
  bool ArgCount(int32_t Id, int32_t &Min, int32_t &Max) const;
  bool FixedArgs(int32_t Id) const;

 private:
  PSpxFuncData Row(int32_t Id) const;
  PSpxFuncData FRows[SpxFuncIdCount] = {};
};

// The process-wide function table, built on first use.
const TPruvExcelFuncNames &G_PruvExcelFuncNames();

// ---- Tokens of the tokenizer -----------------------------------------------------------------

enum TPruvTokenType : uint8_t {
  xttNone,
  xttWhitespace,
  xttComma,
  xttColon,
  xttSemicolon,
  xttSpaceOp,
  xttExclamation,
  xttLPar,
  xttRPar,
  xttLSqBracket,
  xttRSqBracket,
  xttAphostrophe,
  xttSpace,
  xttConstErrNull,
  xttConstErrDiv0,
  xttConstErrValue,
  xttConstErrRef,
  xttConstErrName,
  xttConstErrNum,
  xttConstErrNA,
  xttConstErrGettingData,
  xttConstLogicalTrue,
  xttConstLogicalFalse,
  xttConstString,
  xttConstArrayBegin,
  xttConstArrayEnd,
  xttConstNumber,
  xttOpHat,
  xttOpMult,
  xttOpDiv,
  xttOpPlus,
  xttOpMinus,
  xttOpUMinus,
  xttOpUPlus,
  xttOpAmp,
  xttOpEqual,
  xttOpNotEqual,
  xttOpLess,
  xttOpLessEqual,
  xttOpGreater,
  xttOpGreaterEqual,
  xttOpPercent,
  xttOpRange,
  xttOpISect,
  xttRelCol,
  xttAbsCol,
  xttRelRow,
  xttAbsRow,
  xttR1C1RelCol,
  xttR1C1AbsCol,
  xttR1C1RelRow,
  xttR1C1AbsRow,
  xttName,
  xttFuncName,
  xttSheetName,
  xttWorkbookName,
  xttTable,
  xttTableCol,
  xttTableSpecial
};

enum TPruvTokenValType : uint8_t {
  xtvtNone,
  xtvtInteger,
  xtvtFloat,
  xtvtChar,
  xtvtString,
  xtvtIdetifier,
  xtvtTokenList
};

struct TPruvTokenPos {
  uint16_t P1 = 0, P2 = 0;
};

struct TPruvToken {
  TPruvTokenPos Pos;
  TPruvTokenType TokenType = xttNone;
  TPruvTokenValType ValueType = xtvtNone;
  int32_t vInteger = 0;
  double vFloat = 0;
  Char vChar = 0;
  String vStr;
};
using PPruvToken = TPruvToken *;

// The tokens of one formula, in order; owns them.
class TPruvTokenList {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TPruvToken *Items(int Index);
  const TPruvToken *Items(int Index) const;
  TPruvToken *Last() { return FItems.empty() ? nullptr : &FItems.back(); }
  // The type of the last token that is not a blank run; xttNone when there is none.
  TPruvTokenType LastTokenType() const;
  // The type of the first token after Index that is not a blank run; xttNone when none follows.
  TPruvTokenType NextTokenType(int Index) const;

  TPruvToken *Add(TPruvTokenType TokenType, TPruvTokenPos Pos);
  TPruvToken *AddCol(int32_t Col, bool Absolute, TPruvTokenPos Pos);
  TPruvToken *AddRow(int32_t Row, bool Absolute, TPruvTokenPos Pos);
  TPruvToken *AddR1C1Col(int32_t Col, bool Absolute);
  TPruvToken *AddR1C1Row(int32_t Row, bool Absolute);
  TPruvToken *AddConstLogical(bool Value, TPruvTokenPos Pos);
  TPruvToken *AddConstNumber(double Value, TPruvTokenPos Pos);
  TPruvToken *AddStringVal(TPruvTokenType TokenType, const String &Text, TPruvTokenPos Pos);
  TPruvToken *AddConstString(const String &Text, TPruvTokenPos Pos) { return AddStringVal(xttConstString, Text, Pos); }
  TPruvToken *AddName(const String &Text, TPruvTokenPos Pos) { return AddStringVal(xttName, Text, Pos); }
  TPruvToken *AddSheetName(const String &Text, TPruvTokenPos Pos) { return AddStringVal(xttSheetName, Text, Pos); }
  TPruvToken *AddWorkbookName(const String &Text, TPruvTokenPos Pos) {
    return AddStringVal(xttWorkbookName, Text, Pos);
  }
  TPruvToken *AddTableCol(const String &Text, TPruvTokenPos Pos) { return AddStringVal(xttTableCol, Text, Pos); }
  TPruvToken *AddTableSpecial(const String &Text, TPruvTokenPos Pos) {
    return AddStringVal(xttTableSpecial, Text, Pos);
  }
  TPruvToken *AddTableEnd();
  TPruvToken *AddUnknown(Char C);
  TPruvToken *AddSpace(int32_t Count, bool IsWhitespace);

  // Drops the tokens from ACount on (a rule that did not match gives its tokens back).
  void Truncate(int ACount) {
    if (ACount >= 0 && ACount < Count()) FItems.resize(static_cast<size_t>(ACount));
  }

  int32_t GetAsInteger(int Index) const { return Items(Index)->vInteger; }
  double GetAsFloat(int Index) const { return Items(Index)->vFloat; }
  Char GetAsChar(int Index) const { return Items(Index)->vChar; }
  String GetAsString(int Index) const { return Items(Index)->vStr; }

  // One diagnostic line per token.
  std::vector<String> Dump() const;

 private:
  std::vector<TPruvToken> FItems;
};

String TokenAsString(const TPruvToken &Token);

// ---- Token code ------------------------------------------------------------------------------
// A formula compiles to a byte string without a header: each token is its code byte followed by
// its fields, little-endian, without padding. Columns are 16 bits with bit 15 for "$", rows 32
// bits with bit 31 for "$"; text is its length in UTF-16 units followed by the units.

using TPruvPtgs = std::vector<uint8_t>;

enum : uint8_t {
  ptgAdd = 3,
  ptgSub = 4,
  ptgMul = 5,
  ptgDiv = 6,
  ptgPower = 7,
  ptgConcat = 8,
  ptgLT = 9,
  ptgLE = 10,
  ptgEQ = 11,
  ptgGE = 12,
  ptgGT = 13,
  ptgNE = 14,
  ptgIsect = 15,
  ptgUnion = 16,
  ptgRange = 17,
  ptgUPlus = 18,
  ptgUMinus = 19,
  ptgPercent = 20,
  ptgParen = 21,
  ptgErr = 28,
  ptgBool = 29,
  ptgNum = 31,
  ptgArray = 128,
  ptgFunc = 129,
  ptgFuncVar = 130,
  ptgName = 131,
  ptgRef = 132,
  ptgArea = 134,
  ptgRefErr = 135,
  ptgAreaErr = 136,
  ptgInt = 137,
  ptgStr = 138,
  ptgWS = 160,
  ptgRef1d = 162,
  ptgRef3d = 163,
  ptgXRef1d = 164,
  ptgXRef3d = 165,
  ptgArea1d = 166,
  ptgArea3d = 167,
  ptgXArea1d = 168,
  ptgXArea3d = 169,
  ptgRef1dError = 176,
  ptgRef3dError = 177,
  ptgArea1dError = 178,
  ptgArea3dError = 179,
  ptgArrayChildFmla = 184,
  ptgDataTableFmla = 186,
  ptgDataTableChildFmla = 187,
  ptgTable = 188,
  ptgTableCol = 189,
  ptgTableSpecial = 190,
  ptgListSep = 240,
  ptgMissArg = 241,
  ptgUserFunc = 242,
  ptgNameStr = 243,
  // Only on the encoder's operator stack.
  ptgRPar = 161
};

enum TPruvTableSpecialSpecifier : uint8_t { xtssNone, xtssAll, xtssData, xtssHeaders, xtssTotals, xtssThisRow };

constexpr uint16_t PtgColAbsBit = 0x8000;
constexpr uint32_t PtgRowAbsBit = 0x80000000u;

// Size of a token in bytes by its code; -1 for codes of variable or unknown size. For codes below
// 128 it holds the spreadsheet's own binary layout (declared for conversions, not read here).
const std::vector<int32_t> &G_PruvPtgsSize();

// The size of the token at P (Avail bytes left), or -1 when the code is unknown or the token is
// cut off. Shared by the encoder's writer and the evaluator's reader.
int32_t PtgsTokenSize(const uint8_t *P, size_t Avail);

// Little-endian field access.
inline uint16_t PtgsGet16(const uint8_t *p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t PtgsGet32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
double PtgsGetDouble(const uint8_t *p);
inline void PtgsPut8(TPruvPtgs &b, uint8_t v) {
  b.push_back(v);
}
inline void PtgsPut16(TPruvPtgs &b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PtgsPut32(TPruvPtgs &b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PtgsPutDouble(TPruvPtgs &b, double v);

}  // namespace kdn
