// What RTF can say of a document's properties and structure, through the reader and the writer:
// letter effects, character borders and shading, paragraph borders (a box, double and thin-thick
// lines), the top outline level, cells' shading, vertical alignment and vertical merges, and
// sections with their own page setup, columns and title page. Each is read from RTF written here,
// saved as RTF and read back; tables also go on to DOCX; and LibreOffice's reading of our RTF says
// the same where it can tell.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RequireTool.h"
#include "RtfWriteSupport.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "formats/KDNReadRTF.h"
#include "formats/KDNWriteRTF.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace rtf_structure {
namespace {

namespace fs = std::filesystem;

struct Doc {
  TKDNErrorManager Errors;
  TKDNLogDocEditor Editor{aldtMain, &Errors, nullptr};
};

std::string Fmt(const char *AFormat, double AValue) {
  char text[32];
  std::snprintf(text, sizeof text, AFormat, AValue);
  return text;
}

std::string Hex(uint32_t AColor) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", AColor & 0xFFFFFF);
  return text;
}

// A border as "style/width" (style the TST_Border ordinal), "-" when there is none.
std::string BorderText(const TKDNDocPropBorder *ABorder) {
  if (!ABorder) return "-";
  return std::to_string(ABorder->FStyle) + "/" + Fmt("%.2f", ABorder->FWidth);
}

TKDNLogPara *ParaWith(TKDNLogDocEditor *ADoc, const std::string &AText) {
  TKDNLogParas *paras = ADoc->Paras();
  for (int i = 0; i < paras->Count(); ++i)
    if (auto *para = dynamic_cast<TKDNLogPara *>(paras->Items(i)))
      if (StringToUTF8(para->GetText()).find(AText) != std::string::npos) return para;
  return nullptr;
}

TKDNCharRun *RunWith(TKDNLogPara *APara, const std::string &AText) {
  for (int i = 0; APara && i < APara->Count(); ++i)
    if (StringToUTF8(APara->Items(i)->GetText()).find(AText) != std::string::npos) return APara->Items(i);
  return nullptr;
}

// A property: the words that say it (of the paragraph, or of the text in a group), and what the
// model holds of it as text.
struct TPropCase {
  const char *Key;
  bool Char;
  const char *Words;
  const char *Want;
  std::function<std::string(const TKDNPAPX *, const TKDNCHPX *)> Value;
};

std::string JustifyText(const TKDNPAPX *APapx) {
  if (APapx->GetAlignment() != kdptaJustify) return "other";
  return APapx->FDistributed ? "justify distributed" : "justify";
}

std::string Switch(const TKDNCHPX *AChpx, TKDNChpId AId) {
  if (!AChpx || !AChpx->Assigned(AId)) return "unset";
  return AChpx->GetChpxAsBoolean(AId) ? "on" : "off";
}

