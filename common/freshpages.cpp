/*
 * Brings anonymous memory in ahead of use through madvise and tests with mincore what a fault
 * brought, steered by two process-wide flags.
 */
#include "common/freshpages.h"

#include <sys/mman.h>

#include <atomic>
#include <cerrno>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace freshpages {
namespace {
std::atomic<bool> g_refuseHuge{false};
// Cleared once the kernel turned the advice down as unknown.
std::atomic<bool> g_canPopulate{true};
}  // namespace

bool populate(void* p, size_t bytes) {
    if (bytes == 0 || !g_canPopulate.load(std::memory_order_relaxed)) return false;
    if (madvise(p, bytes, MADV_POPULATE_WRITE) == 0) return true;
    // Other errors leave the flag set, so a later call tries again. An address off a page boundary
    // also gives EINVAL, so p must be page aligned.
    if (errno == EINVAL) g_canPopulate.store(false, std::memory_order_relaxed);
    return false;
}

bool isHugePage(void* hugeStart) {
    unsigned char resident = 0;
    // Only the first of the 512 small pages was touched, so a resident last page means the whole
    // range came.
    void* last = static_cast<char*>(hugeStart) + kHugePage - kPage;
    return mincore(last, kPage, &resident) == 0 && (resident & 1) != 0;
}

void refuseHugePagesForTesting(bool refuse) { g_refuseHuge.store(refuse, std::memory_order_relaxed); }

void adviseHuge(void* p, size_t bytes) {
    if (g_refuseHuge.load(std::memory_order_relaxed)) {
#ifdef MADV_NOHUGEPAGE
        madvise(p, bytes, MADV_NOHUGEPAGE);
#endif
        return;
    }
#ifdef MADV_HUGEPAGE
    madvise(p, bytes, MADV_HUGEPAGE);
#endif
}
}  // namespace freshpages
