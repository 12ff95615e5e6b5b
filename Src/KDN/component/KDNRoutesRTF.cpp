// The RTF reader and writer in the document core's table of routes, the editor's importer of rich
// text (append and paste) and its writer of copied selections.
#include <memory>

#include "KDNFormatRoutes.h"
#include "KDNFormatRoutesPriv.h"
#include "formats/KDNReadRTF.h"
#include "formats/KDNWriteRTF.h"
#include "layout/KDNClipboardCmd.h"
#include "layout/KDNImportDoc.h"
#include "rtl/Exception.h"

namespace kdn {

namespace {

// The core hands over an editor it has cleared; the reader fills the whole document. Its
// messages ("Error while reading RTF document") name no file: a load by name adds it.
void ReadRTF(TKDNLogDocEditor *AEditor, TStream *AStream, const String &AFileName) {
  TKDNReadRTF reader(AEditor);
  try {
    reader.LoadFromStream(AStream, false);
  } catch (Exception &e) {
    KDNNameFileIn(e, AFileName);
    throw;
  }
}

}  // namespace

void KDNRegisterRoutesRTF() {
  KDNRegisterReadRoute(aftRTF, ReadRTF);
  KDNRegisterImporter(aftRTF, [](TKDNLogDocEditor *AEditor) { return std::make_unique<TKDNReadRTF>(AEditor); });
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
