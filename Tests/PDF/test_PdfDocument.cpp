// The document: the objects of an empty file, the save order, headers, PDF/A-1, options.
#include <gtest/gtest.h>

#include <algorithm>

#include "PDF/KDNPdfEngine.h"
#include "PdfTestSupport.h"
#include "TestSupport.h"
#include "rtl/DateUtils.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

using namespace pdftest;

// Saves small documents and compares the resulting bytes, or the values the document reports back,
// with expected ones. Typically a test sets options, adds a page, gets the whole file as a string
// from Save and searches it, then passes it to ExpectValidPdf. Object numbers matter throughout: 1
// is the catalog, 2 the info dictionary and 3 the page tree, and later numbers depend on the mode.
// Saving needs at least one page, and direct saving needs its begin call before any flush or end.
class PdfDocumentTest : public PdfTest {};

TEST_F(PdfDocumentTest, OnePageFileLayout) {
  TPdfDocument doc;
  doc.AddPage();
  std::string f = Save(doc);
  // The header fills slot 0, so the index of each later entry is also its object number. An object
  // added here needs a new cross-reference count and trailer size below.
  const std::string objects[] = {
      "%PDF-1.3\n",
      "1 0 obj\n<</Type/Catalog/PageLayout/SinglePage/Pages 3 0 R>>\nendobj\n",
      "2 0 obj\n<</Producer(Quorvel PDF engine 2.00.49)/CreationDate(D:20240131235959Z)/ModDate(D:20240131235959Z)>>"
      "\nendobj\n",
      "3 0 obj\n<</Type/Pages/Kids[4 0 R]/Count 1>>\nendobj\n",
      "4 0 obj\n<</MediaBox[0 0 595 842]/Type/Page/Parent 3 0 R/Resources<</Font<<>>/XObject<<>>/ProcSet[/PDF/Text/"
      "ImageC]>>/Contents 5 0 R>>\nendobj\n",
      "5 0 obj\n<</Length 0>>\nstream\n\nendstream\nendobj\n"};
  std::string expected;
  std::vector<size_t> offsets;
  for (const std::string &o : objects) {
    // The offset is taken before the text is appended, so it points at the first byte of the
    // object.
    offsets.push_back(expected.size());
    expected += o;
  }
  size_t xref = expected.size();
  expected += "xref\n0 6\n0000000000 65535 f \n";
  // Starts at 1 to skip the header, whose place in the table is taken by the free entry 0 written
  // above. Object 1 follows the nine bytes of "%PDF-1.3\n", so its line reads "0000000009 00000 n
  // ". An entry has to be exactly 20 bytes long, which is why a blank precedes the line feed.
  for (size_t i = 1; i < offsets.size(); ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[i]);
    expected += line;
  }
  // Size is 6 for five objects because the free entry counts too. The number after startxref is
  // the position of the word xref, taken before the table was appended.
  expected += "trailer\n<</Size 6/Root 1 0 R/Info 2 0 R>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  // Comparing the whole file works only because Save without a date gives a fixed timestamp; a
  // real clock would change object 2 on every run.
  EXPECT_EQ(f, expected);
  ExpectValidPdf(f);
}

TEST_F(PdfDocumentTest, HeadersByFormat) {
  struct Case {
    bool encrypt, pdfa, oc, pdf15;
    std::string header;
  };
  // Encryption and PDF/A each raise the version to 1.4, optional content and the explicit switch
  // to 1.5. From 1.4 on, a comment line of four bytes above 127 follows, which marks the file as
  // binary for transfer programs.
  const Case cases[] = {{false, false, false, false, "%PDF-1.3\n"},
                        {true, false, false, false, "%PDF-1.4\n%\xE4\xE5\xE6\xF0\n"},
                        {false, true, false, false, "%PDF-1.4\n%\xE4\xE5\xE6\xF0\n"},
                        {false, false, true, false, "%PDF-1.5\n%\xF1\xF2\xF3\xF4\n"},
                        {false, false, false, true, "%PDF-1.5\n%\xF1\xF2\xF3\xF4\n"}};
  for (const Case &c : cases) {
    TPdfDocument doc(false, 0, c.pdfa, c.encrypt ? TPdfEncryption::New(elRC4_40, u"", u"o", {}) : nullptr);
    if (c.oc) doc.SetUseOptionalContent(true);
    if (c.pdf15) doc.SetGeneratePDF15File(true);
    doc.AddPage();
    std::string f = Save(doc);
    EXPECT_EQ(f.substr(0, c.header.size()), c.header);
    ExpectValidPdf(f);
  }
  TPdfDocument doc;
  doc.Root()->SetViewerPreference({vpFitWindow, vpEnforcePrintScaling});
  TMemoryStream m;
  TPdfWrite w(&doc, &m);
  // Writes just the catalog dictionary to memory, so the preferences can be checked before there
  // is a page or a saved file.
  doc.Root()->Data()->InternalWriteTo(w);
  EXPECT_NE(w.ToPDFString().find("/ViewerPreferences<</FitWindow true/PrintScaling/None/Enforce[/PrintScaling]>>"),
            std::string::npos);
  doc.AddPage();
  std::string f = Save(doc);
  // No version was asked for: the two viewer preferences alone lift the header to 1.6.
  EXPECT_EQ(f.substr(0, 9), "%PDF-1.6\n");
  ExpectValidPdf(f);
}

