/*
 * Puts the archive interface over TPruvZipArchive, with a base implementation and one derived from
 * it. Reading goes through LoadFromStream, then OpenStream or ReadStream, which find the entry by
 * name and raise when it is absent. Writing starts with SaveToStream, adds entries through Write
 * or a CreateStream and CloseStream pair, and ends with Close. Between the two calls of a pair the
 * entry's name waits in FCurrFilename.
 */
#include "foundation/KDNReadWriteZIP5.h"

#include "foundation/KDNZip5.h"
#include "rtl/Placeholder.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

[[noreturn]] void RaiseNotFound(const String &Filename) {
  throw Exception(u"Can not find file " + Filename + u" in ZIP");
}

String JoinName(const String &FolderName, const String &Filename) {
  return FolderName.empty() ? Filename : FolderName + u"/" + Filename;
}

}  // namespace

// ---- TPruvOwnerStream ----

TPruvOwnerStream::TPruvOwnerStream(TPruvZipFile *AZipStream, const String &AId) : FZipStream(AZipStream), FId(AId) {
  // The entry is open for as long as this stream lives and does the reading and seeking itself, so
  // two streams over one entry share its state. The archive must outlive the stream, whose
  // destructor still calls the entry.
  FZipStream->OpenRead();
}

TPruvOwnerStream::~TPruvOwnerStream() {
  FZipStream->Close();
}

Int64 TPruvOwnerStream::Size() {
  return FZipStream->UncompressedSize();
}
Int64 TPruvOwnerStream::Read(void *Buffer, Int64 Count) {
  return FZipStream->Read(Buffer, Count);
}
Int64 TPruvOwnerStream::Write(const void *, Int64) {
  RaiseDeliberatePlaceholder("Not implemented, write");
}
Int64 TPruvOwnerStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  return FZipStream->Seek(Offset, Origin);
}
void TPruvOwnerStream::SetSize(Int64) {
  RaiseDeliberatePlaceholder("Not implemented, write");
}

// ---- TPruvZipArchiveIntfPruv ----

TPruvZipArchiveIntfPruv::TPruvZipArchiveIntfPruv() : FZip(std::make_unique<TPruvZipArchive>()) {}
TPruvZipArchiveIntfPruv::~TPruvZipArchiveIntfPruv() = default;

int TPruvZipArchiveIntfPruv::Count() {
  return FZip->Count();
}
void TPruvZipArchiveIntfPruv::LoadFromStream(TStream *Stream) {
  FZip->OpenRead(Stream);
}
int TPruvZipArchiveIntfPruv::Find(const String &Filename) {
  return FZip->Find(Filename);
}

std::unique_ptr<TStream> TPruvZipArchiveIntfPruv::OpenStream(const String &Filename) {
  // Find is virtual, so the derived class gets its exact-name-first look-up here without
  // overriding OpenStream.
  int i = Find(Filename);
  if (i < 0) RaiseNotFound(Filename);
  return std::make_unique<TPruvOwnerStream>(FZip->Items(i), Filename);
}

std::unique_ptr<TStream> TPruvZipArchiveIntfPruv::ReadStream(const String &Filename) {
  return OpenStream(Filename);
}

// The entry's own writer: a large part is deflated while it is written instead of being held whole.
std::unique_ptr<TStream> TPruvZipArchiveIntfPruv::CreateStream(const String &Filename) {
  // One name is remembered at a time: a second CreateStream before CloseStream replaces it, and
  // the first stream would then be added under the second name.
  FCurrFilename = Filename;
  return FZip->CreateEntryWriter();
}

std::unique_ptr<TStream> TPruvZipArchiveIntfPruv::CreateStream(const String &FolderName, const String &Filename) {
  FCurrFilename = JoinName(FolderName, Filename);
  return FZip->CreateEntryWriter();
}

void TPruvZipArchiveIntfPruv::CloseStream(std::unique_ptr<TStream> AStream) {
  // Without a pending name nothing is added, and the stream is freed on return like any other
  // passed in.
  if (FCurrFilename.empty() || !AStream) return;
  String name = std::move(FCurrFilename);
  // A moved-from string has no guaranteed content, and the test above relies on an empty one.
  FCurrFilename.clear();
  if (auto *writer = dynamic_cast<TPruvZipEntryWriter *>(AStream.get())) {
    FZip->AddWritten(name, writer);
    return;
  }
  // Any other stream stands at its end after being written, so it is rewound to be added from the
  // start.
  AStream->SetPosition(0);
  FZip->AddStream(name, AStream.get());
}

