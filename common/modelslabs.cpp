#include "common/modelslabs.h"

#include "common/freshpages.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <new>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VMX_SLAB_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define VMX_SLAB_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define VMX_SLAB_POISON(p, n) ((void)(p), (void)(n))
#define VMX_SLAB_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

#if defined(__SANITIZE_THREAD__)
#define VMX_SLAB_PASS_THROUGH 1
#else
#define VMX_SLAB_PASS_THROUGH 0
#endif

namespace {
constexpr size_t kBlockAlignment = 16;
// Slabs of closed connections; own lock, separate from any model's.
std::mutex g_cacheLock;
std::vector<void*>& cache() {
    static std::vector<void*>* slabs = new std::vector<void*>();  // lives past static destruction
    return *slabs;
}

// A 2 MiB aligned mapping, so that the whole slab can be one huge page.
void* mapSlab() {
    const size_t span = ModelSlabs::kSlabBytes * 2;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + ModelSlabs::kSlabBytes - 1) & ~(uintptr_t{ModelSlabs::kSlabBytes} - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const uintptr_t end = aligned + ModelSlabs::kSlabBytes;
    if (start + span > end) munmap(reinterpret_cast<void*>(end), start + span - end);
    void* slab = reinterpret_cast<void*>(aligned);
    freshpages::adviseHuge(slab, ModelSlabs::kSlabBytes);
    return slab;
}

// The sanitizer keeps its marks of a range after the range is unmapped:
// memory mapped there later, by anyone, would read as poisoned.
void unmapSlab(void* slab) {
    VMX_SLAB_UNPOISON(slab, ModelSlabs::kSlabBytes);
    munmap(slab, ModelSlabs::kSlabBytes);
}

void* takeSlab() {
    {
        std::lock_guard<std::mutex> guard(g_cacheLock);
        auto& slabs = cache();
        if (!slabs.empty()) {
            void* slab = slabs.back();
            slabs.pop_back();
            return slab;
        }
    }
    void* slab = mapSlab();
    VMX_SLAB_POISON(slab, ModelSlabs::kSlabBytes);
    return slab;
}

void giveBackSlab(void* slab) {
    VMX_SLAB_POISON(slab, ModelSlabs::kSlabBytes);
    {
        std::lock_guard<std::mutex> guard(g_cacheLock);
        auto& slabs = cache();
        if (slabs.size() < ModelSlabs::kCachedSlabs) {
            slabs.push_back(slab);
            return;
        }
    }
    unmapSlab(slab);
}
}  // namespace

void ModelSlabs::SpinGuard::wait() {
    do {
        // Another thread holds it for a few instructions, or for a new
        // slab's mapping: wait without burning the core it may need.
        while (m_flag.test(std::memory_order_relaxed)) std::this_thread::yield();
    } while (m_flag.test_and_set(std::memory_order_acquire));
}

namespace {
// Sizes up to 1 KiB in steps of 16 (map nodes, objects, slot arrays), above
// in steps of 256 (text blocks are already multiples of it).
inline size_t classOf(size_t bytes, size_t& rounded) {
    if (bytes <= 1024) {
        rounded = bytes == 0 ? 16 : (bytes + 15) & ~size_t{15};
        return rounded / 16 - 1;
    }
    rounded = (bytes + 255) & ~size_t{255};
    return 64 + rounded / 256 - 5;
}

inline bool isLarge(size_t bytes, size_t alignment) {
    return VMX_SLAB_PASS_THROUGH || bytes > ModelSlabs::kLargestBlock || alignment > kBlockAlignment;
}
}  // namespace

ModelSlabs::ModelSlabs() = default;

ModelSlabs::~ModelSlabs() {
    if (m_inUse != 0) {
        // A block outlives its model (a fault of the owner): its slabs stay
        // mapped and go to no other connection, whose objects a stale
        // pointer would otherwise overwrite. Under AddressSanitizer they are
        // poisoned, so such a use is reported.
        for (void* slab : m_slabs) VMX_SLAB_POISON(slab, kSlabBytes);
        return;
    }
    for (void* slab : m_slabs) giveBackSlab(slab);
}

bool ModelSlabs::usesSlabs() { return !VMX_SLAB_PASS_THROUGH; }

