// Documents drawn on metafile canvases, forms made from metafiles, comment markers, printer queries.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "PDF/KDNPdfMetafile.h"
#include "PdfTestSupport.h"
#include "gdi/KDNEmfCanvas.h"
#include "rtl/Streams.h"

namespace kdn {
namespace {

using namespace pdftest;

// A negative height asks for the size of the characters themselves and not of the whole text cell,
// as in the LOGFONT of Windows.
TKDNLogFont Font(int32_t AHeight) {
  TKDNLogFont f;
  f.Height = AHeight;
  f.FaceName = u"Liberation Sans";
  return f;
}

// Without pdftotext the result is a marker string, not a skip, so a caller leaves out only its
// text checks and the structural checks still count.
std::string PdfText(const std::string &APdf) {
  std::string out;
  if (!test::HaveCommand("pdftotext")) return "<no pdftotext>";
  const std::string file = TempFile(APdf);
  RunTool("pdftotext -layout " + file + " -", out);
  return out;
}

class PdfMetafilePagesTest : public PdfTest {};

TEST_F(PdfMetafilePagesTest, PagesDrawnOnMetafileCanvasesSaveAsPdf) {
  TPdfDocumentGDI doc(true);
  doc.AddPage();
  const TPdfSizeI size = doc.VCLCanvasSize();
  // These are the pixels of an A4 page of 595 x 842 points at 96 dpi: 595 * 96 / 72 = 793.3 and
  // 842 * 96 / 72 = 1122.7, each rounded to the nearest.
  EXPECT_EQ(size.cx, 793);
  EXPECT_EQ(size.cy, 1123);
  TKDNEmfCanvas *c = doc.VCLCanvas();
  c->SelectObject(c->CreateFont(Font(-24)));
  c->MoveTo(0, 100);
  // The markers are recorded among the drawing records and turn into PDF objects only when the
  // recording is replayed, which the search for /Outlines after saving confirms.
  GDICommentOutline(*c, "Chapter one", 0);
  GDICommentBookmark(*c, "start");
  c->TextOut(96, 96, 0, nullptr, u"Hello metafile", {});
  c->SelectObject(c->CreatePen(KDN_PS_SOLID, 2, 0xFF0000));
  c->Ellipse({100, 200, 300, 300});
  auto *page1 = doc.Canvas()->Page();
  doc.AddPage();
  c = doc.VCLCanvas();
  c->SelectObject(c->CreateFont(Font(-18)));
  c->TextOut(96, 96, 0, nullptr, u"Second page", {});
  // The target was recorded on the first page, so the name has to be resolved across pages.
  GDICommentLink(*c, "start", {96, 96, 300, 130}, false);
  // Back to the first page, drawn on again over its recording.
  doc.Canvas()->SetPage(page1);
  // The canvas is asked for again after every change of page, because it records for the page that
  // is current.
  c = doc.VCLCanvas();
  c->SelectObject(c->CreateFont(Font(-24)));
  c->TextOut(96, 400, 0, nullptr, u"Added later", {});
  const std::string pdf = Save(doc);
  ExpectValidPdf(pdf);
  EXPECT_NE(pdf.find("/Outlines"), std::string::npos);
  EXPECT_NE(pdf.find("/Subtype/Link"), std::string::npos);
  const std::string text = PdfText(pdf);
  if (text != "<no pdftotext>") {
    EXPECT_NE(text.find("Hello metafile"), std::string::npos) << text;
    EXPECT_NE(text.find("Added later"), std::string::npos) << text;
    EXPECT_NE(text.find("Second page"), std::string::npos) << text;
    // pdftotext writes the pages in order, so this shows that reopening the first page neither
    // dropped its earlier recording nor moved it behind the second page.
    EXPECT_LT(text.find("Hello metafile"), text.find("Second page")) << text;
  }
}

TEST_F(PdfMetafilePagesTest, DirectPageFlushReplaysTheOpenPage) {
  TPdfDocumentGDI doc;
  TMemoryStream out;
  doc.AddPage();
  // The direct way has a fixed order: begin, then draw and flush for each page, then end. The
  // stream is read only after the end call, when the document is complete.
  doc.SaveToStreamDirectBegin(out);
  TKDNEmfCanvas *c = doc.VCLCanvas();
  c->SelectObject(c->CreateFont(Font(-24)));
  c->TextOut(96, 96, 0, nullptr, u"Flushed early", {});
  doc.SaveToStreamDirectPageFlush();
  doc.AddPage();
  c = doc.VCLCanvas();
  c->SelectObject(c->CreateFont(Font(-24)));
  c->TextOut(96, 96, 0, nullptr, u"Then the end", {});
  doc.SaveToStreamDirectPageFlush();
  doc.SaveToStreamDirectEnd();
  const std::string pdf(reinterpret_cast<const char *>(out.Memory()), static_cast<size_t>(out.Size()));
  ExpectValidPdf(pdf);
  const std::string text = PdfText(pdf);
  if (text != "<no pdftotext>") {
    EXPECT_NE(text.find("Flushed early"), std::string::npos) << text;
    EXPECT_NE(text.find("Then the end"), std::string::npos) << text;
  }
}

TEST_F(PdfMetafilePagesTest, ProgrammingErrorsRaise) {
  TPdfDocumentGDI doc;
  doc.AddPage();
  auto *page = dynamic_cast<TPdfPageGDI *>(doc.Canvas()->Page());
  ASSERT_NE(page, nullptr);
  // The first call opens a recording. A second must raise until FreeVCLCurrentMetaFile has closed
  // it, and the flush below relies on that release to find no canvas.
  page->SetVCLCurrentMetaFile();
  EXPECT_THROW(page->SetVCLCurrentMetaFile(), EPdfInvalidOperation);
  page->FreeVCLCurrentMetaFile();
  // A flush without a canvas does nothing.
  page->FlushVCLCanvas();
  EXPECT_TRUE(page->VCLMetaFileCompressed().empty());
}

TEST_F(PdfMetafilePagesTest, FormsAndScales) {
  TPdfDocument doc(true);
  doc.AddPage();
  TKDNEmfCanvas e(200, 100);
  e.SelectObject(KDN_STOCK | KDN_BLACK_BRUSH);
  e.Rectangle({10, 10, 50, 50});
  e.SelectObject(e.CreateFont(Font(-20)));
  e.TextOut(10, 60, 0, nullptr, u"Form text", {});
  // Markers in a form have no page to point to: ignored.
  GDICommentOutline(e, "In a form", 0);
  GDICommentBookmark(e, "form");
  const TBytes emf = e.Finish();
  auto *form = std::make_unique<TPdfForm>(&doc, emf).release();
  doc.RegisterXObject(form, "Form1");
  // Only the form's attributes are written, to a stream of their own. Save has to come before the
  // memory is read, so that the writer's bytes have reached the stream.
  const std::string dict = [&] {
    TMemoryStream m;
    TPdfWrite w(&doc, &m);
    form->Attributes()->WriteTo(w);
    w.Save();
    return std::string(reinterpret_cast<const char *>(m.Memory()), static_cast<size_t>(m.Size()));
  }();
  // The box keeps the recording's 200 x 100 pixels unscaled and the matrix is the identity, so one
  // form unit is one pixel and any scaling is left to DrawXObject.
  EXPECT_NE(dict.find("/BBox[0 0 200 100]"), std::string::npos) << dict;
  EXPECT_NE(dict.find("/Matrix [1 0 0 1 0 0]"), std::string::npos) << dict;
  EXPECT_EQ(doc.BookMarkCount(), 0);
  EXPECT_EQ(form->FontList()->ItemCount(), 1);
  // The canvas is back on its page.
  EXPECT_EQ(doc.Canvas()->PageOrNil(), doc.RawPages()[0]);
  doc.Canvas()->DrawXObject(100, 100, 1, 1, "Form1");
  const std::string pdf = Save(doc);
  ExpectValidPdf(pdf);
  const std::string text = PdfText(pdf);
  if (text != "<no pdftotext>") {
    EXPECT_NE(text.find("Form text"), std::string::npos) << text;
  }

  // ScaleY 0 scales both directions by ScaleX.
  TPdfDocument d2;
  d2.AddPage();
  d2.Canvas()->RenderMetaFile(emf, 2, 0, 0, 0, tpSetTextJustification, 99, 101, tcClipReference);
  // One pixel at 96 dpi is 72 / 96 = 0.75 points, so a ScaleX of 2 gives 1.5.
  EXPECT_NEAR(d2.Canvas()->FDevScaleX, 2 * 0.75f, 1e-4);
  EXPECT_FLOAT_EQ(d2.Canvas()->FDevScaleY, d2.Canvas()->FDevScaleX);
  // A metafile made on a device of 192 dpi keeps its size: its 400 device pixels are 150 points.
  TKDNEmfCanvas hi(400, 200, 192);
  hi.SelectObject(KDN_STOCK | KDN_NULL_PEN);
  hi.SelectObject(KDN_STOCK | KDN_BLACK_BRUSH);
  // With a null pen a rectangle is filled one pixel short at the right and bottom, so 401 x 201
  // covers the full 400 x 200.
  hi.Rectangle({0, 0, 401, 201});
  d2.Canvas()->RenderMetaFile(hi.Finish(), 1, 0, 0, 0, tpSetTextJustification, 99, 101, tcClipReference);
  // Taking the difference removes any offset of the origin and leaves the scale alone: 72 / 192 =
  // 0.375 points a pixel, times 400 is 150.
  EXPECT_NEAR(d2.Canvas()->I2X(400) - d2.Canvas()->I2X(0), 150, 0.01);
}

TEST_F(PdfMetafilePagesTest, ShortLinkMarkerIsIgnored) {
  TPdfDocument doc;
  doc.AddPage();
  TKDNEmfCanvas e(200, 100);
  // Kind byte and exactly 16 bytes: no name, no link.
  uint8_t data[17] = {pgcLink};
  // The bytes after the kind are zero from the initializer. The bookmark below is shorter still, a
  // kind byte with an empty name.
  e.Comment(data, sizeof data);
  uint8_t one[1] = {pgcBookmark};
  e.Comment(one, 1);
  doc.Canvas()->RenderMetaFile(e.Finish(), 1, 0, 0, 0, tpSetTextJustification, 99, 101, tcClipReference);
  const std::string pdf = Save(doc);
  EXPECT_EQ(pdf.find("/Annots"), std::string::npos);
  ExpectValidPdf(pdf);
}

// The printer's resolution a metafile is replayed at comes from this machine's printing set-up
// without a word to the printing system's server: a conversion to a file never waits on a server
// that is far away or down. The server here is a socket that never answers; a process that asked
// it would connect to it.
TEST_F(PdfMetafilePagesTest, ThePrintersResolutionNeedsNoServer) {
  namespace fs = std::filesystem;
  // The process id keeps test runs at the same time apart, and remove_all clears what an earlier
  // run with the same id may have left.
  const fs::path dir = fs::temp_directory_path() / ("quorvel-no-server-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / ".cups");
  std::ofstream(dir / ".cups" / "lpoptions") << "Default far-away-printer\n";
  const std::string socketPath = (dir / "server.sock").string();
  const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
  ASSERT_GE(server, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The comparison is strict because strcpy also writes the terminating zero.
  ASSERT_LT(socketPath.size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, socketPath.c_str());
  ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(server, 4), 0);
  // The query runs in a child so that its changed environment stays out of the other tests and a
  // query that hangs can be killed. The child leaves by _exit, which skips the test program's own
  // exit handlers.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv("HOME", dir.c_str(), 1);
    ::setenv("CUPS_SERVER", socketPath.c_str(), 1);
    SetPdfPrinterQuery(nullptr);
    const TPdfPointI res = CurrentPrinterRes();
    ::_exit(res.X == 300 && res.Y == 300 ? 0 : 1);
  }
  // Until the child is done (20 s at most): any connection to the server fails the test.
  bool connected = false, done = false;
  int status = 0;
  for (int waited = 0; waited < 200 && !connected && !done; ++waited) {
    pollfd p{server, POLLIN, 0};
    // A listening socket becomes readable when a connection is pending, so accept is not needed.
    // The wait of up to 100 ms also paces the loop.
    connected = ::poll(&p, 1, 100) > 0;
    done = ::waitpid(child, &status, WNOHANG) == child;
  }
  // A child still running, perhaps blocked on the silent server, is killed and then reaped so that
  // no zombie stays behind.
  if (!done) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  ::close(server);
  fs::remove_all(dir);
  EXPECT_FALSE(connected) << "the printing system's server was asked";
  EXPECT_TRUE(done && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "no answer, or one other than 300 dpi";
}

TEST_F(PdfMetafilePagesTest, PrinterQueries) {
  // A query that returns false means there is no printer to ask: the resolution falls back to 300
  // dpi and the paper to psUserDefined.
  SetPdfPrinterQuery([](Integer &, Integer &, Integer &, Integer &) { return false; });
  EXPECT_EQ(CurrentPrinterRes().X, 300);
  EXPECT_EQ(CurrentPrinterRes().Y, 300);
  EXPECT_EQ(CurrentPrinterPaperSize(), psUserDefined);
  SetPdfPrinterQuery([](Integer &w, Integer &h, Integer &x, Integer &y) {
    w = 2480;
    h = 3508;
    x = y = 300;
    return true;
  });
  EXPECT_EQ(CurrentPrinterPaperSize(), psA4);
  EXPECT_EQ(CurrentPrinterRes().X, 300);
  SetPdfPrinterQuery(nullptr);
  // The size is judged in inches, so the resolution matters: 2550 / 300 and 5100 / 600 are both
  // 8.5 wide, and the heights of 11 and 14 tell Letter from Legal. A resolution of 0 must give
  // psUserDefined.
  struct Case {
    Integer w, h, dpi;
    TPDFPaperSize size;
  } cases[] = {{2550, 3300, 300, psLetter}, {5100, 8400, 600, psLegal},       {1748, 2480, 300, psA5},
               {3508, 4961, 300, psA3},     {1000, 1000, 300, psUserDefined}, {100, 100, 0, psUserDefined}};
  for (const Case &k : cases) EXPECT_EQ(PdfPaperSizeOf(k.w, k.h, k.dpi, k.dpi), k.size) << k.w;
}

}  // namespace
}  // namespace kdn
