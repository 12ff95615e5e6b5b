#pragma once
// Reading the records of an enhanced metafile (EMF) held in memory. Every record is checked
// against the file before it is handed out (its size is a multiple of four, at least eight and
// within the file), and every field, array and string is read through accessors that check it
// against the record's own bytes: a bad record raises EKDNEmfError, nothing is read past it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "rtl/Exception.h"
#include "rtl/Types.h"

namespace kdn {

// A record, field or array that does not fit its record or file.
class EKDNEmfError : public Exception {
 public:
  using Exception::Exception;
};

// Record types.
enum : uint32_t {
  EMR_HEADER = 1,
  EMR_POLYBEZIER = 2,
  EMR_POLYGON = 3,
  EMR_POLYLINE = 4,
  EMR_POLYBEZIERTO = 5,
  EMR_POLYLINETO = 6,
  EMR_POLYPOLYLINE = 7,
  EMR_POLYPOLYGON = 8,
  EMR_SETWINDOWEXTEX = 9,
  EMR_SETWINDOWORGEX = 10,
  EMR_SETVIEWPORTEXTEX = 11,
  EMR_SETVIEWPORTORGEX = 12,
  EMR_EOF = 14,
  EMR_SETPIXELV = 15,
  EMR_SETMAPMODE = 17,
  EMR_SETBKMODE = 18,
  EMR_SETPOLYFILLMODE = 19,
  EMR_SETSTRETCHBLTMODE = 21,
  EMR_SETTEXTALIGN = 22,
  EMR_SETTEXTCOLOR = 24,
  EMR_SETBKCOLOR = 25,
  EMR_MOVETOEX = 27,
  EMR_SETMETARGN = 28,
  EMR_EXCLUDECLIPRECT = 29,
  EMR_INTERSECTCLIPRECT = 30,
  EMR_SAVEDC = 33,
  EMR_RESTOREDC = 34,
  EMR_SETWORLDTRANSFORM = 35,
  EMR_MODIFYWORLDTRANSFORM = 36,
  EMR_SELECTOBJECT = 37,
  EMR_CREATEPEN = 38,
  EMR_CREATEBRUSHINDIRECT = 39,
  EMR_DELETEOBJECT = 40,
  EMR_ELLIPSE = 42,
  EMR_RECTANGLE = 43,
  EMR_ROUNDRECT = 44,
  EMR_ARC = 45,
  EMR_CHORD = 46,
  EMR_PIE = 47,
  EMR_LINETO = 54,
  EMR_ARCTO = 55,
  EMR_POLYDRAW = 56,
  EMR_SETARCDIRECTION = 57,
  EMR_SETMITERLIMIT = 58,
  EMR_BEGINPATH = 59,
  EMR_ENDPATH = 60,
  EMR_CLOSEFIGURE = 61,
  EMR_FILLPATH = 62,
  EMR_STROKEANDFILLPATH = 63,
  EMR_STROKEPATH = 64,
  EMR_SELECTCLIPPATH = 67,
  EMR_ABORTPATH = 68,
  EMR_GDICOMMENT = 70,
  EMR_FILLRGN = 71,
  EMR_EXTSELECTCLIPRGN = 75,
  EMR_BITBLT = 76,
  EMR_STRETCHBLT = 77,
  EMR_SETDIBITSTODEVICE = 80,
  EMR_STRETCHDIBITS = 81,
  EMR_EXTCREATEFONTINDIRECTW = 82,
  EMR_EXTTEXTOUTA = 83,
  EMR_EXTTEXTOUTW = 84,
  EMR_POLYBEZIER16 = 85,
  EMR_POLYGON16 = 86,
  EMR_POLYLINE16 = 87,
  EMR_POLYBEZIERTO16 = 88,
  EMR_POLYLINETO16 = 89,
  EMR_POLYPOLYLINE16 = 90,
  EMR_POLYPOLYGON16 = 91,
  EMR_POLYDRAW16 = 92,
  EMR_EXTCREATEPEN = 95,
  EMR_ALPHABLEND = 114,
  EMR_TRANSPARENTBLT = 116,
  EMR_GRADIENTFILL = 118,
};

constexpr uint32_t KDNEmfSignature = 0x464D4520;  // " EMF"
constexpr size_t KDNEmfHeaderSize = 88;
// Bytes of a LOGFONTW: five 32-bit numbers, eight bytes, 32 UTF-16 units of face name.
constexpr size_t KDNLogFontSize = 92;

// One record: its bytes stay in the reader's buffer.
class TKDNEmfRecord {
 public:
  uint32_t Type = 0;
  uint32_t Size = 0;
  // The record's number (0 for the header) and its offset in the file.
  uint32_t Index = 0;
  size_t Offset = 0;
  const uint8_t *Data = nullptr;

  bool Has(size_t AOffset, size_t ALength) const { return AOffset <= Size && ALength <= Size - AOffset; }
  // The bytes of [AOffset, AOffset + ACount * AItemSize); raises unless they lie in the record.
  const uint8_t *Bytes(size_t AOffset, uint64_t ACount, size_t AItemSize) const;
  uint32_t U32(size_t AOffset) const;
  int32_t S32(size_t AOffset) const { return static_cast<int32_t>(U32(AOffset)); }
  uint16_t U16(size_t AOffset) const;
  int16_t S16(size_t AOffset) const { return static_cast<int16_t>(U16(AOffset)); }
  uint8_t U8(size_t AOffset) const { return *Bytes(AOffset, 1, 1); }
  float F32(size_t AOffset) const;
  [[noreturn]] void Fail(const char *AReason) const;
};

class TKDNEmfReader {
 public:
  // Checks the header record; raises EKDNEmfError for bytes that are not an EMF.
  TKDNEmfReader(const uint8_t *AData, size_t ASize);

  // The next record after the header (the header itself comes first); false after the end-of-file
  // record or at the end of the bytes. Raises for a record that does not fit the file.
  bool Next(TKDNEmfRecord &ARecord);

  const TKDNEmfRecord &Header() const { return FHeader; }
  // The header's bounds and frame (frame in hundredths of a millimetre): left, top, right, bottom.
  int32_t Bounds(int i) const { return FHeader.S32(8 + 4 * size_t(i)); }
  int32_t Frame(int i) const { return FHeader.S32(24 + 4 * size_t(i)); }
  uint32_t Handles() const { return FHeader.U16(56); }
  // The reference device in pixels and millimetres.
  int32_t DeviceCx() const { return FHeader.S32(72); }
  int32_t DeviceCy() const { return FHeader.S32(76); }
  int32_t MillimetersCx() const { return FHeader.S32(80); }
  int32_t MillimetersCy() const { return FHeader.S32(84); }
  // Pixels at ADpi per pixel of the reference device (1 when the header gives no device size).
  double DeviceScaleX(Integer ADpi) const;
  double DeviceScaleY(Integer ADpi) const;
  bool HasMicrometers() const;
  // The picture's size in pixels at ADpi, from its frame (at least 1 each).
  void PixelSize(Integer ADpi, Integer &AWidth, Integer &AHeight) const;

 private:
  const uint8_t *FData;
  size_t FSize;
  size_t FPos = 0;
  uint32_t FCount = 0;
  bool FEnded = false;
  TKDNEmfRecord FHeader;
};

}  // namespace kdn
