// Compound files written here: streams of every size class (empty, in the mini stream, at and past
// its limit, and large enough that the table's sectors are listed beyond the header), in 512- and
// 4096-byte sectors, read back by our reader and by python3-olefile (Tests/data/cfb/olefile_check.py,
// which also checks free sectors, the file's length and the directory's red-black trees); streams
// rewritten in a file read back leave the others as they were, and every entry keeps its name's
// bytes as the file held them, however odd.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "CompoundFileBuilder.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "ole/KDNCompoundFile.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

using namespace kdn;
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Filled(size_t ASize, uint8_t ASeed) {
  std::vector<uint8_t> v(ASize);
  for (size_t i = 0; i < ASize; ++i) v[i] = static_cast<uint8_t>(ASeed + i * 13 + i / 509);
  return v;
}

// olefile's listing of a file: "version N sector N", a line per stream, "ok" (or "!error ...").
std::string ListingOf(const fs::path &AFile, bool ATrees = true) {
  return test::CommandOutput("/usr/bin/python3 '" + test::DataFile("cfb/olefile_check.py").string() + "' " +
                             (ATrees ? "" : "--no-tree ") + "'" + AFile.string() + "'");
}

std::string ListingRow(const std::string &APath, const std::vector<uint8_t> &AData) {
  char line[80];
  std::snprintf(line, sizeof line, "\t%zu\t%08lx\n", AData.size(),
                crc32(0, AData.data(), static_cast<uInt>(AData.size())));
  return APath + line;
}

// The streams of a file as our reader gives them, by name.
std::map<std::string, TBytes> ReadBack(const fs::path &AFile) {
  TKDNCompoundFile f;
  f.LoadFromFile(UTF8ToString(AFile.string()));
  std::map<std::string, TBytes> out;
  for (uint32_t i : f.Children(0)) out[StringToUTF8(f.Entries(static_cast<int>(i)).Name)] = f.ReadStream(i);
  return out;
}

class CompoundWrite : public ::testing::Test {
 protected:
  void SetUp() override { Dir = test::FreshTestFolder("cfbwrite"); }
  void TearDown() override { fs::remove_all(Dir); }
  fs::path Dir;
};

}  // namespace

// Streams of every size class, in both sector sizes: our reader and olefile read the bytes written.
TEST_F(CompoundWrite, StreamsOfEverySizeReadBack) {
  const struct {
    const char *Name;
    size_t Size;
  } streams[] = {{"Empty", 0}, {"One", 1}, {"Below", 4095}, {"AtLimit", 4096}, {"Past", 4097}, {"Large", 8u << 20}};
  for (uint32_t version : {3u, 4u}) {
    SCOPED_TRACE(version);
    TKDNCompoundFile f;
    f.New(version);
    std::string want = "version " + std::to_string(version) + " sector " + (version == 4 ? "4096" : "512") + "\n";
    uint8_t seed = 1;
    for (const auto &s : streams) {
      std::vector<uint8_t> data = Filled(s.Size, seed++);
      f.WriteStream(f.CreateStream(0, UTF8ToString(s.Name)), data);
    }
    // olefile lists the streams by name in byte order.
    std::vector<std::string> rows;
    seed = 1;
    for (const auto &s : streams) rows.push_back(ListingRow(s.Name, Filled(s.Size, seed++)));
    std::sort(rows.begin(), rows.end());
    for (const auto &r : rows) want += r;
    want += "ok\n";
    const fs::path file = Dir / ("sizes" + std::to_string(version) + ".cfb");
    f.SaveToFile(UTF8ToString(file.string()));
    EXPECT_EQ(fs::file_size(file) % (version == 4 ? 4096 : 512), 0u);
    const auto back = ReadBack(file);
    EXPECT_EQ(back.size(), std::size(streams));
    seed = 1;
    for (const auto &s : streams) {
      const auto got = back.find(s.Name);
      ASSERT_NE(got, back.end()) << s.Name;
      EXPECT_EQ(got->second, Filled(s.Size, seed++)) << s.Name;
    }
    KDN_REQUIRE_TOOL(test::HavePythonModule("olefile"), "python3-olefile");
    EXPECT_EQ(ListingOf(file), want);
  }
}

