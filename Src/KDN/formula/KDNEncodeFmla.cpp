/*
 * Turns formula text into postfix token code that can be run from left to right on a stack. Tokens
 * are read once: operands go straight to FPostfix, while operators wait on FStack until an
 * operator of equal or lower precedence, a closing bracket or the end moves them out. FPStack
 * holds the stack positions of the groups still open, so that separators and closing brackets find
 * theirs. Encode resets this shared state, runs the loop and joins the tokens into one byte
 * string, and PruvEncodeFormula judges success by the size and the count of new errors.
 */
#include "formula/KDNEncodeFmla.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "formula/KDNTablon.h"
#include "formula/KDNTokenizer.h"
#include "foundation/KDNErrors.h"
#include "rtl/Exception.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

bool IsGroupOpener(uint8_t code) {
  return code == ptgParen || code == ptgArray || code == ptgFunc || code == ptgFuncVar || code == ptgUserFunc;
}

// Codes whose result is a reference, which lets AddPostfix read a comma as a union. ptgUnion is
// listed itself, so that in "(A1,B1,C1)" the union of A1 and B1 can be joined with C1.
bool IsReferenceCode(uint8_t code) {
  return code == ptgIsect || code == ptgUnion || code == ptgRange || code == ptgParen || code == ptgRef ||
         code == ptgArea || code == ptgRefErr || code == ptgAreaErr || (code >= 162 && code <= 169) ||
         (code >= 176 && code <= 179);
}

bool IsBlankToken(TPruvTokenType t) {
  return t == xttWhitespace || t == xttSpace;
}

bool IsRefToken(TPruvTokenType t) {
  return (t >= xttRelCol && t <= xttR1C1AbsRow) || t == xttSheetName || t == xttWorkbookName;
}

// A token that begins an operand, and one that ends one: two operands with no operator between
// them ("1..2" reads as 1. and .2) are no formula.
bool BeginsOperand(TPruvTokenType t) {
  return (t >= xttConstErrNull && t <= xttConstNumber && t != xttConstArrayEnd) || t == xttLPar || t == xttName ||
         t == xttFuncName || IsRefToken(t);
}

bool EndsOperand(TPruvTokenType t) {
  // A percent sign follows its operand, so after "5%" another operand is refused just as after
  // "5".
  return (t >= xttConstErrNull && t <= xttConstNumber && t != xttConstArrayBegin) || t == xttRPar || t == xttName ||
         t == xttOpPercent || IsRefToken(t);
}

std::string Hex2(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%.2X", v & 0xFF);
  return buf;
}

// Operator codes for the token types from "^" to "%".
constexpr uint8_t OperatorCodes[] = {ptgPower, ptgMul, ptgDiv, ptgAdd, ptgSub, ptgUMinus, ptgUPlus,  ptgConcat,
                                     ptgEQ,    ptgNE,  ptgLT,  ptgLE,  ptgGT,  ptgGE,     ptgPercent};

}  // namespace

TPruvFormulaEncoder::TPruvFormulaEncoder(TSpxManager *AManager) : FManager(AManager) {}

void TPruvFormulaEncoder::Error(int Number, const String &Text) {
  if (FManager && FManager->Errors()) FManager->Errors()->Error(Text, Number);
}

bool TPruvFormulaEncoder::NotEncoded() {
  Error(4006, FFormula);
  FDone = true;
  return false;
}

// Unary signs rank above the power operator: in "-2^2" the "^" (35) first moves the waiting minus
// (37) out, which gives (-2)^2, thus 4. The group codes rank lowest, but AddOperator stops at an
// open group before it compares precedences.
int32_t TPruvFormulaEncoder::Precedence(uint8_t Code) {
  switch (Code) {
    case ptgIsect:
    case ptgUnion:
    case ptgRange:
      return 38;
    case ptgUPlus:
    case ptgUMinus:
      return 37;
    case ptgPercent:
      return 36;
    case ptgPower:
      return 35;
    case ptgMul:
    case ptgDiv:
      return 34;
    case ptgAdd:
    case ptgSub:
      return 33;
    case ptgConcat:
      return 32;
    case ptgLT:
    case ptgLE:
    case ptgGE:
    case ptgGT:
      return 31;
    case ptgEQ:
    case ptgNE:
      return 30;
    case ptgListSep:
      return 6;
    case ptgTable:
      return 5;
    case ptgFuncVar:
      return 4;
    case ptgFunc:
    case ptgUserFunc:
      return 3;
    case ptgParen:
      return 2;
    case ptgArray:
      return 1;
    default:
      throw Exception("Unknown operator " + Hex2(Code));
  }
}

