#pragma once
// The report component as the VCL deliverable registers it, first on the "KDN" palette page.
#include "reports/KDNReport.h"

namespace kdn {

class TKDNReportVcl : public TKDNReport {
 public:
  explicit TKDNReportVcl(TComponent *AOwner) : TKDNReport(AOwner) {}
};

}  // namespace kdn
