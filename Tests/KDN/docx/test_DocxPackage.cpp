// The word-processing and spreadsheet packages: finding the main part, reading parts around it,
// creating parts with their relationships and content types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocxTestSupport.h"
#include "docx/KDNReadWriteOPC5.h"
#include "foundation/KDNReadWriteZIP5.h"
#include "foundation/KDNZip5.h"
#include "rtl/StringList.h"
#include "rtl/Unicode.h"

using namespace kdn;
using kdn::test::ExpectMessage;
using kdn::test::Mem;
using kdn::test::PackageEntries;
using kdn::test::PackageEntry;
using kdn::test::ReadAll;

namespace {

// Prefix shared by the relationship types used below. Rel() appends a short name to it, so it must
// keep its trailing slash, and the expected "not of expected type" messages are built from it as
// well.
const std::string R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Writes the named entries as given, in list order and without checking them against each other.
// That lets a test build a package whose relationships point to parts that are not there.
void MakePackage(TMemoryStream &out, const std::vector<std::pair<std::string, std::string>> &parts) {
  auto zip = CreateZipArchiveIntf(true);
  zip->SaveToStream(&out);
  for (const auto &[name, data] : parts) zip->Write(UTF8ToString(name), Mem(data).get());
  zip->Close();
  // Writing leaves the stream past the package, so it is rewound here for callers to hand straight
  // to OpenRead.
  out.SetPosition(0);
}

// The body goes in as raw XML. An empty body gives a well-formed part without relationships, which
// is how the tests build a package that has no main part.
std::string Rels(const std::string &body) {
  return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + body +
         "</Relationships>";
}

// Nothing is escaped here: a target with an ampersand must arrive as &amp;, and extra is raw
// attribute text that has to bring its own leading blank, as " TargetMode=..." does below.
std::string Rel(const std::string &id, const std::string &type, const std::string &target,
                const std::string &extra = "") {
  return "<Relationship Id=\"" + id + "\" Type=\"" + R + type + "\" Target=\"" + target + "\"" + extra + "/>";
}

// Declares no content type of its own for any part, so the reading tests that use it rely on
// relationship types to tell styles, headers and the rest apart.
const std::string Types = "<Types><Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";

}  // namespace

// The main part is counted by root relationships of type officeDocument: none at all, one of
// another type, two, and exactly one. Only the last opens.
TEST(DocxPackage, ExactlyOneMainDocument) {
  struct Case {
    std::string rels;
    const char *message;  // nullptr: opens
  } cases[] = {
      {Rels(""), "The package has no main document part"},
      {Rels(Rel("rId1", "styles", "word/styles.xml")), "The package has no main document part"},
      {Rels(Rel("rId1", "officeDocument", "word/document.xml") + Rel("rId2", "officeDocument", "word/other.xml")),
       "The package has more than one main document part"},
      {Rels(Rel("rId1", "officeDocument", "word/document.xml")), nullptr},
  };
  for (const Case &c : cases) {
    TMemoryStream pkg;
    // word/document.xml is present in every case and word/other.xml in none, so the outcome
    // depends on the relationships and not on which parts exist.
    MakePackage(pkg, {{"[Content_Types].xml", Types}, {"_rels/.rels", c.rels}, {"word/document.xml", "<w:document/>"}});
    TOPC_DOCX opc;
    if (!c.message) {
      opc.OpenRead(&pkg, true);
      ASSERT_NE(opc.Document(), nullptr);
      EXPECT_EQ(opc.Document()->AbsoluteTarget(), u"word/document.xml");
      EXPECT_TRUE(opc.ResultList().empty());
      continue;
    }
    ExpectMessage([&] { opc.OpenRead(&pkg, true); }, c.message);
    // A refused package leaves the container closed: it can be opened again.
    pkg.SetPosition(0);
    ExpectMessage([&] { opc.OpenRead(&pkg, true); }, c.message);
  }
}

