// Metafiles against the office suite's reading of them: the recorder's own metafile and metafiles
// the suite made from small SVG drawings (Tests/data/emf, values in golden.txt, made by
// make_golden.py) are replayed into PDF, which must be sound, give its text back and look like the
// suite's picture at a grid of points.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "PDF/KDNPdfMetafile.h"
#include "PdfTestSupport.h"
#include "TestSupport.h"
#include "foundation/KDNZip5.h"
#include "gdi/KDNDIBitmap.h"
#include "gdi/KDNEmfCanvas.h"
#include "gdi/KDNEmfPlayer.h"
#include "gdi/KDNEmfReader.h"
#include "gdi/KDNWmfPlayer.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

using namespace pdftest;

// Lines, figures, arcs, text with advances, a bitmap, pens, brushes, fonts, saved states,
// clipping, mapping, world transform and comments.
TBytes Showcase() {
  TKDNEmfCanvas e(320, 240);
  e.SaveDC();
  const uint32_t red = e.CreateBrush(KDN_BS_SOLID, 0x0000FF);
  const uint32_t pen = e.CreatePen(KDN_PS_SOLID, 3, 0x000000);
  e.SelectObject(red);
  e.SelectObject(pen);
  e.Rectangle({20, 20, 120, 90});
  const uint32_t green = e.CreateBrush(KDN_BS_SOLID, 0x00C000);
  e.SelectObject(green);
  e.SelectObject(KDN_STOCK | KDN_NULL_PEN);
  e.Ellipse({150, 20, 300, 100});
  e.SelectObject(e.CreateBrush(KDN_BS_SOLID, 0xFF0000));
  e.Polygon({{40, 200}, {100, 120}, {160, 200}});
  e.RestoreDC();
  e.SelectObject(e.CreatePen(KDN_PS_SOLID, 4, 0x0080FF));
  e.MoveTo(180, 130);
  e.LineTo(220, 200);
  e.LineTo(260, 130);
  e.SetArcDirection(2);
  e.Arc({240, 120, 310, 190}, {310, 155}, {275, 190});
  // A mapped and transformed square.
  e.SaveDC();
  e.SetMapMode(8);
  e.SetWindowExt(200, 200);
  e.SetViewportExt(100, 100);
  e.SetWorldTransform({1, 0, 0, 1, 20, 0});
  e.SelectObject(KDN_STOCK | KDN_BLACK_BRUSH);
  e.SelectObject(KDN_STOCK | KDN_NULL_PEN);
  e.Rectangle({560, 400, 600, 440});
  e.RestoreDC();
  TKDNLogFont f;
  f.Height = -22;
  f.FaceName = u"Liberation Sans";
  e.SelectObject(e.CreateFont(f));
  e.SetTextColor(0x800000);
  e.SetBkMode(1);
  e.SetTextAlign(KDN_TA_BASELINE);
  e.TextOut(20, 230, 0, nullptr, u"Recorded text", {16, 12, 11, 12, 7, 12, 12, 12, 6, 6, 12, 11, 6});
  e.IntersectClipRect({0, 0, 320, 240});
  TKDNDIBitmap bmp(4, 4, pf24bit);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) bmp.SetPixel(x, y, ((x < 2) == (y < 2)) ? 0x0000FF : 0xFF0000);
  e.DrawBitmap({250, 200, 290, 240}, bmp);
  const char note[] = "showcase";
  e.Comment(reinterpret_cast<const uint8_t *>(note), sizeof note - 1);
  return e.Finish();
}

struct TGolden {
  std::string Name;
  int Width = 0, Height = 0, Cols = 0, Rows = 0;
  std::vector<uint32_t> Samples;  // $RRGGBB, row by row
  std::string Text;               // the words of the suite's PDF text, blanks collapsed
  // "scaled": the suite shrank the picture to fit its page, only the proportions compare;
  // "partial": the picture holds records the replay leaves out, only soundness is checked.
  std::string Note;
};

