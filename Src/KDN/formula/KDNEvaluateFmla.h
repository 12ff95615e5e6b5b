/*
 * Evaluates spreadsheet formulas given as token code and turns each function call into one value
 * on a stack. TPruvFormulaEvaluator owns a TValueStack; its DoFunction overloads open a call with
 * SetResult, let a case or a stack handler take the arguments last first, and expect exactly one
 * pushed result above the starting size. TPruvFormulaValue is the currency between them: a plain
 * value, or a reference to cells that it does not own. Errors travel as ordinary values, with
 * errUnknown standing for "no error" in the coercions. The evaluator also keeps flags that outlast
 * one call, such as FVolatile and FLastRoute.
 */
#pragma once
// The formula evaluator: a stack machine over token code, its value stack with coercions and
// operators, the value iterator of the aggregate functions, criteria comparison, user functions
// and the text of cell references.
#include <functional>
#include <memory>
#include <vector>

#include "formula/KDNFormulaTypes.h"
#include "formula/KDNTablon.h"

namespace kdn {

// ---- Reference text ---------------------------------------------------------------------------

String ColToLetters(int32_t Col);
String ColRowToRefStr(int32_t Col, int32_t Row);
String ColRowToRefStr(int32_t Col, int32_t Row, bool ColAbs, bool RowAbs);
String ColToRefStr(int32_t Col, bool Abs);
String RowToRefStr(int32_t Row, bool Abs);
String ColsToRefStr(int32_t Col1, int32_t Col2, bool Abs);
String RowsToRefStr(int32_t Row1, int32_t Row2, bool Abs);
String AreaToRefStr(int32_t Col1, int32_t Row1, int32_t Col2, int32_t Row2);
String AreaToRefStr(int32_t Col1, int32_t Row1, int32_t Col2, int32_t Row2, bool ColAbs1, bool RowAbs1, bool ColAbs2,
                    bool RowAbs2);
String ShortAreaToRefStr(int32_t Col1, int32_t Row1, int32_t Col2, int32_t Row2);
bool ValidArea(int32_t Col1, int32_t Row1, int32_t Col2, int32_t Row2);

// ---- Values -------------------------------------------------------------------------------------

enum TPruvFormulaRefType : uint8_t { xfrtNone, xfrtRef, xfrtArea };
// Tells which payload field of a value counts. A value still at xfvtUnknown matches none of
// ISTEXT, ISNUMBER, ISLOGICAL and ISERR, as these compare ValType with one wanted type.
enum TPruvFormulaValueType : uint8_t { xfvtUnknown, xfvtFloat, xfvtBoolean, xfvtError, xfvtString };

// Carries the same payload fields as TPruvFormulaValue but no reference, so it can describe a
// criterion or a cell's content but not where it came from.
struct TPruvVarValue {
  bool Empty = false;
  String vStr;
  TPruvFormulaValueType ValType = xfvtUnknown;
  double vFloat = 0;
  bool vBool = false;
  // errUnknown is the "no error" value: callers of the coercions go on when they get it and treat
  // anything else as the error to return.
  TSpxCellError vErr = errUnknown;
};
using PPruvVarValue = TPruvVarValue *;

// RefType and ValType are separate: a single-cell reference may carry a value next to its
// position, while the information functions refuse to read ValType from an area. Look at RefType
// first, then at ValType, and only then at the payload field it selects.
struct TPruvFormulaValue {
  bool Empty = false;
  TPruvFormulaRefType RefType = xfrtNone;
  // Copying a value copies just this pointer, so the cell store has to outlive the values that
  // refer to it.
  TPruvCellMMU *Cells = nullptr;  // not owned
  // Zero-based, first and last corner. ROW and COLUMN add 1 to Row1 and Col1, so a reference to
  // row 5 holds Row1 = 4.
  int32_t Col1 = 0, Col2 = 0, Row1 = 0, Row2 = 0;
  String vStr;
  TPruvFormulaValueType ValType = xfvtUnknown;
  double vFloat = 0;
  bool vBool = false;
  TSpxCellError vErr = errUnknown;

