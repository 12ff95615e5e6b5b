#pragma once
// The library's own zip container: an archive of entries over one stream, read through its
// central directory (or, without one, by scanning local headers) and written entry by entry.
// Stored and deflated entries, one disk, no encryption, no zip64, no archive comment.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "rtl/Exception.h"
#include "rtl/ObjectList.h"
#include "rtl/Streams.h"
#include "rtl/Types.h"

namespace kdn {

// All records are little-endian and packed on disk; in memory the variable parts follow as bytes.
struct TLocalFile {
  static constexpr uint32_t Signature = 0x04034B50;
  static constexpr int FixedSize = 30;
  uint32_t LocalFileHeaderSignature = 0;
  uint16_t VersionNeededToExtract = 0;
  uint16_t GeneralPurposeBitFlag = 0;
  uint16_t CompressionMethod = 0;
  uint32_t LastModFileTimeDate = 0;  // DOS time in the low word, DOS date in the high word
  uint32_t Crc32 = 0;
  uint32_t CompressedSize = 0;
  uint32_t UncompressedSize = 0;
  uint16_t FilenameLength = 0;
  uint16_t ExtraFieldLength = 0;
  RawByteString FileName;
  RawByteString ExtraField;
  int64_t CompressedDataPos = 0;  // where the entry's data begin in the archive stream
};

struct TCentralDirectoryFile {
  static constexpr uint32_t Signature = 0x02014B50;
  static constexpr int FixedSize = 46;
  uint32_t CentralFileHeaderSignature = 0;
  uint16_t VersionMadeBy = 0;
  uint16_t VersionNeededToExtract = 0;
  uint16_t GeneralPurposeBitFlag = 0;
  uint16_t CompressionMethod = 0;
  uint32_t LastModFileTimeDate = 0;
  uint32_t Crc32 = 0;
  uint32_t CompressedSize = 0;
  uint32_t UncompressedSize = 0;
  uint16_t FilenameLength = 0;
  uint16_t ExtraFieldLength = 0;
  uint16_t FileCommentLength = 0;
  uint16_t DiskNumberStart = 0;
  uint16_t InternalFileAttributes = 0;
  uint32_t ExternalFileAttributes = 0;  // 0x20 archive file, 0x10 folder
  uint32_t RelativeOffsetOfLocalHeader = 0;
  RawByteString FileName;
  RawByteString ExtraField;
  RawByteString FileComment;
};

struct TEndOfCentralDir {
  static constexpr uint32_t Signature = 0x06054B50;
  static constexpr int FixedSize = 22;
  uint32_t EndOfCentralDirSignature = 0;
  uint16_t NumberOfThisDisk = 0;
  uint16_t NumberOfTheDiskWithTheStart = 0;
  uint16_t TotalNumberOfEntriesOnThisDisk = 0;
  uint16_t TotalNumberOfEntries = 0;
  uint32_t SizeOfTheCentralDirectory = 0;
  uint32_t OffsetOfStartOfCentralDirectory = 0;
  uint16_t ZipfileCommentLength = 0;
};

struct TDataDescriptor {
  static constexpr uint32_t Signature = 0x08074B50;
  uint32_t DescriptorSignature = 0;
  uint32_t Crc32 = 0;
  uint32_t CompressedSize = 0;
  uint32_t UncompressedSize = 0;
};

enum TZipCompressionType : uint8_t { ctNormal, ctMaximum, ctFast, ctSuperFast, ctNone, ctUnknown };
enum TPruvZipOpenMode : uint8_t { zomClosed, zomReading, zomWriting };

// DOS date and time (date in the high word) to a date-time and back. An impossible DOS date gives 0;
// dates outside 1980..2107 are clamped to that range.
TDateTime DosDateTimeToDateTime(uint32_t dosDateTime);
uint32_t DateTimeToDosDateTime(TDateTime value);

// A part of an archive that cannot be given whole: its data do not match their CRC-32, or it (or the
// package so far) inflates beyond the archive's limit. Names the part.
class EZipPartError : public Exception {
 public:
  EZipPartError(const String &AMessage, const String &APart) : Exception(AMessage), FPart(APart) {}
  const String &Part() const { return FPart; }

