// The indexed list under the patterns of the run and paragraph lists: appending, inserting at the
// front inside and outside an update, deleting from the middle, and hash-table inserts and lookups.
#include <benchmark/benchmark.h>

#include "foundation/KDNUtils.h"
#include "foundation/integerhash.h"

namespace {

using namespace kdn;

struct Item : TKDNIndexObject {};

void BM_Append(benchmark::State &state) {
  for (auto _ : state) {
    TKDNIndexObjectList list;
    for (int i = 0; i < state.range(0); ++i) list.Add(new Item);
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
    for (int i = 0; i < state.range(0); ++i) list.Insert(0, new Item);
    list.SetUpdating(false);
    benchmark::DoNotOptimize(list.First()->Index());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InsertFront)->Args({1000, 0})->Args({1000, 1})->Args({10000, 0})->Args({10000, 1});

void BM_DeleteMiddle(benchmark::State &state) {
  for (auto _ : state) {
    state.PauseTiming();
    TKDNIndexObjectList list;
    for (int i = 0; i < state.range(0); ++i) list.Add(new Item);
    state.ResumeTiming();
    while (list.Count() > 1) list.Delete(list.Count() / 2);
    benchmark::DoNotOptimize(list.First()->Index());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DeleteMiddle)->Arg(1000)->Arg(10000);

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
