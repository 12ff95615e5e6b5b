// The spreadsheet package over the OPC container. Its operations are rows of one table.
#include "docx/KDNReadWriteOPC5.h"
#include "foundation/KDNReadWriteZIP5.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace {

// These are macros because the table relies on the joining of adjacent string literals, which does
// not work with named constants. They are undefined again right after the table.
#define OFFICE_REL u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
#define SHEET_CT u"application/vnd.openxmlformats-officedocument.spreadsheetml."

// In the order of TOPCXlsxPart.
constexpr TOPCPartDesc Parts[] = {
    {OFFICE_REL u"officeDocument", u"xl/workbook.xml", SHEET_CT u"sheet.main+xml", false},
    {OFFICE_REL u"worksheet", u"worksheets/sheet%d.xml", SHEET_CT u"worksheet+xml", false},
    {OFFICE_REL u"chartsheet", u"chartsheets/sheet%d.xml", SHEET_CT u"Chartsheet+xml", false},
    {OFFICE_REL u"sharedStrings", u"sharedStrings.xml", SHEET_CT u"sharedStrings+xml", false},
    {OFFICE_REL u"styles", u"styles.xml", SHEET_CT u"styles+xml", false},
    {OFFICE_REL u"connections", u"connections.xml", SHEET_CT u"connections+xml", false},
    {OFFICE_REL u"externalLink", u"externalLinks/externalLink%d.xml", SHEET_CT u"externalLink+xml", false},
    {OFFICE_REL u"externalLinkPath", u"", u"", true},
    {OFFICE_REL u"pivotCacheDefinition", u"pivotCache/pivotCacheDefinition%d.xml", SHEET_CT u"pivotCacheDefinition+xml",
     false},
    {OFFICE_REL u"pivotCacheRecords", u"pivotCacheRecords%d.xml", SHEET_CT u"pivotCacheRecords+xml", false},
    {OFFICE_REL u"drawing", u"../drawings/drawing%d.xml", u"application/vnd.openxmlformats-officedocument.drawing+xml",
     false},
    {OFFICE_REL u"vmlDrawing", u"../drawings/vmlDrawing%d.vml", u"", false},
    {OFFICE_REL u"comments", u"../comments%d.xml", SHEET_CT u"comments+xml", false},
    {OFFICE_REL u"table", u"../tables/table%d.xml", SHEET_CT u"table+xml", false},
    {OFFICE_REL u"queryTable", u"../queryTables/queryTable%d.xml", SHEET_CT u"queryTable+xml", false},
    {OFFICE_REL u"pivotTable", u"../pivotTables/pivotTable%d.xml", SHEET_CT u"pivotTable+xml", false},
    {OFFICE_REL u"chart", u"../charts/chart%d.xml",
     u"application/vnd.openxmlformats-officedocument.drawingml.chart+xml", false},
    {u"http://schemas.microsoft.com/office/2011/relationships/chartStyle", u"style%d.xml",
     u"application/vnd.ms-office.chartstyle+xml", false},
    {u"http://schemas.microsoft.com/office/2011/relationships/chartColorStyle", u"colors%d.xml",
     u"application/vnd.ms-office.chartcolorstyle+xml", false},
    {OFFICE_REL u"image", u"../media/image%d.%s", u"", false},
    {OFFICE_REL u"hyperlink", u"", u"", true},
    {OFFICE_REL u"printerSettings", u"../printerSettings/printerSettings%d.bin", u"", false},
    {u"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties", u"docProps/core.xml",
     u"application/vnd.openxmlformats-package.core-properties+xml", false},
    {OFFICE_REL u"extended-properties", u"docProps/app.xml",
     u"application/vnd.openxmlformats-officedocument.extended-properties+xml", false},
    {OFFICE_REL u"theme", u"theme/theme%d.xml", u"application/vnd.openxmlformats-officedocument.theme+xml", false},
    {OFFICE_REL u"calcChain", u"", u"", false},
};
// Catches a row added or left out, with oxpCalcChain as the last enumerator. It compares the count
// alone: two rows swapped would pass and give both kinds the wrong type and target.
static_assert(sizeof(Parts) / sizeof(Parts[0]) == oxpCalcChain + 1);

