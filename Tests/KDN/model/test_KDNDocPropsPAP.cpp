// Paragraph properties: master defaults, setters, styled getters,
// borders and the paragraph mark.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "model/KDNDocProps.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"

using namespace kdn;

// SetDefault picks between two sets of paragraph defaults. With true it gives single spacing of
// 1.0 and nothing after; with false it brings back what a new record starts with, 1.08 multiple
// and 8 after. Both calls work on the same object, so the second shows that the first leaves
// nothing behind.
TEST(PAP, DefaultsAndSetDefault) {
  TKDNPAP p;
  EXPECT_EQ(p.FLineSpacing, 1.08);
  EXPECT_EQ(p.FLineSpacingType, aplstMultiple);
  EXPECT_EQ(p.FSpaceAfter, 8.0);
  EXPECT_EQ(p.FColor, 0xFF000000u);
  EXPECT_TRUE(p.FInheritPAPX);
  p.SetDefault(true);
  EXPECT_EQ(p.FLineSpacing, 1.0);
  EXPECT_EQ(p.FLineSpacingType, aplstSingle);
  EXPECT_EQ(p.FSpaceAfter, 0.0);
  p.SetDefault(false);
  EXPECT_EQ(p.FLineSpacing, 1.08);
  EXPECT_EQ(p.FLineSpacingType, aplstMultiple);
  EXPECT_EQ(p.FSpaceAfter, 8.0);
}

// Clear is a partial reset. The indent goes back to 0, but contextual spacing and the inherit flag
// keep what the caller set, so code that reuses a cleared record must reset those two itself.
TEST(PAP, ClearKeepsContextualSpacingAndInheritFlag) {
  TKDNPAP p;
  p.FContextualSpacing = true;
  p.FInheritPAPX = false;
  p.FIndentLeft = 5;
  p.Clear();
  EXPECT_TRUE(p.FContextualSpacing);
  EXPECT_FALSE(p.FInheritPAPX);
  EXPECT_EQ(p.FIndentLeft, 0.0);
}

// Assign and Merge do not cover the same fields. Assign copies contextual spacing and leaves the
// outline level out; Merge takes the outline level and leaves contextual spacing out. A new field
// has to be placed in each of them on purpose.
TEST(PAP, AssignAndMergeTakeTheirOwnSets) {
  TKDNPAP a, b;
  a.FIndentLeft = 1;
  a.FOutlineLevel = 3;
  a.FContextualSpacing = true;
  a.FNoWrap = true;
  b.Assign(&a);
  EXPECT_EQ(b.FIndentLeft, 1.0);
  EXPECT_TRUE(b.FContextualSpacing);
  EXPECT_TRUE(b.FNoWrap);
  EXPECT_EQ(b.FOutlineLevel, 0) << "outline level is not assigned";

  // The source list rests on a master of its own, not on the target, so whatever the target shows
  // afterwards can only have come through Merge.
  TKDNPAP m;
  TKDNPAPX l(&m);
  l.SetContextualSpacing(true);
  l.SetKeepNext(true);
  l.SetNoWrap(true);
  l.SetAlignment(kdptaJustify);
  l.SetColor(0x123456);
  l.SetOutlineLevel(2);
  l.SetLineSpacingType(aplstExactly);
  // The indents, line spacing and spaces all get different numbers, so a merge that writes one
  // into another's field fails here.
  l.SetIndentLeft(1);
  l.SetIndentRight(2);
  l.SetIndentFirstLine(3);
  l.SetIndentHanging(4);
  l.SetLineSpacing(12);
  l.SetSpaceBefore(6);
  l.SetSpaceAfter(7);
  TKDNPAP target;
  target.Merge(&l);
  EXPECT_FALSE(target.FContextualSpacing) << "contextual spacing is not merged";
  EXPECT_TRUE(target.FNoWrap);
  EXPECT_EQ(target.FAlignment, kdptaJustify);
  EXPECT_EQ(target.FColor, 0x123456u);
  EXPECT_EQ(target.FOutlineLevel, 2);
  EXPECT_EQ(target.FLineSpacingType, aplstExactly);
  EXPECT_EQ(target.FIndentLeft, 1.0);
  EXPECT_EQ(target.FIndentRight, 2.0);
  EXPECT_EQ(target.FIndentFirstLine, 3.0);
  EXPECT_EQ(target.FIndentHanging, 4.0);
  EXPECT_EQ(target.FLineSpacing, 12.0);
  EXPECT_EQ(target.FSpaceBefore, 6.0);
  EXPECT_EQ(target.FSpaceAfter, 7.0);
}

