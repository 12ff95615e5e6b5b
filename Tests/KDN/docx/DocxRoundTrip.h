/*
 * Turns a loaded document into a flat list of text lines, so that two loads can be compared as
 * strings and the first mismatch printed. Document drives the walk: styles, lists, section and
 * body, then notes, headers and footers. Paras and Para go down through table cells and text
 * boxes, while Run gathers neighbouring text of one key in FKey and FText until Flush writes it
 * out. Many values are rounded or brought to one form on the way, so that small differences in
 * storage do not show. FirstDifference then takes the Lines of two such walks.
 */
#pragma once
// A description of a loaded document for comparing two loads model to model: one line per table,
// row, cell and paragraph (with its properties), per stretch of equally formatted text (type, run
// properties, revision and text; how the text is cut into runs does not matter), per field
// marker, bookmark, comment, note reference, tab, break and graphic; then the notes, headers,
// footers and comments.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn::test {

// A missing list gives the same empty text as a list that has nothing to say, so the two compare
// equal.
inline std::string PropText(const TKDNPropList *AList) {
  return AList ? StringToUTF8(AList->GetAsText()) : std::string();
}

// Paragraph properties with the line spacing as it takes effect: the saved document defaults
// state the spacing kind, so a stored value may become the inherited one; single, one and a half
// and double are the multiples 1, 1.5 and 2.
inline std::string ParaPropText(const TKDNPAPX *AList) {
  // A missing list gives no text at all, while an empty one still gets its "line" entry below, so
  // these two do differ.
  if (!AList) return std::string();
  TStringList lines;
  AList->GetDebugList(lines, String());
  std::string text;
  for (int i = 0; i < lines.Count(); ++i) {
    std::string line = StringToUTF8(lines[i]);
    // The stored kind and value are dropped here, because the effective spacing is added once at
    // the end.
    if (line.rfind("LineSpacingType:", 0) == 0 || line.rfind("Line spacing:", 0) == 0) continue;
    text += line + ", ";
  }
  // Exact and at-least spacing are points; every other kind is a multiple of the line.
  double factor = AList->GetLineSpacing();
  const char *kind = "";
  switch (AList->GetLineSpacingType()) {
    case aplstSingle:
      factor = 1;
      break;
    case aplst1_5Lines:
      factor = 1.5;
      break;
    case aplstDouble:
      factor = 2;
      break;
    case aplstExactly:
      kind = " exact";
      break;
    case aplstAtLeast:
      kind = " at least";
      break;
    default:
      break;
  }
  char spacing[64];
  std::snprintf(spacing, sizeof spacing, "line %.2f%s", factor, kind);
  return text + spacing;
}

// The text starts with a blank because Run appends it straight to the run properties. FDate counts
// days, so times 24 * 60 it is in minutes: half a day gives 720.
inline std::string RevisionText(const TKDNRevisionData *ARev) {
  if (!ARev) return std::string();
  // Dates are kept to the minute: the file format holds no seconds' fractions.
  return " rev " + std::to_string(static_cast<int>(ARev->FRevType)) + " " + StringToUTF8(ARev->FAuthor) + " " +
         std::to_string(RoundHalfAway(ARev->FDate * 24 * 60));
}

// Rounded to whole units, so 99.6 and 100.4 both read as 100.
inline std::string Size(double AWidth, double AHeight) {
  return std::to_string(RoundHalfAway(AWidth)) + "x" + std::to_string(RoundHalfAway(AHeight));
}

// Lines is only added to, so each document needs a fresh object. Call Document for the whole, or
// Paras for one list of paragraphs, then read Lines.
class TDocSignature {
 public:
  std::vector<std::string> Lines;

  // Calls itself for each cell, so nested tables are written in place. An item that is neither a
  // table nor a paragraph leaves no line.
  void Paras(TKDNLogParas *AParas) {
    for (int i = 0; i < AParas->Count(); ++i) {
      TKDNLogParaItem *item = AParas->GetItems(i);
      if (auto *table = dynamic_cast<TKDNTable *>(item)) {
        Lines.push_back("table " + std::to_string(table->Count()) + " " + PropText(table->TAPX()) + " look " +
                        std::to_string(table->TAPX() ? table->TAPX()->FLook : 0));
        for (int r = 0; r < table->Count(); ++r) {
          TKDNTableRow *row = table->GetRows(r);
          Lines.push_back(" row " + std::to_string(row->Count()) + (row->Header() ? " header" : "") + " cnf " +
                          std::to_string(row->CnfStyle()));
          for (int c = 0; c < row->Count(); ++c) {
            TKDNTableCell *cell = row->GetCells(c);
            const TKDNTableCellProps *p = cell->Props();
            char width[64];
            // A cell without properties gets width type -1, which sets it apart from one whose
            // properties state a width of 0.
            std::snprintf(width, sizeof width, "%d %.3f", p ? static_cast<int>(p->FWidthType) : -1,
                          p ? p->FWidth : 0.0);
            Lines.push_back("  cell " + std::string(width) + " span " + std::to_string(cell->FGridSpan) + " fill " +
                            std::to_string(p ? p->FFillColor : 0) + " valign " +
                            std::to_string(static_cast<int>(cell->FAlignVert)));
            Paras(cell->Paras());
          }
        }
        // Without this line, a paragraph after the table would read the same as one more paragraph
        // in the last cell.
        Lines.push_back("end table");
      } else if (auto *para = dynamic_cast<TKDNLogPara *>(item)) {
        Para(para);
      }
    }
  }

