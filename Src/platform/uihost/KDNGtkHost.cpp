/*
 * Puts one control tree into a GTK top-level window: a drawing area shows the control's painted
 * surface, and GTK signals become key, mouse, wheel, size and focus calls on the controls. Each
 * signal arrives in a free callback whose user pointer is the host and goes on to the host's
 * method. Init has to succeed before a host is built, since it starts GTK and the 10 ms tick that
 * moves the timers. Painting runs the other way: an invalidated control reaches the live hosts
 * through a hook, the matching areas queue a redraw, and Draw copies the surface and adds the
 * caret.
 */
#include "uihost/KDNGtkHost.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

#include "rtl/Unicode.h"
#include "system/KDNTimerLinux.h"
#include "ui/KDNUiControls.h"

namespace kdn {

namespace {

// Built on first use, so it does not depend on the order in which statics of other files start.
// The pointers are not owned: a host enters in its constructor and leaves in its destructor.
std::vector<TKDNGtkHost *> &Hosts() {
  static std::vector<TKDNGtkHost *> hosts;
  return hosts;
}

// The shown control's surface holds its children; a control that holds it covers it.
void InvalidateShown(TControl *AControl) {
  // This queues a redraw and paints nothing itself, so several invalidations before the next frame
  // end in one Draw.
  for (TKDNGtkHost *h : Hosts())
    if (h->Canvas() && KDNUiShows(h->Control(), AControl)) gtk_widget_queue_draw(h->Canvas());
}

// GDK reports the state from just before the event: on a press the button going down is not in the
// set yet, on a release it still is. The button itself is passed separately, through ButtonOf.
TShiftState ShiftOf(guint AState) {
  TShiftState s;
  if (AState & GDK_SHIFT_MASK) s.Include(ssShift);
  if (AState & GDK_CONTROL_MASK) s.Include(ssCtrl);
  if (AState & GDK_MOD1_MASK) s.Include(ssAlt);
  if (AState & GDK_BUTTON1_MASK) s.Include(ssLeft);
  if (AState & GDK_BUTTON2_MASK) s.Include(ssMiddle);
  if (AState & GDK_BUTTON3_MASK) s.Include(ssRight);
  return s;
}

// Sets all three modifiers from the event, so a Shift let go while another window had the keyboard
// does not stay down here.
void TakeKeyState(guint AState) {
  KDNUiSetKeyDown(VK_SHIFT, AState & GDK_SHIFT_MASK);
  KDNUiSetKeyDown(VK_CONTROL, AState & GDK_CONTROL_MASK);
  KDNUiSetKeyDown(VK_MENU, AState & GDK_MOD1_MASK);
}

TMouseButton ButtonOf(guint AButton) {
  return AButton == 3 ? mbRight : AButton == 2 ? mbMiddle : mbLeft;
}

// TRUE ends the draw signal here, so no later handler paints over the result.
gboolean OnDraw(GtkWidget *, cairo_t *ACairo, gpointer AHost) {
  static_cast<TKDNGtkHost *>(AHost)->Draw(ACairo);
  return TRUE;
}
void OnSize(GtkWidget *, GdkRectangle *ARect, gpointer AHost) {
  static_cast<TKDNGtkHost *>(AHost)->Resized(ARect->width, ARect->height);
}
gboolean OnKeyPress(GtkWidget *, GdkEventKey *AEvent, gpointer AHost) {
  return static_cast<TKDNGtkHost *>(AHost)->Key(AEvent, true);
}
gboolean OnKeyRelease(GtkWidget *, GdkEventKey *AEvent, gpointer AHost) {
  return static_cast<TKDNGtkHost *>(AHost)->Key(AEvent, false);
}
gboolean OnPress(GtkWidget *, GdkEventButton *AEvent, gpointer AHost) {
  return static_cast<TKDNGtkHost *>(AHost)->Button(AEvent, true);
}
gboolean OnRelease(GtkWidget *, GdkEventButton *AEvent, gpointer AHost) {
  return static_cast<TKDNGtkHost *>(AHost)->Button(AEvent, false);
}
gboolean OnMotion(GtkWidget *, GdkEventMotion *AEvent, gpointer AHost) {
  return static_cast<TKDNGtkHost *>(AHost)->Motion(AEvent);
}
gboolean OnScroll(GtkWidget *, GdkEventScroll *AEvent, gpointer AHost) {
  return static_cast<TKDNGtkHost *>(AHost)->Scroll(AEvent);
}
// FALSE lets GTK go on with its own handling of the focus change.
gboolean OnFocusIn(GtkWidget *, GdkEventFocus *, gpointer AHost) {
  static_cast<TKDNGtkHost *>(AHost)->Focus(true);
  return FALSE;
}
gboolean OnFocusOut(GtkWidget *, GdkEventFocus *, gpointer AHost) {
  static_cast<TKDNGtkHost *>(AHost)->Focus(false);
  return FALSE;
}
// The explicit clock follows the real one while the main loop runs.
gboolean OnTick(gpointer) {
  // Set on the first tick, which therefore advances nothing.
  static long long last = g_get_monotonic_time() / 1000;
  const long long now = g_get_monotonic_time() / 1000;
  // One tick moves the timers by at most 1000 ms. After a stall of 5 s they advance 1000, and
  // since last still becomes now, the other 4000 are dropped instead of being caught up.
  if (now > last) TKDNTimerLinux::AdvanceAll(static_cast<Integer>(std::min<long long>(now - last, 1000)));
  last = now;
  return G_SOURCE_CONTINUE;
}

}  // namespace

// Letters and digits have their upper-case ASCII codes as virtual keys, so both GDK_KEY_a and
// GDK_KEY_A give 'A' (0x41). The result 0 means no virtual key; Key then sends no key-down or
// key-up, but may still send a character.
Word KDNKeyFromGdk(unsigned AKeyval) {
  if (AKeyval >= GDK_KEY_a && AKeyval <= GDK_KEY_z) return static_cast<Word>(AKeyval - GDK_KEY_a + 'A');
  if ((AKeyval >= GDK_KEY_A && AKeyval <= GDK_KEY_Z) || (AKeyval >= GDK_KEY_0 && AKeyval <= GDK_KEY_9))
    return static_cast<Word>(AKeyval);
  if (AKeyval >= GDK_KEY_F1 && AKeyval <= GDK_KEY_F12) return static_cast<Word>(VK_F1 + (AKeyval - GDK_KEY_F1));
  switch (AKeyval) {
    case GDK_KEY_BackSpace:
      return VK_BACK;
    case GDK_KEY_Tab:
    // Shift+Tab arrives under this name instead of GDK_KEY_Tab; Shift itself is read from the
    // event's state.
    case GDK_KEY_ISO_Left_Tab:
      return VK_TAB;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
      return VK_RETURN;
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R:
      return VK_SHIFT;
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R:
      return VK_CONTROL;
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R:
      return VK_MENU;
    case GDK_KEY_Escape:
      return VK_ESCAPE;
    case GDK_KEY_space:
      return VK_SPACE;
    case GDK_KEY_Page_Up:
      return VK_PRIOR;
    case GDK_KEY_Page_Down:
      return VK_NEXT;
    case GDK_KEY_End:
      return VK_END;
    case GDK_KEY_Home:
      return VK_HOME;
    case GDK_KEY_Left:
      return VK_LEFT;
    case GDK_KEY_Up:
      return VK_UP;
    case GDK_KEY_Right:
      return VK_RIGHT;
    case GDK_KEY_Down:
      return VK_DOWN;
    case GDK_KEY_Insert:
      return VK_INSERT;
    case GDK_KEY_Delete:
      return VK_DELETE;
    default:
      return 0;
  }
}

bool TKDNGtkHost::Init() {
  // The lambda runs once and its result is kept, a failure too, so repeated calls cannot add a
  // second tick. gtk_init_check returns false without a display, where gtk_init would end the
  // program.
  static const bool ready = [] {
    if (!gtk_init_check(nullptr, nullptr)) return false;
    g_timeout_add(10, OnTick, nullptr);
    return true;
  }();
  return ready;
}

// The control is borrowed: the destructor does not delete it, and it has to outlive the host,
// whose handlers use it without a check.
TKDNGtkHost::TKDNGtkHost(TControl *AControl, const String &ATitle, int AWidth, int AHeight) : FControl(AControl) {
  KDNUiSetInvalidateHook(InvalidateShown);
  Hosts().push_back(this);
  FWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(FWindow), StringToUTF8(ATitle).c_str());
  gtk_window_set_default_size(GTK_WINDOW(FWindow), AWidth, AHeight);
  FArea = gtk_drawing_area_new();
  // A drawing area does not take focus by default, and key events go to the widget that has it.
  gtk_widget_set_can_focus(FArea, TRUE);
  // Without these masks the area would not be sent the input events connected below. With the
  // smooth-scroll mask a device may report fractions in place of up and down steps, so Scroll
  // handles both.
  gtk_widget_add_events(FArea, GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK | GDK_BUTTON_PRESS_MASK |
                                   GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK | GDK_SCROLL_MASK |
                                   GDK_SMOOTH_SCROLL_MASK | GDK_FOCUS_CHANGE_MASK);
  gtk_container_add(GTK_CONTAINER(FWindow), FArea);
  g_signal_connect(FArea, "draw", G_CALLBACK(OnDraw), this);
  g_signal_connect(FArea, "size-allocate", G_CALLBACK(OnSize), this);
  g_signal_connect(FArea, "key-press-event", G_CALLBACK(OnKeyPress), this);
  g_signal_connect(FArea, "key-release-event", G_CALLBACK(OnKeyRelease), this);
  g_signal_connect(FArea, "button-press-event", G_CALLBACK(OnPress), this);
  g_signal_connect(FArea, "button-release-event", G_CALLBACK(OnRelease), this);
  g_signal_connect(FArea, "motion-notify-event", G_CALLBACK(OnMotion), this);
  g_signal_connect(FArea, "scroll-event", G_CALLBACK(OnScroll), this);
  g_signal_connect(FArea, "focus-in-event", G_CALLBACK(OnFocusIn), this);
  g_signal_connect(FArea, "focus-out-event", G_CALLBACK(OnFocusOut), this);
}

