// Reads any bytes as each kind of WordprocessingML part and writes the tree back, then reads what
// was written once more: no input may crash, hang or leak, whatever the reader makes of it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "schema/wordprocessingml/xsbKDNDOCX.h"

namespace {

template <typename TPart>
std::string ReadAndWrite(const uint8_t *AData, size_t ASize) {
  TPart part;
  try {
    kdn::TBytesStream in(kdn::TBytes(AData, AData + ASize));
    part.LoadFromStream(&in);
  } catch (const kdn::Exception &) {
    // A malformed part ends reading; what was read is still written below.
  }
  kdn::TBytesStream out;
  part.SaveToStream(&out);
  return std::string(out.Bytes().begin(), out.Bytes().end());
}

template <typename TPart>
void Twice(const uint8_t *AData, size_t ASize) {
  std::string once = ReadAndWrite<TPart>(AData, ASize);
  ReadAndWrite<TPart>(reinterpret_cast<const uint8_t *>(once.data()), once.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize) {
  Twice<kdn::wml::TDocxDocument>(AData, ASize);
  Twice<kdn::wml::TDocxStyles>(AData, ASize);
  Twice<kdn::wml::TDocxNumbering>(AData, ASize);
  Twice<kdn::wml::TDocxFontTable>(AData, ASize);
  Twice<kdn::wml::TDocxSettings>(AData, ASize);
  return 0;
}
