#include "gdi/KDNFontCache.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "foundation/KDNSafeFile.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

constexpr char kMagic[8] = {'Q', 'V', 'F', 'O', 'N', 'T', 'S', '\n'};
constexpr uint32_t kFormat = 3;
// Far above what a machine's fonts make (a few hundred bytes a request), and a bound on what a
// damaged file can make us read.
constexpr int64_t kMaxFileSize = 16 << 20;
// The header holds what the answers depend on (a few hundred paths at most), not the answers.
constexpr uint32_t kMaxHeader = 1 << 20;
// Magic, format and the header's length.
constexpr size_t kPrefix = sizeof(kMagic) + 4 + 4;
// The answers added after the file was written whole follow its sections, a record each; a
// process reads them all at its start, so that their length is bounded: one that would pass this
// writes the file whole again instead.
constexpr uint64_t kMaxAdded = 256 << 10;
// The kinds of added records: the record's first byte.
enum TAddedKind : uint8_t { kAddedFamily = 1, kAddedFallback = 2, kAddedListing = 3 };

// The sections after the header, in file order.
enum TSectionId : int { kFamilies, kFiles, kFallbacks, kListing, kSections };
constexpr size_t kFallbackSize = 16;

// FNV-1a: tells a damaged record from a whole one.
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
  // A record: its length, its bytes and the checksum of both.
  void Record(const std::string &APayload) {
    const size_t at = FOut.size();
    Text(APayload);
    U64(Checksum(FOut.data() + at, FOut.size() - at));
  }
  void Raw(const std::string &ABytes) { FOut += ABytes; }
  void PutU32(size_t AAt, uint32_t AValue) {
    for (int i = 0; i < 4; ++i) FOut[AAt + i] = static_cast<char>(static_cast<uint8_t>(AValue >> (8 * i)));
  }
  size_t Size() const { return FOut.size(); }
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
  // Bytes led by their length.
  bool Bytes(std::string &AValue) {
    uint32_t n = 0;
    if (!U32(n) || n > FSize - FPos) return false;
    AValue.assign(FData + FPos, n);
    FPos += n;
    return true;
  }
  // A text holds no NUL: every one is a path, a name or a value the system takes as a C string.
  bool Text(std::string &AValue) { return Bytes(AValue) && AValue.find('\0') == std::string::npos; }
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

// Where a section lies in the file, and how many entries it holds.
struct TSection {
  uint64_t Offset = 0;
  uint64_t Length = 0;
  uint32_t Count = 0;
};

// What the header holds beside the answers' sections.
struct THeader {
  uint32_t FontconfigVersion = 0;
  std::vector<TKDNFontAnswersVariable> Environment;
  std::vector<TKDNFontAnswersStamp> Stamps;
  bool Listed = false;
  TSection Sections[kSections];
};

bool ReadHeader(const char *AData, size_t ASize, THeader &AHeader) {
  TReader r(AData, ASize);
  uint32_t n = 0;
  if (!r.U32(AHeader.FontconfigVersion) || !r.U32(n) || n > r.Left()) return false;
  for (uint32_t i = 0; i < n; ++i) {
    TKDNFontAnswersVariable v;
    if (!r.Text(v.Name) || !r.Flag(v.Set) || !r.Text(v.Value) || (!v.Set && !v.Value.empty())) return false;
    AHeader.Environment.push_back(std::move(v));
  }
  if (!r.U32(n) || n > r.Left()) return false;
  for (uint32_t i = 0; i < n; ++i) {
    TKDNFontAnswersStamp s;
    if (!r.Text(s.Path) || !r.Flag(s.Present) || !r.I64(s.Modified) || !r.I64(s.Changed) || !r.I64(s.Size) ||
        !r.U64(s.Inode) || s.Path.empty())
      return false;
    AHeader.Stamps.push_back(std::move(s));
  }
  if (!r.Flag(AHeader.Listed)) return false;
  for (TSection &section : AHeader.Sections)
    if (!r.U64(section.Offset) || !r.U64(section.Length) || !r.U32(section.Count)) return false;
  return r.AtEnd();
}

// The header's sections follow it one after the other within the file (the added answers after
// them); each is large enough for its entries' fixed part. ASectionsEnd: where they end.
bool SectionsFit(const THeader &AHeader, uint64_t AHeaderEnd, uint64_t AFileSize, uint64_t &ASectionsEnd) {
  uint64_t at = AHeaderEnd;
  for (int i = 0; i < kSections; ++i) {
    const TSection &s = AHeader.Sections[i];
    if (s.Offset != at || s.Length > AFileSize - at) return false;
    at += s.Length;
    const uint64_t fixed = i == kFallbacks ? kFallbackSize * uint64_t(s.Count) : 4 * uint64_t(s.Count);
    if (i == kFallbacks ? s.Length != fixed : s.Length < fixed) return false;
    if (i == kListing && s.Count != (AHeader.Listed ? 1u : 0u)) return false;
  }
  ASectionsEnd = at;
  return at <= AFileSize;
}

// A family record's bytes: the request, then fontconfig's answer.
bool ReadFamily(const std::string &APayload, std::string &AFamily, uint8_t &AStyle, TKDNFontAnswer &AAnswer) {
  TReader r(APayload.data(), APayload.size());
  return r.Text(AFamily) && r.Byte(AStyle) && AStyle < 4 && r.Answer(AAnswer) && r.Text(AAnswer.Family) &&
         (AAnswer.Found || AAnswer.Family.empty()) && r.AtEnd();
}

bool ReadListing(const std::string &APayload, std::vector<std::string> &AListing) {
  TReader r(APayload.data(), APayload.size());
  uint32_t n = 0;
  if (!r.U32(n) || n > r.Left() / 4) return false;
  AListing.resize(n);
  for (std::string &family : AListing)
    if (!r.Text(family)) return false;
  return r.AtEnd();
}

