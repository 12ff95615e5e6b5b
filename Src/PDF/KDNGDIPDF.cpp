#include "PDF/KDNGDIPDF.h"

#include <algorithm>
#include <cmath>

#include "PDF/KDNPdfEngine.h"
#include "PDF/KDNPdfMetafile.h"
#include "gdi/KDNEmfReader.h"
#include "gdi/KDNFontsLinux.h"
#include "gdi/KDNMetafileLinux.h"
#include "gdi/KDNTextShaping.h"
#include "gdi/KDNWmfPlayer.h"
#include "layout/KDNGDIText.h"
#include "layout/KDNGDIWin.h"
#include "layout/KDNSymbolFonts.h"
#include "model/KDNDocData.h"
#include "model/KDNGraphics.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

constexpr Cardinal kNoColor = 0xFF000000;

// The canvas's colour order is $BBGGRR; the top byte goes.
TPdfColor CanvasColor(Cardinal AColor) {
  return static_cast<TPdfColor>(((AColor & 0xFF) << 16) | (AColor & 0xFF00) | ((AColor >> 16) & 0xFF));
}

float F(double AValue) {
  return static_cast<float>(AValue);
}

}  // namespace

TKDNGDIPDF::TKDNGDIPDF(TPdfCanvas *ACanvas) : FCanvas(ACanvas), FMeasure(std::make_unique<TKDNFontCache>()) {}

TKDNGDIPDF::~TKDNGDIPDF() = default;

void TKDNGDIPDF::SetFillColor(Cardinal AValue) {
  FFillColor = AValue;
  FCanvas->SetRGBFillColor(CanvasColor(AValue));
}

void TKDNGDIPDF::SetBrushColor(const Cardinal AValue) {
  FBrushColor = AValue;
  SetFillColor(AValue);
}

void TKDNGDIPDF::SetFontColor(const Cardinal AValue) {
  FFontColor = AValue;
  SetFillColor(AValue);
}

void TKDNGDIPDF::SetPaintColor(const Cardinal AValue) {
  SetPenColor(AValue);
  SetBrushColor(AValue);
}

void TKDNGDIPDF::SetPenColor(const Cardinal AValue) {
  FPenColor = AValue;
  FCanvas->SetRGBStrokeColor(CanvasColor(AValue));
}

void TKDNGDIPDF::SetPenWidthF(const double AValue) {
  FPenWidth = AValue;
  FCanvas->SetLineWidth(F(AValue));
}

void TKDNGDIPDF::SetSize(const Integer AWidth, const Integer AHeight) {
  FWidth = AWidth;
  FHeight = AHeight;
  FWidthPt = AWidth;
  FHeightPt = AHeight;
  // The page's box is to the hundredth of a point while the device counts whole ones: the top of
  // the page is the box's top, or everything drawn stands a fraction of a point off.
  if (TPdfPage *page = FCanvas->PageOrNil(); page && page->PageWidth() == AWidth && page->PageHeight() == AHeight) {
    FWidthPt = page->PageWidthPt();
    FHeightPt = page->PageHeightPt();
  }
}

// ---- Text

void TKDNGDIPDF::SetFontLF(TKDNFontData *AData) {
  // The line is the device's to draw (TextOutF); a struck run shares the font of the plain one.
  FStrikeOut = AData->FStrikeOut || AData->FDoubleStrike;
  FDoubleStrike = AData->FDoubleStrike;
  FSubSuperOffs = AData->FSubSuperOffs != 0 ? RoundHalfAway(AData->FSubSuperOffs) : 0;
  FFontColor = AData->FColor;
  // The exact size, as on the screen (a 10.5-point run stays 10.5 points); measured and drawn at
  // the same (capped) size, so what layout measured is what is written.
  const double size = std::min(AData->FSize, 512.0);
  const bool replaced = FCanvas->Doc() && FCanvas->Doc()->StandardFontsReplace();
  TResolvedFont &r = FResolved;
  if (!r.Valid || r.Name != AData->FName || r.Bold != AData->FBold || r.Italic != AData->FItalic ||
      r.Replaced != replaced || r.KindOwner != AData->FKindOwner) {
    r = TResolvedFont{true, AData->FName, AData->FBold, AData->FItalic, replaced, AData->FKindOwner, {}, {}, nullptr};
    r.SymbolFamily = KDNIsSymbolFontFamily(AData->FName) ? AData->FName : String();
    String family = r.SymbolFamily.empty() ? AData->FName.Get().substr(0, 31) : String(u"DejaVu Sans");
    // The face the screen and the printer show for the name, also for a family that is not
    // installed: the pages then break alike on every output. A symbol family's codes are shown as
    // the characters they stand for, in that face too where it is not a symbol font itself (whose
    // codes are no characters of a PDF font).
    if (!replaced)
      if (TKDNFontFace *face = KDNResolveFont(AData->FName, AData->FBold, AData->FItalic, AData->FKindOwner))
        if (r.SymbolFamily.empty() || !face->Symbol) family = face->Family;
    r.Family = StringToUTF8(family);
  }
  FSymbolFamily = r.SymbolFamily;
  FFamily = r.Family;
  FBold = AData->FBold;
  FItalic = AData->FItalic;
  FFont = SelectFont(size);
  FMeasured = nullptr;
  if (FFont && FFont->TrueTypeFontsIndex() != 0) {
    // One entry a name and style: the same whatever the size.
    if (!r.Measured) {
      String key = AData->FName;
      if (AData->FBold) key += u"Bold";
      if (AData->FItalic) key += u"Italic";
      r.Measured = FMeasure->UpdateFont(nullptr, 0, static_cast<TPdfFontTrueType *>(FFont)->Face(), key, AData->FName);
    }
    FMeasured = r.Measured;
  }
}

