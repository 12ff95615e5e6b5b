/*
 * Keeps each picture's bytes as they were loaded, beside a form for painting made from them, and
 * finds or adds pictures in a document's store. The extension or the first bytes tell the type,
 * the type picks the raster or the metafile class, and only then are the bytes loaded and the
 * picture added. Raster pictures wait to decode until Bitmap() is asked for; metafiles decode at
 * once. Saving writes the stored bytes, not the pixels, so even a picture that cannot be decoded
 * goes out as it came. The byte streams are put back to position 0 after use, because the decoders
 * read from wherever they stand.
 */
#include "model/KDNGraphics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "foundation/KDNFramework.h"
#include "foundation/KDNMemoryBudget.h"
#include "foundation/KDNUtils.h"
#include "gdi/KDNBitmapLinux.h"
#include "gdi/KDNImageCodecs.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace {

// An enhanced metafile starts with record type 1 and carries " EMF" at offset 40.
constexpr std::array<uint8_t, 4> kEmfSignature{0x20, 0x45, 0x4D, 0x46};
constexpr std::array<uint8_t, 4> kWmfPlaceable{0xD7, 0xCD, 0xC6, 0x9A};
constexpr std::array<uint8_t, 4> kWmfStandard{0x01, 0x00, 0x09, 0x00};

constexpr double kPixelsPerInch = 96.0;

// The length test comes first so that the compare cannot read past the data: four bytes at offset
// 40 need at least 44. The cast is there because Size() cannot be called on a const stream.
bool BytesAt(const TMemoryStream &AData, size_t AOffset, std::span<const uint8_t> ABytes) {
  if (static_cast<size_t>(const_cast<TMemoryStream &>(AData).Size()) < AOffset + ABytes.size()) return false;
  return std::memcmp(AData.Memory() + AOffset, ABytes.data(), ABytes.size()) == 0;
}

// Both the start of the stream and the signature at offset 40 must match. A stream that ends
// before offset 44 gives a short read and is no EMF.
bool IsEmf(TStream &AStream) {
  if (!TestMagic(AStream, KDN_MAGIC_WMF)) return false;
  std::array<uint8_t, 4> sig{};
  AStream.SetPosition(40);
  bool ok = AStream.Read(sig.data(), 4) == 4 && sig == kEmfSignature;
  AStream.SetPosition(0);
  return ok;
}

// Built byte by byte, lowest first, so P needs no alignment and the host's byte order does not
// matter: 10 27 00 00 gives 10000, FF FF FF FF gives -1.
int32_t ReadInt32(const uint8_t *P) {
  uint32_t v = uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
  return static_cast<int32_t>(v);
}

int16_t ReadInt16(const uint8_t *P) {
  return static_cast<int16_t>(uint16_t(P[0]) | uint16_t(P[1]) << 8);
}

}  // namespace

// ---- TKDNPicture ----

TKDNPicture::TKDNPicture(TKDNPictures *AOwner) : FOwner(AOwner), FOrigData(std::make_unique<TMemoryStream>()) {
  // The picture is not in the store yet, so its number is the count plus one: Picture4 in a store
  // of three, Picture1 without a store. Clashes are looked for in MakeIdName, not here.
  FIdName = u"Picture" + IntToStr((AOwner ? AOwner->Count() : 0) + 1);
  // Comes after the id name, from which it makes the user name, here "Picture4.bmp".
  SetOrigType(aptBMP);
}

TKDNPicture::~TKDNPicture() = default;

// Rewrites the user name from the id name on every call, so a name of the caller's own must be set
// afterwards, as Assign does. CanvasCopy uses this on purpose: it sets the same type again to get
// a file name that fits the new id.
void TKDNPicture::SetOrigType(TKDNPictureType AValue) {
  FOrigType = AValue;
  String ext = Ext();
  FUserName = ext.empty() ? FIdName : FIdName + u"." + ext;
}