#undef OFFICE_REL
#undef SHEET_CT

// The kind is used directly as an index into the table, so it has to be a real enumerator.
String TypeOf(TOPCXlsxPart AKind) {
  return Parts[AKind].Type;
}

// The pattern with %d replaced by ANumber and %s by AText.
String Fill(const char16_t *APattern, int ANumber, const String &AText) {
  String r = APattern;
  // The first occurrence of each placeholder is replaced and a pattern without one stays as it is.
  // The pattern ../media/image%d.%s with 4 and png gives ../media/image4.png.
  size_t p = r.find(u"%d");
  if (p != String::npos) r.replace(p, 2, IntToStr(ANumber));
  p = r.find(u"%s");
  if (p != String::npos) r.replace(p, 2, AText);
  return r;
}

// Messages may contain %s for the id; the number is a filler, as they have no %d. Being noreturn,
// it lets callers use a pointer after the check without another branch.
[[noreturn]] void Missing(const char16_t *AMessage, const String &AId = String()) {
  throw Exception(Fill(AMessage, 0, AId));
}

}  // namespace

// The reference points into the constant table, so it stays valid for the whole run.
const TOPCPartDesc &OPCXlsxPart(TOPCXlsxPart AKind) {
  return Parts[AKind];
}

TOPC_XLSX::TOPC_XLSX() {
  FContentTypes->SetDefaultXLSX();
  FAutoCheckout = true;
  FXmlns = OPCRelationshipsNamespace;
}

TOPC_XLSX::~TOPC_XLSX() = default;

// Sheet, drawing, table and workbook pointers refer to items of the container, so they are reset
// along with it.
void TOPC_XLSX::Clear() {
  TOPCContainer::Clear();
  FResultList.clear();
  FWorkbook = FCurrSheet = FCurrDrawing = FCurrTable = nullptr;
}

// Requires exactly one workbook relationship at the root. On failure the state is set back to
// closed before the exception, so the container does not look open to its caller.
void TOPC_XLSX::OpenRead(TStream *AStream, bool AUseAlternateZip) {
  TOPCContainer::OpenRead(AStream, AUseAlternateZip);
  FWorkbook = FCurrSheet = FCurrDrawing = FCurrTable = nullptr;
  TOPCItemList found;
  FRoot->FindByType(TypeOf(oxpWorkbook), found, true);
  if (found.size() != 1) {
    FState = opcsClosed;
    throw Exception(found.empty() ? u"Can not find workbook in OPC" : u"More than one workbook in OPC");
  }
  FWorkbook = found.front();
  if (FRoot->FindByType(TypeOf(oxpCalcChain), found, true)) found.front()->Checkout();
}

void TOPC_XLSX::OpenWrite(TStream *AStream, bool AUseAlternateZip) {
  TOPCContainer::OpenWrite(AStream, AUseAlternateZip);
  // The counter is raised before use, so the first printer settings part of the package is
  // printerSettings1.bin.
  FPrinterSettingsCount = 0;
}

void TOPC_XLSX::Close() {
  TOPCContainer::Close();
  // CreateWorkbook refuses to run while this is set, so it has to be cleared before another
  // package can be written.
  FWorkbook = nullptr;
}

// Does nothing when no sheet is open, so it can be called twice. The drawing and the table have
// their own close calls and are not closed from here.
void TOPC_XLSX::CloseSheet() {
  if (FCurrSheet) ItemClose(FCurrSheet);
  FCurrSheet = nullptr;
}

void TOPC_XLSX::CloseDrawing() {
  if (FCurrDrawing) ItemClose(FCurrDrawing);
  FCurrDrawing = nullptr;
}

void TOPC_XLSX::CloseTable() {
  if (FCurrTable) ItemClose(FCurrTable);
  FCurrTable = nullptr;
}

void TOPC_XLSX::CheckWorkbookOpen() const {
  if (!FWorkbook) throw Exception(u"OPC Workbook is not open.");
}