// A value equal to the master's is the paragraph's own too: it must stand against a style that
// says otherwise, so every setter stores what it is given.
TEST(PAPX, SettersStoreWhatTheyAreGiven) {
  // The master's space after is spelled out because the "space after always" row sets the same
  // 8.0. That row then proves that a value equal to the master's is still stored.
  TKDNPAP m;
  m.FSpaceAfter = 8.0;
  struct Case {
    const char *what;
    // Each row wraps one setter call, and the id beside it names the entry which that call has to
    // leave in the list.
    std::function<void(TKDNPAPX &)> set;
    TKDNPapId id;
  } cases[] = {
      {"indent as master", [](TKDNPAPX &l) { l.SetIndentLeft(0.0); }, kdpiIndentLeft},
      {"indent differs", [](TKDNPAPX &l) { l.SetIndentLeft(0.5); }, kdpiIndentLeft},
      {"right as master", [](TKDNPAPX &l) { l.SetIndentRight(0.0); }, kdpiIndentRight},
      {"first line as master", [](TKDNPAPX &l) { l.SetIndentFirstLine(0.0); }, kdpiIndentFirstLine},
      {"hanging as master", [](TKDNPAPX &l) { l.SetIndentHanging(0.0); }, kdpiIndentHanging},
      {"alignment as master", [](TKDNPAPX &l) { l.SetAlignment(kdptaLeft); }, kdpiAlignment},
      {"alignment differs", [](TKDNPAPX &l) { l.SetAlignment(kdptaRight); }, kdpiAlignment},
      {"colour as master", [](TKDNPAPX &l) { l.SetColor(0xFF000000); }, kdpiColor},
      {"outline as master", [](TKDNPAPX &l) { l.SetOutlineLevel(0); }, kdpiOutlineLevel},
      {"spacing type as master", [](TKDNPAPX &l) { l.SetLineSpacingType(aplstMultiple); }, kdpiLineSpacingType},
      {"line spacing as master", [](TKDNPAPX &l) { l.SetLineSpacing(1.08); }, kdpiLineSpacing},
      {"keep next false", [](TKDNPAPX &l) { l.SetKeepNext(false); }, kdpiKeepNext},
      {"keep next true", [](TKDNPAPX &l) { l.SetKeepNext(true); }, kdpiKeepNext},
      {"page break false", [](TKDNPAPX &l) { l.SetPageBreakBefore(false); }, kdpiPageBreakBefore},
      {"no wrap as master", [](TKDNPAPX &l) { l.SetNoWrap(false); }, kdpiNoWrap},
      {"contextual as master", [](TKDNPAPX &l) { l.SetContextualSpacing(false); }, kdpiContextualSpacing},
      {"space after always", [](TKDNPAPX &l) { l.SetSpaceAfter(8.0); }, kdpiSpaceAfter},
      {"space before always", [](TKDNPAPX &l) { l.SetSpaceBefore(0.0); }, kdpiSpaceBefore},
  };
  for (const Case &k : cases) {
    // A new list for every row: with a shared one, an entry left by an earlier row, such as the
    // left indent that two rows set, would make Has answer true by itself.
    TKDNPAPX l(&m);
    k.set(l);
    EXPECT_TRUE(l.Has(k.id)) << k.what;
  }
}

// A paragraph's own left alignment, left indent and top outline level over a style that centres,
// indents and makes body text: the paragraph's values answer; removing them gives the style back.
TEST(PAPX, OwnMasterValueStandsAgainstTheStyle) {
  TKDNStyles sheet;
  TKDNParaStyle *style = sheet.AddPara(u"Centred");
  style->FPAPX->SetAlignment(kdptaCenter);
  style->FPAPX->SetIndentLeft(36.0);
  style->FPAPX->SetOutlineLevel(9);
  // The list and the styles rest on the same master, so a value found in neither the paragraph nor
  // its style comes from one known place.
  TKDNPAPX l(sheet.FMasterPAP.get());
  l.SetStyle(style);
  // These three values are what the getters would give with no style at all: left, 0 and 0. They
  // only matter because the entries exist and so hide the style's centre, 36 and 9.
  l.SetAlignment(kdptaLeft);
  l.SetIndentLeft(0.0);
  l.SetOutlineLevel(0);
  EXPECT_EQ(l.GetStyleAlignment(), kdptaLeft);
  EXPECT_EQ(l.GetStyledIndentLeft(), 0.0);
  EXPECT_EQ(l.GetStyledOutlineLevel(), 0);
  // Remove takes the entry out of the list, which differs from storing a value equal to the
  // master's. Only a missing entry lets the getter go on to the style.
  for (TKDNPapId id : {kdpiAlignment, kdpiIndentLeft, kdpiOutlineLevel}) l.Remove(id);
  EXPECT_EQ(l.GetStyleAlignment(), kdptaCenter) << "removed: the style's";
  EXPECT_EQ(l.GetStyledIndentLeft(), 36.0);
  EXPECT_EQ(l.GetStyledOutlineLevel(), 9);
}

// Alignment and colour come from the nearest style along the BasedOn chain that holds them (a
// style resting on a centred one was drawn at the left).
TEST(PAPX, StyleAlignmentAndColourFollowTheBasedOnChain) {
  TKDNStyles sheet;
  TKDNParaStyle *big = sheet.AddPara(u"Big");
  big->FPAPX->SetAlignment(kdptaCenter);
  big->FPAPX->SetColor(0x112233);
  TKDNParaStyle *bigger = sheet.AddPara(u"Bigger");
  // Bigger holds neither alignment nor colour, so both lookups must pass from the paragraph
  // through Bigger to Big.
  bigger->FBasedOn = big;
  TKDNPAPX l(sheet.FMasterPAP.get());
  l.SetStyle(bigger);
  EXPECT_EQ(l.GetStyleAlignment(), kdptaCenter);
  EXPECT_EQ(l.GetStyleColor(), 0x112233u);
  // The paragraph's own entry is nearer than any style, so the walk stops before it reaches the
  // centring in Big.
  l.SetAlignment(kdptaRight);
  EXPECT_EQ(l.GetStyleAlignment(), kdptaRight);
}

