#pragma once
// The abstract platform classes through which shared code uses bitmaps, metafiles, timers, the
// clipboard and the printer; the class factory that makes the platform's objects; the routine
// hooks for the few other services the library needs; and the library's start-up routine.
//
// Shared code never names a platform implementation. It asks the factory
// (KDNCreate<TKDNBitmap>()), prints through G_KDNPrinter and copies through G_KDNClipboard.
// KDNPlatformStartup installs all of them; the helpers below run it on first use, so nothing is
// reached before it is installed.
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/KDNDefs.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/Types.h"

namespace kdn {

class TStringList;

using TNotifyEvent = std::function<void(TObject *Sender)>;

// A class reference: what the class factory is asked for. Two references are equal when they
// name the same class. Each class the factory serves names itself in KDNClassName.
struct TKDNClassRef {
  StringView ClassName;
  friend bool operator==(const TKDNClassRef &, const TKDNClassRef &) = default;
};
template <class T>
constexpr TKDNClassRef KDNClassOf() {
  return TKDNClassRef{T::KDNClassName};
}

// A picture in memory. Width and Height are its size in points; the pixels belong to the
// implementation.
class TKDNBitmap : public TObject {
 public:
  static constexpr StringView KDNClassName = u"TKDNBitmap";

  TKDNBitmap() = default;
  TKDNBitmap(const TKDNBitmap &) = delete;
  TKDNBitmap &operator=(const TKDNBitmap &) = delete;
  ~TKDNBitmap() override = default;

  // The platform's handle of the pixels, and a drawing context on them.
  virtual uintptr_t GetHandle() = 0;
  virtual uintptr_t GetDC() = 0;
  // The first byte of pixel row Index (0 at the top).
  virtual void *GetScanline(Integer Index) = 0;
  virtual Integer GetPixHeight() const = 0;
  virtual Integer GetPixWidth() const = 0;
  virtual void SetPixSize(Integer APixWidth, Integer APixHeight) = 0;
  // aptUnknown: find the format from the bytes.
  virtual void LoadFromStream(TStream *AStream, TKDNPictureType APictType) = 0;
  // aptUnknown: the implementation's native format.
  virtual void SaveToStream(TStream *AStream, TKDNPictureType APictType) = 0;
  // Copies the pixels and the point size.
  virtual void Assign(TKDNBitmap *ABMP) = 0;
  // A new bitmap of the same class holding a copy of this one.
  virtual std::unique_ptr<TKDNBitmap> CreateSame() = 0;
  // Prepares direct access to the rows; false when they cannot be addressed.
  virtual bool BeginScanlines() = 0;
  // The distance in bytes from one pixel row to the next.
  virtual Integer GetScanlineOffs() const = 0;
  virtual void EndScanlines() = 0;

  void LoadFromFile(const String &AFilename);
  void SaveToFile(const String &AFilename);
  // Sets the point size from a scale: a bitmap without a point size counts as 72 x 72 points;
  // the width is multiplied by AScale and the height follows the pixels' aspect ratio.
  void Scale(double AScale);

  double Width() const { return FWidth; }
  void SetWidth(double AValue) { FWidth = AValue; }
  double Height() const { return FHeight; }
  void SetHeight(double AValue) { FHeight = AValue; }
  const String &TempName() const { return FTempName; }
  void SetTempName(const String &AValue) { FTempName = AValue; }
  Integer PixWidth() const { return GetPixWidth(); }
  Integer PixHeight() const { return GetPixHeight(); }
  uintptr_t Handle() { return GetHandle(); }
  uintptr_t DC() { return GetDC(); }

 protected:
  double FWidth = 0;
  double FHeight = 0;
  String FTempName;
};

// A vector picture (EMF or WMF).
class TKDNMetafile : public TObject {
 public:
  static constexpr StringView KDNClassName = u"TKDNMetafile";

  TKDNMetafile() = default;
  TKDNMetafile(const TKDNMetafile &) = delete;
  TKDNMetafile &operator=(const TKDNMetafile &) = delete;
  ~TKDNMetafile() override = default;

  virtual uintptr_t GetHandle() = 0;
  virtual void LoadFromStream(TStream *AStream) = 0;

  uintptr_t Handle() { return GetHandle(); }
};

// A timer that calls OnTimer, with the timer as sender, each time its interval elapses.
class TKDNTimer : public TObject {
 public:
  static constexpr StringView KDNClassName = u"TKDNTimer";