// A token made here takes the blanks seen since the last one and clears the count, so they are
// written once. The closing tokens are built by hand: they do not reach FPostfix and would lose
// the blanks.
TPruvFormulaEncoder::Ptg TPruvFormulaEncoder::AllocPtgs(uint8_t Id) {
  Ptg p;
  p.Bytes.push_back(Id);
  p.Blanks = FPendingBlanks;
  FPendingBlanks = 0;
  return p;
}

uint8_t TPruvFormulaEncoder::Peek() const {
  return FStack.empty() ? 0 : FStack.back().Bytes[0];
}

uint8_t TPruvFormulaEncoder::PPeek() const {
  return FPStack.empty() ? 0 : FStack[FPStack.back()].Bytes[0];
}

uint8_t TPruvFormulaEncoder::Last(int Index) const {
  if (Index < 1 || static_cast<size_t>(Index) > FPostfix.size()) return 0;
  return FPostfix[FPostfix.size() - static_cast<size_t>(Index)].Bytes[0];
}

TPruvTokenType TPruvFormulaEncoder::NextToken(int Index, int Offset) const {
  int i = Index + Offset;
  return (i >= 0 && i < FTokens->Count()) ? FTokens->Items(i)->TokenType : xttNone;
}

TPruvTokenType TPruvFormulaEncoder::NextNonBlank(int Index) const {
  for (int i = Index + 1; i < FTokens->Count(); ++i)
    if (!IsBlankToken(FTokens->Items(i)->TokenType)) return FTokens->Items(i)->TokenType;
  return xttNone;
}

void TPruvFormulaEncoder::AddPostfix(Ptg T) {
  // A list separator is not written as such. Inside a function or array it is dropped, because the
  // count in the group's own token replaces it; in plain parentheses or at top level it joins two
  // references, or records error 4018.
  if (T.Bytes[0] == ptgListSep) {
    uint8_t group = PPeek();
    if (group != 0 && group != ptgParen) return;  // an argument separator
    if (IsReferenceCode(Last(1)) && IsReferenceCode(Last(2))) {
      T.Bytes[0] = ptgUnion;
    } else {
      Error(4018, String());
      return;
    }
  }
  FPostfix.push_back(std::move(T));
}

// In "1+2*3" the "+" (33) waits, "*" (34) is stacked above it, and the end moves "*" and then "+",
// giving 1 2 3 * +. In "2*3+1" the "+" moves the "*" out first.
void TPruvFormulaEncoder::AddOperator(Ptg T) {
  uint8_t code = T.Bytes[0];
  if (code == ptgRPar) {
    CloseGroup();
    return;
  }
  bool opener = IsGroupOpener(code);
  // A sign in front of its operand must not move anything: in "--3" the second minus would
  // otherwise send the first to the postfix before the 3 it applies to.
  if (code != ptgUPlus && code != ptgUMinus && !FStack.empty()) {
    // 100 lies above every value Precedence returns, so an opening group moves nothing: in
    // "2*(3+4)" the "*" has to wait for the whole group.
    int32_t prec = opener ? 100 : Precedence(code);
    while (!FStack.empty()) {
      // Open groups stay on the stack until their closing parenthesis.
      if (!FPStack.empty() && FPStack.back() == FStack.size() - 1) break;
      uint8_t top = FStack.back().Bytes[0];
      // Equal precedence is moved out too, so operators group from the left: "8-3-2" becomes 8 3 -
      // 2 -, thus 3, and "2^3^2" gives 64.
      if (Precedence(top) < prec) break;
      Ptg moved = std::move(FStack.back());
      FStack.pop_back();
      AddPostfix(std::move(moved));
    }
  }
  FStack.push_back(std::move(T));
  if (opener) FPStack.push_back(FStack.size() - 1);
}

