#include "common/parameter/largebuffer.h"

#include <sys/mman.h>

#include <cstdint>

#include "common/freshpages.h"

namespace {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMapped = false;
#else
constexpr bool kMapped = true;
#endif
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kMappedFrom = size_t{1} << 20;

size_t mappedSize(size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }
}  // namespace

namespace largebuffer {

void* allocate(size_t bytes) {
    if (!kMapped || bytes < kMappedFrom) return ::operator new(bytes);
    const size_t size = mappedSize(bytes);
    const size_t span = size + kHugePage;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const uintptr_t end = aligned + size;
    if (start + span > end) munmap(reinterpret_cast<void*>(end), start + span - end);
    void* buffer = reinterpret_cast<void*>(aligned);
    freshpages::adviseHuge(buffer, size);
    // The parse writes the buffer from its start right away. Without a huge
    // page its 4 KiB pages come in one call instead of one fault each (the
    // text copy is written whole, the parameter list mostly).
    if (freshpages::populate(buffer, freshpages::kPage) && !freshpages::isHugePage(buffer))
        freshpages::populate(static_cast<char*>(buffer) + freshpages::kPage, bytes - freshpages::kPage);
    return buffer;
}

void deallocate(void* p, size_t bytes) noexcept {
    if (p == nullptr) return;
    if (!kMapped || bytes < kMappedFrom) {
        ::operator delete(p);
        return;
    }
    munmap(p, mappedSize(bytes));
}

}  // namespace largebuffer
