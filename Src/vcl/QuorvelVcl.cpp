#include "QuorvelVcl.h"

#include "KDNWritePDF.h"
#include "PDF/KDNPdfEngine.h"

namespace kdn {

void TQuorvel::SaveToStream(TStream *AStream, TKDNFileType AFiletype) {
  if (AFiletype != aftPDF) return TQuorvelCore::SaveToStream(AStream, AFiletype);
  TKDNWritePDF writer;
  writer.FDoc = Editor();
  writer.SaveToStream(AStream);
}

void TQuorvel::SaveToFilePDF(const String &AFilename, bool APDFA, const String &AOpenPassword,
                             const String &APermissionsPassword, TKDNPdfEncryptionPermissions APermissions) {
  if (AFilename.empty()) throw Exception(String(u"Filename is missing"));
  TKDNWritePDF writer(APDFA, AOpenPassword, APermissionsPassword, APermissions);
  writer.FDoc = Editor();
  writer.SaveToFile(AFilename);
}

}  // namespace kdn
