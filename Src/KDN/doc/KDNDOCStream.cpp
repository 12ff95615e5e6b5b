#include "KDNDOCStream.h"

#include "ole/KDNCompoundFile.h"
#include "rtl/Exception.h"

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

TKdMSWordStream::TKdMSWordStream(std::unique_ptr<TMemoryStream> AStream) : FStream(std::move(AStream)) {}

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

TKdMSWordStreams::TKdMSWordStreams() = default;

TKdMSWordStreams::~TKdMSWordStreams() = default;

void TKdMSWordStreams::OpenFile(const String &AName) {
  if (AName.empty()) throw Exception(String(u"Filename is missing"));
  TFileStream file(AName, fmOpenRead | fmShareDenyWrite);
  OpenStorage(&file, AName);
}

void TKdMSWordStreams::OpenRead(TStream *AStream) {
  OpenStorage(AStream, String(u"the stream is not a compound file"));
}

void TKdMSWordStreams::OpenStorage(TStream *AStream, const String &AName) {
  Close();
  if (!TKDNCompoundFile::IsCompoundFile(AStream)) throw Exception(String(u"Can not open file: ") + AName);
  FStorage = std::make_unique<TKDNCompoundFile>();
  FStorage->LoadFromStream(AStream);
  FDocStream = OpenStream(u"WordDocument", true);
  FDataStream = OpenStream(u"Data", false);
}

std::unique_ptr<TKdMSWordStream> TKdMSWordStreams::OpenStream(const String &AName, bool ARequired) {
  std::unique_ptr<TMemoryStream> m = FStorage ? FStorage->OpenStream(AName) : nullptr;
  if (!m) {
    if (ARequired) throw Exception(String(u"Can not open stream: ") + AName);
    return nullptr;
  }
  return std::make_unique<TKdMSWordStream>(std::move(m));
}

void TKdMSWordStreams::OpenTable(bool AUse1Table) {
  FTblStream = OpenStream(AUse1Table ? u"1Table" : u"0Table", true);
}

void TKdMSWordStreams::Close() {
  FDocStream.reset();
  FTblStream.reset();
  FDataStream.reset();
  FStorage.reset();
}

}  // namespace kdn
