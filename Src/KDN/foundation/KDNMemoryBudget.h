#pragma once
// A load's memory budget. A small file can describe a document that takes gigabytes to hold (a
// few kilobytes of deflated XML are millions of empty paragraphs), so every load runs inside a
// TKDNLoadBudget: the storage of the model's and the readers' objects calls KDNBudgetTick when it
// takes fresh memory, and once the process has grown by more than the budget since the load
// began, the load ends with EKDNMemoryBudget, before the machine runs short. The growth is the
// process's resident memory, which counts every kind of storage a reader uses (objects, strings,
// buffers) and only what is really taken. One budget for the process (the library has no threads).
#include <cstddef>
#include <cstdint>

#include "rtl/Exception.h"
#include "rtl/Types.h"

namespace kdn {

// The message names the limit and, where the load was given one, the file.
class EKDNMemoryBudget : public Exception {
 public:
  using Exception::Exception;
};

// The budget in bytes: the one set, else a quarter of the machine's memory, at most 2 GiB.
int64_t KDNMemoryBudget();
// 0 gives the default back.
void KDNSetMemoryBudget(int64_t ABytes);

// While one lives, loads are held to the budget, and saves, layouts and paintings too (laying out
// and writing a document decode its pictures and copy its text). Nested budgets (a load within a load) count from the
// outermost, which names the file.
class TKDNLoadBudget {
 public:
  explicit TKDNLoadBudget(const String &AName = String());
  ~TKDNLoadBudget();
  TKDNLoadBudget(const TKDNLoadBudget &) = delete;
  TKDNLoadBudget &operator=(const TKDNLoadBudget &) = delete;
};

// Whether a budget lives: a load (or a save, layout or painting) is under way. A load's last step
// asks it, so that what it checks is checked of loads alone.
bool KDNBudgetHeld();

namespace budget_detail {
extern bool G_Active;     // a load is held to the budget and has not been stopped yet
extern uint32_t G_Ticks;  // fresh blocks since the last look at the process's size
extern uint32_t G_Loads;  // outermost budgets begun so far: a store tells one load from the next
void Check();
}  // namespace budget_detail

// Said before taking ABytes in one piece (a decoded picture): raises EKDNMemoryBudget when the
// process's growth and ABytes together pass the budget, before the memory is taken.
void KDNBudgetReserve(int64_t ABytes);

// Said before a step that takes memory in proportion to one piece of the document (painting a
// run's text copies it several times over): as KDNBudgetReserve, but the process's size is looked
// at only for a megabyte or more, so that the common small piece costs nothing.
inline void KDNBudgetReserveLarge(int64_t ABytes) {
  if (budget_detail::G_Active && ABytes >= (int64_t{1} << 20)) KDNBudgetReserve(ABytes);
}

// Said by a store when it hands out again ABytes at AStart that an earlier document left with it
// (page-aligned): those of its pages the process still holds are memory this load takes, though
// taking them does not grow the process. Raises EKDNMemoryBudget as KDNBudgetReserve.
void KDNBudgetReuse(const void *AStart, size_t ABytes);

// Said by a store when it hands out again ABytes more of the blocks that were freed before the load
// began and kept for reuse (its free lists): memory this load takes, though taking it does not grow
// the process. Counted at the next look at the process's size.
void KDNBudgetReuseFreed(int64_t ABytes);

// Said by a store when it takes a fresh chunk of memory (ABig), or for each block it hands out
// where blocks come one by one from the general allocator: the process's size is looked at for
// each chunk, and every few thousand blocks. Raises EKDNMemoryBudget once a load is over budget.
inline void KDNBudgetTick(bool ABig = false) {
  if (!budget_detail::G_Active) return;
  if (ABig || ++budget_detail::G_Ticks >= 4096) budget_detail::Check();
}

}  // namespace kdn
