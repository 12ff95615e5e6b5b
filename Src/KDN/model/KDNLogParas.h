#pragma once
// The paragraph list (the body of a document, of a table cell, of a header, footer, note or text
// box, or detached content) and the small classes around it: a walker over a whole list, a run
// cursor across paragraphs, a paragraph's frame properties and search state, and typed lists.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/KDNDefs.h"
#include "model/KDNCharRun.h"
#include "model/KDNFields.h"
#include "model/KDNLogParaItem.h"
#include "model/KDNModelStore.h"
#include "rtl/ObjectList.h"
#include "rtl/Sets.h"
#include "rtl/Types.h"

namespace kdn {

class TStringList;
class TKDNRootData;
class TKDNDOP;
class TKDNPAP;
class TKDNCHPX;
class TKDNPAPX;
class TKDNTabStop;
class TKDNTabStops;
class TKDNNumberings;
class TKDNCharRun;
class TKDNCharRuns;
class TKDNCharRunLinked;
class TKDNRevisionData;
class TKDNLogSelection;
class TKDNGraphicObj;
class TKDNGraphicShape;

enum TKDNNumberingStyleType : uint8_t;
enum TKDNBulletListStyle : uint8_t;
enum TKDNChpId : uint8_t;
enum TKDNCharRunChange : uint8_t;

using TNotifyEvent = std::function<void(TObject *Sender)>;
using TKDNFloatResEvent = std::function<double()>;
// Fired with a paragraph whose layout must be redone.
using TKDNLogParaEvent = std::function<void(TKDNLogPara *APara)>;
// Fired when a run of one of the list's paragraphs reports a change.
using TKDNLogParaChangeEvent =
    std::function<void(TKDNLogPara *APara, TKDNCharRun *ACharRun, TKDNCharRunChange AChange)>;

// A paragraph's own search takes the find options of KDNDefs.h; only matching case matters there.
// The names below are the ones paragraph search code uses for them.
using TKDNFindTextOptions = TSet<TKDNFindTextOption>;
inline constexpr TKDNFindTextOption aftoMatchCase = kdtoMatchCase;
inline constexpr TKDNFindTextOption aftoWholeWordsOnly = kdtoWholeWords;
inline constexpr TKDNFindTextOption aftoWildcards = kdtoWildcards;

// ---------------------------------------------------------------------------------------------
// The paragraph list
// ---------------------------------------------------------------------------------------------

// An item's plain text: a paragraph's, or a table's (rows separated by CR LF, the cells of a row
// by TAB), where the table's own GetPlainText raises.
String KDNItemPlainText(TKDNLogParaItem *AItem);

// The ordered, owning list of paragraphs and tables. Keeps every item's index current (deferred
// between BeginUpdate and EndUpdate), answers first/last/next/previous paragraph, and carries the
// operations that span several items.
class TKDNLogParas : public TKDNIndexObjectList {
 public:
  KDN_MODEL_STORED
  TKDNLogParas(TKDNLogParaIterator *AIterator, TKDNRootData *AParaManager);
  TKDNLogParas(TKDNLogParaIterator *AIterator, TKDNRootData *AParaManager, TKDNTableCell *ACell);
  ~TKDNLogParas() override;

  // ---- items and navigation ----
  TKDNLogParaItem *GetItems(int AIndex) const;
  TKDNLogParaItem *Items(int AIndex) const { return GetItems(AIndex); }
  TKDNLogParaItem *operator[](int AIndex) const { return GetItems(AIndex); }
  // Raise "Para item is not para" / "Para item is not table" for the other kind.
  TKDNLogPara *GetParas(int AIndex) const;
  TKDNTable *GetTables(int AIndex) const;
  bool Empty() const { return Count() == 0; }
  TKDNLogParaItem *_First() const;
  TKDNLogParaItem *_Last() const;
  // First and last paragraph, descending into a leading or trailing table; nil when empty.
  TKDNLogPara *First() const;
  TKDNLogPara *Last() const;
  TKDNLogPara *_FirstPara() const;
  TKDNLogPara *_LastPara() const;
  TKDNLogPara *Next(TKDNLogParaItem *APara) const;
  TKDNLogPara *Prev(int AIndex) const;
  TKDNLogPara *Prev(TKDNLogParaItem *APara) const;
  TKDNLogPara *ParaAtIndex(int AIndex) const;
  TKDNLogPos *GetFirstPos();
  TKDNLogPos *GetLastPos();
  TKDNLogPos *FirstPos() { return GetFirstPos(); }
  TKDNLogPos *LastPos() { return GetLastPos(); }
  // Number of cells enclosing the list, computed by climbing (0 at top level).
  Integer Level() const;
  TKDNLogParas *RootParas();
  Integer TextLength() const;
  bool HasText() const;
  double PixHeight() const;
  double PixWidth() const;
  double PaginatedPixWidth() const;
  double SpaceBefore() const;
  // Whether a section that one of the paragraphs ends asks for a title page.
  bool SectionsAskForTitlePages() const;
  double SpaceAfter() const;

