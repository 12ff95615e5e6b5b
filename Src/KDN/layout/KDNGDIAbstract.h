#pragma once
// The graphics device: the one interface through which layout measures text and painting draws.
// Every coordinate is in device pixels of the surface; every colour is $RRGGBB. Devices implement
// the virtual operations; the base adds the point/pixel conversions and the drawing routines that
// are built only on them (lines of a thickness, dashed and wavy lines, rules, barcodes and QR
// codes, the decoration of a selected graphic).
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/KDNGraphicTypes.h"
#include "rtl/Types.h"

namespace kdn {

class TKDNSysOptions;
class TKDNFontData;
class TKDNBitmap;
class TKDNGraphicObj;
class TKDNGraphicPicture;
class TKDNGraphicShape;
class TKDNGraphicHorizLine;
class TKDNGraphicBarcode;
class TKDNGraphicHandle;
class TKDNGraphicHandles;

using PLongwordArray = uint32_t *;

// Metrics of the current font, in device pixels (the font cache keeps them as em fractions).
struct TKDNTextmetrics {
  double UnderscoreSize = 0;
  double UnderscorePosition = 0;
  double SubscriptSize = 0;
  double SubscriptOffset = 0;
  double SuperscriptSize = 0;
  double SuperscriptOffset = 0;
  double Height = 0;
  double LineHeight = 0;
  double Ascent = 0;
  double Descent = 0;
  Char BreakChar = u' ';
  double ItalicCursorAngle = 0;
  bool Valid = false;
};
using PKDNTextmetrics = TKDNTextmetrics *;

// Where TextOutF's x lies on the text.
enum TXGDIHorizTextAlign : uint8_t { xhtaDefault, xhtaLeft, xhtaCenter, xhtaRight, xhtaLeftNoUpdateCP };
// Where TextOutF's y lies on the text.
enum TXGDIVertTextAlign : uint8_t { xvtaDefault, xvtaNone, xvtaTop, xvtaBaseline, xvtaBottom };
// Placement of a size label of a selected graphic.
enum TKDNTextLableStyle : uint8_t { atlsHorizBottom, atlsVertLeft, atlsRotate };

class TKDNGDI : public TObject {
 public:
  static constexpr StringView KDNClassName = u"TKDNGDI";

  TKDNGDI();
  ~TKDNGDI() override;
  TKDNGDI(const TKDNGDI &) = delete;
  TKDNGDI &operator=(const TKDNGDI &) = delete;

