// Rendering every page of the synthetic files of the shared perf folder (synthetic-10, -100 and
// -500.docx, read by the DOCX reader) to 96 dpi page pictures on the raster device: pages per
// second, the share of the time spent drawing text (TextOutF), and the time per page as the
// documents grow. The peer runs in the same process run, on the same file: the reference word
// processor converts it to PDF and pdftoppm rasterises that PDF to 96 dpi PNG pages; the two sides
// are timed in turns over three rounds and the ratio printed (none where the spreads overlap). Both do the same work:
// our pages too are encoded as PNG files and written (to a scratch folder, removed after). Without the perf folder the
// model-built document of the same make-up is rendered and the peer is skipped.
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

// The peer on AFile: conversion to PDF, then rasterising the PDF at 96 dpi, in seconds (negative
// when it did not run). AOut is its scratch folder; APages gains the pages it wrote.
double PeerSeconds(const std::filesystem::path &AFile, const std::filesystem::path &AOut, int &APages) {
  std::filesystem::remove_all(AOut / "pages");
  std::filesystem::create_directories(AOut / "pages");
  const std::string convert = "soffice -env:UserInstallation=file://" + (AOut / "profile").string() +
                              " --headless --convert-to pdf --outdir '" + (AOut / "pages").string() + "' '" +
                              AFile.string() + "'";
  const double c = bench::CommandSeconds(convert);
  if (c < 0) return -1;
  const std::filesystem::path pdf = AOut / "pages" / (AFile.stem().string() + ".pdf");
  const double r =
      bench::CommandSeconds("pdftoppm -r 96 -png '" + pdf.string() + "' '" + (AOut / "pages" / "page").string() + "'");
  if (r < 0) return -1;
  APages = 0;
  for (const auto &e : std::filesystem::directory_iterator(AOut / "pages")) APages += e.path().extension() == ".png";
  return c + r;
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
  // Every page drawn, encoded as PNG and written: seconds.
  auto pass = [&] {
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
    return Seconds(t0);
  };
  for (auto _ : state) {
    total += pass();
    rendered += pages;
  }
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
  const std::filesystem::path file = PerfFile(sections);
  if (file.empty() || !bench::HaveCommand("soffice") || !bench::HaveCommand("pdftoppm")) {
    std::filesystem::remove_all(scratch);
    std::printf("  peer not run (no perf file, soffice or pdftoppm)\n");
    return;
  }
  // The peer in turns with this side, over three rounds, so that the machine's load touches both.
  const std::filesystem::path out = std::filesystem::temp_directory_path() / "quorvel-bench-render";
  int peerPages = 0;
  PeerSeconds(file, out, peerPages);  // makes the peer's profile, untimed
  const bench::TInTurns times = bench::InTurns(
      pass, [&] { return PeerSeconds(file, out, peerPages); }, 3);
  std::filesystem::remove_all(out);
  std::filesystem::remove_all(scratch);
  state.counters["peer_pages"] = peerPages;
  if (times.Peer.Valid() && (times.Peer.Low > times.Ours.High || times.Ours.Low > times.Peer.High))
    state.counters["ratio_to_peer"] = times.Ours.Median / times.Peer.Median;
  std::printf("  peer: %d pages, conversion to PDF and pdftoppm -r 96; %s\n", peerPages,
              bench::InTurnsText(times, "peer").c_str());
}
BENCHMARK(BM_RenderPages)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
