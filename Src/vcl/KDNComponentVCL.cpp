/*
 * Controls that draw into an off-screen device and copy its bitmap to their canvas, plus the caret
 * and a non-visual component with a device. A change of bounds runs from the areas to the device
 * size and then to BoundsChanged; keys, wheel and mouse end in the virtual hooks, with mouse
 * positions counted from the gutters' inner edge. The edit control wraps the copy in hiding and
 * showing its caret. Caret setters just mark the caret invalid, and SetPos makes it again when
 * needed. At design time a control has no device, bars, area or caret, hence the Designing tests
 * before they are used.
 */
#include "vcl/KDNComponentVCL.h"

#include <cairo.h>

#include <cmath>

#include "foundation/KDNUtils.h"
#include "layout/KDNGDIAbstract.h"
#include "rtl/SysUtils.h"
#include "ui/KDNUiCanvas.h"

namespace kdn {

namespace {
// The window timer that brings the caret's blink back to normal after typing.
constexpr Integer kBlinkTimer = 1001;

// The returned pointer is borrowed: AOwner frees the bar, so callers must not delete it.
TScrollBar *NewScrollBar(TComponent *AOwner, TControl *AParent, TScrollBarKind AKind) {
  auto *bar = KDNOwned<TScrollBar>(AOwner);
  bar->SetKind(AKind);
  bar->SetParent(AParent);
  bar->SetPosition(0);
  bar->SetLargeChange(10);
  bar->SetTabStop(false);
  return bar;
}
}  // namespace

// ---- TKDNControlVCL ----

TKDNControlVCL::TKDNControlVCL(TComponent *AOwner) : TCustomControl(AOwner) {
  // FGDI is still null here, so this call sets the bounds without touching areas or bars.
  SetBounds(Left(), Top(), 200, 200);
  if (Designing()) return;
  FGDI = KDNCreate<TKDNGDI>();
  FGDI->SetSize(200, 200);
  // The scroll bars belong to the control's owner; a control without one keeps them itself, so
  // that they are freed with it.
  TComponent *owner = AOwner ? AOwner : this;
  FVertScroll = NewScrollBar(owner, this, sbVertical);
  FHorizScroll = NewScrollBar(owner, this, sbHorizontal);
  // CalcAreas returns while this is null, so it is made after the bars that CalcAreas uses.
  FScrArea = std::make_unique<TKDNArea>();
}

TKDNControlVCL::~TKDNControlVCL() {
  // Frees the device ahead of the scroll area, which member order alone would destroy first.
  FGDI.reset();
}

void TKDNControlVCL::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (Designing()) return;
  // The areas follow the new size before a derived control hears of it, so that what it works out
  // from them (a scroll range) is for the new size.
  if (FGDI && Parent()) {
    CalcAreas();
    // Both bars' thickness comes off whether or not they are visible: 800 x 600 with bars of 17
    // gives a device of 783 x 583.
    FGDI->SetSize(AWidth - FVertScroll->Width(), AHeight - FHorizScroll->Height());
  }
  // Also runs without a parent, when the areas and the device still have their earlier size.
  BoundsChanged(ALeft, ATop, AWidth, AHeight);
}

// The scroll area has its origin at the inner corner of the gutters, so a gutter shortens it
// instead of moving it. With width 800, left gutter 30 and a visible bar of 17, X2 is 753; with
// the bar hidden it is 770.
void TKDNControlVCL::CalcAreas() {
  if (!FScrArea) return;
  const Integer w = Width(), h = Height();
  FScrArea->SetX1(0);
  FScrArea->SetY1(0);
  FScrArea->SetX2(w - FLeftGutterSz);
  FScrArea->SetY2(h - FTopGutterSz);
  if (FVertScroll->Visible()) FScrArea->SetX2(FScrArea->X2() - FVertScroll->Width());
  if (FHorizScroll->Visible()) FScrArea->SetY2(FScrArea->Y2() - FHorizScroll->Height());
  FVertScroll->SetBounds(w - FVertScroll->Width(), FTopGutterSz ? FTopGutterSz + 1 : 0, FVertScroll->Width(),
                         h - FTopGutterSz - FHorizScroll->Height());
  FHorizScroll->SetBounds(FLeftGutterSz, h - FHorizScroll->Height(), w - FVertScroll->Width() - FLeftGutterSz,
                          FHorizScroll->Height());
}

// Goes through the virtual call so that the edit control can wrap the copy; the base ignores the
// argument.
void TKDNControlVCL::Paint() {
  DoGDIPaint(false);
}