// The answers added after the sections, each a record (its length, its bytes, their checksum)
// whose bytes start with its kind.
struct TAdded {
  std::map<std::pair<std::string, uint8_t>, TKDNFontAnswer> Families;
  std::map<char32_t, TKDNFontAnswer> Fallbacks;
  bool Listed = false;
  std::vector<std::string> Listing;
};

// Takes one added record's payload (its kind, then its bytes) into AAdded; false when it is not
// one.
bool TakeAdded(const char *APayload, size_t ASize, TAdded &AAdded) {
  if (ASize == 0) return false;
  const std::string body(APayload + 1, ASize - 1);
  switch (static_cast<uint8_t>(APayload[0])) {
    case kAddedFamily: {
      std::string family;
      uint8_t style = 0;
      TKDNFontAnswer a;
      if (!ReadFamily(body, family, style, a)) return false;
      AAdded.Families[{std::move(family), style}] = std::move(a);
      return true;
    }
    case kAddedFallback: {
      TReader f(body.data(), body.size());
      uint32_t code = 0;
      TKDNFontAnswer a;
      if (!f.U32(code) || code > 0x10FFFF || !f.Answer(a) || !f.AtEnd()) return false;
      AAdded.Fallbacks[static_cast<char32_t>(code)] = std::move(a);
      return true;
    }
    case kAddedListing: {
      std::vector<std::string> listing;
      if (!ReadListing(body, listing)) return false;
      AAdded.Listed = true;
      AAdded.Listing = std::move(listing);
      return true;
    }
    default:
      return false;
  }
}

// Reads added records from AData up to ASize into AAdded; false at the first that is not whole
// (those before it are taken).
bool ReadAdded(const char *AData, size_t ASize, TAdded &AAdded) {
  TReader r(AData, ASize);
  while (!r.AtEnd()) {
    const size_t at = r.Pos();
    std::string payload;
    uint64_t sum = 0;
    if (!r.Bytes(payload) || !r.U64(sum) || sum != Checksum(AData + at, 4 + payload.size()) ||
        !TakeAdded(payload.data(), payload.size(), AAdded))
      return false;
  }
  return true;
}

// Every whole added record from AData up to ASize into AAdded, a damaged one passed over (records
// follow one another by their lengths; the walk ends where a length does not fit).
void SalvageAdded(const char *AData, size_t ASize, TAdded &AAdded) {
  // A record is at least its length, its kind and its checksum.
  for (size_t at = 0; ASize - at >= 13;) {
    TReader r(AData + at, ASize - at);
    uint32_t length = 0;
    r.U32(length);
    if (length == 0 || length > ASize - at - 12) break;
    TReader sum(AData + at + 4 + length, 8);
    uint64_t expected = 0;
    sum.U64(expected);
    TAdded one;
    if (expected == Checksum(AData + at, 4 + uint64_t(length)) && TakeAdded(AData + at + 4, length, one)) {
      for (auto &[key, answer] : one.Families) AAdded.Families[key] = std::move(answer);
      for (auto &[code, answer] : one.Fallbacks) AAdded.Fallbacks[code] = std::move(answer);
      if (one.Listed) {
        AAdded.Listed = true;
        AAdded.Listing = std::move(one.Listing);
      }
    }
    at += 4 + uint64_t(length) + 8;
  }
}

// The key an added record answers, as a number: FNV-1a over its kind and request (a family's
// name and style, a character), so that the added records are found by request without being
// decoded. Records of one key are told apart by decoding them.
uint64_t AddedKey(uint8_t AKind, const char *AName, size_t ALength, uint32_t AValue) {
  uint64_t h = 0xcbf29ce484222325ull;
  const auto mix = [&h](uint8_t AByte) { h = (h ^ AByte) * 0x100000001b3ull; };
  mix(AKind);
  for (size_t i = 0; i < ALength; ++i) mix(static_cast<uint8_t>(AName[i]));
  for (int i = 0; i < 4; ++i) mix(static_cast<uint8_t>(AValue >> (8 * i)));
  return h;
}

// One fallback entry: the character, the file's place and the face's index, then the low half
// of their checksum.
bool ReadFallback(const char *AEntry, size_t AFiles, TKDNFontFallbackAnswer &AFallback) {
  TReader r(AEntry, kFallbackSize);
  uint32_t code = 0, index = 0, check = 0;
  r.U32(code);
  r.U32(AFallback.File);
  r.U32(index);
  r.U32(check);
  AFallback.Code = static_cast<char32_t>(code);
  AFallback.Index = static_cast<Integer>(index);
  return check == static_cast<uint32_t>(Checksum(AEntry, 12)) && code <= 0x10FFFF && index <= 0x7FFFFFFF &&
         (AFallback.File == TKDNFontFallbackAnswer::kNoFace ? index == 0 : AFallback.File < AFiles);
}

}  // namespace

