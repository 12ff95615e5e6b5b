#include "gdi/KDNFontCache.h"

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "foundation/KDNSafeFile.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

constexpr char kMagic[8] = {'Q', 'V', 'F', 'O', 'N', 'T', 'S', '\n'};
constexpr uint32_t kFormat = 1;
// Far above what a machine's fonts make (a few hundred bytes a request), and a bound on what a
// damaged file can make us read.
constexpr int64_t kMaxFileSize = 16 << 20;

enum : uint8_t {
  kTagVersion = 'V',
  kTagVariable = 'E',
  kTagStamp = 'S',
  kTagFamily = 'F',
  kTagFile = 'P',
  kTagFallback = 'C',
  kTagListed = 'K',
  kTagListing = 'L',
  kTagEnd = 'Z',
};

// FNV-1a: tells a file damaged in the middle from a whole one.
uint64_t Checksum(const char *AData, size_t ASize) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < ASize; ++i) h = (h ^ static_cast<uint8_t>(AData[i])) * 0x100000001b3ull;
  return h;
}

class TWriter {
 public:
  void Byte(uint8_t AValue) { FOut.push_back(static_cast<char>(AValue)); }
  void U32(uint32_t AValue) {
    for (int i = 0; i < 4; ++i) Byte(static_cast<uint8_t>(AValue >> (8 * i)));
  }
  void U64(uint64_t AValue) {
    for (int i = 0; i < 8; ++i) Byte(static_cast<uint8_t>(AValue >> (8 * i)));
  }
  void Text(const std::string &AValue) {
    U32(static_cast<uint32_t>(AValue.size()));
    FOut += AValue;
  }
  void Answer(const TKDNFontAnswer &A) {
    Byte(A.Found ? 1 : 0);
    Text(A.File);
    U32(static_cast<uint32_t>(A.Index));
  }
  std::string &Out() { return FOut; }

 private:
  std::string FOut;
};

class TReader {
 public:
  TReader(const char *AData, size_t ASize) : FData(AData), FSize(ASize) {}
  bool AtEnd() const { return FPos == FSize; }
  size_t Pos() const { return FPos; }
  size_t Left() const { return FSize - FPos; }
  bool Byte(uint8_t &AValue) {
    if (FSize - FPos < 1) return false;
    AValue = static_cast<uint8_t>(FData[FPos++]);
    return true;
  }
  bool Flag(bool &AValue) {
    uint8_t b = 0;
    if (!Byte(b) || b > 1) return false;
    AValue = b == 1;
    return true;
  }
  bool U32(uint32_t &AValue) {
    if (FSize - FPos < 4) return false;
    AValue = 0;
    for (int i = 0; i < 4; ++i) AValue |= static_cast<uint32_t>(static_cast<uint8_t>(FData[FPos++])) << (8 * i);
    return true;
  }
  bool U64(uint64_t &AValue) {
    if (FSize - FPos < 8) return false;
    AValue = 0;
    for (int i = 0; i < 8; ++i) AValue |= static_cast<uint64_t>(static_cast<uint8_t>(FData[FPos++])) << (8 * i);
    return true;
  }
  bool I64(int64_t &AValue) {
    uint64_t u = 0;
    if (!U64(u)) return false;
    AValue = static_cast<int64_t>(u);
    return true;
  }
  // A text holds no NUL: every one is a path, a name or a value the system takes as a C string.
  bool Text(std::string &AValue) {
    uint32_t n = 0;
    if (!U32(n) || n > FSize - FPos) return false;
    AValue.assign(FData + FPos, n);
    FPos += n;
    return AValue.find('\0') == std::string::npos;
  }
  bool Answer(TKDNFontAnswer &A) {
    uint32_t index = 0;
    if (!Flag(A.Found) || !Text(A.File) || !U32(index) || index > 0x7FFFFFFF) return false;
    A.Index = static_cast<Integer>(index);
    // A found face has a file; an answer of none has nothing else.
    return A.Found ? !A.File.empty() : A.File.empty() && index == 0;
  }

 private:
  const char *FData;
  size_t FSize;
  size_t FPos = 0;
};

}  // namespace

