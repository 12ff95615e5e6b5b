#include "foundation/KDNZlibPas5.h"

#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <typeinfo>
#include <utility>
#include <vector>

namespace kdn {

namespace {

#if defined(__x86_64__)
[[gnu::target("pclmul,sse4.1")]] inline __m128i Load16(const uint8_t *a) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(a));
}

// One lane folded over the distance the constants give, then the next data added.
[[gnu::target("pclmul,sse4.1")]] inline __m128i Fold16(__m128i ALane, __m128i AK, __m128i ANext) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(ALane, AK, 0x11), _mm_clmulepi64_si128(ALane, AK, 0x00)),
                       ANext);
}

// The CRC-32 of a run of whole 16-byte blocks (at least four), as the state before the final
// inversion: four lanes are folded 64 bytes at a time by multiplying with x^k mod P for the
// distance, then folded into one, reduced to 64 and to 32 bits, and the last step is a Barrett
// reduction. The constants are those powers of x for the reflected polynomial 0x104C11DB7.
[[gnu::target("pclmul,sse4.1")]] uint32_t FoldCrc32(uint32_t ACrc, const uint8_t *p, size_t n) {
  alignas(16) static constexpr uint64_t kBy4[2] = {0x0154442bd4, 0x01c6e41596};
  alignas(16) static constexpr uint64_t kBy1[2] = {0x01751997d0, 0x00ccaa009e};
  alignas(16) static constexpr uint64_t kTo32[2] = {0x0163cd6124, 0};
  alignas(16) static constexpr uint64_t kBarrett[2] = {0x01db710641, 0x01f7011641};
  __m128i x1 = _mm_xor_si128(Load16(p), _mm_cvtsi32_si128(static_cast<int>(ACrc)));
  __m128i x2 = Load16(p + 16), x3 = Load16(p + 32), x4 = Load16(p + 48);
  p += 64;
  n -= 64;
  __m128i k = _mm_load_si128(reinterpret_cast<const __m128i *>(kBy4));
  for (; n >= 64; p += 64, n -= 64) {
    x1 = Fold16(x1, k, Load16(p));
    x2 = Fold16(x2, k, Load16(p + 16));
    x3 = Fold16(x3, k, Load16(p + 32));
    x4 = Fold16(x4, k, Load16(p + 48));
  }
  k = _mm_load_si128(reinterpret_cast<const __m128i *>(kBy1));
  x1 = Fold16(Fold16(Fold16(x1, k, x2), k, x3), k, x4);
  for (; n >= 16; p += 16, n -= 16) x1 = Fold16(x1, k, Load16(p));
  // 128 bits to 64, to 32, then the remainder modulo the polynomial.
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k, 0x10));
  k = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(kTo32));
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x00), _mm_srli_si128(x1, 4));
  k = _mm_load_si128(reinterpret_cast<const __m128i *>(kBarrett));
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), k, 0x00);
  return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}

bool CanFold() {
  static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return can;
}
#endif

}  // namespace

uint32_t ZCrc32(uint32_t ACrc, const void *AData, size_t ALength) {
  const auto *p = static_cast<const uint8_t *>(AData);
#if defined(__x86_64__)
  if (ALength >= 64 && CanFold()) {
    const size_t whole = ALength & ~size_t{15};
    ACrc = ~FoldCrc32(~ACrc, p, whole);
    p += whole;
    ALength -= whole;
  }
#endif
  return ALength > 0 ? static_cast<uint32_t>(crc32_z(ACrc, p, ALength)) : ACrc;
}

namespace {

constexpr int ZLevels[4] = {Z_NO_COMPRESSION, Z_BEST_SPEED, Z_DEFAULT_COMPRESSION, Z_BEST_COMPRESSION};
constexpr std::string_view ZErrorText = "ZLib decompress error";
constexpr std::string_view InvalidOp = "Invalid stream operation";
// deflate keeps this much look-ahead in its window: a window this much larger than the input
// reaches back over all of it.
constexpr int64_t MinLookahead = 262;

// zlib's state of a deflate at the full window is a quarter of a megabyte in blocks of 64 KB. Set
// up and freed for every part of a package, those blocks go back to the system at the top of the
// heap and come back as fresh pages for the next part, which costs more than a small part's whole
// deflate. So a thread keeps the large blocks zlib freed last and hands them out again for the
// same size.
class TZBlocks {
 public:
  TZBlocks() = default;
  TZBlocks(const TZBlocks &) = delete;
  TZBlocks &operator=(const TZBlocks &) = delete;
  ~TZBlocks() {
    for (TBlock &b : FBlocks) std::free(b.Memory);
  }
  void *Take(size_t ASize) {
    for (TBlock &b : FBlocks)
      if (b.Memory && b.Size == ASize) return std::exchange(b.Memory, nullptr);
    return nullptr;
  }
  // False when it does not keep the block.
  bool Keep(void *AMemory, size_t ASize) {
    if (ASize < MinSize) return false;
    for (TBlock &b : FBlocks)
      if (!b.Memory) {
        b = {AMemory, ASize};
        return true;
      }
    // The oldest goes.
    TBlock &b = FBlocks[FNext];
    FNext = (FNext + 1) % FBlocks.size();
    std::free(b.Memory);
    b = {AMemory, ASize};
    return true;
  }

