// A section a package gave and a program then edits is saved as edited: what the package gave of
// it beside the model (columns of their own widths) does not stand for the program's columns.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DocxReadFixture.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "model/KDNDocProps.h"

namespace kdn::test {
namespace {

namespace fs = std::filesystem;

// Three columns of their own widths and a text grid (kept beside the model), on a letter page.
const std::string kThreeColumns =
    P(R_("one")) +
    "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" "
    "w:left=\"1440\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/><w:cols w:num=\"3\" w:space=\"300\" "
    "w:equalWidth=\"0\"><w:col w:w=\"2000\" w:space=\"300\"/><w:col w:w=\"3000\" w:space=\"300\"/><w:col "
    "w:w=\"3760\"/></w:cols><w:docGrid w:linePitch=\"360\"/></w:sectPr>";

// LibreOffice reads the page's columns of our save as the program set them.
TEST(DocxSectionEditsPeers, LibreOfficeReadsTheColumnsAProgramSet) {
  KDN_REQUIRE_TOOL(HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(HaveCommand("unzip"), "unzip");
  const fs::path dir = FreshTestFolder("quorvel-docx-section-edits");
  const std::string in = "cd '" + dir.string() + "' && ";
  const struct {
    const char *what;
    int columns;  // as set; 1: none
    std::string expected;
  } cases[] = {{"two", 2, "2"}, {"none", 1, "1"}, {"four", 4, "4"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Loaded doc(kThreeColumns);
    ASSERT_EQ(doc.Doc.SEP()->FCols->Count(), 3);
    doc.Doc.SEP()->AddCols(c.columns, 18.0);
    const std::string name = std::string("saved-") + c.what;
    TKDNWriteDOCX(&doc.Doc).SaveToFile(UTF8ToString((dir / (name + ".docx")).string()));
    CommandOutput(in + "timeout 300 soffice -env:UserInstallation=file://" + (dir / "profile").string() +
                  " --headless --norestore --convert-to odt " + name + ".docx >/dev/null 2>&1");
    const std::string count = CommandOutput(in + "unzip -p " + name +
                                            ".odt content.xml styles.xml | grep -o 'fo:column-count=\"[0-9]*\"' | "
                                            "grep -o '[0-9][0-9]*' | sort -u | tr -d '\\n'");
    EXPECT_EQ(count.empty() ? "1" : count, c.expected);
    const std::string body = CommandOutput(in + "unzip -p " + name + ".docx word/document.xml");
    EXPECT_NE(body.find("<w:docGrid"), std::string::npos) << "what the model does not hold stays";
  }
}

}  // namespace
}  // namespace kdn::test