  // ---- properties ----
  TKDNTableCell *Cell() const { return FCell; }
  TKDNLogParaIterator *Iterator() const { return FIterator; }
  void SetIterator(TKDNLogParaIterator *AValue) { FIterator = AValue; }
  TKDNNumberingStyleType AutoNumbering() const { return FAutoNumbering; }
  void SetAutoNumbering(TKDNNumberingStyleType AValue) { FAutoNumbering = AValue; }
  Integer NumberingLevel() const { return FNumberingLevel; }
  void SetNumberingLevel(Integer AValue) { FNumberingLevel = AValue; }
  TKDNBulletListStyle BulletStyle() const { return FBulletStyle; }
  void SetBulletStyle(TKDNBulletListStyle AValue) { FBulletStyle = AValue; }
  TKDNRootData *RootData() const { return FRootManager; }
  TKDNDOP *GetFDOP() const;
  TKDNDOP *DOP() const { return GetFDOP(); }
  TKDNPAP *GetMasterPAP() const;
  TKDNPAP *MasterPAP() const { return GetMasterPAP(); }
  Integer GetPPIX() const;
  Integer GetPPIY() const;
  void SetPPIX(Integer AValue);
  void SetPPIY(Integer AValue);
  Integer PPIX() const { return GetPPIX(); }
  Integer PPIY() const { return GetPPIY(); }
  bool GetInheritCHPX() const;
  void SetInheritCHPX(bool AValue);
  bool InheritCHPX() const { return GetInheritCHPX(); }
  // The document's run-deletion handler, kept in the root data and shared by all its lists.
  TNotifyEvent GetDeleteCREvent() const;
  void SetDeleteCREvent(const TNotifyEvent &AValue);
  TNotifyEvent OnDeleteCR() const { return GetDeleteCREvent(); }
  // A scratch stop for the layout, made when first asked for.
  TKDNTabStop *TempTab() const;
  // Scratch of layout: the tab stops in force of the paragraph last asked, merged from its lists
  // (Key: each list and its stamp), so that the tabs of one paragraph merge its stops once.
  struct TTabsInForce {
    std::vector<std::pair<const TKDNTabStops *, uint64_t>> Key;
    std::vector<TKDNTabStop *> Stops;
  };
  TTabsInForce &TabsInForce() const;
  const TKDNLogParaEvent &OnDirtyPara() const { return FDirtyParaEvent; }
  void SetOnDirtyPara(TKDNLogParaEvent AValue) { FDirtyParaEvent = std::move(AValue); }
  const TKDNFloatResEvent &OnParentWidth() const { return FWidthEvent; }
  void SetOnParentWidth(TKDNFloatResEvent AValue) { FWidthEvent = std::move(AValue); }
  const TKDNLogParaChangeEvent &OnParaChange() const { return FParaChangeEvent; }
  void SetOnParaChange(TKDNLogParaChangeEvent AValue) { FParaChangeEvent = std::move(AValue); }

