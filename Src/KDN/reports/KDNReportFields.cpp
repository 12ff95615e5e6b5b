// Report fields, band containers and lists, and the field scan of a band's content.
#include <cmath>

#include "component/QuorvelCore.h"
#include "data/DB.h"
#include "data/DBClient.h"
#include "formula/KDNMask.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNHTMLNames.h"
#include "foundation/KDNUtils.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNFields.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "reports/KDNReport.h"
#include "rtl/SysUtils.h"

namespace kdn {

// ---- Parameter numbering

// "#n" in a template counts the arguments written after the band name in the EXECUTEBAND call,
// from 1. The call's record holds them last-written first, the band name at the top.
String KDNReportParameterText(TPruvUserFuncData *AData, Integer AParameter, bool &AFound) {
  // AParameter counts from 0, so "#1" arrives here as 0. For a band name followed by arguments a
  // and b, ArgCount is 3 and the record holds b, a, name at 0, 1, 2: parameter 0 gives 3 - 2 - 0 =
  // 1, which is a, parameter 1 gives b, and parameter 2 gives -1, which is not found. The 2 in the
  // formula keeps the band name itself out of reach.
  AFound = false;
  if (!AData || AParameter < 0) return String();
  Integer index = AData->ArgCount() - 2 - AParameter;
  if (index < 0 || index >= AData->ArgCount()) return String();
  AFound = true;
  return AData->GetAsString(index);
}

// ---- TKDNReportField

TKDNReportField::TKDNReportField(TKDNReportBandContainer *ABand, TKDNCharRun *ACharRun)
    : FBand(ABand),
      FCharRun(ACharRun),
      FAgg(std::make_unique<TKDNReportAggregate>(this, ABand->FReport->FUsedAggs.get())) {}

TKDNReportField::~TKDNReportField() = default;

TKDNReport *TKDNReportField::Report() const {
  return FBand->FReport;
}

void TKDNReportField::AssignParams(TKDNParameterList *AParams) {
  // The parameters are applied in list order, so a later Name or Mask replaces an earlier one.
  for (Integer i = 0; i < AParams->Count(); ++i) AssignParam(AParams->Items(i));
}

String TKDNReportField::Mask() const {
  return FMask ? FMask->FMask : String();
}

void TKDNReportField::SetMask(const String &AText) {
  // An empty text drops the mask object altogether, because the AsString methods test FMask itself
  // to choose between masked and plain output.
  if (AText.empty()) {
    FMask.reset();
    return;
  }
  if (!FMask) FMask = std::make_unique<TExcelMask>();
  FMask->SetMask(AText);
}

String TKDNReportField::OnBefore() const {
  return FBefore ? FBefore->Formula() : String();
}

void TKDNReportField::SetOnBefore(const String &AFormula) {
  // An existing formula object keeps its identity and takes the new text. Unlike SetMask, an empty
  // text does not remove the object.
  if (FBefore)
    FBefore->SetFormula(AFormula);
  else
    FBefore = std::make_unique<TKDNReportFormula>(Report()->FmlaManager(), AFormula);
}

void TKDNReportField::AssignParam(TKDNParameter *AParam) {
  // Parameters fall into three groups: those stored in the field itself, which return at once,
  // those accepted without effect, and the character properties, which leave the switch with chp
  // set and end up as formulas in FCHPX.
  TKDNReportParameterId id = KDNReportLookup(ReportFieldParams(), AParam->Param());
  TKDNChpId chp = kdciNone;
  switch (id) {
    case arpiUnknown:
      Report()->Errors()->Warning(AParam->Param(), 3513);
      return;
    case arpiName:
      FName = AParam->Value();
      return;
    case arpiMask:
      SetMask(AParam->Value());
      return;
    case arpiHyperlink:
      FHyperlink = AParam->Value();
      return;
    case arpiOnBefore:
      SetOnBefore(AParam->Value());
      return;
    // DoTemplateField reads FieldType and FieldSize from the parameter list before the field
    // exists. They are accepted here so that they do not raise the warning for an unknown
    // parameter.
    case arpiType:
    case arpiFieldType:
    case arpiFieldSize:
      return;
    case arpiBold:
      chp = kdciBold;
      break;
    case arpiItalic:
      chp = kdciItalic;
      break;
    case arpiStrikeTrough:
      chp = kdciStrikeThrough;
      break;
    case arpiHidden:
      chp = kdciHidden;
      break;
    case arpiColor:
      chp = kdciColor;
      break;
    case arpiFillColor:
      chp = kdciFillColor;
      break;
    case arpiUnderline:
      chp = kdciUnderline;
      break;
    case arpiUnderlineColor:
      chp = kdciUnderlineColor;
      break;
    case arpiSubSuperscript:
      chp = kdciSubSuperscript;
      break;
    case arpiSize:
      chp = kdciSize;
      break;
    case arpiStyle:
      chp = kdciStyle;
      break;
    case arpiFontname:
      chp = kdciFontName;
      break;
    default:
      break;
  }
  // The cases that return above do not reach this line, so a field with just a name, mask,
  // hyperlink or OnBefore formula keeps FCHPX null.
  if (!FCHPX) FCHPX = std::make_unique<TKDNReportCHPX>(Report()->FmlaManager(), Report()->Errors());
  if (chp != kdciNone) FCHPX->SetFormula(chp, AParam->Value());
}

// ---- TKDNReportFieldDb

TKDNReportFieldDb::TKDNReportFieldDb(TKDNReportBandContainer *ABand, const String &AFieldName, TDataSet *ADataSet,
                                     TKDNCharRun *ACharRun)
    : TKDNReportField(ABand, ACharRun), FDataSet(ADataSet), FFieldName(AFieldName) {}

void TKDNReportFieldDb::Initiate() {
  // Binds the field to its dataset by name. This has to happen before values are read: until
  // FDataField is set, AsString gives "[Null]", AsInteger gives 0 and UpdateAggregate does
  // nothing. A field name the dataset lacks gives a warning and leaves the field in that state.
  if (!FDataSet) return;
  FDataField = FDataSet->FindField(FFieldName);
  if (!FDataField) Report()->Errors()->Warning({FFieldName, FDataSet->Name()}, 3503);
}

static bool IsNumericField(const TField *AField) {
  // A variant counts as numeric, so it is formatted through the mask and aggregated by its float
  // value like the integer and float types.
  TFieldType t = AField->DataType();
  return IsIntegerFieldType(t) || IsFloatFieldType(t) || t == ftVariant;
}

String TKDNReportFieldDb::AsString() {
  // The mask applies to numeric values that are not null. A null falls through to the dataset's
  // own text, so it is not printed as a formatted zero.
  if (!FDataField) return u"[Null]";
  if (FMask && IsNumericField(FDataField) && !FDataField->IsNull()) return FMask->FormatNumber(FDataField->AsFloat());
  return FDataField->AsString();
}

Integer TKDNReportFieldDb::AsInteger() {
  if (!FDataField) return 0;
  try {
    return FDataField->AsInteger();
  } catch (const Exception &) {
    // A text that is no number counts as 0, as an empty value does.
    return 0;
  }
}

void TKDNReportFieldDb::UpdateAggregate() {
  if (!FDataField) return;
  // A value that is not numeric still reaches the aggregate, through the Update that takes no
  // number.
  if (IsNumericField(FDataField))
    FAgg->Update(FDataField->AsFloat());
  else
    FAgg->Update();
}

// ---- TKDNReportFieldGraphic and TKDNReportFieldBarcode

TKDNReportFieldGraphic::TKDNReportFieldGraphic(TKDNReportBandContainer *ABand, TKDNGraphicObj *ASrcGraphic,
                                               const String &AFieldName, TDataSet *ADataSet, TKDNCharRun *ACharRun)
    : TKDNReportFieldDb(ABand, AFieldName, ADataSet, ACharRun), FSrcGraphic(ASrcGraphic) {}

void TKDNReportFieldGraphic::AssignParam(TKDNParameter *AParam) {
  // Alignment and type are taken out here because they mean something else for a picture than for
  // text. Any align value other than "right", in any letter case, gives the left wrap, and the
  // remaining parameters go on to the base handling.
  if (SameText(AParam->Param(), u"align")) {
    FWrap = SameText(AParam->Value(), u"right") ? agow_ParaRight : agow_ParaLeft;
    return;
  }
  if (SameText(AParam->Param(), u"type")) return;
  TKDNReportFieldDb::AssignParam(AParam);
}

TKDNReportFieldBarcode::TKDNReportFieldBarcode(TKDNReportBandContainer *ABand, TKDNBarcodeType AType,
                                               TKDNGraphicBMPCanvas *ACanvas, const String &AFieldName,
                                               TDataSet *ADataSet, TKDNCharRun *ACharRun)
    : TKDNReportFieldDb(ABand, AFieldName, ADataSet, ACharRun), FCanvas(ACanvas), FBarcodeType(AType) {}

// ---- TKDNReportFieldFormula

TKDNReportFieldFormula::TKDNReportFieldFormula(TKDNReportBandContainer *ABand, const String &AFormula,
                                               TKDNCharRun *ACharRun)
    : TKDNReportField(ABand, ACharRun) {
  // Works on a copy because FixupSmartQuotes changes its argument in place. When the formula comes
  // from DoTemplateField, the text still carries its leading "=".
  String text = AFormula;
  FixupSmartQuotes(text);
  // Nothing reads this object by name, but it lives until the end of the constructor and so spans
  // the creation of the formula below. Moving it after that line, or into a narrower scope, would
  // build the formula outside the band's context.
  const TKDNFormulaContext context(ABand->FReport->FmlaManager(), ABand->FReport->BandContext(ABand->Name()));
  FFormula = std::make_unique<TKDNReportFormula>(ABand->FReport->FmlaManager(), text);
}

String TKDNReportFieldFormula::AsString() {
  const TPruvFormulaValue &v = FFormula->Evaluate();
  switch (v.ValType) {
    case xfvtFloat:
      if (FMask) return FMask->FormatNumber(v.vFloat);
      return Format(u"%.2f", {v.vFloat});
    case xfvtBoolean:
      return v.vBool ? u"TRUE" : u"FALSE";
    case xfvtString:
      return v.vStr;
    default:
      return u"[???]";
  }
}

Integer TKDNReportFieldFormula::AsInteger() {
  // Evaluates the formula anew instead of reusing the text of AsString. Float results are rounded,
  // but a text result has to be a whole number after trimming: " 12 " gives 12 and "abc" gives 0.
  const TPruvFormulaValue &v = FFormula->Evaluate();
  switch (v.ValType) {
    case xfvtFloat:
      return static_cast<Integer>(Round(v.vFloat));
    case xfvtBoolean:
      return v.vBool ? 1 : 0;
    case xfvtString:
      return StrToIntDef(Trim(v.vStr), 0);
    default:
      return 0;
  }
}

void TKDNReportFieldFormula::UpdateAggregate() {
  // Takes the value from EvalRes and does not call Evaluate as AsString and AsInteger do. Only
  // float results are aggregated; a text or boolean result leaves the aggregate untouched, whereas
  // a database field reports its non-numeric values too.
  const TPruvFormulaValue &v = FFormula->EvalRes();
  if (v.ValType == xfvtFloat) FAgg->Update(v.vFloat);
}

// ---- TKDNReportFieldParameter

String TKDNReportFieldParameter::AsString() {
  // The found flag is ignored on purpose of the result: an argument the call did not supply prints
  // as empty text.
  bool found = false;
  return KDNReportParameterText(FBand->FParameters.get(), FParameter, found);
}

Integer TKDNReportFieldParameter::AsInteger() {
  bool found = false;
  // The argument is parsed as a float and rounded, so a text with decimals is accepted here, while
  // a formula field's text result has to be an integer. A missing or non-numeric argument counts
  // as 0.
  String text = KDNReportParameterText(FBand->FParameters.get(), FParameter, found);
  if (!found) return 0;
  double v = 0;
  if (TryStrToFloat(Trim(text), v)) return static_cast<Integer>(Round(v));
  return 0;
}

// ---- TKDNReportBandContainer

TKDNReportBandContainer::TKDNReportBandContainer(TKDNReport *AReport)
    : FReport(AReport), FParameters(std::make_unique<TPruvUserFuncData>()) {}

TKDNReportBandContainer::~TKDNReportBandContainer() = default;

TKDNReportField *TKDNReportBandContainer::AddFieldDb(TKDNCharRun *ACharRun, TDataSet *ADataSet,
                                                     const String &AFieldName) {
  // The field name becomes the initial FName, which lets Find locate the field by name. A Name
  // parameter assigned afterwards replaces it. The other AddField methods leave FName alone, so
  // their fields get a name from such a parameter.
  auto *f = FFields.AddNew(std::make_unique<TKDNReportFieldDb>(this, AFieldName, ADataSet, ACharRun));
  f->FName = AFieldName;
  return f;
}

TKDNReportField *TKDNReportBandContainer::AddFieldFormula(TKDNCharRun *ACharRun, const String &AFormula) {
  return FFields.AddNew(std::make_unique<TKDNReportFieldFormula>(this, AFormula, ACharRun));
}

TKDNReportField *TKDNReportBandContainer::AddFieldGraphic(TKDNCharRun *ACharRun, TDataSet *ADataSet,
                                                          TKDNGraphicObj *AGraphic, const String &AFieldName) {
  return FFields.AddNew(std::make_unique<TKDNReportFieldGraphic>(this, AGraphic, AFieldName, ADataSet, ACharRun));
}

TKDNReportField *TKDNReportBandContainer::AddFieldBarcode(TKDNCharRun *ACharRun, TDataSet *ADataSet,
                                                          TKDNBarcodeType AType, TKDNGraphicBMPCanvas *ACanvas,
                                                          const String &AFieldName) {
  return FFields.AddNew(std::make_unique<TKDNReportFieldBarcode>(this, AType, ACanvas, AFieldName, ADataSet, ACharRun));
}

TKDNReportField *TKDNReportBandContainer::AddFieldParameter(TKDNCharRun *ACharRun, Integer AParameter) {
  return FFields.AddNew(std::make_unique<TKDNReportFieldParameter>(this, AParameter, ACharRun));
}

TKDNReportField *TKDNReportBandContainer::Find(const TKDNCharRun *ACharRun) const {
  // Matches by pointer, so the run has to be the very object the scan saw in the template, not a
  // copy of it. Fields made from floating text boxes have a null run and are looked up by
  // paragraph instead.
  for (Integer i = 0; i < FFields.Count(); ++i)
    if (FFields[i]->FCharRun == ACharRun) return FFields[i];
  return nullptr;
}

TKDNReportField *TKDNReportBandContainer::Find(const String &AName) const {
  // Case does not matter, and when two fields share a name the one added first wins.
  for (Integer i = 0; i < FFields.Count(); ++i)
    if (SameText(FFields[i]->FName, AName)) return FFields[i];
  return nullptr;
}

TKDNReportField *TKDNReportBandContainer::FindByPara(const TKDNLogPara *APara) const {
  // Considers graphic fields alone. Barcode fields also carry FSrcPara but are a separate class,
  // so they are not returned, and of several pictures on one paragraph the first added is found.
  for (Integer i = 0; i < FFields.Count(); ++i)
    if (auto *g = dynamic_cast<TKDNReportFieldGraphic *>(FFields[i]); g && g->FSrcPara == APara) return g;
  return nullptr;
}

// ---- TKDNReportBandList

TKDNReportBandList::~TKDNReportBandList() = default;

void TKDNReportBandList::Add(TKDNReportBand *ABand) {
  // Lists the band without taking ownership. The parent's paragraph list is handed down at this
  // moment, so a parent that writes to its own list must have run AddParas before its children are
  // added; otherwise they keep the FParas they came with.
  FItems.push_back(ABand);
  ABand->FParent = FParent;
  if (FParent && FParent->FOwnsParas) ABand->FParas = FParent->FParas;
}

void TKDNReportBandList::Add(std::unique_ptr<TKDNReportBand> ABand) {
  Add(ABand.get());
  if (FOwnsBands) FOwned.push_back(std::move(ABand));
}

void TKDNReportBandList::AddMain(TKDNReportBand *ABand) {
  ABand->FIsMainBand = true;
  Add(ABand);
}

TKDNReportBand *TKDNReportBandList::Find(const String &AName, bool ASearchChilds) const {
  // The search goes depth first: the children of an earlier band are tried before the next band in
  // the list, so with equal names a nested band can win over a later one at this level. Only
  // FChilds is followed; the header and footer lists of a band are not searched.
  String name = LowerCase(AName);
  for (TKDNReportBand *b : FItems) {
    if (LowerCase(b->FName) == name) return b;
    if (ASearchChilds)
      if (TKDNReportBand *c = b->FChilds->Find(AName, true)) return c;
  }
  return nullptr;
}

double TKDNReportBandList::Height() const {
  double h = 0;
  for (TKDNReportBand *b : FItems) h += b->Height();
  return h;
}

void TKDNReportBandList::Clear() {
  FItems.clear();
  FOwned.clear();
}

void TKDNReportBandList::CreateReport() {
  for (TKDNReportBand *b : FItems) {
    // Disabled bands are passed over together with whatever their loop would produce. After each
    // band that ran, FRestart is tested, and once it is set the remaining bands are not run, which
    // leaves the restart to the caller.
    if (!b->FEnabled) continue;
    b->CreateReportLoop();
    if (FReport->FRestart) return;
  }
}

// ---- TKDNReportBand basics

TKDNReportBand::TKDNReportBand(TKDNReport *AReport, std::unique_ptr<TKDNFieldSelectionImpl> ASelection,
                               TKDNLogParas *AParas)
    : TKDNReportBandContainer(AReport),
      FParas(AParas),
      FCommentSel(std::move(ASelection)),
      FChilds(std::make_unique<TKDNReportBandList>(AReport, false)),
      FHeaders(std::make_unique<TKDNReportBandList>(AReport, false)),
      FFooters(std::make_unique<TKDNReportBandList>(AReport, false)),
      FAfterPrint(std::make_unique<TKDNReportFormulaList>(AReport->FmlaManager())) {}

TKDNReportBand::~TKDNReportBand() = default;

void TKDNReportBand::SetType(TKDNReportBandType AType) {
  TKDNReportBandContainer::SetType(AType);
  // A sub-pages band needs its own report data. It is made once, and setting the type again, or to
  // another value, keeps the existing object.
  if (AType == arbtSubPages && !FData) FData = std::make_unique<TKDNReportData>();
}

TKDNLogPara *TKDNReportBand::FirstPara() const {
  return FCommentSel ? FCommentSel->FirstPara() : nullptr;
}
TKDNLogPara *TKDNReportBand::LastPara() const {
  return FCommentSel ? FCommentSel->LastPara() : nullptr;
}

String TKDNReportBand::GetColorsStr() const {
  String r;
  for (size_t i = 0; i < FColors.size(); ++i) {
    // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so 0x00FF8000 is written as
    // (255,128,0). The top byte is not written.
    uint32_t c = FColors[i];
    if (i) r += u",";
    r += Format(u"(%d,%d,%d)",
                {static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c & 0xFF)});
  }
  return r;
}

