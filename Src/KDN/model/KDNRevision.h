#pragma once
// Tracked changes: the revision manager of a document. It makes new revision records for the editor
// and the readers, keeps the authors with their display colours, collects the records stored in the
// runs and paragraphs into an ordered list of ranges, steps through them and accepts or rejects them.
#include <cstdint>
#include <functional>
#include <memory>

#include "rtl/ObjectList.h"
#include "rtl/Types.h"

namespace kdn {

class TKDNCharRun;
class TKDNLogPara;
class TKDNLogParas;
class TKDNLogPos;
class TKDNLogSelection;
class TKDNRevisionData;
class TKDNRevisionRanges;
class TKDNTableRow;
class THashedStringList;
enum TKDNRevisionType : uint8_t;

enum TKDNRevisionRangeSortOrder : uint8_t { arrsoDocument, arrsoAuthor, arrsoDate, arrsoType };
extern const char16_t *const KDNRevisionRangeSortOrderNames[4];

// One author of tracked changes and the number of records that name it.
class TKDNRevisionAuthor : public TObject {
 public:
  explicit TKDNRevisionAuthor(const String &AName) : FName(AName) {}

  const String &Name() const { return FName; }
  Integer Usage() const { return FUsage; }
  bool Visible() const { return FVisible; }

 private:
  friend class TKDNRevisionAuthors;
  String FName;
  Integer FUsage = 1;
  bool FVisible = true;
};

// The authors in order of first registration; names compare without regard to case.
class TKDNRevisionAuthors : public TKDNObjectList<TKDNRevisionAuthor> {
 public:
  TKDNRevisionAuthors();
  ~TKDNRevisionAuthors() override;

  using TKDNObjectList<TKDNRevisionAuthor>::IndexOf;

  // The author's index; a new author is appended.
  Integer AddAuthor(const String &AAuthor);
  // One registration less; the author goes when none is left. An unknown name changes nothing.
  void DeleteAuthor(const String &AAuthor);
  Integer IndexOf(const String &AAuthor) const;
  TKDNRevisionAuthor *GetItems(Integer Index) const { return Items(Index); }
  void Clear();

 private:
  std::unique_ptr<THashedStringList> FHash;
};

// One tracked change as a stretch of runs, from FCR1 in FPara1 to FCR2 in FPara2, the tracked
// change of a paragraph mark (Mark(): the mark of FPara1, FCR1 and FCR2 its last run), or that of a
// table row inserted or deleted as a whole (Row(): the stretch is the row's text).
class TKDNRevisionRange : public TObject {
 public:
  explicit TKDNRevisionRange(TKDNRevisionRanges *AParent);
  ~TKDNRevisionRange() override;

  TKDNRevisionRanges *Parent() const { return FParent; }
  TKDNRevisionData *Revision() const { return FRevision; }
  Integer Index() const { return FIndex; }
  TKDNCharRun *CR1() const { return FCR1; }
  TKDNLogPara *Para1() const { return FPara1; }
  TKDNCharRun *CR2() const { return FCR2; }
  TKDNLogPara *Para2() const { return FPara2; }
  bool Mark() const { return FMark; }
  TKDNTableRow *Row() const { return FRow; }
  String PlainText() { return GetText(); }

  // Sets the last run and its paragraph.
  void Update(TKDNLogPara *APara, TKDNCharRun *ACR);
  void CopyFirstTo(TKDNLogPos *ALP);
  void CopyLastTo(TKDNLogPos *ALP);
  void CopyTo(TKDNLogSelection *ASel);
  String GetText();
  bool Hit(TKDNLogPos *ALP);
  void Accept();
  void Reject();

 private:
  friend class TKDNRevisionRanges;
  friend class TKDNRevision;
  TKDNRevisionRanges *FParent = nullptr;
  TKDNRevisionData *FRevision = nullptr;  // lives in the model; not owned
  Integer FIndex = 0;
  TKDNCharRun *FCR1 = nullptr;
  TKDNLogPara *FPara1 = nullptr;
  TKDNCharRun *FCR2 = nullptr;
  TKDNLogPara *FPara2 = nullptr;
  bool FMark = false;
  TKDNTableRow *FRow = nullptr;  // lives in the model; not owned

  void Apply(bool AAccept);
};

class TKDNRevisionRanges : public TKDNObjectList<TKDNRevisionRange> {
 public:
  TKDNRevisionRanges() = default;
  ~TKDNRevisionRanges() override;

  using TKDNObjectList<TKDNRevisionRange>::Add;

  TKDNRevisionRangeSortOrder SortOrder() const { return FSortOrder; }
  TKDNRevisionRange *GetItems(Integer Index) const { return Items(Index); }

