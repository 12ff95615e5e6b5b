/*
 * Sends print jobs to the default CUPS destination, or to the file printer when there is none.
 * CUPS is loaded at run time, and its functions are called through pointers that are tested first.
 * A job is drawn into a PDF spool file between BeginDoc and EndDoc, then submitted in one piece,
 * and its number is kept so that Abort can cancel it. TPrinter picks the back end once, on
 * construction.
 */
#include "ui/KDNUiPrinter.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "rtl/Exception.h"
#include "rtl/Unicode.h"

namespace kdn {

// The static is filled on the first call, and a failed load is remembered, not retried. A symbol
// that is not found leaves just its own pointer null.
const TKDNCups &KDNCupsLibrary() {
  static const TKDNCups cups = [] {
    TKDNCups c;
    // Kept loaded: the library holds on to its connection state.
    void *lib = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return c;
    c.GetDests = reinterpret_cast<decltype(c.GetDests)>(dlsym(lib, "cupsGetDests"));
    c.FreeDests = reinterpret_cast<decltype(c.FreeDests)>(dlsym(lib, "cupsFreeDests"));
    c.PrintFile = reinterpret_cast<decltype(c.PrintFile)>(dlsym(lib, "cupsPrintFile"));
    c.CancelJob = reinterpret_cast<decltype(c.CancelJob)>(dlsym(lib, "cupsCancelJob"));
    c.LastErrorString = reinterpret_cast<decltype(c.LastErrorString)>(dlsym(lib, "cupsLastErrorString"));
    return c;
  }();
  return cups;
}

TKDNCupsDestInfo KDNCupsDefaultDest() {
  TKDNCupsDestInfo info;
  const TKDNCups &cups = KDNCupsLibrary();
  if (!cups.Loaded()) return info;
  TKDNCupsDest *dests = nullptr;
  const int n = cups.GetDests(&dests);
  for (int i = 0; i < n && dests; ++i) {
    if (!dests[i].is_default) continue;
    info.Present = true;
    info.Name = dests[i].name ? dests[i].name : "";
    std::string media;
    for (int k = 0; k < dests[i].num_options; ++k) {
      const std::string name = dests[i].options[k].name ? dests[i].options[k].name : "";
      const std::string value = dests[i].options[k].value ? dests[i].options[k].value : "";
      if (name == "printer-resolution" || name == "Resolution") {
        int x = 0, y = 0;
        // "600x1200dpi" sets both axes; "300dpi" matches only the second pattern, and y then takes
        // the value of x. Values outside 1 to 10000 keep the default of 300.
        if (std::sscanf(value.c_str(), "%dx%d", &x, &y) == 2 || std::sscanf(value.c_str(), "%d", &x) == 1) {
          if (y == 0) y = x;
          if (x > 0 && x <= 10000 && y > 0 && y <= 10000) {
            info.DpiX = x;
            info.DpiY = y;
          }
        }
      } else if (name == "media") {
        media = value;
      }
    }
    // Self-describing media names end in "_<w>x<h>mm" or "_<w>x<h>in".
    const size_t u = media.rfind('_');
    // Worked out after the option loop, since the resolution may be listed after the media. At 300
    // dpi "iso_a4_210x297mm" gives 2480 by 3508 pixels, and "na_letter_8.5x11in" is 2550 wide. A
    // name without such an ending leaves the size at 0.
    double w = 0, h = 0;
    char unit[3] = {};
    if (u != std::string::npos && std::sscanf(media.c_str() + u + 1, "%lfx%lf%2s", &w, &h, unit) == 3 && w > 0 &&
        h > 0 && w < 10000 && h < 10000) {
      const double mm = std::string(unit) == "in" ? 25.4 : 1.0;
      info.PhysW = static_cast<Integer>(w * mm * info.DpiX / 25.4 + 0.5);
      info.PhysH = static_cast<Integer>(h * mm * info.DpiY / 25.4 + 0.5);
    }
  }
  // The names were copied into std::string, so info stays valid once the list is freed.
  if (dests) cups.FreeDests(n, dests);
  return info;
}

// ---- TKDNPrinterCups ----

TKDNPrinterCups::TKDNPrinterCups(const TKDNCupsDestInfo &ADest) : FDest(ADest.Name) {
  SetOutput(kpoPDF);
  SetPixelsPerInch(ADest.DpiX > 0 && ADest.DpiX <= 2400 ? ADest.DpiX : 300);
  if (ADest.PhysW > 0 && ADest.PhysH > 0) {
    SetPageWidth(ADest.PhysW);
    SetPageHeight(ADest.PhysH);
  }
}

TKDNPrinterCups::~TKDNPrinterCups() {
  // Drops only a document still open; a job already submitted is left to print.
  if (Printing()) TKDNPrinterFile::Abort();
}

void TKDNPrinterCups::BeginDoc() {
  // The job's pages are spooled in a file of this process until EndDoc hands it over.
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  FSpool = (dir / ("quorvel-print-" + std::to_string(getpid()) + ".pdf")).string();
  SetFileName(UTF8ToString(FSpool));
  // Cleared so that JobId does not report the previous job if this one fails.
  FJobId = 0;
  TKDNPrinterFile::BeginDoc();
}

void TKDNPrinterCups::EndDoc() {
  // The base class must finish the PDF before CUPS is given the file.
  TKDNPrinterFile::EndDoc();
  const TKDNCups &cups = KDNCupsLibrary();
  std::error_code ec;
  const std::string title = StringToUTF8(GetTitle());
  const int job = cups.PrintFile ? cups.PrintFile(FDest.c_str(), FSpool.c_str(),
                                                  title.empty() ? "Document" : title.c_str(), 0, nullptr)
                                 : 0;
  // cupsPrintFile has passed on the contents when it returns, so the file can go. Removing it
  // before the check below also covers a failed job.
  std::filesystem::remove(FSpool, ec);
  if (job <= 0) {
    const std::string why = cups.LastErrorString ? cups.LastErrorString() : "the printing system is not there";
    throw Exception("Cannot print to " + FDest + ": " + why);
  }
  FJobId = job;
}

void TKDNPrinterCups::Abort() {
  if (Printing()) {
    TKDNPrinterFile::Abort();
    return;
  }
  const TKDNCups &cups = KDNCupsLibrary();
  if (FJobId > 0 && cups.CancelJob) cups.CancelJob(FDest.c_str(), FJobId);
  // Forgets the job, so a second Abort does not cancel it again.
  FJobId = 0;
}

// ---- TPrinter ----

TPrinter::TPrinter() {
  const TKDNCupsDestInfo dest = KDNCupsDefaultDest();
  if (dest.Present)
    FBackEnd = std::make_unique<TKDNPrinterCups>(dest);
  else
    FBackEnd = std::make_unique<TKDNPrinterFile>();
}

TPrinter::~TPrinter() = default;

// The static keeps ownership, so callers must not delete the result. The first call also queries
// CUPS through the constructor.
TPrinter *Printer() {
  static std::unique_ptr<TPrinter> printer = std::make_unique<TPrinter>();
  return printer.get();
}

}  // namespace kdn