 private:
  String FPart;
};

// The inflate limit new archives start with (1 GiB unless set): no part, and not the parts read
// from one package together, may inflate beyond it.
int64_t ZipInflateLimit();
void SetZipInflateLimit(int64_t ALimit);

// New entries take their time stamps from the runtime clock (Now), which tests set.
class TPruvZipArchive;
class TCompressionStream;

// Bytes that every package carries unchanged (the theme part), kept with their deflated forms: an
// archive adding them through a TPruvPrepackedStream writes the form made for its compression (on
// its first use) instead of deflating the same input again. The entry is the same either way.
class TPruvPrepacked {
 public:
  struct TPacked {
    std::string Bytes;
    uint32_t Crc32 = 0;
  };
  explicit TPruvPrepacked(std::string ABytes) : FBytes(std::move(ABytes)) {}
  const std::string &Bytes() const { return FBytes; }
  // The bytes deflated as an archive with ACompression deflates a new entry of them.
  const TPacked &PackedFor(TZipCompressionType ACompression);

 private:
  std::string FBytes;
  std::map<TZipCompressionType, TPacked> FPacked;
  std::mutex FMutex;
};

// A memory stream holding a copy of prepacked bytes and knowing their deflated forms (not owned).
class TPruvPrepackedStream : public TMemoryStream {
 public:
  explicit TPruvPrepackedStream(TPruvPrepacked &AData);
  TPruvPrepacked &Data() const { return FData; }

 private:
  TPruvPrepacked &FData;
};

// Bytes that came out of an entry of another archive, with the entry's data as stored there
// (deflated) and the CRC-32 and size its header gave: an archive deflating at its fastest writes
// that stored form again instead of deflating the bytes anew, as long as the stream holds bytes of
// that CRC-32 and size. The stream reads the bytes where they lie, read-only: a part kept for a
// save is not held a second time while it is written. Neither the bytes nor the stored form are
// owned.
class TPruvRepackStream : public TStream {
 public:
  TPruvRepackStream(std::string_view ABytes, std::string_view AStored, uint32_t ACrc32, uint32_t ASize);
  Int64 Read(void *Buffer, Int64 Count) override;
  // Writes nothing (0): the bytes are another's.
  Int64 Write(const void *Buffer, Int64 Count) override;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  Int64 Size() override { return static_cast<Int64>(FBytes.size()); }
  // Raises EStreamError: the bytes are another's.
  void SetSize(Int64 NewSize) override;
  using TStream::Read;
  using TStream::Write;

  const uint8_t *Memory() const { return reinterpret_cast<const uint8_t *>(FBytes.data()); }
  std::string_view Stored() const { return FStored; }
  uint32_t StoredCrc32() const { return FCrc32; }
  uint32_t StoredSize() const { return FSize; }

 private:
  std::string_view FBytes;
  Int64 FPosition = 0;
  std::string_view FStored;
  uint32_t FCrc32;
  uint32_t FSize;
};

// A write stream for one new entry, made by TPruvZipArchive::CreateEntryWriter and added by
// AddWritten. Its first bytes wait in memory, where they may be read and rewritten, and a small
// entry is added from them as AddStream adds a stream. Past PendingLimit the entry is deflated as
// it is written, so a large part is never held whole: only its compressed bytes are kept, in memory
// of their own, because other entries (pictures) may be added while it is being written. From then
// on bytes can only be appended; the position query still answers.
class TPruvZipEntryWriter : public TStream {
 public:
  static constexpr int64_t PendingLimit = 65536;

