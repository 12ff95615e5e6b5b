/*
 * Loads a text file of sections into a list of lines and answers each query by scanning that list,
 * with no index beside it. Look-ups first find the line range of a section, then a key inside it.
 * Changes edit the lines in place and then rewrite the whole file in the encoding found on
 * loading, which is why comments, blank lines and unknown text survive. The typed reads and writes
 * are conversions around ReadString and WriteString.
 */
#include "rtl/IniFiles.h"

#include "rtl/CodePages.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

// Trims control characters such as tabs as well as blanks. The result is a view into the caller's
// text and is valid only as long as that text is.
StringView TrimView(StringView s) {
  while (!s.empty() && s.front() <= u' ') s.remove_prefix(1);
  while (!s.empty() && s.back() <= u' ') s.remove_suffix(1);
  return s;
}

// The name of a "[name]" line, or false.
bool SectionName(StringView line, StringView &name) {
  StringView t = TrimView(line);
  if (t.size() < 2 || t.front() != u'[') return false;
  size_t close = t.find(u']');
  if (close == StringView::npos) return false;
  // Text after the first ']' is ignored: "[ a ] x" names the section "a".
  name = TrimView(t.substr(1, close - 1));
  return true;
}

// The key and raw value of a "key=value" line; comments and lines without '=' are not keys.
bool KeyLine(StringView line, StringView &key, StringView &value) {
  StringView t = TrimView(line);
  if (t.empty() || t.front() == u';' || t.front() == u'#' || t.front() == u'[') return false;
  // Only the first '=' separates, so "a=b=c" is key "a" with value "b=c".
  size_t eq = t.find(u'=');
  if (eq == StringView::npos) return false;
  key = TrimView(t.substr(0, eq));
  value = TrimView(t.substr(eq + 1));
  return true;
}

}  // namespace

TIniFile::TIniFile(const std::string &AFileNameUTF8) : TIniFile(UTF8ToString(AFileNameUTF8)) {}

TIniFile::TIniFile(const String &AFileName) : FFileName(AFileName) {
  // The lines stay empty and the encoding stays UTF-8 without a mark; the first write creates the
  // file.
  if (!FileExists(AFileName)) return;
  TMemoryStream m;
  m.LoadFromFile(AFileName);
  std::string_view b(reinterpret_cast<const char *>(m.Memory()), static_cast<size_t>(m.Size()));
  String text;
  if (b.substr(0, 3) == "\xEF\xBB\xBF") {
    FBOM = true;
    text = AnsiToString(b.substr(3), CP_UTF8);
  } else if (b.substr(0, 2) == "\xFF\xFE") {
    FBOM = true;
    FCodePage = CP_UTF16LE;
    text = AnsiToString(b.substr(2), CP_UTF16LE);
  } else if (IsValidUTF8(b)) {
    text = AnsiToString(b, CP_UTF8);
  } else {
    // Reached only when the bytes are not valid UTF-8. Plain ASCII passes the test above and
    // therefore counts as UTF-8.
    FCodePage = SystemCodePage();
    text = AnsiToString(b, FCodePage);
  }
  TStringList lines;
  lines.SetText(text);
  for (int i = 0; i < lines.Count(); ++i) FLines.push_back(lines[i]);
}

TIniFile::~TIniFile() = default;

int TIniFile::FindSection(const String &Section, int &End) const {
  int n = static_cast<int>(FLines.size());
  for (int i = 0; i < n; ++i) {
    StringView name;
    if (SectionName(FLines[static_cast<size_t>(i)], name) && AnsiSameText(name, Section)) {
      End = i + 1;
      StringView other;
      while (End < n && !SectionName(FLines[static_cast<size_t>(End)], other)) ++End;
      return i;
    }
  }
  // End is no usable bound here, so callers test the returned header line first.
  End = -1;
  return -1;
}

int TIniFile::FindKey(int First, int End, const String &Ident, String *Value) const {
  for (int i = First; i < End; ++i) {
    StringView key, value;
    if (KeyLine(FLines[static_cast<size_t>(i)], key, value) && AnsiSameText(key, Ident)) {
      if (Value) {
        // The size test keeps a value that is one single quote character from being taken for a
        // pair.
        if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
          value = value.substr(1, value.size() - 2);
        *Value = String(value);
      }
      return i;
    }
  }
  return -1;
}

String TIniFile::ReadString(const String &Section, const String &Ident, const String &Default) const {
  int end = 0;
  int head = FindSection(Section, end);
  String value;
  // A key that is present with nothing after '=' gives an empty text, not Default.
  if (head < 0 || FindKey(head + 1, end, Ident, &value) < 0) return Default;
  return value;
}

Integer TIniFile::ReadInteger(const String &Section, const String &Ident, Integer Default) const {
  // A missing key arrives as an empty text, which does not parse, so the one Default covers both
  // cases.
  return StrToIntDef(ReadString(Section, Ident, String()), Default);
}

