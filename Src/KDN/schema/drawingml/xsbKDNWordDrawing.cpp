// The hand-written parts of the wordprocessing drawing: prefixes kept inside w:drawing, positions
// whose alignment and offset are text, the picture of an anchor or inline, graphic data read by
// the class of its kind, and the members of groups and canvases in their order.
#include "schema/drawingml/xsbKDNDrawingCommon.h"
#include "xsbgen/wp.h"

namespace kdn::dml {

namespace {

struct TGraphicKind {
  const char *Local;
  const char *Name;  // as written
  TXsbNewFunc New;
};

// What a:graphicData can hold that is read into classes; anything else is kept as it was.
const TGraphicKind kGraphicKinds[] = {
    {"pic", "pic:pic", &pic::TCT_DrwPicture::New},
    {"wsp", "wps:wsp", &wp::TCT_WordprocessingShape::New},
    {"wgp", "wpg:wgp", &wp::TCT_WordprocessingGroup::New},
    {"wpc", "wpc:wpc", &wp::TCT_WordprocessingCanvas::New},
};

}  // namespace

constinit const TXsbOrderedKind XsbKinds_WpgMembers[6] = {
    {"wps:wsp", &wp::TCT_WordprocessingShape::New},   {"wpg:grpSp", &wp::TCT_WordprocessingGroup::New},
    {"wpg:graphicFrame", &wp::TCT_GraphicFrame::New}, {"pic:pic", &pic::TCT_DrwPicture::New},
    {"wpg:wgp", &wp::TCT_WordprocessingGroup::New},   {"wpg:extLst", &TCT_OfficeArtExtensionList::New}};

// ---------------------------------------------------------------------------------------------
TXSBBase *TCT_GraphicalObjectData::HandleElement(TXsbReadXML *AReader) {
  std::string_view local = LocalOf(AReader->QNameView());
  if (!FObject) {
    for (const TGraphicKind &k : kGraphicKinds) {
      if (local != k.Local) continue;
      FOwnedObject.reset(k.New(FOwner));
      FObject = FOwnedObject.get();
      FObjectName = k.Name;
      FObject->FAssigneds = TXsbAssigneds{xaRead};
      return FObject;
    }
  }
  // Charts, diagrams, ink and the like: kept with everything inside them.
  TXSBAnyElement *kept = FAnyElements.Add(AReader->QNameView(), AReader->HasText() ? AReader->Text() : std::string());
  kept->FAssigneds = TXsbAssigneds{xaRead};
  return kept;
}

int TCT_GraphicalObjectData::CheckAssigned() {
  int n = TXsbGenerated::CheckAssigned();
  int children = FAnyElements.Count();
  if (FObject) children += std::max(1, FObject->CheckAssigned());
  if (children > 0) FAssigneds.Include(xaElements);
  return n + children;
}

void TCT_GraphicalObjectData::Write(TXsbWriteXML *AWriter) {
  if (FObject) XsbWriteElement(AWriter, FObject, FObjectName);
  FAnyElements.Write(AWriter);
}

void TCT_GraphicalObjectData::Clear() {
  TXsbGenerated::Clear();
  FAnyElements.Clear();
  FOwnedObject.reset();
  FObject = nullptr;
}

// ---- Bytes of elements as read

namespace {

bool Blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The qualified name of the tag whose '<' is at ATag (after '/' for an end tag).
std::string_view TagName(const char *ATag, const char *AEnd) {
  const char *a = ATag + 1;
  if (a < AEnd && *a == '/') ++a;
  const char *z = a;
  while (z < AEnd && !Blank(*z) && *z != '>' && *z != '/') ++z;
  return std::string_view(a, static_cast<size_t>(z - a));
}

// The start tag ending just before AAt (blanks between): its '<', else nullptr.
const char *StartTagEndingAt(const char *ABegin, const char *AAt) {
  const char *p = AAt;
  while (p > ABegin && Blank(*(p - 1))) --p;
  if (p <= ABegin || *(p - 1) != '>' || (p - 1 > ABegin && *(p - 2) == '/')) return nullptr;
  const char *open = p - 1;
  while (open > ABegin && *open != '<') --open;
  if (*open != '<' || open + 1 >= p || open[1] == '/' || open[1] == '!' || open[1] == '?') return nullptr;
  return open;
}

// The byte after the end tag of the name AName that follows AAt (blanks between), else nullptr.
const char *EndTagOf(const char *AAt, const char *AEnd, std::string_view AName) {
  const char *p = AAt;
  while (p < AEnd && Blank(*p)) ++p;
  if (AEnd - p < 3 || p[0] != '<' || p[1] != '/' || TagName(p, AEnd) != AName) return nullptr;
  p += 2 + AName.size();
  while (p < AEnd && Blank(*p)) ++p;
  return p < AEnd && *p == '>' ? p + 1 : nullptr;
}

// The byte after the end tag of the element named AName whose content goes on at AAt, past
// elements of that name nested in it; nullptr when the bytes end first.
const char *CloseOf(const char *AAt, const char *AEnd, std::string_view AName) {
  int depth = 0;
  for (const char *p = AAt; p < AEnd; ++p) {
    if (*p != '<') continue;
    const bool closing = p + 1 < AEnd && p[1] == '/';
    const char *name = p + (closing ? 2 : 1);
    if (AEnd - name <= static_cast<std::ptrdiff_t>(AName.size()) || std::string_view(name, AName.size()) != AName ||
        !(Blank(name[AName.size()]) || name[AName.size()] == '>' || name[AName.size()] == '/'))
      continue;
    const char *gt = name + AName.size();
    while (gt < AEnd && *gt != '>') ++gt;
    if (gt >= AEnd) return nullptr;
    if (!closing) {
      if (*(gt - 1) != '/') ++depth;
    } else if (depth-- == 0) {
      return gt + 1;
    }
    p = gt;
  }
  return nullptr;
}

std::string_view LocalName(std::string_view AName) {
  const size_t colon = AName.rfind(':');
  return colon == std::string_view::npos ? AName : AName.substr(colon + 1);
}

}  // namespace

std::string_view XsbRunPropsBefore(std::string_view ABytes, const char *AOpen) {
  const char *begin = ABytes.data(), *end = begin + ABytes.size();
  if (!begin || !AOpen || AOpen <= begin || AOpen > end) return {};
  // The end tag of the run's properties just before the element, blanks between.
  const char *p = AOpen;
  while (p > begin && Blank(*(p - 1))) --p;
  if (p <= begin || *(p - 1) != '>') return {};
  const char *close = p - 1;
  while (close > begin && *close != '<') --close;
  const std::string_view name = *close == '<' && close[1] == '/' ? TagName(close, end) : std::string_view();
  if (LocalName(name) != "rPr") return {};
  // Its start tag: the last one of that name before it (properties hold no element of their name).
  const std::string open = "<" + std::string(name);
  for (const char *at = close - 1; at >= begin; --at) {
    if (*at != '<' || static_cast<size_t>(end - at) <= open.size() || std::string_view(at, open.size()) != open)
      continue;
    const char after = at[open.size()];
    if (!Blank(after) && after != '>') continue;
    // Inside a run: the run's start tag ends right before it.
    const char *run = StartTagEndingAt(begin, at);
    if (!run || LocalName(TagName(run, end)) != "r") return {};
    return std::string_view(at, static_cast<size_t>(p - at));
  }
  return {};
}

const char *XsbStartTagBefore(std::string_view ABytes, const char *AFirstChild) {
  const char *begin = ABytes.data(), *end = begin + ABytes.size();
  if (!begin || AFirstChild <= begin || AFirstChild > end) return nullptr;
  return StartTagEndingAt(begin, AFirstChild);
}

const char *XsbEndTagAfter(std::string_view ABytes, const char *AAfter) {
  const char *begin = ABytes.data(), *end = begin + ABytes.size();
  if (!begin || AAfter < begin || AAfter >= end) return nullptr;
  const char *p = AAfter;
  while (p < end && Blank(*p)) ++p;
  if (end - p < 3 || p[0] != '<' || p[1] != '/') return nullptr;
  return EndTagOf(p, end, TagName(p, end));
}

std::string_view XsbAlternateAround(std::string_view ABytes, const char *AOpen, const char *AClose, bool AChoice) {
  const char *begin = ABytes.data(), *end = begin + ABytes.size();
  if (!begin || !AOpen || !AClose || AOpen <= begin || AClose > end) return {};
  // The fallback's start tag right before the element, its end tag right after.
  const char *fallback = StartTagEndingAt(begin, AOpen);
  if (!fallback) return {};
  const std::string_view fallbackName = TagName(fallback, end);
  if (LocalName(fallbackName) != (AChoice ? "Choice" : "Fallback")) return {};
  const char *afterFallback = EndTagOf(AClose, end, fallbackName);
  if (!afterFallback) return {};
  // Its parent: the first start tag before it that the tags between do not close.
  int depth = 0;
  for (const char *p = fallback - 1; p >= begin; --p) {
    if (*p != '<') continue;
    if (p + 1 >= end || p[1] == '!' || p[1] == '?') continue;
    if (p[1] == '/') {
      ++depth;
      continue;
    }
    const char *gt = p;
    while (gt < fallback && *gt != '>') ++gt;
    if (gt >= fallback) return {};
    if (*(gt - 1) == '/') continue;  // an empty element
    if (depth-- > 0) continue;
    const std::string_view name = TagName(p, end);
    if (LocalName(name) != "AlternateContent") return {};
    const char *close = EndTagOf(afterFallback, end, name);
    // A choice may have the fallback after it.
    if (!close && AChoice) close = CloseOf(afterFallback, end, name);
    if (!close) return {};
    return std::string_view(p, static_cast<size_t>(close - p));
  }
  return {};
}

}  // namespace kdn::dml