std::string KDNFontCacheEncode(const TKDNFontAnswersFile &AData) {
  TWriter w;
  for (char c : kMagic) w.Byte(static_cast<uint8_t>(c));
  w.U32(kFormat);
  w.Byte(kTagVersion);
  w.U32(AData.FontconfigVersion);
  for (const TKDNFontAnswersVariable &v : AData.Environment) {
    w.Byte(kTagVariable);
    w.Text(v.Name);
    w.Byte(v.Set ? 1 : 0);
    w.Text(v.Value);
  }
  for (const TKDNFontAnswersStamp &s : AData.Stamps) {
    w.Byte(kTagStamp);
    w.Text(s.Path);
    w.Byte(s.Present ? 1 : 0);
    w.U64(static_cast<uint64_t>(s.Modified));
    w.U64(static_cast<uint64_t>(s.Changed));
    w.U64(static_cast<uint64_t>(s.Size));
    w.U64(s.Inode);
  }
  for (const auto &[key, answer] : AData.Families) {
    w.Byte(kTagFamily);
    w.Text(key.first);
    w.Byte(key.second);
    w.Answer(answer);
    w.Text(answer.Family);
  }
  for (const std::string &file : AData.Files) {
    w.Byte(kTagFile);
    w.Text(file);
  }
  for (const TKDNFontFallbackAnswer &f : AData.Fallbacks) {
    w.Byte(kTagFallback);
    w.U32(static_cast<uint32_t>(f.Code));
    w.U32(f.File);
    w.U32(static_cast<uint32_t>(f.Index));
  }
  if (AData.Listed) w.Byte(kTagListed);
  for (const std::string &family : AData.Listing) {
    w.Byte(kTagListing);
    w.Text(family);
  }
  w.Byte(kTagEnd);
  w.U64(Checksum(w.Out().data(), w.Out().size()));
  return std::move(w.Out());
}

bool KDNFontCacheDecode(const void *ABytes, size_t ASize, TKDNFontAnswersFile &AData) {
  AData = TKDNFontAnswersFile();
  const auto *data = static_cast<const char *>(ABytes);
  if (!data || ASize < sizeof(kMagic) + 4 || std::memcmp(data, kMagic, sizeof(kMagic)) != 0) return false;
  TReader r(data + sizeof(kMagic), ASize - sizeof(kMagic));
  uint32_t format = 0;
  if (!r.U32(format) || format != kFormat) return false;
  TKDNFontAnswersFile d;
  bool version = false;
  for (;;) {
    uint8_t tag = 0;
    if (!r.Byte(tag)) return false;
    if (tag == kTagEnd) break;
    bool ok = false;
    switch (tag) {
      case kTagVersion:
        ok = !version && r.U32(d.FontconfigVersion);
        version = true;
        break;
      case kTagVariable: {
        TKDNFontAnswersVariable v;
        ok = r.Text(v.Name) && r.Flag(v.Set) && r.Text(v.Value) && (v.Set || v.Value.empty());
        d.Environment.push_back(std::move(v));
        break;
      }
      case kTagStamp: {
        TKDNFontAnswersStamp s;
        ok = r.Text(s.Path) && r.Flag(s.Present) && r.I64(s.Modified) && r.I64(s.Changed) && r.I64(s.Size) &&
             r.U64(s.Inode) && !s.Path.empty();
        d.Stamps.push_back(std::move(s));
        break;
      }
      case kTagFamily: {
        std::string family;
        uint8_t style = 0;
        TKDNFontAnswer a;
        ok = r.Text(family) && r.Byte(style) && style < 4 && r.Answer(a) && r.Text(a.Family) &&
             (a.Found || a.Family.empty());
        d.Families[{std::move(family), style}] = std::move(a);
        break;
      }
      case kTagFile: {
        std::string file;
        ok = d.Fallbacks.empty() && r.Text(file) && !file.empty();
        d.Files.push_back(std::move(file));
        break;
      }
      case kTagFallback: {
        // Ascending codes, so that the answers are found by halving. Room for as many as the
        // rest of the file can hold (13 bytes each), so that thousands are read without regrowing.
        if (d.Fallbacks.empty()) d.Fallbacks.reserve(r.Left() / 13 + 1);
        TKDNFontFallbackAnswer f;
        uint32_t code = 0, index = 0;
        ok = r.U32(code) && code <= 0x10FFFF && (d.Fallbacks.empty() || code > d.Fallbacks.back().Code) &&
             r.U32(f.File) && r.U32(index) && index <= 0x7FFFFFFF &&
             (f.File == TKDNFontFallbackAnswer::kNoFace ? index == 0 : f.File < d.Files.size());
        f.Code = static_cast<char32_t>(code);
        f.Index = static_cast<Integer>(index);
        d.Fallbacks.push_back(f);
        break;
      }
      case kTagListed:
        ok = !d.Listed;
        d.Listed = true;
        break;
      case kTagListing: {
        std::string family;
        ok = d.Listed && r.Text(family);
        d.Listing.push_back(std::move(family));
        break;
      }
      default:
        break;
    }
    if (!ok) return false;
  }
  const size_t summed = sizeof(kMagic) + r.Pos();
  uint64_t sum = 0;
  if (!version || !r.U64(sum) || !r.AtEnd() || sum != Checksum(data, summed)) return false;
  AData = std::move(d);
  return true;
}

