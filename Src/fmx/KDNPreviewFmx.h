#pragma once
// The page preview control and the print component of the FMX deliverable, the twins of the VCL
// ones over FMX controls: the preview shows a document's pages one below the other (no caret),
// re-paginated whenever the document is dirty; the print component prints a page range on the
// printer or paints it on any graphics device.
#include <memory>

#include "fmx/KDNComponentFMX.h"

namespace kdn {

class TKDNLogDocEditor;
class TKDNPaintDoc;
class TKDNClientArea;

class TKDNPreviewFmx : public TKDNControlScrollFmx {
 public:
  explicit TKDNPreviewFmx(TComponent *AOwner);
  ~TKDNPreviewFmx() override;

  TKDNLogDocEditor *Document() const { return FDocument; }
  // Marks the document dirty and gives it to the painter.
  void SetDocument(TKDNLogDocEditor *AValue);
  bool ShowMargins() const { return FShowMargins; }
  // Shown at the next paint unless the component is being loaded.
  void SetShowMargins(bool AValue);

  // Paginates a dirty document for the screen device and sets the scroll ranges; places the pages.
  void UpdateUI();
  void CalcScrollMax();
  void SetScroll(Integer AX, Integer AY);

  TKDNScrollBarFmx *VScroll() const { return FVScroll.get(); }
  TKDNScrollBarFmx *HScroll() const { return FHScroll.get(); }
  TKDNPaintDoc *PaintDocument() const { return FPaintDoc.get(); }
  Integer PgExtraPix() const { return FPgExtraPix; }

  void BoundsChanged(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
  // A notch towards the user moves the view 15 pixels down, within the range.
  void DoTheMouseWheel(Integer AStep) override;

 protected:
  // White with the logo at design time or without a document; else the visible pages.
  void Paint() override;

 private:
  void ScrollChanged();
  TKDNLogDocEditor *FDocument = nullptr;
  std::unique_ptr<TKDNScrollBarFmx> FVScroll;
  std::unique_ptr<TKDNScrollBarFmx> FHScroll;
  Integer FPgExtraPix = 0;
  std::unique_ptr<TKDNPaintDoc> FPaintDoc;
  bool FShowMargins = false;
};

class TKDNPrintFmx : public TKDNComponentFmx {
 public:
  explicit TKDNPrintFmx(TComponent *AOwner);
  ~TKDNPrintFmx() override;

  TKDNLogDocEditor *Document() const { return FDocument; }
  void SetDocument(TKDNLogDocEditor *AValue);
  // 1-based page numbers; 0, less or the largest integer mean the first page, or up to the end.
  Integer GetFirstPage() const;
  void SetFirstPage(Integer AValue);
  Integer GetLastPage() const;
  void SetLastPage(Integer AValue);

  // Paginates for the printer and prints the page range. A failure aborts the printer's job, so
  // that nothing half-written stays and the next print starts afresh.
  void Print();
  // Paints the page range on AGDI; the caller has set the page area (_SaveArea) and handles page
  // starts through G_KDNPrinter.
  void Print(TKDNGDI *AGDI);
  void _SaveArea(Integer ANewWidth, Integer ANewHeight, TKDNGDI *AGDI);
  void _RestoreArea();

  TKDNPaintDoc *PaintDocument() const { return FPaintDoc.get(); }

 private:
  void Paginate(TKDNGDI *AGDI);
  TKDNLogDocEditor *FDocument = nullptr;
  std::unique_ptr<TKDNClientArea> FScrArea;
  std::unique_ptr<TKDNPaintDoc> FPaintDoc;
};

}  // namespace kdn