// Returns its argument, so the check can stand inside an expression, as in AddFromRoot.
TOPCItem *TOPC_XLSX::Need(TOPCItem *AOwner) const {
  if (!AOwner) throw Exception(u"OPC Item is not open.");
  return AOwner;
}

// ---- Reading

std::unique_ptr<TStream> TOPC_XLSX::ReadItemData(TOPCItem *AItem, bool AClose) {
  // Reads an opened item. With AClose false the item stays open as the current sheet, drawing or
  // table, for the parts below it to be read through it; the matching Close method ends that. The
  // caller owns the stream, which is returned after the item has been closed.
  if (!AItem) return nullptr;
  std::unique_ptr<TStream> s = ItemOpenStream(AItem);
  if (AClose && AItem->State() != opcsClosed) ItemClose(AItem);
  return s;
}

// For parts that may be absent: no owner or no such relationship gives null. Parts asked for by id
// go through OpenById, which can throw.
std::unique_ptr<TStream> TOPC_XLSX::ReadByType(TOPCItem *AOwner, TOPCXlsxPart AKind) {
  if (!AOwner) return nullptr;
  return ReadItemData(ItemOpenRead(AOwner, TypeOf(AKind)), true);
}

// AMissing decides what a failed lookup means. With a text it throws, putting the id in place of
// %s, so callers that pass one may use the result without a null test. With an empty text it
// returns null. A null owner counts as not found.
TOPCItem *TOPC_XLSX::OpenById(TOPCItem *AOwner, TOPCXlsxPart AKind, const String &AId, const String &AMissing) {
  TOPCItem *item = AOwner ? ItemOpenRead(AOwner, TypeOf(AKind), AId) : nullptr;
  if (!item && !AMissing.empty()) Missing(AMissing.c_str(), AId);
  return item;
}

std::unique_ptr<TStream> TOPC_XLSX::ReadWorkbook() {
  // The item is closed after reading but FWorkbook keeps pointing to it, because sheets, styles
  // and shared strings are looked up among its relationships.
  FWorkbook = ItemOpenRead(FRoot.get(), TypeOf(oxpWorkbook));
  return ReadItemData(FWorkbook, true);
}
std::unique_ptr<TStream> TOPC_XLSX::ReadDocPropsCore() {
  return ReadByType(FRoot.get(), oxpCoreProperties);
}
std::unique_ptr<TStream> TOPC_XLSX::ReadDocPropsApp() {
  return ReadByType(FRoot.get(), oxpAppProperties);
}
std::unique_ptr<TStream> TOPC_XLSX::ReadStyles() {
  return ReadByType(FWorkbook, oxpStyles);
}
std::unique_ptr<TStream> TOPC_XLSX::ReadSST() {
  return ReadByType(FWorkbook, oxpSST);
}
std::unique_ptr<TStream> TOPC_XLSX::ReadConnections() {
  return ReadByType(FWorkbook, oxpConnections);
}

// Makes the sheet current and leaves it open, which the drawing, table and pivot table readers
// below need. When the id is unknown the exception comes before the assignment, so FCurrSheet
// keeps its former value.
std::unique_ptr<TStream> TOPC_XLSX::OpenAndReadSheet(const String &AId) {
  FCurrSheet = OpenById(FWorkbook, oxpSheet, AId, u"Can not find worksheet in OPC");
  return ReadItemData(FCurrSheet, false);
}

// Shares FCurrSheet with worksheets, so CloseSheet ends either kind. The lookup includes the type,
// so SheetIsChartSheet can be used first to choose between the two methods.
std::unique_ptr<TStream> TOPC_XLSX::OpenAndReadChartSheet(const String &AId) {
  FCurrSheet = OpenById(FWorkbook, oxpChartSheet, AId, u"Can not find worksheet in OPC");
  return ReadItemData(FCurrSheet, false);
}

