// The table of formats: the README's format table says what it holds, the routes every
// deliverable's start-up enters are the ones it lists for both deliverables, and the extension
// lookup everyone uses.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "component/KDNFormatRoutes.h"
#include "component/QuorvelCore.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

std::string Carriers(uint8_t ADeliverables) {
  switch (ADeliverables) {
    case kdnVclPkg | kdnFmxPkg:
      return "`QuorvelVclPkg`, `QuorvelFmxPkg`";
    case kdnVclPkg:
      return "`QuorvelVclPkg`";
    case kdnFmxPkg:
      return "`QuorvelFmxPkg`";
    default:
      return "no";
  }
}

// A row of the README's table as the table of formats makes it: format, extensions, read by,
// written by (the notes after them are the README's own).
std::string RowOf(const TKDNFormat &AFormat) {
  std::string extensions;
  for (const char16_t *e : AFormat.Extensions)
    if (e) extensions += (extensions.empty() ? "`" : " `") + StringToUTF8(e) + "`";
  return "| " + StringToUTF8(AFormat.Name) + " | " + extensions + " | " + Carriers(AFormat.Reads) + " | " +
         Carriers(AFormat.Writes) + " |";
}

// The first four cells of each row of the README's table under "## Formats" (header and rule
// left out).
std::vector<std::string> ReadmeRows() {
  std::istringstream lines(test::ReadFileBytes(test::DataDir().parent_path().parent_path() / "README.md"));
  std::vector<std::string> rows;
  bool inSection = false;
  int seen = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("## ", 0) == 0) inSection = line == "## Formats";
    if (!inSection || line.rfind("|", 0) != 0 || ++seen <= 2) continue;
    size_t at = 0;
    for (int cell = 0; cell < 4 && at != std::string::npos; ++cell) at = line.find('|', at + 1);
    rows.push_back(at == std::string::npos ? line : line.substr(0, at + 1));
  }
  return rows;
}

TEST(FormatTable, TheReadmeTableListsEveryFormatAsTheTableHoldsIt) {
  std::vector<std::string> expected;
  for (const TKDNFormat &format : KDNFormats()) expected.push_back(RowOf(format));
  EXPECT_EQ(ReadmeRows(), expected);
}

// KDNStartFormats enters what every deliverable carries, and nothing more: the FMX deliverable's
// start-up is that alone, the VCL deliverable's adds what the table gives it alone.
TEST(FormatTable, TheSharedStartUpEntersWhatBothDeliverablesCarry) {
  TQuorvelCore core;
  for (const TKDNFormat &format : KDNFormats()) {
    SCOPED_TRACE(StringToUTF8(format.Name));
    EXPECT_EQ(KDNFindReadRoute(format.Type) != nullptr, (format.Reads & kdnFmxPkg) != 0);
    EXPECT_EQ(KDNFindWriteRoute(format.Type) != nullptr, (format.Writes & kdnFmxPkg) != 0);
    EXPECT_EQ(KDNFormatOf(format.Type), &format);
  }
  EXPECT_EQ(KDNFormatOf(aftUnknown), nullptr);
}

TEST(FormatTable, FilesAreKnownByTheirExtensions) {
  const struct {
    const char16_t *Name;
    TKDNFileType Type;  // aftUnknown: no format has the extension
    bool Written;       // a program may name an output so
  } cases[] = {
      {u"a.docx", aftDOCX, true},     {u"A.DOCX", aftDOCX, true},         {u"a.dotx", aftDOCX, false},
      {u"a.dotm", aftDOCX, false},    {u"a.doc", aftDOC, true},           {u"x/a.htm", aftHTML, true},
      {u"a.HTML", aftHTML, true},     {u"a.pdf", aftPDF, true},           {u"a.odt", aftODT, true},
      {u"a.txt", aftTXT, true},       {u"a.rtf", aftRTF, true},           {u"a.docx.bak", aftUnknown, false},
      {u"README", aftUnknown, false}, {u"dir.docx/a", aftUnknown, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    const TKDNFormat *format = KDNFormatOfFile(c.Name);
    EXPECT_EQ(format ? format->Type : aftUnknown, c.Type);
    EXPECT_EQ(format && KDNWrittenAs(*format, c.Name), c.Written);
    // The document component's map: what no format names is DOC.
    EXPECT_EQ(TQuorvelCore::GetFiletype(c.Name), c.Type == aftUnknown ? aftDOC : c.Type);
  }
}

}  // namespace
}  // namespace kdn
