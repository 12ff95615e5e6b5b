// Load + save of DOCX packages beside python3-docx doing the same to the same files in the same
// run: the corpus documents this library loads, and the synthetic documents of 10, 100 and 500
// pages (linear growth shows in the per-page time). python3-docx times itself inside its own
// process, so that starting the interpreter is not counted against it. The ratio is printed.
// The floor of a load + save is measured in the same run and printed beside it: zlib inflating the
// input packages' parts and deflating the saved parts at the writer's level, each checksummed with
// the library's checksum (the fastest here), and the bare XML reader over the input's XML parts
// and the bare XML writer writing the saved XML parts again.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../XmlEvents.h"
#include "DocxPeerBench.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNZip5.h"
#include "foundation/KDNZlibPas5.h"
#include "foundation/xsbKDNPXML.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

using namespace kdn;
namespace fs = std::filesystem;

namespace {

bool LoadSave(const std::string &ABytes) {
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
  TMemoryStream out;
  TKDNWriteDOCX(&doc).SaveToStream(&out);
  benchmark::DoNotOptimize(out.Size());
  return true;
}

const bench::TInput &InputOf(int64_t AKind) {
  return bench::InputOf(AKind, LoadSave);
}

std::map<int64_t, bench::TPass> gPeerPass, gOwnPass;
std::map<int64_t, bench::TPass> gSavePass, gFloorPass, gLoadSaveFloorPass;

void BM_LoadSave_python_docx(benchmark::State &state) {
  static const std::string script =
      bench::PeerScript("import io\n", "            d = docx.Document(name)\n            d.save(io.BytesIO())\n");
  bench::RunPeer(state, InputOf(state.range(0)), script, "quorvel-docx-write-bench.py", gPeerPass);
}

void BM_LoadSave_Own(benchmark::State &state) {
  bench::TPass pass;
  if (!bench::OwnPass(state, InputOf(state.range(0)), LoadSave, gOwnPass, gPeerPass, pass)) return;
  if (state.range(0) > 0) state.counters["ms_per_page"] = pass.Wall * 1000 / static_cast<double>(state.range(0));
}

// Through files as users script it: each file loaded from its path and saved to a file, beside
// the peer doing Document(path).save(path) in the same run, and beside the same work in memory.
std::map<int64_t, bench::TPass> gPeerFilesPass, gOwnFilesPass;

const fs::path &SavedFile() {
  static const fs::path f =
      fs::temp_directory_path() / ("quorvel-docx-write-bench-" + std::to_string(::getpid()) + ".docx");
  return f;
}

void BM_LoadSaveFiles_python_docx(benchmark::State &state) {
  static const std::string script = bench::PeerScript(
      "import os, tempfile\nout = os.path.join(tempfile.gettempdir(), 'quorvel-docx-write-bench-peer.docx')\n",
      "            d = docx.Document(name)\n            d.save(out)\n");
  bench::RunPeer(state, InputOf(state.range(0)), script, "quorvel-docx-write-bench-files.py", gPeerFilesPass);
}

void BM_LoadSaveFiles_Own(benchmark::State &state) {
  const bench::TInput &input = InputOf(state.range(0));
  if (input.Files.empty()) return state.SkipWithError("no input files");
  const String out = UTF8ToString(SavedFile().string());
  std::vector<String> names;
  for (const fs::path &f : input.Files) names.push_back(UTF8ToString(f.string()));
  bench::TPass pass;
  const auto t0 = std::chrono::steady_clock::now();
  const double cpu0 = bench::ProcessCpuSeconds();
  for (auto _ : state)
    for (const String &name : names) {
      TKDNErrorManager errors;
      TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
      TKDNReadDOCX(&doc).LoadFromFile(name);
      TKDNWriteDOCX(&doc).SaveToFile(out);
    }
  const double n = static_cast<double>(state.iterations());
  pass = {std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / n,
          (bench::ProcessCpuSeconds() - cpu0) / n};
  fs::remove(SavedFile());
  gOwnFilesPass[state.range(0)] = pass;
  state.counters["files"] = static_cast<double>(input.Files.size());
  bench::CountRatios(state, gPeerFilesPass, pass);
  auto memory = gOwnPass.find(state.range(0));
  if (memory != gOwnPass.end() && memory->second.Cpu > 0) {
    state.counters["x_memory"] = pass.Cpu / memory->second.Cpu;
    std::printf("load + save through files %.1f ms CPU, in memory %.1f ms CPU: files / memory %.3f\n", pass.Cpu * 1000,
                memory->second.Cpu * 1000, pass.Cpu / memory->second.Cpu);
  }
}

// The save alone, over documents loaded once before timing: what the writer's share is.
void BM_SaveOnly_Own(benchmark::State &state) {
  const bench::TInput &input = InputOf(state.range(0));
  std::vector<std::unique_ptr<TKDNErrorManager>> errors;
  std::vector<std::unique_ptr<TKDNLogDocEditor>> docs;
  for (const std::string &bytes : input.Bytes) {
    TMemoryStream in;
    in.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
    in.SetPosition(0);
    errors.push_back(std::make_unique<TKDNErrorManager>());
    docs.push_back(std::make_unique<TKDNLogDocEditor>(aldtMain, errors.back().get(), nullptr));
    TKDNReadDOCX(docs.back().get()).LoadFromStream(&in);
  }
  double saved = 0;
  bench::TPass pass;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu = bench::ProcessCpuSeconds();
    saved = 0;
    for (auto &doc : docs) {
      TMemoryStream out;
      TKDNWriteDOCX(doc.get()).SaveToStream(&out);
      saved += static_cast<double>(out.Size());
    }
    pass.Wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    pass.Cpu += bench::ProcessCpuSeconds() - cpu;
  }
  pass.Wall /= static_cast<double>(state.iterations());
  pass.Cpu /= static_cast<double>(state.iterations());
  gSavePass[state.range(0)] = pass;
  state.counters["files"] = static_cast<double>(docs.size());
  // What the packages weigh: the price of the deflate level chosen for speed.
  state.counters["saved_kB"] = saved / 1000;
  state.counters["input_kB"] = input.TotalBytes / 1000;
}

