// A protected document loads, saves and loads again with all its text: protection limits what the
// editor may change, never what the reader puts in; the protection itself is kept through a save.
#include <gtest/gtest.h>

#include "DocxReadFixture.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"

using namespace kdn;
using namespace kdn::test;

namespace {

const std::string SettingsRel = Rel("rIdS", "settings", "settings.xml");

std::string Settings(const std::string &AProtection) {
  return "<w:settings " + NS + ">" + AProtection + "</w:settings>";
}

}  // namespace

TEST(DocxReadProtected, KeepsTextAndProtectionThroughSaveAndLoad) {
  const char *protections[] = {
      "<w:documentProtection w:edit=\"readOnly\" w:enforcement=\"1\"/>",
      "<w:documentProtection w:edit=\"forms\" w:enforcement=\"true\"/>",
      "<w:documentProtection w:edit=\"comments\" w:enforcement=\"on\" w:cryptSpinCount=\"100000\" "
      "w:hash=\"aGFzaA==\" w:salt=\"c2FsdA==\"/>",
  };
  const std::string body = P(R_("First clause") + "<w:r><w:tab/></w:r>" + R_("kept")) + "<w:tbl><w:tr><w:tc>" +
                           P(R_("In a cell")) + "</w:tc></w:tr></w:tbl>" + P(R_("Last words"));
  for (const char *protection : protections) {
    SCOPED_TRACE(protection);
    Loaded doc(body, SettingsRel, {{"word/settings.xml", Settings(protection)}});
    EXPECT_EQ(doc.Text(), "First clause\tkept\nIn a cell\nLast words\n");
    TKDNDOPProtection *p = doc.Doc.DOP()->FProtection.get();
    ASSERT_TRUE(p->FEnforcement);
    // Still protected for the editor: a read-only run refuses a change.
    TKDNCharRun *run = doc.Para(0)->Runs()->GetItems(0);
    EXPECT_TRUE(run->ReadOnlyActive());
    run->SetText(u"changed");
    EXPECT_EQ(StringToUTF8(run->RawText()), "First clause");

    TKDNErrorManager errors;
    TKDNLogDocEditor again(aldtMain, &errors, nullptr);
    SaveAndLoad(doc.Doc, again);
    EXPECT_EQ(DocText(again.Paras()), doc.Text());
    TKDNDOPProtection *q = again.DOP()->FProtection.get();
    EXPECT_TRUE(q->FEnforcement);
    EXPECT_EQ(q->FEditing, p->FEditing);
    EXPECT_EQ(StringToUTF8(q->FHash), StringToUTF8(p->FHash));
    EXPECT_EQ(q->FCryptSpinCount, p->FCryptSpinCount);
  }
}
