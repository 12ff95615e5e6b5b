// What goes through RTF that was lost or changed on the way, each on small fixtures made by
// Tests/data/rtf/fidelity/make_fidelity.py: tables that name no borders, tables right after
// tables, protection of formatting alone and editing permission ranges, the page colour,
// hyphenation, note numbering, a link's tooltip, emphasis marks, a frame given in a group, and the
// pages of a file that ends in a section end, of frames on either side of a page break and of a
// column break. Each is read, saved as RTF and read back (and where a package holds it, saved as
// DOCX and read back); LibreOffice's reading of our saves and of the fixtures says the same where
// it can tell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "KDNReadRTFTestSupport.h"
#include "RequireTool.h"
#include "RtfWriteSupport.h"
#include "TestSupport.h"
#include "ZipPartsForTests.h"
#include "component_pdf/KDNExportPDF.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "formats/KDNKeptValue.h"
#include "formats/KDNReadRTF.h"
#include "formats/KDNWriteRTF.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace rtf_fidelity {
namespace {

namespace fs = std::filesystem;
using test::U8;

using Doc = test::TRtfDoc;

fs::path Fixture(const std::string &AName) {
  return test::DataFile("rtf/fidelity/" + AName);
}

// A fixture read by its kind: a package or RTF.
void Load(TKDNLogDocEditor *ADoc, const std::string &AName) {
  test::LoadFixtureFile(ADoc, Fixture(AName));
}

// A fixture's reading as ASignature gives it: as read, after one and after two RTF saves read
// back, and with ADocx after a DOCX save read back.
void ExpectKept(const std::string &AName, const std::string &AWant,
                const std::function<std::string(TKDNLogDocEditor *)> &ASignature, bool ADocx) {
  test::ExpectKeptThrough(Fixture(AName), AWant, ASignature, ADocx, true);
}

// ---------------------------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------------------------

bool Lined(const TKDNDocPropBorder *ABorder) {
  return ABorder && ABorder->Assigned();
}

// Per table, per row, per cell the sides drawn with a line (t, l, b, r): the cell's own, or its
// neighbour's on that edge, else the table's outer side or its inside line.
std::string TableLines(TKDNLogDocEditor *ADoc) {
  std::string out;
  TKDNLogParas *paras = ADoc->Paras();
  for (int i = 0; i < paras->Count(); ++i) {
    auto *table = dynamic_cast<TKDNTable *>(paras->GetItems(i));
    if (!table) continue;
    out += "table";
    const TKDNTAPX *tapx = table->TAPX();
    // The side of the cell at (ARow, ACol) of its own: 1 a line, 0 none said, -1 said to be none.
    auto own = [table](int ARow, int ACol, int ASide) {
      if (ARow < 0 || ARow >= table->Count() || ACol < 0 || ACol >= table->GetRows(ARow)->Count()) return 0;
      TKDNTableCell *cell = table->GetRows(ARow)->GetCells(ACol);
      const TKDNDocPropBorders *b = cell->Props() ? cell->Props()->FBorders.get() : nullptr;
      const TKDNDocPropBorder *side =
          !b ? nullptr : ASide == 0 ? b->Top() : ASide == 1 ? b->Left() : ASide == 2 ? b->Bottom() : b->Right();
      return !side || side->FStyle == stbNil ? 0 : Lined(side) ? 1 : -1;
    };
    for (int r = 0; r < table->Count(); ++r) {
      TKDNTableRow *row = table->GetRows(r);
      out += "\n ";
      for (int c = 0; c < row->Count(); ++c) {
        const bool last = r + 1 == table->Count(), right = c + 1 == row->Count();
        const int mine[4] = {own(r, c, 0), own(r, c, 1), own(r, c, 2), own(r, c, 3)};
        const int theirs[4] = {own(r - 1, c, 2), own(r, c - 1, 3), own(r + 1, c, 0), own(r, c + 1, 1)};
        const TKDNDocPropBorder *table_[4] = {r == 0 ? tapx->GetBorderTop() : tapx->GetBorderInsideHoriz(),
                                              c == 0 ? tapx->GetBorderLeft() : tapx->GetBorderInsideVert(),
                                              last ? tapx->GetBorderBottom() : tapx->GetBorderInsideHoriz(),
                                              right ? tapx->GetBorderRight() : tapx->GetBorderInsideVert()};
        std::string lines;
        for (int s = 0; s < 4; ++s)
          if (mine[s] > 0 || theirs[s] > 0 || (mine[s] == 0 && theirs[s] == 0 && Lined(table_[s]))) lines += "tlbr"[s];
        out += " [" + (lines.empty() ? std::string("-") : lines) + "]";
      }
    }
    out += "\n";
  }
  return out;
}

TEST(RtfFidelity, ATableWhoseCellsNameNoBordersHasNone) {
  // Before, every table read from RTF had single lines around it, whatever its cells said, and a
  // borderless table saved as RTF came back with them.
  ExpectKept("table_plain.rtf", "table\n  [-] [-]\n  [-] [-]\n", TableLines, true);
  ExpectKept("table_ruled.rtf", "table\n  [tlbr] [tlbr]\n  [tlbr] [tlbr]\n", TableLines, true);
}

// The tables of the body in order, each as its rows' cell counts.
std::string Tables(TKDNLogDocEditor *ADoc) {
  std::string out;
  TKDNLogParas *paras = ADoc->Paras();
  for (int i = 0; i < paras->Count(); ++i)
    if (auto *table = dynamic_cast<TKDNTable *>(paras->GetItems(i))) {
      out += "table";
      for (int r = 0; r < table->Count(); ++r) out += " " + std::to_string(table->GetRows(r)->Count());
      out += "\n";
    }
  return out;
}

TEST(RtfFidelity, ATableRightAfterATableStaysATableOfItsOwn) {
  // Before, the rows of the second followed the first's with nothing between them: one table of
  // three rows... of two and three cells, for us and for LibreOffice.
  ExpectKept("two_tables.docx", "table 2\ntable 3\n", Tables, true);
}

// ---------------------------------------------------------------------------------------------
// Protection
// ---------------------------------------------------------------------------------------------

std::string Who(const TKDNPermission *APermission) {
  static const char *const groups[] = {"", "everyone", "administrators", "contributors", "editors", "owners", "current"};
  if (!APermission) return "?";
  if (APermission->EditGroup() != apegNone) return groups[APermission->EditGroup()];
  return U8(APermission->EditBy());
}

// The body's words with each editing permission range as [who:words], then the protection: the
// editing allowed, formatting restricted, enforced.
std::string Protected(TKDNLogDocEditor *ADoc) {
  std::string out;
  TKDNLogParas *paras = ADoc->Paras();
  for (int i = 0; i < paras->Count(); ++i) {
    auto *para = dynamic_cast<TKDNLogPara *>(paras->GetItems(i));
    if (!para) continue;
    std::string line;
    for (int r = 0; r < para->Runs()->Count(); ++r) {
      TKDNCharRun *run = para->Runs()->GetItems(r);
      if (run->Type_() == acrtText) line += U8(run->FText);
      if (run->Type_() != acrtLinked) continue;
      auto *marker = static_cast<TKDNCharRunLinked *>(run);
      if (marker->LinkedType() != acrltPermission) continue;
      const TKDNCharRunLinkedPos pos = marker->Position();
      if (pos == acrlpFirst) line += "[" + Who(marker->GetFirst()->AsPermission()) + ":";
      if (pos == acrlpLast) line += "]";
      if (pos == acrlpSingle) line += "[unended]";
    }
    if (!line.empty()) out += line + "\n";
  }
  static const char *const kinds[] = {"none", "read-only", "comments", "forms", "tracked"};
  const TKDNDOPProtection *p = ADoc->DOP()->FProtection.get();
  out += std::string("editing ") + kinds[p->FEditing];
  if (p->FFormatting) out += ", formatting";
  if (p->FEnforcement) out += ", enforced";
  return out;
}

TEST(RtfFidelity, FormattingProtectionAloneStaysFormattingProtection) {
  // Before, protection with no editing named (only formatting restricted) became read-only: in
  // the model, the DOCX save (w:edit="readOnly") and the RTF save (\readprot).
  ExpectKept("protect_format.docx", "Formatting only\nediting none, formatting, enforced", Protected, true);
  Doc doc;
  Load(&doc.Editor, "protect_format.docx");
  const std::string rtf = test::RtfSaved(&doc.Editor);
  EXPECT_EQ(test::CountWord(rtf, "readprot"), 0);
  EXPECT_EQ(test::CountWord(rtf, "stylelock"), 1);
  EXPECT_EQ(test::CountWord(rtf, "stylelockenforced"), 1);
}

TEST(RtfFidelity, EditingPermissionRangesAreKept) {
  // Before, the ranges were dropped by every reader: a read-only document with parts anyone (or a
  // user) may edit became wholly read-only.
  const std::string want =
      "Locked words\nBefore [everyone:Editable] after\n[DOMAIN\\jo:Jo may edit]\nLocked again\n"
      "editing read-only, enforced";
  for (const char *name : {"protect_ranges.docx", "protect_ranges.rtf", "protect_bookmarks.rtf"})
    ExpectKept(name, want, Protected, true);
  // As a package writes them: each range's start and end with one id; a user's names no group.
  Doc doc, back;
  Load(&doc.Editor, "protect_ranges.rtf");
  TMemoryStream docx;
  TKDNWriteDOCX(&doc.Editor).SaveToStream(&docx);
  docx.SetPosition(0);
  TKDNReadDOCX(&back.Editor).LoadFromStream(&docx);
  EXPECT_EQ(back.Editor.Permissions()->Count(), 2);
}

// ---------------------------------------------------------------------------------------------
// Document settings, links and letters
// ---------------------------------------------------------------------------------------------

// The page colour, hyphenation and where note numbers start again; each link's tooltip; the
// emphasis mark of each run that has one.
std::string Settings(TKDNLogDocEditor *ADoc) {
  const TKDNDOP *dop = ADoc->DOP();
  char colour[16];
  std::snprintf(colour, sizeof(colour), "%06X", static_cast<unsigned>(dop->FColor));
  std::string out = std::string("page ") + (dop->FPageColor ? colour : "none") +
                    (dop->FAutoHyphenation ? ", hyphenated" : "") + ", footnotes restart " +
                    std::to_string(dop->FNoteRestart[0]) + ", endnotes restart " + std::to_string(dop->FNoteRestart[1]);
  TKDNLogParas *paras = ADoc->Paras();
  for (int i = 0; i < paras->Count(); ++i) {
    auto *para = dynamic_cast<TKDNLogPara *>(paras->GetItems(i));
    if (!para) continue;
    for (int r = 0; r < para->Runs()->Count(); ++r) {
      TKDNCharRun *run = para->Runs()->GetItems(r);
      if (auto *link = dynamic_cast<TKDNCharRunHyperlink *>(run); link && link->Hyperlink())
        out += "\nlink " + U8(run->FText) + " tip " + KDNKeptValue(link->Hyperlink()->FKeptXml, "hyperlink", "w:tooltip");
      const TKDNCHPX *chpx = run->CHPX();
      if (run->Type_() == acrtText && chpx && chpx->Find(kdciKeptXml) >= 0)
        if (const std::string em = KDNKeptValue(StringToUTF8(chpx->GetAsString(kdciKeptXml)), "em", "w:val");
            !em.empty())
          out += "\n" + U8(run->FText) + " em " + em;
    }
  }
  return out;
}

TEST(RtfFidelity, PageColourHyphenationNoteRestartsTooltipsAndEmphasisMarksGoThroughRtf) {
  // Before, the reader dropped them all and the writer wrote none of them.
  ExpectKept("settings.rtf",
             "page FFFF99, hyphenated, footnotes restart 2, endnotes restart 1\nlink Example tip Go to the example\n"
             "Dotted em dot\nCommas em comma",
             Settings, false);
}

TEST(RtfFidelity, ACommentsTextIsWholeXmlInAPackage) {
  // A comment's words and a field's instruction in it that hold markup characters and a control
  // character (which XML cannot hold): a DOCX save writes them escaped, less the control character,
  // as the comments part's text. Before, the control character went into the part as it was, and no
  // XML reader takes it.
  Doc doc;
  test::RtfRead(&doc.Editor, R"({\rtf1\ansi Before {\*\atrfstart 1}word{\*\atrfend 1}{\*\atnid AB})"
                             R"({\*\atnauthor Ann}\chatn{\*\annotation{\*\atnref 1}\pard\plain Note {\b bold\'01<&>} )"
                             R"({\field{\*\fldinst PAGE \'01x}{\fldrslt 1}} end} after.\par})");
  TMemoryStream docx;
  TKDNWriteDOCX(&doc.Editor).SaveToStream(&docx);
  std::string comments;
  for (const test::TZipPart &part : test::ReadZipParts(test::StreamBytes(docx), test::IsXmlPartName))
    if (part.name == "word/comments.xml") comments = part.data;
  ASSERT_NE(comments.find(">bold&lt;&amp;&gt;</w:t>"), std::string::npos) << comments;
  auto control = [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r'; };
  EXPECT_EQ(std::count_if(comments.begin(), comments.end(), control), 0) << comments;
}

TEST(RtfFidelity, AnRtfSaveSaysItWritesRubyAsItsBaseTextOnly) {
  // Ruby read from a package keeps its guide for a DOCX save; RTF gets the base text, and the save
  // says the guides are lost (before it said nothing).
  Doc doc;
  TKDNReadDOCX(&doc.Editor).LoadFromFile(UTF8ToString(test::DataFile("docx-kept/ruby-chunks.docx").string()));
  doc.Errors.Clear();
  test::RtfSaved(&doc.Editor);
  TStringList warnings;
  doc.Errors.GetWarnings(warnings);
  std::string all;
  for (int i = 0; i < warnings.Count(); ++i) all += U8(warnings.Strings(i)) + "\n";
  EXPECT_NE(all.find("ruby lost: 2 phonetic guides"), std::string::npos) << all;
}

// ---------------------------------------------------------------------------------------------
// Frames and pages
// ---------------------------------------------------------------------------------------------

// The body's paragraphs, each marked when framed.
std::string Framed(TKDNLogDocEditor *ADoc) {
  std::string out;
  TKDNLogParas *paras = ADoc->Paras();
  for (int i = 0; i < paras->Count(); ++i) {
    auto *para = dynamic_cast<TKDNLogPara *>(paras->GetItems(i));
    if (!para || para->GetPlainText().empty()) continue;
    out += (para->Frame() ? "framed " : "") + U8(para->GetPlainText()) + "\n";
  }
  return out;
}

TEST(RtfFidelity, AFrameGivenInAGroupEndsWithTheGroup) {
  // Before, the frame words outlived the group that gave them: every paragraph after it went into
  // the frame.
  ExpectKept("frame_group.rtf", "Body before\nframed Framed words\nBody after one\nBody after two\n", Framed, true);
}

// Each page of a PDF as "page N" and its words, sorted (frames and body may come in either order).
std::string PdfPageWords(const fs::path &APdf) {
  const std::string text = test::CommandOutput("pdftotext '" + APdf.string() + "' - 2>/dev/null");
  std::string out;
  int n = 0;
  for (size_t from = 0, end; (end = text.find('\f', from)) != std::string::npos; from = end + 1) {
    std::istringstream page(text.substr(from, end - from));
    std::vector<std::string> words;
    for (std::string w; page >> w;) words.push_back(w);
    std::sort(words.begin(), words.end());
    out += "page " + std::to_string(++n) + ":";
    for (const std::string &w : words) out += " " + w;
    out += "\n";
  }
  return out;
}

TEST(RtfFidelityPeer, PagesAreLibreOfficesForASectionEndAtTheEndFramesAroundAPageBreakAndColumnBreaks) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "poppler-utils");
  const fs::path dir = test::FreshTestFolder("quorvel-rtf-fidelity-pages");
  struct TCase {
    const char *Name, *Pages;
  };
  const TCase cases[] = {
      // Before: a fourth, blank page for the section that the closing \sect began.
      {"pages_sect_end", "page 1: Page one\npage 2: Page two\npage 3: Page three\n"},
      // Both frames on page 1 was what a round of the layout drew.
      {"pages_frames", "page 1: Body First frame one\npage 2: Body Body Second frame three two\n"},
      // Before: the column break of a section of two columns began a page (its columns are laid out as
      // one, where the break ends the line only).
      {"pages_columns", "page 1: Left More Right column column words words words\n"},
      // A section that begins on a page shows its own header from the next page on, as the section
      // in force there (RTF's rule, which LibreOffice follows too).
      {"sbknone_header", "page 1: HeadOne Section Section one two words words\npage 2: HeadTwo More words\n"},
  };
  for (const TCase &c : cases) {
    const std::string name = c.Name;
    fs::copy_file(Fixture(name + ".rtf"), dir / (name + ".rtf"));
    Doc doc, again;
    Load(&doc.Editor, name + ".rtf");
    KDNExportPDFToFile(&doc.Editor, UTF8ToString((dir / (name + "_read.pdf")).string()), TKDNPdfExportOptions());
    const std::string saved = test::RtfSaved(&doc.Editor);
    std::ofstream(dir / ("ours_" + name + ".rtf"), std::ios::binary) << saved;
    test::RtfRead(&again.Editor, saved);
    KDNExportPDFToFile(&again.Editor, UTF8ToString((dir / (name + "_again.pdf")).string()), TKDNPdfExportOptions());
  }
  test::CommandOutput("cd '" + dir.string() + "' && timeout 600 soffice -env:UserInstallation=file://" +
                      (dir / "profile").string() + " --headless --convert-to pdf --outdir lo *.rtf >/dev/null 2>&1");
  for (const TCase &c : cases) {
    const std::string name = c.Name;
    SCOPED_TRACE(name);
    EXPECT_EQ(PdfPageWords(dir / "lo" / (name + ".pdf")), c.Pages) << "LibreOffice's reading of the fixture";
    EXPECT_EQ(PdfPageWords(dir / "lo" / ("ours_" + name + ".pdf")), c.Pages) << "LibreOffice's reading of our save";
    EXPECT_EQ(PdfPageWords(dir / (name + "_read.pdf")), c.Pages) << "our pages of the fixture";
    EXPECT_EQ(PdfPageWords(dir / (name + "_again.pdf")), c.Pages) << "our pages of our save read back";
  }
  if (!HasFailure()) fs::remove_all(dir);
}