// The uncompressed bytes of every entry of the packages saved from the input.
std::vector<std::string> SavedParts(const bench::TInput &AInput) {
  std::vector<std::string> parts;
  for (const std::string &bytes : AInput.Bytes) {
    TMemoryStream in;
    in.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
    in.SetPosition(0);
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TKDNReadDOCX(&doc).LoadFromStream(&in);
    TMemoryStream out;
    TKDNWriteDOCX(&doc).SaveToStream(&out);
    TPruvZipArchive zip;
    zip.OpenRead(&out);
    for (int i = 0; i < zip.Count(); ++i) {
      TMemoryStream part;
      zip.Items(i)->_SaveToStream(&part);
      parts.emplace_back(reinterpret_cast<const char *>(part.Memory()), static_cast<size_t>(part.Size()));
    }
  }
  return parts;
}

// zlib alone deflating (raw, at the level the save uses) and checksumming the parts, one call each;
// the checksum is the library's, the fastest there is here.
void DeflateParts(const std::vector<std::string> &AParts, std::string &AOut) {
  for (const std::string &part : AParts) {
    // As the archive does: pictures already packed go into stored blocks, and the window fits the part.
    const bool packed = part.starts_with("\x89PNG") || part.starts_with("\xFF\xD8\xFF") || part.starts_with("GIF8");
    int bits = 9;
    while (bits < 15 && (size_t{1} << bits) < part.size() + 262) ++bits;
    z_stream z{};
    deflateInit2(&z, packed ? Z_NO_COMPRESSION : Z_BEST_SPEED, Z_DEFLATED, -bits, std::clamp(bits - 6, 1, 8),
                 Z_DEFAULT_STRATEGY);
    AOut.resize(deflateBound(&z, static_cast<uLong>(part.size())));
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(part.data()));
    z.avail_in = static_cast<uInt>(part.size());
    z.next_out = reinterpret_cast<Bytef *>(AOut.data());
    z.avail_out = static_cast<uInt>(AOut.size());
    deflate(&z, Z_FINISH);
    benchmark::DoNotOptimize(ZCrc32(0, z.next_in - z.total_in, z.total_in));
    deflateEnd(&z);
  }
}

// The floor of the save's compression: zlib alone deflating (raw, at the level the save uses) and
// checksumming the same part bytes the save produced, one call per part.
void BM_SaveOnly_DeflateFloor(benchmark::State &state) {
  const std::vector<std::string> parts = SavedParts(InputOf(state.range(0)));
  std::string out;
  bench::TPass pass;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu = bench::ProcessCpuSeconds();
    DeflateParts(parts, out);
    pass.Wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    pass.Cpu += bench::ProcessCpuSeconds() - cpu;
  }
  pass.Wall /= static_cast<double>(state.iterations());
  pass.Cpu /= static_cast<double>(state.iterations());
  gFloorPass[state.range(0)] = pass;
}

// ---- The floor of a load + save ----

