/*
 * Checks how the clipboard object turns text, RTF, HTML, bitmaps and metafiles into clipboard
 * blocks and back. Both sides meet in one process-wide store: the tests write through the object
 * and inspect the raw blocks, or put raw blocks there as another program would and read them
 * through the object. The store outlives a test, so each test puts its own data there before it
 * reads. Writing goes between OpenWrite and Close, whereas the read methods are also called here
 * on a closed clipboard.
 */
#include <gtest/gtest.h>

#include <functional>

#include "TestSupport.h"
#include "gdi/KDNImageCodecs.h"
#include "rtl/CodePages.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"
#include "system/KDNPlatformWin.h"

using namespace kdn;

namespace {

TKDNClipboardStore &Store() {
  return TKDNClipboardStore::Instance();
}

// What another program leaves on the clipboard: the store emptied and filled directly.
void OtherProgramWrites(std::initializer_list<std::pair<Integer, std::string>> formats) {
  // Nothing goes through the clipboard object, so these blocks carry no mark of this library.
  // Blocks with NUL bytes need std::string's length argument, or they would end at the first NUL.
  Store().Empty();
  for (const auto &[f, bytes] : formats) Store().SetData(f, TBytes(bytes.begin(), bytes.end()));
}

// A missing stream fails the test and gives an empty string instead of a null access. The position
// must be 0, since callers are meant to read the stream without rewinding it.
std::string Bytes(TStream *s) {
  EXPECT_NE(s, nullptr);
  if (!s) return {};
  EXPECT_EQ(s->Position(), 0);
  std::string b(static_cast<size_t>(s->Size()), '\0');
  s->ReadBuffer(b.data(), s->Size());
  return b;
}

// Registering the same name again gives the same number, so this can be called wherever the format
// is needed.
Integer Html() {
  return Store().RegisterFormat(u"HTML Format");
}

}  // namespace

TEST(Clipboard, TagsEveryCopyWithTheNextWriteNumber) {
  TKDNClipboardWin c;
  for (int copy = 0; copy < 2; ++copy) {
    c.OpenWrite();
    c.SetAsText(u"copy");
    c.Close();
  }
  // WriteId is the number the next copy will get. Counting starts at 0, so after two copies it is
  // 2 while the mark on the clipboard still carries 1.
  EXPECT_EQ(c.WriteId(), 2);
  const Integer tag = c.HasFormat(u"KDN Writer");
  // HasFormat gives the format's number or -1 when it is not offered. The test stops here on
  // failure because the tag is used to fetch data below.
  ASSERT_GE(tag, CF_FIRSTREGISTERED);
  // "Quorvel:2.00.49:1" and a NUL, two bytes per character.
  const std::string text = "Quorvel:2.00.49:1";
  // The mark is built as UTF-16 with the low byte first, so an ASCII character is its code
  // followed by a zero byte.
  TBytes want;
  for (char ch : text) want.insert(want.end(), {uint8_t(ch), 0});
  want.insert(want.end(), {0, 0});
  EXPECT_EQ(Store().GetData(tag), want);

  // Any clipboard object, not just the writer, recognises the mark and reads its number.
  TKDNClipboardWin reader;
  reader.OpenRead();
  EXPECT_TRUE(reader.IsInternal());
  EXPECT_EQ(reader.ReadId(), 1);
  reader.Close();

  // A mark whose number is not a number still marks the data as this library's.
  Store().SetData(tag, TBytes{'Q', 0, ':', 0, 'x', 0, ':', 0, 'y', 0, 0, 0});
  // The third field, "y", is not a number, so ReadId falls to -1; the presence of the format is
  // enough for IsInternal, whatever the text says.
  EXPECT_TRUE(reader.IsInternal());
  EXPECT_EQ(reader.ReadId(), -1);

  // Another program's data has no mark.
  c.IsInternal();
  // The object has just looked at the mark, so a false answer now shows that it asks the store
  // again and does not rely on what it saw before.
  OtherProgramWrites({{CF_UNICODETEXT, std::string("h\0i\0\0\0", 6)}});
  EXPECT_FALSE(c.IsInternal());
  EXPECT_EQ(c.ReadId(), -1);
}

