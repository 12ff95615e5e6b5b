#pragma once
// Enhanced metafiles in PDF: the replay of a metafile's records onto the PDF canvas (TPdfEnum),
// documents whose pages are drawn on a metafile canvas and replayed when saved
// (TPdfDocumentGDI, TPdfPageGDI), forms made from a metafile (TPdfForm), the comment markers
// that become outline entries, bookmarks and links, and the printer queries.
#include <memory>
#include <string>
#include <vector>

#include "PDF/KDNPdfEngine.h"
#include "gdi/KDNEmfObjects.h"

namespace kdn {

class TKDNEmfRecord;
class TKDNEmfCanvas;
struct TKDNFontFace;

enum TPdfGDIComment : uint8_t { pgcOutline, pgcBookmark, pgcLink, pgcLinkNoBorder };

// What a metafile's font record holds (a LOGFONTW).
struct TPdfLogFont {
  Integer Height = 0, Width = 0, Escapement = 0, Orientation = 0, Weight = 0;
  uint8_t Italic = 0, Underline = 0, StrikeOut = 0, CharSet = 0, OutPrecision = 0, ClipPrecision = 0, Quality = 0,
          PitchAndFamily = 0;
  Char FaceName[32] = {};
};

struct TFontSpec {
  int16_t angle = 0, ascent = 0, descent = 0, cell = 0;
};

struct TPdfEnumState {
  TPdfPointI position;
  bool moved = false;
  TPdfSizeI WindowExt, ViewportExt;
  TPdfPointI WindowOrg, ViewportOrg;
  TPdfXForm transform;
  TPdfBox MetaRgn{}, ClipRgn{};
  bool ClipRgnNull = true;  // the meta box is the clip in force
  Integer MapMode = 1, PolyFillMode = 1, StretchBltMode = 3, ArcDirection = 1;
  TKDNEmfPen pen;
  TKDNEmfBrush brush;
  Integer textColor = 0, textAlign = 0, BkMode = 0, BkColor = 0;
  TFontSpec fontSpec;
  TPdfLogFont font;
};

// The state of one replay.
class TPdfEnum : public TObject {
 public:
  static constexpr int MaxStates = KDNEmfMaxStates;
  explicit TPdfEnum(TPdfCanvas *ACanvas);

  // Handles one record (raises EKDNEmfError for one that does not fit its bytes).
  void HandleRecord(const TKDNEmfRecord &R);

  Integer StrokeColor() const { return fStrokeColor; }
  void SetStrokeColor(Integer AValue);
  Integer FillColor() const { return fFillColor; }
  void SetFillColor(Integer AValue);
  void ForgetFillColor() { fFillColor = -1; }
  const TPdfXForm &InitTransformMatrix() const { return fInitTransformMatrix; }

  void SaveDC();
  // Negative: that many saved states back; positive: the state saved by that save (1 the first).
  void RestoreDC(int32_t ARelative = -1);
  void NeedPen();
  void NeedBrushAndPen();
  void FlushPenBrush();
  void SelectObjectFromIndex(uint32_t iObject);
  void ScaleMatrix(const TPdfXForm *Custom, Integer iMode);
  void HandleComment(uint8_t Kind, const uint8_t *Data, size_t Len);
  void CreateFont(uint32_t Handle, const TPdfLogFont &aLogFont);
  void FillRectangle(const TPdfRectI &Rect, bool ResetNewPath);
  void InitMetaRgn(const TPdfRectI &ClientRect);
  void SetMetaRgn();
  static TPdfBox IntersectClipRect(const TPdfBox &ClpRect, const TPdfBox &CurrRect);
  void ExtSelectClipRgn(Integer iMode);
  TPdfBox GetClipRect() const;
  TPdfEnumState &DC() { return FDC[static_cast<size_t>(nDC)]; }
  int Level() const { return nDC; }

 private:
  void TextOut(const TKDNEmfRecord &R, bool AWide);
  void PolyPoly(const TKDNEmfRecord &R, bool APolygon, bool A16);
  void GradientFill(const TKDNEmfRecord &R);
  void DrawBitmap(const TKDNEmfRecord &R, Integer xSrc, Integer ySrc, Integer cxSrc, Integer cySrc,
                  const TPdfXForm *SrcXForm, Integer Transparent, size_t offBmi, size_t cbBmi, size_t offBits,
                  size_t cbBits, const TPdfRectI &Dest, bool FlipY);
  void FinishFigure();
  void NewPathKeep();
  void PenChanging(bool AWouldChange);