// A file read, one stream replaced, one grown past the mini stream's limit and one shrunk into
// it: the rest read back as they were, and a 4096-byte file stays one.
TEST_F(CompoundWrite, RewrittenStreamsLeaveTheOthers) {
  for (uint32_t version : {3u, 4u}) {
    SCOPED_TRACE(version);
    const fs::path file = Dir / ("rewrite" + std::to_string(version) + ".cfb");
    {
      TKDNCompoundFile f;
      f.New(version);
      f.WriteStream(f.CreateStream(0, u"Keep"), Filled(3000, 1));
      f.WriteStream(f.CreateStream(0, u"KeepBig"), Filled(9000, 2));
      f.WriteStream(f.CreateStream(0, u"Replace"), Filled(700, 3));
      f.WriteStream(f.CreateStream(0, u"Grow"), Filled(100, 4));
      f.WriteStream(f.CreateStream(0, u"Shrink"), Filled(20000, 5));
      f.SaveToFile(UTF8ToString(file.string()));
    }
    {
      TKDNCompoundFile f;
      f.LoadFromFile(UTF8ToString(file.string()));
      f.WriteStream(f.Find(0, u"Replace"), Filled(700, 33));
      f.WriteStream(f.Find(0, u"Grow"), Filled(5000, 44));
      f.WriteStream(f.Find(0, u"Shrink"), Filled(10, 55));
      // What is written reads back before the file is saved.
      EXPECT_EQ(f.ReadStream(f.Find(0, u"Grow")), Filled(5000, 44));
      f.SaveToFile(UTF8ToString(file.string()));
    }
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> want = {{"Grow", Filled(5000, 44)},
                                                                            {"Keep", Filled(3000, 1)},
                                                                            {"KeepBig", Filled(9000, 2)},
                                                                            {"Replace", Filled(700, 33)},
                                                                            {"Shrink", Filled(10, 55)}};
    std::string listing = "version " + std::to_string(version) + " sector " + (version == 4 ? "4096" : "512") + "\n";
    const auto back = ReadBack(file);
    EXPECT_EQ(back.size(), want.size());
    for (const auto &w : want) {
      EXPECT_EQ(back.count(w.first) ? back.at(w.first) : TBytes{}, w.second) << w.first;
      listing += ListingRow(w.first, w.second);
    }
    KDN_REQUIRE_TOOL(test::HavePythonModule("olefile"), "python3-olefile");
    EXPECT_EQ(ListingOf(file), listing + "ok\n");
  }
}

// Many streams below the root and below a storage: each storage's children make a valid red-black
// tree in the format's order, which olefile's check walks, and every name is found again.
TEST_F(CompoundWrite, ManyStreamsMakeAValidTree) {
  KDN_REQUIRE_TOOL(test::HavePythonModule("olefile"), "python3-olefile");
  for (int count : {1, 2, 3, 7, 8, 40}) {
    SCOPED_TRACE(count);
    TKDNCompoundFile f;
    f.New();
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
      names.push_back(std::string(static_cast<size_t>(1 + i % 5), 'a' + static_cast<char>(i % 26)) + std::to_string(i));
    for (const auto &n : names) f.CreateStream(0, UTF8ToString(n));
    const fs::path file = Dir / "tree.cfb";
    f.SaveToFile(UTF8ToString(file.string()));
    const std::string listing = ListingOf(file);
    EXPECT_EQ(listing.substr(listing.size() - 3), "ok\n") << listing;
    TKDNCompoundFile g;
    g.LoadFromFile(UTF8ToString(file.string()));
    for (const auto &n : names) EXPECT_NE(g.Find(0, UTF8ToString(n)), TKDNCompoundFile::kNoEntry) << n;
  }
}