TPdfFont *TKDNGDIPDF::SelectFont(double APoints) {
  TPdfFontStyles style;
  if (FBold) style.Include(pfsBold);
  if (FItalic) style.Include(pfsItalic);
  FPoints = APoints;
  return FCanvas->SetFont(FFamily, F(APoints), style);
}

String TKDNGDIPDF::Shown(const String &AText) const {
  auto symbolic = [&](Char c) {
    return (c >= 0xF020 && c <= 0xF0FF) || (!FSymbolFamily.empty() && c >= 0x20 && c <= 0xFF);
  };
  // A soft hyphen only marks where a word may break: within a row it is not shown.
  if (FSymbolFamily.empty() && AText.find(u'\u00AD') != String::npos) {
    String visible = AText;
    std::erase(visible, u'\u00AD');
    return Shown(visible);
  }
  if (std::none_of(AText.begin(), AText.end(), symbolic)) return AText;
  // Codes of a symbol font (a bullet is U+F0B7 in Symbol) have no glyph in a Unicode font.
  String out;
  out.reserve(AText.size());
  for (Char c : AText) {
    if (!symbolic(c)) {
      out += c;
      continue;
    }
    const char32_t u = KDNSymbolCharacter(FSymbolFamily.empty() ? StringView(u"Symbol") : StringView(FSymbolFamily), c);
    if (u == 0) {
      out += c;
    } else if (u > 0xFFFF) {
      out += static_cast<Char>(0xD800 + ((u - 0x10000) >> 10));
      out += static_cast<Char>(0xDC00 + ((u - 0x10000) & 0x3FF));
    } else {
      out += static_cast<Char>(u);
    }
  }
  return out;
}

void TKDNGDIPDF::SetFont(TKDNFontData *AData) {
  SetFontLF(AData);
  FSmallCaps = AData->ShowsSmallCaps();
  FFontSize = std::min(PtToPixYF(AData->FSize), 512.0);
  SetFillColor(AData->FColor);
  GetTextMetric();
}

void TKDNGDIPDF::GetTextMetric() {
  if (!FFont) return;
  if (FFont->TrueTypeFontsIndex() != 0) {
    TKDNFontOutline m;
    KDNFontOutlineMetrics(static_cast<TPdfFontTrueType *>(FFont)->Face(), m);
    double f = m.EmSquare > 0 ? FFontSize / m.EmSquare : 0;
    FTM.Height = (m.Ascent + m.Descent) * f;
    FTM.LineHeight = (m.Ascent + m.Descent + m.LineGap) * f;
    FTM.Ascent = m.Ascent * f;
    FTM.Descent = m.Descent * f;
    FTM.BreakChar = m.BreakChar;
    // At least a unit, as the screen's metrics hold: an underline thinner than that is drawn a
    // unit thick in both, and so in both on the row above its place.
    FTM.UnderscoreSize = std::max(1.0, m.UnderscoreSize * f);
    FTM.UnderscorePosition = m.UnderscorePosition * f;
    FStrikePos = m.StrikeoutPosition * f;
    FStrikeSize = m.StrikeoutSize * f;
    if (m.SlopeRise != 0) FTM.ItalicCursorAngle = static_cast<double>(m.SlopeRun) / m.SlopeRise;
  } else {
    FTM.Height = FFontSize;
    FTM.Ascent = std::abs(FFont->Ascent()) * FFontSize / 1000;
    FTM.Descent = std::abs(FFont->Descent()) * FFontSize / 1000;
    FTM.UnderscoreSize = 1;
    FTM.UnderscorePosition = FFontSize * 0.25;
    FTM.SubscriptSize = FTM.SubscriptOffset = FTM.SuperscriptSize = FTM.SuperscriptOffset = FFontSize * 0.5;
    FStrikePos = FFontSize * 0.26;
    FStrikeSize = FFontSize * 0.05;
  }
  FTM.Valid = true;
}

