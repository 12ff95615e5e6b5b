// The replay of an enhanced metafile's records onto the PDF canvas.
#include "PDF/KDNPdfMetafile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gdi/KDNDIBitmap.h"
#include "gdi/KDNEmfReader.h"
#include "gdi/KDNFontsLinux.h"
#include "gdi/KDNImageCodecs.h"
#include "rtl/CodePages.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

TPdfRectI RectAt(const TKDNEmfRecord &R, size_t AOffset) {
  return {R.S32(AOffset), R.S32(AOffset + 4), R.S32(AOffset + 8), R.S32(AOffset + 12)};
}

TPdfXForm XFormAt(const TKDNEmfRecord &R, size_t AOffset) {
  return {R.F32(AOffset),      R.F32(AOffset + 4),  R.F32(AOffset + 8),
          R.F32(AOffset + 12), R.F32(AOffset + 16), R.F32(AOffset + 20)};
}

// a first, then b.
TPdfXForm Multiply(const TPdfXForm &a, const TPdfXForm &b) {
  return {a.eM11 * b.eM11 + a.eM12 * b.eM21,       a.eM11 * b.eM12 + a.eM12 * b.eM22,
          a.eM21 * b.eM11 + a.eM22 * b.eM21,       a.eM21 * b.eM12 + a.eM22 * b.eM22,
          a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx, a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy};
}

TPdfLogFont LogFontAt(const TKDNEmfRecord &R, size_t AOffset) {
  const uint8_t *p = R.Bytes(AOffset, 1, KDNLogFontSize);
  TPdfLogFont f;
  f.Height = static_cast<Integer>(KDNGetU32LE(p));
  f.Width = static_cast<Integer>(KDNGetU32LE(p + 4));
  f.Escapement = static_cast<Integer>(KDNGetU32LE(p + 8));
  f.Orientation = static_cast<Integer>(KDNGetU32LE(p + 12));
  f.Weight = static_cast<Integer>(KDNGetU32LE(p + 16));
  f.Italic = p[20];
  f.Underline = p[21];
  f.StrikeOut = p[22];
  f.CharSet = p[23];
  f.OutPrecision = p[24];
  f.ClipPrecision = p[25];
  f.Quality = p[26];
  f.PitchAndFamily = p[27];
  for (int i = 0; i < 32; ++i) f.FaceName[i] = KDNGetU16LE(p + 28 + 2 * i);
  f.FaceName[31] = 0;
  return f;
}

String FaceNameOf(const TPdfLogFont &F) {
  String s;
  for (int i = 0; i < 32 && F.FaceName[i]; ++i) s += F.FaceName[i];
  return s;
}

// Points of 32 or 16 bits.
struct TPointReader {
  const uint8_t *P;
  bool Short;
  TPdfPointI operator[](size_t i) const {
    if (Short) return {int16_t(KDNGetU16LE(P + 4 * i)), int16_t(KDNGetU16LE(P + 4 * i + 2))};
    return {static_cast<Integer>(KDNGetU32LE(P + 8 * i)), static_cast<Integer>(KDNGetU32LE(P + 8 * i + 4))};
  }
};

TPointReader PointsAt(const TKDNEmfRecord &R, size_t AOffset, uint32_t ACount, bool AShort) {
  return {R.Bytes(AOffset, ACount, AShort ? 4 : 8), AShort};
}

bool Is16(uint32_t AType) {
  return AType >= EMR_POLYBEZIER16 && AType <= EMR_POLYDRAW16;
}

// Clamps a value read from a file into what a 32-bit integer holds.
Integer Clamp32(double v) {
  if (!(v == v)) return 0;
  return static_cast<Integer>(std::clamp(v, -2147483648.0, 2147483647.0));
}

}  // namespace

// ---- TPdfEnum

TPdfEnum::TPdfEnum(TPdfCanvas *ACanvas) : Canvas(ACanvas) {
  FDC[0] = TPdfEnumState{};
}

void TPdfEnum::SetStrokeColor(Integer AValue) {
  if (AValue == fStrokeColor) return;
  fStrokeColor = AValue;
  Canvas->SetRGBStrokeColor(AValue);
}

void TPdfEnum::SetFillColor(Integer AValue) {
  if (AValue == fFillColor) return;
  fFillColor = AValue;
  Canvas->SetRGBFillColor(AValue);
}

void TPdfEnum::NewPathKeep() {
  // An "n" that starts a fresh figure does not open a path bracket.
  const bool open = Canvas->NewPathOpen();
  Canvas->NewPath();
  Canvas->SetNewPathOpen(open);
}

void TPdfEnum::SaveDC() {
  // A save beyond the stack's depth is ignored.
  if (nDC + 1 >= MaxStates) return;
  FDC[nDC + 1] = FDC[nDC];
  ++nDC;
}

void TPdfEnum::RestoreDC(int32_t ARelative) {
  // As on screen: a restore without a saved state does nothing, one further back than the
  // first save goes back to the start.
  nDC -= KDNEmfRestoreLevels(ARelative, nDC);
}

void TPdfEnum::NeedPen() {
  TPdfEnumState &s = DC();
  if (s.pen.Null) {
    fStrokeColor = -1;
    fPenStyle = -1;
    fPenWidth = -1;
    return;
  }
  SetStrokeColor(s.pen.Color);
  if (Integer(s.pen.Style) != fPenStyle) {
    switch (s.pen.Style & 0xF) {
      case 1:
        Canvas->SetDash({4, 4}, 0);
        break;
      case 2:
        Canvas->SetDash({1, 1}, 0);
        break;
      case 3:
        Canvas->SetDash({4, 1, 1, 1}, 0);
        break;
      case 4:
        Canvas->SetDash({4, 1, 1, 1, 1, 1}, 0);
        break;
      default:
        Canvas->SetDash({}, 0);
    }
    switch (s.pen.Style & 0xF00) {
      case 0x100:
        Canvas->SetLineCap(lcProjectingSquareEnd);
        break;
      case 0x200:
        Canvas->SetLineCap(lcButt_End);
        break;
      default:
        Canvas->SetLineCap(lcRound_End);
    }
    fPenStyle = Integer(s.pen.Style);
  }
  if (Canvas->FWorldFactorX * s.pen.Width * Canvas->FDevScaleX != fPenWidth) {
    fPenWidth = Canvas->FWorldFactorX * (s.pen.Width == 0 ? 1 : s.pen.Width) * Canvas->FDevScaleX;
    Canvas->SetLineWidth(fPenWidth * Canvas->FFactorX);
  }
}

void TPdfEnum::NeedBrushAndPen() {
  if (fInLined) {
    fInLined = false;
    Canvas->Stroke();
  }
  NeedPen();
  if (!DC().brush.Null) SetFillColor(DC().brush.Color);
}

void TPdfEnum::FlushPenBrush() {
  const TPdfEnumState &s = DC();
  if (s.brush.Null) {
    if (s.pen.Null)
      NewPathKeep();
    else
      Canvas->Stroke();
  } else if (s.pen.Null) {
    Canvas->Fill();
  } else {
    Canvas->FillStroke();
  }
}

void TPdfEnum::FinishFigure() {
  DC().moved = false;
  if (!Canvas->NewPathOpen()) {
    if (DC().pen.Null)
      NewPathKeep();
    else
      Canvas->Stroke();
  }
}

