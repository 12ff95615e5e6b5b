// A note whose reference in a Word 97-2003 file is a mark of its own ("*", not the auto-number
// character) keeps that mark through a DOCX save, unnumbered, and numbers no later note. The files
// are LibreOffice's of small DOCX documents, their references made own marks by the script, the
// expected notes the script's, checked against LibreOffice's reading
// (Tests/data/doc/notes/make_notes.py).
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

std::string Trimmed(const std::string &AText) {
  const size_t first = AText.find_first_not_of(' '), last = AText.find_last_not_of(' ');
  return first == std::string::npos ? std::string() : AText.substr(first, last - first + 1);
}

// The note references of a saved package in order, listed as the script lists them.
std::string NoteListing(const std::string &AZip) {
  std::map<std::string, std::string> parts = test::PackageParts(AZip);
  const std::string &doc = parts["word/document.xml"], &notes = parts["word/footnotes.xml"];
  const std::regex text("<w:t(?: [^>]*)?>([^<]*)</w:t>"),
      note("<w:footnote [^>]*?w:id=\"(\\d+)\"[^>]*>([\\s\\S]*?)</w:footnote>"),
      ref("<w:footnoteReference ([^>]*?)/>([\\s\\S]*?)</w:p>"), id("w:id=\"(\\d+)\""),
      own("w:customMarkFollows=\"(1|true|on)\"");
  auto words = [&](const std::string &AXml) {
    std::string out;
    for (std::sregex_iterator t(AXml.begin(), AXml.end(), text), end; t != end; ++t) out += (*t)[1].str();
    return out;
  };
  std::map<std::string, std::string> texts;
  for (std::sregex_iterator n(notes.begin(), notes.end(), note), end; n != end; ++n)
    texts[(*n)[1].str()] = words((*n)[2].str());
  std::string out;
  for (std::sregex_iterator r(doc.begin(), doc.end(), ref), end; r != end; ++r) {
    const std::string attrs = (*r)[1].str(), after = (*r)[2].str();
    std::smatch m;
    if (!std::regex_search(attrs, m, id)) continue;
    const std::string body = texts[m[1].str()];
    if (std::regex_search(attrs, own)) {
      std::smatch t;
      const std::string mark = std::regex_search(after, t, text) ? t[1].str() : std::string();
      out += "note own " + mark + ": " + Trimmed(body.rfind(mark, 0) == 0 ? body.substr(mark.size()) : body) + "\n";
    } else {
      out += "note numbered: " + Trimmed(body) + "\n";
    }
  }
  return out;
}

}  // namespace

// Before, each own mark was read as a number: "*" became note 1 and every later note was
// renumbered, the mark itself gone from the text.
TEST(ReadDOCNotes, OwnMarksAreKeptAndNotNumbered) {
  for (const char *name : {"one", "two"}) {
    SCOPED_TRACE(name);
    const test::TDocRead read(test::DataFile(std::string("doc/notes/") + name + ".doc"));
    EXPECT_EQ(NoteListing(test::DocxSaveBytes(*read.Doc)),
              test::ReadFileBytes(test::DataFile(std::string("doc/notes/") + name + ".notes.txt")));
  }
}
