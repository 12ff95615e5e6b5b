#pragma once
// The printer of the library on Linux: it prints into files, every page as a PNG picture or all
// pages into one PDF document, through Cairo. Handle() is a cairo_t whose units are the printer's
// device pixels (PixelsPerInch to the inch), for PNG and PDF alike.
#include <memory>
#include <vector>

#include "foundation/KDNFramework.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

namespace kdn {

enum TKDNPrintOutput : uint8_t { kpoPDF, kpoPNG };

class TKDNPrinterFile : public TKDNPrinter {
 public:
  TKDNPrinterFile();
  ~TKDNPrinterFile() override;

  // The page size in device pixels; a change applies from the next page on.
  Integer GetPageHeight() override { return FPageHeight; }
  Integer GetPageWidth() override { return FPageWidth; }
  void SetPageHeight(Integer AValue) override;
  void SetPageWidth(Integer AValue) override;
  // The number of the page being printed (from 1), 0 outside a print job.
  Integer GetPageNumber() override { return FPageNumber; }
  void SetPageNumber(Integer) override {}
  bool GetPortrait() override { return FPortrait; }
  // Turning the orientation swaps the page's width and height.
  void SetPortrait(bool AValue) override;
  String GetTitle() override { return FTitle; }
  void SetTitle(const String &AValue) override { FTitle = AValue; }
  // Stops the job and removes the files it wrote.
  void Abort() override;
  void BeginDoc() override;
  void EndDoc() override;
  void NewPage(TObject *ASEP) override;
  void Refresh() override {}
  bool Aborted() override { return FAborted; }
  Integer Copies() override { return 1; }
  // No system printers are listed: this printer writes files.
  Integer Count() override { return 0; }
  // The installed font families.
  TStringList *Fonts() override;
  bool Printing() override { return FPrinting; }
  // The cairo_t of the page being printed; nullptr outside a print job.
  void *Handle() override { return FContext; }

  // Where the job goes: the PDF file, or the pattern of the PNG pages ("out.png" gives
  // "out-1.png", "out-2.png", ...). A name ending in ".pdf" or ".png" sets Output as the job
  // begins.
  const String &FileName() const { return FFileName; }
  void SetFileName(const String &AValue) { FFileName = AValue; }
  // The PDF file a job writes (FileName unless the job makes PNG pages).
  String OutputFile() override;
  TKDNPrintOutput Output() const { return FOutput; }
  void SetOutput(TKDNPrintOutput AValue) { FOutput = AValue; }
  // Device pixels per inch; set before BeginDoc. The page size follows it.
  Integer PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(Integer AValue);
  // The file of PNG page APage (from 1).
  String PageFileName(Integer APage) const;
  // The files the last job wrote.
  const std::vector<String> &WrittenFiles() const { return FWritten; }

 private:
  void StartPage();
  void FinishPage();
  void Release();
  [[noreturn]] void Fail(const char *AWhat, int AError = 0);
  String FFileName;
  TKDNPrintOutput FOutput = kpoPDF;
  Integer FPixelsPerInch = 96;
  Integer FPageWidth = 0;
  Integer FPageHeight = 0;
  bool FPortrait = true;
  String FTitle;
  bool FPrinting = false;
  bool FAborted = false;
  Integer FPageNumber = 0;
  cairo_surface_t *FSurface = nullptr;
  cairo_t *FContext = nullptr;
  std::unique_ptr<TStringList> FFonts;
  std::vector<String> FWritten;
};

}  // namespace kdn
