// Editing operations whose cost must grow with the work, not with its square: inserting paragraphs
// at the front of a body one by one, deleting half of a body, pressing Enter again and again in
// the middle of a body, and typing a long paragraph one character at a time. Each runs at sizes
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

}  // namespace

int main(int argc, char **argv) {
  return kdn::bench::RunWithGrowthReport(argc, argv);
}
