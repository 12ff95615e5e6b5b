#pragma once
// One paragraph of the document tree: an ordered list of character runs with its paragraph
// properties, an optional section-break record, floating graphic objects, frame properties,
// search state and the layout rows that pagination fills. Also the paragraph's formatting, list,
// tab, word and search operations (KDNLogParaFormat.cpp).
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/KDNDefs.h"
#include "model/KDNLogParaItem.h"
#include "rtl/Types.h"

namespace kdn {

class TStream;
class TStringList;
class TKDNRootData;
class TKDNCharRun;
class TKDNCharRuns;
class TKDNCharRunLinked;
class TKDNCharRunFootnote;
class TKDNCharRunHyperlink;
class TKDNSEP;
class TKDNTabStop;
class TKDNTabStops;
class TKDNParaData;
class TKDNPhyRows;
class TKDNGraphicObj;
class TKDNGraphicObjList;
class TKDNGraphicPicture;
class TKDNGraphicShape;
class TKDNPicture;
class TKDNHyperlink;
class TKDNBookmark;
class TKDNComment;
class TKDNPermission;
class TKDNPermissions;
class TKDNComplexField;
class TKDNRevisionData;
class TKDNNumbering;
class TKDNParaFrame;
class KDNLogParaFindData;
class TKDNLogSelection;

enum TKDNCharRunChange : uint8_t;
enum TKDNCharRunBreakType : uint8_t;
enum TKDNSEPType : uint8_t;
enum TKDNGrObjHorizAlignmentType : uint8_t;
enum TKDNNumberingStyleType : uint8_t;
enum TKDNMultilevelListStyle : uint8_t;

using TKDNFindTextOptions = TSet<TKDNFindTextOption>;

class TKDNLogPara;
// Fired with a paragraph whose layout may have changed.
using TKDNLogParaEvent = std::function<void(TKDNLogPara *APara)>;
// Fired when a run of a paragraph changes (for example is deleted).
using TKDNLogParaChangeEvent =
    std::function<void(TKDNLogPara *APara, TKDNCharRun *ACharRun, TKDNCharRunChange AChange)>;

// Appending passes this position to the insert operations.
inline constexpr Integer KDN_PARA_APPEND_POS = 0x7FFFFFFF;

class TKDNLogPara : public TKDNLogParaItem {
 public:
  TKDNLogPara(TKDNLogParas *AOwner, TKDNLogParaIterator *AIterator);
  ~TKDNLogPara() override;

  // --- copying and lifecycle
  void Clear();
  void ClearText();
  void SetPlainText(const String &S);
  void ClearRows() override;
  void ClearSEP();
  void Assign(TKDNLogPara *APara, bool AAssignText);
  TKDNLogParaItem *Clone(TKDNLogParas *AParas) override;
  TKDNLogParaItem *Clone(TKDNLogParas *AParas, TKDNLogPos *ALogPos1, TKDNLogPos *ALogPos2) override;
  TKDNLogParaType Type_() const override { return alptPara; }

  // --- queries
  Integer Count() const;
  TKDNCharRun *GetItems(Integer I) const;
  TKDNCharRun *Items(Integer I) const { return GetItems(I); }
  TKDNCharRun *CRFirst() const;
  TKDNCharRun *CRLast() const;
  TKDNCHPX *LastCHPX() const;
  Integer EndOfParaPos() override;
  // Every 1-based position the paragraph's functions and a position in it (TKDNLogPos, so every
  // selection) take is checked here: the position it stands for (KDN_PARA_APPEND_POS: the end),
  // or "Invalid char pos" when outside 1 .. Len() + 1.
  Integer CheckedTextPos(Integer ACP);
  Integer Len();
  Integer TextLength();
  String GetText();
  String Text() { return GetText(); }
  String GetPlainText() override;
  String PlainText() { return GetPlainText(); }
  // The paragraph as a line of a text file: its list label, text, tabs, note marks and breaks.
  String GetFileText() override;
  // Appends the file text to AText, in room asked of the memory budget first: a paragraph may
  // hold hundreds of megabytes, which a save then copies no more than once.
  void AppendFileText(String &AText);
  String ListLabelText() const;
  String FileText() { return GetFileText(); }
  String AsPlainText(Integer ACharPos1, Integer ACharPos2);
  String AsPlainTextLeft(Integer ACharPos);
  String AsPlainTextRight(Integer ACharPos);
  Char GetChar(Integer P);
  Char CharAtPos(Integer CP);
  TKDNCHPX *CHPXAtPos(Integer CP);
  bool Empty() const;
  bool IsZeroLength() const;
  bool HasText() const;
  bool HasPageBreak() const;
  TKDNTableCell *Cell() const;
  Integer RootIndex() const;
  double PixHeight() override;
  double PixWidth() override;
  TKDNTabStops *GetTabStops() const;
  TKDNTabStops *TabStops() const { return GetTabStops(); }