  TKDNTimer() = default;
  TKDNTimer(const TKDNTimer &) = delete;
  TKDNTimer &operator=(const TKDNTimer &) = delete;
  ~TKDNTimer() override = default;

  virtual Integer GetTag() const = 0;
  virtual void SetTag(Integer AValue) = 0;
  // The interval in milliseconds.
  virtual Integer GetTimeout() const = 0;
  virtual void SetTimeout(Integer AValue) = 0;

  Integer Tag() const { return GetTag(); }
  Integer Timeout() const { return GetTimeout(); }
  bool KillTimer() const { return FKillTimer; }
  void SetKillTimer(bool AValue) { FKillTimer = AValue; }

  TNotifyEvent OnTimer;

 protected:
  bool FKillTimer = false;
};

// The clipboard. Stream getters hand back a new stream positioned at 0 (nullptr when the format
// is not there or not allowed); stream setters copy from the stream they are given.
class TKDNClipboard : public TObject {
 public:
  TKDNClipboard();
  TKDNClipboard(const TKDNClipboard &) = delete;
  TKDNClipboard &operator=(const TKDNClipboard &) = delete;
  ~TKDNClipboard() override = default;

  virtual String GetAsText() = 0;
  virtual void SetAsText(const String &AValue) = 0;
  virtual std::unique_ptr<TStream> GetAsStreamBMP() = 0;
  virtual void SetAsStreamBMP(TStream *AValue) = 0;
  virtual std::unique_ptr<TStream> GetAsStreamRTF() = 0;
  virtual void SetAsStreamRTF(TStream *AValue) = 0;
  virtual std::unique_ptr<TStream> GetAsStreamWMF() = 0;
  virtual void SetAsStreamWMF(TStream *AValue) = 0;
  virtual String GetAsHTML() = 0;
  virtual void SetAsHTML(const String &AValue) = 0;
  virtual std::unique_ptr<TStream> GetAsStreamHTML() = 0;
  virtual void SetAsStreamHTML(TStream *AValue) = 0;
  virtual std::unique_ptr<TStream> GetAsStreamText() = 0;
  virtual void SetAsStreamText(TStream *AValue) = 0;
  // Whether the clipboard offers the platform format number AFormat.
  virtual bool HasFormat(Integer AFormat) = 0;
  // The number of the offered registered format named AName (any case), -1 when there is none.
  virtual Integer HasFormat(const String &AName) = 0;
  virtual TKDNHasClipboardFormat Formats() = 0;
  // Whether the clipboard holds this library's private mark; sets ReadId from it (-1 without).
  virtual bool IsInternal() = 0;
  virtual void OpenRead() = 0;
  // Empties the clipboard and marks it with WriteId, then counts WriteId up.
  virtual void OpenWrite() = 0;
  virtual void Close() = 0;

  String AsText() { return GetAsText(); }
  String AsHTML() { return GetAsHTML(); }
  TKDNClipboardFormats OkCopyFormats() const { return FOkCopyFormats; }
  void SetOkCopyFormats(TKDNClipboardFormats AValue) { FOkCopyFormats = AValue; }
  TKDNClipboardFormats OkPasteFormats() const { return FOkPasteFormats; }
  void SetOkPasteFormats(TKDNClipboardFormats AValue) { FOkPasteFormats = AValue; }
  Integer WriteId() const { return FWriteId; }
  Integer ReadId() const { return FReadId; }

 protected:
  TKDNClipboardFormats FOkCopyFormats;
  TKDNClipboardFormats FOkPasteFormats;
  Integer FWriteId = 0;
  Integer FReadId = -1;
};

// The printer: page size in device pixels, a print job with pages.
class TKDNPrinter : public TObject {
 public:
  TKDNPrinter() = default;
  TKDNPrinter(const TKDNPrinter &) = delete;
  TKDNPrinter &operator=(const TKDNPrinter &) = delete;
  ~TKDNPrinter() override = default;

