// The paragraph's pictures and graphic objects: inline graphic runs and the floating objects the
// paragraph anchors.
#include <memory>

#include "foundation/KDNGraphicTypes.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"

namespace kdn {

namespace {

// The file extension the picture store reads a stream of the given type by.
const char16_t *PictureTypeExt(TKDNPictureType AType) {
  switch (AType) {
    case aptBMP:
      return u".bmp";
    case aptJPG:
      return u".jpg";
    case aptPNG:
      return u".png";
    case aptGIF:
      return u".gif";
    case aptEMF:
      return u".emf";
    case aptWMF:
      return u".wmf";
    case aptTIF:
      return u".tif";
    default:
      return u"";
  }
}

}  // namespace

// The list of floating graphics is built on first use, so FGraphics stays null in a paragraph that
// has never needed one, and readers have to test it. The list gets the root data's picture and
// shape type stores, or nulls when the paragraph has no root. The paragraph keeps ownership of the
// returned list.
TKDNGraphicObjList *TKDNLogPara::NeedGraphics() {
  if (!FGraphics) {
    TKDNRootData *root = RootData();
    FGraphics =
        std::make_unique<TKDNGraphicObjList>(root ? root->FPictures : nullptr, root ? root->FShapeTypes : nullptr);
  }
  return FGraphics.get();
}

// Replaces this paragraph's floating graphics with copies of those in APara. Nothing happens when
// this paragraph has no container or the source has no list. The copy is built in a local list
// first, so the present graphics are given up only once the counts agree.
void TKDNLogPara::AssignGraphics(TKDNLogPara *APara, bool AAssignText) {
  if (!FIterator || !APara->FGraphics) return;
  TKDNRootData *root = RootData();
  auto list =
      std::make_unique<TKDNGraphicObjList>(root ? root->FPictures : nullptr, root ? root->FShapeTypes : nullptr);
  list->Assign(APara->FGraphics.get());
  if (list->Count() != APara->FGraphics->Count()) return;  // the copy failed: keep what we have
  FGraphics = std::move(list);
  // The copy and the source are walked by the same index, which relies on the equal counts checked
  // above. Each copy must be given this paragraph as its owner.
  for (int i = 0; i < FGraphics->Count(); ++i) {
    TKDNGraphicObj *obj = FGraphics->GetItems(i);
    obj->SetOwner(this);
    auto *rot = dynamic_cast<TKDNGraphicRotate *>(obj);
    if (obj->Type_() > agtLine && rot && rot->TextBox()) {
      auto *srcRot = dynamic_cast<TKDNGraphicRotate *>(APara->FGraphics->GetItems(i));
      // The container is told of each copied text box. It gets the source text box as well only
      // when AAssignText is set; otherwise it gets null, as for a newly made box.
      FIterator->DoAddTextBox(this, rot->TextBox(), AAssignText && srcRot ? srcRot->TextBox() : nullptr);
    }
  }
}

// ---- inline

TKDNGraphicObj *TKDNLogPara::InsertGraphic(TKDNGraphicObj *AGraphic, Integer ACharPos, bool AFullWidth) {
  CheckedTextPos(ACharPos);
  if (!AGraphic) return nullptr;
  // The cast depends on InsertNewRunAt returning the run that the callback created, which is a
  // graphic run.
  auto *cr = static_cast<TKDNCharRunGraphic *>(InsertNewRunAt(
      ACharPos, [&](Integer I) { return FCharRuns->InsertGraphic(std::unique_ptr<TKDNGraphicObj>(AGraphic), I); },
      true));
  cr->SetFullWidth(AFullWidth);
  DoInheritCHPX(cr);
  return AGraphic;
}

TKDNGraphicObj *TKDNLogPara::AppendGraphic(TKDNGraphicObj *AGraphic) {
  return InsertGraphic(AGraphic, KDN_PARA_APPEND_POS, false);
}

TKDNGraphicPicture *TKDNLogPara::InsertPicture(TKDNPicture *APicture, Integer ACharPos) {
  CheckedTextPos(ACharPos);
  if (!APicture) return nullptr;
  auto obj = std::make_unique<TKDNGraphicPicture>(APicture);
  // The raw pointer is kept under its exact type before release, because InsertGraphic returns
  // only the base type.
  TKDNGraphicPicture *result = obj.get();
  InsertGraphic(obj.release(), ACharPos, false);
  return result;
}

TKDNGraphicPicture *TKDNLogPara::InsertPicture(TStream *AStream, TKDNPictureType APictType, Integer ACP) {
  CheckedTextPos(ACP);
  TKDNRootData *root = RootData();
  if (!AStream || !root || !root->FPictures) return nullptr;
  // With aptUnknown the store gets the stream alone; otherwise the type is passed on as an
  // extension, so aptPNG goes in as ".png".
  TKDNPicture *pic = APictType == aptUnknown ? root->FPictures->AddPicture(AStream)
                                             : root->FPictures->AddPicture(AStream, PictureTypeExt(APictType));
  return InsertPicture(pic, ACP);
}

TKDNGraphicPicture *TKDNLogPara::InsertPicture(const String &AFilename, Integer ACharPos) {
  CheckedTextPos(ACharPos);
  TKDNRootData *root = RootData();
  if (!root || !root->FPictures) return nullptr;
  return InsertPicture(root->FPictures->AddPicture(AFilename), ACharPos);
}

// The run list makes the picture and its run here, bypassing InsertGraphic, so the inherited
// character properties and the change notice have to be dealt with in this method. Unlike the
// overload taking a TKDNPicture, it returns the run and not the graphic.
TKDNCharRun *TKDNLogPara::AppendPicture(const String &AFilename) {
  TKDNCharRun *cr = FCharRuns->AddPicture(AFilename);
  DoInheritCHPX(cr);
  Changed();
  return cr;
}

TKDNCharRun *TKDNLogPara::AppendPicture(TStream *AStream, TKDNPictureType APictType) {
  TKDNCharRun *cr = FCharRuns->AddPicture(AStream, APictType);
  DoInheritCHPX(cr);
  Changed();
  return cr;
}

TKDNGraphicPicture *TKDNLogPara::AppendPicture(TKDNPicture *APicture) {
  return InsertPicture(APicture, KDN_PARA_APPEND_POS);
}

// Returns an unattached line that the caller must take over. AHeight serves as both stroke weight
// and raw height. Both callers also set full width on the run that receives the line.
TKDNGraphicObj *TKDNLogPara::NewHorizontalLine(TKDNGrObjHorizAlignmentType AAlign, double AHeight) {
  auto line = std::make_unique<TKDNGraphicHorizLine>();
  line->FStrokeWeight = AHeight;
  line->SetRawHeight(AHeight);
  line->SetRawWidth(150);
  line->FStroked = false;
  line->FAlign = AAlign;
  line->SetPercent(1);
  return line.release();
}

TKDNGraphicObj *TKDNLogPara::InsertHorizontalLine(Integer ACharPos, TKDNGrObjHorizAlignmentType AAlign,
                                                  double AHeight) {
  CheckedTextPos(ACharPos);
  return InsertGraphic(NewHorizontalLine(AAlign, AHeight), ACharPos, true);
}

TKDNGraphicObj *TKDNLogPara::_AppendHorizontalLine(TKDNGrObjHorizAlignmentType AAlign, double AHeight) {
  TKDNGraphicObj *line = NewHorizontalLine(AAlign, AHeight);
  // The run list owns the line from here on; the raw pointer stays usable for the return value.
  TKDNCharRunGraphic *cr = FCharRuns->AddGraphic(std::unique_ptr<TKDNGraphicObj>(line));
  cr->SetFullWidth(true);
  DoInheritCHPX(cr);
  Changed();
  return line;
}

TKDNGraphicObj *TKDNLogPara::AppendHorizontalLine(TKDNGrObjHorizAlignmentType AAlign, double AHeight) {
  return _AppendHorizontalLine(AAlign, AHeight);
}

// The shape has its text box from the start, so callers can pass TextBox() to the container before
// the shape is attached. The caller owns the result. Without root data or a shape type store, the
// shape is built with a null type.
TKDNGraphicShape *TKDNLogPara::NewTextBoxShape() {
  TKDNRootData *root = RootData();
  TKDNShapeType *st = root && root->FShapeTypes ? root->FShapeTypes->AddIfNotHasTextBox() : nullptr;
  auto shape = std::make_unique<TKDNGraphicShape>(st);
  shape->AddTextBox();
  return shape.release();
}

TKDNGraphicShape *TKDNLogPara::InsertTextBox(Integer ACharPos) {
  CheckedTextPos(ACharPos);
  // Held until the paragraph has it: a container that refuses text boxes raises.
  std::unique_ptr<TKDNGraphicShape> shape(NewTextBoxShape());
  // The container is asked before the run is inserted, so a refusal leaves the paragraph's runs as
  // they were.
  if (FIterator) FIterator->DoAddTextBox(this, shape->TextBox(), nullptr);
  InsertGraphic(shape.get(), ACharPos, false);
  return shape.release();
}

TKDNGraphicShape *TKDNLogPara::AppendTextBox() {
  return InsertTextBox(KDN_PARA_APPEND_POS);
}

// ---- floating

TKDNGraphicObj *TKDNLogPara::AddGraphic(std::unique_ptr<TKDNGraphicObj> AGraphic) {
  if (!AGraphic) return nullptr;
  TKDNGraphicObj *graphic = AGraphic.get();
  NeedGraphics()->Add(std::move(AGraphic));
  graphic->SetOwner(this);
  FireDirty();
  return graphic;
}

// Returns the new run for an inline graphic. A floating one is added too but yields null, so a
// null result does not mean that nothing was placed.
TKDNCharRun *TKDNLogPara::PlaceGraphicAtEnd(std::unique_ptr<TKDNGraphicObj> AGraphic) {
  if (!AGraphic) return nullptr;
  if (AGraphic->FWrap == agowInLine) return Runs()->AddGraphic(std::move(AGraphic));
  // The anchor is 1 plus the length of all runs, just past the last character: runs of 3 and 5
  // characters give 9, and an empty paragraph gives 1.
  AGraphic->FAnchorPos = 1;
  for (int i = 0; i < Runs()->Count(); ++i) AGraphic->FAnchorPos += Runs()->GetItems(i)->Len();
  AddGraphic(std::move(AGraphic));
  return nullptr;
}

TKDNGraphicPicture *TKDNLogPara::AddPicture(TKDNPicture *APicture, bool ALeft) {
  if (!APicture) return nullptr;
  auto obj = std::make_unique<TKDNGraphicPicture>(APicture);
  obj->FWrap = ALeft ? agow_ParaLeft : agow_ParaRight;
  return static_cast<TKDNGraphicPicture *>(AddGraphic(std::move(obj)));
}

TKDNGraphicPicture *TKDNLogPara::AddPicture(const String &AFilename, bool ALeft) {
  TKDNRootData *root = RootData();
  if (!root || !root->FPictures) return nullptr;
  return AddPicture(root->FPictures->AddPicture(AFilename), ALeft);
}

TKDNGraphicPicture *TKDNLogPara::AddPicture(const String &AFilename) {
  TKDNGraphicPicture *obj = AddPicture(AFilename, true);
  // The overload called above has already set a left wrap, which is overwritten here so that the
  // picture lies in front.
  if (obj) obj->FWrap = agowInFront;
  return obj;
}

TKDNGraphicShape *TKDNLogPara::AddTextBox() {
  std::unique_ptr<TKDNGraphicShape> shape(NewTextBoxShape());
  // As with an inserted text box, the container comes first: if it raises, the unique_ptr frees
  // the shape and the list of floating graphics is untouched.
  if (FIterator) FIterator->DoAddTextBox(this, shape->TextBox(), nullptr);
  return static_cast<TKDNGraphicShape *>(AddGraphic(std::move(shape)));
}

// Hands ownership of a floating graphic back to the caller. Inline graphics belong to their runs
// and are not looked for here.
std::unique_ptr<TKDNGraphicObj> TKDNLogPara::SnatchGraphic(TKDNGraphicObj *AGraphic) {
  if (!FGraphics || !AGraphic) return nullptr;
  std::unique_ptr<TKDNGraphicObj> taken = FGraphics->Snatch(AGraphic);
  // An emptied list is dropped, which returns FGraphics to null; NeedGraphics builds a new one
  // when a graphic is next added.
  if (FGraphics->Count() == 0) FGraphics.reset();
  return taken;
}

}  // namespace kdn
