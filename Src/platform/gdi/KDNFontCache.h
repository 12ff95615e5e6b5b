#pragma once
// What fontconfig answered for the font layer's requests, kept on disk between processes, so that
// a short process (one conversion) whose requests were all answered before never starts fontconfig:
// its start (reading its configuration and mapping its caches) costs more than the rest of a small
// conversion's font work.
//
// One file per program under $XDG_CACHE_HOME/quorvel (else $HOME/.cache/quorvel). With the answers
// it holds what they depend on: fontconfig's version, the environment variables that steer it, and
// every configuration file, font folder and fontconfig cache folder it reads, each with its times
// and size or as absent. The first request of a process reads the file and looks at each of those
// paths again: any difference and no answer of it is used. A process reads the file (bounded) in
// one read, checks its header, and then decodes only the answers it asks for, each found by
// halving and checked on its own, so that a start costs little more however many answers earlier
// processes kept, and a look-up no system call. What fontconfig answered in a
// process is saved once, as it ends, added at the end of the file (a bounded tail of added answers,
// read whole at a start), so that adding costs what is added; the file is written whole when it
// is new, stale or damaged, or when its added answers reach their bound. A file that cannot be
// written (no home, a read-only folder) only means no cache; a damaged header, or a damaged answer,
// is not used, and fontconfig's answer is kept instead.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "rtl/Types.h"

namespace kdn {

// fontconfig's answer to one request: the face's file and index and, for a family request, the
// family of that face (the caller decides whether that family is the one it asked for). Found is
// false when fontconfig had no face at all.
struct TKDNFontAnswer {
  bool Found = false;
  std::string File;
  Integer Index = 0;
  std::string Family;
  bool operator==(const TKDNFontAnswer &) const = default;
};

// The state of one path fontconfig reads, as stat tells it.
struct TKDNFontAnswersStamp {
  std::string Path;
  bool Present = false;
  int64_t Modified = 0;  // nanoseconds
  int64_t Changed = 0;   // nanoseconds (the inode's change time, which no tool sets back)
  int64_t Size = 0;
  uint64_t Inode = 0;
  bool operator==(const TKDNFontAnswersStamp &) const = default;
};

// An environment variable: its name, whether it is set, its value.
struct TKDNFontAnswersVariable {
  std::string Name;
  bool Set = false;
  std::string Value;
  bool operator==(const TKDNFontAnswersVariable &) const = default;
};

// The fallback face of a character: its file as a place in the file's list of font files (a
// document of many characters that only one face has names that face once), kNoFace for none.
struct TKDNFontFallbackAnswer {
  static constexpr uint32_t kNoFace = 0xFFFFFFFF;
  char32_t Code = 0;
  uint32_t File = kNoFace;
  Integer Index = 0;
  bool operator==(const TKDNFontFallbackAnswer &) const = default;
};

// Everything one cache file holds.
struct TKDNFontAnswersFile {
  uint32_t FontconfigVersion = 0;
  std::vector<TKDNFontAnswersVariable> Environment;
  std::vector<TKDNFontAnswersStamp> Stamps;
  // By family as asked (UTF-8) and style (bit 0 bold, bit 1 italic).
  std::map<std::pair<std::string, uint8_t>, TKDNFontAnswer> Families;
  // The font files the fallback answers name.
  std::vector<std::string> Files;
  // By character, ascending, each once: the face fontconfig finds for a character no preferred
  // face has.
  std::vector<TKDNFontFallbackAnswer> Fallbacks;
  // The family of every installed face, as fontconfig lists them, once listed.
  bool Listed = false;
  std::vector<std::string> Listing;
  bool operator==(const TKDNFontAnswersFile &) const = default;
};

// The bytes of a cache file holding AData.
std::string KDNFontCacheEncode(const TKDNFontAnswersFile &AData);
// Reads the bytes of a whole cache file, its added answers in place of those they answer again
// (as a process does before writing it whole again): false, with
// AData cleared, for anything but a whole, undamaged file of this format. Bounded by ASize in time
// and memory.
bool KDNFontCacheDecode(const void *ABytes, size_t ASize, TKDNFontAnswersFile &AData);

// The cached answer for a family request; nullptr when fontconfig must be asked (no valid cache,
// or the request is new). The pointer is good until the next call of this unit.
const TKDNFontAnswer *KDNFontCacheFamily(const std::string &AFamily, bool ABold, bool AItalic);
// The cached answer for the fallback face of a character (Family left empty); false when
// fontconfig must be asked.
bool KDNFontCacheFallback(char32_t ACode, TKDNFontAnswer &AAnswer);
// The cached list of installed families, as KDNFontCacheFamily.
const std::vector<std::string> *KDNFontCacheListing();
// Keeps what fontconfig answered (fontconfig has started in this process), saved as it ends.
void KDNFontCacheKeepFamily(const std::string &AFamily, bool ABold, bool AItalic, const TKDNFontAnswer &AAnswer);
void KDNFontCacheKeepFallback(char32_t ACode, const TKDNFontAnswer &AAnswer);
void KDNFontCacheKeepListing(const std::vector<std::string> &AFamilies);
// Uses no cached answer for the rest of the process: one of them named a face that cannot be
// opened, so the fonts changed in a way the recorded paths did not show.
void KDNFontCacheDrop();

}  // namespace kdn