String TKDNPicture::Ext() const {
  switch (FOrigType) {
    case aptBMP:
      return u"bmp";
    case aptJPG:
      return u"jpeg";
    case aptPNG:
      return u"png";
    case aptGIF:
      return u"gif";
    case aptEMF:
      return u"emf";
    case aptWMF:
      return u"wmf";
    case aptTIF:
      return u"tiff";
    default:
      return String();
  }
}

// With type PNG and id "Picture4", the user name "Picture4.png" gives nothing, and so does
// "Picture12.png" brought from another document, because only digits follow the prefix. "Logo.png"
// is returned whole, and so is "Picture 4", since a space is no digit.
String TKDNPicture::Description() const {
  const String &name = FUserName;
  String suffix(1, u'.');
  suffix += Ext();
  String base = name;
  // A type without an extension leaves the suffix as a lone ".", which is not cut off; a name that
  // is nothing but the suffix stays whole too.
  if (suffix.size() > 1 && base.size() > suffix.size() &&
      base.compare(base.size() - suffix.size(), suffix.size(), suffix) == 0)
    base.resize(base.size() - suffix.size());
  // The second test catches an id name that itself ends in the extension, which no longer equals
  // the shortened base.
  if (base == FIdName || name == FIdName) return String();
  const String prefix = u"Picture";
  if (base.size() > prefix.size() && base.compare(0, prefix.size(), prefix) == 0 &&
      std::all_of(base.begin() + static_cast<std::ptrdiff_t>(prefix.size()), base.end(),
                  [](char16_t c) { return c >= u'0' && c <= u'9'; }))
    return String();
  return name;
}

// A second load joins its bytes to the first; to replace them, clear FOrigData beforehand, as
// Assign does.
void TKDNPicture::LoadFromStream(TStream *AStream) {
  AStream->SetPosition(0);
  // The bytes go into one block of their final size: growing it as they come would take up to
  // twice the picture's size at once and leave unused room.
  const Int64 at = FOrigData->Size();
  FOrigData->SetSize(at + AStream->Size());
  FOrigData->SetPosition(at);
  FOrigData->CopyFrom(AStream, AStream->Size());
  AStream->SetPosition(0);
  FOrigData->SetPosition(0);
}

void TKDNPicture::LoadFromFile(const String &AFilename) {
  TFileStream stream(AFilename, fmOpenRead | fmShareDenyNone);
  // A virtual call: a TKDNPictureBMP gets its own LoadFromStream here, which also marks the pixels
  // as not decoded.
  LoadFromStream(&stream);
}

// Writes at AStream's current position, so a caller can place the picture inside a larger stream.
void TKDNPicture::SaveToStream(TStream *AStream) {
  FOrigData->SetPosition(0);
  AStream->CopyFrom(FOrigData.get(), FOrigData->Size());
  FOrigData->SetPosition(0);
}

void TKDNPicture::SaveToFile(const String &AFilename, bool AUseOriginalExt) {
  // Appended rather than concatenated to a literal: GCC 12's -Wrestrict misreads the inlined copy.
  String ext = u".";
  ext += Ext();
  // With AUseOriginalExt a PNG saved as "logo.tmp" is written to "logo.png"; otherwise the name is
  // used as given, whatever the type.
  String name = AUseOriginalExt ? ChangeFileExt(AFilename, ext) : AFilename;
  TFileStream stream(name, fmCreate);
  SaveToStream(&stream);
}

// APicture must be another picture, since the own bytes are cleared before the copy. The type goes
// first because setting it overwrites the user name, which is copied later. Owner, use count, RId
// and the temporary name and index stay this picture's own.
void TKDNPicture::Assign(TKDNPicture *APicture) {
  SetOrigType(APicture->FOrigType);
  FOrigData->Clear();
  APicture->FOrigData->SetPosition(0);
  FOrigData->CopyFrom(APicture->FOrigData.get(), APicture->FOrigData->Size());
  APicture->FOrigData->SetPosition(0);
  FOrigData->SetPosition(0);
  FTarget = APicture->FTarget;
  FUserName = APicture->FUserName;
  MakeIdName();
}

