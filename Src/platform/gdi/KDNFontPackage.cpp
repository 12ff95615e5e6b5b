// The font-subsetting service: reads the table directory of one face, follows the kept
// characters through the character map to their glyphs and the glyphs' components, and writes a
// new font of the tables a PDF reader draws with. Every read is bounded by the data it reads
// from; anything out of place gives up with an empty result instead of guessing.
#include "gdi/KDNFontPackage.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "foundation/KDNByteOrder.h"

namespace kdn {

namespace {

constexpr uint32_t Tag(const char (&s)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 8 | static_cast<uint32_t>(static_cast<uint8_t>(s[3]));
}

// Deeper nesting than this is taken for damage: real fonts nest composites a few levels at most.
constexpr int kMaxComponentDepth = 32;

// A bounded view of bytes; reads outside it give 0, and callers check Has before they rely on one.
struct TView {
  const uint8_t *P = nullptr;
  size_t N = 0;

  bool Has(size_t AOffset, size_t ALength) const { return AOffset <= N && ALength <= N - AOffset; }
  uint16_t U16(size_t AOffset) const {
    return Has(AOffset, 2) ? static_cast<uint16_t>(P[AOffset] << 8 | P[AOffset + 1]) : 0;
  }
  uint32_t U32(size_t AOffset) const {
    return Has(AOffset, 4) ? static_cast<uint32_t>(U16(AOffset)) << 16 | U16(AOffset + 2) : 0;
  }
  TView Sub(size_t AOffset, size_t ALength) const {
    return Has(AOffset, ALength) ? TView{P + AOffset, ALength} : TView{};
  }
  // From AOffset to the end.
  TView Rest(size_t AOffset) const { return AOffset <= N ? TView{P + AOffset, N - AOffset} : TView{}; }
};

// The three words a reader's binary search over ACount entries of AUnit bytes starts from: the
// largest power of two not above the count, times the unit; its logarithm; the rest, in bytes.
void PutSearchRange(std::string &S, size_t ACount, size_t AUnit) {
  size_t power = 1, log = 0;
  while (power * 2 <= ACount) power *= 2, ++log;
  Append16BE(S, static_cast<uint32_t>(power * AUnit));
  Append16BE(S, static_cast<uint32_t>(log));
  Append16BE(S, static_cast<uint32_t>((ACount - power) * AUnit));
}

void Set16(std::string &S, size_t AOffset, uint32_t v) {
  S[AOffset] = static_cast<char>(v >> 8 & 255);
  S[AOffset + 1] = static_cast<char>(v & 255);
}

void Set32(std::string &S, size_t AOffset, uint32_t v) {
  Set16(S, AOffset, v >> 16);
  Set16(S, AOffset + 2, v & 0xFFFF);
}

void PadTo4(std::string &S) {
  while (S.size() % 4) S += '\0';
}

// The sum of the big-endian words, a last partial word padded with zeros. Every table and the
// whole font are summed, so the whole words go without a bound check each.
uint32_t CheckSum(const std::string &S) {
  const auto *p = reinterpret_cast<const uint8_t *>(S.data());
  const size_t whole = S.size() / 4 * 4;
  uint32_t sum = 0;
  for (size_t i = 0; i < whole; i += 4)
    sum += static_cast<uint32_t>(p[i]) << 24 | static_cast<uint32_t>(p[i + 1]) << 16 |
           static_cast<uint32_t>(p[i + 2]) << 8 | p[i + 3];
  uint32_t last = 0;
  for (size_t i = whole; i < S.size(); ++i) last |= static_cast<uint32_t>(p[i]) << (24 - 8 * (i - whole));
  return sum + last;
}

struct TTable {
  uint32_t Tag;
  TView Data;
};

// The tables of face AFace; false when the directory is damaged or the face is not TrueType.
bool ReadDirectory(TView AFile, Cardinal AFace, std::vector<TTable> &ATables) {
  size_t at = 0;
  if (!AFile.Has(0, 12)) return false;
  if (AFile.U32(0) == Tag("ttcf")) {
    uint32_t count = AFile.U32(8);
    if (AFace >= count || !AFile.Has(12 + static_cast<size_t>(AFace) * 4, 4)) return false;
    at = AFile.U32(12 + static_cast<size_t>(AFace) * 4);
  } else if (AFace != 0) {
    return false;
  }
  if (!AFile.Has(at, 12)) return false;
  uint32_t version = AFile.U32(at);
  if (version != 0x00010000 && version != Tag("true")) return false;
  size_t count = AFile.U16(at + 4);
  if (!AFile.Has(at + 12, count * 16)) return false;
  for (size_t i = 0; i < count; ++i) {
    size_t rec = at + 12 + i * 16;
    uint32_t offset = AFile.U32(rec + 8), length = AFile.U32(rec + 12);
    if (!AFile.Has(offset, length)) return false;
    ATables.push_back({AFile.U32(rec), AFile.Sub(offset, length)});
  }
  return true;
}

const TTable *FindTable(const std::vector<TTable> &ATables, uint32_t ATag) {
  for (const TTable &t : ATables)
    if (t.Tag == ATag) return &t;
  return nullptr;
}

// One subtable of the character map, with its format (4 or 12).
struct TCharMap {
  uint16_t Format = 0;
  TView Data;

