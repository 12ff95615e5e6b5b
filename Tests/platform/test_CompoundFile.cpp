// The compound-file reader: streams in sectors and in the mini stream, storages, names, and the
// clear errors for damaged tables, chains and directories; on the corpus, the streams, sizes and
// bytes that python3-olefile lists (Tests/data/doc/cfb-listing.txt, made by make_listing.py).
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "CompoundFileBuilder.h"
#include "TestSupport.h"
#include "ole/KDNCompoundFile.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

using namespace kdn;
using kdn::test::TCompoundFileBuilder;

namespace {

// Bytes step by 7 and so repeat after 256; the i / 251 term breaks that, so that sectors differ.
// Byte 512 is ASeed + 2 where byte 0 is ASeed, and a sector read in the wrong place does not
// compare equal. Different seeds tell the streams of one file apart.
std::vector<uint8_t> Pattern(size_t ASize, uint8_t ASeed) {
  std::vector<uint8_t> v(ASize);
  for (size_t i = 0; i < ASize; ++i) v[i] = static_cast<uint8_t>(ASeed + i * 7 + i / 251);
  return v;
}

// The stream is gone when this returns, so a later ReadStream has to work from what AFile kept
// while loading.
void Load(TKDNCompoundFile &AFile, const std::vector<uint8_t> &ABytes) {
  TBytesStream s(ABytes);
  AFile.LoadFromStream(&s);
}

std::string Message(const std::function<void()> &AWhat) {
  return kdn::test::ThrownMessage(AWhat);
}

}  // namespace

TEST(CompoundFile, ReadsStreamsStoragesAndNames) {
  TCompoundFileBuilder b;
  // The sizes choose the storage: streams below 4096 bytes live in the mini stream, larger ones in
  // sectors of their own. So 10000 takes the one path, 700 and 1 the other, and 1 byte leaves
  // nearly all of its mini sector unused.
  const auto big = Pattern(10000, 1), small = Pattern(700, 2), tiny = Pattern(1, 3);
  b.Add("WordDocument", big);
  b.Add("1Table", small);
  // Add gives back the entry's number, which places "Inner" under this storage below.
  int storage = b.Add("ObjectPool", {}, 0, true);
  b.Add("Inner", tiny, storage);
  b.Add("Empty", {});
  b.Build();
  TKDNCompoundFile f;
  Load(f, b.Bytes());
  EXPECT_EQ(f.ReadStream(f.Find(0, u"worddocument")), big);  // names compare without regard to case
  EXPECT_EQ(f.ReadStream(f.Find(0, u"1Table")), small);
  uint32_t pool = f.Find(0, u"ObjectPool");
  // The number is used as an index in the next line, so a failed search must stop the test here.
  ASSERT_NE(pool, TKDNCompoundFile::kNoEntry);
  EXPECT_EQ(f.Entries(static_cast<int>(pool)).Type, asetStorage);
  EXPECT_EQ(f.ReadStream(f.Find(pool, u"Inner")), tiny);
  EXPECT_TRUE(f.ReadStream(f.Find(0, u"Empty")).empty());
  EXPECT_EQ(f.Find(0, u"Inner"), TKDNCompoundFile::kNoEntry);  // only below its storage
  // The four are WordDocument, 1Table, ObjectPool and Empty; Inner belongs to its storage and is
  // not counted.
  EXPECT_EQ(f.Children(0).size(), 4u);
  // A name that is not there gives null rather than an exception.
  EXPECT_EQ(f.OpenStream(u"Data"), nullptr);
  auto m = f.OpenStream(u"1Table");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Size(), 700);
}

TEST(CompoundFile, TellsCompoundFilesFromOthers) {
  TStringStream text(RawByteString("just a text file named .doc, long enough to be read"));
  EXPECT_FALSE(TKDNCompoundFile::IsCompoundFile(&text));
  TKDNCompoundFile f;
  // Text gets a message of its own, without the words about damage, so a caller can tell a foreign
  // file from a broken one.
  EXPECT_EQ(Message([&] { f.LoadFromStream(&text); }), "Not a compound file");
  TCompoundFileBuilder b;
  b.Add("S", Pattern(10, 0));
  b.Build();
  TBytesStream s(b.Bytes());
  EXPECT_TRUE(TKDNCompoundFile::IsCompoundFile(&s));
}

