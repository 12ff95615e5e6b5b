#pragma once
// A real window for any control of the UI core, over GTK 3: the control's surface is shown as it
// is (GTK draws with Cairo), with the caret over it; keys, characters, mouse, wheel, focus and
// size go to the control through the UI core's entry points; the timers of the explicit clock
// run from the GTK main loop.
#include <memory>

#include "rtl/Types.h"

typedef struct _GtkWidget GtkWidget;

namespace kdn {

class TControl;

class TKDNGtkHost {
 public:
  // Opens the display; false when there is none (nothing else here may then be used).
  static bool Init();
  // A window of AWidth x AHeight pixels showing AControl (not owned), which takes the window's
  // size from now on.
  TKDNGtkHost(TControl *AControl, const String &ATitle, int AWidth, int AHeight);
  ~TKDNGtkHost();
  TKDNGtkHost(const TKDNGtkHost &) = delete;
  TKDNGtkHost &operator=(const TKDNGtkHost &) = delete;

  void Show();
  GtkWidget *Window() const { return FWindow; }
  GtkWidget *Canvas() const { return FArea; }
  TControl *Control() const { return FControl; }
  // How many times the window was drawn.
  int Draws() const { return FDraws; }

  // Runs the main loop until Quit (or the last window is closed).
  static void Run();
  static void Quit();
  // Handles the events that are waiting, then returns.
  static void Pump();

  // ---- What the GTK signal handlers call ----
  void Draw(void *ACairo);
  void Resized(int AWidth, int AHeight);
  bool Key(void *AEvent, bool APress);
  bool Button(void *AEvent, bool APress);
  bool Motion(void *AEvent);
  bool Scroll(void *AEvent);
  void Focus(bool AIn);

 private:
  TControl *FControl;
  GtkWidget *FWindow = nullptr;
  GtkWidget *FArea = nullptr;
  double FSmoothScroll = 0;
  int FDraws = 0;
};

// The virtual-key code of a GDK key value; 0 for a key without one.
Word KDNKeyFromGdk(unsigned AKeyval);

}  // namespace kdn
