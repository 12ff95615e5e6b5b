#include "gdi/KDNWmfPlayer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gdi/KDNEmfCanvas.h"
#include "gdi/KDNEmfReader.h"
#include "gdi/KDNImageCodecs.h"
#include "rtl/CodePages.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace {

constexpr uint32_t WmfPlaceableKey = 0x9AC6CDD7;
constexpr size_t WmfPlaceableSize = 22;
constexpr size_t HeaderSize = 18;

[[noreturn]] void Fail(const std::string &AReason) {
  throw EKDNEmfError("Invalid metafile: " + AReason);
}

// One record: its parameters are 16-bit words after the size and the function.
struct TRecord {
  const uint8_t *P = nullptr;
  size_t Bytes = 0;
  uint16_t Function = 0;
  size_t Words() const { return (Bytes - 6) / 2; }
  uint16_t U(size_t i) const {
    if (i >= Words()) Fail("record " + std::to_string(Function) + " cut short");
    return KDNGetU16LE(P + 6 + 2 * i);
  }
  int16_t S(size_t i) const { return static_cast<int16_t>(U(i)); }
  uint32_t Color(size_t i) const { return (U(i) | (uint32_t(U(i + 1)) << 16)) & 0xFFFFFF; }
  // Bytes from word i on.
  const uint8_t *At(size_t i, size_t ALength) const {
    if (6 + 2 * i > Bytes || ALength > Bytes - 6 - 2 * i) Fail("record " + std::to_string(Function) + " cut short");
    return P + 6 + 2 * i;
  }
};

class TConverter {
 public:
  TConverter(TKDNEmfCanvas &ACanvas, uint16_t AObjects) : E(ACanvas) { FSlots.reserve(AObjects); }
  void Record(const TRecord &R);

 private:
  // The lowest free slot takes a new object; its recorder handle, 0 for objects not drawn with.
  void Add(uint32_t AHandle) {
    for (auto &s : FSlots)
      if (!s.Used) {
        s = {true, AHandle};
        return;
      }
    if (FSlots.size() < 65535) FSlots.push_back({true, AHandle});
  }
  std::vector<TKDNPointI> Points(const TRecord &R, size_t AFirst, size_t ACount) const {
    std::vector<TKDNPointI> p(ACount);
    for (size_t i = 0; i < ACount; ++i) p[i] = {R.S(AFirst + 2 * i), R.S(AFirst + 2 * i + 1)};
    return p;
  }
  // A box given as bottom, right, top, left from word AFirst.
  static TKDNRectI Box(const TRecord &R, size_t AFirst) {
    return {R.S(AFirst + 3), R.S(AFirst + 2), R.S(AFirst + 1), R.S(AFirst)};
  }
  void Text(const TRecord &R, int32_t AX, int32_t AY, uint32_t AOptions, const TKDNRectI *ARect, size_t AStringWord,
            size_t ACount, bool AAdvances);
  void Bitmap(const TRecord &R, int32_t AX, int32_t AY, int32_t AW, int32_t AH, int32_t ASX, int32_t ASY, int32_t ASW,
              int32_t ASH, size_t ADibWord);

  struct TSlot {
    bool Used = false;
    uint32_t Handle = 0;
  };
  TKDNEmfCanvas &E;
  std::vector<TSlot> FSlots;
};

void TConverter::Text(const TRecord &R, int32_t AX, int32_t AY, uint32_t AOptions, const TKDNRectI *ARect,
                      size_t AStringWord, size_t ACount, bool AAdvances) {
  const uint8_t *p = R.At(AStringWord, ACount);
  String s;
  for (size_t i = 0; i < ACount; ++i) s += AnsiCharToChar(p[i]);
  std::vector<int32_t> adv;
  // The advances follow the string, padded to a word.
  const size_t dxWord = AStringWord + (ACount + 1) / 2;
  if (AAdvances && dxWord + ACount <= R.Words())
    for (size_t i = 0; i < ACount; ++i) adv.push_back(R.S(dxWord + i));
  E.TextOut(AX, AY, AOptions & (KDN_ETO_OPAQUE | KDN_ETO_CLIPPED), ARect, s, adv);
}