// Each damage is caught with a message, never a loop, a read outside the file or a huge block.
TEST(CompoundFile, DamagedFilesGiveClearErrors) {
  // 5000 bytes need ten sectors of 512 bytes, a chain long enough for the table slots 2, 3 and 4
  // that the first cases change.
  const auto big = Pattern(5000, 4);
  // In the file header, offset 44 counts the table sectors, offset 76 starts the list of where
  // they lie, and offset 30 holds the sector size as a power of two: 9 means 512 and 12 means
  // 4096, so 20 is refused.
  const struct {
    const char *Damage;
    std::function<void(TCompoundFileBuilder &, std::vector<uint8_t> &)> Apply;
    const char *Message;
    bool OnBytes;  // the damage is done to the file's bytes, not to its tables before they are written
  } cases[] = {
      {"a stream's chain loops", [](TCompoundFileBuilder &b, auto &) { b.Fat[3] = 1; }, "a sector chain loops", false},
      {"a chain points past the table", [](TCompoundFileBuilder &b, auto &) { b.Fat[2] = 0x7FFFFFF0; },
       "a sector chain leaves its table", false},
      {"a chain is cut short", [](TCompoundFileBuilder &b, auto &) { b.Fat[4] = TCompoundFileBuilder::kEnd; },
       "a stream is longer than its sector chain", false},
      {"the directory's chain loops", [](TCompoundFileBuilder &b, auto &) { b.Fat[b.FirstDir] = b.FirstDir; },
       "a sector chain loops", false},
      {"the directory has a cycle",
       [](TCompoundFileBuilder &b, auto &) {
         // Offset 72 of a directory entry links to its right neighbour. Entry 1 naming itself is
         // the shortest possible cycle.
         TCompoundFileBuilder::Set32(b.Dir, TCompoundFileBuilder::EntryAt(1) + 72, 1);
       },
       "the directory tree has a cycle", false},
      {"a directory link points outside",
       [](TCompoundFileBuilder &b, auto &) {
         TCompoundFileBuilder::Set32(b.Dir, TCompoundFileBuilder::EntryAt(1) + 68, 4000);
       },
       "a directory link points outside the directory", false},
      {"a stream claims more than the file",
       [](TCompoundFileBuilder &b, auto &) {
         // The size has to be held against the file before memory is set aside for it, or a few
         // damaged bytes would ask for 2 GB.
         TCompoundFileBuilder::Set32(b.Dir, TCompoundFileBuilder::EntryAt(1) + 120, 0x7FFFFFFF);
       },
       "a stream is longer than the file", false},
      {"a small stream claims more than the mini stream",
       [](TCompoundFileBuilder &b, auto &) {
         // Entry 2 is the 100-byte stream. The claim stays below 4096 on purpose: a larger one
         // would send the reader to the ordinary sectors and to a different message.
         TCompoundFileBuilder::Set32(b.Dir, TCompoundFileBuilder::EntryAt(2) + 120, 4000);
       },
       "a stream is longer than the mini stream", false},
      {"the table count is larger than the file",
       [](TCompoundFileBuilder &, auto &bytes) { TCompoundFileBuilder::Set32(bytes, 44, 1000000); },
       "more table sectors than the file holds", true},
      {"a table sector lies outside the file",
       [](TCompoundFileBuilder &, auto &bytes) { TCompoundFileBuilder::Set32(bytes, 76, 90000); },
       "a table sector lies outside the file", true},
      {"the header is cut short", [](TCompoundFileBuilder &, auto &bytes) { bytes.resize(300); },
       "the header is cut short", true},
      {"the sector size is odd",
       [](TCompoundFileBuilder &, auto &bytes) { TCompoundFileBuilder::Set16(bytes, 30, 20); },
       "the sector size is not 512 or 4096 bytes", true},
      {"the file is cut in the middle", [](TCompoundFileBuilder &, auto &bytes) { bytes.resize(2000); }, "", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Damage);
    TCompoundFileBuilder b;
    b.Add("Big", big);
    b.Add("Small", Pattern(100, 5));
    b.Build();
    std::vector<uint8_t> bytes;
    // Bytes() writes the tables out, so damage to them must come before that call and after Build,
    // which fills them. Damage to finished bytes comes after it; at this point bytes is still
    // empty.
    if (!c.OnBytes) c.Apply(b, bytes);
    bytes = b.Bytes();
    if (c.OnBytes) c.Apply(b, bytes);
    TKDNCompoundFile f;
    std::string message = Message([&] {
      Load(f, bytes);
      // Some damage shows when the file is loaded and some when a stream is read, so both steps
      // run inside the same check.
      for (uint32_t i : f.Children(0)) f.ReadStream(i);
    });
    EXPECT_EQ(message.rfind("Compound file is damaged: ", 0), 0u) << message;
    // An empty text means that the exact message is left open: in a file cut at 2000 bytes more
    // than one check may be the first to fail.
    if (*c.Message) {
      EXPECT_EQ(message, std::string("Compound file is damaged: ") + c.Message);
    }
  }
}

