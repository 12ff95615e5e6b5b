// Writes the C++ source the program-source generator makes for a built-in fixture or a DOCX file:
//   ftc_generate <fixture name | file.docx> <output.cpp> <unit name> <pictures folder> [files]
// "files" keeps pictures out of the source (saved in the pictures folder instead). A DOCX file that
// does not load gives a function that builds an empty document (the check leaves such files out).
#include <cstdio>
#include <fstream>
#include <string>

#include "FtcFixtures.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNFileToCode.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "rtl/StringList.h"
#include "rtl/Unicode.h"

using namespace kdn;

int main(int argc, char **argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: ftc_generate <fixture|file.docx> <out.cpp> <unit> <pictures dir> [files]\n");
    return 1;
  }
  const std::string source = argv[1], out = argv[2], unit = argv[3], dir = argv[4];
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  if (ftctest::IsDocx(source)) {
    if (!ftctest::LoadDocx(source, &doc)) std::fprintf(stderr, "%s does not load\n", source.c_str());
  } else {
    ftctest::BuildFixture(source, &doc);
  }
  TKDNFileToCode gen(&doc);
  gen.SetCodeUnitName(UTF8ToString(unit));
  gen.SetPicturesDir(UTF8ToString(dir));
  gen.SetPicturesInCode(!(argc > 5 && std::string(argv[5]) == "files"));
  TStringList lines;
  gen.Execute(&lines);
  std::ofstream f(out, std::ios::binary);
  for (int i = 0; i < lines.Count(); ++i) f << StringToUTF8(lines[i]) << "\n";
  return f ? 0 : 1;
}
