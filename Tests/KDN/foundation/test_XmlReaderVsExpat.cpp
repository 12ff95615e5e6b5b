// The reader's event stream against expat's on every XML part of the DOCX corpus. The streams are
// compared as depth, qualified name, attributes in order and the text that directly follows a start
// tag, each side decoding names, values and text itself. The one known difference is taken out
// before comparing: expat reports text after end tags and comments, which the reader does not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RequireTool.h"
#include "TestSupport.h"
#include "ZipPartsForTests.h"
#include "foundation/xsbKDNPXML.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"

#if QUORVEL_HAVE_EXPAT
#include <expat.h>
#endif

using namespace kdn;

namespace {

class TStreamOfReader : public TXsbReadXML {
 public:
  std::vector<std::string> events;
  int depth = 0;
  void BeginTag() override {
    std::string e = "S " + std::to_string(depth++) + " " + QName();
    for (int i = 0; i < Attributes()->Count(); ++i)
      e += "\t" + Attributes()->GetAttributes(i) + "=" + Attributes()->GetValues(i);
    e += "|" + Text();
    events.push_back(e);
  }
  void EndTag() override { events.push_back("E " + std::to_string(--depth) + " " + QName()); }
};

#if QUORVEL_HAVE_EXPAT
struct TExpatStream {
  std::vector<std::string> events;
  int depth = 0;
  bool collecting = false;  // text right after a start tag goes to the last event

  static void Start(void *u, const XML_Char *name, const XML_Char **attrs) {
    auto *s = static_cast<TExpatStream *>(u);
    std::string e = "S " + std::to_string(s->depth++) + " " + name;
    for (int i = 0; attrs[i]; i += 2) e += std::string("\t") + attrs[i] + "=" + attrs[i + 1];
    e += "|";
    s->events.push_back(e);
    s->collecting = true;
  }
  static void End(void *u, const XML_Char *name) {
    auto *s = static_cast<TExpatStream *>(u);
    s->collecting = false;
    s->events.push_back("E " + std::to_string(--s->depth) + " " + name);
  }
  static void Chars(void *u, const XML_Char *text, int len) {
    auto *s = static_cast<TExpatStream *>(u);
    if (s->collecting) s->events.back().append(text, static_cast<size_t>(len));
  }
  static void Stop(void *u, const XML_Char *, const XML_Char *) { static_cast<TExpatStream *>(u)->collecting = false; }
  static void StopComment(void *u, const XML_Char *) { static_cast<TExpatStream *>(u)->collecting = false; }

  // False when expat finds the part not well-formed.
  bool Parse(const std::string &data) {
    XML_Parser p = XML_ParserCreate(nullptr);
    XML_SetUserData(p, this);
    XML_SetElementHandler(p, Start, End);
    XML_SetCharacterDataHandler(p, Chars);
    XML_SetProcessingInstructionHandler(p, Stop);
    XML_SetCommentHandler(p, StopComment);
    bool ok = XML_Parse(p, data.data(), static_cast<int>(data.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(p);
    return ok;
  }
};
#endif

}  // namespace

TEST(XmlReaderVsExpat, EveryCorpusPartGivesTheSameEvents) {
#if !QUORVEL_HAVE_EXPAT
  KDN_REQUIRE_TOOL(false, "expat (libexpat1-dev, found when the build is configured)");
#else
  KDN_REQUIRE_CORPUS();
  int compared = 0, refused = 0;
  for (const auto &file : test::CorpusFiles("docx", {".docx"})) {
    for (const auto &part : test::ReadZipParts(test::ReadFileBytes(file), test::IsXmlPartName)) {
      std::string where = file.filename().string() + ":" + part.name;
      TExpatStream expat;
      if (!expat.Parse(part.data)) {
        ++refused;  // a deliberately broken part: only require that the reader survives it
        TStreamOfReader r;
        TStringStream s(part.data);
        try {
          r.LoadFromStream(&s);
        } catch (const Exception &) {
        }
        continue;
      }
      TStreamOfReader reader;
      TStringStream s(part.data);
      try {
        reader.LoadFromStream(&s);
      } catch (const Exception &e) {
        ADD_FAILURE() << where << ": " << e.what();
        continue;
      }
      ++compared;
      size_t n = std::min(reader.events.size(), expat.events.size());
      size_t i = 0;
      while (i < n && reader.events[i] == expat.events[i]) ++i;
      if (i < n)
        ADD_FAILURE() << where << ": event " << i << "\n reader: " << reader.events[i]
                      << "\n expat:  " << expat.events[i];
      else
        EXPECT_EQ(reader.events.size(), expat.events.size()) << where;
    }
  }
  EXPECT_GT(compared, 100);
  RecordProperty("compared", compared);
  RecordProperty("refused_by_expat", refused);
#endif
}

// The corpus seldom writes line ends or tabs inside values: these documents do, and expat decodes
// them on its own.
TEST(XmlReaderVsExpat, LineEndsAndWhiteSpaceOfValues) {
#if !QUORVEL_HAVE_EXPAT
  KDN_REQUIRE_TOOL(false, "expat (libexpat1-dev, found when the build is configured)");
#else
  const char *docs[] = {
      "<a>\r\nline\rtwo</a>",
      "<a v=\"x\ty\nz\rw\" w='p\r\nq'>t\r\r\nu</a>",
      "<a v=\"&#9;&#10;&#13;&#xD;&#xA;|\t|\r\n|\" w=\"&amp;&lt;&gt;&quot;&apos;\">&#13;\r&#10;\n</a>",
      "<r><a v=\"\r\n\"><![CDATA[c\r\nd\r]]>e\r</a><b x=\"&#x263A;\t\"/></r>",
      "<w:p xmlns:w=\"urn:w\"><w:t xml:space=\"preserve\">\t a \r\n b \t</w:t></w:p>",
  };
  for (const char *doc : docs) {
    TExpatStream expat;
    ASSERT_TRUE(expat.Parse(doc)) << doc;
    TStreamOfReader reader;
    TStringStream s{std::string(doc)};
    reader.LoadFromStream(&s);
    EXPECT_EQ(reader.events, expat.events) << doc;
  }
#endif
}