bool TKDNReportBand::SetColorsStr(const String &AValue) {
  // Accepts either one bare colour, such as "red" or "255,0,0", or a series of groups in
  // parentheses, such as "(255,0,0),(red)". A leading "+" puts the entry 0xFF000000 before the
  // others. On a bad group the method warns and returns false, and the colours read up to that
  // point stay in FColors.
  FColors.clear();
  String text = Trim(AValue);
  if (!text.empty() && text[0] == u'+') {
    FColors.push_back(0xFF000000u);
    text.erase(0, 1);
  }
  size_t pos = 0;
  // Without an opening parenthesis the whole text is a single colour, and the loop ends after one
  // pass. With them, whatever stands between the groups is skipped.
  bool whole = text.find(u'(') == String::npos;
  while (true) {
    String group;
    if (whole) {
      group = Trim(text);
      if (group.empty()) break;
    } else {
      size_t open = text.find(u'(', pos);
      if (open == String::npos) break;
      size_t close = text.find(u')', open);
      // A group with no closing parenthesis runs to the end of the text.
      if (close == String::npos) close = text.size();
      group = Trim(StringView(text).substr(open + 1, close - open - 1));
      pos = close;
    }
    // 0xFFFFFFFF is passed as the default and so stands for "no such name"; the group is then read
    // as numbers.
    uint32_t named = GetHtmlColor(LowerCase(group), 0xFFFFFFFFu);
    if (!group.empty() && named != 0xFFFFFFFFu) {
      FColors.push_back(named);
    } else {
      Integer rgb[3] = {0, 0, 0};
      Integer n = 0;
      size_t start = 0;
      bool bad = false;
      // For "10,20" the pieces start at 0 and 3, after which start is 6, past the size of 5, and
      // the missing blue stays 0. The test is <= so that a trailing comma, as in "10,", yields an
      // empty last piece, which is rejected as no number. An empty group skips the loop and gives
      // black.
      while (!group.empty() && start <= group.size()) {
        size_t comma = group.find(u',', start);
        if (comma == String::npos) comma = group.size();
        Integer v = 0;
        if (n >= 4 || !TryStrToInt(Trim(StringView(group).substr(start, comma - start)), v) || v < 0 || v > 255) {
          bad = true;
          break;
        }
        // A fourth number is read and has no effect.
        if (n < 3) rgb[n] = v;
        ++n;
        start = comma + 1;
      }
      if (bad) {
        FReport->Errors()->Warning(AValue, 3512);
        return false;
      }
      FColors.push_back(
          MakeRGB(static_cast<uint8_t>(rgb[0]), static_cast<uint8_t>(rgb[1]), static_cast<uint8_t>(rgb[2])));
    }
    if (whole) break;
  }
  return true;
}

