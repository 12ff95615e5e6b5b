// The graphics of a run: DrawingML graphics go to the drawing reader, VML picture frames become
// picture runs over the document's picture store, other VML shapes go to the shape reader.
#include "docx/KDNDocxManager.h"
#include "docx/KDNDocxParts.h"
#include "docx/KDNDocxWmlParts.h"
#include "docx/KDNReadDOCX.h"
#include "foundation/xsbKDNCommon.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"
#include "xsbgen/dml.h"
#include "xsbgen/pic.h"
#include "xsbgen/vml.h"
#include "xsbgen/wml.h"
#include "xsbgen/wp.h"

namespace kdn {

using namespace wml;

namespace {

// A VML style's value of AName ("width:72pt;height:1in"), empty when absent.
String StyleValue(const std::string &AStyle, std::string_view AName) {
  size_t pos = 0;
  while (pos < AStyle.size()) {
    size_t end = AStyle.find(';', pos);
    if (end == std::string::npos) end = AStyle.size();
    std::string_view item(AStyle.data() + pos, end - pos);
    size_t colon = item.find(':');
    if (colon != std::string_view::npos) {
      std::string_view key = item.substr(0, colon);
      while (!key.empty() && key.front() == ' ') key.remove_prefix(1);
      while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
      if (key == AName) return UTF8ToString(std::string(item.substr(colon + 1)));
    }
    pos = end + 1;
  }
  return String();
}

// A VML crop fraction: "f" suffix for 65536ths, else a plain fraction.
double VmlFraction(const std::string &AText) {
  if (AText.empty()) return 0;
  char *end = nullptr;
  double v = std::strtod(AText.c_str(), &end);
  if (end && *end == 'f') v /= 65536.0;
  return v;
}

}  // namespace

std::string DocxDrawingStamp(const TKDNGraphicObj *AObject) {
  std::string stamp;
  auto put = [&](const auto &AValue) { stamp.append(reinterpret_cast<const char *>(&AValue), sizeof AValue); };
  auto text = [&](const String &AText) {
    put(AText.size());
    stamp.append(reinterpret_cast<const char *>(AText.data()), AText.size() * sizeof(AText[0]));
  };
  const TKDNGraphicObj &g = *AObject;
  put(g.Type_());
  for (double v :
       {g.FWidth, g.FHeight, g.FPosLeft, g.FPosTop, g.FOMargLeft, g.FOMargTop, g.FOMargRight, g.FOMargBottom})
    put(v);
  put(g.FWrap), put(g.FHorizPos), put(g.FVertPos), put(g.FHorizPosRel), put(g.FVertPosRel), put(g.FLockAnchor);
  put(g.FZIndex), put(g.FId);
  text(g.FURL), text(g.FTitle), text(g.FSource);
  if (const TKDNGrObjFileAnchor *file = g.FileAnchor()) {
    put(file->Wrap), put(file->WrapText), put(file->PosLeft), put(file->PosTop);
    put(file->HorizPos), put(file->HorizPosRel), put(file->VertPos), put(file->VertPosRel);
  }
  if (const auto *line = dynamic_cast<const TKDNGraphicLine *>(AObject)) {
    put(line->FStroked), put(line->FStrokeWeight), put(line->FStrokeColor), put(line->FLineStyle);
    put(line->FLineDashStyle);
  }
  if (const auto *rot = dynamic_cast<const TKDNGraphicRotate *>(AObject)) {
    put(rot->FAngle), put(rot->FFillColor), put(rot->FFillAlpha), put(rot->FFilled);
    if (const TKDNGrTextBox *box = rot->TextBox()) {
      put(box->FMargLeft), put(box->FMargTop), put(box->FMargRight), put(box->FMargBottom);
      put(box->FVertAlign), put(box->FAutoFit), put(box->Owner());
    }
  }
  // The picture by its object and its bytes' size: another picture, or new bytes, is an edit.
  const TKDNPicture *picture = nullptr;
  if (const auto *pict = dynamic_cast<const TKDNGraphicPicture *>(AObject)) {
    picture = pict->Picture();
    put(pict->FFlipX), put(pict->FFlipY);
    for (double v : {pict->FCropLeft, pict->FCropTop, pict->FCropRight, pict->FCropBottom}) put(v);
  }
  if (const auto *shape = dynamic_cast<const TKDNGraphicShape *>(AObject)) {
    picture = shape->Picture();
    put(shape->ShapeType()), put(shape->FIsWatermark);
    text(shape->FTextPath);
    if (shape->Adjust()) text(shape->Adjust()->AsString());
  }
  // (Not its name: pictures of one image share it, and each drawing keeps its own description.)
  put(picture);
  if (picture) put(picture->OrigData() ? picture->OrigData()->Size() : Int64(-1));
  return stamp;
}

void TKDNReadDOCX::LinkedPictureFrame(wp::TCT_WordDrawing *ADrawing, TKDNLogPara *APara, int ARuns, int AGraphics) {
  wp::TCT_Inline *inl = ADrawing->FInline.get();
  wp::TCT_Anchor *anchor = inl ? nullptr : ADrawing->FAnchor.get();
  if (!inl && !anchor) return;
  const TXsbChild<dml::TCT_GraphicalObject> &graphic = inl ? inl->FA_Graphic : anchor->FA_Graphic;
  dml::TCT_GraphicalObjectData *data = graphic ? graphic->FA_GraphicData.get() : nullptr;
  auto *pict = data ? dynamic_cast<pic::TCT_DrwPicture *>(data->FObject) : nullptr;
  const dml::TCT_Blip *blip = pict && pict->FBlipFill ? pict->FBlipFill->FA_Blip.get() : nullptr;
  if (!blip || !blip->FR_Embed.empty() || blip->FR_Link.empty()) return;
  const String target = FManager->FindPictTargetByRId(UTF8ToString(blip->FR_Link));
  if (target.empty()) return;
  // The object the drawing was read into: in the text, or floating.
  TKDNGraphicObj *made = nullptr;
  for (int i = ARuns; i < APara->Runs()->Count(); ++i)
    if (TKDNCharRun *r = APara->Runs()->GetItems(i); r->Type_() == acrtGraphic)
      made = static_cast<TKDNCharRunGraphic *>(r)->Graphic();
  if (!made && APara->Graphics() && APara->Graphics()->Count() > AGraphics)
    made = APara->Graphics()->Items(APara->Graphics()->Count() - 1);
  auto *frame = dynamic_cast<TKDNGraphicRectangle *>(made);
  if (!frame || !frame->FKept) return;
  // A picture linked to a file outside the package is never fetched: the frame of its size keeps
  // its address, its text and its outline, as a page's picture that could not be had.
  frame->FSource = target;
  if (const dml::TCT_NonVisualDrawingProps *docPr = inl ? inl->FDocPr.get() : anchor->FDocPr.get())
    frame->FTitle = UTF8ToString(docPr->FDescr);
  const dml::TCT_LineProperties *ln = pict->FSpPr ? pict->FSpPr->FA_Ln.get() : nullptr;
  const dml::TEG_LineFillProperties *fill = ln ? ln->FA_EG_LineFillProperties.get() : nullptr;
  const dml::TCT_SolidColorFillProperties *solid = fill ? fill->FA_SolidFill.get() : nullptr;
  const dml::TCT_SRgbColor *rgb =
      solid && solid->FA_EG_ColorChoice ? solid->FA_EG_ColorChoice->FA_SrgbClr.get() : nullptr;
  if (rgb && rgb->FVal != XSB_ABSENT_HEX) {
    frame->FStroked = true;
    frame->FStrokeColor = static_cast<uint32_t>(rgb->FVal) & 0xFFFFFF;
    if (ln->FW != XSB_ABSENT_INT && ln->FW > 0) frame->FStrokeWeight = ln->FW / 12700.0;
  }
}

TKDNCharRun *TKDNReadDOCX::DoPicture(TEG_RunInnerContent *AContent, TKDNLogPara *APara) {
  // What the model does not hold of the graphic: the alternate content whose fallback it is (a
  // chart shown by its fallback picture), else an embedded object whole (its OLE data).
  const std::string *whole = nullptr;
  if (AContent->FDrawing)
    whole = &AContent->FDrawing->FAlternate;
  else if (AContent->FPict)
    whole = &AContent->FPict->FAlternate;
  else if (AContent->FObject)
    whole = AContent->FObject->FAlternate.empty() ? &AContent->FObject->FWhole : &AContent->FObject->FAlternate;
  // A drawing of a choice taken: when the model makes nothing of it, the fallback stands in.
  const std::string *choiceOf =
      AContent->FDrawing && !AContent->FDrawing->FChoiceOf.empty() ? &AContent->FDrawing->FChoiceOf : nullptr;
  if ((!whole || whole->empty()) && !choiceOf) {
    const int runs = APara->Runs()->Count(), graphics = APara->Graphics() ? APara->Graphics()->Count() : 0;
    TKDNCharRun *run = DoPictureOf(AContent, APara);
    if (AContent->FDrawing) LinkedPictureFrame(AContent->FDrawing.get(), APara, runs, graphics);
    return run;
  }
  const int runs = APara->Runs()->Count(), graphics = APara->Graphics() ? APara->Graphics()->Count() : 0;
  TKDNCharRun *run = DoPictureOf(AContent, APara);
  // The objects made of it (a picture, a text box, the shapes of a group): the first keeps the
  // whole element, which a save writes in its place; the others are written with it.
  std::vector<TKDNGraphicObj *> made;
  auto collect = [&] {
    for (int i = runs; i < APara->Runs()->Count(); ++i)
      if (TKDNCharRun *r = APara->Runs()->GetItems(i);
          r->Type_() == acrtGraphic && static_cast<TKDNCharRunGraphic *>(r)->Graphic())
        made.push_back(static_cast<TKDNCharRunGraphic *>(r)->Graphic());
    for (int i = graphics; APara->Graphics() && i < APara->Graphics()->Count(); ++i)
      made.push_back(APara->Graphics()->Items(i));
  };
  collect();
  // An embedded object is shown by the picture the file keeps of it, never run: the load says so,
  // and says apart what it could not keep at all.
  if (AContent->FObject) ++(made.empty() ? FObjectsLost : FObjectsNotDrawn);
  if (made.empty() && choiceOf) {
    // The whole alternate content is what a save writes, the choice with the fallback.
    run = DoFallbackOf(*choiceOf, APara);
    whole = choiceOf;
    collect();
  }
  if (!whole || whole->empty()) return run;
  // A drawing kept on its own (a chart read from a choice with no fallback) is kept whole instead.
  if (made.empty() || (made.front()->FKept && made.front()->FKept->Whole)) return run;
  std::unique_ptr<TKDNKeptDrawing> kept = KeepXml(*whole, std::string(), true);
  if (!kept) return run;
  made.front()->FKept = std::move(kept);
  for (size_t i = 1; i < made.size(); ++i) {
    made[i]->FKept = std::make_unique<TKDNKeptDrawing>();
    made[i]->FKept->Whole = true;
  }
  return run;
}

TKDNCharRun *TKDNReadDOCX::DoFallbackOf(const std::string &AAlternate, TKDNLogPara *APara) {
  // The alternate content's prefix, its fallback's content and the namespaces both declare.
  const size_t nameEnd = AAlternate.find_first_of(" \t\r\n>/");
  const size_t colon = AAlternate.find(':');
  if (nameEnd == std::string::npos || AAlternate.empty() || AAlternate[0] != '<') return nullptr;
  const std::string prefix = colon < nameEnd ? AAlternate.substr(1, colon) : std::string();
  const std::string open = "<" + prefix + "Fallback", close = "</" + prefix + "Fallback";
  size_t at = AAlternate.rfind(open);
  while (at != std::string::npos && at > 0 &&
         std::string_view(" \t\r\n>/").find(AAlternate[at + open.size()]) == std::string_view::npos)
    at = AAlternate.rfind(open, at - 1);
  const size_t startEnd = at == std::string::npos ? at : AAlternate.find('>', at);
  const size_t end = AAlternate.rfind(close);
  if (startEnd == std::string::npos || end == std::string::npos || end <= startEnd || AAlternate[startEnd - 1] == '/')
    return nullptr;
  std::string declarations;
  auto declare = [&](std::string_view ATag) {
    for (size_t p = ATag.find("xmlns"); p != std::string_view::npos; p = ATag.find("xmlns", p + 5)) {
      const size_t eq = ATag.find('=', p);
      if (eq == std::string_view::npos || eq + 1 >= ATag.size()) break;
      const char quote = ATag[eq + 1];
      const size_t q = ATag.find(quote, eq + 2);
      if (q == std::string_view::npos) break;
      // Appended piece by piece: GCC 12 misreads a literal put before a string as an overlapping
      // copy (-Wrestrict).
      std::string key(" ");
      key.append(ATag.substr(p, eq - p)).push_back('=');
      if (declarations.find(key) == std::string::npos) declarations.append(" ").append(ATag.substr(p, q + 1 - p));
    }
  };
  if (FPartRoot)
    for (int i = 0; i < FPartRoot->Count(); ++i) {
      declarations += " " + FPartRoot->GetAttributes(i) + "=\"";
      TXsbWriteXML::AppendEscaped(declarations, FPartRoot->GetValues(i), true);
      declarations += '"';
    }
  declare(std::string_view(AAlternate).substr(0, AAlternate.find('>')));
  declare(std::string_view(AAlternate).substr(at, startEnd - at));
  const std::string xml = "<w:document" + declarations + "><w:body><w:p><w:r>" +
                          AAlternate.substr(startEnd + 1, end - startEnd - 1) + "</w:r></w:p></w:body></w:document>";
  std::unique_ptr<TDocxPartHolder> part = CreateDocxPart(dpkDocument, nullptr);
  TMemoryStream bytes;
  bytes.WriteBuffer(xml.data(), static_cast<int64_t>(xml.size()));
  bytes.SetPosition(0);
  part->LoadFromStream(&bytes);
  TCT_Document *doc = DocxPartDocument(part.get());
  TCT_BlockContentXsbList *blocks = doc && doc->FBody ? doc->FBody->FBlockContents.get() : nullptr;
  TCT_P *p = blocks && blocks->Count() > 0 ? blocks->GetItems(0)->FP.get() : nullptr;
  TEG_PContent *content =
      p && p->FEG_PContents && p->FEG_PContents->Count() > 0 ? p->FEG_PContents->GetItems(0) : nullptr;
  TEG_RunInnerContentXsbList *items = content && content->FR ? content->FR->FContent.get() : nullptr;
  TKDNCharRun *first = nullptr;
  for (int i = 0; items && i < items->Count(); ++i) {
    TEG_RunInnerContent *item = items->GetItems(i);
    if (!item->FDrawing && !item->FPict && !item->FObject) continue;
    TKDNCharRun *run = DoPictureOf(item, APara);
    if (!first) first = run;
  }
  return first;
}

TKDNCharRun *TKDNReadDOCX::DoPictureOf(TEG_RunInnerContent *AContent, TKDNLogPara *APara) {
  if (AContent->FDrawing) return DoPict(AContent->FDrawing.get(), APara);
  vml::TEG_Vml *vmlItems = AContent->FPict     ? AContent->FPict->FV_EG_Vml.get()
                           : AContent->FObject ? AContent->FObject->FV_EG_Vml.get()
                                               : nullptr;
  if (!vmlItems) return nullptr;
  vml::TCT_ShapeStd *shape = vmlItems->Shape();
  vml::TEG_ShapeElements *elements = shape ? shape->FV_EG_ShapeElements.get() : nullptr;
  vml::TCT_ImageDataXsbList *images = elements ? elements->FV_ImagedataXsbList.get() : nullptr;
  // A picture frame of w:pict without text is a picture in the text; an embedded object's picture
  // is the fill of its shape.
  if (AContent->FPict && images && images->Count() > 0 && !elements->FV_Textbox) {
    vml::TCT_ImageData *image = images->GetItems(0);
    TKDNPicture *picture = GetPictureByRId(UTF8ToString(image->RelationshipId()));
    if (!picture) return nullptr;
    TKDNCharRunGraphic *run = APara->Runs()->AddGraphic(picture);
    auto *graphic = static_cast<TKDNGraphicPicture *>(run->Graphic());
    graphic->FWidth = VmlLengthToPoints(StyleValue(shape->FStyle, "width"), 0);
    graphic->FHeight = VmlLengthToPoints(StyleValue(shape->FStyle, "height"), 0);
    graphic->FCropLeft = VmlFraction(image->FCropleft);
    graphic->FCropTop = VmlFraction(image->FCroptop);
    graphic->FCropRight = VmlFraction(image->FCropright);
    graphic->FCropBottom = VmlFraction(image->FCropbottom);
    return run;
  }
  TKDNCharRun *run = nullptr;
  DoShape(vmlItems, AContent->FPict != nullptr, APara, run);
  return run;
}

}  // namespace kdn
