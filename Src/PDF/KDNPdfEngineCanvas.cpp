// Pages and the page canvas: content-stream operators, text and composite drawings.
#include <algorithm>
#include <cmath>

#include "PDF/KDNPdfEngine.h"
#include "rtl/CodePages.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace {

// 4(sqrt 2 - 1)/3 as a 32-bit float.
constexpr float kBezier = 0.5522847498f;

}  // namespace

// ---- TPdfPage

TPdfPage::TPdfPage(TPdfDocument *ADoc) : TPdfDictionary(ADoc ? ADoc->Xref() : nullptr), fDoc(ADoc) {
  // A page made without a document gets no MediaBox, and the size getters below then return 0
  // while the setters do nothing.
  if (ADoc) {
    // The page box holds real numbers: a page of 210 by 297 mm is 595.28 by 841.89 points, and a
    // box rounded to whole points is a pixel off the page pictures at every resolution.
    FMediaBox = AddItem("MediaBox", std::make_unique<TPdfArray>(ADoc->Xref()));
    // The box reads left, bottom, right, top. Items 2 and 3 must stay TPdfReal objects, because
    // the getters and setters cast to that type and treat another type as no size at all.
    FMediaBox->AddItem(std::make_unique<TPdfNumber>(0));
    FMediaBox->AddItem(std::make_unique<TPdfNumber>(0));
    FMediaBox->AddItem(std::make_unique<TPdfReal>(ADoc->DefaultPageWidth()));
    FMediaBox->AddItem(std::make_unique<TPdfReal>(ADoc->DefaultPageHeight()));
  }
  // Holds the page dictionary back from SaveToStreamDirectPageFlush, which skips objects with this
  // mark, so entries added to it later still reach the file.
  FSaveAtTheEnd = true;
}

double TPdfPage::PageWidthPt() const {
  auto *n = FMediaBox ? dynamic_cast<TPdfReal *>(FMediaBox->Items(2)) : nullptr;
  return n ? n->Value() : 0;
}

double TPdfPage::PageHeightPt() const {
  auto *n = FMediaBox ? dynamic_cast<TPdfReal *>(FMediaBox->Items(3)) : nullptr;
  return n ? n->Value() : 0;
}

// Rounded for callers that want whole points. The A4 width of 595.28 comes back as 595, so code
// that needs the true box must use the Pt getters.
Integer TPdfPage::PageWidth() const {
  return RoundInt(PageWidthPt());
}

Integer TPdfPage::PageHeight() const {
  return RoundInt(PageHeightPt());
}

// A width of 595.276 becomes 59527.6, is rounded to 59528 and stored as 595.28.
void TPdfPage::SetPageWidth(double AValue) {
  // To the hundredth of a point the box is written with, so that what is read back is what is written.
  if (auto *n = FMediaBox ? dynamic_cast<TPdfReal *>(FMediaBox->Items(2)) : nullptr)
    n->SetValue(static_cast<double>(RoundHalfAway(AValue * 100)) / 100);
}

void TPdfPage::SetPageHeight(double AValue) {
  if (auto *n = FMediaBox ? dynamic_cast<TPdfReal *>(FMediaBox->Items(3)) : nullptr)
    n->SetValue(static_cast<double>(RoundHalfAway(AValue * 100)) / 100);
}

void TPdfPage::SetPageLandscape(bool AValue) {
  if (AValue == PageLandscape()) return;
  // Both sizes are read before either is written, since SetPageHeight overwrites the height that
  // SetPageWidth still needs.
  const double w = PageWidthPt(), h = PageHeightPt();
  SetPageHeight(w);
  SetPageWidth(h);
}

// Gives null both when the page has no Resources and when the key is missing, so callers need one
// test for the two cases.
TPdfObject *TPdfPage::GetResources(std::string_view AKey) const {
  TPdfDictionary *res = PdfDictionaryByName("Resources");
  return res ? res->ValueByName(AKey) : nullptr;
}

void TPdfPage::SetCharSpace(float AValue) {
  // Written as a negated range test so that a NaN is refused as well. The throw comes before the
  // assignment, which leaves the old value in place; the next three setters work the same way.
  if (!(AValue >= -30 && AValue <= 300)) throw EPdfInvalidValue(u"SetCharSpace");
  FCharSpace = AValue;
}

