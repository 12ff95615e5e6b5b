#pragma once
// The raster graphics device: an off-screen 32-bit bitmap (or a printer's page while printing)
// drawn through the platform's canvas. Text is measured through a cache of advance widths per
// font face (em fractions, measured once), and drawn with exactly those advances, so that what
// layout measured is what lands on the surface at every zoom. Anti-aliased, transparent and
// rotated drawing goes through the smooth-drawing helper the device owns.
#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

#include "gdi/KDNCanvasLinux.h"
#include "layout/KDNGDIAbstract.h"
#include "model/KDNPropText.h"

namespace kdn {

class TKDNGDIWin;
class TKDNPicture;

// One measured font face: advances and metrics as fractions of the em.
class TKDNFontCacheData : public TObject {
 public:
  TKDNFontCacheData() = default;
  TKDNFontCacheData(const TKDNFontCacheData &) = delete;
  TKDNFontCacheData &operator=(const TKDNFontCacheData &) = delete;

  // Measures the face (AFamily: the name the document asked for, which decides how symbol-font
  // codes are read when that font is not installed).
  void AddFont(TKDNCanvasLinux *ADC, Integer APPI, TKDNFontFace *AFontHandle, const String &AFamily = String());
  PKDNTextmetrics GetTM() { return &FTM; }
  // The advance of one character in pixels (a low surrogate: 0, its pair counts on the high one).
  double CharWidth(double APixelSize, Char AChar);
  // The sum of the advances in pixels; justification is not part of it.
  double TextWidth(double APixelSize, const String &AText);
  // Draws the text with the reference point (X, Y), every advance rounded from the running sum,
  // each space FBrkCharExtra wider; AWidth returns the justification space handed out.
  // Right-to-left and complex-script text is ordered and shaped (ARightToLeft: it reads right to
  // left as a whole).
  bool TextOut(TKDNCanvasLinux *ADC, double APixelSize, Integer X, Integer Y, const String &AText, double &AWidth,
               bool ARightToLeft = false);
  // The glyphs TextOut draws, each at its offset from the text's start; returns the text's drawn
  // width and in AJustification the justification space handed out.
  double PlaceGlyphs(double APixelSize, const String &AText, std::vector<TKDNGlyphItem> &AGlyphs,
                     double &AJustification, bool ARightToLeft = false);
  // The advance of a character of any code, as a fraction of the em.
  double UCCharWidth(char32_t AChar);

  // The advances of the first 256 codes; -1 for a code the face lacks until text asks for it.
  std::array<float, 256> FCharWidths{};
  TKDNTextmetrics FTM;
  double FBrkCharExtra = 0;
  TKDNCanvasLinux *FDC = nullptr;
  Integer FEmSquare = 2048;
  TKDNFontFace *FFace = nullptr;
  String FFamily;
  // The real ascent and descent (em fractions) that place text drawn from its top or bottom, and
  // the strike line.
  double FAscentEm = 0, FDescentEm = 0, FStrikePosEm = 0, FStrikeSizeEm = 0;

 private:
  struct TGlyph {
    float Width = 0;
    uint32_t Glyph = 0;
    TKDNFontFace *Face = nullptr;
    bool Draw = true;  // control characters advance without a glyph
    bool Known = false;  // resolved: a code's face is found when text first asks for the code
  };
  using TPage = std::array<TGlyph, 256>;
  // A glyph of ordered or shaped text: advance and offset as em fractions.
  struct TShaped {
    TKDNFontFace *Face = nullptr;
    uint32_t Glyph = 0;
    double Width = 0, XOffset = 0;
    bool Space = false, Draw = true;
  };
  // The glyphs of text that needs ordering or shaping, in the order shown.
  std::vector<TShaped> Shape(const String &AText, bool ARightToLeft);
  const TGlyph &Lookup(char32_t ACode);
  // Without AFallback, a code the face lacks is answered unknown (its fallback face is not sought).
  TGlyph Resolve(char32_t ACode, bool AFallback) const;
  // FCharWidths' entry, measured in its fallback face at first use where the face lacks the code.
  float Width256(Char ACode) {
    float w = FCharWidths[ACode];
    if (w < 0) w = FCharWidths[ACode] = Lookup(ACode).Width;
    return w;
  }
  // Pages of 256 codes, made on first use, each code resolved on first use.
  std::vector<std::unique_ptr<TPage>> FPages;
  bool FMapSymbols = false;
};

// The measured faces by key (face name with "Bold" and "Italic"), ignoring case.
class TKDNFontCache : public TObject {
 public:
  TKDNFontCache() = default;
  ~TKDNFontCache() override;
  TKDNFontCache(const TKDNFontCache &) = delete;
  TKDNFontCache &operator=(const TKDNFontCache &) = delete;

