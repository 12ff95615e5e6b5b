// The DOCX reader on tables and sections built here: cell widths from the grid, section starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocxReadFixture.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogTable.h"

namespace kdn::test {
namespace {

std::string Tc(const std::string &ATcPr, const std::string &AText) {
  return "<w:tc>" + (ATcPr.empty() ? "" : "<w:tcPr>" + ATcPr + "</w:tcPr>") + P(R_(AText)) + "</w:tc>";
}

// Grid columns of 50, 100 and 150 points.
const std::string Grid =
    "<w:tblGrid><w:gridCol w:w=\"1000\"/><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid>";

}  // namespace

// A cell without a width of its own (absent, zero or automatic) is as wide as the grid columns it
// spans, from the column its row starts at; a percentage is kept, and so is a stated width where
// the grid does not reach or a row skips grid columns (which the model keeps no record of).
TEST(DocxReadTables, CellWidthFromGrid) {
  const std::string body =
      "<w:tbl>" + Grid + "<w:tr>" + Tc("", "a") + Tc("<w:tcW w:w=\"0\" w:type=\"auto\"/>", "b") +
      Tc("<w:tcW w:w=\"0\" w:type=\"dxa\"/>", "c") + "</w:tr><w:tr>" + Tc("<w:gridSpan w:val=\"2\"/>", "d") +
      Tc("<w:tcW w:w=\"2400\" w:type=\"dxa\"/>", "e") + "</w:tr><w:tr><w:trPr><w:gridBefore w:val=\"1\"/></w:trPr>" +
      Tc("", "f") + Tc("<w:gridSpan w:val=\"5\"/>", "g") + "</w:tr><w:tr>" +
      Tc("<w:tcW w:w=\"2500\" w:type=\"pct\"/>", "h") +
      Tc("<w:gridSpan w:val=\"3\"/><w:tcW w:w=\"1600\" w:type=\"dxa\"/>", "i") + "</w:tr></w:tbl>" + P("");
  Loaded doc(body);
  auto *table = dynamic_cast<TKDNTable *>(doc.Doc.Paras()->GetItems(0));
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->Count(), 4);
  struct Case {
    int Row, Col;
    TKDNTAPWidthType Type;
    double Width;
  };
  for (const Case &c : std::vector<Case>{{0, 0, atwtPoints, 50},
                                         {0, 1, atwtAuto, 100},
                                         {0, 2, atwtPoints, 150},
                                         {1, 0, atwtPoints, 150},
                                         {1, 1, atwtPoints, 120},
                                         {2, 0, atwtPoints, 100},
                                         {2, 1, atwtPoints, 150},
                                         {3, 0, atwtPercent, 0.5},
                                         {3, 1, atwtPoints, 80}}) {
    SCOPED_TRACE(testing::Message() << "row " << c.Row << " cell " << c.Col);
    const TKDNTableCellProps *p = table->GetRows(c.Row)->GetCells(c.Col)->Props();
    EXPECT_EQ(p->FWidthType, c.Type);
    EXPECT_DOUBLE_EQ(p->FWidth, c.Width);
  }
  // The automatic cell is laid out at its grid width, not the default.
  EXPECT_DOUBLE_EQ(table->GetRows(0)->GetCells(1)->CalculatedWidth(), 100.0);
}

// A row whose stated widths would run beyond the grid takes the widths of the columns its cells
// span, as the word processor lays the table out; a row within the grid keeps its widths.
TEST(DocxReadTables, StatedWidthYieldsToTheGrid) {
  const std::string body = "<w:tbl>" + Grid + "<w:tr>" + Tc("<w:tcW w:w=\"6000\" w:type=\"dxa\"/>", "a") +
                           Tc("<w:gridSpan w:val=\"2\"/><w:tcW w:w=\"900\" w:type=\"dxa\"/>", "b") + "</w:tr><w:tr>" +
                           Tc("<w:gridSpan w:val=\"2\"/><w:tcW w:w=\"2000\" w:type=\"dxa\"/>", "c") +
                           Tc("<w:tcW w:w=\"1250\" w:type=\"pct\"/>", "d") + "</w:tr></w:tbl>" + P("");
  Loaded doc(body);
  auto *table = dynamic_cast<TKDNTable *>(doc.Doc.Paras()->GetItems(0));
  ASSERT_NE(table, nullptr);
  struct Case {
    int Row, Col;
    TKDNTAPWidthType Type;
    double Width;
  };
  for (const Case &c : std::vector<Case>{
           {0, 0, atwtPoints, 50}, {0, 1, atwtPoints, 250}, {1, 0, atwtPoints, 100}, {1, 1, atwtPercent, 0.25}}) {
    SCOPED_TRACE(testing::Message() << "row " << c.Row << " cell " << c.Col);
    const TKDNTableCellProps *p = table->GetRows(c.Row)->GetCells(c.Col)->Props();
    EXPECT_EQ(p->FWidthType, c.Type);
    EXPECT_DOUBLE_EQ(p->FWidth, c.Width);
  }
}

