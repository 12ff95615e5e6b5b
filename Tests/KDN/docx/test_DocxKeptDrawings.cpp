// Drawings the model does not hold (charts, diagrams and the like) go through a load and a save:
// each w:drawing is written again where it stood, with the parts it relates to (a chart, its
// workbook, colours and style) under relationships of the saved package; a load holding one
// records one warning, and the drawing takes its extent in the layout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "DocxReadFixture.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNGDIRecorder.h"
#include "layout/KDNPaintDoc.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNGraphics.h"
#include "rtl/StringList.h"

using namespace kdn;
using namespace kdn::test;

namespace {

int Occurrences(const std::string &AText, const std::string &AWhat) {
  int n = 0;
  for (size_t at = AText.find(AWhat); at != std::string::npos; at = AText.find(AWhat, at + 1)) ++n;
  return n;
}

const std::string kChartNs = "http://schemas.openxmlformats.org/drawingml/2006/chart";
const std::string kMainNs = "http://schemas.openxmlformats.org/drawingml/2006/main";

// A chart drawing of AHeightPt points' height whose chart is relationship ARId; anchored or in the
// text. The a: prefix is declared by the document's root only, as some writers do.
std::string ChartDrawing(const std::string &ARId, int AHeightPt, bool AAnchored) {
  const std::string extent =
      "<wp:extent cx=\"" + std::to_string(300 * 12700) + "\" cy=\"" + std::to_string(AHeightPt * 12700) + "\"/>";
  const std::string graphic =
      "<wp:docPr id=\"" + ARId.substr(3) + "\" name=\"Chart\"/><a:graphic><a:graphicData uri=\"" + kChartNs +
      "\"><c:chart xmlns:c=\"" + kChartNs + "\" r:id=\"" + ARId + "\"/></a:graphicData></a:graphic>";
  if (!AAnchored)
    return "<w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" wp14:anchorId=\"1A2B3C4D\">" +
           extent + graphic + "</wp:inline></w:drawing>";
  return "<w:drawing><wp:anchor distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" simplePos=\"0\" relativeHeight=\"1\" "
         "behindDoc=\"0\" locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\"/>"
         "<wp:positionH relativeFrom=\"column\"><wp:posOffset>0</wp:posOffset></wp:positionH>"
         "<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>0</wp:posOffset></wp:positionV>" +
         extent + "<wp:wrapTopAndBottom/>" + graphic + "</wp:anchor></w:drawing>";
}

const std::string kWorkbook = std::string("PK\x03\x04 a workbook's bytes, not read", 33);

std::string ChartPart(int AIndex) {
  return "<c:chartSpace xmlns:c=\"" + kChartNs + "\" xmlns:a=\"" + kMainNs +
         "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><c:chart><c:plotArea>"
         "<c:barChart><c:ser><c:idx val=\"" +
         std::to_string(AIndex) +
         "\"/></c:ser></c:barChart></c:plotArea></c:chart><c:externalData r:id=\"rId3\"/>"
         "</c:chartSpace>";
}

const std::string kColors = "<cs:colorStyle xmlns:cs=\"http://schemas.microsoft.com/office/drawing/2012/chartStyle\"/>";
const std::string kStyle = "<cs:chartStyle xmlns:cs=\"http://schemas.microsoft.com/office/drawing/2012/chartStyle\"/>";

std::string ChartRels(int AIndex) {
  const std::string n = std::to_string(AIndex);
  return Rels(
      "<Relationship Id=\"rId1\" Type=\"http://schemas.microsoft.com/office/2011/relationships/chartStyle\" "
      "Target=\"style" +
      n +
      ".xml\"/><Relationship Id=\"rId2\" "
      "Type=\"http://schemas.microsoft.com/office/2011/relationships/chartColorStyle\" Target=\"colors" +
      n + ".xml\"/>" + Rel("rId3", "package", "../embeddings/Microsoft_Excel_Worksheet" + n + ".xlsx"));
}

// A package with text, two charts in the text (ADrawingHeight points tall) and one anchored,
// each chart with its workbook, colours and style.
void MakeChartsPackage(TMemoryStream &AOut, int ADrawingHeight) {
  const std::string root =
      "<w:document " + NS + " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" " +
      "xmlns:wp14=\"http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing\" xmlns:a=\"" + kMainNs +
      "\" xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" mc:Ignorable=\"wp14\">";
  const std::string body =
      P(R_("Before the charts")) + P("<w:r>" + ChartDrawing("rId5", ADrawingHeight, false) + "</w:r>") +
      P("<w:r>" + ChartDrawing("rId6", ADrawingHeight, false) + "</w:r>") +
      P("<w:r>" + ChartDrawing("rId7", 100, true) + "</w:r>" + R_("Beside")) + P(R_("After the charts"));
  const std::string chartType = "application/vnd.openxmlformats-officedocument.drawingml.chart+xml";
  Parts parts = {
      {"[Content_Types].xml",
       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
       "<Default Extension=\"xlsx\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet\"/>"
       "<Override PartName=\"/word/charts/chart1.xml\" ContentType=\"" +
           chartType + "\"/><Override PartName=\"/word/charts/chart2.xml\" ContentType=\"" + chartType +
           "\"/><Override PartName=\"/word/charts/chart3.xml\" ContentType=\"" + chartType + "\"/></Types>"},
      {"_rels/.rels", Rels(Rel("rId1", "officeDocument", "word/document.xml"))},
      {"word/document.xml", root + "<w:body>" + body + "</w:body></w:document>"},
      {"word/_rels/document.xml.rels",
       Rels(Rel("rId5", "chart", "charts/chart1.xml") + Rel("rId6", "chart", "charts/chart2.xml") +
            Rel("rId7", "chart", "charts/chart3.xml"))},
  };
  for (int i = 1; i <= 3; ++i) {
    const std::string n = std::to_string(i);
    parts.push_back({"word/charts/chart" + n + ".xml", ChartPart(i)});
    parts.push_back({"word/charts/_rels/chart" + n + ".xml.rels", ChartRels(i)});
    parts.push_back({"word/charts/colors" + n + ".xml", kColors});
    parts.push_back({"word/charts/style" + n + ".xml", kStyle});
    parts.push_back({"word/embeddings/Microsoft_Excel_Worksheet" + n + ".xlsx", kWorkbook});
  }
  auto zip = CreateZipArchiveIntf(true);
  zip->SaveToStream(&AOut);
  for (const auto &[name, data] : parts) zip->Write(UTF8ToString(name), Mem(data).get());
  zip->Close();
  AOut.SetPosition(0);
}

struct TChartsOpened {
  TKDNErrorManager Errors;
  TKDNLogDocEditor Doc{aldtMain, &Errors, nullptr};
  explicit TChartsOpened(TMemoryStream &APackage) {
    APackage.SetPosition(0);
    TKDNReadDOCX(&Doc).LoadFromStream(&APackage);
  }
  std::vector<std::string> Warnings() {
    TStringList list;
    Errors.GetWarnings(list);
    std::vector<std::string> r;
    for (int i = 0; i < list.Count(); ++i) r.push_back(StringToUTF8(list[i]));
    return r;
  }
};

// The target that relationship AId of the saved main document names, empty when none.
std::string TargetOf(TMemoryStream &APackage, const std::string &AId) {
  const std::string rels = PackageEntry(APackage, "word/_rels/document.xml.rels");
  std::smatch m;
  const std::regex rel("<Relationship [^>]*Id=\"" + AId + "\"[^>]*>");
  if (!std::regex_search(rels, m, rel)) return std::string();
  const std::string tag = m.str();
  const size_t at = tag.find("Target=\"");
  return tag.substr(at + 8, tag.find('"', at + 8) - at - 8);
}

// The chart relationship ids of the saved body's drawings, in order.
std::vector<std::string> ChartIds(const std::string &ADocument) {
  std::vector<std::string> ids;
  const std::regex chart("<c:chart [^>]*r:id=\"([^\"]+)\"");
  for (std::sregex_iterator it(ADocument.begin(), ADocument.end(), chart), end; it != end; ++it)
    ids.push_back((*it)[1].str());
  return ids;
}

void ExpectChartsKept(TMemoryStream &ASaved, const std::string &AWhat) {
  SCOPED_TRACE(AWhat);
  const std::string document = PackageEntry(ASaved, "word/document.xml");
  // Each drawing where it stood, as it was read, the namespaces it uses declared.
  EXPECT_EQ(Occurrences(document, "<w:drawing"), 3) << document;
  EXPECT_NE(document.find("wp14:anchorId=\"1A2B3C4D\""), std::string::npos);
  EXPECT_NE(document.find("xmlns:wp14=\"http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing\""),
            std::string::npos);
  EXPECT_NE(document.find("xmlns:a=\"" + kMainNs + "\""), std::string::npos);
  EXPECT_LT(document.find("Before the charts"), document.find("<w:drawing"));
  EXPECT_GT(document.find("After the charts"), document.rfind("</w:drawing>"));
  // Each chart's relationship leads to its chart, whose own parts go with it unchanged.
  const std::vector<std::string> ids = ChartIds(document);
  ASSERT_EQ(ids.size(), 3u);
  for (int i = 1; i <= 3; ++i) {
    const std::string n = std::to_string(i);
    SCOPED_TRACE("chart " + n);
    const std::string target = TargetOf(ASaved, ids[static_cast<size_t>(i - 1)]);
    EXPECT_TRUE(target == "/word/charts/chart" + n + ".xml" || target == "charts/chart" + n + ".xml") << target;
    EXPECT_EQ(PackageEntry(ASaved, "word/charts/chart" + n + ".xml"), ChartPart(i));
    EXPECT_EQ(PackageEntry(ASaved, "word/charts/colors" + n + ".xml"), kColors);
    EXPECT_EQ(PackageEntry(ASaved, "word/charts/style" + n + ".xml"), kStyle);
    EXPECT_EQ(PackageEntry(ASaved, "word/embeddings/Microsoft_Excel_Worksheet" + n + ".xlsx"), kWorkbook);
    const std::string rels = PackageEntry(ASaved, "word/charts/_rels/chart" + n + ".xml.rels");
    for (const std::string &target :
         {"style" + n + ".xml", "colors" + n + ".xml", "../embeddings/Microsoft_Excel_Worksheet" + n + ".xlsx"})
      EXPECT_NE(rels.find("Target=\"" + target + "\""), std::string::npos) << rels;
    EXPECT_NE(rels.find("Id=\"rId3\""), std::string::npos) << rels;
  }
  const std::string types = PackageEntry(ASaved, "[Content_Types].xml");
  EXPECT_EQ(Occurrences(types, "drawingml.chart+xml"), 3) << types;
  EXPECT_TRUE(types.find("Extension=\"xlsx\"") != std::string::npos || Occurrences(types, "spreadsheetml.sheet") == 3)
      << types;
}

}  // namespace