// The steps build on each other: one container is queried throughout, its result list is refilled
// by the searches, and the numbering images can be found only after the numbering part was read.
TEST(DocxPackage, ReadsThePartsAroundTheDocument) {
  TMemoryStream pkg;
  // Relationship ids are local to the part that owns them. rId1 is the styles part for the
  // document, but a different picture for each of header2, footer1 and numbering, so a lookup
  // against the wrong owner would show.
  MakePackage(pkg, {{"[Content_Types].xml", Types},
                    {"_rels/.rels", Rels(Rel("rId1", "officeDocument", "word/document.xml"))},
                    {"word/document.xml", "doc"},
                    {"word/_rels/document.xml.rels",
                     Rels(Rel("rId1", "styles", "styles.xml") + Rel("rId2", "header", "header1.xml") +
                          Rel("rId3", "footer", "footer1.xml") + Rel("rId4", "image", "media/image1.png") +
                          Rel("rId5", "hyperlink", "http://example.com/?a=1&amp;b=2", " TargetMode=\"External\"") +
                          Rel("rId6", "header", "header2.xml") + Rel("rId7", "numbering", "numbering.xml"))},
                    {"word/styles.xml", "styles"},
                    {"word/header1.xml", "h1"},
                    {"word/header2.xml", "h2"},
                    {"word/footer1.xml", "f1"},
                    {"word/numbering.xml", "num"},
                    {"word/_rels/header2.xml.rels", Rels(Rel("rId1", "image", "media/image2.png"))},
                    {"word/_rels/footer1.xml.rels", Rels(Rel("rId1", "image", "media/image3.png"))},
                    {"word/_rels/numbering.xml.rels", Rels(Rel("rId1", "image", "media/image4.png"))}});
  TOPC_DOCX opc;
  opc.OpenRead(&pkg, true);
  EXPECT_EQ(ReadAll(*opc.ReadDocument()), "doc");
  EXPECT_EQ(ReadAll(*opc.ReadStyles()), "styles");
  // An optional part without a relationship gives null and no exception, so callers must test the
  // result before reading from it.
  EXPECT_EQ(opc.ReadSettings(), nullptr);
  EXPECT_EQ(opc.ReadTheme(), nullptr);
  EXPECT_EQ(opc.ReadDocPropsCore(), nullptr);
  // rId6 is the second header, which shows that the id selects the part and not its position. A
  // successful read also makes that header the current item.
  EXPECT_EQ(ReadAll(*opc.ReadHeader(u"rId6")), "h2");
  EXPECT_EQ(opc.CurrItem()->AbsoluteTarget(), u"word/header2.xml");
  // An id the document does not have gives nothing and no current item; a footer's id is not a
  // header.
  EXPECT_EQ(opc.ReadHeader(u"rId99"), nullptr);
  EXPECT_EQ(opc.CurrItem(), nullptr);
  // Unlike an unknown id, an id that exists with another type raises an error, and the message
  // gives the expected type as its full URI.
  ExpectMessage([&] { opc.ReadHeader(u"rId3"); }, "OPC Item is not of expected type \"" + R + "header\"");
  EXPECT_EQ(ReadAll(*opc.ReadFooter(u"rId3")), "f1");

  // Only the document's own picture, rId4, is listed here, not those of the header or footer. Its
  // media part is absent from the package, so the relationship alone is enough.
  ASSERT_TRUE(opc.ReadDocImages());
  ASSERT_EQ(opc.ResultList().size(), 1u);
  // GetTarget is the target as written in the relationship. AbsoluteTarget, used below, resolves
  // it against the owner's folder: media/image2.png of word/header2.xml becomes
  // word/media/image2.png.
  EXPECT_EQ(opc.ResultList()[0]->GetTarget(), u"media/image1.png");
  // Headers in relationship order, then footers.
  ASSERT_TRUE(opc.ReadHeaderFooterImages());
  // Two and not three: the search replaced the earlier result, so the document's image1 is gone.
  // header1 has no relationships and adds nothing.
  ASSERT_EQ(opc.ResultList().size(), 2u);
  EXPECT_EQ(opc.ResultList()[0]->AbsoluteTarget(), u"word/media/image2.png");
  EXPECT_EQ(opc.ResultList()[1]->AbsoluteTarget(), u"word/media/image3.png");
  EXPECT_FALSE(opc.ReadNumberingImages());  // the numbering part is not read yet
  EXPECT_EQ(ReadAll(*opc.ReadNumbering()), "num");
  // The same call failed two lines up; reading the numbering part in between is what makes its
  // relationships available.
  ASSERT_TRUE(opc.ReadNumberingImages());
  EXPECT_EQ(opc.ResultList()[0]->AbsoluteTarget(), u"word/media/image4.png");
  // Finds both header relationships, rId2 and rId6, and again replaces the list, which held the
  // numbering picture.
  EXPECT_TRUE(opc.FindHeaders());
  EXPECT_EQ(opc.ResultList().size(), 2u);

  TStringList links;
  ASSERT_TRUE(opc.ReadHyperlinks(links));
  ASSERT_EQ(links.Count(), 1);
  // Each line is the relationship id, a semicolon and the target, with XML entities already
  // decoded: &amp; in the package is a plain & here.
  EXPECT_EQ(links[0], u"rId5;http://example.com/?a=1&b=2");
  // A list that already holds lines gives true, also without hyperlinks of its own.
  TOPC_DOCX none;
  TMemoryStream plain;
  MakePackage(plain, {{"[Content_Types].xml", Types},
                      {"_rels/.rels", Rels(Rel("rId1", "officeDocument", "word/document.xml"))}});
  // Opening succeeds although word/document.xml itself is missing: the root relationship is enough
  // to give the container a main item.
  none.OpenRead(&plain, true);
  EXPECT_TRUE(none.ReadHyperlinks(links));
  TStringList empty;
  // With an empty list the same package gives false, so the result tells whether the list holds
  // lines after the call, not whether this call added some.
  EXPECT_FALSE(none.ReadHyperlinks(empty));
  // The picture's part is missing here: its name, no stream.
  String name;
  EXPECT_EQ(opc.ReadImage(u"rId4", name), nullptr);
  EXPECT_EQ(name, u"image1.png");
  // rId1 is the styles part. Here an id of another type gives null without an error, unlike
  // ReadHeader, and the name left from the call before is cleared.
  EXPECT_EQ(opc.ReadImage(u"rId1", name), nullptr);
  EXPECT_EQ(name, u"");
}

