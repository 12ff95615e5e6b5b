// The part manager: loading a package into parts, pictures, settings and DOMs, and saving the
// template parts, pictures and hyperlinks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocxTestSupport.h"
#include "TestSupport.h"
#include "TextCount.h"
#include "docx/KDNDocxManager.h"
#include "docx/KDNDocxSchemaParts.h"
#include "docx/KDNReadWriteOPC5.h"
#include "foundation/KDNReadWriteZIP5.h"
#include "foundation/KDNZip5.h"
#include "foundation/xsbKDNPSimpleDOM.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "rtl/DateUtils.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

using namespace kdn;
using kdn::test::CountOf;
using kdn::test::ExpectMessage;
using kdn::test::Mem;
using kdn::test::PackageEntries;
using kdn::test::PackageEntry;

namespace {

// Rel puts this base before a short type name, so "settings" becomes the full relationship type.
// The core properties relationship has another base, so the test that needs one spells out the
// whole element instead of calling Rel.
const std::string R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// A bare attribute, spliced into the root start tags of hand-written parts. It is also searched
// for as it stands in saved parts, so its quotes and spelling are part of what those tests expect.
const std::string W = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

using Parts = std::vector<std::pair<std::string, std::string>>;

// Wraps finished Relationship elements. It serves the package's own relationships as well as those
// of a single part, such as a header or the numbering.
std::string Rels(const std::string &body) {
  return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + body +
         "</Relationships>";
}

// Everything is joined as given, without escaping. The extra text goes straight after the closing
// quote of Target, so it has to begin with a blank, as " TargetMode=\"External\"" does.
std::string Rel(const std::string &id, const std::string &type, const std::string &target,
                const std::string &extra = "") {
  return "<Relationship Id=\"" + id + "\" Type=\"" + R + type + "\" Target=\"" + target + "\"" + extra + "/>";
}

std::string Png() {
  return kdn::test::ReadFileBytes(kdn::test::DataFile("images/rgb.png"));
}

// A package with a main document, the given relationships of the main document and parts.
void MakePackage(TMemoryStream &out, const std::string &docRels, Parts parts, const std::string &rootRels = "") {
  // The four fixed entries go in front of the caller's. The list is taken by value, so the
  // caller's own stays as it was. The package's relationships already use rId1 for the main
  // document, so what is passed as rootRels needs other ids, such as rId2.
  parts.insert(parts.begin(), {{"[Content_Types].xml", "<Types/>"},
                               {"_rels/.rels", Rels(Rel("rId1", "officeDocument", "word/document.xml") + rootRels)},
                               {"word/document.xml", "<w:document " + W + "><w:body/></w:document>"},
                               {"word/_rels/document.xml.rels", Rels(docRels)}});
  // The archive is tied to the stream before the first entry is written and closed before the
  // rewind, because a ZIP ends with its directory. Without the rewind a reader would start at the
  // end of the data.
  auto zip = CreateZipArchiveIntf(true);
  zip->SaveToStream(&out);
  for (const auto &[name, data] : parts) zip->Write(UTF8ToString(name), Mem(data).get());
  zip->Close();
  out.SetPosition(0);
}

// The stores of an editor, for one manager.
struct Stores {
  TKDNDOP dop;
  TKDNNumberings numberings;
  TKDNHyperlinks hyperlinks;
  TKDNPictures pictures;
  TStringList errors;
  // The manager gets the addresses of these fields, so the Stores object has to outlive it. The
  // tests declare the stores first, which destroys the manager before them.
  std::unique_ptr<TDocxManager> Manager() {
    auto m = std::make_unique<TDocxManager>(&dop, &numberings, &hyperlinks, &pictures);
    m->FErrorList = &errors;
    return m;
  }
};

// The element names of the saved settings, in order.
std::vector<std::string> SettingsOrder(const std::string &xml) {
  TXsbSimpleDOM dom;
  dom.LoadFromString(xml);
  std::vector<std::string> names;
  TXsbDOMNode *s = dom.Root()->Find("w:settings", true);
  // The qualified name keeps its prefix, so the expected lists can tell m:mathPr from the w:
  // elements around it.
  for (int i = 0; i < s->Count(); ++i) names.push_back(s->Items(i)->QName());
  return names;
}

// Saves an empty document with the stores as they are.
void SaveEmpty(Stores &st, TMemoryStream &out, const std::function<void(TDocxManager &)> &before = nullptr) {
  auto m = st.Manager();
  // The hook runs before the save begins, so flags and properties it sets on the manager are in
  // place whichever of the later steps writes the part that shows them.
  if (before) before(*m);
  m->BeginSaveToStream(&out);
  m->WriteMainDocument();
  m->CommitSaveToStream();
}

}  // namespace

