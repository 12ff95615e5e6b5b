// Built-in styles of a Word 97-2003 file are the standard styles whatever language names them:
// the files are LibreOffice's of small DOCX documents whose built-in styles were then given
// another language's names, and each paragraph's style in our DOCX save is the one LibreOffice
// reads of the same file (Tests/data/doc/styles/make_styles.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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

// Each paragraph's text and its style's name (lower-cased: word processors take built-in names in
// any case), as the script lists LibreOffice's reading.
std::string StyleListing(const std::string &AZip) {
  std::map<std::string, std::string> parts = test::PackageParts(AZip);
  const std::string &doc = parts["word/document.xml"], &styles = parts["word/styles.xml"];
  std::map<std::string, std::string> names;
  std::string fallback;
  const std::regex style("<w:style ([^>]*)>\\s*<w:name w:val=\"([^\"]+)\""), id("w:styleId=\"([^\"]+)\"");
  for (std::sregex_iterator s(styles.begin(), styles.end(), style), end; s != end; ++s) {
    const std::string attrs = (*s)[1];
    std::smatch m;
    if (!std::regex_search(attrs, m, id)) continue;
    names[m[1]] = (*s)[2];
    if (attrs.find("w:default=\"1\"") != std::string::npos && attrs.find("w:type=\"paragraph\"") != std::string::npos)
      fallback = m[1];
  }
  std::string out;
  const std::regex para("<w:p[ >][\\s\\S]*?</w:p>"), text("<w:t(?: [^>]*)?>([^<]*)</w:t>"),
      pstyle("<w:pStyle w:val=\"([^\"]+)\"");
  for (std::sregex_iterator p(doc.begin(), doc.end(), para), end; p != end; ++p) {
    const std::string xml = p->str();
    std::string words;
    for (std::sregex_iterator t(xml.begin(), xml.end(), text); t != end; ++t) words += (*t)[1].str();
    if (words.empty()) continue;
    std::smatch m;
    const std::string sid = std::regex_search(xml, m, pstyle) ? m[1].str() : fallback;
    out += words + ": " + (names.count(sid) ? names[sid] : sid) + "\n";
  }
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace

// Before, "Otsikko 7" and "Normál" were kept as styles of those names, which a DOCX save wrote as
// styles of the file's own, not as "heading 7" and "Normal".
TEST(ReadDOCStyles, BuiltInStylesTakeTheirStandardNames) {
  for (const char *name : {"headings", "captions"}) {
    SCOPED_TRACE(name);
    const test::TDocRead read(test::DataFile(std::string("doc/styles/") + name + ".doc"));
    std::string want = test::ReadFileBytes(test::DataFile(std::string("doc/styles/") + name + ".styles.txt"));
    std::transform(want.begin(), want.end(), want.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(StyleListing(test::DocxSaveBytes(*read.Doc)), want);
  }
}