  // The setters write ValType and the matching payload field and nothing else. RefType, Empty and
  // payloads set earlier stay, so a value that was a reference is still one after SetFloat.
  void SetFloat(double v) { ValType = xfvtFloat, vFloat = v; }
  void SetBool(bool v) { ValType = xfvtBoolean, vBool = v; }
  void SetError(TSpxCellError v) { ValType = xfvtError, vErr = v; }
  void SetString(const String &v) { ValType = xfvtString, vStr = v; }
};
using PPruvFormulaValue = TPruvFormulaValue *;

// Columns are 16 bits and unsigned here, while TPruvFormulaValue uses signed 32-bit numbers. A
// column above 65535 or a negative index does not survive the conversion.
struct TPruvFormulaArea {
  uint16_t Col1 = 0;
  uint32_t Row1 = 0;
  uint16_t Col2 = 0;
  uint32_t Row2 = 0;
};
using PPruvFormulaArea = TPruvFormulaArea *;

// ConditionStrToVarValue returns one of these through Op, and the two compare functions take one
// as their last argument.
enum TPruvDbCondOperator : uint8_t { xdcoNone, xdcoLT, xdcoLE, xdcoEQ, xdcoGE, xdcoGT, xdcoNE, xdcoError };

// Criteria comparison (conditional functions and the report engine).
bool CompareVarValue(const TPruvVarValue *A, const TPruvVarValue *B, TPruvDbCondOperator Op);
bool CompareFVValue(const TPruvFormulaValue *A, const TPruvFormulaValue *B, TPruvDbCondOperator Op);
bool ConditionStrToVarValue(const String &S, TPruvDbCondOperator &Op, TPruvVarValue *Value);

class TValueStack;

// Walks a value, a cell or the used part of an area, optionally in step with a second one.
class TValStackIterator {
 public:
  explicit TValStackIterator(TValueStack *AOwner);
  ~TValStackIterator();
  // An iterator owns its linked iterator and points back to its stack, so copying is ruled out to
  // keep one owner for the chain.
  TValStackIterator(const TValStackIterator &) = delete;
  TValStackIterator &operator=(const TValStackIterator &) = delete;

  void BeginIterate(const TPruvFormulaValue &V, bool AHaltOnError);
  void BeginIterate(const TPruvFormulaValue &V1, const TPruvFormulaValue &V2, bool AHaltOnError);
  TValStackIterator *AddLinked();
  void Clear();

  bool DoNext();
  bool Next();
  bool NextFloat();
  bool NextFloatA();
  bool NextNotEmpty();
  bool ResIsFloat() const;
  bool ResIsFloatA() const;
  bool ResIsNotEmpty() const;
  bool ResIsError(TSpxCellError &AError) const;
  // The current value for the "A" functions: a number itself, TRUE 1, anything else 0.
  double AsFloatA() const;

  // Refers to the iterator's own field. Copy the value if it is needed after the next step, which
  // may overwrite it.
  const TPruvFormulaValue &Result() const { return FResult; }
  // Null as long as FLinked is empty, which is how an iterator starts.
  TValStackIterator *Linked() const { return FLinked.get(); }

  // A plain back pointer, not owned. Ownership runs the other way, from the stack through
  // FIterator.
  TValueStack *FOwner;
  TPruvCellArea FDimension;
  bool FIgnoreHidden = false;
  bool FIgnoreError = false;
  TPruvCellMMU *FSource = nullptr;
  TPruvFormulaValue FFV;
  int32_t FCol = 0, FRow = 0, FIndex = 0;
  TPruvFormulaValue FResult;
  // Starts as true, so an iterator on which no iteration was begun is in the finished state.
  bool FDone = true;
  bool FHaltOnError = false;
  // Destroying an iterator destroys the linked one with it, so a pointer got from Linked must not
  // be kept beyond that.
  std::unique_ptr<TValStackIterator> FLinked;
};

// The evaluator's value stack: operands, the result protocol of function handlers, coercions
// and operators. The function handlers are its methods.
class TValueStack {
 public:
  explicit TValueStack(TSpxManager *AManager);
  ~TValueStack();
  TValueStack(const TValueStack &) = delete;
  TValueStack &operator=(const TValueStack &) = delete;