TEST(Clipboard, TextTravelsAsUnicodeAndIsReadFromEitherTextFormat) {
  TKDNClipboardWin c;
  c.OpenWrite();
  c.SetAsText(u"na\u00efve \u20ac");
  c.Close();
  EXPECT_EQ(c.GetAsText(), u"na\u00efve \u20ac");
  // The 8-bit text offered besides is in the system code page.
  EXPECT_EQ(Store().GetData(CF_TEXT), (TBytes{'n', 'a', 0xEF, 'v', 'e', ' ', 0x80, 0}));
  auto stream = c.GetAsStreamText();
  // The stream ends before the NUL: 7 bytes here, while the block in the store has 8.
  EXPECT_EQ(Bytes(stream.get()), "na\xEFve \x80");

  struct Case {
    const char *What;
    Integer Format;
    // Blocks come from other programs, so a terminating NUL, an even length or any content at all
    // cannot be relied on. Three bytes "o\0k" hold one whole UTF-16 unit, and the odd byte is
    // dropped.
    std::string Block;
    String Text;
  } cases[] = {
      {"8-bit text only", CF_TEXT, std::string("caf\xE9\0", 5), u"caf\u00e9"},
      {"UTF-16 with its NUL", CF_UNICODETEXT, std::string("o\0k\0\0\0", 6), u"ok"},
      {"UTF-16 without a NUL", CF_UNICODETEXT, std::string("o\0k\0", 4), u"ok"},
      {"UTF-16 cut in a character", CF_UNICODETEXT, std::string("o\0k", 3), u"o"},
      {"junk after the NUL", CF_UNICODETEXT, std::string("a\0\0\0z\0", 6), u"a"},
      {"an empty block", CF_UNICODETEXT, std::string(), u""},
  };
  for (const auto &k : cases) {
    OtherProgramWrites({{k.Format, k.Block}});
    EXPECT_EQ(c.GetAsText(), k.Text) << k.What;
  }
}

TEST(Clipboard, AllowedFormatsGateReadersAndWriters) {
  TKDNClipboardWin c;
  // A copy in a format that is not allowed is skipped quietly: SetAsText below neither raises nor
  // leaves a text block.
  c.SetOkCopyFormats({acfRTF});
  c.OpenWrite();
  c.SetAsText(u"not copied");
  TMemoryStream rtf;
  rtf.WriteBuffer("{\\rtf1 x}", 9);
  // SetAsStreamRTF takes the bytes from the current position on, and writing left that at the end.
  rtf.SetPosition(0);
  c.SetAsStreamRTF(&rtf);
  c.Close();
  TKDNHasClipboardFormat f = c.Formats();
  EXPECT_TRUE(f[acfRTF]);
  EXPECT_FALSE(f[acfText]);

  // RTF is still on the clipboard; the null stream comes from the paste setting alone, as the next
  // read with acfRTF allowed shows.
  c.SetOkPasteFormats({acfText});
  EXPECT_EQ(c.GetAsStreamRTF(), nullptr);
  c.SetOkPasteFormats({acfRTF});
  EXPECT_EQ(Bytes(c.GetAsStreamRTF().get()), "{\\rtf1 x}");

  // Now text is offered but not allowed. A refused string read gives an empty string, a refused
  // stream read gives null.
  OtherProgramWrites({{CF_UNICODETEXT, std::string("t\0\0\0", 4)}});
  c.SetOkPasteFormats({acfRTF});
  EXPECT_EQ(c.GetAsText(), u"");
  EXPECT_EQ(c.GetAsStreamText(), nullptr);
  EXPECT_EQ(c.GetAsStreamHTML(), nullptr);
  EXPECT_EQ(c.GetAsStreamBMP(), nullptr);
  EXPECT_EQ(c.GetAsStreamWMF(), nullptr);
}

