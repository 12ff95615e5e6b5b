// The word-processing package over the OPC container.
#include "docx/KDNReadWriteOPC5.h"
#include "foundation/KDNReadWriteZIP5.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace opcrel {
namespace {
// Being constexpr, this prefix is ready before the String constants below are built at start-up.
// It covers the officeDocument family of types. Core properties belong to the package namespace
// and extended comments to a Microsoft one, so those two are spelled out in full. Lookups compare
// the whole string, so one changed character makes a part impossible to find.
constexpr std::u16string_view Office = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
String Rel(std::u16string_view AName) {
  return String(Office) + String(AName);
}
}  // namespace
const String OfficeDocument = Rel(u"officeDocument");
const String CoreProperties = u"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
const String ExtendedProperties = Rel(u"extended-properties");
const String Settings = Rel(u"settings");
const String Theme = Rel(u"theme");
const String Styles = Rel(u"styles");
const String Numbering = Rel(u"numbering");
const String Footnotes = Rel(u"footnotes");
const String Endnotes = Rel(u"endnotes");
const String Comments = Rel(u"comments");
const String CommentsExtended = u"http://schemas.microsoft.com/office/2011/relationships/commentsExtended";
const String Header = Rel(u"header");
const String Footer = Rel(u"footer");
const String Image = Rel(u"image");
const String Hyperlink = Rel(u"hyperlink");
}  // namespace opcrel

const String OPCRelationshipsNamespace = u"http://schemas.openxmlformats.org/package/2006/relationships";

namespace {

// Content types are a separate vocabulary from the relationship types above: the relationship says
// what role a part plays for its owner, the content type says what format its bytes are in. A part
// needs both to be understood by a reader.
const String CTMain = u"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
const String CTCore = u"application/vnd.openxmlformats-package.core-properties+xml";
const String CTApp = u"application/vnd.openxmlformats-officedocument.extended-properties+xml";
const String CTSettings = u"application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml";
const String CTTheme = u"application/vnd.openxmlformats-officedocument.theme+xml";
const String CTStyles = u"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml";
const String CTNumbering = u"application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml";
const String CTFootnotes = u"application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml";
const String CTEndnotes = u"application/vnd.openxmlformats-officedocument.wordprocessingml.endnotes+xml";
const String CTComments = u"application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml";
const String CTCommentsExtended =
    u"application/vnd.openxmlformats-officedocument.wordprocessingml.commentsExtended+xml";
const String CTHeader = u"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml";
const String CTFooter = u"application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml";

// Puts the number between the two pieces without padding: Numbered(u"header", 2, u".xml") gives
// header2.xml.
String Numbered(const char16_t *APrefix, int AIndex, const char16_t *ASuffix) {
  return String(APrefix) + IntToStr(AIndex) + String(ASuffix);
}

}  // namespace

// Maps a file extension, given without its dot, to a MIME type by walking a short table. The input
// is lower-cased first because the table holds lower case, so JPG and jpg both give image/jpeg.
String OPCImageContentType(const String &AExtension) {
  static const struct {
    const char16_t *Ext, *Type;
  } known[] = {{u"jpeg", u"image/jpeg"}, {u"jpg", u"image/jpeg"},    {u"png", u"image/png"},   {u"bmp", u"image/bmp"},
               {u"gif", u"image/gif"},   {u"tiff", u"image/tiff"},   {u"tif", u"image/tiff"},  {u"wmf", u"image/x-wmf"},
               {u"emf", u"image/x-emf"}, {u"svg", u"image/svg+xml"}, {u"ico", u"image/x-icon"}};
  String ext = LowerCase(AExtension);
  for (const auto &k : known)
    if (ext == k.Ext) return k.Type;
  // An extension outside the table still gets a valid type, so callers can register the result
  // without testing it.
  return u"application/octet-stream";
}

// ---- TOPC_DOCX

TOPC_DOCX::TOPC_DOCX() {
  // The content type defaults have to be in place before parts are added, since AddImage and
  // AddCarried look there to decide whether an entry is still needed.
  FContentTypes->SetDefaultDOCX();
  FAutoCheckout = false;
  FXmlns = OPCRelationshipsNamespace;
}