  Integer fStrokeColor = -1, fFillColor = -1, fPenStyle = -1;
  float fPenWidth = -1;
  bool fInLined = false;
  TPdfXForm fInitTransformMatrix;
  TPdfBox fInitMetaRgn{};
  TPdfCanvas *Canvas;
  // The handle table, shared with the screen player; the text metrics of each font handle.
  TKDNEmfObjects fObjects;
  std::vector<TFontSpec> fFontSpecs;
  int nDC = 0;
  TPdfEnumState FDC[MaxStates];
};

// A page whose content is drawn on a metafile canvas and replayed when the document is saved.
class TPdfPageGDI : public TPdfPage {
 public:
  explicit TPdfPageGDI(TPdfDocument *ADoc);
  ~TPdfPageGDI() override;
  // Opens the page's metafile (with its recorded content); raises when one is open already.
  void SetVCLCurrentMetaFile();
  void CreateVCLCanvas();
  // Completes and compresses the recording; nothing unless a canvas is open.
  void FlushVCLCanvas();
  TKDNEmfCanvas *VCLCurrentCanvas() const { return fVCLCurrentCanvas.get(); }
  // The metafile being replayed (bytes), empty when none is open.
  const TBytes *VCLCurrentMetaFile() const { return fVCLCurrentMetaFile.get(); }
  void FreeVCLCurrentMetaFile() { fVCLCurrentMetaFile.reset(); }
  const std::string &VCLMetaFileCompressed() const { return fVCLMetaFileCompressed; }
  TPdfSizeI VCLCanvasSize() const { return fVCLCanvasSize; }
  // A page without document stands in for a form: its height is set directly.
  float FormHeight = 0;

 private:
  friend class TPdfDocumentGDI;
  TPdfDocument *fGDIDoc;
  std::string fVCLMetaFileCompressed;
  TPdfSizeI fVCLCanvasSize;
  std::unique_ptr<TKDNEmfCanvas> fVCLCurrentCanvas;
  std::unique_ptr<TBytes> fVCLCurrentMetaFile;
};

class TPdfDocumentGDI : public TPdfDocument {
 public:
  explicit TPdfDocumentGDI(bool AUseOutlines = false, Cardinal ACodePage = 0, bool APDFA1 = false,
                           std::unique_ptr<TPdfEncryption> AEncryption = nullptr);
  TPdfPage *AddPage() override;
  void SaveToStream(TStream &AStream, TDateTime ForceModDate = 0) override;
  void SaveToStreamDirectPageFlush(bool FlushCurrentPageNow = false) override;
  std::unique_ptr<TPdfPage> CreatePageObject() override;

  // The current page's metafile canvas, opened when needed.
  TKDNEmfCanvas *VCLCanvas();
  TPdfSizeI VCLCanvasSize();
  TPdfCanvasRenderMetaFileTextPositioning UseMetaFileTextPositioning() const { return fUseMetaFileTextPositioning; }
  void SetUseMetaFileTextPositioning(TPdfCanvasRenderMetaFileTextPositioning v) { fUseMetaFileTextPositioning = v; }
  TPdfCanvasRenderMetaFileTextClipping UseMetaFileTextClipping() const { return fUseMetaFileTextClipping; }
  void SetUseMetaFileTextClipping(TPdfCanvasRenderMetaFileTextClipping v) { fUseMetaFileTextClipping = v; }
  float KerningHScaleBottom() const { return fKerningHScaleBottom; }
  void SetKerningHScaleBottom(float v) { fKerningHScaleBottom = v; }
  float KerningHScaleTop() const { return fKerningHScaleTop; }
  void SetKerningHScaleTop(float v) { fKerningHScaleTop = v; }

 private:
  void RenderPage(TPdfPageGDI *APage);
  TPdfCanvasRenderMetaFileTextPositioning fUseMetaFileTextPositioning = tpSetTextJustification;
  TPdfCanvasRenderMetaFileTextClipping fUseMetaFileTextClipping = tcClipReference;
  float fKerningHScaleTop = 101, fKerningHScaleBottom = 99;
};

// A form XObject replayed from a metafile. Like the other forms it is numbered when the document
// adopts it (RegisterXObject or AddXObject), so that a failed replay leaves nothing behind.
class TPdfForm : public TPdfXObject {
 public:
  TPdfForm(TPdfDocument *aDoc, const TBytes &aMetaFile);
  TPdfDictionary *FontList() const { return FFontList; }

 private:
  TPdfDictionary *FFontList = nullptr;
};

// Comment markers written on a metafile canvas.
void GDICommentBookmark(TKDNEmfCanvas &DC, const std::string &aBookmarkName);
void GDICommentOutline(TKDNEmfCanvas &DC, const std::string &aTitle, Integer aLevel);
void GDICommentLink(TKDNEmfCanvas &DC, const std::string &aBookmarkName, const TPdfRectI &aRect, bool NoBorder);

// The default printer's resolution and paper; (300, 300) and psUserDefined without a printer.
TPdfPointI CurrentPrinterRes();
TPDFPaperSize CurrentPrinterPaperSize();
// Stands in for the printing system (tests): true with the printer's physical page size in
// pixels and its resolution when a printer is present; nullptr asks the printing system again.
using TPdfPrinterQuery = bool (*)(Integer &PhysicalWidth, Integer &PhysicalHeight, Integer &LogPixelsX,
                                  Integer &LogPixelsY);
void SetPdfPrinterQuery(TPdfPrinterQuery AQuery);
// The paper of a page of the given physical size in device pixels at the given resolution.
TPDFPaperSize PdfPaperSizeOf(Integer PhysicalWidth, Integer PhysicalHeight, Integer LogPixelsX, Integer LogPixelsY);

}  // namespace kdn
