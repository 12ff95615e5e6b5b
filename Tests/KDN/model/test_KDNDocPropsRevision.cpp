// Tracked-change records and document properties.
#include <gtest/gtest.h>

#include "model/KDNDocProps.h"
#include "rtl/DateUtils.h"

using namespace kdn;

// Clone carries over every field set here except the name, including an FEnabled that differs from
// its default of true.
TEST(RevisionData, CreateAndPlainCopy) {
  TKDNRevisionData r;
  EXPECT_TRUE(r.FEnabled);
  EXPECT_EQ(r.FId, 0);
  r.FId = 4;
  r.FName = u"name1";
  r.FAuthor = u"Ann";
  r.FDate = 45000.5;
  r.FRevType = artDelete;
  r.FColor = 0xFF;
  r.FEnabled = false;
  TKDNDocPropBorder obj;
  // The record only refers to this object. It is a local variable, so no record may delete it, and
  // the clone ends up with the same pointer.
  r.FObject = &obj;
  std::unique_ptr<TKDNRevisionData> c = r.Clone();
  EXPECT_EQ(c->FId, 4);
  EXPECT_EQ(c->FName, u"") << "the name is not copied";
  EXPECT_EQ(c->FAuthor, u"Ann");
  EXPECT_EQ(c->FDate, 45000.5);
  EXPECT_EQ(c->FRevType, artDelete);
  EXPECT_EQ(c->FColor, 0xFFu);
  EXPECT_FALSE(c->FEnabled);
  EXPECT_EQ(c->FObject, &obj);
}

TEST(RevisionData, DestructionTellsTheTracker) {
  std::vector<TKDNRevisionData *> gone;
  auto r = std::make_unique<TKDNRevisionData>();
  r->FDelEvent = [&](TKDNRevisionData *x) { gone.push_back(x); };
  // The plain pointer is kept only to compare addresses. The object is gone by then and must not
  // be read through it.
  TKDNRevisionData *raw = r.get();
  std::unique_ptr<TKDNRevisionData> copy = r->Clone();  // the copy carries the event too
  r.reset();
  // The count is asserted so that gone[0] exists when it is read.
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0], raw);
  copy.reset();
  EXPECT_EQ(gone.size(), 2u);
}

// Equal wants the same id, type and author, with case counting in the author. SameSession also
// wants the id to be -1: two records with id 3 are equal, yet belong to no common session and
// cannot be combined.
TEST(RevisionData, SessionEqualityAndCombining) {
  struct Case {
    int idA, idB;
    TKDNRevisionType typeA, typeB;
    String authorA, authorB;
    bool equal, same, combine;
  } cases[] = {
      {-1, -1, artInsert, artInsert, u"Ann", u"Ann", true, true, true},
      {3, 3, artInsert, artInsert, u"Ann", u"Ann", true, false, false},
      {-1, -1, artInsert, artDelete, u"Ann", u"Ann", false, false, false},
      {-1, -1, artInsert, artInsert, u"Ann", u"ann", false, false, false},
      {-1, 2, artInsert, artInsert, u"Ann", u"Ann", false, false, false},
  };
  for (const Case &k : cases) {
    TKDNRevisionData a, b;
    a.FId = k.idA;
    b.FId = k.idB;
    a.FRevType = k.typeA;
    b.FRevType = k.typeB;
    a.FAuthor = k.authorA;
    b.FAuthor = k.authorB;
    EXPECT_EQ(a.Equal(&b), k.equal);
    EXPECT_EQ(a.SameSession(&b), k.same);
    EXPECT_EQ(a.CanCombine(&b), k.combine);
  }
  TKDNRevisionData a;
  TKDNDocPropBorder notARevision;
  // Equal accepts other kinds of property objects and answers false for them.
  EXPECT_FALSE(a.Equal(&notARevision));
}

TEST(RevisionDataCHPX, SavedPropertiesTakePartInEquality) {
  TKDNCHP m;
  // The id of -1 matters, because records with another id could not be combined even when their
  // saved properties match.
  auto make = [&](bool withSaved, bool bold) {
    auto r = std::make_unique<TKDNRevisionDataCHPX>();
    r->FId = -1;
    r->FAuthor = u"Bo";
    r->FRevType = artFormatCHPX;
    if (withSaved) r->AddCHPX(&m)->SetBold(bold);
    return r;
  };
  auto none1 = make(false, false), none2 = make(false, false);
  // The third record does have saved properties, with bold stored as false. It differs from the
  // bold ones by value, and from the empty ones by having a list at all.
  auto bold1 = make(true, true), bold2 = make(true, true), plain = make(true, false);
  EXPECT_TRUE(none1->Equal(none2.get()));
  EXPECT_TRUE(bold1->Equal(bold2.get()));
  EXPECT_TRUE(bold1->CanCombine(bold2.get()));
  EXPECT_FALSE(bold1->Equal(plain.get()));
  EXPECT_FALSE(bold1->Equal(none1.get())) << "one with and one without saved properties";
  EXPECT_FALSE(none1->Equal(bold1.get()));
  TKDNRevisionData base;
  base.FId = -1;
  base.FAuthor = u"Bo";
  base.FRevType = artFormatCHPX;
  EXPECT_FALSE(none1->Equal(&base)) << "a plain record is not a character record";
}