// Where AWord begins across the page (points), -1 where the PDF has no such word.
double WordX(const fs::path &APdf, const std::string &AWord) {
  const std::string xml = test::CommandOutput("pdftotext -bbox '" + APdf.string() + "' - 2>/dev/null");
  static const std::regex word("<word xMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), word); it != std::sregex_iterator(); ++it)
    if ((*it)[2].str() == AWord) return std::stod((*it)[1].str());
  return -1;
}

TEST(RtfFidelityPeer, ACheckBoxIsAsLargeAsItsCode) {
  // Before, a check box took the letters around its field (12 points), not those of its code (20
  // points): drawn small, its label 8 points left of where LibreOffice sets it.
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "poppler-utils");
  const fs::path dir = test::FreshTestFolder("quorvel-rtf-fidelity-checkbox");
  fs::copy_file(Fixture("checkbox_large.rtf"), dir / "checkbox_large.rtf");
  Doc doc;
  Load(&doc.Editor, "checkbox_large.rtf");
  KDNExportPDFToFile(&doc.Editor, UTF8ToString((dir / "ours.pdf").string()), TKDNPdfExportOptions());
  test::CommandOutput("cd '" + dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                      (dir / "profile").string() +
                      " --headless --convert-to pdf --outdir lo checkbox_large.rtf >/dev/null 2>&1");
  const double theirs = WordX(dir / "lo" / "checkbox_large.pdf", "Label");
  ASSERT_GT(theirs, 0) << "LibreOffice made no PDF";
  EXPECT_NEAR(WordX(dir / "ours.pdf", "Label"), theirs, 3.0);
  if (!HasFailure()) fs::remove_all(dir);
}

