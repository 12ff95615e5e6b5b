// The style sheet: ids, look-ups, defaults and copying between sheets without references that
// outlive or escape their sheet.
#include <gtest/gtest.h>

#include "model/KDNDocProps.h"
#include "rtl/Exception.h"
#include "rtl/StringList.h"

using namespace kdn;

// Checks that a style sheet finds its styles by id and by name, and that references stay valid
// when sheets are copied, cleared or merged. Styles belong to a sheet, while property lists
// outside it hold bare pointers to them, so much of the work is about which object a pointer means
// after Assign. Assign refills a style that has the same id and kind, and keeps a dropped one
// readable for lists that still refer to it. Copying a list into another sheet maps its style by
// id, and can add the style when the source sheet is given too.
TEST(Styles, AddByNameMakesUniqueIdsIgnoringCase) {
  TKDNStyles s;
  EXPECT_EQ(s.AddPara(u"Normal")->FId, u"Normal");
  EXPECT_EQ(s.AddPara(u"Normal")->FId, u"Normal1");
  // A 1 is appended until the id is free: Normal is taken, then Normal1 is taken, so the third
  // style becomes Normal11 and not Normal2.
  EXPECT_EQ(s.AddPara(u"Normal")->FId, u"Normal11");
  TKDNStyles t;
  // With two arguments the id comes first and the name second. This is a character style, yet it
  // blocks the id for the paragraph style below, so ids are shared between kinds.
  t.AddChar(u"heading", u"x");
  TKDNParaStyle *h = t.AddPara(u"Heading");
  EXPECT_EQ(h->FId, u"Heading1") << "an existing id in other case blocks it";
  EXPECT_EQ(h->FName, u"Heading");
  EXPECT_EQ(t.AddTable(u"T", u"T")->FId, u"T");
  EXPECT_EQ(t.AddTable(u"T", u"T")->FId, u"T") << "with an explicit id nothing is tested";
  EXPECT_EQ(t.Count(), 4);
}

TEST(Styles, FindIgnoresCaseAndFindByNameFiltersByKind) {
  TKDNStyles s;
  TKDNParaStyle *p = s.AddPara(u"Quote", u"Quote Para");
  // Apart from case, the name is the same as the paragraph style's, so only the kind can tell the
  // two apart in FindByName.
  TKDNCharStyle *c = s.AddChar(u"QuoteChar", u"quote para");
  EXPECT_EQ(s.Find(u"qUoTe"), p);
  EXPECT_EQ(s.Find(u"Missing"), nullptr);
  EXPECT_EQ(s.FindByName(u"QUOTE PARA", astPara), p);
  EXPECT_EQ(s.FindByName(u"Quote Para", astCharRun), c);
  EXPECT_EQ(s.FindByName(u"Quote Para", astTable), nullptr);
  EXPECT_EQ(s.GetStyle(1), c);
  // An index past the end raises, whereas a look-up by id or name that finds nothing gives null.
  EXPECT_THROW(s.GetStyle(2), Exception);
  TStringList all;
  s.GetAllStyles(all);
  ASSERT_EQ(all.Count(), 2);
  EXPECT_EQ(all[0], u"Quote");
  EXPECT_EQ(all[1], u"QuoteChar");
}

// The look-up by name follows the sheet through adding, renaming, copying and emptying: the first
// style of the kind in sheet order, ignoring case.
TEST(Styles, FindByNameFollowsRenameAssignAndClear) {
  TKDNStyles s;
  TKDNParaStyle *first = s.AddPara(u"a", u"Body");
  TKDNParaStyle *second = s.AddPara(u"b", u"BODY");
  TKDNCharStyle *chr = s.AddChar(u"c", u"Body");
  EXPECT_EQ(s.FindByName(u"body", astPara), first);
  EXPECT_EQ(s.FindByName(u"body", astCharRun), chr);
  // The rename goes through the sheet so that the look-up by name can follow. It must also uncover
  // the second style, which the first one hid under the same name.
  s.Rename(first, u"Lead");
  EXPECT_EQ(s.FindByName(u"LEAD", astPara), first);
  EXPECT_EQ(s.FindByName(u"body", astPara), second) << "the old name is gone";
  s.Rename(first, u"Body");
  EXPECT_EQ(s.FindByName(u"body", astPara), first) << "sheet order, not renaming order";
  TKDNStyles copy;
  // This style exists before the copy, so a name left over in the look-up after Assign would be
  // found as Stale.
  copy.AddPara(u"x", u"Stale");
  copy.Assign(&s);
  EXPECT_EQ(copy.FindByName(u"Stale", astPara), nullptr);
  ASSERT_NE(copy.FindByName(u"body", astPara), nullptr);
  EXPECT_EQ(copy.FindByName(u"body", astPara)->FId, u"a");
  copy.Clear();
  EXPECT_EQ(copy.FindByName(u"body", astPara), nullptr);
  // The id comes out without an appended 1, which shows that Clear also freed the ids.
  EXPECT_EQ(copy.AddPara(u"Body")->FId, u"Body");
  EXPECT_NE(copy.FindByName(u"Body", astPara), nullptr);
}

