#pragma once
// The bases of the FMX deliverable's components: a control that owns an off-screen graphics
// device and a drawn caret, copies the device's pixels into a bitmap on every paint and draws the
// caret over it, and turns FMX input into a few virtual operations; the same with two scroll bars
// and a scroll area; that with a blinking caret and mouse capture; and a non-visual component that
// owns a graphics device. At design time none of them makes a device, caret, bar or area, and
// input is ignored.
#include <memory>

#include "fmx/KDNFMX.h"

namespace kdn {

class TKDNGDI;
class TKDNArea;

class TKDNControlFmx : public TFmxControl {
 public:
  explicit TKDNControlFmx(TComponent *AOwner);
  ~TKDNControlFmx() override;

  using TFmxControl::MouseDown;
  using TFmxControl::MouseMove;
  using TFmxControl::MouseUp;
  using TFmxControl::SetBounds;

  // Outside design time BoundsChanged hears the new bounds, rounded.
  void SetBounds(Single AX, Single AY, Single AWidth, Single AHeight) override;
  // Copies the device's pixels (as much of them as the control shows) and draws the caret line
  // when it is shown, in its visible phase, right of 0 and the control has the focus.
  void DoGDIPaint();
  // Draws the caret into the device itself, inverted.
  void PaintCaret();
  void SetCaretPos(double AX, double AY, double AHeight);
  void DoBeginPrint(void *AHandle);
  void DoEndPrint();

  TKDNGDI *GDI() const { return FGDI.get(); }
  TKDNCaretFMX *Caret() const { return FCaret.get(); }
  bool WantTabs() const { return FWantTabs; }
  void SetWantTabs(bool AValue) { FWantTabs = AValue; }
  bool AltPictDraw() const;
  void SetAltPictDraw(bool AValue);

  // ---- FMX input ----
  void KeyDown(Word &AKey, Char &AKeyChar, TShiftState AShift) override;
  void KeyUp(Word &AKey, Char &AKeyChar, TShiftState AShift) override;
  // With the focus: Enter, and Tab when WantTabs, go to DoKeyDown and are consumed.
  void DialogKey(Word &AKey, TShiftState AShift) override;
  // Coordinates rounded; no gutter is subtracted and the focus is not taken.
  void MouseDown(TMouseButton AButton, TShiftState AShift, Single AX, Single AY) override;
  void MouseMove(TShiftState AShift, Single AX, Single AY) override;
  void MouseUp(TMouseButton AButton, TShiftState AShift, Single AX, Single AY) override;
  // A notch (120) towards the user is a step of +1, truncated towards zero.
  void MouseWheel(TShiftState AShift, Integer AWheelDelta, bool &AHandled) override;

  // ---- What derived controls implement ----
  virtual bool DoKeyDown(Word, TShiftState) { return false; }
  virtual bool DoKeyUp(Word, TShiftState) { return false; }
  virtual void DoKeyPress(Char) {}
  virtual void DoTheMouseWheel(Integer) {}
  virtual void BoundsChanged(Integer, Integer, Integer, Integer) {}
  virtual void _MouseDown(TMouseButton, TShiftState, Integer, Integer) {}
  virtual void _MouseMove(TShiftState, Integer, Integer) {}
  virtual void _MouseUp(TMouseButton, TShiftState, Integer, Integer) {}
  virtual void BeforeGDIPaint() {}

 protected:
  void Paint() override;
  // What a derived control sizes from new bounds before BoundsChanged runs.
  virtual void BoundsSet() {}

  std::unique_ptr<TKDNGDI> FGDI;
  std::unique_ptr<TKDNCaretFMX> FCaret;
  bool FWantTabs = true;
  bool FSetBoundsDone = false;
};

class TKDNControlScrollFmx : public TKDNControlFmx {
 public:
  explicit TKDNControlScrollFmx(TComponent *AOwner);
  ~TKDNControlScrollFmx() override;

  // The scroll area, and the bars at the right and bottom edges.
  void CalcAreas();
  TFmxScrollBar *GetVertScroll() const { return FVertScroll; }
  TFmxScrollBar *GetHorizScroll() const { return FHorizScroll; }
  TKDNArea *ScrArea() const { return FScrArea.get(); }

 protected:
  // The device takes the control's size less the bars; the areas follow.
  void BoundsSet() override;

  TFmxScrollBar *FVertScroll = nullptr;
  TFmxScrollBar *FHorizScroll = nullptr;
  std::unique_ptr<TKDNArea> FScrArea;
  Integer FTopGutterSz = 0;
  Integer FLeftGutterSz = 0;
  bool FShowGutter = false;
};

class TKDNControlScrollEditFmx : public TKDNControlScrollFmx {
 public:
  // Outside design time the caret's blink timer runs.
  explicit TKDNControlScrollEditFmx(TComponent *AOwner);

  // True captures the mouse for the control; false does nothing.
  void Capture(bool AValue);
  // Whether a control of the form holds the mouse capture.
  bool MouseCaptured() const;
};

// A non-visual component with a graphics device (not sized).
class TKDNComponentFmx : public TComponent {
 public:
  explicit TKDNComponentFmx(TComponent *AOwner);
  ~TKDNComponentFmx() override;

  TKDNGDI *GDI() const { return FGDI.get(); }

 protected:
  std::unique_ptr<TKDNGDI> FGDI;
};

}  // namespace kdn