void TPdfEnum::PenChanging(bool AWouldChange) {
  if (fInLined && AWouldChange) {
    fInLined = false;
    if (!DC().pen.Null) Canvas->Stroke();
  }
}

void TPdfEnum::SelectObjectFromIndex(uint32_t iObject) {
  TPdfEnumState &s = DC();
  TKDNEmfSelection sel;
  sel.Pen = s.pen;
  sel.Brush = s.brush;
  switch (fObjects.Select(iObject, sel)) {
    case TKDNEmfObject::okPen:
      PenChanging(!(sel.Pen == s.pen));
      s.pen = sel.Pen;
      break;
    case TKDNEmfObject::okBrush:
      s.brush = sel.Brush;
      break;
    case TKDNEmfObject::okFont: {
      s.font = TPdfLogFont{};
      s.font.Height = sel.Font.Height;
      s.font.Width = sel.Font.Width;
      s.font.Escapement = sel.Font.Escapement;
      s.font.Orientation = sel.Font.Orientation;
      s.font.Weight = sel.Font.Weight;
      s.font.Italic = sel.Font.Italic;
      s.font.Underline = sel.Font.Underline;
      s.font.StrikeOut = sel.Font.StrikeOut;
      s.font.CharSet = sel.Font.CharSet;
      s.font.PitchAndFamily = sel.Font.PitchAndFamily;
      for (size_t i = 0; i < 31 && i < sel.Font.FaceName.size(); ++i) s.font.FaceName[i] = sel.Font.FaceName[i];
      const bool stock = (iObject & KDN_STOCK) != 0;
      s.fontSpec = !stock && iObject < fFontSpecs.size() ? fFontSpecs[iObject] : TFontSpec{};
      break;
    }
    default:
      break;
  }
}

void TPdfEnum::ScaleMatrix(const TPdfXForm *Custom, Integer iMode) {
  // A transform that is not a number, or out of all proportion, is not applied.
  if (Custom)
    for (float v : {Custom->eM11, Custom->eM12, Custom->eM21, Custom->eM22, Custom->eDx, Custom->eDy})
      if (!(std::fabs(v) <= 1e7f)) {
        Custom = nullptr;
        break;
      }
  if (fInLined) {
    fInLined = false;
    if (!DC().pen.Null) Canvas->Stroke();
  }
  TPdfEnumState &s = DC();
  Canvas->FViewSize = s.ViewportExt;
  Canvas->FViewOrg = s.ViewportOrg;
  Canvas->FWinSize = s.WindowExt;
  Canvas->FWinOrg = s.WindowOrg;
  const Integer px = Canvas->FPrinterPxPerInch.X, py = Canvas->FPrinterPxPerInch.Y;
  const Integer ex = s.WindowExt.cx, ey = s.WindowExt.cy;
  auto metric = [&](Integer mul) {
    Canvas->FViewSize = {px, -py};
    Canvas->FWinSize = {Clamp32(double(mul) * ex), Clamp32(double(mul) * ey)};
  };
  auto english = [&](Integer mul) {
    Canvas->FViewSize = {px, -py};
    Canvas->FWinSize = {Clamp32(double(mul) * ex / 254.0), Clamp32(double(mul) * ey / 254.0)};
  };
  switch (s.MapMode) {
    case 1:
      Canvas->FViewSize = {1, 1};
      Canvas->FWinSize = {1, 1};
      break;
    case 2:
      metric(10);
      break;
    case 3:
      metric(100);
      break;
    case 4:
      english(1000);
      break;
    case 5:
      english(10000);
      break;
    case 6:
      english(14400);
      break;
    case 7: {
      metric(10);
      TPdfSizeI &v = Canvas->FViewSize;
      const TPdfSizeI &w = Canvas->FWinSize;
      if (w.cx != 0 && w.cy != 0 && v.cx != 0 && v.cy != 0) {
        const double rx = std::fabs(double(v.cx) / w.cx), ry = std::fabs(double(v.cy) / w.cy);
        auto fix = [](Integer &val, double r) {
          const Integer before = val;
          val = Clamp32(std::trunc(val * r + 0.5));
          if (val == 0) val = before < 0 ? -1 : 1;
        };
        if (rx > ry)
          fix(v.cx, ry / rx);
        else
          fix(v.cy, rx / ry);
      }
      break;
    }
    default:
      break;
  }
  Canvas->FFactorX =
      Canvas->FWinSize.cx != 0 ? static_cast<float>(std::fabs(double(Canvas->FViewSize.cx) / Canvas->FWinSize.cx)) : 1;
  Canvas->FFactorY =
      Canvas->FWinSize.cy != 0 ? static_cast<float>(std::fabs(double(Canvas->FViewSize.cy) / Canvas->FWinSize.cy)) : 1;
  if (Custom) {
    switch (iMode) {
      case 1:
        s.transform = TPdfXForm{};
        break;
      case 2:
        s.transform = Multiply(*Custom, s.transform);
        break;
      case 3:
        s.transform = Multiply(s.transform, *Custom);
        break;
      case 4:
        s.transform = *Custom;
        break;
      default:
        break;
    }
  }
  // The factors follow the transform in force: after a multiplying record that is the product,
  // not the record's own matrix (a scale by 1/16 and back by 16 must leave the factors at 1).
  const TPdfXForm &m = s.transform;
  if (m.eM11 > 0 && m.eM22 > 0 && m.eM12 == 0 && m.eM21 == 0) {
    Canvas->FWorldFactorX = m.eM11;
    Canvas->FWorldFactorY = m.eM22;
    Canvas->FWorldOffsetX = s.transform.eDx;
    Canvas->FWorldOffsetY = s.transform.eDy;
  } else if (m.eM11 == m.eM22 && m.eM21 == -m.eM12) {
    Canvas->FAngle = static_cast<float>(std::asin(std::clamp(double(m.eM12), -1.0, 1.0)) * 57.29578);
    Canvas->FWorldCos = m.eM11;
    Canvas->FWorldSin = m.eM12;
  }
}

void TPdfEnum::HandleComment(uint8_t Kind, const uint8_t *Data, size_t Len) {
  try {
    TPdfDocument *doc = Canvas->Doc();
    // Markers only make sense on a page of the document: a form has no place to point to.
    const auto &pages = doc->RawPages();
    if (std::find(pages.begin(), pages.end(), Canvas->PageOrNil()) == pages.end()) return;
    const double top = Canvas->I2Y(DC().position.Y);
    switch (Kind) {
      case pgcOutline:
        if (Len > 1) {
          String title = Trim(UTF8ToString(std::string_view(reinterpret_cast<const char *>(Data + 1), Len - 1)));
          doc->CreateOutline(title, Data[0], top);
        }
        break;
      case pgcBookmark:
        doc->CreateBookMark(top, std::string(reinterpret_cast<const char *>(Data), Len));
        break;
      case pgcLink:
      case pgcLinkNoBorder:
        if (Len > 16) {
          TPdfRectI r{static_cast<Integer>(KDNGetU32LE(Data)), static_cast<Integer>(KDNGetU32LE(Data + 4)),
                      static_cast<Integer>(KDNGetU32LE(Data + 8)), static_cast<Integer>(KDNGetU32LE(Data + 12))};
          doc->CreateLink(Canvas->RectI(r, true), std::string(reinterpret_cast<const char *>(Data + 16), Len - 16),
                          abSolid, Kind == pgcLink ? 1 : 0);
        }
        break;
      default:
        break;
    }
  } catch (const EKDNEmfError &) {
    throw;
  } catch (const Exception &) {
    // A marker the document refuses leaves the drawing as it is.
  }
}

