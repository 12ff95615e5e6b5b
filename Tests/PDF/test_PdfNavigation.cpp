// Destinations, bookmarks, links, annotations, outlines, optional content, PDF 1.5 streams.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "PDF/KDNPdfEngine.h"
#include "PdfTestSupport.h"
#include "rtl/Streams.h"

namespace kdn {
namespace {

using namespace pdftest;

// Checks what the PDF engine writes for navigation: links and bookmarks, the outline tree,
// optional content groups and PDF 1.5 cross-reference streams. Some checks render one object to
// text straight from memory, while others save the document, pick numbered objects out of the
// bytes and hand the whole file to ExpectValidPdf. The expected strings contain object numbers
// that depend on what a test created before, so an extra page, font or group added early in a test
// shifts them.
class PdfNavigationTest : public PdfTest {};

// Goes through InternalWriteTo to get the object's own body; inside a container, a numbered object
// would appear only as a reference such as 7 0 R.
std::string Text(TPdfObject *AObject) {
  TMemoryStream m;
  TPdfWrite w(nullptr, &m);
  AObject->InternalWriteTo(w);
  return w.ToPDFString();
}

TEST_F(PdfNavigationTest, BookmarksAndLinks) {
  TPdfDocument doc;
  doc.AddPage();
  TPdfDictionary *early = doc.CreateLink(PdfRect(10, 20, 30, 40), "A");
  // A link may name a bookmark that does not exist yet. It stays without Dest until CreateBookMark
  // supplies the target, which the next check reads from the same dictionary.
  EXPECT_EQ(early->ValueByName("Dest"), nullptr);
  TPdfPage *second = doc.AddPage();
  doc.CreateBookMark(699.6, "A");
  // The position 699.6 is rounded to 700, and 7 0 R is the second page, current when the bookmark
  // was made.
  EXPECT_EQ(Text(early->ValueByName("Dest")), "[7 0 R/XYZ 0 700 0]");
  TPdfDictionary *late = doc.CreateLink(PdfRect(0, 0, 5, 5), "A", abDashed, 2);
  EXPECT_EQ(Text(late), "<</Type/Annot/Subtype/Link/F 4/BS<</S/D/W 2>>/Rect[0 0 5 5]/Dest[7 0 R/XYZ 0 700 0]>>");
  EXPECT_EQ(Text(early).substr(0, 50), "<</Type/Annot/Subtype/Link/F 4/Rect[10 20 30 40]/D");
  // "A" is already taken and "" is void; both are refused with the same message, which quotes the
  // name.
  for (const char *bad : {"A", ""}) {
    try {
      doc.CreateBookMark(1, bad);
      FAIL() << bad;
    } catch (const EPdfInvalidValue &e) {
      EXPECT_EQ(e.Message(), u"Duplicated or void bookmark name \"" + String(bad, bad + std::strlen(bad)) + u"\"");
    }
  }
  // No bookmark of this name ever follows, yet the file saved below must still be valid.
  doc.CreateLink(PdfRect(0, 0, 5, 5), "Never");
  doc.CreateHyperLink(PdfRect(0, 0, 5, 5), "https://example.org/\xC3\xA9");
  doc.CreateAnnotation(asTextNotes, PdfRect(1, 2, 3, 4));
  // Four annotations belong to the second page: the late link, the link to "Never", the hyperlink
  // and the text note. The early link was made while the first page was current.
  EXPECT_EQ(second->PdfArrayByName("Annots")->ItemCount(), 4);
  std::string f = Save(doc);
  // The two UTF-8 bytes C3 A9 of the address come out as the single byte E9.
  EXPECT_NE(f.find("<</S/URI/URI(https://example.org/\xE9)>>"), std::string::npos);
  ExpectValidPdf(f);

  TPdfDestination *d = doc.CreateDestination();
  EXPECT_THROW(d->SetZoom(-1), EPdfInvalidValue);
  EXPECT_THROW(d->SetZoom(11), EPdfInvalidValue);
  d->SetDestinationType(dtFitR);
  d->SetLeft(5);
  d->SetBottom(6);
  d->SetRight(-3);
  // GetValue hands over a new array that the caller must free.
  std::unique_ptr<TPdfArray> v(d->GetValue());
  // FitR takes left, bottom, right, top: the negative right side turns into null, and the top that
  // was not set is written as 0.
  EXPECT_EQ(Text(v.get()), "[7 0 R/FitR 5 6 null 0]");
  EXPECT_EQ(d->PageWidth(), 595);
}

TEST_F(PdfNavigationTest, OutlineTree) {
  TPdfDocument plain;
  plain.AddPage();
  // Outlines are off unless the constructor's first argument turns them on; the call then returns
  // null instead of throwing.
  EXPECT_EQ(plain.CreateOutline(u"x", 1, 0), nullptr);

  TPdfDocument doc(true);
  doc.AddPage();
  TPdfOutlineEntry *a = doc.CreateOutline(u"A", 1, 800);
  // The second argument is the nesting level, so A1 and A2 go under A, and B at level 1 returns to
  // the root. The position 700.9 ends up as 700 in the file, cut and not rounded.
  TPdfOutlineEntry *a1 = doc.CreateOutline(u"A1", 2, 700.9);
  TPdfOutlineEntry *a2 = doc.CreateOutline(u"A2", 2, 600);
  TPdfOutlineEntry *b = doc.CreateOutline(u"B \u00DF", 1, 500);
  // The root counts entries of all levels, 4, while A counts the two below it.
  EXPECT_EQ(doc.OutlineRoot()->Count(), 4);
  EXPECT_EQ(a->Count(), 2);
  EXPECT_EQ(a->First(), a1);
  EXPECT_EQ(a1->Next(), a2);
  EXPECT_EQ(a->Next(), b);
  // PDF marks a closed entry by a negative Count; with A opened, its count is written as a plain
  // 2.
  a->SetOpened(true);
  std::string f = Save(doc);
  // Numbers: 1 catalog, 2 outline root, 3 info, 4 page tree, 5 page, 6 content, then the entries.
  EXPECT_EQ(ObjectText(f, 2), "<</Type/Outlines/Count 4/First 7 0 R/Last 10 0 R>>");
  EXPECT_EQ(ObjectText(f, 7),
            "<</Parent 2 0 R/Count 2/Title(A)/Dest[5 0 R/XYZ 0 800 0]/First 8 0 R/Last 9 0 R"
            "/Next 10 0 R>>");
  EXPECT_EQ(ObjectText(f, 8), "<</Parent 7 0 R/Count 0/Title(A1)/Dest[5 0 R/XYZ 0 700 0]/Next 9 0 R>>");
  EXPECT_EQ(ObjectText(f, 10), "<</Parent 2 0 R/Count 0/Title(B \xDF)/Dest[5 0 R/XYZ 0 500 0]/Prev 7 0 R>>");
  EXPECT_NE(ObjectText(f, 1).find("/Outlines 2 0 R"), std::string::npos);
  ExpectValidPdf(f);
}

TEST_F(PdfNavigationTest, OptionalContent) {
  TPdfDocument without;
  without.AddPage();
  EXPECT_EQ(without.CreateOptionalContentGroup(nullptr, u"x"), nullptr);
  without.Canvas()->BeginMarkedContent();
  TPdfDocument doc;
  doc.SetUseOptionalContent(true);
  doc.AddPage();
  TPdfOptionalContentGroup *top = doc.CreateOptionalContentGroup(nullptr, u"Top");
  // Passing false makes the group start hidden, which puts its object, 7 0 R, in the OFF array
  // below.
  TPdfOptionalContentGroup *child = doc.CreateOptionalContentGroup(top, u"Child", false);
  TPdfOptionalContentGroup *grand = doc.CreateOptionalContentGroup(child, u"Grand");
  // Null members are left out of a radio group, and a group of nothing but nulls adds no entry, so
  // RBGroups holds one array.
  doc.CreateOptionalContentRadioGroup({top, nullptr, child});
  doc.CreateOptionalContentRadioGroup({nullptr});
  TPdfDictionary *oc = doc.Root()->Data()->PdfDictionaryByName("OCProperties");
  EXPECT_EQ(Text(oc),
            "<</D<</BaseState/ON/OFF[7 0 R]/Order[6 0 R[7 0 R[8 0 R]]]/ListMode/AllPages/RBGroups[[6 0 R 7 0 R]]>>"
            "/OCGs[6 0 R 7 0 R 8 0 R]>>");
  doc.Canvas()->BeginMarkedContent(grand);
  doc.Canvas()->Rectangle(0, 0, 10, 10);
  doc.Canvas()->Fill();
  doc.Canvas()->EndMarkedContent();
  // The content is still in the writer's buffer; Save moves it to the stream whose memory is read
  // next.
  doc.Canvas()->Contents()->Writer().Save();
  TMemoryStream &m = doc.Canvas()->Contents()->Data();
  // The property name is "oc" plus the group's object number, 8, and the page's Resources must map
  // that same name to 8 0 R.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(m.Memory()), static_cast<size_t>(m.Size())),
            "/OC /oc8 BDC\n0 0 10 10 re\nf\nEMC\n");
  EXPECT_NE(Text(doc.RawPages()[0]->PdfDictionaryByName("Resources")).find("/Properties<</oc8 8 0 R>>"),
            std::string::npos);
  std::string f = Save(doc);
  ExpectValidPdf(f);
  // Without a group only the tag is written.
  TPdfDocument bare;
  bare.SetUseOptionalContent(true);
  bare.AddPage();
  bare.Canvas()->BeginMarkedContent();
  bare.Canvas()->EndMarkedContent();
  bare.Canvas()->Contents()->Writer().Save();
  TMemoryStream &b = bare.Canvas()->Contents()->Data();
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(b.Memory()), static_cast<size_t>(b.Size())), "/OC BMC\nEMC\n");
}