String TKDNReportBand::GetExpression() const {
  return FExpression ? FExpression->Formula() : String();
}
void TKDNReportBand::SetExpression(const String &AValue) {
  // Makes a new formula object on each call, even for an empty text, so a pointer to the former
  // one does not survive this call. SetCondition works the same way.
  FExpression = std::make_unique<TKDNReportFormula>(FReport->FmlaManager(), AValue);
}
String TKDNReportBand::GetCondition() const {
  return FCondition ? FCondition->Formula() : String();
}
void TKDNReportBand::SetCondition(const String &AValue) {
  FCondition = std::make_unique<TKDNReportFormula>(FReport->FmlaManager(), AValue);
}

void TKDNReportBand::RotateColors() {
  // The early return also keeps the modulo below from dividing by zero. With three colours the
  // index runs 0, 1, 2 and back to 0.
  if (FColors.empty()) return;
  FCurrColor = (FCurrColor + 1) % static_cast<Integer>(FColors.size());
}

TKDNReportBand *TKDNReportBand::RootBand() {
  TKDNReportBand *b = this;
  while (b->FParent) b = b->FParent;
  return b;
}

void TKDNReportBand::AddParas() {
  // Gives the band a paragraph list of its own and points FParas at it. FOwnsParas makes
  // TKDNReportBandList::Add pass that list to children added from now on. A second call destroys
  // the former list, and bands that already took it would be left pointing at it.
  FOwnParas = std::make_unique<TKDNLogParas>(FReport->FDoc, FReport->FDoc->ParaManager());
  FParas = FOwnParas.get();
  FOwnsParas = true;
}

