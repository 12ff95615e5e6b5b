#pragma once
// Printing as both front ends do it: the document laid out for a device within a page area, and
// the print component's work (page range, the print loop on the process-wide printer or on another
// device, the page area of an export). The front ends' print components derive from the core.
#include <memory>

#include "foundation/KDNFramework.h"

namespace kdn {

class TKDNGDI;
class TKDNClientArea;
class TKDNLogDocEditor;
class TKDNPaintDoc;
class TKDNSEP;

// Lays the whole document out for the device within the page area AArea, at the text width of
// the first section (the page area a printer or an export sets spans the whole sheet).
void KDNPaginateOn(TKDNLogDocEditor *ADoc, TKDNGDI *AGDI, TKDNClientArea *AArea);

// The section of the first page, known before the layout: the one the first section-ending
// paragraph closes, else the document's own.
TKDNSEP *KDNFirstSEP(TKDNLogDocEditor *ADoc);

// Refuses a print job of the document in file ADocument into AOutput that would write over the
// document: the very file, or, for a job of page pictures (APictures), one of the pictures it
// writes ("out.png" writes "out-1.png", "out-2.png", ...).
void KDNRefusePrintOver(const String &ADocument, const String &AOutput, bool APictures);
// Whether a job into AName makes page pictures (a name ending in ".png", any case).
bool KDNPrintsPictures(const String &AName);

class TKDNPrintCore {
 public:
  virtual ~TKDNPrintCore();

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
  // An export's next page, page APage (from 0) of the layout, on a sheet of ANewWidth x ANewHeight
  // of AGDI: the page area takes the sheet's size, and the page starts at the sheet's left edge
  // (a page narrower than the first was placed centred in the first page's width).
  void _NextSheet(Integer APage, Integer ANewWidth, Integer ANewHeight, TKDNGDI *AGDI);

  TKDNPaintDoc *PaintDocument() const { return FPaintDoc.get(); }

 protected:
  TKDNPrintCore();
  // The painter on the component's own device; a component without one (at design time) prints
  // nothing.
  void StartPrint(TKDNGDI *AGDI);

 private:
  void Paginate(TKDNGDI *AGDI);
  TKDNLogDocEditor *FDocument = nullptr;
  TKDNGDI *FDevice = nullptr;
  std::unique_ptr<TKDNClientArea> FScrArea;
  std::unique_ptr<TKDNPaintDoc> FPaintDoc;
};

}  // namespace kdn
