// The bidirectional algorithm through FriBidi and shaping through HarfBuzz, loaded at the first
// text that needs it.
#include "gdi/KDNTextShaping.h"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <utility>

#include "gdi/KDNFontsLinux.h"
#include "system/KDNLateLibrary.h"

namespace kdn {

namespace {

// HarfBuzz is loaded when the first text needs shaping, not with every process (it brings GLib
// and Graphite with it).
struct THarfBuzz {
  decltype(&hb_blob_create_from_file_or_fail) blob_create_from_file_or_fail;
  decltype(&hb_blob_destroy) blob_destroy;
  decltype(&hb_face_create) face_create;
  decltype(&hb_face_destroy) face_destroy;
  decltype(&hb_font_create) font_create;
  decltype(&hb_font_destroy) font_destroy;
  decltype(&hb_buffer_create) buffer_create;
  decltype(&hb_buffer_destroy) buffer_destroy;
  decltype(&hb_buffer_add_utf32) buffer_add_utf32;
  decltype(&hb_buffer_set_direction) buffer_set_direction;
  decltype(&hb_buffer_guess_segment_properties) buffer_guess_segment_properties;
  decltype(&hb_buffer_get_glyph_infos) buffer_get_glyph_infos;
  decltype(&hb_buffer_get_glyph_positions) buffer_get_glyph_positions;
  decltype(&hb_shape) shape;
  decltype(&hb_unicode_funcs_get_default) unicode_funcs_get_default;
  decltype(&hb_unicode_script) unicode_script;
};

const THarfBuzz &HarfBuzz() {
  static TKDNLateLibrary library("HarfBuzz", {"libharfbuzz.so.0"});
  static const THarfBuzz api = [] {
    THarfBuzz a;
    library.Find(a.blob_create_from_file_or_fail, "hb_blob_create_from_file_or_fail");
    library.Find(a.blob_destroy, "hb_blob_destroy");
    library.Find(a.face_create, "hb_face_create");
    library.Find(a.face_destroy, "hb_face_destroy");
    library.Find(a.font_create, "hb_font_create");
    library.Find(a.font_destroy, "hb_font_destroy");
    library.Find(a.buffer_create, "hb_buffer_create");
    library.Find(a.buffer_destroy, "hb_buffer_destroy");
    library.Find(a.buffer_add_utf32, "hb_buffer_add_utf32");
    library.Find(a.buffer_set_direction, "hb_buffer_set_direction");
    library.Find(a.buffer_guess_segment_properties, "hb_buffer_guess_segment_properties");
    library.Find(a.buffer_get_glyph_infos, "hb_buffer_get_glyph_infos");
    library.Find(a.buffer_get_glyph_positions, "hb_buffer_get_glyph_positions");
    library.Find(a.shape, "hb_shape");
    library.Find(a.unicode_funcs_get_default, "hb_unicode_funcs_get_default");
    library.Find(a.unicode_script, "hb_unicode_script");
    return a;
  }();
  return api;
}

// Scripts that read correctly without shaping: one glyph a character, left to right.
bool SimpleScript(hb_script_t AScript) {
  switch (AScript) {
    case HB_SCRIPT_COMMON:
    case HB_SCRIPT_INHERITED:
    case HB_SCRIPT_UNKNOWN:
    case HB_SCRIPT_LATIN:
    case HB_SCRIPT_GREEK:
    case HB_SCRIPT_CYRILLIC:
    case HB_SCRIPT_ARMENIAN:
    case HB_SCRIPT_GEORGIAN:
    case HB_SCRIPT_HAN:
    case HB_SCRIPT_HIRAGANA:
    case HB_SCRIPT_KATAKANA:
    case HB_SCRIPT_HANGUL:
    case HB_SCRIPT_BOPOMOFO:
      return true;
    default:
      return false;
  }
}

// Ranges whose every character is of a script SimpleScript accepts (or of none yet) and never
// right to left: text made of them alone is drawn without loading the shaping library at all.
constexpr std::pair<char32_t, char32_t> kUnshapedRanges[] = {
    {0x0000, 0x03E1}, {0x03F0, 0x058F},   {0x10A0, 0x11FF},  {0x1C80, 0x1CBF}, {0x1D00, 0x200E}, {0x2010, 0x2029},
    {0x202F, 0x2065}, {0x206A, 0x27FF},   {0x2900, 0x2BFF},  {0x2C60, 0x2C7F}, {0x2D00, 0x2D2F}, {0x2DE0, 0x9FFF},
    {0xA640, 0xA69F}, {0xA700, 0xA7FF},   {0xA960, 0xA97F},  {0xAB30, 0xAB6F}, {0xAC00, 0xFB17}, {0xFE00, 0xFE6F},
    {0xFF00, 0xFFFF}, {0x1D400, 0x1D7FF}, {0x1F000, 0x3FFFF}};

// The shaping font of a face, made once per face for the process.
hb_font_t *ShapingFont(const TKDNFontFace *AFace) {
  struct TCache {
    std::mutex Lock;
    std::map<const TKDNFontFace *, hb_font_t *> Fonts;
    ~TCache() {
      for (auto &f : Fonts)
        if (f.second) HarfBuzz().font_destroy(f.second);
    }
  };
  static TCache store;
  std::lock_guard<std::mutex> guard(store.Lock);
  auto &cache = store.Fonts;
  auto it = cache.find(AFace);
  if (it != cache.end()) return it->second;
  const THarfBuzz &hb = HarfBuzz();
  hb_font_t *font = nullptr;
  if (hb_blob_t *blob = hb.blob_create_from_file_or_fail(AFace->File.c_str())) {
    hb_face_t *face = hb.face_create(blob, static_cast<unsigned>(AFace->Index));
    font = hb.font_create(face);
    hb.face_destroy(face);
    hb.blob_destroy(blob);
  }
  cache[AFace] = font;
  return font;
}

}  // namespace

bool KDNUnshapedCharacter(char32_t ACode) {
  auto it = std::upper_bound(std::begin(kUnshapedRanges), std::end(kUnshapedRanges), ACode,
                             [](char32_t c, const auto &r) { return c < r.first; });
  return it != std::begin(kUnshapedRanges) && ACode <= std::prev(it)->second;
}

bool KDNTextNeedsShaping(StringView AText) {
  // Asked of every text measured and drawn, most of it below U+0400: four code units are passed
  // over at once while none of them reaches it (each 16-bit lane's top six bits clear).
  static_assert(sizeof(Char) == 2);
  constexpr uint64_t kAtOrAbove0400 = 0xFC00FC00FC00FC00ull;
  const size_t n = AText.size();
  size_t i = 0;
  while (i < n) {
    for (uint64_t four; i + 4 <= n; i += 4) {
      std::memcpy(&four, AText.data() + i, sizeof four);
      if (four & kAtOrAbove0400) break;
    }
    for (const size_t stop = std::min(n, i + 4); i < stop; ++i) {
      char32_t c = AText[i];
      if (c < 0x0590) continue;
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && AText[i + 1] >= 0xDC00 && AText[i + 1] < 0xE000)
        c = 0x10000 + ((c - 0xD800) << 10) + (AText[++i] - 0xDC00);
      if (!KDNUnshapedCharacter(c)) return true;
    }
  }
  return false;
}

