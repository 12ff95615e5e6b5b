/*
 * Zeroes the string byte count before the budget's look, which may raise.
 */
#include "rtl/Types.h"

namespace kdn::rtl_detail {

bool G_BlockWatch = false;
size_t G_BlockBytes = 0;
void (*G_BlockLook)(size_t) = nullptr;

void LookAtBlocks(size_t ABytes) {
  G_BlockBytes = 0;
  if (G_BlockLook) G_BlockLook(ABytes);
}

}  // namespace kdn::rtl_detail
