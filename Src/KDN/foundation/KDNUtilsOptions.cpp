// The debug text holder, the options with their ini section, and the text and file routines that
// work on string lists.
#include <algorithm>
#include <filesystem>

#include "foundation/KDNUtils.h"
#include "rtl/IniFiles.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

// ---- Text and files ----

namespace {

// Drops a blank only when the last character kept is a blank too, so "a   b" becomes "a b". A
// leading run shrinks to one blank and is not removed.
String CollapseBlanks(const String &AText) {
  String r;
  r.reserve(AText.size());
  for (Char c : AText)
    if (c != u' ' || r.empty() || r.back() != u' ') r.push_back(c);
  return r;
}

}  // namespace

// Joins lines into one paragraph until an empty line closes it. A second empty line in a row adds
// an empty string, and ADest is appended to, not cleared.
void FixupFixedWidthText(const TStringList &ASource, TStringList &ADest) {
  String para;
  for (int i = 0; i < ASource.Count(); ++i) {
    const String &line = ASource[i];
    if (line.empty()) {
      ADest.Add(CollapseBlanks(para));
      para.clear();
      continue;
    }
    // A line of a single blank is its own separator, so none is put before it; "ab" followed by
    // "cd" gives "ab cd".
    if (!para.empty() && para.back() != u' ' && line != u" ") para.push_back(u' ');
    para += line;
  }
  // The last paragraph, also when no empty line closes it.
  if (!para.empty()) ADest.Add(CollapseBlanks(para));
}

