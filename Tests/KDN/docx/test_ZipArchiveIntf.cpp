#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "DocxTestSupport.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "foundation/KDNReadWriteZIP5.h"
#include "foundation/KDNZip5.h"
#include "rtl/Unicode.h"

using namespace kdn;
using kdn::test::ExpectMessage;
using kdn::test::KnownBrokenPackages;
using kdn::test::Mem;
using kdn::test::ReadAll;

namespace {

std::string Bytes(TStream &s) {
  std::string r(static_cast<size_t>(s.Size()), '\0');
  s.SetPosition(0);
  s.ReadBuffer(r.data(), static_cast<int64_t>(r.size()));
  return r;
}

std::vector<String> Names(TPruvZipArchiveIntf &a) {
  std::vector<String> r;
  for (int i = 0; i < a.Count(); ++i) r.push_back(a.Zip()->Items(i)->Name());
  return r;
}

bool HaveUnzip() {
  return kdn::test::HaveCommand("unzip");
}

}  // namespace

TEST(ZipArchiveIntf, FolderAndFileNamesMakeOneEntryName) {
  struct Case {
    bool alt;
    std::function<void(TPruvZipArchiveIntf &, TStream *)> write;
    const char16_t *name;
  } cases[] = {
      {false, [](auto &a, TStream *s) { a.Write(u"word/document.xml", s); }, u"word/document.xml"},
      {false, [](auto &a, TStream *s) { a.Write(u"word", u"document.xml", s); }, u"word/document.xml"},
      {false, [](auto &a, TStream *s) { a.Write(u"word/", u"/document.xml", s); }, u"word/document.xml"},
      {false, [](auto &a, TStream *s) { a.Write(u"/top.xml", s); }, u"top.xml"},
      {false, [](auto &a, TStream *s) { a.Write(u"", u"top.xml", s); }, u"top.xml"},
      {true, [](auto &a, TStream *s) { a.Write(u"word/document.xml", s); }, u"word/document.xml"},
      {true, [](auto &a, TStream *s) { a.Write(u"word", u"document.xml", s); }, u"word/document.xml"},
      {true, [](auto &a, TStream *s) { a.Write(u"", u"top.xml", s); }, u"top.xml"},
  };
  for (const Case &c : cases) {
    TMemoryStream out;
    auto src = Mem("<x/>");
    src->SetPosition(4);  // writing rewinds the source
    auto a = CreateZipArchiveIntf(c.alt);
    a->SaveToStream(&out);
    c.write(*a, src.get());
    a->Close();
    auto r = CreateZipArchiveIntf(c.alt);
    r->LoadFromStream(&out);
    ASSERT_EQ(r->Count(), 1);
    EXPECT_EQ(Names(*r)[0], c.name) << StringToUTF8(c.name);
    EXPECT_EQ(Bytes(*r->ReadStream(c.name)), "<x/>");
  }
}

TEST(ZipArchiveIntf, CreateAndCloseStream) {
  for (bool alt : {false, true}) {
    TMemoryStream out;
    auto a = CreateZipArchiveIntf(alt);
    a->SaveToStream(&out);
    auto s = a->CreateStream(u"word", u"styles.xml");
    s->WriteBuffer("<styles/>", 9);
    a->CloseStream(std::move(s));
    // A second CreateStream before CloseStream replaces the waiting name.
    a->CreateStream(u"lost.xml");
    auto t = a->CreateStream(u"kept.xml");
    t->WriteBuffer("k", 1);
    a->CloseStream(std::move(t));
    // Without a waiting name nothing is added.
    a->CloseStream(std::make_unique<TMemoryStream>());
    a->Close();
    auto r = CreateZipArchiveIntf(alt);
    r->LoadFromStream(&out);
    EXPECT_EQ(Names(*r), (std::vector<String>{u"word/styles.xml", u"kept.xml"}));
    EXPECT_EQ(ReadAll(*r->OpenStream(u"word/styles.xml")), "<styles/>");
  }
}

