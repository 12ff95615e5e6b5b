/*
 * Walks a metafile held in memory and derives scales and a pixel size from its header. The
 * constructor takes the first record through Next, so a caller's own calls start at the record
 * after it. Next checks a record's size against the bytes left, and field reads then go through
 * Bytes, which checks them against that size. Records point into the caller's buffer, which must
 * outlive them.
 */
#include "gdi/KDNEmfReader.h"

#include <cmath>
#include <cstring>

#include "gdi/KDNImageCodecs.h"
#include "rtl/SysUtils.h"

namespace kdn {

void TKDNEmfRecord::Fail(const char *AReason) const {
  throw EKDNEmfError("Bad metafile record " + std::to_string(Index) + " (type " + std::to_string(Type) +
                     ") at offset " + std::to_string(Offset) + ": " + AReason);
}

const uint8_t *TKDNEmfRecord::Bytes(size_t AOffset, uint64_t ACount, size_t AItemSize) const {
  // Dividing the room left avoids overflow in a product: in a 20-byte record, offset 12 leaves 8
  // bytes, so two 4-byte items pass and three fail.
  if (AOffset > Size || (AItemSize && ACount > (Size - AOffset) / AItemSize)) Fail("data beyond the record");
  return Data + AOffset;
}

uint32_t TKDNEmfRecord::U32(size_t AOffset) const {
  return KDNGetU32LE(Bytes(AOffset, 1, 4));
}

uint16_t TKDNEmfRecord::U16(size_t AOffset) const {
  return KDNGetU16LE(Bytes(AOffset, 1, 2));
}

float TKDNEmfRecord::F32(size_t AOffset) const {
  const uint32_t u = U32(AOffset);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

TKDNEmfReader::TKDNEmfReader(const uint8_t *AData, size_t ASize) : FData(AData), FSize(ASize) {
  if (!AData || ASize < KDNEmfHeaderSize || KDNGetU32LE(AData) != EMR_HEADER)
    throw EKDNEmfError("Invalid metafile: no EMF header");
  if (!Next(FHeader)) throw EKDNEmfError("Invalid metafile: no EMF header");
  // A long enough file may still hold a shorter first record, and the header getters read fixed
  // offsets up to byte 88.
  if (FHeader.Size < KDNEmfHeaderSize || FHeader.U32(40) != KDNEmfSignature)
    throw EKDNEmfError("Invalid metafile: no EMF signature");
}

bool TKDNEmfReader::Next(TKDNEmfRecord &ARecord) {
  if (FEnded || FPos >= FSize) return false;
  ARecord.Index = FCount;
  ARecord.Offset = FPos;
  ARecord.Data = FData + FPos;
  ARecord.Type = 0;
  ARecord.Size = 0;
  if (FSize - FPos < 8) {
    ARecord.Size = static_cast<uint32_t>(FSize - FPos);
    ARecord.Fail("cut short");
  }
  ARecord.Type = KDNGetU32LE(ARecord.Data);
  ARecord.Size = KDNGetU32LE(ARecord.Data + 4);
  if (ARecord.Size < 8 || ARecord.Size % 4 != 0) ARecord.Fail("bad record size");
  if (ARecord.Size > FSize - FPos) {
    ARecord.Size = static_cast<uint32_t>(FSize - FPos);
    ARecord.Fail("record beyond the end of the file");
  }
  FPos += ARecord.Size;
  ++FCount;
  // The end record itself is still handed out; the next call returns false.
  if (ARecord.Type == EMR_EOF) FEnded = true;
  return true;
}

namespace {
double DeviceScale(Integer ADpi, int32_t APixels, int32_t AMillimeters, int32_t AMicrometers) {
  if (APixels <= 0 || ADpi <= 0) return 1;
  const double mm = AMicrometers > 0 ? AMicrometers / 1000.0 : AMillimeters;
  if (mm <= 0) return 1;
  // 1920 pixels across 320 mm at 96 dpi give 96 * 320 / 25.4 / 1920, about 0.63.
  const double s = ADpi * mm / 25.4 / APixels;
  return s >= 1e-3 && s <= 1e3 ? s : 1;
}
}  // namespace

bool TKDNEmfReader::HasMicrometers() const {
  // The second header extension is there when the header is long enough and no description
  // string stands where it would be.
  if (FHeader.Size < 108) return false;
  return FHeader.U32(60) == 0 || FHeader.U32(64) >= 108;
}

double TKDNEmfReader::DeviceScaleX(Integer ADpi) const {
  return DeviceScale(ADpi, DeviceCx(), MillimetersCx(), HasMicrometers() ? FHeader.S32(100) : 0);
}

double TKDNEmfReader::DeviceScaleY(Integer ADpi) const {
  return DeviceScale(ADpi, DeviceCy(), MillimetersCy(), HasMicrometers() ? FHeader.S32(104) : 0);
}

void TKDNEmfReader::PixelSize(Integer ADpi, Integer &AWidth, Integer &AHeight) const {
  // Widened first, as the difference of two 32-bit edges can overflow.
  const double fw = double(Frame(2)) - Frame(0), fh = double(Frame(3)) - Frame(1);
  auto px = [ADpi](double mm100) {
    // An inch is 2540 units: 21000 at 96 dpi is 793.7, so 794. An inverted frame gives 1.
    const double v = RoundHalfAway(mm100 * ADpi / 2540.0);
    return v < 1 ? 1 : (v > 1e6 ? 1000000 : static_cast<Integer>(v));
  };
  AWidth = px(fw);
  AHeight = px(fh);
}

}  // namespace kdn
