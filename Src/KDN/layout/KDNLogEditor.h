#pragma once
// The document object. TKDNLogDocument holds the body and the per-document stores and settings;
// TKDNLogDocEditor adds pages, caret, selections, find and replace, header and footer sets, the
// sub-editors of text boxes and notes, tracked changes and observers. There is no separate document
// class: the editor is the document. A main document owns its stores; a sub-document (header,
// footer, text box, footnote or endnote body) is created with its parent and shares them, so one
// style sheet, picture store and bookmark list serve the whole document.
// Also the header and footer sets (TKDNHeadersFooters) and the text-box sub-editors' list.
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>

#include "foundation/KDNDefs.h"
#include "layout/KDNCommands.h"
#include "model/KDNLogParaItem.h"
#include "rtl/ObjectList.h"
#include "rtl/Types.h"

namespace kdn {

class TKDNErrorManager;
class TKDNLogParas;
class TKDNLogPara;
class TKDNLogPos;
class TKDNLogSelection;
class TKDNSEP;
class TKDNDOP;
class TKDNCHP;
class TKDNPAP;
class TKDNCHPX;
class TKDNPAPX;
class TKDNRootData;
class TKDNHyperlinks;
class TKDNNumberings;
class TKDNStyles;
class TKDNBookmarks;
class TKDNPermissions;
class TKDNComments;
class TKDNPictures;
class TKDNShapeTypes;
class TKDNCharRun;
class TKDNGraphicObj;
class TKDNGrTextBox;
class TKDNRevision;
class TKDNRevisionData;
class TKDNDocumentProperties;
class TKDNFootnotesList;
class TKDNPhyPages;
class TKDNPhyPage;
class TKDNLogPhyPosition;
class TKDNCaretLogPhyPosition;
class TKDNSelections;
class TKDNFindReplaceText;
class TKDNObservers;
class TKDNHeadersFooters;
class TKDNLogDocEditor;
class TKDNLogDocEditors;
class TStream;
class TKDNTable;
class TKDNTableCell;
class TKDNBookmark;
class TKDNGraphicPicture;

enum TKDNLogDocType : uint8_t;
enum TKDNRevisionType : uint8_t;
enum TKDNCharRunChange : uint8_t;
enum TKDNNumberingStyleExType : uint8_t;
enum TKDNChpId : uint8_t;

enum TKDNPhyPosType : uint8_t { apstNone, apstTopRow, apstBottomRow, apstPageUp, apstPageDown };

// OnDeleteText passes the selections about to go, OnInsertText a position at the start of the
// new text, OnUpdateUI the editor.
using TKDNDocNotifyEvent = std::function<void(TObject *Sender)>;
// Asks the front end for the position a window or page move lands on.
using TKDNPhyPosEvent = std::function<void(TKDNPhyPages *APages, TKDNPhyPosType APosType, TKDNLogPhyPosition *APos)>;
// Lets the application make the number text of a list paragraph.
using TKDNNumberingEvent =
    std::function<void(TObject *Sender, TKDNNumberingStyleExType AStyle, Integer ALevel, String &AText)>;

// The scratch record of the editor's format queries (CmdFormatValue): the first run met and its
// value, and whether every run met so far had that value.
class TKDNIterateCharRunData : public TObject {
 public:
  TKDNIterateCharRunData() = default;
  // A new query: forgets the first run and the answer.
  void SetPropId(TKDNChpId Value);

  TKDNCharRun *FCR = nullptr;  // not owned
  TKDNChpId FPropId{};
  bool FVBool = false;
  double FVFloat = 0;
  Integer FVInteger = 0;
  String FVString;
  TKDNRevisionData *FRevision = nullptr;  // not used by the queries
  bool FResult = false;
};

// ---------------------------------------------------------------------------------------------
// TKDNLogDocument
// ---------------------------------------------------------------------------------------------

class TKDNLogDocument : public TKDNLogParaIterator {
 public:
  TKDNLogDocument(TKDNErrorManager *AErrors, TKDNLogDocument *AParentDoc);
  ~TKDNLogDocument() override;
  TKDNLogDocument(const TKDNLogDocument &) = delete;
  TKDNLogDocument &operator=(const TKDNLogDocument &) = delete;