  // ---- adding paragraphs and tables ----
  TKDNLogPara *AppendPara();
  TKDNLogPara *AppendPara(const String &AText);
  TKDNLogPara *AppendPara(TKDNPAPX *APAPX);
  TKDNLogPara *Insert(int AIndex);
  TKDNLogPara *_Add();
  TKDNLogPara *_Add(std::unique_ptr<TKDNLogPara> Para);
  TKDNLogPara *_Add(TKDNPAPX *APAPX);
  TKDNLogPara *_Insert(int AIndex, TKDNLogPara *AInheritFrom, const String &AText);
  TKDNLogPara *_Insert(int AIndex, TKDNCharRuns *ARuns);
  void AppendStrings(TStringList *AStrings);
  TKDNLogPara *AddBullet(TKDNNumberings *ANumberings, TKDNPAPX *APAPX, Integer ALevel);
  TKDNLogPara *AddTOCItem(const String &AStyle, const String &AText);
  TKDNLogPara *AddTOCReference(TKDNLogPara *ATOCPara, const String &AStyle, const String &AText);
  TKDNTable *AddTable();
  // Nil unless 1 <= ACols <= 63 and 1 <= ARows <= 32767.
  TKDNTable *AddTable(Integer ACols, Integer ARows);
  TKDNTable *InsertTable(int AIndex);
  TKDNTable *InsertTableAtPos(TKDNLogPos *APos);
  void Append(TKDNLogParas *AParas);
  void Assign(TKDNLogParas *AParas, bool AAssignText);
  void Insert(int AIndex, TKDNLogParas *AParas);
  void SnatchParas(TKDNLogParas *AParas);

  // ---- whole-list text ----
  String GetPlainText() const;
  String GetFileText() const;
  String PlainText() const { return GetPlainText(); }
  String FileText() const { return GetFileText(); }
  void SetPlainText(const String &AText);
  void SetFileText(const String &AText);
  void SetStrings(TStringList *AStrings);
  void GetStrings(TStringList *AStrings) const;
  void SetEmpty();
  void SetEmptyKeepStyles();

  // ---- editing across items ----
  void DeleteText(TKDNLogPos *AFirstPos, TKDNLogPos *ALastPos, TKDNRevisionData *ARevision);
  void DeleteText(TKDNLogSelection *ASelection, TKDNRevisionData *ARevision);
  TKDNLogPara *SplitAtPos(TKDNLogPos *APos);
  void MergeNext(int Index);
  void InsertPageBreak(TKDNLogPos *APos);
  void Insert(TKDNLogPos *ALogPos, TKDNTable *ATable);
  void Insert(TKDNLogPos *ALogPos, TKDNLogParas *AParas);
  void Clone(TKDNLogParas *AParas, TKDNLogPos *ALogPos1, TKDNLogPos *ALogPos2);

  // ---- formatting across items ----
  void FormatAll(TKDNCHPX *ACHPX);
  void FormatRange(TKDNCHPX *ACHPX, TKDNLogPos *APos1, TKDNLogPos *APos2);
  void FormatRangeUncond(TKDNCHPX *ACHPX, TKDNLogPos *APos1, TKDNLogPos *APos2);
  void ToggleFormat(TKDNChpId Id, TKDNLogPos *APos1, TKDNLogPos *APos2);
  void ApplyParaFormat(TKDNPAPX *APAPX, TKDNLogPara *APara1, TKDNLogPara *APara2);
  void ApplyPreviousStyle(TKDNPAPX *ANewPAPX, TKDNPAPX *APrevPAPX);
  void ApplyRevision(TKDNRevisionData *ARevision);

  // ---- maintenance ----
  void Validate();
  void CombineCharRuns();
  void CombineCharRuns(int AIndex1, int AIndex2);
  void CompactCHPXPAPX();
  void ClearRows();
  void ClearMisspelled();
  void ClearSelectedTables();
  void MakeDirty(TKDNLogPara *APara1, TKDNLogPara *APara2);
  void BeginUpdate() { SetUpdating(true); }
  void EndUpdate() { SetUpdating(false); }
  // Fires the dirty-paragraph event when a handler is set.
  void DoDirtyPara(TKDNLogPara *APara);

  // ---- search ----
  bool FindGraphic(TKDNGraphicObj *AGraphic, TKDNLogPos *ALP);
  bool FindMarker(int AStartIndex, Integer AId, TKDNLogPara *&APara, TKDNCharRun *&ACharRun);
  TKDNGraphicShape *FindWatermark();

  // Numbers a new paragraph from its neighbour while automatic numbering is on (or strips the
  // neighbour's numbering when it is off).
  void DoNumbering(TKDNLogPara *APara, TKDNLogPara *APrevPara);

