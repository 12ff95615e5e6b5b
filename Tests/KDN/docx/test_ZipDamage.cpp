// Damaged and oversized parts: a CRC-32 that does not match the data, and parts (or packages) that
// inflate beyond the archive's limit. Every fixture is generated here.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DocxReadFixture.h"
#include "DocxTestSupport.h"
#include "docx/KDNReadWriteZIP5.h"
#include "docx/KDNZip5.h"
#include "rtl/Unicode.h"

using namespace kdn;
using kdn::test::ExpectMessage;

namespace {

std::string Bytes(TMemoryStream &m) {
  return std::string(reinterpret_cast<const char *>(m.Memory()), static_cast<size_t>(m.Size()));
}

void Put(TMemoryStream &m, const std::string &s) {
  m.Clear();
  m.WriteBuffer(s.data(), static_cast<int64_t>(s.size()));
  m.SetPosition(0);
}

uint32_t Get32(const std::string &s, size_t at) {
  return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8 | static_cast<uint8_t>(s[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}
void Set32(std::string &s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

std::string Noise(size_t n, unsigned seed) {
  std::string s(n, '\0');
  uint32_t x = seed;
  for (char &c : s) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

std::string MakeZip(const std::vector<std::pair<std::string, std::string>> &entries) {
  TMemoryStream out;
  TPruvZipArchive zip;
  zip.OpenWrite(&out);
  for (const auto &[name, data] : entries) {
    TMemoryStream src;
    Put(src, data);
    zip.AddStream(UTF8ToString(name), &src);
  }
  zip.Close();
  return Bytes(out);
}

// Rewrites a 32-bit field of the named entry in its local header and its central record (the field's
// offsets within each), as a damaged or forged archive has them.
void SetField(std::string &z, const std::string &name, size_t localAt, size_t centralAt, uint32_t value) {
  for (size_t i = z.find(name); i != std::string::npos; i = z.find(name, i + 1)) {
    if (i >= 30 && z.compare(i - 30, 4, "PK\x03\x04") == 0) Set32(z, i - 30 + localAt, value);
    if (i >= 46 && z.compare(i - 46, 4, "PK\x01\x02") == 0) Set32(z, i - 46 + centralAt, value);
  }
}
void SetCrc(std::string &z, const std::string &name, uint32_t crc) {
  SetField(z, name, 14, 16, crc);
}
void SetUncompressedSize(std::string &z, const std::string &name, uint32_t size) {
  SetField(z, name, 22, 24, size);
}
uint32_t CrcOf(const std::string &z, const std::string &name) {
  return Get32(z, z.find(name) - 30 + 14);
}

// The entry's bytes read in pieces of APiece through the archive's own entry stream.
std::string ReadEntry(TPruvZipArchive &zip, int index, int64_t APiece = 65536) {
  TPruvZipFile *e = zip.Items(index);
  e->OpenRead();
  std::string r;
  std::vector<char> buf(static_cast<size_t>(APiece));
  for (Int64 n; (n = e->Read(buf.data(), APiece)) > 0;) r.append(buf.data(), static_cast<size_t>(n));
  e->Close();
  return r;
}

const std::string Message = "The part \"word/document.xml\" is damaged: its data do not match their CRC-32";

}  // namespace

// A CRC-32 that does not match is found however the part is read (whole or in small pieces, stored
// or deflated): without a handler the part is refused naming it; with one, the handler is told and
// the bytes come as they are.
TEST(ZipDamage, ACrcMismatchNamesThePart) {
  const std::string text = "<w:document>" + std::string(5000, 'x') + "</w:document>";
  std::string deflated = MakeZip({{"a.txt", "fine"}, {"word/document.xml", text}});
  SetCrc(deflated, "word/document.xml", CrcOf(deflated, "word/document.xml") ^ 1);
  // A stored entry whose data lost a bit on the way ("hello" with the CRC-32 of "hello").
  const std::string name = "word/document.xml";
  std::string stored = "PK\x03\x04" + std::string("\x0A\x00\x00\x00\x00\x00\x00\x00\x00\x00", 10) +
                       std::string("\x86\xA6\x10\x36\x05\x00\x00\x00\x05\x00\x00\x00", 12) +
                       std::string(1, static_cast<char>(name.size())) + std::string(3, '\0') + name + "hellp";
  struct Case {
    const char *what;
    std::string zip;
    int index;
    std::string bytes;
  } cases[] = {{"deflated", deflated, 1, text}, {"stored", stored, 0, "hellp"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (int64_t piece : {int64_t{7}, int64_t{65536}}) {
      TMemoryStream in;
      Put(in, c.zip);
      TPruvZipArchive zip;
      zip.OpenRead(&in);
      try {
        ReadEntry(zip, c.index, piece);
        ADD_FAILURE() << "no damage reported";
      } catch (const EZipPartError &e) {
        EXPECT_EQ(StringToUTF8(e.Message()), Message);
        EXPECT_EQ(e.Part(), u"word/document.xml");
      }
      std::vector<std::string> told;
      zip.FOnDamage = [&](const String &APart, const String &AMessage) {
        told.push_back(StringToUTF8(APart) + "|" + StringToUTF8(AMessage));
      };
      EXPECT_EQ(ReadEntry(zip, c.index, piece), c.bytes);
      // Told once for the entry, not again on a second reading.
      EXPECT_EQ(ReadEntry(zip, c.index, piece), c.bytes);
      EXPECT_EQ(told, std::vector<std::string>{"word/document.xml|" + Message});
    }
  }
  // The undamaged entry reads without a word; so does one read only in part.
  TMemoryStream in;
  Put(in, deflated);
  TPruvZipArchive zip;
  zip.OpenRead(&in);
  EXPECT_EQ(ReadEntry(zip, 0), "fine");
  TPruvZipFile *e = zip.Items(1);
  e->OpenRead();
  char head[12];
  EXPECT_EQ(e->Read(head, sizeof head), 12);
  e->Close();
}

// A loaded DOCX whose main part is damaged keeps its text and records the damage as a warning that
// names the part; a package read without an error manager refuses the damaged part.
TEST(ZipDamage, ADamagedDocxPartIsAWarningOfTheLoad) {
  TMemoryStream pkg;
  kdn::test::MakeDocx(pkg, kdn::test::P(kdn::test::R_("Still here")));
  std::string z = Bytes(pkg);
  SetCrc(z, "word/document.xml", CrcOf(z, "word/document.xml") + 1);
  TMemoryStream in;
  Put(in, z);
  TKDNErrorManager errors;
  TKDNLogDocEditor doc{aldtMain, &errors, nullptr};
  TKDNReadDOCX(&doc).LoadFromStream(&in);
  EXPECT_NE(kdn::test::DocText(doc.Paras()).find("Still here"), std::string::npos);
  EXPECT_EQ(errors.WarningCount(), 1);
  ASSERT_EQ(errors.Entries().size(), 1u);
  EXPECT_EQ(StringToUTF8(errors.Entries()[0].Text), Message);
  EXPECT_EQ(errors.Entries()[0].Number, 3600);

  TKDNLogDocEditor bare{aldtMain, nullptr, nullptr};
  in.SetPosition(0);
  ExpectMessage([&] { TKDNReadDOCX(&bare).LoadFromStream(&in); }, Message);
}

// A part that inflates beyond the limit is refused before it is inflated, naming the part and the
// limit; so is the part that takes the parts read from one package together beyond it. A header
// that claims less than its data inflate to gets no more than it claims (and its CRC-32 tells).
TEST(ZipDamage, TheInflateLimit) {
  const std::string z = MakeZip({{"small.bin", std::string(60000, 'a')},
                                 {"other.bin", std::string(60000, 'b')},
                                 {"big.bin", std::string(300000, 'c')}});
  TMemoryStream in;
  Put(in, z);
  TPruvZipArchive zip;
  zip.OpenRead(&in);
  zip.FInflateLimit = 100000;
  ExpectMessage([&] { ReadEntry(zip, 2); },
                "The part \"big.bin\" inflates to 300000 bytes, more than the limit of 100000 bytes");
  EXPECT_EQ(ReadEntry(zip, 0), std::string(60000, 'a'));
  EXPECT_EQ(ReadEntry(zip, 0), std::string(60000, 'a'));  // counted once
  try {
    ReadEntry(zip, 1);
    ADD_FAILURE() << "the package went beyond the limit";
  } catch (const EZipPartError &e) {
    EXPECT_EQ(StringToUTF8(e.Message()),
              "The package inflates to more than the limit of 100000 bytes (at the part \"other.bin\")");
    EXPECT_EQ(e.Part(), u"other.bin");
  }

  std::string lying = z;
  SetUncompressedSize(lying, "big.bin", 1000);
  Put(in, lying);
  zip.OpenRead(&in);
  std::vector<std::string> told;
  zip.FOnDamage = [&](const String &APart, const String &) { told.push_back(StringToUTF8(APart)); };
  EXPECT_EQ(ReadEntry(zip, 2), std::string(1000, 'c'));
  EXPECT_EQ(told, std::vector<std::string>{"big.bin"});
}

// The default limit (1 GiB) refuses the 2 GiB part of a 2 MB package without inflating it; the
// default is settable for the archives opened after.
TEST(ZipDamage, TheDefaultLimitRefusesAPartOfTwoGigabytes) {
  EXPECT_EQ(ZipInflateLimit(), int64_t{1} << 30);
  std::string z = MakeZip({{"word/document.xml", Noise(2100000, 3)}});
  SetUncompressedSize(z, "word/document.xml", 0x80000000u);
  TMemoryStream in;
  Put(in, z);
  TPruvZipArchive zip;
  zip.OpenRead(&in);
  ExpectMessage([&] { ReadEntry(zip, 0); },
                "The part \"word/document.xml\" inflates to 2147483648 bytes, more than the limit of 1073741824 "
                "bytes");
  SetZipInflateLimit(1000);
  TPruvZipArchive small;
  SetZipInflateLimit(int64_t{1} << 30);
  EXPECT_EQ(small.FInflateLimit, 1000);
  // Through the DOCX reader the refusal is the load's error, with the limit then in force.
  TMemoryStream pkg;
  kdn::test::MakeDocx(pkg, kdn::test::P(kdn::test::R_(std::string(20000, 'x'))));
  const std::string d = Bytes(pkg);
  const uint32_t size = Get32(d, d.find("word/document.xml") - 30 + 22);
  SetZipInflateLimit(10000);
  TKDNErrorManager errors;
  TKDNLogDocEditor doc{aldtMain, &errors, nullptr};
  pkg.SetPosition(0);
  ExpectMessage([&] { TKDNReadDOCX(&doc).LoadFromStream(&pkg); }, "The part \"word/document.xml\" inflates to " +
                                                                      std::to_string(size) +
                                                                      " bytes, more than the limit of 10000 bytes");
  SetZipInflateLimit(int64_t{1} << 30);
}
