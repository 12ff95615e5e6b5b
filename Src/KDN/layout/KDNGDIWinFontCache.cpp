// The font cache of the raster device: advances and metrics of a face as em fractions.
#include <cmath>

#include "gdi/KDNTextShaping.h"
#include "layout/KDNGDIWin.h"
#include "layout/KDNSymbolFonts.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace {

constexpr char32_t kMaxCode = 0x10FFFF;

bool IsHighSurrogate(Char c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(Char c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

TKDNFontCacheData::TGlyph TKDNFontCacheData::Resolve(char32_t ACode, bool AFallback) const {
  TGlyph r;
  r.Known = true;
  TKDNFontFace *face = FFace;
  if (!face) return r;
  char32_t code = ACode;
  if ((code >= 0xF020 && code <= 0xF0FF) || (FMapSymbols && code >= 0x20 && code <= 0xFF)) {
    // A symbol-font code: the face's own glyph when it is a symbol font that has it, else the
    // character it stands for.
    const uint32_t own = face->Symbol ? KDNFontGlyph(face, code) : 0;
    if (own) {
      r.Glyph = own;
      r.Face = face;
      r.Width = static_cast<float>(KDNFontGlyphAdvance(face, own)) / static_cast<float>(face->EmSquare);
      return r;
    }
    if (char32_t u = KDNSymbolCharacter(FFamily, code)) code = u;
  }
  r.Face = face;
  if (code == 0x00AD) {
    // A soft hyphen only marks where a word may break: within a row it takes no room.
    r.Draw = false;
    r.Width = 0;
    return r;
  }
  r.Glyph = KDNFontGlyph(face, code);
  if (code < 0x20 || code == 0x7F) {
    // Controls show nothing but keep the width the face gives them.
    r.Draw = false;
  } else if (!r.Glyph) {
    if (!AFallback) return TGlyph();
    TKDNFontFace *fallback = KDNFontFallback(face, code);
    if (const uint32_t g = fallback ? KDNFontGlyph(fallback, code) : 0) {
      r.Face = fallback;
      r.Glyph = g;
    }
  }
  const Integer em = r.Face->EmSquare > 0 ? r.Face->EmSquare : 2048;
  r.Width = static_cast<float>(KDNFontGlyphAdvance(r.Face, r.Glyph)) / static_cast<float>(em);
  return r;
}

const TKDNFontCacheData::TGlyph &TKDNFontCacheData::Lookup(char32_t ACode) {
  if (ACode > kMaxCode) ACode = 0xFFFD;
  const size_t page = ACode >> 8;
  if (page >= FPages.size()) FPages.resize(page + 1);
  if (!FPages[page]) FPages[page] = std::make_unique<TPage>();
  TGlyph &g = (*FPages[page])[ACode & 0xFF];
  if (!g.Known) {
    g = Resolve(ACode, true);
    g.Known = true;
  }
  return g;
}

void TKDNFontCacheData::AddFont(TKDNCanvasLinux *ADC, Integer, TKDNFontFace *AFontHandle, const String &AFamily) {
  FDC = ADC;
  FFace = AFontHandle;
  FFamily = AFamily;
  FPages.clear();
  FCharWidths.fill(0);
  FTM = TKDNTextmetrics();
  if (!FFace) return;
  FMapSymbols = KDNIsSymbolFontFamily(AFamily) && !FFace->Symbol && !AnsiSameText(FFace->Family, Trim(AFamily));
  TKDNFontOutline m;
  if (!KDNFontOutlineMetrics(FFace, m)) return;
  FEmSquare = m.EmSquare > 0 ? m.EmSquare : 2048;
  const double em = FEmSquare;
  // The face's own advances; a code it lacks (the C1 controls, most often) takes its fallback
  // face's when text first asks for it: a fallback face is a search of the system's fonts.
  FPages.push_back(std::make_unique<TPage>());
  for (char32_t i = 0; i < 256; ++i) {
    TGlyph g = Resolve(i, false);
    if (!g.Known) {
      FCharWidths[i] = -1;
      continue;
    }
    (*FPages[0])[i] = g;
    FCharWidths[i] = g.Width;
  }
  FTM.UnderscoreSize = m.UnderscoreSize / em;
  FTM.UnderscorePosition = m.UnderscorePosition / em;
  FTM.SubscriptSize = m.SubscriptSizeY / em;
  FTM.SubscriptOffset = m.SubscriptOffsetY / em;
  FTM.SuperscriptSize = m.SuperscriptSizeY / em;
  FTM.SuperscriptOffset = m.SuperscriptOffsetY / em;
  FTM.Height = (m.Ascent + m.Descent) / em;
  FTM.LineHeight = (m.Ascent + m.Descent + m.LineGap) / em;
  // The same ascent as every other device measures: the pages break where the PDF's break.
  FTM.Ascent = m.Ascent / em;
  FTM.Descent = m.Descent / em;
  FTM.BreakChar = m.BreakChar;
  if (m.SlopeRise != 0) FTM.ItalicCursorAngle = static_cast<double>(m.SlopeRun) / m.SlopeRise;
  FAscentEm = m.Ascent / em;
  FDescentEm = m.Descent / em;
  FStrikePosEm = m.StrikeoutPosition / em;
  FStrikeSizeEm = m.StrikeoutSize / em;
}

double TKDNFontCacheData::UCCharWidth(char32_t AChar) {
  return Lookup(AChar).Width;
}

double TKDNFontCacheData::CharWidth(double APixelSize, Char AChar) {
  if (AChar < 256) return Width256(AChar) * APixelSize;
  if (IsLowSurrogate(AChar)) return 0;
  return Lookup(AChar).Width * APixelSize;
}

std::vector<TKDNFontCacheData::TShaped> TKDNFontCacheData::Shape(const String &AText, bool ARightToLeft) {
  std::vector<TShaped> out;
  std::vector<char32_t> codes;
  std::vector<size_t> units;
  KDNCodePoints(AText, codes, units);
  auto unshaped = [&](size_t AIndex) {
    const TGlyph &g = Lookup(codes[AIndex]);
    out.push_back({g.Face, g.Glyph, g.Width, 0, codes[AIndex] == u' ', g.Draw && g.Face});
  };
  for (const TKDNBidiRun &r : KDNVisualRuns(codes, ARightToLeft)) {
    bool shape = r.RightToLeft();
    for (size_t i = r.Start; i < r.End && !shape; ++i) shape = KDNComplexScript(codes[i]);
    std::vector<TKDNShapedGlyph> glyphs;
    TKDNFontFace *face = FFace;
    if (shape && face && !FMapSymbols) {
      glyphs = KDNShapeRun(face, codes, r.Start, r.End, r.RightToLeft());
      // A run the face cannot show is shaped in the fallback face of its first missing character.
      for (size_t i = r.Start; i < r.End && glyphs.empty(); ++i)
        if (codes[i] >= 0x20 && KDNFontGlyph(FFace, codes[i]) == 0) {
          face = KDNFontFallback(FFace, codes[i]);
          if (face) glyphs = KDNShapeRun(face, codes, r.Start, r.End, r.RightToLeft());
          break;
        }
    }
    if (glyphs.empty()) {
      // Character by character, right-to-left runs from their end.
      if (r.RightToLeft())
        for (size_t i = r.End; i > r.Start; --i) unshaped(i - 1);
      else
        for (size_t i = r.Start; i < r.End; ++i) unshaped(i);
      continue;
    }
    const double em = face->EmSquare > 0 ? face->EmSquare : 2048;
    for (const TKDNShapedGlyph &g : glyphs) {
      const char32_t code = codes[g.Cluster];
      const bool draw = code >= 0x20 && code != 0x7F && code != 0x00AD;
      out.push_back({face, g.Glyph, g.Advance / em, g.XOffset / em, code == u' ', draw});
    }
  }
  return out;
}

double TKDNFontCacheData::TextWidth(double APixelSize, const String &AText) {
  if (KDNTextNeedsShaping(AText)) {
    double shaped = 0;
    for (const TShaped &g : Shape(AText, false)) shaped += g.Width;
    return shaped * APixelSize;
  }
  double em = 0;
  const size_t n = AText.size();
  for (size_t i = 0; i < n; ++i) {
    const Char c = AText[i];
    if (c < 256) {
      em += Width256(c);
    } else if (IsHighSurrogate(c) && i + 1 < n && IsLowSurrogate(AText[i + 1])) {
      em += Lookup(0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (AText[i + 1] - 0xDC00)).Width;
      ++i;
    } else if (!IsLowSurrogate(c)) {
      em += Lookup(c).Width;
    }
  }
  return em * APixelSize;
}

double TKDNFontCacheData::PlaceGlyphs(double APixelSize, const String &AText, std::vector<TKDNGlyphItem> &AGlyphs,
                                      double &AJustification, bool ARightToLeft) {
  AJustification = 0;
  AGlyphs.clear();
  AGlyphs.reserve(AText.size());
  double sum = 0;
  Int64 prev = 0;
  if (KDNTextNeedsShaping(AText) || ARightToLeft) {
    // In the order shown, each glyph where the rounded running sum put the end of the one before.
    for (const TShaped &g : Shape(AText, ARightToLeft)) {
      sum += g.Width * APixelSize;
      if (FBrkCharExtra > 0 && g.Space) {
        sum += FBrkCharExtra;
        AJustification += FBrkCharExtra;
      }
      if (g.Draw) AGlyphs.push_back({g.Face, g.Glyph, static_cast<double>(prev) + g.XOffset * APixelSize});
      prev = Round(sum);
    }
    return static_cast<double>(prev);
  }
  const size_t n = AText.size();
  for (size_t i = 0; i < n; ++i) {
    char32_t code = AText[i];
    if (IsHighSurrogate(AText[i]) && i + 1 < n && IsLowSurrogate(AText[i + 1])) {
      code = 0x10000 + ((code - 0xD800) << 10) + (AText[i + 1] - 0xDC00);
      ++i;
    } else if (IsLowSurrogate(AText[i])) {
      continue;
    }
    const TGlyph &g = Lookup(code);
    sum += g.Width * APixelSize;
    if (FBrkCharExtra > 0 && code == u' ') {
      sum += FBrkCharExtra;
      AJustification += FBrkCharExtra;
    }
    // Each glyph stands where the rounded running sum put the end of the one before, so a long
    // text ends within half a pixel of its measured width.
    if (g.Draw && g.Face) AGlyphs.push_back({g.Face, g.Glyph, static_cast<double>(prev)});
    prev = Round(sum);
  }
  return static_cast<double>(prev);
}

bool TKDNFontCacheData::TextOut(TKDNCanvasLinux *ADC, double APixelSize, Integer X, Integer Y, const String &AText,
                                double &AWidth, bool ARightToLeft) {
  AWidth = 0;
  if (!ADC) return true;
  std::vector<TKDNGlyphItem> glyphs;
  const double width = PlaceGlyphs(APixelSize, AText, glyphs, AWidth, ARightToLeft);
  const bool strike = ADC->FStrikeOut || ADC->FDoubleStrike;
  ADC->GlyphRun(glyphs, X, Y, APixelSize, width, FAscentEm * APixelSize, FDescentEm * APixelSize,
                strike ? FStrikePosEm * APixelSize : 0, strike ? FStrikeSizeEm * APixelSize : 0);
  return true;
}

// ---- TKDNFontCache ----

TKDNFontCache::~TKDNFontCache() = default;

TKDNFontCacheData *TKDNFontCache::UpdateFont(TKDNCanvasLinux *ADC, Integer APPI, TKDNFontFace *AFontHandle,
                                             const String &AName, const String &AFamily) {
  const String key = FoldCase(AName);
  auto it = FFonts.find(key);
  if (it != FFonts.end()) return it->second.get();
  auto entry = std::make_unique<TKDNFontCacheData>();
  entry->AddFont(ADC, APPI, AFontHandle, AFamily.empty() ? AName : AFamily);
  TKDNFontCacheData *r = entry.get();
  FFonts.emplace(key, std::move(entry));
  return r;
}

}  // namespace kdn
