// Measuring and painting text on the raster device. Measuring a paragraph of mixed runs (font
// changes and widths, as line breaking does) is compared side by side with HarfBuzz shaping the
// same runs with the same font files; painting fills a page of text into a 96 dpi bitmap.
#include <benchmark/benchmark.h>
#include <hb.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "gdi/KDNFontsLinux.h"
#include "layout/KDNGDIWin.h"
#include "model/KDNDocData.h"

namespace {

using namespace kdn;

struct Run {
  TKDNFontData Font;
  String Text;
};

// About 6000 characters in runs of four fonts, with accented letters and a few signs above 255.
std::vector<Run> MixedParagraph() {
  static const struct {
    const char16_t *Name;
    double Size;
    bool Bold, Italic;
  } fonts[] = {{u"Arial", 11, false, false},
               {u"Times New Roman", 12, true, false},
               {u"Calibri", 11, false, true},
               {u"Courier New", 10, false, false}};
  static const char16_t *texts[] = {
      u"The quick brown fox jumps over the lazy dog. ",
      u"Caf\u00E9 cr\u00E8me br\u00FBl\u00E9e, na\u00EFve fa\u00E7ade \u2013 \u201Cquoted\u201D text. ",
      u"Numbers 1234567890 and signs (a+b)*c = d; ",
      u"\u0100\u0101 \u03A9\u03C9 \u20AC 12,50 \u2022 list item. ",
  };
  std::vector<Run> runs;
  size_t chars = 0;
  for (int i = 0; chars < 6000; ++i) {
    Run r;
    const auto &f = fonts[i % 4];
    r.Font.FName = f.Name;
    r.Font.FSize = f.Size;
    r.Font.FBold = f.Bold;
    r.Font.FItalic = f.Italic;
    r.Text = texts[(i * 3) % 4];
    chars += r.Text.size();
    runs.push_back(std::move(r));
  }
  return runs;
}

size_t CharCount(const std::vector<Run> &ARuns) {
  size_t n = 0;
  for (const Run &r : ARuns) n += r.Text.size();
  return n;
}

void BM_MeasureDevice(benchmark::State &state) {
  const std::vector<Run> runs = MixedParagraph();
  TKDNGDIWin gdi;
  gdi.SetSize(10, 10);
  for (Run r : runs) gdi.SetFont(&r.Font);  // every face measured once before timing
  std::vector<Run> work = runs;
  for (auto _ : state) {
    double total = 0;
    for (Run &r : work) {
      gdi.SetFont(&r.Font);
      total += gdi.TextWidthF(r.Text);
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * CharCount(runs)));
}
BENCHMARK(BM_MeasureDevice);

// The same runs shaped by HarfBuzz from the same files, fonts made once (as the device's cache is).
void BM_MeasureHarfBuzz(benchmark::State &state) {
  const std::vector<Run> runs = MixedParagraph();
  std::map<std::string, hb_font_t *> fonts;
  std::vector<hb_font_t *> runFonts;
  for (const Run &r : runs) {
    TKDNFontFace *face = KDNResolveFont(r.Font.FName, r.Font.FBold, r.Font.FItalic);
    const std::string key = face->File + "#" + std::to_string(face->Index);
    if (!fonts.count(key)) {
      hb_blob_t *blob = hb_blob_create_from_file(face->File.c_str());
      hb_face_t *hbFace = hb_face_create(blob, static_cast<unsigned>(face->Index));
      hb_font_t *font = hb_font_create(hbFace);
      const int ppem = static_cast<int>(r.Font.FSize * 96 / 72);
      hb_font_set_scale(font, ppem * 64, ppem * 64);
      hb_face_destroy(hbFace);
      hb_blob_destroy(blob);
      fonts[key] = font;
    }
    runFonts.push_back(fonts[key]);
  }
  hb_buffer_t *buffer = hb_buffer_create();
  for (auto _ : state) {
    double total = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
      hb_buffer_clear_contents(buffer);
      const String &t = runs[i].Text;
      hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t *>(t.data()), static_cast<int>(t.size()), 0,
                          static_cast<int>(t.size()));
      hb_buffer_guess_segment_properties(buffer);
      hb_shape(runFonts[i], buffer, nullptr, 0);
      unsigned n = 0;
      hb_glyph_position_t *pos = hb_buffer_get_glyph_positions(buffer, &n);
      for (unsigned g = 0; g < n; ++g) total += pos[g].x_advance / 64.0;
    }
    benchmark::DoNotOptimize(total);
  }
  hb_buffer_destroy(buffer);
  for (auto &f : fonts) hb_font_destroy(f.second);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * CharCount(runs)));
}
BENCHMARK(BM_MeasureHarfBuzz);

// A letter page at 96 dpi filled with 60 rows of the mixed runs.
void BM_PaintPage(benchmark::State &state) {
  const std::vector<Run> runs = MixedParagraph();
  TKDNGDIWin gdi;
  gdi.SetSize(816, 1056);
  std::vector<Run> work = runs;
  size_t chars = 0;
  for (auto _ : state) {
    gdi.DC()->FillRect(0, 0, 816, 1056, 0xFFFFFF);
    gdi.SetTextAlign(xhtaLeft, xvtaBaseline);
    size_t r = 0;
    chars = 0;
    for (int row = 0; row < 60; ++row) {
      double x = 48;
      gdi.BeginRow();
      while (x < 700) {
        Run &run = work[r++ % work.size()];
        gdi.SetFont(&run.Font);
        gdi.TextOutF(x, 60 + row * 16, run.Text);
        x += gdi.TextWidthF(run.Text);
        chars += run.Text.size();
      }
    }
    benchmark::DoNotOptimize(gdi.GetBitmap());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * chars));
}
BENCHMARK(BM_PaintPage)->Unit(benchmark::kMillisecond);

// Prints how much longer shaping takes than measuring with the cache, after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &AReports) override {
    ConsoleReporter::ReportRuns(AReports);
    for (const Run &r : AReports) FTimes[r.benchmark_name()] = r.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const double device = FTimes["BM_MeasureDevice"], hb = FTimes["BM_MeasureHarfBuzz"];
    if (device > 0 && hb > 0)
      std::printf("measuring: device %.1f us, hb_shape %.1f us, device / hb_shape = %.2f\n", device / 1e3, hb / 1e3,
                  device / hb);
  }

 private:
  std::map<std::string, double> FTimes;
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