  explicit operator bool() const { return Format != 0; }

  // The glyph of a character, 0 when it has none (or the map points outside itself).
  uint32_t Glyph(char32_t c) const {
    if (Format == 4) {
      if (c > 0xFFFF) return 0;
      size_t segX2 = Data.U16(6) & ~1u;
      size_t ends = 14, starts = 16 + segX2, deltas = starts + segX2, ranges = deltas + segX2;
      size_t lo = 0, hi = segX2 / 2;
      while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (Data.U16(ends + mid * 2) < c)
          lo = mid + 1;
        else
          hi = mid;
      }
      if (lo == segX2 / 2) return 0;
      uint32_t start = Data.U16(starts + lo * 2), delta = Data.U16(deltas + lo * 2);
      uint32_t range = Data.U16(ranges + lo * 2);
      if (c < start) return 0;
      if (range == 0) return (c + delta) & 0xFFFF;
      size_t at = ranges + lo * 2 + range + (c - start) * 2;
      if (!Data.Has(at, 2)) return 0;
      uint32_t g = Data.U16(at);
      return g ? (g + delta) & 0xFFFF : 0;
    }
    if (Format == 12) {
      size_t lo = 0, hi = Data.U32(12);
      while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (Data.U32(16 + mid * 12 + 4) < c)
          lo = mid + 1;
        else
          hi = mid;
      }
      if (lo == Data.U32(12)) return 0;
      size_t group = 16 + lo * 12;
      uint32_t start = Data.U32(group);
      return c >= start ? Data.U32(group + 8) + (c - start) : 0;
    }
    return 0;
  }
};

// A subtable when its format is one of those read here and its arrays lie inside the table.
TCharMap CharMapAt(TView ACmap, size_t AOffset) {
  TView rest = ACmap.Rest(AOffset);
  uint16_t format = rest.U16(0);
  if (format == 4 && rest.Has(0, 14)) {
    // The length field of a large format 4 subtable is known to be wrong in fonts; its arrays are
    // bounded by the table instead.
    size_t segX2 = rest.U16(6);
    if (segX2 % 2 == 0 && rest.Has(0, 16 + segX2 * 4)) return {4, rest};
  } else if (format == 12 && rest.Has(0, 16)) {
    size_t length = std::min<size_t>(rest.U32(4), rest.N);
    TView data = rest.Sub(0, length);
    if (data.Has(16, static_cast<size_t>(data.U32(12)) * 12)) return {12, data};
  }
  return {};
}

