// Reading parts into generated classes: dispatch, every kind of value, unknown content, markup
// compatibility and text elements.
#include <gtest/gtest.h>

#include <cmath>

#include "PilotSupport.h"

using namespace kdn;
using namespace kdn::xsbpilot;
using kdn::test::TPilotPart;

namespace {

// The pointer is borrowed from the part and must not outlive it. It is null when the first
// paragraph has no pPr, and a first paragraph has to exist.
TCT_PilotPPr *PPrOf(TPilotPart &AP) {
  return AP.Para(0)->FPPr.get();
}

}  // namespace

TEST(XsbPilotRead, BuildsTheTreeInDocumentOrder) {
  TPilotPart part;
  part.ReadBody("<w:p><w:r><w:t>one</w:t></w:r><w:r><w:t>two</w:t><w:t>three</w:t></w:r></w:p><w:p/>");
  ASSERT_EQ(part.ParaCount(), 2);
  // The list is made when the first run is read, so it is null for a paragraph without runs; hence
  // the check before it is used.
  auto *runs = part.Para(0)->FEG_PilotRunContent->FRXsbList.get();
  ASSERT_NE(runs, nullptr);
  ASSERT_EQ(runs->Count(), 2);
  EXPECT_EQ(runs->GetItems(0)->FTXsbList->GetItems(0)->FContent, "one");
  EXPECT_EQ(runs->GetItems(1)->FTXsbList->GetItems(1)->FContent, "three");
  EXPECT_TRUE(part.Para(1)->Available());
  // An empty element still yields an object, and the xaRead mark records that it was present in
  // the input.
  EXPECT_EQ(part.Para(1)->Assigneds(), TXsbAssigneds{xaRead});
  // The streamed message is evaluated on failure alone, so front() is not called on an empty
  // vector when the check passes.
  EXPECT_TRUE(part.Reports.empty()) << part.Reports.front();
}

TEST(XsbPilotRead, EnumerationValuesArePerTypeAndCaseBlind) {
  struct Case {
    const char *val;
    int expected;  // -1: left absent and reported
  } cases[] = {
      {"center", wml::stjCenter},
      {"CENTER", wml::stjCenter},
      {"thaiDistribute", wml::stjThaiDistribute},
      {"middle", -1},
      {"", -1},
      // A value of another type whose prefix starts the same way is not a justification.
      {"cDark1", -1},
  };
  for (const Case &c : cases) {
    TPilotPart part;
    part.ReadBody(std::string("<w:p><w:pPr><w:jc w:val=\"") + c.val + "\"/></w:pPr></w:p>");
    // A rejected value does not remove its element: jc exists in every case, and just its value
    // stays absent.
    auto *jc = PPrOf(part)->FJc.get();
    ASSERT_NE(jc, nullptr) << c.val;
    if (c.expected >= 0) {
      EXPECT_EQ(jc->FVal, c.expected) << c.val;
      EXPECT_TRUE(part.Reports.empty()) << c.val;
    } else {
      EXPECT_EQ(jc->FVal, XSB_ABSENT_ENUM) << c.val;
      ASSERT_EQ(part.Reports.size(), 1u) << c.val;
      // A known attribute with a bad value is reported as name and value, "val=middle". An unknown
      // attribute is reported by its name alone.
      EXPECT_EQ(part.Reports[0], std::string("Row 0: Unknown Attribute \"val=") + c.val + "\"");
    }
  }
}

TEST(XsbPilotRead, EveryAttributeIsVisitedAndUnknownOnesReported) {
  TPilotPart part;
  part.ReadBody("<w:p><w:pPr><w:jc w:foo=\"1\" w:val=\"right\"/><w:numId w:bar=\"x\"/></w:pPr></w:p>");
  // The unknown foo comes before val, so this also checks that an unknown attribute does not end
  // the visit of the remaining ones.
  EXPECT_EQ(PPrOf(part)->FJc->FVal, wml::stjRight);
  EXPECT_EQ(PPrOf(part)->FNumId->FVal, XSB_ABSENT_INT);
  EXPECT_EQ(part.Reports,
            (std::vector<std::string>{"Row 0: Unknown Attribute \"foo\"", "Row 0: Unknown Attribute \"bar\""}));
}

