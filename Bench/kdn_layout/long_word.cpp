// Line breaking of one paragraph with no space in it (a pasted hash, a run of digits) at N, 2N, 4N
// and 8N characters, beside its peer: a paragraph of the same length in eight-letter words. Both
// must grow linearly; the ratio of the two is printed per size and must stay flat.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "foundation/KDNErrors.h"
#include "layout/KDNGDIRecorder.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNPaginate.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNPhyRow.h"

namespace {

using namespace kdn;

double BreakSeconds(const String &AText) {
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  doc.MasterCHP()->FSize = 12;
  TKDNGDIRecorder gdi;
  gdi.FLogging = false;
  TKDNLogParas *paras = doc.Paras();
  paras->Clear();
  TKDNLogPara *para = paras->AppendPara();
  para->SetPlainText(AText);
  TKDNPaginator pag(doc.MasterCHP(), doc.MasterPAP());
  const auto t0 = std::chrono::steady_clock::now();
  pag.Paginate(&gdi, para, 624);
  benchmark::DoNotOptimize(para->Rows()->Count());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

String Words(size_t ALength) {
  String s;
  s.reserve(ALength);
  while (s.size() < ALength) s += s.size() % 9 == 8 ? u' ' : static_cast<Char>(u'a' + s.size() % 26);
  return s;
}

void BM_LongWordBesideWords(benchmark::State &state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const String unbroken(n, u'x');
  const String words = Words(n);
  double longWord = 0, spaced = 0;
  for (auto _ : state) {
    const double a = BreakSeconds(unbroken);
    const double b = BreakSeconds(words);
    state.SetIterationTime(a);
    longWord += a;
    spaced += b;
  }
  state.counters["chars"] = static_cast<double>(n);
  state.counters["words_s"] = spaced / static_cast<double>(state.iterations());
  state.counters["ratio_to_words"] = longWord / spaced;
  std::printf("%zu characters: unbroken %.4f s, in words %.4f s, ratio %.2f\n", n,
              longWord / static_cast<double>(state.iterations()), spaced / static_cast<double>(state.iterations()),
              longWord / spaced);
}
BENCHMARK(BM_LongWordBesideWords)
    ->Arg(128 << 10)
    ->Arg(256 << 10)
    ->Arg(512 << 10)
    ->Arg(1024 << 10)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