// With no entries and no style, the plain getters read the master record. Keep-next answers false
// instead, and the style and numbering references answer null.
TEST(PAPX, FallBacksAndKeepNext) {
  TKDNPAP m;
  m.FIndentLeft = 3;
  m.FNoWrap = true;
  m.FContextualSpacing = true;
  m.FOutlineLevel = 4;
  TKDNPAPX l(&m);
  EXPECT_EQ(l.GetIndentLeft(), 3.0);
  EXPECT_TRUE(l.GetNoWrap());
  EXPECT_TRUE(l.GetContextualSpacing());
  EXPECT_EQ(l.GetOutlineLevel(), 4);
  EXPECT_FALSE(l.GetKeepNext()) << "keep-next has no master value";
  EXPECT_EQ(l.GetStyle(), nullptr);
  EXPECT_EQ(l.GetNumbering(), nullptr);
  // The TColor form has red and blue the other way round from the stored colour: 0x0000FF goes in
  // and GetColor gives 0xFF0000. GetTColor swaps them back, so the pair round-trips.
  l.SetTColor(0x0000FF);
  EXPECT_EQ(l.GetColor(), 0xFF0000u);
  EXPECT_EQ(l.GetTColor(), 0x0000FFu);
  // The third argument lands in the lowest byte, so (0, 0, 1) is stored as 1.
  l.ColorRGB(0, 0, 1);
  EXPECT_EQ(l.GetColor(), 1u);
}

// GetLineSpacing asks the style even though it is a plain getter, unlike GetNumbering and
// GetContextualSpacing, which stay with the paragraph's own entry and do not report a style's.
TEST(PAPX, LineSpacingFallsBackThroughTheStyle) {
  TKDNStyles sheet;
  TKDNParaStyle *st = sheet.AddPara(u"Tight");
  st->FPAPX->SetLineSpacing(1.5);
  TKDNPAPX l(sheet.FMasterPAP.get());
  EXPECT_EQ(l.GetLineSpacing(), 1.08);
  l.SetStyle(st);
  EXPECT_EQ(l.GetLineSpacing(), 1.5);
  l.SetLineSpacing(1.5);
  EXPECT_TRUE(l.Has(kdpiLineSpacing)) << "the paragraph's own, though the style gives the same";
  l.SetLineSpacing(2.0);
  EXPECT_TRUE(l.Has(kdpiLineSpacing));
}

// The circle A to B to A is closed twice, once through the style references inside the property
// lists and once through FBasedOn. Whichever link a getter follows, it must stop and answer the
// default, since neither style holds a value.
TEST(PAPX, StyleReferenceThatLoopsDoesNotHang) {
  TKDNStyles sheet;
  TKDNParaStyle *a = sheet.AddPara(u"A");
  TKDNParaStyle *b = sheet.AddPara(u"B");
  a->FPAPX->SetStyle(b);
  b->FPAPX->SetStyle(a);
  a->FBasedOn = b;
  b->FBasedOn = a;
  TKDNPAPX l(sheet.FMasterPAP.get());
  l.SetStyle(a);
  EXPECT_EQ(l.GetLineSpacing(), 1.08);
  EXPECT_EQ(l.GetStyleAlignment(), kdptaLeft);
  EXPECT_EQ(l.GetStyledIndentLeft(), 0.0);
  EXPECT_EQ(l.GetStyledOutlineLevel(), 0);
  EXPECT_EQ(l.GetStyledSpaceBefore(), 0.0);
}

TEST(PAPX, StyledGetters) {
  TKDNStyles sheet;
  // The master gets a space before of 4 and right alignment, so an answer taken from it can be
  // told from a plain zero or left.
  sheet.FMasterPAP->FSpaceBefore = 4;
  sheet.FMasterPAP->FSpaceAfter = 0;
  sheet.FMasterPAP->FAlignment = kdptaRight;
  TKDNParaStyle *base = sheet.AddPara(u"Base");
  TKDNParaStyle *mid = sheet.AddPara(u"Mid");
  TKDNParaStyle *top = sheet.AddPara(u"Top");
  // The chain runs Top, Mid, Base. Top holds nothing itself, so every value found through it comes
  // from further down.
  top->FBasedOn = mid;
  mid->FBasedOn = base;
  base->FPAPX->SetIndentLeft(20);
  base->FPAPX->SetOutlineLevel(2);
  base->FPAPX->SetSpaceAfter(0);
  mid->FPAPX->SetIndentHanging(9);
  // Mid is nearer to the paragraph than Base, so its 12 is the answer and the 0 held by Base is
  // not reached.
  mid->FPAPX->SetSpaceAfter(12);
  mid->FPAPX->SetColor(0x00FF00);
  mid->FPAPX->SetAlignment(kdptaCenter);
  TKDNPAPX l(sheet.FMasterPAP.get());
  l.SetStyle(top);
  EXPECT_EQ(l.GetStyledIndentLeft(), 20.0);
  EXPECT_EQ(l.GetStyledIndentHanging(), 9.0);
  EXPECT_EQ(l.GetStyledOutlineLevel(), 2);
  EXPECT_EQ(l.GetStyledSpaceBefore(), 4.0) << "every style answers the master's 4";
  EXPECT_EQ(l.GetStyledSpaceAfter(), 12.0) << "the top style gives 0, the next 12";
  EXPECT_EQ(l.GetStyleAlignment(), kdptaCenter) << "the based-on style's";
  EXPECT_EQ(l.GetStyleColor(), 0x00FF00u) << "the based-on style's";
  l.SetStyle(mid);
  EXPECT_EQ(l.GetStyleAlignment(), kdptaCenter);
  EXPECT_EQ(l.GetStyleColor(), 0x00FF00u);
  // Each property is looked up separately. An own space before of 1 does not end the search for
  // the space after, which still finds 12 in Mid.
  l.SetSpaceBefore(1);
  EXPECT_EQ(l.GetStyledSpaceBefore(), 1.0);
  EXPECT_EQ(l.GetStyledSpaceAfter(), 12.0) << "holding only a space before";

  // Without a style, the space before falls back to the master's 4, but GetStyleAlignment answers
  // left although the master says right. The two getters end their searches differently.
  TKDNPAPX plain(sheet.FMasterPAP.get());
  EXPECT_EQ(plain.GetStyledSpaceBefore(), 4.0) << "no style: the master";
  EXPECT_EQ(plain.GetStyledIndentLeft(), 0.0);
  EXPECT_EQ(plain.GetStyleAlignment(), kdptaLeft);
}