  // ---- the navigation slots: the body is the container of its top-level paragraphs
  TKDNLogPara *FirstPara() override;
  TKDNLogPara *LastPara() override;
  TKDNLogPara *NextPara(TKDNLogParaItem *APara) override;
  TKDNLogPara *PrevPara(TKDNLogParaItem *APara) override;
  TKDNLogPara *NextRow(TKDNLogParaItem *APara) override;
  TKDNLogPara *PrevRow(TKDNLogParaItem *APara) override;
  TKDNTableCell *NextCell() override { return nullptr; }
  TKDNTableCell *PrevCell() override { return nullptr; }
  TKDNTableCell *NextCellDown() override { return nullptr; }
  TKDNTableCell *NextCellUp() override { return nullptr; }
  TKDNTableCell *NextCellLeft() override { return nullptr; }
  TKDNTableCell *NextCellRight() override { return nullptr; }
  virtual void SetDirty(bool Value);
  // Empties the body and, for a main document, the stores.
  virtual void Clear();

  // Recomputes the text of the body's simple fields (only DATE changes here).
  void UpdateFields();
  // The client width of the master section in points.
  double Width() const;

  TKDNLogDocument *ParentDoc() const { return FParentDoc; }
  const String &Name() const { return FName; }
  void SetName(const String &AValue) { FName = AValue; }
  TKDNErrorManager *Errors() const { return FErrors; }
  TKDNLogParas *Paras() const { return FLogParas.get(); }
  TKDNSEP *SEP() const { return FSEP; }
  TKDNDOP *DOP() const { return FDOP; }
  bool Dirty() const { return FDirty; }
  TKDNRootData *ParaManager() const { return FParaManager; }
  TKDNHyperlinks *Hyperlinks() const { return FHyperlinks; }
  TKDNNumberings *Numberings() const { return FNumberings; }
  TKDNStyles *Styles() const { return FStyles; }
  TKDNBookmarks *Bookmarks() const { return FBookmarks; }
  TKDNPermissions *Permissions() const { return FPermissions; }
  TKDNComments *Comments() const { return FComments; }
  TKDNPictures *Pictures() const { return FPictures; }
  TKDNShapeTypes *ShapeTypes() const { return FShapeTypes; }

  TKDNCHP *GetMasterCHP() const;
  TKDNPAP *GetMasterPAP() const;
  TKDNCHPX *GetTempCHPX() const;
  TKDNPAPX *GetTempPAPX() const;
  TKDNCHP *MasterCHP() const { return GetMasterCHP(); }
  TKDNPAP *MasterPAP() const { return GetMasterPAP(); }
  TKDNCHPX *TempCHPX() const { return GetTempCHPX(); }
  TKDNPAPX *TempPAPX() const { return GetTempPAPX(); }

  // ---- plain text
  String GetPlainText() const;
  void SetPlainText(const String &AText);
  String GetFileText() const;
  void SetFileText(const String &AText);
  // The file text in the system code page.
  RawByteString GetFileTextAnsi() const;
  void SetFileTextAnsi(const RawByteString &AText);
  String PlainText() const { return GetPlainText(); }
  String FileText() const { return GetFileText(); }
  RawByteString FileTextAnsi() const { return GetFileTextAnsi(); }

  // The parts the readers and writers reach directly.
  TKDNLogDocument *FParentDoc = nullptr;
  String FName;
  TKDNErrorManager *FErrors = nullptr;
  std::unique_ptr<TKDNLogParas> FLogParas;
  TKDNSEP *FSEP = nullptr;
  TKDNDOP *FDOP = nullptr;
  bool FDirty = false;
  TKDNRootData *FParaManager = nullptr;
  TKDNHyperlinks *FHyperlinks = nullptr;
  TKDNNumberings *FNumberings = nullptr;
  TKDNStyles *FStyles = nullptr;
  TKDNBookmarks *FBookmarks = nullptr;
  TKDNPermissions *FPermissions = nullptr;
  TKDNComments *FComments = nullptr;
  TKDNPictures *FPictures = nullptr;
  TKDNShapeTypes *FShapeTypes = nullptr;

 protected:
  // Frees the body, then (a main document) the stores, paragraphs always first: runs give up
  // their uses of pictures, hyperlinks and bookmarks when freed.
  void FreeDocumentParts();
  // Before the paragraphs of a main document and its sub-documents are freed or cleared together:
  // the marked ranges their marker runs free leave the stores in one pass instead of each
  // searching its store as it goes.
  void ReleaseMarkedRanges();