// Moves the operators of the innermost group to the postfix, then the group's own token.
void TPruvFormulaEncoder::CloseGroup() {
  // FPStack still names this group while its operators are moved, so AddPostfix sees which group a
  // separator belongs to. If FPStack were popped earlier, argument separators could be taken for
  // unions.
  while (!FStack.empty() && !(FPStack.size() && FPStack.back() == FStack.size() - 1)) {
    Ptg moved = std::move(FStack.back());
    FStack.pop_back();
    AddPostfix(std::move(moved));
  }
  if (FStack.empty()) return;  // a ")" without its "(": nothing to close
  Ptg group = std::move(FStack.back());
  FStack.pop_back();
  FPStack.pop_back();
  uint8_t code = group.Bytes[0];
  const bool known = code == ptgFunc || code == ptgFuncVar;
  if (known && (group.ArgCount < group.MinCount || group.ArgCount > group.MaxCount)) {
    // A function written with an argument count it does not take is not compiled.
    const bool tooFew = group.ArgCount < group.MinCount;
    // The message shows the limit that was missed: one argument for a function that needs two
    // gives its name followed by "(2)". The token is written all the same.
    Error(tooFew ? 4020 : 4021,
          group.Name + u"(" + Latin1ToString(std::to_string(tooFew ? group.MinCount : group.MaxCount)) + u")");
  }
  if (code == ptgFunc && group.ArgCount != group.MinCount) {
    // Written with its real count, so that evaluating it anyway stays consistent.
    int32_t id = PtgsGet16(group.Bytes.data() + 1);
    group.Bytes.clear();
    group.Bytes.push_back(ptgFuncVar);
    PtgsPut8(group.Bytes, static_cast<uint8_t>(group.ArgCount > 255 ? 255 : group.ArgCount));
    PtgsPut16(group.Bytes, static_cast<uint16_t>(id));
  } else if (code == ptgFuncVar) {
    // ParseToken wrote 0 or 1 here as a placeholder, as the real count is known only now. It is
    // held at 255 because the field is one byte, where 300 would wrap to 44.
    group.Bytes[1] = static_cast<uint8_t>(group.ArgCount > 255 ? 255 : group.ArgCount);
  } else if (code == ptgUserFunc) {
    group.Bytes[1] = static_cast<uint8_t>(group.ArgCount > 255 ? 255 : group.ArgCount);
  } else if (code == ptgArray) {
    FinishArray(group);
  }
  FPostfix.push_back(std::move(group));
}

void TPruvFormulaEncoder::FinishArray(Ptg &AGroup) {
  // For "{1,2;3,4}" the item count grows from 1 to 4 and the rows from 1 to 2, so there are 4 / 2
  // = 2 columns. An empty array has 0 rows and must not reach the division.
  int32_t rows = AGroup.Rows;
  int32_t cols = 0;
  if (rows > 0) {
    if (AGroup.ArgCount % rows != 0) Error(4022, String());
    cols = AGroup.ArgCount / rows;
  }
  AGroup.Bytes.resize(1);
  PtgsPut16(AGroup.Bytes, static_cast<uint16_t>(cols));
  PtgsPut32(AGroup.Bytes, static_cast<uint32_t>(rows));
}