void TPdfPage::SetWordSpace(float AValue) {
  if (!(AValue >= 0)) throw EPdfInvalidValue(u"SetWordSpace");
  FWordSpace = AValue;
}

void TPdfPage::SetFontSize(float AValue) {
  if (!(AValue >= 0 && AValue <= 2000)) throw EPdfInvalidValue(u"SetFontSize");
  FFontSize = AValue;
}

void TPdfPage::SetLeading(float AValue) {
  if (!(AValue >= 0 && AValue <= 300)) throw EPdfInvalidValue(u"SetLeading");
  FLeading = AValue;
}

void TPdfPage::SetHorizontalScaling(float AValue) {
  // Out-of-range scaling is clamped to 10 to 300 percent instead of throwing. The negated
  // comparison also turns a NaN into 10.
  if (!(AValue >= 10)) AValue = 10;
  if (AValue > 300) AValue = 300;
  FHorizontalScaling = AValue;
}

// Copies the fields without range checks or operators. GRestore uses it to bring the page's record
// back to what the Q operator has already restored for the viewer.
void TPdfPage::SetTextState(const TTextState &AState) {
  FWordSpace = AState.WordSpace;
  FCharSpace = AState.CharSpace;
  FFontSize = AState.FontSize;
  FLeading = AState.Leading;
  FHorizontalScaling = AState.HorizontalScaling;
  FFont = AState.Font;
}

// Font widths are thousandths of the font size: a width of 500 at size 12 is 6 points, 3 at a
// scaling of 50, and 4 with a character space of 1. Characters of zero width get no character
// space, and the space after the last character is taken off at the end.
float TPdfPage::TextWidth(std::string_view Text) const {
  float sum = 0;
  int len = static_cast<int>(Text.size());
  for (int i = 1; i <= len; ++i) {
    float w = FFont ? FFont->GetAnsiCharWidth(Text, i) * FFontSize / 1000 : 0;
    if (FHorizontalScaling != 0 && FHorizontalScaling != 100) w = w * FHorizontalScaling / 100;
    if (w > 0)
      w += FCharSpace;
    else
      w = 0;
    // A no-break space is written as a blank, which word spacing widens too.
    const auto c = static_cast<unsigned char>(Text[static_cast<size_t>(i - 1)]);
    // Word space on the last character would only add blank room behind the text, so it is left
    // out. MultilineTextRect adds it back when it joins words.
    if ((c == ' ' || c == 160) && FWordSpace > 0 && i != len) w += FWordSpace;
    sum += w;
  }
  return sum - FCharSpace;
}

// Returns how many leading characters fit into AWidth, counting the character space after each
// one. With three characters of 6 points and a width of 13 the sums are 6, 12 and 18, so the
// result is 2. It is 0 when even the first is too wide.
Integer TPdfPage::MeasureText(std::string_view Text, float AWidth) const {
  float sum = 0;
  int len = static_cast<int>(Text.size());
  for (int i = 1; i <= len; ++i) {
    float w = FFont ? FFont->GetAnsiCharWidth(Text, i) * FFontSize / 1000 : 0;
    if (FHorizontalScaling != 0 && FHorizontalScaling != 100) w = w * FHorizontalScaling / 100;
    if (w > 0)
      w += FCharSpace;
    else
      w = 0;
    if (Text[static_cast<size_t>(i - 1)] == ' ' && FWordSpace > 0 && i != len) w += FWordSpace;
    sum += w;
    // The characters before this one are those that fit.
    if (sum > AWidth) return i - 1;
  }
  return len;
}

// ---- TPdfCanvas

TPdfCanvas::TPdfCanvas(TPdfDocument *APdfDoc) : FDoc(APdfDoc) {
  // Points per screen pixel: at 96 pixels per inch the factor is 0.75.
  if (APdfDoc) FFactor = 72.0f / static_cast<float>(APdfDoc->ScreenLogPixels());
}

// Looks up the font resources and the content stream once and keeps the pointers, so both must
// already be in the page dictionary. AddPage therefore calls this as its last step. A null page
// leaves the canvas unbound.
void TPdfCanvas::SetPage(TPdfPage *APage) {
  FPage = APage;
  FPageFontList = APage ? dynamic_cast<TPdfDictionary *>(APage->GetResources("Font")) : nullptr;
  FContents = APage ? dynamic_cast<TPdfStream *>(APage->ValueByName("Contents")) : nullptr;
  if (FDoc) FFactor = 72.0f / static_cast<float>(FDoc->ScreenLogPixels());
}

