// Character properties: master defaults, fall-backs, styled getters, formatting codes, the stack.
#include <gtest/gtest.h>

#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "rtl/StringList.h"
#include "rtl/Unicode.h"

using namespace kdn;

TEST(CHP, NewMasterHoldsTheDocumentDefaults) {
  TKDNCHP c;
  EXPECT_EQ(c.FFontName, u"Arial");
  EXPECT_EQ(c.FSize, 10.0);
  EXPECT_EQ(c.FColor, 0u);
  EXPECT_EQ(c.FFillColor, 0xFF000000u);
  EXPECT_EQ(c.FHighlightColor, ahcNone);
  EXPECT_EQ(c.FUnderline, kdcuNone);
  ASSERT_NE(c.FCHPX, nullptr);
  // The master comes with a property list of its own that points back to it, so the list has a
  // master to fall back on from the start.
  EXPECT_EQ(c.FCHPX->FCHP, &c);
  EXPECT_EQ(c.FCHPX->Count(), 0);
}

TEST(CHP, ClearKeepsHyperlinkColoursAndSecondaryFonts) {
  TKDNCHP c;
  c.FColorHLinkHoover = 0x10;
  c.FEastAsia = u"SimSun";
  c.FAscii = u"A";
  c.FhAnsi = u"H";
  c.FBold = true;
  c.F_HasDefaultFont = true;
  c.FCreateCHPXEvent = [](TKDNCHPX *) {};
  // Clear is no return to the state of a new object. The hyperlink colour and the three secondary
  // fonts survive, while the bold switch, the default-font mark and the creation event are reset.
  c.Clear();
  EXPECT_EQ(c.FColorHLinkHoover, 0x10u);
  EXPECT_EQ(c.FEastAsia, u"SimSun");
  EXPECT_EQ(c.FAscii, u"A");
  EXPECT_EQ(c.FhAnsi, u"H");
  EXPECT_FALSE(c.FBold);
  EXPECT_FALSE(c.F_HasDefaultFont);
  EXPECT_FALSE(c.FCreateCHPXEvent);
}

TEST(CHP, AssignLeavesFillHighlightAndEvent) {
  TKDNCHP a, b;
  a.FBold = true;
  a.FFontName = u"Tahoma";
  a.FFillColor = 0x123456;
  a.FHighlightColor = ahcRed;
  a.FEastAsia = u"E";
  b.F_HasDefaultFont = true;
  // Assign is not a full copy: b takes the bold switch and the font names but keeps its own fill
  // and highlight. Code that needs those two must copy them separately.
  b.Assign(&a);
  EXPECT_TRUE(b.FBold);
  EXPECT_EQ(b.FFontName, u"Tahoma");
  EXPECT_EQ(b.FEastAsia, u"E");
  EXPECT_EQ(b.FFillColor, 0xFF000000u);
  EXPECT_EQ(b.FHighlightColor, ahcNone);
  EXPECT_FALSE(b.F_HasDefaultFont);
}

TEST(CHP, MergeTakesOnlyTheMasterProperties) {
  TKDNCHP m;
  TKDNCHPX l(&m);
  // The list falls back to the very master it is merged into, so after the merge an empty list on
  // this master sees the new values too.
  l.SetBold(true);
  l.SetRTL(true);
  l.SetMisspelled(true);
  l.SetColor(0x0000FF);
  l.SetUnderline(kdcuDouble);
  l.SetSize(14);
  l.SetFontName(u"Calibri");
  l.SetEastAsia(u"MS Mincho");
  l.SetAscii(u"Ascii font");
  l.SethAnsi(u"hAnsi font");
  l.AddBorder();
  // Merge carries list entries into the master's fields. Misspelled has no field to go to, and the
  // ascii and hAnsi fonts are left out although the master has fields for them.
  m.Merge(&l);
  EXPECT_TRUE(m.FBold);
  EXPECT_TRUE(m.FRTL);
  EXPECT_EQ(m.FColor, 0x0000FFu);
  EXPECT_EQ(m.FUnderline, kdcuDouble);
  EXPECT_EQ(m.FSize, 14.0);
  EXPECT_EQ(m.FFontName, u"Calibri");
  EXPECT_EQ(m.FEastAsia, u"MS Mincho");
  EXPECT_EQ(m.FAscii, u"") << "Ascii is not taken";
  EXPECT_EQ(m.FhAnsi, u"");
}

