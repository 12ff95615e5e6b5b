// Reading HTML: the real pages and the pages converted from the DOCX corpus, and a generated page
// of nested tables and spans at 1, 2, 4 and 8 times 1.25 MB (cost linear in size), each loaded into
// an editor; beside pandoc reading the same files to plain text in the same run (when installed),
// the two timed in turns over several rounds, medians compared (no ratio where the spreads overlap).
// Counters: MB/s and seconds per file of this reader's first load, pandoc's median seconds and the
// ratio of the medians; the peak memory of the load over the page's size (also for a 50 MB page,
// without pandoc, whose run over it would take minutes).
// Deep nesting: a page of tables nested in one another, each cell holding a word, and a page of
// divisions nested in one another, each starting with a word, against the DOCX of the document the
// HTML reader builds from it (the same tables, paragraphs and words) read by the DOCX reader, the
// two timed in turns; for the tables also against the DOCX of the same nesting, whose reader
// leaves out all that lies more than 256 elements deep (so builds a small part of the document).
// Counters: the median processor seconds per MB of each input, their ratio (HTML / DOCX), and
// the peak memory of the HTML load per byte of the page.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../OutsidePeers.h"
#include "../ProcessMemory.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "formats/KDNReadHTML.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNFramework.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "rtl/Streams.h"