void TPdfEnum::CreateFont(uint32_t Handle, const TPdfLogFont &aLogFont) {
  TKDNEmfObject o;
  o.Kind = TKDNEmfObject::okFont;
  TKDNLogFont &f = o.Font;
  f.Height = aLogFont.Height;
  f.Width = aLogFont.Width;
  f.Escapement = aLogFont.Escapement;
  f.Orientation = aLogFont.Orientation;
  f.Weight = aLogFont.Weight;
  f.Italic = aLogFont.Italic != 0;
  f.Underline = aLogFont.Underline != 0;
  f.StrikeOut = aLogFont.StrikeOut != 0;
  f.CharSet = aLogFont.CharSet;
  f.PitchAndFamily = static_cast<uint8_t>((aLogFont.PitchAndFamily & 0xF0) | 0x06);
  f.FaceName = FaceNameOf(aLogFont);
  fObjects.Put(Handle, o);
  if (!fObjects.Find(Handle)) return;
  TFontSpec spec;
  spec.angle = static_cast<int16_t>((aLogFont.Orientation != 0 ? aLogFont.Orientation : aLogFont.Escapement) / 10);
  // The text metrics of the face at the font's height, in logical units.
  TKDNFontFace *face = KDNResolveFont(f.FaceName, aLogFont.Weight >= 600, aLogFont.Italic != 0);
  TKDNFontOutline m;
  double ascent = 0.8, descent = 0.2;  // of the em, when the face gives nothing
  if (face && KDNFontOutlineMetrics(face, m) && m.EmSquare > 0 && m.Ascent + m.Descent > 0) {
    ascent = double(m.Ascent) / m.EmSquare;
    descent = double(std::abs(m.Descent)) / m.EmSquare;
  }
  const double h = std::fabs(double(aLogFont.Height));
  // A height of 0 asks for the default size.
  const double em = aLogFont.Height < 0 ? h : (aLogFont.Height == 0 ? 16 : h / (ascent + descent));
  auto s16 = [](double v) { return static_cast<int16_t>(std::clamp<Int64>(RoundHalfAway(v), -32768, 32767)); };
  spec.ascent = s16(em * ascent);
  spec.descent = s16(em * descent);
  spec.cell = s16(em);
  if (fFontSpecs.size() <= Handle) fFontSpecs.resize(size_t(Handle) + 1);
  fFontSpecs[Handle] = spec;
}

void TPdfEnum::FillRectangle(const TPdfRectI &Rect, bool ResetNewPath) {
  if (DC().brush.Null) return;
  NewPathKeep();
  SetFillColor(DC().brush.Color);
  const TPdfBox b = Canvas->BoxI(Rect, true);
  Canvas->Rectangle(b.Left, b.Top, b.Width, b.Height);
  Canvas->Fill();
  if (ResetNewPath) Canvas->SetNewPathOpen(false);
}

void TPdfEnum::InitMetaRgn(const TPdfRectI &ClientRect) {
  fInitMetaRgn = Canvas->BoxI(ClientRect, true);
  DC().MetaRgn = fInitMetaRgn;
  DC().ClipRgnNull = true;
}

TPdfBox TPdfEnum::IntersectClipRect(const TPdfBox &ClpRect, const TPdfBox &CurrRect) {
  if (ClpRect.Width == 0 && ClpRect.Height == 0) return CurrRect;
  const float left = std::max(ClpRect.Left, CurrRect.Left), bottom = std::max(ClpRect.Top, CurrRect.Top);
  const float right = std::min(ClpRect.Left + ClpRect.Width, CurrRect.Left + CurrRect.Width);
  const float top = std::min(ClpRect.Top + ClpRect.Height, CurrRect.Top + CurrRect.Height);
  return {left, bottom, std::max(0.0f, right - left), std::max(0.0f, top - bottom)};
}

void TPdfEnum::SetMetaRgn() {
  TPdfEnumState &s = DC();
  if (s.ClipRgnNull) return;
  s.MetaRgn = IntersectClipRect(s.ClipRgn, s.MetaRgn);
  s.ClipRgn = TPdfBox{};
  s.ClipRgnNull = true;
}

void TPdfEnum::ExtSelectClipRgn(Integer iMode) {
  if (iMode != 5) return;
  DC().ClipRgn = DC().MetaRgn;
  DC().ClipRgnNull = false;
}

TPdfBox TPdfEnum::GetClipRect() const {
  const TPdfEnumState &s = FDC[static_cast<size_t>(nDC)];
  return s.ClipRgnNull ? s.MetaRgn : s.ClipRgn;
}

void TPdfEnum::PolyPoly(const TKDNEmfRecord &R, bool APolygon, bool A16) {
  const uint32_t nPolys = R.U32(24), total = R.U32(28);
  const uint8_t *counts = R.Bytes(32, nPolys, 4);
  const size_t pointsAt = 32 + size_t(nPolys) * 4;
  const TPointReader pts = PointsAt(R, pointsAt, total, A16);
  uint64_t sum = 0;
  for (uint32_t i = 0; i < nPolys; ++i) sum += KDNGetU32LE(counts + 4 * i);
  if (sum > total) R.Fail("more points in the figures than in the record");
  NeedBrushAndPen();
  if (!Canvas->NewPathOpen()) NewPathKeep();
  size_t k = 0;
  for (uint32_t i = 0; i < nPolys; ++i) {
    const uint32_t n = KDNGetU32LE(counts + 4 * i);
    if (n == 0) continue;
    const TPdfPointI first = pts[k];
    Canvas->MoveToI(first.X, first.Y);
    for (uint32_t j = 1; j < n; ++j) {
      const TPdfPointI p = pts[k + j];
      Canvas->LineToI(p.X, p.Y);
      DC().position = p;
    }
    if (APolygon) Canvas->LineToI(first.X, first.Y);
    k += n;
    DC().moved = false;
  }
  const TPdfEnumState &s = DC();
  if (!APolygon || s.brush.Null) {
    if (s.pen.Null)
      NewPathKeep();
    else
      Canvas->Stroke();
  } else if (s.pen.Null) {
    s.PolyFillMode == 1 ? Canvas->EoFill() : Canvas->Fill();
  } else {
    s.PolyFillMode == 1 ? Canvas->EofillStroke() : Canvas->FillStroke();
  }
}

