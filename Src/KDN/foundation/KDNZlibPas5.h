#pragma once
// Deflate and inflate as streams over zlib: the zlib format, or raw deflate data as zip entries
// hold them.
#include <functional>
#include <memory>

#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/Types.h"

struct z_stream_s;

namespace kdn {

class EZlibError : public Exception {
 public:
  using Exception::Exception;
};
class ECompressionError : public EZlibError {
 public:
  using EZlibError::EZlibError;
};
class EDecompressionError : public EZlibError {
 public:
  using EZlibError::EZlibError;
};

enum TCompressionLevel : uint8_t { clNone, clFastest, clDefault, clMax };

// zlib's CRC-32 of ALength bytes continued from ACrc (0 to start). Where the processor multiplies
// without carries, long runs are folded that way, several times faster than zlib's tables; every
// zip entry read or written is checksummed whole, so this is a share of each load and save.
uint32_t ZCrc32(uint32_t ACrc, const void *AData, size_t ALength);

// Pass a zlib result of 0 or more through; raise on a negative one.
int ZCompressCheck(int code);
int ZDecompressCheck(int code);

class TCustomZlibStream : public TStream {
 public:
  static constexpr int32_t BufferSize = 65536;
  using TProgressEvent = std::function<void(TCustomZlibStream *Sender)>;

  ~TCustomZlibStream() override;
  TCustomZlibStream(const TCustomZlibStream &) = delete;
  TCustomZlibStream &operator=(const TCustomZlibStream &) = delete;

  const TProgressEvent &OnProgress() const { return FOnProgress; }
  void SetOnProgress(TProgressEvent event) { FOnProgress = std::move(event); }

 protected:
  explicit TCustomZlibStream(TStream *Strm, int32_t ABufferSize = BufferSize);
  virtual void Progress(TCustomZlibStream *Sender);

  TStream *FStrm;    // not owned
  int64_t FStrmPos;  // where the next block goes to or comes from in FStrm
  TProgressEvent FOnProgress;
  std::unique_ptr<z_stream_s> FZRec;
  std::unique_ptr<uint8_t[]> FBuffer;  // output when deflating, input when inflating
  int32_t FBufferSize;                 // BufferSize, or less when the data are known to be smaller
};

// Write-only: deflates what is written into Dest. The compressed data are complete only after
// Finish; the destructor only releases zlib's state and writes nothing.
class TCompressionStream : public TCustomZlibStream {
 public:
  static constexpr int32_t TempBufferSize = 8191;

  // ASizeHint: the bytes that will be written, when known (-1: not known); raw deflate data then
  // use a window no larger than they need, which is quicker to set up for small entries.
  TCompressionStream(TCompressionLevel CompressionLevel, TStream *Dest, bool AsZip, int64_t ASizeHint = -1);
  ~TCompressionStream() override;

  Int64 Read(void *Buffer, Int64 Count) override;
  Int64 Write(const void *Buffer, Int64 Count) override;
  // Only the position query (offset 0 from the current position), which gives the bytes handed
  // to deflate so far.
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  void SetSize(Int64 NewSize) override;

  // Compresses the whole content of AStream (rewound first).
  void WriteStream(TStream *AStream);
  // Compresses the bytes waiting in the write buffer.
  void Flush();
  // Compresses one block at once, bypassing the write buffer.
  Int64 DoWrite(const void *Buffer, Int64 Count);
  // Ends the compressed data and writes everything still held to Dest. Further writes raise.
  void Finish();
  bool Finished() const { return FFinished; }

  int64_t UncompressedSize() const;
  float CompressionRate() const;
  Cardinal CRC32Val() const { return FCRC32; }

 private:
  void WriteOut(int32_t count);

  Cardinal FCRC32 = 0;
  std::unique_ptr<uint8_t[]> FTempBuffer;
  int32_t FTempBufSz = 0;
  bool FFinished = false;
};

// Read-only: inflates what it reads from Source.
class TDecompressionStream : public TCustomZlibStream {
 public:
  // zlib-format data from Source's current position.
  explicit TDecompressionStream(TStream *Source);
  // Raw deflate data from Source's current position, taking at most ASize bytes from it.
  static std::unique_ptr<TDecompressionStream> CreateZip(TStream *Source, int64_t ASize);
  // Moves Source back over input read but not consumed, then releases zlib's state.
  ~TDecompressionStream() override;

  Int64 Read(void *Buffer, Int64 Count) override;
  Int64 Write(const void *Buffer, Int64 Count) override;
  // Offset 0 from the beginning rewinds to where the data began; forward moves skip; anything
  // else raises. Returns the bytes delivered so far.
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  void SetSize(Int64 NewSize) override;

  Int64 ReadZip(void *Buffer, Int64 Count);
  Int64 Read_(void *Buffer, Int64 Count);
  bool ZipMode() const { return FZipMode; }
  int64_t TotalOut() const;
  // Compressed bytes inflate has consumed so far.
  int64_t TotalIn() const;
  bool AtEnd() const { return FEnded; }

 private:
  TDecompressionStream(TStream *Source, int64_t ASize);
  Int64 ReadLoop(void *Buffer, Int64 Count, bool zip);

  int64_t FSize = 0;  // zip mode: compressed bytes still to take from the source
  bool FZipMode = false;
  bool FEnded = false;
  int64_t FStartPos;   // where the compressed data begin in the source
  int64_t FStartSize;  // zip mode: the byte budget at the start
};

// One-shot zlib-format compression at level 9 and its inverse (OutEstimate 0: none).
void CompressBuf(const void *InBuf, int32_t InBytes, TBytes &OutBuf, int32_t &OutBytes);
void DecompressBuf(const void *InBuf, int32_t InBytes, int32_t OutEstimate, TBytes &OutBuf, int32_t &OutBytes);

}  // namespace kdn
