// Writing a 500-page document of text, lines and one repeated picture: the PDF engine beside
// Cairo's PDF surface drawing the same content, in the same run. Reports pages per second and
// bytes per page of each, then the ratios. The text-heavy variant writes 500 pages of mixed-font
// TrueType text (Latin, Greek, Cyrillic) through the graphics device, embedding subsets, and
// reports the share of its time spent subsetting.
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "PDF/KDNGDIPDF.h"
#include "PDF/KDNPdfEngine.h"
#include "gdi/KDNDIBitmap.h"
#include "model/KDNDocData.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

using namespace kdn;

namespace {

// The registrations further down spell out 500 in the benchmark names, so a new page count has to
// be carried over there by hand.
constexpr int kPages = 500;
constexpr int kLines = 45;
constexpr int kRules = 12;
// The engine gets a 96 by 96 box written as literals, while Cairo paints one pixel per unit, so a
// new edge length must go into both writers to keep the drawings alike.
constexpr int kPicture = 96;

std::string LineText(int page, int line) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "Page %d, line %d: the quick brown fox jumps over the lazy dog %d times.", page, line,
                page * line % 97);
  return buf;
}

// Built once on first use and returned by reference, so both writers draw the same pixels and the
// engine is handed the same address on every page.
TKDNDIBitmap &Picture() {
  static TKDNDIBitmap b = [] {
    TKDNDIBitmap p(kPicture, kPicture, pf24bit);
    // Red sits in the low byte, green in the next, blue above. Doubling stays within a byte
    // because the largest coordinate is 95, giving 190. Pixel (10, 20) has red 20, green 40 and
    // blue 30, or 0x1E2814.
    for (int y = 0; y < kPicture; ++y)
      for (int x = 0; x < kPicture; ++x) p.SetPixel(x, y, (x * 2) | ((y * 2) << 8) | (((x ^ y) & 255) << 16));
    return p;
  }();
  return b;
}

// Holds the mean wall time and the size of one whole document. Seconds still at 0 tells main that
// the benchmark did not run.
struct Result {
  double seconds = 0;
  double bytes = 0;
};
Result gEngine, gCairo, gTextEngine, gTextCairo;
double gSubsetShare = 0;

size_t WriteEngine() {
  TPdfDocument doc;
  TPdfFont *font = nullptr;
  for (int page = 1; page <= kPages; ++page) {
    doc.AddPage();
    TPdfCanvas *c = doc.Canvas();
    if (!font) font = doc.GetStandardFont(1, {});
    c->SetPDFFont(font, 10);
    for (int line = 0; line < kLines; ++line) c->TextOut(56, 780 - line * 15.5f, LineText(page, line));
    c->SetLineWidth(0.75f);
    c->SetRGBStrokeColor(0x804020);
    for (int r = 0; r < kRules; ++r) {
      c->MoveTo(56, 60 + r * 60.5f);
      c->LineTo(540, 60 + r * 60.5f);
    }
    c->Stroke();
    TPdfBox at = PdfBox(440, 700, 96, 96);
    doc.CreateOrGetImage(&Picture(), &at);
  }
  TMemoryStream out;
  doc.SaveToStream(out);
  return static_cast<size_t>(out.Size());
}

// Cairo hands the PDF over in pieces; their lengths are added up and the data is dropped. The
// closure must point to a size_t that lives until the surface is finished.
cairo_status_t CountBytes(void *closure, const unsigned char *, unsigned int length) {
  *static_cast<size_t *>(closure) += length;
  return CAIRO_STATUS_SUCCESS;
}

