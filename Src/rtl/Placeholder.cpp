/*
 * Turns the given message into a thrown Exception; control never returns.
 */
#include "rtl/Placeholder.h"

#include "rtl/Exception.h"

namespace kdn {

void RaiseDeliberatePlaceholder(std::string_view AMessage) {
  throw Exception(AMessage);
}

}  // namespace kdn
