// Section page setup and document options.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ChildPeak.h"
#include "foundation/KDNMemoryBudget.h"
#include "model/KDNDocProps.h"
#include "rtl/Exception.h"
#include "rtl/Unicode.h"

using namespace kdn;

namespace {
// Checks how a section answers for its page size, margins and columns, and how document options
// alter those answers. Doc builds a master section with known numbers; tests hang a second section
// on it and read values through getters, where -1 in a field means unset and sends the question to
// the master. Writing a field directly skips the checks that the setters make, so tests use fields
// to plant odd values and setters to see them refused. The later tests cover bounding of values,
// copying, clearing, and the options with their protection settings.
struct Doc {
  TKDNDOP dop;
  // The master holds the address of dop, so dop has to be declared first: it is then built before
  // the master and destroyed after it. The null first argument means there is no further section
  // to ask.
  TKDNSEP master{nullptr, &dop};
  Doc() {
    master.FPageWidth = 595;
    master.FPageHeight = 842;
    master.FMargLeft = master.FMargRight = 72;
    master.FMargTop = master.FMargBottom = 60;
    master.FMargHeader = 30;
    master.FMargFooter = 25;
    master.FGutter = 5;
    master.FPageCode = 9;
  }
};
}  // namespace

TEST(SEP, UnsetValuesComeFromTheMaster) {
  Doc d;
  TKDNSEP s(&d.master, &d.dop);
  // The getter with the underscore gives the section's own field, so it shows the -1 that
  // GetPageWidth replaces with the master's 595.
  EXPECT_EQ(s._GetPageWidth(), -1.0);
  EXPECT_EQ(s.GetPageWidth(), 595.0);
  EXPECT_EQ(s.GetPageHeight(), 842.0);
  EXPECT_EQ(s.GetMargLeft(), 72.0);
  EXPECT_EQ(s.GetMargBottom(), 60.0);
  EXPECT_EQ(s.GetMargHeader(), 0.0) << "header distance starts at 0, which counts as set";
  EXPECT_EQ(s.GetGutter(), 0.0);
  EXPECT_EQ(s.GetPageCode(), 0);
  // With -1 planted, these three fall back to the master too. Zero would not do that, because 0 is
  // a real value for them.
  s.FMargHeader = -1;
  s.FGutter = -1;
  s.FPageCode = -1;
  EXPECT_EQ(s.GetMargHeader(), 30.0);
  EXPECT_EQ(s.GetGutter(), 5.0);
  EXPECT_EQ(s.GetPageCode(), 9);
  s.FMargLeft = 10;
  // Inheritance works side by side: the left margin is the section's own 10 and the right is the
  // master's 72, giving 513.
  EXPECT_EQ(s.GetClientWidth(), 595.0 - 10 - 72);
  EXPECT_EQ(s.GetClientHeight(), 842.0 - 120);
  // The height is the margin less the distance from the page edge: 60 - 30 = 30 for the header and
  // 60 - 25 = 35 for the footer.
  EXPECT_EQ(d.master.GetHeightHeader(), 30.0);
  EXPECT_EQ(d.master.GetHeightFooter(), 35.0);
}

TEST(SEP, WebLayoutUsesTheOptionsAndWebMargin) {
  Doc d;
  d.dop.FWebLayout = true;
  d.dop.FScreenWidth = 1000;
  d.dop.FWebHeight = 700;
  TKDNSEP s(&d.master, &d.dop);
  // The section's own left margin must lose to the web margin while web layout is on, so the
  // getter answers 18 and not 5.
  s.FMargLeft = 5;
  EXPECT_EQ(s.GetMargLeft(), 18.0);
  EXPECT_EQ(s.GetMargTop(), 18.0);
  EXPECT_EQ(s.GetPageWidth(), 1000.0);
  EXPECT_EQ(s.GetPageHeight(), 700.0);
  EXPECT_EQ(s.GetMargFooter(), 0.0) << "no web rule for the footer";
  EXPECT_EQ(d.dop.GetInterpageSpace(), 0.0);
  d.dop.FWebLayout = false;
  EXPECT_EQ(d.dop.GetInterpageSpace(), 20.0);
}