  // ---- Virtual operations, in slot order ----
  // The surface's pixels, 32 bits a pixel, row after row; nullptr without a surface.
  virtual PLongwordArray GetBitmap() = 0;
  virtual Cardinal GetBrushColor() = 0;
  virtual Cardinal GetFontColor() = 0;
  virtual Cardinal GetPenColor() = 0;
  virtual double GetPenWidthF() = 0;
  virtual bool GetTransparentMode() = 0;
  virtual void SetBrushColor(const Cardinal AValue) = 0;
  virtual void SetFontColor(const Cardinal AValue) = 0;
  // Pen and brush in one colour, so that rectangles come out solid.
  virtual void SetPaintColor(const Cardinal AValue) = 0;
  virtual void SetPenColor(const Cardinal AValue) = 0;
  virtual void SetPenWidthF(const double AValue) = 0;
  // True: text leaves the background untouched; false: text cells are filled.
  virtual void SetTransparentMode(const bool AValue) = 0;
  virtual void SetPenDotted(const bool AValue) = 0;
  // Lines and fills invert the surface instead of covering it.
  virtual void SetXorMode(const bool AValue) = 0;
  // One sizing grip of a selected graphic, its coordinates relative to (AX, AY).
  virtual void DrawGrip(const Integer AX, const Integer AY, PKDNGraphicGrip AGrip) = 0;
  // A picture inside the edit rectangle while it is selected or dragged.
  virtual void DrawSelectedBitmap(TKDNGraphicPicture *AGraphic, TKDNGrEditCoords *AGrCoords) = 0;
  virtual bool Ready() { return true; }
  virtual void SetSize(const Integer AWidth, const Integer AHeight) = 0;
  // The device's drawing defaults; the dash pattern starts again.
  virtual void Reset() { FLSCounter = 0; }
  virtual void BeginPrint(void *AHandle);
  virtual void EndPrint();
  virtual void BeginMatrix() = 0;
  // Rotates what follows by AAngle radians about the centre of the edit rectangle.
  virtual void RotateMatrix(TKDNGrEditCoords *AGrCoords, double AAngle) = 0;
  virtual void EndMatrix() = 0;
  // Called by the row painter before it paints a row.
  virtual void BeginRow() {}
  virtual void TextOutF(double AX, double AY, const String &AText) = 0;
  // Following text reads right to left (its neutrals and its order within one call), as a
  // right-to-left reading flag of the platform's text calls; widths do not change.
  virtual void SetRightToLeftText(bool AValue) { FRightToLeftText = AValue; }
  bool RightToLeftText() const { return FRightToLeftText; }
  virtual void TextLabel(const String &AText, Integer AX, Integer AY, TKDNTextLableStyle AStyle) = 0;
  virtual double TextWidthF(const String &AText) = 0;
  // Every break character of following text gets ABreakExtra pixels more; 0 switches it off.
  // Returns the extra in force.
  virtual double SetTextJustificationF(const double ABreakExtra, const Integer ABreakCount) = 0;
  virtual void SetFont(TKDNFontData *AData) = 0;
  // Fills FTM for the current font, in pixels.
  virtual void GetTextMetric() = 0;
  virtual void SetTextAlign(TXGDIHorizTextAlign HPos, TXGDIVertTextAlign VPos) = 0;
  // A point size at which AText, in the current face, is at most AWidth pixels wide.
  virtual double FitFontSize(const String &AText, Integer AWidth) = 0;
  // The resolution multiplied by the zoom, rounded.
  virtual Integer PixelsPerInchX() = 0;
  virtual Integer PixelsPerInchY() = 0;
  virtual void MoveToF(const double AX, const double AY) = 0;
  virtual void LineToF(const double AX, const double AY) = 0;
  virtual void LineF(double AX1, double AY1, double AX2, double AY2) = 0;
  // Outlined with the pen and filled with the brush, AX1..AX2 and AY1..AY2 inclusive.
  virtual void RectangleF(const double AX1, const double AY1, const double AX2, const double AY2) = 0;
  virtual void RectOutlineF(const double AX1, const double AY1, const double AX2, const double AY2) = 0;
  virtual void CircleF(const double AX, const double AY, const double ARadius) = 0;
  virtual void CircleAlpha(const double AX, const double AY, const double ARadius, const double AAlpha,
                           Cardinal AColor) = 0;
  virtual void EllipseF(const double AX1, const double AY1, const double AX2, const double AY2) = 0;
  // A bitmap stretched into the box.
  virtual void DrawF(double AX, double AY, double AWidth, double AHeight, TKDNBitmap *ABitmap) = 0;
  // A graphic object at AX + its left, AY + its top (points converted); records the pixel
  // position in the object's FPixAbsX, FPixAbsY.
  virtual void DrawF(const double AX, const double AY, TKDNGraphicObj *AGraphic) = 0;
  virtual void DrawShape(const double AX, const double AY, double AXScale, double AYScale, TKDNGraphicShape *AGraphic,
                         bool AOutline) = 0;
  virtual void BitBlt(const double AX, const double AY, void *AContext, double AX1, double AY1, double AX2,
                      double AY2) = 0;
  virtual void BeginClip(double AX1, double AY1, double AX2, double AY2) = 0;
  virtual void EndClip() = 0;
  // A diagnostic hook; nothing in the library calls it.
  virtual void Test() = 0;
  // A clickable link area, for devices that write documents.
  virtual void SaveHyperlink(double, double, double, double, const String &, bool) {}
  // Opacity of following drawing, 255 opaque.
  virtual void SetOpacity(const Byte) {}
  // The platform drawing context, 0 when there is none.
  virtual intptr_t Handle() { return 0; }

  // ---- Properties ----
  TKDNSysOptions *SysOptions() const { return FSysOptions; }
  void SetSysOptions(TKDNSysOptions *AValue) { FSysOptions = AValue; }
  TKDNFontData *FontData() const { return FFontData.get(); }
  Integer Width() const { return FWidth; }
  Integer Height() const { return FHeight; }
  const TKDNTextmetrics &TM() const { return FTM; }
  double Zoom() const { return FZoom; }
  virtual void SetZoom(double AValue) { FZoom = AValue; }
  bool Printing() const { return FPrinting; }
  bool AltPictDraw() const { return FAltPictDraw; }
  void SetAltPictDraw(bool AValue) { FAltPictDraw = AValue; }
  PLongwordArray Bitmap() { return GetBitmap(); }
  Cardinal BrushColor() { return GetBrushColor(); }
  Cardinal FontColor() { return GetFontColor(); }
  Cardinal PenColor() { return GetPenColor(); }
  double PenWidthF() { return GetPenWidthF(); }
  bool TransparentMode() { return GetTransparentMode(); }
  Integer PenWidth() { return GetPenWidth(); }
  Integer GetPenWidth();
  void SetPenWidth(const Integer AValue);

  // ---- Conversions; all follow PixelsPerInchX (horizontal) or PixelsPerInchY (vertical) ----
  double PtToPixXF(const double APoints);
  double PtToPixYF(const double APoints);
  double PtToPixXF_NM(const double APoints) { return PtToPixXF(APoints); }
  double PtToPixYF_NM(const double APoints) { return PtToPixYF(APoints); }
  Integer PtToPixX(const double APoints);
  Integer PtToPixY(const double APoints);
  double PixToPtX(const double APixels);
  double PixToPtY(const double APixels);

