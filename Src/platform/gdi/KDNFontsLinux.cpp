#include "gdi/KDNFontsLinux.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "gdi/KDNFontCache.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

uint64_t GEngineCalls = 0;

FT_Library Library() {
  static FT_Library library = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return library;
}

// Every opened face, by file and index; kept until the process ends (cairo faces refer to them).
struct TFaceStore {
  std::map<std::pair<std::string, int>, std::unique_ptr<TKDNFontFace>> ByFile;
  // By folded name, style and the kind the name's document gave it.
  std::map<std::tuple<String, bool, bool, TKDNFontKind>, TKDNFontFace *> ByName;
  std::unordered_map<uint64_t, TKDNFontFace *> Fallbacks;
  std::map<std::pair<const void *, String>, TKDNFontKind> Kinds;  // by document and folded name
};

TFaceStore &Store() {
  static TFaceStore store;
  return store;
}

TKDNFontFace *OpenFace(const std::string &AFile, int AIndex, bool ABold, bool AItalic) {
  auto key = std::make_pair(AFile, AIndex);
  auto &byFile = Store().ByFile;
  if (auto it = byFile.find(key); it != byFile.end()) return it->second.get();
  FT_Library lib = Library();
  if (!lib) return nullptr;
  FT_Face ft = nullptr;
  if (FT_New_Face(lib, AFile.c_str(), AIndex, &ft) != 0) return nullptr;
  auto face = std::make_unique<TKDNFontFace>();
  face->File = AFile;
  face->Index = AIndex;
  face->Family = UTF8ToString(ft->family_name ? ft->family_name : "");
  face->Bold = (ft->style_flags & FT_STYLE_FLAG_BOLD) != 0 || ABold;
  face->Italic = (ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0 || AItalic;
  face->EmSquare = ft->units_per_EM > 0 ? ft->units_per_EM : 2048;
  for (int i = 0; i < ft->num_charmaps; ++i)
    if (ft->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL) face->Symbol = true;
  face->FTFace = ft;
  face->CairoFace = cairo_ft_font_face_create_for_ft_face(ft, FT_LOAD_NO_HINTING);
  TKDNFontFace *r = face.get();
  byFile.emplace(key, std::move(face));
  return r;
}

// fontconfig's best scalable face for APattern, which it takes over.
TKDNFontAnswer AskFontconfig(FcPattern *APattern) {
  FcPatternAddBool(APattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, APattern, FcMatchPattern);
  FcDefaultSubstitute(APattern);
  FcResult result;
  FcPattern *match = FcFontMatch(nullptr, APattern, &result);
  FcPatternDestroy(APattern);
  TKDNFontAnswer answer;
  if (match) {
    FcChar8 *file = nullptr, *found = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
      answer.Found = true;
      answer.File = reinterpret_cast<const char *>(file);
      FcPatternGetInteger(match, FC_INDEX, 0, &answer.Index);
      if (FcPatternGetString(match, FC_FAMILY, 0, &found) == FcResultMatch && found)
        answer.Family = reinterpret_cast<const char *>(found);
    }
    FcPatternDestroy(match);
  }
  return answer;
}

