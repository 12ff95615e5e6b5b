// The FMX preview in the window host under a private X server (Xvfb, started and stopped here):
// the window shows the preview's own pixels, and a wheel notch sent by the X server (xdotool)
// scrolls it as the headless tests do. Skips without Xvfb or xdotool.
#include <gtest/gtest.h>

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

bool HaveTool(const char *AName) {
  return std::system((std::string("command -v ") + AName + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(FmxGtkHost, WindowShowsThePreviewAndTakesTheWheel) {
  if (!HaveTool("Xvfb") || !HaveTool("xdotool")) GTEST_SKIP() << "no Xvfb or xdotool here";
  test::TXvfb server;
  if (!server.Start(190)) GTEST_SKIP() << "Xvfb does not start here";
  setenv("DISPLAY", (":" + std::to_string(server.Display)).c_str(), 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  ASSERT_TRUE(TKDNGtkHost::Init());
  TQuorvelFmx q;
  TKDNLogParas *paras = q.Editor()->Paras();
  paras->SetPlainText(u"one");
  paras->GetParas(0)->Runs()->AddBreak(acrbtPageBreak);
  paras->AppendPara(u"two");
  TFmxControl form(nullptr);
  auto *preview = KDNOwned<TKDNPreviewFmx>(&form);
  preview->SetParent(&form);
  preview->SetDocument(q.Editor());
  {
    TKDNGtkHost host(preview, u"preview", 600, 400);
    host.Show();
    ASSERT_TRUE(test::PumpUntil([&] { return host.Draws() > 0 && preview->Width() == 600; }));
    GdkWindow *window = gtk_widget_get_window(host.Canvas());
    GdkPixbuf *shot = gdk_pixbuf_get_from_window(window, 0, 0, 600, 400);
    ASSERT_NE(shot, nullptr);
    cairo_surface_t *own = preview->PaintSurface();
    const int differ = test::DifferingPixels(shot, own, 600, 400);
    g_object_unref(shot);
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(preview->GDI()->Width(), 600 - preview->GetVertScroll()->Width());

    // One wheel notch towards the user over the window: 15 pixels down, as in the headless tests.
    const std::string id = std::to_string(GDK_WINDOW_XID(gtk_widget_get_window(host.Window())));
    ASSERT_EQ(std::system(("xdotool windowfocus --sync " + id + " mousemove --window " + id +
                           " 100 100 click 5 >/dev/null 2>&1")
                              .c_str()),
              0);
    EXPECT_TRUE(test::PumpUntil([&] { return preview->VScroll()->Position() == 15; }))
        << preview->VScroll()->Position();
    EXPECT_DOUBLE_EQ(preview->GetVertScroll()->Value(), 15);
  }
}

#else

TEST(FmxGtkHost, WindowShowsThePreviewAndTakesTheWheel) {
  GTEST_SKIP() << "built without GTK";
}

#endif

}  // namespace
}  // namespace kdn
