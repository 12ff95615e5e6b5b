// What an empty paragraph costs: a document of N empty paragraphs, made here in each format that
// can say it in a few bytes (the way a small hostile file describes millions of them), loaded
// through the document core. Counters: the most the process held at once during the load and what
// it holds when the load is done, both in bytes per paragraph above what it held before (resident
// memory, which counts every kind of storage). Run alone, one size at a time, for figures free of
// earlier runs' freed memory: --benchmark_filter=BM_EmptyParagraphs/0/1000000.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "component/QuorvelCore.h"
#include "foundation/KDNMemoryBudget.h"
#include "foundation/KDNReadWriteZIP5.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNLogParas.h"
#include "rtl/Streams.h"

namespace {

using namespace kdn;

// A line of /proc/self/status in kB ("VmRSS", "VmHWM"); 0 when unknown.
double StatusKB(const std::string &AKey) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(AKey + ":", 0) == 0) {
      std::istringstream in(line.substr(AKey.size() + 1));
      double kb = 0;
      in >> kb;
      return kb;
    }
  return 0;
}

// Sets the process's peak resident size back to its present size; false where it cannot.
bool ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

std::string Repeat(const std::string &AText, int64_t ACount) {
  std::string out;
  out.reserve(AText.size() * static_cast<size_t>(ACount));
  for (int64_t i = 0; i < ACount; ++i) out += AText;
  return out;
}

TBytes Package(std::initializer_list<std::pair<const char16_t *, std::string>> AParts) {
  TBytesStream pkg;
  auto zip = CreateZipArchiveIntf(true);
  zip->SaveToStream(&pkg);
  for (const auto &[name, data] : AParts) {
    TBytesStream part(TBytes(data.begin(), data.end()));
    zip->Write(name, &part);
  }
  zip->Close();
  return pkg.Bytes();
}

struct TKind {
  TKDNFileType Type;
  TBytes (*Make)(int64_t AParagraphs);
};

const TKind kKinds[] = {
    {aftDOCX,
     [](int64_t n) {
       return Package(
           {{u"[Content_Types].xml",
             "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
             "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
             "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
            {u"_rels/.rels",
             "<?xml version=\"1.0\"?><Relationships "
             "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
             "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
             "Target=\"word/document.xml\"/></Relationships>"},
            {u"word/document.xml",
             "<?xml version=\"1.0\"?><w:document "
             "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
                 Repeat("<w:p/>", n) + "</w:body></w:document>"}});
     }},
    {aftODT,
     [](int64_t n) {
       return Package({{u"mimetype", "application/vnd.oasis.opendocument.text"},
                       {u"content.xml",
                        "<?xml version=\"1.0\"?><office:document-content "
                        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>" +
                            Repeat("<text:p/>", n) + "</office:text></office:body></office:document-content>"}});
     }},
    {aftRTF,
     [](int64_t n) {
       const std::string text = "{\\rtf1\\ansi " + Repeat("\\par ", n) + "}";
       return TBytes(text.begin(), text.end());
     }},
    {aftHTML,
     [](int64_t n) {
       const std::string text = "<html><body>" + Repeat("<p></p>", n) + "</body></html>";
       return TBytes(text.begin(), text.end());
     }},
};

// Argument 0: the format (DOCX, ODT, RTF, HTML); argument 1: the number of paragraphs.
void BM_EmptyParagraphs(benchmark::State &AState) {
  const TKind &kind = kKinds[AState.range(0)];
  const int64_t n = AState.range(1);
  const TBytes bytes = kind.Make(n);
  KDNSetMemoryBudget(int64_t{64} << 30);  // the measure, not the limit
  double peak = 0, kept = 0;
  for (auto _ : AState) {
    AState.PauseTiming();
    auto core = std::make_unique<TQuorvelCore>();
    const bool reset = ResetPeak();
    const double before = StatusKB("VmRSS");
    AState.ResumeTiming();
    TBytesStream in(bytes);
    core->LoadFromStream(&in, kind.Type);
    AState.PauseTiming();
    if (reset) peak = (StatusKB("VmHWM") - before) * 1024 / static_cast<double>(n);
    kept = (StatusKB("VmRSS") - before) * 1024 / static_cast<double>(n);
    benchmark::DoNotOptimize(core->Editor()->Paras()->Count());
    core.reset();
    AState.ResumeTiming();
  }
  KDNSetMemoryBudget(0);
  AState.counters["peak_B_per_para"] = peak;
  AState.counters["kept_B_per_para"] = kept;
  AState.counters["file_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_EmptyParagraphs)
    ->ArgsProduct({{0, 1, 2, 3}, {100000, 1000000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
