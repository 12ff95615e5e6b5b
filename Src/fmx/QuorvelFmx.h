#pragma once
// The document component of the FMX deliverable: the shared document core (it clears the
// document before a load, like the VCL component); no PDF export, no Word 97-2003 reader.
#include "component/QuorvelCore.h"

namespace kdn {

class TQuorvelFmx : public TQuorvelCore {
 public:
  // Runs the deliverable's start-up (its formats and platform classes) before first use.
  TQuorvelFmx();
  // DOC and PDF are not read in this deliverable: the document is left as it was and the load
  // returns normally (a load by file name then holds the file's name).
  void LoadFromStream(TStream *AStream, TKDNFileType AFiletype) override;
};

}  // namespace kdn
