#pragma once
// The report component as the VCL deliverable registers it, first on the "KDN" palette page. It
// runs the deliverable's start-up, so that its result saves to every format the deliverable
// writes (PDF among them).
#include "QuorvelVclStart.h"
#include "reports/KDNReport.h"

namespace kdn {

class TKDNReportVcl : public TKDNReport {
 public:
  explicit TKDNReportVcl(TComponent *AOwner) : TKDNReport(AOwner) { QuorvelVclStart(); }
};

}  // namespace kdn