TEST(CHPX, EmptyListAnswersFromTheMaster) {
  TKDNCHP m;
  m.FBold = m.FItalic = m.FStrikeTrough = m.FHidden = m.FShadow = m.FOutline = true;
  m.FEmboss = m.FEngrave = m.FSmallCaps = m.FAllCaps = m.FRTL = true;
  m.FColor = 1;
  m.FFillColor = 2;
  m.FHighlightColor = ahcBlue;
  m.FUnderline = kdcuWave;
  m.FUnderlineColor = 3;
  m.FSubSuperscript = kdcssSuperscript;
  m.FColorHLinkHoover = 4;
  m.FColorHLinkVisited = 5;
  m.FSize = 9;
  m.FFontName = u"Main";
  m.FEastAsia = u"EastAsianOwn";
  m.FAscii = u"Asc";
  m.FhAnsi = u"HAnsi";
  // Nothing is set in this list, so the getters below show the fall-back alone. The distinct
  // numbers 1 to 5 for the colours reveal a getter that reads the wrong master field.
  TKDNCHPX l(&m);
  EXPECT_TRUE(l.GetBold() && l.GetItalic() && l.GetStrikeThrough() && l.GetHidden() && l.GetShadow());
  EXPECT_TRUE(l.GetOutline() && l.GetEmboss() && l.GetEngrave() && l.GetSmallCaps() && l.GetAllCaps() && l.GetRTL());
  EXPECT_FALSE(l.GetMisspelled()) << "the master has no such field";
  EXPECT_EQ(l.GetColor(), 1u);
  EXPECT_EQ(l.GetFillColor(), 2u);
  EXPECT_EQ(l.GetHighlightColor(), ahcBlue);
  EXPECT_EQ(l.GetUnderline(), kdcuWave);
  EXPECT_EQ(l.GetUnderlineColor(), 3u);
  EXPECT_EQ(l.GetSubSuperscript(), kdcssSuperscript);
  EXPECT_EQ(l.GetColorHLinkHoover(), 4u);
  EXPECT_EQ(l.GetColorHLinkVisited(), 5u);
  EXPECT_EQ(l.GetSize(), 9.0);
  EXPECT_EQ(l.GetFontName(), u"Main");
  EXPECT_EQ(l.GetEastAsia(), u"Main") << "the master's main font, not its East Asian one";
  EXPECT_EQ(l.GetAscii(), u"Asc");
  EXPECT_EQ(l.GethAnsi(), u"HAnsi");
  // Style, border and revision have no counterpart in the master, so their absence is answered
  // with null. Callers must check before they use the result.
  EXPECT_EQ(l.GetStyle(), nullptr);
  EXPECT_EQ(l.GetBorder(), nullptr);
  EXPECT_EQ(l.GetRevision(), nullptr);
  // The typed readers do not convert: asking for the size as an integer gives 0, though as a float
  // it is 9. The caller has to pick the reader that fits the id.
  EXPECT_EQ(l.GetChpxAsInteger(kdciUnderlineColor), 3);
  EXPECT_EQ(l.GetChpxAsInteger(kdciSize), 0);
  EXPECT_EQ(l.GetChpxAsFloat(kdciSize), 9.0);
  EXPECT_EQ(l.GetChpxAsString(kdciFontName), u"Main");
  // Unlike GetAscii, which answered "Asc" above, the generic string reader gives an empty string
  // for the ascii font here.
  EXPECT_EQ(l.GetChpxAsString(kdciAscii), u"");
  EXPECT_TRUE(l.GetChpxAsBoolean(kdciRTL));
  EXPECT_FALSE(l.GetChpxAsBoolean(kdciColor));
}