// Each case loads a package whose only related part is the settings. The start values make a
// change visible: a width of 50 is no expected result, so every case proves that the load set it,
// while comments protection and the default header flag show what a load leaves alone.
TEST(DocxManager, SettingsOnLoad) {
  struct Case {
    std::string settings;
    bool track;
    double tab;                     // expected tab width (the start value is 50): half an inch unless set
    TKDNDOPProtectionEditing edit;  // the start value is adpeComments
    bool defaultHdrsFtrs;           // starts set
  } cases[] = {
      {"<w:trackRevisions/><w:defaultTabStop w:val=\"709\"/>", true, 35.45, adpeComments, true},
      // Off values are honoured.
      {"<w:trackRevisions w:val=\"0\"/><w:evenAndOddHeaders w:val=\"false\"/>", false, 36, adpeComments, true},
      {"<w:trackRevisions w:val=\"off\"/><w:evenAndOddHeaders/>", false, 36, adpeComments, false},
      {"<w:trackRevisions w:val=\"true\"/><w:evenAndOddHeaders w:val=\"1\"/>", true, 36, adpeComments, false},
      // A tab stop of 0 is ignored: the stops are half an inch apart.
      // No w:edit restricts no editing (before, it was read-only).
      {"<w:defaultTabStop w:val=\"0\"/><w:documentProtection/>", false, 36, adpeComments, true},
      {"<w:documentProtection w:edit=\"none\"/>", false, 36, adpeComments, true},
      {"<w:documentProtection w:edit=\"forms\" w:enforcement=\"1\"/>", false, 36, adpeForms, true},
  };
  for (const Case &c : cases) {
    TMemoryStream pkg;
    MakePackage(pkg, Rel("rId1", "settings", "settings.xml"),
                {{"word/settings.xml", "<w:settings " + W + ">" + c.settings + "</w:settings>"}});
    Stores st;
    // Tab stops are read in twentieths of a point: 709 / 20 = 35.45. With no stop, or a stop of 0,
    // the width becomes 36 points and does not stay at 50.
    st.dop.FTabWidth = 50;
    st.dop.FProtection->FEditing = adpeComments;
    st.dop.FDefaultHdrsFtrs = true;
    auto m = st.Manager();
    m->LoadFromStream(&pkg);
    // Tracking is kept on the manager itself. The other three results land in the document
    // properties that the stores handed to it.
    EXPECT_EQ(m->FTrackRevisions, c.track) << c.settings;
    EXPECT_EQ(st.dop.FTabWidth, c.tab) << c.settings;
    EXPECT_EQ(st.dop.FProtection->FEditing, c.edit) << c.settings;
    EXPECT_EQ(st.dop.FDefaultHdrsFtrs, c.defaultHdrsFtrs) << c.settings;
    ASSERT_NE(m->DocxSettings(), nullptr);
  }
}

// One package with a theme, styles, a link, a header, footnotes and core properties, and no other
// kinds. It checks what each accessor gives for a part that is there and for one that is not, and
// which part an id is looked up in.
TEST(DocxManager, LoadsPartsDomsAndHyperlinks) {
  TMemoryStream pkg;
  MakePackage(pkg,
              Rel("rId1", "theme", "theme/theme1.xml") + Rel("rId2", "styles", "styles.xml") +
                  Rel("rId3", "hyperlink", "http://example.com/", " TargetMode=\"External\"") +
                  Rel("rId4", "header", "header1.xml") + Rel("rId5", "footnotes", "footnotes.xml"),
              {{"word/theme/theme1.xml", "<a:theme name=\"T\"/>"},
               {"word/styles.xml", "<w:styles/>"},
               {"word/header1.xml", "<w:hdr/>"},
               {"word/footnotes.xml", "<w:footnotes/>"},
               {"docProps/core.xml", "<cp:coreProperties><dc:title>A title</dc:title></cp:coreProperties>"}},
              "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/"
              "metadata/core-properties\" Target=\"docProps/core.xml\"/>");
  Stores st;
  auto m = st.Manager();
  m->LoadFromStream(&pkg);
  // A theme part without a font scheme still gives a fonts object, with both typefaces absent. The
  // object itself is null only when there is no theme part.
  ASSERT_NE(m->ThemeFonts(), nullptr);
  EXPECT_FALSE(m->ThemeFonts()->Major);
  EXPECT_FALSE(m->ThemeFonts()->Minor);
  ASSERT_NE(m->DocxStyles(), nullptr);
  EXPECT_EQ(m->DocxNumbering(), nullptr);
  EXPECT_EQ(m->DocxSettings(), nullptr);
  // A link has no part in the package. Its external relationship becomes an entry in the hyperlink
  // store, under the relationship's id.
  ASSERT_EQ(st.hyperlinks.Count(), 1);
  EXPECT_EQ(st.hyperlinks.GetItems(0)->Address(), u"http://example.com/");
  EXPECT_EQ(st.hyperlinks.GetItems(0)->Id(), u"rId3");
  // Reading the header makes it the current item, which the target checked below shows. Ids are
  // then looked up among the header's relationships until the current item is cleared.
  EXPECT_NE(m->ReadHeader(u"rId4"), nullptr);
  m->SaveCurrOPCItem();
  EXPECT_EQ(m->CurrOPCItem()->AbsoluteTarget(), u"word/header1.xml");
  // An id the main document does not relate gives null and no exception. The same holds below for
  // footers, endnotes and comments.
  EXPECT_EQ(m->ReadHeader(u"rId9"), nullptr);
  EXPECT_EQ(m->ReadFooter(u"rId9"), nullptr);
  EXPECT_NE(m->ReadFootnotes(), nullptr);
  EXPECT_EQ(m->ReadEndnotes(), nullptr);
  EXPECT_EQ(m->ReadComments(), nullptr);
  EXPECT_EQ(m->FindPictTargetByRId(u"rId1"), u"");  // the header has no relationships
  m->ClearCurrOPCItem();
  // With the current item cleared, the same id is looked up in the main document. The lookup goes
  // by id alone: rId1 is the theme here, not a picture, and its target is returned all the same.
  EXPECT_EQ(m->FindPictTargetByRId(u"rId1"), u"theme/theme1.xml");
  EXPECT_EQ(m->DocPropsCore()->Root()->GetContent("cp:coreProperties/dc:title"), "A title");
  // After Clear the package keeps no item: nothing is found any more.
  m->Clear();
  EXPECT_EQ(m->FindPictTargetByRId(u"rId1"), u"");
  EXPECT_EQ(m->ReadFootnotes(), nullptr);
  EXPECT_EQ(m->DocxStyles(), nullptr);
}

