/*
 * Shows and feeds controls through an off-screen device: a paint copies the pixels of FGDI to the
 * canvas and then strokes the caret on top. Key and mouse button events go to TFmxControl first
 * and then to virtual hooks that derived controls override. A size change runs TFmxControl, then
 * BoundsSet, then BoundsChanged; the scrolling control uses BoundsSet to resize the device and lay
 * out its bars. FGDI and FCaret stay null at design time, so code that can run then has to test
 * Designing() or the pointer first.
 */
#include "fmx/KDNComponentFMX.h"

#include <algorithm>
#include <cstring>

#include "fmx/QuorvelFmxStart.h"
#include "foundation/KDNUtils.h"
#include "layout/KDNGDIAbstract.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace {

TFmxScrollBar *NewScrollBar(TComponent *AOwner, TControl *AParent, TOrientation AOrientation) {
  auto *bar = KDNOwned<TFmxScrollBar>(AOwner);
  bar->SetOrientation(AOrientation);
  bar->SetParent(AParent);
  bar->SetValue(0);
  // Tab moves between real controls and does not stop on a bar.
  bar->SetTabStop(false);
  return bar;
}

}  // namespace

// ---- TKDNControlFmx ----

TKDNControlFmx::TKDNControlFmx(TComponent *AOwner) : TFmxControl(AOwner) {
  // The deliverable's platform classes are in place before the first device is made.
  QuorvelFmxStart();
  SetBounds(PositionX(), PositionY(), Single(200), Single(200));
  if (Designing()) return;
  FGDI = KDNCreate<TKDNGDI>();
  // SetBounds above ran before the device existed, and inside this constructor it reaches the
  // empty BoundsSet of this class, so the device gets its first size here.
  FGDI->SetSize(200, 200);
  FCaret = std::make_unique<TKDNCaretFMX>(this);
  FCaret->SetVisible(false);
  FCaret->SetWidth(2);
  // The caret never draws by itself: a blink or a change of visibility only asks for a new paint,
  // and DoGDIPaint decides whether the line appears.
  FCaret->OnPaint = [this](TObject *) { Invalidate(); };
  SetCanFocus(true);
}

TKDNControlFmx::~TKDNControlFmx() {
  FGDI.reset();
  // The caret's timer has this control as its owner, so the caret must free it while the control's
  // component base still exists.
  FCaret.reset();
}

void TKDNControlFmx::SetBounds(Single AX, Single AY, Single AWidth, Single AHeight) {
  TFmxControl::SetBounds(AX, AY, AWidth, AHeight);
  if (Designing()) return;
  // The device and areas follow the new size before a derived control hears of it, so that what
  // it works out from them (a scroll range) is for the new size.
  BoundsSet();
  FSetBoundsDone = true;
  BoundsChanged(RoundInt(AX), RoundInt(AY), RoundInt(AWidth), RoundInt(AHeight));
}

bool TKDNControlFmx::AltPictDraw() const {
  return FGDI && FGDI->AltPictDraw();
}

void TKDNControlFmx::SetAltPictDraw(bool AValue) {
  if (FGDI) FGDI->SetAltPictDraw(AValue);
}

void TKDNControlFmx::Paint() {
  TFmxControl::Paint();
  if (!Designing()) DoGDIPaint();
}