TEST(CHPX, SettersStoreEvenTheMasterValue) {
  TKDNCHP m;
  TKDNCHPX l(&m);
  // These values equal the master's defaults and are stored all the same. Dropping them as
  // redundant would lose the difference between a run that says "not bold" and one that says
  // nothing.
  l.SetBold(false);
  l.SetSize(10.0);
  l.SetFontName(u"Arial");
  EXPECT_TRUE(l.Assigned(kdciBold));
  EXPECT_TRUE(l.Assigned(kdciSize));
  EXPECT_TRUE(l.Assigned(kdciFontName));
  l.SetChpxAsBoolean(kdciShadow, true);
  l.SetChpxAsBoolean(kdciColor, true);  // not a Boolean id: nothing
  EXPECT_TRUE(l.GetShadow());
  EXPECT_FALSE(l.Assigned(kdciColor));
}

TEST(CHPX, FontNamesConsultTheCharacterStyleOneLevel) {
  TKDNStyles sheet;
  TKDNCharStyle *base = sheet.AddChar(u"Base");
  base->FCHPX->SetFontName(u"BaseFont");
  base->FCHPX->SetAscii(u"BaseAscii");
  TKDNCharStyle *st = sheet.AddChar(u"Derived");
  st->FBasedOn = base;
  TKDNCHPX l(sheet.FMasterCHP.get());
  l.SetStyle(st);
  // The lookup goes from the list's own entry to the attached style's list and then to the master.
  // Derived has no font yet, so the answer is Arial and BaseFont is passed over.
  EXPECT_EQ(l.GetFontName(), u"Arial") << "no BasedOn walk";
  st->FCHPX->SetFontName(u"StyleFont");
  st->FCHPX->SetEastAsia(u"StyleEA");
  EXPECT_EQ(l.GetFontName(), u"StyleFont");
  EXPECT_EQ(l.GetEastAsia(), u"StyleEA");
  EXPECT_EQ(l.GetAscii(), u"") << "ascii never looks at the style";
  l.SetFontName(u"Own");
  EXPECT_EQ(l.GetFontName(), u"Own");
}

TEST(CHPX, SetStyleShowsTheStyleAndNilRemoves) {
  TKDNStyles sheet;
  TKDNCharStyle *st = sheet.AddChar(u"Quote");
  st->FHidden = true;
  TKDNCHPX l(sheet.FMasterCHP.get());
  // Attaching a style has a side effect on the style itself: its FHidden is switched off, so the
  // change is seen by whoever else uses that style.
  l.SetStyle(st);
  EXPECT_FALSE(st->FHidden);
  EXPECT_EQ(l.GetStyle(), st);
  // Null removes the entry instead of storing a null style, so Assigned answers false afterwards.
  l.SetStyle(nullptr);
  EXPECT_FALSE(l.Assigned(kdciStyle));
}

TEST(CHPX, StyledGettersWalkBasedOn) {
  TKDNStyles sheet;
  TKDNCharStyle *a = sheet.AddChar(u"A");
  TKDNCharStyle *b = sheet.AddChar(u"B");
  TKDNCharStyle *c = sheet.AddChar(u"C");
  c->FBasedOn = b;
  b->FBasedOn = a;
  b->FCHPX->SetColor(0x0000FF);
  a->FCHPX->SetUnderline(kdcuDotted);
  a->FCHPX->SetUnderlineColor(0x00FF00);
  TKDNCHPX l(sheet.FMasterCHP.get());
  l.SetStyle(c);
  // C has no entries, so the walk goes on: the colour is found at B, the underline and its colour
  // at A. Each property is searched for separately, so one answer can come from B and the next
  // from A.
  EXPECT_EQ(l.GetStyledColor(), 0x0000FFu);
  EXPECT_EQ(l.GetStyledUnderline(), kdcuDotted);
  EXPECT_EQ(l.GetStyledUnderlineColor(), 0x00FF00u);
  l.SetColor(0xFF0000);
  EXPECT_EQ(l.GetStyledColor(), 0xFF0000u) << "own colour wins";
  l.SetStyle(nullptr);
  l.SetColor(0);
  EXPECT_EQ(l.GetStyledColor(), 0u);
}

