// The editor's commands on bodies of N, 2N, 4N and 8N paragraphs: Enter again and again in the
// middle of the body, and deleting the selected middle half of the body. Building and freeing the
// document are not timed, only the commands. items_per_second stays flat when the cost grows with
// the work (Enter presses, paragraphs deleted) and not with its square; the ratio of the largest
// size's time per item to the smallest's is printed after the table. The instructions per item
// stay the same at every size (counted under callgrind); what time per item still gains at the
// larger sizes is memory, as a larger document no longer fits the caches. The same edits on the
// paragraph list alone are in Bench/kdn_model/growth.cpp.
#include <benchmark/benchmark.h>

#include <memory>

#include "../kdn_model/GrowthReport.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "layout/KDNSelections.h"
#include "model/KDNDocData.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogPos.h"

namespace {

using namespace kdn;

struct Doc {
  TKDNErrorManager Errors;
  TKDNLogDocEditor Editor{aldtMain, &Errors, nullptr};

  explicit Doc(int AParas) {
    Editor.NewDoc();
    TKDNLogParas *paras = Editor.Paras();
    paras->Clear();
    for (int i = 0; i < AParas; ++i) paras->AppendPara(u"some words in a paragraph");
    Caret(0, 1);
  }
  void Caret(int APara, Integer ACharPos) {
    TKDNLogPos p;
    p.Assign(Editor.Paras()->Items(APara), ACharPos);
    Editor.CaretPos()->MoveToPos(&p);
  }
};

// Runs AEdit on a new document of AParas paragraphs; only the edit is timed. The counter "paras"
// shows what the edit left, so that a benchmark that stopped editing would be seen.
template <class F>
void TimedEdit(benchmark::State &state, int AParas, F AEdit) {
  state.PauseTiming();
  auto doc = std::make_unique<Doc>(AParas);
  state.ResumeTiming();
  AEdit(*doc);
  state.PauseTiming();
  state.counters["paras"] = doc->Editor.Paras()->Count();
  doc.reset();
  state.ResumeTiming();
}

// N/8 times Enter in the middle of a word of the middle paragraph, the caret moved there first.
void BM_EditorEnterInMiddle(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state)
    TimedEdit(state, n, [n](Doc &doc) {
      for (int k = 0; k < n / 8; ++k) {
        doc.Caret(n / 2, 6);
        doc.Editor.Command(kdcControlNewPara);
      }
    });
  state.SetItemsProcessed(state.iterations() * (n / 8));
}
BENCHMARK(BM_EditorEnterInMiddle)->Arg(4000)->Arg(8000)->Arg(16000)->Arg(32000)->Unit(benchmark::kMillisecond);

// Selects from the middle of paragraph N/4 to the middle of paragraph 3N/4 and deletes it.
void BM_EditorDeleteHalfBody(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state)
    TimedEdit(state, n, [n](Doc &doc) {
      doc.Caret(n / 4, 6);
      doc.Editor.Selections()->DropAnchor();
      doc.Caret(3 * n / 4, 6);
      doc.Editor.Selections()->Update();
      doc.Editor.Command(kdcDelSelection);
    });
  state.SetItemsProcessed(state.iterations() * (n / 2));
}
BENCHMARK(BM_EditorDeleteHalfBody)->Arg(4000)->Arg(8000)->Arg(16000)->Arg(32000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  return kdn::bench::RunWithGrowthReport(argc, argv);
}
