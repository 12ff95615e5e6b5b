#include "foundation/xsbKDNPXML.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "foundation/KDNHTMLNames.h"
#include "foundation/KDNMemoryBudget.h"
#include "foundation/xsbKDNPUtils.h"
#include "rtl/CodePages.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

constexpr const char *kSyntaxNoLt = "Syntax error in XML: can not find \"<\"";
constexpr const char *kUnexpectedEof = "Unexpected end of file in XML";

inline bool IsWs(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

[[noreturn]] void RaiseEof() {
  throw EXsbCutShort(kUnexpectedEof);
}

inline char *FindChar(char *p, char *e, char c) {
  return p < e ? static_cast<char *>(std::memchr(p, c, static_cast<size_t>(e - p))) : nullptr;
}

// The first occurrence of a marker in [p, e), or nullptr.
char *FindSeq(char *p, char *e, std::string_view marker) {
  while (p && e - p >= static_cast<std::ptrdiff_t>(marker.size())) {
    p = FindChar(p, e - marker.size() + 1, marker[0]);
    if (!p) return nullptr;
    if (std::memcmp(p, marker.data(), marker.size()) == 0) return p;
    ++p;
  }
  return nullptr;
}

inline bool StartsWith(const char *p, const char *e, std::string_view s) {
  return e - p >= static_cast<std::ptrdiff_t>(s.size()) && std::memcmp(p, s.data(), s.size()) == 0;
}

// Every attribute value the reader finds in a file passes here before anyone copies it. A long one
// is asked of the load's memory budget for all the copies it will take on its way into a document:
// decoded, widened to two bytes a character, kept by the DOM or the part's object and by the
// model's item (a link's target, a bookmark's name, a style's name), each of those copied again
// where it is trimmed, resolved or joined: a link's target, the longest way, takes some 22 times its
// bytes. Asked here, before the
// first of them, the load ends with the budget's message while the process is still within its
// budget, whichever reader (a package's parts, HTML, ODF) and whichever attribute it is. A text
// node asks for its own copy and its widened form where it is taken (Text).
constexpr int64_t kCopiesOfAValue = 24;
inline void ReserveAttributeValue(const char *AStart, const char *AEnd) {
  KDNBudgetReserveLarge(static_cast<int64_t>(AEnd - AStart) * kCopiesOfAValue);
}

// Widens bytes taken as Latin-1 to UTF-8.
void AppendLatin1(std::string_view s, std::string &out) {
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out.push_back(ch);
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Code pages

String KdCodepageCvtText(uint32_t ACodePage, std::string_view AData) {
  return AnsiToString(AData, ACodePage);
}

uint32_t XsbEncodingToCodePage(std::string_view AEncoding) {
  std::string e = LowerCase(AEncoding);
  struct Entry {
    const char *name;
    uint32_t cp;
  };
  static constexpr Entry kNames[] = {
      {"utf-8", CP_UTF8},    {"utf8", CP_UTF8},       {"utf-16", CP_UTF16LE}, {"utf-16le", CP_UTF16LE},
      {"utf-16be", 1201},    {"us-ascii", 20127},     {"ascii", 20127},       {"iso-8859-1", 28591},
      {"latin1", 28591},     {"iso-8859-2", 28592},   {"iso-8859-5", 28595},  {"iso-8859-7", 28597},
      {"iso-8859-9", 28599}, {"iso-8859-15", 28605},  {"koi8-r", 20866},      {"shift_jis", 932},
      {"shift-jis", 932},    {"gb2312", 936},         {"gbk", 936},           {"big5", 950},
      {"euc-kr", 949},       {"ks_c_5601-1987", 949}, {"euc-jp", 20932},
  };
  for (const Entry &n : kNames)
    if (e == n.name) return n.cp;
  // windows-1250 .. windows-1258, cp1252, cp437 ...
  for (std::string_view prefix : {"windows-", "cp"}) {
    if (e.size() > prefix.size() && e.compare(0, prefix.size(), prefix) == 0) {
      uint32_t v = 0;
      for (size_t i = prefix.size(); i < e.size(); ++i) {
        if (e[i] < '0' || e[i] > '9' || v > 100000) return 0;
        v = v * 10 + static_cast<uint32_t>(e[i] - '0');
      }
      return v;
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Reader

TXsbReadXML::TXsbReadXML() : FAttrList(std::make_unique<TXsbXMLAttributeList>()) {}

TXsbReadXML::~TXsbReadXML() = default;

void TXsbReadXML::Clear() {
  FAborted = false;
}

int64_t TXsbReadXML::LoadFromStream(TStream *AStream) {
  return Load(AStream, false);
}

int64_t TXsbReadXML::LoadFromStreamHtml(TStream *AStream) {
  return Load(AStream, true);
}

int64_t TXsbReadXML::LoadFromFile(const String &AFilename) {
  TFileStream f(AFilename, fmOpenRead | fmShareDenyWrite);
  return LoadFromStream(&f);
}

int64_t TXsbReadXML::LoadFromFile(const std::string &AFilenameUTF8) {
  TFileStream f(AFilenameUTF8, fmOpenRead | fmShareDenyWrite);
  return LoadFromStream(&f);
}

int64_t TXsbReadXML::Load(TStream *AStream, bool AHtml) {
  FStream = AStream;
  FRow = 0;
  FHtml = AHtml;
  FConvertedFrom.clear();
  // Frees the buffer on every way out, so no range outlives the load.
  struct Release {
    TXsbReadXML *r;
    ~Release() {
      r->FOwned.reset();
      std::string().swap(r->FConverted);
      r->FData = nullptr;
      r->FSize = 0;
      r->FEnd = r->FCur = r->FRowPos = nullptr;
      r->FConstructStart = nullptr;
      r->FSkipContent = false;
      r->FTag = r->FNamespace = r->FText = r->FComment = TXsbXMLString();
      r->FHasText = r->FHasNamespace = false;
      r->FAttrList->Clear();
    }
  } release{this};
  int64_t size = AStream->Size() - AStream->Position();
  if (size < 0) size = 0;
  int64_t got = 0;
  auto *memory = dynamic_cast<TMemoryStream *>(AStream);
  if (memory && !AHtml) {
    // A part already in memory is walked where it is; XML mode never writes into the bytes.
    FData = reinterpret_cast<char *>(memory->Memory()) + memory->Position();
    got = size;
    memory->Seek(0, soEnd);
  } else {
    FOwned = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(size) + 1);
    while (got < size) {
      int64_t n = AStream->Read(FOwned.get() + got, size - got);
      if (n <= 0) break;
      got += n;
    }
    FData = FOwned.get();
  }
  FSize = static_cast<size_t>(got);
  if (got < 3) return got;
  if (!AHtml) ConvertEncoding();
  Parse(AHtml);
  return got;
}

// Brings UTF-16 input and declared 8-bit encodings to UTF-8 before the walk.
void TXsbReadXML::ConvertEncoding() {
  const auto *u = reinterpret_cast<const unsigned char *>(FData);
  size_t n = FSize;
  bool le = (u[0] == 0xFF && u[1] == 0xFE) || (u[0] == '<' && u[1] == 0);
  bool be = (u[0] == 0xFE && u[1] == 0xFF) || (u[0] == 0 && u[1] == '<');
  if (le || be) {
    // Half as many characters as bytes, two bytes each, and up to three each once in UTF-8: asked
    // of the budget before any is taken, as every string a file brings is.
    KDNBudgetReserveLarge(static_cast<int64_t>(n / 2) * 5);
    String w;
    w.reserve(n / 2);
    for (size_t i = 0; i + 1 < n; i += 2)
      w.push_back(static_cast<Char>(le ? (u[i] | (u[i + 1] << 8)) : ((u[i] << 8) | u[i + 1])));
    if (!w.empty() && w[0] == 0xFEFF) w.erase(0, 1);
    FConverted = StringToUTF8(w);
    FData = FConverted.data();
    FSize = FConverted.size();
    FBOM = le ? kdbomUTF16LE : kdbomUTF16BE;
    FConvertedFrom = "utf-16";
    return;
  }
  size_t start = StartsWith(FData, FData + n, "\xEF\xBB\xBF") ? 3 : 0;
  if (start) FBOM = kdbomUTF8;
  std::string_view head(FData + start, std::min<size_t>(n - start, 512));
  if (head.substr(0, 5) != "<?xml") return;
  size_t close = head.find("?>");
  size_t enc = head.find("encoding");
  if (close == std::string_view::npos || enc == std::string_view::npos || enc > close) return;
  size_t q = head.find_first_of("\"'", enc);
  if (q == std::string_view::npos || q > close) return;
  size_t q2 = head.find(head[q], q + 1);
  if (q2 == std::string_view::npos || q2 > close) return;
  std::string encoding = LowerCase(head.substr(q + 1, q2 - q - 1));
  uint32_t cp = XsbEncodingToCodePage(encoding);
  if (cp == 0 || cp == CP_UTF8 || cp == CP_UTF16LE || cp == 1201 || !IsCodePageSupported(cp)) return;
  // A byte-order mark of UTF-8 says more than the declaration.
  if (start) return;
  // As many characters as bytes, two bytes each, and up to three each once in UTF-8.
  KDNBudgetReserveLarge(static_cast<int64_t>(FSize) * 5);
  FConverted = StringToUTF8(AnsiToString(std::string_view(FData, FSize), cp));
  FData = FConverted.data();
  FSize = FConverted.size();
  FConvertedFrom = encoding;
}

void TXsbReadXML::Declaration() {
  if (!CmpTag("xml")) return;
  std::string enc;
  if (!FAttrList->Find("encoding", enc)) return;
  std::string lower = LowerCase(enc);
  if (lower == "utf-8" || (!FConvertedFrom.empty() && lower == FConvertedFrom)) return;
  throw Exception("Unsupported encoding of xml: \"" + enc + "\". Must be utf-8");
}

void TXsbReadXML::SetName(char *s, char *e) {
  char *colon = nullptr;
  for (char *c = e; c > s;)
    if (*--c == ':') {
      colon = c;
      break;
    }
  if (colon) {
    FNamespace = {s, colon};
    FTag = {colon + 1, e};
    FHasNamespace = true;
  } else {
    FNamespace = {s, s};
    FTag = {s, e};
    FHasNamespace = false;
  }
}

void TXsbReadXML::Parse(bool AHtml) {
  char *b = FData;
  FEnd = b + FSize;
  FRowPos = b;
  char *p = FindChar(b, FEnd, '<');
  if (!p) throw Exception(kSyntaxNoLt);
  while (p && p < FEnd && !FAborted) {
    char *q = p + 1;
    if (q >= FEnd) RaiseEof();
    FConstructStart = p;
    switch (*q) {
      case '!':
        p = ParseBang(p, AHtml);
        break;
      case '?':
        p = ParsePI(p);
        break;
      case '/':
        p = ParseEndTag(p, AHtml);
        break;
      default:
        p = ParseStartTag(p, AHtml);
        break;
    }
  }
}

// '<!': a comment, a CDATA section outside text, or a document type declaration.
char *TXsbReadXML::ParseBang(char *p, bool AHtml) {
  char *e = FEnd;
  char *after;
  if (StartsWith(p, e, "<!--")) {
    char *close = FindSeq(p + 4, e, "-->");
    if (close) {
      FComment = {p + 4, close};
      after = close + 3;
    } else {
      // An unclosed comment in HTML ends at the first '>'.
      char *gt = AHtml ? FindChar(p + 4, e, '>') : nullptr;
      if (!gt) RaiseEof();
      FComment = {p + 4, gt};
      after = gt + 1;
    }
  } else if (!AHtml && StartsWith(p, e, "<![CDATA[")) {
    char *close = FindSeq(p + 9, e, "]]>");
    if (!close) RaiseEof();
    FCur = close + 3;
    return FindChar(close + 3, e, '<');
  } else if (AHtml) {
    char *gt = FindChar(p + 2, e, '>');
    if (!gt) RaiseEof();
    FComment = {p + 2, gt};
    after = gt + 1;
  } else {
    // A document type declaration: its end is the '>' outside quotes and the internal subset.
    char *s = p + 2;
    int depth = 0;
    for (;;) {
      if (s >= e) RaiseEof();
      char c = *s;
      if (c == '"' || c == '\'') {
        s = FindChar(s + 1, e, c);
        if (!s) RaiseEof();
      } else if (c == '[') {
        ++depth;
      } else if (c == ']') {
        if (depth > 0) --depth;
      } else if (c == '>' && depth == 0) {
        break;
      } else if (c == '<' && StartsWith(s, e, "<!--")) {
        s = FindSeq(s + 4, e, "-->");
        if (!s) RaiseEof();
        s += 2;
      }
      ++s;
    }
    FCur = s + 1;
    return FindChar(s + 1, e, '<');
  }
  // Trailing '-' of "--->" and of HTML's loose forms are not content.
  while (FComment.pEnd > FComment.pStart && FComment.pEnd[-1] == '-') --FComment.pEnd;
  FCur = after;
  FHasText = false;
  Comment();
  return FindChar(after, e, '<');
}

// '<?name attributes?>': fires Declaration.
char *TXsbReadXML::ParsePI(char *p) {
  char *e = FEnd;
  char *close = FindSeq(p + 2, e, "?>");
  if (!close) RaiseEof();
  char *s = p + 2;
  while (s < close && IsWs(*s)) ++s;
  char *n = s;
  while (n < close && !IsWs(*n)) ++n;
  SetName(s, n);
  bool empty = false;
  ParseAttributes(n, close, false, empty);
  FHasText = false;
  FCur = close + 2;
  Declaration();
  return FindChar(close + 2, e, '<');
}

char *TXsbReadXML::ParseEndTag(char *p, bool AHtml) {
  char *e = FEnd;
  char *gt = FindChar(p + 2, e, '>');
  if (!gt) RaiseEof();
  char *s = p + 2;
  while (s < gt && IsWs(*s)) ++s;
  char *n = s;
  while (n < gt && !IsWs(*n)) ++n;
  FCur = gt + 1;
  if (n == s) return FindChar(gt + 1, e, '<');  // "</>" names nothing: not a tag
  SetName(s, n);
  FAttrList->Clear();
  FAttrCount = 0;
  char *next;
  if (AHtml || FMixedContent) {
    next = CaptureText(gt + 1, AHtml);
  } else {
    FHasText = false;
    next = FindChar(gt + 1, e, '<');
  }
  EndTag();
  return next;
}

char *TXsbReadXML::ParseStartTag(char *p, bool AHtml) {
  char *e = FEnd;
  char *s = p + 1;
  // White space after '<' is tolerated; a name never starts with the marks of other constructs,
  // so that a written name can never read back as a comment, a CDATA section or a declaration.
  while (s < e && (IsWs(*s) || *s == '!' || *s == '?')) ++s;
  char *n = s;
  while (n < e && !IsWs(*n) && *n != '>' && *n != '/') ++n;
  if (n >= e) RaiseEof();
  SetName(s, n);
  bool empty = false;
  char *gt = ParseAttributes(n, e, AHtml, empty);
  FCur = gt + 1;
  // "<>" names nothing: it is not a tag, and a nameless node could not be written back.
  if (n == s) return FindChar(gt + 1, e, '<');
  char *next;
  if (empty && !AHtml) {
    // Text after an empty element belongs to its parent, like text after an end tag.
    FHasText = false;
    FTextHasCData = false;
    next = FindChar(gt + 1, e, '<');
  } else {
    next = CaptureText(gt + 1, AHtml);
  }
  BeginTag();
  if (FSkipContent) {
    FSkipContent = false;
    if (!empty && !AHtml) {
      // On to the element's end tag, which is reported as usual; what lies between is not.
      const std::string_view name(s, static_cast<size_t>(n - s));
      for (char *at = gt + 1;;) {
        char *lt = FindSeq(at, e, "</");
        if (!lt) RaiseEof();
        char *after = lt + 2 + name.size();
        if (after < e && std::string_view(lt + 2, name.size()) == name && (*after == '>' || IsWs(*after))) {
          FHasText = false;
          next = lt;
          break;
        }
        at = lt + 2;
      }
    }
  }
  if (empty) {
    FHasText = false;
    if (FMixedContent && !AHtml) next = CaptureText(gt + 1, false);
    EndTag();
  }
  return next;
}

// Reads attributes from s up to the closing '>' (or the limit of a declaration); returns the
// position of that '>' (or the limit).
char *TXsbReadXML::ParseAttributes(char *s, char *limit, bool AHtml, bool &AEmpty) {
  TXsbXmlAttributeArray &raw = FAttrList->Raw();
  int count = 0;
  for (;;) {
    while (s < limit && IsWs(*s)) ++s;
    if (s >= limit) {
      if (limit == FEnd) RaiseEof();
      break;
    }
    char c = *s;
    if (c == '>') break;
    if (c == '/') {
      AEmpty = true;
      ++s;
      continue;
    }
    if (c == '"' || c == '\'') {  // a value without a name
      s = FindChar(s + 1, limit, c);
      if (!s) RaiseEof();
      ++s;
      continue;
    }
    char *nameStart = s;
    while (s < limit && !IsWs(*s) && *s != '=' && *s != '>' && *s != '/' && *s != '"' && *s != '\'') ++s;
    char *nameEnd = s;
    while (s < limit && IsWs(*s)) ++s;
    if (s >= limit || *s != '=') {
      if (nameEnd == nameStart) {
        ++s;  // a stray byte; never stand still
        continue;
      }
      // An HTML attribute without a value is present, its value empty (<input checked>,
      // <td nowrap>); XML has none.
      if (!AHtml) continue;
      if (static_cast<size_t>(count) >= raw.size()) raw.resize(TXsbXMLAttributeList::GrownSize(raw.size()));
      TXsbXmlAttribute &a = raw[static_cast<size_t>(count++)];
      a.Attribute = {nameStart, nameEnd};
      a.Value = {nameEnd, nameEnd};
      a.Flag = 0;
      continue;
    }
    ++s;
    while (s < limit && IsWs(*s)) ++s;
    if (s >= limit) continue;
    char *vStart, *vEnd;
    if (*s == '"' || *s == '\'') {
      vStart = s + 1;
      vEnd = FindChar(vStart, limit, *s);
      if (!vEnd) RaiseEof();
      s = vEnd + 1;
    } else {
      vStart = s;
      while (s < limit && !IsWs(*s) && *s != '>') ++s;
      vEnd = s;
      if (!AHtml) continue;  // unquoted values are not XML
    }
    if (nameEnd == nameStart) continue;
    ReserveAttributeValue(vStart, vEnd);
    if (static_cast<size_t>(count) >= raw.size()) raw.resize(TXsbXMLAttributeList::GrownSize(raw.size()));
    TXsbXmlAttribute &a = raw[static_cast<size_t>(count++)];
    a.Attribute = {nameStart, nameEnd};
    a.Value = {vStart, vEnd};
    a.Flag = 0;
  }
  FAttrCount = count;
  FAttrList->TakeRaw(count, true, !AHtml);
  return s;
}

// Sets the text that follows a tag ending before t; returns the '<' that ends it, or nullptr at the
// end of the data.
char *TXsbReadXML::CaptureText(char *t, bool AHtml) {
  char *e = FEnd;
  FTextHasCData = false;
  if (AHtml) {
    char *lt = FindChar(t, e, '<');
    char *end = lt ? lt : e;
    if (!FHtmlRawMode)
      while (t < end && (*t == '\r' || *t == '\n')) ++t;
    FText = {t, end};
    FHasText = end > t;
    return lt;
  }
  char *s = t;
  char *lt;
  for (;;) {
    lt = FindChar(s, e, '<');
    if (!lt || !StartsWith(lt, e, "<![CDATA[")) break;
    char *close = FindSeq(lt + 9, e, "]]>");
    if (!close) RaiseEof();
    FTextHasCData = true;
    s = close + 3;
  }
  char *end = lt ? lt : e;
  FText = {t, end};
  FHasText = end > t;
  return lt;
}

std::string TXsbReadXML::Text() const {
  std::string out;
  if (!FHasText) return out;
  std::string widened;
  std::string_view raw = FText.View();
  // A text node may be hundreds of megabytes: its copies are asked of the memory budget before
  // they are taken, and each is taken once (decoding never lengthens the text).
  if (!FDecodeUTF8) {
    const size_t wide =
        raw.size() + static_cast<size_t>(std::count_if(raw.begin(), raw.end(), [](char c) { return c & 0x80; }));
    KDNBudgetReserveLarge(static_cast<int64_t>(wide));
    widened.reserve(wide);
    AppendLatin1(raw, widened);
    raw = widened;
  }
  // Every reader widens the text to two bytes a character as it takes it into a document: that
  // copy is asked for with this one.
  KDNBudgetReserveLarge(static_cast<int64_t>(raw.size()) * 3);
  out.reserve(raw.size());
  // HTML text keeps its line ends as written; XML hands every CR LF and lone CR on as one LF.
  auto plain = [this, &out](std::string_view part, bool decode) {
    if (FHtml) {
      if (decode)
        KDNHtmlAppendDecoded(part, out);
      else
        out.append(part);
    } else {
      XsbAppendText(part, out, decode);
    }
  };
  if (!FTextHasCData) {
    plain(raw, FDecodeEnteties);
    return out;
  }
  while (!raw.empty()) {
    size_t c = raw.find("<![CDATA[");
    plain(raw.substr(0, c), FDecodeEnteties);
    if (c == std::string_view::npos) break;
    size_t close = raw.find("]]>", c + 9);
    if (close == std::string_view::npos) close = raw.size();
    plain(raw.substr(c + 9, close - c - 9), false);
    raw.remove_prefix(std::min(raw.size(), close + 3));
  }
  return out;
}

const char *TXsbReadXML::QNameP() {
  FQNameBuf.assign(QNameView());
  return FQNameBuf.c_str();
}

const char *TXsbReadXML::QNameT() {
  FQNameBuf.clear();
  if (!FTag.Empty()) FQNameBuf.push_back(*FTag.pStart);
  return FQNameBuf.c_str();
}

uint32_t TXsbReadXML::QNameHashA() const {
  std::string_view q = QNameView();
  return XsbHashA(q.data(), q.size());
}
uint32_t TXsbReadXML::QNameHashB() const {
  std::string_view q = QNameView();
  return XsbHashB(q.data(), q.size());
}
uint32_t TXsbReadXML::QNameHashC() const {
  std::string_view q = QNameView();
  return XsbHashC(q.data(), q.size());
}
uint32_t TXsbReadXML::QNameHashD() const {
  std::string_view q = QNameView();
  return XsbHashD(q.data(), q.size());
}

uint32_t TXsbReadXML::NameHashA(std::string_view NS) const {
  return XsbHashA(NS.data(), NS.size()) + XsbHashA(FTag.pStart, FTag.Length());
}

std::string TXsbReadXML::FindAttribute(std::string_view Attr) const {
  const TXsbXmlAttributeArray &raw = FAttrList->Raw();
  for (int i = 0; i < FAttrCount && i < FAttrList->Count(); ++i)
    if (raw[static_cast<size_t>(i)].Attribute.View() == Attr)
      return std::string(raw[static_cast<size_t>(i)].Value.View());
  return std::string();
}

void TXsbReadXML::ClearNamespace() {
  FNamespace = {FTag.pStart, FTag.pStart};
  FHasNamespace = false;
}

void TXsbReadXML::MakeLowercase(TXsbXMLString &ARange) {
  for (char *c = ARange.pStart; c && c < ARange.pEnd; ++c)
    if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c + 32);
}

int32_t TXsbReadXML::Row() {
  if (FCur && FRowPos && FCur > FRowPos) {
    const char *s = FRowPos;
    for (;;) {
      s = static_cast<const char *>(std::memchr(s, '\n', static_cast<size_t>(FCur - s)));
      if (!s) break;
      ++FRow;
      ++s;
    }
    FRowPos = FCur;
  }
  return FRow;
}

// ---------------------------------------------------------------------------------------------
// Writer

std::string TXsbStrStack::Pop() {
  if (FValues.empty()) throw Exception("Empty stack");
  std::string v = std::move(FValues.back());
  FValues.pop_back();
  return v;
}

namespace {

// Written bytes are gathered up to about this size before they go to the stream, which costs a
// call and often a copy each time.
constexpr size_t WriteChunk = 32768;

}  // namespace

TXsbWriteXML::TXsbWriteXML() {
  FAttributes.Reserve(1024);
  FOut.Reserve(WriteChunk + 4096);
}

TXsbWriteXML::~TXsbWriteXML() = default;

void TXsbWriteXML::SaveToStream(TStream *AStream) {
  // What was written for the previous target goes there first.
  if (FStream && !FOut.Empty()) {
    FStream->WriteBuffer(FOut.View().data(), static_cast<Int64>(FOut.Size()));
    FOut.Clear();
  }
  FStream = AStream;
  Declaration();
}

void TXsbWriteXML::SaveToFile(const String &AFilename) {
  if (FStream) return;
  FOwnedStream = std::make_unique<TFileStream>(AFilename, fmCreate);
  SaveToStream(FOwnedStream.get());
}

void TXsbWriteXML::SaveToFile(const std::string &AFilenameUTF8) {
  if (FStream) return;
  FOwnedStream = std::make_unique<TFileStream>(AFilenameUTF8, fmCreate);
  SaveToStream(FOwnedStream.get());
}

// Inside an element the bytes wait until a chunk is full; whenever no element is open they all
// go out, so that a finished element (and so a finished document) is in the stream as soon as
// the call that ends it returns.
void TXsbWriteXML::Flush() {
  if (FOut.Empty()) return;
  if (!FStream) throw Exception("Write XML: no stream to write to");
  if (FStack.Count() > 0 && FOut.Size() < WriteChunk) return;
  FStream->WriteBuffer(FOut.View().data(), static_cast<Int64>(FOut.Size()));
  FOut.Clear();
}

void TXsbWriteBuffer::Grow(size_t AMore) {
  const size_t capacity = std::max(FSize + AMore, FCapacity * 2);
  // A part holding one long text grows to its size: asked of the memory budget before it is taken.
  KDNBudgetReserveLarge(static_cast<int64_t>(capacity));
  auto data = std::make_unique_for_overwrite<char[]>(capacity);
  if (FSize > 0) std::memcpy(data.get(), FData.get(), FSize);
  FData = std::move(data);
  FCapacity = capacity;
}

void TXsbWriteXML::Declaration() {
  FOut.Add("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r");
  Flush();
}

namespace {

inline void Put(std::string &AOut, const char *AData, size_t ACount) {
  AOut.append(AData, ACount);
}
inline void Put(TXsbWriteBuffer &AOut, const char *AData, size_t ACount) {
  AOut.Add(AData, ACount);
}
template <class TOut, size_t N>
void Put(TOut &AOut, const char (&ALiteral)[N]) {
  Put(AOut, ALiteral, N - 1);
}

// What text is escaped as: character data, an attribute's value, or a value in double quotes of
// markup that need not read an apostrophe back as one (HTML's).
enum TEscapeKind : uint8_t { ekText, ekAttribute, ekInQuotes };

// AppendEscaped for the writer's own buffer and for a caller's string alike.
template <class TOut>
void Escape(TOut &out, std::string_view text, TEscapeKind AKind) {
  // 0: copy; 1: escape or drop; 2: a lead byte of a multi-byte sequence to check. A reader
  // hands on a literal CR as LF, and literal white space of an attribute value as a blank, so
  // those are written as character references to read back as they were.
  static constexpr auto kText = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[static_cast<size_t>(c)] = 1;
    t['\t'] = t['\n'] = 0;
    t['<'] = t['>'] = t['&'] = t['"'] = t['\''] = 1;
    for (int c = 0x80; c < 0x100; ++c) t[static_cast<size_t>(c)] = 2;
    return t;
  }();
  static constexpr auto kAttribute = [] {
    std::array<uint8_t, 256> t = kText;
    t['\t'] = t['\n'] = 1;
    return t;
  }();
  static constexpr auto kInQuotes = [] {
    std::array<uint8_t, 256> t = kAttribute;
    t['\''] = 0;
    return t;
  }();
  const std::array<uint8_t, 256> &kClass = AKind == ekText ? kText : AKind == ekAttribute ? kAttribute : kInQuotes;
  const auto *p = reinterpret_cast<const unsigned char *>(text.data());
  const auto *e = p + text.size();
  while (p < e) {
    const unsigned char *run = p;
    while (p < e && kClass[*p] == 0) ++p;
    Put(out, reinterpret_cast<const char *>(run), static_cast<size_t>(p - run));
    if (p >= e) break;
    unsigned char c = *p;
    if (kClass[c] == 1) {
      switch (c) {
        case '<':
          Put(out, "&lt;");
          break;
        case '>':
          Put(out, "&gt;");
          break;
        case '&':
          Put(out, "&amp;");
          break;
        case '"':
          Put(out, "&quot;");
          break;
        case '\'':
          Put(out, "&apos;");
          break;
        case '\t':
          Put(out, "&#9;");
          break;
        case '\n':
          Put(out, "&#10;");
          break;
        case '\r':
          Put(out, "&#13;");
          break;
        default:
          break;  // a control character XML 1.0 does not allow
      }
      ++p;
      continue;
    }
    // A multi-byte sequence: copied when it is well-formed UTF-8 of an allowed character.
    int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    bool whole = len > 0 && e - p >= len;
    for (int k = 1; whole && k < len; ++k)
      if ((p[k] & 0xC0) != 0x80) whole = false;
    if (!whole) {
      Put(out, "\xEF\xBF\xBD");
      ++p;
      continue;
    }
    uint32_t cp = len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (p[k] & 0x3Fu);
    static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      Put(out, "\xEF\xBF\xBD");  // an encoded surrogate, an overlong form or beyond Unicode
    } else if (cp == 0xFFFE || cp == 0xFFFF) {
      // not characters in XML 1.0
    } else {
      Put(out, reinterpret_cast<const char *>(p), static_cast<size_t>(len));
    }
    p += len;
  }
}

}  // namespace

void TXsbWriteXML::AppendEscaped(std::string &AOut, std::string_view AText, bool AAttribute) {
  Escape(AOut, AText, AAttribute ? ekAttribute : ekText);
}

void TXsbWriteXML::AppendEscaped(TXsbWriteBuffer &AOut, std::string_view AText, bool AAttribute) {
  Escape(AOut, AText, AAttribute ? ekAttribute : ekText);
}

std::string TXsbWriteXML::Escaped(std::string_view AText, bool AAttribute) {
  std::string out;
  out.reserve(AText.size());
  Escape(out, AText, AAttribute ? ekAttribute : ekText);
  return out;
}

void TXsbWriteXML::AppendEscapedInQuotes(std::string &AOut, std::string_view AText) {
  Escape(AOut, AText, ekInQuotes);
}

void TXsbWriteXML::AppendQName(std::string_view AName) {
  // A name with a prefix of its own (a:blip, v:shape) is written as it is (it is written in no
  // namespace of the writer's then). Names are short: a plain scan rather than a library call.
  if (!FNamespace.empty()) {
    bool own = false;
    for (char c : AName)
      if (c == ':') {
        own = true;
        break;
      }
    if (!own) {
      FOut.Add(FNamespace);
      FOut.Add(':');
    }
  }
  FOut.Add(AName);
}

void TXsbWriteXML::AddAttribute(std::string_view AName, std::string_view AValue) {
  if (FUseAttrNS && !FNamespace.empty()) {
    FAttributes.Add(FNamespace);
    FAttributes.Add(':');
  }
  FAttributes.Add(AName);
  FAttributes.Add("=\"");
  AppendEscaped(FAttributes, AValue, true);
  FAttributes.Add("\" ");
}

void TXsbWriteXML::AddAttr(std::string_view AText) {
  FAttributes.Add(AText);
}

// '<', the qualified name and the pending attributes (which are then cleared).
void TXsbWriteXML::OpenTag(std::string_view AName) {
  FOut.Add('<');
  AppendQName(AName);
  if (!FAttributes.Empty()) {
    FOut.Add(' ');
    FOut.Add(FAttributes.View());
    FAttributes.Clear();
  }
}

void TXsbWriteXML::BeginTag(std::string_view AName) {
  OpenTag(AName);
  FOut.Add(">\r");
  FStack.Push(AName);
  Flush();
}

void TXsbWriteXML::EndTag() {
  if (!FText.empty()) {
    AppendEscaped(FOut, FText);
    FText.clear();
  }
  std::string name = FStack.Pop();
  FOut.Add("</");
  AppendQName(name);
  FOut.Add(">\r");
  Flush();
}

void TXsbWriteXML::SimpleTag(std::string_view AName) {
  if (!FText.empty()) {
    std::string text;
    text.swap(FText);
    SimpleTextTag(AName, text);
    return;
  }
  OpenTag(AName);
  FOut.Add("/>\r");
  Flush();
}

void TXsbWriteXML::SimpleTextTag(std::string_view AName, std::string_view AText) {
  OpenTag(AName);
  FOut.Add('>');
  AppendEscaped(FOut, AText);
  FOut.Add("</");
  AppendQName(AName);
  FOut.Add(">\r");
  Flush();
}

void TXsbWriteXML::EmptyTag(std::string_view AName) {
  FOut.Add('<');
  AppendQName(AName);
  FOut.Add("/>\r");
  Flush();
}

void TXsbWriteXML::SetNamespace(std::string_view APrefix) {
  FNamespace.assign(APrefix);
  FUseAttrNS = true;
}

void TXsbWriteXML::PushNS(std::string_view APrefix) {
  FNSStack.Push(FNamespace);
  FNamespace.assign(APrefix);
}

void TXsbWriteXML::PopNS() {
  FNamespace = FNSStack.Pop();
}

void TXsbWriteXML::WriteString(std::string_view AText) {
  FOut.Add(AText);
  Flush();
}

}  // namespace kdn
