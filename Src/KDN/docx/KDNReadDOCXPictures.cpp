// The graphics of a run: DrawingML graphics go to the drawing reader, VML picture frames become
// picture runs over the document's picture store, other VML shapes go to the shape reader.
#include <algorithm>
#include <atomic>
#include <cstring>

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

namespace {

// The picture the model shows AObject with, or nil.
const TKDNPicture *PictureOf(const TKDNGraphicObj *AObject) {
  if (const auto *pict = dynamic_cast<const TKDNGraphicPicture *>(AObject)) return pict->Picture();
  if (const auto *shape = dynamic_cast<const TKDNGraphicShape *>(AObject)) return shape->Picture();
  return nullptr;
}

// The values of the attributes named AName (a qualified name) in AXml's tags, in order.
std::vector<std::string> AttributeValues(const std::string &AXml, const std::string &AName) {
  std::vector<std::string> values;
  for (size_t at = 0; const std::optional<std::string_view> value = XsbNextAttributeValue(AXml, AName, at);)
    values.emplace_back(*value);
  return values;
}

}  // namespace

std::string DocxOfficePrefix(std::string_view ADeclarations) {
  static constexpr std::string_view office = "urn:schemas-microsoft-com:office:office";
  for (size_t at = ADeclarations.find("xmlns:"); at != std::string_view::npos;
       at = ADeclarations.find("xmlns:", at + 6)) {
    const size_t eq = ADeclarations.find('=', at);
    if (eq == std::string_view::npos || eq + 2 + office.size() >= ADeclarations.size()) break;
    if (ADeclarations.compare(eq + 2, office.size(), office) == 0 &&
        ADeclarations[eq + 2 + office.size()] == ADeclarations[eq + 1])
      return std::string(ADeclarations.substr(at + 6, eq - at - 6));
  }
  return std::string();
}

void TKDNReadDOCX::KeepRunProps(const TKDNGraphicObj *AObject, const std::string &ARunProps,
                                TKDNKeptDrawing &AKept) const {
  if (ARunProps.empty() || !FPartRoot || !dynamic_cast<TKDNLogPara *>(AObject->Owner())) return;
  bool main = false;
  for (int i = 0; i < FPartRoot->Count(); ++i)
    main = main || (FPartRoot->GetAttributes(i) == "xmlns:w" &&
                    FPartRoot->GetValues(i) == "http://schemas.openxmlformats.org/wordprocessingml/2006/main");
  if (!main) return;
  // Every name of it under w (the prefix a save declares for them), values aside.
  for (size_t at = ARunProps.find('<'); at != std::string::npos; at = ARunProps.find('<', at + 1)) {
    const size_t name = at + (ARunProps.compare(at, 2, "</") == 0 ? 2 : 1);
    if (ARunProps.compare(name, 2, "w:") != 0) return;
    for (size_t p = ARunProps.find_first_of(" \t\r\n>", name); p != std::string::npos && ARunProps[p] != '>';) {
      while (p < ARunProps.size() && std::strchr(" \t\r\n", ARunProps[p])) ++p;
      if (p >= ARunProps.size() || ARunProps[p] == '>' || ARunProps[p] == '/') break;
      if (ARunProps.compare(p, 2, "w:") != 0) return;
      const size_t quote = ARunProps.find_first_of("\"'", p);
      const size_t close = quote == std::string::npos ? quote : ARunProps.find(ARunProps[quote], quote + 1);
      if (close == std::string::npos) return;
      p = close + 1;
    }
  }
  // Without the blanks between its elements: a save writes its own line ends around them.
  AKept.RunProps.clear();
  for (size_t at = 0; at < ARunProps.size(); ++at) {
    if (std::strchr(" \t\r\n", ARunProps[at]) && at > 0 && ARunProps[at - 1] == '>') {
      const size_t next = ARunProps.find_first_not_of(" \t\r\n", at);
      if (next != std::string::npos && ARunProps[next] == '<') {
        at = next - 1;
        continue;
      }
    }
    AKept.RunProps += ARunProps[at];
  }
}

