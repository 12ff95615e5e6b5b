/*
 * Keeps a tree of owned components and parented controls, paints it into off-screen cairo surfaces
 * and routes keyboard, mouse, timer and caret events to it. One process-wide state, reached
 * through State(), holds the focus, the mouse holder, the key table, the caret and the window
 * timers as raw control pointers, so the control destructor clears its own entries there. Input
 * enters through the dispatch functions, which pick a target, convert coordinates and call its
 * virtual handlers. Changes travel back through Invalidate to the host's hook, and the host then
 * calls PaintSurface. Timers run only when TKDNTimerLinux is advanced.
 */
#include "ui/KDNUiControls.h"

#include <cairo.h>

#include <algorithm>
#include <array>

#include "rtl/SysUtils.h"
#include "system/KDNTimerLinux.h"
#include "ui/KDNUiCanvas.h"

namespace kdn {

namespace {

// The process-wide input state: one focus, one control holding the mouse, one caret.
struct TUiState {
  TControl *Focused = nullptr;
  TControl *MouseHolder = nullptr;
  std::array<bool, 256> KeysDown{};
  TKDNUiInvalidateProc Invalidate = nullptr;
  TKDNUiCaret Caret;
  Integer BlinkTime = 500;
  std::unique_ptr<TKDNTimerLinux> BlinkTimer;
  // The timer's handler captures Control as a raw pointer, so an entry must not outlive its
  // control; Forget sees to that.
  struct TWindowTimer {
    TControl *Control;
    Integer Id;
    std::unique_ptr<TKDNTimerLinux> Timer;
  };
  std::vector<TWindowTimer> Timers;
};

TUiState &State() {
  static TUiState state;
  return state;
}

// Removes what the shared state holds about a control that is being destroyed. The focus is
// dropped without WMKillFocus, and the timers go because their handlers would call WMTimer on the
// freed control.
void Forget(TControl *AControl) {
  TUiState &s = State();
  if (s.Focused == AControl) s.Focused = nullptr;
  if (s.MouseHolder == AControl) s.MouseHolder = nullptr;
  if (s.Caret.Owner == AControl) KDNUiDestroyCaret();
  std::erase_if(s.Timers, [AControl](const TUiState::TWindowTimer &t) { return t.Control == AControl; });
}

// The tab stops of a control tree in creation order.
void CollectTabStops(TControl *AControl, std::vector<TControl *> &AList) {
  for (Integer i = 0; i < AControl->ControlCount(); ++i) {
    TControl *c = AControl->Controls(i);
    // A hidden child is skipped with its whole subtree. A visible child that is no tab stop is
    // still descended into, and a parent comes before its children; the root itself is not listed.
    if (!c->Visible()) continue;
    if (c->CanFocus()) AList.push_back(c);
    CollectTabStops(c, AList);
  }
}

}  // namespace

// ---- TComponent ----

TComponent::TComponent(TComponent *AOwner) : FOwner(AOwner) {
  // The design flag is copied once, at construction; later changes reach owned components through
  // SetDesigning. Ownership itself is taken in InsertComponent, which KDNOwned calls after the
  // constructor has finished.
  if (AOwner && AOwner->Designing()) FComponentState.Include(csDesigning);
}

TComponent::~TComponent() {
  FComponentState.Include(csDestroying);
  // Each component leaves the list before it is freed, so its destructor sees an owner that no
  // longer lists it. Taking from the back frees the last inserted first.
  while (!FComponents.empty()) {
    std::unique_ptr<TComponent> last = std::move(FComponents.back());
    FComponents.pop_back();
    last.reset();
  }
}

void TComponent::SetDesigning(bool AValue) {
  if (AValue)
    FComponentState.Include(csDesigning);
  else
    FComponentState.Exclude(csDesigning);
  for (auto &c : FComponents) c->SetDesigning(AValue);
}

void TComponent::SetLoading(bool AValue) {
  // Loaded runs only on the change from loading to not loading, and after the flag is cleared, so
  // an override already sees IsLoading() as false. Unlike SetDesigning, this does not pass the
  // flag on to owned components.
  const bool was = IsLoading();
  if (AValue)
    FComponentState.Include(csLoading);
  else
    FComponentState.Exclude(csLoading);
  if (was && !AValue) Loaded();
}

void TComponent::InsertComponent(std::unique_ptr<TComponent> AComponent) {
  FComponents.push_back(std::move(AComponent));
}

// ---- TControl ----

TControl::TControl(TComponent *AOwner) : TComponent(AOwner) {}

TControl::~TControl() {
  // Children are detached, not freed. Those this control owns are freed later, in ~TComponent,
  // when FControls no longer exists; with a null FParent their destructors do not reach back into
  // it.
  for (TControl *child : FControls) child->FParent = nullptr;
  FControls.clear();
  if (FParent) std::erase(FParent->FControls, this);
  Forget(this);
  // The canvas goes before the surface it was drawing on.
  FCanvas.reset();
  if (FSurface) cairo_surface_destroy(FSurface);
}

void TControl::SetParent(TControl *AParent) {
  if (AParent == FParent) return;
  if (FParent) std::erase(FParent->FControls, this);
  FParent = AParent;
  // A new child goes to the end of the list, which makes it the last painted, the first hit by
  // ControlAt and the last in tab order among its siblings.
  if (AParent) AParent->FControls.push_back(this);
  Invalidate();
}

void TControl::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  FLeft = ALeft;
  FTop = ATop;
  // Negative sizes become 0. The surface is not resized here; PaintSurface notices the new size
  // the next time it runs.
  FWidth = std::max<Integer>(0, AWidth);
  FHeight = std::max<Integer>(0, AHeight);
  Invalidate();
}

