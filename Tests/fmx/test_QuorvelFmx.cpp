// The FMX document component shares the document core: it empties the document before a load.
// What differs here: DOC and PDF are not read (the load raises and leaves the document), there is
// no PDF export, and metafile pictures load and save without a metafile class. Registration.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "fmx/QuorvelFmx.h"
#include "fmx/QuorvelRegFmx.h"
#include "gdi/KDNImageCodecs.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"
#include "ui/KDNUiRegistry.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

TEST(QuorvelFmx, LoadClearsTheDocumentFirst) {
  TQuorvelFmx q;
  EXPECT_EQ(q.ComponentVersion(), u"2.00.49");
  q.Editor()->SetPlainText(u"old text");
  TMemoryStream m;
  m.WriteBuffer("new text", 8);
  m.SetPosition(0);
  q.LoadFromStream(&m, aftTXT);
  EXPECT_EQ(q.Editor()->GetPlainText(), u"new text");
  EXPECT_TRUE(q.Filename().empty());
}

// This deliverable reads neither DOC nor PDF: such a load says so, and the document and its file
// name stay as they were. (Before, the load returned as if done and took the new name.) A file
// named as a DOCX package that is a Word 97-2003 file is refused alike.
TEST(QuorvelFmx, DocAndPdfLoadsRaiseAndLeaveTheDocument) {
  const fs::path dir = fs::temp_directory_path() / ("quorvel-fmx-load-" + std::to_string(getpid()));
  fs::create_directories(dir);
  TQuorvelFmx q;
  const fs::path first = dir / "first.txt";
  std::ofstream(first, std::ios::binary) << "kept";
  q.LoadFromFile(UTF8ToString(first.string()));
  const std::string compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  const struct {
    const char *Name;
    std::string Bytes;
    const char *Is;
  } cases[] = {
      {"old.doc", compound, "in a format this library does not read (Word 97-2003)"},
      {"scan.pdf", "%PDF-1.4", "a PDF document"},
      {"NOTES.DOC", "any bytes", "in a format this library does not read (Word 97-2003)"},
      {"noext", "text", "in a format this library does not read (Word 97-2003)"},
      {"word.docx", compound + std::string(504, '\0'), "in a format this library does not read (Word 97-2003)"}};
  for (const auto &c : cases) {
    const fs::path file = dir / c.Name;
    std::ofstream(file, std::ios::binary) << c.Bytes;
    EXPECT_EQ(test::ThrownMessage([&] { q.LoadFromFile(UTF8ToString(file.string())); }),
              "Do not know how to read this file. \"" + file.string() + "\" is " + c.Is + ".")
        << c.Name;
    EXPECT_EQ(q.Editor()->GetPlainText(), u"kept") << c.Name;
    EXPECT_EQ(q.Filename(), UTF8ToString(first.string())) << c.Name;
  }
  fs::remove_all(dir);
}

// The same built-in styles as the VCL component, and one empty paragraph: one document core.
TEST(QuorvelFmx, NewDocumentHasTheBuiltInStylesAndOneParagraph) {
  TQuorvelFmx q;
  EXPECT_EQ(q.Editor()->Styles()->Count(), 23);
  EXPECT_NE(q.Editor()->Styles()->GetTables(u"TableGrid"), nullptr);
  EXPECT_EQ(q.Editor()->Paras()->Count(), 1);
  EXPECT_EQ(q.Editor()->GetPlainText(), u"");
}

TEST(QuorvelFmx, NoPdfDocOrOdtWritingAndFilenameChecks) {
  TQuorvelFmx q;
  for (TKDNFileType type : {aftPDF, aftDOC, aftODT, aftUnknown}) {
    TMemoryStream m;
    EXPECT_EQ(test::ThrownMessage([&] { q.SaveToStream(&m, type); }), "Do not know how to write this file.");
    EXPECT_EQ(m.Size(), 0);
  }
  EXPECT_EQ(test::ThrownMessage([&] { q.LoadFromFile(String()); }), "Filename is missing");
  EXPECT_EQ(test::ThrownMessage([&] { q.SaveToFile(String()); }), "Filename is missing");
  // An existing file of that name stays as it was.
  const fs::path file = fs::temp_directory_path() / ("quorvel-fmx-keep-" + std::to_string(getpid()) + ".pdf");
  std::ofstream(file, std::ios::binary) << "before";
  EXPECT_EQ(
      test::ThrownMessage([&] { q.SaveToFile(UTF8ToString(file.string())); }),
      "Do not know how to write this file. \"" + file.string() + "\" names a format this library does not write.");
  EXPECT_EQ(test::ReadFileBytes(file), "before");
  fs::remove(file);
}