void TKDNGDIPDF::TextOutF(double AX, double AY, const String &ACodes) {
  if (FSmallCaps) {
    SmallCapsOut(AX, AY, ACodes);
    return;
  }
  const String AText = Shown(ACodes);
  SetFontColor(FFontColor);
  const double x = AX + FRowCRWidths;
  // The text calls of the platform order right-to-left text and shape the scripts that need it
  // themselves: so does this device, whatever the document's shaping setting says.
  TPdfDocument *doc = FCanvas->Doc();
  const bool shaping = doc && (RightToLeftText() || KDNTextNeedsShaping(AText));
  const bool wasShaping = doc && doc->UseUniscribe();
  if (shaping) {
    doc->SetUseUniscribe(true);
    FCanvas->SetRightToLeftText(RightToLeftText());
  }
  // On a justified row every blank is widened, as the screen widens it, the blanks that end the text
  // too (the canvas widens a blank only between words of one text): a run that ends in a blank, or
  // a right-to-left stretch before a number, is followed by the rest of its row. Right to left, the
  // text's last blanks stand at its left: its words start after them, widened.
  size_t trailing = 0;
  if (FBreakExtra != 0)
    while (trailing < AText.size() && AText[AText.size() - 1 - trailing] == u' ') ++trailing;
  double lead = 0;
  if (trailing > 0 && shaping && RightToLeftText() && FCanvas->PageOrNil())
    lead = FCanvas->UnicodeTextWidth(String(trailing, u' ')) + F(FBreakExtra);
  // A no-break space is no place to stretch a justified row, on the screen or in the layout; the
  // canvas writes it as the blank, which its word spacing widens. Left to right, the text goes out
  // in parts that each end at one, each where the one before ends: the last character of a part
  // is not widened.
  double spaced = -1;
  if (lead > 0) {
    if (trailing < AText.size())
      FCanvas->TextOutW(F(x + lead), F(MapY(AY) - FSubSuperOffs), AText.substr(0, AText.size() - trailing));
  } else if (FBreakExtra != 0 && !RightToLeftText() && AText.find(u'\u00A0') != String::npos && FCanvas->PageOrNil()) {
    double at = x;
    for (size_t from = 0; from < AText.size();) {
      const size_t nbsp = AText.find(u'\u00A0', from);
      const size_t to = nbsp == String::npos ? AText.size() : nbsp + 1;
      const String part = AText.substr(from, to - from);
      FCanvas->TextOutW(F(at), F(MapY(AY) - FSubSuperOffs), part);
      at += FCanvas->UnicodeTextWidth(part);
      from = to;
    }
    spaced = at - x;
  } else {
    FCanvas->TextOutW(F(x), F(MapY(AY) - FSubSuperOffs), AText);
  }
  if (shaping) {
    doc->SetUseUniscribe(wasShaping);
    FCanvas->SetRightToLeftText(false);
  }
  if (FStrikeOut && FCanvas->PageOrNil()) StrikeOut(x, MapY(AY) - FSubSuperOffs, FCanvas->UnicodeTextWidth(AText));
  // The layout places the runs of a justified row without the word spacing; the runs after this
  // one move right by what the spacing added to it.
  if (FBreakExtra != 0 && FCanvas->PageOrNil()) {
    if (spaced < 0) spaced = FCanvas->UnicodeTextWidth(AText);
    FCanvas->SetWordSpace(0);
    double plain = FCanvas->UnicodeTextWidth(AText);
    FCanvas->SetWordSpace(F(FBreakExtra));
    FRowCRWidths += spaced - plain + (trailing > 0 ? F(FBreakExtra) : 0);
  }
}

void TKDNGDIPDF::SmallCapsOut(double AX, double AY, const String &AText) {
  // Each part as plain text at its size, one after the other; one strike line across them all, at
  // the full size's place.
  const bool strike = FStrikeOut;
  const double full = FFontSize, points = FPoints, start = AX + FRowCRWidths;
  FStrikeOut = FSmallCaps = false;
  double x = AX;
  for (const TKDNCapsPart &part : KDNSmallCapsParts(AText)) {
    const double scale = part.Small ? KDNSmallCapsScale : 1;
    FFontSize = full * scale;
    if (FFont) SelectFont(points * scale);
    TextOutF(x, AY, part.Text);
    x += TextWidthF(part.Text);
  }
  FFontSize = full;
  if (FFont) SelectFont(points);
  FSmallCaps = true;
  FStrikeOut = strike;
  if (FStrikeOut && FCanvas->PageOrNil()) StrikeOut(start, MapY(AY) - FSubSuperOffs, x + FRowCRWidths - start);
}

void TKDNGDIPDF::StrikeOut(double AX, double ABaseline, double AWidth) {
  if (AWidth <= 0) return;
  // At least a hairline, as the raster device's pixel.
  const double size = std::max(FStrikeSize, 0.5);
  FCanvas->NewPath();
  if (FDoubleStrike) {
    // Two lines as thick as the one, a gap of twice that between them, as on the screen.
    FCanvas->Rectangle(F(AX), F(ABaseline + FStrikePos + size), F(AWidth), F(size));
    FCanvas->Rectangle(F(AX), F(ABaseline + FStrikePos - 2 * size), F(AWidth), F(size));
  } else {
    FCanvas->Rectangle(F(AX), F(ABaseline + FStrikePos - size / 2), F(AWidth), F(size));
  }
  FCanvas->Fill();
}

