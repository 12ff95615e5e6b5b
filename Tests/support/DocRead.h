#pragma once
// A Word 97-2003 document read into an editor of its own by the reader alone (as a program that
// calls the reader does, without the document core): a file, or the bytes of one a test made
// (TDocBuilder).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "doc/KDNReadDOC.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNLogParas.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn::test {

struct TDocRead {
  TKDNErrorManager Errors;
  std::unique_ptr<TKDNLogDocEditor> Doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &Errors, nullptr);

  explicit TDocRead(const std::filesystem::path &AFile) {
    TKDNReadDOC(Doc.get()).LoadFromFile(UTF8ToString(AFile.string()));
  }
  explicit TDocRead(const std::vector<uint8_t> &ABytes) {
    TBytesStream in(ABytes);
    TKDNReadDOC(Doc.get()).LoadFromStream(&in);
  }
  TDocRead(const TDocRead &) = delete;
  TDocRead &operator=(const TDocRead &) = delete;

  TKDNLogPara *Para(int AIndex) const { return Doc->Paras()->GetParas(AIndex); }
};

}  // namespace kdn::test
