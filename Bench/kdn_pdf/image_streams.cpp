// Image streams of the PDF engine over the pictures of the DOCX corpus (every PNG, GIF and BMP
// part, decoded as the document's pictures are): the stream bytes as the engine writes them now
// (pictures of at most 256 colours as indexes) deflated at zlib levels 1, 3, 6 and 9, beside the peer
// in the same run on the same pictures: the former way, every picture as RGB at the highest level.
// Prints the time and bytes of each, and the ratios to the peer.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "PDF/KDNPdfEngine.h"
#include "TestSupport.h"
#include "foundation/KDNZip5.h"
#include "gdi/KDNDIBitmap.h"
#include "gdi/KDNImageCodecs.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

using namespace kdn;

namespace {

struct TStreams {
  std::vector<std::string> Now;  // what the engine writes for each picture
  std::vector<std::string> Rgb;  // each picture as RGB
  int Indexed = 0;
};

const TStreams &Streams() {
  static TStreams s = [] {
    TStreams r;
    for (const auto &file : test::CorpusFiles("docx", {".docx"})) {
      TPruvZipArchive zip;
      try {
        zip.OpenRead(UTF8ToString(file.string()));
      } catch (const Exception &) {
        continue;
      }
      for (int i = 0; i < zip.Count(); ++i) {
        const std::string name = StringToUTF8(zip.Items(i)->Name());
        const std::string ext = name.size() > 4 ? name.substr(name.size() - 4) : "";
        auto decode = ext == ".png" ? KDNDecodePNG : ext == ".gif" ? KDNDecodeGIF : ext == ".bmp" ? KDNDecodeBMP : nullptr;
        if (!decode) continue;
        TMemoryStream m;
        TKDNRasterImage img;
        try {
          zip.Items(i)->_SaveToStream(&m);
          img = decode(m.Memory(), static_cast<size_t>(m.Size()));
        } catch (const Exception &) {
          continue;
        }
        if (img.Width < 1 || img.Height < 1) continue;
        TKDNDIBitmap dib(img.Width, img.Height, pf32bit);
        std::string rgb;
        rgb.reserve(img.Pixels.size() * 3);
        for (int y = 0; y < img.Height; ++y) {
          uint8_t *row = dib.ScanLine(y);
          for (int x = 0; x < img.Width; ++x) {
            TKDNStraightColor c = KDNUnpackPixel(img.At(x, y));
            row[4 * x] = c.B;
            row[4 * x + 1] = c.G;
            row[4 * x + 2] = c.R;
            row[4 * x + 3] = c.A;
            rgb += static_cast<char>(c.R);
            rgb += static_cast<char>(c.G);
            rgb += static_cast<char>(c.B);
          }
        }
        TPdfDocument doc;
        TPdfImage image(&doc, &dib, true);
        image.Writer().Save();
        r.Now.emplace_back(reinterpret_cast<const char *>(image.Data().Memory()),
                           static_cast<size_t>(image.Data().Size()));
        r.Indexed += r.Now.back().size() < rgb.size();
        r.Rgb.push_back(std::move(rgb));
      }
    }
    return r;
  }();
  return s;
}

size_t DeflateAll(const std::vector<std::string> &AStreams, int ALevel) {
  size_t total = 0;
  std::vector<uint8_t> out;
  for (const std::string &s : AStreams) {
    uLongf size = compressBound(static_cast<uLong>(s.size()));
    out.resize(size);
    compress2(out.data(), &size, reinterpret_cast<const Bytef *>(s.data()), static_cast<uLong>(s.size()), ALevel);
    total += size;
  }
  return total;
}

double G_PeerSeconds = 0;
size_t G_PeerBytes = 0;

void BM_PeerRgbAtLevel9(benchmark::State &state) {
  const TStreams &s = Streams();
  if (s.Rgb.empty()) return state.SkipWithError("no corpus pictures");
  double seconds = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    bytes = DeflateAll(s.Rgb, 9);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  G_PeerSeconds = seconds / static_cast<double>(state.iterations());
  G_PeerBytes = bytes;
  std::printf("peer (RGB, level 9): %zu pictures, %.1f ms, %zu bytes\n", s.Rgb.size(), 1000 * G_PeerSeconds, bytes);
}
BENCHMARK(BM_PeerRgbAtLevel9)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_EngineStreams(benchmark::State &state) {
  const TStreams &s = Streams();
  if (s.Now.empty()) return state.SkipWithError("no corpus pictures");
  const int level = static_cast<int>(state.range(0));
  double seconds = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    bytes = DeflateAll(s.Now, level);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  const double perPass = seconds / static_cast<double>(state.iterations());
  std::printf("engine streams (%d of %zu indexed), level %d: %.1f ms, %zu bytes; time / peer %.3f, size / peer %.3f%s\n",
              s.Indexed, s.Now.size(), level, 1000 * perPass, bytes, G_PeerSeconds > 0 ? perPass / G_PeerSeconds : 0,
              G_PeerBytes > 0 ? static_cast<double>(bytes) / static_cast<double>(G_PeerBytes) : 0,
              level == TPdfImage::PixelDeflateLevel ? "  (the engine's level)" : "");
}
BENCHMARK(BM_EngineStreams)->Arg(1)->Arg(3)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
