// What a DOCX → DOCX save keeps of content the layout does not draw: notes of both kinds, each
// note's text once. Fixtures are built here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "DocxPackageCheck.h"
#include "DocxReadFixture.h"
#include "DocxSavedTwice.h"
#include "DocxTestSupport.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNMemoryBudget.h"
#include "foundation/xsbKDNCommon.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNRevision.h"
#include "rtl/StringList.h"
#include "rtl/Unicode.h"

using namespace kdn;
using kdn::test::Loaded;
using kdn::test::P;
using kdn::test::PartText;
using kdn::test::R_;
using kdn::test::Rel;

namespace {

int KeptCount(const std::string &AText, const std::string &AWhat) {
  int n = 0;
  for (size_t p = AText.find(AWhat); p != std::string::npos; p = AText.find(AWhat, p + 1)) ++n;
  return n;
}

// The texts of a saved notes part, one per note of the document (separators left out), each the
// run texts of the note's paragraphs joined by "|".
std::vector<std::string> SavedNoteTexts(TMemoryStream &APkg, const std::string &AKind) {
  const std::string part = PartText(APkg, "word/" + AKind + "s.xml");
  std::vector<std::string> notes;
  const std::string open = "<w:" + AKind + " ", close = "</w:" + AKind + ">";
  for (size_t at = part.find(open); at != std::string::npos; at = part.find(open, at + 1)) {
    const std::string note = part.substr(at, part.find(close, at) - at);
    if (note.substr(0, note.find('>')).find("w:type=\"") != std::string::npos) continue;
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
  test::TDocxSavedTwice saves(doc.Doc);
  for (TMemoryStream *saved : {&saves.Once, &saves.Twice}) {
    SCOPED_TRACE(saved == &saves.Once ? "one save" : "two saves");
    EXPECT_EQ(SavedNoteTexts(*saved, "footnote"), footnotes);
    EXPECT_EQ(SavedNoteTexts(*saved, "endnote"), endnotes);
  }
}

namespace {

// A notes part of AKind whose notes are ABodies (each the block content of one note).
std::string NotesPartOf(const std::string &AKind, const std::vector<std::string> &ABodies) {
  const std::string tag = "w:" + AKind;
  std::string notes = "<" + tag + " w:type=\"separator\" w:id=\"-1\">" + P("<w:r><w:separator/></w:r>") + "</" + tag +
                      "><" + tag + " w:type=\"continuationSeparator\" w:id=\"0\">" +
                      P("<w:r><w:continuationSeparator/></w:r>") + "</" + tag + ">";
  for (size_t i = 0; i < ABodies.size(); ++i)
    notes += "<" + tag + " w:id=\"" + std::to_string(i + 1) + "\">" + ABodies[i] + "</" + tag + ">";
  return "<" + tag + "s " + test::NS + ">" + notes + "</" + tag + "s>";
}

std::string OneCellTable(const std::string &AContent) {
  return "<w:tbl><w:tblGrid><w:gridCol w:w=\"4000\"/></w:tblGrid><w:tr><w:tc>" + AContent + "</w:tc></w:tr></w:tbl>";
}

}  // namespace

// Notes of both kinds whose references stand in a table cell of the body, and notes whose own mark
// stands in a table of the note's text (the table first, text after it): each keeps its own text,
// table and all, after one and after two saves.
TEST(DocxKeptThrough, NotesWithMarksInTablesKeepTheirOwnText) {
  for (const std::string kind : {"footnote", "endnote"}) {
    SCOPED_TRACE(kind);
    const std::string mark = "<w:r><w:" + kind + "Ref/></w:r>";
    const std::string body =
        P(R_("Before") + KeptNoteRef(kind, 1)) +
        OneCellTable(P(R_("Cell one") + KeptNoteRef(kind, 2)) + P(R_("Cell two") + KeptNoteRef(kind, 3))) +
        P(R_("After") + KeptNoteRef(kind, 4));
    const std::vector<std::string> notes = {
        P(mark + R_(" First")), OneCellTable(P(mark + R_(" In table"))) + P(R_("below it")),
        P(mark + R_(" Third")) + OneCellTable(P(R_("its table"))), P(mark + R_(" Fourth"))};
    Loaded doc(body, Rel("rIdN", kind + "s", kind + "s.xml"), {{"word/" + kind + "s.xml", NotesPartOf(kind, notes)}});
    test::TDocxSavedTwice saves(doc.Doc);
    for (TMemoryStream *saved : {&saves.Once, &saves.Twice}) {
      SCOPED_TRACE(saved == &saves.Once ? "one save" : "two saves");
      EXPECT_EQ(SavedNoteTexts(*saved, kind),
                (std::vector<std::string>{" First", " In table|below it", " Third|its table", " Fourth"}));
      const std::string doc = PartText(*saved, "word/document.xml");
      for (int id = 1; id <= 4; ++id)
        EXPECT_EQ(KeptCount(doc, "<w:" + kind + "Reference w:id=\"" + std::to_string(id) + "\"/>"), 1) << id;
    }
  }
}

namespace {

// The paragraph properties of each paragraph of a saved main document, in order.
std::vector<std::string> SavedPPrs(TMemoryStream &APkg) {
  const std::string doc = PartText(APkg, "word/document.xml");
  std::vector<std::string> pprs;
  for (size_t at = doc.find("<w:p>"); at != std::string::npos; at = doc.find("<w:p>", at + 1)) {
    const size_t end = doc.find("</w:p>", at);
    const size_t ppr = doc.find("<w:pPr>", at);
    pprs.push_back(ppr < end ? doc.substr(ppr, doc.find("</w:pPr>", ppr) + 8 - ppr) : std::string());
  }
  return pprs;
}

// AXml without the values of its w:id attributes (a save numbers tracked changes its own way).
std::string WithoutIds(std::string AXml) {
  for (size_t at = AXml.find(" w:id=\""); at != std::string::npos; at = AXml.find(" w:id=\"", at + 1))
    AXml.erase(at + 7, AXml.find('"', at + 7) - at - 7);
  return AXml;
}

const std::string kTrackedMarks =
    P(R_("Joined by a deleted mark"),
      "<w:rPr><w:del w:id=\"1\" w:author=\"Ann\" w:date=\"2024-01-02T03:04:00Z\"/></w:rPr>") +
    P(R_("after it"), "<w:rPr><w:ins w:id=\"2\" w:author=\"Bob\" w:date=\"2024-01-02T03:05:00Z\"/></w:rPr>") +
    P(R_("Centred, was indented"),
      "<w:ind w:left=\"720\"/><w:jc w:val=\"center\"/><w:pPrChange w:id=\"3\" w:author=\"Cy\" "
      "w:date=\"2024-01-02T03:06:00Z\"><w:pPr><w:ind w:left=\"1440\"/><w:jc w:val=\"right\"/></w:pPr></w:pPrChange>") +
    P(R_("Plain"));

}  // namespace

// A deleted paragraph mark, an inserted one and a change of a paragraph's properties (with the
// properties it had before) are written again by a save, and by a save of the save.
TEST(DocxKeptThrough, TrackedParagraphMarksAndPropertyChanges) {
  Loaded doc(kTrackedMarks);
  test::TDocxSavedTwice saves(doc.Doc);
  for (TMemoryStream *saved : {&saves.Once, &saves.Twice}) {
    SCOPED_TRACE(saved == &saves.Once ? "one save" : "two saves");
    const std::vector<std::string> pprs = SavedPPrs(*saved);
    ASSERT_EQ(pprs.size(), 4u);
    EXPECT_NE(WithoutIds(pprs[0]).find("<w:rPr><w:del w:id=\"\" w:author=\"Ann\" w:date=\"2024-01-02T03:04:00Z\"/>"),
              std::string::npos)
        << pprs[0];
    EXPECT_NE(WithoutIds(pprs[1]).find("<w:rPr><w:ins w:id=\"\" w:author=\"Bob\" w:date=\"2024-01-02T03:05:00Z\"/>"),
              std::string::npos)
        << pprs[1];
    const size_t change = pprs[2].find("<w:pPrChange ");
    ASSERT_NE(change, std::string::npos) << pprs[2];
    const std::string before = pprs[2].substr(change);
    EXPECT_NE(before.find("w:author=\"Cy\" w:date=\"2024-01-02T03:06:00Z\""), std::string::npos) << before;
    EXPECT_NE(before.find("<w:ind w:left=\"1440\"/>"), std::string::npos) << before;
    EXPECT_NE(before.find("<w:jc w:val=\"right\"/>"), std::string::npos) << before;
    for (int i : {0, 1, 3}) EXPECT_EQ(pprs[i].find("pPrChange"), std::string::npos) << pprs[i];
    for (int i : {2, 3}) EXPECT_EQ(pprs[i].find("<w:del"), std::string::npos) << pprs[i];
  }
}

// The tracked change of a paragraph mark is the paragraph's, as a run's is the run's: kind,
// author, date and id as read, nothing of it kept aside. A mark inserted and then deleted is held
// as deleted; its insertion goes back out as read.
TEST(DocxKeptThrough, TrackedParagraphMarksAreTheParagraphs) {
  Loaded doc(kTrackedMarks + P(R_("Inserted, then deleted"),
                               "<w:rPr><w:ins w:id=\"7\" w:author=\"Dee\" w:date=\"2024-01-02T03:07:00Z\"/>"
                               "<w:del w:id=\"8\" w:author=\"Eve\" w:date=\"2024-01-02T03:08:00Z\"/></w:rPr>"));
  struct Mark {
    TKDNRevisionType Kind;
    const char *Author;
    int32_t Id;
  };
  const Mark marks[] = {
      {artDelete, "Ann", 1}, {artInsert, "Bob", 2}, {artUnknown, "", 0}, {artUnknown, "", 0}, {artDelete, "Eve", 8}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const TKDNRevisionData *rev = doc.Para(i)->MarkRevision();
    const TKDNCHPX *mark = doc.Para(i)->PAPX() ? doc.Para(i)->PAPX()->FCHPX.get() : nullptr;
    // What is kept beside the model's own: elements the reader took (marked) only give the
    // written ones what they add, and are never written as elements of their own.
    std::string kept = mark && mark->Find(kdciKeptXml) >= 0 ? StringToUTF8(mark->GetAsString(kdciKeptXml)) : "";
    for (size_t at = kept.find(XsbTakenMark); at != std::string::npos; at = kept.find(XsbTakenMark, at))
      kept.erase(at, XsbElementEnd(kept, at + XsbTakenMark.size()) - at);
    if (marks[i].Kind == artUnknown) {
      EXPECT_EQ(rev, nullptr);
      continue;
    }
    ASSERT_NE(rev, nullptr);
    EXPECT_EQ(rev->FRevType, marks[i].Kind);
    EXPECT_EQ(StringToUTF8(rev->FAuthor), marks[i].Author);
    EXPECT_EQ(rev->FId, marks[i].Id);
    EXPECT_GT(rev->FDate, 45293.0);
    EXPECT_EQ(kept.find("w:del"), std::string::npos) << kept;
    EXPECT_EQ(kept.find("w:ins") != std::string::npos, i == 4) << kept;
  }
  TMemoryStream saved;
  test::SaveCheckedDocx(doc.Doc, saved);
  const std::string both = WithoutIds(SavedPPrs(saved)[4]);
  EXPECT_NE(both.find("<w:ins w:id=\"\" w:author=\"Dee\" w:date=\"2024-01-02T03:07:00Z\"/>"), std::string::npos)
      << both;
  EXPECT_NE(both.find("<w:del w:id=\"\" w:author=\"Eve\" w:date=\"2024-01-02T03:08:00Z\"/>"), std::string::npos)
      << both;
}

// A paragraph mark's tracked change that another reader or an edit gave the paragraph is written
// from the model, of each kind, numbered apart from every other tracked change.
TEST(DocxKeptThrough, TrackedParagraphMarksAreWrittenFromTheModel) {
  Loaded doc(P(R_("one"), "<w:jc w:val=\"center\"/>") + P(R_("two")) + P(R_("three")) + P(R_("four")) + P(R_("five")));
  const std::pair<TKDNRevisionType, const char *> kinds[] = {
      {artDelete, "del"}, {artInsert, "ins"}, {artMoveFrom, "moveFrom"}, {artMoveTo, "moveTo"}};
  for (int i = 0; i < 4; ++i)
    doc.Para(i)->SetMarkRevision(doc.Doc.Revision()->FileAdd(0, 45293.5, u"Fay", kinds[i].first));
  TMemoryStream saved;
  test::SaveCheckedDocx(doc.Doc, saved);
  const std::vector<std::string> pprs = SavedPPrs(saved);
  ASSERT_EQ(pprs.size(), 5u);
  std::vector<std::string> ids;
  for (int i = 0; i < 4; ++i) {
    const std::string tag = std::string("<w:") + kinds[i].second + " w:id=\"";
    const size_t at = pprs[i].find("<w:rPr>" + tag);
    ASSERT_NE(at, std::string::npos) << pprs[i];
    EXPECT_NE(pprs[i].find("w:author=\"Fay\" w:date=\"2024-01-02T12:00:00Z\"", at), std::string::npos) << pprs[i];
    ids.push_back(pprs[i].substr(at + 7 + tag.size(), pprs[i].find('"', at + 7 + tag.size()) - at - 7 - tag.size()));
  }
  EXPECT_NE(pprs[0].find("<w:jc w:val=\"center\"/>"), std::string::npos) << pprs[0];
  EXPECT_EQ(pprs[4].find("<w:rPr>"), std::string::npos) << pprs[4];
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
}

namespace {

// The tracked changes of a LibreOffice flat document, each as its kind and author.
std::vector<std::string> FlatChanges(const std::string &AFlat) {
  std::vector<std::string> changes;
  for (size_t at = AFlat.find("<text:changed-region"); at != std::string::npos;
       at = AFlat.find("<text:changed-region", at + 1)) {
    const size_t kind = AFlat.find("<text:", at + 1), who = AFlat.find("<dc:creator>", at);
    if (kind == std::string::npos || who == std::string::npos) break;
    changes.push_back(AFlat.substr(kind + 6, AFlat.find_first_of(" >", kind) - kind - 6) + " " +
                      AFlat.substr(who + 12, AFlat.find('<', who + 12) - who - 12));
  }
  return changes;
}

// LibreOffice's flat document of AFile (a DOCX of the folder ADir).
std::string LibreOfficeFlat(const std::filesystem::path &ADir, const std::string &AFile) {
  test::CommandOutput("cd '" + ADir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                      (ADir / "profile").string() + " --headless --norestore --convert-to fodt " + AFile +
                      " >/dev/null 2>&1");
  const std::string stem = AFile.substr(0, AFile.rfind('.'));
  return test::ReadFileBytes(ADir / (stem + ".fodt"));
}

}  // namespace

// LibreOffice reads from our save the tracked changes it reads from the original: the deleted and
// the inserted paragraph mark and the paragraph's change of properties.
TEST(DocxKeptThroughPeers, LibreOfficeReadsTheTrackedMarksOfOurSave) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  const std::filesystem::path dir = test::FreshTestFolder("quorvel-docx-kept-marks");
  TMemoryStream original;
  test::MakeDocx(original, kTrackedMarks);
  {
    TFileStream file((dir / "original.docx").string(), fmCreate);
    file.WriteBuffer(original.Memory(), original.Size());
  }
  Loaded doc(kTrackedMarks);
  TKDNWriteDOCX(&doc.Doc).SaveToFile(UTF8ToString((dir / "saved.docx").string()));
  const std::string before = LibreOfficeFlat(dir, "original.docx"), after = LibreOfficeFlat(dir, "saved.docx");
  EXPECT_EQ(FlatChanges(before), (std::vector<std::string>{"deletion Ann", "insertion Bob", "UnknownChange Cy"}));
  EXPECT_EQ(FlatChanges(after), FlatChanges(before));
}

namespace {

const std::string kKeptVmlNs =
    "xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\"";

// An embedded object: its picture frame names AType (defined by the package only when ADefine).
std::string KeptObject(const std::string &AType, bool ADefine, bool AShape = true) {
  const std::string define =
      ADefine ? "<v:shapetype id=\"_x0000_t75\" coordsize=\"21600,21600\" o:spt=\"75\" path=\"m@4@5l@4@11@9@11@9@5xe\" "
                "filled=\"f\" stroked=\"f\"/>"
              : "";
  const std::string shape = AShape ? "<v:shape id=\"ole\" type=\"" + AType +
                                         "\" style=\"width:40pt;height:20pt\"><v:imagedata r:id=\"rIdImg\" "
                                         "o:title=\"\"/></v:shape>"
                                   : "";
  return "<w:r><w:object " + kKeptVmlNs + ">" + define + shape +
         "<o:OLEObject Type=\"Embed\" ProgID=\"Package\" ShapeID=\"ole\" DrawAspect=\"Content\" ObjectID=\"_1\" "
         "r:id=\"rIdOle\"/></w:object></w:r>";
}

std::vector<std::string> WarningsOf(TKDNErrorManager &AErrors) {
  TStringList list;
  AErrors.GetWarnings(list);
  std::vector<std::string> r;
  for (int i = 0; i < list.Count(); ++i) r.push_back(StringToUTF8(list[i]));
  return r;
}

}  // namespace

// An embedded object is kept whatever shape type its picture frame names: its picture is the
// model's (for every writer to draw), a save writes the object again with its data, and the load
// says it is kept; one with nothing to keep is said to be lost, never kept.
TEST(DocxKeptThrough, EmbeddedObjectsAreKeptOrSaidLost) {
  const std::string png = test::ReadFileBytes(test::DataFile("images/rgb.png"));
  const std::string rels =
      Rel("rIdImg", "image", "media/image1.png") + Rel("rIdOle", "oleObject", "embeddings/oleObject1.bin");
  const test::Parts parts = {{"word/media/image1.png", png}, {"word/embeddings/oleObject1.bin", "OLE"}};
  struct Case {
    const char *Name;
    std::string Object;
    int Kept;
    const char *Warning;
  } cases[] = {
      {"defined type", KeptObject("#_x0000_t75", true), 1,
       "embedded objects are not drawn: 1 embedded object of the document kept for a save"},
      {"undefined type", KeptObject("#_x0000_t75", false), 1,
       "embedded objects are not drawn: 1 embedded object of the document kept for a save"},
      {"two undefined", KeptObject("#_x0000_t75", false) + KeptObject("#_x0000_t75", false), 2,
       "embedded objects are not drawn: 2 embedded objects of the document kept for a save"},
      {"no picture frame", KeptObject("", false, false), 0,
       "embedded objects lost: 1 embedded object or drawing of the document with nothing the reader can keep"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    Loaded doc(P(R_("before ") + c.Object + R_(" after")), rels, parts);
    const std::vector<std::string> warnings = WarningsOf(doc.Errors);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind(c.Warning, 0), 0u) << warnings[0];
    int pictures = 0;
    TKDNLogPara *para = doc.Para(0);
    for (int i = 0; i < para->Runs()->Count(); ++i)
      if (auto *run = dynamic_cast<TKDNCharRunGraphic *>(para->Runs()->GetItems(i)))
        if (auto *shape = dynamic_cast<TKDNGraphicShape *>(run->Graphic()); shape && shape->Picture()) ++pictures;
    EXPECT_EQ(pictures, c.Kept);
    TMemoryStream saved;
    test::SaveCheckedDocx(doc.Doc, saved);
    const std::string written = PartText(saved, "word/document.xml");
    EXPECT_EQ(KeptCount(written, "<o:OLEObject "), c.Kept) << written;
    EXPECT_EQ(KeptCount(written, "<v:imagedata "), c.Kept) << written;
  }
}

// A load's counts say their noun in the number they count.
TEST(DocxKeptThrough, CountedWarningsSayOneInTheSingular) {
  for (int n : {1, 2}) {
    std::string body;
    for (int i = 0; i < n; ++i) body += P(R_("big", "<w:sz w:val=\"99999\"/>"));
    Loaded doc(body);
    const std::vector<std::string> warnings = WarningsOf(doc.Errors);
    ASSERT_EQ(warnings.size(), 1u);
    const std::string said = n == 1 ? "sizes out of range: 1 font size or raised or lowered position of the document"
                                    : "sizes out of range: 2 font sizes or raised or lowered positions of the document";
    EXPECT_EQ(warnings[0].rfind(said, 0), 0u) << warnings[0];
  }
}

namespace {

// The value of attribute AName of the first element ATag of a saved main document.
std::string SavedAttr(TMemoryStream &APkg, const std::string &ATag, const std::string &AName) {
  const std::string doc = PartText(APkg, "word/document.xml");
  const size_t at = doc.find("<" + ATag + " ");
  if (at == std::string::npos) return "<no " + ATag + ">";
  const size_t end = doc.find('>', at), name = doc.find(" " + AName + "=\"", at);
  if (name == std::string::npos || name > end) return "<no " + AName + ">";
  const size_t from = name + AName.size() + 3;
  return doc.substr(from, doc.find('"', from) - from);
}

}  // namespace

// Page values past what a page holds are never written as they are (a 32-bit number wrapped, a
// page larger than any, a negative header distance): a save writes them bounded.
TEST(DocxKeptThrough, PageValuesAreWrittenWithinTheFormatsBounds) {
  struct Case {
    double TKDNSEP::*Field;
    double Value;
    const char *Tag, *Attr, *Written;
  } cases[] = {
      {&TKDNSEP::FPageWidth, 1e9, "w:pgSz", "w:w", "31680"},
      {&TKDNSEP::FPageWidth, 200000, "w:pgSz", "w:w", "31680"},
      {&TKDNSEP::FPageHeight, 0.01, "w:pgSz", "w:h", "144"},
      {&TKDNSEP::FPageHeight, 792, "w:pgSz", "w:h", "15840"},
      {&TKDNSEP::FMargHeader, -3, "w:pgMar", "w:header", "0"},
      {&TKDNSEP::FMargFooter, 1e12, "w:pgMar", "w:footer", "31680"},
      {&TKDNSEP::FMargLeft, -5, "w:pgMar", "w:left", "0"},
      {&TKDNSEP::FMargTop, -36, "w:pgMar", "w:top", "-720"},
      {&TKDNSEP::FMargBottom, -1e9, "w:pgMar", "w:bottom", "-31680"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.Attr) + " " + std::to_string(c.Value));
    Loaded doc(P(R_("text")));
    doc.Doc.SEP()->*c.Field = c.Value;
    TMemoryStream saved;
    test::SaveCheckedDocx(doc.Doc, saved);
    EXPECT_EQ(SavedAttr(saved, c.Tag, c.Attr), c.Written);
  }
}

