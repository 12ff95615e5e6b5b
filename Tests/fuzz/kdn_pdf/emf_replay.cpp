// An enhanced metafile of fuzzed bytes replayed into a PDF page and into a form, and the document
// saved. Bad records must end the replay with an error; nothing may crash, hang or read past the
// input.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "PDF/KDNPdfMetafile.h"
#include "gdi/KDNEmfReader.h"
#include "rtl/Streams.h"

// Fontconfig keeps a little of its configuration parse unreachable; not ours to free.
extern "C" const char *__lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 65536) return 0;
  using namespace kdn;
  // No printing system is asked while fuzzing.
  SetPdfPrinterQuery([](Integer &, Integer &, Integer &, Integer &) { return false; });
  const TBytes emf(data, data + size);
  try {
    TPdfDocument doc(true);
    doc.AddPage();
    try {
      doc.Canvas()->RenderMetaFile(emf, 1, 0, 0, 0, tpSetTextJustification, 99, 101, tcClipReference);
    } catch (const Exception &) {
    }
    try {
      auto *form = std::make_unique<TPdfForm>(&doc, emf).release();
      doc.RegisterXObject(form, "Fz");
    } catch (const Exception &) {
    }
    TMemoryStream out;
    doc.SaveToStream(out);
  } catch (const Exception &) {
  }
  return 0;
}
