// The ODT reader in the document core's table of routes (ODT is never written).
#include "KDNFormatRoutes.h"
#include "KDNFormatRoutesPriv.h"
#include "formats/KDNReadODT.h"

namespace kdn {

void KDNRegisterRoutesODT() {
  KDNRegisterReadRoute(aftODT, [](TKDNLogDocEditor *AEditor, TStream *AStream, const String &) {
    TKDNReadODT reader(AEditor);
    reader.LoadFromStream(AStream);
  });
}

}  // namespace kdn