std::vector<TGolden> ReadGolden(const char *AFile = "emf/golden.txt") {
  std::vector<TGolden> out;
  std::ifstream in(test::DataFile(AFile));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    TGolden g;
    std::string kind;
    s >> kind;
    if (kind == "picture") {
      s >> g.Name >> g.Width >> g.Height >> g.Cols >> g.Rows;
      out.push_back(g);
    } else if (kind == "samples" && !out.empty()) {
      std::string hex;
      while (s >> hex) out.back().Samples.push_back(static_cast<uint32_t>(std::stoul(hex, nullptr, 16)));
    } else if (kind == "note" && !out.empty()) {
      s >> out.back().Note;
    } else if (kind == "text" && !out.empty()) {
      std::getline(s >> std::ws, out.back().Text);
    }
  }
  return out;
}

// The picture replayed onto a page of its own size at 72 / 96 points a pixel.
std::string ReplayToPdf(const TBytes &AEmf) {
  TKDNEmfReader r(AEmf.data(), AEmf.size());
  Integer w = 0, h = 0;
  r.PixelSize(96, w, h);
  TPdfDocument doc;
  doc.SetDefaultPageWidth(static_cast<Cardinal>((w * 3 + 3) / 4));
  doc.SetDefaultPageHeight(static_cast<Cardinal>((h * 3 + 3) / 4));
  doc.AddPage();
  doc.Canvas()->RenderMetaFile(AEmf, 1, 0, 0, 0, tpSetTextJustification, 99, 101, tcClipReference);
  return Save(doc);
}

// The non-white part of a rendering at 96 dpi, sampled on the golden grid.
struct TRaster {
  int W = 0, H = 0;
  std::vector<uint8_t> Rgb;
  uint32_t At(int x, int y) const {
    const uint8_t *p = &Rgb[(size_t(y) * W + x) * 3];
    return (p[0] << 16) | (p[1] << 8) | p[2];
  }
};

