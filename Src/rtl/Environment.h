#pragma once
// The process environment, reached through a replaceable look-up so that tests decide what the
// library sees (the user name in revisions, paths).
#include <functional>

#include "rtl/Types.h"

namespace kdn {

// Finds a variable: true and its value, or false when it is not set.
using TEnvironmentLookup = std::function<bool(const String &Name, String &Value)>;
void SetEnvironmentLookup(TEnvironmentLookup ALookup);
// Back to the process environment.
void ResetEnvironmentLookup();

// The value, or empty when the variable is not set.
String GetEnvironmentVariable(const String &Name);
// The user name that marks revisions and comments: "USERNAME", else "USER", else "LOGNAME";
// empty when none is set.
String CurrentUserName();

}  // namespace kdn
