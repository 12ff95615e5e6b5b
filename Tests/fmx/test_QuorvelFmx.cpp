// The FMX document component shares the document core: it empties the document before a load.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "fmx/QuorvelFmx.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogParas.h"
#include "rtl/Streams.h"

namespace kdn {
namespace {

TEST(QuorvelFmx, LoadClearsTheDocumentFirst) {
  TQuorvelFmx q;
  EXPECT_EQ(q.ComponentVersion(), u"2.00.49");
  q.Editor()->SetPlainText(u"old text");
  TMemoryStream m;
  q.LoadFromStream(&m, aftPDF);
  EXPECT_EQ(q.Editor()->GetPlainText(), u"");
  EXPECT_TRUE(q.Filename().empty());
}

// The same built-in styles as the VCL component: one document core.
TEST(QuorvelFmx, NewDocumentHasTheBuiltInStyles) {
  TQuorvelFmx q;
  EXPECT_EQ(q.Editor()->Styles()->Count(), 22);
  EXPECT_NE(q.Editor()->Styles()->GetTables(u"TableGrid"), nullptr);
}

TEST(QuorvelFmx, NoPdfExportAndFilenameChecks) {
  TQuorvelFmx q;
  TMemoryStream m;
  EXPECT_EQ(test::ThrownMessage([&] { q.SaveToStream(&m, aftPDF); }), "Do not know how to write this file.");
  EXPECT_EQ(test::ThrownMessage([&] { q.LoadFromFile(String()); }), "Filename is missing");
  EXPECT_EQ(m.Size(), 0);
}

}  // namespace
}  // namespace kdn