TEST(XsbPilotRead, NumbersAndTheirAbsentValues) {
  // Malformed numbers do not count as absent but read as 0: "xyz", nine hex digits where 32 bits
  // hold eight, and "1,5" with its comma. The text FFFFFFF0 gives the same result as a missing
  // rsidR. For hidden, 2 means absent, "T" gives 1 and the unrecognized "yes" gives 0.
  struct Case {
    const char *attrs;
    int32_t rsidR;
    double scale;  // NaN: absent
    uint8_t hidden;
  } cases[] = {
      {"w:rsidR=\"00A1B2C3\"", 0x00A1B2C3, NAN, 2},
      {"w:rsidR=\"FFFFFFF0\"", XSB_ABSENT_HEX, NAN, 2},
      {"w:rsidR=\"xyz\" w:scale=\"2.5\"", 0, 2.5, 2},
      {"w:rsidR=\"123456789\" w:scale=\"0\"", 0, 0.0, 2},
      {"w:scale=\"1,5\" w:hidden=\"T\"", XSB_ABSENT_HEX, 0.0, 1},
      {"w:hidden=\"yes\"", XSB_ABSENT_HEX, NAN, 0},
  };
  for (const Case &c : cases) {
    TPilotPart part;
    part.ReadBody(std::string("<w:p ") + c.attrs + "/>");
    TCT_PilotPara *p = part.Para(0);
    EXPECT_EQ(p->FRsidR, c.rsidR) << c.attrs;
    // NaN compares unequal even to itself, so an absent scale can't be checked with EXPECT_EQ.
    if (std::isnan(c.scale))
      EXPECT_TRUE(std::isnan(p->FScale)) << c.attrs;
    else
      EXPECT_EQ(p->FScale, c.scale) << c.attrs;
    EXPECT_EQ(p->FHidden, c.hidden) << c.attrs;
  }
  TPilotPart part;
  part.ReadBody("<w:p><w:pPr><w:numId w:val=\"12.5\"/><w:rsid w:val=\"00\"/></w:pPr></w:p>");
  // The decimal point makes the whole text invalid for an integer: the result is 0, not a
  // truncated 12.
  EXPECT_EQ(PPrOf(part)->FNumId->FVal, 0);
  EXPECT_EQ(PPrOf(part)->FRsid->FVal, 0);
}

TEST(XsbPilotRead, OnOffValues) {
  struct Case {
    const char *element;
    int val;
    bool on;
  } cases[] = {
      {"<w:keepNext/>", wml::stooOn, true},
      {"<w:keepNext w:val=\"0\"/>", wml::stoo0, false},
      {"<w:keepNext w:val=\"false\"/>", wml::stooFalse, false},
      {"<w:keepNext w:val=\"1\"/>", wml::stoo1, true},
      // Not an on/off word: reported, and the element keeps its start value (on).
      {"<w:keepNext w:val=\"yes\"/>", wml::stooOn, true},
  };
  for (const Case &c : cases) {
    TPilotPart part;
    part.ReadBody(std::string("<w:p><w:pPr>") + c.element + "</w:pPr></w:p>");
    auto *k = PPrOf(part)->FKeepNext.get();
    ASSERT_NE(k, nullptr);
    // FVal keeps which word was written, so "1" and a missing val stay different values (stoo1 and
    // stooOn) although GetIsOn is true for both.
    EXPECT_EQ(k->FVal, c.val) << c.element;
    EXPECT_EQ(k->GetIsOn(), c.on) << c.element;
  }
}

TEST(XsbPilotRead, ColourAndLanguageUnions) {
  struct Case {
    const char *val;
    int32_t nVal;
    int32_t number;
  } colours[] = {{"auto", 0, 0}, {"AUTO", 0, 0}, {"FF0000", 1, 16711680}, {"red", -1, 0}, {"", -1, 0}};
  for (const Case &c : colours) {
    TPilotPart part;
    part.ReadBody(std::string("<w:p><w:pPr><w:color w:val=\"") + c.val + "\"/></w:pPr></w:p>");
    // FColor holds its value behind a pointer, PFVal, unlike FLang, whose FVal is a direct member.
    const wml::TST_HexColor &v = *PPrOf(part)->FColor->PFVal;
    EXPECT_EQ(v.nVal, c.nVal) << c.val;
    if (c.nVal == 1) {
      EXPECT_EQ(v.Val2, c.number) << c.val;
    }
    if (c.nVal == 0) {
      EXPECT_EQ(v.Val1, wml::sthcaAuto) << c.val;
    }
  }
  struct LangCase {
    const char *val;
    int32_t nVal;
    int32_t code;
    // "0409" is read as a hexadecimal code, 4 * 256 + 9 = 1033. "de" and "da" also consist of hex
    // digits but stay language tags, and so does the five-digit "12345".
    const char *tag;
  } langs[] = {
      {"en-US", 1, 0, "en-US"}, {"0409", 0, 1033, ""},    {"de", 1, 0, "de"},
      {"da", 1, 0, "da"},       {"12345", 1, 0, "12345"}, {"", -1, 0, ""},
  };
  for (const LangCase &c : langs) {
    TPilotPart part;
    part.ReadBody(std::string("<w:p><w:pPr><w:lang w:val=\"") + c.val + "\"/></w:pPr></w:p>");
    const wml::TST_Lang &v = PPrOf(part)->FLang->FVal;
    EXPECT_EQ(v.nVal, c.nVal) << c.val;
    if (c.nVal == 0) {
      EXPECT_EQ(v.Val1, c.code) << c.val;
    }
    if (c.nVal == 1) {
      EXPECT_EQ(v.Val2, c.tag) << c.val;
    }
  }
}

