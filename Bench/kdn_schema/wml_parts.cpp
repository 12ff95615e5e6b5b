// Reading and writing the document part of a large synthetic document through the
// WordprocessingML classes, side by side with the bare XML reader and writer on the same bytes;
// prints MB/s of both and the ratio (binding / bare).
#include <benchmark/benchmark.h>

#include <chrono>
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

using TClock = std::chrono::steady_clock;
double Seconds(TClock::time_point a, TClock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

void Report(benchmark::State &state, double ABareBytes, double ABareSec, double AWmlBytes, double AWmlSec) {
  double bare = ABareBytes / ABareSec / 1e6, wml = AWmlBytes / AWmlSec / 1e6;
  state.counters["bare_MB/s"] = bare;
  state.counters["wml_MB/s"] = wml;
  state.counters["ratio"] = wml / bare;
}

void Read(benchmark::State &state) {
  const std::string &part = DocumentPart();
  if (part.empty()) {
    state.SkipWithError("no synthetic-500.docx in the perf folder");
    return;
  }
  double bareSec = 0, wmlSec = 0, bytes = 0;
  for (auto _ : state) {
    auto t0 = TClock::now();
    TBareReader bare;
    TStringStream s1(part);
    bare.LoadFromStream(&s1);
    benchmark::DoNotOptimize(bare.Sum);
    auto t1 = TClock::now();
    wml::TDocxDocument doc;
    TStringStream s2(part);
    doc.LoadFromStream(&s2);
    benchmark::DoNotOptimize(doc.GetDocument());
    auto t2 = TClock::now();
    bareSec += Seconds(t0, t1);
    wmlSec += Seconds(t1, t2);
    bytes += static_cast<double>(part.size());
  }
  Report(state, bytes, bareSec, bytes, wmlSec);
}

void Write(benchmark::State &state) {
  const std::string &part = DocumentPart();
  if (part.empty()) {
    state.SkipWithError("no synthetic-500.docx in the perf folder");
    return;
  }
  std::vector<TEvent> events = Events(part);
  wml::TDocxDocument doc;
  TStringStream in(part);
  doc.LoadFromStream(&in);
  double bareSec = 0, wmlSec = 0, bareBytes = 0, wmlBytes = 0;
  for (auto _ : state) {
    auto t0 = TClock::now();
    TMemoryStream out1;
    TXsbWriteXML w;
    w.SaveToStream(&out1);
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
    auto t1 = TClock::now();
    TMemoryStream out2;
    doc.SaveToStream(&out2);
    auto t2 = TClock::now();
    bareSec += Seconds(t0, t1);
    wmlSec += Seconds(t1, t2);
    bareBytes += static_cast<double>(out1.Size());
    wmlBytes += static_cast<double>(out2.Size());
  }
  Report(state, bareBytes, bareSec, wmlBytes, wmlSec);
}

}  // namespace

BENCHMARK(Read)->Name("Synthetic500Document/Read")->Unit(benchmark::kMillisecond);
BENCHMARK(Write)->Name("Synthetic500Document/Write")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