// Keeps the present id unless it is empty or another picture of the store has it. The search
// starts at the count plus one: with three pictures and Picture4 taken, the result is Picture5. It
// ends because a store holds only so many names.
void TKDNPicture::MakeIdName() {
  if (!FOwner) {
    if (FIdName.empty()) FIdName = u"Picture1";
  } else {
    auto used = [this](const String &AName) {
      // The picture itself is passed over, as it may already be in the store and would clash with
      // its own name.
      for (const auto &p : *FOwner)
        if (p.get() != this && p->FIdName == AName) return true;
      return false;
    };
    if (FIdName.empty() || used(FIdName)) {
      for (Integer n = FOwner->Count() + 1;; ++n) {
        String name = u"Picture" + IntToStr(n);
        if (!used(name)) {
          FIdName = name;
          break;
        }
      }
    }
  }
  if (FUserName.empty()) FUserName = FIdName;
}

// Compares bytes only, not type, names or pixels. Two pictures without bytes are equal, so
// canvases not yet saved cannot be told apart here.
bool TKDNPicture::Equal(TKDNPicture *APicture) const {
  Int64 size = FOrigData->Size();
  if (size != APicture->FOrigData->Size()) return false;
  return size == 0 || std::memcmp(FOrigData->Memory(), APicture->FOrigData->Memory(), static_cast<size_t>(size)) == 0;
}

// ---- TKDNPictureBMP ----

TKDNPictureBMP::TKDNPictureBMP(TKDNPictures *AOwner) : TKDNPicture(AOwner), FBitmap(KDNCreate<TKDNBitmap>()) {}

// Defined here because the header only declares TKDNBitmap, and the unique_ptr needs the full
// class to free it.
TKDNPictureBMP::~TKDNPictureBMP() = default;

bool TKDNPictureBMP::HeaderSize(Integer &AWidth, Integer &AHeight) {
  // Both outcomes are remembered, so the bytes are parsed once until a load or an Assign sets
  // FHeader back to 0.
  if (FHeader == 0) {
    int w = 0, h = 0;
    const auto *bytes = static_cast<const uint8_t *>(FOrigData->Memory());
    const auto size = static_cast<size_t>(FOrigData->Size());
    // Bytes of another kind than the picture's are left to the bitmap, which may refuse them.
    FHeader = KDNRasterTypeFromBytes(bytes, size) == FOrigType && KDNRasterSize(bytes, size, w, h) ? 1 : -1;
    FHeaderWidth = w;
    FHeaderHeight = h;
  }
  AWidth = FHeaderWidth;
  AHeight = FHeaderHeight;
  return FHeader > 0;
}

Integer TKDNPictureBMP::GetHeight() {
  Integer w = 0, h = 0;
  // Without a usable header the size comes from the bitmap, so measuring may decode the picture
  // and can raise the memory budget error.
  return HeaderSize(w, h) ? h : Bitmap()->PixHeight();
}

Integer TKDNPictureBMP::GetWidth() {
  Integer w = 0, h = 0;
  return HeaderSize(w, h) ? w : Bitmap()->PixWidth();
}

void TKDNPictureBMP::FreePixels() {
  // Without bytes the pixels are the only copy, as in a canvas drawn into but not yet saved, and
  // must stay. Where there are bytes they must already hold the current image, since the next
  // Bitmap() call decodes from them.
  if (FUndecoded || FOrigData->Size() == 0) return;
  FBitmap->SetPixSize(0, 0);
  FUndecoded = true;
}

void TKDNPictureBMP::Assign(TKDNPicture *APicture) {
  TKDNPicture::Assign(APicture);
  auto *bmp = dynamic_cast<TKDNPictureBMP *>(APicture);
  if (!bmp) return;
  // A copy of bytes not decoded yet is decoded when it is first asked for, as its source is.
  FUndecoded = bmp->FUndecoded;
  FHeader = 0;
  // Decoded pixels are copied rather than decoded again; for a canvas without bytes this is the
  // only way its image gets across.
  if (!FUndecoded) FBitmap->Assign(bmp->FBitmap.get());
}

