#pragma once
// The in-memory datasets a report template declares ("userdataset"): the template names them and
// their fields, the application fills them in the report's OnUserDataSet event.
#include <memory>
#include <vector>

#include "rtl/Types.h"

namespace kdn {

class TClientDataSet;
class TDataSet;

class TKDNReportVDataSets {
 public:
  TKDNReportVDataSets() = default;
  ~TKDNReportVDataSets();
  TKDNReportVDataSets(const TKDNReportVDataSets &) = delete;
  TKDNReportVDataSets &operator=(const TKDNReportVDataSets &) = delete;

  // A new dataset of that component name, kept by this list.
  TClientDataSet *Add(const String &AName);
  // Lists a dataset kept elsewhere (a band lists the report's datasets).
  void Add(TClientDataSet *ADataSet);
  // Case-insensitive; nil when none.
  TClientDataSet *Find(const String &AName) const;
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  TClientDataSet *Items(Integer AIndex) const { return FItems[static_cast<size_t>(AIndex)]; }
  void Clear();

 private:
  std::vector<TClientDataSet *> FItems;
  std::vector<std::unique_ptr<TClientDataSet>> FOwned;
};

}  // namespace kdn
