#pragma once
// The font-subsetting service the PDF engine embeds its TrueType fonts through: one font of a font
// file cut down to the glyphs of the characters a document shows, every glyph keeping its id
// (the engine writes glyph ids as character codes).
#include <string>
#include <string_view>
#include <vector>

#include "rtl/Types.h"

namespace kdn {

// Font AFaceIndex of the font file AFont (a collection, or a single font with index 0) as one
// TrueType font: glyph 0, the glyphs the characters of AKeep map to (through the font's Unicode
// character map, and through its symbol map for a symbol font) and, transitively, the components
// of those keep their outlines; every other glyph is empty and no id moves. The font ends at the
// last glyph kept. The character maps
// list the kept characters only, the naming table the names of the font only; the layout tables
// are left out. Empty when the data is not a TrueType font with outlines or is damaged: the caller
// then embeds the whole font.
std::string KDNCreateFontPackage(std::string_view AFont, Cardinal AFaceIndex, const std::vector<char32_t> &AKeep);

}  // namespace kdn