// The Unicode and the symbol subtables of a character map (either may be absent).
void FindCharMaps(TView ACmap, TCharMap &AUnicode, TCharMap &ASymbol) {
  size_t count = ACmap.U16(2);
  int best = 0;
  for (size_t i = 0; i < count && ACmap.Has(4 + i * 8, 8); ++i) {
    size_t rec = 4 + i * 8;
    uint16_t platform = ACmap.U16(rec), encoding = ACmap.U16(rec + 2);
    TCharMap map = CharMapAt(ACmap, ACmap.U32(rec + 4));
    if (!map) continue;
    int rank = 0;
    if (platform == 3 && encoding == 0 && map.Format == 4)
      ASymbol = map;
    else if (platform == 3 && encoding == 10)
      rank = 6;
    else if (platform == 0 && map.Format == 12)
      rank = 5;
    else if (platform == 3 && encoding == 1)
      rank = 4;
    else if (platform == 0 && encoding == 3)
      rank = 3;
    else if (platform == 0 && encoding < 3)
      rank = 2;
    if (rank > best) {
      best = rank;
      AUnicode = map;
    }
  }
}

// The glyph data: offsets of every glyph (one more than the glyphs) into the glyph table.
struct TGlyphs {
  TView Glyf;
  std::vector<uint32_t> Loca;

  size_t Count() const { return Loca.size() - 1; }
  TView Glyph(size_t g) const { return Glyf.Sub(Loca[g], Loca[g + 1] - Loca[g]); }
};

// False when the offsets run backwards or outside the glyph table.
bool ReadLoca(TView ALoca, TView AGlyf, size_t ACount, bool ALong, TGlyphs &AGlyphs) {
  if (!ALoca.Has(0, (ACount + 1) * (ALong ? 4 : 2))) return false;
  AGlyphs.Glyf = AGlyf;
  AGlyphs.Loca.resize(ACount + 1);
  const uint8_t *p = ALoca.P;  // every offset lies inside, as checked above
  for (size_t g = 0; g <= ACount; ++g) {
    const uint8_t *e = ALong ? p + g * 4 : p + g * 2;
    uint32_t at = ALong ? static_cast<uint32_t>(e[0]) << 24 | static_cast<uint32_t>(e[1]) << 16 |
                              static_cast<uint32_t>(e[2]) << 8 | e[3]
                        : (static_cast<uint32_t>(e[0]) << 8 | e[1]) * 2;
    if ((g > 0 && at < AGlyphs.Loca[g - 1]) || at > AGlyf.N) return false;
    AGlyphs.Loca[g] = at;
  }
  return true;
}

// The component glyphs of a glyph's data; false when the data is cut short or names a glyph the
// font does not have.
bool Components(TView AGlyph, size_t AGlyphCount, std::vector<uint16_t> &AComponents) {
  AComponents.clear();
  if (AGlyph.N == 0) return true;
  if (!AGlyph.Has(0, 10)) return false;
  auto contours = static_cast<int16_t>(AGlyph.U16(0));
  size_t at = 10;
  if (contours >= 0) {
    size_t ends = static_cast<size_t>(contours) * 2;
    if (!AGlyph.Has(at, ends + 2)) return false;
    size_t points = contours ? static_cast<size_t>(AGlyph.U16(at + ends - 2)) + 1 : 0;
    at += ends;
    size_t instructions = AGlyph.U16(at);
    at += 2;
    if (!AGlyph.Has(at, instructions)) return false;
    at += instructions;
    size_t xBytes = 0, yBytes = 0;
    for (size_t n = 0; n < points;) {
      if (!AGlyph.Has(at, 1)) return false;
      uint8_t flag = AGlyph.P[at++];
      size_t repeat = 1;
      if (flag & 8) {
        if (!AGlyph.Has(at, 1)) return false;
        repeat += AGlyph.P[at++];
      }
      xBytes += repeat * ((flag & 2) ? 1 : (flag & 16) ? 0 : 2);
      yBytes += repeat * ((flag & 4) ? 1 : (flag & 32) ? 0 : 2);
      n += repeat;
    }
    return AGlyph.Has(at, xBytes + yBytes);
  }
  for (;;) {
    if (!AGlyph.Has(at, 4)) return false;
    uint16_t flags = AGlyph.U16(at), glyph = AGlyph.U16(at + 2);
    if (glyph >= AGlyphCount) return false;
    AComponents.push_back(glyph);
    at += 4 + ((flags & 0x0001) ? 4 : 2);
    if (flags & 0x0008)
      at += 2;
    else if (flags & 0x0040)
      at += 4;
    else if (flags & 0x0080)
      at += 8;
    if (!AGlyph.Has(at, 0)) return false;
    if (!(flags & 0x0020)) {
      if (!(flags & 0x0100)) return true;
      return AGlyph.Has(at, 2) && AGlyph.Has(at + 2, AGlyph.U16(at));
    }
  }
}

