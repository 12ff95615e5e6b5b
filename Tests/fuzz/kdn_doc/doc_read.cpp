// Loads arbitrary bytes as a Word 97-2003 file into an editor: must never crash, hang or allocate
// without bound; failures are exceptions.
#include <cstddef>
#include <cstdint>

#include "doc/KDNReadDOC.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace kdn;
  TMemoryStream in;
  if (size > 0) in.WriteBuffer(data, static_cast<Int64>(size));
  in.SetPosition(0);
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  try {
    TKDNReadDOC reader(&doc);
    reader.LoadFromStream(&in);
  } catch (const Exception &) {
  }
  return 0;
}
