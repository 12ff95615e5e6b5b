// What a Word 97-2003 file holds beyond its text comes through a DOCX save: its title, subject,
// author and keywords, each section's page-number format and restart, column breaks (one at a
// paragraph's beginning too) and mirror margins. The files are LibreOffice's of small DOCX
// documents and the values the script put in (Tests/data/doc/held/make_held.py).
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "DocRead.h"
#include "SavedDocx.h"
#include "TestSupport.h"
#include "doc/KDNReadDOC.h"
#include "docx/KDNWriteDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogParas.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

using namespace kdn;

namespace {

// The saved package listed as the script lists what it put in.
std::string Listing(const std::map<std::string, std::string> &AParts, const TKDNDocumentProperties &AProps) {
  std::ostringstream out;
  out << "property title: " << StringToUTF8(AProps.FTitle) << "\n"
      << "property subject: " << StringToUTF8(AProps.FSubject) << "\n"
      << "property author: " << StringToUTF8(AProps.FAuthor) << "\n"
      << "property keywords: " << StringToUTF8(AProps.FTags) << "\n";
  const std::string &doc = AParts.at("word/document.xml");
  const std::regex sect("<w:sectPr[ >][\\s\\S]*?</w:sectPr>"), fmt("w:fmt=\"(\\w+)\""), start("w:start=\"(\\d+)\"");
  int n = 0;
  for (std::sregex_iterator s(doc.begin(), doc.end(), sect), end; s != end; ++s) {
    const std::string xml = s->str();
    const size_t at = xml.find("<w:pgNumType");
    const std::string pg = at == std::string::npos ? std::string() : xml.substr(at, xml.find("/>", at) - at);
    std::smatch f, st;
    const bool hasFmt = std::regex_search(pg, f, fmt), restart = std::regex_search(pg, st, start);
    out << "section " << ++n << " format " << (hasFmt ? f[1].str() : "decimal") << " restart "
        << (restart ? "yes" : "no") << " start " << (restart ? st[1].str() : "1") << "\n";
  }
  // The body's paragraphs: their words, and "[col]" for each column break, in order.
  const std::regex para("<w:p[ >][\\s\\S]*?</w:p>"), item("<w:t(?: [^>]*)?>([^<]*)</w:t>|<w:br w:type=\"column\" ?/>");
  const size_t body = doc.find("<w:body>");
  for (std::sregex_iterator p(doc.begin() + static_cast<std::ptrdiff_t>(body), doc.end(), para), end; p != end; ++p) {
    const std::string xml = p->str();
    std::string words;
    for (std::sregex_iterator t(xml.begin(), xml.end(), item); t != end; ++t)
      words += (*t)[1].matched ? (*t)[1].str() : "[col]";
    if (!words.empty()) out << "paragraph: " << words << "\n";
  }
  const auto settings = AParts.find("word/settings.xml");
  const bool mirror = settings != AParts.end() && settings->second.find("<w:mirrorMargins") != std::string::npos;
  out << "mirror " << (mirror ? "yes" : "no") << "\n";
  return out.str();
}

}  // namespace

// Before, column breaks were dropped and their paragraph's words joined ("BreakFirst" ran on into
// "AfterBreak"), the properties were empty, every section's page numbers were decimal and went
// on, and the pages were not mirrored.
TEST(ReadDOCHeld, PropertiesPageNumbersColumnBreaksAndMirrorMarginsAreKept) {
  for (const char *name : {"one", "two"}) {
    SCOPED_TRACE(name);
    const test::TDocRead read(test::DataFile(std::string("doc/held/") + name + ".doc"));
    const std::map<std::string, std::string> parts = test::PackageParts(test::DocxSaveBytes(*read.Doc));
    EXPECT_EQ(Listing(parts, *read.Doc->DocumentProps()),
              test::ReadFileBytes(test::DataFile(std::string("doc/held/") + name + ".expected.txt")));
  }
}

// A damaged summary information loads what of it is whole and says so; nothing is read past its
// end. The cases change one field of the first fixture's set: where the set lies, its count of
// properties, and the length of the title's text.
TEST(ReadDOCHeld, DamagedSummaryInformationWarnsAndKeepsWhatIsWhole) {
  const std::string file = test::ReadFileBytes(test::DataFile("doc/held/one.doc"));
  // The format id of summary information, as stored; the set's offset follows it.
  const std::string fmtid("\xE0\x85\x9F\xF2\xF9\x4F\x68\x10\xAB\x91\x08\x00\x2B\x27\xB3\xD9", 16);
  const size_t id = file.find(fmtid), title = file.find("Harbour Survey");
  ASSERT_NE(id, std::string::npos);
  ASSERT_NE(title, std::string::npos);
  const uint32_t set = static_cast<uint8_t>(file[id + 16]) | static_cast<uint8_t>(file[id + 17]) << 8;
  const size_t stream = id - 28;
  struct TCase {
    const char *Name;
    size_t At;
    uint32_t Value;
    const char *Title, *Subject;
  } cases[] = {
      {"set past the end", id + 16, 0xFFFFFF00u, "", ""},
      {"count past the set", stream + set + 4, 0x7FFFFFFFu, "", ""},
      {"title longer than the set", title - 4, 0x7FFFFFF0u, "", "Tides and moorings"},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    std::string bytes = file;
    for (int k = 0; k < 4; ++k) bytes[c.At + k] = static_cast<char>(c.Value >> (8 * k) & 0xFF);
    TMemoryStream in;
    in.Write(bytes.data(), static_cast<Int64>(bytes.size()));
    in.SetPosition(0);
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TKDNReadDOC(&doc).LoadFromStream(&in);
    EXPECT_EQ(StringToUTF8(doc.DocumentProps()->FTitle), c.Title);
    EXPECT_EQ(StringToUTF8(doc.DocumentProps()->FSubject), c.Subject);
    TStringList warnings;
    errors.GetWarnings(warnings);
    EXPECT_NE(StringToUTF8(warnings.Text()).find("summary information is damaged"), std::string::npos);
    EXPECT_GT(doc.Paras()->Count(), 1);
  }
}
