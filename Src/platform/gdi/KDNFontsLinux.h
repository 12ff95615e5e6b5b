#pragma once
// Fonts of the Linux platform: a document's font name (a Windows family name) resolves through
// fontconfig to an installed face, the metric-compatible families standing in for the common
// Windows ones (Arial -> Liberation Sans, Times New Roman -> Liberation Serif, Courier New ->
// Liberation Mono, Calibri -> Carlito, Cambria -> Caladea) and DejaVu for everything else that is
// not installed. Faces are opened once with FreeType and kept for the life of the process; their
// metrics and advances are read unscaled, in font units.
#include <cstdint>
#include <string>
#include <vector>

#include "rtl/Types.h"

typedef struct _cairo_font_face cairo_font_face_t;

namespace kdn {

// The metrics of a face in font units, as a word processor reads them: ascent and descent from the
// Windows metrics of the OS/2 table; the line gap as the external leading a Windows device adds
// (the horizontal header's line gap less what the Windows metrics exceed its ascender and descender
// by, never below 0); the underline from the PostScript table; sub- and superscript sizes and
// offsets from the OS/2 table; the caret slope.
struct TKDNFontOutline {
  Integer EmSquare = 2048;
  Integer Ascent = 0;
  Integer Descent = 0;
  Integer LineGap = 0;
  // The room the glyphs reach above and below the baseline (the Windows ascent and descent), which
  // may exceed the line's ascent and descent of a font spaced by its typographic metrics.
  Integer InkAscent = 0;
  Integer InkDescent = 0;
  Integer UnderscoreSize = 0;
  Integer UnderscorePosition = 0;
  Integer SubscriptSizeY = 0;
  Integer SubscriptOffsetY = 0;
  Integer SuperscriptSizeY = 0;
  Integer SuperscriptOffsetY = 0;
  Integer StrikeoutSize = 0;
  Integer StrikeoutPosition = 0;
  Integer SlopeRise = 1;
  Integer SlopeRun = 0;
  Char BreakChar = u' ';
};

// One opened face. Owned by the process-wide face store.
struct TKDNFontFace {
  String Family;      // the family the face belongs to
  std::string File;   // the font file
  Integer Index = 0;  // the face within the file
  bool Bold = false;
  bool Italic = false;
  // The face maps the symbol range U+F020..U+F0FF (a symbol character map).
  bool Symbol = false;
  Integer EmSquare = 2048;
  void *FTFace = nullptr;  // FT_Face
  cairo_font_face_t *CairoFace = nullptr;
  // Its outline metrics, read from the font at the first asking (a face does not change while the
  // store keeps it): measuring asks for them with every font it sets.
  mutable bool OutlineRead = false;
  mutable bool OutlineFound = false;
  mutable TKDNFontOutline Outline;
};

// The kind of face a document says a font is (an RTF font table's \froman, \fswiss, \fmodern).
enum TKDNFontKind : uint8_t { afkAny, afkSerif, afkSans, afkFixed };
// A font of that name that is not installed, and that fontconfig knows nothing of, gets a face of
// that kind when a look-up names the document AOwner (any pointer that stands for one document, its editor): what one
// document says never changes how another's fonts resolve. afkAny forgets what the document said.
void KDNSetFontKind(const void *AOwner, StringView AName, TKDNFontKind AKind);
// Forgets every kind the document AOwner set (a document read again, or gone).
void KDNForgetFontKinds(const void *AOwner);
// The installed family that stands for AName: the metric-compatible family of a common Windows
// name, else AName itself.
String KDNFontAlias(StringView AName);
// The face for a document font name and style; never nullptr while any font is installed. A name
// that is not installed gets the face fontconfig chooses for the name; where that is only
// fontconfig's sans-serif default (the name is unknown to it), a face of the serif or fixed kind
// its document AOwner set for it. Cached per name, style and kind.
TKDNFontFace *KDNResolveFont(StringView AName, bool ABold, bool AItalic, const void *AOwner = nullptr);
// The glyph of a character, 0 when the face has none.
uint32_t KDNFontGlyph(const TKDNFontFace *AFace, char32_t ACode);
// The advance of a glyph in font units, unscaled and unhinted.
Integer KDNFontGlyphAdvance(const TKDNFontFace *AFace, uint32_t AGlyph);
// False when the face has none of the tables (its metrics are then zeros).
bool KDNFontOutlineMetrics(const TKDNFontFace *AFace, TKDNFontOutline &AMetrics);
// A face of the same style that shows ACode, for characters AFace lacks; AFace itself when no
// installed font has the character. Cached per character.
TKDNFontFace *KDNFontFallback(const TKDNFontFace *AFace, char32_t ACode);
// The family of every installed face, as fontconfig lists them (unsorted, with repeats).
std::vector<String> KDNInstalledFamilies();
// How many times the font engine was asked for a glyph, an advance or metrics so far (callers
// that cache measures can show that repeated measuring asks nothing).
uint64_t KDNFontEngineCalls();

}  // namespace kdn