// Drops the pointers into the document's objects. FreeDoc calls it before those objects are
// destroyed.
void TPdfCanvas::Unbind() {
  FPage = nullptr;
  FPageFontList = nullptr;
  FContents = nullptr;
}

// Directs the operators to another stream while the text state is still tracked on APage. Fonts
// are registered in AFontList, and the factor of 1 means coordinates are no longer converted from
// screen pixels.
void TPdfCanvas::BindForm(TPdfPage *APage, TPdfDictionary *AFontList, TPdfStream *AContents) {
  FPage = APage;
  FPageFontList = AFontList;
  FContents = AContents;
  FFactor = 1;
}

TPdfPage *TPdfCanvas::Page() const {
  if (!FPage) throw EPdfInvalidOperation(u"GetPage");
  return FPage;
}

TPdfDocument *TPdfCanvas::Doc() const {
  if (!FDoc) throw EPdfInvalidOperation(u"GetDoc");
  return FDoc;
}

// Null while no content stream is bound. The operator methods test for this and then write
// nothing, so drawing on an unbound canvas is silent, unlike Page() and Doc(), which throw.
TPdfWrite *TPdfCanvas::W() const {
  return FContents ? &FContents->Writer() : nullptr;
}

// Makes one method for each operator without operands. The newline keeps the operator apart from
// what follows. W and W* only mark the current path for clipping: the clip takes effect with the
// next painting operator or n, which is why Clip() is followed by NewPath() further down.
#define KDN_OP(name, text)    \
  void TPdfCanvas::name() {   \
    if (TPdfWrite *w = W()) { \
      w->Add(text "\n");      \
    }                         \
  }
KDN_OP(Closepath, "h")
KDN_OP(Stroke, "S")
KDN_OP(ClosePathStroke, "s")
KDN_OP(Fill, "f")
KDN_OP(EoFill, "f*")
KDN_OP(FillStroke, "B")
KDN_OP(ClosepathFillStroke, "b")
KDN_OP(EofillStroke, "B*")
KDN_OP(ClosepathEofillStroke, "b*")
KDN_OP(Clip, "W")
KDN_OP(EoClip, "W*")
KDN_OP(BeginText, "BT")
KDN_OP(EndText, "ET")
KDN_OP(MoveToNextLine, "T*")
#undef KDN_OP

void TPdfCanvas::GSave() {
  // The q operator saves font, size and spacing in the viewer along with the rest of the graphics
  // state, so the page's record of them is saved in step. The page is stored too, because the
  // canvas may be bound to another one before the matching GRestore.
  TPdfWrite *w = W();
  if (!w) return;
  FSaved.push_back({FPage, FPage ? FPage->TextState() : TPdfPage::TTextState{}});
  w->Add("q\n");
}

void TPdfCanvas::GRestore() {
  TPdfWrite *w = W();
  if (!w) return;
  w->Add("Q\n");
  if (FSaved.empty()) return;
  const TSavedState saved = FSaved.back();
  FSaved.pop_back();
  // The setters skip values that have not changed, so the record must match the viewer after Q. If
  // size 20 was set over 12 inside the pair, the record returns to 12 and a later request for 20
  // is written again. If another page is bound by then, its state is left alone.
  if (saved.Page && saved.Page == FPage) FPage->SetTextState(saved.State);
}

// Ends the current path without painting it. After Clip() this is the step that puts the clip into
// force.
void TPdfCanvas::NewPath() {
  FNewPath = true;
  if (TPdfWrite *w = W()) w->Add("n\n");
}

// Multiplies the matrix into the current one, so calls accumulate until a GRestore. Decimals sets
// the precision of all six numbers.
void TPdfCanvas::ConcatToCTM(double a, double b, double c, double d, double e, double f, int Decimals) {
  if (TPdfWrite *w = W()) {
    for (double v : {a, b, c, d, e, f}) w->AddWithSpace(v, Decimals);
    w->Add("cm\n");
  }
}

void TPdfCanvas::SetFlat(Integer flatness) {
  if (TPdfWrite *w = W()) w->Add(flatness).Add(" i\n");
}