// Needs a current sheet, and in turn makes the drawing current for charts and pictures.
std::unique_ptr<TStream> TOPC_XLSX::OpenAndReadDrawing(const String &AId) {
  FCurrDrawing = OpenById(FCurrSheet, oxpDrawing, AId, u"Can not find Drawing in OPC");
  return ReadItemData(FCurrDrawing, false);
}

// The table stays open because ReadQueryTable starts from it; CloseTable ends it.
std::unique_ptr<TStream> TOPC_XLSX::ReadTable(const String &AId) {
  FCurrTable = OpenById(FCurrSheet, oxpTable, AId, u"Can not find Table in OPC");
  return ReadItemData(FCurrTable, false);
}

std::unique_ptr<TStream> TOPC_XLSX::ReadQueryTable() {
  // A table has at most one query table: the one relationship of that type.
  return ReadByType(FCurrTable, oxpQueryTable);
}

std::unique_ptr<TStream> TOPC_XLSX::ReadVmlDrawing(const String &AId) {
  return ReadItemData(OpenById(FCurrSheet, oxpVmlDrawing, AId, u"Can not find VmlDrawing %s in OPC"), true);
}

// Printer settings are optional, so the empty message turns an unknown id into a null stream.
std::unique_ptr<TStream> TOPC_XLSX::ReadPrinterSettings(const String &AId) {
  return ReadItemData(OpenById(FCurrSheet, oxpPrinterSettings, AId, String()), true);
}

std::unique_ptr<TStream> TOPC_XLSX::ReadPivotTable(const String &AId) {
  TOPCItem *item = OpenById(FCurrSheet, oxpPivotTable, AId, u"Can not find pivotTable %s in OPC");
  item->CheckoutAll();
  return ReadItemData(item, true);
}

// Finds the sheet by its own id and not through FCurrSheet, so it does not change which sheet is
// current. A sheet that is not found or has no comments gives null.
std::unique_ptr<TStream> TOPC_XLSX::ReadComments(const String &ASheetId) {
  TOPCItem *sheet = OpenById(FWorkbook, oxpSheet, ASheetId, String());
  if (!sheet) return nullptr;
  std::unique_ptr<TStream> s = ReadByType(sheet, oxpComment);
  ItemClose(sheet);
  return s;
}

std::unique_ptr<TStream> TOPC_XLSX::ReadChart(const String &AId) {
  return ReadItemData(OpenById(FCurrDrawing, oxpChart, AId, u"Can not find Chart in OPC"), true);
}

std::unique_ptr<TStream> TOPC_XLSX::ReadChartStyle(TOPCItem *AChart, const String &AId) {
  return ReadItemData(OpenById(AChart, oxpChartStyle, AId, u"Can not find Table in OPC"), true);
}

std::unique_ptr<TStream> TOPC_XLSX::ReadChartColors(TOPCItem *AChart, const String &AId) {
  return ReadItemData(OpenById(AChart, oxpChartColors, AId, u"Can not find Table in OPC"), true);
}

// ATarget receives the target as the relationship states it, relative to the drawing, for example
// ../media/image1.png.
std::unique_ptr<TStream> TOPC_XLSX::ReadDrawingMedia(const String &AId, String &ATarget) {
  TOPCItem *item = OpenById(FCurrDrawing, oxpImage, AId, u"Can not find Image in OPC");
  ATarget = item->GetTarget();
  return ReadItemData(item, true);
}

std::unique_ptr<TStream> TOPC_XLSX::ReadPivotCacheDefinition(const String &AId) {
  return ReadItemData(OpenById(FWorkbook, oxpPivotCacheDefinition, AId, u"Can not find pivotCacheDefintion %s in OPC"),
                      true);
}

// Goes down two levels: AOwnerId names the cache definition within the workbook, AId the records
// within that definition. The definition is closed first, yet its item remains usable as the owner
// for the second lookup.
std::unique_ptr<TStream> TOPC_XLSX::ReadPivotCacheRecords(const String &AOwnerId, const String &AId) {
  TOPCItem *def = OpenById(FWorkbook, oxpPivotCacheDefinition, AOwnerId, u"Can not find pivotCacheDefintion %s in OPC");
  ItemClose(def);
  return ReadItemData(OpenById(def, oxpPivotCacheRecords, AId, u"Can not find pivotCacheRecords %s in OPC"), true);
}

