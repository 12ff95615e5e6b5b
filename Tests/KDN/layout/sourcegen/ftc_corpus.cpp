// The share of corpus documents whose generated C++ rebuilds them: each DOCX file that loads is
// built again by the source the generator wrote for it, and the two are compared like the
// fixtures are. Built on request only (target ftc_corpus_check); prints the share.
#include <cstdio>
#include <exception>
#include <string>

#include "FtcCorpusRegistry.h"
#include "FtcFixtures.h"
#include "docx/KDNReadDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "rtl/Unicode.h"

using namespace kdn;

int main() {
  int loaded = 0, same = 0;
  for (const FtcCorpusEntry &e : kFtcCorpus) {
    TKDNErrorManager errors;
    TKDNLogDocEditor original(aldtMain, &errors, nullptr);
    try {
      TKDNReadDOCX reader(&original);
      reader.LoadFromFile(UTF8ToString(e.Path));
    } catch (const std::exception &) {
      continue;
    }
    ++loaded;
    std::string result;
    try {
      TKDNLogDocEditor rebuilt(aldtMain, &errors, nullptr);
      e.Build(&rebuilt);
      if (ftctest::Describe(&rebuilt) == ftctest::Describe(&original)) {
        ++same;
        result = "same";
      } else {
        result = "differs";
      }
    } catch (const std::exception &x) {
      result = std::string("raised: ") + x.what();
    }
    std::printf("%-8s %s\n", result.c_str(), e.Path);
  }
  std::printf("%d of %d loaded documents rebuilt with the same text and run formatting (%.1f%%)\n", same, loaded,
              loaded ? 100.0 * same / loaded : 0.0);
  return 0;
}
