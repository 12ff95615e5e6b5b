#pragma once
// The UI core both front ends stand on: components with an owner and a name, controls that paint
// into an off-screen ARGB32 surface, the input entry points a window host (or a test) calls, the
// window timers and the caret on the platform's explicit clock, and scroll bars.
//
// Nothing here needs a display: a host shows a control's surface and feeds its input through the
// KDNUi... entry points below; tests call the same entry points.
#include <memory>
#include <vector>

#include "foundation/KDNFramework.h"
#include "rtl/Sets.h"
#include "rtl/Types.h"
#include "ui/KDNUiShift.h"

typedef struct _cairo_surface cairo_surface_t;

namespace kdn {

class TCanvas;
class TKDNTimerLinux;

enum TComponentStateItem : uint8_t { csLoading, csReading, csWriting, csDestroying, csDesigning };
using TComponentState = TSet<TComponentStateItem, 8>;
enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TControlStyleItem : uint8_t { csCaptureMouse, csOpaque, csClickEvents, csDoubleClicks };
using TControlStyle = TSet<TControlStyleItem, 8>;
enum TScrollBarKind : uint8_t { sbHorizontal, sbVertical };

// Virtual-key codes of the keyboard, as key-down and key-up messages carry them.
inline constexpr Word VK_BACK = 8;
inline constexpr Word VK_TAB = 9;
inline constexpr Word VK_RETURN = 13;
inline constexpr Word VK_SHIFT = 16;
inline constexpr Word VK_CONTROL = 17;
inline constexpr Word VK_MENU = 18;
inline constexpr Word VK_ESCAPE = 27;
inline constexpr Word VK_SPACE = 32;
inline constexpr Word VK_PRIOR = 33;
inline constexpr Word VK_NEXT = 34;
inline constexpr Word VK_END = 35;
inline constexpr Word VK_HOME = 36;
inline constexpr Word VK_LEFT = 37;
inline constexpr Word VK_UP = 38;
inline constexpr Word VK_RIGHT = 39;
inline constexpr Word VK_DOWN = 40;
inline constexpr Word VK_INSERT = 45;
inline constexpr Word VK_DELETE = 46;
inline constexpr Word VK_F1 = 112;
// Bit 29 of a key message's key data: the Alt key was down (the context code).
inline constexpr Integer KF_ALTDOWN_BIT = 1 << 29;

// A component: it frees the components it owns (last made, first freed), has a name and a state
// that says whether it is being designed or loaded.
class TComponent : public TObject {
 public:
  // Registers the new component with AOwner, which then frees it; see KDNOwned.
  explicit TComponent(TComponent *AOwner);
  ~TComponent() override;
  TComponent(const TComponent &) = delete;
  TComponent &operator=(const TComponent &) = delete;

  TComponent *Owner() const { return FOwner; }
  const String &Name() const { return FName; }
  void SetName(const String &AValue) { FName = AValue; }
  TComponentState ComponentState() const { return FComponentState; }
  bool Designing() const { return FComponentState.Contains(csDesigning); }
  bool IsLoading() const { return FComponentState.Contains(csLoading); }
  void SetDesigning(bool AValue);
  // Ending the loading state calls Loaded.
  void SetLoading(bool AValue);
  Integer ComponentCount() const { return static_cast<Integer>(FComponents.size()); }
  TComponent *Components(Integer AIndex) const { return FComponents[static_cast<size_t>(AIndex)].get(); }

  // Takes over a component made for this owner.
  void InsertComponent(std::unique_ptr<TComponent> AComponent);

 protected:
  virtual void Loaded() {}

 private:
  TComponent *FOwner;
  String FName;
  TComponentState FComponentState;
  std::vector<std::unique_ptr<TComponent>> FComponents;
};

// A new component owned by AOwner (which must not be nil); the owner frees it.
template <class T, class... A>
T *KDNOwned(TComponent *AOwner, A &&...AArgs) {
  auto made = std::make_unique<T>(AOwner, std::forward<A>(AArgs)...);
  T *result = made.get();
  AOwner->InsertComponent(std::move(made));
  return result;
}

// A control: a rectangle within its parent that paints itself into an off-screen surface and
// takes input. Child controls are painted over their parent's surface. A parent does not own its
// children (their owner does); a child outlives neither: freeing one detaches it from the other.
class TControl : public TComponent {
 public:
  explicit TControl(TComponent *AOwner);
  ~TControl() override;

  TControl *Parent() const { return FParent; }
  virtual void SetParent(TControl *AParent);
  Integer ControlCount() const { return static_cast<Integer>(FControls.size()); }
  TControl *Controls(Integer AIndex) const { return FControls[static_cast<size_t>(AIndex)]; }

  Integer Left() const { return FLeft; }
  Integer Top() const { return FTop; }
  Integer Width() const { return FWidth; }
  Integer Height() const { return FHeight; }
  virtual void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight);
  void SetLeft(Integer AValue) { SetBounds(AValue, FTop, FWidth, FHeight); }
  void SetTop(Integer AValue) { SetBounds(FLeft, AValue, FWidth, FHeight); }
  void SetWidth(Integer AValue) { SetBounds(FLeft, FTop, AValue, FHeight); }
  void SetHeight(Integer AValue) { SetBounds(FLeft, FTop, FWidth, AValue); }
  Integer ClientWidth() const { return FWidth; }
  Integer ClientHeight() const { return FHeight; }

