// Documents whose pages are drawn on a metafile canvas, forms made from a metafile, the comment
// markers and the printer queries.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "PDF/KDNPdfMetafile.h"
#include "gdi/KDNEmfCanvas.h"
#include "gdi/KDNEmfReader.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace {

// The cached pages: the original size, then the zlib stream.
std::string Compress(const TBytes &ABytes) {
  // compressBound gives the largest size the packed data can take, so compress2 cannot run out of
  // room; the string is cut to the real length afterwards.
  uLongf len = compressBound(static_cast<uLong>(ABytes.size()));
  std::string out(8 + len, '\0');
  // The length goes in as eight raw bytes in the machine's own byte order. Decompress copies it
  // back the same way, so the two must change together.
  const uint64_t n = ABytes.size();
  std::memcpy(out.data(), &n, 8);
  if (compress2(reinterpret_cast<Bytef *>(out.data() + 8), &len, ABytes.data(), static_cast<uLong>(ABytes.size()),
                Z_BEST_SPEED) != Z_OK)
    throw Exception(std::string("The metafile of the page could not be compressed"));
  out.resize(8 + len);
  return out;
}

// The stored length sizes the buffer before inflating, because uncompress needs to know the room
// it has. Data shorter than the eight byte prefix, a broken stream, or one that yields another
// length than promised raises instead of giving a partial metafile.
TBytes Decompress(const std::string &AData) {
  uint64_t n = 0;
  if (AData.size() < 8) throw Exception(std::string("The metafile of the page is damaged"));
  std::memcpy(&n, AData.data(), 8);
  TBytes out(n);
  uLongf len = static_cast<uLongf>(n);
  if (uncompress(out.data(), &len, reinterpret_cast<const Bytef *>(AData.data() + 8),
                 static_cast<uLong>(AData.size() - 8)) != Z_OK ||
      len != n)
    throw Exception(std::string("The metafile of the page is damaged"));
  return out;
}

}  // namespace

// ---- TPdfPageGDI

TPdfPageGDI::TPdfPageGDI(TPdfDocument *ADoc) : TPdfPage(ADoc), fGDIDoc(ADoc) {}

// Defined here, where TKDNEmfCanvas is a complete type; the header only declares it, and the
// unique_ptr member could not delete it there.
TPdfPageGDI::~TPdfPageGDI() = default;

// The page size is in points, 72 to the inch, and the canvas size in pixels: a page of 612 by 792
// at 96 dpi gives 816 by 1056. A page without a document counts as 96 dpi.
void TPdfPageGDI::SetVCLCurrentMetaFile() {
  if (fVCLCurrentMetaFile) throw EPdfInvalidOperation(u"SetVCLCurrentMetaFile: a metafile is open");
  const Integer dpi = fGDIDoc ? fGDIDoc->ScreenLogPixels() : 96;
  fVCLCanvasSize = {MulDiv(PageWidth(), dpi, 72), MulDiv(PageHeight(), dpi, 72)};
  // The content is unpacked into a local first, so damaged data raises before any metafile counts
  // as open.
  auto mf = std::make_unique<TBytes>();
  if (!fVCLMetaFileCompressed.empty()) *mf = Decompress(fVCLMetaFileCompressed);
  fVCLCurrentMetaFile = std::move(mf);
}

void TPdfPageGDI::CreateVCLCanvas() {
  SetVCLCurrentMetaFile();
  const Integer dpi = fGDIDoc ? fGDIDoc->ScreenLogPixels() : 96;
  auto c = std::make_unique<TKDNEmfCanvas>(fVCLCanvasSize.cx, fVCLCanvasSize.cy, dpi);
  // Records from an earlier flush are put in first, so drawing on a page again adds to its
  // content. FlushVCLCanvas then stores old and new records together in place of the old ones.
  if (!fVCLCurrentMetaFile->empty()) c->AppendRecords(*fVCLCurrentMetaFile);
  fVCLCurrentCanvas = std::move(c);
}