  virtual Integer GetPageHeight() = 0;
  virtual Integer GetPageNumber() = 0;
  virtual Integer GetPageWidth() = 0;
  virtual bool GetPortrait() = 0;
  virtual String GetTitle() = 0;
  virtual void SetPageHeight(Integer AValue) = 0;
  virtual void SetPageNumber(Integer AValue) = 0;
  virtual void SetPageWidth(Integer AValue) = 0;
  virtual void SetPortrait(bool AValue) = 0;
  virtual void SetTitle(const String &AValue) = 0;
  virtual void Abort() = 0;
  virtual void BeginDoc() = 0;
  virtual void EndDoc() = 0;
  // Stores ASEP (the section of the page being started) in SEP, then calls OnNewPage when it is
  // set, or else starts a new page.
  virtual void NewPage(TObject *ASEP) = 0;
  virtual void Refresh() = 0;
  virtual bool Aborted() = 0;
  virtual Integer Copies() = 0;
  virtual Integer Count() = 0;
  virtual TStringList *Fonts() = 0;
  virtual bool Printing() = 0;
  // The drawing context of the page being printed.
  virtual void *Handle() = 0;
  // The file a job writes its document into; empty when the pages go to a printer or into files
  // of their own per page.
  virtual String OutputFile() { return String(); }

  Integer PageHeight() { return GetPageHeight(); }
  Integer PageNumber() { return GetPageNumber(); }
  Integer PageWidth() { return GetPageWidth(); }
  bool Portrait() { return GetPortrait(); }
  String Title() { return GetTitle(); }
  TObject *SEP() const { return FSEP; }

  TNotifyEvent OnNewPage;

 protected:
  TObject *FSEP = nullptr;
};

// The class factory: a new object, owned by the caller, of the platform's class for AClass
// (TKDNBitmap, TKDNMetafile, TKDNTimer or the graphics device TKDNGDI). Any other class raises
// "Don't know how to create class " followed by the class name.
using TKDNClassFactory = std::unique_ptr<TObject> (*)(const TKDNClassRef &AClass);

// Process-wide platform objects; nullptr until the start-up routine (or a front end) sets them.
extern TKDNClassFactory G_KDNClassFactory;
extern TKDNPrinter *G_KDNPrinter;
extern TKDNClipboard *G_KDNClipboard;

// Routine hooks; nullptr until installed. Callers test before calling.
using TKDNGetAvailableFontsProc = void (*)(TStringList *AList);
using TKDNOpenURLProc = void (*)(const String &AURL);
using TKDNPathToUrlFunc = String (*)(const String &APath);
using TKDNDecodeURLFunc = bool (*)(const String &AURL, String &AScheme, String &AHostname, String &AUsername,
                                   String &APassword, String &AUrlPath, String &AExtraInfo);
using TKDNScreenPPIFunc = Integer (*)();
using TKDNPrinterPaperSizeFunc = bool (*)(double &AWidthMM, double &AHeightMM);

extern TKDNGetAvailableFontsProc KDNGetAvailableFonts;
extern TKDNOpenURLProc KDNOpenURL;
extern TKDNPathToUrlFunc KDNPathToUrl;
extern TKDNDecodeURLFunc KDNDecodeURL;
extern TKDNScreenPPIFunc KDNScreenPPIX;
extern TKDNScreenPPIFunc KDNScreenPPIY;
extern TKDNPrinterPaperSizeFunc KDNPrinterPaperSize;

// The library's start-up: installs the class factory, the seven hooks, G_KDNClipboard and
// G_KDNPrinter, each only where nothing is installed yet. Runs once; later calls do nothing.
// Defined by the platform library (Src/platform/system), which every library above the foundation
// links; the foundation itself never calls it.
void KDNPlatformStartup();

// Raises the factory's exception for a class it does not serve.
[[noreturn]] void KDNRaiseUnknownClass(const TKDNClassRef &AClass);

// A new object of the platform's class for T, from the class factory.
template <class T>
std::unique_ptr<T> KDNCreate() {
  if (!G_KDNClassFactory) KDNPlatformStartup();
  std::unique_ptr<TObject> obj = G_KDNClassFactory(KDNClassOf<T>());
  if (auto *typed = dynamic_cast<T *>(obj.get())) {
    obj.release();
    return std::unique_ptr<T>(typed);
  }
  KDNRaiseUnknownClass(KDNClassOf<T>());
}

// The global printer and clipboard, after the start-up has run.
inline TKDNPrinter *KDNGetPrinter() {
  if (!G_KDNPrinter) KDNPlatformStartup();
  return G_KDNPrinter;
}
inline TKDNClipboard *KDNGetClipboard() {
  if (!G_KDNClipboard) KDNPlatformStartup();
  return G_KDNClipboard;
}

}  // namespace kdn