// A part larger than the writer keeps in memory is deflated while it is written; a picture added
// meanwhile (as the part manager adds one when the part refers to it) goes into the archive first,
// and both read back whole, with local headers that agree with the directory.
TEST(ZipArchiveIntf, ALargePartIsDeflatedWhileWritten) {
  const bool haveUnzip = HaveUnzip();
  std::string text;
  for (int i = 0; text.size() < 300000; ++i)
    text += "<w:p><w:r><w:t>line " + std::to_string(i * 7919 % 100003) + "</w:t></w:r></w:p>";
  const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + std::string(100000, 'p');
  for (bool alt : {false, true}) {
    SCOPED_TRACE(alt);
    TMemoryStream out;
    auto a = CreateZipArchiveIntf(alt);
    a->SaveToStream(&out);
    auto s = a->CreateStream(u"word", u"document.xml");
    // Below the limit the bytes may still be read and rewritten.
    s->WriteBuffer("?<?xml?>", 8);
    s->SetPosition(0);
    char first = 0;
    s->ReadBuffer(&first, 1);
    EXPECT_EQ(first, '?');
    s->SetPosition(0);
    s->WriteBuffer(text.data(), 8);
    for (size_t at = 8; at < text.size(); at += 1000) {
      s->WriteBuffer(text.data() + at, static_cast<Int64>(std::min<size_t>(1000, text.size() - at)));
      if (at == 150008) a->Write(u"word/media/image1.png", Mem(png).get());
    }
    // Past the limit only the end of what was written can be reached.
    EXPECT_EQ(s->Size(), static_cast<Int64>(text.size()));
    EXPECT_EQ(s->Position(), static_cast<Int64>(text.size()));
    ExpectMessage([&] { s->SetPosition(0); }, "Invalid stream operation");
    ExpectMessage([&] { s->Read(&first, 1); }, "Invalid stream operation");
    a->CloseStream(std::move(s));
    // An empty part is stored, as an empty stream given to Write is.
    a->CloseStream(a->CreateStream(u"empty.xml"));
    a->Close();

    auto r = CreateZipArchiveIntf(alt);
    r->LoadFromStream(&out);
    EXPECT_EQ(Names(*r), (std::vector<String>{u"word/media/image1.png", u"word/document.xml", u"empty.xml"}));
    EXPECT_EQ(ReadAll(*r->OpenStream(u"word/document.xml")), text);
    EXPECT_EQ(ReadAll(*r->OpenStream(u"word/media/image1.png")), png);
    for (int i = 0; i < r->Count(); ++i) {
      const TPruvZipFile *e = r->Zip()->Items(i);
      EXPECT_EQ(e->FLocalFile.Crc32, e->FCentralDirectoryFile.Crc32);
      EXPECT_EQ(e->FLocalFile.CompressedSize, e->FCentralDirectoryFile.CompressedSize);
      EXPECT_EQ(e->FLocalFile.UncompressedSize, e->FCentralDirectoryFile.UncompressedSize);
    }
    EXPECT_EQ(r->Zip()->Items(2)->FLocalFile.CompressionMethod, 0);
    EXPECT_LT(r->Zip()->Items(1)->CompressedSize(), text.size() / 4);
    if (haveUnzip) {
      auto path = std::filesystem::temp_directory_path() / ("quorvel-large-part-" + std::to_string(alt) + ".zip");
      {
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char *>(out.Memory()), out.Size());
      }
      // The checksums as an independent reader computes them.
      EXPECT_EQ(std::system(("unzip -tqq '" + path.string() + "' >/dev/null 2>&1").c_str()), 0);
      std::filesystem::remove(path);
    }
    // A name present already is refused when the part is added, as AddStream refuses it.
    auto d = CreateZipArchiveIntf(alt);
    TMemoryStream out2;
    d->SaveToStream(&out2);
    d->Write(u"a.xml", Mem("a").get());
    auto big = d->CreateStream(u"A.xml");
    big->WriteBuffer(text.data(), static_cast<Int64>(text.size()));
    ExpectMessage([&] { d->CloseStream(std::move(big)); }, "Duplicate file \"A.xml\" in Zip");
  }
}

TEST(ZipArchiveIntf, FindingAndOpening) {
  TMemoryStream out;
  {
    auto a = CreateZipArchiveIntf(true);
    a->SaveToStream(&out);
    a->Write(u"Word/Document.xml", Mem(std::string(70000, 'w')).get());
    a->Write(u"word/documenX.xml", Mem("exact").get());
    a->Close();
  }
  // Two names that differ only in case, as other tools may write them.
  for (uint8_t *p = out.Memory(); p + 8 <= out.Memory() + out.Size(); ++p)
    if (std::memcmp(p, "documenX", 8) == 0) p[7] = 't';
  for (bool alt : {false, true}) {
    auto r = CreateZipArchiveIntf(alt);
    r->LoadFromStream(&out);
    EXPECT_LT(r->Find(u"nope.xml"), 0);
    ExpectMessage([&] { r->OpenStream(u"nope.xml"); }, "Can not find file nope.xml in ZIP");
    ExpectMessage([&] { r->ReadStream(u"nope.xml"); }, "Can not find file nope.xml in ZIP");
    // The entry stream knows its size before anything is read.
    auto s = r->OpenStream(u"Word/Document.xml");
    EXPECT_EQ(s->Size(), 70000);
    EXPECT_EQ(ReadAll(*s).size(), 70000u);
    ExpectMessage([&] { s->Write("x", 1); }, "Not implemented, write");
    // The production path prefers the exact name; the own one takes the first match without case.
    EXPECT_EQ(r->Find(u"word/document.xml"), alt ? 1 : 0);
    EXPECT_EQ(r->Find(u"WORD/DOCUMENT.XML"), 0);
  }
}