// The theme's Latin typefaces: at each step of the path the first element of the name counts, as
// in a tree of the part; a typeface is absent where the path ends nowhere, empty where its element
// names none. What follows the font scheme does not change them.
TEST(DocxManager, ThemeFontsAreTheFontSchemesLatinTypefaces) {
  const std::string A = "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";
  // Builds a font scheme with the given content in its major and minor fonts. An empty string
  // leaves that font element without a Latin child, which makes the typeface absent.
  auto scheme = [](const std::string &AMajor, const std::string &AMinor) {
    return "<a:fontScheme name=\"S\"><a:majorFont>" + AMajor + "</a:majorFont><a:minorFont>" + AMinor +
           "</a:minorFont></a:fontScheme>";
  };
  struct Case {
    std::string Elements;  // the content of the first a:themeElements
    // Null and "" are different expectations: null means that no a:latin was reached, "" that one
    // was reached but names no typeface.
    const char *Major;     // nullptr: absent
    const char *Minor;
  } cases[] = {
      {"<a:clrScheme name=\"C\"/>" +
           scheme("<a:latin typeface=\"Calibri Light\"/><a:ea typeface=\"\"/>", "<a:latin typeface=\"Calibri\"/>") +
           "<a:fmtScheme><a:fontScheme><a:majorFont><a:latin typeface=\"Late\"/></a:majorFont></a:fontScheme>"
           "</a:fmtScheme>",
       "Calibri Light", "Calibri"},
      {"<a:fontScheme><a:minorFont><a:latin typeface=\"Minor\"/></a:minorFont><a:majorFont><a:latin "
       "typeface=\"Major\"/></a:majorFont></a:fontScheme>",
       "Major", "Minor"},
      {scheme("<a:font><a:latin typeface=\"Deeper\"/></a:font><a:latin typeface=\"First\"/><a:latin "
              "typeface=\"Second\"/>",
              "<a:latin/>"),
       "First", ""},
      {scheme("<a:latin typeface=\"A &amp; B\"/>", ""), "A & B", nullptr},
      {"<a:fontScheme/>" + scheme("<a:latin typeface=\"Later\"/>", "<a:latin typeface=\"Later\"/>"), nullptr, nullptr},
  };
  // In the last case the first a:fontScheme is empty, so the path ends there and both typefaces
  // are absent, although a second scheme names "Later". The third case shows that only direct
  // children count: the a:latin inside a:font is passed over and "First" is taken, not "Second".
  for (const Case &c : cases) {
    // Every case runs twice, the second time with another a:themeElements behind the first. Its
    // typeface "X" must never show, not even where the first left the typeface absent.
    for (const std::string &after :
         {std::string(), "<a:themeElements>" + scheme("<a:latin typeface=\"X\"/>", "") + "</a:themeElements>"}) {
      // Stray end tags, before the theme and in it, close nothing that is not open.
      const std::string theme = "</a:stray></a:theme><a:theme " + A + " name=\"T\"><a:themeElements>" + c.Elements +
                                "</a:themeElements>" + after + "</a:theme></a:theme>";
      TMemoryStream pkg;
      MakePackage(pkg, Rel("rId1", "theme", "theme/theme1.xml"), {{"word/theme/theme1.xml", theme}});
      Stores st;
      auto m = st.Manager();
      m->LoadFromStream(&pkg);
      ASSERT_NE(m->ThemeFonts(), nullptr) << theme;
      // The marker stands for an absent value on both sides, so absent and empty stay distinct in
      // the comparison and in a failure message.
      EXPECT_EQ(m->ThemeFonts()->Major.value_or("(absent)"), c.Major ? c.Major : "(absent)") << theme;
      EXPECT_EQ(m->ThemeFonts()->Minor.value_or("(absent)"), c.Minor ? c.Minor : "(absent)") << theme;
    }
  }
  // No theme part: nothing.
  TMemoryStream pkg;
  MakePackage(pkg, "", {});
  Stores st;
  auto m = st.Manager();
  m->LoadFromStream(&pkg);
  EXPECT_EQ(m->ThemeFonts(), nullptr);
}

