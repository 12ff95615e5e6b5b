#pragma once
// A shared library loaded at its first use instead of with the process. Work that only some
// documents need (shaping, colour profiles, QR codes) would otherwise make every
// short process map and bind the library and the ones it needs in turn before doing anything.
// Once loaded it stays for the life of the process.
#include <initializer_list>
#include <string>
#include <vector>

namespace kdn {

class TKDNLateLibrary {
 public:
  // AWhat names the library in messages ("HarfBuzz"); AFiles are its file names, tried in turn.
  TKDNLateLibrary(const char *AWhat, std::initializer_list<const char *> AFiles);
  TKDNLateLibrary(const TKDNLateLibrary &) = delete;
  TKDNLateLibrary &operator=(const TKDNLateLibrary &) = delete;

  // The address of the function ASymbol, loading the library first when needed. Raises an
  // Exception naming the library when it cannot be loaded or lacks the function.
  void *Symbol(const char *ASymbol);
  // The same, as a pointer of the function's own type.
  template <class F>
  void Find(F &AFunction, const char *ASymbol) {
    AFunction = reinterpret_cast<F>(Symbol(ASymbol));
  }

 private:
  std::string FWhat;
  std::vector<std::string> FFiles;
  void *FHandle = nullptr;
};

}  // namespace kdn
