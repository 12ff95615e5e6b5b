/*
 * Turns each drawing call into a line of text and keeps just enough state to answer measuring
 * calls as a real device would. A typical override stores its value in a public field, formats its
 * arguments with the KDNLog functions and hands them to Note, which appends the line. SetFont
 * fixes the pixel size on which TextWidthF, TextOutF and GetTextMetric depend, so a font has to be
 * selected before text is measured. BeginRow, SetTextJustificationF and TextOutF share the running
 * shift of a justified row. Zoom enters through PixelsPerInchX and PixelsPerInchY.
 */
#include "layout/KDNGDIRecorder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "model/KDNDocData.h"
#include "model/KDNGraphics.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

// Without a format argument, to_chars picks the shortest text that reads back to the same double,
// whatever the locale. That may be the exponent form: 100000 gives "1e+05", so expected lines
// should be built with this function rather than by hand. The buffer holds the longest such
// double, so the result code is not checked.
std::string KDNLogNum(double AValue) {
  if (AValue == 0) return "0";  // no "-0"
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, AValue);
  return std::string(buf, r.ptr);
}

// Six digits are a minimum: 0xFF gives "$0000FF", while a value with a used top byte takes eight,
// as in "$80FF0000".
std::string KDNLogColor(Cardinal AValue) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "$%06X", AValue);
  return buf;
}

std::string KDNLogText(const String &AText) {
  std::string r(1, '"');
  r += StringToUTF8(AText);
  r += '"';
  return r;
}

namespace {
std::string B(bool AValue) {
  return AValue ? "true" : "false";
}
// Integers and enum values reach this by implicit conversion, so an enum argument is logged as its
// number.
std::string N(double AValue) {
  return KDNLogNum(AValue);
}
std::string C(Cardinal AValue) {
  return KDNLogColor(AValue);
}
std::string T(const String &AText) {
  return KDNLogText(AText);
}
// Indexed by the enum's numeric value, so the entries must keep the enum's order. Values from 10
// up fall back to "Unknown".
const char *GraphicTypeName(TKDNGraphicType AType) {
  static const char *const names[] = {"Unknown", "Line",      "Rotate",    "Shape",     "Picture",
                                      "Barcode", "Rectangle", "HorizLine", "RoundRect", "Ellipse"};
  return AType < std::size(names) ? names[AType] : "Unknown";
}
}  // namespace

TKDNGDIRecorder::TKDNGDIRecorder(Integer APPIX, Integer APPIY) : FPPIX(APPIX), FPPIY(APPIY) {
  // The virtual call resolves to this class's own PixelsPerInchY, which reads FPPIY; the
  // initializer list has set it by now.
  FCurrPixSize = FFontData->FSize * PixelsPerInchY() / 72.0;
}

TKDNGDIRecorder::~TKDNGDIRecorder() = default;

void TKDNGDIRecorder::Note(std::string_view AName, std::initializer_list<std::string> AArgs) {
  if (!FLogging) return;
  std::string line(AName);
  bool first = true;
  for (const std::string &a : AArgs) {
    // A blank follows the name and commas part the arguments, as in "MoveToF 3,4". LogOf relies on
    // that first blank to find where the name ends.
    line += first ? " " : ",";
    line += a;
    first = false;
  }
  FLog.push_back(std::move(line));
}

std::string TKDNGDIRecorder::LogText() const {
  std::string r;
  for (const std::string &l : FLog) {
    if (!r.empty()) r += '\n';
    r += l;
  }
  return r;
}

std::vector<std::string> TKDNGDIRecorder::LogOf(std::string_view AName) const {
  std::vector<std::string> r;
  for (const std::string &l : FLog) {
    // A line without arguments has no blank: find then returns npos and substr takes the whole
    // line. Names must match in full, so "TextOut" finds no "TextOutF" line.
    const std::string_view name = std::string_view(l).substr(0, l.find(' '));
    if (name == AName) r.push_back(l);
  }
  return r;
}

