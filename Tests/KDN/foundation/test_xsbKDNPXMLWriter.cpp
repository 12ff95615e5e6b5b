/*
 * Drives the XML writer through short call sequences and compares the bytes it leaves in a memory
 * stream with literals. SaveToStream comes first, since it sets the target and writes the
 * declaration. Attributes and text are then set ahead of the tag that takes them up, so the order
 * of calls decides which element carries them. Write wraps this for tests that care only about the
 * bytes after the declaration, while the later tests hold the stream themselves to see when output
 * arrives. One test feeds the output to the matching reader to show that values survive the round
 * trip.
 */
#include <gtest/gtest.h>

#include "foundation/xsbKDNPXML.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"

using namespace kdn;

namespace {

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r";

// Runs the steps on a writer over a memory stream and returns the bytes after the declaration.
std::string Write(const std::function<void(TXsbWriteXML &)> &steps) {
  TMemoryStream m;
  TXsbWriteXML w;
  w.SaveToStream(&m);
  steps(w);
  // The stream is read while the writer still lives, so the steps must close the elements they
  // open: output inside an open one may still be waiting.
  std::string all(reinterpret_cast<const char *>(m.Memory()), static_cast<size_t>(m.Size()));
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
  // function returns a string.
  EXPECT_EQ(all.substr(0, kDecl.size()), kDecl);
  return all.substr(kDecl.size());
}

}  // namespace

TEST(XmlWriter, TheTypicalSequenceByteForByte) {
  EXPECT_EQ(Write([](TXsbWriteXML &w) {
              w.SetNamespace("w");
              w.AddAttribute("val", "x");
              // SimpleTag uses up the pending attribute, which is why the following w:p has none.
              w.SimpleTag("b");
              w.BeginTag("p");
              w.SimpleTextTag("t", "a<b");
              w.EndTag();
            }),
            "<w:b w:val=\"x\" />\r<w:p>\r<w:t>a&lt;b</w:t>\r</w:p>\r");
}

TEST(XmlWriter, EscapingOfValuesAndText) {
  EXPECT_EQ(Write([](TXsbWriteXML &w) {
              w.AddAttribute("v", "<>&\"'");
              w.SimpleTextTag("t", "<>&\"'");
            }),
            "<t v=\"&lt;&gt;&amp;&quot;&apos;\" >&lt;&gt;&amp;&quot;&apos;</t>\r");
  // Tabs, line feeds and other characters are written as they are; a CR as a reference, since a
  // reader hands a literal one on as LF.
  EXPECT_EQ(Write([](TXsbWriteXML &w) { w.SimpleTextTag("t", "a\tb\r\nc \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"); }),
            "<t>a\tb&#13;\nc \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80</t>\r");
  // In a value literal white space would read back as blanks: all three are references.
  EXPECT_EQ(Write([](TXsbWriteXML &w) {
              w.AddAttribute("v", "a\tb\r\nc d");
              w.SimpleTag("t");
            }),
            "<t v=\"a&#9;b&#13;&#10;c d\" />\r");
}

namespace {
// Keeps the first attribute value and the text of the first tag the reader reports. Later tags are
// ignored once either string is filled. The text is already available when BeginTag is called.
class TFirstTag : public TXsbReadXML {
 public:
  std::string value, text;
  void BeginTag() override {
    if (!value.empty() || !text.empty()) return;
    value = Attributes()->GetValues(0);
    text = Text();
  }
};
}  // namespace

TEST(XmlWriter, WhiteSpaceReadsBackUnchanged) {
  // Holds a CR LF pair, a lone CR and a lone LF, because XML readers turn literal CR LF and CR
  // into LF. The white space at both ends would reveal trimming.
  const std::string tricky = "\ta\r\nb\rc\nd \t";
  std::string xml = Write([&](TXsbWriteXML &w) {
    w.AddAttribute("v", tricky);
    w.SimpleTextTag("t", tricky);
  });
  TFirstTag r;
  TStringStream s(xml);
  r.LoadFromStream(&s);
  EXPECT_EQ(r.value, tricky);
  EXPECT_EQ(r.text, tricky);
}

