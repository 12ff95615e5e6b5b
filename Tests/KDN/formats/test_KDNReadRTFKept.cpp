// What an RTF file says that the reader must keep, each on two small fixtures made by
// Tests/data/rtf/kept/make_kept.py: rows whose cells start with a bare \pard, cells merged across,
// fields inside instructions, fields in comments, table-of-contents and index entries, column
// breaks, the document's information, the older code pages and symbol fonts, page breaks in
// cells, note marks and section page numbers. Each is read, saved as RTF and read back, and where
// DOCX holds it saved as DOCX and read back; LibreOffice's reading of the fixtures and of our
// saves says the same where it can tell.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "KDNReadRTFTestSupport.h"
#include "PdftotextPages.h"
#include "RequireTool.h"
#include "RtfWriteSupport.h"
#include "TestSupport.h"
#include "component_pdf/KDNExportPDF.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "formats/KDNReadRTF.h"
#include "formats/KDNWriteRTF.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNListLabels.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "model/KDNRevision.h"
#include "rtl/DateUtils.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace rtf_kept {
namespace {

namespace fs = std::filesystem;
using test::DumpParas;
using test::U8;

using Doc = test::TRtfDoc;

fs::path Fixture(const std::string &AName) {
  return test::DataFile("rtf/kept/" + AName);
}

void LoadFixture(TKDNLogDocEditor *ADoc, const std::string &AName) {
  test::LoadFixtureFile(ADoc, Fixture(AName));
}

// A fixture's reading as ASignature gives it: as read, after an RTF save read back and, with
// ADocx, after a DOCX save read back.
void ExpectKept(const std::string &AName, const std::string &AWant,
                const std::function<std::string(TKDNLogDocEditor *)> &ASignature, bool ADocx) {
  test::ExpectKeptThrough(Fixture(AName), AWant, ASignature, ADocx);
}

std::string Body(TKDNLogDocEditor *ADoc) {
  return DumpParas(ADoc->Paras());
}

// ---- tables

TEST(RtfKept, CellsAfterABarePardStayInTheirRow) {
  // A bare \pard between the cells of a row does not end the table: one table, every cell in it.
  ExpectKept("bare_pard_row.rtf", "Before\n[Alpha|Beta|Gamma|Delta]\nAfter", Body, true);
  ExpectKept("bare_pard_rows.rtf", "[One|Two|Three;Four|Five|Six]\nAfter", Body, true);
}

// Per row, each cell's text and width in whole points (an RTF save writes edges at whole points).
std::string CellWidths(TKDNLogDocEditor *ADoc) {
  std::string out;
  TKDNLogParas *paras = ADoc->Paras();
  for (int i = 0; i < paras->Count(); ++i)
    if (auto *table = dynamic_cast<TKDNTable *>(paras->GetItems(i)))
      for (int r = 0; r < table->Count(); ++r) {
        TKDNTableRow *row = table->GetRows(r);
        for (int c = 0; c < row->Count(); ++c) {
          char width[32];
          std::snprintf(width, sizeof width, "%.0f", row->GetCells(c)->Width());
          out += (c ? " | " : "") + DumpParas(row->GetCells(c)->Paras(), "/") + " " + width;
        }
        out += "\n";
      }
  return out;
}

TEST(RtfKept, CellsMergedAcrossSpanTheWidthOfTheCellsTheyJoin) {
  // Edges in twips: 7272 and 9000 (the merged cell repeats its first's edge); 2000, 4000 to 8000
  // in three cells, 9000.
  ExpectKept("merged_same_edge.rtf", "Merged 364 | Last 86\n", CellWidths, true);
  ExpectKept("merged_own_edge.rtf", "First 100 | Wide 300 | Last 50\n", CellWidths, true);
}

TEST(RtfKept, APageBreakInACellBreaksNothing) {
  ExpectKept("page_in_cell.rtf", "[TopBottom|Other]\nAfter", Body, true);
  ExpectKept("page_in_cells.rtf", "[AB|CD|E]\nAfter", Body, true);
}

// ---- fields

TEST(RtfKept, FieldsInsideAnInstructionStayFields) {
  // The inner field stands in the outer's instruction; its own result is no part of the text.
  ExpectKept("nested_if.rtf", "<{[IF]<{[MERGEFIELD Gender]}>[= \"F\" \"Dear Madam\" \"Dear Sir\"]|Dear Madam}>", Body,
             false);
  ExpectKept("nested_formula.rtf", "Page <{[=]<{[PAGE]}>[+ 1]|2}> follows", Body, false);
}

TEST(RtfKept, FieldsInsideADocxFieldsInstructionAreWrittenAsFields) {
  // A DOCX field whose instruction holds fields: the RTF save writes each inner field as a field
  // group inside the outer's instruction, which reads back as the RTF fixtures of the same fields
  // do. Before, the save wrote the outer instruction without them ("IF  = ...").
  struct TCase {
    const char *Docx, *Want;
  };
  for (const TCase &c :
       {TCase{"nested_if.docx", "<{[IF]<{[MERGEFIELD Gender]}>[= \"F\" \"Dear Madam\" \"Dear Sir\"]|Dear Madam}>"},
        TCase{"nested_formula.docx", "Page <{[=]<{[PAGE]}>[+ 1]|2}> follows"}}) {
    SCOPED_TRACE(c.Docx);
    Doc docx, again;
    TKDNReadDOCX(&docx.Editor)
        .LoadFromFile(UTF8ToString(test::DataFile(std::string("rtf-write/nested/") + c.Docx).string()));
    const std::string saved = test::RtfSaved(&docx.Editor);
    test::RtfRead(&again.Editor, saved);
    EXPECT_EQ(Body(&again.Editor), c.Want) << saved;
  }
}

std::string CommentTexts(TKDNLogDocEditor *ADoc) {
  std::string out;
  TKDNComments *comments = ADoc->Comments();
  for (int i = 0; comments && i < comments->Count(); ++i)
    out += U8(Trim(comments->Items(i)->Text()->Text())) + (i + 1 < comments->Count() ? "|" : "");
  return out;
}

TEST(RtfKept, AFieldInACommentGivesTheCommentItsResult) {
  ExpectKept("comment_link.rtf", "Before linkword after", CommentTexts, true);
  ExpectKept("comment_field.rtf", "Dated 2024 here", CommentTexts, true);
}

TEST(RtfKept, TableOfContentsAndIndexEntriesAreFields) {
  // Each entry is a field of its text and switches, without a result; the bookmarks in its text
  // hold it.
  ExpectKept("toc_entries.rtf",
             "One<bm TocA><F TC \"Entry one\" \\l 1></F><bm TocA>\n"
             "Two<bm TocB><F TC \"Entry two\" \\l 2></F><bm TocB>\n"
             "Three<F TC \"Entry three\" \\l 3 \\n></F>",
             Body, true);
  ExpectKept("index_entries.rtf",
             "Apples<F XE \"Apple\" \\b></F>\n"
             "Pears<F XE \"Pear\" \\i \\t \"See fruit\"></F>",
             Body, true);
}

// ---- text

TEST(RtfKept, ColumnBreaksAreBreaks) {
  ExpectKept("column_break.rtf", "Left words<column>Right words", Body, true);
  ExpectKept("column_breaks.rtf", "One<column>Two<column>Three", Body, true);
}

TEST(RtfKept, TheOlderCodePagesAndSymbolFontsAreRead) {
  // The PC's code page 437 and the Macintosh's give the same signs for their own bytes; the PC's
  // multilingual page 850 others for the same bytes.
  ExpectKept("pc.rtf", "Signs ±≥≤ café", Body, true);
  ExpectKept("mac.rtf", "Signs ±≥≤ café", Body, true);
  ExpectKept("pca.rtf", "Signs ±‗¾ café", Body, true);
  // A symbol font's byte is its sign, whatever the document's code page.
  ExpectKept("symbol.rtf", "Sum ⊕ and ⊗ end", Body, true);
  ExpectKept("symbol_1250.rtf", "Sum ⊕ and ⊗ end", Body, true);
}

// The marks of the notes, in the text and in the notes: raised as superscript or by points.
std::string NoteMarks(TKDNLogDocEditor *ADoc) {
  std::string out;
  auto marks = [&](TKDNLogParas *AParas) {
    for (int i = 0; i < AParas->Count(); ++i)
      if (auto *para = dynamic_cast<TKDNLogPara *>(AParas->GetItems(i)))
        for (int r = 0; r < para->Runs()->Count(); ++r) {
          TKDNCharRun *run = para->Runs()->GetItems(r);
          if (run->Type_() != acrtFootnote && run->Type_() != acrtFootnoteRef) continue;
          const TKDNCHPX *chpx = run->CHPX();
          const bool super =
              chpx && chpx->Assigned(kdciSubSuperscript) && chpx->GetSubSuperscript() == kdcssSuperscript;
          const double up = chpx && chpx->Assigned(kdciPosition) ? chpx->GetPosition() : 0;
          out += std::string(run->Type_() == acrtFootnote ? "note" : "text") + (super ? " super" : "") +
                 (up > 0 ? " up" + std::to_string(static_cast<int>(up)) : "") + ";";
        }
  };
  marks(ADoc->Paras());
  marks(ADoc->Footnotes()->Paras());
  return out;
}

TEST(RtfKept, ANoteMarkKeepsItsRaisedLetters) {
  // The mark in the text as its words raise it; the note's own mark as notes show it (word
  // processors give it their notes' looks, not its words').
  ExpectKept("note_mark.rtf", "text super;note;", NoteMarks, true);
  ExpectKept("note_mark_up.rtf", "text up3;note;", NoteMarks, true);
}

std::string Warnings(const TKDNErrorManager &AErrors) {
  std::string out;
  for (const TKDNErrorEntry &e : AErrors.Entries())
    if (e.Number >= 3000 && e.Number <= 3999) out += U8(e.Text) + "\n";
  return out;
}

TEST(RtfKept, EquationsShowTheirTextWhereTheyStand) {
  // The text of the equations' runs stays where they stood; the equations themselves are kept
  // (Tests/KDN/formats/test_RtfMath.cpp), so the load has nothing to say.
  ExpectKept("math_display.rtf", "Before\nE=mc2\nAfter", Body, true);
  ExpectKept("math_inline.rtf", "Ratio ab end", Body, true);
  for (const char *name : {"math_display.rtf", "math_inline.rtf"}) {
    Doc doc;
    LoadFixture(&doc.Editor, name);
    EXPECT_EQ(Warnings(doc.Errors), "") << name;
  }
}

// Each paragraph's label and text, as the layout numbers them.
std::string Labels(TKDNLogDocEditor *ADoc) {
  TKDNListLabels(ADoc, ADoc).NumberAll(ADoc->Paras());
  std::string out;
  TKDNLogParas *paras = ADoc->Paras();
  for (int i = 0; i < paras->Count(); ++i)
    if (auto *para = dynamic_cast<TKDNLogPara *>(paras->GetItems(i))) {
      const std::string text = U8(para->GetPlainText());
      if (text.empty()) continue;
      out += U8(para->NumbText()) + " " + text + "\n";
    }
  return out;
}

TEST(RtfKept, AListsLastItemKeepsItsLevel) {
  const std::string want = "1. One\n1.1. One one\n1.2. One two\n1.3. One three\n2. Two\n";
  ExpectKept("list_last.rtf", want, Labels, true);
  ExpectKept("list_last_par.rtf", want, Labels, true);
}

// The marks of the notes as shown, in the text then in the notes, each list joined by spaces.
std::string NoteNumbers(TKDNLogDocEditor *ADoc) {
  std::string text, notes;
  auto marks = [](TKDNLogParas *AParas, TKDNCharRunType AType, std::string &AOut) {
    for (int i = 0; AParas && i < AParas->Count(); ++i)
      if (auto *para = dynamic_cast<TKDNLogPara *>(AParas->GetItems(i)))
        for (int r = 0; r < para->Runs()->Count(); ++r)
          if (TKDNCharRun *run = para->Runs()->GetItems(r); run->Type_() == AType)
            AOut += (AOut.empty() ? "" : " ") + U8(run->GetText());
  };
  marks(ADoc->Paras(), acrtFootnoteRef, text);
  marks(ADoc->Footnotes()->Paras(), acrtFootnote, notes);
  marks(ADoc->Endnotes()->Paras(), acrtFootnote, notes);
  return text + " / " + notes;
}

TEST(RtfKept, NoteMarksOfSeveralCharactersAreWhole) {
  const std::string decimal = "1 2 3 4 5 6 7 8 9 10 11 12";
  ExpectKept("notes_twelve.rtf", decimal + " / " + decimal, NoteNumbers, true);
  const std::string roman = "i ii iii iv v vi vii viii ix x xi xii";
  ExpectKept("endnotes_twelve.rtf", roman + " / " + roman, NoteNumbers, true);
}

// ---- the document and its sections

// The texts of the document's properties, and its creation time with ACreated.
std::string InfoText(TKDNLogDocEditor *ADoc, bool ACreated) {
  const TKDNDocumentProperties *p = ADoc->DocumentProps();
  if (!p) return "none";
  std::string out = "title=" + U8(p->FTitle) + ";subject=" + U8(p->FSubject) + ";author=" + U8(p->FAuthor) +
                    ";keywords=" + U8(p->FTags) + ";company=" + U8(p->FCompany) + ";manager=" + U8(p->FManager) +
                    ";operator=" + U8(p->FLastModifiedBy) + ";comment=" + U8(p->FComment) +
                    ";category=" + U8(p->FCategories);
  if (ACreated) {
    Word y, m, d, h, mi, s, ms;
    DecodeDateTime(p->FCreated, y, m, d, h, mi, s, ms);
    out += ";created=" + std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(d) + " " +
           std::to_string(h) + ":" + std::to_string(mi);
  }
  return out;
}

TEST(RtfKept, TheDocumentsInformationIsItsProperties) {
  ExpectKept(
      "info_texts.rtf",
      "title=Report title;subject=The subject;author=Ann Author;keywords=alpha beta;company=;manager=;"
      "operator=;comment=;category=;created=2021-3-4 5:6",
      [](TKDNLogDocEditor *ADoc) { return InfoText(ADoc, true); }, true);
  ExpectKept(
      "info_more.rtf",
      "title=;subject=;author=;keywords=;company=Firm Ltd;manager=Mia Manager;operator=Otto;"
      "comment=A comment;category=Letters",
      [](TKDNLogDocEditor *ADoc) { return InfoText(ADoc, false); }, true);
}

// The document section's page numbers and vertical alignment, as kept with the section.
std::string PageNumbers(TKDNLogDocEditor *ADoc) {
  const std::string &xml = ADoc->SEP()->FKeptXml;
  auto attr = [&](const std::string &AElement, const std::string &AName) {
    const size_t at = xml.find("<w:" + AElement + " ");
    if (at == std::string::npos) return std::string("-");
    const size_t end = xml.find('>', at);
    const size_t a = xml.find(AName + "=\"", at);
    if (a == std::string::npos || a > end) return std::string("-");
    const size_t from = a + AName.size() + 2;
    return xml.substr(from, xml.find('"', from) - from);
  };
  return "format " + attr("pgNumType", "w:fmt") + " start " + attr("pgNumType", "w:start") + " align " +
         attr("vAlign", "w:val");
}

TEST(RtfKept, ASectionKeepsItsPageNumbersAndAlignment) {
  ExpectKept("pgn_roman.rtf", "format lowerRoman start 7 align center", PageNumbers, true);
  ExpectKept("pgn_letters.rtf", "format upperLetter start 1 align bottom", PageNumbers, true);
}

// The document's settings: mirrored margins, changes tracked, the protection and the editing it
// allows.
std::string Settings(TKDNLogDocEditor *ADoc) {
  const TKDNDOP *dop = ADoc->DOP();
  const TKDNDOPProtection *p = dop ? dop->FProtection.get() : nullptr;
  static const char *const kinds[] = {"none", "read-only", "comments", "forms", "tracked changes"};
  return std::string(dop && dop->FMirrorMargins ? "mirrored" : "plain") + " margins; changes " +
         (ADoc->Revision() && ADoc->Revision()->TrackChanges() ? "tracked" : "not tracked") + "; protection " +
         (p && p->FEnforcement ? kinds[p->FEditing] : "none");
}

TEST(RtfKept, TheDocumentsSettingsAreReadAndSaved) {
  ExpectKept("settings_forms.rtf", "mirrored margins; changes tracked; protection forms", Settings, true);
  ExpectKept("settings_tracked.rtf", "plain margins; changes tracked; protection tracked changes", Settings, true);
}

// The body, then the protection in force: the text of a protected file is all read.
std::string ProtectedBody(TKDNLogDocEditor *ADoc) {
  const std::string settings = Settings(ADoc);
  return Body(ADoc) + "\n" + settings.substr(settings.find("protection"));
}

TEST(RtfKept, AProtectedDocumentIsReadWhole) {
  // Before, the protection was in force from its word on, and the model refused every paragraph
  // the reader added: the file read as empty paragraphs.
  ExpectKept("protect_read.rtf", "First words\nSecond words\n[Cell one|Cell two]\nLast words\nprotection read-only",
             ProtectedBody, true);
  ExpectKept("protect_comments.rtf", "First words\nSecond words\n[Cell one|Cell two]\nLast words\nprotection comments",
             ProtectedBody, true);
}

TEST(RtfKept, ALoadIntoAProtectedDocumentReadsTheFileWhole) {
  // The protection a document had before the load is not the file's, and refuses none of its text.
  Doc doc;
  LoadFixture(&doc.Editor, "protect_read.rtf");
  LoadFixture(&doc.Editor, "bare_pard_row.rtf");
  EXPECT_EQ(ProtectedBody(&doc.Editor), "Before\n[Alpha|Beta|Gamma|Delta]\nAfter\nprotection none");
  LoadFixture(&doc.Editor, "protect_comments.rtf");
  EXPECT_EQ(ProtectedBody(&doc.Editor),
            "First words\nSecond words\n[Cell one|Cell two]\nLast words\nprotection comments");
}

// Per row, whether it is kept on one page, then each cell's text direction.
std::string RowsKept(TKDNLogDocEditor *ADoc) {
  std::string out;
  static const char *const directions[] = {"lrTb", "tbRl", "btLr"};
  TKDNLogParas *paras = ADoc->Paras();
  for (int i = 0; i < paras->Count(); ++i)
    if (auto *table = dynamic_cast<TKDNTable *>(paras->GetItems(i)))
      for (int r = 0; r < table->Count(); ++r) {
        TKDNTableRow *row = table->GetRows(r);
        out += row->FCantSplit ? "kept" : "free";
        for (int c = 0; c < row->Count(); ++c)
          out += std::string(" ") + directions[row->GetCells(c)->Props()->FTextDirection % 3];
        out += "\n";
      }
  return out;
}

TEST(RtfKept, RowsKeptTogetherAndCellTextDirectionsAreReadAndSaved) {
  ExpectKept("row_keep.rtf", "kept lrTb btLr\n", RowsKept, true);
  ExpectKept("row_keep_down.rtf", "kept tbRl lrTb\nfree lrTb lrTb\n", RowsKept, true);
}

// The first framed paragraph's place: position and alignment across and down ("-" none).
std::string FramePlace(TKDNLogDocEditor *ADoc) {
  TKDNLogParas *paras = ADoc->Paras();
  for (int i = 0; i < paras->Count(); ++i)
    if (auto *para = dynamic_cast<TKDNLogPara *>(paras->GetItems(i)); para && para->Frame()) {
      const TKDNParaFrame *f = para->Frame();
      static const char *const across[] = {"left", "center", "right", "inside", "outside"};
      static const char *const down[] = {"inline", "top", "center", "bottom", "inside", "outside"};
      auto pos = [](Integer AValue) {
        return AValue == TKDNParaFrame::KDN_FRAME_UNSET ? std::string("-") : std::to_string(AValue);
      };
      return "x " + pos(f->FX) + " " + (f->FXAlign >= 0 && f->FXAlign < 5 ? across[f->FXAlign] : "-") + ", y " +
             pos(f->FY) + " " + (f->FYAlign >= 0 && f->FYAlign < 6 ? down[f->FYAlign] : "-");
    }
  return "no frame";
}

TEST(RtfKept, AFramesPlaceIsItsPositionUnlessItIsAligned) {
  // A frame without alignment stands where its position says, also after a DOCX save (which wrote
  // an alignment at the left and in the line over it).
  ExpectKept("frame_placed.rtf", "x 2880 -, y 4320 -", FramePlace, true);
  ExpectKept("frame_centred.rtf", "x - center, y - center", FramePlace, true);
}

// Each paragraph's text, a framed one's with its wrap (the model's: 0 left to the application, 1 no
// text beside it, 2 around, 3 tight, 4 through, 5 over the text) and its room from the text across
// and down in twips (none given is none).
std::string FrameWraps(TKDNLogDocEditor *ADoc) {
  std::string out;
  TKDNLogParas *paras = ADoc->Paras();
  for (int i = 0; i < paras->Count(); ++i)
    if (auto *para = dynamic_cast<TKDNLogPara *>(paras->GetItems(i))) {
      out += U8(para->GetText());
      if (const TKDNParaFrame *f = para->Frame()) {
        auto room = [](Integer AValue) {
          return std::to_string(AValue == TKDNParaFrame::KDN_FRAME_UNSET ? 0 : AValue);
        };
        out += ": wrap " + std::to_string(f->FWrap) + " room " + room(f->FHSpace) + " " + room(f->FVSpace);
      }
      out += "\n";
    }
  return out;
}

TEST(RtfKept, AFramesWrapAndRoomFromTheTextAreRead) {
  // Whichever comes first, the frame's place or its wrap; the ordinary paragraphs' \wrapdefault
  // makes no frame. Before, every frame was read as one that lets no text beside it.
  const std::string want =
      "Around frame: wrap 2 room 180 0\nAround body\nTight frame: wrap 3 room 144 72\nTight body\n"
      "Through frame: wrap 4 room 0 0\nThrough body\nApart frame: wrap 1 room 0 240\nApart body\n"
      "Over frame: wrap 5 room 100 100\nOver body\nDefault frame: wrap 0 room 0 0\nDefault body\n";
  ExpectKept("frame_wraps.rtf", want, FrameWraps, true);
  ExpectKept("frame_wraps_first.rtf", want, FrameWraps, true);
}

// The text with the runs read right to left between <r> and </r>.
std::string RunDirections(TKDNLogDocEditor *ADoc) {
  std::string out;
  TKDNLogParas *paras = ADoc->Paras();
  for (int i = 0; i < paras->Count(); ++i)
    if (auto *para = dynamic_cast<TKDNLogPara *>(paras->GetItems(i))) {
      bool rtl = false;
      for (int r = 0; r < para->Runs()->Count(); ++r) {
        const TKDNCharRun *run = para->Runs()->GetItems(r);
        const TKDNCHPX *chpx = run->CHPX();
        const bool runRtl = chpx && chpx->Assigned(kdciRTL) && chpx->GetRTL();
        if (runRtl != rtl) out += runRtl ? "<r>" : "</r>";
        rtl = runRtl;
        out += U8(run->FText);
      }
      out += rtl ? "</r>\n" : "\n";
    }
  return out;
}

TEST(RtfKept, ARunsDirectionIsTheLastItsWordsGive) {
  // Digits and Latin letters read right to left stay so (they are set in the complex-script face
  // and size); the other direction's words that writers give first do not count. Before, no run
  // was read right to left.
  ExpectKept("run_direction.rtf", "Start <r>12 34 abc</r> end\n", RunDirections, true);
  ExpectKept("run_direction_par.rtf", "<r>\u05E9\u05DC\u05D5\u05DD 2024</r> <r>xyz</r> mid\n", RunDirections, true);
}

// ---- WordArt and watermarks, notes of their own marks, tables' layout and rows, comments' looks

// The value of attribute AAttr of element AElement (prefix w) in kept XML, empty when absent.
std::string KeptAttr(const std::string &AXml, const std::string &AElement, const std::string &AAttr) {
  std::smatch m;
  if (!std::regex_search(AXml, m, std::regex("<w:" + AElement + "\\b[^>]*?\\s" + AAttr + "=\"([^\"]*)\"")))
    return std::string();
  return m[1];
}

// Each shape drawing text along its path, in the body and then in the headers: "textpath TEXT",
// and " watermark" for one.
void TextPathsOf(TKDNLogParas *AParas, std::string &AOut) {
  for (int i = 0; AParas && i < AParas->Count(); ++i) {
    auto *para = dynamic_cast<TKDNLogPara *>(AParas->GetItems(i));
    if (!para) continue;
    std::vector<TKDNGraphicObj *> graphics;
    if (TKDNGraphicObjList *list = para->Graphics())
      for (int g = 0; g < list->Count(); ++g) graphics.push_back(list->Items(g));
    for (int r = 0; r < para->Count(); ++r)
      if (para->Items(r)->Type_() == acrtGraphic)
        graphics.push_back(static_cast<TKDNCharRunGraphic *>(para->Items(r))->Graphic());
    for (TKDNGraphicObj *graphic : graphics)
      if (auto *shape = dynamic_cast<TKDNGraphicShape *>(graphic); shape && !shape->FTextPath.empty())
        AOut += "textpath " + U8(shape->FTextPath) + (shape->FIsWatermark ? " watermark" : "") + "\n";
  }
}

std::string TextPaths(TKDNLogDocEditor *ADoc) {
  std::string out;
  TextPathsOf(ADoc->Paras(), out);
  if (TKDNHeadersFooters *headers = ADoc->Headers())
    for (TKDNLogDocEditor *header : {headers->Default_(), headers->First(), headers->Even()})
      if (header) TextPathsOf(header->Paras(), out);
  return out;
}

// Each note's reference in the body: "note own MARK" with the mark that follows it, or "note number
// N" with its place among the numbered notes; then the last word of the note's text.
std::string OwnMarks(TKDNLogDocEditor *ADoc) {
  std::string out;
  TKDNLogParas *paras = ADoc->Paras();
  for (int i = 0; i < paras->Count(); ++i) {
    auto *para = dynamic_cast<TKDNLogPara *>(paras->GetItems(i));
    for (int r = 0; para && r < para->Count(); ++r) {
      if (para->Items(r)->Type_() != acrtFootnoteRef) continue;
      auto *ref = static_cast<TKDNCharRunFootnote *>(para->Items(r));
      TKDNFootnoteBaseItem *note = ref->Footnote();
      if (!note) continue;
      out += "note ";
      if (ref->FCustomMark)
        out += "own " + (r + 1 < para->Count() ? U8(para->Items(r + 1)->FText) : std::string("?"));
      else
        out += "number " + std::to_string(note->ShownIndex() + 1);
      std::string text = U8(Trim(note->PlainText()));
      out += " " + text.substr(text.find_last_of(" *+") == std::string::npos ? 0 : text.find_last_of(" *+") + 1) + "\n";
    }
  }
  return out;
}

// Per top-level table: "table N fixed"; "table N floats" with the floating place as a package
// names it; "row N.R kept" and "row N.R ALIGNMENT" for a row kept on one page or
// aligned on its own.
std::string TableLayouts(TKDNLogDocEditor *ADoc) {
  std::string out;
  TKDNLogParas *paras = ADoc->Paras();
  int n = 0;
  for (int i = 0; i < paras->Count(); ++i) {
    auto *table = dynamic_cast<TKDNTable *>(paras->GetItems(i));
    if (!table) continue;
    const std::string t = std::to_string(++n);
    const std::string &xml = table->TAPX()->FKeptXml;
    if (KeptAttr(xml, "tblLayout", "w:type") == "fixed") out += "table " + t + " fixed\n";
    if (const TTAPXFloating *fl = table->TAPX()->FFloating.get()) {
      // As a package names them: the distances given, the anchors, and each side's alignment or,
      // where none, its place.
      out += "table " + t + " floats";
      static const char *anchors[] = {"text", "margin", "page"};
      static const char *xspecs[] = {"left", "center", "right", "inside", "outside"};
      static const char *yspecs[] = {"inline", "top", "center", "bottom", "inside", "outside"};
      const std::pair<int32_t, const char *> dists[] = {{fl->FLeftFromText, "left"},
                                                        {fl->FRightFromText, "right"},
                                                        {fl->FTopFromText, "top"},
                                                        {fl->FBottomFromText, "bottom"}};
      for (const auto &[value, name] : dists)
        if (value != 0) out += std::string(" ") + name + "=" + std::to_string(value);
      if (fl->FVertAnchor >= 0 && fl->FVertAnchor < 3) out += std::string(" vertAnchor=") + anchors[fl->FVertAnchor];
      if (fl->FHorzAnchor >= 0 && fl->FHorzAnchor < 3) out += std::string(" horzAnchor=") + anchors[fl->FHorzAnchor];
      if (fl->FTblpXSpec >= 0 && fl->FTblpXSpec < 5)
        out += std::string(" tblpXSpec=") + xspecs[fl->FTblpXSpec];
      else
        out += " tblpX=" + std::to_string(fl->FTblpX);
      if (fl->FTblpYSpec >= 0 && fl->FTblpYSpec < 6)
        out += std::string(" tblpYSpec=") + yspecs[fl->FTblpYSpec];
      else
        out += " tblpY=" + std::to_string(fl->FTblpY);
      if (KeptAttr(xml, "tblOverlap", "w:val") == "never") out += " never-overlaps";
      out += "\n";
    }
    for (int r = 0; r < table->Count(); ++r) {
      TKDNTableRow *row = table->GetRows(r);
      const std::string at = "row " + t + "." + std::to_string(r + 1);
      if (row->FCantSplit) out += at + " kept\n";
      if (const std::string jc = KeptAttr(row->FKeptXml, "jc", "w:val"); !jc.empty()) out += at + " " + jc + "\n";
    }
  }
  return out;
}

// Per paragraph of each comment: "comment N: " and its runs, a run of a look of its own as
// |LOOK:TEXT| (colour, bold, italic), as the comment's kept paragraphs give them; a comment that
// keeps none gives its lines.
std::string CommentLooks(TKDNLogDocEditor *ADoc) {
  std::string out;
  std::vector<TKDNComment *> comments;
  for (int i = 0; ADoc->Comments() && i < ADoc->Comments()->Count(); ++i)
    comments.push_back(ADoc->Comments()->Items(i));
  for (size_t i = 0; i < comments.size(); ++i) {
    TKDNComment *comment = comments[i];
    const std::string head = "comment " + std::to_string(i + 1) + ": ";
    if (comment->FKeptXml.empty() || comment->Text()->Text() != comment->FKeptText) {
      for (int l = 0; l < comment->Text()->Count(); ++l) out += head + U8(comment->Text()->Strings(l)) + "\n";
      continue;
    }
    static const std::regex para("<w:p[ >][\\s\\S]*?</w:p>"), run("<w:r[ >][\\s\\S]*?</w:r>"),
        text("<w:t[ >][^>]*>([^<]*)</w:t>|<w:t>([^<]*)</w:t>");
    const std::string &xml = comment->FKeptXml;
    for (auto p = std::sregex_iterator(xml.begin(), xml.end(), para); p != std::sregex_iterator(); ++p) {
      const std::string pXml = (*p)[0];
      out += head;
      for (auto r = std::sregex_iterator(pXml.begin(), pXml.end(), run); r != std::sregex_iterator(); ++r) {
        const std::string rXml = (*r)[0];
        std::string words;
        for (auto t = std::sregex_iterator(rXml.begin(), rXml.end(), text); t != std::sregex_iterator(); ++t)
          words += (*t)[1].matched ? (*t)[1].str() : (*t)[2].str();
        std::string look;
        if (const std::string color = KeptAttr(rXml, "color", "w:val"); !color.empty() && color != "auto")
          look += " color " + color;
        if (std::regex_search(rXml, std::regex("<w:b/>|<w:b w:val=\"(1|true|on)\"/>"))) look += " bold";
        if (std::regex_search(rXml, std::regex("<w:i/>|<w:i w:val=\"(1|true|on)\"/>"))) look += " italic";
        out += look.empty() ? words : "|" + look.substr(1) + ":" + words + "|";
      }
      out += "\n";
    }
  }
  return out;
}

TEST(RtfKept, WordArtAndWatermarksKeepTheirText) {
  // A shape drawing its text along a path (gtextUNICODE), and a watermark by its name. Before,
  // the reader passed such shapes over and the writer wrote them without their text.
  ExpectKept("wordart.rtf", "textpath ARTWORDS\n", TextPaths, true);
  ExpectKept("wordart_accented.rtf", "textpath Café\n", TextPaths, true);
  {
    // What a reader without shapes shows instead is not read beside the shape.
    Doc doc;
    LoadFixture(&doc.Editor, "wordart_accented.rtf");
    EXPECT_EQ(Body(&doc.Editor), "Top after");
  }
  ExpectKept("watermark_draft.rtf", "textpath DRAFTMARK watermark\n", TextPaths, true);
  ExpectKept("watermark_secret.rtf", "textpath SECRET watermark\n", TextPaths, true);
  // A watermark the program set (of no shape type and no size yet) is written centred on the
  // margins, at the size a DOCX save gives it.
  Doc set, again;
  set.Editor.SetWatermark(u"PROGRAMMARK");
  const std::string saved = test::RtfSaved(&set.Editor);
  test::RtfRead(&again.Editor, saved);
  EXPECT_EQ(TextPaths(&again.Editor), "textpath PROGRAMMARK watermark\n") << saved;
  EXPECT_NE(saved.find("{\\sp{\\sn posh}{\\sv 2}}{\\sp{\\sn posv}{\\sv 2}}"), std::string::npos) << saved;
}

TEST(RtfKept, ANoteOfItsOwnMarkTakesNoNumber) {
  // The text before a note in the group around it, with no \chftn, is the note's own mark: the
  // note is not numbered and the numbered notes after it keep their numbers. Before, each was
  // numbered and its mark stayed text beside the number.
  ExpectKept("own_marks.rtf",
             "note own * StarNote\nnote number 1 FirstNote\nnote own † DaggerNote\nnote number 2 SecondNote\n",
             OwnMarks, true);
  ExpectKept("own_marks_end.rtf",
             "note own * StarEnd\nnote number 1 FirstEnd\nnote own + PlusEnd\nnote number 2 SecondEnd\n", OwnMarks,
             true);
}

TEST(RtfKept, TablesKeepTheirLayoutFloatingPlaceAndRowsAlignment) {
  // \trautofit0, the floating table's words and a row aligned otherwise than the table's first:
  // before, none was read, nor written.
  ExpectKept("table_fixed.rtf", "table 1 fixed\nrow 1.1 kept\nrow 1.2 center\n", TableLayouts, true);
  ExpectKept("table_rows.rtf", "row 1.2 right\nrow 1.3 left\n", TableLayouts, true);
  ExpectKept("table_float.rtf",
             "table 1 floats left=180 right=180 vertAnchor=text horzAnchor=margin tblpX=1440 tblpY=720\n"
             "table 2 floats vertAnchor=margin horzAnchor=page tblpXSpec=center tblpYSpec=bottom\n"
             "row 2.2 right\n",
             TableLayouts, true);
  ExpectKept("table_float_page.rtf",
             "table 1 floats top=90 bottom=90 vertAnchor=page horzAnchor=text tblpX=0 tblpY=1440 never-overlaps\n",
             TableLayouts, true);
}

TEST(RtfKept, CommentsKeepTheirWordsLooks) {
  // Before, a comment was read and written as its plain lines.
  ExpectKept("comment_looks.rtf", "comment 1: PlainWord |bold:BoldWord| |italic:ItalicWord|\n", CommentLooks, true);
  ExpectKept("comment_colour.rtf", "comment 1: |color FF0000:RedWord| |bold italic:BothWord|\ncomment 1: Second line\n",
             CommentLooks, true);
}

// The fixtures of Tests/data/rtf-write/items (and the notes of Tests/data/layout-marks) as its
// script says they read, after an RTF save read back.
TEST(RtfKept, WhatADocxHoldsOfTheseComesBackFromOurRtf) {
  std::ifstream in(test::DataFile("rtf-write/items/expected.txt"));
  ASSERT_TRUE(in) << "no expected.txt";
  std::vector<std::pair<std::string, std::string>> cases;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    if (line.ends_with(".docx"))
      cases.emplace_back(line, "");
    else if (!cases.empty())
      cases.back().second += line + "\n";
  }
  ASSERT_EQ(cases.size(), 8u);
  for (const auto &[name, want] : cases) {
    SCOPED_TRACE(name);
    const std::function<std::string(TKDNLogDocEditor *)> signature =
        name.starts_with("wordart")    ? std::function<std::string(TKDNLogDocEditor *)>(TextPaths)
        : name.starts_with("tables")   ? TableLayouts
        : name.starts_with("comments") ? CommentLooks
                                       : OwnMarks;
    const fs::path file =
        name.starts_with("custom") ? test::DataFile("layout-marks/" + name) : test::DataFile("rtf-write/items/" + name);
    Doc docx, again;
    TKDNReadDOCX(&docx.Editor).LoadFromFile(UTF8ToString(file.string()));
    EXPECT_EQ(signature(&docx.Editor), want) << "as read from DOCX";
    const std::string saved = test::RtfSaved(&docx.Editor);
    test::RtfRead(&again.Editor, saved);
    EXPECT_EQ(signature(&again.Editor), want) << saved;
  }
}