TEST(DocxKeptDrawings, ChartsGoThroughSaves) {
  TMemoryStream pkg;
  MakeChartsPackage(pkg, 200);
  TChartsOpened opened(pkg);
  // Each chart is an object of its extent that keeps the drawing; the load says once that they
  // are not drawn.
  std::vector<double> heights;
  auto take = [&](TKDNGraphicObj *AGraphic) {
    EXPECT_TRUE(AGraphic->FKept);
    EXPECT_DOUBLE_EQ(AGraphic->FWidth, 300);
    heights.push_back(AGraphic->FHeight);
  };
  for (int i = 0; i < opened.Doc.Paras()->Count(); ++i) {
    auto *para = dynamic_cast<TKDNLogPara *>(opened.Doc.Paras()->Items(i));
    if (!para) continue;
    for (int r = 0; r < para->Runs()->Count(); ++r)
      if (auto *run = dynamic_cast<TKDNCharRunGraphic *>(para->Runs()->GetItems(r)); run && run->Graphic())
        take(run->Graphic());
    if (para->Graphics())
      for (int g = 0; g < para->Graphics()->Count(); ++g) take(para->Graphics()->Items(g));
  }
  EXPECT_EQ(heights, (std::vector<double>{200, 200, 100}));
  const std::vector<std::string> warnings = opened.Warnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind("charts are not drawn", 0), 0u) << warnings[0];

  TMemoryStream saved;
  TKDNWriteDOCX(&opened.Doc).SaveToStream(&saved);
  ExpectChartsKept(saved, "saved once");
  // The saved file reads and saves the same way.
  TChartsOpened again(saved);
  TMemoryStream second;
  TKDNWriteDOCX(&again.Doc).SaveToStream(&second);
  ExpectChartsKept(second, "saved twice");
}