TOPC_DOCX::~TOPC_DOCX() = default;

// Opens the package and insists on exactly one main document relationship at the root. On success
// FDocument is set, so the readers that start from it work even before ReadDocument is called.
void TOPC_DOCX::OpenRead(TStream *AStream, bool AUseAlternateZip) {
  TOPCContainer::OpenRead(AStream, AUseAlternateZip);
  // These pointers refer to items of whatever package was open before, so they are dropped before
  // the new one is searched.
  FDocument = FCurrItem = FNumbering = FStyles = nullptr;
  FResultList.clear();
  FRoot->FindByType(opcrel::OfficeDocument, FResultList, true);
  // The count is saved because the shared list is emptied again before the check, which keeps a
  // refused package from leaving its items there.
  size_t found = FResultList.size();
  FDocument = found == 1 ? FResultList.front() : nullptr;
  FResultList.clear();
  if (found != 1) {
    // A package refused here leaves the container closed, so that it can be opened again.
    FState = opcsClosed;
    throw Exception(found == 0 ? u"The package has no main document part"
                               : u"The package has more than one main document part");
  }
}

// The cached pointers do not own their items, so they are reset together with the container that
// holds them.
void TOPC_DOCX::Clear() {
  TOPCContainer::Clear();
  FResultList.clear();
  FDocument = FCurrItem = FNumbering = FStyles = nullptr;
}

void TOPC_DOCX::OpenWrite(TStream *AStream, bool AUseAlternateZip) {
  TOPCContainer::OpenWrite(AStream, AUseAlternateZip);
}

// Clearing FDocument is what lets CreateDocument run again, as it refuses to start while a
// document is set.
void TOPC_DOCX::Close() {
  TOPCContainer::Close();
  FDocument = nullptr;
  FNumbering = nullptr;
}

void TOPC_DOCX::ItemClose(TOPCItem *AItem) {
  // Closing an item that was being written makes the document the owner of new pictures again, see
  // AddImage. The state is tested before the base class closes the item. It need not be the
  // current item: closing any written one resets FCurrItem.
  if (AItem->State() == opcsWrite) FCurrItem = nullptr;
  TOPCContainer::ItemClose(AItem);
}

// Common end of the part readers: opens the part's stream, closes the item and hands the stream to
// the caller, who owns it. A null item gives a null stream, so a missing optional part passes
// through without an error.
std::unique_ptr<TStream> TOPC_DOCX::ReadPart(TOPCItem *AItem) {
  if (!AItem) return nullptr;
  // A part that a relationship names but the package does not hold is left out (it is damage,
  // not a reason to refuse the document); only the main document part is required.
  if (AItem != FDocument && (AItem->TargetMode() == otmExternal || Archive()->Find(AItem->AbsoluteTarget()) < 0)) {
    if (FOnDamage)
      FOnDamage(AItem->AbsoluteTarget(), u"The package names the part " + AItem->AbsoluteTarget() +
                                             u" but does not hold it; the document is read without it.");
    return nullptr;
  }
  std::unique_ptr<TStream> s = ItemOpenStream(AItem);
  // Calling the base version skips the override above, so a header, footer or comments part stays
  // in FCurrItem after its text has been read and its relationships can still be looked up.
  TOPCContainer::ItemClose(AItem);
  FLastPartRead = AItem->AbsoluteTarget();
  return s;
}

// Follows the owner's relationship of the given type. A null owner or a missing relationship ends
// in a null stream, not an exception.
std::unique_ptr<TStream> TOPC_DOCX::ReadByType(TOPCItem *AOwner, const String &AType) {
  if (!AOwner) return nullptr;
  return ReadPart(ItemOpenRead(AOwner, AType));
}

std::unique_ptr<TStream> TOPC_DOCX::ReadDocument() {
  // FDocument must be set before ReadPart runs, because ReadPart compares against it to exempt the
  // main document from the missing part check.
  FDocument = ItemOpenRead(FRoot.get(), opcrel::OfficeDocument);
  return ReadPart(FDocument);
}