  // ---- Integer wrappers ----
  void MoveTo(const Integer AX, const Integer AY) { MoveToF(AX, AY); }
  void LineTo(const Integer AX, const Integer AY) { LineToF(AX, AY); }
  void Rectangle(const Integer AX1, const Integer AY1, const Integer AX2, const Integer AY2) {
    RectangleF(AX1, AY1, AX2, AY2);
  }
  void RectOutline(const Integer AX1, const Integer AY1, const Integer AX2, const Integer AY2) {
    RectOutlineF(AX1, AY1, AX2, AY2);
  }
  void Circle(const Integer AX, const Integer AY, const Integer ARadius) { CircleF(AX, AY, ARadius); }
  Integer TextWidth(const String &AText);
  Integer SetTextJustification(const Integer ABreakExtra, const Integer ABreakCount);
  // A dot of radius 4 in AColor.
  void Dot(double AX, double AY, Cardinal AColor);

  // ---- Lines of a thickness ----
  // The thickness grows downwards (LineHoriz) or to the left (LineVert); the Center forms centre it.
  void LineHoriz(const Integer AX1, const Integer AX2, const Integer AY, const Integer AWidth);
  void LineHorizCenter(const Integer AX1, const Integer AX2, const Integer AY, const Integer AWidth);
  void LineVert(const Integer AY1, const Integer AY2, const Integer AX, const Integer AWidth);
  void LineVertCenter(const Integer AY1, const Integer AY2, const Integer AX, const Integer AWidth);
  void LineHorizF(const double AX1, const double AX2, const double AY, const double AWidth, bool ABottomLine);
  void LineVertF(const double AY1, const double AY2, const double AX, const double AWidth, bool ARightLine);
  // Dash patterns of alternating drawn and skipped lengths in pixels, starting with a drawn one;
  // the pattern continues from one call to the next until Reset. An odd number of entries raises
  // "Invalid line style".
  void LineHorizStyled(const Integer AX1, const Integer AX2, const Integer AY, const Integer AWidth,
                       const std::vector<Integer> &AStyle);
  void LineVertStyled(const Integer AY1, const Integer AY2, const Integer AX, const Integer AWidth,
                      const std::vector<Integer> &AStyle);
  // Zigzags AWidth pixels high.
  void LineHorizWave(Integer AX1, Integer AX2, Integer AY, Integer AWidth);
  void LineHorizWaveSmall(Integer AX1, Integer AX2, Integer AY, Integer AWidth);

  // ---- Rules, barcodes and selection decoration ----
  void DrawHorizLine(double AX, double AY, TKDNGraphicHorizLine *AHorizLine);
  void DrawBarcode(Integer AX, Integer AY, Integer AWidth, Integer AHeight, TKDNGraphicBarcode *AGrBarcode);
  void DrawHandle(const Integer AX, const Integer AY, TKDNGraphicHandle *AHandle);
  void DrawRotateBox(TKDNGrEditCoords *AGrCoords);
  void DrawSelected(const double AX, const double AY, TKDNGraphicObj *AGraphic, TKDNGrEditCoords *AGrCoords,
                    std::vector<TKDNGraphicGrip> &AGrips, TKDNGraphicHandles *AHandles);

  // Fields shared with the devices (front ends and the PDF device read them).
  TKDNSysOptions *FSysOptions = nullptr;
  std::unique_ptr<TKDNFontData> FFontData;
  Integer FLSCounter = 0;
  Integer FWidth = 0;
  Integer FHeight = 0;
  TKDNTextmetrics FTM;
  double FCurrX = 0;
  double FCurrY = 0;
  double FZoom = 1.0;
  bool FPrinting = false;
  bool FRightToLeftText = false;
  bool FAltPictDraw = false;
  // The current font shows small capitals: the devices measure and draw each text through
  // KDNSmallCapsParts, its lower-case letters as capitals at KDNSmallCapsScale of the size.
  bool FSmallCaps = false;

 private:
  void DrawBarcodeQR(Integer AX, Integer AY, Integer AWidth, Integer AHeight, TKDNGraphicBarcode *AGrBarcode);
  void DrawBarcodeInvalid(Integer AX, Integer AY, Integer AWidth, Integer AHeight, TKDNFontData *AFont);
  // The dash loop of both styled lines; ADraw draws one dash from APos to APos + ALength.
  template <class F>
  void StyledLoop(Integer AFrom, Integer ATo, const std::vector<Integer> &AStyle, F ADraw);
};

// The message of a dash pattern with an odd number of entries.
inline constexpr StringView KDNInvalidLineStyle = u"Invalid line style";

// Bounds a run's raised or lowered position (FPosition, and the offset it gives FSubSuperOffs) to
// the run's own size, as the rows are laid out and drawn: a raise a file gives past that would set
// the text off its line, and off its page. Every reader's value passes through here.
void KDNBoundRaise(TKDNFontData *AFont);

}  // namespace kdn
