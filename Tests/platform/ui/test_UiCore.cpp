// The UI core without a display: owners and names, focus and key routing, mouse routing, window
// timers and the caret on the explicit clock, scroll bars, the canvas, bitmaps of every depth,
// the image list and the file printer behind the process-wide printer.
#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "gdi/KDNImageCodecs.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"
#include "system/KDNTimerLinux.h"
#include "ui/KDNUiCanvas.h"
#include "ui/KDNUiControls.h"
#include "ui/KDNUiGraphics.h"
#include "ui/KDNUiPrinter.h"

namespace kdn {
namespace {

// A control that writes what reaches it into a shared log.
struct Probe : TCustomControl {
  Probe(TComponent *AOwner, std::vector<std::string> *ALog, std::string AName, bool AWantAll = false)
      : TCustomControl(AOwner), Log(ALog), Tag(std::move(AName)), WantAll(AWantAll) {}
  ~Probe() override {
    if (Log) Log->push_back("free " + Tag);
  }
  bool WantSpecialKey(Word) override { return WantAll; }
  void WMKeyDown(Word AKey, Integer) override { Log->push_back(Tag + " down " + std::to_string(AKey)); }
  void WMSetFocus() override { Log->push_back(Tag + " focus"); }
  void WMKillFocus() override { Log->push_back(Tag + " blur"); }
  void MouseDown(TMouseButton, TShiftState, Integer AX, Integer AY) override {
    Log->push_back(Tag + " press " + std::to_string(AX) + "," + std::to_string(AY));
  }
  void MouseMove(TShiftState, Integer AX, Integer AY) override {
    Log->push_back(Tag + " move " + std::to_string(AX) + "," + std::to_string(AY));
  }
  void MouseUp(TMouseButton, TShiftState, Integer AX, Integer AY) override {
    Log->push_back(Tag + " release " + std::to_string(AX) + "," + std::to_string(AY));
  }
  void WMTimer(Integer AId) override { Log->push_back(Tag + " timer " + std::to_string(AId)); }
  std::vector<std::string> *Log;
  std::string Tag;
  bool WantAll;
};

uint32_t PixelAt(cairo_surface_t *ASurface, int AX, int AY) {
  cairo_surface_flush(ASurface);
  const auto *row = cairo_image_surface_get_data(ASurface) + AY * cairo_image_surface_get_stride(ASurface);
  return reinterpret_cast<const uint32_t *>(row)[AX];
}

TEST(UiComponent, OwnerFreesLastMadeFirstAndPassesOnDesigning) {
  std::vector<std::string> log;
  {
    TComponent form(nullptr);
    KDNOwned<Probe>(&form, &log, "a");
    KDNOwned<Probe>(&form, &log, "b");
    EXPECT_EQ(form.ComponentCount(), 2);
    EXPECT_FALSE(form.Components(0)->Designing());
    form.SetDesigning(true);
    EXPECT_TRUE(form.Components(1)->Designing());
    // A component made for a designed owner is designed from the start.
    EXPECT_TRUE(KDNOwned<Probe>(&form, &log, "c")->Designing());
  }
  EXPECT_EQ(log, (std::vector<std::string>{"free c", "free b", "free a"}));
}

TEST(UiComponent, LoadedRunsWhenLoadingEnds) {
  struct Loads : TComponent {
    using TComponent::TComponent;
    int Count = 0;
    void Loaded() override { ++Count; }
  } c(nullptr);
  c.SetLoading(true);
  EXPECT_TRUE(c.IsLoading());
  EXPECT_EQ(c.Count, 0);
  c.SetLoading(false);
  c.SetLoading(false);
  EXPECT_EQ(c.Count, 1);
}

TEST(UiControl, ParentAndChildFreedInEitherOrder) {
  std::vector<std::string> log;
  auto parent = std::make_unique<Probe>(nullptr, &log, "p");
  auto child = std::make_unique<Probe>(nullptr, &log, "c");
  child->SetParent(parent.get());
  EXPECT_EQ(parent->ControlCount(), 1);
  child.reset();
  EXPECT_EQ(parent->ControlCount(), 0);
  auto other = std::make_unique<Probe>(nullptr, &log, "o");
  other->SetParent(parent.get());
  parent.reset();
  EXPECT_EQ(other->Parent(), nullptr);
}

// The form's focus navigation: Tab and Shift+Tab go round the tab stops; a control that wants
// the special keys gets them instead.
TEST(UiInput, TabMovesFocusUnlessTheControlWantsIt) {
  std::vector<std::string> log;
  TCustomControl form(nullptr);
  auto *a = KDNOwned<Probe>(&form, &log, "a");
  auto *b = KDNOwned<Probe>(&form, &log, "b", true);
  auto *c = KDNOwned<Probe>(&form, &log, "c");
  auto *hidden = KDNOwned<Probe>(&form, &log, "h");
  for (TControl *p : {static_cast<TControl *>(a), static_cast<TControl *>(b), static_cast<TControl *>(hidden),
                      static_cast<TControl *>(c)})
    p->SetParent(&form);
  hidden->SetVisible(false);
  a->SetFocus();
  KDNUiKeyDown(VK_TAB);  // a does not want it: the focus moves to b
  EXPECT_TRUE(b->Focused());
  KDNUiKeyDown(VK_TAB);  // b wants every special key
  KDNUiKeyDown(VK_DOWN);
  EXPECT_TRUE(b->Focused());
  c->SetFocus();
  KDNUiKeyDown(VK_ESCAPE);  // not wanted, and not navigation: dropped
  KDNUiKeyDown(VK_TAB);     // round to the first stop; the hidden one is passed
  EXPECT_TRUE(a->Focused());
  KDNUiSetKeyDown(VK_SHIFT, true);
  KDNUiKeyDown(VK_TAB);
  KDNUiSetKeyDown(VK_SHIFT, false);
  EXPECT_TRUE(c->Focused());
  KDNUiKeyDown('A');
  EXPECT_EQ(log, (std::vector<std::string>{"a focus", "a blur", "b focus", "b down 9", "b down 40", "b blur", "c focus",
                                           "c blur", "a focus", "a blur", "c focus", "c down 65"}));
  form.SetFocus();
}

TEST(UiInput, MouseGoesToTheChildUnderItAndStaysWithItWhileHeld) {
  std::vector<std::string> log;
  Probe top(nullptr, &log, "top");
  top.SetBounds(0, 0, 100, 100);
  Probe child(nullptr, &log, "child");
  child.SetParent(&top);
  child.SetBounds(10, 20, 30, 30);
  KDNUiMouseDown(&top, mbLeft, {}, 15, 25);
  KDNUiMouseMove(&top, {}, 90, 90);  // outside the child, still held
  KDNUiMouseUp(&top, mbLeft, {}, 95, 95);
  KDNUiMouseMove(&top, {}, 90, 90);
  EXPECT_EQ(log,
            (std::vector<std::string>{"child press 5,5", "child move 80,70", "child release 85,75", "top move 90,90"}));
  // A hidden child is not hit.
  child.SetVisible(false);
  EXPECT_EQ(top.ControlAt(15, 25), &top);
}

TEST(UiTimers, WindowTimersFireOnTheClockAndGoWithTheirControl) {
  std::vector<std::string> log;
  auto p = std::make_unique<Probe>(nullptr, &log, "p");
  KDNUiSetTimer(p.get(), 7, 100);
  TKDNTimerLinux::AdvanceAll(99);
  EXPECT_TRUE(log.empty());
  TKDNTimerLinux::AdvanceAll(201);
  EXPECT_EQ(log, (std::vector<std::string>{"p timer 7", "p timer 7", "p timer 7"}));
  // Setting the same id again starts its interval again.
  KDNUiSetTimer(p.get(), 7, 100);
  TKDNTimerLinux::AdvanceAll(50);
  KDNUiSetTimer(p.get(), 7, 100);
  TKDNTimerLinux::AdvanceAll(50);
  EXPECT_EQ(log.size(), 3u);
  EXPECT_TRUE(KDNUiHasTimer(p.get(), 7));
  p.reset();  // its timer goes with it: nothing fires on a freed control
  TKDNTimerLinux::AdvanceAll(1000);
  EXPECT_EQ(log.size(), 4u);  // "free p"
}

TEST(UiTimers, ATimerKilledInsideItsOwnHandlerStops) {
  struct Once : TCustomControl {
    using TCustomControl::TCustomControl;
    int Count = 0;
    void WMTimer(Integer AId) override {
      ++Count;
      KDNUiKillTimer(this, AId);
    }
  } c(nullptr);
  KDNUiSetTimer(&c, 1, 10);
  TKDNTimerLinux::AdvanceAll(100);
  EXPECT_EQ(c.Count, 1);
  EXPECT_FALSE(KDNUiHasTimer(&c, 1));
}

TEST(UiTimers, TimerComponentFiresWhileEnabled) {
  TTimer t(nullptr);
  int fired = 0;
  t.OnTimer = [&](TObject *ASender) {
    EXPECT_EQ(ASender, &t);
    ++fired;
  };
  EXPECT_TRUE(t.Enabled());
  EXPECT_EQ(t.Interval(), 1000);
  TKDNTimerLinux::AdvanceAll(2000);
  EXPECT_EQ(fired, 2);
  t.SetEnabled(false);
  TKDNTimerLinux::AdvanceAll(5000);
  EXPECT_EQ(fired, 2);
  t.SetInterval(10);
  t.SetEnabled(true);
  TKDNTimerLinux::AdvanceAll(30);
  EXPECT_EQ(fired, 5);
  t.SetInterval(0);
  TKDNTimerLinux::AdvanceAll(30);
  EXPECT_EQ(fired, 5);
}

TEST(UiCaret, BlinksAtTheBlinkTimeWhileShown) {
  TCustomControl c(nullptr);
  KDNUiSetCaretBlinkTime(500);
  KDNUiCreateCaret(&c, 2, 12);
  EXPECT_FALSE(KDNUiCaretState().Drawn());  // made hidden
  KDNUiShowCaret(&c);
  KDNUiShowCaret(&c);  // shown once, not twice
  EXPECT_TRUE(KDNUiCaretState().Drawn());
  TKDNTimerLinux::AdvanceAll(499);
  EXPECT_TRUE(KDNUiCaretState().Drawn());
  TKDNTimerLinux::AdvanceAll(1);
  EXPECT_FALSE(KDNUiCaretState().Drawn());
  KDNUiSetCaretBlinkTime(100);
  TKDNTimerLinux::AdvanceAll(100);
  EXPECT_TRUE(KDNUiCaretState().Drawn());
  KDNUiHideCaret(&c);
  EXPECT_FALSE(KDNUiCaretState().Drawn());
  KDNUiShowCaret(&c);
  KDNUiSetCaretPos(4, 5);
  EXPECT_EQ(KDNUiCaretState().X, 4);
  EXPECT_EQ(KDNUiCaretState().Y, 5);
  // Another control cannot show or hide the caret it does not own.
  TCustomControl other(nullptr);
  KDNUiHideCaret(&other);
  EXPECT_TRUE(KDNUiCaretState().Drawn());
  KDNUiSetCaretBlinkTime(500);
  KDNUiDestroyCaret();
  EXPECT_EQ(KDNUiCaretState().Owner, nullptr);
}

TEST(UiScrollBar, PositionIsClampedAndChangesFireOnce) {
  TScrollBar bar(nullptr);
  int changes = 0;
  bar.OnChange = [&](TObject *) { ++changes; };
  struct Case {
    Integer set, expect, changes;
  } cases[] = {{50, 50, 1}, {50, 50, 1}, {150, 100, 2}, {-5, 0, 3}, {0, 0, 3}};
  for (const Case &c : cases) {
    bar.SetPosition(c.set);
    EXPECT_EQ(bar.Position(), c.expect) << c.set;
    EXPECT_EQ(changes, c.changes) << c.set;
  }
  bar.SetPosition(80);
  bar.SetMax(40);  // a smaller range pulls the position in
  EXPECT_EQ(bar.Position(), 40);
  EXPECT_EQ(bar.Width(), 121);
  bar.SetKind(sbVertical);
  EXPECT_EQ(bar.Width(), KDNScrollBarSize);
  EXPECT_EQ(bar.Height(), 121);
}

TEST(UiScrollBar, ArrowsMoveBySmallChangeAndTheTrackByLargeChange) {
  TScrollBar bar(nullptr);
  bar.SetKind(sbVertical);
  bar.SetBounds(0, 0, 17, 200);
  bar.SetMax(1000);
  bar.SetSmallChange(3);
  bar.SetLargeChange(50);
  bar.MouseDown(mbLeft, {}, 8, 190);  // the lower arrow
  EXPECT_EQ(bar.Position(), 3);
  bar.MouseDown(mbLeft, {}, 8, 150);  // the track below the thumb
  EXPECT_EQ(bar.Position(), 53);
  bar.MouseDown(mbLeft, {}, 8, 5);  // the upper arrow
  EXPECT_EQ(bar.Position(), 50);
  bar.MouseDown(mbRight, {}, 8, 150);
  EXPECT_EQ(bar.Position(), 50);
}

// The thumb taken with the mouse follows it along the track, and stays where it was let go.
TEST(UiScrollBar, TheThumbFollowsTheMouseWhileHeld) {
  TScrollBar bar(nullptr);
  bar.SetKind(sbVertical);
  bar.SetBounds(0, 0, 17, 200);
  bar.SetMax(1000);
  int changes = 0;
  bar.OnChange = [&](TObject *) { ++changes; };
  // At 0 the thumb (166 / 8 = 20 pixels of the 166-pixel track) starts below the upper arrow.
  bar.MouseDown(mbLeft, {}, 8, 25);
  EXPECT_EQ(bar.Position(), 0);
  bar.MouseMove({}, 8, 98);  // 73 of the 146 pixels the thumb can travel: half the range
  EXPECT_EQ(bar.Position(), 500);
  bar.MouseMove({}, 8, 400);  // beyond the end
  EXPECT_EQ(bar.Position(), 1000);
  bar.MouseUp(mbLeft, {}, 8, 25);  // back where it was taken: the top
  EXPECT_EQ(bar.Position(), 0);
  bar.MouseMove({}, 8, 98);  // let go: moves do nothing
  EXPECT_EQ(bar.Position(), 0);
  EXPECT_EQ(changes, 3);
}

// A window draws again when the control it shows changes, a control in it (a scroll bar), or a
// control it lies on (its form); not when another control of the form does.
TEST(UiInvalidate, AWindowDrawsAgainForWhatItShows) {
  TCustomControl form(nullptr);
  auto *shown = KDNOwned<TCustomControl>(&form);
  shown->SetParent(&form);
  auto *bar = KDNOwned<TScrollBar>(&form);
  bar->SetParent(shown);
  auto *other = KDNOwned<TCustomControl>(&form);
  other->SetParent(&form);
  static std::vector<TControl *> asked;
  asked.clear();
  KDNUiSetInvalidateHook([](TControl *AControl) { asked.push_back(AControl); });
  bar->SetPosition(10);
  KDNUiSetInvalidateHook(nullptr);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], bar);
  struct Case {
    TControl *changed;
    bool drawn;
  } cases[] = {{shown, true}, {bar, true}, {&form, true}, {other, false}, {nullptr, false}};
  for (const Case &c : cases) EXPECT_EQ(KDNUiShows(shown, c.changed), c.drawn) << c.changed;
  EXPECT_TRUE(KDNUiShows(&form, bar));
  EXPECT_FALSE(KDNUiShows(bar, other));
}

