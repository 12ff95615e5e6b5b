/*
 * Turns a DOCX template into a tree of report bands and answers the names and functions that the
 * bands' formulas ask for. A load clears the report, reads and paginates the template, then scans
 * its comments: one whose first line starts with "-band" becomes a band, its lines being "key:
 * value" settings and its selection the text to repeat. Once the bands are read they are sorted
 * into headers, footers, main bands and children, and their tables and fields are prepared. The
 * formula evaluator calls back into FmlaUserFunction, which relies on the current band, dataset
 * and paragraph set at that moment. Problems go to the error manager of the result document: a
 * warning lets the scan go on, an error ends it after the current band.
 */
#include "reports/KDNReport.h"

#include <cmath>

#include "component/QuorvelCore.h"
#include "data/DB.h"
#include "data/DBClient.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNHTMLNames.h"
#include "foundation/KDNUtils.h"
#include "layout/KDNGDIAbstract.h"
#include "layout/KDNGDIWin.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNPaginateDoc.h"
#include "model/KDNCharRun.h"
#include "model/KDNFields.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"

namespace kdn {

// ---- Keyword lists

const std::vector<TKDNReportKeyword> &ReportBandParams() {
  // Names must be written in lower case here, because KDNReportLookup folds the sought name and
  // not the table entry. An upper-case letter in an entry would make it unreachable.
  static const std::vector<TKDNReportKeyword> list{{u"pagebreaks", arpiPageBreaks},
                                                   {u"name", arpiName},
                                                   {u"parentband", arpiParentBand},
                                                   {u"type", arpiType},
                                                   {u"dataset", arpiDataSet},
                                                   {u"userdataset", arpiUserDataset},
                                                   {u"enabled", arpiEnabled},
                                                   {u"filltable", arpiFilltable},
                                                   {u"multipage", arpiMultipage},
                                                   {u"rowmode", arpiRowMode},
                                                   {u"maxrows", arpiMaxrows},
                                                   {u"expression", arpiExpression},
                                                   {u"condition", arpiCondition},
                                                   {u"colors", arpiColors},
                                                   {u"field", arpiField},
                                                   {u"width", arpiWidth},
                                                   {u"height", arpiHeight},
                                                   {u"fontsize", arpiFontSize},
                                                   {u"treeitem", arpiTreeItem},
                                                   {u"headerparagraphs", arpiHeaderParagraphs},
                                                   {u"maxpageloops", arpiMaxPageLoops},
                                                   {u"onafterprint", arpiOnAfterPrint}};
  return list;
}

// Some ids, such as arpiName, arpiType and arpiWidth, occur in the band list too, so an id tells
// nothing about which list it was found in.
const std::vector<TKDNReportKeyword> &ReportFieldParams() {
  static const std::vector<TKDNReportKeyword> list{{u"fieldtype", arpiFieldType},
                                                   {u"fieldsize", arpiFieldSize},
                                                   {u"name", arpiName},
                                                   {u"mask", arpiMask},
                                                   {u"hyperlink", arpiHyperlink},
                                                   {u"onbefore", arpiOnBefore},
                                                   {u"bold", arpiBold},
                                                   {u"italic", arpiItalic},
                                                   {u"striketrough", arpiStrikeTrough},
                                                   {u"hidden", arpiHidden},
                                                   {u"color", arpiColor},
                                                   {u"fillcolor", arpiFillColor},
                                                   {u"underline", arpiUnderline},
                                                   {u"underlinecolor", arpiUnderlineColor},
                                                   {u"subsuperscript", arpiSubSuperscript},
                                                   {u"size", arpiSize},
                                                   {u"style", arpiStyle},
                                                   {u"fontname", arpiFontname},
                                                   {u"type", arpiType},
                                                   {u"width", arpiWidth},
                                                   {u"height", arpiHeight}};
  return list;
}

// Functions that FmlaUserFunction answers itself. A name added here needs a case in its switch, or
// the call falls through to the FFuncEvent handler.
const std::vector<TKDNReportKeyword> &ReportFuncNames() {
  static const std::vector<TKDNReportKeyword> list{{u"line", arpiLine},
                                                   {u"page", arpiPage},
                                                   {u"pages", arpiPages},
                                                   {u"makebookmark", arpiMakeBookmark},
                                                   {u"rgb", arpiRGB},
                                                   {u"executeband", arpiExecuteBand},
                                                   {u"executebandloop", arpiExecuteBandLoop}};
  return list;
}

// Linear search without regard to case, where the first match wins. An absent name gives
// arpiUnknown, which callers handle in the default branch of their switch.
TKDNReportParameterId KDNReportLookup(const std::vector<TKDNReportKeyword> &AList, const String &AName) {
  String key = LowerCase(AName);
  for (const TKDNReportKeyword &k : AList)
    if (key == k.Name) return k.Id;
  return arpiUnknown;
}

// ---- TKDNReport

TKDNReport::TKDNReport(TComponent *AOwner) : TComponent(AOwner) {
  FGDI = KDNCreateGDI();
  FGDI->SetSize(200, 200);
  FDOCX = std::make_unique<TQuorvelCore>();
  // FDoc is the editor inside FDOCX, and Errors() reads through it, so it must be set before the
  // formula manager below is made with Errors().
  FDoc = FDOCX->Editor();
  FFmlaManager = std::make_unique<TKDNReportFmlaManager>(Errors());
  // The handler captures this, so the evaluator must not call it after the report is gone.
  FFmlaManager->Evaluator()->SetOnUserFunction(
      [this](const String &AName, TPruvUserFuncData *AData) { FmlaUserFunction(AName, AData); });
  FAlias = std::make_unique<TKDNStringDictionaryLC>();
  FData = std::make_unique<TKDNReportData>();
  FDataStack = std::make_unique<TKDNReportDataStack>();
  // FData is the bottom entry of the data stack; Clear pushes it again after emptying the stack.
  FDataStack->Push(FData.get());
  FMainBands = std::make_unique<TKDNReportBandList>(this, false);
  FSubPages = std::make_unique<TKDNReportBandList>(this, false);
  FSubReports = std::make_unique<TKDNReportBandList>(this, false);
  FRptHdrBands = std::make_unique<TKDNReportBandList>(this, false);
  FRptFtrBands = std::make_unique<TKDNReportBandList>(this, false);
  FPgHdrBands = std::make_unique<TKDNReportBandList>(this, false);
  FPgFtrBands = std::make_unique<TKDNReportBandList>(this, false);
  // CreateTemplate hands each band to this list as a unique_ptr, while the lists above receive
  // plain pointers to the same bands.
  FBands = std::make_unique<TKDNReportBandList>(this, true);
  FUserDataSets = std::make_unique<TKDNReportVDataSets>();
  // Keeps working with the alias dictionary through a plain pointer, so FAlias has to be created
  // first.
  FFldSplitter = std::make_unique<TKDNFieldNameSplitter>(FAlias.get());
  FUsedAggs = std::make_unique<TKDNReportAggregateList>();
  FUnknownSymbols = std::make_unique<THashedStringList>();
  FTemplate = std::make_unique<TQuorvelCore>();
}

TKDNReport::~TKDNReport() {
  // Bands and fields point into both documents: they go first.
  FMainBands.reset();
  FSubPages.reset();
  FSubReports.reset();
  FRptHdrBands.reset();
  FRptFtrBands.reset();
  FPgHdrBands.reset();
  FPgFtrBands.reset();
  // Comes after the other band lists, which hold plain pointers to the bands handed over to this
  // one.
  FBands.reset();
  FRptTables.Clear();
  FGarbage.clear();
}

// Template problems are reported here as well, so the messages of a load and of the result
// document end up in one manager. FDoc must be set.
TKDNErrorManager *TKDNReport::Errors() const {
  return FDoc->Errors();
}

// The splitter gets the same dataset so that name splitting and the fallback for one-part names in
// FmlaUserFunction agree. The pointer is only stored, so the caller keeps the dataset alive.
void TKDNReport::SetDataSet(TDataSet *AValue) {
  FDataSet = AValue;
  FFldSplitter->SetDataSet(AValue);
}

// Bands and tables are emptied before the two documents whose paragraphs, runs and cells they
// point at. The dataset, the aliases and the function event are left alone, so the same report can
// load another template against the same data.
void TKDNReport::Clear() {
  FMainBands->Clear();
  FSubPages->Clear();
  FSubReports->Clear();
  FRptHdrBands->Clear();
  FRptFtrBands->Clear();
  FPgHdrBands->Clear();
  FPgFtrBands->Clear();
  FBands->Clear();
  FRptTables.Clear();
  FGarbage.clear();
  FDOCX->Clear();
  FTemplate->Clear();
  FTemplateFile.clear();
  FDOCX->SetMadeFrom(String());
  FUsedAggs->Clear();
  FUnknownSymbols->Clear();
  FUserDataSets->Clear();
  FBookmarkId = 0;
  FCurrBandDS = nullptr;
  FCurrBand = nullptr;
  FCurrPara = nullptr;
  FData->Clear();
  FDataStack->Clear();
  // The stack must not stay empty, since the page function reads the current data from it.
  FDataStack->Push(FData.get());
  FFmlaManager->Clear();
}

// The file is opened before LoadTemplate clears anything, so an open that throws leaves the loaded
// report as it was. The share mode lets other programs keep the template open meanwhile.
void TKDNReport::LoadFromFile(const String &AFilename) {
  TFileStream stream(AFilename, fmOpenRead | fmShareDenyNone);
  LoadTemplate(&stream, AFilename);
}

// Without a file name, error texts fall back on the name the template document itself reports, see
// BandContext.
void TKDNReport::LoadFromStream(TStream *AStream) {
  LoadTemplate(AStream, String());
}

// The order matters: Clear would wipe the file name and the loaded template if it ran later, and
// the scan in CreateTemplate needs both the name and the finished layout.
void TKDNReport::LoadTemplate(TStream *AStream, const String &AFilename) {
  Clear();
  // Known before the scan, whose errors name it; the result is made from it and never saved over
  // it.
  FTemplateFile = AFilename;
  FDOCX->SetMadeFrom(AFilename);
  FTemplate->LoadFromStream(AStream, aftDOCX);
  // Band heights are measured from the template's laid-out rows.
  Paginate(FTemplate->Editor());
  CreateTemplate();
}

// Lays the document out on a page built from its section properties, converting points to device
// pixels. A document without section properties is left without a layout, and nothing is reported.
void TKDNReport::Paginate(TKDNLogDocEditor *ADoc) {
  TKDNSEP *sep = ADoc->SEP();
  if (!sep) return;
  TKDNClientArea area;
  // At 96 pixels per inch this is 1.3333 pixels per point: a page 612 points wide becomes 816
  // pixels, and margins of 72 points put the text between 96 and 720, which gives the paginator a
  // width of 624.
  const double ppx = FGDI->PixelsPerInchX() / 72.0;
  area.SetX1(0);
  area.SetY1(0);
  area.SetX2(static_cast<double>(Round(sep->GetPageWidth() * ppx)));
  area.SetY2(static_cast<double>(Round(FGDI->PtToPixYF(sep->GetPageHeight()))));
  area.SetCX1(static_cast<double>(Round(sep->GetMargLeft() * ppx)));
  area.SetCY1(static_cast<double>(Round(FGDI->PtToPixYF(sep->GetMargTop()))));
  area.SetCX2(static_cast<double>(Round((sep->GetPageWidth() - sep->GetMargRight()) * ppx)));
  area.SetCY2(static_cast<double>(Round(FGDI->PtToPixYF(sep->GetPageHeight() - sep->GetMargBottom()))));
  TKDNPaginatorDoc paginator(ADoc, FGDI.get(), &area);
  paginator.Paginate(ADoc, area.CX2() - area.CX1(), false);
}

// ---- Value parsers of the band lines

bool TKDNReport::CheckParameter(const String &AName, const String &AValue) const {
  // Only the value is folded, so AName must already be in lower case.
  return LowerCase(AValue) == AName;
}

// Accepts "true" and "false" in any case. Any other text gives a warning and leaves AResult
// untouched, which lets DoTemplateBand pass a band's field directly and keep its earlier value on
// bad input.
bool TKDNReport::CheckParameterBool(const String &AName, const String &AValue, bool &AResult) {
  String v = LowerCase(AValue);
  if (v == u"true") {
    AResult = true;
    return true;
  }
  if (v == u"false") {
    AResult = false;
    return true;
  }
  Errors()->Warning(AName, 3504);
  return false;
}

// As with the boolean parser, a failed conversion warns and does not write AResult.
bool TKDNReport::CheckParameterInt(const String &AName, const String &AValue, Integer &AResult) {
  Integer v = 0;
  if (TryStrToInt(AValue, v)) {
    AResult = v;
    return true;
  }
  Errors()->Warning(AName, 3505);
  return false;
}

// Gives a size in points. The text is cut after its last digit, point or comma: "2.5 cm" splits
// into "2.5" and "cm" and gives 2.5 / 2.54 * 72, about 70.87. A text without such a character is
// refused, and AResult then keeps its value.
bool TKDNReport::CheckParameterSize(const String &AName, const String &AValue, double &AResult) {
  Integer last = -1;
  // Searching from the end keeps the whole number together, whatever separators it contains.
  // Letters in front of the digits stay in the number part and make the conversion fail.
  for (Integer i = static_cast<Integer>(AValue.size()) - 1; i >= 0; --i) {
    Char c = AValue[static_cast<size_t>(i)];
    if ((c >= u'0' && c <= u'9') || c == u'.' || c == u',') {
      last = i;
      break;
    }
  }
  const String what = AName + u": " + AValue;
  if (last < 0) {
    Errors()->Warning(what, 3506);
    return false;
  }
  String number = Trim(StringView(AValue).substr(0, static_cast<size_t>(last) + 1));
  String unit = LowerCase(Trim(StringView(AValue).substr(static_cast<size_t>(last) + 1)));
  // Sizes are written with a point whatever the locale, and with a comma where that is the
  // locale's separator.
  double v = 0;
  TFormatSettings fs = FormatSettings();
  if (!TryStrToFloat(number, v, fs)) {
    fs.DecimalSeparator = fs.DecimalSeparator == u'.' ? u',' : u'.';
    if (!TryStrToFloat(number, v, fs)) {
      Errors()->Warning(what, 3506);
      return false;
    }
  }
  if (unit == u"in")
    v *= 72;
  else if (unit == u"mm")
    v = v / 25.4 * 72;
  else if (unit == u"cm")
    v = v / 2.54 * 72;
  else if (unit == u"pc")
    v *= 12;
  else if (!unit.empty() && unit != u"pt")
    Errors()->Warning(what, 3507);
  // An unknown unit has only been warned about by now, so "3 xx" still succeeds and counts as 3
  // points, just as "3" and "3 pt" do.
  AResult = v;
  return true;
}

// Splits one line into key and value, true only when both are present. The first colon separates
// them, so "-Name: Totals: net" gives the key "name" and the value "Totals: net". Blank lines and
// lines starting with a semicolon are skipped without a message, with key and value left empty.
bool TKDNReport::GetParam(String &AText, String &AKey, String &AValue) {
  AKey.clear();
  AValue.clear();
  String line = Trim(AText);
  if (line.empty() || line[0] == u';') return false;
  size_t colon = line.find(u':');
  // Without a colon the position is npos and substr takes the whole line, so the line becomes a
  // key with no value.
  String key = Trim(StringView(line).substr(0, colon));
  if (colon != String::npos) AValue = Trim(StringView(line).substr(colon + 1));
  key = LowerCase(key);
  // The leading dash is optional, and just one is removed.
  if (!key.empty() && key[0] == u'-') key.erase(0, 1);
  AKey = key;
  if (!AKey.empty() && !AValue.empty()) return true;
  // The marker line "-band" has no value and is expected, so it stays silent; another key without
  // a value is reported together with the current band's name.
  if (u"-" + AKey != u"-band") Errors()->Warning({AText, FCurrBand ? FCurrBand->FName : String()}, 3518);
  return false;
}

// ---- The template scan

void TKDNReport::CreateTemplate() {
  if (!FDoc) throw Exception(u"No document assigned");
  TKDNLogDocEditor *tmpl = FTemplate->Editor();
  FMainBands->Clear();
  TKDNComments *comments = tmpl->Comments();
  for (Integer i = 0; comments && i < comments->Count(); ++i) {
    TKDNComment *c = comments->Items(i);
    TStringList *text = c->Text();
    // Ordinary reviewer comments are passed over; only the start of the first line decides,
    // without regard to case.
    if (!text || text->Count() == 0 || !StartsText(u"-band", text->Strings(0))) continue;
    auto *sel = dynamic_cast<TKDNFieldSelectionImpl *>(c->Selection());
    if (!sel || !sel->FirstPara() || !sel->LastPara()) continue;
    // The band gets a selection of its own with the same end points, since it takes ownership of
    // what it is given and the original belongs to the template's comment.
    auto copy = std::make_unique<TKDNFieldSelectionImpl>();
    copy->SetFirstPara(sel->FirstPara());
    copy->SetLastPara(sel->LastPara());
    copy->SetFirstRun(sel->FirstRun());
    copy->SetLastRun(sel->LastRun());
    auto band = std::make_unique<TKDNReportBand>(this, std::move(copy), FDoc->Paras());
    // The plain pointer is taken before the move below empties the unique_ptr.
    TKDNReportBand *b = band.get();
    FCurrBand = b;
    FBands->Add(std::move(band));
    // A first pass gathers the lines and looks for the name, because formulas on earlier lines are
    // set while DoTemplateBand runs and their errors must already be able to name the band. If
    // several lines give a name, the last one is used here.
    std::vector<String> lines;
    String name;
    for (Integer l = 0; l < text->Count(); ++l) {
      lines.push_back(text->Strings(l));
      String line = lines.back(), key, value;
      if (GetParam(line, key, value) && KDNReportLookup(ReportBandParams(), key) == arpiName) name = value;
    }
    // The band's formulas name it in their errors, whichever line of the band names it.
    const TKDNFormulaContext context(FFmlaManager.get(), BandContext(name));
    DoTemplateBand(b, lines);
    // Warnings do not stop the scan. After an error no further comments are read, but the steps
    // below still run over the bands collected so far.
    if (Errors()->ErrorCount() > 0) break;
  }
  // Runs only after the whole scan, because a band may name a parent that stands later in the
  // template.
  DoBandHierarchy();
  for (Integer i = 0; i < FRptTables.Count(); ++i) FRptTables[i]->DoCells();
  DoRowBandCells();
  DoInitiate();
  // The bands are read; outside a scan GetParam and the formula functions must not see the last
  // one as current.
  FCurrBand = nullptr;
}

// Builds the text that places a formula error, for example: band "Orders" of template
// "invoice.docx". The template part is left out when neither the load nor the document knows a
// file name.
String TKDNReport::BandContext(const String &ABandName) const {
  String text = ABandName.empty() ? String(u"a band without a name") : u"band \"" + ABandName + u"\"";
  const String &file = !FTemplateFile.empty() ? FTemplateFile : FTemplate ? FTemplate->Filename() : FTemplateFile;
  if (!file.empty()) text += u" of template \"" + file + u"\"";
  return text;
}

// Works in two stages: the settings lines come first, because they can fix the mode, and then the
// band's range is walked to collect its fields. A duplicate name or a band that is its own parent
// returns early, leaving the range unread.
void TKDNReport::DoTemplateBand(TKDNReportBand *ABand, const std::vector<String> &ALines) {
  for (String line : ALines) {
    String key, value;
    if (GetParam(line, key, value)) {
      TKDNReportParameterId id = KDNReportLookup(ReportBandParams(), key);
      switch (id) {
        case arpiPageBreaks: {
          // Page breaks are an option of the whole report, so the last band line that sets it
          // decides for all.
          bool b = FOptPageBreaks;
          if (CheckParameterBool(key, value, b)) FOptPageBreaks = b;
          break;
        }
        case arpiName:
          // The band is already in FBands at this point, so finding itself, as with a repeated
          // name line, is not a duplicate.
          if (FBands->Find(value, false) && FBands->Find(value, false) != ABand) {
            Errors()->Error(value, 4502);
            return;
          }
          ABand->FName = value;
          break;
        case arpiParentBand:
          ABand->FParentName = value;
          break;
        case arpiType: {
          static const std::pair<const char16_t *, TKDNReportBandType> types[] = {
              {u"reportheader", arbtReportHeader}, {u"reportfooter", arbtReportFooter},
              {u"pageheader", arbtPageHeader},     {u"pagefooter", arbtPageFooter},
              {u"groupheader", arbtGroupHeader},   {u"groupfooter", arbtGroupFooter},
              {u"subreport", arbtSubReport},       {u"subpages", arbtSubPages}};
          // A value matching no entry is warned about and still stored as unknown, and
          // DoBandHierarchy then puts the band in no list. Data bands have no keyword here: a band
          // without a type line keeps the type it was made with.
          TKDNReportBandType t = arbtUnknown;
          for (auto &[n, bt] : types)
            if (LowerCase(value) == n) t = bt;
          if (t == arbtUnknown) Errors()->Warning({value, ABand->FName}, 3511);
          ABand->SetType(t);
          break;
        }
        case arpiDataSet: {
          TDataSet *ds = FFldSplitter->FindDataSet(value);
          if (ds)
            ABand->FDataSet = ds;
          else
            Errors()->Warning(value, 3500);
          break;
        }
        case arpiUserDataset:
          if (!FUserDataSets->Find(value)) ABand->FUserDataSets.Add(FUserDataSets->Add(value));
          break;
        case arpiEnabled:
          CheckParameterBool(key, value, ABand->FEnabled);
          break;
        case arpiFilltable:
          CheckParameterBool(key, value, ABand->FFillTable);
          break;
        case arpiMultipage:
          CheckParameterBool(key, value, ABand->FMultipage);
          break;
        case arpiTreeItem:
          CheckParameterBool(key, value, ABand->FTreeItem);
          break;
        case arpiRowMode: {
          bool rows = false;
          if (CheckParameterBool(key, value, rows)) {
            // Records that the template chose the mode, so that the comparison of cells further
            // down does not replace it.
            ABand->FRowModeSet = true;
            ABand->FMode = rows ? arbmTableRow : arbmTableCell;
          }
          break;
        }
        case arpiMaxrows:
          CheckParameterInt(key, value, ABand->FMaxRows);
          break;
        case arpiHeaderParagraphs:
          // Unlike maxrows, a value that is not a number silently becomes 0.
          ABand->FHeaderParas = StrToIntDef(value, 0);
          break;
        case arpiMaxPageLoops:
          ABand->FMaxPageloops = StrToIntDef(value, 0);
          break;
        case arpiExpression:
          ABand->SetExpression(value);
          break;
        case arpiCondition:
          ABand->SetCondition(value);
          break;
        case arpiColors:
          ABand->SetColorsStr(value);
          break;
        case arpiOnAfterPrint:
          ABand->FAfterPrint->Add(value);
          break;
        default:
          // Unknown keys, and the keys only picture and barcode text boxes take.
          Errors()->Warning({key, ABand->FName}, 3508);
          break;
      }
    }
    // Checked after each line because name and parent may come in either order. A band accepted as
    // its own parent would be added to its own list of children.
    if (!ABand->FParentName.empty() && SameText(ABand->FParentName, ABand->FName)) {
      Errors()->Error({ABand->FParentName, ABand->FName}, 4500);
      return;
    }
  }
  // The band's range.
  TKDNLogPara *first = ABand->FirstPara();
  TKDNLogPara *last = ABand->LastPara();
  if (!first || !last) return;
  // A comment whose range was never closed ends at its own start: the band would print its
  // paragraph once per record with none of the fields after that point filled.
  if (ABand->FMode != arbmTextBox && ABand->FCommentSel->FirstRun() &&
      ABand->FCommentSel->LastRun() == ABand->FCommentSel->FirstRun())
    Errors()->Warning(ABand->FName, 3523);
  TKDNTableCell *c1 = first->Cell();
  TKDNTableCell *c2 = last->Cell();
  if (!c1 && !c2) {
    if (ABand->FMode != arbmTextBox) ABand->FMode = arbmNormal;
    TKDNLogParas *paras = first->Paras();
    // The last paragraph is held back from this walk because the band may end in the middle of it;
    // a band of a single paragraph skips the walk altogether.
    if (first != last && last->Paras() == paras)
      DoTemplateParas(paras, first->Index(), last->Index() - 1, nullptr, ABand);
    // Starts from the whole paragraph and narrows to the run where the comment ends, provided that
    // run really belongs to this paragraph.
    Integer lastRun = last->Count() - 1;
    if (ABand->FCommentSel->LastRun() && ABand->FCommentSel->LastRun()->Parent() == last->Runs())
      lastRun = ABand->FCommentSel->LastRun()->Index();
    // The text boxes anchored in the last paragraph belong to the band as well (a band of one
    // paragraph would otherwise never find its picture and barcode boxes).
    DoTemplateFloating(last, ABand);
    DoTemplateCharRuns(last, 0, lastRun, nullptr, ABand);
    return;
  }
  // A band in a table must begin and end in the same row. One end outside the table, or two
  // different rows, is an error.
  if (!c1 || !c2 || c1->Row() != c2->Row()) {
    Errors()->Error(String(), 4501);
    return;
  }
  TKDNTable *table = c1->Table();
  TKDNReportTable *rt = nullptr;
  // Bands over the same source table share one report table, so its cells are prepared once for
  // all of them.
  for (Integer i = 0; i < FRptTables.Count() && !rt; ++i)
    if (FRptTables[i]->FSrcTable == table) rt = FRptTables[i];
  if (!rt) {
    rt = FRptTables.AddNew(std::make_unique<TKDNReportTable>(Errors()));
    rt->FSrcTable = table;
  }
  // Without a rowmode line the extent decides: both ends in one cell make a cell band, ends in
  // different cells a row band.
  if (!ABand->FRowModeSet) ABand->FMode = c1 == c2 ? arbmTableCell : arbmTableRow;
  ABand->FRptTable = rt;
  if (ABand->FMode == arbmTableRow) {
    TKDNTableRow *row = c1->Row();
    row->SetReportData(true);
    // Row bands take the complete content of each cell from the first to the last, even if the
    // comment starts or ends inside a cell's text.
    for (Integer i = c1->Index(); i <= c2->Index(); ++i) {
      TKDNLogParas *cp = row->Cells(i)->Paras();
      DoTemplateParas(cp, 0, cp->Count() - 1, nullptr, ABand);
    }
  } else {
    rt->FBandCells.push_back(c1);
    TKDNLogParas *cp = c1->Paras();
    DoTemplateParas(cp, first->Index(), last->Index(), c1, ABand);
  }
}

// Walks the bands in template order and hands each to the list for its type. Group headers wait
// until the next data band and attach to it: header A, header B, data band C gives C the headers A
// and B in that order.
void TKDNReport::DoBandHierarchy() {
  std::vector<TKDNReportBand *> pending;
  for (Integer i = 0; i < FBands->Count(); ++i) {
    TKDNReportBand *b = FBands->Items(i);
    switch (b->FType) {
      case arbtDataSet:
        if (b->FParentName.empty())
          FMainBands->AddMain(b);
        else
          DoBandParent(b);
        for (TKDNReportBand *h : pending) b->FHeaders->Add(h);
        pending.clear();
        break;
      case arbtReportHeader:
        FRptHdrBands->Add(b);
        break;
      case arbtReportFooter:
        FRptFtrBands->Add(b);
        break;
      case arbtPageHeader:
        FPgHdrBands->Add(b);
        break;
      case arbtPageFooter:
        FPgFtrBands->Add(b);
        break;
      case arbtGroupHeader:
        // A group header without a condition is reported but kept.
        if (!b->FCondition) Errors()->Warning(b->FName, 3515);
        pending.push_back(b);
        break;
      case arbtGroupFooter:
        // A footer before every data band has no band to belong to and is dropped.
        if (FMainBands->Count() > 0) FMainBands->Items(0)->FFooters->Add(b);
        break;
      case arbtSubReport:
        b->FChilds->FParent = b;
        FSubReports->Add(b);
        break;
      case arbtSubPages:
        b->AddParas();
        b->FChilds->FParent = b;
        FSubPages->Add(b);
        break;
      default:
        break;
    }
  }
}

// Hangs a data band under the parent it names. With an unknown parent the band is warned about and
// joins neither the main bands nor a list of children.
void TKDNReport::DoBandParent(TKDNReportBand *ABand) {
  TKDNReportBand *parent = FBands->Find(ABand->FParentName, false);
  if (!parent) {
    Errors()->Warning(ABand->FParentName, 3509);
    return;
  }
  // A name already among the children is not added twice.
  if (parent->FChilds->Find(ABand->FName, false)) return;
  ABand->FLevel = parent->FLevel + 1;
  parent->FChilds->FParent = parent;
  parent->FChilds->Add(ABand);
}

// User datasets are created before any field is initiated, so fields never start ahead of them.
void TKDNReport::DoInitiate() {
  for (Integer i = 0; i < FUserDataSets->Count(); ++i) FUserDataSets->Items(i)->CreateDataSet();
  for (Integer b = 0; b < FBands->Count(); ++b) {
    TKDNReportBand *band = FBands->Items(b);
    for (Integer f = 0; f < band->Count(); ++f) band->Items(f)->Initiate();
  }
}

// Each unknown name is reported once, with the formula that met it first; otherwise a formula
// evaluated per record would repeat the warning for every record. Clear makes the names reportable
// again.
void TKDNReport::UnknownSymbol(const String &AName) {
  if (FUnknownSymbols->IndexOf(AName) >= 0) return;
  FUnknownSymbols->Add(AName);
  Errors()->Warning({AName, FFmlaManager->FCurrFormula}, 3516);
}

// ---- Names and report functions in formulas

void TKDNReport::FmlaUserFunction(const String &AName, TPruvUserFuncData *AData) {
  // Sets zero as the default value and then lowers the flag, so that the check at the end can tell
  // whether any branch produced a result.
  AData->SetResultAsFloat(0);
  AData->FHasResult = false;
  // A name whose dataset, band, field or aggregate is unknown names that part, once; only a name
  // read as none of them is reported whole.
  bool partNamed = false;
  auto unknownPart = [&](const String &APart) {
    UnknownSymbol(APart);
    partNamed = true;
  };
  if (AData->IsName()) {
    TKDNFieldNameSplitter &sp = *FFldSplitter;
    Integer parts = sp.Split(AName, nullptr);
    // A one-part name is read from the current band's dataset, or from the report's when the band
    // has none. A longer name uses the dataset the splitter resolved, which may be null.
    TDataSet *ds = parts == 1 ? (FCurrBandDS ? FCurrBandDS : FDataSet) : sp.FResDS;
    // A name with an aggregate ("band.field|sum") reads the band's aggregate, also where a dataset
    // shares the band's name (the field's current value would be the last record's).
    const bool aggregate = parts >= 2 && !sp.FAggName.empty();
    TField *field = nullptr;
    if (aggregate) {
      // Read below.
    } else if (ds) {
      field = ds->FindField(sp.FFldName);
      if (!field) unknownPart(sp.FFldName);
    } else if (!sp.FDsName.empty()) {
      // Only when the splitter found no dataset are the template's own user datasets tried.
      if (TClientDataSet *user = FUserDataSets->Find(sp.FDsName)) field = user->FindField(sp.FFldName);
    }
    if (field) {
      // A null number counts as 0, so sums go on working. A field of a type not handled below
      // leaves no result, and the whole name is then reported as unknown.
      TFieldType t = field->DataType();
      // Every text type gives its text, the wide ones included.
      if (field->IsNull() && (IsIntegerFieldType(t) || IsFloatFieldType(t)))
        AData->SetResultAsFloat(0);
      else if (IsIntegerFieldType(t) || IsFloatFieldType(t) || t == ftVariant)
        AData->SetResultAsFloat(field->AsFloat());
      else if (IsTextFieldType(t))
        AData->SetResultAsString(field->AsString());
      else if (t == ftBoolean)
        AData->SetResultAsBoolean(field->AsBoolean());
    } else if (parts >= 2) {
      // An aggregate: band.field|name (without the name, a field of no dataset).
      TKDNReportBand *band = FBands->Find(sp.FDsName, true);
      if (!band) {
        unknownPart(sp.FDsName);
      } else if (TKDNReportField *f = band->Find(sp.FFldName)) {
        double v = 0;
        // A report footer totals every record; group footers (which clear what they read)
        // total their group.
        const bool wholeRun = FCurrBand && FCurrBand->FType == arbtReportFooter;
        if (f->FAgg->Find(sp.FAggName, v, wholeRun))
          AData->SetResultAsFloat(v);
        else if (!sp.FAggName.empty())
          unknownPart(sp.FAggName);
      } else {
        unknownPart(sp.FFldName);
      }
    }
  } else {
    switch (KDNReportLookup(ReportFuncNames(), AName)) {
      case arpiLine:
        AData->SetResultAsFloat(FCurrBand ? FCurrBand->FLoopLines : 0);
        break;
      case arpiPage:
        AData->SetResultAsFloat(CurrData()->FCurrPage);
        break;
      case arpiPages:
        // The result is a placeholder text, not a number, and both the result and the evaluator
        // are marked for post-processing because the placeholder still has to be replaced.
        AData->SetResultAsString(u"%%pages%%");
        AData->SetPostProcess(true);
        FFmlaManager->Evaluator()->SetPostProcess(true);
        break;
      case arpiMakeBookmark: {
        String name;
        // The counter runs on between calls and skips names the result document already has: with
        // Bmk1 and Bmk2 present and the counter at 0, the name is Bmk3.
        do {
          ++FBookmarkId;
          name = u"Bmk" + IntToStr(FBookmarkId);
        } while (FDoc->Bookmarks()->Find(name));
        // Without a current paragraph the name is still returned, but no bookmark is placed.
        if (FCurrPara) FCurrPara->AppendBookmark(name);
        AData->SetResultAsString(name);
        break;
      }
      case arpiRGB: {
        Integer n = AData->ArgCount();
        auto arg = [&](Integer written) {
          // Index 0 holds the last argument written.
          Integer v = AData->GetAsInteger(n - 1 - written);
          // Out-of-range parts are clamped, so 300 counts as 255 and -5 as 0.
          return std::clamp(v, 0, 255);
        };
        // The first part goes into the highest byte: rgb(255, 128, 0) gives 255 * 65536 + 128 *
        // 256 + 0 = 16744448. With fewer arguments the lower bytes stay 0, with more than three
        // the last three count, and with none the result is 0.
        double r = 0;
        if (n == 1)
          r = arg(0) * 65536.0;
        else if (n == 2)
          r = arg(0) * 65536.0 + arg(1) * 256.0;
        else if (n >= 3)
          r = arg(n - 3) * 65536.0 + arg(n - 2) * 256.0 + arg(n - 1);
        AData->SetResultAsFloat(r);
        break;
      }
      case arpiExecuteBand:
      case arpiExecuteBandLoop:
        ExecuteBandFunction(AName, AData, KDNReportLookup(ReportFuncNames(), AName) == arpiExecuteBandLoop);
        break;
      default:
        // Other functions go to the host's handler, if one is set. One that sets no result leads
        // to the unknown symbol warning below.
        if (FFuncEvent) FFuncEvent(AName, AData);
        break;
    }
  }
  if (!AData->HasResult() && !partNamed) UnknownSymbol(AName);
}

}  // namespace kdn
