#pragma once
// The document component of the VCL deliverable: the shared document core plus PDF export.
#include "KDNWritePDF.h"
#include "formats/QuorvelCore.h"

namespace kdn {

class TQuorvel : public TQuorvelCore {
 public:
  TQuorvel() = default;
  // PDF goes through a new PDF writer component per export; until the PDF page device and the
  // page painter are in this build it raises EQuorvelNotAvailable.
  void SaveToStream(TStream *AStream, TKDNFileType AFiletype) override;
  // PDF/A and encryption (user = open password, owner = permissions password); Filename is not
  // changed. Written to a temporary file first, like SaveToFile.
  void SaveToFilePDF(const String &AFilename, bool APDFA, const String &AOpenPassword,
                     const String &APermissionsPassword, TKDNPdfEncryptionPermissions APermissions);
};

// The class an application places on a form; adds nothing.
class TQuorvelVcl : public TQuorvel {
 public:
  TQuorvelVcl() = default;
};

}  // namespace kdn