double TKDNGDIRecorder::CharWidthEm(Char AChar) const {
  // A surrogate pair is two code units but one character: the high half carries the advance and
  // the low half adds none. As this comes before the lookup, an override set for a low surrogate
  // has no effect.
  if (AChar >= 0xDC00 && AChar <= 0xDFFF) return 0;
  auto it = FCharWidths.find(AChar);
  return it != FCharWidths.end() ? it->second : FCharWidth;
}

double TKDNGDIRecorder::TextEm(const String &AText) const {
  double em = 0;
  for (Char c : AText) em += CharWidthEm(c);
  return em;
}

void TKDNGDIRecorder::SetBrushColor(const Cardinal AValue) {
  FBrushColor = AValue;
  Note("SetBrushColor", {C(AValue)});
}

void TKDNGDIRecorder::SetFontColor(const Cardinal AValue) {
  FFontColor = AValue;
  Note("SetFontColor", {C(AValue)});
}

void TKDNGDIRecorder::SetPaintColor(const Cardinal AValue) {
  // Both colours change but a single SetPaintColor line is logged, so counting SetPenColor or
  // SetBrushColor lines misses this change.
  FPenColor = FBrushColor = AValue;
  Note("SetPaintColor", {C(AValue)});
}

void TKDNGDIRecorder::SetPenColor(const Cardinal AValue) {
  FPenColor = AValue;
  Note("SetPenColor", {C(AValue)});
}

void TKDNGDIRecorder::SetPenWidthF(const double AValue) {
  FPenWidth = AValue;
  Note("SetPenWidthF", {N(AValue)});
}

void TKDNGDIRecorder::SetTransparentMode(const bool AValue) {
  FTransparent = AValue;
  Note("SetTransparentMode", {B(AValue)});
}

void TKDNGDIRecorder::SetPenDotted(const bool AValue) {
  FDotted = AValue;
  Note("SetPenDotted", {B(AValue)});
}

void TKDNGDIRecorder::SetXorMode(const bool AValue) {
  FXor = AValue;
  Note("SetXorMode", {B(AValue)});
}

void TKDNGDIRecorder::DrawGrip(const Integer AX, const Integer AY, PKDNGraphicGrip AGrip) {
  if (!AGrip) return;
  Note("DrawGrip", {N(AX + AGrip->OrigX), N(AY + AGrip->OrigY), N(AGrip->Style), N(AGrip->Hit)});
}

void TKDNGDIRecorder::DrawSelectedBitmap(TKDNGraphicPicture *, TKDNGrEditCoords *AGrCoords) {
  if (!AGrCoords) return;
  Note("DrawSelectedBitmap", {N(AGrCoords->X1()), N(AGrCoords->Y1()), N(AGrCoords->X2()), N(AGrCoords->Y2())});
}

void TKDNGDIRecorder::SetSize(const Integer AWidth, const Integer AHeight) {
  // While printing, the size stays as it was and no line is logged.
  if (FPrinting) return;
  FWidth = AWidth;
  FHeight = AHeight;
  Note("SetSize", {N(AWidth), N(AHeight)});
}

void TKDNGDIRecorder::Reset() {
  TKDNGDI::Reset();
  Note("Reset", {});
}

void TKDNGDIRecorder::BeginPrint(void *AHandle) {
  TKDNGDI::BeginPrint(AHandle);
  Note("BeginPrint", {});
}

void TKDNGDIRecorder::EndPrint() {
  TKDNGDI::EndPrint();
  Note("EndPrint", {});
}

void TKDNGDIRecorder::BeginMatrix() {
  ++FMatrixDepth;
  Note("BeginMatrix", {});
}

void TKDNGDIRecorder::RotateMatrix(TKDNGrEditCoords *AGrCoords, double AAngle) {
  if (!AGrCoords) return;
  // Logs the centre of the box, the point turned about. Dividing by 2.0 keeps half pixels: X1 = 10
  // and a width of 5 give 12.5.
  Note("RotateMatrix",
       {N(AGrCoords->X1() + AGrCoords->Width() / 2.0), N(AGrCoords->Y1() + AGrCoords->Height() / 2.0), N(AAngle)});
}

