#pragma once
// The document component of the VCL deliverable: the shared document core plus PDF export with
// its options.
#include "KDNWritePDF.h"
#include "QuorvelVclStart.h"
#include "component/QuorvelCore.h"

namespace kdn {

class TQuorvel : public TQuorvelCore {
 public:
  // Runs the deliverable's start-up (its formats and platform classes) before first use.
  TQuorvel();
  // PDF/A and encryption (user = open password, owner = permissions password); Filename is not
  // changed. Written to a temporary file first, like SaveToFile. (A save as PDF by type writes
  // neither.)
  void SaveToFilePDF(const String &AFilename, bool APDFA, const String &AOpenPassword,
                     const String &APermissionsPassword, TKDNPdfEncryptionPermissions APermissions);
};

// The class an application places on a form; adds nothing.
class TQuorvelVcl : public TQuorvel {
 public:
  TQuorvelVcl() = default;
};

}  // namespace kdn