TEST(UiCanvas, RectangleLeavesOutItsRightAndBottomEdges) {
  TBitmap bmp;
  bmp.SetSize(10, 10);
  TCanvas *c = bmp.Canvas();
  c->Pen.Color = clRed;
  c->Brush.Color = clWhite;
  c->Rectangle(1, 1, 6, 6);
  EXPECT_EQ(bmp.Pixel(1, 1), clRed);
  EXPECT_EQ(bmp.Pixel(5, 5), clRed);
  EXPECT_EQ(bmp.Pixel(3, 3), clWhite);
  EXPECT_EQ(bmp.Pixel(6, 6), clBlack);  // untouched (transparent black)
  // A line leaves out its end point.
  c->Pen.Color = 0x00FF00;
  c->MoveTo(0, 8);
  c->LineTo(4, 8);
  EXPECT_EQ(bmp.Pixel(0, 8), 0x00FF00);
  EXPECT_EQ(bmp.Pixel(3, 8), 0x00FF00);
  EXPECT_EQ(bmp.Pixel(4, 8), clBlack);
  EXPECT_EQ(c->PenX(), 4);
}

TEST(UiCanvas, TextIsMeasuredAndDrawnInTheFontColour) {
  TBitmap bmp;
  bmp.SetSize(80, 30);
  TCanvas *c = bmp.Canvas();
  c->Font.Size = 12;
  c->Font.Color = clRed;
  const Integer narrow = c->TextWidth(u"ii"), wide = c->TextWidth(u"WW");
  EXPECT_GT(wide, narrow);
  EXPECT_GT(c->TextHeight(u"Aj"), 12);  // 12 points are 16 pixels
  c->TextOut(2, 2, u"WW");
  int red = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x) red += bmp.Pixel(x, y) == clRed;
  EXPECT_GT(red, 10);
}