TEST_F(CompoundWrite, NamesAreChecked) {
  TKDNCompoundFile f;
  f.New();
  for (const char16_t *bad : {u"", u"a/b", u"a\\b", u"a:b", u"a!b", u"12345678901234567890123456789012"})
    EXPECT_EQ(test::ThrownMessage([&] { f.CreateStream(0, bad); }), "Invalid stream name: " + StringToUTF8(bad));
  const uint32_t s = f.CreateStream(0, u"Same");
  f.WriteStream(s, Filled(10, 1));
  // Made again, it is the same stream, emptied; names compare without regard to case.
  EXPECT_EQ(f.CreateStream(0, u"SAME"), s);
  EXPECT_TRUE(f.ReadStream(s).empty());
  EXPECT_EQ(f.Children(0).size(), 1u);
}

// A rewrite keeps each entry's name as the file holds it: the name's bytes and its length field,
// also where the two disagree (a length of 0, an odd one, one past the field, no terminator), so
// that no reader, ours or another, finds an entry renamed. olefile names the entries alike before
// and after.
TEST_F(CompoundWrite, ARewriteKeepsOddNamesAsStored) {
  const struct {
    const char *What;
    uint32_t Length;    // the name-length field
    bool Unterminated;  // the name's bytes fill the field to its end
  } cases[] = {{"a length of 0", 0, false},
               {"an odd length", 7, false},
               {"a length past the field", 200, false},
               {"no terminator", 64, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    test::TCompoundFileBuilder b;
    b.Add("WordDocument", Filled(600, 1));
    b.Add("Odd", Filled(100, 2));
    b.Build();
    const size_t at = test::TCompoundFileBuilder::EntryAt(2);
    if (c.Unterminated)
      for (size_t k = 0; k < 32; ++k) test::TCompoundFileBuilder::Set16(b.Dir, at + 2 * k, u'A' + k % 26);
    test::TCompoundFileBuilder::Set16(b.Dir, at + 64, c.Length);
    const std::vector<uint8_t> in = b.Bytes();
    TKDNCompoundFile f;
    TBytesStream s(TBytes(in.begin(), in.end()));
    f.LoadFromStream(&s);
    f.WriteStream(f.Find(0, u"WordDocument"), Filled(5000, 3));
    const TBytes out = f.SaveToBytes();
    // The directory's first sector, from the header.
    const uint32_t dir = out[48] | out[49] << 8 | out[50] << 16 | static_cast<uint32_t>(out[51]) << 24;
    for (int e = 0; e < 3; ++e) {
      const uint8_t *was = b.Dir.data() + test::TCompoundFileBuilder::EntryAt(e);
      const uint8_t *now = out.data() + (uint64_t{dir} + 1) * 512 + test::TCompoundFileBuilder::EntryAt(e);
      EXPECT_EQ(std::vector<uint8_t>(now, now + 66), std::vector<uint8_t>(was, was + 66)) << "entry " << e;
    }
    // Read again, the odd entry is the stream it was.
    TKDNCompoundFile g;
    TBytesStream again(out);
    g.LoadFromStream(&again);
    ASSERT_EQ(g.Count(), f.Count());
    EXPECT_EQ(g.Entries(2).Name, f.Entries(2).Name);
    EXPECT_EQ(g.ReadStream(2), Filled(100, 2));
    KDN_REQUIRE_TOOL(test::HavePythonModule("olefile"), "python3-olefile");
    const fs::path before = Dir / "before.cfb", after = Dir / "after.cfb";
    std::ofstream(before, std::ios::binary)
        .write(reinterpret_cast<const char *>(in.data()), static_cast<std::streamsize>(in.size()));
    std::ofstream(after, std::ios::binary)
        .write(reinterpret_cast<const char *>(out.data()), static_cast<std::streamsize>(out.size()));
    auto names = [](const fs::path &AFile) {
      return test::CommandOutput(
          "/usr/bin/python3 -c 'import olefile,sys; o=olefile.OleFileIO(sys.argv[1]); "
          "print([e.name if e else None for e in o.direntries])' '" +
          AFile.string() + "' 2>&1");
    };
    const std::string want = names(before);
    EXPECT_NE(want.find("WordDocument"), std::string::npos) << want;
    EXPECT_EQ(names(after), want);
  }
}