 private:
  static constexpr size_t MinSize = 4096;
  struct TBlock {
    void *Memory = nullptr;
    size_t Size = 0;
  };
  // A deflate's five blocks and an inflate's two, for a few window sizes.
  std::array<TBlock, 24> FBlocks;
  size_t FNext = 0;
};

TZBlocks &ZBlocks() {
  thread_local TZBlocks blocks;
  return blocks;
}

// Each block carries its size before it, as zlib frees without one.
constexpr size_t ZHeader = alignof(std::max_align_t);

// zlib initialises whatever it reads of its blocks (as with its own allocator), so they are not
// cleared first: a zero-filled window and hash table cost more than a small part's whole deflate.
voidpf ZAlloc(voidpf, uInt items, uInt size) {
  const size_t n = static_cast<size_t>(items) * size;
  void *block = ZBlocks().Take(n);
  if (!block) block = std::malloc(n + ZHeader);
  if (!block) return nullptr;
  *static_cast<size_t *>(block) = n;
  return static_cast<char *>(block) + ZHeader;
}
void ZFree(voidpf, voidpf address) {
  void *block = static_cast<char *>(address) - ZHeader;
  if (!ZBlocks().Keep(block, *static_cast<size_t *>(block))) std::free(block);
}

void InitRec(z_stream &z) {
  std::memset(&z, 0, sizeof z);
  z.zalloc = ZAlloc;
  z.zfree = ZFree;
}

}  // namespace

int ZCompressCheck(int code) {
  if (code < 0) throw ECompressionError(ZErrorText);
  return code;
}

int ZDecompressCheck(int code) {
  if (code < 0) throw EDecompressionError(ZErrorText);
  return code;
}

// ---- TCustomZlibStream ----

TCustomZlibStream::TCustomZlibStream(TStream *Strm, int32_t ABufferSize)
    : FStrm(Strm),
      FStrmPos(Strm->Position()),
      FZRec(std::make_unique<z_stream>()),
      FBuffer(std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(ABufferSize))),
      FBufferSize(ABufferSize) {
  InitRec(*FZRec);
}

TCustomZlibStream::~TCustomZlibStream() = default;

void TCustomZlibStream::Progress(TCustomZlibStream *Sender) {
  if (FOnProgress) FOnProgress(Sender);
}

// ---- TCompressionStream ----

namespace {

// The output buffer of a deflate whose input size is known holds all of its output (stored
// blocks at worst), so a small part takes a small buffer.
int32_t DeflateBufferSize(int64_t ASizeHint) {
  if (ASizeHint < 0) return TCustomZlibStream::BufferSize;
  return static_cast<int32_t>(std::clamp<int64_t>(ASizeHint + ASizeHint / 8 + 64, 1024, TCustomZlibStream::BufferSize));
}

}  // namespace

TCompressionStream::TCompressionStream(TCompressionLevel CompressionLevel, TStream *Dest, bool AsZip, int64_t ASizeHint)
    : TCustomZlibStream(Dest, DeflateBufferSize(ASizeHint)),
      FTempBuffer(std::make_unique_for_overwrite<uint8_t[]>(TempBufferSize)) {
  int level = ZLevels[CompressionLevel <= clMax ? CompressionLevel : clDefault];
  if (AsZip) {
    // A window that holds the whole input finds every match the full one would; the hash table
    // and the symbol buffer shrink with it, so a small part sets up and clears little state.
    int bits = 15, memLevel = 8;
    if (ASizeHint >= 0) {
      bits = 9;
      while (bits < 15 && (int64_t{1} << bits) < ASizeHint + MinLookahead) ++bits;
      memLevel = std::clamp(bits - 6, 1, 8);
    }
    ZCompressCheck(deflateInit2(FZRec.get(), level, Z_DEFLATED, -bits, memLevel, Z_DEFAULT_STRATEGY));
  } else {
    ZCompressCheck(deflateInit(FZRec.get(), level));
  }
  FZRec->next_out = FBuffer.get();
  FZRec->avail_out = static_cast<uInt>(FBufferSize);
}

