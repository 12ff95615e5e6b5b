/*
 * Checks the parts of the framework that work without a platform behind them: how a bitmap scales
 * its point size, what a new clipboard object starts with, how class references compare and how an
 * unknown class is reported. The bitmap and clipboard bases are reached through stubs that fill in
 * the platform operations with empty answers. The last test expects the process-wide hooks to be
 * null.
 */
#include <gtest/gtest.h>

#include "foundation/KDNFramework.h"
#include "rtl/Exception.h"

using namespace kdn;

namespace {

// The least bitmap: a pixel size and nothing else, to exercise the base class's own operations.
class StubBitmap : public TKDNBitmap {
 public:
  StubBitmap(Integer w, Integer h) : W(w), H(h) {}
  uintptr_t GetHandle() override { return 0; }
  uintptr_t GetDC() override { return 0; }
  void *GetScanline(Integer) override { return nullptr; }
  Integer GetPixHeight() const override { return H; }
  Integer GetPixWidth() const override { return W; }
  void SetPixSize(Integer w, Integer h) override {
    W = w;
    H = h;
  }
  void LoadFromStream(TStream *, TKDNPictureType) override {}
  void SaveToStream(TStream *, TKDNPictureType) override {}
  void Assign(TKDNBitmap *) override {}
  // Returns a new stub with the same pixel size, owned by the caller. The point size is not
  // carried over.
  std::unique_ptr<TKDNBitmap> CreateSame() override { return std::make_unique<StubBitmap>(W, H); }
  bool BeginScanlines() override { return false; }
  Integer GetScanlineOffs() const override { return 0; }
  void EndScanlines() override {}
  Integer W, H;
};

// Answers every request with nothing, so that a clipboard object can be created and the starting
// values of its base class read.
class StubClipboard : public TKDNClipboard {
 public:
  String GetAsText() override { return {}; }
  void SetAsText(const String &) override {}
  std::unique_ptr<TStream> GetAsStreamBMP() override { return nullptr; }
  void SetAsStreamBMP(TStream *) override {}
  std::unique_ptr<TStream> GetAsStreamRTF() override { return nullptr; }
  void SetAsStreamRTF(TStream *) override {}
  std::unique_ptr<TStream> GetAsStreamWMF() override { return nullptr; }
  void SetAsStreamWMF(TStream *) override {}
  String GetAsHTML() override { return {}; }
  void SetAsHTML(const String &) override {}
  std::unique_ptr<TStream> GetAsStreamHTML() override { return nullptr; }
  void SetAsStreamHTML(TStream *) override {}
  std::unique_ptr<TStream> GetAsStreamText() override { return nullptr; }
  void SetAsStreamText(TStream *) override {}
  bool HasFormat(Integer) override { return false; }
  Integer HasFormat(const String &) override { return -1; }
  TKDNHasClipboardFormat Formats() override { return {}; }
  bool IsInternal() override { return false; }
  void OpenRead() override {}
  void OpenWrite() override {}
  void Close() override {}
};

// A class made up for the unknown class test. Its KDNClassName is the text expected at the end of
// the raised message.
struct TKDNSomethingElse {
  static constexpr StringView KDNClassName = u"TKDNSomethingElse";
};

}  // namespace

TEST(KDNFramework, ScaleTakesTheAspectRatioFromThePixels) {
  // In the first row the missing size counts as 72 wide, so the width is 72 * 0.5 = 36 and the
  // height 36 * 100 / 200 = 18. In the third the width is 50 * 2 = 100 and the height 100 * 300 /
  // 100 = 300, so the 80 has no effect. The last has no usable ratio, so both sides are
  // multiplied: 20 * 3 = 60 and 10 * 3 = 30.
  struct Case {
    Integer PixW, PixH;
    double W, H, Scale, WantW, WantH;
  } cases[] = {
      {200, 100, 0, 0, 0.5, 36, 18},      // no point size: counts as 72 x 72
      {200, 100, 100, 0, 1.0, 72, 36},    // one side missing is as good as none
      {100, 300, 50, 80, 2.0, 100, 300},  // a point size: only the width is kept
      {0, 0, 0, 0, 0.5, 36, 36},          // no pixels: no division by zero
      {0, 50, 20, 10, 3.0, 60, 30},       // no pixel width: the height scales along
  };
  for (const auto &c : cases) {
    StubBitmap b(c.PixW, c.PixH);
    b.SetWidth(c.W);
    b.SetHeight(c.H);
    b.Scale(c.Scale);
    EXPECT_DOUBLE_EQ(b.Width(), c.WantW) << c.PixW << "x" << c.PixH;
    EXPECT_DOUBLE_EQ(b.Height(), c.WantH) << c.PixW << "x" << c.PixH;
  }
}

TEST(KDNFramework, NewClipboardAllowsTheFiveFormatsAndHasReadNoMark) {
  StubClipboard c;
  // The two marks start with different values, so they do not match on a new object.
  EXPECT_EQ(c.ReadId(), -1);
  EXPECT_EQ(c.WriteId(), 0);
  const TKDNClipboardFormats five{acfRTF, acfHTML, acfText, acfBitmap, acfMetafile};
  EXPECT_EQ(c.OkCopyFormats(), five);
  EXPECT_EQ(c.OkPasteFormats(), five);
  EXPECT_FALSE(c.OkCopyFormats().Contains(acfAnsiText));
  EXPECT_FALSE(c.OkPasteFormats().Contains(acfNone));
}

TEST(KDNFramework, UnknownClassesAreNamedInTheFactorysMessage) {
  try {
    KDNRaiseUnknownClass(KDNClassOf<TKDNSomethingElse>());
    // Reached only if the call above returns, and it must always raise.
    FAIL();
  } catch (const Exception &e) {
    EXPECT_EQ(e.Message(), u"Don't know how to create class TKDNSomethingElse");
  }
  // A class reference is compared by its name, so one built by hand from the text equals the one
  // taken from the type.
  EXPECT_EQ(KDNClassOf<TKDNBitmap>(), TKDNClassRef{u"TKDNBitmap"});
  EXPECT_FALSE(KDNClassOf<TKDNBitmap>() == KDNClassOf<TKDNTimer>());
}

TEST(KDNFramework, NothingIsInstalledBeforeTheStartUp) {
  // This binary links only the foundation: no start-up has run, so every hook is still empty and
  // a caller that tests them calls nothing.
  EXPECT_EQ(G_KDNClassFactory, nullptr);
  // These hooks belong to the whole process. A test added to this binary that installs one has to
  // set it back to null, or the result here would depend on the order of the tests.
  EXPECT_EQ(G_KDNPrinter, nullptr);
  EXPECT_EQ(G_KDNClipboard, nullptr);
  EXPECT_EQ(KDNGetAvailableFonts, nullptr);
  EXPECT_EQ(KDNOpenURL, nullptr);
  EXPECT_EQ(KDNPathToUrl, nullptr);
  EXPECT_EQ(KDNDecodeURL, nullptr);
  EXPECT_EQ(KDNScreenPPIX, nullptr);
  EXPECT_EQ(KDNScreenPPIY, nullptr);
  EXPECT_EQ(KDNPrinterPaperSize, nullptr);
}
