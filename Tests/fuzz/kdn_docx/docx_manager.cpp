// Loads arbitrary bytes as a DOCX package through the part manager, with the parts read on demand:
// must never crash, hang or fetch anything outside the package; failures are exceptions.
#include <cstddef>
#include <cstdint>

#include "docx/KDNDocxManager.h"
#include "docx/KDNReadWriteOPC5.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace kdn;
  TMemoryStream in;
  if (size > 0) in.WriteBuffer(data, static_cast<Int64>(size));
  in.SetPosition(0);
  TKDNDOP dop;
  TKDNNumberings numberings;
  TKDNHyperlinks hyperlinks;
  TKDNPictures pictures;
  TStringList errors;
  TDocxManager m(&dop, &numberings, &hyperlinks, &pictures);
  m.FErrorList = &errors;
  try {
    m.LoadFromStream(&in);
    TOPC_DOCX *opc = m.OPC();
    if (opc->FindHeaders())
      for (TOPCItem *item : TOPCItemList(opc->ResultList())) m.ReadHeader(item->GetId());
    if (opc->FindFooters())
      for (TOPCItem *item : TOPCItemList(opc->ResultList())) m.ReadFooter(item->GetId());
    m.ReadFootnotes();
    m.ReadEndnotes();
    m.ReadComments();
  } catch (const Exception &) {
  }
  return 0;
}