  // Life and position.
  void Clear(int32_t ASheetIndex, int32_t ACol, int32_t ARow);
  // Resets the position only. The entries of FStack keep their old contents and FResultPtr keeps
  // its value.
  void ClearStack() { FStackPtr = 0; }
  int32_t StackSize() const { return FStackPtr; }
  // Counts the entries allocated in FStack, whereas StackSize counts those in use.
  int32_t Capacity() const { return static_cast<int32_t>(FStack.size()); }
  void IncStackPtr();
  void DecStackPtr();

  // Pushes.
  void Push();
  // Integer results need a cast to double before the call: an int converts equally well to double
  // and to bool, so the compiler could not choose between the overloads.
  void Push(double AValue);
  void Push(bool AValue);
  void Push(TSpxCellError AError);
  void Push(const String &AValue);
  // Without this overload a text literal would pick Push(bool), because the built-in conversion
  // from pointer to bool wins over the user-defined one to String, and the result would be TRUE.
  void Push(const char16_t *AValue) { Push(String(AValue)); }
  // Lets a function hand back a value it popped without taking it apart, as IF does with the
  // branch it selects.
  void Push(const TPruvFormulaValue &AValue);
  void PushRef(int32_t ACol, int32_t ARow);
  void PushRef(TPruvCellMMU *ACells, int32_t ACol, int32_t ARow);
  void PushArea(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2);
  void PushArea(TPruvCellMMU *ACells, int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2);
  void Push(TSpxCellError AError, const TPruvFormulaValue &AFV);
  void PushSheetError(int32_t ASheet, TSpxCellError AError);

  // Pops and peeks.
  void Pop(TPruvFormulaValue &V);
  // Level 0 is the top of the stack, which is how CheckResult looks at a finished result. The
  // method is const, so the stack position does not move.
  void Peek(int32_t ALevel, TPruvFormulaValue &V) const;
  bool PeekFloat(int32_t ALevel, double &F);
  void PeekRes(int32_t ALevel, TPruvFormulaValue &V) const;
  bool PopResult(TPruvFormulaValue &V);

  // Result protocol of the handlers.
  void SetResult(int32_t ACount);
  // Arguments come off last first: for ROUND(x, d) the first pop gives d and the second x. This
  // one hands the value over as it is, errors included, so ISNA, ISERROR and IF can examine it.
  void PopRes(TPruvFormulaValue &V);
  // On false the caller leaves without pushing anything. DoFunction still demands one value above
  // its base, so by then the failing pop has already left the error as the call's result. Pushing
  // another value after a false would break that count.
  bool PopResFloat(double &F);
  bool PopResDateTime(double &F);
  bool PopResInt(int32_t &I);
  bool PopResPosInt(int32_t &I, int32_t AOkNum);
  // CODE passes false for AEmptyOk and then reads the first character, so it relies on an empty
  // text being refused here. The text functions for which an empty text is a normal argument pass
  // true.
  bool PopResStr(String &S, bool AEmptyOk);
  bool PopResBoolean(bool &B);
  // CheckResult uses it after a function has finished, to put an error in place of a number that
  // is not finite.
  void SetError(TSpxCellError AError);
  bool HandleError(TSpxCellError AError);
  // Drops the arguments of the current call (after SetResult) without reading them.
  void DropRes() { FResultPtr = FStackPtr; }

