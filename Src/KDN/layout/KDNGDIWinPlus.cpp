// The smooth-drawing helper of the raster device.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "layout/KDNGDIWin.h"
#include "model/KDNDocData.h"
#include "model/KDNGraphics.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace {

// Turns drawing requests into smooth-drawing calls on the canvas handed in through SetDC, using a
// pen, a brush and fonts that stay set from one call to the next. Plain figures pass straight on
// with that state; grips, handles and labels set their own colours and leave them behind, so a
// caller sets pen and brush again before relying on them. DrawShape walks a shape's commands,
// scales their coordinates to pixels, gathers them in one path and paints it at an end command.
// Until a canvas is set, nothing is painted and TextWidth answers 0.
constexpr Cardinal kAlphaOpaque = 0xFF000000;

// The opacity as the top byte of a colour, limited to 0 .. 1 first so that it cannot overflow the
// byte: 0.2 gives 51, that is 0x33000000.
Cardinal AlphaByte(double AAlpha) {
  return static_cast<Cardinal>(Round(std::clamp(AAlpha, 0.0, 1.0) * 255)) << 24;
}

// Dash and gap lengths in turn. An empty list tells SetPen that the style brings no pattern of its
// own, and the pen's present one is then left alone.
std::vector<double> DashPattern(TKDNGrLineDashStyle ADash) {
  switch (ADash) {
    case agldsRoundDot:
      return {1, 1};
    case agldsSquareDot:
      return {3, 1};
    case agldsDash:
      return {4, 3};
    case agldsDashDot:
      return {4, 3, 1, 3};
    case agldsLongDash:
      return {8, 3};
    case agldsLongDashDot:
      return {8, 3, 1, 3};
    case agldsLongDashDotDot:
      return {8, 3, 1, 3, 1, 3};
    default:
      return {};
  }
}

// Each pair is the start and end of one stripe as fractions of the pen's width: {0, 0.5, 0.75, 1}
// is a stripe over the first half, a gap of a quarter and a stripe over the last quarter. Empty
// means no stripes to set, as in DashPattern.
std::vector<double> CompoundArray(TKDNGrCompoundLineStyle ACompound) {
  switch (ACompound) {
    case agclsDouble:
      return {0, 0.333, 0.666, 1};
    case agclsThickThin:
      return {0, 0.5, 0.75, 1};
    case agclsThinThick:
      return {0, 0.25, 0.5, 1};
    case agclsTri:
      return {0, 0.18, 0.3, 0.7, 0.82, 1};
    default:
      return {};
  }
}

}  // namespace

// FFontRect serves the boxed texts of TextRect and TextLabel and is not changed by SetFont; FFont
// serves TextOut and TextWidth until SetFont replaces it.
TKDNGDIPlusWin::TKDNGDIPlusWin(TKDNGDIWin *AGDI) : FGDI(AGDI) {
  FPen.Color = 0xFF7F7F7F;
  FPen.Width = 1;
  FFontRect = KDNResolveFont(u"Calibri", true, false);
  FFont = KDNResolveFont(u"Arial", false, false);
}

TKDNGDIPlusWin::~TKDNGDIPlusWin() = default;

// The canvas is only borrowed: the destructor does not free it, so it must outlive its use here or
// be replaced by another call.
void TKDNGDIPlusWin::SetDC(TKDNCanvasLinux *ADC) {
  FGDIP = ADC;
}

// Converts points (72 to the inch) to pixels: 10 points at 96 pixels per inch are 13.33. It runs
// at each measuring or drawing call, so a stored size follows a change of resolution.
double TKDNGDIPlusWin::FontPixels(double APoints) const {
  // Point sizes follow the surface's own resolution, not the zoom.
  return APoints * (FGDI ? FGDI->PhysicalPPIY() : 96) / 72.0;
}

void TKDNGDIPlusWin::SetPen(const Cardinal AColor, float AWidth) {
  FPen.Color = AColor;
  FPen.Width = AWidth;
}

