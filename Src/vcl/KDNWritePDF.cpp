#include "KDNWritePDF.h"

#include "component_pdf/KDNExportPDF.h"
#include "rtl/Exception.h"

namespace kdn {

TKDNWritePDF::TKDNWritePDF() = default;

TKDNWritePDF::TKDNWritePDF(bool APDFA, const String &AOpenPassword, const String &APermissionsPassword,
                           TKDNPdfEncryptionPermissions APermissions) {
  FOptions.PDFA = APDFA;
  FOptions.OpenPassword = AOpenPassword;
  FOptions.PermissionsPassword = APermissionsPassword;
  FOptions.Permissions = APermissions;
  // Unusable settings are refused now rather than at the first export.
  KDNCheckPdfExportOptions(FOptions);
}

TKDNWritePDF::~TKDNWritePDF() = default;

void TKDNWritePDF::SaveToFile(const String &AFilename) {
  KDNExportPDFToFile(FDoc, AFilename, FOptions);
}

void TKDNWritePDF::SaveToStream(TStream *AStream) {
  KDNExportPDF(FDoc, AStream, FOptions);
}

}  // namespace kdn
