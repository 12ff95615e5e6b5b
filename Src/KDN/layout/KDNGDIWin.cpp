/*
 * Draws pages, text, shapes and pictures on a cairo-backed canvas, to a surface of its own or to a
 * context handed in for printing. Plain lines, boxes and text go to FDC in whole pixels, while
 * smooth shapes, see-through fills and images go through FGDIP, so the pen and brush setters keep
 * both in step. Sizes in points become pixels through the current resolution, which depends on
 * zoom and on whether a print is running. A font is chosen first, and measuring and drawing then
 * use its exact pixel size; BeginRow must come before a row's text, because text calls add up an
 * offset along the row. Placed objects all pass through DrawObject, which sets the object's
 * rotation, picks the drawing by type and clears the rotation again.
 */
#include "layout/KDNGDIWin.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/KDNFramework.h"
#include "gdi/KDNBitmapLinux.h"
#include "gdi/KDNMetafileLinux.h"
#include "layout/KDNGDIText.h"
#include "model/KDNDocData.h"
#include "model/KDNGraphics.h"
#include "rtl/SysUtils.h"

namespace kdn {

void KDNRegisterClass(const TKDNClassRef &AClass, std::unique_ptr<TObject> (*ACreate)());

namespace {

// Full alpha in the top byte. It is added, not or-ed, so a colour must have its top byte clear
// first: 0x0000FF becomes 0xFF0000FF, while leftover high bits would make the sum wrap.
constexpr Cardinal kOpaque = 0xFF000000;

double RadToDeg(double ARad) {
  return ARad * 180.0 / std::numbers::pi;
}

// Draws the pixels of a bitmap through the helper; false when its rows cannot be reached.
bool WithScanlines(TKDNBitmap *ABitmap, auto ADraw) {
  // A false return leaves nothing to close, so EndScanlines runs only after a successful
  // BeginScanlines. An empty bitmap still returns true, with nothing drawn.
  if (!ABitmap || !ABitmap->BeginScanlines()) return false;
  const Integer w = ABitmap->GetPixWidth(), h = ABitmap->GetPixHeight();
  // The row distance from the rows themselves: bitmaps differ in what their row offset counts
  // (the whole row, or only the padding after its pixels).
  if (w > 0 && h > 0) {
    const auto *first = static_cast<const uint8_t *>(ABitmap->GetScanline(0));
    // The distance is in bytes and signed, so rows stored from the bottom up give a negative one.
    // A bitmap one row high has no second row to measure from and takes four bytes a pixel: 10
    // pixels give 40.
    const Integer stride =
        h > 1 ? static_cast<Integer>(static_cast<const uint8_t *>(ABitmap->GetScanline(1)) - first) : 4 * w;
    ADraw(reinterpret_cast<const uint32_t *>(first), w, h, stride);
  }
  ABitmap->EndScanlines();
  return true;
}

}  // namespace

void KDNRegisterGDIWin() {
  // The maker is filed under the base class, so asking KDNCreate for a TKDNGDI yields this device
  // and callers need not know the derived type.
  KDNRegisterClass(KDNClassOf<TKDNGDI>(), []() -> std::unique_ptr<TObject> { return std::make_unique<TKDNGDIWin>(); });
}

std::unique_ptr<TKDNGDI> KDNCreateGDI() {
  // A static local is set once, on the first call, so the class is registered before the first
  // device is made and not again for later ones. The comma expression only supplies a value to
  // store.
  static const bool registered = (KDNRegisterGDIWin(), true);
  (void)registered;
  return KDNCreate<TKDNGDI>();
}

TKDNGDIWin::TKDNGDIWin()
    : FDC(std::make_unique<TKDNCanvasLinux>()),
      FGDIP(std::make_unique<TKDNGDIPlusWin>(this)),
      FFontCache(std::make_unique<TKDNFontCache>()) {
  // The resolution hooks may still be unset when the first device is made, so the platform is
  // started to fill them. If a hook stays unset, the field keeps its initial value; a hook's
  // answer is raised to at least 1.
  if (!KDNScreenPPIX) KDNPlatformStartup();
  if (KDNScreenPPIX) FScreenPPIX = std::max<Integer>(1, KDNScreenPPIX());
  if (KDNScreenPPIY) FScreenPPIY = std::max<Integer>(1, KDNScreenPPIY());
}

TKDNGDIWin::~TKDNGDIWin() = default;

// ---- State ----

PLongwordArray TKDNGDIWin::GetBitmap() {
  return FDC->Pixels();
}

Cardinal TKDNGDIWin::GetBrushColor() {
  return FDC->FBrushColor;
}

Cardinal TKDNGDIWin::GetFontColor() {
  return FDC->FTextColor;
}

Cardinal TKDNGDIWin::GetPenColor() {
  return FDC->FPenColor;
}

double TKDNGDIWin::GetPenWidthF() {
  return FDC->FPenWidth;
}

bool TKDNGDIWin::GetTransparentMode() {
  return FDC->FTransparent;
}

void TKDNGDIWin::SetBrushColor(const Cardinal AValue) {
  // The top byte is dropped before the colour is stored. Setting a colour also turns the brush
  // back on, so code that wants no fill must set FBrushNone after this call.
  FDC->FBrushColor = AValue & 0xFFFFFF;
  FDC->FBrushNone = false;
  FGDIP->SetBrush((AValue & 0xFFFFFF) + kOpaque);
}

void TKDNGDIWin::SetFontColor(const Cardinal AValue) {
  FDC->FTextColor = AValue & 0xFFFFFF;
}

void TKDNGDIWin::SetPaintColor(const Cardinal AValue) {
  // One colour for outline and inside: both pen and brush are set and switched on, in the canvas
  // and in FGDIP alike.
  FDC->FPenColor = FDC->FBrushColor = AValue & 0xFFFFFF;
  FDC->FPenNone = FDC->FBrushNone = false;
  FGDIP->SetPen((AValue & 0xFFFFFF) + kOpaque, static_cast<float>(FDC->FPenWidth));
  FGDIP->SetBrush((AValue & 0xFFFFFF) + kOpaque);
}

void TKDNGDIWin::SetPenColor(const Cardinal AValue) {
  FDC->FPenColor = AValue & 0xFFFFFF;
  FDC->FPenNone = false;
  FGDIP->SetPen((AValue & 0xFFFFFF) + kOpaque, static_cast<float>(FDC->FPenWidth));
}

void TKDNGDIWin::SetPenWidthF(const double AValue) {
  // Widths are whole pixels: 1.4 becomes 1 and 0.3 becomes 0. The pen in FGDIP is rebuilt with the
  // stored colour, since it takes colour and width together.
  FDC->FPenWidth = static_cast<double>(Round(AValue));
  FGDIP->SetPen(FDC->FPenColor + kOpaque, static_cast<float>(FDC->FPenWidth));
}

void TKDNGDIWin::SetTransparentMode(const bool AValue) {
  FDC->FTransparent = AValue;
}

void TKDNGDIWin::SetPenDotted(const bool AValue) {
  FDC->FPenDotted = AValue;
}

void TKDNGDIWin::SetXorMode(const bool AValue) {
  FDC->FXor = AValue;
}

void TKDNGDIWin::SetDefaultData() {
  FDC->FTransparent = true;
}

bool TKDNGDIWin::Ready() {
  return FDC->Ready();
}

void TKDNGDIWin::SetSize(const Integer AWidth, const Integer AHeight) {
  // The print target belongs to the caller, so its size is not changed here.
  if (FPrinting) return;
  if (FDoubleBuf) {
    // An unchanged size keeps the surface and what is painted on it; only a new size, or a canvas
    // that is not ready, gets a new surface.
    if (AWidth == FWidth && AHeight == FHeight && FDC->Ready()) return;
    FWidth = AWidth;
    FHeight = AHeight;
    FDC->SetSurfaceSize(AWidth, AHeight);
    // FGDIP is bound to the canvas again after each change of its target, here as in BeginPrint
    // and EndPrint.
    FGDIP->SetDC(FDC.get());
  } else {
    FWidth = AWidth;
    FHeight = AHeight;
  }
  SetDefaultData();
}

void TKDNGDIWin::SetZoom(double AValue) {
  // Keeps the zoom between 10% and 800%, so the resolutions computed from it cannot reach zero or
  // turn negative.
  FZoom = std::clamp(AValue, 0.1, 8.0);
}

Integer TKDNGDIWin::PhysicalPPIX() {
  // A print whose resolution could not be found has FPrintPPIX at 0 and is laid out at the
  // screen's resolution.
  return FPrinting && FPrintPPIX > 0 ? FPrintPPIX : FScreenPPIX;
}

Integer TKDNGDIWin::PhysicalPPIY() {
  return FPrinting && FPrintPPIY > 0 ? FPrintPPIY : FScreenPPIY;
}

Integer TKDNGDIWin::PixelsPerInchX() {
  // The zoomed resolution is a whole number, so the scale really used can differ a little from
  // FZoom: 96 at 1.25 gives 120, but 96 at 0.1 gives 10, not 9.6. The zoom applies while printing
  // too.
  return RoundInt(PhysicalPPIX() * FZoom);
}

Integer TKDNGDIWin::PixelsPerInchY() {
  return RoundInt(PhysicalPPIY() * FZoom);
}

void TKDNGDIWin::BeginPrint(void *AHandle) {
  TKDNGDI::BeginPrint(AHandle);
  FDC->Attach(static_cast<cairo_t *>(AHandle));
  // A page drawn in device pixels of a vector surface carries the scale 72 / resolution.
  Integer ppi = FPrinterPPI;
  // A resolution set beforehand wins; the context's scale is consulted only without one. A scale
  // of 0.12 gives 72 / 0.12 = 600 pixels per inch, and a scale of 1 says nothing, so ppi stays 0.
  if (ppi <= 0 && AHandle) {
    const double scale = FDC->ContextScale();
    if (scale > 0 && std::fabs(scale - 1) > 1e-9) ppi = RoundInt(72 / scale);
  }
  FPrintPPIX = FPrintPPIY = ppi > 0 ? ppi : 0;
  FGDIP->SetDC(FDC.get());
}

void TKDNGDIWin::EndPrint() {
  TKDNGDI::EndPrint();
  // Lets go of the caller's context, then clears the print resolution and binds FGDIP again, so
  // later drawing no longer refers to the finished print.
  FDC->Attach(nullptr);
  FPrintPPIX = FPrintPPIY = 0;
  FGDIP->SetDC(FDC.get());
}

intptr_t TKDNGDIWin::Handle() {
  return reinterpret_cast<intptr_t>(FDC->Context());
}

void TKDNGDIWin::SetOpacity(const Byte AValue) {
  uint32_t *pixels = FDC->Pixels();
  if (!pixels) return;
  // The stride comes in bytes and the pixels are 32-bit words, hence the division by four. The
  // smaller of the two sizes is used below so that no write goes past the surface.
  const Integer stride = FDC->Stride() / 4;
  const Integer w = std::min(FWidth, FDC->SurfaceWidth()), h = std::min(FHeight, FDC->SurfaceHeight());
  // The alpha is or-ed in, so bits already set stay: 0xFF makes every pixel opaque and 0 changes
  // nothing.
  for (Integer y = 0; y < h; ++y)
    for (Integer x = 0; x < w; ++x) pixels[static_cast<size_t>(y) * stride + x] |= static_cast<uint32_t>(AValue) << 24;
  // Pixels written behind cairo's back must be reported, or it may go on using what it had cached
  // of the surface.
  FDC->MarkDirty();
}

// ---- Transformation and clipping ----

void TKDNGDIWin::BeginMatrix() {
  FMatrix = true;
  FDC->SmoothResetTransform();
}

void TKDNGDIWin::RotateMatrix(TKDNGrEditCoords *AGrCoords, double AAngle) {
  if (!AGrCoords) return;
  // The angle comes in radians and is negated on its way to degrees, so pi / 2 becomes -90. The
  // turn is about the box's centre, with 2.0 keeping the half pixel of an odd size.
  FDC->SmoothRotate(RadToDeg(-AAngle), AGrCoords->X1() + AGrCoords->Width() / 2.0,
                    AGrCoords->Y1() + AGrCoords->Height() / 2.0);
}

void TKDNGDIWin::EndMatrix() {
  FDC->SmoothResetTransform();
  FMatrix = false;
}

void TKDNGDIWin::BeginClip(double AX1, double AY1, double AX2, double AY2) {
  // The rounded corners are kept because Draw lifts the clip for placed objects and has to put the
  // same one back.
  FClipX1 = RoundInt(AX1), FClipY1 = RoundInt(AY1), FClipX2 = RoundInt(AX2), FClipY2 = RoundInt(AY2);
  FDC->ClipRect(FClipX1, FClipY1, FClipX2, FClipY2);
  FClip = true;
}

void TKDNGDIWin::EndClip() {
  FDC->ClearClip();
  FClip = false;
}

// ---- Text ----

TKDNFontCacheData *TKDNGDIWin::Font() {
  // Text may be measured or drawn before a font was set; Arial then stands in. SetFont must not
  // call Font() itself, or the two would call each other without end.
  if (!FCurrFont) {
    TKDNFontData data;
    data.FName = u"Arial";
    SetFont(&data);
  }
  return FCurrFont;
}

void TKDNGDIWin::BeginRow() {
  // Starts the row's running offset afresh; without this, text would be shifted by the previous
  // row's total.
  FRowCRWidths = 0;
}

void TKDNGDIWin::SetFont(TKDNFontData *AData) {
  if (!AData) return;
  // The colour, strikes, small caps, offset and size are set before the early return below,
  // because two runs can share a font and still differ in these.
  FSubSuperOffs = AData->FSubSuperOffs != 0 ? PtToPixYF(AData->FSubSuperOffs) : 0.0;
  FDC->FStrikeOut = AData->FStrikeOut;
  FDC->FDoubleStrike = AData->FDoubleStrike;
  FDC->FTextColor = AData->FColor & 0xFFFFFF;
  FSmallCaps = AData->ShowsSmallCaps();
  // The exact size, not whole points: what is measured is what is drawn.
  FCurrPixSize = PixelsPerInchY() * AData->FSize / 72.0;
  TLastFont &last = FLastFont;
  // Neighbouring runs mostly share a font, so a match with the last one skips resolving the face
  // and looking it up in the cache. The size takes no part in the comparison, as it is handed over
  // with each measuring or drawing call.
  if (last.Font && last.Name == AData->FName && last.Bold == AData->FBold && last.Italic == AData->FItalic &&
      last.Owner == AData->FKindOwner) {
    FCurrFont = last.Font;
    return;
  }
  // The cache key joins name and style, so bold italic Arial is kept under "ArialBoldItalic",
  // apart from the plain face.
  String key = AData->FName;
  if (AData->FBold) key += u"Bold";
  if (AData->FItalic) key += u"Italic";
  TKDNFontFace *face = KDNResolveFont(AData->FName, AData->FBold, AData->FItalic, AData->FKindOwner);
  FCurrFont = FFontCache->UpdateFont(FDC.get(), PixelsPerInchY(), face, key, AData->FName);
  last = {AData->FName, AData->FBold, AData->FItalic, AData->FKindOwner, FCurrFont};
}

void TKDNGDIWin::DoSetFont(const String &AName, double ASize, Cardinal AColor) {
  FDC->FStrikeOut = FDC->FDoubleStrike = false;
  FSmallCaps = false;
  FDC->FTextColor = AColor & 0xFFFFFF;
  FCurrPixSize = PixelsPerInchY() * ASize / 72.0;
  // FLastFont is left alone: it still pairs its own name with its own font, so the next SetFont
  // for that name brings the right font back.
  FCurrFont = FFontCache->UpdateFont(FDC.get(), PixelsPerInchY(), KDNResolveFont(AName, false, false), AName, AName);
}

void TKDNGDIWin::GetTextMetric() {
  TKDNFontCacheData *font = Font();
  // Works on a copy, because the cached metrics are for size 1 and serve every size. An ascent of
  // 0.9 at 20 pixels becomes 18.
  FTM = *font->GetTM();
  // Always pixels, however large the font.
  const double px = FCurrPixSize;
  FTM.Height *= px;
  FTM.LineHeight *= px;
  FTM.Ascent *= px;
  FTM.Descent *= px;
  FTM.UnderscorePosition *= px;
  FTM.SubscriptSize *= px;
  FTM.SubscriptOffset *= px;
  FTM.SuperscriptSize *= px;
  FTM.SuperscriptOffset *= px;
  // An underline is at least one pixel thick, so it does not vanish in small text: 0.05 at 12
  // pixels would be 0.6 and becomes 1.
  FTM.UnderscoreSize = std::max(1.0, FTM.UnderscoreSize * px);
  FTM.Valid = font->FFace != nullptr;
}

double TKDNGDIWin::TextWidthF(const String &AText) {
  if (AText.empty()) return 0;
  if (FSmallCaps) {
    double width = 0;
    // Each part is measured at the size SmallCapsOut draws it at, so the width found here matches
    // the drawn text.
    for (const TKDNCapsPart &part : KDNSmallCapsParts(AText))
      width += Font()->TextWidth(part.Small ? FCurrPixSize * KDNSmallCapsScale : FCurrPixSize, part.Text);
    return width;
  }
  return Font()->TextWidth(FCurrPixSize, AText);
}

double TKDNGDIWin::SetTextJustificationF(const double ABreakExtra, const Integer) {
  // Font() goes first because it makes sure FCurrFont is set, which the next line reads. The extra
  // is stored on the cached font, not on the device.
  Font()->FBrkCharExtra = ABreakExtra;
  return FCurrFont->FBrkCharExtra;
}

void TKDNGDIWin::SetTextAlign(TXGDIHorizTextAlign HPos, TXGDIVertTextAlign VPos) {
  // The canvas takes numbers: 0 left, 1 centre, 2 right, and for the vertical 0 top, 1 baseline, 2
  // bottom. Values not named here fall to 0.
  FDC->FTextAlignH = HPos == xhtaCenter ? 1 : (HPos == xhtaRight ? 2 : 0);
  FDC->FTextAlignV = VPos == xvtaBaseline ? 1 : (VPos == xvtaBottom ? 2 : 0);
}

void TKDNGDIWin::TextOutF(double AX, double AY, const String &AText) {
  if (FSmallCaps) {
    SmallCapsOut(AX, AY, AText);
    return;
  }
  // Rounding comes after the row's offset is added, and the offset itself stays unrounded, so
  // fractions do not pile up from run to run: 10.4 + 0.3 is drawn at 11.
  const Integer x = RoundInt(AX + FRowCRWidths), y = RoundInt(FSubSuperOffs + AY);
  double handed = 0;
  Font()->TextOut(FDC.get(), FCurrPixSize, x, y, AText, handed, RightToLeftText());
  FRowCRWidths += handed;
}

void TKDNGDIWin::SmallCapsOut(double AX, double AY, const String &AText) {
  // Each part as plain text at its size, one after the other; one strike line across them all, at
  // the full size's place.
  const bool strike = FDC->FStrikeOut, twice = FDC->FDoubleStrike;
  const double full = FCurrPixSize, start = AX + FRowCRWidths;
  // With the strikes off the parts draw no lines of their own, and with FSmallCaps off TextOutF
  // and TextWidthF treat each part as plain text. Otherwise TextOutF would come straight back
  // here.
  FDC->FStrikeOut = FDC->FDoubleStrike = false;
  FSmallCaps = false;
  double x = AX;
  for (const TKDNCapsPart &part : KDNSmallCapsParts(AText)) {
    FCurrPixSize = part.Small ? full * KDNSmallCapsScale : full;
    TextOutF(x, AY, part.Text);
    x += TextWidthF(part.Text);
  }
  // The size and flags must be as the caller left them, since later measuring and drawing in the
  // same font rely on them.
  FCurrPixSize = full;
  FSmallCaps = true;
  FDC->FStrikeOut = strike;
  FDC->FDoubleStrike = twice;
  // The line's length is the parts' widths plus what the row offset grew by. With AX 100, an
  // offset of 2, parts of 30 and 20 and a growth of 1, start is 102 and the length 150 + 3 - 102 =
  // 51.
  if ((strike || twice) && FDC->FTextAlignV == 1)
    FDC->StrikeLine(RoundInt(start), RoundInt(FSubSuperOffs + AY), x + FRowCRWidths - start,
                    Font()->FStrikePosEm * full, Font()->FStrikeSizeEm * full);
}

void TKDNGDIWin::TextLabel(const String &AText, Integer AX, Integer AY, TKDNTextLableStyle AStyle) {
  FGDIP->TextLabel(AText, AX, AY, AStyle);
}

// Halves the range from 4 to 72 points until the text fills 85% to 100% of AWidth, so a width of
// 200 accepts 170 to 200. The first try is 38; if that is too wide the next is 20.75. The
// half-point steps make the search end, and 8 is returned when no size tried fits.
double TKDNGDIWin::FitFontSize(const String &AText, Integer AWidth) {
  TKDNFontCacheData *font = Font();
  const double low = static_cast<double>(Round(AWidth * 0.85));
  double lo = 4.0, hi = 72.0;
  while (lo <= hi) {
    const double mid = (lo + hi) / 2;
    const double cx =
        static_cast<double>(Round(font->TextWidth(static_cast<double>(Round(PixelsPerInchY() * mid / 72)), AText)));
    if (low <= cx && cx <= AWidth) return mid;
    if (cx > AWidth)
      hi = mid - 0.5;
    else
      lo = mid + 0.5;
  }
  return 8.0;
}

void TKDNGDIWin::Test() {
  DoSetFont(u"Arial black", 36, 0);
  GetTextMetric();
  TextOutF(300, 200, u"Sugga");
  DoSetFont(u"\u9ED1\u4F53", 36, 0);
  GetTextMetric();
  TextOutF(300, 250, u"Sugga");
}

// ---- Lines and shapes ----

void TKDNGDIWin::MoveToF(const double AX, const double AY) {
  FCurrX = RoundInt(AX);
  FCurrY = RoundInt(AY);
  FDC->MoveTo(RoundInt(AX), RoundInt(AY));
}

void TKDNGDIWin::LineToF(const double AX, const double AY) {
  FDC->LineTo(RoundInt(AX), RoundInt(AY));
  FCurrX = RoundInt(AX);
  FCurrY = RoundInt(AY);
}

void TKDNGDIWin::LineF(double AX1, double AY1, double AX2, double AY2) {
  MoveToF(AX1, AY1);
  LineToF(AX2, AY2);
  FGDIP->LineF(static_cast<float>(AX1), static_cast<float>(AY1), static_cast<float>(AX2), static_cast<float>(AY2));
}

void TKDNGDIWin::RectangleF(const double AX1, const double AY1, const double AX2, const double AY2) {
  // The far corner is handed on one pixel further, so 10 to 20 goes out as 10 to 21. RectOutlineF
  // uses the rounded corners as they are.
  FDC->Rectangle(RoundInt(AX1), RoundInt(AY1), RoundInt(AX2) + 1, RoundInt(AY2) + 1);
}

void TKDNGDIWin::RectOutlineF(const double AX1, const double AY1, const double AX2, const double AY2) {
  const Integer x1 = RoundInt(AX1), y1 = RoundInt(AY1), x2 = RoundInt(AX2), y2 = RoundInt(AY2);
  // Drawn as four joined lines back to the start, so only the pen is used and the inside is left
  // alone.
  FDC->MoveTo(x1, y1);
  FDC->LineTo(x2, y1);
  FDC->LineTo(x2, y2);
  FDC->LineTo(x1, y2);
  FDC->LineTo(x1, y1);
}

void TKDNGDIWin::CircleF(const double AX, const double AY, const double ARadius) {
  FDC->Ellipse(RoundInt(AX - ARadius), RoundInt(AY - ARadius), RoundInt(AX + ARadius), RoundInt(AY + ARadius));
}

void TKDNGDIWin::CircleAlpha(const double AX, const double AY, const double ARadius, const double AAlpha,
                             Cardinal AColor) {
  FGDIP->CircleAlpha(AX, AY, ARadius, AAlpha, AColor);
}

void TKDNGDIWin::EllipseF(const double AX1, const double AY1, const double AX2, const double AY2) {
  FGDIP->Ellipse(AX1, AY1, AX2 - AX1, AY2 - AY1);
}

void TKDNGDIWin::DrawGrip(const Integer AX, const Integer AY, PKDNGraphicGrip AGrip) {
  FGDIP->DrawGrip(AX, AY, AGrip);
}

void TKDNGDIWin::DrawShape(const double AX, const double AY, double AXScale, double AYScale, TKDNGraphicShape *AGraphic,
                           bool AOutline) {
  FGDIP->DrawShape(RoundInt(AX), RoundInt(AY), AXScale, AYScale, AGraphic, AOutline);
}

void TKDNGDIWin::Point(Integer X, Integer Y) {
  FDC->Ellipse(X - 3, Y - 3, X + 3, Y + 3);
}

Integer TKDNGDIWin::GetQuadrant(Integer X, Integer Y, Integer CX, Integer CY) {
  // With y growing downwards, 0 is lower left, 1 upper left, 2 upper right and 3 lower right. A
  // point level with the centre counts as upper, one straight above or below it as left.
  if (X <= CX) return Y > CY ? 0 : 1;
  return Y > CY ? 3 : 2;
}

void TKDNGDIWin::QuarterArc(Integer CX, Integer CY, Integer RX, Integer RY, Integer AQuadrant) {
  // Quadrants 0 to 3 run from the top to the left, the bottom, the right and back to the top, each
  // starting where the one before ended. Other numbers draw nothing.
  const Integer top = CY - RY, bottom = CY + RY, left = CX - RX, right = CX + RX;
  switch (AQuadrant) {
    case 0:
      FDC->ArcTo(left, top, right, bottom, CX, top, left, CY);
      break;
    case 1:
      FDC->ArcTo(left, top, right, bottom, left, CY, CX, bottom);
      break;
    case 2:
      FDC->ArcTo(left, top, right, bottom, CX, bottom, right, CY);
      break;
    case 3:
      FDC->ArcTo(left, top, right, bottom, right, CY, CX, top);
      break;
    default:
      break;
  }
}

void TKDNGDIWin::QuarterArc(Integer X1, Integer Y1, Integer X2, Integer Y2, bool AVertical) {
  const Integer rx = std::abs(X2 - X1), ry = std::abs(Y2 - Y1);
  Integer cx, cy;
  // The centre is chosen so that both points lie on the ellipse's axes. From (10, 10) to (30, 20)
  // it is (10, 20) when AVertical, making the first point the top and the second the right end;
  // otherwise it is (30, 10), with the first point at the left and the second at the bottom.
  if (AVertical) {
    cx = X1;
    cy = Y2 >= Y1 ? Y1 + ry : Y1 - ry;
  } else {
    cx = X2 >= X1 ? X1 + rx : X1 - rx;
    cy = Y1;
  }
  FDC->ArcTo(cx - rx, cy - ry, cx + rx, cy + ry, X1, Y1, X2, Y2);
}

// ---- Pictures ----

void TKDNGDIWin::DrawF(double AX, double AY, double AWidth, double AHeight, TKDNBitmap *ABitmap) {
  // (AX, AY) is the bottom-left corner.
  WithScanlines(ABitmap, [&](const uint32_t *APixels, Integer w, Integer h, Integer AStride) {
    // The image is placed by its top, so the height is taken off: AY 100 and height 30 give 70. A
    // bitmap whose rows cannot be reached draws nothing.
    FGDIP->DrawImage(APixels, w, h, AStride, RoundInt(AX), RoundInt(AY - AHeight), RoundInt(AWidth), RoundInt(AHeight),
                     0, 0, w, h);
  });
}

void TKDNGDIWin::DrawPict(Integer X, Integer Y, Integer AW, Integer AH, TKDNPicture *APicture) {
  // Only metafiles are drawn here; bitmaps take the DrawImage path in the callers.
  if (!APicture || (APicture->OrigType() != aptEMF && APicture->OrigType() != aptWMF)) return;
  if (APicture->Unsupported()) {
    SetBrushColor(0xFFFFFF);
    SetPenColor(255);
    SetPenWidth(2);
    RectOutlineF(X, Y, X + AW, Y + AH);
    LineF(X, Y, X + AW, Y + AH);
    LineF(X + AW, Y, X, Y + AH);
    SetPenWidth(1);
    return;
  }
  // The platform metafile plays the stored source bytes; a picture it cannot play shows as a
  // frame of its size.
  if (TMemoryStream *data = APicture->OrigData()) {
    std::unique_ptr<TKDNMetafile> mf;
    try {
      mf = KDNCreate<TKDNMetafile>();
    } catch (const Exception &) {
      return;  // a platform without a metafile class draws metafile pictures as nothing
    }
    try {
      // The same stored bytes are played at each painting, so reading has to start from the
      // beginning again. A failed load or play falls through to the frame below.
      data->SetPosition(0);
      mf->LoadFromStream(data);
      auto *player = dynamic_cast<TKDNMetafileLinux *>(mf.get());
      if (player && player->Play(*FDC, X, Y, AW, AH)) return;
    } catch (const Exception &) {
    }
  }
  TKDNSmoothPen pen;
  pen.Color = 0xFF7F7F7F;
  // The half pixel puts the one-pixel line on pixel centres, and the size less one keeps it inside
  // the box: a width of 10 at 0 runs from 0.5 to 9.5. A box without size is held at 0 rather than
  // going negative.
  FDC->SmoothOutlineRect(pen, X + 0.5, Y + 0.5, std::max(0, AW - 1), std::max(0, AH - 1));
}

namespace {
// The part of a bitmap to show, in the bitmap's own pixels.
struct TCrop {
  Integer X, Y, W, H;
};
// The crops are fractions cut from each edge. For w 200, left 0.1 and right 0.2, X is 20 and W is
// 160 - 20 = 140.
TCrop CropOf(Integer w, Integer h, double ALeft, double ATop, double ARight, double ABottom) {
  return {RoundInt(w * ALeft), RoundInt(h * ATop), RoundInt(w * (1 - ARight) - w * ALeft),
          RoundInt(h * (1 - ABottom) - h * ATop)};
}
}  // namespace

void TKDNGDIWin::DrawPictAlt(Integer X, Integer Y, TKDNGraphicPicture *APicture) {
  if (!APicture || !APicture->FPicture) return;
  auto *bmp = dynamic_cast<TKDNPictureBMP *>(APicture->FPicture);
  if (!bmp) return;
  const Integer left = RoundInt(PtToPixXF(APicture->FCalcPosLeft)), top = RoundInt(PtToPixYF(APicture->FCalcPosTop));
  const Integer width = RoundInt(PtToPixXF(APicture->FWidth)), height = RoundInt(PtToPixYF(APicture->FHeight));
  WithScanlines(bmp->Bitmap(), [&](const uint32_t *APixels, Integer w, Integer h, Integer AStride) {
    const TCrop c = CropOf(w, h, APicture->FCropLeft, APicture->FCropTop, APicture->FCropRight, APicture->FCropBottom);
    // Drops any rotation DrawObject has set, so this way of drawing shows the picture upright.
    FDC->SmoothResetTransform();
    FGDIP->DrawImage(APixels, w, h, AStride, X + left, Y + top, width, height, c.X, c.Y, c.W, c.H);
  });
}

void TKDNGDIWin::DrawSelectedBitmap(TKDNGraphicPicture *AGraphic, TKDNGrEditCoords *AGrCoords) {
  if (!AGraphic || !AGrCoords) return;
  SetPenColor(0x7F7F7F);
  SetPenWidth(2);
  TKDNPicture *pict = AGraphic->FPicture;
  if (auto *bmp = dynamic_cast<TKDNPictureBMP *>(pict)) {
    WithScanlines(bmp->Bitmap(), [&](const uint32_t *APixels, Integer w, Integer h, Integer AStride) {
      // Place, size and crop come from the edit coordinates, not from the picture's own fields;
      // only the flip is the picture's.
      const TCrop c =
          CropOf(w, h, AGrCoords->CropLeft(), AGrCoords->CropTop(), AGrCoords->CropRight(), AGrCoords->CropBottom());
      FGDIP->DrawImage(APixels, w, h, AStride, AGrCoords->X1(), AGrCoords->Y1(), AGrCoords->Width(),
                       AGrCoords->Height(), c.X, c.Y, c.W, c.H, AGraphic->FFlipX);
    });
  } else if (pict) {
    DrawPict(AGrCoords->X1(), AGrCoords->Y1(), AGrCoords->Width(), AGrCoords->Height(), pict);
  }
  SetPenWidth(1);
}

void TKDNGDIWin::DrawF(const double AX, const double AY, TKDNGraphicObj *AGraphic) {
  Draw(RoundInt(AX), RoundInt(AY), AGraphic);
}

void TKDNGDIWin::Draw(Integer X, Integer Y, TKDNGraphicObj *AGraphic) {
  if (!AGraphic) return;
  // An object the file places on the page (a text box in a footer, a watermark in a header) stands
  // wherever it is put, not within the area of the text that holds it: the clipping of that area
  // is lifted for it, as the PDF (and the printed page) draws it whole.
  if (FClip && AGraphic->FWrap != agowInLine) {
    FDC->ClearClip();
    DrawObject(X, Y, AGraphic);
    // Puts back the clip from the corners BeginClip kept. FClip stays true meanwhile, as the clip
    // is only lifted for this one object.
    FDC->ClipRect(FClipX1, FClipY1, FClipX2, FClipY2);
    return;
  }
  DrawObject(X, Y, AGraphic);
}

void TKDNGDIWin::DrawTextPath(double ALeft, double ATop, double AWidth, double AHeight, TKDNGraphicShape *AShape) {
  TKDNTextPathFit fit;
  cairo_t *cr = FDC->Context();
  // KDNFitTextPath also sets the device's font, so it has to run before the text is drawn; without
  // text it returns false and nothing is touched.
  if (!cr || !KDNFitTextPath(this, AShape, AWidth, AHeight, fit)) return;
  // The text is set at its reference size and the context's matrix stretches it over the box,
  // turned about the box's centre as the shape is.
  const bool transparent = GetTransparentMode();
  const double rowWidths = FRowCRWidths;
  // TextOutF adds the row's offset to its x, which would push the text off its place and be scaled
  // too. The offset is put back at the end, so the row being painted goes on where it was.
  FRowCRWidths = 0;
  SetTransparentMode(true);
  SetTextAlign(xhtaLeft, xvtaBaseline);
  cairo_save(cr);
  // cairo applies the last call first: the text is scaled, moved relative to the centre, turned,
  // then moved to the centre. For a box of 200 by 100 at (10, 20) with Left 0, Baseline 80 and no
  // angle, the text starts at 110 - 100 = 10 and 70 + 30 = 100, which is 80 below the top.
  cairo_translate(cr, ALeft + AWidth / 2, ATop + AHeight / 2);
  cairo_rotate(cr, -AShape->FAngle);
  cairo_translate(cr, fit.Left - AWidth / 2, fit.Baseline - AHeight / 2);
  cairo_scale(cr, fit.ScaleX, fit.ScaleY);
  // Its own text call: the text stands where the matrix puts it, not at the coordinates it is given.
  TKDNGDIWin::TextOutF(0, 0, AShape->FTextPath);
  cairo_restore(cr);
  SetTransparentMode(transparent);
  FRowCRWidths = rowWidths;
}

void TKDNGDIWin::DrawObject(Integer X, Integer Y, TKDNGraphicObj *AGraphic) {
  const Integer left = RoundInt(PtToPixXF(AGraphic->FCalcPosLeft)) + X;
  const Integer top = RoundInt(PtToPixYF(AGraphic->FCalcPosTop)) + Y;
  const Integer width = RoundInt(PtToPixXF(AGraphic->FWidth));
  const Integer height = RoundInt(PtToPixYF(AGraphic->FHeight));
  // Each drawing also records on the object where it landed in pixels, so these fields follow the
  // latest zoom and target.
  AGraphic->FPixRotWidth = PixelsPerInchX() / 72.0 * AGraphic->FRotWidth;
  AGraphic->FPixRotHeight = PtToPixYF(AGraphic->FRotHeight);
  AGraphic->FPixAbsX = left;
  AGraphic->FPixAbsY = top;
  auto *rotate = dynamic_cast<TKDNGraphicRotate *>(AGraphic);
  FDC->SmoothResetTransform();
  // The turn is about the centre of the unrotated box, and only objects derived from
  // TKDNGraphicRotate can have one.
  if (rotate && rotate->FAngle != 0)
    FDC->SmoothRotate(RadToDeg(-rotate->FAngle), left + width / 2.0, top + height / 2.0);
  switch (AGraphic->Type_()) {
    case agtLine: {
      auto *line = static_cast<TKDNGraphicLine *>(AGraphic);
      SetPenWidth(RoundInt(PtToPixXF(line->FStrokeWeight)));
      SetPenColor(line->FStrokeColor);
      LineF(left, top, left + width, top + height);
      break;
    }
    case agtShape: {
      auto *shape = static_cast<TKDNGraphicShape *>(AGraphic);
      // A shape shows one thing only: its picture if it has one, else its text path, else its own
      // outline and fill.
      if (TKDNPicture *pict = shape->FPicture) {
        if (auto *bmp = dynamic_cast<TKDNPictureBMP *>(pict))
          DrawF(left, top + height, width, height, bmp->Bitmap());
        else
          DrawPict(left, top, width, height, pict);
      } else if (!shape->FTextPath.empty()) {
        // A text path (a watermark too) shows its text, not the path it is set along.
        DrawTextPath(PtToPixXF(AGraphic->FCalcPosLeft) + X, PtToPixYF(AGraphic->FCalcPosTop) + Y,
                     PtToPixXF(AGraphic->FWidth), PtToPixYF(AGraphic->FHeight), shape);
      } else {
        FGDIP->DrawShape(left, top, 1.0, 1.0, shape, false);
      }
      break;
    }
    case agtPicture:
    case agtBarcode: {
      auto *pictObj = static_cast<TKDNGraphicPicture *>(AGraphic);
      const bool barcode = AGraphic->Type_() == agtBarcode;
      // A barcode's fill colour is the colour of its bars, not a background.
      if (pictObj->FFilled && !barcode)
        FGDIP->RectAlpha(left, top, width, height, pictObj->FFillAlpha, pictObj->FFillColor);
      TKDNPicture *pict = pictObj->FPicture;
      if (barcode) {
        SetPaintColor(pictObj->FFillColor);
        DrawBarcode(left, top, width, height, static_cast<TKDNGraphicBarcode *>(AGraphic));
      } else if (auto *bmp = dynamic_cast<TKDNPictureBMP *>(pict)) {
        // This branch returns early, so the border further down is not drawn for it.
        if (FAltPictDraw) {
          DrawPictAlt(X, Y, pictObj);
          // The rotation set for this object ends with it.
          FDC->SmoothResetTransform();
          return;
        }
        WithScanlines(bmp->Bitmap(), [&](const uint32_t *APixels, Integer w, Integer h, Integer AStride) {
          const TCrop c =
              CropOf(w, h, pictObj->FCropLeft, pictObj->FCropTop, pictObj->FCropRight, pictObj->FCropBottom);
          FGDIP->DrawImage(APixels, w, h, AStride, left, top, width, height, c.X, c.Y, c.W, c.H, pictObj->FFlipX);
        });
      } else if (pict) {
        DrawPict(left, top, width, height, pict);
      }
      if (pictObj->FStroked) {
        const Integer pw = RoundInt(PtToPixXF(pictObj->FStrokeWeight));
        FGDIP->SetPen((pictObj->FStrokeColor & 0xFFFFFF) + kOpaque, static_cast<float>(pw), pictObj->FLineDashStyle,
                      pictObj->FLineStyle);
        // The box is widened by half the pen on each side so the border lies around the picture
        // instead of over it: a pen of 4 moves each edge out by 2. A pen that rounds to 0 draws no
        // border.
        const Integer half = pw / 2;
        if (pw > 0) FGDIP->OutlineRect(left - half, top - half, width + 2 * half, height + 2 * half);
        FGDIP->ClearPen();
      }
      break;
    }
    case agtRectangle: {
      auto *rect = static_cast<TKDNGraphicRectangle *>(AGraphic);
      // A see-through fill lets what is under it show.
      if (rect->FFilled && rect->FFillAlpha < 1) {
        FGDIP->RectAlpha(left, top, width, height, std::max(0.0, rect->FFillAlpha), rect->FFillColor);
      } else if (rect->FFilled) {
        // The pen gets the fill's colour too, so the rectangle's edge blends with its inside. The
        // stroke is drawn afterwards and lies on top.
        SetPaintColor(rect->FFillColor);
        RectangleF(left, top, left + width, top + height);
      }
      if (rect->FStroked) {
        SetPaintColor(rect->FStrokeColor);
        SetPenWidth(RoundInt(PtToPixXF(rect->FStrokeWeight)));
        RectOutlineF(left, top, left + width, top + height);
      }
      break;
    }
    case agtHorizLine:
      DrawHorizLine(left, top, static_cast<TKDNGraphicHorizLine *>(AGraphic));
      break;
    case agtRoundRect:
    case agtEllipse: {
      auto *obj = static_cast<TKDNGraphicRotate *>(AGraphic);
      SetBrushColor(obj->FFillColor);
      SetPenColor(obj->FStrokeColor);
      SetPenWidth(obj->FStroked ? RoundInt(PtToPixXF(obj->FStrokeWeight)) : 0);
      // Not stroked or not filled leaves the outline or the inside alone.
      FDC->FPenNone = !obj->FStroked;
      FDC->FBrushNone = !obj->FFilled;
      if (AGraphic->Type_() == agtRoundRect) {
        // The corner size follows the shorter side: 100 by 40 with FArcSize 0.25 gives 40 * 0.25 *
        // 2 = 20, used both across and down.
        const auto r = static_cast<Integer>(
            Trunc(std::min(width, height) * static_cast<TKDNGraphicRoundRect *>(obj)->FArcSize * 2));
        FDC->RoundRect(left, top, left + width, top + height, r, r);
      } else {
        FDC->Ellipse(left, top, left + width, top + height);
      }
      FDC->FPenNone = FDC->FBrushNone = false;
      break;
    }
    default:
      break;
  }
  // Leaves no rotation and a pen of one pixel behind, so what is drawn next does not take over
  // this object's settings.
  FDC->SmoothResetTransform();
  SetPenWidth(1);
}

}  // namespace kdn