 protected:
  // Every deletion passes through here: a deleted paragraph's section record moves on to the
  // paragraph that takes its place (not in the paragraph's destructor).
  void Notify(TKDNIndexObject *AObject, TKDNListNotification AAction, int AIndex) override;
  // A paragraph for this list and its container, not yet added; inherits from its neighbour.
  std::unique_ptr<TKDNLogPara> CreatePara(int AIndex);

 private:
  void Init();
  std::unique_ptr<TKDNLogPara> NewPara();
  // The list takes the item over; returns it.
  template <class T>
  T *AddItem(std::unique_ptr<T> AItem);
  template <class T>
  T *InsertItem(int AIndex, std::unique_ptr<T> AItem);
  void CopyItems(TKDNLogParas *AParas, bool AAssignText);

  TKDNLogParaIterator *FIterator = nullptr;
  TKDNTableCell *FCell = nullptr;
  TKDNRootData *FRootManager = nullptr;
  TKDNNumberingStyleType FAutoNumbering{};
  Integer FNumberingLevel = 0;
  TKDNBulletListStyle FBulletStyle{};
  TKDNLogParaEvent FDirtyParaEvent;
  TKDNFloatResEvent FWidthEvent;
  std::unique_ptr<TKDNLogPos> FFirstPos;
  std::unique_ptr<TKDNLogPos> FLastPos;
  mutable std::unique_ptr<TKDNTabStop> FTempTab;
  mutable std::unique_ptr<TTabsInForce> FTabsInForce;
  TKDNLogParaChangeEvent FParaChangeEvent;
};

// ---------------------------------------------------------------------------------------------
// Walkers
// ---------------------------------------------------------------------------------------------

// Visits a list in order: a paragraph, then its runs; a table, then per row and cell the cell
// followed by the walk of the cell's list.
class TKDNLogParasIterator : public TObject {
 public:
  void Iterate(TKDNLogParas *AParas);

  const TNotifyEvent &OnPara() const { return FParaEvent; }
  void SetOnPara(TNotifyEvent AValue) { FParaEvent = std::move(AValue); }
  const TNotifyEvent &OnTable() const { return FTableEvent; }
  void SetOnTable(TNotifyEvent AValue) { FTableEvent = std::move(AValue); }
  const TNotifyEvent &OnCell() const { return FCellEvent; }
  void SetOnCell(TNotifyEvent AValue) { FCellEvent = std::move(AValue); }
  const TNotifyEvent &OnCharRun() const { return FCharRunEvent; }
  void SetOnCharRun(TNotifyEvent AValue) { FCharRunEvent = std::move(AValue); }

 private:
  TNotifyEvent FParaEvent;
  TNotifyEvent FTableEvent;
  TNotifyEvent FCellEvent;
  TNotifyEvent FCharRunEvent;
};

// A run-by-run cursor that crosses paragraphs through their container.
class TKDNCharRunIterator : public TObject {
 public:
  explicit TKDNCharRunIterator(TKDNLogParas *AParas);

  void BeginIterate();
  void BeginIterate(TKDNLogPara *APara, TKDNCharRun *ACR);
  // Whether there is a current run afterwards; not called again after false.
  bool IterateNext();
  bool IteratePrev();

  TKDNCharRun *CharRun() const { return FCurrCharRun; }
  TKDNLogPara *Para() const { return FCurrPara; }
  bool ParaChanged() const { return FParaChanged; }

 private:
  TKDNLogParas *FParas = nullptr;
  TKDNLogPara *FCurrPara = nullptr;
  TKDNCharRun *FCurrCharRun = nullptr;
  bool FParaChanged = false;
};

// ---------------------------------------------------------------------------------------------
// Field ranges
// ---------------------------------------------------------------------------------------------

// The stretch of text of a bookmark, comment, permission or complex field: from its begin marker to
// its end marker (no end marker for a collapsed range).
class TKDNFieldSelectionImpl : public TKDNFieldSelection {
 public:
  TKDNFieldSelectionImpl() = default;

  String GetPlainText() override;
  void SetPlainText(const String &AText) override;
  bool IsRange() override;
  bool SamePara() override;

