#include "common/variablevalue.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "common/log/log.h"

namespace {
struct BlockHeader {
    uint64_t length;
    uint64_t size;
};
}  // namespace

uint64_t VariableString::blockSizeFor(uint64_t length) {
    uint64_t need = kHeaderSize + length;
    return (need + kGranularity - 1) / kGranularity * kGranularity;
}

std::string_view VariableString::view() const {
    if (m_block == nullptr) return std::string_view();
    const auto* h = reinterpret_cast<const BlockHeader*>(m_block);
    return std::string_view(m_block + kHeaderSize, static_cast<size_t>(h->length));
}

uint64_t VariableString::length() const {
    return m_block == nullptr ? 0 : reinterpret_cast<const BlockHeader*>(m_block)->length;
}

uint64_t VariableString::blockSize() const {
    return m_block == nullptr ? 0 : reinterpret_cast<const BlockHeader*>(m_block)->size;
}

namespace {
char* allocateBlock(uint64_t size, std::pmr::memory_resource* memory) {
    if (memory != nullptr) return static_cast<char*>(memory->allocate(static_cast<size_t>(size), 16));
    char* block = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void freeBlock(char* block, std::pmr::memory_resource* memory) {
    if (block == nullptr) return;
    if (memory != nullptr) {
        memory->deallocate(block, static_cast<size_t>(reinterpret_cast<const BlockHeader*>(block)->size), 16);
    } else {
        std::free(block);
    }
}
}  // namespace

void VariableString::assign(std::string_view text, std::pmr::memory_resource* memory) {
    if (m_block == nullptr && text.empty()) return;
    uint64_t need = blockSizeFor(text.size());
    if (m_block == nullptr || blockSize() < need) {
        // Allocate before freeing: `text` may point into the present block.
        char* fresh = allocateBlock(need, memory);
        auto* h = reinterpret_cast<BlockHeader*>(fresh);
        h->length = text.size();
        h->size = need;
        if (!text.empty()) std::memcpy(fresh + kHeaderSize, text.data(), text.size());
        freeBlock(m_block, memory);
        m_block = fresh;
        return;
    }
    auto* h = reinterpret_cast<BlockHeader*>(m_block);
    if (!text.empty()) std::memmove(m_block + kHeaderSize, text.data(), text.size());
    h->length = text.size();
}

void VariableString::release(std::pmr::memory_resource* memory) {
    freeBlock(m_block, memory);
    m_block = nullptr;
}

void VariableValue::copyTextFrom(const VariableValue& other) {
    value.s.resetHandle();
    value.s.assign(other.value.s.view());
}

VariableValue& VariableValue::operator=(const VariableValue& other) {
    if (this == &other) return *this;
    if (type == vt_string) value.s.release();
    flags = other.flags;
    type = other.type;
    isSet = other.isSet;
    value.u64 = 0;
    if (type == vt_string) {
        value.s.resetHandle();
        value.s.assign(other.value.s.view());
    } else {
        value.u64 = other.value.u64;
    }
    return *this;
}

VariableValue::~VariableValue() {
    if (type == vt_string) value.s.release();
}

void VariableValue::copyValueFrom(const VariableValue& other, std::pmr::memory_resource* memory) {
    if (type == vt_string) {
        if (other.type == vt_string) {
            value.s.assign(other.value.s.view(), memory);
        } else {
            value.s.assign(std::string_view(), memory);
        }
    } else if (other.type != vt_string) {
        value.u64 = other.value.u64;
    }
}

bool VariableValue::differsFrom(const VariableValue& other) const {
    if (type != other.type) return true;
    switch (type) {
        case vt_none:
            return false;
        case vt_int:
        case vt_uint:
            return value.u != other.value.u;
        case vt_uint64:
            return value.u64 != other.value.u64;
        case vt_bool:
            return value.b != other.value.b;
        case vt_string: {
            std::string_view a = value.s.view();
            std::string_view b = other.value.s.view();
            return a.size() != b.size() || (a.size() != 0 && std::memcmp(a.data(), b.data(), a.size()) != 0);
        }
        case vt_double:
            return value.d != other.value.d;
    }
    // Only a slot that was never made by a prototype holds another code.
    logMessage("Invalid VariableType", LogLevel_CRITICAL, "Variables", 0);
    return false;
}
