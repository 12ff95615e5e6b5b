#pragma once
// The PDF writer component: lays a document out for a PDF page device and writes every page.
#include "component_pdf/KDNExportPDF.h"

namespace kdn {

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
  // Each export writes a PDF of its own (a new PDF document every time).
  void SaveToStream(TStream *AStream);

  TKDNLogDocEditor *Document() const { return FDoc; }
  void SetDocument(TKDNLogDocEditor *AValue) { FDoc = AValue; }

  TKDNLogDocEditor *FDoc = nullptr;

 private:
  TKDNPdfExportOptions FOptions;
};

}  // namespace kdn