void TKDNGDIRecorder::EndMatrix() {
  // A surplus EndMatrix leaves the depth at 0 but still logs its line, so a depth of 0 alone does
  // not prove that begins and ends were paired.
  if (FMatrixDepth > 0) --FMatrixDepth;
  Note("EndMatrix", {});
}

void TKDNGDIRecorder::BeginRow() {
  FRowCRWidths = 0;
  Note("BeginRow", {});
}

void TKDNGDIRecorder::SetRightToLeftText(bool AValue) {
  TKDNGDI::SetRightToLeftText(AValue);
  Note("SetRightToLeftText", {B(AValue)});
}

void TKDNGDIRecorder::TextOutF(double AX, double AY, const String &AText) {
  if (FSmallCaps) {
    // Each part logged as its own text at its size, as the raster device draws it.
    const double full = FCurrPixSize;
    // With the flag off, the nested calls take the plain path and TextWidthF measures at the size
    // set for the part; left on, small parts would be scaled twice. Size and flag are restored
    // after the loop.
    FSmallCaps = false;
    double x = AX;
    for (const TKDNCapsPart &part : KDNSmallCapsParts(AText)) {
      FCurrPixSize = part.Small ? full * KDNSmallCapsScale : full;
      TextOutF(x, AY, part.Text);
      // Only the bare width is added here, since the nested call has already put the part's
      // widened spaces into FRowCRWidths.
      x += TextWidthF(part.Text);
    }
    FCurrPixSize = full;
    FSmallCaps = true;
    return;
  }
  double handed = 0;
  if (FBreakExtra > 0)
    for (Char c : AText)
      if (c == u' ') handed += FBreakExtra;
  // The shift is added after logging, so a text's own spaces move only what follows. With an extra
  // of 3, "a b " at x = 10 is logged at 10 and adds 6; the next text at x = 40 is logged at 46.
  Note("TextOutF", {N(AX + FRowCRWidths), N(AY + FSubSuperOffs), T(AText)});
  FRowCRWidths += handed;
}

void TKDNGDIRecorder::TextLabel(const String &AText, Integer AX, Integer AY, TKDNTextLableStyle AStyle) {
  Note("TextLabel", {T(AText), N(AX), N(AY), N(AStyle)});
}

double TKDNGDIRecorder::TextWidthF(const String &AText) {
  if (FSmallCaps) {
    double width = 0;
    for (const TKDNCapsPart &part : KDNSmallCapsParts(AText))
      width += TextEm(part.Text) * FCurrPixSize * (part.Small ? KDNSmallCapsScale : 1);
    return width;
  }
  return TextEm(AText) * FCurrPixSize;
}

double TKDNGDIRecorder::SetTextJustificationF(const double ABreakExtra, const Integer ABreakCount) {
  // The extra is per space and the count is only logged. It stays in force across BeginRow and
  // SetFont until it is set again.
  FBreakExtra = ABreakExtra;
  Note("SetTextJustificationF", {N(ABreakExtra), N(ABreakCount)});
  return FBreakExtra;
}

void TKDNGDIRecorder::SetFont(TKDNFontData *AData) {
  if (!AData) return;
  FFontName = AData->FName;
  // Computed once per selection: 12 points at 96 pixels per inch give 16. A later SetZoom does not
  // change it until SetFont is called again.
  FCurrPixSize = AData->FSize * PixelsPerInchY() / 72.0;
  FSmallCaps = AData->ShowsSmallCaps();
  FSubSuperOffs = AData->FSubSuperOffs != 0 ? PtToPixYF(AData->FSubSuperOffs) : 0.0;
  // Set directly, so selecting a font changes the colour without a SetFontColor line.
  FFontColor = AData->FColor;
  Note("SetFont", {T(AData->FName), N(AData->FSize), B(AData->FBold), B(AData->FItalic)});
}