  // Styles and lists come before the text, and FirstDifference stops at the first mismatch, so a
  // changed style is reported ahead of the paragraphs that use it.
  void Document(TKDNLogDocEditor &ADoc) {
    Styles(ADoc);
    Lists(ADoc);
    if (TKDNSEP *sep = ADoc.SEP()) Section(sep);
    Paras(ADoc.Paras());
    for (auto [name, sub] : {std::pair{"footnotes", ADoc.Footnotes()}, std::pair{"endnotes", ADoc.Endnotes()}}) {
      // The name is written even when there are no notes, so a missing note document and an empty
      // one compare equal. Headers and footers below get a name only when they exist, so there a
      // missing one differs from an empty one.
      Lines.push_back(name);
      if (sub) Paras(sub->Paras());
    }
    for (auto [name, set] : {std::pair{"header", ADoc.Headers()}, std::pair{"footer", ADoc.Footers()}}) {
      if (!set) continue;
      for (auto [kind, sub] :
           {std::pair{"even", set->Even()}, std::pair{"default", set->Default_()}, std::pair{"first", set->First()}}) {
        if (!sub) continue;
        Lines.push_back(std::string(name) + " " + kind);
        Paras(sub->Paras());
      }
    }
  }

 private:
  // The stretch of text not yet written: its formatting key and the characters gathered so far.
  // Both are empty when nothing is pending.
  std::string FKey, FText;

  // Must run before any other line is pushed from within a paragraph, or the pending text would
  // land after what follows it. With nothing pending it writes nothing, so extra calls do no harm.
  void Flush() {
    if (!FKey.empty() || !FText.empty()) Lines.push_back("   " + FKey + " [" + FText + "]");
    FKey.clear();
    FText.clear();
  }
  // Writes the pending text first, to keep document order: "ab", a tab and "cd" give three lines.
  void Add(const std::string &ALine) {
    Flush();
    Lines.push_back("   " + ALine);
  }

  void Styles(TKDNLogDocEditor &ADoc) {
    if (!ADoc.Styles()) return;
    TStringList all;
    ADoc.Styles()->GetAllStyles(all);
    // Lines follow the order GetAllStyles gives, so the same styles in another order count as a
    // difference.
    for (int i = 0; i < all.Count(); ++i) {
      auto *style = dynamic_cast<TKDNStyle *>(all.Objects(i));
      if (!style) continue;
      std::string line = "style " + std::to_string(static_cast<int>(style->Type_())) + " " + StringToUTF8(style->FId) +
                         " / " + StringToUTF8(style->FName) + " based " +
                         (style->FBasedOn ? StringToUTF8(style->FBasedOn->FId) : std::string()) + " default " +
                         std::to_string(style->FDefault) + " hidden " + std::to_string(style->FHidden) + " priority " +
                         std::to_string(style->FPriority);
      // Only paragraph styles have a next style and a link, and both kinds of property; a
      // character style adds its run properties alone. Other kinds keep just the common part
      // above.
      if (auto *ps = dynamic_cast<TKDNParaStyle *>(style)) {
        line += " next " + (ps->FNext ? StringToUTF8(ps->FNext->FId) : std::string()) + " link " +
                (ps->FLink ? StringToUTF8(ps->FLink->FId) : std::string());
        line += " | " + ParaPropText(ps->FPAPX.get()) + " | " + PropText(ps->FCHPX.get());
      } else if (auto *cs = dynamic_cast<TKDNCharStyle *>(style)) {
        line += " | " + PropText(cs->FCHPX.get());
      }
      Lines.push_back(line);
    }
  }