  ~TPruvZipEntryWriter() override;
  Int64 Read(void *Buffer, Int64 Count) override;
  Int64 Write(const void *Buffer, Int64 Count) override;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  Int64 Size() override;
  void SetSize(Int64 NewSize) override;
  using TStream::Read;
  using TStream::Write;

  // Bytes are being deflated (the entry has passed PendingLimit).
  bool Deflating() const { return FDeflater != nullptr; }

 private:
  friend class TPruvZipArchive;
  explicit TPruvZipEntryWriter(TZipCompressionType ACompression);
  void StartDeflating();

  TZipCompressionType FCompression;
  TMemoryStream FPending;                         // the bytes not yet handed to deflate
  TMemoryStream FPacked;                          // deflate's output once deflating
  std::unique_ptr<TCompressionStream> FDeflater;  // writes into FPacked
  int64_t FWritten = 0;                           // bytes handed to deflate so far
};

// One entry; once opened, a read-only stream over its uncompressed data.
class TPruvZipFile : public TStream {
 public:
  explicit TPruvZipFile(TPruvZipArchive *AParent);
  ~TPruvZipFile() override;

  void OpenRead();
  void Close();
  bool IsOpen() const { return FUncompressed || FDStream != nullptr; }
  Int64 Read(void *Buffer, Int64 Count) override;
  Int64 Write(const void *Buffer, Int64 Count) override;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  Int64 Size() override { return UncompressedSize(); }
  void SetSize(Int64 NewSize) override;
  // Opens the entry, copies its uncompressed bytes to AStream and closes it.
  void _SaveToStream(TStream *AStream);
  int32_t GetCentralEntrySize() const;
  // The entry's data as the archive stores them, when deflated (false for other methods, an
  // encrypted entry, or data that do not lie whole within the archive).
  bool ReadDeflated(std::string &ABytes);

  String GetName() const;
  String Name() const { return GetName(); }
  uint32_t CompressedSize() const { return FLocalFile.CompressedSize; }
  uint32_t UncompressedSize() const { return FLocalFile.UncompressedSize; }

  TPruvZipArchive *FParent;  // not owned
  TDateTime FDate = 0;
  bool FIsEncrypted = false;
  bool FIsFolder = false;
  TZipCompressionType FCompressionType = ctUnknown;
  TCentralDirectoryFile FCentralDirectoryFile;
  TLocalFile FLocalFile;
  std::unique_ptr<TStream> FDStream;  // the inflating stream while a deflated entry is open
  bool FUncompressed = false;         // open and stored

 private:
  friend class TPruvZipArchive;
  // Follows the bytes delivered in order from the start and checks them against the CRC-32 once
  // all have passed.
  void Check(const void *ABuffer, int64_t AAt, int64_t ACount);

  int64_t FPos = 0;          // the position of the open entry's next byte
  int64_t FCheckedUpTo = 0;  // bytes from the start that went through FCrc
  uint32_t FCrc = 0;
  bool FChecked = false;  // the CRC-32 was compared (once for each entry)
  bool FCounted = false;  // the entry's size counts against the archive's inflate limit
};

class TPruvZipArchive : public TKDNObjectList<TPruvZipFile> {
 public:
  TPruvZipArchive();
  // Frees the entries and an owned stream; writes nothing (Close finishes an archive being written).
  ~TPruvZipArchive() override;

  void OpenRead(const String &AFilename);
  void OpenRead(TStream *AStream);
  void OpenWrite(const String &AFilename);
  void OpenWrite(TStream *AStream);
  void AddStream(const String &AFilename, TStream *AStream);
  TPruvZipFile *AddStreamFast(const String &AFilename, TStream *AStream);
  // A stream to write a new entry into, deflated as the archive deflates new entries; AddWritten
  // adds it under a name (it may be left unadded, which costs nothing in the archive).
  std::unique_ptr<TPruvZipEntryWriter> CreateEntryWriter() const;
  TPruvZipFile *AddWritten(const String &AFilename, TPruvZipEntryWriter *AWriter);
  // First entry whose name equals AFilename, ASCII letters compared without case; -1 when absent.
  int Find(const String &AFilename) const;
  // The first entry whose stored name is exactly AFilename's UTF-8 bytes, or -1 (hashed).
  int FindExact(const String &AFilename) const;
  // Writing: the central directory and the end record. Then frees an owned stream and the entries.
  void Close();
  TPruvZipFile *Add();
  TPruvZipFile *GetItems(int Index) const { return Items(Index); }

