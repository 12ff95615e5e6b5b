#include "gdi/KDNEmfPlayer.h"

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "gdi/KDNCanvasIntf.h"
#include "gdi/KDNEmfObjects.h"
#include "gdi/KDNEmfReader.h"
#include "gdi/KDNFontsLinux.h"
#include "gdi/KDNImageCodecs.h"
#include "rtl/CodePages.h"

namespace kdn {

namespace {

// Records the reader has no name for.
constexpr uint32_t EmrExcludeClipRect = 29;
constexpr uint32_t EmrSelectClipPath = 67;
constexpr uint32_t EmrAlphaBlend = 114;

struct TState {
  int32_t MapMode = 1;
  double WinOrgX = 0, WinOrgY = 0, WinExtX = 1, WinExtY = 1;
  double VpOrgX = 0, VpOrgY = 0, VpExtX = 1, VpExtY = 1;
  cairo_matrix_t World{1, 0, 0, 1, 0, 0};
  TKDNEmfSelection Sel;
  uint32_t TextColor = 0, BkColor = 0xFFFFFF, TextAlign = 0;
  int32_t BkMode = 2, PolyFillMode = 1, ArcDirection = 1;
  double CurX = 0, CurY = 0;
};

bool Finite(const cairo_matrix_t &m) {
  for (double v : {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0})
    if (!(std::fabs(v) <= 1e7)) return false;
  return true;
}

bool Invertible(const cairo_matrix_t &m) {
  cairo_matrix_t t = m;
  return Finite(m) && cairo_matrix_invert(&t) == CAIRO_STATUS_SUCCESS;
}

// Whether the context's matrix, after local moves and scales, can still be drawn with: Cairo
// puts a context that meets a singular matrix into a lasting error.
bool Sane(cairo_t *c) {
  cairo_matrix_t m;
  cairo_get_matrix(c, &m);
  return Invertible(m);
}

void SetColor(cairo_t *c, uint32_t AColorRef) {
  cairo_set_source_rgb(c, (AColorRef & 0xFF) / 255.0, ((AColorRef >> 8) & 0xFF) / 255.0,
                       ((AColorRef >> 16) & 0xFF) / 255.0);
}

// Points of 32 or 16 bits.
struct TPoints {
  const uint8_t *P = nullptr;
  bool Short = false;
  uint32_t Count = 0;
  double X(size_t i) const {
    return Short ? int16_t(KDNGetU16LE(P + 4 * i)) : static_cast<int32_t>(KDNGetU32LE(P + 8 * i));
  }
  double Y(size_t i) const {
    return Short ? int16_t(KDNGetU16LE(P + 4 * i + 2)) : static_cast<int32_t>(KDNGetU32LE(P + 8 * i + 4));
  }
};

TPoints PointsAt(const TKDNEmfRecord &R, size_t AOffset, uint32_t ACount, bool AShort) {
  return {R.Bytes(AOffset, ACount, AShort ? 4 : 8), AShort, ACount};
}

bool Is16(uint32_t AType) {
  return AType >= EMR_POLYBEZIER16 && AType <= EMR_POLYDRAW16;
}

class TPlayer {
 public:
  TPlayer(cairo_t *ACtx, const TKDNEmfReader &AReader, double AX, double AY, double AW, double AH);
  void Record(const TKDNEmfRecord &R);
  // Back to the context's state before the playing.
  void Finish();

 private:
  TState &S() { return FStates.back(); }
  // Sets the logical-to-device matrix; false when it has no inverse (nothing can be drawn then).
  bool Apply();
  bool ApplyDevice();
  void PageMatrix(cairo_matrix_t &AMatrix) const;
  void Stroke();
  void Fill();
  void FillAndStroke(bool AFill);
  // A figure: drawn now, or added to the open path bracket.
  void Figure(bool AFill) {
    if (!FInPath) FillAndStroke(AFill);
  }
  void BaseClip();
  void ClipRects(const TKDNEmfRecord &R, size_t AOffset, uint32_t ASize, int32_t AMode);
  void Select(uint32_t AHandle);
  void Poly(const TKDNEmfRecord &R, bool AClose, bool AFromCurrent);
  void PolyPoly(const TKDNEmfRecord &R, bool APolygon);
  void Bezier(const TKDNEmfRecord &R, bool AFromCurrent);
  void ArcLike(const TKDNEmfRecord &R);
  void Text(const TKDNEmfRecord &R, bool AWide);
  void Bitmap(const TKDNEmfRecord &R, double ADX, double ADY, double ADW, double ADH, int32_t ASX, int32_t ASY,
              int32_t ASW, int32_t ASH, size_t AOffBmi, size_t ACbBmi, size_t AOffBits, size_t ACbBits,
              double AAlpha = 1, int64_t ATransparent = -1);
  void Gradient(const TKDNEmfRecord &R);
  void SaveDC();
  void RestoreDC(int32_t ARelative);