  bool Visible() const { return FVisible; }
  void SetVisible(bool AValue);
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool AValue) { FTabStop = AValue; }
  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign AValue) { FAlign = AValue; }
  TControlStyle &ControlStyle() { return FControlStyle; }
  TObject *PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TObject *AValue) { FPopupMenu = AValue; }

  // The focus: one control of the process has it.
  bool Focused() const;
  void SetFocus();
  bool CanFocus() const;

  // Paints the control and its visible children into the surface, which then has the control's
  // size; returns it (nullptr for an empty control).
  cairo_surface_t *PaintSurface();
  cairo_surface_t *Surface() const { return FSurface; }
  // The control's own canvas on its surface; valid during Paint.
  TCanvas *Canvas() const { return FCanvas.get(); }
  // Asks the host to show the control again: every window that shows it (the control itself, a
  // control it lies in, or one that lies in it) draws again; a host without a window ignores it.
  void Invalidate();
  // Paints at once.
  void Repaint() { PaintSurface(); }
  // The visible child under (AX, AY) (control coordinates), descending; this control when none.
  TControl *ControlAt(Integer AX, Integer AY);
  // The control's origin in the coordinates of the top control.
  void ClientOrigin(Integer &AX, Integer &AY) const;
  TControl *TopControl();

  // ---- Input: the entry points that the KDNUi... dispatchers call ----
  // The want-special-key query: whether the control takes AKey (Tab, Esc, Return, arrows, page
  // keys) itself instead of the form's focus navigation.
  virtual bool WantSpecialKey(Word AKey);
  virtual void WMKeyDown(Word AKey, Integer AKeyData);
  virtual void WMKeyUp(Word AKey, Integer AKeyData);
  virtual void WMChar(Char AChar);
  // ADelta in wheel units: 120 a notch, positive away from the user.
  virtual void WMMouseWheel(Integer ADelta, TShiftState AShift, Integer AX, Integer AY);
  virtual void MouseDown(TMouseButton AButton, TShiftState AShift, Integer AX, Integer AY);
  virtual void MouseMove(TShiftState AShift, Integer AX, Integer AY);
  virtual void MouseUp(TMouseButton AButton, TShiftState AShift, Integer AX, Integer AY);
  virtual void WMSetFocus() {}
  virtual void WMKillFocus() {}
  virtual void WMTimer(Integer) {}
  // Answered true: the control paints every pixel itself.
  virtual bool WMEraseBkgnd() { return false; }

 protected:
  // Fills the surface through Canvas.
  virtual void Paint() {}

 private:
  TControl *FParent = nullptr;
  std::vector<TControl *> FControls;
  Integer FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  bool FVisible = true;
  bool FTabStop = false;
  TAlign FAlign = alNone;
  TControlStyle FControlStyle;
  TObject *FPopupMenu = nullptr;
  cairo_surface_t *FSurface = nullptr;
  std::unique_ptr<TCanvas> FCanvas;
};

// A control that paints itself (the base of the front ends' controls); a tab stop.
class TCustomControl : public TControl {
 public:
  explicit TCustomControl(TComponent *AOwner);
};

// A scroll bar: a position within Min..Max, moved by clicks on its arrows (small change) and its
// track (large change), and by dragging its thumb; OnChange fires when the position changes.
class TScrollBar : public TControl {
 public:
  explicit TScrollBar(TComponent *AOwner);

  TScrollBarKind Kind() const { return FKind; }
  // Turning the bar swaps its width and height.
  void SetKind(TScrollBarKind AValue);
  Integer Min() const { return FMin; }
  Integer Max() const { return FMax; }
  Integer Position() const { return FPosition; }
  Integer SmallChange() const { return FSmallChange; }
  Integer LargeChange() const { return FLargeChange; }
  Integer PageSize() const { return FPageSize; }
  void SetMin(Integer AValue) { SetParams(FPosition, AValue, FMax); }
  void SetMax(Integer AValue) { SetParams(FPosition, FMin, AValue); }
  // Clamped to Min..Max; OnChange fires when the stored position changes.
  void SetPosition(Integer AValue) { SetParams(AValue, FMin, FMax); }
  void SetParams(Integer APosition, Integer AMin, Integer AMax);
  void SetSmallChange(Integer AValue) { FSmallChange = AValue; }
  void SetLargeChange(Integer AValue) { FLargeChange = AValue; }
  void SetPageSize(Integer AValue) { FPageSize = AValue; }

  TNotifyEvent OnChange;

  void MouseDown(TMouseButton AButton, TShiftState AShift, Integer AX, Integer AY) override;
  // While the thumb is held, it follows the mouse along the track.
  void MouseMove(TShiftState AShift, Integer AX, Integer AY) override;
  void MouseUp(TMouseButton AButton, TShiftState AShift, Integer AX, Integer AY) override;