// Text raised or lowered further than the model bounds what it reads (as an edit or another
// reader may set it) is written at that bound, never as a wrapped 32-bit number.
TEST(DocxKeptThrough, RaisedAndLoweredTextIsWrittenWithinItsBound) {
  const std::pair<double, const char *> cases[] = {
      {1e12, "3276"}, {-1e12, "-3276"}, {1639, "3276"}, {-1638, "-3276"}, {3, "6"}};
  for (const auto &[position, written] : cases) {
    SCOPED_TRACE(position);
    Loaded doc(P(R_("raised")));
    doc.Para(0)->Runs()->GetItems(0)->AddCHPX()->SetPosition(position);
    TMemoryStream saved;
    test::SaveCheckedDocx(doc.Doc, saved);
    EXPECT_EQ(SavedAttr(saved, "w:position", "w:val"), written);
  }
}

// The complex-script size, bold and italic of a run and of the run defaults are read beside the
// Latin ones and written once each, from the model, after one save and after two (before: they
// were dropped, and complex text took the Latin values).
TEST(DocxKeptThrough, ComplexScriptSizeBoldAndItalicAreReadAndWrittenOnce) {
  const std::string styles = "<w:styles " + test::NS +
                             "><w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"24\"/><w:szCs w:val=\"22\"/>"
                             "</w:rPr></w:rPrDefault></w:docDefaults></w:styles>";
  Loaded doc(P(R_("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",
                  "<w:b/><w:bCs w:val=\"0\"/><w:iCs/><w:rtl/><w:sz w:val=\"32\"/><w:szCs w:val=\"20\"/>")) +
                 P(R_("plain", "<w:sz w:val=\"32\"/>")),
             Rel("rId1", "styles", "styles.xml"), {{"word/styles.xml", styles}});
  TKDNErrorManager errors;
  TKDNLogDocEditor again(aldtMain, &errors, nullptr);
  for (TKDNLogDocEditor *d : {&doc.Doc, &again}) {
    SCOPED_TRACE(d == &again ? "after a save" : "as read");
    auto para = [&](int i) { return dynamic_cast<TKDNLogPara *>(d->Paras()->GetItems(i)); };
    const TKDNCHPX *x = para(0)->Runs()->GetItems(0)->CHPX();
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->GetSize(), 16);
    EXPECT_EQ(x->GetSizeCs(), 10);
    EXPECT_TRUE(x->GetBold());
    EXPECT_FALSE(x->GetBoldCs());
    EXPECT_FALSE(x->GetItalic());
    EXPECT_TRUE(x->GetItalicCs());
    EXPECT_EQ(para(1)->Runs()->GetItems(0)->CHPX()->GetSizeCs(), 11) << "the run defaults' complex size";
    TMemoryStream saved;
    test::SaveCheckedDocx(*d, saved);
    const std::string part = PartText(saved, "word/document.xml");
    EXPECT_EQ(KeptCount(part, "<w:szCs "), 1) << part;
    EXPECT_EQ(KeptCount(part, "<w:bCs "), 1) << part;
    EXPECT_EQ(KeptCount(part, "<w:iCs"), 1) << part;
    EXPECT_EQ(SavedAttr(saved, "w:szCs", "w:val"), "20");
    const std::string savedStyles = PartText(saved, "word/styles.xml");
    EXPECT_NE(savedStyles.find("<w:szCs w:val=\"22\"/>"), std::string::npos) << savedStyles;
    saved.SetPosition(0);
    if (d != &again) TKDNReadDOCX(&again).LoadFromStream(&saved);
  }
}

