#pragma once
// A document saved as DOCX, that save read into an editor of its own and saved again: what a save
// keeps comes back from a save of the save. Each package written passes the one package check and
// is rewound for reading.
#include <gtest/gtest.h>

#include "DocxPackageCheck.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "rtl/Streams.h"

namespace kdn::test {

// ADoc's DOCX save into APkg, checked, at its start.
inline void SaveCheckedDocx(TKDNLogDocEditor &ADoc, TMemoryStream &APkg) {
  TKDNWriteDOCX(&ADoc).SaveToStream(&APkg);
  EXPECT_EQ(DocxPackageFaults(APkg), "");
  APkg.SetPosition(0);
}

struct TDocxSavedTwice {
  TMemoryStream Once;  // the save of the document given
  TKDNErrorManager Errors;
  TKDNLogDocEditor Again{aldtMain, &Errors, nullptr};  // Once as read
  TMemoryStream Twice;                                 // the save of Again

  explicit TDocxSavedTwice(TKDNLogDocEditor &ADoc) {
    SaveCheckedDocx(ADoc, Once);
    TKDNReadDOCX(&Again).LoadFromStream(&Once);
    SaveCheckedDocx(Again, Twice);
  }
  TDocxSavedTwice(const TDocxSavedTwice &) = delete;
  TDocxSavedTwice &operator=(const TDocxSavedTwice &) = delete;
};

}  // namespace kdn::test
