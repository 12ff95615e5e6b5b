#include "system/KDNPrinterFile.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "foundation/KDNSafeFile.h"
#include "gdi/KDNImageCodecs.h"
#include "rtl/StringList.h"
#include "rtl/Unicode.h"
#include "system/KDNPlatformWin.h"

namespace kdn {

namespace {
// A4 in millimetres: the paper a new printer has.
constexpr double A4Width = 210.0, A4Height = 297.0;
Integer MMToPixels(double AMM, Integer APPI) {
  return static_cast<Integer>(std::nearbyint(AMM / 25.4 * APPI));
}
}  // namespace

TKDNPrinterFile::TKDNPrinterFile() {
  SetPixelsPerInch(96);
}

TKDNPrinterFile::~TKDNPrinterFile() {
  Drop();
}

void TKDNPrinterFile::Release() {
  if (FContext) cairo_destroy(FContext);
  // A PDF surface ends its document as it goes, into the handle: closed after it.
  if (FSurface) cairo_surface_destroy(FSurface);
  FContext = nullptr;
  FSurface = nullptr;
  if (FPdfHandle >= 0) ::close(FPdfHandle);
  FPdfHandle = -1;
}

// The job's files are dropped unwritten: older files of their names stay as they were.
void TKDNPrinterFile::Drop() {
  Release();
  FPdf.reset();
  FPages.clear();
  FPageNames.clear();
}

void TKDNPrinterFile::Fail(const char *AWhat, int AError) {
  String name = FFileName;
  Drop();
  FPrinting = false;
  FPageNumber = 0;
  throw Exception(std::string(AWhat) + " " + StringToUTF8(name) +
                  (AError ? std::string(": ") + std::strerror(AError) : ""));
}

void TKDNPrinterFile::SetPixelsPerInch(Integer AValue) {
  if (FPrinting) throw Exception("Cannot change the resolution while printing");
  if (AValue < 1 || AValue > 2400) throw Exception("Invalid printer resolution " + std::to_string(AValue));
  FPixelsPerInch = AValue;
  FPageWidth = MMToPixels(FPortrait ? A4Width : A4Height, AValue);
  FPageHeight = MMToPixels(FPortrait ? A4Height : A4Width, AValue);
}

void TKDNPrinterFile::SetPageWidth(Integer AValue) {
  if (AValue < 1) throw Exception("Invalid page width " + std::to_string(AValue));
  FPageWidth = AValue;
}

void TKDNPrinterFile::SetPageHeight(Integer AValue) {
  if (AValue < 1) throw Exception("Invalid page height " + std::to_string(AValue));
  FPageHeight = AValue;
}

void TKDNPrinterFile::SetPortrait(bool AValue) {
  if (AValue == FPortrait) return;
  FPortrait = AValue;
  std::swap(FPageWidth, FPageHeight);
}

String TKDNPrinterFile::PageFileName(Integer APage) const {
  std::filesystem::path p(StringToUTF8(FFileName));
  std::filesystem::path ext = p.extension().empty() ? std::filesystem::path(".png") : p.extension();
  p.replace_extension();
  return UTF8ToString(p.string() + "-" + std::to_string(APage) + ext.string());
}

TStringList *TKDNPrinterFile::Fonts() {
  if (!FFonts) {
    FFonts = std::make_unique<TStringList>();
    KDNGetAvailableFontsLinux(FFonts.get());
  }
  return FFonts.get();
}

namespace {

// Whether a file name ends in ".png" or ".pdf" (any case): the job's output follows it.
bool HasExtension(const String &AName, const char *AExt) {
  const std::string ext = std::filesystem::path(StringToUTF8(AName)).extension().string();
  if (ext.size() != 4 || ext[0] != '.') return false;
  for (size_t i = 1; i < 4; ++i)
    if ((ext[i] | 0x20) != AExt[i - 1]) return false;
  return true;
}

}  // namespace

String TKDNPrinterFile::OutputFile() {
  if (HasExtension(FFileName, "png") || (FOutput == kpoPNG && !HasExtension(FFileName, "pdf"))) return String();
  return FFileName;
}

void TKDNPrinterFile::BeginDoc() {
  if (FPrinting) throw Exception("Printing in progress");
  // A file printer without a file is what a program has when the printing system offers no
  // printer: said so, in the user's words.
  if (FFileName.empty())
    throw Exception(
        "No printer is available: no printer is set up in the printing system and no file to print to is named");
  // The file's name says what it holds: a job named "out.png" never writes a PDF document under
  // that name, nor one named "out.pdf" pictures.
  if (HasExtension(FFileName, "png")) FOutput = kpoPNG;
  if (HasExtension(FFileName, "pdf")) FOutput = kpoPDF;
  // Nor does a job write either under a name of another kind, which may be a document of the
  // user's ("print a.docx b.docx").
  const bool fits = FOutput == kpoPDF ? HasExtension(FFileName, "pdf")
                                      : HasExtension(FFileName, "png") ||
                                            std::filesystem::path(StringToUTF8(FFileName)).extension().empty();
  if (!fits)
    throw Exception(StringToUTF8(FFileName) +
                    ": a print goes into a PDF file (.pdf) or page pictures (.png); name such a file");
  if (FOutput == kpoPDF) KDNRefuseSameFile(FDocumentFile, FFileName);
  FAborted = false;
  FWritten.clear();
  FPageNumber = 1;
  FPrinting = true;
  const double scale = 72.0 / FPixelsPerInch;
  if (FOutput == kpoPDF) {
    try {
      FPdf = std::make_unique<TKDNSafeFile>(FFileName);
    } catch (...) {
      Drop();
      FPrinting = false;
      FPageNumber = 0;
      throw;
    }
    // Cairo writes the document as it goes, into the temporary file; the system's reason for a
    // failed write is kept for the message.
    FPdfHandle = ::open(FPdf->Name().c_str(), O_WRONLY | O_CLOEXEC);
    if (FPdfHandle < 0) Fail("Cannot create the print file", errno);
    FWriteError = 0;
    const auto write = [](void *AClosure, const unsigned char *AData, unsigned int ALength) {
      auto *self = static_cast<TKDNPrinterFile *>(AClosure);
      for (unsigned int done = 0; done < ALength;) {
        const ssize_t n = ::write(self->FPdfHandle, AData + done, ALength - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          self->FWriteError = n < 0 ? errno : EIO;
          return CAIRO_STATUS_WRITE_ERROR;
        }
        done += static_cast<unsigned int>(n);
      }
      return CAIRO_STATUS_SUCCESS;
    };
    FSurface = cairo_pdf_surface_create_for_stream(write, this, FPageWidth * scale, FPageHeight * scale);
    if (cairo_surface_status(FSurface) != CAIRO_STATUS_SUCCESS) Fail("Cannot create the print file");
    const std::string title = StringToUTF8(FTitle);
    if (!title.empty()) cairo_pdf_surface_set_metadata(FSurface, CAIRO_PDF_METADATA_TITLE, title.c_str());
    FContext = cairo_create(FSurface);
    cairo_scale(FContext, scale, scale);
  }
  StartPage();
}

void TKDNPrinterFile::RestartPage() {
  if (!FPrinting) throw Exception("Printer is not printing");
  StartPage();
}

// PNG pages draw on an image surface of the page's size, white like paper; a PDF page takes the
// page size before anything is drawn on it.
void TKDNPrinterFile::StartPage() {
  if (FOutput == kpoPDF) {
    const double scale = 72.0 / FPixelsPerInch;
    cairo_pdf_surface_set_size(FSurface, FPageWidth * scale, FPageHeight * scale);
    return;
  }
  if (!FSurface || cairo_image_surface_get_width(FSurface) != FPageWidth ||
      cairo_image_surface_get_height(FSurface) != FPageHeight) {
    Release();
    KDNCheckImageSize("page", FPageWidth, FPageHeight);
    FSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, FPageWidth, FPageHeight);
    if (cairo_surface_status(FSurface) != CAIRO_STATUS_SUCCESS) Fail("Cannot make a page picture for");
    FContext = cairo_create(FSurface);
  }
  cairo_save(FContext);
  cairo_identity_matrix(FContext);
  cairo_reset_clip(FContext);
  cairo_set_operator(FContext, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgb(FContext, 1, 1, 1);
  cairo_paint(FContext);
  cairo_restore(FContext);
}

namespace {

// Every page picture is held open until the job ends: the process may open as many files as the
// system lets it, not only the default number.
void AllowOpenFiles(size_t AFiles) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= static_cast<rlim_t>(AFiles) + 64) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

void TKDNPrinterFile::FinishPage() {
  if (FOutput == kpoPDF) {
    cairo_show_page(FContext);
    if (FWriteError) Fail("Cannot write the print file", FWriteError);
    return;
  }
  // The picture is the page's own size, which the next page's size set meanwhile does not change.
  cairo_surface_flush(FSurface);
  const int width = cairo_image_surface_get_width(FSurface), height = cairo_image_surface_get_height(FSurface);
  TKDNRasterImage page;
  page.Resize(width, height);
  page.DpiX = page.DpiY = FPixelsPerInch;
  const int stride = cairo_image_surface_get_stride(FSurface);
  const unsigned char *data = cairo_image_surface_get_data(FSurface);
  for (int y = 0; y < height; ++y)
    std::copy_n(reinterpret_cast<const uint32_t *>(data + size_t(y) * stride), width,
                page.Pixels.begin() + size_t(y) * width);
  const String name = PageFileName(FPageNumber);
  KDNRefuseSameFile(FDocumentFile, name);
  AllowOpenFiles(FPages.size() + 1);
  auto file = std::make_unique<TKDNSafeFile>(name);
  const TBytes bytes = KDNEncodePNG(page, KDNPagePngOptions);
  file->Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  FPages.push_back(std::move(file));
  FPageNames.push_back(name);
}

void TKDNPrinterFile::NewPage(TObject *ASEP) {
  FSEP = ASEP;
  if (OnNewPage) {
    OnNewPage(this);
    return;
  }
  if (!FPrinting) throw Exception("Printer is not printing");
  FinishPage();
  ++FPageNumber;
  StartPage();
}

void TKDNPrinterFile::EndDoc() {
  if (!FPrinting) throw Exception("Printer is not printing");
  try {
    FinishPage();
  } catch (...) {
    // The job ends here whatever its caller does next: the next one can begin.
    Drop();
    FPrinting = false;
    FPageNumber = 0;
    throw;
  }
  if (FOutput == kpoPDF) {
    cairo_surface_finish(FSurface);
    if (FWriteError) Fail("Cannot write the print file", FWriteError);
    if (cairo_surface_status(FSurface) != CAIRO_STATUS_SUCCESS) Fail("Cannot write the print file");
  }
  Release();
  // The job is whole: its files take the place of the older ones.
  std::vector<String> placed;
  try {
    if (FPdf) {
      FPdf->Commit();
      placed.push_back(FFileName);
    }
    for (size_t i = 0; i < FPages.size(); ++i) {
      FPages[i]->Commit();
      placed.push_back(FPageNames[i]);
    }
  } catch (...) {
    // A file the system would not put in place: those already in place go too, as a part of
    // the job would pass for the whole of it.
    KDNRemoveCreated(placed);
    Drop();
    FPrinting = false;
    FPageNumber = 0;
    throw;
  }
  Drop();
  FWritten = std::move(placed);
  FPrinting = false;
  FPageNumber = 0;
}

void TKDNPrinterFile::Abort() {
  if (!FPrinting) return;
  Drop();
  FWritten.clear();
  FPrinting = false;
  FAborted = true;
  FPageNumber = 0;
}

}  // namespace kdn