TEST(Styles, TypedLookupRaisesOnTheWrongKind) {
  TKDNStyles s;
  s.AddChar(u"Strong");
  TKDNNumberingStyle *n = s.AddNumbering(u"NoList");
  // A missing id gives null, and only an id that exists with another kind raises. Callers must
  // handle both results.
  EXPECT_EQ(s.GetParas(u"Absent"), nullptr);
  EXPECT_EQ(s.GetCharRuns(u"strong"), s.Find(u"Strong"));
  EXPECT_EQ(s.GetNumbering(u"NoList"), n);
  // The plus sign turns each lambda into a plain function pointer. Lambdas have distinct types,
  // and the braced list needs a single one.
  for (auto call :
       {+[](TKDNStyles &x) { x.GetParas(u"Strong"); }, +[](TKDNStyles &x) { x.GetTables(u"Strong"); },
        +[](TKDNStyles &x) { x.GetNumbering(u"Strong"); }, +[](TKDNStyles &x) { x.GetCharRuns(u"NoList"); }}) {
    try {
      call(s);
      ADD_FAILURE();
    } catch (const Exception &e) {
      EXPECT_EQ(e.Message(), u"Style is not of the expected type");
    }
  }
}

TEST(Styles, DefaultsByKind) {
  TKDNStyles s;
  EXPECT_EQ(s.DefaultPara(), nullptr);
  TKDNParaStyle *first = s.AddPara(u"First");
  TKDNParaStyle *second = s.AddPara(u"Second");
  EXPECT_EQ(s.DefaultPara(), first) << "none flagged: the first of the kind";
  second->FDefault = true;
  EXPECT_EQ(s.DefaultPara(), second);
  TKDNCharStyle *c = s.AddChar(u"C");
  // SetDefault clears the flag within the style's own kind: the paragraph default survives this
  // call and is lost only when another paragraph style is set below.
  s.SetDefault(c);
  EXPECT_TRUE(second->FDefault) << "other kinds keep their default";
  EXPECT_EQ(s.DefaultChar(), c);
  s.SetDefault(first);
  EXPECT_FALSE(second->FDefault);
  EXPECT_EQ(s.DefaultPara(), first);
  EXPECT_EQ(s.DefaultTable(), nullptr);
  EXPECT_EQ(s.FindDefault(astNumbering), nullptr);
}