// Page values of a file past what a page holds are bounded as read, and the load says so once;
// where the bounded page leaves no room for text between its margins, the load says that too.
TEST(DocxKeptThrough, PageValuesOfAFileAreBoundedWithAWarning) {
  struct Case {
    const char *Section;
    double TKDNSEP::*Field;
    double Read;
    int Bounded;
    const char *NoRoom;  // what the page without room for text has, or nothing
  } cases[] = {
      {"<w:pgSz w:w=\"-1474836480\" w:h=\"15840\"/>", &TKDNSEP::FPageWidth, 7.2, 1,
       // The section gives no margins: a new document's 2.5 cm.
       "left and right margins of 70.87 pt and 70.87 pt on a page 7.2 pt wide"},
      {"<w:pgSz w:w=\"4000000\" w:h=\"4000000\"/>", &TKDNSEP::FPageHeight, 1584, 2, ""},
      {"<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"-60\" "
       "w:footer=\"720\" w:gutter=\"0\"/>",
       &TKDNSEP::FMargHeader, 0, 1, ""},
      {"<w:pgMar w:top=\"-720\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" "
       "w:footer=\"720\" w:gutter=\"0\"/>",
       &TKDNSEP::FMargTop, -36, 0, ""},
      {"<w:pgSz w:w=\"12240\" w:h=\"15840\"/>", &TKDNSEP::FPageWidth, 612, 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Section);
    Loaded doc(P(R_("text")) + "<w:sectPr>" + c.Section + "</w:sectPr>");
    EXPECT_DOUBLE_EQ(doc.Doc.SEP()->*c.Field, c.Read);
    const std::vector<std::string> warnings = WarningsOf(doc.Errors);
    if (c.Bounded == 0) {
      EXPECT_TRUE(warnings.empty());
      continue;
    }
    ASSERT_EQ(warnings.size(), *c.NoRoom ? 2u : 1u);
    const std::string said = "page values out of range: " + std::to_string(c.Bounded) +
                             (c.Bounded == 1 ? " page size or margin" : " page sizes or margins");
    EXPECT_EQ(warnings[0].rfind(said, 0), 0u) << warnings[0];
    if (*c.NoRoom) {
      EXPECT_EQ(warnings[1], "page without room for text: section 1 has " + std::string(c.NoRoom) + ", kept as read");
    }
  }
}

