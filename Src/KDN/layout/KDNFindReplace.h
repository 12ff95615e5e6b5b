#pragma once
// Find and replace over an editor's document: walks the paragraphs, keeps the current hit, selects
// hits and replaces one or all of them. Matching within a paragraph is the paragraph's own search.
#include <memory>

#include "foundation/KDNDefs.h"
#include "rtl/Sets.h"
#include "rtl/Types.h"

namespace kdn {

class TKDNLogDocEditor;
class TKDNLogPos;
class TKDNLogSelection;
class TKDNLogSelections;

class TKDNFindReplaceText : public TObject {
 public:
  using TKDNFindTextOptions = TSet<TKDNFindTextOption>;

  explicit TKDNFindReplaceText(TKDNLogDocEditor *ADoc);
  ~TKDNFindReplaceText() override;

  TKDNLogDocEditor *Doc() const { return FEditor; }

  void BeginFind(const String &AFindText);
  void BeginFindUI(const String &AFindText);
  void BeginReplaceUI(const String &AFindText, const String &AReplaceText);
  bool FindNext();
  bool FindNextAndSelect();
  // Nil means the editor's selections.
  bool FindAll(TKDNLogSelections *ASelections);
  bool FindAll(const String &AFindText, TKDNLogSelections *ASelections);
  void Replace();
  Integer ReplaceAll();
  void Restart(TKDNLogPos *APos);
  void EndFind();
  // Forgets the current position and hit without touching their paragraphs (which may be going).
  void Reset();

  TKDNLogSelection *SearchRange() const { return FSearchRange.get(); }
  TKDNFindTextOptions Options() const { return FOptions; }
  void SetOptions(TKDNFindTextOptions AValue) { FOptions = AValue; }
  bool OptMatchCase() const { return FOptions.Contains(kdtoMatchCase); }
  void SetOptMatchCase(bool AValue) { SetOpt(kdtoMatchCase, AValue); }
  bool OptWholeWordsOnly() const { return FOptions.Contains(kdtoWholeWords); }
  void SetOptWholeWordsOnly(bool AValue) { SetOpt(kdtoWholeWords, AValue); }
  bool OptWildcards() const { return FOptions.Contains(kdtoWildcards); }
  void SetOptWildcards(bool AValue) { SetOpt(kdtoWildcards, AValue); }
  const String &CurrFind() const { return FCurrFind; }
  void SetCurrFind(const String &AValue) { FCurrFind = AValue; }
  const String &CurrReplace() const { return FCurrReplace; }
  void SetCurrReplace(const String &AValue) { FCurrReplace = AValue; }
  TKDNLogPos *CurrPos() const { return FCurrPos.get(); }
  TKDNLogSelection *CurrSelection() const { return FCurrSel.get(); }
  bool LastFound() const { return FLastFound; }
  Integer LastReplaceCount() const { return FLastReplace; }

 private:
  void SetOpt(TKDNFindTextOption AOpt, bool AValue) {
    if (AValue)
      FOptions.Include(AOpt);
    else
      FOptions.Exclude(AOpt);
  }
  // Starts the paragraph search of FCurrPos from ACharPos when that lies within the paragraph.
  void BeginParaFind(Integer ACharPos);
  void BeginParaFind();
  bool SearchRangeSet() const;

  TKDNLogDocEditor *FEditor = nullptr;  // not owned
  std::unique_ptr<TKDNLogSelection> FSearchRange;
  TKDNFindTextOptions FOptions;
  String FCurrFind;
  String FCurrReplace;
  std::unique_ptr<TKDNLogPos> FCurrPos;
  std::unique_ptr<TKDNLogSelection> FCurrSel;
  bool FLastFound = false;
  Integer FLastReplace = 0;
};

}  // namespace kdn
