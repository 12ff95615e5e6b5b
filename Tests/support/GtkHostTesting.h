#pragma once
// What the window-host tests share: a private X server on a free display, the main loop run until
// something holds, and a comparison of what the X server shows with a surface's pixels. Only for
// test programs built with the window host.
#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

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

// Runs the main loop until ADone holds, at most two seconds.
inline bool PumpUntil(const std::function<bool()> &ADone) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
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

}  // namespace kdn::test