TEST(SEP, LandscapeSwapsOnlyWhenTheOrientationDiffers) {
  // w and h are the sides before the call, ew and eh those expected after it. The square page
  // shows the edge case: swapping changes nothing, and since landscape means wider than high,
  // GetLandscape stays false even after true was asked for.
  struct Case {
    double w, h;
    bool landscape;
    double ew, eh;
  } cases[] = {{595, 842, true, 842, 595},  {842, 595, true, 842, 595}, {842, 595, false, 595, 842},
               {595, 842, false, 595, 842}, {600, 600, true, 600, 600}, {600, 600, false, 600, 600}};
  for (const Case &k : cases) {
    TKDNSEP s(nullptr, nullptr);
    s.SetPageWidth(k.w);
    s.SetPageHeight(k.h);
    s.SetLandscape(k.landscape);
    EXPECT_EQ(s._GetPageWidth(), k.ew);
    EXPECT_EQ(s._GetPageHeight(), k.eh);
    EXPECT_EQ(s.GetLandscape(), k.ew > k.eh);
  }
}

TEST(SEP, AddColsSharesTheClientWidth) {
  Doc d;
  // The client width is 595 - 127 = 468. Two gaps of 36 leave 396, so three columns get 132 each,
  // and a column starts 132 + 36 = 168 after the one before it.
  d.master.FMargLeft = d.master.FMargRight = 63.5;  // client width 468
  d.master.AddCols(3, 36.0);
  ASSERT_EQ(d.master.FCols->Count(), 3);
  const double offs[] = {0.0, 168.0, 336.0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(d.master.FCols->GetItems(i)->FWidth, 132.0);
    // The last column carries the gap as well, although the width calculation counts just the gaps
    // between columns.
    EXPECT_EQ(d.master.FCols->GetItems(i)->FSpace, 36.0);
    EXPECT_EQ(d.master.FCols->GetItems(i)->FXOffs, offs[i]);
  }
  EXPECT_EQ(d.master.FCols->AverageColSpace(), 36.0);
  // A single column is stored as an empty list, so code that reads FCols must take a count of 0 as
  // one column over the full client width.
  d.master.AddCols(1, 36.0);
  EXPECT_EQ(d.master.FCols->Count(), 0);
}

// More columns than the memory budget holds are refused before any is made, and the section
// keeps the columns it had; a count the budget holds is taken.
// The refused counts are asked in a child that ends itself once it has run away: a count the
// budget does not hold fails the test at once, in every build, instead of filling the machine.
TEST(SEP, AddColsAsksTheMemoryBudget) {
  // Starting at 1 keeps 0 out of the results, so a child that ends with 0 cannot pass for one of
  // these outcomes.
  enum { kRefused = 1, kRefusedChanged = 2, kTaken = 3 };
  // Both counts fit a 32-bit int, but 2000000000 times a size of 8 bytes, for example, does not.
  // The size has to be worked out in a wider type for the budget to see the real figure.
  for (int count : {100000000, 2000000000}) {
    const test::TChildOutcome outcome = test::InChildMeasured(
        [&](test::TPeakMeasure &) {
          Doc child;
          KDNSetMemoryBudget(int64_t{8} << 20);
          // Two columns are in place before the large request, so that a refusal which had already
          // emptied or begun to fill the list shows up as kRefusedChanged.
          child.master.AddCols(2, 36.0);
          try {
            child.master.AddCols(count, 1.0);
          } catch (const EKDNMemoryBudget &) {
            return child.master.FCols->Count() == 2 ? int(kRefused) : int(kRefusedChanged);
          }
          return int(kTaken);
        },
        test::kRunawayLimit);
    EXPECT_EQ(outcome.Code, kRefused) << count;
  }
  Doc d;
  KDNSetMemoryBudget(int64_t{8} << 20);
  d.master.AddCols(2, 36.0);
  // The gaps take 99.9 of the client width of 451, which leaves about 0.35 for a column, so the
  // widths stay positive even with 1000 columns.
  d.master.AddCols(1000, 0.1);
  EXPECT_EQ(d.master.FCols->Count(), 1000);
  // The budget is set by a free function and not on the document, so it does not go away with d.
  // Setting it to 0 keeps the 8 MiB limit from reaching later tests.
  KDNSetMemoryBudget(0);
}