void TControl::SetVisible(bool AValue) {
  if (AValue == FVisible) return;
  FVisible = AValue;
  if (!AValue && State().Focused == this) State().Focused = nullptr;
  Invalidate();
}

bool TControl::Focused() const {
  return State().Focused == this;
}

bool TControl::CanFocus() const {
  if (!FTabStop) return false;
  // A control cannot take the focus while it or any ancestor is hidden, even if its own flag says
  // visible.
  for (const TControl *c = this; c; c = c->FParent)
    if (!c->FVisible) return false;
  return true;
}

void TControl::SetFocus() {
  TUiState &s = State();
  if (s.Focused == this) return;
  TControl *old = s.Focused;
  // The new focus is stored before the old control is told, so its WMKillFocus already sees the
  // change. If that handler moves the focus elsewhere, the check below keeps this control from
  // getting a WMSetFocus that no longer applies.
  s.Focused = this;
  if (old) old->WMKillFocus();
  if (s.Focused == this) WMSetFocus();
}

cairo_surface_t *TControl::PaintSurface() {
  if (FWidth <= 0 || FHeight <= 0) return nullptr;
  // The surface is reused while the size matches and is not cleared, so earlier pixels stay
  // wherever Paint does not cover them.
  if (!FSurface || cairo_image_surface_get_width(FSurface) != FWidth ||
      cairo_image_surface_get_height(FSurface) != FHeight) {
    FCanvas.reset();
    if (FSurface) cairo_surface_destroy(FSurface);
    FSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, FWidth, FHeight);
  }
  cairo_t *cr = cairo_create(FSurface);
  FCanvas = std::make_unique<TCanvas>(cr);
  Paint();
  for (TControl *child : FControls) {
    if (!child->FVisible) continue;
    if (cairo_surface_t *s = child->PaintSurface()) {
      cairo_save(cr);
      // SOURCE replaces the parent's pixels, alpha included, instead of blending, so transparent
      // parts of a child do not show the parent through. The save and restore keep this operator
      // from affecting the next child.
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_set_source_surface(cr, s, child->FLeft, child->FTop);
      cairo_rectangle(cr, child->FLeft, child->FTop, child->FWidth, child->FHeight);
      cairo_fill(cr);
      cairo_restore(cr);
    }
  }
  // The canvas object outlives this call, so it must let go of the cairo context before the
  // context is destroyed.
  FCanvas->SetHandle(nullptr);
  cairo_destroy(cr);
  // Cairo requires a flush before the pixels of an image surface are read directly.
  cairo_surface_flush(FSurface);
  return FSurface;
}

void TControl::Invalidate() {
  if (State().Invalidate) State().Invalidate(this);
}

TControl *TControl::TopControl() {
  TControl *c = this;
  while (c->FParent) c = c->FParent;
  return c;
}

void TControl::ClientOrigin(Integer &AX, Integer &AY) const {
  AX = AY = 0;
  // The top control's own Left and Top are left out, since host coordinates start at its corner. A
  // control at (10, 5) in a panel at (20, 30) of the top control gives (30, 35).
  for (const TControl *c = this; c->FParent; c = c->FParent) {
    AX += c->FLeft;
    AY += c->FTop;
  }
}