// Reads the prefixes in the order workbook, sheet, second sheet, "!", then matches the longest
// reference that fits and moves Index past all of it. A sheet that is not found records error
// 4016, yet the reference is still written.
bool TPruvFormulaEncoder::AddCellRef(int &Index) {
  int count = FTokens->Count();
  int i = Index;
  int sheets = 0;  // 0 none, 1 one sheet, 2 a range of sheets
  int32_t sheet1 = 0, sheet2 = 0;
  if (FTokens->Items(i)->TokenType == xttWorkbookName) {
    String book = FTokens->Items(i)->vStr;
    if (book != u"0") return NotEncoded();
    ++i;
  }
  if (i < count && FTokens->Items(i)->TokenType == xttSheetName) {
    sheet1 = FManager ? FManager->FindBookmark(FTokens->Items(i)->vStr) : 0;
    if (sheet1 < 0) Error(4016, FTokens->Items(i)->vStr);
    sheets = 1;
    ++i;
    if (i + 1 < count && FTokens->Items(i)->TokenType == xttColon && FTokens->Items(i + 1)->TokenType == xttSheetName) {
      sheet2 = FManager ? FManager->FindBookmark(FTokens->Items(i + 1)->vStr) : 0;
      if (sheet2 < 0) Error(4016, FTokens->Items(i + 1)->vStr);
      sheets = 2;
      i += 2;
    }
    if (i < count && FTokens->Items(i)->TokenType == xttExclamation) ++i;
  }
  // Past the end this gives xttNone, so the patterns below can look four tokens ahead without a
  // bounds check of their own.
  auto type = [&](int k) { return k < count ? FTokens->Items(k)->TokenType : xttNone; };
  auto isCol = [](TPruvTokenType t) { return t == xttRelCol || t == xttAbsCol; };
  auto isRow = [](TPruvTokenType t) { return t == xttRelRow || t == xttAbsRow; };
  auto colOf = [&](int k) {
    const TPruvToken *t = FTokens->Items(k);
    return static_cast<uint16_t>((t->vInteger & 0x3FFF) | (t->TokenType == xttAbsCol ? PtgColAbsBit : 0));
  };
  auto rowOf = [&](int k) {
    const TPruvToken *t = FTokens->Items(k);
    return static_cast<uint32_t>((static_cast<uint32_t>(t->vInteger) & 0x7FFFFFFF) |
                                 (t->TokenType == xttAbsRow ? PtgRowAbsBit : 0));
  };
  // Sheet numbers go after the coordinates, so a reference with a sheet keeps its row and column
  // at the same offsets as one without.
  auto putSheets = [&](Ptg &p) {
    if (sheets >= 1) PtgsPut8(p.Bytes, static_cast<uint8_t>(sheet1));
    if (sheets == 2) PtgsPut8(p.Bytes, static_cast<uint8_t>(sheet2));
  };
  const uint8_t cellCode = sheets == 0 ? ptgRef : (sheets == 1 ? ptgRef1d : ptgRef3d);
  const uint8_t areaCode = sheets == 0 ? ptgArea : (sheets == 1 ? ptgArea1d : ptgArea3d);
  // Rows lie at bytes 1 and 5, columns at 9 and 11. DoEvaluate reads these offsets, so the order
  // must change in both places or in neither.
  auto area = [&](uint32_t r1, uint32_t r2, uint16_t c1, uint16_t c2) {
    Ptg p = AllocPtgs(areaCode);
    PtgsPut32(p.Bytes, r1);
    PtgsPut32(p.Bytes, r2);
    PtgsPut16(p.Bytes, c1);
    PtgsPut16(p.Bytes, c2);
    putSheets(p);
    AddOperand(std::move(p));
  };

  TPruvTokenType t0 = type(i);
  if (isCol(t0) && type(i + 1) == xttColon && isCol(type(i + 2))) {
    area(0, 65535, colOf(i), colOf(i + 2));
    Index = i + 3;
  } else if (isRow(t0) && type(i + 1) == xttColon && isRow(type(i + 2))) {
    area(rowOf(i), rowOf(i + 2), 0, 255);
    Index = i + 3;
  } else if (isCol(t0) && isRow(type(i + 1))) {
    if (type(i + 2) == xttColon && isCol(type(i + 3)) && isRow(type(i + 4))) {
      area(rowOf(i + 1), rowOf(i + 4), colOf(i), colOf(i + 3));
      Index = i + 5;
    } else {
      Ptg p = AllocPtgs(cellCode);
      PtgsPut32(p.Bytes, rowOf(i + 1));
      PtgsPut16(p.Bytes, colOf(i));
      putSheets(p);
      AddOperand(std::move(p));
      Index = i + 2;  // a following ":" is the range operator
    }
  } else if (isCol(t0) || isRow(t0)) {
    Index = i + 1;  // a lone column or row makes no reference
  } else if (t0 >= xttR1C1RelCol && t0 <= xttR1C1AbsRow) {
    while (i < count && (type(i) >= xttR1C1RelCol && type(i) <= xttR1C1AbsRow)) ++i;
    Index = i;
  } else if (sheets > 0 && t0 >= xttConstErrNull && t0 <= xttConstErrGettingData) {
    Ptg p = AllocPtgs(ptgRef1dError);
    // The zeros fill the row and column fields, which puts the error number at byte 7, where
    // DoEvaluate reads it.
    PtgsPut32(p.Bytes, 0);
    PtgsPut16(p.Bytes, 0);
    PtgsPut8(p.Bytes, static_cast<uint8_t>(t0 - xttConstErrNull + 1));
    AddOperand(std::move(p));
    Index = i + 1;
  } else if (sheets > 0 && t0 == xttName) {
    int32_t id = FManager ? FManager->FindBookmark(FTokens->Items(i)->vStr) : 0;
    if (id < 0) {
      Error(4016, FTokens->Items(i)->vStr);
      id = 0;
    }
    Ptg p = AllocPtgs(ptgName);
    PtgsPut16(p.Bytes, static_cast<uint16_t>(id));
    AddOperand(std::move(p));
    Index = i + 1;
  } else if (sheets > 0 || i > Index) {
    // A prefix before what is no reference (a function call, a table, nothing): text the
    // tokenizer let through that makes no formula.
    return NotEncoded();
  } else {
    Index = i + 1;
  }
  return true;
}

