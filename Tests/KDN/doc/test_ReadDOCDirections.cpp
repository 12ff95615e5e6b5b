// A Word 97-2003 cell's text direction (from the bottom up or from the top down), given by the
// row's codes for ranges of cells or by each cell's own flags, is read into the cell and comes
// through a DOCX save where LibreOffice reads it from the .doc. The files are LibreOffice's of a
// small DOCX table, the second with its directions moved into the cells' flags, and LibreOffice's
// reading of each (Tests/data/doc/tables/make_directions.py).
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "DocRead.h"
#include "SavedDocx.h"
#include "TestSupport.h"
#include "doc/KDNReadDOC.h"
#include "docx/KDNWriteDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

using namespace kdn;

namespace {

// Each cell of a saved package, listed as the script lists LibreOffice's: its words and its text
// direction.
std::string CellListing(const std::string &AZip) {
  std::map<std::string, std::string> parts = test::PackageParts(AZip);
  const std::string &doc = parts["word/document.xml"];
  const std::regex cell("<w:tc>[\\s\\S]*?</w:tc>"), text("<w:t(?: [^>]*)?>([^<]*)</w:t>"),
      flow("<w:textDirection w:val=\"(\\w+)\"");
  std::string out;
  for (std::sregex_iterator c(doc.begin(), doc.end(), cell), end; c != end; ++c) {
    const std::string xml = c->str();
    std::string words;
    for (std::sregex_iterator t(xml.begin(), xml.end(), text); t != end; ++t) words += (*t)[1].str();
    std::smatch f;
    out += words + " " + (std::regex_search(xml, f, flow) ? f[1].str() : std::string("lrTb")) + "\n";
  }
  return out;
}

}  // namespace

// Before, every cell was read as running across: the directions were lost on every save.
TEST(ReadDOCDirections, CellTextDirectionsComeThroughADocxSave) {
  for (const char *name : {"directions", "flags"}) {
    SCOPED_TRACE(name);
    const test::TDocRead read(test::DataFile(std::string("doc/tables/") + name + ".doc"));
    EXPECT_EQ(CellListing(test::DocxSaveBytes(*read.Doc)),
              test::ReadFileBytes(test::DataFile(std::string("doc/tables/") + name + ".cells.txt")));
  }
}