TCompressionStream::~TCompressionStream() {
  deflateEnd(FZRec.get());
}

Int64 TCompressionStream::Read(void *, Int64) {
  throw ECompressionError(InvalidOp);
}

void TCompressionStream::WriteOut(int32_t count) {
  if (count <= 0) return;
  if (FStrm->Position() != FStrmPos) FStrm->Seek(FStrmPos, soBeginning);
  FStrm->WriteBuffer(FBuffer.get(), count);
  FStrmPos = FStrm->Position();
  FZRec->next_out = FBuffer.get();
  FZRec->avail_out = static_cast<uInt>(FBufferSize);
}

Int64 TCompressionStream::DoWrite(const void *Buffer, Int64 Count) {
  if (FFinished) throw ECompressionError(InvalidOp);
  if (Count <= 0) return 0;
  if (FStrm->Position() != FStrmPos) FStrm->Seek(FStrmPos, soBeginning);
  const auto *p = static_cast<const Bytef *>(Buffer);
  for (Int64 left = Count; left > 0;) {
    uInt chunk = static_cast<uInt>(std::min<Int64>(left, 1 << 30));
    FZRec->next_in = const_cast<Bytef *>(p);
    FZRec->avail_in = chunk;
    while (FZRec->avail_in > 0) {
      ZCompressCheck(deflate(FZRec.get(), Z_NO_FLUSH));
      if (FZRec->avail_out == 0) {
        WriteOut(FBufferSize);
        Progress(this);
      }
    }
    FCRC32 = ZCrc32(static_cast<uint32_t>(FCRC32), p, chunk);
    p += chunk;
    left -= chunk;
  }
  return Count;
}

Int64 TCompressionStream::Write(const void *Buffer, Int64 Count) {
  if (FFinished) throw ECompressionError(InvalidOp);
  if (Count <= 0) return 0;
  if (Count > TempBufferSize) {
    Flush();
    DoWrite(Buffer, Count);
  } else if (FTempBufSz + Count <= TempBufferSize) {
    std::memcpy(FTempBuffer.get() + FTempBufSz, Buffer, static_cast<size_t>(Count));
    FTempBufSz += Count;
  } else {
    Flush();
    std::memcpy(FTempBuffer.get(), Buffer, static_cast<size_t>(Count));
    FTempBufSz = Count;
  }
  return Count;
}

void TCompressionStream::Flush() {
  if (FTempBufSz > 0) {
    Int64 n = FTempBufSz;
    FTempBufSz = 0;
    DoWrite(FTempBuffer.get(), n);
  }
}

void TCompressionStream::WriteStream(TStream *AStream) {
  Flush();
  AStream->SetPosition(0);
  int64_t left = AStream->Size();
  // The bytes of a plain memory stream go to deflate as they lie (deflate's output does not
  // depend on how its input is cut); a derived stream may read otherwise, so it is read.
  if (typeid(*AStream) == typeid(TMemoryStream)) {
    auto *memory = static_cast<TMemoryStream *>(AStream);
    DoWrite(memory->Memory(), left);
    memory->SetPosition(left);
    return;
  }
  std::vector<uint8_t> work(static_cast<size_t>(BufferSize));
  while (left > 0) {
    int32_t want = static_cast<int32_t>(std::min<int64_t>(left, BufferSize));
    Int64 got = AStream->Read(work.data(), want);
    if (got <= 0) break;
    DoWrite(work.data(), got);
    left -= got;
  }
}

void TCompressionStream::Finish() {
  if (FFinished) return;
  Flush();
  FFinished = true;
  FZRec->next_in = nullptr;
  FZRec->avail_in = 0;
  for (;;) {
    int code = ZCompressCheck(deflate(FZRec.get(), Z_FINISH));
    if (code == Z_STREAM_END || FZRec->avail_out != 0) break;
    WriteOut(FBufferSize);
  }
  WriteOut(FBufferSize - static_cast<int32_t>(FZRec->avail_out));
}

Int64 TCompressionStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  if (Offset == 0 && Origin == soCurrent) return static_cast<int64_t>(FZRec->total_in);
  throw ECompressionError(InvalidOp);
}

