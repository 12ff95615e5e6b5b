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
  m.WriteBuffer("new text", 8);
  m.SetPosition(0);
  q.LoadFromStream(&m, aftTXT);
  EXPECT_EQ(q.Editor()->GetPlainText(), u"new text");
  EXPECT_TRUE(q.Filename().empty());
  // A PDF is not read, and the document is left as it was.
  EXPECT_EQ(test::ThrownMessage([&] { q.LoadFromStream(&m, aftPDF); }), "Do not know how to read this file.");
  EXPECT_EQ(q.Editor()->GetPlainText(), u"new text");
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