const std::vector<TPropCase> &PropCases() {
  static const std::vector<TPropCase> cases = {
      {"Embossed", true, "\\embo", "on", [](auto, auto C) { return Switch(C, kdciEmboss); }},
      {"Engraved", true, "\\impr", "on", [](auto, auto C) { return Switch(C, kdciEngrave); }},
      {"Outlined", true, "\\outl", "on", [](auto, auto C) { return Switch(C, kdciOutline); }},
      {"Shadowed", true, "\\shad", "on", [](auto, auto C) { return Switch(C, kdciShadow); }},
      {"CharBorder", true, "\\chbrdr\\brdrdb\\brdrw10\\brdrcf1", "4/0.50 FF0000",
       [](auto, auto C) {
         const TKDNDocPropBorder *b = C && C->Assigned(kdciBorder) ? C->GetBorder() : nullptr;
         return BorderText(b) + (b ? " " + Hex(b->FColor) : "");
       }},
      {"CharShading", true, "\\chcbpat2", "FFFF00",
       [](auto, auto C) { return C && C->Assigned(kdciFillColor) ? Hex(C->GetFillColor()) : "unset"; }},
      // The top level is the master record's value: it must be held all the same.
      {"TopLevelHeading", false, "\\outlinelevel0", "0",
       [](auto P, auto) { return P && P->Has(kdpiOutlineLevel) ? std::to_string(P->GetOutlineLevel()) : "unset"; }},
      {"SecondLevelHeading", false, "\\outlinelevel1", "1",
       [](auto P, auto) { return P && P->Has(kdpiOutlineLevel) ? std::to_string(P->GetOutlineLevel()) : "unset"; }},
      // Justified with its last line spread too; a justified paragraph stays justified.
      {"Distributed", false, "\\qd", "justify distributed", [](auto P, auto) { return P ? JustifyText(P) : "-"; }},
      {"Justified", false, "\\qj", "justify", [](auto P, auto) { return P ? JustifyText(P) : "-"; }},
      // Automatic spacing, 5 pt without web-page spacing: \sb and \sa say as much, as the word
      // processor writes them.
      {"AutoSpaced", false, "\\sb100\\sbauto1\\sa100\\saauto1", "5.0 5.0 before after",
       [](auto P, auto) {
         if (!P) return std::string("-");
         return Fmt("%.1f", P->GetSpaceBefore()) + " " + Fmt("%.1f", P->GetSpaceAfter()) +
                (P->FAutoSpacing & 1 ? " before" : "") + (P->FAutoSpacing & 2 ? " after" : "");
       }},
      {"Boxed", false, "\\box\\brdrs\\brdrw20", "2/1.00 2/1.00 2/1.00 2/1.00",
       [](auto P, auto) {
         if (!P) return std::string("-");
         return BorderText(P->GetBorderLeft()) + " " + BorderText(P->GetBorderTop()) + " " +
                BorderText(P->GetBorderRight()) + " " + BorderText(P->GetBorderBottom());
       }},
      {"DoubleBelow", false, "\\brdrb\\brdrdb\\brdrw15", "4/0.75",
       [](auto P, auto) { return P ? BorderText(P->GetBorderBottom()) : "-"; }},
      // The thin line first: thinThick.
      {"ThinThickAbove", false, "\\brdrt\\brdrtnthsg\\brdrw30", "10/1.50",
       [](auto P, auto) { return P ? BorderText(P->GetBorderTop()) : "-"; }},
      {"DashDotBelow", false, "\\brdrb\\brdrdashd\\brdrw10", "7/0.50",
       [](auto P, auto) { return P ? BorderText(P->GetBorderBottom()) : "-"; }},
  };
  return cases;
}

std::string PropFixture() {
  std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;\\red255\\green255\\blue0;}\n";
  for (const TPropCase &c : PropCases())
    rtf += std::string("\\pard\\plain ") + (c.Char ? "" : c.Words) + " {" + (c.Char ? c.Words : "") + " " + c.Key +
           "}\\par\n";
  // A paragraph after them all, without any of their words.
  return rtf + "\\pard\\plain Plain\\par}";
}

std::string PropValue(TKDNLogDocEditor *ADoc, const TPropCase &ACase) {
  TKDNLogPara *para = ParaWith(ADoc, ACase.Key);
  if (!para) return "no paragraph";
  if (!ACase.Char) return ACase.Value(para->PAPX(), nullptr);
  TKDNCharRun *run = RunWith(para, ACase.Key);
  return run ? ACase.Value(nullptr, run->CHPX()) : "no run";
}

TEST(RtfStructure, PropertiesAreReadAndSaved) {
  Doc first, again;
  test::RtfRead(&first.Editor, PropFixture());
  const std::string saved = test::RtfSaved(&first.Editor);
  test::RtfRead(&again.Editor, saved);
  std::string failures;
  for (const TPropCase &c : PropCases())
    for (TKDNLogDocEditor *doc : {&first.Editor, &again.Editor})
      if (const std::string got = PropValue(doc, c); got != c.Want)
        failures += std::string("  ") + c.Key + (doc == &first.Editor ? " as read: " : " after an RTF save: ") + got +
                    ", not " + c.Want + "\n";
  EXPECT_TRUE(failures.empty()) << failures << "The save:\n" << saved;
  // Nothing of theirs reaches the paragraph after them.
  TKDNLogPara *plain = ParaWith(&again.Editor, "Plain");
  ASSERT_NE(plain, nullptr);
  for (const TPropCase &c : PropCases()) {
    if (c.Want == std::string("0")) continue;
    EXPECT_NE(c.Value(plain->PAPX(), RunWith(plain, "Plain")->CHPX()), c.Want) << c.Key;
  }
}