std::unique_ptr<TStream> TOPC_DOCX::ReadDocPropsCore() {
  return ReadByType(FRoot.get(), opcrel::CoreProperties);
}
std::unique_ptr<TStream> TOPC_DOCX::ReadDocPropsApp() {
  return ReadByType(FRoot.get(), opcrel::ExtendedProperties);
}
std::unique_ptr<TStream> TOPC_DOCX::ReadSettings() {
  return ReadByType(FDocument, opcrel::Settings);
}
std::unique_ptr<TStream> TOPC_DOCX::ReadTheme() {
  return ReadByType(FDocument, opcrel::Theme);
}
std::unique_ptr<TStream> TOPC_DOCX::ReadFootnotes() {
  // FCurrItem is replaced even when nothing is found, so it cannot go on pointing at the part read
  // before.
  FCurrItem = FDocument ? ItemOpenRead(FDocument, opcrel::Footnotes) : nullptr;
  return ReadPart(FCurrItem);
}
std::unique_ptr<TStream> TOPC_DOCX::ReadEndnotes() {
  FCurrItem = FDocument ? ItemOpenRead(FDocument, opcrel::Endnotes) : nullptr;
  return ReadPart(FCurrItem);
}
std::unique_ptr<TStream> TOPC_DOCX::ReadComments() {
  // Current while read: the comments' pictures and links are named by its relationships.
  FCurrItem = FDocument ? ItemOpenRead(FDocument, opcrel::Comments) : nullptr;
  return ReadPart(FCurrItem);
}
std::unique_ptr<TStream> TOPC_DOCX::ReadCommentsExtended() {
  return ReadByType(FDocument, opcrel::CommentsExtended);
}

std::unique_ptr<TStream> TOPC_DOCX::ReadStyles() {
  // Styles and numbering are kept in fields of their own and leave FCurrItem alone.
  // ReadNumberingImages depends on FNumbering, so the numbering has to be read first.
  FStyles = FDocument ? ItemOpenRead(FDocument, opcrel::Styles) : nullptr;
  return ReadPart(FStyles);
}

std::unique_ptr<TStream> TOPC_DOCX::ReadNumbering() {
  FNumbering = FDocument ? ItemOpenRead(FDocument, opcrel::Numbering) : nullptr;
  return ReadPart(FNumbering);
}

// A document may have several headers, so the type alone is not enough: ArId is the relationship
// id by which a section refers to this one.
std::unique_ptr<TStream> TOPC_DOCX::ReadHeader(const String &ArId) {
  FCurrItem = FDocument ? ItemOpenRead(FDocument, opcrel::Header, ArId) : nullptr;
  return ReadPart(FCurrItem);
}

std::unique_ptr<TStream> TOPC_DOCX::ReadFooter(const String &ArId) {
  FCurrItem = FDocument ? ItemOpenRead(FDocument, opcrel::Footer, ArId) : nullptr;
  return ReadPart(FCurrItem);
}

// Looks the id up among the main document's own relationships. Ids are local to their owner, so an
// id taken from a header or a footnote would mean something else here.
std::unique_ptr<TStream> TOPC_DOCX::ReadImage(const String &ArId, String &AName) {
  AName.clear();
  TOPCItem *item = FDocument ? FDocument->Find(ArId) : nullptr;
  if (!item || item->Type_() != opcrel::Image) return nullptr;
  // The name is set before the part is looked for in the archive, so a linked or absent picture
  // returns null but still tells the caller its name.
  AName = item->Name();
  if (item->TargetMode() == otmExternal || Archive()->Find(item->AbsoluteTarget()) < 0) return nullptr;
  return ItemOpenStream(item);
}

// The picture, header and footer searches all leave their result in FResultList, so one search
// discards the result of the one before. Copy the list if it is needed longer.
bool TOPC_DOCX::ReadDocImages() {
  FResultList.clear();
  return FDocument && FDocument->FindByType(opcrel::Image, FResultList, true);
}