// fontconfig's answer for a family and style; false when fontconfig cannot start.
bool AskFamily(const std::string &AFamily, bool ABold, bool AItalic, TKDNFontAnswer &AAnswer) {
  if (!FcInit()) return false;
  FcPattern *pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(AFamily.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, ABold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, AItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  AAnswer = AskFontconfig(pattern);
  return true;
}

// fontconfig's answer for a face that has a character (its family is not kept); false when
// fontconfig cannot start.
bool AskFallback(char32_t ACode, TKDNFontAnswer &AAnswer) {
  if (!FcInit()) return false;
  FcPattern *pattern = FcPatternCreate();
  FcCharSet *chars = FcCharSetCreate();
  FcCharSetAddChar(chars, ACode);
  FcPatternAddCharSet(pattern, FC_CHARSET, chars);
  FcCharSetDestroy(chars);
  AAnswer = AskFontconfig(pattern);
  AAnswer.Family.clear();
  return true;
}

// The best installed match for a family and style; with AExact only a face of that family. The
// answer comes from the font cache when an earlier process asked the same.
TKDNFontFace *MatchFamily(const String &AFamily, bool ABold, bool AItalic, bool AExact) {
  const std::string family = StringToUTF8(AFamily);
  auto accepted = [&](const TKDNFontAnswer &A) {
    return A.Found && (!AExact || (!A.Family.empty() && AnsiSameText(UTF8ToString(A.Family), AFamily)));
  };
  if (const TKDNFontAnswer *cached = KDNFontCacheFamily(family, ABold, AItalic)) {
    if (!accepted(*cached)) return nullptr;
    if (TKDNFontFace *face = OpenFace(cached->File, cached->Index, ABold, AItalic)) return face;
    // The face went away while the folders stayed as recorded: trust none of the cache.
    KDNFontCacheDrop();
  }
  TKDNFontAnswer answer;
  if (!AskFamily(family, ABold, AItalic, answer)) return nullptr;
  KDNFontCacheKeepFamily(family, ABold, AItalic, answer);
  return accepted(answer) ? OpenFace(answer.File, answer.Index, ABold, AItalic) : nullptr;
}

// The face fontconfig finds for a character (cached as MatchFamily's), whether or not it has it.
TKDNFontFace *MatchCharacter(char32_t ACode) {
  TKDNFontAnswer answer;
  if (KDNFontCacheFallback(ACode, answer)) {
    if (!answer.Found) return nullptr;
    if (TKDNFontFace *face = OpenFace(answer.File, answer.Index, false, false)) return face;
    KDNFontCacheDrop();
  }
  if (!AskFallback(ACode, answer)) return nullptr;
  KDNFontCacheKeepFallback(ACode, answer);
  return answer.Found ? OpenFace(answer.File, answer.Index, false, false) : nullptr;
}

}  // namespace

String KDNFontAlias(StringView AName) {
  static const struct {
    const char16_t *Name, *Alias;
  } aliases[] = {
      {u"Arial", u"Liberation Sans"},
      {u"Helvetica", u"Liberation Sans"},
      {u"Times New Roman", u"Liberation Serif"},
      {u"Times", u"Liberation Serif"},
      {u"Courier New", u"Liberation Mono"},
      {u"Courier", u"Liberation Mono"},
      {u"Calibri", u"Carlito"},
      {u"Cambria", u"Caladea"},
  };
  const String name = Trim(AName);
  for (const auto &a : aliases)
    if (SameText(name, a.Name)) return a.Alias;
  return name;
}

namespace {
// No installed family has a name near this long: a longer name from a file is known by its first
// characters, so that resolving it (for each run that uses it) costs the same however long it is.
constexpr size_t kLongestFamily = 255;
StringView FamilyPart(StringView AName) {
  return AName.substr(0, kLongestFamily + 1);
}
}  // namespace

void KDNSetFontKind(const void *AOwner, StringView AName, TKDNFontKind AKind) {
  const String name = FoldCase(Trim(FamilyPart(AName)));
  if (!AOwner || name.empty()) return;
  auto &kinds = Store().Kinds;
  if (AKind == afkAny)
    kinds.erase(std::make_pair(AOwner, name));
  else
    kinds[std::make_pair(AOwner, name)] = AKind;
}

void KDNForgetFontKinds(const void *AOwner) {
  auto &kinds = Store().Kinds;
  for (auto it = kinds.lower_bound(std::make_pair(AOwner, String())); it != kinds.end() && it->first.first == AOwner;)
    it = kinds.erase(it);
}

