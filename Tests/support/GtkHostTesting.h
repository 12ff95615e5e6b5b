#pragma once
// What the window-host tests share: a private X server on a free display, the main loop run until
// something holds, a comparison of what the X server shows with a surface's pixels, and the walk
// both front ends' previews take through a window (wheel, scroll-bar click and thumb drag, a page
// key, a resize). Only for test programs built with the window host.
#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdkx.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/Unicode.h"
#include "ui/KDNUiControls.h"
#include "uihost/KDNGtkHost.h"

namespace kdn::test {

// A private X server on a free display, stopped when this goes. Each test program searches from
// its own first display, so that programs run side by side do not race for the same one.
struct TXvfb {
  pid_t Pid = -1;
  int Display = -1;
  bool Start(int AFirstDisplay) {
    for (int n = AFirstDisplay + getpid() % 100; n < AFirstDisplay + 310; ++n) {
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

// Runs the main loop until ADone holds, at most ASeconds (a loaded machine is slow to draw).
inline bool PumpUntil(const std::function<bool()> &ADone, int ASeconds = 10) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(ASeconds);
  while (std::chrono::steady_clock::now() < until) {
    TKDNGtkHost::Pump();
    if (ADone()) return true;
    usleep(5000);
  }
  return ADone();
}

// How many of the first AWidth x AHeight pixels of a screen shot differ from the surface's.
inline int DifferingPixels(GdkPixbuf *AShot, cairo_surface_t *ASurface, int AWidth, int AHeight) {
  cairo_surface_flush(ASurface);
  const unsigned char *mine = cairo_image_surface_get_data(ASurface);
  const int stride = cairo_image_surface_get_stride(ASurface);
  const guchar *theirs = gdk_pixbuf_get_pixels(AShot);
  const int rowstride = gdk_pixbuf_get_rowstride(AShot), channels = gdk_pixbuf_get_n_channels(AShot);
  int differ = 0;
  for (int y = 0; y < AHeight; ++y)
    for (int x = 0; x < AWidth; ++x) {
      const uint32_t p = reinterpret_cast<const uint32_t *>(mine + y * stride)[x];
      const guchar *q8 = theirs + y * rowstride + x * channels;
      if (q8[0] != ((p >> 16) & 0xFF) || q8[1] != ((p >> 8) & 0xFF) || q8[2] != (p & 0xFF)) ++differ;
    }
  return differ;
}

// Two pages full of lines: wherever the view stands, it shows text.
inline void FillTwoPages(TKDNLogDocEditor *ADoc) {
  TKDNLogParas *paras = ADoc->Paras();
  paras->SetPlainText(u"line 0");
  for (int i = 1; i < 90; ++i) paras->AppendPara(u"line " + UTF8ToString(std::to_string(i)));
  paras->GetParas(paras->Count() - 1)->Runs()->AddBreak(acrbtPageBreak);
  paras->AppendPara(u"two");
  ADoc->SetDirty(true);
}

// Whether a command of the X tools ran.
inline bool XTool(const std::string &ACommand) {
  return std::system((ACommand + " >/dev/null 2>&1").c_str()) == 0;
}

// What the X server shows of the window is the control's surface, and it has the document's ink
// (a blank window against a blank surface is no match).
inline void ExpectWindowShows(TKDNGtkHost &AHost, TControl *AControl, const std::string &AWhen) {
  const int w = AControl->Width(), h = AControl->Height();
  GdkPixbuf *shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(AHost.Canvas()), 0, 0, w, h);
  ASSERT_NE(shot, nullptr) << AWhen;
  cairo_surface_t *own = AControl->PaintSurface();
  EXPECT_EQ(DifferingPixels(shot, own, w, h), 0) << AWhen;
  const guchar *px = gdk_pixbuf_get_pixels(shot);
  const int rowstride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
  int ink = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const guchar *p = px + y * rowstride + x * channels;
      ink += p[0] < 100 && p[1] < 100 && p[2] < 100;
    }
  g_object_unref(shot);
  EXPECT_GT(ink, 200) << AWhen << ": the window shows no text";
}

// Runs the main loop until AChanged holds and the window has drawn again since ADrawsBefore.
inline bool RedrawnAfter(TKDNGtkHost &AHost, int ADrawsBefore, const std::function<bool()> &AChanged) {
  return PumpUntil([&] { return AChanged() && AHost.Draws() > ADrawsBefore; });
}

// A preview of a front end (with VScroll() and GetVertScroll()) shown in AHost with a document
// set: each way of scrolling moves the view, the window is drawn again and shows the preview's
// surface. The preview lies on a form of its own, as programs set it up.
template <class TPreview>
void ExpectWindowFollowsThePreview(TKDNGtkHost &AHost, TPreview *APreview) {
  ASSERT_TRUE(PumpUntil([&] { return AHost.Draws() > 0 && APreview->Width() == 600; }));
  ExpectWindowShows(AHost, APreview, "at first");
  const std::string id = std::to_string(GDK_WINDOW_XID(gtk_widget_get_window(AHost.Window())));
  const std::string win = " --window " + id + " ";
  ASSERT_TRUE(XTool("xdotool windowfocus --sync " + id));
  auto position = [&] { return APreview->VScroll()->Position(); };
  TControl *bar = APreview->GetVertScroll();
  const int barX = bar->Left() + bar->Width() / 2;

  // The thumb stands at the top of the track: dragged 12 pixels down, the view follows.
  int draws = AHost.Draws();
  ASSERT_TRUE(XTool("xdotool mousemove" + win + std::to_string(barX) + " " + std::to_string(KDNScrollBarSize + 3) +
                    " mousedown 1 mousemove" + win + std::to_string(barX) + " " +
                    std::to_string(KDNScrollBarSize + 15) + " mouseup 1"));
  EXPECT_TRUE(RedrawnAfter(AHost, draws, [&] { return position() > 0; })) << position();
  ExpectWindowShows(AHost, APreview, "after dragging the thumb");

  // One wheel notch towards the user: 15 pixels down.
  Integer before = position();
  draws = AHost.Draws();
  ASSERT_TRUE(XTool("xdotool mousemove" + win + "100 100 click 5"));
  EXPECT_TRUE(RedrawnAfter(AHost, draws, [&] { return position() == before + 15; })) << position();
  ExpectWindowShows(AHost, APreview, "after the wheel");

  // A click on the track below the thumb: a page of the bar down.
  before = position();
  draws = AHost.Draws();
  ASSERT_TRUE(
      XTool("xdotool mousemove" + win + std::to_string(barX) + " " + std::to_string(bar->Height() - 40) + " click 1"));
  EXPECT_TRUE(RedrawnAfter(AHost, draws, [&] { return position() > before; })) << position();
  ExpectWindowShows(AHost, APreview, "after a click on the scroll bar");

  // Page Down: the window still shows the preview.
  ASSERT_TRUE(XTool("xdotool key" + win + "Next"));
  PumpUntil([] { return false; }, 1);
  ExpectWindowShows(AHost, APreview, "after Page Down");

  // A smaller window: the preview takes its size and the window shows it.
  draws = AHost.Draws();
  gtk_window_resize(GTK_WINDOW(AHost.Window()), 500, 350);
  EXPECT_TRUE(RedrawnAfter(AHost, draws, [&] { return APreview->Width() == 500 && APreview->Height() == 350; }));
  ExpectWindowShows(AHost, APreview, "after a resize");
}

}  // namespace kdn::test