// Columns of their own widths that a package gave are kept as its XML; columns a program sets
// afterwards replace them, and the rest of what was kept stays.
TEST(SEP, SettingColumnsDropsTheKeptColumns) {
  const std::string grid = "<w:docGrid w:linePitch=\"360\"/>";
  const std::string cols =
      "<w:cols w:num=\"3\" w:equalWidth=\"0\"><w:col w:w=\"2000\" w:space=\"300\"/>"
      "<w:col w:w=\"3000\"/></w:cols>";
  // The kept columns stand before the grid in some cases and after it in others, and once as an
  // element that closes itself. Removal must therefore find the whole element wherever it is and
  // leave the neighbouring text exactly as it was.
  const struct {
    const char *what;
    std::string kept;
    void (*edit)(TKDNSEP &);
  } cases[] = {
      {"two columns", cols + grid, [](TKDNSEP &s) { s.AddCols(2, 36.0); }},
      {"one column", grid + cols, [](TKDNSEP &s) { s.AddCols(1, 36.0); }},
      {"cleared", cols + grid, [](TKDNSEP &s) { s.ClearCols(); }},
      {"a line between", "<w:cols w:num=\"2\" w:sep=\"1\"/>" + grid, [](TKDNSEP &s) { s.AddCols(3, 12.0); }},
  };
  for (const auto &c : cases) {
    Doc d;
    // Columns are added before the XML is planted, because AddCols drops kept columns itself. It
    // also gives the cleared case something to clear.
    d.master.AddCols(3, 15.0);
    d.master.FKeptXml = c.kept;
    c.edit(d.master);
    EXPECT_EQ(d.master.FKeptXml, grid) << c.what;
  }
}

// A refusal says the page's sides as a reader says them, to the hundredth of a point.
TEST(SEP, RefusalsSayPointsToTheHundredth) {
  Doc d;
  TKDNSEP s(&d.master, &d.dop);
  s.SetPageHeight(841.889763779528);  // A4 as millimetres give it
  try {
    // The margin is larger than the page, so the refusal has to quote the page height, and the
    // long fraction set above is what gets rounded.
    s.SetMargBottom(1000);
    ADD_FAILURE() << "accepted";
  } catch (const Exception &e) {
    const std::string message = StringToUTF8(e.Message());
    EXPECT_NE(message.find("(841.89 pt,"), std::string::npos) << message;
    EXPECT_EQ(message.find("841.8897"), std::string::npos) << message;
  }
}