void KDNCodePoints(StringView AText, std::vector<char32_t> &ACodes, std::vector<size_t> &AUnits) {
  ACodes.clear();
  AUnits.clear();
  for (size_t i = 0; i < AText.size(); ++i) {
    char32_t c = AText[i];
    AUnits.push_back(i);
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 && AText[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (AText[i + 1] - 0xDC00);
      ++i;
    }
    ACodes.push_back(c);
  }
}

std::vector<int> KDNBidiLevels(const std::vector<char32_t> &ACodes, bool ARightToLeft) {
  const auto n = static_cast<FriBidiStrIndex>(ACodes.size());
  std::vector<int> result(ACodes.size(), ARightToLeft ? 1 : 0);
  if (n == 0) return result;
  std::vector<FriBidiCharType> types(ACodes.size());
  std::vector<FriBidiBracketType> brackets(ACodes.size());
  std::vector<FriBidiLevel> levels(ACodes.size());
  std::vector<FriBidiChar> chars(ACodes.begin(), ACodes.end());
  fribidi_get_bidi_types(chars.data(), n, types.data());
  fribidi_get_bracket_types(chars.data(), n, types.data(), brackets.data());
  FriBidiParType base = ARightToLeft ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
  if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base, levels.data())) return result;
  // Blanks at the end of the text take the paragraph's level, as at the end of a line.
  for (size_t i = ACodes.size(); i > 0; --i) {
    const FriBidiCharType t = types[i - 1];
    if (t != FRIBIDI_TYPE_WS && t != FRIBIDI_TYPE_BN && t != FRIBIDI_TYPE_S) break;
    levels[i - 1] = ARightToLeft ? 1 : 0;
  }
  for (size_t i = 0; i < ACodes.size(); ++i) result[i] = levels[i];
  return result;
}