  // References.
  bool Intersect(const TPruvFormulaValue &V, int32_t &ACol, int32_t &ARow) const;
  // Changes V in place. ISBLANK relies on this and afterwards reads V as one cell at Col1, Row1.
  bool MakeIntersect(TPruvFormulaValue &V);
  static bool IsVector(const TPruvFormulaValue &V);
  static void MakeVector(TPruvFormulaValue &V, bool AFirst);
  // 64 bits are needed because the product of two extents can exceed 32: a full sheet of 1,048,576
  // rows by 16,384 columns has 17,179,869,184 cells.
  static int64_t AreaCellCount(const TPruvFormulaValue &V);
  static bool AreasEqualSize(const TPruvFormulaValue &V1, const TPruvFormulaValue &V2);
  // The static cell readers take the cell store as an argument and use no state of the stack, so
  // they work for a sheet other than the one being evaluated.
  static void GetCellValue(TPruvCellMMU *ACells, int32_t ACol, int32_t ARow, TPruvFormulaValue &V);
  static TPruvFormulaValueType GetCellType(TPruvCellMMU *ACells, int32_t ACol, int32_t ARow);
  static bool GetCellBlank(TPruvCellMMU *ACells, int32_t ACol, int32_t ARow);
  TSpxCellError GetCellValueFloat(TPruvCellMMU *ACells, int32_t ACol, int32_t ARow, bool &AIsEmpty, double &F,
                                  bool AStrings);

  // Coercions.
  bool GetAsFloat(const TPruvFormulaValue &V, double &F, TSpxCellError &Err);
  bool GetAsFloatNum(const TPruvFormulaValue &V, double &F, TSpxCellError &Err);
  bool GetAsFloatNumOnly(const TPruvFormulaValue &V, double &F, TSpxCellError &Err);
  // Returns errUnknown on success. B is to be used only then; IF tests the returned error before
  // it looks at the condition.
  TSpxCellError GetAsBoolean(const TPruvFormulaValue &V, bool &B);
  TSpxCellError GetAsString(const TPruvFormulaValue &V, String &S);
  bool GetAsString2(const TPruvFormulaValue &V, String &S);
  TSpxCellError GetAsValueType(const TPruvFormulaValue &V, TPruvFormulaValueType &T);
  // Gives errUnknown for a value that holds no error, so ISERROR is a comparison with errUnknown
  // and ISNA one with errNA.
  static TSpxCellError GetAsError(const TPruvFormulaValue &V);

  // Operators.
  void OpFloat(uint8_t AOperator);
  void OpBoolean(uint8_t AOperator);
  void OpUnary(uint8_t AOperator);
  void OpConcat();

  int32_t Sum2Arrays(const TPruvFormulaValue &V1, const TPruvFormulaValue &V2, double &ASum1, double &ASum2);