// Rows are padded to four bytes at every depth; the depth survives a BMP round trip within the
// colours the depth can hold.
TEST(UiBitmap, EveryDepthKeepsItsRowsAndColoursThroughBMP) {
  struct Case {
    TPixelFormat format;
    int bits;
    TColor colour;  // one the depth holds exactly
  } cases[] = {{pf1bit, 1, clWhite},    {pf4bit, 4, 0x0000FF},   {pf8bit, 8, 0x00FF00},  {pf15bit, 15, 0xFF0000},
               {pf16bit, 16, 0xFF0000}, {pf24bit, 24, 0x123456}, {pf32bit, 32, 0x654321}};
  for (const Case &k : cases) {
    TBitmap bmp;
    bmp.SetSize(7, 3);
    TCanvas *c = bmp.Canvas();
    c->Brush.Color = k.colour;
    c->FillRect({0, 0, 7, 3});
    c->Brush.Color = clBlack;
    c->FillRect({0, 0, 1, 1});
    bmp.SetPixelFormat(k.format);
    EXPECT_EQ(bmp.ScanLineSize(), (7 * (k.bits == 15 ? 16 : k.bits) + 31) / 32 * 4) << k.bits;
    EXPECT_EQ(bmp.Pixel(3, 1), k.colour) << k.bits;
    TMemoryStream file;
    bmp.SaveToStream(&file);
    file.SetPosition(0);
    TBitmap back;
    back.LoadFromStream(&file);
    ASSERT_EQ(back.Width(), 7) << k.bits;
    ASSERT_EQ(back.Height(), 3) << k.bits;
    EXPECT_EQ(back.Pixel(6, 2), k.colour) << k.bits;
    EXPECT_EQ(back.Pixel(0, 0), clBlack) << k.bits;
  }
}