TEST(Styles, AssignResolvesLinksToStylesLaterInTheSource) {
  TKDNStyles src;
  // B is added before the styles it refers to, so at the moment B is copied its targets may not
  // exist in the new sheet yet. The links must still end at the new sheet's A and BChar and not at
  // the source's.
  TKDNParaStyle *b = src.AddPara(u"B");
  TKDNParaStyle *a = src.AddPara(u"A");
  TKDNCharStyle *bc = src.AddChar(u"BChar");
  b->FBasedOn = a;
  b->FNext = a;
  b->FLink = bc;
  b->FPAPX->SetIndentLeft(10);
  b->FCHPX->SetStyle(bc);
  src.FMajorFont = u"Major";
  src.FMasterCHP->FFontName = u"Calibri";

  TKDNStyles dst;
  dst.Assign(&src);
  ASSERT_EQ(dst.Count(), 3);
  auto *cb = dst.GetParas(u"B");
  EXPECT_EQ(cb->FBasedOn, dst.Find(u"A"));
  EXPECT_EQ(cb->FNext, dst.Find(u"A"));
  EXPECT_EQ(cb->FLink, dst.Find(u"BChar"));
  EXPECT_EQ(cb->FCHPX->GetStyle(), dst.Find(u"BChar"));
  EXPECT_EQ(cb->FPAPX->GetIndentLeft(), 10.0);
  // The copied list must take its base values from its own sheet's master. A pointer to the
  // source's master would dangle once the source is gone.
  EXPECT_EQ(cb->FPAPX->FPAP, dst.FMasterPAP.get());
  EXPECT_EQ(dst.Count(), 3) << "no extra copies made by the link look-ups";
  EXPECT_EQ(dst.FMajorFont, u"Major");
  EXPECT_EQ(dst.FMasterCHP->FFontName, u"Calibri");
}

TEST(Styles, AssigningASheetOverAnotherKeepsReferencedStylesReadable) {
  TKDNStyles sheet;
  TKDNParaStyle *body = sheet.AddPara(u"Body");
  TKDNParaStyle *gone = sheet.AddPara(u"Gone");
  TKDNCharStyle *emph = sheet.AddChar(u"Emph");
  body->FPAPX->SetSpaceAfter(6);
  gone->FPAPX->SetSpaceAfter(3);
  // Lists of the document refer to the sheet's styles.
  TKDNPAPX para(sheet.FMasterPAP.get());
  para.SetStyle(body);
  TKDNPAPX para2(sheet.FMasterPAP.get());
  para2.SetStyle(gone);
  TKDNCHPX run(sheet.FMasterCHP.get());
  run.SetStyle(emph);

  TKDNStyles other;
  // The id differs from Body in case alone, so this counts as the same style and Assign refills
  // the existing object. The object takes over the new spelling, which is why its id reads body
  // after the sheet is cleared.
  TKDNParaStyle *newBody = other.AddPara(u"body", u"Body text");
  newBody->FPAPX->SetSpaceAfter(12);
  newBody->FPAPX->SetLineSpacing(2.0);
  other.AddChar(u"Emph")->FCHPX->SetColor(0xFF);

  sheet.Assign(&other);
  // Read everything through the old references (ASan reports any freed memory).
  EXPECT_EQ(para.GetStyle(), body) << "refilled in place";
  EXPECT_EQ(para.GetStyledSpaceAfter(), 12.0);
  EXPECT_EQ(para.GetLineSpacing(), 2.0);
  EXPECT_EQ(body->FName, u"Body text");
  EXPECT_EQ(run.GetStyle(), emph);
  EXPECT_EQ(run.GetStyledColor(), 0xFFu);
  EXPECT_EQ(para2.GetStyledSpaceAfter(), 3.0) << "a style the new sheet lacks stays readable";
  EXPECT_EQ(sheet.Find(u"Gone"), nullptr);
  EXPECT_EQ(sheet.Count(), 2);

  // Clear empties the sheet but does not free the styles that lists refer to, so the reads below
  // go through pointers taken before the copy.
  sheet.Clear();
  EXPECT_EQ(sheet.Count(), 0);
  EXPECT_EQ(para.GetStyle()->FId, u"body");
  EXPECT_EQ(run.GetStyle()->FName, u"Emph");
  EXPECT_EQ(para.GetStyledSpaceAfter(), 12.0);
}

TEST(Styles, ReusedStyleStartsFresh) {
  TKDNStyles sheet;
  TKDNParaStyle *h = sheet.AddPara(u"H");
  TKDNParaStyle *base = sheet.AddPara(u"Base");
  // Base is missing from the other sheet, so a link left in the refilled H would lead to a style
  // that is no longer in the sheet.
  h->FBasedOn = base;
  h->FPriority = 5;
  h->FPAPX->SetIndentRight(4);
  h->FCHPX->SetBold(true);
  TKDNStyles other;
  other.AddPara(u"H");
  sheet.Assign(&other);
  EXPECT_EQ(sheet.Find(u"H"), h);
  EXPECT_EQ(h->FBasedOn, nullptr);
  EXPECT_EQ(h->FPriority, 0);
  // Has and Assigned ask whether the list itself holds the value, so a leftover cannot be mistaken
  // for one that comes from the master.
  EXPECT_FALSE(h->FPAPX->Has(kdpiIndentRight));
  EXPECT_FALSE(h->FCHPX->Assigned(kdciBold));
}