bool Rasterize(const std::string &APdf, TRaster &AOut) {
  if (!test::HaveCommand("pdftoppm")) return false;
  const std::string file = TempFile(APdf);
  std::string out;
  if (RunTool("pdftoppm -r 96 -singlefile " + file + " " + file, out) != 0) return false;
  std::ifstream in(file + ".ppm", std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> AOut.W >> AOut.H >> maxval;
  in.get();
  AOut.Rgb.resize(size_t(AOut.W) * AOut.H * 3);
  in.read(reinterpret_cast<char *>(AOut.Rgb.data()), static_cast<std::streamsize>(AOut.Rgb.size()));
  return magic == "P6" && in.good();
}

bool Near(uint32_t a, uint32_t b, int tol) {
  for (int s = 0; s < 24; s += 8)
    if (std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > tol) return false;
  return true;
}

std::string Words(const std::string &AText) {
  std::istringstream s(AText);
  std::string w, out;
  while (s >> w) out += (out.empty() ? "" : " ") + w;
  return out;
}

TEST(PdfMetafileOracle, RecorderMetafileIsTheOneCheckedByTheSuite) {
  const TBytes now = Showcase();
  if (const char *dir = std::getenv("QUORVEL_EMF_OUT")) {
    std::ofstream(std::string(dir) + "/recorder.emf", std::ios::binary)
        .write(reinterpret_cast<const char *>(now.data()), static_cast<std::streamsize>(now.size()));
  }
  const std::string committed = test::ReadFileBytes(test::DataFile("emf/recorder.emf"));
  EXPECT_EQ(committed, std::string(now.begin(), now.end()));
}

// Replays the metafile and compares it with the suite's reading of it.
void CompareWithGolden(const TGolden &g, const TBytes &emf) {
  const std::string pdf = ReplayToPdf(emf);
  if (const char *dir = std::getenv("QUORVEL_EMF_OUT"))
    std::ofstream(std::string(dir) + "/" + g.Name + ".pdf", std::ios::binary) << pdf;
  ExpectValidPdf(pdf);
  if (g.Note == "partial") return;
  if (!g.Text.empty() && test::HaveCommand("pdftotext")) {
    std::string text;
    RunTool("pdftotext " + TempFile(pdf) + " -", text);
    EXPECT_EQ(Words(text), g.Text);
  }
  TRaster r;
  if (!Rasterize(pdf, r)) return;
  // The drawn part: the smallest box around what is not white.
  int x0 = r.W, y0 = r.H, x1 = -1, y1 = -1;
  for (int y = 0; y < r.H; ++y)
    for (int x = 0; x < r.W; ++x)
      if (!Near(r.At(x, y), 0xFFFFFF, 8)) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
  ASSERT_GE(x1, x0);
  // Loosely: the suite smooths pictures' edges, and it applies a world transform's shift before
  // the window mapping where the replay applies it after.
  if (g.Note == "scaled") {
    EXPECT_NEAR(double(x1 - x0 + 1) / (y1 - y0 + 1), double(g.Width) / g.Height, 0.05);
  } else {
    EXPECT_NEAR(x1 - x0 + 1, g.Width, std::max(6.0, g.Width * 0.03));
    EXPECT_NEAR(y1 - y0 + 1, g.Height, std::max(6.0, g.Height * 0.03));
  }
  int match = 0;
  ASSERT_EQ(g.Samples.size(), size_t(g.Cols) * g.Rows);
  for (int j = 0; j < g.Rows; ++j)
    for (int i = 0; i < g.Cols; ++i) {
      const int x = x0 + (x1 - x0) * (2 * i + 1) / (2 * g.Cols), y = y0 + (y1 - y0) * (2 * j + 1) / (2 * g.Rows);
      // Glyph edges fall a pixel or two apart: a colour close by counts.
      bool found = false;
      for (int dy = -2; dy <= 2 && !found; ++dy)
        for (int dx = -2; dx <= 2 && !found; ++dx) {
          const int xx = std::clamp(x + dx, 0, r.W - 1), yy = std::clamp(y + dy, 0, r.H - 1);
          found = Near(r.At(xx, yy), g.Samples[size_t(j) * g.Cols + i], 60);
        }
      match += found;
    }
  EXPECT_GE(match * 100, int(g.Samples.size()) * 90) << match << " of " << g.Samples.size();
}

TEST(PdfMetafileOracle, ReplaysLookLikeTheSuitesPictures) {
  const std::vector<TGolden> golden = ReadGolden();
  ASSERT_GE(golden.size(), 5u);
  for (const TGolden &g : golden) {
    SCOPED_TRACE(g.Name);
    const std::string bytes = test::ReadFileBytes(test::DataFile("emf/" + g.Name + ".emf"));
    CompareWithGolden(g, TBytes(bytes.begin(), bytes.end()));
  }
}

// The metafile pictures of the shared corpus's documents.
TEST(PdfMetafileOracle, CorpusPicturesLookLikeTheSuitesPictures) {
  KDN_REQUIRE_CORPUS();
  const std::vector<TGolden> golden = ReadGolden("emf/corpus_golden.txt");
  ASSERT_GE(golden.size(), 1u);
  for (const TGolden &g : golden) {
    SCOPED_TRACE(g.Name);
    const size_t sep = g.Name.find("__");
    ASSERT_NE(sep, std::string::npos);
    const auto file = test::CorpusDir() / "docx" / (g.Name.substr(0, sep) + ".docx");
    if (!std::filesystem::exists(file)) continue;
    TPruvZipArchive zip;
    zip.OpenRead(UTF8ToString(file.string()));
    const int i = zip.Find(UTF8ToString("word/media/" + g.Name.substr(sep + 2) + ".emf"));
    ASSERT_GE(i, 0);
    TMemoryStream m;
    zip.GetItems(i)->_SaveToStream(&m);
    const uint8_t *p = static_cast<const uint8_t *>(m.Memory());
    CompareWithGolden(g, TBytes(p, p + m.Size()));
  }
}

// Where a picture has ink: pixels that are not close to white.
std::vector<uint8_t> Ink(int AW, int AH, const std::function<uint32_t(int, int)> &AAt) {
  std::vector<uint8_t> ink(size_t(AW) * AH);
  for (int y = 0; y < AH; ++y)
    for (int x = 0; x < AW; ++x) ink[size_t(y) * AW + x] = !Near(AAt(x, y), 0xFFFFFF, 40);
  return ink;
}

// The share of ink pixels of either picture that have ink of the other within ARadius pixels: 1
// for the same shapes, 0 when one of them is blank and the other is not.
double InkAgreement(const std::vector<uint8_t> &A, const std::vector<uint8_t> &B, int W, int H, int ARadius) {
  auto near = [&](const std::vector<uint8_t> &AOther, int x, int y) {
    for (int dy = -ARadius; dy <= ARadius; ++dy)
      for (int dx = -ARadius; dx <= ARadius; ++dx) {
        const int xx = x + dx, yy = y + dy;
        if (xx >= 0 && yy >= 0 && xx < W && yy < H && AOther[size_t(yy) * W + xx]) return true;
      }
    return false;
  };
  size_t total = 0, matched = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const size_t i = size_t(y) * W + x;
      if (A[i]) ++total, matched += near(B, x, y);
      if (B[i]) ++total, matched += near(A, x, y);
    }
  return total ? double(matched) / double(total) : 1;
}

