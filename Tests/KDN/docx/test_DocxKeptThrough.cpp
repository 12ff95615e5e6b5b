// What a DOCX → DOCX save keeps of content the layout does not draw: notes of both kinds, each
// note's text once. Fixtures are built here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocxReadFixture.h"
#include "DocxTestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "rtl/Unicode.h"

using namespace kdn;
using kdn::test::Loaded;
using kdn::test::P;
using kdn::test::PartText;
using kdn::test::R_;
using kdn::test::Rel;

namespace {

void SaveKept(TKDNLogDocEditor &ADoc, TMemoryStream &APkg) {
  TKDNWriteDOCX(&ADoc).SaveToStream(&APkg);
  APkg.SetPosition(0);
}

// The texts of a saved notes part, one per note of the document (separators left out), each the
// run texts of the note's paragraphs joined by "|".
std::vector<std::string> SavedNoteTexts(TMemoryStream &APkg, const std::string &AKind) {
  const std::string part = PartText(APkg, "word/" + AKind + "s.xml");
  std::vector<std::string> notes;
  const std::string open = "<w:" + AKind + " ", close = "</w:" + AKind + ">";
  for (size_t at = part.find(open); at != std::string::npos; at = part.find(open, at + 1)) {
    const std::string note = part.substr(at, part.find(close, at) - at);
    if (note.find("w:type=\"") != std::string::npos) continue;
    std::string text;
    for (size_t p = note.find("<w:p"); p != std::string::npos; p = note.find("<w:p", p + 1)) {
      if (note.compare(p, 5, "<w:p>") != 0 && note.compare(p, 5, "<w:p ") != 0) continue;
      const size_t end = note.find("</w:p>", p);
      if (!text.empty()) text += "|";
      for (size_t t = note.find("<w:t", p); t != std::string::npos && t < end; t = note.find("<w:t", t + 1)) {
        if (note.compare(t, 5, "<w:t>") != 0 && note.compare(t, 5, "<w:t ") != 0) continue;
        const size_t from = note.find('>', t) + 1;
        text += note.substr(from, note.find("</w:t>", from) - from);
      }
    }
    notes.push_back(text);
  }
  return notes;
}

std::string KeptNotesPart(const std::string &AKind, const std::vector<std::string> &ATexts) {
  const std::string tag = "w:" + AKind;
  std::string notes = "<" + tag + " w:type=\"separator\" w:id=\"-1\">" + P("<w:r><w:separator/></w:r>") + "</" + tag +
                      "><" + tag + " w:type=\"continuationSeparator\" w:id=\"0\">" +
                      P("<w:r><w:continuationSeparator/></w:r>") + "</" + tag + ">";
  for (size_t i = 0; i < ATexts.size(); ++i) {
    // The first paragraph of each note holds its own mark; a note of two paragraphs shows that a
    // note's range ends at the next note's mark.
    std::string paras = P("<w:r><w:" + AKind + "Ref/></w:r>" + R_(" " + ATexts[i]));
    if (i == 1) paras += P(R_(ATexts[i] + " more"));
    notes += "<" + tag + " w:id=\"" + std::to_string(i + 1) + "\">" + paras + "</" + tag + ">";
  }
  return "<" + tag + "s " + test::NS + ">" + notes + "</" + tag + "s>";
}

std::string KeptNoteRef(const std::string &AKind, int AId) {
  return "<w:r><w:" + AKind + "Reference w:id=\"" + std::to_string(AId) + "\"/></w:r>";
}

}  // namespace

// Two footnotes, two endnotes (the second of two paragraphs) and a footnote whose mark stands in a
// table cell: each note's text is written once, in its own note, after one and after two saves.
TEST(DocxKeptThrough, EveryNoteKeepsItsOwnTextOnly) {
  const std::string body = P(R_("Body one") + KeptNoteRef("footnote", 1) + R_(" and") + KeptNoteRef("endnote", 1)) +
                           P(R_("Body two") + KeptNoteRef("endnote", 2) + KeptNoteRef("footnote", 2)) +
                           "<w:tbl><w:tblGrid><w:gridCol w:w=\"4000\"/></w:tblGrid><w:tr><w:tc>" +
                           P(R_("Cell") + KeptNoteRef("footnote", 3)) + "</w:tc></w:tr></w:tbl>" + P(R_("After"));
  Loaded doc(body, Rel("rIdF", "footnotes", "footnotes.xml") + Rel("rIdE", "endnotes", "endnotes.xml"),
             {{"word/footnotes.xml", KeptNotesPart("footnote", {"FootText1", "FootText2", "CellNote"})},
              {"word/endnotes.xml", KeptNotesPart("endnote", {"EndText1", "EndText2"})}});
  const std::vector<std::string> footnotes = {" FootText1", " FootText2|FootText2 more", " CellNote"};
  const std::vector<std::string> endnotes = {" EndText1", " EndText2|EndText2 more"};
  TMemoryStream once;
  SaveKept(doc.Doc, once);
  TKDNErrorManager errors;
  TKDNLogDocEditor again(aldtMain, &errors, nullptr);
  TKDNReadDOCX(&again).LoadFromStream(&once);
  TMemoryStream twice;
  SaveKept(again, twice);
  for (TMemoryStream *saved : {&once, &twice}) {
    SCOPED_TRACE(saved == &once ? "one save" : "two saves");
    EXPECT_EQ(SavedNoteTexts(*saved, "footnote"), footnotes);
    EXPECT_EQ(SavedNoteTexts(*saved, "endnote"), endnotes);
  }
}
