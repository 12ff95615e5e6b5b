// Root data, render font resolution and paragraph measures.
#include <gtest/gtest.h>

#include <vector>

#include "ModelTestDoc.h"
#include "model/KDNDocData.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

using namespace kdn;
using kdn::test::ModelTestDoc;

namespace {

// The render font of the only run of a list with the given run properties and paragraph format.
struct FontCase {
  const char *Name;
  TKDNChpSubSuperscript StyleSub;  // set by a character style of the run (kdcssNone: no style)
  bool RunHasSub;
  TKDNChpSubSuperscript RunSub;
  double RunSize;  // 0: the run sets no size
  double WantSize;
  double WantOffs;
};

class RenderFontSubSuper : public ::testing::TestWithParam<FontCase> {};

}  // namespace

TEST_P(RenderFontSubSuper, ReducesOnceAfterMerging) {
  const FontCase &c = GetParam();
  ModelTestDoc doc;
  doc.MasterCHP.FSize = 10.0;
  auto runs = doc.NewRuns();
  TKDNCharRun *r = runs->Add();
  r->SetText(u"x");
  if (c.StyleSub != kdcssNone) {
    TKDNCharStyle *style = doc.Styles.AddChar(u"Script");
    style->FCHPX->SetSubSuperscript(c.StyleSub);
    r->AddCHPX()->SetStyle(style);
  }
  if (c.RunHasSub) r->AddCHPX()->SetSubSuperscript(c.RunSub);
  if (c.RunSize > 0) r->AddCHPX()->SetSize(c.RunSize);
  TKDNFontDataDoc font;
  r->SetupFontData(&font, nullptr);
  EXPECT_DOUBLE_EQ(font.FSize, c.WantSize) << c.Name;
  EXPECT_DOUBLE_EQ(font.FSubSuperOffs, c.WantOffs) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderFontSubSuper,
    ::testing::Values(FontCase{"subscript on the run", kdcssNone, true, kdcssSubscript, 10.0, 8.0, 2.0},
                      FontCase{"superscript on the run", kdcssNone, true, kdcssSuperscript, 10.0, 8.0, -3.0},
                      FontCase{"subscript without own size", kdcssNone, true, kdcssSubscript, 0, 8.0, 2.0},
                      FontCase{"style subscript, run size", kdcssSubscript, false, kdcssNone, 20.0, 16.0, 4.0},
                      FontCase{"style subscript, master size", kdcssSubscript, false, kdcssNone, 0, 8.0, 2.0},
                      FontCase{"style and run both superscript", kdcssSuperscript, true, kdcssSuperscript, 0, 8.0,
                               -3.0},
                      FontCase{"run switches the style's script off", kdcssSuperscript, true, kdcssNone, 0, 10.0, 0.0},
                      FontCase{"plain run", kdcssNone, false, kdcssNone, 14.0, 14.0, 0.0}),
    [](const auto &info) { return "Case" + std::to_string(info.index); });

TEST(RenderFont, SubscriptInParagraphMarkAndRunReducesOnce) {
  ModelTestDoc doc;
  doc.MasterCHP.FSize = 10.0;
  auto runs = doc.NewRuns();
  // A run without formatting of its own takes the paragraph mark's.
  TKDNCharRun *r = runs->Add();
  TKDNPAPX papx(&doc.MasterPAP);
  papx.AddCHPX(&doc.MasterCHP)->SetSubSuperscript(kdcssSubscript);
  TKDNFontDataDoc font;
  r->SetupFontData(&font, &papx);
  EXPECT_DOUBLE_EQ(font.FSize, 8.0);
  EXPECT_DOUBLE_EQ(font.FSubSuperOffs, 2.0);
  // Filling the same record again for the next run starts over from the master record.
  r->SetupFontData(&font, &papx);
  EXPECT_DOUBLE_EQ(font.FSize, 8.0);
  // A run with formatting of its own keeps it: the mark's script does not reach it.
  TKDNCharRun *own = runs->Add();
  own->AddCHPX()->SetBold(true);
  own->SetupFontData(&font, &papx);
  EXPECT_DOUBLE_EQ(font.FSize, 10.0);
  EXPECT_DOUBLE_EQ(font.FSubSuperOffs, 0.0);
  EXPECT_TRUE(font.FBold);
}