 protected:
  void Paint() override;

 private:
  // The arrows' length and the thumb's start and length along the bar; false without a thumb
  // (no range, or a track too short).
  bool Thumb(Integer &AArrow, Integer &AAt, Integer &ASize) const;
  TScrollBarKind FKind = sbHorizontal;
  // Where the thumb was taken, from its start; -1 while it is not held.
  Integer FGrip = -1;
  Integer FMin = 0, FMax = 100, FPosition = 0;
  Integer FSmallChange = 1, FLargeChange = 1, FPageSize = 0;
};

// A timer component: OnTimer every Interval milliseconds while enabled, on the explicit clock
// (TKDNTimerLinux::AdvanceAll, which a window host drives from its main loop).
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent *AOwner);
  ~TTimer() override;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool AValue);
  Integer Interval() const { return FInterval; }
  // Starts the interval again; 0 stops the timer.
  void SetInterval(Integer AValue);
  Integer Tag() const { return FTag; }
  void SetTag(Integer AValue) { FTag = AValue; }

  TNotifyEvent OnTimer;

 private:
  void Update();
  std::unique_ptr<TKDNTimerLinux> FTimer;
  bool FEnabled = true;
  Integer FInterval = 1000;
  Integer FTag = 0;
};

// The width of a vertical scroll bar and the height of a horizontal one, in pixels.
inline constexpr Integer KDNScrollBarSize = 17;

// ---- Input dispatch: what a window host (or a test) calls ----

// The control with the focus; nullptr when none.
TControl *KDNUiFocused();
// Key down for the focused control: a special key that the control does not want goes to focus
// navigation (Tab and Shift+Tab move the focus to the next tab stop of the same top control);
// every other key reaches WMKeyDown. AKeyData as a key message carries it (bit 29: Alt).
void KDNUiKeyDown(Word AKey, Integer AKeyData = 0);
// Focus navigation: the focus moves from AFrom to the next (previous) tab stop of its top control.
void KDNUiFocusNext(TControl *AFrom, bool ABackward);
void KDNUiKeyUp(Word AKey, Integer AKeyData = 0);
void KDNUiChar(Char AChar);
// The wheel goes to the focused control (or ATop's hit control when nothing has the focus).
void KDNUiMouseWheel(TControl *ATop, Integer ADelta, TShiftState AShift, Integer AX, Integer AY);
// Mouse input at (AX, AY) of the top control ATop goes to the child under it, in its own
// coordinates; while a button is held the control that took the press gets the moves and the
// release.
void KDNUiMouseDown(TControl *ATop, TMouseButton AButton, TShiftState AShift, Integer AX, Integer AY);
void KDNUiMouseMove(TControl *ATop, TShiftState AShift, Integer AX, Integer AY);
void KDNUiMouseUp(TControl *ATop, TMouseButton AButton, TShiftState AShift, Integer AX, Integer AY);
// The window of ATop lost (or got back) the keyboard: the focused control hears it.
void KDNUiWindowFocus(bool AFocused);

// The key state: whether a key (VK_SHIFT, VK_CONTROL, VK_MENU) is down, as the host last said.
bool KDNUiKeyIsDown(Word AKey);
void KDNUiSetKeyDown(Word AKey, bool ADown);

// Window timers: WMTimer(AId) of the control every AMilliseconds on the explicit clock
// (TKDNTimerLinux::AdvanceAll). Setting an existing id starts it again.
void KDNUiSetTimer(TControl *AControl, Integer AId, Integer AMilliseconds);
void KDNUiKillTimer(TControl *AControl, Integer AId);
bool KDNUiHasTimer(TControl *AControl, Integer AId);

// The caret: one per process, owned by a control. It blinks at the blink time (a process-wide
// setting, 500 ms unless set) while shown.
struct TKDNUiCaret {
  TControl *Owner = nullptr;
  Integer X = 0, Y = 0, Width = 0, Height = 0;
  Integer ShowCount = 0;  // shown while above 0
  bool BlinkOn = true;    // the phase of the blink
  Integer Serial = 0;     // counts the carets made in the process
  // Whether the caret is drawn now.
  bool Drawn() const { return Owner && ShowCount > 0 && BlinkOn; }
};
const TKDNUiCaret &KDNUiCaretState();
void KDNUiCreateCaret(TControl *AOwner, Integer AWidth, Integer AHeight);
void KDNUiDestroyCaret();
void KDNUiSetCaretPos(Integer AX, Integer AY);
void KDNUiShowCaret(TControl *AOwner);
void KDNUiHideCaret(TControl *AOwner);
Integer KDNUiCaretBlinkTime();
void KDNUiSetCaretBlinkTime(Integer AMilliseconds);

// What a window host does when a control asks to be shown again (AControl: the control that
// asked).
using TKDNUiInvalidateProc = void (*)(TControl *AControl);
// Whether a window that shows AShown draws again when AControl asks to be shown again: AControl
// is AShown, lies in it, or holds it.
bool KDNUiShows(const TControl *AShown, const TControl *AControl);
void KDNUiSetInvalidateHook(TKDNUiInvalidateProc AProc);

}  // namespace kdn
