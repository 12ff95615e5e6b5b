// Tracked changes of formatting and highlighting in a Word 97-2003 file last through a DOCX save
// as LibreOffice reads them of the same file (Tests/data/doc/formatting/make_formatting.py).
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

// Each run whose formatting changed ("format TEXT by AUTHOR"), then each highlighted run
// ("highlight TEXT: COLOUR"), as the script lists LibreOffice's reading.
std::string FormattingListing(const std::string &AZip) {
  const std::string doc = test::PackagePart(AZip, "word/document.xml");
  std::string formats, marks;
  const std::regex run("<w:r[ >][\\s\\S]*?</w:r>"), text("<w:t(?: [^>]*)?>([^<]*)</w:t>"),
      change("<w:rPrChange [^>]*?w:author=\"([^\"]+)\""), highlight("<w:highlight w:val=\"([^\"]+)\"");
  for (std::sregex_iterator r(doc.begin(), doc.end(), run), end; r != end; ++r) {
    const std::string xml = r->str();
    std::string words;
    for (std::sregex_iterator t(xml.begin(), xml.end(), text); t != end; ++t) words += (*t)[1].str();
    std::smatch m;
    if (std::regex_search(xml, m, change)) formats += "format " + words + " by " + m[1].str() + "\n";
    if (std::regex_search(xml, m, highlight) && m[1] != "none")
      marks += "highlight " + words + ": " + m[1].str() + "\n";
  }
  return formats + marks;
}

}  // namespace

// Before, neither the changes nor the highlighting were read: the list was empty.
TEST(ReadDOCFormatting, FormattingChangesAndHighlightingLastThroughADocxSave) {
  const test::TDocRead read(test::DataFile("doc/formatting/formatting.doc"));
  EXPECT_EQ(FormattingListing(test::DocxSaveBytes(*read.Doc)),
            test::ReadFileBytes(test::DataFile("doc/formatting/formatting.lo.txt")));
}
