// Graphic objects over shared document data: VML shapes (shape type, picture fill), picture
// objects, barcodes, and copying any object into the same or another document.
#include <cmath>

#include "foundation/KDNFramework.h"
#include "model/KDNBarcode.h"
#include "model/KDNGraphics.h"
#include "rtl/SysUtils.h"

namespace kdn {

// The serial counter of KDNGraphicObjects.cpp.
Integer KDNGraphicNextSerial();

namespace {

// A copy of APicture that belongs to no store.
TKDNPicture *LooseCopy(TKDNPicture *APicture) {
  std::unique_ptr<TKDNPicture> copy = APicture->CreateSame(nullptr);
  copy->Assign(APicture);
  return copy.release();
}

// One more use of APicture. A picture without a store belongs to its user: one that already has
// a user is copied, so that no two objects ever free the same picture.
TKDNPicture *TakeUse(TKDNPicture *APicture) {
  if (!APicture) return nullptr;
  if (!APicture->Owner() && APicture->RefCount() > 0) APicture = LooseCopy(APicture);
  return APicture->Use();
}

// Gives up one use; a picture without a store goes with its last user.
void DropUse(TKDNPicture *&APicture) {
  TKDNPicture *p = APicture;
  APicture = nullptr;
  if (!p) return;
  p->Release();
  // plain delete: pictures are use-counted; one outside the store goes with its last user.
  if (!p->Owner() && p->RefCount() <= 0) delete p;
}

// The picture of AStore that stands for APicture: APicture itself when it is there (or when
// there is no store to look in), else the stored picture with the same bytes, else a copy added
// without users. The caller's object then counts its use.
TKDNPicture *PictureIn(TKDNPicture *APicture, TKDNPictures *AStore) {
  if (!APicture || !AStore || APicture->Owner() == AStore) return APicture;
  if (TKDNPicture *found = AStore->FindEqData(APicture)) return found;
  return AStore->AddIfNotHas(APicture);
}

// The shape type of AStore that stands for AType, by id; a copy is added without users.
TKDNShapeType *ShapeTypeIn(TKDNShapeType *AType, TKDNShapeTypes *AStore) {
  if (!AType || !AStore || AType->Owner() == AStore) return AType;
  if (TKDNShapeType *found = AStore->Find(AType->Id())) return found;
  return AStore->AddIfNotHas(AType);
}

// A new canvas with ACanvas's pixels in AStore (nullptr: a canvas of no store). Barcodes draw
// into their canvas, so two barcodes never share one, even when their images are alike.
TKDNGraphicBMPCanvas *CanvasCopy(TKDNGraphicBMPCanvas *ACanvas, TKDNPictures *AStore) {
  const Integer w = ACanvas ? ACanvas->Bitmap()->PixWidth() : 0;
  const Integer h = ACanvas ? ACanvas->Bitmap()->PixHeight() : 0;
  std::unique_ptr<TKDNGraphicBMPCanvas> owned;
  TKDNGraphicBMPCanvas *canvas;
  if (AStore) {
    canvas = AStore->AddCanvas(String(), w, h);
  } else {
    owned = std::make_unique<TKDNGraphicBMPCanvas>(nullptr, w, h);
    canvas = owned.get();
  }
  if (ACanvas) canvas->Assign(ACanvas);
  // Its own id and file name: writers name the stored files by them.
  canvas->SetIdName(String());
  canvas->SetUserName(String());
  canvas->SetTarget(String());
  canvas->MakeIdName();
  canvas->SetOrigType(canvas->OrigType());
  owned.release();
  return canvas;
}

}  // namespace

// ---- TKDNGraphicObj: making objects of the same kind ----

std::unique_ptr<TKDNGraphicObj> TKDNGraphicObj::CreateSame(TObject *AData) const {
  switch (Type_()) {
    case agtLine:
      return std::make_unique<TKDNGraphicLine>();
    case agtRotate:
      return std::make_unique<TKDNGraphicRotate>();
    case agtRectangle:
      return std::make_unique<TKDNGraphicRectangle>();
    case agtHorizLine:
      return std::make_unique<TKDNGraphicHorizLine>();
    case agtRoundRect:
      return std::make_unique<TKDNGraphicRoundRect>();
    case agtEllipse:
      return std::make_unique<TKDNGraphicEllipse>();
    case agtShape: {
      auto *type = dynamic_cast<TKDNShapeType *>(AData);
      if (!type) type = static_cast<const TKDNGraphicShape *>(this)->FShapeType;
      return std::make_unique<TKDNGraphicShape>(type);
    }
    case agtPicture: {
      auto *pict = dynamic_cast<TKDNPicture *>(AData);
      if (!pict) pict = static_cast<const TKDNGraphicPicture *>(this)->FPicture;
      return std::make_unique<TKDNGraphicPicture>(pict);
    }
    case agtUnknown:
    case agtBarcode:
      break;
  }
  return nullptr;
}

std::unique_ptr<TKDNGraphicObj> TKDNGraphicObj::Clone() const {
  return KDNCopyGraphicObj(this, nullptr, nullptr);
}

std::unique_ptr<TKDNGraphicObj> KDNCopyGraphicObj(const TKDNGraphicObj *ASource, TKDNPictures *APictures,
                                                  TKDNShapeTypes *AShapeTypes) {
  if (!ASource) return nullptr;
  std::unique_ptr<TKDNGraphicObj> copy;
  switch (ASource->Type_()) {
    case agtUnknown:
      copy = std::make_unique<TKDNGraphicObj>();
      break;
    case agtShape: {
      auto *src = static_cast<const TKDNGraphicShape *>(ASource);
      copy = ASource->CreateSame(ShapeTypeIn(src->FShapeType, AShapeTypes));
      // The picture fill goes with the shape, into the target's picture store.
      TKDNPicture *fill = src->FPicture;
      if (fill) static_cast<TKDNGraphicShape *>(copy.get())->SetPicture(PictureIn(fill, APictures));
      break;
    }
    case agtPicture:
      copy = ASource->CreateSame(PictureIn(static_cast<const TKDNGraphicPicture *>(ASource)->FPicture, APictures));
      break;
    case agtBarcode: {
      auto *src = static_cast<const TKDNGraphicBarcode *>(ASource);
      TKDNGraphicBMPCanvas *canvas = src->GetCanvas();
      TKDNPictures *store = APictures ? APictures : (canvas ? canvas->Owner() : nullptr);
      copy = std::make_unique<TKDNGraphicBarcode>(CanvasCopy(canvas, store), src->FBarcodeType);
      break;
    }
    default:
      copy = ASource->CreateSame(nullptr);
      break;
  }
  copy->Assign(ASource);
  return copy;
}

// ---- TKDNGraphicShape ----

TKDNGraphicShape::TKDNGraphicShape(TKDNShapeType *AShapeType) {
  if (AShapeType) FShapeType = AShapeType->Use();
  FEditPoints = KDNGrEditPointsShape();
  FShapeId = u"Shape " + IntToStr(KDNGraphicNextSerial());
}

TKDNGraphicShape::~TKDNGraphicShape() {
  if (FShapeType) FShapeType->Release();
  DropUse(FPicture);
}

void TKDNGraphicShape::Assign(const TKDNGraphicObj *AGraphicObj) {
  TKDNGraphicRotate::Assign(AGraphicObj);
  auto *s = dynamic_cast<const TKDNGraphicShape *>(AGraphicObj);
  if (!s || s == this) return;
  FStartArrow.reset();
  FEndArrow.reset();
  if (s->FStartArrow) AddStartArrow()->Assign(s->FStartArrow.get());
  if (s->FEndArrow) AddEndArrow()->Assign(s->FEndArrow.get());
  FShapeId = s->FShapeId;
  FTitle = s->FTitle;
  FDescription = s->FDescription;
  // A copied watermark stays a watermark, and the text of a text path is content.
  FIsWatermark = s->FIsWatermark;
  FTextPath = s->FTextPath;
}

void TKDNGraphicShape::SetAlt(StringView AAlt) {
  static constexpr StringView kDescription = u" - Description: ";
  static constexpr StringView kTitle = u"Title: ";
  StringView rest = AAlt;
  size_t d = rest.find(kDescription);
  if (d != StringView::npos) {
    FDescription = String(rest.substr(d + kDescription.size()));
    rest = rest.substr(0, d);
  }
  size_t t = rest.find(kTitle);
  if (t != StringView::npos) FTitle = String(rest.substr(t + kTitle.size()));
}

TKDNGraphicArrow *TKDNGraphicShape::AddStartArrow() {
  if (!FStartArrow) FStartArrow = std::make_unique<TKDNGraphicArrow>();
  return FStartArrow.get();
}

TKDNGraphicArrow *TKDNGraphicShape::AddEndArrow() {
  if (!FEndArrow) FEndArrow = std::make_unique<TKDNGraphicArrow>();
  return FEndArrow.get();
}

void TKDNGraphicShape::SetPicture(TKDNPicture *APicture) {
  if (APicture == FPicture) return;
  TKDNPicture *old = FPicture;
  FPicture = TakeUse(APicture);
  DropUse(old);
}

// ---- TKDNGraphicPicture ----

TKDNGraphicPicture::TKDNGraphicPicture(TKDNPicture *APicture) {
  ResetAdjustments();
  FFilled = false;
  FStroked = false;
  TakePicture(APicture);
  if (FPicture) {
    FWidth = FPicture->Width();
    FHeight = FPicture->Height();
  }
}

TKDNGraphicPicture::TKDNGraphicPicture(TKDNPicture *APicture, double AWidth, double AHeight) {
  ResetAdjustments();
  FFilled = false;
  FStroked = false;
  TakePicture(APicture);
  FWidth = AWidth;
  FHeight = AHeight;
}

TKDNGraphicPicture::~TKDNGraphicPicture() {
  DropPicture();
}

void TKDNGraphicPicture::TakePicture(TKDNPicture *APicture) {
  FPicture = TakeUse(APicture);
}

void TKDNGraphicPicture::DropPicture() {
  DropUse(FPicture);
}

void TKDNGraphicPicture::Assign(const TKDNGraphicObj *AGraphicObj) {
  TKDNGraphicRotate::Assign(AGraphicObj);
  auto *s = dynamic_cast<const TKDNGraphicPicture *>(AGraphicObj);
  if (!s || s == this) return;
  FState = s->FState;
  FWidth = s->FWidth;
  FHeight = s->FHeight;
  FAngle = s->FAngle;
  FRotXOffs = s->FRotXOffs;
  FRotYOffs = s->FRotYOffs;
  FRotWidth = s->FRotWidth;
  FRotHeight = s->FRotHeight;
  FFlipX = s->FFlipX;
  FFlipY = s->FFlipY;
  FCropLeft = s->FCropLeft;
  FCropRight = s->FCropRight;
  FCropTop = s->FCropTop;
  FCropBottom = s->FCropBottom;
  FAlign = s->FAlign;
  // A copy looks like its source: the picture adjustments go with it.
  FAlpha = s->FAlpha;
  FContrast = s->FContrast;
  FBrightness = s->FBrightness;
  FSaturation = s->FSaturation;
  FRed = s->FRed;
  FGreen = s->FGreen;
  FBlue = s->FBlue;
  FGrayscale = s->FGrayscale;
  if (!FPicture) TakePicture(s->FPicture);
}

std::unique_ptr<TKDNGraphicPicture> TKDNGraphicPicture::Clone() const {
  std::unique_ptr<TKDNGraphicObj> copy = KDNCopyGraphicObj(this, nullptr, nullptr);
  return std::unique_ptr<TKDNGraphicPicture>(static_cast<TKDNGraphicPicture *>(copy.release()));
}

void TKDNGraphicPicture::ClearCrop() {
  FCropLeft = FCropRight = FCropTop = FCropBottom = 0;
}

void TKDNGraphicPicture::Scale(double AScale) {
  if (!FPicture) return;
  FWidth = static_cast<double>(Round(FPicture->Width() * AScale));
  FHeight = static_cast<double>(Round(FPicture->Height() * AScale));
}

void TKDNGraphicPicture::ResetAdjustments() {
  FAlpha = 1.0f;
  FContrast = 0;
  FBrightness = 0;
  FSaturation = 0.25f;
  FRed = FGreen = FBlue = 0;
  FGrayscale = false;
}

static float ClampUnit(float AValue, float ALow) {
  return std::isnan(AValue) ? 0.0f : std::clamp(AValue, ALow, 1.0f);
}

void TKDNGraphicPicture::SetAlpha(float AValue) {
  FAlpha = ClampUnit(AValue, 0);
}
void TKDNGraphicPicture::SetContrast(float AValue) {
  FContrast = ClampUnit(AValue, -1);
}
void TKDNGraphicPicture::SetBrightness(float AValue) {
  FBrightness = ClampUnit(AValue, -1);
}
void TKDNGraphicPicture::SetSaturation(float AValue) {
  FSaturation = ClampUnit(AValue, 0);
}
void TKDNGraphicPicture::SetRed(float AValue) {
  FRed = ClampUnit(AValue, -1);
}
void TKDNGraphicPicture::SetGreen(float AValue) {
  FGreen = ClampUnit(AValue, -1);
}
void TKDNGraphicPicture::SetBlue(float AValue) {
  FBlue = ClampUnit(AValue, -1);
}

void TKDNGraphicPicture::SetWidthAutoHeight(float AValue) {
  if (!FPicture || FPicture->Height() < 1) return;
  const float aspect = static_cast<float>(FPicture->Width()) / static_cast<float>(FPicture->Height());
  SetWidth(AValue);
  SetHeight(static_cast<float>(FWidth) / aspect);
}

void TKDNGraphicPicture::SetHeightAutoWidth(float AValue) {
  if (!FPicture || FPicture->Height() < 1) return;
  SetHeight(AValue);
  SetWidth(static_cast<float>(FHeight) * static_cast<float>(FPicture->Width()) /
           static_cast<float>(FPicture->Height()));
}

// ---- TKDNGraphicBarcode ----

TKDNGraphicBarcode::TKDNGraphicBarcode(TKDNGraphicBMPCanvas *ACanvas, TKDNBarcodeType AType)
    : TKDNGraphicPicture(ACanvas), FBarcodeType(AType == abctUnknown ? abctEAN13 : AType) {
  FFillColor = 0;
}

void TKDNGraphicBarcode::Assign(const TKDNGraphicObj *AGraphicObj) {
  TKDNGraphicPicture::Assign(AGraphicObj);
  auto *s = dynamic_cast<const TKDNGraphicBarcode *>(AGraphicObj);
  if (!s || s == this) return;
  FBarcodeType = s->FBarcodeType;
  FText = s->FText;
  FFontsize = s->FFontsize;
}

TKDNGraphicBMPCanvas *TKDNGraphicBarcode::GetCanvas() const {
  return dynamic_cast<TKDNGraphicBMPCanvas *>(FPicture);
}

void TKDNGraphicBarcode::SetText(const String &AValue) {
  if (!AValue.empty()) FText = AValue;
}

void TKDNGraphicBarcode::BeforeSave() {
  TKDNGraphicBMPCanvas *canvas = GetCanvas();
  if (!canvas) return;
  // The bytes must be the picture's type, or writers would label them wrongly; a type the
  // bitmap cannot write becomes PNG.
  TKDNPictureType type = canvas->OrigType();
  if (type != aptBMP && type != aptJPG && type != aptPNG) {
    type = aptPNG;
    canvas->SetOrigType(type);
  }
  TMemoryStream *data = canvas->OrigData();
  // A smaller image than the last one must not keep the old tail.
  data->Clear();
  canvas->Bitmap()->SaveToStream(data, type);
  data->SetPosition(0);
}

}  // namespace kdn
