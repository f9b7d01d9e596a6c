// The model's memory: what it serves, that it gets every block back, that
// tables made outside the model stay on the heap, that clients who leave and
// return reuse it, and that AddressSanitizer still sees a freed client's text.

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/chanclients/chanclients.h"
#include "common/modelslabs.h"
#include "common/properties.h"
#include "common/propertytables.h"
#include "common/variables.h"
#include "tests/common/modeltest/modelfixtures.h"

namespace {

void addClientOk(ChanClients& model, uint16_t id, uint64_t channel, Variables props) {
    uint32_t error = 1;
    ASSERT_EQ(model.addClient(id, channel, std::move(props), error), id);
    ASSERT_EQ(error, 0u);
}

// A model with two channels (1 and 2) and nothing else.
std::unique_ptr<ChanClients> twoChannels() {
    auto model = std::make_unique<ChanClients>(1);
    uint32_t error = 1;
    model->addChannel(1, 0, channelProps("One"), error);
    EXPECT_EQ(error, 0u);
    model->addChannel(2, 0, channelProps("Two", 1), error);
    EXPECT_EQ(error, 0u);
    return model;
}

TEST(ModelMemory, ModelObjectsAndTextsComeFromTheModelAndAllReturnToIt) {
    if (!ModelSlabs::usesSlabs()) GTEST_SKIP() << "blocks come from the heap in this build";
    auto model = twoChannels();
    EXPECT_GT(model->getSlabs().bytesInUse(), 0u);  // the two channels, their lists and names
    // The nickname index keeps its bucket array once it has one.
    addClientOk(*model, 4, 1, clientProps("warm-up"));
    model->delClient(4);
    const size_t idle = model->getSlabs().bytesInUse();

    for (int round = 0; round < 3; ++round) {
        // One table built on the heap (copied in), one in the model (taken over).
        addClientOk(*model, 5, 1, clientProps("heap-built"));
        Variables inModel(getClientPrototype(), model->getMemory());
        inModel.setVariableAsString(client_nickname, "model-built with a nickname past the short form");
        addClientOk(*model, 6, 2, std::move(inModel));
        EXPECT_EQ(model->findClient(5)->getMemory(), model->getMemory());
        EXPECT_EQ(model->findClient(6)->getMemory(), model->getMemory());
        const size_t withClients = model->getSlabs().bytesInUse();
        EXPECT_GT(withClients, idle);

        // A text that outgrows its block (200 two-byte characters), a rename
        // and moves both ways.
        std::string description;
        for (int i = 0; i < 200; ++i) description += "\xc3\xa9";
        Variables changes(getClientPrototype());
        changes.setVariableAsString(client_description, description);
        changes.setVariableAsString(client_nickname, "renamed");
        ASSERT_EQ(model->editClient(5, changes), 0u);
        EXPECT_EQ(model->findClient(5)->getVariableAsString(client_description), description);
        EXPECT_GT(model->getSlabs().bytesInUse(), withClients);
        ASSERT_EQ(model->moveClient(5, 2), 0u);
        ASSERT_EQ(model->moveClient(6, 1), 0u);
        EXPECT_EQ(model->getChannel(1)->getClientCount(), 1u);
        EXPECT_EQ(model->getChannel(2)->getClientCount(), 1u);
        EXPECT_EQ(model->findClient(6)->getChannel(), model->getChannel(1));

        model->delClient(5);
        model->delClient(6);
        EXPECT_EQ(model->getSlabs().bytesInUse(), idle) << "round " << round;
    }
}

TEST(ModelMemory, TablesOutsideTheModelAndCopiesOutOfItUseTheHeap) {
    Variables outside(getClientPrototype());
    EXPECT_EQ(outside.getMemory(), nullptr);
    std::unique_ptr<Variables> copy;
    {
        auto model = twoChannels();
        addClientOk(*model, 7, 1, clientProps("kept"));
        const Client& client = *model->findClient(7);
        copy = std::make_unique<Variables>(client);
        EXPECT_EQ(copy->getMemory(), nullptr);
        Variables explicitCopy(client, model->getMemory());
        EXPECT_EQ(explicitCopy.getMemory(), model->getMemory());
        EXPECT_EQ(explicitCopy.getVariableAsString(client_nickname), "kept");
        // Moved into the heap: copied out and the model's slots given back.
        Variables moved(std::move(explicitCopy), nullptr);
        EXPECT_EQ(moved.getMemory(), nullptr);
        EXPECT_EQ(moved.getVariableAsString(client_nickname), "kept");
    }
    // The model and its memory are gone; the copy still reads its text.
    EXPECT_EQ(copy->getVariableAsString(client_nickname), "kept");
}

TEST(ModelMemory, ClientsThatLeaveAndReturnNeedNoNewSlabs) {
    if (!ModelSlabs::usesSlabs()) GTEST_SKIP() << "blocks come from the heap in this build";
    auto model = twoChannels();
    const int clients = 2000;
    auto enterAll = [&] {
        for (int i = 1; i <= clients; ++i) {
            Variables props(getClientPrototype(), model->getMemory());
            props.setVariableAsString(client_nickname, "client " + std::to_string(i));
            props.setVariableAsString(client_description, std::string(static_cast<size_t>(i % 300), 'x'));
            uint32_t error = 0;
            model->addClient(static_cast<uint16_t>(i), 1 + static_cast<uint64_t>(i % 2), std::move(props), error);
        }
    };
    enterAll();
    const size_t slabs = model->getSlabs().slabCount();
    const size_t bytes = model->getSlabs().bytesInUse();
    EXPECT_GE(slabs, 2u);
    for (int round = 0; round < 10; ++round) {
        for (int i = 1; i <= clients; ++i) model->delClient(static_cast<uint16_t>(i));
        enterAll();
    }
    EXPECT_EQ(model->getClientCount(), static_cast<size_t>(clients));
    EXPECT_EQ(model->getSlabs().slabCount(), slabs);
    EXPECT_EQ(model->getSlabs().bytesInUse(), bytes);
}

// A big server's nickname index grows its bucket array many times while the
// list arrives; those arrays stay in the model's slabs, and every nickname
// is still found and refused a second time.
TEST(ModelMemory, TheNicknameIndexOfThousandsOfClientsStaysInSlabs) {
    if (!ModelSlabs::usesSlabs()) GTEST_SKIP() << "blocks come from the heap in this build";
    auto model = twoChannels();
    const int clients = 6000;
    for (int i = 1; i <= clients; ++i) {
        Variables props(getClientPrototype(), model->getMemory());
        props.setVariableAsString(client_nickname, "User " + std::to_string(i));
        addClientOk(*model, static_cast<uint16_t>(i), 1 + static_cast<uint64_t>(i % 2), std::move(props));
    }
    EXPECT_EQ(model->getSlabs().largeBytesInUse(), 0u);
    for (int i : {1, 2999, clients}) {
        Variables props(getClientPrototype(), model->getMemory());
        props.setVariableAsString(client_nickname, "User " + std::to_string(i));
        uint32_t error = 0;
        EXPECT_EQ(model->addClient(static_cast<uint16_t>(clients + 1), 1, std::move(props), error), 0u);
        EXPECT_EQ(error, 0x0201u) << i;
    }
    EXPECT_EQ(model->getClientCount(), static_cast<size_t>(clients));
}

TEST(ModelMemory, AClosedModelLeavesSlabsForTheNextOne) {
    if (!ModelSlabs::usesSlabs()) GTEST_SKIP() << "blocks come from the heap in this build";
    ModelSlabs::dropCache();
    {
        auto model = twoChannels();
        EXPECT_EQ(model->getSlabs().slabCount(), 1u);
    }
    EXPECT_EQ(ModelSlabs::cachedSlabCount(), 1u);
    {
        auto model = twoChannels();
        EXPECT_EQ(ModelSlabs::cachedSlabCount(), 0u);
        // Memory that another model freed reads as this model's own.
        addClientOk(*model, 9, 1, clientProps("second"));
        EXPECT_EQ(model->findClient(9)->getVariableAsString(client_nickname), "second");
    }
    // Never more than the cache's bound however many models close at once.
    {
        std::vector<std::unique_ptr<ModelSlabs>> many;
        for (size_t i = 0; i < ModelSlabs::kCachedSlabs + 2; ++i) {
            many.push_back(std::make_unique<ModelSlabs>());
            void* block = many.back()->allocate(64, 16);  // takes a slab, which stays after the free
            many.back()->deallocate(block, 64, 16);
            EXPECT_EQ(many.back()->slabCount(), 1u);
        }
    }
    EXPECT_EQ(ModelSlabs::cachedSlabCount(), ModelSlabs::kCachedSlabs);
    ModelSlabs::dropCache();
    EXPECT_EQ(ModelSlabs::cachedSlabCount(), 0u);
    // A memory destroyed with a block still in use gives its slab to no one.
    {
        ModelSlabs leaking;
        (void)leaking.allocate(256, 16);  // never given back
    }
    EXPECT_EQ(ModelSlabs::cachedSlabCount(), 0u);
}

// Memory that is mapped later where slabs were unmapped, straight from a
// closed model or from the cache, belongs to whoever maps it: nothing of the
// slabs' poisoning under AddressSanitizer stays behind on it.
TEST(ModelMemory, MemoryMappedWhereSlabsWereIsFreeOfThem) {
    if (!ModelSlabs::usesSlabs()) GTEST_SKIP() << "blocks come from the heap in this build";
    ModelSlabs::dropCache();
    std::vector<uintptr_t> starts;
    {
        // One model more than the cache holds: its slab is unmapped at once.
        std::vector<std::unique_ptr<ModelSlabs>> models;
        for (size_t i = 0; i < ModelSlabs::kCachedSlabs + 1; ++i) {
            models.push_back(std::make_unique<ModelSlabs>());
            void* block = models.back()->allocate(64, 16);  // the first block starts its slab
            starts.push_back(reinterpret_cast<uintptr_t>(block));
            models.back()->deallocate(block, 64, 16);
        }
    }
    ModelSlabs::dropCache();
    size_t mapped = 0;
    for (uintptr_t start : starts) {
        ASSERT_EQ(start % ModelSlabs::kSlabBytes, 0u);
#ifndef MAP_FIXED_NOREPLACE
        constexpr int MAP_FIXED_NOREPLACE = 0x100000;
#endif
        void* p = mmap(reinterpret_cast<void*>(start), ModelSlabs::kSlabBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (p == MAP_FAILED) continue;  // the range was taken again meanwhile
        if (reinterpret_cast<uintptr_t>(p) == start) {
            ++mapped;
            std::memset(p, 1, ModelSlabs::kSlabBytes);
            EXPECT_EQ(static_cast<unsigned char*>(p)[ModelSlabs::kSlabBytes - 1], 1);
        }
        munmap(p, ModelSlabs::kSlabBytes);
    }
    EXPECT_GT(mapped, 0u);
}

// Slabs on a system that grants no huge page: each is populated a step ahead
// of the blocks carved from it (not all at once, so a small connection keeps
// little resident), the blocks across the steps are usable, and clients who
// leave and return still need no new slab.
bool pageResident(const void* p) {
    unsigned char resident = 0;
    void* page = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t{4095});
    return mincore(page, 4096, &resident) == 0 && (resident & 1) != 0;
}

bool kernelPopulates() {
    void* probe = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe == MAP_FAILED) return false;
#ifndef MADV_POPULATE_WRITE
    constexpr int MADV_POPULATE_WRITE = 23;
#endif
    const bool ok = madvise(probe, 4096, MADV_POPULATE_WRITE) == 0 || errno != EINVAL;
    munmap(probe, 4096);
    return ok;
}

