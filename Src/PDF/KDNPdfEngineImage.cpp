// Images, forms and the document's registry of XObjects.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "PDF/KDNPdfEngine.h"
#include "foundation/KDNFramework.h"
#include "foundation/KDNZlibPas5.h"
#include "gdi/KDNDIBitmap.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace {

// Indexed by a half byte, 0 to 15, in TPdfPaletteText.
const char HexDigits[] = "0123456789ABCDEF";

// The palette of an indexed image: written as hexadecimal and, in an encrypted file, encrypted
// like every other string of the image's dictionary.
class TPdfPaletteText : public TPdfRawText {
 public:
  explicit TPdfPaletteText(std::string ARgb) : TPdfRawText(std::move(ARgb)) {}
  void InternalWriteTo(TPdfWrite &W) override {
    // Works on a copy: FValue keeps the plain colours, so encryption never changes the object
    // itself.
    std::string bytes = FValue;
    TPdfEncryption *enc = W.Doc() ? W.Doc()->Encryption() : nullptr;
    if (enc && !bytes.empty()) enc->EncodeBuffer(bytes.data(), bytes.data(), bytes.size());
    std::string text = "<";
    // Three bytes become seven characters, six digits and a space, and the angle brackets add two:
    // a full palette of 768 bytes takes 768 / 3 * 7 + 2 = 1794.
    text.reserve(bytes.size() / 3 * 7 + 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
      auto c = static_cast<unsigned char>(bytes[i]);
      text += HexDigits[c >> 4];
      text += HexDigits[c & 15];
      // One space after each colour. Readers skip white space inside a hexadecimal string, so it
      // does not alter the value.
      if (i % 3 == 2) text += ' ';
    }
    text += '>';
    W.Add(text);
  }
};

// CRC-32C (Castagnoli), inverted before and after, continued from ACrc: the processor's
// instruction where there is one, else a table.
#if defined(__x86_64__)
__attribute__((target("sse4.2"))) uint32_t Crc32cHardware(uint32_t ACrc, const uint8_t *P, size_t N) {
  // The inversion is done in 32 bits and then widened, so the upper half of the accumulator starts
  // at zero.
  uint64_t c = ~ACrc;
  for (; N >= 8; N -= 8, P += 8) {
    uint64_t v;
    // Copied rather than read through a cast pointer, since P need not lie on an eight-byte
    // boundary.
    std::memcpy(&v, P, 8);
    c = __builtin_ia32_crc32di(c, v);
  }
  auto c32 = static_cast<uint32_t>(c);
  // The last 0 to 7 bytes go one at a time; a buffer shorter than eight bytes is handled here
  // alone.
  for (; N > 0; --N, ++P) c32 = __builtin_ia32_crc32qi(c32, *P);
  return ~c32;
}
#endif

uint32_t Crc32cSoftware(uint32_t ACrc, const uint8_t *P, size_t N) {
  // Built at the first call and kept. Entry i is the remainder of the single byte i, so that the
  // loop below can take a whole byte in one step.
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      // The polynomial in its bit-reversed form, matching the shift to the right. It must stay the
      // one the processor's instruction has built in, or the two ways would give different hashes.
      for (int k = 0; k < 8; ++k) c = c & 1 ? (c >> 1) ^ 0x82F63B78u : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t c = ~ACrc;
  for (size_t i = 0; i < N; ++i) c = table[(c ^ P[i]) & 255] ^ (c >> 8);
  return ~c;
}

uint32_t Crc32c(uint32_t ACrc, const uint8_t *P, size_t N) {
#if defined(__x86_64__)
  // The processor is asked once; later calls only test the stored answer.
  static const bool hardware = __builtin_cpu_supports("sse4.2");
  if (hardware) return Crc32cHardware(ACrc, P, N);
#endif
  return Crc32cSoftware(ACrc, P, N);
}

// Folds one block into the four words of H. c0 and c1 run on as checksums of the same bytes from
// different starting values, while c2 and c3 add up their state after each call. The result
// therefore depends on how the bytes are cut into calls: two hashes can only match if both were
// fed in the same portions, here one row a call.
void HashImageBytes(THash128Rec &H, const uint8_t *P, size_t N) {
  H.c0 = Crc32c(H.c0, P, N);
  H.c1 = Crc32c(H.c1, P, N);
  H.c2 += H.c0;
  H.c3 += H.c1;
}

// The rows of a platform bitmap in straight colour, converted one at a time into a row of its
// own: a bitmap without readable rows reads as rows of zeros, as its copy would.
class TBitmapRows {
 public:
  explicit TBitmapRows(TKDNBitmap &ABitmap)
      : FBitmap(ABitmap), FWidth(std::max<Integer>(ABitmap.PixWidth(), 0)), FRow(size_t(FWidth) * 4) {}
  // An empty bitmap is never opened. On false, Row still works and gives zeros, so callers may
  // ignore the result.
  bool Begin() {
    FOpen = FWidth > 0 && FBitmap.PixHeight() > 0 && FBitmap.BeginScanlines();
    return FOpen;
  }
  // Closes only what Begin really opened, and a second call does nothing.
  void End() {
    if (FOpen) FBitmap.EndScanlines();
    FOpen = false;
  }
  // The pointer leads either into the bitmap or into FRow, which the next converted row
  // overwrites. Use a row before asking for another one, and before End.
  const uint8_t *Row(int Y) {
    // The zeros include the alpha byte, so a bitmap that cannot be read counts as wholly
    // see-through.
    if (!FOpen) return FRow.data();
    const auto *in = static_cast<const uint8_t *>(FBitmap.GetScanline(Y));
    // An opaque row's words are its straight colours already: read where it lies.
    bool opaque = true;
    // Alpha is the fourth byte of each pixel. The scan ends at the first one below 255, so only
    // rows that need it pay for a conversion.
    for (size_t at = 3; at < FRow.size() && opaque; at += 4) opaque = in[at] == 255;
    if (opaque) return in;
    TKDNDIBitmap::StraightRow(in, FRow.data(), FWidth);
    return FRow.data();
  }