void ModelSlabs::refuseHugePagesForTesting(bool refuse) { freshpages::refuseHugePagesForTesting(refuse); }

size_t ModelSlabs::slabCount() const {
    SpinGuard guard(m_lock);
    return m_slabs.size();
}

size_t ModelSlabs::bytesInUse() const {
    SpinGuard guard(m_lock);
    return m_inUse;
}

size_t ModelSlabs::largeBytesInUse() const {
    SpinGuard guard(m_lock);
    return m_largeInUse;
}

size_t ModelSlabs::cachedSlabCount() {
    std::lock_guard<std::mutex> guard(g_cacheLock);
    return cache().size();
}

void ModelSlabs::dropCache() {
    std::vector<void*> slabs;
    {
        std::lock_guard<std::mutex> guard(g_cacheLock);
        slabs.swap(cache());
    }
    for (void* slab : slabs) unmapSlab(slab);
}

// The first page's fault tells whether the kernel gave the slab a huge
// page; without one the slab is populated a step ahead of the blocks.
void ModelSlabs::startSlab(void* slab) {
    m_slabs.push_back(slab);
    m_bump = static_cast<char*>(slab);
    m_bumpLeft = kSlabBytes;
    m_prefaulted = m_bump + kSlabBytes;
    if (freshpages::populate(slab, freshpages::kPage) && !freshpages::isHugePage(slab)) {
        m_prefaulted = m_bump + freshpages::kPage;
        prefaultUpTo(m_prefaulted);
    }
}

// Populates whole steps from the populated part's end until `end` is
// covered (at least one step).
void ModelSlabs::prefaultUpTo(const char* end) {
    char* const slabStart = static_cast<char*>(m_slabs.back());
    char* const slabEnd = slabStart + kSlabBytes;
    const size_t done = static_cast<size_t>(m_prefaulted - slabStart);
    size_t upTo = (done / kPrefaultStep + 1) * kPrefaultStep;
    while (slabStart + upTo < end) upTo += kPrefaultStep;
    char* const stepEnd = slabStart + upTo < slabEnd ? slabStart + upTo : slabEnd;
    // Pages that do not go in are touched when blocks land on them.
    freshpages::populate(m_prefaulted, static_cast<size_t>(stepEnd - m_prefaulted));
    m_prefaulted = stepEnd;
}

inline void* ModelSlabs::carve(size_t rounded) {
    if (m_bumpLeft < rounded) [[unlikely]] {
        // The rest of the old slab stays unused: at most one block's size.
        startSlab(takeSlab());
    }
    void* p = m_bump;
    m_bump += rounded;
    m_bumpLeft -= rounded;
    if (m_bump > m_prefaulted) [[unlikely]]
        prefaultUpTo(m_bump);
    return p;
}

void* ModelSlabs::do_allocate(size_t bytes, size_t alignment) {
    if (isLarge(bytes, alignment)) {
        void* p = ::operator new(bytes, std::align_val_t{alignment});
        SpinGuard guard(m_lock);
        m_largeInUse += bytes;
        return p;
    }
    size_t rounded = 0;
    const size_t cls = classOf(bytes, rounded);
    SpinGuard guard(m_lock);
    void* p = nullptr;
    if (FreeBlock* head = m_free[cls]) {
        VMX_SLAB_UNPOISON(head, sizeof(FreeBlock));
        m_free[cls] = head->next;
        p = head;
    } else {
        p = carve(rounded);
    }
    m_inUse += rounded;
    VMX_SLAB_UNPOISON(p, bytes);
    return p;
}

void ModelSlabs::do_deallocate(void* p, size_t bytes, size_t alignment) {
    if (p == nullptr) return;
    if (isLarge(bytes, alignment)) {
        ::operator delete(p, std::align_val_t{alignment});
        SpinGuard guard(m_lock);
        m_largeInUse -= bytes;
        return;
    }
    size_t rounded = 0;
    const size_t cls = classOf(bytes, rounded);
    SpinGuard guard(m_lock);
    VMX_SLAB_UNPOISON(p, sizeof(FreeBlock));
    auto* block = static_cast<FreeBlock*>(p);
    block->next = m_free[cls];
    m_free[cls] = block;
    m_inUse -= rounded;
    VMX_SLAB_POISON(p, rounded);
}
