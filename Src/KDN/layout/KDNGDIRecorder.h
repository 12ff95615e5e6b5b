#pragma once
// A graphics device for tests: a fixed resolution, one fixed advance for every character (as a
// fraction of the font's pixel size, with overrides per character), fixed metrics, and a log of
// every call in call order. It draws nothing. Text state behaves as on the raster device: widths
// leave justification out, TextOutF gives every space the break extra and moves later text of the
// row by what it handed out, and BeginRow starts the row again.
//
// Log lines read "Name a,b,c": numbers in their shortest exact form, colours as $RRGGBB, texts in
// double quotes (UTF-8), booleans true/false. TextOutF logs where the text lands (x moved by the
// row's justification so far, y by the sub/superscript offset).
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "layout/KDNGDIAbstract.h"

namespace kdn {

class TKDNGDIRecorder : public TKDNGDI {
 public:
  explicit TKDNGDIRecorder(Integer APPIX = 96, Integer APPIY = 96);
  ~TKDNGDIRecorder() override;

  // ---- Fixed measures (em fractions; the em is the font size in pixels) ----
  double FCharWidth = 0.5;
  std::map<Char, double> FCharWidths;  // overrides of FCharWidth
  double FAscent = 0.75;
  double FDescent = 0.25;
  double FLineGap = 0.25;
  double FUnderscoreSize = 0.05;
  double FUnderscorePosition = -0.1;
  double FSubscriptSize = 0.6;
  double FSubscriptOffset = 0.15;
  double FSuperscriptSize = 0.6;
  double FSuperscriptOffset = 0.35;
  void SetCharWidth(Char AChar, double AEm) { FCharWidths[AChar] = AEm; }
  // The advance of one character in em fractions (a low surrogate adds nothing).
  double CharWidthEm(Char AChar) const;
  // The pixel size of the selected font: its points x PixelsPerInchY / 72.
  double CurrPixSize() const { return FCurrPixSize; }

  // ---- The log ----
  const std::vector<std::string> &Log() const { return FLog; }
  // The lines joined by '\n'.
  std::string LogText() const;
  void ClearLog() { FLog.clear(); }
  // The lines whose name (the text before the first blank) is AName.
  std::vector<std::string> LogOf(std::string_view AName) const;
  int CountOf(std::string_view AName) const { return static_cast<int>(LogOf(AName).size()); }
  // Off: calls are not logged (state still follows them).
  bool FLogging = true;

  // ---- Current state, as the calls left it ----
  Cardinal FPenColor = 0;
  Cardinal FBrushColor = 0xFFFFFF;
  Cardinal FFontColor = 0;
  double FPenWidth = 1;
  bool FTransparent = true;
  bool FDotted = false;
  bool FXor = false;
  Byte FOpacity = 255;
  TXGDIHorizTextAlign FHAlign = xhtaDefault;
  TXGDIVertTextAlign FVAlign = xvtaDefault;
  double FBreakExtra = 0;
  double FRowCRWidths = 0;
  double FSubSuperOffs = 0;
  String FFontName;
  int FClipDepth = 0;
  int FMatrixDepth = 0;

  PLongwordArray GetBitmap() override { return nullptr; }
  Cardinal GetBrushColor() override { return FBrushColor; }
  Cardinal GetFontColor() override { return FFontColor; }
  Cardinal GetPenColor() override { return FPenColor; }
  double GetPenWidthF() override { return FPenWidth; }
  bool GetTransparentMode() override { return FTransparent; }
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
  void SetSize(const Integer AWidth, const Integer AHeight) override;
  void Reset() override;
  void BeginPrint(void *AHandle) override;
  void EndPrint() override;
  void BeginMatrix() override;
  void RotateMatrix(TKDNGrEditCoords *AGrCoords, double AAngle) override;
  void EndMatrix() override;
  void BeginRow() override;
  void TextOutF(double AX, double AY, const String &AText) override;
  void SetRightToLeftText(bool AValue) override;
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
  void BitBlt(const double AX, const double AY, void *AContext, double AX1, double AY1, double AX2,
              double AY2) override;
  void BeginClip(double AX1, double AY1, double AX2, double AY2) override;
  void EndClip() override;
  void Test() override;
  void SaveHyperlink(double AX1, double AY1, double AX2, double AY2, const String &AAddress, bool AIsURL) override;
  void SetOpacity(const Byte AValue) override;
  // Clamped to 0.1 .. 8.
  void SetZoom(double AValue) override;

  Integer FPPIX;
  Integer FPPIY;

 private:
  // Appends "AName" followed by the arguments, when logging.
  void Note(std::string_view AName, std::initializer_list<std::string> AArgs);
  // Sum of the advances in em fractions.
  double TextEm(const String &AText) const;

  std::vector<std::string> FLog;
  double FCurrPixSize = 16;
};

// Formatting of log arguments, for tests that build expected lines.
std::string KDNLogNum(double AValue);
std::string KDNLogColor(Cardinal AValue);
std::string KDNLogText(const String &AText);

}  // namespace kdn