void TKDNGDIPlusWin::SetPen(const Cardinal AColor, float AWidth, TKDNGrLineDashStyle ADash,
                            TKDNGrCompoundLineStyle ACompound) {
  SetPen(AColor, AWidth);
  // Where no pattern or array is set, the pen keeps the one it had.
  if (std::vector<double> d = DashPattern(ADash); !d.empty()) FPen.Dash = std::move(d);
  // Since neither list is ever emptied here, a solid style after a dashed one still draws dashes;
  // ClearPen in between is what removes them.
  if (std::vector<double> c = CompoundArray(ACompound); !c.empty()) FPen.Compound = std::move(c);
}

// Assigning a whole new pen also empties the dash and stripe lists, which neither form of SetPen
// can do.
void TKDNGDIPlusWin::ClearPen() {
  FPen = TKDNSmoothPen();
}

void TKDNGDIPlusWin::SetBrush(const Cardinal AColor) {
  FBrush = AColor;
}

void TKDNGDIPlusWin::SetFont(TKDNFontData *AData, Integer) {
  if (!AData) return;
  FFont = KDNResolveFont(AData->FName, AData->FBold, AData->FItalic, AData->FKindOwner);
  FFontSize = AData->FSize;
  // The top byte of the record's colour is masked off before the opaque alpha is added, so the sum
  // cannot carry and the text is opaque whatever that byte held.
  FFontBrush = (AData->FColor & 0xFFFFFF) + kAlphaOpaque;
}

void TKDNGDIPlusWin::Line(const Integer X1, const Integer Y1, const Integer X2, const Integer Y2) {
  if (FGDIP) FGDIP->SmoothLine(FPen, X1, Y1, X2, Y2);
}

void TKDNGDIPlusWin::LineF(const float X1, const float Y1, const float X2, const float Y2) {
  if (FGDIP) FGDIP->SmoothLine(FPen, X1, Y1, X2, Y2);
}

void TKDNGDIPlusWin::Rect(const double X, const double Y, const double W, const double H) {
  if (FGDIP) FGDIP->SmoothFillRect(FBrush, X, Y, W, H);
}

void TKDNGDIPlusWin::OutlineRect(const double X, const double Y, const double W, const double H) {
  if (FGDIP) FGDIP->SmoothOutlineRect(FPen, X, Y, W, H);
}

void TKDNGDIPlusWin::Ellipse(const double X, const double Y, const double W, const double H) {
  if (!FGDIP) return;
  // The fill goes first so that the outline, which straddles the edge, stays visible on top of it.
  FGDIP->SmoothFillEllipse(FBrush, X, Y, W, H);
  FGDIP->SmoothOutlineEllipse(FPen, X, Y, W, H);
}

void TKDNGDIPlusWin::RectAlpha(const double X, const double Y, const double W, const double H, const double AAlpha,
                               Cardinal AColor) {
  // AAlpha replaces any alpha that AColor carries, and the colour goes directly to the canvas, so
  // the current brush stays as it was.
  if (FGDIP) FGDIP->SmoothFillRect((AColor & 0xFFFFFF) | AlphaByte(AAlpha), X, Y, W, H);
}

void TKDNGDIPlusWin::CircleAlpha(const double X, const double Y, const double ARadius, const double AAlpha,
                                 Cardinal AColor) {
  if (FGDIP) FGDIP->SmoothFillEllipse((AColor & 0xFFFFFF) | AlphaByte(AAlpha), X, Y, ARadius, ARadius);
}

void TKDNGDIPlusWin::BrightenRect(const double ALevel, const double X1, const double Y1, const double X2,
                                  const double Y2) {
  if (!FGDIP) return;
  // Both branches reach full opacity at their end of the range and none in the middle: 0 is solid
  // black, 1 solid white, 0.25 and 0.75 give an alpha of 128.
  const double level = std::clamp(ALevel, 0.0, 1.0);
  Cardinal color;
  if (level > 0.5)
    color = 0xFFFFFF | (static_cast<Cardinal>(Round((level - 0.5) * 510)) << 24);
  else
    color = static_cast<Cardinal>(Round(255 - level * 510)) << 24;
  // At or very near 0.5 the veil is fully transparent, so the fill is skipped.
  if ((color >> 24) == 0) return;
  FGDIP->SmoothFillRect(color, X1, Y1, X2 - X1, Y2 - Y1);
}

