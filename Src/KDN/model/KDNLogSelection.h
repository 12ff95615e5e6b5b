/*
 * Declares the editing surface built on a range of text: queries about its shape, replacing and
 * deleting text, formatting, lists, links and cell merging are asked of the range its two end
 * positions mark. A selection owns its ends but merely points back at the list it belongs to. That
 * list owns its selections, while the graphic it remembers belongs to someone else. Deleting,
 * setting text and walking runs exist on both levels, so a caller can work on one range or on the
 * whole list.
 */
#pragma once
// A selection: a range of the paragraph tree between two owned positions (first included, last
// excluded), and an owning list of selections with an optionally selected graphic object.
#include <cstdint>
#include <functional>
#include <memory>

#include "rtl/ObjectList.h"
#include "rtl/Types.h"

namespace kdn {

class TKDNBookmark;
class TKDNBookmarks;
class TKDNCHPX;
class TKDNCharRun;
class TKDNGraphicObj;
class TKDNHyperlink;
class TKDNLogPara;
class TKDNLogParas;
class TKDNLogPos;
class TKDNLogSelections;
class TKDNRevisionData;
// These opaque declarations fix the underlying type, which has to stay the same as in the full
// definitions or the code will not compile where both are seen.
enum TKDNBulletListStyle : uint8_t;
enum TKDNNumberingStyleType : uint8_t;
enum TKDNMultilevelListStyle : uint8_t;
enum TKDNHyperlinkType : uint8_t;

enum TKDNSelectionMode : uint8_t { kdsmText, kdsmCells, kdsmRows };
enum TKDNLogSelectionHit : uint8_t {
  alshBothLess,
  alshBothGreater,
  alshFirst,
  alshLast,
  alshFirstAndLast,
  alshFirstLessLastGreater
};
// Called for each run of a walk; the walk goes on only when the callback sets AContinue.
using TKDNCharRunIterEvent = std::function<void(TKDNCharRun *ACharRun, bool &AContinue)>;

class TKDNLogSelection : public TObject {
 public:
  explicit TKDNLogSelection(TKDNLogSelections *Parent = nullptr);
  // Defined out of line because the position type is incomplete here, and a unique pointer needs
  // the complete type to destroy what it holds.
  ~TKDNLogSelection() override;
  // The ends sit in unique pointers, so a member-wise copy is impossible; Assign is the way to
  // take over another selection's range.
  TKDNLogSelection(const TKDNLogSelection &) = delete;
  TKDNLogSelection &operator=(const TKDNLogSelection &) = delete;

  TKDNLogSelections *Parent() const { return FParent; }
  // The pointer stays owned by the selection, so a caller must not delete it or keep it longer
  // than the selection.
  TKDNLogPos *FirstPos() const { return FFirst.get(); }
  TKDNLogPos *LastPos() const { return FLast.get(); }
  String PlainText() { return GetPlainText(); }

  void Clear();
  bool Valid() const;
  bool Assigned() const;
  bool IsEmpty() const;
  void Assign(const TKDNLogSelection *ASelection);
  void Assign(TKDNLogPara *APara);
  void Assign(TKDNLogParas *AParas);
  void Assign(TKDNBookmark *ABookmark);
  void SetToBeginningOfDoc();
  void SetToEndOfDoc();

  bool SamePara() const;
  bool HasPara() const;
  bool IsEntirePara() const;
  bool IsEntireParas() const;
  bool IsCells() const;
  bool IsEntireCell() const;
  bool IsRectCells() const;
  TKDNSelectionMode SelectionMode() const;
  bool IsText();
  // Returns the record itself rather than a bool, so one call serves as both test and lookup.
  TKDNRevisionData *IsRevision() const;
  Integer Len() const;
  bool CharRuns(TKDNCharRun *&ACharRun1, TKDNCharRun *&ACharRun2) const;
  bool Hit(TKDNLogPos *APos) const;
  bool Hit(TKDNLogPara *APara, Integer ACharPos, bool ACmpEqual) const;
  TKDNLogSelectionHit Hit(TKDNLogSelection *ASelection) const;
  bool LastPosIsPilcrow() const;
  void TagPilcrow();

  String GetPlainText();
  void SetPlainText(const String &AText);
  bool CopyContent(TKDNLogParas *AParas);
  // A revision record makes the deletion tracked.
  void Delete(TKDNRevisionData *ARevision);
  void Format(TKDNCHPX *ACHPX);

  void MakeBullet(TKDNBulletListStyle ABulletStyle);
  void MakeNumbering(TKDNNumberingStyleType ANumberingStyle);
  void MakeMultilevelList(TKDNMultilevelListStyle AMultilevelStyle, Integer ALevel);
  void RemoveBulletNumbering();
  void ChangeMultilevelListLevel(Integer ALevel);
  void IncMultilevelListLevel();
  void DecMultilevelListLevel();

  TKDNBookmark *MakeBookmark(const String &AName);
  TKDNHyperlink *MakeHyperlink(const String &AAddress, TKDNHyperlinkType AType);
  void MergeCells();
  void SplitParas();
  bool MoveWordNext();
  bool MoveWordPrev();
  bool SelectWordAtFirstPos(bool AInsideWord);
  bool SelectHyperlinkAtFirstPos();
  bool IterateCharRuns(const TKDNCharRunIterEvent &AProc);

 protected:
  TKDNLogSelections *FParent = nullptr;  // not owned
  std::unique_ptr<TKDNLogPos> FFirst;
  std::unique_ptr<TKDNLogPos> FLast;
};

class TKDNLogSelections : public TKDNObjectList<TKDNLogSelection> {
 public:
  TKDNLogSelections();
  ~TKDNLogSelections() override;

  using TKDNObjectList<TKDNLogSelection>::Add;
  using TKDNObjectList<TKDNLogSelection>::Delete;

  // Removes every selection and forgets the selected graphic.
  virtual void Clear();
  // A new selection owned by the list.
  virtual TKDNLogSelection *Add();
  // The using-declarations above keep the base list's own Add and Delete callable; without them
  // these overloads would hide the inherited ones.
  TKDNLogSelection *Add(const TKDNLogSelection *ASelection);
  TKDNLogSelection *Add(TKDNLogPara *APara1, TKDNLogPara *APara2);
  TKDNLogSelection *Add(TKDNLogPara *APara1, Integer ACharPos1, TKDNLogPara *APara2, Integer ACharPos2);
  void Assign(TKDNBookmarks *ABookmarks);
  // Asks for item 0 without looking at Count, so the list must hold at least one selection; on an
  // empty list Last would ask for index -1.
  TKDNLogSelection *First() const { return Items(0); }
  TKDNLogSelection *Last() const { return Items(Count() - 1); }
  TKDNLogSelection *GetItems(Integer Index) const { return Items(Index); }
  bool HasText();
  TKDNGraphicObj *IsGraphic();
  // Stores the bare pointer, so the graphic has to outlive its stay here or be dropped through
  // Clear or Select(nullptr).
  void Select(TKDNGraphicObj *AGraphic) { FGraphic = AGraphic; }
  void Delete(TKDNRevisionData *ARevision);
  void SetPlainText(const String &AText);
  bool IterateCharRuns(const TKDNCharRunIterEvent &AProc);
  bool SetPosToOutside(TKDNLogPos *APos);
  void Adjust(TKDNLogSelection *ASelection, Integer ACharPos, Integer ADelta);
  void ReplacePara(TKDNLogPara *APara, TKDNLogPara *ANewPara);

 protected:
  TKDNGraphicObj *FGraphic = nullptr;  // not owned
};

}  // namespace kdn
