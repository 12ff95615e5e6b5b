#include "QuorvelVclStart.h"

#include "KDNVCL.h"
#include "component/KDNFormatRoutes.h"
#include "component_pdf/KDNExportPDF.h"

namespace kdn {

void QuorvelVclStart() {
  static bool started = false;
  if (started) return;
  started = true;
  KDNStartFormats();
  // Only this deliverable reads Word 97-2003 files and writes PDF.
  KDNRegisterRoutesDOC();
  KDNRegisterRoutesPDF();
  // The VCL class factory and printer.
  KDNVclStartup();
}

}  // namespace kdn