TEST(ZipArchiveIntf, ReadStreamIsARewoundCopy) {
  TMemoryStream out;
  auto a = CreateZipArchiveIntf(true);
  a->SaveToStream(&out);
  a->Write(u"a.bin", Mem(std::string(100000, 'a')).get());
  a->Write(u"e.bin", Mem("").get());
  a->Close();
  auto r = CreateZipArchiveIntf(true);
  r->LoadFromStream(&out);
  for (auto [name, size] : {std::pair<const char16_t *, int64_t>{u"a.bin", 100000}, {u"e.bin", 0}}) {
    auto s = r->ReadStream(name);
    EXPECT_EQ(s->Position(), 0);
    EXPECT_EQ(s->Size(), size);
  }
  // Two entry streams one after another share the archive stream without disturbing each other.
  auto s1 = r->ReadStream(u"a.bin");
  auto s2 = r->OpenStream(u"a.bin");
  std::string got = ReadAll(*s2);
  EXPECT_EQ(got.size(), 100000u);
  EXPECT_EQ(got.find_first_not_of('a'), std::string::npos);
}

TEST(ZipArchiveIntf, TheProductionPathStartsWithALocalHeader) {
  for (bool withEntry : {true, false}) {
    TMemoryStream out;
    auto a = CreateZipArchiveIntf(true);
    a->SaveToStream(&out);
    if (withEntry) a->Write(u"x.txt", Mem("x").get());
    a->Close();
    std::string z = Bytes(out);
    // An empty archive is a bare end record and stays one, so that it still opens.
    EXPECT_EQ(z.substr(0, 4), withEntry ? std::string("PK\x03\x04") : std::string("PK\x05\x06"));
    auto r = CreateZipArchiveIntf(true);
    r->LoadFromStream(&out);
    EXPECT_EQ(r->Count(), withEntry ? 1 : 0);
  }
}

// Every package of the corpus opens, lists its parts, reads them and saves again into a package
// that other tools accept.
TEST(ZipArchiveIntf, CorpusPackagesOpenAndSaveAgain) {
  KDN_REQUIRE_CORPUS();
  bool haveUnzip = HaveUnzip();
  auto files = kdn::test::CorpusFiles("", {".docx", ".docm", ".dotx", ".odt"});
  ASSERT_FALSE(files.empty());
  // The re-saved packages are checked by the other tool all at once at the end.
  auto outDir = std::filesystem::temp_directory_path() / ("kdn_corpus_" + std::to_string(::getpid()));
  std::filesystem::create_directories(outDir);
  int opened = 0, brokenSeen = 0;
  for (const auto &file : files) {
    SCOPED_TRACE(file.string());
    const bool broken = KnownBrokenPackages().count(file.filename().string()) > 0;
    brokenSeen += broken;
    TFileStream in(file.string(), fmOpenRead | fmShareDenyWrite);
    auto r = CreateZipArchiveIntf(true);
    try {
      r->LoadFromStream(&in);
      // Every entry reads whole (ReadStream checks the size the directory gives).
      for (int i = 0; i < r->Count(); ++i) r->ReadStream(r->Zip()->Items(i)->Name());
    } catch (const Exception &e) {
      // A broken package may fail, but only with a clean message; a valid one may not fail.
      std::string msg = e.what();
      if (!broken) ADD_FAILURE() << "a valid package failed: " << msg;
      continue;
    }
    ++opened;
    auto outPath = outDir / (std::to_string(opened) + ".zip");
    std::vector<String> names = Names(*r);
    {
      TFileStream out(outPath.string(), fmCreate);
      auto w = CreateZipArchiveIntf(true);
      w->SaveToStream(&out);
      for (const String &name : names) {
        std::unique_ptr<TStream> part = r->ReadStream(name);
        if (w->Find(name) >= 0) continue;  // a duplicate name is kept once
        w->Write(name, part.get());
      }
      w->Close();
    }
    auto back = CreateZipArchiveIntf(true);
    TFileStream again(outPath.string(), fmOpenRead);
    back->LoadFromStream(&again);
    EXPECT_GT(back->Count(), 0);
  }
  // The list names only files that are there.
  EXPECT_EQ(brokenSeen, static_cast<int>(KnownBrokenPackages().size()));
  EXPECT_GT(opened, 0);
  if (haveUnzip) {
    std::string cmd =
        "cd '" + outDir.string() + "' && for f in *.zip; do unzip -tqq \"$f\" >/dev/null 2>&1 || exit 1; done";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }
  std::filesystem::remove_all(outDir);
}