namespace {

// What fontconfig's result depends on beside its files: where it looks for its configuration and
// the user's folders, and the language it prefers faces for.
constexpr const char *kVariables[] = {
    "FONTCONFIG_FILE",
    "FONTCONFIG_PATH",
    "FONTCONFIG_SYSROOT",
    "HOME",
    "XDG_CONFIG_HOME",
    "XDG_DATA_HOME",
    "XDG_CACHE_HOME",
    "FC_LANG",
    "LC_ALL",
    "LC_CTYPE",
    "LANG",
};

// The process environment itself, not the library's replaceable look-up: it is what fontconfig reads.
std::vector<TKDNFontAnswersVariable> CurrentEnvironment() {
  std::vector<TKDNFontAnswersVariable> result;
  for (const char *name : kVariables) {
    TKDNFontAnswersVariable v;
    v.Name = name;
    if (const char *value = std::getenv(name)) {
      v.Set = true;
      v.Value = value;
    }
    result.push_back(std::move(v));
  }
  return result;
}

TKDNFontAnswersStamp StampOf(const std::string &APath) {
  TKDNFontAnswersStamp s;
  s.Path = APath;
  struct stat st;
  if (::stat(APath.c_str(), &st) != 0) return s;
  s.Present = true;
  s.Modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.Changed = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  s.Size = static_cast<int64_t>(st.st_size);
  s.Inode = static_cast<uint64_t>(st.st_ino);
  return s;
}

// An absolute folder from a variable, else empty.
std::string FolderVariable(const char *AName) {
  const char *value = std::getenv(AName);
  return value && value[0] == '/' ? std::string(value) : std::string();
}

// Every path fontconfig's answers depend on (fontconfig has started): the configuration files and
// folders it read, the font folders it scanned and those configured that are missing, its cache
// folders; and the user's configuration it would read were it there (a missing included file
// leaves no trace in fontconfig's lists).
std::vector<TKDNFontAnswersStamp> CurrentStamps() {
  std::vector<std::string> paths;
  auto add = [&paths](FcStrList *AList) {
    if (!AList) return;
    while (FcChar8 *p = FcStrListNext(AList)) paths.emplace_back(reinterpret_cast<const char *>(p));
    FcStrListDone(AList);
  };
  FcConfig *config = FcConfigGetCurrent();
  add(FcConfigGetConfigFiles(config));
  add(FcConfigGetConfigDirs(config));
  add(FcConfigGetFontDirs(config));
  add(FcConfigGetCacheDirs(config));
  std::string home = FolderVariable("HOME"), configHome = FolderVariable("XDG_CONFIG_HOME");
  if (configHome.empty() && !home.empty()) configHome = home + "/.config";
  if (!configHome.empty()) {
    paths.push_back(configHome + "/fontconfig/fonts.conf");
    paths.push_back(configHome + "/fontconfig/conf.d");
  }
  if (!home.empty()) {
    paths.push_back(home + "/.fonts.conf");
    paths.push_back(home + "/.fonts.conf.d");
  }
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  std::vector<TKDNFontAnswersStamp> stamps;
  stamps.reserve(paths.size());
  for (const std::string &p : paths) stamps.push_back(StampOf(p));
  return stamps;
}

// The cache file of this program: fontconfig's rules may ask for the program's name, so each
// program keeps its own answers.
std::string CacheFile() {
  std::string folder = FolderVariable("XDG_CACHE_HOME");
  if (folder.empty()) {
    const std::string home = FolderVariable("HOME");
    if (home.empty()) return {};
    folder = home + "/.cache";
  }
  char exe[4096];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  std::string program = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string("program");
  program.erase(0, program.rfind('/') + 1);
  for (char &c : program)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') c = '_';
  if (program.size() > 64) program.resize(64);
  return folder + "/quorvel/fonts-" + program + ".cache";
}

bool ReadWhole(const std::string &APath, std::string &AOut) {
  try {
    TFileStream file(APath, fmOpenRead | fmShareDenyNone);
    const Int64 size = file.Size();
    if (size <= 0 || size > kMaxFileSize) return false;
    AOut.resize(static_cast<size_t>(size));
    return file.Read(AOut.data(), size) == size;
  } catch (const Exception &) {
    return false;  // no cache yet, or none this process may read
  }
}

// Creates the folders of a path as a user's cache folder is made: readable by its owner alone.
void MakeFolders(const std::string &AFolder) {
  for (size_t slash = AFolder.find('/', 1);; slash = AFolder.find('/', slash + 1)) {
    ::mkdir(AFolder.substr(0, slash).c_str(), 0700);
    if (slash == std::string::npos) break;
  }
}

struct TCacheState {
  bool Loaded = false;
  bool Usable = false;    // answers may be served from Data
  bool Stamped = false;   // Data's stamps are this process's fontconfig's
  bool ExitSave = false;  // the save at exit is registered
  std::string File;       // empty: no cache
  TKDNFontAnswersFile Data;
  unsigned Kept = 0;  // answers kept in this process
  unsigned Unsaved = 0;
};

TCacheState &State() {
  static TCacheState state;
  return state;
}

TCacheState &Loaded() {
  TCacheState &s = State();
  if (s.Loaded) return s;
  s.Loaded = true;
  s.File = CacheFile();
  std::string bytes;
  if (s.File.empty() || !ReadWhole(s.File, bytes) || !KDNFontCacheDecode(bytes.data(), bytes.size(), s.Data)) {
    s.Data = TKDNFontAnswersFile();
    return s;
  }
  bool valid = s.Data.FontconfigVersion == static_cast<uint32_t>(FcGetVersion()) &&
               s.Data.Environment == CurrentEnvironment() && !s.Data.Stamps.empty();
  for (size_t i = 0; valid && i < s.Data.Stamps.size(); ++i) valid = StampOf(s.Data.Stamps[i].Path) == s.Data.Stamps[i];
  if (valid)
    s.Usable = true;
  else
    s.Data = TKDNFontAnswersFile();
  return s;
}

void Save() {
  TCacheState &s = State();
  if (s.File.empty() || s.Unsaved == 0) return;
  s.Unsaved = 0;
  const std::string bytes = KDNFontCacheEncode(s.Data);
  MakeFolders(s.File.substr(0, s.File.rfind('/')));
  try {
    TKDNSafeFile file(UTF8ToString(s.File));
    file.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    file.Commit();
  } catch (const Exception &) {
    // A folder we cannot write to: the process goes without a cache.
  }
}

// Takes the answer into the cache. The file is written at once for the first answers, then at
// each doubling of their number and at the process's end: a document of many characters that only
// fontconfig's fallback faces have writes a growing file a few times, not once a character.
TKDNFontAnswersFile &Keeping() {
  TCacheState &s = Loaded();
  if (!s.Stamped && !s.File.empty()) {
    s.Stamped = true;
    TKDNFontAnswersFile now;
    now.FontconfigVersion = static_cast<uint32_t>(FcGetVersion());
    now.Environment = CurrentEnvironment();
    now.Stamps = CurrentStamps();
    // Answers read from a file whose record differs from what fontconfig reads now are not
    // carried into the new file.
    if (s.Usable && s.Data.Stamps == now.Stamps && s.Data.Environment == now.Environment) {
      now.Families = std::move(s.Data.Families);
      now.Files = std::move(s.Data.Files);
      now.Fallbacks = std::move(s.Data.Fallbacks);
      now.Listed = s.Data.Listed;
      now.Listing = std::move(s.Data.Listing);
    } else {
      s.Usable = false;
    }
    s.Data = std::move(now);
  }
  if (!s.ExitSave) {
    s.ExitSave = true;
    std::atexit(Save);
  }
  return s.Data;
}

void Kept() {
  TCacheState &s = State();
  ++s.Unsaved;
  ++s.Kept;
  if ((s.Kept & (s.Kept - 1)) == 0) Save();
}

}  // namespace

