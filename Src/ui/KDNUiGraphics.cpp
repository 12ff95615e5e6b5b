/*
 * Keeps a bitmap's pixels in FDib and lays a Cairo surface, context and canvas over that same
 * memory when they are asked for. Whatever replaces FDib or its format calls Release first,
 * because the surface points into the old rows. Direct reads of the rows flush the surface
 * beforehand, and Handle marks it dirty afterwards, so drawing and row access can alternate.
 * Loading and saving go through whole byte arrays in memory, and the image list stores 32-bit
 * bitmaps that it draws by index.
 */
#include "ui/KDNUiGraphics.h"

#include <cairo.h>

#include <cstring>
#include <utility>

#include "gdi/KDNBitmapLinux.h"
#include "gdi/KDNImageCodecs.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"

namespace kdn {

namespace {

// Takes what lies between the stream's position and its end; a position at or past the end gives
// an empty array.
TBytes ReadAll(TStream &AStream) {
  TBytes bytes(static_cast<size_t>(std::max<Int64>(0, AStream.Size() - AStream.Position())));
  if (!bytes.empty()) AStream.ReadBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  return bytes;
}

// Low byte first, as BMP files need: 0x1234 is written as 34 12.
void PutU16(TBytes &AOut, uint32_t AValue) {
  AOut.push_back(uint8_t(AValue));
  AOut.push_back(uint8_t(AValue >> 8));
}
void PutU32(TBytes &AOut, uint32_t AValue) {
  PutU16(AOut, AValue & 0xFFFF);
  PutU16(AOut, AValue >> 16);
}

}  // namespace

// ---- TBitmap ----

TBitmap::TBitmap() : FDib(0, 0, pf32bit) {}

TBitmap::~TBitmap() {
  Release();
}

// Goes from the user to the used: the canvas holds the context, which draws on the surface, which
// points into FDib. A TCanvas or surface pointer obtained earlier is invalid after this, so
// callers must ask Canvas or Handle again.
void TBitmap::Release() {
  FCanvas.reset();
  if (FContext) cairo_destroy(FContext);
  if (FSurface) cairo_surface_destroy(FSurface);
  FContext = nullptr;
  FSurface = nullptr;
}

// Builds a second bitmap of the same format and copies the shared top-left part by bytes. From 4x4
// to 6x2 at 32 bits, two rows of 16 bytes are copied. An unchanged size returns early and keeps
// the canvas alive.
void TBitmap::SetSize(Integer AWidth, Integer AHeight) {
  if (AWidth == Width() && AHeight == Height()) return;
  Release();
  TKDNDIBitmap sized(AWidth, AHeight, PixelFormat());
  sized.Palette() = FDib.Palette();
  const Integer rows = std::min(AHeight, Height());
  const Integer bytes = std::min(sized.ScanLineSize(), FDib.ScanLineSize());
  for (Integer y = 0; y < rows; ++y) std::memcpy(sized.ScanLine(y), FDib.ScanLine(y), static_cast<size_t>(bytes));
  if (FDib.TransparentMode() == tmFixed) sized.SetTransparentColor(FDib.TransparentColor());
  FDib = std::move(sized);
}

void TBitmap::SetPixelFormat(TPixelFormat AValue) {
  if (AValue == pfDevice || AValue == pfCustom) AValue = pf32bit;
  // Canvas calls this each time, so returning before Release is what keeps its existing canvas and
  // context valid.
  if (AValue == PixelFormat()) return;
  Release();
  FDib.SetPixelFormat(AValue);
}

uint8_t *TBitmap::ScanLine(Integer ARow) {
  if (ARow < 0 || ARow >= Height()) throw Exception(String(u"Scan line index out of range"));
  // Drawing that Cairo still holds back must reach the rows before the caller reads or writes
  // them.
  if (FSurface) cairo_surface_flush(FSurface);
  return FDib.ScanLine(ARow);
}

cairo_surface_t *TBitmap::Handle() {
  if (PixelFormat() != pf32bit || Empty()) return nullptr;
  if (!FSurface) {
    // The surface uses FDib's rows in place, without a copy, so it must not outlive them.
    FSurface = cairo_image_surface_create_for_data(FDib.ScanLine(0), CAIRO_FORMAT_ARGB32, Width(), Height(),
                                                   FDib.ScanLineSize());
  } else {
    // The rows may have been written through ScanLine since.
    cairo_surface_mark_dirty(FSurface);
  }
  return FSurface;
}

TCanvas *TBitmap::Canvas() {
  // Converts other depths first, since Handle gives a surface only for 32 bits. The canvas of an
  // empty bitmap gets no context, and its drawing calls then do nothing. The bitmap owns the
  // returned canvas.
  SetPixelFormat(pf32bit);
  if (!FCanvas) FCanvas = std::make_unique<TCanvas>();
  if (cairo_surface_t *s = Handle()) {
    if (!FContext) FContext = cairo_create(s);
    FCanvas->SetHandle(FContext);
  } else {
    FCanvas->SetHandle(nullptr);
  }
  return FCanvas.get();
}

void TBitmap::SetImage(const TKDNRasterImage &AImage) {
  Release();
  TKDNDIBitmap dib(AImage.Width, AImage.Height, pf32bit);
  for (int y = 0; y < AImage.Height; ++y)
    std::memcpy(dib.ScanLine(y), AImage.Pixels.data() + size_t(y) * AImage.Width, 4 * size_t(AImage.Width));
  FDib = std::move(dib);
}

void TBitmap::SetImage(TKDNRasterImage &&AImage) {
  Release();
  FDib = TKDNDIBitmap::Adopt32(AImage.Width, AImage.Height, std::move(AImage.Pixels));
  // The pixels have been moved out, so the image is reset; its width and height would otherwise
  // describe pixels it no longer holds.
  AImage = TKDNRasterImage();
}

// 32-bit rows are copied as they are, alpha included. Other depths go pixel by pixel through the
// colour value, whose low byte is red. An empty bitmap gives an empty image.
TKDNRasterImage TBitmap::ToImage() const {
  TKDNRasterImage img;
  if (Empty()) return img;
  img.Resize(Width(), Height());
  if (FSurface) cairo_surface_flush(FSurface);
  if (PixelFormat() == pf32bit) {
    for (int y = 0; y < Height(); ++y)
      std::memcpy(img.Pixels.data() + size_t(y) * Width(), FDib.ScanLine(y), 4 * size_t(Width()));
  } else {
    for (int y = 0; y < Height(); ++y)
      for (int x = 0; x < Width(); ++x) {
        const Integer c = FDib.Pixel(x, y);
        img.Pixels[size_t(y) * Width() + x] = KDNPackPixel(uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16));
      }
  }
  return img;
}

