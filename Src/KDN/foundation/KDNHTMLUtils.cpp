#include "foundation/KDNHTMLUtils.h"

#include <algorithm>

#include "foundation/KDNFramework.h"
#include "foundation/KDNUtils.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

bool IsHtmlWhitespace(Char C) {
  return C == 9 || C == 12 || C == 32 || C == 0x200B;
}

bool IsHtmlWhitespaceOrCRLF(Char C) {
  return IsHtmlWhitespace(C) || C == 10 || C == 13;
}

bool HtmlIsOnlyWhitespace(StringView S) {
  return std::all_of(S.begin(), S.end(), IsHtmlWhitespace);
}

bool HtmlIsOnlyWhitespaceOrCRLF(StringView S) {
  return std::all_of(S.begin(), S.end(), IsHtmlWhitespaceOrCRLF);
}

namespace {

// %XX escapes are bytes of UTF-8; a '%' without two hex digits stays as it is.
String PercentDecode(StringView S) {
  std::string bytes = StringToUTF8(S), out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '%' && i + 2 < bytes.size()) {
      const int hi = HexDigit(uint8_t(bytes[i + 1])), lo = HexDigit(uint8_t(bytes[i + 2]));
      if (hi >= 0 && lo >= 0) {
        out += char(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += bytes[i];
  }
  return UTF8ToString(out);
}

bool StartsWithText(StringView S, StringView APrefix) {
  return S.size() >= APrefix.size() && SameText(S.substr(0, APrefix.size()), APrefix);
}

}  // namespace

bool HtmlFindFileOnDisk(const String &ABaseFilename, const String &AURL, String &AFilename) {
  std::vector<String> candidates;
  if (StartsWithText(AURL, u"file:")) {
    // file:///path and file://localhost/path name a local file; a file URL for another host
    // names nothing on this disk.
    StringView rest = StringView(AURL).substr(5);
    if (rest.substr(0, 2) == u"//") {
      rest.remove_prefix(2);
      const size_t slash = rest.find(u'/');
      const StringView host = rest.substr(0, slash);
      if (!host.empty() && !SameText(host, u"localhost"))
        rest = {};
      else
        rest = slash == StringView::npos ? StringView() : rest.substr(slash);
    }
    if (!rest.empty()) candidates.push_back(PercentDecode(rest));
  } else if (!AURL.empty() && AURL[0] == u'/') {
    candidates.push_back(AURL);
  } else if (!AURL.empty()) {
    const String dir = ExtractFilePath(ABaseFilename);
    candidates.push_back(dir + AURL);
    const String decoded = dir + PercentDecode(AURL);
    if (decoded != candidates.back()) candidates.push_back(decoded);
  }
  for (const String &c : candidates)
    if (FileExists(c)) {
      AFilename = c;
      return true;
    }
  AFilename.clear();
  return false;
}

String TKDNURLParts::GetAsString() const {
  if (FScheme == u"mailto") return FScheme + u":" + FUrlPath;
  return FScheme + u"://" + FHostName + FUrlPath;
}

void TKDNURLParts::SetAsString(const String &AValue) {
  FScheme.clear();
  FHostName.clear();
  FUserName.clear();
  FPassword.clear();
  FUrlPath.clear();
  FExtraInfo.clear();
  // A hook that was never installed is never called: without it nothing is a URL.
  FValid = KDNDecodeURL && KDNDecodeURL(AValue, FScheme, FHostName, FUserName, FPassword, FUrlPath, FExtraInfo);
  FScheme = LowerCase(FScheme);
  if (!FValid) return;
  if (FScheme == u"http" || FScheme == u"https")
    FValid = !FHostName.empty();
  else if (FScheme == u"mailto")
    FValid = !FUrlPath.empty();
  else if (FScheme == u"file")
    FValid = !FHostName.empty() || !FUrlPath.empty();
  else
    FValid = false;
}

bool IsURL(const String &AText) {
  TKDNURLParts parts;
  parts.SetAsString(AText);
  return parts.Valid();
}

}  // namespace kdn
