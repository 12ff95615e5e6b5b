// What a DOCX element holds and the model does not goes back out with its model item, in its place,
// by one mechanism (no list of names): run, paragraph, table, row, cell, section, numbering level
// and settings; the theme part as read. A value the model holds is written from the model, and an
// edit of it leaves what was kept with it out. The fixtures are written as word processors write
// them (declared namespaces, ignorable prefixes).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocxPackageCheck.h"
#include "DocxReadFixture.h"
#include "DocxSavedTwice.h"
#include "DocxTestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "rtl/StringList.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn::test {
namespace {

const std::string kMc = "http://schemas.openxmlformats.org/markup-compatibility/2006";
const std::string kW14 = "http://schemas.microsoft.com/office/word/2010/wordml";

// A run, paragraph, table and section whose elements the model holds only in part.
const std::string kBody =
    "<w:p><w:pPr><w:widowControl w:val=\"0\"/><w:suppressAutoHyphens/><w:spacing w:after=\"120\"/></w:pPr>"
    "<w:r><w:rPr xmlns:mc=\"" + kMc + "\" xmlns:w14=\"" + kW14 + "\" mc:Ignorable=\"w14\">"
    "<w:color w:val=\"1F3864\" w:themeColor=\"accent1\" w:themeShade=\"80\"/><w:lang w:val=\"de-DE\"/>"
    "<w14:glow w14:rad=\"63500\"><w14:schemeClr w14:val=\"accent1\"/></w14:glow></w:rPr>"
    "<w:t>glowing</w:t></w:r></w:p>"
    "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblCellSpacing w:w=\"20\" w:type=\"dxa\"/></w:tblPr>"
    "<w:tblGrid><w:gridCol w:w=\"4000\"/></w:tblGrid><w:tr><w:trPr><w:tblCellSpacing w:w=\"20\" w:type=\"dxa\"/>"
    "</w:trPr><w:tc><w:tcPr><w:tcW w:w=\"4000\" w:type=\"dxa\"/><w:noWrap/></w:tcPr><w:p><w:r><w:t>cell</w:t></w:r>"
    "</w:p></w:tc></w:tr></w:tbl><w:p/>"
    "<w:sectPr><w:footnotePr><w:numRestart w:val=\"eachPage\"/></w:footnotePr><w:pgSz w:w=\"12240\" w:h=\"15840\"/>"
    "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" w:footer=\"720\" "
    "w:gutter=\"0\"/><w:cols w:num=\"2\" w:space=\"300\" w:equalWidth=\"0\"><w:col w:w=\"3000\" w:space=\"300\"/>"
    "<w:col w:w=\"5340\"/></w:cols><w:docGrid w:linePitch=\"360\"/></w:sectPr>";

// Settings a word processor writes: layout options, the compatibility mode, hyphenation, document
// variables and a mail merge whose data source lies outside the package.
const std::string kSettings =
    "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" xmlns:mc=\"" + kMc +
    "\" xmlns:w14=\"" + kW14 + "\" mc:Ignorable=\"w14\"><w:zoom w:percent=\"100\"/><w:mailMerge>"
    "<w:mainDocumentType w:val=\"formLetters\"/><w:dataType w:val=\"native\"/>"
    "<w:dataSource r:id=\"rId1\"/></w:mailMerge><w:defaultTabStop w:val=\"720\"/>"
    "<w:autoHyphenation/><w:characterSpacingControl w:val=\"doNotCompress\"/><w:compat><w:useFELayout/>"
    "<w:compatSetting w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\" "
    "w:val=\"15\"/></w:compat><w:docVars><w:docVar w:name=\"Client\" w:val=\"Acme\"/></w:docVars>"
    "<w14:docId w14:val=\"1A2B3C4D\"/></w:settings>";
const std::string kSettingsRels =
    "<Relationship Id=\"rId1\" Type=\"" + R + "mailMergeSource\" Target=\"file:///C:/data/clients.xlsx\" "
    "TargetMode=\"External\"/>";

// A list whose level numbers the legal way and restarts after level 0, and a level linked to a style.
const std::string kNumbering =
    "<w:numbering xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:abstractNum w:abstractNumId=\"0\"><w:nsid w:val=\"12345678\"/><w:multiLevelType w:val=\"multilevel\"/>"
    "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/>"
    "<w:lvlJc w:val=\"left\"/><w:pPr><w:tabs><w:tab w:val=\"num\" w:pos=\"360\"/></w:tabs>"
    "<w:ind w:left=\"360\" w:hanging=\"360\"/></w:pPr></w:lvl><w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/>"
    "<w:lvlRestart w:val=\"0\"/><w:isLgl/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.%2\"/>"
    "<w:lvlJc w:val=\"left\"/><w:pPr><w:tabs><w:tab w:val=\"num\" w:pos=\"720\"/></w:tabs>"
    "<w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr></w:lvl></w:abstractNum>"
    "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
    "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"0\"/><w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"1\"/>"
    "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1)\"/>"
    "<w:lvlJc w:val=\"left\"/><w:pPr><w:tabs><w:tab w:val=\"num\" w:pos=\"360\"/></w:tabs>"
    "<w:ind w:left=\"360\" w:hanging=\"360\"/></w:pPr></w:lvl></w:lvlOverride></w:num></w:numbering>";

const std::string kTheme =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<a:theme "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"Own Theme\"><a:themeElements>"
    "<a:clrScheme name=\"Own\"><a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1><a:lt1><a:sysClr "
    "val=\"window\" lastClr=\"FFFFFF\"/></a:lt1><a:dk2><a:srgbClr val=\"1F2F3F\"/></a:dk2><a:lt2><a:srgbClr "
    "val=\"EEEEEE\"/></a:lt2><a:accent1><a:srgbClr val=\"4472C4\"/></a:accent1><a:accent2><a:srgbClr "
    "val=\"ED7D31\"/></a:accent2><a:accent3><a:srgbClr val=\"A5A5A5\"/></a:accent3><a:accent4><a:srgbClr "
    "val=\"FFC000\"/></a:accent4><a:accent5><a:srgbClr val=\"5B9BD5\"/></a:accent5><a:accent6><a:srgbClr "
    "val=\"70AD47\"/></a:accent6><a:hlink><a:srgbClr val=\"0563C1\"/></a:hlink><a:folHlink><a:srgbClr "
    "val=\"954F72\"/></a:folHlink></a:clrScheme><a:fontScheme name=\"Own\"><a:majorFont><a:latin "
    "typeface=\"Georgia\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:majorFont><a:minorFont><a:latin "
    "typeface=\"Verdana\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:minorFont></a:fontScheme>"
    "<a:fmtScheme name=\"Own\"><a:fillStyleLst/><a:lnStyleLst/><a:effectStyleLst/><a:bgFillStyleLst/>"
    "</a:fmtScheme></a:themeElements></a:theme>";

const std::string kDocRels = Rel("rId10", "settings", "settings.xml") + Rel("rId11", "numbering", "numbering.xml") +
                             Rel("rId12", "theme", "theme/theme1.xml");

Parts AllParts() {
  return {{"word/settings.xml", kSettings},
          {"word/_rels/settings.xml.rels", Rels(kSettingsRels)},
          {"word/numbering.xml", kNumbering},
          {"word/theme/theme1.xml", kTheme}};
}

std::string List(int AId, int ALevel, const std::string &AText) {
  return P(R_(AText), "<w:numPr><w:ilvl w:val=\"" + std::to_string(ALevel) + "\"/><w:numId w:val=\"" +
                          std::to_string(AId) + "\"/></w:numPr>");
}

int Count(const std::string &AText, const std::string &AWhat) {
  int n = 0;
  for (size_t at = AText.find(AWhat); at != std::string::npos; at = AText.find(AWhat, at + 1)) ++n;
  return n;
}

TEST(DocxKeepsAsRead, WhatTheModelDoesNotHoldGoesBackInItsPlace) {
  Loaded doc(List(1, 0, "one") + List(1, 1, "one.one") + List(2, 0, "again") + kBody, kDocRels, AllParts());
  TDocxSavedTwice saved(doc.Doc);
  const std::string body = PartText(saved.Once, "word/document.xml");
  const std::string settings = PartText(saved.Once, "word/settings.xml");
  const std::string numbering = PartText(saved.Once, "word/numbering.xml");
  const struct {
    const std::string *Part;
    const char *Expected;
  } kept[] = {
      {&body, "w:themeColor=\"accent1\""},
      {&body, "w:themeShade=\"80\""},
      {&body, "<w:lang w:val=\"de-DE\""},
      {&body, "<w14:glow"},
      {&body, "<w14:schemeClr w14:val=\"accent1\"/>"},
      {&body, "<w:widowControl w:val=\"0\""},
      {&body, "<w:suppressAutoHyphens"},
      {&body, "<w:tblCellSpacing w:w=\"20\""},
      {&body, "<w:noWrap"},
      {&body, "<w:numRestart w:val=\"eachPage\""},
      {&body, "<w:col w:w=\"3000\""},
      {&body, "<w:docGrid w:linePitch=\"360\""},
      {&settings, "w:val=\"15\""},
      {&settings, "<w:useFELayout"},
      {&settings, "<w:autoHyphenation"},
      {&settings, "<w:docVar w:name=\"Client\" w:val=\"Acme\""},
      {&settings, "<w:mainDocumentType w:val=\"formLetters\""},
      {&settings, "<w:dataSource r:id="},
      {&settings, "<w14:docId"},
      {&numbering, "<w:isLgl"},
      {&numbering, "<w:lvlRestart w:val=\"0\""},
      {&numbering, "<w:nsid w:val=\"12345678\""},
  };
  for (const auto &k : kept) EXPECT_NE(k.Part->find(k.Expected), std::string::npos) << k.Expected << "\n" << *k.Part;
  // Once each: what the model holds is not written again beside it.
  EXPECT_EQ(Count(body, "<w:color "), 1);
  EXPECT_EQ(Count(body, "<w:cols "), 1);
  EXPECT_EQ(Count(settings, "<w:defaultTabStop "), 1);
  // The data source stays outside, related from the settings part.
  const std::string rels = PartText(saved.Once, "word/_rels/settings.xml.rels");
  EXPECT_NE(rels.find("file:///C:/data/clients.xlsx"), std::string::npos) << rels;
  // The theme part is the document's own, not a default one.
  EXPECT_EQ(PartText(saved.Once, "word/theme/theme1.xml"), kTheme);
  // A save of the save writes the same: a level's tab stop is not added again.
  const std::string twice = PartText(saved.Twice, "word/numbering.xml");
  EXPECT_EQ(Count(twice, "<w:tab "), Count(numbering, "<w:tab "));
  // Each level of the list has its one, and so has the level the instance restyles (its other
  // level is the list's, named and not written again), as the file gives them.
  EXPECT_EQ(Count(numbering, "<w:tab "), 3);
  EXPECT_EQ(PartText(saved.Twice, "word/document.xml").size(), body.size());
}

// A value the model holds that an edit changed leaves what was kept with it out: a run made red
// is no longer the theme's colour.
TEST(DocxKeepsAsRead, AnEditLeavesWhatWasKeptWithItsValueOut) {
  Loaded doc(kBody);
  TKDNLogPara *para = doc.Para(0);
  ASSERT_NE(para, nullptr);
  para->Items(0)->CHPX()->SetColor(0x0000FF);
  TMemoryStream saved;
  SaveCheckedDocx(doc.Doc, saved);
  const std::string body = PartText(saved, "word/document.xml");
  EXPECT_EQ(body.find("w:themeColor"), std::string::npos) << body;
  EXPECT_NE(body.find("<w:lang w:val=\"de-DE\""), std::string::npos);
}

// A DOCX save of a macro-enabled package's document says the macros are not written.
TEST(DocxKeepsAsRead, SaveSaysMacrosAreLost) {
  const std::string macroRels = Rel("rIdV", "vbaProject", "vbaProject.bin");
  Loaded macros(P(R_("with macros")), macroRels, {{"word/vbaProject.bin", "not a real project"}});
  macros.Errors.Clear();
  TMemoryStream docx;
  TKDNWriteDOCX(&macros.Doc).SaveToStream(&docx);
  TStringList said;
  macros.Errors.GetWarnings(said);
  EXPECT_NE(StringToUTF8(said.Text()).find("macros lost"), std::string::npos) << StringToUTF8(said.Text());
  Loaded plain(P(R_("without")));
  plain.Errors.Clear();
  TMemoryStream again;
  TKDNWriteDOCX(&plain.Doc).SaveToStream(&again);
  TStringList none;
  plain.Errors.GetWarnings(none);
  EXPECT_EQ(StringToUTF8(none.Text()).find("macros lost"), std::string::npos);
}

}  // namespace
}  // namespace kdn::test
