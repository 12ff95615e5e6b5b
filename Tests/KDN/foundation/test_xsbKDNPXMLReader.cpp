#include <gtest/gtest.h>

#include "TestSupport.h"
#include "foundation/xsbKDNPUtils.h"
#include "foundation/xsbKDNPXML.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"

using namespace kdn;

namespace {

// Records every event as one line: "<qname attr=value ...>text", "</qname>", "!comment", "?name".
class TRecorder : public TXsbReadXML {
 public:
  std::vector<std::string> log;
  std::vector<int> rows;
  std::string abortAt;

  void BeginTag() override {
    std::string s = "<" + QName();
    for (int i = 0; i < Attributes()->Count(); ++i)
      s += " " + Attributes()->GetAttributes(i) + "=" + Attributes()->GetValues(i);
    s += ">";
    if (HasText()) s += Text();
    log.push_back(s);
    rows.push_back(Row());
    if (!abortAt.empty() && QName() == abortAt) Abort();
  }
  void EndTag() override {
    std::string s = "</" + QName() + ">";
    if (HasText()) s += Text();
    log.push_back(s);
  }
  void Comment() override { log.push_back("!" + CommentText()); }
  void Declaration() override {
    log.push_back("?" + QName());
    TXsbReadXML::Declaration();
  }
};

std::vector<std::string> Read(const std::string &xml, bool html = false) {
  TRecorder r;
  TStringStream s(xml);
  if (html)
    r.LoadFromStreamHtml(&s);
  else
    r.LoadFromStream(&s);
  return r.log;
}

std::string ErrorOf(const std::string &xml, bool html = false) {
  return test::ThrownMessage([&] { Read(xml, html); });
}

using Log = std::vector<std::string>;

}  // namespace

TEST(XmlReader, EventsOfATypicalPart) {
  EXPECT_EQ(Read("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                 "<w:document xmlns:w=\"urn:w\"><w:body><w:p w:rsidR=\"00A1\"><w:r><w:t xml:space=\"preserve\"> a b "
                 "</w:t></w:r></w:p><w:sectPr/></w:body></w:document>"),
            (Log{"?xml", "<w:document xmlns:w=urn:w>", "<w:body>", "<w:p w:rsidR=00A1>", "<w:r>",
                 "<w:t xml:space=preserve> a b ", "</w:t>", "</w:r>", "</w:p>", "<w:sectPr>", "</w:sectPr>",
                 "</w:body>", "</w:document>"}));
}

TEST(XmlReader, EntityAndCharacterReferences) {
  struct {
    const char *xml;
    const char *text;
  } cases[] = {
      {"<a>&lt;a&gt; &amp;amp;</a>", "<a> &amp;"},
      {"<a>&apos;&quot;</a>", "'\""},
      {"<a>&#65;&#x41;&#x42;</a>", "AAB"},  // numeric references are characters
      {"<a>x&#xa;y&#10;z</a>", "x\ny\nz"},
      {"<a>&#xE9;&#8364;&#x1F600;</a>", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"<a>&#xD800;&#0;&#x110000;</a>", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"<a>AT&T</a>", "AT&T"},          // no ';' after it: an ordinary byte
      {"<a>A & B; C</a>", "A & B; C"},  // not a reference: blank before the ';'
      {"<a>&#x;&#xZZ;&#12a;</a>", "&#x;&#xZZ;&#12a;"},
      {"<a>x&unknown;y</a>", "xy"},  // a named reference XML does not know is dropped
      {"<a>&LT;&Amp;</a>", ""},      // names match exactly, case included
      {"<a>&lt</a>", "&lt"},
      {"<a>&amp;&lt;&gt;</a>", "&<>"},
  };
  for (const auto &c : cases) EXPECT_EQ(Read(c.xml)[0], std::string("<a>") + c.text) << c.xml;
}

TEST(XmlReader, AttributeValuesAreDecodedToo) {
  EXPECT_EQ(Read("<a v=\"&#xA;|&#10;|&#9;|&amp;|&#x263A;\"/>")[0], "<a v=\n|\n|\t|&|\xE2\x98\xBA>");
  EXPECT_EQ(Read("<a v='1 &lt; 2' w=\"it's\"/>")[0], "<a v=1 < 2 w=it's>");
}

