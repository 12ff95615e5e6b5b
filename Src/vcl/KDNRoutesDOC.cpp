// The Word 97-2003 reader in the table of formats; only this deliverable carries it.
#include "QuorvelVclStart.h"
#include "component/KDNFormatRoutes.h"
#include "doc/KDNReadDOC.h"

namespace kdn {

void KDNRegisterRoutesDOC() {
  KDNRegisterReadRoute(aftDOC, [](TKDNLogDocEditor *AEditor, TStream *AStream, const String &) {
    TKDNReadDOC reader(AEditor);
    reader.LoadFromStream(AStream);
  });
}

}  // namespace kdn
