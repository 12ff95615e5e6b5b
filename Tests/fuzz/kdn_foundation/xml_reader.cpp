// Feeds arbitrary bytes to the XML reader in XML and in HTML mode, touching everything an event
// exposes. Only the reader's own exceptions may come out.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/xsbKDNPXML.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"

namespace {

// Each input goes through a fresh reader twice, once for each load call, and the overridden
// callbacks query the reader while it is still on the event. Results are summed in sink, whose low
// bits then decide whether a start tag is also changed in place.
class TTouchAll : public kdn::TXsbReadXML {
 public:
  size_t sink = 0;
  void BeginTag() override {
    Touch();
    kdn::TXsbXMLAttributeList *a = Attributes();
    for (int i = 0; i < a->Count(); ++i) {
      sink += a->GetAttributes(i).size() + a->GetValues(i).size() + a->GetHashB(i) + a->GetHashD(i);
      std::string v;
      sink += a->Find(a->GetAttributes(i), v) ? v.size() : 0;
    }
    sink += a->AsXmlText().size();
    a->ClearNamespace();
    if (a->Count() > 0) sink += a->GetHashA(0);
    // The two tests exclude each other for one sum: 19 & 7 is 3 and lowercases the tag, 21 & 15 is
    // 5 and clears its namespace. Touch runs again afterwards to read the changed name and its
    // hashes.
    if ((sink & 7) == 3) MakeLowercase(FTag);
    if ((sink & 15) == 5) ClearNamespace();
    Touch();
  }
  void EndTag() override { Touch(); }
  void Comment() override { sink += CommentText().size(); }

 private:
  void Touch() {
    sink += QName().size() + std::string(QNameP()).size() + std::string(QNameT()).size();
    sink += QNameHashA() + QNameHashB() + QNameHashC() + QNameHashD() + NameHashA("w:");
    sink += Text().size() + Text().size() + static_cast<size_t>(Row());
    sink += FindAttribute("w:val").size();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string bytes(reinterpret_cast<const char *>(data), size);
  for (int mode = 0; mode < 2; ++mode) {
    TTouchAll r;
    // A size of 6 has bit 0 clear and bit 1 set, so raw mode and UTF-8 decoding are both off.
    if (mode == 1) r.SetHtmlRawMode((size & 1) != 0);
    r.SetDecodeUTF8((size & 2) == 0);
    kdn::TStringStream s(bytes);
    try {
      if (mode == 0)
        r.LoadFromStream(&s);
      else
        r.LoadFromStreamHtml(&s);
    } catch (const kdn::Exception &) {
    }
  }
  return 0;
}