std::unique_ptr<TStream> TOPC_XLSX::ReadXLink(const String &AId) {
  return ReadItemData(OpenById(FWorkbook, oxpXLink, AId, u"Can not find ExternalLink in OPC"), true);
}

// Returns the chart still open, to serve as AChart in ReadChartStyle and ReadChartColors. Closing
// it is left to the caller.
TOPCItem *TOPC_XLSX::FindAndOpenChart(const String &AId) {
  return OpenById(FCurrDrawing, oxpChart, AId, u"Can not find Table in OPC");
}

std::unique_ptr<TStream> TOPC_XLSX::ReadAny(TOPCItem *AItem) {
  if (!AItem) return nullptr;
  // An item reached by walking the relationships was not opened through ItemOpenRead, so it is
  // marked as being read here before its stream is asked for.
  if (AItem->State() == opcsClosed) AItem->FState = opcsRead;
  return ReadItemData(AItem, true);
}

// ---- Lookups

TOPCItem *TOPC_XLSX::FindSheet(int AIndex) const {
  return FWorkbook ? FWorkbook->FindByTarget(Fill(u"worksheets/sheet%d.xml", AIndex, String())) : nullptr;
}

TOPCItem *TOPC_XLSX::FindSheetBin(int AIndex) const {
  return FWorkbook ? FWorkbook->FindByTarget(Fill(u"worksheets/sheet%d.bin", AIndex, String())) : nullptr;
}

// Gives the id of a related part of this kind, or an empty string when the owner is null or has
// none.
String TOPC_XLSX::FindIdByType(TOPCItem *AOwner, TOPCXlsxPart AKind) const {
  TOPCItem *item = AOwner ? AOwner->FindByType(TypeOf(AKind)) : nullptr;
  return item ? item->GetId() : String();
}

String TOPC_XLSX::FindDrawingId(TOPCItem *AOPCSheet) const {
  return FindIdByType(AOPCSheet, oxpDrawing);
}
String TOPC_XLSX::FindVmlDrawingId(TOPCItem *AOPCSheet) const {
  return FindIdByType(AOPCSheet, oxpVmlDrawing);
}
String TOPC_XLSX::FindPrinterSettingsId(TOPCItem *AOPCSheet) const {
  return FindIdByType(AOPCSheet, oxpPrinterSettings);
}

// Builds the VML drawing target, such as ../drawings/vmlDrawing1.vml for 1, and uses FindTableId
// as a general lookup by target.
String TOPC_XLSX::FindPictureId(TOPCItem *AOPCSheet, int AIndex) const {
  return FindTableId(AOPCSheet, Fill(Parts[oxpVmlDrawing].Target, AIndex, String()));
}

String TOPC_XLSX::FindTableId(TOPCItem *AOPCSheet, const String &ATarget) const {
  TOPCItem *item = AOPCSheet ? AOPCSheet->FindByTarget(ATarget) : nullptr;
  return item ? item->GetId() : String();
}

// An unknown sheet throws, as the item id has no meaning without its owner.
String TOPC_XLSX::FindSheetItemTarget(const String &ASheetId, const String &AItemId) const {
  TOPCItem *sheet = FWorkbook ? FWorkbook->Find(ASheetId) : nullptr;
  if (!sheet) Missing(u"Can not find worksheet in OPC");
  return sheet->FindTarget(AItemId);
}

bool TOPC_XLSX::SheetIsChartSheet(const String &AId) const {
  TOPCItem *item = FWorkbook ? FWorkbook->Find(AId) : nullptr;
  return item && item->Type_() == TypeOf(oxpChartSheet);
}

// Appends to AList without clearing it, and the result reports whether the list holds anything.
// Pass an empty list for the answer to be about this owner.
bool TOPC_XLSX::IdsOfType(TOPCItem *AOwner, TOPCXlsxPart AKind, TStringList &AList) const {
  if (AOwner)
    for (int i = 0; i < AOwner->Count(); ++i)
      if (AOwner->Items(i)->Type_() == TypeOf(AKind)) AList.Add(AOwner->Items(i)->GetId());
  return AList.Count() > 0;
}

