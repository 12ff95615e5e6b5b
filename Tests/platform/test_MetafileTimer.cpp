/*
 * Builds tiny metafiles byte by byte and checks what a metafile object reads from them, then
 * drives timers by hand, without waiting on a clock. The byte writers feed two header builders,
 * whose results are loaded whole, damaged on purpose, or read from the middle of a stream. Frame
 * sizes are expected in points, 72 to the inch. The timer tests pass elapsed milliseconds to one
 * timer or to all at once, and free timers from inside handlers.
 */
#include <gtest/gtest.h>

#include "gdi/KDNMetafileLinux.h"
#include "rtl/Streams.h"
#include "system/KDNTimerLinux.h"

using namespace kdn;

namespace {

// Stores the value lowest byte first, whatever the host's byte order: 0x9AC6CDD7 becomes D7 CD C6
// 9A. The array grows when needed but never shrinks, so a finished header can be patched in place.
void Put32(TBytes &b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
void Put16(TBytes &b, size_t at, uint16_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

// An EMF header record with the frame (hundredths of a millimetre) and nothing after it.
TBytes Emf(int32_t l, int32_t t, int32_t r, int32_t bottom) {
  TBytes b(108, 0);
  Put32(b, 0, 1);    // header record
  Put32(b, 4, 108);  // its size
  Put32(b, 24, uint32_t(l));
  Put32(b, 28, uint32_t(t));
  Put32(b, 32, uint32_t(r));
  Put32(b, 36, uint32_t(bottom));
  Put32(b, 40, 0x464D4520);
  Put32(b, 48, 108);
  return b;
}

// A standard WMF header, optionally behind a placeable header with a box and units per inch.
TBytes Wmf(bool placeable, int16_t r = 0, int16_t bottom = 0, uint16_t inch = 0) {
  TBytes b;
  size_t at = 0;
  if (placeable) {
    Put32(b, 0, 0x9AC6CDD7);
    Put16(b, 10, uint16_t(r));
    Put16(b, 12, uint16_t(bottom));
    Put16(b, 14, inch);
    // Writing this zero brings the placeable header to its full 22 bytes, where the standard
    // header then starts.
    Put16(b, 20, 0);
    at = 22;
  }
  Put16(b, at, 1);
  Put16(b, at + 2, 9);
  Put16(b, at + 4, 0x0300);
  Put32(b, at + 6, 9);
  // Extends the standard header to 18 bytes, the 9 words it declares at offset 2.
  Put16(b, at + 16, 0);
  return b;
}

}  // namespace

// An EMF frame of 2540 hundredths of a millimetre is one inch, so 72 points; the offset frame
// gives 3540 - 1000 = 2540 across and 2270 - 1000 = 1270 down, so 72 x 36. A placeable box divides
// by its units: 720 / 1440 * 72 = 36. One empty side, or zero units, makes both sizes 0.
TEST(MetafileLinux, ReadsTheFrameSizeFromEitherHeader) {
  struct Case {
    const char *What;
    TBytes Bytes;
    bool Enhanced;
    double W, H;
  } cases[] = {
      {"EMF 1 x 2 inches", Emf(0, 0, 2540, 5080), true, 72, 144},
      {"EMF with an offset frame", Emf(1000, 1000, 3540, 2270), true, 72, 36},
      {"EMF with an empty frame", Emf(500, 500, 500, 900), true, 0, 0},
      {"placeable WMF, 1440 units per inch", Wmf(true, 1440, 720, 1440), false, 72, 36},
      {"placeable WMF without units", Wmf(true, 1440, 720, 0), false, 0, 0},
      {"plain WMF", Wmf(false), false, 0, 0},
  };
  for (const auto &c : cases) {
    TKDNMetafileLinux m;
    m.LoadFromBytes(c.Bytes);
    EXPECT_EQ(m.Enhanced(), c.Enhanced) << c.What;
    EXPECT_DOUBLE_EQ(m.FrameWidth(), c.W) << c.What;
    EXPECT_DOUBLE_EQ(m.FrameHeight(), c.H) << c.What;
    EXPECT_EQ(m.Data(), c.Bytes) << c.What;
    EXPECT_NE(m.Handle(), 0u);
  }
}

TEST(MetafileLinux, RefusesOtherBytesAndKeepsWhatItHad) {
  TBytes badSignature = Emf(0, 0, 2540, 2540);
  badSignature[40] = 'X';
  TBytes hugeHeader = Emf(0, 0, 2540, 2540);
  Put32(hugeHeader, 4, 1u << 30);
  TBytes cut = Emf(0, 0, 1, 1);
  // Ends just before the signature at offset 40, while the record type still marks it as EMF.
  cut.resize(40);
  TBytes placeableAlone = Wmf(true, 10, 10, 10);
  placeableAlone.resize(22);
  struct Case {
    TBytes Bytes;
    const char *Message;
  } cases[] = {
      {{}, "Invalid metafile: neither EMF nor WMF"},
      {{'B', 'M', 0, 0}, "Invalid metafile: neither EMF nor WMF"},
      {cut, "Invalid metafile: the EMF header is cut short"},
      {badSignature, "Invalid metafile: no EMF signature"},
      {hugeHeader, "Invalid metafile: bad EMF header size"},
      {placeableAlone, "Invalid metafile: no WMF header after the placeable header"},
  };
  TKDNMetafileLinux m;
  EXPECT_EQ(m.Handle(), 0u);
  // This one-inch picture must survive each refused load below, hence the width of 72 after every
  // case.
  m.LoadFromBytes(Emf(0, 0, 2540, 2540));
  for (const auto &c : cases) {
    try {
      m.LoadFromBytes(c.Bytes);
      ADD_FAILURE() << c.Message;
    } catch (const Exception &e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
    EXPECT_DOUBLE_EQ(m.FrameWidth(), 72);
  }
}

TEST(MetafileLinux, LoadsFromTheStreamPosition) {
  TBytes emf = Emf(0, 0, 2540, 2540);
  TMemoryStream s;
  s.WriteBuffer("junk", 4);
  s.WriteBuffer(emf);
  // Writing left the position at the end; loading must start here, not at the junk.
  s.SetPosition(4);
  TKDNMetafileLinux m;
  m.LoadFromStream(&s);
  EXPECT_EQ(m.Data(), emf);
}

TEST(TimerLinux, FiresOnceForEveryElapsedInterval) {
  TKDNTimerLinux t;
  EXPECT_EQ(t.Timeout(), 1000);
  t.SetTag(7);
  std::vector<Integer> fired;
  t.OnTimer = [&](TObject *sender) { fired.push_back(static_cast<TKDNTimer *>(sender)->Tag()); };
  struct Step {
    Integer Advance;
    size_t Fired;
    Integer Elapsed;
  } steps[] = {{999, 0, 999}, {1, 1, 0}, {2500, 3, 500}, {0, 3, 500}, {-5, 3, 500}, {499, 3, 999}};
  for (const auto &s : steps) {
    t.Advance(s.Advance);
    EXPECT_EQ(fired.size(), s.Fired) << s.Advance;
    EXPECT_EQ(t.Elapsed(), s.Elapsed) << s.Advance;
  }
  EXPECT_EQ(fired.front(), 7);
  // A new interval starts from nothing; no interval stops the timer.
  t.SetTimeout(100);
  // With the earlier 999 carried over, these 99 would fire.
  t.Advance(99);
  EXPECT_EQ(fired.size(), 3u);
  t.SetTimeout(0);
  t.Advance(100000);
  EXPECT_EQ(fired.size(), 3u);
}

TEST(TimerLinux, HandlersMayFreeTimers) {
  auto self = std::make_unique<TKDNTimerLinux>();
  int count = 0;
  self->OnTimer = [&](TObject *) {
    ++count;
    self.reset();  // frees the timer from its own handler
  };
  // Five intervals are due, but the first call frees the timer, so Advance must stop without
  // touching it again.
  self->Advance(5000);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(self, nullptr);

  // AdvanceAll: the first timer frees the second before its turn; a timer made meanwhile waits.
  auto a = std::make_unique<TKDNTimerLinux>();
  auto b = std::make_unique<TKDNTimerLinux>();
  std::unique_ptr<TKDNTimerLinux> c;
  int fromB = 0, fromC = 0;
  a->OnTimer = [&](TObject *) {
    // On the second pass this keeps the existing timer, which would otherwise be replaced before
    // it could fire.
    if (c) return;
    b.reset();
    c = std::make_unique<TKDNTimerLinux>();
    c->OnTimer = [&](TObject *) { ++fromC; };
  };
  b->OnTimer = [&](TObject *) { ++fromB; };
  TKDNTimerLinux::AdvanceAll(1000);
  EXPECT_EQ(fromB, 0);
  EXPECT_EQ(fromC, 0);
  TKDNTimerLinux::AdvanceAll(1000);
  EXPECT_EQ(fromC, 1);
}