// The records of a cross-reference stream: type, then a and b big-endian bytes.
struct XrefRecords {
  // Widths in bytes of the second and third field of a record; a row's index is its object number.
  int a = 0, b = 0;
  std::vector<std::array<long, 3>> rows;
};

// Follows the last startxref to the cross-reference object and splits its data into rows. Without
// a /W entry whose first width is 1, the result has no rows.
XrefRecords ReadXrefStream(const std::string &AFile) {
  XrefRecords r;
  size_t sx = AFile.rfind("startxref\n");
  long at = std::atol(AFile.c_str() + sx + 10);
  size_t objEnd = AFile.find(" 0 obj\n", static_cast<size_t>(at));
  int number = std::atoi(AFile.c_str() + at);
  (void)objEnd;
  std::string dict = ObjectText(AFile, number);
  size_t w = dict.find("/W[1 ");
  if (w == std::string::npos) return r;
  // The digits sit at fixed places: in "/W[1 2 1]" offset 5 is the 2 and offset 7 the 1, so this
  // reads one-digit widths only.
  r.a = dict[w + 5] - '0';
  r.b = dict[w + 7] - '0';
  std::string data = StreamData(AFile, number);
  size_t rec = static_cast<size_t>(1 + r.a + r.b);
  // With widths 1, 2 and 1 a record takes 4 bytes; an incomplete record at the end is ignored.
  for (size_t p = 0; p + rec <= data.size(); p += rec) {
    std::array<long, 3> row{static_cast<unsigned char>(data[p]), 0, 0};
    // The high byte comes first: 01 02 gives 1 * 256 + 2 = 258.
    for (int i = 0; i < r.a; ++i) row[1] = row[1] * 256 + static_cast<unsigned char>(data[p + 1 + i]);
    for (int i = 0; i < r.b; ++i)
      row[2] = row[2] * 256 + static_cast<unsigned char>(data[p + 1 + static_cast<size_t>(r.a) + i]);
    r.rows.push_back(row);
  }
  return r;
}