// Default tab stops are half an inch apart where the package does not set them, as its settings
// set them otherwise.
TEST(DocxKeptThrough, DefaultTabStopsWithoutSettingsAreHalfAnInch) {
  const std::string settings = "<w:settings " + test::NS + ">###</w:settings>";
  auto withSettings = [&](const std::string &AInner) {
    std::string text = settings;
    return test::Parts{{"word/settings.xml", text.replace(text.find("###"), 3, AInner)}};
  };
  const std::string rel = Rel("rIdS", "settings", "settings.xml");
  struct Case {
    const char *Name;
    std::string Rels;
    test::Parts Parts;
    double Tab;
  } cases[] = {
      {"no settings", "", {}, 36.0},
      {"settings without a tab stop", rel, withSettings("<w:zoom w:percent=\"100\"/>"), 36.0},
      {"settings with one", rel, withSettings("<w:defaultTabStop w:val=\"709\"/>"), 35.45},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    Loaded doc(P(R_("a\tb")), c.Rels, c.Parts);
    EXPECT_DOUBLE_EQ(doc.Doc.DOP()->FTabWidth, c.Tab);
  }
}

// A run's long text is reserved against the load's budget before it is copied: a load of one
// text of blanks larger than the budget allows ends with the budget's error, not past it.
TEST(DocxKeptThrough, ALongRunTextEndsWithTheBudgetsError) {
  TMemoryStream pkg;
  test::MakeDocx(pkg, P(R_(std::string(size_t{12} << 20, ' '))));
  KDNSetMemoryBudget(int64_t{40} << 20);
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  const std::string message = test::ThrownMessage([&] { TKDNReadDOCX(&doc).LoadFromStream(&pkg); });
  KDNSetMemoryBudget(0);
  EXPECT_EQ(message, "The document needs more memory than the limit of 40 MB allows.");
}

