// The run list on the editing and layout paths: typing into a run in a long paragraph (renumbering
// from the changed run), looking positions up, stepping through characters, and merging the runs of
// a paragraph built run by run.
#include <benchmark/benchmark.h>

#include "ModelTestDoc.h"

namespace {

using namespace kdn;
using kdn::test::ModelTestDoc;

// A paragraph of ARuns runs of eight characters, every second one bold.
std::unique_ptr<TKDNCharRuns> LongParagraph(ModelTestDoc &ADoc, int ARuns) {
  auto runs = ADoc.NewRuns();
  TKDNCHPX bold(&ADoc.MasterCHP);
  bold.SetBold(true);
  for (int i = 0; i < ARuns; ++i) runs->Add(i % 2 ? &bold : nullptr)->SetText(u"abcdefg ");
  return runs;
}

void BM_TypeNearTheEnd(benchmark::State &state) {
  ModelTestDoc doc;
  auto runs = LongParagraph(doc, static_cast<int>(state.range(0)));
  TKDNCharRun *r = runs->Items(runs->Count() - 2);
  for (auto _ : state) {
    r->SetText(r->RawText() + u"x");
    if (r->Len() > 64) r->SetText(u"abcdefg ");
    benchmark::DoNotOptimize(runs->EndOfParaPos());
  }
}
BENCHMARK(BM_TypeNearTheEnd)->Arg(100)->Arg(10000);

void BM_TypeAtTheStart(benchmark::State &state) {
  ModelTestDoc doc;
  auto runs = LongParagraph(doc, static_cast<int>(state.range(0)));
  TKDNCharRun *r = runs->Items(0);
  for (auto _ : state) {
    r->SetText(r->RawText() + u"x");
    if (r->Len() > 64) r->SetText(u"abcdefg ");
    benchmark::DoNotOptimize(runs->EndOfParaPos());
  }
}
BENCHMARK(BM_TypeAtTheStart)->Arg(100)->Arg(10000);

void BM_FindAbsolute(benchmark::State &state) {
  ModelTestDoc doc;
  auto runs = LongParagraph(doc, static_cast<int>(state.range(0)));
  const Integer end = runs->EndOfParaPos();
  Integer cp = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(runs->FindAbsolute(cp, false));
    cp = cp * 7 % end + 1;
  }
}
BENCHMARK(BM_FindAbsolute)->Arg(100)->Arg(10000);

void BM_StepThroughParagraph(benchmark::State &state) {
  ModelTestDoc doc;
  auto runs = LongParagraph(doc, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TKDNCharRun *cr = runs->First();
    Integer p = 0;
    Char c = 0;
    Integer n = 0;
    while (runs->NextChar(cr, p, c)) ++n;
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 8);
}
BENCHMARK(BM_StepThroughParagraph)->Arg(100)->Arg(10000);

void BM_Combine(benchmark::State &state) {
  ModelTestDoc doc;
  for (auto _ : state) {
    state.PauseTiming();
    auto runs = doc.NewRuns();
    for (int i = 0; i < state.range(0); ++i) runs->Add()->SetText(u"abcdefg ");
    state.ResumeTiming();
    runs->Combine2();
    benchmark::DoNotOptimize(runs->Count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Combine)->Arg(100)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