// Parts are read into typed objects held by a part holder. The DocxDocumentOf, DocxStylesOf and
// DocxNumberingOf functions give the typed view of a holder.
TEST(DocxManager, PartsAreReadIntoSchemaObjects) {
  TMemoryStream pkg;
  MakePackage(
      pkg,
      Rel("rId1", "styles", "styles.xml") + Rel("rId2", "numbering", "numbering.xml") +
          Rel("rId3", "header", "header1.xml") + Rel("rId4", "footnotes", "footnotes.xml"),
      {{"word/styles.xml", "<w:styles " + W + "><w:style w:styleId=\"a\"/><w:style w:styleId=\"b\"/></w:styles>"},
       {"word/numbering.xml", "<w:numbering " + W + "><w:num w:numId=\"1\"/></w:numbering>"},
       {"word/header1.xml", "<w:hdr " + W + "><w:p/><w:p/><w:p/></w:hdr>"},
       {"word/footnotes.xml", "<w:footnotes " + W + "><w:footnote w:id=\"0\"/><w:bogus/></w:footnotes>"}});
  Stores st;
  auto m = st.Manager();
  m->LoadFromStream(&pkg);
  wml::TDocxDocument *doc = DocxDocumentOf(m->DocxDocument());
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(doc->GetDocument(), nullptr);
  EXPECT_NE(doc->GetDocument()->FBody.get(), nullptr);
  ASSERT_NE(DocxStylesOf(m->DocxStyles()), nullptr);
  EXPECT_EQ(DocxStylesOf(m->DocxStyles())->GetStyles()->FStyleXsbList->Count(), 2);
  EXPECT_EQ(DocxNumberingOf(m->DocxNumbering())->GetNumbering()->FNumXsbList->Count(), 1);
  // Asking a holder for a kind it does not hold gives null, so a caller can test the result
  // instead of knowing the kind beforehand.
  EXPECT_EQ(DocxStylesOf(m->DocxDocument()), nullptr);
  // The caller owns a header or footnotes holder it has read, whereas the main document, styles
  // and numbering are reached through the manager as plain pointers.
  std::unique_ptr<TDocxPartHolder> header = m->ReadHeader(u"rId3");
  ASSERT_NE(header, nullptr);
  // Headers and footnotes use the same document class as the main part. Which root member is
  // filled tells them apart: FHdr here, the footnotes below.
  EXPECT_EQ(DocxDocumentOf(header.get())->Root()->FHdr->FBlockContents->Count(), 3);
  // Unknown content is reported through the manager's error list and reading goes on.
  std::unique_ptr<TDocxPartHolder> notes = m->ReadFootnotes();
  EXPECT_EQ(DocxDocumentOf(notes.get())->GetFootnotes()->FFootnoteXsbList->Count(), 1);
  // Exactly one report, so none of the other parts added any. The element is named without its
  // prefix: w:bogus is reported as "bogus".
  ASSERT_EQ(st.errors.Count(), 1);
  EXPECT_EQ(st.errors[0], u"Row 0: Unknown Element \"bogus\"");
}