void TKDNControlFmx::DoGDIPaint() {
  if (!FGDI) return;
  // The smaller of both sizes bounds the copy on each axis: a control 200 wide over a device 182
  // wide copies 182 pixels per row.
  const Integer w = std::min(RoundInt(WidthF()), FGDI->Width());
  const Integer h = std::min(RoundInt(HeightF()), FGDI->Height());
  TFmxCanvas *canvas = Canvas();
  canvas->Stroke.Thickness = static_cast<Single>(FCaret->Width());
  // The hook may draw into the device, since the pixels are read after it, but it must not shrink
  // the device: w and h are already fixed.
  BeforeGDIPaint();
  if (w <= 0 || h <= 0) return;
  TFmxBitmap bitmap(w, h);
  TFmxBitmapSurface surface;
  surface.SetSize(w, h);
  FGDI->SetOpacity(255);
  // Row by row: the device's rows are as wide as the device, which may be wider than the control.
  if (const auto *pixels = reinterpret_cast<const uint8_t *>(FGDI->GetBitmap())) {
    // A pixel takes 4 bytes. With a device 300 wide and a control 200 wide, rows start 1200 bytes
    // apart and 800 bytes of each are copied.
    const size_t deviceRow = 4 * static_cast<size_t>(FGDI->Width());
    for (Integer y = 0; y < h; ++y) std::memcpy(surface.Scanline(y), pixels + y * deviceRow, 4 * size_t(w));
  }
  bitmap.Assign(&surface);
  canvas->Stroke.Color = claBlack;
  const TRectF all{0, 0, Single(w), Single(h)};
  canvas->DrawBitmap(&bitmap, all, all, 1);
  // Visible is the caret's switch and IsVisible its blink phase, so both must hold. A caret that
  // was never placed has X 0 and is not drawn.
  if (FCaret->Visible() && FCaret->IsVisible() && FCaret->X() > 0 && IsFocused())
    canvas->DrawLine({Single(FCaret->X()), Single(FCaret->Y() - FCaret->Height())},
                     {Single(FCaret->X()), Single(FCaret->Y())}, 1);
}

void TKDNControlFmx::PaintCaret() {
  if (!FGDI || !FGDI->Ready()) return;
  FGDI->SetPenColor(0);
  FGDI->SetXorMode(true);
  const Integer x = RoundInt(FCaret->X()), y = RoundInt(FCaret->Y()), hh = RoundInt(FCaret->Height());
  // One vertical line per pixel of caret width: width 2 at x 10 draws columns 10 and 11, upwards
  // from the caret's bottom.
  for (Integer c = 0; c < FCaret->Width(); ++c) FGDI->LineF(x + c, y, x + c, y - hh);
  FGDI->SetXorMode(false);
}

void TKDNControlFmx::SetCaretPos(double AX, double AY, double AHeight) {
  if (FCaret) FCaret->SetCaret(AX, AY, AHeight);
}

void TKDNControlFmx::DoBeginPrint(void *AHandle) {
  // Needs the device, so printing can only begin outside design time.
  FGDI->BeginPrint(AHandle);
}

void TKDNControlFmx::DoEndPrint() {
  FGDI->EndPrint();
}

void TKDNControlFmx::KeyDown(Word &AKey, Char &AKeyChar, TShiftState AShift) {
  TFmxControl::KeyDown(AKey, AKeyChar, AShift);
  if (Designing()) return;
  // A zero key code means that the event carries a typed character. This path does not invalidate,
  // so DoKeyPress has to ask for a repaint itself.
  if (AKey == 0) {
    DoKeyPress(AKeyChar);
    return;
  }
  if (DoKeyDown(AKey, AShift)) Invalidate();
}

void TKDNControlFmx::KeyUp(Word &AKey, Char &AKeyChar, TShiftState AShift) {
  TFmxControl::KeyUp(AKey, AKeyChar, AShift);
  if (Designing()) return;
  if (AKey != 0 && DoKeyUp(AKey, AShift)) Invalidate();
}

void TKDNControlFmx::DialogKey(Word &AKey, TShiftState AShift) {
  TFmxControl::DialogKey(AKey, AShift);
  if (Designing() || !IsFocused()) return;
  if ((AKey == VK_TAB && FWantTabs) || AKey == VK_RETURN) {
    DoKeyDown(AKey, AShift);
    // Clearing the key marks it as consumed, so that Tab does not also move the focus. The result
    // of DoKeyDown is not consulted, and the repaint follows in either case.
    AKey = 0;
    Invalidate();
  }
}

void TKDNControlFmx::MouseDown(TMouseButton AButton, TShiftState AShift, Single AX, Single AY) {
  TFmxControl::MouseDown(AButton, AShift, AX, AY);
  if (Designing()) return;
  _MouseDown(AButton, AShift, RoundInt(AX), RoundInt(AY));
}

void TKDNControlFmx::MouseMove(TShiftState AShift, Single AX, Single AY) {
  TFmxControl::MouseMove(AShift, AX, AY);
  if (Designing()) return;
  _MouseMove(AShift, RoundInt(AX), RoundInt(AY));
}