bool TKDNReadDOCX::KeepRead(const std::string &AXml, const std::string &AOwnAttributes, bool AWhole,
                            const std::vector<TKDNGraphicObj *> &AMade, const std::string &ARunProps) {
  if (AXml.empty() || AMade.empty() || !FPartRoot) return false;
  // The text boxes the model holds fill the places the drawing keeps for them, in order; the
  // fallback of alternate content shows the same boxes again. Without one, what the places hold
  // is no text of the model's: it stays as read.
  int boxes = 0;
  for (TKDNGraphicObj *made : AMade)
    if (auto *rot = dynamic_cast<TKDNGraphicRotate *>(made); rot && rot->TextBox()) ++boxes;
  const std::string xml = boxes > 0 ? DocxWithoutBoxTexts(AXml) : AXml;
  const std::vector<TDocxBoxText> places = DocxBoxTexts(xml);
  const size_t fallback = AWhole ? DocxFallbackStart(xml) : std::string::npos;
  int inChoice = 0, inFallback = 0;
  for (const TDocxBoxText &place : places) ++(place.Open < fallback ? inChoice : inFallback);
  if (boxes > 0 && ((inChoice != 0 && inChoice != boxes) || (inFallback != 0 && inFallback != boxes) || places.empty()))
    return false;
  // The ids that name a picture the model shows one of the objects with: the save gives them the
  // model's own. Any other goes with the drawing, with its part.
  std::string namespaces = AOwnAttributes;
  for (int i = 0; i < FPartRoot->Count(); ++i) {
    namespaces += " " + FPartRoot->GetAttributes(i) + "=\"";
    TXsbWriteXML::AppendEscaped(namespaces, FPartRoot->GetValues(i), true);
    namespaces += '"';
  }
  std::vector<std::pair<std::string, int>> pictures;
  std::vector<std::string> held;
  auto hold = [&](const std::string &AId) {
    const TKDNPicture *picture = GetPictureByRId(UTF8ToString(AId));
    for (size_t k = 0; picture && k < AMade.size(); ++k)
      if (PictureOf(AMade[k]) == picture) {
        pictures.emplace_back(AId, static_cast<int>(k));
        held.push_back(AId);
        return true;
      }
    return false;
  };
  for (const std::string &id : KeptRelationshipIds(xml, namespaces)) hold(id);
  // A VML picture may name its part by an attribute of the office namespace as well: only one
  // the model holds is kept (the drawing carries no other part by it).
  if (const std::string office = DocxOfficePrefix(xml.substr(0, xml.find('>')) + namespaces); !office.empty())
    for (const std::string &id : AttributeValues(xml, office + ":relid"))
      if (std::find(held.begin(), held.end(), id) == held.end() && !hold(id)) return false;
  std::unique_ptr<TKDNKeptDrawing> kept = KeepXml(xml, AOwnAttributes, AWhole, held);
  if (!kept) return false;
  kept->Pictures = std::move(pictures);
  kept->Stamp = DocxDrawingStamp(AMade.front());
  KeepRunProps(AMade.front(), ARunProps, *kept);
  if (AMade.size() > 1) {
    static std::atomic<uint64_t> groups{0};
    kept->Group = ++groups;
    kept->Members = static_cast<int>(AMade.size()) - 1;
    for (size_t k = 1; k < AMade.size(); ++k) {
      auto member = std::make_unique<TKDNKeptDrawing>();
      member->Whole = AWhole;
      member->Stamp = DocxDrawingStamp(AMade[k]);
      member->Group = kept->Group;
      member->Members = static_cast<int>(k);
      AMade[k]->FKeptRead = std::move(member);
    }
  }
  AMade.front()->FKeptRead = std::move(kept);
  return true;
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
  wp::TCT_WordDrawing *drawing = AContent->FDrawing.get();
  TCT_Picture *pict = AContent->FPict.get();
  const int runs = APara->Runs()->Count(), graphics = APara->Graphics() ? APara->Graphics()->Count() : 0;
  TKDNCharRun *run = DoPictureOf(AContent, APara);
  if (drawing && (!whole || whole->empty()) && !choiceOf) LinkedPictureFrame(drawing, APara, runs, graphics);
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
  // A VML picture, a group, or a drawing of alternate content that the model draws as it was read
  // goes back as read while the objects made of it are as read: all that the model does not hold
  // of it stays (its ids, its outline, its formulas, the choice and the fallback).
  if (!made.empty()) {
    const bool linked = std::any_of(made.begin(), made.end(), [&](TKDNGraphicObj *AMade) {
      return drawing && (!AMade->FURL.empty() || !AMade->FSource.empty() || AMade->FKept);
    });
    bool group = false;
    if (drawing) {
      wp::TCT_Inline *inl = drawing->FInline.get();
      wp::TCT_Anchor *anchor = inl ? nullptr : drawing->FAnchor.get();
      dml::TCT_GraphicalObjectData *data =
          inl && inl->FA_Graphic       ? inl->FA_Graphic->FA_GraphicData.get()
          : anchor && anchor->FA_Graphic ? anchor->FA_Graphic->FA_GraphicData.get()
                                         : nullptr;
      group = data && dynamic_cast<wp::TCT_WordprocessingGroup *>(data->FObject);
    }
    // A VML picture read as the fallback of a choice the model does not draw (a chart, a diagram)
    // stands for that choice: it is kept whole below, so that saves to other formats say the
    // drawing went as its picture.
    if (pict && !pict->FWhole.empty() && pict->FAlternate.empty()) {
      const std::string &xml = !pict->FChoiceOf.empty() ? pict->FChoiceOf : pict->FWhole;
      if (KeepRead(xml, std::string(), true, made, pict->FRunProps)) return run;
    } else if (drawing && !linked && (group || choiceOf) && whole->empty()) {
      // (A drawing read alone is kept by the object made of it, with what of it the model holds;
      // one read as the fallback of a choice the model does not draw is kept whole below.)
      const std::string &props = drawing->FRunProps;
      const bool kept = choiceOf ? KeepRead(*choiceOf, std::string(), true, made, props)
                                 : KeepRead(drawing->FRaw, drawing->FRawAttributes, false, made, props);
      if (kept) return run;
    }
  }
  // A VML picture the model makes nothing of (an arc, a curve, a polyline) is kept as read for a
  // save, in an object that draws nothing and takes no room, as a chart is.
  if (pict && made.empty() && !pict->FWhole.empty()) {
    const std::string &xml = !pict->FAlternate.empty() ? pict->FAlternate
                             : !pict->FChoiceOf.empty() ? pict->FChoiceOf
                                                        : pict->FWhole;
    if (std::unique_ptr<TKDNKeptDrawing> kept = KeepXml(xml, std::string(), true)) {
      auto blank = std::make_unique<TKDNGraphicRectangle>();
      blank->FStroked = false;
      blank->FFilled = false;
      blank->FWrap = agowInFront;
      blank->FKept = std::move(kept);
      ++FNotDrawn;
      return PlaceGraphic(blank.release(), APara);
    }
  }
  if ((!whole || whole->empty()) && !choiceOf) return run;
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