void TConverter::Bitmap(const TRecord &R, int32_t AX, int32_t AY, int32_t AW, int32_t AH, int32_t ASX, int32_t ASY,
                        int32_t ASW, int32_t ASH, size_t ADibWord) {
  // The bitmap, information block and bits together, goes into a stretch record of the EMF.
  if (ADibWord * 2 + 6 >= R.Bytes) return;
  const size_t size = R.Bytes - 6 - 2 * ADibWord;
  const uint8_t *dib = R.At(ADibWord, size);
  if (size < 40) return;
  const uint32_t headerSize = KDNGetU32LE(dib);
  const uint16_t bpp = KDNGetU16LE(dib + 14);
  const uint32_t compression = KDNGetU32LE(dib + 16);
  uint32_t colors = headerSize >= 36 ? KDNGetU32LE(dib + 32) : 0;
  if (colors == 0 && bpp <= 8) colors = 1u << bpp;
  uint64_t info = uint64_t(headerSize) + uint64_t(colors) * 4 + (compression == 3 && headerSize == 40 ? 12 : 0);
  if (headerSize < 40 || info >= size) return;
  TBytes body;
  auto put = [&](int32_t v) {
    for (int i = 0; i < 4; ++i) body.push_back(uint8_t(uint32_t(v) >> (8 * i)));
  };
  for (int32_t v : {0, 0, -1, -1, AX, AY, ASX, ASY, ASW, ASH}) put(v);
  const uint32_t offBmi = 80;
  put(int32_t(offBmi));
  put(int32_t(info));
  put(int32_t(offBmi + info));
  put(int32_t(size - info));
  put(0);         // colours from the table
  put(0xCC0020);  // copy
  put(AW);
  put(AH);
  body.insert(body.end(), dib, dib + size);
  while (body.size() % 4) body.push_back(0);
  E.RawRecord(EMR_STRETCHDIBITS, body);
}