namespace kdn::wp {

namespace {

pic::TCT_DrwPicture *PictOf(dml::TCT_GraphicalObject *AGraphic) {
  if (!AGraphic || !AGraphic->FA_GraphicData) return nullptr;
  dml::TCT_GraphicalObjectData *data = AGraphic->FA_GraphicData.get();
  return dynamic_cast<pic::TCT_DrwPicture *>(data->FObject);
}

pic::TCT_DrwPicture *MakePict(TXSBDocBase *AOwner, TXsbChild<dml::TCT_GraphicalObject> &AGraphic) {
  if (pic::TCT_DrwPicture *p = PictOf(AGraphic.get())) return p;
  if (!AGraphic) AGraphic = std::make_unique<dml::TCT_GraphicalObject>(AOwner);
  dml::TCT_GraphicalObject *g = AGraphic.get();
  if (g->FXmlnsA.empty()) g->FXmlnsA = dml::kMainNsText;
  if (!g->FA_GraphicData) g->FA_GraphicData = std::make_unique<dml::TCT_GraphicalObjectData>(AOwner);
  dml::TCT_GraphicalObjectData *data = g->FA_GraphicData.get();
  data->FUri = dml::kPictureNsText;
  auto owned = std::make_unique<pic::TCT_DrwPicture>(AOwner);
  pic::TCT_DrwPicture *p = owned.get();
  p->FXmlnsPic = dml::kPictureNsText;
  data->FOwnedObject = std::move(owned);
  data->FObject = p;
  data->FObjectName = "pic:pic";
  return p;
}

// A picture made by the program gets the identity it was given: wp:docPr with the id after the
// graphic's and a name from it.
void MakeDocPr(TXSBDocBase *AOwner, TXsbChild<dml::TCT_NonVisualDrawingProps> &ADocPr,
               dml::TCT_GraphicalObject *AGraphic, int32_t AId, const std::string &ADescr) {
  if (ADocPr || !PictOf(AGraphic)) return;
  ADocPr = std::make_unique<dml::TCT_NonVisualDrawingProps>(AOwner);
  ADocPr->FId = AId + 1;
  ADocPr->FName = "Picture " + XmlIntToStr(AId);
  ADocPr->FDescr = ADescr;
}

}  // namespace

// Inside w:drawing the names keep their prefixes, so that every vocabulary of a graphic is told
// apart and written back as it was.
void TCT_WordDrawing::BeforeTag(TXsbReadXML *AReader) {
  if (!FReader) FKeptPrefixes = AReader->IncludeNamespace();
  FReader = AReader;
  AReader->SetIncludeNamespace(true);
  if (!FRawStart) {
    FRawStart = AReader->ConstructStart();
    // The drawing's own start tag, just before its first child: its attributes (namespace
    // declarations) go with the content.
    FRawAttributes.clear();
    FRawOpen = dml::XsbStartTagBefore(AReader->Bytes(), FRawStart);
    if (const char *open = FRawOpen) {
      const char *gt = FRawStart;
      while (*(gt - 1) != '>') --gt;
      const char *a = open + 1;
      while (a < gt - 1 && *a != ' ' && *a != '\t' && *a != '\r' && *a != '\n' && *a != '/' && *a != '>') ++a;
      const char *z = gt - 1;
      while (a < z && (*a == ' ' || *a == '\t' || *a == '\r' || *a == '\n')) ++a;
      while (z > a && (*(z - 1) == ' ' || *(z - 1) == '\t' || *(z - 1) == '\r' || *(z - 1) == '\n')) --z;
      FRawAttributes.assign(a, static_cast<size_t>(z - a));
    }
  }
}

void TCT_WordDrawing::AfterTag() {
  if (!FReader) return;
  FReader->SetIncludeNamespace(FKeptPrefixes);
  // From the first child's start to the end of the child ending now; a part cut short ends
  // without the bytes.
  const char *end = FReader->ConstructEnd();
  if (FRawStart && end && end > FRawStart) FRaw.assign(FRawStart, static_cast<size_t>(end - FRawStart));
  // After the last child the drawing's end tag follows: a drawing that is the fallback of
  // alternate content keeps that content's bytes too.
  if (end)
    if (const char *close = dml::XsbEndTagAfter(FReader->Bytes(), end))
      if (auto *reader = dynamic_cast<TXSBReader *>(FReader)) {
        const std::string_view alternate =
            dml::XsbAlternateAround(FReader->Bytes(), FRawOpen, close, reader->KeepsAlternateWhole());
        FAlternate = alternate;
        // Alone in a choice taken: the fallback may stand in for a drawing the document cannot show.
        const std::string_view choice =
            FAlternate.empty() ? dml::XsbAlternateAround(FReader->Bytes(), FRawOpen, close, true) : std::string_view();
        FChoiceOf = choice;
        // The run's properties stand before the drawing, or before the alternate content around it.
        const char *from = !alternate.empty() ? alternate.data() : !choice.empty() ? choice.data() : FRawOpen;
        FRunProps = dml::XsbRunPropsBefore(FReader->Bytes(), from);
      }
  FReader = nullptr;
}

int TCT_WordDrawing::CheckAssigned() {
  if (!FWriteRaw || FRaw.empty()) return TXsbGenerated::CheckAssigned();
  if (!FRawAttributes.empty()) FAssigneds.Include(xaAttributes);
  FAssigneds.Include(xaElements);
  return 1;
}

void TCT_WordDrawing::WriteAttributes(TXsbWriteXML *AWriter) {
  if (!FWriteRaw || FRaw.empty()) return TXsbGenerated::WriteAttributes(AWriter);
  AWriter->AddAttr(FRawAttributes);
}

void TCT_WordDrawing::Write(TXsbWriteXML *AWriter) {
  // Written again as it was read: set by the writer for a drawing the document does not hold.
  if (!FWriteRaw || FRaw.empty()) return TXsbGenerated::Write(AWriter);
  AWriter->WriteString(FRaw);
}

void TCT_WordDrawing::Clear() {
  TXsbGenerated::Clear();
  FRawStart = nullptr;
  FRaw.clear();
  FRawAttributes.clear();
  FWriteRaw = false;
  FRawOpen = nullptr;
  FAlternate.clear();
  FRunProps.clear();
  FWriteWhole = false;
  FChoiceOf.clear();
}

pic::TCT_DrwPicture *TCT_Anchor::GetPict() const {
  return PictOf(FA_Graphic.get());
}
pic::TCT_DrwPicture *TCT_Anchor::Create_Pict() {
  return MakePict(FOwner, FA_Graphic);
}
int TCT_Anchor::CheckAssigned() {
  MakeDocPr(FOwner, FDocPr, FA_Graphic.get(), FDocPr_Id, FDocPr_Descr);
  // Word needs the anchor's flags: absent ones are written with their usual values.
  if (FSimplePosAttr == XSB_ABSENT_BOOL) FSimplePosAttr = 0;
  if (FRelativeHeight == XSB_ABSENT_INT) FRelativeHeight = 0;
  for (uint8_t *flag : {&FBehindDoc, &FLocked, &FLayoutInCell, &FAllowOverlap})
    if (*flag == XSB_ABSENT_BOOL) *flag = flag == &FLocked || flag == &FBehindDoc ? 0 : 1;
  if (!FSimplePos) Create_SimplePos();
  return TXsbGenerated::CheckAssigned();
}

pic::TCT_DrwPicture *TCT_Inline::GetPict() const {
  return PictOf(FA_Graphic.get());
}
pic::TCT_DrwPicture *TCT_Inline::Create_Pict() {
  return MakePict(FOwner, FA_Graphic);
}
int TCT_Inline::CheckAssigned() {
  MakeDocPr(FOwner, FDocPr, FA_Graphic.get(), FDocPr_Id, FDocPr_Descr);
  return TXsbGenerated::CheckAssigned();
}

// ---------------------------------------------------------------------------------------------
// Positions: wp:align and wp:posOffset are text children of the position itself.
namespace {

template <typename T>
TXSBBase *PosHandle(T *APos, TXsbReadXML *AReader, const TXsbEnumInfo &AAlign) {
  std::string_view local = dml::LocalOf(AReader->QNameView());
  std::string text = AReader->HasText() ? AReader->Text() : std::string();
  if (local == "posOffset") {
    int32_t v;
    APos->FPosOffset = XmlTryStrToInt(text, v) ? v : 0;
  } else if (local == "pctPosHOffset" || local == "pctPosVOffset") {
    int32_t v;
    if (XmlTryStrToInt(text, v)) APos->FPctOffset = v;
  } else if (local == "align") {
    int v = XsbEnumFind(AAlign, text);
    if (v > 0) {
      APos->FAlign = static_cast<uint16_t>(v);
    } else {
      XsbReport(APos, xemUnknownElement, std::string(AReader->QNameView()) + "=" + text);
    }
  } else {
    return APos->TXsbGenerated::HandleElement(AReader);
  }
  if (auto *reader = dynamic_cast<TXSBReader *>(AReader)) reader->SkipAttributes();
  return APos;
}

template <typename T>
void PosWrite(T *APos, TXsbWriteXML *AWriter, const std::string_view *AAlignTexts, int AAlignCount) {
  TXsbLiteralNS literal(AWriter, "wp:");
  if (APos->FAlign > 0 && APos->FAlign < AAlignCount)
    AWriter->SimpleTextTag("wp:align", AAlignTexts[APos->FAlign]);
  else if (APos->FPosOffset != 0x7FFFFFFF)
    AWriter->SimpleTextTag("wp:posOffset", XmlIntToStr(APos->FPosOffset));
}

template <typename T>
int PosCheck(T *APos) {
  int n = APos->TXsbGenerated::CheckAssigned();
  bool content = (APos->FAlign > 0) || APos->FPosOffset != 0x7FFFFFFF;
  if (content) APos->FAssigneds.Include(xaElements);
  // relativeFrom is required: a position made without one is relative to the column or the
  // paragraph, the defaults a word processor assumes.
  if (!APos->FAssigneds.Contains(xaAttributes)) {
    APos->FAssigneds.Include(xaAttributes);
    ++n;
  }
  return n + (content ? 1 : 0);
}

}  // namespace

TXSBBase *TCT_PosH::HandleElement(TXsbReadXML *AReader) {
  return PosHandle(this, AReader, EnumInfo_TST_AlignH);
}
void TCT_PosH::Write(TXsbWriteXML *AWriter) {
  PosWrite(this, AWriter, StrTST_AlignH, 6);
}
int TCT_PosH::CheckAssigned() {
  if (FRelativeFrom == XSB_ABSENT_ENUM) FRelativeFrom = strfhColumn;
  return PosCheck(this);
}
void TCT_PosH::Clear() {
  TXsbGenerated::Clear();
  FPosOffset = 0x7FFFFFFF;
  FPctOffset = 0x7FFFFFFF;
  FAlign = 0;
}

TXSBBase *TCT_PosV::HandleElement(TXsbReadXML *AReader) {
  return PosHandle(this, AReader, EnumInfo_TST_AlignV);
}
void TCT_PosV::Write(TXsbWriteXML *AWriter) {
  PosWrite(this, AWriter, StrTST_AlignV, 6);
}
int TCT_PosV::CheckAssigned() {
  if (FRelativeFrom == XSB_ABSENT_ENUM) FRelativeFrom = strfvParagraph;
  return PosCheck(this);
}
void TCT_PosV::Clear() {
  TXsbGenerated::Clear();
  FPosOffset = 0x7FFFFFFF;
  FPctOffset = 0x7FFFFFFF;
  FAlign = 0;
}

// ---------------------------------------------------------------------------------------------
// The text box of a wordprocessing shape.
void TCT_TextboxInfo::BeforeTag(TXsbReadXML *AReader) {
  FBox.BeforeTag(AReader);
}
void TCT_TextboxInfo::AfterTag() {
  FBox.AfterTag(nullptr);
}
TXSBBase *TCT_TextboxInfo::HandleElement(TXsbReadXML *AReader) {
  if (TXSBBase *taken = FBox.Handle(this, AReader)) return taken;
  return TXsbGenerated::HandleElement(AReader);
}
int TCT_TextboxInfo::CheckAssigned() {
  int n = TXsbGenerated::CheckAssigned();
  int box = FBox.CheckAssigned();
  if (box > 0) FAssigneds.Include(xaElements);
  return n + box;
}
void TCT_TextboxInfo::Write(TXsbWriteXML *AWriter) {
  FBox.Write(AWriter);
}
void TCT_TextboxInfo::Clear() {
  TXsbGenerated::Clear();
  FBox.Clear();
}

// ---------------------------------------------------------------------------------------------
// Groups and canvases: their fixed children first, then the members in order.
#define XSB_MEMBER_HOOKS(Class)                                         \
  TXSBBase *Class::HandleElement(TXsbReadXML *AReader) {                \
    if (TXSBBase *item = FMembers.Handle(FOwner, AReader)) return item; \
    return TXsbGenerated::HandleElement(AReader);                       \
  }                                                                     \
  int Class::CheckAssigned() {                                          \
    int n = TXsbGenerated::CheckAssigned();                             \
    int items = FMembers.CheckAssigned();                               \
    if (items > 0) FAssigneds.Include(xaElements);                      \
    return n + items;                                                   \
  }                                                                     \
  void Class::Write(TXsbWriteXML *AWriter) {                            \
    TXsbGenerated::Write(AWriter);                                      \
    FMembers.Write(AWriter);                                            \
  }                                                                     \
  void Class::Clear() {                                                 \
    TXsbGenerated::Clear();                                             \
    FMembers.Clear();                                                   \
  }

XSB_MEMBER_HOOKS(TCT_WordprocessingGroup)
XSB_MEMBER_HOOKS(TCT_WordprocessingCanvas)

}  // namespace kdn::wp
