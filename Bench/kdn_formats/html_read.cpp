// Reading HTML: the real pages and the pages converted from the DOCX corpus, and a generated page
// of nested tables and spans at 1, 2, 4 and 8 times 1.25 MB (cost linear in size), each loaded into
// an editor, beside pandoc reading the same files to plain text in the same run (when installed).
// Counters: MB/s and seconds per file of this reader, pandoc's seconds, and pandoc / this ratio,
// also for a second load of the same files in the same process (warm);
// the peak memory of the load over the page's size (also for a 50 MB page, without pandoc, whose
// run over it would take minutes).
// Deep nesting: a page of tables nested in one another, each cell holding a word, against a DOCX
// of the same tables and words read by the DOCX reader; counters: processor seconds per MB of each
// input, their ratio (HTML / DOCX), and the peak memory of the HTML load per byte of the page.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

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
  double PeerSeconds = -1;  // pandoc over all files, once; negative when it cannot run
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

double PandocSeconds(const std::vector<fs::path> &AFiles) {
  if (std::system("pandoc --version > /dev/null 2>&1") != 0) return -1;
  auto start = std::chrono::steady_clock::now();
  for (const fs::path &f : AFiles) {
    std::string cmd = "pandoc -f html -t plain '" + f.string() + "' -o /dev/null 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return -1;
  }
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
  // QUORVEL_BENCH_NO_PEERS leaves pandoc out (for the memory figures alone).
  in.PeerSeconds = AKind <= 8 && !std::getenv("QUORVEL_BENCH_NO_PEERS") ? PandocSeconds(in.Files) : -1;
  return in;
}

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

bool NoPaper(double &AWidth, double &AHeight) {
  AWidth = AHeight = 0;
  return true;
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
    for (const std::string &bytes : in.Bytes) {
      TKDNErrorManager errors;
      TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
      TKDNReadHTML reader(&doc);
      TBytesStream s(TBytes(bytes.begin(), bytes.end()));
      reader.LoadFromStream(&s, false);
      benchmark::DoNotOptimize(doc.Paras());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  double seconds = 0;
  const bool peak = ResetPeak();
  const double before = StatusKB("VmRSS");
  for (auto _ : AState) seconds += loadAll();
  const double pass = seconds / static_cast<double>(AState.iterations());
  // The input's bytes were read before; what the load adds at its peak, per byte of the page.
  if (peak) {
    const double added = (StatusKB("VmHWM") - before) * 1024;
    AState.counters["peak_MB"] = added / 1e6;
    AState.counters["peak_per_byte"] = added / in.TotalBytes;
  }
  AState.counters["MB/s"] = in.TotalBytes / 1e6 / pass;
  AState.counters["s_per_file"] = pass / static_cast<double>(in.Files.size());
  AState.counters["files"] = static_cast<double>(in.Files.size());
  // The same files once more, now into memory the process already holds: the timed pass above
  // also pays for the system handing the process fresh pages (on a virtual machine the larger
  // part of a first load), which a program that loads more than one page pays once.
  // (After the timed loop; not for the page kept for the memory figures alone.)
  double warm = 0;
  if (AState.range(0) <= 8) {
    warm = loadAll();
    AState.counters["warm_s_per_file"] = warm / static_cast<double>(in.Files.size());
  }
  if (in.PeerSeconds > 0) {
    AState.counters["pandoc_s"] = in.PeerSeconds;
    AState.counters["pandoc_ratio"] = in.PeerSeconds / pass;
    if (warm > 0) AState.counters["pandoc_ratio_warm"] = in.PeerSeconds / warm;
  }
}
// 0: the HTML sets; 1, 2, 4, 8, 40: the generated page at that many times 1.25 MB (40: 50 MB).
BENCHMARK(BM_ReadHtml)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(40)->Unit(benchmark::kMillisecond)->Iterations(1);

// ALevels tables, each in the one cell of the table around it, each cell holding "cell".
std::string NestedTablesHtml(int ALevels) {
  std::string page = "<html><body>\n";
  for (int i = 0; i < ALevels; ++i) page += "<table><tr><td>cell ";
  for (int i = 0; i < ALevels; ++i) page += "</td></tr></table>";
  return page + "\n</body></html>\n";
}

// The same as a DOCX (stored, not deflated, so that its bytes are the XML's).
std::string NestedTablesDocx(int ALevels) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document "
      "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
  for (int i = 0; i < ALevels; ++i) xml += "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p>";
  for (int i = 0; i < ALevels; ++i) xml += "<w:p/></w:tc></w:tr></w:tbl>";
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

void BM_NestedTables(benchmark::State &AState) {
  KDNPrinterPaperSize = NoPaper;
  const int levels = static_cast<int>(AState.range(0));
  const std::string html = NestedTablesHtml(levels), docx = NestedTablesDocx(levels);
  double htmlSeconds = 0, docxSeconds = 0, added = 0;
  for (auto _ : AState) {
    const bool peak = ResetPeak();
    const double before = StatusKB("VmRSS");
    htmlSeconds += Seconds([&] {
      TKDNErrorManager errors;
      TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
      TKDNReadHTML reader(&doc);
      TBytesStream s(TBytes(html.begin(), html.end()));
      reader.LoadFromStream(&s, false);
      benchmark::DoNotOptimize(doc.Paras());
    });
    if (peak) added = std::max(added, (StatusKB("VmHWM") - before) * 1024);
    docxSeconds += Seconds([&] {
      TKDNErrorManager errors;
      TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
      TBytesStream s(TBytes(docx.begin(), docx.end()));
      TKDNReadDOCX(&doc).LoadFromStream(&s);
      benchmark::DoNotOptimize(doc.Paras());
    });
  }
  const double n = static_cast<double>(AState.iterations());
  const double htmlPerMB = htmlSeconds / n / (static_cast<double>(html.size()) / 1e6);
  const double docxPerMB = docxSeconds / n / (static_cast<double>(docx.size()) / 1e6);
  AState.counters["html_MB"] = static_cast<double>(html.size()) / 1e6;
  AState.counters["html_s_per_MB"] = htmlPerMB;
  AState.counters["docx_s_per_MB"] = docxPerMB;
  AState.counters["html_per_docx"] = htmlPerMB / docxPerMB;
  if (added > 0) AState.counters["html_peak_per_byte"] = added / static_cast<double>(html.size());
  std::printf("nested tables, %d levels: HTML %.3f s/MB, DOCX %.3f s/MB, ratio %.2f\n", levels, htmlPerMB, docxPerMB,
              htmlPerMB / docxPerMB);
}
// 100,000 and 1,000,000 tables nested in one another (3.8 and 38 MB of HTML).
BENCHMARK(BM_NestedTables)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
