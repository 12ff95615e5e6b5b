// A program outside the project that uses the installed library through its front door alone:
// loads a DOCX, appends a paragraph, saves DOCX and PDF, renders page 1 to PNG and prints the
// page count. Usage: consumer IN.docx OUT-FOLDER
#include <quorvel/quorvel.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char **argv) {
  if (argc != 3) return 2;
  try {
    std::string out = argv[2];
    kdn::TQuorvelVcl doc;
    doc.LoadFromFile(kdn::UTF8ToString(argv[1]));
    doc.Editor()->AppendPara(u"Appended by the consumer");
    doc.SaveToFile(kdn::UTF8ToString(out + "/out.docx"));
    doc.SaveToFilePDF(kdn::UTF8ToString(out + "/out.pdf"), false, u"", u"owner", {kdn::epPrinting});
    kdn::TKDNPagePictures pages(doc.Editor(), 96);
    pages.SavePagePNG(0, kdn::UTF8ToString(out + "/page-1.png"));
    std::printf("pages: %d\n", static_cast<int>(pages.Count()));
    // The saved document reads back with the appended paragraph.
    kdn::TQuorvelVcl again;
    again.LoadFromFile(kdn::UTF8ToString(out + "/out.docx"));
    again.SaveToFile(kdn::UTF8ToString(out + "/out.txt"));
    std::ifstream text(out + "/out.txt", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
    return all.find("Appended by the consumer") != std::string::npos ? 0 : 1;
  } catch (const kdn::Exception &e) {
    std::fprintf(stderr, "consumer: %s\n", kdn::StringToUTF8(e.Message()).c_str());
    return 1;
  }
}
