/*
 * Reads and writes ZIP packages over a single stream that the archive shares with its entries.
 * Opening for reading takes the entries from the central directory, or scans the local headers
 * when no end record is found; an entry is then itself a stream that inflates on demand, and its
 * size is charged against a limit and its bytes are run through a CRC-32. Writing appends header
 * and data entry by entry, and the directory reaches the stream only in Close, so a package is
 * complete only after that call. Stored parts take their position from the shared stream, so
 * moving it between two reads moves the part as well.
 */
#include "foundation/KDNZip5.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <mutex>

#include "foundation/KDNByteOrder.h"
#include "foundation/KDNZlibPas5.h"
#include "rtl/CodePages.h"
#include "rtl/DateUtils.h"
#include "rtl/Placeholder.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

constexpr std::string_view NotValid = "File is not a valid ZIP file";
constexpr uint16_t FlagEncrypted = 0x0001;
// With this bit set, the CRC-32 and sizes follow the data, so the readers below replace the values
// of the local header instead of using them.
constexpr uint16_t FlagDescriptor = 0x0008;
constexpr uint16_t FlagUTF8 = 0x0800;
// Deflate cannot expand more than about 1032 to 1; a header claiming more lies.
constexpr uint64_t MaxDeflateRatio = 1032;
// A package up to this size is read into memory whole when opened: its directory, headers and
// parts are then taken without a system call each.
constexpr int64_t WholeReadLimit = int64_t{64} << 20;

// The default is 1,073,741,824 bytes. It is a plain global without a lock, so it has to be set
// before other threads read it. The checks in CountInflate use the archive's own FInflateLimit.
int64_t G_InflateLimit = int64_t{1} << 30;

String NumberString(int64_t n) {
  std::string digits = std::to_string(n);
  return String(digits.begin(), digits.end());
}

[[noreturn]] void RaiseNotValid() {
  throw Exception(NotValid);
}