void TKDNPictureBMP::Decode() const {
  // Cleared before the attempt, so bytes that fail are not decoded again at every Bitmap() call.
  // Only the budget error sets it back, so that a later call tries again.
  FUndecoded = false;
  try {
    FBitmap->LoadFromStream(FOrigData.get(), FOrigType);
    // A bitmap class may leave a picture it cannot decode empty without a word (the VCL one does
    // for JPEG and TIFF): it is not drawn all the same, and said.
    if (FOrigData->Size() > 0 && (FBitmap->PixWidth() <= 0 || FBitmap->PixHeight() <= 0))
      throw Exception(String(u"The picture could not be decoded"));
  } catch (const EKDNMemoryBudget &) {
    // Not a fault of the bytes: the load or save that asked ends, and the picture stays as it came.
    FUndecoded = true;
    FOrigData->SetPosition(0);
    throw;
  } catch (const Exception &) {
    // Bytes that do not decode draw as nothing; they are still saved as they came.
    FBitmap->Assign(nullptr);
    // A picture without a store has nowhere to be counted. The flag matters after FreePixels,
    // which makes the next Bitmap() call decode the same bad bytes again.
    if (!FNotShownNoted && Owner()) {
      FNotShownNoted = true;
      Owner()->NoteNotShown();
    }
  }
  FOrigData->SetPosition(0);
}

void TKDNPictureBMP::LoadFromFile(const String &AFilename) {
  TKDNPicture::LoadFromFile(AFilename);
}

void TKDNPictureBMP::LoadFromStream(TStream *AStream) {
  TKDNPicture::LoadFromStream(AStream);
  FUndecoded = true;
  // The size remembered from earlier bytes no longer holds.
  FHeader = 0;
}

void TKDNPictureBMP::SaveToStream(TStream *AStream) {
  TKDNPicture::SaveToStream(AStream);
}

std::unique_ptr<TKDNPicture> TKDNPictureBMP::CreateSame(TKDNPictures *AOwner) const {
  return std::make_unique<TKDNPictureBMP>(AOwner);
}

// ---- TKDNGraphicBMPCanvas ----

TKDNGraphicBMPCanvas::TKDNGraphicBMPCanvas(TKDNPictures *AOwner, Integer AWidth, Integer AHeight)
    : TKDNPictureBMP(AOwner) {
  // The canvas starts with pixels and no bytes, and FUndecoded stays false, so Bitmap() hands out
  // this bitmap without trying to decode.
  FBitmap->SetPixSize(AWidth, AHeight);
}

void TKDNGraphicBMPCanvas::Assign(TKDNPicture *APicture) {
  TKDNPictureBMP::Assign(APicture);
  if (auto *canvas = dynamic_cast<TKDNGraphicBMPCanvas *>(APicture)) FUpdate = canvas->FUpdate;
}

std::unique_ptr<TKDNPicture> TKDNGraphicBMPCanvas::CreateSame(TKDNPictures *AOwner) const {
  // The size 0 x 0 is only a start; the Assign that follows brings the source's bitmap.
  return std::make_unique<TKDNGraphicBMPCanvas>(AOwner, 0, 0);
}

// ---- TKDNGraphicMetafile ----

namespace {
// A platform without a metafile class (its factory refuses one) still loads and saves metafile
// pictures: they keep their bytes and draw nothing.
std::unique_ptr<TKDNMetafile> NewMetafile() {
  try {
    return KDNCreate<TKDNMetafile>();
  } catch (const Exception &) {
    return nullptr;
  }
}
}  // namespace

TKDNGraphicMetafile::TKDNGraphicMetafile(TKDNPictures *AOwner) : TKDNPicture(AOwner), FMetafile(NewMetafile()) {}

TKDNGraphicMetafile::~TKDNGraphicMetafile() = default;

uintptr_t TKDNGraphicMetafile::Handle() const {
  return FMetafile ? FMetafile->Handle() : 0;
}

// Runs at load and after Assign, which therefore makes its own metafile from the copied bytes
// instead of sharing the source's. A failed load gets a new metafile, so nothing half read is
// painted.
void TKDNGraphicMetafile::DecodeOrigData() {
  if (!FMetafile) return;
  FOrigData->SetPosition(0);
  try {
    FMetafile->LoadFromStream(FOrigData.get());
  } catch (const Exception &) {
    // The bytes stay for writing back; the picture paints as empty.
    FMetafile = NewMetafile();
  }
  FOrigData->SetPosition(0);
}

