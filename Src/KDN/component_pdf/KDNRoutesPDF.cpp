// The PDF writer in the table of formats (PDF is never read).
#include "KDNExportPDF.h"
#include "component/KDNFormatRoutes.h"

namespace kdn {

void KDNRegisterRoutesPDF() {
  KDNRegisterWriteRoute(aftPDF, [](TKDNLogDocEditor *AEditor, TStream *AStream, const TKDNSaveTarget &) {
    KDNExportPDF(AEditor, AStream, TKDNPdfExportOptions());
  });
}

}  // namespace kdn