// The file: magic, format, the header's length, the header (fontconfig's version, the
// environment, the stamps, whether the families were listed, where each section lies), the
// checksum of all that; then the sections. The families and the files each start with the offsets
// of their records (from the section's start; families in request order), each record being its
// length, its bytes and their checksum; the fallbacks are entries of a fixed size in character
// order; the listing is one record. So a process reads the header and then only the records its
// requests lead it to, each checked on its own.
std::string KDNFontCacheEncode(const TKDNFontAnswersFile &AData) {
  TWriter sections[kSections];
  uint32_t counts[kSections] = {};
  auto records = [&](int AId, const std::vector<std::string> &APayloads) {
    TWriter &w = sections[AId];
    counts[AId] = static_cast<uint32_t>(APayloads.size());
    for (size_t i = 0; i < APayloads.size(); ++i) w.U32(0);
    for (size_t i = 0; i < APayloads.size(); ++i) {
      w.PutU32(4 * i, static_cast<uint32_t>(w.Size()));
      w.Record(APayloads[i]);
    }
  };
  std::vector<std::string> payloads;
  for (const auto &[key, answer] : AData.Families) {
    TWriter p;
    p.Text(key.first);
    p.Byte(key.second);
    p.Answer(answer);
    p.Text(answer.Family);
    payloads.push_back(std::move(p.Out()));
  }
  records(kFamilies, payloads);
  records(kFiles, AData.Files);
  for (const TKDNFontFallbackAnswer &f : AData.Fallbacks) {
    TWriter e;
    e.U32(static_cast<uint32_t>(f.Code));
    e.U32(f.File);
    e.U32(static_cast<uint32_t>(f.Index));
    e.U32(static_cast<uint32_t>(Checksum(e.Out().data(), 12)));
    sections[kFallbacks].Raw(e.Out());
  }
  counts[kFallbacks] = static_cast<uint32_t>(AData.Fallbacks.size());
  if (AData.Listed) {
    TWriter p;
    p.U32(static_cast<uint32_t>(AData.Listing.size()));
    for (const std::string &family : AData.Listing) p.Text(family);
    records(kListing, {p.Out()});
  }

  TWriter h;
  h.U32(AData.FontconfigVersion);
  h.U32(static_cast<uint32_t>(AData.Environment.size()));
  for (const TKDNFontAnswersVariable &v : AData.Environment) {
    h.Text(v.Name);
    h.Byte(v.Set ? 1 : 0);
    h.Text(v.Value);
  }
  h.U32(static_cast<uint32_t>(AData.Stamps.size()));
  for (const TKDNFontAnswersStamp &s : AData.Stamps) {
    h.Text(s.Path);
    h.Byte(s.Present ? 1 : 0);
    h.U64(static_cast<uint64_t>(s.Modified));
    h.U64(static_cast<uint64_t>(s.Changed));
    h.U64(static_cast<uint64_t>(s.Size));
    h.U64(s.Inode);
  }
  h.Byte(AData.Listed ? 1 : 0);
  const size_t headerSize = h.Size() + kSections * 20;
  uint64_t at = kPrefix + headerSize + 8;
  for (int i = 0; i < kSections; ++i) {
    h.U64(at);
    h.U64(sections[i].Size());
    h.U32(counts[i]);
    at += sections[i].Size();
  }
  TWriter w;
  for (char c : kMagic) w.Byte(static_cast<uint8_t>(c));
  w.U32(kFormat);
  w.U32(static_cast<uint32_t>(h.Size()));
  w.Raw(h.Out());
  w.U64(Checksum(w.Out().data(), w.Size()));
  for (TWriter &section : sections) w.Raw(section.Out());
  return std::move(w.Out());
}

namespace {

// The added records of answers, as ReadAdded reads them.
void AddFamilyRecord(TWriter &AOut, const std::pair<std::string, uint8_t> &AKey, const TKDNFontAnswer &AAnswer) {
  TWriter p;
  p.Byte(kAddedFamily);
  p.Text(AKey.first);
  p.Byte(AKey.second);
  p.Answer(AAnswer);
  p.Text(AAnswer.Family);
  AOut.Record(p.Out());
}

void AddFallbackRecord(TWriter &AOut, char32_t ACode, const TKDNFontAnswer &AAnswer) {
  TWriter p;
  p.Byte(kAddedFallback);
  p.U32(static_cast<uint32_t>(ACode));
  p.Answer(AAnswer);
  AOut.Record(p.Out());
}

void AddListingRecord(TWriter &AOut, const std::vector<std::string> &AListing) {
  TWriter p;
  p.Byte(kAddedListing);
  p.U32(static_cast<uint32_t>(AListing.size()));
  for (const std::string &family : AListing) p.Text(family);
  AOut.Record(p.Out());
}

// The header of a file's first bytes; false for anything but a whole, undamaged header of this
// format. AHeaderEnd: where the sections start; ASectionsEnd: where they end.
bool ReadPrefix(const char *AData, size_t ASize, uint64_t AFileSize, THeader &AHeader, uint64_t &AHeaderEnd,
                uint64_t &ASectionsEnd) {
  if (ASize < kPrefix || std::memcmp(AData, kMagic, sizeof(kMagic)) != 0) return false;
  TReader r(AData + sizeof(kMagic), ASize - sizeof(kMagic));
  uint32_t format = 0, length = 0;
  if (!r.U32(format) || format != kFormat || !r.U32(length) || length > kMaxHeader) return false;
  if (ASize < kPrefix + length + 8) return false;
  TReader sum(AData + kPrefix + length, 8);
  uint64_t stored = 0;
  sum.U64(stored);
  if (stored != Checksum(AData, kPrefix + length) || !ReadHeader(AData + kPrefix, length, AHeader)) return false;
  AHeaderEnd = kPrefix + length + 8;
  return SectionsFit(AHeader, AHeaderEnd, AFileSize, ASectionsEnd);
}

// The record at a section's offset table entry AIndex, checked; false when it is not whole.
bool RecordIn(const char *ASection, const TSection &AInfo, uint32_t AIndex, uint64_t AExpected, std::string &APayload,
              uint64_t &AEnd) {
  TReader offsets(ASection + 4 * uint64_t(AIndex), 4);
  uint32_t offset = 0;
  offsets.U32(offset);
  if (offset != AExpected || offset > AInfo.Length || AInfo.Length - offset < 12) return false;
  TReader r(ASection + offset, AInfo.Length - offset);
  uint64_t sum = 0;
  if (!r.Bytes(APayload) || !r.U64(sum) || sum != Checksum(ASection + offset, 4 + APayload.size())) return false;
  AEnd = offset + 4 + APayload.size() + 8;
  return true;
}

}  // namespace

