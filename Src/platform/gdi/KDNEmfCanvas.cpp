/*
 * Records drawing calls as an enhanced metafile (EMF) held in one growing byte buffer. The
 * constructor writes the header with blank totals; each drawing call then appends a record, which
 * Begin opens and End pads, measures and counts. Pens, brushes and fonts are known by handle
 * numbers that are handed out here and reused after deletion. Finish adds the end record, fills in
 * the header's totals and closes the recording, after which Begin raises an exception. Coordinates
 * and modes are written as given, without being drawn or checked.
 */
#include "gdi/KDNEmfCanvas.h"

#include <algorithm>
#include <cstring>

#include "foundation/KDNByteOrder.h"
#include "gdi/KDNDIBitmap.h"
#include "gdi/KDNEmfReader.h"
#include "rtl/Exception.h"

namespace kdn {

namespace {
// Adds up from type and size (8 bytes), two rectangles (32) and seventeen 32-bit fields (68).
// Finish depends on this layout for its fixed offsets.
constexpr size_t kHeaderSize = 108;
}

// Sizes below 1 become 1 and a resolution of zero or less becomes 96, so the divisions below have
// a usable divisor.
TKDNEmfCanvas::TKDNEmfCanvas(Integer AWidth, Integer AHeight, Integer ADpi)
    : FWidth(std::max<Integer>(AWidth, 1)), FHeight(std::max<Integer>(AHeight, 1)), FDpi(ADpi > 0 ? ADpi : 96) {
  // The header is completed by Finish; the reference device is the picture itself.
  Begin(EMR_HEADER);
  // The bounds are in pixels and include the last one, hence the - 1. The frame that follows is in
  // hundredths of a millimetre: 96 pixels at 96 dpi give 2540.
  PutRect({0, 0, FWidth - 1, FHeight - 1});
  PutRect({0, 0, static_cast<int32_t>(int64_t(FWidth) * 2540 / FDpi),
           static_cast<int32_t>(int64_t(FHeight) * 2540 / FDpi)});
  Put32(KDNEmfSignature);
  Put32(0x10000);
  Put32(0);  // bytes
  Put32(0);  // records
  Put32(0);  // handles, reserved
  Put32(0);  // description
  Put32(0);
  Put32(0);  // palette entries
  PutS32(FWidth);
  PutS32(FHeight);
  // Whole millimetres, rounded by adding half the divisor: 96 pixels at 96 dpi give (24384 + 480)
  // / 960 = 25. The micrometre fields below hold the finer value, 25400.
  PutS32(static_cast<int32_t>((int64_t(FWidth) * 254 + FDpi * 5) / (FDpi * 10)));
  PutS32(static_cast<int32_t>((int64_t(FHeight) * 254 + FDpi * 5) / (FDpi * 10)));
  Put32(0);  // no pixel format
  Put32(0);
  Put32(0);  // no OpenGL
  PutS32(static_cast<int32_t>(int64_t(FWidth) * 25400 / FDpi));
  PutS32(static_cast<int32_t>(int64_t(FHeight) * 25400 / FDpi));
  End();
}

// Opens a record with its type and a blank size. There is one FRecordStart, so records cannot be
// nested: each Begin needs its End before the next Begin.
void TKDNEmfCanvas::Begin(uint32_t AType) {
  if (FFinished) throw Exception(std::string("The metafile recording is finished"));
  FRecordStart = FBytes.size();
  Put32(AType);
  Put32(0);
}

void TKDNEmfCanvas::End() {
  while (FBytes.size() % 4) FBytes.push_back(0);
  // The size covers the whole record, with type, size field and padding, and is written low byte
  // first. A MoveTo record has 8 + 8 = 16 bytes.
  const uint32_t size = static_cast<uint32_t>(FBytes.size() - FRecordStart);
  for (int i = 0; i < 4; ++i) FBytes[FRecordStart + 4 + i] = uint8_t(size >> (8 * i));
  ++FRecords;
}

void TKDNEmfCanvas::Put32(uint32_t AValue) {
  Append32(FBytes, AValue);
}

void TKDNEmfCanvas::PutF(float AValue) {
  uint32_t u;
  // Copies the float's bits unchanged; a cast to an integer would store its rounded value instead.
  std::memcpy(&u, &AValue, 4);
  Put32(u);
}

void TKDNEmfCanvas::PutRect(const TKDNRectI &R) {
  for (int32_t v : {R.Left, R.Top, R.Right, R.Bottom}) PutS32(v);
}

void TKDNEmfCanvas::PutXForm(const TKDNXForm &X) {
  for (float v : {X.eM11, X.eM12, X.eM21, X.eM22, X.eDx, X.eDy}) PutF(v);
}

void TKDNEmfCanvas::Simple(uint32_t AType, std::initializer_list<int32_t> AValues) {
  Begin(AType);
  for (int32_t v : AValues) PutS32(v);
  End();
}

// Can be called again: later calls return the same bytes without adding another end record.
TBytes TKDNEmfCanvas::Finish() {
  if (FFinished) return FBytes;
  // No palette entries, their offset, and the record's own size of 20 bytes repeated as its last
  // field. It must come before the totals are set, since they include it.
  Simple(EMR_EOF, {0, 16, 20});
  FFinished = true;
  auto set = [this](size_t AOffset, uint32_t AValue) {
    for (int i = 0; i < 4; ++i) FBytes[AOffset + i] = uint8_t(AValue >> (8 * i));
  };
  set(48, static_cast<uint32_t>(FBytes.size()));
  set(52, FRecords);
  set(56, std::min<uint32_t>(FMaxHandle + 1, 0xFFFF));
  static_assert(kHeaderSize == 108);
  return FBytes;
}

void TKDNEmfCanvas::AppendRecords(const TBytes &AMetafile) {
  TKDNEmfReader reader(AMetafile.data(), AMetafile.size());
  // Copied records keep their handle numbers, so the counter for fresh ones moves past them. With
  // 5 handles in the source and a counter at 1, it becomes 5 and the highest handle 4.
  FNextHandle = std::max<uint32_t>(FNextHandle, std::max<uint32_t>(reader.Handles(), 1));
  if (FNextHandle > 1) FMaxHandle = std::max(FMaxHandle, FNextHandle - 1);
  TKDNEmfRecord r;
  while (reader.Next(r)) {
    // The end record is left out because Finish writes the one that closes this recording.
    if (r.Type == EMR_EOF) break;
    // A finished recording takes no more records; this path bypasses Begin, so it stops quietly
    // instead of raising.
    if (FFinished) break;
    FBytes.insert(FBytes.end(), r.Data, r.Data + r.Size);
    ++FRecords;
  }
}

// ABody is what follows the type and size, which are added here; a body of uneven length is padded
// by End.
void TKDNEmfCanvas::RawRecord(uint32_t AType, const TBytes &ABody) {
  Begin(AType);
  FBytes.insert(FBytes.end(), ABody.begin(), ABody.end());
  End();
}

void TKDNEmfCanvas::SetMapMode(int32_t AMode) {
  Simple(EMR_SETMAPMODE, {AMode});
}
void TKDNEmfCanvas::SetWindowOrg(int32_t AX, int32_t AY) {
  Simple(EMR_SETWINDOWORGEX, {AX, AY});
}
void TKDNEmfCanvas::SetWindowExt(int32_t ACx, int32_t ACy) {
  Simple(EMR_SETWINDOWEXTEX, {ACx, ACy});
}
void TKDNEmfCanvas::SetViewportOrg(int32_t AX, int32_t AY) {
  Simple(EMR_SETVIEWPORTORGEX, {AX, AY});
}
// Extents take effect in the isotropic and anisotropic mapping modes. In the isotropic one, the
// window extent has to be recorded before this.
void TKDNEmfCanvas::SetViewportExt(int32_t ACx, int32_t ACy) {
  Simple(EMR_SETVIEWPORTEXTEX, {ACx, ACy});
}

void TKDNEmfCanvas::SetWorldTransform(const TKDNXForm &AXForm) {
  Begin(EMR_SETWORLDTRANSFORM);
  PutXForm(AXForm);
  End();
}

void TKDNEmfCanvas::ModifyWorldTransform(const TKDNXForm &AXForm, uint32_t AMode) {
  Begin(EMR_MODIFYWORLDTRANSFORM);
  PutXForm(AXForm);
  Put32(AMode);
  End();
}

void TKDNEmfCanvas::SaveDC() {
  Simple(EMR_SAVEDC, {});
}
// A negative value counts back from the latest saved state, so -1 undoes the last SaveDC.
void TKDNEmfCanvas::RestoreDC(int32_t ARelative) {
  Simple(EMR_RESTOREDC, {ARelative});
}

// Takes the most recently freed number before a fresh one, which keeps the handle table small.
// After 1, 2 and 3 are created and 2 is deleted, the next object is 2 again. FMaxHandle does not
// go down, because the header needs the highest number used.
uint32_t TKDNEmfCanvas::NewHandle() {
  uint32_t h;
  if (!FFreeHandles.empty()) {
    h = FFreeHandles.back();
    FFreeHandles.pop_back();
  } else {
    h = FNextHandle++;
  }
  FMaxHandle = std::max(FMaxHandle, h);
  return h;
}

uint32_t TKDNEmfCanvas::CreatePen(uint32_t AStyle, int32_t AWidth, TKDNColorRef AColor) {
  const uint32_t h = NewHandle();
  // The width is stored as a point whose second coordinate is unused, hence the 0 before the
  // colour.
  Simple(EMR_CREATEPEN, {int32_t(h), int32_t(AStyle), AWidth, 0, int32_t(AColor)});
  return h;
}

uint32_t TKDNEmfCanvas::CreateBrush(uint32_t AStyle, TKDNColorRef AColor) {
  const uint32_t h = NewHandle();
  Simple(EMR_CREATEBRUSHINDIRECT, {int32_t(h), int32_t(AStyle), int32_t(AColor), 0});
  return h;
}

uint32_t TKDNEmfCanvas::CreateFont(const TKDNLogFont &F) {
  const uint32_t h = NewHandle();
  Begin(EMR_EXTCREATEFONTINDIRECTW);
  Put32(h);
  for (int32_t v : {F.Height, F.Width, F.Escapement, F.Orientation, F.Weight}) PutS32(v);
  // The three zeros are output precision, clipping precision and quality, all left at their
  // defaults.
  for (uint8_t b : {uint8_t(F.Italic), uint8_t(F.Underline), uint8_t(F.StrikeOut), F.CharSet, uint8_t(0), uint8_t(0),
                    uint8_t(0), F.PitchAndFamily})
    FBytes.push_back(b);
  for (size_t i = 0; i < 32; ++i) {
    // The name field has 32 characters of two bytes. Longer names are cut to 31 so that a
    // terminating zero remains, and shorter ones are filled up with zeros.
    const Char c = i < 31 && i < F.FaceName.size() ? F.FaceName[i] : Char(0);
    FBytes.push_back(uint8_t(c));
    FBytes.push_back(uint8_t(c >> 8));
  }
  End();
  return h;
}

void TKDNEmfCanvas::SelectObject(uint32_t AHandle) {
  Simple(EMR_SELECTOBJECT, {int32_t(AHandle)});
}

void TKDNEmfCanvas::DeleteObject(uint32_t AHandle) {
  Simple(EMR_DELETEOBJECT, {int32_t(AHandle)});
  // Handle 0 and numbers not handed out, such as stock objects, do not enter the free list.
  // Neither does a second deletion of the same handle, or two later objects would share one
  // number.
  if (AHandle && AHandle < FNextHandle &&
      std::find(FFreeHandles.begin(), FFreeHandles.end(), AHandle) == FFreeHandles.end())
    FFreeHandles.push_back(AHandle);
}

void TKDNEmfCanvas::SetTextColor(TKDNColorRef AColor) {
  Simple(EMR_SETTEXTCOLOR, {int32_t(AColor)});
}
void TKDNEmfCanvas::SetBkColor(TKDNColorRef AColor) {
  Simple(EMR_SETBKCOLOR, {int32_t(AColor)});
}
void TKDNEmfCanvas::SetBkMode(int32_t AMode) {
  Simple(EMR_SETBKMODE, {AMode});
}
void TKDNEmfCanvas::SetTextAlign(uint32_t AAlign) {
  Simple(EMR_SETTEXTALIGN, {int32_t(AAlign)});
}
void TKDNEmfCanvas::SetPolyFillMode(int32_t AMode) {
  Simple(EMR_SETPOLYFILLMODE, {AMode});
}
void TKDNEmfCanvas::SetArcDirection(int32_t ADirection) {
  Simple(EMR_SETARCDIRECTION, {ADirection});
}
void TKDNEmfCanvas::MoveTo(int32_t AX, int32_t AY) {
  Simple(EMR_MOVETOEX, {AX, AY});
}
void TKDNEmfCanvas::LineTo(int32_t AX, int32_t AY) {
  Simple(EMR_LINETO, {AX, AY});
}

void TKDNEmfCanvas::Points(uint32_t AType, const std::vector<TKDNPointI> &APoints) {
  Begin(AType);
  TKDNRectI b{0, 0, -1, -1};
  // Starts the bounds at the first point so that the origin is not drawn in. Without points they
  // stay at right and bottom -1, an empty rectangle. For curves the control points count too, and
  // pen width is not added.
  if (!APoints.empty()) b = {APoints[0].X, APoints[0].Y, APoints[0].X, APoints[0].Y};
  for (auto &p : APoints)
    b = {std::min(b.Left, p.X), std::min(b.Top, p.Y), std::max(b.Right, p.X), std::max(b.Bottom, p.Y)};
  PutRect(b);
  Put32(static_cast<uint32_t>(APoints.size()));
  for (auto &p : APoints) {
    PutS32(p.X);
    PutS32(p.Y);
  }
  End();
}

void TKDNEmfCanvas::Polyline(const std::vector<TKDNPointI> &APoints) {
  Points(EMR_POLYLINE, APoints);
}
void TKDNEmfCanvas::Polygon(const std::vector<TKDNPointI> &APoints) {
  Points(EMR_POLYGON, APoints);
}
void TKDNEmfCanvas::PolyBezier(const std::vector<TKDNPointI> &APoints) {
  Points(EMR_POLYBEZIER, APoints);
}

// The format wants the number of figures, the total of points, each figure's count and then all
// points in one run, so the total is summed before anything is copied.
void TKDNEmfCanvas::PolyPolygon(const std::vector<std::vector<TKDNPointI>> &AFigures) {
  Begin(EMR_POLYPOLYGON);
  PutRect({0, 0, -1, -1});
  size_t total = 0;
  for (auto &f : AFigures) total += f.size();
  Put32(static_cast<uint32_t>(AFigures.size()));
  Put32(static_cast<uint32_t>(total));
  for (auto &f : AFigures) Put32(static_cast<uint32_t>(f.size()));
  for (auto &f : AFigures)
    for (auto &p : f) {
      PutS32(p.X);
      PutS32(p.Y);
    }
  End();
}

void TKDNEmfCanvas::Rectangle(const TKDNRectI &ABox) {
  Begin(EMR_RECTANGLE);
  PutRect(ABox);
  End();
}

void TKDNEmfCanvas::Ellipse(const TKDNRectI &ABox) {
  Begin(EMR_ELLIPSE);
  PutRect(ABox);
  End();
}

void TKDNEmfCanvas::RoundRect(const TKDNRectI &ABox, int32_t ACornerWidth, int32_t ACornerHeight) {
  Begin(EMR_ROUNDRECT);
  PutRect(ABox);
  PutS32(ACornerWidth);
  PutS32(ACornerHeight);
  End();
}

// Shared by the four arc shapes, whose records differ in type alone. The two points give
// directions from the box's centre and need not lie on the ellipse.
void TKDNEmfCanvas::BoxAndPoints(uint32_t AType, const TKDNRectI &ABox, TKDNPointI AStart, TKDNPointI AEnd) {
  Begin(AType);
  PutRect(ABox);
  for (int32_t v : {AStart.X, AStart.Y, AEnd.X, AEnd.Y}) PutS32(v);
  End();
}

void TKDNEmfCanvas::Arc(const TKDNRectI &B, TKDNPointI S, TKDNPointI E) {
  BoxAndPoints(EMR_ARC, B, S, E);
}
void TKDNEmfCanvas::ArcTo(const TKDNRectI &B, TKDNPointI S, TKDNPointI E) {
  BoxAndPoints(EMR_ARCTO, B, S, E);
}
void TKDNEmfCanvas::Chord(const TKDNRectI &B, TKDNPointI S, TKDNPointI E) {
  BoxAndPoints(EMR_CHORD, B, S, E);
}
void TKDNEmfCanvas::Pie(const TKDNRectI &B, TKDNPointI S, TKDNPointI E) {
  BoxAndPoints(EMR_PIE, B, S, E);
}

// Drawing recorded from here to EndPath builds the path instead of appearing; stroking or filling
// it comes after EndPath.
void TKDNEmfCanvas::BeginPath() {
  Simple(EMR_BEGINPATH, {});
}
void TKDNEmfCanvas::EndPath() {
  Simple(EMR_ENDPATH, {});
}
void TKDNEmfCanvas::CloseFigure() {
  Simple(EMR_CLOSEFIGURE, {});
}
void TKDNEmfCanvas::StrokePath() {
  Simple(EMR_STROKEPATH, {0, 0, -1, -1});
}
void TKDNEmfCanvas::FillPath() {
  Simple(EMR_FILLPATH, {0, 0, -1, -1});
}
void TKDNEmfCanvas::StrokeAndFillPath() {
  Simple(EMR_STROKEANDFILLPATH, {0, 0, -1, -1});
}

void TKDNEmfCanvas::TextOut(int32_t AX, int32_t AY, uint32_t AOptions, const TKDNRectI *ARect, StringView AText,
                            const std::vector<int32_t> &AAdvances) {
  const uint32_t n = static_cast<uint32_t>(AText.size());
  const bool adv = !AAdvances.empty();
  // The fixed fields take 76 bytes, so the string starts there. It is padded to four bytes: 3
  // characters take 6, rounded up to 8, and put the advances at 84.
  const uint32_t offString = 76, strBytes = (n * 2 + 3) / 4 * 4;
  Begin(EMR_EXTTEXTOUTW);
  // Bounds are not computed: left at "none".
  PutRect({0, 0, -1, -1});
  Put32(1);  // compatible graphics mode
  PutF(0);
  PutF(0);
  PutS32(AX);
  PutS32(AY);
  Put32(n);
  Put32(n ? offString : 0);
  Put32(AOptions);
  PutRect(ARect ? *ARect : TKDNRectI{0, 0, -1, -1});
  // An offset of 0 says that there are no advances.
  Put32(adv && n ? offString + strBytes : 0);
  for (Char c : AText) {
    FBytes.push_back(uint8_t(c));
    FBytes.push_back(uint8_t(c >> 8));
  }
  while ((FBytes.size() - FRecordStart) % 4) FBytes.push_back(0);
  if (adv && n)
    for (uint32_t i = 0; i < n; ++i) PutS32(i < AAdvances.size() ? AAdvances[i] : 0);
  End();
}

void TKDNEmfCanvas::DrawBitmap(const TKDNRectI &ADest, const TKDNDIBitmap &ABitmap) {
  const int32_t w = ABitmap.Width(), h = ABitmap.Height();
  // An empty bitmap leaves no record at all.
  if (w <= 0 || h <= 0) return;
  const uint32_t stride = (uint32_t(w) * 3 + 3) / 4 * 4, bits = stride * uint32_t(h);
  Begin(EMR_STRETCHDIBITS);
  PutRect(ADest);
  PutS32(ADest.Left);
  PutS32(ADest.Top);
  PutS32(0);
  PutS32(0);
  PutS32(w);
  PutS32(h);
  // The fixed fields end at byte 80, where the 40-byte bitmap header starts; the pixels follow at
  // 120.
  Put32(80);  // bitmap information
  Put32(40);
  Put32(120);  // bits
  Put32(bits);
  Put32(0);         // RGB colours
  Put32(0xCC0020);  // source copy
  PutS32(ADest.Right - ADest.Left);
  PutS32(ADest.Bottom - ADest.Top);
  // A 24-bit bottom-up device-independent bitmap.
  for (int32_t v : {40, w, h}) PutS32(v);
  Put32(1 | (24 << 16));
  // The six remaining header fields are zero except the second, the image size in bytes.
  for (int i = 0; i < 6; ++i) Put32(i == 1 ? bits : 0);
  // A positive height means that the last row comes first. Pixel returns red in the lowest byte,
  // so the shifts write blue, green, red. A width of 5 gives 15 bytes and one of padding.
  for (int32_t y = h - 1; y >= 0; --y) {
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t c = static_cast<uint32_t>(ABitmap.Pixel(x, y));
      FBytes.push_back(uint8_t(c >> 16));
      FBytes.push_back(uint8_t(c >> 8));
      FBytes.push_back(uint8_t(c));
    }
    for (uint32_t p = uint32_t(w) * 3; p < stride; ++p) FBytes.push_back(0);
  }
  End();
}

void TKDNEmfCanvas::IntersectClipRect(const TKDNRectI &ARect) {
  Begin(EMR_INTERSECTCLIPRECT);
  PutRect(ARect);
  End();
}

void TKDNEmfCanvas::Comment(const uint8_t *AData, size_t ASize) {
  Begin(EMR_GDICOMMENT);
  // Holds the data length without padding: 5 bytes of data make a 20-byte record, yet this field
  // says 5.
  Put32(static_cast<uint32_t>(ASize));
  if (ASize) FBytes.insert(FBytes.end(), AData, AData + ASize);
  End();
}

}  // namespace kdn