double TKDNGDIPDF::TextWidthF(const String &ACodes) {
  if (!FCanvas->PageOrNil()) return 0;
  if (FSmallCaps) {
    // Widths scale with the size.
    FSmallCaps = false;
    double width = 0;
    for (const TKDNCapsPart &part : KDNSmallCapsParts(ACodes))
      width += TextWidthF(part.Text) * (part.Small ? KDNSmallCapsScale : 1);
    FSmallCaps = true;
    return width;
  }
  // Without the justification, as on the screen: the painter moves on by it, and the device
  // itself shifts the rest of the row by the spacing it added.
  if (FMeasured && FMeasured->FFace) return FMeasured->TextWidth(FFontSize, ACodes);
  const String AText = Shown(ACodes);
  if (FBreakExtra == 0) return FCanvas->UnicodeTextWidth(AText);
  // As on the screen, a width leaves out the word spacing of a justified row: the painter moves on
  // by it, and the device itself shifts the rest of the row by the spacing it added.
  FCanvas->SetWordSpace(0);
  const double plain = FCanvas->UnicodeTextWidth(AText);
  FCanvas->SetWordSpace(F(FBreakExtra));
  return plain;
}

double TKDNGDIPDF::SetTextJustificationF(const double ABreakExtra, const Integer) {
  FBreakExtra = ABreakExtra;
  if (FCanvas->PageOrNil()) FCanvas->SetWordSpace(F(ABreakExtra));
  return 0;
}

double TKDNGDIPDF::FitFontSize(const String &AText, Integer AWidth) {
  if (!FCanvas->Doc()) throw EPdfInvalidOperation(u"GetDoc");
  TPdfPage *page = FCanvas->PageOrNil();
  if (!page || !FFont) return 8.0;
  // Widths scale with the size: measure once at the current size.
  float oldWord = page->WordSpace();
  FCanvas->SetWordSpace(0);
  double perPoint = FFontSize > 0 ? FCanvas->UnicodeTextWidth(AText) / page->FontSize() : 0;
  FCanvas->SetWordSpace(oldWord);
  double low = 4.0, high = 72.0;
  while (low <= high) {
    double mid = (low + high) / 2;
    double extent = perPoint * RoundHalfAway(mid);
    if (extent >= RoundHalfAway(AWidth * 0.85) && extent <= AWidth) return mid;
    if (extent > AWidth)
      high = mid - 0.5;
    else
      low = mid + 0.5;
  }
  return 8.0;
}

// ---- Drawing

void TKDNGDIPDF::PaintPath(bool AFill, bool AStroke) {
  AFill = AFill && FBrushColor != kNoColor;
  AStroke = AStroke && FPenColor != kNoColor;
  if (AFill && AStroke)
    FCanvas->FillStroke();
  else if (AFill)
    FCanvas->Fill();
  else if (AStroke)
    FCanvas->Stroke();
  else
    FCanvas->NewPath();
}

void TKDNGDIPDF::MoveToF(const double AX, const double AY) {
  FCurrX = AX;
  FCurrY = AY;
}

void TKDNGDIPDF::LineToF(const double AX, const double AY) {
  FCanvas->NewPath();
  FCanvas->MoveTo(F(FCurrX), F(MapY(FCurrY)));
  FCurrX = AX;
  FCurrY = AY;
  FCanvas->LineTo(F(AX), F(MapY(AY)));
  FCanvas->Stroke();
}

void TKDNGDIPDF::LineF(double AX1, double AY1, double AX2, double AY2) {
  MoveToF(AX1, AY1);
  LineToF(AX2, AY2);
}

void TKDNGDIPDF::RectangleF(const double AX1, const double AY1, const double AX2, const double AY2) {
  FCanvas->NewPath();
  // A rectangle in one colour (a cell's shading, a bar of a barcode, a thick rule) is filled only,
  // over the pixels the screen's rectangle covers (its right and bottom edges included): an
  // outline of its colour, half outside it, painted over the borders on its edges.
  if (FPenColor == FBrushColor && FBrushColor != kNoColor && FPenWidth < 3) {
    FCanvas->Rectangle(F(AX1), F(MapY(AY1)), F(AX2 - AX1 + 1), F(AY1 - AY2 - 1));
    PaintPath(true, false);
    return;
  }
  FCanvas->Rectangle(F(AX1), F(MapY(AY1)), F(AX2 - AX1), F(AY1 - AY2));
  PaintPath(true, true);
}