  cairo_t *C;
  const TKDNEmfReader &FReader;
  cairo_matrix_t FOuter;  // the context's own matrix
  cairo_matrix_t FBase;   // reference-device pixels to the context's user units
  double FBoxX, FBoxY, FBoxW, FBoxH;
  double FDevPerMmX = 1, FDevPerMmY = 1;
  std::vector<TState> FStates;
  TKDNEmfObjects FObjects;
  bool FInPath = false;
  cairo_path_t *FPath = nullptr;  // the last closed path bracket, in device units
  int FSaves = 0;                 // cairo saves beyond the playing's own
};

TPlayer::TPlayer(cairo_t *ACtx, const TKDNEmfReader &AReader, double AX, double AY, double AW, double AH)
    : C(ACtx), FReader(AReader), FBoxX(AX), FBoxY(AY), FBoxW(AW), FBoxH(AH) {
  cairo_get_matrix(C, &FOuter);
  FStates.emplace_back();
  FObjects.Reset(AReader.Handles());
  // The frame (hundredths of a millimetre) in pixels of the reference device; the bounds when the
  // header gives no usable device or frame.
  const double dx = AReader.DeviceCx(), dy = AReader.DeviceCy();
  double mx = AReader.MillimetersCx(), my = AReader.MillimetersCy();
  // The micrometres, where the header has them, are the exact size of the device.
  if (AReader.HasMicrometers() && AReader.Header().S32(100) > 0 && AReader.Header().S32(104) > 0) {
    mx = AReader.Header().S32(100) / 1000.0;
    my = AReader.Header().S32(104) / 1000.0;
  }
  if (dx > 0 && dy > 0 && mx > 0 && my > 0) {
    FDevPerMmX = dx / mx;
    FDevPerMmY = dy / my;
  }
  double l = AReader.Frame(0) / 100.0 * FDevPerMmX, t = AReader.Frame(1) / 100.0 * FDevPerMmY;
  double r = AReader.Frame(2) / 100.0 * FDevPerMmX, b = AReader.Frame(3) / 100.0 * FDevPerMmY;
  if (!(r > l && b > t)) {
    l = AReader.Bounds(0);
    t = AReader.Bounds(1);
    r = double(AReader.Bounds(2)) + 1;
    b = double(AReader.Bounds(3)) + 1;
  }
  if (!(r > l && b > t)) {
    l = t = 0;
    r = b = 1;
  }
  cairo_matrix_init_translate(&FBase, AX, AY);
  cairo_matrix_scale(&FBase, AW / (r - l), AH / (b - t));
  cairo_matrix_translate(&FBase, -l, -t);
  cairo_save(C);
  BaseClip();
}

void TPlayer::BaseClip() {
  cairo_set_matrix(C, &FOuter);
  cairo_new_path(C);
  cairo_rectangle(C, FBoxX, FBoxY, FBoxW, FBoxH);
  cairo_clip(C);
}

void TPlayer::Finish() {
  if (FPath) cairo_path_destroy(FPath);
  FPath = nullptr;
  for (; FSaves > 0; --FSaves) cairo_restore(C);
  cairo_new_path(C);
  cairo_restore(C);
}

void TPlayer::PageMatrix(cairo_matrix_t &AMatrix) const {
  const TState &s = FStates.back();
  double sx = 1, sy = 1;
  auto fixed = [&](double AUnitsPerMm) {
    sx = FDevPerMmX / AUnitsPerMm;
    sy = -FDevPerMmY / AUnitsPerMm;
  };
  switch (s.MapMode) {
    case 2:  // tenths of a millimetre
      fixed(10);
      break;
    case 3:  // hundredths of a millimetre
      fixed(100);
      break;
    case 4:  // hundredths of an inch
      fixed(100 / 25.4);
      break;
    case 5:  // thousandths of an inch
      fixed(1000 / 25.4);
      break;
    case 6:  // twips
      fixed(1440 / 25.4);
      break;
    case 7:
    case 8:
      if (s.WinExtX != 0 && s.WinExtY != 0) {
        sx = s.VpExtX / s.WinExtX;
        sy = s.VpExtY / s.WinExtY;
      }
      if (s.MapMode == 7) {
        // Isotropic: both axes take the smaller scale.
        const double m = std::min(std::fabs(sx), std::fabs(sy));
        sx = sx < 0 ? -m : m;
        sy = sy < 0 ? -m : m;
      }
      break;
    default:
      break;
  }
  cairo_matrix_init(&AMatrix, sx, 0, 0, sy, s.VpOrgX - s.WinOrgX * sx, s.VpOrgY - s.WinOrgY * sy);
}

bool TPlayer::Apply() {
  cairo_matrix_t page, m;
  PageMatrix(page);
  cairo_matrix_multiply(&m, &S().World, &page);
  cairo_matrix_multiply(&m, &m, &FBase);
  cairo_matrix_multiply(&m, &m, &FOuter);
  if (!Invertible(m)) return false;
  cairo_set_matrix(C, &m);
  return true;
}

bool TPlayer::ApplyDevice() {
  cairo_matrix_t m;
  cairo_matrix_multiply(&m, &FBase, &FOuter);
  if (!Invertible(m)) return false;
  cairo_set_matrix(C, &m);
  return true;
}

void TPlayer::Stroke() {
  const TState &s = S();
  const TKDNEmfPen &pen = s.Sel.Pen;
  if (pen.Null) return;
  SetColor(C, pen.Color);
  double w = pen.Width;
  bool cosmetic = w <= 0;
  if (!cosmetic) {
    double ux = w, uy = 0;
    cairo_user_to_device_distance(C, &ux, &uy);
    if (std::hypot(ux, uy) < 1) cosmetic = true;
  }
  cairo_save(C);
  if (cosmetic) {
    // One device pixel whatever the mapping.
    cairo_identity_matrix(C);
    w = 1;
  }
  cairo_set_line_width(C, w);
  switch (pen.Style & 0xF00) {
    case KDN_PS_ENDCAP_SQUARE:
      cairo_set_line_cap(C, CAIRO_LINE_CAP_SQUARE);
      break;
    case KDN_PS_ENDCAP_FLAT:
      cairo_set_line_cap(C, CAIRO_LINE_CAP_BUTT);
      break;
    default:
      cairo_set_line_cap(C, cosmetic ? CAIRO_LINE_CAP_BUTT : CAIRO_LINE_CAP_ROUND);
  }
  switch (pen.Style & 0xF000) {
    case 0x1000:
      cairo_set_line_join(C, CAIRO_LINE_JOIN_BEVEL);
      break;
    case 0x2000:
      cairo_set_line_join(C, CAIRO_LINE_JOIN_MITER);
      break;
    default:
      cairo_set_line_join(C, CAIRO_LINE_JOIN_ROUND);
  }
  static const double kDash[] = {4, 4}, kDot[] = {1, 1}, kDashDot[] = {4, 1, 1, 1}, kDashDotDot[] = {4, 1, 1, 1, 1, 1};
  const double *dash = nullptr;
  int n = 0;
  switch (pen.Style & 0xF) {
    case KDN_PS_DASH:
      dash = kDash, n = 2;
      break;
    case KDN_PS_DOT:
      dash = kDot, n = 2;
      break;
    case KDN_PS_DASHDOT:
      dash = kDashDot, n = 4;
      break;
    case 4:
      dash = kDashDotDot, n = 6;
      break;
    default:
      break;
  }
  double scaled[6];
  for (int i = 0; i < n; ++i) scaled[i] = dash[i] * std::max(w, 1.0);
  cairo_set_dash(C, n ? scaled : nullptr, n, 0);
  cairo_stroke_preserve(C);
  cairo_restore(C);
}

void TPlayer::Fill() {
  const TState &s = S();
  if (s.Sel.Brush.Null) return;
  SetColor(C, s.Sel.Brush.Color);
  cairo_set_fill_rule(C, s.PolyFillMode == 2 ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  cairo_fill_preserve(C);
}

void TPlayer::FillAndStroke(bool AFill) {
  if (AFill) Fill();
  Stroke();
  cairo_new_path(C);
}

void TPlayer::Select(uint32_t AHandle) {
  FObjects.Select(AHandle, S().Sel);
}

void TPlayer::SaveDC() {
  if (FStates.size() >= size_t(KDNEmfMaxStates)) return;
  FStates.push_back(FStates.back());
  cairo_save(C);
  ++FSaves;
}

void TPlayer::RestoreDC(int32_t ARelative) {
  // Negative: that many states back; positive: the state of that number (1 the first saved).
  for (int levels = KDNEmfRestoreLevels(ARelative, int(FStates.size()) - 1); levels > 0; --levels) {
    FStates.pop_back();
    cairo_restore(C);
    --FSaves;
  }
}

void TPlayer::Poly(const TKDNEmfRecord &R, bool AClose, bool AFromCurrent) {
  const TPoints p = PointsAt(R, 28, R.U32(24), Is16(R.Type));
  TState &s = S();
  if (p.Count == 0 || !Apply()) return;
  if (!FInPath) cairo_new_path(C);
  if (AFromCurrent) {
    if (!FInPath || !cairo_has_current_point(C)) cairo_move_to(C, s.CurX, s.CurY);
    for (size_t i = 0; i < p.Count; ++i) cairo_line_to(C, p.X(i), p.Y(i));
  } else {
    cairo_move_to(C, p.X(0), p.Y(0));
    for (size_t i = 1; i < p.Count; ++i) cairo_line_to(C, p.X(i), p.Y(i));
  }
  if (AClose) cairo_close_path(C);
  if (AFromCurrent || !AClose) {
    s.CurX = p.X(p.Count - 1);
    s.CurY = p.Y(p.Count - 1);
  }
  Figure(AClose);
}

void TPlayer::PolyPoly(const TKDNEmfRecord &R, bool APolygon) {
  const uint32_t nPolys = R.U32(24), total = R.U32(28);
  const uint8_t *counts = R.Bytes(32, nPolys, 4);
  const TPoints p = PointsAt(R, 32 + size_t(nPolys) * 4, total, Is16(R.Type));
  uint64_t sum = 0;
  for (uint32_t i = 0; i < nPolys; ++i) sum += KDNGetU32LE(counts + 4 * i);
  if (sum > total) R.Fail("more points in the figures than in the record");
  if (!Apply()) return;
  if (!FInPath) cairo_new_path(C);
  size_t k = 0;
  for (uint32_t i = 0; i < nPolys; ++i) {
    const uint32_t n = KDNGetU32LE(counts + 4 * i);
    if (n == 0) continue;
    cairo_move_to(C, p.X(k), p.Y(k));
    for (uint32_t j = 1; j < n; ++j) cairo_line_to(C, p.X(k + j), p.Y(k + j));
    if (APolygon) cairo_close_path(C);
    k += n;
  }
  Figure(APolygon);
}

void TPlayer::Bezier(const TKDNEmfRecord &R, bool AFromCurrent) {
  const TPoints p = PointsAt(R, 28, R.U32(24), Is16(R.Type));
  TState &s = S();
  if (p.Count == 0 || !Apply()) return;
  if (!FInPath) cairo_new_path(C);
  size_t i = 0;
  if (AFromCurrent) {
    if (!FInPath || !cairo_has_current_point(C)) cairo_move_to(C, s.CurX, s.CurY);
  } else {
    cairo_move_to(C, p.X(0), p.Y(0));
    i = 1;
  }
  for (; i + 2 < p.Count; i += 3) cairo_curve_to(C, p.X(i), p.Y(i), p.X(i + 1), p.Y(i + 1), p.X(i + 2), p.Y(i + 2));
  s.CurX = p.X(p.Count - 1);
  s.CurY = p.Y(p.Count - 1);
  Figure(false);
}

void TPlayer::ArcLike(const TKDNEmfRecord &R) {
  TState &s = S();
  double l = R.S32(8), t = R.S32(12), r = R.S32(16), b = R.S32(20);
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  const double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
  if (rx <= 0 || ry <= 0 || !Apply()) return;
  if (!FInPath) cairo_new_path(C);
  const uint32_t type = R.Type;
  auto ellipse = [&](auto AddArc) {
    cairo_save(C);
    cairo_translate(C, cx, cy);
    cairo_scale(C, rx, ry);
    if (Sane(C)) AddArc();
    cairo_restore(C);
  };
  if (type == EMR_ELLIPSE) {
    cairo_new_sub_path(C);
    ellipse([&] { cairo_arc(C, 0, 0, 1, 0, 2 * std::numbers::pi); });
    cairo_close_path(C);
    Figure(true);
    return;
  }
  const double a1 = std::atan2((R.S32(28) - cy) / ry, (R.S32(24) - cx) / rx);
  double a2 = std::atan2((R.S32(36) - cy) / ry, (R.S32(32) - cx) / rx);
  // Counter-clockwise on the page is towards smaller angles where y grows downwards.
  cairo_matrix_t page;
  PageMatrix(page);
  bool ccw = s.ArcDirection != 2;
  if (page.yy * page.xx < 0) ccw = !ccw;
  if (a2 == a1) a2 += ccw ? -2 * std::numbers::pi : 2 * std::numbers::pi;
  if (type == EMR_ARC || type == EMR_CHORD) cairo_new_sub_path(C);
  if (type == EMR_PIE) cairo_move_to(C, cx, cy);
  if (type == EMR_ARCTO && (!FInPath || !cairo_has_current_point(C))) cairo_move_to(C, s.CurX, s.CurY);
  ellipse([&] { ccw ? cairo_arc_negative(C, 0, 0, 1, a1, a2) : cairo_arc(C, 0, 0, 1, a1, a2); });
  if (type == EMR_ARCTO) {
    s.CurX = cx + rx * std::cos(a2);
    s.CurY = cy + ry * std::sin(a2);
  }
  if (type == EMR_CHORD || type == EMR_PIE) cairo_close_path(C);
  Figure(type == EMR_CHORD || type == EMR_PIE);
}

void TPlayer::ClipRects(const TKDNEmfRecord &R, size_t AOffset, uint32_t ASize, int32_t AMode) {
  // A region: a 32-byte header (its rectangle count at 8) and the rectangles, in device units.
  constexpr int32_t RgnAnd = 1, RgnCopy = 5;
  if (AMode == RgnCopy) {
    cairo_reset_clip(C);
    BaseClip();
  }
  if (ASize < 32 || (AMode != RgnAnd && AMode != RgnCopy)) return;
  const uint32_t n = R.U32(AOffset + 8);
  const uint8_t *rects = R.Bytes(AOffset + 32, n, 16);
  if (!ApplyDevice()) return;
  cairo_new_path(C);
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t *q = rects + 16 * size_t(i);
    const double l = static_cast<int32_t>(KDNGetU32LE(q)), t = static_cast<int32_t>(KDNGetU32LE(q + 4));
    const double r = static_cast<int32_t>(KDNGetU32LE(q + 8)), b = static_cast<int32_t>(KDNGetU32LE(q + 12));
    cairo_rectangle(C, l, t, r - l, b - t);
  }
  cairo_set_fill_rule(C, CAIRO_FILL_RULE_WINDING);
  cairo_clip(C);
}

void TPlayer::Text(const TKDNEmfRecord &R, bool AWide) {
  TState &s = S();
  const uint32_t nChars = R.U32(44);
  if (nChars == 0) return;
  const uint32_t offString = R.U32(48), options = R.U32(52), offDx = R.U32(72);
  const double rl = R.S32(56), rt = R.S32(60), rr = R.S32(64), rb = R.S32(68);
  String str;
  if (AWide) {
    const uint8_t *p = R.Bytes(offString, nChars, 2);
    str.resize(nChars);
    for (uint32_t i = 0; i < nChars; ++i) str[i] = KDNGetU16LE(p + 2 * i);
  } else {
    // 8-bit text in the system code page.
    const uint8_t *p = R.Bytes(offString, nChars, 1);
    for (uint32_t i = 0; i < nChars; ++i) str += AnsiCharToChar(p[i]);
  }
  const bool glyphIds = (options & 0x10) != 0;
  const TKDNLogFont &f = s.Sel.Font;
  TKDNFontFace *face = KDNResolveFont(f.FaceName, f.Weight >= 600, f.Italic);
  if (!face || !face->CairoFace || !Apply()) return;
  TKDNFontOutline m;
  double ascent = 0.8, descent = 0.2;  // of the em, when the face gives nothing
  if (KDNFontOutlineMetrics(face, m) && m.EmSquare > 0 && m.Ascent + std::abs(m.Descent) > 0) {
    ascent = double(m.Ascent) / m.EmSquare;
    descent = double(std::abs(m.Descent)) / m.EmSquare;
  }
  // A height of 0 asks for the default size.
  const double height = f.Height;
  const double em = height < 0 ? -height : (height == 0 ? 16 : height / (ascent + descent));
  if (!(em > 0 && em < 1e6)) return;
  // The glyphs and their positions along the baseline, in logical units.
  struct TItem {
    TKDNFontFace *Face;
    uint32_t Glyph;
    double X;
  };
  std::vector<TItem> items;
  items.reserve(str.size());
  const uint8_t *dx = nullptr;
  const uint32_t step = (options & 0x2000) ? 2 : 1;
  if (offDx != 0) dx = R.Bytes(offDx, uint64_t(nChars) * step, 4);
  double x = 0;
  for (size_t i = 0; i < str.size(); ++i) {
    TKDNFontFace *use = face;
    uint32_t g = str[i];
    if (glyphIds) {
      // A glyph the face does not have would put the font engine into a lasting error.
      const auto *ft = static_cast<FT_Face>(face->FTFace);
      if (!ft || g >= uint32_t(ft->num_glyphs)) g = 0;
    } else {
      g = KDNFontGlyph(face, str[i]);
      if (g == 0) {
        use = KDNFontFallback(face, str[i]);
        g = use && use->CairoFace ? KDNFontGlyph(use, str[i]) : 0;
        if (!use || !use->CairoFace) use = face;
      }
    }
    items.push_back({use, g, x});
    if (dx)
      x += static_cast<int32_t>(KDNGetU32LE(dx + 4 * i * step));
    else
      x += double(KDNFontGlyphAdvance(use, g)) / std::max<Integer>(use->EmSquare, 1) * em;
  }
  const double width = x;
  double refX = R.S32(36), refY = R.S32(40);
  if (s.TextAlign & KDN_TA_UPDATECP) {
    refX = s.CurX;
    refY = s.CurY;
  }
  // Where the run starts and where its baseline lies, from the reference point.
  double x0 = 0, base = em * ascent;
  if ((s.TextAlign & KDN_TA_CENTER) == KDN_TA_CENTER)
    x0 = -width / 2;
  else if (s.TextAlign & KDN_TA_RIGHT)
    x0 = -width;
  if ((s.TextAlign & KDN_TA_BASELINE) == KDN_TA_BASELINE)
    base = 0;
  else if (s.TextAlign & KDN_TA_BOTTOM)
    base = -em * descent;
  cairo_save(C);
  const bool clipped = (options & KDN_ETO_CLIPPED) && rr > rl && rb > rt;
  if (clipped) {
    cairo_new_path(C);
    cairo_rectangle(C, rl, rt, rr - rl, rb - rt);
    cairo_clip(C);
  }
  if ((options & KDN_ETO_OPAQUE) && rr > rl && rb > rt) {
    cairo_new_path(C);
    cairo_rectangle(C, rl, rt, rr - rl, rb - rt);
    SetColor(C, s.BkColor);
    cairo_fill(C);
  }
  // The text's own frame: at the reference point, turned by the font's angle, y downwards on the
  // page even where the mapping turns it upwards.
  cairo_translate(C, refX, refY);
  cairo_matrix_t now;
  cairo_get_matrix(C, &now);
  const bool flipY = now.xx * now.yy - now.xy * now.yx < 0;
  if (flipY) cairo_scale(C, 1, -1);
  const double angle = (f.Orientation != 0 ? f.Orientation : f.Escapement) / 10.0;
  if (angle != 0) cairo_rotate(C, -angle * std::numbers::pi / 180 * (flipY ? -1 : 1));
  // Text too small to see, or too large to be a font size, is left out: the font engine fails on
  // such sizes.
  cairo_get_matrix(C, &now);
  const double across = std::hypot(now.xx, now.yx) * em, up = std::hypot(now.xy, now.yy) * em;
  const double area = std::fabs(now.xx * now.yy - now.xy * now.yx) * em * em;
  if (!Sane(C) || !(across >= 0.05 && across <= 10000 && up >= 0.05 && up <= 10000 && area >= 0.01 * across * up)) {
    cairo_restore(C);
    return;
  }
  if (!(options & KDN_ETO_OPAQUE) && s.BkMode == 2) {
    cairo_new_path(C);
    cairo_rectangle(C, x0, base - em * ascent, width, em * (ascent + descent));
    SetColor(C, s.BkColor);
    cairo_fill(C);
  }
  SetColor(C, s.TextColor);
  cairo_set_font_size(C, em);
  std::vector<cairo_glyph_t> run;
  for (size_t i = 0; i < items.size();) {
    TKDNFontFace *use = items[i].Face;
    run.clear();
    for (; i < items.size() && items[i].Face == use; ++i) run.push_back({items[i].Glyph, x0 + items[i].X, base});
    cairo_set_font_face(C, use->CairoFace);
    cairo_show_glyphs(C, run.data(), static_cast<int>(run.size()));
  }
  // Underline and strike-out as bars, as the PDF export draws them.
  for (int line = 0; line < 2; ++line) {
    if (!(line == 0 ? f.Underline : f.StrikeOut)) continue;
    const double y = base + (line == 0 ? em / 8 : -em / 3);
    cairo_new_path(C);
    cairo_rectangle(C, x0, y - em / 30, width, em / 15);
    cairo_fill(C);
  }
  cairo_restore(C);
  if (s.TextAlign & KDN_TA_UPDATECP) s.CurX = refX + width;
}

void TPlayer::Bitmap(const TKDNEmfRecord &R, double ADX, double ADY, double ADW, double ADH, int32_t ASX, int32_t ASY,
                     int32_t ASW, int32_t ASH, size_t AOffBmi, size_t ACbBmi, size_t AOffBits, size_t ACbBits,
                     double AAlpha, int64_t ATransparent) {
  TKDNRasterImage img;
  try {
    img = KDNDecodeDIB(R.Bytes(AOffBmi, ACbBmi, 1), ACbBmi, R.Bytes(AOffBits, ACbBits, 1), ACbBits);
  } catch (const EKDNEmfError &) {
    throw;
  } catch (const Exception &e) {
    R.Fail(e.what());
  }
  if (img.Width <= 0 || img.Height <= 0 || img.Width > 32767 || img.Height > 32767) return;
  if (AAlpha < 0) {
    // Alpha blending with the source's own alpha: a 32-bit bitmap of premultiplied pixels, which
    // the plain decoder takes as opaque when its header has no alpha mask.
    AAlpha = -AAlpha;
    const uint8_t *info = R.Bytes(AOffBmi, ACbBmi, 1), *bits = R.Bytes(AOffBits, ACbBits, 1);
    const size_t w = size_t(img.Width), h = size_t(img.Height);
    if (ACbBmi >= 16 && KDNGetU16LE(info + 14) == 32 && ACbBits / 4 / w >= h) {
      const bool topDown = static_cast<int32_t>(KDNGetU32LE(info + 8)) < 0;
      for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) {
          const uint8_t *q = bits + 4 * ((topDown ? y : h - 1 - y) * w + x);
          const uint8_t a = q[3];
          img.Pixels[y * w + x] = (uint32_t(a) << 24) | (uint32_t(std::min(q[2], a)) << 16) |
                                  (uint32_t(std::min(q[1], a)) << 8) | std::min(q[0], a);
        }
    }
  }
  if (ATransparent >= 0) {
    // The colour key ($BBGGRR) becomes see-through.
    const uint32_t key =
        0xFF000000u | ((ATransparent & 0xFF) << 16) | (ATransparent & 0xFF00) | ((ATransparent >> 16) & 0xFF);
    for (uint32_t &px : img.Pixels)
      if (px == key) px = 0;
  }
  // A source rectangle outside the picture stands for the whole of it.
  if (ASX < 0 || ASY < 0 || ASW <= 0 || ASH <= 0 || ASX >= img.Width || ASY >= img.Height) {
    ASX = ASY = 0;
    ASW = img.Width;
    ASH = img.Height;
  }
  ASW = std::min(ASW, img.Width - ASX);
  ASH = std::min(ASH, img.Height - ASY);
  if (ADW == 0 || ADH == 0 || !Apply()) return;
  cairo_surface_t *surf = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char *>(img.Pixels.data()), CAIRO_FORMAT_ARGB32, img.Width, img.Height, img.Width * 4);
  if (cairo_surface_status(surf) == CAIRO_STATUS_SUCCESS) {
    cairo_save(C);
    cairo_translate(C, ADX, ADY);
    cairo_scale(C, ADW / ASW, ADH / ASH);
    if (Sane(C)) {
      cairo_set_source_surface(C, surf, -ASX, -ASY);
      cairo_pattern_set_extend(cairo_get_source(C), CAIRO_EXTEND_PAD);
      cairo_new_path(C);
      cairo_rectangle(C, 0, 0, ASW, ASH);
      cairo_clip(C);
      cairo_paint_with_alpha(C, AAlpha);
    }
    cairo_restore(C);
  }
  cairo_surface_destroy(surf);
}