bool TOPC_XLSX::GetDrawingImages(TStringList &AList) const {
  return IdsOfType(FCurrDrawing, oxpImage, AList);
}

bool TOPC_XLSX::GetSheetPivotTables(TStringList &AList) const {
  return IdsOfType(FCurrSheet, oxpPivotTable, AList);
}

// ---- Writing

TOPCItem *TOPC_XLSX::Create(TOPCXlsxPart AKind, TOPCItem *AOwner, int ANumber, const String &AExt) {
  const TOPCPartDesc &d = Parts[AKind];
  Need(AOwner);
  if (d.External) return ItemCreateExternal(AOwner, d.Type, AExt);
  return ItemCreate(AOwner, d.Type, d.ContentType, Fill(d.Target, ANumber, AExt));
}

TOPCItem *TOPC_XLSX::CreateWorkbook() {
  if (FWorkbook) throw Exception(u"OPC workbook is open");
  // The workbook's pattern has no %d, so the 0 has no effect; the same goes for styles, shared
  // strings and connections.
  return FWorkbook = Create(oxpWorkbook, FRoot.get(), 0);
}

// The caller chooses the number, so it must not repeat within a package. The new sheet becomes the
// owner for CreatePivotTable.
TOPCItem *TOPC_XLSX::CreateSheet(int AIndex) {
  CheckWorkbookOpen();
  return FCurrSheet = Create(oxpSheet, FWorkbook, AIndex);
}

TOPCItem *TOPC_XLSX::CreateChartSheet(int AIndex) {
  CheckWorkbookOpen();
  return FCurrSheet = Create(oxpChartSheet, FWorkbook, AIndex);
}

TOPCItem *TOPC_XLSX::CreateSST() {
  CheckWorkbookOpen();
  return Create(oxpSST, FWorkbook, 0);
}

TOPCItem *TOPC_XLSX::CreateStyles() {
  CheckWorkbookOpen();
  return Create(oxpStyles, FWorkbook, 0);
}

TOPCItem *TOPC_XLSX::CreateConnections() {
  CheckWorkbookOpen();
  return Create(oxpConnections, FWorkbook, 0);
}

TOPCItem *TOPC_XLSX::CreateXLink(int AIndex) {
  CheckWorkbookOpen();
  return Create(oxpXLink, FWorkbook, AIndex);
}

// The file name travels in the AExt argument, since this kind is an external relationship with no
// part of its own.
TOPCItem *TOPC_XLSX::CreateXLinkPath(TOPCItem *AOwner, const String &AFilename) {
  return Create(oxpXLinkPath, AOwner, 0, AFilename);
}

TOPCItem *TOPC_XLSX::CreatePivotCacheDefinition(TOPCItem *AOwner, int AIndex) {
  // Without an owner the definition hangs on the workbook; if that is missing too, Create throws.
  return Create(oxpPivotCacheDefinition, AOwner ? AOwner : FWorkbook, AIndex);
}

TOPCItem *TOPC_XLSX::CreatePivotCacheRecords(TOPCItem *AOwner, int AIndex) {
  return Create(oxpPivotCacheRecords, AOwner, AIndex);
}

TOPCItem *TOPC_XLSX::CreateDrawing(TOPCItem *AOwner, int AIndex) {
  // Charts and pictures created from now on belong to this drawing.
  return FCurrDrawing = Create(oxpDrawing, AOwner, AIndex);
}

TOPCItem *TOPC_XLSX::CreateVmlDrawing(TOPCItem *AOwner, int AIndex) {
  return Create(oxpVmlDrawing, AOwner, AIndex);
}

TOPCItem *TOPC_XLSX::CreateComment(TOPCItem *AOwner, int AIndex) {
  return Create(oxpComment, AOwner, AIndex);
}