// An entry of an input package as stored.
struct TStoredEntry {
  const char *Data = nullptr;
  size_t Packed = 0;
  size_t Size = 0;
  bool Deflated = false;
  bool Xml = false;
};

uint32_t Le(const std::string &ABytes, size_t AAt, int ALength) {
  uint32_t v = 0;
  for (int i = ALength - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(ABytes[AAt + static_cast<size_t>(i)]);
  return v;
}

// The entries of a package, found through its central directory; what does not fit is left out.
std::vector<TStoredEntry> StoredEntries(const std::string &APackage) {
  std::vector<TStoredEntry> entries;
  const size_t n = APackage.size();
  if (n < 22) return entries;
  size_t end = n - 22;
  while (end > 0 && Le(APackage, end, 4) != 0x06054b50) --end;
  if (Le(APackage, end, 4) != 0x06054b50) return entries;
  const uint32_t count = Le(APackage, end + 10, 2);
  size_t p = Le(APackage, end + 16, 4);
  for (uint32_t i = 0; i < count && p + 46 <= n && Le(APackage, p, 4) == 0x02014b50; ++i) {
    const uint32_t method = Le(APackage, p + 10, 2);
    const size_t packed = Le(APackage, p + 20, 4);
    const size_t size = Le(APackage, p + 24, 4);
    const size_t nameLength = Le(APackage, p + 28, 2);
    const size_t local = Le(APackage, p + 42, 4);
    const std::string name = APackage.substr(std::min(p + 46, n), nameLength);
    p += 46 + nameLength + Le(APackage, p + 30, 2) + Le(APackage, p + 32, 2);
    if (local + 30 > n || Le(APackage, local, 4) != 0x04034b50) continue;
    const size_t data = local + 30 + Le(APackage, local + 26, 2) + Le(APackage, local + 28, 2);
    if (data + packed > n || (method != 0 && method != 8)) continue;
    entries.push_back(
        {APackage.data() + data, packed, size, method == 8, name.ends_with(".xml") || name.ends_with(".rels")});
  }
  return entries;
}

// Touches what a reader of the document hands on: names, attributes and text.
class TBareReader : public TXsbReadXML {
 public:
  size_t Sink = 0;
  void BeginTag() override {
    Sink += QNameHashA();
    TXsbXMLAttributeList *a = Attributes();
    for (int i = 0; i < a->Count(); ++i) Sink += a->GetHashA(i) + a->GetValues(i).size();
    if (HasText()) Sink += Text().size();
  }
};

// The seconds of each share of the floor, in processor time.
struct TFloorShares {
  double Inflate = 0, Read = 0, Write = 0, Deflate = 0;
};
std::map<int64_t, TFloorShares> gFloorShares;

// The floor of a load + save of the input: zlib inflating (and checksumming) every part of the
// input packages, the bare XML reader over the XML parts so unpacked, the bare XML writer writing
// the saved XML parts element by element, and zlib deflating the saved parts as the save does.
void BM_LoadSave_Floor(benchmark::State &state) {
  const bench::TInput &input = InputOf(state.range(0));
  std::vector<TStoredEntry> entries;
  for (const std::string &bytes : input.Bytes)
    for (const TStoredEntry &e : StoredEntries(bytes)) entries.push_back(e);
  const std::vector<std::string> saved = SavedParts(input);
  std::vector<std::vector<bench::TXmlEvent>> savedXml;
  for (const std::string &part : saved)
    if (part.starts_with("<?xml")) savedXml.push_back(bench::RecordXmlEvents(part, false));
  std::vector<std::string> unpacked(entries.size());
  std::string packed;
  TMemoryStream written;
  bench::TPass pass;
  TFloorShares shares;
  size_t sink = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu0 = bench::ProcessCpuSeconds();
    for (size_t i = 0; i < entries.size(); ++i) {
      const TStoredEntry &e = entries[i];
      std::string &out = unpacked[i];
      out.resize(e.Size);
      if (e.Deflated) {
        z_stream z{};
        inflateInit2(&z, -MAX_WBITS);
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(e.Data));
        z.avail_in = static_cast<uInt>(e.Packed);
        z.next_out = reinterpret_cast<Bytef *>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        inflate(&z, Z_FINISH);
        inflateEnd(&z);
      } else {
        out.assign(e.Data, std::min(e.Packed, e.Size));
      }
      sink += ZCrc32(0, out.data(), out.size());
    }
    const double cpuRead = bench::ProcessCpuSeconds();
    for (size_t i = 0; i < entries.size(); ++i) {
      if (!entries[i].Xml) continue;
      TBareReader reader;
      TStringStream s(unpacked[i]);
      reader.LoadFromStream(&s);
      sink += reader.Sink;
    }
    const double cpu1 = bench::ProcessCpuSeconds();
    for (const auto &events : savedXml) {
      written.SetSize(0);
      written.SetPosition(0);
      TXsbWriteXML w;
      w.SaveToStream(&written);
      bench::WriteXmlEvents(w, events);
      sink += static_cast<size_t>(written.Size());
    }
    const double cpu2 = bench::ProcessCpuSeconds();
    DeflateParts(saved, packed);
    const double cpu3 = bench::ProcessCpuSeconds();
    pass.Wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    pass.Cpu += cpu3 - cpu0;
    shares.Inflate += cpuRead - cpu0;
    shares.Read += cpu1 - cpuRead;
    shares.Write += cpu2 - cpu1;
    shares.Deflate += cpu3 - cpu2;
  }
  benchmark::DoNotOptimize(sink);
  const double n = static_cast<double>(state.iterations());
  pass.Wall /= n;
  pass.Cpu /= n;
  gLoadSaveFloorPass[state.range(0)] = pass;
  gFloorShares[state.range(0)] = {shares.Inflate / n, shares.Read / n, shares.Write / n, shares.Deflate / n};
  state.counters["cpu_ms"] = pass.Cpu * 1000;
  state.counters["parts_in"] = static_cast<double>(entries.size());
  state.counters["parts_out"] = static_cast<double>(saved.size());
}

}  // namespace