 private:
  struct TOwnedStores;
  std::unique_ptr<TOwnedStores> FOwned;  // the stores of a main document; nil in sub-documents
};

// ---------------------------------------------------------------------------------------------
// TKDNLogDocEditor
// ---------------------------------------------------------------------------------------------

class TKDNLogDocEditor : public TKDNLogDocument {
 public:
  TKDNLogDocEditor(TKDNLogDocType AType, TKDNErrorManager *AErrors, TKDNLogDocEditor *AParentDoc);
  ~TKDNLogDocEditor() override;

  // Only a main editor holds text boxes; a sub-document raises "Document can not have sub docs".
  void DoAddTextBox(TKDNLogPara *AOwnerPara, TKDNGrTextBox *AGrTextBox, TKDNGrTextBox *ASource) override;
  void SetDirty(bool Value) override;
  void Clear() override;
  virtual void SetRepaint(bool Value);
  virtual void RepaintNow() { SetRepaint(true); }
  virtual void EndUpdate();
  void BeginUpdate();

  void NewDoc();
  void SetEmpty();
  bool IsEmpty() const;
  // A new text-box sub-editor for the box anchored at AOwnerPara.
  TKDNLogDocEditor *AddTextBox(TKDNLogPara *AOwnerPara, TKDNGrTextBox *AGrTextBox);

  double PixelsToPointsX(double APixels) const;
  double PixelsToPointsY(double APixels) const;
  TKDNPhyPage *GetPage() const;
  TKDNPhyPage *GetCaretPage() const;
  String GetWatermark();
  void SetWatermark(const String &Value);

  // ---- copying between editors
  void Assign(TKDNLogDocEditor *ADoc, bool AAssignText);
  void AssignProps(TKDNLogDocEditor *ADoc);
  void Append(TKDNLogDocEditor *ADoc);
  void AppendProps(TKDNLogDocEditor *ADoc);
  void AssignBookmarks(TKDNLogDocEditor *ADoc, Integer AIndex);

  // A new revision record by the editor's author; the caller owns it.
  std::unique_ptr<TKDNRevisionData> MakeRevision(TKDNRevisionType AType);
  // The paragraph list's change event: a change at a boundary run of an observed range ends it.
  void ParaChange(TKDNLogPara *APara, TKDNCharRun *ACharRun, TKDNCharRunChange AChange);

