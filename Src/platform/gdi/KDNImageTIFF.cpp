// TIFF through libtiff's RGBA interface: the first image of the file, read from memory, with
// libtiff's messages kept per call instead of going to the process-wide handlers. TIFF pictures
// are rare in documents and libtiff brings half a dozen libraries of its own, so it is loaded when
// the first TIFF picture is read instead of with every process.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "gdi/KDNImageCodecs.h"
#include "rtl/Exception.h"
#include "system/KDNLateLibrary.h"

namespace kdn {

namespace {

// One read position over bytes the source does not own. libtiff gets its address both as the file
// handle and as the user data of the message handlers, so it must outlive the open TIFF.
struct TiffSource {
  const uint8_t *Data;
  toff_t Size;
  toff_t Pos;
  std::string Error;
};

tmsize_t ReadProc(thandle_t h, void *buf, tmsize_t size) {
  auto *s = static_cast<TiffSource *>(h);
  // SeekProc lets Pos go past the end, so this test must come before the subtraction below, which
  // is unsigned and would wrap. With Size 100 and Pos 90, a request for 16 bytes copies 10.
  if (size <= 0 || s->Pos >= s->Size) return 0;
  toff_t n = std::min<toff_t>(static_cast<toff_t>(size), s->Size - s->Pos);
  std::memcpy(buf, s->Data + s->Pos, n);
  s->Pos += n;
  return static_cast<tmsize_t>(n);
}
tmsize_t WriteProc(thandle_t, void *, tmsize_t) {
  return 0;
}
toff_t SeekProc(thandle_t h, toff_t off, int whence) {
  auto *s = static_cast<TiffSource *>(h);
  toff_t base = whence == SEEK_CUR ? s->Pos : whence == SEEK_END ? s->Size : 0;
  // toff_t is unsigned: a negative offset arrives as a huge number and is refused here, with Pos
  // unmoved, as is a sum beyond INT64_MAX.
  if (off > static_cast<toff_t>(INT64_MAX) - base) return static_cast<toff_t>(-1);
  s->Pos = base + off;
  return s->Pos;
}
int CloseProc(thandle_t) {
  return 0;
}
toff_t SizeProc(thandle_t h) {
  return static_cast<TiffSource *>(h)->Size;
}
// Zero means that nothing was mapped, so libtiff goes on with ReadProc.
int MapProc(thandle_t, void **, toff_t *) {
  return 0;
}
void UnmapProc(thandle_t, void *, toff_t) {}

// Keeps the first message only, cut to 511 characters, since later ones tend to follow from it.
// The 1 returned tells libtiff the message is dealt with, which keeps it from the process-wide
// handler.
int OnError(TIFF *, void *user, const char *, const char *fmt, va_list ap) {
  auto *s = static_cast<TiffSource *>(user);
  if (s->Error.empty()) {
    char buf[512];
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    s->Error = buf;
  }
  return 1;
}
int OnWarning(TIFF *, void *, const char *, const char *, va_list) {
  return 1;
}

[[noreturn]] void Fail(const TiffSource &s, const char *AFallback) {
  throw Exception("Invalid TIFF picture: " + (s.Error.empty() ? std::string(AFallback) : s.Error));
}

// The functions of libtiff used here, found when the library is first needed
// (system/KDNLateLibrary.h).
struct TTiffApi {
  decltype(&TIFFOpenOptionsAlloc) OpenOptionsAlloc = nullptr;
  decltype(&TIFFOpenOptionsFree) OpenOptionsFree = nullptr;
  decltype(&TIFFOpenOptionsSetErrorHandlerExtR) SetErrorHandler = nullptr;
  decltype(&TIFFOpenOptionsSetWarningHandlerExtR) SetWarningHandler = nullptr;
  decltype(&TIFFOpenOptionsSetMaxSingleMemAlloc) SetMaxSingleMemAlloc = nullptr;
  decltype(&TIFFClientOpenExt) ClientOpenExt = nullptr;
  decltype(&TIFFClose) Close = nullptr;
  decltype(&TIFFGetField) GetField = nullptr;
  decltype(&TIFFGetFieldDefaulted) GetFieldDefaulted = nullptr;
  decltype(&TIFFRGBAImageOK) RGBAImageOK = nullptr;
  decltype(&TIFFReadRGBAImageOriented) ReadRGBAImageOriented = nullptr;
};

// Both statics are set up once, even with several threads calling. If an initializer throws, its
// static stays unset and the next call tries again.
const TTiffApi &TiffApi() {
  static TKDNLateLibrary library("TIFF", {"libtiff.so.6", "libtiff.so.5", "libtiff.so"});
  static const TTiffApi api = [] {
    TTiffApi a;
    library.Find(a.OpenOptionsAlloc, "TIFFOpenOptionsAlloc");
    library.Find(a.OpenOptionsFree, "TIFFOpenOptionsFree");
    library.Find(a.SetErrorHandler, "TIFFOpenOptionsSetErrorHandlerExtR");
    library.Find(a.SetWarningHandler, "TIFFOpenOptionsSetWarningHandlerExtR");
    library.Find(a.SetMaxSingleMemAlloc, "TIFFOpenOptionsSetMaxSingleMemAlloc");
    library.Find(a.ClientOpenExt, "TIFFClientOpenExt");
    library.Find(a.Close, "TIFFClose");
    library.Find(a.GetField, "TIFFGetField");
    library.Find(a.GetFieldDefaulted, "TIFFGetFieldDefaulted");
    library.Find(a.RGBAImageOK, "TIFFRGBAImageOK");
    library.Find(a.ReadRGBAImageOriented, "TIFFReadRGBAImageOriented");
    return a;
  }();
  return api;
}

// Declared after the source and the options in KDNDecodeTIFF, so it is destroyed first and closes
// the file while both still exist.
struct TiffCloser {
  const TTiffApi &Api;
  TIFF *Tif;
  ~TiffCloser() {
    if (Tif) Api.Close(Tif);
  }
};
struct OptionsFree {
  const TTiffApi &Api;
  TIFFOpenOptions *Opts;
  ~OptionsFree() { Api.OpenOptionsFree(Opts); }
};

}  // namespace

TKDNRasterImage KDNDecodeTIFF(const uint8_t *AData, size_t ASize) {
  // The lambda lets a reference be bound inside a try block, so that a library that fails to load
  // is reported with the same prefix as a bad picture.
  const TTiffApi &api = []() -> const TTiffApi & {
    try {
      return TiffApi();
    } catch (const Exception &e) {
      throw Exception("Invalid TIFF picture: " + std::string(e.what()));
    }
  }();
  TiffSource src{AData, static_cast<toff_t>(ASize), 0, {}};
  OptionsFree opts{api, api.OpenOptionsAlloc()};
  api.SetErrorHandler(opts.Opts, OnError, &src);
  api.SetWarningHandler(opts.Opts, OnWarning, &src);
  // No single allocation by libtiff may exceed four bytes for each pixel of the largest picture
  // allowed, whatever sizes a damaged file claims. The cast comes first so that the product is
  // computed in tmsize_t.
  api.SetMaxSingleMemAlloc(opts.Opts, tmsize_t(KDNMaxImagePixels) * 4);
  // "m": no memory mapping; reads go through ReadProc.
  TIFF *tif = api.ClientOpenExt("picture", "rm", &src, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                                UnmapProc, opts.Opts);
  if (!tif) Fail(src, "not a TIFF file");
  TiffCloser closer{api, tif};
  // A missing tag leaves its 0 in place. The size check has to come before the casts to int and
  // the allocation in Resize.
  uint32_t w = 0, h = 0;
  api.GetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  api.GetField(tif, TIFFTAG_IMAGELENGTH, &h);
  KDNCheckImageSize("TIFF", w, h);
  char emsg[1024] = "";
  if (!api.RGBAImageOK(tif, emsg)) throw Exception(std::string("Invalid TIFF picture: ") + emsg);
  TKDNRasterImage img;
  img.Resize(static_cast<int>(w), static_cast<int>(h));
  // Top-left orientation gives rows from the top down, where libtiff's plain call starts at the
  // bottom. The final 1 stops at the first read error instead of going on with a partial picture.
  if (!api.ReadRGBAImageOriented(tif, w, h, img.Pixels.data(), ORIENTATION_TOPLEFT, 1))
    Fail(src, "unreadable image data");
  // libtiff hands out premultiplied R, G, B, A bytes in that order; rearrange to ARGB words.
  for (uint32_t &p : img.Pixels) {
    uint32_t r = TIFFGetR(p), g = TIFFGetG(p), b = TIFFGetB(p), a = TIFFGetA(p);
    // A premultiplied colour cannot exceed its alpha, so each is capped: red 200 with alpha 128
    // becomes 128. Opaque red 0x10, green 0x20, blue 0x30 comes in as 0xFF302010 and leaves as
    // 0xFF102030.
    p = (a << 24) | (std::min(r, a) << 16) | (std::min(g, a) << 8) | std::min(b, a);
  }
  float xres = 0, yres = 0;
  uint16_t unit = RESUNIT_INCH;
  api.GetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  // Both resolutions must be present, otherwise the picture's DPI fields are not touched.
  if (api.GetField(tif, TIFFTAG_XRESOLUTION, &xres) && api.GetField(tif, TIFFTAG_YRESOLUTION, &yres)) {
    // 100 pixels per centimetre become 254 DPI. A file without an absolute unit gets 0, as its
    // numbers then give only the pixel's proportions.
    double f = unit == RESUNIT_CENTIMETER ? 2.54 : unit == RESUNIT_INCH ? 1.0 : 0.0;
    img.DpiX = xres * f;
    img.DpiY = yres * f;
  }
  return img;
}

}  // namespace kdn