TKDNFontFace *KDNResolveFont(StringView AWholeName, bool ABold, bool AItalic, const void *AOwner) {
  TFaceStore &store = Store();
  const StringView AName = FamilyPart(AWholeName);
  const String folded = FoldCase(Trim(AName));
  TKDNFontKind kind = afkAny;
  if (AOwner)
    if (auto it = store.Kinds.find(std::make_pair(AOwner, folded)); it != store.Kinds.end()) kind = it->second;
  auto key = std::make_tuple(folded, ABold, AItalic, kind);
  auto &byName = store.ByName;
  if (auto it = byName.find(key); it != byName.end()) return it->second;
  const String family = KDNFontAlias(AName);
  TKDNFontFace *face = family.empty() ? nullptr : MatchFamily(family, ABold, AItalic, true);
  // A font that is not installed: the face fontconfig puts in for the name (it knows the kind of
  // many common names, and it is what other programs of the system show). Where that is only the
  // sans-serif default it gives a name it knows nothing of, a serif or fixed-pitch kind the
  // document says the font is decides; failing all, DejaVu Sans.
  if (!face && !family.empty()) {
    TKDNFontFace *named = MatchFamily(family, ABold, AItalic, false);
    const bool kindDecides = kind == afkSerif || kind == afkFixed;
    if (named && (!kindDecides || named != MatchFamily(u"sans-serif", ABold, AItalic, false))) face = named;
  }
  if (!face && kind == afkSerif) {
    // The face a word processor puts in: Times New Roman's, else any serif one.
    face = MatchFamily(u"Liberation Serif", ABold, AItalic, true);
    if (!face) face = MatchFamily(u"serif", ABold, AItalic, false);
  } else if (!face && kind == afkFixed) {
    face = MatchFamily(u"Liberation Mono", ABold, AItalic, true);
    if (!face) face = MatchFamily(u"monospace", ABold, AItalic, false);
  }
  if (!face) face = MatchFamily(u"DejaVu Sans", ABold, AItalic, true);
  if (!face) face = MatchFamily(u"sans-serif", ABold, AItalic, false);
  byName.emplace(key, face);
  return face;
}

std::vector<String> KDNInstalledFamilies() {
  std::vector<String> names;
  if (const std::vector<std::string> *cached = KDNFontCacheListing()) {
    for (const std::string &family : *cached) names.push_back(UTF8ToString(family));
    return names;
  }
  if (!FcInit()) return names;
  std::vector<std::string> families;
  FcPattern *pattern = FcPatternCreate();
  FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  if (FcFontSet *fonts = FcFontList(nullptr, pattern, objects)) {
    for (int i = 0; i < fonts->nfont; ++i) {
      FcChar8 *family = nullptr;
      if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family)
        families.emplace_back(reinterpret_cast<const char *>(family));
    }
    FcFontSetDestroy(fonts);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  KDNFontCacheKeepListing(families);
  for (const std::string &family : families) names.push_back(UTF8ToString(family));
  return names;
}

uint64_t KDNFontEngineCalls() {
  return GEngineCalls;
}

uint32_t KDNFontGlyph(const TKDNFontFace *AFace, char32_t ACode) {
  if (!AFace || !AFace->FTFace) return 0;
  ++GEngineCalls;
  auto ft = static_cast<FT_Face>(AFace->FTFace);
  if (AFace->Symbol) {
    // A symbol character map holds the codes at U+F000 and up; plain codes reach them too.
    for (int i = 0; i < ft->num_charmaps; ++i)
      if (ft->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL) {
        FT_CharMap saved = ft->charmap;
        FT_Set_Charmap(ft, ft->charmaps[i]);
        FT_UInt g = FT_Get_Char_Index(ft, ACode);
        if (!g && ACode < 0x100) g = FT_Get_Char_Index(ft, 0xF000 + ACode);
        if (saved) FT_Set_Charmap(ft, saved);
        if (g) return g;
      }
  }
  return FT_Get_Char_Index(ft, ACode);
}

Integer KDNFontGlyphAdvance(const TKDNFontFace *AFace, uint32_t AGlyph) {
  if (!AFace || !AFace->FTFace) return 0;
  ++GEngineCalls;
  FT_Fixed advance = 0;
  if (FT_Get_Advance(static_cast<FT_Face>(AFace->FTFace), AGlyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING, &advance) != 0)
    return 0;
  return static_cast<Integer>(advance);
}