void TCompressionStream::SetSize(Int64) {
  throw ECompressionError(InvalidOp);
}

int64_t TCompressionStream::UncompressedSize() const {
  return static_cast<int64_t>(FZRec->total_in);
}

float TCompressionStream::CompressionRate() const {
  if (FZRec->total_in == 0) return 0.0f;
  return static_cast<float>((1.0 - static_cast<double>(FZRec->total_out) / static_cast<double>(FZRec->total_in)) *
                            100.0);
}

// ---- TDecompressionStream ----

TDecompressionStream::TDecompressionStream(TStream *Source)
    : TCustomZlibStream(Source), FStartPos(FStrmPos), FStartSize(0) {
  FZRec->next_in = FBuffer.get();
  FZRec->avail_in = 0;
  ZDecompressCheck(inflateInit(FZRec.get()));
}

// A zip entry never takes more than its budget from the source, so its input buffer need not be
// larger (most parts of a package are a few kilobytes).
TDecompressionStream::TDecompressionStream(TStream *Source, int64_t ASize)
    : TCustomZlibStream(Source, static_cast<int32_t>(std::clamp<int64_t>(ASize, 1, BufferSize))),
      FSize(ASize < 0 ? 0 : ASize),
      FZipMode(true),
      FStartPos(FStrmPos),
      FStartSize(FSize) {
  FZRec->next_in = FBuffer.get();
  FZRec->avail_in = 0;
  ZDecompressCheck(inflateInit2(FZRec.get(), -15));
}

std::unique_ptr<TDecompressionStream> TDecompressionStream::CreateZip(TStream *Source, int64_t ASize) {
  // raw new: the constructor is private to this factory
  return std::unique_ptr<TDecompressionStream>(new TDecompressionStream(Source, ASize));
}

TDecompressionStream::~TDecompressionStream() {
  try {
    if (FZRec->avail_in > 0) FStrm->Seek(FStrmPos - static_cast<int64_t>(FZRec->avail_in), soBeginning);
  } catch (...) {
    // The source may already be gone bad; giving the bytes back is only a courtesy.
  }
  inflateEnd(FZRec.get());
}

Int64 TDecompressionStream::Write(const void *, Int64) {
  throw EDecompressionError(InvalidOp);
}

void TDecompressionStream::SetSize(Int64) {
  throw EDecompressionError(InvalidOp);
}

Int64 TDecompressionStream::Read(void *Buffer, Int64 Count) {
  return FZipMode ? ReadZip(Buffer, Count) : Read_(Buffer, Count);
}

Int64 TDecompressionStream::ReadZip(void *Buffer, Int64 Count) {
  return ReadLoop(Buffer, Count, true);
}
Int64 TDecompressionStream::Read_(void *Buffer, Int64 Count) {
  return ReadLoop(Buffer, Count, false);
}

Int64 TDecompressionStream::ReadLoop(void *Buffer, Int64 Count, bool zip) {
  if (Count <= 0 || FEnded) return 0;
  Count = std::min<Int64>(Count, 1 << 30);
  FZRec->next_out = static_cast<Bytef *>(Buffer);
  FZRec->avail_out = static_cast<uInt>(Count);
  if (FStrm->Position() != FStrmPos) FStrm->Seek(FStrmPos, soBeginning);
  while (FZRec->avail_out > 0) {
    if (FZRec->avail_in == 0) {
      int32_t want = FBufferSize;
      if (zip) want = static_cast<int32_t>(std::min<int64_t>(FBufferSize, FSize));
      Int64 got = want > 0 ? FStrm->Read(FBuffer.get(), want) : 0;
      if (got <= 0) {
        // No input left, but inflate may still hold output of a long match; drain it.
        uInt before = FZRec->avail_out;
        int code = inflate(FZRec.get(), Z_NO_FLUSH);
        if (code == Z_STREAM_END) FEnded = true;
        if (code == Z_BUF_ERROR || code == Z_STREAM_END || FZRec->avail_out == before)
          return Count - static_cast<Int64>(FZRec->avail_out);
        ZDecompressCheck(code);
        if (code == Z_NEED_DICT) throw EDecompressionError(ZErrorText);
        continue;
      }
      if (zip) FSize -= got;
      FZRec->next_in = FBuffer.get();
      FZRec->avail_in = static_cast<uInt>(got);
      FStrmPos = FStrm->Position();
      Progress(this);
    }
    int code = ZDecompressCheck(inflate(FZRec.get(), Z_NO_FLUSH));
    // A preset dictionary is never supplied; waiting for one would loop for ever.
    if (code == Z_NEED_DICT) throw EDecompressionError(ZErrorText);
    if (code == Z_STREAM_END) {
      FEnded = true;
      return Count - static_cast<Int64>(FZRec->avail_out);
    }
  }
  return Count;
}