void TKDNGDIPlusWin::DrawImage(const uint32_t *APixels, Integer AImgWidth, Integer AImgHeight, Integer AStride,
                               Integer X, Integer Y, Integer W, Integer H, Integer ASrcX, Integer ASrcY, Integer ASrcW,
                               Integer ASrcH, bool AFlipX) {
  if (FGDIP)
    FGDIP->SmoothImage(APixels, AImgWidth, AImgHeight, AStride, X, Y, W, H, ASrcX, ASrcY, ASrcW, ASrcH, AFlipX);
}

void TKDNGDIPlusWin::DrawHandle(const Integer X, const Integer Y, TKDNGraphicHandle *AHandle) {
  if (!AHandle) return;
  SetPen(0xFF7F7F7F, 2);
  SetBrush(0xFFFF00FF);
  // The 8-pixel square is centred on the handle's point, hence the 4 taken off each way.
  const double x = X + AHandle->OrigX() - 4, y = Y + AHandle->OrigY() - 4;
  Rect(x, y, 8, 8);
  OutlineRect(x, y, 8, 8);
  // The width goes back to 1 because TextRect and TextLabel frame their boxes with whatever width
  // the pen has; the colours are not put back.
  FPen.Width = 1;
}

void TKDNGDIPlusWin::DrawGrip(const Integer X, const Integer Y, PKDNGraphicGrip AGrip) {
  if (!AGrip) return;
  const Integer x = X + AGrip->OrigX, y = Y + AGrip->OrigY;
  // By default the box is 8 pixels wide and centred on the grip's point; only the small square is
  // placed otherwise.
  double bx = x - 4, by = y - 4, size = 8;
  if (AGrip->Style == aggsSmallSquare) {
    // A small square touches the grip's point from the inside of the frame instead of lying across
    // it. For a south grip at (50, 100) the box spans 47 to 53 across and 94 to 100 down; a corner
    // grip is shifted by the full 6 pixels on the sides where the frame ends.
    size = 6;
    switch (AGrip->Hit) {
      case aghN:
        bx = x - 3, by = y;
        break;
      case aghS:
        bx = x - 3, by = y - 6;
        break;
      case aghE:
        bx = x - 6, by = y - 3;
        break;
      case aghW:
        bx = x, by = y - 3;
        break;
      case aghNW:
        bx = x, by = y;
        break;
      case aghSW:
        bx = x, by = y - 6;
        break;
      case aghNE:
        bx = x - 6, by = y;
        break;
      case aghSE:
        bx = x - 6, by = y - 6;
        break;
      default:
        bx = x - 3, by = y - 3;
        break;
    }
  }
  SetPen(0xFF7F7F7F, 2);
  switch (AGrip->Style) {
    case aggsSquare:
      SetBrush(0xFFA6CAF0);
      Rect(bx, by, size, size);
      OutlineRect(bx, by, size, size);
      break;
    case aggsSmallSquare:
      SetBrush(0xFF668AB0);
      Rect(bx, by, size, size);
      break;
    case aggsRound:
      // The stem is drawn before the ellipse, so the circle covers the end of the line at its
      // centre.
      if (AGrip->Hit == aghRotate) {
        SetBrush(0xFF00FF00);
        // The stem from the object's top edge to the rotate grip.
        LineF(x, y, x, Y);
      } else {
        SetBrush(0xFFA6CAF0);
      }
      Ellipse(bx, by, size, size);
      break;
    case aggsCrop:
      SetPen(0xFF000000, 1);
      // A crop grip adds a 32-pixel line along the edge it moves: horizontal for the top and
      // bottom, vertical for the other hits. The square then covers its middle.
      if (AGrip->Hit == aghN || AGrip->Hit == aghS)
        LineF(x - 16, y, x + 16, y);
      else
        LineF(x, y - 16, x, y + 16);
      SetBrush(0xFFAF0000);
      Rect(bx, by, size, size);
      OutlineRect(bx, by, size, size);
      break;
    default:
      break;
  }
  FPen.Width = 1;
}

void TKDNGDIPlusWin::TextRect(const String &AText, const Integer X, const Integer Y, const Integer W, const Integer H) {
  if (!FGDIP) return;
  SetBrush(0xFFFFFFFF);
  Rect(X, Y, W, H);
  SetPen(0xFF000000, FPen.Width);
  OutlineRect(X, Y, W, H);
  double tw, th;
  const double px = FontPixels(FFontRectSize);
  FGDIP->SmoothTextExtent(FFontRect, px, AText, tw, th);
  // Centred across but set at the top of the box. A text wider than the box sticks out evenly on
  // both sides: 60 pixels in a box of 40 start 10 to the left of it.
  FGDIP->SmoothText(FFontRect, px, AText, X + (W - tw) / 2, Y, 0xFF000000);
  SetBrush(0xFF000000);
}

