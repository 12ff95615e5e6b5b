/*
 * Runs both start-up steps on the first call only.
 */
#include "fmx/QuorvelFmxStart.h"

#include "component/KDNFormatRoutes.h"
#include "fmx/KDNFMX.h"

namespace kdn {

void QuorvelFmxStart() {
  static bool started = false;
  if (started) return;
  // Set before the steps, so a nested call returns at once.
  started = true;
  KDNStartFormats();
  KDNFmxStartup();
}

}  // namespace kdn
