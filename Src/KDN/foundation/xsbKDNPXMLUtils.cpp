/*
 * Decodes raw markup bytes into UTF-8 strings and keeps the attributes of one start tag for lookup
 * by name. The free functions first normalise line ends or white space, then replace references;
 * attribute values reach them through MakeStrings or DecodedValue. A list taken raw holds only
 * byte ranges until MakePending builds the strings, which must happen while the reader's buffer is
 * still valid. FCount, not the size of FAttributes, says how many entries count. Between
 * BeginSnatch and EndSnatch, successful lookups mark their entries, so the unmarked ones can be
 * reported.
 */
#include "foundation/xsbKDNPXMLUtils.h"

#include <algorithm>
#include <cstring>

#include "foundation/KDNHTMLNames.h"
#include "foundation/xsbKDNPUtils.h"
#include "rtl/Exception.h"
#include "rtl/ObjectList.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

// Bytes from 0x80 up are accepted so that names with UTF-8 letters count as one run.
bool IsRefChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#' || c == '_' ||
         c == '-' || c == '.' || c == ':' || c >= 0x80;
}

// A reference is at most this long between '&' and ';'; longer runs are not references.
constexpr size_t kMaxRef = 40;

// The unsigned casts matter: with a signed char, bytes from 0x80 up would compare below the blank
// and UTF-8 text would be trimmed away.
std::string_view TrimControl(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

void XsbAppendUTF8(uint32_t cp, std::string &out) {
  AppendUTF8(cp, out);
}

// Decodes the reference between '&' and ';' (the name without them); false when it is not one.
static bool DecodeReference(std::string_view name, std::string &out) {
  // Expects at least one byte, which the caller checks, since name[0] is read below. Matching is
  // exact: "&LT;" finds no case here and is dropped as an unknown name.
  switch (name.size()) {
    case 2:
      if (name == "lt") return out.push_back('<'), true;
      if (name == "gt") return out.push_back('>'), true;
      break;
    case 3:
      if (name == "amp") return out.push_back('&'), true;
      break;
    case 4:
      if (name == "apos") return out.push_back('\''), true;
      if (name == "quot") return out.push_back('"'), true;
      break;
  }
  if (name[0] != '#') return true;  // an unknown named reference is dropped
  std::string_view num = name.substr(1);
  bool hex = !num.empty() && (num[0] == 'x' || num[0] == 'X');
  if (hex) num.remove_prefix(1);
  // "&#;" and "&#x;" have no digits, so they are not references and stay in the text.
  if (num.empty()) return false;
  uint32_t cp = 0;
  for (char ch : num) {
    int d;
    if (ch >= '0' && ch <= '9')
      d = ch - '0';
    else if (hex && ch >= 'a' && ch <= 'f')
      d = ch - 'a' + 10;
    else if (hex && ch >= 'A' && ch <= 'F')
      d = ch - 'A' + 10;
    else
      return false;
    // For "&#x41;" this gives 4, then 4 * 16 + 1 = 65, an 'A'. The cap below keeps the next
    // product at 0x1100000 at most, well inside 32 bits.
    cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(d);
    if (cp > 0x10FFFF) cp = 0x110000;  // stays out of range without overflowing
  }
  // A zero code becomes U+FFFD, so no NUL byte enters the text this way.
  XsbAppendUTF8(cp == 0 ? 0xFFFD : cp, out);
  return true;
}

void XsbAppendDecoded(std::string_view raw, std::string &out) {
  const char *p = raw.data();
  const char *e = p + raw.size();
  while (p < e) {
    const char *amp = static_cast<const char *>(std::memchr(p, '&', static_cast<size_t>(e - p)));
    if (!amp) {
      out.append(p, static_cast<size_t>(e - p));
      return;
    }
    out.append(p, static_cast<size_t>(amp - p));
    const char *q = amp + 1;
    // The scan stops after 40 name bytes, so a stray '&' in long text costs little; a ';' directly
    // after the 40th byte still ends a reference.
    const char *limit = std::min(e, q + kMaxRef);
    while (q < limit && IsRefChar(static_cast<unsigned char>(*q))) ++q;
    // Without the last test "&;" would pass an empty name on.
    if (q < e && *q == ';' && q > amp + 1) {
      size_t before = out.size();
      if (DecodeReference(std::string_view(amp + 1, static_cast<size_t>(q - amp - 1)), out)) {
        p = q + 1;
        continue;
      }
      out.resize(before);
    }
    // Only the '&' is consumed and scanning resumes right behind it, so a reference inside the
    // failed run is still found: "&a&lt;" gives "&a<".
    out.push_back('&');
    p = amp + 1;
  }
}

namespace {

// Appends the raw bytes with line ends (and, for values, white space) normalised.
void AppendNormalised(std::string_view raw, std::string &out, bool AValue) {
  const char *p = raw.data();
  const char *e = p + raw.size();
  while (p < e) {
    char c = *p++;
    if (c == '\r') {
      // The LF of a pair is skipped here, so "a\r\nb" gets one line end or blank, not two.
      if (p < e && *p == '\n') ++p;
      out.push_back(AValue ? ' ' : '\n');
    } else if (AValue && (c == '\n' || c == '\t')) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
}

}  // namespace

void XsbAppendText(std::string_view raw, std::string &out, bool ADecode) {
  // Text without a CR needs no normalising and is appended without a temporary copy.
  if (std::memchr(raw.data(), '\r', raw.size()) == nullptr) {
    if (ADecode)
      XsbAppendDecoded(raw, out);
    else
      out.append(raw);
    return;
  }
  if (!ADecode) {
    AppendNormalised(raw, out, false);
    return;
  }
  std::string plain;
  // Normalising never lengthens the text, so this one reservation is enough.
  plain.reserve(raw.size());
  AppendNormalised(raw, plain, false);
  XsbAppendDecoded(plain, out);
}

void XsbAppendAttributeValue(std::string_view raw, std::string &out) {
  bool white = false;
  for (char c : raw)
    if (c == '\r' || c == '\n' || c == '\t') {
      white = true;
      break;
    }
  if (!white) {
    XsbAppendDecoded(raw, out);
    return;
  }
  std::string plain;
  plain.reserve(raw.size());
  AppendNormalised(raw, plain, true);
  XsbAppendDecoded(plain, out);
}

// ---------------------------------------------------------------------------------------------

TXsbXMLAttributeList::TXsbXMLAttributeList() = default;

TXsbXMLAttributeList::~TXsbXMLAttributeList() = default;

// Entries at FCount and beyond may be left over from a larger tag, so the bound is FCount and not
// the vector's size.
void TXsbXMLAttributeList::Check(int Index) const {
  if (Index < 0 || Index >= FCount) RaiseListIndexError(Index);
}

// The entries stay in FAttributes, so their string memory is reused by the next tag. Snatching and
// a kept enum value are not reset.
void TXsbXMLAttributeList::Clear() {
  FCount = 0;
  FSorted = false;
  FPending = false;
}

// The result is a view of AScratch and holds only until the caller changes that string.
std::string_view TXsbXMLAttributeList::DecodedValue(std::string_view ARaw, std::string &AScratch) const {
  AScratch.clear();
  if (FXmlWhiteSpace)
    XsbAppendAttributeValue(ARaw, AScratch);
  else
    KDNHtmlAppendDecoded(ARaw, AScratch);
  return AScratch;
}

// Copies names and values out of the ranges, which must still point into a live buffer; afterwards
// the strings no longer depend on it. Entries 0 to ACount - 1 must exist.
void TXsbXMLAttributeList::MakeStrings(int ACount, bool ADecode, bool AXmlWhiteSpace) {
  FCount = ACount;
  FSorted = false;
  FPending = false;
  for (int i = 0; i < ACount; ++i) {
    TXsbXmlAttribute &a = FAttributes[static_cast<size_t>(i)];
    a.sAttr.assign(a.Attribute.pStart, a.Attribute.Length());
    std::string_view v = a.Value.View();
    if (!ADecode) {
      a.sVal.assign(v.data(), v.size());
    } else if (AXmlWhiteSpace) {
      a.sVal.clear();
      XsbAppendAttributeValue(v, a.sVal);
    } else if (std::memchr(v.data(), '&', v.size()) == nullptr) {
      a.sVal.assign(v.data(), v.size());
    } else {
      a.sVal.clear();
      KDNHtmlAppendDecoded(v, a.sVal);
    }
    a.Flag = 0;
  }
}

// Takes only the raw ranges, not the source's strings, and decodes them by XML rules.
void TXsbXMLAttributeList::Add(const TXsbXmlAttributeArray &AAttributes, int ACount) {
  Clear();
  ACount = std::min<int>(ACount, static_cast<int>(AAttributes.size()));
  if (ACount <= 0) return;
  if (FAttributes.size() < static_cast<size_t>(ACount)) FAttributes.resize(static_cast<size_t>(ACount));
  for (int i = 0; i < ACount; ++i) {
    FAttributes[static_cast<size_t>(i)].Attribute = AAttributes[static_cast<size_t>(i)].Attribute;
    FAttributes[static_cast<size_t>(i)].Value = AAttributes[static_cast<size_t>(i)].Value;
  }
  MakeStrings(ACount, true);
}

void TXsbXMLAttributeList::Add(std::string_view AName, std::string_view AValue) {
  // Must come first: were the list still pending, a later MakeStrings would overwrite this entry's
  // strings from its empty ranges.
  MakePending();
  if (static_cast<size_t>(FCount) >= FAttributes.size()) FAttributes.resize(GrownSize(FAttributes.size()));
  TXsbXmlAttribute &a = FAttributes[static_cast<size_t>(FCount++)];
  // A null pStart makes NameView, ValueView and the hashes use the strings; a reused entry could
  // still hold old ranges.
  a.Attribute = TXsbXMLString();
  a.Value = TXsbXMLString();
  a.sAttr.assign(AName);
  a.sVal.assign(AValue);
  a.Flag = 0;
  FSorted = false;
}

// Appends without clearing. The source's strings must already be made, as its raw ranges are not
// read.
void TXsbXMLAttributeList::Assign(const TXsbXmlAttributeArray &AAttributes, int ACount) {
  ACount = std::min<int>(ACount, static_cast<int>(AAttributes.size()));
  for (int i = 0; i < ACount; ++i)
    Add(AAttributes[static_cast<size_t>(i)].sAttr, AAttributes[static_cast<size_t>(i)].sVal);
}

const std::string &TXsbXMLAttributeList::GetAttributes(int Index) const {
  Check(Index);
  MakePending();
  return FAttributes[static_cast<size_t>(Index)].sAttr;
}

const std::string &TXsbXMLAttributeList::GetValues(int Index) const {
  Check(Index);
  MakePending();
  return FAttributes[static_cast<size_t>(Index)].sVal;
}

// The raw name when the attribute came from the buffer, else its name string.
#define KDN_ATTR_NAME(i)                                                                                       \
  (FAttributes[static_cast<size_t>(i)].Attribute.pStart ? FAttributes[static_cast<size_t>(i)].Attribute.View() \
                                                        : std::string_view(FAttributes[static_cast<size_t>(i)].sAttr))

uint32_t TXsbXMLAttributeList::GetHashA(int Index) const {
  Check(Index);
  return CalcHash_A(KDN_ATTR_NAME(Index));
}
uint32_t TXsbXMLAttributeList::GetHashB(int Index) const {
  Check(Index);
  return CalcHash_B(KDN_ATTR_NAME(Index));
}
uint32_t TXsbXMLAttributeList::GetHashC(int Index) const {
  Check(Index);
  return CalcHash_C(KDN_ATTR_NAME(Index));
}
uint32_t TXsbXMLAttributeList::GetHashD(int Index) const {
  Check(Index);
  return CalcHash_D(KDN_ATTR_NAME(Index));
}
#undef KDN_ATTR_NAME

// Sorts indexes and leaves the entries in place, so positions held by callers stay valid. Being
// stable, it keeps duplicate names in tag order.
void TXsbXMLAttributeList::Sort() {
  MakePending();
  FSortList.resize(static_cast<size_t>(FCount));
  for (int i = 0; i < FCount; ++i) FSortList[static_cast<size_t>(i)] = i;
  std::stable_sort(FSortList.begin(), FSortList.end(), [this](int a, int b) {
    return FAttributes[static_cast<size_t>(a)].sAttr < FAttributes[static_cast<size_t>(b)].sAttr;
  });
  FSorted = true;
}

// Returns an index into FAttributes, in tag order, on both paths. Up to 8 entries are scanned;
// more are searched by bisection over FSortList. With duplicate names both paths give the first
// one.
int TXsbXMLAttributeList::Find(std::string_view AName) {
  MakePending();
  int found = -1;
  if (FCount <= 8) {
    for (int i = 0; i < FCount; ++i)
      if (FAttributes[static_cast<size_t>(i)].sAttr == AName) {
        found = i;
        break;
      }
  } else {
    if (!FSorted) Sort();
    auto it = std::lower_bound(FSortList.begin(), FSortList.end(), AName, [this](int a, std::string_view n) {
      return FAttributes[static_cast<size_t>(a)].sAttr < n;
    });
    if (it != FSortList.end() && FAttributes[static_cast<size_t>(*it)].sAttr == AName) found = *it;
  }
  if (found >= 0 && FSnatching) FAttributes[static_cast<size_t>(found)].Flag = 1;
  return found;
}

// AValue is left untouched when the name is missing.
bool TXsbXMLAttributeList::Find(std::string_view AName, std::string &AValue) {
  int i = Find(AName);
  if (i < 0) return false;
  AValue.assign(TrimControl(FAttributes[static_cast<size_t>(i)].sVal));
  return true;
}

std::string TXsbXMLAttributeList::AsString(std::string_view AName) {
  std::string v;
  Find(AName, v);
  return v;
}

std::string TXsbXMLAttributeList::AsStringDef(std::string_view AName, std::string_view ADefault) {
  std::string v;
  if (!Find(AName, v)) return std::string(ADefault);
  return v;
}

int32_t TXsbXMLAttributeList::AsIntegerDef(std::string_view AName, int32_t ADefault) {
  std::string v;
  if (!Find(AName, v)) return ADefault;
  // "unbounded" maps to the largest int32_t, so comparisons against a maximum count work without a
  // special case.
  if (v == "unbounded") return 2147483647;
  return XmlStrToIntDef(v, ADefault);
}

bool TXsbXMLAttributeList::AsBoolDef(std::string_view AName, bool ADefault) {
  std::string v;
  if (!Find(AName, v)) return ADefault;
  // Only ASCII letters are folded: "TRUE" is accepted, while other text, "1" included, gives
  // ADefault.
  for (char &c : v)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  if (v == "true") return true;
  if (v == "false") return false;
  return ADefault;
}

// The result is the position in AEnums, compared with case: "b" in {"a", "b"} gives 1.
int TXsbXMLAttributeList::AsEnumDef(std::string_view AName, const std::vector<std::string_view> &AEnums, int ADefault) {
  std::string v;
  if (!Find(AName, v)) return ADefault;
  for (size_t i = 0; i < AEnums.size(); ++i)
    if (AEnums[i] == v) return static_cast<int>(i);
  // A later unlisted value replaces an earlier one that EnumError has not fetched.
  if (FSnatching) FBadEnumValue = v;
  return ADefault;
}

std::string TXsbXMLAttributeList::EnumError() {
  std::string r;
  r.swap(FBadEnumValue);
  return r;
}

std::string TXsbXMLAttributeList::AsXmlText2(int AIndex) const {
  Check(AIndex);
  MakePending();
  const TXsbXmlAttribute &a = FAttributes[static_cast<size_t>(AIndex)];
  return a.sAttr + "=\"" + a.sVal + "\"";
}

std::string TXsbXMLAttributeList::AsXmlText() const {
  std::string s;
  for (int i = 0; i < FCount; ++i) {
    if (i > 0) s.push_back(' ');
    s += AsXmlText2(i);
  }
  return std::string(TrimControl(s));
}

// Cuts each name after its first ':', so "a:b" becomes "b"; a name that starts with ':' is kept
// whole.
void TXsbXMLAttributeList::ClearNamespace() {
  for (int i = 0; i < FCount; ++i) {
    TXsbXmlAttribute &a = FAttributes[static_cast<size_t>(i)];
    if (FPending && a.Attribute.pStart) {
      // Only the raw name is made yet: its string is made from it later. Names are short: a plain
      // scan rather than a library call.
      char *c = a.Attribute.pStart;
      while (c < a.Attribute.pEnd && *c != ':') ++c;
      if (c < a.Attribute.pEnd && c != a.Attribute.pStart) a.Attribute.pStart = c + 1;
      continue;
    }
    size_t p = a.sAttr.find(':');
    if (p == std::string::npos || p == 0) continue;
    a.sAttr.erase(0, p + 1);
    // The raw name is cut too, since NameView and the hashes prefer it to the string.
    if (a.Attribute.pStart) {
      char *c = static_cast<char *>(std::memchr(a.Attribute.pStart, ':', a.Attribute.Length()));
      if (c) a.Attribute.pStart = c + 1;
    }
  }
  // Shorter names may sort differently, so the next large lookup must rebuild the order.
  FSorted = false;
}

void TXsbXMLAttributeList::BeginSnatch() {
  // MakeStrings also zeroes the flags, so pending strings are made before any mark is set.
  MakePending();
  FSnatching = true;
  for (int i = 0; i < FCount; ++i) FAttributes[static_cast<size_t>(i)].Flag = 0;
}

}  // namespace kdn