  // ---- Function handlers (arguments read last first; each leaves one result) ----
  // Mathematics and statistics.
  int32_t DoCount(int32_t ACount);
  void DoSum(int32_t ACount);
  void DoAverage(int32_t ACount);
  void DoAveragea(int32_t ACount);
  void DoMax(int32_t ACount);
  void DoMaxa(int32_t ACount);
  void DoMin(int32_t ACount);
  void DoMina(int32_t ACount);
  void DoCounta(int32_t ACount);
  // A handler without ACount serves a function with a fixed number of arguments. DoFunction(AId)
  // has already passed that number to SetResult, so the handler just pops as many values as it
  // knows it has.
  void DoCountblank();
  void DoProduct(int32_t ACount);
  void DoSumsq(int32_t ACount);
  void DoDevSq(int32_t ACount);
  void DoAveDev(int32_t ACount);
  void DoGeomean(int32_t ACount);
  void DoMedian(int32_t ACount);
  void DoMode(int32_t ACount);
  void DoKurt(int32_t ACount);
  void DoSkew(int32_t ACount);
  void DoStDev(int32_t ACount);
  void DoStdeva(int32_t ACount);
  void DoStdevp(int32_t ACount);
  void DoStdevpa(int32_t ACount);
  void DoVar(int32_t ACount);
  void DoVara(int32_t ACount);
  void DoVarp(int32_t ACount);
  void DoVarpa(int32_t ACount);
  void DoStdev_S(int32_t ACount);
  void DoStdev_P(int32_t ACount);
  void DoVar_S(int32_t ACount);
  void DoVar_P(int32_t ACount);
  void DoSmall();
  void DoPercentile();
  void DoPercentile_Inc(int32_t ACount);
  void DoQuartile();
  void DoQuartile_Inc(int32_t ACount);
  void DoPercentrank_Inc(int32_t ACount);
  void DoRank_Eq(int32_t ACount);
  void DoTrimMean();
  void DoProb(int32_t ACount);
  void DoStandardize();
  void DoFisher();
  void DoFisherInv();
  void DoPercentile_Exc();
  void DoQuartile_Exc(int32_t ACount);
  void DoPercentrank_Exc(int32_t ACount);
  void DoSlope();
  void DoIntercept();
  void DoForecast();
  void DoCorrel();
  void DoRsq();
  void DoSteyx();
  void DoSumX2mY2();
  void DoSumX2pY2();
  void DoSumXmY2();
  void DoSumProduct(int32_t ACount);
  void DoSumif(int32_t ACount);
  void DoSubtotal(int32_t ACount);
  void DoAggregate(int32_t ACount);
  void DoCeiling();
  void DoCeiling_Precise(int32_t ACount);
  void DoIso_Ceiling(int32_t ACount);
  void DoFloor();
  void DoFloor_Precise(int32_t ACount);
  void DoRoundUp();
  // Serves TRUNC with the count of the call and ROUNDDOWN with a fixed count of 2.
  void DoTrunc(int32_t ACount);
  void DoOdd();
  void DoQuotient();
  void DoPower();
  void DoRadians();
  void DoDegrees();
  // Financial and date.
  void DoNPV(int32_t ACount);
  // Shared by PV, FV, NPER, PMT and RATE; AId tells which of the five quantities is asked for.
  void DoAnnuity(int32_t AId, int32_t ACount);
  void DoIRR(int32_t ACount);
  void DoMIRR();
  void DoDate();
  void DoTime();
  // Shared by the six functions from DAY to SECOND, which pass a count of 1, and by WEEKDAY, which
  // passes the count of its call.
  void DoExtractDateTime(int32_t AId, int32_t ACount);
  void DoSLN();
  void DoSYD();
  void DoDDB(int32_t ACount);
  void DoIPMT(int32_t ACount);
  void DoPPMT(int32_t ACount);
  void DoDays360(int32_t ACount);
  void DoVDB(int32_t ACount);
  void DoDB(int32_t ACount);
  void DoISPMT();
  void DoNetWorkdays_Intl(int32_t ACount);
  void DoWorkday_Int(int32_t ACount);
  void DoWorkday(int32_t ACount);
  void DoNetWorkdays(int32_t ACount);
  void DoAccrInt(int32_t ACount);
  void DoYearfrac(int32_t ACount);
  void DoXIRR(int32_t ACount);
  void DoXNVP();
  void DoEOMonth();
  void DoEDate();
  // Lookup, reference, text and information.
  void DoValue();
  void DoAreas();
  void DoRowsColumns(int32_t AId);
  void DoType();
  void DoReplace();
  void DoClean();
  void DoInfo();
  void DoError_Type();
  void DoPhonetic();
  void DoIferror();
  void DoText();
  void DoLookup(int32_t ACount);
  // AAnd is true for AND and false for OR.
  void DoBoolean(int32_t ACount, bool AAnd);
  void DoMatch(int32_t ACount);
  void DoOffset(int32_t ACount);
  // FIND and FINDB pass true for ACaseSensitive, SEARCH and SEARCHB false.
  void DoSearch(int32_t ACount, bool ACaseSensitive);
  void DoChoose(int32_t ACount);
  void DoHLookup(int32_t ACount);
  void DoVLookup(int32_t ACount);
  void DoSubstitute(int32_t ACount);
  void DoAddress(int32_t ACount);
  void DoConcatenate(int32_t ACount);
  void DoRoman(int32_t ACount);
  void DoHyperlink(int32_t ACount);

  // Value collection of the numeric functions: numbers of one argument (plain booleans and
  // number texts count; in references only numbers), or with the "A" rules (booleans 1 or 0,
  // texts their number or 0). An error is pushed as the call's result and collection fails.
  bool DoCollectValues(std::vector<double> &AValues);
  bool DoCollectValuesA(std::vector<double> &AValues);
  // The last ACount arguments, in argument order.
  bool DoCollectAllValues(int32_t ACount, std::vector<double> &AValues);
  bool DoCollectAllValuesA(int32_t ACount, std::vector<double> &AValues);
  // The numbers of one value by the rules above (AAll: the "A" rules); the first error met.
  TSpxCellError CollectNumbers(const TPruvFormulaValue &V, std::vector<double> &AValues, bool AAll = false);
  // Reads the call's ACount arguments raw, first argument first.
  std::vector<TPruvFormulaValue> PopResAll(int32_t ACount);

