// Loading ODT: the whole corpus in this process, beside pandoc run per file and LibreOffice's
// batch conversion to text (its start-up taken off) over the same files in the same run; and one
// generated content part of growing size, for the cost per paragraph.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "../OutsidePeers.h"
#include "TestSupport.h"
#include "formats/KDNReadODT.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNReadWriteZIP5.h"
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
    TKDNReadODT reader(&doc);
    reader.LoadFromStream(&s);
  } catch (const Exception &) {
  }
  benchmark::DoNotOptimize(doc.Paras()->Count());
}

void BM_OdtCorpus(benchmark::State &state) {
  bench::CorpusBesidePeers(state, "odt", ".odt", LoadOne, "ODT", "pandoc", "pandoc -f odt -t plain");
}
BENCHMARK(BM_OdtCorpus)->Unit(benchmark::kMillisecond)->Iterations(5);

// A package whose content part has N paragraphs of three spans each.
TBytes Generated(int64_t AParagraphs) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content><office:automatic-styles><style:style "
      "style:name=\"T1\" style:family=\"text\"><style:text-properties fo:font-size=\"12pt\" fo:color=\"#ff0000\"/>"
      "</style:style></office:automatic-styles><office:body><office:text>";
  for (int64_t i = 0; i < AParagraphs; ++i)
    xml +=
        "<text:p>Some words <text:span text:style-name=\"T1\">in a span</text:span> and more<text:s/> after "
        "it.</text:p>";
  xml += "</office:text></office:body></office:document-content>";
  TBytesStream content(TBytes(xml.begin(), xml.end()));
  TBytesStream pkg;
  auto zip = CreateZipArchiveIntf(true);
  zip->SaveToStream(&pkg);
  zip->Write(u"content.xml", &content);
  zip->Close();
  return pkg.Bytes();
}

void BM_OdtGrowth(benchmark::State &state) {
  const TBytes bytes = Generated(state.range(0));
  for (auto _ : state) LoadOne(bytes);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OdtGrowth)
    ->RangeMultiplier(4)
    ->Range(256, 16384)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