TEST(CHPX, StyledGettersSurviveAStyleCircle) {
  TKDNStyles sheet;
  TKDNCharStyle *a = sheet.AddChar(u"A");
  TKDNCharStyle *b = sheet.AddChar(u"B");
  a->FBasedOn = b;
  b->FBasedOn = a;  // files can say this
  TKDNCHPX l(sheet.FMasterCHP.get());
  l.SetStyle(a);
  // Neither style sets a colour or an underline, so the walk must notice that it has come round
  // and end. The answers are then the master's 0 and kdcuNone; without such a stop the lookup
  // would run forever.
  EXPECT_EQ(l.GetStyledColor(), 0u);
  EXPECT_EQ(l.GetStyledUnderline(), kdcuNone);
}

TEST(CHPX, TextTransformFollowsCapsFromListOrMaster) {
  TKDNCHP m;
  TKDNCHPX l(&m);
  EXPECT_FALSE(l.FTextTransform);
  // FTextTransform is a stored flag, not a getter, so the caps setters and Clear have to keep it
  // in step with the list.
  l.SetSmallCaps(true);
  EXPECT_TRUE(l.FTextTransform);
  l.SetSmallCaps(false);
  EXPECT_FALSE(l.FTextTransform);
  l.SetAllCaps(true);
  l.Clear();
  EXPECT_FALSE(l.FTextTransform) << "recomputed on the emptied list";
  // With no caps entry in the list the flag follows the master, and the Clear below makes the list
  // work it out again.
  m.FAllCaps = true;
  l.Clear();
  EXPECT_TRUE(l.FTextTransform);
}

TEST(CHPX, ColoursInPlatformOrder) {
  TKDNCHP m;
  TKDNCHPX l(&m);
  l.SetTColor(0x0000FF);  // red in $BBGGRR
  EXPECT_EQ(l.GetColor(), 0xFF0000u);
  EXPECT_EQ(l.GetTColor(), 0x0000FFu);
  // The fill goes through the same swap of the outer bytes: 0x563412 becomes 0x123456, with the
  // middle byte 0x34 unmoved.
  l.SetFillTColor(0x563412);
  EXPECT_EQ(l.GetFillColor(), 0x123456u);
  l.ColorRGB(1, 2, 3);
  EXPECT_EQ(l.GetColor(), 0x010203u);
  m.SetTColor(0x00FF00);
  EXPECT_EQ(m.FColor, 0x00FF00u);
}

TEST(CHPX, AddBorderMakesOneSingleLineAndAddRevisionReplaces) {
  TKDNCHP m;
  TKDNCHPX l(&m);
  TKDNDocPropBorder *b = l.AddBorder();
  // A width of 0 is only the starting value: the caller sets the measurements on the returned
  // object. A second call gives back the same border, so those measurements are not lost.
  EXPECT_EQ(b->FStyle, stbSingle);
  EXPECT_EQ(b->FWidth, 0.0);
  EXPECT_EQ(l.AddBorder(), b);
  auto r1 = std::make_unique<TKDNRevisionDataCHPX>();
  r1->FId = 1;
  // The list takes over the revision by unique_ptr, so r1 is empty after the move. A list holds
  // one revision, and the second one takes the first one's place.
  l.AddRevision(std::move(r1));
  auto r2 = std::make_unique<TKDNRevisionDataCHPX>();
  r2->FId = 2;
  l.AddRevision(std::move(r2));
  EXPECT_EQ(l.GetRevision()->FId, 2);
  l.RemoveRevision();
  EXPECT_EQ(l.GetRevision(), nullptr);
}

TEST(CHPX, CreateEventSeesEveryNewList) {
  TKDNCHP m;
  std::vector<TKDNCHPX *> seen;
  // The event is called while a list is being constructed. The master's own list is missing from
  // the result because it was made before the event was set.
  m.FCreateCHPXEvent = [&](TKDNCHPX *s) { seen.push_back(s); };
  TKDNCHPX a(&m);
  TKDNCHPX b(&m);
  EXPECT_EQ(seen, (std::vector<TKDNCHPX *>{&a, &b}));
}

