/*
 * Supplies the services the program reaches through global hooks: a clipboard held in memory, the
 * font list, opening and taking apart URLs, and creating objects by class. Clipboard content lives
 * in one shared store as pairs of format number and bytes; the clipboard object opens that store,
 * moves data through it and closes it. Writing starts by emptying and tagging the store, so that a
 * later read can recognise the program's own data and its number. KDNPlatformStartup has to run
 * before the hooks are used, and it fills only those that are still empty.
 */
#include "system/KDNPlatformWin.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>

#include "gdi/KDNBitmapLinux.h"
#include "gdi/KDNFontsLinux.h"
#include "gdi/KDNImageCodecs.h"
#include "gdi/KDNMetafileLinux.h"
#include "rtl/CodePages.h"
#include "rtl/Placeholder.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"
#include "system/KDNPrinterFile.h"
#include "system/KDNTimerLinux.h"

extern char **environ;

namespace kdn {

namespace {

// Formats are found by these names, compared without regard to case; a different spelling would be
// registered as a separate format.
constexpr StringView RtfFormatName = u"Rich Text Format";
constexpr StringView HtmlFormatName = u"HTML Format";
constexpr StringView TagFormatName = u"KDN Writer";
// IsInternal removes exactly two parts ending in a colon to reach the number behind the prefix, so
// the prefix must keep exactly two colons.
constexpr StringView TagPrefix = u"Quorvel:2.00.49:";

// The low byte of each code unit goes first, so "A" becomes 41 00. ANul appends two zero bytes,
// the terminator that text formats on the clipboard carry.
TBytes ToUTF16LE(StringView AText, bool ANul) {
  TBytes b;
  b.reserve(2 * (AText.size() + 1));
  for (Char c : AText) {
    b.push_back(uint8_t(c));
    b.push_back(uint8_t(c >> 8));
  }
  if (ANul) b.insert(b.end(), {0, 0});
  return b;
}

// UTF-16 text of at most AChars characters, ending at the first NUL.
String FromUTF16LE(const TBytes &ABytes, size_t AChars) {
  String s;
  // The limit is cut to the whole units present, so an odd last byte is ignored and the loop can't
  // read past the block.
  AChars = std::min(AChars, ABytes.size() / 2);
  for (size_t i = 0; i < AChars; ++i) {
    Char c = Char(ABytes[2 * i] | (ABytes[2 * i + 1] << 8));
    if (!c) break;
    s.push_back(c);
  }
  return s;
}

// Strips control characters and NULs as well as spaces from both ends. The casts to uint8_t
// matter: as signed chars, UTF-8 bytes from 0x80 up would be negative and be trimmed too.
std::string TrimBytes(const std::string &s) {
  size_t a = 0, b = s.size();
  while (a < b && uint8_t(s[a]) <= ' ') ++a;
  while (b > a && uint8_t(s[b - 1]) <= ' ') --b;
  return s.substr(a, b - a);
}

std::unique_ptr<TStream> BytesStream(const TBytes &ABytes) {
  auto m = std::make_unique<TMemoryStream>();
  if (!ABytes.empty()) m->WriteBuffer(ABytes);
  // Writing leaves the position at the end; without the rewind the receiver would read nothing.
  m->SetPosition(0);
  return m;
}

TBytes ReadRest(TStream *AStream) {
  // A position beyond the end counts as nothing left, which gives an empty block instead of a
  // negative size.
  const Int64 n = std::max<Int64>(AStream->Size() - AStream->Position(), 0);
  TBytes b(static_cast<size_t>(n));
  if (n) AStream->ReadBuffer(b.data(), n);
  return b;
}

// Where the pixels of a DIB start, counted from its header: the header, the colour masks a
// 40-byte header is followed by, and the colour table.
size_t DibPixelOffset(const TBytes &ADib) {
  // The first four bytes are read unchecked, so the caller must pass at least four; GetAsStreamBMP
  // tests for that.
  const size_t header = KDNGetU32LE(ADib.data());
  size_t offset = header;
  if (header == 12 && ADib.size() >= 12) {
    const uint16_t bpp = KDNGetU16LE(ADib.data() + 10);
    // The colour table of this header has three bytes an entry: at 8 bits a pixel, 3 << 8 = 768
    // bytes, so the pixels start at 12 + 768 = 780.
    if (bpp <= 8) offset += 3u << bpp;
  } else if (header >= 40 && ADib.size() >= 40) {
    const uint16_t bpp = KDNGetU16LE(ADib.data() + 14);
    const uint32_t compression = KDNGetU32LE(ADib.data() + 16), used = KDNGetU32LE(ADib.data() + 32);
    // Three masks of four bytes follow for compression 3 and four for compression 6. Larger
    // headers hold the masks inside themselves, so nothing is added for them.
    if (header == 40) offset += compression == 3 ? 12 : compression == 6 ? 16 : 0;
    // A count of 0 means the full table up to 8 bits a pixel and no table above that. A 40-byte
    // header with 8 bits and count 0 gives 256 entries, so the offset is 40 + 4 * 256 = 1064.
    size_t entries = used ? used : bpp <= 8 ? (size_t(1) << bpp) : 0;
    // A stated count can't exceed what the pixel depth is able to index, for example 16 entries at
    // 4 bits.
    if (bpp <= 8) entries = std::min(entries, size_t(1) << bpp);
    offset += 4 * std::min<size_t>(entries, 256);
  }
  // A header that claims more than the block holds gets the plain reading.
  return offset <= ADib.size() ? offset : header;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The store

TKDNClipboardStore &TKDNClipboardStore::Instance() {
  static TKDNClipboardStore store;
  return store;
}

// Answers the existing number when the name is known, so callers may register at every use. The
// number is CF_FIRSTREGISTERED plus the index in FNames; names must therefore never be removed or
// reordered, and Empty leaves them alone.
Integer TKDNClipboardStore::RegisterFormat(const String &AName) {
  for (size_t i = 0; i < FNames.size(); ++i)
    if (AnsiSameText(FNames[i], AName)) return CF_FIRSTREGISTERED + static_cast<Integer>(i);
  FNames.push_back(AName);
  return CF_FIRSTREGISTERED + static_cast<Integer>(FNames.size() - 1);
}

String TKDNClipboardStore::FormatName(Integer AFormat) const {
  // The subtraction is done in 64 bits so that a very small format number can't overflow. Standard
  // formats fall outside the range and get an empty name.
  const Int64 i = Int64(AFormat) - CF_FIRSTREGISTERED;
  return i >= 0 && i < Int64(FNames.size()) ? FNames[size_t(i)] : String();
}

void TKDNClipboardStore::Empty() {
  FData.clear();
}

// Each format has at most one entry. New data for a known format replaces the old at the same
// place, so EnumFormats keeps the order in which formats were first stored.
void TKDNClipboardStore::SetData(Integer AFormat, TBytes AData) {
  for (auto &entry : FData)
    if (entry.first == AFormat) {
      entry.second = std::move(AData);
      return;
    }
  FData.emplace_back(AFormat, std::move(AData));
}

// The pointer leads into FData and holds only until the store is next changed; GetData hands out a
// copy instead.
const TBytes *TKDNClipboardStore::Find(Integer AFormat) const {
  for (const auto &entry : FData)
    if (entry.first == AFormat) return &entry.second;
  return nullptr;
}

std::optional<TBytes> TKDNClipboardStore::GetData(Integer AFormat) const {
  // Data stored under the format itself wins; only without it is text converted from the other
  // text format.
  if (const TBytes *b = Find(AFormat)) return *b;
  if (AFormat == CF_TEXT) {
    if (const TBytes *u = Find(CF_UNICODETEXT)) {
      // FromUTF16LE stops at the first NUL, so the converted text ends there and gets exactly one
      // terminator of its own.
      RawByteString ansi = StringToAnsi(FromUTF16LE(*u, u->size() / 2), CP_ACP);
      TBytes b(ansi.begin(), ansi.end());
      b.push_back(0);
      return b;
    }
  }
  if (AFormat == CF_UNICODETEXT) {
    if (const TBytes *a = Find(CF_TEXT)) {
      std::string ansi(a->begin(), a->end());
      ansi = ansi.substr(0, ansi.find('\0'));
      return ToUTF16LE(AnsiToString(ansi, CP_ACP), true);
    }
  }
  return std::nullopt;
}

std::vector<Integer> TKDNClipboardStore::EnumFormats() const {
  std::vector<Integer> formats;
  for (const auto &entry : FData) formats.push_back(entry.first);
  // Adds a format that can stand in for one actually stored, unless it is stored itself, so no
  // format is listed twice. These follow the stored ones, which keeps the writer's own formats
  // first.
  auto offer = [&](Integer f, Integer from) {
    if (!Find(f) && Find(from)) formats.push_back(f);
  };
  offer(CF_TEXT, CF_UNICODETEXT);
  offer(CF_UNICODETEXT, CF_TEXT);
  // An enhanced metafile also counts as CF_METAFILEPICT, the format that Formats asks about.
  // GetData does not convert it; GetAsStreamWMF fetches the bytes under CF_ENHMETAFILE.
  offer(CF_METAFILEPICT, CF_ENHMETAFILE);
  return formats;
}

bool TKDNClipboardStore::IsFormatAvailable(Integer AFormat) const {
  const auto f = EnumFormats();
  return std::find(f.begin(), f.end(), AFormat) != f.end();
}

// ---------------------------------------------------------------------------------------------
// The clipboard object

void TKDNClipboardWin::OpenRead() {
  TKDNClipboardStore::Instance().Open();
}

void TKDNClipboardWin::OpenWrite() {
  auto &store = TKDNClipboardStore::Instance();
  store.Open();
  // The order matters: emptying after tagging would erase the tag, and without emptying, formats
  // from an earlier copy would remain beside the new ones.
  store.Empty();
  TagClipboard();
}

void TKDNClipboardWin::Close() {
  TKDNClipboardStore::Instance().Close();
}

void TKDNClipboardWin::TagClipboard() {
  auto &store = TKDNClipboardStore::Instance();
  const String tag = String(TagPrefix) + IntToStr(FWriteId);
  store.SetData(store.RegisterFormat(String(TagFormatName)), ToUTF16LE(tag, true));
  // Each write session gets its own number, by which a reader can tell one copy from the next.
  ++FWriteId;
}

// Besides answering whether the tag is present, this sets FReadId to the number in it, or to -1
// without a tag or a readable number. "Quorvel:2.00.49:7" loses "Quorvel:" and then "2.00.49:",
// which leaves 7.
bool TKDNClipboardWin::IsInternal() {
  const Integer format = HasFormat(String(TagFormatName));
  if (format < 0) {
    FReadId = -1;
    return false;
  }
  const TBytes block = TKDNClipboardStore::Instance().GetData(format).value_or(TBytes());
  String s = FromUTF16LE(block, block.size() / 2);
  for (int part = 0; part < 2; ++part) {
    const size_t colon = s.find(u':');
    if (colon != String::npos) s.erase(0, colon + 1);
  }
  FReadId = StrToIntDef(s, -1);
  return true;
}

bool TKDNClipboardWin::HasFormat(Integer AFormat) {
  return TKDNClipboardStore::Instance().IsFormatAvailable(AFormat);
}

Integer TKDNClipboardWin::HasFormat(const String &AName) {
  // The system compares registered names of up to 1024 characters.
  const StringView name = StringView(AName).substr(0, 1024);
  const auto &store = TKDNClipboardStore::Instance();
  // Only formats that have data now are searched, so a name that is merely registered isn't found.
  // Standard formats have an empty name here and are passed over.
  for (Integer f : store.EnumFormats()) {
    const String n = store.FormatName(f);
    if (!n.empty() && AnsiSameText(StringView(n).substr(0, 1024), name)) return f;
  }
  return -1;
}

TKDNHasClipboardFormat TKDNClipboardWin::Formats() {
  auto &store = TKDNClipboardStore::Instance();
  // A caller may already have the store open, so it is closed at the end only when it was closed
  // on entry.
  const bool wasOpen = store.IsOpen();
  store.Open();
  TKDNHasClipboardFormat r{};
  r[acfNone] = false;
  // The overload taking a name answers a format number or -1, hence the comparison; the one taking
  // a number answers a bool.
  r[acfRTF] = HasFormat(String(RtfFormatName)) > 0;
  r[acfHTML] = HasFormat(String(HtmlFormatName)) > 0;
  r[acfText] = HasFormat(CF_UNICODETEXT);
  r[acfAnsiText] = HasFormat(CF_TEXT);
  r[acfBitmap] = HasFormat(CF_DIB);
  r[acfMetafile] = HasFormat(CF_METAFILEPICT);
  if (!wasOpen) store.Close();
  return r;
}

// A format missing from FOkPasteFormats reads as absent, whatever the store holds. SetAsText
// applies FOkCopyFormats in the same way and then leaves the store unchanged.
String TKDNClipboardWin::GetAsText() {
  if (!FOkPasteFormats.Contains(acfText)) return {};
  const auto &store = TKDNClipboardStore::Instance();
  // Up to the terminating NUL; a block without one ends with the block.
  if (auto u = store.GetData(CF_UNICODETEXT)) return FromUTF16LE(*u, u->size() / 2);
  if (auto a = store.GetData(CF_TEXT)) {
    std::string ansi(a->begin(), a->end());
    return AnsiToString(ansi.substr(0, ansi.find('\0')), CP_ACP);
  }
  return {};
}

void TKDNClipboardWin::SetAsText(const String &AValue) {
  if (!FOkCopyFormats.Contains(acfText)) return;
  // Only the Unicode text is stored; a reader asking for CF_TEXT gets it converted by GetData.
  TKDNClipboardStore::Instance().SetData(CF_UNICODETEXT, ToUTF16LE(AValue, true));
}

std::unique_ptr<TStream> TKDNClipboardWin::GetAsStreamText() {
  if (!FOkPasteFormats.Contains(acfText)) return nullptr;
  // Tells missing text, answered with null, from text that is present but empty, answered with an
  // empty stream. GetAsText returns an empty string for both.
  if (!HasFormat(CF_UNICODETEXT) && !HasFormat(CF_TEXT)) return nullptr;
  return std::make_unique<TStringStream>(GetAsText());
}

void TKDNClipboardWin::SetAsStreamText(TStream *) {
  RaiseDeliberatePlaceholder("TODO");
}

std::unique_ptr<TStream> TKDNClipboardWin::GetAsStreamRTF() {
  if (!FOkPasteFormats.Contains(acfRTF)) return nullptr;
  auto &store = TKDNClipboardStore::Instance();
  auto data = store.GetData(store.RegisterFormat(String(RtfFormatName)));
  return data ? BytesStream(*data) : nullptr;
}

void TKDNClipboardWin::SetAsStreamRTF(TStream *AValue) {
  if (!FOkCopyFormats.Contains(acfRTF) || !AValue) return;
  // The bytes from the stream's position on (the caller rewinds it).
  auto &store = TKDNClipboardStore::Instance();
  store.SetData(store.RegisterFormat(String(RtfFormatName)), ReadRest(AValue));
}

std::unique_ptr<TStream> TKDNClipboardWin::GetAsStreamBMP() {
  if (!FOkPasteFormats.Contains(acfBitmap)) return nullptr;
  auto dib = TKDNClipboardStore::Instance().GetData(CF_DIB);
  if (!dib || dib->size() < 4) return nullptr;
  // A bitmap file: the 14-byte file header, then the DIB.
  TBytes file;
  file.reserve(dib->size() + 14);
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) file.push_back(uint8_t(v >> (8 * i)));
  };
  file.push_back('B');
  file.push_back('M');
  put32(static_cast<uint32_t>(dib->size() + 14));
  put32(0);
  // The offset counts from the start of the file, so the file header is added: pixels at 1064 in
  // the DIB are at 1078 in the file.
  put32(static_cast<uint32_t>(14 + DibPixelOffset(*dib)));
  file.insert(file.end(), dib->begin(), dib->end());
  return BytesStream(file);
}

void TKDNClipboardWin::SetAsStreamBMP(TStream *AValue) {
  if (!FOkCopyFormats.Contains(acfBitmap) || !AValue) return;
  // The stream holds a bitmap file: the clipboard takes it without its 14-byte file header.
  AValue->SetPosition(0);
  // A stream with nothing behind the file header is ignored, and a bitmap already in the store
  // stays.
  if (AValue->Size() <= 14) return;
  AValue->SetPosition(14);
  TKDNClipboardStore::Instance().SetData(CF_DIB, ReadRest(AValue));
}

std::unique_ptr<TStream> TKDNClipboardWin::GetAsStreamWMF() {
  if (!FOkPasteFormats.Contains(acfMetafile)) return nullptr;
  const auto &store = TKDNClipboardStore::Instance();
  if (auto emf = store.GetData(CF_ENHMETAFILE)) return BytesStream(*emf);
  if (auto wmf = store.GetData(CF_METAFILEPICT)) return BytesStream(*wmf);
  return nullptr;
}

void TKDNClipboardWin::SetAsStreamWMF(TStream *) {
  if (FOkCopyFormats.Contains(acfMetafile)) RaiseDeliberatePlaceholder("TODO");
}

// Cuts the HTML out of a clipboard block by the byte offsets in its text header. With StartHTML 97
// and EndHTML 170, start is 98 and end 171, so 73 bytes are taken from index 97. Without usable
// offsets it falls back to searching for the html tag.
std::string KDNHtmlClipboardFragment(const std::string &ABlock) {
  // The header's offsets count bytes from 0; as 1-based positions they are one more.
  Int64 start = 0, end = 0;
  std::string head = ABlock.substr(0, 1024);
  // Keywords match in any case. Only ASCII letters change, one byte for one, and the result is cut
  // from ABlock, so the HTML keeps its own case.
  std::transform(head.begin(), head.end(), head.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
  size_t pos = 0;
  while (pos < head.size()) {
    size_t eol = head.find_first_of("\r\n", pos);
    if (eol == std::string::npos) eol = head.size();
    const std::string line = head.substr(pos, eol - pos);
    // A number that is missing, unreadable or -1 ends up as 0, which the test below takes as no
    // offset given.
    auto number = [&](size_t skip) { return Int64(StrToIntDef(Trim(Latin1ToString(line.substr(skip))), -1)) + 1; };
    if (line.rfind("starthtml:", 0) == 0) start = number(10);
    if (line.rfind("endhtml:", 0) == 0) end = number(8);
    pos = eol + 1;
  }
  if (start >= 1 && end >= 1) {
    // A start beyond the block or an end not after it gives an empty result; an end beyond the
    // block is cut to the block's last byte.
    if (start > Int64(ABlock.size()) || end <= start) return {};
    return ABlock.substr(size_t(start - 1), size_t(std::min<Int64>(end - start, Int64(ABlock.size()) - start + 1)));
  }
  const size_t html = ABlock.find("<html");
  if (html != std::string::npos && html > 0) return TrimBytes(ABlock.substr(html));
  return ABlock;
}

std::unique_ptr<TStream> TKDNClipboardWin::GetAsStreamHTML() {
  if (!FOkPasteFormats.Contains(acfHTML)) return nullptr;
  auto &store = TKDNClipboardStore::Instance();
  auto block = store.GetData(store.RegisterFormat(String(HtmlFormatName)));
  if (!block) return nullptr;
  return std::make_unique<TStringStream>(KDNHtmlClipboardFragment(std::string(block->begin(), block->end())), CP_UTF8);
}

String TKDNClipboardWin::GetAsHTML() {
  if (!FOkPasteFormats.Contains(acfHTML)) return {};
  auto &store = TKDNClipboardStore::Instance();
  auto block = store.GetData(store.RegisterFormat(String(HtmlFormatName)));
  if (!block) return {};
  // The fragment is cut before decoding because the offsets count bytes, and a character outside
  // ASCII takes several bytes in UTF-8.
  return UTF8ToString(KDNHtmlClipboardFragment(std::string(block->begin(), block->end())));
}

void TKDNClipboardWin::SetAsHTML(const String &) {
  if (FOkCopyFormats.Contains(acfHTML)) RaiseDeliberatePlaceholder("TODO");
}

void TKDNClipboardWin::SetAsStreamHTML(TStream *) {
  RaiseDeliberatePlaceholder("TODO");
}

// ---------------------------------------------------------------------------------------------
// Hooks

std::vector<String> KDNFontFamilies() {
  std::vector<String> names = KDNInstalledFamilies();
  // Sorting without regard to case brings equal names together, so comparing each with the last
  // one kept is enough to drop duplicates.
  std::sort(names.begin(), names.end(), [](const String &a, const String &b) { return AnsiCompareText(a, b) < 0; });
  std::vector<String> result;
  for (const String &n : names) {
    if (n.empty() || n[0] == u'@') continue;
    if (!result.empty() && AnsiSameText(result.back(), n)) continue;
    result.push_back(n);
  }
  return result;
}

void KDNGetAvailableFontsLinux(TStringList *AList) {
  if (!AList) return;
  for (const String &n : KDNFontFamilies()) AList->Add(n);
}

namespace {
// A static inside the function is built at its first use, so the opener can be set even while
// other static objects are being constructed.
std::string &UrlOpener() {
  static std::string program = "xdg-open";
  return program;
}
// Children of KDNOpenURL not yet waited for; finished ones are collected on the next call.
std::vector<pid_t> &PendingChildren() {
  static std::vector<pid_t> pids;
  return pids;
}
}  // namespace

void KDNSetUrlOpener(const std::string &AProgram) {
  UrlOpener() = AProgram;
}

// Starts the program without waiting and answers its process id, or -1 when it can't be started.
// The name is looked up in PATH. No shell is involved, so each argument arrives as one piece with
// its spaces and quotes. The caller has to collect the ended child, or it remains as a zombie.
int KDNSpawn(const std::string &AProgram, const std::vector<std::string> &AArgs) {
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(AProgram.c_str()));
  for (const std::string &a : AArgs) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, AProgram.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

void KDNOpenURLLinux(const String &AURL) {
  auto &pending = PendingChildren();
  // With WNOHANG, waitpid answers 0 while the child still runs. Its id means it has ended and is
  // now collected, and -1 that there is nothing left to wait for; both leave the list.
  pending.erase(
      std::remove_if(pending.begin(), pending.end(), [](pid_t p) { return waitpid(p, nullptr, WNOHANG) != 0; }),
      pending.end());
  // A link that starts with '-' would reach the opener as an option.
  if (AURL.empty() || AURL[0] == u'-') return;
  const int pid = KDNSpawn(UrlOpener(), {StringToUTF8(AURL)});
  if (pid > 0) pending.push_back(pid);
}

String KDNPathToUrlLinux(const String &APath) {
  if (APath.empty()) return {};
  std::error_code ec;
  // A relative path is completed from the current directory. On failure ec is set instead of an
  // exception being thrown, and the path is used as given.
  std::filesystem::path p = std::filesystem::absolute(std::filesystem::path(StringToUTF8(APath)), ec);
  const std::string path = (ec ? std::filesystem::path(StringToUTF8(APath)) : p.lexically_normal()).generic_string();
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string url = "file://";
  // Works on the UTF-8 bytes, unsigned so that the shift gives a valid index into Hex. A space
  // (0x20) becomes %20, and a two-byte character such as C3 A9 becomes %C3%A9. Slashes stay, as
  // they separate the path's parts.
  for (unsigned char c : path) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~' || c == '/';
    if (keep) {
      url += char(c);
    } else {
      url += '%';
      url += Hex[c >> 4];
      url += Hex[c & 15];
    }
  }
  return UTF8ToString(url);
}

bool KDNDecodeURLLinux(const String &AURL, String &AScheme, String &AHostname, String &AUsername, String &APassword,
                       String &AUrlPath, String &AExtraInfo) {
  // All parts are cleared first, so a false answer leaves them empty and not with values from an
  // earlier call.
  AScheme.clear();
  AHostname.clear();
  AUsername.clear();
  APassword.clear();
  AUrlPath.clear();
  AExtraInfo.clear();
  const String url = Trim(AURL);
  // scheme = letter *( letter / digit / "+" / "-" / "." ); one letter would be a drive ("C:\").
  const size_t colon = url.find(u':');
  if (colon == String::npos || colon < 2) return false;
  auto alpha = [](Char c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
  if (!alpha(url[0])) return false;
  for (size_t i = 1; i < colon; ++i) {
    Char c = url[i];
    if (!alpha(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'-' && c != u'.') return false;
  }
  AScheme = url.substr(0, colon);
  String rest = url.substr(colon + 1);
  // The query or fragment is taken off first, so that a slash or @ inside it can't be mistaken for
  // part of the path or the user. AExtraInfo keeps its leading ? or #.
  const size_t extra = rest.find_first_of(u"?#");
  if (extra != String::npos) {
    AExtraInfo = rest.substr(extra);
    rest.erase(extra);
  }
  if (rest.rfind(u"//", 0) == 0) {
    const size_t slash = rest.find(u'/', 2);
    String authority = rest.substr(2, slash == String::npos ? String::npos : slash - 2);
    // The path keeps its leading slash and is empty when nothing follows the host. Percent codes
    // are left undecoded in every part.
    AUrlPath = slash == String::npos ? String() : rest.substr(slash);
    // The last @ ends the user part, so a password may itself contain one. The first colon in that
    // part separates name and password; "u:p@h:81" gives u, p and h:81.
    const size_t at = authority.rfind(u'@');
    if (at != String::npos) {
      const String user = authority.substr(0, at);
      const size_t sep = user.find(u':');
      AUsername = user.substr(0, sep);
      if (sep != String::npos) APassword = user.substr(sep + 1);
      authority.erase(0, at + 1);
    }
    // The host keeps its port, so that the address rebuilt from the parts still reaches it.
    AHostname = authority;
  } else {
    // Without "//" there is no host, and everything after the scheme is the path, as in a mailto
    // address.
    AUrlPath = rest;
  }
  return true;
}

Integer KDNScreenPPILinux() {
  return 96;
}

// Answers that no paper size is known and leaves both values as the caller set them.
bool KDNPrinterPaperSizeLinux(double &, double &) {
  return false;
}

// ---------------------------------------------------------------------------------------------
// Class factory and start-up

namespace {
std::vector<std::pair<String, TKDNClassCreator>> &RegisteredClasses() {
  static std::vector<std::pair<String, TKDNClassCreator>> classes;
  return classes;
}
}  // namespace

// Registering a class name again replaces its creator, so the latest registration counts and the
// list holds each name once.
void KDNRegisterClass(const TKDNClassRef &AClass, TKDNClassCreator ACreate) {
  for (auto &c : RegisteredClasses())
    if (c.first == AClass.ClassName) {
      c.second = ACreate;
      return;
    }
  RegisteredClasses().emplace_back(String(AClass.ClassName), ACreate);
}

std::unique_ptr<TObject> KDNLinuxClassFactory(const TKDNClassRef &AClass) {
  // The three built-in classes are tested before the registered ones, so a registration under one
  // of their names has no effect here.
  if (AClass == KDNClassOf<TKDNBitmap>()) return std::make_unique<TKDNBitmapLinux>();
  if (AClass == KDNClassOf<TKDNMetafile>()) return std::make_unique<TKDNMetafileLinux>();
  if (AClass == KDNClassOf<TKDNTimer>()) return std::make_unique<TKDNTimerLinux>();
  for (const auto &c : RegisteredClasses())
    if (c.first == AClass.ClassName) return c.second();
  KDNRaiseUnknownClass(AClass);
}

// Later calls return at once. A hook or object that the host has set beforehand is kept, so
// replacements must be installed before the first call or assigned directly afterwards.
void KDNPlatformStartup() {
  static bool started = false;
  if (started) return;
  started = true;
  // The objects live until the process ends; the globals only point at them.
  static std::unique_ptr<TKDNClipboardWin> clipboard;
  static std::unique_ptr<TKDNPrinterFile> printer;
  if (!G_KDNClipboard) {
    clipboard = std::make_unique<TKDNClipboardWin>();
    G_KDNClipboard = clipboard.get();
  }
  if (!KDNGetAvailableFonts) KDNGetAvailableFonts = KDNGetAvailableFontsLinux;
  if (!KDNOpenURL) KDNOpenURL = KDNOpenURLLinux;
  if (!KDNPathToUrl) KDNPathToUrl = KDNPathToUrlLinux;
  if (!KDNDecodeURL) KDNDecodeURL = KDNDecodeURLLinux;
  if (!KDNScreenPPIX) KDNScreenPPIX = KDNScreenPPILinux;
  if (!KDNScreenPPIY) KDNScreenPPIY = KDNScreenPPILinux;
  if (!KDNPrinterPaperSize) KDNPrinterPaperSize = KDNPrinterPaperSizeLinux;
  if (!G_KDNClassFactory) G_KDNClassFactory = KDNLinuxClassFactory;
  if (!G_KDNPrinter) {
    printer = std::make_unique<TKDNPrinterFile>();
    G_KDNPrinter = printer.get();
  }
}

}  // namespace kdn