// The peer first at every input, so that the own rows can print the ratio.
BENCHMARK(BM_LoadSave_python_docx)
    ->Arg(0)
    ->Arg(10)
    ->Arg(100)
    ->Arg(500)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSave_Own)->Arg(0)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSaveFiles_python_docx)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSaveFiles_Own)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveOnly_Own)->Arg(0)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveOnly_DeflateFloor)->Arg(0)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSave_Floor)->Arg(0)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto &[kind, own] : gOwnPass) {
    auto peer = gPeerPass.find(kind);
    if (peer == gPeerPass.end() || own.Wall <= 0 || own.Cpu <= 0) continue;
    std::printf(
        "%-14s load + save %8.1f ms, python3-docx %8.1f ms: %.1fx faster (processor time %.1f ms and %.1f ms: "
        "%.1fx)\n",
        kind == 0 ? "corpus" : ("synthetic-" + std::to_string(kind)).c_str(), own.Wall * 1000, peer->second.Wall * 1000,
        peer->second.Wall / own.Wall, own.Cpu * 1000, peer->second.Cpu * 1000, peer->second.Cpu / own.Cpu);
  }
  for (const auto &[kind, floor] : gLoadSaveFloorPass) {
    auto files = gOwnFilesPass.find(kind);
    auto memory = gOwnPass.find(kind);
    if (files == gOwnFilesPass.end() || memory == gOwnPass.end() || floor.Cpu <= 0) continue;
    const TFloorShares &share = gFloorShares[kind];
    std::printf(
        "%-14s load + save through files %.1f ms, in memory %.1f ms, floor %.1f ms (zlib inflating %.1f, XML reader "
        "%.1f, XML writer %.1f, zlib deflating %.1f; processor time): files / floor %.2f, memory / floor %.2f, files / "
        "memory %.2f\n",
        kind == 0 ? "corpus" : ("synthetic-" + std::to_string(kind)).c_str(), files->second.Cpu * 1000,
        memory->second.Cpu * 1000, floor.Cpu * 1000, share.Inflate * 1000, share.Read * 1000, share.Write * 1000,
        share.Deflate * 1000, files->second.Cpu / floor.Cpu, memory->second.Cpu / floor.Cpu,
        files->second.Cpu / memory->second.Cpu);
  }
  for (const auto &[kind, save] : gSavePass) {
    auto floor = gFloorPass.find(kind);
    if (floor == gFloorPass.end() || save.Wall <= 0 || save.Cpu <= 0) continue;
    std::printf(
        "%-14s save only %8.1f ms, zlib alone on the same part bytes %6.1f ms: %.0f %% (processor time %.1f ms and "
        "%.1f ms: %.0f %%)\n",
        kind == 0 ? "corpus" : ("synthetic-" + std::to_string(kind)).c_str(), save.Wall * 1000,
        floor->second.Wall * 1000, floor->second.Wall / save.Wall * 100, save.Cpu * 1000, floor->second.Cpu * 1000,
        floor->second.Cpu / save.Cpu * 100);
  }
  return 0;
}