void TKDNGDIPDF::RectOutlineF(const double AX1, const double AY1, const double AX2, const double AY2) {
  FCanvas->NewPath();
  FCanvas->MoveTo(F(AX1), F(MapY(AY1)));
  FCanvas->LineTo(F(AX2), F(MapY(AY1)));
  FCanvas->LineTo(F(AX2), F(MapY(AY2)));
  FCanvas->LineTo(F(AX1), F(MapY(AY2)));
  FCanvas->LineTo(F(AX1), F(MapY(AY1)));
  FCanvas->Stroke();
}

void TKDNGDIPDF::CircleF(const double AX, const double AY, const double ARadius) {
  FCanvas->NewPath();
  FCanvas->Ellipse(F(AX - ARadius), F(MapY(AY) - ARadius), F(2 * ARadius), F(2 * ARadius));
  PaintPath(true, true);
}

void TKDNGDIPDF::CircleAlpha(const double AX, const double AY, const double ARadius, const double, Cardinal AColor) {
  // As the screen draws it (a formatting revision's mark, a note reference's highlight): the circle
  // in the square of side ARadius whose top left is (AX, AY), filled only.
  const Cardinal old = FBrushColor;
  SetBrushColor(AColor);
  FCanvas->NewPath();
  FCanvas->Ellipse(F(AX), F(MapY(AY + ARadius)), F(ARadius), F(ARadius));
  PaintPath(true, false);
  SetBrushColor(old);
}

void TKDNGDIPDF::EllipseF(const double AX1, const double AY1, const double AX2, const double AY2) {
  FCanvas->NewPath();
  FCanvas->Ellipse(F(AX1), F(MapY(AY2)), F(AX2 - AX1), F(AY2 - AY1));
  PaintPath(true, true);
}

void TKDNGDIPDF::DrawF(double AX, double AY, double AWidth, double AHeight, TKDNBitmap *ABitmap) {
  // (AX, AY) is the bottom-left corner. A bitmap of a picture run becomes an image of the
  // document the first time it is drawn; an equal bitmap is stored once.
  TPdfDocument *doc = FCanvas->PageOrNil() ? FCanvas->Doc() : nullptr;
  if (!ABitmap || !doc || AWidth <= 0 || AHeight <= 0 || ABitmap->PixWidth() <= 0 || ABitmap->PixHeight() <= 0) return;
  auto found = FBitmapImages.find(ABitmap);
  if (found == FBitmapImages.end()) found = FBitmapImages.emplace(ABitmap, doc->CreateOrGetImage(ABitmap)).first;
  if (found->second.empty() || !doc->GetXObject(found->second)) return;
  FCanvas->DrawXObject(F(AX), F(MapY(AY)), F(AWidth), F(AHeight), found->second);
}

std::string TKDNGDIPDF::MetafileForm(TKDNPicture *APicture, double &AWidth, double &AHeight) {
  auto *mf = dynamic_cast<TKDNGraphicMetafile *>(APicture);
  auto *data = mf ? dynamic_cast<TKDNMetafileLinux *>(mf->Metafile()) : nullptr;
  TPdfDocument *doc = FCanvas->PageOrNil() ? FCanvas->Doc() : nullptr;
  if (!data || !doc) return {};
  auto found = FMetafileForms.find(APicture);
  if (found == FMetafileForms.end()) {
    TMetafileForm entry;
    // A picture that does not replay is left out, as before.
    try {
      // A Windows metafile is replayed as the enhanced metafile of the same picture.
      const TBytes emf = data->Enhanced() ? TBytes() : KDNWmfToEmf(data->Data().data(), data->Data().size());
      const TBytes &bytes = data->Enhanced() ? data->Data() : emf;
      TKDNEmfReader reader(bytes.data(), bytes.size());
      Integer w = 0, h = 0;
      reader.PixelSize(doc->ScreenLogPixels(), w, h);
      auto form = std::make_unique<TPdfForm>(doc, bytes);
      std::string name = "KDNEmf" + std::to_string(FMetafileForms.size());
      while (doc->GetXObject(name)) name += "_";
      doc->RegisterXObject(std::move(form), name);
      entry = {name, double(w), double(h)};
    } catch (const Exception &) {
    }
    found = FMetafileForms.emplace(APicture, entry).first;
  }
  AWidth = found->second.Width;
  AHeight = found->second.Height;
  return found->second.Name;
}

void TKDNGDIPDF::DrawPicture(TKDNGraphicPicture *AGraphic, double gx, double gy, double gw, double gh) {
  TKDNPicture *pic = AGraphic->Picture();
  if (!pic) return;
  // An image XObject is one unit square; a metafile's form is as large as its picture.
  double unitW = 1, unitH = 1;
  std::string name = MetafileForm(pic, unitW, unitH);
  if (name.empty()) {
    name = ImageName(pic);
    if (name.empty()) return;
  }
  if (!FCanvas->Doc() || !FCanvas->Doc()->GetXObject(name)) return;
  double pw = pic->Width(), ph = pic->Height();
  // A metafile that gives no size of its own (a WMF without its placeable header) is its form's.
  if (pw <= 0 || ph <= 0) pw = unitW, ph = unitH;
  double cw = pw * (1 - AGraphic->FCropRight) - pw * AGraphic->FCropLeft;
  double ch = ph * (1 - AGraphic->FCropBottom) - ph * AGraphic->FCropTop;
  if (cw <= 0 || ch <= 0) return;
  double W = pw / cw * gw, H = ph / ch * gh;
  FCanvas->DrawXObjectEx(F(gx + gw - W + W * AGraphic->FCropRight), F(MapY(gy) - H + H * AGraphic->FCropTop),
                         F(W / unitW), F(H / unitH), F(gx), F(MapY(gy) - gh), F(gw), F(gh), name);
}

