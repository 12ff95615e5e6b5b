// Writing compound files: streams created and rewritten in memory, and the whole file laid out
// anew on saving, in the sector size it was read with.
#include <algorithm>
#include <cstring>

#include "KDNCompoundFile.h"
#include "KDNCompoundFileLayout.h"
#include "foundation/KDNByteOrder.h"
#include "foundation/KDNSafeFile.h"
#include "rtl/Character.h"
#include "rtl/Exception.h"

namespace kdn {

using namespace compound_layout;

namespace {

constexpr uint32_t kFatSect = 0xFFFFFFFD;
constexpr uint32_t kDifSect = 0xFFFFFFFC;
constexpr uint32_t kMiniCutoff = 4096;
constexpr uint32_t kMiniSector = 64;
constexpr size_t kMaxName = 31;

// The order of names in a storage's tree: shorter names first, names of one length by their
// code units in upper case.
bool NameLess(const String &A, const String &B) {
  if (A.size() != B.size()) return A.size() < B.size();
  for (size_t i = 0; i < A.size(); ++i) {
    const Char a = ToUpper(A[i]), b = ToUpper(B[i]);
    if (a != b) return a < b;
  }
  return false;
}

}  // namespace

void TKDNCompoundFile::New(uint32_t AMajorVersion) {
  FData.clear();
  FFat.clear();
  FMiniFat.clear();
  FMiniStream.clear();
  FMiniRead = true;
  FWritten.clear();
  FMajor = AMajorVersion == 4 ? 4 : 3;
  FSectorShift = FMajor == 4 ? 12 : 9;
  FMiniShift = 6;
  FMiniCutoff = kMiniCutoff;
  TKDNStorageEntry root;
  root.Name = u"Root Entry";
  root.Type = asetRoot;
  root.Start = kEndOfChain;
  FEntries.assign(1, root);
  FKeep.assign(1, TKeep());
}

uint32_t TKDNCompoundFile::CreateStream(uint32_t AStorage, const String &AName) {
  if (AName.empty() || AName.size() > kMaxName || AName.find_first_of(u"/\\:!") != String::npos)
    throw Exception(String(u"Invalid stream name: ") + AName);
  if (AStorage >= FEntries.size() || FEntries[AStorage].Type == asetStream || FEntries[AStorage].Type == asetUnknown)
    throw Exception(String(u"Not a storage"));
  const uint32_t there = Find(AStorage, AName);
  if (there != kNoEntry) {
    if (FEntries[there].Type != asetStream) throw Exception(String(u"Can not create stream: ") + AName);
    WriteStream(there, {});
    return there;
  }
  TKDNStorageEntry e;
  e.Name = AName;
  e.Type = asetStream;
  e.Start = kEndOfChain;
  FEntries.push_back(e);
  FKeep.emplace_back();
  const auto at = static_cast<uint32_t>(FEntries.size() - 1);
  FWritten[at] = {};
  Rebalance(AStorage);
  return at;
}

void TKDNCompoundFile::WriteStream(uint32_t AEntry, TBytes AData) {
  if (AEntry >= FEntries.size() || FEntries[AEntry].Type != asetStream) throw Exception(String(u"Not a stream"));
  FEntries[AEntry].Size = AData.size();
  FWritten[AEntry] = std::move(AData);
}

void TKDNCompoundFile::Rebalance(uint32_t AStorage) {
  std::vector<uint32_t> items = Children(AStorage);
  items.push_back(static_cast<uint32_t>(FEntries.size() - 1));
  std::sort(items.begin(), items.end(),
            [this](uint32_t a, uint32_t b) { return NameLess(FEntries[a].Name, FEntries[b].Name); });
  // Halves of equal size, or one more on the left, at every level: every path from the root ends
  // on the last two levels. Black down to the last level that is full and red below it, so that
  // every path meets as many black entries.
  int full = 0;
  while ((size_t{2} << full) - 1 <= items.size()) ++full;
  struct TSpan {
    size_t From, To;
    int Depth;
    uint32_t *Link;
  };
  std::vector<TSpan> todo{{0, items.size(), 0, &FEntries[AStorage].Child}};
  while (!todo.empty()) {
    const TSpan span = todo.back();
    todo.pop_back();
    if (span.From >= span.To) {
      *span.Link = kNoEntry;
      continue;
    }
    const size_t mid = span.From + (span.To - span.From) / 2;
    const uint32_t node = items[mid];
    *span.Link = node;
    FKeep[node].Color = span.Depth < full ? 1 : 0;
    todo.push_back({span.From, mid, span.Depth + 1, &FEntries[node].Left});
    todo.push_back({mid + 1, span.To, span.Depth + 1, &FEntries[node].Right});
  }
}

TBytes TKDNCompoundFile::SaveToBytes() const {
  // The version goes with the sector size: 512-byte sectors are version 3, 4096-byte ones 4.
  const uint32_t shift = FSectorShift;
  const bool v4 = shift == 12;
  const uint64_t sector = uint64_t{1} << shift;
  const uint32_t perSector = static_cast<uint32_t>(sector / 4);
  // The entries the root's tree reaches, and the content of their streams.
  std::vector<bool> used(FEntries.size(), false);
  std::vector<TBytes> content(FEntries.size());
  used[0] = true;
  for (std::vector<uint32_t> storages{0}; !storages.empty();) {
    const uint32_t storage = storages.back();
    storages.pop_back();
    for (uint32_t i : Children(storage)) {
      used[i] = true;
      if (FEntries[i].Type == asetStream) content[i] = ReadStream(i);
      if (FEntries[i].Type == asetStorage) storages.push_back(i);
    }
  }
  if (!v4)
    for (const TBytes &c : content)
      if (c.size() > 0xFFFFFFFFu) throw Exception(String(u"A stream is too large for the compound file"));
  // Small streams go to the mini stream, 64 bytes a sector, chained in the mini table.
  std::vector<uint32_t> start(FEntries.size(), kEndOfChain);
  TBytes mini;
  std::vector<uint32_t> miniFat;
  for (size_t i = 0; i < FEntries.size(); ++i) {
    const TBytes &c = content[i];
    if (!used[i] || c.empty() || c.size() >= kMiniCutoff) continue;
    const auto first = static_cast<uint32_t>(miniFat.size());
    const size_t n = (c.size() + kMiniSector - 1) / kMiniSector;
    for (size_t k = 0; k < n; ++k) miniFat.push_back(k + 1 < n ? first + static_cast<uint32_t>(k) + 1 : kEndOfChain);
    mini.insert(mini.end(), c.begin(), c.end());
    mini.resize(miniFat.size() * kMiniSector, 0);
    start[i] = first;
  }
  auto sectorsOf = [sector](uint64_t ABytes) { return static_cast<uint32_t>((ABytes + sector - 1) / sector); };
  const uint32_t dirSectors = sectorsOf(uint64_t{FEntries.size()} * kEntrySize);
  const uint32_t miniFatSectors = sectorsOf(uint64_t{miniFat.size()} * 4);
  const uint32_t miniSectors = sectorsOf(mini.size());
  uint64_t bodySectors = uint64_t{dirSectors} + miniFatSectors + miniSectors;
  for (size_t i = 0; i < FEntries.size(); ++i)
    if (used[i] && content[i].size() >= kMiniCutoff) bodySectors += sectorsOf(content[i].size());
  // Table sectors and the sectors that list them beyond the header's 109 both take sectors of the
  // table themselves: grow both until the table covers every sector.
  uint64_t fatSectors = (bodySectors + perSector - 1) / perSector, difatSectors = 0;
  for (;;) {
    difatSectors = fatSectors > kHeaderDifat ? (fatSectors - kHeaderDifat + perSector - 2) / (perSector - 1) : 0;
    const uint64_t need = (bodySectors + fatSectors + difatSectors + perSector - 1) / perSector;
    if (need <= fatSectors) break;
    fatSectors = need;
  }
  const uint64_t total = bodySectors + fatSectors + difatSectors;
  if (total >= kDifSect) throw Exception(String(u"A stream is too large for the compound file"));
  const uint64_t header = sector;  // the header takes the first sector (512 of its bytes are used)
  TBytes out(static_cast<size_t>(header + total * sector), 0);
  std::vector<uint32_t> fat(static_cast<size_t>(fatSectors * perSector), kFreeSect);
  auto at = [&](uint32_t ASector) { return out.data() + header + uint64_t{ASector} * sector; };
  // Sectors in order: table, its list, directory, mini table, mini stream, then the streams.
  uint32_t next = 0;
  auto place = [&](const uint8_t *AData, uint64_t ASize) {
    const uint32_t n = sectorsOf(ASize);
    if (n == 0) return kEndOfChain;
    const uint32_t first = next;
    for (uint32_t k = 0; k < n; ++k) fat[first + k] = k + 1 < n ? first + k + 1 : kEndOfChain;
    if (AData && ASize) std::memcpy(at(first), AData, static_cast<size_t>(ASize));
    next += n;
    return first;
  };
  for (uint32_t k = 0; k < fatSectors; ++k) fat[next++] = kFatSect;
  const uint32_t firstDifat = difatSectors ? next : kEndOfChain;
  for (uint32_t k = 0; k < difatSectors; ++k) fat[next++] = kDifSect;
  const uint32_t firstDir = place(nullptr, uint64_t{dirSectors} * sector);
  TBytes miniFatBytes(miniFat.size() * 4);
  for (size_t k = 0; k < miniFat.size(); ++k) Put32(miniFatBytes.data() + 4 * k, miniFat[k]);
  const uint32_t firstMiniFat = place(miniFatBytes.data(), miniFatBytes.size());
  if (miniFatSectors) {
    // The rest of the mini table's last sector is free.
    uint8_t *end = at(firstMiniFat) + uint64_t{miniFatSectors} * sector;
    std::fill(at(firstMiniFat) + miniFatBytes.size(), end, 0xFF);
  }
  const uint32_t miniStart = place(mini.data(), mini.size());
  for (size_t i = 0; i < FEntries.size(); ++i)
    if (used[i] && content[i].size() >= kMiniCutoff) start[i] = place(content[i].data(), content[i].size());
  // The table, and the list of its sectors: 109 in the header, the rest in the list's sectors.
  for (size_t k = 0; k < fat.size(); ++k) Put32(at(static_cast<uint32_t>(k / perSector)) + 4 * (k % perSector), fat[k]);
  uint8_t *h = out.data();
  for (uint32_t k = 0; k < kHeaderDifat; ++k) Put32(h + 76 + 4 * k, k < fatSectors ? k : kFreeSect);
  for (uint32_t d = 0; d < difatSectors; ++d) {
    uint8_t *s = at(static_cast<uint32_t>(fatSectors) + d);
    for (uint32_t k = 0; k + 1 < perSector; ++k) {
      const uint64_t fatIndex = kHeaderDifat + uint64_t{d} * (perSector - 1) + k;
      Put32(s + 4 * k, fatIndex < fatSectors ? static_cast<uint32_t>(fatIndex) : kFreeSect);
    }
    Put32(s + 4 * (perSector - 1), d + 1 < difatSectors ? static_cast<uint32_t>(fatSectors) + d + 1 : kEndOfChain);
  }
  // The directory, entry for entry at the places they were read from.
  uint8_t *dir = at(firstDir);
  for (size_t i = 0; i < uint64_t{dirSectors} * sector / kEntrySize; ++i) {
    uint8_t *e = dir + i * kEntrySize;
    Put32(e + 68, kNoEntry);
    Put32(e + 72, kNoEntry);
    Put32(e + 76, kNoEntry);
    if (i >= FEntries.size() || !used[i] || FEntries[i].Type == asetUnknown) continue;
    const TKDNStorageEntry &entry = FEntries[i];
    if (FKeep[i].NameRead) {
      std::memcpy(e, FKeep[i].NameRaw.data(), FKeep[i].NameRaw.size());
    } else {
      const size_t chars = std::min(entry.Name.size(), kMaxName);
      for (size_t c = 0; c < chars; ++c) Put16(e + 2 * c, entry.Name[c]);
      Put16(e + 64, static_cast<uint32_t>((chars + 1) * 2));
    }
    e[66] = static_cast<uint8_t>(entry.Type);
    e[67] = FKeep[i].Color;
    Put32(e + 68, entry.Left);
    Put32(e + 72, entry.Right);
    // Only storages have children; a stream's link there would lead to an entry not written.
    if (entry.Type != asetStream) Put32(e + 76, entry.Child);
    std::memcpy(e + 80, FKeep[i].Raw.data(), FKeep[i].Raw.size());
    uint32_t first = 0;
    uint64_t size = 0;
    if (entry.Type == asetRoot) {
      first = miniStart;
      size = mini.size();
    } else if (entry.Type == asetStream) {
      first = start[i];
      size = content[i].size();
    }
    Put32(e + 116, first);
    Put32(e + 120, static_cast<uint32_t>(size));
    Put32(e + 124, static_cast<uint32_t>(size >> 32));
  }
  // The header.
  std::memcpy(h, kSignature, 8);
  Put16(h + 24, 0x3E);
  Put16(h + 26, v4 ? 4 : 3);
  Put16(h + 28, 0xFFFE);
  Put16(h + 30, shift);
  Put16(h + 32, 6);
  Put32(h + 40, v4 ? dirSectors : 0);  // files of 512-byte sectors leave the count 0
  Put32(h + 44, static_cast<uint32_t>(fatSectors));
  Put32(h + 48, firstDir);
  Put32(h + 56, kMiniCutoff);
  Put32(h + 60, firstMiniFat);
  Put32(h + 64, miniFatSectors);
  Put32(h + 68, firstDifat);
  Put32(h + 72, static_cast<uint32_t>(difatSectors));
  return out;
}

void TKDNCompoundFile::SaveToStream(TStream *AStream) const {
  const TBytes bytes = SaveToBytes();
  AStream->WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
}

void TKDNCompoundFile::SaveToFile(const String &AFilename) const {
  const TBytes bytes = SaveToBytes();
  TKDNSafeFile file(AFilename);
  file.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  file.Commit();
}

}  // namespace kdn