namespace {

// A package whose body has three chart drawings of one chart part (word/charts/chart2.xml, with
// its workbook, colours and style): the first two under relationships of their own, the third
// under the first one's.
void MakeSharedChartPackage(TMemoryStream &AOut) {
  const std::string root =
      "<w:document " + NS + " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" " +
      "xmlns:wp14=\"http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing\" xmlns:a=\"" + kMainNs +
      "\" xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" mc:Ignorable=\"wp14\">";
  const std::string body = P(R_("Before the charts")) + P("<w:r>" + ChartDrawing("rId5", 100, false) + "</w:r>") +
                           P("<w:r>" + ChartDrawing("rId6", 100, false) + "</w:r>") +
                           P("<w:r>" + ChartDrawing("rId5", 100, true) + "</w:r>" + R_("Beside")) +
                           P(R_("After the charts"));
  const Parts parts = {
      {"[Content_Types].xml",
       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
       "<Default Extension=\"xlsx\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet\"/>"
       "<Override PartName=\"/word/charts/chart2.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.drawingml.chart+xml\"/></Types>"},
      {"_rels/.rels", Rels(Rel("rId1", "officeDocument", "word/document.xml"))},
      {"word/document.xml", root + "<w:body>" + body + "</w:body></w:document>"},
      {"word/_rels/document.xml.rels",
       Rels(Rel("rId5", "chart", "charts/chart2.xml") + Rel("rId6", "chart", "charts/chart2.xml"))},
      {"word/charts/chart2.xml", ChartPart(2)},
      {"word/charts/_rels/chart2.xml.rels", ChartRels(2)},
      {"word/charts/colors2.xml", kColors},
      {"word/charts/style2.xml", kStyle},
      {"word/embeddings/Microsoft_Excel_Worksheet2.xlsx", kWorkbook},
  };
  auto zip = CreateZipArchiveIntf(true);
  zip->SaveToStream(&AOut);
  for (const auto &[name, data] : parts) zip->Write(UTF8ToString(name), Mem(data).get());
  zip->Close();
  AOut.SetPosition(0);
}

// What an independent reader (python-docx) makes of a saved package: the entry names given more
// than once, then for each chart drawing of the body, in order, the part its relationship leads
// to and the parts that part relates to (type, name, size).
const char *const kChartsListing = R"py(import re, sys, zipfile
import docx
z = zipfile.ZipFile(sys.argv[1])
names = z.namelist()
print('twice:', sorted({n for n in names if names.count(n) > 1}))
d = docx.Document(sys.argv[1])
for rid in re.findall(r'<c:chart [^>]*r:id="([^"]+)"', z.read('word/document.xml').decode()):
    chart = d.part.related_parts[rid]
    print(chart.partname, len(chart.blob))
    for rel in sorted(chart.rels.values(), key=lambda r: r.reltype):
        print(' ', rel.reltype.rsplit('/', 1)[1], rel.target_part.partname, len(rel.target_part.blob))
)py";

}  // namespace