// Handles one token, or the whole run that makes a reference, and moves Index past it; false ends
// the loop. Blanks return early and leave FPrevToken alone, so the checks for neighbouring
// operands and omitted arguments look through them.
bool TPruvFormulaEncoder::ParseToken(int &Index) {
  const TPruvToken *tok = FTokens->Items(Index);
  TPruvTokenType tt = tok->TokenType;
  if (BeginsOperand(tt) && EndsOperand(FPrevToken)) return NotEncoded();
  switch (tt) {
    case xttWhitespace: {
      Ptg p = AllocPtgs(ptgWS);
      PtgsPut8(p.Bytes, static_cast<uint8_t>(tok->vInteger > 255 ? 255 : tok->vInteger));
      AddOperand(std::move(p));
      ++Index;
      return true;
    }
    case xttSpace:
      FPendingBlanks = tok->vInteger;
      ++Index;
      return true;
    case xttComma: {
      uint8_t group = PPeek();
      bool inFunc = group == ptgFunc || group == ptgFuncVar || group == ptgUserFunc;
      // The count began at 1 with the function name or brace, and each comma adds one. "IF(A1,,2)"
      // ends at 3, and the empty second place gets a ptgMissArg, so that evaluation finds three
      // values on the stack.
      if (inFunc || group == ptgArray) ++FStack[FPStack.back()].ArgCount;
      AddOperator(AllocPtgs(ptgListSep));
      // An argument left out between two separators, or before the first one.
      if (inFunc && (FPrevToken == xttComma || FPrevToken == xttFuncName)) AddOperand(AllocPtgs(ptgMissArg));
      break;
    }
    case xttColon:
    case xttOpRange:
      AddOperator(AllocPtgs(ptgRange));
      break;
    case xttSemicolon:
      if (PPeek() == ptgArray) {
        // The reference g must not be used after AddOperator, which can make FStack grow and move
        // its entries.
        Ptg &g = FStack[FPStack.back()];
        ++g.ArgCount;
        ++g.Rows;
        AddOperator(AllocPtgs(ptgListSep));
        if (FPrevToken == xttSemicolon) AddOperand(AllocPtgs(ptgMissArg));
      } else {
        AddOperator(AllocPtgs(ptgListSep));
      }
      break;
    case xttLPar:
      AddOperator(AllocPtgs(ptgParen));
      break;
    case xttRPar: {
      uint8_t group = PPeek();
      bool inFunc = group == ptgFunc || group == ptgFuncVar || group == ptgUserFunc;
      if (inFunc && FPrevToken == xttComma) AddOperand(AllocPtgs(ptgMissArg));
      Ptg close;
      close.Bytes.push_back(ptgRPar);
      AddOperator(std::move(close));
      break;
    }
    case xttExclamation:
    case xttLSqBracket:
    case xttRSqBracket:
    case xttAphostrophe:
      break;
    case xttConstErrNull:
    case xttConstErrDiv0:
    case xttConstErrValue:
    case xttConstErrRef:
    case xttConstErrName:
    case xttConstErrNum:
    case xttConstErrNA:
    case xttConstErrGettingData: {
      Ptg p = AllocPtgs(ptgErr);
      // The number is the distance from xttConstErrNull plus 1, and DoEvaluate casts it straight
      // to TSpxCellError, so the token types and that enumeration must keep the same order.
      PtgsPut8(p.Bytes, static_cast<uint8_t>(tt - xttConstErrNull + 1));
      AddOperand(std::move(p));
      break;
    }
    case xttConstLogicalTrue:
    case xttConstLogicalFalse: {
      Ptg p = AllocPtgs(ptgBool);
      PtgsPut8(p.Bytes, tt == xttConstLogicalTrue ? 1 : 0);
      AddOperand(std::move(p));
      break;
    }
    case xttConstString: {
      if (tok->vStr.size() > 0xFFFF) {
        Error(4006, FFormula);
        FDone = true;
        return false;
      }
      Ptg p = AllocPtgs(ptgStr);
      PtgsPut16(p.Bytes, static_cast<uint16_t>(tok->vStr.size()));
      for (Char c : tok->vStr) PtgsPut16(p.Bytes, c);
      AddOperand(std::move(p));
      break;
    }
    case xttConstArrayBegin: {
      Ptg p = AllocPtgs(ptgArray);
      bool empty = NextNonBlank(Index) == xttConstArrayEnd;
      p.ArgCount = empty ? 0 : 1;
      p.Rows = empty ? 0 : 1;
      AddOperator(std::move(p));
      break;
    }
    case xttConstArrayEnd: {
      Ptg close;
      close.Bytes.push_back(ptgRPar);
      AddOperator(std::move(close));
      break;
    }
    case xttConstNumber: {
      double v = tok->vFloat;
      // Whole numbers in this range take the 4-byte form: 3 becomes ptgInt, while 2.5 and
      // 10000000000 become ptgNum. The range test also keeps the cast to int32_t defined.
      if (v == std::floor(v) && v >= -2147483646.0 && v <= 2147483647.0) {
        Ptg p = AllocPtgs(ptgInt);
        PtgsPut32(p.Bytes, static_cast<uint32_t>(static_cast<int32_t>(v)));
        AddOperand(std::move(p));
      } else {
        Ptg p = AllocPtgs(ptgNum);
        PtgsPutDouble(p.Bytes, v);
        AddOperand(std::move(p));
      }
      break;
    }
    case xttOpISect: {
      Ptg p = AllocPtgs(ptgIsect);
      PtgsPut8(p.Bytes, static_cast<uint8_t>(tok->vInteger > 255 ? 255 : tok->vInteger));
      AddOperator(std::move(p));
      break;
    }
    case xttRelCol:
    case xttAbsCol:
    case xttRelRow:
    case xttAbsRow:
    case xttR1C1RelCol:
    case xttR1C1AbsCol:
    case xttR1C1RelRow:
    case xttR1C1AbsRow:
    case xttSheetName:
    case xttWorkbookName:
      if (!AddCellRef(Index)) return false;
      FPrevToken = tt;
      return true;
    case xttName: {
      if (tok->vStr.size() > 0xFFFF) {
        Error(4006, FFormula);
        FDone = true;
        return false;
      }
      Ptg p = AllocPtgs(ptgNameStr);
      // The zero stands where ptgUserFunc has its argument count, so DoEvaluate reads both tokens
      // alike and a name takes no values off the stack.
      PtgsPut8(p.Bytes, 0);
      PtgsPut16(p.Bytes, static_cast<uint16_t>(tok->vStr.size()));
      for (Char c : tok->vStr) PtgsPut16(p.Bytes, c);
      AddOperand(std::move(p));
      break;
    }
    case xttFuncName: {
      int32_t id = G_PruvExcelFuncNames().FindId(tok->vStr);
      // The name token is taken to include its "(", so the next token that is no blank is either
      // the first argument or the closing parenthesis.
      bool emptyCall = NextNonBlank(Index) == xttRPar;
      if (id < 0) {
        if (tok->vStr.size() > 0xFFFF) {
          Error(4006, FFormula);
          FDone = true;
          return false;
        }
        Ptg p = AllocPtgs(ptgUserFunc);
        PtgsPut8(p.Bytes, emptyCall ? 0 : 1);
        PtgsPut16(p.Bytes, static_cast<uint16_t>(tok->vStr.size()));
        for (Char c : tok->vStr) PtgsPut16(p.Bytes, c);
        p.ArgCount = emptyCall ? 0 : 1;
        p.Name = tok->vStr;
        AddOperator(std::move(p));
      } else {
        PSpxFuncData row = G_PruvExcelFuncNames().GetItems(id);
        bool fixed = row->Min == row->Max;
        Ptg p = AllocPtgs(fixed ? ptgFunc : ptgFuncVar);
        if (!fixed) PtgsPut8(p.Bytes, emptyCall ? 0 : 1);
        PtgsPut16(p.Bytes, static_cast<uint16_t>(id));
        p.ArgCount = emptyCall ? 0 : 1;
        p.Fixed = fixed;
        p.MinCount = row->Min;
        p.MaxCount = row->Max;
        p.Name = G_PruvExcelFuncNames().FindName(id);
        AddOperator(std::move(p));
      }
      break;
    }
    default:
      // OperatorCodes is indexed by the distance from xttOpHat, so the table and the token types
      // from "^" to "%" must keep the same order.
      if (tt >= xttOpHat && tt <= xttOpPercent) {
        AddOperator(AllocPtgs(OperatorCodes[tt - xttOpHat]));
        break;
      }
      // Unknown characters, table references and the like cannot be encoded: the formula is
      // not compiled.
      Error(4006, FFormula);
      FDone = true;
      return false;
  }
  if (!IsBlankToken(tt)) FPrevToken = tt;
  ++Index;
  return true;
}