void TPdfPageGDI::FlushVCLCanvas() {
  if (!fVCLCurrentCanvas) return;
  // The canvas leaves the member before anything can fail, so the page has no open canvas
  // afterwards, even when finishing or compressing raises.
  std::unique_ptr<TKDNEmfCanvas> c = std::move(fVCLCurrentCanvas);
  if (!fVCLCurrentMetaFile) throw EPdfInvalidOperation(u"FlushVCLCanvas: no metafile");
  const TBytes bytes = c->Finish();
  fVCLMetaFileCompressed = Compress(bytes);
  fVCLCurrentMetaFile.reset();
}

// ---- TPdfDocumentGDI

TPdfDocumentGDI::TPdfDocumentGDI(bool AUseOutlines, Cardinal ACodePage, bool APDFA1,
                                 std::unique_ptr<TPdfEncryption> AEncryption)
    : TPdfDocument(AUseOutlines, ACodePage, APDFA1, std::move(AEncryption)) {}

// The methods below find their pages with a dynamic_cast to TPdfPageGDI; pages created here pass
// it.
std::unique_ptr<TPdfPage> TPdfDocumentGDI::CreatePageObject() {
  return std::make_unique<TPdfPageGDI>(this);
}

TPdfPage *TPdfDocumentGDI::AddPage() {
  // The page drawn so far is completed and compressed while it is still the canvas's current page,
  // before the base class adds the next one.
  if (auto *p = dynamic_cast<TPdfPageGDI *>(Canvas()->PageOrNil())) p->FlushVCLCanvas();
  TPdfPage *page = TPdfDocument::AddPage();
  // The content stream of such a page gets its data only when the metafile is replayed, so its
  // writing is put off until then. SaveToStreamDirectPageFlush takes the mark off again when it
  // replays a page early.
  if (auto *contents = dynamic_cast<TPdfStream *>(page->ValueByName("Contents"))) contents->SetSaveAtTheEnd(true);
  return page;
}

TKDNEmfCanvas *TPdfDocumentGDI::VCLCanvas() {
  auto *p = dynamic_cast<TPdfPageGDI *>(Canvas()->PageOrNil());
  if (!p) throw EPdfInvalidOperation(u"VCLCanvas: no page");
  // The canvas is created at the first request and kept until the page is flushed, so a pointer
  // from here must not be used after AddPage or a save.
  if (!p->fVCLCurrentCanvas) p->CreateVCLCanvas();
  return p->fVCLCurrentCanvas.get();
}

TPdfSizeI TPdfDocumentGDI::VCLCanvasSize() {
  auto *p = dynamic_cast<TPdfPageGDI *>(Canvas()->PageOrNil());
  if (!p) return {};
  // The size is worked out when the metafile is opened, so asking for it opens the canvas too.
  // Without a page the result is a default size, where VCLCanvas raises.
  if (!p->fVCLCurrentCanvas) p->CreateVCLCanvas();
  return p->fVCLCanvasSize;
}

// Needs the page's metafile open. It is released whether the replay succeeds or raises, because
// SetVCLCurrentMetaFile refuses to open a second one.
void TPdfDocumentGDI::RenderPage(TPdfPageGDI *APage) {
  Canvas()->SetPage(APage);
  try {
    Canvas()->RenderMetaFile(*APage->fVCLCurrentMetaFile, 1, 1, 0, 0, fUseMetaFileTextPositioning, fKerningHScaleBottom,
                             fKerningHScaleTop, fUseMetaFileTextClipping);
  } catch (...) {
    APage->fVCLCurrentMetaFile.reset();
    throw;
  }
  APage->fVCLCurrentMetaFile.reset();
}

void TPdfDocumentGDI::SaveToStream(TStream &AStream, TDateTime ForceModDate) {
  if (!Canvas()->PageOrNil()) throw EPdfInvalidOperation(u"GetPage");
  SaveToStreamDirectBegin(AStream, ForceModDate);
  // Pages are unpacked, replayed, passed on and released one after the other, so this loop holds
  // the raw records of a single page at a time. The flush first takes in a page whose canvas is
  // still open; a page with no recording has nothing to replay and is passed over.
  for (TPdfPage *raw : RawPages()) {
    auto *page = dynamic_cast<TPdfPageGDI *>(raw);
    if (!page) continue;
    page->FlushVCLCanvas();
    if (page->fVCLMetaFileCompressed.empty()) continue;
    page->SetVCLCurrentMetaFile();
    RenderPage(page);
    // The qualified call goes straight to the base class; the override in this class would look
    // for an open canvas to replay first.
    TPdfDocument::SaveToStreamDirectPageFlush(false);
  }
  SaveToStreamDirectEnd();
}

