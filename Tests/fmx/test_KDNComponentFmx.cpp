// The FMX control bases: what DoGDIPaint copies and where the drawn caret shows, the FMX input
// routing (dialog keys, wheel, rounded mouse coordinates), the scroll variant's areas and the edit
// variant's blinking caret, and nothing made at design time.
#include <cairo.h>
#include <gtest/gtest.h>

#include <vector>

#include "fmx/KDNComponentFMX.h"
#include "fmx/QuorvelFmxStart.h"
#include "foundation/KDNUtils.h"
#include "layout/KDNGDIAbstract.h"
#include "system/KDNTimerLinux.h"

namespace kdn {
namespace {

struct ControlTest : ::testing::Test {
  void SetUp() override { QuorvelFmxStart(); }
};

// Records what reaches the virtual operations; the device is filled with one colour.
struct Probe : TKDNControlFmx {
  using TKDNControlFmx::TKDNControlFmx;
  std::vector<Word> Keys;
  std::vector<Char> Chars;
  std::vector<Integer> Wheels;
  std::vector<std::pair<Integer, Integer>> Downs, Moves, Ups;
  bool DoKeyDown(Word AKey, TShiftState) override {
    Keys.push_back(AKey);
    return false;
  }
  void DoKeyPress(Char AChar) override { Chars.push_back(AChar); }
  void DoTheMouseWheel(Integer AStep) override { Wheels.push_back(AStep); }
  void _MouseDown(TMouseButton, TShiftState, Integer AX, Integer AY) override { Downs.push_back({AX, AY}); }
  void _MouseMove(TShiftState, Integer AX, Integer AY) override { Moves.push_back({AX, AY}); }
  void _MouseUp(TMouseButton, TShiftState, Integer AX, Integer AY) override { Ups.push_back({AX, AY}); }
  void Fill(Cardinal AColor) {
    GDI()->SetPaintColor(AColor);
    GDI()->RectangleF(0, 0, GDI()->Width(), GDI()->Height());
  }
};

uint32_t At(cairo_surface_t *ASurface, int AX, int AY) {
  cairo_surface_flush(ASurface);
  const auto *row = cairo_image_surface_get_data(ASurface) + AY * cairo_image_surface_get_stride(ASurface);
  return reinterpret_cast<const uint32_t *>(row)[AX];
}

// A control larger than its device shows the device from the top left; the rest is not painted.
TEST_F(ControlTest, AControlLargerThanItsDevicePaintsTheDeviceOnly) {
  TFmxControl form(nullptr);
  Probe p(&form);
  p.SetParent(&form);
  p.SetBounds(Single(0), Single(0), Single(300.4), Single(250.6));
  EXPECT_EQ(p.Width(), 300);
  EXPECT_EQ(p.Height(), 251);
  EXPECT_EQ(p.GDI()->Width(), 200);  // the base does not size its device
  p.Fill(0xFF0000);                  // red
  cairo_surface_t *s = p.PaintSurface();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(At(s, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(At(s, 199, 199), 0xFFFF0000u);
  EXPECT_EQ(At(s, 200, 10), 0u);
  EXPECT_EQ(At(s, 10, 200), 0u);
  // A control smaller than the device shows its top-left part, unsheared.
  p.GDI()->SetSize(400, 400);
  p.Fill(0x00FF00);
  p.GDI()->SetPaintColor(0xFF0000);
  p.GDI()->RectangleF(0, 0, 1, 400);  // a red column at the left edge
  p.SetBounds(Single(0), Single(0), Single(100), Single(50));
  s = p.PaintSurface();
  for (int y : {0, 20, 49}) {
    EXPECT_EQ(At(s, 0, y), 0xFFFF0000u) << y;
    EXPECT_EQ(At(s, 3, y), 0xFF00FF00u) << y;
  }
}

// The caret line: drawn only with the focus, in its visible blink phase and right of 0.
TEST_F(ControlTest, TheCaretLineShowsOnlyWhenItShould) {
  TFmxControl form(nullptr);
  form.SetTabStop(true);
  Probe p(&form);
  p.SetParent(&form);
  p.SetBounds(Single(0), Single(0), Single(200), Single(200));
  p.Fill(0xFFFFFF);
  p.SetCaretPos(50, 101, 42);  // X 50, from Y 60 to 100
  p.Caret()->SetVisible(true);
  auto caretShown = [&] { return At(p.PaintSurface(), 50, 80) == 0xFF000000u; };
  EXPECT_FALSE(caretShown());  // no focus
  p.SetFocus();
  EXPECT_TRUE(caretShown());
  EXPECT_EQ(At(p.PaintSurface(), 50, 50), 0xFFFFFFFFu);  // above the caret
  p.Caret()->SetBlink(true);
  p.Caret()->SetEnabled(true);
  TKDNTimerLinux::AdvanceAll(500);  // invisible phase
  EXPECT_FALSE(p.Caret()->IsVisible());
  EXPECT_FALSE(caretShown());
  TKDNTimerLinux::AdvanceAll(500);
  EXPECT_TRUE(caretShown());
  p.SetCaretPos(0, 101, 42);
  EXPECT_FALSE(At(p.PaintSurface(), 0, 80) == 0xFF000000u);
  p.SetCaretPos(50, 101, 42);
  p.Caret()->SetVisible(false);
  EXPECT_FALSE(caretShown());
  form.SetFocus();
}

TEST_F(ControlTest, DialogKeysWheelAndMouse) {
  TFmxControl form(nullptr);
  form.SetTabStop(true);
  Probe p(&form);
  p.SetParent(&form);
  TFmxControl next(&form);  // where Tab goes
  next.SetTabStop(true);
  next.SetParent(&form);
  p.SetFocus();
  // Enter and Tab (with WantTabs) reach DoKeyDown once, through the dialog-key path, consumed.
  KDNUiKeyDown(VK_RETURN);
  KDNUiKeyDown(VK_TAB);
  EXPECT_EQ(p.Keys, (std::vector<Word>{VK_RETURN, VK_TAB}));
  EXPECT_TRUE(p.Focused());
  Word enter = VK_RETURN;
  p.DialogKey(enter, {});
  EXPECT_EQ(enter, 0);
  // Without the focus the dialog key is left to the form.
  form.SetFocus();
  Word tab = VK_TAB;
  p.DialogKey(tab, {});
  EXPECT_EQ(tab, VK_TAB);
  p.SetFocus();
  // Arrows go to KeyDown; a character arrives as key 0.
  p.Keys.clear();
  KDNUiKeyDown(VK_DOWN);
  KDNUiChar(u'x');
  EXPECT_EQ(p.Keys, (std::vector<Word>{VK_DOWN}));
  EXPECT_EQ(p.Chars, (std::vector<Char>{u'x'}));
  // Without WantTabs Tab moves the focus and does not reach DoKeyDown.
  p.SetWantTabs(false);
  p.Keys.clear();
  KDNUiKeyDown(VK_TAB);
  EXPECT_TRUE(p.Keys.empty());
  EXPECT_FALSE(p.Focused());
  EXPECT_TRUE(next.Focused());
  // Wheel: -240 is two steps towards the user, half a notch none.
  bool handled = false;
  p.MouseWheel({}, -240, handled);
  p.MouseWheel({}, 60, handled);
  p.MouseWheel({}, 120, handled);
  EXPECT_EQ(p.Wheels, (std::vector<Integer>{2, 0, -1}));
  EXPECT_FALSE(handled);
  // Mouse coordinates rounded, no gutter taken off, no focus taken.
  p.MouseDown(mbLeft, {}, Single(10.6), Single(20.4));
  p.MouseMove({}, Single(3.5), Single(4.5));
  p.MouseUp(mbLeft, {}, Single(-0.6), Single(0.4));
  EXPECT_EQ(p.Downs, (std::vector<std::pair<Integer, Integer>>{{11, 20}}));
  EXPECT_EQ(p.Moves, (std::vector<std::pair<Integer, Integer>>{{4, 4}}));
  EXPECT_EQ(p.Ups, (std::vector<std::pair<Integer, Integer>>{{-1, 0}}));
  EXPECT_FALSE(p.Focused());
}

TEST_F(ControlTest, ScrollVariantSizesItsDeviceAndBars) {
  TFmxControl form(nullptr);
  auto *c = KDNOwned<TKDNControlScrollFmx>(&form);
  c->SetParent(&form);
  c->SetBounds(Single(0), Single(0), Single(400.4), Single(300));
  const Integer vw = c->GetVertScroll()->Width(), hh = c->GetHorizScroll()->Height();
  EXPECT_EQ(hh, 18);
  EXPECT_EQ(c->GDI()->Width(), 400 - vw);
  EXPECT_EQ(c->GDI()->Height(), 300 - hh);
  EXPECT_DOUBLE_EQ(c->ScrArea()->X2(), 400 - vw);
  EXPECT_DOUBLE_EQ(c->ScrArea()->Y2(), 300 - hh);
  EXPECT_EQ(c->GetVertScroll()->Left(), 400 - vw);
  EXPECT_EQ(c->GetVertScroll()->Height(), 300 - hh);
  EXPECT_EQ(c->GetHorizScroll()->Top(), 300 - hh);
  EXPECT_EQ(c->GetHorizScroll()->Width(), 400 - vw);
  // The bars belong to the owner, the caret of this variant does not blink.
  EXPECT_EQ(c->GetVertScroll()->Owner(), &form);
  EXPECT_FALSE(c->Caret()->Enabled());
}

// The edit variant's caret blinks on its own timer, and each blink asks for a paint.
TEST_F(ControlTest, EditVariantBlinksAndCapturesTheMouse) {
  TFmxControl form(nullptr);
  auto *c = KDNOwned<TKDNControlScrollEditFmx>(&form);
  c->SetParent(&form);
  ASSERT_TRUE(c->Caret()->Enabled());
  int asked = 0;
  KDNUiSetInvalidateHook([](TControl *) {});
  c->Caret()->OnPaint = [&](TObject *) { ++asked; };
  c->Caret()->SetVisible(true);
  TKDNTimerLinux::AdvanceAll(1000);
  EXPECT_EQ(asked, 3);
  KDNUiSetInvalidateHook(nullptr);
  EXPECT_FALSE(c->MouseCaptured());
  c->Capture(false);
  EXPECT_FALSE(c->MouseCaptured());
  c->Capture(true);
  EXPECT_TRUE(c->MouseCaptured());
  c->ReleaseCapture();
  EXPECT_FALSE(c->MouseCaptured());
}

// At design time nothing is made and input is ignored.
TEST_F(ControlTest, NothingAtDesignTime) {
  TComponent designer(nullptr);
  designer.SetDesigning(true);
  TKDNControlScrollEditFmx c(&designer);
  EXPECT_EQ(c.GDI(), nullptr);
  EXPECT_EQ(c.Caret(), nullptr);
  EXPECT_EQ(c.GetVertScroll(), nullptr);
  EXPECT_EQ(c.Width(), 200);
  EXPECT_EQ(c.Height(), 200);
  c.SetBounds(Single(0), Single(0), Single(50), Single(50));
  bool handled = false;
  c.MouseWheel({}, -120, handled);
  Word key = VK_RETURN;
  c.DialogKey(key, {});
  EXPECT_EQ(key, VK_RETURN);
  TKDNComponentFmx comp(&designer);
  EXPECT_EQ(comp.GDI(), nullptr);
}

}  // namespace
}  // namespace kdn