TEST(XsbPilotRead, BorderReadsEveryAttributeByName) {
  TPilotPart part;
  part.ReadBody(
      "<w:p><w:pPr><w:top w:val=\"zigZagStitch\" w:sz=\"4\" w:space=\"1\" w:color=\"00FF00\" "
      "w:themeColor=\"accent2\" w:themeTint=\"99\" w:shadow=\"on\" w:frame=\"0\"/></w:pPr></w:p>");
  const wml::TCT_Border *b = PPrOf(part)->FTop.get();
  // The number is the ordinal of zigZagStitch, the last entry of the border table.
  EXPECT_EQ(b->FVal, 190);
  EXPECT_EQ(b->FSz, 4);
  EXPECT_EQ(b->FSpace, 1);
  EXPECT_EQ(b->FColor.nVal, 1);
  EXPECT_EQ(b->FColor.Val2, 0x00FF00);
  EXPECT_EQ(b->FThemeColor, wml::sttcAccent2);
  // The tint is hexadecimal, so "99" is 153, whereas sz and space are read as decimal numbers.
  EXPECT_EQ(b->FThemeTint, 0x99);
  EXPECT_EQ(b->FShadow, wml::stooOn);
  EXPECT_EQ(b->FFrame, wml::stoo0);
  EXPECT_TRUE(part.Reports.empty());
}

TEST(XsbPilotRead, AHashHitIsConfirmedByTheName) {
  // "rPp" has the byte sum of "pPr": it is an unknown element, not the paragraph properties.
  TPilotPart part;
  // Both names add up to 306: 112 + 80 + 114 for "pPr" and 114 + 80 + 112 for "rPp". A reader that
  // trusted the sum alone would create paragraph properties here.
  part.ReadBody("<w:p><w:rPp w:rsidR=\"00000001\"><w:r><w:t>x</w:t></w:r></w:rPp></w:p>");
  EXPECT_EQ(part.Para(0)->FPPr.get(), nullptr);
  EXPECT_EQ(part.Reports, (std::vector<std::string>{"Row 0: Unknown Element \"rPp\""}));
  // Its attributes are not the paragraph's, its children are.
  EXPECT_EQ(part.Para(0)->FRsidR, XSB_ABSENT_HEX);
  // The run inside the unknown element is offered to the paragraph as if the wrapper were not
  // there, so its text is not lost.
  ASSERT_NE(part.Para(0)->FEG_PilotRunContent->FRXsbList.get(), nullptr);
  EXPECT_EQ(part.Para(0)->FEG_PilotRunContent->FRXsbList->Count(), 1);
}

TEST(XsbPilotRead, GroupsAreAskedInOrderBeforeTheClassReports) {
  TPilotPart part;
  part.ReadBody("<w:p><w:bookmarkStart w:id=\"3\" w:name=\"here\"/><w:r/><w:sdt/></w:p>");
  TCT_PilotPara *p = part.Para(0);
  // The paragraph has no children of its own for these names. The mark goes to one group and the
  // run to the other; sdt is refused by both and still reported just once.
  ASSERT_NE(p->FEG_PilotMarks->FBookmarkStartXsbList.get(), nullptr);
  TCT_PilotMark *m = p->FEG_PilotMarks->FBookmarkStartXsbList->GetItems(0);
  EXPECT_EQ(m->FId, 3);
  EXPECT_EQ(m->FName, "here");
  EXPECT_EQ(p->FEG_PilotRunContent->FRXsbList->Count(), 1);
  EXPECT_EQ(part.Reports, (std::vector<std::string>{"Row 0: Unknown Element \"sdt\""}));
}