TOPCItem *TOPC_XLSX::CreateTable(TOPCItem *AOwner) {
  // Create checks the owner as well, but by then the counter would have been raised. Checking
  // first keeps a failed call from leaving a gap in the numbering.
  Need(AOwner);
  return Create(oxpTable, AOwner, ++FTableCount);
}

TOPCItem *TOPC_XLSX::CreateQueryTable(TOPCItem *AOwner) {
  Need(AOwner);
  return Create(oxpQueryTable, AOwner, ++FQueryTableCount);
}

TOPCItem *TOPC_XLSX::CreatePivotTable() {
  Need(FCurrSheet);
  return Create(oxpPivotTable, FCurrSheet, ++FPivotTableCount);
}

// Chart numbers run through the whole set of drawings, not per drawing, because the chart parts
// share one folder.
TOPCItem *TOPC_XLSX::CreateChart() {
  Need(FCurrDrawing);
  return Create(oxpChart, FCurrDrawing, ++FChartCount);
}

// Uses the chart counter without raising it, so the style takes the number of the latest chart:
// after chart3.xml come style3.xml and colors3.xml. Create both before the next chart.
TOPCItem *TOPC_XLSX::CreateChartStyle(TOPCItem *AOwner) {
  return Create(oxpChartStyle, AOwner, FChartCount);
}

TOPCItem *TOPC_XLSX::CreateChartColors(TOPCItem *AOwner) {
  return Create(oxpChartColors, AOwner, FChartCount);
}

TOPCItem *TOPC_XLSX::CreateImage(int AIndex, const String &AImageExt) {
  TOPCItem *item = Create(oxpImage, FCurrDrawing, AIndex, AImageExt);
  // The image row has no content type of its own, so the extension needs a Default. It is looked
  // up as given and in lower case, then added once in lower case, so PNG and png share an entry.
  if (FContentTypes->FindDefault(AImageExt) < 0 && FContentTypes->FindDefault(LowerCase(AImageExt)) < 0)
    FContentTypes->AddDefault(LowerCase(AImageExt), OPCImageContentType(AImageExt));
  return item;
}

TOPCItem *TOPC_XLSX::CreateHyperlink(TOPCItem *AOwner, const String &ATarget) {
  return Create(oxpHyperlink, AOwner, 0, ATarget);
}

// Writes the whole part in one go and returns the relationship id, which the sheet's XML needs in
// order to refer to it.
String TOPC_XLSX::WritePrinterSettings(TOPCItem *AOwner, TStream *AStream) {
  Need(AOwner);
  TOPCItem *item = Create(oxpPrinterSettings, AOwner, ++FPrinterSettingsCount);
  ItemWrite(item, AStream);
  ItemClose(item);
  return item->GetId();
}

// Writes a finished stream in one step, without an open item in between, and so registers the
// Override itself. The owner need not be the root: AddTheme passes the workbook.
void TOPC_XLSX::AddFromRoot(TOPCXlsxPart AKind, TStream *AStream, int ANumber, TOPCItem *AOwner) {
  const TOPCPartDesc &d = Parts[AKind];
  TOPCItem *item = Need(AOwner)->AddNew(d.Type, Fill(d.Target, ANumber, String()));
  Archive()->Write(item->AbsolutePath(), item->Name(), AStream);
  FContentTypes->AddOverride(item->AbsoluteTarget(), d.ContentType);
}

void TOPC_XLSX::AddDocPropsCore(TStream *AStream) {
  AddFromRoot(oxpCoreProperties, AStream, 0, FRoot.get());
}

void TOPC_XLSX::AddDocPropsApp(TStream *AStream) {
  AddFromRoot(oxpAppProperties, AStream, 0, FRoot.get());
}

void TOPC_XLSX::AddTheme(TStream *AStream, int AIndex) {
  // The theme's target is relative to the workbook, so 1 ends up as xl/theme/theme1.xml and the
  // workbook has to exist first.
  CheckWorkbookOpen();
  AddFromRoot(oxpTheme, AStream, AIndex, FWorkbook);
}

}  // namespace kdn