void TKDNGraphicMetafile::LoadFromStream(TStream *AStream) {
  TKDNPicture::LoadFromStream(AStream);
  DecodeOrigData();
}

void TKDNGraphicMetafile::LoadFromFile(const String &AFilename) {
  TFileStream stream(AFilename, fmOpenRead);
  LoadFromStream(&stream);
}

void TKDNGraphicMetafile::Assign(TKDNPicture *APicture) {
  TKDNPicture::Assign(APicture);
  DecodeOrigData();
}

std::unique_ptr<TKDNPicture> TKDNGraphicMetafile::CreateSame(TKDNPictures *AOwner) const {
  return std::make_unique<TKDNGraphicMetafile>(AOwner);
}

// The frame size of the metafile at 96 pixels per inch, from the EMF header (1/100 mm) or the
// placeable WMF header (units per inch); 0 x 0 when the bytes give none.
static void MetafileFramePixels(const TMemoryStream &AData, Integer &AWidth, Integer &AHeight) {
  AWidth = AHeight = 0;
  const uint8_t *p = AData.Memory();
  double w = 0, h = 0;
  if (BytesAt(AData, 40, kEmfSignature)) {
    // The subtraction is done in double because two 32-bit edges can differ by more than 32 bits
    // hold. A frame from 0 to 5080 is two inches, so 192 pixels. The edges end at byte 40, within
    // the length already checked.
    w = (double(ReadInt32(p + 32)) - ReadInt32(p + 24)) * kPixelsPerInch / 2540.0;
    h = (double(ReadInt32(p + 36)) - ReadInt32(p + 28)) * kPixelsPerInch / 2540.0;
  } else if (BytesAt(AData, 0, kWmfPlaceable) && const_cast<TMemoryStream &>(AData).Size() >= 22) {
    int inch = uint16_t(p[14]) | uint16_t(p[15]) << 8;
    // Dividing by zero units per inch would give no usable size, so it stays 0 x 0.
    if (inch == 0) return;
    // The box edges are signed 16-bit: from 0 to 2880 at 1440 units per inch gives 192 pixels.
    w = (int(ReadInt16(p + 10)) - ReadInt16(p + 6)) * kPixelsPerInch / inch;
    h = (int(ReadInt16(p + 12)) - ReadInt16(p + 8)) * kPixelsPerInch / inch;
  }
  // A damaged header can give any size; keep it within what a picture can be.
  AWidth = static_cast<Integer>(std::nearbyint(std::clamp(w, -1e9, 1e9)));
  AHeight = static_cast<Integer>(std::nearbyint(std::clamp(h, -1e9, 1e9)));
}

Integer TKDNGraphicMetafile::GetWidth() {
  Integer w, h;
  // Read from the bytes each time, so the size is known even where there is no metafile class or
  // decoding failed.
  MetafileFramePixels(*FOrigData, w, h);
  return w;
}

Integer TKDNGraphicMetafile::GetHeight() {
  Integer w, h;
  MetafileFramePixels(*FOrigData, w, h);
  return h;
}

String KDNKnownImageFileFormatsFilter() {
  String list = u"*.bmp;*.jpg;*.jpeg;*.wmf;*.emf;*.png;*.tif;*.tiff";
  // The list appears twice: once in the text the user reads and once, after the bar, as the
  // pattern the dialog filters by.
  return u"Image files(" + list + u")|" + list;
}

// ---- TKDNPictures ----

std::unique_ptr<TKDNPicture> TKDNPictures::CreateFromExt(StringView AExt) {
  TKDNPictureType type = PictureTypeFromExt(AExt);
  if (type == aptUnknown) return nullptr;
  std::unique_ptr<TKDNPicture> pict;
  if (type == aptEMF || type == aptWMF)
    pict = std::make_unique<TKDNGraphicMetafile>(this);
  else
    pict = std::make_unique<TKDNPictureBMP>(this);
  // The constructor left the type as BMP. It must be right before the picture is used, since the
  // bitmap decodes by it and the header size counts only when the bytes are of this type.
  pict->SetOrigType(type);
  return pict;
}