// A page size, margin or header/footer distance a program sets is refused, with the value and its
// bounds, and the section kept as it was, where the page would be larger than any word processor
// takes, have no size, or no room for its text; a save would write it as it was given.
TEST(SEP, SettersRefuseImpossiblePageValues) {
  // Each message is the beginning of the expected text, not the whole of it. The cases at the edge
  // leave exactly no room: a left margin of 595 - 72 = 523 beside the right margin of 72 fills the
  // width, and 842 - 60 = 782 does the same for the height.
  const struct {
    const char *what;
    void (*set)(TKDNSEP &);
    const char16_t *message;
  } cases[] = {
      {"negative width", [](TKDNSEP &s) { s.SetPageWidth(-100); }, u"Invalid page width -100 pt: a page side is"},
      {"no width", [](TKDNSEP &s) { s.SetPageWidth(0); }, u"Invalid page width 0 pt"},
      {"huge width", [](TKDNSEP &s) { s.SetPageWidth(1e9); }, u"Invalid page width"},
      {"width past the largest page", [](TKDNSEP &s) { s.SetPageWidth(200000); }, u"Invalid page width 200000 pt"},
      {"width just past", [](TKDNSEP &s) { s.SetPageWidth(KDN_PAGE_SIDE_MAX + 0.5); }, u"Invalid page width"},
      {"tiny width", [](TKDNSEP &s) { s.SetPageWidth(1); }, u"Invalid page width"},
      {"no height", [](TKDNSEP &s) { s.SetPageHeight(-1); }, u"Invalid page height"},
      {"endless height", [](TKDNSEP &s) { s.SetPageHeight(INFINITY); }, u"Invalid page height"},
      {"not a number", [](TKDNSEP &s) { s.SetPageHeight(std::nan("")); }, u"Invalid page height"},
      {"negative margin", [](TKDNSEP &s) { s.SetMargLeft(-5); }, u"Invalid page margin -5 pt"},
      {"left past the right", [](TKDNSEP &s) { s.SetMargLeft(595 - 72); }, u"Invalid page margin"},
      {"right past the page", [](TKDNSEP &s) { s.SetMargRight(600); }, u"Invalid page margin"},
      {"top past the bottom", [](TKDNSEP &s) { s.SetMargTop(842 - 60); }, u"Invalid page margin"},
      {"bottom past the page", [](TKDNSEP &s) { s.SetMargBottom(1000); }, u"Invalid page margin"},
      {"margin not a number", [](TKDNSEP &s) { s.SetMargTop(std::nan("")); }, u"Invalid page margin"},
      {"negative header", [](TKDNSEP &s) { s.SetMargHeader(-3); }, u"Invalid header distance -3 pt"},
      {"negative footer", [](TKDNSEP &s) { s.SetMargFooter(-3); }, u"Invalid footer distance -3 pt"},
      {"header past the page", [](TKDNSEP &s) { s.SetMargHeader(842); }, u"Invalid header distance"},
      {"footer not a number", [](TKDNSEP &s) { s.SetMargFooter(std::nan("")); }, u"Invalid footer distance"},
  };
  for (const auto &c : cases) {
    Doc d;
    TKDNSEP s(&d.master, &d.dop);
    try {
      c.set(s);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const Exception &e) {
      // rfind with position 0 can match at the start alone, so this is a test for a prefix.
      EXPECT_EQ(e.Message().rfind(c.message, 0), 0u) << c.what << ": " << StringToUTF8(e.Message());
    }
    // The section has no size or margins of its own, so the master's numbers coming back show that
    // the refused value was not stored.
    EXPECT_EQ(s.GetPageWidth(), 595) << c.what;
    EXPECT_EQ(s.GetPageHeight(), 842) << c.what;
    EXPECT_EQ(s.GetMargLeft(), 72) << c.what;
    EXPECT_EQ(s.GetMargTop(), 60) << c.what;
    EXPECT_EQ(s.FMargHeader, 0.0) << c.what;  // a new section's own
    EXPECT_EQ(s.FMargFooter, 0.0) << c.what;
  }
  // Sizes and margins at the bounds, or that leave room, are taken.
  Doc d;
  TKDNSEP s(&d.master, &d.dop);
  // The order matters from here on, since a setter checks against the values in force at that
  // moment. The bottom margin below would not fit the inherited height of 842, and the right
  // margin of 299.5 fits a width of 300 only once the left is 0.
  s.SetPageHeight(KDN_PAGE_SIDE_MAX);
  s.SetPageWidth(KDN_PAGE_SIDE_MIN);
  s.SetPageWidth(300);
  s.SetMargLeft(0);
  s.SetMargRight(299.5);
  s.SetMargBottom(KDN_PAGE_SIDE_MAX - 61);
  s.SetMargHeader(0);
  s.SetMargFooter(KDN_PAGE_SIDE_MAX - 1);
  EXPECT_EQ(s.GetClientWidth(), 0.5);
  // The top margin of 60 is still the master's, so the text height is the side less 60 less (the
  // side - 61), which is 1.
  EXPECT_EQ(s.GetClientHeight(), 1.0);
  EXPECT_EQ(s.GetMargHeader(), 0.0);
  EXPECT_EQ(s.GetMargFooter(), KDN_PAGE_SIDE_MAX - 1);
}

// What a reader stores of a value from a file, and whether it warns; a setter takes the bounded
// value.
TEST(SEP, BoundingFunctionsGiveTheNearestValueAndSayWhetherTheyChangedIt) {
  // The margin function takes the margin, the opposite margin and the page side. An unset opposite
  // counts as 0, so 611 fits on 612; an unknown side of -1 sets no upper limit; and where the
  // opposite margin alone exceeds the page, the result stops at 0 instead of going negative.
  const struct {
    const char *what;
    TKDNBoundedValue got;
    double value;
    bool bounded;
  } cases[] = {
      {"side", KDNBoundPageSide(612), 612, false},
      {"side at the top", KDNBoundPageSide(KDN_PAGE_SIDE_MAX), KDN_PAGE_SIDE_MAX, false},
      {"side past", KDNBoundPageSide(2147483647.0 / 20), KDN_PAGE_SIDE_MAX, true},
      {"side negative", KDNBoundPageSide(-5), KDN_PAGE_SIDE_MIN, true},
      {"side not a number", KDNBoundPageSide(std::nan("")), KDN_PAGE_SIDE_MIN, true},
      {"margin", KDNBoundPageMargin(72, 72, 612), 72, false},
      {"margin negative", KDNBoundPageMargin(-3, 72, 612), 0, true},
      {"margin past the opposite", KDNBoundPageMargin(600, 72, 612), 612 - 72 - KDN_PAGE_TEXT_MIN, true},
      {"margin beside an unset opposite", KDNBoundPageMargin(611, -1, 612), 611, false},
      {"margin beside a page-wide opposite", KDNBoundPageMargin(10, 700, 612), 0, true},
      {"margin on an unknown page", KDNBoundPageMargin(5000, 0, -1), 5000, false},
      {"margin not a number", KDNBoundPageMargin(std::nan(""), 0, 612), 0, true},
      {"distance", KDNBoundHdrFtrDistance(36, 792), 36, false},
      {"distance negative", KDNBoundHdrFtrDistance(-3, 792), 0, true},
      {"distance past the page", KDNBoundHdrFtrDistance(1e6, 792), 792 - KDN_PAGE_TEXT_MIN, true},
  };
  for (const auto &c : cases) {
    // NaN is unequal to everything, itself included, so a NaN that slipped through a bounding
    // function would fail here.
    EXPECT_EQ(c.got.Value, c.value) << c.what;
    EXPECT_EQ(c.got.Bounded, c.bounded) << c.what;
  }
}