  // ---- the command engine: Command dispatches by family; commands outside the families the
  // engine carries out are ignored. No undo.
  void Command(TKDNCommand ACmd);
  void Command(TKDNCommand ACmd, const String &AString);
  void Command(TKDNCommand ACmd, const char16_t *AString) { Command(ACmd, String(AString)); }
  void Command(TKDNCommand ACmd, TKDNLogPos *ALogPos);
  void Command(TKDNCommand ACmd, TKDNLogSelection *ASelection);
  void Command(TKDNCommand ACmd, Integer AVal);
  void Command(TKDNCommand ACmd, Integer AVal1, Integer AVal2);
  void Command(TKDNCommand ACmd, double AVal);
  void Command(TKDNCommand ACmd, TObject *AObject);
  template <typename T>
  requires std::is_base_of_v<TObject, T>
  void Command(TKDNCommand ACmd, T *AObject) { Command(ACmd, static_cast<TObject *>(AObject)); }
  void Command(TKDNCommand ACmd, const String &AString, TKDNLogPos *ALogPos);
  // No silent conversions between bool, integer and pointer arguments.
  template <typename T>
  void Command(TKDNCommand, T) = delete;
  void CmdMove(TKDNCommand ACmd);
  void CmdMove(TKDNCommand ACmd, Integer AValue);
  void CmdMove(TKDNCommand ACmd, TKDNLogPos *APos);
  void CmdMove(TKDNCommand ACmd, const String &AValue);
  void CmdSelect(TKDNCommand ACmd);
  void CmdSelect(TKDNCommand ACmd, TKDNLogPos *APos);
  void CmdSelect(TKDNCommand ACmd, TKDNLogSelection *ASelection);
  void CmdSelect(TKDNCommand ACmd, const String &AValue);
  void CmdControl(TKDNCommand ACmd);
  void CmdDelete(TKDNCommand ACmd);
  void CmdDelete(TKDNCommand ACmd, TKDNLogSelection *ASelection);
  // kdcInsertAtCaret: the text replaces the selection and the caret goes after it; the picture
  // commands take a file name and return the new graphic (nil for text).
  TKDNGraphicObj *CmdInsert(TKDNCommand ACmd, const String &AText);
  TKDNGraphicObj *CmdInsert(TKDNCommand ACmd, const char16_t *AText) { return CmdInsert(ACmd, String(AText)); }
  // The ...AtPos commands: the caret moves to APos first.
  TKDNGraphicObj *CmdInsert(TKDNCommand ACmd, const String &AText, TKDNLogPos *APos);
  // Text box, horizontal line, footnote and endnote at the caret.
  void CmdInsert(TKDNCommand ACmd);
  // A picture from a stream, or a bitmap canvas inserted as it is.
  void CmdInsert(TKDNCommand ACmd, TObject *AObject);
  template <typename T>
  requires std::is_base_of_v<TObject, T>
  void CmdInsert(TKDNCommand ACmd, T *AObject) { CmdInsert(ACmd, static_cast<TObject *>(AObject)); }
  template <typename T>
  void CmdInsert(TKDNCommand, T) = delete;
  // kdcInsertTableAtCaret: AA columns and AB rows, style "TableGrid", the caret in the first cell.
  void CmdInsert(TKDNCommand ACmd, Integer AA, Integer AB);
  void CmdFindReplace(TKDNCommand ACmd, const String &AText);
  // Formatting acts on the first selection (a word at the caret when it is empty).
  void CmdFormat(TKDNCommand ACmd);
  void CmdFormat(TKDNCommand ACmd, double AValue);
  void CmdFormat(TKDNCommand ACmd, Integer AValue);
  void CmdFormat(TKDNCommand ACmd, const String &AValue);
  void CmdFormat(TKDNCommand ACmd, const char16_t *AValue) { CmdFormat(ACmd, String(AValue)); }
  // kdcFormatParaBulletNumbering: a numbering level (TKDNNumbering) becomes the list of the first
  // selection's paragraphs; other objects change nothing.
  void CmdFormat(TKDNCommand ACmd, TObject *AValue);
  // ACHPX over LPP1 up to the character before LPP2, across the body's paragraphs.
  void FormatRange(TKDNCHPX *ACHPX, TKDNLogPos *LPP1, TKDNLogPos *LPP2);
  // Table commands on the caret's table (or ACell's); column widths and row heights in points.
  void CmdTable(TKDNCommand ACmd);
  void CmdTable(TKDNCommand ACmd, TKDNTableCell *ACell);
  void CmdTable(TKDNCommand ACmd, Integer AIndex, double AValue);
  // Graphic commands act on the selected graphic; nothing without one.
  void CmdGraphic(TKDNCommand ACmd);
  void CmdGraphic(TKDNCommand ACmd, bool AValue);
  void CmdGraphic(TKDNCommand ACmd, Integer AValue);
  void CmdGraphic(TKDNCommand ACmd, double AValue);
  void CmdGraphic(TKDNCommand ACmd, double AOffsetX, double AOffsetY);
  template <typename T>
  void CmdGraphic(TKDNCommand, T) = delete;
  // Page setup of the master section and the table-outline switch.
  void CmdSetting(TKDNCommand ACmd, double AValue);
  void CmdSetting(TKDNCommand ACmd, bool AValue);
  template <typename T>
  void CmdSetting(TKDNCommand, T) = delete;
  double CmdSettingValFloat(TKDNCommand ACmd);
  bool CmdSettingValBool(TKDNCommand ACmd);
  // Tracking, stepping through, accepting and rejecting tracked changes.
  void CmdRevision(TKDNCommand ACmd);
  void CmdRevision(TKDNCommand ACmd, bool AValue);
  template <typename T>
  void CmdRevision(TKDNCommand, T) = delete;