struct HugePagesRefused {
    HugePagesRefused() {
        ModelSlabs::dropCache();  // every slab below is freshly mapped
        ModelSlabs::refuseHugePagesForTesting(true);
    }
    ~HugePagesRefused() {
        ModelSlabs::refuseHugePagesForTesting(false);
        ModelSlabs::dropCache();
    }
};

TEST(ModelMemory, WithoutHugePagesASlabIsPopulatedAStepAheadOfItsBlocks) {
    if (!ModelSlabs::usesSlabs()) GTEST_SKIP() << "blocks come from the heap in this build";
    HugePagesRefused refused;
    constexpr size_t kStep = ModelSlabs::kPrefaultStep;
    constexpr size_t kBlock = 1024;
    ModelSlabs slabs;
    std::vector<unsigned char*> blocks;
    blocks.push_back(static_cast<unsigned char*>(slabs.allocate(kBlock, 16)));
    unsigned char* const start = blocks.front();
    ASSERT_EQ(reinterpret_cast<uintptr_t>(start) % ModelSlabs::kSlabBytes, 0u);
    if (kernelPopulates()) {
        struct Row {
            size_t offset;
            bool resident;
        };
        const Row firstStep[] = {{0, true}, {kStep - 4096, true}, {kStep, false}, {ModelSlabs::kSlabBytes - 4096, false}};
        for (const Row& row : firstStep) EXPECT_EQ(pageResident(start + row.offset), row.resident) << row.offset;
        // Carving past the first step populates the second one only.
        while (static_cast<size_t>(blocks.back() + kBlock - start) <= kStep)
            blocks.push_back(static_cast<unsigned char*>(slabs.allocate(kBlock, 16)));
        const Row secondStep[] = {{kStep, true}, {2 * kStep - 4096, true}, {2 * kStep, false}};
        for (const Row& row : secondStep) EXPECT_EQ(pageResident(start + row.offset), row.resident) << row.offset;
    }
    // Fill two slabs and more: every block holds what was written to it.
    while (slabs.slabCount() < 3) blocks.push_back(static_cast<unsigned char*>(slabs.allocate(kBlock, 16)));
    for (size_t i = 0; i < blocks.size(); ++i) std::memset(blocks[i], static_cast<int>(i & 0xFF), kBlock);
    size_t wrong = 0;
    for (size_t i = 0; i < blocks.size(); ++i)
        wrong += blocks[i][0] != (i & 0xFF) || blocks[i][kBlock - 1] != (i & 0xFF);
    EXPECT_EQ(wrong, 0u);
    for (unsigned char* block : blocks) slabs.deallocate(block, kBlock, 16);
    EXPECT_EQ(slabs.bytesInUse(), 0u);
}