TControl *TControl::ControlAt(Integer AX, Integer AY) {
  // The last child painted is on top.
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    TControl *c = *it;
    // The right and bottom edges are exclusive, so adjoining controls never both claim a pixel.
    // The point is made relative to the child before descending.
    if (c->FVisible && AX >= c->FLeft && AX < c->FLeft + c->FWidth && AY >= c->FTop && AY < c->FTop + c->FHeight)
      return c->ControlAt(AX - c->FLeft, AY - c->FTop);
  }
  return this;
}

bool TControl::WantSpecialKey(Word) {
  return false;
}
void TControl::WMKeyDown(Word, Integer) {}
void TControl::WMKeyUp(Word, Integer) {}
void TControl::WMChar(Char) {}
void TControl::WMMouseWheel(Integer, TShiftState, Integer, Integer) {}
void TControl::MouseDown(TMouseButton, TShiftState, Integer, Integer) {}
void TControl::MouseMove(TShiftState, Integer, Integer) {}
void TControl::MouseUp(TMouseButton, TShiftState, Integer, Integer) {}

TCustomControl::TCustomControl(TComponent *AOwner) : TControl(AOwner) {
  SetTabStop(true);
}

// ---- TScrollBar ----

TScrollBar::TScrollBar(TComponent *AOwner) : TControl(AOwner) {
  SetTabStop(true);
  SetBounds(0, 0, 121, KDNScrollBarSize);
}

void TScrollBar::SetKind(TScrollBarKind AValue) {
  if (AValue == FKind) return;
  FKind = AValue;
  // The old height is passed as the new width and the reverse: a 121 by 17 bar becomes 17 by 121.
  SetBounds(Left(), Top(), Height(), Width());
}

void TScrollBar::SetParams(Integer APosition, Integer AMin, Integer AMax) {
  if (AMax < AMin) AMax = AMin;
  FMin = AMin;
  FMax = AMax;
  APosition = std::clamp(APosition, AMin, AMax);
  // An unchanged position ends here without OnChange, so a handler that sets the same position
  // again does not recurse. The limits are already stored by then, and the handler sees the new
  // position.
  if (APosition == FPosition) return;
  FPosition = APosition;
  Invalidate();
  if (OnChange) OnChange(this);
}

bool TScrollBar::Thumb(Integer &AArrow, Integer &AAt, Integer &ASize) const {
  const Integer length = FKind == sbVertical ? Height() : Width();
  // On a short bar the arrows shrink to half the length each, which leaves no track and so no
  // thumb.
  AArrow = std::min(KDNScrollBarSize, length / 2);
  const Integer track = length - 2 * AArrow;
  const Integer range = FMax - FMin;
  if (track <= 8 || range <= 0) return false;
  // The thumb takes the page's share of the track, or an eighth without a page size, but at least
  // 8 pixels. At the default length 121, range 100 and no page, the arrows are 17, the track 87
  // and the thumb 10; position 50 puts it at 17 + 50 * 77 / 100 = 55. Int64 keeps the products
  // from overflowing.
  ASize = std::max<Integer>(
      8, FPageSize > 0 ? static_cast<Integer>(Int64(track) * FPageSize / (range + FPageSize)) : track / 8);
  AAt = AArrow + static_cast<Integer>(Int64(FPosition - FMin) * (track - ASize) / range);
  return true;
}

void TScrollBar::MouseDown(TMouseButton AButton, TShiftState, Integer AX, Integer AY) {
  if (AButton != mbLeft) return;
  const Integer along = FKind == sbVertical ? AY : AX;
  const Integer length = FKind == sbVertical ? Height() : Width();
  Integer arrow = 0, at = 0, size = 0;
  const bool thumb = Thumb(arrow, at, size);
  if (along < arrow) {
    SetPosition(FPosition - FSmallChange);
  } else if (along >= length - arrow) {
    SetPosition(FPosition + FSmallChange);
  } else if (thumb && along >= at && along < at + size) {
    // Remembers where inside the thumb it was taken, so that it does not jump to the mouse on the
    // first move.
    FGrip = along - at;
  } else {
    // The track: a page towards the click.
    SetPosition(along < (thumb ? at : arrow) ? FPosition - FLargeChange : FPosition + FLargeChange);
  }
}