  // ---- the programming interface: appends act at the end of the body and leave the caret
  TKDNLogPara *AppendPara();
  TKDNLogPara *AppendPara(const String &AText);
  void AppendPlainText(const String &AText);
  void AppendFormattedText(const String &AText);
  TKDNBookmark *AppendBookmark(const String &AName);
  TKDNBookmark *AppendBookmark(const String &AName, const String &AText);
  // A note at the end of the last paragraph; returns its empty note paragraph.
  TKDNLogPara *AppendFootnote();
  TKDNLogPara *AppendEndnote();
  // RTF and HTML through the registered readers (a clear error when none is registered).
  void AppendRichText(TStream *AStream);
  void AppendRichText(const String &AFilename);
  void AppendHTMLText(TStream *AStream);
  void AppendHTMLText(const String &AFilename);
  // Paragraphs appended afterwards join a bullet list, a decimal list, or no list.
  void BeginBullet();
  void BeginNumbering();
  void EndBulletNumbering();
  void ChangeNumberingLevel(Integer ALevel);
  TKDNLogPara *GetOrAddLastPara();
  // ---- the UI family: act at the caret (or append and move it), as typing would
  void AppendParaUI();
  void AppendTextUI(const String &AText);
  void AppendTabUI();
  TKDNGraphicPicture *AppendPictureUI(const String &AFilename);
  void AppendGraphicUI(TKDNGraphicObj *AGraphic);
  TKDNTable *AppendTableUI(Integer ACols, Integer ARows);
  void InsertTextUI(const String &S, bool InCRLeft);
  void InsertTabUI();
  void InsertLineBreakUI();
  void InsertPageBreakUI();
  void InsertParaUI(const String &S);
  // ---- bookmarks, lookup, format queries
  TKDNBookmark *InsertBookmark(TKDNLogSelection *ASelection, const String &AName);
  TKDNBookmark *InsertBookmark(TKDNLogPos *ALogPos, const String &AName);
  TKDNBookmark *InsertBookmark(TKDNLogPos *ALogPos, const String &AName, const String &AText);
  // The first table, depth first in document order, whose caption is ACaption; nil when none.
  TKDNTable *FindTable(const String &ACaption);
  // True when the selection (or the caret) has one value; AValue is the first run's value.
  bool CmdFormatValue(TKDNCommand ACmd, bool &AValue);
  bool CmdFormatValue(TKDNCommand ACmd, double &AValue);
  bool CmdFormatValue(TKDNCommand ACmd, Integer &AValue);
  bool CmdFormatValue(TKDNCommand ACmd, String &AValue);
  // A new footnote (endnote) reference at the position, its note kept in document order; returns
  // the note paragraph.
  TKDNLogPara *InsertNote(TKDNLogPos *APos, bool AEndnote);
  void UpdateSelection(TKDNCommand ADirection);
  void ClearSelection();
  bool TestRestriction(TKDNCommand ACmd);

  // ---- properties
  TKDNLogDocType Type_() const { return FType; }
  Integer SubDocType() const { return FSubDocType; }
  void SetSubDocType(Integer AValue) { FSubDocType = AValue; }
  bool Repaint() const { return FRepaint; }
  TKDNPhyPage *Page() const { return GetPage(); }
  TKDNPhyPage *CaretPage() const { return GetCaretPage(); }
  TKDNPhyPages *Pages() const { return FPages.get(); }
  TKDNCaretLogPhyPosition *CaretPos() const { return FCaretPos.get(); }
  TKDNLogPos *DebugPos() const { return FDebugPos.get(); }
  TKDNSelections *Selections() const { return FSelections.get(); }
  TKDNFindReplaceText *FindReplace() const { return FFindReplace.get(); }
  TKDNGrTextBox *TextBox() const { return FTextBox; }
  TKDNHeadersFooters *Headers() const { return FHeaders.get(); }
  TKDNHeadersFooters *Footers() const { return FFooters.get(); }
  TKDNLogDocEditors *TextBoxes() const { return FTextBoxes.get(); }
  TKDNLogDocEditor *Footnotes() const { return FFootnotes.get(); }
  TKDNLogDocEditor *Endnotes() const { return FEndnotes.get(); }
  TKDNFootnotesList *FootnotesList() const { return FFootnotesList.get(); }
  TKDNFootnotesList *EndnotesList() const { return FEndnotesList.get(); }
  TKDNLogPara *OwnerPara() const { return FOwnerPara; }
  TKDNRevision *Revision() const { return FRevision.get(); }
  TKDNObservers *Observers() const { return FObservers.get(); }
  TKDNLogSelection *Restriction() const { return FRestriction.get(); }
  bool Restricted() const { return FRestricted; }
  void SetRestricted(bool AValue) { FRestricted = AValue; }
  TKDNDocumentProperties *DocumentProps() const { return FDocumentProps.get(); }
  bool Focused() const { return FFocused; }
  void SetFocused(bool AValue) { FFocused = AValue; }
  const String &_RId() const { return FRId; }
  void Set_RId(const String &AValue) { FRId = AValue; }
  const String &Author() const { return FAuthor; }
  void SetAuthor(const String &AValue) { FAuthor = AValue; }
  const String &Initials() const { return FInitials; }
  void SetInitials(const String &AValue) { FInitials = AValue; }
  TKDNSysOptDistUnit Units() const { return FUnits; }
  void SetUnits(TKDNSysOptDistUnit AValue) { FUnits = AValue; }
  TKDNIterateCharRunData *IterateCRData() const { return FIterateCRData.get(); }
  TKDNCommand CurrDeleteCmd() const { return FCurrDeleteCmd; }
  String Watermark() { return GetWatermark(); }