int64_t TDecompressionStream::TotalOut() const {
  return static_cast<int64_t>(FZRec->total_out);
}
int64_t TDecompressionStream::TotalIn() const {
  return static_cast<int64_t>(FZRec->total_in);
}

Int64 TDecompressionStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  int64_t out = TotalOut();
  if (Offset == 0 && Origin == soBeginning) {
    // Back to where the compressed data began, with the whole byte budget again.
    ZDecompressCheck(inflateReset(FZRec.get()));
    FZRec->next_in = FBuffer.get();
    FZRec->avail_in = 0;
    FSize = FStartSize;
    FEnded = false;
    FStrm->Seek(FStartPos, soBeginning);
    FStrmPos = FStartPos;
    return 0;
  }
  int64_t skip;
  if (Origin == soCurrent && Offset >= 0)
    skip = Offset;
  else if (Origin == soBeginning && Offset > out)
    skip = Offset - out;
  else
    throw EDecompressionError(InvalidOp);
  uint8_t work[8192];
  while (skip > 0) {
    Int64 n = std::min<Int64>(skip, sizeof work);
    ReadBuffer(work, n);
    skip -= n;
  }
  return TotalOut();
}

// ---- one-shot routines ----

void CompressBuf(const void *InBuf, int32_t InBytes, TBytes &OutBuf, int32_t &OutBytes) {
  OutBuf.clear();
  OutBytes = 0;
  if (InBytes < 0) throw ECompressionError(ZErrorText);
  z_stream z;
  InitRec(z);
  size_t size = ((static_cast<size_t>(InBytes) + InBytes / 10 + 12) + 255) & ~size_t(255);
  TBytes out(size);
  z.next_in = static_cast<Bytef *>(const_cast<void *>(InBuf));
  z.avail_in = static_cast<uInt>(InBytes);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(size);
  ZCompressCheck(deflateInit(&z, Z_BEST_COMPRESSION));
  try {
    while (ZCompressCheck(deflate(&z, Z_FINISH)) != Z_STREAM_END) {
      out.resize(out.size() + 256);
      z.next_out = out.data() + z.total_out;
      z.avail_out = static_cast<uInt>(out.size() - z.total_out);
    }
  } catch (...) {
    deflateEnd(&z);
    throw;
  }
  ZCompressCheck(deflateEnd(&z));
  out.resize(z.total_out);
  OutBytes = static_cast<int32_t>(out.size());
  OutBuf = std::move(out);
}

void DecompressBuf(const void *InBuf, int32_t InBytes, int32_t OutEstimate, TBytes &OutBuf, int32_t &OutBytes) {
  OutBuf.clear();
  OutBytes = 0;
  if (InBytes < 0) throw EDecompressionError(ZErrorText);
  size_t delta = ((static_cast<size_t>(InBytes) + 255) & ~size_t(255));
  if (delta == 0) delta = 256;
  TBytes out(OutEstimate > 0 ? static_cast<size_t>(OutEstimate) : delta);
  z_stream z;
  InitRec(z);
  z.next_in = static_cast<Bytef *>(const_cast<void *>(InBuf));
  z.avail_in = static_cast<uInt>(InBytes);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  ZDecompressCheck(inflateInit(&z));
  try {
    for (;;) {
      int code = ZDecompressCheck(inflate(&z, Z_NO_FLUSH));
      if (code == Z_STREAM_END) break;
      if (code == Z_NEED_DICT) throw EDecompressionError(ZErrorText);
      if (z.avail_out == 0) {
        out.resize(out.size() + delta);
        z.next_out = out.data() + z.total_out;
        z.avail_out = static_cast<uInt>(out.size() - z.total_out);
      } else if (z.avail_in == 0) {
        // The input ended before the compressed data did.
        throw EDecompressionError(ZErrorText);
      }
    }
  } catch (...) {
    inflateEnd(&z);
    throw;
  }
  ZDecompressCheck(inflateEnd(&z));
  out.resize(z.total_out);
  OutBytes = static_cast<int32_t>(out.size());
  OutBuf = std::move(out);
}

}  // namespace kdn