void TPdfCanvas::SetLineCap(TLineCapStyle linecap) {
  if (TPdfWrite *w = W()) w->Add(static_cast<Integer>(linecap)).Add(" J\n");
}

// An empty array, or one that begins with 0, is written as [], which PDF reads as a solid line.
void TPdfCanvas::SetDash(const std::vector<Integer> &aarray, Integer phase) {
  if (TPdfWrite *w = W()) {
    w->Add('[');
    if (!aarray.empty() && aarray[0] != 0)
      for (Integer v : aarray) w->AddWithSpace(v);
    w->Add("] ").Add(phase).Add(" d\n");
  }
}

void TPdfCanvas::SetLineJoin(TLineJoinStyle linejoin) {
  if (TPdfWrite *w = W()) w->Add(static_cast<Integer>(linejoin)).Add(" j\n");
}

void TPdfCanvas::SetLineWidth(float linewidth) {
  if (TPdfWrite *w = W()) w->AddWithSpace(static_cast<double>(linewidth)).Add("w\n");
}

void TPdfCanvas::SetMiterLimit(float miterlimit) {
  if (TPdfWrite *w = W()) w->AddWithSpace(static_cast<double>(miterlimit)).Add("M\n");
}

namespace {

// AddWithSpace puts a blank behind each number, so the operator strings passed in start without
// one. Methods that use plain Add have to supply the blank themselves, as in " Tz".
void Coords(TPdfWrite *w, std::initializer_list<float> v, const char *op) {
  for (float f : v) w->AddWithSpace(static_cast<double>(f));
  w->Add(op);
}

}  // namespace

void TPdfCanvas::MoveTo(float x, float y) {
  if (TPdfWrite *w = W()) Coords(w, {x, y}, "m\n");
}

void TPdfCanvas::LineTo(float x, float y) {
  if (TPdfWrite *w = W()) Coords(w, {x, y}, "l\n");
}

void TPdfCanvas::CurveToC(float x1, float y1, float x2, float y2, float x3, float y3) {
  if (TPdfWrite *w = W()) Coords(w, {x1, y1, x2, y2, x3, y3}, "c\n");
}

// The v form takes the current point as the first control point, so it has two points fewer
// coordinates than c would need for the same curve.
void TPdfCanvas::CurveToV(float x2, float y2, float x3, float y3) {
  if (TPdfWrite *w = W()) Coords(w, {x2, y2, x3, y3}, "v\n");
}

// The y form makes the end point serve as the second control point as well.
void TPdfCanvas::CurveToY(float x1, float y1, float x3, float y3) {
  if (TPdfWrite *w = W()) Coords(w, {x1, y1, x3, y3}, "y\n");
}

void TPdfCanvas::Rectangle(float x, float y, float width, float height) {
  if (TPdfWrite *w = W()) Coords(w, {x, y, width, height}, "re\n");
}

// Writes the operator only when the value differs from the page's record. The record is updated
// first, so a value out of range throws before anything reaches the stream. Word space and leading
// follow the same order.
void TPdfCanvas::SetCharSpace(float charSpace) {
  TPdfPage *p = Page();
  if (p->CharSpace() == charSpace) return;
  p->SetCharSpace(charSpace);
  if (TPdfWrite *w = W()) Coords(w, {charSpace}, "Tc\n");
}

void TPdfCanvas::SetWordSpace(float wordSpace) {
  TPdfPage *p = Page();
  if (p->WordSpace() == wordSpace) return;
  p->SetWordSpace(wordSpace);
  if (TPdfWrite *w = W()) Coords(w, {wordSpace}, "Tw\n");
}

void TPdfCanvas::SetHorizontalScaling(float hScaling) {
  TPdfPage *p = Page();
  if (p->HorizontalScaling() == hScaling) return;
  p->SetHorizontalScaling(hScaling);
  if (TPdfWrite *w = W()) w->Add(static_cast<double>(hScaling)).Add(" Tz\n");
}

void TPdfCanvas::SetLeading(float leading) {
  TPdfPage *p = Page();
  if (p->Leading() == leading) return;
  p->SetLeading(leading);
  if (TPdfWrite *w = W()) Coords(w, {leading}, "TL\n");
}

