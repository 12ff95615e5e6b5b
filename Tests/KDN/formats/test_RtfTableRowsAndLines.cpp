// Rows that leave grid columns empty before their first cell or after their last, and lines,
// through RTF: a DOCX read, written to RTF, read back and saved as DOCX keeps the rows' skipped
// columns and the cells where they stood, and the lines with their ends, colour and width; and
// LibreOffice places the cells and the lines of our RTF as it places those of the DOCX. The
// fixture and what each cell and line must say are made by
// Tests/data/rtf/rowslines/make_rowslines.py.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "RequireTool.h"
#include "RtfWriteSupport.h"
#include "TestSupport.h"
#include "ZipPartsForTests.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "formats/KDNReadRTF.h"
#include "formats/KDNWriteRTF.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {
// A name of its own: batch builds compile this file with others that have helpers of these names.
namespace rowslines {

namespace fs = std::filesystem;

fs::path FixtureDir() {
  return test::DataFile("rtf/rowslines");
}

// The lines of rows-lines.txt that begin with AKind, without it: "TEXT BEFORE AFTER LEFT" for a
// cell, "HOLDER X1 Y1 X2 Y2 COLOUR WEIGHT" for a line.
std::map<std::string, std::string> Expected(const std::string &AKind) {
  std::map<std::string, std::string> out;
  std::istringstream in(test::ReadFileBytes(FixtureDir() / "rows-lines.txt"));
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(AKind + " ", 0) != 0) continue;
    const std::string rest = line.substr(AKind.size() + 1);
    out[rest.substr(0, rest.find(' '))] = rest.substr(rest.find(' ') + 1);
  }
  return out;
}

std::string DocumentPart(const std::string &AZip) {
  for (const test::TZipPart &part : test::ReadZipParts(AZip, test::IsXmlPartName))
    if (part.name == "word/document.xml") return part.data;
  return std::string();
}

std::string First(const std::string &AText, const std::string &ARe) {
  std::smatch m;
  return std::regex_search(AText, m, std::regex(ARe)) ? m[1].str() : std::string();
}

// Each cell with text of a package's tables: "BEFORE AFTER LEFT", the columns its row skips and its
// left edge in twips from the row's start, as the grid and the columns before it give it.
std::map<std::string, std::string> CellPlaces(const std::string &ADocument) {
  std::map<std::string, std::string> out;
  for (size_t at = ADocument.find("<w:tbl>"); at != std::string::npos; at = ADocument.find("<w:tbl>", at + 1)) {
    const std::string table = ADocument.substr(at, ADocument.find("</w:tbl>", at) - at);
    std::vector<long> grid;
    const std::regex col("<w:gridCol w:w=\"([0-9]+)\"");
    for (std::sregex_iterator it(table.begin(), table.end(), col), end; it != end; ++it)
      grid.push_back(std::stol((*it)[1].str()));
    for (size_t r = table.find("<w:tr"); r != std::string::npos; r = table.find("<w:tr", r + 1)) {
      if (table.compare(r, 6, "<w:tr>") != 0 && table.compare(r, 6, "<w:tr ") != 0) continue;
      const std::string row = table.substr(r, table.find("</w:tr>", r) - r);
      const std::string before = First(row, "<w:gridBefore w:val=\"([0-9]+)\""),
                        after = First(row, "<w:gridAfter w:val=\"([0-9]+)\"");
      size_t column = before.empty() ? 0 : std::stoul(before);
      for (size_t c = row.find("<w:tc"); c != std::string::npos; c = row.find("<w:tc", c + 1)) {
        if (row.compare(c, 6, "<w:tc>") != 0 && row.compare(c, 6, "<w:tc ") != 0) continue;
        const std::string cell = row.substr(c, row.find("</w:tc>", c) - c);
        std::string text;
        const std::regex words("<w:t(?: [^>]*)?>([^<]*)</w:t>");
        for (std::sregex_iterator it(cell.begin(), cell.end(), words), end; it != end; ++it) text += (*it)[1].str();
        long left = 0;
        for (size_t k = 0; k < column && k < grid.size(); ++k) left += grid[k];
        if (!text.empty())
          out[text] =
              (before.empty() ? "0" : before) + " " + (after.empty() ? "0" : after) + " " + std::to_string(left);
        const std::string span = First(cell, "<w:gridSpan w:val=\"([0-9]+)\"");
        column += span.empty() ? 1 : std::stoul(span);
      }
    }
  }
  return out;
}

