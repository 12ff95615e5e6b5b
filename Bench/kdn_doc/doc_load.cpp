// Loading Word 97-2003 files: the whole corpus in this process, beside antiword run per file and
// LibreOffice's batch conversion to text (its start-up taken off) over the same files in the same
// run; and generated files of growing size, for the cost per paragraph.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "../OutsidePeers.h"
#include "DocBuilder.h"
#include "TestSupport.h"
#include "doc/KDNReadDOC.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNLogParas.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace {

using namespace kdn;

void LoadOne(const TBytes &ABytes) {
  TBytesStream s(ABytes);
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  try {
    TKDNReadDOC reader(&doc);
    reader.LoadFromStream(&s);
  } catch (const Exception &) {
  }
  benchmark::DoNotOptimize(doc.Paras()->Count());
}

void BM_DocCorpus(benchmark::State &state) {
  bench::CorpusBesidePeers(state, "doc", ".doc", LoadOne, "DOC", "antiword", "antiword -w 0");
}
BENCHMARK(BM_DocCorpus)->Unit(benchmark::kMillisecond)->Iterations(5);

// A generated file of N paragraphs: the time grows with N alone.
void BM_DocGrowth(benchmark::State &state) {
  test::TDocBuilder b;
  std::u16string text;
  for (int64_t i = 0; i < state.range(0); ++i) text += u"Some words of a paragraph, and a few more of it.\r";
  b.Pieces = {{text, true}};
  std::vector<uint8_t> file = b.Bytes();
  const TBytes bytes(file.begin(), file.end());
  for (auto _ : state) LoadOne(bytes);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DocGrowth)
    ->RangeMultiplier(2)
    ->Range(1024, 8192)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
