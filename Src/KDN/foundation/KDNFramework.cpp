/*
 * Holds the process-wide pointers to platform services, null until something installs them, and
 * the few parts of the platform classes that need no platform code. Loading and saving by file
 * name wrap a file stream around the virtual stream methods.
 */
#include "foundation/KDNFramework.h"

#include "rtl/Streams.h"

namespace kdn {

// Plain pointers, constant-initialised: they hold nullptr before any code runs.
TKDNClassFactory G_KDNClassFactory = nullptr;
TKDNPrinter *G_KDNPrinter = nullptr;
TKDNClipboard *G_KDNClipboard = nullptr;

TKDNGetAvailableFontsProc KDNGetAvailableFonts = nullptr;
TKDNOpenURLProc KDNOpenURL = nullptr;
TKDNPathToUrlFunc KDNPathToUrl = nullptr;
TKDNDecodeURLFunc KDNDecodeURL = nullptr;
TKDNScreenPPIFunc KDNScreenPPIX = nullptr;
TKDNScreenPPIFunc KDNScreenPPIY = nullptr;
TKDNPrinterPaperSizeFunc KDNPrinterPaperSize = nullptr;

void KDNRaiseUnknownClass(const TKDNClassRef &AClass) {
  throw Exception(u"Don't know how to create class " + String(AClass.ClassName));
}

void TKDNBitmap::LoadFromFile(const String &AFilename) {
  TFileStream stream(AFilename, fmOpenRead | fmShareDenyNone);
  LoadFromStream(&stream, aptUnknown);
}

void TKDNBitmap::SaveToFile(const String &AFilename) {
  TFileStream stream(AFilename, fmCreate);
  SaveToStream(&stream, aptUnknown);
}

void TKDNBitmap::Scale(double AScale) {
  // One side at zero resets both, so a half-set size is discarded.
  if (FWidth == 0 || FHeight == 0) {
    FWidth = 72;
    FHeight = 72;
  }
  FWidth *= AScale;
  // A bitmap without pixels has no aspect ratio: its height scales like its width.
  const Integer pixWidth = GetPixWidth();
  // The cast avoids integer division. An unsized bitmap of 200 x 100 pixels scaled by 2 becomes
  // 144 points wide and 100 / 200 * 144 = 72 high.
  if (pixWidth > 0)
    FHeight = static_cast<double>(GetPixHeight()) / pixWidth * FWidth;
  else
    FHeight *= AScale;
}

TKDNClipboard::TKDNClipboard()
    : FOkCopyFormats{acfRTF, acfHTML, acfText, acfBitmap, acfMetafile},
      FOkPasteFormats{acfRTF, acfHTML, acfText, acfBitmap, acfMetafile} {}

}  // namespace kdn