size_t WriteCairo() {
  size_t bytes = 0;
  cairo_surface_t *surface = cairo_pdf_surface_create_for_stream(CountBytes, &bytes, 595, 842);
  cairo_t *cr = cairo_create(surface);
  // The same picture as an image surface, drawn on every page.
  cairo_surface_t *img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kPicture, kPicture);
  cairo_surface_flush(img);
  unsigned char *data = cairo_image_surface_get_data(img);
  int stride = cairo_image_surface_get_stride(img);
  for (int y = 0; y < kPicture; ++y)
    for (int x = 0; x < kPicture; ++x) {
      // Cairo's RGB24 wants red in bits 16 to 23, so red and blue change places: 0x1E2814 is
      // stored as 0xFF14281E.
      Integer c = Picture().Pixel(x, y);
      auto *p = reinterpret_cast<uint32_t *>(data + y * stride) + x;
      *p = 0xFF000000u | (uint32_t(c & 255) << 16) | (uint32_t((c >> 8) & 255) << 8) | uint32_t((c >> 16) & 255);
    }
  // Cairo has to be told that the pixels were written behind its back, or it may draw from stale
  // data.
  cairo_surface_mark_dirty(img);
  cairo_select_font_face(cr, "Helvetica", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 10);
  for (int page = 1; page <= kPages; ++page) {
    // Showing a page does not reset the context, so without this the text from page 2 on would
    // take the colour of the rules.
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (int line = 0; line < kLines; ++line) {
      cairo_move_to(cr, 56, 842 - (780 - line * 15.5));
      cairo_show_text(cr, LineText(page, line).c_str());
    }
    cairo_set_line_width(cr, 0.75);
    cairo_set_source_rgb(cr, 0x20 / 255.0, 0x40 / 255.0, 0x80 / 255.0);
    for (int r = 0; r < kRules; ++r) {
      cairo_move_to(cr, 56, 842 - (60 + r * 60.5));
      cairo_line_to(cr, 540, 842 - (60 + r * 60.5));
    }
    cairo_stroke(cr);
    // Restoring undoes the translation and the picture source; otherwise the offset would add up
    // from page to page.
    cairo_save(cr);
    cairo_translate(cr, 440, 842 - 700 - 96);
    cairo_set_source_surface(cr, img, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  // Finishing writes out the rest of the PDF through CountBytes, so the total is complete only
  // after this call.
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  cairo_surface_destroy(img);
  return bytes;
}

// The order must match the faces in WriteTextCairo, since both writers choose by (page + line) %
// 3.
const char *const kFamilies[3] = {"Arial", "Times New Roman", "Courier New"};
const char16_t *const kMixed[4] = {u"Grüße aus Köln, café crème — ", u"Ελληνικά γράμματα αβγδε ",
                                   u"Кириллица: съешь же ещё ", u"plain ASCII words follow here "};

String MixedLine(int page, int line) {
  String s;
  for (int k = 0; k < 3; ++k) s += kMixed[(page + line + k) % 4];
  return s;
}

size_t WriteTextEngine() {
  double subsetBefore = PdfSubsetSeconds();
  auto t0 = std::chrono::steady_clock::now();
  TPdfDocument doc;
  // The device is constructed on the document's canvas, so the first page is added before it and
  // the loop adds pages from the second on.
  doc.AddPage();
  TKDNGDIPDF gdi(doc.Canvas());
  TKDNFontData font;
  for (int page = 1; page <= kPages; ++page) {
    if (page > 1) doc.AddPage();
    gdi.SetSize(595, 842);
    for (int line = 0; line < kLines; ++line) {
      font.FName = UTF8ToString(kFamilies[(page + line) % 3]);
      font.FSize = 10;
      font.FBold = line % 4 == 1;
      font.FItalic = line % 5 == 2;
      gdi.SetFont(&font);
      gdi.TextOutF(56, 62 + line * 15.5, MixedLine(page, line));
    }
  }
  TMemoryStream out;
  doc.SaveToStream(out);
  double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // Subsetting time is a difference of two readings, so earlier documents do not count. Saving
  // falls inside the total.
  gSubsetShare = total > 0 ? (PdfSubsetSeconds() - subsetBefore) / total : 0;
  return static_cast<size_t>(out.Size());
}

size_t WriteTextCairo() {
  size_t bytes = 0;
  cairo_surface_t *surface = cairo_pdf_surface_create_for_stream(CountBytes, &bytes, 595, 842);
  cairo_t *cr = cairo_create(surface);
  // Cairo's fontconfig names for the faces the engine resolves the Windows names to.
  const char *const faces[3] = {"Liberation Sans", "Liberation Serif", "Liberation Mono"};
  for (int page = 1; page <= kPages; ++page) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (int line = 0; line < kLines; ++line) {
      cairo_select_font_face(cr, faces[(page + line) % 3],
                             line % 5 == 2 ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                             line % 4 == 1 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
      cairo_set_font_size(cr, 10);
      cairo_move_to(cr, 56, 62 + line * 15.5);
      cairo_show_text(cr, StringToUTF8(MixedLine(page, line)).c_str());
    }
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  return bytes;
}

// Each instance ties a writer to the Result it fills. The library may call this several times, and
// each call overwrites the Result, so the last one decides what main prints.
template <size_t (*Write)(), Result *R>
void BM_Pages(benchmark::State &state) {
  size_t bytes = 0;
  double seconds = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    bytes = Write();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  R->seconds = seconds / static_cast<double>(state.iterations());
  R->bytes = static_cast<double>(bytes);
  state.counters["pages/s"] =
      benchmark::Counter(static_cast<double>(kPages) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["bytes/page"] = static_cast<double>(bytes) / kPages;
}

}  // namespace

BENCHMARK(BM_Pages<WriteEngine, &gEngine>)->Name("PdfEngine_500Pages")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pages<WriteCairo, &gCairo>)->Name("CairoPdfSurface_500Pages")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pages<WriteTextEngine, &gTextEngine>)
    ->Name("PdfEngine_500PagesMixedFontText")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pages<WriteTextCairo, &gTextCairo>)
    ->Name("CairoPdfSurface_500PagesMixedFontText")
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // A filter can leave one side out, and its zero seconds would then be a divisor. Speed is
  // Cairo's time over the engine's, so 0.5 s against 1 s prints 2.00x; size is engine over Cairo,
  // so below 1 means smaller files.
  if (gEngine.seconds > 0 && gCairo.seconds > 0)
    std::printf("engine vs Cairo: %.2fx the speed (%.0f vs %.0f pages/s), %.2fx the size (%.0f vs %.0f bytes/page)\n",
                gCairo.seconds / gEngine.seconds, kPages / gEngine.seconds, kPages / gCairo.seconds,
                gEngine.bytes / gCairo.bytes, gEngine.bytes / kPages, gCairo.bytes / kPages);
  if (gTextEngine.seconds > 0 && gTextCairo.seconds > 0)
    std::printf(
        "mixed-font text, engine vs Cairo: %.2fx the speed (%.0f vs %.0f pages/s), %.2fx the size (%.0f vs "
        "%.0f bytes/page); %.1f%% of the engine's time in subsetting\n",
        gTextCairo.seconds / gTextEngine.seconds, kPages / gTextEngine.seconds, kPages / gTextCairo.seconds,
        gTextEngine.bytes / gTextCairo.bytes, gTextEngine.bytes / kPages, gTextCairo.bytes / kPages,
        gSubsetShare * 100);
  return 0;
}
