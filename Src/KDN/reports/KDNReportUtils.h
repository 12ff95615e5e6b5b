#pragma once
// The report's layer over the formula engine: the formula manager and report formulas, field
// names split into database, dataset, field and aggregate parts, aggregates read by name, the
// page counters and their stack, and the character-property formulas of fields.
#include <memory>
#include <vector>

#include "formula/KDNEvaluateFmla.h"
#include "model/KDNDocProps.h"
#include "rtl/ObjectList.h"
#include "rtl/Types.h"

namespace kdn {

class TDataSet;
class TKDNErrorManager;
class TKDNCharRun;
class TKDNStringDictionaryLC;
class TSpxManager;
class TKDNReportField;

class TKDNReportFmlaManager : public TObject {
 public:
  explicit TKDNReportFmlaManager(TKDNErrorManager *AErrors);
  ~TKDNReportFmlaManager() override;

  // Forgets the runs waiting for the page count.
  void Clear() { FPostProcess.clear(); }
  TSpxManager *SpxManager() const { return FSpxManager.get(); }
  TPruvFormulaEvaluator *Evaluator() const { return FEvaluator.get(); }
  TKDNErrorManager *Errors() const { return FErrors; }

  std::unique_ptr<TSpxManager> FSpxManager;
  std::unique_ptr<TPruvFormulaEvaluator> FEvaluator;
  // Result runs whose text holds "%%pages%%"; not owned.
  std::vector<TKDNCharRun *> FPostProcess;
  String FCurrFormula;
  TKDNErrorManager *FErrors;
  // What the formulas compiled now belong to ("band \"items\" of template \"t.docx\""), named by
  // their errors.
  String FContext;
};

// Sets the formulas' context for as long as it lives.
class TKDNFormulaContext {
 public:
  TKDNFormulaContext(TKDNReportFmlaManager *AManager, const String &AContext)
      : FManager(AManager), FSaved(AManager->FContext) {
    AManager->FContext = AContext;
  }
  ~TKDNFormulaContext() { FManager->FContext = FSaved; }
  TKDNFormulaContext(const TKDNFormulaContext &) = delete;
  TKDNFormulaContext &operator=(const TKDNFormulaContext &) = delete;

 private:
  TKDNReportFmlaManager *FManager;
  String FSaved;
};

class TKDNReportFormula : public TObject {
 public:
  TKDNReportFormula(TKDNReportFmlaManager *AManager, const String &AFormula);

  // Trimmed, one leading "=" removed, compiled; a formula that does not compile records the
  // engine's error, naming the context. Evaluate raises, naming the formula and its context, where
  // the engine cannot evaluate the compiled code.
  void SetFormula(const String &AFormula);
  const String &Formula() const { return FFormula; }
  bool Compiled() const { return !FPtgs.empty(); }
  const TPruvFormulaValue &Evaluate();
  // Whether the last evaluation gave another value than the one before it.
  bool ResChanged() const;
  const TPruvFormulaValue &EvalRes() const { return FEvalRes; }
  const TPruvFormulaValue &PrevRes() const { return FPrevRes; }
  // What the formula belongs to, as its manager's context gave it when it was set.
  const String &Context() const { return FContext; }

 private:
  TKDNReportFmlaManager *FManager;
  String FFormula;
  String FContext;
  TPruvPtgs FPtgs;
  Integer FPtgsSz = 0;
  TPruvFormulaValue FEvalRes;
  TPruvFormulaValue FPrevRes;
};

// Owns its formulas; entries may be nil.
class TKDNReportFormulaList {
 public:
  explicit TKDNReportFormulaList(TKDNReportFmlaManager *AManager) : FManager(AManager) {}
  TKDNReportFormula *Add(const String &AFormula);
  void AddNil() { FItems.push_back(nullptr); }
  TKDNReportFormula *_Insert(Integer AIndex, const String &AFormula);
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  TKDNReportFormula *Items(Integer AIndex) const { return FItems[static_cast<size_t>(AIndex)].get(); }
  void SetItems(Integer AIndex, std::unique_ptr<TKDNReportFormula> AFormula) {
    FItems[static_cast<size_t>(AIndex)] = std::move(AFormula);
  }
  TKDNReportFmlaManager *Manager() const { return FManager; }