// ---------------------------------------------------------------------------------------------
// Through LibreOffice
// ---------------------------------------------------------------------------------------------

TEST(RtfFidelityPeer, LibreOfficeReadsTheseItemsOfOurSaves) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("unzip"), "unzip");
  const fs::path dir = test::FreshTestFolder("quorvel-rtf-fidelity-peer");
  for (const char *name : {"table_plain.rtf", "two_tables.docx", "settings.rtf"}) {
    Doc doc;
    Load(&doc.Editor, name);
    std::ofstream(dir / ("ours_" + fs::path(name).stem().string() + ".rtf"), std::ios::binary)
        << test::RtfSaved(&doc.Editor);
  }
  test::CommandOutput("cd '" + dir.string() + "' && timeout 600 soffice -env:UserInstallation=file://" +
                      (dir / "profile").string() + " --headless --convert-to docx --outdir lo *.rtf >/dev/null 2>&1");
  auto part = [&dir](const std::string &AName, const char *APart) {
    return test::CommandOutput("unzip -p '" + (dir / "lo" / (AName + ".docx")).string() + "' " + APart +
                               " 2>/dev/null");
  };
  auto count = [](const std::string &AText, const std::string &AWhat) {
    int n = 0;
    for (size_t at = AText.find(AWhat); at != std::string::npos; at = AText.find(AWhat, at + 1)) ++n;
    return n;
  };
  // No lines around the cells of a table that names none.
  const std::string plain = part("ours_table_plain", "word/document.xml");
  ASSERT_EQ(count(plain, "<w:tbl>"), 1);
  EXPECT_EQ(count(plain, "w:val=\"single\""), 0) << plain;
  // Two tables, not one.
  EXPECT_EQ(count(part("ours_two_tables", "word/document.xml"), "<w:tbl>"), 2);
  // The page's colour, hyphenation, footnotes numbered on each page, the tooltip, emphasis marks.
  const std::string doc = part("ours_settings", "word/document.xml");
  const std::string settings = part("ours_settings", "word/settings.xml");
  EXPECT_NE(doc.find("<w:background w:color=\"FFFF99\""), std::string::npos) << doc;
  EXPECT_NE(settings.find("<w:autoHyphenation"), std::string::npos) << settings;
  EXPECT_NE(settings.find("w:numRestart w:val=\"eachPage\""), std::string::npos) << settings;
  EXPECT_NE(doc.find("Go to the example"), std::string::npos) << doc;
  EXPECT_EQ(count(doc, "<w:em "), 2) << doc;
  if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
}  // namespace rtf_fidelity
}  // namespace kdn
