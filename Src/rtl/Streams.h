#pragma once
// Byte streams: the abstract TStream and its memory, bytes, string and file implementations.
#include "rtl/Exception.h"
#include "rtl/Types.h"

namespace kdn {

enum TSeekOrigin : uint8_t { soBeginning, soCurrent, soEnd };
// The older names of the same origins.
constexpr TSeekOrigin soFromBeginning = soBeginning;
constexpr TSeekOrigin soFromCurrent = soCurrent;
constexpr TSeekOrigin soFromEnd = soEnd;

// TFileStream modes: one access mode, or fmCreate, combined with a share mode (accepted and ignored).
constexpr Word fmCreate = 0xFF00;
constexpr Word fmOpenRead = 0x0000;
constexpr Word fmOpenWrite = 0x0001;
constexpr Word fmOpenReadWrite = 0x0002;
constexpr Word fmShareCompat = 0x0000;
constexpr Word fmShareExclusive = 0x0010;
constexpr Word fmShareDenyWrite = 0x0020;
constexpr Word fmShareDenyRead = 0x0030;
constexpr Word fmShareDenyNone = 0x0040;

// ReadBuffer could not read all bytes asked for.
class EReadError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
// WriteBuffer could not write all bytes.
class EWriteError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
// A file could not be opened (missing, no permission).
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
// A file could not be created.
class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

class TStream : public TObject {
 public:
  TStream() = default;
  TStream(const TStream &) = delete;
  TStream &operator=(const TStream &) = delete;
  ~TStream() override = default;

  // Reads up to Count bytes at the position; returns how many were read (0 at the end).
  virtual Int64 Read(void *Buffer, Int64 Count) = 0;
  // Writes Count bytes at the position; returns how many were written.
  virtual Int64 Write(const void *Buffer, Int64 Count) = 0;
  // Moves the position; returns the new position.
  virtual Int64 Seek(Int64 Offset, TSeekOrigin Origin) = 0;
  virtual Int64 Size();
  virtual void SetSize(Int64 NewSize) = 0;

  Int64 Read(TBytes &Buffer, Int64 Offset, Int64 Count);
  Int64 Write(const TBytes &Buffer, Int64 Offset, Int64 Count);
  // All or nothing: raise EReadError / EWriteError when fewer bytes move.
  void ReadBuffer(void *Buffer, Int64 Count);
  void WriteBuffer(const void *Buffer, Int64 Count);
  void WriteBuffer(const TBytes &Buffer) { WriteBuffer(Buffer.data(), static_cast<Int64>(Buffer.size())); }

  Int64 Position() { return Seek(0, soCurrent); }
  void SetPosition(Int64 Pos) { Seek(Pos, soBeginning); }

  // Copies Count bytes from Source's position; Count 0 copies the whole Source from its start.
  // Returns the number of bytes copied.
  Int64 CopyFrom(TStream *Source, Int64 Count);
  Int64 CopyFrom(TStream &Source, Int64 Count) { return CopyFrom(&Source, Count); }
};

// A stream over a growable block of memory; Memory() holds exactly Size() bytes.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;

  Int64 Read(void *Buffer, Int64 Count) override;
  Int64 Write(const void *Buffer, Int64 Count) override;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  Int64 Size() override { return static_cast<Int64>(FData.size()); }
  void SetSize(Int64 NewSize) override;
  using TStream::Read;
  using TStream::Write;

  uint8_t *Memory() { return FData.data(); }
  const uint8_t *Memory() const { return FData.data(); }
  void Clear();

  // Replaces the content with the whole of Stream (from its start); position 0 afterwards.
  void LoadFromStream(TStream *Stream);
  void LoadFromStream(TStream &Stream) { LoadFromStream(&Stream); }
  void LoadFromFile(const String &FileName);
  void LoadFromFile(const std::string &FileNameUTF8);
  // Writes the whole content to Stream at its position.
  void SaveToStream(TStream *Stream);
  void SaveToStream(TStream &Stream) { SaveToStream(&Stream); }
  void SaveToFile(const String &FileName);
  void SaveToFile(const std::string &FileNameUTF8);

 protected:
  TBytes FData;
  Int64 FPosition = 0;
};

// A memory stream over an array of bytes.
class TBytesStream : public TMemoryStream {
 public:
  TBytesStream() = default;
  explicit TBytesStream(TBytes ABytes);
  const TBytes &Bytes() const { return FData; }
};

// The platform's code page numbers for TStringStream and the code-page routines.
constexpr Cardinal CP_ACP = 0;  // the system ANSI code page
constexpr Cardinal CP_UTF16LE = 1200;
constexpr Cardinal CP_UTF8 = 65001;

// A bytes stream holding text in one encoding (the system ANSI code page unless told otherwise).
class TStringStream : public TBytesStream {
 public:
  TStringStream() = default;
  explicit TStringStream(const String &AString, Cardinal ACodePage = CP_ACP);
  // Raw bytes, taken as they are.
  explicit TStringStream(const RawByteString &ABytes, Cardinal ACodePage = CP_ACP);

  Cardinal CodePage() const { return FCodePage; }
  // The whole content decoded from the stream's encoding.
  String DataString() const;
  // Encodes and writes at the position.
  void WriteString(const String &AString);
  // Reads up to Count bytes and decodes them.
  String ReadString(Int64 Count);

 private:
  Cardinal FCodePage = CP_ACP;
};

// A stream over a file. Share modes are accepted and ignored.
class TFileStream : public TStream {
 public:
  TFileStream(const String &AFileName, Word Mode);
  TFileStream(const std::string &AFileNameUTF8, Word Mode);
  ~TFileStream() override;

  Int64 Read(void *Buffer, Int64 Count) override;
  Int64 Write(const void *Buffer, Int64 Count) override;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  Int64 Size() override;
  void SetSize(Int64 NewSize) override;
  using TStream::Read;
  using TStream::Write;

  const String &FileName() const { return FFileName; }

 private:
  void Open(const std::string &path, Word Mode);
  String FFileName;
  int FHandle = -1;
};

}  // namespace kdn