enum TMark : uint8_t { gmNone, gmVisiting, gmKept };

// Keeps a glyph and its components; false on damage, on a composite that contains itself and on
// nesting deeper than any font needs.
bool KeepGlyph(const TGlyphs &AGlyphs, size_t AGlyph, int ADepth, std::vector<TMark> &AMarks) {
  if (AMarks[AGlyph] == gmKept) return true;
  if (AMarks[AGlyph] == gmVisiting || ADepth > kMaxComponentDepth) return false;
  AMarks[AGlyph] = gmVisiting;
  std::vector<uint16_t> components;
  if (!Components(AGlyphs.Glyph(AGlyph), AGlyphs.Count(), components)) return false;
  for (uint16_t c : components)
    if (!KeepGlyph(AGlyphs, c, ADepth + 1, AMarks)) return false;
  AMarks[AGlyph] = gmKept;
  return true;
}

using TMapping = std::vector<std::pair<char32_t, uint16_t>>;

// A format 4 subtable of the characters below U+FFFF. Consecutive characters with consecutive
// glyphs share a segment; a run of consecutive characters whose glyphs jump takes one segment
// over a glyph array when that is smaller. The subtable ends where its 16-bit length would
// overflow (a format 12 subtable then carries every character).
std::string Format4(const TMapping &AMap, bool &ATruncated) {
  struct TSegment {
    uint32_t Start, End, Delta;
    bool Array;
    size_t First;  // the first index into AMap of an array segment
  };
  std::vector<TSegment> segments;
  size_t arrayWords = 0;
  ATruncated = false;
  // The size so far, with the closing segment that every subtable ends with.
  auto size = [&] { return 16 + (segments.size() + 1) * 8 + arrayWords * 2; };
  for (size_t i = 0; i < AMap.size() && AMap[i].first < 0xFFFF;) {
    size_t j = i + 1;
    while (j < AMap.size() && AMap[j].first < 0xFFFF && AMap[j].first == AMap[j - 1].first + 1) ++j;
    std::vector<TSegment> run;
    for (size_t k = i; k < j;) {
      size_t m = k + 1;
      while (m < j && AMap[m].second == AMap[m - 1].second + 1) ++m;
      run.push_back({AMap[k].first, AMap[m - 1].first, (AMap[k].second - AMap[k].first) & 0xFFFF, false, k});
      k = m;
    }
    size_t words = 0;
    if (run.size() * 8 > 8 + (j - i) * 2) {
      run = {{AMap[i].first, AMap[j - 1].first, 0, true, i}};
      words = j - i;
    }
    if (size() + run.size() * 8 + words * 2 > 0xFFFF) {
      ATruncated = true;
      break;
    }
    segments.insert(segments.end(), run.begin(), run.end());
    arrayWords += words;
    i = j;
  }
  size_t length = size();
  segments.push_back({0xFFFF, 0xFFFF, 1, false, 0});
  size_t count = segments.size();
  std::string s;
  Append16BE(s, 4);
  Append16BE(s, static_cast<uint32_t>(length));
  Append16BE(s, 0);
  Append16BE(s, static_cast<uint32_t>(count * 2));
  PutSearchRange(s, count, 2);
  for (const TSegment &g : segments) Append16BE(s, g.End);
  Append16BE(s, 0);
  for (const TSegment &g : segments) Append16BE(s, g.Start);
  for (const TSegment &g : segments) Append16BE(s, g.Delta);
  size_t word = 0;
  for (size_t i = 0; i < count; ++i) {
    if (!segments[i].Array) {
      Append16BE(s, 0);
      continue;
    }
    // Counted from this entry of the offsets to the segment's first entry of the glyph array.
    Append16BE(s, static_cast<uint32_t>((count - i + word) * 2));
    word += segments[i].End - segments[i].Start + 1;
  }
  for (const TSegment &g : segments)
    if (g.Array)
      for (size_t k = 0; k <= g.End - g.Start; ++k) Append16BE(s, AMap[g.First + k].second);
  return s;
}

