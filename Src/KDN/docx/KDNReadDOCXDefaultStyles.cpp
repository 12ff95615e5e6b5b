// The built-in styles of a new document: a styles part given as text, read by the styles step.
#include "docx/KDNDocxParts.h"
#include "docx/KDNDocxWmlParts.h"
#include "docx/KDNReadDOCX.h"
#include "rtl/Streams.h"

namespace kdn {

void KDNReadXmlDefaultStyles(TKDNLogDocEditor *AEditor, const String &AXml) {
  TStringStream stream(AXml, CP_UTF8);
  std::unique_ptr<TDocxPartHolder> part = CreateDocxPart(dpkStyles, nullptr);
  part->LoadFromStream(&stream);
  TKDNReadDOCX reader(AEditor);
  reader.DoStyles(DocxPartStyles(part.get()));
}

}  // namespace kdn
