// Opens a document in the preview control in a window: the wheel and the scroll bars scroll it,
// P prints it (to the default printer, or into FILE.pdf or page pictures PAGE-1.png, ... when
// one is named), Esc closes the window.
//
//   quorvel-preview DOCUMENT [FILE.pdf | PAGE.png]
//   quorvel-preview --version
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "foundation/KDNErrors.h"
#include "foundation/KDNSafeFile.h"
#include "frontend/KDNPrintCore.h"
#include "layout/KDNLogEditor.h"
#include "rtl/Exception.h"
#include "rtl/StringList.h"
#include "rtl/Unicode.h"
#include "ui/KDNUiPrinter.h"
#include "uihost/KDNGtkHost.h"
#include "vcl/KDNPreviewVcl.h"
#include "vcl/QuorvelVcl.h"

namespace {

// The preview with two keys of its own.
struct Viewer : kdn::TKDNPreviewVcl {
  using TKDNPreviewVcl::TKDNPreviewVcl;
  kdn::TKDNPrintVcl *Print = nullptr;
  bool DoKeyDown(kdn::Word AKey, kdn::TShiftState) override {
    if (AKey == 'P') {
      try {
        Print->Print();
        std::puts("printed");
      } catch (const kdn::Exception &e) {
        std::fprintf(stderr, "cannot print: %s\n", e.what());
      }
      return true;
    }
    if (AKey == kdn::VK_ESCAPE) kdn::TKDNGtkHost::Quit();
    return false;
  }
};

}  // namespace

int main(int argc, char **argv) {
  using namespace kdn;
  const char *usage = "usage: %s DOCUMENT [FILE.pdf | PAGE.png]\n       %s --version\n";
  // The program by the name it was called, not the path it was found at.
  const std::string self = argc > 0 && argv[0][0] ? std::filesystem::path(argv[0]).filename().string() : "quorvel-preview";
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("quorvel-preview %s\n", QUORVEL_VERSION);
    return 0;
  }
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf(usage, self.c_str(), self.c_str());
    std::puts(
        "Shows DOCUMENT in a window; P prints it to the default printer, or into FILE.pdf, or as page\n"
        "pictures PAGE-1.png, PAGE-2.png, ...; Esc closes the window.");
    return 0;
  }
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] == '-' && argv[i][1] != 0) {
      std::fprintf(stderr, "quorvel-preview: unknown option %s\n", argv[i]);
      std::fprintf(stderr, usage, self.c_str(), self.c_str());
      return 2;
    }
  if (argc < 2 || argc > 3) {
    if (argc > 3) std::fprintf(stderr, "quorvel-preview: too many arguments (from \"%s\" on)\n", argv[3]);
    std::fprintf(stderr, usage, self.c_str(), self.c_str());
    return 2;
  }
  // The printer writes a PDF file or page pictures: any other name would get a PDF under it, and
  // printing into the document shown would write over it. Both are refused before anything opens.
  if (argc > 2) {
    const String out = UTF8ToString(argv[2]);
    const std::string ext = std::filesystem::path(argv[2]).extension().string();
    const bool pdf = ext.size() == 4 && (ext[1] | 0x20) == 'p' && (ext[2] | 0x20) == 'd' && (ext[3] | 0x20) == 'f';
    try {
      KDNRefuseSameFile(UTF8ToString(argv[1]), out);
      KDNRefusePrintOver(UTF8ToString(argv[1]), out, !pdf);
    } catch (const Exception &e) {
      std::fprintf(stderr, "quorvel-preview: %s\n", e.what());
      return 2;
    }
    if (!pdf && !KDNPrintsPictures(out)) {
      std::fprintf(stderr,
                   "quorvel-preview: %s: the window prints into a PDF file (.pdf) or page pictures (.png); name "
                   "such a file\n",
                   argv[2]);
      return 2;
    }
  }
  // A print past the process's file size limit fails with the system's reason instead of ending
  // the window; a stop during a print removes what it made, as the command-line program does.
  std::signal(SIGXFSZ, SIG_IGN);
  KDNRemoveCreatedOnSignals();
  // The document is read before the window is asked for: a file that cannot be read is said so
  // with or without a display.
  KDNVclStartup();
  try {
    TQuorvelVcl doc;
    try {
      doc.LoadFromFile(UTF8ToString(argv[1]));
    } catch (const Exception &e) {
      // As the command-line program says it: the program, then the file, once.
      const std::string message = e.what();
      std::fprintf(stderr, "quorvel-preview: %s%s\n",
                   message.find(argv[1]) == std::string::npos ? (std::string(argv[1]) + ": ").c_str() : "",
                   message.c_str());
      return 1;
    }
    // Damage the reader recovered from is said, as the command-line program says it.
    if (TKDNErrorManager *errors = doc.Editor()->Errors()) {
      TStringList warnings;
      errors->GetWarnings(warnings);
      for (Integer i = 0; i < warnings.Count(); ++i)
        std::fprintf(stderr, "quorvel-preview: %s: warning: %s\n", argv[1], StringToUTF8(warnings[i]).c_str());
    }
    if (!TKDNGtkHost::Init()) {
      std::fprintf(stderr, "quorvel-preview: no display to open the window on\n");
      return 1;
    }
    if (argc > 2) {
      auto file = std::make_unique<TKDNPrinterFile>();
      file->SetFileName(UTF8ToString(argv[2]));
      Printer()->SetBackEnd(std::move(file));
    }
    TCustomControl form(nullptr);
    auto *viewer = KDNOwned<Viewer>(&form);
    auto *print = KDNOwned<TKDNPrintVcl>(&form);
    print->SetDocument(doc.Editor());
    viewer->Print = print;
    viewer->SetParent(&form);
    viewer->SetDocument(doc.Editor());
    TKDNGtkHost host(viewer, UTF8ToString(argv[1]), 800, 600);
    host.Show();
    TKDNGtkHost::Run();
  } catch (const Exception &e) {
    std::fprintf(stderr, "quorvel-preview: %s\n", e.what());
    return 1;
  }
  return 0;
}