namespace {

std::vector<TKDNFontFallbackAnswer>::iterator FindFallback(TKDNFontAnswersFile &AData, char32_t ACode) {
  return std::lower_bound(AData.Fallbacks.begin(), AData.Fallbacks.end(), ACode,
                          [](const TKDNFontFallbackAnswer &a, char32_t c) { return a.Code < c; });
}

void PutFallback(TKDNFontAnswersFile &AData, char32_t ACode, const TKDNFontAnswer &AAnswer) {
  TKDNFontFallbackAnswer f;
  f.Code = ACode;
  if (AAnswer.Found) {
    auto file = std::find(AData.Files.begin(), AData.Files.end(), AAnswer.File);
    f.File = static_cast<uint32_t>(file - AData.Files.begin());
    if (file == AData.Files.end()) AData.Files.push_back(AAnswer.File);
    f.Index = AAnswer.Index;
  }
  auto it = FindFallback(AData, ACode);
  if (it != AData.Fallbacks.end() && it->Code == ACode)
    *it = f;
  else
    AData.Fallbacks.insert(it, f);
}

// Puts the answers of AAnswers (by character) into AData's fallbacks in one pass, in place of
// those AData has for the same characters when AReplace, else only where it has none.
void MergeFallbacks(TKDNFontAnswersFile &AData, const std::map<char32_t, TKDNFontAnswer> &AAnswers, bool AReplace) {
  if (AAnswers.empty()) return;
  std::unordered_map<std::string, uint32_t> files;
  for (size_t i = 0; i < AData.Files.size(); ++i) files.emplace(AData.Files[i], static_cast<uint32_t>(i));
  auto entry = [&](char32_t ACode, const TKDNFontAnswer &AAnswer) {
    TKDNFontFallbackAnswer f;
    f.Code = ACode;
    if (AAnswer.Found) {
      auto [it, added] = files.emplace(AAnswer.File, static_cast<uint32_t>(AData.Files.size()));
      if (added) AData.Files.push_back(AAnswer.File);
      f.File = it->second;
      f.Index = AAnswer.Index;
    }
    return f;
  };
  std::vector<TKDNFontFallbackAnswer> merged;
  merged.reserve(AData.Fallbacks.size() + AAnswers.size());
  auto old = AData.Fallbacks.begin();
  for (const auto &[code, answer] : AAnswers) {
    while (old != AData.Fallbacks.end() && old->Code < code) merged.push_back(*old++);
    const bool has = old != AData.Fallbacks.end() && old->Code == code;
    merged.push_back(has && !AReplace ? *old : entry(code, answer));
    if (has) ++old;
  }
  merged.insert(merged.end(), old, AData.Fallbacks.end());
  AData.Fallbacks = std::move(merged);
}

}  // namespace

bool KDNFontCacheDecode(const void *ABytes, size_t ASize, TKDNFontAnswersFile &AData) {
  AData = TKDNFontAnswersFile();
  const auto *data = static_cast<const char *>(ABytes);
  THeader header;
  uint64_t at = 0, sectionsEnd = 0;
  if (!data || !ReadPrefix(data, ASize, ASize, header, at, sectionsEnd)) return false;
  TKDNFontAnswersFile d;
  d.FontconfigVersion = header.FontconfigVersion;
  d.Environment = std::move(header.Environment);
  d.Stamps = std::move(header.Stamps);
  d.Listed = header.Listed;
  // Every record where the one before it ends, so that no byte of the file goes unchecked.
  auto walk = [&](int AId, auto ATake) {
    const TSection &s = header.Sections[AId];
    const char *section = data + s.Offset;
    uint64_t expected = 4 * uint64_t(s.Count);
    std::string payload;
    for (uint32_t i = 0; i < s.Count; ++i)
      if (!RecordIn(section, s, i, expected, payload, expected) || !ATake(payload)) return false;
    return expected == s.Length;
  };
  const bool families = walk(kFamilies, [&](const std::string &APayload) {
    std::string family;
    uint8_t style = 0;
    TKDNFontAnswer a;
    if (!ReadFamily(APayload, family, style, a)) return false;
    std::pair<std::string, uint8_t> key(std::move(family), style);
    // Strictly ascending, as the writer's map leaves them: each request once, found by halving.
    if (!d.Families.empty() && !(std::prev(d.Families.end())->first < key)) return false;
    d.Families.emplace_hint(d.Families.end(), std::move(key), std::move(a));
    return true;
  });
  if (!families) return false;
  const bool files = walk(kFiles, [&](const std::string &APayload) {
    if (APayload.empty() || APayload.find('\0') != std::string::npos) return false;
    d.Files.push_back(APayload);
    return true;
  });
  if (!files) return false;
  const TSection &fallbacks = header.Sections[kFallbacks];
  d.Fallbacks.reserve(fallbacks.Count);
  for (uint32_t i = 0; i < fallbacks.Count; ++i) {
    TKDNFontFallbackAnswer f;
    if (!ReadFallback(data + fallbacks.Offset + kFallbackSize * i, d.Files.size(), f) ||
        (!d.Fallbacks.empty() && f.Code <= d.Fallbacks.back().Code))
      return false;
    d.Fallbacks.push_back(f);
  }
  if (header.Listed && !walk(kListing, [&](const std::string &APayload) { return ReadListing(APayload, d.Listing); }))
    return false;
  // The answers added since, each in place of the one it answers again.
  TAdded added;
  if (!ReadAdded(data + sectionsEnd, ASize - sectionsEnd, added)) return false;
  for (auto &[key, answer] : added.Families) d.Families[key] = std::move(answer);
  MergeFallbacks(d, added.Fallbacks, true);
  if (added.Listed) {
    d.Listed = true;
    d.Listing = std::move(added.Listing);
  }
  AData = std::move(d);
  return true;
}

