// The HTML reader and writer in the document core's table of routes, and the editor's importer of
// pasted and appended HTML.
#include "KDNFormatRoutes.h"
#include "KDNFormatRoutesPriv.h"
#include "formats/KDNReadHTML.h"
#include "formats/KDNWriteHTML.h"

namespace kdn {

namespace {

// A save by file name gives the page its title and puts its pictures in the folder named after
// it, addressed relative to the page; every picture file and the folder, when made, are listed so
// that a failed save removes them.
void WriteHTML(TKDNLogDocEditor *AEditor, TStream *AStream, const TKDNSaveTarget &ATarget) {
  TKDNWriteHTML writer(AEditor);
  // A name without a folder is in the working folder; a stream has neither (no picture files).
  const String folder = ATarget.Folder.empty() && !ATarget.FileName.empty() ? String(u"./") : ATarget.Folder;
  if (!ATarget.FileName.empty()) writer.SetTempPath(KDNHTMLPictureFolder(folder + ATarget.FileName));
  writer.SetPageFolder(folder);
  writer.SetTitle(ATarget.FileName);
  writer.SetWrittenFiles(ATarget.WrittenFiles);
  writer.SaveToStream(AStream);
}

}  // namespace

void KDNRegisterRoutesHTML() {
  KDNRegisterReadRoute(aftHTML, [](TKDNLogDocEditor *AEditor, TStream *AStream, const String &AFileName) {
    TKDNReadHTML reader(AEditor);
    // A page read from a file finds its pictures and style sheets beside it.
    reader.SetFileName(AFileName);
    reader.LoadFromStream(AStream, false);
  });
  KDNRegisterImporter(aftHTML, [](TKDNLogDocEditor *AEditor) -> std::unique_ptr<TKDNImportDoc> {
    return std::make_unique<TKDNReadHTML>(AEditor);
  });
  KDNRegisterWriteRoute(aftHTML, WriteHTML);
}

}  // namespace kdn
