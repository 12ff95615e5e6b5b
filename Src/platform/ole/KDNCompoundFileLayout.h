#pragma once
// Numbers of the compound file's layout that its reader and writer share.
#include <cstdint>

namespace kdn::compound_layout {

inline constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
inline constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
inline constexpr uint32_t kFreeSect = 0xFFFFFFFF;
inline constexpr uint32_t kHeaderDifat = 109;  // sector numbers of the allocation table in the header
inline constexpr uint32_t kEntrySize = 128;    // bytes of a directory entry

}  // namespace kdn::compound_layout
