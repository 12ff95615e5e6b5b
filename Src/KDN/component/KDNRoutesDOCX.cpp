// The DOCX reader and writer in the table of formats, and what a file named as a DOCX package
// really is.
#include "KDNFormatRoutes.h"
#include "KDNFormatRoutesPriv.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "ole/KDNCompoundFile.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"

namespace kdn {

namespace {

// By its first bytes: a compound file is a Word 97-2003 document, or a package encrypted with a
// password; anything but a zip archive is no package at all.
TKDNFileType SniffDOCX(TStream *AStream) {
  const Int64 at = AStream->Position();
  uint8_t head[4] = {0, 0, 0, 0};
  const Int64 got = AStream->Read(head, 4);
  AStream->SetPosition(at);
  if (got == 4 && head[0] == 'P' && head[1] == 'K') return aftDOCX;
  if (TKDNCompoundFile::IsCompoundFile(AStream)) {
    TKDNCompoundFile cf;
    try {
      cf.LoadFromStream(AStream);
    } catch (const Exception &) {
      AStream->SetPosition(at);
      return aftDOC;  // the Word 97-2003 route names the damage
    }
    AStream->SetPosition(at);
    if (cf.Find(0, u"EncryptionInfo") != TKDNCompoundFile::kNoEntry)
      throw Exception(String(u"The document is encrypted with a password."));
    return aftDOC;
  }
  throw Exception(String(u"The file is not a DOCX package (no zip archive)."));
}

}  // namespace

void KDNRegisterRoutesDOCX() {
  KDNRegisterSniffRoute(aftDOCX, SniffDOCX);
  KDNRegisterReadRoute(aftDOCX, [](TKDNLogDocEditor *AEditor, TStream *AStream, const String &) {
    TKDNReadDOCX reader(AEditor);
    reader.LoadFromStream(AStream);
  });
  KDNRegisterWriteRoute(aftDOCX, [](TKDNLogDocEditor *AEditor, TStream *AStream, const TKDNSaveTarget &) {
    TKDNWriteDOCX writer(AEditor);
    writer.SaveToStream(AStream);
  });
}

}  // namespace kdn