void TKDNGDIPDF::DrawF(const double AX, const double AY, TKDNGraphicObj *AGraphic) {
  if (!AGraphic) return;
  // An object the file places on the page (a text box in a footer, a watermark in a header) stands
  // wherever it is put, not within the area of the text that holds it, as on the screen: the clip
  // of that area is lifted for it.
  if (FClipPage && AGraphic->FWrap != agowInLine) {
    const double x1 = FClipX1, y1 = FClipY1, x2 = FClipX2, y2 = FClipY2;
    EndClip();
    DrawObject(AX, AY, AGraphic);
    BeginClip(x1, y1, x2, y2);
    return;
  }
  DrawObject(AX, AY, AGraphic);
}

void TKDNGDIPDF::DrawObject(const double AX, const double AY, TKDNGraphicObj *AGraphic) {
  double gx = AX + AGraphic->FCalcPosLeft, gy = AY + AGraphic->FCalcPosTop;
  double gw = AGraphic->FWidth, gh = AGraphic->FHeight;
  AGraphic->FPixAbsX = gx;
  AGraphic->FPixAbsY = gy;
  switch (AGraphic->Type_()) {
    case agtShape: {
      auto *shape = static_cast<TKDNGraphicShape *>(AGraphic);
      if (!shape->Picture() && !shape->FTextPath.empty()) {
        // A text path (a watermark too) shows its text, not the path it is set along.
        DrawTextPath(gx, gy, gw, gh, shape);
      } else if (!shape->Picture()) {
        DrawShape(gx, gy, 1.0, 1.0, shape, false);
      } else {
        // A shape's picture fills the shape: an image as a unit square, a metafile (a drawing
        // object's preview, often) as its form, as large as its picture.
        double unitW = 1, unitH = 1;
        std::string name = MetafileForm(shape->Picture(), unitW, unitH);
        if (name.empty()) name = ImageName(shape->Picture());
        if (!name.empty() && unitW > 0 && unitH > 0 && FCanvas->Doc() && FCanvas->Doc()->GetXObject(name))
          FCanvas->DrawXObjectEx(F(gx), F(MapY(gy) - gh), F(gw / unitW), F(gh / unitH), F(gx), F(MapY(gy) - gh), F(gw),
                                 F(gh), name);
      }
      break;
    }
    case agtPicture:
      DrawPicture(static_cast<TKDNGraphicPicture *>(AGraphic), gx, gy, gw, gh);
      break;
    case agtBarcode:
      // A barcode's picture is a canvas that barcodes of one size share; the bars of this
      // barcode's own text are drawn, as on the screen (the fill colour is the bars' colour).
      SetPaintColor(static_cast<TKDNGraphicPicture *>(AGraphic)->FFillColor);
      DrawBarcode(static_cast<Integer>(RoundHalfAway(gx)), static_cast<Integer>(RoundHalfAway(gy)),
                  static_cast<Integer>(RoundHalfAway(gw)), static_cast<Integer>(RoundHalfAway(gh)),
                  static_cast<TKDNGraphicBarcode *>(AGraphic));
      break;
    case agtRectangle: {
      auto *r = static_cast<TKDNGraphicRectangle *>(AGraphic);
      // A rectangle without a fill colour is only outlined (RectangleF paints nothing for it). A
      // see-through fill lets what is under it show; where the file may hold no transparency its
      // colour is that over the page's white.
      const bool partly = r->FFilled && r->FFillAlpha < 1 && (r->FFillColor & 0xFF000000) == 0;
      const bool seeThrough = partly && FCanvas->SetFillAlpha(r->FFillAlpha);
      SetPaintColor(partly && !seeThrough ? KDNOverPaper(r->FFillColor, r->FFillAlpha) : r->FFillColor);
      RectangleF(gx, gy, gx + gw, gy + gh);
      if (seeThrough) FCanvas->SetFillAlpha(1);
      if (r->FStroked) {
        SetPaintColor(r->FStrokeColor);
        SetPenWidth(static_cast<Integer>(RoundHalfAway(PtToPixXF(r->FStrokeWeight))));
        RectOutlineF(gx, gy, gx + gw, gy + gh);
      }
      break;
    }
    case agtHorizLine:
      DrawHorizLine(gx, gy, static_cast<TKDNGraphicHorizLine *>(AGraphic));
      break;
    case agtRoundRect: {
      auto *r = static_cast<TKDNGraphicRoundRect *>(AGraphic);
      SetBrushColor(r->FFillColor);
      SetPenColor(r->FStroked ? r->FStrokeColor : kNoColor);
      SetPenWidthF(r->FStroked ? RoundHalfAway(PtToPixXF(r->FStrokeWeight)) : 0);
      double d = std::trunc(std::min(gw, gh) * r->FArcSize * 2);
      FCanvas->NewPath();
      FCanvas->RoundRect(F(gx), F(MapY(gy + gh)), F(gx + gw), F(MapY(gy)), F(d), F(d));
      PaintPath(r->FFilled, r->FStroked);
      break;
    }
    case agtLine: {
      // The line runs from its place across its width and down its height (up when that is
      // negative).
      auto *l = static_cast<TKDNGraphicLine *>(AGraphic);
      if (!l->FStroked) break;
      SetPenColor(l->FStrokeColor);
      SetPenWidthF(PtToPixXF(l->FStrokeWeight));
      LineF(gx, gy, gx + gw, gy + gh);
      break;
    }
    case agtEllipse: {
      auto *e = static_cast<TKDNGraphicEllipse *>(AGraphic);
      SetBrushColor(e->FFilled ? e->FFillColor : kNoColor);
      SetPenColor(e->FStroked ? e->FStrokeColor : kNoColor);
      if (e->FStroked) SetPenWidthF(PtToPixXF(e->FStrokeWeight));
      EllipseF(gx, gy, gx + gw, gy + gh);
      break;
    }
    default:
      break;
  }
  // An object's line width ends with it, as on the screen: the thin lines painted next (the
  // borders of a table) are a pixel wide, not as wide as the last object's outline.
  SetPenWidthF(1);
}

