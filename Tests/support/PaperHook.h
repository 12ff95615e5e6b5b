#pragma once
// Tests lay documents out on paper of their own choosing, not on whatever the machine's printer
// reports: a hook installed for the life of the object, the one before put back after.
#include "foundation/KDNFramework.h"

namespace kdn::test {

// No printer paper: documents keep their own page size.
inline bool NoPaper(double &AWidth, double &AHeight) {
  AWidth = AHeight = 0;
  return true;
}

class TPaperHook {
 public:
  explicit TPaperHook(TKDNPrinterPaperSizeFunc AHook = NoPaper) : FOld(KDNPrinterPaperSize) {
    KDNPrinterPaperSize = AHook;
  }
  ~TPaperHook() { KDNPrinterPaperSize = FOld; }
  TPaperHook(const TPaperHook &) = delete;
  TPaperHook &operator=(const TPaperHook &) = delete;

 private:
  TKDNPrinterPaperSizeFunc FOld;
};

}  // namespace kdn::test