TEST(Clipboard, FormatsReportsWhatIsOffered) {
  TKDNClipboardWin c;
  struct Case {
    const char *What;
    std::vector<std::pair<Integer, std::string>> Data;
    // The flags are positions in this fixed order, so a change in the order of the formats has to
    // be carried into the rows below. Either text format sets both text flags, since one can be
    // read in place of the other.
    TKDNHasClipboardFormat Want;  // none, RTF, HTML, text, 8-bit text, bitmap, metafile
  } cases[] = {
      {"nothing", {}, {false, false, false, false, false, false, false}},
      {"UTF-16 text", {{CF_UNICODETEXT, std::string("a\0\0\0", 4)}}, {false, false, false, true, true, false, false}},
      {"8-bit text", {{CF_TEXT, std::string("a\0", 2)}}, {false, false, false, true, true, false, false}},
      {"rich text and HTML",
       {{Store().RegisterFormat(u"rich text FORMAT"), "{\\rtf1}"}, {Html(), "<html></html>"}},
       {false, true, true, false, false, false, false}},
      {"a bitmap", {{CF_DIB, std::string(40, '\0')}}, {false, false, false, false, false, true, false}},
      {"an enhanced metafile", {{CF_ENHMETAFILE, "\x01"}}, {false, false, false, false, false, false, true}},
      {"a metafile picture", {{CF_METAFILEPICT, "\x01"}}, {false, false, false, false, false, false, true}},
  };
  for (const auto &k : cases) {
    // Without emptying, a format from the previous row would still be offered and set its flag
    // again.
    Store().Empty();
    for (const auto &[fmt, bytes] : k.Data) Store().SetData(fmt, TBytes(bytes.begin(), bytes.end()));
    EXPECT_EQ(c.Formats(), k.Want) << k.What;
  }
  // Formats opens and closes by itself, leaving an open clipboard open.
  c.OpenRead();
  // Code that has the clipboard open may ask for the formats halfway, so the call must not close
  // what it did not open.
  c.Formats();
  EXPECT_TRUE(Store().IsOpen());
  c.Close();
  c.Formats();
  EXPECT_FALSE(Store().IsOpen());
}

TEST(Clipboard, RegisteredNamesMatchInAnyCase) {
  TKDNClipboardWin c;
  // The Unicode block is an empty text, just a NUL, and still counts as offered.
  OtherProgramWrites({{Store().RegisterFormat(u"My Private Format"), "x"}, {CF_UNICODETEXT, std::string(2, '\0')}});
  EXPECT_EQ(c.HasFormat(u"MY PRIVATE format"), Store().RegisterFormat(u"my private format"));
  EXPECT_EQ(c.HasFormat(u"Rich Text Format"), -1);  // registered, but not offered
  EXPECT_EQ(c.HasFormat(u""), -1);                  // standard formats have no name
  EXPECT_TRUE(c.HasFormat(CF_UNICODETEXT));
  EXPECT_FALSE(c.HasFormat(CF_DIB));
}

TEST(Clipboard, HtmlFormatGivesTheFragmentTheHeaderPointsAt) {
  TKDNClipboardWin c;
  // A header whose offsets are 105 and 500: the fragment is bytes 105 to 499 (characters 106 to
  // 500 counted from 1).
  std::string header = "Version:0.9\r\nStartHTML:000000105\r\nEndHTML:000000500\r\n";
  // The header has 53 bytes, so 52 dots bring the block to offset 105. Letters then fill it up to
  // 500, and the tail after that must not be returned.
  std::string block = header + std::string(105 - header.size(), '.');
  // Neighbouring letters differ, so a fragment that starts one byte early or late does not compare
  // equal. The fragment has 500 - 105 = 395 bytes.
  for (int i = 0; block.size() < 500; ++i) block += char('a' + i % 26);
  block += "<!--after the end-->";
  OtherProgramWrites({{Html(), block}});
  EXPECT_EQ(c.GetAsHTML(), UTF8ToString(block.substr(105, 395)));
  EXPECT_EQ(Bytes(c.GetAsStreamHTML().get()), block.substr(105, 395));

  // Usable offsets win, with an end past the block cut back to its length; an end before the
  // start, or a start past the block, gives nothing. Without usable offsets the text from "<html"
  // on is taken. In the first row the two keys take 13 + 11 = 24 bytes, so 24 to 28 is "abcd".
  struct Case {
    const char *What;
    std::string Block;
    std::string Fragment;
  } cases[] = {
      {"lower-case keys", "starthtml:24\nendhtml:28\nabcdefgh", "abcd"},
      {"no offsets, a preamble before <html", "Version:1\r\n  <html><b>x</b></html> \r\n\0", "<html><b>x</b></html>"},
      {"no offsets, <html at the start", "<html>x</html>  ", "<html>x</html>  "},
      {"neither", "just text", "just text"},
      {"end before start", "StartHTML:30\r\nEndHTML:20\r\n<html></html>", ""},
      {"start past the end", "StartHTML:999\r\nEndHTML:1000\r\n", ""},
      {"end past the end", "StartHTML:28\r\nEndHTML:9999\r\n<html>x</html>", "<html>x</html>"},
      {"offsets that are no numbers", "StartHTML:abc\r\nEndHTML:40\r\n <html>y</html>", "<html>y</html>"},
  };
  for (const auto &k : cases) EXPECT_EQ(KDNHtmlClipboardFragment(k.Block), k.Fragment) << k.What;
}