// Pictures attach to the current item, so the order of creating and closing the header decides
// which part owns each relationship.
TEST(DocxPackage, WritesPartsRelationshipsAndContentTypes) {
  TMemoryStream pkg;
  {
    TOPC_DOCX opc;
    opc.OpenWrite(&pkg, true);
    TOPCItem *doc = opc.CreateDocument();
    // A package takes one main part. The message speaks of a workbook because CreateWorkbook
    // reports the same text.
    ExpectMessage([&] { opc.CreateDocument(); }, "OPC workbook is open");
    opc.AddDocPropsCore(Mem("core").get());
    opc.AddDocPropsApp(Mem("app").get());
    opc.AddSettings(Mem("settings").get());
    opc.AddTheme(Mem("theme").get());
    TOPCItem *img = opc.AddImage(1, u"png", Mem("png1").get());
    EXPECT_EQ(opc.AddImage(1, u"png", nullptr), img);  // same picture again: same relationship
    // Settings and theme took rId1 and rId2 of the document. The core and app properties use up
    // none of its ids, so the first picture gets rId3 and the next one rId4.
    EXPECT_EQ(img->GetId(), u"rId3");
    TOPCItem *jpg = opc.AddImage(2, u"jpg", Mem("jpg2").get());
    // Creating the header makes it the current item, so a picture added from here until ItemClose
    // belongs to the header and not to the document.
    TOPCItem *hdr = opc.CreateHeader(1);
    EXPECT_EQ(opc.CurrItem(), hdr);
    // From the header: a relationship of its own to the same part, which is written once.
    TOPCItem *himg = opc.AddImage(1, u"png", Mem("png1 again").get());
    EXPECT_NE(himg, img);
    EXPECT_EQ(himg->AbsoluteTarget(), u"word/media/image1.png");
    // A part's data goes through a stream that is handed back to ItemCloseStream by move;
    // ItemClose follows and ends the header's time as current item.
    auto s = opc.ItemCreateStream(hdr);
    s->WriteBuffer("hdr", 3);
    opc.ItemCloseStream(hdr, std::move(s));
    opc.ItemClose(hdr);
    EXPECT_EQ(opc.CurrItem(), nullptr);
    // With no current item the document is the owner again. No data is given, so this makes a
    // relationship but no entry: image3.gif is missing from the names below.
    EXPECT_EQ(opc.AddImage(3, u"gif", nullptr)->Parent(), doc);
    auto d = opc.ItemCreateStream(doc);
    d->WriteBuffer("doc", 3);
    opc.ItemCloseStream(doc, std::move(d));
    opc.ItemClose(doc);
    EXPECT_EQ(jpg->GetId(), u"rId4");
    opc.Close();
    EXPECT_EQ(opc.Document(), nullptr);
  }
  std::vector<std::string> names;
  for (auto &[n, data] : PackageEntries(pkg)) names.push_back(n);
  // Order matters here: parts stand in the order their data was written, so the header precedes
  // the document although the document was created first. Content types and relationship parts
  // follow them.
  EXPECT_EQ(names,
            (std::vector<std::string>{"docProps/core.xml", "docProps/app.xml", "word/settings.xml",
                                      "word/theme/theme1.xml", "word/media/image1.png", "word/media/image2.jpg",
                                      "word/header1.xml", "word/document.xml", "[Content_Types].xml", "_rels/.rels",
                                      "word/_rels/document.xml.rels", "word/_rels/header1.xml.rels"}));
  // The data of the first call stays; the "png1 again" passed from the header is not stored.
  EXPECT_EQ(PackageEntry(pkg, "word/media/image1.png"), "png1");
  std::string types = PackageEntry(pkg, "[Content_Types].xml");
  // The nine Defaults in order, one more for the extension that had none, no Override for a
  // picture.
  std::string defaults;
  // 11 is the length of Extension=" including the quote. For Extension="rels" found at p, the
  // value starts at p + 11, its closing quote is at p + 15, and the length is 4.
  for (size_t p = types.find("Extension=\""); p != std::string::npos; p = types.find("Extension=\"", p + 1))
    defaults += types.substr(p + 11, types.find('"', p + 11) - p - 11) + " ";
  // Extensions match by spelling: jpeg is already declared, yet jpg still needs an entry of its
  // own at the end.
  EXPECT_EQ(defaults, "rels xml jpeg png bmp wmf emf gif tiff jpg ");
  EXPECT_NE(types.find("Extension=\"jpg\" ContentType=\"image/jpeg\""), std::string::npos);
  EXPECT_EQ(types.find("media/"), std::string::npos);
  // PartName starts with a slash, unlike the entry names in the archive.
  for (const char *part : {"/word/document.xml", "/docProps/core.xml", "/docProps/app.xml", "/word/settings.xml",
                           "/word/theme/theme1.xml", "/word/header1.xml"})
    EXPECT_NE(types.find(std::string("PartName=\"") + part + "\""), std::string::npos) << part;
  std::string rels = PackageEntry(pkg, "word/_rels/document.xml.rels");
  EXPECT_NE(rels.find("xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\""), std::string::npos);
  // Compared as text, so the order of the attributes (Target, Type, Id) is fixed by this check
  // too.
  EXPECT_NE(rels.find("Target=\"media/image1.png\" Type=\"" + R + "image\" Id=\"rId3\""), std::string::npos);
  EXPECT_NE(PackageEntry(pkg, "word/_rels/header1.xml.rels").find("Target=\"media/image1.png\""), std::string::npos);
}