TKDNGtkHost::~TKDNGtkHost() {
  // Leaves the list first, so an invalidation while the window is being torn down no longer finds
  // this host. Destroying the window takes the area and its signal handlers with it.
  std::erase(Hosts(), this);
  if (FWindow) gtk_widget_destroy(FWindow);
}

void TKDNGtkHost::Show() {
  gtk_widget_show_all(FWindow);
  // Gives the area the window's key input; the focus-in signal that follows picks the control, in
  // Focus.
  gtk_widget_grab_focus(FArea);
}

// Blocks until Quit ends the innermost main loop.
void TKDNGtkHost::Run() {
  gtk_main();
}

void TKDNGtkHost::Quit() {
  gtk_main_quit();
}

// Handles what is already waiting and returns; FALSE keeps an iteration from blocking. A due
// OnTick runs here as well, so timers also move under Pump.
void TKDNGtkHost::Pump() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

void TKDNGtkHost::Draw(void *ACairo) {
  auto *cr = static_cast<cairo_t *>(ACairo);
  // Counts calls, including those that find no surface to show.
  ++FDraws;
  cairo_surface_t *s = FControl->PaintSurface();
  if (!s) return;
  // Replaces the area's pixels, alpha included, instead of blending the surface over them.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_paint(cr);
  // The caret of a control in this window, inverting what is under it.
  const TKDNUiCaret &caret = KDNUiCaretState();
  if (caret.Drawn() && caret.Owner->TopControl() == FControl) {
    Integer ox = 0, oy = 0;
    caret.Owner->ClientOrigin(ox, oy);
    // The difference from white is 1 - c in each channel: black 0 turns to 1, a light 0.9 to 0.1.
    // The caret position is relative to its owner's client area, so an origin of (10, 20) and a
    // caret at (3, 4) fill from (13, 24).
    cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, ox + caret.X, oy + caret.Y, caret.Width, caret.Height);
    cairo_fill(cr);
  }
}