  TKDNCharRunLinked *FirstRun() const { return FFirstRun; }
  void SetFirstRun(TKDNCharRunLinked *AValue) { FFirstRun = AValue; }
  TKDNLogPara *FirstPara() const { return FFirstPara; }
  void SetFirstPara(TKDNLogPara *AValue) { FFirstPara = AValue; }
  TKDNCharRunLinked *LastRun() const { return FLastRun; }
  void SetLastRun(TKDNCharRunLinked *AValue) { FLastRun = AValue; }
  TKDNLogPara *LastPara() const { return FLastPara; }
  void SetLastPara(TKDNLogPara *AValue) { FLastPara = AValue; }

  // Readers and writers reach the ends directly.
  TKDNCharRunLinked *FFirstRun = nullptr;
  TKDNLogPara *FFirstPara = nullptr;
  TKDNCharRunLinked *FLastRun = nullptr;
  TKDNLogPara *FLastPara = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Notes
// ---------------------------------------------------------------------------------------------

// A footnote or endnote of the notes list: the paragraphs from StartPara to EndPara hold its text,
// starting at the paragraph that holds its own note mark. The range is valid after CalcLimits.
class TKDNFootnoteItem : public TKDNFootnoteBaseItem {
 public:
  TKDNFootnoteItem() = default;

  String GetPlainText() override;
  // The note's text is edited through its paragraphs; this does nothing.
  void SetPlainText(const String &AText) override;
  // Sets the note paragraph and makes it the whole range.
  void SetFNotePara(TKDNLogPara *Value);
  void CalcLimits();
  double Height();

  TKDNLogPara *FNotePara() const { return FFNotePara; }
  TKDNLogPara *StartPara() const { return FStartPara; }
  void SetStartPara(TKDNLogPara *AValue) { FStartPara = AValue; }
  TKDNLogPara *EndPara() const { return FEndPara; }
  void SetEndPara(TKDNLogPara *AValue) { FEndPara = AValue; }

  TKDNLogPara *FFNotePara = nullptr;
  TKDNLogPara *FStartPara = nullptr;
  TKDNLogPara *FEndPara = nullptr;
};

// The owning list of a document's notes of one kind.
class TKDNFootnotesList : public TKDNObjectList<TKDNFootnoteItem> {
 public:
  TKDNFootnotesList() = default;

  TKDNFootnoteItem *Add();
  TKDNFootnoteItem *Add(TKDNFootnoteItem *AFootnote);
  TKDNFootnoteItem *Insert(int AIndex);
  // The first note with the file id; nil when none.
  TKDNFootnoteItem *FindByFileId(Integer AFileId) const;
  TKDNFootnoteItem *GetItems(int Index) const { return Items(Index); }
  TKDNFootnoteItem *First() const { return Count() ? Items(0) : nullptr; }
  TKDNFootnoteItem *Last() const { return Count() ? Items(Count() - 1) : nullptr; }
  TKDNLogPara *FirstPara() const;
  TKDNLogPara *LastPara() const;
  // Sets every note's index to its place and its shown number (notes with their own mark not
  // counted).
  void Reindex();
  TKDNFootnoteItem *LastAdded() const { return FLastAdded; }

 private:
  TKDNFootnoteItem *FLastAdded = nullptr;
};

// Notes listed by something that does not own them (a page lists the notes it shows); the
// document's note list owns them.
class TKDNFootnotesView {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TKDNFootnoteItem *Items(int AIndex) const {
    if (AIndex < 0 || AIndex >= Count()) RaiseListIndexError(AIndex);
    return FItems[static_cast<size_t>(AIndex)];
  }
  TKDNFootnoteItem *GetItems(int AIndex) const { return Items(AIndex); }
  void Add(TKDNFootnoteItem *ANote) { FItems.push_back(ANote); }
  int IndexOf(const TKDNFootnoteItem *ANote) const {
    for (size_t i = 0; i < FItems.size(); ++i)
      if (FItems[i] == ANote) return static_cast<int>(i);
    return -1;
  }
  void Clear() { FItems.clear(); }

 private:
  std::vector<TKDNFootnoteItem *> FItems;
};

// ---------------------------------------------------------------------------------------------
// Paragraph frame and search state
// ---------------------------------------------------------------------------------------------

// Frame properties of a paragraph as importers read them and writers write them back.
class TKDNParaFrame : public TObject {
 public:
  // The value of a frame property that is not set.
  static constexpr Integer KDN_FRAME_UNSET = 0x7FFFFFFF;