TEST(UiBitmap, SizeKeepsWhatFitsAndScanLinesAreChecked) {
  TBitmap bmp;
  EXPECT_TRUE(bmp.Empty());
  EXPECT_EQ(bmp.Handle(), nullptr);
  bmp.SetSize(4, 4);
  bmp.Canvas()->Brush.Color = 0x0000FF;
  bmp.Canvas()->FillRect({0, 0, 4, 4});
  bmp.SetSize(6, 2);
  EXPECT_EQ(bmp.Pixel(3, 1), 0x0000FF);
  EXPECT_EQ(bmp.Pixel(5, 1), clBlack);
  EXPECT_NE(test::ThrownMessage([&] { bmp.ScanLine(2); }), "no exception");
  // Writing a row directly shows through the canvas afterwards.
  uint8_t *row = bmp.ScanLine(0);
  row[0] = 0xFF;  // blue
  row[1] = row[2] = 0;
  row[3] = 0xFF;
  TBitmap copy;
  copy.SetSize(6, 2);
  copy.Canvas()->Draw(0, 0, &bmp);
  EXPECT_EQ(copy.Pixel(0, 0), 0xFF0000);
  bmp.SetTransparentColor(0x00FF00);
  EXPECT_EQ(bmp.TransparentColor(), 0x00FF00);
}

