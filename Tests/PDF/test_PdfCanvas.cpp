// The page canvas: operators, text state, text output and measuring, composite drawings.
#include <gtest/gtest.h>

#include "PDF/KDNPdfEngine.h"
#include "PdfTestSupport.h"
#include "rtl/Streams.h"

namespace kdn {
namespace {

using namespace pdftest;

class PdfCanvasTest : public PdfTest {
 protected:
  void SetUp() override {
    PdfTest::SetUp();
    Doc = std::make_unique<TPdfDocument>();
    Doc->AddPage();
    C = Doc->Canvas();
  }
  std::string Take() { return pdftest::TakeContents(*C); }
  std::unique_ptr<TPdfDocument> Doc;
  TPdfCanvas *C = nullptr;
};

TEST_F(PdfCanvasTest, PathAndStateOperators) {
  C->MoveTo(10, 20.5f);
  C->LineTo(0.004f, 100);
  C->CurveToC(1, 2, 3, 4, 5, 6);
  C->CurveToV(1, 2, 3, 4);
  C->CurveToY(1, 2, 3, 4);
  C->Rectangle(0, 0, 10.25f, 5);
  C->Closepath();
  C->NewPath();
  C->GSave();
  C->ConcatToCTM(1, 0, 0, 1, 10, 20);
  C->ConcatToCTM(0.5, 0, 0, 2, 0, 0, 2);
  C->GRestore();
  C->SetLineWidth(0.5f);
  C->SetMiterLimit(10);
  C->SetLineCap(lcRound_End);
  C->SetLineJoin(ljBevelJoin);
  C->SetFlat(3);
  C->Stroke();
  C->ClosePathStroke();
  C->Fill();
  C->EoFill();
  C->FillStroke();
  C->ClosepathFillStroke();
  C->EofillStroke();
  C->ClosepathEofillStroke();
  C->Clip();
  C->EoClip();
  EXPECT_EQ(Take(),
            "10 20.5 m\n0 100 l\n1 2 3 4 5 6 c\n1 2 3 4 v\n1 2 3 4 y\n0 0 10.25 5 re\nh\nn\nq\n"
            "1.000000 0.000000 0.000000 1.000000 10.000000 20.000000 cm\n0.50 0.00 0.00 2.00 0.00 0.00 cm\nQ\n"
            "0.5 w\n10 M\n1 J\n2 j\n3 i\nS\ns\nf\nf*\nB\nb\nB*\nb*\nW\nW*\n");
}

TEST_F(PdfCanvasTest, DashAndColours) {
  C->SetDash({}, 0);
  C->SetDash({3, 2}, 1);
  C->SetDash({0, 2}, 0);
  C->SetRGBFillColor(0x0000FF);
  C->SetRGBStrokeColor(0x00FF80);
  C->SetCMYKFillColor(100, 50, 0, 25);
  C->SetCMYKStrokeColor(0, 0, 0, 100);
  EXPECT_EQ(Take(), "[] 0 d\n[3 2 ] 1 d\n[] 0 d\n1 0 0 rg\n0.5 1 0 RG\n1 0.5 0 0.25 k\n0 0 0 1 K\n");
}

TEST_F(PdfCanvasTest, TextState) {
  C->SetHorizontalScaling(100);
  C->SetHorizontalScaling(100);
  C->SetHorizontalScaling(5);
  EXPECT_EQ(C->Page()->HorizontalScaling(), 10);
  C->SetCharSpace(0);
  C->SetWordSpace(0);
  C->SetCharSpace(1.5f);
  C->SetWordSpace(2);
  C->SetLeading(14);
  EXPECT_THROW(C->SetCharSpace(-31), EPdfInvalidValue);
  EXPECT_THROW(C->SetWordSpace(-1), EPdfInvalidValue);
  EXPECT_THROW(C->SetLeading(301), EPdfInvalidValue);
  EXPECT_THROW(C->Page()->SetFontSize(2001), EPdfInvalidValue);
  C->SetTextRenderingMode(trStroke);
  C->SetTextMatrix(1, 0, 0, 1, 72, 700);
  C->MoveTextPoint(10, -12);
  C->MoveToNextLine();
  C->BeginText();
  C->EndText();
  C->ExecuteXObject("Im1");
  EXPECT_EQ(Take(), "100 Tz\n5 Tz\n1.5 Tc\n2 Tw\n14 TL\n1 Tr\n1 0 0 1 72 700 Tm\n10 -12 Td\nT*\nBT\nET\n/Im1 Do\n");
}

// A negative rise lowers the text: it is written with its sign.
TEST_F(PdfCanvasTest, TextRiseIsSigned) {
  C->SetTextRise(-3);
  C->SetTextRise(4);
  EXPECT_EQ(Take(), "-3 Ts\n4 Ts\n");
}

TEST_F(PdfCanvasTest, ShowTextForms) {
  TPdfFont *helv = Doc->GetStandardFont(1, {});
  C->SetPDFFont(helv, 12);
  C->SetPDFFont(helv, 12);
  C->TextOut(72, 700, "a(b)");
  C->ShowText("x", true);
  C->ShowText("");
  C->TextOutW(10, 10, u"\u20AC\u4E2D");
  EXPECT_EQ(Take(), "/F1 12 Tf\nBT\n72 700 Td\n(a\\(b\\)) Tj\nET\n(x) '\nBT\n10 10 Td\n(\x80?) Tj\nET\n");
  EXPECT_TRUE(helv->WinAnsiUsed('a'));
  EXPECT_FALSE(helv->WinAnsiUsed('z'));
  EXPECT_NE(Doc->RawPages()[0]->PdfDictionaryByName("Resources")->PdfDictionaryByName("Font")->ValueByName("F1"),
            nullptr);

  // A document in a non-Western code page writes text with high bytes as hexadecimal.
  TPdfDocument greek(false, 1253);
  greek.AddPage();
  greek.Canvas()->SetPDFFont(greek.GetStandardFont(0, {}), 10);
  greek.Canvas()->ShowText("Caf\xE9");
  greek.Canvas()->ShowText("Cafe");
  TMemoryStream &m = greek.Canvas()->Contents()->Data();
  greek.Canvas()->Contents()->Writer().Save();
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(m.Memory()), static_cast<size_t>(m.Size())),
            "/F1 10 Tf\n<436166E9> Tj\n(Cafe) Tj\n");
}