void TPdfDocumentGDI::SaveToStreamDirectPageFlush(bool FlushCurrentPageNow) {
  // Only the last page, while it is current, has an open canvas and was never flushed, is replayed
  // here. Its records go directly to the PDF canvas without being compressed and unpacked; in
  // other cases the call just passes to the base class.
  auto *page = RawPages().empty() ? nullptr : dynamic_cast<TPdfPageGDI *>(RawPages().back());
  if (page && page == Canvas()->PageOrNil() && page->fVCLMetaFileCompressed.empty() && page->fVCLCurrentCanvas &&
      page->fVCLCurrentMetaFile) {
    std::unique_ptr<TKDNEmfCanvas> c = std::move(page->fVCLCurrentCanvas);
    *page->fVCLCurrentMetaFile = c->Finish();
    // The replay that follows completes the content, so the stream no longer has to wait for the
    // end of the document.
    if (auto *contents = dynamic_cast<TPdfStream *>(page->ValueByName("Contents"))) contents->SetSaveAtTheEnd(false);
    RenderPage(page);
  }
  TPdfDocument::SaveToStreamDirectPageFlush(FlushCurrentPageNow);
}

// ---- TPdfForm

TPdfForm::TPdfForm(TPdfDocument *aDoc, const TBytes &aMetaFile) : TPdfXObject(aDoc, true) {
  TKDNEmfReader reader(aMetaFile.data(), aMetaFile.size());
  Integer W = 0, H = 0;
  reader.PixelSize(aDoc->ScreenLogPixels(), W, H);
  TPdfXref *xref = aDoc->Xref();
  // A temporary page without a document takes the drawing, while the document's canvas is borrowed
  // for the replay. FormHeight carries the metafile's pixel height, as there is no document page
  // to take it from.
  auto page = std::make_unique<TPdfPageGDI>(nullptr);
  page->SetObjectMgr(xref);
  // The resources are added to the document's xref, so that the temporary page and the form's
  // attributes can both refer to the same dictionary.
  auto *res = xref->Add(std::make_unique<TPdfDictionary>(xref));
  FFontList = res->AddItem("Font", std::make_unique<TPdfDictionary>(xref));
  res->AddItem("ProcSet", TPdfArray::CreateNames(nullptr, {"PDF", "Text", "ImageC"}));
  // Pictures in the metafile become the form's own XObjects.
  res->AddItem("XObject", std::make_unique<TPdfDictionary>(xref));
  page->AddItem("Resources", res);
  page->FormHeight = static_cast<float>(H);
  TPdfCanvas *canvas = aDoc->Canvas();
  TPdfPage *oldPage = canvas->PageOrNil();
  canvas->BindForm(page.get(), FFontList, this);
  try {
    canvas->RenderMetaFile(aMetaFile, 1, 0, 0, 0, tpSetTextJustification, 99, 101, tcAlwaysClip);
  } catch (...) {
    // The canvas must let go of the temporary page on both ways out, since that page is destroyed
    // when the constructor ends. It returns to the page it had, or to none.
    if (oldPage)
      canvas->SetPage(oldPage);
    else
      canvas->Unbind();
    throw;
  }
  if (oldPage)
    canvas->SetPage(oldPage);
  else
    canvas->Unbind();
  FAttributes->SetObjectMgr(xref);
  FAttributes->AddItem("Type", "XObject");
  FAttributes->AddItem("Subtype", "Form");
  // The box is the metafile's size in pixels at the document's screen resolution, with the same
  // height the temporary page had; the identity matrix adds no scaling.
  FAttributes->AddItem("BBox", std::make_unique<TPdfArray>(nullptr, std::initializer_list<Integer>{0, 0, W, H}));
  FAttributes->AddItem("Matrix", std::make_unique<TPdfRawText>("[1 0 0 1 0 0]"));
  FAttributes->AddItem("Resources", res);
}

// ---- Comment markers

