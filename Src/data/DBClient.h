#pragma once
// An in-memory dataset: the program declares its fields (FieldDefs), creates it and fills it.
// As a detail it shows the records whose detail fields equal its master's current values.
#include "data/DB.h"

namespace kdn {

class TClientDataSet : public TDataSet {
 public:
  explicit TClientDataSet(TComponent *AOwner);

  // Makes the fields of the field definitions and opens the dataset empty.
  void CreateDataSet();
  // Removes every record.
  void EmptyDataSet();
  // Links this dataset to AMaster: field i of ADetailFields ("a;b") must equal field i of
  // AMasterFields. Empty lists unlink it.
  void SetMasterLink(TDataSet *AMaster, const String &AMasterFields, const String &ADetailFields);

 protected:
  void InternalOpen() override;
  bool RecordVisible(const TRecord &ARecord) const override;

 private:
  bool FCreated = false;
  std::vector<String> FMasterFields;
  std::vector<String> FDetailFields;
  std::vector<Integer> FDetailIndexes;
};

// The names of a list "a;b;c", trimmed, empty names left out.
std::vector<String> SplitFieldNames(const String &AText);

}  // namespace kdn