// Writes the operator without touching the page's record. SetPDFFont is the entry that keeps both
// in step and registers the font resource.
void TPdfCanvas::SetFontAndSize(std::string_view fontshortcut, float size) {
  if (TPdfWrite *w = W()) {
    w->Add('/').Add(fontshortcut).Add(' ');
    Coords(w, {size}, "Tf\n");
  }
}

void TPdfCanvas::SetPDFFont(TPdfFont *AFont, float ASize) {
  if (!AFont) return;
  TPdfPage *p = Page();
  // Done before the early return below. BindForm can put another font list beside the same page,
  // so the font may already be current and still be missing from the list in use.
  if (FPageFontList && !FPageFontList->ValueByName(AFont->ShortCut()))
    FPageFontList->AddItem(AFont->ShortCut(), AFont->Data());
  if (p->Font() == AFont && p->FontSize() == ASize) return;
  // The size goes first because SetFontSize may throw. The font record is then still the old one
  // and no operator has been written.
  p->SetFontSize(ASize);
  p->SetFont(AFont);
  SetFontAndSize(AFont->ShortCut(), ASize);
}

void TPdfCanvas::SetTextRenderingMode(TTextRenderingMode mode) {
  if (TPdfWrite *w = W()) w->Add(static_cast<Integer>(mode)).Add(" Tr\n");
}

void TPdfCanvas::SetTextRise(Integer rise) {
  if (TPdfWrite *w = W()) w->Add(rise).Add(" Ts\n");
}

void TPdfCanvas::MoveTextPoint(float tx, float ty) {
  if (TPdfWrite *w = W()) Coords(w, {tx, ty}, "Td\n");
}

void TPdfCanvas::SetTextMatrix(float a, float b, float c, float d, float x, float y) {
  if (TPdfWrite *w = W()) Coords(w, {a, b, c, d, x, y}, "Tm\n");
}

// The name has to be in the XObject resources of the page. DrawXObjectPrepare sees to that for the
// two drawing methods below.
void TPdfCanvas::ExecuteXObject(std::string_view xObject) {
  if (TPdfWrite *w = W()) w->Add('/').Add(xObject).Add(" Do\n");
}

void TPdfCanvas::SetRGBFillColor(TPdfColor Value) {
  if (TPdfWrite *w = W()) w->AddColorStr(Value).Add("rg\n");
}

void TPdfCanvas::SetRGBStrokeColor(TPdfColor Value) {
  if (TPdfWrite *w = W()) w->AddColorStr(Value).Add("RG\n");
}

void TPdfCanvas::SetCMYKFillColor(Integer C, Integer M, Integer Y, Integer K) {
  // The parts come in as percentages and PDF wants 0 to 1: 25 is written as 0.25. Lower-case k
  // sets the fill colour, upper-case K the stroke colour.
  if (TPdfWrite *w = W()) Coords(w, {C / 100.0f, M / 100.0f, Y / 100.0f, K / 100.0f}, "k\n");
}

void TPdfCanvas::SetCMYKStrokeColor(Integer C, Integer M, Integer Y, Integer K) {
  if (TPdfWrite *w = W()) Coords(w, {C / 100.0f, M / 100.0f, Y / 100.0f, K / 100.0f}, "K\n");
}

// ---- Text

void TPdfCanvas::ShowText(std::string_view Text, bool NextLine) {
  // Picks one of three string forms: an escaped literal, hexadecimal bytes, or Unicode hex for a
  // TrueType font. With character set 0 the text is taken as plain without looking at its bytes.
  TPdfWrite *w = W();
  if (!w || Text.empty()) return;
  bool plain = true;
  if (FDoc && FDoc->CharSet() != 0) {
    // The bytes are split into whole groups of four and a rest: for 6 bytes, the first 4 count as
    // plain below 128 and the last 2 below 127.
    size_t n = Text.size(), full = n / 4 * 4;
    for (size_t i = 0; i < n && plain; ++i) {
      auto c = static_cast<unsigned char>(Text[i]);
      plain = i < full ? c < 128 : c < 127;
    }
  }
  TPdfFont *font = FPage ? FPage->Font() : nullptr;
  if (plain) {
    w->Add('(').AddEscapeText(Text, font).Add(')');
  } else if (font && font->TrueTypeFontsIndex() != 0) {
    // This call is handed NextLine and the canvas and writes the show operator itself, so the code
    // must return before the shared operator below is added.
    w->AddToUnicodeHexText(Text, NextLine, *this);
    return;
  } else {
    w->Add('<').AddHex(Text).Add('>');
  }
  // The quote operator moves to the next line by the current leading before it shows the text; Tj
  // shows it at the current position.
  w->Add(NextLine ? " '\n" : " Tj\n");
}

