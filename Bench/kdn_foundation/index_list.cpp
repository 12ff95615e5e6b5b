// The indexed list under the patterns of the run and paragraph lists: appending, inserting at the
// front inside and outside an update, deleting from the middle one by one (a list that renumbers
// after each change, and one numbered by place like the paragraph list) and half of a list in one
// range, and hash-table inserts and lookups. The edits run at N, 2N, 4N and 8N items:
// items_per_second stays flat where the cost is linear.
#include <benchmark/benchmark.h>

#include <memory>

#include "foundation/KDNUtils.h"
#include "foundation/integerhash.h"

namespace {

using namespace kdn;

struct Item : TKDNIndexObject {};

// Numbered by place, as the paragraph list is.
class LazyList : public TKDNIndexObjectList {
 public:
  LazyList() { SetLazy(true); }
};

template <class L>
void Fill(L &AList, int64_t ACount) {
  for (int64_t i = 0; i < ACount; ++i) AList.Add(std::make_unique<Item>());
}

void BM_Append(benchmark::State &state) {
  for (auto _ : state) {
    TKDNIndexObjectList list;
    for (int i = 0; i < state.range(0); ++i) list.Add(std::make_unique<Item>());
    benchmark::DoNotOptimize(list.Last()->Index());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Append)->Arg(1000)->Arg(100000);

void BM_InsertFront(benchmark::State &state) {
  bool updating = state.range(1) != 0;
  for (auto _ : state) {
    TKDNIndexObjectList list;
    list.SetUpdating(updating);
    for (int i = 0; i < state.range(0); ++i) list.Insert(0, std::make_unique<Item>());
    list.SetUpdating(false);
    benchmark::DoNotOptimize(list.First()->Index());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InsertFront)->Args({1000, 0})->Args({1000, 1})->Args({10000, 0})->Args({10000, 1});

template <class L>
void BM_DeleteMiddle(benchmark::State &state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto list = std::make_unique<L>();
    Fill(*list, state.range(0));
    state.ResumeTiming();
    while (list->Count() > 1) list->Delete(list->Count() / 2);
    benchmark::DoNotOptimize(list->First()->Index());
    state.PauseTiming();
    list.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Renumbering after each change: the items after the middle each time.
BENCHMARK(BM_DeleteMiddle<TKDNIndexObjectList>)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000);
BENCHMARK(BM_DeleteMiddle<LazyList>)->Arg(100000)->Arg(200000)->Arg(400000)->Arg(800000);

// The middle half of a list in one range.
template <class L>
void BM_DeleteRangeHalf(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto list = std::make_unique<L>();
    Fill(*list, n);
    state.ResumeTiming();
    list->DeleteRange(n / 4, n / 2);
    benchmark::DoNotOptimize(list->Last()->Index());
    state.PauseTiming();
    list.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * (n / 2));
}
BENCHMARK(BM_DeleteRangeHalf<TKDNIndexObjectList>)->Arg(100000)->Arg(200000)->Arg(400000)->Arg(800000);
BENCHMARK(BM_DeleteRangeHalf<LazyList>)->Arg(100000)->Arg(200000)->Arg(400000)->Arg(800000);

void BM_IntegerHash(benchmark::State &state) {
  for (auto _ : state) {
    tIntegerHash h(10);
    for (int i = 0; i < state.range(0); ++i) h.setValue(i * 7, nullptr);
    int found = 0;
    for (int i = 0; i < state.range(0); ++i) found += h.containsKey(i * 7);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IntegerHash)->Arg(1000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
