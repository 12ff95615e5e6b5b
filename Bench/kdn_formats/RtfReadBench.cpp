// Loading RTF into a document, beside pandoc (rtf to plain text) and LibreOffice (batch conversion
// to text) on the same files in the same run. The corpus files are loaded in one process; each
// peer's start-up is measured on one tiny file, alternately with its run over the files, and
// subtracted, so that what is compared is the time a file takes (no ratio where the spread
// swallows the difference). Synthetic documents of N, 2N, 4N and 8N blocks show whether the time grows
// in step with the size; the large document is LibreOffice's RTF of the 500-section synthetic
// DOCX (Tests/data/rtf/bench). Prints MB/s, time per file and the ratios.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../OutsidePeers.h"
#include "TestSupport.h"
#include "formats/KDNReadRTF.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"

using namespace kdn;
namespace fs = std::filesystem;

namespace {

struct TInput {
  std::string Name;
  std::string Bytes;
};

std::vector<TInput> &Corpus() {
  static std::vector<TInput> files = [] {
    std::vector<TInput> v;
    for (const fs::path &p : test::CorpusFiles("rtf", {".rtf", ".RTF"}))
      v.push_back({p.string(), test::ReadFileBytes(p)});
    return v;
  }();
  return files;
}

// N blocks of a paragraph with formatting, a field, a two-cell table row and a picture.
std::string Synthetic(int ABlocks) {
  std::string s =
      "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}"
      "{\\colortbl;\\red255\\green0\\blue0;}\n";
  for (int i = 0; i < ABlocks; ++i) {
    s += "\\pard\\ql\\li720\\sa120 Paragraph " + std::to_string(i) +
         " with {\\b bold}, {\\i italic} and {\\cf1 coloured} words, caf\\'e9 \\u8364? and "
         "{\\field{\\*\\fldinst HYPERLINK \"http://example.com/" +
         std::to_string(i) + "\"}{\\fldrslt a link}}.\\par\n";
    s += "\\trowd\\cellx3000\\cellx6000\\pard\\intbl left\\cell right\\cell\\row\\pard\n";
    s += "{\\pict\\pngblip\\picwgoal200\\pichgoal100 "
         "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c4944415478"
         "9c63f8ffff3f0005fe02fe0def46b80000000049454e44ae426082}\\par\n";
  }
  return s + "}";
}

bool Load(const std::string &ABytes) {
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TMemoryStream in;
  if (!ABytes.empty()) in.WriteBuffer(ABytes.data(), static_cast<Int64>(ABytes.size()));
  in.SetPosition(0);
  try {
    TKDNReadRTF reader(&doc);
    reader.LoadFromStream(&in, false);
    return true;
  } catch (const Exception &) {
    return false;
  }
}

double Seconds(const std::function<void()> &AWork) {
  const auto t0 = std::chrono::steady_clock::now();
  AWork();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_RtfCorpus(benchmark::State &state) {
  size_t bytes = 0;
  for (auto _ : state)
    for (const TInput &f : Corpus()) {
      Load(f.Bytes);
      bytes += f.Bytes.size();
    }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["files"] = static_cast<double>(Corpus().size());
}
BENCHMARK(BM_RtfCorpus)->Unit(benchmark::kMillisecond);

void BM_RtfSynthetic(benchmark::State &state) {
  const std::string rtf = Synthetic(static_cast<int>(state.range(0)));
  for (auto _ : state) Load(rtf);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rtf.size()));
  state.counters["per_block_us"] = benchmark::Counter(
      static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RtfSynthetic)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

// LibreOffice's RTF of the 500-section synthetic DOCX, kept compressed.
std::string LargeRtf() {
  const fs::path large = test::DataDir() / "rtf" / "bench" / "synthetic-500.rtf.gz";
  std::string out;
  gzFile f = gzopen(large.string().c_str(), "rb");
  if (!f) return out;
  char buf[65536];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  gzclose(f);
  return out;
}

void BM_RtfLarge(benchmark::State &state) {
  const std::string rtf = LargeRtf();
  if (rtf.empty()) {
    state.SkipWithError("no large RTF file");
    return;
  }
  for (auto _ : state) Load(rtf);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rtf.size()));
}
BENCHMARK(BM_RtfLarge)->Unit(benchmark::kMillisecond);

// The peers against this reader on the corpus: seconds per file for each, without start-up.
void ComparePeers() {
  const std::vector<TInput> &files = Corpus();
  if (files.empty()) {
    std::printf("peers: no corpus\n");
    return;
  }
  size_t total = 0;
  for (const TInput &f : files) total += f.Bytes.size();
  const int rounds = 5;
  double ours = Seconds([&] {
                  for (int r = 0; r < rounds; ++r)
                    for (const TInput &f : files) Load(f.Bytes);
                }) /
                rounds;
  std::printf("this reader: %zu files, %.3f MB in %.4f s: %.2f MB/s, %.3f ms per file\n", files.size(), total / 1e6,
              ours, total / 1e6 / ours, ours * 1000 / files.size());
  const fs::path tmp = fs::temp_directory_path() / "quorvel-rtf-bench";
  fs::create_directories(tmp);
  const std::string tiny = (tmp / "tiny.rtf").string();
  {
    FILE *f = std::fopen(tiny.c_str(), "wb");
    std::fputs("{\\rtf1 x}", f);
    std::fclose(f);
  }
  std::vector<fs::path> names;
  for (const TInput &f : files) names.push_back(f.Name);
  // A file pandoc takes more than a minute over counts with that minute.
  const bench::TPeerMarginal pandoc = bench::PerFilePeer("pandoc", "timeout 60 pandoc -f rtf -t plain", tiny, names);
  if (pandoc.Batch.Valid())
    std::printf("pandoc per file: %s: this reader is %s faster\n", bench::MarginalText(pandoc).c_str(),
                bench::RatioText(pandoc, ours).c_str());
  const bench::TPeerMarginal office = bench::LibreOfficePeer(tiny, names, "txt");
  if (office.Batch.Valid())
    std::printf("LibreOffice batch: %s: this reader is %s faster\n", bench::MarginalText(office).c_str(),
                bench::RatioText(office, ours).c_str());
  std::error_code ec;
  fs::remove_all(tmp, ec);
}

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ComparePeers();
  return 0;
}