TEST(Styles, StyleOfADifferentKindIsNotReused) {
  TKDNStyles sheet;
  TKDNCharStyle *c = sheet.AddChar(u"X");
  TKDNCHPX run(sheet.FMasterCHP.get());
  run.SetStyle(c);
  TKDNStyles other;
  other.AddPara(u"X");
  sheet.Assign(&other);
  // An object cannot change from a character to a paragraph style, so the same id needs a new
  // object here. The cast gives both sides of the comparison the same pointer type.
  EXPECT_NE(sheet.Find(u"X"), static_cast<TKDNStyle *>(c));
  EXPECT_EQ(sheet.Find(u"X")->Type_(), astPara);
  EXPECT_EQ(run.GetStyle(), c) << "still readable";
}

TEST(Styles, CopyingAListWithAStyleMissingInTheTargetDropsTheReference) {
  TKDNStyles src, dst;
  TKDNCharStyle *only = src.AddChar(u"OnlyHere");
  TKDNCharStyle *both = src.AddChar(u"Both");
  TKDNCharStyle *target = dst.AddChar(u"both", u"Both");
  TKDNCHPX a(src.FMasterCHP.get()), b(src.FMasterCHP.get());
  a.SetStyle(only);
  b.SetStyle(both);
  TKDNCHPX copyA(dst.FMasterCHP.get()), copyB(dst.FMasterCHP.get());
  // The second argument is the target sheet. The style is looked up there by id, ignoring case, so
  // Both finds both, while OnlyHere has no match and must not keep pointing into the source sheet.
  copyA.Assign(&a, &dst);
  copyB.Assign(&b, &dst);
  EXPECT_EQ(copyA.GetStyle(), nullptr);
  EXPECT_EQ(copyB.GetStyle(), target);
  TKDNCHPX same(src.FMasterCHP.get());
  same.Assign(&a, nullptr);
  EXPECT_EQ(same.GetStyle(), only) << "without a sheet the reference is kept";
}

TEST(Styles, CopyingWithASourceSheetAddsMissingStyles) {
  TKDNStyles src, dst;
  TKDNParaStyle *base = src.AddPara(u"Base");
  TKDNParaStyle *st = src.AddPara(u"Caption");
  st->FBasedOn = base;
  st->FPAPX->SetIndentLeft(3);
  TKDNPAPX p(src.FMasterPAP.get());
  p.SetStyle(st);
  p.SetNumbering(nullptr);
  TKDNPAPX copy(dst.FMasterPAP.get());
  // The third argument names the source sheet, and this is what allows a missing style to be added
  // to the target instead of dropped.
  copy.Assign(&p, &dst, &src);
  ASSERT_NE(copy.GetStyle(), nullptr);
  EXPECT_EQ(copy.GetStyle()->FStyles, &dst);
  EXPECT_EQ(copy.GetStyle()->FPAPX->GetIndentLeft(), 3.0);
  EXPECT_EQ(copy.GetStyle()->FPAPX->FPAP, dst.FMasterPAP.get());
  TKDNPAPX again(dst.FMasterPAP.get());
  again.Assign(&p, &dst, &src);
  EXPECT_EQ(again.GetStyle(), copy.GetStyle()) << "found by id the second time";
  TKDNPAPX noSheet(dst.FMasterPAP.get());
  noSheet.Assign(&p, nullptr, &src);
  EXPECT_EQ(noSheet.Find(kdpiStyle), -1) << "object values are left out without a sheet";
}