// A run is set in the complex-script size, bold and italic when it is right to left or holds a
// letter of a complex script, as word processors set it; the master's complex values stand where
// no list gives its own (a run's Latin size does not), and where the document has none the Latin
// ones stand for them.
TEST(RenderFont, ComplexScriptRunsTakeTheComplexValues) {
  struct Case {
    const char *Name;
    const char16_t *Text;
    bool Rtl;
    bool MasterOwn;      // the document gives complex values (its default 11 pt, not bold)
    double StyleSizeCs;  // the paragraph style's complex size (0: none)
    double RunSizeCs;    // the run's (0: none)
    TKDNChpSubSuperscript Script;
    double WantSize;
    bool WantBold, WantItalic;
  } cases[] = {
      {"Hebrew", u"\u05E9\u05DC\u05D5\u05DD 250", false, true, 0, 10, kdcssNone, 10, false, true},
      {"Arabic", u"\u0627\u0644\u0633\u0639\u0631", false, true, 0, 10, kdcssNone, 10, false, true},
      {"Thai, left to right", u"\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35", false, true, 0, 10, kdcssNone, 10, false, true},
      {"right to left Latin letters", u"abc", true, true, 0, 10, kdcssNone, 10, false, true},
      {"right to left digits", u"83.33", true, true, 0, 10, kdcssNone, 10, false, true},
      {"Latin text", u"Price 250", false, true, 0, 10, kdcssNone, 16, true, false},
      {"Greek and Cyrillic are not complex", u"\u03B1\u0431", false, true, 0, 10, kdcssNone, 16, true, false},
      {"no complex size: the master's", u"\u05E9\u05DC\u05D5\u05DD", false, true, 0, 0, kdcssNone, 11, false, true},
      {"the paragraph style's", u"\u05E9\u05DC\u05D5\u05DD", false, true, 9, 0, kdcssNone, 9, false, true},
      {"the run's over the style's", u"\u05E9\u05DC\u05D5\u05DD", false, true, 9, 12, kdcssNone, 12, false, true},
      {"reduced as a subscript", u"\u05E9\u05DC\u05D5\u05DD", true, true, 0, 10, kdcssSubscript, 8, false, true},
      {"a document without complex values", u"\u05E9\u05DC\u05D5\u05DD", false, false, 0, 0, kdcssNone, 16, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    ModelTestDoc doc;
    doc.MasterCHP.FSize = 10.0;
    if (c.MasterOwn) {
      doc.MasterCHP.FComplexOwn = true;
      doc.MasterCHP.FSizeCs = 11.0;
    }
    TKDNParaStyle *style = doc.Styles.AddPara(u"Body");
    if (c.StyleSizeCs > 0) style->FCHPX->SetSizeCs(c.StyleSizeCs);
    TKDNPAPX papx(&doc.MasterPAP);
    papx.SetStyle(style);
    auto runs = doc.NewRuns();
    TKDNCharRun *r = runs->Add();
    r->SetText(c.Text);
    TKDNCHPX *x = r->AddCHPX();
    x->SetSize(16.0);
    x->SetBold(true);
    x->SetItalicCs(true);
    if (c.RunSizeCs > 0) x->SetSizeCs(c.RunSizeCs);
    if (c.Rtl) x->SetRTL(true);
    if (c.Script != kdcssNone) x->SetSubSuperscript(c.Script);
    TKDNFontDataDoc font;
    r->SetupFontData(&font, &papx);
    EXPECT_DOUBLE_EQ(font.FSize, c.WantSize);
    EXPECT_EQ(font.FBold, c.WantBold);
    EXPECT_EQ(font.FItalic, c.WantItalic);
  }
}

TEST(RenderFont, FullRecordWithSuperscriptIsNotReduced) {
  TKDNCHP chp;
  chp.FSize = 10.0;
  chp.FSubSuperscript = kdcssSuperscript;
  TKDNFontDataDoc font;
  font.Apply(&chp);
  EXPECT_DOUBLE_EQ(font.FSize, 10.0);
  EXPECT_DOUBLE_EQ(font.FSubSuperOffs, 0.0);
  EXPECT_EQ(font.FSubSuperscript, kdcssSuperscript);
}

TEST(RenderFont, ParagraphStyleColourSurvivesRunProperties) {
  ModelTestDoc doc;
  TKDNParaStyle *heading = doc.Styles.AddPara(u"Heading 1");
  heading->FCHPX->SetColor(0x0000FF);
  heading->FCHPX->SetSize(16.0);
  TKDNPAPX papx(&doc.MasterPAP);
  papx.SetStyle(heading);
  auto runs = doc.NewRuns();
  TKDNCharRun *plain = runs->Add();
  TKDNCharRun *bold = runs->Add();
  bold->AddCHPX()->SetBold(true);
  TKDNCharRun *red = runs->Add();
  red->AddCHPX()->SetColor(0xFF0000);

  TKDNFontDataDoc font;
  plain->SetupFontData(&font, &papx);
  EXPECT_EQ(font.FColor, 0x0000FFu);
  EXPECT_DOUBLE_EQ(font.FSize, 16.0);
  bold->SetupFontData(&font, &papx);
  EXPECT_EQ(font.FColor, 0x0000FFu);
  EXPECT_TRUE(font.FBold);
  red->SetupFontData(&font, &papx);
  EXPECT_EQ(font.FColor, 0xFF0000u);
}

TEST(RenderFont, CharacterStyleChainRootFirst) {
  ModelTestDoc doc;
  TKDNCharStyle *base = doc.Styles.AddChar(u"Base");
  base->FCHPX->SetFontName(u"Courier New");
  base->FCHPX->SetItalic(true);
  TKDNCharStyle *derived = doc.Styles.AddChar(u"Derived");
  derived->FBasedOn = base;
  derived->FCHPX->SetItalic(false);
  derived->FCHPX->SetHighlightColor(ahcYellow);
  TKDNFontDataDoc font;
  font.Apply(static_cast<TKDNStyle *>(derived));
  EXPECT_EQ(font.FName, u"Courier New");
  EXPECT_FALSE(font.FItalic);
  EXPECT_EQ(font.FHighlightColor, KDNHighlighColorVals[ahcYellow]);
}

TEST(RenderFont, StyleLoopEnds) {
  ModelTestDoc doc;
  TKDNCharStyle *a = doc.Styles.AddChar(u"A");
  TKDNCharStyle *b = doc.Styles.AddChar(u"B");
  a->FBasedOn = b;
  b->FBasedOn = a;
  a->FCHPX->SetBold(true);
  TKDNFontDataDoc font;
  font.Apply(static_cast<TKDNStyle *>(a));
  EXPECT_TRUE(font.FBold);
  TKDNParaData para;
  TKDNParaStyle *p = doc.Styles.AddPara(u"P");
  p->FBasedOn = p;
  p->FPAPX->SetIndentLeft(12.0);
  para.Apply(static_cast<TKDNStyle *>(p));
  EXPECT_DOUBLE_EQ(para.FIndentLeft, 12.0);
}

TEST(RenderFont, ClearAssignAndVisibleColour) {
  TKDNFontData a;
  EXPECT_EQ(a.FName, u"Times New Roman");
  EXPECT_DOUBLE_EQ(a.FSize, 12.0);
  EXPECT_EQ(a.FHighlightColor, KDN_NO_COLOR);
  a.FColor = KDN_NO_COLOR;
  EXPECT_EQ(a.GetVisibleColor(), 0u);
  a.FColor = 0x123456;
  EXPECT_EQ(a.VisibleColor(), 0x123456u);

  TKDNRevisionData revA;
  TKDNRevisionData revB;
  TKDNDocPropBorder border;
  a.FRevision = &revA;
  a.FBorder = &border;
  a.FName = u"Arial";
  a.FFillColor = 0x00FF00;
  TKDNFontData b;
  b.FRevision = &revB;
  b.Assign(&a);
  EXPECT_EQ(b.FName, u"Arial");
  EXPECT_EQ(b.FFillColor, 0x00FF00u);
  EXPECT_EQ(b.FBorder, &border);
  EXPECT_EQ(b.FRevision, &revB);
}

// Small capitals: the lower-case letters as capitals at the smaller size, the rest (capitals
// among them) at the full size; all capitals win over small capitals.
TEST(RenderFont, SmallCapitalsShowOnlyTheLowerCaseLettersSmaller) {
  struct Case {
    String Text;
    std::vector<std::pair<String, bool>> Parts;
  } cases[] = {
      {u"Small", {{u"S", false}, {u"MALL", true}}},
      {u"ABC def", {{u"ABC ", false}, {u"DEF", true}}},
      {u"stra\u00DFe 2", {{u"STRASSE", true}, {u" 2", false}}},
      {u"\u0394\u03B5\u03BB\u03C4\u03B1", {{u"\u0394", false}, {u"\u0395\u039B\u03A4\u0391", true}}},
      {u"x\U0001F600y", {{u"X", true}, {u"\U0001F600", false}, {u"Y", true}}},
      {u"", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Text));
    std::vector<std::pair<String, bool>> parts;
    for (const TKDNCapsPart &p : KDNSmallCapsParts(c.Text)) parts.emplace_back(p.Text, p.Small);
    EXPECT_EQ(parts, c.Parts);
  }
  TKDNFontData font;
  font.FSmallCaps = true;
  EXPECT_EQ(font.ShownText(u"Small"), u"Small");
  EXPECT_TRUE(font.ShowsSmallCaps());
  font.FAllCaps = true;
  EXPECT_EQ(font.ShownText(u"Small"), u"SMALL");
  EXPECT_FALSE(font.ShowsSmallCaps());
}

