// Reads arbitrary bytes as a compound file and every stream of its directory: must never crash,
// hang or allocate without bound; failures are exceptions. A file that reads is then changed (its
// first stream grown past or shrunk below the mini stream's limit, as the last input byte says),
// laid out anew and read again: every stream below the root must read back as it was written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>

#include "ole/KDNCompoundFile.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"

namespace {

// The streams the root's tree reaches, by entry, as the file reads them.
std::map<uint32_t, kdn::TBytes> Streams(const kdn::TKDNCompoundFile &AFile) {
  std::map<uint32_t, kdn::TBytes> out;
  std::vector<uint32_t> storages{0};
  while (!storages.empty()) {
    const uint32_t s = storages.back();
    storages.pop_back();
    for (uint32_t i : AFile.Children(s)) {
      if (AFile.Entries(static_cast<int>(i)).Type == kdn::asetStream) out[i] = AFile.ReadStream(i);
      if (AFile.Entries(static_cast<int>(i)).Type == kdn::asetStorage) storages.push_back(i);
    }
  }
  return out;
}

}  // namespace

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
    return 0;
  }
  // Read, change, write, read again.
  std::map<uint32_t, TBytes> want;
  try {
    want = Streams(file);
  } catch (const Exception &) {
    return 0;  // a damaged stream: the file is not written
  }
  if (!want.empty()) {
    TBytes &first = want.begin()->second;
    const uint8_t how = data[size - 1];
    if (how & 1)
      first.resize(first.size() + 4096 + how, how);
    else
      first.resize(first.size() / 2);
    file.WriteStream(want.begin()->first, first);
  }
  TMemoryStream out;
  file.SaveToStream(&out);
  TKDNCompoundFile again;
  again.LoadFromStream(&out);
  if (Streams(again) != want) std::abort();
  return 0;
}
