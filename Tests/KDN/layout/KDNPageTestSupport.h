#pragma once
// The page the pagination and painting tests lay out on: Letter, one-inch margins, 12-pt text
// with single spacing and no paragraph spacing, and a client area of five rows a page.
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogParas.h"

namespace kdn::test {

inline void LetterPageOfFiveRows(TKDNLogDocEditor &ADoc, TKDNClientArea &AArea) {
  ADoc.MasterCHP()->FSize = 12;
  ADoc.MasterPAP()->FLineSpacing = 1;
  ADoc.MasterPAP()->FLineSpacingType = aplstMultiple;
  ADoc.MasterPAP()->FSpaceAfter = 0;
  ADoc.MasterPAP()->FSpaceBefore = 0;
  ADoc.SEP()->FPageWidth = 612;
  ADoc.SEP()->FPageHeight = 792;
  ADoc.SEP()->FMargLeft = ADoc.SEP()->FMargRight = 72;
  ADoc.SEP()->FMargTop = ADoc.SEP()->FMargBottom = 72;
  ADoc.SEP()->FMargHeader = ADoc.SEP()->FMargFooter = 36;
  AArea.SetCY1(0);
  AArea.SetCY2(100);
  ADoc.Paras()->Clear();
}

}  // namespace kdn::test