void TKDNControlVCL::DoGDIPaint(bool) {
  if (Designing() || !FGDI) return;
  // Runs before the handle and size are read, so what a derived control changes in the device here
  // still counts for this copy.
  BeforeGDIPaint();
  auto *context = reinterpret_cast<cairo_t *>(FGDI->Handle());
  if (!context || !Canvas()) return;
  // Cairo keeps ownership of the target surface, so it is not destroyed here.
  cairo_surface_t *bitmap = cairo_get_target(context);
  // The gutters come off the size because the copy is shifted by them. A 783 x 583 device with
  // gutters of 30 and 20 copies 753 x 563 pixels to (30, 20), ending at the device's own width and
  // height, unscaled.
  const Integer w = FGDI->Width() - FLeftGutterSz, h = FGDI->Height() - FTopGutterSz;
  Canvas()->CopyRect({FLeftGutterSz, FTopGutterSz, FLeftGutterSz + w, FTopGutterSz + h}, bitmap, {0, 0, w, h});
}

void TKDNControlVCL::DoBeginPrint(void *AHandle) {
  FGDI->BeginPrint(AHandle);
}

void TKDNControlVCL::DoEndPrint() {
  FGDI->EndPrint();
}

TShiftState TKDNControlVCL::KeyDataToShiftState(Integer AKeyData) {
  TShiftState shift;
  if (KDNUiKeyIsDown(VK_SHIFT)) shift.Include(ssShift);
  if (KDNUiKeyIsDown(VK_CONTROL)) shift.Include(ssCtrl);
  if (AKeyData & KF_ALTDOWN_BIT) shift.Include(ssAlt);
  return shift;
}

bool TKDNControlVCL::WantSpecialKey(Word AKey) {
  if (Designing()) return false;
  // The codes from VK_PRIOR to VK_DOWN are contiguous (0x21 to 0x28), so one range test covers
  // paging, Home, End and the arrows.
  if (AKey == VK_ESCAPE || (AKey >= VK_PRIOR && AKey <= VK_DOWN)) return true;
  return AKey == VK_TAB && FWantTabs;
}

void TKDNControlVCL::WMKeyDown(Word AKey, Integer AKeyData) {
  if (Designing()) return;
  KDNUiSetCaretBlinkTime(100);
  KDNUiSetTimer(this, kBlinkTimer, 300);
  // Stored before the hook runs, so that LastShift already answers for this key inside it.
  FLastShift = KeyDataToShiftState(AKeyData);
  DoKeyDown(AKey, FLastShift);
}

void TKDNControlVCL::WMTimer(Integer) {
  if (Designing()) return;
  // Makes the timer a one-shot; the next key down starts it again.
  KDNUiKillTimer(this, kBlinkTimer);
  KDNUiSetCaretBlinkTime(500);
}

void TKDNControlVCL::WMKeyUp(Word AKey, Integer AKeyData) {
  if (Designing()) return;
  FLastShift = KeyDataToShiftState(AKeyData);
  DoKeyUp(AKey, FLastShift);
}

void TKDNControlVCL::WMChar(Char AChar) {
  // Other control characters, such as 13 for Enter, do pass on to DoKeyPress.
  if (Designing() || AChar == 8 || AChar == 127) return;
  DoKeyPress(AChar);
}

// A notch is 120 and the sign is turned round: 120 gives step -1, -240 gives 2, 60 gives 0. The
// remainder is not kept for the next event.
void TKDNControlVCL::WMMouseWheel(Integer ADelta, TShiftState, Integer, Integer) {
  if (Designing()) return;
  // Truncated towards zero: half a notch does not scroll.
  DoTheMouseWheel(-ADelta / 120);
}

void TKDNControlVCL::MouseDown(TMouseButton AButton, TShiftState AShift, Integer AX, Integer AY) {
  TCustomControl::MouseDown(AButton, AShift, AX, AY);
  if (Designing()) return;
  // A press inside a gutter arrives with a negative coordinate: x 10 with a left gutter of 30
  // becomes -20.
  _MouseDown(AButton, AShift, AX - FLeftGutterSz, AY - FTopGutterSz);
  SetFocus();
}

void TKDNControlVCL::MouseMove(TShiftState AShift, Integer AX, Integer AY) {
  TCustomControl::MouseMove(AShift, AX, AY);
  if (Designing()) return;
  _MouseMove(AShift, AX - FLeftGutterSz, AY - FTopGutterSz);
}