// The space before and after as the paragraph is laid out: the nearest list that holds it (the
// paragraph's own, then along BasedOn) gives it, 0 as much as any other value; the master only
// when none does.
TEST(PAPX, StyledSpaceComesFromTheNearestListThatHoldsIt) {
  TKDNStyles sheet;
  // The values 6 and 8 differ from each other and from the 24 and 0 in the styles, so a wrong
  // answer shows where it came from.
  sheet.FMasterPAP->FSpaceBefore = 6;
  sheet.FMasterPAP->FSpaceAfter = 8;
  TKDNParaStyle *spaced = sheet.AddPara(u"Spaced");
  TKDNParaStyle *unspaced = sheet.AddPara(u"Unspaced");
  TKDNParaStyle *inheriting = sheet.AddPara(u"Inheriting");
  // Both styles rest on Spaced. Unspaced stores its own zeros, which end the search, while
  // Inheriting stores nothing and lets it go on to 24.
  unspaced->FBasedOn = spaced;
  inheriting->FBasedOn = spaced;
  spaced->FPAPX->SetSpaceBefore(24);
  spaced->FPAPX->SetSpaceAfter(24);
  unspaced->FPAPX->SetSpaceBefore(0);
  unspaced->FPAPX->SetSpaceAfter(0);
  const struct {
    const char *name;
    TKDNParaStyle *style;
    bool ownZero;
    double space;  // before and after; -1: the master's
  } cases[] = {
      {"spaced", spaced, false, 24},
      {"own 0 over the style's", spaced, true, 0},
      {"a style's 0 over its base's", unspaced, false, 0},
      {"a style holding none", inheriting, false, 24},
      {"no style", nullptr, false, -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TKDNPAPX l(sheet.FMasterPAP.get());
    if (c.style) l.SetStyle(c.style);
    if (c.ownZero) {
      l.SetSpaceBefore(0);
      l.SetSpaceAfter(0);
    }
    // A negative space stands for the master, whose two values differ and so cannot share one
    // number in the table: -1 expects 6 before and 8 after.
    EXPECT_EQ(l.GetStyledSpaceBefore(), c.space < 0 ? 6.0 : c.space);
    EXPECT_EQ(l.GetStyledSpaceAfter(), c.space < 0 ? 8.0 : c.space);
  }
}

// A numbering entry has three states. A missing entry sends the search on to the next style, an
// entry holding null means "no list" and ends it, and an entry holding a level is the answer.
TEST(PAPX, StyledNumberingComesFromTheParagraphThenAlongItsStyles) {
  TKDNStyles sheet;
  TKDNNumberings store;
  TKDNNumbering *one = store.AddNewBullet(u"o");
  TKDNNumbering *two = store.AddNewBullet(u"-");
  TKDNParaStyle *base = sheet.AddPara(u"Base");
  TKDNParaStyle *top = sheet.AddPara(u"Top");
  top->FBasedOn = base;
  base->FPAPX->SetNumbering(one);
  TKDNPAPX l(sheet.FMasterPAP.get());
  EXPECT_EQ(l.GetStyledNumbering(), nullptr);
  l.SetStyle(top);
  EXPECT_EQ(l.GetNumbering(), nullptr) << "the plain getter stays the paragraph's own";
  EXPECT_EQ(l.GetStyledNumbering(), one) << "found along BasedOn";
  // SetAsObject keeps an entry with a null value. SetNumbering(nullptr) would remove the entry
  // instead, and the search would go on to the level in Base.
  top->FPAPX->SetAsObject(kdpiNumbering, nullptr);
  EXPECT_EQ(l.GetStyledNumbering(), nullptr) << "a nearer style's \"no list\" ends the walk";
  l.SetNumbering(two);
  EXPECT_EQ(l.GetStyledNumbering(), two);
  // The own entry becomes null while Top gets a level back, so a null answer can only come from
  // the paragraph itself.
  l.SetAsObject(kdpiNumbering, nullptr);
  top->FPAPX->SetNumbering(one);
  EXPECT_EQ(l.GetStyledNumbering(), nullptr) << "the paragraph's own \"no list\" wins";
}

// The entry that is present decides, not the value being true: a stored false in Top hides the
// true in Base, just as a stored true in the paragraph hides the false in Top.
TEST(PAPX, StyledContextualSpacingComesFromTheParagraphThenItsStylesThenTheMaster) {
  TKDNStyles sheet;
  TKDNParaStyle *base = sheet.AddPara(u"Base");
  TKDNParaStyle *top = sheet.AddPara(u"Top");
  top->FBasedOn = base;
  TKDNPAPX l(sheet.FMasterPAP.get());
  l.SetStyle(top);
  EXPECT_FALSE(l.GetStyledContextualSpacing());
  base->FPAPX->SetAsBoolean(kdpiContextualSpacing, true);
  EXPECT_FALSE(l.GetContextualSpacing()) << "the plain getter stays the paragraph's own";
  EXPECT_TRUE(l.GetStyledContextualSpacing());
  top->FPAPX->SetAsBoolean(kdpiContextualSpacing, false);
  EXPECT_FALSE(l.GetStyledContextualSpacing()) << "the nearer style's off wins";
  l.SetAsBoolean(kdpiContextualSpacing, true);
  EXPECT_TRUE(l.GetStyledContextualSpacing());
}

TEST(PAPX, StyleOfAnotherKindIsNotAParagraphStyle) {
  TKDNStyles sheet;
  TKDNPAPX l(sheet.FMasterPAP.get());
  // The untyped setter puts a character style under the paragraph style id. GetStyle has to check
  // the kind of what it finds and answer null, rather than hand it out as a paragraph style.
  l.SetAsObject(kdpiStyle, static_cast<TKDNStyle *>(sheet.AddChar(u"C")));
  EXPECT_EQ(l.GetStyle(), nullptr);
}

// AddBorders gives the left and right sides a space of 4 and the top and bottom a space of 1. It
// also resets sides that already exist, so the 9 set beforehand is lost.
TEST(PAPX, AddBordersSetsTheDefaultSpacesOnAllFourSides) {
  TKDNPAP m;
  TKDNPAPX l(&m);
  l.AddBorderTop()->_FSpace = 9;
  l.AddBorders();
  EXPECT_EQ(l.GetBorderLeft()->_FSpace, 4.0);
  EXPECT_EQ(l.GetBorderRight()->_FSpace, 4.0);
  EXPECT_EQ(l.GetBorderTop()->_FSpace, 1.0) << "present sides get the default space too";
  EXPECT_EQ(l.GetBorderBottom()->_FSpace, 1.0);
  EXPECT_EQ(l.GetBorderLeft()->FStyle, stbSingle);
  EXPECT_TRUE(l.HasBorders());
  // HasBorders stays true while one side is left. Three sides are deleted first, so the answer
  // then rests on the bottom border alone.
  l.DeleteBorderLeft();
  l.DeleteBorderTop();
  l.DeleteBorderRight();
  EXPECT_TRUE(l.HasBorders());
  l.DeleteBorderBottom();
  EXPECT_FALSE(l.HasBorders());
}

// Borders leave the list in two ways. The view receives pointers to the list's own border objects,
// while CopyTo fills the target with separate ones. In both, a side the list lacks stays null.
TEST(PAPX, BorderRecordsInAndOut) {
  TKDNPAP m;
  TKDNPAPX l(&m);
  TKDNDocPropBorders in;
  // The third argument is the style and the last one the space, as the checks on stbDouble and 3.0
  // below read them back.
  in.AddTop()->SetVals(1, 2, stbDouble, 3);
  l.Assign(&in);
  ASSERT_NE(l.GetBorderTop(), nullptr);
  EXPECT_EQ(l.GetBorderTop()->FStyle, stbDouble);
  EXPECT_EQ(l.GetBorderLeft(), nullptr);

  // The view points at the borders inside the list, so its pointers are good only as long as those
  // borders exist.
  TKDNDocPropBordersView refs;
  l.GetBorders(&refs);
  EXPECT_EQ(refs.FTop, l.GetBorderTop());
  EXPECT_EQ(refs.FLeft, nullptr);

  TKDNDocPropBorders out;
  l.CopyTo(&out);  // a side the target lacks is made
  ASSERT_NE(out.Top(), nullptr);
  EXPECT_NE(out.Top(), l.GetBorderTop());
  EXPECT_EQ(out.Top()->_FSpace, 3.0);
  EXPECT_EQ(out.Bottom(), nullptr);
}

// The Add methods make an object on the first call and return the same one on later calls, so
// callers may use them without asking whether it is there.
TEST(PAPX, OwnedExtrasAndNumberingReference) {
  TKDNPAP m;
  TKDNPAPX l(&m);
  TKDNPAPXShade *s = l.AddShade();
  EXPECT_EQ(l.AddShade(), s);
  TKDNTabStops *t = l.AddTabStops();
  EXPECT_EQ(l.AddTabStops(), t);
  l.RemoveTabStops();
  EXPECT_EQ(l.GetTabStops(), nullptr);
  // The list takes ownership of the revision record. GetRevision hands out a plain pointer, which
  // must not be used after RemoveRevision.
  l.AddRevision(std::make_unique<TKDNRevisionDataPAPX>());
  EXPECT_NE(l.GetRevision(), nullptr);
  l.RemoveRevision();
  EXPECT_EQ(l.GetRevision(), nullptr);

  TKDNNumberings store;
  TKDNNumbering *level = store.AddNewBullet(u"o");
  l.SetNumbering(level);
  EXPECT_EQ(l.GetNumbering(), level);
  // Setting null takes the entry out altogether, so Has answers false. This is not the stored "no
  // list", which needs SetAsObject with null.
  l.SetNumbering(nullptr);
  EXPECT_FALSE(l.Has(kdpiNumbering));
}

// The level contributes its hanging indent. With it, the answer is 36 less 18, which is 18; with
// an own indent alone it is the full 36, and with neither it is 0.
TEST(PAPX, NumberingNumIndent) {
  TKDNNumberings store;
  TKDNNumbering *level = store.AddNewNumbering(anstDecimal);  // left 36, hanging 18
  TKDNPAP m;
  struct Case {
    bool ownIndent;
    bool withLevel;
    double expected;
  } cases[] = {{true, true, 18.0}, {true, false, 36.0}, {false, true, 18.0}, {false, false, 0.0}};
  for (const Case &k : cases) {
    TKDNPAPX l(&m);
    // The own indent equals the level's left indent of 36, which is why the two rows with a level
    // both expect 18.
    if (k.ownIndent) l.SetIndentLeft(36.0);
    if (k.withLevel) l.SetNumbering(level);
    EXPECT_EQ(l.NumberingNumIndent(), k.expected) << k.ownIndent << k.withLevel;
  }
}

TEST(PAPX, AssignCopiesTheMarkAndKeepsOwnMarkWhenSourceHasNone) {
  TKDNCHP chp;
  TKDNPAP m;
  TKDNPAPX src(&m), dst(&m);
  // The mark is the character list in FCHPX. The target gets an italic one first, so it is visible
  // whether Assign keeps, replaces or mixes it.
  dst.AddCHPX(&chp)->SetItalic(true);
  src.SetIndentLeft(7);
  dst.Assign(&src, nullptr);
  ASSERT_NE(dst.FCHPX, nullptr);
  EXPECT_TRUE(dst.FCHPX->GetItalic()) << "the source has no mark: ours stays";
  src.AddCHPX(&chp)->SetBold(true);
  src.FRTL = true;
  // Now that the source has a mark, it replaces the target's instead of being merged into it: bold
  // arrives, the earlier italic is gone, and the target holds an object of its own.
  dst.Assign(&src, nullptr);
  EXPECT_TRUE(dst.FCHPX->GetBold());
  EXPECT_FALSE(dst.FCHPX->Assigned(kdciItalic));
  EXPECT_NE(dst.FCHPX.get(), src.FCHPX.get());
  EXPECT_FALSE(dst.FRTL) << "direction is not copied";
  EXPECT_EQ(dst.GetIndentLeft(), 7.0);
}

TEST(PAPX, CreateEventAndStack) {
  TKDNPAP m;
  int made = 0;
  // The event hangs on the master and has to be set before the first list is made. It fires once
  // for the list below and once for the copy that Push makes on the same master, hence 2.
  m.FCreatePAPXEvent = [&](TKDNPAPX *) { ++made; };
  TKDNPAPX l(&m);
  l.SetIndentLeft(5);
  l.AddBorderTop();
  TKDNPAPXStack stack;
  stack.Push(&l);
  EXPECT_EQ(made, 2);
  // Emptying the list between Push and Pop shows that the stack kept its own copy, border
  // included, and did not merely remember the pointer.
  l.Clear();
  stack.Pop(&l);
  EXPECT_EQ(l.GetIndentLeft(), 5.0);
  EXPECT_NE(l.GetBorderTop(), nullptr);
  EXPECT_EQ(stack.Count(), 0);
}

TEST(PAPX, DebugList) {
  TKDNStyles sheet;
  TKDNNumberings store;
  TKDNPAPX l(sheet.FMasterPAP.get());
  l.SetKeepNext(true);
  l.SetAlignment(kdptaCenter);
  l.SetOutlineLevel(3);
  // The line spacing type is listed as a number padded to eight digits, unlike the alignment,
  // which is listed by name.
  l.SetLineSpacingType(aplstExactly);
  l.SetIndentLeft(12.5);
  l.SetStyle(sheet.AddPara(u"Body"));
  l.SetNumbering(store.AddNewBullet(u"-"));
  l.AddShade();
  TStringList out;
  l.GetDebugList(out, u"");
  std::vector<String> expected = {
      u"KeepNext: True",    u"Alignment: Center", u"OutlineLevel: 3",  u"LineSpacingType: 00000004",
      u"Indent left: 12.5", u"Style: Body",       u"Numbering, Id: 0", u"Shade"};
  // The count is asserted because the loop below indexes the expected lines up to out.Count(); a
  // longer output would read past the end of the vector.
  ASSERT_EQ(out.Count(), static_cast<int>(expected.size()));
  for (int i = 0; i < out.Count(); ++i) EXPECT_EQ(out[i], expected[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(String(KDNPapTextAlignName[kdptaJustify]), u"Justify");
}

TEST(PAPX, MarkCopiedIntoAnotherSheetFallsBackToThatSheet) {
  // The source sheet sits behind a pointer so that it can be destroyed in the middle of the test,
  // while the copy is still in use.
  auto src = std::make_unique<TKDNStyles>();
  TKDNStyles dst;
  TKDNCharStyle *srcStyle = src->AddChar(u"Strong");
  TKDNCharStyle *dstStyle = dst.AddChar(u"Strong");
  TKDNPAPX para(src->FMasterPAP.get());
  para.AddCHPX(src->FMasterCHP.get())->SetStyle(srcStyle);
  TKDNPAPX copy(dst.FMasterPAP.get());
  // Passing the target sheet moves the mark over to it: the mark's master becomes that sheet's,
  // and the style reference turns into the style named Strong there.
  copy.Assign(&para, &dst);
  ASSERT_NE(copy.FCHPX, nullptr);
  EXPECT_EQ(copy.FCHPX->FCHP, dst.FMasterCHP.get());
  EXPECT_EQ(copy.FCHPX->GetStyle(), dstStyle);
  // The paragraph and its mark still refer to the source sheet, so both are emptied before the
  // sheet goes.
  para.Clear();
  para.FCHPX.reset();
  src.reset();  // the source document is gone; the copy reads only its own sheet
  // Neither Strong style was given a font name, so the name has to come from the target sheet's
  // master.
  EXPECT_EQ(copy.FCHPX->GetFontName(), u"Arial");
}

// The list level a paragraph shows is kept once found: every kind of edit that changes the answer
// (the paragraph's own list, its style, a style's list, a link of the chain, a style's list
// replaced by another) is seen at once, after a first lookup has kept the old answer.
TEST(PAPX, StyledNumberingFollowsEveryEditAfterALookup) {
  struct Case {
    const char *Name;
    // After the setup: the paragraph (style Top, Top based on Base, Base listed at one) shows one.
    std::function<void(TKDNPAPX &, TKDNStyles &, TKDNNumbering *)> Edit;
    int Want;  // 0 none, 1 one, 2 two
  } cases[] = {
      {"own level set", [](TKDNPAPX &l, TKDNStyles &, TKDNNumbering *two) { l.SetNumbering(two); }, 2},
      {"own level added as an object",
       [](TKDNPAPX &l, TKDNStyles &, TKDNNumbering *two) { l.AddObject(kdpiNumbering, two); }, 2},
      {"own \"no list\"", [](TKDNPAPX &l, TKDNStyles &, TKDNNumbering *) { l.SetAsObject(kdpiNumbering, nullptr); }, 0},
      {"own \"no list\" made empty", [](TKDNPAPX &l, TKDNStyles &, TKDNNumbering *) { l.AddEmpty(kdpiNumbering); }, 0},
      {"own level set by index",
       [](TKDNPAPX &l, TKDNStyles &, TKDNNumbering *two) {
         // SetNumbering(nullptr) removes any entry, and AddObject then makes one holding null, so
         // that Find has an index to give.
         l.SetNumbering(nullptr);
         l.AddObject(kdpiNumbering, nullptr);
         // This lookup keeps the "no list" answer, so the write by index that follows has to be
         // noticed as a change as well.
         EXPECT_EQ(l.GetStyledNumbering(), nullptr);
         l.SetObjectVal(l.Find(kdpiNumbering), two);
       },
       2},
      {"paragraph style changed", [](TKDNPAPX &l, TKDNStyles &s, TKDNNumbering *) { l.SetStyle(s.GetParas(u"Plain")); },
       0},
      {"paragraph style removed", [](TKDNPAPX &l, TKDNStyles &, TKDNNumbering *) { l.SetStyle(nullptr); }, 0},
      {"paragraph list cleared", [](TKDNPAPX &l, TKDNStyles &, TKDNNumbering *) { l.Clear(); }, 0},
      {"paragraph list assigned",
       [](TKDNPAPX &l, TKDNStyles &s, TKDNNumbering *two) {
         // The other list lives only until the edit returns. The paragraph must have taken over
         // the entry itself; the level it points to belongs to the store.
         TKDNPAPX other(s.FMasterPAP.get());
         other.SetNumbering(two);
         l.Assign(&other, &s);
       },
       2},
      {"paragraph list merged",
       [](TKDNPAPX &l, TKDNStyles &s, TKDNNumbering *two) {
         TKDNPAPX other(s.FMasterPAP.get());
         other.SetNumbering(two);
         l.Merge(&other);
       },
       2},
      {"nearer style listed",
       [](TKDNPAPX &, TKDNStyles &s, TKDNNumbering *two) { s.GetParas(u"Top")->FPAPX->SetNumbering(two); }, 2},
      {"nearer style's \"no list\"",
       [](TKDNPAPX &, TKDNStyles &s, TKDNNumbering *) {
         s.GetParas(u"Top")->FPAPX->SetAsObject(kdpiNumbering, nullptr);
       },
       0},
      {"based-on style's level removed",
       [](TKDNPAPX &, TKDNStyles &s, TKDNNumbering *) { s.GetParas(u"Base")->FPAPX->Remove(kdpiNumbering); }, 0},
      {"based-on style's list cleared",
       [](TKDNPAPX &, TKDNStyles &s, TKDNNumbering *) { s.GetParas(u"Base")->FPAPX->Clear(); }, 0},
      {"based-on style's level changed",
       [](TKDNPAPX &, TKDNStyles &s, TKDNNumbering *two) { s.GetParas(u"Base")->FPAPX->SetNumbering(two); }, 2},
      {"link to another style",
       [](TKDNPAPX &, TKDNStyles &s, TKDNNumbering *) { s.GetParas(u"Top")->FBasedOn = s.GetParas(u"Other"); }, 2},
      {"link cut", [](TKDNPAPX &, TKDNStyles &s, TKDNNumbering *) { s.GetParas(u"Top")->FBasedOn = nullptr; }, 0},
      {"link into a circle",
       [](TKDNPAPX &, TKDNStyles &s, TKDNNumbering *) { s.GetParas(u"Top")->FBasedOn = s.GetParas(u"Top"); }, 0},
      {"based-on style's list replaced",
       [](TKDNPAPX &, TKDNStyles &s, TKDNNumbering *two) {
         // The new list is filled before it is attached, so the last change is to the style's link
         // and not to a list already in use.
         auto list = std::make_unique<TKDNPAPX>(s.FMasterPAP.get());
         list->SetNumbering(two);
         s.GetParas(u"Base")->FPAPX = std::move(list);
       },
       2},
      {"nearer style's list let go",
       [](TKDNPAPX &, TKDNStyles &s, TKDNNumbering *) { s.GetParas(u"Top")->FPAPX.reset(); }, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    // Sheet, store and styles are built anew for each row, because many edits change the styles
    // themselves and would spoil the next row.
    TKDNStyles sheet;
    TKDNNumberings store;
    TKDNNumbering *one = store.AddNewBullet(u"o");
    TKDNNumbering *two = store.AddNewBullet(u"-");
    TKDNParaStyle *base = sheet.AddPara(u"Base");
    TKDNParaStyle *top = sheet.AddPara(u"Top");
    TKDNParaStyle *other = sheet.AddPara(u"Other");
    // Plain carries no level. It is there for the row that moves the paragraph to a style without
    // a list.
    sheet.AddPara(u"Plain");
    top->FBasedOn = base;
    base->FPAPX->SetNumbering(one);
    other->FPAPX->SetNumbering(two);
    TKDNPAPX l(sheet.FMasterPAP.get());
    l.SetStyle(top);
    // Both lookups must happen before the edit, so that an old answer is kept for the paragraph
    // and for the style. Without them the row would not show that an edit replaces a kept answer.
    ASSERT_EQ(l.GetStyledNumbering(), one);
    ASSERT_EQ(top->StyledNumbering(), one);
    c.Edit(l, sheet, two);
    TKDNNumbering *want = c.Want == 1 ? one : c.Want == 2 ? two : nullptr;
    EXPECT_EQ(l.GetStyledNumbering(), want);
    // The first call after the edit may search again; the second shows that the answer kept by
    // that search is right too.
    EXPECT_EQ(l.GetStyledNumbering(), want) << "asked again";
  }
}

// A list a style is given after a lookup found it without one: made and filled before the lookup,
// so that no list changed after it; only the style's link to its list did.
TEST(PAPX, StyledNumberingSeesAListGivenToAStyleAfterALookup) {
  TKDNStyles sheet;
  TKDNNumberings store;
  TKDNNumbering *one = store.AddNewBullet(u"o");
  TKDNParaStyle *base = sheet.AddPara(u"Base");
  TKDNParaStyle *top = sheet.AddPara(u"Top");
  top->FBasedOn = base;
  // A new style comes with a property list, so it is dropped here to give the first lookup a style
  // that has none.
  base->FPAPX.reset();
  auto list = std::make_unique<TKDNPAPX>(sheet.FMasterPAP.get());
  list->SetNumbering(one);
  TKDNPAPX l(sheet.FMasterPAP.get());
  l.SetStyle(top);
  EXPECT_EQ(l.GetStyledNumbering(), nullptr);
  base->FPAPX = std::move(list);
  EXPECT_EQ(l.GetStyledNumbering(), one);

  // The paragraph's own style without a list of its own resolves to none, and to its chain's
  // level once it has one.
  auto own = std::make_unique<TKDNPAPX>(sheet.FMasterPAP.get());
  // Base has its level by now, yet the answer is none while Top lacks a list. Attaching an empty
  // one is enough for the walk to reach Base again.
  top->FPAPX.reset();
  EXPECT_EQ(l.GetStyledNumbering(), nullptr);
  top->FPAPX = std::move(own);
  EXPECT_EQ(l.GetStyledNumbering(), one);
}

// Paragraphs of two documents sharing nothing: an edit of one leaves the other's answer right.
TEST(PAPX, StyledNumberingOfTwoSheetsAnswersEach) {
  TKDNStyles a, b;
  TKDNNumberings store;
  TKDNNumbering *one = store.AddNewBullet(u"o");
  TKDNNumbering *two = store.AddNewBullet(u"-");
  a.AddPara(u"S")->FPAPX->SetNumbering(one);
  b.AddPara(u"S")->FPAPX->SetNumbering(two);
  TKDNPAPX la(a.FMasterPAP.get()), lb(b.FMasterPAP.get());
  la.SetStyle(a.GetParas(u"S"));
  lb.SetStyle(b.GetParas(u"S"));
  EXPECT_EQ(la.GetStyledNumbering(), one);
  EXPECT_EQ(lb.GetStyledNumbering(), two);
  // Both answers have been kept by now. The edit in sheet b must change the answer of lb from two
  // to one and leave la at one.
  b.GetParas(u"S")->FPAPX->SetNumbering(one);
  EXPECT_EQ(la.GetStyledNumbering(), one);
  EXPECT_EQ(lb.GetStyledNumbering(), one);
}

// Chains that come back to a style they passed: the walk ends there with what the styles before
// gave, and a long chain is walked to the same depth as always (256 styles).
TEST(PAPX, StyledValuesAlongCirclesAndLongChains) {
  struct Case {
    const char *Name;
    int Styles;    // S0 (the paragraph's) based on S1 ... on S(n-1)
    int LoopTo;    // S(n-1) based on this one (-1: on none)
    int ListedAt;  // the style that holds the level and the centring (-1: none)
    bool Found;
  } cases[] = {
      {"a style based on itself", 1, 0, -1, false},
      {"a style based on itself, listed", 1, 0, 0, true},
      {"two in a circle, the second listed", 2, 0, 1, true},
      {"a circle of five after a tail of three, the last listed", 8, 3, 7, true},
      {"a circle of five after a tail of three, none listed", 8, 3, -1, false},
      {"a circle of a hundred", 100, 0, 99, true},
      {"256 styles: the last is walked", 256, -1, 255, true},
      {"300 styles: the 257th is past the depth walked", 300, -1, 256, false},
      {"300 styles in a circle: the 257th is past the depth walked", 300, 0, 256, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    TKDNStyles sheet;
    TKDNNumberings store;
    TKDNNumbering *one = store.AddNewBullet(u"o");
    std::vector<TKDNParaStyle *> chain;
    for (int i = 0; i < c.Styles; ++i) chain.push_back(sheet.AddPara(u"S" + IntToStr(i)));
    // Each style rests on the next one. A chain of one gets no link here, only the one made by
    // LoopTo.
    for (int i = 0; i + 1 < c.Styles; ++i) chain[i]->FBasedOn = chain[i + 1];
    // Closes the circle. With eight styles and LoopTo 3, S7 rests on S3: S0 to S2 form the tail
    // and S3 to S7 the circle of five.
    if (c.LoopTo >= 0) chain.back()->FBasedOn = chain[c.LoopTo];
    if (c.ListedAt >= 0) {
      chain[c.ListedAt]->FPAPX->SetNumbering(one);
      // The centring goes to the same style as the level, so the numbering and alignment walks are
      // held to the same depth and the same end.
      chain[c.ListedAt]->FPAPX->SetAlignment(kdptaCenter);
    }
    TKDNPAPX l(sheet.FMasterPAP.get());
    l.SetStyle(chain[0]);
    // Indexes start at 0, so ListedAt 255 is the 256th style and is still found, while 256 is the
    // 257th and is not, whether the chain ends or loops.
    EXPECT_EQ(l.GetStyledNumbering(), c.Found ? one : nullptr);
    EXPECT_EQ(l.GetStyleAlignment(), c.Found ? kdptaCenter : kdptaLeft);
  }
}
