// The standard security handler: permission values, keys, what is encrypted, decryption by qpdf.
#include <gtest/gtest.h>

#include <cstring>

#include "PDF/KDNPdfEngine.h"
#include "PdfTestSupport.h"
#include "TestSupport.h"
#include "gdi/KDNDIBitmap.h"
#include "rtl/Streams.h"

namespace kdn {
namespace {

using namespace pdftest;

// Checks encrypted files from two sides: the dictionary the engine writes, and what qpdf makes of
// the file with the user, owner or a wrong password. TPdfEncryption::New builds the handler, which
// goes to the document's constructor, so encryption is fixed before any content exists.
// RichEncryptedFile supplies a document with many kinds of strings and streams, which is decrypted
// and searched for the original values. The parts that run qpdf first require it to be installed.
class PdfEncryptionTest : public PdfTest {};

// Cuts out the text from "/Encrypt<<" up to and including the next ">>", or gives an empty string
// for a file without the key. The caller compares only the head, because the O entry after it
// depends on the passwords.
std::string EncryptDictionary(const std::string &AFile) {
  size_t p = AFile.find("/Encrypt<<");
  if (p == std::string::npos) return std::string();
  return AFile.substr(p, AFile.find(">>", p) + 2 - p);
}

TEST_F(PdfEncryptionTest, PermissionValues) {
  const TPdfEncryptionPermissions all = {epPrinting,         epGeneralEditing,        epContentCopy,
                                         epAuthoringComment, epFillingForms,          epContentExtraction,
                                         epDocumentAssembly, epPrintingHighResolution};
  struct Case {
    TPdfEncryptionLevel level;
    TPdfEncryptionPermissions permissions;
    const char *dictionary;
  };
  // P is a signed 32-bit number in which each permission sets one bit. With 128-bit keys and
  // nothing allowed it is -3904; printing adds 4 and gives -3900, and all eight add 3900 and give
  // -4. With 40-bit keys the base is -64, and copying adds 16 to give -48.
  const Case cases[] = {{elRC4_128, {}, "/Filter/Standard/V 2/R 3/Length 128/P -3904/O("},
                        {elRC4_128, all, "/Filter/Standard/V 2/R 3/Length 128/P -4/O("},
                        {elRC4_128, {epPrinting}, "/Filter/Standard/V 2/R 3/Length 128/P -3900/O("},
                        {elRC4_40, {}, "/Filter/Standard/V 1/R 2/Length 40/P -64/O("},
                        {elRC4_40, {epContentCopy}, "/Filter/Standard/V 1/R 2/Length 40/P -48/O("}};
  for (const Case &c : cases) {
    TPdfDocument doc(false, 0, false, TPdfEncryption::New(c.level, u"", u"owner", c.permissions));
    doc.AddPage();
    std::string f = Save(doc);
    // The 10 is the length of "/Encrypt<<", which the table leaves out.
    EXPECT_EQ(EncryptDictionary(f).substr(0, 10 + std::strlen(c.dictionary)), std::string("/Encrypt<<") + c.dictionary);
    ExpectValidPdf(f);
  }
  // No encryption is expressed as a null handler, the same value HeadersByFormat passes for its
  // plain documents.
  EXPECT_EQ(TPdfEncryption::New(elNone, u"u", u"o", {}), nullptr);
  try {
    // Only the owner password is compulsory; the cases above all work with an empty user password.
    TPdfEncryption::New(elRC4_128, u"user", u"", {});
    FAIL();
  } catch (const EPdfInvalidOperation &e) {
    EXPECT_EQ(e.Message(), u"TPdfEncryptionRC4MD5 expect a non void owner password");
  }
}

// A file whose strings, streams and palettes all decrypt with either password.
std::string RichEncryptedFile(TPdfEncryptionLevel ALevel, TPdfEncryptionPermissions APermissions) {
  TPdfDocument doc(true, 0, false, TPdfEncryption::New(ALevel, u"user", u"owner", APermissions));
  // This title fits Windows-1252 and the subject below doesn't, so both ways of writing a string
  // pass through encryption.
  doc.Info()->SetTitle(u"Secret \u00E9 title");
  doc.Info()->SetSubject(u"\u4E2D\u6587 subject");
  doc.AddPage();
  doc.Canvas()->SetPDFFont(doc.GetStandardFont(1, {}), 12);
  doc.Canvas()->TextOut(72, 700, "Hidden words");
  auto pal = std::make_unique<TKDNDIBitmap>(4, 4, pf8bit);
  for (int i = 0; i < 256; ++i)
    pal->Palette()[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 0x5A, 0};
  TPdfBox at = PdfBox(100, 100, 40, 40);
  doc.CreateOrGetImage(pal.get(), &at);
  doc.CreateOutline(u"Chapter \u4E00", 1, 700);
  // The parentheses in the address have to be escaped inside a PDF string, which the test checks
  // after decryption.
  doc.CreateHyperLink(PdfRect(0, 0, 50, 50), "https://example.org/a?b=(c)");
  return Save(doc);
}

TEST_F(PdfEncryptionTest, DecryptsWithBothPasswords) {
  KDN_REQUIRE_TOOL(test::HaveCommand("qpdf"), "qpdf");
  for (TPdfEncryptionLevel level : {elRC4_40, elRC4_128}) {
    std::string f = RichEncryptedFile(level, {epPrinting, epContentCopy});
    EXPECT_EQ(f.find("Hidden words"), std::string::npos);
    EXPECT_EQ(f.find("Secret"), std::string::npos);
    ExpectValidPdf(f, "user");
    ExpectValidPdf(f, "owner");
    std::string path = TempFile(f), out;
    EXPECT_EQ(RunTool("qpdf --show-encryption --password=user '" + path + "'", out), 0) << out;
    EXPECT_NE(out.find("Supplied password is user password"), std::string::npos) << out;
    EXPECT_NE(out.find("print low resolution: allowed"), std::string::npos) << out;
    EXPECT_NE(out.find("extract for any purpose: allowed"), std::string::npos) << out;
    EXPECT_NE(out.find("modify other: not allowed"), std::string::npos) << out;
    EXPECT_EQ(RunTool("qpdf --show-encryption --password=owner '" + path + "'", out), 0) << out;
    EXPECT_NE(out.find("Supplied password is owner password"), std::string::npos) << out;
    // A wrong password must make qpdf fail; otherwise the successes above would prove little.
    EXPECT_NE(RunTool("qpdf --check --password=wrong '" + path + "'", out), 0);
    // Decrypted, the strings and the palette read back as written.
    std::string plain = path + ".plain";
    // The qdf form expands the streams, and with object streams disabled every object is plain
    // text, so simple searches work below. The user password is enough to decrypt.
    ASSERT_EQ(
        RunTool("qpdf --password=user --decrypt --qdf --object-streams=disable '" + path + "' '" + plain + "'", out), 0)
        << out;
    std::string d = kdn::test::ReadFileBytes(plain);
    EXPECT_NE(d.find("/Title (Secret \xE9 title)"), std::string::npos);
    EXPECT_NE(d.find("/Subject <feff4e2d65870020007300750062006a006500630074>"), std::string::npos);
    EXPECT_NE(d.find("(Hidden words) Tj"), std::string::npos);
    EXPECT_NE(d.find("/Title <feff004300680061007000740065007200204e00>"), std::string::npos);
    EXPECT_NE(d.find("/URI (https://example.org/a?b=\\(c\\))"), std::string::npos);
    EXPECT_NE(d.find("/Producer (Quorvel PDF engine 2.00.49)"), std::string::npos);
    EXPECT_NE(d.find("/CreationDate (D:20240131235959Z)"), std::string::npos);
    size_t idx = d.find("/Indexed");
    ASSERT_NE(idx, std::string::npos);
    size_t lt = d.find('<', idx);
    // Colours are saved in the reverse order of the bitmap's fields: entry 0 is {00, FF, 5A} and
    // becomes 5aff00, entry 1 becomes 5afe01. The 22 characters cover the bracket, three whole
    // entries and half of the fourth.
    EXPECT_EQ(d.substr(lt, 22), "<5aff005afe015afd025af") << d.substr(idx, 80);
    std::remove(path.c_str());
    std::remove(plain.c_str());
  }
}

TEST_F(PdfEncryptionTest, PasswordsAndKeys) {
  // 40 characters: only the first 32 bytes count, so both passwords open the file alike.
  String longPassword = u"0123456789abcdefghijklmnopqrstuvWXYZWXYZ";
  TPdfDocument doc(false, 0, false, TPdfEncryption::New(elRC4_128, longPassword, u"\u20ACowner", {}));
  doc.AddPage();
  auto *enc = dynamic_cast<TPdfEncryptionRC4MD5 *>(doc.Encryption());
  ASSERT_NE(enc, nullptr);
  // 128 bits are 16 bytes, and the key is already there before the document is saved.
  EXPECT_EQ(enc->InternalKey().size(), 16u);
  std::string f = Save(doc);
  KDN_REQUIRE_TOOL(test::HaveCommand("qpdf"), "qpdf");
  ExpectValidPdf(f, "0123456789abcdefghijklmnopqrstuv");
  // The tail differs from the original one, yet the file opens, since the first 32 characters
  // agree.
  ExpectValidPdf(f, "0123456789abcdefghijklmnopqrstuvIGNORED");
  ExpectValidPdf(f, "\x80owner");  // the euro sign in Windows-1252
}

}  // namespace
}  // namespace kdn
