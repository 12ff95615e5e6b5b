// Opens arbitrary bytes as a zip archive and reads every entry, then as an OPC package with its
// content types and relationship tree: must never crash, hang or allocate without bound; failures
// are exceptions.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "docx/KDNReadWriteOPC5.h"
#include "foundation/KDNReadWriteZIP5.h"
#include "foundation/KDNZip5.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace kdn;
  TMemoryStream in;
  if (size > 0) in.WriteBuffer(data, static_cast<Int64>(size));
  in.SetPosition(0);
  try {
    auto zip = CreateZipArchiveIntf(true);
    zip->LoadFromStream(&in);
    for (int i = 0; i < zip->Count(); ++i) {
      String name = zip->Zip()->Items(i)->Name();
      try {
        auto s = zip->OpenStream(name);
        uint8_t buf[4096];
        while (s->Read(buf, sizeof buf) > 0) {
        }
        auto copy = zip->ReadStream(name);
      } catch (const Exception &) {
      }
    }
  } catch (const Exception &) {
  }
  try {
    TOPCContainer opc;
    opc.OpenRead(&in, true);
    std::vector<TOPCItem *> todo{opc.Root()};
    while (!todo.empty()) {
      TOPCItem *item = todo.back();
      todo.pop_back();
      for (int i = 0; i < item->Count(); ++i) todo.push_back(item->Items(i));
      item->AbsoluteTarget();
      item->MakeFilename_rels();
    }
  } catch (const Exception &) {
  }
  return 0;
}
