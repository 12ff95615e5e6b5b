// Editing operations whose cost must grow with the work, not with its square: inserting paragraphs
// at the front of a body one by one, deleting half of a body, pressing Enter again and again in
// the middle of a body, typing a long paragraph one character at a time, typing at the start of a
// paragraph of many runs, putting runs in and taking them out at the front of such a paragraph,
// and inserting and deleting rows at the top of a long table. Each runs at sizes
// N, 2N, 4N and 8N; items_per_second stays flat when the growth is linear, and the ratio of the
// time per item at 8N to that at N is printed after the table. Building and freeing
// the document are not timed: only the edit is. Where the time per item still rises somewhat with
// the size, the instructions per item do not (counted under callgrind): the rest is the memory
// that larger documents take.
#include <benchmark/benchmark.h>

#include <memory>

#include "GrowthReport.h"
#include "TreeTestDoc.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogPos.h"
#include "model/KDNLogTable.h"

namespace {

using namespace kdn;

void PerItem(benchmark::State &state, int64_t AItems) {
  state.SetItemsProcessed(state.iterations() * AItems);
}

void Fill(test::TreeTestDoc &ADoc, int AParas) {
  for (int i = 0; i < AParas; ++i) ADoc.Body.AppendPara(u"some words in a paragraph");
  ADoc.Dirty.clear();
}

// Runs AEdit on a new document of AParas paragraphs; only the edit is timed.
template <class F>
void TimedEdit(benchmark::State &state, int AParas, F AEdit) {
  state.PauseTiming();
  auto doc = std::make_unique<test::TreeTestDoc>();
  Fill(*doc, AParas);
  state.ResumeTiming();
  AEdit(*doc);
  state.PauseTiming();
  doc.reset();
  state.ResumeTiming();
}

// N paragraphs put one by one before the first.
void BM_InsertParasAtFront(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state)
    TimedEdit(state, 1, [n](test::TreeTestDoc &doc) {
      for (int i = 0; i < n; ++i) doc.Body.Insert(0)->SetPlainText(u"some words in a paragraph");
      benchmark::DoNotOptimize(doc.Body.Last()->Index());
    });
  PerItem(state, n);
}
BENCHMARK(BM_InsertParasAtFront)->Arg(4000)->Arg(8000)->Arg(16000)->Arg(32000)->Unit(benchmark::kMillisecond);

// Deletes from the middle of paragraph N/4 to the middle of paragraph 3N/4 of a body of N.
void BM_DeleteHalfBody(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state)
    TimedEdit(state, n, [n](test::TreeTestDoc &doc) {
      TKDNLogPos a, b;
      a.Assign(doc.Body.GetParas(n / 4), 6);
      b.Assign(doc.Body.GetParas(3 * n / 4), 6);
      doc.Body.DeleteText(&a, &b, nullptr);
      benchmark::DoNotOptimize(doc.Body.Last()->Index());
    });
  PerItem(state, n / 2);
}
BENCHMARK(BM_DeleteHalfBody)->Arg(4000)->Arg(8000)->Arg(16000)->Arg(32000)->Unit(benchmark::kMillisecond);

// N/8 times Enter in the middle of the paragraph at the middle of a body of N paragraphs.
void BM_EnterInMiddle(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state)
    TimedEdit(state, n, [n](test::TreeTestDoc &doc) {
      for (int k = 0; k < n / 8; ++k) {
        TKDNLogPos pos;
        pos.Assign(doc.Body.GetParas(n / 2), 6);
        doc.Body.SplitAtPos(&pos)->SetPlainText(u"some words in a paragraph");
        doc.Body.GetParas(n / 2)->SetPlainText(u"some words in a paragraph");
      }
      benchmark::DoNotOptimize(doc.Body.Last()->Index());
    });
  PerItem(state, n / 8);
}
BENCHMARK(BM_EnterInMiddle)->Arg(4000)->Arg(8000)->Arg(16000)->Arg(32000)->Unit(benchmark::kMillisecond);

// A paragraph of N characters typed one at a time, each at the end of what is there.
void BM_Typing(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state)
    TimedEdit(state, 0, [n](test::TreeTestDoc &doc) {
      TKDNLogPara *para = doc.Body.AppendPara(u"x");
      for (int i = 0; i < n; ++i) para->InsertText(u"a", para->EndOfParaPos());
      benchmark::DoNotOptimize(para->EndOfParaPos());
    });
  PerItem(state, n);
}
BENCHMARK(BM_Typing)->Arg(8000)->Arg(16000)->Arg(32000)->Arg(64000)->Unit(benchmark::kMillisecond);

// A paragraph of AParas runs of eight characters, every second one bold, so that they stay apart.
TKDNLogPara *RunsPara(test::TreeTestDoc &ADoc, int ARuns) {
  TKDNLogPara *para = ADoc.Body.AppendPara(u"");
  TKDNCharRuns *runs = para->Runs();
  runs->Clear();
  TKDNCHPX bold(&ADoc.Model.MasterCHP);
  bold.SetBold(true);
  for (int i = 0; i < ARuns; ++i) runs->Add(i % 2 ? &bold : nullptr)->SetText(u"abcdefg ");
  benchmark::DoNotOptimize(para->EndOfParaPos());
  ADoc.Dirty.clear();
  return para;
}

// 2000 characters typed at the start of a paragraph of N runs, the paragraph's end asked after
// each (as the editor does to place the caret): the cost of a keystroke must not grow with the
// runs after it.
void BM_TypeAtParagraphStart(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  constexpr int kKeys = 2000;
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = std::make_unique<test::TreeTestDoc>();
    TKDNLogPara *para = RunsPara(*doc, n);
    state.ResumeTiming();
    for (int i = 0; i < kKeys; ++i) {
      para->InsertText(u"a", 1);
      benchmark::DoNotOptimize(para->EndOfParaPos());
    }
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  PerItem(state, kKeys);
}
BENCHMARK(BM_TypeAtParagraphStart)->Arg(4000)->Arg(8000)->Arg(16000)->Arg(32000)->Unit(benchmark::kMillisecond);

// 2000 runs put in before the first run of a paragraph of N runs and taken out again, the
// position of the run in the middle asked after each.
void BM_RunsAtParagraphStart(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  constexpr int kEdits = 2000;
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = std::make_unique<test::TreeTestDoc>();
    TKDNCharRuns *runs = RunsPara(*doc, n)->Runs();
    state.ResumeTiming();
    for (int i = 0; i < kEdits; ++i) {
      runs->Insert(0)->SetText(u"xy");
      benchmark::DoNotOptimize(runs->EndOfParaPos());
    }
    for (int i = 0; i < kEdits; ++i) {
      runs->Delete(0);
      benchmark::DoNotOptimize(runs->EndOfParaPos());
    }
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  PerItem(state, 2 * kEdits);
}
BENCHMARK(BM_RunsAtParagraphStart)->Arg(4000)->Arg(8000)->Arg(16000)->Arg(32000)->Unit(benchmark::kMillisecond);

// N rows inserted one by one at the top of a table, each asked for its index, then deleted from
// the top again.
void BM_TableRowsAtTop(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = std::make_unique<test::TreeTestDoc>();
    TKDNTable *table = test::AddTable(&doc->Body, 1, 2);
    state.ResumeTiming();
    for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(table->Insert(0)->Index());
    for (int i = 0; i < n; ++i) {
      table->DeleteRow(0);
      benchmark::DoNotOptimize(table->GetRows(0)->Index());
    }
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  PerItem(state, 2 * n);
}
BENCHMARK(BM_TableRowsAtTop)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  return kdn::bench::RunWithGrowthReport(argc, argv);
}
