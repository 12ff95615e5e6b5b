/*
 * Checks the memory, file, string and byte streams and the code page conversions by comparing
 * positions, sizes and raw bytes with literals. In a stream, reading, writing and seeking share
 * one position, so the tests move it back before they read what they wrote. The file tests work
 * inside a TempDir, apart from the one that writes to a system device. The code page tests run
 * tables through AnsiToString and StringToAnsi; the test that changes the system code page resets
 * it at its end, because other tests here expect 1252.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "rtl/CodePages.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

using namespace kdn;
namespace fs = std::filesystem;

namespace {

// A fresh folder per test, removed afterwards.
class TempDir {
 public:
  TempDir() { FPath = kdn::test::FreshTestFolder("quorvel-rtl-"); }
  // Declare the folder before the streams that use it: locals are destroyed in reverse order, so
  // the files are closed before the folder goes.
  ~TempDir() { fs::remove_all(FPath); }
  // An empty name gives the folder's own path with a trailing separator, which one test uses to
  // try opening a folder.
  std::string File(const std::string &name) const { return (FPath / name).string(); }

 private:
  fs::path FPath;
};

// Takes the whole buffer whatever the position is, and passes the length explicitly so that zero
// bytes survive.
std::string Content(TMemoryStream &s) {
  return std::string(reinterpret_cast<const char *>(s.Memory()), s.Size());
}

}  // namespace

TEST(MemoryStream, SeekFromEachOriginAndPastTheEnd) {
  TMemoryStream s;
  s.WriteBuffer("abcdef", 6);
  // The rows depend on their order, since each seek starts where the last one ended: 2, then
  // 2+1=3, then 6-2=4, 6, 6+4=10, and finally 10-100, which stops at 0.
  struct Case {
    Int64 offset;
    TSeekOrigin origin;
    Int64 expected;
  } cases[] = {
      {2, soFromBeginning, 2}, {1, soFromCurrent, 3}, {-2, soFromEnd, 4},
      {0, soFromEnd, 6},       {4, soFromEnd, 10},    {-100, soFromCurrent, 0},  // never before the start
  };
  for (const auto &c : cases) EXPECT_EQ(s.Seek(c.offset, c.origin), c.expected) << c.offset << " " << int(c.origin);
  EXPECT_EQ(s.Size(), 6);  // seeking alone does not grow the stream
  // Offsets 6 and 7 become the gap and Z lands at 8, so the result has 9 bytes.
  s.Seek(8, soBeginning);
  s.WriteBuffer("Z", 1);  // writing past the end fills the gap with zeros
  EXPECT_EQ(Content(s), std::string("abcdef\0\0Z", 9));
  char c = 0;
  EXPECT_EQ(s.Read(&c, 1), 0);  // at the end
}

TEST(MemoryStream, WritingItsOwnBytesCopiesThemFirst) {
  // Appending the stream to itself makes it grow, which moves the very bytes being written.
  TMemoryStream s;
  s.WriteBuffer("abcdef", 6);
  // Every write leaves the position at the end, so each pass doubles the stream: after 12 passes
  // it holds 6 * 4096 = 24576 bytes.
  for (int i = 0; i < 12; ++i) s.WriteBuffer(s.Memory(), s.Size());
  ASSERT_EQ(s.Size(), 6 << 12);
  std::string expected;
  for (int i = 0; i < (1 << 12); ++i) expected += "abcdef";
  EXPECT_EQ(Content(s), expected);
  // Overlapping its own bytes inside the stream and across its end.
  TMemoryStream t;
  t.WriteBuffer("abcdef", 6);
  // Source and target overlap here: "abcd" goes to offsets 1 to 4. A plain forward byte copy would
  // read bytes it had just overwritten and give "aaaaaf".
  t.SetPosition(1);
  t.WriteBuffer(t.Memory(), 4);
  EXPECT_EQ(Content(t), "aabcdf");
  // The six bytes start at offset 4 and end at 10, so this write both overlaps its source and
  // grows the stream.
  t.SetPosition(4);
  t.WriteBuffer(t.Memory(), 6);
  EXPECT_EQ(Content(t), "aabcaabcdf");
}

TEST(MemoryStream, SetSizeTruncatesAndKeepsThePositionInside) {
  TMemoryStream s;
  s.WriteBuffer("0123456789", 10);
  // The position was 10 after the write; cutting the size to 4 must pull it back to 4.
  s.SetSize(4);
  EXPECT_EQ(s.Position(), 4);
  EXPECT_EQ(Content(s), "0123");
  // Growing again must give zeros, not the old "45" that stood there before the cut.
  s.SetSize(6);
  EXPECT_EQ(Content(s), std::string("0123\0\0", 6));
  s.Clear();
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.Position(), 0);
}

TEST(MemoryStream, ReadBufferRaisesOnShortRead) {
  TMemoryStream s;
  s.WriteBuffer("abc", 3);
  s.SetPosition(1);
  char buf[4];
  EXPECT_EQ(s.Read(buf, 4), 2);  // Read returns what there is
  s.SetPosition(1);
  try {
    s.ReadBuffer(buf, 4);
    FAIL() << "no exception";
  } catch (const EReadError &e) {
    EXPECT_EQ(e.Message(), u"Stream read error");
  }
  TBytes bytes(2);
  s.SetPosition(0);
  // Index 1 plus count 2 needs three elements, but the array has two. The failed call must leave
  // the position at 0, as the next read still gets 'a'.
  EXPECT_THROW(s.Read(bytes, 1, 2), EReadError);  // outside the array
  EXPECT_EQ(s.Read(bytes, 1, 1), 1);
  EXPECT_EQ(bytes[1], 'a');
}

TEST(MemoryStream, CopyFromWholeOrPart) {
  TMemoryStream src;
  src.WriteBuffer("hello world", 11);
  src.SetPosition(6);
  TMemoryStream dst;
  EXPECT_EQ(dst.CopyFrom(src, 3), 3);  // from the source's position
  EXPECT_EQ(Content(dst), "wor");
  // The source stands at 9 after the previous copy, so getting 11 bytes shows that it is rewound.
  // They are appended at the target's position, 3.
  EXPECT_EQ(dst.CopyFrom(&src, 0), 11);  // 0: the whole source from its start
  EXPECT_EQ(Content(dst), "worhello world");
  // Only "ld" is left from here, fewer than the 5 bytes asked for, and an explicit count must be
  // met in full.
  src.SetPosition(9);
  EXPECT_THROW(dst.CopyFrom(src, 5), EReadError);
}

TEST(MemoryStream, CopyFromALargeStreamCrossesBufferBoundaries) {
  TMemoryStream src;
  TBytes data(200003);
  // The i / 251 term shifts the pattern as it goes, so it does not simply repeat every 256 bytes
  // and a block copied to the wrong place shows up.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 251);
  src.WriteBuffer(data);
  TMemoryStream dst;
  dst.CopyFrom(src, 0);
  ASSERT_EQ(dst.Size(), static_cast<Int64>(data.size()));
  EXPECT_TRUE(std::equal(data.begin(), data.end(), dst.Memory()));
}

TEST(FileStream, WritesReadsAndReopens) {
  TempDir dir;
  std::string name = dir.File("a.bin");
  {
    TFileStream f(name, fmCreate | fmShareExclusive);
    f.WriteBuffer("abcdef", 6);
    EXPECT_EQ(f.Size(), 6);
    // Offset 4 is where "ef" starts, so XY replaces it and the size stays 6.
    EXPECT_EQ(f.Seek(-2, soFromEnd), 4);
    f.WriteBuffer("XY", 2);
  }
  {
    TFileStream f(UTF8ToString(name), fmOpenReadWrite | fmShareDenyNone);
    // Share modes are accepted and ignored: a second reader opens the same file.
    TFileStream g(name, fmOpenRead | fmShareDenyWrite);
    char buf[8] = {};
    g.ReadBuffer(buf, 6);
    EXPECT_EQ(std::string(buf, 6), "abcdXY");
    // The cut is made through f but must also be seen through g, so Size has to follow the file
    // itself.
    f.SetSize(3);
    EXPECT_EQ(f.Size(), 3);
    EXPECT_EQ(g.Size(), 3);
    EXPECT_EQ(f.FileName(), UTF8ToString(name));
  }
  TMemoryStream m;
  m.LoadFromFile(name);
  EXPECT_EQ(Content(m), "abc");
  m.SaveToFile(dir.File("b.bin"));
  EXPECT_EQ(fs::file_size(dir.File("b.bin")), 3u);
}

TEST(FileStream, PositionsBeyondFourGigabytes) {
  TempDir dir;
  TFileStream f(dir.File("big.bin"), fmCreate);
  // This is 4294967301; an offset cut to 32 bits would land at 5 instead.
  const Int64 far = (Int64(1) << 32) + 5;
  EXPECT_EQ(f.Seek(far, soFromBeginning), far);
  f.WriteBuffer("!", 1);  // the file stays sparse
  EXPECT_EQ(f.Size(), far + 1);
  EXPECT_EQ(f.Seek(-1, soFromCurrent), far);
  char c = 0;
  f.ReadBuffer(&c, 1);
  EXPECT_EQ(c, '!');
}

TEST(FileStream, MissingOrUncreatableFileRaisesWithItsName) {
  TempDir dir;
  std::string missing = dir.File("missing.docx");
  try {
    TFileStream f(missing, fmOpenRead | fmShareDenyWrite);
    FAIL() << "opened a missing file";
  } catch (const EFOpenError &e) {
    EXPECT_EQ(e.Message(), UTF8ToString("Cannot open file \"" + missing + "\". No such file or directory"));
  }
  // The parent folders do not exist. A failed create has its own exception type, distinct from a
  // failed open.
  EXPECT_THROW(TFileStream(dir.File("no/such/dir.bin"), fmCreate), EFCreateError);
  EXPECT_THROW(TFileStream(dir.File(""), fmOpenRead), EFOpenError);  // a folder is not a file
  TMemoryStream m;
  EXPECT_THROW(m.LoadFromFile(missing), EStreamError);
}

// A write the system refuses (here a device that is always full) names the file and the reason.
TEST(FileStream, AFailedWriteSaysWhy) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  // Opened without fmCreate because the device already exists; the error is expected from the
  // write itself, not from the opening.
  TFileStream f("/dev/full", fmOpenWrite);
  const char bytes[16] = {};
  try {
    f.WriteBuffer(bytes, sizeof bytes);
    FAIL() << "a write to a full device passed";
  } catch (const EWriteError &e) {
    EXPECT_EQ(e.Message(), u"Cannot write to file \"/dev/full\". No space left on device");
  }
}

TEST(StringStream, EncodesInItsCodePage) {
  const String text = u"caf\u00e9 \u20ac";
  TStringStream ansi(text);  // the system ANSI code page, 1252
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(ansi.Memory()), ansi.Size()), "caf\xE9 \x80");
  EXPECT_EQ(ansi.DataString(), text);
  TStringStream utf8(text, CP_UTF8);
  EXPECT_EQ(utf8.Size(), 9);
  EXPECT_EQ(utf8.DataString(), text);
  utf8.SetPosition(0);
  EXPECT_EQ(utf8.ReadString(5), u"caf\u00e9");
  // Without this seek the "!" would overwrite the space at offset 5.
  utf8.Seek(0, soEnd);
  utf8.WriteString(u"!");
  EXPECT_EQ(utf8.DataString(), text + u"!");
  TStringStream raw(RawByteString("A\x80"));
  EXPECT_EQ(raw.DataString(), u"A\u20ac");
}

TEST(BytesStream, ExposesItsBytes) {
  TBytesStream s(TBytes{1, 2, 3});
  EXPECT_EQ(s.Position(), 0);
  // The stream starts at 0 although it already holds data, so appending needs this seek; otherwise
  // the first byte would be replaced.
  s.Seek(0, soEnd);
  s.WriteBuffer("\x04", 1);
  EXPECT_EQ(s.Bytes(), (TBytes{1, 2, 3, 4}));
}

TEST(CodePages, DecodeBytes) {
  // Symbol bytes map to 0xF000 plus the byte, so 0x41 becomes U+F041. The 932 literal is split
  // because a hex escape would take the following "a" as another digit, and the UTF-16 row gives
  // its length because it contains a zero byte.
  struct Case {
    Cardinal cp;
    std::string bytes;
    String text;
  } cases[] = {
      {1252, "\x80\x81\x9F\xA0\xFF", u"\u20ac\u0081\u0178\u00a0\u00ff"},
      {CP_SYMBOL, "\x20\x41\xFF", u"\uf020\uf041\uf0ff"},
      {CP_LATIN1, "\x80\xE9", u"\u0080\u00e9"},
      {1251, "\xC0\xFF", u"\u0410\u044f"},
      {1250, "\x8A\xB9", u"\u0160\u0105"},
      {932,
       "\x82\xA0"
       "a",
       u"\u3042a"},
      {936, "\xC4\xE3", u"\u4f60"},
      {932, "a\x82", u"a\ufffd"},  // a lead byte without its trail byte
      {CP_UTF8, "\xE2\x82\xAC", u"\u20ac"},
      {CP_UTF16LE, std::string("A\0\xAC\x20", 4), u"A\u20ac"},
  };
  for (const auto &c : cases) EXPECT_EQ(AnsiToString(c.bytes, c.cp), c.text) << c.cp;
}

TEST(CodePages, EncodeTextReplacesWhatTheCodePageLacks) {
  // A character the page lacks becomes "?" and makes the row lossy. The emoji gives two marks in
  // 1252 but one in 932, where the pair is replaced as a unit. Symbol accepts both U+F041 and
  // plain "A" for byte 0x41.
  struct Case {
    Cardinal cp;
    String text;
    std::string bytes;
    bool lossless;
  } cases[] = {
      {1252, u"\u20ac\u0178\u00e9", "\x80\x9F\xE9", true},
      {1252, u"a\u4e00b", "a?b", false},
      {1252, u"\U0001F600", "??", false},  // each half of a surrogate pair
      {CP_SYMBOL, u"\uf041A", "AA", true},
      {1251, u"\u0410\u00e9", "\xC0?", false},
      {932, u"\u3042\U0001F600", "\x82\xA0?", false},
      {CP_UTF8, u"\u20ac", "\xE2\x82\xAC", true},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(StringToAnsi(c.text, c.cp), c.bytes) << c.cp;
    EXPECT_EQ(CanEncode(c.text, c.cp), c.lossless) << c.cp;
  }
}

TEST(CodePages, SystemCodePageIsConfigurable) {
  EXPECT_EQ(SystemCodePage(), 1252u);
  SetSystemCodePage(1251);
  EXPECT_EQ(AnsiToString("\xC0"), u"\u0410");
  EXPECT_EQ(CharsetToCodePage(1), 1251u);  // DEFAULT_CHARSET follows the system code page
  // Zero brings back the default. The checks before it are EXPECT, not ASSERT, so a failure there
  // still reaches this reset.
  SetSystemCodePage(0);
  EXPECT_EQ(SystemCodePage(), 1252u);
  EXPECT_EQ(AnsiCharToChar(0x80), u'\u20ac');
  EXPECT_TRUE(IsCodePageSupported(950));
  EXPECT_FALSE(IsCodePageSupported(1));
}

TEST(CodePages, CharsetsOfFonts) {
  // The last row, 99, shows that a charset without an entry of its own gives 1252.
  std::pair<int, Cardinal> cases[] = {{0, 1252},  {2, CP_SYMBOL}, {77, 10000}, {128, 932},  {134, 936},
                                      {136, 950}, {161, 1253},    {177, 1255}, {204, 1251}, {238, 1250},
                                      {222, 874}, {255, 437},     {99, 1252}};
  for (auto [charset, cp] : cases) EXPECT_EQ(CharsetToCodePage(charset), cp) << charset;
  EXPECT_EQ(AnsiToString("\x8A", CharsetToCodePage(77)), u"\u00e4");  // Mac Roman
}
