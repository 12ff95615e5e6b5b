#include "KDNDOCStream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "foundation/KDNMemoryBudget.h"
#include "foundation/KDNSafeFile.h"
#include "ole/KDNCompoundFile.h"
#include "rtl/Exception.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

// The characters of 80 to 9F hex in the Windows Latin-1 code page; 8-bit text of the format is
// in it. Bytes without a character there keep their value.
constexpr Char kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

Char KDNDocCompressedChar(uint8_t AByte) {
  return AByte >= 0x80 && AByte <= 0x9F ? kCp1252High[AByte - 0x80] : static_cast<Char>(AByte);
}

TKdMSWordStream::TKdMSWordStream(std::unique_ptr<TMemoryStream> AStream, bool AWritable, uint32_t AEntry)
    : FStream(std::move(AStream)), FWritable(AWritable), FEntry(AEntry) {}

TKdMSWordStream::~TKdMSWordStream() = default;

Int64 TKdMSWordStream::Read(void *ABuffer, Int64 ASize) {
  return FStream->Read(ABuffer, ASize);
}

uint8_t TKdMSWordStream::ReadByte() {
  uint8_t b = 0;
  FStream->ReadBuffer(&b, 1);
  return b;
}

uint16_t TKdMSWordStream::ReadWord() {
  uint8_t b[2] = {};
  FStream->ReadBuffer(b, 2);
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}

uint32_t TKdMSWordStream::ReadLw() {
  uint8_t b[4] = {};
  FStream->ReadBuffer(b, 4);
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
}

Char TKdMSWordStream::ReadChar(bool AIsByte) {
  return AIsByte ? KDNDocCompressedChar(ReadByte()) : static_cast<Char>(ReadWord());
}

String TKdMSWordStream::ReadStr(int ALen) {
  if (ALen < 0) ALen = ReadWord();
  if (static_cast<Int64>(ALen) * 2 > Size() - Pos()) throw Exception(String(u"Stream read error"));
  String s;
  s.reserve(static_cast<size_t>(ALen));
  for (int i = 0; i < ALen; ++i) s += static_cast<Char>(ReadWord());
  if (ALen != 0) Seek(2, 1);
  return s;
}

String TKdMSWordStream::ReadStr(bool AfCompressed, int ALen) {
  if (ALen <= 0) return {};
  if (static_cast<Int64>(ALen) * (AfCompressed ? 1 : 2) > Size() - Pos()) throw Exception(String(u"Stream read error"));
  // Straight from memory: a text piece may be long.
  const uint8_t *p = FStream->Memory() + Pos();
  String s(static_cast<size_t>(ALen), u'\0');
  if (AfCompressed) {
    for (int i = 0; i < ALen; ++i) s[static_cast<size_t>(i)] = KDNDocCompressedChar(p[i]);
  } else {
    for (int i = 0; i < ALen; ++i) s[static_cast<size_t>(i)] = static_cast<Char>(p[2 * i] | p[2 * i + 1] << 8);
  }
  Seek(static_cast<Int64>(ALen) * (AfCompressed ? 1 : 2), 1);
  return s;
}

String TKdMSWordStream::ReadStr(bool AfCompressed, Int64 AfcStart, Int64 AfcEnd) {
  if (AfcEnd <= AfcStart) return {};
  Seek(AfcStart, 0);
  Int64 bytes = AfcEnd - AfcStart;
  return ReadStr(AfCompressed, static_cast<int>(AfCompressed ? bytes : bytes / 2));
}

Int64 TKdMSWordStream::Seek(Int64 AOffset, int AOrigin) {
  return FStream->Seek(AOffset, AOrigin == 0 ? soBeginning : AOrigin == 1 ? soCurrent : soEnd);
}

void TKdMSWordStream::Put(const void *ABuffer, Int64 ASize) {
  if (!FWritable) throw EWriteError(String(u"Stream is open for reading only"));
  if (ASize > 0) FStream->WriteBuffer(ABuffer, ASize);
}

void TKdMSWordStream::Write(const void *ABuffer, Int64 ASize) {
  Put(ABuffer, ASize);
  FWrittenBytes += static_cast<int32_t>(ASize);
}

void TKdMSWordStream::WriteByte(uint8_t AValue) {
  Write(&AValue, 1);
}

void TKdMSWordStream::WriteWord(uint16_t AValue) {
  const uint8_t b[2] = {static_cast<uint8_t>(AValue), static_cast<uint8_t>(AValue >> 8)};
  Write(b, 2);
}