void TKDNReportBand::ClearAggregate() {
  for (Integer i = 0; i < Count(); ++i) Items(i)->FAgg->Clear();
}

// ---- TKDNReportTable

void TKDNReportTable::Clear() {
  // Null rows and columns of -1 mean that no block is known, which RowCount and DoCells test for.
  // The source and destination tables and FLoopInit are not touched.
  FSrcRow1 = FSrcRow2 = nullptr;
  FSrcCol1 = FSrcCol2 = -1;
  FBandCells.clear();
  FTextCells.clear();
}

Integer TKDNReportTable::RowCount() const {
  // Both ends belong to the block, so rows 2 to 4 count as 3. The result is 0 until DoCells has
  // found the rows.
  if (!FSrcRow1 || !FSrcRow2) return 0;
  return FSrcRow2->Index() - FSrcRow1->Index() + 1;
}

void TKDNReportTable::DoCells() {
  // Finds the smallest rectangle of rows and columns that covers the band cells, then collects the
  // other cells in it that hold text. Band cells at row 1, column 2 and row 2, column 0 give rows
  // 1 to 2 and columns 0 to 2. If one cell lies in another table, an error is raised before any of
  // the block is set.
  if (FBandCells.empty()) return;
  for (TKDNTableCell *c : FBandCells)
    if (c->Table() != FSrcTable) {
      FErrors->Error(String(), 4503);
      return;
    }
  Integer r1 = 0x7FFFFFFF, r2 = -1;
  for (TKDNTableCell *c : FBandCells) {
    r1 = std::min(r1, c->Row()->Index());
    r2 = std::max(r2, c->Row()->Index());
    FSrcCol1 = FSrcCol1 < 0 ? c->Index() : std::min(FSrcCol1, c->Index());
    FSrcCol2 = std::max(FSrcCol2, c->Index());
  }
  FSrcRow1 = FSrcTable->Rows()->Items(r1);
  FSrcRow2 = FSrcTable->Rows()->Items(r2);
  for (Integer r = r1; r <= r2; ++r) {
    TKDNTableRow *row = FSrcTable->Rows()->Items(r);
    // Rows can have different numbers of cells, so the column range is also cut at the end of each
    // row.
    for (Integer c = FSrcCol1; c <= FSrcCol2 && c < row->Count(); ++c) {
      TKDNTableCell *cell = row->Cells(c);
      if (std::find(FBandCells.begin(), FBandCells.end(), cell) == FBandCells.end() && cell->Paras()->HasText())
        FTextCells.push_back(cell);
    }
  }
}

