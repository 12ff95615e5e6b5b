// The hand-written parts of the DrawingML classes: colour transforms as one ordered list, ordered
// children (runs, fills, path segments), kept effect graphs, relationship ids written through the
// owner's callback, and the text box holder shared with the VML and wordprocessing shapes.
#include <cmath>

#include "rtl/SysUtils.h"
#include "schema/drawingml/xsbKDNDrawingCommon.h"
#include "xsbgen/dml.h"

namespace kdn::dml {

namespace {

// Attributes of an element that the object taking it does not read are not handed to it.
void SkipAttributesOf(TXsbReadXML *AReader) {
  // Only a TXSBReader can skip attributes; for another kind of reader the cast gives null and the
  // call does nothing.
  if (auto *reader = dynamic_cast<TXSBReader *>(AReader)) reader->SkipAttributes();
}

// An element written by its mere presence counts as 1 without being asked, since it may have no
// attribute or child that CheckAssigned could count.
int CountOf(TXSBBase *AObject) {
  if (AObject->WrittenWhenPresent()) return 1;
  return AObject->CheckAssigned();
}

// The 28 transforms of a colour, by local name.
constexpr std::string_view kTransforms[] = {
    "tint",   "shade",    "comp",     "inv",    "gray",    "alpha",   "alphaOff", "alphaMod", "hue",    "hueOff",
    "hueMod", "sat",      "satOff",   "satMod", "lum",     "lumOff",  "lumMod",   "red",      "redOff", "redMod",
    "green",  "greenOff", "greenMod", "blue",   "blueOff", "blueMod", "gamma",    "invGamma"};

// The match is exact and case-sensitive, and takes a name without its prefix.
bool IsTransform(std::string_view ALocal) {
  for (std::string_view t : kTransforms)
    if (t == ALocal) return true;
  return false;
}

// Text that is not an integer, the empty value of a transform such as "inv" included, reads as 0.
// The variable v is read only after a successful parse, so it needs no initial value.
int32_t IntOf(std::string_view AText) {
  int32_t v;
  return XmlTryStrToInt(AText, v) ? v : 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
TXSBBase *TXsbOrdered::Handle(TXSBDocBase *AOwner, TXsbReadXML *AReader) {
  // Only local names are compared, so an element matches whatever prefix the document binds to the
  // namespace. The first matching row of the kind table wins, and its index becomes the item's
  // kind.
  std::string_view local = LocalOf(AReader->QNameView());
  for (int k = 0; k < FKindCount; ++k) {
    if (LocalOf(FKinds[k].Name) != local) continue;
    // The item joins the list here, before its content is read, so list order is the order of the
    // start tags.
    TXSBBase *item = Add(AOwner, k);
    item->FAssigneds = TXsbAssigneds{xaRead};
    if (AReader->HasText() && item->KeepsText()) item->TakeOwnText(AReader->Text());
    return item;
  }
  return nullptr;
}

// FItems and FItemKinds run in parallel: entry i of one describes entry i of the other, so each
// change must touch both. AKind must be a valid row of the kind table and is stored in one byte,
// which limits a table to 256 rows. The list owns the returned item.
TXSBBase *TXsbOrdered::Add(TXSBDocBase *AOwner, int AKind) {
  TXSBBase *item = FItems.AddNew(std::unique_ptr<TXSBBase>(FKinds[AKind].New(AOwner)));
  FItemKinds.push_back(static_cast<uint8_t>(AKind));
  return item;
}

// AIndex must name an existing item. Pointers to it obtained earlier are dead afterwards, and
// later items move down by one.
void TXsbOrdered::Delete(int AIndex) {
  FItems.Delete(AIndex);
  FItemKinds.erase(FItemKinds.begin() + AIndex);
}

TXSBBase *TXsbOrdered::Replace(TXSBDocBase *AOwner, int AIndex, int AKind) {
  // The new item is made before the old one is deleted, so a factory that throws leaves the list
  // as it was. Whatever should survive from the old item must be taken out before this call, as
  // Convert does with the character properties.
  TXSBBase *item = FKinds[AKind].New(AOwner);
  FItems.Delete(AIndex);
  FItems.Insert(AIndex, std::unique_ptr<TXSBBase>(item));
  FItemKinds.at(static_cast<size_t>(AIndex)) = static_cast<uint8_t>(AKind);
  return item;
}

// Each item counts at least 1, so that an empty one, such as a run without content, still makes
// its parent count as assigned. Items with counts 0, 4 and 1 give 1 + 4 + 1 = 6.
int TXsbOrdered::CheckAssigned() {
  int sum = 0;
  for (const auto &item : FItems) sum += std::max(1, CountOf(item.get()));
  return sum;
}

void TXsbOrdered::Write(TXsbWriteXML *AWriter) {
  for (int i = 0; i < FItems.Count(); ++i) {
    TXSBBase *item = FItems.Items(i);
    // The name comes from the kind table, not from the element read, so an item read under a
    // foreign prefix is written under the table's one.
    std::string_view name = NameOf(i);
    if (item->WrittenWhenPresent()) {
      TXsbLiteralNS literal(AWriter, name);
      AWriter->SimpleTag(name);
    } else {
      XsbWriteElement(AWriter, item, name);
    }
  }
}

void TXsbOrdered::Clear() {
  FItems.Clear();
  FItemKinds.clear();
}

// ---------------------------------------------------------------------------------------------
void TXsbTxbxHolder::BeforeTag(TXsbReadXML *AReader) {
  // Takes effect only for a txbxContent tag on a TXSBReader that has a factory for the content. A
  // non-null FReader then marks that the prefix setting is changed and that AfterTag has to
  // restore it.
  auto *reader = dynamic_cast<TXSBReader *>(AReader);
  if (!reader || !reader->TxbxContentNew() || AReader->Tag() != "txbxContent") return;
  FContentNew = reader->TxbxContentNew();
  FReader = AReader;
  // The old setting must be saved before it is switched off, or AfterTag would have nothing to
  // restore.
  FKeptPrefixes = AReader->IncludeNamespace();
  AReader->SetIncludeNamespace(false);
}

void TXsbTxbxHolder::AfterTag(TXsbReadXML * /*AReader*/) {
  // The remembered reader is used rather than the argument, which callers may pass as null. When
  // BeforeTag did nothing, this does nothing either, so the pair can be called around any child.
  if (!FReader) return;
  FReader->SetIncludeNamespace(FKeptPrefixes);
  FReader = nullptr;
  FContentNew = nullptr;
}

TXSBBase *TXsbTxbxHolder::Handle(TXSBBase * /*ABox*/, TXsbReadXML *AReader) {
  // Null tells the caller that the element is not the box's, so that it can try its own children.
  // Comparing the local name works with prefixes kept or dropped.
  if (LocalOf(AReader->QNameView()) != "txbxContent") return nullptr;
  if (FContentNew) {
    // A second txbxContent replaces the first and destroys it, so a pointer to the earlier content
    // must not be kept.
    FTxbxContent.reset(FContentNew(FOwner));
    FTxbxContent->FAssigneds = TXsbAssigneds{xaRead};
    return FTxbxContent.get();
  }
  // Without a factory from BeforeTag the element is kept by its qualified name and text.
  TXSBAnyElement *kept = FAnyElements.Add(AReader->QNameView(), AReader->HasText() ? AReader->Text() : std::string());
  kept->FAssigneds = TXsbAssigneds{xaRead};
  return kept;
}

int TXsbTxbxHolder::CheckAssigned() {
  int n = FAnyElements.Count();
  // Content that is present but empty still counts 1, so the text box is not taken for unassigned.
  if (FTxbxContent) n += std::max(1, FTxbxContent->CheckAssigned());
  return n;
}

void TXsbTxbxHolder::Write(TXsbWriteXML *AWriter) {
  if (FTxbxContent) {
    // The WordprocessingML content is written under the writer's usual prefix.
    AWriter->PushNS("w");
    XsbWriteElement(AWriter, FTxbxContent.get(), "txbxContent");
    AWriter->PopNS();
  }
  // Kept elements follow the typed content, whichever of them was read first.
  FAnyElements.Write(AWriter);
}

void TXsbTxbxHolder::Clear() {
  FTxbxContent.reset();
  FAnyElements.Clear();
}

// ---------------------------------------------------------------------------------------------
// Colour transforms.
int TEG_ColorTransform::Find(std::string_view AName) const {
  // Items have the form "name=value". For an item without '=' the whole text is compared, as
  // substr with npos takes everything. Of several items with the same name only the first is
  // found.
  for (size_t i = 0; i < FItems.size(); ++i) {
    std::string_view item = FItems[i];
    size_t eq = item.find('=');
    if (item.substr(0, eq) == AName) return static_cast<int>(i);
  }
  return -1;
}

// An index out of range throws from at(). An item without '=' gives an empty name and an empty
// value.
void TEG_ColorTransform::GetNameValue(int AIndex, std::string &AName, std::string &AValue) const {
  const std::string &item = FItems.at(static_cast<size_t>(AIndex));
  size_t eq = item.find('=');
  if (eq == std::string::npos) {
    AName.clear();
    AValue.clear();
    return;
  }
  AName = item.substr(0, eq);
  AValue = item.substr(eq + 1);
}

// Appends without looking for an earlier item of that name, because transforms apply in sequence
// and may repeat: "lumMod=75000" followed by "lumMod=50000" stays two items. SetAsInteger
// overwrites instead.
void TEG_ColorTransform::ReadAddValue(std::string_view AName, std::string_view AValue) {
  std::string item(AName);
  item += '=';
  item.append(AValue);
  FItems.push_back(std::move(item));
}

// An absent transform gives XsbAbsentFloat(), which keeps it apart from one present with value 0.
// The number is not scaled: "alpha=50000" gives 50000.0.
double TEG_ColorTransform::GetAsDouble(std::string_view AName) const {
  int i = Find(AName);
  if (i < 0) return XsbAbsentFloat();
  std::string name, value;
  GetNameValue(i, name, value);
  return IntOf(value);
}

// Absent and zero both give 0 here; use Find or GetAsDouble where the difference matters.
int TEG_ColorTransform::GetAsInteger(std::string_view AName) const {
  int i = Find(AName);
  if (i < 0) return 0;
  std::string name, value;
  GetNameValue(i, name, value);
  return IntOf(value);
}

void TEG_ColorTransform::SetAsDouble(std::string_view AName, double AValue) {
  SetAsInteger(AName, static_cast<int>(std::nearbyint(AValue)));
}

// An existing transform is overwritten where it stands, so its place in the sequence, and with it
// the resulting colour, stays defined; a new one goes to the end. With duplicates only the first
// changes.
void TEG_ColorTransform::SetAsInteger(std::string_view AName, int AValue) {
  std::string item(AName);
  item += '=';
  item += XmlIntToStr(AValue);
  int i = Find(AName);
  if (i >= 0)
    FItems[static_cast<size_t>(i)] = std::move(item);
  else
    FItems.push_back(std::move(item));
}

TXSBBase *TEG_ColorTransform::HandleElement(TXsbReadXML *AReader) {
  std::string_view local = LocalOf(AReader->QNameView());
  if (!IsTransform(local)) return nullptr;
  // The value is the first attribute's; transforms without a value (comp, inv, gray, gamma,
  // invGamma) are kept too, so that none is lost.
  TXsbXMLAttributeList *attrs = AReader->Attributes();
  // A transform without attributes is stored as "inv=", with an empty value, which Write turns
  // back into a tag without val.
  ReadAddValue(local, attrs->Count() > 0 ? std::string_view(attrs->GetValues(0)) : std::string_view());
  SkipAttributesOf(AReader);
  // A transform has no object of its own, so the list itself is returned as the taker of the
  // element.
  return this;
}

int TEG_ColorTransform::CheckAssigned() {
  FAssigneds.Clear();
  int n = static_cast<int>(FItems.size());
  if (n > 0) FAssigneds.Include(xaElements);
  return n;
}

// The item "lumMod=75000" becomes the tag a:lumMod with val 75000. The attribute has to be added
// before SimpleTag, which writes the finished tag. An item without '=' is passed over.
void TEG_ColorTransform::Write(TXsbWriteXML *AWriter) {
  TXsbLiteralNS literal(AWriter, "a:");
  std::string name, value;
  for (size_t i = 0; i < FItems.size(); ++i) {
    const std::string &item = FItems[i];
    size_t eq = item.find('=');
    if (eq == std::string::npos) continue;
    name = "a:" + item.substr(0, eq);
    if (eq + 1 < item.size()) AWriter->AddAttribute("val", std::string_view(item).substr(eq + 1));
    AWriter->SimpleTag(name);
  }
}

void TEG_ColorTransform::Clear() {
  FAssigneds.Clear();
  FItems.clear();
}

// ---------------------------------------------------------------------------------------------
// Colours.
int TCT_ScRgbColor::GetRGB() const {
  // Channels are stored in thousandths of a percent, 100000 being full intensity. 50000 gives
  // 127.5, rounded away from zero to 128. Values outside the range are clamped: 120000 gives 306
  // and so 255, which keeps a channel from spilling into its neighbour's bits.
  auto channel = [](int32_t v) {
    long c = RoundHalfAway(v / 100000.0 * 255);
    return static_cast<int>(std::clamp(c, 0L, 255L));
  };
  return channel(FR) << 16 | channel(FG) << 8 | channel(FB);
}

void TCT_ScRgbColor::SetRGB(uint32_t AValue) {
  // The mask keeps the low byte, so the shifted arguments need none and the top byte of AValue is
  // ignored. A byte survives the round trip: 128 becomes 50196, which GetRGB turns back into 128.
  auto pct = [](uint32_t b) { return static_cast<int32_t>(RoundHalfAway((b & 0xFF) * 100000.0 / 255)); };
  FR = pct(AValue >> 16);
  FG = pct(AValue >> 8);
  FB = pct(AValue);
}

int TCT_HslColor::GetHSL() const {
  return (FHue & 0xFF) << 16 | (FSat & 0xFF) << 8 | (FLum & 0xFF);
}

void TCT_HslColor::SetHSL(uint32_t AValue) {
  FHue = static_cast<int32_t>((AValue >> 16) & 0xFF);
  FSat = static_cast<int32_t>((AValue >> 8) & 0xFF);
  FLum = static_cast<int32_t>(AValue & 0xFF);
}

// ---------------------------------------------------------------------------------------------
// Relationship ids: an object that stands for the target asks the owner for its id while it is
// written.
void TCT_Blip::WriteAttributes(TXsbWriteXML *AWriter) {
  // The id has to be fetched before the generated code writes the attributes. Without a target
  // object or a callback on the owner, the id already held is written unchanged.
  if (FRelObj && FOwner && FOwner->FRIdEvent) FR_Embed = FOwner->GetRId(FRelObj);
  TXsbGenerated::WriteAttributes(AWriter);
}

void TCT_Hyperlink::WriteAttributes(TXsbWriteXML *AWriter) {
  // Works as for the blip, with the id going to FR_Id.
  if (FRelObj && FOwner && FOwner->FRIdEvent) FR_Id = FOwner->GetRId(FRelObj);
  TXsbGenerated::WriteAttributes(AWriter);
}

// ---------------------------------------------------------------------------------------------
// An effect graph, kept as read.
TXSBBase *TCT_EffectContainer::HandleElement(TXsbReadXML *AReader) {
  // No name is refused, so an element the generated classes do not know is kept as well.
  TXSBAnyElement *kept = FAnyElements.Add(AReader->QNameView(), AReader->HasText() ? AReader->Text() : std::string());
  kept->FAssigneds = TXsbAssigneds{xaRead};
  return kept;
}

int TCT_EffectContainer::CheckAssigned() {
  int n = TXsbGenerated::CheckAssigned();
  int kept = FAnyElements.Count();
  // The element flag is set by hand, as the kept elements are counted here on top of the generated
  // count.
  if (kept > 0) FAssigneds.Include(xaElements);
  return n + kept;
}

void TCT_EffectContainer::Write(TXsbWriteXML *AWriter) {
  FAnyElements.Write(AWriter);
}

void TCT_EffectContainer::Clear() {
  TXsbGenerated::Clear();
  FAnyElements.Clear();
}

// ---------------------------------------------------------------------------------------------
// Ordered children.
constinit const TXsbOrderedKind XsbKinds_Path2D[6] = {{"a:close", &TCT_EmptyElement::New},
                                                      {"a:moveTo", &TCT_Path2DMoveTo::New},
                                                      {"a:lnTo", &TCT_Path2DMoveTo::New},
                                                      {"a:arcTo", &TCT_Path2DArcTo::New},
                                                      {"a:quadBezTo", &TCT_Path2DQuadBezierTo::New},
                                                      {"a:cubicBezTo", &TCT_Path2DQuadBezierTo::New}};
// Positions are the kind numbers: 0 for a run, 1 for a break, 2 for a field. Create_R, Create_Br,
// Create_Fld and the two conversions use these numbers directly, so a reordered table would make
// their casts wrong.
constinit const TXsbOrderedKind XsbKinds_TextRun[3] = {
    {"a:r", &TCT_RegularTextRun::New}, {"a:br", &TCT_TextLineBreak::New}, {"a:fld", &TCT_TextField::New}};
// The row index is what an item records as its kind, and NameOf reads the tag back from it.
constinit const TXsbOrderedKind XsbKinds_FillList[6] = {{"a:noFill", &TCT_EmptyElement::New},
                                                        {"a:solidFill", &TCT_SolidColorFillProperties::New},
                                                        {"a:gradFill", &TCT_GradientFillProperties::New},
                                                        {"a:blipFill", &TCT_BlipFillProperties::New},
                                                        {"a:pattFill", &TCT_PatternFillProperties::New},
                                                        {"a:grpFill", &TCT_GroupFillProperties::New}};

// The ordered list is asked first and the generated class gets what the list does not take. Write
// is left out because the classes differ: a path also writes its generated part, runs and fills
// write only their list.
#define XSB_ORDERED_HOOKS(Class, Member)                              \
  TXSBBase *Class::HandleElement(TXsbReadXML *AReader) {              \
    if (TXSBBase *item = Member.Handle(FOwner, AReader)) return item; \
    return TXsbGenerated::HandleElement(AReader);                     \
  }                                                                   \
  int Class::CheckAssigned() {                                        \
    int n = TXsbGenerated::CheckAssigned();                           \
    int items = Member.CheckAssigned();                               \
    if (items > 0) FAssigneds.Include(xaElements);                    \
    return n + items;                                                 \
  }                                                                   \
  void Class::Clear() {                                               \
    TXsbGenerated::Clear();                                           \
    Member.Clear();                                                   \
  }

XSB_ORDERED_HOOKS(TCT_Path2D, FSegments)
XSB_ORDERED_HOOKS(TEG_TextRun, FRuns)
XSB_ORDERED_HOOKS(TEG_FillList, FFills)

void TCT_Path2D::Write(TXsbWriteXML *AWriter) {
  TXsbGenerated::Write(AWriter);
  // moveTo and lnTo share one class, as do quadBezTo and cubicBezTo, so only the kind recorded in
  // the list tells such segments apart when they are written.
  FSegments.Write(AWriter);
}
void TEG_TextRun::Write(TXsbWriteXML *AWriter) {
  FRuns.Write(AWriter);
}
void TEG_FillList::Write(TXsbWriteXML *AWriter) {
  FFills.Write(AWriter);
}

// The cast holds because row 0 of XsbKinds_TextRun makes this class. The list keeps ownership of
// the run.
TCT_RegularTextRun *TEG_TextRun::Create_R() {
  return static_cast<TCT_RegularTextRun *>(FRuns.Add(FOwner, 0));
}
TCT_TextLineBreak *TEG_TextRun::Create_Br() {
  return static_cast<TCT_TextLineBreak *>(FRuns.Add(FOwner, 1));
}
TCT_TextField *TEG_TextRun::Create_Fld() {
  return static_cast<TCT_TextField *>(FRuns.Add(FOwner, 2));
}

// A run entry changes kind; the character properties of a run or break go with it.
namespace {

// Gives the slot itself rather than the object, so that Convert can move the properties out and
// in. A field gives null.
TXsbChild<TCT_TextCharacterProperties> *RunProps(TXSBBase *AItem) {
  if (auto *r = dynamic_cast<TCT_RegularTextRun *>(AItem)) return &r->FA_RPr;
  if (auto *b = dynamic_cast<TCT_TextLineBreak *>(AItem)) return &b->FA_RPr;
  return nullptr;
}

// An item already of the wanted kind is left untouched. Otherwise only the character properties
// move over; a run's text goes with the old item, and a field passes nothing on.
void Convert(TXSBDocBase *AOwner, TXsbOrdered &ARuns, int AIndex, int AKind) {
  if (ARuns.KindOf(AIndex) == AKind) return;
  std::unique_ptr<TXSBBase> props;
  // The properties must be moved out first, since Replace destroys the old item together with all
  // it still owns.
  if (auto *slot = RunProps(ARuns.GetItems(AIndex))) props = std::move(slot->FPtr);
  TXSBBase *item = ARuns.Replace(AOwner, AIndex, AKind);
  // AKind must be 0 or 1, as both callers pass: for a field RunProps would give null here.
  if (props) RunProps(item)->FPtr = std::move(props);
}

}  // namespace

void TEG_TextRun::ConvertToBreak(int AIndex) {
  Convert(FOwner, FRuns, AIndex, 1);
}
void TEG_TextRun::ConvertToRun(int AIndex) {
  Convert(FOwner, FRuns, AIndex, 0);
}

// Values are copied as they stand, so one that is unset in AItem also overwrites the one here.
// AItem must not be null.
void TCT_TextCharacterProperties::AssignFont(const TCT_TextCharacterProperties *AItem) {
  FSz = AItem->FSz;
  FB = AItem->FB;
  FI = AItem->FI;
  FU = AItem->FU;
  FStrike = AItem->FStrike;
  FKern = AItem->FKern;
  FCap = AItem->FCap;
  FSpc = AItem->FSpc;
  FNormalizeH = AItem->FNormalizeH;
  FBaseline = AItem->FBaseline;
  // Only the typeface name is taken, and only when there is one; otherwise the Latin font here
  // stays as it is.
  if (AItem->FA_Latin && !AItem->FA_Latin->FTypeface.empty()) Create_A_Latin()->FTypeface = AItem->FA_Latin->FTypeface;
}

// Sizes are in hundredths of a point, so a largest size of 1800 gives 18.0. Only regular runs with
// their own properties count, sizes of 100000 and above are ignored, and the result is 0 when no
// run qualifies.
double TCT_TextBody::MaxFontHeight() const {
  int32_t m = 0;
  if (FA_PXsbList)
    for (int i = 0; i < FA_PXsbList->Count(); ++i) {
      const TXsbOrdered &runs = FA_PXsbList->GetItems(i)->FA_EG_TextRun->FRuns;
      for (int k = 0; k < runs.Count(); ++k) {
        auto *r = dynamic_cast<TCT_RegularTextRun *>(runs.GetItems(k));
        if (r && r->FA_RPr && r->FA_RPr->FSz < 100000) m = std::max(m, r->FA_RPr->FSz);
      }
    }
  return m / 100.0;
}

// Texts are joined without separators: paragraphs "ab" and "cd" give "abcd". Breaks and fields add
// nothing.
std::string TCT_TextBody::AsPlainText() const {
  std::string s;
  if (FA_PXsbList)
    for (int i = 0; i < FA_PXsbList->Count(); ++i) {
      const TXsbOrdered &runs = FA_PXsbList->GetItems(i)->FA_EG_TextRun->FRuns;
      for (int k = 0; k < runs.Count(); ++k)
        if (auto *r = dynamic_cast<TCT_RegularTextRun *>(runs.GetItems(k)); r && r->FA_T) s += r->FA_T->FContent;
    }
  return s;
}

}  // namespace kdn::dml