namespace {

using namespace kdn;
namespace fs = std::filesystem;

struct TInput {
  std::vector<fs::path> Files;
  std::vector<std::string> Bytes;
  double TotalBytes = 0;
};

std::string Generated(int AParts) {
  const std::string block =
      "<table border=1><tr><td><span>cell <b>bold <i>italic</i></b> text</span></td><td><table><tr><td>"
      "<span style=\"color:red\">nested</span> <span class=\"x\">span</span></td></tr></table></td></tr></table>\n"
      "<p>A paragraph with <a href=\"#x\">a link</a>, <code>code</code> and &amp; references &#233;.</p>\n";
  const size_t target = static_cast<size_t>(AParts) * 1250000;
  std::string page = "<html><head><style>.x{font-weight:bold} td p{margin:0}</style></head><body>\n";
  while (page.size() < target) page += block;
  return page + "</body></html>\n";
}

// pandoc over all the files, one call a file; negative when one fails.
double PandocSeconds(const std::vector<fs::path> &AFiles) {
  const auto start = std::chrono::steady_clock::now();
  for (const fs::path &f : AFiles)
    if (bench::CommandSeconds("pandoc -f html -t plain " + bench::Quoted(f.string()) + " -o /dev/null") < 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

const TInput &InputOf(int64_t AKind) {
  static std::map<int64_t, TInput> inputs;
  auto found = inputs.find(AKind);
  if (found != inputs.end()) return found->second;
  TInput &in = inputs[AKind];
  if (AKind == 0) {
    for (const char *sub : {"pandoc", "office"}) {
      fs::path dir = test::DataDir() / "html-converted" / sub;
      if (fs::is_directory(dir))
        for (const auto &e : fs::directory_iterator(dir)) in.Files.push_back(e.path());
    }
    for (const fs::path &f : test::CorpusFiles("html", {".html"})) in.Files.push_back(f);
  } else {
    fs::path f = fs::temp_directory_path() / ("kdn-bench-html-" + std::to_string(AKind) + ".html");
    std::ofstream(f, std::ios::binary) << Generated(static_cast<int>(AKind));
    in.Files.push_back(f);
  }
  for (const fs::path &f : in.Files) {
    std::ifstream s(f, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(s)), std::istreambuf_iterator<char>());
    in.TotalBytes += static_cast<double>(bytes.size());
    in.Bytes.push_back(std::move(bytes));
  }
  return in;
}

bool NoPaper(double &AWidth, double &AHeight) {
  AWidth = AHeight = 0;
  return true;
}

// One page loaded into a new editor.
void LoadHtml(const std::string &ABytes) {
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNReadHTML reader(&doc);
  TBytesStream s(TBytes(ABytes.begin(), ABytes.end()));
  reader.LoadFromStream(&s, false);
  benchmark::DoNotOptimize(doc.Paras());
}

void BM_ReadHtml(benchmark::State &AState) {
  KDNPrinterPaperSize = NoPaper;
  const TInput &in = InputOf(AState.range(0));
  if (in.Files.empty()) {
    AState.SkipWithError("no input files");
    return;
  }
  auto loadAll = [&] {
    const auto start = std::chrono::steady_clock::now();
    for (const std::string &bytes : in.Bytes) LoadHtml(bytes);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  double seconds = 0;
  const bool peak = bench::ResetPeak();
  const double before = bench::StatusKB("VmRSS");
  for (auto _ : AState) seconds += loadAll();
  const double pass = seconds / static_cast<double>(AState.iterations());
  // The input's bytes were read before; what the load adds at its peak, per byte of the page.
  if (peak) {
    const double added = (bench::StatusKB("VmHWM") - before) * 1024;
    AState.counters["peak_MB"] = added / 1e6;
    AState.counters["peak_per_byte"] = added / in.TotalBytes;
  }
  AState.counters["MB/s"] = in.TotalBytes / 1e6 / pass;
  AState.counters["s_per_file"] = pass / static_cast<double>(in.Files.size());
  AState.counters["files"] = static_cast<double>(in.Files.size());
  // Beside pandoc, in turns (after the timed loop; not for the page kept for the memory figures
  // alone). The first pass above also paid for the system handing the process fresh pages (on a
  // virtual machine the larger part of a first load); these passes load into memory the process
  // already holds, as a program that loads more than one page does.
  // QUORVEL_BENCH_NO_PEERS leaves pandoc out (for the memory figures alone).
  if (AState.range(0) > 8 || std::getenv("QUORVEL_BENCH_NO_PEERS") || !bench::HaveCommand("pandoc")) return;
  const bench::TInTurns times = bench::InTurns(
      loadAll, [&] { return PandocSeconds(in.Files); }, 3);
  if (times.Ours.Valid()) AState.counters["warm_s_per_file"] = times.Ours.Median / static_cast<double>(in.Files.size());
  if (times.Peer.Valid()) AState.counters["pandoc_s"] = times.Peer.Median;
  if (times.Peer.Valid() && times.Peer.Low > times.Ours.High)
    AState.counters["pandoc_ratio"] = times.Peer.Median / times.Ours.Median;
  std::printf("HTML read, input %lld (%zu files, %.1f MB), 3 rounds in turns: %s\n",
              static_cast<long long>(AState.range(0)), in.Files.size(), in.TotalBytes / 1e6,
              bench::InTurnsText(times, "pandoc").c_str());
}
// 0: the HTML sets; 1, 2, 4, 8, 40: the generated page at that many times 1.25 MB (40: 50 MB).
BENCHMARK(BM_ReadHtml)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(40)->Unit(benchmark::kMillisecond)->Iterations(1);

// The nested pages: tables (AKind 0), each in the one cell of the table around it, each cell
// holding "cell"; or divisions (AKind 1), each starting with "cell" and holding the next.
std::string NestedHtml(int64_t AKind, int ALevels) {
  std::string page = "<html><body>\n";
  for (int i = 0; i < ALevels; ++i) page += AKind == 0 ? "<table><tr><td>cell " : "<div>cell ";
  for (int i = 0; i < ALevels; ++i) page += AKind == 0 ? "</td></tr></table>" : "</div>";
  return page + "\n</body></html>\n";
}

// The tables nest no deeper than this in what the HTML reader builds: the deeper ones are read as
// paragraphs of the innermost cell.
constexpr int kReadTableDepth = 48;

// The same as a DOCX (stored, not deflated, so that its bytes are the XML's): as many paragraphs
// for the divisions; for the tables, with AAsRead, the document the HTML reader builds from the
// page (the tables nested kReadTableDepth deep, the deeper words paragraphs of the innermost cell),
// else the tables nested alike (of which the DOCX reader keeps what lies less than 256 elements
// deep: it builds far less).
std::string NestedDocx(int64_t AKind, int ALevels, bool AAsRead) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document "
      "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
  const std::string word = "<w:p><w:r><w:t>cell</w:t></w:r></w:p>";
  if (AKind == 0) {
    const int tables = AAsRead ? std::min(ALevels, kReadTableDepth) : ALevels;
    for (int i = 0; i < tables; ++i) xml += "<w:tbl><w:tr><w:tc>" + word;
    for (int i = tables; i < ALevels; ++i) xml += word;
    for (int i = 0; i < tables; ++i) xml += "<w:p/></w:tc></w:tr></w:tbl>";
  } else {
    for (int i = 0; i < ALevels; ++i) xml += word;
  }
  xml += "<w:p/></w:body></w:document>";
  const std::pair<std::string, std::string> parts[] = {
      {"[Content_Types].xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
       "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
       "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
       "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
      {"_rels/.rels",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
       "Target=\"word/document.xml\"/></Relationships>"},
      {"word/document.xml", xml}};
  std::string zip, central;
  auto u16 = [](std::string &AOut, uint32_t AValue) {
    AOut += static_cast<char>(AValue & 0xFF);
    AOut += static_cast<char>((AValue >> 8) & 0xFF);
  };
  auto u32 = [&](std::string &AOut, uint32_t AValue) {
    u16(AOut, AValue & 0xFFFF);
    u16(AOut, AValue >> 16);
  };
  for (const auto &[name, data] : parts) {
    const uint32_t crc =
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef *>(data.data()), static_cast<uInt>(data.size())));
    const auto offset = static_cast<uint32_t>(zip.size()), size = static_cast<uint32_t>(data.size());
    u32(zip, 0x04034b50);
    for (uint32_t v : {20u, 0u, 0u, 0u, 0u}) u16(zip, v);
    u32(zip, crc);
    u32(zip, size);
    u32(zip, size);
    u16(zip, static_cast<uint32_t>(name.size()));
    u16(zip, 0);
    zip += name + data;
    u32(central, 0x02014b50);
    for (uint32_t v : {20u, 20u, 0u, 0u, 0u, 0u}) u16(central, v);
    u32(central, crc);
    u32(central, size);
    u32(central, size);
    u16(central, static_cast<uint32_t>(name.size()));
    for (uint32_t v : {0u, 0u, 0u, 0u}) u16(central, v);
    u32(central, 0);
    u32(central, offset);
    central += name;
  }
  const auto at = static_cast<uint32_t>(zip.size());
  zip += central;
  u32(zip, 0x06054b50);
  for (uint32_t v : {0u, 0u, 3u, 3u}) u16(zip, v);
  u32(zip, static_cast<uint32_t>(central.size()));
  u32(zip, at);
  u16(zip, 0);
  return zip;
}

// The processor time AWork takes (the process's, system time included): on a machine shared with
// other work the clock on the wall says more about the others than about the load.
template <typename F>
double Seconds(F AWork) {
  auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
  };
  const double start = now();
  AWork();
  return now() - start;
}