  // --- properties
  TKDNPAPX *PAPX() const { return FPAPX.get(); }
  TKDNSEP *SEP() const { return FSEP.get(); }
  // Made when layout first asks for them: a paragraph that is only read and written has none.
  TKDNPhyRows *Rows() const;
  TKDNCharRuns *Runs() const { return FCharRuns.get(); }
  bool Pilcrow() const { return FPilcrow; }
  void SetPilcrow(bool AValue) { FPilcrow = AValue; }
  TKDNGraphicObjList *Graphics() const { return FGraphics.get(); }
  TKDNLogParaIterator *Iterator() const { return FIterator; }
  void SetIterator(TKDNLogParaIterator *AValue) { FIterator = AValue; }
  TKDNParaFrame *Frame() const { return FFrame.get(); }
  const String &Name() const;
  void SetName(const String &AValue);
  const String &NumbText() const;
  void SetNumbText(const String &AValue);
  // The tracked change of the paragraph mark (an inserted or deleted mark); nullptr when none.
  TKDNRevisionData *MarkRevision() const;
  // Adopts ARevision; nullptr clears it.
  void SetMarkRevision(std::unique_ptr<TKDNRevisionData> ARevision);
  // Hands the mark's tracked change over (nullptr when none); the paragraph keeps none.
  std::unique_ptr<TKDNRevisionData> TakeMarkRevision();
  KDNLogParaFindData *FindData() const { return FFind.get(); }
  TKDNCHPX *TempCHPX() const { return GetTempCHPX(); }
  TKDNPAPX *TempPAPX() const { return GetTempPAPX(); }

  // --- navigation through the container
  TKDNLogPara *First();
  TKDNLogPara *Last();
  TKDNLogPara *Next();
  TKDNLogPara *Prev();
  TKDNLogPara *NextRow();
  TKDNLogPara *PrevRow();
  TKDNLogPara *NextInParas();
  TKDNLogPara *PrevInParas();
  TKDNLogPara *Prevpara();
  bool NextIsTable();

  // --- appending
  void AppendPlainText(TKDNCHPX *ACHPX, const String &AText);
  void AppendPlainText(const String &AText);
  TKDNCharRun *AppendTextUncond(TKDNCHPX *ACHPX, const String &S);
  void AppendTab(Integer ACount = 1);
  TKDNCharRun *AppendBreak(TKDNCharRunBreakType ABreakType);
  void AppendCharRun(std::unique_ptr<TKDNCharRun> ACR);
  void Append(TKDNLogPara *Para);
  void Append(TKDNCharRuns *ARuns);
  void AppendFormattedText(TKDNCHPX *ACHPX, const String &AText);
  void AppendFormattedText(const String &AText);
  TKDNCharRun *AppendField(TKDNCHPX *ACHPX, const String &AText, const String &AInstr);
  TKDNCharRun *AppendField(const String &AText, const String &AInstr);
  TKDNCharRun *AppendComplexField(const String &AText, const String &ACode);
  TKDNBookmark *AppendBookmark(const String &AName);
  // Takes the name: a reader that holds it already hands it over rather than holding it twice.
  TKDNBookmark *AppendBookmark(String &&AName);
  TKDNBookmark *AppendBookmark(const String &AName, const String &AText);
  TKDNComment *AppendComment(TKDNCHPX *ACHPX, const String &AAuthor, const String &AText);
  TKDNComment *AppendComment(const String &AAuthor, const String &AText);
  TKDNComment *AppendComment(TKDNCHPX *ACHPX, const String &AAuthor, TStringList *AStrings);
  TKDNComment *AppendComment(const String &AAuthor, TStringList *AStrings);
  // An editing permission range with that id begun at the paragraph's end, listed in AStore; its
  // marker owns it. EndPermission ends it (also in a later paragraph).
  TKDNPermission *AppendPermission(TKDNPermissions *AStore, const String &AId);
  TKDNComplexField *AppendFormFieldCheckBox(TKDNCHPX *ACHPX, const String &AName, bool ADefault);
  TKDNComplexField *AppendFormFieldCheckBox(const String &AName, bool ADefault);
  TKDNComplexField *AppendFormFieldComboBox(TKDNCHPX *ACHPX, const String &AName, TStringList *AValues,
                                            Integer ADefault);
  TKDNComplexField *AppendFormFieldComboBox(TKDNCHPX *ACHPX, const String &AName, const String &AValues,
                                            Integer ADefault);
  TKDNComplexField *AppendFormFieldComboBox(const String &AName, TStringList *AValues, Integer ADefault);
  TKDNComplexField *AppendFormFieldComboBox(const String &AName, const String &AValues, Integer ADefault);
  TKDNComplexField *AppendFormFieldText(TKDNCHPX *ACHPX, const String &AName, Integer AMaxLength,
                                        const String &ADefault);
  TKDNComplexField *AppendFormFieldText(const String &AName, Integer AMaxLength, const String &ADefault);
  TKDNCharRunHyperlink *AppendHyperlink(TKDNCHPX *ACHPX, const String &AAddress, const String &AText);
  TKDNCharRunHyperlink *AppendHyperlink(const String &AAddress, const String &AText);
  TKDNCharRunHyperlink *AppendHyperlink(TKDNCHPX *ACHPX, TKDNHyperlink *AHyperlink, const String &AText);
  TKDNCharRunHyperlink *AppendHyperlink(TKDNHyperlink *AHyperlink, const String &AText);
  TKDNCharRun *AppendPicture(const String &AFilename);
  TKDNCharRun *AppendPicture(TStream *AStream, TKDNPictureType APictType);
  TKDNGraphicPicture *AppendPicture(TKDNPicture *APicture);
  TKDNGraphicObj *AppendGraphic(TKDNGraphicObj *AGraphic);
  TKDNGraphicObj *_AppendHorizontalLine(TKDNGrObjHorizAlignmentType AAlign, double AHeight);
  TKDNGraphicObj *AppendHorizontalLine(TKDNGrObjHorizAlignmentType AAlign, double AHeight);
  TKDNGraphicShape *AppendTextBox();
  TKDNCharRun *BeginTOC(const String &AText, const String &ACode);
  TKDNCharRun *EndTOC();