TEST(XsbPilotRead, RepeatedSingleChildIsReadIntoTheSameObject) {
  TPilotPart part;
  part.ReadBody("<w:p><w:pPr><w:top w:val=\"single\" w:sz=\"4\"/></w:pPr><w:pPr><w:top w:sz=\"8\"/></w:pPr></w:p>");
  // The second pPr and its top do not replace the first ones. Attributes that are named again are
  // overwritten, sz from 4 to 8, and those left out keep their value, so val is still single.
  const wml::TCT_Border *b = PPrOf(part)->FTop.get();
  EXPECT_EQ(b->FVal, wml::stbSingle);
  EXPECT_EQ(b->FSz, 8);
}

TEST(XsbPilotRead, AlternateContent) {
  struct Case {
    const char *content;
    std::vector<std::string> texts;
    // Choice is taken whatever its Requires says. Fallback is dropped even when there is no
    // Choice, and so is content placed directly in the block, such as the run "before". None of
    // this is reported.
    size_t reports;
  } cases[] = {
      {"<mc:Choice Requires=\"w14\"><w:r><w:t>A</w:t></w:r></mc:Choice>"
       "<mc:Fallback><w:r><w:t>B</w:t></w:r></mc:Fallback>",
       {"A"},
       0},
      {"<mc:Fallback><w:r><w:t>B</w:t></w:r></mc:Fallback>", {}, 0},
      {"<w:r><w:t>before</w:t></w:r><mc:Choice><w:r><w:t>A</w:t></w:r></mc:Choice>", {"A"}, 0},
  };
  for (const Case &c : cases) {
    TPilotPart part;
    part.ReadBody(std::string("<w:p><mc:AlternateContent>") + c.content +
                  "</mc:AlternateContent><w:r><w:t>after</w:t></w:r></w:p>");
    std::vector<std::string> texts;
    auto *runs = part.Para(0)->FEG_PilotRunContent->FRXsbList.get();
    // Without any run the list is null; the loop then collects nothing and the comparison below
    // fails instead of the test crashing.
    for (int i = 0; runs && i < runs->Count(); ++i)
      texts.push_back(runs->GetItems(i)->FTXsbList->GetItems(0)->FContent);
    std::vector<std::string> expected = c.texts;
    // The run behind the block shows that the reader goes back to normal reading once the block
    // has ended.
    expected.push_back("after");
    EXPECT_EQ(texts, expected) << c.content;
    EXPECT_EQ(part.Reports.size(), c.reports) << c.content;
  }
}

TEST(XsbPilotRead, NestedAlternateContentRestoresTheOuterOne) {
  TPilotPart part;
  part.ReadBody(
      "<w:p><mc:AlternateContent><mc:Choice>"
      "<w:r><mc:AlternateContent><mc:Choice><w:t>inner</w:t></mc:Choice></mc:AlternateContent></w:r>"
      "<w:r><w:t>outer</w:t></w:r>"
      "</mc:Choice></mc:AlternateContent></w:p>");
  auto *runs = part.Para(0)->FEG_PilotRunContent->FRXsbList.get();
  ASSERT_NE(runs, nullptr);
  ASSERT_EQ(runs->Count(), 2);
  EXPECT_EQ(runs->GetItems(0)->FTXsbList->GetItems(0)->FContent, "inner");
  // This run follows the inner block but is still inside the outer Choice. It must be read, so the
  // end of the inner block may not end the outer one.
  EXPECT_EQ(runs->GetItems(1)->FTXsbList->GetItems(0)->FContent, "outer");
}

TEST(XsbPilotRead, IgnorableContentIsSkippedWholeWithoutReport) {
  TPilotPart part;
  part.ReadBody(
      "<w:p w14:paraId=\"1A2B\" w:rsidR=\"00000005\"><w14:shadow w:val=\"x\"><w:r><w:t>lost</w:t></w:r>"
      "</w14:shadow><w:pPr><w14:keepNext/><w:keepNext w14:val=\"0\"/></w:pPr></w:p>");
  TCT_PilotPara *p = part.Para(0);
  EXPECT_EQ(p->FRsidR, 5);
  // The run carries the ordinary prefix but sits inside an ignorable element and is dropped with
  // it, so no run list is even made.
  EXPECT_EQ(p->FEG_PilotRunContent->FRXsbList.get(), nullptr);
  ASSERT_NE(p->FPPr->FKeepNext.get(), nullptr);
  // The prefix has to be judged before it is dropped: read as a plain val, w14:val="0" would turn
  // this element off.
  EXPECT_EQ(p->FPPr->FKeepNext->FVal, wml::stooOn);
  EXPECT_TRUE(part.Reports.empty()) << part.Reports.front();
}

