// Every drawing and VML element of the corpus documents is read without reports and written back
// to XML that is equal after canonicalisation; the element counts per kind equal those of an
// independent parser, by local name (Tests/data/schema/dml_corpus_counts.txt, made by
// dml_corpus_counts.py).
//
// Canonical form: element local names, attributes sorted by name, namespace declarations left
// out, text trimmed; the attributes of w:pict and w:object belong to the WordprocessingML holder.
// Documented normalisations: elements and attributes of the namespaces the part declares
// ignorable are not read; booleans are written "1" and "0"; elements are written with their
// usual prefixes; text attributes with an empty value are not written.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "DmlSupport.h"
#include "TestSupport.h"
#include "ZipPartsForTests.h"

using namespace kdn;

namespace {

bool IsStoryPart(const std::string &AName) {
  static const std::regex re("^word/(document|header\\d*|footer\\d*|footnotes|endnotes|comments)\\.xml$");
  return std::regex_match(AName, re);
}

std::string PrefixOf(const std::string &AName) {
  size_t colon = AName.find(':');
  return colon == std::string::npos ? std::string() : AName.substr(0, colon);
}

std::string Trim(const std::string &AText) {
  size_t a = AText.find_first_not_of(" \t\r\n"), b = AText.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? std::string() : AText.substr(a, b - a + 1);
}

std::string NormalValue(const std::string &AValue) {
  if (AValue == "true") return "1";
  if (AValue == "false") return "0";
  return AValue;
}

struct TCanon {
  std::set<std::string> Ignorable;
  std::map<std::string, int> *Counts = nullptr;

  std::string Of(const TXsbDOMNode *ANode, int ADepth = 0) {
    std::string out(static_cast<size_t>(ADepth) * 2, ' ');
    const std::string &q = ANode->QName();
    out += q.substr(q.find(':') == std::string::npos ? 0 : q.find(':') + 1);
    if (Counts) ++(*Counts)[q.substr(q.find(':') == std::string::npos ? 0 : q.find(':') + 1)];
    std::vector<std::string> attrs;
    for (int i = 0; ADepth > 0 && i < ANode->Attributes().Count(); ++i) {
      const TXsbDOMAttribute *a = ANode->Attributes()[i];
      std::string prefix = PrefixOf(a->Name());
      if (a->Name() == "xmlns" || prefix == "xmlns" || Ignorable.count(prefix) || a->Value().empty()) continue;
      attrs.push_back(a->Name() + "=" + NormalValue(a->Value()));
    }
    std::sort(attrs.begin(), attrs.end());
    for (const std::string &a : attrs) out += " " + a;
    std::string text = Trim(ANode->Content());
    if (!text.empty()) out += " [" + text + "]";
    out += "\n";
    std::vector<std::string> children;
    for (int i = 0; i < ANode->Count(); ++i) {
      const TXsbDOMNode *c = ANode->Items(i);
      if (Ignorable.count(PrefixOf(c->QName()))) continue;
      children.push_back(Of(c, ADepth + 1));
    }
    for (const std::string &c : children) out += c;
    return out;
  }
};

// Alternate content is read through its first choice; a fallback stands for the same content.
void CollectDrawings(TXsbDOMNode *ANode, std::vector<TXsbDOMNode *> &AOut) {
  bool alternate = ANode->QName() == "mc:AlternateContent";
  for (int i = 0; i < ANode->Count(); ++i) {
    TXsbDOMNode *c = ANode->Items(i);
    const std::string &n = c->QName();
    if (alternate) {
      if (n != "mc:Choice") continue;
      CollectDrawings(c, AOut);
      return;
    }
    if (n == "w:drawing" || n == "w:pict" || n == "w:object")
      AOut.push_back(c);
    else if (n != "mc:Fallback")  // the reader reads the choice of alternate content only
      CollectDrawings(c, AOut);
  }
}

std::set<std::string> IgnorablePrefixes(TXsbDOMNode *ARoot) {
  std::set<std::string> result;
  if (ARoot->Count() == 0) return result;
  const TXsbDOMAttributes &attrs = ARoot->Items(0)->Attributes();
  for (int i = 0; i < attrs.Count(); ++i) {
    if (attrs[i]->Name() != "mc:Ignorable") continue;
    std::istringstream words(attrs[i]->Value());
    for (std::string w; words >> w;) result.insert(w);
  }
  return result;
}

}  // namespace