void TPdfEnum::GradientFill(const TKDNEmfRecord &R) {
  const uint32_t nVer = R.U32(24), nTri = R.U32(28), mode = R.U32(32);
  if (nVer == 0) return;
  const uint8_t *v = R.Bytes(36, nVer, 16);
  const size_t meshAt = 36 + size_t(nVer) * 16;
  const size_t item = mode == 2 ? 12 : 8;
  const uint8_t *mesh = R.Bytes(meshAt, nTri, item);
  auto vertex = [&](uint32_t i, TPdfPointI &p) -> Integer {
    if (i >= nVer) R.Fail("gradient vertex out of range");
    const uint8_t *q = v + 16 * size_t(i);
    p = {static_cast<Integer>(KDNGetU32LE(q)), static_cast<Integer>(KDNGetU32LE(q + 4))};
    // The high bytes of the 16-bit red, green and blue.
    return q[9] | (q[11] << 8) | (q[13] << 16);
  };
  NewPathKeep();
  for (uint32_t t = 0; t < nTri; ++t) {
    const uint8_t *m = mesh + item * t;
    if (mode == 0 || mode == 1) {
      TPdfPointI a, b;
      const Integer c = vertex(KDNGetU32LE(m), a);
      vertex(KDNGetU32LE(m + 4), b);
      SetFillColor(c);
      Canvas->MoveToI(a.X, a.Y);
      Canvas->LineToI(a.X, b.Y);
      Canvas->LineToI(b.X, b.Y);
      Canvas->LineToI(b.X, a.Y);
      Canvas->Closepath();
      Canvas->Fill();
    } else if (mode == 2) {
      TPdfPointI a, b, c;
      const Integer col = vertex(KDNGetU32LE(m), a);
      vertex(KDNGetU32LE(m + 4), b);
      vertex(KDNGetU32LE(m + 8), c);
      SetFillColor(col);
      Canvas->MoveToI(a.X, a.Y);
      Canvas->LineToI(b.X, b.Y);
      Canvas->LineToI(c.X, c.Y);
      Canvas->LineToI(a.X, a.Y);
      Canvas->Closepath();
      Canvas->Fill();
    }
  }
}

void TPdfEnum::DrawBitmap(const TKDNEmfRecord &R, Integer xSrc, Integer ySrc, Integer cxSrc, Integer cySrc,
                          const TPdfXForm *SrcXForm, Integer Transparent, size_t offBmi, size_t cbBmi, size_t offBits,
                          size_t cbBits, const TPdfRectI &Dest, bool FlipY) {
  const uint8_t *bmi = R.Bytes(offBmi, cbBmi, 1);
  const uint8_t *bits = R.Bytes(offBits, cbBits, 1);
  if (cbBmi < 12) R.Fail("bitmap information cut short");
  // A bitmap file in memory, decoded by the checked decoder.
  TBytes file(14 + cbBmi + cbBits);
  file[0] = 'B';
  file[1] = 'M';
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = uint8_t(v >> (8 * i));
  };
  put(2, static_cast<uint32_t>(file.size()));
  put(10, static_cast<uint32_t>(14 + cbBmi));
  std::memcpy(file.data() + 14, bmi, cbBmi);
  if (cbBits) std::memcpy(file.data() + 14 + cbBmi, bits, cbBits);
  if (FlipY && cbBmi >= 40) {
    const uint32_t h = KDNGetU32LE(file.data() + 14 + 8);
    put(14 + 8, static_cast<uint32_t>(-static_cast<int32_t>(h)));
  }
  TKDNRasterImage img;
  try {
    img = KDNDecodeBMP(file.data(), file.size());
  } catch (const EKDNEmfError &) {
    throw;
  } catch (const Exception &e) {
    R.Fail(e.what());
  }
  // The source rectangle, moved and scaled by the source transform.
  const TPdfXForm x = SrcXForm ? *SrcXForm : TPdfXForm{};
  Integer sx = Clamp32(std::trunc(double(xSrc) + x.eDx)), sy = Clamp32(std::trunc(double(ySrc) + x.eDy));
  Integer sw = Clamp32(std::trunc(double(cxSrc) * x.eM11)), sh = Clamp32(std::trunc(double(cySrc) * x.eM22));
  if (sx < 0 || sy < 0 || sw <= 0 || sh <= 0 || sx >= img.Width || sy >= img.Height) {
    sx = 0;
    sy = 0;
    sw = img.Width;
    sh = img.Height;
  }
  sw = std::min(sw, img.Width - sx);
  sh = std::min(sh, img.Height - sy);
  TKDNDIBitmap dib(sw, sh, pf24bit);
  for (Integer yy = 0; yy < sh; ++yy)
    for (Integer xx = 0; xx < sw; ++xx) {
      // Laid on white, as on paper.
      const TKDNStraightColor c = KDNUnpackPixel(img.At(sx + xx, sy + yy));
      auto over = [&](uint8_t ch) { return uint8_t((ch * c.A + 255 * (255 - c.A) + 127) / 255); };
      dib.SetPixel(xx, yy, over(c.R) | (over(c.G) << 8) | (over(c.B) << 16));
    }
  if (Transparent != -1) dib.SetTransparentColor(Transparent < 0 ? 0xFFFFFF : Transparent);
  const TPdfBox box = Canvas->BoxI({Dest.Left, Dest.Top, Dest.Left + Dest.Right, Dest.Top + Dest.Bottom}, true);
  const TPdfBox clip = GetClipRect();
  if (clip.Width <= 0 || clip.Height <= 0)
    Canvas->Doc()->CreateOrGetImage(&dib, &box, nullptr);
  else
    Canvas->Doc()->CreateOrGetImage(&dib, &box, &clip);
  Canvas->SetNewPathOpen(false);
}