const TKDNFontAnswer *KDNFontCacheFamily(const std::string &AFamily, bool ABold, bool AItalic) {
  TCacheState &s = Loaded();
  if (!s.Usable) return nullptr;
  auto it = s.Data.Families.find({AFamily, static_cast<uint8_t>((ABold ? 1 : 0) | (AItalic ? 2 : 0))});
  return it == s.Data.Families.end() ? nullptr : &it->second;
}

bool KDNFontCacheFallback(char32_t ACode, TKDNFontAnswer &AAnswer) {
  TCacheState &s = Loaded();
  if (!s.Usable) return false;
  const auto &all = s.Data.Fallbacks;
  auto it = std::lower_bound(all.begin(), all.end(), ACode,
                             [](const TKDNFontFallbackAnswer &f, char32_t c) { return f.Code < c; });
  if (it == all.end() || it->Code != ACode) return false;
  AAnswer = TKDNFontAnswer();
  if (it->File != TKDNFontFallbackAnswer::kNoFace) {
    AAnswer.Found = true;
    AAnswer.File = s.Data.Files[it->File];
    AAnswer.Index = it->Index;
  }
  return true;
}

void KDNFontCacheKeepFamily(const std::string &AFamily, bool ABold, bool AItalic, const TKDNFontAnswer &AAnswer) {
  Keeping().Families[{AFamily, static_cast<uint8_t>((ABold ? 1 : 0) | (AItalic ? 2 : 0))}] = AAnswer;
  Kept();
}