 private:
  TKDNReportFmlaManager *FManager;
  std::vector<std::unique_ptr<TKDNReportFormula>> FItems;
};

class TKDNFieldNameSplitter : public TObject {
 public:
  explicit TKDNFieldNameSplitter(TKDNStringDictionaryLC *AAlias) : FAlias(AAlias) {}

  // Cuts "database.dataset.field|aggregate" into its parts (after alias mapping) and finds the
  // dataset; the number of parts, 0 for more than three.
  Integer Split(const String &AText, TDataSet *ADataSet);
  // The main dataset or one of its detail datasets (depth-first) by name, opened; nil when none.
  TDataSet *FindDataSet(const String &AName);

  TDataSet *DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet *AValue) { FDataSet = AValue; }

  TDataSet *FDataSet = nullptr;
  TKDNStringDictionaryLC *FAlias;
  Char FAggChar = u'|';
  String FDbName, FDsName, FFldName, FAggName;
  Integer FCount = 0;
  TDataSet *FResDS = nullptr;

 private:
  String MapAlias(const String &APart) const;
};

class TKDNReportData : public TObject {
 public:
  TKDNReportData() { Clear(); }
  void Clear() {
    FCurrHeight = 0;
    FCurrPage = 1;
    FCurrCol = 0;
  }
  void IncPage() { ++FCurrPage; }
  void IncCol() { ++FCurrCol; }
  void IncHeight(double AHeight) { FCurrHeight += AHeight; }

  double FCurrHeight = 0;
  Integer FCurrPage = 1;
  Integer FCurrCol = 0;
};

// Does not own its records; the report's own record is always at the bottom.
class TKDNReportDataStack {
 public:
  void Push(TKDNReportData *AData) { FItems.push_back(AData); }
  // Raises "Empty stack".
  void Pop();
  void Clear() { FItems.clear(); }
  TKDNReportData *TOS() const { return FItems.empty() ? nullptr : FItems.back(); }
  Integer Count() const { return static_cast<Integer>(FItems.size()); }

 private:
  std::vector<TKDNReportData *> FItems;
};

class TKDNReportAggregateList;

class TKDNReportAggregate : public TObject {
 public:
  TKDNReportAggregate(TKDNReportField *AField, TKDNReportAggregateList *AUsed) : FField(AField), FUsed(AUsed) {}
  // Starts the values since the last read again; the values of the whole run stay.
  void Clear();
  void Update(double AValue);
  void Update() {
    ++FCount;
    ++FRun.Count;
  }
  // Each read enters the aggregate in the report's list of used aggregates.
  Integer GetCount();
  double GetSum();
  double GetMin();
  double GetMax();
  double GetAverage();
  // By the sum of the lower-cased name's code units: min, max, sum, count, average. With
  // AWholeRun the value over every record of the run, which no read clears (a report footer's
  // total); the read then enters no list.
  bool Find(const String &AName, double &AValue, bool AWholeRun = false);

  TKDNReportField *FField;
  TKDNReportAggregateList *FUsed;
  Integer FCount = 0;
  double FSum = 0, FMin = 0, FMax = 0;

 private:
  struct TValues {
    Integer Count = 0;
    double Sum = 0, Min = 0, Max = 0;
  };
  TValues FRun;
};

// Not owning; an aggregate may be listed more than once.
class TKDNReportAggregateList {
 public:
  void Add(TKDNReportAggregate *AAgg) { FItems.push_back(AAgg); }
  // Clears every listed aggregate and empties the list.
  void ClearAndZero();
  void Clear() { FItems.clear(); }
  Integer Count() const { return static_cast<Integer>(FItems.size()); }

 private:
  std::vector<TKDNReportAggregate *> FItems;
};

// The character properties a field computes by formulas, one slot per property identifier.
class TKDNReportCHPX : public TObject {
 public:
  static constexpr Integer kSlots = 29;
  TKDNReportCHPX(TKDNReportFmlaManager *AManager, TKDNErrorManager *AErrors);
  void SetFormula(TKDNChpId AId, const String &AFormula);
  TKDNReportFormula *Formula(TKDNChpId AId) const { return FFormulas.Items(AId); }
  // Evaluates the formulas in identifier order and applies their values to ACHPX.
  void Calculate(TKDNCHPX *ACHPX);

 private:
  TKDNErrorManager *FErrors;
  TKDNReportFormulaList FFormulas;
};

// The 18 underline style names in the order of TKDNChpUnderline.
const char16_t *const *KDNChpUnderlineNames();

}  // namespace kdn