// OpenWrite alone creates no main part. Styles and pictures hang from the document by a
// relationship, so both are refused until CreateDocument was called.
TEST(DocxPackage, WritingNeedsTheMainDocument) {
  TMemoryStream pkg;
  TOPC_DOCX opc;
  opc.OpenWrite(&pkg, true);
  ExpectMessage([&] { opc.CreateStyles(); }, "OPC document is not open.");
  ExpectMessage([&] { opc.AddImage(1, u"png", nullptr); }, "OPC document is not open.");
}

// The extension is matched without regard to case, as JPG shows, and an unknown or empty one falls
// back to the general binary type without an error.
TEST(DocxPackage, ImageContentTypes) {
  struct Case {
    const char16_t *ext, *type;
  } cases[] = {{u"png", u"image/png"},
               {u"JPG", u"image/jpeg"},
               {u"jpeg", u"image/jpeg"},
               {u"tif", u"image/tiff"},
               {u"emf", u"image/x-emf"},
               {u"svg", u"image/svg+xml"},
               {u"xyz", u"application/octet-stream"},
               {u"", u"application/octet-stream"}};
  for (const Case &c : cases) EXPECT_EQ(OPCImageContentType(c.ext), c.type) << StringToUTF8(c.ext);
}

// ---- Spreadsheet package

