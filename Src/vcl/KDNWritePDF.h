#pragma once
// The PDF writer component: prints a document through the print component onto the PDF device,
// with the process-wide printer replaced for the export by one whose page starts add PDF pages,
// each page in its own section's size.
#include <memory>

#include "component_pdf/KDNExportPDF.h"
#include "foundation/KDNFramework.h"

namespace kdn {

class TKDNLogDocEditor;

// The export's printer: it has no paper of its own; a page start goes to OnNewPage.
class TKDNPrinterPDF : public TKDNPrinter {
 public:
  TKDNPrinterPDF() = default;

  Integer GetPageHeight() override { return 0; }
  Integer GetPageNumber() override { return 0; }
  Integer GetPageWidth() override { return 0; }
  bool GetPortrait() override { return true; }
  String GetTitle() override { return String(); }
  void SetPageHeight(Integer) override {}
  void SetPageNumber(Integer) override {}
  void SetPageWidth(Integer) override {}
  void SetPortrait(bool) override {}
  void SetTitle(const String &) override {}
  void Abort() override {}
  void BeginDoc() override {}
  void EndDoc() override {}
  // Keeps the section (the page just painted), then calls OnNewPage when it is set.
  void NewPage(TObject *ASEP) override;
  void Refresh() override {}
  bool Aborted() override { return false; }
  Integer Copies() override { return 0; }
  Integer Count() override { return 0; }
  TStringList *Fonts() override { return nullptr; }
  bool Printing() override { return true; }
  void *Handle() override { return nullptr; }
};

class TKDNWritePDF : public TObject {
 public:
  // No PDF/A, no encryption.
  TKDNWritePDF();
  // PDF/A-1 when APDFA; 128-bit RC4 with the open password as the user password and the
  // permissions password as the owner password when either is given.
  TKDNWritePDF(bool APDFA, const String &AOpenPassword, const String &APermissionsPassword,
               TKDNPdfEncryptionPermissions APermissions);
  ~TKDNWritePDF() override;

  // Through a temporary file in the same folder, renamed over AFilename when complete.
  void SaveToFile(const String &AFilename);
  // Each export writes a PDF of its own (a new PDF document every time). Afterwards the document
  // is laid out again for the screen, and the process-wide printer is the one before, also when
  // the export failed.
  void SaveToStream(TStream *AStream);

  TKDNLogDocEditor *Document() const { return FDoc; }
  void SetDocument(TKDNLogDocEditor *AValue) { FDoc = AValue; }

 private:
  // A page start of the print component: the next PDF page, in its own section's size.
  void NewPage(TObject *ASender);

  TKDNLogDocEditor *FDoc = nullptr;
  TKDNPdfExportOptions FOptions;
  // During an export: its PDF, the print component's painter and the page being painted.
  TKDNPdfExport *FPDF = nullptr;
  class TKDNPrintVcl *FKDNPrint = nullptr;
  Integer FCurrPage = 0;
};

}  // namespace kdn