TEST(RenderFont, LineNumberFont) {
  TKDNFontData *f = G_FontDataLineNum();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->FName, u"Helvetica");
  EXPECT_DOUBLE_EQ(f->FSize, 8.0);
  EXPECT_EQ(f, G_FontDataLineNum());
}

TEST(ParaData, ResetApplyAndColours) {
  ModelTestDoc doc;
  TKDNParaData data;
  data.Reset(&doc.MasterPAP);
  EXPECT_DOUBLE_EQ(data.FSpaceAfter, doc.MasterPAP.FSpaceAfter);
  EXPECT_EQ(data.FColor, KDN_NO_COLOR);
  EXPECT_EQ(data.GetVisibleColor(), 0xFFFFFFu);

  TKDNParaStyle *style = doc.Styles.AddPara(u"Quote");
  style->FPAPX->SetIndentLeft(36.0);
  style->FPAPX->SetAlignment(kdptaCenter);
  TKDNPAPX papx(&doc.MasterPAP);
  papx.SetStyle(style);
  papx.SetIndentRight(18.0);
  TKDNDocPropBorder *left = papx.AddBorderLeft();
  left->FWidth = 1.5;
  left->SetSpace(4.0);
  data.Apply(&papx);
  EXPECT_DOUBLE_EQ(data.FIndentLeft, 36.0);
  EXPECT_DOUBLE_EQ(data.FIndentRight, 18.0);
  EXPECT_EQ(data.FAlignment, kdptaCenter);
  // No colour becomes white once a list was applied.
  EXPECT_EQ(data.FColor, 0xFFFFFFu);
  EXPECT_TRUE(data.HasBorders());
  EXPECT_EQ(data.FBorders->FLeft, left);
  EXPECT_DOUBLE_EQ(data.MargLeft(), 5.5);
  EXPECT_DOUBLE_EQ(data.MargRight(), 0.0);
  EXPECT_DOUBLE_EQ(data.MargHoriz(), 5.5);

  data.Reset(&doc.MasterPAP);
  EXPECT_FALSE(data.HasBorders());
}

