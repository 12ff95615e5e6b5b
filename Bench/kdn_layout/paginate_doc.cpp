// Paginating documents of 10, 100 and 500 sections on the raster device with the metric-compatible
// fonts. The documents are the model-built ones of SyntheticDoc.h (the make-up of the synthetic
// files in the shared perf folder), so that only layout is timed. The time per page must stay flat
// as documents grow. The real 500-section file is then converted to PDF beside the reference word
// processor converting it in the same run, the two in turns.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "../OutsidePeers.h"
#include "SyntheticDoc.h"
#include "TestSupport.h"
#include "component_pdf/KDNExportPDF.h"
#include "docx/KDNReadDOCX.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNUtils.h"
#include "layout/KDNGDIWin.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "layout/KDNPaginateDoc.h"
#include "layout/KDNPaintDoc.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace {

using namespace kdn;

using bench::Build;

void BM_PaginateDocument(benchmark::State &state) {
  const int sections = static_cast<int>(state.range(0));
  auto doc = Build(sections);
  TKDNGDIWin gdi;
  gdi.SetSize(10, 10);
  TKDNClientArea area;
  area.SetCY1(0);
  area.SetCY2(gdi.PtToPixYF(792 - 144));
  TKDNPaginatorDoc pag(&doc->Editor, &gdi, &area);
  int pages = 0;
  for (auto _ : state) {
    pag.Paginate(&doc->Editor, doc->Editor.SEP()->GetClientWidth(), true);
    pages = doc->Editor.Pages()->Count();
    benchmark::DoNotOptimize(pages);
  }
  state.counters["pages"] = pages;
  state.counters["s_per_page"] =
      benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PaginateDocument)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

// One conversion of AFile to PDF (read, laid out, painted, written), in seconds.
double ConvertSeconds(const std::filesystem::path &AFile) {
  const auto t0 = std::chrono::steady_clock::now();
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNReadDOCX(&doc).LoadFromFile(UTF8ToString(AFile.string()));
  TMemoryStream pdf;
  KDNExportPDF(&doc, &pdf, TKDNPdfExportOptions{});
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The real 500-section file of the perf folder converted to PDF beside the reference word
// processor converting the same file, the two taken in turns over three rounds (medians with
// their spread; no ratio where the spreads overlap); the share of pagination in our conversion is
// printed too. Skipped without the perf folder; the peer without soffice.
void BM_Convert500BesideReference(benchmark::State &state) {
  const std::filesystem::path dir = test::PerfDir();
  const std::filesystem::path file = dir.empty() ? std::filesystem::path() : dir / "synthetic-500.docx";
  if (file.empty() || !std::filesystem::exists(file)) return state.SkipWithError("no perf folder");
  double paginating = 0;
  int pages = 0;
  for (auto _ : state) {
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TKDNReadDOCX(&doc).LoadFromFile(UTF8ToString(file.string()));
    TMemoryStream pdf;
    KDNExportPDF(&doc, &pdf, TKDNPdfExportOptions{});
    pages = doc.Pages()->Count();
    // Pagination alone, on the document as loaded.
    TKDNGDIWin gdi;
    gdi.SetSize(10, 10);
    doc.SetDirty(true);
    const auto t0 = std::chrono::steady_clock::now();
    KDNPaginateForPaint(&doc, &gdi);
    paginating += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  state.counters["pages"] = pages;
  const bool peer = bench::HaveCommand("soffice");
  const std::filesystem::path out = std::filesystem::temp_directory_path() / "quorvel-bench-paginate";
  const std::string command = "soffice -env:UserInstallation=file://" + (out / "profile").string() +
                              " --headless --convert-to pdf --outdir '" + out.string() + "' '" + file.string() + "'";
  if (peer) bench::CommandSeconds(command);  // makes the peer's profile, untimed
  const bench::TInTurns times = bench::InTurns([&] { return ConvertSeconds(file); },
                                               [&] { return peer ? bench::CommandSeconds(command) : -1.0; }, 3);
  std::filesystem::remove_all(out);
  std::printf("convert synthetic-500.docx to PDF: %d pages (pagination alone %.3f s)\n", pages,
              paginating / static_cast<double>(state.iterations()));
  std::printf("  %s\n", peer ? bench::InTurnsText(times, "peer").c_str()
                             : ("ours " + bench::SpreadText(times.Ours) + ", peer not installed").c_str());
  if (times.Peer.Valid() && (times.Peer.Low > times.Ours.High || times.Ours.Low > times.Peer.High))
    state.counters["ratio_to_peer"] = times.Ours.Median / times.Peer.Median;
}
BENCHMARK(BM_Convert500BesideReference)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