// ---- tables

// Two rows: the first cell of the first row starts a vertical merge that the cell below goes on
// with; the cells are shaded and aligned.
const char *const kTableRtf =
    "{\\rtf1\\ansi{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\n"
    "\\trowd\\clvmgf\\clcbpat1\\clvertalc\\cellx2000\\clvertalb\\clcbpat2\\cellx4000"
    "\\pard\\intbl A1\\cell B1\\cell\\row\n"
    "\\trowd\\clvmrg\\cellx2000\\cellx4000\\pard\\intbl \\cell B2\\cell\\row\n"
    "\\pard After\\par}";

// Per cell: its merge, fill and vertical alignment.
std::string TableSignature(TKDNLogDocEditor *ADoc) {
  TKDNLogParas *paras = ADoc->Paras();
  for (int i = 0; i < paras->Count(); ++i) {
    auto *table = dynamic_cast<TKDNTable *>(paras->Items(i));
    if (!table) continue;
    std::string text;
    for (int r = 0; r < table->Count(); ++r) {
      TKDNTableRow *row = table->GetRows(r);
      for (int c = 0; c < row->Count(); ++c) {
        TKDNTableCell *cell = row->GetCells(c);
        static const char *const aligns[] = {"top", "center", "bottom", "both"};
        text += std::string(cell->MergedRoot() ? "root"
                            : cell->Merged()   ? "merged"
                                               : "-") +
                " " + (cell->GetFillColor() == KDN_NO_COLOR ? std::string("nofill") : Hex(cell->GetFillColor())) + " " +
                aligns[cell->AlignVert() & 3] + (c + 1 < row->Count() ? " | " : "");
      }
      text += "\n";
    }
    return text;
  }
  return "no table";
}

TEST(RtfStructure, CellShadingAlignmentAndMergesAreReadAndSaved) {
  const std::string want =
      "root FF0000 center | - 0000FF bottom\n"
      "merged nofill top | - nofill top\n";
  Doc first, again, docx;
  test::RtfRead(&first.Editor, kTableRtf);
  EXPECT_EQ(TableSignature(&first.Editor), want) << "as read";
  const std::string saved = test::RtfSaved(&first.Editor);
  test::RtfRead(&again.Editor, saved);
  EXPECT_EQ(TableSignature(&again.Editor), want) << "after an RTF save:\n" << saved;
  test::ThroughDocx(&first.Editor, &docx.Editor);
  EXPECT_EQ(TableSignature(&docx.Editor), want) << "after a DOCX save";
}

// A header row whose left edge stands 25 pt right of the margin, with 5 pt of room on either side
// of each cell's text (\trgaph) and a first cell of margins of its own (10 pt left, 7.5 pt right;
// word processors write the left one as \clpadt); a plain row below it.
const char *const kRowEdgesRtf =
    "{\\rtf1\\ansi\n"
    "\\trowd\\trhdr\\trleft500\\trgaph100\\clpadt200\\clpadft3\\clpadr150\\clpadfr3\\cellx2500\\cellx4500"
    "\\pard\\intbl Head1\\cell Head2\\cell\\row\n"
    "\\trowd\\trleft500\\trgaph100\\cellx2500\\cellx4500\\pard\\intbl A\\cell B\\cell\\row\n"
    "\\pard After\\par}";