  // --- inserting at a 1-based position
  void InsertText(const String &S, Integer ACP, bool InCRLeft = false);
  void InsertPlainText(Integer ACharPos, const String &AText);
  void InsertFileText(Integer ACharPos, const String &AText);
  void InsertFormattedText(TKDNCHPX *ACHPX, Integer ACharPos, const String &AText);
  void InsertFormattedText(Integer ACharPos, const String &AText);
  TKDNCharRun *InsertTab(Integer ACharPos);
  TKDNCharRun *InsertBreak(TKDNCharRunBreakType ABreakType, Integer ACharPos);
  TKDNCharRun *InsertCharRun(Integer ACP);
  TKDNCharRun *InsertCharRun(Integer ACP, std::unique_ptr<TKDNCharRun> ACR);
  void InsertCharRuns(Integer ACP, TKDNCharRuns *ARuns);
  void Insert(Integer ADestCharPos, TKDNLogPara *ASrcPara, Integer ASrcCharPos1, Integer ASrcCharPos2);
  void Insert(Integer ADestCharPos, TKDNLogSelection *ASelection);
  TKDNCharRun *InsertField(TKDNCHPX *ACHPX, Integer ACP, const String &AText, const String &AInstr);
  TKDNBookmark *InsertBookmark(Integer ACharPos, const String &AName);
  TKDNBookmark *InsertBookmark(Integer ACharPos, const String &AName, const String &AText);
  TKDNBookmark *InsertBookmark(Integer ACharPos1, Integer ACharPos2, const String &AName);
  TKDNComplexField *InsertFormFieldCheckBox(Integer ACharPos, const String &AName, bool ADefault);
  TKDNComplexField *InsertFormFieldComboBox(Integer ACharPos, const String &AName, TStringList *AValues,
                                            Integer ADefault);
  TKDNComplexField *InsertFormFieldComboBox(Integer ACharPos, const String &AName, const String &AValues,
                                            Integer ADefault);
  TKDNComplexField *InsertFormFieldText(Integer ACharPos, const String &AName, Integer AMaxLength,
                                        const String &ADefault);
  TKDNCharRunHyperlink *InsertHyperlink(TKDNCHPX *ACHPX, const String &AAddress, const String &AText, Integer ACharPos);
  TKDNCharRunHyperlink *InsertHyperlink(const String &AAddress, const String &AText, Integer ACharPos);
  TKDNCharRunHyperlink *InsertHyperlink(TKDNCHPX *ACHPX, TKDNHyperlink *AHyperlink, const String &AText,
                                        Integer ACharPos);
  TKDNCharRunHyperlink *InsertHyperlink(TKDNHyperlink *AHyperlink, const String &AText, Integer ACharPos);
  // Gives the run of linked text the document's character style "Hyperlink" when the style sheet
  // has one (merged into a style the run already names).
  void UseHyperlinkStyle(TKDNCharRun *ACR);
  TKDNCharRunFootnote *InsertFootnote(Integer ACharPos);
  TKDNCharRunFootnote *InsertFootnoteRef(Integer ACharPos);
  TKDNGraphicPicture *InsertPicture(TKDNPicture *APicture, Integer ACharPos);
  TKDNGraphicPicture *InsertPicture(TStream *AStream, TKDNPictureType APictType, Integer ACP);
  TKDNGraphicPicture *InsertPicture(const String &AFilename, Integer ACharPos);
  TKDNGraphicObj *InsertGraphic(TKDNGraphicObj *AGraphic, Integer ACharPos, bool AFullWidth = false);
  TKDNGraphicObj *InsertHorizontalLine(Integer ACharPos, TKDNGrObjHorizAlignmentType AAlign, double AHeight);
  TKDNGraphicShape *InsertTextBox(Integer ACharPos);
  TKDNCharRun *MakeInsertionPoint(Integer ACP, bool AReturnLeftPart);
  TKDNCharRun *SplitAndInsertCR(TKDNCharRun *CR, Integer CP1, Integer CP2);

