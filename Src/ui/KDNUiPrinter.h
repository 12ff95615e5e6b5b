#pragma once
// The printer of the UI core (what the front ends' printer objects forward to): a print job on a
// back end, the file printer (a PNG per page or one PDF) or the printing system (CUPS, loaded at
// run time; the pages are drawn by Cairo into one PDF job for the default destination).
#include <memory>
#include <string>

#include "system/KDNPrinterFile.h"

namespace kdn {

// The printing system's library, loaded on first use; the functions are nullptr without it.
struct TKDNCupsOption {
  char *name;
  char *value;
};
struct TKDNCupsDest {
  char *name;
  char *instance;
  int is_default;
  int num_options;
  TKDNCupsOption *options;
};
struct TKDNCups {
  int (*GetDests)(TKDNCupsDest **) = nullptr;
  void (*FreeDests)(int, TKDNCupsDest *) = nullptr;
  int (*PrintFile)(const char *, const char *, const char *, int, TKDNCupsOption *) = nullptr;
  int (*CancelJob)(const char *, int) = nullptr;
  const char *(*LastErrorString)() = nullptr;
  bool Loaded() const { return GetDests && FreeDests; }
};
const TKDNCups &KDNCupsLibrary();

// The default destination of the printing system, asked afresh: its name, resolution (300 ppi
// unless it gives one) and page size in pixels at that resolution (0 when it gives none).
struct TKDNCupsDestInfo {
  bool Present = false;
  std::string Name;
  Integer DpiX = 300, DpiY = 300;
  Integer PhysW = 0, PhysH = 0;
};
TKDNCupsDestInfo KDNCupsDefaultDest();

// Prints to a destination of the printing system: the pages go into a PDF file of their own,
// handed to the destination as one job at EndDoc; Abort before then drops the file, after it
// cancels the job.
class TKDNPrinterCups : public TKDNPrinterFile {
 public:
  explicit TKDNPrinterCups(const TKDNCupsDestInfo &ADest);
  ~TKDNPrinterCups() override;

  void BeginDoc() override;
  void EndDoc() override;
  void Abort() override;
  // The job goes to a printer: its spool file is this printer's own.
  String OutputFile() override { return String(); }
  // The job of the last EndDoc, 0 when none.
  int JobId() const { return FJobId; }
  const std::string &Destination() const { return FDest; }

 private:
  std::string FDest;
  std::string FSpool;
  int FJobId = 0;
};

enum TPrinterOrientation : uint8_t { poPortrait, poLandscape };

// The process-wide printer: forwards every call to its back end.
class TPrinter : public TObject {
 public:
  // The printing system's default destination when there is one, else the file printer.
  TPrinter();
  explicit TPrinter(std::unique_ptr<TKDNPrinter> ABackEnd) : FBackEnd(std::move(ABackEnd)) {}
  ~TPrinter() override;

  TKDNPrinter *BackEnd() const { return FBackEnd.get(); }
  void SetBackEnd(std::unique_ptr<TKDNPrinter> AValue) { FBackEnd = std::move(AValue); }

  void BeginDoc() { FBackEnd->BeginDoc(); }
  void EndDoc() { FBackEnd->EndDoc(); }
  void NewPage() { FBackEnd->NewPage(nullptr); }
  void Abort() { FBackEnd->Abort(); }
  void Refresh() { FBackEnd->Refresh(); }
  bool Aborted() { return FBackEnd->Aborted(); }
  bool Printing() { return FBackEnd->Printing(); }
  Integer Copies() { return FBackEnd->Copies(); }
  TStringList *Fonts() { return FBackEnd->Fonts(); }
  // The cairo_t of the page being printed, in device pixels.
  void *Handle() { return FBackEnd->Handle(); }
  // The file the job writes its document into, empty for a printer (see TKDNPrinter).
  String OutputFile() { return FBackEnd->OutputFile(); }
  Integer PageWidth() { return FBackEnd->GetPageWidth(); }
  Integer PageHeight() { return FBackEnd->GetPageHeight(); }
  Integer PageNumber() { return FBackEnd->GetPageNumber(); }
  String Title() { return FBackEnd->GetTitle(); }
  void SetTitle(const String &AValue) { FBackEnd->SetTitle(AValue); }
  TPrinterOrientation Orientation() { return FBackEnd->GetPortrait() ? poPortrait : poLandscape; }
  void SetOrientation(TPrinterOrientation AValue) { FBackEnd->SetPortrait(AValue == poPortrait); }

 private:
  std::unique_ptr<TKDNPrinter> FBackEnd;
};

// The process-wide printer, made on first use.
TPrinter *Printer();

}  // namespace kdn