void TScrollBar::MouseMove(TShiftState, Integer AX, Integer AY) {
  Integer arrow = 0, at = 0, size = 0;
  if (FGrip < 0 || !Thumb(arrow, at, size)) return;
  const Integer length = FKind == sbVertical ? Height() : Width();
  // The inverse of the calculation in Thumb. With 77 free pixels, range 100 and a thumb start 38
  // pixels past the arrow, the position is 38 * 100 / 77, rounded to 49. SetPosition clamps a drag
  // beyond either end.
  const Integer free = length - 2 * arrow - size;
  if (free <= 0) return;
  // The thumb's start where the mouse holds it, as a position of the range.
  const Integer start = (FKind == sbVertical ? AY : AX) - FGrip - arrow;
  SetPosition(FMin + static_cast<Integer>(Round(static_cast<double>(start) * (FMax - FMin) / free)));
}

void TScrollBar::MouseUp(TMouseButton AButton, TShiftState AShift, Integer AX, Integer AY) {
  if (AButton != mbLeft || FGrip < 0) return;
  // The release point counts as a last move, so it must be handled while FGrip is still set.
  MouseMove(AShift, AX, AY);
  FGrip = -1;
}

void TScrollBar::Paint() {
  TCanvas *c = Canvas();
  const Integer w = Width(), h = Height();
  c->Pen.Style = psClear;
  c->Brush.Color = clBtnFace;
  c->FillRect({0, 0, w, h});
  const bool vertical = FKind == sbVertical;
  const Integer length = vertical ? h : w, thick = vertical ? w : h;
  Integer arrow = 0, at = 0, size = 0;
  const bool thumb = Thumb(arrow, at, size);
  // The arrows' boxes and the thumb.
  c->Brush.Color = 0xC0C0C0;
  if (vertical) {
    // FillRect takes left, top, right and bottom edges, not a width and height.
    c->FillRect({0, 0, thick, arrow});
    c->FillRect({0, length - arrow, thick, length});
  } else {
    c->FillRect({0, 0, arrow, thick});
    c->FillRect({length - arrow, 0, length, thick});
  }
  if (thumb) {
    c->Brush.Color = 0xA0A0A0;
    if (vertical)
      c->FillRect({2, at, thick - 2, at + size});
    else
      c->FillRect({at, 2, at + size, thick - 2});
  }
  c->Pen.Style = psSolid;
}

// ---- TTimer ----

TTimer::TTimer(TComponent *AOwner) : TComponent(AOwner), FTimer(std::make_unique<TKDNTimerLinux>()) {
  // The inner timer's handler looks up OnTimer at each tick, so it can be assigned or replaced
  // after construction.
  FTimer->OnTimer = [this](TObject *) {
    if (OnTimer) OnTimer(this);
  };
  Update();
}

// Defined here because the header only forward-declares TKDNTimerLinux, and unique_ptr needs the
// complete type to delete it.
TTimer::~TTimer() = default;

void TTimer::SetEnabled(bool AValue) {
  if (AValue == FEnabled) return;
  FEnabled = AValue;
  Update();
}

void TTimer::SetInterval(Integer AValue) {
  FInterval = AValue;
  Update();
}

void TTimer::Update() {
  // SetTimeout also resets the elapsed time, so enabling the timer or setting its interval starts
  // a full new interval.
  FTimer->SetTimeout(FEnabled && FInterval > 0 ? FInterval : 0);
}

// ---- Input dispatch ----

TControl *KDNUiFocused() {
  return State().Focused;
}

void KDNUiKeyDown(Word AKey, Integer AKeyData) {
  TControl *target = State().Focused;
  if (!target) return;
  const bool special =
      AKey == VK_TAB || AKey == VK_ESCAPE || AKey == VK_RETURN || (AKey >= VK_PRIOR && AKey <= VK_DOWN);
  // A special key the control declines never reaches WMKeyDown. Only Tab then has an effect here;
  // Esc, Return, the arrows and the paging keys are dropped.
  if (special && !target->WantSpecialKey(AKey)) {
    if (AKey == VK_TAB) KDNUiFocusNext(target, KDNUiKeyIsDown(VK_SHIFT));
    return;
  }
  target->WMKeyDown(AKey, AKeyData);
}

