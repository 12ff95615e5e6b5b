#pragma once
// The platform services of the library on Linux: the process-wide clipboard store and the
// clipboard object over it, the bodies of the seven routine hooks, the class factory and the
// start-up routine that installs them all (KDNPlatformStartup, declared with the hooks in
// foundation/KDNFramework.h).
#include <optional>
#include <string>
#include <vector>

#include "foundation/KDNFramework.h"

namespace kdn {

// Clipboard format numbers of the platform's standard formats.
constexpr Integer CF_TEXT = 1;
constexpr Integer CF_METAFILEPICT = 3;
constexpr Integer CF_DIB = 8;
constexpr Integer CF_UNICODETEXT = 13;
constexpr Integer CF_ENHMETAFILE = 14;
// Registered formats are numbered from here on.
constexpr Integer CF_FIRSTREGISTERED = 0xC000;

// The system clipboard as one store per process: blocks of bytes under format numbers. Like the
// system's, it offers 8-bit text when it holds UTF-16 text and the other way round (converted
// through the system code page), and offers the metafile-picture format when it holds an
// enhanced metafile.
class TKDNClipboardStore {
 public:
  static TKDNClipboardStore &Instance();

  // The number of a registered format; the same name in any case gets the same number.
  Integer RegisterFormat(const String &AName);
  // The name of a registered format; empty for standard and unknown numbers.
  String FormatName(Integer AFormat) const;

  void Open() { FOpen = true; }
  void Close() { FOpen = false; }
  bool IsOpen() const { return FOpen; }
  void Empty();
  // Replaces the data of a format, keeping its place in the order formats were set.
  void SetData(Integer AFormat, TBytes AData);
  std::optional<TBytes> GetData(Integer AFormat) const;
  // The formats offered: those set, in the order they were set, then the ones offered besides.
  std::vector<Integer> EnumFormats() const;
  bool IsFormatAvailable(Integer AFormat) const;

 private:
  TKDNClipboardStore() = default;
  const TBytes *Find(Integer AFormat) const;
  std::vector<std::pair<Integer, TBytes>> FData;
  std::vector<String> FNames;  // registered names by number - CF_FIRSTREGISTERED
  bool FOpen = false;
};

// The clipboard object of the library (G_KDNClipboard) over the process-wide store.
class TKDNClipboardWin : public TKDNClipboard {
 public:
  TKDNClipboardWin() = default;

  String GetAsText() override;
  void SetAsText(const String &AValue) override;
  std::unique_ptr<TStream> GetAsStreamBMP() override;
  void SetAsStreamBMP(TStream *AValue) override;
  std::unique_ptr<TStream> GetAsStreamRTF() override;
  void SetAsStreamRTF(TStream *AValue) override;
  // The enhanced metafile's bytes, or else a metafile picture's (WMF) bytes.
  std::unique_ptr<TStream> GetAsStreamWMF() override;
  void SetAsStreamWMF(TStream *AValue) override;
  // The HTML fragment of "HTML Format", decoded from UTF-8.
  String GetAsHTML() override;
  void SetAsHTML(const String &AValue) override;
  // The HTML fragment's bytes exactly as on the clipboard (UTF-8).
  std::unique_ptr<TStream> GetAsStreamHTML() override;
  void SetAsStreamHTML(TStream *AValue) override;
  std::unique_ptr<TStream> GetAsStreamText() override;
  void SetAsStreamText(TStream *AValue) override;
  bool HasFormat(Integer AFormat) override;
  Integer HasFormat(const String &AName) override;
  TKDNHasClipboardFormat Formats() override;
  bool IsInternal() override;
  void OpenRead() override;
  void OpenWrite() override;
  void Close() override;

 private:
  void TagClipboard();
};

// The fragment of an "HTML Format" block: the bytes from StartHTML to EndHTML of its header;
// without those offsets the text from "<html" on, trimmed; otherwise the whole block.
std::string KDNHtmlClipboardFragment(const std::string &ABlock);

// The installed font families, sorted ignoring case, each once, without empty names or the
// vertical variants whose names begin with '@'.
std::vector<String> KDNFontFamilies();

// The hook bodies the start-up installs.
void KDNGetAvailableFontsLinux(TStringList *AList);
void KDNOpenURLLinux(const String &AURL);
String KDNPathToUrlLinux(const String &APath);
bool KDNDecodeURLLinux(const String &AURL, String &AScheme, String &AHostname, String &AUsername, String &APassword,
                       String &AUrlPath, String &AExtraInfo);
Integer KDNScreenPPILinux();
bool KDNPrinterPaperSizeLinux(double &AWidthMM, double &AHeightMM);

// The program KDNOpenURL starts with the link as its only argument ("xdg-open" unless set).
void KDNSetUrlOpener(const std::string &AProgram);
// Starts a program with arguments, without a shell; returns its process id, or -1.
int KDNSpawn(const std::string &AProgram, const std::vector<std::string> &AArgs);

// The class factory of this platform: TKDNBitmap, TKDNMetafile and TKDNTimer, and every class
// registered with KDNRegisterClass (the graphics device registers itself from its library).
std::unique_ptr<TObject> KDNLinuxClassFactory(const TKDNClassRef &AClass);
using TKDNClassCreator = std::unique_ptr<TObject> (*)();
void KDNRegisterClass(const TKDNClassRef &AClass, TKDNClassCreator ACreate);

}  // namespace kdn