TEST_F(PdfDocumentTest, FileIdentifierAndEncryptInTrailer) {
  TPdfDocument doc(false, 0, false, TPdfEncryption::New(elRC4_128, u"", u"owner", {}));
  doc.AddPage();
  std::string f = Save(doc);
  size_t t = f.find("trailer\n");
  ASSERT_NE(t, std::string::npos);
  std::string trailer = f.substr(t);
  size_t id = trailer.find("/ID[<");
  ASSERT_NE(id, std::string::npos);
  // "/ID[<" is 5 characters long, so the first identifier starts at id + 5 and has 32 hex digits,
  // that is 16 bytes. The 3 skips the closing bracket, a separator and the next opening bracket.
  std::string first = trailer.substr(id + 5, 32), second = trailer.substr(id + 5 + 32 + 3, 32);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  // Counts the same layout with brackets included: 4 for "/ID[", 34 for each identifier and 1
  // between them. Position 73 must then close the array, with the next key following directly.
  EXPECT_EQ(trailer.substr(id + 4 + 34 + 1 + 34, 2), "]/");
  EXPECT_LT(id, trailer.find("/Encrypt"));
  EXPECT_LT(trailer.find("/Info"), id);
}

TEST_F(PdfDocumentTest, Errors) {
  EXPECT_THROW(TPdfDocument(false, 0, true, TPdfEncryption::New(elRC4_128, u"", u"o", {})), EPdfInvalidOperation);
  // The check above already demands the exception; this second attempt exists to read its message.
  try {
    TPdfDocument(false, 0, true, TPdfEncryption::New(elRC4_128, u"", u"o", {}));
  } catch (const EPdfInvalidOperation &e) {
    EXPECT_EQ(e.Message(), u"PDF/A-1 not allowed when encryption is enabled");
  }
  TPdfDocument doc;
  TMemoryStream m;
  // A document without pages can't be saved. The stream call reports this by throwing, the file
  // calls below by returning false.
  EXPECT_THROW(doc.SaveToStream(m), EPdfInvalidOperation);
  std::string path = TempFile("");
  EXPECT_FALSE(doc.SaveToFile(UTF8ToString(path)));
  // The refused save must leave the existing file empty, with no partial header in it.
  EXPECT_EQ(kdn::test::ReadFileBytes(path), "");
  EXPECT_FALSE(doc.SaveToFile(u"/nonexistent-folder/x.pdf"));
  // Direct saving is a strict sequence: an end without a begin throws, so does a second begin
  // while one is open, and so does a flush after the end.
  EXPECT_THROW(doc.SaveToStreamDirectEnd(), EPdfInvalidOperation);
  doc.AddPage();
  doc.SaveToStreamDirectBegin(m);
  EXPECT_THROW(doc.SaveToStreamDirectBegin(m), EPdfInvalidOperation);
  doc.SaveToStreamDirectEnd();
  EXPECT_THROW(doc.SaveToStreamDirectPageFlush(), EPdfInvalidOperation);
  EXPECT_THROW(doc.OutlineRoot(), EPdfInvalidOperation);
}