TEST(UiBitmap, PicturesLoadOnlyAsTheFormatTheyAre) {
  const std::string png = test::ReadFileBytes(test::DataFile("images/rgb.png"));
  const std::string gif = test::ReadFileBytes(test::DataFile("images/transparent.gif"));
  TBitmap bmp;
  TMemoryStream s;
  s.WriteBuffer(png.data(), static_cast<Int64>(png.size()));
  s.SetPosition(0);
  KDNLoadPicture(bmp, s, aptPNG);
  EXPECT_FALSE(bmp.Empty());
  const Integer w = bmp.Width();
  s.SetPosition(0);
  EXPECT_NE(test::ThrownMessage([&] { KDNLoadPicture(bmp, s, aptJPG); }), "no exception");
  EXPECT_EQ(bmp.Width(), w);
  TMemoryStream g;
  g.WriteBuffer(gif.data(), static_cast<Int64>(gif.size()));
  g.SetPosition(0);
  KDNLoadPicture(bmp, g, aptGIF);
  EXPECT_FALSE(bmp.Empty());
  TMemoryStream out;
  KDNSavePicture(bmp, out, aptGIF);
  EXPECT_EQ(out.Size(), 0);
  KDNSavePicture(bmp, out, aptPNG);
  EXPECT_GT(out.Size(), 8);
}

