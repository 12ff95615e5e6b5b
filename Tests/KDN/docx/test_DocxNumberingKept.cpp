// What a DOCX save keeps of lists: a level's template code and tentative mark, the hint beside its
// label's fonts, legal numbering, restarts, linked styles and an empty text; every instance a
// paragraph or a style can name (a second plain one, one that starts again); a list a numbering
// style defines, named through an entry that only links to that style; what the part holds beyond
// its lists; a picture bullet with its picture, related from the numbering part (one the save cannot
// write is said); what the reader did not take of lists, instances and a section's properties. The
// labels are LibreOffice's, as loaded and after a save. The fixtures and the labels are made by
// Tests/data/docx-numbering-kept/make_kept.py.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "DocxLoaded.h"
#include "DocxPackageCheck.h"
#include "DocxTestSupport.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/Unicode.h"

using namespace kdn;

namespace {

// How often a part holds kind AKind: an element "<name", or an attribute "element@name".
int NumberingCount(const std::string &AXml, const std::string &AKind) {
  const size_t at = AKind.find('@');
  const std::string open = "<" + (at == std::string::npos ? AKind.substr(1) : AKind.substr(0, at));
  const std::string attribute = at == std::string::npos ? std::string() : " " + AKind.substr(at + 1) + "=";
  int n = 0;
  for (size_t p = AXml.find(open); p != std::string::npos; p = AXml.find(open, p + 1)) {
    const size_t end = p + open.size();
    if (end >= AXml.size() || (AXml[end] != ' ' && AXml[end] != '/' && AXml[end] != '>')) continue;
    const std::string tag = AXml.substr(p, AXml.find('>', p) - p);
    n += attribute.empty() || tag.find(attribute) != std::string::npos;
  }
  return n;
}

// Puts the bytes of data file AName in APackage.
void PackageInto(TMemoryStream &APackage, const std::string &AName) {
  const std::string bytes = test::ReadFileBytes(test::DataFile(AName));
  APackage.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

TMemoryStream &NumberingFixture() {
  static TMemoryStream fixture;
  if (fixture.Size() == 0) PackageInto(fixture, "docx-numbering-kept/numbering-kept.docx");
  return fixture;
}

struct TNumberingOpened : test::TDocxLoaded {
  explicit TNumberingOpened(TMemoryStream &APackage) : TDocxLoaded(APackage) {}
  // The numbering part of a save (AOut holds the package).
  std::string Saved(TMemoryStream &AOut) {
    TKDNWriteDOCX(&Doc).SaveToStream(&AOut);
    EXPECT_EQ(test::DocxPackageFaults(AOut), "");
    return test::PartText(AOut, "word/numbering.xml");
  }
  // The text with its list labels, one paragraph a line, blanks around each line dropped.
  std::string Shown() {
    const std::string text = StringToUTF8(Doc.GetFileText());
    std::string out, line;
    auto flush = [&] {
      const size_t first = line.find_first_not_of(" \t");
      if (first != std::string::npos) out += line.substr(first, line.find_last_not_of(" \t") - first + 1) + "\n";
      line.clear();
    };
    for (char c : text)
      if (c == '\n' || c == '\r')
        flush();
      else
        line += c == '\t' ? ' ' : c;
    flush();
    return out;
  }
};

// Kinds the fixture's numbering part holds that the model holds or keeps, each as often in a save.
constexpr const char *kNumberingKinds[] = {
    "w:lvl@w:tplc",     "w:lvl@w:tentative", "w:rFonts@w:hint",  "<w:rFonts",
    "<w:rPr",           "<w:lvlText",        "<w:isLgl",         "<w:lvlRestart",
    "<w:pStyle",        "<w:suff",           "<w:num",           "w:num@w:numId",
    "<w:abstractNumId", "<w:lvlOverride",    "<w:startOverride", "<w:numIdMacAtCleanup"};

// The value of attribute AName in the first start tag AOpen of AXml, empty for none.
std::string_view StartTagValueOf(std::string_view AXml, std::string_view AOpen, std::string_view AName) {
  const size_t at = AXml.find(AOpen);
  if (at == std::string_view::npos) return {};
  const std::string_view tag = AXml.substr(at, AXml.find('>', at) - at);
  const std::string key = " " + std::string(AName) + "=\"";
  const size_t value = tag.find(key);
  if (value == std::string_view::npos) return {};
  const size_t from = value + key.size();
  return tag.substr(from, tag.find('"', from) - from);
}

}  // namespace

TEST(DocxNumberingKept, EveryKindIsSavedAsOftenAsTheFileHoldsIt) {
  const std::string original = test::PackageEntry(NumberingFixture(), "word/numbering.xml");
  TNumberingOpened opened(NumberingFixture());
  TMemoryStream out;
  const std::string saved = opened.Saved(out);
  for (const char *kind : kNumberingKinds) {
    SCOPED_TRACE(kind);
    EXPECT_GT(NumberingCount(original, kind), 0);
    EXPECT_GE(NumberingCount(saved, kind), NumberingCount(original, kind));
  }
  // Whole values, as read.
  EXPECT_NE(saved.find("w:hint=\"default\""), std::string::npos);
  EXPECT_NE(saved.find("<w:lvlText w:val=\"\""), std::string::npos);
  EXPECT_NE(saved.find("<w:numIdMacAtCleanup w:val=\"3\""), std::string::npos);
  // The lists' own elements.
  EXPECT_NE(saved.find("<w:nsid w:val=\"1A2B3C4D\""), std::string::npos);
  EXPECT_NE(saved.find("<w:nsid w:val=\"5E6F7A8B\""), std::string::npos);
  EXPECT_NE(saved.find("<w:multiLevelType w:val=\"hybridMultilevel\""), std::string::npos);
  // A save of the save writes the same part (a level's tab stops or fonts are not added again).
  TNumberingOpened again(out);
  TMemoryStream out2;
  EXPECT_EQ(again.Saved(out2), saved);
}

TEST(DocxNumberingKept, LabelsAsLibreOfficeShowsThemLoadedAndSaved) {
  const std::string expected = test::ReadFileBytes(test::DataFile("docx-numbering-kept/numbering-kept-expected.txt"));
  TNumberingOpened opened(NumberingFixture());
  EXPECT_EQ(opened.Shown(), expected);
  TMemoryStream out;
  opened.Saved(out);
  TNumberingOpened saved(out);
  EXPECT_EQ(saved.Shown(), expected);
}

TEST(DocxNumberingKept, AnEditedLevelFontIsWrittenFromTheModel) {
  // What was kept beside the bullet's fonts is stale once the level has another face: the save
  // writes the model's face, for every script, and not the one read.
  TNumberingOpened opened(NumberingFixture());
  TKDNNumberingsList *list = opened.Doc.Numberings()->FindList(0);
  ASSERT_NE(list, nullptr);
  ASSERT_GT(list->Count(), 1);
  list->GetItems(1)->FCHPX->SetFontName(u"Wingdings");
  TMemoryStream out;
  const std::string saved = opened.Saved(out);
  EXPECT_NE(saved.find("w:ascii=\"Wingdings\" w:hAnsi=\"Wingdings\" w:cs=\"Wingdings\""), std::string::npos);
  EXPECT_EQ(saved.find("\"Symbol\""), std::string::npos);
}

TEST(DocxNumberingKept, APictureBulletIsSavedWithItsPicture) {
  // The bullet as read (its VML shape and type) names the picture as the save relates it from the
  // numbering part, the level names the bullet, and nothing is said lost; a save of the save writes
  // the same part.
  TMemoryStream package;
  PackageInto(package, "docx-numbering-kept/picture-bullet.docx");
  const std::string original = test::PackageEntry(package, "word/numbering.xml");
  TNumberingOpened opened(package);
  ASSERT_NE(opened.Doc.Numberings()->Find(0, 0), nullptr);
  ASSERT_NE(opened.Doc.Numberings()->Find(0, 0)->FPicture, nullptr);
  opened.Errors.Clear();
  TMemoryStream out;
  const std::string saved = opened.Saved(out);
  for (const char *kind : {"<w:numPicBullet", "w:numPicBullet@w:numPicBulletId", "<w:pict", "<v:shapetype",
                           "<o:lock", "<v:shape", "v:shape@o:bullet", "<v:imagedata", "<w:lvlPicBulletId"}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(NumberingCount(saved, kind), NumberingCount(original, kind));
  }
  EXPECT_NE(saved.find("<w:lvlPicBulletId w:val=\"0\""), std::string::npos);
  // The relationship the bullet names is the numbering part's own, to the picture's bytes.
  const std::string id = std::string(StartTagValueOf(saved, "<v:imagedata", "r:id"));
  ASSERT_FALSE(id.empty());
  const std::string rels = test::PartText(out, "word/_rels/numbering.xml.rels");
  const size_t rel = rels.find("Id=\"" + id + "\"");
  ASSERT_NE(rel, std::string::npos) << rels;
  const std::string target = std::string(StartTagValueOf(rels.substr(rels.rfind('<', rel)), "<Relationship", "Target"));
  EXPECT_EQ(test::PackageEntry(out, "word/" + target), test::PackageEntry(package, "word/media/image1.png"));
  TStringList said;
  opened.Errors.GetWarnings(said);
  EXPECT_EQ(StringToUTF8(said.Text()).find("picture bullets"), std::string::npos) << StringToUTF8(said.Text());
  TNumberingOpened again(out);
  TMemoryStream out2;
  EXPECT_EQ(again.Saved(out2), saved);
}

TEST(DocxNumberingKept, APictureBulletNoneIsWrittenForIsSaid) {
  // A level given a picture no bullet of the package held keeps its text bullet, and the save says
  // so; a document without picture bullets hears nothing of them.
  TMemoryStream package;
  PackageInto(package, "docx-numbering-kept/picture-bullet.docx");
  TNumberingOpened opened(package);
  TKDNNumbering *level = opened.Doc.Numberings()->Find(0, 0);
  ASSERT_NE(level, nullptr);
  ASSERT_NE(level->FPicture, nullptr);
  TKDNNumbering *second = opened.Doc.Numberings()->FindList(0)->Add(1);
  ASSERT_NE(second, nullptr);
  second->AddPicture(level->FPicture->Picture());
  opened.Errors.Clear();
  TMemoryStream out;
  const std::string saved = opened.Saved(out);
  EXPECT_EQ(NumberingCount(saved, "<w:lvlPicBulletId"), 1);
  TStringList said;
  opened.Errors.GetWarnings(said);
  EXPECT_NE(StringToUTF8(said.Text()).find("picture bullets lost: 1 list level"), std::string::npos)
      << StringToUTF8(said.Text());
  TNumberingOpened plain(NumberingFixture());
  plain.Errors.Clear();
  TMemoryStream again;
  plain.Saved(again);
  TStringList none;
  plain.Errors.GetWarnings(none);
  EXPECT_EQ(StringToUTF8(none.Text()).find("picture bullets"), std::string::npos);
}

TEST(DocxNumberingKept, ADocumentReadNextWritesNoneOfTheLastOnesPart) {
  // What the numbering part held beyond its lists goes with the document read, not with the next
  // one read into the same editor once emptied (that one has no numbering part).
  TNumberingOpened opened(NumberingFixture());
  opened.Doc.Clear();
  TMemoryStream next;
  PackageInto(next, "docx-census/kept-text.docx");
  next.SetPosition(0);
  TKDNReadDOCX(&opened.Doc).LoadFromStream(&next);
  TMemoryStream out;
  EXPECT_EQ(opened.Saved(out).find("numIdMacAtCleanup"), std::string::npos);
}

TEST(DocxNumberingKept, WhatTheReaderDidNotTakeIsSavedAsRead) {
  // Attributes of ignorable prefixes on lists and instances, a list and an instance under an id
  // given before, an attribute no schema gives a section's properties: each in the save as read,
  // as often as the file holds it, and a save of the save writes the same.
  struct TCase {
    const char *Fixture;
    const char *Part;
    const char *Kind;
    const char *Whole;  // as the save must hold it
  };
  static constexpr TCase cases[] = {
      {"picture-bullet.docx", "word/numbering.xml", "w:abstractNum@w15:restartNumberingAfterBreak",
       "<w:abstractNum w:abstractNumId=\"0\" xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\" "
       "w15:restartNumberingAfterBreak=\"0\""},
      {"ids-again.docx", "word/numbering.xml", "w:abstractNum@w15:restartNumberingAfterBreak",
       "w15:restartNumberingAfterBreak=\"0\""},
      {"numbering-kept.docx", "word/numbering.xml", "w:abstractNum@w15:restartNumberingAfterBreak",
       "w15:restartNumberingAfterBreak=\"0\""},
      {"numbering-kept.docx", "word/numbering.xml", "<w:numStyleLink",
       "<w:nsid w:val=\"6A7B8C9D\"/><w:multiLevelType w:val=\"multilevel\"/><w:tmpl w:val=\"2C3D4E5F\"/>"
       "<w:numStyleLink w:val=\"OutlineList\"/></w:abstractNum>"},
      {"numbering-kept.docx", "word/numbering.xml", "w:num@w16cid:durableId", "w16cid:durableId=\"105\""},
      {"picture-bullet.docx", "word/numbering.xml", "w:num@w16cid:durableId", "w16cid:durableId=\"201\""},
      {"ids-again.docx", "word/numbering.xml", "<w:abstractNum", "<w:nsid w:val=\"2B7EE3DF\""},
      {"ids-again.docx", "word/numbering.xml", "<w:tmpl", "<w:tmpl w:val=\"79124D86\""},
      {"ids-again.docx", "word/numbering.xml", "<w:num", "w16cid:durableId=\"302\""},
      {"ids-again.docx", "word/numbering.xml", "w:num@w16cid:durableId", "w16cid:durableId=\"301\""},
      {"ids-again.docx", "word/document.xml", "w:sectPr@w:type", "<w:sectPr w:type=\"nextPage\""},
      {"ids-again.docx", "word/numbering.xml", "<mc:AlternateContent",
       "<w:start w:val=\"1\"/><mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/"
       "2006\"><mc:Choice Requires=\"w14\"><w:numFmt w:val=\"custom\" w:format=\"001, 002, 003, ...\"/></mc:Choice>"
       "<mc:Fallback><w:numFmt w:val=\"decimal\"/></mc:Fallback></mc:AlternateContent><w:lvlText w:val=\"%2.\"/>"},
      {"ids-again.docx", "word/numbering.xml", "<w:numFmt", "<w:numFmt w:val=\"bullet\"/>"},
      {"ids-again.docx", "word/numbering.xml", "w:numFmt@w:format", "w:format=\"001, 002, 003, ...\""},
      // An instance's override that names its level alone, in its place before the one that starts
      // the next level again.
      {"overrides-kept.docx", "word/numbering.xml", "<w:lvlOverride",
       "<w:abstractNumId w:val=\"1\"/><w:lvlOverride w:ilvl=\"0\"/><w:lvlOverride w:ilvl=\"1\">"
       "<w:startOverride w:val=\"5\"/></w:lvlOverride></w:num>"},
      {"overrides-kept.docx", "word/numbering.xml", "w:lvlOverride@w:ilvl", "<w:lvlOverride w:ilvl=\"0\"/>"},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(std::string(c.Fixture) + " " + c.Kind);
    TMemoryStream package;
    PackageInto(package, std::string("docx-numbering-kept/") + c.Fixture);
    const std::string original = test::PackageEntry(package, c.Part);
    TNumberingOpened opened(package);
    TMemoryStream out;
    opened.Saved(out);
    const std::string saved = test::PartText(out, c.Part);
    ASSERT_GT(NumberingCount(original, c.Kind), 0);
    EXPECT_EQ(NumberingCount(saved, c.Kind), NumberingCount(original, c.Kind));
    EXPECT_NE(saved.find(c.Whole), std::string::npos) << saved;
    TNumberingOpened again(out);
    TMemoryStream out2;
    again.Saved(out2);
    EXPECT_EQ(test::PartText(out2, c.Part), saved);
  }
}

TEST(DocxNumberingKept, ACustomFormatAnEditChangedIsWrittenFromTheModel) {
  // The alternate content of a custom format stands for the level's format only while the level's
  // format is the one read: a level set to another is written as the model has it, once.
  TMemoryStream package;
  PackageInto(package, "docx-numbering-kept/ids-again.docx");
  TNumberingOpened opened(package);
  TKDNNumbering *level = opened.Doc.Numberings()->Find(990, 1);
  ASSERT_NE(level, nullptr);
  level->FStyle = anstLowerRoman;
  TMemoryStream out;
  const std::string saved = opened.Saved(out);
  EXPECT_EQ(saved.find("AlternateContent"), std::string::npos);
  EXPECT_EQ(saved.find("w:format="), std::string::npos);
  EXPECT_NE(saved.find("<w:numFmt w:val=\"lowerRoman\"/>"), std::string::npos);
}

TEST(DocxNumberingKept, AnInstanceDurableIdIsWrittenOnce) {
  // Each instance keeps its own id: one a list's copy or a second plain instance is made from is
  // not repeated on another.
  TNumberingOpened opened(NumberingFixture());
  TMemoryStream out;
  const std::string saved = opened.Saved(out);
  for (const char *id : {"\"101\"", "\"102\"", "\"103\"", "\"104\"", "\"105\""}) {
    SCOPED_TRACE(id);
    const std::string attribute = std::string("w16cid:durableId=") + id;
    const size_t first = saved.find(attribute);
    EXPECT_EQ(saved.find(attribute, first == std::string::npos ? first : first + 1), std::string::npos);
  }
}

TEST(DocxNumberingKept, AnOverrideTheModelHoldsIsWrittenFromTheModel) {
  // Of an instance's overrides only the one that names its level alone is kept: a start an edit
  // took away is not written again from what was read, and the kept override stays.
  TMemoryStream package;
  PackageInto(package, "docx-numbering-kept/overrides-kept.docx");
  TNumberingOpened opened(package);
  TKDNNumberingsList *instance = nullptr;
  for (int i = 0; i < opened.Doc.Numberings()->Count(); ++i)
    if (opened.Doc.Numberings()->Items(i)->FCountsWithId >= 0) instance = opened.Doc.Numberings()->Items(i);
  ASSERT_NE(instance, nullptr);
  ASSERT_EQ(instance->FRestartLevels, 2);
  instance->FRestartLevels = 0;
  TMemoryStream out;
  const std::string saved = opened.Saved(out);
  EXPECT_EQ(NumberingCount(saved, "<w:startOverride"), 0) << saved;
  EXPECT_EQ(NumberingCount(saved, "<w:lvlOverride"), 1) << saved;
  EXPECT_NE(saved.find("<w:lvlOverride w:ilvl=\"0\"/>"), std::string::npos) << saved;
}
