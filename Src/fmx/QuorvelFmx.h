#pragma once
// The document component of the FMX deliverable: the shared document core (it clears the
// document before a load, like the VCL component). This deliverable reads no Word 97-2003 files
// and writes no PDF: such a load or save raises, and leaves the document, its file name and any
// file of that name as they were.
#include "component/QuorvelCore.h"

namespace kdn {

class TQuorvelFmx : public TQuorvelCore {
 public:
  // Runs the deliverable's start-up (its formats and platform classes) before first use.
  TQuorvelFmx();
};

}  // namespace kdn
