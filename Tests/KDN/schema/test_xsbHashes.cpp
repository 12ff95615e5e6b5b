// The name hashes that the generator puts into the class tables are the runtime's hashes.
#include <gtest/gtest.h>

#include <map>

#include "PilotSupport.h"
#include "xsbgen/wml.h"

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

TEST(XsbHashes, EveryGeneratedTableHoldsTheRuntimeHashOfItsNames) {
  struct Unit {
    const TXsbClassDesc *const *classes;
    int count;
  } units[] = {{wml::XsbClasses_wml, wml::XsbClassCount_wml},
               {xsbpilot::XsbClasses_pilot, xsbpilot::XsbClassCount_pilot}};
  int checked = 0;
  for (const Unit &u : units)
    for (int i = 0; i < u.count; ++i) {
      const TXsbClassDesc &d = *u.classes[i];
      for (int k = 0; k < d.AttrCount; ++k) {
        std::string_view n = d.Attrs[k].Name;
        EXPECT_EQ(d.Attrs[k].Hash, (d.Flags & xcAttrHashB) ? CalcHash_B(n) : CalcHash_A(n)) << d.Name << " " << n;
        ++checked;
      }
      for (int k = 0; k < d.ChildCount; ++k) {
        const TXsbChildDesc &c = d.Children[k];
        if (c.Kind == xckGroup) continue;
        std::string_view n = c.Name;
        EXPECT_EQ(c.Hash, d.Dispatch == xdHashB ? CalcHash_B(n) : CalcHash_A(n)) << d.Name << " " << n;
        ++checked;
      }
    }
  EXPECT_GT(checked, 30);
}