// Drawings that share a chart part: a save writes the part, its relationships and the parts it
// relates to once, and every drawing's relationship leads to it, twice over.
TEST(DocxKeptDrawings, AChartSharedByDrawingsIsWrittenOnce) {
  TMemoryStream pkg;
  MakeSharedChartPackage(pkg);
  std::vector<std::string> listings;
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("save " + std::to_string(round));
    TChartsOpened opened(pkg);
    TMemoryStream saved;
    ASSERT_NO_THROW(TKDNWriteDOCX(&opened.Doc).SaveToStream(&saved));
    std::map<std::string, int> entries;
    for (const auto &[name, data] : PackageEntries(saved)) ++entries[name];
    for (const auto &[name, count] : entries) EXPECT_EQ(count, 1) << name;
    const std::string document = PackageEntry(saved, "word/document.xml");
    const std::vector<std::string> ids = ChartIds(document);
    ASSERT_EQ(ids.size(), 3u) << document;
    for (const std::string &id : ids) {
      const std::string target = TargetOf(saved, id);
      EXPECT_TRUE(target == "/word/charts/chart2.xml" || target == "charts/chart2.xml") << id << " " << target;
    }
    EXPECT_EQ(PackageEntry(saved, "word/charts/chart2.xml"), ChartPart(2));
    const std::string rels = PackageEntry(saved, "word/charts/_rels/chart2.xml.rels");
    EXPECT_EQ(Occurrences(rels, "<Relationship "), 3) << rels;
    for (const char *target : {"style2.xml", "colors2.xml", "../embeddings/Microsoft_Excel_Worksheet2.xlsx"})
      EXPECT_EQ(Occurrences(rels, "Target=\"" + std::string(target) + "\""), 1) << rels;
    EXPECT_EQ(PackageEntry(saved, "word/embeddings/Microsoft_Excel_Worksheet2.xlsx"), kWorkbook);
    EXPECT_EQ(Occurrences(PackageEntry(saved, "[Content_Types].xml"), "drawingml.chart+xml"), 1);
    if (::testing::Test::HasFailure()) return;
    // The other reader finds the same chart behind each drawing.
    const std::filesystem::path dir = test::FreshTestFolder("quorvel-shared-chart");
    saved.SaveToFile((dir / "saved.docx").string());
    std::ofstream(dir / "list.py") << kChartsListing;
    listings.push_back(test::CommandOutput("/usr/bin/python3 '" + (dir / "list.py").string() + "' '" +
                                           (dir / "saved.docx").string() + "' 2>&1"));
    std::filesystem::remove_all(dir);
    pkg.Clear();
    saved.SetPosition(0);
    pkg.CopyFrom(&saved, 0);
  }
  KDN_REQUIRE_TOOL(test::HavePythonModule("docx"), "python-docx");
  std::string chart = "/word/charts/chart2.xml " + std::to_string(ChartPart(2).size()) + "\n" +
                      "  chartColorStyle /word/charts/colors2.xml " + std::to_string(kColors.size()) + "\n" +
                      "  chartStyle /word/charts/style2.xml " + std::to_string(kStyle.size()) + "\n" +
                      "  package /word/embeddings/Microsoft_Excel_Worksheet2.xlsx " + std::to_string(kWorkbook.size()) +
                      "\n";
  for (const std::string &listing : listings) EXPECT_EQ(listing, "twice: []\n" + chart + chart + chart);
}