// ---- LibreOffice's reading of the fixtures and of our saves

std::string PdfPages(const fs::path &APdf) {
  return test::PdftotextPageLines(APdf);
}

TEST(RtfKeptPeer, EachSectionShowsItsOwnHeadersAndFooters) {
  // A header or footer group after a section's end is that section's own. Before, the reader put
  // it in the document's (the last section's replaced the first's everywhere), and the writer wrote
  // the document's once for all sections.
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "poppler-utils");
  const fs::path dir = test::FreshTestFolder("quorvel-rtf-kept-sections");
  struct TCase {
    const char *Name, *Pages;
  };
  const TCase cases[] = {{"sect_headers",
                          "page 1\nHeadOne\nSection one words\nFootOne\n"
                          "page 2\nHeadTwo\nSection two words\nFirstFootOne\n"},
                         {"sect_footers",
                          "page 1\nHeadOne\nSection one words\nFootOne\n"
                          "page 2\nSection two words\nFirstFootTwo\n"
                          "page 3\nHeadThree\nSection three words\nFootTwo\n"}};
  for (const TCase &c : cases) {
    const std::string name = c.Name;
    fs::copy_file(Fixture(name + ".rtf"), dir / (name + ".rtf"));
    Doc doc, again;
    LoadFixture(&doc.Editor, name + ".rtf");
    const std::string saved = test::RtfSaved(&doc.Editor);
    std::ofstream(dir / ("ours_" + name + ".rtf"), std::ios::binary) << saved;
    KDNExportPDFToFile(&doc.Editor, UTF8ToString((dir / (name + "_read.pdf")).string()), TKDNPdfExportOptions());
    test::RtfRead(&again.Editor, saved);
    KDNExportPDFToFile(&again.Editor, UTF8ToString((dir / (name + "_again.pdf")).string()), TKDNPdfExportOptions());
  }
  test::CommandOutput("cd '" + dir.string() + "' && timeout 600 soffice -env:UserInstallation=file://" +
                      (dir / "profile").string() + " --headless --convert-to pdf --outdir lo *.rtf >/dev/null 2>&1");
  for (const TCase &c : cases) {
    const std::string name = c.Name;
    SCOPED_TRACE(name);
    EXPECT_EQ(PdfPages(dir / "lo" / (name + ".pdf")), c.Pages) << "LibreOffice's reading of the fixture";
    EXPECT_EQ(PdfPages(dir / "lo" / ("ours_" + name + ".pdf")), c.Pages) << "LibreOffice's reading of our save";
    EXPECT_EQ(PdfPages(dir / (name + "_read.pdf")), c.Pages) << "our pages of the fixture";
    EXPECT_EQ(PdfPages(dir / (name + "_again.pdf")), c.Pages) << "our pages of our save read back";
  }
  // What was compared stays for a look when something differs.
  if (!HasFailure()) fs::remove_all(dir);
}