void TKDNControlFmx::MouseUp(TMouseButton AButton, TShiftState AShift, Single AX, Single AY) {
  TFmxControl::MouseUp(AButton, AShift, AX, AY);
  if (Designing()) return;
  _MouseUp(AButton, AShift, RoundInt(AX), RoundInt(AY));
}

// A delta of -120 gives +1, 240 gives -2 and -60 gives 0. The base handler is not called and the
// handled flag is left as it came.
void TKDNControlFmx::MouseWheel(TShiftState, Integer AWheelDelta, bool &) {
  if (Designing()) return;
  // Truncated towards zero: half a notch does not scroll.
  DoTheMouseWheel(-AWheelDelta / 120);
}

// ---- TKDNControlScrollFmx ----

TKDNControlScrollFmx::TKDNControlScrollFmx(TComponent *AOwner) : TKDNControlFmx(AOwner) {
  if (Designing()) return;
  // The bars belong to the control's owner; a control without one keeps them itself, so that they
  // are freed with it.
  TComponent *owner = AOwner ? AOwner : this;
  FVertScroll = NewScrollBar(owner, this, orVertical);
  FHorizScroll = NewScrollBar(owner, this, orHorizontal);
  // Only the height is set here; position and width come from CalcAreas.
  FHorizScroll->SetBounds(FHorizScroll->PositionX(), FHorizScroll->PositionY(), FHorizScroll->WidthF(), Single(18));
  FScrArea = std::make_unique<TKDNArea>();
  // The base constructor set the bounds before the bars and the area existed, so the layout is
  // done again now.
  BoundsSet();
}

TKDNControlScrollFmx::~TKDNControlScrollFmx() = default;

void TKDNControlScrollFmx::BoundsSet() {
  // FScrArea is created after both bars, so once it exists the bars can be used without a test of
  // their own.
  if (!FGDI || !FScrArea) return;
  // A control 200 high with a horizontal bar of 18 gets a device 182 high.
  FGDI->SetSize(RoundInt(WidthF() - FVertScroll->WidthF()), RoundInt(HeightF() - FHorizScroll->HeightF()));
  CalcAreas();
}

void TKDNControlScrollFmx::CalcAreas() {
  if (!FScrArea) return;
  const Single w = Single(RoundInt(WidthF())), h = Single(RoundInt(HeightF()));
  const Single vw = FVertScroll->WidthF(), hh = FHorizScroll->HeightF();
  FScrArea->SetX1(FLeftGutterSz);
  FScrArea->SetY1(FTopGutterSz);
  FScrArea->SetX2(w);
  FScrArea->SetY2(h);
  // A hidden bar gives its strip back to the scroll area, while the bounds set below count both
  // bars whether shown or not.
  if (FVertScroll->Visible()) FScrArea->SetX2(FScrArea->X2() - vw);
  if (FHorizScroll->Visible()) FScrArea->SetY2(FScrArea->Y2() - hh);
  // Without a top gutter the vertical bar starts at 0 and ends where the horizontal one begins:
  // height 200 less 18 gives 182. The horizontal bar stops short of the corner by the vertical
  // bar's width.
  FVertScroll->SetBounds(w - vw, Single(FTopGutterSz ? FTopGutterSz + 1 : 0), vw, h - FTopGutterSz - hh);
  FHorizScroll->SetBounds(Single(0), h - hh, w - vw, hh);
}

// ---- TKDNControlScrollEditFmx ----

TKDNControlScrollEditFmx::TKDNControlScrollEditFmx(TComponent *AOwner) : TKDNControlScrollFmx(AOwner) {
  if (Designing()) return;
  // The timer starts at once, but its ticks change nothing until the caret is made visible.
  FCaret->SetEnabled(true);
}

void TKDNControlScrollEditFmx::Capture(bool AValue) {
  if (AValue) TFmxControl::Capture();
}

bool TKDNControlScrollEditFmx::MouseCaptured() const {
  return KDNFmxCaptured() != nullptr;
}

// ---- TKDNComponentFmx ----

TKDNComponentFmx::TKDNComponentFmx(TComponent *AOwner) : TComponent(AOwner) {
  // Start-up comes before KDNCreate here too, because the device is made through the installed
  // platform classes.
  QuorvelFmxStart();
  if (!Designing()) FGDI = KDNCreate<TKDNGDI>();
}

TKDNComponentFmx::~TKDNComponentFmx() = default;

}  // namespace kdn