bool TIniFile::ReadBool(const String &Section, const String &Ident, bool Default) const {
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const String &Section, const String &Ident, double Default) const {
  return StrToFloatDef(ReadString(Section, Ident, String()), Default, TFormatSettings::Invariant());
}

void TIniFile::WriteString(const String &Section, const String &Ident, const String &Value) {
  int end = 0;
  int head = FindSection(Section, end);
  if (head < 0) {
    // Sets a new section off from the text before it with one blank line, unless there is one
    // already.
    if (!FLines.empty() && !TrimView(FLines.back()).empty()) FLines.emplace_back();
    FLines.push_back(u"[" + Section + u"]");
    FLines.push_back(Ident + u"=" + Value);
  } else {
    int at = FindKey(head + 1, end, Ident, nullptr);
    if (at >= 0) {
      // key is a view into the line about to be replaced; its text is copied into the new line
      // before the assignment. Blanks around the key and the '=' are not kept: "  Name = 1"
      // becomes "Name=2".
      StringView key, old;
      KeyLine(FLines[static_cast<size_t>(at)], key, old);
      FLines[static_cast<size_t>(at)] = String(key) + u"=" + Value;  // the key keeps its spelling
    } else {
      // After the last line of the section that is not blank.
      int last = end;
      while (last > head + 1 && TrimView(FLines[static_cast<size_t>(last - 1)]).empty()) --last;
      // Blank lines before the next header stay below the new key. With the header at 0, a key at
      // 1, a blank at 2 and the next header at 3, the new line goes in at 2.
      FLines.insert(FLines.begin() + last, Ident + u"=" + Value);
    }
  }
  UpdateFile();
}

void TIniFile::WriteInteger(const String &Section, const String &Ident, Integer Value) {
  WriteString(Section, Ident, IntToStr(Value));
}

void TIniFile::WriteBool(const String &Section, const String &Ident, bool Value) {
  WriteString(Section, Ident, Value ? u"1" : u"0");
}

void TIniFile::WriteFloat(const String &Section, const String &Ident, double Value) {
  WriteString(Section, Ident, FloatToStr(Value, TFormatSettings::Invariant()));
}

void TIniFile::ReadSection(const String &Section, TStringList &Strings) const {
  Strings.Clear();
  int end = 0;
  int head = FindSection(Section, end);
  for (int i = head + 1; head >= 0 && i < end; ++i) {
    StringView key, value;
    if (KeyLine(FLines[static_cast<size_t>(i)], key, value)) Strings.Add(String(key));
  }
}

void TIniFile::ReadSections(TStringList &Strings) const {
  Strings.Clear();
  for (const String &line : FLines) {
    StringView name;
    if (SectionName(line, name)) Strings.Add(String(name));
  }
}

void TIniFile::ReadSectionValues(const String &Section, TStringList &Strings) const {
  Strings.Clear();
  int end = 0;
  int head = FindSection(Section, end);
  for (int i = head + 1; head >= 0 && i < end; ++i) {
    StringView key, value;
    // Enclosing quotes stay in the value here, unlike in ReadString.
    if (KeyLine(FLines[static_cast<size_t>(i)], key, value)) Strings.Add(String(key) + u"=" + String(value));
  }
}

bool TIniFile::SectionExists(const String &Section) const {
  int end = 0;
  return FindSection(Section, end) >= 0;
}

bool TIniFile::ValueExists(const String &Section, const String &Ident) const {
  int end = 0;
  int head = FindSection(Section, end);
  return head >= 0 && FindKey(head + 1, end, Ident, nullptr) >= 0;
}

void TIniFile::EraseSection(const String &Section) {
  int end = 0;
  int head = FindSection(Section, end);
  if (head < 0) return;
  // The range runs to the next header, so comments and blank lines in between go too. A later
  // section of the same name remains.
  FLines.erase(FLines.begin() + head, FLines.begin() + end);
  UpdateFile();
}

void TIniFile::DeleteKey(const String &Section, const String &Ident) {
  int end = 0;
  int head = FindSection(Section, end);
  int at = head < 0 ? -1 : FindKey(head + 1, end, Ident, nullptr);
  // Nothing was removed, so the file is not rewritten.
  if (at < 0) return;
  FLines.erase(FLines.begin() + at);
  UpdateFile();
}

void TIniFile::UpdateFile() {
  String text;
  for (const String &line : FLines) text += line + u"\r\n";
  // A file read in an 8-bit code page turns UTF-8 when a new value does not fit the code page.
  if (FCodePage != CP_UTF8 && FCodePage != CP_UTF16LE && !CanEncode(text, FCodePage)) {
    FCodePage = CP_UTF8;
    // With the mark, the next load recognises UTF-8 at its first test.
    FBOM = true;
  }
  std::string bytes;
  if (FBOM) bytes = FCodePage == CP_UTF16LE ? "\xFF\xFE" : "\xEF\xBB\xBF";
  bytes += StringToAnsi(text, FCodePage);
  // The bytes are complete before the file is created, so a failure while building them leaves the
  // old file as it was.
  TFileStream f(FFileName, fmCreate);
  f.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
}

}  // namespace kdn