// Without a grid (or with empty grid columns) a cell keeps the model's default.
TEST(DocxReadTables, NoGridKeepsDefault) {
  for (const std::string &grid :
       {std::string(""), std::string("<w:tblGrid/>"), std::string("<w:tblGrid><w:gridCol w:w=\"0\"/></w:tblGrid>")}) {
    SCOPED_TRACE(grid);
    Loaded doc("<w:tbl>" + grid + "<w:tr>" + Tc("", "a") + "</w:tr></w:tbl>" + P(""));
    auto *table = dynamic_cast<TKDNTable *>(doc.Doc.Paras()->GetItems(0));
    ASSERT_NE(table, nullptr);
    const TKDNTableCellProps *p = table->GetRows(0)->GetCells(0)->Props();
    EXPECT_EQ(p->FWidthType, atwtNone);
    EXPECT_DOUBLE_EQ(p->FWidth, 100.0);
  }
}

// A row's height rule: "exact" gives the row that whole height, "atLeast" (or no rule) a least
// height, and so "auto" with a value, as word processors that lay the file out read it (the value
// is kept); a save writes each back.
TEST(DocxReadTables, RowHeightRules) {
  struct Case {
    const char *TrHeight;
    double AHeight;
    bool Exact;
    const char *Saved;  // the row's height element in a save, empty for none
  };
  const std::vector<Case> cases = {
      {"<w:trHeight w:val=\"400\" w:hRule=\"exact\"/>", 20, true, "<w:trHeight w:val=\"400\" w:hRule=\"exact\"/>"},
      // A rule the model reads as its own least height goes back as the file gave it.
      {"<w:trHeight w:val=\"500\" w:hRule=\"atLeast\"/>", 25, false, "<w:trHeight w:val=\"500\" w:hRule=\"atLeast\"/>"},
      {"<w:trHeight w:val=\"600\"/>", 30, false, "<w:trHeight w:val=\"600\"/>"},
      {"<w:trHeight w:val=\"700\" w:hRule=\"auto\"/>", 35, false, "<w:trHeight w:val=\"700\" w:hRule=\"auto\"/>"},
      {"", 0, false, ""},
  };
  std::string rows;
  for (const Case &c : cases)
    rows += std::string("<w:tr>") + (*c.TrHeight ? std::string("<w:trPr>") + c.TrHeight + "</w:trPr>" : "") +
            Tc("", "x") + "</w:tr>";
  Loaded doc("<w:tbl>" + Grid + rows + "</w:tbl>" + P(""));
  TMemoryStream saved;
  TKDNWriteDOCX(&doc.Doc).SaveToStream(&saved);
  const std::string xml = PartText(saved, "word/document.xml");
  TKDNErrorManager errors;
  TKDNLogDocEditor again(aldtMain, &errors, nullptr);
  saved.SetPosition(0);
  TKDNReadDOCX(&again).LoadFromStream(&saved);
  for (TKDNLogDocEditor *d : {&doc.Doc, &again}) {
    auto *table = dynamic_cast<TKDNTable *>(d->Paras()->GetItems(0));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->Count(), static_cast<int>(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(testing::Message() << (d == &again ? "saved, " : "read, ") << cases[i].TrHeight);
      const TKDNTableRow *row = table->GetRows(static_cast<int>(i));
      EXPECT_DOUBLE_EQ(row->AHeight(), cases[i].AHeight);
      EXPECT_EQ(row->ExactHeight(), cases[i].Exact);
    }
  }
  // The saved rows in order, by their height elements.
  std::string expected, found;
  for (const Case &c : cases) expected += c.Saved;
  for (size_t at = xml.find("<w:trHeight"); at != std::string::npos; at = xml.find("<w:trHeight", at + 1))
    found += xml.substr(at, xml.find("/>", at) + 2 - at);
  EXPECT_EQ(found, expected);
}

// A section's start type is kept on the section it starts: the paragraph's section and the body's.
TEST(DocxReadTables, SectionStartType) {
  struct Case {
    std::string Type;
    TKDNSEPType Expected;
  };
  for (const Case &c : std::vector<Case>{{"", astUndefined},
                                         {"<w:type/>", astNextPage},
                                         {"<w:type w:val=\"nextPage\"/>", astNextPage},
                                         {"<w:type w:val=\"continuous\"/>", astContinous},
                                         {"<w:type w:val=\"evenPage\"/>", astEvenPage},
                                         {"<w:type w:val=\"oddPage\"/>", astOddPage},
                                         {"<w:type w:val=\"nextColumn\"/>", astNextColumn}}) {
    SCOPED_TRACE(c.Type);
    Loaded doc(P(R_("a"), "<w:sectPr>" + c.Type + "</w:sectPr>") + P(R_("b")) + "<w:sectPr>" + c.Type + "</w:sectPr>");
    ASSERT_NE(doc.Para(0)->SEP(), nullptr);
    EXPECT_EQ(doc.Para(0)->SEP()->FType, c.Expected);
    EXPECT_EQ(doc.Doc.SEP()->FType, c.Expected);
  }
}

