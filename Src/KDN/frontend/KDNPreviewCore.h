#pragma once
// The page preview's work that is the same in both front ends: a scroll-bar mirror that shared
// code drives through integers, and the preview core that lays the document out for the screen
// device, keeps the scroll ranges, follows the wheel and paints the visible pages on the device.
// The front ends' preview controls derive from the core; they keep what their class libraries
// make differ (their bounds and rounding, the copy of the device to the screen, the logo).
#include <memory>

#include "foundation/KDNFramework.h"

namespace kdn {

class TKDNGDI;
class TKDNArea;
class TKDNLogDocEditor;
class TKDNPaintDoc;
class TControl;

// Lets shared code drive a scroll bar of a front end through integers and a notify event. The
// front end's mirror links its own bar: it passes values on to the bar and tells the mirror when
// the user moved it.
class TKDNScrollMirror : public TObject {
 public:
  TKDNScrollMirror() = default;
  ~TKDNScrollMirror() override;
  TKDNScrollMirror(const TKDNScrollMirror &) = delete;
  TKDNScrollMirror &operator=(const TKDNScrollMirror &) = delete;

  virtual Integer Min() const { return FMin; }
  virtual Integer Max() const { return FMax; }
  virtual Integer SmallChange() const { return FSmallChange; }
  virtual Integer Position() const { return FPosition; }
  void SetMin(Integer AValue);
  void SetMax(Integer AValue);
  void SetSmallChange(Integer AValue);
  // Clamped to Min..Max; when that changes the position, the linked bar follows without calling
  // back, then OnChange fires once.
  void SetPosition(Integer AValue);
  void ClickSmall() { SetPosition(FPosition + FSmallChange); }

  TNotifyEvent OnChange;

 protected:
  enum TKDNScrollValue : uint8_t { asvMin, asvMax, asvSmallChange, asvPosition };
  // The linked bar takes a value; for the position without calling the mirror back.
  virtual void PassOn(TKDNScrollValue AWhich, Integer AValue) = 0;
  // What the linked bar's change handler is: it reaches the mirror only while the mirror lives
  // (the bar may outlive it), with the bar's position.
  TNotifyEvent LinkedHandler(std::function<Integer()> APosition);
  // Whether there is a linked bar to pass values on to.
  virtual bool HasLinked() const = 0;
  // PassOn for a bar with SetMin, SetMax, SetSmallChange and OnChange; AMove sets its position.
  template <class TBar, class TMove>
  static void PassOnTo(TBar *ABar, TKDNScrollValue AWhich, Integer AValue, TMove AMove) {
    switch (AWhich) {
      case asvMin:
        ABar->SetMin(AValue);
        break;
      case asvMax:
        ABar->SetMax(AValue);
        break;
      case asvSmallChange:
        ABar->SetSmallChange(AValue);
        break;
      case asvPosition: {
        TNotifyEvent handler = std::move(ABar->OnChange);
        ABar->OnChange = nullptr;
        AMove(AValue);
        ABar->OnChange = std::move(handler);
        break;
      }
    }
  }

  Integer FMin = 0, FMax = 100, FSmallChange = 1, FPosition = 0;

 private:
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

class TKDNPreviewCore {
 public:
  virtual ~TKDNPreviewCore();

  TKDNLogDocEditor *Document() const { return FDocument; }
  // Marks the document dirty and gives it to the painter.
  void SetDocument(TKDNLogDocEditor *AValue);
  bool ShowMargins() const { return FShowMargins; }
  // Shown again unless the component is being loaded.
  void SetShowMargins(bool AValue);

  // Paginates a dirty document for the screen device and sets the scroll ranges; places the pages.
  void UpdateUI();
  void CalcScrollMax();
  void SetScroll(Integer AX, Integer AY);

  TKDNPaintDoc *PaintDocument() const { return FPaintDoc.get(); }
  Integer PgExtraPix() const { return FPgExtraPix; }

 protected:
  TKDNPreviewCore();
  // Outside design time, once the control has its device, scroll area and mirrors: the painter on
  // the device, the mirrors' changes scroll the view, and 20 points of space per page when the
  // control has a parent already.
  void StartPreview(TControl *AControl, TKDNGDI *AGDI, TKDNArea *AScrArea, TKDNScrollMirror *AVScroll,
                    TKDNScrollMirror *AHScroll);
  // The scroll ranges and offsets for new bounds.
  void FitScroll();
  // A notch towards the user moves the view 15 pixels down, within the range.
  void Wheel(Integer AStep);
  // The device takes AWidth x AHeight pixels and shows the visible pages; the control then copies
  // it to the screen.
  void PaintPages(Integer AWidth, Integer AHeight);

 private:
  void ScrollChanged();
  TKDNLogDocEditor *FDocument = nullptr;
  TControl *FControl = nullptr;
  TKDNGDI *FDevice = nullptr;
  TKDNArea *FView = nullptr;
  TKDNScrollMirror *FV = nullptr;
  TKDNScrollMirror *FH = nullptr;
  Integer FPgExtraPix = 0;
  std::unique_ptr<TKDNPaintDoc> FPaintDoc;
  bool FShowMargins = false;
};

}  // namespace kdn
