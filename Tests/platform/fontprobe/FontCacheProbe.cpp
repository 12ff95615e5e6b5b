// A program that asks the font layer what a conversion asks, in a process of its own as a
// conversion does, for the font cache tests. Each argument is a request:
//   NAME/STYLE   the face for a document font name (STYLE r, b, i or bi)
//   NAME/STYLE/KIND   the same in a document that says the font is of KIND (serif, sans, fixed)
//   U+XXXX       the face that shows a character the regular DejaVu Sans face lacks
//   families     the installed families
//   reads        the read system calls of the process so far
// Each answer is a line "= REQUEST<tab>ANSWER"; anything else on the output is not ours.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "gdi/KDNFontsLinux.h"
#include "rtl/Unicode.h"
#include "system/KDNPlatformWin.h"

using namespace kdn;

// fontconfig keeps its configuration for the life of the process: no leak of ours.
extern "C" const char *__lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:^Fc\n";
}

namespace {

std::string FaceAnswer(const TKDNFontFace *AFace) {
  if (!AFace) return "none";
  return AFace->File + "\t" + std::to_string(AFace->Index);
}

// The kernel's count of this process's read calls.
std::string ReadCalls() {
  std::ifstream io("/proc/self/io");
  for (std::string line; std::getline(io, line);)
    if (line.rfind("syscr: ", 0) == 0) return line.substr(7);
  return "none";
}

// The document the kinds are set for.
const int GDocument = 0;

}  // namespace

int main(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string request = argv[i];
    std::string answer;
    if (request == "families") {
      for (const String &family : KDNFontFamilies()) answer += StringToUTF8(family) + "|";
    } else if (request.rfind("U+", 0) == 0) {
      const auto code = static_cast<char32_t>(std::strtoul(request.c_str() + 2, nullptr, 16));
      answer = FaceAnswer(KDNFontFallback(KDNResolveFont(u"DejaVu Sans", false, false), code));
    } else if (request == "reads") {
      answer = ReadCalls();
    } else {
      std::string name = request, kind;
      if (const size_t slash = name.rfind('/'); slash != std::string::npos && name.find('/') != slash) {
        kind = name.substr(slash + 1);
        name.resize(slash);
      }
      const size_t slash = name.rfind('/');
      if (slash == std::string::npos) return 2;
      const std::string style = name.substr(slash + 1);
      name.resize(slash);
      if (!kind.empty())
        KDNSetFontKind(&GDocument, UTF8ToString(name),
                       kind == "serif"   ? afkSerif
                       : kind == "sans"  ? afkSans
                       : kind == "fixed" ? afkFixed
                                         : afkAny);
      answer = FaceAnswer(KDNResolveFont(UTF8ToString(name), style.find('b') != std::string::npos,
                                         style.find('i') != std::string::npos, kind.empty() ? nullptr : &GDocument));
    }
    std::printf("= %s\t%s\n", request.c_str(), answer.c_str());
  }
  return 0;
}