  // The entry of the key, made and measured on a miss.
  TKDNFontCacheData *UpdateFont(TKDNCanvasLinux *ADC, Integer APPI, TKDNFontFace *AFontHandle, const String &AName,
                                const String &AFamily = String());
  int Count() const { return static_cast<int>(FFonts.size()); }

 private:
  std::unordered_map<String, std::unique_ptr<TKDNFontCacheData>> FFonts;
};

// The smooth-drawing helper of the raster device: anti-aliased lines and ellipses, fills with
// alpha, VML shapes, grips and handles, labels and pictures. Colours are $AARRGGBB.
class TKDNGDIPlusWin : public TObject {
 public:
  explicit TKDNGDIPlusWin(TKDNGDIWin *AGDI);
  ~TKDNGDIPlusWin() override;
  TKDNGDIPlusWin(const TKDNGDIPlusWin &) = delete;
  TKDNGDIPlusWin &operator=(const TKDNGDIPlusWin &) = delete;

  void SetDC(TKDNCanvasLinux *ADC);
  // Colour and width; dash pattern and stripes stay as they were.
  void SetPen(const Cardinal AColor, float AWidth);
  void SetPen(const Cardinal AColor, float AWidth, TKDNGrLineDashStyle ADash, TKDNGrCompoundLineStyle ACompound);
  // Opaque black, width 1, solid.
  void ClearPen();
  void SetBrush(const Cardinal AColor);
  void SetFont(TKDNFontData *AData, Integer AUnused = 0);
  void Line(const Integer X1, const Integer Y1, const Integer X2, const Integer Y2);
  void LineF(const float X1, const float Y1, const float X2, const float Y2);
  void Rect(const double X, const double Y, const double W, const double H);
  void OutlineRect(const double X, const double Y, const double W, const double H);
  void Ellipse(const double X, const double Y, const double W, const double H);
  void RectAlpha(const double X, const double Y, const double W, const double H, const double AAlpha, Cardinal AColor);
  // (X, Y) is the top-left corner of the circle's square and ARadius its side.
  void CircleAlpha(const double X, const double Y, const double ARadius, const double AAlpha, Cardinal AColor);
  // Veils the rectangle in black (levels below 0.5) or white (above).
  void BrightenRect(const double ALevel, const double X1, const double Y1, const double X2, const double Y2);
  // Premultiplied ARGB pixels; the source rectangle into the destination rectangle.
  void DrawImage(const uint32_t *APixels, Integer AImgWidth, Integer AImgHeight, Integer AStride, Integer X, Integer Y,
                 Integer W, Integer H, Integer ASrcX, Integer ASrcY, Integer ASrcW, Integer ASrcH, bool AFlipX = false);
  void DrawHandle(const Integer X, const Integer Y, TKDNGraphicHandle *AHandle);
  void DrawGrip(const Integer X, const Integer Y, PKDNGraphicGrip AGrip);
  void DrawShape(const Integer X, const Integer Y, double XScale, double YScale, TKDNGraphicShape *AShape,
                 bool AOutline);
  void TextRect(const String &AText, const Integer X, const Integer Y, const Integer W, const Integer H);
  double TextWidth(const String &AText);
  void TextLabel(const String &AText, Integer X, Integer Y, TKDNTextLableStyle AStyle);
  void TextOut(const String &AText, double X, double Y);
  // Adds to APath the arc of the ellipse in the box from the direction of (X1, Y1) to that of (X2, Y2).
  void Arc(TKDNCanvasPath &APath, Integer L, Integer T, Integer R, Integer B, Integer X1, Integer Y1, Integer X2,
           Integer Y2, bool AClockwise);
  // A quarter ellipse from (X1, Y1) to (X2, Y2) starting with a horizontal (X) or vertical (Y) tangent.
  void EllipticalQudrantX(TKDNCanvasPath &APath, Integer X1, Integer Y1, Integer X2, Integer Y2);
  void EllipticalQudrantY(TKDNCanvasPath &APath, Integer X1, Integer Y1, Integer X2, Integer Y2);

