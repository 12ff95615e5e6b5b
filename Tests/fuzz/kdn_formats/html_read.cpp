// Runs fuzzed bytes through the HTML DOM and the HTML reader into an editor. Nothing may crash or
// hang; the body that results is valid and its text can be made.
#include <cstddef>
#include <cstdint>

#include "formats/KDNHTMLDOM.h"
#include "formats/KDNReadHTML.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNFramework.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNLogParas.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"

namespace {

bool NoPaper(double &AWidth, double &AHeight) {
  AWidth = AHeight = 0;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize) {
  using namespace kdn;
  KDNPrinterPaperSize = NoPaper;
  {
    TKDNHtmlDOM dom(nullptr);
    TBytesStream s(TBytes(AData, AData + ASize));
    dom.LoadFromStreamHtml(&s);
  }
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNReadHTML reader(&doc);
  TBytesStream s(TBytes(AData, AData + ASize));
  reader.LoadFromStream(&s, false);
  if (doc.Paras()->Count() < 1) __builtin_trap();
  (void)doc.GetFileText();
  // Appending the same page to what is there must work too.
  TBytesStream again(TBytes(AData, AData + ASize));
  reader.LoadFromStream(&again, doc.Paras(), true);
  (void)doc.GetFileText();
  return 0;
}
