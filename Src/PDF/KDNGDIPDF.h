#pragma once
// The graphics device that paints laid-out pages onto a page of the PDF engine. It works in
// points (72 pixels per inch) and maps the layout's downward y onto the PDF's upward one.
#include <map>
#include <memory>
#include <string>

#include "layout/KDNGDIAbstract.h"
#include "model/KDNPropText.h"

namespace kdn {

class TPdfCanvas;
class TKDNPicture;
class TPdfFont;
class TPdfPage;
class TKDNFontCache;
class TKDNFontCacheData;

class TKDNGDIPDF : public TKDNGDI {
 public:
  static constexpr StringView KDNClassName = u"TKDNGDIPDF";
  // Keeps ACanvas; never frees it.
  explicit TKDNGDIPDF(TPdfCanvas *ACanvas);
  ~TKDNGDIPDF() override;

  PLongwordArray GetBitmap() override { return nullptr; }
  Cardinal GetBrushColor() override { return FBrushColor; }
  Cardinal GetFontColor() override { return FFontColor; }
  Cardinal GetPenColor() override { return FPenColor; }
  double GetPenWidthF() override { return FPenWidth; }
  bool GetTransparentMode() override { return false; }
  void SetBrushColor(const Cardinal AValue) override;
  void SetFontColor(const Cardinal AValue) override;
  void SetPaintColor(const Cardinal AValue) override;
  void SetPenColor(const Cardinal AValue) override;
  void SetPenWidthF(const double AValue) override;
  void SetTransparentMode(const bool) override {}
  void SetPenDotted(const bool) override {}
  void SetXorMode(const bool) override {}
  void DrawGrip(const Integer, const Integer, PKDNGraphicGrip) override {}
  void DrawSelectedBitmap(TKDNGraphicPicture *, TKDNGrEditCoords *) override {}
  void SetSize(const Integer AWidth, const Integer AHeight) override;
  void Reset() override {}
  void BeginMatrix() override {}
  void RotateMatrix(TKDNGrEditCoords *, double) override {}
  void EndMatrix() override {}
  void BeginRow() override { FRowCRWidths = 0; }
  void TextOutF(double AX, double AY, const String &AText) override;
  void TextLabel(const String &, Integer, Integer, TKDNTextLableStyle) override {}
  double TextWidthF(const String &AText) override;
  double SetTextJustificationF(const double ABreakExtra, const Integer ABreakCount) override;
  void SetFont(TKDNFontData *AData) override;
  void GetTextMetric() override;
  void SetTextAlign(TXGDIHorizTextAlign, TXGDIVertTextAlign) override {}
  double FitFontSize(const String &AText, Integer AWidth) override;
  Integer PixelsPerInchX() override { return 72; }
  Integer PixelsPerInchY() override { return 72; }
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
  // A text-path shape's text over its box (points from the page's top left), turned as the shape is.
  void DrawTextPath(double AX, double AY, double AWidth, double AHeight, TKDNGraphicShape *AShape);
  void BitBlt(const double, const double, void *, double, double, double, double) override {}
  // Drawing is clipped to the box until EndClip; a new box replaces the last, as on the screen.
  void BeginClip(double AX1, double AY1, double AX2, double AY2) override;
  void EndClip() override;
  // A diagnostic hook nothing calls; a body of its own lets the device be created.
  void Test() override {}
  void SaveHyperlink(double AX1, double AY1, double AX2, double AY2, const String &AAddress, bool AIsURL) override;

  void SetFontLF(TKDNFontData *AData);
  Integer SetTextJustification(const Integer, const Integer) { return 0; }
  double MapY(double AY) const { return FHeightPt - AY; }
  TPdfCanvas *Canvas() const { return FCanvas; }
  TPdfFont *Font() const { return FFont; }
  double FontSize() const { return FFontSize; }
  double RowCRWidths() const { return FRowCRWidths; }

