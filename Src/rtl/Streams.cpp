/*
 * Moves bytes between callers and either a growing memory block or a file descriptor. The base
 * class builds size, exact transfers and copying on the virtual Read, Write and Seek, so a new
 * kind of stream has to supply little more than those. Memory streams keep an array and a position
 * that may lie past its end; text streams add only encoding on the way in and decoding on the way
 * out. Loading and saving files opens a temporary file stream and passes it to the stream versions
 * of the same methods.
 */
#include "rtl/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include "rtl/CodePages.h"
#include "rtl/Unicode.h"

namespace kdn {

// ---- TStream

Int64 TStream::Size() {
  // The position is saved before seeking to the end and put back afterwards, so asking for the
  // size does not disturb a read in progress.
  Int64 pos = Seek(0, soCurrent);
  Int64 size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

Int64 TStream::Read(TBytes &Buffer, Int64 Offset, Int64 Count) {
  // The range may end exactly at the array's end: with 10 bytes, offset 6 and count 4 pass, while
  // offset 6 and count 5 throw before any byte moves.
  if (Offset < 0 || Count < 0 || Offset + Count > static_cast<Int64>(Buffer.size()))
    throw EReadError("Stream read error");
  return Read(Buffer.data() + Offset, Count);
}

Int64 TStream::Write(const TBytes &Buffer, Int64 Offset, Int64 Count) {
  if (Offset < 0 || Count < 0 || Offset + Count > static_cast<Int64>(Buffer.size()))
    throw EWriteError("Stream write error");
  return Write(Buffer.data() + Offset, Count);
}

// A short read throws after the bytes it did get were consumed, so the position has moved. A count
// of 0 returns before Buffer is used, which lets empty arrays pass their null data pointer.
void TStream::ReadBuffer(void *Buffer, Int64 Count) {
  if (Count <= 0) return;
  if (Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void *Buffer, Int64 Count) {
  if (Count <= 0) return;
  if (Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

Int64 TStream::CopyFrom(TStream *Source, Int64 Count) {
  if (Count == 0) {
    Source->SetPosition(0);
    Count = Source->Size();
  }
  const Int64 total = Count;
  uint8_t buf[65536];
  while (Count > 0) {
    // Copies in blocks of at most 65536 bytes: 150000 bytes go as 65536, 65536 and 18928. If a
    // block fails, the earlier ones are already written.
    Int64 n = std::min<Int64>(Count, sizeof buf);
    Source->ReadBuffer(buf, n);
    WriteBuffer(buf, n);
    Count -= n;
  }
  return total;
}

// ---- TMemoryStream

Int64 TMemoryStream::Read(void *Buffer, Int64 Count) {
  Int64 size = Size();
  // Seek allows a position past the end, so this test also keeps the subtraction below from going
  // negative.
  if (Count <= 0 || FPosition >= size) return 0;
  Int64 n = std::min(Count, size - FPosition);
  std::memcpy(Buffer, FData.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

Int64 TMemoryStream::Write(const void *Buffer, Int64 Count) {
  if (Count <= 0) return 0;
  Int64 end = FPosition + Count;
  if (end > Size()) {
    const auto *p = static_cast<const uint8_t *>(Buffer);
    if (FData.capacity() < static_cast<size_t>(end)) {
      // Bytes taken from this very block are copied out before growing moves it.
      std::less<const uint8_t *> before;
      // std::less orders even pointers into unrelated blocks, which a plain < does not promise.
      // The position has not moved yet, so the nested Write starts at the same place, now with a
      // source outside this block.
      if (!before(p, FData.data()) && before(p, FData.data() + FData.size())) {
        TBytes copy(p, p + Count);
        return Write(copy.data(), Count);
      }
      // Growing by at least half keeps many small appends cheap: a capacity of 1000 becomes 1500
      // for an end of 1001, but 4000 for an end of 4000.
      const size_t capacity = std::max<size_t>(static_cast<size_t>(end), FData.capacity() + FData.capacity() / 2);
      // The new block is taken while the old one is still held: while a budget holds, it is counted
      // as a string's block is (rtl/Types.h), so that a stream grown to many megabytes (a page's
      // content, a part being written) is looked at before each such step, not only after.
      if (rtl_detail::G_BlockWatch) {
        rtl_detail::G_BlockBytes += capacity;
        if (rtl_detail::G_BlockBytes >= rtl_detail::kBlockLook) rtl_detail::LookAtBlocks(capacity);
      }
      FData.reserve(capacity);
    }
    // Appending, the usual case, copies the bytes once instead of clearing the room first.
    if (FPosition == Size()) {
      FData.insert(FData.end(), p, p + Count);
      FPosition = end;
      return Count;
    }
    // Resizing fills any gap with zeros: writing 2 bytes at position 10 of a 4-byte stream leaves
    // bytes 4 to 9 zero. The capacity is already sufficient, so the block does not move here.
    FData.resize(static_cast<size_t>(end));
  }
  // The source may overlap the target inside this same block, hence memmove.
  std::memmove(FData.data() + FPosition, Buffer, static_cast<size_t>(Count));
  FPosition = end;
  return Count;
}

Int64 TMemoryStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  // In a 10-byte stream, -4 from soEnd gives 6, and -5 from a current position of 3 gives 0. Going
  // past the end is allowed and does not grow the data.
  Int64 base = Origin == soBeginning ? 0 : Origin == soCurrent ? FPosition : Size();
  // A position before the start makes no sense for a block of memory: it stops at 0.
  FPosition = std::max<Int64>(0, base + Offset);
  return FPosition;
}

void TMemoryStream::SetSize(Int64 NewSize) {
  if (NewSize < 0) NewSize = 0;
  FData.resize(static_cast<size_t>(NewSize));
  if (FPosition > NewSize) FPosition = NewSize;
}

void TMemoryStream::Clear() {
  FData.clear();
  FData.shrink_to_fit();
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream *Stream) {
  Stream->SetPosition(0);
  Int64 n = Stream->Size();
  TBytes data(static_cast<size_t>(n));
  Stream->ReadBuffer(data.data(), n);
  // The old content is replaced only after the whole read succeeded; a throw above leaves it in
  // place.
  FData = std::move(data);
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const String &FileName) {
  TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(f);
}

void TMemoryStream::LoadFromFile(const std::string &FileNameUTF8) {
  LoadFromFile(UTF8ToString(FileNameUTF8));
}

void TMemoryStream::SaveToStream(TStream *Stream) {
  Stream->WriteBuffer(FData.data(), Size());
}

void TMemoryStream::SaveToFile(const String &FileName) {
  TFileStream f(FileName, fmCreate);
  SaveToStream(f);
}

void TMemoryStream::SaveToFile(const std::string &FileNameUTF8) {
  SaveToFile(UTF8ToString(FileNameUTF8));
}

// ---- TBytesStream, TStringStream

TBytesStream::TBytesStream(TBytes ABytes) {
  FData = std::move(ABytes);
}

TStringStream::TStringStream(const String &AString, Cardinal ACodePage) : FCodePage(ACodePage) {
  RawByteString bytes = StringToAnsi(AString, ACodePage);
  FData.assign(bytes.begin(), bytes.end());
}

TStringStream::TStringStream(const RawByteString &ABytes, Cardinal ACodePage) : FCodePage(ACodePage) {
  FData.assign(ABytes.begin(), ABytes.end());
}

String TStringStream::DataString() const {
  return AnsiToString(RawByteString(FData.begin(), FData.end()), FCodePage);
}

void TStringStream::WriteString(const String &AString) {
  RawByteString bytes = StringToAnsi(AString, FCodePage);
  WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
}

String TStringStream::ReadString(Int64 Count) {
  // Count is in bytes, not characters, and a position past the end yields 0 instead of a negative
  // length.
  Int64 n = std::max<Int64>(0, std::min(Count, Size() - FPosition));
  RawByteString bytes(static_cast<size_t>(n), '\0');
  Read(bytes.data(), n);
  return AnsiToString(bytes, FCodePage);
}

// ---- TFileStream

TFileStream::TFileStream(const String &AFileName, Word Mode) : FFileName(AFileName) {
  // FFileName is set before the body runs because Open puts it in its error messages.
  Open(StringToUTF8(AFileName), Mode);
}

TFileStream::TFileStream(const std::string &AFileNameUTF8, Word Mode) : FFileName(UTF8ToString(AFileNameUTF8)) {
  Open(AFileNameUTF8, Mode);
}

void TFileStream::Open(const std::string &path, Word Mode) {
  // Only the high byte decides on creation, so share bits do not matter here. Below, the low two
  // bits pick the access: fmOpenRead with fmShareDenyWrite is 0x0020, whose low bits are 0, so it
  // reads.
  if ((Mode & 0xFF00) == fmCreate) {
    FHandle = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (FHandle < 0)
      throw EFCreateError(u"Cannot create file \"" + FFileName + u"\". " + UTF8ToString(std::strerror(errno)));
    return;
  }
  int flags = O_CLOEXEC;
  switch (Mode & 3) {
    case fmOpenWrite:
      flags |= O_WRONLY;
      break;
    case fmOpenReadWrite:
      flags |= O_RDWR;
      break;
    default:
      flags |= O_RDONLY;
      break;
  }
  FHandle = ::open(path.c_str(), flags);
  if (FHandle >= 0) {
    // The system lets a directory be opened for reading, so it is turned away here. errno is set
    // after close, which could change it, and the -1 leads to the common throw below.
    struct stat st;
    if (::fstat(FHandle, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(FHandle);
      FHandle = -1;
      errno = EISDIR;
    }
  }
  if (FHandle < 0) throw EFOpenError(u"Cannot open file \"" + FFileName + u"\". " + UTF8ToString(std::strerror(errno)));
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

Int64 TFileStream::Read(void *Buffer, Int64 Count) {
  Int64 done = 0;
  auto *p = static_cast<uint8_t *>(Buffer);
  while (done < Count) {
    // The system may deliver less than asked, so the loop continues until Count is reached, and a
    // call interrupted by a signal is repeated. An error ends the loop like the end of the file
    // does, leaving a short count for ReadBuffer to report.
    ssize_t n = ::read(FHandle, p + done, static_cast<size_t>(std::min<Int64>(Count - done, 1 << 30)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

Int64 TFileStream::Write(const void *Buffer, Int64 Count) {
  Int64 done = 0;
  auto *p = static_cast<const uint8_t *>(Buffer);
  while (done < Count) {
    ssize_t n = ::write(FHandle, p + done, static_cast<size_t>(std::min<Int64>(Count - done, 1 << 30)));
    if (n < 0 && errno == EINTR) continue;
    // A full disk, a quota or a failing device: the system's reason, not a bare short count.
    if (n < 0) throw EWriteError(u"Cannot write to file \"" + FFileName + u"\". " + UTF8ToString(std::strerror(errno)));
    // Without this stop, a call that writes nothing would be repeated forever.
    if (n == 0) break;
    done += n;
  }
  return done;
}

Int64 TFileStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  int whence = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
  off_t r = ::lseek(FHandle, static_cast<off_t>(Offset), whence);
  if (r < 0) return ::lseek(FHandle, 0, SEEK_CUR);  // a position before the start stays where it was
  return r;
}

// A regular file's size is one question to the system instead of three seeks.
Int64 TFileStream::Size() {
  struct stat st;
  if (::fstat(FHandle, &st) == 0 && S_ISREG(st.st_mode)) return static_cast<Int64>(st.st_size);
  return TStream::Size();
}

void TFileStream::SetSize(Int64 NewSize) {
  if (::ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0)
    throw EStreamError(u"Cannot set the size of \"" + FFileName + u"\". " + UTF8ToString(std::strerror(errno)));
  // ftruncate leaves the file position alone; after shrinking it is pulled back so that the next
  // write does not leave a gap of zeros.
  if (Position() > NewSize) Seek(NewSize, soBeginning);
}

}  // namespace kdn
