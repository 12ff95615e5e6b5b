#pragma once
// The database report component: it loads a DOCX template, finds the bands its author marked
// (comments whose first line starts with "-band", text boxes titled "-Band", table rows and cells
// such a comment covers) and the merge fields, picture and barcode text boxes in them, and fills a
// second document with the bands' content once per dataset record.
#include <functional>
#include <memory>
#include <vector>

#include "formula/KDNEvaluateFmla.h"
#include "model/KDNBarcode.h"
#include "model/KDNGraphics.h"
#include "reports/KDNReportDataSet.h"
#include "reports/KDNReportUtils.h"
#include "rtl/ObjectList.h"
#include "rtl/StringList.h"
#include "ui/KDNUiControls.h"

namespace kdn {

class TStream;
class TDataSet;
class TField;
class TExcelMask;
class TQuorvelCore;
class TKDNLogDocEditor;
class TKDNLogPara;
class TKDNLogParas;
class TKDNLogParaItem;
class TKDNCharRun;
class TKDNTable;
class TKDNTableRow;
class TKDNTableCell;
class TKDNGraphicObj;
class TKDNGraphicShape;
class TKDNGraphicRotate;
class TKDNGraphicBMPCanvas;
class TKDNParameter;
class TKDNParameterList;
class TKDNStringDictionaryLC;
class TKDNFieldSelectionImpl;
class TImageList;
class TKDNReport;
class TKDNReportBand;
class TKDNReportTable;
class TKDNGDI;

enum TKDNReportBandType : uint8_t {
  arbtUnknown,
  arbtDataSet,
  arbtReportHeader,
  arbtReportFooter,
  arbtPageHeader,
  arbtPageFooter,
  arbtGroupHeader,
  arbtGroupFooter,
  arbtSubReport,
  arbtSubPages
};
enum TKDNReportBandMode : uint8_t { arbmNormal, arbmTableRow, arbmTableCell, arbmTextBox };
enum TKDNReportFieldType : uint8_t {
  arftUnknown,
  arftDatabase,
  arftFormula,
  arftGraphic,
  arftBarcode,
  arftParameter,
  arftCell
};
enum TKDNReportParameterType : uint8_t { arptUnknown, arptString, arptBoolean, arptInteger, arptFloat, arptSize };
enum TKDNReportDocFieldType : uint8_t { ardftNormal, ardftParaPicture };
enum TKDNReportParameterId : uint8_t {
  arpiPageBreaks,
  arpiUnknown,
  arpiName,
  arpiParentBand,
  arpiType,
  arpiDataSet,
  arpiUserDataset,
  arpiEnabled,
  arpiFilltable,
  arpiMultipage,
  arpiRowMode,
  arpiMaxrows,
  arpiExpression,
  arpiCondition,
  arpiColors,
  arpiField,
  arpiWidth,
  arpiHeight,
  arpiHeaderParagraphs,
  arpiTreeItem,
  arpiMaxPageLoops,
  arpiOnAfterPrint,
  arpiFieldType,
  arpiFieldSize,
  arpiMask,
  arpiHyperlink,
  arpiOnBefore,
  arpiBold,
  arpiItalic,
  arpiStrikeTrough,
  arpiHidden,
  arpiColor,
  arpiFillColor,
  arpiUnderline,
  arpiUnderlineColor,
  arpiSubSuperscript,
  arpiSize,
  arpiStyle,
  arpiFontname,
  arpiFontSize,
  arpiLine,
  arpiPage,
  arpiPages,
  arpiMakeBookmark,
  arpiRGB,
  arpiExecuteBand,
  arpiExecuteBandLoop
};

// The three keyword lists of the template language: band keys (22), field switches (21) and
// report functions (7). Each lookup ignores case; arpiUnknown when the word is not in the list.
struct TKDNReportKeyword {
  const char16_t *Name;
  TKDNReportParameterId Id;
};
const std::vector<TKDNReportKeyword> &ReportBandParams();
const std::vector<TKDNReportKeyword> &ReportFieldParams();
const std::vector<TKDNReportKeyword> &ReportFuncNames();
TKDNReportParameterId KDNReportLookup(const std::vector<TKDNReportKeyword> &AList, const String &AName);

using TKDNBandPrintEvent = std::function<void(TObject *ASender, TKDNReportBand *ABand, bool &APrintBand)>;
using TKDNBandEvent = std::function<void(TObject *ASender, TKDNReportBand *ABand)>;
using TKDNUserDataSetEvent = std::function<void(TObject *ASender, TKDNReportBand *ABand, TDataSet *ADataSet)>;

// ---- Fields

class TKDNReportBandContainer;

class TKDNReportField : public TObject {
 public:
  TKDNReportField(TKDNReportBandContainer *ABand, TKDNCharRun *ACharRun);
  ~TKDNReportField() override;