TEST_F(PdfDocumentTest, PageSizesAndDates) {
  TPdfDocument doc;
  doc.SetDefaultPageLandscape(true);
  // Landscape swaps the sides of the default A4 page, 595 by 842, yet the paper size is still
  // recognised as A4.
  EXPECT_EQ(doc.DefaultPageWidth(), 842u);
  EXPECT_EQ(doc.DefaultPaperSize(), psA4);
  TPdfPage *p1 = doc.AddPage();
  EXPECT_EQ(p1->PageWidth(), 842);
  EXPECT_EQ(p1->PageHeight(), 595);
  // A width that fits no known paper turns the size into psUserDefined.
  doc.SetDefaultPageWidth(300);
  EXPECT_EQ(doc.DefaultPaperSize(), psUserDefined);
  // Choosing a paper size also brings back portrait: the next page is 612 wide although landscape
  // was set earlier. Turning that page alone then gives 792.
  doc.SetDefaultPaperSize(psLetter);
  TPdfPage *p2 = doc.AddPage();
  EXPECT_EQ(p2->PageWidth(), 612);
  p2->SetPageLandscape(true);
  EXPECT_EQ(p2->PageWidth(), 792);
  TDateTime mod = EncodeDateTime(2020, 5, 6, 7, 8, 9, 0);
  std::string f = Save(doc, mod);
  EXPECT_NE(f.find("/ModDate(D:20200506070809Z)"), std::string::npos);
  // The date passed to Save replaces the modification date only; the creation date keeps the fixed
  // value.
  EXPECT_EQ(doc.Info()->ModDate(), mod);
  EXPECT_EQ(doc.Info()->CreationDate(), EncodeDateTime(2024, 1, 31, 23, 59, 59, 0));
  EXPECT_NE(f.find("/Count 2"), std::string::npos);
  ExpectValidPdf(f);
}

TEST_F(PdfDocumentTest, InfoAndCatalogWrappers) {
  TPdfDocument doc;
  doc.Info()->SetAuthor(u"Zo\u00EB \u4E2D");
  EXPECT_EQ(doc.Info()->Author(), u"Zo\u00EB \u4E2D");
  EXPECT_EQ(doc.Info()->Title(), u"");
  doc.Root()->SetPageLayout(plTwoColumnLeft);
  EXPECT_EQ(doc.Root()->PageLayout(), plTwoColumnLeft);
  doc.Root()->SetPageMode(pmUseOutlines);
  EXPECT_EQ(doc.Root()->PageMode(), pmUseOutlines);
  doc.Root()->SetNonFullScreenPageMode(pmUseThumbs);
  EXPECT_EQ(doc.Root()->NonFullScreenPageMode(), pmUseThumbs);
  // Full screen makes no sense as the mode for leaving full screen, so it isn't kept and reads
  // back as pmUseNone.
  doc.Root()->SetNonFullScreenPageMode(pmFullScreen);
  EXPECT_EQ(doc.Root()->NonFullScreenPageMode(), pmUseNone);
  doc.Root()->SetViewerPreference({vpHideToolbar, vpCenterWindow});
  EXPECT_TRUE(doc.Root()->ViewerPreference() == TPdfViewerPreferences({vpHideToolbar, vpCenterWindow}));
  doc.AddPage();
  std::string f = Save(doc);
  // The layout stays where it was set first.
  EXPECT_NE(f.find("<</Type/Catalog/PageLayout/TwoColumnLeft/Pages 3 0 R/PageMode/UseOutlines"), std::string::npos)
      << f.substr(0, 300);
  // One character outside Windows-1252 turns the whole string into big-endian UTF-16 in hex: the
  // mark FEFF, then 005A, 006F, 00EB, 0020 and 4E2D.
  EXPECT_NE(f.find("/Author<FEFF005A006F00EB00204E2D>"), std::string::npos);
  ExpectValidPdf(f);
}

TEST_F(PdfDocumentTest, FontFamiliesAndFallback) {
  TPdfDocument doc;
  const std::vector<std::string> &fonts = doc.TrueTypeFonts();
  EXPECT_EQ(doc.ScreenLogPixels(), 96);
  KDN_REQUIRE_TOOL(!fonts.empty(), "the fonts of scripts/setup");
  for (size_t i = 1; i < fonts.size(); ++i) EXPECT_NE(fonts[i - 1], fonts[i]);
  // Repeats the expected choice: the first family with "Unicode" in its name, overruled by an
  // exact "Arial Unicode MS" wherever it stands in the list. With neither installed, the name
  // stays empty.
  String expected;
  for (const std::string &f : fonts)
    if (expected.empty() && f.find("Unicode") != std::string::npos) expected = UTF8ToString(f);
  if (std::find(fonts.begin(), fonts.end(), "Arial Unicode MS") != fonts.end()) expected = u"Arial Unicode MS";
  EXPECT_EQ(doc.FontFallBackName(), expected);
  doc.SetFontFallBackName(UTF8ToString(fonts.back()));
  EXPECT_EQ(doc.FontFallBackName(), UTF8ToString(fonts.back()));
  // An unknown family clears the fallback instead of keeping the previous one.
  doc.SetFontFallBackName(u"No Such Family");
  EXPECT_EQ(doc.FontFallBackName(), u"");
}