void KDNUiFocusNext(TControl *AFrom, bool ABackward) {
  std::vector<TControl *> stops;
  CollectTabStops(AFrom->TopControl(), stops);
  if (stops.empty()) return;
  auto it = std::find(stops.begin(), stops.end(), AFrom);
  const ptrdiff_t at = it == stops.end() ? 0 : it - stops.begin();
  const ptrdiff_t n = static_cast<ptrdiff_t>(stops.size());
  // Wraps at both ends; adding n keeps the backward step from going negative. With three stops,
  // back from 0 is (0 + 3 - 1) % 3 = 2.
  const ptrdiff_t next = ABackward ? (at + n - 1) % n : (at + 1) % n;
  stops[static_cast<size_t>(next)]->SetFocus();
}

void KDNUiKeyUp(Word AKey, Integer AKeyData) {
  if (TControl *target = State().Focused) target->WMKeyUp(AKey, AKeyData);
}

void KDNUiChar(Char AChar) {
  if (TControl *target = State().Focused) target->WMChar(AChar);
}

void KDNUiMouseWheel(TControl *ATop, Integer ADelta, TShiftState AShift, Integer AX, Integer AY) {
  TControl *target = State().Focused;
  if (!target && ATop) target = ATop->ControlAt(AX, AY);
  if (!target) return;
  Integer ox = 0, oy = 0;
  // AX and AY are relative to the top control, even when the focused control gets the wheel
  // without being under the mouse.
  target->ClientOrigin(ox, oy);
  target->WMMouseWheel(ADelta, AShift, AX - ox, AY - oy);
}

void KDNUiMouseDown(TControl *ATop, TMouseButton AButton, TShiftState AShift, Integer AX, Integer AY) {
  TControl *target = ATop->ControlAt(AX, AY);
  // The holder is stored before the handler runs, so if the handler frees the control, its
  // destructor clears the entry.
  State().MouseHolder = target;
  Integer ox = 0, oy = 0;
  target->ClientOrigin(ox, oy);
  target->MouseDown(AButton, AShift, AX - ox, AY - oy);
}

void KDNUiMouseMove(TControl *ATop, TShiftState AShift, Integer AX, Integer AY) {
  TControl *target = State().MouseHolder ? State().MouseHolder : ATop->ControlAt(AX, AY);
  Integer ox = 0, oy = 0;
  target->ClientOrigin(ox, oy);
  target->MouseMove(AShift, AX - ox, AY - oy);
}

void KDNUiMouseUp(TControl *ATop, TMouseButton AButton, TShiftState AShift, Integer AX, Integer AY) {
  TControl *target = State().MouseHolder ? State().MouseHolder : ATop->ControlAt(AX, AY);
  // Cleared before MouseUp runs, so the handler already sees the mouse as released. The release of
  // any button ends the hold.
  State().MouseHolder = nullptr;
  Integer ox = 0, oy = 0;
  target->ClientOrigin(ox, oy);
  target->MouseUp(AButton, AShift, AX - ox, AY - oy);
}

void KDNUiWindowFocus(bool AFocused) {
  // The focus stays assigned while the window is inactive, so the same control is told when the
  // keyboard comes back.
  if (TControl *target = State().Focused) {
    if (AFocused)
      target->WMSetFocus();
    else
      target->WMKillFocus();
  }
}

bool KDNUiKeyIsDown(Word AKey) {
  // Codes of 256 and above have no slot: they read as not down, and setting them does nothing.
  return AKey < 256 && State().KeysDown[AKey];
}

void KDNUiSetKeyDown(Word AKey, bool ADown) {
  if (AKey < 256) State().KeysDown[AKey] = ADown;
}

// ---- Timers ----

void KDNUiSetTimer(TControl *AControl, Integer AId, Integer AMilliseconds) {
  // Removing the old entry first keeps one timer per control and id, and restarts its interval. An
  // interval of 0 or less still adds an entry, which KDNUiHasTimer reports but which never fires.
  KDNUiKillTimer(AControl, AId);
  auto timer = std::make_unique<TKDNTimerLinux>();
  timer->SetTimeout(AMilliseconds);
  timer->OnTimer = [AControl, AId](TObject *) { AControl->WMTimer(AId); };
  State().Timers.push_back({AControl, AId, std::move(timer)});
}

