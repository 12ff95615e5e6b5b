// The ODT reader and writer in the document core's table of routes.
#include "KDNFormatRoutes.h"
#include "KDNFormatRoutesPriv.h"

namespace kdn {

// No ODT reader or writer in this build yet: the core says so without touching the document.
void KDNRegisterRoutesODT() {}

}  // namespace kdn
