// Pages of Word 97-2003 documents as LibreOffice sets them: what paragraph styles give (indents,
// line spacing, alignment), what table cells give (vertical alignment, merges, shading, row
// heights), what paragraph marks give (the height of an empty line, a list label's font), and the
// room a picture in the text takes. The files and LibreOffice's words are made by
// Tests/data/doc/pages/make_pages.py.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DocBuilder.h"
#include "DocRead.h"
#include "PlacedWords.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "component_pdf/KDNExportPDF.h"
#include "doc/KDNReadDOC.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

using namespace kdn;
using kdn::test::TDocBuilder;
namespace fs = std::filesystem;

// Each word of our PDF stands on LibreOffice's page at LibreOffice's place:
// - styled: a style's first-line indent, 1.3 lines and justified text (before, none was read and
//   every line broke elsewhere); a paragraph's own exact spacing; a list's indents over its style's;
// - cells: text at the middle and bottom of its cell, a cell merged down two rows, a row an inch
//   high (before, all stood at the top of rows as high as their text);
// - marks: empty paragraphs as high as their 20-point marks, a list label bold and large by its
//   paragraph's mark (before, the lines of the default font);
// - picture: the text below a picture of 2 by 1.5 inches stands below it (before, the picture took
//   no room).
TEST(ReadDOCPages, WordsStandWhereLibreOfficePutsThem) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "pdftotext");
  const fs::path dir = test::FreshTestFolder("quorvel-doc-pages-");
  for (const char *name : {"styled", "cells", "marks", "picture"}) {
    SCOPED_TRACE(name);
    const test::TDocRead read(test::DataFile(std::string("doc/pages/") + name + ".doc"));
    const fs::path ours = dir / (std::string(name) + ".pdf");
    KDNExportPDFToFile(read.Doc.get(), UTF8ToString(ours.string()), TKDNPdfExportOptions());
    test::ExpectWordsInPlace(
        test::PlacedWordsOfPdf(ours),
        test::PlacedWords(test::ReadFileBytes(test::DataFile(std::string("doc/pages/") + name + ".bbox.html"))));
  }
  fs::remove_all(dir);
}

// The document's compatibility options say how the room between two paragraphs is reckoned: a
// later word processor's file that does not ask for the sum of the space after and before gets the
// larger of them (as LibreOffice sets such files); one that asks for it, and a file of the first
// version, whose options do not say, get the sum.
TEST(ReadDOCPages, ParagraphSpacingCollapsesAsTheOptionsSay) {
  const struct {
    const char *What;
    size_t Size;
    uint8_t Options;  // the fifth byte of the compatibility options
    bool Collapses;
  } cases[] = {
      {"later options, no sum asked for", 544, 0x08, true},
      {"later options asking for the sum", 544, 0x04, false},
      {"first version's properties", 500, 0x00, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    TDocBuilder b;
    b.Pieces = {{u"One\rTwo\r", true}};
    std::vector<uint8_t> dop(c.Size, 0);
    if (c.Size > 512) dop[512] = c.Options;
    b.Blobs = {{62, dop}};
    const std::vector<uint8_t> bytes = b.Bytes();
    TBytesStream in(bytes);
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    doc.DOP()->FCollapseAllParaSpacing = !c.Collapses;
    TKDNReadDOC reader(&doc);
    reader.LoadFromStream(&in);
    EXPECT_EQ(doc.DOP()->FCollapseAllParaSpacing, c.Collapses);
  }
}