namespace {

bool ReadOutlineMetrics(const TKDNFontFace *AFace, TKDNFontOutline &AMetrics) {
  AMetrics = TKDNFontOutline();
  if (!AFace || !AFace->FTFace) return false;
  ++GEngineCalls;
  auto ft = static_cast<FT_Face>(AFace->FTFace);
  AMetrics.EmSquare = AFace->EmSquare;
  auto *os2 = static_cast<TT_OS2 *>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
  auto *hhea = static_cast<TT_HoriHeader *>(FT_Get_Sfnt_Table(ft, FT_SFNT_HHEA));
  auto *post = static_cast<TT_Postscript *>(FT_Get_Sfnt_Table(ft, FT_SFNT_POST));
  if (os2 && os2->version != 0xFFFF) {
    AMetrics.Ascent = os2->usWinAscent;
    AMetrics.Descent = os2->usWinDescent;
    AMetrics.SubscriptSizeY = os2->ySubscriptYSize;
    AMetrics.SubscriptOffsetY = os2->ySubscriptYOffset;
    AMetrics.SuperscriptSizeY = os2->ySuperscriptYSize;
    AMetrics.SuperscriptOffsetY = os2->ySuperscriptYOffset;
    AMetrics.StrikeoutSize = os2->yStrikeoutSize;
    AMetrics.StrikeoutPosition = os2->yStrikeoutPosition;
  } else {
    AMetrics.Ascent = ft->ascender;
    AMetrics.Descent = -ft->descender;
  }
  if (hhea) {
    // The leading a Windows device adds between lines: what the line gap holds beyond the room the
    // Windows ascent and descent already take over the typographic ones (none for most body fonts).
    AMetrics.LineGap = hhea->Line_Gap;
    if (os2 && os2->version != 0xFFFF)
      AMetrics.LineGap = std::max<Integer>(
          0, hhea->Line_Gap - ((os2->usWinAscent + os2->usWinDescent) - (hhea->Ascender - hhea->Descender)));
    AMetrics.SlopeRise = hhea->caret_Slope_Rise;
    AMetrics.SlopeRun = hhea->caret_Slope_Run;
  } else {
    AMetrics.LineGap = std::max<Integer>(0, ft->height - (ft->ascender - ft->descender));
  }
  // A font that asks for its typographic metrics (the OS/2 table's "use typo metrics" flag) is
  // spaced by them: its Windows ascent and descent only bound its glyphs' ink. The stand-in for the
  // common serif body font sets it, and its typographic line matches the original's line height.
  AMetrics.InkAscent = AMetrics.Ascent;
  AMetrics.InkDescent = AMetrics.Descent;
  constexpr unsigned kUseTypoMetrics = 1u << 7;
  if (os2 && os2->version != 0xFFFF && os2->version >= 4 && (os2->fsSelection & kUseTypoMetrics) &&
      os2->sTypoAscender - os2->sTypoDescender > 0) {
    AMetrics.Ascent = os2->sTypoAscender;
    AMetrics.Descent = -os2->sTypoDescender;
    AMetrics.LineGap = std::max<Integer>(0, os2->sTypoLineGap);
  }
  if (post) {
    AMetrics.UnderscoreSize = static_cast<Integer>(post->underlineThickness);
    AMetrics.UnderscorePosition = static_cast<Integer>(post->underlinePosition);
  } else {
    AMetrics.UnderscoreSize = ft->underline_thickness;
    AMetrics.UnderscorePosition = ft->underline_position;
  }
  AMetrics.BreakChar = u' ';
  return true;
}

}  // namespace

bool KDNFontOutlineMetrics(const TKDNFontFace *AFace, TKDNFontOutline &AMetrics) {
  if (!AFace || !AFace->FTFace) {
    AMetrics = TKDNFontOutline();
    return false;
  }
  if (!AFace->OutlineRead) {
    AFace->OutlineFound = ReadOutlineMetrics(AFace, AFace->Outline);
    AFace->OutlineRead = true;
  }
  AMetrics = AFace->Outline;
  return AFace->OutlineFound;
}

TKDNFontFace *KDNFontFallback(const TKDNFontFace *AFace, char32_t ACode) {
  if (!AFace) return nullptr;
  const uint64_t key = (static_cast<uint64_t>(ACode) << 2) | (AFace->Bold ? 1u : 0u) | (AFace->Italic ? 2u : 0u);
  auto &fallbacks = Store().Fallbacks;
  if (auto it = fallbacks.find(key); it != fallbacks.end()) return it->second;
  TKDNFontFace *found = nullptr;
  // DejaVu first, so that the usual symbols look alike everywhere; then whatever fontconfig has.
  for (StringView family : {StringView(u"DejaVu Sans"), StringView(u"DejaVu Serif")}) {
    TKDNFontFace *f = KDNResolveFont(family, AFace->Bold, AFace->Italic);
    if (f && KDNFontGlyph(f, ACode)) {
      found = f;
      break;
    }
  }
  if (!found) {
    TKDNFontFace *f = MatchCharacter(ACode);
    if (f && KDNFontGlyph(f, ACode)) found = f;
  }
  if (!found) found = const_cast<TKDNFontFace *>(AFace);
  fallbacks.emplace(key, found);
  return found;
}

}  // namespace kdn
