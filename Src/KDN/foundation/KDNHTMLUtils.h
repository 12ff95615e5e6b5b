#pragma once
// URL and HTML white-space helpers of the HTML reader and writer and of the paragraph model.
#include "rtl/Types.h"

namespace kdn {

// Tab, form feed, space and the zero-width space.
bool IsHtmlWhitespace(Char C);
// The same, and line feed and carriage return.
bool IsHtmlWhitespaceOrCRLF(Char C);
// Every character passes the test above; an empty text passes.
bool HtmlIsOnlyWhitespace(StringView S);
bool HtmlIsOnlyWhitespaceOrCRLF(StringView S);

// Finds the file an HTML document at ABaseFilename refers to by AURL: a "file:" URL gives its
// percent-decoded path; an absolute path stays as it is; anything else is taken relative to the
// document's folder (as written, then percent-decoded). True with the path in AFilename when that
// file exists; otherwise false with AFilename empty.
bool HtmlFindFileOnDisk(const String &ABaseFilename, const String &AURL, String &AFilename);

// Reads a file a page refers to (a picture, a style sheet) whole: only a regular file of at most
// AMaxBytes, opened so that a pipe or a device in its place never blocks the read. False with the
// reason in AWhy otherwise.
bool HtmlReadFileBeside(const String &APath, int64_t AMaxBytes, TBytes &AData, String &AWhy);

// A URL split into its parts through the KDNDecodeURL hook (nothing is valid while the hook is not
// installed). Valid are web (http, https), mail (mailto) and file addresses.
class TKDNURLParts : public TObject {
 public:
  bool Valid() const { return FValid; }
  const String &Scheme() const { return FScheme; }
  const String &HostName() const { return FHostName; }
  const String &UserName() const { return FUserName; }
  const String &Password() const { return FPassword; }
  const String &UrlPath() const { return FUrlPath; }
  const String &ExtraInfo() const { return FExtraInfo; }
  void SetScheme(const String &AValue) { FScheme = AValue; }
  void SetHostName(const String &AValue) { FHostName = AValue; }
  void SetUserName(const String &AValue) { FUserName = AValue; }
  void SetPassword(const String &AValue) { FPassword = AValue; }
  void SetUrlPath(const String &AValue) { FUrlPath = AValue; }
  void SetExtraInfo(const String &AValue) { FExtraInfo = AValue; }

  // Scheme "://" host and path ("mailto:" and the address for mail); user, password and the
  // query or fragment are left out.
  String GetAsString() const;
  void SetAsString(const String &AValue);
  String AsString() const { return GetAsString(); }

 private:
  bool FValid = false;
  String FScheme;
  String FHostName;
  String FUserName;
  String FPassword;
  String FUrlPath;
  String FExtraInfo;
};

// Whether AText is a valid URL for TKDNURLParts.
bool IsURL(const String &AText);

}  // namespace kdn