void TPdfEnum::TextOut(const TKDNEmfRecord &R, bool AWide) {
  TPdfEnumState &s = DC();
  const TPdfPointI ref{R.S32(36), R.S32(40)};
  const uint32_t nChars = R.U32(44);
  if (nChars == 0) return;
  const uint32_t offString = R.U32(48), options = R.U32(52);
  TPdfRectI rect = RectAt(R, 56);
  const uint32_t offDx = R.U32(72);
  String str;
  if (AWide) {
    const uint8_t *p = R.Bytes(offString, nChars, 2);
    str.resize(nChars);
    for (uint32_t i = 0; i < nChars; ++i) str[i] = KDNGetU16LE(p + 2 * i);
  } else {
    // 8-bit text in the system code page, within its own bytes.
    const uint8_t *p = R.Bytes(offString, nChars, 1);
    for (uint32_t i = 0; i < nChars; ++i) str += AnsiCharToChar(p[i]);
  }
  const bool glyphs = (options & 0x10) != 0;
  const float sx = Canvas->FWorldFactorX < 0 ? -1.0f : 1.0f, sy = Canvas->FWorldFactorY < 0 ? -1.0f : 1.0f;
  const double kx = std::fabs(double(Canvas->FWorldFactorX) * Canvas->FFactorX * Canvas->FDevScaleX);
  const double ky = std::fabs(double(Canvas->FWorldFactorY) * Canvas->FFactorY * Canvas->FDevScaleY);
  const double h = s.font.Height < 0 ? std::fabs(double(s.font.Height)) : std::abs(s.fontSpec.cell);
  const float size = static_cast<float>(std::clamp(h * ky, 0.0, 2000.0));
  TPdfFontStyles style;
  if (s.font.Weight >= 600) style.Include(pfsBold);
  if (s.font.Italic) style.Include(pfsItalic);
  Canvas->SetFont(StringToUTF8(FaceNameOf(s.font)), size, style);
  // Measured width in logical units.
  double m = 0;
  if (!glyphs && kx > 0) m = RoundHalfAway(Canvas->UnicodeTextWidth(str) / kx);
  TPdfCanvasRenderMetaFileTextPositioning pos = Canvas->fUseMetaFileTextPositioning;
  std::vector<Integer> adv;
  double t = m;
  const bool useAdv = offDx != 0 && (!Canvas->Doc()->UseUniscribe() || glyphs);
  if (useAdv) {
    // With the vertical-advance option every character has two entries.
    const uint32_t step = (options & 0x2000) ? 2 : 1;
    const uint8_t *p = R.Bytes(offDx, uint64_t(nChars) * step, 4);
    double sum = 0;
    adv.resize(nChars);
    for (uint32_t i = 0; i < nChars; ++i) {
      adv[i] = static_cast<Integer>(KDNGetU32LE(p + 4 * size_t(i) * step));
      sum += adv[i];
    }
    if (double(R.S32(16)) - R.S32(8) > sum)
      adv.clear();
    else
      t = sum;
  }
  if (adv.empty()) {
    t = m;
    if (pos == tpExactTextCharacterPositining) pos = tpSetTextJustification;
  }
  bool wordSpaced = false, scaled = false;
  if (m != 0) {
    const Integer blanks = static_cast<Integer>(std::count(str.begin(), str.end(), Char(32)));
    if (pos == tpSetTextJustification && (blanks == 0 || blanks > t - m)) pos = tpKerningFromAveragePosition;
    if (pos == tpExactTextCharacterPositining && s.fontSpec.angle != 0) pos = tpKerningFromAveragePosition;
    if (pos == tpSetTextJustification) {
      Canvas->SetWordSpace(static_cast<float>((t - m) * kx / blanks));
      wordSpaced = true;
    } else if (pos == tpKerningFromAveragePosition) {
      const double z = t * 100 / m;
      if (!((Canvas->fKerningHScaleBottom <= z && z <= Canvas->fKerningHScaleTop) || s.fontSpec.angle != 0)) {
        Canvas->SetHorizontalScaling(static_cast<float>(z));
        scaled = true;
      }
    }
  } else {
    pos = tpSetTextJustification;
  }
  // Alignment.
  const double W = t;
  double dx0 = 0, dy0;
  switch (s.textAlign & 6) {
    case 6:
      dx0 = t / 2;
      break;
    case 2:
      dx0 = t;
      break;
    default:
      dx0 = 0;
  }
  if ((s.textAlign & 0x18) == 0x18)
    dy0 = std::fabs(h) - std::abs(s.fontSpec.cell);
  else if ((s.textAlign & 0x18) == 8)
    dy0 = std::abs(s.fontSpec.descent);
  else
    dy0 = -std::abs(s.fontSpec.ascent);
  // The baseline sits ascent below the top; with a font of its cell height the two shifts agree.
  if (sy < 0) dy0 += std::fabs(h);
  if (sx < 0) dx0 += W;
  const TPdfPointI p0 = (s.textAlign & 1) ? s.position : ref;
  const double x0 = p0.X, y0 = p0.Y;
  // Clipping.
  bool clip = false;
  TPdfBox clipBox{};
  const TPdfCanvasRenderMetaFileTextClipping clipping = Canvas->fUseMetaFileTextClipping;
  if (clipping != tcNeverClip) {
    if (rect.Left < rect.Right && rect.Top < rect.Bottom) {
      clipBox = Canvas->BoxI(rect, true);
      clip = true;
    } else if (clipping == tcClipExplicit) {
      const TPdfRectI b = RectAt(R, 8);
      if (b.Left < b.Right && b.Top < b.Bottom) {
        clipBox = Canvas->BoxI(b, true);
        clip = true;
      }
    } else if (clipping == tcAlwaysClip && !s.ClipRgnNull) {
      clipBox = GetClipRect();
      clip = true;
    }
  }
  // Opaque background.
  const bool opaque = !s.brush.Null && s.brush.Color != 0xFFFFFF &&
                      ((options & 2) || (s.BkMode == 2 && s.BkColor == Integer(s.brush.Color)));
  TPdfRectI back =
      clip ? rect : TPdfRectI{p0.X, p0.Y, Clamp32(x0 + std::trunc(W)), Clamp32(y0 + std::fabs(double(s.font.Height)))};
  NormalizeRectI(back);
  if (clip) {
    Canvas->GSave();
    NewPathKeep();
    Canvas->Rectangle(clipBox.Left, clipBox.Top, clipBox.Width, clipBox.Height);
    Canvas->Closepath();
    Canvas->Clip();
    if (opaque)
      FillRectangle(back, false);
    else
      NewPathKeep();
    Canvas->SetNewPathOpen(false);
  } else if (opaque) {
    FillRectangle(back, true);
  }
  SetFillColor(s.textColor);
  Canvas->SetRightToLeftText((options & 0x80) != 0);
  Canvas->BeginText();
  const double angle = s.fontSpec.angle;
  const double c = std::cos(angle * 0.01745329), n = std::sin(angle * 0.01745329);
  const TPdfXForm &wt = s.transform;
  double x = x0, y = y0;
  auto plainXY = [&] {
    x = Canvas->FViewSize.cx >= 1 ? x0 - dx0 : x0 + dx0;
    y = Canvas->FViewSize.cy >= 1 ? y0 - dy0 : y0 + dy0;
  };
  if (angle != 0) {
    Canvas->SetTextMatrix(static_cast<float>(c), static_cast<float>(n), static_cast<float>(-n), static_cast<float>(c),
                          Canvas->I2X(static_cast<float>(x0 - RoundHalfAway(dx0 * c + dy0 * n))),
                          Canvas->I2Y(static_cast<float>(y0 - RoundHalfAway(dy0 * c - dx0 * n))));
  } else if (wt.eM11 == wt.eM22 && wt.eM21 == -wt.eM12 &&
             std::fabs(std::acos(std::clamp(double(wt.eM11), -1.0, 1.0))) > 0.0001) {
    const bool half = std::fabs(std::acos(std::clamp(double(wt.eM11), -1.0, 1.0)) - std::numbers::pi) <= 0.0001;
    const float k = half ? 1.0f : -1.0f;
    Canvas->SetTextMatrix(k * wt.eM11, k * wt.eM12, k * wt.eM21, k * wt.eM22,
                          Canvas->I2X(static_cast<float>(x0 * wt.eM11 + y0 * wt.eM21 + wt.eDx)),
                          Canvas->I2Y(static_cast<float>(x0 * wt.eM12 + y0 * wt.eM22 + wt.eDy)));
  } else {
    plainXY();
    Canvas->MoveTextPoint(Canvas->I2X(static_cast<float>(x)), Canvas->I2Y(static_cast<float>(y)));
  }
  if (glyphs) {
    std::vector<Word> ids(str.begin(), str.end());
    Canvas->ShowGlyphs(ids.data(), static_cast<int>(ids.size()));
  } else if (pos == tpExactTextCharacterPositining && !adv.empty()) {
    plainXY();
    for (size_t i = 0; i < str.size(); ++i) {
      Canvas->ShowText(StringView(&str[i], 1));
      if (i + 1 < str.size()) {
        x += adv[i];
        Canvas->EndText();
        Canvas->BeginText();
        Canvas->MoveTextPoint(Canvas->I2X(static_cast<float>(x)), Canvas->I2Y(static_cast<float>(y)));
      }
    }
  } else {
    Canvas->ShowText(StringView(str));
  }
  Canvas->EndText();
  if (wordSpaced) Canvas->SetWordSpace(0);
  if (scaled) Canvas->SetHorizontalScaling(100);
  // Underline and strike-out as lines.
  const double unit = double(Canvas->FWorldFactorX) * Canvas->FDevScaleX;
  for (int line = 0; line < 2 && unit != 0; ++line) {
    if (!(line == 0 ? s.font.Underline : s.font.StrikeOut)) continue;
    const double u = line == 0 ? size / 8.0 / unit : size / -3.0 / unit;
    const bool pn = s.pen.Null;
    const Integer pc = s.pen.Color, ps = s.pen.Style;
    const float pw = s.pen.Width;
    s.pen.Color = s.textColor;
    s.pen.Style = 0;
    s.pen.Null = false;
    s.pen.Width = static_cast<float>(size / 15.0 / unit);
    NeedPen();
    if (angle == 0) {
      Canvas->MoveToI(static_cast<float>(x0 - dx0), static_cast<float>(y0 - dy0 + u));
      Canvas->LineToI(static_cast<float>(x0 - dx0 + W), static_cast<float>(y0 - dy0 + u));
    } else {
      Canvas->MoveToI(static_cast<float>(x0 - dx0 * c + (u - dy0) * n),
                      static_cast<float>(y0 + (u - dy0) * c + dx0 * n));
      Canvas->LineToI(static_cast<float>(x0 + (W - dx0) * c + (u - dy0) * n),
                      static_cast<float>(y0 + (u - dy0) * c - (W - dx0) * n));
    }
    Canvas->Stroke();
    s.pen.Null = pn;
    s.pen.Color = pc;
    s.pen.Style = ps;
    s.pen.Width = pw;
    NeedPen();
  }
  if (clip) {
    Canvas->GRestore();
    fFillColor = -1;
    // The restored graphics state has the pen as it was before the clip.
    fStrokeColor = -1;
    fPenStyle = -1;
    fPenWidth = -1;
  }
  Canvas->SetNewPathOpen(false);
  if (s.textAlign & 1) s.position = {Clamp32(x0 + std::trunc(W)), p0.Y};
}

