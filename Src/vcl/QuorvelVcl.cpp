/*
 * Ties the shared document core to the VCL start-up and passes PDF export settings straight to the
 * exporter.
 */
#include "QuorvelVcl.h"

#include "component/KDNFormatRoutes.h"
#include "component_pdf/KDNExportPDF.h"

namespace kdn {

TQuorvel::TQuorvel() : TQuorvelCore(kdnVclPkg) {
  // Runs after the core's constructor; repeat calls from later instances return at once.
  QuorvelVclStart();
}

void TQuorvel::SaveToFilePDF(const String &AFilename, bool APDFA, const String &AOpenPassword,
                             const String &APermissionsPassword, TKDNPdfEncryptionPermissions APermissions) {
  TKDNPdfExportOptions options;
  options.PDFA = APDFA;
  options.OpenPassword = AOpenPassword;
  options.PermissionsPassword = APermissionsPassword;
  options.Permissions = APermissions;
  // Options live for this call only, so nothing carries over to the next export.
  KDNExportPDFToFile(Editor(), AFilename, options);
}

}  // namespace kdn