  const TKDNDocNotifyEvent &OnDeleteText() const { return FDelTextEvent; }
  void SetOnDeleteText(TKDNDocNotifyEvent AValue) { FDelTextEvent = std::move(AValue); }
  const TKDNDocNotifyEvent &OnInsertText() const { return FInsTextEvent; }
  void SetOnInsertText(TKDNDocNotifyEvent AValue) { FInsTextEvent = std::move(AValue); }
  const TKDNPhyPosEvent &OnPhyPos() const { return FPhyPosEvent; }
  void SetOnPhyPos(TKDNPhyPosEvent AValue) { FPhyPosEvent = std::move(AValue); }
  const TKDNDocNotifyEvent &OnUpdateUI() const { return FUpdateUIEvent; }
  void SetOnUpdateUI(TKDNDocNotifyEvent AValue) { FUpdateUIEvent = std::move(AValue); }
  const TKDNNumberingEvent &OnNumbering() const { return FEvNumbering; }
  void SetOnNumbering(TKDNNumberingEvent AValue) { FEvNumbering = std::move(AValue); }

  // The parts the readers, writers and layout reach directly.
  TKDNLogDocType FType;
  Integer FSubDocType = 0;
  std::unique_ptr<TKDNPhyPages> FPages;
  std::unique_ptr<TKDNCaretLogPhyPosition> FCaretPos;
  std::unique_ptr<TKDNLogPos> FDebugPos;
  std::unique_ptr<TKDNSelections> FSelections;
  bool FRepaint = true;
  std::unique_ptr<TKDNFindReplaceText> FFindReplace;
  TKDNGrTextBox *FTextBox = nullptr;
  std::unique_ptr<TKDNHeadersFooters> FHeaders;
  std::unique_ptr<TKDNHeadersFooters> FFooters;
  std::unique_ptr<TKDNLogDocEditors> FTextBoxes;
  std::unique_ptr<TKDNLogDocEditor> FFootnotes;
  std::unique_ptr<TKDNLogDocEditor> FEndnotes;
  std::unique_ptr<TKDNFootnotesList> FFootnotesList;
  std::unique_ptr<TKDNFootnotesList> FEndnotesList;
  TKDNLogPara *FOwnerPara = nullptr;
  std::unique_ptr<TKDNRevision> FRevision;
  std::unique_ptr<TKDNObservers> FObservers;
  std::unique_ptr<TKDNLogSelection> FRestriction;
  bool FRestricted = false;
  std::unique_ptr<TKDNDocumentProperties> FDocumentProps;
  TKDNDocNotifyEvent FDelTextEvent;
  TKDNDocNotifyEvent FInsTextEvent;
  TKDNPhyPosEvent FPhyPosEvent;
  TKDNDocNotifyEvent FUpdateUIEvent;
  TKDNNumberingEvent FEvNumbering;
  bool FFocused = false;
  String FRId;
  String FAuthor;
  String FInitials;
  TKDNSysOptDistUnit FUnits = asoduPoints;
  std::unique_ptr<TKDNIterateCharRunData> FIterateCRData;
  TKDNCommand FCurrDeleteCmd = kdcNone;