// The HTML load and the DOCX load of ADocx take turns, three rounds; processor seconds per MB of
// each input. The peak memory of the HTML loads (the most of them) goes to APeak.
bench::TInTurns NestedInTurns(const std::string &AHtml, const std::string &ADocx, double &APeak) {
  const double htmlMB = static_cast<double>(AHtml.size()) / 1e6, docxMB = static_cast<double>(ADocx.size()) / 1e6;
  auto htmlLoad = [&] {
    const bool peak = bench::ResetPeak();
    const double before = bench::StatusKB("VmRSS");
    const double s = Seconds([&] { LoadHtml(AHtml); });
    if (peak) APeak = std::max(APeak, (bench::StatusKB("VmHWM") - before) * 1024);
    return s / htmlMB;
  };
  auto docxLoad = [&] {
    return Seconds([&] {
             TKDNErrorManager errors;
             TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
             TBytesStream s(TBytes(ADocx.begin(), ADocx.end()));
             TKDNReadDOCX(&doc).LoadFromStream(&s);
             benchmark::DoNotOptimize(doc.Paras());
           }) /
           docxMB;
  };
  return bench::InTurns(htmlLoad, docxLoad, 3);
}

// Argument 0: tables (0) or divisions (1); argument 1: how deep they nest. The ratio of the median
// seconds per MB (HTML / DOCX) is counted only where the spreads do not overlap. The tables are
// measured against the DOCX of what the HTML reader builds and also against the DOCX of the same
// nesting, of which the DOCX reader builds only the outer part.
void BM_Nested(benchmark::State &AState) {
  KDNPrinterPaperSize = NoPaper;
  const int64_t kind = AState.range(0);
  const int levels = static_cast<int>(AState.range(1));
  const std::string html = NestedHtml(kind, levels), docx = NestedDocx(kind, levels, true);
  double added = 0;
  bench::TInTurns times, alike;
  for (auto _ : AState) {
    times = NestedInTurns(html, docx, added);
    if (kind == 0) alike = NestedInTurns(html, NestedDocx(kind, levels, false), added);
  }
  AState.counters["html_MB"] = static_cast<double>(html.size()) / 1e6;
  AState.counters["html_s_per_MB"] = times.Ours.Median;
  AState.counters["docx_s_per_MB"] = times.Peer.Median;
  if (times.Ours.Low > times.Peer.High || times.Peer.Low > times.Ours.High)
    AState.counters["html_per_docx"] = times.Ours.Median / times.Peer.Median;
  if (added > 0) AState.counters["html_peak_per_byte"] = added / static_cast<double>(html.size());
  std::printf("nested %s, %d levels (HTML %.1f MB), processor seconds per MB, 3 rounds in turns: %s\n",
              kind == 0 ? "tables" : "divisions", levels, static_cast<double>(html.size()) / 1e6,
              bench::InTurnsText(times, "DOCX reader on what the page reads as").c_str());
  if (kind == 0)
    std::printf("  the same against the DOCX of the same nesting (mostly left out by its reader): %s\n",
                bench::InTurnsText(alike, "DOCX reader").c_str());
}
// 100,000 and 1,000,000 tables nested in one another (3.8 and 38 MB of HTML); 100,000 and 700,000
// divisions (1.6 and 11 MB).
BENCHMARK(BM_Nested)
    ->Args({0, 100000})
    ->Args({0, 1000000})
    ->Args({1, 100000})
    ->Args({1, 700000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
