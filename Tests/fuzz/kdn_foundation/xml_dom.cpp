// Loads arbitrary bytes into the DOM (XML or HTML mode by the first byte), works on the tree and
// saves it. Whatever the input, the saved XML must read back without an error, and saving what
// was read back must give the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/xsbKDNPSimpleDOM.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  bool html = (data[0] & 1) != 0;
  std::string bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
  kdn::TXsbSimpleDOM dom;
  dom.SetPreserveSpaces((data[0] & 2) != 0);
  kdn::TStringStream in(bytes);
  try {
    if (html)
      dom.LoadFromStreamHtml(&in);
    else
      dom.LoadFromStream(&in);
  } catch (const kdn::Exception &) {
    return 0;
  }
  if (dom.Empty()) return 0;
  kdn::TXsbDOMNode *top = dom.Root()->Items(0);
  size_t sink = top->FindAll("a/b").size() + top->GetContent("x/y").size();
  std::unique_ptr<kdn::TXsbDOMNode> copy = top->Clone();
  sink += static_cast<size_t>(copy->Count()) + static_cast<size_t>(top->AsInteger()) + top->AsBoolean();
  if (top->Count() > 0) top->Insert(top->Detach(0));
  std::string first = dom.SaveToString();

  kdn::TXsbSimpleDOM again;
  again.SetPreserveSpaces(true);
  try {
    again.LoadFromString(first);
  } catch (const kdn::Exception &e) {
    std::abort();  // the writer produced XML the reader refuses
  }
  std::string second = again.SaveToString();
  kdn::TXsbSimpleDOM third;
  third.SetPreserveSpaces(true);
  third.LoadFromString(second);
  if (third.SaveToString() != second) std::abort();
  return static_cast<int>(sink & 0);
}
