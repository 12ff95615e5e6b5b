// The DOCX reader and writer in the document core's table of routes.
#include "KDNFormatRoutes.h"
#include "KDNFormatRoutesPriv.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"

namespace kdn {

void KDNRegisterRoutesDOCX() {
  KDNRegisterReadRoute(aftDOCX, [](TKDNLogDocEditor *AEditor, TStream *AStream) {
    TKDNReadDOCX reader(AEditor);
    reader.LoadFromStream(AStream);
  });
  KDNRegisterWriteRoute(aftDOCX, [](TKDNLogDocEditor *AEditor, TStream *AStream, const TKDNSaveTarget &) {
    TKDNWriteDOCX writer(AEditor);
    writer.SaveToStream(AStream);
  });
}

}  // namespace kdn
