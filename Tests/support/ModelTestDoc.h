#pragma once
// A small document context for model tests: the masters, options, style sheet, numbering, picture
// and shape-type stores, the field stores and an error manager, and a root data over all of them,
// ready for run lists and paragraph lists. Builders make run lists from a compact description.
#include <initializer_list>
#include <memory>

#include "foundation/KDNErrors.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "rtl/Types.h"

namespace kdn::test {

struct ModelTestDoc {
  TKDNCHP MasterCHP;
  TKDNPAP MasterPAP;
  TKDNTAP MasterTAP;
  TKDNDOP DOP;
  TKDNSEP MasterSEP{nullptr, &DOP};
  TKDNStyles Styles;
  TKDNNumberings Numberings;
  TKDNPictures Pictures;
  TKDNShapeTypes ShapeTypes;
  TKDNErrorManager Errors;
  // The field stores go before the root data and the run lists, which refer to them.
  TKDNHyperlinks Hyperlinks;
  TKDNBookmarks Bookmarks;
  TKDNComments Comments;
  TKDNPermissions Permissions;
  TKDNComplexFields ComplexFields;
  TKDNRootData Root{&MasterTAP, &MasterPAP, &MasterCHP, &MasterSEP,  &Hyperlinks, &Numberings,
                    &Bookmarks, &Styles,    &Pictures,  &ShapeTypes, &Errors};

  ModelTestDoc() { Root.FDOP = &DOP; }
  ModelTestDoc(const ModelTestDoc &) = delete;
  ModelTestDoc &operator=(const ModelTestDoc &) = delete;

  std::unique_ptr<TKDNCharRuns> NewRuns() { return std::make_unique<TKDNCharRuns>(&Root); }

  // Switches the document's protection on or off (runs start read-only).
  void Protect(bool AOn) { DOP.FProtection->FEnforcement = AOn; }
};

// A run list from pieces: u"\t" makes a tab run, u"|" a bookmark start marker (zero width), u"#" a
// line break, u"" an empty text run, any other text a text run.
inline std::unique_ptr<TKDNCharRuns> MakeRuns(ModelTestDoc &ADoc, std::initializer_list<String> APieces) {
  auto runs = ADoc.NewRuns();
  for (const String &piece : APieces) {
    if (piece == u"\t")
      runs->AddTab();
    else if (piece == u"|")
      runs->AddLinked(nullptr, nullptr, acrltBookmark);
    else if (piece == u"#")
      runs->AddBreak(acrbtLineBreak);
    else
      runs->Add()->SetText(piece);
  }
  return runs;
}

}  // namespace kdn::test