namespace {

// A cache file opened for looking answers up: the header read and checked at once, each answer
// taken from the file's bytes when asked for, by halving the section's sorted entries, and checked on its
// own. A record that is not whole is no answer (fontconfig is asked instead). The answers added
// after the sections are looked up alike: at the first request their bytes are read and each
// record's request indexed, none decoded; a request then decodes and checks the records of its
// own key alone, the newest whole one answering. They are asked before the sections' (they answer
// again what a damaged record of the sections could not). The file (bounded) is read whole at the
// first request, in one read, not mapped: one that another program cuts short or changes under us
// cannot touch what was read, and no probe costs a system call.
class TCacheView {
 public:
  TCacheView() = default;
  ~TCacheView() { Close(); }
  TCacheView(const TCacheView &) = delete;
  TCacheView &operator=(const TCacheView &) = delete;

  bool Open(const std::string &APath) {
    Close();
    const int fd = ::open(APath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= kMaxFileSize;
    if (read) {
      // The whole file in one read: a probe of the halving then costs no system call.
      // Not cleared first: the read fills every byte, and clearing a large file's worth would cost
      // as much again.
      FLength = static_cast<size_t>(st.st_size);
      FBytes = std::make_unique_for_overwrite<char[]>(FLength);
      size_t done = 0;
      while (read && done < FLength) {
        const ssize_t n = ::pread(fd, FBytes.get() + done, FLength - done, static_cast<off_t>(done));
        read = n > 0;
        if (read) done += static_cast<size_t>(n);
      }
    }
    ::close(fd);
    if (!read) return Fail();
    FOpen = true;
    FSize = FLength;
    FDevice = st.st_dev;
    FInode = st.st_ino;
    uint64_t end = 0;
    if (!ReadPrefix(FBytes.get(), FLength, FSize, FHeader, end, FSectionsEnd)) return Fail();
    // Added answers beyond the bound are left to the next whole write.
    FAddedInBound = FSize - FSectionsEnd <= kMaxAdded;
    return true;
  }
  const THeader &Header() const { return FHeader; }

  // Adds ARecords (added records) at the end of the file, in one write, when the file at APath is
  // still the one read and the added answers stay within their bound; false when they are not
  // written (the caller writes the file whole instead).
  bool Add(const std::string &APath, const std::string &ARecords) {
    // Added to only when every added record is whole: a damaged one goes with a whole write.
    TAdded all;
    if (!FOpen || !AddedRead() || !ReadAdded(FAddedBytes.data(), FAddedBytes.size(), all)) return false;
    const int fd = ::open(APath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool done = ::fstat(fd, &st) == 0 && st.st_dev == FDevice && st.st_ino == FInode &&
                static_cast<uint64_t>(st.st_size) >= FSectionsEnd &&
                static_cast<uint64_t>(st.st_size) - FSectionsEnd + ARecords.size() <= kMaxAdded;
    // One write: another process adding at the same time adds before or after, not between.
    if (done) done = ::write(fd, ARecords.data(), ARecords.size()) == static_cast<ssize_t>(ARecords.size());
    ::close(fd);
    return done;
  }

  bool Family(const std::string &AFamily, uint8_t AStyle, TKDNFontAnswer &AAnswer) {
    const std::pair<std::string, uint8_t> key(AFamily, AStyle);
    TAdded added;
    if (FindAdded(AddedKey(kAddedFamily, AFamily.data(), AFamily.size(), AStyle), added, [&] {
          auto it = added.Families.find(key);
          if (it == added.Families.end()) return false;
          AAnswer = it->second;
          return true;
        }))
      return true;
    const TSection &s = FHeader.Sections[kFamilies];
    std::string payload, family;
    uint8_t style = 0;
    TKDNFontAnswer a;
    const auto at = [&](uint32_t AIndex) {
      if (!RecordAt(s, AIndex, payload) || !ReadFamily(payload, family, style, a)) return 0;
      const std::pair<std::string, uint8_t> found(family, style);
      return found == key ? 2 : (found < key ? -1 : 1);
    };
    return Halve(s.Count, at) && (AAnswer = std::move(a), true);
  }

  bool Fallback(char32_t ACode, TKDNFontAnswer &AAnswer) {
    TAdded added;
    if (FindAdded(AddedKey(kAddedFallback, nullptr, 0, static_cast<uint32_t>(ACode)), added, [&] {
          auto it = added.Fallbacks.find(ACode);
          if (it == added.Fallbacks.end()) return false;
          AAnswer = it->second;
          return true;
        }))
      return true;
    const TSection &s = FHeader.Sections[kFallbacks];
    const uint32_t files = FHeader.Sections[kFiles].Count;
    std::string entry;
    TKDNFontFallbackAnswer f;
    const auto at = [&](uint32_t AIndex) {
      if (!Read(s.Offset + kFallbackSize * AIndex, kFallbackSize, entry) || !ReadFallback(entry.data(), files, f))
        return 0;
      return f.Code == ACode ? 2 : (f.Code < ACode ? -1 : 1);
    };
    if (!Halve(s.Count, at)) return false;
    AAnswer = TKDNFontAnswer();
    if (f.File == TKDNFontFallbackAnswer::kNoFace) return true;
    std::string file;
    if (!RecordAt(FHeader.Sections[kFiles], f.File, file) || file.empty() || file.find('\0') != std::string::npos)
      return false;
    AAnswer.Found = true;
    AAnswer.File = std::move(file);
    AAnswer.Index = f.Index;
    return true;
  }

  bool Listing(std::vector<std::string> &AListing) {
    TAdded added;
    if (FindAdded(AddedKey(kAddedListing, nullptr, 0, 0), added, [&] {
          if (!added.Listed) return false;
          AListing = std::move(added.Listing);
          return true;
        }))
      return true;
    std::string payload;
    return FHeader.Listed && RecordAt(FHeader.Sections[kListing], 0, payload) && ReadListing(payload, AListing);
  }

  // Every answer of a damaged file that is whole, one by one, into AOut (which keeps what it holds
  // for a request the file has no whole answer for).
  template <class FPut>
  void Salvage(TKDNFontAnswersFile &AOut, FPut APutFallback) {
    TAdded added;
    if (AddedRead()) SalvageAdded(FAddedBytes.data(), FAddedBytes.size(), added);
    for (const auto &[key, answer] : added.Families) AOut.Families.try_emplace(key, answer);
    for (const auto &[code, answer] : added.Fallbacks) APutFallback(AOut, code, answer);
    if (!AOut.Listed && added.Listed) {
      AOut.Listed = true;
      AOut.Listing = added.Listing;
    }
    const TSection &families = FHeader.Sections[kFamilies];
    std::string payload, family;
    for (uint32_t i = 0; i < families.Count; ++i) {
      uint8_t style = 0;
      TKDNFontAnswer a;
      if (RecordAt(families, i, payload) && ReadFamily(payload, family, style, a))
        AOut.Families.try_emplace({family, style}, std::move(a));
    }
    const TSection &fallbacks = FHeader.Sections[kFallbacks];
    for (uint32_t i = 0; i < fallbacks.Count; ++i) {
      TKDNFontFallbackAnswer f;
      TKDNFontAnswer a;
      if (!Read(fallbacks.Offset + kFallbackSize * i, kFallbackSize, payload) ||
          !ReadFallback(payload.data(), FHeader.Sections[kFiles].Count, f))
        continue;
      if (f.File != TKDNFontFallbackAnswer::kNoFace) {
        if (!RecordAt(FHeader.Sections[kFiles], f.File, a.File) || a.File.empty() ||
            a.File.find('\0') != std::string::npos)
          continue;
        a.Found = true;
        a.Index = f.Index;
      }
      APutFallback(AOut, f.Code, a);
    }
    if (!AOut.Listed && Listing(AOut.Listing)) AOut.Listed = true;
  }

 private:
  bool FOpen = false;
  // The file as it was read.
  std::unique_ptr<char[]> FBytes;
  size_t FLength = 0;
  uint64_t FSize = 0;
  dev_t FDevice = 0;
  ino_t FInode = 0;
  THeader FHeader;
  uint64_t FSectionsEnd = 0;
  // The added records: their bytes, read at the first request, and where each lies by its key.
  struct TAddedEntry {
    uint64_t Key;
    uint32_t At;  // the record's first byte in FAddedBytes
    bool operator<(const TAddedEntry &AOther) const { return Key != AOther.Key ? Key < AOther.Key : At < AOther.At; }
  };
  bool FAddedInBound = false;
  bool FAddedLoaded = false;
  bool FAddedOk = false;
  std::string FAddedBytes;
  std::vector<TAddedEntry> FAddedIndex;

  // Reads the added records' bytes and indexes each by its key, once; false when there are none
  // to use (beyond the bound, or unreadable). The walk stops where a record's length does not fit.
  bool AddedRead() {
    if (FAddedLoaded) return FAddedOk;
    FAddedLoaded = true;
    if (!FOpen || !FAddedInBound || !Read(FSectionsEnd, FSize - FSectionsEnd, FAddedBytes)) return false;
    const char *data = FAddedBytes.data();
    const size_t size = FAddedBytes.size();
    // A record is at least its length, its kind and its checksum.
    for (size_t at = 0; size - at >= 13;) {
      TReader r(data + at, size - at);
      uint32_t length = 0;
      r.U32(length);
      if (length == 0 || length > size - at - 12) break;
      const char *payload = data + at + 4;
      TReader body(payload + 1, length - 1);
      uint32_t n = 0, code = 0;
      switch (static_cast<uint8_t>(payload[0])) {
        case kAddedFamily:
          // The name's length, the name, the style.
          if (body.U32(n) && n < body.Left())
            FAddedIndex.push_back({AddedKey(kAddedFamily, payload + 5, n, static_cast<uint8_t>(payload[5 + n])),
                                   static_cast<uint32_t>(at)});
          break;
        case kAddedFallback:
          if (body.U32(code))
            FAddedIndex.push_back({AddedKey(kAddedFallback, nullptr, 0, code), static_cast<uint32_t>(at)});
          break;
        case kAddedListing:
          FAddedIndex.push_back({AddedKey(kAddedListing, nullptr, 0, 0), static_cast<uint32_t>(at)});
          break;
        default:
          break;
      }
      at += 4 + uint64_t(length) + 8;
    }
    std::sort(FAddedIndex.begin(), FAddedIndex.end());
    FAddedOk = true;
    return true;
  }
  // The records of AKey, newest first, each checked and decoded into AAdded (cleared before each)
  // until AFound takes one.
  template <class F>
  bool FindAdded(uint64_t AKey, TAdded &AAdded, F AFound) {
    if (!AddedRead()) return false;
    auto first = std::lower_bound(FAddedIndex.begin(), FAddedIndex.end(), TAddedEntry{AKey, 0});
    auto last = std::upper_bound(first, FAddedIndex.end(), TAddedEntry{AKey, UINT32_MAX});
    const char *data = FAddedBytes.data();
    for (auto it = last; it != first;) {
      --it;
      TReader r(data + it->At, FAddedBytes.size() - it->At);
      uint32_t length = 0;
      uint64_t sum = 0;
      r.U32(length);
      TReader tail(data + it->At + 4 + length, 8);
      tail.U64(sum);
      AAdded = TAdded();
      if (sum == Checksum(data + it->At, 4 + uint64_t(length)) && TakeAdded(data + it->At + 4, length, AAdded) &&
          AFound())
        return true;
    }
    return false;
  }

  bool Fail() {
    Close();
    return false;
  }
  // Halving over ACount sorted entries; AAt(i) tells entry i below the key (-1), above it (1),
  // the key (2), or damaged (0). A damaged entry is passed over for the next whole one above it,
  // so that it only costs the requests that need it. True when the key was found (AAt's state is
  // then the key's).
  template <class F>
  static bool Halve(uint32_t ACount, F AAt) {
    uint32_t low = 0, high = ACount;
    while (low < high) {
      const uint32_t mid = low + (high - low) / 2;
      uint32_t probe = mid;
      int order = AAt(probe);
      while (order == 0 && ++probe < high) order = AAt(probe);
      if (order == 2) return true;
      if (order < 0)
        low = probe + 1;
      else
        high = mid;
    }
    return false;
  }
  void Close() {
    FOpen = false;
    FBytes.reset();
    FLength = 0;
    FSize = 0;
    FHeader = THeader();
    FAddedInBound = FAddedLoaded = FAddedOk = false;
    FAddedBytes.clear();
    FAddedIndex.clear();
  }
  bool Read(uint64_t AOffset, uint64_t ALength, std::string &AOut) {
    if (!FOpen || AOffset > FSize || ALength > FSize - AOffset) return false;
    AOut.assign(FBytes.get() + AOffset, ALength);
    return true;
  }
  // The record that the section's offset table names at AIndex, checked.
  bool RecordAt(const TSection &ASection, uint32_t AIndex, std::string &APayload) {
    std::string bytes;
    if (AIndex >= ASection.Count || !Read(ASection.Offset + 4 * uint64_t(AIndex), 4, bytes)) return false;
    TReader offset(bytes.data(), 4);
    uint32_t at = 0, length = 0;
    offset.U32(at);
    if (at < 4 * uint64_t(ASection.Count) || at > ASection.Length || ASection.Length - at < 12 ||
        !Read(ASection.Offset + at, 4, bytes))
      return false;
    TReader size(bytes.data(), 4);
    size.U32(length);
    if (length > ASection.Length - at - 12 || !Read(ASection.Offset + at, 4 + uint64_t(length) + 8, bytes))
      return false;
    TReader r(bytes.data(), bytes.size());
    uint64_t sum = 0;
    if (!r.Bytes(APayload) || !r.U64(sum) || sum != Checksum(bytes.data(), 4 + length)) return false;
    return true;
  }
};

}  // namespace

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

struct TCacheState {
  bool Loaded = false;
  bool Usable = false;    // answers may be served from View and Data
  bool Stamped = false;   // Data's stamps are this process's fontconfig's
  bool Adding = false;    // the file on disk is of this process's fontconfig: new answers are added to it
  bool ExitSave = false;  // the save at exit is registered
  std::string File;       // empty: no cache
  // The file as the first request found it; answers are looked up in it.
  TCacheView View;
  // The answers this process used: those read from View and those fontconfig gave.
  TKDNFontAnswersFile Data;
  // What fontconfig answered in this process, to be saved.
  std::vector<std::pair<std::string, uint8_t>> NewFamilies;
  std::map<char32_t, TKDNFontAnswer> NewFallbacks;
  bool NewListing = false;
  unsigned Unsaved = 0;
};

TCacheState &State() {
  static TCacheState state;
  return state;
}

// The header alone is read and checked here, whatever the number of answers the file holds.
TCacheState &Loaded() {
  TCacheState &s = State();
  if (s.Loaded) return s;
  s.Loaded = true;
  s.File = CacheFile();
  if (s.File.empty() || !s.View.Open(s.File)) return s;
  const THeader &h = s.View.Header();
  bool valid = h.FontconfigVersion == static_cast<uint32_t>(FcGetVersion()) && h.Environment == CurrentEnvironment() &&
               !h.Stamps.empty();
  for (size_t i = 0; valid && i < h.Stamps.size(); ++i) valid = StampOf(h.Stamps[i].Path) == h.Stamps[i];
  s.Usable = valid;
  return s;
}

uint8_t StyleOf(bool ABold, bool AItalic) {
  return static_cast<uint8_t>((ABold ? 1 : 0) | (AItalic ? 2 : 0));
}

TKDNFontAnswer FallbackAnswer(const TKDNFontAnswersFile &AData, const TKDNFontFallbackAnswer &AFallback) {
  TKDNFontAnswer a;
  if (AFallback.File != TKDNFontFallbackAnswer::kNoFace) {
    a.Found = true;
    a.File = AData.Files[AFallback.File];
    a.Index = AFallback.Index;
  }
  return a;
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

// The file whole: this process's answers, and where the file on disk is of the same fontconfig,
// every answer it holds that this process did not give anew (another process may have added to
// it since it was read).
std::string WholeFile(TCacheState &s) {
  TKDNFontAnswersFile out = s.Data;
  if (s.Adding) {
    std::string bytes;
    TKDNFontAnswersFile old;
    if (ReadWhole(s.File, bytes) && KDNFontCacheDecode(bytes.data(), bytes.size(), old) &&
        old.FontconfigVersion == out.FontconfigVersion && old.Stamps == out.Stamps &&
        old.Environment == out.Environment) {
      for (auto &[key, answer] : old.Families) out.Families.try_emplace(key, std::move(answer));
      std::map<char32_t, TKDNFontAnswer> fallbacks;
      for (const TKDNFontFallbackAnswer &f : old.Fallbacks) fallbacks.emplace(f.Code, FallbackAnswer(old, f));
      MergeFallbacks(out, fallbacks, false);
      if (!out.Listed && old.Listed) {
        out.Listed = true;
        out.Listing = std::move(old.Listing);
      }
    } else {
      // A damaged file: its answers that are whole stay too.
      s.View.Salvage(out, [](TKDNFontAnswersFile &AOut, char32_t ACode, const TKDNFontAnswer &AAnswer) {
        auto it = FindFallback(AOut, ACode);
        if (it == AOut.Fallbacks.end() || it->Code != ACode) PutFallback(AOut, ACode, AAnswer);
      });
    }
  }
  return KDNFontCacheEncode(out);
}

// Saves what fontconfig answered in this process, once, as the process ends: added at the end of
// the file when the file is of this process's fontconfig and its added answers stay within their
// bound, so that adding costs what is added, not what the file holds; else the file is written
// whole (a first file, one of other fonts or settings, one damaged, or one whose added answers
// reached their bound).
void Save() {
  TCacheState &s = State();
  if (s.File.empty() || s.Unsaved == 0) return;
  s.Unsaved = 0;
  if (s.Adding) {
    TWriter added;
    for (const auto &key : s.NewFamilies)
      if (auto it = s.Data.Families.find(key); it != s.Data.Families.end()) AddFamilyRecord(added, key, it->second);
    for (const auto &[code, answer] : s.NewFallbacks) AddFallbackRecord(added, code, answer);
    if (s.NewListing && s.Data.Listed) AddListingRecord(added, s.Data.Listing);
    if (s.View.Add(s.File, added.Out())) return;
  }
  const std::string bytes = WholeFile(s);
  MakeFolders(s.File.substr(0, s.File.rfind('/')));
  try {
    TKDNSafeFile file(UTF8ToString(s.File));
    file.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    file.Commit();
  } catch (const Exception &) {
    // A folder we cannot write to: the process goes without a cache.
  }
}

// Takes the answer into the cache, saved as the process ends. fontconfig has started: what the
// answers depend on is recorded now; when the file records the same, its answers stay usable and
// the new ones are added to it.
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
    const THeader &h = s.View.Header();
    if (s.Usable && h.Stamps == now.Stamps && h.Environment == now.Environment &&
        h.FontconfigVersion == now.FontconfigVersion) {
      s.Adding = true;
      s.Data.FontconfigVersion = now.FontconfigVersion;
      s.Data.Environment = std::move(now.Environment);
      s.Data.Stamps = std::move(now.Stamps);
    } else {
      s.Usable = false;
      s.Data = std::move(now);
    }
  }
  if (!s.ExitSave) {
    s.ExitSave = true;
    std::atexit(Save);
  }
  return s.Data;
}

}  // namespace