// The table's indent and cell margins, then per row whether it is a header row and its cells'
// own left and right margins.
std::string RowEdgesSignature(TKDNLogDocEditor *ADoc) {
  TKDNLogParas *paras = ADoc->Paras();
  for (int i = 0; i < paras->Count(); ++i) {
    auto *table = dynamic_cast<TKDNTable *>(paras->Items(i));
    if (!table) continue;
    const TKDNTAPX *tapx = table->TAPX();
    std::string text = "indent " + Fmt("%.1f", tapx->GetIndent()) + " margins " + Fmt("%.1f", tapx->GetCellMargLeft()) +
                       "," + Fmt("%.1f", tapx->GetCellMargRight()) + "\n";
    for (int r = 0; r < table->Count(); ++r) {
      TKDNTableRow *row = table->GetRows(r);
      text += row->Header() ? "header" : "row";
      for (int c = 0; c < row->Count(); ++c) {
        const TKDNTableCellProps *props = row->GetCells(c)->Props();
        text += " | " + (props && props->FMargLeftSet ? Fmt("%.1f", props->FMargLeft) : std::string("-")) + "," +
                (props && props->FMargRightSet ? Fmt("%.1f", props->FMargRight) : std::string("-"));
      }
      text += "\n";
    }
    return text;
  }
  return "no table";
}

TEST(RtfStructure, RowEdgesCellMarginsAndHeaderRowsAreReadAndSaved) {
  const std::string want =
      "indent 30.0 margins 5.0,5.0\n"
      "header | 10.0,7.5 | -,-\n"
      "row | -,- | -,-\n";
  Doc first, again, docx;
  test::RtfRead(&first.Editor, kRowEdgesRtf);
  EXPECT_EQ(RowEdgesSignature(&first.Editor), want) << "as read";
  const std::string saved = test::RtfSaved(&first.Editor);
  test::RtfRead(&again.Editor, saved);
  EXPECT_EQ(RowEdgesSignature(&again.Editor), want) << "after an RTF save:\n" << saved;
  test::ThroughDocx(&first.Editor, &docx.Editor);
  EXPECT_EQ(RowEdgesSignature(&docx.Editor), want) << "after a DOCX save";
}

// ---- sections

// Section one: portrait letter, 1-inch margins, a title page. Section two: landscape, narrower
// margins, two columns.
const char *const kSectionsRtf =
    "{\\rtf1\\ansi\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\n"
    "\\sectd\\titlepg\\pgwsxn12240\\pghsxn15840\\marglsxn1440\\margrsxn1440\\margtsxn1440\\margbsxn1440\n"
    "{\\header \\pard Running head\\par}\n"
    "\\pard Section one\\par\\sect\n"
    "\\sectd\\lndscpsxn\\pgwsxn15840\\pghsxn12240\\marglsxn720\\margrsxn720\\margtsxn1080\\margbsxn1080"
    "\\cols2\\colsx720\n"
    "\\pard Section two\\par}";

std::string SepText(const TKDNSEP *ASEP) {
  if (!ASEP) return "none";
  const int cols = ASEP->FCols ? ASEP->FCols->Count() : 0;
  return Fmt("%.0f", ASEP->GetPageWidth()) + "x" + Fmt("%.0f", ASEP->GetPageHeight()) + " margins " +
         Fmt("%.0f", ASEP->GetMargLeft()) + "," + Fmt("%.0f", ASEP->GetMargRight()) + "," +
         Fmt("%.0f", ASEP->GetMargTop()) + "," + Fmt("%.0f", ASEP->GetMargBottom()) + " columns " +
         std::to_string(cols < 1 ? 1 : cols) + (ASEP->FTitlePg ? " title page" : "");
}

// The setup of each section in order: the paragraphs that end one, then the document's.
std::string SectionsSignature(TKDNLogDocEditor *ADoc) {
  std::string text;
  TKDNLogParas *paras = ADoc->Paras();
  for (int i = 0; i < paras->Count(); ++i)
    if (auto *para = dynamic_cast<TKDNLogPara *>(paras->Items(i)); para && para->SEP() && i + 1 < paras->Count())
      text += SepText(para->SEP()) + "\n";
  return text + SepText(ADoc->SEP()) + "\n";
}

TEST(RtfStructure, EachSectionKeepsItsPageSetup) {
  const std::string want =
      "612x792 margins 72,72,72,72 columns 1 title page\n"
      "792x612 margins 36,36,54,54 columns 2\n";
  Doc first, again;
  test::RtfRead(&first.Editor, kSectionsRtf);
  EXPECT_EQ(SectionsSignature(&first.Editor), want) << "as read";
  const std::string saved = test::RtfSaved(&first.Editor);
  test::RtfRead(&again.Editor, saved);
  EXPECT_EQ(SectionsSignature(&again.Editor), want) << "after an RTF save:\n" << saved;
  ASSERT_TRUE(again.Editor.Headers() && again.Editor.Headers()->Default_());
  EXPECT_NE(StringToUTF8(again.Editor.Headers()->Default_()->Paras()->GetPlainText()).find("Running head"),
            std::string::npos);
}