TEST(ModelMemory, WithoutHugePagesClientsThatLeaveAndReturnNeedNoNewSlabs) {
    if (!ModelSlabs::usesSlabs()) GTEST_SKIP() << "blocks come from the heap in this build";
    HugePagesRefused refused;
    auto model = twoChannels();
    const int clients = 2000;
    auto enterAll = [&] {
        for (int i = 1; i <= clients; ++i) {
            Variables props(getClientPrototype(), model->getMemory());
            props.setVariableAsString(client_nickname, "client " + std::to_string(i));
            uint32_t error = 0;
            model->addClient(static_cast<uint16_t>(i), 1 + static_cast<uint64_t>(i % 2), std::move(props), error);
        }
    };
    enterAll();
    const size_t slabs = model->getSlabs().slabCount();
    EXPECT_GE(slabs, 2u);
    for (int round = 0; round < 5; ++round) {
        for (int i = 1; i <= clients; ++i) model->delClient(static_cast<uint16_t>(i));
        enterAll();
    }
    EXPECT_EQ(model->getSlabs().slabCount(), slabs);
    EXPECT_EQ(model->findClient(clients)->getVariableAsString(client_nickname), "client " + std::to_string(clients));
}

// Several threads allocate and free from one model memory at once: no block
// is handed out twice and none is lost.
TEST(ModelMemory, ConcurrentAllocationsGetDistinctBlocks) {
    ModelSlabs slabs;
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::atomic<int> corrupt{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<std::pair<unsigned char*, size_t>> held;
            for (int i = 0; i < kRounds; ++i) {
                const size_t size = 8 + static_cast<size_t>((i * 37 + t * 11) % 3000);
                auto* p = static_cast<unsigned char*>(slabs.allocate(size, 16));
                std::memset(p, static_cast<unsigned char>(t + 1), size);
                held.emplace_back(p, size);
                if (i % 3 == 2) {
                    for (auto& [block, n] : held) {
                        for (size_t k = 0; k < n; ++k) {
                            if (block[k] != static_cast<unsigned char>(t + 1)) {
                                corrupt.fetch_add(1);
                                break;
                            }
                        }
                        slabs.deallocate(block, n, 16);
                    }
                    held.clear();
                }
            }
            for (auto& [block, n] : held) slabs.deallocate(block, n, 16);
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(corrupt.load(), 0);
    EXPECT_EQ(slabs.bytesInUse(), 0u);
    EXPECT_EQ(slabs.largeBytesInUse(), 0u);
}

TEST(ModelMemory, LargeAndOverAlignedBlocksComeFromTheHeap) {
    ModelSlabs slabs;
    void* large = slabs.allocate(ModelSlabs::kLargestBlock + 1, 16);
    void* aligned = slabs.allocate(64, 64);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
    EXPECT_EQ(slabs.bytesInUse(), 0u);
    EXPECT_EQ(slabs.largeBytesInUse(), ModelSlabs::kLargestBlock + 1 + 64);
    slabs.deallocate(large, ModelSlabs::kLargestBlock + 1, 16);
    slabs.deallocate(aligned, 64, 64);
    EXPECT_EQ(slabs.largeBytesInUse(), 0u);
    EXPECT_EQ(slabs.slabCount(), 0u);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(ModelMemoryDeathTest, ReadingAFreedClientsTextIsReported) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto model = twoChannels();
    addClientOk(*model, 5, 1, clientProps("gone soon"));
    const std::string_view text = model->findClient(5)->getSlot(client_nickname).value.s.view();
    ASSERT_EQ(text, "gone soon");
    model->delClient(5);
    EXPECT_DEATH(
        {
            volatile char c = text[0];
            (void)c;
        },
        "use-after-poison");
}
#endif

}  // namespace