// A format 12 subtable: groups of consecutive characters with consecutive glyphs.
std::string Format12(const TMapping &AMap) {
  std::vector<std::pair<size_t, size_t>> groups;
  for (size_t i = 0; i < AMap.size();) {
    size_t j = i + 1;
    while (j < AMap.size() && AMap[j].first == AMap[j - 1].first + 1 && AMap[j].second == AMap[j - 1].second + 1) ++j;
    groups.emplace_back(i, j - 1);
    i = j;
  }
  std::string s;
  Append16BE(s, 12);
  Append16BE(s, 0);
  Append32BE(s, static_cast<uint32_t>(16 + groups.size() * 12));
  Append32BE(s, 0);
  Append32BE(s, static_cast<uint32_t>(groups.size()));
  for (auto [first, last] : groups) {
    Append32BE(s, AMap[first].first);
    Append32BE(s, AMap[last].first);
    Append32BE(s, AMap[first].second);
  }
  return s;
}

// The character map of the kept characters: (3,0) for a symbol font, (3,1) for the characters
// below U+FFFF and (3,10) when there are characters beyond them.
std::string BuildCharMap(bool AHasUnicode, const TMapping &AUnicode, bool AHasSymbol, const TMapping &ASymbol) {
  std::vector<std::pair<uint32_t, std::string>> subtables;  // encoding, data
  bool truncated = false;
  if (AHasSymbol) subtables.emplace_back(0, Format4(ASymbol, truncated));
  if (AHasUnicode) {
    bool unicodeTruncated = false;
    subtables.emplace_back(1, Format4(AUnicode, unicodeTruncated));
    if (unicodeTruncated || (!AUnicode.empty() && AUnicode.back().first >= 0xFFFF))
      subtables.emplace_back(10, Format12(AUnicode));
  }
  std::string s;
  Append16BE(s, 0);
  Append16BE(s, static_cast<uint32_t>(subtables.size()));
  size_t offset = 4 + subtables.size() * 8;
  for (const auto &[encoding, data] : subtables) {
    Append16BE(s, 3);
    Append16BE(s, encoding);
    Append32BE(s, static_cast<uint32_t>(offset));
    offset += data.size();
  }
  for (const auto &sub : subtables) s += sub.second;
  return s;
}

std::string Copy(TView AView) {
  return std::string(reinterpret_cast<const char *>(AView.P), AView.N);
}

// The names that say which font this is (copyright, family, style, unique name, full name,
// version, PostScript name), in every language the font has them; the longer texts (licence,
// description, sample text) stay with the font's own file. A record whose text lies outside the
// table, or that names its language by a tag, is left out.
std::string NamingRecords(TView AName) {
  size_t count = AName.U16(2), storage = AName.U16(4);
  std::string records, strings;
  size_t kept = 0;
  for (size_t i = 0; i < count && AName.Has(6 + i * 12, 12); ++i) {
    size_t rec = 6 + i * 12;
    uint16_t language = AName.U16(rec + 4), id = AName.U16(rec + 6), length = AName.U16(rec + 8);
    size_t at = storage + AName.U16(rec + 10);
    if (id > 6 || language >= 0x8000 || !AName.Has(at, length) || strings.size() + length > 0xFFFF) continue;
    records += Copy(AName.Sub(rec, 8));
    Append16BE(records, length);
    Append16BE(records, static_cast<uint32_t>(strings.size()));
    strings += Copy(AName.Sub(at, length));
    ++kept;
  }
  std::string s;
  Append16BE(s, 0);
  Append16BE(s, static_cast<uint32_t>(kept));
  Append16BE(s, static_cast<uint32_t>(6 + kept * 12));
  return s + records + strings;
}

