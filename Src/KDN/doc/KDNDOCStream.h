#pragma once
// The streams of a Word 97-2003 file: WordDocument, the table stream (0Table or 1Table) and the
// optional Data stream of a compound file, read, or written when the file is opened for changing
// or made new. Each stream is held in memory; what is written reaches the file when the set is
// committed or closed, through the safe save, so that an interrupted write leaves the old file.
// A set holds an advisory lock (flock) on its file from open to close: shared while it reads, so
// that no set changes the file meanwhile, and exclusive while it changes or replaces it, so that
// no other set reads or changes it; an open the lock of another set forbids fails at once.
#include <cstdint>
#include <memory>

#include "rtl/Streams.h"
#include "rtl/Types.h"

namespace kdn {

class TKDNCompoundFile;
class TKDNSafeFile;

// One stream of the file, held in memory. Reads past its end raise; so do writes to a stream
// opened for reading.
class TKdMSWordStream : public TObject {
 public:
  explicit TKdMSWordStream(std::unique_ptr<TMemoryStream> AStream, bool AWritable = false, uint32_t AEntry = 0);
  ~TKdMSWordStream() override;

  Int64 Read(void *ABuffer, Int64 ASize);
  Char ReadChar(bool AIsByte);
  uint8_t ReadByte();
  uint16_t ReadWord();
  uint32_t ReadLw();
  // A negative length reads a 16-bit length first; a terminator follows a text that is not empty.
  String ReadStr(int ALen);
  // ALen characters: 8-bit text in the Windows Latin-1 code page, else UTF-16.
  String ReadStr(bool AfCompressed, int ALen);
  String ReadStr(bool AfCompressed, Int64 AfcStart, Int64 AfcEnd);
  Int64 Seek(Int64 AOffset, int AOrigin);
  Int64 Pos() { return FStream->Position(); }
  Int64 Size() { return FStream->Size(); }
  // The bytes in memory (Size() of them).
  const uint8_t *Memory() const { return FStream->Memory(); }
  // The stream's bytes; its SetSize makes the stream longer or shorter.
  TStream *Stream() const { return FStream.get(); }
  void Close() { FStream.reset(); }

  // Writes at the position, the stream growing as needed; each adds its size to WrittenBytes.
  void Write(const void *ABuffer, Int64 ASize);
  void WriteByte(uint8_t AValue);
  void WriteWord(uint16_t AValue);
  void WriteLw(uint32_t AValue);
  // One UTF-16 code unit, or a text's code units without length or terminator; these leave
  // WrittenBytes as it is.
  void WriteChar(Char AChar);
  void WriteStr(const String &AText);
  // ACount zero bytes, through Write.
  void Pad(int ACount);
  // Remembers the position; AnchorSize is how far the stream has gone on from it.
  void DropAnchor() { FAnchorPos = Pos(); }
  Int64 AnchorSize() { return Pos() - FAnchorPos; }
  int32_t WrittenBytes() const { return FWrittenBytes; }
  bool Writable() const { return FWritable; }
  // The stream's entry in its compound file.
  uint32_t Entry() const { return FEntry; }

 private:
  void Put(const void *ABuffer, Int64 ASize);

  std::unique_ptr<TMemoryStream> FStream;
  bool FWritable = false;
  uint32_t FEntry = 0;
  int32_t FWrittenBytes = 0;
  Int64 FAnchorPos = 0;
};

// The character of a byte of 8-bit ("compressed") text.
Char KDNDocCompressedChar(uint8_t AByte);

class TKdMSWordStreams : public TObject {
 public:
  TKdMSWordStreams();
  ~TKdMSWordStreams() override;
  TKdMSWordStreams(const TKdMSWordStreams &) = delete;
  TKdMSWordStreams &operator=(const TKdMSWordStreams &) = delete;

  void OpenRead(const String &AName) {
    FModify = false;
    OpenFile(AName);
  }
  // The streams opened for reading and writing; what is written replaces the file on Commit or
  // Close.
  void OpenModify(const String &AName) {
    FModify = true;
    OpenFile(AName);
  }
  // A new file, replacing any of that name on Commit or Close, with the streams WordDocument and
  // 0Table.
  void OpenWrite(const String &AName) {
    FModify = false;
    CreateFile(AName);
  }
  // "Filename is missing" for an empty name, "Can not open file: " and the name for a file that
  // is not a compound file; then WordDocument (required) and Data (when there), read only or, when
  // modifying, for writing too. A file opened for changing must be writable, and its folder must
  // take a new file (EFCreateError otherwise). EFOpenError ("... The file is in use") when another
  // set holds the file: one that changes it, or, for a set that is to change it, one that reads it.
  void OpenFile(const String &AName);
  // The same from a stream (not owned; read whole at once), read only.
  void OpenRead(TStream *AStream);
  // 1Table or 0Table, for writing too when modifying; raises when it is not there.
  void OpenTable(bool AUse1Table);
  // An empty compound file with the streams WordDocument and 0Table, both open for writing.
  // Raises "Filename is missing" for an empty name, EFCreateError when the folder cannot take the
  // file or another set holds the file there; an existing file stays as it is until Commit.
  void CreateFile(const String &AName);
  // Puts what was written into the file of a set opened for changing or made new: the whole file
  // laid out anew in a temporary file beside it, renamed over it. A set opened for reading leaves
  // its file untouched. A failure leaves the old file and the set as they were.
  void Commit();
  // Commits a set opened for changing or made new (raising as Commit, the set then staying open),
  // then closes the streams and the file. Freeing a set does not write: what was not committed is
  // dropped.
  void Close();
  bool Modify() const { return FModify; }

  TKdMSWordStream *DocStream() const { return FDocStream.get(); }
  TKdMSWordStream *TblStream() const { return FTblStream.get(); }
  TKdMSWordStream *DataStream() const { return FDataStream.get(); }
  // The bytes of another stream of the file's root (e.g. its summary information), read only;
  // nil where the file has none of that name.
  std::unique_ptr<TKdMSWordStream> ReadOtherStream(const String &AName);

 private:
  void OpenStorage(TStream *AStream, const String &AName);
  std::unique_ptr<TKdMSWordStream> OpenStream(const String &AName, bool ARequired);
  // Hands the bytes of a stream open for writing to the compound file.
  void Store(const TKdMSWordStream *AStream);

  struct TFileLock;
  // Answers the lock on the file, or nil where the file cannot be opened (the caller's own open
  // says why); raises, naming AName, where another set's lock forbids it.
  static std::unique_ptr<TFileLock> LockFile(const String &AName, bool AExclusive, bool ACreate);

  bool FModify = false;
  // Opened for changing or made new: only such a set writes its file.
  bool FWriting = false;
  // The file and the temporary file of its next save, for a set that writes.
  String FFileName;
  std::unique_ptr<TFileLock> FLock;
  std::unique_ptr<TKDNSafeFile> FSave;
  std::unique_ptr<TKDNCompoundFile> FStorage;
  Int64 FStorageBytes = 0;  // the size of the file read: no stream of it holds more
  std::unique_ptr<TKdMSWordStream> FDocStream;
  std::unique_ptr<TKdMSWordStream> FTblStream;
  std::unique_ptr<TKdMSWordStream> FDataStream;
};

}  // namespace kdn
