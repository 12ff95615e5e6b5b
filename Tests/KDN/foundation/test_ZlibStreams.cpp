/*
 * Checks compression and inflation through streams, the CRC-32 routine and the one-shot buffer
 * calls, in two formats: zlib with its header and checksum, and the raw deflate data of zip
 * entries. Pattern makes repeatable bytes, Compress packs them in writes of a chosen size and
 * InflateAll reads them back, so a round trip can be compared with its input. A compressing stream
 * has to be finished before its output is complete. An inflating stream in zip mode is told how
 * many packed bytes it may take, and it returns input it did not use when it is destroyed.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "foundation/KDNZlibPas5.h"

using namespace kdn;

namespace {

// The same seed gives the same bytes on every run, so a failure can be repeated. Even blocks of
// 4,096 bytes hold the letters a to p and odd ones hold arbitrary bytes, which means that data of
// up to 4,096 bytes are all letters.
TBytes Pattern(size_t n, unsigned seed = 7) {
  TBytes b(n);
  uint32_t x = seed;
  for (size_t i = 0; i < n; ++i) {
    // Unsigned arithmetic wraps around here by design. The bytes are taken from the top bits
    // because the low bits of such a generator repeat after short periods.
    x = x * 1103515245u + 12345u;
    // Half text-like, half noise, so deflate has both kinds of work.
    b[i] = (i / 4096) % 2 ? static_cast<uint8_t>(x >> 24) : static_cast<uint8_t>('a' + (x >> 28));
  }
  return b;
}

// Takes the whole memory block whatever the current position is, so no rewind is needed.
TBytes Content(TMemoryStream &m) {
  return TBytes(m.Memory(), m.Memory() + m.Size());
}

std::string Hex(const TBytes &b) {
  static const char *d = "0123456789abcdef";
  std::string s;
  for (uint8_t c : b) {
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

// The chunk size sets how the input is cut into Write calls, the last one being shortened to what
// is left. Empty data lead to no Write at all.
TBytes Compress(const TBytes &data, bool zip, int64_t chunk, TCompressionLevel level = clDefault) {
  TMemoryStream out;
  TCompressionStream c(level, &out, zip);
  for (size_t i = 0; i < data.size(); i += static_cast<size_t>(chunk))
    c.Write(data.data() + i, std::min<int64_t>(chunk, static_cast<int64_t>(data.size() - i)));
  // Without this call, bytes still held in the buffer and in deflate would be missing from the
  // copy made next.
  c.Finish();
  return Content(out);
}

TBytes InflateAll(TDecompressionStream &d, int64_t chunk = 1000) {
  TBytes all, buf(static_cast<size_t>(chunk));
  for (;;) {
    int64_t n = d.Read(buf.data(), chunk);
    // A short read is not the end. Only 0 or less stops the loop, so the stream may return fewer
    // bytes than asked for.
    if (n <= 0) break;
    all.insert(all.end(), buf.begin(), buf.begin() + n);
  }
  return all;
}

// E has to be named by the caller, as it can't be deduced. An exception of another type is not
// caught here and fails the test in the framework.
template <typename E>
void ExpectRaises(const std::function<void()> &f, const std::string &message) {
  try {
    f();
    ADD_FAILURE() << "no exception, expected " << message;
  } catch (const E &e) {
    EXPECT_EQ(std::string(e.what()), message);
  }
}

}  // namespace

// 789c is the zlib header, 0300 an empty final block and 00000001 the Adler-32 checksum of no
// data. Zip mode writes the block alone.
TEST(ZlibStreams, EmptyInputGivesTheEncodingOfNothing) {
  struct Case {
    bool zip;
    const char *hex;
  } cases[] = {{false, "789c030000000001"}, {true, "0300"}};
  for (const Case &c : cases) {
    TMemoryStream out;
    TCompressionStream z(clDefault, &out, c.zip);
    z.Finish();
    EXPECT_EQ(Hex(Content(out)), c.hex) << c.zip;
    EXPECT_EQ(z.CRC32Val(), 0u);
    // With no input there is nothing to divide by, and the rate is 0.
    EXPECT_EQ(z.CompressionRate(), 0.0f);
  }
}

TEST(ZlibStreams, CrcOfTheCheckString) {
  TMemoryStream out;
  TCompressionStream z(clDefault, &out, true);
  z.Write("12345", 5);
  z.Write("6789", 4);
  z.Finish();
  // The published CRC-32 check value for "123456789". Writing the digits in two parts also shows
  // that the checksum carries on from one call to the next.
  EXPECT_EQ(z.CRC32Val(), 0xCBF43926u);
}

// The checksum of every length up to several folding blocks, at every alignment, continued from
// a running value and in pieces, and over a buffer larger than the caches, equals zlib's own.
TEST(ZlibStreams, Crc32EqualsZlibsForEveryLengthAndAlignment) {
  std::string bytes(1 << 21, '\0');
  uint32_t x = 12345;
  for (char &c : bytes) {
    x = x * 1103515245 + 12345;
    c = static_cast<char>(x >> 23);
  }
  const auto *b = reinterpret_cast<const Bytef *>(bytes.data());
  int wrong = 0;
  // Seventeen offsets cover each place within a 16-byte unit and come back to the first.
  // Mismatches are counted so that a broken routine gives one failure instead of thousands.
  for (size_t at = 0; at < 17; ++at)
    for (size_t n = 0; n <= 700; ++n) {
      // A different starting value for each pair tests continuing a checksum, not just starting
      // from 0.
      const uint32_t seed = static_cast<uint32_t>(n * 2654435761u + at);
      if (ZCrc32(seed, b + at, n) != crc32_z(seed, b + at, n)) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
  const uint32_t whole = static_cast<uint32_t>(crc32_z(0, b, bytes.size()));
  EXPECT_EQ(ZCrc32(0, b, bytes.size()), whole);
  uint32_t pieces = 0;
  // The pieces grow as 1, 4, 13, 40 and so on, and the last is cut to the bytes left. The cuts
  // thus fall at uneven places.
  for (size_t at = 0, n = 1; at < bytes.size(); at += n, n = n * 3 + 1)
    pieces = ZCrc32(pieces, b + at, std::min(n, bytes.size() - at));
  EXPECT_EQ(pieces, whole);
}

TEST(ZlibStreams, RoundTripsInBothFormatsAndAllWriteSizes) {
  // The sizes lie on both sides of the 8,192-byte input limit and just above 65,536 bytes, where a
  // buffer fills up exactly or spills over by a little.
  const size_t sizes[] = {1, 8191, 8192, 65536 + 17, 300000};
  const int64_t chunks[] = {1, 100, 8191, 8192, 70000};
  for (bool zip : {false, true})
    for (size_t n : sizes)
      for (int64_t chunk : chunks) {
        // Single-byte writes are left out for the largest size to keep the run short.
        if (chunk == 1 && n > 70000) continue;
        TBytes data = Pattern(n, static_cast<unsigned>(n + chunk));
        TMemoryStream src;
        TBytes packed = Compress(data, zip, chunk);
        src.WriteBuffer(packed.data(), static_cast<int64_t>(packed.size()));
        src.SetPosition(0);
        std::unique_ptr<TDecompressionStream> d =
            zip ? TDecompressionStream::CreateZip(&src, static_cast<int64_t>(packed.size()))
                : std::make_unique<TDecompressionStream>(&src);
        EXPECT_EQ(InflateAll(*d, 4097), data) << zip << " " << n << " " << chunk;
        // Reading after the end of the data gives nothing.
        uint8_t b;
        EXPECT_EQ(d->Read(&b, 1), 0);
      }
}

// A stream that is not a memory stream, so that WriteStream reads it block by block.
class TForwardStream : public TStream {
 public:
  // Filling leaves the position at the end, so WriteStream has to rewind before it can read
  // anything.
  explicit TForwardStream(const TBytes &ABytes) {
    FData.WriteBuffer(ABytes.data(), static_cast<int64_t>(ABytes.size()));
  }
  Int64 Read(void *Buffer, Int64 Count) override { return FData.Read(Buffer, Count); }
  Int64 Write(const void *Buffer, Int64 Count) override { return FData.Write(Buffer, Count); }
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override { return FData.Seek(Offset, Origin); }
  void SetSize(Int64 NewSize) override { FData.SetSize(NewSize); }

 private:
  TMemoryStream FData;
};

TEST(ZlibStreams, SizeHintsAndSourcesChangeNothingButTheWork) {
  // Hints below, at and above the real size: the data always come back, and a stream in memory
  // gives the same bytes as one read block by block.
  for (size_t n : {size_t{0}, size_t{1}, size_t{300}, size_t{5000}, size_t{40000}, size_t{300000}})
    for (int64_t hint : {int64_t{-1}, int64_t{0}, static_cast<int64_t>(n / 2), static_cast<int64_t>(n),
                         static_cast<int64_t>(10 * n + 1)}) {
      TBytes data = Pattern(n, static_cast<unsigned>(n + 3));
      TMemoryStream fromMemory, fromBlocks;
      uint32_t crc[2];
      int i = 0;
      for (TMemoryStream *out : {&fromMemory, &fromBlocks}) {
        // The hint may be unknown, zero, too small, exact or far too large. It must never limit
        // how much is accepted.
        TCompressionStream z(clDefault, out, true, hint);
        TMemoryStream memory;
        memory.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
        TForwardStream blocks(data);
        // The cast gives both branches a common type; pointers to the two stream classes would not
        // convert to each other.
        TStream *source = out == &fromMemory ? static_cast<TStream *>(&memory) : &blocks;
        z.WriteStream(source);
        EXPECT_EQ(source->Position(), static_cast<int64_t>(n));
        z.Finish();
        crc[i++] = z.CRC32Val();
      }
      // Equal bytes mean that the compressed result does not depend on how the input was portioned
      // out to deflate.
      EXPECT_EQ(Content(fromMemory), Content(fromBlocks)) << n << " " << hint;
      EXPECT_EQ(crc[0], crc32(0, data.data(), static_cast<uInt>(data.size())));
      EXPECT_EQ(crc[1], crc[0]);
      fromMemory.SetPosition(0);
      auto d = TDecompressionStream::CreateZip(&fromMemory, fromMemory.Size());
      EXPECT_EQ(InflateAll(*d, 4097), data) << n << " " << hint;
    }
}

TEST(ZlibStreams, CrcCoversExactlyTheBytesDeflated) {
  TBytes data = Pattern(200000);
  TMemoryStream out;
  TCompressionStream z(clFastest, &out, true);
  // The first 5,000 bytes wait in the buffer while the next write is large enough to go straight
  // through. The checksum must take both in order, with none missed or counted twice.
  z.Write(data.data(), 5000);
  z.Write(data.data() + 5000, 195000);
  z.Finish();
  EXPECT_EQ(z.CRC32Val(), crc32(0, data.data(), static_cast<uInt>(data.size())));
  EXPECT_EQ(z.UncompressedSize(), 200000);
}

// Position counts the bytes handed to deflate, not those accepted by Write. Writes are collected
// as long as the total stays below 8,192 bytes.
TEST(ZlibStreams, SmallWritesWaitInTheBufferAndAreNotCounted) {
  TBytes data = Pattern(20000);
  TMemoryStream out;
  TCompressionStream z(clDefault, &out, false);
  z.Write(data.data(), 100);
  EXPECT_EQ(z.Position(), 0);
  z.Write(data.data() + 100, 8091);  // 8,191 waiting: still buffered
  EXPECT_EQ(z.Position(), 0);
  z.Write(data.data() + 8191, 1);  // no room: the 8,191 go to deflate, the one byte waits
  EXPECT_EQ(z.Position(), 8191);
  z.Write(data.data() + 8192, 8192);  // large blocks go straight through, after the waiting byte
  EXPECT_EQ(z.Position(), 8191 + 1 + 8192);
  // The large write had already emptied the buffer, so flushing leaves the count at 16,384.
  z.Flush();
  EXPECT_EQ(z.Position(), 8191 + 1 + 8192);
  z.Finish();
  TMemoryStream src;
  src.WriteBuffer(out.Memory(), out.Size());
  src.SetPosition(0);
  TDecompressionStream d(&src);
  EXPECT_EQ(InflateAll(d), TBytes(data.begin(), data.begin() + 16384));
}

TEST(ZlibStreams, WriteStreamKeepsWaitingBytesFirstAndRewindsTheSource) {
  TBytes head = Pattern(10, 1), body = Pattern(150000, 2);
  TMemoryStream source;
  // WriteStream takes the source from its beginning. Reading from the current position would add
  // nothing here.
  source.WriteBuffer(body.data(), static_cast<int64_t>(body.size()));  // left at its end
  TMemoryStream out;
  TCompressionStream z(clDefault, &out, false);
  z.Write(head.data(), 10);
  // The ten bytes still waiting must reach deflate before the body, or the two parts would change
  // places.
  z.WriteStream(&source);
  z.Finish();
  out.SetPosition(0);
  TDecompressionStream d(&out);
  TBytes expect = head;
  expect.insert(expect.end(), body.begin(), body.end());
  EXPECT_EQ(InflateAll(d), expect);
}

// Destroying the stream does not finish it: the three bytes waiting are dropped and the
// destination stays empty.
TEST(ZlibStreams, NothingIsWrittenWithoutFinish) {
  TMemoryStream out;
  {
    TCompressionStream z(clDefault, &out, false);
    z.Write("abc", 3);
  }
  EXPECT_EQ(out.Size(), 0);
  TCompressionStream z(clDefault, &out, false);
  z.Finish();
  z.Finish();  // a second finish changes nothing
  EXPECT_EQ(out.Size(), 8);
  // Once finished, the compressed data are closed and further input is refused.
  ExpectRaises<ECompressionError>([&] { z.Write("x", 1); }, "Invalid stream operation");
}

TEST(ZlibStreams, CompressionFollowsItsDestinationPosition) {
  // Someone else moves the destination between blocks; the data still come out contiguous.
  TBytes data = Pattern(100000);
  TMemoryStream out;
  out.WriteBuffer("HEAD", 4);
  TCompressionStream z(clDefault, &out, true);
  z.Write(data.data(), 50000);
  // Writing at this place would overwrite HEAD. The stream keeps its own note of where its output
  // ended and goes back there before each block.
  out.SetPosition(0);
  z.Write(data.data() + 50000, 50000);
  z.Finish();
  out.SetPosition(4);
  auto d = TDecompressionStream::CreateZip(&out, out.Size() - 4);
  EXPECT_EQ(InflateAll(*d), data);
}

TEST(ZlibStreams, ZipModeNeverTakesMoreThanItsBudget) {
  TBytes data = Pattern(100000);
  TBytes packed = Compress(data, true, 100000);
  TMemoryStream src;
  src.WriteBuffer("PRE", 3);
  src.WriteBuffer(packed.data(), static_cast<int64_t>(packed.size()));
  src.WriteBuffer("TAIL", 4);
  // A budget short of the data: inflation stops where the budget ends.
  src.SetPosition(3);
  {
    // The budget counts packed bytes. Although each read asks for a megabyte, the source may move
    // at most from 3 to 103.
    auto d = TDecompressionStream::CreateZip(&src, 100);
    TBytes got = InflateAll(*d, 1 << 20);
    EXPECT_LT(got.size(), data.size());
    // What came out must be an exact beginning of the data, with nothing made up at the cut.
    EXPECT_EQ(TBytes(data.begin(), data.begin() + static_cast<long>(got.size())), got);
    EXPECT_LE(src.Position(), 3 + 100);
  }
  // The whole budget: all the data, and the source is left right after them.
  src.SetPosition(3);
  {
    // The budget reaches over the four bytes of TAIL, so they may be read ahead with the data. The
    // block ends the stream's life before the source is read again, which gives them back.
    auto d = TDecompressionStream::CreateZip(&src, static_cast<int64_t>(packed.size()) + 4);
    EXPECT_EQ(InflateAll(*d, 1 << 20), data);
  }
  char tail[4];
  EXPECT_EQ(src.Read(tail, 4), 4);
  EXPECT_EQ(std::string(tail, 4), "TAIL");
}

TEST(ZlibStreams, FreeingGivesUnconsumedInputBack) {
  TBytes packed = Compress(Pattern(5000), false, 5000);
  TMemoryStream src;
  src.WriteBuffer(packed.data(), static_cast<int64_t>(packed.size()));
  src.WriteBuffer("REST", 4);
  src.SetPosition(0);
  {
    TDecompressionStream d(&src);
    InflateAll(d);
    EXPECT_EQ(src.Position(), src.Size());  // one block read all of it
  }
  // The destructor moves the source back by the four unused bytes of REST. The source therefore
  // has to outlive the stream, and is in the right place only once the stream is gone.
  EXPECT_EQ(src.Position(), static_cast<int64_t>(packed.size()));
}

TEST(ZlibStreams, DecompressionSeekRules) {
  TBytes data = Pattern(50000);
  TBytes packed = Compress(data, false, 50000);
  TMemoryStream src;
  src.WriteBuffer("XYZ", 3);  // the data do not begin at 0
  src.WriteBuffer(packed.data(), static_cast<int64_t>(packed.size()));
  src.SetPosition(3);
  TDecompressionStream d(&src);
  uint8_t b[100];
  EXPECT_EQ(d.Seek(0, soCurrent), 0);
  // Going forward means inflating and throwing away the bytes in between, so positions are those
  // of the unpacked data.
  EXPECT_EQ(d.Seek(1000, soCurrent), 1000);  // skip forward
  EXPECT_EQ(d.Seek(3000, soBeginning), 3000);
  d.ReadBuffer(b, 100);
  EXPECT_EQ(0, std::memcmp(b, data.data() + 3000, 100));
  EXPECT_EQ(d.Seek(0, soCurrent), 3100);
  // A target counted from the beginning must lie beyond the current position or be 0. At 3100 even
  // 3100 itself is refused.
  ExpectRaises<EDecompressionError>([&] { d.Seek(3100, soBeginning); }, "Invalid stream operation");
  ExpectRaises<EDecompressionError>([&] { d.Seek(-1, soCurrent); }, "Invalid stream operation");
  // The unpacked size is unknown before everything is inflated, so there is no end to count from.
  ExpectRaises<EDecompressionError>([&] { d.Seek(0, soEnd); }, "Invalid stream operation");
  // Rewinding goes back to where the data began, not to position 0 of the source.
  EXPECT_EQ(d.Seek(0, soBeginning), 0);
  d.ReadBuffer(b, 100);
  EXPECT_EQ(0, std::memcmp(b, data.data(), 100));
  // Skipping past the end raises the stream's read error.
  EXPECT_THROW(d.Seek(60000, soBeginning), EReadError);
  ExpectRaises<EDecompressionError>([&] { d.Write(b, 1); }, "Invalid stream operation");
}

TEST(ZlibStreams, RewindingAZipModeStreamRestoresItsBudget) {
  TBytes data = Pattern(30000);
  TBytes packed = Compress(data, true, 30000);
  TMemoryStream src;
  src.WriteBuffer("0123456789", 10);
  src.WriteBuffer(packed.data(), static_cast<int64_t>(packed.size()));
  src.SetPosition(10);
  auto d = TDecompressionStream::CreateZip(&src, static_cast<int64_t>(packed.size()));
  EXPECT_EQ(InflateAll(*d), data);
  // The first pass used up the whole budget. If rewinding restored only the source position, the
  // second pass would get no input and return nothing.
  d->Seek(0, soBeginning);
  EXPECT_EQ(InflateAll(*d), data);
}

TEST(ZlibStreams, CompressionStreamRefusesReadingAndMoving) {
  TMemoryStream out;
  TCompressionStream z(clDefault, &out, false);
  uint8_t b;
  ExpectRaises<ECompressionError>([&] { z.Read(&b, 1); }, "Invalid stream operation");
  ExpectRaises<ECompressionError>([&] { z.Seek(1, soCurrent); }, "Invalid stream operation");
  // Unlike inflation, compression can't start over, so moving to the beginning is refused even at
  // position 0.
  ExpectRaises<ECompressionError>([&] { z.Seek(0, soBeginning); }, "Invalid stream operation");
}

TEST(ZlibStreams, BadDataRaisesInsteadOfLooping) {
  // Each case fails at a different stage. The bytes of "he" form 0x6865, which is not a multiple
  // of 31 as a zlib header must be. 0x78BB is one, 31 times 997, and has the dictionary bit set.
  // In 0x07 the lowest bit marks the final block and the next two give type 3, which deflate
  // reserves.
  struct Case {
    const char *what;
    TBytes bytes;
    bool zip;
  } cases[] = {
      {"not zlib at all", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, false},
      // A valid header asking for a preset dictionary, which is never given.
      {"preset dictionary", {0x78, 0xBB, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00}, false},
      {"reserved block type", {0x07, 0x00, 0x00}, true},
  };
  for (const Case &c : cases) {
    TMemoryStream src;
    src.WriteBuffer(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
    src.SetPosition(0);
    std::unique_ptr<TDecompressionStream> d =
        c.zip ? TDecompressionStream::CreateZip(&src, src.Size()) : std::make_unique<TDecompressionStream>(&src);
    uint8_t buf[64];
    // One read is enough to raise the error, and the message is the same for all three causes.
    ExpectRaises<EDecompressionError>([&] { d->Read(buf, sizeof buf); }, "ZLib decompress error");
  }
}

TEST(ZlibStreams, TruncatedDataEndsWithWhatExists) {
  TBytes data = Pattern(40000);
  TBytes packed = Compress(data, true, 40000);
  TMemoryStream src;
  src.WriteBuffer(packed.data(), static_cast<int64_t>(packed.size() / 2));
  src.SetPosition(0);
  auto d = TDecompressionStream::CreateZip(&src, static_cast<int64_t>(packed.size()));
  TBytes got = InflateAll(*d);
  // A cut in the input raises nothing; reads just run dry. AtEnd is what tells a caller that the
  // data were incomplete.
  EXPECT_FALSE(d->AtEnd());
  EXPECT_LT(got.size(), data.size());
  EXPECT_EQ(TBytes(data.begin(), data.begin() + static_cast<long>(got.size())), got);
}

TEST(ZlibStreams, OneShotRoutinesRoundTrip) {
  for (size_t n : {size_t(0), size_t(1), size_t(1000), size_t(200000)}) {
    TBytes data = Pattern(n);
    TBytes packed, back;
    int32_t packedLen = 0, backLen = 0;
    CompressBuf(data.data(), static_cast<int32_t>(n), packed, packedLen);
    // The buffer is trimmed to the packed length, with no spare room left at its end.
    EXPECT_EQ(packedLen, static_cast<int32_t>(packed.size()));
    // The estimate only sets the first size of the output buffer. Zero and values far too small
    // must still give the whole data, and one too large must not leave extra bytes.
    for (int32_t estimate : {0, 1, static_cast<int32_t>(n) * 2}) {
      DecompressBuf(packed.data(), packedLen, estimate, back, backLen);
      EXPECT_EQ(back, data) << n << " " << estimate;
      EXPECT_EQ(backLen, static_cast<int32_t>(n));
    }
  }
  TBytes out;
  int32_t len;
  const uint8_t junk[] = {1, 2, 3, 4};
  EXPECT_THROW(DecompressBuf(junk, 4, 0, out, len), EDecompressionError);
  TBytes packed;
  CompressBuf("abcdef", 6, packed, len);
  // Cutting three bytes leaves the data whole but the four-byte checksum broken. The one-shot call
  // raises an error for this, where the stream would return what it has.
  EXPECT_THROW(DecompressBuf(packed.data(), len - 3, 0, out, len), EDecompressionError);
}

TEST(ZlibStreams, ProgressReportsEachFullBuffer) {
  TBytes data = Pattern(400000);
  TMemoryStream out;
  int calls = 0;
  TCompressionStream z(clNone, &out, true);
  z.SetOnProgress([&](TCustomZlibStream *s) {
    // The handler receives the stream that is working, so one handler can serve several.
    EXPECT_EQ(s, &z);
    ++calls;
  });
  z.Write(data.data(), static_cast<int64_t>(data.size()));
  // Six full buffers make 393,216 bytes. The remaining 6,784 and the block headers don't fill
  // another, and writing them out here calls no handler.
  z.Finish();
  // Stored blocks: about 400,000 bytes leave in 65,536-byte writes, the rest at the finish.
  EXPECT_EQ(calls, 6);
}

TEST(ZlibStreams, OutputStillHeldWhenTheInputEndsIsDelivered) {
  // A long run compresses to a few bytes; inflate has consumed them all while most of the
  // output is still to come.
  for (bool zip : {true, false}) {
    TBytes data(100000, 'a');
    TBytes packed = Compress(data, zip, 100000);
    TMemoryStream src;
    src.WriteBuffer(packed.data(), static_cast<int64_t>(packed.size()));
    src.SetPosition(0);
    std::unique_ptr<TDecompressionStream> d =
        zip ? TDecompressionStream::CreateZip(&src, static_cast<int64_t>(packed.size()))
            : std::make_unique<TDecompressionStream>(&src);
    // Reads of 999 bytes force about a hundred calls after the input has run out. The stream may
    // report its end only when inflate has nothing more to hand over, not when the source is
    // empty.
    EXPECT_EQ(InflateAll(*d, 999).size(), data.size()) << zip;
    EXPECT_TRUE(d->AtEnd());
  }
}
