#include "reports/KDNReportDataSet.h"

#include "data/DBClient.h"
#include "rtl/SysUtils.h"

namespace kdn {

TKDNReportVDataSets::~TKDNReportVDataSets() = default;

TClientDataSet *TKDNReportVDataSets::Add(const String &AName) {
  auto ds = std::make_unique<TClientDataSet>(nullptr);
  ds->SetName(AName);
  TClientDataSet *p = ds.get();
  FItems.push_back(p);
  // A dataset made here has no other owner, so the list keeps it whether or not it owns the
  // datasets listed with the other Add.
  FOwned.push_back(std::move(ds));
  return p;
}

void TKDNReportVDataSets::Add(TClientDataSet *ADataSet) {
  FItems.push_back(ADataSet);
}

TClientDataSet *TKDNReportVDataSets::Find(const String &AName) const {
  for (TClientDataSet *ds : FItems)
    if (SameText(ds->Name(), AName)) return ds;
  return nullptr;
}

void TKDNReportVDataSets::Clear() {
  FItems.clear();
  FOwned.clear();
}

}  // namespace kdn