// The font file: the directory and each table at a 4-byte boundary, tables in tag order, and the
// whole-file check sum in the head table.
std::string WriteFont(std::vector<std::pair<uint32_t, std::string>> &ATables) {
  std::sort(ATables.begin(), ATables.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  size_t count = ATables.size();
  size_t size = 12 + count * 16;
  for (const auto &table : ATables) size += (table.second.size() + 3) / 4 * 4;
  std::string font;
  font.reserve(size);
  Append32BE(font, 0x00010000);
  Append16BE(font, static_cast<uint32_t>(count));
  PutSearchRange(font, count, 16);
  size_t offset = 12 + count * 16, head = 0;
  // The whole file's sum is the directory's plus each table's: every table starts on a word and
  // is padded with zeros, which is how its own sum counts it.
  uint32_t tablesSum = 0;
  for (const auto &[tag, data] : ATables) {
    if (tag == Tag("head")) head = offset;
    const uint32_t sum = CheckSum(data);
    tablesSum += sum;
    Append32BE(font, tag);
    Append32BE(font, sum);
    Append32BE(font, static_cast<uint32_t>(offset));
    Append32BE(font, static_cast<uint32_t>(data.size()));
    offset += (data.size() + 3) / 4 * 4;
  }
  const uint32_t fileSum = CheckSum(font) + tablesSum;
  for (const auto &table : ATables) {
    font += table.second;
    PadTo4(font);
  }
  Set32(font, head + 8, 0xB1B0AFBAu - fileSum);
  return font;
}

}  // namespace