void TKDNGtkHost::Resized(int AWidth, int AHeight) {
  // Allocations can repeat with the same size; the test spares the control a needless SetBounds.
  if (AWidth != FControl->Width() || AHeight != FControl->Height()) FControl->SetBounds(0, 0, AWidth, AHeight);
}

bool TKDNGtkHost::Key(void *AEvent, bool APress) {
  auto *e = static_cast<GdkEventKey *>(AEvent);
  TakeKeyState(e->state);
  const Word key = KDNKeyFromGdk(e->keyval);
  // The state bits are older than this event: when Shift goes down they still say up, and
  // TakeKeyState has just stored that. The modifier's own key therefore has to be set after it.
  if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU) KDNUiSetKeyDown(key, APress);
  // Key data as a key message carries it: the repeat count 1, bit 29 while Alt is down.
  const Integer data = 1 | ((e->state & GDK_MOD1_MASK) ? KF_ALTDOWN_BIT : 0);
  if (!APress) {
    if (key) KDNUiKeyUp(key, data);
    return true;
  }
  if (key) KDNUiKeyDown(key, data);
  const gunichar c = gdk_keyval_to_unicode(e->keyval);
  // With Ctrl held there is a key-down but no character, so Ctrl+C does not also type a "c". The
  // value 0 means the key has no character.
  if (c && !(e->state & GDK_CONTROL_MASK)) {
    if (c > 0xFFFF) {
      // Splits the character into a surrogate pair sent as two calls. For U+1F600, v is 0xF600,
      // giving 0xD83D and then 0xDE00.
      const char32_t v = c - 0x10000;
      KDNUiChar(static_cast<Char>(0xD800 + (v >> 10)));
      KDNUiChar(static_cast<Char>(0xDC00 + (v & 0x3FF)));
    } else {
      KDNUiChar(static_cast<Char>(c));
    }
  }
  // The control decides about Tab and the arrows; GTK's own focus moves stay out of it.
  return true;
}

