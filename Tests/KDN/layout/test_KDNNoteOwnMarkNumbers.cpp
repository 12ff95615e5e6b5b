// The numbers of notes beside notes that bring their own mark ("*", "+"): such a note takes no
// number from the count, so the others are numbered as LibreOffice numbers them, in the text and
// in the notes area, and the note shows only its own mark. Fixtures and LibreOffice's words of
// them: Tests/data/layout-marks (its make_fixtures.py).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KDNPageTestSupport.h"
#include "PlacedWords.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNGDIRecorder.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNPaginateDoc.h"
#include "layout/KDNPaintDoc.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogParas.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace note_own_marks_test {
namespace {

// LibreOffice's words of a fixture in reading order, all pages.
std::vector<std::string> ReferenceWords(const std::string &AName) {
  return test::WordTexts(test::PlacedWordsOfList(test::DataFile("layout-marks/" + AName)));
}

// The word just after / before AWord in AWords ("" when there is none).
std::string After(const std::vector<std::string> &AWords, const std::string &AWord) {
  for (size_t i = 0; i + 1 < AWords.size(); ++i)
    if (AWords[i] == AWord) return AWords[i + 1];
  return "";
}
std::string Before(const std::vector<std::string> &AWords, const std::string &AWord) {
  for (size_t i = 1; i < AWords.size(); ++i)
    if (AWords[i] == AWord) return AWords[i - 1];
  return "";
}

// A fixture read, laid out and printed, all its pages, on the recording device: the texts drawn
// in drawing order, each as one piece.
std::vector<std::string> DrawnPieces(const std::string &AName) {
  TKDNErrorManager errors;
  TKDNLogDocEditor doc{aldtMain, &errors, nullptr};
  TKDNGDIRecorder gdi{72, 72};
  TKDNClientArea area;
  TKDNReadDOCX(&doc).LoadFromFile(UTF8ToString(test::DataFile("layout-marks/" + AName).string()));
  TKDNSEP *sep = doc.SEP();
  area.SetCY1(0);
  area.SetCY2(gdi.PtToPixYF(sep->GetPageHeight() - sep->GetMargTop() - sep->GetMargBottom()));
  gdi.FLogging = false;
  TKDNPaginatorDoc pag(&doc, &gdi, &area);
  pag.Paginate(&doc, sep->GetClientWidth(), true);
  gdi.FLogging = true;
  gdi.FPrinting = true;
  TKDNArea scr{0, 0, static_cast<double>(sep->GetPageWidth()), 4000};
  TKDNPaintDoc painter(&gdi);
  painter.SetDocument(&doc);
  painter.SetScrArea(&scr);
  painter.SetFirstPage(0);
  painter.SetLastPage(1);
  painter.CalcPagesScroll();
  gdi.ClearLog();
  painter.PaintDoc(false);
  std::vector<std::string> out;
  for (const std::string &l : gdi.LogOf("TextOutF")) {
    const size_t q = l.find('"');
    std::string piece = l.substr(q + 1, l.size() - q - 2);
    // Words as pdftotext splits them: the spaces around a piece are not part of it.
    while (!piece.empty() && piece.front() == ' ') piece.erase(0, 1);
    while (!piece.empty() && piece.back() == ' ') piece.pop_back();
    if (!piece.empty()) out.push_back(piece);
  }
  return out;
}

// In the text, the numbered notes' marks are LibreOffice's ("1", "2"; "i", "ii"), not the places
// of the notes in the file ("2", "4"; "ii", "iv"); in the notes area the same numbers stand before
// their notes, and a note of its own mark has no number before that mark.
TEST(NoteOwnMarkNumbers, OtherNotesAreNumberedWithoutTheNotesOfTheirOwnMark) {
  struct TCase {
    const char *Fixture;
    const char *StarText, *FirstText, *PlusText, *SecondText;
  } cases[] = {{"custom_footnotes", "StarNote", "FirstNote", "PlusNote", "SecondNote"},
               {"custom_endnotes", "StarEnd", "FirstEnd", "PlusEnd", "SecondEnd"}};
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Fixture);
    const std::vector<std::string> ref = ReferenceWords(std::string(c.Fixture) + "-docx.words");
    const std::vector<std::string> drawn = DrawnPieces(std::string(c.Fixture) + ".docx");
    std::string all;
    for (const std::string &d : drawn) all += "[" + d + "]";
    // The body's marks.
    ASSERT_FALSE(After(ref, "Beta").empty());
    EXPECT_EQ(After(drawn, "Beta"), After(ref, "Beta")) << all;
    EXPECT_EQ(After(drawn, "Delta"), After(ref, "Delta")) << all;
    EXPECT_EQ(After(drawn, "Alpha"), "*") << all;
    EXPECT_EQ(After(drawn, "Gamma"), "+") << all;
    // The notes area: the number before a numbered note's text, and the note's own mark alone
    // before the text of a note that brings one.
    EXPECT_EQ(Before(drawn, c.FirstText), Before(ref, c.FirstText)) << all;
    EXPECT_EQ(Before(drawn, c.SecondText), Before(ref, c.SecondText)) << all;
    EXPECT_EQ(Before(drawn, c.StarText), "*") << all;
    EXPECT_EQ(Before(drawn, c.PlusText), "+") << all;
    // What stands before the star note's mark is the text's last word, not a number.
    for (size_t i = 0; i + 2 < drawn.size(); ++i)
      if (drawn[i + 2] == c.StarText) {
        EXPECT_EQ(drawn[i], "after") << all;
      }
  }
}

}  // namespace
}  // namespace note_own_marks_test
}  // namespace kdn
