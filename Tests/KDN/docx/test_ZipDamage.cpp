// Damaged and oversized parts: a CRC-32 that does not match the data, and parts (or packages) that
// inflate beyond the archive's limit. Every fixture is generated here.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "DocxReadFixture.h"
#include "DocxTestSupport.h"
#include "foundation/KDNReadWriteZIP5.h"
#include "foundation/KDNZip5.h"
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
  zip.FInflateLimit = 200000;  // what the parts say they hold fits
  std::vector<std::string> told;
  zip.FOnDamage = [&](const String &APart, const String &) { told.push_back(StringToUTF8(APart)); };
  EXPECT_EQ(ReadEntry(zip, 2), std::string(1000, 'c'));
  EXPECT_EQ(told, std::vector<std::string>{"big.bin"});
}

// A package whose parts together say they inflate beyond the limit is refused at the first part
// read, before any is inflated, though each part alone would fit.
TEST(ZipDamage, ThePackageLimitIsHeldBeforeThePartsAreInflated) {
  const std::string z = MakeZip({{"first.bin", std::string(70000, 'a')}, {"second.bin", std::string(70000, 'b')}});
  TMemoryStream in;
  Put(in, z);
  TPruvZipArchive zip;
  zip.OpenRead(&in);
  zip.FInflateLimit = 100000;
  ExpectMessage([&] { ReadEntry(zip, 0); },
                "The package inflates to more than the limit of 100000 bytes (at the part \"second.bin\")");
  // Within the limit, the same parts read as before.
  zip.OpenRead(&in);
  zip.FInflateLimit = 140000;
  EXPECT_EQ(ReadEntry(zip, 0), std::string(70000, 'a'));
  EXPECT_EQ(ReadEntry(zip, 1), std::string(70000, 'b'));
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

// Damage the DOCX reader gets over keeps what could be read and is recorded as a warning naming the
// part, once: elements nested deeper than the reader keeps (in the body, and inside content kept
// verbatim), a part whose XML ends inside its elements (within a tag or after one), and deflated
// data that end before the part's size.
TEST(ZipDamage, DamageTheReaderGetsOverIsAWarningNamingThePart) {
  using kdn::test::NS;
  using kdn::test::P;
  using kdn::test::R_;
  std::string deepBody, deepKept;
  for (int i = 0; i < 300; ++i) deepBody += "<w:ins>" + R_("d");
  for (int i = 0; i < 300; ++i) deepBody += "</w:ins>";
  for (int i = 0; i < 100; ++i) deepKept += "<x:n k=\"" + std::to_string(i) + "\">";
  for (int i = 0; i < 100; ++i) deepKept += "</x:n>";
  const std::string drawing =
      "<w:r><w:drawing><wp:inline xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">"
      "<wp:extent cx=\"12700\" cy=\"12700\"/><wp:docPr id=\"1\" name=\"p\"/>"
      "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:graphicData "
      "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic "
      "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:spPr><a:extLst><a:ext uri=\"u\" "
      "xmlns:x=\"urn:x\">" +
      deepKept + "</a:ext></a:extLst></pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
  const std::string head = "<w:document " + NS + "><w:body>" + P(R_("before"));
  const std::string tail = P(R_("after")) + "</w:body></w:document>";
  const std::string deep = "nests elements deeper than the reader keeps";
  const std::string cut = "is cut short: its data end before its elements are closed";
  const std::string ends = "is damaged: its data end before its size";
  const struct {
    const char *Name;
    std::string Document, Styles;
    bool CutDeflated;  // the document's compressed data without their last 20 bytes
    std::string Text;
    std::vector<std::string> Warnings;  // "<part> <what>"
  } cases[] = {
      {"nested in the body", head + P(deepBody) + tail, "", false, "", {"word/document.xml " + deep}},
      {"nested in kept content",
       head + P(drawing) + tail,
       "",
       false,
       "before\n\nafter\n",
       {"word/document.xml " + deep}},
      {"ends within a tag", head + "<w:p><w:r><w:t>cu", "", false, "before\ncu\n", {"word/document.xml " + cut}},
      {"ends after a tag",
       head + P(R_("whole")) + "<w:p>",
       "",
       false,
       "before\nwhole\n\n",
       {"word/document.xml " + cut}},
      {"the styles end early",
       head + tail,
       "<w:styles " + NS + "><w:style w:type=\"paragraph\" w:styleId=\"A\">",
       false,
       "before\nafter\n",
       {"word/styles.xml " + cut}},
      {"deflated data cut", head + P(R_(std::string(3000, 'z'))) + tail, "", true, "", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    kdn::test::Parts parts = {
        {"[Content_Types].xml", "<Types/>"},
        {"_rels/.rels", kdn::test::Rels(kdn::test::Rel("rId1", "officeDocument", "word/document.xml"))},
        {"word/document.xml", c.Document},
        {"word/_rels/document.xml.rels",
         kdn::test::Rels(c.Styles.empty() ? "" : kdn::test::Rel("rId2", "styles", "styles.xml"))}};
    if (!c.Styles.empty()) parts.push_back({"word/styles.xml", c.Styles});
    std::string z = MakeZip(parts);
    if (c.CutDeflated) {
      const size_t local = z.find("word/document.xml") - 30;
      SetField(z, "word/document.xml", 18, 20, Get32(z, local + 18) - 20);
    }
    TMemoryStream in;
    Put(in, z);
    TKDNErrorManager errors;
    TKDNLogDocEditor doc{aldtMain, &errors, nullptr};
    TKDNReadDOCX(&doc).LoadFromStream(&in);
    const std::string text = kdn::test::DocText(doc.Paras());
    std::vector<std::string> warnings;
    for (const TKDNErrorEntry &e : errors.Entries()) {
      EXPECT_EQ(e.Number, 3600);
      warnings.push_back(StringToUTF8(e.Text));
    }
    if (c.CutDeflated) {
      // As much of the text as the data hold, and both what the package and what the XML tell.
      EXPECT_EQ(text.rfind("before\n", 0), 0u) << text;
      EXPECT_EQ(text.find("after"), std::string::npos) << text;
      ASSERT_EQ(warnings.size(), 2u);
      EXPECT_EQ(warnings[0], "The part \"word/document.xml\" " + ends);
      EXPECT_EQ(warnings[1].rfind("The part \"word/document.xml\" " + cut, 0), 0u) << warnings[1];
      continue;
    }
    if (std::string(c.Name) == "nested in the body") {
      // The runs of the levels the reader keeps, none below them.
      EXPECT_EQ(text.rfind("before\nd", 0), 0u) << text;
      EXPECT_LT(std::count(text.begin(), text.end(), 'd'), 256);
      EXPECT_NE(text.find("after"), std::string::npos);
    } else {
      EXPECT_EQ(text, c.Text);
    }
    ASSERT_EQ(warnings.size(), c.Warnings.size());
    for (size_t i = 0; i < warnings.size(); ++i) {
      const std::string &w = c.Warnings[i];
      const std::string expected = "The part \"" + w.substr(0, w.find(' ')) + "\" " + w.substr(w.find(' ') + 1);
      EXPECT_EQ(warnings[i].rfind(expected, 0), 0u) << warnings[i];
    }
  }
}

// A main document part that is not XML holding a document (not XML at all, empty, another top
// element) is the load's error: there is nothing to read around (before: an empty document and a
// warning that the part is cut short). The same in a part the document stands without (styles, a
// header) stays a warning, and the text is read.
TEST(ZipDamage, AMainPartThatIsNoDocumentIsTheLoadsError) {
  using kdn::test::NS;
  using kdn::test::P;
  using kdn::test::R_;
  const std::string document = "<w:document " + NS + "><w:body>" + P(R_("text")) +
                               "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId3\"/></w:sectPr>"
                               "</w:body></w:document>";
  const std::string header = "<w:hdr " + NS + ">" + P(R_("head")) + "</w:hdr>";
  const std::string styles = "<w:styles " + NS + "/>";
  const std::string notXml = "<<<not xml";
  const std::string error =
      "The main document part \"word/document.xml\" cannot be read: it is not XML holding a document element.";
  const struct {
    const char *Name;
    std::string Document, Styles, Header;
    std::string Failure;  // the load's error; none: the warning below
    std::string Warned;   // the part a warning names
  } cases[] = {
      {"main part not XML", notXml, styles, header, error, ""},
      {"main part empty", "", styles, header, error, ""},
      {"main part of another top element", "<?xml version=\"1.0\"?><other/>", styles, header, error, ""},
      {"styles not XML", document, notXml, header, "", "word/styles.xml"},
      {"header not XML", document, styles, notXml, "", "word/header1.xml"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string rels =
        kdn::test::Rel("rId2", "styles", "styles.xml") + kdn::test::Rel("rId3", "header", "header1.xml");
    TMemoryStream in;
    Put(in, MakeZip({{"[Content_Types].xml", "<Types/>"},
                     {"_rels/.rels", kdn::test::Rels(kdn::test::Rel("rId1", "officeDocument", "word/document.xml"))},
                     {"word/document.xml", c.Document},
                     {"word/_rels/document.xml.rels", kdn::test::Rels(rels)},
                     {"word/styles.xml", c.Styles},
                     {"word/header1.xml", c.Header}}));
    TKDNErrorManager errors;
    TKDNLogDocEditor doc{aldtMain, &errors, nullptr};
    if (!c.Failure.empty()) {
      ExpectMessage([&] { TKDNReadDOCX(&doc).LoadFromStream(&in); }, c.Failure);
      // Nothing claims that the part was read in part.
      EXPECT_EQ(errors.Entries().size(), 0u);
      continue;
    }
    TKDNReadDOCX(&doc).LoadFromStream(&in);
    EXPECT_EQ(kdn::test::DocText(doc.Paras()), "text\n");
    ASSERT_EQ(errors.Entries().size(), 1u);
    EXPECT_EQ(StringToUTF8(errors.Entries()[0].Text).rfind("The part \"" + c.Warned + "\" is cut short", 0), 0u)
        << StringToUTF8(errors.Entries()[0].Text);
  }
}
