// Rows led by a tab (recording device, 96 ppi, 12 pt: 8 pixels a character): the tab's advance
// counts against the row's room wherever the row begins, so that no text is laid out past the
// row's end where the painter draws the tab.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TreeTestDoc.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNGDIRecorder.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNPaginate.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNPhyRow.h"

namespace kdn {
namespace {

using test::U8;

struct TabRowTest : ::testing::Test {
  TKDNErrorManager Errors;
  TKDNLogDocEditor Doc{aldtMain, &Errors, nullptr};
  TKDNGDIRecorder Gdi;
  TKDNPaginator Paginator{Doc.MasterCHP(), Doc.MasterPAP()};

  TabRowTest() {
    Gdi.FLogging = false;
    Doc.MasterCHP()->FSize = 12;
    Doc.Paras()->SetPPIX(96);
    Doc.Paras()->SetPPIY(96);
  }

  // A paragraph of text runs, "\t" standing for a tab run and "\n" for a line break; tab stops
  // every 36 pt (48 pixels).
  TKDNLogPara *Para(const std::vector<String> &APieces) {
    TKDNLogPara *para = Doc.Paras()->AppendPara();
    for (const String &piece : APieces) {
      if (piece == u"\t")
        para->Runs()->AddTab();
      else if (piece == u"\n")
        para->Runs()->AddBreak(acrbtLineBreak);
      else
        para->Runs()->Add()->SetText(piece);
    }
    TKDNTabStops *stops = para->AddPAPX()->AddTabStops(Doc.DOP());
    for (int at = 36; at <= 720; at += 36) stops->Add(at, atsaLeft, atslNone);
    return para;
  }

  // The rows' texts, as "start:text" with the row's first paragraph position; "|" a line break.
  std::vector<std::string> Break(TKDNLogPara *APara, double AWidth) {
    Paginator.Paginate(&Gdi, APara, AWidth);
    std::vector<std::string> out;
    for (int i = 0; i < APara->Rows()->Count(); ++i) {
      TKDNPhyRow *row = APara->Rows()->Items(i);
      std::string text = U8(row->PlainText());
      std::replace(text.begin(), text.end(), '\0', '|');
      out.push_back(std::to_string(row->FLogPos1) + ":" + text);
    }
    return out;
  }
};

// Before: a tab that began the row after a line break was measured from where the row before
// ended and then lost its advance, so the row took a tab's width more text than it holds.
TEST_F(TabRowTest, ATabLeadingARowCountsItsAdvance) {
  struct Case {
    const char *name;
    std::vector<String> pieces;
    double width;
    std::vector<std::string> rows;
    std::vector<double> widths;
  };
  const std::vector<Case> cases = {
      // Line 2: the tab reaches 48, "bbbb cccc " 80 more: "dddd" (32) would end at 160 > 150.
      {"after a line break",
       {u"aaaa", u"\n", u"\t", u"bbbb cccc dddd"},
       150,
       {"1:aaaa|", "6:\tbbbb cccc ", "17:dddd"},
       {32, 48 + 72, 32}},
      // Two tabs after a line break whose row before ended past the first stops.
      {"two tabs after a long line",
       {u"aaaaaaaaaaaaaaa", u"\n", u"\t", u"\t", u"bbbb cccc"},
       150,
       {"1:aaaaaaaaaaaaaaa|", "17:\t\tbbbb ", "24:cccc"},
       {120, 96 + 32, 32}},
      // A tab whose stop lies past the row's end goes to the next row and reaches its first stop
      // there: "cccc" then ends at 48 + 40 + 32, and "dddd" at 160 > 140.
      {"a tab past the row's end",
       {u"aaaaaaaaaaaaaaaa", u"\t", u"bbbb cccc dddd"},
       140,
       {"1:aaaaaaaaaaaaaaaa", "17:\tbbbb cccc ", "28:dddd"},
       {128, 48 + 72, 32}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TKDNLogPara *para = Para(c.pieces);
    EXPECT_EQ(Break(para, c.width), c.rows);
    ASSERT_EQ(para->Rows()->Count(), static_cast<int>(c.widths.size()));
    for (int i = 0; i < para->Rows()->Count(); ++i) {
      EXPECT_EQ(para->Rows()->Items(i)->FWidth, c.widths[i]) << i;
      EXPECT_LE(para->Rows()->Items(i)->FWidth, c.width) << i;
    }
  }
}

}  // namespace
}  // namespace kdn
