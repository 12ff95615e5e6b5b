// Lists whose instances override levels of a shared abstract list (a new start, a level of their
// own): the labels the document shows, against LibreOffice's PDF of the same fixtures (made with
// their expected text by Tests/data/docx-numbering/make_overrides.py), as loaded and after a save.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "DocxReadFixture.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "rtl/Unicode.h"

using namespace kdn;

namespace {

// The expected lines of each fixture, by its name.
std::map<std::string, std::string> Expected() {
  std::istringstream in(test::ReadFileBytes(test::DataFile("docx-numbering/overrides-expected.txt")));
  std::map<std::string, std::string> out;
  std::string line, name;
  while (std::getline(in, line)) {
    if (line.rfind("  ", 0) == 0)
      out[name] += line.substr(2) + "\n";
    else
      name = line;
  }
  return out;
}

// The document's text export with its list labels, one paragraph a line, tabs as blanks.
std::string Shown(TKDNLogDocEditor &ADoc) {
  std::string text = StringToUTF8(ADoc.GetFileText()), out;
  for (char c : text)
    if (c == '\t')
      out += ' ';
    else if (c != '\r')
      out += c;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out + "\n";
}

}  // namespace

TEST(DocxNumberingOverrides, LabelsAsLibreOfficeShowsThemLoadedAndSaved) {
  const auto expected = Expected();
  ASSERT_EQ(expected.size(), 3u);
  for (const auto &[name, want] : expected) {
    SCOPED_TRACE(name);
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TKDNReadDOCX(&doc).LoadFromFile(UTF8ToString(test::DataFile("docx-numbering/" + name + ".docx").string()));
    EXPECT_EQ(Shown(doc), want);
    TKDNErrorManager errors2;
    TKDNLogDocEditor again(aldtMain, &errors2, nullptr);
    test::SaveAndLoad(doc, again);
    EXPECT_EQ(Shown(again), want);
  }
}
