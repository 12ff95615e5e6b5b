#include "QuorvelVclStart.h"

#include "component/KDNFormatRoutes.h"

namespace kdn {

void QuorvelVclStart() {
  static bool started = false;
  if (started) return;
  started = true;
  KDNStartFormats();
}

}  // namespace kdn