TEST(RtfKeptPeer, LibreOfficeReadsFieldsInsideAnInstructionOfOurSaveAsInAnRtfFile) {
  // Our RTF of a DOCX whose fields hold fields in their instructions reads in LibreOffice as the
  // RTF fixtures of the same fields do: the same field marks and instructions (it keeps a page
  // number inside a formula as a field of its own, and drops a field inside an IF's instruction).
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("unzip"), "unzip");
  const fs::path dir = test::FreshTestFolder("quorvel-rtf-kept-nested");
  for (const char *name : {"nested_if", "nested_formula"}) {
    Doc doc;
    TKDNReadDOCX(&doc.Editor)
        .LoadFromFile(UTF8ToString(test::DataFile(std::string("rtf-write/nested/") + name + ".docx").string()));
    std::ofstream(dir / ("ours_" + std::string(name) + ".rtf"), std::ios::binary) << test::RtfSaved(&doc.Editor);
    fs::copy_file(Fixture(std::string(name) + ".rtf"), dir / (std::string(name) + ".rtf"));
  }
  test::CommandOutput("cd '" + dir.string() + "' && timeout 600 soffice -env:UserInstallation=file://" +
                      (dir / "profile").string() +
                      " --headless --convert-to 'docx:MS Word 2007 XML' --outdir lo *.rtf >/dev/null 2>&1");
  // The body's field marks, instruction texts and result texts, in order.
  auto fields = [&](const std::string &AName) {
    const std::string xml = test::CommandOutput("unzip -p '" + (dir / "lo" / (AName + ".docx")).string() +
                                                "' word/document.xml 2>/dev/null");
    std::string out;
    for (size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
      const std::string_view tag(xml.data() + at, std::min<size_t>(xml.size() - at, 40));
      if (tag.starts_with("<w:fldChar ")) {
        const size_t type = xml.find("w:fldCharType=\"", at) + 15;
        out += "{" + xml.substr(type, xml.find('"', type) - type) + "}";
      } else if (tag.starts_with("<w:instrText") || tag.starts_with("<w:t>") || tag.starts_with("<w:t ")) {
        const size_t gt = xml.find('>', at);
        if (xml[gt - 1] != '/') out += "[" + xml.substr(gt + 1, xml.find('<', gt) - gt - 1) + "]";
      }
    }
    return out;
  };
  for (const char *name : {"nested_if", "nested_formula"}) {
    SCOPED_TRACE(name);
    const std::string want = fields(name);
    ASSERT_NE(want.find("{begin}"), std::string::npos) << "LibreOffice read no field of the fixture";
    EXPECT_EQ(fields("ours_" + std::string(name)), want);
  }
  EXPECT_NE(fields("ours_nested_formula").find("[ PAGE ]"), std::string::npos);
  if (!HasFailure()) fs::remove_all(dir);
}

