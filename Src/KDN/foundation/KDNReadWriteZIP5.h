#pragma once
// One archive interface in front of zip archives, so that packages read and write entries by name
// without knowing the zip implementation behind them.
#include <memory>

#include "rtl/Streams.h"
#include "rtl/Types.h"

namespace kdn {

class TPruvZipArchive;
class TPruvZipFile;

// Every stream returned belongs to the caller; a stream from CreateStream goes back through
// CloseStream. Streams given to LoadFromStream and SaveToStream are not owned.
class TPruvZipArchiveIntf : public TObject {
 public:
  ~TPruvZipArchiveIntf() override = default;
  virtual int Count() = 0;
  virtual void LoadFromStream(TStream *Stream) = 0;
  // Index of the entry, or a negative value when absent.
  virtual int Find(const String &Filename) = 0;
  // A read stream over the entry's uncompressed data.
  virtual std::unique_ptr<TStream> OpenStream(const String &Filename) = 0;
  // A stream holding the entry's uncompressed data.
  virtual std::unique_ptr<TStream> ReadStream(const String &Filename) = 0;
  virtual std::unique_ptr<TStream> CreateStream(const String &Filename) = 0;
  virtual std::unique_ptr<TStream> CreateStream(const String &FolderName, const String &Filename) = 0;
  // Adds the entry written into a stream from CreateStream; frees the stream.
  virtual void CloseStream(std::unique_ptr<TStream> AStream) = 0;
  virtual void Write(const String &Filename, TStream *Source) = 0;
  virtual void Write(const String &FolderName, const String &Filename, TStream *Source) = 0;
  // Opens Stream as a new archive for writing.
  virtual void SaveToStream(TStream *Stream) = 0;
  // Finishes the archive (writes its directory when writing).
  virtual void Close() = 0;

  // The zip container behind the interface (both implementations have one).
  virtual TPruvZipArchive *Zip() = 0;
};

// The entry stream handed out by OpenStream: reads the entry, reports its uncompressed size.
class TPruvOwnerStream : public TStream {
 public:
  TPruvOwnerStream(TPruvZipFile *AZipStream, const String &AId);
  ~TPruvOwnerStream() override;
  Int64 Size() override;
  Int64 Read(void *Buffer, Int64 Count) override;
  Int64 Write(const void *Buffer, Int64 Count) override;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  void SetSize(Int64 NewSize) override;
  using TStream::Read;
  using TStream::Write;
  const String &Id() const { return FId; }

 private:
  TPruvZipFile *FZipStream;  // owned by its archive
  String FId;
};

class TPruvZipArchiveIntfPruv : public TPruvZipArchiveIntf {
 public:
  TPruvZipArchiveIntfPruv();
  ~TPruvZipArchiveIntfPruv() override;
  int Count() override;
  void LoadFromStream(TStream *Stream) override;
  int Find(const String &Filename) override;
  std::unique_ptr<TStream> OpenStream(const String &Filename) override;
  std::unique_ptr<TStream> ReadStream(const String &Filename) override;
  std::unique_ptr<TStream> CreateStream(const String &Filename) override;
  std::unique_ptr<TStream> CreateStream(const String &FolderName, const String &Filename) override;
  void CloseStream(std::unique_ptr<TStream> AStream) override;
  void Write(const String &Filename, TStream *Source) override;
  void Write(const String &FolderName, const String &Filename, TStream *Source) override;
  void SaveToStream(TStream *Stream) override;
  void Close() override;
  TPruvZipArchive *Zip() override { return FZip.get(); }

 protected:
  std::unique_ptr<TPruvZipArchive> FZip;
  String FCurrFilename;
};

// The implementation every caller selects. It also stands on the library's own container: entries
// are found by exact name first, ReadStream gives a rewound copy of exactly the entry's bytes, and
// after Close a non-empty output begins with a local file header signature.
class TPruvZipArchiveIntfAlt : public TPruvZipArchiveIntfPruv {
 public:
  int Find(const String &Filename) override;
  std::unique_ptr<TStream> ReadStream(const String &Filename) override;
  void Write(const String &Filename, TStream *Source) override;
  void Write(const String &FolderName, const String &Filename, TStream *Source) override;
  void SaveToStream(TStream *Stream) override;
  void Close() override;

 private:
  TStream *FWriteStream = nullptr;  // not owned
};

// The implementation a package asks for.
std::unique_ptr<TPruvZipArchiveIntf> CreateZipArchiveIntf(bool AUseAlternateZip);

}  // namespace kdn
