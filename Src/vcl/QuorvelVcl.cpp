#include "QuorvelVcl.h"

#include "component_pdf/KDNExportPDF.h"

namespace kdn {

TQuorvel::TQuorvel() {
  QuorvelVclStart();
}

void TQuorvel::SaveToStream(TStream *AStream, TKDNFileType AFiletype) {
  if (AFiletype != aftPDF) return TQuorvelCore::SaveToStream(AStream, AFiletype);
  KDNExportPDF(Editor(), AStream, TKDNPdfExportOptions());
}

void TQuorvel::SaveToFilePDF(const String &AFilename, bool APDFA, const String &AOpenPassword,
                             const String &APermissionsPassword, TKDNPdfEncryptionPermissions APermissions) {
  TKDNPdfExportOptions options;
  options.PDFA = APDFA;
  options.OpenPassword = AOpenPassword;
  options.PermissionsPassword = APermissionsPassword;
  options.Permissions = APermissions;
  KDNExportPDFToFile(Editor(), AFilename, options);
}

}  // namespace kdn
