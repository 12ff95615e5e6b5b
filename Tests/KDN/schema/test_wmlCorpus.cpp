// Every WordprocessingML part of the shared corpus reads without unexpected reports, is written
// back equal to the original up to the documented normalisations, and its tree holds the counts
// and the text that xml.etree finds in the original (Tests/data/schema/wml_corpus_counts.txt).
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "TestSupport.h"
#include "WmlSupport.h"

using namespace kdn;
using namespace kdn::wml;
using namespace kdn::test;

namespace {

struct TCounts {
  int P = 0, R = 0, Tbl = 0, Tc = 0, Bookmarks = 0, Ins = 0, Del = 0;
  std::string Text;
};

// Walks a tree in document order, counting by the element name each object is held under.
void Walk(TXSBBase *AObject, std::string_view AName, TCounts &AC) {
  if (AName == "p") ++AC.P;
  if (AName == "r") ++AC.R;
  if (AName == "tbl") ++AC.Tbl;
  if (AName == "tc") ++AC.Tc;
  if (AName == "bookmarkStart") ++AC.Bookmarks;
  if (AName == "ins") ++AC.Ins;
  if (AName == "del") ++AC.Del;
  if (AName == "t") AC.Text.append(AObject->GetContent());
  auto *g = dynamic_cast<TXsbGenerated *>(AObject);
  if (!g) return;
  const TXsbClassDesc &d = g->Desc();
  for (int j = 0; j < d.ChildCount; ++j) {
    TXSBBase *child = g->ChildAt(j);
    if (!child) continue;
    const TXsbChildDesc &c = d.Children[j];
    if (c.Kind == xckSingle || c.Kind == xckGroup) {
      Walk(child, c.Name, AC);
    } else if (c.Kind == xckSeq && XsbChoiceList(c)) {
      // Items of a choice: each the element of the alternative it holds.
      auto *list = static_cast<TXsbChoiceListBase *>(child);
      for (int i = 0; i < list->Count(); ++i) {
        const TXsbChoiceSlot &held = list->Held(i);
        if (held.FObject) Walk(held.FObject, list->ItemDesc().Children[held.FWhich].Name, AC);
      }
    } else {
      for (const auto &item : *static_cast<TXSBBaseObjectList *>(child))
        Walk(item.get(), c.Kind == xckList ? c.Name : "", AC);
    }
  }
}

uint64_t Fnv(const std::string &s) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

template <typename TPart>
std::string Check(const std::string &AXml, TCounts *ACounts) {
  TWmlPart<TPart> part;
  try {
    part.Read(AXml);
  } catch (const std::exception &e) {
    return std::string("raised ") + e.what();
  }
  if (!part.Reports.empty()) return "reported " + part.Reports.front();
  if (ACounts) Walk(part.Part.Root(), "", *ACounts);
  std::string written = part.Write();
  auto o = Canonical(AXml, {});
  auto w = Canonical(written, {});
  return CanonicalDiff(*o, *w);
}

// Parts whose difference is understood: the first words of the result expected for them.
const std::map<std::string, std::string> kKnown = {
    // A numbering format of a later vocabulary ("custom" with its own format text) inside the
    // choice of alternate content: reported, the level's format is written without its value.
    {"poi-Numbering.docx word/numbering.xml", "reported Row 0: Unknown Attribute \"val=custom\""},
    // A section carrying a type attribute, which the schema does not have.
    {"pandoc-ns0-reference.docx word/document.xml", "reported Row 0: Unknown Attribute \"type\""},
    // Attributes of a later vocabulary whose prefix the part does not declare ignorable.
    {"pandoc-table_gridbefore.docx word/document.xml", "reported Row 0: Unknown Attribute \"paraId\""},
};

}  // namespace

TEST(WmlCorpus, EveryPartReadsAndIsWrittenBackWithItsCountsAndText) {
  KDN_REQUIRE_CORPUS();
  std::map<std::string, std::string> expected;
  {
    std::ifstream f(DataFile("schema/wml_corpus_counts.txt"));
    std::string line;
    while (std::getline(f, line)) {
      std::istringstream s(line);
      std::string file, part;
      s >> file >> part;
      std::string rest;
      std::getline(s, rest);
      expected[file + " " + part] = rest;
    }
  }
  const std::regex parts(
      "^word/(document|header[0-9]*|footer[0-9]*|footnotes|endnotes|comments|styles|numbering|fontTable|settings)"
      "\\.xml$");
  int checked = 0, failed = 0;
  for (const auto &file : CorpusFiles("docx", {".docx"})) {
    std::map<std::string, std::string> entries;
    try {
      entries = ReadZipEntries(file.string());
    } catch (const std::exception &) {
      continue;  // a broken package is the package reader's concern
    }
    for (const auto &[name, xml] : entries) {
      if (!std::regex_match(name, parts)) continue;
      std::string key = file.filename().string() + " " + name;
      std::string result;
      TCounts counts;
      bool story = expected.count(key) > 0;
      if (name.find("styles") != std::string::npos)
        result = Check<TDocxStyles>(xml, nullptr);
      else if (name.find("numbering") != std::string::npos)
        result = Check<TDocxNumbering>(xml, nullptr);
      else if (name.find("fontTable") != std::string::npos)
        result = Check<TDocxFontTable>(xml, nullptr);
      else if (name.find("settings") != std::string::npos)
        result = Check<TDocxSettings>(xml, nullptr);
      else
        result = Check<TDocxDocument>(xml, &counts);
      if (result.empty() && story) {
        std::ostringstream got;
        char hash[17];
        std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv(counts.Text)));
        got << " " << counts.P << " " << counts.R << " " << counts.Tbl << " " << counts.Tc << " " << counts.Bookmarks
            << " " << counts.Ins << " " << counts.Del << " " << counts.Text.size() << " " << hash;
        if (got.str() != expected[key]) result = "counts" + got.str() + " expected" + expected[key];
      }
      ++checked;
      auto known = kKnown.find(key);
      if (known != kKnown.end()) {
        EXPECT_EQ(result.substr(0, known->second.size()), known->second) << key;
        continue;
      }
      if (!result.empty()) {
        ++failed;
        ADD_FAILURE() << key << ": " << result;
      }
    }
  }
  EXPECT_GT(checked, 0);
  std::printf("%d parts checked, %d failed\n", checked, failed);
}
