#pragma once
// The printer of the library on Linux: it prints into files, every page as a PNG picture or all
// pages into one PDF document, through Cairo. Handle() is a cairo_t whose units are the printer's
// device pixels (PixelsPerInch to the inch), for PNG and PDF alike. A job's files are saved as the
// library saves a document: each is written to a temporary file, and all are put in place at
// EndDoc, so that a job that fails or is stopped leaves older files of those names as they were.
#include <memory>
#include <vector>

#include "foundation/KDNFramework.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

namespace kdn {

class TKDNSafeFile;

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
  // Stops the job: nothing it was writing is put in place.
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
  // begins; BeginDoc refuses a job whose files would not end so (a PDF under "x.docx", pictures
  // "x-1.docx"), as it would write over a file of another kind.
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
  // The files the last job wrote (put in place by EndDoc).
  const std::vector<String> &WrittenFiles() const { return FWritten; }
  // The file of the document printed, empty when none: a job refuses to write it, by its name or
  // through a symbolic or hard link, for the PDF file and every page picture alike.
  const String &DocumentFile() const { return FDocumentFile; }
  void SetDocumentFile(const String &AValue) { FDocumentFile = AValue; }
  // Starts the page being printed afresh at the page size set now (nothing drawn on it stays):
  // a job whose first page is not the size the job began with. Handle() may change.
  void RestartPage();

 private:
  void StartPage();
  void FinishPage();
  void Release();
  void Drop();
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
  String FDocumentFile;
  // The job's files until EndDoc puts them in place: the PDF (written through FPdfHandle), or
  // the page pictures with their names.
  std::unique_ptr<TKDNSafeFile> FPdf;
  int FPdfHandle = -1;
  int FWriteError = 0;
  std::vector<std::unique_ptr<TKDNSafeFile>> FPages;
  std::vector<String> FPageNames;
};

}  // namespace kdn