 private:
  TKDNBitmap &FBitmap;
  Integer FWidth;
  std::vector<uint8_t> FRow;
  bool FOpen = false;
};

}  // namespace

// With ASoftware the table is used even where the processor has the instruction, which lets the
// two ways be compared on one machine.
uint32_t PdfCrc32c(uint32_t ACrc, const uint8_t *P, size_t N, bool ASoftware) {
  return ASoftware ? Crc32cSoftware(ACrc, P, N) : Crc32c(ACrc, P, N);
}

// ---- TPdfImage

TPdfImage::TPdfImage(TPdfDocument *aDoc, TKDNDIBitmap *aImage, bool DontAddToFXref)
    : TPdfXObject(aDoc, DontAddToFXref) {
  FromDIB(*aImage);
}

TPdfImage::TPdfImage(TPdfDocument *aDoc, TKDNBitmap *aImage, bool DontAddToFXref) : TPdfXObject(aDoc, DontAddToFXref) {
  // Written from the bitmap's rows: a copy of a large picture would cost its whole size again.
  fPixelWidth = std::max<Integer>(aImage->PixWidth(), 0);
  fPixelHeight = std::max<Integer>(aImage->PixHeight(), 0);
  FAttributes->AddItem("Type", "XObject");
  FAttributes->AddItem("Subtype", "Image");
  FDeflateLevel = PixelDeflateLevel;
  // Stays open for the whole constructor: the rows are read once for their alpha, up to twice for
  // the colours and once more for a mask.
  TBitmapRows rows(*aImage);
  rows.Begin();
  const TRows read = [&rows](int Y) { return rows.Row(Y); };
  // A picture with see-through pixels (a logo's PNG alpha, a GIF's transparent colour) keeps them:
  // its colours alone would show a black box where it is clear.
  bool seeThrough = false, partly = false;
  // Stops after the first row holding a partial alpha: partly implies seeThrough, so both answers
  // are known by then.
  for (int y = 0; y < fPixelHeight && !partly; ++y) {
    const uint8_t *p = read(y);
    for (Integer x = 0; x < fPixelWidth; ++x) {
      const uint8_t a = p[size_t(x) * 4 + 3];
      // Alpha 255 sets neither flag, 0 sets seeThrough alone, and a value between, such as 128,
      // sets both.
      seeThrough |= a != 255;
      partly |= a != 255 && a != 0;
    }
  }
  // PDF/A-1 forbids soft masks: there a partly clear picture is laid on white paper instead.
  if (seeThrough && (!aDoc || (partly && aDoc->PDFA1()))) {
    std::vector<uint8_t> onWhite(size_t(fPixelWidth) * 4);
    // Blends each component with white, adding 127 to round to the nearest. A component of 100 at
    // alpha 128 gives (12800 + 32385 + 127) / 255 = 177; alpha 0 gives 255 and alpha 255 leaves
    // the colour as it was. Every call reuses onWhite, so a row is good only until the next one is
    // asked for.
    const TRows white = [&read, &onWhite](int Y) {
      const uint8_t *p = read(Y);
      for (size_t i = 0; i < onWhite.size(); i += 4) {
        const unsigned a = p[i + 3];
        for (size_t k = 0; k < 3; ++k)
          onWhite[i + k] = static_cast<uint8_t>((p[i + k] * a + 255 * (255 - a) + 127) / 255);
        onWhite[i + 3] = 255;
      }
      return static_cast<const uint8_t *>(onWhite.data());
    };
    // FromFewColours returns false before it has written anything, so the true-colour way can
    // start on an untouched image.
    if (!FromFewColours(white, 4, false, 0)) FromTrueColour(white, 4, false, 0);
  } else {
    // Colours under hidden pixels are still counted and written; the mask alone decides what is
    // seen.
    if (!FromFewColours(read, 4, false, 0)) FromTrueColour(read, 4, false, 0);
    if (seeThrough) AddAlphaMask(read, partly);
  }
  // Not earlier: AddAlphaMask reads the rows once more.
  rows.End();
}

