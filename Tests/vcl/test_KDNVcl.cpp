// The VCL platform classes, the class factory, the scroll-bar mirror, the control base with its
// input routing and caret, and the registration of the components.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "foundation/KDNUtils.h"
#include "layout/KDNGDIWin.h"
#include "rtl/Streams.h"
#include "system/KDNTimerLinux.h"
#include "ui/KDNUiRegistry.h"
#include "vcl/KDNComponentVCL.h"
#include "vcl/KDNPreviewVcl.h"
#include "vcl/KDNVCL.h"
#include "vcl/QuorvelRegVcl.h"

namespace kdn {
namespace {

struct VclTest : ::testing::Test {
  void SetUp() override { KDNVclStartup(); }
};

// Writing leaves the position at the end of the stream, so a load from it works only if the loader
// goes back to the start itself.
std::unique_ptr<TMemoryStream> StreamOf(const std::string &ABytes) {
  auto s = std::make_unique<TMemoryStream>();
  s->WriteBuffer(ABytes.data(), static_cast<Int64>(ABytes.size()));
  return s;
}

std::string Fixture(const std::string &AName) {
  return test::ReadFileBytes(test::DataFile("images/" + AName));
}

// A dynamic_cast of a null pointer gives null, so each check fails both when nothing is made and
// when another class is.
TEST_F(VclTest, FactoryMakesTheFourClassesAndNamesAnyOther) {
  EXPECT_NE(dynamic_cast<TKDNBitmapVcl *>(G_KDNClassFactory(KDNClassOf<TKDNBitmap>()).get()), nullptr);
  EXPECT_NE(dynamic_cast<TKDNMetafileVcl *>(G_KDNClassFactory(KDNClassOf<TKDNMetafile>()).get()), nullptr);
  EXPECT_NE(dynamic_cast<TKDNTimerVcl *>(G_KDNClassFactory(KDNClassOf<TKDNTimer>()).get()), nullptr);
  EXPECT_NE(dynamic_cast<TKDNGDIWin *>(G_KDNClassFactory(KDNClassOf<TKDNGDI>()).get()), nullptr);
  // The class reference is made by hand from a name alone; the message must carry that name.
  EXPECT_EQ(test::ThrownMessage([] { G_KDNClassFactory(TKDNClassRef{u"TKDNClipboard"}); }),
            "Don't know how to create class TKDNClipboard");
  EXPECT_NE(dynamic_cast<TKDNPrinterVcl *>(G_KDNPrinter), nullptr);
}

// Damaged JPEG and TIFF pictures leave the bitmap as it was; PNG, BMP and GIF raise. GIF
// pictures load like the others; saving as GIF writes nothing.
TEST_F(VclTest, BitmapLoadsByTypeWithTheFailureRulesOfEach) {
  TKDNBitmapVcl bmp;
  bmp.LoadFromStream(StreamOf(Fixture("rgb.png")).get(), aptPNG);
  const Integer w = bmp.PixWidth(), h = bmp.PixHeight();
  ASSERT_GT(w, 0);
  // The first 40 bytes keep the start of a real JPEG file; the 200 bytes of 0x55 after them cannot
  // be decoded as the rest of it.
  std::string damaged = Fixture("baseline.jpg").substr(0, 40) + std::string(200, '\x55');
  struct Case {
    TKDNPictureType type;
    std::string bytes;
    bool raises;
  } cases[] = {{aptJPG, damaged, false},
               {aptTIF, "II*\0garbage" + std::string(64, '\x01'), false},
               {aptPNG, Fixture("rgb.png").substr(0, 60), true},
               {aptBMP, "BM" + std::string(40, '\x7f'), true},
               {aptGIF, "GIF89a" + std::string(30, '\x03'), true},
               {aptEMF, Fixture("rgb.png"), false}};
  for (const Case &c : cases) {
    // ThrownMessage gives "no exception" when nothing is thrown, so the comparison turns its text
    // into a yes or no for the case.
    const std::string thrown = test::ThrownMessage([&] { bmp.LoadFromStream(StreamOf(c.bytes).get(), c.type); });
    EXPECT_EQ(thrown != "no exception", c.raises) << c.type << ": " << thrown;
    // One bitmap goes through all the cases, so a failed load that emptied or resized it shows
    // here.
    EXPECT_EQ(bmp.PixWidth(), w) << c.type;
    EXPECT_EQ(bmp.PixHeight(), h) << c.type;
  }
  TKDNBitmapVcl gif;
  gif.LoadFromStream(StreamOf(Fixture("transparent.gif")).get(), aptGIF);
  EXPECT_GT(gif.PixWidth(), 0);
  // The stream is read from its start whatever its position.
  auto jpeg = StreamOf(Fixture("baseline.jpg"));
  TKDNBitmapVcl fromJpeg;
  fromJpeg.LoadFromStream(jpeg.get(), aptJPG);
  EXPECT_GT(fromJpeg.PixWidth(), 0);
  TMemoryStream out;
  gif.SaveToStream(&out, aptGIF);
  EXPECT_EQ(out.Size(), 0);
  // An unknown type must write a picture too; more than 20 bytes rules out a mere file signature.
  for (TKDNPictureType t : {aptBMP, aptPNG, aptJPG, aptUnknown}) {
    TMemoryStream saved;
    gif.SaveToStream(&saved, t);
    EXPECT_GT(saved.Size(), 20) << t;
  }
}

TEST_F(VclTest, BitmapCopiesAndOffersItsRowsToTheDevice) {
  TKDNBitmapVcl bmp;
  bmp.LoadFromStream(StreamOf(Fixture("rgba.png")).get(), aptPNG);
  // The width set here is separate from the width in pixels: the copy must take over both, the
  // pixels from the file and the 30.
  bmp.SetWidth(30);
  std::unique_ptr<TKDNBitmap> same = bmp.CreateSame();
  EXPECT_EQ(same->PixWidth(), bmp.PixWidth());
  EXPECT_EQ(same->Width(), 30);
  ASSERT_TRUE(same->BeginScanlines());
  // A row takes 4 bytes per pixel, and the positive offset means that each row follows the one
  // above it in memory.
  EXPECT_EQ(same->GetScanlineOffs(), 4 * same->PixWidth());
  // Compares the second row, not the first, so that a wrong row offset would show as well.
  EXPECT_EQ(std::memcmp(same->GetScanline(1), bmp.GetScanline(1), 4 * size_t(bmp.PixWidth())), 0);
  same->EndScanlines();
  EXPECT_NE(bmp.GetHandle(), 0u);
  EXPECT_NE(bmp.GetDC(), 0u);
  bmp.SetPixSize(3, 2);
  EXPECT_EQ(bmp.PixWidth(), 3);
}

TEST_F(VclTest, TimerFiresItsEventWithItselfAsSender) {
  TKDNTimerVcl t;
  EXPECT_EQ(t.GetTimeout(), 1000);
  int fired = 0;
  t.OnTimer = [&](TObject *ASender) {
    EXPECT_EQ(ASender, &t);
    ++fired;
  };
  t.SetTimeout(50);
  t.SetTag(7);
  // The timers are moved on by hand, without real waiting. At 50 ms the event comes at 50 and at
  // 100, so the end of the span counts.
  TKDNTimerLinux::AdvanceAll(100);
  EXPECT_EQ(fired, 2);
  EXPECT_EQ(t.GetTag(), 7);
}

// A handler in OnNewPage takes the place of the platform printer's page start. The section given
// is kept in either case the handler runs, and SEP returns that same object.
TEST_F(VclTest, NewPageWithOnNewPageDoesNotStartAPrinterPage) {
  TKDNPrinterVcl printer;
  TObject section;
  int calls = 0;
  printer.OnNewPage = [&](TObject *ASender) {
    EXPECT_EQ(ASender, &printer);
    ++calls;
  };
  // Not printing: a page start on the platform printer would raise.
  printer.NewPage(&section);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(printer.SEP(), &section);
  printer.OnNewPage = nullptr;
  // Without a handler the call goes on to the platform printer, which raises because no job has
  // begun.
  EXPECT_NE(test::ThrownMessage([&] { printer.NewPage(&section); }), "no exception");
  EXPECT_EQ(printer.Count(), 0);
}

// The mirror and the scroll bar are set from both sides: a change through the mirror must reach
// the bar without the bar's own event, and a change of the bar must reach the mirror once.
TEST_F(VclTest, MirrorClampsFiresOnceAndMovesTheScrollBarWithoutACallBack) {
  TScrollBar bar(nullptr);
  bar.SetMax(100);
  int barChanges = 0;
  TKDNScrollBarVcl mirror;
  mirror.SetLinked(&bar);
  int changes = 0;
  mirror.OnChange = [&](TObject *ASender) {
    EXPECT_EQ(ASender, &mirror);
    ++changes;
  };
  // SetLinked has put the mirror's handler into bar.OnChange. The test wraps it to count the calls
  // and must pass them on, or the mirror would no longer hear the bar.
  TNotifyEvent hook = bar.OnChange;
  bar.OnChange = [&](TObject *ASender) {
    ++barChanges;
    hook(ASender);
  };
  // 150 is past the maximum, so both stop at 100. The mirror fires once and the bar's event stays
  // silent; otherwise the change would come back to the mirror.
  mirror.SetPosition(150);
  EXPECT_EQ(mirror.Position(), 100);
  EXPECT_EQ(bar.Position(), 100);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(barChanges, 0);
  // The position is already 100, so no second event comes.
  mirror.SetPosition(100);
  EXPECT_EQ(changes, 1);
  // The user moves the scroll bar: the mirror hears it once.
  bar.SetPosition(40);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(mirror.Position(), 40);
  mirror.SetSmallChange(5);
  // One small step from 40 gives 45; the large step of 30 below then gives 75.
  mirror.ClickSmall();
  EXPECT_EQ(bar.Position(), 45);
  mirror.SetLargeChange(30);
  mirror.ClickLarge();
  EXPECT_EQ(bar.Position(), 75);
  mirror.SetMax(50);
  EXPECT_EQ(bar.Max(), 50);
}

// The mirror ends with the inner block while the bar lives on, so its destruction has to undo the
// link; the bar's event would otherwise call into freed memory.
TEST_F(VclTest, AMirrorFreedBeforeItsScrollBarIsNotCalled) {
  TScrollBar bar(nullptr);
  {
    TKDNScrollBarVcl mirror;
    mirror.SetLinked(&bar);
  }
  bar.SetPosition(10);  // must not reach the freed mirror
  EXPECT_EQ(bar.Position(), 10);
}

// A control that records what reaches its virtual operations.
struct Recorder : TKDNControlEditVCL {
  using TKDNControlEditVCL::TKDNControlEditVCL;
  std::vector<std::string> Log;
  // The overrides only write to Log and do not call the base class, so a test sees what the
  // routing passes on and not what the base would do with it.
  bool DoKeyDown(Word AKey, TShiftState AShift) override {
    Log.push_back("down " + std::to_string(AKey) + (AShift.Contains(ssShift) ? "+shift" : "") +
                  (AShift.Contains(ssAlt) ? "+alt" : ""));
    return false;
  }
  void DoKeyPress(Char AChar) override { Log.push_back("press " + std::to_string(AChar)); }
  void DoTheMouseWheel(Integer AStep) override { Log.push_back("wheel " + std::to_string(AStep)); }
  void _MouseDown(TMouseButton, TShiftState, Integer AX, Integer AY) override {
    Log.push_back("mouse " + std::to_string(AX) + "," + std::to_string(AY));
  }
};

// The step is the wheel delta divided by -120 with the fraction cut off: -360 gives 3, -239 gives
// 1, and 60 gives 0. A step of 0 is still passed on, so the log has one entry each time.
TEST_F(VclTest, WheelStepsAreWholeNotchesTowardsTheUser) {
  Recorder r(nullptr);
  for (const auto &[delta, step] :
       std::vector<std::pair<Integer, Integer>>{{-120, 1}, {60, 0}, {-60, 0}, {120, -1}, {-360, 3}, {-239, 1}}) {
    r.Log.clear();
    r.WMMouseWheel(delta, {}, 0, 0);
    EXPECT_EQ(r.Log, std::vector<std::string>{"wheel " + std::to_string(step)}) << delta;
  }
}

TEST_F(VclTest, BackspaceAndDeleteComeThroughKeyDownOnly) {
  TCustomControl form(nullptr);
  Recorder r(nullptr);
  r.SetParent(&form);
  r.SetFocus();
  // Backspace arrives both as a key and as a character. Only the key may reach the control, or one
  // press would count twice; characters 8 and 127 therefore leave no entry.
  KDNUiKeyDown(VK_BACK);
  KDNUiChar(8);
  KDNUiChar(127);
  KDNUiChar(u'a');
  KDNUiSetKeyDown(VK_SHIFT, true);
  // Alt is taken from the bit in the key data, while Shift comes from the key state set in the
  // line before.
  KDNUiKeyDown('A', KF_ALTDOWN_BIT);
  KDNUiSetKeyDown(VK_SHIFT, false);
  EXPECT_EQ(r.Log, (std::vector<std::string>{"down 8", "press 97", "down 65+shift+alt"}));
  // Moves the focus off the control before it is destroyed at the end of the test.
  form.SetFocus();
}

// Tab comes last in the list of keys: in the round without WantTabs it moves the focus to the next
// control, and a key after it would no longer reach the recorder.
TEST_F(VclTest, TabLeavesOnlyWithoutWantTabsArrowsAndEscapeStay) {
  TCustomControl form(nullptr);
  Recorder r(nullptr);
  r.SetParent(&form);
  TCustomControl next(nullptr);
  next.SetParent(&form);
  for (bool wantTabs : {true, false}) {
    r.Log.clear();
    r.SetWantTabs(wantTabs);
    r.SetFocus();
    for (Word key : {VK_LEFT, VK_DOWN, VK_PRIOR, VK_ESCAPE, VK_TAB}) KDNUiKeyDown(key);
    // The codes of Left, Down, Page Up and Escape. Tab, code 9, is added only when the control
    // wants it.
    std::vector<std::string> expect{"down 37", "down 40", "down 33", "down 27"};
    if (wantTabs) expect.push_back("down 9");
    EXPECT_EQ(r.Log, expect) << wantTabs;
    EXPECT_EQ(r.Focused(), wantTabs);
    EXPECT_EQ(next.Focused(), !wantTabs);
  }
  form.SetFocus();
}

// The caret blinks every 100 ms while keys are typed and every 500 ms again 300 ms after the
// last key.
TEST_F(VclTest, BlinkIsFastWhileTypingAndSlowAgain300msAfter) {
  TCustomControl form(nullptr);
  Recorder r(nullptr);
  r.SetParent(&form);
  r.SetFocus();
  KDNUiKeyDown('A');
  EXPECT_EQ(KDNUiCaretBlinkTime(), 100);
  TKDNTimerLinux::AdvanceAll(200);
  // The second key comes 200 ms after the first. Had it not started the time again, the blink
  // would be slow 100 ms later; so it is still fast after 299 ms and slow after one more.
  KDNUiKeyDown('B');  // starts the 300 ms again
  TKDNTimerLinux::AdvanceAll(299);
  EXPECT_EQ(KDNUiCaretBlinkTime(), 100);
  TKDNTimerLinux::AdvanceAll(1);
  EXPECT_EQ(KDNUiCaretBlinkTime(), 500);
  // No timer of the control is left under this id once the blink is slow again.
  EXPECT_FALSE(KDNUiHasTimer(&r, 1001));
  // The caret follows the blink time: drawn, then off after 100 ms while typing.
  r.SetCaretPos(10, 30, 14);
  KDNUiKeyDown('C');
  EXPECT_TRUE(KDNUiCaretState().Drawn());
  // One fast blink period turns the caret off; at the slow 500 ms it would still be drawn.
  TKDNTimerLinux::AdvanceAll(100);
  EXPECT_FALSE(KDNUiCaretState().Drawn());
  TKDNTimerLinux::AdvanceAll(300);
  EXPECT_EQ(KDNUiCaretBlinkTime(), 500);
  form.SetFocus();
}

TEST_F(VclTest, CaretIsMadeOnFocusAndOnlyAgainWhenItsPlaceChanges) {
  TCustomControl form(nullptr);
  Recorder r(nullptr);
  r.SetParent(&form);
  r.SetFocus();
  EXPECT_EQ(KDNUiCaretState().Owner, &r);
  // The second argument is the lower edge and the third the height, so the top lies at 30 - 14 =
  // 16. The fraction of 10.4 is dropped in the caret's X.
  r.SetCaretPos(10.4, 30, 14);
  // A new caret gets another serial. Setting the same place again must keep this one, while a new
  // height alone must change it.
  const Integer serial = KDNUiCaretState().Serial;
  EXPECT_EQ(KDNUiCaretState().X, 10);
  EXPECT_EQ(KDNUiCaretState().Y, 16);  // its top
  EXPECT_EQ(KDNUiCaretState().Height, 14);
  EXPECT_TRUE(KDNUiCaretState().Drawn());
  r.SetCaretPos(10.4, 30, 14);
  EXPECT_EQ(KDNUiCaretState().Serial, serial);
  r.SetCaretPos(10.4, 30, 20);
  EXPECT_NE(KDNUiCaretState().Serial, serial);
  EXPECT_EQ(KDNUiCaretState().Height, 20);
  form.SetFocus();  // losing the focus destroys it
  EXPECT_EQ(KDNUiCaretState().Owner, nullptr);
}

TEST_F(VclTest, MouseInputLosesTheGuttersAndTakesTheFocus) {
  TCustomControl form(nullptr);
  form.SetBounds(0, 0, 400, 400);
  Recorder r(nullptr);
  r.SetParent(&form);
  r.SetBounds(10, 10, 300, 300);
  // The point is given in the form's coordinates. The control stands at 10,10, so it hears 50 - 10
  // = 40 and 60 - 10 = 50.
  KDNUiMouseDown(&form, mbLeft, {}, 50, 60);
  EXPECT_EQ(r.Log, std::vector<std::string>{"mouse 40,50"});
  EXPECT_TRUE(r.Focused());
  form.SetFocus();
}

TEST_F(VclTest, DeviceIsSizedOnlyOnceTheControlHasAParent) {
  TComponent owner(nullptr);
  auto *c = KDNOwned<TKDNControlVCL>(&owner);
  EXPECT_EQ(c->GDI()->Width(), 200);
  // Without a parent the new bounds leave the device at its first size of 200; the same bounds set
  // again below, with a parent, do resize it.
  c->SetBounds(0, 0, 300, 250);
  EXPECT_EQ(c->GDI()->Width(), 200);
  // The scroll bars belong to the owner.
  EXPECT_EQ(owner.ComponentCount(), 3);
  EXPECT_EQ(c->GetVertScroll()->Owner(), &owner);
  TCustomControl form(nullptr);
  c->SetParent(&form);
  c->SetBounds(0, 0, 300, 250);
  // The device covers the control less the strips taken by the two scroll bars.
  EXPECT_EQ(c->GDI()->Width(), 300 - KDNScrollBarSize);
  EXPECT_EQ(c->GDI()->Height(), 250 - KDNScrollBarSize);
  // The scroll bars stand at the right and bottom edges; the scroll area is what is left.
  EXPECT_EQ(c->GetVertScroll()->Left(), 300 - KDNScrollBarSize);
  EXPECT_EQ(c->GetVertScroll()->Height(), 250 - KDNScrollBarSize);
  EXPECT_EQ(c->GetHorizScroll()->Top(), 250 - KDNScrollBarSize);
  EXPECT_EQ(c->GetHorizScroll()->Width(), 300 - KDNScrollBarSize);
  EXPECT_EQ(c->ScrArea()->X2(), 300 - KDNScrollBarSize);
  EXPECT_EQ(c->ScrArea()->Y2(), 250 - KDNScrollBarSize);
  // Hiding the bar gives its strip back: after CalcAreas the scroll area reaches down to the full
  // 250.
  c->GetHorizScroll()->SetVisible(false);
  c->CalcAreas();
  EXPECT_EQ(c->ScrArea()->Y2(), 250);
  EXPECT_TRUE(c->WMEraseBkgnd());
}

// With no owner given, the control becomes the owner of its scroll bars, so they go when it goes.
TEST_F(VclTest, AControlWithoutAnOwnerKeepsItsScrollBars) {
  auto c = std::make_unique<TKDNControlVCL>(nullptr);
  EXPECT_EQ(c->GetVertScroll()->Owner(), c.get());
  c.reset();  // frees them too (the leak check of the sanitizer run sees it)
}

TEST_F(VclTest, NothingIsMadeAtDesignTime) {
  TComponent form(nullptr);
  // Must be set before the preview is made, because the preview's constructor decides by its
  // owner's state whether to create its parts.
  form.SetDesigning(true);
  auto *preview = KDNOwned<TKDNPreviewVcl>(&form);
  EXPECT_EQ(preview->GDI(), nullptr);
  EXPECT_EQ(preview->GetVertScroll(), nullptr);
  EXPECT_EQ(preview->ScrArea(), nullptr);
  EXPECT_EQ(preview->Caret(), nullptr);
  EXPECT_EQ(preview->VScroll(), nullptr);
  // Only the preview itself: no scroll bars were added to the owner, unlike at run time.
  EXPECT_EQ(form.ComponentCount(), 1);
  EXPECT_EQ(preview->Width(), 200);
  // Input does nothing and painting shows the logo.
  preview->WMKeyDown('A', 0);
  EXPECT_EQ(KDNUiCaretBlinkTime(), 500);
  EXPECT_FALSE(preview->WantSpecialKey(VK_TAB));
  ASSERT_NE(preview->PaintSurface(), nullptr);
}

TEST(QuorvelRegVcl, RegistersFiveComponentsInOrderOnThePage) {
  // The list of registered components is global, so it is emptied before the test and again after
  // it; entries left over would break the comparison.
  KDNClearRegisteredComponents();
  Register();
  std::vector<std::string> got;
  for (const TKDNRegisteredComponent &c : KDNRegisteredComponents()) {
    EXPECT_EQ(c.Page, u"KDN");
    // Copies each 16-bit character into one byte, which keeps the text because the class names are
    // plain ASCII.
    got.push_back(std::string(c.ClassName.begin(), c.ClassName.end()));
  }
  EXPECT_EQ(got, (std::vector<std::string>{"TKDNReportVcl", "TKDNPreviewVcl", "TKDNPrintVcl", "TQuorvelVcl",
                                           "TKDNWritePDF"}));
  KDNClearRegisteredComponents();
}

// Each palette picture is a BMP of 24 x 24 pixels at 24 bits per pixel.
TEST(QuorvelRegVcl, PalettePicturesAreSmallBitmaps) {
  for (StringView name :
       {u"TKDNREPORTVCL", u"TKDNPREVIEWVCL", u"TKDNPRINTVCL", u"TQUORVELVCL", u"TKDNWRITEPDF", u"TKDNWRITER"}) {
    const TBytes bmp = KDNPaletteBitmap(name);
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    // BMP numbers have their low byte first, so a width or height of 24 stands whole in its first
    // byte.
    EXPECT_EQ(bmp[18], 24);  // width
    EXPECT_EQ(bmp[22], 24);  // height
    EXPECT_EQ(bmp[28], 24);  // bits per pixel
    // The headers take 14 + 40 = 54 bytes. A row of 24 pixels at 3 bytes is 72 bytes, already a
    // multiple of four, so no padding is added: 54 + 24 * 72 = 1782.
    EXPECT_EQ(bmp.size(), 54u + 24 * 72);
  }
  // Names are matched with their case: the same name in mixed case finds no picture and gives an
  // empty result, not an exception.
  EXPECT_TRUE(KDNPaletteBitmap(u"TKDNPreviewVcl").empty());
}

}  // namespace
}  // namespace kdn
