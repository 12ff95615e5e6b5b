/*
 * Turns attribute text into colour, language and date values and back, and writes elements whose
 * form differs from the usual one. The conversions are reached through operation tables that see a
 * field only as an untyped pointer. Pictures, objects and the styles root also hook BeforeTag and
 * AfterTag around their children to find their own bytes in the reader's buffer. What is kept past
 * reading is copied into the element, while FReader, FRawOpen and FLatentStart only point at the
 * source and mean something only while it is being read.
 */
#include "schema/wordprocessingml/xsbKDNDOCXTypes.h"

#include "schema/drawingml/xsbKDNDrawingCommon.h"
#include "xsbgen/wml.h"

namespace kdn::wml {

void ReadUnionTST_HexColor(std::string_view AText, TST_HexColor &AResult) {
  // Nearly every colour is a number; "auto" is not one, so the order of the two tries does not
  // change what a text reads as.
  int32_t rgb;
  if (XsbTryHexToInt(AText, rgb)) {
    AResult.nVal = 1;
    AResult.Val2 = rgb;
    return;
  }
  int v = XsbEnumFind(EnumInfo_TST_HexColorAuto, AText);
  if (v >= 0) {
    AResult.nVal = 0;
    AResult.Val1 = static_cast<TST_HexColorAuto>(v);
  }
}

std::string WriteUnionTST_HexColor(const TST_HexColor &AValue) {
  // A Val1 beyond the name table gives empty text instead of an index past its end.
  if (AValue.nVal == 0)
    return AValue.Val1 < std::size(StrTST_HexColorAuto) ? std::string(StrTST_HexColorAuto[AValue.Val1]) : std::string();
  if (AValue.nVal == 1) return XmlIntToHexStr(AValue.Val2);
  return {};
}

void ReadUnionTST_Lang(std::string_view AText, TST_Lang &AResult) {
  int32_t code;
  // The length decides first: "0409" becomes code 1033, while "en-US" and "fr" are kept as tags,
  // and so is a text of four characters that is not hexadecimal.
  if (AText.size() == 4 && XsbTryHexToInt(AText, code)) {
    AResult.Val1 = code;
    AResult.nVal = 0;
  } else if (!AText.empty()) {
    AResult.Val2.assign(AText);
    AResult.nVal = 1;
  }
}

std::string WriteUnionTST_Lang(const TST_Lang &AValue) {
  // The padding to four digits matters for reading back: 1033 must come out as "0409", since "409"
  // would be taken for a tag.
  if (AValue.nVal == 0) return XmlIntToHexStr(AValue.Val1, 4);
  if (AValue.nVal == 1) return AValue.Val2;
  return {};
}

namespace {

bool ReadHexColor(void *AField, std::string_view AText) {
  auto *c = static_cast<TST_HexColor *>(AField);
  int32_t before = c->nVal;
  ReadUnionTST_HexColor(AText, *c);
  // The union reader returns nothing, so success is seen from nVal: starting at -1 it moves only
  // when the text was understood. A field that already held a value may be read again as the same
  // kind, leaving nVal at 1, so that counts as read too.
  return c->nVal != before || before >= 0;
}
bool WriteHexColor(const void *AField, std::string &AText) {
  auto *c = static_cast<const TST_HexColor *>(AField);
  AText = WriteUnionTST_HexColor(*c);
  return c->nVal >= 0;
}
void ResetHexColor(void *AField) {
  *static_cast<TST_HexColor *>(AField) = TST_HexColor();
}

bool ReadLang(void *AField, std::string_view AText) {
  ReadUnionTST_Lang(AText, *static_cast<TST_Lang *>(AField));
  // Every text but the empty one is accepted as a code or a tag, so this test is the same as
  // success.
  return !AText.empty();
}
bool WriteLang(const void *AField, std::string &AText) {
  auto *l = static_cast<const TST_Lang *>(AField);
  AText = WriteUnionTST_Lang(*l);
  return l->nVal >= 0;
}
void ResetLang(void *AField) {
  *static_cast<TST_Lang *>(AField) = TST_Lang();
}

bool ReadDateTime(void *AField, std::string_view AText) {
  TDateTime v;
  // Parsed into a local first, so a text that fails leaves the field's earlier date alone.
  if (!XmlTryStrToDateTime(AText, v)) return false;
  *static_cast<TST_DateTime *>(AField) = v;
  return true;
}
bool WriteDateTime(const void *AField, std::string &AText) {
  TST_DateTime v = *static_cast<const TST_DateTime *>(AField);
  // Zero stands for absent, so it yields no attribute.
  if (v == 0) return false;
  AText = XmlDateTimeToStr(v);
  return true;
}
void ResetDateTime(void *AField) {
  *static_cast<TST_DateTime *>(AField) = 0;
}

bool HexColorSet(const void *AField) {
  return static_cast<const TST_HexColor *>(AField)->nVal >= 0;
}
bool LangSet(const void *AField) {
  return static_cast<const TST_Lang *>(AField)->nVal >= 0;
}
bool DateTimeSet(const void *AField) {
  return *static_cast<const TST_DateTime *>(AField) != 0;
}

}  // namespace

// The entries go by position: read, write, reset, is-set. Each function casts the field without a
// check, so a table must be paired only with fields of its own type. Being constinit, the tables
// are ready before any dynamic initialisation runs.
constinit const TXsbValueOps XsbOps_TST_DateTime = {ReadDateTime, WriteDateTime, ResetDateTime, DateTimeSet};
constinit const TXsbValueOps XsbOps_TST_HexColor = {ReadHexColor, WriteHexColor, ResetHexColor, HexColorSet};
constinit const TXsbValueOps XsbOps_TST_Lang = {ReadLang, WriteLang, ResetLang, LangSet};

bool TCT_OnOff::GetIsOn() const {
  // Three spellings mean on; whatever else FVal holds counts as off.
  return FVal == stooTrue || FVal == stooOn || FVal == stoo1;
}

void TCT_OnOff::SetIsOn(bool AValue) {
  FVal = AValue ? stooOn : stooOff;
}

void WriteOnOffElement(TXsbWriteXML *AWriter, TCT_OnOff *AValue, std::string_view AName) {
  // The attributes go to the writer before the tag that carries them.
  if (!AValue->GetIsOn()) AValue->WriteAttributes(AWriter);
  AWriter->SimpleTag(AName);
}

void XsbWriteOnOffChild(TXsbWriteXML *AWriter, TXSBBase *AChild, std::string_view AName) {
  WriteOnOffElement(AWriter, static_cast<TCT_OnOff *>(AChild), AName);
}

void XsbWriteDrawingChild(TXsbWriteXML *AWriter, TXSBBase *AChild, std::string_view AName) {
  auto *drawing = static_cast<wp::TCT_WordDrawing *>(AChild);
  // The kept bytes bring their own tags, so AName is used only when one of the three conditions
  // fails.
  if (drawing->FWriteRaw && drawing->FWriteWhole && !drawing->FRaw.empty())
    AWriter->WriteString(drawing->FRaw);
  else
    XsbWriteElement(AWriter, AChild, AName, false);
}

void XsbWriteMathChild(TXsbWriteXML *AWriter, TXSBBase *AChild, std::string_view AName) {
  XsbWriteElement(AWriter, AChild, "m:" + std::string(AName), true);
}

// ---- VML pictures and embedded objects: the bytes they were read from, and those of the
// alternate content they are the fallback of, for content the document keeps without holding it.

namespace {

// At the first child of AElement: where its start tag begins.
template <typename T>
void TakeOpen(T *AElement, TXsbReadXML *AReader) {
  // Called for every child, but only the first may set the start; a later one would search back
  // from the wrong place. FReader is set even when no start tag is found, so the search is not
  // repeated.
  if (AElement->FReader) return;
  AElement->FReader = AReader;
  AElement->FRawOpen = dml::XsbStartTagBefore(AReader->Bytes(), AReader->ConstructStart());
}

// At the end of a child of AElement: when the element's end tag follows, its bytes end there.
template <typename T>
const char *TakeClose(T *AElement) {
  if (!AElement->FReader || !AElement->FRawOpen) return nullptr;
  const char *end = AElement->FReader->ConstructEnd();
  // After any child but the last, no end tag follows and the result is null, so callers act once,
  // on the complete element.
  const char *close = end ? dml::XsbEndTagAfter(AElement->FReader->Bytes(), end) : nullptr;
  if (close) AElement->FAlternate = dml::XsbAlternateAround(AElement->FReader->Bytes(), AElement->FRawOpen, close);
  return close;
}

}  // namespace

void TCT_Picture::BeforeTag(TXsbReadXML *AReader) {
  TakeOpen(this, AReader);
  TXsbGenerated::BeforeTag(AReader);
}

void TCT_Picture::AfterTag() {
  TXsbGenerated::AfterTag();
  if (const char *close = TakeClose(this)) {
    FWhole.assign(FRawOpen, static_cast<size_t>(close - FRawOpen));
    FChoiceOf.clear();
    // Looked up only when FAlternate is empty, so at most one of the two is filled.
    if (FAlternate.empty()) FChoiceOf = dml::XsbAlternateAround(FReader->Bytes(), FRawOpen, close, true);
    // The run's properties stand before the picture, or before the alternate content around it.
    const char *from = FRawOpen;
    if (!FAlternate.empty() || !FChoiceOf.empty())
      if (const std::string_view around =
              dml::XsbAlternateAround(FReader->Bytes(), FRawOpen, close, FAlternate.empty());
          !around.empty())
        from = around.data();
    // FAlternate and FChoiceOf are copies and cannot tell a position in the source, which is why
    // the lookup that succeeded is repeated above to move from to the start of the surrounding
    // content.
    FRunProps = dml::XsbRunPropsBefore(FReader->Bytes(), from);
  }
}

void TCT_Picture::Clear() {
  TXsbGenerated::Clear();
  // Without this reset TakeOpen would return at once on the next read and keep a pointer into the
  // old buffer.
  FReader = nullptr;
  FRawOpen = nullptr;
  FAlternate.clear();
  FChoiceOf.clear();
  FWhole.clear();
  FRunProps.clear();
}

void TCT_Object::BeforeTag(TXsbReadXML *AReader) {
  TakeOpen(this, AReader);
  TXsbGenerated::BeforeTag(AReader);
}

void TCT_Object::AfterTag() {
  TXsbGenerated::AfterTag();
  // From the '<' of the start tag to just past the end tag.
  if (const char *close = TakeClose(this)) FWhole.assign(FRawOpen, static_cast<size_t>(close - FRawOpen));
}

void TCT_Object::Clear() {
  TXsbGenerated::Clear();
  FReader = nullptr;
  FRawOpen = nullptr;
  FAlternate.clear();
  FWhole.clear();
}

// ---- Latent styles: passed over as bytes while the styles part is read, and written as those bytes
// when a writer sets them.

namespace {
constexpr std::string_view kLatentOpen = "<w:latentStyles";
}

void TCT_Styles::BeforeTag(TXsbReadXML *AReader) {
  FReader = AReader;
  if (!AReader->CmpTag("latentStyles")) return;
  const char *start = AReader->ConstructStart(), *end = AReader->ConstructEnd();
  // The element's own bytes are written again under the part's prefix of the main namespace, so
  // only an element under that prefix, with content, is passed over.
  if (!start || !end || end - start <= static_cast<ptrdiff_t>(kLatentOpen.size()) || end[-2] == '/') return;
  const std::string_view tag(start, static_cast<size_t>(end - start));
  // The length test above guarantees that this character exists. It rejects longer names that
  // merely begin with the same letters.
  const char after = tag[kLatentOpen.size()];
  if (tag.substr(0, kLatentOpen.size()) != kLatentOpen ||
      (after != ' ' && after != '\t' && after != '\r' && after != '\n' && after != '>'))
    return;
  // Marks where the content begins, and tells AfterTag that this child was skipped.
  FLatentStart = end;
  AReader->SkipContent();
}

void TCT_Styles::AfterTag() {
  if (!FLatentStart || !FReader) return;
  const char *start = FLatentStart;
  // Cleared before the checks below, so the next child cannot pick up this mark even if they give
  // up.
  FLatentStart = nullptr;
  const char *close = FReader->ConstructStart();
  if (!FLatentStyles || !close || close < start) return;
  // The start tag ends at start; its attributes stand between its name and its '>'.
  const char *open = start - 1;
  while (*open != '<') --open;
  // For <w:latentStyles w:count="3"> start is 28 past open; less the '>' and the 15 characters of
  // the name, 12 remain, the leading blank included. The walk back stops at the right '<' because
  // XML allows none inside an attribute value.
  std::string_view attributes(open + kLatentOpen.size(), static_cast<size_t>(start - 1 - open) - kLatentOpen.size());
  while (!attributes.empty() && (attributes.front() == ' ' || attributes.front() == '\t' ||
                                 attributes.front() == '\r' || attributes.front() == '\n'))
    attributes.remove_prefix(1);
  while (!attributes.empty() && (attributes.back() == ' ' || attributes.back() == '\t' || attributes.back() == '\r' ||
                                 attributes.back() == '\n'))
    attributes.remove_suffix(1);
  FLatentStyles->FRawAttributes.assign(attributes);
  FLatentStyles->FRaw.assign(start, static_cast<size_t>(close - start));
  // From here on the element writes its copied text, and changes to its child objects do not reach
  // the output until the flag is cleared.
  FLatentStyles->FWriteRaw = true;
}

int TCT_LatentStyles::CheckAssigned() {
  if (!FWriteRaw) return TXsbGenerated::CheckAssigned();
  if (!FRawAttributes.empty()) FAssigneds.Include(xaAttributes);
  if (!FRaw.empty()) FAssigneds.Include(xaElements);
  // The children were skipped, so the generated check could not see them; the element counts as
  // assigned even when both texts are empty.
  return 1;
}

void TCT_LatentStyles::WriteAttributes(TXsbWriteXML *AWriter) {
  if (!FWriteRaw) return TXsbGenerated::WriteAttributes(AWriter);
  // The whole attribute list goes out as one piece, with its original order and quoting.
  AWriter->AddAttr(FRawAttributes);
}

void TCT_LatentStyles::Write(TXsbWriteXML *AWriter) {
  if (!FWriteRaw) return TXsbGenerated::Write(AWriter);
  AWriter->WriteString(FRaw);
}

void TCT_LatentStyles::Clear() {
  TXsbGenerated::Clear();
  FRawAttributes.clear();
  FRaw.clear();
  // Puts the element back to the generated checking and writing.
  FWriteRaw = false;
}

}  // namespace kdn::wml
