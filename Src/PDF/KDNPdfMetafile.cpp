// The replay of an enhanced metafile's records onto the PDF canvas.
#include "PDF/KDNPdfMetafile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gdi/KDNDIBitmap.h"
#include "gdi/KDNEmfReader.h"
#include "gdi/KDNFontsLinux.h"
#include "gdi/KDNImageCodecs.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

TPdfRectI RectOf(const TKDNRectI &r) {
  return {r.Left, r.Top, r.Right, r.Bottom};
}

TPdfPointI PointOf(TKDNPointI p) {
  return {p.X, p.Y};
}

TPdfXForm XFormOf(const TKDNXForm &x) {
  return {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy};
}

// Clamps a value read from a file into what a 32-bit integer holds.
Integer Clamp32(double v) {
  if (!(v == v)) return 0;
  return static_cast<Integer>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// The text metrics of a font in logical units.
TFontSpec FontSpecOf(const TKDNLogFont &f) {
  TFontSpec spec;
  // Font angles are stored in tenths of a degree and kept here in whole degrees, so 900 gives 90.
  // Escapement counts when Orientation is 0.
  spec.angle = static_cast<int16_t>((f.Orientation != 0 ? f.Orientation : f.Escapement) / 10);
  TKDNFontFace *face = KDNResolveFont(f.FaceName, f.Weight >= 600, f.Italic);
  TKDNFontOutline m;
  double ascent = 0.8, descent = 0.2;  // of the em, when the face gives nothing
  if (face && KDNFontOutlineMetrics(face, m) && m.EmSquare > 0 && m.Ascent + m.Descent > 0) {
    ascent = double(m.Ascent) / m.EmSquare;
    descent = double(std::abs(m.Descent)) / m.EmSquare;
  }
  // A negative height is the em size itself, while a positive one is the height of the whole cell
  // and is divided by ascent plus descent. With an ascent of 0.9 and a descent of 0.3 of the em, a
  // height of 12 gives an em of 10.
  const double h = std::fabs(double(f.Height));
  // A height of 0 asks for the default size.
  const double em = f.Height < 0 ? h : (f.Height == 0 ? 16 : h / (ascent + descent));
  // Heights come from the file, so the rounded metrics are clamped to 16 bits before the narrowing
  // cast.
  auto s16 = [](double v) { return static_cast<int16_t>(std::clamp<Int64>(RoundHalfAway(v), -32768, 32767)); };
  spec.ascent = s16(em * ascent);
  spec.descent = s16(em * descent);
  spec.cell = s16(em);
  return spec;
}

}  // namespace

// ---- TPdfEnum

TPdfEnum::TPdfEnum(TPdfCanvas *ACanvas) : Canvas(ACanvas) {
  FDC[0] = TPdfEnumState{};
}

// Writes the colour only when it differs from the last one written. Code that changes the stroke
// colour behind this cache, such as a GRestore, must set fStrokeColor to -1, or the next pen may
// be skipped as already in force.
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

// Ends the current path without painting it and puts the bracket flag back as it was. That flag
// tells the drawing methods whether to paint at once or to leave the figure for DrawPath, so a
// change here would alter how later records are drawn.
void TPdfEnum::NewPathKeep() {
  // An "n" that starts a fresh figure does not open a path bracket.
  const bool open = Canvas->NewPathOpen();
  Canvas->NewPath();
  Canvas->SetNewPathOpen(open);
}