// Entries the root's tree does not reach are checked as well: any entry may be asked for its
// children, and a walk from one must neither leave the directory nor go round for ever. The files
// of these cases are replay seeds of the reader's fuzz target (damaged-orphan-N.cfb).
TEST(CompoundFile, EntriesOutsideTheTreeAreCheckedToo) {
  using B = TCompoundFileBuilder;
  // Entry 1 is the stream; 2 and 3 are unused slots of the directory's sector, made into streams
  // that nothing links to.
  const struct {
    const char *Damage;
    // The field offsets are 68 for the left link, 72 for the right link and 76 for the child.
    // Where entry 2 links to 3 and 3 back to 2, the walk goes round. A link to entry 1 or to the
    // root reaches an entry that has a place already, and this is reported as a cycle too.
    std::vector<std::pair<int, std::pair<size_t, uint32_t>>> Links;  // entry, field offset, value
    const char *Message;
  } cases[] = {
      {"an orphan's left link points past the directory",
       {{2, {68, 4000}}},
       "a directory link points outside the directory"},
      {"an orphan's child link points past the directory",
       {{3, {76, 77}}},
       "a directory link points outside the directory"},
      {"two orphans link to each other", {{2, {68, 3}}, {3, {72, 2}}}, "the directory tree has a cycle"},
      {"an orphan links to itself", {{3, {76, 3}}}, "the directory tree has a cycle"},
      {"an orphan links into the root's tree", {{2, {72, 1}}}, "the directory tree has a cycle"},
      {"an orphan links to the root", {{2, {68, 0}}}, "the directory tree has a cycle"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Damage);
    TCompoundFileBuilder b;
    b.Add("Big", Pattern(5000, 4));
    b.Build();
    // Four entries of 128 bytes fill one 512-byte sector: the root, the stream and two zeroed
    // slots.
    b.Dir.resize(4 * 128, 0);
    for (int e : {2, 3}) {
      // Byte 66 is the entry's type, and 2 makes it a stream.
      b.Dir[B::EntryAt(e) + 66] = 2;
      // Zero is a valid link, to the root, so the three links must be set to "none" first.
      // Otherwise a case would fail for a link it does not mean to test.
      for (size_t field : {68u, 72u, 76u}) B::Set32(b.Dir, B::EntryAt(e) + field, B::kNone);
    }
    for (const auto &link : c.Links) B::Set32(b.Dir, B::EntryAt(link.first) + link.second.first, link.second.second);
    TKDNCompoundFile f;
    EXPECT_EQ(Message([&] {
                Load(f, b.Bytes());
                // Children is asked for every entry, since orphans are not met on a walk from the
                // root.
                for (int i = 0; i < f.Count(); ++i) f.Children(static_cast<uint32_t>(i));
              }),
              std::string("Compound file is damaged: ") + c.Message);
  }
  // Unused entries may hold anything in their links: they are not followed.
  TCompoundFileBuilder b;
  b.Add("Big", Pattern(5000, 4));
  b.Build();
  b.Dir.resize(4 * 128, 0);
  // The type byte stays 0 here, which marks the slot as unused. The same kinds of link that raise
  // an error in the cases above must now pass, or files with leftovers in free slots could not be
  // opened.
  B::Set32(b.Dir, B::EntryAt(2) + 68, 4000);
  B::Set32(b.Dir, B::EntryAt(3) + 72, 3);
  TKDNCompoundFile f;
  Load(f, b.Bytes());
  EXPECT_TRUE(f.Children(2).empty());
  EXPECT_TRUE(f.Children(3).empty());
  EXPECT_EQ(f.ReadStream(f.Find(0, u"Big")), Pattern(5000, 4));
}