// A chart takes its extent on the page: two charts of 400 points do not fit on one page with
// the text around them.
TEST(DocxKeptDrawings, ChartsTakeTheirSpace) {
  for (const auto &[height, pages] : {std::pair{400, 2}, std::pair{50, 1}}) {
    TMemoryStream pkg;
    MakeChartsPackage(pkg, height);
    TChartsOpened opened(pkg);
    TKDNGDIRecorder gdi;
    gdi.FLogging = false;
    EXPECT_EQ(KDNPaginateForPaint(&opened.Doc, &gdi), pages) << height << " points";
  }
}

// The latent styles of a styles part, which the model does not use, go back as the bytes they came
// in; the styles around them are read as ever.
TEST(DocxKeptDrawings, LatentStylesGoBackAsTheirBytes) {
  // The start tag's attributes and the content, each as it was (the writer ends a start tag with
  // a line break of its own).
  const std::string open = "<w:latentStyles w:defLockedState=\"0\" w:defUIPriority=\"99\" w:count=\"3\">";
  const std::string content =
      "\r\n  <w:lsdException w:name=\"Normal\" w:uiPriority=\"0\" w:qFormat=\"1\"/>"
      "<w:lsdException w:name=\"heading 1\" w:uiPriority=\"9\" w:qFormat=\"1\"/>"
      "<w:lsdException w:name=\"Grid Table 1 Light\" w:uiPriority=\"46\"/></w:latentStyles>";
  const std::string latent = open + content;
  const std::string styles = "<w:styles " + NS + ">" + latent +
                             "<w:style w:type=\"paragraph\" w:styleId=\"Big\"><w:name w:val=\"Big\"/>"
                             "<w:rPr><w:sz w:val=\"48\"/></w:rPr></w:style></w:styles>";
  Loaded doc(P(R_("text"), "<w:pStyle w:val=\"Big\"/>"), Rel("rId3", "styles", "styles.xml"),
             {{"word/styles.xml", styles}});
  TMemoryStream saved;
  TKDNWriteDOCX(&doc.Doc).SaveToStream(&saved);
  const std::string written = PackageEntry(saved, "word/styles.xml");
  EXPECT_NE(written.find(open), std::string::npos) << written;
  EXPECT_NE(written.find(content), std::string::npos) << written;
  EXPECT_NE(written.find("w:styleId=\"Big\""), std::string::npos);
  // Once more from the saved file.
  TChartsOpened again(saved);
  TMemoryStream second;
  TKDNWriteDOCX(&again.Doc).SaveToStream(&second);
  EXPECT_NE(PackageEntry(second, "word/styles.xml").find(content), std::string::npos);
}