  virtual void UpdateAggregate() {}
  virtual void AssignParam(TKDNParameter *AParam);
  virtual void Initiate() {}
  virtual TKDNReportFieldType Type_() const = 0;
  virtual String AsString() = 0;
  virtual Integer AsInteger() = 0;

  void AssignParams(TKDNParameterList *AParams);
  String Mask() const;
  void SetMask(const String &AText);
  String OnBefore() const;
  void SetOnBefore(const String &AFormula);

  TKDNReportBandContainer *FBand;
  TKDNCharRun *FCharRun;
  String FName;
  std::unique_ptr<TExcelMask> FMask;
  std::unique_ptr<TKDNReportAggregate> FAgg;
  String FHyperlink;
  std::unique_ptr<TKDNReportFormula> FBefore;
  std::unique_ptr<TKDNReportCHPX> FCHPX;
  bool FImageIndex = false;
  TKDNTableCell *FCell = nullptr;

 protected:
  TKDNReport *Report() const;
};

class TKDNReportFieldDb : public TKDNReportField {
 public:
  TKDNReportFieldDb(TKDNReportBandContainer *ABand, const String &AFieldName, TDataSet *ADataSet,
                    TKDNCharRun *ACharRun);
  void UpdateAggregate() override;
  void Initiate() override;
  TKDNReportFieldType Type_() const override { return arftDatabase; }
  String AsString() override;
  Integer AsInteger() override;

  TDataSet *FDataSet;
  String FFieldName;
  TField *FDataField = nullptr;
};

class TKDNReportFieldGraphic : public TKDNReportFieldDb {
 public:
  TKDNReportFieldGraphic(TKDNReportBandContainer *ABand, TKDNGraphicObj *ASrcGraphic, const String &AFieldName,
                         TDataSet *ADataSet, TKDNCharRun *ACharRun);
  void AssignParam(TKDNParameter *AParam) override;
  TKDNReportFieldType Type_() const override { return arftGraphic; }
  String AsString() override { return u"[Graphic]"; }
  Integer AsInteger() override { return 0; }

  TKDNLogPara *FSrcPara = nullptr;
  double FWidth = 0, FHeight = 0;
  TKDNGraphicObj *FSrcGraphic;
  TKDNGrObjWrap FWrap = agow_ParaLeft;
};

class TKDNReportFieldBarcode : public TKDNReportFieldDb {
 public:
  TKDNReportFieldBarcode(TKDNReportBandContainer *ABand, TKDNBarcodeType AType, TKDNGraphicBMPCanvas *ACanvas,
                         const String &AFieldName, TDataSet *ADataSet, TKDNCharRun *ACharRun);
  TKDNReportFieldType Type_() const override { return arftBarcode; }

  TKDNGraphicBMPCanvas *FCanvas;
  TKDNBarcodeType FBarcodeType;
  // The paragraph a floating barcode box is anchored in; its barcode is placed at that
  // paragraph's start. Nil for a box inline in the text.
  TKDNLogPara *FSrcPara = nullptr;
  double FWidth = 0, FHeight = 0, FFontsize = 0;
};

class TKDNReportFieldFormula : public TKDNReportField {
 public:
  TKDNReportFieldFormula(TKDNReportBandContainer *ABand, const String &AFormula, TKDNCharRun *ACharRun);
  void UpdateAggregate() override;
  TKDNReportFieldType Type_() const override { return arftFormula; }
  String AsString() override;
  Integer AsInteger() override;

