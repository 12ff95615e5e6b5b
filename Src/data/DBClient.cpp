/*
 * Keeps records in memory and decides which of them a detail shows. A master link is held as two
 * parallel name lists; the detail names are turned into field indexes at opening, or at once if
 * the dataset is already open. The record filter then compares those fields with the master's
 * current values.
 */
#include "data/DBClient.h"

#include "rtl/Exception.h"
#include "rtl/SysUtils.h"

namespace kdn {

std::vector<String> SplitFieldNames(const String &AText) {
  std::vector<String> r;
  size_t start = 0;
  // The bound is inclusive so that the last name, which has no separator after it, ends the loop
  // with start at size + 1. "a; b;;c" gives a, b, c.
  while (start <= AText.size()) {
    size_t end = AText.find(u';', start);
    if (end == String::npos) end = AText.size();
    String name = Trim(StringView(AText).substr(start, end - start));
    if (!name.empty()) r.push_back(name);
    start = end + 1;
  }
  return r;
}

TClientDataSet::TClientDataSet(TComponent *AOwner) : TDataSet(AOwner) {}

void TClientDataSet::CreateDataSet() {
  Close();
  CreateFields();
  // Must be set before Open, because InternalOpen raises without it. The fields must exist by then
  // too, since the detail names are looked up among them.
  FCreated = true;
  Open();
}

void TClientDataSet::InternalOpen() {
  if (!FCreated) throw Exception(u"Missing data provider or data packet");
  FDetailIndexes.clear();
  for (const String &name : FDetailFields) FDetailIndexes.push_back(FieldByName(name)->Index());
}

void TClientDataSet::EmptyDataSet() {
  if (!Active()) return;
  Cancel();
  ClearRecords();
  Refilter();
}

void TClientDataSet::SetMasterLink(TDataSet *AMaster, const String &AMasterFields, const String &ADetailFields) {
  FMasterFields = SplitFieldNames(AMasterFields);
  FDetailFields = SplitFieldNames(ADetailFields);
  if (FMasterFields.size() != FDetailFields.size())
    throw Exception(u"The master and detail field lists differ in length");
  SetMaster(FMasterFields.empty() ? nullptr : AMaster);
  // Indexes of the former link must not outlive it. On a closed dataset they stay empty until
  // InternalOpen resolves the names.
  FDetailIndexes.clear();
  if (Active()) {
    for (const String &name : FDetailFields) FDetailIndexes.push_back(FieldByName(name)->Index());
    Refilter();
  }
}

bool TClientDataSet::RecordVisible(const TRecord &ARecord) const {
  TDataSet *master = MasterDataSet();
  if (!master || FDetailIndexes.empty()) return true;
  // A closed or empty master shows no details.
  if (!master->Active() || master->IsEmpty()) return false;
  // Every pair must match. Two nulls are equal, and a record too short for the index counts as
  // null there. Integer 5 matches float 5.0, but not the text "5".
  for (size_t i = 0; i < FDetailIndexes.size(); ++i) {
    TField *m = master->FindField(FMasterFields[i]);
    if (!m) return false;
    size_t d = static_cast<size_t>(FDetailIndexes[i]);
    const TFieldValue &mine = d < ARecord.size() ? ARecord[d] : TFieldValue();
    const TFieldValue &theirs = m->Value();
    if (mine == theirs) continue;
    // An integer key and a float key of the same value match; texts compare as written.
    auto number = [](const TFieldValue &v, double &out) {
      if (auto i = std::get_if<Int64>(&v)) return out = static_cast<double>(*i), true;
      if (auto f = std::get_if<double>(&v)) return out = *f, true;
      return false;
    };
    double a = 0, b = 0;
    if (number(mine, a) && number(theirs, b) && a == b) continue;
    return false;
  }
  return true;
}

}  // namespace kdn
