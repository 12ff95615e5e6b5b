// The share of corpus documents whose generated C++ rebuilds them: each DOCX file that loads is
// built again by the source the generator wrote for it, and the two are compared like the
// fixtures are. Built on request only (target ftc_corpus_check); prints the share.
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "FtcRegistry.h"
#include "docx/KDNReadDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "rtl/Unicode.h"

using namespace kdn;

namespace {

// The first line where two descriptions part, and the line number.
std::string FirstDifference(const std::string &A, const std::string &B) {
  size_t a = 0, b = 0;
  for (int line = 1;; ++line) {
    const size_t ea = A.find('\n', a), eb = B.find('\n', b);
    const std::string la = A.substr(a, ea == std::string::npos ? std::string::npos : ea - a);
    const std::string lb = B.substr(b, eb == std::string::npos ? std::string::npos : eb - b);
    if (la != lb)
      return "line " + std::to_string(line) + ": rebuilt " + la.substr(0, 160) + "\n         original " +
             lb.substr(0, 160);
    if (ea == std::string::npos || eb == std::string::npos) return "(length)";
    a = ea + 1, b = eb + 1;
  }
}

}  // namespace

// With -v, each document that differs is followed by the first line where the descriptions part;
// with a folder after it, both descriptions are written there too (<n>.original, <n>.rebuilt).
int main(int argc, char **argv) {
  const bool verbose = argc > 1 && std::string(argv[1]) == "-v";
  const std::string dumps = argc > 2 ? std::string(argv[2]) + "/" : std::string();
  int index = 0;
  int loaded = 0, same = 0;
  for (const ftctest::FtcGenerated &e : kFtcGenerated) {
    ++index;
    TKDNErrorManager errors;
    TKDNLogDocEditor original(aldtMain, &errors, nullptr);
    try {
      TKDNReadDOCX reader(&original);
      reader.LoadFromFile(UTF8ToString(e.Name));
    } catch (const std::exception &) {
      continue;
    }
    ++loaded;
    std::string result, detail;
    try {
      TKDNLogDocEditor rebuilt(aldtMain, &errors, nullptr);
      e.Build(&rebuilt);
      const std::string want = ftctest::Describe(&original), got = ftctest::Describe(&rebuilt);
      if (got == want) {
        ++same;
        result = "same";
      } else {
        result = "differs";
        if (verbose) detail = FirstDifference(got, want);
        if (!dumps.empty()) {
          std::ofstream(dumps + std::to_string(index) + ".original") << want;
          std::ofstream(dumps + std::to_string(index) + ".rebuilt") << got;
        }
      }
    } catch (const std::exception &x) {
      result = std::string("raised: ") + x.what();
    }
    std::printf("%-8s %s\n", result.c_str(), e.Name);
    if (!detail.empty()) std::printf("         %s\n", detail.c_str());
  }
  std::printf("%d of %d loaded documents rebuilt with the same text and run formatting (%.1f%%)\n", same, loaded,
              loaded ? 100.0 * same / loaded : 0.0);
  return 0;
}
