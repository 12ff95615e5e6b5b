// The hand-written parts of the VML classes: the shape kinds, line end points as lengths, the
// text box and VML content whose shapes keep their order.
#include "schema/drawingml/xsbKDNVML.h"

#include <cmath>
#include <cstdio>

#include "xsbgen/vml.h"

namespace kdn::vml {

// Reads a length with its unit and returns points. "1in" and "2.54cm" both give 72, "10px" gives
// 7.5. A number without a unit is taken as EMU, 12700 to the point, so "12700" gives 1. An unknown
// unit, "%" for example, or a missing number gives ADefault.
double XsbVmlLengthToPt(std::string_view AText, double ADefault) {
  size_t i = 0;
  while (i < AText.size() && AText[i] == ' ') ++i;
  size_t start = i;
  if (i < AText.size() && (AText[i] == '-' || AText[i] == '+')) ++i;
  while (i < AText.size() && ((AText[i] >= '0' && AText[i] <= '9') || AText[i] == '.')) ++i;
  std::string_view number = AText.substr(start, i - start);
  std::string unit;
  // Blanks are dropped and ASCII capitals lowered by adding 32, so "12 PT" has the unit "pt"
  // whatever the locale.
  for (size_t k = i; k < AText.size(); ++k)
    if (AText[k] != ' ') unit += static_cast<char>(AText[k] >= 'A' && AText[k] <= 'Z' ? AText[k] + 32 : AText[k]);
  // NaN as the fallback tells a number that failed to parse from a real 0.
  double v = XmlStrToFloatDef(number, std::nan(""));
  if (number.empty() || std::isnan(v)) return ADefault;
  if (unit == "cm") return v * 72 / 2.54;
  if (unit == "mm") return v * 7.2 / 2.54;
  if (unit == "in") return v * 72;
  if (unit == "pc") return v * 12;
  if (unit == "pt") return v;
  if (unit == "px") return v * 0.75;
  if (unit == "emu" || unit.empty()) return v / 12700;
  return ADefault;
}

namespace {

// Only the two explicit spellings of false count, so a shape whose attribute is unset or holds
// another value is stroked and filled.
bool IsFalse(int AValue) {
  return AValue == sttfF || AValue == sttfFalse;
}

// One decimal is kept, so finer positions are rounded: 12.34 and 5 give "12.3pt,5.0pt".
std::string PointText(double AX, double AY) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1fpt,%.1fpt", AX, AY);
  return buf;
}

// A missing or unreadable coordinate becomes 0: "10pt" alone gives the point 10, 0.
void SplitPoint(std::string_view AText, double &AX, double &AY) {
  size_t comma = AText.find(',');
  std::string_view x = AText.substr(0, comma);
  std::string_view y = comma == std::string_view::npos ? std::string_view() : AText.substr(comma + 1);
  AX = XsbVmlLengthToPt(x, 0);
  AY = XsbVmlLengthToPt(y, 0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
std::string_view TCT_ShapeStd::TagName() const {
  return {};
}
int TCT_ShapeStd::StdShapeType() const {
  return xsstShape;
}
bool TCT_ShapeStd::IsStroked() const {
  return !IsFalse(FStroked);
}
bool TCT_ShapeStd::IsFilled() const {
  return !IsFalse(FFilled);
}

#define XSB_KIND(Class, Name, Kind)         \
  std::string_view Class::TagName() const { \
    return Name;                            \
  }                                         \
  int Class::StdShapeType() const {         \
    return Kind;                            \
  }

XSB_KIND(TCT_Shape, "v:shape", xsstShape)
XSB_KIND(TCT_Rect, "v:rect", xsstRect)
XSB_KIND(TCT_Oval, "v:oval", xsstOval)
XSB_KIND(TCT_Image, "v:image", xsstImage)
XSB_KIND(TCT_Line, "v:line", xsstLine)
XSB_KIND(TCT_Arc, "v:arc", xsstArc)
XSB_KIND(TCT_Curve, "v:curve", xsstCurve)
XSB_KIND(TCT_PolyLine, "v:polyline", xsstPolyline)
XSB_KIND(TCT_RoundRect, "v:roundrect", xsstRoundRect)
XSB_KIND(TCT_Shapetype, "v:shapetype", xsstShapetype)
XSB_KIND(TCT_Group, "v:group", xsstGroup)

TST_w10Wrap TCT_ShapeStd::W10Wrap() const {
  // The shape elements object must exist, while the wrap in it may be missing. A type whose lookup
  // gives no ordinal above 0 counts as no wrap.
  TCT_Wrap *wrap = FV_EG_ShapeElements->FWrap.get();
  if (!wrap) return stw10wNone;
  int v = XsbEnumFind(EnumInfo_TST_w10Wrap, wrap->FType);
  return v > 0 ? static_cast<TST_w10Wrap>(v) : stw10wNone;
}

// ---------------------------------------------------------------------------------------------
// Shape elements keep the order in which they were read.
TXSBBase *TEG_ShapeElements::HandleElement(TXsbReadXML *AReader) {
  // FOrder holds plain pointers and owns nothing. Write only compares them with the children still
  // present, so an entry for a removed child is never followed.
  TXSBBase *taken = TXsbGenerated::HandleElement(AReader);
  if (taken && taken != this) FOrder.push_back(taken);
  return taken;
}

// Writes children in the order read, then those added since in declared order. With A, B and C
// declared in that order, reading C then A and setting B later writes C, A, B.
void TEG_ShapeElements::Write(TXsbWriteXML *AWriter) {
  const TXsbClassDesc &d = Desc();
  // Where each present child is: its description and whether it was written.
  struct TPlace {
    TXSBBase *Object;
    int Child;
  };
  std::vector<TPlace> places;
  for (int j = 0; j < d.ChildCount; ++j) {
    // Field numbers the attributes first and the children after them, hence the offset by
    // AttrCount.
    auto *slot = static_cast<TXsbSlot *>(Field(d.AttrCount + j));
    if (!*slot) continue;
    if (d.Children[j].Kind == xckList) {
      for (const auto &item : *static_cast<TXSBBaseObjectList *>(slot->get())) places.push_back({item.get(), j});
    } else {
      places.push_back({slot->get(), j});
    }
  }
  auto write = [&](const TPlace &APlace) {
    const char *name = d.Children[APlace.Child].Name;
    // A list item is written even when empty, as its presence counts; a single child needs
    // assigned content or the class flag xcWriteAll.
    if (d.Children[APlace.Child].Kind == xckList || APlace.Object->Assigned() || (d.Flags & xcWriteAll)) {
      XsbWriteElement(AWriter, APlace.Object, name);
    }
  };
  std::vector<bool> done(places.size(), false);
  for (TXSBBase *o : FOrder)
    for (size_t i = 0; i < places.size(); ++i)
      if (!done[i] && places[i].Object == o) {
        write(places[i]);
        // The mark keeps a child from being written twice, both within this loop and by the loop
        // below.
        done[i] = true;
      }
  for (size_t i = 0; i < places.size(); ++i)
    if (!done[i]) write(places[i]);
}

// The order must go together with the objects, or its pointers would outlive them.
void TEG_ShapeElements::Clear() {
  TXsbGenerated::Clear();
  FOrder.clear();
}

std::string TCT_ImageData::RelationshipId() const {
  // The r:id attribute wins; o:relid serves only when it is empty.
  return !FR_Id.empty() ? FR_Id : FO_Relid;
}

// Empty equations are included, so that positions in the result match positions in the list.
std::vector<std::string> TEG_ShapeElements::Formulas() const {
  std::vector<std::string> result;
  if (FV_Formulas && FV_Formulas->FV_FXsbList)
    for (int i = 0; i < FV_Formulas->FV_FXsbList->Count(); ++i)
      result.push_back(FV_Formulas->FV_FXsbList->GetItems(i)->FEqn);
  return result;
}

// ---------------------------------------------------------------------------------------------
// Lines: the end points in points; the text read is written back while it still says the same.
std::string TCT_Line::GetStrFrom() const {
  return PointText(FX1, FY1);
}
std::string TCT_Line::GetStrTo() const {
  return PointText(FX2, FY2);
}
// The text is kept beside the parsed numbers so that WriteAttributes can give back the original
// wording and units.
void TCT_Line::SetStrFrom(std::string_view AText) {
  FFromText.assign(AText);
  SplitPoint(AText, FX1, FY1);
}
void TCT_Line::SetStrTo(std::string_view AText) {
  FToText.assign(AText);
  SplitPoint(AText, FX2, FY2);
}

// The two end points are taken out here and only the other attributes go to the generated class.
void TCT_Line::AssignAttributes(TXsbXMLAttributeList *AAttributes) {
  TXsbXMLAttributeList rest;
  for (int i = 0; i < AAttributes->Count(); ++i) {
    const std::string &name = AAttributes->GetAttributes(i);
    if (name == "from")
      SetStrFrom(AAttributes->GetValues(i));
    else if (name == "to")
      SetStrTo(AAttributes->GetValues(i));
    else
      rest.Add(name, AAttributes->GetValues(i));
  }
  TXsbGenerated::AssignAttributes(&rest);
}

void TCT_Line::WriteAttributes(TXsbWriteXML *AWriter) {
  auto text = [](const std::string &AKept, double AX, double AY) {
    if (!AKept.empty()) {
      double x, y;
      SplitPoint(AKept, x, y);
      // Exact comparison works because the kept text goes through the same parser as when it was
      // set. "1in,0" gives 72, 0 and is written back as it was; after FX1 changes to 80 the result
      // is "80.0pt,0.0pt".
      if (x == AX && y == AY) return AKept;
    }
    return PointText(AX, AY);
  };
  AWriter->AddAttribute("from", text(FFromText, FX1, FY1));
  AWriter->AddAttribute("to", text(FToText, FX2, FY2));
  TXsbGenerated::WriteAttributes(AWriter);
}

// The added 2 stands for from and to, which WriteAttributes writes in any case, so a line never
// counts as unassigned. The attribute flag is set for the same reason.
int TCT_Line::CheckAssigned() {
  int n = TXsbGenerated::CheckAssigned() + 2;
  FAssigneds.Include(xaAttributes);
  return n;
}

// ---------------------------------------------------------------------------------------------
void TCT_Textbox::BeforeTag(TXsbReadXML *AReader) {
  FBox.BeforeTag(AReader);
}
void TCT_Textbox::AfterTag() {
  // Null is enough, as the box remembers the reader it changed in BeforeTag.
  FBox.AfterTag(nullptr);
}
TXSBBase *TCT_Textbox::HandleElement(TXsbReadXML *AReader) {
  // The box is asked first, so that txbxContent goes to it and other names reach the generated
  // class.
  if (TXSBBase *taken = FBox.Handle(this, AReader)) return taken;
  return TXsbGenerated::HandleElement(AReader);
}
int TCT_Textbox::CheckAssigned() {
  int n = TXsbGenerated::CheckAssigned();
  int box = FBox.CheckAssigned();
  if (box > 0) FAssigneds.Include(xaElements);
  return n + box;
}
void TCT_Textbox::Write(TXsbWriteXML *AWriter) {
  FBox.Write(AWriter);
}
void TCT_Textbox::Clear() {
  TXsbGenerated::Clear();
  FBox.Clear();
}

// ---------------------------------------------------------------------------------------------
// VML content: shapes, shape types and groups in their order.
TXSBBase *TEG_Vml::HandleElement(TXsbReadXML *AReader) {
  // A name outside the kind table gives null, as there is no generated handler to fall back on
  // here.
  return FItems.Handle(FOwner, AReader);
}
int TEG_Vml::CheckAssigned() {
  FAssigneds.Clear();
  int n = FItems.CheckAssigned();
  if (n > 0) FAssigneds.Include(xaElements);
  return n;
}
void TEG_Vml::Write(TXsbWriteXML *AWriter) {
  FItems.Write(AWriter);
}
void TEG_Vml::Clear() {
  FAssigneds.Clear();
  FItems.Clear();
}

// Takes the tag with or without a prefix: "v:rect" and "rect" both add a rectangle. The case must
// match, and an unknown name adds nothing and gives null.
TCT_ShapeStd *TEG_Vml::Add(std::string_view ATagName) {
  size_t colon = ATagName.rfind(':');
  std::string_view local = colon == std::string_view::npos ? ATagName : ATagName.substr(colon + 1);
  for (int k = 0; k < 11; ++k) {
    std::string_view name = dml::XsbKinds_Vml[k].Name;
    // Cutting two characters removes the "v:" that each name in the table starts with. The cast
    // needs each class in the table to derive from TCT_ShapeStd.
    if (name.substr(2) == local) return static_cast<TCT_ShapeStd *>(FItems.Add(FOwner, k));
  }
  return nullptr;
}

TCT_Shapetype *TEG_Vml::Shapetype() const {
  for (int i = 0; i < FItems.Count(); ++i)
    if (auto *t = dynamic_cast<TCT_Shapetype *>(FItems.GetItems(i))) return t;
  return nullptr;
}

// Searches from the end, so with several shapes the last one is returned. The test relies on the
// order of the shape kind values: kinds above xsstShape are passed over.
TCT_ShapeStd *TEG_Vml::Shape() const {
  for (int i = FItems.Count() - 1; i >= 0; --i) {
    auto *s = static_cast<TCT_ShapeStd *>(FItems.GetItems(i));
    if (s->StdShapeType() <= xsstShape) return s;
  }
  return nullptr;
}

}  // namespace kdn::vml

namespace kdn::dml {

// The row index is the kind number stored with each item, and TEG_Vml::Add walks exactly these 11
// rows, so a new row needs its loop bound changed as well.
constinit const TXsbOrderedKind XsbKinds_Vml[11] = {
    {"v:shape", &vml::TCT_Shape::New},         {"v:shapetype", &vml::TCT_Shapetype::New},
    {"v:rect", &vml::TCT_Rect::New},           {"v:oval", &vml::TCT_Oval::New},
    {"v:line", &vml::TCT_Line::New},           {"v:arc", &vml::TCT_Arc::New},
    {"v:curve", &vml::TCT_Curve::New},         {"v:polyline", &vml::TCT_PolyLine::New},
    {"v:roundrect", &vml::TCT_RoundRect::New}, {"v:image", &vml::TCT_Image::New},
    {"v:group", &vml::TCT_Group::New}};

}  // namespace kdn::dml