// The paragraph of a package that holds the text AText.
std::string ParagraphWith(const std::string &ADocument, const std::string &AText) {
  const size_t text = ADocument.find(">" + AText + "<");
  if (text == std::string::npos) return std::string();
  size_t from = ADocument.rfind("<w:p>", text);
  const size_t spaced = ADocument.rfind("<w:p ", text);
  if (from == std::string::npos || (spaced != std::string::npos && spaced > from)) from = spaced;
  if (from == std::string::npos) return std::string();
  return ADocument.substr(from, ADocument.find("</w:p>", text) - from);
}

// A VML length as points ("144pt", "2pt", "0", ".5pt"; a bare number counts as points).
std::string Points(std::string AText) {
  if (AText.size() > 2 && AText.compare(AText.size() - 2, 2, "pt") == 0) AText.resize(AText.size() - 2);
  std::ostringstream out;
  out << static_cast<double>(Round(std::stod(AText.empty() ? "0" : AText) * 100)) / 100;
  return out.str();
}

// The line in the paragraph holding AHolder as a VML line gives it: "X1 Y1 X2 Y2 COLOUR WEIGHT".
std::string VmlLine(const std::string &ADocument, const std::string &AHolder) {
  const std::string p = ParagraphWith(ADocument, AHolder);
  const size_t at = p.find("<v:line ");
  if (at == std::string::npos) return "no line";
  const std::string line = p.substr(at, p.find('>', at) - at);
  const std::string from = First(line, " from=\"([^\"]*)\""), to = First(line, " to=\"([^\"]*)\"");
  auto pair = [&](const std::string &APoint) {
    const size_t comma = APoint.find(',');
    return Points(APoint.substr(0, comma)) + " " + Points(comma == std::string::npos ? "" : APoint.substr(comma + 1));
  };
  std::string colour = First(line, " strokecolor=\"#?([^\"]*)\"");
  for (char &c : colour) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return pair(from) + " " + pair(to) + " " + colour + " " + Points(First(line, " strokeweight=\"([^\"]*)\""));
}

// The fixture read from DOCX and written as RTF.
std::string OurRtf(TKDNErrorManager *AErrors) {
  TKDNLogDocEditor doc(aldtMain, AErrors, nullptr);
  TKDNReadDOCX(&doc).LoadFromFile(UTF8ToString((FixtureDir() / "rows-lines.docx").string()));
  TMemoryStream rtf;
  TKDNWriteRTF(&doc).SaveToStream(&rtf);
  return test::StreamBytes(rtf);
}

TEST(RtfRowsAndLines, DocxThroughRtfKeepsSkippedColumnsAndLines) {
  const std::map<std::string, std::string> cells = Expected("cell"), lines = Expected("line");
  ASSERT_EQ(cells.size(), 15u);
  ASSERT_EQ(lines.size(), 2u);
  TKDNErrorManager errors;
  const std::string rtf = OurRtf(&errors);
  // Read back and saved as DOCX.
  TMemoryStream in;
  in.WriteBuffer(rtf.data(), static_cast<Integer>(rtf.size()));
  in.SetPosition(0);
  TKDNLogDocEditor again(aldtMain, &errors, nullptr);
  TKDNReadRTF(&again).LoadFromStream(&in, false);
  TMemoryStream docx;
  TKDNWriteDOCX(&again).SaveToStream(&docx);
  const std::string document = DocumentPart(test::StreamBytes(docx));
  ASSERT_FALSE(document.empty());
  const std::map<std::string, std::string> places = CellPlaces(document);
  for (const auto &[text, place] : cells) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(places.count(text));
    EXPECT_EQ(places.at(text), place);
  }
  for (const auto &[holder, line] : lines) {
    SCOPED_TRACE(holder);
    EXPECT_EQ(VmlLine(document, holder), line);
  }
}

// The row's edges of our RTF read and written again are the same: the first cell does not grow by
// its margin each time.
TEST(RtfRowsAndLines, RowEdgesStayThroughRtfAgain) {
  TKDNErrorManager errors;
  const std::string first = OurRtf(&errors);
  TMemoryStream in;
  in.WriteBuffer(first.data(), static_cast<Integer>(first.size()));
  in.SetPosition(0);
  TKDNLogDocEditor again(aldtMain, &errors, nullptr);
  TKDNReadRTF(&again).LoadFromStream(&in, false);
  TMemoryStream out;
  TKDNWriteRTF(&again).SaveToStream(&out);
  auto edges = [](const std::string &ARtf) {
    std::string words;
    const std::regex edge("\\\\(trleft|trwWidth[AB]?|cellx)(-?[0-9]+)");
    for (std::sregex_iterator it(ARtf.begin(), ARtf.end(), edge), end; it != end; ++it) words += it->str();
    return words;
  };
  EXPECT_NE(edges(first).find("\\trwWidthB2500"), std::string::npos) << edges(first);
  EXPECT_EQ(edges(test::StreamBytes(out)), edges(first));
}