// Fills FTM from the current pixel size without logging, so it must be called again after each
// SetFont. At 16 pixels the default fractions give an ascent of 12, a descent of 4 and a line
// height of 20; the underscore's 0.8 is raised to 1.
void TKDNGDIRecorder::GetTextMetric() {
  const double px = FCurrPixSize;
  FTM.Height = (FAscent + FDescent) * px;
  FTM.LineHeight = (FAscent + FDescent + FLineGap) * px;
  FTM.Ascent = FAscent * px;
  FTM.Descent = FDescent * px;
  FTM.UnderscoreSize = std::max(1.0, FUnderscoreSize * px);
  FTM.UnderscorePosition = FUnderscorePosition * px;
  FTM.SubscriptSize = FSubscriptSize * px;
  FTM.SubscriptOffset = FSubscriptOffset * px;
  FTM.SuperscriptSize = FSuperscriptSize * px;
  FTM.SuperscriptOffset = FSuperscriptOffset * px;
  FTM.BreakChar = u' ';
  FTM.ItalicCursorAngle = 0;
  FTM.Valid = true;
}

void TKDNGDIRecorder::SetTextAlign(TXGDIHorizTextAlign HPos, TXGDIVertTextAlign VPos) {
  FHAlign = HPos;
  FVAlign = VPos;
  Note("SetTextAlign", {N(HPos), N(VPos)});
}

// Halves the range of 4 to 72 points until the text fills 85 to 100 percent of the width. For 2
// ems in 48 pixels at 96 per inch the accepted range is 41 to 48: 38, 20.75 and 12.125 points give
// 102, 56 and 32, then 16.4375 gives 44 and is returned. The half-point steps make the loop end;
// if nothing fits, as with an empty text in a wide box, the result is 8.
double TKDNGDIRecorder::FitFontSize(const String &AText, Integer AWidth) {
  // The raster device's search, with this device's advances at whole-pixel font heights.
  const double low = static_cast<double>(Round(AWidth * 0.85));
  const double em = TextEm(AText);
  double lo = 4.0, hi = 72.0;
  while (lo <= hi) {
    const double mid = (lo + hi) / 2;
    const double cx = std::floor(em * static_cast<double>(Round(PixelsPerInchY() * mid / 72)) + 0.5);
    if (low <= cx && cx <= AWidth) return mid;
    if (cx > AWidth)
      hi = mid - 0.5;
    else
      lo = mid + 0.5;
  }
  return 8.0;
}

Integer TKDNGDIRecorder::PixelsPerInchX() {
  // Rounded to a whole number, so zoomed sizes follow the rounded resolution: 96 at zoom 1.1
  // counts as 106, not 105.6.
  return static_cast<Integer>(Round(FPPIX * FZoom));
}

Integer TKDNGDIRecorder::PixelsPerInchY() {
  return static_cast<Integer>(Round(FPPIY * FZoom));
}

void TKDNGDIRecorder::MoveToF(const double AX, const double AY) {
  FCurrX = AX;
  FCurrY = AY;
  Note("MoveToF", {N(AX), N(AY)});
}

void TKDNGDIRecorder::LineToF(const double AX, const double AY) {
  // Only the end point is logged; the start is wherever the last MoveToF, LineToF or LineF left
  // the position.
  Note("LineToF", {N(AX), N(AY)});
  FCurrX = AX;
  FCurrY = AY;
}

void TKDNGDIRecorder::LineF(double AX1, double AY1, double AX2, double AY2) {
  Note("LineF", {N(AX1), N(AY1), N(AX2), N(AY2)});
  FCurrX = AX2;
  FCurrY = AY2;
}

void TKDNGDIRecorder::RectangleF(const double AX1, const double AY1, const double AX2, const double AY2) {
  Note("RectangleF", {N(AX1), N(AY1), N(AX2), N(AY2)});
}

void TKDNGDIRecorder::RectOutlineF(const double AX1, const double AY1, const double AX2, const double AY2) {
  Note("RectOutlineF", {N(AX1), N(AY1), N(AX2), N(AY2)});
}

void TKDNGDIRecorder::CircleF(const double AX, const double AY, const double ARadius) {
  Note("CircleF", {N(AX), N(AY), N(ARadius)});
}

void TKDNGDIRecorder::CircleAlpha(const double AX, const double AY, const double ARadius, const double AAlpha,
                                  Cardinal AColor) {
  Note("CircleAlpha", {N(AX), N(AY), N(ARadius), N(AAlpha), C(AColor)});
}