TEST(CompoundFile, ALoopInTheTableListIsCaught) {
  TCompoundFileBuilder b;
  // 70000 bytes take 137 sectors, so the 120 table sectors claimed below still fit in the file. A
  // smaller stream would be stopped by the check on the table count before the list is followed.
  b.Add("Big", Pattern(70000, 6));
  b.Build();
  std::vector<uint8_t> bytes = b.Bytes();
  // More table sectors than the header lists, the rest in a list whose one sector names itself.
  TCompoundFileBuilder::Set32(bytes, 44, 120);
  // The header has room for 109 table sectors. They are all pointed at the one real table, so that
  // none of them lies outside the file and the reader gets as far as the list.
  for (uint32_t k = 0; k < 109; ++k) TCompoundFileBuilder::Set32(bytes, 76 + 4 * k, b.FirstFat);
  // Offset 68 names the first sector of the list and offset 72 the number of its sectors. Claiming
  // 5 gives the reader a reason to go on after the first.
  TCompoundFileBuilder::Set32(bytes, 68, 0);
  TCompoundFileBuilder::Set32(bytes, 72, 5);
  std::fill(bytes.begin() + 512, bytes.begin() + 1020, 0xFF);
  // Sector 0 starts at byte 512, after the header. Its last 4 bytes, at 512 + 508 = 1020, name the
  // next list sector, and 0 is this sector again. The entries before it are filled with 0xFF,
  // which marks them as unused.
  TCompoundFileBuilder::Set32(bytes, 1020, 0);
  TKDNCompoundFile f;
  EXPECT_EQ(Message([&] { Load(f, bytes); }), "Compound file is damaged: the table list loops");
}

TEST(CompoundFile, CorpusStreamsMatchTheOutsideListing) {
  KDN_REQUIRE_CORPUS();
  std::vector<std::string> want, got;
  {
    std::string all = kdn::test::ReadFileBytes(kdn::test::DataFile("doc/cfb-listing.txt"));
    size_t at = 0;
    // A line counts when it ends in a newline, so text after the last newline would be dropped.
    for (size_t nl; (nl = all.find('\n', at)) != std::string::npos; at = nl + 1)
      want.push_back(all.substr(at, nl - at));
  }
  for (const auto &file : kdn::test::CorpusFiles("doc", {".doc"})) {
    const std::string name = file.filename().string();
    TKDNCompoundFile f;
    try {
      f.LoadFromFile(UTF8ToString(file.string()));
    } catch (const Exception &e) {
      // A file that does not load becomes a row as well and has to match the listing. Reading the
      // streams happens outside this try, so an exception there fails the test.
      got.push_back(name + "\t!error");
      continue;
    }
    std::vector<std::string> rows;
    // A std::function, because the lambda calls itself for nested storages and needs a name it can
    // capture.
    std::function<void(uint32_t, const std::string &)> walk = [&](uint32_t storage, const std::string &path) {
      for (uint32_t i : f.Children(storage)) {
        const TKDNStorageEntry &e = f.Entries(static_cast<int>(i));
        std::string shown;
        // Names may start with control characters. These are written as an escape, so a name
        // beginning with character 5 shows as \x05 followed by its letters. The longest escape has
        // 4 hex digits, which with the backslash, the x and the closing NUL makes 7 of the 8 bytes
        // in buf.
        for (char16_t c : e.Name) {
          char buf[8];
          if (c >= 0x20 && c < 0x7F) {
            shown += static_cast<char>(c);
          } else {
            std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(c));
            shown += buf;
          }
        }
        std::string full = path.empty() ? shown : path + "/" + shown;
        // A storage gives no row of its own; it shows in the path of the streams below it, so an
        // empty storage leaves no trace in the comparison.
        if (e.Type == asetStorage) walk(i, full);
        if (e.Type != asetStream) continue;
        TBytes data = f.ReadStream(i);
        char line[64];
        // The checksum is padded to 8 lower-case hex digits, as rows are compared as text. An
        // empty stream gives size 0 and 00000000.
        std::snprintf(line, sizeof line, "\t%zu\t%08lx", data.size(),
                      crc32(0, data.data(), static_cast<uInt>(data.size())));
        rows.push_back(name + "\t" + full + line);
      }
    };
    walk(0, "");
    // Rows are sorted within a file, because the order of the directory tree is not that of the
    // listing. The order of the files themselves is left as CorpusFiles gives it and must agree
    // with the listing.
    std::sort(rows.begin(), rows.end());
    got.insert(got.end(), rows.begin(), rows.end());
  }
  EXPECT_EQ(got, want);
}