// Builds a second image of the same size from the alpha bytes and hangs it on this one. FDoc must
// be set, which the constructor ensures by laying a see-through picture without a document on
// white. The rows must still be open.
void TPdfImage::AddAlphaMask(const TRows &ARows, bool APartly) {
  // Pixels either shown or hidden make a stencil of one bit a pixel (/Mask, hidden = 1), which
  // every version of the format and PDF/A-1 know; degrees of opacity need a soft mask (/SMask,
  // 1.4).
  // raw new: the constructor is private; numbered at once, the mask is the document's table's
  auto *mask = new TPdfImage(FDoc, false);
  mask->FDeflateLevel = PixelDeflateLevel;
  mask->fPixelWidth = fPixelWidth;
  mask->fPixelHeight = fPixelHeight;
  mask->FAttributes->AddItem("Type", "XObject");
  mask->FAttributes->AddItem("Subtype", "Image");
  const size_t w = static_cast<size_t>(fPixelWidth);
  // A soft mask takes one byte a pixel, a stencil one bit with each row starting on a byte: a
  // width of 10 gives 10 bytes or (10 + 7) / 8 = 2.
  const size_t rowBytes = APartly ? w : (w + 7) / 8;
  std::vector<uint8_t> row(rowBytes);
  mask->BeginPixels(rowBytes * static_cast<size_t>(fPixelHeight));
  for (int y = 0; y < fPixelHeight; ++y) {
    const uint8_t *p = ARows(y);
    // The stencil only sets bits, so those of the row before have to be cleared first.
    std::fill(row.begin(), row.end(), uint8_t{0});
    for (size_t x = 0; x < w; ++x) {
      const uint8_t a = p[x * 4 + 3];
      // In the stencil the leftmost pixel is the highest bit: a hidden pixel at x = 10 sets 0x80
      // >> 2 = 0x20 in byte 1.
      if (APartly)
        row[x] = a;
      else if (a == 0)
        row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    mask->FWriter->Add(reinterpret_cast<const char *>(row.data()), rowBytes);
  }
  mask->EndPixels();
  mask->FAttributes->AddItem("Width", fPixelWidth);
  mask->FAttributes->AddItem("Height", fPixelHeight);
  if (APartly) {
    mask->FAttributes->AddItem("ColorSpace", "DeviceGray");
    mask->FAttributes->AddItem("BitsPerComponent", 8);
    FAttributes->AddItem("SMask", mask);
    FDoc->RaiseFileFormat(pdf14);
  } else {
    // A stencil has no ColorSpace entry, as the format does not allow one beside ImageMask.
    mask->FAttributes->AddItem("ImageMask", std::make_unique<TPdfBoolean>(true));
    mask->FAttributes->AddItem("BitsPerComponent", 1);
    FAttributes->AddItem("Mask", mask);
  }
}

TPdfImage::TPdfImage(TPdfDocument *aDoc, TKDNJpegPicture *aImage, bool DontAddToFXref)
    : TPdfXObject(aDoc, DontAddToFXref) {
  fPixelWidth = aImage->Width();
  fPixelHeight = aImage->Height();
  FAttributes->AddItem("Type", "XObject");
  FAttributes->AddItem("Subtype", "Image");
  // Declared outside the block below, because bytes may point to it until the data has been
  // written.
  TBytes reencoded;
  const TBytes *bytes = &aImage->Bytes();
  if (aDoc && aDoc->ForceJPEGCompression() != 0) {
    // The quality is set on a copy, so the caller's picture keeps its own.
    TKDNJpegPicture copy = *aImage;
    copy.SetCompressionQuality(aDoc->ForceJPEGCompression());
    reencoded = copy.Reencoded();
    bytes = &reencoded;
  }
  // A grey picture keeps its single component: read as RGB it would not decode.
  TBytesStream header(*bytes);
  Integer w = 0, h = 0, bpp = 0;
  // Eight bits a pixel means a single component. A header that cannot be read counts as colour.
  bool grey = ParseJpegHeader(header, w, h, bpp) && bpp == 8;
  FAttributes->AddItem("ColorSpace", grey ? "DeviceGray" : "DeviceRGB");
  // The data is compressed already. With this filter set, BeginPixels would not deflate it either.
  FFilter = "DCTDecode";
  FWriter->Save();
  FWriter->Add(reinterpret_cast<const char *>(bytes->data()), bytes->size());
  FAttributes->AddItem("Width", fPixelWidth);
  FAttributes->AddItem("Height", fPixelHeight);
  FAttributes->AddItem("BitsPerComponent", 8);
}

// ARawBytes is the size of all rows before compression. Past the test, whatever goes to FWriter
// runs through FPacker into FData until EndPixels is called. An 8 by 8 stencil is only 8 bytes and
// stays as it is. Every call needs its EndPixels, which copes with both cases.
void TPdfImage::BeginPixels(size_t ARawBytes) {
  // Pixels under 100 bytes are not deflated (the stream's own rule); a stream written at once
  // gives the same bytes as the stream deflated when the document is written.
  if (FFilter != "FlateDecode" || ARawBytes < 100) return;
  FWriter->Save();
  FPacker = std::make_unique<TCompressionStream>(clDefault, FData.get(), false);
  FWriter = std::make_unique<TPdfWrite>(FDoc, FPacker.get());
}

// The order matters: the writer is saved while the packer it writes to still exists, then the
// compression is finished, and only then is the packer dropped and a new writer set directly on
// FData.
void TPdfImage::EndPixels() {
  // BeginPixels chose not to deflate: the rows went straight to FData and FPacked must stay as it
  // is.
  if (!FPacker) return;
  FWriter->Save();
  static_cast<TCompressionStream *>(FPacker.get())->Finish();
  FPacker.reset();
  FWriter = std::make_unique<TPdfWrite>(FDoc, FData.get());
  FPacked = true;
}

// Writes the picture as palette indexes if it has at most 256 colours. On false neither the
// attributes nor the data have been touched, and the caller goes on with FromTrueColour. ARows is
// read twice from top to bottom and must give the same pixels both times. A fourth byte in a pixel
// is ignored.
bool TPdfImage::FromFewColours(const TRows &ARows, int ABytesPerPixel, bool AKeyed, Integer AKey) {
  // A small picture gains nothing worth a palette.
  if (static_cast<int64_t>(fPixelWidth) * fPixelHeight < MinIndexedPixels) return false;
  // Colours (0xRRGGBB) to their indexes through a small open-addressed table, found in a first
  // reading of the rows; the second writes the indexes row by row, so that no picture-sized
  // buffer of them is needed.
  constexpr size_t Slots = 1024;
  // Left unset on purpose: a key is read only where index holds 0 or more. With at most 256
  // colours in 1024 slots there is always a free one, so the search in slotOf must end.
  std::array<uint32_t, Slots> keys;
  std::array<int16_t, Slots> index;
  index.fill(-1);
  std::vector<uint32_t> colours;
  auto slotOf = [&](uint32_t c) {
    // The product wraps at 32 bits and its top ten bits, 0 to 1023, choose the first slot. Taken
    // slots with another colour are passed over, going round from the last to the first.
    size_t slot = (c * 2654435761u) >> 22;
    while (index[slot] >= 0 && keys[slot] != c) slot = (slot + 1) & (Slots - 1);
    return slot;
  };
  auto colourAt = [](const uint8_t *p) {
    return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
  };
  const size_t w = static_cast<size_t>(fPixelWidth);
  for (int y = 0; y < fPixelHeight; ++y) {
    const uint8_t *p = ARows(y);
    // No colour has its top byte set, so the first pixel of a row never equals this value and is
    // always looked up.
    uint32_t last = 0xFFFFFFFF;
    for (size_t x = 0; x < w; ++x, p += ABytesPerPixel) {
      const uint32_t c = colourAt(p);
      // Runs of one colour, common in drawings, skip the table.
      if (c == last) continue;
      last = c;
      const size_t slot = slotOf(c);
      if (index[slot] >= 0) continue;
      // The 257th colour ends the attempt, usually long before the whole picture has been read.
      if (colours.size() == 256) return false;
      keys[slot] = c;
      // Indexes follow the order of first appearance, which is also the order of the palette.
      index[slot] = static_cast<int16_t>(colours.size());
      colours.push_back(c);
    }
  }
  // As few bits an index as the colours need; each row starts on a byte.
  const int bits = colours.size() <= 2 ? 1 : colours.size() <= 4 ? 2 : colours.size() <= 16 ? 4 : 8;
  std::string rgb;
  rgb.reserve(colours.size() * 3);
  // Red, green, blue: each cast keeps the low byte, so 0x336699 is added as 33, 66, 99.
  for (uint32_t c : colours) {
    rgb += static_cast<char>(c >> 16);
    rgb += static_cast<char>(c >> 8);
    rgb += static_cast<char>(c);
  }
  auto cs = TPdfArray::CreateNames(nullptr, {"Indexed", "DeviceRGB"});
  // The format wants the highest index here, not the count: five colours give 4.
  cs->AddItem(std::make_unique<TPdfNumber>(static_cast<Integer>(colours.size()) - 1));
  cs->AddItem(std::make_unique<TPdfPaletteText>(std::move(rgb)));
  FAttributes->AddItem("ColorSpace", std::move(cs));
  // Rounded up to whole bytes: 9 pixels of 2 bits are 18 bits, and (18 + 7) / 8 = 3 bytes.
  const size_t rowBytes = (w * static_cast<size_t>(bits) + 7) / 8;
  std::vector<uint8_t> row(rowBytes);
  BeginPixels(rowBytes * static_cast<size_t>(fPixelHeight));
  for (int y = 0; y < fPixelHeight; ++y) {
    const uint8_t *p = ARows(y);
    std::fill(row.begin(), row.end(), uint8_t{0});
    uint32_t last = 0xFFFFFFFF;
    uint8_t lastIndex = 0;
    for (size_t x = 0; x < w; ++x, p += ABytesPerPixel) {
      const uint32_t c = colourAt(p);
      if (c != last) {
        last = c;
        // The first reading stored every colour, so slotOf always lands on a filled slot.
        lastIndex = static_cast<uint8_t>(index[slotOf(c)]);
      }
      if (bits == 8) {
        row[x] = lastIndex;
      } else {
        const size_t at = x * static_cast<size_t>(bits);
        // The leftmost pixel takes the highest bits. With 2 bits and x = 5, at is 10: byte 1,
        // shifted by 8 - 2 - 2 = 4, so index 3 becomes 0x30. The bits are only added, hence the
        // clearing of the row above.
        row[at / 8] |= static_cast<uint8_t>(lastIndex << (8 - bits - at % 8));
      }
    }
    FWriter->Add(reinterpret_cast<const char *>(row.data()), rowBytes);
  }
  EndPixels();
  // The key has red in its lowest byte, while the colours collected here have it on top, so it is
  // turned round before comparing.
  if (ABytesPerPixel == 3 && AKeyed) {
    // The colour key in index terms; a colour the picture does not have hides nothing.
    const uint32_t key = static_cast<uint32_t>(AKey & 255) << 16 | static_cast<uint32_t>((AKey >> 8) & 255) << 8 |
                         static_cast<uint32_t>((AKey >> 16) & 255);
    for (size_t i = 0; i < colours.size(); ++i)
      if (colours[i] == key) {
        const double k = static_cast<double>(i);
        // A mask by colour is a range from lowest to highest; both ends are the one index. Colours
        // are unique in the list, so this happens at most once.
        FAttributes->AddItem("Mask", TPdfArray::CreateReals(nullptr, {k, k}));
      }
  }
  FAttributes->AddItem("Width", fPixelWidth);
  FAttributes->AddItem("Height", fPixelHeight);
  FAttributes->AddItem("BitsPerComponent", bits);
  return true;
}

void TPdfImage::FromTrueColour(const TRows &ARows, int ABytesPerPixel, bool AKeyed, Integer AKey) {
  FAttributes->AddItem("ColorSpace", "DeviceRGB");
  // Multiplied as size_t: 30000 by 30000 pixels make 2.7 billion bytes, more than a 32-bit Integer
  // holds.
  BeginPixels(size_t{3} * static_cast<size_t>(fPixelWidth) * static_cast<size_t>(fPixelHeight));
  for (int y = 0; y < fPixelHeight; ++y) FWriter->AddRGB(ARows(y), ABytesPerPixel, fPixelWidth);
  EndPixels();
  if (ABytesPerPixel == 3 && AKeyed) {
    // The lowest byte of the key is red. Each component gets a range of one value: 0x00FF8000
    // gives 0 0 128 128 255 255.
    double r = AKey & 255, g = (AKey >> 8) & 255, b = (AKey >> 16) & 255;
    FAttributes->AddItem("Mask", TPdfArray::CreateReals(nullptr, {r, r, g, g, b, b}));
  }
  FAttributes->AddItem("Width", fPixelWidth);
  FAttributes->AddItem("Height", fPixelHeight);
  FAttributes->AddItem("BitsPerComponent", 8);
}

// Pictures of 1, 4 or 8 bits keep their palette; the rest is tried as few colours and then written
// as true colour. Conversions are made on a copy, so the caller's bitmap keeps its format.
void TPdfImage::FromDIB(TKDNDIBitmap &Source) {
  fPixelWidth = Source.Width();
  fPixelHeight = Source.Height();
  FAttributes->AddItem("Type", "XObject");
  FAttributes->AddItem("Subtype", "Image");
  FDeflateLevel = PixelDeflateLevel;
  int bits = TKDNDIBitmap::BitsPerPixel(Source.PixelFormat());
  std::unique_ptr<TKDNDIBitmap> copy;
  TKDNDIBitmap *B = &Source;
  if (bits != 1 && bits != 4 && bits != 8) {
    // Formats other than 24 and 32 bits, such as 16, are brought to 24, since the row readers
    // expect three or four bytes a pixel.
    if (bits != 24 && bits != 32) {
      copy = std::make_unique<TKDNDIBitmap>(Source);
      copy->SetPixelFormat(pf24bit);
      B = copy.get();
      bits = 24;
    }
    // A picture of few colours (a GIF, a drawing) takes a third of the bytes or less as indexes.
    const TRows rows = [B](int Y) { return static_cast<const uint8_t *>(B->ScanLine(Y)); };
    const bool keyed = B->TransparentMode() == tmFixed;
    if (!FromFewColours(rows, bits / 8, keyed, B->TransparentColor()))
      FromTrueColour(rows, bits / 8, keyed, B->TransparentColor());
    // Both ways have already added the size and the bits; falling through would add them again.
    return;
  } else {
    // Widened to 8 bits, so that each pixel is one index byte and the rows can be written
    // unchanged.
    if (bits != 8) {
      copy = std::make_unique<TKDNDIBitmap>(Source);
      copy->SetPixelFormat(pf8bit);
      B = copy.get();
    }
    TKDNPaletteEntry entries[256];
    // All 256 entries are needed, as 255 is declared as the highest index below. A shorter palette
    // is refused by throwing.
    if (B->GetPaletteEntries(0, 256, entries) < 256) throw EPdfInvalidValue(u"TPdfImage");
    std::string rgb;
    rgb.reserve(768);
    for (const auto &e : entries) {
      rgb += static_cast<char>(e.Red);
      rgb += static_cast<char>(e.Green);
      rgb += static_cast<char>(e.Blue);
    }
    auto cs = TPdfArray::CreateNames(nullptr, {"Indexed", "DeviceRGB"});
    cs->AddItem(std::make_unique<TPdfNumber>(255));
    cs->AddItem(std::make_unique<TPdfPaletteText>(std::move(rgb)));
    FAttributes->AddItem("ColorSpace", std::move(cs));
    BeginPixels(static_cast<size_t>(fPixelWidth) * static_cast<size_t>(fPixelHeight));
    // Only the pixels of a row are written, not the padding that brings it to a multiple of four
    // bytes: a width of 10 writes 10 bytes of 12.
    for (int y = 0; y < fPixelHeight; ++y)
      FWriter->Add(reinterpret_cast<const char *>(B->ScanLine(y)), static_cast<size_t>(fPixelWidth));
    EndPixels();
  }
  FAttributes->AddItem("Width", fPixelWidth);
  FAttributes->AddItem("Height", fPixelHeight);
  FAttributes->AddItem("BitsPerComponent", 8);
}

// Walks the segments from the start of the stream to the first frame header and takes size and
// component count from it. The stream is left wherever the search ended. On false, Width and
// Height may already have been overwritten.
bool ParseJpegHeader(TStream &AStream, Integer &Width, Integer &Height, Integer &BitsPerPixel) {
  AStream.SetPosition(0);
  Int64 size = AStream.Size();
  if (size < 9) return false;
  auto readByte = [&AStream]() -> int {
    uint8_t b;
    return AStream.Read(&b, 1) == 1 ? b : -1;
  };
  auto readWord = [&]() {
    // The high byte comes first in JPEG; the two declarations are evaluated in this order, so they
    // must not be swapped.
    int hi = readByte(), lo = readByte();
    return hi < 0 || lo < 0 ? -1 : (hi << 8) | lo;
  };
  if (readByte() != 0xFF || readByte() != 0xD8) return false;
  int c = readByte();
  // c holds the 0xFF that must open each marker; anything else ends the search with false.
  while (AStream.Position() < size - 8 && c == 0xFF) {
    int marker = readByte();
    if (marker >= 0xC0 && marker <= 0xC3) {
      // Skips the segment's length, two bytes, and the sample precision, one byte. Height is
      // stored before width. Three components then give 24 bits a pixel.
      AStream.Seek(3, soCurrent);
      Height = readWord();
      Width = readWord();
      int n = readByte();
      if (Height < 0 || Width < 0 || n < 0) return false;
      BitsPerPixel = 8 * n;
      return true;
    }
    // Extra 0xFF bytes may stand before a marker. For FF FF C0 the stream is put back onto C0 and
    // c stays 0xFF, so the next turn reads C0 as the marker.
    if (marker == 0xFF) {
      c = readByte();
      AStream.Seek(-1, soCurrent);
      c = 0xFF;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) {
      AStream.Seek(1, soCurrent);
      c = readByte();
      continue;
    }
    int len = readWord();
    // The length counts its own two bytes, so less than 2 is broken data; the -1 of a failed read
    // ends here too.
    if (len < 2) return false;
    // The two length bytes are read already: a length of 16 leaves 14 to skip.
    AStream.Seek(len - 2, soCurrent);
    c = readByte();
  }
  return false;
}

TPdfImage *TPdfImage::CreateJpegDirect(TPdfDocument *aDoc, TMemoryStream &aJpegFile, bool DontAddToFXref) {
  // raw new: the constructor is private; a self-numbered image is the table's, any other the caller's
  auto *img = new TPdfImage(aDoc, DontAddToFXref);
  Integer w = 0, h = 0, bpp = 0;
  // If the header cannot be read, the image is still returned, but without type, size or data, so
  // the result is never a null pointer to test for.
  if (ParseJpegHeader(aJpegFile, w, h, bpp)) {
    img->fPixelWidth = w;
    img->fPixelHeight = h;
    img->FAttributes->AddItem("Type", "XObject");
    img->FAttributes->AddItem("Subtype", "Image");
    img->FFilter = "DCTDecode";
    img->FWriter->Save();
    // The file is embedded byte for byte. It is taken from memory by its size, so the position
    // left by ParseJpegHeader does not matter.
    img->FWriter->Add(reinterpret_cast<const char *>(aJpegFile.Memory()), static_cast<size_t>(aJpegFile.Size()));
    img->FAttributes->AddItem("Width", w);
    img->FAttributes->AddItem("Height", h);
    if (bpp == 8)
      img->FAttributes->AddItem("ColorSpace", "DeviceGray");
    else if (bpp == 24)
      img->FAttributes->AddItem("ColorSpace", "DeviceRGB");
    img->FAttributes->AddItem("BitsPerComponent", 8);
  }
  return img;
}

TPdfImage *TPdfImage::CreateJpegDirect(TPdfDocument *aDoc, const String &aJpegFileName, bool DontAddToFXref) {
  TMemoryStream m;
  m.LoadFromFile(aJpegFileName);
  return CreateJpegDirect(aDoc, m, DontAddToFXref);
}

// ---- TPdfFormWithCanvas

TPdfFormWithCanvas::TPdfFormWithCanvas(TPdfDocument *aDoc, Integer W, Integer H) : TPdfXObject(aDoc, true) {
  FAttributes->SetObjectMgr(aDoc ? aDoc->Xref() : nullptr);
  FAttributes->AddItem("Type", "XObject");
  FAttributes->AddItem("Subtype", "Form");
  FAttributes->AddItem("BBox", std::make_unique<TPdfArray>(nullptr, std::initializer_list<Integer>{0, 0, W, H}));
  FAttributes->AddItem("Matrix", std::make_unique<TPdfRawText>("[1 0 0 1 0 0]"));
  // The dictionary belongs to the attributes from here on; res only points to it so that it can be
  // filled further. The same holds for FFontList, which the canvas receives below.
  auto *res = FAttributes->AddItem("Resources", std::make_unique<TPdfDictionary>(aDoc ? aDoc->Xref() : nullptr));
  FFontList = res->AddItem("Font", std::make_unique<TPdfDictionary>(aDoc ? aDoc->Xref() : nullptr));
  res->AddItem("ProcSet", TPdfArray::CreateNames(nullptr, {"PDF", "Text", "ImageC"}));
  // A page without a document, which serves only as the canvas's drawing target.
  FPage = std::make_unique<TPdfPage>(nullptr);
  FCanvas = std::make_unique<TPdfCanvas>(aDoc);
  FCanvas->BindForm(FPage.get(), FFontList, this);
}

TPdfFormWithCanvas::~TPdfFormWithCanvas() {
  CloseCanvas();
}

// The canvas is bound to the page and must go first. Calling this again does no harm, and the
// destructor relies on that when the canvas was closed before.
void TPdfFormWithCanvas::CloseCanvas() {
  FCanvas.reset();
  FPage.reset();
}

// ---- Registry

Integer TPdfDocument::RegisterXObject(TPdfObject *AObject, std::string_view AName) {
  if (!AObject) throw EPdfInvalidValue(u"RegisterXObject: no AObject");
  auto *x = dynamic_cast<TPdfXObject *>(AObject);
  if (!x || x->Attributes()->TypeOf() != "XObject") throw EPdfInvalidValue(u"RegisterXObject: no XObject");
  // Only an object without a number is entered here; one from the overloads below is in the table
  // already.
  if (x->ObjectType() == otDirectObject) FXref->AddObject(x);
  // A name marks an object registered earlier: it keeps that name and AName is ignored.
  if (x->Attributes()->ValueByName("Name")) return -1;
  if (GetXObject(AName)) throw EPdfInvalidValue(Format(u"RegisterXObject: dup name %s", {std::string(AName)}));
  // The position in the list is what FXObjectIndex stores, so entries must not be moved or removed
  // afterwards.
  Integer index = FXObjectList->AddItem(x);
  x->Attributes()->AddItem("Name", AName);
  FXObjectIndex.emplace(std::string(AName), index);
  auto *img = dynamic_cast<TPdfImage *>(x);
  // A zero hash means that none was set, and such an image can be found by name only. If the same
  // content is registered twice, emplace keeps the first name.
  if (img && !AName.empty() && !img->Hash().IsZero()) {
    const THash128Rec &h = img->Hash();
    FImageByContent.emplace(std::make_tuple(h.c0, h.c1, h.c2, h.c3, img->PixelWidth(), img->PixelHeight()),
                            std::string(AName));
  }
  return index;
}

Integer TPdfDocument::RegisterXObject(std::unique_ptr<TPdfXObject> AObject, std::string_view AName) {
  if (!AObject) throw EPdfInvalidValue(u"RegisterXObject: no AObject");
  // Checked before the table takes the object, so a refused one is freed with its pointer.
  if (AObject->Attributes()->TypeOf() != "XObject") throw EPdfInvalidValue(u"RegisterXObject: no XObject");
  return RegisterXObject(FXref->Add(std::move(AObject)), AName);
}

Integer TPdfDocument::AddXObject(std::string_view AName, std::unique_ptr<TPdfXObject> XObject) {
  // The document adopts the object: one it refuses is freed with the pointer.
  if (GetXObject(AName)) throw EPdfInvalidValue(Format(u"AddXObject: dup name %s", {std::string(AName)}));
  // Asks for a Subtype as well, which RegisterXObject does not.
  if (!XObject || XObject->Attributes()->TypeOf() != "XObject" || !XObject->Attributes()->ValueByName("Subtype"))
    throw EPdfInvalidValue(Format(u"AddXObject: invalid TPdfImage %s", {std::string(AName)}));
  return RegisterXObject(FXref->Add(std::move(XObject)), AName);
}

Integer TPdfDocument::AddXObject(std::string_view AName, TPdfXObject *XObject) {
  // A direct object handed over belongs to the document, refused or not; an indirect one is the
  // cross-reference table's already.
  if (!XObject || XObject->ObjectType() == otDirectObject)
    return AddXObject(AName, std::unique_ptr<TPdfXObject>(XObject));
  if (GetXObject(AName)) throw EPdfInvalidValue(Format(u"AddXObject: dup name %s", {std::string(AName)}));
  if (XObject->Attributes()->TypeOf() != "XObject" || !XObject->Attributes()->ValueByName("Subtype"))
    throw EPdfInvalidValue(Format(u"AddXObject: invalid TPdfImage %s", {std::string(AName)}));
  FXref->AddObject(XObject);
  return RegisterXObject(XObject, AName);
}

TPdfXObject *TPdfDocument::GetXObject(std::string_view AName) const {
  Integer i = GetXObjectIndex(AName);
  return i < 0 ? nullptr : dynamic_cast<TPdfXObject *>(FXObjectList->Items(i));
}

Integer TPdfDocument::GetXObjectIndex(std::string_view AName) const {
  auto found = FXObjectIndex.find(AName);
  return found == FXObjectIndex.end() ? -1 : found->second;
}

// An empty result means no match. The size is part of the key, so equal hashes with other
// dimensions stay apart.
std::string TPdfDocument::GetXObjectImageName(const THash128Rec &Hash, Integer Width, Integer Height) const {
  if (Hash.IsZero()) return std::string();
  auto found = FImageByContent.find(std::make_tuple(Hash.c0, Hash.c1, Hash.c2, Hash.c3, Width, Height));
  return found == FImageByContent.end() ? std::string() : found->second;
}

std::string TPdfDocument::CreateOrGetImage(TKDNBitmap *B, const TPdfBox *DrawAt, const TPdfBox *ClipRc) {
  if (!B) return std::string();
  // Re-encoding as JPEG needs the whole picture; otherwise the rows are read as they are written.
  if (fForceJPEGCompression != 0) {
    std::unique_ptr<TKDNDIBitmap> dib = TKDNDIBitmap::FromBitmap(*B);
    return CreateOrGetImage(dib.get(), DrawAt, ClipRc);
  }
  const Integer w = std::max<Integer>(B->PixWidth(), 0), h = std::max<Integer>(B->PixHeight(), 0);
  THash128Rec hash;
  std::string name;
  if (!fForceNoBitmapReuse) {
    // The hash of the 32-bit copy the other overload would make, so that both find one image (an
    // opaque one: a copy draws see-through pixels opaque).
    hash = {0, 0x5376F6B9u, 0x932688C1u, 0xBA0A537Du};
    TBitmapRows rows(*B);
    rows.Begin();
    bool seeThrough = false;
    // One call a row, as in the other overload; hashing the bitmap in one piece would give other
    // values for c2 and c3.
    for (int y = 0; y < h; ++y) {
      const uint8_t *row = rows.Row(y);
      for (size_t at = 3; at < size_t(w) * 4 && !seeThrough; at += 4) seeThrough = row[at] != 255;
      HashImageBytes(hash, row, size_t(w) * 4);
    }
    rows.End();
    // Its see-through pixels make it another image than the copy's, which draws them opaque.
    if (seeThrough) hash.c3 ^= 0x4D41534Bu;
    name = GetXObjectImageName(hash, w, h);
  }
  if (name.empty()) {
    // The number is the count of registered objects, which grows with each one, so the next
    // generated name differs.
    name = "KDNImg" + std::to_string(FXObjectList->ItemCount());
    auto made = std::make_unique<TPdfImage>(this, B, true);
    // Set before AddXObject, because the registry reads the hash at that moment to make the image
    // findable by content.
    made->SetHash(hash);
    AddXObject(name, std::move(made));
  }
  DrawImage(name, DrawAt, ClipRc);
  return name;
}

std::string TPdfDocument::CreateOrGetImage(TKDNDIBitmap *B, const TPdfBox *DrawAt, const TPdfBox *ClipRc) {
  if (!B) return std::string();
  Integer w = B->Width(), h = B->Height();
  THash128Rec hash;
  std::string name;
  if (!fForceNoBitmapReuse) {
    // This changes the caller's bitmap itself: the rows can only be hashed once their format has a
    // known pixel size.
    if (B->PixelFormat() == pfDevice || B->PixelFormat() == pfCustom) B->SetPixelFormat(pf24bit);
    int bits = TKDNDIBitmap::BitsPerPixel(B->PixelFormat());
    // Pixels of 15 bits occupy 16 in memory, and the row length has to follow that.
    if (bits == 15) bits = 16;
    hash = {0, 0x5376F6B9u, 0x932688C1u, 0xBA0A537Du};
    // The palette goes in first, so that pictures with the same indexes but other colours get
    // different hashes.
    if (bits <= 8) {
      TKDNPaletteEntry entries[256];
      int count = 1 << bits;
      if (B->GetPaletteEntries(0, count, entries) == count)
        HashImageBytes(hash, reinterpret_cast<const uint8_t *>(entries), sizeof(TKDNPaletteEntry) * count);
    }
    // Rows are hashed with their padding to four bytes: 10 pixels of 24 bits are 240 bits, (240 +
    // 31) / 32 = 8 words, 32 bytes. The 64-bit product keeps wide pictures from overflowing.
    size_t rowBytes = static_cast<size_t>(((int64_t(w) * bits + 31) / 32) * 4);
    for (int y = 0; y < h; ++y) HashImageBytes(hash, B->ScanLine(y), rowBytes);
    name = GetXObjectImageName(hash, w, h);
  }
  if (name.empty()) {
    name = "KDNImg" + std::to_string(FXObjectList->ItemCount());
    if (fForceJPEGCompression != 0) {
      TKDNJpegPicture jpeg;
      jpeg.SetCompressionQuality(fForceJPEGCompression);
      jpeg.Assign(*B);
      auto made = std::make_unique<TPdfImage>(this, &jpeg, true);
      made->SetHash(hash);
      RegisterXObject(std::move(made), name);
    } else {
      auto made = std::make_unique<TPdfImage>(this, B, true);
      made->SetHash(hash);
      AddXObject(name, std::move(made));
    }
  }
  DrawImage(name, DrawAt, ClipRc);
  return name;
}

// Without DrawAt the image is only registered, and the caller can draw it later by its name.
void TPdfDocument::DrawImage(const std::string &AName, const TPdfBox *DrawAt, const TPdfBox *ClipRc) {
  if (!DrawAt) return;
  if (ClipRc)
    FCanvas->DrawXObjectEx(DrawAt->Left, DrawAt->Top, DrawAt->Width, DrawAt->Height, ClipRc->Left, ClipRc->Top,
                           ClipRc->Width, ClipRc->Height, AName);
  else
    FCanvas->DrawXObject(DrawAt->Left, DrawAt->Top, DrawAt->Width, DrawAt->Height, AName);
}

}  // namespace kdn