  const TKDNSmoothPen &Pen() const { return FPen; }
  Cardinal BrushColor() const { return FBrush; }

 private:
  double FontPixels(double APoints) const;

  TKDNGDIWin *FGDI;
  TKDNCanvasLinux *FGDIP = nullptr;
  TKDNSmoothPen FPen;
  Cardinal FBrush = 0xFFFFFFFF;
  Cardinal FFontBrush = 0xFF000000;
  TKDNFontFace *FFontRect = nullptr;
  double FFontRectSize = 8;
  TKDNFontFace *FFont = nullptr;
  double FFontSize = 10;
};

class TKDNGDIWin : public TKDNGDI {
 public:
  TKDNGDIWin();
  ~TKDNGDIWin() override;

  PLongwordArray GetBitmap() override;
  Cardinal GetBrushColor() override;
  Cardinal GetFontColor() override;
  Cardinal GetPenColor() override;
  double GetPenWidthF() override;
  bool GetTransparentMode() override;
  void SetBrushColor(const Cardinal AValue) override;
  void SetFontColor(const Cardinal AValue) override;
  void SetPaintColor(const Cardinal AValue) override;
  void SetPenColor(const Cardinal AValue) override;
  void SetPenWidthF(const double AValue) override;
  void SetTransparentMode(const bool AValue) override;
  void SetPenDotted(const bool AValue) override;
  void SetXorMode(const bool AValue) override;
  void DrawGrip(const Integer AX, const Integer AY, PKDNGraphicGrip AGrip) override;
  void DrawSelectedBitmap(TKDNGraphicPicture *AGraphic, TKDNGrEditCoords *AGrCoords) override;
  bool Ready() override;
  void SetSize(const Integer AWidth, const Integer AHeight) override;
  // AHandle: the cairo_t of the printer's page.
  void BeginPrint(void *AHandle) override;
  void EndPrint() override;
  void BeginMatrix() override;
  void RotateMatrix(TKDNGrEditCoords *AGrCoords, double AAngle) override;
  void EndMatrix() override;
  void BeginRow() override;
  void TextOutF(double AX, double AY, const String &AText) override;
  void TextLabel(const String &AText, Integer AX, Integer AY, TKDNTextLableStyle AStyle) override;
  double TextWidthF(const String &AText) override;
  double SetTextJustificationF(const double ABreakExtra, const Integer ABreakCount) override;
  void SetFont(TKDNFontData *AData) override;
  void GetTextMetric() override;
  void SetTextAlign(TXGDIHorizTextAlign HPos, TXGDIVertTextAlign VPos) override;
  double FitFontSize(const String &AText, Integer AWidth) override;
  Integer PixelsPerInchX() override;
  Integer PixelsPerInchY() override;
  void MoveToF(const double AX, const double AY) override;
  void LineToF(const double AX, const double AY) override;
  void LineF(double AX1, double AY1, double AX2, double AY2) override;
  void RectangleF(const double AX1, const double AY1, const double AX2, const double AY2) override;
  void RectOutlineF(const double AX1, const double AY1, const double AX2, const double AY2) override;
  void CircleF(const double AX, const double AY, const double ARadius) override;
  void CircleAlpha(const double AX, const double AY, const double ARadius, const double AAlpha,
                   Cardinal AColor) override;
  void EllipseF(const double AX1, const double AY1, const double AX2, const double AY2) override;
  void DrawF(double AX, double AY, double AWidth, double AHeight, TKDNBitmap *ABitmap) override;
  void DrawF(const double AX, const double AY, TKDNGraphicObj *AGraphic) override;
  void DrawShape(const double AX, const double AY, double AXScale, double AYScale, TKDNGraphicShape *AGraphic,
                 bool AOutline) override;
  void BitBlt(const double, const double, void *, double, double, double, double) override {}
  void BeginClip(double AX1, double AY1, double AX2, double AY2) override;
  void EndClip() override;
  void Test() override;
  void SetOpacity(const Byte AValue) override;
  intptr_t Handle() override;
  // Clamped to 0.1 .. 8.
  void SetZoom(double AValue) override;

