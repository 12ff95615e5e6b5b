// Reading and writing the document part of a large synthetic document through the
// WordprocessingML classes, side by side with the bare XML reader and writer on the same bytes;
// prints MB/s of both and the ratio (binding / bare).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../XmlEvents.h"
#include "TestSupport.h"
#include "ZipPartsForTests.h"
#include "foundation/xsbKDNPXML.h"
#include "rtl/Streams.h"
#include "schema/wordprocessingml/xsbKDNDOCX.h"

using namespace kdn;

namespace {

bool IsMainDocument(const std::string &AName) {
  return AName == "word/document.xml";
}

const std::string &DocumentPart() {
  static const std::string part = [] {
    std::filesystem::path dir = test::PerfDir();
    if (dir.empty()) return std::string();
    auto parts = test::ReadZipParts(test::ReadFileBytes(dir / "synthetic-500.docx"), IsMainDocument);
    return parts.empty() ? std::string() : parts.front().data;
  }();
  return part;
}

// The bare reader: names, attributes and text are found, nothing is built.
struct TBareReader : TXsbReadXML {
  uint32_t Sum = 0;
  void BeginTag() override { Sum += QNameHashA() + static_cast<uint32_t>(Attributes()->Count()); }
};

using bench::TXmlEvent;

// MB/s of each run, for the ratios printed at the end (the median of a benchmark's runs, so that
// repetitions steady the ratio instead of the last run deciding it).
std::vector<double> G_Rates[4];
double Median(std::vector<double> AValues) {
  if (AValues.empty()) return 0;
  std::sort(AValues.begin(), AValues.end());
  size_t n = AValues.size();
  return n % 2 ? AValues[n / 2] : (AValues[n / 2 - 1] + AValues[n / 2]) / 2;
}
enum { kBareRead, kWmlRead, kBareWrite, kWmlWrite };

// The timed loop's own clock, so that the ratio printed at the end uses the same time as the rate.
struct TTimer {
  std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
  double Seconds = 0;
  void Stop() { Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count(); }
};

void Rate(benchmark::State &state, int AWhich, double ABytes, double ASeconds) {
  double total = ABytes * static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(total));
  state.counters["MB/s"] = total / ASeconds / 1e6;
  G_Rates[AWhich].push_back(total / ASeconds / 1e6);
}

bool HavePart(benchmark::State &state) {
  if (!DocumentPart().empty()) return true;
  state.SkipWithError("no synthetic-500.docx in the perf folder");
  return false;
}

// One pass of each side: the seconds it took and the bytes it read or wrote.
struct TPass {
  double Seconds, Bytes;
};

TPass ReadBareOnce(TStringStream &AIn) {
  TTimer timer;
  AIn.SetPosition(0);
  TBareReader bare;
  bare.LoadFromStream(&AIn);
  benchmark::DoNotOptimize(bare.Sum);
  timer.Stop();
  return {timer.Seconds, static_cast<double>(DocumentPart().size())};
}

// The tree is freed outside the time: freeing is not reading.
TPass ReadWmlOnce(TStringStream &AIn) {
  AIn.SetPosition(0);
  TTimer timer;
  auto doc = std::make_unique<wml::TDocxDocument>();
  doc->LoadFromStream(&AIn);
  benchmark::DoNotOptimize(doc->GetDocument());
  timer.Stop();
  doc.reset();
  return {timer.Seconds, static_cast<double>(DocumentPart().size())};
}

TPass WriteBareOnce(const std::vector<TXmlEvent> &AEvents, TMemoryStream &AOut) {
  TTimer timer;
  AOut.SetSize(0);
  AOut.SetPosition(0);
  TXsbWriteXML w;
  w.SaveToStream(&AOut);
  w.SetNamespace("w");
  bench::WriteXmlEvents(w, AEvents);
  timer.Stop();
  return {timer.Seconds, static_cast<double>(AOut.Size())};
}

TPass WriteWmlOnce(wml::TDocxDocument &ADoc, TMemoryStream &AOut) {
  TTimer timer;
  AOut.SetSize(0);
  AOut.SetPosition(0);
  ADoc.SaveToStream(&AOut);
  timer.Stop();
  return {timer.Seconds, static_cast<double>(AOut.Size())};
}

template <typename F>
void Run(benchmark::State &state, int AWhich, F &&AOnce) {
  double seconds = 0, bytes = 0;
  for (auto _ : state) {
    TPass pass = AOnce();
    state.SetIterationTime(pass.Seconds);
    seconds += pass.Seconds;
    bytes = pass.Bytes;
  }
  Rate(state, AWhich, bytes, seconds);
}