TEST(Clipboard, HtmlFormatKeepsItsUtf8) {
  // The fragment's bytes are UTF-8: the text decodes them, the stream hands them on untouched.
  const std::string fragment = "<p>Gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC</p>";
  // Offsets count bytes, not characters: the fragment has 18 bytes, so the end is 51 + 18 = 69.
  // The header with its line break takes 47 bytes, and 4 spaces below fill the gap to 51.
  const std::string header = "Version:0.9\r\nStartHTML:0000000051\r\nEndHTML:" + std::to_string(51 + fragment.size());
  std::string block = header + "\r\n";
  block += std::string(51 - block.size(), ' ') + fragment;
  OtherProgramWrites({{Html(), block}});
  TKDNClipboardWin c;
  EXPECT_EQ(c.GetAsHTML(), u"<p>Gr\u00fc\u00dfe \u20ac</p>");
  auto s = c.GetAsStreamHTML();
  EXPECT_EQ(Bytes(s.get()), fragment);
  // DataString decodes the bytes as UTF-8, so the stream must have been created with that
  // encoding. The cast relies on GetAsStreamHTML returning a TStringStream.
  EXPECT_EQ(static_cast<TStringStream *>(s.get())->DataString(), u"<p>Gr\u00fc\u00dfe \u20ac</p>");
}

TEST(Clipboard, BitmapsTravelAsDibsAndComeBackAsFiles) {
  TKDNClipboardWin c;
  // A 40-byte header of a 24-bit picture: the pixels start at 14 + 40.
  TBytes dib(40 + 12, 0);
  // Header fields are little-endian. The values are below 256, so setting the lowest byte is
  // enough in a block of zeros.
  dib[0] = 40;
  dib[4] = 2;   // width 2
  dib[8] = 2;   // height 2
  dib[12] = 1;  // planes
  dib[14] = 24;
  OtherProgramWrites({{CF_DIB, std::string(dib.begin(), dib.end())}});
  std::string file = Bytes(c.GetAsStreamBMP().get());
  // A DIB is a bitmap file without its 14-byte file header, which reading puts back in front: 52 +
  // 14 = 66 bytes. The size is asserted because the fields are read by offset next.
  ASSERT_EQ(file.size(), dib.size() + 14);
  EXPECT_EQ(file.substr(0, 2), "BM");
  // The file size stands at offset 2 of the file header and the start of the pixels at offset 10.
  EXPECT_EQ(KDNGetU32LE(reinterpret_cast<const uint8_t *>(file.data()) + 2), dib.size() + 14);
  EXPECT_EQ(KDNGetU32LE(reinterpret_cast<const uint8_t *>(file.data()) + 10), 54u);

  // Copy and paste of bitmap files: a colour table, or a larger header, moves the pixels on.
  struct Case {
    const char *File;
    // The file and info headers take 14 + 40 = 54 bytes, and a colour table entry takes 4: 16
    // colours give 118, 2 colours give 62. The last file has a 124-byte info header instead, so
    // its pixels start at 138.
    uint32_t Offset;
  } cases[] = {{"bmp24.bmp", 54}, {"bmp4.bmp", 54 + 16 * 4}, {"bmp1.bmp", 54 + 2 * 4}, {"bmp32a.bmp", 14 + 124}};
  for (const auto &k : cases) {
    const std::string bytes = kdn::test::ReadFileBytes(kdn::test::DataFile(std::string("images/") + k.File));
    TMemoryStream in;
    in.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
    c.OpenWrite();
    c.SetAsStreamBMP(&in);
    c.Close();
    EXPECT_EQ(Store().GetData(CF_DIB)->size(), bytes.size() - 14) << k.File;
    std::string back = Bytes(c.GetAsStreamBMP().get());
    EXPECT_EQ(KDNGetU32LE(reinterpret_cast<const uint8_t *>(back.data()) + 10), k.Offset) << k.File;
    // Decoded pixels are compared because a rebuilt file header need not match the original byte
    // for byte; a wrong pixel offset would show here.
    auto pixels = [](const std::string &b) {
      return KDNDecodeBMP(reinterpret_cast<const uint8_t *>(b.data()), b.size()).Pixels;
    };
    EXPECT_EQ(pixels(back), pixels(bytes)) << k.File;
  }
  // A block too small to be a DIB gives no stream.
  OtherProgramWrites({{CF_DIB, "abc"}});
  EXPECT_EQ(c.GetAsStreamBMP(), nullptr);
}

