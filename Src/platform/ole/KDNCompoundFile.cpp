/*
 * Reads a compound file, a small file system of storages and streams kept inside one file, from a
 * copy held whole in memory. LoadFromStream fills the tables in a fixed order: the header gives
 * the sector size, with it the sector table is read, through that the directory, and then the
 * directory's links are checked. A stream is fetched in two steps: Chain lists its sectors from a
 * table, and Gather copies their bytes into one block. Streams below the header's cutoff come from
 * the mini stream, itself a chain of ordinary sectors, which ReadStream loads on first need and
 * keeps for later calls.
 */
#include "KDNCompoundFile.h"

#include <algorithm>
#include <cstring>

#include "KDNCompoundFileLayout.h"
#include "rtl/Exception.h"
#include "rtl/SysUtils.h"

namespace kdn {

using namespace compound_layout;

// Does not return: the checks that call it are followed directly by the access they guard.
void TKDNCompoundFile::Damaged(const char *AWhy) {
  throw Exception(std::string("Compound file is damaged: ") + AWhy);
}

// Leaves the stream where it stood, so a caller can test it and go on reading. Fewer than 8 bytes
// give false, not an exception.
bool TKDNCompoundFile::IsCompoundFile(TStream *AStream) {
  Int64 pos = AStream->Position();
  uint8_t head[8] = {};
  AStream->SetPosition(0);
  Int64 got = AStream->Read(head, 8);
  AStream->SetPosition(pos);
  return got == 8 && std::memcmp(head, kSignature, 8) == 0;
}

void TKDNCompoundFile::LoadFromFile(const String &AFilename) {
  TFileStream f(AFilename, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&f);
}

void TKDNCompoundFile::LoadFromStream(TStream *AStream) {
  // What an earlier load left must go first: FWritten is keyed by entry number, so old bytes would
  // be taken for a stream of the new file, and a set FMiniRead would keep the old mini stream in
  // use.
  FData.clear();
  FEntries.clear();
  FKeep.clear();
  FWritten.clear();
  FFat.clear();
  FMiniFat.clear();
  FMiniStream.clear();
  FMiniRead = false;
  AStream->SetPosition(0);
  Int64 size = AStream->Size();
  if (size < 8) throw Exception(String(u"Not a compound file"));
  FData.resize(static_cast<size_t>(size));
  AStream->ReadBuffer(FData.data(), size);
  if (std::memcmp(FData.data(), kSignature, 8) != 0) throw Exception(String(u"Not a compound file"));
  ReadHeader();
  ReadFat();
  ReadDirectory();
  CheckTree();
}

// The offset has 64 bits because callers form it by shifting a 32-bit sector number, which could
// wrap in 32 bits and pass the bounds check.
uint32_t TKDNCompoundFile::Read32(uint64_t AOffset) const {
  if (AOffset + 4 > FData.size()) Damaged("a table lies outside the file");
  const uint8_t *p = FData.data() + AOffset;
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void TKDNCompoundFile::ReadHeader() {
  // Must come first: word below indexes FData without a check of its own.
  if (FData.size() < 512) Damaged("the header is cut short");
  auto word = [this](size_t at) { return static_cast<uint32_t>(FData[at] | FData[at + 1] << 8); };
  FMajor = word(26);
  if (word(28) != 0xFFFE) Damaged("the byte order mark is wrong");
  FSectorShift = word(30);
  if (FSectorShift != 9 && FSectorShift != 12) Damaged("the sector size is not 512 or 4096 bytes");
  FMiniShift = word(32);
  // ReadStream rounds mini chains up with a literal 63, which holds only for this size.
  if (FMiniShift != 6) Damaged("the mini sector size is not 64 bytes");
  FFatCount = Read32(44);
  FFirstDir = Read32(48);
  FMiniCutoff = Read32(56);
  FFirstMiniFat = Read32(60);
  FMiniFatCount = Read32(64);
  FFirstDifat = Read32(68);
  FDifatCount = Read32(72);
}

void TKDNCompoundFile::ReadFat() {
  const uint64_t sector = uint64_t{1} << FSectorShift;
  // The header takes the room of one sector, so it is subtracted, and a last sector cut short
  // still counts: 1600 bytes in sectors of 512 round up to 4, which leaves 3, numbered 0 to 2.
  const uint64_t sectorsInFile = (FData.size() + sector - 1) / sector - 1;
  // Bounds the count from the header before it steers the loops below.
  if (FFatCount > sectorsInFile) Damaged("more table sectors than the file holds");
  std::vector<uint32_t> fatSectors;
  for (uint32_t i = 0; i < kHeaderDifat && fatSectors.size() < FFatCount; ++i) {
    uint32_t s = Read32(76 + 4 * i);
    if (s == kFreeSect || s == kEndOfChain) break;
    fatSectors.push_back(s);
  }
  // The extension of the list of table sectors: a chain of its own, each sector ending with the
  // number of the next.
  const uint32_t perSector = static_cast<uint32_t>(sector / 4) - 1;
  std::vector<bool> seen(sectorsInFile, false);
  uint32_t difat = FFirstDifat;
  for (uint32_t n = 0; fatSectors.size() < FFatCount && difat != kEndOfChain && difat != kFreeSect; ++n) {
    if (n >= FDifatCount || difat >= sectorsInFile) Damaged("the table list leaves the file");
    if (seen[difat]) Damaged("the table list loops");
    seen[difat] = true;
    uint64_t at = (uint64_t{difat} + 1) << FSectorShift;
    for (uint32_t i = 0; i < perSector && fatSectors.size() < FFatCount; ++i) {
      uint32_t s = Read32(at + 4 * i);
      // A gap in an extension sector is stepped over, while in the header's list above it ends the
      // list.
      if (s == kFreeSect || s == kEndOfChain) continue;
      fatSectors.push_back(s);
    }
    // With sectors of 512 bytes there are 127 table numbers, and the link to the next sector is
    // read at byte 508.
    difat = Read32(at + 4 * perSector);
  }
  FFat.reserve(fatSectors.size() * (perSector + 1));
  for (uint32_t s : fatSectors) {
    if (s >= sectorsInFile) Damaged("a table sector lies outside the file");
    uint64_t at = (uint64_t{s} + 1) << FSectorShift;
    // Runs one further than perSector, since a table sector has no link at its end and all its
    // words are entries. Where the file stops inside a table sector, the entries that are gone
    // count as free, so FFat keeps its numbering.
    for (uint32_t i = 0; i <= perSector; ++i)
      FFat.push_back(at + 4 * i + 4 <= FData.size() ? Read32(at + 4 * i) : kFreeSect);
  }
}

std::vector<uint32_t> TKDNCompoundFile::Chain(const std::vector<uint32_t> &ATable, uint32_t AStart,
                                              uint64_t AMaxLength) const {
  std::vector<uint32_t> chain;
  std::vector<bool> seen(ATable.size(), false);
  // Follows the table from AStart: with entry 0 holding 2, entry 2 holding 1 and entry 1 ending
  // the chain, a start at 0 gives 0, 2, 1. Stopping early at the end mark is no error here; Gather
  // compares the chain with the size wanted. The body checks s before the loop step uses it as an
  // index.
  for (uint32_t s = AStart; s != kEndOfChain && chain.size() < AMaxLength; s = ATable[s]) {
    if (s >= ATable.size()) Damaged("a sector chain leaves its table");
    if (seen[s]) Damaged("a sector chain loops");
    seen[s] = true;
    chain.push_back(s);
  }
  return chain;
}

TBytes TKDNCompoundFile::Gather(const std::vector<uint32_t> &AChain, uint64_t ASize, bool AMini) const {
  const uint32_t shift = AMini ? FMiniShift : FSectorShift;
  const uint64_t sector = uint64_t{1} << shift;
  // Checked before the buffer is made, so the size asked for cannot exceed what the chain covers.
  if (AChain.size() * sector < ASize) Damaged("a stream is longer than its sector chain");
  const TBytes &source = AMini ? FMiniStream : FData;
  TBytes out(static_cast<size_t>(ASize));
  uint64_t done = 0;
  for (uint32_t s : AChain) {
    if (done >= ASize) break;
    // Mini sectors count from the start of the mini stream, file sectors from behind the header:
    // number 3 lies at 192 in the one and, with sectors of 512, at 2048 in the other.
    uint64_t at = AMini ? uint64_t{s} << shift : (uint64_t{s} + 1) << shift;
    // The last sector gives only what is still missing: 1000 bytes from sectors of 512 are copied
    // as 512 and 488. The unused tail of that sector need not exist in the source.
    uint64_t n = std::min(sector, ASize - done);
    if (at + n > source.size())
      Damaged(AMini ? "a mini sector lies outside the mini stream" : "a sector lies outside the file");
    std::memcpy(out.data() + done, source.data() + at, static_cast<size_t>(n));
    done += n;
  }
  return out;
}

void TKDNCompoundFile::ReadDirectory() {
  const uint64_t sector = uint64_t{1} << FSectorShift;
  // No length is taken for the directory, so its chain is followed to the end mark; the table's
  // size is limit enough, as a chain cannot repeat a sector.
  std::vector<uint32_t> chain = Chain(FFat, FFirstDir, FFat.size());
  if (chain.empty()) Damaged("there is no directory");
  TBytes dir = Gather(chain, chain.size() * sector, false);
  const size_t count = dir.size() / kEntrySize;
  FEntries.resize(count);
  FKeep.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t *e = dir.data() + i * kEntrySize;
    auto u32 = [e](size_t at) {
      return static_cast<uint32_t>(e[at]) | static_cast<uint32_t>(e[at + 1]) << 8 |
             static_cast<uint32_t>(e[at + 2]) << 16 | static_cast<uint32_t>(e[at + 3]) << 24;
    };
    TKDNStorageEntry &entry = FEntries[i];
    // The length is in bytes, two to a character, and is capped at the 32 characters the name
    // field holds. A zero character ends the name earlier.
    size_t chars = std::min<size_t>((e[64] | e[65] << 8) / 2, 32);
    for (size_t c = 0; c < chars; ++c) {
      Char ch = static_cast<Char>(e[2 * c] | e[2 * c + 1] << 8);
      if (ch == 0) break;
      entry.Name += ch;
    }
    FKeep[i].NameRead = true;
    // The name's bytes are kept as they stand beside the decoded name, which loses what follows
    // the first zero.
    std::memcpy(FKeep[i].NameRaw.data(), e, FKeep[i].NameRaw.size());
    FKeep[i].Color = e[67];
    std::memcpy(FKeep[i].Raw.data(), e + 80, FKeep[i].Raw.size());
    uint8_t type = e[66];
    entry.Type = type == 1 || type == 2 || type == 5 ? static_cast<TKDNStorageEntryType>(type) : asetUnknown;
    // An unused entry links nowhere, whatever its bytes hold (writers leave zeros there).
    if (entry.Type != asetUnknown) {
      entry.Left = u32(68);
      entry.Right = u32(72);
      entry.Child = u32(76);
    }
    entry.Start = u32(116);
    entry.Size = u32(120);
    // Files of 512-byte sectors may hold anything in the upper half of the size.
    if (FSectorShift != 9) entry.Size |= static_cast<uint64_t>(u32(124)) << 32;
  }
  // Other methods count on entry 0: ReadStream takes the mini stream's start and size from it, and
  // OpenStream searches its children.
  if (FEntries[0].Type != asetRoot) Damaged("the first directory entry is not the root");
}

void TKDNCompoundFile::CheckTree() {
  // Every entry, reached from the root or not, since any may be asked for its children: each link
  // lies inside the directory and leads to an entry no other link leads to, and no link returns to
  // where it came from. Then every walk along the links ends, and visits an entry at most once.
  const size_t count = FEntries.size();
  std::vector<uint8_t> linkedTo(count, 0);
  for (const TKDNStorageEntry &e : FEntries)
    for (uint32_t link : {e.Left, e.Right, e.Child}) {
      if (link == kNoEntry) continue;
      if (link >= count) Damaged("a directory link points outside the directory");
      // The root is refused as a target too, since it belongs to no storage.
      if (link == 0 || linkedTo[link]) Damaged("the directory tree has a cycle");
      linkedTo[link] = 1;
    }
  // With one link at most into each entry, the entries no link leads to start trees; an entry none
  // of these trees holds lies on a cycle.
  std::vector<bool> seen(count, false);
  std::vector<uint32_t> todo;
  for (uint32_t i = 0; i < count; ++i) {
    // An entry with a link into it is left to the tree that holds it. If entries 3 and 4 link only
    // to each other, neither starts a tree, both stay unseen, and the check at the end reports
    // them.
    if (linkedTo[i]) continue;
    todo.push_back(i);
    while (!todo.empty()) {
      const uint32_t at = todo.back();
      todo.pop_back();
      seen[at] = true;
      const TKDNStorageEntry &e = FEntries[at];
      for (uint32_t link : {e.Left, e.Right, e.Child})
        if (link != kNoEntry) todo.push_back(link);
    }
  }
  if (std::find(seen.begin(), seen.end(), false) != seen.end()) Damaged("the directory tree has a cycle");
}

std::vector<uint32_t> TKDNCompoundFile::Children(uint32_t AStorage) const {
  std::vector<uint32_t> out;
  if (AStorage >= FEntries.size()) return out;
  // In order through the siblings' tree, which CheckTree found to be a tree, whatever the entry.
  std::vector<uint32_t> stack;
  uint32_t node = FEntries[AStorage].Child;
  // Left siblings, the node, then right siblings: a child B with A to its left and C to its right
  // gives A, B, C. The nodes' own children are not entered. The explicit stack replaces recursion
  // because a one-sided tree can be as deep as the directory is long.
  while (node != kNoEntry || !stack.empty()) {
    while (node != kNoEntry) {
      stack.push_back(node);
      node = FEntries[node].Left;
    }
    node = stack.back();
    stack.pop_back();
    out.push_back(node);
    node = FEntries[node].Right;
  }
  return out;
}

uint32_t TKDNCompoundFile::Find(uint32_t AStorage, const String &AName) const {
  // Compares without regard to case and tries the children one after another, so it does not
  // depend on the names being sorted in the tree.
  for (uint32_t i : Children(AStorage))
    if (SameText(FEntries[i].Name, AName)) return i;
  return kNoEntry;
}

TBytes TKDNCompoundFile::ReadStream(uint32_t AEntry) const {
  if (AEntry >= FEntries.size() || FEntries[AEntry].Type != asetStream) throw Exception(String(u"Not a stream"));
  const auto written = FWritten.find(AEntry);
  // Written bytes take precedence over the file's, and must be looked up before the size, which
  // describes the stream as loaded.
  if (written != FWritten.end()) return written->second;
  const TKDNStorageEntry &e = FEntries[AEntry];
  if (e.Size == 0) return {};
  if (e.Size < FMiniCutoff) {
    if (!FMiniRead) {
      // The mini stream and its table are read once, when a small stream is first asked for.
      FMiniRead = true;
      const TKDNStorageEntry &root = FEntries[0];
      // Comes before the rounding up below, which a huge size could overflow.
      if (root.Size > FData.size()) Damaged("the mini stream is longer than the file");
      uint64_t sector = uint64_t{1} << FSectorShift;
      FMiniStream = Gather(Chain(FFat, root.Start, (root.Size + sector - 1) / sector), root.Size, false);
      std::vector<uint32_t> chain = Chain(FFat, FFirstMiniFat, FFat.size());
      TBytes table = Gather(chain, chain.size() * sector, false);
      FMiniFat.resize(table.size() / 4);
      for (size_t i = 0; i < FMiniFat.size(); ++i)
        FMiniFat[i] = static_cast<uint32_t>(table[4 * i]) | static_cast<uint32_t>(table[4 * i + 1]) << 8 |
                      static_cast<uint32_t>(table[4 * i + 2]) << 16 | static_cast<uint32_t>(table[4 * i + 3]) << 24;
    }
    if (e.Size > FMiniStream.size()) Damaged("a stream is longer than the mini stream");
    // Rounds up to whole mini sectors: 100 bytes need (100 + 63) >> 6 = 2.
    return Gather(Chain(FMiniFat, e.Start, (e.Size + 63) >> FMiniShift), e.Size, true);
  }
  if (e.Size > FData.size()) Damaged("a stream is longer than the file");
  uint64_t sector = uint64_t{1} << FSectorShift;
  return Gather(Chain(FFat, e.Start, (e.Size + sector - 1) / sector), e.Size, false);
}

// Looks only among the root's direct children. A missing name or a storage gives null, while an
// empty stream gives an empty object; the caller owns the result, a copy positioned at its start.
std::unique_ptr<TMemoryStream> TKDNCompoundFile::OpenStream(const String &AName) const {
  uint32_t i = Find(0, AName);
  if (i == kNoEntry || FEntries[i].Type != asetStream) return nullptr;
  TBytes bytes = ReadStream(i);
  auto m = std::make_unique<TMemoryStream>();
  if (!bytes.empty()) m->WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  m->SetPosition(0);
  return m;
}

}  // namespace kdn
