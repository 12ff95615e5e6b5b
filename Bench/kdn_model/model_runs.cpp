// The hot paths of editing: typing one character into the middle of a long paragraph, finding the
// run at a position, splitting a run, deleting across runs (paragraphs of 10, 100 and 1000 runs);
// deleting a range across paragraphs and walking every paragraph of a body of 100 or 1000
// paragraphs with nested tables. A local change costs the search plus renumbering the runs (or
// items) after it, never a rebuild of the paragraph or the list.
#include <benchmark/benchmark.h>

#include <memory>

#include "ModelTestDoc.h"
#include "TreeTestDoc.h"
#include "model/KDNCharRun.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogPos.h"
#include "model/KDNLogTable.h"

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

// Typing and deleting one character in the middle, through the paragraph's own operations.
void BM_ParaTypeAndDelete(benchmark::State &state) {
  test::TreeTestDoc doc;
  TKDNLogPara *para = doc.Body.AppendPara();
  // Runs that do not merge: every other one bold.
  TKDNCHPX bold(&doc.Model.MasterCHP);
  bold.SetBold(true);
  for (int i = 0; i < state.range(0); ++i) para->Runs()->Add(i % 2 ? &bold : nullptr)->SetText(u"word ab ");
  for (auto _ : state) {
    Integer cp = para->EndOfParaPos() / 2 + 1;
    para->InsertText(u"x", cp);
    para->DeleteText(cp, cp + 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParaTypeAndDelete)->Arg(10)->Arg(100)->Arg(1000);

// A body of AParas paragraphs with a 3-level nested table after every tenth.
void FillBody(test::TreeTestDoc &ADoc, int AParas) {
  for (int i = 0; i < AParas; ++i) {
    test::AddParas(&ADoc.Body, {u"some words in a paragraph"});
    if (i % 10 == 9) test::AddNestedTable3(&ADoc.Body);
  }
}

// Deletes from the middle of one paragraph to the middle of the next (the two join), then puts the
// paragraph back; the rest of the body is not touched.
void BM_DeleteAcrossParas(benchmark::State &state) {
  test::TreeTestDoc doc;
  FillBody(doc, static_cast<int>(state.range(0)));
  int at = doc.Body.Count() / 2;
  while (doc.Body.GetItems(at)->Type_() != alptPara || doc.Body.GetItems(at + 1)->Type_() != alptPara) ++at;
  for (auto _ : state) {
    TKDNLogPara *p1 = doc.Body.GetParas(at);
    TKDNLogPara *p2 = doc.Body.GetParas(at + 1);
    TKDNLogPos a;
    TKDNLogPos b;
    a.Assign(p1, 6);
    b.Assign(p2, 6);
    doc.Body.DeleteText(&a, &b, nullptr);
    state.PauseTiming();
    doc.Body.GetParas(at)->SetPlainText(u"some words in a paragraph");
    doc.Body.Insert(at + 1)->SetPlainText(u"some words in a paragraph");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeleteAcrossParas)->Arg(100)->Arg(1000);

// Visits every paragraph of the body in document order through the paragraphs' own navigation,
// entering and leaving the nested tables.
void BM_WalkBody(benchmark::State &state) {
  test::TreeTestDoc doc;
  FillBody(doc, static_cast<int>(state.range(0)));
  int64_t visited = 0;
  for (auto _ : state) {
    for (TKDNLogPara *p = doc.Body.First(); p; p = p->Next()) ++visited;
  }
  state.counters["paras"] = static_cast<double>(visited) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(visited);
}
BENCHMARK(BM_WalkBody)->Arg(100)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