namespace {
// A marker is one kind byte, then the kind's fixed part, then the text up to the end of the data.
// The enum values are written into the metafile, so their order matters. An outline is kind 0,
// which is why the length is passed along and no terminator is relied on.
void Marker(TKDNEmfCanvas &DC, TPdfGDIComment AKind, const std::string &AHead, const std::string &AText) {
  std::string data(1, static_cast<char>(AKind));
  data += AHead;
  data += AText;
  DC.Comment(reinterpret_cast<const uint8_t *>(data.data()), data.size());
}
}  // namespace

void GDICommentBookmark(TKDNEmfCanvas &DC, const std::string &aBookmarkName) {
  Marker(DC, pgcBookmark, {}, aBookmarkName);
}

void GDICommentOutline(TKDNEmfCanvas &DC, const std::string &aTitle, Integer aLevel) {
  // The level takes a single byte, of which only the low eight bits are kept: 258 would be stored
  // as 2.
  Marker(DC, pgcOutline, std::string(1, static_cast<char>(aLevel & 0xFF)), aTitle);
}

void GDICommentLink(TKDNEmfCanvas &DC, const std::string &aBookmarkName, const TPdfRectI &aRect, bool NoBorder) {
  // The rectangle is written as four 32-bit numbers, lowest byte first on any machine: a Left of
  // 258 becomes the bytes 2, 1, 0, 0. The name therefore starts at byte 17 of the marker, after
  // the kind and these sixteen.
  std::string r(16, '\0');
  const Integer v[4] = {aRect.Left, aRect.Top, aRect.Right, aRect.Bottom};
  for (int i = 0; i < 4; ++i)
    for (int b = 0; b < 4; ++b) r[size_t(4 * i + b)] = static_cast<char>(static_cast<uint32_t>(v[i]) >> (8 * b));
  Marker(DC, NoBorder ? pgcLinkNoBorder : pgcLink, r, aBookmarkName);
}

// ---- Printer queries

TPDFPaperSize PdfPaperSizeOf(Integer PhysicalWidth, Integer PhysicalHeight, Integer LogPixelsX, Integer LogPixelsY) {
  if (LogPixelsX <= 0 || LogPixelsY <= 0) return psUserDefined;
  // Pixels become whole millimetres; multiplying both sides by ten keeps 25.4 mm to the inch in
  // integers. At 300 dpi a width of 2480 gives 2480 * 254 / 3000, rounded to 210.
  const Integer w = MulDiv(PhysicalWidth, 254, LogPixelsX * 10), h = MulDiv(PhysicalHeight, 254, LogPixelsY * 10);
  // Sorting the sides makes portrait and landscape equal. A5 and A4 are told by the short side
  // alone, while Letter and Legal share 216 and need the long side as well.
  const Integer s = std::min(w, h), l = std::max(w, h);
  if (s == 148) return psA5;
  if (s == 210) return psA4;
  if (s == 216 && l == 279) return psLetter;
  if (s == 216 && l == 356) return psLegal;
  if (s == 297 && l == 420) return psA3;
  return psUserDefined;
}