  std::unique_ptr<TKDNReportFormula> FFormula;
};

class TKDNReportFieldParameter : public TKDNReportField {
 public:
  TKDNReportFieldParameter(TKDNReportBandContainer *ABand, Integer AParameter, TKDNCharRun *ACharRun)
      : TKDNReportField(ABand, ACharRun), FParameter(AParameter) {}
  TKDNReportFieldType Type_() const override { return arftParameter; }
  String AsString() override;
  Integer AsInteger() override;

  Integer FParameter;  // the number after "#" minus one
};

// ---- Bands

class TKDNReportBandContainer : public TObject {
 public:
  explicit TKDNReportBandContainer(TKDNReport *AReport);
  ~TKDNReportBandContainer() override;

  virtual void SetType(TKDNReportBandType AType) { FType = AType; }

  TKDNReportField *AddFieldDb(TKDNCharRun *ACharRun, TDataSet *ADataSet, const String &AFieldName);
  TKDNReportField *AddFieldFormula(TKDNCharRun *ACharRun, const String &AFormula);
  TKDNReportField *AddFieldGraphic(TKDNCharRun *ACharRun, TDataSet *ADataSet, TKDNGraphicObj *AGraphic,
                                   const String &AFieldName);
  TKDNReportField *AddFieldBarcode(TKDNCharRun *ACharRun, TDataSet *ADataSet, TKDNBarcodeType AType,
                                   TKDNGraphicBMPCanvas *ACanvas, const String &AFieldName);
  TKDNReportField *AddFieldParameter(TKDNCharRun *ACharRun, Integer AParameter);
  TKDNReportField *Find(const TKDNCharRun *ACharRun) const;
  TKDNReportField *Find(const String &AName) const;
  TKDNReportField *FindByPara(const TKDNLogPara *APara) const;

  Integer Count() const { return FFields.Count(); }
  TKDNReportField *Items(Integer AIndex) const { return FFields.Items(AIndex); }
  TKDNReportBandType Type_() const { return FType; }
  const String &Name() const { return FName; }
  TDataSet *DataSet() const { return FDataSet; }
  TPruvUserFuncData *Parameters() const { return FParameters.get(); }
  TKDNReport *Report() const { return FReport; }

  TKDNObjectList<TKDNReportField> FFields;
  TKDNReportBandType FType = arbtDataSet;
  TKDNReport *FReport;
  TDataSet *FDataSet = nullptr;
  std::unique_ptr<TPruvUserFuncData> FParameters;
  String FName;
  String FParentName;
};

class TKDNReportBandList {
 public:
  TKDNReportBandList(TKDNReport *AReport, bool AOwnsBands) : FReport(AReport), FOwnsBands(AOwnsBands) {}
  ~TKDNReportBandList();
  TKDNReportBandList(const TKDNReportBandList &) = delete;
  TKDNReportBandList &operator=(const TKDNReportBandList &) = delete;

  // Appends the band, makes the list's parent its parent.
  void Add(TKDNReportBand *ABand);
  void Add(std::unique_ptr<TKDNReportBand> ABand);
  void AddMain(TKDNReportBand *ABand);
  TKDNReportBand *Find(const String &AName, bool ASearchChilds) const;
  double Height() const;
  TKDNReportBand *Last() const { return FItems.empty() ? nullptr : FItems.back(); }
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  TKDNReportBand *Items(Integer AIndex) const { return FItems[static_cast<size_t>(AIndex)]; }
  void Clear();
  // Runs the loop of every enabled band, in list order.
  void CreateReport();

  TKDNReportBand *FParent = nullptr;
  TKDNReport *FReport;

 private:
  bool FOwnsBands;
  std::vector<TKDNReportBand *> FItems;
  std::vector<std::unique_ptr<TKDNReportBand>> FOwned;
};

class TKDNReportBand : public TKDNReportBandContainer {
 public:
  TKDNReportBand(TKDNReport *AReport, std::unique_ptr<TKDNFieldSelectionImpl> ASelection, TKDNLogParas *AParas);
  ~TKDNReportBand() override;

  void SetType(TKDNReportBandType AType) override;
  String GetColorsStr() const;
  // Returns false (after warning 3512) when the list stops at a bad value.
  bool SetColorsStr(const String &AValue);
  String GetExpression() const;
  void SetExpression(const String &AValue);
  String GetCondition() const;
  void SetCondition(const String &AValue);