// ---- LibreOffice's reading of our RTF

TEST(RtfStructurePeer, LibreOfficeReadsWhatOurRtfSays) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("unzip"), "unzip");
  const fs::path dir = test::FreshTestFolder("quorvel-rtf-structure");
  auto write = [&](const char *AName, const std::string &ARtf) {
    Doc doc;
    test::RtfRead(&doc.Editor, ARtf);
    std::ofstream(dir / AName, std::ios::binary) << test::RtfSaved(&doc.Editor);
  };
  write("props.rtf", PropFixture());
  write("table.rtf", kTableRtf);
  write("sections.rtf", kSectionsRtf);
  test::CommandOutput("cd '" + dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                      (dir / "profile").string() +
                      " --headless --convert-to 'docx:MS Word 2007 XML' --outdir lo *.rtf >/dev/null 2>&1");
  auto documentOf = [&](const char *AName) {
    return test::CommandOutput("unzip -p '" + (dir / "lo" / AName).string() + "' word/document.xml 2>/dev/null");
  };
  const std::string props = documentOf("props.docx"), table = documentOf("table.docx"),
                    sections = documentOf("sections.docx");
  ASSERT_FALSE(props.empty() || table.empty() || sections.empty()) << "LibreOffice made no DOCX";
  // The paragraph of a key in LibreOffice's DOCX.
  auto paragraph = [&](const std::string &AKey) {
    const size_t at = props.find(">" + AKey + "<");
    if (at == std::string::npos) return std::string();
    size_t from = props.rfind("<w:p>", at), other = props.rfind("<w:p ", at);
    if (from == std::string::npos || (other != std::string::npos && other > from)) from = other;
    return from == std::string::npos ? std::string() : props.substr(from, at - from);
  };
  struct TSaid {
    const char *Where;  // a key of the properties, "table" or "sections"
    const char *Needle;
  };
  // LibreOffice does not read \embo, nor a title page of one section among several.
  const TSaid said[] = {
      {"Engraved", "<w:imprint"},
      {"Outlined", "<w:outline"},
      {"Shadowed", "<w:shadow"},
      {"CharBorder", "<w:bdr w:val=\"double\""},
      {"CharShading", "w:fill=\"FFFF00\""},
      {"Boxed", "<w:left w:val=\"single\""},
      {"Boxed", "<w:right w:val=\"single\""},
      {"Boxed", "<w:bottom w:val=\"single\""},
      {"DoubleBelow", "<w:bottom w:val=\"double\""},
      {"ThinThickAbove", "<w:top w:val=\"thinThickSmallGap\""},
      {"TopLevelHeading", "<w:outlineLvl w:val=\"0\"/>"},
      {"Distributed", "<w:jc w:val=\"distribute\"/>"},
      {"AutoSpaced", "w:beforeAutospacing=\"1\""},
      {"AutoSpaced", "w:afterAutospacing=\"1\""},
      {"table", "<w:vMerge w:val=\"restart\"/>"},
      {"table", "<w:vMerge w:val=\"continue\"/>"},
      {"table", "w:fill=\"FF0000\""},
      {"table", "<w:vAlign w:val=\"center\"/>"},
      {"table", "<w:vAlign w:val=\"bottom\"/>"},
      {"sections", "w:orient=\"landscape\""},
      {"sections", "<w:cols w:num=\"2\""},
  };
  std::string missing;
  for (const TSaid &s : said) {
    const std::string where = s.Where;
    const std::string xml = where == "table" ? table : where == "sections" ? sections : paragraph(where);
    if (xml.find(s.Needle) == std::string::npos) missing += "  " + where + ": " + s.Needle + "\n";
  }
  EXPECT_TRUE(missing.empty()) << "LibreOffice's reading of our RTF lacks:\n" << missing;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace rtf_structure
}  // namespace kdn