TEST_F(PdfCanvasTest, MeasuringAndTextRect) {
  C->SetPDFFont(Doc->GetStandardFont(2, {}), 10);  // Courier: 6 points a character
  EXPECT_FLOAT_EQ(C->TextWidth("abcd"), 24);
  // The number of characters that fit, never one too many.
  EXPECT_EQ(C->MeasureText("abcdef", 20), 3);
  EXPECT_EQ(C->MeasureText("abcdef", 5), 0);
  EXPECT_EQ(C->MeasureText("abcdef", 100), 6);
  EXPECT_EQ(C->MeasureText("abcdef", 18), 3);
  C->SetCharSpace(1);
  EXPECT_FLOAT_EQ(C->TextWidth("abcd"), 27);
  C->SetCharSpace(0);
  Take();
  C->TextRect(PdfRect(100, 500, 200, 480), "abcd", paCenter, false);  // 24 wide: starts 38 in
  EXPECT_EQ(Take(), "BT\n138 491.5 Td\n(abcd) Tj\nET\n");
  C->TextRect(PdfRect(100, 500, 200, 480), "abcd", paRightJustify, true);
  EXPECT_EQ(Take(), "q\n100 500 m\n100 480 l\n200 480 l\n200 500 l\nh\nW\nn\nBT\n176 491.5 Td\n(abcd) Tj\nET\nQ\n");
}

TEST_F(PdfCanvasTest, MultilineTextRect) {
  C->SetPDFFont(Doc->GetStandardFont(2, {}), 10);
  C->SetLeading(12);
  Take();
  // 60 points wide: ten Courier characters a line; a word longer than a line is cut at what fits.
  C->MultilineTextRect(PdfRect(0, 100, 60, 0), "one two three\r\nfour abcdefghijklmnop end", true);
  EXPECT_EQ(Take(),
            "BT\n0 91.5 Td\n(one two ) Tj\nT*\n(three) Tj\nT*\n(four ) Tj\nT*\n(abcdefghij) Tj\nT*\n(end) Tj\nET\n");
  // Lines that would fall below the bottom are dropped.
  C->MultilineTextRect(PdfRect(0, 100, 60, 70), "aaaa bbbb cccc dddd eeee ffff", true);
  EXPECT_EQ(Take(), "BT\n0 91.5 Td\n(aaaa bbbb ) Tj\nT*\n(cccc dddd ) Tj\nT*\nET\n");
  int index = 1;
  EXPECT_EQ(C->GetNextWord("ab cd\r\nef", index), "ab ");
  EXPECT_EQ(C->GetNextWord("ab cd\r\nef", index), "cd\r\n");
  EXPECT_EQ(C->GetNextWord("ab cd\r\nef", index), "ef");
  EXPECT_EQ(C->GetNextWord("ab cd\r\nef", index), "");
}