  // The run (see the report).
  void CreateReportLoop();
  void CreateReportSingle();
  void CreateReport();
  void BeginBand();
  bool BandDone();
  void CreateReportHeaders();
  // A break is due when this band, after AAbove more points printed above it, does not fit on
  // the page (or after its number of records per page).
  void CheckPageBreak(double AAbove = 0);
  double Height() const;
  void CreateReportTableRow();
  void CreateReportTableCells();
  void DoUserDataSets();
  void ExecuteBand(TPruvUserFuncData *AData, bool ALoop);
  void SetRestart();
  void RotateColors();
  TKDNReportBand *RootBand();
  void AddParas();
  void ClearAggregate();
  // Copies template items AFirst..ALast of ASrc into ADest with the fields filled.
  void CreateReportParas(TKDNLogParas *ASrc, TKDNLogParas *ADest, Integer ALast, Integer AFirst);

  TKDNLogPara *FirstPara() const;
  TKDNLogPara *LastPara() const;
  TKDNReportBandMode Mode() const { return FMode; }
  Integer Level() const { return FLevel; }
  TKDNReportBand *Parent() const { return FParent; }
  bool Enabled() const { return FEnabled; }
  TKDNReportBandList *Childs() const { return FChilds.get(); }
  TKDNReportBandList *Headers() const { return FHeaders.get(); }
  TKDNReportBandList *Footers() const { return FFooters.get(); }
  const std::vector<uint32_t> &Colors() const { return FColors; }
  TKDNLogParas *Paras() const { return FParas; }
  Integer LoopLines() const { return FLoopLines; }
  Integer TotalLines() const { return FTotalLines; }
  TKDNFieldSelectionImpl *CommentSel() const { return FCommentSel.get(); }

  TKDNReportBand *FParent = nullptr;
  bool FIsMainBand = false;
  TKDNLogParas *FParas;
  std::unique_ptr<TKDNLogParas> FOwnParas;
  bool FOwnsParas = false;
  TKDNReportBandMode FMode = arbmNormal;
  bool FEnabled = true;
  bool FFillTable = false;
  bool FMultipage = false;
  bool FTreeItem = false;
  Integer FLevel = 0;
  Integer FMaxRows = 0;
  std::unique_ptr<TKDNFieldSelectionImpl> FCommentSel;
  TKDNReportVDataSets FUserDataSets;
  std::unique_ptr<TKDNReportBandList> FChilds;
  std::unique_ptr<TKDNReportBandList> FHeaders;
  std::unique_ptr<TKDNReportBandList> FFooters;
  std::unique_ptr<TKDNReportFormula> FExpression;
  std::unique_ptr<TKDNReportFormula> FCondition;
  std::vector<uint32_t> FColors;
  Integer FHeaderParas = 0;
  Integer FPageloops = 0;
  Integer FMaxPageloops = 0;
  std::unique_ptr<TKDNReportFormulaList> FAfterPrint;
  std::unique_ptr<TKDNReportData> FData;
  Integer FCurrColor = 0;
  Integer FLoopLines = 0;
  Integer FTotalLines = 0;
  TKDNReportBand *FPending = nullptr;
  TKDNTableRow *FSrcRow = nullptr;
  TKDNReportTable *FRptTable = nullptr;
  String FTextboxId;
  Integer FLoopCount = 0;
  bool FDone = false;
  bool FRestart = false;
  bool FRowModeSet = false;
  // The list a cell band's result table stands in (its FParas points into that table's cells).
  TKDNLogParas *FBaseParas = nullptr;

