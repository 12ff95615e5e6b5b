#pragma once
// A read-only compound file (structured storage): the header, the sector allocation table and its
// extension, the mini stream with its own table, and the directory of storages and streams. The
// whole file is held in memory; every sector number, chain, size and directory link read from it
// is checked, so a damaged or hostile file ends in an Exception, never in a loop or a read outside
// the file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rtl/Streams.h"
#include "rtl/Types.h"

namespace kdn {

enum TKDNStorageEntryType : uint8_t { asetUnknown = 0, asetStorage = 1, asetStream = 2, asetRoot = 5 };

struct TKDNStorageEntry {
  String Name;
  TKDNStorageEntryType Type = asetUnknown;
  uint32_t Left = 0xFFFFFFFF;   // directory index of the left sibling, or none
  uint32_t Right = 0xFFFFFFFF;  // of the right sibling
  uint32_t Child = 0xFFFFFFFF;  // of the root of the children's tree (storages)
  uint32_t Start = 0;           // first sector of the content
  uint64_t Size = 0;            // bytes of the content
};

class TKDNCompoundFile : public TObject {
 public:
  static constexpr uint32_t kNoEntry = 0xFFFFFFFF;

  // Whether the stream starts with the compound-file signature; the position is kept.
  static bool IsCompoundFile(TStream *AStream);

  // Reads the whole stream (from its start) and checks header, tables and directory. Raises
  // Exception("Not a compound file") without the signature and "Compound file is damaged: ..."
  // for anything that does not hold together.
  void LoadFromStream(TStream *AStream);
  void LoadFromFile(const String &AFilename);

  int Count() const { return static_cast<int>(FEntries.size()); }
  const TKDNStorageEntry &Entries(int AIndex) const { return FEntries.at(static_cast<size_t>(AIndex)); }
  // The children of a storage (0 is the root), in the order of their directory tree.
  std::vector<uint32_t> Children(uint32_t AStorage) const;
  // The child of a storage with that name, compared without regard to case; kNoEntry when none.
  uint32_t Find(uint32_t AStorage, const String &AName) const;
  // The content of a stream entry. Raises for a chain shorter than the size.
  TBytes ReadStream(uint32_t AEntry) const;
  // The content of the stream of that name below the root, in a new memory stream; nil when the
  // root has no stream of that name.
  std::unique_ptr<TMemoryStream> OpenStream(const String &AName) const;

 private:
  [[noreturn]] static void Damaged(const char *AWhy);
  uint32_t Read32(uint64_t AOffset) const;
  void ReadHeader();
  void ReadFat();
  void ReadDirectory();
  void CheckTree();
  // The sectors of a chain in a table, checked: every number within the table, no sector twice.
  std::vector<uint32_t> Chain(const std::vector<uint32_t> &ATable, uint32_t AStart, uint64_t AMaxLength) const;
  // The bytes of the chain's sectors, ASectorSize each, from the file or the mini stream.
  TBytes Gather(const std::vector<uint32_t> &AChain, uint64_t ASize, bool AMini) const;

  TBytes FData;
  uint32_t FSectorShift = 9;
  uint32_t FMiniShift = 6;
  uint32_t FMiniCutoff = 4096;
  uint32_t FMajor = 3;
  uint32_t FFirstDir = 0;
  uint32_t FFirstMiniFat = 0;
  uint32_t FMiniFatCount = 0;
  uint32_t FFirstDifat = 0;
  uint32_t FDifatCount = 0;
  uint32_t FFatCount = 0;
  std::vector<uint32_t> FFat;
  // Read at the first small stream asked for.
  mutable bool FMiniRead = false;
  mutable std::vector<uint32_t> FMiniFat;
  mutable TBytes FMiniStream;
  std::vector<TKDNStorageEntry> FEntries;
};

}  // namespace kdn