void TKDNReportTable::InitTable(TKDNTable *ATable) {
  FDestTable = ATable;
  // The last row index passed is the one just before the block: for a block starting at row 3 it
  // is 2. For a block starting at row 0, or when no block is known, it is -1. The block's own rows
  // are appended later by CopyCells.
  ATable->Assign(FSrcTable, 0, FSrcRow1 ? FSrcRow1->Index() - 1 : -1, true);
}

TKDNLogParas *TKDNReportTable::CopyCells(TKDNTableCell *ASrcCell) {
  // Returns the paragraphs of the destination cell that matches ASrcCell, or null when the table
  // or block is not set up or the cell has no counterpart. The first call with FLoopInit false
  // appends a copy of the block; further calls reuse that copy until FLoopInit is false again.
  if (!FDestTable || !FSrcRow1 || !FSrcRow2 || !ASrcCell) return nullptr;
  TKDNTableRows *rows = FDestTable->Rows();
  const Integer r1 = FSrcRow1->Index(), n = RowCount();
  if (!FLoopInit) {
    // One copy of the block per record of the main cell band; its band cells start empty.
    for (Integer r = r1; r < r1 + n; ++r) {
      TKDNTableRow *src = FSrcTable->Rows()->Items(r);
      TKDNTableRow *copy = rows->Add();
      copy->Assign(src, true);
      for (TKDNTableCell *band : FBandCells)
        if (band->Row() == src && band->Index() < copy->Count()) copy->Cells(band->Index())->Paras()->Clear();
    }
    FLoopInit = true;
  }
  // The current copy is taken to be the last n rows of the destination. With source rows 2 and 3
  // and 6 destination rows, source row 3 maps to 6 - 2 + (3 - 2) = 5, the last row. Rows appended
  // after the copy while it is still being filled would shift this mapping.
  Integer row = rows->Count() - n + (ASrcCell->Row()->Index() - r1);
  if (row < 0 || row >= rows->Count() || ASrcCell->Index() >= rows->Items(row)->Count()) return nullptr;
  return rows->Items(row)->Cells(ASrcCell->Index())->Paras();
}