  TKDNRevisionRange *Add(TKDNLogPara *APara, TKDNCharRun *ACR, TKDNRevisionData *ARevision);
  // A range over the paragraph's mark, with the mark's tracked change.
  TKDNRevisionRange *AddMark(TKDNLogPara *APara);
  // A range over the row's text, with the row's tracked change; nil for a row without text.
  TKDNRevisionRange *AddRow(TKDNTableRow *ARow);
  // Frees the range and renumbers the rest.
  void Remove(Integer AIndex);
  void Reindex();
  TKDNRevisionRange *Find(TKDNLogPos *ALP);
  TKDNRevisionRange *FindNext(TKDNLogPos *ALP);
  TKDNRevisionRange *FindPrev(TKDNLogPos *ALP);
  // The other half of a move: a move range of the same revision name.
  TKDNRevisionRange *FindMove(TKDNRevisionRange *AFirst);
  void Sort(TKDNRevisionRangeSortOrder AOrder);

 private:
  TKDNRevisionRangeSortOrder FSortOrder = arrsoDocument;
};

class TKDNRevision : public TObject {
 public:
  using TRevisionEvent = std::function<void(TObject *ASender)>;

  explicit TKDNRevision(TKDNLogParas *AParas);
  ~TKDNRevision() override;
  TKDNRevision(const TKDNRevision &) = delete;
  TKDNRevision &operator=(const TKDNRevision &) = delete;

  TKDNRevisionRanges *Ranges() const { return FRanges.get(); }
  TKDNRevisionAuthors *Authors() const { return F_Authors.get(); }
  TKDNLogParas *Paras() const { return FParas; }
  TKDNRevisionRange *IterRange() const { return FIterRange; }
  bool TrackChanges() const { return FTrackChanges; }
  void SetTrackChanges(bool Value);
  bool Invalid() const { return FInvalid; }
  void SetInvalid(bool Value) { FInvalid = Value; }
  const TRevisionEvent &OnRevDeleted() const { return FRevDeleted; }
  void SetOnRevDeleted(TRevisionEvent AEvent) { FRevDeleted = std::move(AEvent); }
  const TRevisionEvent &OnChanged() const { return FChangedEvent; }
  void SetOnChanged(TRevisionEvent AEvent) { FChangedEvent = std::move(AEvent); }

  // New revision data for the caller to attach to a run, a CHPX (artFormatCHPX: a
  // TKDNRevisionDataCHPX) or a PAPX (artFormatPAPX: a TKDNRevisionDataPAPX).
  std::unique_ptr<TKDNRevisionData> Add(const String &AAuthor, TKDNRevisionType AType);
  // As Add, with the id and date read from a file.
  std::unique_ptr<TKDNRevisionData> FileAdd(Integer AId, TDateTime ADate, const String &AAuthor,
                                            TKDNRevisionType AType);
  // The author's index + 1.
  Integer AddAuthor(const String &AAuthor);
  void DeleteAuthor(const String &AAuthor);
  void Clear();
  void Collect();
  void CheckInvalid();
  void BeginUpdate();
  void EndUpdate();
  bool BeginIterate(TKDNLogPos *ALP, bool ANext);
  bool IterateNext();
  bool IteratePrev();
  // A nil range means the iteration range.
  void Accept(TKDNRevisionRange *ARevRange = nullptr);
  void Reject(TKDNRevisionRange *ARevRange = nullptr);
  void AcceptAll();
  void RejectAll();
  void EnableAuthor(const String &AAuthor, bool AEnable);
  void EnableAuthor(Integer AAuthor, bool AEnable);
  void EnableAuthors(bool AEnable);
  // The delete event of the revision data made by Add.
  void RevisionDeleted(TKDNRevisionData *ASender);

 private:
  std::unique_ptr<TKDNRevisionRanges> FRanges;
  std::unique_ptr<TKDNRevisionAuthors> F_Authors;
  TKDNLogParas *FParas = nullptr;
  TKDNRevisionRange *FIterRange = nullptr;
  bool FTrackChanges = false;
  TRevisionEvent FRevDeleted;
  TRevisionEvent FChangedEvent;
  bool FIsWorking = false;
  bool FInvalid = true;
  Integer FTempCount = 0;
  Integer FInternalIdCnt = 10000;
  // The index the iteration goes on from once the ranges are collected again, -1 for none.
  Integer FIterIndexAfterCollect = -1;
  // Revision data can outlive its manager (the model frees it later); its delete event holds a weak
  // reference to this token and does nothing once the manager is gone.
  std::shared_ptr<TKDNRevision *> FSelf;

  void ClearRanges();
  // Accepts or rejects a range, then collects the ranges again (the change may have freed runs
  // that other ranges point at) and keeps the iteration at the same place.
  void Resolve(TKDNRevisionRange *ARevRange, bool AAccept);
  // Resolves every range in one walk over the list and collects once.
  void ResolveAll(bool AAccept);
  // Runs a step that resolves ranges, then collects the ranges again. A step that fails leaves the
  // ranges marked invalid (they may point at freed runs) and is passed on.
  void ResolveStep(const std::function<void()> &AStep);
  using TRevisionVisitor = std::function<void(TKDNRevisionData *ARevision)>;
  // Every run's, paragraph mark's and table row's own record and, when asked, the records of run and
  // paragraph properties.
  void VisitRecords(bool AAll, const TRevisionVisitor &AVisit);
};

}  // namespace kdn