const TKDNFontAnswer *KDNFontCacheFamily(const std::string &AFamily, bool ABold, bool AItalic) {
  TCacheState &s = Loaded();
  if (!s.Usable) return nullptr;
  const std::pair<std::string, uint8_t> key(AFamily, StyleOf(ABold, AItalic));
  auto it = s.Data.Families.find(key);
  if (it != s.Data.Families.end()) return &it->second;
  TKDNFontAnswer answer;
  if (!s.View.Family(AFamily, key.second, answer)) return nullptr;
  return &s.Data.Families.emplace(key, std::move(answer)).first->second;
}

bool KDNFontCacheFallback(char32_t ACode, TKDNFontAnswer &AAnswer) {
  TCacheState &s = Loaded();
  if (!s.Usable) return false;
  auto it = FindFallback(s.Data, ACode);
  if (it != s.Data.Fallbacks.end() && it->Code == ACode) {
    AAnswer = FallbackAnswer(s.Data, *it);
    return true;
  }
  if (!s.View.Fallback(ACode, AAnswer)) return false;
  PutFallback(s.Data, ACode, AAnswer);
  return true;
}

void KDNFontCacheKeepFamily(const std::string &AFamily, bool ABold, bool AItalic, const TKDNFontAnswer &AAnswer) {
  TCacheState &s = State();
  const std::pair<std::string, uint8_t> key(AFamily, StyleOf(ABold, AItalic));
  Keeping().Families[key] = AAnswer;
  s.NewFamilies.push_back(key);
  ++s.Unsaved;
}