void TKDNGDIPDF::DrawTextPath(double AX, double AY, double AWidth, double AHeight, TKDNGraphicShape *AShape) {
  TKDNTextPathFit fit;
  if (!FCanvas->PageOrNil() || !KDNFitTextPath(this, AShape, AWidth, AHeight, fit)) return;
  // Set at its reference size, stretched over the box by the matrix and turned about the box's
  // centre as the shape is (the page's y runs up: a turn the screen makes clockwise is one the
  // other way here).
  const double turn = AShape->FAngle, c = std::cos(turn), s = std::sin(turn);
  FCanvas->GSave();
  FCanvas->ConcatToCTM(1, 0, 0, 1, AX + AWidth / 2, MapY(AY + AHeight / 2));
  FCanvas->ConcatToCTM(c, s, -s, c, 0, 0);
  FCanvas->ConcatToCTM(fit.ScaleX, 0, 0, fit.ScaleY, fit.Left - AWidth / 2, AHeight / 2 - fit.Baseline);
  SetFontColor(fit.Color);
  const double wordSpace = FBreakExtra;
  if (wordSpace != 0) FCanvas->SetWordSpace(0);
  FCanvas->TextOutW(0, 0, Shown(AShape->FTextPath));
  if (wordSpace != 0) FCanvas->SetWordSpace(F(wordSpace));
  FCanvas->GRestore();
}

