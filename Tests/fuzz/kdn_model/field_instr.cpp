// Feeds arbitrary field instructions, as documents carry them, to the simple-field, formula-field and
// complex-field parsers, and arbitrary names and link lines to the stores. Nothing may raise.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/KDNFields.h"
#include "rtl/StringList.h"
#include "rtl/Unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace kdn;
  String text = UTF8ToString(std::string_view(reinterpret_cast<const char *>(data), size));
  size_t sink = 0;

  std::unique_ptr<TKDNSimpleField> field = CreateSimpleField(text);
  sink += field->InstrText().size() + field->Name().size() + field->Params()->Count();
  if (auto *formula = dynamic_cast<TKDNFormulaField *>(field.get()))
    sink += formula->Formula().size() + formula->Mask().size();
  field->SetInstrText(text + u" \\* Upper");
  sink += KDNMergeFieldName(text).size();

  TKDNComplexField complex(nullptr);
  complex.SetInstrText(text);
  complex.SetType(acftFormList);
  complex.SetInstrText(text);
  sink += complex.Name().size() + complex.CanBeSimpleField();

  TStringList lines;
  lines.SetText(text);
  TKDNHyperlinks links;
  links.Add(lines);
  TKDNBookmarks bookmarks;
  for (int i = 0; i < lines.Count(); ++i) bookmarks.Add(lines[i], nullptr);
  for (int i = 0; i < lines.Count(); ++i) sink += bookmarks.Delete(lines[i]);
  if (bookmarks.Count() != 0) __builtin_trap();  // each name deleted once must empty the store
  sink += links.Count();
  return sink == 0xFFFFFFFF ? 1 : 0;
}
