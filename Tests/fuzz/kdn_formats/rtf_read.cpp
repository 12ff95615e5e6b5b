// Loads arbitrary bytes as RTF through the reader into an editor, whole and as an append: must
// never crash or hang; unreadable input raises the reader's error, and the editor stays usable.
#include <cstddef>
#include <cstdint>

#include "formats/KDNReadRTF.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNMemoryBudget.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNLogParas.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace kdn;
  // A bomb ends with the load budget's error, well before the fuzzer's own memory limit.
  static const bool budget = (KDNSetMemoryBudget(int64_t{512} << 20), true);
  (void)budget;
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  for (bool whole : {true, false}) {
    TMemoryStream in;
    if (size > 0) in.WriteBuffer(data, static_cast<Int64>(size));
    in.SetPosition(0);
    try {
      TKDNReadRTF reader(&doc);
      reader.LoadFromStream(&in, whole ? nullptr : doc.Paras(), false);
    } catch (const Exception &) {
    }
    // The document is whole after either outcome.
    (void)doc.Paras()->GetFileText();
  }
  return 0;
}
