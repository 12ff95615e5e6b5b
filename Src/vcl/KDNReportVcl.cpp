#include "vcl/KDNReportVcl.h"
