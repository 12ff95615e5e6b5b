/*
 * Looks functions up by name in a shared library, opening it at the first request and keeping the
 * one handle for all later ones.
 */
#include "system/KDNLateLibrary.h"

#include <dlfcn.h>

#include "rtl/Exception.h"

namespace kdn {

TKDNLateLibrary::TKDNLateLibrary(const char *AWhat, std::initializer_list<const char *> AFiles)
    : FWhat(AWhat), FFiles(AFiles.begin(), AFiles.end()) {}

void *TKDNLateLibrary::Symbol(const char *ASymbol) {
  if (!FHandle) {
    std::string reason;
    for (const std::string &file : FFiles) {
      if ((FHandle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) != nullptr) break;
      // The first error is the one reported, since it belongs to the preferred file name and not
      // to a fallback.
      if (reason.empty())
        if (const char *e = dlerror()) reason = e;
    }
    // Not kept: a later call tries again (the library may have been installed since).
    if (!FHandle) throw Exception("The " + FWhat + " library could not be loaded: " + reason);
  }
  dlerror();
  void *address = dlsym(FHandle, ASymbol);
  if (!address) throw Exception("The " + FWhat + " library has no function " + ASymbol + "; it is too old");
  return address;
}

}  // namespace kdn