TEST(RootData, CreateHoldsTheStoresAndOwnsOnlyThePendingFormats) {
  ModelTestDoc doc;
  EXPECT_EQ(doc.Root.FMasterCHP, &doc.MasterCHP);
  EXPECT_EQ(doc.Root.FHyperlinks, &doc.Hyperlinks);
  EXPECT_EQ(doc.Root.FBookmarks, &doc.Bookmarks);
  EXPECT_EQ(doc.Root.FStyles, &doc.Styles);
  ASSERT_NE(doc.Root.FTempCHPX, nullptr);
  EXPECT_EQ(doc.Root.FTempCHPX->FCHP, &doc.MasterCHP);
  EXPECT_EQ(doc.Root.FTempCHPX->Count(), 0);
  ASSERT_NE(doc.Root.FTempPAPX, nullptr);
  EXPECT_EQ(doc.Root.FTempPAPX->FPAP, &doc.MasterPAP);
  EXPECT_TRUE(doc.Root.FInheritCHPX);
  EXPECT_EQ(doc.Root.FPPIX, 0);
}

TEST(RootData, NewRunListsTakeTheDeleteHandler) {
  ModelTestDoc doc;
  int calls = 0;
  doc.Root.FDeleteCREvent = [&calls](TObject *) { ++calls; };
  auto runs = doc.NewRuns();
  runs->AddLinked(nullptr, nullptr, acrltBookmark);
  runs->Add()->SetText(u"a");
  runs->Delete(1);
  EXPECT_EQ(calls, 0);
  runs->Delete(0);
  EXPECT_EQ(calls, 1);
}