TEST(XmlWriter, OutputIsAlwaysWellFormed) {
  struct {
    // Forbidden characters vanish, while malformed bytes become U+FFFD: one for the three bytes ED
    // A0 80, but two for FF FE. The explicit lengths keep the NUL inside its string, and "b" is
    // appended separately because \x1Fb would be read as a single hex escape.
    std::string in, out;
  } cases[] = {
      {std::string("a\x01\x08\x0B\x0C\x0E\x1F", 7) + "b", "ab"},  // controls XML 1.0 forbids
      {std::string("a\0b", 3), "ab"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD"},  // an encoded lone surrogate
      {"\xED\xB0\x80x",
       "\xEF\xBF\xBD"
       "x"},
      {"\xC3", "\xEF\xBF\xBD"},  // a truncated sequence
      {"\xC3(", "\xEF\xBF\xBD("},
      {"\xFF\xFE", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // bytes that never start a character
      {"\xC0\xAF", "\xEF\xBF\xBD"},              // an overlong form
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD"},      // beyond U+10FFFF
      {"\xEF\xBF\xBE\xEF\xBF\xBF", ""},          // U+FFFE and U+FFFF are not characters
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(Write([&](TXsbWriteXML &w) { w.SimpleTextTag("t", c.in); }), "<t>" + c.out + "</t>\r");
    EXPECT_EQ(Write([&](TXsbWriteXML &w) {
                w.AddAttribute("a", c.in);
                w.EmptyTag("x");
                w.SimpleTag("t");
              }),
              "<x/>\r<t a=\"" + c.out + "\" />\r");
  }
}

TEST(XmlWriter, NoSizeLimit) {
  std::string big(200000, 'x');
  // The ampersand comes last, so escaping must still work after 200000 plain bytes, in both
  // attributes and in the text.
  big += "&";
  std::string out = Write([&](TXsbWriteXML &w) {
    w.AddAttribute("a", big);
    w.AddAttribute("b", big);
    w.SetText(big);
    w.SimpleTag("t");
  });
  std::string esc = std::string(200000, 'x') + "&amp;";
  EXPECT_EQ(out, "<t a=\"" + esc + "\" b=\"" + esc + "\" >" + esc + "</t>\r");
}

TEST(XmlWriter, TagForms) {
  struct {
    const char *name;
    std::function<void(TXsbWriteXML &)> steps;
    const char *out;
  } cases[] = {
      {"empty element without attributes", [](TXsbWriteXML &w) { w.SimpleTag("br"); }, "<br/>\r"},
      {"text through SimpleTag",
       [](TXsbWriteXML &w) {
         w.SetText("t");
         w.SimpleTag("a");
         w.SimpleTag("b");
       },
       "<a>t</a>\r<b/>\r"},
      {"empty text element", [](TXsbWriteXML &w) { w.SimpleTextTag("t", ""); }, "<t></t>\r"},
      {"EmptyTag leaves attributes for the next tag",
       [](TXsbWriteXML &w) {
         w.AddAttribute("x", "1");
         w.EmptyTag("e");
         w.BeginTag("n");
         w.EndTag();
       },
       "<e/>\r<n x=\"1\" >\r</n>\r"},
      {"element text after the children",
       [](TXsbWriteXML &w) {
         w.BeginTag("p");
         w.SimpleTag("c");
         // Text still pending at EndTag is written just before the closing tag.
         w.SetText("tail");
         w.EndTag();
       },
       "<p>\r<c/>\r"
       "tail</p>\r"},
      {"raw attributes",
       [](TXsbWriteXML &w) {
         // Raw attributes go out unescaped, so the & stays bare. The caller supplies the trailing
         // blank that separates one from the next.
         w.SetAttributes("xmlns:w=\"urn:w\" ");
         w.AddAttr("a=\"&\" ");
         w.SimpleTag("d");
       },
       "<d xmlns:w=\"urn:w\" a=\"&\" />\r"},
      {"prefix on attributes only after SetNamespace",
       [](TXsbWriteXML &w) {
         w.PushNS("a");
         w.AddAttribute("x", "1");
         w.SimpleTag("e");
         // SetNamespace replaces the pushed prefix a with b and also turns prefixes on for
         // attributes. PushNS alone affects tag names only.
         w.SetNamespace("b");
         w.AddAttribute("y", "2");
         w.SimpleTag("f");
         w.SetUseAttrNS(false);
         w.AddAttribute("z", "3");
         w.SimpleTag("g");
       },
       "<a:e x=\"1\" />\r<b:f b:y=\"2\" />\r<b:g z=\"3\" />\r"},
      {"end tag takes the prefix current when it is written",
       [](TXsbWriteXML &w) {
         w.PushNS("a");
         w.BeginTag("x");
         // The open element is remembered without its prefix, so callers who want matching tags
         // must pop the prefix after EndTag.
         w.PopNS();
         w.EndTag();
       },
       "<a:x>\r</x>\r"},
      {"raw string", [](TXsbWriteXML &w) { w.WriteString("<!-- c -->"); }, "<!-- c -->"},
  };
  for (const auto &c : cases) EXPECT_EQ(Write(c.steps), c.out) << c.name;
}

TEST(XmlWriter, Failures) {
  TMemoryStream m;
  TXsbWriteXML w;
  w.SaveToStream(&m);
  // Caught by hand because the message is checked too, which EXPECT_THROW cannot do.
  try {
    w.EndTag();
    FAIL() << "no exception";
  } catch (const Exception &e) {
    EXPECT_STREQ(e.what(), "Empty stack");
  }
  EXPECT_THROW(w.PopNS(), Exception);
}

TEST(XmlWriter, DeclarationEndsWithACarriageReturnOnly) {
  TMemoryStream m;
  TXsbWriteXML w;
  w.SaveToStream(&m);
  // No tag has been written yet, so SaveToStream itself must have put the declaration in the
  // stream.
  std::string all(reinterpret_cast<const char *>(m.Memory()), static_cast<size_t>(m.Size()));
  EXPECT_EQ(all, kDecl);
}

TEST(XmlWriter, WhatIsClosedIsInTheStreamInOrder) {
  // Output inside an element may wait; once no element is open all of it is in the stream, in
  // order, however much it was.
  TMemoryStream m;
  TXsbWriteXML w;
  w.SaveToStream(&m);
  auto content = [](TMemoryStream &s) {
    return std::string(reinterpret_cast<const char *>(s.Memory()), static_cast<size_t>(s.Size()));
  };
  std::string expected(kDecl);
  for (int round = 0; round < 3; ++round) {
    w.BeginTag("root");
    expected += "<root>\r";
    // About 104 KB a round, with the stream compared only after the root closes. Repeating it on
    // one writer shows that several top-level elements may follow each other.
    for (int i = 0; i < 5000; ++i) {
      w.BeginTag("p");
      w.SimpleTextTag("t", std::to_string(i));
      w.EndTag();
      expected += "<p>\r<t>" + std::to_string(i) + "</t>\r</p>\r";
    }
    w.EndTag();
    expected += "</root>\r";
    EXPECT_EQ(content(m), expected) << round;
    w.SimpleTag("br");
    expected += "<br/>\r";
    EXPECT_EQ(content(m), expected) << round;
  }
  // A new target: the old one first gets what it is still owed.
  TMemoryStream other;
  w.BeginTag("open");
  // The stack of open elements survives the change of target: the start tag lands in the old
  // stream, and its end tag follows the new stream's own declaration.
  w.SaveToStream(&other);
  w.EndTag();
  EXPECT_EQ(content(m), expected + "<open>\r");
  EXPECT_EQ(content(other), std::string(kDecl) + "</open>\r");
}
