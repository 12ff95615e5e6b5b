// Aggregates over a column of N, 2N, 4N and 8N numbers (8,000 to 64,000): SUM, AVERAGE, MAX and COUNT fold as they
// walk the range, so items_per_second stays flat as the range grows. The cells live in a plain
// column store, so that the store's own lookups do not hide the aggregate's cost.
#include <benchmark/benchmark.h>

#include <memory>

#include <string>
#include <vector>

#include "formula/KDNEncodeFmla.h"
#include "formula/KDNEvaluateFmla.h"
#include "foundation/KDNErrors.h"
#include "rtl/Unicode.h"

namespace {

using namespace kdn;

// Column A holds the numbers 1 .. ARows.
class TColumnCells : public TPruvCellMMU {
 public:
  explicit TColumnCells(int32_t ARows) : FValues(static_cast<size_t>(ARows)) {
    for (int32_t i = 0; i < ARows; ++i) FValues[static_cast<size_t>(i)] = i + 1;
    FDimension = {0, ARows - 1, 0, 0};
  }
  bool FindCell(int32_t Col, int32_t Row, PPruvCellItem &Cell) override {
    if (Col != 0 || Row < 0 || Row >= static_cast<int32_t>(FValues.size())) return false;
    Cell = reinterpret_cast<PPruvCellItem>(&FValues[static_cast<size_t>(Row)]);
    return true;
  }
  TPruvCellType CellType(PPruvCellItem) override { return xctFloat; }
  double GetFloat(PPruvCellItem Cell) override { return *reinterpret_cast<const double *>(Cell); }
  bool GetBoolean(PPruvCellItem) override { return false; }
  TSpxCellError GetError(PPruvCellItem) override { return errUnknown; }
  String GetString(PPruvCellItem) override { return String(); }
  bool AsFloat(int32_t Col, int32_t Row, bool &IsEmpty, double &Value) override {
    PPruvCellItem cell;
    IsEmpty = !FindCell(Col, Row, cell);
    if (!IsEmpty) Value = GetFloat(cell);
    return !IsEmpty;
  }

 private:
  std::vector<double> FValues;
};

void Aggregate(benchmark::State &state, const char16_t *AFunction) {
  const int32_t rows = static_cast<int32_t>(state.range(0));
  TPruvErrorManager errors;
  TSpxManager manager{&errors};
  manager.SetCells(std::make_unique<TColumnCells>(rows));
  TPruvFormulaEvaluator evaluator{&manager};
  TPruvPtgs code;
  int32_t size = 0;
  String formula = String(AFunction) + u"(A1:A" + Latin1ToString(std::to_string(rows)) + u")";
  if (!PruvEncodeFormula(&manager, formula, code, size, true)) {
    state.SkipWithError("does not compile");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(evaluator.Evaluate(0, 2, 0, code));
  state.SetItemsProcessed(state.iterations() * rows);
}

void BM_Sum(benchmark::State &state) {
  Aggregate(state, u"SUM");
}
void BM_Average(benchmark::State &state) {
  Aggregate(state, u"AVERAGE");
}
void BM_Max(benchmark::State &state) {
  Aggregate(state, u"MAX");
}
void BM_Count(benchmark::State &state) {
  Aggregate(state, u"COUNT");
}
BENCHMARK(BM_Sum)->Arg(8000)->Arg(16000)->Arg(32000)->Arg(64000);
BENCHMARK(BM_Average)->Arg(8000)->Arg(16000)->Arg(32000)->Arg(64000);
BENCHMARK(BM_Max)->Arg(8000)->Arg(16000)->Arg(32000)->Arg(64000);
BENCHMARK(BM_Count)->Arg(8000)->Arg(16000)->Arg(32000)->Arg(64000);

}  // namespace

BENCHMARK_MAIN();