// Whether a text is set in the complex-script values, read in one pass without a copy: letters of
// a complex script anywhere (past the first characters, after a long plain stretch, as a pair of
// surrogates) count; plain letters, pictographs and broken surrogates do not.
TEST(RenderFont, ComplexScriptIsFoundAnywhereInTheText) {
  const String plain(5003, u'a');
  struct Case {
    const char *Name;
    String Text;
    bool Want;
  } cases[] = {
      {"empty", u"", false},
      {"Latin", u"Price 250", false},
      {"a long Latin text", plain, false},
      {"Hebrew first", u"\u05D0" + plain, true},
      {"Hebrew after a long Latin text", plain + u"\u05D0", true},
      {"Arabic in the middle, at an odd place", plain.substr(0, 2001) + u"\u0627" + plain.substr(0, 7), true},
      {"Greek, Cyrillic, Armenian", u"\u03B1\u0431\u0561 \u00E9\u0101", false},
      {"Chinese and Korean", u"\u4E2D\u6587 \uD55C\uAE00", false},
      {"a pictograph (a pair of surrogates)", plain + u"\U0001F600", false},
      {"Adlam (a pair of surrogates, right to left)", plain + u"\U0001E900", true},
      {"a broken surrogate before Latin",
       u"\xD83D"
       u"abc",
       false},
      {"Devanagari", u"\u0928\u092E\u0938\u094D\u0924\u0947", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    TKDNFontDataDoc font;
    EXPECT_EQ(font.ComplexScript(c.Text), c.Want);
  }
  TKDNCHP rtl;
  rtl.FRTL = true;
  TKDNFontDataDoc font;
  font.Apply(&rtl);
  EXPECT_TRUE(font.ComplexScript(u"abc")) << "a right-to-left run whatever its letters";
}

// Complex-script values that are the plain ones again (or none) leave a complex run as it is,
// sub- and superscript reduction included; values that differ are taken.
TEST(RenderFont, ComplexValuesEqualToThePlainOnesChangeNothing) {
  struct Case {
    const char *Name;
    double SizeCs;  // 0: none given
    bool BoldCs;
    TKDNChpSubSuperscript Script;
    double WantSize, WantOffs;
    bool WantBold;
  } cases[] = {
      {"the plain size and bold again", 10, true, kdcssNone, 10, 0, true},
      {"the plain size again, subscript", 10, true, kdcssSubscript, 8, 2, true},
      {"the plain size again, superscript", 10, true, kdcssSuperscript, 8, -3, true},
      {"no size, not bold", 0, false, kdcssNone, 10, 0, false},
      {"a size of its own, subscript", 20, true, kdcssSubscript, 16, 4, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    ModelTestDoc doc;
    doc.MasterCHP.FSize = 10.0;
    auto runs = doc.NewRuns();
    TKDNCharRun *r = runs->Add();
    r->SetText(u"\u05E9\u05DC\u05D5\u05DD");
    TKDNCHPX *x = r->AddCHPX();
    x->SetBold(true);
    x->SetBoldCs(c.BoldCs);
    if (c.SizeCs > 0) x->SetSizeCs(c.SizeCs);
    if (c.Script != kdcssNone) x->SetSubSuperscript(c.Script);
    TKDNFontDataDoc font;
    r->SetupFontData(&font, nullptr);
    EXPECT_DOUBLE_EQ(font.FSize, c.WantSize);
    EXPECT_DOUBLE_EQ(font.FSubSuperOffs, c.WantOffs);
    EXPECT_EQ(font.FBold, c.WantBold);
  }
}

// The render font and the paragraph measures along a chain of styles: the nearest style that sets
// a value gives it, also where the chain comes back on itself (applied once, not to the depth
// limit), and a chain is followed 64 styles deep, no further.
TEST(RenderFont, StyleChainsInCirclesAndPastTheDepth) {
  struct Case {
    const char *Name;
    int Styles;   // S0 (applied) based on S1 ... on S(n-1)
    int LoopTo;   // S(n-1) based on this one (-1: on none)
    int SizeAt;   // the style that sets 20 pt and centres (-1: none)
    int OtherAt;  // a style farther along that sets 30 pt and right alignment (-1: none)
    double WantSize;
    TKDNPapTextAlign WantAlign;
  } cases[] = {
      {"based on itself", 1, 0, 0, -1, 20, kdptaCenter},
      {"two in a circle, the nearer sets it", 2, 0, 0, 1, 20, kdptaCenter},
      {"two in a circle, the farther sets it", 2, 0, -1, 1, 30, kdptaRight},
      {"a tail of two into a circle of three", 5, 2, 3, 4, 20, kdptaCenter},
      {"a circle of three, the last sets it", 5, 2, -1, 4, 30, kdptaRight},
      {"64 styles: the last is applied", 70, -1, -1, 63, 30, kdptaRight},
      {"70 styles: the 65th is past the depth", 70, -1, -1, 64, 12, kdptaLeft},
      {"70 styles in a circle: the 65th is past the depth", 70, 0, -1, 64, 12, kdptaLeft},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    ModelTestDoc doc;
    doc.MasterCHP.FSize = 12.0;
    std::vector<TKDNParaStyle *> chain;
    for (int i = 0; i < c.Styles; ++i) chain.push_back(doc.Styles.AddPara(u"S" + IntToStr(i)));
    for (int i = 0; i + 1 < c.Styles; ++i) chain[i]->FBasedOn = chain[i + 1];
    if (c.LoopTo >= 0) chain.back()->FBasedOn = chain[c.LoopTo];
    if (c.SizeAt >= 0) {
      chain[c.SizeAt]->FCHPX->SetSize(20.0);
      chain[c.SizeAt]->FPAPX->SetAlignment(kdptaCenter);
    }
    if (c.OtherAt >= 0) {
      chain[c.OtherAt]->FCHPX->SetSize(30.0);
      chain[c.OtherAt]->FPAPX->SetAlignment(kdptaRight);
    }
    TKDNFontDataDoc font;
    font.Apply(&doc.MasterCHP);
    font.Apply(chain[0]);
    EXPECT_DOUBLE_EQ(font.FSize, c.WantSize);
    TKDNParaData para;
    para.Reset(&doc.MasterPAP);
    para.Apply(chain[0]);
    EXPECT_EQ(para.FAlignment, c.WantAlign);
  }
}