void TKDNGDIPDF::DrawShape(const double AX, const double AY, double AXScale, double AYScale, TKDNGraphicShape *AGraphic,
                           bool AOutline) {
  if (!AGraphic || !AGraphic->ShapeType()) return;
  TKDNShapeType *type = AGraphic->ShapeType();
  // The shape's own flags decide as on the screen: a text box without a fill of its own is
  // see-through, one without a border has none.
  bool fill = !AOutline && AGraphic->FFilled, stroke = AOutline || AGraphic->FStroked;
  // A see-through fill lets what is under it show, as on the screen; a file that may hold no
  // transparency gets its colour over the page's white instead.
  const double alpha = std::clamp(AGraphic->FFillAlpha, 0.0, 1.0);
  bool seeThrough = false;
  if (!AOutline) {
    SetPenColor(AGraphic->FStrokeColor);
    SetPenWidthF(AGraphic->FStrokeWeight * PixelsPerInchX() / 72);
    SetBrushColor(AGraphic->FFillColor & 0xFFFFFF);
  }
  type->Calc(AGraphic->Adjust());
  TKDNGrShapePath *path = type->Path();
  if (!path || type->CoordsWidth() == 0 || type->CoordsHeight() == 0) return;
  if (fill && alpha < 1) {
    seeThrough = FCanvas->SetFillAlpha(alpha);
    if (!seeThrough) SetBrushColor(KDNOverPaper(AGraphic->FFillColor & 0xFFFFFF, alpha));
  }
  double kx = AGraphic->FWidth * PixelsPerInchX() / 72 / (type->CoordsWidth() * AXScale);
  double ky = AGraphic->FHeight * PixelsPerInchY() / 72 / (type->CoordsHeight() * AYScale);
  auto value = [&](const TKDNGrShapePathCoordItem &AItem) -> double {
    if (!AItem.IsFmla) return AItem.Val;
    if (AItem.Val < 0 || AItem.Val >= type->FormulaCount()) return 0;
    return type->GetFormula(AItem.Val).Res;
  };
  double curX = AX, curY = AY;
  bool stop = false;
  for (int i = 0; i < path->Count() && !stop; ++i) {
    const TKDNGrShapePathItem *item = path->GetItems(i);
    const TKDNGrShapePathCoords &coords = item->Coords();
    const int n = coords.Count();
    auto px = [&](int k) { return AX + value(coords[k]->X()) * kx; };
    auto py = [&](int k) { return AY + value(coords[k]->Y()) * ky; };
    switch (item->Command()) {
      case agspcMoveTo:
        if (n > 0) {
          FCanvas->NewPath();
          curX = px(0), curY = py(0);
          FCanvas->MoveTo(F(curX), F(MapY(curY)));
        }
        break;
      case agspcLineTo:
        for (int k = 0; k < n; ++k) {
          curX = px(k), curY = py(k);
          FCanvas->LineTo(F(curX), F(MapY(curY)));
        }
        break;
      case agspcRelMoveTo:
        for (int k = 0; k < n; ++k) {
          curX += value(coords[k]->X()) * kx;
          curY += value(coords[k]->Y()) * ky;
          FCanvas->LineTo(F(curX), F(MapY(curY)));
        }
        break;
      case agspcCurveTo:
      case agspcRelCurveTo: {
        // Whole cubic curves only, as the screen device draws them.
        bool rel = item->Command() == agspcRelCurveTo;
        double ox = curX, oy = curY;
        auto ptx = [&](int k) { return rel ? ox + value(coords[k]->X()) * kx : px(k); };
        auto pty = [&](int k) { return rel ? oy + value(coords[k]->Y()) * ky : py(k); };
        if (n > 0 && n % 3 == 0)
          for (int k = 0; k + 2 < n; k += 3)
            FCanvas->CurveToC(F(ptx(k)), F(MapY(pty(k))), F(ptx(k + 1)), F(MapY(pty(k + 1))), F(ptx(k + 2)),
                              F(MapY(pty(k + 2))));
        if (n > 0) curX = ptx(n - 1), curY = pty(n - 1);
        break;
      }
      case agspcClose:
        FCanvas->Closepath();
        break;
      case agspcEnd:
        PaintPath(fill, stroke);
        break;
      case agspcNoFill:
        fill = false;
        break;
      case agspcNoStroke:
        stroke = false;
        break;
      case agspcRelLineTo:
      case agspcQuadraticBezier:
        stop = true;
        break;
      default:
        break;
    }
  }
  if (seeThrough) FCanvas->SetFillAlpha(1);
  SetPenWidth(1);
}

void TKDNGDIPDF::BeginClip(double AX1, double AY1, double AX2, double AY2) {
  EndClip();
  TPdfPage *page = FCanvas->PageOrNil();
  if (!page) return;
  FCanvas->GSave();
  FClipPage = page;
  FClipX1 = AX1, FClipY1 = AY1, FClipX2 = AX2, FClipY2 = AY2;
  FCanvas->Rectangle(F(AX1), F(MapY(AY2)), F(AX2 - AX1), F(AY2 - AY1));
  FCanvas->Clip();
  FCanvas->NewPath();
}

void TKDNGDIPDF::EndClip() {
  TPdfPage *page = FClipPage;
  FClipPage = nullptr;
  // A clip left open on a page that is done ended with that page's content.
  if (!page || page != FCanvas->PageOrNil()) return;
  FCanvas->GRestore();
  // The state from before the clip is back: what was set within it holds on after it.
  FCanvas->SetRGBFillColor(CanvasColor(FFillColor));
  FCanvas->SetRGBStrokeColor(CanvasColor(FPenColor));
  FCanvas->SetLineWidth(F(FPenWidth));
  FCanvas->SetWordSpace(F(FBreakExtra));
  if (FFont) FFont = SelectFont(FPoints);
}

void TKDNGDIPDF::SaveHyperlink(double AX1, double AY1, double AX2, double AY2, const String &AAddress, bool AIsURL) {
  TPdfDocument *doc = FCanvas->Doc();
  if (!doc) return;
  TPdfRect rect{F(AX1), F(MapY(AY1)), F(AX2), F(MapY(AY2))};
  std::string address = StringToUTF8(AAddress);
  // A web address becomes a URI action whose text string the writer escapes (and encrypts).
  TPdfDictionary *a = AIsURL ? doc->CreateHyperLink(rect, address) : doc->CreateLink(rect, address);
  if (!a) return;
  a->RemoveItem("BS");
  a->AddItem("BS", std::make_unique<TPdfRawText>("<</W 0>>"));
}

}  // namespace kdn
