#include "model/KDNLogTable.h"

namespace kdn {

const char16_t *const KDNTableCellAlignVertNames[4] = {u"Top", u"Center", u"Bottom", u"Both"};

}  // namespace kdn
