#pragma once
// Enhanced metafiles in PDF: the replay of a metafile's records onto the PDF canvas (TPdfEnum),
// documents whose pages are drawn on a metafile canvas and replayed when saved
// (TPdfDocumentGDI, TPdfPageGDI), forms made from a metafile (TPdfForm), the comment markers
// that become outline entries, bookmarks and links, and the printer queries.
#include <memory>
#include <string>
#include <vector>

#include "PDF/KDNPdfEngine.h"
#include "gdi/KDNEmfInterpreter.h"

namespace kdn {

class TKDNEmfCanvas;
struct TKDNFontFace;

enum TPdfGDIComment : uint8_t { pgcOutline, pgcBookmark, pgcLink, pgcLinkNoBorder };

// A font's text metrics in logical units: its angle in degrees, ascent, descent and em.
struct TFontSpec {
  int16_t angle = 0, ascent = 0, descent = 0, cell = 0;
};

// What the PDF replay keeps of a saved state beside the interpreter's drawing state.
struct TPdfEnumState {
  bool moved = false;
  TPdfBox MetaRgn{}, ClipRgn{};
  bool ClipRgnNull = true;  // the meta box is the clip in force
  TFontSpec fontSpec;       // of the selected font
};

// The PDF back end of the metafile interpreter: draws each record on the PDF canvas.
class TPdfEnum : public TObject, private TKDNEmfBackEnd {
 public:
  static constexpr int MaxStates = KDNEmfMaxStates;
  explicit TPdfEnum(TPdfCanvas *ACanvas);

  // Replays the records after the header (raises EKDNEmfError for one that does not fit its bytes).
  void Play(TKDNEmfReader &AReader) { FI.Play(AReader); }

  Integer StrokeColor() const { return fStrokeColor; }
  void SetStrokeColor(Integer AValue);
  Integer FillColor() const { return fFillColor; }
  void SetFillColor(Integer AValue);
  void ForgetFillColor() { fFillColor = -1; }
  const TPdfXForm &InitTransformMatrix() const { return fInitTransformMatrix; }

  void SaveDC() { FI.SaveDC(); }
  // Negative: that many saved states back; positive: the state saved by that save (1 the first).
  void RestoreDC(int32_t ARelative = -1) { FI.RestoreDC(ARelative); }
  void NeedPen();
  void NeedBrushAndPen();
  void FlushPenBrush();
  // Applies a world transform (ACustom, by the mode of a transform record) and the mapping in force.
  void ScaleMatrix(const TPdfXForm *Custom, Integer iMode);
  void HandleComment(uint8_t Kind, const uint8_t *Data, size_t Len);
  void FillRectangle(const TPdfRectI &Rect, bool ResetNewPath);
  void InitMetaRgn(const TPdfRectI &ClientRect);
  void SetMetaRgn();
  static TPdfBox IntersectClipRect(const TPdfBox &ClpRect, const TPdfBox &CurrRect);
  void ExtSelectClipRgn(Integer iMode);
  TPdfBox GetClipRect() const;
  // The interpreter's drawing state, and what the replay keeps beside it.
  TKDNEmfState &State() { return FI.State(); }
  TPdfEnumState &DC() { return FDC[static_cast<size_t>(FI.Saved())]; }
  const TPdfEnumState &DC() const { return FDC[static_cast<size_t>(FI.Saved())]; }
  int Level() const { return FI.Saved(); }

 private:
  // The back end.
  void Header(const TKDNEmfReader &AReader) override;
  void MappingChanged() override;
  void Saved() override;
  void Restored(int) override {}
  void Selected(TKDNEmfObject::TKind AKind, uint32_t AHandle, const TKDNEmfSelection &APrevious) override;
  void Poly(TKDNEmfPolyKind AKind, const TKDNEmfPoints &P) override;
  void PolyPoly(bool APolygon, const std::vector<uint32_t> &ACounts, const TKDNEmfPoints &P) override;
  void PolyDraw(const TKDNEmfPoints &P, const uint8_t *ATypes) override;
  void MoveTo(TKDNPointI APoint) override;
  void LineTo(TKDNPointI APoint) override;
  void Rectangle(const TKDNRectI &ABox) override;
  void Ellipse(const TKDNRectI &ABox) override;
  void RoundRect(const TKDNRectI &ABox, int32_t ACornerWidth, int32_t ACornerHeight) override;
  void Arc(TKDNEmfArcKind AKind, const TKDNRectI &ABox, TKDNPointI AStart, TKDNPointI AEnd) override;
  void SetPixel(TKDNPointI APoint, TKDNColorRef AColor) override;
  void MiterLimit(float ALimit) override;
  void BeginPath() override;
  void EndPath() override;
  void CloseFigure() override;
  void AbortPath() override;
  void DrawPath(TKDNEmfPathOp AOp) override;
  // The replay clips to rectangles only: clip paths and excluded rectangles are left out.
  void SelectClipPath(int32_t) override {}
  void IntersectClipRect(const TKDNRectI &ARect) override;
  void ExcludeClipRect(const TKDNRectI &) override {}
  void SelectClipRegion(int32_t AMode, const TKDNEmfRegion &) override { ExtSelectClipRgn(AMode); }
  void SetMetaRegion() override { SetMetaRgn(); }
  void FillRegion(const TKDNEmfBrush &ABrush, const TKDNEmfRegion &ARegion) override;
  void Text(const TKDNEmfText &T) override;
  void Blit(const TKDNEmfBlit &B) override;
  void Gradient(const TKDNEmfGradient &G) override;
  void Comment(const uint8_t *AData, size_t ASize) override;

  void DrawBitmap(const TKDNEmfBlit &B, const TPdfXForm *SrcXForm, Integer Transparent, const TPdfRectI &Dest,
                  bool FlipY);
  void FinishFigure();
  void NewPathKeep();

  Integer fStrokeColor = -1, fFillColor = -1, fPenStyle = -1;
  float fPenWidth = -1;
  bool fInLined = false;
  TPdfXForm fInitTransformMatrix;
  TPdfBox fInitMetaRgn{};
  TPdfCanvas *Canvas;
  TKDNEmfInterpreter FI{*this};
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
