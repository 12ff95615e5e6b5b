#pragma once
// A document as the DOCX reader makes it of a file, or of a package in memory (a save read again).
#include <filesystem>

#include "docx/KDNReadDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn::test {

struct TDocxLoaded {
  TKDNErrorManager Errors;
  TKDNLogDocEditor Doc{aldtMain, &Errors, nullptr};

  explicit TDocxLoaded(const std::filesystem::path &AFile) {
    TKDNReadDOCX(&Doc).LoadFromFile(UTF8ToString(AFile.string()));
  }
  // From the package's start, wherever a write left the stream.
  explicit TDocxLoaded(TStream &APackage) {
    APackage.SetPosition(0);
    TKDNReadDOCX(&Doc).LoadFromStream(&APackage);
  }
  TDocxLoaded(const TDocxLoaded &) = delete;
  TDocxLoaded &operator=(const TDocxLoaded &) = delete;
};

}  // namespace kdn::test
