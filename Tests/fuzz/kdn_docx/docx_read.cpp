// Loads arbitrary bytes as a DOCX document through the reader into an editor and saves what loaded
// (with the package parts it carries): must never crash or hang; a package that cannot be read
// raises, and the editor stays usable either way.
#include <cstddef>
#include <cstdint>

#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNMemoryBudget.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace kdn;
  // A bomb ends with the load budget's error, well before the fuzzer's own memory limit.
  static const bool budget = (KDNSetMemoryBudget(int64_t{512} << 20), true);
  (void)budget;
  TMemoryStream in;
  if (size > 0) in.WriteBuffer(data, static_cast<Int64>(size));
  in.SetPosition(0);
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  try {
    TKDNReadDOCX reader(&doc);
    reader.LoadFromStream(&in);
    TMemoryStream out;
    TKDNWriteDOCX(&doc).SaveToStream(&out);
  } catch (const Exception &) {
  }
  return 0;
}