  void Lists(TKDNLogDocEditor &ADoc) {
    TKDNNumberings *lists = ADoc.Numberings();
    for (int i = 0; lists && i < lists->Count(); ++i) {
      TKDNNumberingsList *list = lists->Items(i);
      // The id is part of the line, so a list that comes back under another id shows as changed
      // even if its levels are the same.
      Lines.push_back("list " + std::to_string(list->FId));
      for (int l = 0; l < list->Count(); ++l) {
        TKDNNumbering *level = list->Items(l);
        Lines.push_back(" level " + std::to_string(level->FLevel) + " style " +
                        std::to_string(static_cast<int>(level->FStyle)) + " ex " +
                        std::to_string(static_cast<int>(level->FStyleEx)) + " suffix " +
                        std::to_string(level->FSuffix) + " align " + std::to_string(static_cast<int>(level->FAlign)) +
                        " start " + std::to_string(level->FStartVal) + " text " + StringToUTF8(level->FText) + " | " +
                        PropText(level->FPAPX.get()) + " | " + PropText(level->FCHPX.get()));
      }
    }
  }

  void Section(TKDNSEP *ASEP) {
    // In twips, as the file holds them.
    std::string line = "section";
    // A point is 20 twips, so a page width of 595.3 becomes 11906. Rounding to whole twips hides
    // noise below what the units can state.
    for (double v : {ASEP->FPageWidth, ASEP->FPageHeight, ASEP->FMargLeft, ASEP->FMargTop, ASEP->FMargRight,
                     ASEP->FMargBottom, ASEP->FMargHeader, ASEP->FMargFooter})
      line += " " + std::to_string(RoundHalfAway(v * 20));
    Lines.push_back(line + " title " + std::to_string(ASEP->FTitlePg) + " cols " +
                    std::to_string(ASEP->FCols ? ASEP->FCols->Count() : 0));
  }

  // A graphic's kind, size, place, wrap and margins; a picture's crop and flips; a text box's text.
  void Graphic(const std::string &AWhere, TKDNGraphicObj *AGraphic) {
    char text[256];
    // The position is kept to a tenth and the size to whole units; the line is cut if it outgrows
    // the buffer.
    std::snprintf(text, sizeof text, " %d %s at %.1f %.1f wrap %d rel %d %d pos %d %d margins %.1f %.1f %.1f %.1f",
                  static_cast<int>(AGraphic->Type_()), Size(AGraphic->FWidth, AGraphic->FHeight).c_str(),
                  AGraphic->FPosLeft, AGraphic->FPosTop, static_cast<int>(AGraphic->FWrap),
                  static_cast<int>(AGraphic->FHorizPosRel), static_cast<int>(AGraphic->FVertPosRel),
                  static_cast<int>(AGraphic->FHorizPos), static_cast<int>(AGraphic->FVertPos), AGraphic->FOMargLeft,
                  AGraphic->FOMargTop, AGraphic->FOMargRight, AGraphic->FOMargBottom);
    std::string line = AWhere + text;
    // A picture that text wraps around is placed by its paragraph's edge; the offsets it was read
    // with are not part of it.
    if (AGraphic->FWrap == agow_ParaLeft || AGraphic->FWrap == agow_ParaRight) {
      // Replaces the whole line rather than adding to it, so the offsets and the fields they are
      // measured from drop out, while size, wrap and margins stay.
      std::snprintf(text, sizeof text, " %d %s at paragraph edge %d margins %.1f %.1f %.1f %.1f",
                    static_cast<int>(AGraphic->Type_()), Size(AGraphic->FWidth, AGraphic->FHeight).c_str(),
                    static_cast<int>(AGraphic->FWrap), AGraphic->FOMargLeft, AGraphic->FOMargTop, AGraphic->FOMargRight,
                    AGraphic->FOMargBottom);
      line = AWhere + text;
    }
    if (auto *p = dynamic_cast<TKDNGraphicPicture *>(AGraphic)) {
      std::snprintf(text, sizeof text, " crop %.3f %.3f %.3f %.3f flip %d %d", p->FCropLeft, p->FCropTop, p->FCropRight,
                    p->FCropBottom, p->FFlipX, p->FFlipY);
      line += text;
    }
    // Text before the graphic has to be out before its line. It also matters for the text box
    // below, whose first run would otherwise join the outer stretch if both had the same key.
    Flush();
    Lines.push_back(line);
    if (auto *shape = dynamic_cast<TKDNGraphicShape *>(AGraphic))
      if (TKDNGrTextBox *box = shape->TextBox())
        if (auto *sub = dynamic_cast<TKDNLogDocEditor *>(box->Owner())) {
          Lines.push_back("   text box");
          Paras(sub->Paras());
          Lines.push_back("   end text box");
        }
  }

  void Para(TKDNLogPara *APara) {
    // Present when the paragraph carries section properties of its own; they are written ahead of
    // its text.
    if (TKDNSEP *sep = APara->SEP()) Section(sep);
    Lines.push_back(" para " + ParaPropText(APara->PAPX()));
    // Floating graphics hang on the paragraph, not on a run, so they are listed together before
    // the text.
    if (TKDNGraphicObjList *graphics = APara->Graphics())
      for (int i = 0; i < graphics->Count(); ++i) Graphic("   floating", graphics->GetItems(i));
    for (int k = 0; k < APara->Count(); ++k) Run(APara->GetItems(k));
    // Ends the last stretch, so that it cannot run on into the next paragraph when the formatting
    // is equal.
    Flush();
  }

