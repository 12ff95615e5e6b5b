#pragma once
// The document painter: paints a paginated document page by page on a device. On the screen the
// pages the scroll area shows, stacked with a gap on a grey backdrop; on a printing device a range
// of pages, one device page each. Each page: paper, margin guides, header and footer, body, notes.
#include <memory>

#include "rtl/Types.h"

namespace kdn {

class TKDNGDI;
class TKDNArea;
class TKDNClientArea;
class TKDNLogDocEditor;
class TKDNPhyPage;

class TKDNPaintDoc : public TObject {
 public:
  explicit TKDNPaintDoc(TKDNGDI *AGDI);
  ~TKDNPaintDoc() override;

  // One page's rectangle at the origin, from the first page's section.
  void CalcArea();
  // CalcArea, then every page placed in device pixels.
  void CalcPagesScroll();
  // The device's printing state decides between screen and print; the argument does not.
  void PaintDoc(const bool APaintScreen);
  // Both rectangles become a device page of ANewWidth x ANewHeight pixels until RestoreArea.
  void SaveArea(Integer ANewWidth, Integer ANewHeight, TKDNGDI *AGDI);
  void RestoreArea();
  // The header (footer) for the page index, placed on that page; nil when there is none.
  TKDNLogDocEditor *GetAndUpdateHeader(Integer APage);
  TKDNLogDocEditor *GetAndUpdateFooter(Integer APage);

  TKDNGDI *GDI() const { return FGDI; }
  void SetGDI(TKDNGDI *AValue) { FGDI = AValue; }
  TKDNClientArea *Area() const { return FArea.get(); }
  TKDNArea *ScrArea() const { return FScrArea; }
  void SetScrArea(TKDNArea *AValue) { FScrArea = AValue; }
  Integer ScrollX() const { return FScrollX; }
  void SetScrollX(Integer AValue) { FScrollX = AValue; }
  Integer ScrollY() const { return FScrollY; }
  void SetScrollY(Integer AValue) { FScrollY = AValue; }
  TKDNLogDocEditor *Document() const { return FDocument; }
  void SetDocument(TKDNLogDocEditor *AValue) { FDocument = AValue; }
  bool ShowMargins() const { return FShowMargins; }
  void SetShowMargins(bool AValue) { FShowMargins = AValue; }
  Integer FirstPage() const { return FFirstPage; }
  void SetFirstPage(Integer AValue) { FFirstPage = AValue; }
  Integer LastPage() const { return FLastPage; }
  void SetLastPage(Integer AValue) { FLastPage = AValue; }

 private:
  TKDNLogDocEditor *HeaderFooter(Integer APage, bool AFooter);

  TKDNGDI *FGDI = nullptr;
  std::unique_ptr<TKDNClientArea> FArea;
  TKDNArea *FScrArea = nullptr;
  Integer FScrollX = 0;
  Integer FScrollY = 0;
  TKDNLogDocEditor *FDocument = nullptr;
  bool FShowMargins = false;
  Integer FFirstPage = 0;
  Integer FLastPage = 2147483647;
};

// The size in device pixels of ADoc's first page on AGDI (of its first section before pagination).
void KDNPagePixelSize(TKDNLogDocEditor *ADoc, TKDNGDI *AGDI, Integer &AWidth, Integer &AHeight);
// The size in device pixels of page APageIndex (from 0) on AGDI: its own section's page size.
void KDNPagePixelSize(TKDNLogDocEditor *ADoc, TKDNGDI *AGDI, Integer APageIndex, Integer &AWidth, Integer &AHeight);
// Lays ADoc out into pages for AGDI (its resolution and zoom), each page with its own section's
// page size and margins; returns the number of pages.
Integer KDNPaginateForPaint(TKDNLogDocEditor *ADoc, TKDNGDI *AGDI);
// Paints page APageIndex (from 0) of a paginated ADoc as a printed page whose top left is the
// device's origin: no backdrop, no page gap, no screen-only marks. The device should be as large as
// KDNPagePixelSize gives for that page. Out-of-range indexes paint nothing.
void KDNPaintPage(TKDNLogDocEditor *ADoc, TKDNGDI *AGDI, Integer APageIndex);

}  // namespace kdn