bool TPruvFormulaEncoder::InfixToPostfix() {
  int index = 0;
  while (index < FTokens->Count()) {
    if (!ParseToken(index)) break;
  }
  if (FDone) return !FPostfix.empty();
  while (!FStack.empty()) {
    Ptg moved = std::move(FStack.back());
    FStack.pop_back();
    // After the pop FStack.size() is the position that moved had, so nothing is subtracted here,
    // unlike in CloseGroup.
    if (!FPStack.empty() && FPStack.back() == FStack.size()) {
      // A group left open (its ")" is missing): written as it stands, an array with its size, so
      // that the code holds whole tokens.
      FPStack.pop_back();
      if (moved.Bytes[0] == ptgArray) FinishArray(moved);
      FPostfix.push_back(std::move(moved));
      continue;
    }
    AddPostfix(std::move(moved));
  }
  return !FPostfix.empty();
}

// Clears the state of an earlier run, so one encoder can take several lists. APtgs is assigned at
// the very end and stays as it was when 0 is returned or an exception is raised.
int32_t TPruvFormulaEncoder::Encode(TPruvTokenList *ATokens, TPruvPtgs &APtgs, int32_t ARow, int32_t ACol,
                                    int32_t ASheetId) {
  FTokens = ATokens;
  FRow = ARow;
  FCol = ACol;
  FSheetId = ASheetId;
  FPrevToken = xttNone;
  FStack.clear();
  FPStack.clear();
  FPostfix.clear();
  FPendingBlanks = 0;
  FDone = false;
  if (!FTokens || !InfixToPostfix()) return 0;
  TPruvPtgs code;
  for (const Ptg &p : FPostfix) {
    if (p.Blanks > 0) {
      PtgsPut8(code, ptgWS);
      PtgsPut8(code, static_cast<uint8_t>(p.Blanks > 255 ? 255 : p.Blanks));
    }
    // DoEvaluate steps through the code with PtgsTokenSize, so a token of another length would
    // make it lose its place in all that follows.
    if (PtgsTokenSize(p.Bytes.data(), p.Bytes.size()) != static_cast<int32_t>(p.Bytes.size()))
      throw Exception("Unknown ptgs \"" + Hex2(p.Bytes[0]) + "\"");
    code.insert(code.end(), p.Bytes.begin(), p.Bytes.end());
  }
  APtgs = std::move(code);
  return static_cast<int32_t>(APtgs.size());
}