void TPdfEnum::HandleRecord(const TKDNEmfRecord &R) {
  TPdfEnumState &s = DC();
  const uint32_t type = R.Type;
  bool remap = false;
  switch (type) {
    case EMR_HEADER: {
      const uint32_t handles = R.U16(56);
      fObjects.Reset(handles);
      fFontSpecs.assign(handles, TFontSpec{});
      s.WindowOrg = {};
      s.ViewportOrg = {};
      s.MapMode = 1;
      s.PolyFillMode = 1;
      s.StretchBltMode = 3;
      s.ArcDirection = 1;
      fInitTransformMatrix = TPdfXForm{};
      const TPdfXForm id;
      ScaleMatrix(&id, 4);
      InitMetaRgn(RectAt(R, 8));
      break;
    }
    case EMR_POLYBEZIER:
    case EMR_POLYBEZIER16: {
      const uint32_t n = R.U32(24);
      const TPointReader p = PointsAt(R, 28, n, Is16(type));
      if (!s.pen.Null) NeedPen();
      if (n > 0) {
        Canvas->MoveToI(p[0].X, p[0].Y);
        for (uint32_t i = 1; i + 2 < n; i += 3)
          Canvas->CurveToCI(p[i].X, p[i].Y, p[i + 1].X, p[i + 1].Y, p[i + 2].X, p[i + 2].Y);
        s.position = p[n - 1];
      }
      FinishFigure();
      break;
    }
    case EMR_POLYGON:
    case EMR_POLYGON16:
    case EMR_POLYLINE:
    case EMR_POLYLINE16: {
      const uint32_t n = R.U32(24);
      const TPointReader p = PointsAt(R, 28, n, Is16(type));
      const bool polygon = type == EMR_POLYGON || type == EMR_POLYGON16;
      // A line needs a pen, a polygon a pen or a brush.
      if (s.pen.Null && (s.brush.Null || !polygon)) break;
      if (polygon)
        NeedBrushAndPen();
      else
        NeedPen();
      if (n > 0) {
        Canvas->MoveToI(p[0].X, p[0].Y);
        for (uint32_t i = 1; i < n; ++i) Canvas->LineToI(p[i].X, p[i].Y);
        s.position = p[n - 1];
      }
      s.moved = false;
      if (polygon) {
        Canvas->Closepath();
        FlushPenBrush();
      } else if (s.pen.Null) {
        NewPathKeep();
      } else {
        Canvas->Stroke();
      }
      break;
    }
    case EMR_POLYBEZIERTO:
    case EMR_POLYBEZIERTO16: {
      const uint32_t n = R.U32(24);
      const TPointReader p = PointsAt(R, 28, n, Is16(type));
      if (!s.pen.Null) NeedPen();
      if (!Canvas->NewPathOpen() && !s.moved) Canvas->MoveToI(s.position.X, s.position.Y);
      for (uint32_t i = 0; i + 2 < n; i += 3)
        Canvas->CurveToCI(p[i].X, p[i].Y, p[i + 1].X, p[i + 1].Y, p[i + 2].X, p[i + 2].Y);
      if (n > 0) s.position = p[n - 1];
      FinishFigure();
      break;
    }
    case EMR_POLYLINETO:
    case EMR_POLYLINETO16: {
      const uint32_t n = R.U32(24);
      const TPointReader p = PointsAt(R, 28, n, Is16(type));
      if (!s.pen.Null) NeedPen();
      if (!Canvas->NewPathOpen()) {
        NewPathKeep();
        if (!s.moved) Canvas->MoveToI(s.position.X, s.position.Y);
      }
      for (uint32_t i = 0; i < n; ++i) Canvas->LineToI(p[i].X, p[i].Y);
      if (n > 0) s.position = p[n - 1];
      FinishFigure();
      break;
    }
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYLINE16:
      PolyPoly(R, false, type == EMR_POLYPOLYLINE16);
      break;
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYGON16:
      PolyPoly(R, true, type == EMR_POLYPOLYGON16);
      break;
    case EMR_SETWINDOWEXTEX:
      s.WindowExt = {R.S32(8), R.S32(12)};
      remap = true;
      break;
    case EMR_SETWINDOWORGEX:
      s.WindowOrg = {R.S32(8), R.S32(12)};
      remap = true;
      break;
    case EMR_SETVIEWPORTEXTEX:
      s.ViewportExt = {R.S32(8), R.S32(12)};
      remap = true;
      break;
    case EMR_SETVIEWPORTORGEX:
      s.ViewportOrg = {R.S32(8), R.S32(12)};
      remap = true;
      break;
    case EMR_SETPIXELV: {
      const TPdfPointI p{R.S32(8), R.S32(12)};
      const Integer color = R.S32(16);
      if (s.pen.Width != 1) Canvas->SetLineWidth(Canvas->FWorldFactorX * Canvas->FDevScaleX * Canvas->FFactorX);
      if (color != Integer(s.pen.Color)) SetStrokeColor(color);
      s.position = p;
      Canvas->PointI(static_cast<float>(p.X), static_cast<float>(p.Y));
      Canvas->Stroke();
      s.moved = false;
      fPenWidth = -1;
      NeedPen();
      break;
    }
    case EMR_SETMAPMODE:
      s.MapMode = R.S32(8);
      remap = true;
      break;
    case EMR_SETBKMODE:
      s.BkMode = R.S32(8);
      break;
    case EMR_SETPOLYFILLMODE:
      s.PolyFillMode = R.S32(8);
      break;
    case EMR_SETSTRETCHBLTMODE:
      s.StretchBltMode = R.S32(8);
      break;
    case EMR_SETTEXTALIGN:
      s.textAlign = R.S32(8);
      break;
    case EMR_SETTEXTCOLOR:
      s.textColor = R.S32(8) & 0xFFFFFF;
      break;
    case EMR_SETBKCOLOR:
      s.BkColor = R.S32(8) & 0xFFFFFF;
      break;
    case EMR_SETARCDIRECTION:
      s.ArcDirection = R.S32(8);
      break;
    case EMR_MOVETOEX:
      s.position = {R.S32(8), R.S32(12)};
      if (Canvas->NewPathOpen()) {
        Canvas->MoveToI(s.position.X, s.position.Y);
        s.moved = true;
      } else {
        s.moved = false;
      }
      break;
    case EMR_SETMETARGN:
      SetMetaRgn();
      break;
    case EMR_INTERSECTCLIPRECT:
      s.ClipRgn = IntersectClipRect(Canvas->BoxI(RectAt(R, 8), true), s.ClipRgn);
      break;
    case EMR_SAVEDC:
      SaveDC();
      break;
    case EMR_RESTOREDC:
      RestoreDC(R.S32(8));
      remap = true;
      break;
    case EMR_SETWORLDTRANSFORM: {
      const TPdfXForm x = XFormAt(R, 8);
      ScaleMatrix(&x, 4);
      break;
    }
    case EMR_MODIFYWORLDTRANSFORM: {
      const TPdfXForm x = XFormAt(R, 8);
      ScaleMatrix(&x, R.S32(32));
      break;
    }
    case EMR_SELECTOBJECT:
      SelectObjectFromIndex(R.U32(8));
      break;
    case EMR_CREATEPEN:
    case EMR_CREATEBRUSHINDIRECT:
    case EMR_EXTCREATEPEN:
    case EMR_DELETEOBJECT:
      fObjects.Record(R);
      break;
    case EMR_ELLIPSE:
    case EMR_RECTANGLE: {
      NeedBrushAndPen();
      const TPdfBox b = Canvas->BoxI(RectAt(R, 8), true);
      if (type == EMR_ELLIPSE)
        Canvas->Ellipse(b.Left, b.Top, b.Width, b.Height);
      else
        Canvas->Rectangle(b.Left, b.Top, b.Width, b.Height);
      FlushPenBrush();
      break;
    }
    case EMR_ROUNDRECT: {
      TPdfRectI r = RectAt(R, 8);
      NormalizeRectI(r);
      NeedBrushAndPen();
      Canvas->RoundRectI(r.Left, r.Top, r.Right, r.Bottom, R.S32(24), R.S32(28));
      FlushPenBrush();
      break;
    }
    case EMR_ARC:
    case EMR_CHORD:
    case EMR_PIE:
    case EMR_ARCTO: {
      TPdfRectI r = RectAt(R, 8);
      NormalizeRectI(r);
      const TPdfPointI st{R.S32(24), R.S32(28)}, en{R.S32(32), R.S32(36)};
      const Integer cx = Clamp32((double(r.Left) + r.Right) / 2), cy = Clamp32((double(r.Top) + r.Bottom) / 2);
      const Integer w = Clamp32(double(r.Right) - r.Left), h = Clamp32(double(r.Bottom) - r.Top);
      const bool cw = s.ArcDirection == 2;
      if (type == EMR_ARC) {
        NeedPen();
        Canvas->ARCI(cx, cy, w, h, st.X, st.Y, en.X, en.Y, cw, acArc, s.position);
        Canvas->Stroke();
      } else if (type == EMR_ARCTO) {
        NeedPen();
        if (!Canvas->NewPathOpen() && !s.moved) Canvas->MoveToI(s.position.X, s.position.Y);
        Canvas->ARCI(cx, cy, w, h, st.X, st.Y, en.X, en.Y, cw, acArcTo, s.position);
        s.moved = false;
        fInLined = true;
        if (!Canvas->NewPathOpen() && !s.pen.Null) Canvas->Stroke();
      } else {
        NeedBrushAndPen();
        Canvas->ARCI(cx, cy, w, h, st.X, st.Y, en.X, en.Y, cw, type == EMR_CHORD ? acChoord : acPie, s.position);
        FlushPenBrush();
      }
      break;
    }
    case EMR_LINETO: {
      const TPdfPointI p{R.S32(8), R.S32(12)};
      NeedPen();
      if (!Canvas->NewPathOpen() && !s.moved) Canvas->MoveToI(s.position.X, s.position.Y);
      Canvas->LineToI(p.X, p.Y);
      s.position = p;
      s.moved = false;
      fInLined = true;
      if (!Canvas->NewPathOpen() && !s.pen.Null) Canvas->Stroke();
      break;
    }
    case EMR_POLYDRAW:
    case EMR_POLYDRAW16: {
      const uint32_t n = R.U32(24);
      const TPointReader p = PointsAt(R, 28, n, type == EMR_POLYDRAW16);
      const uint8_t *types = R.Bytes(28 + size_t(n) * (type == EMR_POLYDRAW16 ? 4 : 8), n, 1);
      if (n == 0) break;
      if (!s.pen.Null) NeedPen();
      for (uint32_t i = 0; i < n; ++i) {
        const uint8_t t = types[i] & ~1u;
        uint32_t last = i;
        if (t == 2) {
          Canvas->LineToI(p[i].X, p[i].Y);
        } else if (t == 4) {
          if (i + 2 >= n) break;
          Canvas->CurveToCI(p[i].X, p[i].Y, p[i + 1].X, p[i + 1].Y, p[i + 2].X, p[i + 2].Y);
          last = i + 2;
          i += 2;
        } else if (t == 6) {
          Canvas->MoveToI(p[i].X, p[i].Y);
          s.position = p[i];
          continue;
        } else {
          break;
        }
        if (types[last] & 1) {
          Canvas->LineToI(s.position.X, s.position.Y);
          s.position = p[last];
        }
      }
      s.position = p[n - 1];
      FinishFigure();
      break;
    }
    case EMR_SETMITERLIMIT: {
      const float v = R.F32(8);
      if (v > 0.1f && v < 1e6f) Canvas->SetMiterLimit(v);
      break;
    }
    case EMR_BEGINPATH:
      Canvas->NewPath();
      if (!s.moved) {
        Canvas->MoveToI(s.position.X, s.position.Y);
        s.moved = true;
      }
      break;
    case EMR_ENDPATH:
      Canvas->SetNewPathOpen(false);
      break;
    case EMR_CLOSEFIGURE:
      Canvas->Closepath();
      break;
    case EMR_FILLPATH:
      if (!s.brush.Null) {
        SetFillColor(s.brush.Color);
        Canvas->Fill();
      }
      NewPathKeep();
      Canvas->SetNewPathOpen(false);
      break;
    case EMR_STROKEANDFILLPATH:
      if (!s.brush.Null) {
        NeedPen();
        SetFillColor(s.brush.Color);
        if (s.pen.Null)
          s.PolyFillMode == 1 ? Canvas->EoFill() : Canvas->Fill();
        else
          s.PolyFillMode == 1 ? Canvas->EofillStroke() : Canvas->FillStroke();
      } else if (!s.pen.Null) {
        NeedPen();
        Canvas->Stroke();
      }
      NewPathKeep();
      Canvas->SetNewPathOpen(false);
      break;
    case EMR_STROKEPATH:
      if (!s.pen.Null) {
        NeedPen();
        Canvas->Stroke();
      }
      NewPathKeep();
      Canvas->SetNewPathOpen(false);
      break;
    case EMR_ABORTPATH:
      NewPathKeep();
      Canvas->SetNewPathOpen(false);
      break;
    case EMR_GDICOMMENT: {
      const uint32_t cb = R.U32(8);
      const uint8_t *d = R.Bytes(12, cb, 1);
      if (cb > 1) HandleComment(d[0], d + 1, cb - 1);
      break;
    }
    case EMR_FILLRGN: {
      // The region's rectangles in the record's brush, which stays unselected.
      const TKDNEmfObject *o = fObjects.Find(R.U32(28));
      if (!o || o->Kind != TKDNEmfObject::okBrush || o->Brush.Null) break;
      const uint32_t n = R.U32(32 + 8);
      R.Bytes(32 + 32, n, 16);
      const TKDNEmfBrush keep = s.brush;
      s.brush = o->Brush;
      NeedBrushAndPen();
      for (uint32_t i = 0; i < n; ++i) FillRectangle(RectAt(R, 32 + 32 + 16 * size_t(i)), false);
      s.brush = keep;
      break;
    }
    case EMR_EXTSELECTCLIPRGN:
      ExtSelectClipRgn(R.S32(12));
      break;
    case EMR_BITBLT:
    case EMR_STRETCHBLT: {
      const TPdfRectI dest{R.S32(24), R.S32(28), R.S32(32), R.S32(36)};
      const uint32_t rop = R.U32(40);
      const uint32_t offBmi = R.U32(84), cbBmi = R.U32(88), offBits = R.U32(92), cbBits = R.U32(96);
      if (cbBmi && cbBits) {
        const TPdfXForm x = XFormAt(R, 52);
        const Integer cx = type == EMR_STRETCHBLT ? R.S32(100) : dest.Right;
        const Integer cy = type == EMR_STRETCHBLT ? R.S32(104) : dest.Bottom;
        DrawBitmap(R, R.S32(44), R.S32(48), cx, cy, &x, -1, offBmi, cbBmi, offBits, cbBits, dest, false);
      } else if (rop == 0xF00021) {
        FillRectangle({dest.Left, dest.Top, dest.Left + dest.Right, dest.Top + dest.Bottom}, true);
      }
      break;
    }
    case EMR_STRETCHDIBITS: {
      const uint32_t offBmi = R.U32(48), cbBmi = R.U32(52), offBits = R.U32(56), cbBits = R.U32(60);
      if (cbBmi && cbBits) {
        const TPdfRectI dest{R.S32(24), R.S32(28), R.S32(72), R.S32(76)};
        DrawBitmap(R, R.S32(32), R.S32(36), R.S32(40), R.S32(44), nullptr, -1, offBmi, cbBmi, offBits, cbBits, dest,
                   s.transform.eM22 < 0);
      }
      break;
    }
    case EMR_TRANSPARENTBLT: {
      const uint32_t offBmi = R.U32(84), cbBmi = R.U32(88), offBits = R.U32(92), cbBits = R.U32(96);
      if (cbBmi && cbBits) {
        const TPdfRectI dest{R.S32(24), R.S32(28), R.S32(32), R.S32(36)};
        const TPdfXForm x = XFormAt(R, 52);
        DrawBitmap(R, R.S32(44), R.S32(48), R.S32(100), R.S32(104), &x, R.S32(40) & 0xFFFFFF, offBmi, cbBmi, offBits,
                   cbBits, dest, false);
      }
      break;
    }
    case EMR_EXTCREATEFONTINDIRECTW:
      CreateFont(R.U32(8), LogFontAt(R, 12));
      break;
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW:
      TextOut(R, type == EMR_EXTTEXTOUTW);
      break;
    case EMR_GRADIENTFILL:
      GradientFill(R);
      break;
    default:
      break;
  }
  if (remap) ScaleMatrix(nullptr, 0);
}