TEST(DmlCorpus, DrawingsReadWithoutReportsAndWriteBackEqual) {
  KDN_REQUIRE_CORPUS();
  std::map<std::string, int> counts;
  int drawings = 0;
  for (const auto &file : test::CorpusFiles("docx", {".docx"})) {
    std::string zip;
    try {
      zip = test::ReadFileBytes(file);
    } catch (const std::exception &) {
      continue;
    }
    for (const auto &part : test::ReadZipParts(zip, IsStoryPart)) {
      SCOPED_TRACE(file.filename().string() + " " + part.name);
      TXsbSimpleDOM dom;
      try {
        dom.LoadFromString(part.data);
      } catch (const std::exception &) {
        continue;  // a damaged part: the independent parser skips it too
      }
      std::vector<TXsbDOMNode *> originals;
      CollectDrawings(dom.Root(), originals);
      if (originals.empty()) continue;
      test::TDrawingPart read;
      read.Read(part.data);
      EXPECT_EQ(read.Reports, std::vector<std::string>{});
      ASSERT_EQ(read.Items.size(), originals.size());
      TCanon canon{IgnorablePrefixes(dom.Root())};
      for (size_t i = 0; i < originals.size(); ++i) {
        ++drawings;
        std::string written = read.WriteItem(i);
        TXsbSimpleDOM back;
        back.LoadFromString(written);
        ASSERT_EQ(back.Root()->Count(), 1);
        TCanon mine{canon.Ignorable, &counts};
        EXPECT_EQ(mine.Of(back.Root()->Items(0)), canon.Of(originals[i])) << written;
      }
    }
  }
  EXPECT_GT(drawings, 0);
  // The counts of the independent parser.
  std::map<std::string, int> expected;
  std::ifstream in(test::DataFile("schema/dml_corpus_counts.txt"));
  std::string kind;
  int n;
  while (in >> kind >> n) expected[kind] = n;
  ASSERT_FALSE(expected.empty());
  for (const auto &[name, count] : expected) EXPECT_EQ(counts[name], count) << name;
  for (const auto &[name, count] : counts) EXPECT_TRUE(expected.count(name)) << name;
}

TEST(DmlCorpus, ThemesReadWithoutReportsAndWriteBackEqual) {
  KDN_REQUIRE_CORPUS();
  int themes = 0;
  for (const auto &file : test::CorpusFiles("docx", {".docx"})) {
    std::string zip;
    try {
      zip = test::ReadFileBytes(file);
    } catch (const std::exception &) {
      continue;
    }
    auto isTheme = [](const std::string &AName) { return AName.rfind("word/theme/", 0) == 0; };
    for (const auto &part : test::ReadZipParts(zip, isTheme)) {
      SCOPED_TRACE(file.filename().string() + " " + part.name);
      TXsbSimpleDOM dom;
      try {
        dom.LoadFromString(part.data);
      } catch (const std::exception &) {
        continue;
      }
      if (dom.Root()->Count() != 1) continue;
      test::TDrawingPart sink;
      dml::T__ROOT_Theme_ root(&sink);
      {
        TBytesStream in(TBytes(part.data.begin(), part.data.end()));
        TXSBReader reader(sink.Errors(), &root, xrmCore);
        reader.LoadFromStream(&in);
      }
      EXPECT_EQ(sink.Reports, std::vector<std::string>{});
      TBytesStream out;
      TXsbWriteXML writer;
      writer.SaveToStream(&out);
      root.CheckAssigned();
      root.Write(&writer);
      std::string written(out.Bytes().begin(), out.Bytes().end());
      TXsbSimpleDOM back;
      back.LoadFromString(written);
      ASSERT_EQ(back.Root()->Count(), 1);
      // The theme element's own attributes are compared too.
      TCanon canon{IgnorablePrefixes(dom.Root())};
      EXPECT_EQ(canon.Of(back.Root()->Items(0), 1), canon.Of(dom.Root()->Items(0), 1));
      ++themes;
    }
  }
  EXPECT_GT(themes, 0);
}