TEST(XmlReader, LineEndsOfTextBecomeOneLineFeed) {
  struct {
    const char *xml;
    const char *text;
  } cases[] = {
      {"<a>\r\nline\rtwo</a>", "\nline\ntwo"},  {"<a>x\r\r\ny\n\rz\r</a>", "x\n\ny\n\nz\n"},
      {"<a>&#13;&#xD;\r&#10;</a>", "\r\r\n\n"},  // references keep their characters
      {"<a>&amp;\r\n&lt;</a>", "&\n<"},         {"<a><![CDATA[p\r\nq\r]]>\r\n</a>", "p\nq\n\n"},  // CDATA too
  };
  for (const auto &c : cases) EXPECT_EQ(Read(c.xml)[0], std::string("<a>") + c.text) << c.xml;
  // HTML text is not XML: its line ends stay as written.
  EXPECT_EQ(Read("<p>x\r\ny</p>", true)[0], "<p>x\r\ny");
}

TEST(XmlReader, LiteralWhiteSpaceOfAttributeValuesBecomesBlanks) {
  struct {
    const char *xml;
    const char *value;
  } cases[] = {
      {"<a v=\"x\ty\nz\rw\"/>", "x y z w"},
      {"<a v=\"x\r\ny\"/>", "x y"},  // a CR LF pair is one line end, so one blank
      {"<a v='\t\n '/>", "   "},
      {"<a v=\"&#9;&#10;&#13;&#xD;&#xA;\"/>", "\t\n\r\r\n"},  // references stay as they are
      {"<a v=\"&amp;\t&lt;\"/>", "& <"},
  };
  for (const auto &c : cases) EXPECT_EQ(Read(c.xml)[0], std::string("<a v=") + c.value + ">") << c.xml;
  // HTML values are not normalised.
  EXPECT_EQ(Read("<p v=\"x\ty\">t</p>", true)[0], "<p v=x\ty>t");
}

TEST(XmlReader, CDataIsText) {
  EXPECT_EQ(Read("<a><![CDATA[x<y>&amp;]]></a>"), (Log{"<a>x<y>&amp;", "</a>"}));
  EXPECT_EQ(Read("<a>1&lt;<![CDATA[<]]>2<![CDATA[]]]]>3</a>"), (Log{"<a>1<<2]]3", "</a>"}));
  // A CDATA section containing "-->" and a comment marker does not confuse the walk.
  EXPECT_EQ(Read("<a><![CDATA[<!-- -->]]></a><b/>"), (Log{"<a><!-- -->", "</a>", "<b>", "</b>"}));
  // After an end tag it is skipped like other text.
  EXPECT_EQ(Read("<r><a/><![CDATA[<x>]]></r>"), (Log{"<r>", "<a>", "</a>", "</r>"}));
}

TEST(XmlReader, CommentsProcessingInstructionsAndDoctypeAreSkippedWhole) {
  EXPECT_EQ(Read("<!DOCTYPE r [<!ENTITY e \"<x>\"> <!-- ] > --> ]><r>t</r>"), (Log{"<r>t", "</r>"}));
  EXPECT_EQ(Read("<r><!-- a <b> c --><x/></r>"), (Log{"<r>", "! a <b> c ", "<x>", "</x>", "</r>"}));
  EXPECT_EQ(Read("<r><!----><x/></r>"), (Log{"<r>", "!", "<x>", "</x>", "</r>"}));
  // A processing instruction ends at "?>", not at a '>' inside it.
  EXPECT_EQ(Read("<?mso-application progid=\"Word.Document\"?><?pi a>b ?><r/>"),
            (Log{"?mso-application", "?pi", "<r>", "</r>"}));
  // A document type declaration without "-->" anywhere is no longer swallowed to the end.
  EXPECT_EQ(Read("<!DOCTYPE html><r/>"), (Log{"<r>", "</r>"}));
}

TEST(XmlReader, NamesAndPrefixes) {
  struct {
    const char *xml;
    const char *ns, *tag, *qname;
  } cases[] = {
      {"<w:p w:rsidR=\"1\"/>", "w", "p", "w:p"},
      {"<p/>", "", "p", "p"},
      {"<a:b:c/>", "a:b", "c", "a:b:c"},  // the prefix ends at the last colon
      {"< w:p >x</w:p>", "w", "p", "w:p"},
      {"<x>", "", "x", "x"},
      {"<:x/>", "", "x", ":x"},                       // an empty prefix keeps its colon in the name
      {"< ![CDATA[x/>", "", "[CDATA[x", "[CDATA[x"},  // never read back as a CDATA section
  };
  for (const auto &c : cases) {
    struct T : TXsbReadXML {
      std::string ns, tag, qname;
      void BeginTag() override {
        if (!qname.empty()) return;
        ns = Namespace();
        tag = Tag();
        qname = QName();
      }
    } r;
    TStringStream s(std::string(c.xml));
    r.LoadFromStream(&s);
    EXPECT_EQ(r.ns, c.ns) << c.xml;
    EXPECT_EQ(r.tag, c.tag) << c.xml;
    EXPECT_EQ(r.qname, c.qname) << c.xml;
  }
  // Tags that name nothing are not tags.
  EXPECT_EQ(Read("<r><>x</><a/></r>"), (Log{"<r>", "<a>", "</a>", "</r>"}));
  EXPECT_EQ(Read("<p>a <> b</p>", true), (Log{"<p>a ", "</p>"}));
  // A tag after a prefixed one has an empty prefix.
  EXPECT_EQ(Read("<w:p><b/></w:p>"), (Log{"<w:p>", "<b>", "</b>", "</w:p>"}));
}