TEST(RtfKeptPeer, LibreOfficeReadsWhatWeRead) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("unzip"), "unzip");
  const fs::path dir = test::FreshTestFolder("quorvel-rtf-kept");
  const char *const originals[] = {"bare_pard_row.rtf",
                                   "bare_pard_rows.rtf",
                                   "merged_same_edge.rtf",
                                   "merged_own_edge.rtf",
                                   "page_in_cell.rtf",
                                   "page_in_cells.rtf",
                                   "pc.rtf",
                                   "mac.rtf",
                                   "pca.rtf",
                                   "column_break.rtf",
                                   "column_breaks.rtf",
                                   "toc_entries.rtf"};
  for (const char *name : originals) fs::copy_file(Fixture(name), dir / name);
  // Our saves of the fixtures whose words only a save of ours can show LibreOffice wrong.
  auto save = [&](const char *AFrom, const std::string &ATo) {
    Doc doc;
    LoadFixture(&doc.Editor, AFrom);
    std::ofstream(dir / ATo, std::ios::binary) << test::RtfSaved(&doc.Editor);
  };
  save("pgn_roman.rtf", "ours_pgn_roman.rtf");
  save("pgn_letters.rtf", "ours_pgn_letters.rtf");
  save("info_texts.rtf", "ours_info_texts.rtf");
  save("column_break.rtf", "ours_column_break.rtf");
  save("toc_entries.rtf", "ours_toc_entries.rtf");
  save("settings_forms.rtf", "ours_settings_forms.rtf");
  save("row_keep.rtf", "ours_row_keep.rtf");
  save("protect_read.rtf", "ours_protect_read.rtf");
  save("protect_comments.rtf", "ours_protect_comments.rtf");
  // Latin text of 12 points beside complex-script values of their own: bold and 18 points.
  {
    Doc doc;
    test::RtfRead(
        &doc.Editor,
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\plain\\rtlch\\ab\\afs36\\ltrch\\fs24 Latin words\\par}");
    std::ofstream(dir / "ours_complex.rtf", std::ios::binary) << test::RtfSaved(&doc.Editor);
  }
  test::CommandOutput("cd '" + dir.string() + "' && timeout 600 soffice -env:UserInstallation=file://" +
                      (dir / "profile").string() +
                      " --headless --convert-to 'docx:MS Word 2007 XML' --outdir lo *.rtf >/dev/null 2>&1");
  auto part = [&](const std::string &AName, const char *APart) {
    return test::CommandOutput("unzip -p '" + (dir / "lo" / (AName + ".docx")).string() + "' " + APart +
                               " 2>/dev/null");
  };
  auto count = [](const std::string &AXml, const std::string &ANeedle) {
    size_t n = 0;
    for (size_t at = AXml.find(ANeedle); at != std::string::npos; at = AXml.find(ANeedle, at + 1)) ++n;
    return n;
  };
  // The text of the body's w:t elements.
  auto text = [](const std::string &AXml) {
    std::string out;
    for (size_t at = AXml.find("<w:t"); at != std::string::npos; at = AXml.find("<w:t", at + 1)) {
      const size_t gt = AXml.find('>', at);
      if (gt == std::string::npos || (AXml[at + 4] != '>' && AXml[at + 4] != ' ')) continue;
      out += AXml.substr(gt + 1, AXml.find('<', gt) - gt - 1);
    }
    return out;
  };
  struct TTable {
    const char *Name;
    size_t Tables, Cells;
  };
  // Ours: one table of the cells as read; merged cells are one.
  for (const TTable &t :
       {TTable{"bare_pard_row", 1, 4}, TTable{"bare_pard_rows", 1, 6}, TTable{"merged_same_edge", 1, 2},
        TTable{"merged_own_edge", 1, 3}, TTable{"page_in_cell", 1, 2}, TTable{"page_in_cells", 1, 3}}) {
    const std::string xml = part(t.Name, "word/document.xml");
    ASSERT_FALSE(xml.empty()) << "LibreOffice made no DOCX of " << t.Name;
    EXPECT_EQ(count(xml, "<w:tbl>"), t.Tables) << t.Name;
    EXPECT_EQ(count(xml, "<w:tc>"), t.Cells) << t.Name;
    EXPECT_EQ(count(xml, "w:type=\"page\""), 0u) << t.Name;
  }
  EXPECT_NE(text(part("pc", "word/document.xml")).find("Signs ±≥≤ café"), std::string::npos);
  EXPECT_NE(text(part("mac", "word/document.xml")).find("Signs ±≥≤ café"), std::string::npos);
  EXPECT_NE(text(part("pca", "word/document.xml")).find("Signs ±‗¾ café"), std::string::npos);
  EXPECT_EQ(count(part("column_break", "word/document.xml"), "w:type=\"column\""), 1u);
  EXPECT_EQ(count(part("column_breaks", "word/document.xml"), "w:type=\"column\""), 2u);
  EXPECT_EQ(count(part("ours_column_break", "word/document.xml"), "w:type=\"column\""), 1u);
  for (const char *name : {"toc_entries", "ours_toc_entries"}) {
    const std::string xml = part(name, "word/document.xml");
    EXPECT_EQ(count(xml, "TC &quot;Entry"), 3u) << name;
    EXPECT_EQ(count(xml, "w:name=\"TocA\"") + count(xml, "w:name=\"TocB\""), 2u) << name;
  }
  EXPECT_NE(part("ours_pgn_roman", "word/document.xml").find("w:fmt=\"lowerRoman\""), std::string::npos);
  EXPECT_NE(part("ours_pgn_letters", "word/document.xml").find("w:fmt=\"upperLetter\""), std::string::npos);
  const std::string settings = part("ours_settings_forms", "word/settings.xml");
  EXPECT_NE(settings.find("<w:mirrorMargins"), std::string::npos) << settings;
  EXPECT_NE(settings.find("<w:trackRevisions"), std::string::npos) << settings;
  const std::string rows = part("ours_row_keep", "word/document.xml");
  EXPECT_NE(rows.find("<w:cantSplit"), std::string::npos) << rows;
  EXPECT_NE(rows.find("<w:textDirection w:val=\"btLr\"/>"), std::string::npos) << rows;
  // A protected document's text is all in our save.
  for (const char *name : {"ours_protect_read", "ours_protect_comments"})
    EXPECT_EQ(text(part(name, "word/document.xml")), "First wordsSecond wordsCell oneCell twoLast words") << name;
  const std::string core = part("ours_info_texts", "docProps/core.xml");
  for (const char *said : {"Report title", "The subject", "Ann Author", "alpha beta"})
    EXPECT_NE(core.find(said), std::string::npos) << said << " in " << core;
  // The complex-script bold and size are not the Latin text's.
  const std::string complex = part("ours_complex", "word/document.xml");
  const size_t run = complex.find("Latin words");
  ASSERT_NE(run, std::string::npos) << complex;
  const std::string props = complex.substr(complex.rfind("<w:r>", run), run - complex.rfind("<w:r>", run));
  EXPECT_EQ(props.find("<w:b/>"), std::string::npos) << props;
  EXPECT_EQ(props.find("<w:sz w:val=\"36\"/>"), std::string::npos) << props;
  fs::remove_all(dir);
}