void TPdfCanvas::ShowText(StringView text, bool NextLine) {
  TPdfWrite *w = W();
  if (!w || text.empty()) return;
  // The view may not end in a zero, and the writer takes a plain pointer, so a terminated copy is
  // made first.
  String z(text);
  w->AddUnicodeHexText(z.c_str(), NextLine, *this);
}

// Opens and closes its own text object. Each BT resets the text matrix, so X and Y count from the
// origin of the current coordinates. Text objects cannot be nested, so this must not be called
// between BeginText and EndText.
void TPdfCanvas::TextOut(float X, float Y, std::string_view Text) {
  TPdfWrite *w = W();
  if (!w) return;
  w->Add("BT\n");
  Coords(w, {X, Y}, "Td\n");
  ShowText(Text);
  w->Add("ET\n");
}

void TPdfCanvas::TextOutW(float X, float Y, StringView PW) {
  TPdfWrite *w = W();
  if (!w) return;
  w->Add("BT\n");
  Coords(w, {X, Y}, "Td\n");
  ShowText(PW);
  w->Add("ET\n");
}

float TPdfCanvas::TextWidth(std::string_view Text) const {
  return Page()->TextWidth(Text);
}

Integer TPdfCanvas::MeasureText(std::string_view Text, float AWidth) const {
  return Page()->MeasureText(Text, AWidth);
}

// For a rectangle 200 wide and text 80 wide, right alignment starts the text 120 from the left
// edge and centring 60. Top is the larger y value, as PDF's y axis points up.
void TPdfCanvas::TextRect(const TPdfRect &ARect, std::string_view Text, TPdfAlignment Alignment, bool Clipping) {
  float w = TextWidth(Text);
  float h = 0;
  if (Alignment == paRightJustify)
    h = (ARect.Right - ARect.Left) - static_cast<float>(PdfWholeNumber(w, true));
  else if (Alignment == paCenter)
    h = static_cast<float>(PdfWholeNumber((ARect.Right - ARect.Left - w) / 2.0, true));
  // GSave comes first so that GRestore can take the clip away again; PDF has no operator that
  // widens a clip.
  if (Clipping) {
    GSave();
    MoveTo(ARect.Left, ARect.Top);
    LineTo(ARect.Left, ARect.Bottom);
    LineTo(ARect.Right, ARect.Bottom);
    LineTo(ARect.Right, ARect.Top);
    Closepath();
    Clip();
    NewPath();
  }
  BeginText();
  // Puts the baseline 0.85 of the font size below the top edge: with size 10 and a top of 700 it
  // lies at 691.5.
  MoveTextPoint(ARect.Left + h, ARect.Top - 0.85f * Page()->FontSize());
  ShowText(Text);
  EndText();
  if (Clipping) GRestore();
}

// Index counts from 1 and is moved behind the word, which keeps its ending blank or line break. In
// "ab cd" the first call returns "ab " and sets Index to 4, the second returns "cd" and sets it to
// 6, past the end. A line feed without a carriage return before it does not end a word.
std::string TPdfCanvas::GetNextWord(std::string_view S, int &Index) const {
  int len = static_cast<int>(S.size());
  if (Index < 1 || Index > len) return std::string();
  int p = Index;
  for (; p <= len; ++p) {
    char c = S[static_cast<size_t>(p - 1)];
    if (c == ' ') break;
    if (c == '\n' && p >= 2 && S[static_cast<size_t>(p - 2)] == '\r') break;
  }
  // When no separator was found the loop stops one past the end. Stepping back keeps the length
  // and the new Index right.
  if (p > len) p = len;
  std::string result(S.substr(static_cast<size_t>(Index - 1), static_cast<size_t>(p - Index + 1)));
  Index = p + 1;
  return result;
}

