// Raised and lowered text, tables standing in sections of their own, and tables' alignment, fixed
// layout and rows kept on one page of ODT files (as LibreOffice writes them) last through a DOCX
// save as LibreOffice reads them of the same file (Tests/data/odt/fixtures/make_props.py).
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "SavedDocx.h"
#include "TestSupport.h"
#include "docx/KDNWriteDOCX.h"
#include "formats/KDNReadODT.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNLogParaItem.h"
#include "model/KDNLogParas.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

using namespace kdn;

namespace {

// A saved package listed as the script lists LibreOffice's DOCX of the file. Alignments are named
// as the transitional vocabulary names them (LibreOffice writes "start" and "end"), a table that
// names none stands at the left.
std::string PropsListing(const std::string &AZip) {
  const std::string doc = test::PackagePart(AZip, "word/document.xml");
  std::string out = test::RaisedRunsListing(doc);
  const std::regex tbl("<w:tbl>[\\s\\S]*?</w:tbl>"), tblPr("<w:tblPr>[\\s\\S]*?</w:tblPr>"),
      jc("<w:jc w:val=\"(\\w+)\""), layout("<w:tblLayout w:type=\"(\\w+)\""), tr("<w:tr[ >][\\s\\S]*?</w:tr>"),
      cant("<w:cantSplit(/>| w:val=\"(1|true|on)\")");
  std::smatch m;
  std::string tables;
  int n = 0;
  for (std::sregex_iterator t(doc.begin(), doc.end(), tbl), end; t != end; ++t) {
    const std::string xml = t->str();
    ++n;
    std::string pr = std::regex_search(xml, m, tblPr) ? m.str() : std::string();
    std::string align = std::regex_search(pr, m, jc) ? m[1].str() : "left";
    if (align == "start") align = "left";
    if (align == "end") align = "right";
    const std::string fixed = std::regex_search(pr, m, layout) ? m[1].str() : "-";
    tables += "table " + std::to_string(n) + ": jc " + align + ", tblLayout " + fixed + "\n";
    int r = 0;
    for (std::sregex_iterator row(xml.begin(), xml.end(), tr); row != end; ++row) {
      ++r;
      if (std::regex_search(row->str(), cant)) tables += "cantSplit " + std::to_string(n) + "." + std::to_string(r) + "\n";
    }
  }
  if (n > 0) out += "tables: " + std::to_string(n) + "\n" + tables;
  return out;
}

// LibreOffice's listing, its alignments named as ours are.
std::string Expected(const std::string &AName) {
  std::string s = test::ReadFileBytes(test::DataFile("odt/fixtures/" + AName + ".lo.txt"));
  s = std::regex_replace(s, std::regex("jc start,"), "jc left,");
  return std::regex_replace(s, std::regex("jc end,"), "jc right,");
}

}  // namespace

// Before, no run was raised or lowered ("cm-1", "D2O", "13C-NMR"); tables fitted their contents,
// stood at the left and broke their kept rows across pages.
TEST(ODTReadProps, PropertiesLastThroughADocxSaveAsLibreOfficeReadsThem) {
  for (const char *name : {"scripts", "sections", "tables"}) {
    SCOPED_TRACE(name);
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TKDNReadODT(&doc).LoadFromFile(UTF8ToString(test::DataFile(std::string("odt/fixtures/") + name + ".odt").string()));
    EXPECT_EQ(PropsListing(test::DocxSaveBytes(doc)), Expected(name));
  }
}

// Each table of a section of its own is a table of the document, with the paragraph after them.
TEST(ODTReadProps, TablesInSectionsOfTheirOwnAreEachRead) {
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNReadODT(&doc).LoadFromFile(UTF8ToString(test::DataFile("odt/fixtures/sections.odt").string()));
  int tables = 0;
  for (int i = 0; i < doc.Paras()->Count(); ++i)
    if (doc.Paras()->GetItems(i)->Type_() == alptTable) ++tables;
  EXPECT_EQ(tables, 3);
}
