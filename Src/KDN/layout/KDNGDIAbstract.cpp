/*
 * Reduces lines, dashes, waves, rules, barcodes and selection marks to the device's virtual
 * operations, for the most part filled rectangles. Sizes given in points are first converted
 * through the device's resolution, and integer forms round the result of their double
 * counterparts. Colours, font and alignment are state of the device, so each routine sets them
 * before it draws and later drawing inherits what it leaves. The dash index FLSCounter likewise
 * carries over from one styled line to the next. Linear barcodes go from module values to bars,
 * then white gaps, then digits, while QR codes take a path of their own through a writer loaded on
 * demand.
 */
#include "layout/KDNGDIAbstract.h"

// Texts as UTF-8 strings, the interface the library moves to.
#define ZX_USE_UTF8 1
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>

#include "foundation/KDNUtils.h"
#include "model/KDNBarcode.h"
#include "model/KDNDocData.h"
#include "model/KDNGraphics.h"
#include "rtl/Exception.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"
#include "system/KDNLateLibrary.h"

namespace kdn {

namespace {

// The QR writer is loaded when the first QR code is drawn, not with every process. Its one
// function that its headers do not hold is a C++ member, found by its mangled name.
using TQREncode = ZXing::BitMatrix (ZXing::MultiFormatWriter::*)(const std::string &, int, int) const;

TQREncode QREncode() {
  // Both statics are initialised once, on the first call. If the lookup of the function throws,
  // the next call tries it again.
  static TKDNLateLibrary library("ZXing", {QUORVEL_ZXING_LIBRARY});
  static const TQREncode encode = [] {
    // The name encodes a const member taking a string and two ints. It has to agree with
    // TQREncode, since the compiler cannot check one against the other.
    void *address =
        library.Symbol("_ZNK5ZXing17MultiFormatWriter6encodeERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEii");
    // A pointer to a member function that is not virtual is, in the C++ ABI of this platform, the
    // function's address and an adjustment of `this` (none here).
    struct {
      void *Address;
      std::ptrdiff_t Adjustment;
    } raw{address, 0};
    // The bytes are copied because C++ has no cast from an object pointer to a member function
    // pointer. A platform where the two sizes differ fails to build here.
    static_assert(sizeof raw == sizeof(TQREncode));
    TQREncode f;
    std::memcpy(&f, &raw, sizeof f);
    return f;
  }();
  return encode;
}

}  // namespace

TKDNGDI::TKDNGDI() : FFontData(std::make_unique<TKDNFontData>()) {}

TKDNGDI::~TKDNGDI() = default;

void TKDNGDI::BeginPrint(void *) {
  // DrawBarcode reads this and fits its font anew for every barcode while it is set.
  FPrinting = true;
}

void TKDNGDI::EndPrint() {
  FPrinting = false;
}

Integer TKDNGDI::GetPenWidth() {
  return static_cast<Integer>(Round(GetPenWidthF()));
}

void TKDNGDI::SetPenWidth(const Integer AValue) {
  SetPenWidthF(AValue);
}

double TKDNGDI::PtToPixXF(const double APoints) {
  // There are 72 points to an inch: at 96 pixels an inch, 12 points become 16 pixels. The zoom is
  // already part of the resolution.
  return PixelsPerInchX() / 72.0 * APoints;
}

double TKDNGDI::PtToPixYF(const double APoints) {
  return PixelsPerInchY() / 72.0 * APoints;
}

Integer TKDNGDI::PtToPixX(const double APoints) {
  return static_cast<Integer>(Round(PtToPixXF(APoints)));
}

Integer TKDNGDI::PtToPixY(const double APoints) {
  return static_cast<Integer>(Round(PtToPixYF(APoints)));
}

double TKDNGDI::PixToPtX(const double APixels) {
  const Integer ppi = PixelsPerInchX();
  // A device that reports no resolution gives 0 instead of a division by zero.
  return ppi ? APixels / ppi * 72.0 : 0.0;
}

double TKDNGDI::PixToPtY(const double APixels) {
  const Integer ppi = PixelsPerInchY();
  return ppi ? APixels / ppi * 72.0 : 0.0;
}

Integer TKDNGDI::TextWidth(const String &AText) {
  return static_cast<Integer>(Round(TextWidthF(AText)));
}

Integer TKDNGDI::SetTextJustification(const Integer ABreakExtra, const Integer ABreakCount) {
  return static_cast<Integer>(Round(SetTextJustificationF(ABreakExtra, ABreakCount)));
}

void TKDNGDI::Dot(double AX, double AY, Cardinal AColor) {
  SetPaintColor(AColor);
  CircleF(AX, AY, 4.0);
}

// ---- Lines of a thickness ----

void TKDNGDI::LineHoriz(const Integer AX1, const Integer AX2, const Integer AY, const Integer AWidth) {
  // The thin form uses the pen alone, the thick form pen and brush, so a caller wanting one colour
  // for both sets it with SetPaintColor. Rectangles include their edges: a width of 3 at AY 10
  // covers rows 10 to 13.
  if (AWidth <= 1) {
    MoveTo(AX1, AY);
    LineTo(AX2 + 1, AY);
  } else {
    Rectangle(AX1, AY, AX2, AY + AWidth);
  }
}

void TKDNGDI::LineHorizCenter(const Integer AX1, const Integer AX2, const Integer AY, const Integer AWidth) {
  if (AWidth <= 1) {
    LineHoriz(AX1, AX2, AY, AWidth);
  } else {
    // Integer halving makes neighbouring widths alike: 4 and 5 both give h = 2 and cover the five
    // rows from AY - 2 to AY + 2.
    const Integer h = AWidth / 2;
    Rectangle(AX1, AY - h, AX2, AY + h);
  }
}

void TKDNGDI::LineVert(const Integer AY1, const Integer AY2, const Integer AX, const Integer AWidth) {
  if (AWidth <= 1)
    LineF(AX, AY1, AX, AY2);
  else
    Rectangle(AX - AWidth, AY1, AX, AY2);
}

void TKDNGDI::LineVertCenter(const Integer AY1, const Integer AY2, const Integer AX, const Integer AWidth) {
  if (AWidth <= 1) {
    MoveTo(AX, AY1);
    LineToF(AX, AY2);
  } else {
    const Integer h = AWidth / 2;
    Rectangle(AX - h, AY1, AX + h, AY2);
  }
}

void TKDNGDI::LineHorizF(const double AX1, const double AX2, const double AY, const double AWidth, bool ABottomLine) {
  const auto x1 = static_cast<Integer>(Round(AX1)), x2 = static_cast<Integer>(Round(AX2));
  const auto y = static_cast<Integer>(Round(AY));
  if (AWidth <= 1) {
    MoveTo(x1, y);
    LineTo(x2 + 1, y);
  } else if (ABottomLine) {
    // The far edge is rounded from the exact sum, not from a rounded thickness: AY 10.4 with width
    // 2.3 runs from 10 to 13. Without ABottomLine the thickness grows upwards from AY instead.
    Rectangle(x1, y, x2, static_cast<Integer>(Round(AY + AWidth)));
  } else {
    Rectangle(x1, static_cast<Integer>(Round(AY - AWidth)), x2, y);
  }
}

void TKDNGDI::LineVertF(const double AY1, const double AY2, const double AX, const double AWidth, bool ARightLine) {
  const auto y1 = static_cast<Integer>(Round(AY1)), y2 = static_cast<Integer>(Round(AY2));
  const auto x = static_cast<Integer>(Round(AX));
  if (AWidth <= 1) {
    MoveTo(x, y1);
    LineToF(x, y2);
  } else if (ARightLine) {
    // The same rounding as in LineHorizF, growing to the right of AX for a right line and to the
    // left otherwise.
    Rectangle(x, y1, static_cast<Integer>(Round(AX + AWidth)), y2);
  } else {
    Rectangle(static_cast<Integer>(Round(AX - AWidth)), y1, x, y2);
  }
}

// Walks the pattern from AFrom to ATo, with FLSCounter as the index of the current entry; even
// entries are drawn, odd ones skipped. ADraw gets the entry's full length and must cut it at the
// end of the line itself. With {4, 2} from 0 to 9, dashes start at 0 and 6, the second is cut at
// 9, and the counter is left at 1, so the next line begins with the gap.
template <class F>
void TKDNGDI::StyledLoop(Integer AFrom, Integer ATo, const std::vector<Integer> &AStyle, F ADraw) {
  if (AStyle.size() % 2 != 0) throw Exception(String(KDNInvalidLineStyle));
  // A pattern that covers no length at all (empty, or only zero and negative entries) would never
  // move along the line: it is drawn solid instead.
  Integer period = 0;
  for (Integer d : AStyle) period += std::max(d, 0);
  if (period <= 0) {
    if (AFrom < ATo) ADraw(AFrom, ATo - AFrom);
    return;
  }
  const auto count = static_cast<Integer>(AStyle.size());
  // An earlier line with a longer pattern may have left the index past the end of this one.
  if (FLSCounter < 0 || FLSCounter >= count) FLSCounter = 0;
  // Every full round of the pattern moves at least one pixel, so the loop always ends.
  for (Integer pos = AFrom; pos < ATo;) {
    const Integer d = std::max(AStyle[static_cast<size_t>(FLSCounter)], 0);
    // An entry of zero draws nothing but still advances the index, which keeps drawn and skipped
    // entries in step.
    if (FLSCounter % 2 == 0 && d > 0) ADraw(pos, d);
    pos += d;
    if (++FLSCounter >= count) FLSCounter = 0;
  }
}

void TKDNGDI::LineHorizStyled(const Integer AX1, const Integer AX2, const Integer AY, const Integer AWidth,
                              const std::vector<Integer> &AStyle) {
  StyledLoop(AX1, AX2, AStyle, [&](Integer x, Integer d) {
    // A one-pixel dash is a single line across the thickness, because a rectangle from x to x + 1
    // would include both columns. It needs no cut at AX2, as x is always less than that here.
    if (d == 1) {
      MoveTo(x, AY);
      LineTo(x, AY + AWidth);
    } else {
      Rectangle(x, AY, std::min(x + d, AX2), AY + AWidth);
    }
  });
}

void TKDNGDI::LineVertStyled(const Integer AY1, const Integer AY2, const Integer AX, const Integer AWidth,
                             const std::vector<Integer> &AStyle) {
  StyledLoop(AY1, AY2, AStyle, [&](Integer y, Integer d) {
    if (d == 1) {
      MoveTo(AX, y);
      LineToF(AX, y + AWidth);
    } else {
      Rectangle(AX, y, AX + AWidth, std::min(y + d, AY2));
    }
  });
}

void TKDNGDI::LineHorizWave(Integer AX1, Integer AX2, Integer AY, Integer AWidth) {
  // Each tooth goes down AWidth over h pixels, and the next round's first LineTo brings it back
  // up. With AWidth 4 from (0, 0) the line passes (2, 4) and (4, 0).
  const Integer h = AWidth / 2;
  // A zigzag lower than two pixels still moves one pixel a step.
  const Integer step = std::max(2 * h, 1);
  MoveTo(AX1, AY);
  for (Integer x = AX1; x <= AX2; x += step) {
    LineTo(x, AY);
    LineTo(x + h, AY + AWidth);
  }
}

void TKDNGDI::LineHorizWaveSmall(Integer AX1, Integer AX2, Integer AY, Integer AWidth) {
  // Slopes of 45 degrees: AWidth 3 gives teeth 6 pixels long. The lower bound of 1 keeps the loop
  // moving when AWidth is 0.
  const Integer step = std::max(2 * AWidth, 1);
  MoveTo(AX1, AY);
  for (Integer x = AX1; x <= AX2; x += step) {
    LineTo(x, AY);
    LineTo(x + AWidth, AY + AWidth);
  }
}

// ---- Rules ----

void TKDNGDI::DrawHorizLine(double AX, double AY, TKDNGraphicHorizLine *AHorizLine) {
  if (!AHorizLine) return;
  Integer t;
  // A stroked rule takes both colour and thickness from its stroke, any other from its fill and
  // height.
  if (AHorizLine->FStroked) {
    SetPaintColor(AHorizLine->FStrokeColor);
    t = PtToPixY(AHorizLine->FStrokeWeight);
  } else {
    SetPaintColor(AHorizLine->FFillColor);
    t = PtToPixY(AHorizLine->FHeight);
  }
  // FFullWidth is already in pixels and is used as it is, while FWidth is in points. FPercent is a
  // fraction: 0.5 of a full width of 400 gives 200.
  double w;
  if (AHorizLine->FIsFullWidth)
    w = AHorizLine->FFullWidth;
  else if (AHorizLine->FPercent > 0)
    w = AHorizLine->FPercent * AHorizLine->FFullWidth;
  else
    w = PtToPixY(AHorizLine->FWidth);
  double x = AX;
  if (AHorizLine->FAlign == agohatCentered)
    x += AHorizLine->FFullWidth / 2.0 - w / 2.0;
  else if (AHorizLine->FAlign == agohatRight)
    x += PtToPixY(AHorizLine->FWidth) - w;
  // A rule thinner than half a pixel rounds to 0 and would otherwise get no height.
  RectangleF(x, AY, x + w, AY + std::max(1, t));
}

// ---- Barcodes ----

namespace {

// Pixel offsets from the x0 of DrawBarcode. Gap to R1 and L2 to R2 are the stretches cleared for
// the digits; a negative L2 means there is no second one. The Measure pair picks the characters
// whose width decides the font size, and Centre puts the whole text in the middle under the bars.
struct TBarcodeTextLayout {
  Integer Gap = 0, R1 = 0, L2 = -1, R2 = -1;
  Integer MeasureFrom = 1, MeasureCount = 0;  // characters of TextCS, 1-based
  bool Centre = false;
};

// Here m is the width of a module in pixels and n the number of modules. For an EAN-8 with m = 2
// and n = 67, n / 2 is 33, so the first stretch runs from 5 to 58 and the second from 67 to 123,
// leaving the bars at the centre and at the ends uncovered.
TBarcodeTextLayout BarcodeTextLayout(TKDNBarcodeType AType, Integer m, Integer n, Integer ATextLength) {
  TBarcodeTextLayout r;
  switch (AType) {
    case abctEAN8:
      r = {2 * m + 1, m * (n / 2 - 4), m * (n / 2) + 1, m * (n - 5) - 1, 1, 4, false};
      break;
    case abctEAN13:
      r = {2 * m + 1, m * (n / 2 - 4) - 1, m * (n / 2), m * (n - 5) - 1, 2, 6, false};
      break;
    case abctUPC_A:
      r = {8 * m + 1, m * (n / 2 - 4) - 1, m * (n / 2), m * (n - 12) - 1, 2, 5, false};
      break;
    case abctUPC_E0:
    case abctUPC_E1:
      r = {2 * m + 1, m * (n - 6) - 1, -1, -1, 1, 6, false};
      break;
    default:
      r = {0, m * n, -1, -1, 1, ATextLength, true};
      break;
  }
  return r;
}

}  // namespace

void TKDNGDI::DrawBarcodeInvalid(Integer AX, Integer AY, Integer AWidth, Integer AHeight, TKDNFontData *AFont) {
  // Changes the font passed in; both callers hand over a local one.
  AFont->FBold = true;
  SetBrushColor(0xFFFFFF);
  SetPenColor(0);
  SetFont(AFont);
  SetTextAlign(xhtaCenter, xvtaBaseline);
  Rectangle(AX, AY, AX + AWidth, AY + AHeight);
  // FTM must be filled after SetFont, since its height places the second line.
  GetTextMetric();
  TextOutF(AX + AWidth / 2, AY + AHeight / 2, u"Invalid ");
  TextOutF(AX + AWidth / 2, AY + AHeight / 2 + Round(FTM.Height), u"Barcode");
}

void TKDNGDI::DrawBarcodeQR(Integer AX, Integer AY, Integer AWidth, Integer AHeight, TKDNGraphicBarcode *AGrBarcode) {
  ZXing::BitMatrix matrix;
  bool ok = !AGrBarcode->FText.empty();
  if (ok) {
    // Outside the try: a writer that cannot be loaded is an error of its own, not a bad code.
    const TQREncode encode = QREncode();
    try {
      // Level L (the writer's scale of 0..8 maps 0 and 1 to L) and a quiet zone of 4 modules.
      ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
      writer.setEncoding(ZXing::CharacterSet::UTF8).setEccLevel(0).setMargin(4);
      // A requested size of 0 by 0 yields one matrix cell a module; the scaling to pixels happens
      // below. Text the writer refuses ends in the handler and is drawn as invalid.
      matrix = (writer.*encode)(StringToUTF8(AGrBarcode->FText), 0, 0);
    } catch (const std::exception &) {
      ok = false;
    }
  }
  if (!ok || matrix.width() <= 0 || matrix.height() <= 0) {
    TKDNFontData font;
    font.FName = u"Arial";
    DrawBarcodeInvalid(AX, AY, AWidth, AHeight, &font);
    return;
  }
  const Integer rows = matrix.height(), cols = matrix.width();
  // Whole pixels keep all modules equally large. A matrix of 29 cells in a box of 100 gives m = 3,
  // so the code takes 87 pixels and the rest stays free at the right and bottom.
  const Integer m = std::min(AWidth, AHeight) / std::min(rows, cols);
  // A box too small for one pixel a module draws nothing rather than inverted rectangles.
  if (m < 1) return;
  // The far edges lie at m - 1 because rectangles include them: with m = 3 a module covers offsets
  // 0 to 2.
  for (Integer r = 0; r < rows; ++r)
    for (Integer c = 0; c < cols; ++c)
      if (matrix.get(c, r)) Rectangle(AX + c * m, AY + r * m, AX + c * m + m - 1, AY + r * m + m - 1);
}

void TKDNGDI::DrawBarcode(Integer AX, Integer AY, Integer AWidth, Integer AHeight, TKDNGraphicBarcode *AGrBarcode) {
  if (!AGrBarcode) return;
  if (AGrBarcode->FBarcodeType == abctQR) {
    DrawBarcodeQR(AX, AY, AWidth, AHeight, AGrBarcode);
    return;
  }
  TKDNBarcode code;
  code.FType = AGrBarcode->FBarcodeType;
  code.SetText(AGrBarcode->FText);
  std::vector<int32_t> lines;
  // FValid is read only after the text has been through MakeData and DoLines.
  code.DoLines(code.MakeData(), lines);
  TKDNFontData font;
  font.FName = u"Arial";
  const auto n = static_cast<Integer>(lines.size());
  // This also keeps n from being 0 in the division below.
  if (!code.FValid || n <= 1) {
    DrawBarcodeInvalid(AX, AY, AWidth, AHeight, &font);
    return;
  }
  SetPaintColor(0);
  // Rounded down to fit: 95 modules in 200 pixels get 2 each and take 190. In 60 pixels they still
  // get 1 each, so the code runs past its box rather than vanish.
  const Integer m = std::max<Integer>(1, static_cast<Integer>(Trunc(static_cast<double>(AWidth) / n)));
  const String &textCS = code.TextCS();
  const TBarcodeTextLayout lay = BarcodeTextLayout(code.FType, m, n, static_cast<Integer>(textCS.size()));
  // Bars are drawn to the left of x, so the first one starts exactly at AX.
  const Integer x0 = AX + m;
  // The fitted size is kept in the graphic, so later drawing on screen skips the measuring.
  // Printing fits it again and overwrites the kept value.
  if (AGrBarcode->FFontsize <= 0 || FPrinting) {
    const String measured = Copy(textCS, lay.MeasureFrom, lay.MeasureCount);
    AGrBarcode->FFontsize =
        FitFontSize(measured, static_cast<Integer>(Round((lay.R1 - lay.Gap) * KDNBarcodeTextWidthAdjust[code.FType])));
  }
  font.FSize = AGrBarcode->FFontsize;
  SetFont(&font);
  GetTextMetric();
  const auto th = static_cast<Integer>(Round(FTM.Height));
  // The bars leave room for one line of text below them.
  const Integer h = AHeight - th;
  // Every bar covers exactly its m columns left of x (a thick vertical line would cover m + 1
  // and eat the narrow spaces, which readers then cannot find).
  Integer x = x0;
  // A value of 255 is a bar of full height and 127 one that fills only the lower part: with h =
  // 100 it starts at 60. Other values leave a space.
  for (Integer i = 0; i < n; ++i, x += m) {
    if (lines[static_cast<size_t>(i)] == 255)
      Rectangle(x - m, AY, x - 1, AY + h);
    else if (lines[static_cast<size_t>(i)] == 127)
      Rectangle(x - m, AY + static_cast<Integer>(Round(0.6 * h)), x - 1, AY + h);
  }
  // White boxes shorten the bars above the digits, so the uncovered ones stand out longer. With
  // AHeight 100 and a text height of 20, h is 80 and the boxes reach from 70 to 90; the digits of
  // the grouped types start at 70, centred text at 80.
  SetPaintColor(0xFFFFFF);
  const Integer half = th / 2;
  const Integer y = AY + h - half;
  Rectangle(x0 + lay.Gap, y, x0 + lay.R1, AY + h + half);
  if (lay.L2 >= 0) Rectangle(x0 + lay.L2, y, x0 + lay.R2, AY + h + half);
  if (lay.Centre) {
    SetTextAlign(xhtaCenter, xvtaTop);
    TextOutF(x0 + (m * n) / 2, AY + h, textCS);
  } else {
    SetTextAlign(xhtaLeft, xvtaTop);
    switch (code.FType) {
      case abctEAN8:
        TextOutF(x0 + lay.Gap + 1, y, Copy(textCS, 1, 4));
        TextOutF(x0 + lay.L2 + 1, y, Copy(textCS, 5, 4));
        break;
      // The 13 digits split 1 + 6 + 6. The leading one has no bars of its own and stands one
      // digit's width before the code.
      case abctEAN13:
        TextOutF(x0 - TextWidth(u"8"), y, Copy(textCS, 1, 1));
        TextOutF(x0 + lay.Gap + 1, y, Copy(textCS, 2, 6));
        TextOutF(x0 + lay.L2 + 1, y, Copy(textCS, 8, 6));
        break;
      // The 12 digits split 1 + 5 + 5 + 1, the outer two standing before and after the bars.
      case abctUPC_A:
        TextOutF(x0 - TextWidth(u"8"), y, Copy(textCS, 1, 1));
        TextOutF(x0 + lay.Gap + 1, y, Copy(textCS, 2, 5));
        TextOutF(x0 + lay.L2 + 1, y, Copy(textCS, 7, 5));
        TextOutF(x0 + m * n, y, Copy(textCS, 12, 1));
        break;
      default:  // UPC-E
        TextOutF(x0 + lay.Gap + 1, y, Copy(textCS, 1, 6));
        TextOutF(x0 + m * n, y, Copy(textCS, 7, 1));
        break;
    }
  }
  // Puts the alignment back so that text drawn next is not placed by the barcode's settings.
  SetTextAlign(xhtaDefault, xvtaBaseline);
}

// ---- Selection decoration ----

void TKDNGDI::DrawHandle(const Integer AX, const Integer AY, TKDNGraphicHandle *AHandle) {
  if (!AHandle) return;
  SetPenColor(0x7F7F7F);
  SetPenWidth(2);
  SetBrushColor(0xFF00FF);
  // Half the side is taken off, which centres the 8-pixel square on the handle: one at 50 spans 46
  // to 54.
  const double x = AX + AHandle->OrigX() - 4, y = AY + AHandle->OrigY() - 4;
  RectangleF(x, y, x + 8, y + 8);
  SetPenWidth(1);
}

void TKDNGDI::DrawRotateBox(TKDNGrEditCoords *AGrCoords) {
  if (!AGrCoords) return;
  // Finds the upright box around the rotated rectangle. The corners lie at distance r from the
  // centre, at phi to either side of the axis, so the larger cosine and sine after turning by
  // theta give the half extents. An 80 by 60 rectangle turned by 90 degrees has r = 50, ex = 30
  // and ey = 40, a box of 60 by 80 about the same centre.
  const double a = AGrCoords->Width() / 2.0, b = AGrCoords->Height() / 2.0;
  const double r = std::hypot(a, b), phi = std::atan2(b, a), theta = AGrCoords->Angle();
  const double ex = r * std::max(std::fabs(std::cos(theta + phi)), std::fabs(std::cos(theta - phi)));
  const double ey = r * std::max(std::fabs(std::sin(theta + phi)), std::fabs(std::sin(theta - phi)));
  const auto left = static_cast<double>(Round(AGrCoords->X1() + a - ex));
  const auto top = static_cast<double>(Round(AGrCoords->Y1() + b - ey));
  const auto w = static_cast<double>(Round(2 * ex)), h = static_cast<double>(Round(2 * ey));
  // Four lines instead of a rectangle, so the brush does not cover what is inside.
  LineF(left, top, left + w, top);
  LineF(left + w, top, left + w, top + h);
  LineF(left + w, top + h, left, top + h);
  LineF(left, top + h, left, top);
}

void TKDNGDI::DrawSelected(const double, const double, TKDNGraphicObj *AGraphic, TKDNGrEditCoords *AGrCoords,
                           std::vector<TKDNGraphicGrip> &AGrips, TKDNGraphicHandles *AHandles) {
  if (!AGraphic || !AGrCoords) return;
  // Grips and handles are placed relative to the pixel position that DrawF recorded in the
  // graphic, so the graphic must have been drawn before.
  const auto x = static_cast<Integer>(Round(AGraphic->FPixAbsX));
  const auto y = static_cast<Integer>(Round(AGraphic->FPixAbsY));
  BeginMatrix();
  const TKDNGraphicType type = AGraphic->Type_();
  // Comes before RotateMatrix, because the box has already allowed for the angle and must stay
  // upright.
  if (type == agtPicture &&
      (AGraphic->FWrap == agowInLine || AGraphic->FWrap == agow_ParaLeft || AGraphic->FWrap == agow_ParaRight) &&
      FSysOptions && FSysOptions->GraphicShowRotateBox())
    DrawRotateBox(AGrCoords);
  // From here to EndMatrix everything turns with the graphic, labels, grips and handles included.
  if (AGrCoords->Angle() != 0) RotateMatrix(AGrCoords, AGrCoords->Angle());
  if (type == agtPicture) {
    DrawSelectedBitmap(static_cast<TKDNGraphicPicture *>(AGraphic), AGrCoords);
  } else if (type == agtShape && (AGraphic->FState == agosGripHit || AGraphic->FState == agosDrag)) {
    DrawShape(AGrCoords->X1(), AGrCoords->Y1(), AGrCoords->XScale(), AGrCoords->YScale(),
              static_cast<TKDNGraphicShape *>(AGraphic), true);
  }
  // Labels are left out during a drag but stay while a grip is held. The angle is shown in degrees
  // with its sign reversed: pi / 6 reads as -30.
  if (AGraphic->FState != agosDrag && FSysOptions && FSysOptions->GraphicShowSizeLabels()) {
    const Integer w = AGrCoords->Width(), h = AGrCoords->Height();
    TextLabel(FSysOptions->ValToUnitStr(PixToPtX(w), true), AGrCoords->X1() + w / 2, AGrCoords->Y1() + h,
              atlsHorizBottom);
    TextLabel(FSysOptions->ValToUnitStr(PixToPtY(h), true), AGrCoords->X1() + w, AGrCoords->Y1() + h / 2, atlsVertLeft);
    TextLabel(Format(u"%.0f \u00B0", {-AGrCoords->Angle() * 180.0 / std::numbers::pi}), AGrCoords->X1() + w / 2,
              AGrCoords->Y1(), atlsRotate);
  }
  for (TKDNGraphicGrip &grip : AGrips) DrawGrip(x, y, &grip);
  if (AHandles)
    for (int i = 0; i < AHandles->Count(); ++i) DrawHandle(x, y, AHandles->GetItems(i));
  EndMatrix();
}

void KDNBoundRaise(TKDNFontData *AFont) {
  if (!AFont) return;
  // A negative size counts as 0, which keeps the lower bound of the clamp from exceeding the
  // upper.
  const double size = std::max(0.0, AFont->FSize);
  // With size 10, a raise of 25 and an offset of -25, the raise becomes 10 and the offset gains
  // 15, ending at -10.
  const double bounded = std::clamp(AFont->FPosition, -size, size);
  if (bounded == AFont->FPosition) return;
  // The offset is the script's less the raise: only the raise's share changes.
  AFont->FSubSuperOffs += AFont->FPosition - bounded;
  AFont->FPosition = bounded;
}

}  // namespace kdn