void ReadBare(benchmark::State &state) {
  if (!HavePart(state)) return;
  TStringStream in(DocumentPart());
  Run(state, kBareRead, [&] { return ReadBareOnce(in); });
}

void ReadWml(benchmark::State &state) {
  if (!HavePart(state)) return;
  TStringStream in(DocumentPart());
  Run(state, kWmlRead, [&] { return ReadWmlOnce(in); });
}

void WriteBare(benchmark::State &state) {
  if (!HavePart(state)) return;
  std::vector<TXmlEvent> events = bench::RecordXmlEvents(DocumentPart(), true);
  TMemoryStream out;
  Run(state, kBareWrite, [&] { return WriteBareOnce(events, out); });
}

void WriteWml(benchmark::State &state) {
  if (!HavePart(state)) return;
  wml::TDocxDocument doc;
  TStringStream in(DocumentPart());
  doc.LoadFromStream(&in);
  TMemoryStream out;
  Run(state, kWmlWrite, [&] { return WriteWmlOnce(doc, out); });
}

// The two sides in turn, a pass each, the first one changing from pair to pair: a pair sees the
// same load of the machine, where runs of one side and then the other may not. Prints the median
// of the pairs' ratios (binding / bare, in MB/s) and the ratio of the best passes.
template <typename Bare, typename Wml>
void Pairs(const char *AWhat, int ACount, Bare &&ABare, Wml &&AWml) {
  std::vector<double> ratios;
  double bestBare = 0, bestWml = 0;
  for (int i = 0; i < ACount; ++i) {
    TPass b, w;
    if (i % 2) {
      w = AWml();
      b = ABare();
    } else {
      b = ABare();
      w = AWml();
    }
    const double rb = b.Bytes / b.Seconds / 1e6, rw = w.Bytes / w.Seconds / 1e6;
    ratios.push_back(rw / rb);
    bestBare = std::max(bestBare, rb);
    bestWml = std::max(bestWml, rw);
  }
  std::printf("%s (%d pairs): ratio %.3f (median of pairs), %.3f (best passes: %.1f MB/s, bare %.1f MB/s)\n", AWhat,
              ACount, Median(ratios), bestWml / bestBare, bestWml, bestBare);
}

}  // namespace

BENCHMARK(ReadBare)->UseManualTime()->Name("Synthetic500Document/Read/BareReader")->Unit(benchmark::kMillisecond);
BENCHMARK(ReadWml)->UseManualTime()->Name("Synthetic500Document/Read/Wml")->Unit(benchmark::kMillisecond);
BENCHMARK(WriteBare)->UseManualTime()->Name("Synthetic500Document/Write/BareWriter")->Unit(benchmark::kMillisecond);
BENCHMARK(WriteWml)->UseManualTime()->Name("Synthetic500Document/Write/Wml")->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  double rate[4];
  for (int i = 0; i < 4; ++i) rate[i] = Median(G_Rates[i]);
  if (rate[kBareRead] > 0 && rate[kWmlRead] > 0)
    std::printf("read:  WordprocessingML %.1f MB/s, bare reader %.1f MB/s, ratio %.2f (medians of %zu runs)\n",
                rate[kWmlRead], rate[kBareRead], rate[kWmlRead] / rate[kBareRead], G_Rates[kWmlRead].size());
  if (rate[kBareWrite] > 0 && rate[kWmlWrite] > 0)
    std::printf("write: WordprocessingML %.1f MB/s, bare writer %.1f MB/s, ratio %.2f (medians of %zu runs)\n",
                rate[kWmlWrite], rate[kBareWrite], rate[kWmlWrite] / rate[kBareWrite], G_Rates[kWmlWrite].size());
  // Side by side, when both sides of a direction ran (not when one benchmark is picked out).
  const int pairs = 40;
  if (!G_Rates[kBareRead].empty() && !G_Rates[kWmlRead].empty()) {
    TStringStream bareIn(DocumentPart()), wmlIn(DocumentPart());
    Pairs("read  side by side", pairs, [&] { return ReadBareOnce(bareIn); }, [&] { return ReadWmlOnce(wmlIn); });
  }
  if (!G_Rates[kBareWrite].empty() && !G_Rates[kWmlWrite].empty()) {
    std::vector<TXmlEvent> events = bench::RecordXmlEvents(DocumentPart(), true);
    wml::TDocxDocument doc;
    TStringStream in(DocumentPart());
    doc.LoadFromStream(&in);
    TMemoryStream bareOut, wmlOut;
    Pairs("write side by side", pairs, [&] { return WriteBareOnce(events, bareOut); },
          [&] { return WriteWmlOnce(doc, wmlOut); });
  }
  return 0;
}
