// Line breaking of one paragraph with no space in it (a pasted hash, a run of digits) at N and 8N
// characters, beside its peer: a paragraph of the same length in eight-letter words, the work
// weighed as every growth benchmark weighs it (WorkCount.h). Both must grow linearly: the long
// word's work over the words' must stay flat from N to 8N (it grows eightfold where the long word
// turns quadratic); the limit is 1.5.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "../WorkCount.h"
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

void Break(const String &AText) {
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
  pag.Paginate(&gdi, para, 624);
  benchmark::DoNotOptimize(para->Rows()->Count());
}

String Words(size_t ALength) {
  String s;
  s.reserve(ALength);
  while (s.size() < ALength) s += s.size() % 9 == 8 ? u' ' : static_cast<Char>(u'a' + s.size() % 26);
  return s;
}

void BM_LongWordBesideWords(benchmark::State &state) {
  const size_t n = static_cast<size_t>(state.range(0));
  kdn::bench::TWorkCounter counter;
  for (auto _ : state) {
    kdn::bench::TWork share[2];
    for (int i = 0; i < 2; ++i) {
      const size_t length = i == 0 ? n : 8 * n;
      const String unbroken(length, u'x'), words = Words(length);
      const auto a = counter.Measure([&] { Break(unbroken); }, 3);
      const auto b = counter.Measure([&] { Break(words); }, 3);
      std::printf("%zu characters: unbroken %.4g, in words %.4g %s\n", length, a.Least, b.Least, counter.Unit());
      share[i] = {a.Least / b.Least, a.Spread * b.Spread};
    }
    counter.Report(state,
                   "the unbroken paragraph's work over the words', at " + std::to_string(n) + " and " +
                       std::to_string(8 * n) + " characters",
                   share[0], share[1], 1.5, "(the long word's work over the words')");
  }
}
BENCHMARK(BM_LongWordBesideWords)->Arg(128 << 10)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