// Works in two steps: first the headers, footers, footnotes and endnotes are gathered in a local
// list, then the pictures of each are added to FResultList. The local list is needed because
// FResultList is being filled while the parts are walked.
bool TOPC_DOCX::ReadHeaderFooterImages() {
  FResultList.clear();
  if (!FDocument) return false;
  TOPCItemList parts;
  FDocument->FindByType(opcrel::Header, parts, true);
  FDocument->FindByType(opcrel::Footer, parts, false);
  FDocument->FindByType(opcrel::Footnotes, parts, false);
  FDocument->FindByType(opcrel::Endnotes, parts, false);
  for (TOPCItem *part : parts) part->FindByType(opcrel::Image, FResultList, false);
  return !FResultList.empty();
}

bool TOPC_DOCX::ReadNumberingImages() {
  FResultList.clear();
  return FNumbering && FNumbering->FindByType(opcrel::Image, FResultList, true);
}

bool TOPC_DOCX::FindHeaders() {
  FResultList.clear();
  return FDocument && FDocument->FindByType(opcrel::Header, FResultList, true);
}

bool TOPC_DOCX::FindFooters() {
  FResultList.clear();
  return FDocument && FDocument->FindByType(opcrel::Footer, FResultList, true);
}

// Appends entries of the form id;target, such as rId5;page.html. Split at the first semicolon, as
// a target may contain more of them. The result is true for any non-empty list, so entries already
// there on entry count too.
bool TOPC_DOCX::ReadHyperlinks(TStringList &AList) {
  if (FDocument)
    for (int i = 0; i < FDocument->Count(); ++i) {
      TOPCItem *item = FDocument->Items(i);
      if (item->Type_() == opcrel::Hyperlink) AList.Add(item->GetId() + u";" + item->GetTarget());
    }
  return AList.Count() > 0;
}

// Guards the writing methods: it throws before a part is created when CreateDocument has not been
// called.
TOPCItem *TOPC_DOCX::CheckedDocument() const {
  if (!FDocument) throw Exception(u"OPC document is not open.");
  return FDocument;
}

TOPCItem *TOPC_DOCX::CreatePart(TOPCItem *AOwner, const String &AType, const String &AContentType,
                                const String &ATarget) {
  return ItemCreate(AOwner, AType, AContentType, ATarget);
}

// Part names are compared in lower case, because OPC treats names that differ only in case as the
// same part.
void TOPC_DOCX::WriteItem(TOPCItem *AItem, TStream *AStream) {
  // Each part goes into the archive once, however often its relationship is asked for.
  String name = LowerCase(AItem->AbsoluteTarget());
  // The insert both tests and records the name. When it was already there, the second stream is
  // dropped and the first data stays.
  if (!FWrittenParts.insert(name).second) return;
  // Callers usually hand over a stream they have just filled, whose position is at its end.
  AStream->SetPosition(0);
  Archive()->Write(AItem->AbsolutePath(), AItem->Name(), AStream);
}

// Adds a part owned by the package root, such as the properties, and registers its content type by
// hand because it does not go through CreatePart.
void TOPC_DOCX::AddFromRoot(const String &AType, const String &ATarget, const String &AContentType, TStream *AStream) {
  TOPCItem *item = FRoot->AddNew(AType, ATarget);
  WriteItem(item, AStream);
  FContentTypes->AddOverride(item->AbsoluteTarget(), AContentType);
}

// Copies a part of another package under a given relationship. Null means that the name already
// belongs to a part written here, which must not be overwritten. A part carried before gets a
// further relationship but no second copy of its data, so several owners can share it.
TOPCItem *TOPC_DOCX::AddCarried(TOPCItem *AOwner, const String &AId, const String &AType, const String &ATarget,
                                bool AExternal, const String &APartName, const String &AContentType, TStream *AData) {
  const String name = LowerCase(APartName);
  if (!AExternal && FWrittenParts.count(name) && !FCarriedParts.count(name)) return nullptr;
  // A given id is kept, since carried XML may refer to it; an empty one asks the owner for a new
  // id.
  TOPCItem *item = AOwner->Add(AId.empty() ? AOwner->MakeId() : AId, AType, ATarget, AExternal, String());
  item->FState = opcsWrite;
  if (AExternal || FCarriedParts.count(name)) return item;
  FCarriedParts.insert(name);
  WriteItem(item, AData);
  // An empty content type leaves the part to the Default of its extension, and an existing
  // Override is not added twice.
  if (!AContentType.empty() && FContentTypes->FindOverride(item->AbsoluteTarget()) < 0)
    FContentTypes->AddOverride(item->AbsoluteTarget(), AContentType);
  return item;
}

