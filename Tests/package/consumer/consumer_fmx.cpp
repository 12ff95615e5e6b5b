// A program of the FMX library through its own front door: loads a DOCX, saves RTF, and is told
// that this library writes no PDF. Usage: consumer_fmx IN.docx OUT-FOLDER
#include <quorvel/quorvel-fmx.h>

#include <cstdio>
#include <string>

int main(int argc, char **argv) {
  if (argc != 3) return 2;
  const std::string out = argv[2];
  try {
    kdn::TQuorvelFmx doc;
    doc.LoadFromFile(kdn::UTF8ToString(argv[1]));
    doc.SaveToFile(kdn::UTF8ToString(out + "/out.rtf"));
  } catch (const kdn::Exception &e) {
    std::fprintf(stderr, "consumer_fmx: %s\n", e.what());
    return 1;
  }
  try {
    kdn::TQuorvelFmx doc;
    doc.SaveToFile(kdn::UTF8ToString(out + "/out.pdf"));
    return 1;
  } catch (const kdn::Exception &e) {
    // The message names the file after its first sentence.
    return std::string(e.what()).rfind("Do not know how to write this file. \"" + out + "/out.pdf\"", 0) == 0 ? 0 : 1;
  }
}