void TKDNControlVCL::MouseUp(TMouseButton AButton, TShiftState AShift, Integer AX, Integer AY) {
  TCustomControl::MouseUp(AButton, AShift, AX, AY);
  if (Designing()) return;
  _MouseUp(AButton, AShift, AX - FLeftGutterSz, AY - FTopGutterSz);
}

// ---- TKDNCaretVCL ----

TKDNCaretVCL::~TKDNCaretVCL() = default;

// As in the other setters, an unchanged value returns early, so that setting the same position
// again does not force the caret to be made anew.
void TKDNCaretVCL::SetX(double AValue) {
  if (AValue == FX) return;
  FX = AValue;
  FValid = false;
}

void TKDNCaretVCL::SetY(double AValue) {
  if (AValue == FY) return;
  FY = AValue;
  FValid = false;
}

void TKDNCaretVCL::SetWidth(Integer AValue) {
  if (AValue == FWidth) return;
  FWidth = AValue;
  FValid = false;
}

void TKDNCaretVCL::SetHeight(double AValue) {
  if (AValue == FHeight) return;
  FHeight = AValue;
  FValid = false;
}

// Neither places nor shows the caret; SetPos does that. Without a handle it stops after
// destroying, so a caret that was invalid stays so and the next SetPos tries again.
void TKDNCaretVCL::CreateCaret() {
  KDNUiDestroyCaret();
  if (!FHandle) return;
  KDNUiCreateCaret(FHandle, FWidth, RoundInt(FHeight));
  FValid = true;
}

void TKDNCaretVCL::DestroyCaret() {
  KDNUiDestroyCaret();
  FValid = false;
}

void TKDNCaretVCL::SetPos(double AX, double AY, double AHeight) {
  SetX(AX);
  SetY(AY);
  SetHeight(AHeight);
  // Tested after all three setters, so several changes cost one new caret.
  if (!FValid) CreateCaret();
  // FY is the bottom edge while the UI core takes the top: Y 100 with height 12 puts the caret at
  // 88.
  KDNUiSetCaretPos(RoundInt(FX), RoundInt(FY - FHeight));
  ShowCaret();
}

void TKDNCaretVCL::ShowCaret() {
  KDNUiShowCaret(FHandle);
}

void TKDNCaretVCL::HideCaret() {
  KDNUiHideCaret(FHandle);
}

void TKDNCaretVCL::ShowCaret(bool AValue) {
  if (AValue)
    ShowCaret();
  else
    HideCaret();
}

// ---- TKDNControlEditVCL ----

TKDNControlEditVCL::TKDNControlEditVCL(TComponent *AOwner) : TKDNControlVCL(AOwner) {
  if (Designing()) return;
  ControlStyle().Include(csCaptureMouse);
  ControlStyle().Include(csOpaque);
  FCaret = std::make_unique<TKDNCaretVCL>();
}

// A caret the control still owns goes with it (the control's own clean-up).
TKDNControlEditVCL::~TKDNControlEditVCL() = default;

void TKDNControlEditVCL::SetParent(TControl *AParent) {
  TKDNControlVCL::SetParent(AParent);
  if (Designing() || !FCaret) return;
  // With a null handle CreateCaret makes nothing, so a control without a parent gets no new caret.
  FCaret->SetHandle(AParent ? this : nullptr);
}

void TKDNControlEditVCL::DoGDIPaint(bool AValue) {
  if (Designing()) return;
  // Hidden before the base call, which also covers BeforeGDIPaint, so the pixels under the caret
  // do not change while it is on the surface.
  FCaret->HideCaret();
  TKDNControlVCL::DoGDIPaint(AValue);
  FCaret->ShowCaret();
}

void TKDNControlEditVCL::SetCaretPos(double AX, double AY, double AHeight) {
  FCaret->SetPos(AX, AY, AHeight);
}

void TKDNControlEditVCL::WMSetFocus() {
  // FCaret is null at design time, and focus may still arrive then.
  if (FCaret) FCaret->CreateCaret();
}

void TKDNControlEditVCL::WMKillFocus() {
  if (FCaret) FCaret->DestroyCaret();
}

// ---- TKDNComponentVCL ----

TKDNComponentVCL::TKDNComponentVCL(TComponent *AOwner) : TComponent(AOwner), FGDI(KDNCreate<TKDNGDI>()) {
  // There is no design-time test here, so this component has its device then too.
  FGDI->SetSize(200, 200);
}

TKDNComponentVCL::~TKDNComponentVCL() = default;

}  // namespace kdn