 private:
  void CopyPara(TKDNLogPara *ASrc, TKDNLogParas *ADest, bool AInCell);
  TKDNCharRun *OutputField(TKDNReportField *AField, TKDNCharRun *ARun, TKDNLogPara *&APara);
  void CreateReportTextCRLF(TKDNLogPara *&APara, const TKDNCharRun *AFormat, const String &AText);
  void CreateReportGraphic(TKDNReportField *AField, TKDNLogPara *APara, bool AWrapRight);
  void CreateReportBarcode(TKDNReportFieldBarcode *AField, TKDNLogPara *APara);
  TKDNCharRun *CreateImageFromList(TKDNLogPara *APara, TKDNCharRun *ARun, TKDNReportField *AField);
  void CreateReportTable(TKDNTable *ASrc, TKDNTable *ADest);
  void FillCell(TKDNTableCell *ASrc, TKDNTableCell *ADest);
};

// One template table that holds row or cell bands.
class TKDNReportTable : public TObject {
 public:
  explicit TKDNReportTable(TKDNErrorManager *AErrors) : FErrors(AErrors) {}
  void Clear();
  void DoCells();
  void InitTable(TKDNTable *ATable);
  TKDNLogParas *CopyCells(TKDNTableCell *ASrcCell);
  Integer RowCount() const;
  Integer ColCount() const { return FSrcCol2 - FSrcCol1 + 1; }

  TKDNErrorManager *FErrors;
  bool FLoopInit = false;
  TKDNTable *FSrcTable = nullptr;
  TKDNTableRow *FSrcRow1 = nullptr, *FSrcRow2 = nullptr;
  Integer FSrcCol1 = -1, FSrcCol2 = -1;
  TKDNTable *FDestTable = nullptr;
  TKDNTableRow *FDestRow = nullptr;
  std::vector<TKDNTableCell *> FBandCells;
  std::vector<TKDNTableCell *> FTextCells;
};

// ---- The component

class TKDNReport : public TComponent {
 public:
  explicit TKDNReport(TComponent *AOwner);
  ~TKDNReport() override;

  void Clear();
  // The template's file is named in the report's messages, and the result is never saved over it.
  void LoadFromFile(const String &AFilename);
  void LoadFromStream(TStream *AStream);
  // The file the template was loaded from; empty for a template from a stream or built in code.
  const String &TemplateFile() const { return FTemplateFile; }
  // Scans the template document (loaded, or filled by the program) into bands and fields.
  void CreateTemplate();
  // Fills the result document; raises "Can not create report, there are errors: " followed by
  // their texts when the template scan recorded errors. What the template names and the data
  // lacks (a dataset, a field, a name in a formula) is recorded as a warning in Errors() while
  // the report is filled: a program checks Errors() after the run.
  void CreateReport();

  bool CheckParameter(const String &AName, const String &AValue) const;
  bool CheckParameterBool(const String &AName, const String &AValue, bool &AResult);
  bool CheckParameterInt(const String &AName, const String &AValue, Integer &AResult);
  bool CheckParameterSize(const String &AName, const String &AValue, double &AResult);
  bool GetParam(String &AText, String &AKey, String &AValue);
  void FmlaUserFunction(const String &AName, TPruvUserFuncData *AData);
  double ClientHeight() const;
  // Lays the document out on the measuring device, a page of its main section at a time.
  void Paginate(TKDNLogDocEditor *ADoc);

  TQuorvelCore *DOCX() const { return FDOCX.get(); }
  TQuorvelCore *Template() const { return FTemplate.get(); }
  // Where a band stands, for messages: "band \"items\"", with " of template \"FILE\"" when the
  // template was loaded from a file.
  String BandContext(const String &ABandName) const;
  TKDNLogDocEditor *Doc() const { return FDoc; }
  TKDNErrorManager *Errors() const;
  TKDNReportBandList *Bands() const { return FBands.get(); }
  TKDNReportBandList *MainBands() const { return FMainBands.get(); }
  TKDNStringDictionaryLC *Alias() const { return FAlias.get(); }
  TKDNReportFmlaManager *FmlaManager() const { return FFmlaManager.get(); }
  TKDNReportVDataSets *UserDataSets() const { return FUserDataSets.get(); }
  TKDNReportDataStack *DataStack() const { return FDataStack.get(); }
  TKDNReportData *Data() const { return FData.get(); }

  TDataSet *DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet *AValue);
  bool PageBreaks() const { return FOptPageBreaks; }
  void SetOptPageBreaks(bool AValue) { FOptPageBreaks = AValue; }
  TImageList *ImageList() const { return FImageList; }
  void SetImageList(TImageList *AValue) { FImageList = AValue; }
  void SetOnUserFunction(TUserFunctionEvent AValue) { FFuncEvent = std::move(AValue); }
  void SetOnBeforePrintBand(TKDNBandPrintEvent AValue) { FBeforePrintBand = std::move(AValue); }
  void SetOnAfterPrintBand(TKDNBandEvent AValue) { FAfterPrintBand = std::move(AValue); }
  void SetOnUserDataSet(TKDNUserDataSetEvent AValue) { FUserDSEvent = std::move(AValue); }

