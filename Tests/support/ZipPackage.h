#pragma once
// A zip package of named parts, made with the library's own zip writer, for the tests and
// benchmarks that build small documents in code.
#include <string>
#include <utility>
#include <vector>

#include "foundation/KDNReadWriteZIP5.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn::test {

using TPackageParts = std::vector<std::pair<std::string, std::string>>;

// The package's bytes: each part (name, data) deflated, in the order given.
inline std::string ZipPackage(const TPackageParts &AParts) {
  TMemoryStream out;
  auto zip = CreateZipArchiveIntf(true);
  zip->SaveToStream(&out);
  for (const auto &[name, data] : AParts) {
    TMemoryStream m;
    m.WriteBuffer(data.data(), static_cast<Int64>(data.size()));
    m.SetPosition(0);
    zip->Write(UTF8ToString(name), &m);
  }
  zip->Close();
  return std::string(reinterpret_cast<const char *>(out.Memory()), static_cast<size_t>(out.Size()));
}

}  // namespace kdn::test