TEST(CHPX, AssignFmtTextAppliesLeadingCodes) {
  // AssignFmtText applies the codes at the start of the text and returns what follows them.
  // Capitals switch on and small letters off, the last one winning as in \B\b. An unknown code
  // such as \Q is skipped, and a backslash later in the text is left as it is.
  struct Case {
    String text;
    String rest;
    int bold;  // -1 untouched
    // The size takes up to two characters and is never below 1: "12" gives 12, "00" gives 1 and
    // "-5" gives 1.
    double size;
    // A colour takes six characters. With fewer left, as in \C12, the rest of the text is used up
    // and the colour stays 0.
    uint32_t color;
    // The font name stands in double quotes. Without the closing quote the rest is used up and no
    // font is set.
    String font;
  } cases[] = {
      {u"\\B\\s12Word", u"Word", 1, 12, 0, u""},
      {u"\\s00x", u"x", -1, 1, 0, u""},
      {u"\\s7", u"", -1, 7, 0, u""},  // only one character left: that one
      {u"\\sab", u"", -1, 10, 0, u""},
      {u"\\s-5", u"", -1, 1, 0, u""},
      {u"\\C0000FFtext", u"text", -1, -1, 0x0000FF, u""},
      {u"\\CZZZZZZt", u"t", -1, -1, 0, u""},
      {u"\\C12", u"", -1, -1, 0, u""},
      {u"plain \\B", u"plain \\B", -1, -1, 0, u""},
      {u"\\Bx", u"x", 1, -1, 0, u""},
      {u"\\B\\b", u"", 0, -1, 0, u""},
      {u"\\F\"Courier New\"rest", u"rest", -1, -1, 0, u"Courier New"},
      {u"\\F\"Unclosed", u"", -1, -1, 0, u""},
      {u"\\Q\\Bz", u"z", 1, -1, 0, u""},
      {u"\\", u"", -1, -1, 0, u""},
  };
  for (const Case &k : cases) {
    // A fresh master and list for each case, or entries left by an earlier one would spoil the
    // checks for untouched properties.
    TKDNCHP m;
    TKDNCHPX l(&m);
    EXPECT_EQ(l.AssignFmtText(k.text), k.rest);
    // "Untouched" is tested with Assigned, because the getter would answer from the master and
    // hide whether an entry was stored.
    if (k.bold < 0)
      EXPECT_FALSE(l.Assigned(kdciBold));
    else
      EXPECT_EQ(l.GetBold(), k.bold == 1);
    if (k.size < 0)
      EXPECT_FALSE(l.Assigned(kdciSize));
    else
      EXPECT_EQ(l.GetSize(), k.size);
    EXPECT_EQ(l.GetColor(), k.color);
    if (k.font.empty())
      EXPECT_FALSE(l.Assigned(kdciFontName));
    else
      EXPECT_EQ(l.GetFontName(), k.font);
  }
  TKDNCHP m;
  TKDNCHPX l(&m);
  l.AssignFmtText(u"\\I\\U\\i\\u");
  EXPECT_FALSE(l.GetItalic());
  EXPECT_EQ(l.GetUnderline(), kdcuNone);
  // Switching off stores kdcuNone as an entry of its own rather than removing the underline, so it
  // can override an underline from the master.
  EXPECT_TRUE(l.Assigned(kdciUnderline));
}

TEST(CHPX, DebugListLabels) {
  TKDNStyles sheet;
  TKDNCHPX l(sheet.FMasterCHP.get());
  l.SetItalic(false);
  l.SetMisspelled(true);
  l.SetUnderline(kdcuDashLong);
  l.SetColorHLinkHoover(255);
  l.SetStyle(sheet.AddChar(u"Emph"));
  l.AddBorder()->SetVals(0.5, 0xFF, stbDouble, 1);
  l.SetEastAsia(u"EA");
  TStringList out;
  l.GetDebugList(out, u"> ");
  // Only stored entries are printed, with an explicit False among them. Misspelled is set above
  // but gets no line. The border brings its own block, whose values are indented two spaces deeper
  // than its heading.
  std::vector<String> expected = {u"> Italic: False",     u"> Underline: DashLong", u"> Hyperlink hoover color: 255",
                                  u"> Style: Emph",       u"> *** Border ***",      u">   Width: 0.5",
                                  u">   Color: 000000FF", u">   Style: Double",     u">   Space: 1.0",
                                  u"> EastAsia: EA"};
  ASSERT_EQ(out.Count(), static_cast<int>(expected.size()));
  for (int i = 0; i < out.Count(); ++i) EXPECT_EQ(out[i], expected[static_cast<size_t>(i)]) << i;
}