 public:
  // The image XObject the export made for a bitmap picture; the device draws a picture through
  // its name. The names belong to one export, so they are kept here and not in the document.
  void SetImageName(const TKDNPicture *APicture, const std::string &AName) { FImageNames[APicture] = AName; }
  std::string ImageName(const TKDNPicture *APicture) const {
    auto found = FImageNames.find(APicture);
    return found == FImageNames.end() ? std::string() : found->second;
  }

 private:
  std::map<const TKDNPicture *, std::string> FImageNames;
  // Paints the current path: filled unless the brush is "no colour", stroked unless the pen is.
  void PaintPath(bool AFill, bool AStroke);
  void DrawPicture(TKDNGraphicPicture *AGraphic, double gx, double gy, double gw, double gh);
  // The form an EMF picture is replayed into (made once a picture), with its size in form units;
  // empty when the picture is no EMF or cannot be replayed.
  std::string MetafileForm(TKDNPicture *APicture, double &AWidth, double &AHeight);
  struct TMetafileForm {
    std::string Name;
    double Width = 1, Height = 1;
  };
  std::map<const TKDNPicture *, TMetafileForm> FMetafileForms;
  // The images made for the bitmaps of picture runs, by bitmap.
  std::map<const TKDNBitmap *, std::string> FBitmapImages;

  TPdfCanvas *FCanvas;
  double FWidthPt = 0, FHeightPt = 0;
  TPdfFont *FFont = nullptr;
  // Text is measured as the raster device measures it: the exact advances of the face shown, at
  // the exact size, so that a document breaks into the same rows and pages on every output. One
  // entry a family and style; FMeasured is the current font's, nil for a standard font.
  std::unique_ptr<TKDNFontCache> FMeasure;
  TKDNFontCacheData *FMeasured = nullptr;
  // What the last font set resolved to, for the next that names the same (most of a page's runs
  // do): the symbol family, the family shown and its measured entry (nil until asked for).
  struct TResolvedFont {
    bool Valid = false;
    TKDNPropText Name;  // shared with the font record: compared at once
    bool Bold = false, Italic = false, Replaced = false;
    const void *KindOwner = nullptr;
    String SymbolFamily;
    std::string Family;
    TKDNFontCacheData *Measured = nullptr;
  } FResolved;
  double FFontSize = 0;
  // The symbol family (Symbol, Wingdings) of the current font, empty for any other: its codes
  // are written as the Unicode characters they stand for, in a font that has them.
  String FSymbolFamily;
  String Shown(const String &AText) const;
  // The strike-out line of struck text, drawn by the device (the PDF font has no such style):
  // its centre above the baseline and its thickness, in points, from the face's metrics.
  void StrikeOut(double AX, double ABaseline, double AWidth);
  // TextOutF of small capitals: the parts of KDNSmallCapsParts, each at its size.
  void SmallCapsOut(double AX, double AY, const String &AText);
  // The current font as the canvas selects it, so that a part of small capitals is written smaller.
  std::string FFamily;
  double FPoints = 0;
  bool FBold = false, FItalic = false;
  TPdfFont *SelectFont(double APoints);
  bool FStrikeOut = false;
  // The strike is two lines (FStrikeOut is then set too).
  bool FDoubleStrike = false;
  double FStrikePos = 0, FStrikeSize = 0;
  double FSubSuperOffs = 0;
  Cardinal FBrushColor = 0, FFontColor = 0, FPenColor = 0;
  // The fill colour last written (a brush's, a font's): the end of a clip brings back the state
  // from before it, and what was set inside is written again.
  Cardinal FFillColor = 0;
  void SetFillColor(Cardinal AValue);
  // The page whose clip is open, nil when none is, and the clip's box.
  TPdfPage *FClipPage = nullptr;
  double FClipX1 = 0, FClipY1 = 0, FClipX2 = 0, FClipY2 = 0;
  // DrawF of a graphic object, under whatever clip is in force.
  void DrawObject(const double AX, const double AY, TKDNGraphicObj *AGraphic);
  double FPenWidth = 1;
  double FBreakExtra = 0;
  double FRowCRWidths = 0;
};

}  // namespace kdn
