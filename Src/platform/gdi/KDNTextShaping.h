#pragma once
// The order and the glyphs of text as the platform's text calls show it: mixed right-to-left and
// left-to-right text in the order of the Unicode bidirectional algorithm, and scripts whose
// letters change form (Arabic) shaped. Every device draws and measures through these.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rtl/Types.h"

namespace kdn {

struct TKDNFontFace;

// Whether a character reads correctly without the algorithm or shaping: one glyph a character,
// left to right.
bool KDNUnshapedCharacter(char32_t ACode);
// Whether any character of the text needs the algorithm or shaping.
bool KDNTextNeedsShaping(StringView AText);

// The code points of a text and the first code unit of each (a surrogate pair is one).
void KDNCodePoints(StringView AText, std::vector<char32_t> &ACodes, std::vector<size_t> &AUnits);

// A stretch of code points [Start, End) of one embedding level (odd: right to left).
struct TKDNBidiRun {
  size_t Start = 0, End = 0;
  int Level = 0;
  bool RightToLeft() const { return (Level & 1) != 0; }
};

// The embedding level of each code point of a paragraph whose base direction is right to left
// when ARightToLeft.
std::vector<int> KDNBidiLevels(const std::vector<char32_t> &ACodes, bool ARightToLeft);
// The order in which stretches of the given levels are shown from left to right: indexes into
// ALevels (the highest levels reversed first, down to the lowest odd one).
std::vector<size_t> KDNVisualOrder(const std::vector<int> &ALevels);
// The runs of one level of a text, in the order they are shown from left to right; blanks and
// punctuation (the algorithm's neutrals, separators and terminators) make runs of their own, so
// that each takes the font's width whatever its level.
std::vector<TKDNBidiRun> KDNVisualRuns(const std::vector<char32_t> &ACodes, bool ARightToLeft);

// Whether the character belongs to a script that needs shaping (joined or reordered forms).
bool KDNComplexScript(char32_t ACode);

// A glyph of a shaped run: its advance and offsets in font units, and the first code point of
// the character (cluster) it shows.
struct TKDNShapedGlyph {
  uint32_t Glyph = 0;
  int32_t Advance = 0;
  int32_t XOffset = 0, YOffset = 0;
  uint32_t Cluster = 0;
};

// The glyphs of code points [AStart, AEnd) in the face, in the order they are shown (a right-to-
// left run from its last character to its first); empty when the face lacks any of them or
// cannot be shaped.
std::vector<TKDNShapedGlyph> KDNShapeRun(const TKDNFontFace *AFace, const std::vector<char32_t> &ACodes, size_t AStart,
                                         size_t AEnd, bool ARightToLeft);

}  // namespace kdn