double TKDNGDIPlusWin::TextWidth(const String &AText) {
  double w = 0, h = 0;
  if (FGDIP) FGDIP->SmoothTextExtent(FFont, FontPixels(FFontSize), AText, w, h);
  return w;
}

void TKDNGDIPlusWin::TextLabel(const String &AText, Integer X, Integer Y, TKDNTextLableStyle AStyle) {
  if (!FGDIP) return;
  const double px = FontPixels(FFontRectSize);
  double w0, h;
  FGDIP->SmoothTextExtent(FFontRect, px, AText, w0, h);
  // The box is a tenth wider than its text, and the text is later set in by half of that surplus,
  // leaving 5% of its width free on each side.
  const double w = w0 * 1.1;
  double left, top;
  // The label keeps 0.4 of its height away from the point. With h = 10, the first style is centred
  // under the point with its top at Y + 4, the second starts at X + 4 and is centred on Y, and the
  // default also starts at X + 4 but ends at Y - 4.
  switch (AStyle) {
    case atlsHorizBottom:
      left = X - w / 2, top = Y + 0.4 * h;
      break;
    case atlsVertLeft:
      left = X + 0.4 * h, top = Y - h / 2;
      break;
    default:
      left = X + 0.4 * h, top = Y - 1.4 * h;
      break;
  }
  SetBrush(0xFF000000);
  Rect(left, top, w, h);
  SetPen(0xFF7F7F7F, FPen.Width);
  OutlineRect(left, top, w, h);
  FGDIP->SmoothText(FFontRect, px, AText, left + (w - w0) / 2, top, 0xFFFFFFFF);
  SetBrush(0xFFFFFFFF);
}

void TKDNGDIPlusWin::TextOut(const String &AText, double X, double Y) {
  if (FGDIP) FGDIP->SmoothText(FFont, FontPixels(FFontSize), AText, X, Y, FFontBrush);
}

void TKDNGDIPlusWin::Arc(TKDNCanvasPath &APath, Integer L, Integer T, Integer R, Integer B, Integer X1, Integer Y1,
                         Integer X2, Integer Y2, bool AClockwise) {
  const double cx = (L + R) / 2.0, cy = (T + B) / 2.0;
  // Subtracting Y1 from the centre turns the downward pixel axis up, so a1 and a2 grow
  // counter-clockwise. The two points give directions only and need not lie on the ellipse.
  const double a1 = std::atan2(cy - Y1, X1 - cx) * 180 / std::numbers::pi;
  const double a2 = std::atan2(cy - Y2, X2 - cx) * 180 / std::numbers::pi;
  double d = a2 - a1, sweep;
  // The path's angles grow clockwise, hence the positive sweep here, the negative one below and
  // the start at 360 - a1. From the top (a1 = 90) to the right (a2 = 0), d is -90: clockwise this
  // starts at 270 and sweeps 90, counter-clockwise it sweeps -270.
  if (AClockwise) {
    sweep = d < 0 ? -d : 360 - d;
  } else {
    if (d < 0) d += 360;
    sweep = -d;
  }
  if (sweep == 0) return;
  APath.Arc(std::min(L, R), std::min(T, B), std::abs(R - L), std::abs(B - T), 360 - a1, sweep);
}

void TKDNGDIPlusWin::EllipticalQudrantX(TKDNCanvasPath &APath, Integer X1, Integer Y1, Integer X2, Integer Y2) {
  const double rx = std::abs(X2 - X1), ry = std::abs(Y2 - Y1);
  // With no extent in one direction there is no ellipse to cut a quarter from, so a straight line
  // keeps the figure connected to the end point.
  if (rx == 0 || ry == 0) {
    APath.LineTo(X2, Y2);
    return;
  }
  double start, sweep;
  if (X1 <= X2)
    Y1 <= Y2 ? (start = -90, sweep = 90) : (start = 90, sweep = -90);
  else
    Y1 > Y2 ? (start = 90, sweep = 90) : (start = -90, sweep = -90);
  // The centre is (X1, Y2), straight below or above the start, which makes the first tangent
  // horizontal. From (0, 0) to (10, 5) the box is (-10, 0) sized 20 by 10, and the arc runs from
  // -90, its top, to 0, its right end.
  APath.Arc(X1 - rx, Y2 - ry, 2 * rx, 2 * ry, start, sweep);
}