// Collects words in a line and shows it when the next word would pass the right edge or a CR LF
// ended the line. With a width of 100 and words of 40, the sums are 40, 80 and 120, so two words
// share a line. The rectangle is passed by value because its top moves down with the text.
void TPdfCanvas::MultilineTextRect(TPdfRect ARect, std::string_view Text, bool WordWrap) {
  TPdfPage *page = Page();
  float fontSize = page->FontSize();
  auto wordWidth = [&](const std::string &word) {
    float w = TextWidth(word);
    // TextWidth leaves out word space on a final blank, but here another word follows it.
    if (!word.empty() && word.back() == ' ') w += page->WordSpace();
    return w;
  };
  auto showLine = [&](const std::string &line) {
    if (line.empty()) return;
    // Cuts the line to what fits, which matters for a single word wider than the rectangle and for
    // text without wrapping.
    Integer n = MeasureText(line, ARect.Right - ARect.Left);
    ShowText(std::string_view(line).substr(0, static_cast<size_t>(n)));
  };
  float y = ARect.Top - 0.85f * fontSize;
  BeginText();
  MoveTextPoint(ARect.Left, y);
  float x = ARect.Left;
  int index = 1;
  std::string line = GetNextWord(Text, index);
  x += wordWidth(line);
  while (index <= static_cast<int>(Text.size())) {
    bool brk = false;
    if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) {
      line.resize(line.size() - 2);
      brk = true;
    }
    std::string word = GetNextWord(Text, index);
    float w = wordWidth(word);
    if ((WordWrap && x + w > ARect.Right) || brk) {
      showLine(line);
      line.clear();
      // T* moves down by the leading set in the stream, and ARect.Top is lowered by the same
      // amount so that the height test stays true to the page.
      MoveToNextLine();
      ARect.Top -= page->Leading();
      // Ends when a further line would no longer fit above the bottom edge. The word just read and
      // the text after it are not shown.
      if (ARect.Bottom + fontSize > ARect.Top) {
        EndText();
        return;
      }
      x = ARect.Left;
    }
    x += w;
    line += word;
  }
  if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) line.resize(line.size() - 2);
  showLine(line);
  EndText();
}

// ---- Composite drawings

void TPdfCanvas::Ellipse(float x, float y, float width, float height) {
  // Without an extent there is no curve to draw.
  if (!(width != 0 && height != 0)) return;
  // Four curves run from the left middle point round the box and back. Each control point lies
  // kBezier times the radius from its end point, about 27.6 for a width of 100. The path is left
  // for the caller to paint.
  float rx = width / 2, ry = height / 2, cx = x + rx, cy = y + ry;
  MoveTo(x, cy);
  CurveToC(x, cy - ry * kBezier, cx - rx * kBezier, y, cx, y);
  CurveToC(cx + rx * kBezier, y, x + width, cy - ry * kBezier, x + width, cy);
  CurveToC(x + width, cy + ry * kBezier, cx + rx * kBezier, y + height, cx, y + height);
  CurveToC(cx - rx * kBezier, y + height, x, cy + ry * kBezier, x, cy);
}

void TPdfCanvas::RoundRect(float x1, float y1, float x2, float y2, float cx, float cy) {
  // A rectangle without an extent, or corners without a radius, make no rounded outline.
  if (!(x1 != x2 && y1 != y2 && cx != 0 && cy != 0)) return;
  // cx and cy are the full width and height of the ellipse that rounds a corner, hence the
  // halving. The outline alternates straight edges and corner curves, and the caller paints it.
  float rx = cx / 2, ry = cy / 2, k = kBezier;
  MoveTo(x1 + rx, y1);
  LineTo(x2 - rx, y1);
  CurveToC(x2 - rx + rx * k, y1, x2, y1 + ry - ry * k, x2, y1 + ry);
  LineTo(x2, y2 - ry);
  CurveToC(x2, y2 - ry + ry * k, x2 - rx + rx * k, y2, x2 - rx, y2);
  LineTo(x1 + rx, y2);
  CurveToC(x1 + rx - rx * k, y2, x1, y2 - ry + ry * k, x1, y2 - ry);
  LineTo(x1, y1 + ry);
  CurveToC(x1, y1 + ry - ry * k, x1 + rx - rx * k, y1, x1 + rx, y1);
  Closepath();
}

