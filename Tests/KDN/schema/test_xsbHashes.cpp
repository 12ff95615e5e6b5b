// The name hashes that the generator puts into the class tables are the runtime's hashes.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "PilotSupport.h"
#include "xsbgen/dml.h"
#include "xsbgen/vml.h"
#include "xsbgen/wml.h"
#include "xsbgen/wp.h"

using namespace kdn;

namespace xsbpilot = kdn::xsbpilot;

namespace kdn::xsbpilot {
extern const TXsbHashSample XsbHashSamples_pilot[];
extern const int XsbHashSampleCount_pilot;
}  // namespace kdn::xsbpilot

namespace {

// A reader that records the hashes of every start tag's qualified name.
class THashReader : public TXsbReadXML {
 public:
  void BeginTag() override { Seen.push_back({QName(), QNameHashA(), QNameHashB(), NameHashA("a:")}); }
  struct TSeen {
    std::string name;
    uint32_t a, b, nsA;
  };
  std::vector<TSeen> Seen;
};

// The class descriptions of a generated unit.
struct TUnit {
  const TXsbClassDesc *const *classes;
  int count;
};
// The units of the document parts and their drawings.
const TUnit kDocumentUnits[] = {{wml::XsbClasses_wml, wml::XsbClassCount_wml},
                                {dml::XsbClasses_dml, dml::XsbClassCount_dml},
                                {vml::XsbClasses_vml, vml::XsbClassCount_vml},
                                {wp::XsbClasses_wp, wp::XsbClassCount_wp}};

}  // namespace

TEST(XsbHashes, ConstantsQuotedForTheBindingsAgreeEverywhere) {
  struct Case {
    const char *name;
    uint32_t hashA;
  } quoted[] = {
      {"pPr", 306},    {"p", 112},      {"tbl", 322},           {"r", 114},     {"rsidR", 516},
      {"val", 323},    {"sz", 237},     {"space", 524},         {"color", 543}, {"a:blip", 578},
      {"v:fill", 599}, {"o:lock", 594}, {"xdr:blipFill", 1206},
  };
  std::map<std::string, const TXsbHashSample *> generated;
  for (int i = 0; i < xsbpilot::XsbHashSampleCount_pilot; ++i)
    generated[xsbpilot::XsbHashSamples_pilot[i].Name] = &xsbpilot::XsbHashSamples_pilot[i];
  for (const Case &c : quoted) {
    ASSERT_TRUE(generated.count(c.name)) << c.name;
    EXPECT_EQ(generated[c.name]->HashA, c.hashA) << c.name;
    EXPECT_EQ(CalcHash_A(std::string_view(c.name)), c.hashA) << c.name;
  }
  // "hue" and "amt" sum alike; hash B tells them apart, in the generator as in the runtime.
  const TXsbHashSample *hue = generated["hue"], *amt = generated["amt"];
  ASSERT_TRUE(hue && amt);
  EXPECT_EQ(hue->HashA, amt->HashA);
  EXPECT_NE(hue->HashB, amt->HashB);
  for (auto &[name, s] : generated) {
    EXPECT_EQ(CalcHash_A(std::string_view(name)), s->HashA) << name;
    EXPECT_EQ(CalcHash_B(std::string_view(name)), s->HashB) << name;
  }
}

TEST(XsbHashes, ReaderHashesMatchTheGeneratedConstants) {
  THashReader reader;
  std::string xml = "<a:blip><pic:blip/><blip/><w:pPr/><pPr/><hue/><amt/></a:blip>";
  TBytesStream s(TBytes(xml.begin(), xml.end()));
  reader.LoadFromStream(&s);
  ASSERT_EQ(reader.Seen.size(), 7u);
  for (const auto &seen : reader.Seen) {
    EXPECT_EQ(seen.a, CalcHash_A(std::string_view(seen.name))) << seen.name;
    EXPECT_EQ(seen.b, CalcHash_B(std::string_view(seen.name))) << seen.name;
  }
  // The local name under a fixed prefix: "blip" hashes as "a:blip" whatever its own prefix.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(reader.Seen[static_cast<size_t>(i)].nsA, 578u);
}

