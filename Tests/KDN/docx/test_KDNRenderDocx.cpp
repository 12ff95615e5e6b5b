// Every DOCX file of the shared corpus that loads is laid out and painted page by page on the
// recording device: painting a real document never raises or hangs.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNGDIRecorder.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "layout/KDNPaintDoc.h"
#include "model/KDNDocData.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

TEST(RenderDocx, CorpusPagesPaint) {
  KDN_REQUIRE_CORPUS();
  int painted = 0;
  for (const auto &path : test::CorpusFiles("docx", {".docx"})) {
    SCOPED_TRACE(path.string());
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    try {
      TKDNReadDOCX reader(&doc);
      reader.LoadFromFile(UTF8ToString(path.string()));
    } catch (const Exception &) {
      continue;  // a broken file is the reader's matter
    }
    TKDNGDIRecorder gdi;
    gdi.FLogging = false;
    const Integer pages = KDNPaginateForPaint(&doc, &gdi);
    for (Integer i = 0; i < pages; ++i) KDNPaintPage(&doc, &gdi, i);
    EXPECT_EQ(gdi.FClipDepth, 0);
    ++painted;
  }
  EXPECT_GT(painted, 0);
}

}  // namespace
}  // namespace kdn