namespace {

struct TPrinterInfo {
  bool Present = false;
  Integer DpiX = 300, DpiY = 300;
  Integer PhysW = 0, PhysH = 0;
};

// The lines of a small text file; none when it cannot be read.
std::vector<std::string> FileLines(const std::string &APath) {
  std::vector<std::string> lines;
  std::ifstream in(APath);
  for (std::string line; lines.size() < 100000 && std::getline(in, line);) {
    // WordAfter does not treat a carriage return as the end of a word, so one left here would
    // become part of a name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The word after APrefix at the start of ALine ("Default office" gives "office").
bool WordAfter(const std::string &ALine, const std::string &APrefix, std::string &AWord) {
  if (ALine.compare(0, APrefix.size(), APrefix) != 0) return false;
  const size_t from = ALine.find_first_not_of(" \t", APrefix.size());
  // A blank must follow the prefix, so "DefaultX office" does not match "Default". The word ends
  // at a blank, ">" or "/": "<DefaultPrinter office>" and "Default office/draft" both give
  // "office". AWord stays untouched when the prefix does not match.
  if (from == std::string::npos || from == APrefix.size()) return false;
  AWord = ALine.substr(from, ALine.find_first_of(" \t>/", from) - from);
  return !AWord.empty();
}

// The default printer as this machine's printing set-up names it, read from its files without
// asking the printing system's server, which may be far away or down: a conversion to a file never
// waits on it. The user's choice (~/.cups/lpoptions), else the machine's (lpoptions, then the
// server's own list of printers), then that printer's description: its default resolution and page
// size. Without a printer set up here, none (the caller's default).
TPrinterInfo LocalPrinter() {
  TPrinterInfo info;
  const char *home = std::getenv("HOME");
  std::string name;
  for (const std::string &file :
       {std::string(home ? home : "") + "/.cups/lpoptions", std::string("/etc/cups/lpoptions")})
    for (const std::string &line : FileLines(file))
      if (name.empty()) WordAfter(line, "Default", name);
  if (name.empty())
    for (const std::string &line : FileLines("/etc/cups/printers.conf"))
      if (name.empty()) WordAfter(line, "<DefaultPrinter", name);
  // The name becomes part of a file path below, so one containing ".." is treated as no printer.
  if (name.empty() || name.find("..") != std::string::npos) return info;
  std::string resolution, page;
  const std::vector<std::string> ppd = FileLines("/etc/cups/ppd/" + name + ".ppd");
  for (const std::string &line : ppd) {
    if (resolution.empty()) WordAfter(line, "*DefaultResolution:", resolution);
    if (page.empty()) WordAfter(line, "*DefaultPageSize:", page);
  }
  // A name is enough to count as a printer. With no readable description the resolution stays 300
  // and the page size 0, which later comes out as psUserDefined.
  info.Present = true;
  int x = 0, y = 0;
  // "600dpi" yields one number, used for both directions; "1200x600dpi" yields two. Values outside
  // 1 to 2400 leave the default, and an empty text reads nothing.
  const int got = std::sscanf(resolution.c_str(), "%dx%d", &x, &y);
  if (got >= 1 && x > 0 && x <= 2400) info.DpiX = info.DpiY = x;
  if (got == 2 && y > 0 && y <= 2400) info.DpiY = y;
  // "*PaperDimension A4/A4: "595 842"": the page in points.
  for (const std::string &line : ppd) {
    std::string key;
    if (page.empty() || !WordAfter(line, "*PaperDimension", key) || key != page) continue;
    const size_t quote = line.find('"');
    double w = 0, h = 0;
    if (quote != std::string::npos && std::sscanf(line.c_str() + quote + 1, "%lf %lf", &w, &h) == 2 && w > 0 && h > 0 &&
        w < 20000 && h < 20000) {
      // Points become pixels, rounded: 595 points at 300 dpi give 2479, which PdfPaperSizeOf turns
      // back into 210 mm.
      info.PhysW = static_cast<Integer>(w * info.DpiX / 72 + 0.5);
      info.PhysH = static_cast<Integer>(h * info.DpiY / 72 + 0.5);
    }
    break;
  }
  return info;
}

TPdfPrinterQuery gPrinterQuery = nullptr;

TPrinterInfo PrinterInfo() {
  TPrinterInfo info;
  if (gPrinterQuery) {
    info.Present = gPrinterQuery(info.PhysW, info.PhysH, info.DpiX, info.DpiY);
    // A query that reports no printer may have written some of the values, so all of them go back
    // to the defaults.
    if (!info.Present) info = TPrinterInfo{};
    return info;
  }
  // The machine's set-up is read once a process.
  static const TPrinterInfo cached = LocalPrinter();
  return cached;
}

}  // namespace

void SetPdfPrinterQuery(TPdfPrinterQuery AQuery) {
  gPrinterQuery = AQuery;
}

TPdfPointI CurrentPrinterRes() {
  const TPrinterInfo info = PrinterInfo();
  // A query may report a printer with an unusable resolution, which is answered as if there were
  // none.
  if (!info.Present || info.DpiX <= 0 || info.DpiY <= 0) return {300, 300};
  return {info.DpiX, info.DpiY};
}

TPDFPaperSize CurrentPrinterPaperSize() {
  const TPrinterInfo info = PrinterInfo();
  if (!info.Present) return psUserDefined;
  return PdfPaperSizeOf(info.PhysW, info.PhysH, info.DpiX, info.DpiY);
}

}  // namespace kdn