// ---- The field scan

void TKDNReport::DoTemplateParas(TKDNLogParas *AParas, Integer AFirst, Integer ALast, TKDNTableCell *ACell,
                                 TKDNReportBandContainer *AContainer) {
  // Both limits are inclusive and are clamped to the list, so an empty list, passed with a last
  // index of -1, is simply skipped. Tables lead back here through DoTemplateTable for each cell,
  // so nested tables are scanned to any depth and a field gets the innermost cell.
  for (Integer i = std::max(AFirst, 0); i <= ALast && i < AParas->Count(); ++i) {
    TKDNLogParaItem *item = AParas->Items(i);
    if (auto *table = dynamic_cast<TKDNTable *>(item)) {
      DoTemplateTable(table, AContainer);
    } else if (auto *para = dynamic_cast<TKDNLogPara *>(item)) {
      DoTemplateFloating(para, AContainer);
      DoTemplateCharRuns(para, 0, para->Count() - 1, ACell, AContainer);
    }
  }
}

void TKDNReport::DoTemplateTable(TKDNTable *ATable, TKDNReportBandContainer *AContainer) {
  for (Integer r = 0; r < ATable->Rows()->Count(); ++r) {
    TKDNTableRow *row = ATable->Rows()->Items(r);
    // A row that carries report data is left out, so its fields do not end up in this container.
    if (row->ReportData()) continue;
    for (Integer c = 0; c < row->Count(); ++c) {
      TKDNTableCell *cell = row->Cells(c);
      DoTemplateParas(cell->Paras(), 0, cell->Paras()->Count() - 1, cell, AContainer);
    }
  }
}

void TKDNReport::DoTemplateCharRuns(TKDNLogPara *APara, Integer AFirst, Integer ALast, TKDNTableCell *ACell,
                                    TKDNReportBandContainer *AContainer) {
  // A template field can be stored as a simple field, a linked complex field or a series of
  // field-character runs; each form is reduced to a name and an instruction text for
  // DoTemplateField. Inline shapes with a text box go to DoTemplateTextBox with the run as their
  // anchor.
  for (Integer i = std::max(AFirst, 0); i <= ALast && i < APara->Count(); ++i) {
    TKDNCharRun *run = APara->Items(i);
    if (auto *gr = dynamic_cast<TKDNCharRunGraphic *>(run)) {
      if (auto *shape = dynamic_cast<TKDNGraphicShape *>(gr->Graphic()); shape && shape->TextBox())
        DoTemplateTextBox(nullptr, run, AContainer, shape);
    } else if (auto *sf = dynamic_cast<TKDNCharRunSimpleField *>(run)) {
      if (TKDNSimpleField *f = sf->SimpField()) {
        String name = f->Name().empty() ? KDNMergeFieldName(f->InstrText()) : f->Name();
        DoTemplateField(run, name, f->InstrText(), APara, ACell, AContainer);
      }
    } else if (auto *linked = dynamic_cast<TKDNCharRunLinked *>(run)) {
      // Only the first run of the linked chain is used, so a field spread over several runs is
      // added once.
      if (linked->LinkedType() == acrltComplexField && linked->LinkedPrev() == nullptr)
        if (TKDNComplexField *cf = linked->AsComplex())
          if (cf->Type_() == acftMergeField)
            DoTemplateField(run, cf->Name(), cf->InstrText(), APara, ACell, AContainer);
    } else if (auto *fc = dynamic_cast<TKDNCharRunFldChar *>(run)) {
      // The instruction can be split over several runs, for example "MERGEF" and "IELD Name", so
      // the pieces are joined up to the next field character. The search goes to the end of the
      // paragraph, even past ALast, and leaves i alone, since the outer loop ignores instruction
      // runs.
      if (fc->FldCharType() != acrfctBegin) continue;
      String instr;
      for (Integer k = i + 1; k < APara->Count(); ++k) {
        TKDNCharRun *n = APara->Items(k);
        if (auto *it = dynamic_cast<TKDNCharRunInstrText *>(n))
          instr += it->InstrText();
        else if (dynamic_cast<TKDNCharRunFldChar *>(n))
          break;
      }
      String trimmed = Trim(instr);
      if (StartsText(u"MERGEFIELD", trimmed))
        DoTemplateField(run, KDNMergeFieldName(trimmed), trimmed, APara, ACell, AContainer);
    }
  }
}

