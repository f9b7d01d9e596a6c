#pragma once
// Memory of one connection's channel/client model: its property texts, slot
// arrays, channel and client objects and the nodes of their maps, carved from
// 2 MiB slabs. A model of thousands of clients is some 55,000 small blocks;
// from the general heap every one of them lands on fresh pages, and on a
// virtual machine a first touch of a page costs as much as the parsing of the
// record that needed it. Slabs are asked for as huge pages, freed blocks go
// to per-size free lists (so clients that leave and come back reuse them and
// the slab count stays at the first build's), and the last slabs of a closed
// connection wait in a small process-wide cache for the next one.
//
// Where the kernel grants no huge page (huge pages off, or none free) a
// slab's 4 KiB pages are populated ahead of the blocks carved from it, a step
// at a time with MADV_POPULATE_WRITE: one call for 64 pages costs about half
// of 64 separate first touches.
//
// Slabs of a model destroyed while blocks are still in use are neither
// cached nor unmapped.
//
// Locks itself: any thread may allocate or free. The lock is a spin lock
// held for a few instructions (a list step or a bump): the model's own lock
// already keeps other threads out almost always, and a mutex's lock and
// unlock cost as much as the allocation itself. Every block must be freed
// before the object is destroyed (its owner destroys the model first).
// Under AddressSanitizer free and never handed out memory is poisoned, so a
// read of a freed client's text is reported; under ThreadSanitizer every
// block comes from the ordinary heap so that the sanitizer sees each one.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <vector>

class ModelSlabs : public std::pmr::memory_resource {
public:
    static constexpr size_t kSlabBytes = size_t{2} << 20;
    // Larger blocks (hash tables' bucket arrays of the biggest servers) come
    // from the ordinary heap: one of them would leave much of a slab unused.
    // The nickname index of several thousand clients (some 160 KiB of
    // buckets) still comes from slabs, so that growing it touches no fresh
    // heap pages.
    static constexpr size_t kLargestBlock = size_t{256} << 10;
    // Slabs a closed connection leaves for the next one. Two hold a model of
    // a few thousand clients; more would keep memory that no one may use.
    static constexpr size_t kCachedSlabs = 2;
    // What is populated at once of a slab without a huge page: large enough
    // that the calls cost little beside the pages, small enough that a
    // connection of a few clients keeps little more resident than it uses.
    static constexpr size_t kPrefaultStep = size_t{256} << 10;

    ModelSlabs();
    ~ModelSlabs() override;
    ModelSlabs(const ModelSlabs&) = delete;
    ModelSlabs& operator=(const ModelSlabs&) = delete;

    size_t slabCount() const;
    // Bytes handed out from slabs and not yet freed (rounded sizes).
    size_t bytesInUse() const;
    size_t largeBytesInUse() const;

    // The process-wide cache of slabs waiting for a connection.
    static size_t cachedSlabCount();
    // Unmaps the cached slabs (a bench that wants fresh memory again).
    static void dropCache();

    // True when blocks come from slabs (false under ThreadSanitizer).
    static bool usesSlabs();

    // Tests: new slabs (and the parser's large buffers) are mapped with huge
    // pages refused, as on a system that grants none.
    static void refuseHugePagesForTesting(bool refuse);

private:
    void* do_allocate(size_t bytes, size_t alignment) override;
    void do_deallocate(void* p, size_t bytes, size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    void* carve(size_t rounded);
    void startSlab(void* slab);
    void prefaultUpTo(const char* end);

    class SpinGuard {
    public:
        explicit SpinGuard(std::atomic_flag& flag) : m_flag(flag) {
            if (m_flag.test_and_set(std::memory_order_acquire)) [[unlikely]] wait();
        }
        ~SpinGuard() { m_flag.clear(std::memory_order_release); }
        SpinGuard(const SpinGuard&) = delete;
        SpinGuard& operator=(const SpinGuard&) = delete;

    private:
        void wait();
        std::atomic_flag& m_flag;
    };

    struct FreeBlock {
        FreeBlock* next;
    };

    mutable std::atomic_flag m_lock = ATOMIC_FLAG_INIT;
    std::vector<void*> m_slabs;
    char* m_bump = nullptr;
    size_t m_bumpLeft = 0;
    // Populated part of the current slab ends here (its end for a huge page).
    char* m_prefaulted = nullptr;
    size_t m_inUse = 0;
    size_t m_largeInUse = 0;
    static constexpr size_t kClassCount = 64 + (kLargestBlock / 256) - 4;
    FreeBlock* m_free[kClassCount] = {};
};
