// Load, save and load again over the shared corpus: the document's file text and its paragraph
// and table counts survive the writer. Skips without the corpus.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNLogParas.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

using namespace kdn;
namespace fs = std::filesystem;

namespace {

struct TShape {
  std::string Text;
  int Items = 0;
  int Tables = 0;
};

TShape ShapeOf(TKDNLogDocEditor &ADoc) {
  TShape s;
  s.Text = StringToUTF8(ADoc.GetFileText());
  s.Items = ADoc.Paras()->Count();
  for (int i = 0; i < ADoc.Paras()->Count(); ++i) s.Tables += ADoc.Paras()->Items(i)->Type_() == alptTable;
  return s;
}

TEST(DocxWriteRoundTrip, CorpusKeepsTextAndStructure) {
  KDN_REQUIRE_CORPUS();
  std::vector<fs::path> files = test::CorpusFiles("docx", {".docx"});
  int loaded = 0, kept = 0;
  std::string differing;
  for (const fs::path &file : files) {
    SCOPED_TRACE(file.filename().string());
    TKDNErrorManager errors;
    TKDNLogDocEditor first(aldtMain, &errors, nullptr);
    try {
      TKDNReadDOCX(&first).LoadFromFile(UTF8ToString(file.string()));
    } catch (const Exception &) {
      continue;  // a file the reader refuses is the reader's matter
    }
    ++loaded;
    TShape before = ShapeOf(first);
    TMemoryStream pkg;
    TKDNWriteDOCX(&first).SaveToStream(&pkg);
    pkg.SetPosition(0);
    TKDNErrorManager errors2;
    TKDNLogDocEditor second(aldtMain, &errors2, nullptr);
    TKDNReadDOCX(&second).LoadFromStream(&pkg);
    TShape after = ShapeOf(second);
    if (before.Text == after.Text && before.Items == after.Items && before.Tables == after.Tables)
      ++kept;
    else
      differing += file.filename().string() + " ";
  }
  std::printf("round trip: %d of %d loaded files keep text and structure\n", kept, loaded);
  EXPECT_EQ(kept, loaded) << differing;
}

}  // namespace