TEST_F(PdfCanvasTest, EllipseAndRoundRect) {
  C->Ellipse(0, 0, 100, 50);
  std::string e = Take();
  EXPECT_EQ(e.substr(0, 7), "0 25 m\n");
  EXPECT_NE(e.find("0 11.19 22.39 0 50 0 c\n"), std::string::npos) << e;
  EXPECT_EQ(std::count(e.begin(), e.end(), 'c'), 4);
  C->RoundRect(0, 0, 100, 50, 20, 10);
  std::string r = Take();
  EXPECT_EQ(r.substr(0, 14), "10 0 m\n90 0 l\n");
  EXPECT_EQ(r.substr(r.size() - 2), "h\n");
  // Nothing to draw without an extent or a radius; nothing is divided by zero either.
  C->Ellipse(10, 10, 0, 50);
  C->Ellipse(10, 10, 50, 0);
  C->RoundRect(5, 5, 5, 50, 4, 4);
  C->RoundRect(0, 0, 100, 50, 0, 0);
  EXPECT_EQ(Take(), "");
}

TEST_F(PdfCanvasTest, NoPageNoOutput) {
  TPdfDocument doc;
  TPdfCanvas *c = doc.Canvas();
  c->MoveTo(1, 1);
  c->ShowText("x");
  EXPECT_THROW(c->Page(), EPdfInvalidOperation);
  EXPECT_THROW(c->SetCharSpace(1), EPdfInvalidOperation);
  EXPECT_THROW(c->DrawXObject(0, 0, 1, 1, "Nope"), EPdfInvalidValue);
  try {
    C->DrawXObject(0, 0, 1, 1, "Nope");
  } catch (const EPdfInvalidValue &e) {
    EXPECT_EQ(e.Message(), u"DrawXObject: unknown Nope");
  }
}

// A new document forgets the old pages: the canvas draws nowhere, bookmarks and waiting links
// start afresh.
TEST_F(PdfCanvasTest, NewDocUnbindsTheCanvas) {
  Doc->CreateBookMark(700, "A");
  Doc->CreateLink(PdfRect(0, 0, 10, 10), "B");
  EXPECT_EQ(Doc->BookMarkCount(), 1);
  EXPECT_EQ(Doc->MissingBookMarkCount(), 1);
  Doc->NewDoc();
  EXPECT_EQ(C->PageOrNil(), nullptr);
  EXPECT_EQ(C->Contents(), nullptr);
  C->MoveTo(1, 1);
  C->TextOut(1, 1, "x");
  EXPECT_THROW(C->MeasureText("x", 10), EPdfInvalidOperation);
  TMemoryStream m;
  EXPECT_THROW(Doc->SaveToStream(m), EPdfInvalidOperation);
  EXPECT_EQ(Doc->BookMarkCount(), 0);
  EXPECT_EQ(Doc->MissingBookMarkCount(), 0);
  Doc->AddPage();
  EXPECT_NO_THROW(Doc->CreateBookMark(700, "A"));
  Doc->CreateBookMark(600, "B");
  std::string f = Save(*Doc);
  ExpectValidPdf(f);
}

// A see-through fill's opacity is a graphics state of the page's resources, one a degree of opacity
// (two fills of the same name one state), set by "gs"; a PDF/A-1 file, which may hold no
// transparency, gets none, and the caller paints the colour over white instead.
TEST_F(PdfCanvasTest, AFillsOpacityIsAGraphicsStateOfThePage) {
  EXPECT_TRUE(C->SetFillAlpha(0.5));
  EXPECT_TRUE(C->SetFillAlpha(0.5));
  EXPECT_TRUE(C->SetFillAlpha(1));
  const std::string contents = Take();
  EXPECT_EQ(contents, "/ca50 gs\n/ca50 gs\n/ca100 gs\n");
  TPdfDictionary *states = Doc->RawPages()[0]->PdfDictionaryByName("Resources")->PdfDictionaryByName("ExtGState");
  ASSERT_NE(states, nullptr);
  auto *half = dynamic_cast<TPdfDictionary *>(states->ValueByName("ca50"));
  ASSERT_NE(half, nullptr);
  auto *ca = dynamic_cast<TPdfReal *>(half->ValueByName("ca"));
  ASSERT_NE(ca, nullptr);
  EXPECT_DOUBLE_EQ(ca->Value(), 0.5);
  TPdfDocument archive(false, 0, true);
  archive.AddPage();
  EXPECT_FALSE(archive.Canvas()->SetFillAlpha(0.5));
  EXPECT_EQ(pdftest::TakeContents(*archive.Canvas()), "");
}

}  // namespace
}  // namespace kdn