  TSpxManager *Manager() const { return FManager; }
  TPruvCellMMU *Cells() const { return FCells; }
  // Zero-based, like Row; COLUMN and ROW without an argument add 1.
  int32_t Col() const { return FCol; }
  int32_t Row() const { return FRow; }
  TValStackIterator *Iterator() const { return FIterator.get(); }

 private:
  // Gives the iterator access to the private entries and to Resolve.
  friend class TValStackIterator;
  TPruvFormulaValue &Entry(int32_t AIndex);
  const TPruvFormulaValue &Entry(int32_t AIndex) const;
  // The value a coercion works on: a plain value or the formula cell's part of an area.
  bool Resolve(const TPruvFormulaValue &V, TPruvFormulaValue &Out, TSpxCellError &Err);

  // StackSize returns this number unchanged: 0 is an empty stack, and the initial -1 is the state
  // that CheckResult guards against.
  int32_t FStackPtr = -1;
  // Marks the end of the arguments not yet read. SetResult takes them off the stack size, and
  // DropRes discards them by setting this mark back to FStackPtr. The result is pushed where the
  // arguments began, so they have to be read before anything is pushed.
  int32_t FResultPtr = -1;
  // Has no default, unlike the fields around it, so the constructor has to set it. Not owned.
  TSpxManager *FManager;
  int32_t FCol = 0, FRow = 0;
  TPruvCellMMU *FCells = nullptr;
  int32_t FSheetIndex = 0;
  std::vector<TPruvFormulaValue> FStack;
  std::unique_ptr<TValStackIterator> FIterator;
};

class TPruvUserFuncData;
using TUserFunctionEvent = std::function<void(const String &AName, TPruvUserFuncData *AData)>;

// The arguments and result of one call of a function the table does not know, or of a name.
// Index 0 holds the last argument.
class TPruvUserFuncData {
 public:
  // For a call F(10, 20, 30) index 0 is 30 and index 2 is 10, so argument k of n, counted from 1,
  // is at n - k.
  std::vector<TPruvFormulaValue> FArgs;
  TPruvFormulaValue FResult;
  // Separates a handler that gave no result from one whose result happens to equal the default
  // FResult.
  bool FHasResult = false;
  bool FIsName = false;
  bool FPostProcess = false;

  int32_t ArgCount() const { return static_cast<int32_t>(FArgs.size()); }
  void Clear();
  void Assign(const TPruvUserFuncData &AFuncData);

  TPruvFormulaRefType GetRefType(int32_t Index) const;
  TPruvFormulaValueType GetArgType(int32_t Index) const;
  int32_t GetCols(int32_t Index) const;
  int32_t GetRows(int32_t Index) const;
  void Dimensions(int32_t AIndex, int32_t &ACol1, int32_t &ARow1, int32_t &ACol2, int32_t &ARow2) const;
  double GetAsFloat(int32_t Index) const;
  int32_t GetAsInteger(int32_t Index) const;
  bool GetAsBoolean(int32_t Index) const;
  TSpxCellError GetAsError(int32_t Index) const;
  String GetAsString(int32_t Index) const;
  double GetAreaAsFloat(int32_t Index, int32_t ACol, int32_t ARow) const;
  bool GetAreaAsBoolean(int32_t Index, int32_t ACol, int32_t ARow) const;
  String GetAreaAsString(int32_t Index, int32_t ACol, int32_t ARow) const;
  TSpxCellError GetAreaAsError(int32_t Index, int32_t ACol, int32_t ARow) const;

  void SetResultAsFloat(double AValue);
  void SetResultAsBoolean(bool AValue);
  void SetResultAsString(const String &AValue);
  void SetResultAsError(TSpxCellError AValue);