TOPCItem *TOPC_DOCX::CreateDocument() {
  if (FDocument) throw Exception(u"OPC workbook is open");
  // The name sets belong to one package. Names reserved before this call are forgotten, so
  // ReserveName has to come after it.
  FWrittenParts.clear();
  FCarriedParts.clear();
  FReservedParts.clear();
  FDocument = CreatePart(FRoot.get(), opcrel::OfficeDocument, CTMain, u"word/document.xml");
  return FDocument;
}

void TOPC_DOCX::AddDocPropsCore(TStream *AStream) {
  AddFromRoot(opcrel::CoreProperties, u"docProps/core.xml", CTCore, AStream);
}

void TOPC_DOCX::AddDocPropsApp(TStream *AStream) {
  AddFromRoot(opcrel::ExtendedProperties, u"docProps/app.xml", CTApp, AStream);
}

void TOPC_DOCX::AddSettings(TStream *AStream) {
  WriteItem(CreatePart(CheckedDocument(), opcrel::Settings, CTSettings, u"settings.xml"), AStream);
}

// Collects id, type and target of the external relationships of the settings part, such as an
// attached template. The search ends at the first settings part.
std::vector<TOPC_DOCX::TExternalRel> TOPC_DOCX::SettingsExternalRels() const {
  std::vector<TExternalRel> rels;
  if (!FDocument) return rels;
  for (const auto &[id, child] : FDocument->FChilds) {
    if (!child || child->Type_() != opcrel::Settings) continue;
    for (const auto &[rid, rel] : child->FChilds)
      if (rel && rel->TargetMode() == otmExternal) rels.push_back({rid, rel->Type_(), rel->GetTarget()});
    break;
  }
  return rels;
}

// Compares only the last segment of the type, so the namespace in front of vbaProject does not
// matter. A type without a slash does not count.
bool TOPC_DOCX::HasMacros() const {
  if (!FDocument) return false;
  for (const auto &[id, child] : FDocument->FChilds) {
    if (!child) continue;
    const String &type = child->Type_();
    const size_t slash = type.rfind(u'/');
    if (slash != String::npos && type.substr(slash + 1) == u"vbaProject") return true;
  }
  return false;
}

// The settings XML refers to its external relationships by id, so those are created first and
// AMake then builds the XML from the new ids. The ids are in the order of AExternal: ids[0]
// belongs to AExternal[0].
void TOPC_DOCX::AddSettings(const std::vector<TExternalRel> &AExternal,
                            const std::function<std::unique_ptr<TStream>(const std::vector<String> &AIds)> &AMake) {
  TOPCItem *item = CreatePart(CheckedDocument(), opcrel::Settings, CTSettings, u"settings.xml");
  std::vector<String> ids;
  for (const TExternalRel &rel : AExternal) ids.push_back(ItemCreateExternal(item, rel.Type, rel.Target)->GetId());
  std::unique_ptr<TStream> data = AMake(ids);
  if (data) WriteItem(item, data.get());
}

void TOPC_DOCX::AddTheme(TStream *AStream) {
  WriteItem(CreatePart(CheckedDocument(), opcrel::Theme, CTTheme, Numbered(u"theme/theme", 1, u".xml")), AStream);
}

// Does not touch FCurrItem, unlike the numbering, notes, comments, headers and footers below,
// which become the owner of pictures added until an item is closed.
TOPCItem *TOPC_DOCX::CreateStyles() {
  return CreatePart(CheckedDocument(), opcrel::Styles, CTStyles, u"styles.xml");
}

