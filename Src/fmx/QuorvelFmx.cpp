/*
 * Constructs the document core for this package, then runs the start-up.
 */
#include "fmx/QuorvelFmx.h"

#include "component/KDNFormatRoutes.h"
#include "fmx/QuorvelFmxStart.h"

namespace kdn {

TQuorvelFmx::TQuorvelFmx() : TQuorvelCore(kdnFmxPkg) {
  QuorvelFmxStart();
}

}  // namespace kdn
