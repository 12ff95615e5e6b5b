// The RTF reader and writer in the document core's table of routes.
#include "KDNFormatRoutes.h"
#include "KDNFormatRoutesPriv.h"

namespace kdn {

// No RTF reader or writer in this build yet: the core says so without touching the document.
void KDNRegisterRoutesRTF() {}

}  // namespace kdn