// ---- TPdfCanvas::RenderMetaFile

void TPdfCanvas::RenderMetaFile(const TBytes &MF, float ScaleX, float ScaleY, float XOff, float YOff,
                                TPdfCanvasRenderMetaFileTextPositioning TextPositioning, float KerningHScaleBottom,
                                float KerningHScaleTop, TPdfCanvasRenderMetaFileTextClipping TextClipping) {
  TKDNEmfReader reader(MF.data(), MF.size());
  Integer W = 0, H = 0;
  reader.PixelSize(FDoc ? FDoc->ScreenLogPixels() : 96, W, H);
  auto E = std::make_unique<TPdfEnum>(this);
  FOffsetXDef = XOff;
  FOffsetYDef = YOff;
  // Records are in pixels of the device the metafile was made on: scaled to screen pixels first,
  // so that a picture made at another resolution keeps its size.
  const Integer dpi = FDoc ? FDoc->ScreenLogPixels() : 96;
  FDevScaleX = static_cast<float>(ScaleX * FFactor * reader.DeviceScaleX(dpi));
  FDevScaleY = static_cast<float>(FFactor * (ScaleY != 0 ? ScaleY : ScaleX) * reader.DeviceScaleY(dpi));
  FEmfBounds = {0, 0, W, H};
  // The picture's frame may not start at the device's origin: its top left goes to the offsets.
  const double frameX = double(reader.Frame(0)) * reader.DeviceCx() / (100.0 * std::max(reader.MillimetersCx(), 1));
  const double frameY = double(reader.Frame(1)) * reader.DeviceCy() / (100.0 * std::max(reader.MillimetersCy(), 1));
  if (reader.DeviceCx() > 0 && reader.MillimetersCx() > 0) FOffsetXDef -= static_cast<float>(frameX * FDevScaleX);
  if (reader.DeviceCy() > 0 && reader.MillimetersCy() > 0) FOffsetYDef -= static_cast<float>(frameY * FDevScaleY);
  fUseMetaFileTextPositioning = TextPositioning;
  fUseMetaFileTextClipping = TextClipping;
  fKerningHScaleBottom = KerningHScaleBottom;
  fKerningHScaleTop = KerningHScaleTop;
  if (auto *gdi = dynamic_cast<TPdfPageGDI *>(FPage); gdi && gdi->FormHeight > 0)
    FPageHeightI = gdi->FormHeight;
  else
    FPageHeightI = static_cast<float>(Page()->PageHeight());
  if (FDoc) {
    TPdfPointI &res = FDoc->PrinterPxPerInch();
    if (res.X == 0 || res.Y == 0) res = CurrentPrinterRes();
    FPrinterPxPerInch = res;
  }
  E->DC().WindowExt = {W, H};
  E->DC().ViewportExt = {W, H};
  FNewPath = false;
  // The replay's graphics state ends with it: its font is chosen again inside.
  Page()->SetFont(nullptr);
  GSave();
  try {
    E->HandleRecord(reader.Header());
    TKDNEmfRecord r;
    while (reader.Next(r)) E->HandleRecord(r);
  } catch (...) {
    GRestore();
    FNewPath = false;
    Page()->SetFont(nullptr);
    throw;
  }
  GRestore();
  FNewPath = false;
  Page()->SetFont(nullptr);
}

}  // namespace kdn