std::string Bytes(TMemoryStream &AStream) {
  return std::string(reinterpret_cast<const char *>(AStream.Memory()), static_cast<size_t>(AStream.Size()));
}

// Without a metafile class, a document with EMF and WMF pictures still loads and saves: the
// pictures keep their bytes (they draw nothing). Before, making such a picture raised.
TEST(QuorvelFmx, MetafilePicturesKeepTheirBytesThroughLoadAndSave) {
  const std::string emf = test::ReadFileBytes(test::DataFile("emf/shapes.emf"));
  const std::vector<uint8_t> wmfBytes = test::WmfOf({{0x0103, 0x0000}});
  const std::string wmf(wmfBytes.begin(), wmfBytes.end());
  TMemoryStream docx;
  {
    TQuorvelFmx q;
    q.Editor()->SetPlainText(u"Pictures");
    auto *para = dynamic_cast<TKDNLogPara *>(q.Editor()->Paras()->GetItems(0));
    ASSERT_NE(para, nullptr);
    TMemoryStream e, w;
    e.WriteBuffer(emf.data(), static_cast<Int64>(emf.size()));
    w.WriteBuffer(wmf.data(), static_cast<Int64>(wmf.size()));
    TKDNPicture *pe = q.Editor()->Pictures()->AddPicture(&e, u".emf");
    TKDNPicture *pw = q.Editor()->Pictures()->AddPicture(&w, u".wmf");
    ASSERT_NE(pe, nullptr);
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(dynamic_cast<TKDNGraphicMetafile *>(pe)->Metafile(), nullptr);
    ASSERT_NE(para->AppendPicture(pe), nullptr);
    ASSERT_NE(para->AppendPicture(pw), nullptr);
    q.SaveToStream(&docx, aftDOCX);
  }
  for (int round = 0; round < 2; ++round) {
    TQuorvelFmx q;
    docx.SetPosition(0);
    q.LoadFromStream(&docx, aftDOCX);
    TKDNPictures *store = q.Editor()->Pictures();
    std::vector<std::string> kept;
    for (int i = 0; i < store->Count(); ++i) kept.push_back(Bytes(*store->GetItems(i)->OrigData()));
    EXPECT_NE(std::find(kept.begin(), kept.end(), emf), kept.end()) << round;
    EXPECT_NE(std::find(kept.begin(), kept.end(), wmf), kept.end()) << round;
    TMemoryStream again;
    q.SaveToStream(&again, aftDOCX);
    docx.Clear();
    again.SetPosition(0);
    docx.CopyFrom(&again, again.Size());
  }
}

TEST(QuorvelFmx, RegistersItsThreeComponentsOnTheKdnPage) {
  KDNClearRegisteredComponents();
  RegisterFmx();
  const auto &list = KDNRegisteredComponents();
  ASSERT_EQ(list.size(), 3u);
  const char16_t *order[] = {u"TQuorvelFmx", u"TKDNPreviewFmx", u"TKDNPrintFmx"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(list[i].Page, u"KDN");
    EXPECT_EQ(list[i].ClassName, order[i]);
  }
  KDNClearRegisteredComponents();
  // The palette pictures, named without the FMX suffix: 24 x 24 at 24 bits.
  for (const char16_t *name : {u"TQUORVEL", u"TKDNPREVIEW", u"TKDNPRINT", u"TKDNREPORT", u"TKDNWRITEPDF"}) {
    const TBytes bmp = KDNPaletteBitmapFmx(name);
    ASSERT_GT(bmp.size(), 54u) << StringToUTF8(name);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(KDNGetU32LE(bmp.data() + 18), 24u);
    EXPECT_EQ(KDNGetU32LE(bmp.data() + 22), 24u);
    EXPECT_EQ(KDNGetU16LE(bmp.data() + 28), 24u);
  }
  EXPECT_TRUE(KDNPaletteBitmapFmx(u"TQUORVELFMX").empty());
}

}  // namespace
}  // namespace kdn
