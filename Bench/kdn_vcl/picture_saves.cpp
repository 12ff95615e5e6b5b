// Saving a DOCX of large pictures (QUORVEL_BENCH_PICTURES one-colour PNGs, default 12, of
// QUORVEL_BENCH_SIDE pixels a side, default 4000) as RTF and as PDF, beside the peer in the same
// run on the same pictures: libpng decoding each picture and encoding its pixels again (the work
// of embedding a picture's pixels as a deflated stream). Prints each save's processor time and the
// process's peak resident memory during it, and the ratio of the PDF save to the peer.
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../ProcessMemory.h"
#include "PictureDocx.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"
#include "vcl/QuorvelVcl.h"

using namespace kdn;

namespace {

int EnvInt(const char *AName, int ADefault) {
  const char *v = std::getenv(AName);
  return v && std::atoi(v) > 0 ? std::atoi(v) : ADefault;
}

struct TInput {
  int Count = EnvInt("QUORVEL_BENCH_PICTURES", 12);
  uint32_t Side = static_cast<uint32_t>(EnvInt("QUORVEL_BENCH_SIDE", 4000));
  std::string Docx;
  std::vector<std::string> Pngs;
  std::string Path;
};

const TInput &Input() {
  static TInput in = [] {
    TInput r;
    r.Docx = test::PicturesDocx(r.Count, r.Side);
    for (int i = 1; i <= r.Count; ++i) r.Pngs.push_back(test::OneColourPng(r.Side, static_cast<uint8_t>(20 * i)));
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quorvel_bench_pictures_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    r.Path = (folder / "pictures.docx").string();
    std::ofstream(r.Path, std::ios::binary) << r.Docx;
    return r;
  }();
  return in;
}

double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double G_Pdf = 0, G_Peer = 0;

// One save of the loaded document; the peak is what the save adds to the loaded document.
void Save(benchmark::State &AState, TKDNFileType AType, double *ASeconds) {
  const TInput &in = Input();
  TQuorvel doc;
  doc.LoadFromFile(UTF8ToString(in.Path));
  double peak = 0, seconds = 0;
  for (auto _ : AState) {
    const double base = bench::StatusKB("VmRSS");
    bench::ResetPeak();
    const double start = ProcessSeconds();
    TMemoryStream out;
    doc.SaveToStream(&out, AType);
    seconds = ProcessSeconds() - start;
    peak = bench::StatusKB("VmHWM") - base;
    benchmark::DoNotOptimize(out.Size());
  }
  AState.counters["save_MB"] = peak / 1024;
  AState.counters["cpu_s"] = seconds;
  if (ASeconds) *ASeconds = seconds;
}

void BM_SaveRtf(benchmark::State &AState) {
  Save(AState, aftRTF, nullptr);
}

void BM_SavePdf(benchmark::State &AState) {
  Save(AState, aftPDF, &G_Pdf);
}

// libpng decodes each picture and encodes its pixels again, one picture at a time.
void BM_PeerLibpng(benchmark::State &AState) {
  const TInput &in = Input();
  double seconds = 0;
  for (auto _ : AState) {
    const double start = ProcessSeconds();
    for (const std::string &png : in.Pngs) {
      png_image image{};
      image.version = PNG_IMAGE_VERSION;
      if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) continue;
      image.format = PNG_FORMAT_RGB;
      std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
      if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) continue;
      png_alloc_size_t size = 0;
      png_image_write_get_memory_size(image, size, 0, pixels.data(), 0, nullptr);
      std::vector<uint8_t> out(size);
      png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
      png_image_free(&image);
      benchmark::DoNotOptimize(size);
    }
    seconds = ProcessSeconds() - start;
  }
  AState.counters["cpu_s"] = seconds;
  G_Peer = seconds;
}

BENCHMARK(BM_SaveRtf)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePdf)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerLibpng)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const TInput &in = Input();
  if (G_Peer > 0)
    std::printf("%d pictures of %u x %u: PDF save %.2f s, libpng decode and encode %.2f s, ratio %.2f\n", in.Count,
                in.Side, in.Side, G_Pdf, G_Peer, G_Pdf / G_Peer);
  return 0;
}
