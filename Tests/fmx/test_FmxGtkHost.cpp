// The FMX preview in the window host under a private X server (Xvfb, started and stopped here):
// the window shows the preview's own pixels after every way of scrolling, which the X server's
// events (sent with xdotool) do as the headless tests do. Skips without Xvfb or xdotool, except in CI.
#include <gtest/gtest.h>

#include "RequireTool.h"

#ifdef QUORVEL_HAVE_GTK_HOST
#include <cairo.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "GtkHostTesting.h"
#include "fmx/KDNPreviewFmx.h"
#include "fmx/QuorvelFmx.h"
#include "layout/KDNGDIAbstract.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "uihost/KDNGtkHost.h"
#endif

namespace kdn {
namespace {

#ifdef QUORVEL_HAVE_GTK_HOST

TEST(FmxGtkHost, WindowShowsThePreviewAndTakesTheWheel) {
  KDN_REQUIRE_TOOL(test::HaveCommand("Xvfb") && test::HaveCommand("xdotool"), "Xvfb or xdotool");
  test::TXvfb server;
  KDN_REQUIRE_TOOL(server.Start(190), "a starting Xvfb");
  setenv("DISPLAY", (":" + std::to_string(server.Display)).c_str(), 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  ASSERT_TRUE(TKDNGtkHost::Init());
  TQuorvelFmx q;
  test::FillTwoPages(q.Editor());
  TFmxControl form(nullptr);
  auto *preview = KDNOwned<TKDNPreviewFmx>(&form);
  preview->SetParent(&form);
  preview->SetDocument(q.Editor());
  {
    TKDNGtkHost host(preview, u"preview", 600, 400);
    host.Show();
    // Each way of scrolling redraws the window with what the preview shows, as in the VCL preview.
    test::ExpectWindowFollowsThePreview(host, preview);
    EXPECT_EQ(preview->GDI()->Width(), 500 - preview->GetVertScroll()->Width());
    EXPECT_DOUBLE_EQ(preview->GetVertScroll()->Value(), preview->VScroll()->Position());
  }
}

#else

TEST(FmxGtkHost, WindowShowsThePreviewAndTakesTheWheel) {
  KDN_REQUIRE_TOOL(false, "GTK 3 (the window host is not built)");
}

#endif

}  // namespace
}  // namespace kdn
