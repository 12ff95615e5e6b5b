#include "QuorvelVclStart.h"

#include "KDNVCL.h"
#include "component/KDNFormatRoutes.h"
#include "doc/KDNReadDOC.h"

namespace kdn {

void QuorvelVclStart() {
  static bool started = false;
  if (started) return;
  started = true;
  KDNStartFormats();
  // The VCL class factory and printer.
  KDNVclStartup();
  // Only this deliverable reads Word 97-2003 files.
  KDNRegisterReadRoute(aftDOC, [](TKDNLogDocEditor *AEditor, TStream *AStream) {
    TKDNReadDOC reader(AEditor);
    reader.LoadFromStream(AStream);
  });
}

}  // namespace kdn
