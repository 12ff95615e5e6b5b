// The window host under a private X server (Xvfb, started and stopped here): the window shows
// the preview's own pixels after every way of scrolling, and the X server's wheel, mouse and key
// events (sent with xdotool) reach the preview as the direct calls of the headless tests do.
// Skips without Xvfb or xdotool, except in CI.
#include <gtest/gtest.h>

#include "RequireTool.h"

#ifdef QUORVEL_HAVE_GTK_HOST
#include <cairo.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "GtkHostTesting.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "uihost/KDNGtkHost.h"
#include "vcl/KDNPreviewVcl.h"
#include "vcl/QuorvelVcl.h"
#endif

namespace kdn {
namespace {

#ifdef QUORVEL_HAVE_GTK_HOST

TEST(GtkHost, WindowShowsThePreviewAndTakesWheelAndKeys) {
  KDN_REQUIRE_TOOL(test::HaveCommand("Xvfb") && test::HaveCommand("xdotool"), "Xvfb or xdotool");
  test::TXvfb server;
  KDN_REQUIRE_TOOL(server.Start(90), "a starting Xvfb");
  setenv("DISPLAY", (":" + std::to_string(server.Display)).c_str(), 1);
  // No accessibility bus here: GTK would wait for it.
  setenv("NO_AT_BRIDGE", "1", 1);
  ASSERT_TRUE(TKDNGtkHost::Init());
  KDNVclStartup();
  TQuorvelVcl q;
  test::FillTwoPages(q.Editor());
  // The preview notes the keys that reach it and the caret's blink time as each arrives (the fast
  // blink lasts only 300 ms, which a loaded machine may not show between two looks).
  struct Noting : TKDNPreviewVcl {
    using TKDNPreviewVcl::TKDNPreviewVcl;
    std::vector<std::pair<Word, Integer>> Keys;
    bool DoKeyDown(Word AKey, TShiftState AShift) override {
      Keys.emplace_back(AKey, KDNUiCaretBlinkTime());
      return TKDNPreviewVcl::DoKeyDown(AKey, AShift);
    }
  };
  TCustomControl form(nullptr);
  auto *preview = KDNOwned<Noting>(&form);
  preview->SetParent(&form);
  preview->SetDocument(q.Editor());
  {
    TKDNGtkHost host(preview, u"preview", 600, 400);
    host.Show();
    // Each way of scrolling redraws the window with what the preview shows.
    test::ExpectWindowFollowsThePreview(host, preview);
    // A key makes the caret blink fast; 300 ms after it, slow again.
    preview->Keys.clear();
    const std::string id = std::to_string(GDK_WINDOW_XID(gtk_widget_get_window(host.Window())));
    ASSERT_EQ(std::system(("xdotool key --window " + id + " a >/dev/null 2>&1").c_str()), 0);
    ASSERT_TRUE(test::PumpUntil([&] { return !preview->Keys.empty(); }));
    EXPECT_EQ(preview->Keys[0], std::make_pair(Word('A'), Integer(100)));
    EXPECT_TRUE(test::PumpUntil([&] { return KDNUiCaretBlinkTime() == 500; }));
    EXPECT_TRUE(preview->Focused());
  }
  form.SetFocus();
}

#else

TEST(GtkHost, WindowShowsThePreviewAndTakesWheelAndKeys) {
  KDN_REQUIRE_TOOL(false, "GTK 3 (the window host is not built)");
}

#endif

}  // namespace
}  // namespace kdn
