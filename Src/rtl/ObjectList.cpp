/*
 * Builds the out-of-range error in one non-template function shared by every list type.
 */
#include "rtl/ObjectList.h"

#include <string>

namespace kdn {

void RaiseListIndexError(std::ptrdiff_t index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace kdn
