// Reads arbitrary bytes as a compound file and every stream of its directory: must never crash,
// hang or allocate without bound; failures are exceptions.
#include <cstddef>
#include <cstdint>

#include "ole/KDNCompoundFile.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace kdn;
  TMemoryStream in;
  if (size > 0) in.WriteBuffer(data, static_cast<Int64>(size));
  TKDNCompoundFile file;
  try {
    file.LoadFromStream(&in);
    for (int i = 0; i < file.Count(); ++i) {
      file.Children(static_cast<uint32_t>(i));
      if (file.Entries(i).Type == asetStream) {
        try {
          file.ReadStream(static_cast<uint32_t>(i));
        } catch (const Exception &) {
        }
      }
    }
  } catch (const Exception &) {
  }
  return 0;
}
