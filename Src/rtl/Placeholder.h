#pragma once
// The one way to fail on purpose.
#include <string_view>

namespace kdn {

// Raises Exception with AMessage for an operation that is deliberately left undone and fails with
// a fixed message ("TODO", "Not implemented", "__TODO__ Table"); callers may match the text. Every
// such failure goes through here, so that it reads as intended, not as a forgotten stub.
[[noreturn]] void RaiseDeliberatePlaceholder(std::string_view AMessage);

}  // namespace kdn
