#pragma once
// What an encrypted PDF lets its reader do: light enough for the front door to include.
#include <cstdint>

#include "rtl/Sets.h"

namespace kdn {

enum TPdfEncryptionLevel : uint8_t { elNone, elRC4_40, elRC4_128 };
enum TPdfEncryptionPermission : uint8_t {
  epPrinting,
  epGeneralEditing,
  epContentCopy,
  epAuthoringComment,
  epFillingForms,
  epContentExtraction,
  epDocumentAssembly,
  epPrintingHighResolution
};
using TPdfEncryptionPermissions = TSet<TPdfEncryptionPermission, 8>;

}  // namespace kdn