void KDNFontCacheKeepFallback(char32_t ACode, const TKDNFontAnswer &AAnswer) {
  TKDNFontAnswersFile &data = Keeping();
  TKDNFontFallbackAnswer f;
  f.Code = ACode;
  if (AAnswer.Found) {
    auto file = std::find(data.Files.begin(), data.Files.end(), AAnswer.File);
    f.File = static_cast<uint32_t>(file - data.Files.begin());
    if (file == data.Files.end()) data.Files.push_back(AAnswer.File);
    f.Index = AAnswer.Index;
  }
  auto it = std::lower_bound(data.Fallbacks.begin(), data.Fallbacks.end(), ACode,
                             [](const TKDNFontFallbackAnswer &a, char32_t c) { return a.Code < c; });
  if (it != data.Fallbacks.end() && it->Code == ACode)
    *it = f;
  else
    data.Fallbacks.insert(it, f);
  Kept();
}

const std::vector<std::string> *KDNFontCacheListing() {
  TCacheState &s = Loaded();
  return s.Usable && s.Data.Listed ? &s.Data.Listing : nullptr;
}

void KDNFontCacheKeepListing(const std::vector<std::string> &AFamilies) {
  TKDNFontAnswersFile &data = Keeping();
  data.Listed = true;
  data.Listing = AFamilies;
  Kept();
}

void KDNFontCacheDrop() {
  TCacheState &s = Loaded();
  s.Usable = false;
  s.Data.Families.clear();
  s.Data.Files.clear();
  s.Data.Fallbacks.clear();
  s.Data.Listed = false;
  s.Data.Listing.clear();
}

}  // namespace kdn
