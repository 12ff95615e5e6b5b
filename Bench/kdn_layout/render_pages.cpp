// Rendering every page of the synthetic files of the shared perf folder (synthetic-10, -100 and
// -500.docx, read by the DOCX reader) to 96 dpi page pictures on the raster device: pages per
// second, the share of the time spent drawing text (TextOutF), and the time per page as the
// documents grow. The peer runs in the same process run, on the same file: the reference word
// processor converts it to PDF and pdftoppm rasterises that PDF to 96 dpi PNG pages; both are timed
// and the ratios printed. Both do the same work: our pages too are encoded as PNG files and written
// (to a scratch folder, removed after). Without the perf folder the model-built document of the same make-up is
// rendered and the peer is skipped.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "SyntheticDoc.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "gdi/KDNImageCodecs.h"
#include "layout/KDNGDIWin.h"
#include "layout/KDNLogPhyPosition.h"
#include "layout/KDNPaintDoc.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace {

using namespace kdn;

// A raster device that times its text drawing.
class TTimedGDI : public TKDNGDIWin {
 public:
  double FTextSeconds = 0;
  void TextOutF(double AX, double AY, const String &AText) override {
    const auto t0 = std::chrono::steady_clock::now();
    TKDNGDIWin::TextOutF(AX, AY, AText);
    FTextSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
};

double Seconds(std::chrono::steady_clock::time_point AStart) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - AStart).count();
}

std::filesystem::path PerfFile(int ASections) {
  const std::filesystem::path dir = test::PerfDir();
  if (dir.empty()) return {};
  const std::filesystem::path f = dir / ("synthetic-" + std::to_string(ASections) + ".docx");
  return std::filesystem::exists(f) ? f : std::filesystem::path();
}

// The document: the perf file when there is one, else the model-built one.
std::unique_ptr<bench::Doc> Load(int ASections, bool &AFromFile) {
  const std::filesystem::path f = PerfFile(ASections);
  AFromFile = !f.empty();
  if (!AFromFile) return bench::Build(ASections);
  auto doc = std::make_unique<bench::Doc>();
  TKDNReadDOCX reader(&doc->Editor);
  reader.LoadFromFile(UTF8ToString(f.string()));
  return doc;
}

// The peer on AFile: conversion to PDF, then rasterising the PDF at 96 dpi. -1 when it did not run.
void RunPeer(const std::filesystem::path &AFile, double &AConvert, double &ARaster, int &APages) {
  AConvert = ARaster = -1;
  APages = 0;
  if (AFile.empty() || std::system("command -v soffice >/dev/null 2>&1 && command -v pdftoppm >/dev/null 2>&1") != 0)
    return;
  const std::filesystem::path out = std::filesystem::temp_directory_path() / "quorvel-bench-render";
  std::filesystem::remove_all(out);
  std::filesystem::create_directories(out);
  const std::string profile = "-env:UserInstallation=file://" + (out / "profile").string();
  auto t0 = std::chrono::steady_clock::now();
  const std::string convert = "soffice " + profile + " --headless --convert-to pdf --outdir '" + out.string() + "' '" +
                              AFile.string() + "' >/dev/null 2>&1";
  if (std::system(convert.c_str()) != 0) return;
  AConvert = Seconds(t0);
  const std::filesystem::path pdf = out / (AFile.stem().string() + ".pdf");
  t0 = std::chrono::steady_clock::now();
  const std::string raster = "pdftoppm -r 96 -png '" + pdf.string() + "' '" + (out / "page").string() + "'";
  if (std::system(raster.c_str()) != 0) return;
  ARaster = Seconds(t0);
  for (const auto &e : std::filesystem::directory_iterator(out)) APages += e.path().extension() == ".png";
  std::filesystem::remove_all(out);
}

void BM_RenderPages(benchmark::State &state) {
  const int sections = static_cast<int>(state.range(0));
  bool fromFile = false;
  auto doc = Load(sections, fromFile);
  TTimedGDI gdi;
  const int pages = KDNPaginateForPaint(&doc->Editor, &gdi);
  Integer w = 0, h = 0;
  KDNPagePixelSize(&doc->Editor, &gdi, w, h);
  gdi.SetSize(w, h);
  double total = 0, encoding = 0;
  int64_t rendered = 0;
  gdi.FTextSeconds = 0;
  const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "quorvel-bench-render-ours";
  std::filesystem::create_directories(scratch);
  TKDNRasterImage image;
  image.Resize(w, h);
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < pages; ++i) {
      gdi.DC()->FillRect(0, 0, w, h, 0xFFFFFF);
      KDNPaintPage(&doc->Editor, &gdi, i);
      const auto e0 = std::chrono::steady_clock::now();
      image.Pixels.assign(gdi.GetBitmap(), gdi.GetBitmap() + static_cast<size_t>(w) * h);
      TBytes png = KDNEncodePNG(image, KDNPagePngOptions);
      TFileStream file((scratch / ("page-" + std::to_string(i + 1) + ".png")).string(), fmCreate);
      file.WriteBuffer(png);
      encoding += Seconds(e0);
    }
    total += Seconds(t0);
    rendered += pages;
  }
  std::filesystem::remove_all(scratch);
  const double perPass = state.iterations() ? total / static_cast<double>(state.iterations()) : 0;
  state.counters["pages"] = pages;
  state.counters["pages_per_s"] = total > 0 ? rendered / total : 0;
  state.counters["ms_per_page"] = pages ? 1000 * perPass / pages : 0;
  state.counters["text_share"] = total > 0 ? gdi.FTextSeconds / total : 0;
  state.counters["png_share"] = total > 0 ? encoding / total : 0;
  std::printf(
      "render %d sections (%s): %d pages, %.1f pages/s, %.2f ms a page, %.0f %% of the time in text drawing, %.0f %% "
      "in PNG encoding and writing\n",
      sections, fromFile ? "DOCX" : "model-built", pages, total > 0 ? rendered / total : 0,
      pages ? 1000 * perPass / pages : 0, total > 0 ? 100 * gdi.FTextSeconds / total : 0,
      total > 0 ? 100 * encoding / total : 0);
  double convert = -1, raster = -1;
  int peerPages = 0;
  RunPeer(PerfFile(sections), convert, raster, peerPages);
  if (convert < 0 || raster < 0) {
    std::printf("  peer not run (no perf file, soffice or pdftoppm)\n");
    return;
  }
  state.counters["peer_pages"] = peerPages;
  state.counters["ratio_to_rasteriser"] = raster > 0 ? perPass / raster : 0;
  state.counters["ratio_to_peer"] = convert + raster > 0 ? perPass / (convert + raster) : 0;
  std::printf(
      "  peer: %d pages; conversion to PDF %.2f s, pdftoppm -r 96 %.2f s (%.1f pages/s)\n"
      "  ratio ours / rasteriser %.3f, ours / conversion + rasteriser %.3f\n",
      peerPages, convert, raster, raster > 0 ? peerPages / raster : 0, raster > 0 ? perPass / raster : 0,
      perPass / (convert + raster));
}
BENCHMARK(BM_RenderPages)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
