// Loads arbitrary bytes as an ODT package into an editor: must never crash or hang; failures are
// exceptions. Bytes that are no zip package are also tried as the content part of one, so that
// the fuzzer reaches the XML walk without building archives.
#include <cstddef>
#include <cstdint>

#include "formats/KDNReadODT.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNMemoryBudget.h"
#include "foundation/KDNReadWriteZIP5.h"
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
    TKDNReadODT reader(&doc);
    reader.LoadFromStream(&in);
  } catch (const Exception &) {
  }
  if (size < 2 || data[0] != 'P' || data[1] != 'K') {
    try {
      in.SetPosition(0);
      TMemoryStream pkg;
      auto zip = CreateZipArchiveIntf(true);
      zip->SaveToStream(&pkg);
      zip->Write(u"content.xml", &in);
      zip->Close();
      pkg.SetPosition(0);
      TKDNReadODT reader(&doc);
      reader.LoadFromStream(&pkg);
    } catch (const Exception &) {
    }
  }
  return 0;
}