// The double strike is a switch appended after the others: set and read like them, its master
// value merged and inherited, labelled in the debug list, and carried into the font the devices use.
TEST(CHPX, DoubleStrikeIsASwitchOfItsOwn) {
  TKDNCHP m;
  TKDNCHPX l(&m);
  EXPECT_FALSE(l.GetDoubleStrike());
  l.SetChpxAsBoolean(kdciDoubleStrike, true);
  EXPECT_TRUE(l.Assigned(kdciDoubleStrike));
  EXPECT_TRUE(l.GetDoubleStrike());
  EXPECT_TRUE(l.GetChpxAsBoolean(kdciDoubleStrike));
  EXPECT_FALSE(l.GetStrikeThrough()) << "the single strike is another switch";
  TStringList out;
  l.GetDebugList(out, u"");
  ASSERT_EQ(out.Count(), 1);
  EXPECT_EQ(out[0], u"DoubleStrike: True");
  // The merge must carry the switch, or the empty list below would still answer false.
  m.Merge(&l);
  EXPECT_TRUE(m.FDoubleStrike);
  TKDNCHPX empty(&m);
  EXPECT_TRUE(empty.GetDoubleStrike()) << "an empty list answers from the master";
  TKDNCHP copy;
  copy.Assign(&m);
  EXPECT_TRUE(copy.FDoubleStrike);
  // The master now holds true, so this off tests that the list's own entry is asked first.
  l.SetDoubleStrike(false);
  EXPECT_FALSE(l.GetDoubleStrike());

  TKDNFontDataDoc font;
  font.Apply(&m);
  EXPECT_TRUE(font.FDoubleStrike);
  EXPECT_FALSE(font.FStrikeOut);
  // Applied on top of the master's values: first the document's defaults, then the run's entries,
  // which overwrite them. The other order would let the defaults win.
  font.Apply(&l);
  EXPECT_FALSE(font.FDoubleStrike) << "the run's own off wins over the master";
  TKDNFontData assigned;
  font.FDoubleStrike = true;
  assigned.Assign(&font);
  EXPECT_TRUE(assigned.FDoubleStrike);
  assigned.Clear();
  EXPECT_FALSE(assigned.FDoubleStrike);
}

