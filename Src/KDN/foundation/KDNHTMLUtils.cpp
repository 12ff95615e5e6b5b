#include "foundation/KDNHTMLUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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
  // Whatever stands there, so that a reader can say why it takes no pipe or device for a file.
  for (const String &c : candidates)
    if (struct stat st; ::stat(StringToUTF8(c).c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
      AFilename = c;
      return true;
    }
  AFilename.clear();
  return false;
}

bool HtmlReadFileBeside(const String &APath, int64_t AMaxBytes, TBytes &AData, String &AWhy) {
  AData.clear();
  // Without blocking: opening a pipe for reading waits for a writer.
  const int fd = ::open(StringToUTF8(APath).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    AWhy = UTF8ToString(std::strerror(errno));
    return false;
  }
  struct stat st;
  bool ok = false;
  if (::fstat(fd, &st) != 0)
    AWhy = UTF8ToString(std::strerror(errno));
  else if (!S_ISREG(st.st_mode))
    AWhy = u"it is not a regular file";
  else if (st.st_size > AMaxBytes)
    AWhy = Format(u"it is larger than the memory budget of %d MB", {Integer(AMaxBytes >> 20)});
  else {
    AData.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    ok = true;
    while (done < AData.size()) {
      const ssize_t n = ::read(fd, AData.data() + done, AData.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        AWhy = UTF8ToString(std::strerror(errno));
        ok = false;
        break;
      }
      if (n == 0) break;  // cut short while it was read: what is there
      done += static_cast<size_t>(n);
    }
    AData.resize(done);
  }
  ::close(fd);
  if (!ok) AData.clear();
  return ok;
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