// The body relates six images and a header two more. Two body images can be stored and four are
// refused, each for a reason of its own or, for the .xyz file and the one without extension, the
// same reason.
TEST(DocxManager, PicturesOnLoad) {
  TMemoryStream pkg;
  std::string png = Png();
  MakePackage(pkg,
              Rel("rId1", "image", "media/image1.png") + Rel("rId2", "image", "media/image1.png") +
                  Rel("rId3", "image", "file:///etc/passwd.png", " TargetMode=\"External\"") +
                  Rel("rId4", "image", "media/image2.xyz") + Rel("rId5", "image", "media/noext") +
                  Rel("rId6", "image", "media/gone.png") + Rel("rId7", "header", "header1.xml"),
              {{"word/media/image1.png", png},
               {"word/media/image2.xyz", png},
               {"word/media/noext", png},
               {"word/media/image3.png", png},
               {"word/header1.xml", "<w:hdr/>"},
               {"word/_rels/header1.xml.rels",
                Rels(Rel("rId1", "image", "media/image1.png") + Rel("rId2", "image", "media/image3.png"))}});
  Stores st;
  auto m = st.Manager();
  m->LoadFromStream(&pkg);
  // The same picture twice in the body is stored twice; the header's use of a body picture is
  // not stored again, its own picture is.
  ASSERT_EQ(st.pictures.Count(), 3);
  EXPECT_EQ(st.pictures.GetItems(0)->RId(), u"rId1");
  // Relationship ids are unique only within one part. This rId2 is the body's, the next one the
  // header's, so an id alone does not identify a stored picture; the target tells them apart.
  EXPECT_EQ(st.pictures.GetItems(1)->RId(), u"rId2");
  EXPECT_EQ(st.pictures.GetItems(2)->RId(), u"rId2");
  EXPECT_EQ(st.pictures.GetItems(2)->Target(), u"media/image3.png");
  // The name is the last part of the target, without its folder.
  EXPECT_EQ(st.pictures.GetItems(0)->IdName(), u"image1.png");
  // What cannot be stored is skipped with a report; the load goes on.
  std::vector<String> reports;
  // The reports follow the order of the relationships, rId3 to rId6. The .xyz file holds valid PNG
  // bytes and is still refused, so the extension decides and not the content.
  for (int i = 0; i < st.errors.Count(); ++i) reports.push_back(st.errors[i]);
  EXPECT_EQ(reports, (std::vector<String>{u"Picture skipped, external target: file:///etc/passwd.png",
                                          u"Picture skipped, unknown file extension: media/image2.xyz",
                                          u"Picture skipped, unknown file extension: media/noext",
                                          u"Picture skipped, missing part: media/gone.png"}));
}

TEST(DocxManager, BulletPicturesOfTheNumbering) {
  TMemoryStream pkg;
  MakePackage(pkg, Rel("rId1", "numbering", "numbering.xml"),
              {{"word/numbering.xml", "<w:numbering " + W + "/>"},
               {"word/media/bullet.png", Png()},
               {"word/_rels/numbering.xml.rels",
                Rels(Rel("rId7", "image", "media/bullet.png") + Rel("rId8", "image", "media/bullet.bad"))}});
  Stores st;
  auto m = st.Manager();
  m->LoadFromStream(&pkg);
  ASSERT_NE(m->DocxNumbering(), nullptr);
  // Pictures related from the numbering part go to the bullet list of the numberings and not to
  // the picture store, whose count stays 0.
  ASSERT_EQ(st.numberings.FPictBullets->Count(), 1);
  EXPECT_EQ(st.numberings.FPictBullets->GetItems(0)->RId(), u"rId7");
  EXPECT_EQ(st.pictures.Count(), 0);
  // The package has no bullet.bad, yet the report names the extension and not a missing part: the
  // extension is checked first.
  ASSERT_EQ(st.errors.Count(), 1);
  EXPECT_EQ(st.errors[0], u"Picture skipped, unknown file extension: media/bullet.bad");
}

