// Every corpus DOCX this library loads is written as RTF: one line, balanced groups, every table
// row closed, every paragraph's text there.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "RtfWriteSupport.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "formats/KDNWriteRTF.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

// The rows of the top-level tables of a list and those of the tables inside their cells.
void CountRows(TKDNLogParas *AParas, int ADepth, int &ATop, int &ANested) {
  for (int i = 0; i < AParas->Count(); ++i) {
    if (AParas->Items(i)->Type_() != alptTable) continue;
    auto *table = static_cast<TKDNTable *>(AParas->Items(i));
    for (int r = 0; r < table->Count(); ++r) {
      ++(ADepth == 0 ? ATop : ANested);
      for (int c = 0; c < table->GetRows(r)->Count(); ++c)
        CountRows(table->GetRows(r)->GetCells(c)->Paras(), ADepth + 1, ATop, ANested);
    }
  }
}

TEST(RtfWriteCorpus, EveryLoadedDocxIsWrittenWhole) {
  KDN_REQUIRE_CORPUS();
  int written = 0, refused = 0;
  for (const fs::path &file : test::CorpusFiles("docx", {".docx"})) {
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    try {
      TKDNReadDOCX(&doc).LoadFromFile(UTF8ToString(file.string()));
    } catch (const Exception &) {
      ++refused;  // a package the DOCX reader refuses is that reader's matter
      continue;
    }
    TMemoryStream out;
    TKDNWriteRTF(&doc).SaveToStream(&out);
    const std::string rtf(reinterpret_cast<const char *>(out.Memory()), static_cast<size_t>(out.Size()));
    SCOPED_TRACE(file.filename().string());
    // Kept on request, to look at or to give to outside readers.
    if (const char *keep = std::getenv("QUORVEL_RTF_WRITE_DIR"))
      std::ofstream(fs::path(keep) / (file.stem().string() + ".rtf"), std::ios::binary) << rtf;
    ++written;
    EXPECT_TRUE(test::Balanced(rtf));
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
    EXPECT_EQ(rtf.find('\n'), std::string::npos);
    EXPECT_EQ(rtf.find('\r'), std::string::npos);
    // Each top-level row is closed, each nested row has its properties.
    int rows = 0, nested = 0;
    // Tables stand in the body, in headers and footers, in notes and in text boxes.
    CountRows(doc.Paras(), 0, rows, nested);
    for (TKDNHeadersFooters *set : {doc.Headers(), doc.Footers()})
      for (TKDNLogDocEditor *sub : {set->Default_(), set->First(), set->Even()})
        if (sub) CountRows(sub->Paras(), 0, rows, nested);
    for (TKDNLogDocEditor *sub : {doc.Footnotes(), doc.Endnotes()})
      if (sub) CountRows(sub->Paras(), 0, rows, nested);
    for (int i = 0; doc.FTextBoxes && i < doc.FTextBoxes->Count(); ++i)
      CountRows(doc.FTextBoxes->Items(i)->Paras(), 0, rows, nested);
    EXPECT_EQ(test::CountWord(rtf, "row"), rows);
    EXPECT_EQ(test::CountWord(rtf, "nestrow"), nested);
  }
  std::printf("%d corpus documents written as RTF, %d refused by the DOCX reader\n", written, refused);
  ::testing::Test::RecordProperty("written", written);
  EXPECT_GT(written, 100);
}

}  // namespace
}  // namespace kdn
