/*
 * Checks the Linux platform layer: the start-up that fills the process-wide hook pointers, the
 * class factory, and the hooks for links, files and fonts. The hook pointers are shared by the
 * tests in a process, so the two tests that need them untouched run their body in a child process
 * and answer through its exit code. Tests that go through a hook pointer call KDNPlatformStartup
 * first; functions ending in Linux are also called directly. File lookup and link opening work on
 * real files, in temporary directories named after the process id so that parallel runs stay
 * apart.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "TestSupport.h"
#include "foundation/KDNHTMLUtils.h"
#include "gdi/KDNBitmapLinux.h"
#include "gdi/KDNMetafileLinux.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"
#include "system/KDNPlatformWin.h"
#include "system/KDNPrinterFile.h"
#include "system/KDNTimerLinux.h"

using namespace kdn;
namespace fs = std::filesystem;

// fontconfig keeps a block of its configuration parser for the life of the process; the leak
// checker of sanitized builds would report it at exit.
extern "C" const char *__lsan_default_suppressions() {
  // LeakSanitizer finds this function by its fixed name, hence the C linkage; each line it returns
  // is one suppression, matched against the stack of a leaked block.
  return "leak:libfontconfig.so\n";
}

namespace {

// Carries only a class name. The factory test asks for it before and after registering a maker, so
// the same request first fails and then succeeds.
struct TKDNGDI : TObject {
  static constexpr StringView KDNClassName = u"TKDNGDI";
};
// Not registered in these tests, so a request for it shows the factory's error text with the class
// name in it.
struct TKDNSomethingElse : TObject {
  static constexpr StringView KDNClassName = u"TKDNSomethingElse";
};

}  // namespace

// Runs in a fresh process (the test re-executes the binary), where nothing is installed yet: the
// first use of the factory runs the start-up, which installs everything at once.
TEST(StartupDeathTest, FirstUseOfTheFactoryInstallsEverything) {
  // The "fast" style would fork this process, and the child would inherit whatever earlier tests
  // had installed.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Expectations failing in the child would not reach the parent, so both snapshots and the bitmap
  // are folded into one exit code. The first snapshot has to be taken before KDNCreate, which
  // triggers the start-up.
  EXPECT_EXIT(
      {
        bool before = !G_KDNClassFactory && !G_KDNPrinter && !G_KDNClipboard && !KDNOpenURL && !KDNDecodeURL;
        auto bitmap = KDNCreate<TKDNBitmap>();
        bool after = G_KDNClassFactory && G_KDNPrinter && G_KDNClipboard && KDNGetAvailableFonts && KDNOpenURL &&
                     KDNPathToUrl && KDNDecodeURL && KDNScreenPPIX && KDNScreenPPIY && KDNPrinterPaperSize;
        std::exit(before && after && bitmap ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(StartupDeathTest, StartUpLeavesWhatTheApplicationInstalled) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The clipboard and the horizontal resolution are set before the start-up and must survive it;
  // the vertical one is left unset and must still get the default 96. The clipboard object is a
  // local, but std::exit does not unwind the stack, so the global pointer never outlives it.
  EXPECT_EXIT(
      {
        TKDNClipboardWin own;
        G_KDNClipboard = &own;
        KDNScreenPPIX = [] { return 144; };
        KDNPlatformStartup();
        std::exit(G_KDNClipboard == &own && KDNScreenPPIX() == 144 && KDNScreenPPIY() == 96 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Startup, InstallsTheLinuxServices) {
  KDNPlatformStartup();
  KDNPlatformStartup();  // a second run changes nothing
  EXPECT_EQ(G_KDNClassFactory, &KDNLinuxClassFactory);
  EXPECT_NE(dynamic_cast<TKDNClipboardWin *>(G_KDNClipboard), nullptr);
  EXPECT_NE(dynamic_cast<TKDNPrinterFile *>(G_KDNPrinter), nullptr);
  EXPECT_EQ(KDNGetPrinter(), G_KDNPrinter);
  EXPECT_EQ(KDNGetClipboard(), G_KDNClipboard);
  EXPECT_EQ(KDNScreenPPIX(), 96);
  EXPECT_EQ(KDNScreenPPIY(), 96);
  double w = 0, h = 0;
  EXPECT_FALSE(KDNPrinterPaperSize(w, h));  // documents keep their own paper
  EXPECT_EQ(w, 0);
}

TEST(Startup, FactoryMakesThePlatformClassesAndNamesOthers) {
  KDNPlatformStartup();
  EXPECT_NE(KDNCreate<TKDNBitmap>().get(), nullptr);
  // Calls the factory through its pointer, without the typed wrapper, so the platform type is
  // checked on the plain object it returns.
  EXPECT_NE(dynamic_cast<TKDNBitmapLinux *>(G_KDNClassFactory(KDNClassOf<TKDNBitmap>()).get()), nullptr);
  EXPECT_NE(dynamic_cast<TKDNMetafileLinux *>(KDNCreate<TKDNMetafile>().get()), nullptr);
  EXPECT_NE(dynamic_cast<TKDNTimerLinux *>(KDNCreate<TKDNTimer>().get()), nullptr);
  EXPECT_EQ(test::ThrownMessage([] { KDNCreate<TKDNSomethingElse>(); }),
            "Don't know how to create class TKDNSomethingElse");
  EXPECT_EQ(test::ThrownMessage([] { G_KDNClassFactory(TKDNClassRef{u"TKDNPrinter"}); }),
            "Don't know how to create class TKDNPrinter");
  // The graphics device comes from a later library, which registers it.
  EXPECT_EQ(test::ThrownMessage([] { KDNCreate<TKDNGDI>(); }), "Don't know how to create class TKDNGDI");
  // Nothing here undoes the registration, so the failing request above has to come first.
  KDNRegisterClass(KDNClassOf<TKDNGDI>(), []() -> std::unique_ptr<TObject> { return std::make_unique<TKDNGDI>(); });
  EXPECT_NE(KDNCreate<TKDNGDI>().get(), nullptr);
}

// The scheme and host keep their letter case, the port stays with the host, and escapes such as
// %20 are not decoded. Extra takes everything from the question mark on, fragment included:
// "?x=1#top". A mailto address has no host, so the address itself lands in Path.
TEST(Hooks, DecodeUrlSplitsAddressesIntoTheirParts) {
  struct Case {
    String Url;
    bool Ok;
    String Scheme, Host, User, Password, Path, Extra;
  } cases[] = {
      {u"http://example.com/a/b.html?x=1#top", true, u"http", u"example.com", u"", u"", u"/a/b.html", u"?x=1#top"},
      {u"HTTPS://user:pw@Example.com:8443", true, u"HTTPS", u"Example.com:8443", u"user", u"pw", u"", u""},
      {u"mailto:someone@example.com?subject=Hi", true, u"mailto", u"", u"", u"", u"someone@example.com",
       u"?subject=Hi"},
      {u"file:///home/me/a%20b.png", true, u"file", u"", u"", u"", u"/home/me/a%20b.png", u""},
      {u"ftp://[::1]:21/pub", true, u"ftp", u"[::1]:21", u"", u"", u"/pub", u""},
      {u"  http://x.org/  ", true, u"http", u"x.org", u"", u"", u"/", u""},
      {u"C:\\docs\\a.png", false, u"", u"", u"", u"", u"", u""},
      {u"no scheme here", false, u"", u"", u"", u"", u"", u""},
      {u"1http://x", false, u"", u"", u"", u"", u"", u""},
      {u"ht tp://x", false, u"", u"", u"", u"", u"", u""},
      {u"", false, u"", u"", u"", u"", u"", u""},
  };
  for (const auto &c : cases) {
    // Outputs start with stale text, so a refused address passes only if the decoder clears all
    // six of them.
    String s = u"old", h = u"old", u = u"old", p = u"old", path = u"old", e = u"old";
    EXPECT_EQ(KDNDecodeURLLinux(c.Url, s, h, u, p, path, e), c.Ok) << StringToUTF8(c.Url);
    EXPECT_EQ(s, c.Scheme) << StringToUTF8(c.Url);
    EXPECT_EQ(h, c.Host) << StringToUTF8(c.Url);
    EXPECT_EQ(u, c.User) << StringToUTF8(c.Url);
    EXPECT_EQ(p, c.Password) << StringToUTF8(c.Url);
    EXPECT_EQ(path, c.Path) << StringToUTF8(c.Url);
    EXPECT_EQ(e, c.Extra) << StringToUTF8(c.Url);
  }
}

TEST(Hooks, PathToUrlGivesPercentEncodedFileUrls) {
  const std::string cwd = fs::current_path().generic_string();
  struct Case {
    String Path;
    std::string Url;
  } cases[] = {
      {u"/tmp/a.png", "file:///tmp/a.png"},
      {u"/tmp/my pictures/\u00e9t\u00e9 #1.png", "file:///tmp/my%20pictures/%C3%A9t%C3%A9%20%231.png"},
      {u"/tmp/x/../y/./z.gif", "file:///tmp/y/z.gif"},
      {u"rel/p.jpg", "file://" + cwd + "/rel/p.jpg"},
      {u"", ""},
  };
  // Escapes are made per UTF-8 byte: U+00E9 is C3 A9 and gives %C3%A9, while "#" becomes %23 so
  // that it does not start a fragment. Dot segments are resolved, relative paths start from the
  // current directory, and an empty path stays empty instead of naming that directory.
  for (const auto &c : cases) EXPECT_EQ(StringToUTF8(KDNPathToUrlLinux(c.Path)), c.Url);
  // What the hook gives, the decoder and IsURL take back.
  KDNPlatformStartup();
  EXPECT_TRUE(IsURL(KDNPathToUrl(u"/tmp/a b.png")));
}

TEST(Hooks, IsUrlAcceptsWebMailAndFileAddresses) {
  KDNPlatformStartup();
  struct Case {
    String Text;
    bool Url;
  } cases[] = {
      {u"http://example.com", true},
      {u"HTTPS://EXAMPLE.COM/x", true},
      {u"mailto:a@b.org", true},
      {u"file:///tmp/a.png", true},
      {u"ftp://example.com/pub", false},
      {u"http://", false},
      {u"mailto:", false},
      {u"Chapter 1", false},
      {u"_Toc123456", false},
      {u"note: not a link", false},
      {u"C:\\dir\\a.png", false},
      {u"", false},
  };
  for (const auto &c : cases) EXPECT_EQ(IsURL(c.Text), c.Url) << StringToUTF8(c.Text);
  TKDNURLParts parts;
  parts.SetAsString(u"HTTP://user:pw@Host.org:8080/p/q.html?x#y");
  EXPECT_TRUE(parts.Valid());
  EXPECT_EQ(parts.Scheme(), u"http");
  // The text is rebuilt from the parts: the scheme is lowered, the host keeps its case, and the
  // user, password, query and fragment are left out.
  EXPECT_EQ(parts.AsString(), u"http://Host.org:8080/p/q.html");
  // Reuses the same object, so nothing of the earlier host or path may remain.
  parts.SetAsString(u"mailto:a@b.org");
  EXPECT_EQ(parts.AsString(), u"mailto:a@b.org");
}

TEST(Hooks, HtmlFindFileOnDiskTakesPosixPathsAndFileUrls) {
  // The name contains spaces, so the file addresses built from it below also show that unescaped
  // spaces are accepted.
  const fs::path dir = fs::temp_directory_path() / (std::string("quorvel find file") + std::to_string(::getpid()));
  fs::create_directories(dir / "img");
  for (const char *name : {"img/a.png", "img/b c.png", "\xC3\xA9.png"}) std::ofstream(dir / name) << "x";
  // The page itself is never created; relative addresses are resolved against its folder.
  const String base = UTF8ToString((dir / "page.html").string());
  const String d = UTF8ToString(dir.string());
  struct Case {
    String Url;
    bool Found;
    String Path;
  } cases[] = {
      {u"img/a.png", true, d + u"/img/a.png"},
      {u"img/b c.png", true, d + u"/img/b c.png"},
      {u"img/b%20c.png", true, d + u"/img/b c.png"},
      {u"file://" + UTF8ToString(fs::path(dir / "img/a.png").string()), true, d + u"/img/a.png"},
      {u"FILE://localhost" + d + u"/img/b%20c.png", true, d + u"/img/b c.png"},
      {UTF8ToString("file://" + dir.string() + "/%C3%A9.png"), true, d + u"/\u00e9.png"},
      {d + u"/img/a.png", true, d + u"/img/a.png"},
      {u"file://otherhost" + d + u"/img/a.png", false, u""},
      {u"img\\a.png", false, u""},
      {u"img/missing.png", false, u""},
      {u"img", false, u""},  // a folder is not a file
      {u"", false, u""},
  };
  for (const auto &c : cases) {
    // A failed lookup must empty the result, not leave the old text in it.
    String found = u"stale";
    EXPECT_EQ(HtmlFindFileOnDisk(base, c.Url, found), c.Found) << StringToUTF8(c.Url);
    EXPECT_EQ(found, c.Path) << StringToUTF8(c.Url);
  }
  fs::remove_all(dir);
}

TEST(Hooks, FontListHasEachFamilyOnceAndNoVerticalVariants) {
  TStringList fonts;
  KDNPlatformStartup();
  KDNGetAvailableFonts(&fonts);
  // Stops here on an empty list, which the loop below would pass without checking anything.
  ASSERT_GT(fonts.Count(), 0);
  for (int i = 0; i < fonts.Count(); ++i) {
    EXPECT_FALSE(fonts[i].empty());
    EXPECT_NE(fonts[i][0], u'@');
    if (i) {
      // Strictly ascending neighbours prove both the sorting and that no family appears twice.
      EXPECT_LT(AnsiCompareText(fonts[i - 1], fonts[i]), 0) << StringToUTF8(fonts[i]);
    }
  }
  // A null list must be tolerated; a crash is what would fail the test.
  KDNGetAvailableFonts(nullptr);
}

TEST(Hooks, OpenUrlStartsTheOpenerWithoutAShell) {
  const fs::path dir = fs::temp_directory_path() / (std::string("quorvel_open_url") + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path script = dir / "opener", out = dir / "args";
  // A file left by an earlier process with the same id would end the wait below too soon.
  fs::remove(out);
  // The script writes its argument count and then each argument, each followed by a bar, so one
  // argument x gives "1|x|". It writes to a .tmp file and renames it, so the awaited name appears
  // only once the content is complete.
  std::ofstream(script) << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << out.string() << ".tmp'\nmv '" << out.string()
                        << ".tmp' '" << out.string() << "'\n";
  fs::permissions(script, fs::perms::owner_all);
  KDNSetUrlOpener(script.string());
  // Shell characters stay inside the one argument; a link that looks like an option is refused.
  KDNOpenURLLinux(u"-h");
  KDNOpenURLLinux(u"http://x.org/?a=1;b=$(id)&c=`id`");
  // The opener runs as a separate process, so its output is polled for, up to 500 times 10 ms,
  // about five seconds. If it never appears, the text read is empty and the comparison fails.
  for (int i = 0; i < 500 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(out);
  std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, "1|http://x.org/?a=1;b=$(id)&c=`id`|");
  // The opener is a process-wide setting; later code must not be left pointing at the script that
  // is about to be deleted.
  KDNSetUrlOpener("xdg-open");
  // A program that does not exist starts nothing.
  EXPECT_EQ(KDNSpawn("/nonexistent/opener", {"x"}), -1);
  KDNOpenURLLinux(u"");  // collects the finished child
  fs::remove_all(dir);
}