// Only the first bytes count here, and no test yields aptTIF. The picture gets this store as owner
// for its name and counting, but is not in it until AddNewPicture.
std::unique_ptr<TKDNPicture> TKDNPictures::CreateFromMagicNumber(TStream *AStream) {
  TKDNPictureType type = aptUnknown;
  if (TestMagic(*AStream, KDN_MAGIC_BMP))
    type = aptBMP;
  else if (TestMagic(*AStream, KDN_MAGIC_JPG))
    type = aptJPG;
  else if (IsEmf(*AStream))
    type = aptEMF;
  else if (TestMagic(*AStream, kWmfPlaceable) || TestMagic(*AStream, kWmfStandard))
    type = aptWMF;
  else if (TestMagic(*AStream, KDN_MAGIC_GIF87a) || TestMagic(*AStream, KDN_MAGIC_GIF89a))
    type = aptGIF;
  else if (TestMagic(*AStream, KDN_MAGIC_PNG))
    type = aptPNG;
  if (type == aptUnknown) return nullptr;
  std::unique_ptr<TKDNPicture> pict;
  // Metafiles need the metafile class: a bitmap cannot decode them.
  if (type == aptEMF || type == aptWMF)
    pict = std::make_unique<TKDNGraphicMetafile>(this);
  else
    pict = std::make_unique<TKDNPictureBMP>(this);
  pict->SetOrigType(type);
  return pict;
}

TKDNPicture *TKDNPictures::AddNewPicture(std::unique_ptr<TKDNPicture> APicture) {
  return AddNew(std::move(APicture));
}

TKDNPicture *TKDNPictures::AddPicture(const String &AFilename) {
  // The path serves as the id name, so a second call with the same path returns the stored picture
  // and does not read the file again.
  if (TKDNPicture *found = FindByIdName(AFilename)) return found;
  if (!FileExists(AFilename)) throw Exception(u"Can not find picture: " + AFilename);
  String ext = LowerCase(ExtractFileExt(AFilename));
  std::unique_ptr<TKDNPicture> pict = CreateFromExt(ext);
  if (!pict) throw Exception(u"Unknown picture type \"" + ext + u"\"");
  pict->LoadFromFile(AFilename);
  // Only the id becomes the path; the user name stays the one made from "Picture" and a number, so
  // Description() is empty for such a picture.
  pict->SetIdName(AFilename);
  return AddNewPicture(std::move(pict));
}

// Does not look for an equal picture: the same stream added twice is stored twice.
TKDNPicture *TKDNPictures::AddPicture(TStream *AStream, StringView AExt) {
  std::unique_ptr<TKDNPicture> pict = CreateFromExt(AExt);
  if (!pict) return nullptr;
  pict->LoadFromStream(AStream);
  return AddNewPicture(std::move(pict));
}

TKDNPicture *TKDNPictures::AddPicture(TStream *AStream, StringView AExt, const String &AId) {
  // When the id is known, AStream is not read and AExt is not checked.
  if (TKDNPicture *found = FindByIdName(AId)) return found;
  std::unique_ptr<TKDNPicture> pict = CreateFromExt(AExt);
  if (!pict) return nullptr;
  pict->LoadFromStream(AStream);
  pict->SetIdName(AId);
  return AddNewPicture(std::move(pict));
}