void TKDNGDIPlusWin::EllipticalQudrantY(TKDNCanvasPath &APath, Integer X1, Integer Y1, Integer X2, Integer Y2) {
  const double rx = std::abs(X2 - X1), ry = std::abs(Y2 - Y1);
  if (rx == 0 || ry == 0) {
    APath.LineTo(X2, Y2);
    return;
  }
  double start, sweep;
  if (X1 <= X2)
    Y1 <= Y2 ? (start = 180, sweep = -90) : (start = 180, sweep = 90);
  else
    Y1 > Y2 ? (start = 0, sweep = -90) : (start = 0, sweep = 90);
  // Here the centre is (X2, Y1), level with the start. From (0, 0) to (10, 5) the box is (0, -5)
  // sized 20 by 10, and the arc runs from 180, its left end, back to 90, its bottom.
  APath.Arc(X2 - rx, Y1 - ry, 2 * rx, 2 * ry, start, sweep);
}

void TKDNGDIPlusWin::DrawShape(const Integer X, const Integer Y, double XScale, double YScale, TKDNGraphicShape *AShape,
                               bool AOutline) {
  if (!AShape || !AShape->FShapeType || !FGDIP) return;
  TKDNShapeType *type = AShape->FShapeType;
  TKDNGrShapePath *items = type->Path();
  TKDNCanvasPath path;
  if (AOutline) {
    FPen.Color = 0xFF7F7F7F;
    FPen.Width = 1;
    FPen.Dash = {3, 1};
  } else {
    SetPen((AShape->FStrokeColor & 0xFFFFFF) + kAlphaOpaque,
           static_cast<float>(Round(FGDI->PtToPixXF(AShape->FStrokeWeight))), AShape->FLineDashStyle,
           AShape->FLineStyle);
    SetBrush((static_cast<Cardinal>(Round(std::clamp(AShape->FFillAlpha, 0.0, 1.0) * 255)) << 24) +
             (AShape->FFillColor & 0xFFFFFF));
  }
  // Resets the pen on each return from here on, including the one for a shape without a path.
  // Otherwise this shape's dashes and stripes would carry over to the next one, as SetPen does not
  // clear them.
  struct TRestorePen {
    TKDNGDIPlusWin *Self;
    ~TRestorePen() { Self->ClearPen(); }
  } restore{this};
  if (!items) return;
  // The formulas must be worked out from this shape's adjustments before any coordinate is read,
  // because value() takes their stored results.
  type->Calc(AShape->Adjust());
  const Integer pixW = static_cast<Integer>(Round(FGDI->PtToPixXF(AShape->FWidth)));
  const Integer pixH = static_cast<Integer>(Round(FGDI->PtToPixYF(AShape->FHeight)));
  const Integer divW = static_cast<Integer>(Round(type->CoordsWidth() * XScale));
  const Integer divH = static_cast<Integer>(Round(type->CoordsHeight() * YScale));
  // A coordinate is either a plain number or the index of a formula; an index outside the type's
  // formulas counts as 0.
  auto value = [&](const TKDNGrShapePathCoordItem &AItem) -> Integer {
    if (!AItem.IsFmla) return AItem.Val;
    if (AItem.Val < 0 || AItem.Val >= type->FormulaCount()) return 0;
    return type->GetFormula(AItem.Val).Res;
  };
  // Scales from the shape's coordinate space to pixels, relative to its top-left corner. With a
  // space 21600 wide, a scale of 1 and a shape 200 pixels wide, 10800 becomes 100; px and py then
  // add X and Y.
  auto sx = [&](const TKDNGrShapePathCoordItem &AItem) { return MulDiv(value(AItem), pixW, divW); };
  auto sy = [&](const TKDNGrShapePathCoordItem &AItem) { return MulDiv(value(AItem), pixH, divH); };
  double curX = X, curY = Y, startX = X, startY = Y;
  bool open = false, noFill = false, noStroke = false;
  // Shape fills and strokes follow the object's own flags too.
  const bool fillOn = !AOutline && AShape->FFilled, strokeOn = AOutline || AShape->FStroked;
  // Begins a figure at the current point unless one is open, and remembers that point as the place
  // a close command returns to. Drawing commands that may follow a close or a relative move call
  // it before adding to the path.
  auto segmentStart = [&]() {
    if (!open) {
      path.MoveTo(curX, curY);
      startX = curX, startY = curY;
    }
    open = true;
  };
  bool stop = false;
  for (int i = 0; i < items->Count() && !stop; ++i) {
    const TKDNGrShapePathItem *item = items->GetItems(i);
    const TKDNGrShapePathCoords &coords = item->Coords();
    const int n = coords.Count();
    auto px = [&](int k) { return static_cast<double>(X + sx(coords[k]->X())); };
    auto py = [&](int k) { return static_cast<double>(Y + sy(coords[k]->Y())); };
    switch (item->Command()) {
      case agspcMoveTo:
        // Only the first pair is used; further ones in the same command are ignored.
        if (n > 0) {
          path.StartFigure();
          curX = px(0), curY = py(0);
          path.MoveTo(curX, curY);
          startX = curX, startY = curY;
          open = true;
        }
        break;
      case agspcLineTo:
        for (int k = 0; k < n; ++k) {
          segmentStart();
          curX = px(k), curY = py(k);
          path.LineTo(curX, curY);
        }
        break;
      case agspcCurveTo:
      case agspcRelCurveTo: {
        const bool rel = item->Command() == agspcRelCurveTo;
        // Relative points are all measured from where the command began, for each of its curves,
        // so the start is kept apart from curX and curY.
        const double ox = curX, oy = curY;
        auto pt = [&](int k, double &AX, double &AY) {
          if (rel) {
            AX = ox + sx(coords[k]->X());
            AY = oy + sy(coords[k]->Y());
          } else {
            AX = px(k);
            AY = py(k);
          }
        };
        // Whole curves only: a point count that does not fit draws nothing.
        if (n > 0 && n % 3 == 0) {
          segmentStart();
          for (int k = 0; k + 2 < n; k += 3) {
            double x1, y1, x2, y2, x3, y3;
            pt(k, x1, y1);
            pt(k + 1, x2, y2);
            pt(k + 2, x3, y3);
            path.BezierTo(x1, y1, x2, y2, x3, y3);
          }
        }
        // The current point moves to the last pair even when the count was wrong and no curve was
        // added.
        if (n > 0) pt(n - 1, curX, curY);
        break;
      }
      case agspcRelMoveTo:
        // The VML "r": lines relative to the point reached.
        for (int k = 0; k < n; ++k) {
          segmentStart();
          // Each pair counts from the point the one before it reached: pixel offsets (5, 0) and
          // (0, 5) from (10, 10) lead to (15, 10) and then (15, 15).
          curX += sx(coords[k]->X());
          curY += sy(coords[k]->Y());
          path.LineTo(curX, curY);
        }
        break;
      case agspcRelLineTo:
        // The VML "t": a move relative to the point reached; the next drawing starts a figure there.
        for (int k = 0; k < n; ++k) {
          curX += sx(coords[k]->X());
          curY += sy(coords[k]->Y());
        }
        if (n > 0) {
          path.StartFigure();
          open = false;
        }
        break;
      case agspcQuadraticBezier: {
        // Control points with implied on-curve midpoints between them; the last pair ends the curve.
        if (n == 0) break;
        segmentStart();
        double x0 = curX, y0 = curY;
        for (int k = 0; k < n - 1; ++k) {
          const double cx = px(k), cy = py(k);
          double ex, ey;
          // With three points P0, P1 and P2, the first curve is bent by P0 and ends midway between
          // P0 and P1, and the second is bent by P1 and ends at P2.
          if (k + 2 < n) {
            ex = (cx + px(k + 1)) / 2;
            ey = (cy + py(k + 1)) / 2;
          } else {
            ex = px(n - 1);
            ey = py(n - 1);
          }
          // The same quadratic curve written as a cubic: each control point lies two thirds of the
          // way from an end to the quadratic one. On one axis, start 0, control 30 and end 60 give
          // 20 and 40.
          path.BezierTo(x0 + 2.0 / 3 * (cx - x0), y0 + 2.0 / 3 * (cy - y0), ex + 2.0 / 3 * (cx - ex),
                        ey + 2.0 / 3 * (cy - ey), ex, ey);
          x0 = ex, y0 = ey;
        }
        if (n == 1) path.LineTo(px(0), py(0));
        curX = px(n - 1), curY = py(n - 1);
        break;
      }
      case agspcClose:
        // As in any path language, a closed figure leaves the pen at its start.
        path.Close();
        open = false;
        curX = startX, curY = startY;
        break;
      case agspcEnd:
        // The gathered path reaches the canvas only here, the fill first so that the stroke lies
        // over its edge. The no-fill and no-stroke commands are looked at now, so they take effect
        // only when they come earlier in the list.
        if (fillOn && !noFill) FGDIP->SmoothFillPath(path, FBrush);
        if (strokeOn && !noStroke) FGDIP->SmoothStrokePath(path, FPen);
        break;
      case agspcNoFill:
        noFill = true;
        break;
      case agspcNoStroke:
        noStroke = true;
        break;
      case agspcAngleEllipseTo:
      case agspcAngleEllipse:
        for (int k = 0; k + 2 < n; k += 3) {
          // Centre, the two radii, then start and sweep in 1/65536 degree (clockwise).
          const double cx = px(k), cy = py(k);
          const double rx = std::abs(sx(coords[k + 1]->X())), ry = std::abs(sy(coords[k + 1]->Y()));
          // The angles are read unscaled, since the size of the shape has no bearing on them:
          // 5898240 is 90 degrees.
          const double start = value(coords[k + 2]->X()) / 65536.0, sweep = value(coords[k + 2]->Y()) / 65536.0;
          if (item->Command() == agspcAngleEllipse) {
            path.StartFigure();
            open = false;
          }
          if (rx > 0 && ry > 0 && sweep != 0) {
            path.Arc(cx - rx, cy - ry, 2 * rx, 2 * ry, start, sweep);
            open = true;
          }
        }
        break;
      case agspcArcTo:
      case agspcArc:
      case agspcClockWiseArcTo:
      case agspcClockWiseArc: {
        const TKDNGrShapePathCommand c = item->Command();
        // Four pairs make one arc: two opposite corners of the ellipse's box, then the points that
        // give the start and end directions. Pairs left over are ignored.
        for (int k = 0; k + 3 < n; k += 4) {
          if (c == agspcArc || c == agspcClockWiseArc) {
            path.StartFigure();
            open = false;
          }
          // The pixel positions are whole numbers held as doubles, so the cast loses nothing.
          const auto ip = [&](int j, bool AX) { return static_cast<Integer>(AX ? px(j) : py(j)); };
          Arc(path, ip(k, true), ip(k, false), ip(k + 1, true), ip(k + 1, false), ip(k + 2, true), ip(k + 2, false),
              ip(k + 3, true), ip(k + 3, false), c == agspcClockWiseArcTo || c == agspcClockWiseArc);
          open = true;
          curX = px(k + 3), curY = py(k + 3);
        }
        break;
      }
      case agspcEllipticalQudrantX:
      case agspcEllipticalQudrantY: {
        bool xFirst = item->Command() == agspcEllipticalQudrantX;
        for (int k = 0; k < n; ++k) {
          segmentStart();
          const auto x1 = static_cast<Integer>(curX), y1 = static_cast<Integer>(curY);
          const auto x2 = static_cast<Integer>(px(k)), y2 = static_cast<Integer>(py(k));
          if (xFirst)
            EllipticalQudrantX(path, x1, y1, x2, y2);
          else
            EllipticalQudrantY(path, x1, y1, x2, y2);
          // A quarter that starts horizontally ends vertically, so the next one must start
          // vertically for the two to join without a corner.
          xFirst = !xFirst;
          curX = x2, curY = y2;
        }
        break;
      }
      // Leaving the loop also skips any later end command, so what was gathered since the last one
      // is not painted.
      case agspUnknown:
        // A command the parser did not know: what follows cannot be placed.
        stop = true;
        break;
      default:
        // Codes outside the commands are skipped.
        break;
    }
  }
}

}  // namespace kdn