// A Do operator finds its object by name in the page's resources, so the object is entered there
// on first use. An unknown name or a page without an XObject dictionary throws before any operator
// is written.
void TPdfCanvas::DrawXObjectPrepare(std::string_view AName) {
  TPdfXObject *x = Doc()->GetXObject(AName);
  if (!x) throw EPdfInvalidValue(Format(u"DrawXObject: unknown %s", {std::string(AName)}));
  auto *list = FPage ? dynamic_cast<TPdfDictionary *>(FPage->GetResources("XObject")) : nullptr;
  if (!list) throw EPdfInvalidValue(u"DrawXObject: no XObject");
  if (!list->ValueByName(AName)) list->AddItem(AName, x);
}

void TPdfCanvas::DrawXObject(float X, float Y, float AWidth, float AHeight, std::string_view name) {
  DrawXObjectPrepare(name);
  GSave();
  // An image fills the unit square, so the matrix scales it to the wanted width and height and
  // moves it to X, Y. GRestore removes the matrix again.
  ConcatToCTM(AWidth, 0, 0, AHeight, X, Y, 6);
  ExecuteXObject(name);
  GRestore();
}

void TPdfCanvas::DrawXObjectEx(float X, float Y, float AWidth, float AHeight, float ClipX, float ClipY, float ClipWidth,
                               float ClipHeight, std::string_view name) {
  DrawXObjectPrepare(name);
  GSave();
  // The clip rectangle is written before the matrix, so it is measured in the caller's coordinates
  // and not in those of the scaled unit square.
  Rectangle(ClipX, ClipY, ClipWidth, ClipHeight);
  Clip();
  NewPath();
  FNewPath = false;
  ConcatToCTM(AWidth, 0, 0, AHeight, X, Y, 6);
  ExecuteXObject(name);
  GRestore();
}

// ---- Optional content

void TPdfCanvas::BeginMarkedContent(TPdfDictionary *Group) {
  TPdfWrite *w = W();
  // EndMarkedContent tests the same conditions, so BDC or BMC and EMC are written or left out
  // together.
  if (!w || !FDoc || !FDoc->UseOptionalContent()) return;
  if (Group) {
    // The resource name comes from the group's object number, such as oc12 for object 12, so a
    // group used several times on a page needs a single entry.
    std::string name = "oc" + std::to_string(Group->ObjectNumber());
    auto *res = FPage ? FPage->PdfDictionaryByName("Resources") : nullptr;
    if (res) {
      TPdfDictionary *props = res->PdfDictionaryByName("Properties");
      if (!props) {
        props = res->AddItem("Properties", std::make_unique<TPdfDictionary>(res->ObjectMgr()));
      }
      if (!props->ValueByName(name)) props->AddItem(name, Group);
    }
    w->Add("/OC /").Add(name).Add(" BDC\n");
  } else {
    w->Add("/OC BMC\n");
  }
}

bool TPdfCanvas::SetFillAlpha(double AAlpha) {
  TPdfWrite *w = W();
  auto *res = FPage ? FPage->PdfDictionaryByName("Resources") : nullptr;
  // PDF/A-1 does not allow transparency. False tells the caller that nothing was written and the
  // fill stays as it was.
  if (!w || !res || !FDoc || FDoc->PDFA1()) return false;
  // Opacity is rounded to whole percent, so states can be shared: 0.256 becomes 26, the name ca26
  // and the value 0.26. The clamp keeps the names between ca0 and ca100.
  const int percent = static_cast<int>(RoundHalfAway(std::clamp(AAlpha, 0.0, 1.0) * 100));
  const std::string name = "ca" + std::to_string(percent);
  TPdfDictionary *states = res->PdfDictionaryByName("ExtGState");
  if (!states) states = res->AddItem("ExtGState", std::make_unique<TPdfDictionary>(res->ObjectMgr()));
  if (!states->ValueByName(name)) {
    auto *state = states->AddItem(name, std::make_unique<TPdfDictionary>(res->ObjectMgr()));
    state->AddItem("Type", "ExtGState");
    state->AddItem("ca", std::make_unique<TPdfReal>(percent / 100.0));
  }
  // Stays in force until another state is set or a GRestore brings the old one back.
  w->Add("/").Add(name).Add(" gs\n");
  return true;
}

void TPdfCanvas::EndMarkedContent() {
  TPdfWrite *w = W();
  if (!w || !FDoc || !FDoc->UseOptionalContent()) return;
  w->Add("EMC\n");
}

}  // namespace kdn
