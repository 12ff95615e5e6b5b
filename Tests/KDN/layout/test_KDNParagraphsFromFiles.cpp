// Paragraphs of outside files against independent programs: where paragraphs whose space before and
// after a style gives, or sets back to 0, stand on the page, against LibreOffice's PDF of the same
// file (the tops of the words as pdftotext -bbox finds them); the paragraphs left when the tracked
// changes of paragraph marks are accepted or rejected in the editor, against pandoc's. The fixtures
// come from Tests/data/layout-spacing/ and Tests/data/mark-revisions/make_fixtures.py.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "RequireTool.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNCommands.h"
#include "layout/KDNGDIWin.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "layout/KDNPaginateDoc.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNPhyRow.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {
namespace parasfromfiles {

namespace fs = std::filesystem;

struct TRowTop {
  std::string Text;
  double Top = 0;  // points from the page's top
};

// The texts as paragraphs of a plain text: each followed by an empty line.
std::string JoinLines(const std::vector<std::string> &ATexts) {
  std::string s;
  for (const std::string &t : ATexts) s += t + "\n\n";
  return s;
}

// LibreOffice's words of the fixture's first page, one a line.
std::vector<TRowTop> TheirRows(const fs::path &AIn, const fs::path &ADir) {
  const std::string cmd = "cd '" + ADir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                          ADir.string() + "/lo --headless --norestore --convert-to pdf --outdir lo '" + AIn.string() +
                          "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  const fs::path pdf = ADir / "lo" / AIn.filename().replace_extension(".pdf");
  const std::string bbox = test::CommandOutput("pdftotext -f 1 -l 1 -bbox '" + pdf.string() + "' -");
  std::vector<TRowTop> rows;
  for (size_t at = bbox.find("<word "); at != std::string::npos; at = bbox.find("<word ", at + 1)) {
    TRowTop row;
    char text[256] = {};
    if (std::sscanf(bbox.c_str() + at, "<word xMin=\"%*f\" yMin=\"%lf\" xMax=\"%*f\" yMax=\"%*f\">%255[^<]", &row.Top,
                    text) == 2) {
      row.Text = text;
      rows.push_back(row);
    }
  }
  return rows;
}

// Our rows of the first page, their tops (baseline less ascent) below the page's top margin.
std::vector<TRowTop> OurRows(const fs::path &AIn) {
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNReadDOCX reader(&doc);
  reader.LoadFromFile(UTF8ToString(AIn.string()));
  TKDNGDIWin gdi;
  gdi.SetSize(10, 10);
  TKDNSEP *sep = doc.SEP();
  TKDNClientArea area;
  area.SetCY1(0);
  area.SetCY2(gdi.PtToPixYF(sep->GetPageHeight() - sep->GetMargTop() - sep->GetMargBottom()));
  TKDNPaginatorDoc pag(&doc, &gdi, &area);
  pag.Paginate(&doc, sep->GetClientWidth(), true);
  std::vector<TRowTop> rows;
  if (doc.Pages()->Count() == 0) return rows;
  TKDNPhyRowsList *list = doc.Pages()->Items(0)->Rows();
  const double ppy = gdi.PixelsPerInchY() / 72.0;
  for (int r = 0; r < list->Count(); ++r) {
    TKDNPhyRow *row = list->Items(r);
    rows.push_back({StringToUTF8(row->PlainText()), sep->GetMargTop() + row->Y1() / ppy});
  }
  return rows;
}

// A style's space before and after of 24 points, and paragraphs and styles based on it that set it
// back to 0 or give none of their own (the document's defaults then lose to the style): each row as
// far down the page as LibreOffice sets it, the document's first one too.
TEST(ParagraphsFromFiles, OwnAndStyledSpacesOfZeroReplaceTheBaseStylesAsLibreOfficeSetsThem) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext"), "poppler-utils");
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  const fs::path dir = test::FreshTestFolder("quorvel-styled-spacing");
  for (const char *file : {"own-spacing.docx", "inherited-spacing.docx"}) {
    SCOPED_TRACE(file);
    const fs::path in = test::DataFile(std::string("layout-spacing/") + file);
    const std::vector<TRowTop> want = TheirRows(in, dir), got = OurRows(in);
    ASSERT_GE(want.size(), 5u);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].Text, want[i].Text) << "row " << i + 1;
      EXPECT_NEAR(got[i].Top, want[i].Top, 1.5) << "row " << i + 1 << ": " << want[i].Text;
    }
  }
  fs::remove_all(dir);
}

// Accepting every change of a file whose paragraph marks are inserted and deleted (a paragraph split,
// two joined, one deleted whole), or rejecting every one, leaves the paragraphs pandoc leaves; a
// joined paragraph keeps the first one's alignment.
TEST(ParagraphsFromFiles, TrackedParagraphMarksAcceptedAndRejectedAsPandocDoes) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pandoc"), "pandoc");
  const fs::path in = test::DataFile("mark-revisions/marks.docx");
  const struct {
    TKDNCommand command;
    const char *pandoc;
    const char *alignments;  // of each paragraph: Left, Center or Right
  } cases[] = {
      {kdcRevisionAcceptAll, "accept", "CRL"},
      {kdcRevisionRejectAll, "reject", "CLLL"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.pandoc);
    const std::vector<std::string> want = test::TextParagraphs(
        test::CommandOutput(std::string("pandoc --track-changes=") + c.pandoc + " -t plain '" + in.string() + "'"),
        true);
    ASSERT_EQ(want.size(), std::string(c.alignments).size());
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TKDNReadDOCX reader(&doc);
    reader.LoadFromFile(UTF8ToString(in.string()));
    doc.Command(c.command);
    std::vector<std::string> got;
    std::string alignments;
    for (int i = 0; i < doc.Paras()->Count(); ++i) {
      TKDNLogPara *p = doc.Paras()->GetParas(i);
      got.push_back(StringToUTF8(p->GetPlainText()));
      alignments += "LCRJ"[p->PAPX() ? p->PAPX()->GetAlignment() : kdptaLeft];
      EXPECT_EQ(p->MarkRevision(), nullptr) << "paragraph " << i + 1;
    }
    EXPECT_EQ(test::TextParagraphs(JoinLines(got), true), want);
    EXPECT_EQ(alignments, c.alignments);
  }
}

}  // namespace parasfromfiles
}  // namespace
}  // namespace kdn