// The screen player's picture of the metafile at AW x AH pixels on white.
std::vector<uint8_t> ScreenInk(const TBytes &AEmf, int AW, int AH) {
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, AW, AH);
  cairo_t *cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  KDNPlayEmf(cr, AEmf.data(), AEmf.size(), 0, 0, AW, AH);
  cairo_surface_flush(surface);
  const unsigned char *data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  std::vector<uint8_t> ink = Ink(AW, AH, [&](int x, int y) {
    uint32_t v;
    std::memcpy(&v, data + size_t(y) * stride + 4 * size_t(x), 4);
    return v & 0xFFFFFF;
  });
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return ink;
}

// Every metafile of the shared corpus's documents, and the recorder's own, replays to the same
// shapes on screen and in PDF (rasterised by an outside program at the same size).
TEST(PdfMetafileOracle, ScreenAndPdfReplaysDrawTheSameShapes) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftoppm"), "poppler-utils");
  std::vector<std::pair<std::string, TBytes>> pictures{{"recorder", Showcase()}};
  if (!test::CorpusDir().empty())
    for (const auto &file : test::CorpusFiles("docx", {".docx"})) {
      TPruvZipArchive zip;
      // The corpus's damaged packages are the DOCX reader's tests; here only pictures count.
      try {
        zip.OpenRead(UTF8ToString(file.string()));
      } catch (const Exception &) {
        continue;
      }
      for (int i = 0; i < zip.Count(); ++i) {
        const std::string name = StringToUTF8(zip.GetItems(i)->Name());
        std::string ext = name.size() > 4 ? name.substr(name.size() - 4) : "";
        for (char &c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (name.rfind("word/media/", 0) != 0 || (ext != ".emf" && ext != ".wmf")) continue;
        TMemoryStream m;
        zip.GetItems(i)->_SaveToStream(&m);
        const uint8_t *p = static_cast<const uint8_t *>(m.Memory());
        TBytes bytes(p, p + m.Size());
        if (ext == ".wmf") bytes = KDNWmfToEmf(bytes.data(), bytes.size());
        pictures.emplace_back(file.filename().string() + ":" + name, std::move(bytes));
      }
    }
  for (const auto &[name, emf] : pictures) {
    SCOPED_TRACE(name);
    TRaster pdf;
    ASSERT_TRUE(Rasterize(ReplayToPdf(emf), pdf));
    const std::vector<uint8_t> a = Ink(pdf.W, pdf.H, [&](int x, int y) { return pdf.At(x, y); });
    const std::vector<uint8_t> b = ScreenInk(emf, pdf.W, pdf.H);
    const double agreement = InkAgreement(a, b, pdf.W, pdf.H, 2);
    std::printf("%-60s %4d x %-4d %.3f\n", name.c_str(), pdf.W, pdf.H, agreement);
    // Small text lands a pixel apart and the PDF leaves alpha-blended bitmaps out: 0.75 allows
    // for that and still fails a blank or displaced picture.
    EXPECT_GE(agreement, 0.75);
  }
}

}  // namespace
}  // namespace kdn