void KDNFontCacheKeepFallback(char32_t ACode, const TKDNFontAnswer &AAnswer) {
  TCacheState &s = State();
  PutFallback(Keeping(), ACode, AAnswer);
  s.NewFallbacks[ACode] = AAnswer;
  ++s.Unsaved;
}

const std::vector<std::string> *KDNFontCacheListing() {
  TCacheState &s = Loaded();
  if (!s.Usable) return nullptr;
  if (!s.Data.Listed) {
    std::vector<std::string> listing;
    if (!s.View.Listing(listing)) return nullptr;
    s.Data.Listed = true;
    s.Data.Listing = std::move(listing);
  }
  return s.Data.Listed ? &s.Data.Listing : nullptr;
}

void KDNFontCacheKeepListing(const std::vector<std::string> &AFamilies) {
  TCacheState &s = State();
  TKDNFontAnswersFile &data = Keeping();
  data.Listed = true;
  data.Listing = AFamilies;
  s.NewListing = true;
  ++s.Unsaved;
}

void KDNFontCacheDrop() {
  TCacheState &s = Loaded();
  s.Usable = false;
  // The file is written whole, with what fontconfig answers from now on.
  s.Adding = false;
  s.Data.Families.clear();
  s.Data.Files.clear();
  s.Data.Fallbacks.clear();
  s.Data.Listed = false;
  s.Data.Listing.clear();
}

}  // namespace kdn
