#include "model/KDNLogPara.h"

#include "model/KDNDocProps.h"