bool TKDNGtkHost::Button(void *AEvent, bool APress) {
  auto *e = static_cast<GdkEventButton *>(AEvent);
  // GDK adds a separate double or triple click event to the ordinary presses; dropping it keeps
  // one press from being reported twice.
  if (e->type != GDK_BUTTON_PRESS && e->type != GDK_BUTTON_RELEASE) return true;
  TakeKeyState(e->state);
  if (APress) {
    gtk_widget_grab_focus(FArea);
    KDNUiMouseDown(FControl, ButtonOf(e->button), ShiftOf(e->state), static_cast<Integer>(e->x),
                   static_cast<Integer>(e->y));
  } else {
    KDNUiMouseUp(FControl, ButtonOf(e->button), ShiftOf(e->state), static_cast<Integer>(e->x),
                 static_cast<Integer>(e->y));
  }
  return true;
}

bool TKDNGtkHost::Motion(void *AEvent) {
  auto *e = static_cast<GdkEventMotion *>(AEvent);
  // The surface is drawn at 0, 0, so area coordinates are those of the top control; fractions are
  // cut, 12.7 to 12.
  KDNUiMouseMove(FControl, ShiftOf(e->state), static_cast<Integer>(e->x), static_cast<Integer>(e->y));
  return true;
}

bool TKDNGtkHost::Scroll(void *AEvent) {
  auto *e = static_cast<GdkEventScroll *>(AEvent);
  Integer delta = 0;
  if (e->direction == GDK_SCROLL_UP) {
    delta = 120;
  } else if (e->direction == GDK_SCROLL_DOWN) {
    delta = -120;
  } else if (e->direction == GDK_SCROLL_SMOOTH) {
    // A notch of a smooth wheel is 1.0; its parts add up until a whole wheel unit is there.
    FSmoothScroll -= e->delta_y * 120;
    // The cast drops the fraction and the next line keeps it: delta_y 0.0125 makes -1.5, of which
    // -1 is sent and -0.5 waits for the next event. Slow scrolling would otherwise lose distance.
    delta = static_cast<Integer>(FSmoothScroll);
    FSmoothScroll -= delta;
  }
  if (delta)
    KDNUiMouseWheel(FControl, delta, ShiftOf(e->state), static_cast<Integer>(e->x), static_cast<Integer>(e->y));
  return true;
}

void TKDNGtkHost::Focus(bool AIn) {
  TControl *focused = KDNUiFocused();
  if (AIn && (!focused || focused->TopControl() != FControl)) {
    // The window's first focus goes to its control (or its first tab stop).
    if (FControl->CanFocus()) {
      FControl->SetFocus();
      return;
    }
    // Direct children are tried in index order; deeper ones are not searched. If none can take
    // focus, nothing is focused.
    for (Integer i = 0; i < FControl->ControlCount(); ++i)
      if (FControl->Controls(i)->CanFocus()) {
        FControl->Controls(i)->SetFocus();
        return;
      }
    return;
  }
  // Reached when the focus already lies in this window, or when the window loses it: the control
  // stays focused and is told that the window's focus came or went.
  if (focused && focused->TopControl() == FControl) KDNUiWindowFocus(AIn);
}

}  // namespace kdn
