/*
 * Checks the HTML white space predicates and the URL helpers, which leave the splitting of an
 * address to the global hook KDNDecodeURL. The tests share that hook and the call counter, so a
 * test that needs decoding installs the fake through HookScope, and the one without it relies on
 * the hook being null.
 */
#include <gtest/gtest.h>

#include "foundation/KDNFramework.h"
#include "foundation/KDNHTMLUtils.h"

using namespace kdn;

namespace {

// A decode hook that splits "scheme://host/path" and counts its calls.
int g_Calls = 0;
bool FakeDecode(const String &AURL, String &AScheme, String &AHost, String &, String &, String &APath, String &) {
  ++g_Calls;
  const size_t sep = AURL.find(u"://");
  if (sep == String::npos) return false;
  AScheme = AURL.substr(0, sep);
  const size_t slash = AURL.find(u'/', sep + 3);
  AHost = AURL.substr(sep + 3, slash == String::npos ? String::npos : slash - sep - 3);
  if (slash != String::npos) APath = AURL.substr(slash);
  return true;
}

// Installs the fake hook for one test and takes it away again.
struct HookScope {
  HookScope() {
    KDNDecodeURL = FakeDecode;
    g_Calls = 0;
  }
  // Sets null rather than the previous hook, so scopes must not be nested.
  ~HookScope() { KDNDecodeURL = nullptr; }
};

}  // namespace

TEST(KDNHTMLUtils, WhitespaceClasses) {
  struct Case {
    Char C;
    bool Space, SpaceOrLine;
  } cases[] = {
      {9, true, true},   {12, true, true},     {32, true, true},   {0x200B, true, true}, {10, false, true},
      {13, false, true}, {0xA0, false, false}, {11, false, false}, {u'x', false, false}, {0x3000, false, false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(IsHtmlWhitespace(c.C), c.Space) << int(c.C);
    EXPECT_EQ(IsHtmlWhitespaceOrCRLF(c.C), c.SpaceOrLine) << int(c.C);
  }
  // The empty string passes because it holds no character that breaks the rule.
  EXPECT_TRUE(HtmlIsOnlyWhitespace(u""));
  EXPECT_TRUE(HtmlIsOnlyWhitespace(u" \t\u200B"));
  EXPECT_FALSE(HtmlIsOnlyWhitespace(u" \r\n"));
  EXPECT_TRUE(HtmlIsOnlyWhitespaceOrCRLF(u" \r\n\f"));
  EXPECT_FALSE(HtmlIsOnlyWhitespaceOrCRLF(u" \r\n."));
}

TEST(KDNHTMLUtils, WithoutTheDecodeHookNothingIsAUrl) {
  ASSERT_EQ(KDNDecodeURL, nullptr);
  EXPECT_FALSE(IsURL(u"http://example.com/"));
  TKDNURLParts p;
  p.SetAsString(u"https://example.com/x");
  EXPECT_FALSE(p.Valid());
  EXPECT_TRUE(p.Scheme().empty());
}

TEST(KDNHTMLUtils, UrlPartsKeepWebMailAndFileSchemes) {
  HookScope hook;
  struct Case {
    String Url;
    bool Valid;
    String Scheme, AsString;
  } cases[] = {
      {u"http://example.com/a", true, u"http", u"http://example.com/a"},
      {u"HTTPS://Example.com", true, u"https", u"https://Example.com"},
      {u"file:///tmp/a.png", true, u"file", u"file:///tmp/a.png"},
      {u"ftp://example.com/pub", false, u"ftp", u"ftp://example.com/pub"},  // decoded, but not a link scheme
      {u"http:///nohost", false, u"http", u"http:///nohost"},
      {u"plain words", false, u"", u"://"},
  };
  for (const auto &c : cases) {
    TKDNURLParts p;
    p.SetAsString(c.Url);
    EXPECT_EQ(p.Valid(), c.Valid);
    EXPECT_EQ(p.Scheme(), c.Scheme);
    EXPECT_EQ(p.AsString(), c.AsString);
    EXPECT_EQ(IsURL(c.Url), c.Valid);
  }
  // Six addresses, each decoded once by SetAsString and once by IsURL; reading the parts or
  // AsString must not decode again.
  EXPECT_EQ(g_Calls, 2 * 6);
  // Setting a new address clears every part of the old one.
  TKDNURLParts p;
  p.SetAsString(u"http://a.org/x");
  // The hook fails here without touching its outputs, so the emptied parts are the work of
  // SetAsString.
  p.SetAsString(u"nothing");
  EXPECT_TRUE(p.HostName().empty());
  EXPECT_TRUE(p.UrlPath().empty());
}