TEST(Styles, AddIfNotHasAnswersTheSheetsOwnStyle) {
  TKDNStyles src, dst;
  TKDNParaStyle *mine = dst.AddPara(u"Title");
  TKDNParaStyle *theirs = src.AddPara(u"title", u"Other name");
  // The id decides, ignoring case, and the differing name does not matter. The caller must go on
  // with the returned style, which may not be the one passed in.
  EXPECT_EQ(dst.AddIfNotHas(theirs, &src), mine);
  TKDNCharStyle *c = src.AddChar(u"Strong");
  c->FCHPX->SetBold(true);
  c->FPriority = 22;
  TKDNStyle *added = dst.AddIfNotHas(c, &src);
  EXPECT_NE(added, c);
  EXPECT_EQ(added->FStyles, &dst);
  EXPECT_EQ(added->FPriority, 22);
  EXPECT_TRUE(static_cast<TKDNCharStyle *>(added)->FCHPX->GetBold());
  EXPECT_EQ(dst.AddIfNotHas(nullptr, &src), nullptr);
}

TEST(Styles, AppendSkipsNamesAlreadyPresent) {
  TKDNStyles src, dst;
  src.AddPara(u"P1", u"Shared");
  src.AddPara(u"P2", u"New");
  dst.AddPara(u"Own", u"shared");
  // Unlike AddIfNotHas, Append compares names: P1 is skipped because its name matches Own's apart
  // from case, although the ids differ.
  dst.Append(&src);
  ASSERT_EQ(dst.Count(), 2);
  EXPECT_EQ(dst.GetStyle(1)->FId, u"P2");
}

TEST(Styles, TableStyleCopyCarriesParagraphAndTableListsOnly) {
  TKDNStyles src;
  TKDNTableStyle *t = src.AddTable(u"Grid");
  // Zero is set on purpose: Has must tell a value of 0 from one that was not set.
  t->FPAPX->SetSpaceAfter(0);
  t->FTAPX->AddBorderTop()->FWidth = 0.5;
  t->FCHPX->SetBold(true);
  t->AddProps()->Add();
  t->AddCellProps();
  TKDNStyles dst;
  dst.Assign(&src);
  auto *c = dst.GetTables(u"Grid");
  EXPECT_TRUE(c->FPAPX->Has(kdpiSpaceAfter));
  ASSERT_NE(c->FTAPX->GetBorderTop(), nullptr);
  // The border must be a new object, or a change in one sheet would show in the other.
  EXPECT_NE(c->FTAPX->GetBorderTop(), t->FTAPX->GetBorderTop());
  EXPECT_FALSE(c->FCHPX->Assigned(kdciBold));
  EXPECT_EQ(c->FProps, nullptr);
  EXPECT_EQ(c->FCellProps, nullptr);
}

TEST(Styles, DuplicateIdsCopyPositionByPosition) {
  TKDNStyles src;
  src.AddNumbering(u"NoList", u"No List")->FPriority = 1;
  src.AddNumbering(u"NoList", u"No List")->FPriority = 2;
  TKDNStyles dst;
  // Both source styles have the same id, so finding the target by id alone would fill one style
  // twice and lose priority 1. Copying by position keeps both, and Find answers the first.
  dst.Assign(&src);
  ASSERT_EQ(dst.Count(), 2);
  EXPECT_EQ(dst.GetStyle(0)->FPriority, 1);
  EXPECT_EQ(dst.GetStyle(1)->FPriority, 2);
  EXPECT_EQ(dst.Find(u"NoList"), dst.GetStyle(0));
  dst.Assign(&dst);
  EXPECT_EQ(dst.Count(), 2) << "assigning a sheet to itself keeps it";
}

TEST(Styles, ClearResetsTheMasters) {
  TKDNStyles s;
  // The masters hold the base values that property lists fall back on, so Clear has to restore
  // their defaults as well as remove the styles.
  s.FMasterCHP->FFontName = u"X";
  s.FMasterPAP->FSpaceAfter = 1;
  s.FMasterTAP->FCellMargLeft = 1;
  s.AddPara(u"P");
  s.Clear();
  EXPECT_EQ(s.FMasterCHP->FFontName, u"Arial");
  EXPECT_EQ(s.FMasterPAP->FSpaceAfter, 8.0);
  EXPECT_EQ(s.FMasterTAP->FCellMargLeft, 5.6);
  EXPECT_EQ(s.Count(), 0);
  EXPECT_EQ(s.Find(u"P"), nullptr);
  EXPECT_EQ(s.AddPara(u"P")->FId, u"P");
}