std::vector<size_t> KDNVisualOrder(const std::vector<int> &ALevels) {
  std::vector<size_t> order(ALevels.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  int highest = 0, lowestOdd = 255;
  for (int l : ALevels) {
    highest = std::max(highest, l);
    if (l & 1) lowestOdd = std::min(lowestOdd, l);
  }
  for (int level = highest; level >= lowestOdd && level > 0; --level)
    for (size_t i = 0; i < order.size();) {
      if (ALevels[order[i]] < level) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < order.size() && ALevels[order[j]] >= level) ++j;
      std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i), order.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
  return order;
}

std::vector<TKDNBidiRun> KDNVisualRuns(const std::vector<char32_t> &ACodes, bool ARightToLeft) {
  const std::vector<int> levels = KDNBidiLevels(ACodes, ARightToLeft);
  // Blanks and punctuation stand apart from the words: a run of words is shaped in the face of its
  // first character that the font lacks, and a blank or a full stop beside it would take that
  // face's width too, but only where the algorithm gives it the words' level, which depends on the
  // base direction and the neighbours (a number beside a right-to-left word, the end of the text):
  // a text measured in one direction and drawn in the other would not fill its room. Apart, each
  // takes the font's own width wherever it stands. Blanks stand apart from punctuation as well (a
  // comma the font lacks is shaped in another face).
  const auto apart = [&](size_t AIndex) {
    const FriBidiCharType t = fribidi_get_bidi_type(ACodes[AIndex]);
    return t == FRIBIDI_TYPE_WS ? 2 : FRIBIDI_IS_NEUTRAL(t) || FRIBIDI_IS_NUMBER_SEPARATOR_OR_TERMINATOR(t) ? 1 : 0;
  };
  std::vector<TKDNBidiRun> runs;
  for (size_t i = 0; i < ACodes.size();) {
    size_t j = i;
    while (j < ACodes.size() && levels[j] == levels[i] && apart(j) == apart(i)) ++j;
    runs.push_back({i, j, levels[i]});
    i = j;
  }
  std::vector<int> runLevels;
  for (const TKDNBidiRun &r : runs) runLevels.push_back(r.Level);
  std::vector<TKDNBidiRun> visual;
  for (size_t k : KDNVisualOrder(runLevels)) visual.push_back(runs[k]);
  return visual;
}

bool KDNComplexScript(char32_t ACode) {
  if (KDNUnshapedCharacter(ACode)) return false;
  const THarfBuzz &hb = HarfBuzz();
  return !SimpleScript(hb.unicode_script(hb.unicode_funcs_get_default(), ACode));
}

std::vector<TKDNShapedGlyph> KDNShapeRun(const TKDNFontFace *AFace, const std::vector<char32_t> &ACodes, size_t AStart,
                                         size_t AEnd, bool ARightToLeft) {
  std::vector<TKDNShapedGlyph> glyphs;
  hb_font_t *font = AFace ? ShapingFont(AFace) : nullptr;
  if (!font || AEnd <= AStart) return glyphs;
  const THarfBuzz &hb = HarfBuzz();
  hb_buffer_t *buf = hb.buffer_create();
  hb.buffer_add_utf32(buf, reinterpret_cast<const uint32_t *>(ACodes.data()), static_cast<int>(ACodes.size()),
                      static_cast<unsigned>(AStart), static_cast<int>(AEnd - AStart));
  hb.buffer_set_direction(buf, ARightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb.buffer_guess_segment_properties(buf);
  hb.shape(font, buf, nullptr, 0);
  unsigned n = 0;
  hb_glyph_info_t *info = hb.buffer_get_glyph_infos(buf, &n);
  hb_glyph_position_t *pos = hb.buffer_get_glyph_positions(buf, nullptr);
  for (unsigned i = 0; i < n; ++i) {
    // A character the face lacks: the caller tries the fallback face instead.
    if (info[i].codepoint == 0 && ACodes[info[i].cluster] >= 0x20) {
      glyphs.clear();
      break;
    }
    glyphs.push_back({info[i].codepoint, pos[i].x_advance, pos[i].x_offset, pos[i].y_offset, info[i].cluster});
  }
  hb.buffer_destroy(buf);
  return glyphs;
}

}  // namespace kdn