  // --- deleting
  void DeleteText(Integer ACharPos1, Integer ACharPos2, TKDNRevisionData *ARevision = nullptr);
  void DeleteTextToEnd(Integer ACharPos);

  // --- floating objects
  // Adopts AGraphic; returns it (nil for nil).
  TKDNGraphicObj *AddGraphic(std::unique_ptr<TKDNGraphicObj> AGraphic);
  // Places AGraphic after the paragraph's text so far, as readers meet it: a character of the line
  // when it wraps in line (answers its run), else a floating object anchored before the character
  // that follows (answers nullptr).
  TKDNCharRun *PlaceGraphicAtEnd(std::unique_ptr<TKDNGraphicObj> AGraphic);
  TKDNGraphicPicture *AddPicture(TKDNPicture *APicture, bool ALeft);
  TKDNGraphicPicture *AddPicture(const String &AFilename, bool ALeft);
  TKDNGraphicPicture *AddPicture(const String &AFilename);
  TKDNGraphicShape *AddTextBox();
  // Takes AGraphic out and hands it over; nil when the paragraph does not hold it.
  [[nodiscard]] std::unique_ptr<TKDNGraphicObj> SnatchGraphic(TKDNGraphicObj *AGraphic);

  // --- other records
  TKDNPAPX *AddPAPX();
  TKDNSEP *AddSEP(TKDNSEP *AMasterSEP, TKDNSEP *ASEP, TKDNSEPType AType);
  // Hands the section record over to the caller (the list moves it when the paragraph goes).
  TKDNSEP *ExtractSEP();
  void AddTabStops();
  void RemoveTabStops();
  TKDNParaFrame *AddFrame();

  // --- end markers of ranges that span paragraphs
  void EndBookmark(TKDNBookmark *ABookmark);
  void EndComment(TKDNComment *AComment);
  void EndPermission(TKDNPermission *APermission);

  // --- event handlers wired into the run list
  void DirtyCharRun(TObject *Sender);
  void CharRunChange(TKDNCharRun *ARun, TKDNCharRunChange AChange);
  void DoInheritCHPX(TKDNCharRun *ACR);

  // --- character formatting
  void FormatAll(TKDNCHPX *ACHPX) override;
  void FormatRange(TKDNCHPX *ACHPX, Integer ACharPos1, Integer ACharPos2) override;
  void FormatAllUncond(TKDNCHPX *ACHPX) override;
  void FormatRangeUncond(TKDNCHPX *ACHPX, Integer ACharPos1, Integer ACharPos2);
  bool FormatWord(TKDNCHPX *ACHPX, Integer ACharPos);
  void ApplyRevision(TKDNRevisionData *ARevision);
  void ApplyRevision(TKDNRevisionData *ARevision, Integer ACharPos1, Integer ACharPos2);
  void CombineCharRuns() override;

  // --- lists
  void BeginBullet();
  void BeginNumbering(TKDNNumberingStyleType AListStyle);
  void BeginMultilevel(TKDNMultilevelListStyle AListStyle);
  void MakeNumbering(TKDNNumbering *ANumbering);
  void ChangeMultilevelLevel(Integer ALevel);
  void EndBulletNumbering();
  void RemoveBulletNumbering();
  void CheckNumbering();