  // The run's state, read by bands and fields.
  std::unique_ptr<TKDNGDI> FGDI;
  std::unique_ptr<TQuorvelCore> FDOCX;
  std::unique_ptr<TQuorvelCore> FTemplate;
  String FTemplateFile;
  std::unique_ptr<TKDNFieldNameSplitter> FFldSplitter;
  std::unique_ptr<TKDNStringDictionaryLC> FAlias;
  std::unique_ptr<TKDNReportData> FData;
  std::unique_ptr<TKDNReportDataStack> FDataStack;
  std::unique_ptr<TKDNReportBandList> FMainBands;
  std::unique_ptr<TKDNReportBandList> FSubPages;
  std::unique_ptr<TKDNReportBandList> FSubReports;
  std::unique_ptr<TKDNReportBandList> FRptHdrBands;
  std::unique_ptr<TKDNReportBandList> FRptFtrBands;
  std::unique_ptr<TKDNReportBandList> FPgHdrBands;
  std::unique_ptr<TKDNReportBandList> FPgFtrBands;
  std::unique_ptr<TKDNReportBandList> FBands;
  TKDNObjectList<TKDNReportTable> FRptTables;
  TKDNLogDocEditor *FDoc = nullptr;
  TDataSet *FDataSet = nullptr;
  std::unique_ptr<TKDNReportVDataSets> FUserDataSets;
  Integer FBookmarkId = 0;
  TKDNReportBand *FCurrBand = nullptr;
  TDataSet *FCurrBandDS = nullptr;
  TKDNLogPara *FCurrPara = nullptr;
  bool FRestart = false;
  std::unique_ptr<TKDNReportAggregateList> FUsedAggs;
  std::unique_ptr<THashedStringList> FUnknownSymbols;
  bool FOptPageBreaks = false;
  std::unique_ptr<TKDNReportFmlaManager> FFmlaManager;
  TUserFunctionEvent FFuncEvent;
  TKDNBandPrintEvent FBeforePrintBand;
  TKDNBandEvent FAfterPrintBand;
  TKDNUserDataSetEvent FUserDSEvent;
  TImageList *FImageList = nullptr;
  std::vector<std::unique_ptr<TKDNFieldSelectionImpl>> FGarbage;

  void LoadTemplate(TStream *AStream, const String &AFilename);
  // The scan (used by the band key lines and the field scan).
  void DoTemplateBand(TKDNReportBand *ABand, const std::vector<String> &ALines);
  void DoTemplateParas(TKDNLogParas *AParas, Integer AFirst, Integer ALast, TKDNTableCell *ACell,
                       TKDNReportBandContainer *AContainer);
  void DoTemplateTable(TKDNTable *ATable, TKDNReportBandContainer *AContainer);
  void DoTemplateCharRuns(TKDNLogPara *APara, Integer AFirst, Integer ALast, TKDNTableCell *ACell,
                          TKDNReportBandContainer *AContainer);
  void DoTemplateField(TKDNCharRun *ARun, const String &AName, const String &AInstr, TKDNLogPara *APara,
                       TKDNTableCell *ACell, TKDNReportBandContainer *AContainer);
  void DoTemplateFloating(TKDNLogPara *APara, TKDNReportBandContainer *AContainer);
  void DoTemplateTextBox(TKDNLogPara *APara, TKDNCharRun *ARun, TKDNReportBandContainer *AContainer,
                         TKDNGraphicRotate *AShape);
  void DoRowBandCells();
  void DoBandHierarchy();
  void DoBandParent(TKDNReportBand *ABand);
  void DoInitiate();
  void DoPostProcess();
  // Warning 3516 for a name, once until the next Clear.
  void UnknownSymbol(const String &AName);
  TKDNReportData *CurrData() const { return FDataStack->TOS(); }
  void ExecuteBandFunction(const String &AName, TPruvUserFuncData *AData, bool ALoop);
};

}  // namespace kdn
