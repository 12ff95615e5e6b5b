// Runs fuzzed bytes through the HTML reader (and so the HTML DOM) into an editor, once per input:
// a fresh load, or, when the last byte is odd, an append after a paragraph already there. Nothing
// may crash or hang; the body that results is valid and its text can be made.
#include <cstddef>
#include <cstdint>

#include "formats/KDNReadHTML.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNFramework.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNLogParas.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"

// Table columns are sized by the words' widths in their fonts; fontconfig keeps a little of its
// configuration parse unreachable, not ours to free.
extern "C" const char *__lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

// Larger pages find nothing a smaller one would not, at a fraction of the inputs a second.
constexpr size_t kMaxInput = 64 * 1024;

bool NoPaper(double &AWidth, double &AHeight) {
  AWidth = AHeight = 0;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize) {
  using namespace kdn;
  if (ASize > kMaxInput) return 0;
  KDNPrinterPaperSize = NoPaper;
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNReadHTML reader(&doc);
  TBytesStream s(TBytes(AData, AData + ASize));
  if (ASize > 0 && (AData[ASize - 1] & 1)) {
    doc.Paras()->AppendPara(u"x");
    reader.LoadFromStream(&s, doc.Paras(), true);
  } else {
    reader.LoadFromStream(&s, false);
  }
  if (doc.Paras()->Count() < 1) __builtin_trap();
  (void)doc.GetFileText();
  return 0;
}
