// The share of corpus documents whose generated C++ rebuilds them: each DOCX file that loads is
// built again by the source the generator wrote for it, and the two are compared like the
// fixtures are. Built on request only (target ftc_corpus_check); prints the share.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>

#include "FtcRegistry.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "rtl/Unicode.h"

using namespace kdn;

namespace {

// A piece of a UTF-8 line around byte AAt, cut only between characters.
std::string Around(const std::string &ALine, size_t AAt) {
  auto boundary = [&](size_t i) {
    while (i < ALine.size() && (static_cast<unsigned char>(ALine[i]) & 0xC0) == 0x80) --i;
    return i;
  };
  const size_t from = boundary(AAt > 40 ? AAt - 40 : 0);
  const size_t to = boundary(std::min(ALine.size(), from + 120));
  return (from ? "..." : "") + ALine.substr(from, to - from) + (to < ALine.size() ? "..." : "");
}

// The first line where two descriptions part, with its number, each side around where they part.
std::string FirstDifference(const std::string &A, const std::string &B) {
  size_t a = 0, b = 0;
  for (int line = 1;; ++line) {
    const size_t ea = A.find('\n', a), eb = B.find('\n', b);
    const std::string la = A.substr(a, ea == std::string::npos ? std::string::npos : ea - a);
    const std::string lb = B.substr(b, eb == std::string::npos ? std::string::npos : eb - b);
    if (la != lb) {
      size_t at = 0;
      while (at < la.size() && at < lb.size() && la[at] == lb[at]) ++at;
      return "line " + std::to_string(line) + ": rebuilt " + Around(la, at) + "\n         original " + Around(lb, at);
    }
    if (ea == std::string::npos || eb == std::string::npos) return "(length)";
    a = ea + 1, b = eb + 1;
  }
}

}  // namespace

// Options: -v, each document that differs is followed by the first line where the descriptions part;
// --dump <folder>, both descriptions of such a document are written there (<n>.original,
// <n>.rebuilt); --floor <n>, the exit code is 1 when fewer than n documents are rebuilt the same.
int main(int argc, char **argv) {
  bool verbose = false;
  std::string dumps;
  int floor = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-v") verbose = true;
    if (a == "--dump" && i + 1 < argc) dumps = std::string(argv[++i]) + "/";
    if (a == "--floor" && i + 1 < argc) floor = std::atoi(argv[++i]);
  }
  int index = 0, loaded = 0, same = 0;
  for (const ftctest::FtcGenerated &e : kFtcGenerated) {
    ++index;
    TKDNErrorManager errors;
    TKDNLogDocEditor original(aldtMain, &errors, nullptr);
    if (!ftctest::LoadDocx(e.Name, &original)) continue;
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
    const std::string path = e.Name;
    std::printf("%-8s %s\n", result.c_str(), path.substr(path.find_last_of('/') + 1).c_str());
    if (!detail.empty()) std::printf("         %s\n", detail.c_str());
  }
  std::printf("%d of %d loaded documents rebuilt with the same text and run formatting (%.1f%%)\n", same, loaded,
              loaded ? 100.0 * same / loaded : 0.0);
  if (same < floor) {
    std::printf("below the floor of %d\n", floor);
    return 1;
  }
  return 0;
}
