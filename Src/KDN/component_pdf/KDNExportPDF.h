#pragma once
// A PDF being written page by page: the PDF document with the export's options and the PDF
// graphics device that paints on its pages, each page in the size of its own section. The PDF
// writer component drives it: the print component paginates and paints the document on the device,
// and every page it starts becomes a page here.
#include <memory>
#include <vector>

#include "PDF/KDNPdfPermissions.h"
#include "rtl/Types.h"

namespace kdn {

class TStream;
class TKDNGDI;
class TKDNGDIPDF;
class TKDNSEP;
class TKDNPictures;
class TPdfDocument;
class TPdfPage;
using TKDNPdfEncryptionPermissions = TPdfEncryptionPermissions;

struct TKDNPdfExportOptions {
  // PDF/A-1.
  bool PDFA = false;
  // 128-bit RC4 with the open password as the user password and the permissions password as the
  // owner password, when either is given.
  String OpenPassword;
  String PermissionsPassword;
  TKDNPdfEncryptionPermissions Permissions;
};

// Raises for settings no export can use: in the engine's words an open password alone and PDF/A
// with encryption, and permissions without a password (they hold only in an encrypted file).
void KDNCheckPdfExportOptions(const TKDNPdfExportOptions &AOptions);

class TKDNLogDocEditor;

// The whole document as a PDF without a front end: laid out for the PDF device and every page
// painted, each in its own section's size. The VCL deliverable exports through its PDF writer
// component instead, which prints through the print component.
void KDNExportPDF(TKDNLogDocEditor *ADoc, TStream *AStream, const TKDNPdfExportOptions &AOptions);
// Through the safe-save file: AFilename is replaced only by a complete PDF.
void KDNExportPDFToFile(TKDNLogDocEditor *ADoc, const String &AFilename, const TKDNPdfExportOptions &AOptions);
// Enters the PDF writer (without PDF/A or encryption) in the table of formats; the start-up of the
// deliverable that writes PDF calls it. Idempotent.
void KDNRegisterRoutesPDF();

class TKDNPdfExport : public TObject {
 public:
  explicit TKDNPdfExport(const TKDNPdfExportOptions &AOptions);
  ~TKDNPdfExport() override;
  TKDNPdfExport(const TKDNPdfExport &) = delete;
  TKDNPdfExport &operator=(const TKDNPdfExport &) = delete;

  // The PDF device (in print mode, 72 pixels per inch: a pixel is a point).
  TKDNGDI *GDI() const;
  // A new page in the section's page size (points, rounded), made the device's page; the device
  // takes its size.
  void AddPage(TKDNSEP *ASEP);
  // Page AIndex (from 0) takes the section's page size.
  void SizePage(Integer AIndex, TKDNSEP *ASEP);
  Integer PageCount() const { return static_cast<Integer>(FPages.size()); }
  // The size of the page added last.
  Integer PageWidth() const { return FWidth; }
  Integer PageHeight() const { return FHeight; }
  // Every bitmap picture of the store becomes an image of the PDF, named for the device: a JPEG
  // with its own bytes, other bitmaps as pixels, an equal one stored once.
  void SavePictures(TKDNPictures *APictures);
  void SaveToStream(TStream *AStream);

 private:
  std::unique_ptr<TPdfDocument> FPDF;
  std::unique_ptr<TKDNGDIPDF> FGDI;
  std::vector<TPdfPage *> FPages;  // owned by FPDF
  Integer FWidth = 0, FHeight = 0;
};

}  // namespace kdn