void TKdMSWordStream::WriteLw(uint32_t AValue) {
  const uint8_t b[4] = {static_cast<uint8_t>(AValue), static_cast<uint8_t>(AValue >> 8),
                        static_cast<uint8_t>(AValue >> 16), static_cast<uint8_t>(AValue >> 24)};
  Write(b, 4);
}

void TKdMSWordStream::WriteChar(Char AChar) {
  const uint8_t b[2] = {static_cast<uint8_t>(AChar), static_cast<uint8_t>(AChar >> 8)};
  Put(b, 2);
}

void TKdMSWordStream::WriteStr(const String &AText) {
  std::string bytes(AText.size() * 2, '\0');
  for (size_t i = 0; i < AText.size(); ++i) {
    bytes[2 * i] = static_cast<char>(AText[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(AText[i] >> 8);
  }
  Put(bytes.data(), static_cast<Int64>(bytes.size()));
}

void TKdMSWordStream::Pad(int ACount) {
  if (ACount <= 0) return;
  const std::string zeros(static_cast<size_t>(ACount), '\0');
  Write(zeros.data(), ACount);
}

// flock locks belong to the open file, not to the process, so two sets of one process exclude
// each other as sets of two processes do.
struct TKdMSWordStreams::TFileLock {
  int Fd = -1;
  explicit TFileLock(int AFd) : Fd(AFd) {}
  ~TFileLock() { ::close(Fd); }
  TFileLock(const TFileLock &) = delete;
  TFileLock &operator=(const TFileLock &) = delete;
};

TKdMSWordStreams::TKdMSWordStreams() = default;

TKdMSWordStreams::~TKdMSWordStreams() = default;

std::unique_ptr<TKdMSWordStreams::TFileLock> TKdMSWordStreams::LockFile(const String &AName, bool AExclusive,
                                                                        bool ACreate) {
  const std::string path = StringToUTF8(AName);
  // A set that commits replaces the file by a new one under the same name: a lock taken on the
  // file that was there counts only while it is still the file of that name.
  for (int tries = 0; tries < 16; ++tries) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return nullptr;
    auto lock = std::make_unique<TFileLock>(fd);
    struct stat held {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) return nullptr;
    if (::flock(fd, (AExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) {
        const String text = u"\". The file is in use";
        if (ACreate) throw EFCreateError(u"Cannot create file \"" + AName + text);
        throw EFOpenError(u"Cannot open file \"" + AName + text);
      }
      // A file system without locks: the file is used as it is.
      return lock;
    }
    struct stat now {};
    if (::stat(path.c_str(), &now) != 0 || (now.st_dev == held.st_dev && now.st_ino == held.st_ino)) return lock;
  }
  return nullptr;
}

void TKdMSWordStreams::OpenFile(const String &AName) {
  if (AName.empty()) throw Exception(String(u"Filename is missing"));
  Close();
  // Shared while reading, exclusive while changing; taken before the file is read, so that what is
  // read is what the lock holds.
  std::unique_ptr<TFileLock> lock = LockFile(AName, FModify, false);
  // Opened for writing when it is to be changed, so that a file the user may not change is
  // refused now rather than at the save.
  TFileStream file(AName, FModify ? fmOpenReadWrite | fmShareExclusive : fmOpenRead | fmShareDenyWrite);
  std::unique_ptr<TKDNSafeFile> save;
  if (FModify) {
    if (!TKDNCompoundFile::IsCompoundFile(&file)) throw Exception(String(u"Can not open file: ") + AName);
    save = std::make_unique<TKDNSafeFile>(AName);
  }
  OpenStorage(&file, AName);
  FWriting = FModify;
  FFileName = AName;
  FSave = std::move(save);
  FLock = std::move(lock);
}

void TKdMSWordStreams::OpenRead(TStream *AStream) {
  FModify = false;
  OpenStorage(AStream, String(u"the stream is not a compound file"));
}

void TKdMSWordStreams::OpenStorage(TStream *AStream, const String &AName) {
  Close();
  if (!TKDNCompoundFile::IsCompoundFile(AStream)) throw Exception(String(u"Can not open file: ") + AName);
  auto storage = std::make_unique<TKDNCompoundFile>();
  storage->LoadFromStream(AStream);
  FStorage = std::move(storage);
  FStorageBytes = AStream->Size();
  try {
    FDocStream = OpenStream(u"WordDocument", true);
    FDataStream = OpenStream(u"Data", false);
  } catch (...) {
    FStorage.reset();
    throw;
  }
}

void TKdMSWordStreams::CreateFile(const String &AName) {
  if (AName.empty()) throw Exception(String(u"Filename is missing"));
  Close();
  // The file there is held exclusively from now, as the new one will be once committed.
  std::unique_ptr<TFileLock> lock = LockFile(AName, true, true);
  // The temporary file is made now: a folder that cannot take the file fails here, and the file
  // already there stays until the commit.
  auto save = std::make_unique<TKDNSafeFile>(AName);
  auto storage = std::make_unique<TKDNCompoundFile>();
  storage->New();
  const uint32_t doc = storage->CreateStream(0, u"WordDocument");
  const uint32_t table = storage->CreateStream(0, u"0Table");
  FStorage = std::move(storage);
  FSave = std::move(save);
  FLock = std::move(lock);
  FWriting = true;
  FFileName = AName;
  FDocStream = std::make_unique<TKdMSWordStream>(std::make_unique<TMemoryStream>(), true, doc);
  FTblStream = std::make_unique<TKdMSWordStream>(std::make_unique<TMemoryStream>(), true, table);
}

namespace {

// The bytes of the root's stream AEntry, handed to the memory stream that holds them rather than
// copied into it (a table stream may be megabytes); nil where the entry is no stream. The budget
// is asked first for what the stream says it holds, at most the file's size (ABytes).
std::unique_ptr<TMemoryStream> RootStream(const TKDNCompoundFile *AStorage, uint32_t AEntry, Int64 ABytes) {
  if (!AStorage || AEntry == TKDNCompoundFile::kNoEntry) return nullptr;
  const TKDNStorageEntry &entry = AStorage->Entries(static_cast<int>(AEntry));
  if (entry.Type != asetStream) return nullptr;
  const uint64_t most = static_cast<uint64_t>(std::max<Int64>(ABytes, 0));
  KDNBudgetReserveLarge(static_cast<int64_t>(std::min(entry.Size, most)));
  return std::make_unique<TBytesStream>(AStorage->ReadStream(AEntry));
}

}  // namespace

std::unique_ptr<TKdMSWordStream> TKdMSWordStreams::OpenStream(const String &AName, bool ARequired) {
  const uint32_t entry = FStorage ? FStorage->Find(0, AName) : TKDNCompoundFile::kNoEntry;
  std::unique_ptr<TMemoryStream> m = RootStream(FStorage.get(), entry, FStorageBytes);
  if (!m) {
    if (ARequired) throw Exception(String(u"Can not open stream: ") + AName);
    return nullptr;
  }
  return std::make_unique<TKdMSWordStream>(std::move(m), FModify, entry);
}

std::unique_ptr<TKdMSWordStream> TKdMSWordStreams::ReadOtherStream(const String &AName) {
  const uint32_t entry = FStorage ? FStorage->Find(0, AName) : TKDNCompoundFile::kNoEntry;
  std::unique_ptr<TMemoryStream> m = RootStream(FStorage.get(), entry, FStorageBytes);
  return m ? std::make_unique<TKdMSWordStream>(std::move(m), false, entry) : nullptr;
}

void TKdMSWordStreams::OpenTable(bool AUse1Table) {
  // A table stream written so far is kept in the file before another opening takes its place.
  if (FTblStream) Store(FTblStream.get());
  FTblStream.reset();
  FTblStream = OpenStream(AUse1Table ? u"1Table" : u"0Table", true);
}

void TKdMSWordStreams::Store(const TKdMSWordStream *AStream) {
  if (!AStream || !AStream->Writable() || !FStorage) return;
  auto *m = static_cast<TMemoryStream *>(AStream->Stream());
  if (!m) return;
  FStorage->WriteStream(AStream->Entry(), TBytes(m->Memory(), m->Memory() + m->Size()));
}

void TKdMSWordStreams::Commit() {
  if (!FStorage || !FWriting) return;
  for (const TKdMSWordStream *s : {FDocStream.get(), FTblStream.get(), FDataStream.get()}) Store(s);
  const TBytes bytes = FStorage->SaveToBytes();
  if (!FSave) FSave = std::make_unique<TKDNSafeFile>(FFileName);
  FSave->Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  // The new file is held before it takes the name, so that no other set opens it in between.
  std::unique_ptr<TFileLock> lock = LockFile(UTF8ToString(FSave->Name()), true, true);
  FSave->Commit();
  FSave.reset();
  if (lock) FLock = std::move(lock);
}

void TKdMSWordStreams::Close() {
  Commit();
  FDocStream.reset();
  FTblStream.reset();
  FDataStream.reset();
  FStorage.reset();
  FSave.reset();
  FFileName.clear();
  FWriting = false;
  FLock.reset();
}

}  // namespace kdn