  TKDNParaFrame() = default;

  Integer DropCap() const { return FDropCap; }
  void SetDropCap(Integer AValue) { FDropCap = AValue; }
  Integer Lines() const { return FLines; }
  void SetLines(Integer AValue) { FLines = AValue; }
  Integer W() const { return FW; }
  void SetW(Integer AValue) { FW = AValue; }
  Integer H() const { return FH; }
  void SetH(Integer AValue) { FH = AValue; }
  Integer VSpace() const { return FVSpace; }
  void SetVSpace(Integer AValue) { FVSpace = AValue; }
  Integer HSpace() const { return FHSpace; }
  void SetHSpace(Integer AValue) { FHSpace = AValue; }
  Integer Wrap() const { return FWrap; }
  void SetWrap(Integer AValue) { FWrap = AValue; }
  Integer HAnchor() const { return FHAnchor; }
  void SetHAnchor(Integer AValue) { FHAnchor = AValue; }
  Integer VAnchor() const { return FVAnchor; }
  void SetVAnchor(Integer AValue) { FVAnchor = AValue; }
  Integer X() const { return FX; }
  void SetX(Integer AValue) { FX = AValue; }
  Integer XAlign() const { return FXAlign; }
  void SetXAlign(Integer AValue) { FXAlign = AValue; }
  Integer Y() const { return FY; }
  void SetY(Integer AValue) { FY = AValue; }
  Integer YAlign() const { return FYAlign; }
  void SetYAlign(Integer AValue) { FYAlign = AValue; }
  Integer HRule() const { return FHRule; }
  void SetHRule(Integer AValue) { FHRule = AValue; }
  Integer AnchorLock() const { return FAnchorLock; }
  void SetAnchorLock(Integer AValue) { FAnchorLock = AValue; }

  // Importers and writers reach the values directly.
  Integer FDropCap = 0;
  Integer FLines = KDN_FRAME_UNSET;
  Integer FW = KDN_FRAME_UNSET;
  Integer FH = KDN_FRAME_UNSET;
  Integer FVSpace = KDN_FRAME_UNSET;
  Integer FHSpace = KDN_FRAME_UNSET;
  Integer FWrap = 0;
  Integer FHAnchor = 0;
  Integer FVAnchor = 0;
  Integer FX = KDN_FRAME_UNSET;
  Integer FXAlign = 0;
  Integer FY = KDN_FRAME_UNSET;
  Integer FYAlign = 0;
  Integer FHRule = 0;
  Integer FAnchorLock = 0;
};

// The state of a search in one paragraph.
class KDNLogParaFindData : public TObject {
 public:
  explicit KDNLogParaFindData(TKDNLogPara *APara) : FPara(APara) {}

  void BeginFind(const String &AText, Integer ACharPos, TKDNFindTextOptions AOptions);
  // ACharPos: 1-based place of the match, 0 when there is none.
  bool FindNext(Integer &ACharPos);
  void EndFind();
  // Re-reads the searched text after the paragraph changed.
  void InvalidateScrText();

  const String &FindText() const { return FFindText; }
  const String &FindSrcText() const { return FFindSrcText; }
  Integer FindCharPos() const { return FFindCharPos; }
  TKDNFindTextOptions FindOptions() const { return FFindOptions; }

 private:
  void ApplyCase();

  TKDNLogPara *FPara = nullptr;
  String FFindText;
  String FFindSrcText;
  Integer FFindCharPos = 0;
  TKDNFindTextOptions FFindOptions;
};

// ---------------------------------------------------------------------------------------------
// Small typed lists
// ---------------------------------------------------------------------------------------------

// Paragraph items gathered from elsewhere; does not own them.
class TKDNLogParaList : public TObject {
 public:
  TKDNLogParaList() = default;
  int Add(TKDNLogParaItem *AItem);
  TKDNLogParaItem *GetItems(int Index) const;
  TKDNLogParaItem *Items(int Index) const { return GetItems(Index); }
  TKDNLogParaItem *operator[](int Index) const { return GetItems(Index); }
  int Count() const { return static_cast<int>(FItems.size()); }
  void Clear() { FItems.clear(); }

 private:
  std::vector<TKDNLogParaItem *> FItems;
};

}  // namespace kdn
