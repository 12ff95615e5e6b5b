// The PDF engine driven with fuzzed operations: names, strings, numbers, images, navigation,
// encryption and the file formats. Nothing may crash, hang or leak, whatever the operations.
#include <cstddef>
#include <cstdint>

#include "PdfFuzzOps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 8192) return 0;
  kdn::pdffuzz::Run(data, size);
  return 0;
}