TEST(XmlReader, LongQualifiedNamesAreHandled) {
  std::string prefix(300, 'p'), local(5000, 'l');
  std::string q = prefix + ":" + local;
  struct T : TXsbReadXML {
    std::string p, t, tt;
    uint32_t ha = 0;
    void BeginTag() override {
      p = QNameP();
      tt = QNameT();
      t = Tag();
      ha = QNameHashA();
    }
  } r;
  TStringStream s("<" + q + " a=\"1\"/>");
  r.LoadFromStream(&s);
  EXPECT_EQ(r.p, q);
  EXPECT_EQ(r.t, local);
  EXPECT_EQ(r.tt, "l");
  EXPECT_EQ(r.ha, CalcHash_A(q));
}

TEST(XmlReader, HashesOfTheQualifiedNameAndAttributes) {
  struct T : TXsbReadXML {
    uint32_t a = 0, b = 0, c = 0, d = 0, nsa = 0, cleared = 0, attrA = 0, attrB = 0, attrLocal = 0;
    std::string attrName;
    bool isC = false;
    void BeginTag() override {
      a = QNameHashA();
      b = QNameHashB();
      c = QNameHashC();
      d = QNameHashD();
      nsa = NameHashA("a:");
      isC = QNameIsC();
      attrA = Attributes()->GetHashA(0);
      attrB = Attributes()->GetHashB(0);
      Attributes()->ClearNamespace();
      attrLocal = Attributes()->GetHashA(0);
      attrName = Attributes()->GetAttributes(0);
      ClearNamespace();
      cleared = QNameHashA();
    }
  } r;
  TStringStream s(std::string("<w:cnt w:rsidR=\"1\"/>"));
  r.LoadFromStream(&s);
  EXPECT_EQ(r.a, CalcHash_A("w:cnt"));
  EXPECT_EQ(r.b, CalcHash_B("w:cnt"));
  EXPECT_EQ(r.c, CalcHash_C("w:cnt"));
  EXPECT_EQ(r.d, CalcHash_D("w:cnt"));
  EXPECT_EQ(r.nsa, CalcHash_A("a:cnt"));
  EXPECT_EQ(r.cleared, CalcHash_A("cnt"));
  EXPECT_TRUE(r.isC);
  EXPECT_EQ(r.attrA, CalcHash_A("w:rsidR"));
  EXPECT_EQ(r.attrB, CalcHash_B("w:rsidR"));
  EXPECT_EQ(r.attrLocal, CalcHash_A("rsidR"));
  EXPECT_EQ(r.attrName, "rsidR");
}

// Names and values are read as views of the buffer until a string is asked for; both ways give
// the same decoded text, also after the prefixes are dropped and after attributes are added.
TEST(XmlReader, AttributeViewsAgreeWithTheirStrings) {
  struct T : TXsbReadXML {
    std::vector<std::string> views, strings;
    void BeginTag() override {
      TXsbXMLAttributeList *a = Attributes();
      std::string scratch;
      a->ClearNamespace();
      for (int i = 0; i < a->Count(); ++i)
        views.push_back(std::string(a->NameView(i)) + "=" + std::string(a->ValueView(i, scratch)));
      a->Add("added", "v");
      for (int i = 0; i < a->Count(); ++i) {
        strings.push_back(a->GetAttributes(i) + "=" + a->GetValues(i));
        EXPECT_EQ(a->ValueView(i, scratch), a->GetValues(i));
      }
    }
  } r;
  TStringStream s(std::string("<w:p w:plain=\"abc\" w:ref=\"x &amp; &#65;\" ws=\"a\tb\r\nc\" :odd=\"1\"/>"));
  r.LoadFromStream(&s);
  const std::vector<std::string> expected = {"plain=abc", "ref=x & A", "ws=a b c", ":odd=1"};
  EXPECT_EQ(r.views, expected);
  std::vector<std::string> withAdded = expected;
  withAdded.push_back("added=v");
  EXPECT_EQ(r.strings, withAdded);
}