void TPlayer::Gradient(const TKDNEmfRecord &R) {
  const uint32_t nVer = R.U32(24), nTri = R.U32(28), mode = R.U32(32);
  if (nVer == 0 || mode > 2) return;
  const uint8_t *v = R.Bytes(36, nVer, 16);
  const size_t item = mode == 2 ? 12 : 8;
  const uint8_t *mesh = R.Bytes(36 + size_t(nVer) * 16, nTri, item);
  struct TVertex {
    double X, Y, R, G, B;
  };
  auto vertex = [&](uint32_t i) -> TVertex {
    if (i >= nVer) R.Fail("gradient vertex out of range");
    const uint8_t *q = v + 16 * size_t(i);
    return {double(static_cast<int32_t>(KDNGetU32LE(q))), double(static_cast<int32_t>(KDNGetU32LE(q + 4))),
            KDNGetU16LE(q + 8) / 65535.0, KDNGetU16LE(q + 10) / 65535.0, KDNGetU16LE(q + 12) / 65535.0};
  };
  if (!Apply()) return;
  for (uint32_t t = 0; t < nTri; ++t) {
    const uint8_t *q = mesh + item * t;
    const TVertex a = vertex(KDNGetU32LE(q)), b = vertex(KDNGetU32LE(q + 4));
    cairo_new_path(C);
    if (mode == 2) {
      // A triangle takes its first corner's colour, as in the PDF export.
      const TVertex c = vertex(KDNGetU32LE(q + 8));
      cairo_move_to(C, a.X, a.Y);
      cairo_line_to(C, b.X, b.Y);
      cairo_line_to(C, c.X, c.Y);
      cairo_close_path(C);
      cairo_set_source_rgb(C, a.R, a.G, a.B);
      cairo_fill(C);
      continue;
    }
    cairo_rectangle(C, a.X, a.Y, b.X - a.X, b.Y - a.Y);
    cairo_pattern_t *p =
        mode == 0 ? cairo_pattern_create_linear(a.X, 0, b.X, 0) : cairo_pattern_create_linear(0, a.Y, 0, b.Y);
    cairo_pattern_add_color_stop_rgb(p, 0, a.R, a.G, a.B);
    cairo_pattern_add_color_stop_rgb(p, 1, b.R, b.G, b.B);
    cairo_set_source(C, p);
    cairo_fill(C);
    cairo_pattern_destroy(p);
  }
}

