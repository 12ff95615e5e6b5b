#pragma once
// The labels of numbered list paragraphs ("1.", "a)", "2.3") as the page shows them: each list
// counts its paragraphs in document order, level by level. The paginator numbers the paragraphs
// it lays out; the text export numbers a whole document the same way without laying it out.
#include <array>
#include <map>
#include <set>
#include <utility>

#include "rtl/Types.h"

namespace kdn {

class TKDNLogDocEditor;
class TKDNLogPara;
class TKDNLogParas;

class TKDNListLabels {
 public:
  // AMainDoc gives the application's numbering event (may be nil); ASender is what it is told.
  TKDNListLabels(TKDNLogDocEditor *AMainDoc, TObject *ASender) : FMainDoc(AMainDoc), FSender(ASender) {}

  // Every list starts counting anew.
  void Clear() {
    FCounts.clear();
    FRestarted.clear();
  }
  // Counts APara when it is a numbered list paragraph and sets its number text; bullets and other
  // paragraphs are left as they are.
  void Number(TKDNLogPara *APara);
  // Numbers every paragraph of AParas in document order, those of table cells included.
  void NumberAll(TKDNLogParas *AParas);
  // The number the last paragraph counted by Number shows at its own level (0 before any).
  Integer LastValue() const { return FLastValue; }

 private:
  // The counts of one list; a level not yet started counts from its start value.
  struct TListCount {
    std::array<Integer, 9> Value{};
    std::array<bool, 9> Started{};
  };
  TKDNLogDocEditor *FMainDoc;
  TObject *FSender;
  std::map<const void *, TListCount> FCounts;
  // The restarting levels of lists that have had their first item.
  std::set<std::pair<const void *, Integer>> FRestarted;
  Integer FLastValue = 0;
};

}  // namespace kdn
