// The hot paths of editing a paragraph's runs: typing one character into the middle of a long
// paragraph, finding the run at a position, splitting a run, deleting across runs, for paragraphs
// of 10, 100 and 1000 runs. A local change costs the search plus renumbering the runs after it,
// never a rebuild of the paragraph.
#include <benchmark/benchmark.h>

#include <memory>

#include "../../Tests/KDN/model/ModelTestDoc.h"
#include "model/KDNCharRun.h"

namespace {

using namespace kdn;

// A paragraph of ARuns runs of 8 characters each ("word 01 " ...), alternating with nothing else.
std::unique_ptr<TKDNCharRuns> LongRuns(test::ModelTestDoc &ADoc, int ARuns) {
  auto runs = ADoc.NewRuns();
  for (int i = 0; i < ARuns; ++i) runs->Add()->SetText(u"word ab ");
  return runs;
}

// Typing: find the run at the middle position and insert one character there (the runs after it
// move by one).
void BM_TypeInMiddle(benchmark::State &state) {
  test::ModelTestDoc doc;
  auto runs = LongRuns(doc, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Integer cp = runs->EndOfParaPos() / 2;
    TKDNCharRun *r = runs->FindAbsolute(cp, true);
    String s = r->RawText();
    s.insert(static_cast<size_t>(cp - r->StartPos()), 1, u'x');
    r->SetText(s);
    // Keep the paragraph the same size between iterations.
    r->DeleteChars(cp - r->StartPos() + 1, 1);
    benchmark::DoNotOptimize(runs->EndOfParaPos());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TypeInMiddle)->Arg(10)->Arg(100)->Arg(1000);

void BM_FindRunAtPos(benchmark::State &state) {
  test::ModelTestDoc doc;
  auto runs = LongRuns(doc, static_cast<int>(state.range(0)));
  const Integer end = runs->EndOfParaPos();
  Integer cp = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(runs->FindAbsolute(cp, true));
    cp = cp * 7 % (end - 1) + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindRunAtPos)->Arg(10)->Arg(100)->Arg(1000);

// Splits the middle run in two and merges the halves again.
void BM_SplitRun(benchmark::State &state) {
  test::ModelTestDoc doc;
  auto runs = LongRuns(doc, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TKDNCharRun *r = runs->GetItems(runs->Count() / 2);
    TKDNCharRun *rest = runs->SplitAndInsert(r, r->StartPos() + 3);
    benchmark::DoNotOptimize(rest);
    runs->Combine(r->Index(), rest->Index());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SplitRun)->Arg(10)->Arg(100)->Arg(1000);

// Deletes the ten runs in the middle and puts ten back.
void BM_DeleteRunsMiddle(benchmark::State &state) {
  test::ModelTestDoc doc;
  auto runs = LongRuns(doc, static_cast<int>(state.range(0)) + 10);
  for (auto _ : state) {
    int at = runs->Count() / 2 - 5;
    for (int i = 0; i < 10; ++i) runs->Delete(at);
    for (int i = 0; i < 10; ++i) runs->Insert(at)->SetText(u"word ab ");
    benchmark::DoNotOptimize(runs->EndOfParaPos());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeleteRunsMiddle)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