namespace {

// A table nested ALevels deep, one row each; each level's first cell holds "L<level>" and then the
// next table, its second cell (where ACells is 2) "M<level>"; the innermost cell holds "inner".
// A cell is as wide as 100 + its level twips; AWrapped puts each first cell in a content control
// and gives rows and tables their property exceptions.
std::string NestedTables(int ALevels, int ACells, bool AWrapped) {
  std::string open, close;
  for (int level = 1; level <= ALevels; ++level) {
    const std::string n = std::to_string(level);
    const std::string tcPr = "<w:tcPr><w:tcW w:w=\"" + std::to_string(100 + level) + "\" w:type=\"dxa\"/></w:tcPr>";
    open +=
        "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol "
        "w:w=\"500\"/></w:tblGrid><w:tr>";
    if (AWrapped)
      open +=
          "<w:tblPrEx><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPrEx><w:trPr><w:cantSplit/></w:trPr>"
          "<w:sdt><w:sdtPr><w:alias w:val=\"c" +
          n + "\"/></w:sdtPr><w:sdtContent>";
    open += "<w:tc>" + tcPr + P(R_("L" + n));
    std::string tail = "</w:tc>";
    if (AWrapped) tail += "</w:sdtContent></w:sdt>";
    if (ACells == 2) tail += "<w:tc>" + tcPr + P(R_("M" + n)) + "</w:tc>";
    close = tail + "</w:tr></w:tbl>" + P("") + close;
  }
  return open + P(R_("inner")) + close;
}

// The cell that the first cell of each row leads to, from the body's first table down.
std::vector<TKDNTableCell *> FirstCells(TKDNLogParas *AParas) {
  std::vector<TKDNTableCell *> cells;
  for (auto *table = dynamic_cast<TKDNTable *>(AParas->GetItems(0)); table;) {
    TKDNTableCell *cell = table->GetRows(0)->GetCells(0);
    cells.push_back(cell);
    TKDNLogParas *inside = cell->Paras();
    table = nullptr;
    for (int i = 0; i < inside->Count() && !table; ++i) table = dynamic_cast<TKDNTable *>(inside->GetItems(i));
  }
  return cells;
}

}  // namespace

// Tables nested deeper than the reader keeps as tables keep their text: the deeper tables' cells
// are read, in order, as paragraphs of the deepest cell kept, whose own properties stay; the load
// says so once.
TEST(DocxReadTables, TablesNestedTooDeepKeepTheirText) {
  struct Case {
    int Levels, Cells;
    bool Wrapped;
  };
  for (const Case &c : std::vector<Case>{{100, 1, false}, {100, 2, true}, {1000, 2, false}}) {
    SCOPED_TRACE(testing::Message() << c.Levels << " levels, " << c.Cells << " cells, wrapped " << c.Wrapped);
    Loaded doc(NestedTables(c.Levels, c.Cells, c.Wrapped) + P(R_("after")));
    const std::string text = doc.Text();
    size_t at = 0;
    std::vector<std::string> expected;
    for (int level = 1; level <= c.Levels; ++level) expected.push_back("L" + std::to_string(level));
    expected.push_back("inner");
    for (int level = c.Levels; c.Cells == 2 && level >= 1; --level) expected.push_back("M" + std::to_string(level));
    expected.push_back("after");
    int missing = 0;
    for (const std::string &label : expected) {
      const size_t found = text.find(label + "\n", at);
      if (found == std::string::npos) {
        if (++missing <= 3) ADD_FAILURE() << label << " is missing or out of order";
      } else {
        at = found + label.size();
      }
    }
    EXPECT_EQ(missing, 0);
    const std::vector<TKDNTableCell *> cells = FirstCells(doc.Doc.Paras());
    ASSERT_FALSE(cells.empty());
    EXPECT_LT(cells.size(), 100u) << "tables stay tables only to a depth the layout and writer can take";
    EXPECT_GE(cells.size(), 30u);
    EXPECT_DOUBLE_EQ(cells.back()->Props()->FWidth, (100.0 + static_cast<double>(cells.size())) / 20.0)
        << "the deepest cell kept keeps its own width";
    EXPECT_EQ(doc.Errors.WarningCount(), 1);
  }
}

}  // namespace kdn::test
