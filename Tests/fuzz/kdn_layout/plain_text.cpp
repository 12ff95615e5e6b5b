// Feeds arbitrary bytes to the plain-text importer, as files carry them. Nothing may raise; the
// editor is left with at least one paragraph, every paragraph with a run, and the file text read
// back through the importer gives the same document.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/KDNErrors.h"
#include "layout/KDNImportDoc.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace kdn;
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  {
    TBytesStream stream(TBytes(data, data + size));
    TKDNImportText importer(&doc);
    importer.LoadFromStream(&stream, false);
  }
  TKDNLogParas *body = doc.Paras();
  if (body->Count() < 1) __builtin_trap();
  for (int i = 0; i < body->Count(); ++i)
    if (body->GetParas(i)->Count() < 1) __builtin_trap();
  const String text = doc.FileText();
  const std::string again = "\xEF\xBB\xBF" + StringToUTF8(text);
  {
    TBytesStream stream(TBytes(again.begin(), again.end()));
    TKDNImportText importer(&doc);
    importer.LoadFromStream(&stream, false);
  }
  // Lone surrogates do not survive UTF-8; compare only text that has none.
  bool lone = false;
  for (Char c : text) lone = lone || (c >= 0xD800 && c <= 0xDFFF);
  if (!lone && doc.FileText() != text) __builtin_trap();
  return 0;
}
