/*
 * Looks variables up through a replaceable function held in one static slot: while the slot is
 * empty the process environment answers, otherwise the installed function alone decides.
 */
#include "rtl/Environment.h"

#include <cstdlib>

#include "rtl/Unicode.h"

namespace kdn {

namespace {

TEnvironmentLookup &Lookup() {
  static TEnvironmentLookup lookup;
  return lookup;
}

bool FindVariable(const String &Name, String &Value) {
  if (Lookup()) return Lookup()(Name, Value);
  const char *v = std::getenv(StringToUTF8(Name).c_str());
  if (!v) return false;
  Value = UTF8ToString(v);
  return true;
}

}  // namespace

void SetEnvironmentLookup(TEnvironmentLookup ALookup) {
  Lookup() = std::move(ALookup);
}
void ResetEnvironmentLookup() {
  Lookup() = nullptr;
}

String GetEnvironmentVariable(const String &Name) {
  String value;
  return FindVariable(Name, value) ? value : String();
}

String CurrentUserName() {
  for (const char16_t *name : {u"USERNAME", u"USER", u"LOGNAME"}) {
    String value;
    // A variable that is set but empty counts as missing, so the next name is tried.
    if (FindVariable(name, value) && !value.empty()) return value;
  }
  return String();
}

}  // namespace kdn