// The raised or lowered position is a length appended after the others: held as points, answered
// from the master when absent, merged, labelled in the debug list, and carried into the font the
// devices use as a baseline shift on top of a sub- or superscript's.
TEST(CHPX, PositionIsALengthOfItsOwn) {
  TKDNCHP m;
  TKDNCHPX l(&m);
  EXPECT_EQ(l.GetPosition(), 0.0);
  l.SetPosition(3.0);
  EXPECT_TRUE(l.Assigned(kdciPosition));
  EXPECT_EQ(l.GetChpxAsFloat(kdciPosition), 3.0);
  EXPECT_EQ(l.GetSize(), 10.0) << "the size is another length";
  TStringList out;
  l.GetDebugList(out, u"");
  ASSERT_EQ(out.Count(), 1);
  // Comparing only the start of the line leaves open how many decimals follow the 3.
  EXPECT_EQ(out[0].rfind(u"Position: 3", 0), 0u) << StringToUTF8(out[0]);
  TKDNCHPX same(&m), other(&m);
  same.SetPosition(3.0);
  other.SetPosition(-3.0);
  EXPECT_TRUE(l.Equal(&same));
  EXPECT_FALSE(l.Equal(&other));
  TKDNCHPX copy(&m);
  // The sign must survive copying and merging, as a negative position lowers the text.
  copy.Assign(&other, nullptr);
  EXPECT_EQ(copy.GetPosition(), -3.0);
  m.Merge(&other);
  EXPECT_EQ(m.FPosition, -3.0);
  TKDNCHPX empty(&m);
  EXPECT_EQ(empty.GetPosition(), -3.0) << "an empty list answers from the master";
  TKDNCHP assigned;
  assigned.Assign(&m);
  EXPECT_EQ(assigned.FPosition, -3.0);
  // The master is back at 0 before the fonts are applied, so the offsets below come from the lists
  // alone.
  m.Clear();
  EXPECT_EQ(m.FPosition, 0.0);

  // Positive offsets of the font point down: raised text has a negative one.
  TKDNFontDataDoc font;
  font.Apply(&m);
  font.Apply(&l);
  EXPECT_EQ(font.FPosition, 3.0);
  EXPECT_EQ(font.FSubSuperOffs, -3.0);
  TKDNCHPX super(&m);
  super.SetSubSuperscript(kdcssSuperscript);
  font.Apply(&super);
  // This list has no position entry, yet the font still holds the 3 pt from the list applied
  // before it. The superscript gives -3 and the position another -3, so -6 in all.
  EXPECT_DOUBLE_EQ(font.FSubSuperOffs, -3.0 - 3.0) << "a raised superscript: 3 pt above the superscript's place";
  TKDNCHPX back(&m);
  // Both entries are needed here. The font keeps what earlier lists put into it, so without an
  // explicit 0 and kdcssNone the old offsets would remain.
  back.SetPosition(0.0);
  back.SetSubSuperscript(kdcssNone);
  font.Apply(&back);
  EXPECT_EQ(font.FSubSuperOffs, 0.0) << "a run's own 0 puts it back on the baseline";
  TKDNFontData kept;
  font.FPosition = -2.0;
  kept.Assign(&font);
  EXPECT_EQ(kept.FPosition, -2.0);
}

// The complex-script bold, italic and size are values of their own beside the Latin ones: set and
// read apart from them, merged into and copied with the master, which marks them the document's
// own; until it has them, an empty list answers the Latin values for them.
TEST(CHPX, ComplexScriptValuesStandBesideTheLatinOnes) {
  TKDNCHP m;
  m.FSize = 16.0;
  m.FBold = true;
  TKDNCHPX empty(&m);
  EXPECT_EQ(empty.GetSizeCs(), 16.0) << "no complex values of its own: the Latin stand";
  EXPECT_TRUE(empty.GetBoldCs());
  TKDNCHPX l(&m);
  l.SetSizeCs(10.0);
  // This false has to hold against the master's Latin bold, which is on and would otherwise be the
  // answer.
  l.SetChpxAsBoolean(kdciBoldCs, false);
  l.SetItalicCs(true);
  EXPECT_EQ(l.GetSize(), 16.0);
  EXPECT_EQ(l.GetSizeCs(), 10.0);
  EXPECT_EQ(l.GetChpxAsFloat(kdciSizeCs), 10.0);
  EXPECT_TRUE(l.GetBold());
  EXPECT_FALSE(l.GetChpxAsBoolean(kdciBoldCs));
  EXPECT_FALSE(l.GetItalic());
  EXPECT_TRUE(l.GetItalicCs());
  // The ids have declared kinds, so generic code can tell which typed reader to use for a
  // complex-script value.
  EXPECT_EQ(ChpxVarType(kdciSizeCs), kdcitFloat);
  EXPECT_EQ(ChpxVarType(kdciItalicCs), kdcitBoolean);
  TStringList out;
  l.GetDebugList(out, u"");
  // The lines do not follow the order of the calls: the size was set first and is printed last.
  ASSERT_EQ(out.Count(), 3);
  EXPECT_EQ(out[0], u"BoldCs: False");
  EXPECT_EQ(out[1], u"ItalicCs: True");
  EXPECT_EQ(out[2].rfind(u"SizeCs: 10", 0), 0u) << StringToUTF8(out[2]);
  TKDNCHPX other(&m);
  other.SetSizeCs(11.0);
  TKDNCHPX same(&m);
  same.SetSizeCs(10.0);
  same.SetBoldCs(false);
  same.SetItalicCs(true);
  EXPECT_TRUE(l.Equal(&same));
  EXPECT_FALSE(l.Equal(&other));

  m.Merge(&l);
  EXPECT_TRUE(m.FComplexOwn);
  EXPECT_EQ(m.FSizeCs, 10.0);
  EXPECT_FALSE(m.FBoldCs);
  EXPECT_TRUE(m.FItalicCs);
  EXPECT_EQ(m.FSize, 16.0);
  // This list was made before the merge. It reads the master at the time of the call, so its
  // answer moves from 16 to 10 without any change to the list.
  EXPECT_EQ(empty.GetSizeCs(), 10.0) << "the master's own complex values stand";
  EXPECT_FALSE(empty.GetBoldCs());
  TKDNCHP copy;
  copy.Assign(&m);
  EXPECT_TRUE(copy.FComplexOwn);
  EXPECT_EQ(copy.FSizeCs, 10.0);
  EXPECT_TRUE(copy.FItalicCs);
  m.Clear();
  // Dropping the mark sends empty lists back to the Latin values, whatever the complex fields
  // hold.
  EXPECT_FALSE(m.FComplexOwn);
  EXPECT_EQ(m.FSizeCs, 10.0);
}