void TKDNReport::DoTemplateField(TKDNCharRun *ARun, const String &AName, const String &AInstr, TKDNLogPara *APara,
                                 TKDNTableCell *ACell, TKDNReportBandContainer *AContainer) {
  TKDNParameterList params;
  // Switches without ":" (the usual merge-format switch) are no report switches; Assign skips them.
  params.Assign(AInstr);
  // The first character decides the kind: "=" makes a formula field, "#" a band parameter, and
  // anything else is a data field name.
  String name = Trim(AName);
  TKDNReportField *field = nullptr;
  if (!name.empty() && name[0] == u'=') {
    field = AContainer->AddFieldFormula(ARun, name);
  } else if (!name.empty() && name[0] == u'#') {
    Integer n = 0;
    // One or two plain digits from 1 to 99 are accepted. The loop over the characters also turns
    // away a sign, which the number conversion alone could let through, as in "#+5".
    String digits = name.substr(1);
    bool ok = !digits.empty() && digits.size() <= 2 && TryStrToInt(digits, n) && n >= 1 && n <= 99;
    for (Char c : digits)
      if (c < u'0' || c > u'9') ok = false;
    if (!ok) {
      Errors()->Warning({name, AContainer->FName}, 3521);
      return;
    }
    // Converted to the count from 0 that KDNReportParameterText expects.
    field = AContainer->AddFieldParameter(ARun, n - 1);
  } else {
    TKDNFieldNameSplitter &sp = *FFldSplitter;
    TDataSet *ds = nullptr;
    // The splitter is shared by the whole report, and its FResDS, FDsName and FFldName hold the
    // parts of the latest name split, so they have to be used before the next Split. A name it
    // cannot resolve gives a warning and is tried on the report's own dataset.
    if (sp.Split(name, AContainer->FDataSet) > 0) {
      ds = sp.FResDS;
    } else {
      Errors()->Warning(name, 3510);
      ds = FDataSet;
    }
    String fieldType;
    params.Find(u"FieldType", fieldType);
    if (ds) {
      if (!ds->FindField(sp.FFldName)) {
        Errors()->Warning({sp.FFldName, ds->Name()}, 3503);
        return;
      }
      if (fieldType == u"parapicture") {
        // A paragraph picture is tied to its paragraph, which is how FindByPara finds it later.
        // Width and height are set only when given and valid, and the run is flagged so that the
        // template's field text is not copied.
        auto *g = static_cast<TKDNReportFieldGraphic *>(AContainer->AddFieldGraphic(ARun, ds, nullptr, sp.FFldName));
        g->FSrcPara = APara;
        String v;
        double size = 0;
        if (params.Find(u"Width", v) && CheckParameterSize(u"width", v, size)) g->FWidth = size;
        if (params.Find(u"Height", v) && CheckParameterSize(u"height", v, size)) g->FHeight = size;
        TKDNCharRunFlags flags = ARun->Flags();
        ARun->SetFlags(flags.Include(acrfDoNotCopy));
        field = g;
      } else {
        field = AContainer->AddFieldDb(ARun, ds, sp.FFldName);
      }
    } else if (TClientDataSet *user = sp.FDsName.empty() ? nullptr : FUserDataSets->Find(sp.FDsName)) {
      // A user dataset gets its field definitions from the template: the first use of a name fixes
      // its type and size, and later uses leave them alone. The type names are compared in exact
      // lower case, and an unknown or missing one gives a string of 40 characters unless FieldSize
      // holds another number.
      if (!user->FieldDefs().Find(sp.FFldName)) {
        TFieldType t = ftString;
        if (fieldType == u"integer" || fieldType == u"imageindex")
          t = ftInteger;
        else if (fieldType == u"float")
          t = ftFloat;
        else if (fieldType == u"boolean")
          t = ftBoolean;
        else if (fieldType == u"date")
          t = ftDate;
        else if (fieldType == u"time")
          t = ftTime;
        String sizeText;
        Integer size = 0;
        if (t == ftString) size = params.Find(u"FieldSize", sizeText) ? StrToIntDef(sizeText, 40) : 40;
        user->FieldDefs().Add(sp.FFldName, t, size);
      }
      field = AContainer->AddFieldDb(ARun, user, sp.FFldName);
      field->FImageIndex = fieldType == u"imageindex";
    } else {
      Errors()->Warning({sp.FDsName, sp.FFldName}, 3501);
      return;
    }
  }
  // Each failing branch has returned by now, so field is set. The parameters come last so that
  // they override defaults such as the name given by AddFieldDb.
  field->FCell = ACell;
  field->AssignParams(&params);
}

namespace {

TKDNLogParas *TextBoxParas(TKDNGraphicRotate *AShape) {
  // Gives null for a shape without a text box and for a box whose owner is not a document editor;
  // callers treat both like an empty box.
  if (!AShape || !AShape->TextBox()) return nullptr;
  auto *doc = dynamic_cast<TKDNLogDocEditor *>(AShape->TextBox()->Owner());
  return doc ? doc->Paras() : nullptr;
}

std::vector<String> SplitLines(const String &AText) {
  std::vector<String> lines;
  size_t start = 0;
  // CR, LF and CR LF each count as one break, so "a\r\nb" gives "a" and "b". The <= makes an empty
  // text give one empty line and a final break give an empty last line.
  while (start <= AText.size()) {
    size_t end = AText.find_first_of(u"\r\n", start);
    if (end == String::npos) end = AText.size();
    lines.push_back(AText.substr(start, end - start));
    if (end < AText.size() && AText[end] == u'\r' && end + 1 < AText.size() && AText[end + 1] == u'\n') ++end;
    start = end + 1;
  }
  return lines;
}

}  // namespace

void TKDNReport::DoTemplateFloating(TKDNLogPara *APara, TKDNReportBandContainer *AContainer) {
  TKDNGraphicObjList *graphics = APara->Graphics();
  for (Integer g = 0; graphics && g < graphics->Count(); ++g) {
    auto *shape = dynamic_cast<TKDNGraphicRotate *>(graphics->Items(g));
    if (!shape || !shape->TextBox() || shape->Type_() == agtRotate) continue;
    TKDNLogParas *inner = TextBoxParas(shape);
    if (!inner || inner->Count() == 0) continue;
    auto *asShape = dynamic_cast<TKDNGraphicShape *>(shape);
    // The title has to be exactly "-Band". The box then becomes a band of its own, with its inner
    // paragraphs as content and the lines of its description as the definition. The plain pointer
    // is taken first because the band is moved into FBands, and it is listed there before
    // DoTemplateBand runs on it.
    if (asShape && asShape->FTitle == u"-Band") {
      auto sel = std::make_unique<TKDNFieldSelectionImpl>();
      sel->SetFirstPara(inner->First());
      sel->SetLastPara(inner->Last());
      auto band = std::make_unique<TKDNReportBand>(this, std::move(sel), nullptr);
      TKDNReportBand *b = band.get();
      b->FMode = arbmTextBox;
      b->FTextboxId = asShape->FShapeId;
      FCurrBand = b;
      FBands->Add(std::move(band));
      DoTemplateBand(b, SplitLines(asShape->FDescription));
      continue;
    }
    DoTemplateTextBox(APara, nullptr, AContainer, shape);
  }
}