TEST(SEPCols, EachColumnStartsAfterThePreviousWidthAndGap) {
  TKDNSEPCols cols;
  cols.Add(100, 10);
  cols.Add(200, 20);
  cols.Add(50, 0);
  EXPECT_EQ(cols.GetItems(0)->FXOffs, 0.0);
  EXPECT_EQ(cols.GetItems(1)->FXOffs, 110.0);
  // The second column starts at 100 + 10 = 110, and the third at 110 + 200 + 20 = 330.
  EXPECT_EQ(cols.GetItems(2)->FXOffs, 330.0);
  TKDNSEPCols copy;
  copy.Assign(&cols);
  EXPECT_TRUE(copy.Equal(&cols));
  EXPECT_EQ(copy.GetItems(2)->FXOffs, 330.0);
  // The copy must own its columns: if both lists shared them, this change would show in both and
  // Equal would still hold.
  copy.GetItems(1)->FSpace = 21;
  EXPECT_FALSE(copy.Equal(&cols));
  copy.Delete(2);
  EXPECT_FALSE(copy.Equal(&cols));
}

TEST(SEP, CloneKeepsLinksAndEverySectionValue) {
  Doc d;
  TKDNSEP s(&d.master, &d.dop);
  s.FType = astNextPage;
  s.FTitlePg = true;
  s.FBiDi = true;
  s.FGutter = 12;
  // A value other than the default 18 shows that Clone leaves it behind. Equal still accepts the
  // clone further down, so the web margin is not part of the comparison either.
  s.FMargWeb = 40;
  s.SetPageWidth(500);
  s.FMargFooter = 11;
  s.FCols->Add(10, 2);
  std::unique_ptr<TKDNSEP> c = s.Clone();
  // The clone points to the same master and options as its source and does not copy them, so both
  // must outlive it.
  EXPECT_EQ(c->FMasterSEP, &d.master);
  EXPECT_EQ(c->FDOP, &d.dop);
  EXPECT_EQ(c->FType, astNextPage);
  EXPECT_TRUE(c->FTitlePg);
  EXPECT_TRUE(c->FBiDi);
  EXPECT_EQ(c->FGutter, 12.0);
  EXPECT_EQ(c->FMargWeb, 18.0) << "the web margin is the section's own";
  EXPECT_EQ(c->FMargFooter, 11.0);
  EXPECT_EQ(c->FCols->Count(), 1);
  EXPECT_TRUE(c->Equal(&s));
  c->FTitlePg = false;
  EXPECT_TRUE(c->Equal(&s)) << "flags are not compared";
  c->FGutter = 1;
  EXPECT_FALSE(c->Equal(&s));
}

TEST(SEP, ClearKeepsHeaderFooterGutterAndFlags) {
  Doc d;
  TKDNSEP s(&d.master, &d.dop);
  s.FMargHeader = 3;
  s.FGutter = 4;
  s.FTitlePg = true;
  s.FType = astOddPage;
  s.FPageCode = 5;
  // From here on come the values that Clear does reset: the web margin to its default, the top
  // margin to unset, and the columns to none.
  s.FMargWeb = 1;
  s.FMargTop = 9;
  s.AddCols(2, 0);
  s.Clear();
  EXPECT_EQ(s.FMargHeader, 3.0);
  EXPECT_EQ(s.FGutter, 4.0);
  EXPECT_TRUE(s.FTitlePg);
  EXPECT_EQ(s.FType, astOddPage);
  EXPECT_EQ(s.FPageCode, 5);
  EXPECT_EQ(s.FMargWeb, 18.0);
  EXPECT_EQ(s.FMargTop, -1.0);
  EXPECT_EQ(s.FCols->Count(), 0);
  // Zero differs from the unset state that Clear leaves: after Clear the top margin would be the
  // master's 60, now it is really 0.
  s.ZeroMargs();
  EXPECT_EQ(s.GetMargTop(), 0.0);
}