TEST(XsbPilotRead, IgnorablePrefixesHoldOnlyInsideTheirElement) {
  TPilotPart part;
  // The whole document is spelled out here because Ignorable has to stand on a single paragraph.
  // The first x:foo is skipped in silence, and the same element in the next paragraph is reported.
  part.Read(
      "<w:document xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"><w:body>"
      "<w:p mc:Ignorable=\"x\"><x:foo/></w:p><w:p><x:foo/></w:p></w:body></w:document>");
  // The declaration itself is the reader's, not an attribute of the paragraph.
  EXPECT_EQ(part.Reports, (std::vector<std::string>{"Row 0: Unknown Element \"foo\""}));
}

TEST(XsbPilotRead, TextElements) {
  struct Case {
    const char *inner;
    const char *text;
  } cases[] = {
      {"a &amp; b", "a & b"},
      {"a<!-- note -->b", "ab"},
      {"a<w:x/>b<!--c-->c", "abc"},
      {"a<w:x y=\"/>\"/>b", "ab"},
      {"a<w:x>inner</w:x>b", "ab"},
      {"  spaced  ", "  spaced  "},
      {"", ""},
  };
  // The pieces of text around comments and child elements are joined, while the text inside a
  // child is dropped. A "/>" within a quoted attribute value must not end the tag, or the rest of
  // that tag would end up in the text.
  for (const Case &c : cases) {
    TPilotPart part;
    part.ReadBody(std::string("<w:p><w:r><w:t xml:space=\"preserve\">") + c.inner + "</w:t></w:r></w:p>");
    auto *t = part.Para(0)->FEG_PilotRunContent->FRXsbList->GetItems(0)->FTXsbList->GetItems(0);
    EXPECT_EQ(t->FContent, c.text) << c.inner;
    EXPECT_EQ(t->FSpace, "preserve");
  }
}

TEST(XsbPilotRead, PrefixesStayWhenTheReaderKeepsThem) {
  // With prefixes kept, the WordprocessingML names carry "w:" and bind nothing.
  TPilotPart part;
  part.Read("<w:document><w:body><w:p/></w:body></w:document>", xrmCore);
  // With its prefix kept, w:document does not match the name the root looks for, so no document
  // object is made. The children of an unknown element are still visited, which is why all three
  // levels are reported.
  EXPECT_EQ(part.Root->FDocument.get(), nullptr);
  EXPECT_EQ(part.Reports,
            (std::vector<std::string>{"Row 0: Unknown Element \"w:document\"", "Row 0: Unknown Element \"w:body\"",
                                      "Row 0: Unknown Element \"w:p\""}));
}

TEST(XsbPilotRead, UnbalancedAndTruncatedPartsDoNotCrash) {
  for (const char *xml : {"<w:document><w:body><w:p><w:r><w:t>abc", "</w:p></w:p><w:document/>",
                          "<w:document><w:body><w:p><w:r><w:t>a<!-- x", "<w:document><w:body><w:p><w:r><w:t>a<x"}) {
    // Adds the input to every failure message, since the loop runs the same checks on four texts.
    SCOPED_TRACE(xml);
    TPilotPart part;
    // An exception is allowed but not required: the test accepts either outcome and goes on to
    // check that what was read can be written.
    try {
      part.Read(xml);
    } catch (const Exception &) {
      // A syntax error of the XML reader ends the part; what was read stays.
    }
    // What was read can be written again: a whole part, with the document when one was opened.
    std::string written;
    EXPECT_NO_THROW(written = part.Write());
    // Searching backwards from position 0 can match at the start alone, so this checks that the
    // text begins with the XML declaration.
    EXPECT_EQ(written.rfind("<?xml", 0), 0u) << written;
    // The opening tag is 12 characters long, so this picks the inputs that begin with it. The one
    // that starts with stray end tags is left out, as no document is required there.
    if (std::string_view(xml).substr(0, 12) == "<w:document>") {
      // The closing bracket is left off the search text because the written tag may carry
      // attributes.
      EXPECT_NE(written.find("<w:document"), std::string::npos) << written;
    }
  }
}
