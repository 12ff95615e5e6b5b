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

#include "../../Tests/KDN/foundation/ZipPartsForTests.h"
#include "TestSupport.h"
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

// What the bare writer writes: the part's elements again, as events.
struct TEvent {
  int Kind;  // 0 start tag, 1 end tag, 2 element without children
  std::string Name, Text;
  std::vector<std::pair<std::string, std::string>> Attrs;
};

std::vector<TEvent> Events(const std::string &APart) {
  struct TRecord : TXsbReadXML {
    std::vector<TEvent> Evs;
    void BeginTag() override {
      TEvent e{0, Tag(), HasText() ? Text() : std::string(), {}};
      for (int i = 0; i < Attributes()->Count(); ++i) {
        std::string n = Attributes()->GetAttributes(i);
        size_t c = n.find(':');
        e.Attrs.emplace_back(c == std::string::npos ? n : n.substr(c + 1), Attributes()->GetValues(i));
      }
      Evs.push_back(std::move(e));
    }
    void EndTag() override {
      if (!Evs.empty() && Evs.back().Kind == 0 && Evs.back().Name == Tag())
        Evs.back().Kind = 2;
      else
        Evs.push_back(TEvent{1, {}, {}, {}});
    }
  } rec;
  TStringStream s(APart);
  rec.LoadFromStream(&s);
  return std::move(rec.Evs);
}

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
  void Restart() { Start = std::chrono::steady_clock::now(); }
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

void ReadBare(benchmark::State &state) {
  if (!HavePart(state)) return;
  TStringStream in(DocumentPart());
  TTimer timer;
  for (auto _ : state) {
    in.SetPosition(0);
    TBareReader bare;
    bare.LoadFromStream(&in);
    benchmark::DoNotOptimize(bare.Sum);
  }
  timer.Stop();
  Rate(state, kBareRead, static_cast<double>(DocumentPart().size()), timer.Seconds);
}

void ReadWml(benchmark::State &state) {
  if (!HavePart(state)) return;
  TStringStream in(DocumentPart());
  TTimer timer;
  for (auto _ : state) {
    in.SetPosition(0);
    timer.Restart();
    auto doc = std::make_unique<wml::TDocxDocument>();
    doc->LoadFromStream(&in);
    benchmark::DoNotOptimize(doc->GetDocument());
    timer.Stop();
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  Rate(state, kWmlRead, static_cast<double>(DocumentPart().size()), timer.Seconds);
}

void WriteBare(benchmark::State &state) {
  if (!HavePart(state)) return;
  std::vector<TEvent> events = Events(DocumentPart());
  TMemoryStream out;
  TTimer timer;
  for (auto _ : state) {
    out.SetSize(0);
    out.SetPosition(0);
    TXsbWriteXML w;
    w.SaveToStream(&out);
    w.SetNamespace("w");
    for (const TEvent &e : events) {
      if (e.Kind == 1) {
        w.EndTag();
        continue;
      }
      for (const auto &a : e.Attrs) w.AddAttribute(a.first, a.second);
      if (e.Kind == 2) {
        w.SetText(e.Text);
        w.SimpleTag(e.Name);
      } else {
        w.BeginTag(e.Name);
      }
    }
  }
  timer.Stop();
  Rate(state, kBareWrite, static_cast<double>(out.Size()), timer.Seconds);
}

void WriteWml(benchmark::State &state) {
  if (!HavePart(state)) return;
  wml::TDocxDocument doc;
  TStringStream in(DocumentPart());
  doc.LoadFromStream(&in);
  TMemoryStream out;
  TTimer timer;
  for (auto _ : state) {
    out.SetSize(0);
    out.SetPosition(0);
    doc.SaveToStream(&out);
  }
  timer.Stop();
  Rate(state, kWmlWrite, static_cast<double>(out.Size()), timer.Seconds);
}

}  // namespace

BENCHMARK(ReadBare)->Name("Synthetic500Document/Read/BareReader")->Unit(benchmark::kMillisecond);
BENCHMARK(ReadWml)->Name("Synthetic500Document/Read/Wml")->Unit(benchmark::kMillisecond);
BENCHMARK(WriteBare)->Name("Synthetic500Document/Write/BareWriter")->Unit(benchmark::kMillisecond);
BENCHMARK(WriteWml)->Name("Synthetic500Document/Write/Wml")->Unit(benchmark::kMillisecond);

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
  return 0;
}
