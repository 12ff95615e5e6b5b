// Loading RTF into a document, beside pandoc (rtf to plain text) and LibreOffice (batch conversion
// to text) on the same files in the same run. The corpus files are loaded in one process; each
// peer's start-up is measured on one tiny file and subtracted, so that what is compared is the
// time a file takes. Synthetic documents of N, 2N, 4N and 8N blocks show whether the time grows
// in step with the size; the large document is LibreOffice's RTF of the 500-section synthetic
// DOCX (Tests/data/rtf/bench). Prints MB/s, time per file and the ratios.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

bool Have(const char *ATool) {
  return std::system((std::string("command -v ") + ATool + " >/dev/null 2>&1").c_str()) == 0;
}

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
  if (Have("pandoc")) {
    const double start = Seconds([&] { std::system(("pandoc -f rtf -t plain " + tiny + " >/dev/null 2>&1").c_str()); });
    // A file pandoc takes more than a minute over counts with that minute.
    int stopped = 0;
    const double all = Seconds([&] {
      for (const TInput &f : files) {
        const int rc = std::system(("timeout 60 pandoc -f rtf -t plain '" + f.Name + "' >/dev/null 2>&1").c_str());
        if (WIFEXITED(rc) && WEXITSTATUS(rc) == 124) ++stopped;
      }
    });
    const double marginal = std::max(all - start * files.size(), 1e-9);
    std::printf(
        "pandoc: %.4f s for the files (%d stopped after a minute) less %.4f s start-up each: %.3f ms per file; this "
        "reader is %.1fx faster\n",
        all, stopped, start, marginal * 1000 / files.size(), marginal / ours);
  }
  if (Have("soffice")) {
    const std::string profile = "-env:UserInstallation=file://" + (tmp / "lo").string();
    const std::string cmd =
        "soffice " + profile + " --headless --norestore --convert-to txt --outdir '" + (tmp / "out").string() + "' ";
    // The first start makes the profile; it is not timed.
    std::system((cmd + tiny + " >/dev/null 2>&1").c_str());
    const double start = Seconds([&] { std::system((cmd + tiny + " >/dev/null 2>&1").c_str()); });
    std::string list;
    for (const TInput &f : files) list += " '" + f.Name + "'";
    const double all = Seconds([&] { std::system((cmd + list + " >/dev/null 2>&1").c_str()); });
    const double marginal = std::max(all - start, 1e-9);
    std::printf("LibreOffice: batch %.3f s less start-up %.3f s: %.3f ms per file; this reader is %.1fx faster\n", all,
                start, marginal * 1000 / files.size(), marginal / ours);
  }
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