void TConverter::Record(const TRecord &R) {
  switch (R.Function) {
    case 0x0103:
      // Plain pixels would leave the bounding box: such files are drawn as scaled ones.
      if (R.S(0) != 1) E.SetMapMode(R.S(0));
      break;
    case 0x0102:
      E.SetBkMode(R.S(0));
      break;
    case 0x0201:
      E.SetBkColor(R.Color(0));
      break;
    case 0x0209:
      E.SetTextColor(R.Color(0));
      break;
    case 0x012E:
      E.SetTextAlign(R.U(0));
      break;
    case 0x0106:
      E.SetPolyFillMode(R.S(0));
      break;
    case 0x020B:
      E.SetWindowOrg(R.S(1), R.S(0));
      break;
    case 0x020C:
      E.SetWindowExt(R.S(1), R.S(0));
      break;
    case 0x020D:
      E.SetViewportOrg(R.S(1), R.S(0));
      break;
    case 0x020E:
      E.SetViewportExt(R.S(1), R.S(0));
      break;
    case 0x001E:
      E.SaveDC();
      break;
    case 0x0127:
      E.RestoreDC(R.S(0));
      break;
    case 0x02FA:  // pen: style, width, (height), colour
      Add(E.CreatePen(R.U(0), R.S(1), R.Color(3)));
      break;
    case 0x02FC:  // brush: style, colour, hatch
      Add(E.CreateBrush(R.U(0) == KDN_BS_NULL ? KDN_BS_NULL : KDN_BS_SOLID, R.Color(1)));
      break;
    case 0x02FB: {  // font: five numbers, eight bytes, the face name
      TKDNLogFont f;
      f.Height = R.S(0);
      f.Width = R.S(1);
      f.Escapement = R.S(2);
      f.Orientation = R.S(3);
      f.Weight = R.S(4);
      const uint8_t *b = R.At(5, 8);
      f.Italic = b[0];
      f.Underline = b[1];
      f.StrikeOut = b[2];
      f.CharSet = b[3];
      f.PitchAndFamily = b[7];
      const size_t avail = std::min<size_t>(R.Bytes - 6 - 2 * 9, 32);
      const uint8_t *name = R.At(9, avail);
      for (size_t i = 0; i < avail && name[i]; ++i) f.FaceName += AnsiCharToChar(name[i]);
      Add(E.CreateFont(f));
      break;
    }
    case 0x00F7:  // palette, pattern brushes, region: they take a slot
    case 0x0142:
    case 0x01F9:
    case 0x06FF:
      Add(0);
      break;
    case 0x012D: {
      const uint16_t i = R.U(0);
      if (i < FSlots.size() && FSlots[i].Used && FSlots[i].Handle) E.SelectObject(FSlots[i].Handle);
      break;
    }
    case 0x01F0: {
      const uint16_t i = R.U(0);
      if (i < FSlots.size() && FSlots[i].Used) {
        if (FSlots[i].Handle) E.DeleteObject(FSlots[i].Handle);
        FSlots[i] = {};
      }
      break;
    }
    case 0x0214:
      E.MoveTo(R.S(1), R.S(0));
      break;
    case 0x0213:
      E.LineTo(R.S(1), R.S(0));
      break;
    case 0x0325:
    case 0x0324: {
      const auto p = Points(R, 1, R.U(0));
      R.Function == 0x0325 ? E.Polyline(p) : E.Polygon(p);
      break;
    }
    case 0x0538: {
      const uint16_t n = R.U(0);
      std::vector<std::vector<TKDNPointI>> figures;
      size_t at = 1 + size_t(n);
      for (uint16_t i = 0; i < n; ++i) {
        figures.push_back(Points(R, at, R.U(1 + i)));
        at += 2 * size_t(R.U(1 + i));
      }
      E.PolyPolygon(figures);
      break;
    }
    case 0x041B:
      E.Rectangle(Box(R, 0));
      break;
    case 0x0418:
      E.Ellipse(Box(R, 0));
      break;
    case 0x061C:
      E.RoundRect(Box(R, 2), R.S(1), R.S(0));
      break;
    case 0x0817:
    case 0x081A:
    case 0x0830: {
      const TKDNRectI box = Box(R, 4);
      const TKDNPointI end{R.S(1), R.S(0)}, start{R.S(3), R.S(2)};
      if (R.Function == 0x0817)
        E.Arc(box, start, end);
      else if (R.Function == 0x081A)
        E.Pie(box, start, end);
      else
        E.Chord(box, start, end);
      break;
    }
    case 0x0416:
      E.IntersectClipRect(Box(R, 0));
      break;
    case 0x0521: {  // count, string, y, x
      const uint16_t n = R.U(0);
      const size_t after = 1 + (size_t(n) + 1) / 2;
      Text(R, R.S(after + 1), R.S(after), 0, nullptr, 1, n, false);
      break;
    }
    case 0x0A32: {  // y, x, count, options, [rectangle], string, [advances]
      const uint16_t n = R.U(2), options = R.U(3);
      TKDNRectI rect;
      const bool hasRect = (options & (KDN_ETO_OPAQUE | KDN_ETO_CLIPPED)) != 0;
      if (hasRect) rect = {R.S(4), R.S(5), R.S(6), R.S(7)};
      Text(R, R.S(1), R.S(0), options, hasRect ? &rect : nullptr, hasRect ? 8 : 4, n, true);
      break;
    }
    case 0x0F43:  // rop, usage, source height, width, y, x, destination height, width, y, x, bitmap
      Bitmap(R, R.S(10), R.S(9), R.S(8), R.S(7), R.S(6), R.S(5), R.S(4), R.S(3), 11);
      break;
    case 0x0B41:  // rop, source height, width, y, x, destination height, width, y, x, bitmap
      Bitmap(R, R.S(9), R.S(8), R.S(7), R.S(6), R.S(5), R.S(4), R.S(3), R.S(2), 10);
      break;
    case 0x0D33:  // usage, scans, first scan, source y, x, height, width, destination y, x, bitmap
      Bitmap(R, R.S(8), R.S(7), R.S(6), R.S(5), R.S(4), R.S(3), R.S(6), R.S(5), 9);
      break;
    case 0x0940:  // rop, source y, x, height, width, destination y, x, bitmap
      Bitmap(R, R.S(7), R.S(6), R.S(5), R.S(4), R.S(3), R.S(2), R.S(5), R.S(4), 8);
      break;
    default:
      break;
  }
}

}  // namespace

