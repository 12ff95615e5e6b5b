// Reads any bytes as a part of the pilot vocabulary and writes the tree back: no input may crash,
// hang or leak, whatever the reader makes of it.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/xsbKDNCommon.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "xsbgen/pilot.h"

namespace {

class TPart : public kdn::TXSBDocBase {
 public:
  TPart() { FErrors = &Sink; }
  kdn::TXsbPErrors Sink;
};

void ReadAndWrite(const uint8_t *AData, size_t ASize, kdn::TXsbReaderMode AMode) {
  TPart part;
  auto root = std::make_unique<kdn::xsbpilot::T__ROOT_Pilot_>(&part);
  try {
    kdn::TBytesStream in(kdn::TBytes(AData, AData + ASize));
    kdn::TXSBReader reader(&part.Sink, root.get(), AMode);
    reader.LoadFromStream(&in);
  } catch (const kdn::Exception &) {
    // A malformed part ends reading; what was read is still written below.
  }
  kdn::TBytesStream out;
  kdn::TXsbWriteXML writer;
  writer.SaveToStream(&out);
  writer.SetNamespace("w");
  root->CheckAssigned();
  root->Write(&writer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize) {
  ReadAndWrite(AData, ASize, kdn::xrmWordprocessing);
  ReadAndWrite(AData, ASize, kdn::xrmCore);
  return 0;
}