TKDNPicture *TKDNPictures::AddPicture(TStream *AStream) {
  std::unique_ptr<TKDNPicture> pict = CreateFromMagicNumber(AStream);
  if (pict) {
    pict->LoadFromStream(AStream);
    return AddNewPicture(std::move(pict));
  }
  // A bitmap behind an 8-byte header: 1, 256 (16 bits each) and the length of what follows.
  std::array<uint8_t, 8> header{};
  AStream->SetPosition(0);
  Int64 size = AStream->Size();
  // The length must match exactly: in a stream of 100 bytes it has to be 92. It is compared as
  // unsigned, so a large value does not turn negative.
  bool headed = AStream->Read(header.data(), 8) == 8 && header[0] == 1 && header[1] == 0 && header[2] == 0 &&
                header[3] == 1 && static_cast<Int64>(static_cast<uint32_t>(ReadInt32(header.data() + 4))) == size - 8;
  if (!headed) {
    AStream->SetPosition(0);
    return nullptr;
  }
  TMemoryStream body;
  // Reading the header left AStream at 8, so the copy takes just the bitmap behind it.
  body.CopyFrom(AStream, size - 8);
  AStream->SetPosition(0);
  auto bmp = std::make_unique<TKDNPictureBMP>(this);
  bmp->SetOrigType(aptBMP);
  bmp->LoadFromStream(&body);
  return AddNewPicture(std::move(bmp));
}

// Adds without looking for AIdName, which may be empty: CanvasCopy passes no name and has
// MakeIdName choose one once the canvas is stored.
TKDNGraphicBMPCanvas *TKDNPictures::AddCanvas(const String &AIdName, Integer AWidth, Integer AHeight) {
  auto canvas = std::make_unique<TKDNGraphicBMPCanvas>(this, AWidth, AHeight);
  canvas->SetIdName(AIdName);
  return static_cast<TKDNGraphicBMPCanvas *>(AddNewPicture(std::move(canvas)));
}

TKDNPicture *TKDNPictures::AddIfNotHas(TKDNPicture *APicture) {
  if (TKDNPicture *found = FindEqData(APicture)) return found->Use();
  // The copy is made with this store as owner before Assign, so that MakeIdName checks its id
  // against the pictures here. PictureIn calls FindEqData first, so it comes here only to add and
  // gets a picture with no uses.
  std::unique_ptr<TKDNPicture> pict = APicture->CreateSame(this);
  pict->Assign(APicture);
  return AddNewPicture(std::move(pict));
}

TKDNGraphicBMPCanvas *TKDNPictures::AddIfNotHas(const String &AIdName, Integer AWidth, Integer AHeight) {
  if (TKDNPicture *found = FindByIdName(AIdName)) {
    auto *canvas = dynamic_cast<TKDNGraphicBMPCanvas *>(found);
    // An id held by a loaded picture is an error, since that picture is not meant to be drawn
    // into. A canvas that is found keeps its own size; AWidth and AHeight serve only a new one.
    if (!canvas) throw Exception(u"Picture is not BMP Canvas");
    canvas->Use();
    return canvas;
  }
  return AddCanvas(AIdName, AWidth, AHeight);
}

TKDNPicture *TKDNPictures::Find(StringView AName) const {
  for (const auto &p : *this)
    if (p->UserName() == AName) return p.get();
  return nullptr;
}

TKDNPicture *TKDNPictures::FindByIdName(StringView AIdName) const {
  for (const auto &p : *this)
    if (p->IdName() == AIdName) return p.get();
  return nullptr;
}

TKDNPicture *TKDNPictures::FindByRId(StringView ARId) const {
  for (const auto &p : *this)
    if (p->RId() == ARId) return p.get();
  return nullptr;
}

TKDNPicture *TKDNPictures::FindByTarget(StringView ATarget) const {
  for (const auto &p : *this)
    if (p->Target() == ATarget) return p.get();
  return nullptr;
}

// Goes through the whole store, but Equal compares sizes first, so bytes are compared only between
// pictures of the same length.
TKDNPicture *TKDNPictures::FindEqData(TKDNPicture *APicture) const {
  for (const auto &p : *this)
    if (p->Equal(APicture)) return p.get();
  return nullptr;
}

void TKDNPictures::Remove(TKDNPicture *APicture) {
  // Release only lowers the count, so an unused picture stays stored until it is removed here. Its
  // users must have released it first, or they would be left with a freed pointer.
  if (!APicture || APicture->RefCount() > 0) return;
  int i = IndexOf(APicture);
  // A picture of another store, or of none, has no index here and is left alone.
  if (i >= 0) Delete(i);
}

}  // namespace kdn