TEST(SEP, CheckValuesClampsSizesAndMargins) {
  // The e fields are the expected results. An unset side becomes 100, and a margin or header
  // distance stops at half its side: 400 on a width of 100 gives 50, and 600 on a height of 1000
  // gives 500.
  struct Case {
    double w, h, left, top, header;
    double ew, eh, eleft, etop, eheader;
  } cases[] = {
      {-1, -1, 400, -5, 10, 100, 100, 50, 0, 10},
      {400000, 1000, 10, 600, 700, KDN_PAGE_SIDE_MAX, 1000, 10, 500, 500},
      {595, 842, -1, 72, -1, 595, 842, 0, 72, 0},
  };
  for (const Case &k : cases) {
    TKDNSEP s(nullptr, nullptr);
    // The fields are written directly because the setters would throw on these values.
    s.FPageWidth = k.w;
    s.FPageHeight = k.h;
    s.FMargLeft = k.left;
    s.FMargTop = k.top;
    s.FMargHeader = k.header;
    s.CheckValues();
    EXPECT_EQ(s.FPageWidth, k.ew);
    EXPECT_EQ(s.FPageHeight, k.eh);
    EXPECT_EQ(s.FMargLeft, k.eleft);
    EXPECT_EQ(s.FMargTop, k.etop);
    EXPECT_EQ(s.FMargHeader, k.eheader);
    EXPECT_EQ(s.FMargRight, 0.0) << "unset becomes 0";
  }
}

TEST(DOP, DefaultsAndTabWidth) {
  TKDNDOP d;
  EXPECT_EQ(d.FColor, 0xFFFFFFu);
  EXPECT_EQ(d.FTabWidth, 65.2);
  EXPECT_EQ(d.FDefTab->FPosition, 0.0);
  EXPECT_EQ(d.FDefTab->FAlignment, atsaLeft);
  EXPECT_EQ(d.FDefTab->FLeader, atslNone);
  EXPECT_EQ(d.FInterpageSpace, 20.0);
  EXPECT_FALSE(d.FWebLayout);
  // A tab width of zero or less is ignored without an error, so the default stays.
  d.SetTabWidth(0.0);
  d.SetTabWidth(-3);
  EXPECT_EQ(d.FTabWidth, 65.2);
  d.SetTabWidth(36);
  EXPECT_EQ(d.FTabWidth, 36.0);
  // Clear is a partial reset: these two options survive it, while the protection is put back to
  // not enforced.
  d.FHyperlinkMode = adhsmAlways;
  d.FDefaultHdrsFtrs = true;
  d.FProtection->FEnforcement = true;
  d.Clear();
  EXPECT_EQ(d.FHyperlinkMode, adhsmAlways) << "not reset";
  EXPECT_TRUE(d.FDefaultHdrsFtrs);
  EXPECT_FALSE(d.FProtection->FEnforcement);
}

TEST(DOPProtection, ProtectFormsAndPassword) {
  TKDNDOPProtection p;
  p.FHash = u"h";
  // Protect chooses the kind of editing and drops the old hash, but does not switch enforcement
  // on.
  p.Protect(adpeComments);
  EXPECT_EQ(p.FEditing, adpeComments);
  EXPECT_FALSE(p.FEnforcement);
  EXPECT_EQ(p.FHash, u"");
  EXPECT_FALSE(p.GetFormEnabled());
  p.SetFormEnabled(true);
  EXPECT_TRUE(p.GetFormEnabled());
  p.SetFormEnabled(false);
  EXPECT_FALSE(p.GetFormEnabled());
  EXPECT_EQ(p.FEditing, adpeNone);
  // PreparePassword sets read-only editing, enforcement and the crypt fields together, starting
  // here from no protection.
  p.PreparePassword();
  p.SetFormEnabled(false);  // read-only protection is not forms protection: stays
  EXPECT_EQ(p.FEditing, adpeReadOnly);
  EXPECT_TRUE(p.FEnforcement);
  EXPECT_EQ(p.FCryptProviderType, u"rsaFull");
  EXPECT_EQ(p.FCryptAlgorithmClass, u"hash");
  EXPECT_EQ(p.FCryptAlgorithmType, u"typeAny");
  EXPECT_EQ(p.FCryptAlgorithmSid, u"4");
  EXPECT_EQ(p.FCryptSpinCount, 100000);
}