TEST(Clipboard, RichTextAndMetafilesCopyTheirBytes) {
  TKDNClipboardWin c;
  TMemoryStream rtf;
  rtf.WriteBuffer("xx{\\rtf1 y}", 11);
  rtf.SetPosition(2);  // from the stream's position on
  c.OpenWrite();
  c.SetAsStreamRTF(&rtf);
  c.Close();
  EXPECT_EQ(Bytes(c.GetAsStreamRTF().get()), "{\\rtf1 y}");

  // With both kinds of metafile offered, the enhanced one wins; the older one is given when it is
  // alone.
  OtherProgramWrites({{CF_ENHMETAFILE, "EMF bytes"}, {CF_METAFILEPICT, "WMF bytes"}});
  EXPECT_EQ(Bytes(c.GetAsStreamWMF().get()), "EMF bytes");
  OtherProgramWrites({{CF_METAFILEPICT, "WMF bytes"}});
  EXPECT_EQ(Bytes(c.GetAsStreamWMF().get()), "WMF bytes");
  OtherProgramWrites({});
  EXPECT_EQ(c.GetAsStreamWMF(), nullptr);
  EXPECT_EQ(c.GetAsStreamRTF(), nullptr);
}

TEST(Clipboard, UnsupportedWritersRaise) {
  TKDNClipboardWin c;
  TMemoryStream s;
  struct Case {
    const char *What;
    TKDNClipboardFormats Allowed;
    std::function<void()> Write;
    const char *Outcome;
  } cases[] = {
      {"stream text, allowed", {acfText}, [&] { c.SetAsStreamText(&s); }, "TODO"},
      {"stream text, not allowed", {}, [&] { c.SetAsStreamText(&s); }, "TODO"},
      {"stream HTML, not allowed", {}, [&] { c.SetAsStreamHTML(&s); }, "TODO"},
      {"HTML, allowed", {acfHTML}, [&] { c.SetAsHTML(u"<p>"); }, "TODO"},
      {"HTML, not allowed", {acfText}, [&] { c.SetAsHTML(u"<p>"); }, "no exception"},
      {"metafile, allowed", {acfMetafile}, [&] { c.SetAsStreamWMF(&s); }, "TODO"},
      {"metafile, not allowed", {acfRTF}, [&] { c.SetAsStreamWMF(&s); }, "no exception"},
  };
  for (const auto &k : cases) {
    // The closures hold the clipboard by reference, so the allowed formats must be set before the
    // call below for the row to take effect.
    c.SetOkCopyFormats(k.Allowed);
    EXPECT_EQ(test::ThrownMessage(k.Write), k.Outcome) << k.What;
  }
}