TEST(UiImageList, PicturesAreCutToTheListsSize) {
  TImageList list(4, 4);
  TBitmap big;
  big.SetSize(10, 10);
  big.Canvas()->Brush.Color = 0x0000FF;
  big.Canvas()->FillRect({0, 0, 10, 10});
  EXPECT_EQ(list.Add(&big), 0);
  EXPECT_EQ(list.Add(nullptr), 1);
  TBitmap out;
  ASSERT_TRUE(list.GetBitmap(0, &out));
  EXPECT_EQ(out.Width(), 4);
  EXPECT_EQ(out.Pixel(3, 3), 0x0000FF);
  EXPECT_FALSE(list.GetBitmap(2, &out));
  TBitmap target;
  target.SetSize(8, 8);
  list.Draw(target.Canvas(), 4, 4, 0);
  EXPECT_EQ(target.Pixel(5, 5), 0x0000FF);
  EXPECT_EQ(target.Pixel(2, 2), clBlack);
}

TEST(UiControl, ChildrenArePaintedOverTheirParent) {
  struct Filled : TCustomControl {
    Filled(TComponent *AOwner, TColor AColor) : TCustomControl(AOwner), Colour(AColor) {}
    TColor Colour;
    void Paint() override {
      Canvas()->Brush.Color = Colour;
      Canvas()->FillRect({0, 0, Width(), Height()});
    }
  };
  Filled top(nullptr, clWhite);
  top.SetBounds(0, 0, 20, 20);
  Filled child(nullptr, clRed);
  child.SetParent(&top);
  child.SetBounds(5, 5, 4, 4);
  cairo_surface_t *s = top.PaintSurface();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(PixelAt(s, 6, 6), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(s, 9, 9), 0xFFFFFFFFu);
}

// The process-wide printer forwards to its back end; the file printer writes a PNG per page.
TEST(UiPrinter, FilePrinterWritesAPicturePerPage) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("quorvel-ui-printer-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto file = std::make_unique<TKDNPrinterFile>();
  file->SetOutput(kpoPNG);
  file->SetFileName(UTF8ToString((dir / "page.png").string()));
  TPrinter printer(std::move(file));
  printer.SetTitle(u"t");
  EXPECT_EQ(printer.Orientation(), poPortrait);
  const Integer w = printer.PageWidth();
  printer.SetOrientation(poLandscape);
  EXPECT_EQ(printer.PageHeight(), w);
  printer.BeginDoc();
  EXPECT_TRUE(printer.Printing());
  ASSERT_NE(printer.Handle(), nullptr);
  printer.NewPage();
  EXPECT_EQ(printer.PageNumber(), 2);
  printer.EndDoc();
  EXPECT_TRUE(std::filesystem::exists(dir / "page-1.png"));
  EXPECT_TRUE(std::filesystem::exists(dir / "page-2.png"));
  // An aborted job leaves nothing of its own.
  std::filesystem::remove(dir / "page-1.png");
  std::filesystem::remove(dir / "page-2.png");
  printer.BeginDoc();
  printer.NewPage();
  printer.Abort();
  EXPECT_TRUE(printer.Aborted());
  EXPECT_FALSE(std::filesystem::exists(dir / "page-1.png"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kdn