void TPruvZipArchiveIntfPruv::Write(const String &Filename, TStream *Source) {
  size_t p = Filename.rfind(u'/');
  // Splits at the last slash: "a/b/c.xml" becomes "a/b" and "c.xml". With the only slash in front,
  // as in "/c.xml", the whole name goes on and the overload below drops that slash.
  if (p == String::npos || p == 0)
    Write(String(), Filename, Source);
  else
    Write(Filename.substr(0, p), Filename.substr(p + 1), Source);
}

void TPruvZipArchiveIntfPruv::Write(const String &FolderName, const String &Filename, TStream *Source) {
  String folder = FolderName, file = Filename;
  // One slash is trimmed on each side of the joint, so "a/" and "/b" give "a/b" and not "a///b".
  if (!folder.empty() && folder.back() == u'/') folder.pop_back();
  if (!file.empty() && file.front() == u'/') file.erase(0, 1);
  Source->SetPosition(0);
  FZip->AddStream(JoinName(folder, file), Source);
}

void TPruvZipArchiveIntfPruv::SaveToStream(TStream *Stream) {
  FZip->OpenWrite(Stream);
}
void TPruvZipArchiveIntfPruv::Close() {
  FZip->Close();
}

// ---- TPruvZipArchiveIntfAlt ----

int TPruvZipArchiveIntfAlt::Find(const String &Filename) {
  // The exact name first, then the name in any case; both through the archive's hashed indexes.
  int i = FZip->FindExact(Filename);
  return i >= 0 ? i : FZip->Find(Filename);
}

std::unique_ptr<TStream> TPruvZipArchiveIntfAlt::ReadStream(const String &Filename) {
  int i = Find(Filename);
  if (i < 0) RaiseNotFound(Filename);
  TPruvZipFile *entry = FZip->Items(i);
  auto mem = std::make_unique<TMemoryStream>();
  entry->_SaveToStream(mem.get());
  // A copy of the wrong length raises here, so a caller never takes a cut-off part for a whole
  // one.
  if (mem->Size() != static_cast<Int64>(entry->UncompressedSize())) throw EReadError("Stream read error");
  mem->SetPosition(0);
  return mem;
}

void TPruvZipArchiveIntfAlt::Write(const String &Filename, TStream *Source) {
  // Unlike the base class, the name is passed on as given, without splitting it or trimming
  // slashes.
  Source->SetPosition(0);
  FZip->AddStream(Filename, Source);
}

void TPruvZipArchiveIntfAlt::Write(const String &FolderName, const String &Filename, TStream *Source) {
  Source->SetPosition(0);
  FZip->AddStream(JoinName(FolderName, Filename), Source);
}

void TPruvZipArchiveIntfAlt::SaveToStream(TStream *Stream) {
  FZip->OpenWrite(Stream);
  FZip->FWriteCompression = ctFast;
  // Kept for Close, which writes to it again, so Stream must live until then.
  FWriteStream = Stream;
}

void TPruvZipArchiveIntfAlt::Close() {
  // Asked before the archive is closed, while its mode and count still describe what was written.
  bool any = FZip->OpenMode() == zomWriting && FZip->Count() > 0;
  FZip->Close();
  // The own container always begins a non-empty archive with a local header at position 0, so this
  // rewrites the same bytes; an empty archive is only an end record and keeps it.
  if (FWriteStream != nullptr && any) {
    static constexpr uint8_t Sig[4] = {0x50, 0x4B, 0x03, 0x04};
    // Position 0 is the start of the stream itself, so the archive has to begin there. Afterwards
    // the stream stands at position 4, not at its end.
    FWriteStream->SetPosition(0);
    FWriteStream->WriteBuffer(Sig, 4);
  }
  // Forgotten so that a second Close does not touch a stream the caller may have freed.
  FWriteStream = nullptr;
}

std::unique_ptr<TPruvZipArchiveIntf> CreateZipArchiveIntf(bool AUseAlternateZip) {
  if (AUseAlternateZip) return std::make_unique<TPruvZipArchiveIntfAlt>();
  return std::make_unique<TPruvZipArchiveIntfPruv>();
}

}  // namespace kdn