TEST(CHPXStack, PopRestoresExactlyWhatWasPushed) {
  TKDNCHP m;
  TKDNCHPX cur(&m);
  cur.SetBold(true);
  cur.AddBorder()->FWidth = 2;
  auto rev = std::make_unique<TKDNRevisionDataCHPX>();
  rev->FAuthor = u"Ann";
  // The revision carries a property list of its own, so a copy of the run has a second level to
  // duplicate.
  rev->AddCHPX(&m)->SetItalic(true);
  cur.AddRevision(std::move(rev));
  TKDNCHPXStack stack;
  stack.Push(&cur);
  // The stacked copy keeps the link to the master; without it the copy's getters would have
  // nothing to fall back on.
  EXPECT_EQ(stack.Peek()->FCHP, &m);
  cur.Clear();
  cur.SetSize(30);
  // Pop replaces the current list with the stacked one, so the size set after the push disappears.
  // Border, revision and the revision's inner list survive the Clear because the stack held copies
  // of them.
  stack.Pop(&cur);
  EXPECT_EQ(stack.Count(), 0);
  EXPECT_TRUE(cur.GetBold());
  EXPECT_FALSE(cur.Assigned(kdciSize));
  ASSERT_NE(cur.GetBorder(), nullptr);
  EXPECT_EQ(cur.GetBorder()->FWidth, 2);
  ASSERT_NE(cur.GetRevision(), nullptr);
  EXPECT_EQ(cur.GetRevision()->FAuthor, u"Ann");
  ASSERT_NE(cur.GetRevision()->FCHPX, nullptr);
  EXPECT_TRUE(cur.GetRevision()->FCHPX->GetItalic());
  stack.Pop(&cur);  // empty: nothing
  EXPECT_EQ(stack.Peek(), nullptr);
}

TEST(CHPX, NameTables) {
  // The tables are indexed directly by the enum values, so their entries must stay in enum order;
  // one inserted in the middle of only one of them would shift the names after it.
  EXPECT_EQ(String(KDNChpUnderlineName[kdcuWavyDouble]), u"WavyDouble");
  EXPECT_EQ(String(KDNChpUnderlineNiceName[kdcuDashDotDotHeavy]), u"Dash Dot Dot Heavy");
  EXPECT_EQ(String(KDNChpUnderlineNiceName[kdcuDottedHeavy]), u"Dotted Heavy");
  EXPECT_EQ(KDNHighlighColorVals[ahcDarkGray], 0x767676u);
  // No highlight has the same value as no fill, 0xFF000000, which lies outside the 24 bits of a
  // real colour.
  EXPECT_EQ(KDNHighlighColorVals[ahcNone], 0xFF000000u);
  EXPECT_EQ(KDNHighlighColorVals[ahcDarkYellow], 0x808000u);
}