TEST(XsbHashes, EveryGeneratedTableHoldsTheRuntimeHashAndLengthOfItsNames) {
  const TUnit units[] = {{wml::XsbClasses_wml, wml::XsbClassCount_wml},
                         {xsbpilot::XsbClasses_pilot, xsbpilot::XsbClassCount_pilot}};
  int checked = 0;
  for (const TUnit &u : units)
    for (int i = 0; i < u.count; ++i) {
      const TXsbClassDesc &d = *u.classes[i];
      // Names are matched on their recorded lengths: a wrong one would never match.
      for (int k = 0; k < d.AttrCount; ++k) {
        std::string_view n = d.Attrs[k].Name;
        EXPECT_EQ(d.Attrs[k].Hash, (d.Flags & xcAttrHashB) ? CalcHash_B(n) : CalcHash_A(n)) << d.Name << " " << n;
        EXPECT_EQ(d.Attrs[k].Length, n.size()) << d.Name << " " << n;
        ++checked;
      }
      for (int k = 0; k < d.ChildCount + d.RouteCount; ++k) {
        const TXsbChildDesc &c = d.Children[k];
        std::string_view n = c.Name;
        EXPECT_EQ(c.Length, n.size()) << d.Name << " " << n;
        if (c.Kind == xckGroup) continue;
        EXPECT_EQ(c.Hash, d.Dispatch == xdHashB ? CalcHash_B(n) : CalcHash_A(n)) << d.Name << " " << n;
        ++checked;
      }
    }
  EXPECT_GT(checked, 30);
}

TEST(XsbHashes, DispatchTablesFindEveryChildAndTheFirstOfEqualNames) {
  int tables = 0;
  for (const TUnit &u : kDocumentUnits)
    for (int i = 0; i < u.count; ++i) {
      const TXsbClassDesc &d = *u.classes[i];
      if (!d.Table) continue;
      ++tables;
      const uint32_t size = 1u << d.TableBits, mask = size - 1;
      int entries = 0, named = 0;
      for (uint32_t k = 0; k < size; ++k) entries += d.Table[k] != 0;
      for (int j = 0; j < d.ChildCount + d.RouteCount; ++j) {
        const TXsbChildDesc &c = d.Children[j];
        if (c.Kind == xckGroup || !*c.Name) continue;
        ++named;
        int first = j;
        for (int k = 0; k < j; ++k)
          if (std::string_view(d.Children[k].Name) == c.Name) {
            first = k;
            break;
          }
        // Probing as the reader does stops at the first child of that hash and name.
        int found = -1;
        for (uint32_t k = c.Hash & mask; d.Table[k] != 0; k = (k + 1) & mask) {
          const TXsbChildDesc &t = d.Children[d.Table[k] - 1];
          if (t.Hash == c.Hash && std::string_view(t.Name) == c.Name) {
            found = d.Table[k] - 1;
            break;
          }
        }
        EXPECT_EQ(found, first) << d.Name << " " << c.Name;
      }
      EXPECT_EQ(entries, named) << d.Name;
      EXPECT_GE(size, 2u * static_cast<uint32_t>(named)) << d.Name;
    }
  // The property classes of runs and paragraphs at least.
  EXPECT_GT(tables, 5);
}

// The entries after a class's children name what a new holder of its ordered content takes: each
// leads to that child of the holder, under the same name, and shadows no child of the class.
TEST(XsbHashes, RoutesLeadToTheHolderChildOfTheirName) {
  int routes = 0;
  for (int i = 0; i < wml::XsbClassCount_wml; ++i) {
    const TXsbClassDesc &d = *wml::XsbClasses_wml[i];
    for (int k = d.ChildCount; k < d.ChildCount + d.RouteCount; ++k) {
      const TXsbChildDesc &r = d.Children[k];
      ++routes;
      ASSERT_EQ(r.Kind, xckRoute) << d.Name;
      ASSERT_LT(r.Seq, d.ChildCount) << d.Name << " " << r.Name;
      const TXsbChildDesc &seq = d.Children[r.Seq];
      EXPECT_EQ(seq.Kind, xckSeq) << d.Name << " " << r.Name;
      ASSERT_TRUE(seq.Item != nullptr && seq.Item == r.Item) << d.Name << " " << r.Name;
      ASSERT_LT(r.ItemChild, seq.Item->ChildCount) << d.Name << " " << r.Name;
      EXPECT_EQ(std::string_view(seq.Item->Children[r.ItemChild].Name), std::string_view(r.Name)) << d.Name;
      for (int j = 0; j < d.ChildCount; ++j)
        EXPECT_NE(std::string_view(d.Children[j].Name), std::string_view(r.Name)) << d.Name;
    }
  }
  // Paragraphs, runs, bodies, cells and rows at least.
  EXPECT_GT(routes, 100);
}

// Reading takes the first attribute of a name a class describes, and a guess of another element
// of the class by its name alone: each class names an attribute once.
TEST(XsbHashes, ClassesNameEachAttributeOnce) {
  int classes = 0;
  for (const TUnit &u : kDocumentUnits)
    for (int i = 0; i < u.count; ++i) {
      const TXsbClassDesc &d = *u.classes[i];
      std::set<std::string_view> names;
      for (int k = 0; k < d.AttrCount; ++k)
        EXPECT_TRUE(names.insert(std::string_view(d.Attrs[k].Name, d.Attrs[k].Length)).second)
            << d.Name << " " << d.Attrs[k].Name;
      classes += d.AttrCount > 1;
    }
  EXPECT_GT(classes, 100);
}