// Built byte by byte, so neither the byte order nor the alignment rules of the machine matter: the
// bytes 34 12 give 0x1234.
uint16_t Get16(const uint8_t *p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
// Each byte is widened before its shift; a byte of 0x80 or more shifted by 24 as a signed int
// would not fit.
uint32_t Get32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Reads exactly n bytes at pos; false on a short read.
bool ReadAt(TStream *s, int64_t pos, void *buf, int64_t n) {
  // An empty read succeeds without moving the stream.
  if (n == 0) return true;
  s->Seek(pos, soBeginning);
  auto *p = static_cast<uint8_t *>(buf);
  // A stream may hand over fewer bytes than asked for, so reading goes on until n is used up; only
  // a result of zero or less counts as the end.
  while (n > 0) {
    Int64 got = s->Read(p, n);
    if (got <= 0) return false;
    p += got;
    n -= got;
  }
  return true;
}

bool ReadBytesAt(TStream *s, int64_t pos, int64_t size, RawByteString &out, int64_t n) {
  out.clear();
  if (n == 0) return true;
  // The length is checked before the buffer is sized, so a length from a damaged header cannot ask
  // for more than the stream holds. Comparing with size - pos avoids a sum that could overflow.
  if (pos < 0 || pos > size || n > size - pos) return false;
  out.resize(static_cast<size_t>(n));
  return ReadAt(s, pos, out.data(), n);
}

// Needs the 30 fixed bytes of a local header. The name and extra field behind them, and
// CompressedDataPos, are filled in by the caller, which knows the position in the stream.
void ParseLocal(const uint8_t *b, TLocalFile &r) {
  r.LocalFileHeaderSignature = Get32(b);
  r.VersionNeededToExtract = Get16(b + 4);
  r.GeneralPurposeBitFlag = Get16(b + 6);
  r.CompressionMethod = Get16(b + 8);
  // Time and date are two 16-bit fields read as one number, time in the low half, which is the
  // layout DosDateTimeToDateTime takes apart.
  r.LastModFileTimeDate = Get32(b + 10);
  r.Crc32 = Get32(b + 14);
  r.CompressedSize = Get32(b + 18);
  r.UncompressedSize = Get32(b + 22);
  r.FilenameLength = Get16(b + 26);
  r.ExtraFieldLength = Get16(b + 28);
}

// The mirror of ParseLocal: an offset changed in one must be changed in the other. Only the fixed
// part is stored, so AddEntry writes the name itself.
void StoreLocal(uint8_t *b, const TLocalFile &r) {
  Put32(b, r.LocalFileHeaderSignature);
  Put16(b + 4, r.VersionNeededToExtract);
  Put16(b + 6, r.GeneralPurposeBitFlag);
  Put16(b + 8, r.CompressionMethod);
  Put32(b + 10, r.LastModFileTimeDate);
  Put32(b + 14, r.Crc32);
  Put32(b + 18, r.CompressedSize);
  Put32(b + 22, r.UncompressedSize);
  Put16(b + 26, r.FilenameLength);
  Put16(b + 28, r.ExtraFieldLength);
}

// Needs 46 readable bytes. The three lengths at 28, 30 and 32 tell ParseCentralHeaders how much to
// take behind the fixed part, in that same order.
void ParseCentral(const uint8_t *b, TCentralDirectoryFile &r) {
  r.CentralFileHeaderSignature = Get32(b);
  r.VersionMadeBy = Get16(b + 4);
  r.VersionNeededToExtract = Get16(b + 6);
  r.GeneralPurposeBitFlag = Get16(b + 8);
  r.CompressionMethod = Get16(b + 10);
  r.LastModFileTimeDate = Get32(b + 12);
  r.Crc32 = Get32(b + 16);
  r.CompressedSize = Get32(b + 20);
  r.UncompressedSize = Get32(b + 24);
  r.FilenameLength = Get16(b + 28);
  r.ExtraFieldLength = Get16(b + 30);
  r.FileCommentLength = Get16(b + 32);
  r.DiskNumberStart = Get16(b + 34);
  r.InternalFileAttributes = Get16(b + 36);
  r.ExternalFileAttributes = Get32(b + 38);
  r.RelativeOffsetOfLocalHeader = Get32(b + 42);
}

// Uses the offsets of ParseCentral. Close appends name, extra field and comment, whose sizes must
// equal the lengths stored here, or a reader would lose its place in the directory.
void StoreCentral(uint8_t *b, const TCentralDirectoryFile &r) {
  Put32(b, r.CentralFileHeaderSignature);
  Put16(b + 4, r.VersionMadeBy);
  Put16(b + 6, r.VersionNeededToExtract);
  Put16(b + 8, r.GeneralPurposeBitFlag);
  Put16(b + 10, r.CompressionMethod);
  Put32(b + 12, r.LastModFileTimeDate);
  Put32(b + 16, r.Crc32);
  Put32(b + 20, r.CompressedSize);
  Put32(b + 24, r.UncompressedSize);
  Put16(b + 28, r.FilenameLength);
  Put16(b + 30, r.ExtraFieldLength);
  Put16(b + 32, r.FileCommentLength);
  Put16(b + 34, r.DiskNumberStart);
  Put16(b + 36, r.InternalFileAttributes);
  Put32(b + 38, r.ExternalFileAttributes);
  Put32(b + 42, r.RelativeOffsetOfLocalHeader);
}

// Needs 22 readable bytes, which is why the search in FindCentralDirectory starts that far before
// the end of its buffer.
void ParseEnd(const uint8_t *b, TEndOfCentralDir &r) {
  r.EndOfCentralDirSignature = Get32(b);
  r.NumberOfThisDisk = Get16(b + 4);
  r.NumberOfTheDiskWithTheStart = Get16(b + 6);
  r.TotalNumberOfEntriesOnThisDisk = Get16(b + 8);
  r.TotalNumberOfEntries = Get16(b + 10);
  r.SizeOfTheCentralDirectory = Get32(b + 12);
  r.OffsetOfStartOfCentralDirectory = Get32(b + 16);
  r.ZipfileCommentLength = Get16(b + 20);
}

void StoreEnd(uint8_t *b, const TEndOfCentralDir &r) {
  Put32(b, r.EndOfCentralDirSignature);
  Put16(b + 4, r.NumberOfThisDisk);
  Put16(b + 6, r.NumberOfTheDiskWithTheStart);
  Put16(b + 8, r.TotalNumberOfEntriesOnThisDisk);
  Put16(b + 10, r.TotalNumberOfEntries);
  Put32(b + 12, r.SizeOfTheCentralDirectory);
  Put32(b + 16, r.OffsetOfStartOfCentralDirectory);
  Put16(b + 20, r.ZipfileCommentLength);
}

// ZIP64: a size or offset of 0xFFFFFFFF in a header stands for the 64-bit one its extra field of
// id 1 holds; the field lists only those so marked, in the order uncompressed size, compressed
// size, offset of the local header. Writers use it also for entries that would not need it (Python's
// zipfile for an entry written as a stream). False when the extra field does not hold what the
// header marks, or holds a number beyond 32 bits: no part of a document is that large.
bool TakeZip64(const RawByteString &AExtra, std::initializer_list<uint32_t *> AFields) {
  // Without a marked value the extra field is not even looked at, so a malformed one does no harm
  // to an ordinary entry.
  bool marked = false;
  for (const uint32_t *f : AFields) marked = marked || *f == 0xFFFFFFFF;
  if (!marked) return true;
  const auto *p = reinterpret_cast<const uint8_t *>(AExtra.data());
  for (size_t at = 0; at + 4 <= AExtra.size();) {
    const uint16_t id = Get16(p + at), length = Get16(p + at + 2);
    // The loop condition guarantees at + 4 <= size, so this subtraction cannot wrap.
    if (length > AExtra.size() - at - 4) return false;
    if (id == 1) {
      size_t in = at + 4;
      const size_t end = in + length;
      for (uint32_t *f : AFields) {
        // An unmarked value takes no room in the field, so it must be skipped without advancing
        // in. With only the compressed size marked, that size is the first number in the field.
        if (*f != 0xFFFFFFFF) continue;
        if (end - in < 8) return false;
        const uint64_t value = Get32(p + in) | (uint64_t{Get32(p + in + 4)} << 32);
        // 0xFFFFFFFF itself is refused too, since once stored in 32 bits it would look like the
        // mark again. Values replaced before a failure stay replaced; the callers drop the record
        // in that case.
        if (value >= 0xFFFFFFFF) return false;
        *f = static_cast<uint32_t>(value);
        in += 8;
      }
      return true;
    }
    // Other fields are stepped over by their own length plus the four bytes of id and length.
    at += 4 + length;
  }
  // A value was marked, but no field of id 1 was there to resolve it.
  return false;
}

// Bits 1 and 2 of the flags hold the level the writer chose, and they have this meaning only for
// the deflate methods. OpenRead can open method 8 but not 9.
TZipCompressionType CompressionTypeOf(uint16_t method, uint16_t flags) {
  if (method != 8 && method != 9) return ctUnknown;
  switch (flags & 6) {
    case 0:
      return ctNormal;
    case 2:
      return ctMaximum;
    case 4:
      return ctFast;
    default:
      return ctSuperFast;
  }
}

// Sizes no honest entry can have: a stored entry larger than its data, or a deflated one
// expanding beyond what deflate can.
bool SaneSizes(const TLocalFile &r) {
  if (r.CompressionMethod == 0 && (r.GeneralPurposeBitFlag & FlagEncrypted) == 0)
    return r.UncompressedSize <= r.CompressedSize;
  // The product is taken in 64 bits so that it cannot wrap. 100 compressed bytes may claim up to
  // 100 * 1032 + 1024 = 104,224 bytes; the constant leaves room for very small entries.
  if (r.CompressionMethod == 8)
    return r.UncompressedSize <= static_cast<uint64_t>(r.CompressedSize) * MaxDeflateRatio + 1024;
  // Other methods are not judged by size here; they are turned down in OpenRead.
  return true;
}

// ctUnknown falls to the default level along with ctNormal, and ctFast and ctSuperFast share one
// level.
TCompressionLevel LevelOf(TZipCompressionType AType) {
  switch (AType) {
    case ctMaximum:
      return clMax;
    case ctFast:
    case ctSuperFast:
      return clFastest;
    default:
      return clDefault;
  }
}

// Pictures and archives whose bytes are packed already: deflate would search them for nothing.
bool IsPacked(TStream *source) {
  static constexpr std::string_view Signatures[] = {"\x89PNG\r\n\x1A\n", "\xFF\xD8\xFF", "GIF8", "PK\x03\x04"};
  // Eight bytes hold the longest signature of the table; a longer one would need a larger buffer.
  // A shorter source is handled by comparing n with the length of each signature.
  char head[8] = {};
  source->SetPosition(0);
  const Int64 n = source->Read(head, sizeof head);
  // Callers compress the source after this test, so it has to stand at its start again.
  source->SetPosition(0);
  for (std::string_view signature : Signatures)
    if (n >= static_cast<Int64>(signature.size()) && std::string_view(head, signature.size()) == signature) return true;
  return false;
}

// The loop variable is unsigned because plain char may be signed, and then no byte would compare
// as 0x80 or more.
bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// Names of entries: UTF-8 when flagged or when they are valid UTF-8, else one byte a character.
String ZipNameToString(const RawByteString &bytes, uint16_t flags) {
  if ((flags & FlagUTF8) != 0 || IsValidUTF8(bytes)) return UTF8ToString(bytes);
  return AnsiToString(bytes);
}

// Folds only A to Z by adding 32 ('A' is 65, 'a' is 97). Other letters must match exactly, so "Ä"
// and "ä" differ.
bool SameTextAscii(StringView a, StringView b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    Char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<Char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<Char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

int64_t ZipInflateLimit() {
  return G_InflateLimit;
}

void SetZipInflateLimit(int64_t ALimit) {
  G_InflateLimit = ALimit;
}

TDateTime DosDateTimeToDateTime(uint32_t dosDateTime) {
  Word time = static_cast<Word>(dosDateTime & 0xFFFF), date = static_cast<Word>(dosDateTime >> 16);
  TDateTime result;
  // The year counts from 1980 and seconds are kept in steps of two: a year field of 20 means 2000,
  // and a seconds field of 29 means 58. Fields that make no real date, such as month 0 in an
  // all-zero stamp, give 0.
  if (!TryEncodeDateTime(static_cast<Word>((date >> 9) + 1980), (date >> 5) & 15, date & 31, time >> 11,
                         (time >> 5) & 63, static_cast<Word>((time & 31) * 2), 0, result))
    return 0;
  return result;
}

uint32_t DateTimeToDosDateTime(TDateTime value) {
  // The finite test comes first because a NaN compares false with both bounds and would reach
  // DecodeDateTime. Earlier values become the first day of 1980, the lowest the format can
  // express.
  if (!std::isfinite(value) || value < EncodeDate(1980, 1, 1)) return (1u << 5 | 1u) << 16;
  // The year has 7 bits, so 1980 + 127 = 2107 is the last one. Later values become the final
  // two-second step of that year.
  if (value >= EncodeDate(2108, 1, 1)) return ((127u << 9 | 12u << 5 | 31u) << 16) | (23u << 11 | 59u << 5 | 29u);
  Word y, m, d, h, mi, s, ms;
  DecodeDateTime(value, y, m, d, h, mi, s, ms);
  uint32_t date = (static_cast<uint32_t>(y - 1980) << 9) | (static_cast<uint32_t>(m) << 5) | d;
  // Halving loses the odd second: 59 is stored as 29 and read back as 58.
  uint32_t time = (static_cast<uint32_t>(h) << 11) | (static_cast<uint32_t>(mi) << 5) | (s / 2u);
  return (date << 16) | time;
}

// ---- TPruvZipFile ----

TPruvZipFile::TPruvZipFile(TPruvZipArchive *AParent) : FParent(AParent) {}

TPruvZipFile::~TPruvZipFile() = default;

String TPruvZipFile::GetName() const {
  return ZipNameToString(FLocalFile.FileName, FLocalFile.GeneralPurposeBitFlag);
}

// Adds the length fields, not the sizes of the strings, so the lengths have to be set before this
// is called. ParseLocalHeaders sums it to rebuild the size of the directory.
int32_t TPruvZipFile::GetCentralEntrySize() const {
  return TCentralDirectoryFile::FixedSize + FCentralDirectoryFile.FilenameLength +
         FCentralDirectoryFile.ExtraFieldLength + FCentralDirectoryFile.FileCommentLength;
}

// Can be called again to start over from the first byte. The size is charged before anything is
// opened, so a part beyond the limit is refused without any inflating.
void TPruvZipFile::OpenRead() {
  Close();
  TStream *s = FParent->FStream;
  if (s == nullptr) throw Exception(std::string_view("ZIP file is not open"));
  FParent->CountInflate(this);
  FPos = 0;
  // A reading that stopped halfway leaves a partial CRC-32, so it starts anew until the part has
  // been checked once to its end. After that the result stands and is not worked out again.
  if (!FChecked) {
    FCheckedUpTo = 0;
    FCrc = 0;
  }
  s->Seek(FLocalFile.CompressedDataPos, soBeginning);
  switch (FLocalFile.CompressionMethod) {
    case 0:
      // A stored part has no stream of its own; Read and Seek work directly on the archive's
      // stream.
      FUncompressed = true;
      break;
    case 8:
      FDStream = TDecompressionStream::CreateZip(s, FLocalFile.CompressedSize);
      break;
    default:
      throw Exception(std::string_view("Unsupported compression method"));
  }
}

// Hands out the compressed bytes as they lie in the package, without inflating, charging the limit
// or checking the CRC-32. It moves the shared stream, so it must not be called between two reads
// of an open stored part.
bool TPruvZipFile::ReadDeflated(std::string &ABytes) {
  TStream *s = FParent->FStream;
  const int64_t at = FLocalFile.CompressedDataPos, size = FLocalFile.CompressedSize;
  if (s == nullptr || FLocalFile.CompressionMethod != 8 || FIsEncrypted || FIsFolder || size <= 0 || at <= 0 ||
      at + size > FParent->FStreamSize)
    return false;
  ABytes.resize(static_cast<size_t>(size));
  s->Seek(at, soBeginning);
  if (s->Read(ABytes.data(), size) != size) {
    // A short read leaves no partly filled buffer behind for a caller to take as data.
    ABytes.clear();
    return false;
  }
  return true;
}

// Keeps FCounted and FChecked, so opening the part again neither charges its size twice nor
// repeats a finished check.
void TPruvZipFile::Close() {
  FDStream.reset();
  FUncompressed = false;
}

Int64 TPruvZipFile::Read(void *Buffer, Int64 Count) {
  Int64 got;
  if (FUncompressed) {
    TStream *s = FParent->FStream;
    // The position comes from the shared stream and not from FPos. With 1,000 stored bytes and the
    // stream 900 into them, a request for 500 is cut to the 100 that are left, so a read never
    // runs into the next header.
    int64_t done = s->Position() - FLocalFile.CompressedDataPos;
    int64_t left = static_cast<int64_t>(FLocalFile.CompressedSize) - done;
    if (left <= 0 || Count <= 0) return 0;
    FPos = done;
    got = s->Read(Buffer, std::min<Int64>(Count, left));
  } else if (FDStream) {
    // Never more than the entry says it holds: the size was checked against the inflate limit.
    int64_t left = static_cast<int64_t>(FLocalFile.UncompressedSize) - FPos;
    if (left <= 0 || Count <= 0) return 0;
    got = FDStream->Read(Buffer, std::min<Int64>(Count, left));
    // The compressed data end before the part's size: it was cut short (told once, as the CRC-32).
    if (got <= 0 && !FChecked) {
      FParent->Damaged(this, u"The part \"" + GetName() + u"\" is damaged: its data end before its size");
      FChecked = true;
    }
  } else {
    throw Exception(std::string_view("ZIP file is not open"));
  }
  if (got > 0) {
    // Check needs the position at which these bytes start, so FPos moves on only afterwards.
    Check(Buffer, FPos, got);
    FPos += got;
  }
  return got;
}

// The CRC-32 needs the bytes in order and once each, while a caller may seek. Only a read that
// extends the part checked so far is used; one that starts behind a gap, or lies wholly in what
// was checked, is passed over.
void TPruvZipFile::Check(const void *ABuffer, int64_t AAt, int64_t ACount) {
  if (FChecked || FIsEncrypted || AAt > FCheckedUpTo || AAt + ACount <= FCheckedUpTo) return;
  // With 100 bytes checked, a read of 80 at position 60 skips the first 40, adds the other 40 and
  // moves the mark to 140.
  const int64_t skip = FCheckedUpTo - AAt;
  FCrc = ZCrc32(FCrc, static_cast<const uint8_t *>(ABuffer) + skip, static_cast<size_t>(ACount - skip));
  FCheckedUpTo = AAt + ACount;
  if (FCheckedUpTo < static_cast<int64_t>(FLocalFile.UncompressedSize)) return;
  // A refused part is refused again when read again; a part the reader took is reported once.
  if (FCrc != FLocalFile.Crc32)
    FParent->Damaged(this, u"The part \"" + GetName() + u"\" is damaged: its data do not match their CRC-32");
  // Reached after a mismatch only when Damaged returned, that is, when a handler took the message.
  // If it throws, the part stays unchecked.
  FChecked = true;
}

Int64 TPruvZipFile::Write(const void *, Int64) {
  RaiseDeliberatePlaceholder("Not implemented, write");
}

void TPruvZipFile::SetSize(Int64) {
  RaiseDeliberatePlaceholder("Not implemented, write");
}

Int64 TPruvZipFile::Seek(Int64 Offset, TSeekOrigin Origin) {
  if (FUncompressed) {
    TStream *s = FParent->FStream;
    switch (Origin) {
      case soBeginning:
        // Offsets count from the start of the part: with its data at 500, offset 20 seeks the
        // archive's stream to 520, and the value returned below is 20 again.
        s->Seek(FLocalFile.CompressedDataPos + Offset, soBeginning);
        break;
      case soCurrent:
        s->Seek(Offset, soCurrent);
        break;
      default:
        RaiseDeliberatePlaceholder("__TODO__");
    }
    return FPos = s->Position() - FLocalFile.CompressedDataPos;
  }
  if (FDStream) return FPos = FDStream->Seek(Offset, Origin);
  throw Exception(std::string_view("ZIP file is not open"));
}

// Copies through Read, so the part is checked on the way. A part that ends early stops the loop
// without an error of its own: whether that throws is decided in Damaged.
void TPruvZipFile::_SaveToStream(TStream *AStream) {
  OpenRead();
  try {
    std::vector<uint8_t> buf(65536);
    int64_t total = UncompressedSize(), copied = 0;
    while (copied < total) {
      Int64 n = Read(buf.data(), std::min<Int64>(total - copied, 65536));
      if (n <= 0) break;
      AStream->WriteBuffer(buf.data(), n);
      copied += n;
    }
  } catch (...) {
    // Closed on both ways out, so a failing target stream does not leave the part open.
    Close();
    throw;
  }
  Close();
}

// ---- TPruvPrepacked ----

const TPruvPrepacked::TPacked &TPruvPrepacked::PackedFor(TZipCompressionType ACompression) {
  // One prepacked part serves every document of the process, which may be saved on other threads.
  std::lock_guard<std::mutex> lock(FMutex);
  // Deflated once for each compression type. The reference returned is used after the lock is
  // released, so FPacked has to be a container whose elements stay put while others are added.
  auto found = FPacked.find(ACompression);
  if (found != FPacked.end()) return found->second;
  TMemoryStream source, packed;
  source.WriteBuffer(FBytes.data(), static_cast<Int64>(FBytes.size()));
  // The level and window that AddEntry would take for these bytes, so that the output is the same.
  TCompressionLevel level = LevelOf(ACompression);
  if (level == clFastest && IsPacked(&source)) level = clNone;
  TCompressionStream z(level, &packed, true, static_cast<int64_t>(FBytes.size()));
  z.WriteStream(&source);
  z.Finish();
  // The slot is made only after Finish has succeeded; a failure in deflating therefore leaves no
  // empty result that later calls would take as ready.
  TPacked &r = FPacked[ACompression];
  r.Bytes.assign(reinterpret_cast<const char *>(packed.Memory()), static_cast<size_t>(packed.Size()));
  r.Crc32 = z.CRC32Val();
  return r;
}

// Works on its own copy of the bytes, so a caller that writes to it does not change the shared
// data. AddStreamFast compares the two before it uses the deflated form.
TPruvPrepackedStream::TPruvPrepackedStream(TPruvPrepacked &AData) : FData(AData) {
  WriteBuffer(FData.Bytes().data(), static_cast<Int64>(FData.Bytes().size()));
  SetPosition(0);
}

// Pairs plain bytes with their deflated form. ACrc32 and ASize describe the plain bytes, and
// AddStreamFast checks them against the stream before it writes AStored.
TPruvRepackStream::TPruvRepackStream(std::string_view ABytes, std::string_view AStored, uint32_t ACrc32, uint32_t ASize)
    : FBytes(ABytes), FStored(AStored), FCrc32(ACrc32), FSize(ASize) {}

Int64 TPruvRepackStream::Read(void *Buffer, Int64 Count) {
  // The inner max keeps the upper bound from falling below the lower one, which clamp requires.
  // Size 10, position 8 and a count of 5 give 2; a position past the end gives 0.
  const Int64 n = std::clamp<Int64>(Size() - FPosition, 0, std::max<Int64>(Count, 0));
  if (n > 0) std::memcpy(Buffer, FBytes.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

Int64 TPruvRepackStream::Write(const void *, Int64) {
  return 0;
}

// The position is held at 0 or above but may lie past the end, where Read returns 0.
Int64 TPruvRepackStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  const Int64 base = Origin == soBeginning ? 0 : Origin == soCurrent ? FPosition : Size();
  FPosition = std::max<Int64>(0, base + Offset);
  return FPosition;
}

void TPruvRepackStream::SetSize(Int64) {
  throw EStreamError(std::string_view("The kept bytes are read only"));
}

// ---- TPruvZipEntryWriter ----

TPruvZipEntryWriter::TPruvZipEntryWriter(TZipCompressionType ACompression) : FCompression(ACompression) {}

TPruvZipEntryWriter::~TPruvZipEntryWriter() = default;

// Moves the writer from its memory phase to its deflating phase, with no way back. The pending
// bytes go in first, so the deflated data hold everything in the order written.
void TPruvZipEntryWriter::StartDeflating() {
  TCompressionLevel level = LevelOf(FCompression);
  if (level == clFastest && IsPacked(&FPending)) level = clNone;
  FDeflater = std::make_unique<TCompressionStream>(level, &FPacked, true);
  // Deflates into FPacked, which AddWritten later copies into the archive. FWritten takes over
  // from the size of FPending and must be set before that is cleared.
  FWritten = FPending.Size();
  FDeflater->Write(FPending.Memory(), FWritten);
  FPending.Clear();
}

// The write that would pass PendingLimit starts the deflating and then goes to the deflater whole.
// From there on the bytes can only be appended to.
Int64 TPruvZipEntryWriter::Write(const void *Buffer, Int64 Count) {
  if (Count <= 0) return 0;
  if (!FDeflater) {
    // Rewriting, or appending within the limit, stays in memory.
    if (FPending.Position() != FPending.Size() || FPending.Size() + Count <= PendingLimit)
      return FPending.Write(Buffer, Count);
    StartDeflating();
  }
  FDeflater->Write(Buffer, Count);
  FWritten += Count;
  return Count;
}

// Only the pending bytes can be read back; once deflating has begun, the plain bytes are no longer
// kept.
Int64 TPruvZipEntryWriter::Read(void *Buffer, Int64 Count) {
  if (!FDeflater) return FPending.Read(Buffer, Count);
  throw ECompressionError(std::string_view("Invalid stream operation"));
}

Int64 TPruvZipEntryWriter::Seek(Int64 Offset, TSeekOrigin Origin) {
  if (!FDeflater) return FPending.Seek(Offset, Origin);
  // What deflate has taken stays where it is: only the end of the bytes written can be reached.
  Int64 target = Origin == soBeginning ? Offset : FWritten + Offset;
  if (target != FWritten) throw ECompressionError(std::string_view("Invalid stream operation"));
  return FWritten;
}

Int64 TPruvZipEntryWriter::Size() {
  return FDeflater ? FWritten : FPending.Size();
}

void TPruvZipEntryWriter::SetSize(Int64 NewSize) {
  if (!FDeflater) return FPending.SetSize(NewSize);
  // Setting the size it already has is let through, so code that fixes the size after writing
  // still works in both phases.
  if (NewSize != FWritten) throw ECompressionError(std::string_view("Invalid stream operation"));
}

// ---- TPruvZipArchive ----

TPruvZipArchive::TPruvZipArchive() = default;

// Does not call Close, which is what writes the directory, so a package being written must be
// closed first. The entries go before the stream, as an open one may still read from it.
TPruvZipArchive::~TPruvZipArchive() {
  Clear();
  FOwnedStream.reset();
}

TPruvZipFile *TPruvZipArchive::Add() {
  return AddNew(std::make_unique<TPruvZipFile>(this));
}

void TPruvZipArchive::OpenRead(const String &AFilename) {
  Close();
  FOwnedStream = std::make_unique<TFileStream>(AFilename, fmOpenRead | fmShareDenyWrite);
  FStream = FOwnedStream.get();
  FOpenMode = zomReading;
  ReadFile();
}

// The caller keeps ownership. A memory stream, or one above WholeReadLimit, is read in place and
// has to live as long as the archive is open; a smaller one is copied in ReadFile.
void TPruvZipArchive::OpenRead(TStream *AStream) {
  Close();
  FStream = AStream;
  FOpenMode = zomReading;
  ReadFile();
}

void TPruvZipArchive::OpenWrite(const String &AFilename) {
  Close();
  FOwnedStream = std::make_unique<TFileStream>(AFilename, fmCreate);
  OpenWrite(FOwnedStream.get());
}

void TPruvZipArchive::OpenWrite(TStream *AStream) {
  // Taken out before Close, which resets FOwnedStream: otherwise the file stream just made by the
  // other OpenWrite would be destroyed here and AStream would dangle.
  std::unique_ptr<TStream> owned = std::move(FOwnedStream);
  Close();
  FOwnedStream = std::move(owned);
  FStream = AStream;
  // AddEntry goes back to fill in headers, so the package is built in memory and reaches any other
  // kind of stream in one pass. Nothing is written to that target before Close.
  if (dynamic_cast<TMemoryStream *>(AStream) == nullptr) {
    FWriteTarget = AStream;
    FWriteBuffer = std::make_unique<TMemoryStream>();
    FStream = FWriteBuffer.get();
  }
  FOpenMode = zomWriting;
  // A fresh end record starts with no entries. Its directory offset doubles as the place where
  // AddEntry puts the next entry.
  FEndOfCentralDir = TEndOfCentralDir();
  FEndOfCentralDir.EndOfCentralDirSignature = TEndOfCentralDir::Signature;
}

void TPruvZipArchive::CountInflate(TPruvZipFile *AEntry) {
  // A part is charged once, however often it is opened.
  if (AEntry->FCounted) return;
  const int64_t size = AEntry->UncompressedSize();
  // Before the first part is inflated: a package whose parts say they hold more than the limit
  // is refused now, not after a part of hundreds of megabytes has been inflated in vain. The part
  // named is the largest one that alone exceeds the limit, else the one at which the parts' sum
  // does.
  if (!FTotalChecked) {
    // Set before the sum is made, so the scan runs once for a package even when it throws. Later
    // calls are judged only by the two tests further down.
    FTotalChecked = true;
    int64_t total = 0;
    TPruvZipFile *alone = nullptr, *over = nullptr;
    for (int i = 0; i < Count(); ++i) {
      TPruvZipFile *entry = Items(i);
      const int64_t declared = entry->UncompressedSize();
      if (declared > FInflateLimit && (!alone || declared > alone->UncompressedSize())) alone = entry;
      // Cannot overflow: the sizes have 32 bits and the entry counts 16, so the sum stays below 2
      // to the 48th.
      total += declared;
      if (!over && total > FInflateLimit) over = entry;
    }
    if (alone)
      throw EZipPartError(u"The part \"" + alone->GetName() + u"\" inflates to " +
                              NumberString(alone->UncompressedSize()) + u" bytes, more than the limit of " +
                              NumberString(FInflateLimit) + u" bytes",
                          alone->GetName());
    if (over)
      throw EZipPartError(u"The package inflates to more than the limit of " + NumberString(FInflateLimit) +
                              u" bytes (at the part \"" + over->GetName() + u"\")",
                          over->GetName());
  }
  if (size > FInflateLimit)
    throw EZipPartError(u"The part \"" + AEntry->GetName() + u"\" inflates to " + NumberString(size) +
                            u" bytes, more than the limit of " + NumberString(FInflateLimit) + u" bytes",
                        AEntry->GetName());
  // Written as a subtraction from what is left: with a limit of 100 and 70 used, a part of 40
  // exceeds 30 and is refused. FInflated is raised only after the tests, so a refused part costs
  // nothing.
  if (size > FInflateLimit - FInflated)
    throw EZipPartError(u"The package inflates to more than the limit of " + NumberString(FInflateLimit) +
                            u" bytes (at the part \"" + AEntry->GetName() + u"\")",
                        AEntry->GetName());
  FInflated += size;
  AEntry->FCounted = true;
}

// The handler decides whether damage is fatal. With one set, the message is passed on and reading
// continues with the data as they are; without one, an exception names the part.
void TPruvZipArchive::Damaged(TPruvZipFile *AEntry, const String &AMessage) {
  if (!FOnDamage) throw EZipPartError(AMessage, AEntry->GetName());
  FOnDamage(AEntry->GetName(), AMessage);
}

void TPruvZipArchive::IndexName(int index) {
  const std::string &name = Items(index)->FLocalFile.FileName;
  // emplace keeps what is there, so of two entries with the same name, or names differing only in
  // case, Find returns the first. The indices are positions, so an indexed entry must not move.
  FNameIndex.emplace(LowerCase(name), index);
  FExactIndex.emplace(name, index);
}

void TPruvZipArchive::ReadFile() {
  FStreamSize = FStream->Size();
  FInflated = 0;
  FTotalChecked = false;
  // After this FStream is the copy in memory. Replacing FOwnedStream also closes a file opened by
  // name, so a small package does not keep its file open. FStreamSize stays valid, as the content
  // is the same.
  if (FStreamSize <= WholeReadLimit && dynamic_cast<TMemoryStream *>(FStream) == nullptr) {
    auto whole = std::make_unique<TMemoryStream>();
    whole->LoadFromStream(FStream);
    FOwnedStream = std::move(whole);
    FStream = FOwnedStream.get();
  }
  FHasBadEntries = false;
  FNameIndex.clear();
  FExactIndex.clear();
  // A found end record commits to the directory: if that is broken, the package is refused, and
  // the scan of local headers is not tried. When neither way finds an entry, the archive is open
  // but empty.
  if (FindCentralDirectory()) {
    try {
      ParseCentralHeaders();
    } catch (...) {
      Clear();
      RaiseNotValid();
    }
    // Runs after the whole directory is parsed, because the local headers are found through the
    // offsets stored there.
    LoadLocalHeaders();
  } else if (ParseLocalHeaders()) {
    // Marks a package whose entries came from scanning, without a directory to confirm that none
    // is missing.
    FHasBadEntries = true;
  }
  for (int i = 0; i < Count(); ++i) IndexName(i);
}

bool TPruvZipArchive::FindCentralDirectory() {
  const int64_t size = FStreamSize;
  if (size < TEndOfCentralDir::FixedSize) return false;
  // The record nearest to the end wins; a comment of up to 65,535 bytes may follow it. Archives
  // rarely have one, so a short tail is searched before the longest.
  std::vector<uint8_t> buf;
  // The tails are 278 and then 65,557 bytes. The second covers the longest comment, so a record
  // not found there is not in the file.
  for (int64_t want : {int64_t{TEndOfCentralDir::FixedSize + 256}, int64_t{TEndOfCentralDir::FixedSize + 65535}}) {
    int64_t tail = std::min<int64_t>(size, want);
    buf.resize(static_cast<size_t>(tail));
    if (!ReadAt(FStream, size - tail, buf.data(), tail)) return false;
    // Runs backwards so that the last record is met first, and starts where a full fixed record
    // still fits into the buffer.
    for (int64_t i = tail - TEndOfCentralDir::FixedSize; i >= 0; --i) {
      const uint8_t *p = buf.data() + i;
      if (p[0] == 'P' && p[1] == 'K' && p[2] == 5 && p[3] == 6) {
        ParseEnd(p, FEndOfCentralDir);
        FEndOfCentralDirPos = static_cast<uint32_t>(size - tail + i);
        return true;
      }
    }
    // The whole stream has been searched already; the longer tail would hold the same bytes.
    if (tail == size) break;
  }
  return false;
}

void TPruvZipArchive::ParseCentralHeaders() {
  const int64_t size = FStreamSize;
  int64_t pos = FEndOfCentralDir.OffsetOfStartOfCentralDirectory;
  const int64_t n = FEndOfCentralDir.TotalNumberOfEntriesOnThisDisk;
  // Checked before any entry exists: the records must fit into what the stream holds.
  if (pos > size || n * TCentralDirectoryFile::FixedSize > size - pos) RaiseNotValid();
  // The directory is read in one go, with what follows it (the end record, a comment).
  std::vector<uint8_t> dir(static_cast<size_t>(size - pos));
  if (!ReadAt(FStream, pos, dir.data(), size - pos)) RaiseNotValid();
  size_t at = 0;
  auto take = [&](RawByteString &out, size_t len) {
    // at never exceeds the size of dir, so the difference cannot wrap. The same holds for the test
    // before each fixed record.
    if (len > dir.size() - at) RaiseNotValid();
    out.assign(reinterpret_cast<const char *>(dir.data()) + at, len);
    at += len;
  };
  for (int64_t i = 0; i < n; ++i) {
    TCentralDirectoryFile rec;
    if (dir.size() - at < static_cast<size_t>(TCentralDirectoryFile::FixedSize)) RaiseNotValid();
    ParseCentral(dir.data() + at, rec);
    at += TCentralDirectoryFile::FixedSize;
    // The order is fixed by the format: name, extra field, comment. Even the comment has to be
    // taken, since the next record starts behind it.
    take(rec.FileName, rec.FilenameLength);
    take(rec.ExtraField, rec.ExtraFieldLength);
    take(rec.FileComment, rec.FileCommentLength);
    // The fields are listed in the order in which the extra field stores them; swapping two would
    // assign the numbers wrongly.
    if (!TakeZip64(rec.ExtraField, {&rec.UncompressedSize, &rec.CompressedSize, &rec.RelativeOffsetOfLocalHeader}))
      RaiseNotValid();
    // The entry is added only when its record has been read in full. If a later record fails,
    // ReadFile drops the entries gathered so far.
    TPruvZipFile *e = Add();
    e->FDate = DosDateTimeToDateTime(rec.LastModFileTimeDate);
    e->FIsEncrypted = (rec.GeneralPurposeBitFlag & FlagEncrypted) != 0;
    e->FIsFolder = (rec.ExternalFileAttributes & 0x10) != 0;
    e->FCompressionType = CompressionTypeOf(rec.CompressionMethod, rec.GeneralPurposeBitFlag);
    // Moved last, as the lines above still read from rec.
    e->FCentralDirectoryFile = std::move(rec);
  }
}

// The directory tells where the local header is, and the header tells where the data start. Both
// are needed, because the extra field may differ in length between the two.
void TPruvZipArchive::GetLocalEntry(TPruvZipFile *entry) {
  const int64_t size = FStreamSize;
  const TCentralDirectoryFile &c = entry->FCentralDirectoryFile;
  int64_t pos = c.RelativeOffsetOfLocalHeader;
  if (pos + TLocalFile::FixedSize > size) RaiseNotValid();
  uint8_t fixed[TLocalFile::FixedSize];
  if (!ReadAt(FStream, pos, fixed, sizeof fixed)) RaiseNotValid();
  TLocalFile rec;
  ParseLocal(fixed, rec);
  if (rec.LocalFileHeaderSignature != TLocalFile::Signature) throw Exception(std::string_view("Unknown zip file"));
  pos += TLocalFile::FixedSize;
  if (!ReadBytesAt(FStream, pos, size, rec.FileName, rec.FilenameLength)) RaiseNotValid();
  pos += rec.FilenameLength;
  if (!ReadBytesAt(FStream, pos, size, rec.ExtraField, rec.ExtraFieldLength)) RaiseNotValid();
  pos += rec.ExtraFieldLength;
  rec.CompressedDataPos = pos;
  // With a descriptor the sizes here are about to be replaced by those of the directory, which
  // ParseCentralHeaders has already widened, so a missing ZIP64 field is no error then.
  if ((rec.GeneralPurposeBitFlag & FlagDescriptor) == 0 &&
      !TakeZip64(rec.ExtraField, {&rec.UncompressedSize, &rec.CompressedSize}))
    RaiseNotValid();
  if ((rec.GeneralPurposeBitFlag & FlagDescriptor) != 0) {
    rec.Crc32 = c.Crc32;
    rec.CompressedSize = c.CompressedSize;
    rec.UncompressedSize = c.UncompressedSize;
  }
  // The data must lie wholly within the stream, and the sizes must be possible for the method.
  // Readers of the entry rely on this later.
  if (static_cast<int64_t>(rec.CompressedSize) > size - pos || !SaneSizes(rec)) RaiseNotValid();
  // Stored only after the checks, so the entry does not keep a header that was refused.
  entry->FLocalFile = std::move(rec);
}

void TPruvZipArchive::LoadLocalHeaders() {
  for (int i = 0; i < Count(); ++i) GetLocalEntry(Items(i));
}

// An entry whose sizes follow its data: inflate (or, stored, look for the descriptor) to find
// where the data end. False when the end cannot be found.
bool TPruvZipArchive::FindEntryEnd(TLocalFile &local, int64_t &next) {
  const int64_t size = FStreamSize;
  const int64_t start = local.CompressedDataPos;
  if (local.CompressionMethod == 8) {
    FStream->Seek(start, soBeginning);
    // The compressed size is not known yet, so all that is left of the stream is offered; the
    // deflate data mark their own end.
    auto d = TDecompressionStream::CreateZip(FStream, size - start);
    std::vector<uint8_t> buf(65536);
    uLong crc = 0;
    for (;;) {
      Int64 n;
      try {
        n = d->Read(buf.data(), static_cast<Int64>(buf.size()));
      } catch (const EZlibError &) {
        // Data that do not inflate have no end to find, and the scan stops before this entry.
        return false;
      }
      if (n <= 0) break;
      crc = ZCrc32(static_cast<uint32_t>(crc), buf.data(), static_cast<size_t>(n));
      // The same limit as for reading, applied while scanning, so that one entry cannot keep the
      // loop inflating far beyond what would be accepted later.
      if (d->TotalOut() > FInflateLimit) return false;
    }
    // Running out of input also ends the loop, so the end mark of the deflate data must really
    // have been reached. The size must fit the 32-bit field below.
    if (!d->AtEnd() || d->TotalOut() > 0xFFFFFFFFLL) return false;
    int64_t end = start + d->TotalIn();
    // The values come from the data just inflated and not from the descriptor, so a wrong
    // descriptor goes unnoticed here.
    local.Crc32 = static_cast<uint32_t>(crc);
    local.CompressedSize = static_cast<uint32_t>(d->TotalIn());
    local.UncompressedSize = static_cast<uint32_t>(d->TotalOut());
    uint8_t sig[4];
    // The descriptor may carry a signature or not: with data ending at 1,000 the next header is at
    // 1,016 or at 1,012. With fewer than 12 bytes left there is no room for another entry, and the
    // scan ends by itself.
    if (end + 16 <= size && ReadAt(FStream, end, sig, 4) && Get32(sig) == TDataDescriptor::Signature)
      next = end + 16;
    else if (end + 12 <= size)
      next = end + 12;
    else
      next = end;
    return true;
  }
  if (local.CompressionMethod == 0) {
    // Stored: the data end at a descriptor whose compressed size matches the distance.
    std::vector<uint8_t> buf(static_cast<size_t>(std::min<int64_t>(size - start, 1 << 24)));
    // At most the first 16,777,216 bytes are searched; a longer stored entry of this kind is not
    // found and ends the scan.
    if (!ReadAt(FStream, start, buf.data(), static_cast<int64_t>(buf.size()))) return false;
    for (size_t i = 0; i + 16 <= buf.size(); ++i) {
      const uint8_t *p = buf.data() + i;
      // Here i is the size the data would have if they ended at this point. For 5 bytes of data
      // the descriptor lies at 5 and must say 5, so a signature that merely occurs within the data
      // is passed over.
      if (Get32(p) == TDataDescriptor::Signature && Get32(p + 8) == i) {
        local.Crc32 = Get32(p + 4);
        local.CompressedSize = static_cast<uint32_t>(i);
        local.UncompressedSize = Get32(p + 12);
        next = start + static_cast<int64_t>(i) + 16;
        return true;
      }
    }
  }
  return false;
}

// Walks the entries from the start of the stream, each giving the position of the next. The first
// one that cannot be used ends the walk, and the entries before it are kept.
bool TPruvZipArchive::ParseLocalHeaders() {
  const int64_t size = FStreamSize;
  FLocalHeaderNumFiles = 0;
  Clear();
  int64_t pos = 0;
  uint8_t fixed[TLocalFile::FixedSize];
  while (pos + TLocalFile::FixedSize <= size) {
    if (!ReadAt(FStream, pos, fixed, sizeof fixed)) break;
    TLocalFile rec;
    ParseLocal(fixed, rec);
    // Also the normal way out, for instance on reaching the records of a directory that follow the
    // last entry.
    if (rec.LocalFileHeaderSignature != TLocalFile::Signature) break;
    // Counted before the entry is checked further, so it can be one more than Count() when the
    // last header could not be used.
    ++FLocalHeaderNumFiles;
    int64_t p = pos + TLocalFile::FixedSize;
    if (!ReadBytesAt(FStream, p, size, rec.FileName, rec.FilenameLength)) break;
    p += rec.FilenameLength;
    if (!ReadBytesAt(FStream, p, size, rec.ExtraField, rec.ExtraFieldLength)) break;
    p += rec.ExtraFieldLength;
    rec.CompressedDataPos = p;
    int64_t next;
    if ((rec.GeneralPurposeBitFlag & FlagDescriptor) == 0 &&
        !TakeZip64(rec.ExtraField, {&rec.UncompressedSize, &rec.CompressedSize}))
      break;
    if ((rec.GeneralPurposeBitFlag & FlagDescriptor) != 0) {
      if (!FindEntryEnd(rec, next)) break;
    } else {
      // Lies at least a full header beyond pos even for an empty entry, so the walk moves forward
      // on each round.
      next = p + rec.CompressedSize;
    }
    // An entry whose data run past the end of the stream is not taken.
    if (static_cast<int64_t>(rec.CompressedSize) > size - p || !SaneSizes(rec)) break;
    // Builds the directory record that is missing, so the rest of the class treats a scanned entry
    // like one read from a directory.
    TCentralDirectoryFile c;
    c.CentralFileHeaderSignature = TCentralDirectoryFile::Signature;
    c.VersionMadeBy = 20;
    c.VersionNeededToExtract = rec.VersionNeededToExtract;
    c.GeneralPurposeBitFlag = rec.GeneralPurposeBitFlag;
    c.CompressionMethod = rec.CompressionMethod;
    c.LastModFileTimeDate = rec.LastModFileTimeDate;
    c.Crc32 = rec.Crc32;
    c.CompressedSize = rec.CompressedSize;
    c.UncompressedSize = rec.UncompressedSize;
    c.FilenameLength = rec.FilenameLength;
    c.ExtraFieldLength = rec.ExtraFieldLength;
    // Local headers hold no attributes, so a folder is recognised by the slash that ends its name.
    c.ExternalFileAttributes = (!rec.FileName.empty() && rec.FileName.back() == '/') ? 0x10 : 0x20;
    c.RelativeOffsetOfLocalHeader = static_cast<uint32_t>(pos);
    c.FileName = rec.FileName;
    c.ExtraField = rec.ExtraField;
    TPruvZipFile *e = Add();
    e->FDate = DosDateTimeToDateTime(c.LastModFileTimeDate);
    e->FIsEncrypted = (c.GeneralPurposeBitFlag & FlagEncrypted) != 0;
    e->FIsFolder = (c.ExternalFileAttributes & 0x10) != 0;
    e->FCompressionType = CompressionTypeOf(c.CompressionMethod, c.GeneralPurposeBitFlag);
    // The record was copied from rec above, so both can be moved away only now.
    e->FCentralDirectoryFile = std::move(c);
    e->FLocalFile = std::move(rec);
    pos = next;
  }
  FEndOfCentralDir = TEndOfCentralDir();
  FEndOfCentralDir.EndOfCentralDirSignature = TEndOfCentralDir::Signature;
  // The count has 16 bits in the record, so it is capped at 65,535 although the walk itself may
  // gather more.
  FEndOfCentralDir.TotalNumberOfEntriesOnThisDisk = static_cast<uint16_t>(std::min(Count(), 0xFFFF));
  FEndOfCentralDir.TotalNumberOfEntries = FEndOfCentralDir.TotalNumberOfEntriesOnThisDisk;
  uint32_t dirSize = 0;
  for (int i = 0; i < Count(); ++i) dirSize += static_cast<uint32_t>(Items(i)->GetCentralEntrySize());
  FEndOfCentralDir.SizeOfTheCentralDirectory = dirSize;
  return Count() > 0;
}

// Ignores case. The key is folded with the same LowerCase as in IndexName; changing one of them
// alone would make names unfindable.
int TPruvZipArchive::Find(const String &AFilename) const {
  std::string key = StringToUTF8(AFilename);
  auto it = FNameIndex.find(LowerCase(key));
  if (it != FNameIndex.end()) return it->second;
  // An ASCII name has the same bytes in either encoding, so the index has already given the full
  // answer.
  if (IsAscii(key)) return -1;
  // Names stored one byte a character do not match the UTF-8 key; compare the texts.
  for (int i = 0; i < Count(); ++i)
    if (SameTextAscii(Items(i)->GetName(), AFilename)) return i;
  return -1;
}

// Matches case and bytes exactly, without the fallback of Find, so a non-ASCII name stored one
// byte a character is not found here.
int TPruvZipArchive::FindExact(const String &AFilename) const {
  auto it = FExactIndex.find(StringToUTF8(AFilename));
  return it != FExactIndex.end() ? it->second : -1;
}

String TPruvZipArchive::NormalizeName(const String &AFilename) const {
  String name = AFilename;
  // Without relative paths "C:\docs\a.txt" becomes "a.txt". With them the steps below turn it into
  // "docs/a.txt".
  if (!FStoreRelativePath) {
    size_t p = name.find_last_of(u"\\:");
    if (p != String::npos) name.erase(0, p + 1);
  }
  // Comes before the searches for ":/" and "//", which know only the forward slash.
  for (Char &c : name)
    if (c == u'\\') c = u'/';
  size_t p = name.find(u":/");
  if (p != String::npos) name.erase(0, p + 2);
  p = name.find(u"//");
  if (p != String::npos) {
    name.erase(0, p + 2);
    // Removes server and share of a network path: "//srv/share/dir/a.txt" has lost its slashes
    // above, and the two rounds leave "dir/a.txt".
    for (int k = 0; k < 2; ++k) {
      size_t q = name.find(u'/');
      if (q != String::npos) name.erase(0, q + 1);
    }
  }
  return name;
}

void TPruvZipArchive::AddStream(const String &AFilename, TStream *AStream) {
  AddStreamFast(AFilename, AStream);
}

// Data deflated before the entry is added: its header is written once, with the final values.
struct TPruvZipArchive::TPackedData {
  // Not owned: the bytes have to stay alive until AddEntry has returned.
  const void *Data;
  int64_t Size;
  // Taken over the plain bytes, not over the deflated ones, as the header requires.
  uint32_t Crc32;
  int64_t UncompressedSize;
};

// Tries the ready-made deflated forms first, each only after the stream's content has been
// compared with it, and deflates the stream itself otherwise.
TPruvZipFile *TPruvZipArchive::AddStreamFast(const String &AFilename, TStream *AStream) {
  RawByteString name = NameToAdd(AFilename);
  TPruvZipFile *result;
  // Prepacked bytes are taken only while the stream still holds them unchanged.
  auto *pre = dynamic_cast<TPruvPrepackedStream *>(AStream);
  const std::string *bytes = pre ? &pre->Data().Bytes() : nullptr;
  if (bytes && !bytes->empty() && pre->Size() == static_cast<Int64>(bytes->size()) &&
      std::memcmp(pre->Memory(), bytes->data(), bytes->size()) == 0) {
    const TPruvPrepacked::TPacked &p = pre->Data().PackedFor(FWriteCompression);
    TPackedData packed{p.Bytes.data(), static_cast<int64_t>(p.Bytes.size()), p.Crc32,
                       static_cast<int64_t>(bytes->size())};
    AddEntry(name, nullptr, false, result, &packed);
  } else if (auto *re = dynamic_cast<TPruvRepackStream *>(AStream);
             re && !re->Stored().empty() && LevelOf(FWriteCompression) == clFastest &&
             re->Size() == static_cast<Int64>(re->StoredSize()) &&
             ZCrc32(0, re->Memory(), re->StoredSize()) == re->StoredCrc32()) {
    // Only at the fastest level: one who asks for more packing gets the bytes deflated anew.
    TPackedData packed{re->Stored().data(), static_cast<int64_t>(re->Stored().size()), re->StoredCrc32(),
                       static_cast<int64_t>(re->StoredSize())};
    AddEntry(name, nullptr, false, result, &packed);
  } else {
    // Any other stream, and also one whose bytes no longer match, is deflated from its current
    // content.
    AddEntry(name, AStream, false, result);
  }
  return result;
}

// Does the checks shared by the ways of adding an entry and returns the name as it is stored.
// Adding folders happens here as well, so calling it already changes the archive.
RawByteString TPruvZipArchive::NameToAdd(const String &AFilename) {
  if (FOpenMode != zomWriting || FStream == nullptr) throw Exception(std::string_view("ZIP file is not open"));
  String name = NormalizeName(AFilename);
  if (FStoreFolders && FStoreRelativePath) {
    // For "a/b/c.txt" the loop visits "a/" and "a/b/", adding those not yet present, so a folder
    // comes before what lies in it.
    for (size_t p = name.find(u'/'); p != String::npos; p = name.find(u'/', p + 1)) {
      String folder = name.substr(0, p + 1);
      if (Find(folder) < 0) {
        TPruvZipFile *f;
        AddEntry(StringToUTF8(folder), nullptr, true, f);
      }
    }
  }
  // Find ignores case, so "A.xml" and "a.xml" count as duplicates.
  if (Find(name) >= 0) {
    std::string msg = "Duplicate file \"" + StringToUTF8(name) + "\" in Zip";
    throw Exception(std::string_view(msg));
  }
  return StringToUTF8(name);
}

std::unique_ptr<TPruvZipEntryWriter> TPruvZipArchive::CreateEntryWriter() const {
  // raw new: the constructor is private to the archive
  return std::unique_ptr<TPruvZipEntryWriter>(new TPruvZipEntryWriter(FWriteCompression));
}

TPruvZipFile *TPruvZipArchive::AddWritten(const String &AFilename, TPruvZipEntryWriter *AWriter) {
  RawByteString name = NameToAdd(AFilename);
  TPruvZipFile *result;
  // Little was written, so the bytes are still plain and AddEntry deflates them like any other
  // stream.
  if (!AWriter->Deflating()) {
    AddEntry(name, &AWriter->FPending, false, result);
  } else {
    // Must come before the size and CRC-32 are taken: until then the deflater may hold back the
    // end of its output. The writer takes no more data afterwards.
    AWriter->FDeflater->Finish();
    TPackedData packed{AWriter->FPacked.Memory(), AWriter->FPacked.Size(), AWriter->FDeflater->CRC32Val(),
                       AWriter->FDeflater->UncompressedSize()};
    AddEntry(name, nullptr, false, result, &packed);
  }
  return result;
}

// Writes one entry where the directory would begin and then moves that offset behind it. The data
// come from packed if given, else from source; a folder has neither. The counters change only
// after the last write has succeeded.
void TPruvZipArchive::AddEntry(const RawByteString &name, TStream *source, bool folder, TPruvZipFile *&result,
                               const TPackedData *packed) {
  // Both numbers are stored in 16-bit fields, so the limit is 65,535 for each.
  if (Count() >= 0xFFFF || name.size() > 0xFFFF) throw Exception(std::string_view("ZIP file too large"));
  int64_t size = 0;
  if (packed != nullptr) {
    size = packed->UncompressedSize;
    if (packed->Size > 0xFFFFFFFFLL) throw Exception(std::string_view("ZIP file too large"));
  } else if (source != nullptr) {
    // The whole stream is added, wherever the caller left its position.
    source->SetPosition(0);
    size = source->Size();
  }
  if (size > 0xFFFFFFFFLL) throw Exception(std::string_view("ZIP file too large"));
  const uint32_t stamp = DateTimeToDosDateTime(Now());
  // The flag is set only for names outside ASCII, whose bytes would otherwise be ambiguous.
  const uint16_t flags = IsAscii(name) ? 0 : FlagUTF8;
  // Folders and empty files are stored, as there is nothing to deflate.
  const uint16_t method = size > 0 ? 8 : 0;
  const int64_t offset = FEndOfCentralDir.OffsetOfStartOfCentralDirectory;

  TPruvZipFile *e = Add();
  try {
    TLocalFile &l = e->FLocalFile;
    l.LocalFileHeaderSignature = TLocalFile::Signature;
    l.VersionNeededToExtract = 20;
    l.GeneralPurposeBitFlag = flags;
    l.CompressionMethod = method;
    l.LastModFileTimeDate = stamp;
    l.UncompressedSize = static_cast<uint32_t>(size);
    l.FilenameLength = static_cast<uint16_t>(name.size());
    l.FileName = name;
    TCentralDirectoryFile &c = e->FCentralDirectoryFile;
    c.CentralFileHeaderSignature = TCentralDirectoryFile::Signature;
    c.VersionMadeBy = 20;
    c.VersionNeededToExtract = 20;
    c.GeneralPurposeBitFlag = flags;
    c.CompressionMethod = method;
    c.LastModFileTimeDate = stamp;
    c.UncompressedSize = l.UncompressedSize;
    c.FilenameLength = l.FilenameLength;
    c.ExternalFileAttributes = folder ? 0x10 : 0x20;
    c.RelativeOffsetOfLocalHeader = static_cast<uint32_t>(offset);
    c.FileName = name;
    if (packed != nullptr) {
      // Deflated already: the header is written once, with the final sizes.
      l.Crc32 = c.Crc32 = packed->Crc32;
      l.CompressedSize = c.CompressedSize = static_cast<uint32_t>(packed->Size);
    }

    uint8_t fixed[TLocalFile::FixedSize];
    StoreLocal(fixed, l);
    // Seeks to the kept offset instead of going on from the current position, which a failed entry
    // may have left further along.
    FStream->Seek(offset, soBeginning);
    FStream->WriteBuffer(fixed, sizeof fixed);
    FStream->WriteBuffer(name.data(), static_cast<Int64>(name.size()));
    int64_t end = FStream->Position();
    // The extra field stays empty, so the data start directly behind the name.
    l.CompressedDataPos = end;
    if (packed != nullptr) {
      FStream->WriteBuffer(packed->Data, packed->Size);
      end = FStream->Position();
      // The end becomes the offset of the next entry, which has only 32 bits.
      if (end > 0xFFFFFFFFLL) throw Exception(std::string_view("ZIP file too large"));
    } else if (size > 0) {
      TCompressionLevel level = LevelOf(FWriteCompression);
      if (level == clFastest && IsPacked(source)) level = clNone;
      TCompressionStream z(level, FStream, true, size);
      z.WriteStream(source);
      z.Finish();
      end = FStream->Position();
      int64_t packedSize = end - l.CompressedDataPos;
      if (end > 0xFFFFFFFFLL || z.UncompressedSize() > 0xFFFFFFFFLL)
        throw Exception(std::string_view("ZIP file too large"));
      l.Crc32 = c.Crc32 = z.CRC32Val();
      l.CompressedSize = c.CompressedSize = static_cast<uint32_t>(packedSize);
      // What was compressed counts, also when the source changed size on the way.
      l.UncompressedSize = c.UncompressedSize = static_cast<uint32_t>(z.UncompressedSize());
      // The size and CRC-32 are known only now, so the header is written a second time over the
      // first. It has the same length, so the name and data behind it stay in place.
      StoreLocal(fixed, l);
      FStream->Seek(offset, soBeginning);
      FStream->WriteBuffer(fixed, sizeof fixed);
      FStream->Seek(end, soBeginning);
    }
    // From here the entry counts. Until this line the offset still points at its start, so after
    // an exception the next entry reuses the place.
    FEndOfCentralDir.OffsetOfStartOfCentralDirectory = static_cast<uint32_t>(end);
    FEndOfCentralDirPos = static_cast<uint32_t>(end);
    FEndOfCentralDir.SizeOfTheCentralDirectory = 0;
    FEndOfCentralDir.TotalNumberOfEntriesOnThisDisk++;
    FEndOfCentralDir.TotalNumberOfEntries++;
    e->FDate = DosDateTimeToDateTime(stamp);
    e->FIsEncrypted = false;
    e->FIsFolder = folder;
    e->FCompressionType = method == 8 ? ctNormal : ctUnknown;
  } catch (...) {
    // The next entry is written over what this one left behind.
    Delete(Count() - 1);
    throw;
  }
  // Indexed only after success; the catch above removes an entry that is in neither index yet.
  IndexName(Count() - 1);
  result = e;
}

// Finishes a package being written by putting the directory and end record behind the last entry.
// For one opened for reading, or not open, it only releases what is held, so it may be called
// repeatedly.
void TPruvZipArchive::Close() {
  try {
    if (FOpenMode == zomWriting && FStream != nullptr) {
      int64_t pos = FEndOfCentralDir.OffsetOfStartOfCentralDirectory;
      FStream->Seek(pos, soBeginning);
      std::string dir;
      for (const auto &e : *this) {
        const TCentralDirectoryFile &c = e->FCentralDirectoryFile;
        uint8_t fixed[TCentralDirectoryFile::FixedSize];
        StoreCentral(fixed, c);
        dir.append(reinterpret_cast<const char *>(fixed), sizeof fixed);
        dir += c.FileName;
        dir += c.ExtraField;
        dir += c.FileComment;
      }
      // Checked before the directory is written, since the position of its end must still fit into
      // 32 bits.
      if (pos + static_cast<int64_t>(dir.size()) > 0xFFFFFFFFLL)
        throw Exception(std::string_view("ZIP file too large"));
      FStream->WriteBuffer(dir.data(), static_cast<Int64>(dir.size()));
      int64_t endPos = FStream->Position();
      FEndOfCentralDirPos = static_cast<uint32_t>(endPos);
      FEndOfCentralDir.SizeOfTheCentralDirectory = static_cast<uint32_t>(endPos - pos);
      FEndOfCentralDir.ZipfileCommentLength = 0;
      uint8_t end[TEndOfCentralDir::FixedSize];
      StoreEnd(end, FEndOfCentralDir);
      FStream->WriteBuffer(end, sizeof end);
      int64_t total = FStream->Position();
      if (FWriteBuffer) {
        FWriteTarget->Seek(0, soBeginning);
        // Copies only total bytes, as the buffer may be longer when a failed entry left data
        // behind the end.
        FWriteTarget->WriteBuffer(FWriteBuffer->Memory(), total);
        // From here FStream means the target, so that the trimming below applies to it and not to
        // the buffer.
        FStream = FWriteTarget;
      }
      // Bytes of an earlier, longer content of the stream must not look like part of the archive.
      if (FStream->Size() > total) FStream->SetSize(total);
    }
  } catch (...) {
    // The archive ends up closed even when writing failed, and a second Close does not try to
    // write again.
    Reset();
    throw;
  }
  Reset();
}

// Drops the entries first, since an open one may still read from the stream, and the streams last.
// A stream given by the caller is only forgotten; one opened by name is destroyed here, which
// closes its file.
void TPruvZipArchive::Reset() {
  FOpenMode = zomClosed;
  Clear();
  FNameIndex.clear();
  FExactIndex.clear();
  FWriteBuffer.reset();
  FWriteTarget = nullptr;
  FOwnedStream.reset();
  FStream = nullptr;
}

}  // namespace kdn
