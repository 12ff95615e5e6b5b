// A Word 97-2003 file whose style sheet, font table or property page tables lie past its end loads
// its text and says what it did not read (the files are LibreOffice's, cut short by
// Tests/data/doc/cut/make_cut.py, which lists the tables it moved past the end).
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "DocRead.h"
#include "TestSupport.h"
#include "doc/KDNReadDOC.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

using namespace kdn;

// Before, both loaded with no warning: styles, fonts and formatting were dropped unsaid.
TEST(ReadDOCCut, TablesPastTheEndAreNamedInAWarning) {
  for (const char *name : {"styles", "bins"}) {
    SCOPED_TRACE(name);
    test::TDocRead read(test::DataFile(std::string("doc/cut/") + name + ".doc"));
    TKDNLogDocEditor &doc = *read.Doc;
    std::string text;
    for (int i = 0; i < doc.Paras()->Count(); ++i)
      if (TKDNLogPara *p = doc.Paras()->GetParas(i)) text += StringToUTF8(p->GetPlainText()) + "\n";
    EXPECT_NE(text.find("Heading words"), std::string::npos) << text;
    EXPECT_NE(text.find("italic words"), std::string::npos) << text;
    TStringList warnings;
    read.Errors.GetWarnings(warnings);
    ASSERT_EQ(warnings.Count(), 1) << StringToUTF8(warnings.Text());
    const std::string warning = StringToUTF8(warnings[0]);
    // It reads as a sentence: what lies past the end, then that it was not read.
    EXPECT_EQ(warning.rfind("the Word 97-2003 file is cut short: its ", 0), 0u) << warning;
    const std::string tail = " lie past the file's end and were not read";
    EXPECT_TRUE(warning.size() > tail.size() && warning.compare(warning.size() - tail.size(), tail.size(), tail) == 0)
        << warning;
    std::istringstream cut(test::ReadFileBytes(test::DataFile(std::string("doc/cut/") + name + ".cut.txt")));
    for (std::string table; std::getline(cut, table);) EXPECT_NE(warning.find(table), std::string::npos) << warning;
  }
}