void TPlayer::Record(const TKDNEmfRecord &R) {
  TState &s = S();
  const uint32_t type = R.Type;
  switch (type) {
    case EMR_POLYBEZIER:
    case EMR_POLYBEZIER16:
      Bezier(R, false);
      break;
    case EMR_POLYBEZIERTO:
    case EMR_POLYBEZIERTO16:
      Bezier(R, true);
      break;
    case EMR_POLYGON:
    case EMR_POLYGON16:
      Poly(R, true, false);
      break;
    case EMR_POLYLINE:
    case EMR_POLYLINE16:
      Poly(R, false, false);
      break;
    case EMR_POLYLINETO:
    case EMR_POLYLINETO16:
      Poly(R, false, true);
      break;
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYLINE16:
      PolyPoly(R, false);
      break;
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYGON16:
      PolyPoly(R, true);
      break;
    case EMR_SETWINDOWEXTEX:
      s.WinExtX = R.S32(8);
      s.WinExtY = R.S32(12);
      break;
    case EMR_SETWINDOWORGEX:
      s.WinOrgX = R.S32(8);
      s.WinOrgY = R.S32(12);
      break;
    case EMR_SETVIEWPORTEXTEX:
      s.VpExtX = R.S32(8);
      s.VpExtY = R.S32(12);
      break;
    case EMR_SETVIEWPORTORGEX:
      s.VpOrgX = R.S32(8);
      s.VpOrgY = R.S32(12);
      break;
    case EMR_SETMAPMODE:
      s.MapMode = R.S32(8);
      break;
    case EMR_SETBKMODE:
      s.BkMode = R.S32(8);
      break;
    case EMR_SETPOLYFILLMODE:
      s.PolyFillMode = R.S32(8);
      break;
    case EMR_SETTEXTALIGN:
      s.TextAlign = R.U32(8);
      break;
    case EMR_SETTEXTCOLOR:
      s.TextColor = R.U32(8) & 0xFFFFFF;
      break;
    case EMR_SETBKCOLOR:
      s.BkColor = R.U32(8) & 0xFFFFFF;
      break;
    case EMR_SETARCDIRECTION:
      s.ArcDirection = R.S32(8);
      break;
    case EMR_SETMITERLIMIT: {
      const float v = R.F32(8);
      if (v >= 1 && v < 1e6f) cairo_set_miter_limit(C, v);
      break;
    }
    case EMR_SETPIXELV:
      if (Apply()) {
        cairo_new_path(C);
        cairo_rectangle(C, R.S32(8), R.S32(12), 1, 1);
        SetColor(C, R.U32(16));
        cairo_fill(C);
      }
      break;
    case EMR_MOVETOEX:
      s.CurX = R.S32(8);
      s.CurY = R.S32(12);
      if (FInPath && Apply()) cairo_move_to(C, s.CurX, s.CurY);
      break;
    case EMR_LINETO:
      if (Apply()) {
        if (!FInPath) cairo_new_path(C);
        if (!FInPath || !cairo_has_current_point(C)) cairo_move_to(C, s.CurX, s.CurY);
        s.CurX = R.S32(8);
        s.CurY = R.S32(12);
        cairo_line_to(C, s.CurX, s.CurY);
        Figure(false);
      }
      break;
    case EMR_RECTANGLE:
      if (Apply()) {
        if (!FInPath) cairo_new_path(C);
        const double l = R.S32(8), t = R.S32(12), r = R.S32(16), b = R.S32(20);
        cairo_rectangle(C, l, t, r - l, b - t);
        Figure(true);
      }
      break;
    case EMR_ROUNDRECT: {
      double l = R.S32(8), t = R.S32(12), r = R.S32(16), b = R.S32(20);
      if (l > r) std::swap(l, r);
      if (t > b) std::swap(t, b);
      const double rx = std::min(std::fabs(double(R.S32(24))) / 2, (r - l) / 2);
      const double ry = std::min(std::fabs(double(R.S32(28))) / 2, (b - t) / 2);
      if (!Apply()) break;
      if (!FInPath) cairo_new_path(C);
      if (rx <= 0 || ry <= 0) {
        cairo_rectangle(C, l, t, r - l, b - t);
      } else {
        const double pi = std::numbers::pi;
        auto corner = [&](double cx, double cy, double a) {
          cairo_save(C);
          cairo_translate(C, cx, cy);
          cairo_scale(C, rx, ry);
          if (Sane(C)) cairo_arc(C, 0, 0, 1, a, a + pi / 2);
          cairo_restore(C);
        };
        cairo_new_sub_path(C);
        corner(r - rx, t + ry, -pi / 2);
        corner(r - rx, b - ry, 0);
        corner(l + rx, b - ry, pi / 2);
        corner(l + rx, t + ry, pi);
        cairo_close_path(C);
      }
      Figure(true);
      break;
    }
    case EMR_ELLIPSE:
    case EMR_ARC:
    case EMR_ARCTO:
    case EMR_CHORD:
    case EMR_PIE:
      ArcLike(R);
      break;
    case EMR_POLYDRAW:
    case EMR_POLYDRAW16: {
      const uint32_t n = R.U32(24);
      const bool small = type == EMR_POLYDRAW16;
      const TPoints p = PointsAt(R, 28, n, small);
      const uint8_t *types = R.Bytes(28 + size_t(n) * (small ? 4 : 8), n, 1);
      if (n == 0 || !Apply()) break;
      if (!FInPath) cairo_new_path(C);
      if (!cairo_has_current_point(C)) cairo_move_to(C, s.CurX, s.CurY);
      for (uint32_t i = 0; i < n; ++i) {
        const uint8_t t = types[i] & 6;
        uint32_t last = i;
        if (t == 6) {
          cairo_move_to(C, p.X(i), p.Y(i));
          continue;
        }
        if (t == 2) {
          cairo_line_to(C, p.X(i), p.Y(i));
        } else if (t == 4 && i + 2 < n) {
          cairo_curve_to(C, p.X(i), p.Y(i), p.X(i + 1), p.Y(i + 1), p.X(i + 2), p.Y(i + 2));
          last = i += 2;
        } else {
          break;
        }
        if (types[last] & 1) cairo_close_path(C);
      }
      s.CurX = p.X(n - 1);
      s.CurY = p.Y(n - 1);
      Figure(false);
      break;
    }
    case EMR_BEGINPATH:
      cairo_new_path(C);
      FInPath = true;
      break;
    case EMR_ENDPATH:
      if (!FInPath) break;
      FInPath = false;
      if (FPath) cairo_path_destroy(FPath);
      // Kept in device units, so that later mapping changes do not move it.
      cairo_identity_matrix(C);
      FPath = cairo_copy_path(C);
      cairo_new_path(C);
      break;
    case EMR_CLOSEFIGURE:
      if (FInPath) cairo_close_path(C);
      break;
    case EMR_ABORTPATH:
      FInPath = false;
      cairo_new_path(C);
      if (FPath) cairo_path_destroy(FPath);
      FPath = nullptr;
      break;
    case EMR_FILLPATH:
    case EMR_STROKEPATH:
    case EMR_STROKEANDFILLPATH:
    case EmrSelectClipPath: {
      if (!FPath || FPath->status != CAIRO_STATUS_SUCCESS || !Apply()) break;
      // Only the clip modes that narrow or replace the clip.
      const int32_t clipMode = type == EmrSelectClipPath ? R.S32(8) : 0;
      if (clipMode == 5) {
        cairo_reset_clip(C);
        BaseClip();
      }
      cairo_identity_matrix(C);
      cairo_new_path(C);
      cairo_append_path(C, FPath);
      cairo_path_destroy(FPath);
      FPath = nullptr;
      if (type == EmrSelectClipPath) {
        if (clipMode == 1 || clipMode == 5) {
          cairo_set_fill_rule(C, s.PolyFillMode == 2 ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
          cairo_clip(C);
        }
        cairo_new_path(C);
        break;
      }
      // The pen's width follows the mapping in force.
      Apply();
      if (type == EMR_FILLPATH) {
        Fill();
        cairo_new_path(C);
      } else {
        FillAndStroke(type == EMR_STROKEANDFILLPATH);
      }
      break;
    }
    case EMR_INTERSECTCLIPRECT:
      if (Apply()) {
        cairo_new_path(C);
        cairo_rectangle(C, R.S32(8), R.S32(12), double(R.S32(16)) - R.S32(8), double(R.S32(20)) - R.S32(12));
        cairo_clip(C);
      }
      break;
    case EmrExcludeClipRect:
      if (Apply()) {
        double x1, y1, x2, y2;
        cairo_clip_extents(C, &x1, &y1, &x2, &y2);
        cairo_new_path(C);
        cairo_rectangle(C, x1, y1, x2 - x1, y2 - y1);
        cairo_rectangle(C, R.S32(8), R.S32(12), double(R.S32(16)) - R.S32(8), double(R.S32(20)) - R.S32(12));
        cairo_set_fill_rule(C, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_clip(C);
      }
      break;
    case EMR_EXTSELECTCLIPRGN:
      ClipRects(R, 16, R.U32(8), R.S32(12));
      break;
    case EMR_SETMETARGN:
      break;
    case EMR_SAVEDC:
      SaveDC();
      break;
    case EMR_RESTOREDC:
      RestoreDC(R.S32(8));
      break;
    case EMR_SETWORLDTRANSFORM:
    case EMR_MODIFYWORLDTRANSFORM: {
      cairo_matrix_t x;
      cairo_matrix_init(&x, R.F32(8), R.F32(12), R.F32(16), R.F32(20), R.F32(24), R.F32(28));
      // A transform that is not a number, or out of all proportion, is not applied.
      if (!Finite(x)) break;
      const int32_t mode = type == EMR_SETWORLDTRANSFORM ? 4 : R.S32(32);
      if (mode == 1)
        cairo_matrix_init_identity(&s.World);
      else if (mode == 2)
        cairo_matrix_multiply(&s.World, &x, &s.World);
      else if (mode == 3)
        cairo_matrix_multiply(&s.World, &s.World, &x);
      else if (mode == 4)
        s.World = x;
      break;
    }
    case EMR_SELECTOBJECT:
      Select(R.U32(8));
      break;
    case EMR_CREATEPEN:
    case EMR_EXTCREATEPEN:
    case EMR_CREATEBRUSHINDIRECT:
    case EMR_EXTCREATEFONTINDIRECTW:
    case EMR_DELETEOBJECT:
      FObjects.Record(R);
      break;
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW:
      Text(R, type == EMR_EXTTEXTOUTW);
      break;
    case EMR_BITBLT:
    case EMR_STRETCHBLT: {
      const double x = R.S32(24), y = R.S32(28), w = R.S32(32), h = R.S32(36);
      const uint32_t rop = R.U32(40);
      const uint32_t offBmi = R.U32(84), cbBmi = R.U32(88), offBits = R.U32(92), cbBits = R.U32(96);
      if (cbBmi && cbBits) {
        // The source transform only moves and scales the source rectangle.
        const double sx = R.S32(44) + double(R.F32(68)), sy = R.S32(48) + double(R.F32(72));
        const double cx = type == EMR_STRETCHBLT ? R.S32(100) : w, cy = type == EMR_STRETCHBLT ? R.S32(104) : h;
        auto i32 = [](double v) { return static_cast<int32_t>(std::clamp(std::trunc(v), -2e9, 2e9)); };
        Bitmap(R, x, y, w, h, i32(sx), i32(sy), i32(cx * R.F32(52)), i32(cy * R.F32(64)), offBmi, cbBmi, offBits,
               cbBits);
      } else if ((rop == 0xF00021 && !s.Sel.Brush.Null) || rop == 0x42 || rop == 0xFF0062) {
        // A pattern, black or white fill of the destination.
        if (!Apply()) break;
        cairo_new_path(C);
        cairo_rectangle(C, x, y, w, h);
        SetColor(C, rop == 0x42 ? 0 : rop == 0xFF0062 ? 0xFFFFFF : s.Sel.Brush.Color);
        cairo_fill(C);
      }
      break;
    }
    case EmrAlphaBlend:
    case EMR_TRANSPARENTBLT: {
      const uint32_t offBmi = R.U32(84), cbBmi = R.U32(88), offBits = R.U32(92), cbBits = R.U32(96);
      if (!cbBmi || !cbBits) break;
      // Alpha blending: the blend function's constant alpha, negative when the source has alpha of
      // its own; a transparent blit: its colour key.
      const uint32_t how = R.U32(40);
      const bool alpha = type == EmrAlphaBlend;
      const double constant = ((how >> 16) & 0xFF) / 255.0 * ((how >> 24) & 1 ? -1 : 1);
      Bitmap(R, R.S32(24), R.S32(28), R.S32(32), R.S32(36), R.S32(44), R.S32(48), R.S32(100), R.S32(104), offBmi, cbBmi,
             offBits, cbBits, alpha ? constant : 1, alpha ? -1 : int64_t(how & 0xFFFFFF));
      break;
    }
    case EMR_STRETCHDIBITS: {
      const uint32_t offBmi = R.U32(48), cbBmi = R.U32(52), offBits = R.U32(56), cbBits = R.U32(60);
      if (cbBmi && cbBits)
        Bitmap(R, R.S32(24), R.S32(28), R.S32(72), R.S32(76), R.S32(32), R.S32(36), R.S32(40), R.S32(44), offBmi, cbBmi,
               offBits, cbBits);
      break;
    }
    case EMR_GRADIENTFILL:
      Gradient(R);
      break;
    case EMR_FILLRGN:
      // The region's rectangles, in the brush of the record.
      if (const TKDNEmfObject *o = FObjects.Find(R.U32(28));
          o && o->Kind == TKDNEmfObject::okBrush && !o->Brush.Null && Apply()) {
        const uint32_t n = R.U32(32 + 8);
        const uint8_t *rects = R.Bytes(32 + 32, n, 16);
        cairo_new_path(C);
        for (uint32_t i = 0; i < n; ++i) {
          const uint8_t *q = rects + 16 * size_t(i);
          const double l = static_cast<int32_t>(KDNGetU32LE(q)), t = static_cast<int32_t>(KDNGetU32LE(q + 4));
          cairo_rectangle(C, l, t, static_cast<int32_t>(KDNGetU32LE(q + 8)) - l,
                          static_cast<int32_t>(KDNGetU32LE(q + 12)) - t);
        }
        SetColor(C, o->Brush.Color);
        cairo_fill(C);
      }
      break;
    default:
      // Records that change nothing on a raster picture, and unknown ones.
      break;
  }
}

}  // namespace

void KDNPlayEmf(cairo_t *ACtx, const uint8_t *AData, size_t ASize, double AX, double AY, double AW, double AH) {
  TKDNEmfReader reader(AData, ASize);
  if (!ACtx || cairo_status(ACtx) != CAIRO_STATUS_SUCCESS || !(AW > 0 && AH > 0)) return;
  TPlayer player(ACtx, reader, AX, AY, AW, AH);
  try {
    TKDNEmfRecord r;
    while (reader.Next(r)) player.Record(r);
  } catch (...) {
    player.Finish();
    throw;
  }
  player.Finish();
}

}  // namespace kdn
