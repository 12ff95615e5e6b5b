// The FMX preview in the window host under a private X server (Xvfb, started and stopped here):
// the window shows the preview's own pixels, and a wheel notch sent by the X server (xdotool)
// scrolls it as the headless tests do. Skips without Xvfb or xdotool.
#include <gtest/gtest.h>

#ifdef QUORVEL_HAVE_GTK_HOST
#include <cairo.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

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

// A private X server on a free display, stopped when this goes.
struct TXvfb {
  pid_t Pid = -1;
  int Display = -1;
  bool Start() {
    for (int n = 190 + getpid() % 100; n < 500; ++n) {
      if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
          std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
        continue;
      Pid = fork();
      if (Pid == 0) {
        const std::string display = ":" + std::to_string(n);
        execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp", nullptr);
        _exit(127);
      }
      for (int i = 0; i < 100; ++i) {
        if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))) {
          Display = n;
          return true;
        }
        int status = 0;
        if (waitpid(Pid, &status, WNOHANG) == Pid) break;  // it gave up (display taken)
        usleep(50000);
      }
      Stop();
    }
    return false;
  }
  void Stop() {
    if (Pid > 0) {
      kill(Pid, SIGTERM);
      waitpid(Pid, nullptr, 0);
    }
    Pid = -1;
  }
  ~TXvfb() { Stop(); }
};

bool PumpUntil(const std::function<bool()> &ADone) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < until) {
    TKDNGtkHost::Pump();
    if (ADone()) return true;
    usleep(5000);
  }
  return ADone();
}

TEST(FmxGtkHost, WindowShowsThePreviewAndTakesTheWheel) {
  if (!HaveTool("Xvfb") || !HaveTool("xdotool")) GTEST_SKIP() << "no Xvfb or xdotool here";
  TXvfb server;
  if (!server.Start()) GTEST_SKIP() << "Xvfb does not start here";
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
    ASSERT_TRUE(PumpUntil([&] { return host.Draws() > 0 && preview->Width() == 600; }));
    GdkWindow *window = gtk_widget_get_window(host.Canvas());
    GdkPixbuf *shot = gdk_pixbuf_get_from_window(window, 0, 0, 600, 400);
    ASSERT_NE(shot, nullptr);
    cairo_surface_t *own = preview->PaintSurface();
    cairo_surface_flush(own);
    const unsigned char *mine = cairo_image_surface_get_data(own);
    const int stride = cairo_image_surface_get_stride(own);
    const guchar *theirs = gdk_pixbuf_get_pixels(shot);
    const int rowstride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
    int differ = 0;
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 600; ++x) {
        const uint32_t p = reinterpret_cast<const uint32_t *>(mine + y * stride)[x];
        const guchar *q8 = theirs + y * rowstride + x * channels;
        if (q8[0] != ((p >> 16) & 0xFF) || q8[1] != ((p >> 8) & 0xFF) || q8[2] != (p & 0xFF)) ++differ;
      }
    g_object_unref(shot);
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(preview->GDI()->Width(), 600 - preview->GetVertScroll()->Width());

    // One wheel notch towards the user over the window: 15 pixels down, as in the headless tests.
    const std::string id = std::to_string(GDK_WINDOW_XID(gtk_widget_get_window(host.Window())));
    ASSERT_EQ(std::system(("xdotool windowfocus --sync " + id + " mousemove --window " + id +
                           " 100 100 click 5 >/dev/null 2>&1")
                              .c_str()),
              0);
    EXPECT_TRUE(PumpUntil([&] { return preview->VScroll()->Position() == 15; })) << preview->VScroll()->Position();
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
