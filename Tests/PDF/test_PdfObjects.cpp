// The object model and the writer: number and string formats, escaping, containers, streams.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "PDF/KDNPdfEngine.h"
#include "PdfTestSupport.h"
#include "rtl/CodePages.h"
#include "rtl/DateUtils.h"
#include "rtl/Streams.h"

namespace kdn {
namespace {

using pdftest::PdfTest;

// What a writer without destination holds after AFill.
template <typename F>
std::string Written(F AFill, TPdfDocument *ADoc = nullptr) {
  // The returned text covers everything AFill wrote, even the hundreds of bytes of
  // HugeFloatsFitTheBuffer. ADoc matters where the output depends on the document, as in
  // FarEastText.
  TMemoryStream m;
  TPdfWrite w(ADoc, &m);
  AFill(w);
  return w.ToPDFString();
}

TEST(PdfWrite, NumberForms) {
  struct Case {
    double value;
    const char *withSpace;
    const char *trimmed;
  };
  // Add rounds to two decimals, but AddWithSpace writes anything smaller than 0.01 in size as 0,
  // so -0.009 gives "-0.01" from one and "0 " from the other. 128 / 255 is 0.50196 and loses its
  // trailing zero to become 0.5.
  const Case cases[] = {{0.004, "0 ", "0"},
                        {-0.009, "0 ", "-0.01"},
                        {0.01, "0.01 ", "0.01"},
                        {12, "12 ", "12"},
                        {2.5, "2.5 ", "2.5"},
                        {0.5, "0.5 ", "0.5"},
                        {100.25, "100.25 ", "100.25"},
                        {-3.14159, "-3.14 ", "-3.14"},
                        {128 / 255.0, "0.5 ", "0.5"}};
  for (const Case &c : cases) {
    EXPECT_EQ(Written([&](TPdfWrite &w) { w.AddWithSpace(c.value); }), c.withSpace) << c.value;
    EXPECT_EQ(Written([&](TPdfWrite &w) { w.Add(c.value); }), c.trimmed) << c.value;
  }
  // The second argument is a fixed digit count, padded with zeros; a negative number becomes all
  // zeros instead of carrying a sign.
  EXPECT_EQ(Written([](TPdfWrite &w) { w.Add(Int64(17), 10); }), "0000000017 ");
  EXPECT_EQ(Written([](TPdfWrite &w) { w.Add(Int64(-5), 10); }), "0000000000 ");
  // With an explicit number of decimals the trailing zeros stay.
  EXPECT_EQ(Written([](TPdfWrite &w) { w.AddWithSpace(1.0, 6); }), "1.000000 ");
  EXPECT_EQ(Written([](TPdfWrite &w) { w.Add(-1234567).Add(' ').AddWithSpace(999); }), "-1234567 999 ");
  EXPECT_EQ(Written([](TPdfWrite &w) { w.AddHex("\x01\xAB").AddHex4(0xBEEF); }), "01ABBEEF");
  // Red is the lowest byte: 80 gives 0.5, FF gives 1 and 00 gives 0.
  EXPECT_EQ(Written([](TPdfWrite &w) { w.AddColorStr(0x00FF80); }), "0.5 1 0 ");
}

// Floats of any magnitude keep their whole text, also with a nearly full buffer.
TEST(PdfWrite, HugeFloatsFitTheBuffer) {
  // Different fills move the point at which the long numbers meet the end of the buffer.
  for (int fill : {0, 400, 480, 505}) {
    std::string out = Written([&](TPdfWrite &w) {
      w.Add(std::string(static_cast<size_t>(fill), 'x'));
      w.AddWithSpace(1e300).Add(1e300).AddWithSpace(-1e250, 6);
    });
    ASSERT_EQ(out.substr(0, static_cast<size_t>(fill)), std::string(static_cast<size_t>(fill), 'x'));
    std::string rest = out.substr(static_cast<size_t>(fill));
    // 1e300 has 301 digits plus ".0", so 304 with the blank and 303 without. The double nearest
    // 1e250 lies just below it and has 250 digits; sign, point, six decimals and blank make 259.
    EXPECT_EQ(rest.size(), 304u + 303u + 259u) << fill;
    EXPECT_EQ(rest.substr(0, 2), "10");
  }
  // PDF has no notation for NaN, so it is written as 0.
  EXPECT_EQ(Written([](TPdfWrite &w) { w.AddWithSpace(std::numeric_limits<double>::quiet_NaN()); }), "0 ");
  // Whole numbers past the 32-bit range stay reals, so that readers do not overflow an integer.
  EXPECT_EQ(Written([](TPdfWrite &w) { w.Add(4294967296.0).Add(' ').Add(2147483647.0); }), "4294967296.0 2147483647");
}

TEST(PdfWrite, StringAndNameEscaping) {
  // The explicit length of 8 keeps the final null byte, which is written as \000.
  TPdfText t(std::string("a(b)c\\d\0", 8));
  EXPECT_EQ(Written([&](TPdfWrite &w) { t.WriteTo(w); }), "(a\\(b\\)c\\\\d\\000)");
  // Five control characters have letter escapes; 01 and E9 pass through as raw bytes.
  EXPECT_EQ(Written([](TPdfWrite &w) { w.AddEscape("\b\t\n\f\r\x01\xE9", 7); }), "\\b\\t\\n\\f\\r\x01\xE9");
  struct Case {
    const char *name, *written;
  };
  // In names the blank, #, the delimiters, control characters and bytes from 7F up become # and
  // two hex digits, so a reader can't take them for the end of the name.
  const Case names[] = {{"Arial Bold", "/Arial#20Bold"}, {"A#B", "/A#23B"},
                        {"a/b(c)", "/a#2Fb#28c#29"},     {"x\x7F\xE9", "/x#7F#E9"},
                        {"Tab\there", "/Tab#09here"},    {"Plain-Name_1.2", "/Plain-Name_1.2"}};
  for (const Case &c : names) {
    TPdfName n(c.name);
    EXPECT_EQ(Written([&](TPdfWrite &w) { n.WriteTo(w); }), c.written);
  }
  // Content text: no-break space becomes a blank, and bytes are marked as used.
  EXPECT_EQ(Written([](TPdfWrite &w) { w.AddEscapeText("a(\xA0)", nullptr); }), "a\\( \\)");
}

TEST(PdfWrite, TextStrings) {
  TPdfTextString western(u"Caf\u00E9");
  EXPECT_EQ(Written([&](TPdfWrite &w) { western.WriteTo(w); }), "(Caf\xE9)");
  // One character outside the Western code page turns the whole string, its plain A included, into
  // UTF-16 hex after the mark FEFF.
  TPdfTextString greek(u"\u03A9A");
  EXPECT_EQ(Written([&](TPdfWrite &w) { greek.WriteTo(w); }), "<FEFF03A90041>");
  EXPECT_EQ(greek.Value(), u"\u03A9A");
}

// In a double-byte system code page, text with lead bytes goes out as UTF-16.
TEST(PdfWrite, FarEastText) {
  SetSystemCodePage(932);
  TPdfDocument doc(false, 932);
  TPdfText t("A\x82\xA0");  // "A" and hiragana a in Shift-JIS
  TPdfText plain("abc");
  EXPECT_EQ(Written([&](TPdfWrite &w) { t.WriteTo(w); }, &doc), "<FEFF00413042>");
  EXPECT_EQ(Written([&](TPdfWrite &w) { plain.WriteTo(w); }, &doc), "(abc)");
  // The system code page is global, so it is put back to the default here; the same bytes then go
  // out as a plain literal.
  SetSystemCodePage(0);
  EXPECT_EQ(Written([&](TPdfWrite &w) { t.WriteTo(w); }, &doc), "(A\x82\xA0)");
}

TEST(PdfObjects, Containers) {
  TPdfXref xref;
  TPdfDictionary d(&xref);
  d.AddItem("A", 1);
  d.AddItem("B", "Name");
  d.AddItem("A", 2);
  // Adding A again drops the old entry and appends the new one, so A now comes after B.
  EXPECT_EQ(Written([&](TPdfWrite &w) { d.WriteTo(w); }), "<</B/Name/A 2>>");
  EXPECT_THROW(d.AddItem("C", static_cast<TPdfObject *>(nullptr)), EPdfInvalidValue);

  // release gives up ownership here because the cross-reference table takes the object over; a
  // second AddObject for it must throw.
  auto *indirect = std::make_unique<TPdfDictionary>(&xref).release();
  xref.AddObject(indirect);
  EXPECT_EQ(indirect->ObjectNumber(), 1);
  EXPECT_THROW(xref.AddObject(indirect), EPdfInvalidOperation);
  TPdfArray a(&xref);
  // A numbered object may appear twice, since each entry is only a reference.
  a.AddItem(indirect);
  a.AddItem(indirect);
  auto *direct = std::make_unique<TPdfNumber>(7).release();
  EXPECT_EQ(a.AddItem(direct), 2);
  // A direct object given a second time gets its existing index, 2, so the array holds it once.
  EXPECT_EQ(a.AddItem(direct), 2);
  a.AddItem(std::make_unique<TPdfName>("N"));
  EXPECT_EQ(Written([&](TPdfWrite &w) { a.WriteTo(w); }), "[1 0 R 1 0 R 7/N]");
  EXPECT_EQ(a.Items(0), indirect);
  EXPECT_TRUE(a.RemoveName("N"));
  EXPECT_FALSE(a.RemoveName("N"));

  d.AddItem("Ref", indirect);
  EXPECT_EQ(d.PdfDictionaryByName("Ref"), indirect);
  // Lookup by kind answers null when the value is of another kind.
  EXPECT_EQ(d.PdfNumberByName("Ref"), nullptr);
  EXPECT_EQ(d.ValueByName("Missing"), nullptr);
  EXPECT_EQ(xref.GetObject(-1), nullptr);
  EXPECT_EQ(xref.GetObject(99), nullptr);
  // WriteValueTo writes a numbered object, and d was never given a number.
  EXPECT_THROW(d.WriteValueTo(*std::make_unique<TPdfWrite>(nullptr, nullptr)), EPdfInvalidOperation);

  TMemoryStream m;
  TPdfWrite w(nullptr, &m);
  TPdfXref empty;
  empty.WriteTo(w);
  // Even an empty table has entry 0, the head of the free list with generation 65535.
  EXPECT_EQ(w.ToPDFString(), "xref\n0 1\n0000000000 65535 f \n");
}

TEST_F(PdfTest, StreamFilterBySize) {
  TPdfDocument doc;
  // 100 bytes is where compression starts: 99 bytes go out as they are, 100 through Flate.
  for (int size : {99, 100}) {
    auto *s = std::make_unique<TPdfStream>(&doc).release();
    s->Writer().Add(std::string(static_cast<size_t>(size), 'a'));
    std::string out = Written([&](TPdfWrite &w) { s->WriteValueTo(w); }, &doc);
    if (size == 99) {
      EXPECT_NE(out.find("<</Length 99>>\nstream\n"), std::string::npos) << out;
    } else {
      size_t p = out.find("/Length ");
      int len = std::atoi(out.c_str() + p + 8);
      EXPECT_LT(len, 100);
      EXPECT_NE(out.find("/Filter/FlateDecode>>"), std::string::npos) << out;
      // Length must be the compressed size, so exactly that many bytes after "stream" and its line
      // break must inflate to the original text.
      size_t data = out.find("stream\n") + 7;
      EXPECT_EQ(pdftest::Inflate(out.substr(data, static_cast<size_t>(len))), std::string(100, 'a'));
    }
  }
  auto *empty = std::make_unique<TPdfStream>(&doc).release();
  std::string out = Written([&](TPdfWrite &w) { empty->WriteValueTo(w); }, &doc);
  EXPECT_NE(out.find("<</Length 0>>\nstream\n\nendstream\nendobj\n"), std::string::npos) << out;
}

TEST(PdfObjects, WholeNumbers) {
  EXPECT_EQ(PdfWholeNumber(2.5, true), 2);
  // With false the fraction is cut toward zero, giving -2 and not -3.
  EXPECT_EQ(PdfWholeNumber(-2.7, false), -2);
  // Values beyond 32 bits stop at the nearest limit, and NaN becomes 0.
  EXPECT_EQ(PdfWholeNumber(1e30, true), 2147483647);
  EXPECT_EQ(PdfWholeNumber(-1e30, false), -2147483647 - 1);
  EXPECT_EQ(PdfWholeNumber(std::nan(""), true), 0);
}

TEST(PdfObjects, Dates) {
  TDateTime t = EncodeDateTime(2024, 1, 31, 23, 59, 59, 900);
  // The 900 milliseconds are dropped; rounding them up would carry the date into February.
  EXPECT_EQ(_DateTimeToPdfDate(t), "D:20240131235959Z");
  EXPECT_EQ(_PdfDateToDateTime("D:20240131235959Z"), EncodeDateTime(2024, 1, 31, 23, 59, 59, 0));
  // In turn: a digit missing, a 31 February, an hour of 24 and a letter among the digits.
  for (const char *bad : {"D:2024013123595", "D:20240231235959", "D:20240131245959", "D:2024013123x959"})
    EXPECT_THROW(_PdfDateToDateTime(bad), EConvertError) << bad;
}

}  // namespace
}  // namespace kdn
