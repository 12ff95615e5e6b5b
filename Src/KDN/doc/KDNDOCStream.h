#pragma once
// The streams of a Word 97-2003 file: WordDocument, the table stream (0Table or 1Table) and the
// optional Data stream, read from a compound file. Read only.
#include <memory>

#include "rtl/Streams.h"
#include "rtl/Types.h"

namespace kdn {

class TKDNCompoundFile;

// One stream of the file, held in memory. Reads past its end raise.
class TKdMSWordStream : public TObject {
 public:
  explicit TKdMSWordStream(std::unique_ptr<TMemoryStream> AStream);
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
  TStream *Stream() const { return FStream.get(); }
  void Close() { FStream.reset(); }

 private:
  std::unique_ptr<TMemoryStream> FStream;
};

// The character of a byte of 8-bit ("compressed") text.
Char KDNDocCompressedChar(uint8_t AByte);

class TKdMSWordStreams : public TObject {
 public:
  TKdMSWordStreams();
  ~TKdMSWordStreams() override;
  TKdMSWordStreams(const TKdMSWordStreams &) = delete;
  TKdMSWordStreams &operator=(const TKdMSWordStreams &) = delete;

  void OpenRead(const String &AName) { OpenFile(AName); }
  // "Filename is missing" for an empty name, "Can not open file: " and the name for a file that
  // is not a compound file; then WordDocument (required) and Data (when there).
  void OpenFile(const String &AName);
  // The same from a stream (not owned; read whole at once).
  void OpenRead(TStream *AStream);
  void OpenTable(bool AUse1Table);
  void Close();

  TKdMSWordStream *DocStream() const { return FDocStream.get(); }
  TKdMSWordStream *TblStream() const { return FTblStream.get(); }
  TKdMSWordStream *DataStream() const { return FDataStream.get(); }

 private:
  void OpenStorage(TStream *AStream, const String &AName);
  std::unique_ptr<TKdMSWordStream> OpenStream(const String &AName, bool ARequired);

  std::unique_ptr<TKDNCompoundFile> FStorage;
  std::unique_ptr<TKdMSWordStream> FDocStream;
  std::unique_ptr<TKdMSWordStream> FTblStream;
  std::unique_ptr<TKdMSWordStream> FDataStream;
};

}  // namespace kdn