  TPruvZipOpenMode OpenMode() const { return FOpenMode; }
  TStream *Stream() const { return FStream; }
  bool HasBadEntries() const { return FHasBadEntries; }
  int LocalHeaderNumFiles() const { return FLocalHeaderNumFiles; }
  const TEndOfCentralDir &EndOfCentralDir() const { return FEndOfCentralDir; }
  uint32_t EndOfCentralDirPos() const { return FEndOfCentralDirPos; }

  // The name as AddStream stores it (folders after a backslash or drive dropped, "/" separators).
  String NormalizeName(const String &AFilename) const;

  // A part that does not match its CRC-32: with a handler, it is told and the bytes are given as
  // they are (the reader recovers and records it); without one, EZipPartError is raised.
  using TDamageEvent = std::function<void(const String &APart, const String &AMessage)>;
  TDamageEvent FOnDamage;
  // No part, and not the parts read together, may inflate beyond this many bytes (EZipPartError).
  int64_t FInflateLimit = ZipInflateLimit();

  bool FStoreFolders = false;
  bool FStoreRelativePath = false;
  // How new entries are deflated: ctNormal at deflate's default level, ctMaximum at its best,
  // ctFast and ctSuperFast at its fastest, where data already packed (PNG, JPEG and GIF
  // pictures, zip archives) go into stored deflate blocks.
  TZipCompressionType FWriteCompression = ctNormal;

 private:
  friend class TPruvZipFile;
  void ReadFile();
  bool FindCentralDirectory();
  void ParseCentralHeaders();
  void LoadLocalHeaders();
  void GetLocalEntry(TPruvZipFile *entry);
  bool ParseLocalHeaders();
  bool FindEntryEnd(TLocalFile &local, int64_t &next);
  // The entry's name checked and normalised for adding (a duplicate raises); folders added first.
  RawByteString NameToAdd(const String &AFilename);
  struct TPackedData;
  // source: the bytes to add, deflated here; or packed: deflated already (source is then nullptr).
  void AddEntry(const RawByteString &name, TStream *source, bool folder, TPruvZipFile *&result,
                const TPackedData *packed = nullptr);
  void IndexName(int index);
  // Counts an entry about to be read against the inflate limit (once), raising when it passes it.
  void CountInflate(TPruvZipFile *AEntry);
  void Damaged(TPruvZipFile *AEntry, const String &AMessage);
  // Closed, without entries or streams.
  void Reset();

  TPruvZipOpenMode FOpenMode = zomClosed;
  TStream *FStream = nullptr;
  std::unique_ptr<TStream> FOwnedStream;
  // Writing into a stream other than memory: the archive is made here and copied out by Close,
  // so the file sees a few large writes instead of every header and block with seeks between.
  std::unique_ptr<TMemoryStream> FWriteBuffer;
  TStream *FWriteTarget = nullptr;  // not owned (or FOwnedStream)
  int64_t FInflated = 0;            // bytes of the entries counted against the inflate limit
  bool FTotalChecked = false;       // the sizes all entries declare were held to the limit
  int64_t FStreamSize = 0;
  uint32_t FEndOfCentralDirPos = 0;
  TEndOfCentralDir FEndOfCentralDir;
  bool FHasBadEntries = false;
  int FLocalHeaderNumFiles = 0;
  std::unordered_map<std::string, int> FNameIndex;   // ASCII-lower-cased name: first entry
  std::unordered_map<std::string, int> FExactIndex;  // stored name: first entry
};

}  // namespace kdn