TEST(RevisionDataCHPX, CopiesKeepTheSavedPropertiesDeeply) {
  TKDNCHP m;
  auto r = std::make_unique<TKDNRevisionDataCHPX>();
  r->FAuthor = u"Cy";
  r->AddCHPX(&m)->SetItalic(true);
  // A border inside the saved list tests the second level of copying: a clone that shared it would
  // lose it when the original is destroyed.
  r->FCHPX->AddBorder()->FWidth = 3;
  std::unique_ptr<TKDNRevisionData> c = r->Clone();
  // Clone returns the base type, so the cast shows that the copy is still a character record and
  // was not cut down to a plain one.
  auto *cc = dynamic_cast<TKDNRevisionDataCHPX *>(c.get());
  ASSERT_NE(cc, nullptr);
  ASSERT_NE(cc->FCHPX, nullptr);
  EXPECT_NE(cc->FCHPX.get(), r->FCHPX.get());
  r.reset();
  EXPECT_TRUE(cc->FCHPX->GetItalic());
  EXPECT_EQ(cc->FCHPX->GetBorder()->FWidth, 3.0);
  EXPECT_EQ(cc->FAuthor, u"Cy");

  // Property lists copy revision data the same way.
  TKDNCHPX run(&m);
  auto rev = std::make_unique<TKDNRevisionDataCHPX>();
  rev->AddCHPX(&m)->SetSize(20);
  run.AddRevision(std::move(rev));
  TKDNCHPX copy(&m);
  copy.Assign(&run, nullptr);
  ASSERT_NE(copy.GetRevision(), nullptr);
  ASSERT_NE(copy.GetRevision()->FCHPX, nullptr);
  EXPECT_EQ(copy.GetRevision()->FCHPX->GetSize(), 20.0);
  EXPECT_TRUE(copy.Equal(&run));
  // The change goes only into the copy's saved properties. That the lists now differ shows that
  // comparing two lists looks inside their revision records, and that the source was not changed
  // along.
  copy.GetRevision()->FCHPX->SetSize(21);
  EXPECT_FALSE(copy.Equal(&run));
}

TEST(RevisionDataPAPX, CopiedAndComparedWithTheirSavedProperties) {
  TKDNPAP m;
  TKDNPAPX para(&m);
  auto rev = std::make_unique<TKDNRevisionDataPAPX>();
  rev->FId = 7;
  rev->AddPAPX(&m)->SetIndentLeft(10);
  // The move hands the record to the paragraph, so from here on it is reached through GetRevision
  // only.
  para.AddRevision(std::move(rev));
  TKDNPAPX copy(&m);
  copy.Assign(&para, nullptr);
  ASSERT_NE(copy.GetRevision(), nullptr);
  ASSERT_NE(copy.GetRevision()->FPAPX, nullptr);
  EXPECT_NE(copy.GetRevision()->FPAPX.get(), para.GetRevision()->FPAPX.get());
  EXPECT_EQ(copy.GetRevision()->FPAPX->GetIndentLeft(), 10.0);
  EXPECT_TRUE(copy.Equal(&para));
  // One changed indent, 11 against 10, must show at both levels: in the comparison of the
  // paragraphs and in that of the records themselves.
  copy.GetRevision()->FPAPX->SetIndentLeft(11);
  EXPECT_FALSE(copy.Equal(&para));
  EXPECT_FALSE(copy.GetRevision()->Equal(para.GetRevision()));
}

TEST(DocumentProperties, ClearStampsNowAndKeepsVersionAndFileName) {
  TKDNDocumentProperties p;
  p.FTitle = u"T";
  p.FApplication = u"A";
  p.FAppVersion = u"1.0";
  p.FFilename = u"f.docx";
  p.FLastPrinted = 5;
  // Clear stamps the created and modified times from the clock, so a fixed clock makes them
  // predictable. It is reset right after the call, because the setting would otherwise reach later
  // tests.
  SetClock([] { return 46000.25; });
  p.Clear();
  ResetClock();
  EXPECT_EQ(p.FTitle, u"");
  EXPECT_EQ(p.FApplication, u"");
  EXPECT_EQ(p.FAppVersion, u"1.0");
  EXPECT_EQ(p.FFilename, u"f.docx");
  EXPECT_EQ(p.FLastPrinted, 0.0);
  EXPECT_EQ(p.FCreated, 46000.25);
  EXPECT_EQ(p.FLastModified, p.FCreated);
}

TEST(RevisionTables, NamesAndColours) {
  EXPECT_EQ(String(KDNRevisionTypeName[artMoveFrom]), u"Move from");
  EXPECT_EQ(String(KDNRevisionTypeName[artFormatPAPX]), u"PAPX");
  // Two author indexes may share one colour, so a colour alone does not identify an author's
  // index.
  EXPECT_EQ(KDNRevisionAuthorColor[3], KDNRevisionAuthorColor[10]);
  EXPECT_EQ(KDNRevisionAuthorColor[12], 0x8C8901u);
  EXPECT_EQ(String(KDNCharRunBreakTypeName[acrbMarker]), u"Marker");
}