std::string KDNCreateFontPackage(std::string_view AFont, Cardinal AFaceIndex, const std::vector<char32_t> &AKeep) {
  TView file{reinterpret_cast<const uint8_t *>(AFont.data()), AFont.size()};
  std::vector<TTable> tables;
  if (!ReadDirectory(file, AFaceIndex, tables)) return {};
  const TTable *head = FindTable(tables, Tag("head")), *hhea = FindTable(tables, Tag("hhea")),
               *maxp = FindTable(tables, Tag("maxp")), *hmtx = FindTable(tables, Tag("hmtx")),
               *loca = FindTable(tables, Tag("loca")), *glyf = FindTable(tables, Tag("glyf")),
               *cmap = FindTable(tables, Tag("cmap"));
  if (!head || !hhea || !maxp || !hmtx || !loca || !glyf || !cmap) return {};
  if (!head->Data.Has(0, 54) || !hhea->Data.Has(0, 36) || !maxp->Data.Has(0, 6)) return {};
  size_t glyphCount = maxp->Data.U16(4);
  uint16_t locaFormat = head->Data.U16(50);
  if (glyphCount == 0 || locaFormat > 1) return {};
  TGlyphs glyphs;
  if (!ReadLoca(loca->Data, glyf->Data, glyphCount, locaFormat == 1, glyphs)) return {};
  size_t metrics = hhea->Data.U16(34);
  if (metrics == 0 || metrics > glyphCount) return {};
  size_t hmtxSize = metrics * 4 + (glyphCount - metrics) * 2;
  if (!hmtx->Data.Has(0, hmtxSize)) return {};

  TCharMap unicodeMap, symbolMap;
  FindCharMaps(cmap->Data, unicodeMap, symbolMap);
  if (!unicodeMap && !symbolMap) return {};
  std::vector<char32_t> keep(AKeep);
  std::sort(keep.begin(), keep.end());
  keep.erase(std::unique(keep.begin(), keep.end()), keep.end());
  std::vector<TMark> marks(glyphCount, gmNone);
  if (!KeepGlyph(glyphs, 0, 0, marks)) return {};
  TMapping unicode, symbol;
  auto map = [&](const TCharMap &AMap, char32_t c, TMapping &AInto) {
    uint32_t g = AMap ? AMap.Glyph(c) : 0;
    if (g == 0 || g >= glyphCount) return true;
    AInto.emplace_back(c, static_cast<uint16_t>(g));
    return KeepGlyph(glyphs, g, 0, marks);
  };
  for (char32_t c : keep)
    if (!map(unicodeMap, c, unicode) || !map(symbolMap, c, symbol)) return {};

  std::vector<std::pair<uint32_t, std::string>> out;
  // The font ends at the last kept glyph: the ids below it stay, and the empty glyphs after it
  // would only add offsets and metrics to every embedded font.
  size_t count = 1;
  for (size_t g = 0; g < glyphCount; ++g)
    if (marks[g] == gmKept) count = g + 1;
  // Glyph data: the kept glyphs as they were, every other glyph empty.
  std::string glyf2;
  std::vector<uint32_t> loca2(count + 1);
  for (size_t g = 0; g < count; ++g) {
    loca2[g] = static_cast<uint32_t>(glyf2.size());
    if (marks[g] != gmKept) continue;
    const TView glyph = glyphs.Glyph(g);
    glyf2.append(reinterpret_cast<const char *>(glyph.P), glyph.N);
    PadTo4(glyf2);
  }
  loca2[count] = static_cast<uint32_t>(glyf2.size());
  // Short offsets count words, so they serve as long as the glyph data stays under 128 KB.
  bool longLoca = glyf2.size() > 0x1FFFE;
  // Both tables are written into their final size: a font has thousands of glyphs.
  std::string locaData(loca2.size() * (longLoca ? 4 : 2), '\0');
  for (size_t g = 0; g < loca2.size(); ++g)
    if (longLoca)
      Set32(locaData, g * 4, loca2[g]);
    else
      Set16(locaData, g * 2, loca2[g] / 2);
  // Metrics: the kept glyphs' as they were, the others cleared (the PDF gives every width itself).
  // Full entries end at the last kept glyph; the glyphs after it have a side bearing only, and the
  // advance of the last full entry, which is therefore kept.
  size_t metrics2 = std::min(metrics, count);
  std::string hmtx2(metrics2 * 2 + count * 2, '\0');
  for (size_t g = 0, at = 0; g < count; ++g) {
    bool kept = marks[g] == gmKept;
    if (g < metrics2) {
      if (kept || g + 1 == metrics2) Set16(hmtx2, at, hmtx->Data.U16(g * 4));
      at += 2;
    }
    if (kept)
      Set16(hmtx2, at, g < metrics ? hmtx->Data.U16(g * 4 + 2) : hmtx->Data.U16(metrics * 4 + (g - metrics) * 2));
    at += 2;
  }
  std::string hhea2 = Copy(hhea->Data);
  Set16(hhea2, 34, static_cast<uint32_t>(metrics2));
  std::string maxp2 = Copy(maxp->Data);
  Set16(maxp2, 4, static_cast<uint32_t>(count));
  std::string head2 = Copy(head->Data.Sub(0, 54));
  Set32(head2, 8, 0);
  Set16(head2, 50, longLoca ? 1 : 0);
  out.emplace_back(Tag("head"), std::move(head2));
  out.emplace_back(Tag("hhea"), std::move(hhea2));
  out.emplace_back(Tag("maxp"), std::move(maxp2));
  out.emplace_back(Tag("hmtx"), std::move(hmtx2));
  out.emplace_back(Tag("loca"), std::move(locaData));
  out.emplace_back(Tag("glyf"), std::move(glyf2));
  out.emplace_back(Tag("cmap"),
                   BuildCharMap(static_cast<bool>(unicodeMap), unicode, static_cast<bool>(symbolMap), symbol));
  // The hinting programs and the tables a TrueType reader may consult, as they were.
  for (uint32_t tag : {Tag("OS/2"), Tag("cvt "), Tag("fpgm"), Tag("prep"), Tag("gasp")})
    if (const TTable *t = FindTable(tables, tag)) out.emplace_back(tag, Copy(t->Data));
  if (const TTable *name = FindTable(tables, Tag("name"))) out.emplace_back(Tag("name"), NamingRecords(name->Data));
  // Glyph names go: the header of the post table, as version 3.
  if (const TTable *post = FindTable(tables, Tag("post")); post && post->Data.Has(0, 32)) {
    std::string post2 = Copy(post->Data.Sub(0, 32));
    Set32(post2, 0, 0x00030000);
    for (size_t at = 16; at < 32; ++at) post2[at] = '\0';
    out.emplace_back(Tag("post"), std::move(post2));
  }
  return WriteFont(out);
}

}  // namespace kdn