void KDNUiKillTimer(TControl *AControl, Integer AId) {
  // The timer may be the one firing now: it is freed only after its handler returned, because
  // the clock checks whether a timer is still alive before touching it again.
  std::erase_if(State().Timers, [&](const TUiState::TWindowTimer &t) { return t.Control == AControl && t.Id == AId; });
}

bool KDNUiHasTimer(TControl *AControl, Integer AId) {
  return std::any_of(State().Timers.begin(), State().Timers.end(),
                     [&](const TUiState::TWindowTimer &t) { return t.Control == AControl && t.Id == AId; });
}

// ---- Caret ----

const TKDNUiCaret &KDNUiCaretState() {
  return State().Caret;
}

namespace {
void InvalidateCaret() {
  if (TControl *owner = State().Caret.Owner) owner->Invalidate();
}
}  // namespace

void KDNUiCreateCaret(TControl *AOwner, Integer AWidth, Integer AHeight) {
  TUiState &s = State();
  // Drops the previous caret first and asks its owner to redraw. The new one starts with ShowCount
  // 0, so it is not drawn until KDNUiShowCaret is called.
  KDNUiDestroyCaret();
  static Integer serial = 0;
  s.Caret = TKDNUiCaret{};
  // The counter lives outside the caret structure, so resetting that does not restart the
  // numbering and each new caret can be told from the one before.
  s.Caret.Serial = ++serial;
  s.Caret.Owner = AOwner;
  s.Caret.Width = AWidth;
  s.Caret.Height = AHeight;
  s.BlinkTimer = std::make_unique<TKDNTimerLinux>();
  s.BlinkTimer->SetTimeout(s.BlinkTime);
  s.BlinkTimer->OnTimer = [](TObject *) {
    State().Caret.BlinkOn = !State().Caret.BlinkOn;
    InvalidateCaret();
  };
}

void KDNUiDestroyCaret() {
  TUiState &s = State();
  // Must come before the reset, which clears the owner that has to redraw.
  InvalidateCaret();
  s.Caret = TKDNUiCaret{};
  s.BlinkTimer.reset();
}

void KDNUiSetCaretPos(Integer AX, Integer AY) {
  TUiState &s = State();
  if (!s.Caret.Owner) return;
  s.Caret.X = AX;
  s.Caret.Y = AY;
  InvalidateCaret();
}

void KDNUiShowCaret(TControl *AOwner) {
  TUiState &s = State();
  if (!s.Caret.Owner || s.Caret.Owner != AOwner) return;
  // Showing is counted against hiding, but a shown caret is not shown twice.
  if (s.Caret.ShowCount < 1) ++s.Caret.ShowCount;
  // A caret shown again starts its blink drawn.
  s.Caret.BlinkOn = true;
  // Restarting the interval gives the caret a full blink time drawn, whatever phase it was in.
  if (s.BlinkTimer) s.BlinkTimer->SetTimeout(s.BlinkTime);
  InvalidateCaret();
}

void KDNUiHideCaret(TControl *AOwner) {
  TUiState &s = State();
  if (!s.Caret.Owner || s.Caret.Owner != AOwner) return;
  // The count may fall below 0, and each extra hide then needs its own show: two hides from 1 give
  // -1, and two shows bring it back to 1.
  --s.Caret.ShowCount;
  InvalidateCaret();
}

Integer KDNUiCaretBlinkTime() {
  return State().BlinkTime;
}

void KDNUiSetCaretBlinkTime(Integer AMilliseconds) {
  TUiState &s = State();
  // Setting the current value again returns early, so it does not restart the running blink
  // interval.
  if (AMilliseconds <= 0 || AMilliseconds == s.BlinkTime) return;
  s.BlinkTime = AMilliseconds;
  if (s.BlinkTimer) s.BlinkTimer->SetTimeout(AMilliseconds);
}

bool KDNUiShows(const TControl *AShown, const TControl *AControl) {
  if (!AShown || !AControl) return false;
  // Walks up from each control in turn, so ancestors and descendants match while siblings do not.
  for (const TControl *c = AControl; c; c = c->Parent())
    if (c == AShown) return true;
  for (const TControl *c = AShown->Parent(); c; c = c->Parent())
    if (c == AControl) return true;
  return false;
}

void KDNUiSetInvalidateHook(TKDNUiInvalidateProc AProc) {
  // One hook serves the whole process; nullptr turns the notifications off, since Invalidate tests
  // it before calling.
  State().Invalidate = AProc;
}

}  // namespace kdn
