/*
 * Exercises the zip archive classes in both directions, mostly in memory: archives are written
 * with TPruvZipArchive or assembled byte by byte, then opened and compared entry by entry. The
 * byte helpers read and patch little-endian header fields, which lets a test check the layout or
 * spoil a single field. Reading normally goes through the end record and central directory, and
 * falls back to scanning local headers when these are absent. Tests that compare whole archives
 * fix the global clock first, because time stamps are part of the bytes. The last test hands a
 * real file to external tools.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "DocxTestSupport.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "foundation/KDNReadWriteZIP5.h"
#include "foundation/KDNZip5.h"
#include "foundation/KDNZlibPas5.h"
#include "rtl/DateUtils.h"
#include "rtl/Unicode.h"

using namespace kdn;
using kdn::test::ExpectMessage;
using kdn::test::Mem;
using kdn::test::ReadAll;

namespace {

// Takes the whole stream from its start, whatever its current position.
std::string Bytes(TMemoryStream &m) {
  return std::string(reinterpret_cast<const char *>(m.Memory()), m.Size());
}

// Clearing first lets one stream be reused for shorter content, and the rewind is needed because
// writing leaves the position at the end.
void Put(TMemoryStream &m, const std::string &s) {
  m.Clear();
  m.WriteBuffer(s.data(), static_cast<int64_t>(s.size()));
  m.SetPosition(0);
}

// Each char goes through uint8_t because char may be signed, and a byte such as 0x89 would
// otherwise spread ones over the higher bits. The top byte is widened to uint32_t before it is
// shifted into bit 31. The caller must make sure that at + 3 lies inside the string.
uint32_t Get32(const std::string &s, size_t at) {
  return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8 | static_cast<uint8_t>(s[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}
uint16_t Get16(const std::string &s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}
// Overwrites in place, lowest byte first. The length never changes, so offsets computed earlier
// stay valid after patching.
void Set32(std::string &s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}
void Set16(std::string &s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v);
  s[at + 1] = static_cast<char>(v >> 8);
}

// A linear congruential generator that wraps at 32 bits and gives its top byte. The same seed
// repeats the same data, so tests can call it again instead of keeping a copy. Seed 1 steps to
// 1015568748, whose top byte is 60. Such data hardly deflates, which gives entries of considerable
// packed size.
std::string Noise(size_t n, unsigned seed) {
  std::string s(n, '\0');
  uint32_t x = seed;
  for (char &c : s) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

// A fixed clock, so that archives are the same bytes each time.
struct FixedClock {
  // The clock is process-wide, so only one of these should be alive at a time. The time is
  // captured by value and needs no outside storage.
  explicit FixedClock(TDateTime t) {
    SetClock([t] { return t; });
  }
  // Runs also when an ASSERT returns early, so a fixed time cannot leak into later tests.
  ~FixedClock() { ResetClock(); }
};

using Entries = std::vector<std::pair<std::string, std::string>>;

// Entries are written in list order, with names given as UTF-8. Each source stream is gone after
// its turn, so AddStream must have taken the data by then. Close has to come before the bytes are
// taken, since the directory and end record belong to the result.
std::string MakeZip(const Entries &entries, TZipCompressionType compression = ctNormal) {
  TMemoryStream out;
  TPruvZipArchive zip;
  zip.OpenWrite(&out);
  zip.FWriteCompression = compression;
  for (const auto &[name, data] : entries) {
    TMemoryStream src;
    Put(src, data);
    zip.AddStream(UTF8ToString(name), &src);
  }
  zip.Close();
  return Bytes(out);
}

// The index follows the archive's own entry order; the result is the unpacked content.
std::string EntryText(TPruvZipArchive &zip, int i) {
  TMemoryStream m;
  zip.Items(i)->_SaveToStream(&m);
  return Bytes(m);
}

// Deflates raw, as zip entries hold data.
std::string RawDeflate(const std::string &data) {
  TMemoryStream out;
  TCompressionStream z(clDefault, &out, true);
  z.Write(data.data(), static_cast<int64_t>(data.size()));
  // Must come before the bytes are copied, or the last part of the deflate data could still be
  // held back in the compressor.
  z.Finish();
  return Bytes(out);
}

// Built from a list of chars, not from a C string, so zero bytes count: Le16(8) is the two bytes
// 08 00.
std::string Le16(uint16_t v) {
  return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
}
std::string Le32(uint32_t v) {
  return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
}

// An entry written the streaming way: zero sizes in the local header, the real ones in a data
// descriptor after the data and in the central record.
std::string StreamedZip(const std::string &name, const std::string &data, bool withEnd) {
  std::string packed = RawDeflate(data);
  // The CRC covers the unpacked data, as the zip format demands.
  uint32_t crc =
      static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef *>(data.data()), static_cast<uInt>(data.size())));
  // The fields after the signature are version 20, flag 8 (bit 3: a data descriptor follows),
  // method 8 (deflate), time and date, then CRC and both sizes as zero.
  std::string z = "PK\x03\x04" + Le16(20) + Le16(8) + Le16(8) + Le32(0x52A10000) + Le32(0) + Le32(0) + Le32(0) +
                  Le16(static_cast<uint16_t>(name.size())) + Le16(0) + name + packed;
  // This descriptor has the optional signature, followed by CRC, packed size and unpacked size in
  // that order.
  z += "PK\x07\x08" + Le32(crc) + Le32(static_cast<uint32_t>(packed.size())) + Le32(static_cast<uint32_t>(data.size()));
  if (!withEnd) return z;
  // Taken before the central record is appended, because the end record needs the directory's
  // start.
  uint32_t cd = static_cast<uint32_t>(z.size());
  // The local header offset near the end of the record is 0, as the only entry starts the archive.
  z += "PK\x01\x02" + Le16(20) + Le16(20) + Le16(8) + Le16(8) + Le32(0x52A10000) + Le32(crc) +
       Le32(static_cast<uint32_t>(packed.size())) + Le32(static_cast<uint32_t>(data.size())) +
       Le16(static_cast<uint16_t>(name.size())) + Le16(0) + Le16(0) + Le16(0) + Le16(0) + Le32(0x20) + Le32(0) + name;
  uint32_t cdSize = static_cast<uint32_t>(z.size()) - cd;
  z += "PK\x05\x06" + Le16(0) + Le16(0) + Le16(1) + Le16(1) + Le32(cdSize) + Le32(cd) + Le16(0);
  return z;
}

// Entries with ZIP64 headers: sizes of 0xFFFFFFFF in the local header and the real ones in its
// extra field of id 1, as Python's zipfile writes an entry opened for writing with force_zip64;
// the central record plain (as it writes it), or marked too with sizes and offset in its own extra
// field. AExtra: the local header's extra field in place of the right one.
std::string Zip64Zip(const Entries &entries, bool centralMarked, bool withEnd, const std::string *AExtra = nullptr) {
  std::string z, central;
  for (const auto &[name, data] : entries) {
    const std::string packed = RawDeflate(data);
    const uint32_t crc =
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef *>(data.data()), static_cast<uInt>(data.size())));
    const auto le64 = [](uint64_t v) { return Le32(static_cast<uint32_t>(v)) + Le32(static_cast<uint32_t>(v >> 32)); };
    // Offset of this entry's local header, noted before the header is appended.
    const uint32_t at = static_cast<uint32_t>(z.size());
    // Field id 1 with 16 bytes of content: the unpacked size first, then the packed size. The
    // plain header fields hold them the other way round.
    const std::string extra = AExtra ? *AExtra : Le16(1) + Le16(16) + le64(data.size()) + le64(packed.size());
    z += "PK\x03\x04" + Le16(45) + Le16(0) + Le16(8) + Le32(0x52A10000) + Le32(crc) + Le32(0xFFFFFFFF) +
         Le32(0xFFFFFFFF) + Le16(static_cast<uint16_t>(name.size())) + Le16(static_cast<uint16_t>(extra.size())) +
         name + extra + packed;
    // The central variant is 24 bytes long, three 8-byte numbers, because the local header offset
    // is marked as well.
    const std::string cextra =
        centralMarked ? Le16(1) + Le16(24) + le64(data.size()) + le64(packed.size()) + le64(at) : "";
    central += "PK\x01\x02" + Le16(45) + Le16(45) + Le16(0) + Le16(8) + Le32(0x52A10000) + Le32(crc) +
               Le32(centralMarked ? 0xFFFFFFFF : static_cast<uint32_t>(packed.size())) +
               Le32(centralMarked ? 0xFFFFFFFF : static_cast<uint32_t>(data.size())) +
               Le16(static_cast<uint16_t>(name.size())) + Le16(static_cast<uint16_t>(cextra.size())) + Le16(0) +
               Le16(0) + Le16(0) + Le32(0x20) + Le32(centralMarked ? 0xFFFFFFFF : at) + name + cextra;
  }
  // The central records gathered so far are dropped, which leaves only local headers to scan.
  if (!withEnd) return z;
  const uint32_t cd = static_cast<uint32_t>(z.size());
  z += central;
  const uint16_t n = static_cast<uint16_t>(entries.size());
  z += "PK\x05\x06" + Le16(0) + Le16(0) + Le16(n) + Le16(n) + Le32(static_cast<uint32_t>(central.size())) + Le32(cd) +
       Le16(0);
  return z;
}

// The process id keeps test programs running at the same time apart. Only a path is made; the
// caller creates and removes the file.
std::filesystem::path TempFile(const std::string &name) {
  return std::filesystem::temp_directory_path() / ("kdn_zip_" + std::to_string(::getpid()) + "_" + name);
}

}  // namespace

TEST(Zip, TwoEntriesLayout) {
  FixedClock clock(45000.5);  // 2023-03-15 12:00
  std::string z = MakeZip({{"a.txt", "hello hello hello"}, {"b/c.bin", Noise(3000, 1)}});
  ASSERT_EQ(Get32(z, 0), 0x04034B50u);
  uint32_t aPacked = Get32(z, 18);
  // A local header has 30 fixed bytes, then the 5 of "a.txt", then the packed data whose size
  // stands at offset 18.
  size_t second = 30 + 5 + aPacked;
  EXPECT_EQ(Get32(z, second), 0x04034B50u);
  // An end record without a comment is exactly 22 bytes, so it can be found from the end.
  size_t endAt = z.size() - 22;
  EXPECT_EQ(Get32(z, endAt), 0x06054B50u);
  EXPECT_EQ(Get16(z, endAt + 8), 2);
  EXPECT_EQ(Get16(z, endAt + 10), 2);
  uint32_t cdSize = Get32(z, endAt + 12), cdOffset = Get32(z, endAt + 16);
  EXPECT_EQ(cdOffset + cdSize, endAt);
  // Two central records of 46 fixed bytes each plus names of 5 and 7 characters make 104, so no
  // extra fields or comments are present.
  EXPECT_EQ(cdSize, 46u + 5 + 46 + 7);
  EXPECT_EQ(Get32(z, cdOffset), 0x02014B50u);
  // Offset 42 of a central record holds the position of its local header: 0 for the first entry,
  // the computed start for the second.
  EXPECT_EQ(Get32(z, cdOffset + 42), 0u);
  EXPECT_EQ(Get32(z, cdOffset + 46 + 5 + 42), second);
  // The time stamp: 2023-03-15 12:00:00 in DOS form.
  EXPECT_EQ(Get32(z, 10), (((2023u - 1980) << 9 | 3 << 5 | 15) << 16) | (12u << 11));
  // Same clock, same bytes.
  EXPECT_EQ(z, MakeZip({{"a.txt", "hello hello hello"}, {"b/c.bin", Noise(3000, 1)}}));
}

TEST(Zip, RoundTripOfStoredAndDeflatedEntries) {
  Entries entries = {{"empty.txt", ""},
                     {"word/document.xml", std::string(5000, 'x')},
                     {"media/noise.bin", Noise(200000, 3)},
                     {"one", "1"},
                     {"media/image1.png", "\x89PNG\r\n\x1A\n" + Noise(100000, 4)}};
  // Every level of deflate gives entries that read back alike.
  for (TZipCompressionType compression : {ctNormal, ctFast, ctMaximum}) {
    SCOPED_TRACE(compression);
    std::string z = MakeZip(entries, compression);
    TMemoryStream in;
    Put(in, z);
    TPruvZipArchive zip;
    zip.OpenRead(&in);
    ASSERT_EQ(zip.Count(), 5);
    // Stays false when the archive is read through its directory; the scanning tests expect true.
    EXPECT_FALSE(zip.HasBadEntries());
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(StringToUTF8(zip.Items(i)->Name()), entries[i].first);
      EXPECT_EQ(EntryText(zip, i), entries[i].second) << i;
      EXPECT_EQ(zip.Items(i)->UncompressedSize(), entries[i].second.size());
    }
    // An empty entry is stored, with CRC-32 0 and sizes 0.
    TPruvZipFile *empty = zip.Items(0);
    EXPECT_EQ(empty->FLocalFile.CompressionMethod, 0);
    EXPECT_EQ(empty->FLocalFile.Crc32, 0u);
    EXPECT_EQ(empty->CompressedSize(), 0u);
    EXPECT_EQ(empty->FCompressionType, ctUnknown);
    EXPECT_EQ(zip.Items(1)->FLocalFile.CompressionMethod, 8);
    // The level used for writing is not recovered: a deflated entry reads as ctNormal in all three
    // rounds.
    EXPECT_EQ(zip.Items(1)->FCompressionType, ctNormal);
    // Lookup ignores case and gives the entry's index, or -1 when nothing matches.
    EXPECT_EQ(zip.Find(u"WORD/Document.XML"), 1);
    EXPECT_EQ(zip.Find(u"word/nothing.xml"), -1);
    // A picture is deflated too; saving fast, its packed bytes are only framed, never searched.
    EXPECT_EQ(zip.Items(4)->FLocalFile.CompressionMethod, 8);
    if (compression == ctFast) {
      // Deflate's stored blocks hold at most 65535 bytes and cost about 5 bytes each. The 100008
      // bytes here need two such blocks, about 10 bytes of framing, which fits the allowance of
      // 16.
      EXPECT_LE(zip.Items(4)->CompressedSize(), entries[4].second.size() + 16);
    }
  }
}

TEST(Zip, DuplicateNamesAreRefusedWithoutRegardToCase) {
  TMemoryStream out, src;
  Put(src, "x");
  TPruvZipArchive zip;
  zip.OpenWrite(&out);
  zip.AddStream(u"Word/A.xml", &src);
  // The message quotes the name as given in the refused call, not the spelling already stored.
  ExpectMessage([&] { zip.AddStream(u"word/a.XML", &src); }, "Duplicate file \"word/a.XML\" in Zip");
  // The refusal leaves the archive open for further entries, and the count of 2 below shows that
  // the refused one was not recorded.
  zip.AddStream(u"word/b.xml", &src);
  zip.Close();
  TPruvZipArchive back;
  back.OpenRead(&out);
  EXPECT_EQ(back.Count(), 2);
}

TEST(Zip, DuplicateNamesInAReadArchiveFindTheFirst) {
  // Write two different entries, then rename the second to the first's name in both records.
  std::string z = MakeZip({{"a.xml", "first"}, {"b.xml", "second"}});
  // The name occurs in the local header and again in the central record. Changing one letter keeps
  // its length, so every offset in the archive still holds.
  for (size_t p = z.find("b.xml"); p != std::string::npos; p = z.find("b.xml", p + 1)) z[p] = 'a';
  TMemoryStream in;
  Put(in, z);
  TPruvZipArchive zip;
  zip.OpenRead(&in);
  ASSERT_EQ(zip.Count(), 2);
  EXPECT_EQ(zip.Find(u"a.xml"), 0);
  // The second entry is hidden from Find but can still be reached by index with its own data.
  EXPECT_EQ(EntryText(zip, 1), "second");
}

TEST(Zip, NamesAreNormalisedAsTheyAreAdded) {
  // Without relative paths the name is cut after the last backslash or colon, not at a forward
  // slash, hence "/docs/a.txt" from "C:/docs/a.txt". With them, the drive or the host and share
  // go, and backslashes become slashes.
  struct Case {
    const char16_t *in;
    const char16_t *plain;     // without relative paths
    const char16_t *relative;  // with them
  } cases[] = {
      {u"word/document.xml", u"word/document.xml", u"word/document.xml"},
      {u"C:\\docs\\a.txt", u"a.txt", u"docs/a.txt"},
      {u"dir\\sub\\x.bin", u"x.bin", u"dir/sub/x.bin"},
      {u"\\\\host\\share\\dir\\f.txt", u"f.txt", u"dir/f.txt"},
      {u"C:/docs/a.txt", u"/docs/a.txt", u"docs/a.txt"},
  };
  TPruvZipArchive zip;
  for (const Case &c : cases) {
    zip.FStoreRelativePath = false;
    EXPECT_EQ(zip.NormalizeName(c.in), c.plain) << StringToUTF8(c.in);
    zip.FStoreRelativePath = true;
    EXPECT_EQ(zip.NormalizeName(c.in), c.relative) << StringToUTF8(c.in);
  }
}

TEST(Zip, FolderEntriesWhenAsked) {
  TMemoryStream out, src;
  Put(src, "data");
  TPruvZipArchive zip;
  // Folder entries need the path inside the name, so relative paths are switched on as well.
  zip.FStoreFolders = zip.FStoreRelativePath = true;
  zip.OpenWrite(&out);
  zip.AddStream(u"a/b/c.txt", &src);
  zip.AddStream(u"a/d.txt", &src);
  zip.Close();
  TPruvZipArchive back;
  back.OpenRead(&out);
  ASSERT_EQ(back.Count(), 4);
  // Each folder comes before the first file inside it and only once: "a/" is not repeated for
  // "a/d.txt". Two files and two folders make the four entries.
  const char16_t *names[] = {u"a/", u"a/b/", u"a/b/c.txt", u"a/d.txt"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(back.Items(i)->Name(), names[i]);
  EXPECT_TRUE(back.Items(0)->FIsFolder);
  EXPECT_FALSE(back.Items(2)->FIsFolder);
}

TEST(Zip, StreamsWithoutArchivesOpenEmpty) {
  // The cases are an empty stream, one shorter than the 22 bytes of an end record, a longer one
  // without signatures, and one of 70000 bytes, more than the 22 + 65535 = 65557 an end record and
  // its comment can span. Each opens without an exception.
  for (const std::string &s : {std::string(), std::string("short"), std::string(100, 'x'), Noise(70000, 9)}) {
    TMemoryStream in;
    Put(in, s);
    TPruvZipArchive zip;
    zip.OpenRead(&in);
    EXPECT_EQ(zip.Count(), 0) << s.size();
  }
}

TEST(Zip, EndRecordBehindTheLongestComment) {
  std::string z = MakeZip({{"a.txt", "alpha"}, {"b.txt", "beta"}});
  std::string comment = Noise(65535, 4);
  // Noise may contain "PK" by chance. Breaking up each pair makes sure that no false signature
  // lies behind the real end record.
  for (size_t p = comment.find("PK"); p != std::string::npos; p = comment.find("PK", p)) comment[p] = 'Q';
  // The last two bytes of the end record are the comment's length, which must agree with the 65535
  // bytes appended. The record then begins 65557 bytes before the end, the farthest the format
  // allows.
  Set16(z, z.size() - 2, 65535);
  TMemoryStream in;
  Put(in, z + comment);
  TPruvZipArchive zip;
  zip.OpenRead(&in);
  ASSERT_EQ(zip.Count(), 2);
  EXPECT_EQ(EntryText(zip, 1), "beta");
}

TEST(Zip, TheEndRecordNearestTheEndWins) {
  std::string z = MakeZip({{"a.txt", "alpha"}, {"b.txt", "beta"}});
  std::string end = z.substr(z.size() - 22);
  std::string second = end;
  // The copy claims one entry instead of two, in both count fields, so the number read tells which
  // record was used.
  Set16(second, 8, 1);
  Set16(second, 10, 1);
  // Declares the appended copy as the first record's comment, so both records are consistent with
  // the stream's length and only their position decides.
  Set16(z, z.size() - 2, 22);
  TMemoryStream in;
  Put(in, z + second);
  TPruvZipArchive zip;
  zip.OpenRead(&in);
  EXPECT_EQ(zip.Count(), 1);
}

TEST(Zip, EntriesWithADataDescriptor) {
  std::string data = "streamed " + std::string(3000, 's');
  for (bool withEnd : {true, false}) {
    TMemoryStream in;
    Put(in, StreamedZip("s.txt", data, withEnd));
    TPruvZipArchive zip;
    zip.OpenRead(&in);
    ASSERT_EQ(zip.Count(), 1) << withEnd;
    // Without an end record the entry is found by scanning and its end by inflating.
    EXPECT_EQ(zip.HasBadEntries(), !withEnd);
    // The local header holds zero here, so the size has to come from the central record or, when
    // scanning, from inflating.
    EXPECT_EQ(zip.Items(0)->UncompressedSize(), data.size());
    EXPECT_EQ(EntryText(zip, 0), data);
  }
}

// Entries whose headers carry their sizes (and offset) in ZIP64 extra fields read as any other,
// through the central directory and by scanning the local headers; a header marked so without the
// field holding the numbers is refused.
TEST(Zip, Zip64HeadersOfSmallEntries) {
  const Entries entries = {{"[Content_Types].xml", "<Types/>" + std::string(500, ' ')},
                           {"word/document.xml", Noise(3000, 7)}};
  const struct {
    const char *What;
    bool CentralMarked, WithEnd;
  } cases[] = {{"local headers marked, central plain", false, true},
               {"local and central headers marked", true, true},
               {"local headers marked, no central directory", false, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    TMemoryStream in;
    Put(in, Zip64Zip(entries, c.CentralMarked, c.WithEnd));
    TPruvZipArchive zip;
    zip.OpenRead(&in);
    ASSERT_EQ(zip.Count(), 2);
    // Scanning alone sets the flag, although both entries are whole and read back correctly.
    EXPECT_EQ(zip.HasBadEntries(), !c.WithEnd);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(zip.Items(i)->UncompressedSize(), static_cast<int64_t>(entries[i].second.size()));
      EXPECT_EQ(EntryText(zip, i), entries[i].second);
    }
  }
  // Sizes marked, but the extra field holds another kind of field, a short one, or a size beyond 32 bits.
  const std::string wrong[] = {Le16(0x5455) + Le16(5) + std::string(5, '\0'), Le16(1) + Le16(8) + std::string(8, '\0'),
                               Le16(1) + Le16(16) + Le32(0) + Le32(1) + Le32(0) + Le32(1)};
  // In the third field each size has low half 0 and high half 1, that is 2^32, one more than 32
  // bits can hold. All three are refused even though the central record is plain and carries the
  // right sizes.
  for (const std::string &extra : wrong) {
    TMemoryStream in;
    Put(in, Zip64Zip(entries, false, true, &extra));
    TPruvZipArchive zip;
    ExpectMessage([&] { zip.OpenRead(&in); }, "File is not a valid ZIP file");
  }
}

TEST(Zip, ScanningRecoversTheEntriesOfACutArchive) {
  std::string z = MakeZip({{"a.txt", "alpha alpha"}, {"b.bin", Noise(5000, 5)}, {"c.txt", "gamma"}});
  // Cut inside the third entry's data: the directory is gone, two entries are whole.
  size_t third = z.find("c.txt");
  TMemoryStream in;
  Put(in, z.substr(0, third + 5 + 2));
  TPruvZipArchive zip;
  zip.OpenRead(&in);
  ASSERT_EQ(zip.Count(), 2);
  EXPECT_TRUE(zip.HasBadEntries());
  // Counts the local headers met, including the third whose data is cut off, while Count gives
  // only the entries that could be recovered.
  EXPECT_EQ(zip.LocalHeaderNumFiles(), 3);
  EXPECT_EQ(EntryText(zip, 0), "alpha alpha");
  EXPECT_EQ(EntryText(zip, 1), Noise(5000, 5));
}

TEST(Zip, LyingHeadersAreRejectedBeforeAllocating) {
  const std::string good = MakeZip({{"a.txt", "alpha alpha alpha"}, {"b.txt", "beta"}});
  const size_t end = good.size() - 22;
  // Offset 16 of the end record holds the start of the central directory.
  const uint32_t cd = Get32(good, end + 16);
  // Offsets 8, 18 and 22 in the first local header are method, packed size and unpacked size. In
  // the directory, cd + 42 is the first record's header offset, and cd + 28 + 46 + 5 is the second
  // record's name length, one record with a 5-letter name further on. The last case differs in its
  // message because offset 5 lies inside the stream but has no header signature.
  struct Case {
    const char *what;
    std::function<void(std::string &)> spoil;
    const char *message;
  } cases[] = {
      {"entry count beyond the stream", [&](std::string &z) { Set16(z, end + 8, 0xFFFF); },
       "File is not a valid ZIP file"},
      {"directory offset beyond the stream", [&](std::string &z) { Set32(z, end + 16, 0x7FFFFFF0); },
       "File is not a valid ZIP file"},
      {"name longer than the stream", [&](std::string &z) { Set16(z, cd + 28 + 46 + 5, 0xFFFF); },
       "File is not a valid ZIP file"},
      {"local header beyond the stream", [&](std::string &z) { Set32(z, cd + 42, 0x7FFFFFF0); },
       "File is not a valid ZIP file"},
      {"local header overlapping the end",
       [&](std::string &z) { Set32(z, cd + 42, static_cast<uint32_t>(z.size() - 10)); },
       "File is not a valid ZIP file"},
      {"compressed size beyond the stream", [&](std::string &z) { Set32(z, 18, 0x10000000); },
       "File is not a valid ZIP file"},
      {"uncompressed size no deflate can reach", [&](std::string &z) { Set32(z, 22, 0xFFFFFFF0); },
       "File is not a valid ZIP file"},
      {"stored entry larger than its data",
       [&](std::string &z) {
         // Method 0 means stored, where both sizes must agree; the next line makes the unpacked
         // size one larger than the packed one.
         Set16(z, 8, 0);
         Set32(z, 22, Get32(z, 18) + 1);
       },
       "File is not a valid ZIP file"},
      {"local header offset to no header", [&](std::string &z) { Set32(z, cd + 42, 5); }, "Unknown zip file"},
  };
  for (const Case &c : cases) {
    // Each case starts from a fresh copy, so only one field is wrong at a time. The captured
    // offsets fit every copy because they have the same length.
    std::string z = good;
    c.spoil(z);
    TMemoryStream in;
    Put(in, z);
    TPruvZipArchive zip;
    ExpectMessage([&] { zip.OpenRead(&in); }, c.message);
  }
}

TEST(Zip, EntryStreamRules) {
  std::string z = MakeZip({{"stored.txt", ""}, {"d.txt", std::string(100, 'd')}});
  // Make a stored entry with content by hand-patching: store "hello" uncompressed.
  std::string s = "PK\x03\x04" + Le16(10) + Le16(0) + Le16(0) + Le32(0) + Le32(0x3610A686) + Le32(5) + Le32(5) +
                  Le16(1) + Le16(0) + "s" + "hello" + "TRAILING";
  TMemoryStream in;
  Put(in, s);
  TPruvZipArchive zip;
  zip.OpenRead(&in);
  ASSERT_EQ(zip.Count(), 1);
  TPruvZipFile *e = zip.Items(0);
  char buf[100];
  // An entry has to be opened itself; opening the archive does not make it readable.
  ExpectMessage([&] { e->Read(buf, 1); }, "ZIP file is not open");
  e->OpenRead();
  // Asks for 100 bytes and gets the 5 that the entry holds.
  EXPECT_EQ(e->Read(buf, sizeof buf), 5);  // never past the entry
  EXPECT_EQ(std::string(buf, 5), "hello");
  // Positions count from the start of the entry, not of the archive: reading two bytes from
  // position 1 of "hello" gives "el".
  EXPECT_EQ(e->Seek(1, soBeginning), 1);
  EXPECT_EQ(e->Read(buf, 2), 2);
  EXPECT_EQ(std::string(buf, 2), "el");
  ExpectMessage([&] { e->Seek(0, soEnd); }, "__TODO__");
  ExpectMessage([&] { e->Write(buf, 1); }, "Not implemented, write");
  e->Close();
  // An unknown method fails when the entry is opened.
  std::string u = s;
  // Offset 8 is the method field of the local header.
  Set16(u, 8, 12);
  Put(in, u);
  // The same archive object is opened again on the new content. An unknown method does not stop
  // this step; only opening the entry fails.
  zip.OpenRead(&in);
  ExpectMessage([&] { zip.Items(0)->OpenRead(); }, "Unsupported compression method");
}

TEST(Zip, DosTimes) {
  struct Case {
    // Upper half: years since 1980 << 9, month << 5, day. Lower half: hour << 11, minute << 5,
    // seconds halved. The 10 in the first case therefore stands for 20 seconds.
    uint32_t dos;
    TDateTime value;  // 0: impossible
  } cases[] = {
      {(((2023u - 1980) << 9 | 3 << 5 | 15) << 16) | (12u << 11 | 30u << 5 | 10u),
       45000 + (12 * 3600 + 30 * 60 + 20) / 86400.0},
      {((0u << 9 | 1 << 5 | 1) << 16), 29221},             // 1980-01-01
      {((44u << 9 | 2 << 5 | 29) << 16), 45351},           // 2024-02-29
      {0, 0},                                              // month 0, day 0
      {((43u << 9 | 2 << 5 | 29) << 16), 0},               // 2023-02-29
      {((43u << 9 | 13 << 5 | 1) << 16), 0},               // month 13
      {((43u << 9 | 1 << 5 | 1) << 16) | (24u << 11), 0},  // hour 24
      {((43u << 9 | 1 << 5 | 1) << 16) | (60u << 5), 0},   // minute 60
  };
  for (const Case &c : cases) {
    EXPECT_DOUBLE_EQ(DosDateTimeToDateTime(c.dos), c.value) << std::hex << c.dos;
    // Impossible stamps are left out of the way back: they all give 0, which converts to the
    // earliest DOS date and not to the original bits.
    if (c.value != 0) {
      EXPECT_EQ(DateTimeToDosDateTime(c.value), c.dos);
    }
  }
  // Outside what DOS can hold: clamped.
  EXPECT_EQ(DateTimeToDosDateTime(0), (1u << 5 | 1u) << 16);
  // Shifting by 25 leaves the 7-bit year field. Day 100000 falls after 2107, the last year it can
  // hold, so the field stays at its maximum of 127.
  EXPECT_EQ(DateTimeToDosDateTime(100000) >> 25, 127u);
}

TEST(Zip, NonAsciiNamesSurvive) {
  std::string z = MakeZip({{"d\xC3\xA9j\xC3\xA0/\xE6\x96\x87.txt", "x"}});
  TMemoryStream in;
  Put(in, z);
  TPruvZipArchive zip;
  zip.OpenRead(&in);
  ASSERT_EQ(zip.Count(), 1);
  // The name goes in as UTF-8 and must come back as the same UTF-16 text, with two accented
  // letters and one Chinese character.
  EXPECT_EQ(zip.Items(0)->Name(), u"d\u00e9j\u00e0/\u6587.txt");
  // Only the ASCII letters differ in case here; the accented ones are spelled as stored.
  EXPECT_EQ(zip.Find(u"D\u00e9J\u00e0/\u6587.TXT"), 0);
}

TEST(Zip, AnEntryThatFailsLeavesNoTrace) {
  // A source stream that breaks in the middle of its data.
  struct Broken : TMemoryStream {
    // Writing is inherited unchanged, so the stream has a size of 4 and fails only when its data
    // is read.
    Int64 Read(void *, Int64) override { throw EReadError("Stream read error"); }
  };
  TMemoryStream out, ok;
  Put(ok, "fine");
  Broken bad;
  bad.WriteBuffer("data", 4);
  TPruvZipArchive zip;
  zip.OpenWrite(&out);
  zip.AddStream(u"a.txt", &ok);
  // The stream's own exception reaches the caller, and the archive must still accept the next
  // entry.
  EXPECT_THROW(zip.AddStream(u"b.txt", &bad), EReadError);
  zip.AddStream(u"c.txt", &ok);
  zip.Close();
  TPruvZipArchive back;
  back.OpenRead(&out);
  ASSERT_EQ(back.Count(), 2);
  // Index 1 is c.txt: the failed entry left neither a directory record nor bytes that would shift
  // the offsets of what follows.
  EXPECT_EQ(EntryText(back, 1), "fine");
}

TEST(Zip, RewritingALongerStreamLeavesNoOldTail) {
  TMemoryStream out;
  Put(out, MakeZip({{"big.bin", Noise(50000, 8)}}));
  TMemoryStream src;
  Put(src, "small");
  TPruvZipArchive zip;
  // The stream still holds a much longer archive. If its tail remained after writing, the old end
  // record would lie nearest the end and be the one found when reading.
  zip.OpenWrite(&out);
  zip.AddStream(u"s.txt", &src);
  zip.Close();
  TPruvZipArchive back;
  back.OpenRead(&out);
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(EntryText(back, 0), "small");
}

// Bytes added through a prepacked stream make the very archive their plain copy makes, whatever the
// archive's compression; a prepacked stream whose bytes were changed is deflated as it now is.
TEST(Zip, PrepackedBytesMakeTheSameArchive) {
  // Both ways of building the archive must see the same time, or their headers would differ.
  FixedClock clock(EncodeDate(2024, 5, 6));
  std::string xml;
  // The changing number keeps the text from being one repeated piece, while the markup around it
  // still deflates well. The loop stops once 7000 bytes are reached.
  for (int i = 0; xml.size() < 7000; ++i) xml += "<a:clr n=\"" + std::to_string(i * 37 % 1000) + "\"/>";
  const std::string png = "\x89PNG\r\n\x1A\n" + Noise(3000, 7);
  // Made once and shared by all rounds, so whatever they keep has to serve every compression
  // setting.
  TPruvPrepacked prepackedXml(xml), prepackedPng(png);
  // Follows the same steps as MakeZip, since the results are compared byte for byte; only the way
  // entries are added is left to the caller.
  auto archive = [](TZipCompressionType compression, const std::function<void(TPruvZipArchive &)> &add) {
    TMemoryStream out;
    TPruvZipArchive zip;
    zip.OpenWrite(&out);
    zip.FWriteCompression = compression;
    add(zip);
    zip.Close();
    return Bytes(out);
  };
  // ctFast comes twice so that the shared prepacked objects are used at that setting again after
  // another one.
  for (TZipCompressionType compression : {ctNormal, ctFast, ctMaximum, ctFast}) {
    SCOPED_TRACE(static_cast<int>(compression));
    const std::string plain = MakeZip({{"theme.xml", xml}, {"image.png", png}}, compression);
    EXPECT_EQ(archive(compression,
                      [&](TPruvZipArchive &zip) {
                        TPruvPrepackedStream a(prepackedXml), b(prepackedPng);
                        zip.AddStream(u"theme.xml", &a);
                        zip.AddStream(u"image.png", &b);
                      }),
              plain);
    std::string changed = xml;
    // The same edit is made to a plain copy and, below, through the stream at position 100.
    changed[100] = 'Z';
    EXPECT_EQ(archive(compression,
                      [&](TPruvZipArchive &zip) {
                        TPruvPrepackedStream a(prepackedXml);
                        a.SetPosition(100);
                        // Overwrites one byte in this stream only. The shared object must stay as
                        // it was, or the comparison with the plain archive would fail in the next
                        // round.
                        a.WriteBuffer("Z", 1);
                        zip.AddStream(u"theme.xml", &a);
                      }),
              MakeZip({{"theme.xml", changed}}, compression));
  }
}

TEST(Zip, WrittenArchivesPassOtherTools) {
  const bool haveUnzip = kdn::test::HaveCommand("unzip"), havePython = kdn::test::HaveCommand("python3");
  // One of the two tools is enough to go on; each check below runs only if its own tool was found.
  KDN_REQUIRE_TOOL(haveUnzip || havePython, "unzip or python3");
  auto path = TempFile("tools.zip");
  {
    // The inner block ends the file stream's life before the tools open the path. The archive is
    // declared after the stream and so is destroyed before it.
    TFileStream f(path.string(), fmCreate);
    TPruvZipArchive zip;
    zip.OpenWrite(&f);
    Entries entries = {{"[Content_Types].xml", "<Types/>"},
                       {"empty.txt", ""},
                       {"word/document.xml", std::string(20000, 'w')},
                       {"media/n.bin", Noise(300000, 2)},
                       {"d\xC3\xA9j\xC3\xA0.txt", "accent"}};
    for (const auto &[name, data] : entries) {
      TMemoryStream src;
      Put(src, data);
      zip.AddStream(UTF8ToString(name), &src);
    }
    zip.Close();
  }
  if (haveUnzip) {
    // The option -t unpacks every entry and checks its CRC without writing files; exit code 0
    // means that no error was found.
    EXPECT_EQ(std::system(("unzip -tqq '" + path.string() + "' >/dev/null 2>&1").c_str()), 0);
  }
  if (havePython) {
    // The script exits with 0 only if testzip finds no bad entry, there are five names, the noise
    // entry has its full length and the accented name is listed. The doubled backslashes leave the
    // escapes for Python to decode, so the command line stays ASCII.
    std::string py =
        "python3 -c \"import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); "
        "sys.exit(1 if z.testzip() is not None or len(z.namelist())!=5 or "
        "z.read('media/n.bin').__len__()!=300000 or 'd\\u00e9j\\u00e0.txt' not in z.namelist() else 0)\" '" +
        path.string() + "'";
    EXPECT_EQ(std::system(py.c_str()), 0);
  }
  // Reached even after a failed check, because EXPECT does not leave the test.
  std::filesystem::remove(path);
}