namespace {

// What Tests/data/docx-kept/kept_facts.py lists of a package's alternate content and embedded
// objects; empty when the script cannot run.
std::string KeptFacts(const std::filesystem::path &APackage) {
  return test::CommandOutput("/usr/bin/python3 '" + test::DataFile("docx-kept/kept_facts.py").string() + "' '" +
                             APackage.string() + "' 2>&1");
}

// The graphics of the body's paragraphs, in order.
std::vector<TKDNGraphicObj *> BodyGraphics(TKDNLogDocEditor &ADoc) {
  std::vector<TKDNGraphicObj *> graphics;
  for (int i = 0; i < ADoc.Paras()->Count(); ++i) {
    auto *para = dynamic_cast<TKDNLogPara *>(ADoc.Paras()->Items(i));
    if (!para) continue;
    if (para->Graphics())
      for (int g = 0; g < para->Graphics()->Count(); ++g) graphics.push_back(para->Graphics()->Items(g));
    for (int r = 0; r < para->Runs()->Count(); ++r)
      if (auto *run = dynamic_cast<TKDNCharRunGraphic *>(para->Runs()->GetItems(r)); run && run->Graphic())
        graphics.push_back(run->Graphic());
  }
  return graphics;
}

// The whole element AGraphic keeps: always, or (an object the model draws of it) while it is as
// read; nil when it keeps none.
const TKDNKeptDrawing *KeptWhole(const TKDNGraphicObj *AGraphic) {
  if (AGraphic->FKept && AGraphic->FKept->Whole) return AGraphic->FKept.get();
  if (AGraphic->FKeptRead && AGraphic->FKeptRead->Whole) return AGraphic->FKeptRead.get();
  return nullptr;
}

// Opens the fixture AOriginal, has ACheck look at the document and save it, and compares what the
// fixture's script lists of the saved package with what it lists of the original; twice, the
// second time from the first save, as a user saves a file and opens it again.
void ThroughTwoSaves(const std::string &AOriginal, const std::string &AFacts,
                     const std::function<void(TChartsOpened &, TMemoryStream &)> &ACheck) {
  const std::filesystem::path dir = test::FreshTestFolder("quorvel-kept-saves");
  TMemoryStream pkg;
  pkg.LoadFromFile(test::DataFile(AOriginal).string());
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("save " + std::to_string(round));
    TChartsOpened opened(pkg);
    TMemoryStream saved;
    ACheck(opened, saved);
    if (saved.Size() == 0) break;  // the check failed before the save
    const std::filesystem::path file = dir / ("saved" + std::to_string(round) + ".docx");
    saved.SaveToFile(file.string());
    EXPECT_EQ(KeptFacts(file), AFacts);
    pkg.Clear();
    saved.SetPosition(0);
    pkg.CopyFrom(&saved, 0);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace

// Alternate content whose choice the model does not hold (charts of both kinds) goes through saves
// whole, with the parts it relates to, while the document shows its fallback picture; an embedded
// object goes through with its OLE data and its preview, which the document shows. The fixture's
// script lists what the original package says of them; the saved packages say the same.
TEST(DocxKeptDrawings, AlternateContentAndEmbeddedObjectsGoThroughSaves) {
  KDN_REQUIRE_TOOL(test::HaveCommand("python3"), "python3");
  const std::string facts = KeptFacts(test::DataFile("docx-kept/kept-objects.docx"));
  ASSERT_EQ(Occurrences(facts, "alternate content\n"), 2) << facts;
  ASSERT_EQ(Occurrences(facts, "embedded object"), 1) << facts;
  ThroughTwoSaves("docx-kept/kept-objects.docx", facts, [](TChartsOpened &opened, TMemoryStream &saved) {
    // What the document shows: the fallback pictures at their sizes, the object's preview.
    const struct {
      TKDNGraphicType Type;
      double Width, Height;
    } shown[] = {{agtPicture, 144, 72}, {agtPicture, 108, 54}, {agtShape, 72, 36}};
    const std::vector<TKDNGraphicObj *> graphics = BodyGraphics(opened.Doc);
    ASSERT_EQ(graphics.size(), std::size(shown));
    for (size_t i = 0; i < graphics.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(graphics[i]->Type_(), shown[i].Type);
      EXPECT_DOUBLE_EQ(graphics[i]->FWidth, shown[i].Width);
      EXPECT_DOUBLE_EQ(graphics[i]->FHeight, shown[i].Height);
      EXPECT_NE(KeptWhole(graphics[i]), nullptr);
    }
    for (const std::string &warning : opened.Warnings()) EXPECT_NE(warning.rfind("charts are not drawn", 0), 0u);
    TKDNWriteDOCX(&opened.Doc).SaveToStream(&saved);
    // Each where it stood.
    const std::string document = PackageEntry(saved, "word/document.xml");
    const size_t before = document.find("Before the objects"), after = document.find("After the objects");
    const size_t first = document.find("AlternateContent"), object = document.rfind("</w:object>");
    EXPECT_TRUE(before < first && first < object && object < after) << document;
  });
}

TEST(DocxKeptDrawings, AlternateContentOfEveryFallbackGoesThroughSaves) {
  KDN_REQUIRE_TOOL(test::HaveCommand("python3"), "python3");
  const std::string facts = KeptFacts(test::DataFile("docx-kept/alt-fallbacks.docx"));
  ASSERT_EQ(Occurrences(facts, "alternate content\n"), 4) << facts;
  ThroughTwoSaves("docx-kept/alt-fallbacks.docx", facts, [](TChartsOpened &opened, TMemoryStream &saved) {
    // One object keeps each whole; a group's second shape, and the room the group takes in the
    // line, are written with its first.
    int whole = 0, withFirst = 0;
    for (TKDNGraphicObj *graphic : BodyGraphics(opened.Doc)) {
      const TKDNKeptDrawing *kept = KeptWhole(graphic);
      ASSERT_NE(kept, nullptr);
      ++(kept->Xml.empty() ? withFirst : whole);
    }
    EXPECT_EQ(whole, 4);
    EXPECT_EQ(withFirst, 2);
    TKDNWriteDOCX(&opened.Doc).SaveToStream(&saved);
    const std::string document = PackageEntry(saved, "word/document.xml");
    EXPECT_EQ(Occurrences(document, "<v:rect "), 2) << "the group's shapes are written once";
    size_t at = document.find("Before the charts");
    for (const char *inOrder :
         {"Chart one is not", "<v:group ", "<cx:chart ", "Chart four is not", "After the charts"}) {
      const size_t next = document.find(inOrder, at);
      EXPECT_NE(next, std::string::npos) << inOrder << " out of place in " << document;
      at = next == std::string::npos ? at : next;
    }
  });
}
