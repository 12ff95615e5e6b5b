// Loading DOCX packages beside python3-docx loading the same files in the same run: the corpus
// documents this library loads, and the synthetic documents of 10, 100 and 500 sections (linear
// growth shows in the time per section). python3-docx times its Document() calls inside its own
// process, so that starting the interpreter is not counted against it. Time per document, MB/s of
// package bytes and the ratio are printed; a last row gives the memory a load takes against the
// package's unpacked XML: the most it had at once and what it holds when done.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "DocxPeerBench.h"
#include "docx/KDNReadDOCX.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNReadWriteZIP5.h"
#include "foundation/KDNZip5.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

using namespace kdn;
namespace fs = std::filesystem;

// The peak of a load: while counting, every block the program asks for is recorded with the heap
// it takes (its usable size and the allocator's header) until it is freed, so that the bytes in use
// and their most are known; blocks from before the count began are not counted when they are
// freed. Outside the count the cost is one test. The schema pool's chunks outlive a load and are
// counted only when a load makes the pool grow, as the heap measure counts them.
namespace {

template <typename T>
struct TMallocAllocator {
  using value_type = T;
  TMallocAllocator() = default;
  template <typename U>
  TMallocAllocator(const TMallocAllocator<U> &) {}
  T *allocate(size_t n) {
    if (void *p = std::malloc(n * sizeof(T))) return static_cast<T *>(p);
    throw std::bad_alloc();
  }
  void deallocate(T *p, size_t) { std::free(p); }
  bool operator==(const TMallocAllocator &) const { return true; }
};

struct TPeakCount {
  bool On = false;
  size_t Live = 0;
  size_t Peak = 0;
  std::unordered_map<void *, size_t, std::hash<void *>, std::equal_to<void *>,
                     TMallocAllocator<std::pair<void *const, size_t>>>
      Blocks;
  void Start() {
    Blocks.clear();
    Live = Peak = 0;
    On = true;
  }
  // The record's memory goes back, so that the heap measured after a load holds none of it.
  void Stop() {
    On = false;
    decltype(Blocks)().swap(Blocks);
  }
};

// A plain global: its flag is false (static storage) before any constructor runs, so that blocks
// asked for while the program starts never touch the record.
TPeakCount gPeakCount;

TPeakCount &PeakCount() {
  return gPeakCount;
}

void *CountedNew(size_t ASize) {
  void *p = std::malloc(ASize ? ASize : 1);
  if (!p) throw std::bad_alloc();
  TPeakCount &c = PeakCount();
  if (c.On) {
    const size_t taken = malloc_usable_size(p) + sizeof(size_t);
    c.On = false;  // the record's own memory is not counted
    c.Blocks[p] = taken;
    c.On = true;
    c.Live += taken;
    c.Peak = std::max(c.Peak, c.Live);
  }
  return p;
}

void CountedDelete(void *APointer) {
  if (!APointer) return;
  TPeakCount &c = PeakCount();
  if (c.On)
    if (auto it = c.Blocks.find(APointer); it != c.Blocks.end()) {
      c.Live -= it->second;
      c.Blocks.erase(it);
    }
  std::free(APointer);
}

}  // namespace

