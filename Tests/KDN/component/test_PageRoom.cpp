// A document whose page leaves no room for text (margins that meet or pass each other) loads as the
// file gives it, with a warning that names the section and its values in points to the hundredth.
// The fixtures and the warnings expected of them are made by Tests/data/page-room/make_fixtures.py
// from the twips the files hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "component/QuorvelCore.h"
#include "docx/KDNReadDOCX.h"
#include "formats/KDNReadRTF.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace page_room_test {
namespace {

namespace fs = std::filesystem;

const std::string kAbout = "page without room for text: ";

// The warnings expected of each fixture: per file, per section, the faults the script found.
std::map<std::string, std::map<int, std::vector<std::string>>> Expected() {
  std::map<std::string, std::map<int, std::vector<std::string>>> out;
  std::ifstream in(test::DataFile("page-room/expected.txt"));
  std::string line;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t'), tab2 = line.find('\t', tab + 1);
    if (tab == std::string::npos || tab2 == std::string::npos) continue;
    out[line.substr(0, tab)][std::stoi(line.substr(tab + 1, tab2 - tab - 1))].push_back(line.substr(tab2 + 1));
  }
  return out;
}

// The warnings the script's list gives a fixture, one per section without room, in the order of the
// sections.
std::vector<std::string> WantedWarnings(const std::string &AName) {
  static const auto expected = Expected();
  std::vector<std::string> want;
  if (auto it = expected.find(AName); it != expected.end())
    for (const auto &[section, faults] : it->second) {
      std::string text = kAbout + "section " + std::to_string(section) + " has ";
      for (size_t f = 0; f < faults.size(); ++f) text += (f > 0 ? " and " : "") + faults[f];
      want.push_back(text + ", kept as read");
    }
  return want;
}

std::vector<std::string> PageWarnings(TKDNErrorManager *AErrors) {
  TStringList warnings;
  AErrors->GetWarnings(warnings);
  std::vector<std::string> out;
  for (Integer i = 0; i < warnings.Count(); ++i) {
    const std::string text = StringToUTF8(warnings[i]);
    if (text.rfind(kAbout, 0) == 0) out.push_back(text);
  }
  return out;
}

std::vector<std::string> PageWarnings(TQuorvelCore &ACore) {
  return PageWarnings(ACore.Editor()->Errors());
}

const char *const kFixtures[] = {"wide-margins.docx",  "wide-margins.rtf", "second-section.docx",
                                 "second-section.rtf", "fine.docx",        "fine.rtf"};

TEST(PageRoom, EachSectionWithoutRoomIsNamedWithItsValues) {
  const auto expected = Expected();
  ASSERT_EQ(expected.size(), 4u) << "expected.txt lists the four fixtures that have faults";
  for (const char *name : kFixtures) {
    SCOPED_TRACE(name);
    TQuorvelCore core;
    core.LoadFromFile(UTF8ToString(test::DataFile(std::string("page-room/") + name).string()));
    EXPECT_EQ(PageWarnings(core), WantedWarnings(name));
  }
}

// The document keeps what the file gave (layout copes with a page without room), and a document
// loaded after it starts without the warning.
TEST(PageRoom, TheFilesValuesAreKeptAndTheWarningGoesWithItsDocument) {
  TQuorvelCore core;
  core.LoadFromFile(UTF8ToString(test::DataFile("page-room/wide-margins.rtf").string()));
  ASSERT_EQ(PageWarnings(core).size(), 1u);
  EXPECT_DOUBLE_EQ(core.Editor()->SEP()->GetMargLeft(), 7205 / 20.0);
  EXPECT_DOUBLE_EQ(core.Editor()->SEP()->GetMargRight(), 5035 / 20.0);
  EXPECT_DOUBLE_EQ(core.Editor()->SEP()->GetPageWidth(), 612.0);
  core.LoadFromFile(UTF8ToString(test::DataFile("page-room/fine.docx").string()));
  EXPECT_TRUE(PageWarnings(core).empty());
}

// A program that calls a reader itself, without the document core, is told the same, once, whether
// the reader is given the file's name or a stream.
TEST(PageRoom, AReaderCalledDirectlyWarnsAsTheCoreDoes) {
  for (const char *name : kFixtures) {
    SCOPED_TRACE(name);
    const std::string file = test::DataFile(std::string("page-room/") + name).string();
    const bool docx = std::string(name).ends_with(".docx");
    for (const bool byName : {true, false}) {
      SCOPED_TRACE(byName ? "by name" : "from a stream");
      TKDNErrorManager errors;
      TKDNLogDocEditor editor(aldtMain, &errors, nullptr);
      TFileStream stream(UTF8ToString(file), fmOpenRead | fmShareDenyNone);
      if (docx) {
        TKDNReadDOCX reader(&editor);
        byName ? reader.LoadFromFile(UTF8ToString(file)) : reader.LoadFromStream(&stream);
      } else {
        TKDNReadRTF reader(&editor);
        byName ? reader.LoadFromFile(UTF8ToString(file)) : reader.LoadFromStream(&stream, false);
      }
      EXPECT_EQ(PageWarnings(&errors), WantedWarnings(name));
    }
  }
}

// Text appended to a document whose page has no room (each append ends an update of the editor, as
// a load does) leaves the load's warning as it was: said once.
TEST(PageRoom, AppendedTextDoesNotSayItAgain) {
  for (const bool rtf : {true, false}) {
    SCOPED_TRACE(rtf ? "RTF" : "HTML");
    TQuorvelCore core;
    core.LoadFromFile(UTF8ToString(test::DataFile("page-room/wide-margins.docx").string()));
    ASSERT_EQ(PageWarnings(core), WantedWarnings("wide-margins.docx"));
    TStringStream more(
        RawByteString(rtf ? "{\\rtf1\\ansi appended\\par}" : "<html><body><p>appended</p></body></html>"));
    rtf ? core.Editor()->AppendRichText(&more) : core.Editor()->AppendHTMLText(&more);
    EXPECT_NE(StringToUTF8(core.Editor()->GetFileText()).find("appended"), std::string::npos);
    EXPECT_EQ(PageWarnings(core), WantedWarnings("wide-margins.docx"));
  }
}

}  // namespace
}  // namespace page_room_test
}  // namespace kdn