TOPCItem *TOPC_DOCX::CreateNumbering() {
  return FCurrItem = CreatePart(CheckedDocument(), opcrel::Numbering, CTNumbering, u"numbering.xml");
}

TOPCItem *TOPC_DOCX::CreateFootnotes() {
  return FCurrItem = CreatePart(CheckedDocument(), opcrel::Footnotes, CTFootnotes, u"footnotes.xml");
}

TOPCItem *TOPC_DOCX::CreateEndnotes() {
  return FCurrItem = CreatePart(CheckedDocument(), opcrel::Endnotes, CTEndnotes, u"endnotes.xml");
}

TOPCItem *TOPC_DOCX::CreateComments() {
  return FCurrItem = CreatePart(CheckedDocument(), opcrel::Comments, CTComments, u"comments.xml");
}

void TOPC_DOCX::AddCommentsExtended(TStream *AStream) {
  WriteItem(CreatePart(CheckedDocument(), opcrel::CommentsExtended, CTCommentsExtended, u"commentsExtended.xml"),
            AStream);
}

TOPCItem *TOPC_DOCX::CreateHeader(int AIndex) {
  return FCurrItem = CreatePart(CheckedDocument(), opcrel::Header, CTHeader, Numbered(u"header", AIndex, u".xml"));
}

TOPCItem *TOPC_DOCX::CreateFooter(int AIndex) {
  return FCurrItem = CreatePart(CheckedDocument(), opcrel::Footer, CTFooter, Numbered(u"footer", AIndex, u".xml"));
}

bool TOPC_DOCX::Carried(const String &APartName) const {
  return FCarriedParts.count(LowerCase(APartName)) > 0;
}

// Tells whether a name is taken by a part written, carried, reserved or related to the document,
// so that a new part can avoid it.
bool TOPC_DOCX::Holds(const String &APartName) const {
  const String name = LowerCase(APartName);
  if (FWrittenParts.count(name) > 0 || FCarriedParts.count(name) > 0 || FReservedParts.count(name) > 0) return true;
  // Parts made through a stream of their own (headers, footers) are known by their relationship.
  if (FDocument)
    for (int i = 0; i < FDocument->Count(); ++i)
      if (FDocument->Items(i)->TargetMode() != otmExternal && LowerCase(FDocument->Items(i)->AbsoluteTarget()) == name)
        return true;
  return false;
}

// The name is not written, just kept from AddImage, which tests names beginning with word/ and no
// leading slash. Reserve it in that form.
void TOPC_DOCX::ReserveName(const String &APartName) {
  FReservedParts.insert(LowerCase(APartName));
}

// Relates a picture to the current part, or to the document when there is none. Repeated calls
// with the same index and extension share one part, because WriteItem drops the second copy.
TOPCItem *TOPC_DOCX::AddImage(int AIndex, const String &AExt, TStream *AStream) {
  TOPCItem *owner = FCurrItem ? FCurrItem : CheckedDocument();
  // The same picture always gets the same name, one that no carried part takes.
  String target = Numbered(u"media/image", AIndex, u".") + AExt;
  // With word/media/image3.png reserved, index 3 and png give media/image3_1.png, then
  // image3_2.png if that is reserved too. Targets are relative to word/document.xml, hence the
  // word/ in front for the test.
  for (int k = 1; FReservedParts.count(LowerCase(u"word/" + target)); ++k) {
    String suffix(u"_");
    suffix += IntToStr(k);
    suffix += u'.';
    target = Numbered(u"media/image", AIndex, suffix.c_str()) + AExt;
  }
  TOPCItem *item = CreatePart(owner, opcrel::Image, String(), target);
  // Every picture part needs a content type; pictures get no Override, so their extension needs
  // a Default.
  if (FContentTypes->FindDefault(AExt) < 0 && FContentTypes->FindDefault(LowerCase(AExt)) < 0)
    FContentTypes->AddDefault(LowerCase(AExt), OPCImageContentType(AExt));
  if (AStream) WriteItem(item, AStream);
  return item;
}

}  // namespace kdn