  bool PostProcess() const { return FPostProcess; }
  void SetPostProcess(bool AValue) { FPostProcess = AValue; }
  bool IsName() const { return FIsName; }
  bool HasResult() const { return FHasResult; }

 private:
  const TPruvFormulaValue &Arg(int32_t Index) const;
  // The value of an argument, or of the cell (ACol, ARow) of an area argument.
  TPruvFormulaValue CellOf(int32_t Index, bool AreaOk, int32_t ACol, int32_t ARow) const;
};

// Where the dispatch sent the last function call: to its computation, or deliberately to #N/A.
enum TSpxFuncRoute { sfrNone, sfrComputed, sfrNotComputed };
// True for the functions of the table that deliberately evaluate to #N/A.
bool SpxFuncNotComputed(int32_t AId);

// One evaluator holds one stack and one current cell, so its evaluations share state and cannot
// run side by side on the same object.
class TPruvFormulaEvaluator {
 public:
  explicit TPruvFormulaEvaluator(TSpxManager *AManager);
  ~TPruvFormulaEvaluator();
  TPruvFormulaEvaluator(const TPruvFormulaEvaluator &) = delete;
  TPruvFormulaEvaluator &operator=(const TPruvFormulaEvaluator &) = delete;

  TPruvFormulaValue Evaluate(int32_t ASheetIndex, int32_t ACol, int32_t ARow, const uint8_t *APtgs, int32_t APtgsSize);
  // Passes the vector's own buffer on, so the token code must stay unchanged until the call
  // returns.
  TPruvFormulaValue Evaluate(int32_t ASheetIndex, int32_t ACol, int32_t ARow, const TPruvPtgs &APtgs) {
    return Evaluate(ASheetIndex, ACol, ARow, APtgs.data(), static_cast<int32_t>(APtgs.size()));
  }
  String EvaluateStr(int32_t ASheetIndex, int32_t ACol, int32_t ARow, const uint8_t *APtgs, int32_t APtgsSize);
  String EvaluateStr(int32_t ASheetIndex, int32_t ACol, int32_t ARow, const TPruvPtgs &APtgs) {
    return EvaluateStr(ASheetIndex, ACol, ARow, APtgs.data(), static_cast<int32_t>(APtgs.size()));
  }
  TPruvFormulaValue DoEvaluate(const uint8_t *APtgs, int32_t APtgsSize, bool ARelative);

  void DoFunction(const String &AName, int32_t AArgCount, bool AIsName);
  // For functions whose smallest and largest counts are equal: the count is taken from the table,
  // and the caller must have pushed that many values.
  void DoFunction(int32_t AId);
  // For functions with a variable count. It checks AArgCount against the table and gives #VALUE!
  // when the count is out of range.
  void DoFunction(int32_t AId, int32_t AArgCount);
  void DoIndirect(int32_t AArgCount);

  TValueStack *Stack() const { return FStack.get(); }
  // Turns true with the first volatile function called. Neither DoFunction overload for table
  // functions sets it back to false.
  bool Volatile() const { return FVolatile; }
  // Describes the latest table function only. It is sfrNone after a call that was rejected for its
  // argument count.
  TSpxFuncRoute LastRoute() const { return FLastRoute; }
  bool PostProcess() const { return FPostProcess; }
  void SetPostProcess(bool AValue) { FPostProcess = AValue; }
  void SetOnUserFunction(TUserFunctionEvent AEvent) { FUserFuncEvent = std::move(AEvent); }
  // May be an empty function object, and calling that throws std::bad_function_call, so test it
  // first.
  const TUserFunctionEvent &OnUserFunction() const { return FUserFuncEvent; }

  TSpxManager *FManager;
  int32_t FSheetIndex = 0, FCol = 0, FRow = 0;
  // Null by default and not owned.
  PPruvFormulaArea FTargetArea = nullptr;
  TUserFunctionEvent FUserFuncEvent;
  std::unique_ptr<TValueStack> FStack;
  bool FVolatile = false;
  bool FPostProcess = false;
  TSpxFuncRoute FLastRoute = sfrNone;
};

}  // namespace kdn