  void Draw(Integer X, Integer Y, TKDNGraphicObj *AGraphic);
  void DoSetFont(const String &AName, double ASize, Cardinal AColor);
  // TextOutF of small capitals: the parts of KDNSmallCapsParts, each at its size.
  void SmallCapsOut(double AX, double AY, const String &AText);
  void SetDefaultData();
  void DrawPict(Integer X, Integer Y, Integer AW, Integer AH, TKDNPicture *APicture);
  void DrawPictAlt(Integer X, Integer Y, TKDNGraphicPicture *APicture);
  void SetPictAdjust() {}
  // Geometry helpers: a dot of radius 3; the quadrant of (X, Y) about (CX, CY) (0 lower left,
  // 1 upper left, 2 upper right, 3 lower right, the centre's column counting as left); a quarter
  // of the ellipse about (CX, CY) counter-clockwise (0 top to left, 1 left to bottom, 2 bottom to
  // right, 3 right to top); a quarter ellipse from (X1, Y1) to (X2, Y2) whose centre lies below or
  // above the start (AVertical) or beside it.
  void Point(Integer X, Integer Y);
  static Integer GetQuadrant(Integer X, Integer Y, Integer CX, Integer CY);
  void QuarterArc(Integer CX, Integer CY, Integer RX, Integer RY, Integer AQuadrant);
  void QuarterArc(Integer X1, Integer Y1, Integer X2, Integer Y2, bool AVertical);

  // The unzoomed resolution of the surface: the screen's, or the printer's while printing (given
  // by FPrinterPPI, else read from the page's scale).
  Integer PhysicalPPIX();
  Integer PhysicalPPIY();

  TKDNCanvasLinux *DC() const { return FDC.get(); }
  TKDNGDIPlusWin *GDIP() const { return FGDIP.get(); }
  TKDNFontCache *FontCache() const { return FFontCache.get(); }
  TKDNFontCacheData *CurrFont() const { return FCurrFont; }
  double CurrPixSize() const { return FCurrPixSize; }
  double RowCRWidths() const { return FRowCRWidths; }

  bool FDoubleBuf = true;
  // The printer's resolution, 0 when it is read from the page.
  Integer FPrinterPPI = 0;

 private:
  std::unique_ptr<TKDNCanvasLinux> FDC;
  std::unique_ptr<TKDNGDIPlusWin> FGDIP;
  std::unique_ptr<TKDNFontCache> FFontCache;
  TKDNFontCacheData *FCurrFont = nullptr;
  // The last font record's name (shared with the record, so compared at once), style and owner,
  // and the font they came to: run after run of one font resolves its name once, however long.
  struct TLastFont {
    TKDNPropText Name;
    bool Bold = false, Italic = false;
    const void *Owner = nullptr;
    TKDNFontCacheData *Font = nullptr;
  } FLastFont;
  double FCurrPixSize = 16;
  double FSubSuperOffs = 0;
  bool FStrikeOut = false;
  bool FMatrix = false;
  bool FClip = false;
  // The clipping rectangle in force while FClip is set.
  Integer FClipX1 = 0, FClipY1 = 0, FClipX2 = 0, FClipY2 = 0;
  double FRowCRWidths = 0;
  Integer FScreenPPIX = 96;
  Integer FScreenPPIY = 96;
  Integer FPrintPPIX = 0;
  Integer FPrintPPIY = 0;
  // The current font entry, the default face when none was selected yet.
  TKDNFontCacheData *Font();
  // Draw's painting of the object, under whatever clipping is in force.
  void DrawObject(Integer X, Integer Y, TKDNGraphicObj *AGraphic);
  // A text-path shape's text over its box (pixels), turned as the shape is.
  void DrawTextPath(double ALeft, double ATop, double AWidth, double AHeight, TKDNGraphicShape *AShape);
};

// Makes the class factory give this device for TKDNGDI (once is enough).
void KDNRegisterGDIWin();
// A new screen device from the class factory, registering this one first.
std::unique_ptr<TKDNGDI> KDNCreateGDI();

}  // namespace kdn
