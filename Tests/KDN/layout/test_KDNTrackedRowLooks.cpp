// Table rows inserted or deleted whole as tracked changes, as our PDF draws their words against
// LibreOffice's PDF of the fixtures of Tests/data/row-looks (made by its make_fixtures.py, whose
// --looks reads both PDFs alike: each word underlined, struck or plain, in a colour or black).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "RequireTool.h"
#include "TestSupport.h"
#include "component_pdf/KDNExportPDF.h"
#include "docx/KDNReadDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

// Word: "LOOK COLOUR", from the script's lines "WORD LOOK COLOUR".
std::map<std::string, std::string> Looks(const std::string &ALines) {
  std::map<std::string, std::string> out;
  std::istringstream in(ALines);
  for (std::string line; std::getline(in, line);) {
    const size_t blank = line.find(' ');
    if (blank != std::string::npos) out[line.substr(0, blank)] = line.substr(blank + 1);
  }
  return out;
}

// Before: the words of a row inserted or deleted whole were drawn as their own changes say, plain
// where the file marks only the row, so that a reader saw no change where accepting all takes the
// row away. A word of such a row looks as LibreOffice draws the row of its kind whose words are
// marked with it (LibreOffice drops the changes of rows whose words are not: see the script); every
// other word as LibreOffice draws it (a word deleted on its own in an inserted row is struck).
TEST(TrackedRowLooks, WordsOfARowInsertedOrDeletedWholeLookAsTheChangeSays) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "poppler-utils");
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftoppm"), "poppler-utils");
  KDN_REQUIRE_TOOL(test::HaveCommand("python3"), "python3");
  struct Case {
    const char *Name;
    std::map<std::string, std::string> As;  // a word of a row whose words are not marked: its row's kind
  };
  const Case cases[] = {
      {"rows", {{"AddedA", "NewA"}, {"AddedB", "NewA"}, {"GoneA", "OldA"}, {"GoneB", "OldA"}}},
      {"nested_rows", {{"InnerGone", "MarkedOld"}, {"OuterGone", "MarkedOld"}, {"RowNew", "MarkedNew"}}},
  };
  const fs::path folder = test::FreshTestFolder("row-looks");
  const std::string script = test::DataFile("row-looks/make_fixtures.py").string();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    const std::map<std::string, std::string> ref =
        Looks(test::ReadFileBytes(test::DataFile(std::string("row-looks/") + c.Name + ".looks")));
    ASSERT_GE(ref.size(), 8u);
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TKDNReadDOCX(&doc).LoadFromFile(
        UTF8ToString(test::DataFile(std::string("row-looks/") + c.Name + ".docx").string()));
    const fs::path pdf = folder / (std::string(c.Name) + ".pdf");
    KDNExportPDFToFile(&doc, UTF8ToString(pdf.string()), TKDNPdfExportOptions());
    const std::map<std::string, std::string> ours =
        Looks(test::CommandOutput("/usr/bin/python3 '" + script + "' --looks '" + pdf.string() + "'"));
    for (const auto &[word, look] : ref) {
      const auto as = c.As.find(word);
      const std::string expected = as == c.As.end() ? look : ref.at(as->second);
      ASSERT_TRUE(ours.count(word)) << word;
      EXPECT_EQ(ours.at(word), expected) << word;
    }
    // The words the rows are meant to look as are changes, not plain text.
    for (const auto &[word, as] : c.As) EXPECT_NE(ref.at(as).substr(0, 5), "plain") << as;
  }
}

}  // namespace
}  // namespace kdn