void TBitmap::LoadFromStream(TStream *AStream) {
  const TBytes bytes = ReadAll(*AStream);
  // Decoding finishes before SetImage starts, so a decoder that raises leaves the bitmap
  // unchanged.
  SetImage(KDNDecodeBMP(bytes.data(), bytes.size()));
}

// A BMP file of the bitmap's own depth: palette formats with their colours, 16-bit with the
// 5-6-5 masks, 32-bit with its alpha.
void TBitmap::SaveToStream(TStream *AStream) {
  if (FSurface) cairo_surface_flush(FSurface);
  const TPixelFormat format = PixelFormat();
  // Uncompressed 16-bit BMP data means 5-5-5, so a 15-bit bitmap is declared as 16 bits without
  // masks, and only pf16bit needs them.
  const int bits = format == pf15bit ? 16 : TKDNDIBitmap::BitsPerPixel(format);
  const bool masks = format == pf16bit;
  const uint32_t colours = static_cast<uint32_t>(FDib.Palette().size());
  // Also the offset of the first pixel byte: with 256 palette colours and no masks it is 14 + 40 +
  // 1024 = 1078.
  const uint32_t header = 14 + 40 + (masks ? 12 : 0) + colours * 4;
  const uint32_t image = static_cast<uint32_t>(FDib.ScanLineSize()) * static_cast<uint32_t>(Height());
  TBytes out;
  out.reserve(header + image);
  out.push_back('B');
  out.push_back('M');
  PutU32(out, header + image);
  PutU32(out, 0);
  PutU32(out, header);
  PutU32(out, 40);
  PutU32(out, static_cast<uint32_t>(Width()));
  PutU32(out, static_cast<uint32_t>(Height()));  // positive: rows bottom-up
  PutU16(out, 1);
  PutU16(out, static_cast<uint32_t>(bits));
  PutU32(out, masks ? 3 : 0);
  PutU32(out, image);
  PutU32(out, 3780);  // 96 pixels per inch
  PutU32(out, 3780);
  PutU32(out, colours);
  PutU32(out, 0);
  if (masks) {
    PutU32(out, 0xF800);
    PutU32(out, 0x07E0);
    PutU32(out, 0x001F);
  }
  for (const TKDNPaletteEntry &e : FDib.Palette()) {
    out.push_back(e.Blue);
    out.push_back(e.Green);
    out.push_back(e.Red);
    out.push_back(0);
  }
  // The positive height in the header promises the bottom row first, while ScanLine counts from
  // the top.
  for (Integer y = Height() - 1; y >= 0; --y) {
    const uint8_t *row = FDib.ScanLine(y);
    out.insert(out.end(), row, row + FDib.ScanLineSize());
  }
  AStream->WriteBuffer(out);
}