TEST(XmlReader, TextIsReportedAfterStartTagsOnly) {
  EXPECT_EQ(Read("<p>x<b>y</b>z</p>"), (Log{"<p>x", "<b>y", "</b>", "</p>"}));
  EXPECT_EQ(Read("<p>x<b>y</b>z</p>", true), (Log{"<p>x", "<b>y", "</b>z", "</p>"}));
  // Text can be read more than once within one event.
  struct T : TXsbReadXML {
    std::string first, second;
    void BeginTag() override {
      first = Text();
      second = Text();
    }
  } r;
  TStringStream s(std::string("<a>&amp;&lt;</a>"));
  r.LoadFromStream(&s);
  EXPECT_EQ(r.first, "&<");
  EXPECT_EQ(r.second, "&<");
}

TEST(XmlReader, WhiteSpaceAroundEqualsAndTabsBetweenAttributes) {
  EXPECT_EQ(Read("<a x = \"1\"\ty='2'\n\tz=\"3\"/>")[0], "<a x=1 y=2 z=3>");
  EXPECT_EQ(Read("<a x = \"1\"\ty='2'\n\tz=\"3\"/>", true)[0], "<a x=1 y=2 z=3>");
  // A '>' inside a quoted value does not end the tag.
  EXPECT_EQ(Read("<a x=\"1>2\"/>")[0], "<a x=1>2>");
  // Attributes without a value are skipped.
  EXPECT_EQ(Read("<a checked x=\"1\"/>")[0], "<a x=1>");
}

TEST(XmlReader, TheEndOfTheData) {
  // Bytes after the last tag without any '<' end the document quietly.
  EXPECT_EQ(Read("<r/>\r\n  trailing"), (Log{"<r>", "</r>"}));
  EXPECT_EQ(Read("<r></r>xyz"), (Log{"<r>", "</r>"}));
  EXPECT_EQ(Read(std::string("<r></r>\0\0\0", 10)), (Log{"<r>", "</r>"}));
  struct {
    const char *xml;
    const char *error;
  } cases[] = {
      {"no markup at all", "Syntax error in XML: can not find \"<\""},
      {"<a b=\"1", "Unexpected end of file in XML"},
      {"<a b=\"1\"", "Unexpected end of file in XML"},
      {"<r></r", "Unexpected end of file in XML"},
      {"<r><!-- x", "Unexpected end of file in XML"},
      {"<r><![CDATA[x", "Unexpected end of file in XML"},
      {"<?xml version=\"1.0\"", "Unexpected end of file in XML"},
      {"<r><", "Unexpected end of file in XML"},
      {"<!DOCTYPE r [", "Unexpected end of file in XML"},
  };
  for (const auto &c : cases) EXPECT_EQ(ErrorOf(c.xml), c.error) << c.xml;
  // Fewer than three bytes are not parsed at all.
  EXPECT_EQ(Read("<a"), Log{});
  EXPECT_EQ(Read(""), Log{});
}

TEST(XmlReader, DeclaredEncodings) {
  EXPECT_EQ(ErrorOf("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r/>"), "no exception");
  EXPECT_EQ(ErrorOf("<?xml version=\"1.0\"?><r/>"), "no exception");
  EXPECT_EQ(ErrorOf("<?xml version=\"1.0\" encoding=\"x-unknown-9\"?><r/>"),
            "Unsupported encoding of xml: \"x-unknown-9\". Must be utf-8");
  // An 8-bit encoding the runtime knows is converted to UTF-8 first.
  EXPECT_EQ(Read("<?xml version=\"1.0\" encoding=\"windows-1252\"?><r a=\"\x80\">\xE9</r>"),
            (Log{"?xml", "<r a=\xE2\x82\xAC>\xC3\xA9", "</r>"}));
  EXPECT_EQ(Read("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\xE9</r>")[1], "<r>\xC3\xA9");
}

TEST(XmlReader, Utf16InputIsConverted) {
  kdn::String text = u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?><r a=\"\u20AC\">\u00E9</r>";
  std::string le, be;
  for (char16_t c : text) {
    le.push_back(static_cast<char>(c & 0xFF));
    le.push_back(static_cast<char>(c >> 8));
    be.push_back(static_cast<char>(c >> 8));
    be.push_back(static_cast<char>(c & 0xFF));
  }
  Log expected{"?xml", "<r a=\xE2\x82\xAC>\xC3\xA9", "</r>"};
  EXPECT_EQ(Read(le), expected);
  EXPECT_EQ(Read(be), expected);
}

