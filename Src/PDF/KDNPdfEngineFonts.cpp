// TrueType fonts of the PDF engine: font selection by family, the WinAnsi font and its Unicode
// twin, glyph runs with per-character fallback, and the saved widths, ToUnicode map and subset
// font program.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include <unicode/unorm2.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

#include "PDF/KDNPdfEngine.h"
#include "gdi/KDNFontPackage.h"
#include "gdi/KDNFontsLinux.h"
#include "gdi/KDNTextShaping.h"
#include "rtl/CodePages.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

// Unicode of the Windows-1252 codes 128 to 159 (0 where the code page has none).
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t WinAnsiToUnicode(int ACode) {
  if (ACode >= 128 && ACode < 160) return kCp1252High[ACode - 128];
  return static_cast<char32_t>(ACode);
}

// The Windows-1252 code of a UTF-16 code unit, -1 when the code page has none.
int WinAnsiCode(Char c) {
  if (c < 128 || (c >= 160 && c <= 255)) return c;
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == c) return 128 + i;
  return -1;
}

FT_Face FaceOf(const TKDNFontFace *AFace) {
  return AFace ? static_cast<FT_Face>(AFace->FTFace) : nullptr;
}

Integer Scale(Integer AValue, Integer AEm) {
  return AEm > 0 ? static_cast<Integer>(RoundHalfAway(static_cast<double>(AValue) * 1000.0 / AEm)) : 0;
}

bool IsPlainAscii(std::string_view S) {
  return std::all_of(S.begin(), S.end(), [](char c) { return static_cast<unsigned char>(c) < 128; });
}

