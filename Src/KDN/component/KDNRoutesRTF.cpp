// The RTF reader and writer in the document core's table of routes.
#include "KDNFormatRoutes.h"
#include "KDNFormatRoutesPriv.h"
#include "formats/KDNWriteRTF.h"
#include "layout/KDNClipboardCmd.h"

namespace kdn {

void KDNRegisterRoutesRTF() {
  KDNRegisterWriteRoute(aftRTF, [](TKDNLogDocEditor *AEditor, TStream *AStream, const TKDNSaveTarget &) {
    TKDNWriteRTF writer(AEditor);
    writer.SaveToStream(AStream);
  });
  // A copied selection goes on the clipboard as "Rich Text Format".
  KDNRegisterSelectionWriter(aftRTF, [](TKDNLogDocEditor *ADoc, TStream *AStream, TKDNLogSelection *ASelection) {
    TKDNWriteRTF writer(ADoc);
    writer.SaveToStream(AStream, ASelection);
  });
}

}  // namespace kdn
