#include "QuorvelVcl.h"

namespace kdn {

TQuorvel::TQuorvel() {
  QuorvelVclStart();
}

void TQuorvel::SaveToStream(TStream *AStream, TKDNFileType AFiletype) {
  if (AFiletype != aftPDF) return TQuorvelCore::SaveToStream(AStream, AFiletype);
  TKDNWritePDF writer;
  writer.SetDocument(Editor());
  writer.SaveToStream(AStream);
}

void TQuorvel::SaveToFilePDF(const String &AFilename, bool APDFA, const String &AOpenPassword,
                             const String &APermissionsPassword, TKDNPdfEncryptionPermissions APermissions) {
  TKDNWritePDF writer(APDFA, AOpenPassword, APermissionsPassword, APermissions);
  writer.SetDocument(Editor());
  writer.SaveToFile(AFilename);
}

}  // namespace kdn