TEST(DocxManager, EmptyDocumentSaved) {
  // A fixed clock makes the modified time in the core properties exact. It is put back straight
  // after the save, before anything can fail, so that later tests do not run with it.
  SetClock([] { return EncodeDateTime(2026, 3, 4, 5, 6, 7, 0); });
  Stores st;
  st.dop.FTabWidth = 36;
  TMemoryStream pkg;
  SaveEmpty(st, pkg);
  ResetClock();
  std::vector<std::string> names;
  for (auto &[n, data] : PackageEntries(pkg)) names.push_back(n);
  // The whole list is compared, so an extra or missing entry fails as well. The content types and
  // the relationships come after the parts they describe.
  EXPECT_EQ(names, (std::vector<std::string>{"docProps/core.xml", "docProps/app.xml", "word/settings.xml",
                                             "word/theme/theme1.xml", "word/document.xml", "[Content_Types].xml",
                                             "_rels/.rels", "word/_rels/document.xml.rels"}));
  std::string settings = PackageEntry(pkg, "word/settings.xml");
  // The width of 36 points is written as 36 * 20 = 720 twips.
  EXPECT_NE(settings.find("<w:defaultTabStop w:val=\"720\""), std::string::npos);
  // Tracking, protection and even headers are off here and have no element at all, rather than one
  // with an off value. SettingsAddedInTheSchemaOrder shows where they go when they are on.
  EXPECT_EQ(SettingsOrder(settings),
            (std::vector<std::string>{"w:zoom", "w:defaultTabStop", "w:hyphenationZone", "w:characterSpacingControl",
                                      "w:compat", "w:rsids", "m:mathPr", "w:themeFontLang", "w:clrSchemeMapping",
                                      "w:shapeDefaults", "w:decimalSymbol", "w:listSeparator"}));
  std::string core = PackageEntry(pkg, "docProps/core.xml");
  EXPECT_NE(core.find(">2026-03-04T05:06:07Z</dcterms:modified>"), std::string::npos) << core;
  // No document properties were given to the manager, so the revision starts at 1.
  EXPECT_NE(core.find("<cp:revision>1</cp:revision>"), std::string::npos);
  std::string app = PackageEntry(pkg, "docProps/app.xml");
  EXPECT_NE(app.find("<AppVersion>12.0000</AppVersion>"), std::string::npos);
  std::string theme = PackageEntry(pkg, "word/theme/theme1.xml");
  EXPECT_EQ(CountOf(theme, "<a:font script="), 58);
  EXPECT_NE(theme.find("<a:font script=\"Khmr\" typeface=\"DaunPenh\""), std::string::npos);
  std::string doc = PackageEntry(pkg, "word/document.xml");
  // The text searched for runs from one declaration into the next, so it checks their order along
  // with the namespaces. The same goes for the check that W is followed by wne.
  EXPECT_NE(doc.find("xmlns:ve=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" xmlns:o="),
            std::string::npos);
  EXPECT_NE(doc.find(W + " xmlns:wne="), std::string::npos);
}

// Saves styles, a footer and footnotes besides the main document, then checks that each part
// declares the w namespace on its own, since every part is a separate XML document.
TEST(DocxManager, PartsWrittenDeclareTheirNamespaces) {
  Stores st;
  TMemoryStream pkg;
  {
    auto m = st.Manager();
    m->BeginSaveToStream(&pkg);
    m->CreateStyles();
    m->WriteStyles();
    // Filled in by CreateHeaderFooter and handed back to WriteHeaderFooter, which pairs the
    // content with its package item.
    TOPCItem *item = nullptr;
    // The first argument is false for a footer and true for a header. The number goes into the
    // part name, here word/footer2.xml.
    std::unique_ptr<TDocxPartHolder> footer = m->CreateHeaderFooter(false, 2, item);
    m->WriteHeaderFooter(footer.get(), item, false);
    // The holder is a temporary that lives until the end of this statement, so the pointer is
    // valid for the whole call.
    m->WriteFootnotes(m->CreateFootnotes().get());
    m->WriteMainDocument();
    m->CommitSaveToStream();
  }
  for (const char *part : {"word/styles.xml", "word/footer2.xml", "word/footnotes.xml", "word/document.xml"}) {
    std::string xml = PackageEntry(pkg, part);
    EXPECT_NE(xml.find(W), std::string::npos) << part << ": " << xml;
  }
  EXPECT_NE(PackageEntry(pkg, "word/footer2.xml").find("<w:ftr "), std::string::npos);
  EXPECT_NE(PackageEntry(pkg, "[Content_Types].xml").find("PartName=\"/word/footnotes.xml\""), std::string::npos);
}

// Turns on the three optional settings and checks that each lands in its place among the fixed
// ones, not at the end, because the schema of the settings part prescribes the order of its
// elements.
TEST(DocxManager, SettingsAddedInTheSchemaOrder) {
  Stores st;
  st.dop.FTabWidth = 35.975;  // 719.5 twips: halves go to even
  st.dop.FProtection->FEditing = adpeForms;
  st.dop.FProtection->FEnforcement = true;
  st.dop.FProtection->FHash = u"abc";
  st.dop.FProtection->FCryptSpinCount = 100000;
  TMemoryStream pkg;
  SaveEmpty(st, pkg, [](TDocxManager &m) {
    // These two flags sit on the manager, not in the document properties, so they can only be set
    // once it exists.
    m.FEvenHeaders = true;
    m.FTrackRevisions = true;
  });
  std::string settings = PackageEntry(pkg, "word/settings.xml");
  EXPECT_EQ(SettingsOrder(settings),
            (std::vector<std::string>{"w:zoom", "w:trackRevisions", "w:documentProtection", "w:defaultTabStop",
                                      "w:hyphenationZone", "w:evenAndOddHeaders", "w:characterSpacingControl",
                                      "w:compat", "w:rsids", "m:mathPr", "w:themeFontLang", "w:clrSchemeMapping",
                                      "w:shapeDefaults", "w:decimalSymbol", "w:listSeparator"}));
  // The text stops before the end of the tag. It fixes these four attributes and their order but
  // allows others after them.
  EXPECT_NE(settings.find("<w:documentProtection w:edit=\"forms\" w:enforcement=\"1\" w:cryptSpinCount=\"100000\" "
                          "w:hash=\"abc\""),
            std::string::npos)
      << settings;
  EXPECT_NE(settings.find("<w:defaultTabStop w:val=\"720\""), std::string::npos);
  // What was saved loads back the same way.
  Stores back;
  auto m = back.Manager();
  m->LoadFromStream(&pkg);
  EXPECT_TRUE(m->FTrackRevisions);
  // The width comes back as 720 / 20 = 36 and not as 35.975: a save keeps whole twips only.
  EXPECT_EQ(back.dop.FTabWidth, 36);
  EXPECT_EQ(back.dop.FProtection->FEditing, adpeForms);
  EXPECT_TRUE(back.dop.FProtection->FEnforcement);
}

// Saves every property set here and reads it back through the DOMs of the two property parts, so
// writing, escaping and reading are checked in one go.
TEST(DocxManager, DocumentPropertiesAreWrittenBack) {
  // The two clocks differ on purpose. The first gives 0, so the modified time of 2026-12-12
  // expected below can only come from the second.
  SetClock([] { return 0.0; }, [] { return EncodeDateTime(2026, 12, 12, 10, 0, 0, 0); });
  TKDNDocumentProperties props;
  // Characters that XML reserves have to be escaped on the way out and come back as the same text.
  props.FTitle = u"Title <&>";
  props.FSubject = u"Subject";
  props.FAuthor = u"Author";
  props.FTags = u"k1 k2";
  props.FComment = u"Description";
  props.FLastModifiedBy = u"Editor";
  props.FRevision = u"7";
  props.FCreated = EncodeDateTime(2020, 1, 2, 3, 4, 5, 0);
  props.FApplication = u"Some application";
  props.FCompany = u"Company";
  Stores st;
  TMemoryStream pkg;
  // The manager keeps the address of props, so props has to live until the save is done. The
  // manager of SaveEmpty is gone when that function returns.
  SaveEmpty(st, pkg, [&](TDocxManager &m) { m.FDocumentProps = &props; });
  ResetClock();
  Stores back;
  auto m = back.Manager();
  m->LoadFromStream(&pkg);
  TXsbDOMNode *core = m->DocPropsCore()->Root();
  struct Case {
    const char *path, *value;
  } cases[] = {{"cp:coreProperties/dc:title", "Title <&>"},
               {"cp:coreProperties/dc:subject", "Subject"},
               {"cp:coreProperties/dc:creator", "Author"},
               {"cp:coreProperties/cp:keywords", "k1 k2"},
               {"cp:coreProperties/dc:description", "Description"},
               {"cp:coreProperties/cp:lastModifiedBy", "Editor"},
               {"cp:coreProperties/cp:revision", "7"},
               {"cp:coreProperties/dcterms:created", "2020-01-02T03:04:05Z"},
               {"cp:coreProperties/dcterms:modified", "2026-12-12T10:00:00Z"}};
  for (const Case &c : cases) EXPECT_EQ(core->GetContent(c.path), c.value) << c.path;
  TXsbDOMNode *app = m->DocPropsApp()->Root();
  EXPECT_EQ(app->GetContent("Properties/Application"), "Some application");
  EXPECT_EQ(app->GetContent("Properties/Company"), "Company");
  // No property above sets the template; the save writes this name by itself.
  EXPECT_EQ(app->GetContent("Properties/Template"), "Normal.dotm");
}

// The media part is shared by the whole package, while a relationship belongs to the part that
// uses the picture. The test follows one picture through the body, a header and the main
// document's callback.
TEST(DocxManager, PictureInBodyAndHeaderIsOnePartWithTwoRelationships) {
  Stores st;
  std::string png = Png();
  TKDNPicture *pict = st.pictures.AddPicture(Mem(png).get(), u"png");
  ASSERT_NE(pict, nullptr);
  TMemoryStream pkg;
  {
    auto m = st.Manager();
    m->BeginSaveToStream(&pkg);
    // At this point the main document is the part that relationships are added to, so this id
    // belongs to it.
    std::string a = m->WriteRel(pict);
    EXPECT_EQ(m->WriteRel(pict), a);  // again from the same part: the same relationship
    TOPCItem *hdr = nullptr;
    // From here until the header is written, relationships are added to the header. Its ids are
    // counted separately, so the picture gets rId1 there.
    std::unique_ptr<TDocxPartHolder> header = m->CreateHeaderFooter(true, 1, hdr);
    std::string b = m->WriteRel(pict);
    m->WriteHeaderFooter(header.get(), hdr, true);
    EXPECT_EQ(b, "rId1");
    TKDNHyperlink link(ahtURL, u"http://example.com/");
    // Only pictures are accepted here. Links get their ids through LinkRelId.
    ExpectMessage([&] { m->WriteRel(&link); }, "Unknown object in WriteRel");
    m->WriteMainDocument();
    // The main document's schema classes ask through the callback that writing installed.
    wml::TDocxDocument *doc = DocxDocumentOf(m->DocxDocument());
    TDocxPictureRel rel(pict);
    // The callback must return the id the body already has. A new one would mean a second
    // relationship to the same picture.
    EXPECT_EQ(doc->GetRId(&rel), a);
    // A wrapper around something that is no picture is refused, and so is an object that is no
    // wrapper at all, both with the same message.
    TDocxPictureRel other(&link);
    ExpectMessage([&] { doc->GetRId(&other); }, "Unknown object in WriteRel");
    ExpectMessage([&] { doc->GetRId(doc->Root()); }, "Unknown object in WriteRel");
    m->CommitSaveToStream();
  }
  int media = 0;
  for (auto &[n, data] : PackageEntries(pkg))
    if (n.starts_with("word/media/")) {
      ++media;
      EXPECT_EQ(n, "word/media/image1.png");
      // The picture is stored byte for byte, without being encoded again.
      EXPECT_EQ(data, png);
    }
  EXPECT_EQ(media, 1);
  // The body asked for the picture three times, twice directly and once through the callback, and
  // still has one relationship.
  EXPECT_EQ(CountOf(PackageEntry(pkg, "word/_rels/document.xml.rels"), "Target=\"media/image1.png\""), 1);
  EXPECT_EQ(CountOf(PackageEntry(pkg, "word/_rels/header1.xml.rels"), "Target=\"media/image1.png\""), 1);
  // Loading it back stores the picture once.
  Stores back;
  // The manager is a temporary and ends with this statement; the loaded pictures stay in the
  // stores. The body's and the header's relationships lead to the same part, so only one picture
  // is kept.
  back.Manager()->LoadFromStream(&pkg);
  EXPECT_EQ(back.pictures.Count(), 1);
}

TEST(DocxManager, HyperlinksSaved) {
  Stores st;
  st.hyperlinks.Add(u"http://example.com/a", ahtURL);
  st.hyperlinks.Add(u"mark", ahtBookmark);
  st.hyperlinks.Add(u"http://example.com/b", ahtURL);
  TMemoryStream pkg;
  // A link is related from the part that uses it, once per part; a bookmark link has no
  // relationship, and a link no part uses is related from none.
  auto m = st.Manager();
  m->BeginSaveToStream(&pkg);
  // The id is asked for while the main document is the part being related from, which is why the
  // link is looked for in that document's relationships below. The id is a String and is converted
  // to UTF-8 before the search.
  const String a = m->LinkRelId(st.hyperlinks.GetItems(0));
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(m->LinkRelId(st.hyperlinks.GetItems(0)), a);
  EXPECT_EQ(m->LinkRelId(st.hyperlinks.GetItems(1)), u"");
  m->WriteMainDocument();
  m->CommitSaveToStream();
  std::string rels = PackageEntry(pkg, "word/_rels/document.xml.rels");
  EXPECT_NE(rels.find("Id=\"" + StringToUTF8(a) + "\""), std::string::npos) << rels;
  EXPECT_NE(rels.find("http://example.com/a"), std::string::npos) << rels;
  // No id was asked for the second URL, so being in the store is not enough to get it into the
  // package.
  EXPECT_EQ(rels.find("http://example.com/b"), std::string::npos) << rels;
}

// Loads every package of the corpus with fresh stores, so that neither pictures nor errors of one
// file carry over to the next.
TEST(DocxManager, CorpusPackagesLoad) {
  KDN_REQUIRE_CORPUS();
  auto files = kdn::test::CorpusFiles("docx", {".docx"});
  int loaded = 0;
  for (const auto &file : files) {
    SCOPED_TRACE(file.string());
    TFileStream in(file.string(), fmOpenRead | fmShareDenyWrite);
    Stores st;
    auto m = st.Manager();
    // A refused package is checked against the known broken ones and then skipped, so the checks
    // after the load see only packages that loaded.
    try {
      m->LoadFromStream(&in);
    } catch (const Exception &e) {
      // Only the packages broken on purpose may be refused.
      EXPECT_TRUE(kdn::test::KnownBrokenPackages().count(file.filename().string())) << e.what();
      continue;
    }
    ++loaded;
    // The main document is in schema objects; every picture of the corpus is stored (the
    // binding's own reports of content it does not bind are its business).
    wml::TDocxDocument *doc = DocxDocumentOf(m->DocxDocument());
    // A failed ASSERT leaves the whole test, so the remaining files are not tried. The EXPECT
    // checks report and go on.
    ASSERT_NE(doc, nullptr);
    EXPECT_NE(doc->GetDocument(), nullptr);
    for (int i = 0; i < st.errors.Count(); ++i)
      EXPECT_FALSE(st.errors[i].starts_with(u"Picture skipped")) << StringToUTF8(st.errors[i]);
  }
  // A lower bound, because a package on the broken list may still load. With 50 files and 3 on the
  // list, at least 47 have to load.
  EXPECT_GE(loaded, static_cast<int>(files.size() - kdn::test::KnownBrokenPackages().size()));
}
