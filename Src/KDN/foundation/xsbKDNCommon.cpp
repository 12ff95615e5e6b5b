#include "foundation/xsbKDNCommon.h"

#include <algorithm>
#include <cstring>

#include "foundation/xsbKDNPPool.h"

namespace kdn {

namespace {

char FoldAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Ordinal comparison of two texts with ASCII letters folded to lower case.
int FoldCompare(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(FoldAscii(a[i]));
    unsigned char cb = static_cast<unsigned char>(FoldAscii(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

uint32_t FoldHash(std::string_view s) {
  uint32_t h = 2166136261u;
  for (char c : s) {
    h ^= static_cast<unsigned char>(FoldAscii(c));
    h *= 16777619u;
  }
  return h;
}

// The keys the core registers: the VML types it shares with every binding and the level suffix.
struct TCoreKey {
  const char *Key;
  int32_t Ordinal;
};
constexpr TCoreKey kCoreKeys[] = {
    {"stimAuto", 0},     {"stimCustom", 1},   {"stetPerspective", 0},
    {"stetParallel", 1}, {"stcmAuto", 0},     {"stcmCustom", 1},
    {"stctNone", 0},     {"stctRect", 1},     {"stctSegments", 2},
    {"stctCustom", 3},   {"steaCanvas", 0},   {"steaOrgchart", 1},
    {"steaRadial", 2},   {"steaCycle", 3},    {"steaStacked", 4},
    {"steaVenn", 5},     {"steaBullseye", 6}, {"sttfT", 0},
    {"sttfF", 1},        {"sttfTrue", 2},     {"sttfFalse", 3},
    {"steView", 0},      {"steEdit", 1},      {"steBackwardCompatible", 2},
    {"stftSolid", 0},    {"stftGradient", 1}, {"stftGradientRadial", 2},
    {"stftTile", 3},     {"stftPattern", 4},  {"stftFrame", 5},
    {"stlstab", 0},      {"stlsspace", 1},    {"stlsnothing", 2},
};

}  // namespace

// ---------------------------------------------------------------------------------------------
void TXSBBase::operator delete(void *APointer, size_t ASize) {
  XsbObjectFree(APointer, ASize);
}

TXSBBase *TXSBBase::HandleElement(TXsbReadXML * /*AReader*/) {
  return this;
}

std::string TXSBDocBase::GetRId(TXSBBase *AObject) {
  return FRIdEvent ? FRIdEvent(AObject) : std::string();
}

void XsbReport(const TXSBBase *AObject, TXsbErrorMsg AMsg, std::string_view AName) {
  if (AObject && AObject->FOwner && AObject->FOwner->FErrors) AObject->FOwner->FErrors->Error(AMsg, AName, 0);
}

// ---------------------------------------------------------------------------------------------
void TXsbItems::Grow() {
  const uint32_t capacity = FBlock ? FCapacity * 2 : 4;
  auto *block = static_cast<TItem *>(XsbObjectAllocate(capacity * sizeof(TItem)));
  TItem *old = Data();
  for (uint32_t k = 0; k < FCount; ++k) {
    ::new (static_cast<void *>(block + k)) TItem(std::move(old[k]));
    if (FBlock) old[k].~TItem();
  }
  if (FBlock) XsbObjectFree(FBlock, FCapacity * sizeof(TItem));
  FBlock = block;
  FCapacity = capacity;
}

void TXsbItems::erase(size_t AIndex) {
  TItem *d = Data();
  const size_t last = FCount - 1;
  d[AIndex].reset();
  for (size_t k = AIndex; k < last; ++k) d[k] = std::move(d[k + 1]);
  if (FBlock) d[last].~TItem();
  --FCount;
}

void TXsbItems::clear() {
  TItem *d = Data();
  for (uint32_t k = 0; k < FCount; ++k) d[k].reset();
  if (FBlock) {
    for (uint32_t k = 0; k < FCount; ++k) d[k].~TItem();
    XsbObjectFree(FBlock, FCapacity * sizeof(TItem));
    FBlock = nullptr;
    FCapacity = 0;
  }
  FCount = 0;
}

TXSBBase *TXSBBaseObjectList::AddItem() {
  if (!FNewItem) throw Exception(std::string_view("This list makes no items"));
  return FItems.emplace_back(TXsbItems::TItem(FNewItem(FOwner))).get();
}

void TXSBBaseObjectList::Clear() {
  FItems.clear();
  FAssigned = false;
  FAssigneds.Clear();
}

int TXSBBaseObjectList::CheckAssigned() {
  // Every item is written, so every item counts, also one that holds nothing: otherwise a parent
  // holding only such items (a cell with one empty paragraph) would drop them.
  int sum = 0;
  for (const auto &item : FItems) sum += std::max(item->CheckAssigned(), 1);
  FAssigned = sum > 0;
  FAssigneds.Clear();
  if (FAssigned) FAssigneds.Include(xaElements);
  return sum;
}

namespace {
// Element names are short: a plain scan, rather than a library call per element written.
bool HasPrefix(std::string_view AName) {
  for (char c : AName)
    if (c == ':') return true;
  return false;
}
}  // namespace

void TXSBBaseObjectList::Write(TXsbWriteXML *AWriter, std::string_view AName) {
  Write(AWriter, AName, HasPrefix(AName));
}

void TXSBBaseObjectList::Write(TXsbWriteXML *AWriter, std::string_view AName, bool APrefixed) {
  for (const auto &item : FItems) XsbWriteElement(AWriter, item.get(), AName, APrefixed);
}

void XsbWriteElement(TXsbWriteXML *AWriter, TXSBBase *AObject, std::string_view AName) {
  XsbWriteElement(AWriter, AObject, AName, HasPrefix(AName));
}

void XsbWriteElement(TXsbWriteXML *AWriter, TXSBBase *AObject, std::string_view AName, bool APrefixed) {
  // A name with its own prefix is written as it is, and so are the element's attributes.
  TXsbLiteralNS literal(AWriter, APrefixed);
  if (AObject->Assigneds().Contains(xaAttributes)) AObject->WriteAttributes(AWriter);
  if (AObject->TraitKeepsText()) AWriter->SetText(AObject->GetContent());
  if (AObject->Assigneds().Contains(xaElements)) {
    AWriter->BeginTag(AName);
    AObject->Write(AWriter);
    AWriter->EndTag();
  } else {
    AWriter->SimpleTag(AName);
  }
}

TXsbLiteralNS::TXsbLiteralNS(TXsbWriteXML *AWriter, std::string_view AName)
    : TXsbLiteralNS(AWriter, HasPrefix(AName)) {}

void TXsbLiteralNS::Push() {
  FWriter->PushNS("");
}

TXsbLiteralNS::~TXsbLiteralNS() {
  if (FWriter) FWriter->PopNS();
}

// ---------------------------------------------------------------------------------------------
TXSBAnyElement::TXSBAnyElement(TXSBDocBase *AOwner)
    : TXSBBase(AOwner), FAttributes(std::make_unique<TXsbXMLAttributeList>()) {}
TXSBAnyElement::~TXSBAnyElement() = default;

TXSBBase *TXSBAnyElement::HandleElement(TXsbReadXML *AReader) {
  if (FDepth >= kMaxDepth) {
    XsbReport(this, xemTooDeep, AReader->QNameView());
    return nullptr;
  }
  if (!FChildren) FChildren = std::make_unique<TXSBAnyElements>(FOwner);
  TXSBAnyElement *child = FChildren->Add(AReader->QNameView(), AReader->HasText() ? AReader->Text() : std::string());
  child->FAssigneds = TXsbAssigneds{xaRead};
  child->FDepth = FDepth + 1;
  return child;
}

void TXSBAnyElement::AssignAttributes(TXsbXMLAttributeList *AAttributes) {
  for (int i = 0; i < AAttributes->Count(); ++i)
    FAttributes->Add(AAttributes->GetAttributes(i), AAttributes->GetValues(i));
}

TXSBAnyElement *TXSBAnyElements::Add(std::string_view AElementName, std::string_view AContent) {
  auto item = std::make_unique<TXSBAnyElement>(FOwner);
  item->FElementName.assign(AElementName);
  item->FContent.assign(AContent);
  return FItems.AddNew(std::move(item));
}

void TXSBAnyElements::Write(TXsbWriteXML *AWriter) {
  for (const auto &item : FItems) {
    TXsbLiteralNS literal(AWriter, item->FElementName);
    TXsbXMLAttributeList *attrs = item->FAttributes.get();
    for (int i = 0; i < attrs->Count(); ++i) AWriter->AddAttribute(attrs->GetAttributes(i), attrs->GetValues(i));
    AWriter->SetText(item->FContent);
    if (item->FChildren && item->FChildren->Count() > 0) {
      // The text comes out after the children, at the end tag.
      AWriter->BeginTag(item->FElementName);
      item->FChildren->Write(AWriter);
      AWriter->EndTag();
    } else {
      AWriter->SimpleTag(item->FElementName);
    }
  }
}

// ---------------------------------------------------------------------------------------------
TXsbEnumHit G_XsbEnumHits[256];

int XsbEnumSearch(const TXsbEnumInfo &AInfo, std::string_view AText) {
  TXsbEnumHit &hit = XsbEnumHitOf(AInfo, AText);
  int lo = 0, hi = static_cast<int>(AInfo.Count) - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int ordinal = AInfo.Sorted[mid];
    int c = FoldCompare(AText, AInfo.Texts[ordinal]);
    if (c == 0) {
      if (AText.size() <= sizeof hit.Text) {
        hit.Info = &AInfo;
        hit.Length = static_cast<uint8_t>(AText.size());
        std::memcpy(hit.Text, AText.data(), AText.size());
        hit.Ordinal = static_cast<int16_t>(ordinal);
      }
      return ordinal;
    }
    if (c < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return -1;
}

std::string XsbEnumKey(const TXsbEnumInfo &AInfo, int AOrdinal) {
  std::string key(AInfo.Prefix);
  std::string_view text = AInfo.KeyTexts ? AInfo.KeyTexts[AOrdinal] : AInfo.Texts[AOrdinal];
  size_t at = key.size();
  key.append(text);
  if (!AInfo.KeyTexts && AInfo.Keys == xekCapital && key.size() > at && key[at] >= 'a' && key[at] <= 'z')
    key[at] = static_cast<char>(key[at] - ('a' - 'A'));
  return key;
}

TXsbEnumRegistry::TXsbEnumRegistry() {
  FTable.assign(64, -1);
}
TXsbEnumRegistry::~TXsbEnumRegistry() = default;

void TXsbEnumRegistry::AddObject(std::string_view AKey, int32_t AOrdinal) {
  FKeys.emplace_back(AKey);
  FOrdinals.push_back(AOrdinal);
  if (FKeys.size() * 2 > FTable.size()) {
    Rehash();
    return;
  }
  size_t mask = FTable.size() - 1;
  size_t at = FoldHash(AKey) & mask;
  while (FTable[at] >= 0) at = (at + 1) & mask;
  FTable[at] = static_cast<int32_t>(FKeys.size() - 1);
}

void TXsbEnumRegistry::AddEnum(const TXsbEnumInfo &AInfo) {
  if (AInfo.Keys == xekNone) return;
  for (int i = 0; i < AInfo.Count; ++i) AddObject(XsbEnumKey(AInfo, i), i);
}

void TXsbEnumRegistry::Rehash() {
  size_t size = FTable.size();
  while (FKeys.size() * 2 > size) size *= 2;
  FTable.assign(size, -1);
  size_t mask = size - 1;
  for (size_t i = 0; i < FKeys.size(); ++i) {
    size_t at = FoldHash(FKeys[i]) & mask;
    // The first of equal keys keeps its place in front of later ones.
    while (FTable[at] >= 0) at = (at + 1) & mask;
    FTable[at] = static_cast<int32_t>(i);
  }
}

int TXsbEnumRegistry::IndexOf(std::string_view AKey) const {
  size_t mask = FTable.size() - 1;
  for (size_t at = FoldHash(AKey) & mask; FTable[at] >= 0; at = (at + 1) & mask)
    if (FoldCompare(FKeys[static_cast<size_t>(FTable[at])], AKey) == 0) return FTable[at];
  return -1;
}

bool TXsbEnumRegistry::Find(std::string_view AKey, int32_t &AOrdinal) const {
  int i = IndexOf(AKey);
  if (i < 0) return false;
  AOrdinal = FOrdinals[static_cast<size_t>(i)];
  return true;
}

TXsbEnumRegistry &G_XSB_Enums() {
  static TXsbEnumRegistry *registry = [] {
    // raw new: kept for the whole run, never freed, so that no exit order matters
    auto *r = new TXsbEnumRegistry();
    for (const TCoreKey &k : kCoreKeys) r->AddObject(k.Key, k.Ordinal);
    return r;
  }();
  return *registry;
}

int StrToEnum(std::string_view AName) {
  return StrToEnumDef(AName, 0);
}

int StrToEnumDef(std::string_view AName, int ADefault) {
  int32_t ordinal;
  return G_XSB_Enums().Find(AName, ordinal) ? ordinal : ADefault;
}

bool TryStrToEnum(std::string_view AName, std::string_view AValue, const std::vector<std::string_view> &AEnums,
                  int &AOrdinal) {
  int32_t ordinal;
  if (!G_XSB_Enums().Find(AName, ordinal)) return false;
  if (ordinal < 0 || static_cast<size_t>(ordinal) >= AEnums.size() || AEnums[static_cast<size_t>(ordinal)] != AValue)
    return false;
  AOrdinal = ordinal;
  return true;
}

// ---------------------------------------------------------------------------------------------
void TXPSAlternateContent::BeginHandle(TXSBBase *ACurrent) {
  FCurrent = ACurrent;
  FInChoice = false;
  FInFallback = false;
  FTaken = false;
  FPassedOver = false;
  FKeepWhole = false;
}

TXSBBase *TXPSAlternateContent::HandleElement(TXsbReadXML *AReader) {
  std::string_view name = AReader->QNameView();
  size_t colon = name.rfind(':');
  std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
  if (FMode == acmChoice) {
    auto *reader = dynamic_cast<TXSBReader *>(AReader);
    if (reader && reader->Depth() == FDepth + 1) {
      // A child of mc:AlternateContent: the first choice the reader can take is read; the fallback
      // and any further choice stand for the same content and are skipped whole. When a choice
      // was passed over for what it requires and none taken, the fallback is read instead.
      FInChoice = FInFallback = false;
      if (FTaken) return nullptr;
      if (local == "Choice") {
        std::string_view needs;
        TXsbXMLAttributeList *attrs = AReader->Attributes();
        for (int i = 0; i < attrs->Count(); ++i)
          if (attrs->NameView(i) == "Requires") needs = attrs->GetValues(i);
        FInChoice = reader->CanTakeChoice(needs);
        FPassedOver = FPassedOver || !FInChoice;
        // Nothing follows to stand for it: read, so that a save can keep the whole content.
        if (!FInChoice && reader->LastChild()) FInChoice = FKeepWhole = true;
      } else if (local == "Fallback") {
        FInFallback = FPassedOver;
      }
      FTaken = FInChoice || FInFallback;
      return FTaken ? this : nullptr;
    }
    if (FInChoice || FInFallback) return FCurrent->HandleElement(AReader);
    FInChoice = local == "Choice";
  } else {
    if (FInFallback) return FCurrent->HandleElement(AReader);
    FInFallback = local == "Fallback";
  }
  return this;
}

// ---------------------------------------------------------------------------------------------
namespace {
constexpr std::string_view kMcNamespace = "http://schemas.openxmlformats.org/markup-compatibility/2006";

std::string_view PrefixOf(std::string_view AName) {
  size_t colon = AName.find(':');
  return (colon == std::string_view::npos || colon == 0) ? std::string_view() : AName.substr(0, colon);
}
}  // namespace

TXSBReader::TXSBReader(TXsbPErrors *AErrors, TXSBBase *ARoot, TXsbReaderMode AMode)
    : FCurrent(ARoot), FErrors(AErrors), FMode(AMode), FCurrentKeepsText(ARoot && ARoot->KeepsText()) {
  if (FErrors) FErrors->SetNoDuplicates(true);
}

TXSBReader::~TXSBReader() = default;

void TXSBReader::ReadCompatibility(TXsbXMLAttributeList *AAttributes) {
  FPlainPrefixes.clear();
  int n = AAttributes->Count();
  for (int i = 0; i < n; ++i) {
    const std::string &name = AAttributes->GetAttributes(i);
    if (name.size() <= 6 || name.compare(0, 6, "xmlns:") != 0) continue;
    if (AAttributes->GetValues(i) == kMcNamespace) FMcPrefixes.insert(name.substr(6));
    FPrefixUris[name.substr(6)] = AAttributes->GetValues(i);
    if (FUnshown && FUnshown(AAttributes->GetValues(i))) FUnshownPrefixes.insert(name.substr(6));
  }
  for (int i = 0; i < n; ++i) {
    const std::string &name = AAttributes->GetAttributes(i);
    size_t colon = name.find(':');
    if (colon == std::string::npos || name.compare(colon + 1, std::string::npos, "Ignorable") != 0) continue;
    std::string_view prefix(name.data(), colon);
    bool mc = FMcPrefixes.empty() ? prefix == "mc" : FMcPrefixes.contains(prefix);
    if (!mc) continue;
    const std::string &value = AAttributes->GetValues(i);
    size_t p = 0;
    while (p < value.size()) {
      size_t e = value.find_first_of(" \t\r\n", p);
      if (e == std::string::npos) e = value.size();
      if (e > p) {
        FIgnorable.push_back({value.substr(p, e - p), Depth()});
        ++FIgnorableCount[FIgnorable.back().Prefix];
      }
      p = e + 1;
    }
  }
  ScopesChanged();
}

bool TXSBReader::CanTakeChoice(std::string_view ARequires) const {
  size_t p = 0;
  while (p < ARequires.size()) {
    size_t e = ARequires.find_first_of(" \t\r\n", p);
    if (e == std::string_view::npos) e = ARequires.size();
    if (e > p && FUnshownPrefixes.contains(ARequires.substr(p, e - p))) return false;
    p = e + 1;
  }
  return true;
}

bool TXSBReader::LastChild() const {
  const char *p = FTag.pEnd, *end = DataEnd();
  if (!p || !end) return false;
  // Past the start tag; an empty element has no content to walk.
  char quote = 0;
  for (; p < end && (quote || *p != '>'); ++p)
    if (quote ? *p == quote : (*p == '"' || *p == '\'')) quote = quote ? 0 : *p;
  if (p >= end) return false;
  int depth = p[-1] == '/' ? 0 : 1;
  ++p;
  while (p < end) {
    if (*p != '<') {
      ++p;
      continue;
    }
    if (end - p >= 4 && std::memcmp(p, "<!--", 4) == 0) {
      const size_t close = std::string_view(p, static_cast<size_t>(end - p)).find("-->");
      if (close == std::string_view::npos) return false;
      p += close + 3;
      continue;
    }
    if (end - p >= 9 && std::memcmp(p, "<![CDATA[", 9) == 0) {
      const size_t close = std::string_view(p, static_cast<size_t>(end - p)).find("]]>");
      if (close == std::string_view::npos) return false;
      p += close + 3;
      continue;
    }
    const bool closing = p + 1 < end && p[1] == '/', other = p + 1 < end && (p[1] == '?' || p[1] == '!');
    if (!closing && !other && depth == 0) return false;  // a sibling follows
    for (quote = 0; p < end && (quote || *p != '>'); ++p)
      if (quote ? *p == quote : (*p == '"' || *p == '\'')) quote = quote ? 0 : *p;
    if (p >= end) return false;
    if (closing) {
      if (--depth < 0) return true;  // the parent ends
    } else if (!other && p[-1] != '/') {
      ++depth;
    }
    ++p;
  }
  return false;
}

bool TXSBReader::IsIgnorable(std::string_view APrefix) const {
  return !APrefix.empty() && !FIgnorable.empty() && FIgnorableCount.contains(APrefix);
}

bool TXSBReader::Skips(std::string_view APrefix) const {
  if (!IsIgnorable(APrefix)) return false;
  if (!FRead) return true;
  const auto uri = FPrefixUris.find(APrefix);
  return uri == FPrefixUris.end() || !FRead(uri->second);
}

bool TXSBReader::HasIgnorableAttributes(TXsbXMLAttributeList *AAttributes) const {
  for (int i = 0; i < AAttributes->Count(); ++i)
    if (IsIgnorable(PrefixOf(AAttributes->GetAttributes(i)))) return true;
  return false;
}

bool TXSBReader::PlainAttributes(TXsbXMLAttributeList *AAttributes) const {
  const int count = AAttributes->Count();
  // Nearly every attribute of a part has the prefix found plain first ("w"). Whether every one
  // has it: their prefixes then are dropped at once. Names and prefixes are short: plain loops
  // rather than library calls.
  int i = 0;
  if (!FPlainPrefixes.empty()) {
    i = PrefixedRun(AAttributes, count, FPlainPrefixes.front());
    if (i == count) {
      FFirstPrefixOnly = true;
      return true;
    }
  }
  FFirstPrefixOnly = false;
  for (; i < count; ++i) {
    std::string_view name = AAttributes->NameView(i);
    size_t colon = 0;
    while (colon < name.size() && name[colon] != ':') ++colon;
    if (colon == name.size()) colon = std::string_view::npos;
    if (colon != std::string_view::npos && name.substr(colon + 1) == "Ignorable") return false;
    // Nearly every attribute has one of a few prefixes, found plain already.
    const bool prefixed = colon != std::string_view::npos && colon > 0;
    if (prefixed && PlainPrefix(name.substr(0, colon))) continue;
    if (IsDeclaration(name) || IsIgnorable(PrefixOf(name))) return false;
    if (prefixed && FPlainPrefixes.size() < 8) FPlainPrefixes.emplace_back(name.substr(0, colon));
  }
  return true;
}

bool TXSBReader::HasDeclarations(TXsbXMLAttributeList *AAttributes) const {
  for (int i = 0; i < AAttributes->Count(); ++i)
    if (IsDeclaration(AAttributes->GetAttributes(i))) return true;
  return false;
}

bool TXSBReader::IsDeclaration(std::string_view AName) const {
  if (AName.substr(0, 5) == "xmlns" && (AName.size() == 5 || AName[5] == ':')) return true;
  // The attributes of markup compatibility (mc:Ignorable on any element) are the reader's.
  std::string_view prefix = PrefixOf(AName);
  if (prefix.empty()) return false;
  return FMcPrefixes.empty() ? prefix == "mc" : FMcPrefixes.contains(prefix);
}

TXsbXMLAttributeList *TXSBReader::FilterAttributes(TXsbXMLAttributeList *AAttributes, bool ADropDeclarations,
                                                   bool AKeepIgnorable) {
  if (!FFiltered) FFiltered = std::make_unique<TXsbXMLAttributeList>();
  FFiltered->Clear();
  for (int i = 0; i < AAttributes->Count(); ++i) {
    const std::string &name = AAttributes->GetAttributes(i);
    if ((!AKeepIgnorable && Skips(PrefixOf(name))) || (ADropDeclarations && IsDeclaration(name))) continue;
    FFiltered->Add(name, AAttributes->GetValues(i));
  }
  return FFiltered.get();
}

void TXSBReader::DeclareKeptIgnorable(TXSBAnyElement *AElement, const TXSBAnyElement *AParent, std::string_view APrefix,
                                      TXsbXMLAttributeList *AAttributes) {
  std::vector<std::string> prefixes;
  auto note = [&](std::string_view APrefixOf) {
    if (IsIgnorable(APrefixOf) && std::find(prefixes.begin(), prefixes.end(), APrefixOf) == prefixes.end())
      prefixes.emplace_back(APrefixOf);
  };
  note(APrefix);
  for (int i = 0; AAttributes && i < AAttributes->Count(); ++i) {
    const std::string &name = AAttributes->GetAttributes(i);
    if (!IsDeclaration(name)) note(PrefixOf(name));
  }
  if (prefixes.empty()) return;
  auto has = [](const TXSBAnyElement *AOn, std::string_view AName) {
    const TXsbXMLAttributeList *list = AOn ? AOn->FAttributes.get() : nullptr;
    for (int i = 0; list && i < list->Count(); ++i)
      if (list->GetAttributes(i) == AName) return true;
    return false;
  };
  TXsbXMLAttributeList *own = AElement->FAttributes.get();
  for (const std::string &prefix : prefixes) {
    auto uri = FPrefixUris.find(prefix);
    const std::string decl = "xmlns:" + prefix;
    // A prefix nobody declared cannot be written back soundly: the element stays as read. One
    // the enclosing kept element declares needs nothing more.
    if (uri == FPrefixUris.end() || has(AParent, decl)) continue;
    if (!has(AElement, decl)) own->Add(decl, uri->second);
  }
}

void TXSBReader::KeepOwnAttributes(TXSBBase *AObject, TXsbXMLAttributeList *AAttributes) {
  TXSBDocBase *owner = AObject ? AObject->FOwner : nullptr;
  if (!owner || owner->FKeepUnknownOf.empty() || !(AObject->FReadTraits & TXSBBase::xrtKnown)) return;
  auto *object = static_cast<TXsbGenerated *>(AObject);
  if (object->KeepsUnknown() || std::find(owner->FKeepUnknownOf.begin(), owner->FKeepUnknownOf.end(),
                                          &object->Desc()) == owner->FKeepUnknownOf.end())
    return;
  std::string declarations, kept;
  for (int i = 0; i < AAttributes->Count(); ++i) {
    const std::string &name = AAttributes->GetAttributes(i);
    if (IsDeclaration(name)) continue;
    const std::string_view prefix = PrefixOf(name);
    const std::string_view local = prefix.empty() ? std::string_view(name) : std::string_view(name).substr(prefix.size() + 1);
    if (!Skips(prefix) && object->BindsAttribute(local)) continue;
    // Under the prefix the kept XML gives the part's own names; any other with its declaration,
    // as it may be written where none declares it. One of a prefix nobody declared is not kept.
    std::string written;
    if (!prefix.empty() && prefix == FMainPrefix) {
      written = "w:";
    } else if (!prefix.empty() && prefix != "xml") {
      const auto uri = FPrefixUris.find(prefix);
      if (uri == FPrefixUris.end() || prefix == "w") continue;
      const std::string declaration = "xmlns:" + std::string(prefix) + "=\"";
      if (declarations.find(declaration) == std::string::npos) {
        declarations += declaration;
        TXsbWriteXML::AppendEscaped(declarations, uri->second, true);
        declarations += "\" ";
      }
      written = std::string(prefix) + ":";
    } else if (!prefix.empty()) {
      written = "xml:";
    }
    written += local;
    kept += written + "=\"";
    TXsbWriteXML::AppendEscaped(kept, AAttributes->GetValues(i), true);
    kept += "\" ";
  }
  if (!kept.empty()) owner->FUnknownAttributes[AObject] = declarations + kept;
}

bool TXSBReader::KeepUnknown(TXSBBase *AObject) {
  TXSBDocBase *owner = AObject ? AObject->FOwner : nullptr;
  if (!owner || owner->FKeepUnknownOf.empty()) return false;
  auto *object = dynamic_cast<TXsbGenerated *>(AObject);
  if (!object || std::find(owner->FKeepUnknownOf.begin(), owner->FKeepUnknownOf.end(), &object->Desc()) ==
                     owner->FKeepUnknownOf.end())
    return false;
  const std::string_view bytes = Bytes();
  const char *start = ConstructStart();
  if (!start || start < bytes.data() || start >= bytes.data() + bytes.size()) return false;
  const size_t at = static_cast<size_t>(start - bytes.data());
  const size_t end = XsbElementEnd(bytes, at);
  if (end == std::string_view::npos) return false;
  const std::string_view element = bytes.substr(at, end - at);
  // The prefixes its names use, but the part's own w: written back elsewhere, it may stand in a
  // part that declares none of them.
  std::vector<std::string_view> prefixes;
  auto note = [&](std::string_view AName) {
    const size_t colon = AName.find(':');
    if (colon == std::string_view::npos || colon == 0) return;
    const std::string_view prefix = AName.substr(0, colon);
    if (prefix == "w" || prefix == "xml" || prefix == "xmlns") return;
    if (std::find(prefixes.begin(), prefixes.end(), prefix) == prefixes.end()) prefixes.push_back(prefix);
  };
  auto isName = [](char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '/' && c != '>' && c != '='; };
  for (size_t p = 0; p < element.size(); ++p) {
    if (element[p] != '<' || p + 1 >= element.size() || element[p + 1] == '/' || element[p + 1] == '!' ||
        element[p + 1] == '?')
      continue;
    size_t q = p + 1;
    while (q < element.size() && isName(element[q])) ++q;
    note(element.substr(p + 1, q - p - 1));
    // The attribute names up to the tag's end, their values passed over.
    while (q < element.size() && element[q] != '>') {
      if (element[q] == '"' || element[q] == '\'') {
        const size_t close = element.find(element[q], q + 1);
        if (close == std::string_view::npos) break;
        q = close + 1;
        continue;
      }
      if (isName(element[q])) {
        const size_t from = q;
        while (q < element.size() && isName(element[q])) ++q;
        note(element.substr(from, q - from));
        continue;
      }
      ++q;
    }
    p = q;
  }
  std::string declarations;
  for (std::string_view prefix : prefixes) {
    const std::string name = "xmlns:" + std::string(prefix);
    if (element.find(name + "=") != std::string_view::npos) continue;
    const auto uri = FPrefixUris.find(prefix);
    if (uri == FPrefixUris.end()) return false;  // not soundly written anywhere else
    declarations += " " + name + "=\"";
    TXsbWriteXML::AppendEscaped(declarations, uri->second, true);
    declarations += "\"";
  }
  size_t name = 1;
  while (name < element.size() && isName(element[name])) ++name;
  std::string &kept = owner->FUnknown[AObject];
  kept.append(element.substr(0, name));
  kept.append(declarations);
  kept.append(element.substr(name));
  return true;
}

std::string TXSBReader::TailText(const char *AFrom) const {
  // Both scans stop at the end of the bytes: a part in memory is walked where it is, with no zero
  // byte after it, and a truncated part ends anywhere.
  const char *end = DataEnd();
  const char *p = AFrom;
  if (!p || !end) return {};
  while (p < end && *p && *p != '>') ++p;
  if (p >= end || !*p) return {};
  const char *s = ++p;
  while (p < end && *p && *p != '<') ++p;
  std::string out;
  XsbAppendText(std::string_view(s, static_cast<size_t>(p - s)), out);
  return out;
}

void TXSBReader::GeneralBeginTag() {
  FSkipAttributes = false;
  TXsbXMLAttributeList *attrs = Attributes();
  int attrCount = attrs->Count();
  FFirstPrefixOnly = false;
  const bool plain = attrCount == 0 || PlainAttributes(attrs);
  if (!plain) ReadCompatibility(attrs);
  const bool declaredIgnorable =
      !FIgnorable.empty() && !PlainPrefix(FNamespace.View()) && IsIgnorable(FNamespace.View());
  // Of a namespace the caller reads: read like any other element.
  bool ignorable = declaredIgnorable && Skips(FNamespace.View());
  // An object that keeps what it does not know keeps these too (a check box control's properties,
  // say): they are its content, to be written back as read.
  const bool keptIgnorable = declaredIgnorable && FCurrent && FCurrent->KeepsUnknown();
  if (keptIgnorable) ignorable = false;

  // A start tag inside a text element: remember what follows it when it is an empty element.
  FPendingEmpty = false;
  if (FCurrent && FCurrentKeepsText) {
    const char *p = FTag.pEnd;
    const char *end = DataEnd();
    char quote = 0;
    while (p < end && *p && (quote || *p != '>')) {
      if (quote) {
        if (*p == quote) quote = 0;
      } else if (*p == '"' || *p == '\'') {
        quote = *p;
      }
      ++p;
    }
    if (p < end && *p == '>' && p > FTag.pEnd && p[-1] == '/') {
      FPendingEmpty = true;
      FEmptyTail = TailText(p);
    }
  }

  if (FCurrent && FMode == xrmWordprocessing && FCurrent->TraitTagHooks()) FCurrent->BeforeTag(this);
  // The prefix, before it is dropped: the flattening knows the part's own elements by it.
  const std::string_view prefix = FHasNamespace ? FNamespace.View() : std::string_view();
  if (FStack.empty()) FMainPrefix = prefix;
  // After BeforeTag, which may keep the prefixes of what follows.
  bool dropPrefixes = FMode == xrmWordprocessing && !FIncludeNamespace;
  if (dropPrefixes) {
    // As ClearNamespace, here at every element.
    FNamespace = {FTag.pStart, FTag.pStart};
    FHasNamespace = false;
  }
  FStack.push_back({FCurrent, FCurrentKeepsText, FCurrent && FCurrent->TraitTagHooks()});
  if (FCurrent && KeptDepth() > kMaxDepth) {
    // Deeper than any document nests: reported and skipped whole, so that writing and freeing
    // the tree cannot exhaust the stack.
    if (FErrors && !FTooDeepReported) FErrors->Error(xemTooDeep, QNameView(), 0);
    FTooDeepReported = true;
    FCurrent = nullptr;
  }
  if (ignorable && FCurrent) KeepUnknown(FCurrent);
  if (!FCurrent || ignorable) {
    FCurrent = nullptr;
    FCurrentKeepsText = false;
    return;
  }
  if (FFlattening && (FUnwrapFrom >= 0 || KeptDepth() > FFlattening->FromDepth) && Flatten(prefix)) return;
  if (FMode != xrmCore) {
    std::string_view local = FTag.View();
    if (local == "AlternateContent" && (FAlt.empty() || FCurrent != FAlt.back().Handler.get())) {
      // Kept whole too with an object whose owner keeps unknown content (a level's custom number
      // format beside the format for other readers): a save gives it back in the place of the
      // property it holds, while that is as read.
      KeepUnknown(FCurrent);
      auto handler = std::make_unique<TXPSAlternateContent>(
          FMode == xrmWordprocessing ? TXPSAlternateContent::acmChoice : TXPSAlternateContent::acmFallback);
      handler->BeginHandle(FCurrent);
      handler->FDepth = Depth();
      FCurrent = handler.get();
      FAlt.push_back({std::move(handler), Depth()});
      ScopesChanged();
    }
  }
  TXSBBase *const parent = FCurrent;
  FCurrent = FCurrent->HandleElement(this);
  FCurrentKeepsText = FCurrent && FCurrent->TraitKeepsText();
  // An element kept verbatim keeps its attributes of ignorable prefixes (a check box's state).
  auto *kept =
      FCurrent && FCurrent != parent && (keptIgnorable || !plain) && !FIgnorable.empty() && FCurrent->KeepsUnknown()
          ? dynamic_cast<TXSBAnyElement *>(FCurrent)
          : nullptr;
  TXsbXMLAttributeList *const read = attrs;
  // What the class binds none of, or passes over, is kept with an object whose owner keeps such,
  // before the names lose their prefixes.
  if (FCurrent && FCurrent != parent && attrCount > 0 && !FSkipAttributes) KeepOwnAttributes(FCurrent, attrs);
  if (FCurrent && attrCount > 0 && !FSkipAttributes) {
    // Namespace declarations and compatibility attributes are no attributes of a bound element;
    // kept content keeps them.
    if (!plain && (HasIgnorableAttributes(attrs) || (dropPrefixes && HasDeclarations(attrs))))
      attrs = FilterAttributes(attrs, dropPrefixes, kept != nullptr);
    if (dropPrefixes) {
      if (FFirstPrefixOnly && plain)
        attrs->DropPrefixes(FPlainPrefixes.front().size() + 1);
      else
        attrs->ClearNamespace();
    }
    FCurrent->AssignAttributes(attrs);
  }
  // After its own attributes, which may declare the same.
  if (kept) DeclareKeptIgnorable(kept, dynamic_cast<TXSBAnyElement *>(parent), prefix, read);
}

bool TXSBReader::Flatten(std::string_view APrefix) {
  if (APrefix != FMainPrefix) return false;
  const std::string_view local = FTag.View();
  auto named = [local](std::span<const std::string_view> ANames) {
    return std::find(ANames.begin(), ANames.end(), local) != ANames.end();
  };
  TFrame &frame = FStack.back();
  if (FUnwrapFrom >= 0) {
    // The properties of an unwrapped element would be taken for the enclosing object's own.
    if (FStack.size() >= 2 && FStack[FStack.size() - 2].Unwrapped && named(FFlattening->Dropped)) {
      FCurrent = nullptr;
      FCurrentKeepsText = false;
      return true;
    }
    if (!named(FFlattening->Unwrapped)) return false;
  } else {
    if (local != FFlattening->Start) return false;
    FUnwrapFrom = Depth();
    if (FErrors && !FFlattenReported) FErrors->Error(xemFlattened, QNameView(), 0);
    FFlattenReported = true;
  }
  frame.Unwrapped = true;
  ++FUnwrappedCount;
  return true;
}

void TXSBReader::LoadPart(TStream *AStream) {
  bool cut = false;
  try {
    LoadFromStream(AStream);
  } catch (const EXsbCutShort &) {
    cut = true;
  }
  if (!cut && FStack.empty()) return;
  CloseOpenElements();
  if (FErrors) FErrors->Error(xemCutShort, "", 0);
}

void TXSBReader::CloseOpenElements() {
  // The text is gone with the reader's buffer: only the objects' own end-of-element work is done.
  while (!FStack.empty()) {
    const TFrame frame = FStack.back();
    FStack.pop_back();
    FCurrent = frame.Object;
    const int depth = Depth();
    if (depth <= FScopeDepth) LeaveScopes(depth);
    if (frame.Object && frame.TagHooks) frame.Object->AfterTag();
  }
  FPendingEmpty = false;
  FUnwrappedCount = 0;
  FUnwrapFrom = -1;
}

void TXSBReader::EndTag() {
  if (FStack.empty()) return;  // more end tags than start tags: nothing to restore
  const TFrame frame = FStack.back();
  FStack.pop_back();
  const bool wasEmpty = FPendingEmpty;
  FPendingEmpty = false;
  FCurrent = frame.Object;
  FCurrentKeepsText = frame.KeepsText;
  const int depth = Depth();
  if (frame.Unwrapped) {
    --FUnwrappedCount;
    if (depth < FUnwrapFrom) FUnwrapFrom = -1;
  }
  if (depth <= FScopeDepth) LeaveScopes(depth);
  if (!frame.Object) return;
  if (frame.TagHooks) frame.Object->AfterTag();
  if (frame.KeepsText) TakeTail(wasEmpty);
}

void TXSBReader::LeaveScopes(int ADepth) {
  while (!FIgnorable.empty() && FIgnorable.back().Depth >= ADepth) {
    if (auto it = FIgnorableCount.find(FIgnorable.back().Prefix); it != FIgnorableCount.end() && --it->second <= 0)
      FIgnorableCount.erase(it);
    FIgnorable.pop_back();
    FPlainPrefixes.clear();
  }
  while (!FAlt.empty() && FAlt.back().Depth > ADepth) FAlt.pop_back();
  ScopesChanged();
}

void TXSBReader::ScopesChanged() {
  FScopeDepth = -1;
  if (!FIgnorable.empty()) FScopeDepth = FIgnorable.back().Depth;
  if (!FAlt.empty()) FScopeDepth = std::max(FScopeDepth, FAlt.back().Depth - 1);
}

void TXSBReader::TakeTail(bool AWasEmpty) {
  // Text of a text element that goes on after a child element.
  std::string tail = AWasEmpty ? FEmptyTail : TailText(FTag.pEnd);
  if (!tail.empty()) FCurrent->TakeText(tail, true);
}

void TXSBReader::Comment() {
  FPendingEmpty = false;
  if (!FCurrent || !FCurrentKeepsText) return;
  std::string tail = TailText(FComment.pEnd);
  if (!tail.empty()) FCurrent->TakeText(tail, true);
}

}  // namespace kdn
