// The RTF reader and writer in the document core's table of routes, and the editor's importer of
// rich text (append and paste).
#include <memory>

#include "KDNFormatRoutes.h"
#include "KDNFormatRoutesPriv.h"
#include "formats/KDNReadRTF.h"
#include "layout/KDNImportDoc.h"

namespace kdn {

namespace {

// The core hands over an editor it has cleared; the reader fills the whole document.
void ReadRTF(TKDNLogDocEditor *AEditor, TStream *AStream) {
  TKDNReadRTF reader(AEditor);
  reader.LoadFromStream(AStream, false);
}

}  // namespace

void KDNRegisterRoutesRTF() {
  KDNRegisterReadRoute(aftRTF, ReadRTF);
  KDNRegisterImporter(aftRTF, [](TKDNLogDocEditor *AEditor) { return std::make_unique<TKDNReadRTF>(AEditor); });
}

}  // namespace kdn