// Headers and footers the last section names but does not show (an even-page one without the
// settings' even and odd pages, a first-page one without a title page) are named again, unused,
// by a save and by a save of the save; the default header stays the one shown.
TEST(DocxKeptThrough, UnusedHeadersAndFootersAreNamedAgain) {
  auto hf = [](const char *AKind, const std::string &AText) {
    const std::string tag = AKind[0] == 'h' ? "w:hdr" : "w:ftr";
    return "<" + tag + " " + test::NS + ">" + P(R_(AText)) + "</" + tag + ">";
  };
  Loaded doc(P(R_("body")) +
                 "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rH1\"/><w:headerReference "
                 "w:type=\"even\" r:id=\"rH2\"/><w:headerReference w:type=\"first\" r:id=\"rH3\"/>"
                 "<w:footerReference w:type=\"first\" r:id=\"rF3\"/><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr>",
             Rel("rH1", "header", "header1.xml") + Rel("rH2", "header", "header2.xml") +
                 Rel("rH3", "header", "header3.xml") + Rel("rF3", "footer", "footer3.xml"),
             {{"word/header1.xml", hf("header", "DEFAULT HEADER")},
              {"word/header2.xml", hf("header", "EVEN HEADER")},
              {"word/header3.xml", hf("header", "FIRST HEADER")},
              {"word/footer3.xml", hf("footer", "FIRST FOOTER")}});
  TMemoryStream once;
  test::SaveCheckedDocx(doc.Doc, once);
  TKDNErrorManager errors;
  TKDNLogDocEditor again(aldtMain, &errors, nullptr);
  TKDNReadDOCX(&again).LoadFromStream(&once);
  EXPECT_FALSE(again.SEP()->FTitlePg);
  TMemoryStream twice;
  test::SaveCheckedDocx(again, twice);
  for (TMemoryStream *saved : {&once, &twice}) {
    SCOPED_TRACE(saved == &once ? "one save" : "two saves");
    const std::string doc = PartText(*saved, "word/document.xml");
    const std::string rels = PartText(*saved, "word/_rels/document.xml.rels");
    EXPECT_EQ(doc.find("<w:titlePg"), std::string::npos) << doc;
    EXPECT_EQ(PartText(*saved, "word/settings.xml").find("evenAndOddHeaders"), std::string::npos);
    std::vector<std::string> named;
    for (size_t at = doc.find("Reference w:type=\""); at != std::string::npos;
         at = doc.find("Reference w:type=\"", at + 1)) {
      const size_t type = at + 18, id = doc.find("r:id=\"", at) + 6;
      const std::string rid = doc.substr(id, doc.find('"', id) - id);
      const size_t rel = rels.find("Id=\"" + rid + "\"");
      ASSERT_NE(rel, std::string::npos) << rid;
      const size_t target = rels.find("Target=\"", rels.rfind('<', rel)) + 8;
      const std::string part = PartText(*saved, "word/" + rels.substr(target, rels.find('"', target) - target));
      const size_t t = part.find('>', part.find("<w:t")) + 1;
      named.push_back(doc.substr(at - 6, 6) + " " + doc.substr(type, doc.find('"', type) - type) + " " +
                      part.substr(t, part.find("</w:t>", t) - t));
    }
    std::sort(named.begin(), named.end());
    EXPECT_EQ(named, (std::vector<std::string>{"footer first FIRST FOOTER", "header default DEFAULT HEADER",
                                               "header even EVEN HEADER", "header first FIRST HEADER"}));
  }
}
