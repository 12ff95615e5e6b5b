// Graphics of a run as the reader reads them: DrawingML pictures, barcodes stored as pictures,
// DrawingML shapes and text boxes, VML shapes with their shape types, strokes, fills and text
// boxes; each sits in the text as a graphic run or floats beside its paragraph by its wrap.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <numbers>
#include <set>

#include "docx/KDNDocxManager.h"
#include "docx/KDNDocxParts.h"
#include "docx/KDNDocxWmlParts.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNReadDOCXPriv.h"
#include "foundation/xsbKDNCommon.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNBarcode.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"
#include "schema/drawingml/xsbKDNVML.h"
#include "xsbgen/dml.h"
#include "xsbgen/pic.h"
#include "xsbgen/vml.h"
#include "xsbgen/wml.h"
#include "xsbgen/wp.h"

namespace kdn {

namespace {
// Text wraps beside a square-wrapped object only where it leaves at least an inch of the column.
constexpr double KDN_MIN_WRAP_ROOM = 72.0;
}  // namespace

namespace {

constexpr double EmuPerPoint = 12700.0;
// The largest size or offset kept, in points (far beyond any page).
constexpr double MaxPoints = 100000.0;
// The largest barcode canvas, in points.
constexpr double MaxCanvas = 2000.0;

bool IsTrue(uint16_t AValue) {
  return AValue == vml::sttfT || AValue == vml::sttfTrue;
}

// The id of the shape type a shape's type attribute names: a reference ("#_x0000_t136"), or the
// bare id some writers give ("_x0000_t136").
std::string_view TypeId(const std::string &AType) {
  return std::string_view(AType).substr(AType.starts_with('#') ? 1 : 0);
}

// ---- DrawingML

// A DrawingML colour as $RRGGBB (theme colours from the built-in theme, with their lightness
// modulation); AAlpha receives the alpha fraction when the colour has one. False when no colour.
bool DmlColor(const dml::TEG_ColorChoice *AColor, uint32_t &ARGB, double *AAlpha) {
  if (!AColor) return false;
  const dml::TEG_ColorTransform *transform = nullptr;
  if (AColor->FA_SrgbClr) {
    ARGB = static_cast<uint32_t>(AColor->FA_SrgbClr->FVal) & 0xFFFFFF;
    transform = AColor->FA_SrgbClr->FA_EG_ColorTransform.get();
  } else if (AColor->FA_SchemeClr) {
    uint16_t v = AColor->FA_SchemeClr->FVal;
    ARGB = v < std::size(dml::StrTST_SchemeColorVal) ? DocxSchemeColor(dml::StrTST_SchemeColorVal[v]) : 0;
    transform = AColor->FA_SchemeClr->FA_EG_ColorTransform.get();
  } else {
    return false;
  }
  if (transform) {
    auto value = [&](std::string_view AName) {
      return transform->Find(AName) >= 0 ? transform->GetAsInteger(AName) : -1;
    };
    ARGB = DocxLumColor(ARGB, value("lumMod"), value("lumOff"));
    if (int alpha = value("alpha"); AAlpha && alpha >= 0) *AAlpha = alpha / 100000.0;
  }
  return true;
}

TKDNGrLineDashStyle DmlDash(uint16_t AValue, TKDNGrLineDashStyle ADefault) {
  switch (AValue) {
    case dml::stpldvSolid:
      return agldsSolid;
    case dml::stpldvDot:
    case dml::stpldvSysDash:
      return agldsSquareDot;
    case dml::stpldvDash:
      return agldsDash;
    case dml::stpldvLgDash:
      return agldsLongDash;
    case dml::stpldvDashDot:
    case dml::stpldvSysDashDot:
      return agldsDashDot;
    case dml::stpldvLgDashDot:
    case dml::stpldvSysDashDotDot:
      return agldsLongDashDot;
    case dml::stpldvLgDashDotDot:
      return agldsLongDashDotDot;
    case dml::stpldvSysDot:
      return agldsRoundDot;
    default:
      return ADefault;
  }
}

// Stroke and fill of DrawingML shape properties.
void ReadShapeProps(const dml::TCT_ShapeProperties *ASpPr, TKDNGraphicObj *AObj) {
  if (!ASpPr) return;
  if (auto *line = dynamic_cast<TKDNGraphicLine *>(AObj)) {
    const dml::TCT_LineProperties *ln = ASpPr->FA_Ln.get();
    const dml::TEG_LineFillProperties *lineFill = ln ? ln->FA_EG_LineFillProperties.get() : nullptr;
    line->FStroked = ln && !(lineFill && lineFill->FA_NoFill);
    if (line->FStroked) {
      if (Has(ln->FW)) line->FStrokeWeight = ln->FW / EmuPerPoint;
      if (ln->FCmpd <= dml::stclTri) line->FLineStyle = static_cast<TKDNGrCompoundLineStyle>(ln->FCmpd);
      if (lineFill && lineFill->FA_SolidFill)
        DmlColor(lineFill->FA_SolidFill->FA_EG_ColorChoice.get(), line->FStrokeColor, nullptr);
      if (ln->FA_EG_LineDashProperties && ln->FA_EG_LineDashProperties->FA_PrstDash)
        line->FLineDashStyle = DmlDash(ln->FA_EG_LineDashProperties->FA_PrstDash->FVal, line->FLineDashStyle);
    }
  }
  if (auto *rot = dynamic_cast<TKDNGraphicRotate *>(AObj)) {
    const dml::TEG_FillProperties *fill = ASpPr->FA_EG_FillProperties.get();
    rot->FFilled = fill && fill->FA_SolidFill;
    if (rot->FFilled) {
      double alpha = -1;
      if (DmlColor(fill->FA_SolidFill->FA_EG_ColorChoice.get(), rot->FFillColor, &alpha) && alpha >= 0)
        rot->FFillAlpha = alpha;
    }
  }
}

dml::TCT_GraphicalObjectData *GraphicData(const TXsbChild<dml::TCT_GraphicalObject> &AGraphic) {
  return AGraphic ? AGraphic->FA_GraphicData.get() : nullptr;
}

// A barcode's picture name: "KDNBarcode+symbology+font size+text".
bool IsBarcodeName(const std::string &AName) {
  static constexpr std::string_view prefix = "kdnbarcode";
  if (AName.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(AName[i])) != prefix[i]) return false;
  return true;
}

// ---- VML

// The declarations of a VML style ("width:72pt;mso-position-horizontal:center"), names lower-cased.
std::map<std::string, std::string> ParseStyle(const std::string &AStyle) {
  std::map<std::string, std::string> result;
  size_t pos = 0;
  auto trim = [](std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
  };
  while (pos < AStyle.size()) {
    size_t end = AStyle.find(';', pos);
    if (end == std::string::npos) end = AStyle.size();
    std::string_view item(AStyle.data() + pos, end - pos);
    if (size_t colon = item.find(':'); colon != std::string_view::npos) {
      std::string key(trim(item.substr(0, colon)));
      for (char &c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      result[key] = std::string(trim(item.substr(colon + 1)));
    }
    pos = end + 1;
  }
  return result;
}

double StyleNumber(const std::string &AText, double ADefault) {
  if (AText.empty()) return ADefault;
  std::string t = AText;
  for (char &c : t)
    if (c == ',') c = '.';
  char *end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  // Numbers beyond any sensible value are cut, so that nothing downstream overflows.
  return end == t.c_str() || !std::isfinite(v) ? ADefault : std::clamp(v, -1e6, 1e6);
}

// The two numbers of a VML pair ("1800,1440"), each its default where absent.
void VmlPair(const std::string &AText, double ADefX, double ADefY, double &AX, double &AY) {
  const size_t comma = AText.find(',');
  AX = StyleNumber(AText.substr(0, comma), ADefX);
  AY = comma == std::string::npos ? ADefY : StyleNumber(AText.substr(comma + 1), ADefY);
}

// How a VML shape or group other than a rule wraps by its style (AStyle) and its w10:wrap (among
// AElements), before a side is chosen.
TKDNGrObjWrap VmlWrap(const std::map<std::string, std::string> &AStyle, const vml::TEG_ShapeElements *AElements) {
  auto prop = [&](const char *AName) {
    auto it = AStyle.find(AName);
    return it == AStyle.end() ? std::string() : it->second;
  };
  const std::string posH = prop("mso-position-horizontal"), relH = prop("mso-position-horizontal-relative");
  const std::string posV = prop("mso-position-vertical"), relV = prop("mso-position-vertical-relative");
  const int zIndex = static_cast<int>(StyleNumber(prop("z-index"), 0));
  if (posH == "absolute" && (relH == "text" || relH == "char") && posV == "absolute" &&
      (relV == "text" || relV == "line"))
    return agowInLine;
  if (AElements && AElements->FWrap && !AElements->FWrap->FType.empty()) {
    // A wrap that names no type (a watermark's, which gives only its anchors) says nothing of the
    // wrapping: the shape's style does.
    const std::string &type = AElements->FWrap->FType;
    if (type == "none") return zIndex < 0 ? agowBehind : AStyle.count("position") ? agowInFront : agowInLine;
    if (type == "square" || type == "tight" || type == "through" || type == "topAndBottom")
      return agow_ParaLeft;  // top and bottom as a drawing's: by its paragraph, alone in its rows
    return agowInLine;
  }
  // Placed on the page but saying nothing of wrapping: it floats, behind the text below stacking order 0.
  if (prop("position") == "absolute") return zIndex < 0 ? agowBehind : agowInFront;
  return agowInLine;
}

// Whether a VML shape of the shape type AType (or nil) shows nothing: neither filled nor
// stroked, by itself or by its type, with no picture, text or text path.
bool DrawsNothing(const vml::TCT_ShapeStd *AShape, const vml::TCT_Shapetype *AType) {
  const bool ownType = AType && !AShape->FType.empty() && TypeId(AShape->FType) == AType->FId;
  const bool filled = AShape->FFilled == XSB_ABSENT_ENUM && ownType ? AType->IsFilled() : AShape->IsFilled();
  const bool stroked = AShape->FStroked == XSB_ABSENT_ENUM && ownType ? AType->IsStroked() : AShape->IsStroked();
  const vml::TEG_ShapeElements *el = AShape->FV_EG_ShapeElements.get();
  const bool shows = el && ((el->FV_ImagedataXsbList && el->FV_ImagedataXsbList->Count() > 0) || el->FV_Textbox ||
                            (el->FV_TextpathXsbList && el->FV_TextpathXsbList->Count() > 0));
  return !filled && !stroked && !shows;
}

// The index of AValue in ANames; ADefault when it is none of them.
template <size_t N>
int IndexIn(const std::string &AValue, const char *const (&ANames)[N], int ADefault = -1) {
  for (size_t i = 0; i < N; ++i)
    if (AValue == ANames[i]) return static_cast<int>(i);
  return ADefault;
}

// A shape type from a v:shapetype (or the inline geometry of a v:shape).
void FillShapeType(TKDNShapeType *AType, vml::TCT_ShapeStd *ASource) {
  AType->SetId(UTF8ToString(ASource->FId));
  if (!ASource->FPath.empty()) AType->Path()->SetAsString(UTF8ToString(ASource->FPath));
  if (!ASource->FCoordsize.empty()) AType->SetCoordSize(UTF8ToString(ASource->FCoordsize));
  if (!ASource->FAdj.empty()) AType->Adjust()->SetAsString(UTF8ToString(ASource->FAdj));
  AType->SetFilled(ASource->IsFilled());
  vml::TEG_ShapeElements *el = ASource->FV_EG_ShapeElements.get();
  if (!el) return;
  if (vml::TCT_Path *path = el->FV_Path.get()) {
    if (!path->FO_Connectlocs.empty()) AType->ConnectLocs()->SetAsString(UTF8ToString(path->FO_Connectlocs));
    if (!path->FTextboxrect.empty()) AType->TextBoxRect()->SetAsString(UTF8ToString(path->FTextboxrect));
    if (IsTrue(path->FArrowok)) AType->SetArrowsOk(true);
  }
  if (el->FV_Handles && el->FV_Handles->FV_HXsbList) {
    vml::TCT_HXsbList *list = el->FV_Handles->FV_HXsbList.get();
    for (int i = 0; i < list->Count(); ++i) {
      vml::TCT_H *h = list->GetItems(i);
      TKDNGraphicHandle *handle = AType->Handles()->Add();
      handle->SetInvX(IsTrue(h->FInvx));
      handle->SetInvY(IsTrue(h->FInvy));
      if (!h->FMap.empty()) handle->SetStrMap(UTF8ToString(h->FMap));
      if (!h->FPolar.empty()) handle->SetStrPolar(UTF8ToString(h->FPolar));
      if (!h->FPosition.empty()) handle->SetStrPosition(UTF8ToString(h->FPosition));
      if (!h->FRadiusrange.empty()) handle->SetStrRadRange(UTF8ToString(h->FRadiusrange));
      handle->SetSwitchXY(IsTrue(h->FSwitch));
      if (!h->FXrange.empty()) handle->SetStrXRange(UTF8ToString(h->FXrange));
      if (!h->FYrange.empty()) handle->SetStrYRange(UTF8ToString(h->FYrange));
    }
    AType->Adjust()->SetMinSize(list->Count(), 0);
  }
}

// A new shape type in the store with the formulas of ASource.
TKDNShapeType *AddShapeType(TKDNShapeTypes *ATypes, vml::TCT_ShapeStd *ASource) {
  TStringList formulas;
  if (ASource->FV_EG_ShapeElements)
    for (const std::string &f : ASource->FV_EG_ShapeElements->Formulas()) formulas.Add(UTF8ToString(f));
  TKDNShapeType *type = ATypes->Add(&formulas);
  FillShapeType(type, ASource);
  return type;
}

void ReadArrow(TKDNGraphicArrow *AArrow, const std::string &AHead, const std::string &ALength,
               const std::string &AWidth) {
  static const char *const heads[] = {"none", "block", "classic", "diamond", "oval", "open"};
  static const char *const lengths[] = {"short", "medium", "long"};
  static const char *const widths[] = {"narrow", "medium", "wide"};
  AArrow->FHead = static_cast<TKDNGraphicArrowHead>(IndexIn(AHead, heads, 0));
  AArrow->FLength = static_cast<TKDNGraphicArrowLength>(IndexIn(ALength, lengths, 0));
  AArrow->FWidth = static_cast<TKDNGraphicArrowWidth>(IndexIn(AWidth, widths, 0));
}

}  // namespace

// ---- pictures and placement

TKDNPicture *TKDNReadDOCX::GetPictureByRId(const String &ARId) {
  if (ARId.empty() || !FDoc->Pictures()) return nullptr;
  String target = FManager->FindPictTargetByRId(ARId);
  if (target.empty()) return nullptr;
  // Through an index by target that takes in the pictures stored since the last look-up: a
  // document of many pictures would otherwise walk the store for each.
  TKDNPictures *store = FDoc->Pictures();
  if (store->Count() < FPicturesIndexed) {
    FPictureIndex.clear();
    FPicturesIndexed = 0;
  }
  for (; FPicturesIndexed < store->Count(); ++FPicturesIndexed) {
    TKDNPicture *each = store->Items(FPicturesIndexed);
    FPictureIndex.emplace(each->Target(), each);
  }
  auto it = FPictureIndex.find(target);
  return it == FPictureIndex.end() ? nullptr : it->second;
}

TKDNCharRun *TKDNReadDOCX::PlaceGraphic(TKDNGraphicObj *AObj, TKDNLogPara *APara) {
  // Sizes and positions a file states beyond any page are cut to what a page can hold.
  for (double *v : {&AObj->FWidth, &AObj->FHeight, &AObj->FPosLeft, &AObj->FPosTop})
    *v = std::isfinite(*v) ? std::clamp(*v, -MaxPoints, MaxPoints) : 0;
  return APara->PlaceGraphicAtEnd(std::unique_ptr<TKDNGraphicObj>(AObj));
}

void TKDNReadDOCX::DoTextBoxContent(TKDNGraphicRotate *AObj, TKDNLogPara *APara, wml::TCT_TxbxContent *AContent) {
  TKDNGrTextBox *box = AObj->TextBox() ? AObj->TextBox() : AObj->AddTextBox();
  // Text boxes are sub-documents of the main document, wherever their anchor lies.
  TKDNLogDocEditor *sub = FDoc->AddTextBox(APara, box);
  // Fields and tracked changes around the shape do not reach into its text.
  TFieldsStack fields;
  fields.swap(FFieldsStack);
  TTrack track = FTrack;
  FTrack = TTrack();
  TFormField form = FFormField;
  FFormField = TFormField();
  struct Restore {
    TKDNReadDOCX *R;
    TFieldsStack &Fields;
    TTrack Track;
    TFormField Form;
    ~Restore() {
      // Moves and swaps only: a destructor that allocated could raise.
      R->FFieldsStack.swap(Fields);
      R->FTrack = std::move(Track);
      R->FFormField = Form;
    }
  } restore{this, fields, track, form};
  sub->Paras()->Clear();
  if (AContent && AContent->FBlockContents) DoParas(sub->Paras(), AContent->FBlockContents.get());
  SettleOpenInstructions();
  if (sub->Paras()->Count() == 0) sub->Paras()->AppendPara();
}

namespace {

void CollectParas(TKDNLogParas *AParas, std::set<const TKDNLogPara *> &AOut) {
  for (int i = 0; i < AParas->Count(); ++i) {
    TKDNLogParaItem *item = AParas->GetItems(i);
    if (auto *para = dynamic_cast<TKDNLogPara *>(item)) {
      AOut.insert(para);
    } else if (auto *table = dynamic_cast<TKDNTable *>(item)) {
      for (int r = 0; r < table->Count(); ++r)
        for (int c = 0; c < table->GetRows(r)->Count(); ++c)
          CollectParas(table->GetRows(r)->GetCells(c)->Paras(), AOut);
    }
  }
}

}  // namespace

void TKDNReadDOCX::DropTextBoxesOf(TKDNLogDocEditor *ADoc) {
  TKDNLogDocEditors *boxes = FDoc->TextBoxes();
  if (!boxes || !ADoc || ADoc == FDoc) return;
  std::set<const TKDNLogPara *> paras;
  CollectParas(ADoc->Paras(), paras);
  for (int i = boxes->Count() - 1; i >= 0; --i) {
    TKDNLogDocEditor *box = boxes->GetItems(i);
    if (!paras.count(box->OwnerPara())) continue;
    DropTextBoxesOf(box);
    boxes->Delete(box);
    i = std::min(i, boxes->Count());
  }
}

// ---- Groups

// Where a group's members lie: a point of the members' space in points is A + (c - C) x S.
struct TKDNDocxGroupMap {
  double AX = 0, AY = 0, CX = 0, CY = 0, SX = 1 / EmuPerPoint, SY = 1 / EmuPerPoint;
};

namespace {

using TGroupMap = TKDNDocxGroupMap;

// The map of the members of a group inside the space AOuter maps: the group's box there (ALeft,
// ATop, AWidth, AHeight, in AOuter's units) spans its members' space from (AOriginX, AOriginY)
// across (ASizeX, ASizeY); a size that is not positive keeps AOuter's scale.
TGroupMap InnerMap(const TGroupMap &AOuter, double ALeft, double ATop, double AWidth, double AHeight, double AOriginX,
                   double AOriginY, double ASizeX, double ASizeY) {
  TGroupMap m;
  m.AX = AOuter.AX + (ALeft - AOuter.CX) * AOuter.SX;
  m.AY = AOuter.AY + (ATop - AOuter.CY) * AOuter.SY;
  m.CX = AOriginX;
  m.CY = AOriginY;
  m.SX = ASizeX > 0 ? AOuter.SX * AWidth / ASizeX : AOuter.SX;
  m.SY = ASizeY > 0 ? AOuter.SY * AHeight / ASizeY : AOuter.SY;
  return m;
}

// The map of the members of a DrawingML group with transform AXfrm, inside the space AOuter maps.
TGroupMap InnerMap(const TGroupMap &AOuter, const dml::TCT_GroupTransform2D *AXfrm) {
  if (!AXfrm || !AXfrm->FA_Off || !AXfrm->FA_Ext) return AOuter;
  const auto num = [](int32_t AValue) { return Has(AValue) ? static_cast<double>(AValue) : 0.0; };
  const double x = num(AXfrm->FA_Off->FX), y = num(AXfrm->FA_Off->FY);
  return InnerMap(AOuter, x, y, num(AXfrm->FA_Ext->FCx), num(AXfrm->FA_Ext->FCy),
                  AXfrm->FA_ChOff ? num(AXfrm->FA_ChOff->FX) : x, AXfrm->FA_ChOff ? num(AXfrm->FA_ChOff->FY) : y,
                  AXfrm->FA_ChExt ? num(AXfrm->FA_ChExt->FCx) : 0, AXfrm->FA_ChExt ? num(AXfrm->FA_ChExt->FCy) : 0);
}

// A member of a group that stands in the line: the model has no group, so the member floats in
// front of the text at its offset (ALeft, ATop) from where the group stands, the character it is
// anchored at and its line; the group's own room in the line is GroupRoom's.
void FloatInLineGroup(TKDNGraphicObj *AObj, double ALeft, double ATop) {
  AObj->FWrap = agowInFront;
  AObj->FHorizPosRel = agohprCharacter;
  AObj->FVertPosRel = agovprLine;
  AObj->FHorizPos = agohpAbsolute;
  AObj->FVertPos = agovpAbsolute;
  AObj->FHorizPosType = AObj->FVertPosType = agoptAbsolute;
  AObj->FPosLeft = ALeft;
  AObj->FPosTop = ATop;
}

// The room a group standing in the line takes there, AWidth x AHeight points: an object that
// draws nothing, at the character its members are anchored at.
std::unique_ptr<TKDNGraphicObj> GroupRoom(double AWidth, double AHeight) {
  auto room = std::make_unique<TKDNGraphicRectangle>();
  room->FStroked = false;
  room->FFilled = false;
  room->FWidth = AWidth;
  room->FHeight = AHeight;
  room->FWrap = agowInLine;
  return room;
}

}  // namespace

// ---- DrawingML

namespace {

const dml::TCT_Transform2D *MemberXfrm(TXSBBase *AMember) {
  const dml::TCT_ShapeProperties *spPr = nullptr;
  if (auto *wsp = dynamic_cast<wp::TCT_WordprocessingShape *>(AMember)) spPr = wsp->FSpPr.get();
  if (auto *pict = dynamic_cast<pic::TCT_DrwPicture *>(AMember)) spPr = pict->FSpPr.get();
  return spPr ? spPr->FA_Xfrm.get() : nullptr;
}

}  // namespace

TKDNCharRun *TKDNReadDOCX::DoPict(wp::TCT_WordDrawing *ADrawing, TKDNLogPara *APara) {
  wp::TCT_Inline *inl = ADrawing->FInline.get();
  wp::TCT_Anchor *anchor = inl ? nullptr : ADrawing->FAnchor.get();
  if (!inl && !anchor) return nullptr;
  dml::TCT_GraphicalObjectData *data = GraphicData(inl ? inl->FA_Graphic : anchor->FA_Graphic);
  TXSBBase *graphic = data ? data->FObject : nullptr;
  wp::TCT_PositiveSize2D *extent = inl ? inl->FExtent.get() : anchor->FExtent.get();
  const double width = extent && Has(extent->FCx) ? extent->FCx / EmuPerPoint : 0;
  const double height = extent && Has(extent->FCy) ? extent->FCy / EmuPerPoint : 0;
  auto *group = dynamic_cast<wp::TCT_WordprocessingGroup *>(graphic);
  if (!group) {
    FDrawing = ADrawing;
    TKDNCharRun *run = DoDrawingObject(graphic, inl, anchor, width, height, 0, 0, APara);
    FDrawing = nullptr;
    return run;
  }
  // A group's shapes and pictures become objects of their own, placed where the group puts them.
  TKDNCharRun *first = nullptr;
  std::function<void(wp::TCT_WordprocessingGroup *, const TGroupMap &, int)> members =
      [&](wp::TCT_WordprocessingGroup *AGroup, const TGroupMap &AMap, int ADepth) {
        if (ADepth > 8) return;
        for (int i = 0; i < AGroup->FMembers.Count(); ++i) {
          TXSBBase *member = AGroup->FMembers.GetItems(i);
          if (auto *inner = dynamic_cast<wp::TCT_WordprocessingGroup *>(member)) {
            members(inner, InnerMap(AMap, inner->FGrpSpPr ? inner->FGrpSpPr->FA_Xfrm.get() : nullptr), ADepth + 1);
            continue;
          }
          const dml::TCT_Transform2D *x = MemberXfrm(member);
          if (!x || !x->FA_Off || !x->FA_Ext) continue;
          const double left = AMap.AX + ((Has(x->FA_Off->FX) ? x->FA_Off->FX : 0) - AMap.CX) * AMap.SX;
          const double top = AMap.AY + ((Has(x->FA_Off->FY) ? x->FA_Off->FY : 0) - AMap.CY) * AMap.SY;
          const double w = (Has(x->FA_Ext->FCx) ? x->FA_Ext->FCx : 0) * AMap.SX;
          const double h = (Has(x->FA_Ext->FCy) ? x->FA_Ext->FCy : 0) * AMap.SY;
          TKDNCharRun *run = DoDrawingObject(member, inl, anchor, w, h, left, top, APara);
          if (!first) first = run;
        }
      };
  // The group's own transform maps its members onto the extent of the drawing.
  TGroupMap top;
  if (const dml::TCT_GroupTransform2D *x = group->FGrpSpPr ? group->FGrpSpPr->FA_Xfrm.get() : nullptr) {
    const auto num = [](int32_t AValue) { return Has(AValue) ? static_cast<double>(AValue) : 0.0; };
    const bool child = x->FA_ChOff && x->FA_ChExt;
    top.CX = child ? num(x->FA_ChOff->FX) : x->FA_Off ? num(x->FA_Off->FX) : 0;
    top.CY = child ? num(x->FA_ChOff->FY) : x->FA_Off ? num(x->FA_Off->FY) : 0;
    const double cw = child ? num(x->FA_ChExt->FCx) : x->FA_Ext ? num(x->FA_Ext->FCx) : 0;
    const double ch = child ? num(x->FA_ChExt->FCy) : x->FA_Ext ? num(x->FA_Ext->FCy) : 0;
    if (cw > 0) top.SX = width / cw;
    if (ch > 0) top.SY = height / ch;
  }
  FInGroup = true;
  FGroupWidth = width;
  FGroupHeight = height;
  members(group, top, 0);
  FInGroup = false;
  // A group in the line takes its room there; its members float over it.
  if (inl) return PlaceGraphic(GroupRoom(width, height).release(), APara);
  return first;
}

namespace {

// The start of an object of size ASize in a frame of size AFrame aligned at the start, centre or
// end (the model's order after absolute; inside and outside as start and end).
double AlignedStart(int AAlign, double AFrame, double ASize) {
  switch (AAlign) {
    case 2:
      return (AFrame - ASize) / 2;
    case 3:
    case 5:
      return AFrame - ASize;
    default:
      return 0;
  }
}

// The width of the frame a horizontal position is taken from; 0 for a character.
double FrameWidth(const TKDNSEP *ASEP, wp::TST_RelFromH ARel) {
  switch (ARel) {
    case wp::strfhPage:
      return ASEP->GetPageWidth();
    case wp::strfhCharacter:
      return 0;
    case wp::strfhLeftMargin:
    case wp::strfhInsideMargin:
      return ASEP->GetMargLeft();
    case wp::strfhRightMargin:
    case wp::strfhOutsideMargin:
      return ASEP->GetMargRight();
    default:
      return ASEP->GetClientWidth();
  }
}

// The height of the frame a vertical position is taken from; 0 for a paragraph or a line.
double FrameHeight(const TKDNSEP *ASEP, wp::TST_RelFromV ARel) {
  switch (ARel) {
    case wp::strfvPage:
      return ASEP->GetPageHeight();
    case wp::strfvParagraph:
    case wp::strfvLine:
      return 0;
    case wp::strfvTopMargin:
    case wp::strfvInsideMargin:
      return ASEP->GetMargTop();
    case wp::strfvBottomMargin:
    case wp::strfvOutsideMargin:
      return ASEP->GetMargBottom();
    default:
      return ASEP->GetClientHeight();
  }
}

}  // namespace

std::vector<TDocxBoxText> DocxBoxTexts(std::string_view AXml) {
  static constexpr std::string_view local = "txbxContent";
  std::vector<TDocxBoxText> places;
  auto nameAt = [&](size_t AAt) {
    // The qualified name of the tag whose '<' is at AAt (after '/' for an end tag).
    size_t from = AAt + 1;
    if (from < AXml.size() && AXml[from] == '/') ++from;
    size_t to = from;
    while (to < AXml.size() && !std::strchr(" \t\r\n/>", AXml[to])) ++to;
    return AXml.substr(from, to - from);
  };
  auto isBoxText = [&](std::string_view AName) {
    return AName.size() > local.size() && AName.ends_with(local) && AName[AName.size() - local.size() - 1] == ':';
  };
  for (size_t at = AXml.find('<'); at != std::string_view::npos; at = AXml.find('<', at + 1)) {
    if (AXml.compare(at, 2, "</") == 0 || !isBoxText(nameAt(at))) continue;
    const size_t open = AXml.find('>', at);
    if (open == std::string_view::npos) break;
    if (AXml[open - 1] == '/') {
      places.push_back({at, open + 1, open + 1, open + 1});
      at = open;
      continue;
    }
    // Its end tag, past text boxes of drawings inside it.
    int depth = 0;
    size_t close = std::string_view::npos, gt = std::string_view::npos;
    for (size_t p = AXml.find('<', open); p != std::string_view::npos; p = AXml.find('<', p + 1)) {
      if (!isBoxText(nameAt(p))) continue;
      gt = AXml.find('>', p);
      if (gt == std::string_view::npos) break;
      if (AXml[p + 1] != '/') {
        if (AXml[gt - 1] != '/') ++depth;
      } else if (depth-- == 0) {
        close = p;
        break;
      }
    }
    // One left open ends the places: what follows is not to be told apart.
    if (close == std::string_view::npos || gt == std::string_view::npos) break;
    places.push_back({at, open + 1, close, gt + 1});
    at = gt;
  }
  return places;
}

size_t DocxFallbackStart(std::string_view AXml) {
  const size_t nameEnd = AXml.find_first_of(" \t\r\n>/");
  if (AXml.empty() || AXml[0] != '<' || nameEnd == std::string_view::npos) return std::string_view::npos;
  const std::string_view name = AXml.substr(1, nameEnd - 1);
  const size_t colon = name.find(':');
  if (name.substr(colon == std::string_view::npos ? 0 : colon + 1) != "AlternateContent")
    return std::string_view::npos;
  const std::string open =
      "<" + std::string(colon == std::string_view::npos ? std::string_view() : name.substr(0, colon + 1)) + "Fallback";
  // The last: choices come before it, and what the fallback holds is kept without boxes' texts.
  for (size_t at = AXml.rfind(open); at != std::string_view::npos && at > 0; at = AXml.rfind(open, at - 1))
    if (at + open.size() < AXml.size() && std::strchr(" \t\r\n>/", AXml[at + open.size()])) return at;
  return std::string_view::npos;
}

std::string DocxWithoutBoxTexts(const std::string &AXml) {
  const std::vector<TDocxBoxText> places = DocxBoxTexts(AXml);
  std::string out;
  size_t copied = 0;
  for (const TDocxBoxText &place : places) {
    out.append(AXml, copied, place.From - copied);
    copied = place.To;
  }
  out.append(AXml, copied, std::string::npos);
  return out;
}

TKDNCharRun *TKDNReadDOCX::DoDrawingObject(TXSBBase *AGraphic, wp::TCT_Inline *AInline, wp::TCT_Anchor *AAnchor,
                                           double AWidth, double AHeight, double ALeft, double ATop,
                                           TKDNLogPara *APara) {
  wp::TCT_Inline *inl = AInline;
  wp::TCT_Anchor *anchor = AAnchor;
  auto *pict = dynamic_cast<pic::TCT_DrwPicture *>(AGraphic);
  auto *wsp = dynamic_cast<wp::TCT_WordprocessingShape *>(AGraphic);
  const double width = AWidth;
  const double height = AHeight;

  std::unique_ptr<TKDNGraphicObj> obj;
  const dml::TCT_ShapeProperties *spPr = nullptr;
  // A picture whose part the package lacks, or that is linked to an outside file (never fetched),
  // is kept as read for a save in an object of its size that draws nothing, and said.
  const dml::TCT_Blip *blip = pict && pict->FBlipFill ? pict->FBlipFill->FA_Blip.get() : nullptr;
  TKDNPicture *picture = blip ? GetPictureByRId(UTF8ToString(blip->FR_Embed)) : nullptr;
  // Only one that a relationship of the package names: without it there is nothing to keep.
  const std::string named = !blip ? std::string() : !blip->FR_Embed.empty() ? blip->FR_Embed : blip->FR_Link;
  const bool unseen = pict && !picture && !named.empty() && !FManager->FindPictTargetByRId(UTF8ToString(named)).empty();
  if (unseen) ++FPicturesNotDrawn;
  // A picture that names none (a frame's empty picture) is kept as read, as a chart is; a group's
  // member has no drawing of its own to keep, and one whose relationship is missing is left out.
  if (pict && !picture && !unseen && (FInGroup || !FDrawing || !named.empty())) return nullptr;
  if (pict && picture) {
    spPr = pict->FSpPr.get();
    std::string name = pict->FNvPicPr && pict->FNvPicPr->FCNvPr ? pict->FNvPicPr->FCNvPr->FName : std::string();
    // A barcode draws on a canvas of its own size: one beyond any page is read as the picture.
    if (inl && IsBarcodeName(name) && width > 0 && height > 0 && width <= MaxCanvas && height <= MaxCanvas) {
      // "KDNBarcode+symbology+font size+text"; the text ends at the next "+".
      std::vector<std::string> parts;
      for (size_t at = 0; parts.size() < 4;) {
        size_t plus = name.find('+', at);
        parts.push_back(name.substr(at, plus == std::string::npos ? std::string::npos : plus - at));
        if (plus == std::string::npos) break;
        at = plus + 1;
      }
      parts.resize(4);
      char canvasName[64];
      std::snprintf(canvasName, sizeof canvasName, "Barcode%.0fx%.0f", width, height);
      TKDNPictures *store = FDoc->Pictures();
      auto *canvas = dynamic_cast<TKDNGraphicBMPCanvas *>(store->FindByIdName(UTF8ToString(canvasName)));
      if (!canvas && !store->FindByIdName(UTF8ToString(canvasName)))
        canvas = store->AddCanvas(UTF8ToString(canvasName), static_cast<Integer>(RoundHalfAway(width)),
                                  static_cast<Integer>(RoundHalfAway(height)));
      if (canvas) {
        auto barcode = std::make_unique<TKDNGraphicBarcode>(canvas, KDNBarcodeTypeByName(UTF8ToString(parts[1])));
        barcode->SetText(UTF8ToString(parts[3]));
        barcode->FFontsize = StyleNumber(parts[2], 0);
        obj = std::move(barcode);
      }
    }
    if (!obj) {
      // The picture's description is its name in the document, which the writer stores again.
      const dml::TCT_NonVisualDrawingProps *docPr = inl ? inl->FDocPr.get() : anchor->FDocPr.get();
      if (docPr && !docPr->FDescr.empty()) picture->SetUserName(UTF8ToString(docPr->FDescr));
      obj = std::make_unique<TKDNGraphicPicture>(picture, width, height);
    }
    auto *picObj = static_cast<TKDNGraphicPicture *>(obj.get());
    if (dml::TCT_RelativeRect *src = pict->FBlipFill->FA_SrcRect.get()) {
      picObj->FCropLeft = Has(src->FL) ? src->FL / 100000.0 : 0;
      picObj->FCropTop = Has(src->FT) ? src->FT / 100000.0 : 0;
      picObj->FCropRight = Has(src->FR) ? src->FR / 100000.0 : 0;
      picObj->FCropBottom = Has(src->FB) ? src->FB / 100000.0 : 0;
    }
    if (spPr && spPr->FA_Xfrm) {
      picObj->FFlipX = spPr->FA_Xfrm->FFlipH == 1;
      picObj->FFlipY = spPr->FA_Xfrm->FFlipV == 1;
    }
  } else if (wsp) {
    spPr = wsp->FSpPr.get();
    const bool hasText = wsp->FTxbx && wsp->FTxbx->FBox.FTxbxContent;
    int geometry = -1;
    if (spPr && spPr->FA_EG_Geometry && spPr->FA_EG_Geometry->FA_PrstGeom)
      geometry = spPr->FA_EG_Geometry->FA_PrstGeom->FPrst;
    // A text box proper is the model's text box shape, whatever its outline.
    if (hasText && wsp->FCNvSpPr && wsp->FCNvSpPr->FTxBox == 1) geometry = -1;
    switch (geometry) {
      case dml::ststRect:
        obj = std::make_unique<TKDNGraphicRectangle>();
        break;
      case dml::ststEllipse:
        obj = std::make_unique<TKDNGraphicEllipse>();
        break;
      case dml::ststRoundRect:
        obj = std::make_unique<TKDNGraphicRoundRect>();
        break;
      case dml::ststLine:
      case dml::ststStraightConnector1:
        if (!hasText) obj = std::make_unique<TKDNGraphicLine>();
        break;
      default:
        break;
    }
    if (!obj && hasText && FDoc->ShapeTypes()) {
      // Any other outline holding text is read as a text box.
      TKDNShapeType *type = FDoc->ShapeTypes()->AddIfNotHasTextBox();
      type->Release();  // the shape counts its own use
      obj = std::make_unique<TKDNGraphicShape>(type);
    }
    if (!obj) return nullptr;
  } else {
    // Charts, diagrams, ink and the like: the model holds them as they were read, for a save, in
    // an object of their size that draws nothing.
    std::unique_ptr<TKDNKeptDrawing> kept = KeepDrawing();
    if (!kept) {
      ++FObjectsLost;
      return nullptr;
    }
    auto blank = std::make_unique<TKDNGraphicRectangle>();
    blank->FStroked = false;
    blank->FFilled = false;
    blank->FKept = std::move(kept);
    obj = std::move(blank);
    // (A picture naming none shows nothing in any reader: nothing is missing from the page.)
    if (!unseen && !pict) ++FNotDrawn;
  }

  TKDNGraphicObj *g = obj.get();
  g->FWidth = width;
  g->FHeight = height;
  dml::TCT_NonVisualDrawingProps *docPr = inl ? inl->FDocPr.get() : anchor->FDocPr.get();
  if (docPr && Has(docPr->FId)) g->FId = docPr->FId;
  // A picture one clicks to follow a link: its target, through the relationships of this part.
  if (docPr && docPr->FA_HlinkClick && !docPr->FA_HlinkClick->FR_Id.empty())
    g->FURL = FManager->FindPictTargetByRId(UTF8ToString(docPr->FA_HlinkClick->FR_Id));
  auto *rot = dynamic_cast<TKDNGraphicRotate *>(g);
  if (rot && spPr && spPr->FA_Xfrm && Has(spPr->FA_Xfrm->FRot) && spPr->FA_Xfrm->FRot != 0)
    rot->SetAngle(-(spPr->FA_Xfrm->FRot / 60000.0) * std::numbers::pi / 180.0);
  auto dist = [](int32_t AValue, double &ADest) {
    if (Has(AValue)) ADest = AValue / EmuPerPoint;
  };
  dist(inl ? inl->FDistL : anchor->FDistL, g->FOMargLeft);
  dist(inl ? inl->FDistT : anchor->FDistT, g->FOMargTop);
  dist(inl ? inl->FDistR : anchor->FDistR, g->FOMargRight);
  dist(inl ? inl->FDistB : anchor->FDistB, g->FOMargBottom);
  ReadShapeProps(spPr, g);

  if (inl && FInGroup) {
    FloatInLineGroup(g, ALeft, ATop);
  } else if (inl) {
    g->FWrap = agowInLine;
  } else {
    g->FLockAnchor = anchor->FLocked == 1;
    wp::TCT_PosH *h = anchor->FPositionH.get();
    wp::TCT_PosV *v = anchor->FPositionV.get();
    // A position given as a percentage of what it is relative to is that share of its extent.
    if (TKDNSEP *sep = FDoc->SEP()) {
      auto share = [](int32_t APct, double AExtent) {
        const double points = std::clamp(APct / 100000.0, -10.0, 10.0) * AExtent;
        return static_cast<int32_t>(std::nearbyint(std::clamp(points, -MaxPoints, MaxPoints) * EmuPerPoint));
      };
      if (h && h->FPosOffset == 0x7FFFFFFF && h->FAlign == 0 && h->FPctOffset != 0x7FFFFFFF)
        h->FPosOffset = share(h->FPctOffset, FrameWidth(sep, h->FRelativeFrom));
      if (v && v->FPosOffset == 0x7FFFFFFF && v->FAlign == 0 && v->FPctOffset != 0x7FFFFFFF)
        v->FPosOffset = share(v->FPctOffset, FrameHeight(sep, v->FRelativeFrom));
    }
    wp::TEG_WrapType *wrap = anchor->FEG_WrapType.get();
    if (!wrap || wrap->FWrapNone) {
      g->FWrap = anchor->FBehindDoc == 1 ? agowBehind : agowInFront;
    } else if (wrap->FWrapSquare && width <= FDoc->Width() - KDN_MIN_WRAP_ROOM) {
      // Text on one named side only: the object stands on the other side of it.
      if (wrap->FWrapSquare->FWrapText == wp::stwtLeft) {
        g->FWrap = agow_ParaRight;
      } else if (wrap->FWrapSquare->FWrapText == wp::stwtRight) {
        g->FWrap = agow_ParaLeft;
      } else if (h && h->FAlign == wp::stahLeft) {
        g->FWrap = agow_ParaLeft;
      } else if (h && h->FAlign == wp::stahRight) {
        g->FWrap = agow_ParaRight;
      } else {
        // The side with more room beside the object.
        const double client = FDoc->Width();
        const bool offset = h && h->FPosOffset != 0x7FFFFFFF;
        const double left = offset ? h->FPosOffset / EmuPerPoint : 0;
        const double right = offset ? left + width : client;
        g->FWrap = client - right > left ? agow_ParaLeft : agow_ParaRight;
      }
    } else if (wrap->FWrapTopAndBottom) {
      // Text above and below it only: it stands at its place by its paragraph, and the rows beside
      // it go below it (its side takes the whole column).
      g->FWrap = agow_ParaLeft;
    } else {
      // A square wrap with no room for text beside the object, and the other wraps: the text goes
      // on under it, as it does around an object in the text.
      g->FWrap = agowInLine;
    }
    const bool beside = g->FWrap == agow_ParaLeft || g->FWrap == agow_ParaRight;
    // The model's alignments in the order left, centre, right; the schema's in left, right, centre.
    static constexpr uint16_t align[] = {0, 1, 3, 2, 4, 5};
    // An object in the text has no position of its own.
    if (g->FWrap == agowInLine) h = nullptr, v = nullptr;
    if (h) {
      if (h->FPosOffset != 0x7FFFFFFF) g->FPosLeft = beside ? 0 : h->FPosOffset / EmuPerPoint + ALeft;
      if (h->FRelativeFrom <= wp::strfhOutsideMargin)
        g->FHorizPosRel = static_cast<TKDNGrObjHorizPosRelative>(h->FRelativeFrom);
      g->FHorizPos = h->FAlign < 6 ? static_cast<TKDNGrObjHorizPos>(align[h->FAlign]) : agohpAbsolute;
      // A member of an aligned group lies at its offset from where the group is aligned.
      if (FInGroup && !beside && g->FHorizPos != agohpAbsolute && FDoc->SEP()) {
        g->FPosLeft = AlignedStart(g->FHorizPos, FrameWidth(FDoc->SEP(), h->FRelativeFrom), FGroupWidth) + ALeft;
        g->FHorizPos = agohpAbsolute;
      }
    }
    if (v) {
      if (v->FPosOffset != 0x7FFFFFFF) g->FPosTop = beside ? 0 : v->FPosOffset / EmuPerPoint + ATop;
      if (v->FRelativeFrom <= wp::strfvOutsideMargin)
        g->FVertPosRel = static_cast<TKDNGrObjVertPosRelative>(v->FRelativeFrom);
      g->FVertPos = v->FAlign < 6 ? static_cast<TKDNGrObjVertPos>(align[v->FAlign]) : agovpAbsolute;
      if (FInGroup && !beside && g->FVertPos != agovpAbsolute && FDoc->SEP()) {
        g->FPosTop = AlignedStart(g->FVertPos, FrameHeight(FDoc->SEP(), v->FRelativeFrom), FGroupHeight) + ATop;
        g->FVertPos = agovpAbsolute;
      }
    }
    g->FHorizPosType = g->FHorizPos == agohpAbsolute ? agoptAbsolute : agoptAlignment;
    g->FVertPosType = g->FVertPos == agovpAbsolute ? agoptAbsolute : agoptAlignment;
    if (wrap && !wrap->FWrapNone) {
      // Text around the object: the model places it beside its paragraph or in the text, and a
      // save gives back the wrap and the position the file gave.
      auto file = std::make_unique<TKDNGrObjFileAnchor>();
      file->ModelWrap = g->FWrap;
      file->Wrap = wrap->FWrapTopAndBottom ? agofwTopAndBottom
                   : wrap->FWrapTight      ? agofwTight
                   : wrap->FWrapThrough    ? agofwThrough
                                           : agofwSquare;
      const wp::TST_WrapText side = wrap->FWrapSquare    ? wrap->FWrapSquare->FWrapText
                                    : wrap->FWrapTight   ? wrap->FWrapTight->FWrapText
                                    : wrap->FWrapThrough ? wrap->FWrapThrough->FWrapText
                                                         : wp::stwtLargest;
      if (side <= wp::stwtLargest) file->WrapText = static_cast<TKDNGrObjWrapText>(side);
      if (wp::TCT_PosH *fh = anchor->FPositionH.get()) {
        if (fh->FPosOffset != 0x7FFFFFFF) file->PosLeft = fh->FPosOffset / EmuPerPoint + ALeft;
        if (fh->FRelativeFrom <= wp::strfhOutsideMargin)
          file->HorizPosRel = static_cast<TKDNGrObjHorizPosRelative>(fh->FRelativeFrom);
        file->HorizPos = fh->FAlign < 6 ? static_cast<TKDNGrObjHorizPos>(align[fh->FAlign]) : agohpAbsolute;
        if (FInGroup && file->HorizPos != agohpAbsolute && FDoc->SEP()) {
          file->PosLeft = AlignedStart(file->HorizPos, FrameWidth(FDoc->SEP(), fh->FRelativeFrom), FGroupWidth) + ALeft;
          file->HorizPos = agohpAbsolute;
        }
      }
      if (wp::TCT_PosV *fv = anchor->FPositionV.get()) {
        if (fv->FPosOffset != 0x7FFFFFFF) file->PosTop = fv->FPosOffset / EmuPerPoint + ATop;
        if (fv->FRelativeFrom <= wp::strfvOutsideMargin)
          file->VertPosRel = static_cast<TKDNGrObjVertPosRelative>(fv->FRelativeFrom);
        file->VertPos = fv->FAlign < 6 ? static_cast<TKDNGrObjVertPos>(align[fv->FAlign]) : agovpAbsolute;
        if (FInGroup && file->VertPos != agovpAbsolute && FDoc->SEP()) {
          file->PosTop = AlignedStart(file->VertPos, FrameHeight(FDoc->SEP(), fv->FRelativeFrom), FGroupHeight) + ATop;
          file->VertPos = agovpAbsolute;
        }
      }
      g->FFileAnchor = std::move(file);
    }
  }

  if (rot && wsp && wsp->FTxbx && wsp->FTxbx->FBox.FTxbxContent) {
    TKDNGrTextBox *box = rot->AddTextBox();
    if (const dml::TCT_TextBodyProperties *body = wsp->FBodyPr.get()) {
      if (Has(body->FLIns)) box->FMargLeft = body->FLIns / EmuPerPoint;
      if (Has(body->FTIns)) box->FMargTop = body->FTIns / EmuPerPoint;
      if (Has(body->FRIns)) box->FMargRight = body->FRIns / EmuPerPoint;
      if (Has(body->FBIns)) box->FMargBottom = body->FBIns / EmuPerPoint;
      if (body->FAnchor == dml::sttatctr1) box->FVertAlign = atbvaCenter;
      if (body->FAnchor == dml::sttatb) box->FVertAlign = atbvaBottom;
      box->FAutoFit = body->FA_EG_TextAutofit && body->FA_EG_TextAutofit->FA_SpAutoFit;
    }
  }
  // A line runs from its place across its width and down its height; one its box flips one way
  // (not both) runs up from the bottom left corner of its box. In the text a line has no place of
  // its own and stands on its line by its box: it is kept going down.
  if (g->Type_() == agtLine && g->FWrap != agowInLine && spPr && spPr->FA_Xfrm &&
      (spPr->FA_Xfrm->FFlipH == 1) != (spPr->FA_Xfrm->FFlipV == 1)) {
    g->FPosTop += g->FHeight;
    g->FHeight = -g->FHeight;
  }
  TKDNCharRun *run = PlaceGraphic(obj.release(), APara);
  if (rot && rot->TextBox())
    DoTextBoxContent(rot, APara, dynamic_cast<wml::TCT_TxbxContent *>(wsp->FTxbx->FBox.FTxbxContent.get()));
  // A drawing the model draws as one object goes with it as read (a group's members are objects
  // of their own and do not), for a save to give back what the model does not hold of it.
  if (!FInGroup && FDrawing && !FDrawing->FRaw.empty() && !g->FKept && (picture || wsp)) {
    const std::string pictureId = picture ? blip->FR_Embed : std::string();
    const std::string linkId = docPr && docPr->FA_HlinkClick ? docPr->FA_HlinkClick->FR_Id : std::string();
    std::vector<std::string> held;
    for (const std::string *id : {&pictureId, &linkId})
      if (!id->empty()) held.push_back(*id);
    // The text of a text box is the model's: what the drawing keeps is its place, empty.
    const bool box = rot && rot->TextBox();
    if (std::unique_ptr<TKDNKeptDrawing> kept = KeepXml(box ? DocxWithoutBoxTexts(FDrawing->FRaw) : FDrawing->FRaw,
                                                        FDrawing->FRawAttributes, false, held)) {
      kept->PictureId = pictureId;
      kept->LinkId = linkId;
      kept->Stamp = DocxDrawingStamp(g);
      if (!FDrawing->FChoiceOf.empty()) kept->Choice = ChoiceStart(FDrawing->FChoiceOf, FDrawing->FRaw);
      KeepRunProps(g, FDrawing->FRunProps, *kept);
      g->FKeptRead = std::move(kept);
    }
  }
  return run;
}

std::string TKDNReadDOCX::ChoiceStart(const std::string &AAlternate, const std::string &AContent) const {
  // The alternate content's start tag, and that of the last choice begun before the content.
  const size_t altEnd = AAlternate.find('>');
  const size_t colon = AAlternate.find(':');
  if (altEnd == std::string::npos || AAlternate.empty() || AAlternate[0] != '<' || AAlternate[altEnd - 1] == '/')
    return std::string();
  const std::string prefix = colon < altEnd ? AAlternate.substr(1, colon - 1) : std::string();
  const std::string open = "<" + (prefix.empty() ? std::string() : prefix + ":") + "Choice";
  const size_t content = AAlternate.find(AContent);
  if (content == std::string::npos) return std::string();
  size_t choice = AAlternate.rfind(open, content);
  while (choice != std::string::npos && choice > altEnd && !std::strchr(" \t\r\n>", AAlternate[choice + open.size()]))
    choice = AAlternate.rfind(open, choice - 1);
  if (choice == std::string::npos || choice <= altEnd) return std::string();
  const size_t choiceEnd = choice == std::string::npos ? choice : AAlternate.find('>', choice);
  if (choiceEnd == std::string::npos || AAlternate[choiceEnd - 1] == '/') return std::string();
  std::string start = AAlternate.substr(0, altEnd);
  const std::string choiceTag = AAlternate.substr(choice, choiceEnd + 1 - choice);
  // The prefixes the tags and the choice's requirements name, declared by the part above them.
  std::vector<std::string> named;
  if (!prefix.empty()) named.push_back(prefix);
  if (const size_t at = choiceTag.find("Requires=\""); at != std::string::npos) {
    const size_t from = at + 10, close = choiceTag.find('"', from);
    for (size_t p = from; close != std::string::npos && p < close;) {
      size_t blank = choiceTag.find(' ', p);
      if (blank == std::string::npos || blank > close) blank = close;
      if (blank > p) named.push_back(choiceTag.substr(p, blank - p));
      p = blank + 1;
    }
  }
  for (int i = 0; FPartRoot && i < FPartRoot->Count(); ++i) {
    const std::string &name = FPartRoot->GetAttributes(i);
    if (name.size() <= 6 || name.compare(0, 6, "xmlns:") != 0) continue;
    if (std::find(named.begin(), named.end(), name.substr(6)) == named.end()) continue;
    if (start.find(" " + name + "=") != std::string::npos || choiceTag.find(" " + name + "=") != std::string::npos)
      continue;
    start += " " + name + "=\"";
    TXsbWriteXML::AppendEscaped(start, FPartRoot->GetValues(i), true);
    start += '"';
  }
  return start + ">" + choiceTag;
}

std::unique_ptr<TKDNKeptDrawing> TKDNReadDOCX::KeepDrawing() {
  if (!FDrawing || FDrawing->FRaw.empty()) return nullptr;
  return KeepXml(FDrawing->FRaw, FDrawing->FRawAttributes, false);
}

namespace {

// The prefixes an alternate content's choices require (Requires="cx1 w14"): declared where the
// choice is read, though no name of the choice need use them.
bool RequiredPrefix(const std::string &AXml, std::string_view APrefix) {
  for (size_t at = AXml.find("Requires=\""); at != std::string::npos; at = AXml.find("Requires=\"", at + 1)) {
    const size_t from = at + 10, close = AXml.find('"', from);
    if (close == std::string::npos) return false;
    std::string_view list(AXml.data() + from, close - from);
    while (!list.empty()) {
      const size_t blank = list.find(' ');
      if (list.substr(0, blank) == APrefix) return true;
      if (blank == std::string_view::npos) break;
      list.remove_prefix(blank + 1);
    }
  }
  return false;
}

}  // namespace

std::unique_ptr<TKDNKeptDrawing> TKDNReadDOCX::KeepXml(const std::string &AXml, const std::string &AOwnAttributes,
                                                       bool AWhole, const std::vector<std::string> &AHeld) {
  if (AXml.empty() || !FPartRoot) return nullptr;
  auto kept = std::make_unique<TKDNKeptDrawing>();
  kept->Xml = AXml;
  kept->Whole = AWhole;
  // The element's own declarations, and the part's of the other prefixes it uses, go with it, to
  // be declared where it is written. A whole element declares its own in its start tag.
  const std::string own = AWhole ? AXml.substr(0, AXml.find('>')) : AOwnAttributes;
  if (!AWhole) kept->Namespaces = AOwnAttributes;
  for (int i = 0; i < FPartRoot->Count(); ++i) {
    const std::string &name = FPartRoot->GetAttributes(i);
    if (name.size() <= 6 || name.compare(0, 6, "xmlns:") != 0) continue;
    if (own.find(name + "=") != std::string::npos || kept->Namespaces.find(name + "=") != std::string::npos) continue;
    const std::string use = name.substr(6) + ":";
    bool used = RequiredPrefix(kept->Xml, name.substr(6));
    for (size_t at = kept->Xml.find(use); at != std::string::npos && !used; at = kept->Xml.find(use, at + 1))
      used = at > 0 && std::strchr("< \t\r\n/", kept->Xml[at - 1]) != nullptr;
    if (!used) continue;
    if (!kept->Namespaces.empty()) kept->Namespaces += ' ';
    kept->Namespaces += name + "=\"";
    TXsbWriteXML::AppendEscaped(kept->Namespaces, FPartRoot->GetValues(i), true);
    kept->Namespaces += '"';
  }
  std::vector<String> ids;
  for (const std::string &id : KeptRelationshipIds(kept->Xml, kept->Namespaces))
    if (std::find(AHeld.begin(), AHeld.end(), id) == AHeld.end()) ids.push_back(UTF8ToString(id));
  FManager->CollectRelated(ids, kept->Parts);
  // A diagram's data name the drawing made of them by a relationship of the part the diagram
  // stands in (relId): that part goes with the others.
  const size_t direct = ids.size();
  for (const TKDNPackagePart &part : kept->Parts)
    if (part.Owner.empty())
      for (const std::string &id : KeptDataRelIds(part.Data))
        if (std::find(ids.begin(), ids.end(), UTF8ToString(id)) == ids.end()) ids.push_back(UTF8ToString(id));
  if (ids.size() > direct) FManager->CollectRelated(ids, kept->Parts);
  return kept;
}

// ---- VML

TKDNGraphicObj *TKDNReadDOCX::DoShape(vml::TEG_Vml *AVml, bool ATextBox, TKDNLogPara *APara, TKDNCharRun *&ARun) {
  ARun = nullptr;
  if (!AVml) return nullptr;
  TKDNShapeTypes *types = FDoc->ShapeTypes();
  vml::TCT_Shapetype *typeSource = AVml->Shapetype();
  // A shape type the package repeats is stored once.
  if (typeSource && types && !types->Find(UTF8ToString(typeSource->FId))) AddShapeType(types, typeSource);
  if (vml::TCT_ShapeStd *shape = AVml->Shape()) return DoVmlShape(shape, typeSource, nullptr, ATextBox, APara, ARun);
  // A group: its shapes, and those of the groups within it, become objects of their own, placed
  // where the group puts them (a drawing canvas is such a group).
  for (int i = 0; i < AVml->FItems.Count(); ++i) {
    auto *group = dynamic_cast<vml::TCT_Group *>(AVml->FItems.GetItems(i));
    if (!group || !group->FV_EG_Vml) continue;
    const std::map<std::string, std::string> style = ParseStyle(group->FStyle);
    auto value = [&](const char *AName) {
      auto it = style.find(AName);
      return it == style.end() ? String() : UTF8ToString(it->second);
    };
    const double width = VmlLengthToPoints(value("width"), 0), height = VmlLengthToPoints(value("height"), 0);
    TKDNGraphicObj *first = nullptr;
    const TKDNDocxGroupMap *outer = FVmlGroup;
    // The shape types declared among the members, wherever in the group, by id.
    std::map<std::string, vml::TCT_Shapetype *, std::less<>> declared;
    std::function<void(vml::TCT_Group *, const TKDNDocxGroupMap &, int)> members =
        [&](vml::TCT_Group *AGroup, const TKDNDocxGroupMap &AMap, int ADepth) {
          vml::TEG_Vml *items = AGroup->FV_EG_Vml.get();
          if (!items || ADepth > 8) return;
          for (int m = 0; m < items->FItems.Count(); ++m) {
            auto *member = static_cast<vml::TCT_ShapeStd *>(items->FItems.GetItems(m));
            if (auto *type = dynamic_cast<vml::TCT_Shapetype *>(member)) {
              if (types && !types->Find(UTF8ToString(type->FId))) AddShapeType(types, type);
              declared.emplace(type->FId, type);
              continue;
            }
            if (auto *inner = dynamic_cast<vml::TCT_Group *>(member)) {
              const std::map<std::string, std::string> own = ParseStyle(inner->FStyle);
              auto number = [&](const char *AName, double ADefault) {
                auto it = own.find(AName);
                return StyleNumber(it == own.end() ? std::string() : it->second, ADefault);
              };
              double ox = 0, oy = 0, cw = 0, ch = 0;
              VmlPair(inner->FCoordorigin, 0, 0, ox, oy);
              VmlPair(inner->FCoordsize, 1000, 1000, cw, ch);
              members(inner,
                      InnerMap(AMap, number("left", 0), number("top", 0), number("width", 0), number("height", 0), ox,
                               oy, cw, ch),
                      ADepth + 1);
              continue;
            }
            if (member->StdShapeType() > vml::xsstShape) continue;
            vml::TCT_Shapetype *memberType = typeSource;
            if (!member->FType.empty())
              if (auto it = declared.find(TypeId(member->FType)); it != declared.end()) memberType = it->second;
            // A canvas's own background, which draws nothing, is the room the canvas takes.
            if (group->FEditas == vml::steaCanvas && DrawsNothing(member, memberType)) continue;
            TKDNCharRun *run = nullptr;
            FVmlGroup = &AMap;
            TKDNGraphicObj *obj = DoVmlShape(member, memberType, group, ATextBox, APara, run);
            FVmlGroup = outer;
            if (!first) first = obj;
            if (!ARun) ARun = run;
          }
        };
    // The outermost group's coordinates span its box.
    double ox = 0, oy = 0, cw = 0, ch = 0;
    VmlPair(group->FCoordorigin, 0, 0, ox, oy);
    VmlPair(group->FCoordsize, 1000, 1000, cw, ch);
    TKDNDocxGroupMap top;
    top.CX = ox;
    top.CY = oy;
    top.SX = cw > 0 ? width / cw : 0;
    top.SY = ch > 0 ? height / ch : 0;
    struct Restore {
      TKDNReadDOCX *R;
      const TKDNDocxGroupMap *Map;
      ~Restore() { R->FVmlGroup = Map; }
    } restore{this, outer};
    members(group, top, 0);
    // A group in the line takes its room there; its members float over it.
    if (VmlWrap(style, group->FV_EG_ShapeElements.get()) == agowInLine)
      ARun = PlaceGraphic(GroupRoom(width, height).release(), APara);
    return first;
  }
  return nullptr;
}

TKDNGraphicObj *TKDNReadDOCX::DoVmlShape(vml::TCT_ShapeStd *shape, vml::TCT_Shapetype *typeSource,
                                         vml::TCT_ShapeStd *AGroup, bool ATextBox, TKDNLogPara *APara,
                                         TKDNCharRun *&ARun) {
  ARun = nullptr;
  TKDNShapeTypes *types = FDoc->ShapeTypes();
  std::unique_ptr<TKDNGraphicObj> obj;
  TKDNGraphicShape *shapeObj = nullptr;
  bool isLine = false;
  switch (shape->StdShapeType()) {
    case vml::xsstLine: {
      auto *l = static_cast<vml::TCT_Line *>(shape);
      obj = std::make_unique<TKDNGraphicLine>();
      obj->FPosLeft = l->FX1;
      obj->FPosTop = l->FY1;
      // From its start across its width and down its height, as every graphic's box runs.
      obj->FWidth = l->FX2 - l->FX1;
      obj->FHeight = l->FY2 - l->FY1;
      isLine = true;
      break;
    }
    case vml::xsstOval:
      obj = std::make_unique<TKDNGraphicEllipse>();
      break;
    case vml::xsstRect:
      if (IsTrue(shape->FO_Hr)) {
        auto hr = std::make_unique<TKDNGraphicHorizLine>();
        const std::string &a = shape->FO_Hralign;
        hr->FAlign = !a.empty() && a[0] == 'c' ? agohatCentered : !a.empty() && a[0] == 'r' ? agohatRight : agohatLeft;
        hr->FIsFullWidth = IsTrue(shape->FO_Hrstd);
        obj = std::move(hr);
      } else {
        obj = std::make_unique<TKDNGraphicRectangle>();
      }
      break;
    case vml::xsstRoundRect: {
      auto rr = std::make_unique<TKDNGraphicRoundRect>();
      rr->SetStrArcSize(UTF8ToString(static_cast<vml::TCT_RoundRect *>(shape)->FArcsize));
      obj = std::move(rr);
      break;
    }
    case vml::xsstShape: {
      TKDNShapeType *type = nullptr;
      if (!types) break;
      if (!shape->FType.empty() && (shape->FType[0] == '#' || types->Find(UTF8ToString(shape->FType)))) {
        type = types->Find(UTF8ToString(std::string(TypeId(shape->FType))));
      } else if (!shape->FPath.empty()) {
        type = types->Add(nullptr);
        type->SetId(u"KDNKDNKDN_" + IntToStr(types->Count()));
        if (!shape->FCoordsize.empty()) type->SetCoordSize(UTF8ToString(shape->FCoordsize));
        type->Path()->SetAsString(UTF8ToString(shape->FPath));
      } else if (ATextBox && shape->FV_EG_ShapeElements && shape->FV_EG_ShapeElements->FV_Textbox) {
        // A shape with neither type nor outline still holds its text: it is read as a text box.
        type = types->AddIfNotHasTextBox();
        type->Release();  // the shape counts its own use
      }
      // A shape of a type the package does not define, or of none (an embedded object's picture
      // frame often is one), that shows a picture or text keeps its box: a rectangle. So does
      // WordArt whose type its part does not declare (a watermark of a header, whose type another
      // part declared): its words are its text path's.
      if (const vml::TEG_ShapeElements *el = shape->FV_EG_ShapeElements.get();
          !type && el &&
          ((el->FV_ImagedataXsbList && el->FV_ImagedataXsbList->Count() > 0) || (ATextBox && el->FV_Textbox) ||
           (el->FV_TextpathXsbList && el->FV_TextpathXsbList->Count() > 0))) {
        type = types->AddIfNotHasTextBox();
        type->Release();  // the shape counts its own use
      }
      if (!type) break;
      auto s = std::make_unique<TKDNGraphicShape>(type);
      if (typeSource && typeSource->FV_EG_ShapeElements && typeSource->FV_EG_ShapeElements->FV_Path &&
          IsTrue(typeSource->FV_EG_ShapeElements->FV_Path->FArrowok))
        type->SetArrowsOk(true);
      if (type->Adjust() && type->Adjust()->Count() > 0) s->AddAdjust(type->Adjust());
      s->FShapeId = UTF8ToString(shape->FId);
      s->FIsWatermark = shape->FId.compare(0, 24, "PowerPlusWaterMarkObject") == 0;
      if (vml::TEG_ShapeElements *el = shape->FV_EG_ShapeElements.get(); el && el->FV_Stroke) {
        vml::TCT_StrokeChild *st = el->FV_Stroke.get();
        if (!st->FStartarrow.empty())
          ReadArrow(s->AddStartArrow(), st->FStartarrow, st->FStartarrowlength, st->FStartarrowwidth);
        if (!st->FEndarrow.empty()) ReadArrow(s->AddEndArrow(), st->FEndarrow, st->FEndarrowlength, st->FEndarrowwidth);
      }
      shapeObj = s.get();
      obj = std::move(s);
      break;
    }
    default:
      // Arcs, curves, images and polylines are not read.
      break;
  }
  if (!obj) return nullptr;
  TKDNGraphicObj *g = obj.get();
  auto *rot = dynamic_cast<TKDNGraphicRotate *>(g);
  auto *hr = dynamic_cast<TKDNGraphicHorizLine *>(g);

  // Style: a group member is placed and wrapped as its group is.
  const std::map<std::string, std::string> style = ParseStyle((AGroup ? AGroup : shape)->FStyle);
  const std::map<std::string, std::string> own = AGroup ? ParseStyle(shape->FStyle) : style;
  auto prop = [&](const char *AName) {
    auto it = style.find(AName);
    return it == style.end() ? std::string() : it->second;
  };
  auto ownProp = [&](const char *AName) {
    auto it = own.find(AName);
    return it == own.end() ? std::string() : it->second;
  };
  if (!isLine) {
    g->FWidth = VmlLengthToPoints(UTF8ToString(prop("width")), g->FWidth);
    g->FHeight = VmlLengthToPoints(UTF8ToString(prop("height")), g->FHeight);
    g->FPosLeft = VmlLengthToPoints(UTF8ToString(prop("margin-left")), g->FPosLeft);
    g->FPosTop = VmlLengthToPoints(UTF8ToString(prop("margin-top")), g->FPosTop);
  }
  vml::TEG_ShapeElements *elements = shape->FV_EG_ShapeElements.get();
  vml::TEG_ShapeElements *placeElements = (AGroup ? AGroup : shape)->FV_EG_ShapeElements.get();
  g->FWrap = hr ? agowInLine : VmlWrap(style, placeElements);
  const std::string posH = prop("mso-position-horizontal"), relH = prop("mso-position-horizontal-relative");
  const std::string posV = prop("mso-position-vertical"), relV = prop("mso-position-vertical-relative");
  const int zIndex = static_cast<int>(StyleNumber(prop("z-index"), 0));
  // Percentages are tenths of a percent; -10001 stands for none.
  auto percent = [&](const char *AName, double &ADest) {
    double v = StyleNumber(prop(AName), -1);
    if (v < 0) return false;
    ADest = v / 1000.0;
    return true;
  };
  static const char *const hPos[] = {"absolute", "left", "center", "right", "inside", "outside"};
  static const char *const vPos[] = {"absolute", "top", "center", "bottom", "inside", "outside"};
  if (percent("mso-left-percent", g->FPercentLeft))
    g->FHorizPosType = agoptPercent;
  else
    g->FHorizPosType = posH.empty() || posH == "absolute" ? agoptAbsolute : agoptAlignment;
  if (percent("mso-top-percent", g->FPercentTop))
    g->FVertPosType = agoptPercent;
  else
    g->FVertPosType = posV.empty() || posV == "absolute" ? agoptAbsolute : agoptAlignment;
  percent("mso-width-percent", g->FPercentWidth);
  percent("mso-height-percent", g->FPercentHeight);
  static const char *const sizeRel[] = {
      "margin", "page", "left-margin-area", "right-margin-area", "inner-margin-area", "outer-margin-area"};
  if (int i = IndexIn(prop("mso-width-relative"), sizeRel); i >= 0)
    g->FWidthRel = static_cast<TKDNGrObjWidthRelative>(i);
  if (int i = IndexIn(prop("mso-height-relative"), sizeRel); i >= 0) {
    static constexpr TKDNGrObjHeightRelative heights[] = {agohrMargin,       agohrPage,         agohrTopMargin,
                                                          agohrBottomMargin, agohrInsideMargin, agohrOutsideMargin};
    g->FHeightRel = heights[i];
  }
  if (int i = IndexIn(posH, hPos); i >= 0) g->FHorizPos = static_cast<TKDNGrObjHorizPos>(i);
  {
    static const char *const rel[] = {
        "margin", "page", "left-margin-area", "right-margin-area", "inner-margin-area", "outer-margin-area", "none",
        "text",   "char"};
    static constexpr TKDNGrObjHorizPosRelative refs[] = {agohprMargin,      agohprPage,         agohprLeftMargin,
                                                         agohprRightMargin, agohprInsideMargin, agohprOutsideMargin,
                                                         agohprColumn,      agohprColumn,       agohprColumn};
    if (int i = IndexIn(relH, rel); i >= 0) g->FHorizPosRel = refs[i];
  }
  if (int i = IndexIn(posV, vPos); i >= 0) g->FVertPos = static_cast<TKDNGrObjVertPos>(i);
  {
    static const char *const rel[] = {
        "margin", "page", "line", "top-margin-area", "bottom-margin-area", "inner-margin-area", "outer-margin-area",
        "none",   "text", "char"};
    static constexpr TKDNGrObjVertPosRelative refs[] = {
        agovprMargin,       agovprPage,          agovprLine,      agovprTopMargin, agovprBottomMargin,
        agovprInsideMargin, agovprOutsideMargin, agovprParagraph, agovprParagraph, agovprParagraph};
    if (int i = IndexIn(relV, rel); i >= 0) g->FVertPosRel = refs[i];
  }
  g->FZIndex = zIndex;
  // The distances kept between the shape and the text around it.
  for (const auto &[name, dest] :
       {std::pair{"mso-wrap-distance-left", &g->FOMargLeft}, std::pair{"mso-wrap-distance-top", &g->FOMargTop},
        std::pair{"mso-wrap-distance-right", &g->FOMargRight}, std::pair{"mso-wrap-distance-bottom", &g->FOMargBottom}})
    if (const std::string value = prop(name); !value.empty())
      *dest = std::clamp(VmlLengthToPoints(UTF8ToString(value), *dest), 0.0, MaxPoints);
  if (rot && !ownProp("rotation").empty())
    rot->SetAngle(-StyleNumber(ownProp("rotation"), 0) * std::numbers::pi / 180.0);
  // A group's member: its box (a line's ends) in the coordinates of its group, which FVmlGroup
  // maps into the outermost group's box; that box stands where the group's style puts it.
  if (AGroup && FVmlGroup) {
    const TKDNDocxGroupMap &m = *FVmlGroup;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (isLine) {
      const auto *l = static_cast<vml::TCT_Line *>(shape);
      VmlPair(l->FFromText, 0, 0, x1, y1);
      VmlPair(l->FToText, 0, 0, x2, y2);
    } else {
      x1 = StyleNumber(ownProp("left"), m.CX);
      y1 = StyleNumber(ownProp("top"), m.CY);
      x2 = x1 + StyleNumber(ownProp("width"), 0);
      y2 = y1 + StyleNumber(ownProp("height"), 0);
    }
    g->FPosLeft = m.AX + (x1 - m.CX) * m.SX;
    g->FPosTop = m.AY + (y1 - m.CY) * m.SY;
    g->FWidth = (x2 - x1) * m.SX;
    g->FHeight = (y2 - y1) * m.SY;
    // Scales of groups within groups multiply: a box they take past any number is none.
    for (double *v : {&g->FPosLeft, &g->FPosTop, &g->FWidth, &g->FHeight})
      if (!std::isfinite(*v)) *v = 0;
    if (g->FWrap == agowInLine) {
      // The group stands in the line: the member floats over the room it takes there.
      FloatInLineGroup(g, g->FPosLeft, g->FPosTop);
    } else {
      g->FPosLeft += VmlLengthToPoints(UTF8ToString(prop("margin-left")), 0);
      g->FPosTop += VmlLengthToPoints(UTF8ToString(prop("margin-top")), 0);
    }
  }
  if ((g->FWrap == agow_ParaLeft || g->FWrap == agow_ParaRight) && prop("mso-wrap-style") == "square") {
    if (g->FHorizPos == agohpRight) {
      g->FWrap = agow_ParaRight;
    } else if (g->FHorizPos != agohpAbsolute) {
      g->FWrap = agow_ParaLeft;
    } else {
      const double page = FDoc->SEP() ? FDoc->SEP()->FPageWidth : 0;
      g->FWrap = page - (g->FPosLeft + g->FWidth) > g->FPosLeft ? agow_ParaLeft : agow_ParaRight;
    }
  }
  const std::string wrapType = placeElements && placeElements->FWrap ? placeElements->FWrap->FType : std::string();
  // The sides the text goes on (both when the file names none); on one named side only, the shape
  // stands on the other side of it.
  const std::string wrapSide = placeElements && placeElements->FWrap ? placeElements->FWrap->FSide : std::string();
  if ((g->FWrap == agow_ParaLeft || g->FWrap == agow_ParaRight) && wrapType != "topAndBottom") {
    if (wrapSide == "left") g->FWrap = agow_ParaRight;
    if (wrapSide == "right") g->FWrap = agow_ParaLeft;
  }
  // Without room for text beside it, the text goes on under it, as a drawing's does; one with text
  // only above and below it keeps its place beside its paragraph, which it takes whole.
  if ((g->FWrap == agow_ParaLeft || g->FWrap == agow_ParaRight) && g->FWidth > FDoc->Width() - KDN_MIN_WRAP_ROOM &&
      wrapType != "topAndBottom")
    g->FWrap = agowInLine;
  if (!hr && (wrapType == "square" || wrapType == "tight" || wrapType == "through" || wrapType == "topAndBottom") &&
      (g->FWrap == agow_ParaLeft || g->FWrap == agow_ParaRight || g->FWrap == agowInLine)) {
    // The model places the shape beside its paragraph or in the text; a save gives back the wrap
    // and the position the file gave.
    const std::string &type = wrapType;
    auto file = std::make_unique<TKDNGrObjFileAnchor>();
    file->ModelWrap = g->FWrap;
    file->Wrap = type == "topAndBottom" ? agofwTopAndBottom
                 : type == "tight"      ? agofwTight
                 : type == "through"    ? agofwThrough
                                        : agofwSquare;
    file->WrapText = wrapSide == "left"      ? agowtLeft
                     : wrapSide == "right"   ? agowtRight
                     : wrapSide == "largest" ? agowtLargest
                                             : agowtBothSides;
    file->PosLeft = g->FPosLeft;
    file->PosTop = g->FPosTop;
    file->HorizPos = g->FHorizPos;
    file->HorizPosRel = g->FHorizPosRel;
    file->VertPos = g->FVertPos;
    file->VertPosRel = g->FVertPosRel;
    g->FFileAnchor = std::move(file);
    if (g->FWrap == agowInLine) {
      // An object in the text has no position of its own, as a drawing's has none.
      g->FPosLeft = g->FPosTop = 0;
      g->FHorizPos = agohpAbsolute;
      g->FVertPos = agovpAbsolute;
      g->FHorizPosType = g->FVertPosType = agoptAbsolute;
    }
  }
  if (shapeObj && !shape->FAlt.empty()) shapeObj->SetAlt(UTF8ToString(shape->FAlt));

  // Adjust values, stroke and fill.
  if (!shape->FAdj.empty()) g->UpdateAdjust(UTF8ToString(shape->FAdj));
  // A shape that says nothing of its stroke or fill has its shape type's.
  const bool ownType = typeSource && !shape->FType.empty() && TypeId(shape->FType) == typeSource->FId;
  if (auto *line = dynamic_cast<TKDNGraphicLine *>(g)) {
    line->FStroked = shape->FStroked == XSB_ABSENT_ENUM && ownType ? typeSource->IsStroked() : shape->IsStroked();
    if (!shape->FStrokecolor.empty()) line->FStrokeColor = VmlColorToRGB(UTF8ToString(shape->FStrokecolor));
    // An absent weight keeps the usual hairline of the model.
    if (!shape->FStrokeweight.empty()) line->FStrokeWeight = VmlLengthToPoints(UTF8ToString(shape->FStrokeweight), 0);
    if (elements && elements->FV_Stroke) {
      vml::TCT_StrokeChild *st = elements->FV_Stroke.get();
      const std::string &dash = st->FDashstyle;
      if (dash == "1 1")
        line->FLineDashStyle = st->FEndcap == "round" ? agldsDashDot : agldsSquareDot;
      else if (dash == "dash")
        line->FLineDashStyle = agldsDash;
      else if (dash == "dashDot")
        line->FLineDashStyle = agldsDashDot;
      else if (dash == "longDash")
        line->FLineDashStyle = agldsLongDash;
      else if (dash == "longDashDotDot")
        line->FLineDashStyle = agldsLongDashDotDot;
      const std::string &ls = st->FLinestyle;
      if (ls == "thinThin")
        line->FLineStyle = agclsDouble;
      else if (ls == "thinThick")
        line->FLineStyle = agclsThinThick;
      else if (ls == "thickThin")
        line->FLineStyle = agclsThickThin;
      else if (ls == "thickBetweenThin")
        line->FLineStyle = agclsTri;
    }
  }
  g->FURL = UTF8ToString(shape->FHref);
  g->FTitle = UTF8ToString(shape->FTitle);
  // A drawn object other than a free shape holds its alternative text as its title.
  if (!shapeObj && g->FTitle.empty()) g->FTitle = UTF8ToString(shape->FAlt);
  if (rot) {
    rot->FFilled = shape->IsFilled();
    if (shape->FFilled == XSB_ABSENT_ENUM && ownType) rot->FFilled = typeSource->IsFilled();
    if (!shape->FFillcolor.empty()) rot->FFillColor = VmlColorToRGB(UTF8ToString(shape->FFillcolor));
    // How opaque the fill is: a fraction, or 65536ths with "f" (a watermark's is a half).
    if (elements && elements->FV_FillXsbList && elements->FV_FillXsbList->Count() > 0) {
      const std::string &opacity = elements->FV_FillXsbList->GetItems(0)->FOpacity;
      char *end = nullptr;
      const double v = opacity.empty() ? -1 : std::strtod(opacity.c_str(), &end);
      if (end && end != opacity.c_str() && std::isfinite(v) && v >= 0)
        rot->FFillAlpha = std::min(*end == 'f' ? v / 65536.0 : v, 1.0);
    }
  }
  if (shapeObj && elements && elements->FV_ImagedataXsbList && elements->FV_ImagedataXsbList->Count() > 0)
    shapeObj->SetPicture(GetPictureByRId(UTF8ToString(elements->FV_ImagedataXsbList->GetItems(0)->RelationshipId())));
  if (shapeObj && elements && elements->FV_TextpathXsbList && elements->FV_TextpathXsbList->Count() > 0)
    shapeObj->FTextPath = UTF8ToString(elements->FV_TextpathXsbList->GetItems(0)->FString);

  // Text box.
  vml::TCT_Textbox *textbox = ATextBox && elements ? elements->FV_Textbox.get() : nullptr;
  auto *content = textbox ? dynamic_cast<wml::TCT_TxbxContent *>(textbox->FBox.FTxbxContent.get()) : nullptr;
  if (rot && content) {
    TKDNGrTextBox *box = rot->AddTextBox();
    if (!textbox->FInset.empty()) box->SetMargsAsString(UTF8ToString(textbox->FInset));
    box->FAutoFit = textbox->FStyle.find("mso-fit-shape-to-text:t") != std::string::npos;
    const std::string anchor = ownProp("v-text-anchor");
    if (anchor.starts_with("bottom")) box->FVertAlign = atbvaBottom;
    if (anchor.starts_with("middle")) box->FVertAlign = atbvaCenter;
    if (anchor.starts_with("top")) box->FVertAlign = atbvaTop;
  }
  ARun = PlaceGraphic(obj.release(), APara);
  if (rot && rot->TextBox()) DoTextBoxContent(rot, APara, content);
  return g;
}

// ---- a shape from XML text

TKDNGraphicObj *KDNReadXmlDefaultShape(TKDNLogDocEditor *AEditor, TKDNLogPara *APara, const String &AXml) {
  if (!AEditor || !APara) return nullptr;
  // The element is read as the only run of a document that declares the usual prefixes.
  const std::string text =
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
      "xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
      "xmlns:w10=\"urn:schemas-microsoft-com:office:word\"><w:body><w:p><w:r>" +
      StringToUTF8(AXml) + "</w:r></w:p></w:body></w:document>";
  TMemoryStream stream;
  stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
  stream.SetPosition(0);
  std::unique_ptr<TDocxPartHolder> part = CreateDocxPart(dpkDocument, nullptr);
  part->LoadFromStream(&stream);
  wml::TCT_Document *doc = DocxPartDocument(part.get());
  if (!doc || !doc->FBody || !doc->FBody->FBlockContents || doc->FBody->FBlockContents->Count() == 0) return nullptr;
  wml::TCT_P *p = doc->FBody->FBlockContents->GetItems(0)->FP.get();
  if (!p || !p->FEG_PContents || p->FEG_PContents->Count() == 0) return nullptr;
  wml::TCT_R *r = p->FEG_PContents->GetItems(0)->FR.get();
  if (!r || !r->FContent) return nullptr;
  for (int i = 0; i < r->FContent->Count(); ++i)
    if (wml::TCT_Picture *pict = r->FContent->GetItems(i)->FPict.get(); pict && pict->FV_EG_Vml) {
      TKDNReadDOCX reader(AEditor);
      TKDNCharRun *run = nullptr;
      return reader.DoShape(pict->FV_EG_Vml.get(), true, APara, run);
    }
  return nullptr;
}

}  // namespace kdn