TEST(RtfKeptPeer, LibreOfficeReadsTheseItemsOfOurSaves) {
  // Our RTF of the DOCX fixtures of Tests/data/rtf-write/items and of the notes of their own
  // marks, as LibreOffice reads it (its DOCX of each): what each holds is there.
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(test::HaveCommand("unzip"), "unzip");
  const fs::path dir = test::FreshTestFolder("quorvel-rtf-kept-items");
  for (const char *name : {"wordart_draft", "wordart_secret", "tables_kept", "tables_page", "comments_looks",
                           "comments_colour", "custom_footnotes", "custom_endnotes"}) {
    Doc doc;
    const std::string file = std::string(name) + ".docx";
    TKDNReadDOCX(&doc.Editor)
        .LoadFromFile(UTF8ToString(
            test::DataFile(file.starts_with("custom") ? "layout-marks/" + file : "rtf-write/items/" + file).string()));
    std::ofstream(dir / (std::string(name) + ".rtf"), std::ios::binary) << test::RtfSaved(&doc.Editor);
  }
  test::CommandOutput("cd '" + dir.string() + "' && timeout 600 soffice -env:UserInstallation=file://" +
                      (dir / "profile").string() +
                      " --headless --convert-to 'docx:MS Word 2007 XML' --outdir lo *.rtf >/dev/null 2>&1");
  auto part = [&](const std::string &AName, const std::string &APart) {
    return test::CommandOutput("unzip -p '" + (dir / "lo" / (AName + ".docx")).string() + "' '" + APart +
                               "' 2>/dev/null");
  };
  for (const char *name : {"wordart_draft", "wordart_secret", "tables_kept", "tables_page", "comments_looks",
                           "comments_colour", "custom_footnotes", "custom_endnotes"})
    ASSERT_FALSE(part(name, "word/document.xml").empty()) << "LibreOffice made no DOCX of " << name;
  // The element ATag (prefix w) of AXml around the first place of ANeedle; empty when none.
  auto around = [](const std::string &AXml, const std::string &ANeedle, const std::string &ATag) {
    const size_t at = AXml.find(ANeedle);
    if (at == std::string::npos) return std::string();
    size_t from = AXml.rfind("<w:" + ATag + ">", at);
    const size_t withAttrs = AXml.rfind("<w:" + ATag + " ", at);
    if (from == std::string::npos || (withAttrs != std::string::npos && withAttrs > from)) from = withAttrs;
    const size_t to = AXml.find("</w:" + ATag + ">", at);
    return from == std::string::npos || to == std::string::npos ? std::string() : AXml.substr(from, to - from);
  };
  auto count = [](const std::string &AXml, const std::string &ANeedle) {
    size_t n = 0;
    for (size_t at = AXml.find(ANeedle); at != std::string::npos; at = AXml.find(ANeedle, at + 1)) ++n;
    return n;
  };
  // WordArt in the body, a watermark in the header, each with its text.
  for (const auto &[name, art, mark] :
       {std::tuple<std::string, std::string, std::string>{"wordart_draft", "ARTWORDS", "DRAFTMARK"},
        {"wordart_secret", "HEADLINE", "SECRET"}}) {
    EXPECT_NE(part(name, "word/document.xml").find("string=\"" + art + "\""), std::string::npos) << name;
    const std::string header = part(name, "word/header1.xml");
    EXPECT_NE(header.find("string=\"" + mark + "\""), std::string::npos) << header;
    EXPECT_NE(header.find("PowerPlusWaterMarkObject"), std::string::npos) << header;
  }
  // A table of fixed layout with a row kept on one page. (LibreOffice takes every RTF table as of
  // fixed layout, holds no row's own alignment and reads no floating table's place from RTF: its own
  // RTF puts such a table in a frame.)
  for (const auto &[name, cell] :
       {std::pair<std::string, std::string>{"tables_kept", "FixedCell"}, {"tables_page", "PlainRowCell"}}) {
    const std::string table = around(part(name, "word/document.xml"), ">" + cell + "<", "tbl");
    EXPECT_NE(table.find("<w:tblLayout w:type=\"fixed\"/>"), std::string::npos) << table;
  }
  EXPECT_NE(around(part("tables_kept", "word/document.xml"), ">KeptRowCell<", "tr").find("<w:cantSplit"),
            std::string::npos);
  // The comments' words in their looks.
  const std::string looks = part("comments_looks", "word/comments.xml");
  EXPECT_NE(around(looks, ">BoldWord<", "r").find("<w:b/>"), std::string::npos) << looks;
  EXPECT_NE(around(looks, ">ItalicWord<", "r").find("<w:i/>"), std::string::npos) << looks;
  EXPECT_EQ(around(looks, ">PlainWord", "r").find("<w:b/>"), std::string::npos) << looks;
  const std::string colour = part("comments_colour", "word/comments.xml");
  EXPECT_NE(around(colour, ">RedWord<", "r").find("<w:color w:val=\"FF0000\"/>"), std::string::npos) << colour;
  const std::string both = around(colour, ">BothWord<", "r");
  EXPECT_TRUE(both.find("<w:b/>") != std::string::npos && both.find("<w:i/>") != std::string::npos) << colour;
  EXPECT_NE(colour.find(">Second line<"), std::string::npos) << colour;
  // The notes of their own marks bring them (LibreOffice shows the mark twice, as it does of any
  // RTF note of its own mark); the others are numbered; each note holds its text, each anchor
  // stays in its paragraph.
  for (const auto &[name, tag, words] : {std::tuple<std::string, std::string, std::string>{
                                             "custom_footnotes", "footnote", "StarNote FirstNote PlusNote SecondNote"},
                                         {"custom_endnotes", "endnote", "StarEnd FirstEnd PlusEnd SecondEnd"}}) {
    SCOPED_TRACE(name);
    const std::string body = part(name, "word/document.xml");
    EXPECT_EQ(count(body, "<w:" + tag + "Reference w:customMarkFollows=\"1\""), 2u) << body;
    EXPECT_EQ(count(body, "<w:" + tag + "Reference w:id="), 2u) << body;
    for (const char *anchor : {"Alpha", "Beta", "Gamma", "Delta"})
      EXPECT_NE(around(body, ">" + std::string(anchor) + "<", "p").find(" after<"), std::string::npos) << anchor;
    const std::string notes = part(name, "word/" + tag + "s.xml");
    std::istringstream each(words);
    for (std::string word; each >> word;) EXPECT_NE(notes.find(">" + word + "<"), std::string::npos) << word;
  }
  if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
}  // namespace rtf_kept
}  // namespace kdn