void *operator new(size_t ASize) {
  return CountedNew(ASize);
}
void *operator new[](size_t ASize) {
  return CountedNew(ASize);
}
// The non-throwing forms too (the standard library's temporary buffers use them): a block from
// the general allocator given back here would be freed by the wrong allocator.
void *operator new(size_t ASize, const std::nothrow_t &) noexcept {
  try {
    return CountedNew(ASize);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}
void *operator new[](size_t ASize, const std::nothrow_t &) noexcept {
  try {
    return CountedNew(ASize);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}
void operator delete(void *APointer, const std::nothrow_t &) noexcept {
  CountedDelete(APointer);
}
void operator delete[](void *APointer, const std::nothrow_t &) noexcept {
  CountedDelete(APointer);
}
void operator delete(void *APointer) noexcept {
  CountedDelete(APointer);
}
void operator delete[](void *APointer) noexcept {
  CountedDelete(APointer);
}
void operator delete(void *APointer, size_t) noexcept {
  CountedDelete(APointer);
}
void operator delete[](void *APointer, size_t) noexcept {
  CountedDelete(APointer);
}

namespace {

bool Load(const std::string &ABytes) {
  TMemoryStream in;
  in.WriteBuffer(ABytes.data(), static_cast<Int64>(ABytes.size()));
  in.SetPosition(0);
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  try {
    TKDNReadDOCX(&doc).LoadFromStream(&in);
  } catch (const Exception &) {
    return false;
  }
  benchmark::DoNotOptimize(doc.Paras());
  return true;
}

const bench::TInput &InputOf(int64_t AKind) {
  return bench::InputOf(AKind, Load);
}

std::map<int64_t, bench::TPass> gPeerPass, gOwnPass;
// The file that took the most at once against its XML, and how much; the files over the goal.
std::string gWorstFile;
double gWorstRatio = 0;
constexpr double kPeakGoal = 20;
// Files over the goal: the ratio and the unpacked XML bytes.
std::map<std::string, std::pair<double, double>> gOverGoal;

void BM_Load_python_docx(benchmark::State &state) {
  static const std::string script = bench::PeerScript("", "            docx.Document(name)\n");
  bench::RunPeer(state, InputOf(state.range(0)), script, "quorvel-docx-load-bench.py", gPeerPass);
}

void BM_Load_Own(benchmark::State &state) {
  const bench::TInput &input = InputOf(state.range(0));
  bench::TPass pass;
  if (!bench::OwnPass(state, input, Load, gOwnPass, gPeerPass, pass)) return;
  state.counters["ms_per_doc"] = pass.Wall * 1000 / static_cast<double>(input.Files.size());
  state.counters["MB_per_s"] = pass.Wall > 0 ? input.TotalBytes / 1e6 / pass.Wall : 0;
  if (state.range(0) > 0) state.counters["ms_per_section"] = pass.Wall * 1000 / static_cast<double>(state.range(0));
}

// Bytes of the package's XML parts (and relationships) once unpacked.
double UnpackedXml(const std::string &ABytes) {
  TMemoryStream in;
  in.WriteBuffer(ABytes.data(), static_cast<Int64>(ABytes.size()));
  in.SetPosition(0);
  auto zip = CreateZipArchiveIntf(false);
  zip->LoadFromStream(&in);
  double total = 0;
  for (int i = 0; i < zip->Count(); ++i) {
    const TPruvZipFile *item = zip->Zip()->GetItems(i);
    const std::string name = StringToUTF8(item->Name());
    if (name.ends_with(".xml") || name.ends_with(".rels")) total += item->UncompressedSize();
  }
  return total;
}

size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// The most a load had at once (from the reader's creation until the load returned) over the
// unpacked XML, the largest and the mean over the files; and the heap held when the load has just
// ended (the package's parsed parts and the document both alive), the largest.
void BM_LoadMemory_Own(benchmark::State &state) {
  const bench::TInput &input = InputOf(state.range(0));
  if (input.Files.empty()) {
    state.SkipWithError("no input files");
    return;
  }
  double worst = 0, sum = 0, held = 0;
  for (auto _ : state) {
    worst = sum = held = 0;
    for (const std::string &bytes : input.Bytes) {
      const double xml = UnpackedXml(bytes);
      TMemoryStream in;
      in.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
      in.SetPosition(0);
      // The document exists before it loads (a document component owns one for its lifetime): what
      // a load adds to it is measured.
      TKDNErrorManager errors;
      TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
      const size_t before = HeapInUse();
      PeakCount().Start();
      TKDNReadDOCX reader(&doc);
      reader.LoadFromStream(&in);
      PeakCount().Stop();
      const size_t after = HeapInUse();
      const double peak = xml > 0 ? static_cast<double>(PeakCount().Peak) / xml : 0;
      held = std::max(held, xml > 0 ? static_cast<double>(after - std::min(before, after)) / xml : 0);
      worst = std::max(worst, peak);
      const std::string name = input.Files[static_cast<size_t>(&bytes - input.Bytes.data())].filename().string();
      if (peak > kPeakGoal) gOverGoal[name] = {peak, xml};
      if (peak > gWorstRatio) {
        gWorstRatio = peak;
        gWorstFile = name;
      }
      sum += peak;
    }
  }
  state.counters["peak_x_xml_max"] = worst;
  state.counters["peak_x_xml_mean"] = sum / static_cast<double>(input.Files.size());
  state.counters["held_x_xml_max"] = held;
}

// How the load itself grows with the document: the time of the reader's call alone, the empty
// document made before it and the loaded one freed after it. Freeing a large model costs more
// than its share (the allocator tidies its free lists), which the full load above counts.
std::map<int64_t, double> gLoadOnly;

void BM_LoadGrowth_Own(benchmark::State &state) {
  const bench::TInput &input = InputOf(state.range(0));
  if (input.Files.empty()) {
    state.SkipWithError("no input files");
    return;
  }
  double seconds = 0;
  for (auto _ : state) {
    TMemoryStream in;
    in.WriteBuffer(input.Bytes[0].data(), static_cast<Int64>(input.Bytes[0].size()));
    in.SetPosition(0);
    TKDNErrorManager errors;
    auto doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &errors, nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    TKDNReadDOCX(doc.get()).LoadFromStream(&in);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    seconds += s;
    doc.reset();
  }
  const double perSection = seconds * 1000 / static_cast<double>(state.iterations()) / static_cast<double>(state.range(0));
  state.counters["ms_per_section"] = perSection;
  gLoadOnly[state.range(0)] = perSection;
}

}  // namespace

// The peer first at every input, so that the own rows can print the ratio.
BENCHMARK(BM_Load_python_docx)
    ->Arg(0)
    ->Arg(10)
    ->Arg(100)
    ->Arg(500)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_Own)->Arg(0)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadGrowth_Own)->Arg(10)->Arg(100)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMemory_Own)->Arg(0)->Arg(500)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto &[kind, own] : gOwnPass) {
    auto peer = gPeerPass.find(kind);
    if (peer == gPeerPass.end() || own.Wall <= 0 || own.Cpu <= 0) continue;
    const bench::TInput &input = InputOf(kind);
    std::printf(
        "%-14s load %8.2f ms (%6.1f MB/s), python3-docx %8.2f ms: %.1fx faster (processor time %.2f ms and "
        "%.2f ms: %.1fx)\n",
        kind == 0 ? "corpus" : ("synthetic-" + std::to_string(kind)).c_str(), own.Wall * 1000,
        input.TotalBytes / 1e6 / own.Wall, peer->second.Wall * 1000, peer->second.Wall / own.Wall, own.Cpu * 1000,
        peer->second.Cpu * 1000, peer->second.Cpu / own.Cpu);
  }
  if (gLoadOnly.count(10) && gLoadOnly.count(100) && gLoadOnly.count(500))
    std::printf("the reader's call alone, ms per section: %.3f / %.3f / %.3f at 10 / 100 / 500 sections (500 over 10: "
                "%.2f, over 100: %.2f)\n",
                gLoadOnly[10], gLoadOnly[100], gLoadOnly[500], gLoadOnly[500] / gLoadOnly[10],
                gLoadOnly[500] / gLoadOnly[100]);
  if (!gWorstFile.empty())
    std::printf("most memory a load had at once: %.1fx the unpacked XML (%s; pictures' bytes count)\n", gWorstRatio,
                gWorstFile.c_str());
  for (const auto &[name, over] : gOverGoal)
    std::printf("  over %.0fx: %s %.1fx (%.0f KB at once over %.1f KB of XML)\n", kPeakGoal, name.c_str(), over.first,
                over.first * over.second / 1024, over.second / 1024);
  return 0;
}