TEST(XlsxPackage, PartsAreRowsOfOneTable) {
  TMemoryStream pkg;
  {
    TOPC_XLSX x;
    x.OpenWrite(&pkg, true);
    // As with the document package, other parts need the main one first, here under a message of
    // its own.
    ExpectMessage([&] { x.CreateSST(); }, "OPC Workbook is not open.");
    TOPCItem *wb = x.CreateWorkbook();
    ExpectMessage([&] { x.CreateWorkbook(); }, "OPC workbook is open");
    EXPECT_EQ(wb->AbsoluteTarget(), u"xl/workbook.xml");
    TOPCItem *sheet = x.CreateSheet(1);
    EXPECT_EQ(x.CurrSheet(), sheet);
    EXPECT_EQ(sheet->AbsoluteTarget(), u"xl/worksheets/sheet1.xml");
    EXPECT_EQ(x.CreateSST()->AbsoluteTarget(), u"xl/sharedStrings.xml");
    // The caller passes the number of a sheet, drawing or image, while charts and tables are
    // numbered by the container itself, as the calls below show.
    TOPCItem *drawing = x.CreateDrawing(sheet, 1);
    EXPECT_EQ(drawing->AbsoluteTarget(), u"xl/drawings/drawing1.xml");
    // Made only to use up number 1, so that the chart kept below is chart2 and its style and
    // colours can be seen to follow its number.
    x.CreateChart();
    TOPCItem *chart = x.CreateChart();
    EXPECT_EQ(chart->AbsoluteTarget(), u"xl/charts/chart2.xml");
    // Style and colours belong to the chart made last.
    EXPECT_EQ(x.CreateChartStyle(chart)->AbsoluteTarget(), u"xl/charts/style2.xml");
    EXPECT_EQ(x.CreateChartColors(chart)->AbsoluteTarget(), u"xl/charts/colors2.xml");
    EXPECT_EQ(x.CreateTable(sheet)->AbsoluteTarget(), u"xl/tables/table1.xml");
    EXPECT_EQ(x.CreateTable(sheet)->AbsoluteTarget(), u"xl/tables/table2.xml");
    EXPECT_EQ(x.CreateImage(3, u"png")->AbsoluteTarget(), u"xl/media/image3.png");
    // Present for the content types checked below: gif must have its Default there.
    x.CreateImage(4, u"gif");
    // The target is an address and not a part of the package, so the relationship has to be marked
    // external.
    TOPCItem *link = x.CreateHyperlink(sheet, u"http://example.com/");
    EXPECT_EQ(link->TargetMode(), otmExternal);
    // Returns the id of the new relationship, which the sheet's own XML needs to refer to the
    // settings; looking it up from the sheet must give the same id.
    String ps = x.WritePrinterSettings(sheet, Mem("ps").get());
    EXPECT_EQ(ps, x.FindPrinterSettingsId(sheet));
    EXPECT_EQ(x.FindSheet(1), sheet);
    EXPECT_EQ(x.FindSheet(2), nullptr);
    EXPECT_EQ(x.FindDrawingId(sheet), drawing->GetId());
    // A part needs an open owner to carry its relationship; a null sheet raises an error and is
    // not replaced by the current one.
    ExpectMessage([&] { x.CreateDrawing(nullptr, 2); }, "OPC Item is not open.");
    x.Close();
  }
  std::string types = PackageEntry(pkg, "[Content_Types].xml");
  // These are matched as text, with ContentType before PartName. The bin Default covers the
  // printer settings; vml is declared although this package has no such part.
  for (const char *s : {"Extension=\"vml\"", "Extension=\"bin\"", "Extension=\"gif\" ContentType=\"image/gif\"",
                        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\" "
                        "PartName=\"/xl/workbook.xml\"",
                        "ContentType=\"application/vnd.ms-office.chartstyle+xml\" PartName=\"/xl/charts/style2.xml\""})
    EXPECT_NE(types.find(s), std::string::npos) << s;
  EXPECT_EQ(PackageEntry(pkg, "xl/printerSettings/printerSettings1.bin"), "ps");
}

