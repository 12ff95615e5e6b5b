// The DrawingML extension list: one extension whose children are kept verbatim.
#include <gtest/gtest.h>

#include "rtl/Streams.h"
#include "xsbgen/dml.h"

using namespace kdn;
using namespace kdn::dml;

namespace {

// A part whose only element is an extension list.
class TExtPart : public TXSBDocBase, public TXSBBase {
 public:
  // TXSBDocBase stands first in the base list, so it is already built when TXSBBase and List are
  // handed the pointer to this object.
  TExtPart() : TXSBBase(this), List(this) {
    // The part and the reader made in Read share this one sink, so whatever either reports ends up
    // in Reports, in order of arrival.
    FErrors = &Sink;
    Sink.SetErrorEvent([this](TXsbPErrors *s) { Reports.push_back(s->LastErrorText()); });
  }
  // The element's name is not looked at: whatever element is passed in here is read into List.
  TXSBBase *HandleElement(TXsbReadXML *) override {
    List.FAssigneds = TXsbAssigneds{xaRead};
    return &List;
  }
  void Read(const std::string &AXml, TXsbReaderMode AMode) {
    TBytesStream s(TBytes(AXml.begin(), AXml.end()));
    TXSBReader reader(&Sink, this, AMode);
    reader.LoadFromStream(&s);
  }
  // Everything up to and including the first '\r', which the writer puts out ahead of the list, is
  // cut off so that tests compare the list alone. If there is no '\r', find gives npos, npos + 1
  // wraps to 0 and the whole text is returned.
  std::string WriteText() {
    TBytesStream out;
    TXsbWriteXML w;
    w.SaveToStream(&out);
    if (List.CheckAssigned() > 0) XsbWriteElement(&w, &List, "a:extLst");
    std::string s(out.Bytes().begin(), out.Bytes().end());
    return s.substr(s.find('\r') + 1);
  }
  TCT_OfficeArtExtension *Ext() const { return List.FA_EG_OfficeArtExtensionList->FA_Ext.get(); }

  TXsbPErrors Sink;
  TCT_OfficeArtExtensionList List;
  std::vector<std::string> Reports;
};

const char *kTwoExtensions =
    "<a:extLst><a:ext uri=\"u1\" x=\"1\"><p:a k=\"1\"><p:b k=\"2\">t</p:b></p:a></a:ext>"
    "<a:ext uri=\"u2\"><p:c/></a:ext></a:extLst>";

}  // namespace

TEST(XsbDrawingExt, TwoExtensionsBecomeOneWithBothChildren) {
  TExtPart part;
  part.Read(kTwoExtensions, xrmDrawing);
  ASSERT_NE(part.Ext(), nullptr);
  // Both a:ext elements are read into the same object: the later uri replaces "u1", while the kept
  // children add up, p:a from the first and p:c from the second.
  EXPECT_EQ(part.Ext()->FUri, "u2");
  ASSERT_EQ(part.Ext()->FAnyElements.Count(), 2);
  EXPECT_EQ(part.Reports, (std::vector<std::string>{"Row 0: Unknown Attribute \"x\""}));
  // Nested kept elements stay nested: nothing is merged into the element above.
  EXPECT_EQ(part.WriteText(),
            "<a:extLst>\r<a:ext uri=\"u2\" >\r<p:a k=\"1\" >\r<p:b k=\"2\" >t</p:b>\r</p:a>\r<p:c/>\r</a:ext>\r"
            "</a:extLst>\r");
}

TEST(XsbDrawingExt, WithoutPrefixesTheExtensionIsStillRead) {
  // Children are matched by their local name, so a reader that drops prefixes loses nothing.
  TExtPart part;
  part.Read(kTwoExtensions, xrmWordprocessing);
  ASSERT_NE(part.Ext(), nullptr);
  EXPECT_EQ(part.Ext()->FUri, "u2");
  EXPECT_EQ(part.Reports, (std::vector<std::string>{"Row 0: Unknown Attribute \"x\""}));
  // Kept children come back under the names they were read with, here without "p:". The a:extLst
  // and a:ext names are not taken from the input, so they keep their prefix.
  EXPECT_EQ(part.WriteText(),
            "<a:extLst>\r<a:ext uri=\"u2\" >\r<a k=\"1\" >\r<b k=\"2\" >t</b>\r</a>\r<c/>\r</a:ext>\r</a:extLst>\r");
}

TEST(XsbDrawingExt, BuiltAndCleared) {
  TExtPart part;
  TCT_OfficeArtExtension *first = part.List.FA_EG_OfficeArtExtensionList->Create_A_Ext();
  TCT_OfficeArtExtension *ext = part.List.FA_EG_OfficeArtExtensionList->Create_A_Ext();
  EXPECT_NE(first, ext);  // always a new one
  ext->FUri = "{28A0092B}";
  EXPECT_EQ(part.WriteText(), "<a:extLst>\r<a:ext uri=\"{28A0092B}\" />\r</a:extLst>\r");
  ext->FAnyElements.Add("a14:useLocalDpi", "");
  // The count is 2 with a uri and one kept element.
  EXPECT_EQ(ext->CheckAssigned(), 2);
  ext->Clear();
  EXPECT_EQ(ext->FAnyElements.Count(), 0);
}

TEST(XsbDrawingExt, DeepNestingIsCut) {
  TExtPart part;
  std::string xml = "<a:extLst><a:ext uri=\"u\">";
  for (int i = 0; i < 5000; ++i) xml += "<p:n d=\"" + std::to_string(i) + "\">";
  for (int i = 0; i < 5000; ++i) xml += "</p:n>";
  xml += "</a:ext></a:extLst>";
  part.Read(xml, xrmDrawing);
  int depth = 0;
  // Follows the first child downwards and counts the elements on the way, the topmost included,
  // until one has no children. The input nests 5000 levels and has to stay deeper than kMaxDepth,
  // or nothing would be cut.
  for (TXSBAnyElement *e = part.Ext()->FAnyElements.GetItems(0); e; ++depth)
    e = e->Children() && e->Children()->Count() ? e->Children()->GetItems(0) : nullptr;
  EXPECT_EQ(depth, TXSBAnyElement::kMaxDepth + 1);
  EXPECT_FALSE(part.WriteText().empty());
}