 private:
  // Every new CHPX and PAPX gets a format-change record while changes are tracked.
  void HookFormatRevisions();
  void MoveCurrent();
  void DoMoveCaret(TKDNCommand ACmd);
  // The caret move of ACmd carried out on APos (the caret itself or a scratch copy).
  void MoveByCommand(TKDNLogPhyPosition *APos, TKDNCommand ACmd);
  void NewPara();
  void DeleteSelection();
  // The range of a character format: the first selection, or the caret's word when it is empty.
  bool FormatRangeOf(TKDNLogPos *APos1, TKDNLogPos *APos2);
  void SetChpxFloat(Integer AId, double AValue);
  void SetChpxInteger(Integer AId, Integer AValue);
  // Gives an empty body a paragraph and brings the caret to the end of the document.
  void BeforeAppend();
  // The graphic a graphic command acts on; nil when none is selected.
  TKDNGraphicObj *CommandGraphic();
  // Selects the tracked change the revision manager iterates to (ADirection: +1 next, -1
  // previous, 0 whatever remains after an accept or reject).
  void SelectRevision(Integer ADirection);
};

// ---------------------------------------------------------------------------------------------
// Header and footer sets, text-box sub-editors
// ---------------------------------------------------------------------------------------------

// The default, first-page and even-page header (or footer) of a main document.
class TKDNHeadersFooters : public TObject {
 public:
  TKDNHeadersFooters(TKDNLogDocEditor *AParent, TKDNLogDocType AType);
  ~TKDNHeadersFooters() override;

  // Each creates its slot on first use (one empty paragraph) and returns it.
  TKDNLogDocEditor *AddDefault() { return AddSlot(FDefault, 1); }
  TKDNLogDocEditor *AddFirst() { return AddSlot(FFirst, 2); }
  TKDNLogDocEditor *AddEven() { return AddSlot(FEven, 3); }
  void DeleteDefault() { FDefault.reset(); }
  void DeleteFirst() { FFirst.reset(); }
  void DeleteEven() { FEven.reset(); }
  // Frees all three and zeroes the pixel heights.
  void Clear();
  // Copies the slots AHdrsFtrs has; the others stay as they are.
  void Assign(TKDNHeadersFooters *AHdrsFtrs);

  TKDNLogDocEditor *Parent() const { return FParent; }
  TKDNLogDocType Type_() const { return FType; }
  TKDNLogDocEditor *Default_() const { return FDefault.get(); }
  TKDNLogDocEditor *First() const { return FFirst.get(); }
  TKDNLogDocEditor *Even() const { return FEven.get(); }
  double PixHeightDef() const { return FPixHeightDef; }
  void SetPixHeightDef(double AValue) { FPixHeightDef = AValue; }
  double PixHeightFirst() const { return FPixHeightFirst; }
  void SetPixHeightFirst(double AValue) { FPixHeightFirst = AValue; }
  double PixHeightEven() const { return FPixHeightEven; }
  void SetPixHeightEven(double AValue) { FPixHeightEven = AValue; }

  TKDNLogDocEditor *FParent = nullptr;
  TKDNLogDocType FType;
  std::unique_ptr<TKDNLogDocEditor> FDefault;
  std::unique_ptr<TKDNLogDocEditor> FFirst;
  std::unique_ptr<TKDNLogDocEditor> FEven;
  double FPixHeightDef = 0;
  double FPixHeightFirst = 0;
  double FPixHeightEven = 0;

 private:
  TKDNLogDocEditor *AddSlot(std::unique_ptr<TKDNLogDocEditor> &ASlot, Integer ASubDocType);
};

// The text-box sub-editors of a main editor (owned).
class TKDNLogDocEditors : public TKDNObjectList<TKDNLogDocEditor> {
 public:
  // The owner is accepted and not kept.
  explicit TKDNLogDocEditors(TObject *AOwner = nullptr);
  ~TKDNLogDocEditors() override;

  using TKDNObjectList<TKDNLogDocEditor>::Add;
  using TKDNObjectList<TKDNLogDocEditor>::Delete;
  // Frees the sub-editor; nothing when it is not listed.
  void Delete(TKDNLogDocEditor *ADoc);
  TKDNLogDocEditor *GetItems(int Index) const { return Items(Index); }
};

// The sub-editor holding the text of a shape's text box. Raises "Graphic is not Shape" for any
// other graphic and "Shape has no Text Box" for a shape without one.
TKDNLogDocEditor *GetTextboxEditor(TKDNGraphicObj *AGraphic);

}  // namespace kdn