void TKDNGDIRecorder::EllipseF(const double AX1, const double AY1, const double AX2, const double AY2) {
  Note("EllipseF", {N(AX1), N(AY1), N(AX2), N(AY2)});
}

void TKDNGDIRecorder::DrawF(double AX, double AY, double AWidth, double AHeight, TKDNBitmap *) {
  // Logged under its own name, so that LogOf("DrawF") returns graphics only.
  Note("DrawBitmap", {N(AX), N(AY), N(AWidth), N(AHeight)});
}

void TKDNGDIRecorder::DrawF(const double AX, const double AY, TKDNGraphicObj *AGraphic) {
  if (!AGraphic) return;
  // Offset and origin are rounded separately before adding: 10.4 and 10.4 give 20, not 21.
  const auto left = static_cast<Integer>(Round(PtToPixXF(AGraphic->FCalcPosLeft)) + Round(AX));
  const auto top = static_cast<Integer>(Round(PtToPixYF(AGraphic->FCalcPosTop)) + Round(AY));
  const auto width = static_cast<Integer>(Round(PtToPixXF(AGraphic->FWidth)));
  const auto height = static_cast<Integer>(Round(PtToPixYF(AGraphic->FHeight)));
  // The graphic itself is changed: its pixel position and rotated size are stored in it, even when
  // logging is off.
  AGraphic->FPixRotWidth = PtToPixXF(AGraphic->FRotWidth);
  AGraphic->FPixRotHeight = PtToPixYF(AGraphic->FRotHeight);
  AGraphic->FPixAbsX = left;
  AGraphic->FPixAbsY = top;
  const TKDNGraphicType type = AGraphic->Type_();
  Note("DrawF", {GraphicTypeName(type), N(left), N(top), N(width), N(height)});
  // These two types go on to the inherited drawing routines, so whatever those draw through this
  // device is logged after the DrawF line. A barcode's SetPaintColor line comes between.
  if (type == agtBarcode) {
    auto *barcode = static_cast<TKDNGraphicBarcode *>(AGraphic);
    SetPaintColor(barcode->FFillColor);
    DrawBarcode(left, top, width, height, barcode);
  } else if (type == agtHorizLine) {
    DrawHorizLine(left, top, static_cast<TKDNGraphicHorizLine *>(AGraphic));
  }
}

void TKDNGDIRecorder::DrawShape(const double AX, const double AY, double AXScale, double AYScale,
                                TKDNGraphicShape *AGraphic, bool AOutline) {
  if (!AGraphic) return;
  Note("DrawShape", {N(AX), N(AY), N(AXScale), N(AYScale), B(AOutline)});
}

void TKDNGDIRecorder::BitBlt(const double AX, const double AY, void *, double AX1, double AY1, double AX2, double AY2) {
  Note("BitBlt", {N(AX), N(AY), N(AX1), N(AY1), N(AX2), N(AY2)});
}

void TKDNGDIRecorder::BeginClip(double AX1, double AY1, double AX2, double AY2) {
  // Only the depth is kept. The rectangle does not cut later calls, which are logged even when
  // they lie outside it.
  ++FClipDepth;
  Note("BeginClip", {N(AX1), N(AY1), N(AX2), N(AY2)});
}

void TKDNGDIRecorder::EndClip() {
  if (FClipDepth > 0) --FClipDepth;
  Note("EndClip", {});
}

void TKDNGDIRecorder::Test() {
  Note("Test", {});
}

void TKDNGDIRecorder::SaveHyperlink(double AX1, double AY1, double AX2, double AY2, const String &AAddress,
                                    bool AIsURL) {
  Note("SaveHyperlink", {N(AX1), N(AY1), N(AX2), N(AY2), T(AAddress), B(AIsURL)});
}

void TKDNGDIRecorder::SetOpacity(const Byte AValue) {
  FOpacity = AValue;
  Note("SetOpacity", {N(AValue)});
}

void TKDNGDIRecorder::SetZoom(double AValue) {
  // Leaves no log line. Resolution changes at once, but the font's pixel size and the metrics stay
  // until SetFont and GetTextMetric run again.
  FZoom = std::clamp(AValue, 0.1, 8.0);
}

}  // namespace kdn