bool SameIgnoreCase(std::string_view A, std::string_view B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool StartsIgnoreCase(std::string_view S, std::string_view APrefix) {
  return S.size() >= APrefix.size() && SameIgnoreCase(S.substr(0, APrefix.size()), APrefix);
}

int CompareIgnoreCase(std::string_view A, std::string_view B) {
  size_t n = std::min(A.size(), B.size());
  for (size_t i = 0; i < n; ++i) {
    int x = std::tolower(static_cast<unsigned char>(A[i])), y = std::tolower(static_cast<unsigned char>(B[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

// The base font name: the family when it is plain ASCII, else the face's PostScript name, without
// blanks and other characters outside "!".."~", with the style suffix.
std::string PostscriptName(const std::string &AFamily, TPdfFontStyles AStyle, const TKDNFontFace *AFace) {
  std::string name = AFamily;
  if (!IsPlainAscii(name)) {
    const char *ps = FaceOf(AFace) ? FT_Get_Postscript_Name(FaceOf(AFace)) : nullptr;
    name = ps ? ps : "";
  }
  std::string result;
  for (char c : name)
    if (c >= '!' && c <= '~') result += c;
  bool bold = AStyle.Contains(pfsBold), italic = AStyle.Contains(pfsItalic);
  if (bold && italic)
    result += ",BoldItalic";
  else if (italic)
    result += ",Italic";
  else if (bold)
    result += ",Bold";
  return result;
}

std::string Hex4(Word AValue) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string s(4, '0');
  for (int i = 3; i >= 0; --i, AValue >>= 4) s[static_cast<size_t>(i)] = kHex[AValue & 15];
  return s;
}

// A character as UTF-16 code units in hexadecimal (two units beyond the BMP).
std::string Utf16Hex(char32_t ACode) {
  if (ACode < 0x10000) return Hex4(static_cast<Word>(ACode));
  ACode -= 0x10000;
  return Hex4(static_cast<Word>(0xD800 + (ACode >> 10))) + Hex4(static_cast<Word>(0xDC00 + (ACode & 0x3FF)));
}

// What a character's glyph reads as when text is extracted: a presentation form, which shaping
// chose for a letter in its context, reads as the letters it shows.
std::string ExtractedText(char32_t ACode) {
  const bool form = (ACode >= 0xFB1D && ACode <= 0xFDFF) || (ACode >= 0xFE70 && ACode <= 0xFEFF);
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2 *nfkc = form ? unorm2_getNFKCInstance(&status) : nullptr;
  UChar in[1] = {static_cast<UChar>(ACode)}, out[8];
  const int32_t n = nfkc && U_SUCCESS(status) ? unorm2_normalize(nfkc, in, 1, out, 8, &status) : 0;
  if (n <= 0 || U_FAILURE(status)) return Utf16Hex(ACode);
  std::string hex;
  for (int32_t i = 0; i < n; ++i) hex += Hex4(out[i]);
  return hex;
}

double gSubsetSeconds = 0;

bool HasGlyfTable(const TKDNFontFace *AFace) {
  FT_ULong len = 0;
  return FaceOf(AFace) && FT_Load_Sfnt_Table(FaceOf(AFace), TTAG_glyf, 0, nullptr, &len) == 0 && len > 0;
}

std::string ReadWholeFile(const std::string &AFile) {
  std::ifstream f(AFile, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The six capital letters that mark a subset, from the characters it keeps.
std::string SubsetTag(const std::vector<char32_t> &AKeep, const std::string &AName) {
  uint32_t h = 2166136261u;
  auto mix = [&h](uint32_t v) {
    for (int i = 0; i < 4; ++i, v >>= 8) h = (h ^ (v & 255)) * 16777619u;
  };
  for (char32_t c : AKeep) mix(c);
  for (char c : AName) mix(static_cast<unsigned char>(c));
  std::string tag(6, 'A');
  for (auto &c : tag) {
    c = static_cast<char>('A' + h % 26);
    h /= 26;
  }
  return tag;
}

}  // namespace

std::string PdfSubsetFont(const TKDNFontFace *AFace, const std::vector<char32_t> &AKeep) {
  auto start = std::chrono::steady_clock::now();
  std::string result;
  if (AFace && AFace->Index >= 0) {
    auto index = static_cast<Cardinal>(AFace->Index);
    // FreeType holds the font file mapped: the pages it has read already (character map, metrics)
    // cost nothing again, where reading the file or mapping it afresh faults in every page.
    FT_Face ft = FaceOf(AFace);
    if (ft && ft->stream && ft->stream->base)
      result = KDNCreateFontPackage(
          std::string_view(reinterpret_cast<const char *>(ft->stream->base), ft->stream->size), index, AKeep);
    else
      result = KDNCreateFontPackage(ReadWholeFile(AFace->File), index, AKeep);
  }
  gSubsetSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}

double PdfSubsetSeconds() {
  return gSubsetSeconds;
}

// ---- TPdfFontTrueType

TPdfFontTrueType::TPdfFontTrueType(TPdfDocument *ADoc, Integer AFontIndex, TPdfFontStyles AStyle, TKDNFontFace *AFace,
                                   TPdfFontTrueType *AWinAnsiFont)
    : TPdfFontWinAnsi(ADoc->Xref(),
                      AWinAnsiFont
                          ? AWinAnsiFont->Name()
                          : PostscriptName(ADoc->TrueTypeFonts()[static_cast<size_t>(AFontIndex)], AStyle, AFace)),
      fStyle(AStyle),
      fDoc(ADoc),
      fFace(AFace) {
  FData->SetSaveAtTheEnd(true);
  fTrueTypeFontsIndex = AFontIndex + 1;
  FT_Face ft = FaceOf(AFace);
  fEmSquare = ft && ft->units_per_EM > 0 ? ft->units_per_EM : 1000;
  fIsSymbolFont = AFace && AFace->Symbol;
  FData->AddItem("Type", "Font");
  FData->AddItem("BaseFont", fName);
  if (AWinAnsiFont) {
    fWinAnsiFont = AWinAnsiFont;
    fUnicodeFont = this;
    fUnicode = true;
    FData->AddItem("Subtype", "Type0");
    FData->AddItem("Encoding", "Identity-H");
    fFixedWidth = AWinAnsiFont->fFixedWidth;
    fDefaultWidth = AWinAnsiFont->fDefaultWidth;
    fAscent = AWinAnsiFont->fAscent;
    fDescent = AWinAnsiFont->fDescent;
    return;
  }
  fWinAnsiFont = this;
  FData->AddItem("Subtype", "TrueType");
  FData->AddItem("Encoding", "WinAnsiEncoding");
  // Widths in thousandths of an em, whatever the face's units per em.
  fFixedWidth = ft && FT_IS_FIXED_WIDTH(ft);
  fWinAnsiWidth.assign(224, 0);
  for (int code = 32; code < 256; ++code) {
    TUsedWide e;
    if (LookupGlyph(WinAnsiToUnicode(code), e) || code == 32) fWinAnsiWidth[static_cast<size_t>(code - 32)] = e.Width;
  }
  fDefaultWidth = fWinAnsiWidth[0];
  // A no-break space is shown as a blank: it is as wide, whatever the face's own glyph for it.
  fWinAnsiWidth[160 - 32] = fWinAnsiWidth[0];
  if (fFixedWidth) std::fill(fWinAnsiWidth.begin(), fWinAnsiWidth.end(), fDefaultWidth);

  TKDNFontOutline m;
  KDNFontOutlineMetrics(AFace, m);
  Integer em = m.EmSquare > 0 ? m.EmSquare : fEmSquare;
  // How far the glyphs reach, not the line's share of it (they differ for fonts spaced by their
  // typographic metrics).
  fAscent = Scale(m.InkAscent, em);
  fDescent = -Scale(std::abs(m.InkDescent), em);
  fFontDescriptor = ADoc->Xref()->Add(std::make_unique<TPdfDictionary>(ADoc->Xref()));
  fFontDescriptor->SetSaveAtTheEnd(true);
  fFontDescriptor->AddItem("Type", "FontDescriptor");
  fFontDescriptor->AddItem("FontName", fName);
  fFontDescriptor->AddItem("Ascent", fAscent);
  fFontDescriptor->AddItem("CapHeight", 666);
  fFontDescriptor->AddItem("Descent", fDescent);
  Integer italicAngle = 0;
  if (ft)
    if (auto *post = static_cast<TT_Postscript *>(FT_Get_Sfnt_Table(ft, FT_SFNT_POST)))
      italicAngle = static_cast<Integer>(post->italicAngle / 65536);
  fFontDescriptor->AddItem("ItalicAngle", italicAngle);
  fFontDescriptor->AddItem("StemV", 87);
  fFontDescriptor->AddItem("Flags", fIsSymbolFont ? 4 : 32);
  if (ft)
    fFontDescriptor->AddItem(
        "FontBBox", std::make_unique<TPdfArray>(ADoc->Xref(),
                                                std::initializer_list<Integer>{
                                                    Scale(ft->bbox.xMin, fEmSquare), Scale(ft->bbox.yMin, fEmSquare),
                                                    Scale(ft->bbox.xMax, fEmSquare), Scale(ft->bbox.yMax, fEmSquare)}));
  FData->AddItem("FontDescriptor", fFontDescriptor);
}

bool TPdfFontTrueType::LookupGlyph(char32_t ACode, TUsedWide &AEntry) const {
  AEntry = {};
  uint32_t glyph = KDNFontGlyph(fFace, ACode);
  // A symbol face maps its codes into U+F000..U+F0FF.
  if (glyph == 0 && fIsSymbolFont && ACode < 0x10000) {
    int b = WinAnsiCode(static_cast<Char>(ACode));
    if (b >= 0) glyph = KDNFontGlyph(fFace, 0xF000 + static_cast<char32_t>(b));
  }
  if (glyph == 0 || glyph > 0xFFFF) return false;
  AEntry.Glyph = static_cast<Word>(glyph);
  AEntry.Width = fFixedWidth && fDefaultWidth ? fDefaultWidth
                                              : static_cast<Word>(Scale(KDNFontGlyphAdvance(fFace, glyph), fEmSquare));
  return true;
}

void TPdfFontTrueType::CreateAssociatedUnicodeFont() {
  TPdfFontTrueType *w = fWinAnsiFont;
  if (w->fUnicodeFont) return;
  w->fUnicodeFont = static_cast<TPdfFontTrueType *>(
      fDoc->RegisterFont(std::make_unique<TPdfFontTrueType>(fDoc, fTrueTypeFontsIndex - 1, fStyle, fFace, w)));
}

Integer TPdfFontTrueType::FindOrAddUsedWideChar(char32_t aWideChar) {
  TPdfFontTrueType *w = fWinAnsiFont;
  auto it = std::lower_bound(w->fUsedWideChar.begin(), w->fUsedWideChar.end(), aWideChar);
  auto index = static_cast<Integer>(it - w->fUsedWideChar.begin());
  if (it != w->fUsedWideChar.end() && *it == aWideChar) return index;
  if (!w->fUnicodeFont) w->CreateAssociatedUnicodeFont();
  TUsedWide e;
  w->LookupGlyph(aWideChar, e);
  w->fUsedWideChar.insert(it, aWideChar);
  w->fUsedWide.insert(w->fUsedWide.begin() + index, e);
  return index;
}

Word TPdfFontTrueType::GetAndMarkGlyphAsUsed(Word aGlyph) {
  TPdfFontTrueType *w = fWinAnsiFont;
  for (const TUsedWide &e : w->fUsedWide)
    if (e.Glyph == aGlyph && aGlyph != 0) return aGlyph;
  FT_Face ft = FaceOf(fFace);
  if (!ft || aGlyph == 0) return 0;
  FT_UInt g = 0;
  for (FT_ULong c = FT_Get_First_Char(ft, &g); g != 0; c = FT_Get_Next_Char(ft, c, &g))
    if (g == aGlyph) {
      Integer i = FindOrAddUsedWideChar(static_cast<char32_t>(c));
      return w->fUsedWide[static_cast<size_t>(i)].Glyph;
    }
  return 0;
}

Integer TPdfFontTrueType::UsedGlyphWidth(Word aGlyph) const {
  const TPdfFontTrueType *w = fWinAnsiFont;
  for (const TUsedWide &e : w->fUsedWide)
    if (e.Glyph == aGlyph) return e.Width;
  return w->fDefaultWidth;
}

Integer TPdfFontTrueType::GetWideCharWidth(Char aWideChar) {
  TPdfFontTrueType *w = fWinAnsiFont;
  int code = WinAnsiCode(aWideChar);
  if (code >= 0) return code >= 32 ? w->fWinAnsiWidth[static_cast<size_t>(code - 32)] : w->fDefaultWidth;
  return w->fUsedWide[static_cast<size_t>(FindOrAddUsedWideChar(aWideChar))].Width;
}

void TPdfFontTrueType::PrepareForSaving() {
  // A second save keeps the entries of the first (the subset name must not grow a second tag).
  if (fPrepared) return;
  fPrepared = true;
  if (fUnicode)
    SaveUnicodeFont();
  else
    SaveWinAnsiFont();
}

void TPdfFontTrueType::SaveWinAnsiFont() {
  fFirstChar = 0;
  fLastChar = 0;
  for (int c = 32; c < 256; ++c)
    if (fWinAnsiUsed.test(static_cast<size_t>(c))) {
      if (!fFirstChar) fFirstChar = c;
      fLastChar = c;
    }
  if (fFirstChar) {
    FData->AddItem("FirstChar", fFirstChar);
    FData->AddItem("LastChar", fLastChar);
    std::string widths = "[";
    for (int c = fFirstChar; c <= fLastChar; ++c)
      widths += fWinAnsiUsed.test(static_cast<size_t>(c))
                    ? std::to_string(fWinAnsiWidth[static_cast<size_t>(c - 32)]) + ' '
                    : std::string("0 ");
    widths += ']';
    FData->AddItem("Widths", std::make_unique<TPdfRawText>(widths));
  }
  const std::string &family = fDoc->TrueTypeFonts()[static_cast<size_t>(fTrueTypeFontsIndex - 1)];
  const auto &ignore = fDoc->EmbeddedTTFIgnore();
  bool embed =
      fDoc->PDFA1() || (fDoc->EmbeddedTTF() && std::find(ignore.begin(), ignore.end(), family) == ignore.end());
  // FontFile2 carries glyf outlines only; a face without them is left to the reader.
  if (!embed || !fFace || !HasGlyfTable(fFace)) return;
  std::vector<char32_t> keep;
  for (int c = fFirstChar; fFirstChar && c <= fLastChar; ++c)
    if (fWinAnsiUsed.test(static_cast<size_t>(c))) {
      keep.push_back(WinAnsiToUnicode(c));
      if (fIsSymbolFont) keep.push_back(0xF000 + static_cast<char32_t>(c));
    }
  for (char32_t c : fUsedWideChar) keep.push_back(c);
  std::sort(keep.begin(), keep.end());
  keep.erase(std::unique(keep.begin(), keep.end()), keep.end());
  std::string data;
  if (!fDoc->EmbeddedWholeTTF()) {
    data = PdfSubsetFont(fFace, keep);
    if (!data.empty()) fSubsetTag = SubsetTag(keep, fName);
  }
  // Only this face is embedded: a collection file whole would not be a valid FontFile2.
  if (data.empty()) {
    data = ReadWholeFile(fFace->File);
    if (data.size() >= 4 && data.compare(0, 4, "ttcf") == 0) {
      FT_Face ft = FaceOf(fFace);
      std::vector<char32_t> all;
      FT_UInt g = 0;
      for (FT_ULong c = FT_Get_First_Char(ft, &g); g != 0; c = FT_Get_Next_Char(ft, c, &g))
        all.push_back(static_cast<char32_t>(c));
      data = PdfSubsetFont(fFace, all);
    }
  }
  if (data.empty()) return;
  if (!fSubsetTag.empty()) {
    fName = fSubsetTag + "+" + fName;
    FData->RemoveItem("BaseFont");
    FData->AddItem("BaseFont", fName);
    fFontDescriptor->RemoveItem("FontName");
    fFontDescriptor->AddItem("FontName", fName);
  }
  fFontFile2 = fDoc->Xref()->Add(std::make_unique<TPdfStream>(fDoc, true));
  fFontFile2->Writer().Add(data);
  fFontFile2->Attributes()->AddItem("Length1", static_cast<Integer>(data.size()));
  fFontDescriptor->AddItem("FontFile2", fFontFile2);
  fEmbeddedProgram = std::move(data);
}

void TPdfFontTrueType::SaveUnicodeFont() {
  TPdfFontTrueType *w = fWinAnsiFont;
  if (!w->fSubsetTag.empty() && fName != w->fName) {
    fName = w->fName;
    FData->RemoveItem("BaseFont");
    FData->AddItem("BaseFont", fName);
  }
  TPdfXref *xref = fDoc->Xref();
  auto font = std::make_unique<TPdfDictionary>(xref);
  TPdfDictionary *d = font.get();
  d->AddItem("Type", "Font");
  d->AddItem("Subtype", "CIDFontType2");
  d->AddItem("BaseFont", fName);
  if (fDoc->PDFA1()) d->AddItem("CIDToGIDMap", "Identity");
  auto *info = d->AddItem("CIDSystemInfo", std::make_unique<TPdfDictionary>(xref));
  info->AddItem("Supplement", 0);
  info->AddItemText("Ordering", "Identity");
  info->AddItemText("Registry", "Adobe");
  if (!w->fUsedWide.empty()) {
    fFirstChar = w->fUsedWide.front().Glyph;
    fLastChar = w->fUsedWide.back().Glyph;
  }
  d->AddItem("DW", static_cast<Integer>(w->fDefaultWidth));
  if (fDoc->PDFA1() || !w->fFixedWidth) {
    std::string widths = "[";
    for (const TUsedWide &e : w->fUsedWide)
      if (e.Width || e.Glyph) widths += std::to_string(e.Glyph) + '[' + std::to_string(e.Width) + ']';
    widths += ']';
    d->AddItem("W", std::make_unique<TPdfRawText>(widths));
  }
  d->AddItem("FontDescriptor", w->fFontDescriptor);
  xref->Add(std::move(font));
  d->SetSaveAtTheEnd(true);
  FData->AddItem("DescendantFonts", std::make_unique<TPdfArray>(xref))->AddItem(d);

  auto *map = xref->Add(std::make_unique<TPdfStream>(fDoc, true));
  FData->AddItem("ToUnicode", map);
  std::string text = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo\n<<\n/Registry (" +
                     fShortCut + "+0)\n/Ordering (UCS)\n/Supplement 0\n>> def\n/CMapName /" + fShortCut +
                     "+0 def\n/CMapType 2 def\n1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  // The codes are two-byte glyph ids, so the code space is the whole two-byte range.
  const auto &used = w->fUsedWide;
  for (size_t start = 0; start < used.size(); start += 99) {
    size_t end = std::min(used.size(), start + 99);
    std::string lines;
    int count = 0;
    for (size_t i = start; i < end; ++i)
      if (used[i].Width || used[i].Glyph) {
        ++count;
        lines += '<' + Hex4(used[i].Glyph) + "> <" + ExtractedText(w->fUsedWideChar[i]) + ">\n";
      }
    text += std::to_string(count) + " beginbfchar\n" + lines + "endbfchar\n";
  }
  text += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend";
  map->Writer().Add(text);
}

// ---- Registry

TPdfFont *TPdfDocument::GetRegisteredNotTrueTypeFont(std::string_view AName) const {
  for (const auto &f : FFontList)
    if (f->TrueTypeFontsIndex() == 0 && f->Name() == AName) return f.get();
  return nullptr;
}

TPdfFont *TPdfDocument::GetRegisteredTrueTypeFont(Integer AFontIndex, TPdfFontStyles AStyle, Integer) const {
  if (AFontIndex < 0) return nullptr;
  for (const auto &f : FFontList)
    if (f->TrueTypeFontsIndex() == AFontIndex && !f->Unicode() &&
        static_cast<TPdfFontTrueType *>(f.get())->Style() == AStyle)
      return f.get();
  return nullptr;
}

Integer TPdfDocument::GetTrueTypeFontIndex(std::string_view AName) const {
  EnsureFonts();
  if (!FTrueTypeFontLastName.empty() && SameIgnoreCase(AName, FTrueTypeFontLastName)) return FTrueTypeFontLastIndex;
  Integer lo = 0, hi = static_cast<Integer>(FTrueTypeFonts.size()) - 1;
  while (lo <= hi) {
    Integer mid = (lo + hi) / 2;
    int c = CompareIgnoreCase(FTrueTypeFonts[static_cast<size_t>(mid)], AName);
    if (c == 0) {
      FTrueTypeFontLastName = std::string(AName);
      FTrueTypeFontLastIndex = mid;
      return mid;
    }
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return -1;
}

// ---- Canvas font selection

namespace {

const char *const kStandardShort[3] = {"Times", "Helvetica", "Courier"};
const char *const kStandardTrueType[3] = {"Times New Roman", "Arial", "Courier New"};
const char *const kStandardPrefix[3] = {"TIMES", "HELVETICA", "COURIER"};

// The family index of a name or of the installed family that stands for it.
Integer FamilyIndex(const TPdfDocument &ADoc, std::string_view AName) {
  Integer i = ADoc.GetTrueTypeFontIndex(AName);
  if (i < 0) {
    std::string alias = StringToUTF8(KDNFontAlias(UTF8ToString(std::string(AName))));
    if (!SameIgnoreCase(alias, AName)) i = ADoc.GetTrueTypeFontIndex(alias);
  }
  return i;
}

}  // namespace

TPdfFont *TPdfCanvas::SetFont(const std::string &AName, float ASize, TPdfFontStyles AStyle, Integer ACharSet,
                              Integer AForceTTF, bool AIsFixedWidth) {
  if (!FDoc) return nullptr;
  Integer index = AForceTTF;
  if (index < 0) {
    if (FDoc->CharSet() == 0 && FDoc->StandardFontsReplace())
      for (int family = 0; family < 3; ++family)
        if (SameIgnoreCase(AName, kStandardShort[family]) || SameIgnoreCase(AName, kStandardTrueType[family])) {
          TPdfFont *f = FDoc->GetStandardFont(family, AStyle);
          SetPDFFont(f, ASize);
          return f;
        }
    if (!FPreviousRasterFontName.empty() && FPreviousRasterFontName == AName) {
      index = FPreviousRasterFontIndex;
    } else {
      index = FamilyIndex(*FDoc, AName);
      if (index < 0) {
        if (AIsFixedWidth) index = FamilyIndex(*FDoc, "Courier New");
        for (int family = 0; family < 3 && index < 0; ++family)
          if (StartsIgnoreCase(AName, kStandardPrefix[family])) index = FamilyIndex(*FDoc, kStandardTrueType[family]);
        if (index < 0) index = FDoc->FontFallBackIndex();
        if (index < 0) index = FamilyIndex(*FDoc, "Arial");
        // Last, the face fontconfig matches for the name, so that a family always resolves.
        if (index < 0)
          if (TKDNFontFace *face =
                  KDNResolveFont(UTF8ToString(AName), AStyle.Contains(pfsBold), AStyle.Contains(pfsItalic)))
            index = FDoc->GetTrueTypeFontIndex(StringToUTF8(face->Family));
        if (index < 0) return nullptr;
        FPreviousRasterFontName = AName;
        FPreviousRasterFontIndex = index;
      }
    }
  }
  if (ACharSet < 0) ACharSet = FDoc->CharSet();
  TPdfFont *result = FDoc->GetRegisteredTrueTypeFont(index + 1, AStyle, ACharSet);
  if (!result) {
    const std::string &family = FDoc->TrueTypeFonts()[static_cast<size_t>(index)];
    TKDNFontFace *face = KDNResolveFont(UTF8ToString(family), AStyle.Contains(pfsBold), AStyle.Contains(pfsItalic));
    result = FDoc->RegisterFont(std::make_unique<TPdfFontTrueType>(FDoc, index, AStyle, face));
  }
  if (AForceTTF < 0) SetPDFFont(result, ASize);
  return result;
}

// ---- Text output

namespace {

// The font that shows a character W lacks: the document's fallback family when one is set, else
// the installed face fontconfig finds for the character. nil when there is none.
TPdfFontTrueType *FallbackFont(TPdfCanvas &ACanvas, TPdfFontTrueType *W, char32_t ACh) {
  TPdfDocument *doc = ACanvas.Doc();
  if (!doc->UseFontFallBack()) return nullptr;
  Integer index = doc->FontFallBackIndex();
  if (index < 0) {
    TKDNFontFace *face = KDNFontFallback(W->Face(), ACh);
    if (!face || face == W->Face()) return nullptr;
    index = doc->GetTrueTypeFontIndex(StringToUTF8(face->Family));
  }
  if (index < 0 || index == W->TrueTypeFontsIndex() - 1) return nullptr;
  float size = ACanvas.PageOrNil() ? ACanvas.PageOrNil()->FontSize() : 0;
  return static_cast<TPdfFontTrueType *>(
      ACanvas.SetFont(doc->TrueTypeFonts()[static_cast<size_t>(index)], size, W->Style(), -1, index));
}

struct TGlyphRun {
  TPdfFont *Font = nullptr;  // the twin of the open run, nil when none is open
};

void GlyphFlush(TPdfWrite &W, TGlyphRun &ARun, bool &ANextLine) {
  if (!ARun.Font) return;
  bool nl = ANextLine;
  ANextLine = false;
  ARun.Font = nullptr;
  W.Add(nl ? "> '\n" : "> Tj\n");
}

void GlyphFromChar(TPdfWrite &W, char32_t ACh, TPdfCanvas &ACanvas, bool &ANextLine, TPdfFontTrueType *AFont,
                   TGlyphRun &ARun) {
  TPdfDocument *doc = ACanvas.Doc();
  TPdfFontTrueType *font = AFont;
  Word glyph = font->UsedWide()[static_cast<size_t>(font->FindOrAddUsedWideChar(ACh))].Glyph;
  if (glyph == 0)
    if (TPdfFontTrueType *fb = FallbackFont(ACanvas, AFont, ACh)) {
      font = fb->WinAnsiFont();
      glyph = font->UsedWide()[static_cast<size_t>(font->FindOrAddUsedWideChar(ACh))].Glyph;
    }
  if (glyph == 0 && font == AFont && doc->PDFA1())
    throw Exception(
        u"PDFA/1 expects font fallback to be enabled, and the required font is not available on this "
        u"system");
  if (!font->UnicodeFont()) font->CreateAssociatedUnicodeFont();
  TPdfFont *twin = font->UnicodeFont();
  // A font change closes the run: a font operator cannot stand inside a string.
  if (ARun.Font && ARun.Font != twin) GlyphFlush(W, ARun, ANextLine);
  ACanvas.SetPDFFont(twin, ACanvas.Page()->FontSize());
  if (!ARun.Font) W.Add('<');
  ARun.Font = twin;
  W.AddHex4(glyph);
}

}  // namespace

// ---- Shaping

namespace {

// The glyphs of a run of code points in visual order, and where shaping puts each; empty when the
// font lacks any of them.
std::vector<Word> ShapeRun(const TKDNFontFace *AFace, const std::vector<char32_t> &ACodes, size_t AStart, size_t AEnd,
                           bool ARightToLeft, std::vector<TPdfGlyphPlace> &APlaces) {
  std::vector<Word> glyphs;
  APlaces.clear();
  const double em = AFace && AFace->EmSquare > 0 ? AFace->EmSquare : 2048;
  for (const TKDNShapedGlyph &g : KDNShapeRun(AFace, ACodes, AStart, AEnd, ARightToLeft)) {
    if (g.Glyph == 0 || g.Glyph > 0xFFFF) return {};
    glyphs.push_back(static_cast<Word>(g.Glyph));
    // A blank ending the text takes no word spacing, as in its measure.
    const char32_t code = g.Cluster < ACodes.size() ? ACodes[g.Cluster] : 0;
    APlaces.push_back({g.Advance * 1000.0 / em, g.XOffset * 1000.0 / em,
                       (code == u' ' || code == 0xA0) && g.Cluster + 1 < ACodes.size()});
  }
  return glyphs;
}

// Shapes text holding right-to-left or complex-script runs: runs of one embedding level in visual
// order, each shaped in the font (or the fallback font of its first character) and written as a
// glyph run. False when the text needs no shaping and nothing was written.
bool ShapeText(TPdfWrite &W, const Char *PW, TPdfFontTrueType *AFont, TPdfCanvas &ACanvas, bool &ANextLine) {
  std::vector<char32_t> codes;
  std::vector<size_t> units;  // the first code unit of each code point
  KDNCodePoints(StringView(PW), codes, units);
  const std::vector<TKDNBidiRun> runs = KDNVisualRuns(codes, ACanvas.RightToLeftText());
  bool needed = false;
  for (const TKDNBidiRun &r : runs)
    for (size_t i = r.Start; i < r.End && !needed; ++i) needed = r.RightToLeft() || KDNComplexScript(codes[i]);
  if (!needed) return false;
  if (ANextLine) {
    ACanvas.MoveToNextLine();
    ANextLine = false;
  }
  TPdfPage *page = ACanvas.Page();
  for (const TKDNBidiRun &r : runs) {
    bool rtl = r.RightToLeft();
    TPdfFontTrueType *font = AFont;
    std::vector<TPdfGlyphPlace> places;
    std::vector<Word> glyphs = ShapeRun(font->Face(), codes, r.Start, r.End, rtl, places);
    if (glyphs.empty())
      for (size_t k = r.Start; k < r.End && glyphs.empty(); ++k)
        if (KDNFontGlyph(AFont->Face(), codes[k]) == 0)
          if (TPdfFontTrueType *fb = FallbackFont(ACanvas, AFont, codes[k])) {
            font = fb->WinAnsiFont();
            glyphs = ShapeRun(font->Face(), codes, r.Start, r.End, rtl, places);
            break;
          }
    if (!glyphs.empty()) {
      ACanvas.SetPDFFont(font, page->FontSize());
      W.AddGlyphs(glyphs.data(), static_cast<int>(glyphs.size()), ACanvas, places.data());
      continue;
    }
    // Unshaped: the plain path, characters in logical order.
    size_t from = units[r.Start], to = r.End < units.size() ? units[r.End] : std::char_traits<Char>::length(PW);
    String part(PW + from, to - from);
    ACanvas.SetPDFFont(AFont, page->FontSize());
    bool nl = false;
    W.AddUnicodeHexTextNoShaping(part.c_str(), AFont, ACanvas, nl);
  }
  ACanvas.SetPDFFont(AFont, page->FontSize());
  return true;
}

}  // namespace

bool PdfUnshapedCharacter(char32_t ACode) {
  return KDNUnshapedCharacter(ACode);
}

TPdfWrite &TPdfWrite::AddGlyphs(const Word *Glyphs, int GlyphsCount, TPdfCanvas &Canvas,
                                const TPdfGlyphPlace *APlaces) {
  TPdfPage *page = Canvas.PageOrNil();
  TPdfFont *current = page ? page->Font() : nullptr;
  if (!Glyphs || GlyphsCount <= 0 || !current || current->TrueTypeFontsIndex() == 0) return *this;
  auto *w = static_cast<TPdfFontTrueType *>(current)->WinAnsiFont();
  if (!w->UnicodeFont()) w->CreateAssociatedUnicodeFont();
  Canvas.SetPDFFont(w->UnicodeFont(), page->FontSize());
  std::vector<Word> glyphs(static_cast<size_t>(GlyphsCount));
  for (int i = 0; i < GlyphsCount; ++i) glyphs[static_cast<size_t>(i)] = w->GetAndMarkGlyphAsUsed(Glyphs[i]);
  // With places, each glyph is moved from where the one before leaves the pen (its width in the
  // font's entries) to where shaping puts it, and after the last the pen to where the shaped
  // advances end. A shift within the rounding of the entries' widths is left out (the error does
  // not add up: each shift is taken from where the pen truly stands).
  // A blank between words is widened by the word spacing there (thousandths of the font size).
  std::vector<double> shifts;
  if (APlaces) {
    const double wordSpace = page->FontSize() > 0 ? page->WordSpace() * 1000.0 / page->FontSize() : 0;
    shifts.assign(static_cast<size_t>(GlyphsCount) + 1, 0);
    double moved = 0;  // how far the pen stands right of where the shaped text puts it
    for (size_t i = 0; i < glyphs.size(); ++i) {
      const double shift = APlaces[i].XOffset - moved;
      if (std::fabs(shift) >= 0.5) shifts[i] = shift;
      moved += shifts[i] + w->UsedGlyphWidth(glyphs[i]) - APlaces[i].Advance - (APlaces[i].Break ? wordSpace : 0);
    }
    if (std::fabs(moved) >= 0.5) shifts.back() = -moved;
    if (std::all_of(shifts.begin(), shifts.end(), [](double d) { return d == 0; })) shifts.clear();
  }
  if (!shifts.empty()) {
    Add('[');
    for (size_t i = 0; i < glyphs.size(); ++i) {
      if (shifts[i] != 0) AddWithSpace(-shifts[i], 1);
      Add('<');
      AddHex4(glyphs[i]);
      Add("> ");
    }
    if (shifts.back() != 0) AddWithSpace(-shifts.back(), 1);
    Add("] TJ\n");
    return *this;
  }
  Add('<');
  for (Word g : glyphs) AddHex4(g);
  Add("> Tj\n");
  return *this;
}

TPdfWrite &TPdfWrite::AddUnicodeHexText(const Char *PW, bool NextLine, TPdfCanvas &Canvas) {
  if (!PW || !*PW) return *this;
  TPdfPage *page = Canvas.PageOrNil();
  TPdfFont *current = page ? page->Font() : nullptr;
  TPdfFontTrueType *ttf =
      current && current->TrueTypeFontsIndex() != 0 ? static_cast<TPdfFontTrueType *>(current) : nullptr;
  if (ttf && fDoc && fDoc->UseUniscribe() && ShapeText(*this, PW, ttf->WinAnsiFont(), Canvas, NextLine)) return *this;
  return AddUnicodeHexTextNoShaping(PW, ttf, Canvas, NextLine);
}

TPdfWrite &TPdfWrite::AddUnicodeHexTextNoShaping(const Char *PW, TPdfFontTrueType *ttf, TPdfCanvas &Canvas,
                                                 bool &NextLine) {
  if (!PW || !*PW) return *this;
  TPdfPage *page = Canvas.PageOrNil();
  TPdfFont *current = page ? page->Font() : nullptr;
  bool symbol = false;
  if (ttf) {
    symbol = ttf->UnicodeFont() ? ttf->UnicodeFont()->IsSymbolFont() : ttf->IsSymbolFont();
    ttf = ttf->WinAnsiFont();
  }
  auto codeOf = [ttf](Char c) {
    if (c == 0) return 0;
    int a = WinAnsiCode(c);
    return a < 0 && !ttf ? int('?') : a;
  };
  const Char *p = PW;
  int c = codeOf(*p);
  TGlyphRun run;
  while (c != 0) {
    if (c > 0 && !symbol) {
      if (ttf && page->Font() != ttf) Canvas.SetPDFFont(ttf, page->FontSize());
      TPdfFont *f = ttf ? ttf : current;
      Add('(');
      while (c > 0) {
        if (B >= BEnd4) Save();
        if (c == '(' || c == ')' || c == '\\') Tmp[B++] = '\\';
        // A no-break space goes out as the blank: the font must hold (and size) the blank.
        const auto shown = static_cast<uint8_t>(c == 160 ? ' ' : c);
        if (f) f->AddUsedWinAnsiChar(shown);
        Tmp[B++] = static_cast<char>(shown);
        c = codeOf(*++p);
      }
      Add(NextLine ? ") '\n" : ") Tj\n");
      NextLine = false;
    }
    if (c == 0) break;
    do {
      // A surrogate pair is one character.
      char32_t ch = *p;
      if (ch >= 0xD800 && ch < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000)
        ch = 0x10000 + ((ch - 0xD800) << 10) + (*++p - 0xDC00);
      GlyphFromChar(*this, ch, Canvas, NextLine, ttf, run);
      c = codeOf(*++p);
    } while (c < 0);
    GlyphFlush(*this, run, NextLine);
  }
  return *this;
}

float TPdfCanvas::UnicodeTextWidth(StringView PW) const {
  TPdfPage *p = Page();
  TPdfFont *font = p->Font();
  if (PW.empty() || !font) return 0;
  if (font->TrueTypeFontsIndex() == 0) return p->TextWidth(StringToAnsi(PW, CP_ACP));
  auto *ttf = static_cast<TPdfFontTrueType *>(font)->WinAnsiFont();
  auto &self = const_cast<TPdfCanvas &>(*this);
  float sum = 0;
  for (size_t i = 0; i < PW.size(); ++i) {
    char32_t ch = PW[i];
    if (ch >= 0xD800 && ch < 0xDC00 && i + 1 < PW.size() && PW[i + 1] >= 0xDC00 && PW[i + 1] < 0xE000)
      ch = 0x10000 + ((ch - 0xD800) << 10) + (PW[++i] - 0xDC00);
    Integer w = ch > 0xFFFF ? ttf->UsedWide()[static_cast<size_t>(ttf->FindOrAddUsedWideChar(ch))].Width
                            : ttf->GetWideCharWidth(static_cast<Char>(ch));
    // A character the font lacks is shown, and so measured, in its fallback font.
    if (w == 0 && (ch > 0xFFFF || WinAnsiCode(static_cast<Char>(ch)) < 0))
      if (TPdfFontTrueType *fb = FallbackFont(self, ttf, ch))
        w = fb->UsedWide()[static_cast<size_t>(fb->FindOrAddUsedWideChar(ch))].Width;
    float cw = static_cast<float>(w) * p->FontSize() / 1000;
    if (p->HorizontalScaling() != 0 && p->HorizontalScaling() != 100) cw = cw * p->HorizontalScaling() / 100;
    if (cw > 0) cw += p->CharSpace();
    // A no-break space is written as a blank, which word spacing widens too.
    if ((ch == u' ' || ch == 0xA0) && p->WordSpace() > 0 && i + 1 != PW.size()) cw += p->WordSpace();
    sum += cw;
  }
  return sum - p->CharSpace();
}

}  // namespace kdn