bool PruvEncodeFormula(TSpxManager *AManager, const String &AFormula, TPruvPtgs &APtgs, int32_t &APtgsSize,
                       bool AStrictMode) {
  TKDNErrorManager *errors = AManager ? AManager->Errors() : nullptr;
  // The list may already hold errors from earlier work, so the difference counts; it covers errors
  // of the tokenizer as well as those of the encoder.
  const int32_t errorsBefore = errors ? errors->ErrorCount() : 0;
  TPruvTokenizer tokenizer(errors);
  tokenizer.SetStrictMode(AStrictMode);
  tokenizer.SetFormula(AFormula);
  std::unique_ptr<TPruvTokenList> tokens = tokenizer.Parse();
  if (!tokens) return false;
  TPruvFormulaEncoder encoder(AManager);
  encoder.SetFormulaText(AFormula);
  TPruvPtgs code;
  int32_t size = encoder.Encode(tokens.get(), code);
  if (size > 0) {
    // The code is handed over even when errors were recorded, so a caller must go by the result
    // and not by a changed APtgs.
    APtgs = std::move(code);
    APtgsSize = size;
  }
  const int32_t errorsAfter = errors ? errors->ErrorCount() : 0;
  return size > 0 && errorsAfter == errorsBefore;
}

}  // namespace kdn