// A flushed page's content stream is written before the objects that wait for the end.
TEST_F(PdfDocumentTest, DirectPageFlush) {
  TPdfDocument doc;
  TMemoryStream m;
  doc.AddPage();
  doc.Canvas()->Rectangle(10, 10, 20, 20);
  doc.Canvas()->Fill();
  doc.SaveToStreamDirectBegin(m);
  doc.SaveToStreamDirectPageFlush();
  doc.AddPage();
  doc.Canvas()->Rectangle(30, 30, 20, 20);
  doc.Canvas()->Stroke();
  doc.SaveToStreamDirectPageFlush(true);
  doc.SaveToStreamDirectEnd();
  // The length is passed explicitly because the stream holds binary data without a terminating
  // zero.
  std::string f(reinterpret_cast<const char *>(m.Memory()), static_cast<size_t>(m.Size()));
  // The leading line feed keeps the search from matching the tail of a longer number, such as 11 0
  // obj. Object 1, the catalog, is among those held back until the end.
  EXPECT_LT(f.find("\n5 0 obj"), f.find("\n1 0 obj"));
  EXPECT_LT(f.find("\n6 0 obj"), f.find("\n1 0 obj"));
  ExpectValidPdf(f);
}

TEST_F(PdfDocumentTest, PDFA1Structure) {
  TPdfDocument doc(false, 0, true);
  doc.Info()->SetTitle(u"Fish & Chips <\"best\">");
  doc.Info()->SetAuthor(u"O'Neil");
  doc.Info()->SetCreator(u"Tests");
  doc.AddPage();
  std::string f = Save(doc);
  std::string catalog = ObjectText(f, 1);
  // Each key must stand after the one before it, so this loop checks the order of the catalog as
  // well as its content.
  size_t last = 0;
  for (const char *key : {"/Type", "/PageLayout", "/Pages", "/OutputIntents", "/MarkInfo <</Marked true>>", "/Metadata",
                          "/StructTreeRoot<<>>"}) {
    size_t p = catalog.find(key);
    ASSERT_NE(p, std::string::npos) << key;
    EXPECT_GT(p, last) << key;
    last = p;
  }
  EXPECT_NE(catalog.find("/OutputIntents[<</Type/OutputIntent/S/GTS_PDFA1/OutputConditionIdentifier(sRGB)"),
            std::string::npos);
  // In PDF/A mode the colour profile and the metadata take numbers 4 and 5, which belong to the
  // page and its contents in a plain file.
  std::string icc = ObjectText(f, 4), xmpObject = ObjectText(f, 5);
  EXPECT_NE(icc.find("/N 3/Filter/FlateDecode>>"), std::string::npos) << icc.substr(0, 60);
  std::string profile = StreamData(f, 4);
  // An ICC header is 128 bytes long. The check must stop the test here, since substr throws when
  // it starts past the end.
  ASSERT_GE(profile.size(), 128u);
  EXPECT_EQ(profile.substr(8, 2), std::string("\x02\x10", 2));
  EXPECT_EQ(profile.substr(12, 12), "mntrRGB XYZ ");
  // PDF/A-1 forbids a filter on metadata, so that programs can read it without decoding the PDF.
  EXPECT_EQ(xmpObject.find("/Filter"), std::string::npos);
  EXPECT_NE(xmpObject.find("/Subtype/XML/Type/Metadata"), std::string::npos);
  std::string xmp = StreamData(f, 5);
  EXPECT_EQ(xmp.substr(0, 16), "<?xpacket begin=");
  EXPECT_NE(xmp.find("<xmp:CreateDate>2024-01-31T23:59:59Z</xmp:CreateDate>"), std::string::npos);
  EXPECT_NE(xmp.find("Fish &amp; Chips &lt;&quot;best&quot;&gt;"), std::string::npos);
  EXPECT_NE(xmp.find("<pdfaid:part>1</pdfaid:part><pdfaid:conformance>A</pdfaid:conformance>"), std::string::npos);
  ExpectValidPdf(f);
  KDN_REQUIRE_TOOL(test::HaveCommand("python3"), "python3");
  std::string path = TempFile(xmp, ".xml"), out;
  // The script stands in double quotes for the shell, so its own strings use single quotes. A real
  // XML parser must give back the title with its ampersand, quotes and angle brackets unescaped.
  std::string py =
      "python3 -c \"import sys,xml.etree.ElementTree as E; r=E.parse(sys.argv[1]).getroot(); "
      "ns={'dc':'http://purl.org/dc/elements/1.1/','rdf':'http://www.w3.org/1999/02/22-rdf-syntax-ns#'}; "
      "print(r.find('.//dc:title/rdf:Alt/rdf:li',ns).text)\" '" +
      path + "'";
  EXPECT_EQ(RunTool(py, out), 0) << out;
  EXPECT_EQ(out, "Fish & Chips <\"best\">\n");
  std::remove(path.c_str());
}

}  // namespace
}  // namespace kdn
