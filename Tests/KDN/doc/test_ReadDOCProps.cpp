// Raised and lowered text, the document's protection, changes tracked as made, rows kept on one
// page and a table's fixed layout of a Word 97-2003 file last through a DOCX save as LibreOffice
// reads them of the same file (Tests/data/doc/props/make_props.py); and each lock of the document
// properties puts its protection in force.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "DocBuilder.h"
#include "DocRead.h"
#include "SavedDocx.h"
#include "TestSupport.h"
#include "docx/KDNWriteDOCX.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNRevision.h"
#include "rtl/Streams.h"

using namespace kdn;

namespace {

// A saved package listed as the script lists LibreOffice's DOCX of the file.
std::string PropsListing(const std::string &AZip) {
  const std::string doc = test::PackagePart(AZip, "word/document.xml"),
                    settings = test::PackagePart(AZip, "word/settings.xml");
  std::string out = test::RaisedRunsListing(doc);
  const std::regex tr("<w:tr[ >][\\s\\S]*?</w:tr>"), cant("<w:cantSplit(/>| w:val=\"(1|true|on)\")"),
      layout("<w:tblLayout w:type=\"(\\w+)\"");
  std::smatch m;
  if (std::regex_search(settings, m, std::regex("<w:documentProtection [^>]*")) &&
      std::regex_search(m.str(), std::regex("w:enforcement=\"(1|true|on)\""))) {
    const std::string tag = m.str();
    if (std::regex_search(tag, m, std::regex("w:edit=\"(\\w+)\""))) out += "protection: " + m[1].str() + "\n";
  }
  if (std::regex_search(settings, std::regex("<w:trackRevisions(/>| w:val=\"(1|true|on)\")")))
    out += "trackRevisions\n";
  for (std::sregex_iterator l(doc.begin(), doc.end(), layout), end; l != end; ++l)
    out += "tblLayout: " + (*l)[1].str() + "\n";
  int n = 0;
  for (std::sregex_iterator r(doc.begin(), doc.end(), tr), end; r != end; ++r) {
    ++n;
    if (std::regex_search(r->str(), cant)) out += "cantSplit " + std::to_string(n) + "\n";
  }
  return out.empty() ? "\n" : out;
}

}  // namespace

// Before, no run was raised or lowered ("cm-1", "D2O", "13C-NMR"), the form was freely editable,
// changes were not tracked, and the row could break across pages in a table that fits its
// contents. The files of reading only and comments only, which LibreOffice writes unprotected, stay
// unprotected.
TEST(ReadDOCProps, PropertiesLastThroughADocxSaveAsLibreOfficeReadsThem) {
  for (const char *name : {"scripts", "forms", "readonly", "comments", "tracked", "rows"}) {
    SCOPED_TRACE(name);
    const test::TDocRead read(test::DataFile(std::string("doc/props/") + name + ".doc"));
    EXPECT_EQ(PropsListing(test::DocxSaveBytes(*read.Doc)),
              test::ReadFileBytes(test::DataFile(std::string("doc/props/") + name + ".lo.txt")));
  }
}

// Each lock of the document properties, as a word processor stores it: forms (byte 7, 02 hex),
// tracked changes (byte 7, 40 hex), comments (byte 6, 10 hex), and comments read as reading only
// where a later word processor's properties say so (byte 594, its first bit). Before, none was read.
TEST(ReadDOCProps, EachLockOfTheDocumentPropertiesIsEnforced) {
  const struct {
    const char *What;
    size_t Byte;
    uint8_t Bits;
    bool ReadOnly;
    TKDNDOPProtectionEditing Editing;
  } cases[] = {{"none", 7, 0x00, false, adpeNone},
               {"forms", 7, 0x02, false, adpeForms},
               {"tracked changes", 7, 0x40, false, adpeTrackChanges},
               {"comments", 6, 0x10, false, adpeComments},
               {"reading only", 6, 0x10, true, adpeReadOnly}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    test::TDocBuilder b;
    b.Pieces = {{u"Form text\r", true}};
    std::vector<uint8_t> dop(610, 0);
    dop[c.Byte] = c.Bits;
    if (c.ReadOnly) dop[594] = 0x01;
    b.Blobs = {{62, dop}};
    const std::vector<uint8_t> bytes = b.Bytes();
    const test::TDocRead read(bytes);
    const TKDNDOPProtection *p = read.Doc->DOP()->FProtection.get();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->FEditing, c.Editing);
    EXPECT_EQ(p->FEnforcement, c.Editing != adpeNone);
    // The text is read whole, not left out of runs made read-only while reading.
    EXPECT_EQ(StringToUTF8(read.Para(0)->GetPlainText()), "Form text");
  }
}

// Changes are tracked as made where the document properties say so (byte 5, 80 hex).
TEST(ReadDOCProps, ChangesAreTrackedWhereTheDocumentSaysSo) {
  for (const bool tracked : {false, true}) {
    SCOPED_TRACE(tracked);
    test::TDocBuilder b;
    b.Pieces = {{u"Text\r", true}};
    std::vector<uint8_t> dop(544, 0);
    dop[5] = tracked ? 0x80 : 0;
    b.Blobs = {{62, dop}};
    const std::vector<uint8_t> bytes = b.Bytes();
    const test::TDocRead read(bytes);
    ASSERT_NE(read.Doc->Revision(), nullptr);
    EXPECT_EQ(read.Doc->Revision()->TrackChanges(), tracked);
  }
}
