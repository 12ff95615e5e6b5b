// The HTML reader in the document core's table of routes, and the editor's importer of pasted
// and appended HTML.
#include "KDNFormatRoutes.h"
#include "KDNFormatRoutesPriv.h"
#include "formats/KDNReadHTML.h"

namespace kdn {

void KDNRegisterRoutesHTML() {
  KDNRegisterReadRoute(aftHTML, [](TKDNLogDocEditor *AEditor, TStream *AStream) {
    TKDNReadHTML reader(AEditor);
    reader.LoadFromStream(AStream, false);
  });
  KDNRegisterImporter(aftHTML, [](TKDNLogDocEditor *AEditor) -> std::unique_ptr<TKDNImportDoc> {
    return std::make_unique<TKDNReadHTML>(AEditor);
  });
}

}  // namespace kdn
