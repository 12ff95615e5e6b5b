#pragma once
// The bases of the VCL deliverable's components: a control that owns an off-screen graphics
// device, keeps two scroll bars and a scroll area, copies the device's bitmap to its surface and
// turns input into a few virtual operations; the same with a caret and mouse capture; the caret;
// and a non-visual component that owns a graphics device. At design time none of them makes its
// device, scroll bars, area or caret.
#include <memory>

#include "ui/KDNUiControls.h"

namespace kdn {

class TKDNGDI;
class TKDNArea;

class TKDNControlVCL : public TCustomControl {
 public:
  explicit TKDNControlVCL(TComponent *AOwner);
  ~TKDNControlVCL() override;

  // Outside design time: the areas and the device follow the bounds once there is a parent.
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
  // The scroll area, and the scroll bars at the right and bottom edges.
  void CalcAreas();
  void DoBeginPrint(void *AHandle);
  void DoEndPrint();
  // Shift and Ctrl from the key state, Alt from bit 29 of the key data.
  static TShiftState KeyDataToShiftState(Integer AKeyData);

  TScrollBar *GetVertScroll() const { return FVertScroll; }
  TScrollBar *GetHorizScroll() const { return FHorizScroll; }
  TKDNGDI *GDI() const { return FGDI.get(); }
  TKDNArea *ScrArea() const { return FScrArea.get(); }
  bool WantTabs() const { return FWantTabs; }
  void SetWantTabs(bool AValue) { FWantTabs = AValue; }
  Integer TopGutterSz() const { return FTopGutterSz; }
  Integer LeftGutterSz() const { return FLeftGutterSz; }
  TShiftState LastShift() const { return FLastShift; }

  // ---- Input ----
  // Esc, page keys, Home, End and arrows; Tab when WantTabs.
  bool WantSpecialKey(Word AKey) override;
  // The caret blinks every 100 ms while keys are typed, again every 500 ms 300 ms after the last.
  void WMKeyDown(Word AKey, Integer AKeyData) override;
  void WMKeyUp(Word AKey, Integer AKeyData) override;
  void WMTimer(Integer AId) override;
  // Backspace and delete reach the control through key down only.
  void WMChar(Char AChar) override;
  void WMMouseWheel(Integer ADelta, TShiftState AShift, Integer AX, Integer AY) override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, Integer AX, Integer AY) override;
  void MouseMove(TShiftState AShift, Integer AX, Integer AY) override;
  void MouseUp(TMouseButton AButton, TShiftState AShift, Integer AX, Integer AY) override;
  bool WMEraseBkgnd() override { return true; }

  // ---- What derived controls implement ----
  virtual void _MouseMove(TShiftState, Integer, Integer) {}
  virtual void _MouseDown(TMouseButton, TShiftState, Integer, Integer) {}
  virtual void _MouseUp(TMouseButton, TShiftState, Integer, Integer) {}
  virtual bool DoKeyDown(Word, TShiftState) { return false; }
  virtual bool DoKeyUp(Word, TShiftState) { return false; }
  virtual void DoKeyPress(Char) {}
  virtual void BoundsChanged(Integer, Integer, Integer, Integer) {}
  virtual void DoTheMouseWheel(Integer) {}
  virtual void BeforeGDIPaint() {}
  // Copies the device's bitmap to the surface.
  virtual void DoGDIPaint(bool AValue);

 protected:
  void Paint() override;

  std::unique_ptr<TKDNGDI> FGDI;
  TShiftState FLastShift;
  Integer FTopGutterSz = 0;
  Integer FLeftGutterSz = 0;
  TScrollBar *FVertScroll = nullptr;
  TScrollBar *FHorizScroll = nullptr;
  std::unique_ptr<TKDNArea> FScrArea;
  bool FWantTabs = true;
};

// The caret of a control: position and size in device pixels (Y is its bottom).
class TKDNCaretVCL : public TObject {
 public:
  TKDNCaretVCL() = default;
  ~TKDNCaretVCL() override;

  TControl *Handle() const { return FHandle; }
  void SetHandle(TControl *AValue) { FHandle = AValue; }
  double X() const { return FX; }
  double Y() const { return FY; }
  Integer Width() const { return FWidth; }
  double Height() const { return FHeight; }
  bool Valid() const { return FValid; }
  // A changed value marks the caret for making again.
  void SetX(double AValue);
  void SetY(double AValue);
  void SetWidth(Integer AValue);
  void SetHeight(double AValue);
  void CreateCaret();
  void DestroyCaret();
  // Makes the caret when it is not valid, moves it to (X, Y - height) and shows it.
  void SetPos(double AX, double AY, double AHeight);
  void ShowCaret();
  void HideCaret();
  void ShowCaret(bool AValue);

 private:
  TControl *FHandle = nullptr;
  double FX = 0, FY = 0;
  Integer FWidth = 2;
  double FHeight = 12;
  bool FValid = false;
};

class TKDNControlEditVCL : public TKDNControlVCL {
 public:
  explicit TKDNControlEditVCL(TComponent *AOwner);
  ~TKDNControlEditVCL() override;

  // The caret belongs to the control while it has a parent.
  void SetParent(TControl *AParent) override;
  // Hides the caret while the device's bitmap is copied.
  void DoGDIPaint(bool AValue) override;
  void SetCaretPos(double AX, double AY, double AHeight);
  void Capture(bool AValue) { FCaptured = AValue; }
  bool MouseCaptured() const { return FCaptured; }
  TKDNCaretVCL *Caret() const { return FCaret.get(); }

  void WMSetFocus() override;
  void WMKillFocus() override;

 protected:
  std::unique_ptr<TKDNCaretVCL> FCaret;
  bool FCaptured = false;
};

// A non-visual component with a graphics device of 200 x 200 pixels.
class TKDNComponentVCL : public TComponent {
 public:
  explicit TKDNComponentVCL(TComponent *AOwner);
  ~TKDNComponentVCL() override;

  TKDNGDI *GDI() const { return FGDI.get(); }

 protected:
  std::unique_ptr<TKDNGDI> FGDI;
};

}  // namespace kdn
