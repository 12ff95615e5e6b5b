// A schema object gets its attributes' start values from member initialisers, not from a pass over
// its description; the two must agree, or a fresh object would write values nobody set.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "foundation/xsbKDNCommon.h"
#include "rtl/Streams.h"
#include "xsbgen/contenttypes.h"
#include "xsbgen/dml.h"
#include "xsbgen/opc.h"
#include "xsbgen/pic.h"
#include "xsbgen/vml.h"
#include "xsbgen/wml.h"
#include "xsbgen/wp.h"

using namespace kdn;

namespace {

// The names of the attributes an object writes (the writer adds no prefix of its own).
std::set<std::string> WrittenNames(TXSBBase &AObject, std::string *AText = nullptr) {
  TMemoryStream out;
  TXsbWriteXML w;
  w.SaveToStream(&out);
  AObject.WriteAttributes(&w);
  std::string_view p = w.PendingAttributes();
  if (AText) AText->assign(p);
  std::set<std::string> names;
  while (!p.empty()) {
    size_t eq = p.find("=\"");
    size_t close = p.find('"', eq + 2);
    if (eq == std::string_view::npos || close == std::string_view::npos) break;
    names.emplace(p.substr(0, eq));
    p.remove_prefix(std::min(p.size(), close + 2));  // the quote and the blank after it
  }
  return names;
}

// What a fresh object of the class writes by its description: its required attributes, and those
// with a default unless the class omits defaults.
std::set<std::string> ExpectedNames(const TXsbClassDesc &ADesc) {
  std::set<std::string> names;
  for (int i = 0; i < ADesc.AttrCount; ++i) {
    const TXsbAttrDesc &a = ADesc.Attrs[i];
    const bool written = (a.Flags & xafAlways) || ((a.Flags & xafHasDefault) && !(ADesc.Flags & xcOmitDefaults));
    if (written) names.emplace(a.WriteName ? a.WriteName : a.Name);
  }
  return names;
}

}  // namespace

TEST(XsbStartValues, FreshObjectsWriteOnlyWhatTheirDescriptionSetsAndClearKeepsIt) {
  struct Unit {
    const TXsbClassDesc *const *classes;
    int count;
  } units[] = {{wml::XsbClasses_wml, wml::XsbClassCount_wml}, {dml::XsbClasses_dml, dml::XsbClassCount_dml},
               {vml::XsbClasses_vml, vml::XsbClassCount_vml},   {wp::XsbClasses_wp, wp::XsbClassCount_wp},
               {pic::XsbClasses_pic, pic::XsbClassCount_pic},   {xsbopc::XsbClasses_opc, xsbopc::XsbClassCount_opc},
               {xsbct::XsbClasses_contenttypes, xsbct::XsbClassCount_contenttypes}};
  // Every class that is some class's child is made through its New, as the reader makes it.
  std::set<const TXsbClassDesc *> seen;
  int withAttributes = 0;
  for (const Unit &u : units)
    for (int i = 0; i < u.count; ++i) {
      const TXsbClassDesc &parent = *u.classes[i];
      for (int k = 0; k < parent.ChildCount; ++k) {
        std::unique_ptr<TXSBBase> made(parent.Children[k].New(nullptr));
        auto *object = dynamic_cast<TXsbGenerated *>(made.get());
        if (!object || !seen.insert(&object->Desc()).second) continue;
        const TXsbClassDesc &d = object->Desc();
        if (d.AttrCount == 0) continue;
        ++withAttributes;
        std::string fresh, cleared;
        EXPECT_EQ(WrittenNames(*object, &fresh), ExpectedNames(d)) << d.Name;
        object->Clear();
        WrittenNames(*object, &cleared);
        EXPECT_EQ(fresh, cleared) << d.Name;
      }
    }
  EXPECT_GT(withAttributes, 200);
}
