// Loading ODT: the whole corpus in this process, beside pandoc run per file and LibreOffice's
// batch conversion to text (its start-up taken off) over the same files in the same run; and one
// generated content part of growing size, for the cost per paragraph.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../OutsidePeers.h"
#include "TestSupport.h"
#include "docx/KDNReadWriteZIP5.h"
#include "formats/KDNReadODT.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNLogParas.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace {

using namespace kdn;
namespace fs = std::filesystem;

struct TCorpus {
  std::vector<fs::path> Files;
  std::vector<TBytes> Bytes;
};

const TCorpus &Corpus() {
  static TCorpus corpus = [] {
    TCorpus c;
    for (const fs::path &f : test::CorpusFiles("odt", {".odt"})) {
      std::string b = test::ReadFileBytes(f);
      c.Files.push_back(f);
      c.Bytes.emplace_back(b.begin(), b.end());
    }
    return c;
  }();
  return corpus;
}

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
  const TCorpus &c = Corpus();
  if (c.Files.empty()) {
    state.SkipWithError("no corpus");
    return;
  }
  double seconds = 0;
  int64_t passes = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (const TBytes &b : c.Bytes) LoadOne(b);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++passes;
  }
  const double ours = seconds / static_cast<double>(passes);
  // The peers once, after this side, in the same run.
  const double pandoc = bench::PerFileSeconds("pandoc", "pandoc -f odt -t plain", c.Files);
  const double office = bench::LibreOfficeMarginalSeconds(c.Files);
  state.counters["files"] = static_cast<double>(c.Files.size());
  if (pandoc > 0) state.counters["x_pandoc"] = pandoc / ours;
  if (office > 0) state.counters["x_libreoffice_marginal"] = office / ours;
  std::printf(
      "ODT corpus, %zu files: this reader %.4f s, pandoc per file %.3f s (%.0fx), LibreOffice batch less "
      "start-up %.3f s (%.0fx)\n",
      c.Files.size(), ours, pandoc, pandoc > 0 ? pandoc / ours : 0.0, office, office > 0 ? office / ours : 0.0);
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
