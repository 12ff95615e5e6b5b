#include "foundation/KDNMemoryBudget.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "rtl/SysUtils.h"

namespace kdn {

namespace budget_detail {
bool G_Active = false;
uint32_t G_Ticks = 0;
uint32_t G_Loads = 0;
}  // namespace budget_detail

namespace {

int64_t G_Set = 0;
int G_Depth = 0;
int64_t G_Start = 0;  // resident bytes when the outermost load began
int64_t G_Reused = 0;  // bytes held before the load that a store handed out to it again
String G_Name;

// The process's resident bytes, from the second field of /proc/self/statm; 0 when unreadable.
int64_t ResidentBytes() {
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[128];
  const ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (got <= 0) return 0;
  text[got] = '\0';
  long long size = 0, resident = 0;
  if (std::sscanf(text, "%lld %lld", &size, &resident) != 2) return 0;
  return static_cast<int64_t>(resident) * ::sysconf(_SC_PAGESIZE);
}

int64_t DefaultBudget() {
  constexpr int64_t kMost = int64_t{2} << 30;
  const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page <= 0) return kMost;
  return std::min(kMost, static_cast<int64_t>(pages) * page / 4);
}

// "2 GB", "512 MB": the limit as a user reads it.
String SizeText(int64_t ABytes) {
  if (ABytes >= (int64_t{1} << 30) && ABytes % (int64_t{1} << 30) == 0)
    return Format(u"%d GB", {static_cast<int32_t>(ABytes >> 30)});
  return Format(u"%d MB", {static_cast<int32_t>(std::max<int64_t>(1, ABytes >> 20))});
}

}  // namespace

int64_t KDNMemoryBudget() {
  return G_Set > 0 ? G_Set : DefaultBudget();
}

void KDNSetMemoryBudget(int64_t ABytes) {
  G_Set = ABytes > 0 ? ABytes : 0;
}

namespace {

void Hold(bool AActive) {
  budget_detail::G_Active = AActive;
  rtl_detail::G_BlockWatch = AActive;
  rtl_detail::G_BlockBytes = 0;
}

void LookAtStrings(size_t ABytes) {
  KDNBudgetReserve(static_cast<int64_t>(ABytes));
}

}  // namespace

TKDNLoadBudget::TKDNLoadBudget(const String &AName) {
  if (G_Depth++ > 0) return;
  G_Name = AName;
  G_Start = ResidentBytes();
  G_Reused = 0;
  budget_detail::G_Ticks = 0;
  ++budget_detail::G_Loads;
  // Every string's blocks are counted while the budget holds (rtl/Types.h), so that a string a
  // file brings and each copy made of it are seen however they are made.
  rtl_detail::G_BlockLook = &LookAtStrings;
  Hold(G_Start > 0);  // where the size cannot be read, nothing is held
}

bool KDNBudgetHeld() {
  return G_Depth > 0;
}

TKDNLoadBudget::~TKDNLoadBudget() {
  if (--G_Depth > 0) return;
  Hold(false);
  G_Name.clear();
}

namespace {

void CheckGrowth(int64_t AMore) {
  const int64_t budget = KDNMemoryBudget();
  if (ResidentBytes() - G_Start + G_Reused + AMore <= budget) return;
  // Raised once: what is freed while the load unwinds, and anything it makes on the way, must not
  // raise again.
  Hold(false);
  String text = u"The document needs more memory than the limit of " + SizeText(budget) + u" allows";
  throw EKDNMemoryBudget(G_Name.empty() ? text + u"." : text + u": " + G_Name);
}

}  // namespace

void budget_detail::Check() {
  G_Ticks = 0;
  CheckGrowth(0);
}

void KDNBudgetReserve(int64_t ABytes) {
  if (budget_detail::G_Active) CheckGrowth(ABytes > 0 ? ABytes : 0);
}

void KDNBudgetReuseFreed(int64_t ABytes) {
  if (budget_detail::G_Active && ABytes > 0) G_Reused += ABytes;
}

void KDNBudgetReuse(const void *AStart, size_t ABytes) {
  if (!budget_detail::G_Active || ABytes == 0) return;
  const long page = ::sysconf(_SC_PAGESIZE);
  if (page <= 0) return;
  std::vector<unsigned char> held((ABytes + static_cast<size_t>(page) - 1) / static_cast<size_t>(page));
  // Pages the system took back are taken afresh when written, and the process's growth shows them.
  if (::mincore(const_cast<void *>(AStart), ABytes, held.data()) != 0) return;
  int64_t bytes = 0;
  for (unsigned char h : held)
    if (h & 1) bytes += page;
  G_Reused += bytes;
  CheckGrowth(0);
}

}  // namespace kdn