// Self-assignment must return before Release, which would invalidate the canvas for nothing. The
// source is flushed so that its latest drawing is included.
void TBitmap::Assign(const TBitmap *ASource) {
  if (ASource == this) return;
  Release();
  if (!ASource) {
    FDib = TKDNDIBitmap(0, 0, pf32bit);
    return;
  }
  if (ASource->FSurface) cairo_surface_flush(ASource->FSurface);
  FDib = ASource->FDib;
  FTransparent = ASource->FTransparent;
}

void KDNLoadPicture(TBitmap &ABitmap, TStream &AStream, TKDNPictureType AType) {
  const TBytes bytes = ReadAll(AStream);
  // The type is checked from the bytes before decoding, so a mismatch raises with the bitmap
  // untouched, though the stream has already been read.
  if (KDNRasterTypeFromBytes(bytes.data(), bytes.size()) != AType)
    throw Exception(String(u"The picture is not of the expected format"));
  switch (AType) {
    case aptBMP:
      ABitmap.SetImage(KDNDecodeBMP(bytes.data(), bytes.size()));
      break;
    case aptJPG:
      ABitmap.SetImage(KDNDecodeJPEG(bytes.data(), bytes.size()));
      break;
    case aptPNG:
      ABitmap.SetImage(KDNDecodePNG(bytes.data(), bytes.size()));
      break;
    case aptGIF:
      ABitmap.SetImage(KDNDecodeGIF(bytes.data(), bytes.size()));
      break;
    case aptTIF:
      ABitmap.SetImage(KDNDecodeTIFF(bytes.data(), bytes.size()));
      break;
    default:
      throw Exception(String(u"The picture is not of the expected format"));
  }
}

void KDNSavePicture(TBitmap &ABitmap, TStream &AStream, TKDNPictureType AType) {
  TBytes bytes;
  if (AType == aptJPG)
    bytes = KDNEncodeJPEG(ABitmap.ToImage());
  else if (AType == aptPNG)
    bytes = KDNEncodePNG(ABitmap.ToImage());
  else
    return;
  // The file is encoded completely in memory first, so an encoder that raises writes nothing to
  // the stream.
  AStream.WriteBuffer(bytes);
}

// ---- TImageList ----

Integer TImageList::Add(const TBitmap *ABitmap) {
  auto image = std::make_unique<TBitmap>();
  // A new bitmap has 32 bits and its pixels start transparent. In a 16x16 list, a 24x10 picture
  // loses its right 8 columns and leaves rows 10 to 15 transparent. A null bitmap still adds a
  // blank picture and takes an index.
  image->SetSize(FWidth, FHeight);
  if (ABitmap) {
    // Drawing needs 32 bits, and the conversion is made on a copy so that the caller's bitmap
    // keeps its depth.
    TBitmap copy;
    copy.Assign(ABitmap);
    copy.SetPixelFormat(pf32bit);
    image->Canvas()->Draw(0, 0, &copy);
  }
  FImages.push_back(std::move(image));
  return Count() - 1;
}

bool TImageList::GetBitmap(Integer AIndex, TBitmap *ABitmap) const {
  if (AIndex < 0 || AIndex >= Count() || !ABitmap) return false;
  ABitmap->Assign(FImages[static_cast<size_t>(AIndex)].get());
  return true;
}

void TImageList::Draw(TCanvas *ACanvas, Integer AX, Integer AY, Integer AIndex) const {
  if (AIndex < 0 || AIndex >= Count() || !ACanvas) return;
  // The list keeps ownership of the picture; drawing only borrows its surface, which is created on
  // first use.
  ACanvas->Draw(AX, AY, FImages[static_cast<size_t>(AIndex)].get());
}

}  // namespace kdn