TBytes KDNWmfToEmf(const uint8_t *AData, size_t ASize) {
  if (!AData) Fail("no WMF header");
  size_t pos = 0;
  double width = 0, height = 0;
  int32_t left = 0, top = 0, cx = 0, cy = 0;
  if (ASize >= WmfPlaceableSize && KDNGetU32LE(AData) == WmfPlaceableKey) {
    left = static_cast<int16_t>(KDNGetU16LE(AData + 6));
    top = static_cast<int16_t>(KDNGetU16LE(AData + 8));
    cx = static_cast<int16_t>(KDNGetU16LE(AData + 10)) - left;
    cy = static_cast<int16_t>(KDNGetU16LE(AData + 12)) - top;
    const uint16_t inch = KDNGetU16LE(AData + 14);
    if (inch && cx > 0 && cy > 0) {
      width = cx * 96.0 / inch;
      height = cy * 96.0 / inch;
    }
    pos = WmfPlaceableSize;
  }
  if (ASize - pos < HeaderSize) Fail("no WMF header");
  const uint8_t *h = AData + pos;
  const uint16_t headerWords = KDNGetU16LE(h + 2);
  if (headerWords != 9) Fail("no WMF header");
  const uint16_t objects = KDNGetU16LE(h + 10);
  pos += HeaderSize;
  // Without the placeable header the picture's size is its first window extent.
  std::vector<TRecord> records;
  for (size_t at = pos; at + 6 <= ASize;) {
    const uint64_t bytes = uint64_t(KDNGetU32LE(AData + at)) * 2;
    if (bytes < 6 || bytes > ASize - at) Fail("a record at offset " + std::to_string(at) + " does not fit the file");
    TRecord r{AData + at, size_t(bytes), KDNGetU16LE(AData + at + 4)};
    if (r.Function == 0) break;
    if (r.Function == 0x020C && cx <= 0 && cy <= 0 && r.Words() >= 2) {
      cx = std::abs(r.S(1));
      cy = std::abs(r.S(0));
    }
    records.push_back(r);
    at += size_t(bytes);
  }
  if (width <= 0 || height <= 0) {
    // Taken as twips, as pictures without their own size are in the files that keep them.
    if (cx <= 0 || cy <= 0) Fail("the WMF gives no size");
    width = cx / 15.0;
    height = cy / 15.0;
  }
  // The recording device has the metafile's own units where they are finer than screen pixels
  // (twips without the placeable header): a back end that draws in whole device units then loses
  // nothing of a picture whose records are in small numbers.
  const int32_t unitsPerInch = pos == 0 ? 1440 : KDNGetU16LE(AData + 14);
  const int32_t dpi = unitsPerInch > 96 && unitsPerInch <= 4800 ? unitsPerInch : 96;
  const double k = dpi / 96.0;
  const int32_t w = std::max(1, static_cast<int32_t>(RoundHalfAway(std::min(width, 20000.0) * k)));
  const int32_t hgt = std::max(1, static_cast<int32_t>(RoundHalfAway(std::min(height, 20000.0) * k)));
  TKDNEmfCanvas e(w, hgt, dpi);
  // The bounding box is the window, the picture the viewport, until the records say otherwise.
  e.SetMapMode(8);
  e.SetWindowOrg(left, top);
  e.SetWindowExt(cx > 0 ? cx : w, cy > 0 ? cy : hgt);
  e.SetViewportExt(w, hgt);
  TConverter c(e, objects);
  for (const TRecord &r : records) c.Record(r);
  return e.Finish();
}

}  // namespace kdn
