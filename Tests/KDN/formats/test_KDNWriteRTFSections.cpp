// Each section's own headers and footers through RTF: a section's group gives what its pages show,
// a kind it gives none of goes on from the section before. Read back by our reader and by
// LibreOffice, every page shows what the original's pages show. Fixtures: the DOCX packages of
// SectionStoriesFixture.h, and two more whose first section shows its own where the document's
// own (the last section's) differ.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "../docx/SectionStoriesCheck.h"
#include "../docx/SectionStoriesFixture.h"
#include "RequireTool.h"
#include "RtfWriteSupport.h"
#include "TestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "formats/KDNReadRTF.h"
#include "formats/KDNWriteRTF.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn::test {
namespace {

namespace fs = std::filesystem;

// A section's properties as SectionStorySect makes them, with a title page.
std::string TitledSect(const std::vector<std::string> &ARefs) {
  std::string sect = SectionStorySect(ARefs);
  return sect.insert(sect.rfind("</w:sectPr>"), "<w:titlePg/>");
}

// The fixtures of SectionStoriesFixture.h and two of sections that go on with the section before:
// "titled_first": a first section with a title page names a header for every page and a
// first-page footer; the second names none (its header goes on, it has no footer); the last
// names both its own. "even_middle": with even pages' own asked for, the first section names a
// header, the second (two pages, the first of them even) an even-page header (its odd page goes on
// with the first's), the last one both its own, on an even page. Each section starts a page.
std::vector<TSectionStoriesFixture> RtfSectionFixtures() {
  std::vector<TSectionStoriesFixture> all = SectionStoriesFixtures();
  {
    TSectionStoriesFixture f{"titled_first", {}, {}, {}, {}};
    f.Body = P(R_("BodyOne"), TitledSect({"header", "default", "rId11", "footer", "first", "rId12"})) +
             P(R_("BodyTwo"), SectionStorySect({})) + P(R_("BodyThree")) +
             SectionStorySect({"header", "default", "rId13", "footer", "default", "rId14"});
    f.DocRels = Rel("rId11", "header", "header1.xml") + Rel("rId12", "footer", "footer1.xml") +
                Rel("rId13", "header", "header2.xml") + Rel("rId14", "footer", "footer2.xml");
    f.Parts_ = {{"word/header1.xml", SectionStoryPart("hdr", R_("HeadOne"))},
                {"word/footer1.xml", SectionStoryPart("ftr", R_("FirstFoot"))},
                {"word/header2.xml", SectionStoryPart("hdr", R_("HeadLast"))},
                {"word/footer2.xml", SectionStoryPart("ftr", R_("FootLast"))}};
    f.Pages = {{"", "FirstFoot"}, {"HeadOne", ""}, {"HeadLast", "FootLast"}};
    all.push_back(std::move(f));
  }
  {
    TSectionStoriesFixture f{"even_middle", {}, {}, {}, {}};
    // Two pages in the middle section: its second is an even page.
    f.Body = P(R_("BodyOne"), SectionStorySect({"header", "default", "rId11"})) +
             P(R_("BodyTwo") + "<w:r><w:br w:type=\"page\"/></w:r>" + R_("BodyTwoMore"),
               SectionStorySect({"header", "even", "rId12"})) +
             P(R_("BodyThree")) + SectionStorySect({"header", "default", "rId13", "header", "even", "rId14"});
    f.DocRels = Rel("rId11", "header", "header1.xml") + Rel("rId12", "header", "header2.xml") +
                Rel("rId13", "header", "header3.xml") + Rel("rId14", "header", "header4.xml") +
                Rel("rId15", "settings", "settings.xml");
    f.Parts_ = {{"word/header1.xml", SectionStoryPart("hdr", R_("HeadOne"))},
                {"word/header2.xml", SectionStoryPart("hdr", R_("EvenMiddle"))},
                {"word/header3.xml", SectionStoryPart("hdr", R_("HeadLast"))},
                {"word/header4.xml", SectionStoryPart("hdr", R_("EvenLast"))},
                {"word/settings.xml", "<w:settings " + NS + "><w:evenAndOddHeaders/></w:settings>"}};
    f.Pages = {{"HeadOne", ""}, {"EvenMiddle", ""}, {"HeadOne", ""}, {"EvenLast", ""}};
    all.push_back(std::move(f));
  }
  // Even pages' own asked for where only a section before the last names one: the document's own
  // set (the last section's) is empty. "even_first": the first section (two pages) names a header
  // and an even-page one, the second (two pages) goes on with them. "even_footer_middle": of three
  // sections only the second (two pages) names a footer, an even-page one.
  const std::string pageBreak = "<w:r><w:br w:type=\"page\"/></w:r>";
  const std::string settings = "<w:settings " + NS + "><w:evenAndOddHeaders/></w:settings>";
  {
    TSectionStoriesFixture f{"even_first", {}, {}, {}, {}};
    f.Body = P(R_("BodyOne") + pageBreak + R_("BodyOneMore"),
               SectionStorySect({"header", "default", "rId11", "header", "even", "rId12"})) +
             P(R_("BodyTwo") + pageBreak + R_("BodyTwoMore")) + SectionStorySect({});
    f.DocRels = Rel("rId11", "header", "header1.xml") + Rel("rId12", "header", "header2.xml") +
                Rel("rId15", "settings", "settings.xml");
    f.Parts_ = {{"word/header1.xml", SectionStoryPart("hdr", R_("HeadOne"))},
                {"word/header2.xml", SectionStoryPart("hdr", R_("EvenOne"))},
                {"word/settings.xml", settings}};
    f.Pages = {{"HeadOne", ""}, {"EvenOne", ""}, {"HeadOne", ""}, {"EvenOne", ""}};
    all.push_back(std::move(f));
  }
  {
    TSectionStoriesFixture f{"even_footer_middle", {}, {}, {}, {}};
    f.Body = P(R_("BodyOne"), SectionStorySect({})) +
             P(R_("BodyTwo") + pageBreak + R_("BodyTwoMore"), SectionStorySect({"footer", "even", "rId11"})) +
             P(R_("BodyThree")) + SectionStorySect({});
    f.DocRels = Rel("rId11", "footer", "footer1.xml") + Rel("rId15", "settings", "settings.xml");
    f.Parts_ = {{"word/footer1.xml", SectionStoryPart("ftr", R_("EvenFootTwo"))}, {"word/settings.xml", settings}};
    f.Pages = {{"", ""}, {"", "EvenFootTwo"}, {"", ""}, {"", "EvenFootTwo"}};
    all.push_back(std::move(f));
  }
  return all;
}

// ADoc saved as RTF and read back by our reader into AInto.
void SectionsThroughRtf(TKDNLogDocEditor *ADoc, TKDNLogDocEditor *AInto) {
  TMemoryStream rtf;
  TKDNWriteRTF(ADoc).SaveToStream(&rtf);
  rtf.SetPosition(0);
  TKDNReadRTF(AInto).LoadFromStream(&rtf, false);
}

// Read back, each page shows what the fixture's shows (LibreOffice's reading of the fixture shows
// it too: the peer test below).
TEST(RtfWriteSections, EachSectionsPagesShowItsOwnHeadersAndFootersReadBack) {
  for (const TSectionStoriesFixture &f : RtfSectionFixtures()) {
    SCOPED_TRACE(f.Name);
    Loaded doc(f.Body, f.DocRels, f.Parts_);
    TKDNErrorManager errors;
    TKDNLogDocEditor back(aldtMain, &errors, nullptr);
    SectionsThroughRtf(&doc.Doc, &back);
    EXPECT_EQ(OurPageStories(back), f.Pages);
  }
}

// A section that goes on with the one before repeats none of its groups: the first section's
// header and first-page footer are written once, though the second section shows the header too.
TEST(RtfWriteSections, ASectionThatGoesOnRepeatsNothing) {
  const std::vector<TSectionStoriesFixture> fixtures = RtfSectionFixtures();
  const TSectionStoriesFixture &f = fixtures[2];
  ASSERT_EQ(std::string(f.Name), "titled_first");
  Loaded doc(f.Body, f.DocRels, f.Parts_);
  const std::string rtf = RtfSaved(&doc.Doc);
  for (const char *word : {"HeadOne", "FirstFoot", "HeadLast", "FootLast"}) EXPECT_EQ(CountOf(rtf, word), 1) << word;
  EXPECT_EQ(CountWord(rtf, "header") + CountWord(rtf, "footerf") + CountWord(rtf, "footer"), 4) << rtf;
}

// A text that ends with a section (after its last \\sect only the last section's setup and
// headers) keeps that last section: an empty paragraph on a page of its own, with its header. A
// section end that nothing follows begins no section (LibreOffice shows one page for it, where a
// blank second page was shown before).
TEST(RtfWriteSections, ALastSectionWithoutTextKeepsItsPage) {
  const struct {
    const char *Rtf;
    std::vector<std::pair<std::string, std::string>> Pages;
  } cases[] = {
      {"{\\rtf1 One\\par\\sect\\sectd{\\header\\pard HeadTwo\\par}\\pard\\plain }", {{"", ""}, {"HeadTwo", ""}}},
      {"{\\rtf1{\\footer\\pard FootOne\\par}One\\sect}", {{"", "FootOne"}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Rtf);
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TMemoryStream rtf;
    rtf.WriteBuffer(c.Rtf, static_cast<Int64>(std::strlen(c.Rtf)));
    rtf.SetPosition(0);
    TKDNReadRTF(&doc).LoadFromStream(&rtf, false);
    ASSERT_EQ(doc.Paras()->Count(), static_cast<int>(c.Pages.size()));
    EXPECT_EQ(OurPageStories(doc), c.Pages);
  }
}

// The line numbers and page borders a section keeps, attribute by attribute ("lnNumType countBy=2
// ...", "top val=double ..."), with a package's defaults written out: what a DOCX save writes of
// them.
std::string KeptNumbersAndBorders(const TKDNSEP *ASEP) {
  if (!ASEP) return "<no section>";
  static const std::regex element(R"(<w:(lnNumType|pgBorders|top|left|bottom|right)\b([^>]*?)/?>)");
  static const std::regex attribute(R"re(w:(\w+)="([^"]*)")re");
  const std::map<std::string, std::map<std::string, std::string>> defaults = {
      {"lnNumType", {{"restart", "newPage"}}},
      {"pgBorders", {{"offsetFrom", "text"}, {"display", "allPages"}, {"zOrder", "front"}}}};
  std::string out;
  const std::string &xml = ASEP->FKeptXml;
  for (auto e = std::sregex_iterator(xml.begin(), xml.end(), element); e != std::sregex_iterator(); ++e) {
    const std::string name = (*e)[1].str(), attrs = (*e)[2].str();
    std::map<std::string, std::string> values;
    if (auto d = defaults.find(name); d != defaults.end()) values = d->second;
    for (auto a = std::sregex_iterator(attrs.begin(), attrs.end(), attribute); a != std::sregex_iterator(); ++a)
      values[(*a)[1].str()] = (*a)[2].str();
    out += (out.empty() ? "" : " | ") + name;
    for (const auto &[key, value] : values) out += " " + key + "=" + value;
  }
  return out;
}

// The sections of ADoc in order: each paragraph's that ends one, then the document's.
std::vector<const TKDNSEP *> SectionsOf(TKDNLogDocEditor &ADoc) {
  std::vector<const TKDNSEP *> out;
  for (int i = 0; i < ADoc.Paras()->Count(); ++i)
    if (auto *para = dynamic_cast<TKDNLogPara *>(ADoc.Paras()->GetItems(i)); para && para->SEP())
      out.push_back(para->SEP());
  out.push_back(ADoc.SEP());
  return out;
}

// The RTF reader keeps a section's line numbers and page borders as a package holds them; the
// words of a page border describe it alone, and a new section (\sectd) starts without them.
TEST(RtfWriteSections, LineNumbersAndPageBordersAreReadIntoTheSection) {
  const struct {
    const char *Rtf;
    std::vector<std::string> Sections;
  } cases[] = {
      {R"({\rtf1{\colortbl;\red255\green0\blue0;}\sectd\linemod5\linex360\linestarts3\linerestart)"
       R"(\pgbrdropt32\pgbrdrt\brdrdb\brdrw15\brsp480\brdrcf1\pgbrdrb\brdrdot\brdrw20 One\sect\sectd Two\par})",
       {"pgBorders display=allPages offsetFrom=page zOrder=front | top color=FF0000 space=24 sz=6 val=double | "
        "bottom color=auto space=0 sz=8 val=dotted | lnNumType countBy=5 distance=360 restart=newSection start=2",
        ""}},
      {R"({\rtf1\sectd\pard\brdrb\brdrs One\sect\sectd\linemod1\linecont\pgbrdropt9\pgbrdrl\brdrth\brdrw30)"
       R"(\pgbrdrr\brdrwavy\brdrw10\pard Two\par})",
       {"",
        "pgBorders display=firstPage offsetFrom=text zOrder=back | left color=auto space=0 sz=12 val=thick | "
        "right color=auto space=0 sz=4 val=wave | lnNumType countBy=1 restart=continuous"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Rtf);
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TMemoryStream rtf;
    rtf.WriteBuffer(c.Rtf, static_cast<Int64>(std::strlen(c.Rtf)));
    rtf.SetPosition(0);
    TKDNReadRTF(&doc).LoadFromStream(&rtf, false);
    std::vector<std::string> got;
    for (const TKDNSEP *sep : SectionsOf(doc)) got.push_back(KeptNumbersAndBorders(sep));
    EXPECT_EQ(got, c.Sections);
    // The paragraph's own bottom border stays its own; a page border's words give it none.
    const TKDNLogPara *first = doc.Paras()->GetParas(0);
    const bool ownBorder = std::string(c.Rtf).find("\\pard\\brdrb") != std::string::npos;
    EXPECT_EQ(first->PAPX() && first->PAPX()->GetBorderBottom() && first->PAPX()->GetBorderBottom()->Assigned(),
              ownBorder);
  }
}

// A package's sections' line numbers and page borders, written to RTF and read back, are what the
// package held: two sections of each kind.
const char *const KNumberedSection =
    "<w:pgBorders w:offsetFrom=\"page\" w:zOrder=\"back\"><w:top w:val=\"double\" w:sz=\"6\" w:space=\"24\" "
    "w:color=\"FF0000\"/><w:left w:val=\"dashed\" w:sz=\"8\" w:space=\"12\" w:color=\"0000FF\"/></w:pgBorders>"
    "<w:lnNumType w:countBy=\"2\" w:start=\"3\" w:distance=\"400\" w:restart=\"newSection\"/>";
const char *const KBorderedSection =
    "<w:pgBorders w:display=\"notFirstPage\"><w:bottom w:val=\"thinThickSmallGap\" w:sz=\"12\" w:space=\"4\" "
    "w:color=\"00FF00\"/><w:right w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/></w:pgBorders>"
    "<w:lnNumType w:countBy=\"1\" w:restart=\"continuous\"/>";

std::string KeptSect(const std::string &AKept) {
  std::string sect = SectionStorySect({});
  return sect.insert(sect.rfind("</w:sectPr>"), AKept);
}

TEST(RtfWriteSections, LineNumbersAndPageBordersGoThroughRtf) {
  Loaded doc(P(R_("One"), KeptSect(KNumberedSection)) + P(R_("Two")) + KeptSect(KBorderedSection));
  std::vector<std::string> want;
  for (const TKDNSEP *sep : SectionsOf(doc.Doc)) want.push_back(KeptNumbersAndBorders(sep));
  ASSERT_EQ(want.size(), 2u);
  EXPECT_NE(want[0].find("lnNumType countBy=2"), std::string::npos) << want[0];
  TKDNErrorManager errors;
  TKDNLogDocEditor back(aldtMain, &errors, nullptr);
  SectionsThroughRtf(&doc.Doc, &back);
  std::vector<std::string> got;
  for (const TKDNSEP *sep : SectionsOf(back)) got.push_back(KeptNumbersAndBorders(sep));
  EXPECT_EQ(got, want);
  // Written again from what the RTF gave, the same.
  TKDNErrorManager errors2;
  TKDNLogDocEditor again(aldtMain, &errors2, nullptr);
  SectionsThroughRtf(&back, &again);
  got.clear();
  for (const TKDNSEP *sep : SectionsOf(again)) got.push_back(KeptNumbersAndBorders(sep));
  EXPECT_EQ(got, want);
}

// LibreOffice shows on each page of the fixture and of our RTF of it what the fixture says.
TEST(RtfWriteSectionsPeers, LibreOfficeShowsEachSectionsOwnAsTheOriginal) {
  KDN_REQUIRE_TOOL(HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(HaveCommand("pdftotext"), "poppler-utils");
  const fs::path dir = FreshTestFolder("quorvel-rtf-section-stories");
  std::string files;
  const std::vector<TSectionStoriesFixture> fixtures = RtfSectionFixtures();
  for (const TSectionStoriesFixture &f : fixtures) {
    TMemoryStream original;
    MakeDocx(original, f.Body, f.DocRels, f.Parts_);
    original.SaveToFile(UTF8ToString((dir / (std::string(f.Name) + ".docx")).string()));
    Loaded doc(f.Body, f.DocRels, f.Parts_);
    TMemoryStream rtf;
    TKDNWriteRTF(&doc.Doc).SaveToStream(&rtf);
    rtf.SaveToFile(UTF8ToString((dir / (std::string(f.Name) + "-saved.rtf")).string()));
    files += std::string(" ") + f.Name + ".docx " + f.Name + "-saved.rtf";
  }
  CommandOutput("cd '" + dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                (dir / "profile").string() + " --headless --norestore --convert-to pdf" + files + " >/dev/null 2>&1");
  for (const TSectionStoriesFixture &f : fixtures)
    for (const char *which : {"", "-saved"}) {
      SCOPED_TRACE(std::string(f.Name) + which);
      EXPECT_EQ(PdfPageStoryFaults(dir / (std::string(f.Name) + which + ".pdf"), f), "");
    }
}

// LibreOffice's DOCX of our RTF holds each section's line numbers, page borders and page-number
// format. (It numbers the lines of a document alike, by what the last section says of each
// setting: the first section's distance and first number, the second's count and restart. Its RTF import restarts the
// numbers where a section says so, but from 1, whatever \pgnstarts says: it does so also for RTF written by hand and
// for the RTF it writes itself.)
TEST(RtfWriteSectionsPeers, LibreOfficeReadsLineNumbersPageBordersAndNumberFormats) {
  KDN_REQUIRE_TOOL(HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(HaveCommand("unzip"), "unzip");
  const fs::path dir = FreshTestFolder("quorvel-rtf-section-kept");
  Loaded doc(
      P(R_("One"), KeptSect(std::string(KNumberedSection) + "<w:pgNumType w:fmt=\"lowerRoman\" w:start=\"7\"/>")) +
      P(R_("Two")) + KeptSect(std::string(KBorderedSection) + "<w:pgNumType w:fmt=\"upperLetter\" w:start=\"3\"/>"));
  TMemoryStream rtf;
  TKDNWriteRTF(&doc.Doc).SaveToStream(&rtf);
  rtf.SaveToFile(UTF8ToString((dir / "kept.rtf").string()));
  CommandOutput("cd '" + dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                (dir / "profile").string() + " --headless --norestore --convert-to docx kept.rtf >/dev/null 2>&1");
  const std::string body = CommandOutput("unzip -p '" + (dir / "kept.docx").string() + "' word/document.xml");
  std::vector<std::string> sections;
  for (size_t at = body.find("<w:sectPr"); at != std::string::npos; at = body.find("<w:sectPr", at + 1))
    sections.push_back(body.substr(at, body.find("</w:sectPr>", at) - at));
  ASSERT_EQ(sections.size(), 2u) << body;
  const struct {
    const char *Section;
    std::vector<std::string> Holds;
  } want[] = {{sections[0].c_str(),
               {"w:offsetFrom=\"page\"", "<w:top w:val=\"double\" w:sz=\"6\" w:space=\"24\" w:color=\"FF0000\"",
                "<w:left w:val=\"dashed\" w:sz=\"8\" w:space=\"12\" w:color=\"0000FF\"", "<w:lnNumType",
                "w:distance=\"400\"", "w:start=\"3\"", "w:fmt=\"lowerRoman\""}},
              {sections[1].c_str(),
               {"<w:bottom w:val=\"thinThickSmallGap\" w:sz=\"12\" w:space=\"4\" w:color=\"00FF00\"",
                "<w:right w:val=\"single\" w:sz=\"4\"", "<w:lnNumType w:countBy=\"1\" w:restart=\"continuous\"",
                "w:fmt=\"upperLetter\""}}};
  for (const auto &w : want)
    for (const std::string &part : w.Holds)
      EXPECT_NE(std::string(w.Section).find(part), std::string::npos) << part << "\n" << w.Section;
  // The restart is read (its first number is not: see above).
  for (const std::string &section : sections)
    EXPECT_NE(section.find("<w:pgNumType w:start="), std::string::npos) << section;
}

// Read as it is, each fixture's pages show what LibreOffice's show (the peer test above). A
// section that names no header of a kind goes on with the nearest earlier section's own one: the
// second section of "titled_first" and the odd page of "even_middle"'s second show the first
// section's "HeadOne", not the document's own header.
TEST(RtfWriteSections, ASectionGoesOnWithTheEarlierSectionsOwnStory) {
  for (const TSectionStoriesFixture &f : RtfSectionFixtures()) {
    SCOPED_TRACE(f.Name);
    Loaded doc(f.Body, f.DocRels, f.Parts_);
    EXPECT_EQ(OurPageStories(doc.Doc), f.Pages);
  }
}

// RTF files whose first section names no header or footer (the document's own set is empty) and
// whose second section names an even-page one of its own: LibreOffice shows it on the second
// section's even page in the original and in our save of it, which must ask for even pages' own.
// Before, our save did not (the set had no even-page story), and LibreOffice showed the second
// section's default one there (or none).
TEST(RtfWriteSectionsPeers, ALaterSectionsOwnEvenPageStoryIsShownThroughRtf) {
  KDN_REQUIRE_TOOL(HaveCommand("soffice"), "LibreOffice");
  KDN_REQUIRE_TOOL(HaveCommand("pdftotext"), "poppler-utils");
  const fs::path dir = FreshTestFolder("quorvel-rtf-later-even");
  const std::string head =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\facingp\\paperw12240\\paperh15840"
      "\\margt1440\\margb1440\\sectd\\headery720\\footery720\\pard BodyOne\\par\\sect"
      "\\sectd\\sbkpage\\headery720\\footery720";
  const std::string tail = "\\pard BodyTwo\\par\\page BodyTwoMore\\par}";
  const struct {
    const char *Name;
    std::string Rtf;
    std::vector<std::pair<std::string, std::string>> Pages;
  } cases[] = {
      {"later_even_header",
       head + "{\\headerl\\pard TwoEven\\par}{\\header\\pard TwoHead\\par}" + tail,
       {{"", ""}, {"TwoEven", ""}, {"TwoHead", ""}}},
      {"later_even_footer",
       head + "{\\footerl\\pard TwoEvenFoot\\par}{\\footer\\pard TwoFoot\\par}" + tail,
       {{"", ""}, {"", "TwoEvenFoot"}, {"", "TwoFoot"}}},
  };
  std::string files;
  for (const auto &c : cases) {
    std::ofstream(dir / (std::string(c.Name) + ".rtf"), std::ios::binary) << c.Rtf;
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TMemoryStream in;
    in.WriteBuffer(c.Rtf.data(), static_cast<Int64>(c.Rtf.size()));
    in.SetPosition(0);
    TKDNReadRTF(&doc).LoadFromStream(&in, false);
    EXPECT_EQ(OurPageStories(doc), c.Pages) << c.Name;
    TMemoryStream saved;
    TKDNWriteRTF(&doc).SaveToStream(&saved);
    saved.SaveToFile(UTF8ToString((dir / (std::string(c.Name) + "-saved.rtf")).string()));
    files += std::string(" ") + c.Name + ".rtf " + c.Name + "-saved.rtf";
  }
  CommandOutput("cd '" + dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
                (dir / "profile").string() + " --headless --norestore --convert-to pdf" + files + " >/dev/null 2>&1");
  for (const auto &c : cases)
    for (const char *which : {"", "-saved"}) {
      SCOPED_TRACE(std::string(c.Name) + which);
      TSectionStoriesFixture f{c.Name, {}, {}, {}, c.Pages};
      EXPECT_EQ(PdfPageStoryFaults(dir / (std::string(c.Name) + which + ".pdf"), f), "");
    }
}

}  // namespace
}  // namespace kdn::test