  void Run(TKDNCharRun *ARun) {
    // Formatting and revision together, so that two runs alike but for their revision stay apart.
    const std::string props = PropText(ARun->CHPX()) + RevisionText(ARun->Revision());
    switch (ARun->Type_()) {
      case acrtText:
      case acrtHyperlink:
      case acrtSimpleField: {
        // Everything that must match for two runs to share a line: type, properties, revision and,
        // where there is one, the link address or field instruction.
        std::string key = std::to_string(static_cast<int>(ARun->Type_())) + " " + props;
        if (auto *h = dynamic_cast<TKDNCharRunHyperlink *>(ARun); h && h->Hyperlink())
          key += " link " + StringToUTF8(h->Hyperlink()->Address());
        if (auto *f = dynamic_cast<TKDNCharRunSimpleField *>(ARun); f && f->SimpField())
          key += " field " + StringToUTF8(f->SimpField()->InstrText());
        // Only a changed key ends the stretch. Bold "ab" followed by bold "cd" gives one line with
        // [abcd]; a plain run between them makes it three lines.
        if (key != FKey) Flush();
        FKey = key;
        FText += StringToUTF8(ARun->RawText());
        break;
      }
      case acrtTab:
        Add("tab " + props);
        break;
      case acrtBreak:
        Add("break " + std::to_string(static_cast<int>(static_cast<TKDNCharRunBreak *>(ARun)->BreakType())) + " " +
            props);
        break;
      case acrtGraphic: {
        // Graphic flushes the pending text itself, so it needs no call to Add.
        if (TKDNGraphicObj *g = static_cast<TKDNCharRunGraphic *>(ARun)->Graphic())
          Graphic("   inline", g);
        else
          Add("graphic none");
        break;
      }
      case acrtPicture:
        Add("picture");
        break;
      // One line for each linked marker, with its position, so a moved or lost end mark shows up
      // as well as the start.
      case acrtLinked: {
        auto *l = static_cast<TKDNCharRunLinked *>(ARun);
        std::string line = "linked " + std::to_string(static_cast<int>(l->FLinkedType)) + " " +
                           std::to_string(static_cast<int>(l->Position()));
        if (TKDNBookmark *b = l->AsBookmark()) line += " bookmark " + StringToUTF8(b->Name());
        // Author, date and text are written only when the position is neither middle nor last, so
        // a comment that spans several markers states them once. The field instruction below
        // follows the same rule.
        if (TKDNComment *c = l->AsComment(); c && l->Position() != acrlpLast && l->Position() != acrlpMiddle) {
          line += " comment " + StringToUTF8(c->Author()) + " / " + StringToUTF8(c->Initials()) + " / " +
                  std::to_string(RoundHalfAway(c->DateTime() * 24 * 60)) + " /";
          for (int j = 0; j < c->Text()->Count(); ++j) line += " " + StringToUTF8(c->Text()->Strings(j));
        }
        if (TKDNComplexField *f = l->AsComplex(); f && l->Position() != acrlpLast && l->Position() != acrlpMiddle)
          line += " field " + StringToUTF8(f->InstrText());
        Add(line + " " + props);
        break;
      }
      case acrtFootnote:
      case acrtFootnoteRef:
        Add("note " + std::to_string(static_cast<int>(ARun->Type_())) + " " + StringToUTF8(ARun->GetText()) + " " +
            props);
        break;
      case acrtFldChar:
      case acrtInstrText:
        // Field markers are compared by type and raw text only; their run properties are left out.
        Add("fld " + std::to_string(static_cast<int>(ARun->Type_())) + " " + StringToUTF8(ARun->RawText()));
        break;
    }
  }
};

// The first line where two signatures part, with a little of each side; empty when they agree.
inline std::string FirstDifference(const std::vector<std::string> &A, const std::vector<std::string> &B) {
  size_t n = std::min(A.size(), B.size());
  for (size_t i = 0; i <= n; ++i) {
    if (i == n && A.size() == B.size()) return std::string();
    if (i < n && A[i] == B[i]) continue;
    // Property lines can be very long, so each side is cut to 300 bytes to keep the test message
    // readable.
    auto cut = [](const std::string &s) { return s.size() > 300 ? s.substr(0, 300) + "..." : s; };
    return "line " + std::to_string(i + 1) + "\n    before: " + (i < A.size() ? cut(A[i]) : "<end>") +
           "\n    after:  " + (i < B.size() ? cut(B[i]) : "<end>");
  }
  return std::string();
}

}  // namespace kdn::test