// Brings the canvas up to date with the selected pen, writing just what differs from the cached
// colour, style and width. A null pen writes nothing and clears the cache, so the next real pen is
// written in full.
void TPdfEnum::NeedPen() {
  const TKDNEmfState &s = State();
  if (s.Sel.Pen.Null) {
    fStrokeColor = -1;
    fPenStyle = -1;
    fPenWidth = -1;
    return;
  }
  SetStrokeColor(s.Sel.Pen.Color);
  // The low four bits of a GDI pen style choose the dash pattern and the bits under 0xF00 the line
  // cap. A style of 0x201 gives dashes of 4 and 4 with butt ends.
  if (Integer(s.Sel.Pen.Style) != fPenStyle) {
    switch (s.Sel.Pen.Style & 0xF) {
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
    switch (s.Sel.Pen.Style & 0xF00) {
      case 0x100:
        Canvas->SetLineCap(lcProjectingSquareEnd);
        break;
      case 0x200:
        Canvas->SetLineCap(lcButt_End);
        break;
      default:
        Canvas->SetLineCap(lcRound_End);
    }
    fPenStyle = Integer(s.Sel.Pen.Style);
  }
  if (Canvas->FWorldFactorX * s.Sel.Pen.Width * Canvas->FDevScaleX != fPenWidth) {
    // Width 0 is drawn as one unit. The cached width leaves out FFactorX, which is multiplied in
    // as the width is written.
    fPenWidth = Canvas->FWorldFactorX * (s.Sel.Pen.Width == 0 ? 1 : s.Sel.Pen.Width) * Canvas->FDevScaleX;
    Canvas->SetLineWidth(fPenWidth * Canvas->FFactorX);
  }
}

void TPdfEnum::NeedBrushAndPen() {
  // LineTo and the arc-to case set fInLined. Such a run is stroked before NeedPen, because PDF
  // paints a path with the colour and width in force at the painting operator, not those in force
  // when its lines were added.
  if (fInLined) {
    fInLined = false;
    Canvas->Stroke();
  }
  NeedPen();
  if (!State().Sel.Brush.Null) SetFillColor(State().Sel.Brush.Color);
}

// Paints the finished path by what is selected. With neither pen nor brush the path still has to
// be ended, or its segments would join the next figure.
void TPdfEnum::FlushPenBrush() {
  const TKDNEmfSelection &s = State().Sel;
  if (s.Brush.Null) {
    if (s.Pen.Null)
      NewPathKeep();
    else
      Canvas->Stroke();
  } else if (s.Pen.Null) {
    Canvas->Fill();
  } else {
    Canvas->FillStroke();
  }
}

// Closes off an open figure such as a run of curves. Inside a path bracket nothing is painted,
// since the segments wait for DrawPath; outside it the figure is stroked, or dropped when the pen
// is null.
void TPdfEnum::FinishFigure() {
  DC().moved = false;
  if (!Canvas->NewPathOpen()) {
    if (State().Sel.Pen.Null)
      NewPathKeep();
    else
      Canvas->Stroke();
  }
}

// Runs after the selection has changed, so the state already holds the new object and the old one
// comes in as APrevious.
void TPdfEnum::Selected(TKDNEmfObject::TKind AKind, uint32_t AHandle, const TKDNEmfSelection &APrevious) {
  const TKDNEmfSelection &now = State().Sel;
  switch (AKind) {
    case TKDNEmfObject::okPen:
      // Lines drawn one by one are stroked with the pen they were drawn with.
      if (fInLined && !(APrevious.Pen == now.Pen)) {
        fInLined = false;
        if (!APrevious.Pen.Null) Canvas->Stroke();
      }
      break;
    case TKDNEmfObject::okFont:
      // Text takes its ascent, descent, cell size and angle from this entry, so it has to be
      // renewed with each font selection. A stock font gets the default values instead of measured
      // ones.
      DC().fontSpec = (AHandle & KDN_STOCK) ? TFontSpec{} : FontSpecOf(now.Font);
      break;
    default:
      break;
  }
}

void TPdfEnum::Saved() {
  // FI.Saved() already counts the new level here, so the new entry starts as a copy of the one
  // below it: after the first save, entry 1 is filled from entry 0.
  FDC[static_cast<size_t>(FI.Saved())] = FDC[static_cast<size_t>(FI.Saved()) - 1];
}

void TPdfEnum::Header(const TKDNEmfReader &AReader) {
  fInitTransformMatrix = TPdfXForm{};
  State().World = TKDNXForm{};
  // The mapping comes before the region, because InitMetaRgn converts the metafile's bounds
  // through the canvas, which must have its factors by then.
  MappingChanged();
  InitMetaRgn({AReader.Bounds(0), AReader.Bounds(1), AReader.Bounds(2), AReader.Bounds(3)});
}

// A given matrix goes to FI with its combining mode. Without one, just the canvas factors are
// worked out again from the state as it stands.
void TPdfEnum::ScaleMatrix(const TPdfXForm *Custom, Integer iMode) {
  if (Custom)
    FI.Transform({Custom->eM11, Custom->eM12, Custom->eM21, Custom->eM22, Custom->eDx, Custom->eDy}, iMode);
  else
    MappingChanged();
}

// Copies the window, viewport and world transform of the state to the canvas and derives the scale
// factors from them. It has to run after a change to one of these, since the canvas converts
// coordinates with its own copies. Lines still pending are stroked first, while the old mapping is
// in force.
void TPdfEnum::MappingChanged() {
  if (fInLined) {
    fInLined = false;
    if (!State().Sel.Pen.Null) Canvas->Stroke();
  }
  const TKDNEmfState &s = State();
  Canvas->FViewSize = {s.ViewportExt.X, s.ViewportExt.Y};
  Canvas->FViewOrg = PointOf(s.ViewportOrg);
  Canvas->FWinSize = {s.WindowExt.X, s.WindowExt.Y};
  Canvas->FWinOrg = PointOf(s.WindowOrg);
  const Integer px = Canvas->FPrinterPxPerInch.X, py = Canvas->FPrinterPxPerInch.Y;
  const Integer ex = s.WindowExt.X, ey = s.WindowExt.Y;
  // In the fixed-unit modes the viewport is one inch of the printer's resolution. Its height is
  // negative because y grows upwards there; the factors below drop that sign, but Text reads it to
  // decide which way to shift the baseline.
  auto metric = [&](Integer mul) {
    Canvas->FViewSize = {px, -py};
    Canvas->FWinSize = {Clamp32(double(mul) * ex), Clamp32(double(mul) * ey)};
  };
  // Works as metric does, with the extent divided by 254: a multiplier of 1000 and an extent of
  // 254 give a window of 1000.
  auto english = [&](Integer mul) {
    Canvas->FViewSize = {px, -py};
    Canvas->FWinSize = {Clamp32(double(mul) * ex / 254.0), Clamp32(double(mul) * ey / 254.0)};
  };
  // These are GDI's mapping modes, from MM_TEXT as 1 to MM_ISOTROPIC as 7. Mode 8, MM_ANISOTROPIC,
  // falls to the default and keeps the extents copied from the state above.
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
      // Isotropic mode needs one scale for both axes, so the side with the larger ratio is shrunk.
      // A viewport of 600 by -600 over a window of 1000 by 2000 has ratios 0.6 and 0.3; the width
      // becomes 300 and both factors come out as 0.3.
      if (w.cx != 0 && w.cy != 0 && v.cx != 0 && v.cy != 0) {
        const double rx = std::fabs(double(v.cx) / w.cx), ry = std::fabs(double(v.cy) / w.cy);
        auto fix = [](Integer &val, double r) {
          const Integer before = val;
          val = Clamp32(std::trunc(val * r + 0.5));
          // A side that rounds to nothing keeps one unit and its old sign, because a factor of 0
          // would collapse the drawing along that axis.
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
  // A window extent of 0 gives a factor of 1 instead of a division by zero.
  Canvas->FFactorX =
      Canvas->FWinSize.cx != 0 ? static_cast<float>(std::fabs(double(Canvas->FViewSize.cx) / Canvas->FWinSize.cx)) : 1;
  Canvas->FFactorY =
      Canvas->FWinSize.cy != 0 ? static_cast<float>(std::fabs(double(Canvas->FViewSize.cy) / Canvas->FWinSize.cy)) : 1;
  // The factors follow the transform in force: after a multiplying record that is the product,
  // not the record's own matrix (a scale by 1/16 and back by 16 must leave the factors at 1).
  const TPdfXForm m = XFormOf(s.World);
  // Positive scaling without rotation sets the factors and offsets. A pure turn is kept as an
  // angle with its cosine and sine: eM12 = 0.5 gives 30 degrees.
  if (m.eM11 > 0 && m.eM22 > 0 && m.eM12 == 0 && m.eM21 == 0) {
    Canvas->FWorldFactorX = m.eM11;
    Canvas->FWorldFactorY = m.eM22;
    Canvas->FWorldOffsetX = m.eDx;
    Canvas->FWorldOffsetY = m.eDy;
  } else if (m.eM11 == m.eM22 && m.eM21 == -m.eM12) {
    Canvas->FAngle = static_cast<float>(std::asin(std::clamp(double(m.eM12), -1.0, 1.0)) * 57.29578);
    Canvas->FWorldCos = m.eM11;
    Canvas->FWorldSin = m.eM12;
  }
}

// Turns a comment record into an outline entry, bookmark or link of the document. The current
// drawing position supplies the height on the page for outlines and bookmarks, so their place
// depends on the records replayed before the comment.
void TPdfEnum::HandleComment(uint8_t Kind, const uint8_t *Data, size_t Len) {
  try {
    TPdfDocument *doc = Canvas->Doc();
    // Markers only make sense on a page of the document: a form has no place to point to.
    const auto &pages = doc->RawPages();
    if (std::find(pages.begin(), pages.end(), Canvas->PageOrNil()) == pages.end()) return;
    const double top = Canvas->I2Y(State().Position.Y);
    switch (Kind) {
      case pgcOutline:
        // The first byte is the outline level and the rest the title in UTF-8, so a lone byte has
        // no title and is passed over.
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
        // A link starts with its rectangle as four little-endian 32-bit numbers, 16 bytes in all,
        // and the target's name follows. Data of 16 bytes or fewer has no name and gives no link.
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

// Rect holds edges, not a width and height. An unfinished path is dropped first, since it would
// otherwise be filled together with the rectangle. Passing true for ResetNewPath also closes the
// path bracket.
void TPdfEnum::FillRectangle(const TPdfRectI &Rect, bool ResetNewPath) {
  if (State().Sel.Brush.Null) return;
  NewPathKeep();
  SetFillColor(State().Sel.Brush.Color);
  const TPdfBox b = Canvas->BoxI(Rect, true);
  Canvas->Rectangle(b.Left, b.Top, b.Width, b.Height);
  Canvas->Fill();
  if (ResetNewPath) Canvas->SetNewPathOpen(false);
}

void TPdfEnum::InitMetaRgn(const TPdfRectI &ClientRect) {
  // The starting region is kept apart from the current one, so that DrawBitmap can tell whether
  // the records have narrowed it.
  fInitMetaRgn = Canvas->BoxI(ClientRect, true);
  DC().MetaRgn = fInitMetaRgn;
  DC().ClipRgnNull = true;
}

// Boxes are in page units with y growing upwards, so Top holds the lower edge. A ClpRect without
// any size means no clip and returns CurrRect. Boxes from 0 to 10 and from 6 to 16 meet in a left
// of 6 and a width of 4; where they miss each other, the size becomes 0 instead of negative.
TPdfBox TPdfEnum::IntersectClipRect(const TPdfBox &ClpRect, const TPdfBox &CurrRect) {
  if (ClpRect.Width == 0 && ClpRect.Height == 0) return CurrRect;
  const float left = std::max(ClpRect.Left, CurrRect.Left), bottom = std::max(ClpRect.Top, CurrRect.Top);
  const float right = std::min(ClpRect.Left + ClpRect.Width, CurrRect.Left + CurrRect.Width);
  const float top = std::min(ClpRect.Top + ClpRect.Height, CurrRect.Top + CurrRect.Height);
  return {left, bottom, std::max(0.0f, right - left), std::max(0.0f, top - bottom)};
}

// Folds the current clip into the meta region and then clears it, so later clips start afresh
// inside the smaller region. Without a clip there is nothing to fold in.
void TPdfEnum::SetMetaRgn() {
  TPdfEnumState &s = DC();
  if (s.ClipRgnNull) return;
  s.MetaRgn = IntersectClipRect(s.ClipRgn, s.MetaRgn);
  s.ClipRgn = TPdfBox{};
  s.ClipRgnNull = true;
}

void TPdfEnum::ExtSelectClipRgn(Integer iMode) {
  // No region is passed here, so mode 5, GDI's RGN_COPY, sets the clip to the whole meta region.
  // Other modes leave the clip as it is.
  if (iMode != 5) return;
  DC().ClipRgn = DC().MetaRgn;
  DC().ClipRgnNull = false;
}

TPdfBox TPdfEnum::GetClipRect() const {
  const TPdfEnumState &s = DC();
  return s.ClipRgnNull ? s.MetaRgn : s.ClipRgn;
}

// Draws the curve and line records. The plain kinds start at their own first point; the "To" kinds
// start at the current position, which must still be the old one when this runs.
void TPdfEnum::Poly(TKDNEmfPolyKind AKind, const TKDNEmfPoints &p) {
  const TKDNEmfState &s = State();
  const TKDNEmfPen &pen = s.Sel.Pen;
  const uint32_t n = p.Count();
  switch (AKind) {
    case epPolyBezier:
      if (!pen.Null) NeedPen();
      if (n > 0) {
        Canvas->MoveToI(p[0].X, p[0].Y);
        // Each curve takes three points after the starting one, and a cut-off group at the end is
        // left out: 7 points give two curves, 6 points give one.
        for (uint32_t i = 1; i + 2 < n; i += 3)
          Canvas->CurveToCI(p[i].X, p[i].Y, p[i + 1].X, p[i + 1].Y, p[i + 2].X, p[i + 2].Y);
      }
      FinishFigure();
      break;
    case epPolygon:
    case epPolyline: {
      const bool polygon = AKind == epPolygon;
      // A line needs a pen, a polygon a pen or a brush.
      if (pen.Null && (s.Sel.Brush.Null || !polygon)) break;
      if (polygon)
        NeedBrushAndPen();
      else
        NeedPen();
      if (n > 0) {
        Canvas->MoveToI(p[0].X, p[0].Y);
        for (uint32_t i = 1; i < n; ++i) Canvas->LineToI(p[i].X, p[i].Y);
      }
      DC().moved = false;
      if (polygon) {
        Canvas->Closepath();
        FlushPenBrush();
      } else if (pen.Null) {
        NewPathKeep();
      } else {
        Canvas->Stroke();
      }
      break;
    }
    case epPolyBezierTo:
      if (!pen.Null) NeedPen();
      // The start is written only when no path bracket is open and no move is pending; within a
      // bracket the path already has its current point.
      if (!Canvas->NewPathOpen() && !DC().moved) Canvas->MoveToI(s.Position.X, s.Position.Y);
      for (uint32_t i = 0; i + 2 < n; i += 3)
        Canvas->CurveToCI(p[i].X, p[i].Y, p[i + 1].X, p[i + 1].Y, p[i + 2].X, p[i + 2].Y);
      FinishFigure();
      break;
    case epPolylineTo:
      if (!pen.Null) NeedPen();
      if (!Canvas->NewPathOpen()) {
        NewPathKeep();
        if (!DC().moved) Canvas->MoveToI(s.Position.X, s.Position.Y);
      }
      for (uint32_t i = 0; i < n; ++i) Canvas->LineToI(p[i].X, p[i].Y);
      FinishFigure();
      break;
  }
}

// Gathers the figures into one path and paints it once, so that the fill rule sees them together
// and an inner figure can become a hole in an outer one. The counts must not add up to more than
// the points given.
void TPdfEnum::PolyPoly(bool APolygon, const std::vector<uint32_t> &ACounts, const TKDNEmfPoints &pts) {
  NeedBrushAndPen();
  if (!Canvas->NewPathOpen()) NewPathKeep();
  size_t k = 0;
  for (const uint32_t n : ACounts) {
    // An empty figure has no first point to read, and at the end of the list pts[k] would lie past
    // the last one.
    if (n == 0) continue;
    const TKDNPointI first = pts[k];
    Canvas->MoveToI(first.X, first.Y);
    for (uint32_t j = 1; j < n; ++j) Canvas->LineToI(pts[k + j].X, pts[k + j].Y);
    if (APolygon) Canvas->LineToI(first.X, first.Y);
    // k is the offset of the next figure: counts of 4 and 3 put the second figure's first point at
    // index 4.
    k += n;
    DC().moved = false;
  }
  const TKDNEmfState &s = State();
  if (!APolygon || s.Sel.Brush.Null) {
    if (s.Sel.Pen.Null)
      NewPathKeep();
    else
      Canvas->Stroke();
  } else if (s.Sel.Pen.Null) {
    // Fill mode 1 is GDI's ALTERNATE, the even-odd rule; other values use the winding rule.
    s.PolyFillMode == 1 ? Canvas->EoFill() : Canvas->Fill();
  } else {
    s.PolyFillMode == 1 ? Canvas->EofillStroke() : Canvas->FillStroke();
  }
}

// Each point has a type byte: 2 for a line, 4 for a curve point, 6 for a move, with bit 1 added to
// close the figure. Types 6, 2, 3 draw two lines and then a third back to the first point. The
// types array must hold one byte per point.
void TPdfEnum::PolyDraw(const TKDNEmfPoints &p, const uint8_t *types) {
  const uint32_t n = p.Count();
  if (!State().Sel.Pen.Null) NeedPen();
  // Where a closed figure goes back to: the current position, then each figure's start.
  TKDNPointI start = State().Position;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t t = types[i] & ~1u;
    uint32_t last = i;
    if (t == 2) {
      Canvas->LineToI(p[i].X, p[i].Y);
    } else if (t == 4) {
      // A curve needs three points. When fewer are left, reading stops and what was drawn so far
      // is still finished below.
      if (i + 2 >= n) break;
      Canvas->CurveToCI(p[i].X, p[i].Y, p[i + 1].X, p[i + 1].Y, p[i + 2].X, p[i + 2].Y);
      // The closing bit of a curve sits on its third point, so that index is remembered. Adding 2
      // to i, with the loop's own step, moves on to the point after the curve.
      last = i + 2;
      i += 2;
    } else if (t == 6) {
      Canvas->MoveToI(p[i].X, p[i].Y);
      start = p[i];
      continue;
    } else {
      break;
    }
    if (types[last] & 1) {
      Canvas->LineToI(start.X, start.Y);
      start = p[last];
    }
  }
  FinishFigure();
}

// A move is written to the canvas only inside a path bracket. Outside one it leaves moved false,
// so the next LineTo starts from the state's current position by itself.
void TPdfEnum::MoveTo(TKDNPointI APoint) {
  if (Canvas->NewPathOpen()) {
    Canvas->MoveToI(APoint.X, APoint.Y);
    DC().moved = true;
  } else {
    DC().moved = false;
  }
}

// The state's position must still be the start of the line when this runs. Outside a bracket the
// segment is stroked at once; inside one it just extends the path.
void TPdfEnum::LineTo(TKDNPointI p) {
  const TKDNEmfState &s = State();
  NeedPen();
  if (!Canvas->NewPathOpen() && !DC().moved) Canvas->MoveToI(s.Position.X, s.Position.Y);
  Canvas->LineToI(p.X, p.Y);
  DC().moved = false;
  fInLined = true;
  if (!Canvas->NewPathOpen() && !s.Sel.Pen.Null) Canvas->Stroke();
}

void TPdfEnum::Rectangle(const TKDNRectI &ABox) {
  // Colours and pen settings go out before the outline, as PDF allows no such operators between
  // the start of a path and its painting.
  NeedBrushAndPen();
  const TPdfBox b = Canvas->BoxI(RectOf(ABox), true);
  Canvas->Rectangle(b.Left, b.Top, b.Width, b.Height);
  FlushPenBrush();
}

void TPdfEnum::Ellipse(const TKDNRectI &ABox) {
  NeedBrushAndPen();
  const TPdfBox b = Canvas->BoxI(RectOf(ABox), true);
  Canvas->Ellipse(b.Left, b.Top, b.Width, b.Height);
  FlushPenBrush();
}

void TPdfEnum::RoundRect(const TKDNRectI &ABox, int32_t ACornerWidth, int32_t ACornerHeight) {
  TPdfRectI r = RectOf(ABox);
  // The corners may come in any order in the record, so they are sorted before being handed on as
  // left, top, right and bottom.
  NormalizeRectI(r);
  NeedBrushAndPen();
  Canvas->RoundRectI(r.Left, r.Top, r.Right, r.Bottom, ACornerWidth, ACornerHeight);
  FlushPenBrush();
}

void TPdfEnum::Arc(TKDNEmfArcKind AKind, const TKDNRectI &ABox, TKDNPointI st, TKDNPointI en) {
  TKDNEmfState &s = State();
  TPdfRectI r = RectOf(ABox);
  NormalizeRectI(r);
  // The sums are made in doubles, because two edges near 2000000000 would overflow 32 bits before
  // the halving.
  const Integer cx = Clamp32((double(r.Left) + r.Right) / 2), cy = Clamp32((double(r.Top) + r.Bottom) / 2);
  const Integer w = Clamp32(double(r.Right) - r.Left), h = Clamp32(double(r.Bottom) - r.Top);
  // Direction 2 is GDI's AD_CLOCKWISE.
  const bool cw = s.ArcDirection == 2;
  // Only an arc-to moves the current position.
  TPdfPointI pos = PointOf(s.Position);
  if (AKind == eaArc) {
    NeedPen();
    Canvas->ARCI(cx, cy, w, h, st.X, st.Y, en.X, en.Y, cw, acArc, pos);
    Canvas->Stroke();
  } else if (AKind == eaArcTo) {
    NeedPen();
    if (!Canvas->NewPathOpen() && !DC().moved) Canvas->MoveToI(s.Position.X, s.Position.Y);
    Canvas->ARCI(cx, cy, w, h, st.X, st.Y, en.X, en.Y, cw, acArcTo, pos);
    // ARCI receives pos and the arc-to case stores it back as the current position, from which the
    // next line or curve goes on.
    s.Position = {pos.X, pos.Y};
    DC().moved = false;
    fInLined = true;
    if (!Canvas->NewPathOpen() && !s.Sel.Pen.Null) Canvas->Stroke();
  } else {
    NeedBrushAndPen();
    Canvas->ARCI(cx, cy, w, h, st.X, st.Y, en.X, en.Y, cw, AKind == eaChord ? acChoord : acPie, pos);
    FlushPenBrush();
  }
}

// Draws the pixel as a stroked point, one unit wide and in its own colour, by borrowing the
// canvas's pen settings.
void TPdfEnum::SetPixel(TKDNPointI p, TKDNColorRef AColor) {
  const TKDNEmfPen &pen = State().Sel.Pen;
  const Integer color = Integer(AColor);
  if (pen.Width != 1) Canvas->SetLineWidth(Canvas->FWorldFactorX * Canvas->FDevScaleX * Canvas->FFactorX);
  if (color != Integer(pen.Color)) SetStrokeColor(color);
  Canvas->PointI(static_cast<float>(p.X), static_cast<float>(p.Y));
  Canvas->Stroke();
  DC().moved = false;
  // The width was written past the cache, so -1 makes NeedPen write the real pen's width again.
  // The colour went through SetStrokeColor, so the cache already knows of it.
  fPenWidth = -1;
  NeedPen();
}

void TPdfEnum::MiterLimit(float ALimit) {
  Canvas->SetMiterLimit(ALimit);
}

void TPdfEnum::BeginPath() {
  Canvas->NewPath();
  // A path with no move before it starts at the current position. Setting moved keeps a following
  // line or curve from writing that start again.
  if (!DC().moved) {
    Canvas->MoveToI(State().Position.X, State().Position.Y);
    DC().moved = true;
  }
}

void TPdfEnum::EndPath() {
  // Only the bracket flag is cleared. The path itself stays on the canvas for DrawPath to paint or
  // AbortPath to drop.
  Canvas->SetNewPathOpen(false);
}

void TPdfEnum::CloseFigure() {
  Canvas->Closepath();
}

void TPdfEnum::AbortPath() {
  NewPathKeep();
  Canvas->SetNewPathOpen(false);
}

// Paints the path built between BeginPath and EndPath. A missing pen or brush reduces the
// operation to what is left of it, possibly to nothing.
void TPdfEnum::DrawPath(TKDNEmfPathOp AOp) {
  const TKDNEmfState &s = State();
  const TKDNEmfSelection &sel = s.Sel;
  switch (AOp) {
    case eoFill:
      if (!sel.Brush.Null) {
        SetFillColor(sel.Brush.Color);
        Canvas->Fill();
      }
      break;
    case eoStrokeAndFill:
      if (!sel.Brush.Null) {
        NeedPen();
        SetFillColor(sel.Brush.Color);
        if (sel.Pen.Null)
          s.PolyFillMode == 1 ? Canvas->EoFill() : Canvas->Fill();
        else
          s.PolyFillMode == 1 ? Canvas->EofillStroke() : Canvas->FillStroke();
      } else if (!sel.Pen.Null) {
        NeedPen();
        Canvas->Stroke();
      }
      break;
    case eoStroke:
      if (!sel.Pen.Null) {
        NeedPen();
        Canvas->Stroke();
      }
      break;
  }
  // If nothing was painted above, the path is still there and has to be ended, or it would run
  // into the next figure.
  NewPathKeep();
  Canvas->SetNewPathOpen(false);
}

void TPdfEnum::IntersectClipRect(const TKDNRectI &ARect) {
  DC().ClipRgn = IntersectClipRect(Canvas->BoxI(RectOf(ARect), true), DC().ClipRgn);
}

void TPdfEnum::FillRegion(const TKDNEmfBrush &ABrush, const TKDNEmfRegion &ARegion) {
  const std::vector<TKDNRectI> rects = ARegion.Rects();
  TKDNEmfBrush &brush = State().Sel.Brush;
  const TKDNEmfBrush keep = brush;
  // FillRectangle takes its brush from the state, so the region's brush is put there for the loop
  // and the selected one is put back afterwards.
  brush = ABrush;
  NeedBrushAndPen();
  for (const TKDNRectI &r : rects) FillRectangle(RectOf(r), false);
  brush = keep;
}

void TPdfEnum::Comment(const uint8_t *AData, size_t ASize) {
  // The first byte is the kind of marker and the rest its data; a record without data after the
  // kind is ignored.
  if (ASize > 1) HandleComment(AData[0], AData + 1, ASize - 1);
}

// Fills each triangle or rectangle in one flat colour, that of its first vertex, without blending
// towards the others.
void TPdfEnum::Gradient(const TKDNEmfGradient &G) {
  // The colour of a vertex: the high bytes of its 16-bit red, green and blue.
  auto colour = [](const TKDNEmfGradient::TVertex &v) -> Integer {
    // The result has red in the lowest byte. Green already stands in the right place and needs
    // just its low byte cut off: red 0xFF00, green 0x8000 and blue 0x4000 give 0x4080FF.
    return (v.R >> 8) | (v.G & 0xFF00) | ((v.B >> 8) << 16);
  };
  NewPathKeep();
  for (uint32_t t = 0; t < G.Items(); ++t) {
    const TKDNEmfGradient::TVertex a = G.Vertex(t, 0), b = G.Vertex(t, 1);
    // Mode 2 is the triangle mode, where a third vertex exists. A rectangle is given by two
    // opposite corners, so no third one is asked for.
    const TKDNEmfGradient::TVertex c = G.Mode() == 2 ? G.Vertex(t, 2) : a;
    SetFillColor(colour(a));
    Canvas->MoveToI(a.X, a.Y);
    if (G.Mode() == 2) {
      Canvas->LineToI(b.X, b.Y);
      Canvas->LineToI(c.X, c.Y);
      Canvas->LineToI(a.X, a.Y);
    } else {
      Canvas->LineToI(a.X, b.Y);
      Canvas->LineToI(b.X, b.Y);
      Canvas->LineToI(b.X, a.Y);
    }
    Canvas->Closepath();
    Canvas->Fill();
  }
}

void TPdfEnum::Blit(const TKDNEmfBlit &b) {
  // This rectangle carries the width and height in Right and Bottom, as DrawBitmap expects.
  // FillRectangle wants edges, so the plain fill below adds them up itself.
  const TPdfRectI dest{b.X, b.Y, b.Cx, b.Cy};
  const TPdfXForm x = XFormOf(b.SrcXForm);
  switch (b.Type) {
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
      // Without a bitmap, the raster operation 0xF00021, GDI's PATCOPY, paints the area with the
      // selected brush; other operations draw nothing.
      if (b.HasBitmap())
        DrawBitmap(b, &x, -1, dest, false);
      else if (b.Rop == 0xF00021)
        FillRectangle({b.X, b.Y, Clamp32(double(b.X) + b.Cx), Clamp32(double(b.Y) + b.Cy)}, true);
      break;
    case EMR_STRETCHDIBITS:
      DrawBitmap(b, nullptr, -1, dest, State().World.eM22 < 0);
      break;
    case EMR_TRANSPARENTBLT:
      // For this record the Rop field supplies the transparent colour, of which the low 24 bits
      // are used.
      if (b.HasBitmap()) DrawBitmap(b, &x, Integer(b.Rop & 0xFFFFFF), dest, false);
      break;
    default:
      // Alpha-blended bitmaps are left out.
      break;
  }
}

// Cuts the source part out of the decoded picture, lays it on white in a 24-bit bitmap and gives
// that to the document at the destination box. Transparent is -1 for none; another negative value
// stands for white.
void TPdfEnum::DrawBitmap(const TKDNEmfBlit &B, const TPdfXForm *SrcXForm, Integer Transparent, const TPdfRectI &Dest,
                          bool FlipY) {
  TKDNRasterImage img = B.Decode();
  // Rows stored the other way up (a picture drawn under a transform that turns the page upwards).
  if (FlipY && B.CbBmi >= 40)
    for (int y = 0; y < img.Height / 2; ++y)
      std::swap_ranges(img.Pixels.begin() + std::ptrdiff_t(y) * img.Width,
                       img.Pixels.begin() + std::ptrdiff_t(y + 1) * img.Width,
                       img.Pixels.begin() + std::ptrdiff_t(img.Height - 1 - y) * img.Width);
  const Integer xSrc = B.SrcX, ySrc = B.SrcY, cxSrc = B.SrcCx, cySrc = B.SrcCy;
  // The source rectangle, moved and scaled by the source transform.
  const TPdfXForm x = SrcXForm ? *SrcXForm : TPdfXForm{};
  Integer sx = Clamp32(std::trunc(double(xSrc) + x.eDx)), sy = Clamp32(std::trunc(double(ySrc) + x.eDy));
  Integer sw = Clamp32(std::trunc(double(cxSrc) * x.eM11)), sh = Clamp32(std::trunc(double(cySrc) * x.eM22));
  // A source rectangle that is empty or starts outside the picture falls back to the whole
  // picture.
  if (sx < 0 || sy < 0 || sw <= 0 || sh <= 0 || sx >= img.Width || sy >= img.Height) {
    sx = 0;
    sy = 0;
    sw = img.Width;
    sh = img.Height;
  }
  // The part is cut at the picture's edge, so that At is not asked for pixels beyond it: a width
  // of 50 from column 80 of a picture 100 wide becomes 20.
  sw = std::min(sw, img.Width - sx);
  sh = std::min(sh, img.Height - sy);
  TKDNDIBitmap dib(sw, sh, pf24bit);
  for (Integer yy = 0; yy < sh; ++yy)
    for (Integer xx = 0; xx < sw; ++xx) {
      // Laid on white, as on paper.
      const TKDNStraightColor c = KDNUnpackPixel(img.At(sx + xx, sy + yy));
      // Blends the channel with white by its alpha, and the 127 rounds the division. Black at
      // alpha 128 gives 127, and alpha 0 gives 255.
      auto over = [&](uint8_t ch) { return uint8_t((ch * c.A + 255 * (255 - c.A) + 127) / 255); };
      dib.SetPixel(xx, yy, over(c.R) | (over(c.G) << 8) | (over(c.B) << 16));
    }
  if (Transparent != -1) dib.SetTransparentColor(Transparent < 0 ? 0xFFFFFF : Transparent);
  const TPdfBox box = Canvas->BoxI(
      {Dest.Left, Dest.Top, Clamp32(double(Dest.Left) + Dest.Right), Clamp32(double(Dest.Top) + Dest.Bottom)}, true);
  // Only a clip the records chose: the picture's own bounds, in whole units, would cut its edges
  // off, and the form ends at them anyway.
  const TPdfEnumState &dc = DC();
  const bool chosen = !dc.ClipRgnNull || dc.MetaRgn.Left != fInitMetaRgn.Left || dc.MetaRgn.Top != fInitMetaRgn.Top ||
                      dc.MetaRgn.Width != fInitMetaRgn.Width || dc.MetaRgn.Height != fInitMetaRgn.Height;
  const TPdfBox clip = GetClipRect();
  if (!chosen || clip.Width <= 0 || clip.Height <= 0)
    Canvas->Doc()->CreateOrGetImage(&dib, &box, nullptr);
  else
    Canvas->Doc()->CreateOrGetImage(&dib, &box, &clip);
  Canvas->SetNewPathOpen(false);
}

// Draws one text record. It measures the string, picks a way to stretch it to the recorded width,
// works out the alignment shift, then clips, fills the background, shows the text and adds the
// underline and strike-out lines. Coordinates stay in logical units until the canvas converts
// them.
void TPdfEnum::Text(const TKDNEmfText &T) {
  TKDNEmfState &s = State();
  TPdfEnumState &ex = DC();
  const TPdfPointI ref = PointOf(T.Ref);
  const uint32_t nChars = static_cast<uint32_t>(T.Text.size());
  const uint32_t options = T.Options;
  TPdfRectI rect = RectOf(T.Rect);
  const String &str = T.Text;
  // Option 0x10 is GDI's ETO_GLYPH_INDEX: the text holds glyph numbers, not characters, so it
  // can't be measured as a string and m stays 0.
  const bool glyphs = (options & 0x10) != 0;
  const float sx = Canvas->FWorldFactorX < 0 ? -1.0f : 1.0f, sy = Canvas->FWorldFactorY < 0 ? -1.0f : 1.0f;
  const double kx = std::fabs(double(Canvas->FWorldFactorX) * Canvas->FFactorX * Canvas->FDevScaleX);
  const double ky = std::fabs(double(Canvas->FWorldFactorY) * Canvas->FFactorY * Canvas->FDevScaleY);
  const double h = s.Sel.Font.Height < 0 ? std::fabs(double(s.Sel.Font.Height)) : std::abs(ex.fontSpec.cell);
  const float size = static_cast<float>(std::clamp(h * ky, 0.0, 2000.0));
  TPdfFontStyles style;
  if (s.Sel.Font.Weight >= 600) style.Include(pfsBold);
  if (s.Sel.Font.Italic) style.Include(pfsItalic);
  Canvas->SetFont(StringToUTF8(s.Sel.Font.FaceName), size, style);
  // Measured width in logical units.
  double m = 0;
  if (!glyphs && kx > 0) m = RoundHalfAway(Canvas->UnicodeTextWidth(str) / kx);
  TPdfCanvasRenderMetaFileTextPositioning pos = Canvas->fUseMetaFileTextPositioning;
  std::vector<Integer> adv;
  double t = m;
  // With Uniscribe in use, the recorded advances count for glyph numbers only.
  const bool useAdv = T.HasAdvances() && (!Canvas->Doc()->UseUniscribe() || glyphs);
  if (useAdv) {
    adv = T.Advances();
    double sum = 0;
    for (uint32_t i = 0; i < nChars; ++i) sum += adv[i];
    // Advances that add up to less than the width of the bounds are dropped, and the measured
    // width is used: a sum of 150 in bounds 200 wide is not followed.
    if (double(T.Bounds.Right) - T.Bounds.Left > sum)
      adv.clear();
    else
      t = sum;
  }
  if (adv.empty()) {
    t = m;
    // Placing characters one by one needs advances, so without them the blanks take up the
    // difference.
    if (pos == tpExactTextCharacterPositining) pos = tpSetTextJustification;
  }
  bool wordSpaced = false, scaled = false;
  if (m != 0) {
    const Integer blanks = static_cast<Integer>(std::count(str.begin(), str.end(), Char(32)));
    // Spreading over blanks needs at least one blank and one unit for each. The second test also
    // catches text that must shrink, where t - m is negative, and sends it to the scaling below.
    if (pos == tpSetTextJustification && (blanks == 0 || blanks > t - m)) pos = tpKerningFromAveragePosition;
    if (pos == tpExactTextCharacterPositining && ex.fontSpec.angle != 0) pos = tpKerningFromAveragePosition;
    if (pos == tpSetTextJustification) {
      // The missing width is shared among the blanks: for m = 180, t = 200, four blanks and kx =
      // 0.5 the word space is 20 * 0.5 / 4 = 2.5.
      Canvas->SetWordSpace(static_cast<float>((t - m) * kx / blanks));
      wordSpaced = true;
    } else if (pos == tpKerningFromAveragePosition) {
      // The scaling is a percentage, so t = 200 and m = 160 give 125. Values between the two
      // kerning limits, and turned text, are left unscaled.
      const double z = t * 100 / m;
      if (!((Canvas->fKerningHScaleBottom <= z && z <= Canvas->fKerningHScaleTop) || ex.fontSpec.angle != 0)) {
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
  // These bits are GDI's TA_CENTER (6) and TA_RIGHT (2). dx0 is how far the start of the text lies
  // left of the reference point.
  switch (s.TextAlign & 6) {
    case 6:
      dx0 = t / 2;
      break;
    case 2:
      dx0 = t;
      break;
    default:
      dx0 = 0;
  }
  if ((s.TextAlign & 0x18) == 0x18)
    dy0 = std::fabs(h) - std::abs(ex.fontSpec.cell);
  else if ((s.TextAlign & 0x18) == 8)
    dy0 = std::abs(ex.fontSpec.descent);
  else
    dy0 = -std::abs(ex.fontSpec.ascent);
  // The baseline sits ascent below the top; with a font of its cell height the two shifts agree.
  if (sy < 0) dy0 += std::fabs(h);
  if (sx < 0) dx0 += W;
  // Bit 1 is GDI's TA_UPDATECP: the text starts at the current position instead of the record's
  // point, and the last line of this method moves that position on.
  const TPdfPointI p0 = (s.TextAlign & 1) ? PointOf(s.Position) : ref;
  const double x0 = p0.X, y0 = p0.Y;
  // Clipping.
  bool clip = false;
  TPdfBox clipBox{};
  const TPdfCanvasRenderMetaFileTextClipping clipping = Canvas->fUseMetaFileTextClipping;
  if (clipping != tcNeverClip) {
    // The record's own rectangle comes first. If it is empty, the explicit mode tries the text's
    // bounds, and the always mode takes the clip region when one is set.
    if (rect.Left < rect.Right && rect.Top < rect.Bottom) {
      clipBox = Canvas->BoxI(rect, true);
      clip = true;
    } else if (clipping == tcClipExplicit) {
      const TPdfRectI b = RectOf(T.Bounds);
      if (b.Left < b.Right && b.Top < b.Bottom) {
        clipBox = Canvas->BoxI(b, true);
        clip = true;
      }
    } else if (clipping == tcAlwaysClip && !ex.ClipRgnNull) {
      clipBox = GetClipRect();
      clip = true;
    }
  }
  // Opaque background.
  const bool opaque = !s.Sel.Brush.Null && s.Sel.Brush.Color != 0xFFFFFF &&
                      ((options & 2) || (s.BkMode == 2 && s.BkColor == s.Sel.Brush.Color));
  TPdfRectI back =
      clip ? rect
           : TPdfRectI{p0.X, p0.Y, Clamp32(x0 + std::trunc(W)), Clamp32(y0 + std::fabs(double(s.Sel.Font.Height)))};
  NormalizeRectI(back);
  if (clip) {
    Canvas->GSave();
    NewPathKeep();
    Canvas->Rectangle(clipBox.Left, clipBox.Top, clipBox.Width, clipBox.Height);
    Canvas->Closepath();
    // In PDF a clip takes effect with the operator that ends the path. Both branches below supply
    // it, since FillRectangle also begins with NewPathKeep, so the clipping box itself is not
    // painted.
    Canvas->Clip();
    if (opaque)
      FillRectangle(back, false);
    else
      NewPathKeep();
    Canvas->SetNewPathOpen(false);
  } else if (opaque) {
    FillRectangle(back, true);
  }
  // The background fill has changed the fill colour, so the text colour is set after it.
  SetFillColor(Integer(s.TextColor));
  Canvas->SetRightToLeftText((options & 0x80) != 0);
  Canvas->BeginText();
  const double angle = ex.fontSpec.angle;
  const double c = std::cos(angle * 0.01745329), n = std::sin(angle * 0.01745329);
  const TPdfXForm wt = XFormOf(s.World);
  double x = x0, y = y0;
  // The shifts follow the direction of the viewport axes: with a negative height, as in the metric
  // modes, dy0 is added instead of subtracted.
  auto plainXY = [&] {
    x = Canvas->FViewSize.cx >= 1 ? x0 - dx0 : x0 + dx0;
    y = Canvas->FViewSize.cy >= 1 ? y0 - dy0 : y0 + dy0;
  };
  // The alignment shift is turned along with the text. At 90 degrees with dx0 = 0 and dy0 = -13,
  // the start moves 13 units to the right of the reference point and stays at its height.
  if (angle != 0) {
    Canvas->SetTextMatrix(static_cast<float>(c), static_cast<float>(n), static_cast<float>(-n), static_cast<float>(c),
                          Canvas->I2X(static_cast<float>(x0 - RoundHalfAway(dx0 * c + dy0 * n))),
                          Canvas->I2Y(static_cast<float>(y0 - RoundHalfAway(dy0 * c - dx0 * n))));
  } else if (wt.eM11 == wt.eM22 && wt.eM21 == -wt.eM12 &&
             std::fabs(std::acos(std::clamp(double(wt.eM11), -1.0, 1.0))) > 0.0001) {
    // An arc cosine near pi, that is eM11 = -1, marks a half turn. Its matrix goes in as it
    // stands; for other turns the sign of the four coefficients is changed.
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
        // MoveTextPoint moves relative to the start of the line, so each character gets a text
        // object of its own, in which the position counts from the origin again. The advance of
        // the last character isn't needed.
        Canvas->EndText();
        Canvas->BeginText();
        Canvas->MoveTextPoint(Canvas->I2X(static_cast<float>(x)), Canvas->I2Y(static_cast<float>(y)));
      }
    }
  } else {
    Canvas->ShowText(StringView(str));
  }
  Canvas->EndText();
  // Word spacing and horizontal scaling outlive the text object in PDF, so they are put back to 0
  // and 100, or the next text would be stretched too.
  if (wordSpaced) Canvas->SetWordSpace(0);
  if (scaled) Canvas->SetHorizontalScaling(100);
  // Underline and strike-out as lines.
  const double unit = double(Canvas->FWorldFactorX) * Canvas->FDevScaleX;
  for (int line = 0; line < 2 && unit != 0; ++line) {
    if (!(line == 0 ? s.Sel.Font.Underline : s.Sel.Font.StrikeOut)) continue;
    // The offset is measured from the baseline: an eighth of the size below it for the underline,
    // a third above it for the strike-out.
    const double u = line == 0 ? size / 8.0 / unit : size / -3.0 / unit;
    TKDNEmfPen &pen = s.Sel.Pen;
    // The line is drawn by lending the state's pen the text colour and a solid style. The real pen
    // is put back after the stroke and written again by NeedPen.
    const TKDNEmfPen keep = pen;
    pen.Color = s.TextColor;
    pen.Style = 0;
    pen.Null = false;
    pen.Width = static_cast<float>(size / 15.0 / unit);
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
    pen = keep;
    NeedPen();
  }
  if (clip) {
    Canvas->GRestore();
    // GRestore also brought back the old fill colour, so the cached one no longer holds.
    fFillColor = -1;
    // The restored graphics state has the pen as it was before the clip.
    fStrokeColor = -1;
    fPenStyle = -1;
    fPenWidth = -1;
  }
  Canvas->SetNewPathOpen(false);
  // Text drawn at the current position moves it on by the width used, so that the next such record
  // continues the line.
  if (s.TextAlign & 1) s.Position = {Clamp32(x0 + std::trunc(W)), p0.Y};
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
  // A vertical scale of 0 means the same as the horizontal one.
  FDevScaleY = static_cast<float>(FFactor * (ScaleY != 0 ? ScaleY : ScaleX) * reader.DeviceScaleY(dpi));
  FEmfBounds = {0, 0, W, H};
  // The picture's frame may not start at the device's origin: its top left goes to the offsets.
  const double frameX = double(reader.Frame(0)) * reader.DeviceCx() / (100.0 * std::max(reader.MillimetersCx(), 1));
  // The frame is in hundredths of a millimetre and is turned into device pixels: 1000 on a device
  // of 1920 pixels and 480 millimetres gives 40. The lower limit of 1 avoids a division by zero,
  // and the offset is left alone below when the device size is unknown.
  const double frameY = double(reader.Frame(1)) * reader.DeviceCy() / (100.0 * std::max(reader.MillimetersCy(), 1));
  if (reader.DeviceCx() > 0 && reader.MillimetersCx() > 0) FOffsetXDef -= static_cast<float>(frameX * FDevScaleX);
  if (reader.DeviceCy() > 0 && reader.MillimetersCy() > 0) FOffsetYDef -= static_cast<float>(frameY * FDevScaleY);
  fUseMetaFileTextPositioning = TextPositioning;
  fUseMetaFileTextClipping = TextClipping;
  fKerningHScaleBottom = KerningHScaleBottom;
  fKerningHScaleTop = KerningHScaleTop;
  // A form being drawn has its own height; otherwise the height of the page is used.
  if (auto *gdi = dynamic_cast<TPdfPageGDI *>(FPage); gdi && gdi->FormHeight > 0)
    FPageHeightI = gdi->FormHeight;
  else
    FPageHeightI = static_cast<float>(Page()->PageHeightPt());
  // MappingChanged takes the viewport of the fixed-unit modes from this resolution, so a missing
  // one is filled in before the replay starts.
  if (FDoc) {
    TPdfPointI &res = FDoc->PrinterPxPerInch();
    if (res.X == 0 || res.Y == 0) res = CurrentPrinterRes();
    FPrinterPxPerInch = res;
  }
  // Window and viewport start at the same size, which gives factors of 1 until the records set
  // others. This has to stand before Play, because Header already computes the mapping.
  E->State().WindowExt = {W, H};
  E->State().ViewportExt = {W, H};
  FNewPath = false;
  // The replay's graphics state ends with it: its font is chosen again inside.
  Page()->SetFont(nullptr);
  GSave();
  try {
    E->Play(reader);
  } catch (...) {
    GRestore();
    FNewPath = false;
    Page()->SetFont(nullptr);
    throw;
  }
  GRestore();
  FNewPath = false;
  // GRestore brought back the font from before the replay, so the page's note of the last font is
  // cleared and the next text selects its font again.
  Page()->SetFont(nullptr);
}

}  // namespace kdn
