/*
 * Runs postfix token code on a value stack and holds the helpers around it: reference text,
 * criteria, a cell iterator and the arguments of user functions. Evaluate sets the stack to the
 * formula's cell, and DoEvaluate then walks the tokens: operands are pushed, operators replace
 * their operands with the result, and function calls take their arguments from the stack.
 * Spreadsheet errors travel as ordinary values, while malformed code raises an exception. Areas
 * stay unread until needed; a reader that wants a single value takes the cell in line with the
 * formula's own row or column.
 */
#include "formula/KDNEvaluateFmla.h"

#include <cmath>
#include <limits>
#include <string>

#include "formula/KDNFormulaLocale.h"
#include "formula/KDNFormulaText.h"
#include "rtl/Exception.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

[[noreturn]] void RaiseEmptyStack() {
  throw Exception("Empty stack");
}
[[noreturn]] void RaiseMissingOperand() {
  throw Exception("Missing operand in expression");
}

Char UpperAscii(Char c) {
  return (c >= u'a' && c <= u'z') ? static_cast<Char>(c - 32) : c;
}

// Texts compare without regard to the case of the letters a to z, ordinal otherwise.
int CompareTextAscii(StringView a, StringView b) {
  int c = CompareText(a, b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool SameTextAscii(StringView a, StringView b) {
  return SameText(a, b);
}

// "*" any run, "?" one character, letters a to z without regard to case.
bool MatchesMask(StringView text, StringView mask) {
  // starM and starT remember the last "*" and where its run began; on a mismatch the run takes one
  // more character and the rest of the mask is tried again. For "abcbc" against "a*bc" the first
  // "bc" leaves text over, so the run grows from nothing to "bc" and the second "bc" ends the
  // match.
  size_t t = 0, m = 0, starM = StringView::npos, starT = 0;
  while (t < text.size()) {
    if (m < mask.size() && (mask[m] == u'?' || UpperAscii(mask[m]) == UpperAscii(text[t]))) {
      ++t;
      ++m;
    } else if (m < mask.size() && mask[m] == u'*') {
      starM = m++;
      starT = t;
    } else if (starM != StringView::npos) {
      m = starM + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == u'*') ++m;
  return m == mask.size();
}

}  // namespace

// ---- Reference text -------------------------------------------------------------------------

String ColToLetters(int32_t c) {
  // Columns count from 0, and the blocks start at 0, 26 and 702 (26 + 26 * 26): 25 gives "Z", 26
  // "AA", 701 "ZZ" and 702 "AAA". For 16383, d is 15681, which splits into 23, 5 and 3 and gives
  // "XFD". Negative columns read as "A".
  String s;
  if (c < 0) c = 0;
  if (c <= 25) {
    s.push_back(static_cast<Char>(65 + c));
  } else if (c <= 701) {
    s.push_back(static_cast<Char>(64 + c / 26));
    s.push_back(static_cast<Char>(65 + c % 26));
  } else {
    int32_t d = c - 702;
    s.push_back(static_cast<Char>(65 + d / 676));
    s.push_back(static_cast<Char>(65 + (d % 676) / 26));
    s.push_back(static_cast<Char>(65 + d % 26));
  }
  return s;
}

static String RowText(int32_t Row) {
  // Rows count from 0 and are shown from 1. The sum is made in 64 bits, since adding 1 to the
  // largest int32_t would overflow.
  return Latin1ToString(std::to_string(static_cast<int64_t>(Row) + 1));
}

String ColRowToRefStr(int32_t Col, int32_t Row) {
  return ColToLetters(Col) + RowText(Row);
}

String ColRowToRefStr(int32_t Col, int32_t Row, bool ColAbs, bool RowAbs) {
  return ColToRefStr(Col, ColAbs) + RowToRefStr(Row, RowAbs);
}

// The mark goes first and the text is appended to it: a literal put in front of a string trips a
// false overlap report of the optimiser in the standard string.
String ColToRefStr(int32_t Col, bool Abs) {
  return String(Abs ? u"$" : u"").append(ColToLetters(Col));
}

String RowToRefStr(int32_t Row, bool Abs) {
  return String(Abs ? u"$" : u"").append(RowText(Row));
}

String ColsToRefStr(int32_t Col1, int32_t Col2, bool Abs) {
  return ColToRefStr(Col1, Abs) + u":" + ColToRefStr(Col2, Abs);
}

String RowsToRefStr(int32_t Row1, int32_t Row2, bool Abs) {
  return RowToRefStr(Row1, Abs) + u":" + RowToRefStr(Row2, Abs);
}

String AreaToRefStr(int32_t Col1, int32_t Row1, int32_t Col2, int32_t Row2) {
  return ColRowToRefStr(Col1, Row1) + u":" + ColRowToRefStr(Col2, Row2);
}

String AreaToRefStr(int32_t Col1, int32_t Row1, int32_t Col2, int32_t Row2, bool ColAbs1, bool RowAbs1, bool ColAbs2,
                    bool RowAbs2) {
  return ColRowToRefStr(Col1, Row1, ColAbs1, RowAbs1) + u":" + ColRowToRefStr(Col2, Row2, ColAbs2, RowAbs2);
}

String ShortAreaToRefStr(int32_t Col1, int32_t Row1, int32_t Col2, int32_t Row2) {
  if (Col1 == Col2 && Row1 == Row2) return ColRowToRefStr(Col1, Row1);
  return AreaToRefStr(Col1, Row1, Col2, Row2);
}

// Checks each corner against the sheet limits, but not their order: an area whose first column
// lies behind its last still passes.
bool ValidArea(int32_t Col1, int32_t Row1, int32_t Col2, int32_t Row2) {
  auto colOk = [](int32_t c) { return c >= 0 && c <= SpxMaxCol; };
  auto rowOk = [](int32_t r) { return r >= 0 && r <= SpxMaxRow; };
  return colOk(Col1) && colOk(Col2) && rowOk(Row1) && rowOk(Row2);
}

// ---- Criteria ---------------------------------------------------------------------------------

bool CompareVarValue(const TPruvVarValue *A, const TPruvVarValue *B, TPruvDbCondOperator Op) {
  // Values of different types do not match under any operator, so the number 5 and the text "5"
  // give false even for xdcoNE.
  if (A->ValType != B->ValType) return false;
  int cmp = 0;
  switch (A->ValType) {
    case xfvtFloat:
      cmp = SpxCompareNumbers(A->vFloat, B->vFloat);
      break;
    case xfvtBoolean:
      cmp = int(A->vBool) - int(B->vBool);
      break;
    case xfvtError:
      cmp = int(A->vErr) - int(B->vErr);
      break;
    case xfvtString:
      // For equality the second text is a mask with "*" and "?". The other operators compare the
      // characters as they stand, so the arguments cannot be swapped freely.
      if (Op == xdcoEQ) return MatchesMask(A->vStr, B->vStr);
      cmp = CompareTextAscii(A->vStr, B->vStr);
      break;
    default:
      break;
  }
  switch (Op) {
    case xdcoLT:
      return cmp < 0;
    case xdcoLE:
      return cmp <= 0;
    case xdcoEQ:
      return cmp == 0;
    case xdcoGE:
      return cmp >= 0;
    case xdcoGT:
      return cmp > 0;
    case xdcoNE:
      return cmp != 0;
    default:
      return true;
  }
}

// Refuses areas and values without content, so CompareFVValue gives false for them whatever the
// operator. A reference to a single cell passes, because its value was read when it was pushed.
static bool VarOf(const TPruvFormulaValue *V, TPruvVarValue &Out) {
  if (V->RefType == xfrtArea || V->Empty || V->ValType == xfvtUnknown) return false;
  Out.Empty = V->Empty;
  Out.ValType = V->ValType;
  Out.vStr = V->vStr;
  Out.vFloat = V->vFloat;
  Out.vBool = V->vBool;
  Out.vErr = V->vErr;
  return true;
}

bool CompareFVValue(const TPruvFormulaValue *A, const TPruvFormulaValue *B, TPruvDbCondOperator Op) {
  TPruvVarValue a, b;
  if (!VarOf(A, a) || !VarOf(B, b)) return false;
  return CompareVarValue(&a, &b, Op);
}

bool ConditionStrToVarValue(const String &S, TPruvDbCondOperator &Op, TPruvVarValue *Value) {
  String text;
  if (S.size() > 1) {
    // The two-character operators have to come before "<", "=" and ">": otherwise "<=5" would be
    // taken as "<" with the text "=5". ">=10" gives xdcoGE and the number 10.
    static const struct {
      const char16_t *prefix;
      TPruvDbCondOperator op;
    } prefixes[] = {{u"<=", xdcoLE}, {u"<>", xdcoNE}, {u">=", xdcoGE}, {u"<", xdcoLT}, {u"=", xdcoEQ}, {u">", xdcoGT}};
    bool found = false;
    for (const auto &p : prefixes) {
      StringView pv(p.prefix);
      if (S.compare(0, pv.size(), pv) == 0) {
        Op = p.op;
        text = S.substr(pv.size());
        found = true;
        break;
      }
    }
    // A longer text without an operator is refused, with Op and Value left alone. A text of one
    // character, such as "5", is read as a value, and Op keeps what the caller had put in it.
    if (!found) return false;
  } else {
    text = S;
  }
  double f;
  if (SpxTryStrToFloat(text, f) || SpxTryStrToDateTime(text, f)) {
    Value->ValType = xfvtFloat;
    Value->vFloat = f;
  } else if (text == u"TRUE" || text == u"FALSE") {
    Value->ValType = xfvtBoolean;
    Value->vBool = text == u"TRUE";
  } else if (!text.empty() && text[0] == u'#') {
    String upper = text;
    for (Char &c : upper) c = UpperAscii(c);
    // SpxCellErrorNames is indexed by the error value, so the table and TSpxCellError must keep
    // the same order.
    for (int e = errNull; e <= errGettingData; ++e) {
      if (upper == SpxCellErrorNames[e]) {
        Value->ValType = xfvtError;
        Value->vErr = static_cast<TSpxCellError>(e);
        break;
      }
    }
  } else {
    Value->ValType = xfvtString;
    Value->vStr = text;
  }
  return true;
}

// ---- Iterator ---------------------------------------------------------------------------------

TValStackIterator::TValStackIterator(TValueStack *AOwner) : FOwner(AOwner) {}
TValStackIterator::~TValStackIterator() = default;

// Starts a new pass and drops any linked iterator, so a second value must be linked after this
// call. FIgnoreError and FIgnoreHidden are not reset here but in TValueStack::Clear, and otherwise
// carry over from one pass to the next.
void TValStackIterator::BeginIterate(const TPruvFormulaValue &V, bool AHaltOnError) {
  FDone = false;
  FDimension = TPruvCellArea();
  FFV = V;
  FHaltOnError = AHaltOnError;
  FLinked.reset();
  FResult = TPruvFormulaValue();
  FIndex = 0;
  if (V.RefType == xfrtArea) {
    FSource = V.Cells;
    if (FSource) FDimension = FSource->FDimension;
    // The column starts one before the first cell, because DoNext advances before it reads. For an
    // area from column 1 in a sheet used from column 0, FCol starts at 0 and the first step reads
    // column 1.
    FCol = std::max(V.Col1 - 1, FDimension.Col1 - 1);
    FRow = std::max(V.Row1, FDimension.Row1);
  } else {
    FSource = V.Cells;
    FCol = V.Col1;
    FRow = V.Row1;
  }
}

void TValStackIterator::BeginIterate(const TPruvFormulaValue &V1, const TPruvFormulaValue &V2, bool AHaltOnError) {
  BeginIterate(V1, AHaltOnError);
  AddLinked()->BeginIterate(V2, AHaltOnError);
}

TValStackIterator *TValStackIterator::AddLinked() {
  if (!FLinked) FLinked = std::make_unique<TValStackIterator>(FOwner);
  return FLinked.get();
}

void TValStackIterator::Clear() {
  FLinked.reset();
}

// Delivers one value per call, row by row: B2:C3 comes as B2, C2, B3, C3. Anything but an area is
// delivered once. Cells without content are delivered too, as xfvtUnknown, so a caller that wants
// content uses NextNotEmpty or NextFloat.
bool TValStackIterator::DoNext() {
  for (;;) {
    if (!FIgnoreError && !FHaltOnError) FResult.ValType = xfvtUnknown;
    FResult.RefType = xfrtNone;
    if (FDone) return false;
    if (FFV.RefType != xfrtArea) {
      FResult = FFV;
      FResult.RefType = xfrtNone;
      FDone = true;
    } else {
      // The area is cut to the used part of the sheet, so a whole column costs no more steps than
      // there are used rows.
      int32_t lastCol = std::min(FFV.Col2, FDimension.Col2);
      int32_t lastRow = std::min(FFV.Row2, FDimension.Row2);
      ++FCol;
      if (FCol > lastCol) {
        FCol = std::max(FFV.Col1, FDimension.Col1);
        ++FRow;
      }
      // The column is tested as well, because an area beside the used part still has its first
      // column behind lastCol after the wrap.
      if (FRow > lastRow || FCol > lastCol) {
        FDone = true;
        FResult = TPruvFormulaValue();
        return false;
      }
      TValueStack::GetCellValue(FSource, FCol, FRow, FResult);
    }
    ++FIndex;
    if (FResult.ValType == xfvtError) {
      // An ignored error goes round the loop for the next cell. With FHaltOnError the error itself
      // is still delivered, and the call after it returns false.
      if (FIgnoreError) continue;
      if (FHaltOnError) FDone = true;
    }
    return true;
  }
}

// Moves a linked iterator one step along with this one, so the results form pairs; the pass ends
// as soon as either side has no more values.
bool TValStackIterator::Next() {
  if (!DoNext()) return false;
  if (FLinked) return FLinked->Next();
  return true;
}

bool TValStackIterator::NextFloat() {
  while (Next())
    if (ResIsFloat()) return true;
  return false;
}

bool TValStackIterator::NextFloatA() {
  while (Next())
    if (ResIsFloatA()) return true;
  return false;
}

bool TValStackIterator::NextNotEmpty() {
  while (Next())
    if (ResIsNotEmpty()) return true;
  return false;
}

bool TValStackIterator::ResIsFloat() const {
  return FResult.ValType == xfvtFloat && (!FLinked || FLinked->ResIsFloat());
}

// The wider sense of a number: booleans and texts are accepted as well, and AsFloatA then reads
// TRUE as 1 and FALSE or a text as 0. With a linked iterator both sides must qualify.
bool TValStackIterator::ResIsFloatA() const {
  bool ok = FResult.ValType == xfvtFloat || FResult.ValType == xfvtBoolean || FResult.ValType == xfvtString;
  return ok && (!FLinked || FLinked->ResIsFloatA());
}

bool TValStackIterator::ResIsNotEmpty() const {
  return FResult.ValType != xfvtUnknown && (!FLinked || FLinked->ResIsNotEmpty());
}

bool TValStackIterator::ResIsError(TSpxCellError &AError) const {
  if (FResult.ValType == xfvtError) {
    AError = FResult.vErr;
    return true;
  }
  return FLinked && FLinked->ResIsError(AError);
}

double TValStackIterator::AsFloatA() const {
  if (FResult.ValType == xfvtFloat) return FResult.vFloat;
  if (FResult.ValType == xfvtBoolean && FResult.vBool) return 1;
  return 0;
}

// ---- Value stack ------------------------------------------------------------------------------

TValueStack::TValueStack(TSpxManager *AManager)
    : FManager(AManager), FIterator(std::make_unique<TValStackIterator>(this)) {
  FCells = AManager ? AManager->Cells() : nullptr;
}

TValueStack::~TValueStack() = default;

// Prepares for a new formula: both pointers go to -1, which means empty, while the memory of
// FStack is kept. ACol and ARow are the formula's own cell, which Intersect needs later to read an
// area as one value.
void TValueStack::Clear(int32_t ASheetIndex, int32_t ACol, int32_t ARow) {
  FSheetIndex = ASheetIndex;
  FCol = ACol;
  FRow = ARow;
  FCells = FManager ? FManager->Cells() : nullptr;
  FStackPtr = -1;
  FResultPtr = -1;
  FIterator->FIgnoreHidden = false;
  FIterator->FIgnoreError = false;
}

// Checks against the allocated entries and not against FStackPtr. Entries above the top can
// therefore still be read, which PopRes relies on for the arguments of a call.
TPruvFormulaValue &TValueStack::Entry(int32_t AIndex) {
  if (AIndex < 0 || AIndex >= static_cast<int32_t>(FStack.size())) RaiseEmptyStack();
  return FStack[static_cast<size_t>(AIndex)];
}

const TPruvFormulaValue &TValueStack::Entry(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= static_cast<int32_t>(FStack.size())) RaiseEmptyStack();
  return FStack[static_cast<size_t>(AIndex)];
}

// Growth can move the entries, so a reference into FStack taken before this call must not be used
// after it.
void TValueStack::IncStackPtr() {
  ++FStackPtr;
  if (FStackPtr >= static_cast<int32_t>(FStack.size())) FStack.resize(FStack.size() + 127);
}

void TValueStack::DecStackPtr() {
  if (FStackPtr - 1 < -1) RaiseMissingOperand();
  --FStackPtr;
}

void TValueStack::Push() {
  IncStackPtr();
  Entry(FStackPtr) = TPruvFormulaValue();
}

void TValueStack::Push(double AValue) {
  IncStackPtr();
  TPruvFormulaValue &e = Entry(FStackPtr);
  e = TPruvFormulaValue();
  e.SetFloat(AValue);
}

void TValueStack::Push(bool AValue) {
  IncStackPtr();
  TPruvFormulaValue &e = Entry(FStackPtr);
  e = TPruvFormulaValue();
  e.SetBool(AValue);
}

void TValueStack::Push(TSpxCellError AError) {
  IncStackPtr();
  TPruvFormulaValue &e = Entry(FStackPtr);
  e = TPruvFormulaValue();
  e.SetError(AError);
}

void TValueStack::Push(const String &AValue) {
  IncStackPtr();
  TPruvFormulaValue &e = Entry(FStackPtr);
  e = TPruvFormulaValue();
  e.SetString(AValue);
}

void TValueStack::Push(const TPruvFormulaValue &AValue) {
  TPruvFormulaValue copy = AValue;  // AValue may live in the stack itself
  IncStackPtr();
  Entry(FStackPtr) = std::move(copy);
}

void TValueStack::PushRef(int32_t ACol, int32_t ARow) {
  PushRef(FCells, ACol, ARow);
}

void TValueStack::PushRef(TPruvCellMMU *ACells, int32_t ACol, int32_t ARow) {
  IncStackPtr();
  TPruvFormulaValue &e = Entry(FStackPtr);
  e = TPruvFormulaValue();
  GetCellValue(ACells, ACol, ARow, e);
  // GetCellValue sets RefType to xfrtNone when it finds a cell, so the reference fields have to be
  // filled after it. The cell's value is read here, at the time of the push.
  e.RefType = xfrtRef;
  e.Cells = ACells;
  e.Col1 = e.Col2 = ACol;
  e.Row1 = e.Row2 = ARow;
}

void TValueStack::PushArea(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  PushArea(FCells, ACol1, ARow1, ACol2, ARow2);
}

// Stores the corners and the cell store without reading a cell; the values are fetched later by
// the iterator or by Resolve. The corners are kept as given and not put in order.
void TValueStack::PushArea(TPruvCellMMU *ACells, int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  IncStackPtr();
  TPruvFormulaValue &e = Entry(FStackPtr);
  e = TPruvFormulaValue();
  e.RefType = xfrtArea;
  e.Cells = ACells;
  e.Col1 = ACol1;
  e.Row1 = ARow1;
  e.Col2 = ACol2;
  e.Row2 = ARow2;
}

void TValueStack::Push(TSpxCellError AError, const TPruvFormulaValue &AFV) {
  if (AFV.RefType == xfrtNone && AFV.ValType == xfvtError)
    Push(AFV.vErr);
  else
    Push(AError);
}

void TValueStack::PushSheetError(int32_t, TSpxCellError AError) {
  IncStackPtr();
  TPruvFormulaValue &e = Entry(FStackPtr);
  e = TPruvFormulaValue();
  e.RefType = xfrtRef;
  e.SetError(AError);
}

void TValueStack::Pop(TPruvFormulaValue &V) {
  if (FStackPtr < 0) RaiseEmptyStack();
  V = Entry(FStackPtr);
  --FStackPtr;
}

void TValueStack::Peek(int32_t ALevel, TPruvFormulaValue &V) const {
  int32_t i = FStackPtr - ALevel;
  if (i < 0) RaiseEmptyStack();
  V = Entry(i);
}

// When the value is an error, an empty value or unreadable text, an error is pushed on top and the
// result is false. The value itself stays below that error, since nothing was popped.
bool TValueStack::PeekFloat(int32_t ALevel, double &F) {
  TPruvFormulaValue v;
  Peek(ALevel, v);
  TSpxCellError err = errUnknown;
  bool ok = GetAsFloat(v, F, err);
  if (err != errUnknown) {
    Push(err);
    return false;
  }
  if (!ok) {
    Push(errValue);
    return false;
  }
  return true;
}

void TValueStack::PeekRes(int32_t ALevel, TPruvFormulaValue &V) const {
  int32_t i = FResultPtr - ALevel;
  if (i < 0) RaiseEmptyStack();
  V = Entry(i);
}

// An empty plain result becomes 0. False means that V is still a reference: a single cell already
// carries its value, while an area has yet to be read.
bool TValueStack::PopResult(TPruvFormulaValue &V) {
  Pop(V);
  if (V.RefType == xfrtNone && V.ValType == xfvtUnknown) V.SetFloat(0);
  return V.RefType == xfrtNone;
}

// Sets the arguments of a call aside: with three arguments at positions 0 to 2, FResultPtr becomes
// 2 and FStackPtr -1. PopRes then reads positions 2, 1 and 0, the last argument first. A push
// writes to position 0, over the first argument, so a function must read its arguments before it
// pushes its result.
void TValueStack::SetResult(int32_t ACount) {
  FResultPtr = FStackPtr;
  if (FStackPtr - ACount < -1) RaiseEmptyStack();
  FStackPtr -= ACount;
}

void TValueStack::PopRes(TPruvFormulaValue &V) {
  // Only the arguments of the current call may be read.
  if (FResultPtr < 0 || FResultPtr <= FStackPtr) RaiseEmptyStack();
  V = Entry(FResultPtr);
  --FResultPtr;
}

// When false is returned, the error has already been pushed as the result of the call, so the
// caller must return without pushing anything more. The other PopRes readers with a bool result
// work the same way. An empty argument counts as 0 here.
bool TValueStack::PopResFloat(double &F) {
  TPruvFormulaValue v;
  PopRes(v);
  TSpxCellError err = errUnknown;
  if (!GetAsFloat(v, F, err)) F = 0;
  if (err != errUnknown) {
    Push(err);
    return false;
  }
  return true;
}

bool TValueStack::PopResDateTime(double &F) {
  if (!PopResFloat(F)) return false;
  // The limits 1 and 2958465 are themselves accepted; 0.5 or a negative number gives errValue.
  if (F < 1 || F > 2958465) {
    Push(errValue);
    return false;
  }
  return true;
}

// Cuts toward zero, so 2.9 gives 2 and -2.9 gives -2. Values outside the range are held at its
// ends and NaN gives 0, because the plain cast would be undefined for them.
static int32_t TruncToInt(double f) {
  if (std::isnan(f)) return 0;
  if (f >= 2147483647.0) return 2147483647;
  if (f <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(std::trunc(f));
}

// An area has to be resolved to one cell first, because GetAsFloatNum raises an exception for
// areas. Under that method's rule a text or TRUE in a referenced cell counts as 0.
bool TValueStack::PopResInt(int32_t &I) {
  TPruvFormulaValue v;
  PopRes(v);
  TSpxCellError err = errUnknown;
  double f = 0;
  if (v.RefType == xfrtArea) {
    // An area is read where it meets the formula cell.
    TPruvFormulaValue cell;
    if (!Resolve(v, cell, err)) {
      Push(err);
      return false;
    }
    v = cell;
    v.RefType = xfrtRef;
  }
  if (!GetAsFloatNum(v, f, err)) f = 0;
  if (err != errUnknown) {
    Push(err);
    return false;
  }
  I = TruncToInt(f);
  return true;
}

bool TValueStack::PopResPosInt(int32_t &I, int32_t AOkNum) {
  if (!PopResInt(I)) return false;
  if (I < AOkNum) {
    Push(errValue);
    return false;
  }
  return true;
}

bool TValueStack::PopResStr(String &S, bool AEmptyOk) {
  TPruvFormulaValue v;
  PopRes(v);
  TSpxCellError err = GetAsString(v, S);
  if (err != errUnknown) {
    Push(err);
    return false;
  }
  if (S.empty() && !AEmptyOk) {
    Push(errValue);
    return false;
  }
  return true;
}

bool TValueStack::PopResBoolean(bool &B) {
  TPruvFormulaValue v;
  PopRes(v);
  TSpxCellError err = GetAsBoolean(v, B);
  if (err != errUnknown) {
    Push(err);
    return false;
  }
  return true;
}

void TValueStack::SetError(TSpxCellError AError) {
  TPruvFormulaValue &e = Entry(FStackPtr);
  e = TPruvFormulaValue();
  e.SetError(AError);
}

bool TValueStack::HandleError(TSpxCellError AError) {
  if (AError == errUnknown) return true;
  SetError(AError);
  return false;
}

// ACol and ARow come in as the formula's cell and go out as the cell to read. With a formula in
// column 5, row 4 and an area of column 0, rows 0 to 9, the result is column 0, row 4. An area
// several cells wide and high gives false, as does one that the formula's row or column does not
// cross.
bool TValueStack::Intersect(const TPruvFormulaValue &V, int32_t &ACol, int32_t &ARow) const {
  if (V.Col1 == V.Col2) {
    if (ARow >= V.Row1 && ARow <= V.Row2) {
      ACol = V.Col1;
      return true;
    }
  }
  if (V.Row1 == V.Row2) {
    if (ACol >= V.Col1 && ACol <= V.Col2) {
      ARow = V.Row1;
      return true;
    }
  }
  return false;
}

bool TValueStack::MakeIntersect(TPruvFormulaValue &V) {
  if (V.RefType != xfrtArea) return false;
  int32_t col = FCol, row = FRow;
  if (!Intersect(V, col, row)) return false;
  // The cell store has to be saved before V is reset. When no cell lies in line with the formula,
  // V has not been changed at all.
  TPruvCellMMU *cells = V.Cells;
  V = TPruvFormulaValue();
  GetCellValue(cells, col, row, V);
  V.RefType = xfrtRef;
  V.Cells = cells;
  V.Col1 = V.Col2 = col;
  V.Row1 = V.Row2 = row;
  return true;
}

bool TValueStack::IsVector(const TPruvFormulaValue &V) {
  if (V.RefType != xfrtArea) return false;
  bool oneCol = V.Col1 == V.Col2, oneRow = V.Row1 == V.Row2;
  return oneCol != oneRow;
}

// Cuts an area to its first or last line along the longer side: A1:B5 gives A1:A5 or B1:B5, and
// A1:E2 gives A1:E1 or A2:E2. A square area is cut to a column, because only more columns than
// rows count as wide.
void TValueStack::MakeVector(TPruvFormulaValue &V, bool AFirst) {
  bool wide = (V.Row2 - V.Row1) < (V.Col2 - V.Col1);
  if (AFirst) {
    if (wide)
      V.Row2 = V.Row1;
    else
      V.Col2 = V.Col1;
  } else {
    if (wide)
      V.Row1 = V.Row2;
    else
      V.Col1 = V.Col2;
  }
}

int64_t TValueStack::AreaCellCount(const TPruvFormulaValue &V) {
  if (V.RefType != xfrtArea) return 1;
  return (int64_t(V.Col2) - V.Col1 + 1) * (int64_t(V.Row2) - V.Row1 + 1);
}

// Compares the number of cells and not the shape, so 2 by 3 equals 3 by 2. A plain value on either
// side gives false.
bool TValueStack::AreasEqualSize(const TPruvFormulaValue &V1, const TPruvFormulaValue &V2) {
  if (V1.RefType == xfrtNone || V2.RefType == xfrtNone) return false;
  return AreaCellCount(V1) == AreaCellCount(V2);
}

// Fills V from one cell. When no cell is stored there, Empty is set and the type is xfvtUnknown,
// but the old number or boolean stays in V, so readers must go by ValType. A cell of another type,
// such as a blank one, also gives xfvtUnknown but has Empty false.
void TValueStack::GetCellValue(TPruvCellMMU *ACells, int32_t ACol, int32_t ARow, TPruvFormulaValue &V) {
  PPruvCellItem cell = nullptr;
  V.vStr.clear();
  if (!ACells || !ACells->FindCell(ACol, ARow, cell)) {
    V.Empty = true;
    V.ValType = xfvtUnknown;
    return;
  }
  V.Empty = false;
  V.RefType = xfrtNone;
  switch (ACells->CellType(cell)) {
    case xctBoolean:
      V.SetBool(ACells->GetBoolean(cell));
      break;
    case xctBooleanFormula:
      V.SetBool(ACells->GetFormulaValBoolean(cell));
      break;
    case xctError:
      V.SetError(ACells->GetError(cell));
      break;
    case xctErrorFormula:
      V.SetError(ACells->GetFormulaValError(cell));
      break;
    case xctString:
      V.SetString(ACells->GetString(cell));
      break;
    case xctStringFormula:
      V.SetString(ACells->GetFormulaValString(cell));
      break;
    case xctFloat:
      V.SetFloat(ACells->GetFloat(cell));
      break;
    case xctFloatFormula:
      V.SetFloat(ACells->GetFormulaValFloat(cell));
      break;
    default:
      V.ValType = xfvtUnknown;
      break;
  }
}

TPruvFormulaValueType TValueStack::GetCellType(TPruvCellMMU *ACells, int32_t ACol, int32_t ARow) {
  PPruvCellItem cell = nullptr;
  if (!ACells || !ACells->FindCell(ACol, ARow, cell)) return xfvtUnknown;
  switch (ACells->CellType(cell)) {
    case xctBoolean:
    case xctBooleanFormula:
      return xfvtBoolean;
    case xctError:
    case xctErrorFormula:
      return xfvtError;
    case xctString:
    case xctStringFormula:
      return xfvtString;
    case xctFloat:
    case xctFloatFormula:
      return xfvtFloat;
    default:
      return xfvtUnknown;
  }
}

bool TValueStack::GetCellBlank(TPruvCellMMU *ACells, int32_t ACol, int32_t ARow) {
  PPruvCellItem cell = nullptr;
  if (!ACells || !ACells->FindCell(ACol, ARow, cell)) return true;
  return ACells->CellType(cell) == xctBlank;
}

// Works in two ways. Without AStrings the cell store's own AsFloat decides, and no error is
// returned. With AStrings a text that reads as a number counts, other text is reported as empty,
// and an error in the cell is returned.
TSpxCellError TValueStack::GetCellValueFloat(TPruvCellMMU *ACells, int32_t ACol, int32_t ARow, bool &AIsEmpty,
                                             double &F, bool AStrings) {
  F = 0;
  AIsEmpty = true;
  if (!AStrings) {
    if (!ACells) return errUnknown;
    bool empty = true;
    double v = 0;
    if (ACells->AsFloat(ACol, ARow, empty, v)) {
      AIsEmpty = empty;
      F = v;
    }
    return errUnknown;
  }
  TPruvFormulaValue v;
  GetCellValue(ACells, ACol, ARow, v);
  switch (v.ValType) {
    case xfvtFloat:
      F = v.vFloat;
      AIsEmpty = false;
      break;
    case xfvtBoolean:
      F = v.vBool ? 1 : 0;
      AIsEmpty = false;
      break;
    case xfvtString:
      if (SpxTryStrToFloat(v.vStr, F)) AIsEmpty = false;
      break;
    case xfvtError:
      return v.vErr;
    default:
      break;
  }
  return errUnknown;
}

// Brings a value down to a single one: anything but an area is copied, and an area is read in line
// with the formula's cell or fails with errValue. Out is then marked as a reference but carries no
// coordinates; MakeIntersect is the one that fills them.
bool TValueStack::Resolve(const TPruvFormulaValue &V, TPruvFormulaValue &Out, TSpxCellError &Err) {
  if (V.RefType != xfrtArea) {
    Out = V;
    return true;
  }
  int32_t col = FCol, row = FRow;
  if (!Intersect(V, col, row)) {
    Err = errValue;
    return false;
  }
  Out = TPruvFormulaValue();
  GetCellValue(V.Cells, col, row, Out);
  Out.RefType = xfrtRef;
  return true;
}

// False means just that the value was empty. Errors come back with true and Err set, so a caller
// must look at Err before it uses F. A text is tried as a number and then as a date or time, and
// gives errValue if neither fits.
bool TValueStack::GetAsFloat(const TPruvFormulaValue &V, double &F, TSpxCellError &Err) {
  TPruvFormulaValue v;
  Err = errUnknown;
  F = 0;
  if (!Resolve(V, v, Err)) return true;
  switch (v.ValType) {
    case xfvtFloat:
      F = v.vFloat;
      return true;
    case xfvtBoolean:
      F = v.vBool ? 1 : 0;
      return true;
    case xfvtError:
      Err = v.vErr;
      return true;
    case xfvtString:
      if (!SpxTryStrToFloat(v.vStr, F) && !SpxTryStrToDateTime(v.vStr, F)) {
        F = 0;
        Err = errValue;
      }
      return true;
    default:
      return false;
  }
}

// Treats cells more strictly than direct values: the text "5" gives 5 when it stands in the
// formula, but false when it lies in a referenced cell, and TRUE likewise gives 1 or false. An
// area has to be resolved by the caller beforehand.
bool TValueStack::GetAsFloatNum(const TPruvFormulaValue &V, double &F, TSpxCellError &Err) {
  Err = errUnknown;
  F = 0;
  if (V.RefType == xfrtArea) throw Exception("Invalid ref type in calc formula");
  if (V.RefType == xfrtRef) {
    if (V.ValType == xfvtFloat) {
      F = V.vFloat;
      return true;
    }
    if (V.ValType == xfvtError) {
      Err = V.vErr;
      return true;
    }
    return false;
  }
  switch (V.ValType) {
    case xfvtFloat:
      F = V.vFloat;
      return true;
    case xfvtBoolean:
      F = V.vBool ? 1 : 0;
      return true;
    case xfvtError:
      Err = V.vErr;
      return true;
    case xfvtString:
      if (!SpxTryStrToFloat(V.vStr, F)) {
        F = 0;
        Err = errValue;
      }
      return true;
    default:
      return false;
  }
}

// Accepts numbers alone, with no conversion of booleans or texts. F is written only when the
// result is true.
bool TValueStack::GetAsFloatNumOnly(const TPruvFormulaValue &V, double &F, TSpxCellError &Err) {
  Err = errUnknown;
  if (V.RefType == xfrtArea) return false;
  if (V.ValType == xfvtFloat) {
    F = V.vFloat;
    return true;
  }
  if (V.ValType == xfvtError) Err = V.vErr;
  return false;
}

// Any number but 0 is true, also when written as text. The words TRUE and FALSE are read without
// regard to case, other text gives errValue, and an empty value is false.
TSpxCellError TValueStack::GetAsBoolean(const TPruvFormulaValue &V, bool &B) {
  TPruvFormulaValue v;
  TSpxCellError err = errUnknown;
  B = false;
  if (!Resolve(V, v, err)) return err;
  switch (v.ValType) {
    case xfvtFloat:
      B = v.vFloat != 0;
      return errUnknown;
    case xfvtBoolean:
      B = v.vBool;
      return errUnknown;
    case xfvtError:
      return v.vErr;
    case xfvtString: {
      double f;
      if (SpxTryStrToFloat(v.vStr, f)) {
        B = f != 0;
        return errUnknown;
      }
      if (SameTextAscii(v.vStr, u"TRUE")) {
        B = true;
        return errUnknown;
      }
      if (SameTextAscii(v.vStr, u"FALSE")) return errUnknown;
      return errValue;
    }
    default:
      return errUnknown;
  }
}

TSpxCellError TValueStack::GetAsString(const TPruvFormulaValue &V, String &S) {
  TPruvFormulaValue v;
  TSpxCellError err = errUnknown;
  S.clear();
  if (!Resolve(V, v, err)) return err;
  switch (v.ValType) {
    case xfvtFloat:
      S = SpxFloatToStr(v.vFloat);
      return errUnknown;
    case xfvtBoolean:
      S = v.vBool ? u"TRUE" : u"FALSE";
      return errUnknown;
    case xfvtError:
      // For an error S holds its name and the error is returned as well, so a caller may show the
      // text or pass the error on.
      S = SpxCellErrorNames[v.vErr];
      return v.vErr;
    case xfvtString:
      S = v.vStr;
      return errUnknown;
    default:
      return errUnknown;
  }
}

bool TValueStack::GetAsString2(const TPruvFormulaValue &V, String &S) {
  TSpxCellError err = GetAsString(V, S);
  if (err != errUnknown) {
    Push(err);
    return false;
  }
  return true;
}

TSpxCellError TValueStack::GetAsValueType(const TPruvFormulaValue &V, TPruvFormulaValueType &T) {
  TPruvFormulaValue v;
  TSpxCellError err = errUnknown;
  T = xfvtUnknown;
  if (!Resolve(V, v, err)) return err;
  T = v.ValType;
  return errUnknown;
}

TSpxCellError TValueStack::GetAsError(const TPruvFormulaValue &V) {
  return V.ValType == xfvtError ? V.vErr : errUnknown;
}

static double Finite(double v, bool &ok) {
  ok = std::isfinite(v);
  return v == 0 ? 0 : v;  // no negative zero in results
}

// The left operand lies below the right one: for "8-3" the entries are 8 and 3, and the 5 replaces
// the 8 after the pointer has dropped by one. Both numbers are read before that entry is
// overwritten. Empty operands count as 0, and if both sides hold an error, the left one is the
// result.
void TValueStack::OpFloat(uint8_t AOperator) {
  if (FStackPtr - 1 < -1) RaiseMissingOperand();
  if (FStackPtr - 1 == -1) RaiseEmptyStack();
  TPruvFormulaValue &lower = Entry(FStackPtr - 1);
  const TPruvFormulaValue &upper = Entry(FStackPtr);
  double l = 0, r = 0;
  TSpxCellError el = errUnknown, er = errUnknown;
  GetAsFloat(lower, l, el);
  GetAsFloat(upper, r, er);
  --FStackPtr;
  TSpxCellError err = el != errUnknown ? el : er;
  double res = l;
  if (err == errUnknown) {
    switch (AOperator) {
      case ptgAdd:
        res = l + r;
        break;
      case ptgSub:
        res = l - r;
        break;
      case ptgMul:
        res = l * r;
        break;
      case ptgDiv:
        if (r == 0)
          err = errDiv0;
        else
          res = l / r;
        break;
      case ptgPower:
        // Results that are not finite are caught by Finite below: 10^400, 0^-1 and a root of a
        // negative number such as (-8)^0.5 all end as errNum.
        res = std::pow(l, r);
        break;
      default:
        break;
    }
  }
  TPruvFormulaValue &out = Entry(FStackPtr);
  out = TPruvFormulaValue();
  if (err != errUnknown) {
    out.SetError(err);
    return;
  }
  bool ok;
  res = Finite(res, ok);
  if (ok)
    out.SetFloat(res);
  else
    out.SetError(errNum);
}

void TValueStack::OpBoolean(uint8_t AOperator) {
  if (FStackPtr - 1 < -1) RaiseMissingOperand();
  if (FStackPtr - 1 == -1) RaiseEmptyStack();
  const TPruvFormulaValue &lowerRef = Entry(FStackPtr - 1);
  const TPruvFormulaValue &upperRef = Entry(FStackPtr);
  // The operands are copied because the result is written over the entry of the left one.
  TPruvFormulaValue a, b;
  TSpxCellError ea = errUnknown, eb = errUnknown;
  bool okA = Resolve(lowerRef, a, ea);
  bool okB = Resolve(upperRef, b, eb);
  --FStackPtr;
  TPruvFormulaValue &out = Entry(FStackPtr);
  // An area that cannot be read as one cell is reported first, on either side; after that an error
  // value on the left comes before one on the right.
  TSpxCellError err = !okA ? ea : (!okB ? eb : errUnknown);
  if (err == errUnknown && a.ValType == xfvtError) err = a.vErr;
  if (err == errUnknown && b.ValType == xfvtError) err = b.vErr;
  if (err != errUnknown) {
    out = TPruvFormulaValue();
    out.SetError(err);
    return;
  }
  // Spreadsheet order: numbers < texts < booleans; an empty value stands for 0, "" or FALSE,
  // whichever the other side is.
  auto rank = [](TPruvFormulaValueType t) { return t == xfvtFloat ? 0 : (t == xfvtString ? 1 : 2); };
  auto fill = [](TPruvFormulaValue &v, TPruvFormulaValueType like) {
    if (v.ValType != xfvtUnknown) return;
    if (like == xfvtString)
      v.SetString(String());
    else if (like == xfvtBoolean)
      v.SetBool(false);
    else
      v.SetFloat(0);
  };
  // The order settles the case of two empty values: a becomes the number 0, then b follows a, and
  // the two are equal. An empty cell compared with a text becomes "" and compared with a boolean
  // becomes FALSE.
  fill(a, b.ValType);
  fill(b, a.ValType);
  int cmp;
  if (a.ValType != b.ValType) {
    // Different types are decided by rank alone: 100 < "5" is true because numbers come before
    // texts, and "z" < FALSE is true because texts come before booleans.
    cmp = rank(a.ValType) < rank(b.ValType) ? -1 : 1;
  } else if (a.ValType == xfvtString) {
    cmp = CompareTextAscii(a.vStr, b.vStr);
  } else if (a.ValType == xfvtBoolean) {
    cmp = int(a.vBool) - int(b.vBool);
  } else {
    cmp = SpxCompareNumbers(a.vFloat, b.vFloat);
  }
  bool res = false;
  switch (AOperator) {
    case ptgLT:
      res = cmp < 0;
      break;
    case ptgLE:
      res = cmp <= 0;
      break;
    case ptgEQ:
      res = cmp == 0;
      break;
    case ptgGE:
      res = cmp >= 0;
      break;
    case ptgGT:
      res = cmp > 0;
      break;
    case ptgNE:
      res = cmp != 0;
      break;
    default:
      break;
  }
  out = TPruvFormulaValue();
  out.SetBool(res);
}

// Works in place on the top entry, and a reference becomes a plain value: "50%" gives 0.5. Zero is
// handled apart for the minus, so that no negative zero arises. An operator it does not know
// leaves the entry as it is.
void TValueStack::OpUnary(uint8_t AOperator) {
  TPruvFormulaValue &e = Entry(FStackPtr);
  double x = 0;
  TSpxCellError err = errUnknown;
  GetAsFloat(e, x, err);
  TPruvFormulaValue out;
  if (err != errUnknown) {
    out.SetError(err);
  } else if (AOperator == ptgUMinus) {
    out.SetFloat(x == 0 ? 0 : -x);
  } else if (AOperator == ptgPercent) {
    out.SetFloat(x * 0.01);
  } else {
    return;
  }
  e = out;
}

void TValueStack::OpConcat() {
  if (FStackPtr - 1 < -1) RaiseMissingOperand();
  if (FStackPtr - 1 == -1) RaiseEmptyStack();
  String l, r;
  TSpxCellError el = GetAsString(Entry(FStackPtr - 1), l);
  TSpxCellError er = GetAsString(Entry(FStackPtr), r);
  --FStackPtr;
  TPruvFormulaValue &out = Entry(FStackPtr);
  out = TPruvFormulaValue();
  if (el != errUnknown)
    out.SetError(el);
  else if (er != errUnknown)
    out.SetError(er);
  else
    out.SetString(l + r);
}

// Adds up the pairs in which both sides are numbers and returns how many there were. For the pairs
// (1, 2), ("x", 3) and (4, 5) the sums are 5 and 7 and the result is 2. It uses an iterator of its
// own, so a pass under way in FIterator is not disturbed.
int32_t TValueStack::Sum2Arrays(const TPruvFormulaValue &V1, const TPruvFormulaValue &V2, double &ASum1,
                                double &ASum2) {
  ASum1 = ASum2 = 0;
  int32_t n = 0;
  TValStackIterator it(this);
  it.BeginIterate(V1, V2, false);
  while (it.NextFloat()) {
    ASum1 += it.Result().vFloat;
    ASum2 += it.Linked()->Result().vFloat;
    ++n;
  }
  return n;
}

// ---- User functions ---------------------------------------------------------------------------

void TPruvUserFuncData::Clear() {
  FArgs.clear();
  FHasResult = false;
}

void TPruvUserFuncData::Assign(const TPruvUserFuncData &AFuncData) {
  FArgs = AFuncData.FArgs;
  FResult = AFuncData.FResult;
  FHasResult = AFuncData.FHasResult;
  FIsName = AFuncData.FIsName;
  FPostProcess = AFuncData.FPostProcess;
}

const TPruvFormulaValue &TPruvUserFuncData::Arg(int32_t Index) const {
  if (Index < 0 || Index >= ArgCount()) throw Exception("Index out of range");
  return FArgs[static_cast<size_t>(Index)];
}

TPruvFormulaRefType TPruvUserFuncData::GetRefType(int32_t Index) const {
  return Arg(Index).RefType;
}
TPruvFormulaValueType TPruvUserFuncData::GetArgType(int32_t Index) const {
  return Arg(Index).ValType;
}

int32_t TPruvUserFuncData::GetCols(int32_t Index) const {
  const TPruvFormulaValue &a = Arg(Index);
  return a.RefType == xfrtArea ? a.Col2 - a.Col1 + 1 : 1;
}

int32_t TPruvUserFuncData::GetRows(int32_t Index) const {
  const TPruvFormulaValue &a = Arg(Index);
  return a.RefType == xfrtArea ? a.Row2 - a.Row1 + 1 : 1;
}

void TPruvUserFuncData::Dimensions(int32_t AIndex, int32_t &ACol1, int32_t &ARow1, int32_t &ACol2,
                                   int32_t &ARow2) const {
  const TPruvFormulaValue &a = Arg(AIndex);
  if (a.RefType == xfrtArea) {
    ACol1 = a.Col1, ARow1 = a.Row1, ACol2 = a.Col2, ARow2 = a.Row2;
  } else {
    ACol1 = ARow1 = ACol2 = ARow2 = 0;
  }
}

// For an area, ACol and ARow are positions on the sheet, not offsets into the area, and are not
// checked against its corners. For other arguments they are ignored. An area is refused with an
// exception when the caller expects a single cell.
TPruvFormulaValue TPruvUserFuncData::CellOf(int32_t Index, bool AreaOk, int32_t ACol, int32_t ARow) const {
  const TPruvFormulaValue &a = Arg(Index);
  if (a.RefType == xfrtArea) {
    if (!AreaOk) throw Exception("Argument is not a single cell");
    TPruvFormulaValue v;
    TValueStack::GetCellValue(a.Cells, ACol, ARow, v);
    return v;
  }
  return a;
}

// Unlike the reader of the value stack it converts nothing: the text "5" or TRUE gives 0.
double TPruvUserFuncData::GetAsFloat(int32_t Index) const {
  TPruvFormulaValue v = CellOf(Index, false, 0, 0);
  return v.ValType == xfvtFloat ? v.vFloat : 0;
}

// Rounds to the nearest whole number and, in the default rounding mode, halves to the even one:
// 2.5 gives 2 and 3.5 gives 4. Values too large for the type are held at its ends.
int32_t TPruvUserFuncData::GetAsInteger(int32_t Index) const {
  double f = std::nearbyint(GetAsFloat(Index));
  if (f >= 2147483647.0) return 2147483647;
  if (f <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(f);
}

bool TPruvUserFuncData::GetAsBoolean(int32_t Index) const {
  TPruvFormulaValue v = CellOf(Index, false, 0, 0);
  return v.ValType == xfvtBoolean && v.vBool;
}

TSpxCellError TPruvUserFuncData::GetAsError(int32_t Index) const {
  TPruvFormulaValue v = CellOf(Index, false, 0, 0);
  if (v.ValType == xfvtError) return v.vErr;
  return v.RefType == xfrtNone ? errNA : errUnknown;
}

// Booleans are written "True" and "False" here, unlike the capitals of TValueStack::GetAsString.
// Errors and empty values give an empty text, so a handler has to ask for errors separately.
static String ValueText(const TPruvFormulaValue &v) {
  switch (v.ValType) {
    case xfvtFloat:
      return SpxFloatToStr(v.vFloat);
    case xfvtBoolean:
      return v.vBool ? u"True" : u"False";
    case xfvtString:
      return v.vStr;
    default:
      return String();
  }
}

String TPruvUserFuncData::GetAsString(int32_t Index) const {
  return ValueText(CellOf(Index, false, 0, 0));
}

double TPruvUserFuncData::GetAreaAsFloat(int32_t Index, int32_t ACol, int32_t ARow) const {
  TPruvFormulaValue v = CellOf(Index, true, ACol, ARow);
  return v.ValType == xfvtFloat ? v.vFloat : 0;
}

bool TPruvUserFuncData::GetAreaAsBoolean(int32_t Index, int32_t ACol, int32_t ARow) const {
  TPruvFormulaValue v = CellOf(Index, true, ACol, ARow);
  return v.ValType == xfvtBoolean && v.vBool;
}

String TPruvUserFuncData::GetAreaAsString(int32_t Index, int32_t ACol, int32_t ARow) const {
  return ValueText(CellOf(Index, true, ACol, ARow));
}

TSpxCellError TPruvUserFuncData::GetAreaAsError(int32_t Index, int32_t ACol, int32_t ARow) const {
  TPruvFormulaValue v = CellOf(Index, true, ACol, ARow);
  if (v.ValType == xfvtError) return v.vErr;
  return v.RefType == xfrtNone && Arg(Index).RefType == xfrtNone ? errNA : errUnknown;
}

// The old result is replaced whole, which also removes the errName that DoFunction puts there
// before the call. The other setters do the same.
void TPruvUserFuncData::SetResultAsFloat(double AValue) {
  FResult = TPruvFormulaValue();
  FResult.SetFloat(AValue);
  FHasResult = true;
}

void TPruvUserFuncData::SetResultAsBoolean(bool AValue) {
  FResult = TPruvFormulaValue();
  FResult.SetBool(AValue);
  FHasResult = true;
}

void TPruvUserFuncData::SetResultAsString(const String &AValue) {
  FResult = TPruvFormulaValue();
  FResult.SetString(AValue);
  FHasResult = true;
}

void TPruvUserFuncData::SetResultAsError(TSpxCellError AValue) {
  FResult = TPruvFormulaValue();
  FResult.SetError(AValue);
  FHasResult = true;
}

// ---- Evaluator --------------------------------------------------------------------------------

TPruvFormulaEvaluator::TPruvFormulaEvaluator(TSpxManager *AManager)
    : FManager(AManager), FStack(std::make_unique<TValueStack>(AManager)) {}

TPruvFormulaEvaluator::~TPruvFormulaEvaluator() = default;

// The stack must be cleared before the run, since it also receives the formula's cell. The value
// returned may still be a reference or an area, which the caller has to resolve.
TPruvFormulaValue TPruvFormulaEvaluator::Evaluate(int32_t ASheetIndex, int32_t ACol, int32_t ARow, const uint8_t *APtgs,
                                                  int32_t APtgsSize) {
  FVolatile = false;
  FSheetIndex = ASheetIndex;
  FCol = ACol;
  FRow = ARow;
  FStack->Clear(ASheetIndex, ACol, ARow);
  return DoEvaluate(APtgs, APtgsSize, false);
}

String TPruvFormulaEvaluator::EvaluateStr(int32_t ASheetIndex, int32_t ACol, int32_t ARow, const uint8_t *APtgs,
                                          int32_t APtgsSize) {
  TPruvFormulaValue v = Evaluate(ASheetIndex, ACol, ARow, APtgs, APtgsSize);
  String s;
  // The stack still knows the formula's cell from Evaluate, so a result that is an area can be
  // read here as one cell. An error is returned as its name.
  TSpxCellError err = FStack->GetAsString(v, s);
  if (err != errUnknown) return SpxCellErrorNames[err];
  return s;
}

// For the code of "2*3+1" the stack goes 2, then 2 3, 6, 6 1 and 7. Each step moves by the length
// PtgsTokenSize gives, which is also told how many bytes are left; a negative length raises an
// exception before any field of the token is read.
TPruvFormulaValue TPruvFormulaEvaluator::DoEvaluate(const uint8_t *APtgs, int32_t APtgsSize, bool) {
  TValueStack &stack = *FStack;
  size_t pos = 0;
  // A null pointer or a size of 0 or less counts as empty code: the loop does nothing and
  // PopResult raises "Empty stack".
  const size_t size = APtgs && APtgsSize > 0 ? static_cast<size_t>(APtgsSize) : 0;
  while (pos < size) {
    const uint8_t *p = APtgs + pos;
    int32_t len = PtgsTokenSize(p, size - pos);
    if (len < 0) throw Exception("Illegal ptgs");
    const uint8_t code = p[0];
    switch (code) {
      case ptgAdd:
      case ptgSub:
      case ptgMul:
      case ptgDiv:
      case ptgPower:
        stack.OpFloat(code);
        break;
      case ptgConcat:
        stack.OpConcat();
        break;
      case ptgLT:
      case ptgLE:
      case ptgEQ:
      case ptgGE:
      case ptgGT:
      case ptgNE:
        stack.OpBoolean(code);
        break;
      case ptgUPlus:
      case ptgParen:
        break;
      case ptgUMinus:
      case ptgPercent:
        stack.OpUnary(code);
        break;
      case ptgErr:
        // The byte is checked before the cast because the error value is later used as an index
        // into SpxCellErrorNames.
        stack.Push(p[1] <= errGettingData ? static_cast<TSpxCellError>(p[1]) : errValue);
        break;
      case ptgBool:
        stack.Push(p[1] == 1);
        break;
      case ptgNum:
        stack.Push(PtgsGetDouble(p + 1));
        break;
      case ptgInt:
        // The cast to int32_t brings back the sign, and the one to double selects the overload; a
        // plain integer would make the call ambiguous.
        stack.Push(static_cast<double>(static_cast<int32_t>(PtgsGet32(p + 1))));
        break;
      case ptgStr: {
        uint16_t n = PtgsGet16(p + 1);
        String s;
        s.reserve(n);
        for (uint16_t i = 0; i < n; ++i) s.push_back(PtgsGet16(p + 3 + 2 * i));
        stack.Push(s);
        break;
      }
      case ptgFunc:
        DoFunction(PtgsGet16(p + 1));
        break;
      case ptgFuncVar:
        DoFunction(PtgsGet16(p + 2), p[1]);
        break;
      case ptgName:
        break;
      case ptgRef:
      case ptgRef1d:
        // The row is stored before the column, and the masks remove the absolute marks, which have
        // no effect on the value. Areas below are stored with both rows first, hence the mixed
        // order of offsets there.
        stack.PushRef(static_cast<int32_t>(PtgsGet16(p + 5) & 0x3FFF),
                      static_cast<int32_t>(PtgsGet32(p + 1) & 0x7FFFFFFF));
        break;
      case ptgArea:
      case ptgArea1d:
        stack.PushArea(
            static_cast<int32_t>(PtgsGet16(p + 9) & 0x3FFF), static_cast<int32_t>(PtgsGet32(p + 1) & 0x7FFFFFFF),
            static_cast<int32_t>(PtgsGet16(p + 11) & 0x3FFF), static_cast<int32_t>(PtgsGet32(p + 5) & 0x7FFFFFFF));
        break;
      case ptgRefErr:
      case ptgAreaErr:
      case ptgArea1dError:
        stack.Push(errRef);
        break;
      case ptgRef1dError:
        stack.Push(p[7] <= errGettingData ? static_cast<TSpxCellError>(p[7]) : errRef);
        break;
      case ptgWS:
        break;
      case ptgMissArg:
        stack.Push();
        break;
      case ptgUserFunc:
      case ptgNameStr: {
        // Both tokens hold a count at byte 1, the name's length at byte 2 and its characters from
        // byte 4. A name has the count 0 and so takes nothing from the stack.
        uint16_t n = PtgsGet16(p + 2);
        String name;
        name.reserve(n);
        for (uint16_t i = 0; i < n; ++i) name.push_back(PtgsGet16(p + 4 + 2 * i));
        DoFunction(name, p[1], code == ptgNameStr);
        break;
      }
      default:
        throw Exception("Illegal ptgs");
    }
    pos += static_cast<size_t>(len);
  }
  TPruvFormulaValue result;
  stack.PopResult(result);
  return result;
}

void TPruvFormulaEvaluator::DoFunction(const String &AName, int32_t AArgCount, bool AIsName) {
  TValueStack &stack = *FStack;
  if (!FUserFuncEvent) {
    TPruvFormulaValue dummy;
    // The arguments have to come off even when nobody handles the call, or they would stay below
    // the errNA and be taken as operands by later operators.
    for (int32_t i = 0; i < AArgCount; ++i) stack.Pop(dummy);
    stack.Push(errNA);
    return;
  }
  TPruvUserFuncData data;
  data.FIsName = AIsName;
  data.FArgs.resize(static_cast<size_t>(AArgCount));
  for (int32_t i = 0; i < AArgCount; ++i) stack.Pop(data.FArgs[static_cast<size_t>(i)]);
  // This is the answer when the handler sets no result, so a function or name it does not know
  // ends as errName.
  data.FResult.SetError(errName);
  FUserFuncEvent(AName, &data);
  if (data.FPostProcess) FPostProcess = true;
  stack.Push(data.FResult);
}

// Expects the arguments to have been set aside by SetResult. They are read from the last to the
// first, so the optional second one comes off before the text; its value has no further use here,
// but an error in it becomes the result. Every path pushes a single value, which keeps the stack
// in balance.
void TPruvFormulaEvaluator::DoIndirect(int32_t AArgCount) {
  TValueStack &stack = *FStack;
  if (AArgCount == 2) {
    bool a1;
    if (!stack.PopResBoolean(a1)) return;
  }
  String text;
  if (!stack.PopResStr(text, true)) return;
  size_t bang = text.find(u'!');
  if (bang != String::npos && bang >= 1) {
    stack.Push(errRef);  // no sheets here
    return;
  }
  // Letters are raised first, so "b2" and "B2" name the same cell.
  for (Char &c : text) c = UpperAscii(c);
  int32_t c1, r1, c2, r2;
  if (!AreaStrToColRow(text, c1, r1, c2, r2)) {
    // Text that names no cell is a reference error, as spreadsheets answer.
    stack.Push(errRef);
    return;
  }
  // A single cell is pushed as a reference with its value already read, while a larger block stays
  // an unread area.
  if (c1 == c2 && r1 == r2)
    stack.PushRef(c1, r1);
  else
    stack.PushArea(c1, r1, c2, r2);
}

}  // namespace kdn