TEST_F(PdfNavigationTest, CrossReferenceAndObjectStreams) {
  TPdfDocument doc;
  doc.SetGeneratePDF15File(true);
  doc.AddPage();
  doc.Canvas()->SetPDFFont(doc.GetStandardFont(0, {}), 11);
  doc.Canvas()->TextOut(72, 720, "PDF 1.5 file");
  doc.AddPage();
  std::string f = Save(doc);
  EXPECT_EQ(f.find("trailer"), std::string::npos);
  // The leading line break keeps "startxref" from matching.
  EXPECT_EQ(f.find("\nxref\n"), std::string::npos);
  XrefRecords x = ReadXrefStream(f);
  EXPECT_EQ(x.a, 2);
  EXPECT_EQ(x.b, 1);
  // 1 catalog, 2 info, 3 page tree, 4 page, 5 content, 6 font, 7 page, 8 content, 9 xref, 10 objects.
  ASSERT_EQ(x.rows.size(), 11u);
  EXPECT_EQ(x.rows[0], (std::array<long, 3>{0, 0, 255}));
  // Type 2 means the object is packed in an object stream, and the second field gives that
  // stream's number, here 10.
  for (int packed : {1, 2, 3, 4, 6, 7}) {
    EXPECT_EQ(x.rows[static_cast<size_t>(packed)][0], 2) << packed;
    EXPECT_EQ(x.rows[static_cast<size_t>(packed)][1], 10) << packed;
  }
  // Stream objects cannot be packed into an object stream, so these have type 1 and a file offset.
  for (int top : {5, 8, 9, 10}) EXPECT_EQ(x.rows[static_cast<size_t>(top)][0], 1) << top;
  EXPECT_EQ(x.rows[9][1], std::atol(f.c_str() + f.rfind("startxref\n") + 10));
  std::string objStm = ObjectText(f, 10);
  EXPECT_NE(objStm.find("/Type/ObjStm/N 6/First "), std::string::npos) << objStm.substr(0, 80);
  std::string xrefObj = ObjectText(f, 9);
  EXPECT_NE(xrefObj.find("/Size 11/Root 1 0 R/Info 2 0 R/Type/XRef/W[1 2 1]>>"), std::string::npos)
      << xrefObj.substr(0, 120);
  ExpectValidPdf(f);

  TPdfDocument enc(false, 0, false, TPdfEncryption::New(elRC4_128, u"", u"owner", {}));
  enc.SetGeneratePDF15File(true);
  enc.AddPage();
  std::string e = Save(enc);
  XrefRecords ex = ReadXrefStream(e);
  ASSERT_EQ(ex.rows.size(), 7u);
  // The encrypted document keeps the cross-reference stream but packs nothing: objects 1 to 6 are
  // all of type 1.
  for (size_t i = 1; i < ex.rows.size(); ++i) EXPECT_EQ(ex.rows[i][0], 1) << i;
  EXPECT_EQ(e.find("/ObjStm"), std::string::npos);
  ExpectValidPdf(e);
}

}  // namespace
}  // namespace kdn
