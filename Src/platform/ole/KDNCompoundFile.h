#pragma once
// A compound file (structured storage): the header, the sector allocation table and its
// extension, the mini stream with its own table, and the directory of storages and streams. The
// whole file is held in memory; every sector number, chain, size and directory link read from it
// is checked, so a damaged or hostile file ends in an Exception, never in a loop or a read outside
// the file. Streams may be added and rewritten in memory; saving lays the whole file out anew
// (the sector size and the directory's entries, with their names as stored, tree and class ids
// are kept) and replaces the file through the safe save, so a failed save leaves the old file
// whole.
#include <array>
#include <cstdint>
#include <map>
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
  // Starts an empty file, the root alone: version 3 (512-byte sectors) or 4 (4096-byte sectors).
  void New(uint32_t AMajorVersion = 3);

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

  // A stream of that name below a storage, made empty when there is one, else added (the
  // storage's tree is laid out again); answers its entry. Raises "Invalid stream name: " and the
  // name for a name that is empty, longer than 31 characters or holds / \ : or !, and "Can not
  // create stream: " and the name where a storage has that name.
  uint32_t CreateStream(uint32_t AStorage, const String &AName);
  // Replaces the content of a stream entry, of any length: it moves between the mini stream and
  // sectors of its own as its size asks when the file is saved.
  void WriteStream(uint32_t AEntry, TBytes AData);
  // The file laid out anew: every entry the root's tree reaches, with its content; entries it does
  // not reach are written unused. Raises as ReadStream for a stream whose chain is damaged.
  TBytes SaveToBytes() const;
  void SaveToStream(TStream *AStream) const;
  // Through the safe save: a temporary file beside the target, renamed over it when whole.
  void SaveToFile(const String &AFilename) const;

 private:
  // What an entry carries beyond the fields above, kept as read: its colour in the tree, the class
  // id, state bits and times (bytes 80 to 115 of the entry), and the name's bytes with their length
  // field (bytes 0 to 65) as the file holds them, whatever Name made of them, so that a rewrite
  // never renames an entry; zero for entries made here, whose names are laid out from Name.
  struct TKeep {
    uint8_t Color = 1;
    std::array<uint8_t, 36> Raw{};
    bool NameRead = false;
    std::array<uint8_t, 66> NameRaw{};
  };
  // Lays the children of a storage out as a balanced tree in the order of the format (shorter
  // names first, then by upper-case code units), coloured so that it is a red-black tree.
  void Rebalance(uint32_t AStorage);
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
  std::vector<TKeep> FKeep;
  // The content of streams written or created here, by entry; it replaces what the file holds.
  std::map<uint32_t, TBytes> FWritten;
};

}  // namespace kdn
