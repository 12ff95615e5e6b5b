#include "QuorvelVcl.h"

namespace kdn {

namespace {

[[noreturn]] void NoPdfExport() {
  throw EQuorvelNotAvailable(String(u"PDF files cannot be written: this build has no page painter for PDF"));
}

}  // namespace

void TQuorvel::SaveToStream(TStream *AStream, TKDNFileType AFiletype) {
  if (AFiletype == aftPDF) NoPdfExport();
  TQuorvelCore::SaveToStream(AStream, AFiletype);
}

void TQuorvel::SaveToFilePDF(const String &AFilename, bool, const String &, const String &, Cardinal) {
  if (AFilename.empty()) throw Exception(String(u"Filename is missing"));
  NoPdfExport();
}

}  // namespace kdn