namespace {

bool MatchesMask(StringView AName, StringView AMask) {
  if (AMask == u"*.*" || AMask == u"*") return true;
  // Iterative wildcard match with back-tracking to the last '*'.
  size_t n = 0, m = 0, starM = StringView::npos, starN = 0;
  while (n < AName.size()) {
    if (m < AMask.size() && (AMask[m] == u'?' || AMask[m] == AName[n])) {
      ++n;
      ++m;
    } else if (m < AMask.size() && AMask[m] == u'*') {
      starM = m++;
      starN = n;
    } else if (starM != StringView::npos) {
      // The star takes one character more and the mask restarts behind it: for "a.txt" against
      // "*.txt", '.' fails on 'a', so n goes from 0 to 1 and the rest matches.
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < AMask.size() && AMask[m] == u'*') ++m;
  return m == AMask.size();
}

// The mask is applied to files only, so a subfolder is entered whatever its name. A folder that
// cannot be opened sets ec and adds nothing.
void SearchFolder(const String &AMask, const String &APath, TStringList &AList, bool ARecursive) {
  namespace fs = std::filesystem;
  String path = VerifyPath(APath);
  std::error_code ec;
  std::vector<String> files, folders;
  for (fs::directory_iterator it(fs::path(StringToUTF8(path)), ec), end; !ec && it != end; it.increment(ec)) {
    String name = UTF8ToString(it->path().filename().string());
    std::error_code typeError;
    if (it->is_symlink(typeError) && it->is_directory(typeError)) continue;  // no cycles through links
    if (it->is_directory(typeError))
      folders.push_back(name);
    else if (MatchesMask(name, AMask))
      files.push_back(name);
  }
  // Directory iteration has no defined order; sorting keeps the list the same from run to run,
  // with a folder's own files before those of its subfolders.
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  for (const String &f : files) AList.Add(path + f);
  if (ARecursive)
    for (const String &d : folders)
      if (d != u"." && d != u"..") SearchFolder(AMask, path + d, AList, true);
}

}  // namespace

bool SearchFiles(StringView AMask, StringView APath, TStringList &AList, bool ARecursive) {
  SearchFolder(String(AMask), String(APath), AList, ARecursive);
  // AList is not cleared before the search, so entries it held already count here too.
  return AList.Count() > 0;
}

// ---- Debug text holder ----

TKDNDebug::TKDNDebug() : FLines(std::make_unique<TStringList>()) {}
TKDNDebug::~TKDNDebug() = default;

void TKDNDebug::AddLine(const String &AText) {
  FLines->Add(AText);
}

void TKDNDebug::SetText(int AIndex, const String &AText) {
  FText[AIndex - 1] = AText;
  // Fired after the store, so a handler that calls Text(AIndex) gets the new value.
  if (FDebugEvent) FDebugEvent(AIndex);
}

String TKDNDebug::Text(int AIndex) const {
  // The index counts from 1: Text(1) reads FText[0], and anything outside 1 to 4 gives an empty
  // string.
  return (AIndex >= 1 && AIndex <= 4) ? FText[AIndex - 1] : String();
}

void TKDNDebug::ShowLines() {
  // A handler has to take the lines during this call, because they are cleared right after it,
  // even when no handler is set.
  if (FDebugEvent) FDebugEvent(3);
  FLines->Clear();
}

TKDNDebug *G_KDNDebug() {
  static TKDNDebug debug;
  return &debug;
}

// ---- Options ----

TKDNSysOptions::TKDNSysOptions() : FSpellLanguages(std::make_unique<TStringList>()) {}
TKDNSysOptions::~TKDNSysOptions() = default;

void TKDNSysOptions::Assign(const TKDNSysOptions &AOpts) {
  FUndoEnabled = AOpts.FUndoEnabled;
  FShowParaMarks = AOpts.FShowParaMarks;
  FGraphicShowSizeLabels = AOpts.FGraphicShowSizeLabels;
  FGraphicShowRotateBox = AOpts.FGraphicShowRotateBox;
  FGraphicCanCrop = AOpts.FGraphicCanCrop;
  FGraphicLiveUpdate = AOpts.FGraphicLiveUpdate;
  FGraphicEmoticons = AOpts.FGraphicEmoticons;
  FGraphicShowMargins = AOpts.FGraphicShowMargins;
  FUnits = AOpts.FUnits;
  FTextHighlightFootnotes = AOpts.FTextHighlightFootnotes;
  FTextHighlightFNotesCl = AOpts.FTextHighlightFNotesCl;
  FDefaultFilename = AOpts.FDefaultFilename;
}

void TKDNSysOptions::Load(const String &ASectionName) {
  if (!FiniFile) return;
  FSpellCheckerDLLPath = FiniFile->ReadString(ASectionName, u"SpellCheckerDLLPath", u"");
  FSpellCheckerDictPath = FiniFile->ReadString(ASectionName, u"SpellCheckerDictPath", u"");
  FSpellSelectedLanguage = FiniFile->ReadString(ASectionName, u"SpellSelectedLanguage", u"");
  Integer units = FiniFile->ReadInteger(ASectionName, u"Units", asoduCentimeters);
  // A stored value outside the known units is ignored.
  if (units >= asoduPoints && units <= asoduPicas) FUnits = static_cast<TKDNSysOptDistUnit>(units);
}

void TKDNSysOptions::Save(const String &ASectionName) {
  if (!FiniFile) return;
  FiniFile->WriteString(ASectionName, u"SpellCheckerDLLPath", FSpellCheckerDLLPath);
  FiniFile->WriteString(ASectionName, u"SpellCheckerDictPath", FSpellCheckerDictPath);
  FiniFile->WriteString(ASectionName, u"SpellSelectedLanguage", FSpellSelectedLanguage);
  // The ordinal of the unit is stored, so reordering the enumeration would change what existing
  // ini files mean to Load. The key names must match there as well.
  FiniFile->WriteInteger(ASectionName, u"Units", FUnits);
}

double TKDNSysOptions::UnitStrToVal(StringView AVal) const {
  String text = Trim(AVal);
  Char sep = FormatSettings().DecimalSeparator;
  size_t n = 0;
  while (n < text.size() && ((text[n] >= u'0' && text[n] <= u'9') || text[n] == sep)) ++n;
  double v = 0;
  if (!TryStrToFloat(StringView(text).substr(0, n), v)) v = 0;
  return UnitToVal(v);
}

String TKDNSysOptions::UnitsShortStr() const {
  String label(UnitLabel(FUnits));
  // Cuts the first character off the label, so a label needs at least one.
  return label.substr(1);
}

}  // namespace kdn