void TKDNReport::DoTemplateTextBox(TKDNLogPara *APara, TKDNCharRun *ARun, TKDNReportBandContainer *AContainer,
                                   TKDNGraphicRotate *AShape) {
  TKDNLogParas *inner = TextBoxParas(AShape);
  // The first paragraph must start with -picture or -barcode; other boxes are left as ordinary
  // content. The paragraphs after it hold the parameters, and the result is a graphic or barcode
  // field anchored either to the run or, for a floating box, to the paragraph.
  if (!inner || inner->Count() == 0) return;
  TKDNLogPara *head = inner->First();
  String first = Trim(head ? head->GetPlainText() : String());
  bool picture = StartsText(u"-picture", first);
  bool barcode = !picture && StartsText(u"-barcode", first);
  if (!picture && !barcode) return;
  // Set before the parameters are checked, so a box whose definition turns out to be faulty is
  // marked as well.
  AShape->FDoNotCopy = true;
  String type, fieldName;
  double width = 0, height = 0, fontsize = 0;
  for (Integer i = 1; i < inner->Count(); ++i) {
    auto *p = dynamic_cast<TKDNLogPara *>(inner->Items(i));
    if (!p) continue;
    String line = p->GetPlainText(), key, value;
    if (!GetParam(line, key, value)) continue;
    switch (KDNReportLookup(ReportBandParams(), key)) {
      case arpiType:
        type = value;
        break;
      case arpiField:
        fieldName = value;
        break;
      case arpiWidth:
        CheckParameterSize(key, value, width);
        break;
      case arpiHeight:
        CheckParameterSize(key, value, height);
        break;
      case arpiFontSize:
        CheckParameterSize(key, value, fontsize);
        break;
      default:
        Errors()->Warning({key, AContainer->FName + u"/TextBox"}, 3508);
        break;
    }
  }
  if (fieldName.empty()) {
    Errors()->Warning(u"Band: " + AContainer->FName + u"/Text box", 3517);
    return;
  }
  TKDNFieldNameSplitter &sp = *FFldSplitter;
  if (sp.Split(fieldName, AContainer->FDataSet) == 0) Errors()->Warning(fieldName, 3510);
  TDataSet *ds = sp.FResDS;
  if (!ds && !sp.FDsName.empty()) {
    if (TClientDataSet *user = FUserDataSets->Find(sp.FDsName)) {
      // A field first named in a text box is declared as a string of 2048 characters, against the
      // default of 40 in DoTemplateField. A definition that already exists is kept as it is.
      if (!user->FieldDefs().Find(sp.FFldName)) user->FieldDefs().Add(sp.FFldName, ftString, 2048);
      ds = user;
    }
  }
  if (!ds) {
    Errors()->Warning({sp.FDsName, sp.FFldName}, 3501);
    return;
  }
  if (picture) {
    auto *g = static_cast<TKDNReportFieldGraphic *>(AContainer->AddFieldGraphic(ARun, ds, nullptr, sp.FFldName));
    // An inline box is identified by its run, so the paragraph is stored just for floating ones.
    g->FSrcPara = ARun ? nullptr : APara;
    g->FWidth = width;
    g->FHeight = height;
    g->FWrap = AShape->FWrap == agow_ParaRight ? agow_ParaRight : agow_ParaLeft;
    return;
  }
  TKDNBarcodeType kind = KDNBarcodeTypeByName(type);
  // An unknown or missing type gives a warning, and the field is still made, as EAN13.
  if (kind == abctUnknown) {
    Errors()->Warning({type, AContainer->FName + u"/Text box"}, 3522);
    kind = abctEAN13;
  }
  // Barcodes of one size share one canvas.
  String canvasName = Format(u"Barcode%.0fx%.0f", {AShape->Width(), AShape->Height()});
  // The name uses sizes rounded to whole units, so boxes 100.2 and 100.4 wide with equal heights
  // both ask for the same canvas.
  TKDNGraphicBMPCanvas *canvas = FDoc->Pictures()->AddIfNotHas(canvasName, static_cast<Integer>(Round(AShape->Width())),
                                                               static_cast<Integer>(Round(AShape->Height())));
  auto *b = static_cast<TKDNReportFieldBarcode *>(AContainer->AddFieldBarcode(ARun, ds, kind, canvas, sp.FFldName));
  b->FWidth = width;
  b->FHeight = height;
  b->FFontsize = fontsize;
  b->FSrcPara = ARun ? nullptr : APara;
}

void TKDNReport::DoRowBandCells() {
  // Scans the source table of each table-row band in FBands into that band; children of these
  // bands are not visited here. DoTemplateTable passes over rows with report data, so the fields
  // added come from the table's other rows.
  for (Integer i = 0; i < FBands->Count(); ++i) {
    TKDNReportBand *b = FBands->Items(i);
    if (b->FMode == arbmTableRow && b->FRptTable && b->FRptTable->FSrcTable)
      DoTemplateTable(b->FRptTable->FSrcTable, b);
  }
}

}  // namespace kdn