  // --- tabs and layout data
  void GetTabs(double APaperWidth, std::vector<double> &ATabs);
  // The stop the pen reaches next, AWidth pixels from the row's start; APixelPos receives where it
  // stands, counted from there. AFirstRow: the paragraph's first row, which starts at its own x.
  TKDNTabStop *MapTab(double AWidth, double &APixelPos, bool AFirstRow);
  void SetupParaData(TKDNParaData *AParaData);

  // --- characters and words
  TKDNCharType CharTypeAtPos(Integer CP);
  bool FindFirstCharOfCharType(TKDNCharType ACharType, Integer &ACharPos);
  bool FindLastCharOfCharType(TKDNCharType ACharType, Integer &ACharPos);
  bool FindNextWord(Integer &CP);
  bool FindPrevWord(Integer &CP);
  bool WordAtPos(Integer CP, Integer &CP1, Integer &CP2);
  bool WordAtPos(Integer CP, Integer &P1, Integer &P2, TKDNCharRun *&CR1, TKDNCharRun *&CR2);

  // --- search
  void BeginFindText(const String &AText, Integer ACharPos, TKDNFindTextOptions AOptions);
  bool FindTextNext(Integer &ACharPos);
  void EndFindText();
  void InvalidateFind();

  // --- sections and notes
  TKDNSEP *FindNextSEP();
  TKDNSEP *FindPrevSEP();
  TKDNCharRunFootnote *FindNextFootnoteRef(Integer ACP, bool AEndnote);

 protected:
  TKDNLogParaIterator *FIterator = nullptr;  // the container answering navigation; not owned
  std::unique_ptr<TKDNCharRuns> FCharRuns;
  std::unique_ptr<TKDNPAPX> FPAPX;
  std::unique_ptr<TKDNSEP> FSEP;
  std::unique_ptr<KDNLogParaFindData> FFind;
  mutable std::unique_ptr<TKDNPhyRows> FRows;
  std::unique_ptr<TKDNGraphicObjList> FGraphics;
  std::unique_ptr<TKDNParaFrame> FFrame;
  // The list label text, the name and the mark's tracked change, which few paragraphs have: one
  // pointer instead of three members in every paragraph.
  struct TRare {
    KDN_MODEL_STORED
    TRare();
    ~TRare();
    String NumbText;
    String Name;
    std::unique_ptr<TKDNRevisionData> MarkRevision;
  };
  std::unique_ptr<TRare> FRare;
  bool FPilcrow = false;

 private:
  TKDNRootData *RootData() const;
  void Changed();  // invalidates the search state and fires the dirty-paragraph event
  void FireDirty();
  TKDNCharRun *FindRun(Integer ACP, bool AExact) const;
  bool IsAtom(TKDNCharRun *ACR) const;
  Integer InsertIndexFor(Integer ACP, TKDNCharRun *&AAtom);
  // A range from AFirst up to, not including, ALast: both checked, AFirst not after ALast.
  void CheckedTextRange(Integer AFirst, Integer ALast);
  TKDNCharRun *InsertNewRunAt(Integer ACP, const std::function<TKDNCharRun *(Integer AIndex)> &AMake,
                              bool ATakeAtomCHPX);
  TKDNBookmark *NewBookmark(const String &AName);
  TKDNBookmark *NewBookmark(String &&AName);
  // The marker of a bookmark NewBookmark made, at ACharPos; nullptr passes through.
  TKDNBookmark *PlaceBookmark(Integer ACharPos, TKDNBookmark *ABookmark);
  TKDNComplexField *DoAppendFormField(TKDNCHPX *ACHPX, TKDNComplexField *AField, const String &AShown, bool ACheckBox);
  TKDNComplexField *DoInsertFormField(Integer ACharPos, TKDNComplexField *AField, const String &AShown);
  TKDNGraphicObj *NewHorizontalLine(TKDNGrObjHorizAlignmentType AAlign, double AHeight);
  TKDNGraphicShape *NewTextBoxShape();
  void ApplyFormat(TKDNCHPX *ACHPX, Integer ACharPos1, Integer ACharPos2);
  TKDNGraphicObjList *NeedGraphics();
  void AssignGraphics(TKDNLogPara *APara, bool AAssignText);
  void ApplyCellStyle(TKDNParaData *AParaData);
  static TKDNLogParaItem *OuterItemOf(TKDNLogParas *AParas);
  static bool SelectionEnds(TKDNLogSelection *ASelection, TKDNLogPara *&APara1, Integer &ACharPos1,
                            TKDNLogPara *&APara2, Integer &ACharPos2);
};

}  // namespace kdn
