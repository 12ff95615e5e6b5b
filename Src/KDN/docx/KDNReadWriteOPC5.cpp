/*
 * Reads and writes an Open Packaging Conventions package, the zip layout behind DOCX and XLSX, as
 * a tree of items joined by relationships. Opening for reading loads the content types, then walks
 * the relationship parts from the root and adds one item per relationship; part data is fetched
 * only on request. For writing, items are created and their data goes straight to the archive, and
 * Close then writes the content types and relationship parts from the tree. The container owns the
 * archive, the root and the content type list, and each item owns its children, so item pointers
 * die on Clear.
 */
#include "docx/KDNReadWriteOPC5.h"

#include "foundation/KDNReadWriteZIP5.h"
#include "foundation/KDNZip5.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"
#include "schema/opc/xsbKDNOPCParts.h"

namespace kdn {

namespace {

const String ContentTypesName = u"[Content_Types].xml";
constexpr std::string_view ContentTypesNamespace = "http://schemas.openxmlformats.org/package/2006/content-types";

// Takes off at most one slash at each end. The second emptiness test matters because "/" is
// already empty after the first step.
String TrimOneSlash(String s) {
  if (!s.empty() && s.front() == u'/') s.erase(0, 1);
  if (!s.empty() && s.back() == u'/') s.pop_back();
  return s;
}

// "a/b/../c" becomes "a/c"; a "../" at the very start stays.
String CollapseParents(String s) {
  // The match keeps its last slash, so "a/b/../c" joins "a" and "/c". With no folder left to drop,
  // "a/../c" becomes "/c", and AbsoluteTarget removes that leading slash. Each pass shortens the
  // string, so the loop ends.
  for (size_t q = s.find(u"/../"); q != String::npos; q = s.find(u"/../")) {
    String before = s.substr(0, q);
    size_t r = before.rfind(u'/');
    before = (r == String::npos || r == 0) ? String() : before.substr(0, r);
    s = before + s.substr(q + 3);
  }
  return s;
}

[[noreturn]] void Raise(const String &message) {
  throw Exception(message);
}

// One relationship element as read, before its item exists.
struct TRel {
  String Id, Type, Target, Text;
  bool External;
};

}  // namespace

// ---- TOPCItem

TOPCItem::TOPCItem(TOPCContainer *AOwner, TOPCItem *AParent)
    : FOwner(AOwner), FParent(AParent), FIndex(AParent ? AParent->Count() : -1) {}

TOPCItem::~TOPCItem() = default;

// The indexes hold positions in FChilds, so they must be emptied together with it.
void TOPCItem::Clear() {
  FData.reset();
  FChilds.clear();
  FIdIndex.clear();
  FTargetIndex.clear();
  FTargetIndexStale = false;
}

TOPCItem *TOPCItem::GetItems(int Index) const {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  return FChilds[static_cast<size_t>(Index)].second.get();
}

String TOPCItem::GetId() const {
  if (FParent == nullptr) return String();
  // A child keeps the place it was listed at: the id is found there, not by a walk of the list.
  if (FIndex >= 0 && FIndex < FParent->Count() && FParent->FChilds[static_cast<size_t>(FIndex)].second.get() == this)
    return FParent->FChilds[static_cast<size_t>(FIndex)].first;
  // Fallback for an item whose FIndex does not lead back to itself. An item not yet listed is not
  // found here either and gets an empty id.
  for (const auto &[id, child] : FParent->FChilds)
    if (child.get() == this) return id;
  return String();
}

// Puts together what SetTarget split. The "/" case is separate because the general form would give
// "//name" for a top-level part.
String TOPCItem::GetTarget() const {
  if (FPath == u"/") return u"/" + FName;
  return FPath.empty() ? FName : FPath + u"/" + FName;
}

// Splits at the last slash: "/word/document.xml" gives path "/word" and name "document.xml".
// FTargetMode must be set beforehand, because an external target is kept whole in FName.
void TOPCItem::SetTarget(const String &ATarget) {
  // Only a child already listed can leave its parent's target index stale.
  if (FParent && FIndex >= 0 && FIndex < FParent->Count() &&
      FParent->FChilds[static_cast<size_t>(FIndex)].second.get() == this)
    FParent->FTargetIndexStale = true;
  if (FTargetMode == otmExternal) {
    FName = ATarget;
    return;
  }
  size_t p = ATarget.rfind(u'/');
  if (p == String::npos) {
    FPath.clear();
    FName = ATarget;
  } else {
    // A top-level part named absolutely keeps its "/" so that it is not taken as relative.
    FPath = p == 0 ? String(u"/") : ATarget.substr(0, p);
    FName = ATarget.substr(p + 1);
  }
}

// Resolves the target against the folders of the ancestors and returns a part name without a
// leading slash, the form used for archive lookups.
String TOPCItem::AbsoluteTarget() const {
  // An external target names no part; it stays as it is.
  if (FTargetMode == otmExternal) return GetTarget();
  String name;
  // An absolute path needs no ancestors. With FPath "/" this gives "/name", whose slash is removed
  // at the end.
  if (!FPath.empty() && FPath.front() == u'/') {
    name = FPath.substr(1) + u"/" + FName;
  } else {
    name = TrimOneSlash(FName);
    // Climbs towards the root, putting each folder in front; the root ends the walk by its empty
    // FName. Under "word/document.xml", "media/image1.png" becomes "word/media/image1.png", while
    // "../customXml/item1.xml" first becomes "word/../customXml/item1.xml" and then
    // "customXml/item1.xml".
    for (const TOPCItem *item = this; item != nullptr && !item->FName.empty(); item = item->FParent) {
      String path = TrimOneSlash(item->FPath);
      if (!path.empty()) name = path + u"/" + name;
      // An ancestor named absolutely fixes the folder; what lies above it does not count.
      if (!item->FPath.empty() && item->FPath.front() == u'/') break;
    }
  }
  name = CollapseParents(name);
  if (!name.empty() && name.front() == u'/') name.erase(0, 1);
  return name;
}

String TOPCItem::AbsolutePath() const {
  String t = AbsoluteTarget();
  size_t p = t.rfind(u'/');
  return p == String::npos ? String() : t.substr(0, p);
}

// Ids are compared without regard to case, since AddChild stores the lowered form as key.
TOPCItem *TOPCItem::Find(const String &AId) const {
  auto it = FIdIndex.find(LowerCase(AId));
  return it == FIdIndex.end() ? nullptr : FChilds[static_cast<size_t>(it->second)].second.get();
}

String TOPCItem::FindTarget(const String &AId) const {
  TOPCItem *item = Find(AId);
  return item ? item->GetTarget() : String();
}

// Runs lazily from the const FindByTarget, so a series of SetTarget calls costs one rebuild at the
// next lookup.
void TOPCItem::RebuildTargetIndex() const {
  FTargetIndex.clear();
  for (int i = 0; i < Count(); ++i) FTargetIndex.emplace(FChilds[static_cast<size_t>(i)].second->GetTarget(), i);
  FTargetIndexStale = false;
}

// Matches the target as GetTarget spells it, not the resolved part name: "/word/a.xml" and "a.xml"
// are different keys even where both lead to the same part.
TOPCItem *TOPCItem::FindByTarget(const String &ATarget) const {
  if (FTargetIndexStale) RebuildTargetIndex();
  auto it = FTargetIndex.find(ATarget);
  return it == FTargetIndex.end() ? nullptr : FChilds[static_cast<size_t>(it->second)].second.get();
}

// With AClearList false, matches are appended, and entries already in AList also make the result
// true.
bool TOPCItem::FindByType(const String &ATypeName, TOPCItemList &AList, bool AClearList) const {
  if (AClearList) AList.clear();
  for (const auto &[id, child] : FChilds)
    if (child->FType == ATypeName) AList.push_back(child.get());
  return !AList.empty();
}

// Returns null when no child has the type and raises when a second one turns up, so use it only
// for relationship types that may occur once per parent.
TOPCItem *TOPCItem::FindByType(const String &ATypeName) const {
  TOPCItem *found = nullptr;
  for (const auto &[id, child] : FChilds)
    if (child->FType == ATypeName) {
      if (found) Raise(u"OPC: only one item of type " + ATypeName + u" expected");
      found = child.get();
    }
  return found;
}

// Count() is read before the child is appended, so it is the position the child is about to take.
// A stale target index is left alone because the next lookup rebuilds it from the whole list.
TOPCItem *TOPCItem::AddChild(const String &AId, std::unique_ptr<TOPCItem> AChild) {
  FIdIndex.emplace(LowerCase(AId), Count());
  if (!FTargetIndexStale) FTargetIndex.emplace(AChild->GetTarget(), Count());
  FChilds.emplace_back(AId, std::move(AChild));
  return FChilds.back().second.get();
}

TOPCItem *TOPCItem::Add(const String &AId, const String &AType, const String &ATarget, bool AExternal,
                        const String &AText) {
  auto item = std::make_unique<TOPCItem>(FOwner, this);
  // Must come before SetTarget, which splits the target only for internal items.
  item->FTargetMode = AExternal ? otmExternal : otmInternal;
  item->FType = AType;
  item->SetTarget(ATarget);
  item->FText = AText;
  return AddChild(AId, std::move(item));
}

// An existing child with the same target is returned unchanged: AType is ignored, and its state is
// not set here. New items start in the write state.
TOPCItem *TOPCItem::AddNew(const String &AType, const String &ATarget) {
  if (TOPCItem *existing = FindByTarget(ATarget)) return existing;
  auto item = std::make_unique<TOPCItem>(FOwner, this);
  item->FType = AType;
  item->SetTarget(ATarget);
  item->FState = opcsWrite;
  return AddChild(MakeId(), std::move(item));
}

// Unlike AddNew, this does not look for an existing target, so two calls with the same address
// give two relationships.
TOPCItem *TOPCItem::AddNewExternal(const String &AType, const String &ATarget) {
  auto item = std::make_unique<TOPCItem>(FOwner, this);
  item->FTargetMode = otmExternal;
  item->FType = AType;
  item->FName = ATarget;
  item->FState = opcsWrite;
  return AddChild(MakeId(), std::move(item));
}

String TOPCItem::MakeId() const {
  // A tree read from a package may use ids out of sequence; never hand out one in use.
  for (int n = Count() + 1;; ++n) {
    std::string id = "rId" + std::to_string(n);
    String sid(id.begin(), id.end());
    if (Find(sid) == nullptr) return sid;
  }
}

// "word/document.xml" gives "word/_rels/document.xml.rels". The root has neither path nor name, so
// it gives "/_rels/.rels", which loses its first slash to match the archive name.
String TOPCItem::MakeFilename_rels() const {
  String s = AbsolutePath() + u"/_rels/" + FName + u".rels";
  if (!s.empty() && s.front() == u'/') s.erase(0, 1);
  return s;
}

void TOPCItem::CheckoutAll() {
  FCheckedOut = true;
  for (const auto &[id, child] : FChilds) child->CheckoutAll();
}

namespace {

// The relationship elements of an item's relationship part; empty when it has none, when the item
// is external or when that part's relationships were read already (which ends any cycle).
std::vector<TRel> LoadRels(TOPCItem *item, TPruvZipArchiveIntf *zip, std::unordered_set<String> &done) {
  std::vector<TRel> rels;
  if (item->FTargetMode == otmExternal) return rels;
  String key = item->IsRoot() ? String(u"/") : LowerCase(item->AbsoluteTarget());
  // The part is marked before its relationships are looked up. If several items lead to one part,
  // only the first one reached gets children; the others stay leaves.
  if (!done.insert(key).second) return rels;
  String name = item->MakeFilename_rels();
  if (zip->Find(name) < 0) return rels;
  TXSBDocOPC doc;
  {
    std::unique_ptr<TStream> s = zip->OpenStream(name);
    doc.LoadFromStream(s.get());
  }
  const xsbopc::TCT_RelationshipXsbList &list = *doc.GetRelationships()->FRelationshipXsbList;
  rels.reserve(static_cast<size_t>(list.Count()));
  for (int i = 0; i < list.Count(); ++i) {
    const xsbopc::TCT_Relationship *r = list[i];
    rels.push_back(TRel{UTF8ToString(r->FId), UTF8ToString(r->FType), UTF8ToString(r->FTarget),
                        UTF8ToString(r->FContent), r->FTargetMode == xsbopc::sttmExternal});
  }
  return rels;
}

}  // namespace

void TOPCItem::ReadChilds() {
  // Depth first, each child's relationships read before its next sibling is added; kept on an
  // explicit stack so that a deep package cannot exhaust the call stack.
  struct Frame {
    TOPCItem *item;
    std::vector<TRel> rels;
    size_t next;
  };
  // Raises here, before anything is added, if the container has no archive.
  TPruvZipArchiveIntf *zip = FOwner->Archive();
  std::vector<Frame> stack;
  stack.push_back(Frame{this, LoadRels(this, zip, FOwner->FReadParts), 0});
  while (!stack.empty()) {
    Frame &f = stack.back();
    // Every child gets a frame, even one without relationships; such a frame is dropped here on
    // the next pass.
    if (f.next >= f.rels.size()) {
      stack.pop_back();
      continue;
    }
    const TRel &r = f.rels[f.next++];
    TOPCItem *child = f.item->Add(r.Id, r.Type, r.Target, r.External, r.Text);
    // Loaded before the push because push_back may move the stack's storage. The reference f must
    // not be used after that.
    std::vector<TRel> rels = LoadRels(child, zip, FOwner->FReadParts);
    stack.push_back(Frame{child, std::move(rels), 0});
  }
}

void TOPCItem::WriteChilds() {
  TPruvZipArchiveIntf *zip = FOwner->Archive();
  std::string xmlns = StringToUTF8(FOwner->FXmlns);
  // Uses an explicit stack, like ReadChilds, so depth does not consume the call stack.
  std::vector<TOPCItem *> todo{this};
  while (!todo.empty()) {
    TOPCItem *item = todo.back();
    todo.pop_back();
    // An item without children gets no relationship part at all.
    if (item->FChilds.empty()) continue;
    TXSBDocOPC doc;
    if (!xmlns.empty()) doc.FRoot->FRootAttributes.AddNameValue("xmlns", xmlns);
    xsbopc::TCT_RelationshipXsbList &list = *doc.GetRelationships()->FRelationshipXsbList;
    for (const auto &[id, child] : item->FChilds) {
      xsbopc::TCT_Relationship *r = list.Add();
      r->FId = StringToUTF8(id);
      r->FType = StringToUTF8(child->FType);
      if (child->FTargetMode == otmExternal) r->FTargetMode = xsbopc::sttmExternal;
      // Writes the target as it was given, relative or absolute, so a package that was read keeps
      // its own spelling.
      r->FTarget = StringToUTF8(child->GetTarget());
    }
    TMemoryStream m;
    doc.SaveToStream(&m);
    zip->Write(item->MakeFilename_rels(), &m);
    // Pre-order: children in their order, each before the next sibling.
    for (auto it = item->FChilds.rbegin(); it != item->FChilds.rend(); ++it) todo.push_back(it->second.get());
  }
}

// ---- TOPC_ContentTypes

void TOPC_ContentTypes::AddDefault(const String &AExtension, const String &AContentType) {
  // The first entry for an extension wins and later ones are ignored. The stored number is the
  // position in the list that defaults and overrides share.
  if (FDefaults.try_emplace(AExtension, Count()).second)
    Add(std::make_unique<TOPC_ContentTypeDefault>(AExtension, AContentType));
}

void TOPC_ContentTypes::AddOverride(const String &APartName, const String &AContentType) {
  // Part names are stored with a leading slash, so "word/document.xml" and "/word/document.xml"
  // count as the same override and the first content type stays.
  String name = APartName;
  if (!name.empty() && name.front() != u'/') name.insert(0, 1, u'/');
  if (FOverrides.try_emplace(name, Count()).second)
    Add(std::make_unique<TOPC_ContentTypeOverride>(name, AContentType));
}

int TOPC_ContentTypes::FindDefault(const String &AExtension) const {
  auto it = FDefaults.find(AExtension);
  return it == FDefaults.end() ? -1 : it->second;
}

// Does not add the leading slash as AddOverride does, so the caller must pass it. The result is a
// position for Items, or -1.
int TOPC_ContentTypes::FindOverride(const String &APartName) const {
  auto it = FOverrides.find(APartName);
  return it == FOverrides.end() ? -1 : it->second;
}

// The maps hold positions in the list; left filled, they would point to removed entries and block
// adding the same names again.
void TOPC_ContentTypes::Clear() {
  TKDNObjectList<TOPC_ContentType>::Clear();
  FDefaults.clear();
  FOverrides.clear();
}

// Extensions already registered keep their content type, since AddDefault ignores repeats.
void TOPC_ContentTypes::SetDefaultDOCX() {
  AddDefault(u"rels", u"application/vnd.openxmlformats-package.relationships+xml");
  AddDefault(u"xml", u"application/xml");
  AddDefault(u"jpeg", u"image/jpeg");
  AddDefault(u"png", u"image/png");
  AddDefault(u"bmp", u"image/bmp");
  AddDefault(u"wmf", u"image/x-wmf");
  AddDefault(u"emf", u"image/x-emf");
  AddDefault(u"gif", u"image/gif");
  AddDefault(u"tiff", u"image/tiff");
}

void TOPC_ContentTypes::SetDefaultXLSX() {
  AddDefault(u"rels", u"application/vnd.openxmlformats-package.relationships+xml");
  AddDefault(u"xml", u"application/xml");
  AddDefault(u"vml", u"application/vnd.openxmlformats-officedocument.vmlDrawing");
  AddDefault(u"bin", u"application/vnd.openxmlformats-officedocument.spreadsheetml.printerSettings");
  AddDefault(u"jpeg", u"image/jpeg");
  AddDefault(u"png", u"image/png");
  AddDefault(u"wmf", u"image/x-wmf");
  AddDefault(u"emf", u"image/x-emf");
}

// ---- TOPCContainer

TOPCContainer::TOPCContainer()
    : FRoot(std::make_unique<TOPCItem>(this, nullptr)), FContentTypes(std::make_unique<TOPC_ContentTypes>()) {
  FRoot->FType = u"__ROOT__";
}

TOPCContainer::~TOPCContainer() = default;

// Tests for the archive object, not for FState, so it does not tell reading from writing.
TPruvZipArchiveIntf *TOPCContainer::Archive() const {
  if (!FZIP) Raise(u"OPC is not open");
  return FZIP.get();
}

void TOPCContainer::Clear() {
  FRoot->Clear();
  FContentTypes->Clear();
  FReadParts.clear();
}

void TOPCContainer::OpenRead(TStream *AStream, bool AUseAlternateZip) {
  if (FState != opcsClosed) Raise(u"OPC is allready open");
  FZIP.reset();
  FZIP = CreateZipArchiveIntf(AUseAlternateZip);
  FZIP->Zip()->FOnDamage = FOnDamage;
  // Needed before loading: old content types would win over new ones, and names left in FReadParts
  // would make LoadRels skip parts of the new package.
  Clear();
  FState = opcsRead;
  try {
    FZIP->LoadFromStream(AStream);
    ReadContentTypes();
    FRoot->ReadChilds();
  } catch (...) {
    // A package that failed to open leaves the container closed, so it can be opened again.
    FState = opcsClosed;
    throw;
  }
}

// Does not clear the container, so items and content types already present are written by Close
// along with those added later.
void TOPCContainer::OpenWrite(TStream *AStream, bool AUseAlternateZip) {
  FZIP.reset();
  FZIP = CreateZipArchiveIntf(AUseAlternateZip);
  FState = opcsWrite;
  FZIP->SaveToStream(AStream);
}

void TOPCContainer::Close() {
  try {
    // Content types and relationships come last because creating items keeps adding to both. The
    // archive is closed after them, since both are written into it.
    if (FState == opcsWrite) {
      WriteContentTypes();
      FRoot->WriteChilds();
      FZIP->Close();
    }
  } catch (...) {
    // The container counts as closed even when writing fails, and the caller still gets the
    // exception.
    FState = opcsClosed;
    throw;
  }
  FState = opcsClosed;
}

void TOPCContainer::ItemClose(TOPCItem *AItem) {
  if (AItem->FState != opcsRead && AItem->FState != opcsWrite) Raise(u"Close on not open OPC Item.");
  AItem->FState = opcsClosed;
}

// Returns null when the type is absent and, through FindByType, raises when several children have
// it.
TOPCItem *TOPCContainer::ItemOpenRead(TOPCItem *AOwner, const String &AType) {
  TOPCItem *item = AOwner->FindByType(AType);
  if (item) item->FState = opcsRead;
  return item;
}

// An unknown id gives null, but a known id with another type raises.
TOPCItem *TOPCContainer::ItemOpenRead(TOPCItem *AOwner, const String &AType, const String &AId) {
  TOPCItem *item = AOwner->Find(AId);
  if (!item) return nullptr;
  if (item->FType != AType) Raise(u"OPC Item is not of expected type \"" + AType + u"\"");
  item->FState = opcsRead;
  return item;
}

std::unique_ptr<TStream> TOPCContainer::ItemOpenStream(TOPCItem *AItem) {
  std::unique_ptr<TStream> s = Archive()->OpenStream(AItem->AbsoluteTarget());
  // Marked only once the stream has been obtained, so a part that failed to open still shows up in
  // CollectUnchecked.
  if (FAutoCheckout) AItem->FCheckedOut = true;
  return s;
}

std::unique_ptr<TStream> TOPCContainer::ItemReadStream(TOPCItem *AItem) {
  std::unique_ptr<TStream> s = Archive()->ReadStream(AItem->AbsoluteTarget());
  if (FAutoCheckout) AItem->FCheckedOut = true;
  return s;
}

TOPCItem *TOPCContainer::ItemCreate(TOPCItem *AOwner, const String &AType, const String &AContentType,
                                    const String &ATarget) {
  TOPCItem *item = AOwner->AddNew(AType, ATarget);
  // Needed for an item that AddNew found rather than made; without it, ItemCreateStream and
  // ItemWrite could refuse it.
  item->FState = opcsWrite;
  // The override uses the resolved name, because a relative target such as "media/image1.png" does
  // not identify a part by itself.
  if (!AContentType.empty()) FContentTypes->AddOverride(item->AbsoluteTarget(), AContentType);
  return item;
}

TOPCItem *TOPCContainer::ItemCreateExternal(TOPCItem *AOwner, const String &AType, const String &ATarget) {
  TOPCItem *item = AOwner->AddNewExternal(AType, ATarget);
  item->FState = opcsWrite;
  return item;
}

std::unique_ptr<TStream> TOPCContainer::ItemCreateStream(TOPCItem *AItem) {
  if (AItem->FState != opcsWrite) Raise(u"OPC Item is not opened for writing.");
  return Archive()->CreateStream(AItem->AbsolutePath(), AItem->FName);
}

void TOPCContainer::ItemCloseStream(TOPCItem *, std::unique_ptr<TStream> AStream) {
  Archive()->CloseStream(std::move(AStream));
}

void TOPCContainer::ItemWrite(TOPCItem *AItem, TStream *AStream) {
  if (AItem->FState != opcsWrite) Raise(u"OPC Item is not opened for writing.");
  Archive()->Write(AItem->AbsolutePath(), AItem->FName, AStream);
}

// Returns null when the package has no content type part; the caller owns the stream otherwise.
std::unique_ptr<TStream> TOPCContainer::ReadContentType() {
  if (Archive()->Find(ContentTypesName) < 0) return nullptr;
  return Archive()->OpenStream(ContentTypesName);
}

void TOPCContainer::ReadContentTypes() {
  TXSBDocContentType doc;
  {
    std::unique_ptr<TStream> s = Archive()->OpenStream(ContentTypesName);
    doc.LoadFromStream(s.get());
  }
  const xsbct::TCT_DefaultXsbList &defaults = *doc.GetTypes()->FDefaultXsbList;
  for (int i = 0; i < defaults.Count(); ++i)
    FContentTypes->AddDefault(UTF8ToString(defaults[i]->FExtension), UTF8ToString(defaults[i]->FContentType));
  const xsbct::TCT_OverrideXsbList &overrides = *doc.GetTypes()->FOverrideXsbList;
  for (int i = 0; i < overrides.Count(); ++i)
    FContentTypes->AddOverride(UTF8ToString(overrides[i]->FPartName), UTF8ToString(overrides[i]->FContentType));
}

void TOPCContainer::WriteContentTypes() {
  TXSBDocContentType doc;
  doc.FRoot->FRootAttributes.AddNameValue("xmlns", ContentTypesNamespace);
  xsbct::TCT_DefaultXsbList &defaults = *doc.GetTypes()->FDefaultXsbList;
  xsbct::TCT_OverrideXsbList &overrides = *doc.GetTypes()->FOverrideXsbList;
  // The shared list is sorted into the two element lists by each entry's actual class; order
  // within each kind is kept.
  for (const auto &entry : *FContentTypes) {
    if (auto *d = dynamic_cast<TOPC_ContentTypeDefault *>(entry.get())) {
      xsbct::TCT_Default *x = defaults.Add();
      x->FExtension = StringToUTF8(d->FExtension);
      x->FContentType = StringToUTF8(d->FContentType);
    } else if (auto *o = dynamic_cast<TOPC_ContentTypeOverride *>(entry.get())) {
      xsbct::TCT_Override *x = overrides.Add();
      x->FContentType = StringToUTF8(o->FContentType);
      x->FPartName = StringToUTF8(o->FPartName);
    }
  }
  TMemoryStream m;
  doc.SaveToStream(&m);
  Archive()->Write(ContentTypesName, &m);
}

// Copies the part into memory so that the item holds its data independently of the archive stream.
// A name not found in the archive leaves the item untouched.
void TOPCContainer::SaveItemData(TOPCItem *AItem) {
  String name = AItem->AbsoluteTarget();
  if (Archive()->Find(name) < 0) return;
  try {
    std::unique_ptr<TStream> s = Archive()->OpenStream(name);
    auto copy = std::make_unique<TMemoryStream>();
    copy->CopyFrom(s.get(), s->Size());
    // Copying leaves the position at the end; without the rewind, a later reader would get
    // nothing.
    copy->SetPosition(0);
    AItem->FData = std::move(copy);
    // Adds the slash that override names are stored with. A part covered only by a default for its
    // extension keeps its FContent unchanged.
    int i = FContentTypes->FindOverride(u"/" + name);
    if (i >= 0) AItem->FContent = FContentTypes->Items(i)->FContentType;
  } catch (const Exception &) {
    // An Exception here costs only this item's data, and SaveUnchecked goes on with the next one.
    AItem->FData.reset();
  }
}

// Appends in pre-order the named items not checked out. Children of a checked-out item are still
// visited. The pointers belong to the tree, so AList must not outlive it.
void TOPCContainer::CollectUnchecked(TOPCItemList &AList) {
  std::vector<TOPCItem *> todo{FRoot.get()};
  while (!todo.empty()) {
    TOPCItem *item = todo.back();
    todo.pop_back();
    if (!item->FCheckedOut && !item->FName.empty()) AList.push_back(item);
    for (auto it = item->FChilds.rbegin(); it != item->FChilds.rend(); ++it) todo.push_back(it->second.get());
  }
}

// External items stay in the list but get no data, as they name no part. Entries already in AList
// are processed again, since it is not cleared.
void TOPCContainer::SaveUnchecked(TOPCItemList &AList) {
  CollectUnchecked(AList);
  for (TOPCItem *item : AList)
    if (item->FTargetMode == otmInternal) SaveItemData(item);
}

// Writes one line per item, indented two spaces per level, with the target as stored and then
// resolved, such as "media/image1.png (word/media/image1.png)".
void TOPCContainer::DebugDump(const String &AFilename) {
  std::string text;
  struct Entry {
    TOPCItem *item;
    int depth;
  };
  std::vector<Entry> todo;
  for (auto it = FRoot->FChilds.rbegin(); it != FRoot->FChilds.rend(); ++it) todo.push_back({it->second.get(), 0});
  while (!todo.empty()) {
    Entry e = todo.back();
    todo.pop_back();
    text += std::string(static_cast<size_t>(e.depth) * 2, ' ') + StringToUTF8(e.item->GetTarget()) + " (" +
            StringToUTF8(e.item->AbsoluteTarget()) + ")\r\n";
    for (auto it = e.item->FChilds.rbegin(); it != e.item->FChilds.rend(); ++it)
      todo.push_back({it->second.get(), e.depth + 1});
  }
  TFileStream f(AFilename, fmCreate);
  f.WriteBuffer(text.data(), static_cast<Int64>(text.size()));
}

}  // namespace kdn