TEST(XmlReader, RowsCountLineFeedsPassed) {
  TRecorder r;
  TStringStream s(std::string("<a>\n<b/>\n\n<c\nx=\"1\"/></a>"));
  r.LoadFromStream(&s);
  EXPECT_EQ(r.rows, (std::vector<int>{0, 1, 4}));
}

TEST(XmlReader, AbortStopsTheWalk) {
  TRecorder r;
  r.abortAt = "b";
  TStringStream s(std::string("<a><b/><c/></a>"));
  r.LoadFromStream(&s);
  // The empty element still gets its end event, so handlers stay balanced.
  EXPECT_EQ(r.log, (Log{"<a>", "<b>", "</b>"}));
  r.Clear();
  r.log.clear();
  r.abortAt.clear();
  TStringStream s2(std::string("<x/>"));
  r.LoadFromStream(&s2);
  EXPECT_EQ(r.log, (Log{"<x>", "</x>"}));
}

TEST(XmlReader, DecodingSwitches) {
  struct T : TXsbReadXML {
    std::string text;
    void BeginTag() override { text = Text(); }
  };
  T raw;
  raw.SetDecodeEntities(false);
  TStringStream s1(std::string("<a>&amp;&#65;</a>"));
  raw.LoadFromStream(&s1);
  EXPECT_EQ(raw.text, "&amp;&#65;");
  T bytes;
  bytes.SetDecodeUTF8(false);
  TStringStream s2(std::string("<a>\xE9&amp;</a>"));
  bytes.LoadFromStream(&s2);
  EXPECT_EQ(bytes.text, "\xC3\xA9&");
}

TEST(XmlReader, FindAttributeGivesTheRawValue) {
  struct T : TXsbReadXML {
    std::string v, missing;
    void BeginTag() override {
      v = FindAttribute("w:val");
      missing = FindAttribute("val");
    }
  } r;
  TStringStream s(std::string("<w:b w:val=\"a&amp;b\"/>"));
  r.LoadFromStream(&s);
  EXPECT_EQ(r.v, "a&amp;b");
  EXPECT_EQ(r.missing, "");
}

TEST(XmlReader, HtmlMode) {
  // Unquoted values, '/' inside values, tags of any case, text after end tags.
  EXPECT_EQ(Read("<P class=x><A href=/a/b/>link</A>tail</P>", true),
            (Log{"<P class=x>", "<A href=/a/b/>link", "</A>tail", "</P>"}));
  // Every '<!' construct is a comment; a comment runs to "-->" even with '>' inside.
  EXPECT_EQ(Read("<!DOCTYPE html><style><!-- p > b {x:y} --></style>", true),
            (Log{"!DOCTYPE html", "<style>", "! p > b {x:y} ", "</style>"}));
  // Leading line ends of text are skipped unless in raw mode.
  EXPECT_EQ(Read("<p>\r\n\r\nx</p>", true)[0], "<p>x");
  EXPECT_EQ(Read("<p>\r\n</p>", true)[0], "<p>");
  TRecorder raw;
  raw.SetHtmlRawMode(true);
  TStringStream s(std::string("<p>\r\nx</p>"));
  raw.LoadFromStreamHtml(&s);
  EXPECT_EQ(raw.log[0], "<p>\r\nx");
  EXPECT_EQ(ErrorOf("<p><img src=\"x", true), "Unexpected end of file in XML");
  EXPECT_EQ(ErrorOf("just text", true), "Syntax error in XML: can not find \"<\"");
}

TEST(XmlReader, HtmlConstructsOfAnySize) {
  std::string data(3 * 1024 * 1024, 'A');
  std::string html = "<html><body><img src=\"data:image/png;base64," + data + "\" alt=x></body></html>";
  TRecorder r;
  TStringStream s(html);
  r.LoadFromStreamHtml(&s);
  ASSERT_EQ(r.log.size(), 5u);
  EXPECT_EQ(r.log[2].size(), std::string("<img src=data:image/png;base64, alt=x>").size() + data.size());
}

TEST(XmlReader, MakeLowercaseChangesTheTagInPlace) {
  struct T : TXsbReadXML {
    std::vector<std::string> names;
    void BeginTag() override {
      MakeLowercase(FTag);
      names.push_back(Tag());
    }
  } r;
  TStringStream s(std::string("<HTML><Body/></HTML>"));
  r.LoadFromStreamHtml(&s);
  EXPECT_EQ(r.names, (std::vector<std::string>{"html", "body"}));
}
