#pragma once
// The document component of the FMX deliverable: the shared document core (it clears the
// document before a load, like the VCL component); no PDF export.
#include "component/QuorvelCore.h"

namespace kdn {

class TQuorvelFmx : public TQuorvelCore {
 public:
  TQuorvelFmx() = default;
};

}  // namespace kdn