TEST(XlsxPackage, Reading) {
  TMemoryStream pkg;
  // Sheet targets climb with "..": ../drawings/drawing1.xml seen from xl/worksheets/ is
  // xl/drawings/drawing1.xml. The chart sheet has a relationship but no part, which suffices for
  // asking its type.
  MakePackage(pkg, {{"[Content_Types].xml", Types},
                    {"_rels/.rels", Rels(Rel("rId1", "officeDocument", "xl/workbook.xml"))},
                    {"xl/workbook.xml", "wb"},
                    {"xl/_rels/workbook.xml.rels",
                     Rels(Rel("rId1", "worksheet", "worksheets/sheet1.xml") +
                          Rel("rId2", "chartsheet", "chartsheets/sheet1.xml") + Rel("rId3", "styles", "styles.xml"))},
                    {"xl/worksheets/sheet1.xml", "s1"},
                    {"xl/styles.xml", "st"},
                    {"xl/worksheets/_rels/sheet1.xml.rels", Rels(Rel("rId1", "drawing", "../drawings/drawing1.xml") +
                                                                 Rel("rId2", "comments", "../comments1.xml"))},
                    {"xl/drawings/drawing1.xml", "d1"},
                    {"xl/comments1.xml", "c1"}});
  TOPC_XLSX x;
  x.OpenRead(&pkg, true);
  ASSERT_NE(x.Workbook(), nullptr);
  EXPECT_EQ(ReadAll(*x.ReadStyles()), "st");
  EXPECT_EQ(x.ReadSST(), nullptr);
  EXPECT_TRUE(x.SheetIsChartSheet(u"rId2"));
  EXPECT_FALSE(x.SheetIsChartSheet(u"rId1"));
  // A chart sheet's id exists but has the wrong type, while rId9 does not exist at all; the two
  // failures have different messages.
  ExpectMessage([&] { x.OpenAndReadSheet(u"rId2"); }, "OPC Item is not of expected type \"" + R + "worksheet\"");
  ExpectMessage([&] { x.OpenAndReadSheet(u"rId9"); }, "Can not find worksheet in OPC");
  // Opening the sheet comes before the drawing lookups, whose ids are those of the sheet's
  // relationships and not of the workbook's.
  EXPECT_EQ(ReadAll(*x.OpenAndReadSheet(u"rId1")), "s1");
  ExpectMessage([&] { x.ReadVmlDrawing(u"rId7"); }, "Can not find VmlDrawing rId7 in OPC");
  // rId1 now means the sheet's drawing, although the same id names the sheet itself in the
  // workbook.
  EXPECT_EQ(ReadAll(*x.OpenAndReadDrawing(u"rId1")), "d1");
  // Here rId1 is the sheet's id in the workbook; the comments' own relationship is rId2.
  EXPECT_EQ(ReadAll(*x.ReadComments(u"rId1")), "c1");
  // Takes the sheet's id first and the id within that sheet second, and returns the target as
  // written, with its ".." unresolved.
  EXPECT_EQ(x.FindSheetItemTarget(u"rId1", u"rId2"), u"../comments1.xml");
  ExpectMessage([&] { x.FindSheetItemTarget(u"rId8", u"rId2"); }, "Can not find worksheet in OPC");
  ExpectMessage([&] { x.ReadPivotCacheRecords(u"rId5", u"rId6"); }, "Can not find pivotCacheDefintion rId5 in OPC");
  // Opened parts are marked as taken; the styles were read, so only the unread ones remain.
  TOPCItemList unchecked;
  x.CollectUnchecked(unchecked);
  std::vector<String> left;
  for (TOPCItem *i : unchecked) left.push_back(i->AbsoluteTarget());
  // The workbook remains because opening the package located it but its content was not read, and
  // the chart sheet because its type was asked but it was never opened.
  EXPECT_EQ(left, (std::vector<String>{u"xl/workbook.xml", u"xl/chartsheets/sheet1.xml"}));

  TMemoryStream none;
  MakePackage(none, {{"[Content_Types].xml", Types}, {"_rels/.rels", Rels("")}});
  TOPC_XLSX y;
  // The spreadsheet container also refuses a package without a main part when it is opened, in its
  // own words.
  ExpectMessage([&] { y.OpenRead(&none, true); }, "Can not find workbook in OPC");
}