// LibreOffice's DOCX of AFiles (in ADir), by file name: its document part.
std::map<std::string, std::string> LibreOfficeDocx(const fs::path &ADir, const std::vector<std::string> &AFiles) {
  // A profile of the test's own, so that runs side by side do not meet in one.
  std::string cmd = "cd '" + ADir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                    (ADir / "profile").string() + " --headless --norestore --convert-to docx --outdir lo";
  for (const std::string &f : AFiles) cmd += " '" + f + "'";
  test::CommandOutput(cmd + " >/dev/null 2>&1");
  std::map<std::string, std::string> out;
  for (const std::string &f : AFiles) {
    const fs::path docx = ADir / "lo" / fs::path(f).replace_extension(".docx");
    out[f] = fs::exists(docx) ? DocumentPart(test::ReadFileBytes(docx)) : std::string();
  }
  return out;
}

// The place of the drawing in the paragraph holding AHolder as a DrawingML anchor gives it: what
// its offsets count from, the offsets and size (whole points) and its flips.
std::string AnchoredLine(const std::string &ADocument, const std::string &AHolder) {
  const std::string p = ParagraphWith(ADocument, AHolder);
  const size_t at = p.find("<wp:anchor");
  if (at == std::string::npos) return "no drawing";
  const std::string anchor = p.substr(at, p.find("</wp:anchor>", at) - at);
  auto points = [&](const std::string &ARe) {
    const std::string emu = First(anchor, ARe);
    return emu.empty() ? std::string("-") : std::to_string(Round(std::stod(emu) / 12700));
  };
  return First(anchor, "<wp:positionH relativeFrom=\"([a-zA-Z]*)\"") + " " +
         First(anchor, "<wp:positionV relativeFrom=\"([a-zA-Z]*)\"") + " " +
         points("<wp:positionH[^>]*>\\s*<wp:posOffset>(-?[0-9]+)") + " " +
         points("<wp:positionV[^>]*>\\s*<wp:posOffset>(-?[0-9]+)") + " " + points("<wp:extent cx=\"([0-9]+)\"") + " " +
         points("<wp:extent cx=\"[0-9]+\" cy=\"([0-9]+)\"") + " flipH " +
         First(anchor, "<a:xfrm[^>]* flipH=\"([a-z0-9]*)\"") + " flipV " +
         First(anchor, "<a:xfrm[^>]* flipV=\"([a-z0-9]*)\"") + " " + First(anchor, "prst=\"([a-zA-Z0-9]*)\"");
}

TEST(RtfRowsAndLinesLibreOffice, OurRtfPlacesCellsAndLinesAsTheDocx) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  const fs::path dir = test::FreshTestFolder("rtfrowslines");
  fs::copy_file(FixtureDir() / "rows-lines.docx", dir / "rows-lines.docx");
  TKDNErrorManager errors;
  { std::ofstream(dir / "ours.rtf", std::ios::binary) << OurRtf(&errors); }
  std::map<std::string, std::string> lo = LibreOfficeDocx(dir, {"rows-lines.docx", "ours.rtf"});
  ASSERT_FALSE(lo["rows-lines.docx"].empty()) << "LibreOffice made no DOCX";
  ASSERT_FALSE(lo["ours.rtf"].empty()) << "LibreOffice made no DOCX of our RTF";
  // The cells' left edges (LibreOffice may write a skipped column as a cell of its own).
  const std::map<std::string, std::string> theirs = CellPlaces(lo["rows-lines.docx"]),
                                           ours = CellPlaces(lo["ours.rtf"]);
  // LibreOffice's RTF import reads no room left empty before a row's first cell (\\trwWidthB): that
  // cell starts at the row's left edge. The others' edges are where the DOCX has them.
  auto left = [](const std::string &APlace) { return APlace.substr(APlace.rfind(' ') + 1); };
  std::string previous = "none";
  for (const auto &[text, place] : Expected("cell")) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(theirs.count(text) && ours.count(text));
    const bool firstAfterRoom = place[0] != '0' && previous.rfind(text.substr(0, 1), 0) != 0;
    previous = text;
    if (!firstAfterRoom) {
      EXPECT_EQ(left(ours.at(text)), left(theirs.at(text)));
    }
  }
  for (const auto &[holder, line] : Expected("line")) {
    SCOPED_TRACE(holder);
    const std::string want = AnchoredLine(lo["rows-lines.docx"], holder);
    EXPECT_NE(want, "no drawing");
    EXPECT_EQ(AnchoredLine(lo["ours.rtf"], holder), want);
  }
  fs::remove_all(dir);
}

}  // namespace rowslines
}  // namespace kdn
