#include "common/randomnumberstore.h"

#include <atomic>
#include <memory>
#include <unordered_map>

#include "common/randomnumber.h"

namespace {

std::atomic<uint64_t> g_nextStoreId{1};

// This thread's generators by store id; they go with the thread.
std::unordered_map<uint64_t, std::unique_ptr<RandomNumber>>& threadGenerators() {
    thread_local std::unordered_map<uint64_t, std::unique_ptr<RandomNumber>> generators;
    return generators;
}

}  // namespace

RandomNumberStore::RandomNumberStore() : m_id(g_nextStoreId.fetch_add(1)) {}

RandomNumberStore::~RandomNumberStore() { threadGenerators().erase(m_id); }

RandomNumber* RandomNumberStore::threadPrng() {
    std::unique_ptr<RandomNumber>& generator = threadGenerators()[m_id];
    if (!generator) generator = std::make_unique<RandomNumber>();
    return generator.get();
}

RandomNumber* getThreadPrng(RandomNumberStore* store) { return store ? store->threadPrng() : getThreadPrng(); }
