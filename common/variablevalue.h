#pragma once
// One typed value slot of a property table, and the heap text it may hold.

#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <string>
#include <string_view>

enum VariableType : uint8_t {
    vt_none = 0,    // never registered
    vt_int = 1,     // signed 32-bit
    vt_uint = 2,    // unsigned 32-bit
    vt_uint64 = 3,  // unsigned 64-bit
    vt_string = 4,  // VariableString
    vt_bool = 5,
    vt_double = 6,
};

// Text of a vt_string slot: no block for the empty text, otherwise one heap
// block of [length u64][block size u64][bytes], the size rounded up to a
// multiple of 256 so rewriting a text of similar length reuses the block.
// A plain handle so that it can live in the slot's 64-bit value; the owner
// (VariableValue) calls release()/assign() explicitly. The block comes from
// `memory`, or from the ordinary heap when that is null; every assign and
// the release of one handle name the same memory.
class VariableString {
public:
    static constexpr uint64_t kHeaderSize = 16;
    static constexpr uint64_t kGranularity = 256;

    std::string_view view() const;
    uint64_t length() const;
    uint64_t blockSize() const;  // 0 when there is no block
    void assign(std::string_view text, std::pmr::memory_resource* memory = nullptr);
    void release(std::pmr::memory_resource* memory = nullptr);
    bool hasBlock() const { return m_block != nullptr; }
    // Starts a fresh handle (no block) in a slot that held another type.
    void resetHandle() { m_block = nullptr; }

    // Block size needed for a text of `length` bytes.
    static uint64_t blockSizeFor(uint64_t length);

private:
    char* m_block;  // no initialiser: lives in a union; VariableValue sets it
    friend class VariableValue;
};

class VariableValue {
public:
    VariableValue() { value.u64 = 0; }
    // Inline: a new table copies every slot of its prototype's defaults, and
    // all but texts with a block are plain bits (the empty text has none).
    // Every member is trivially copyable, so the slot is copied as one block
    // of bytes; a text with a block then gets a block of its own.
    VariableValue(const VariableValue& other) {
        std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(VariableValue));
        if (type == vt_string && other.value.s.m_block != nullptr) copyTextFrom(other);
    }
    VariableValue& operator=(const VariableValue& other);
    ~VariableValue();

    // True when the two slots hold different values (different types always
    // differ; NaN differs from itself; 0.0 equals -0.0).
    bool differsFrom(const VariableValue& other) const;
    // Copies the value of `other` (same type expected), leaving type and
    // flags; a text block of this slot comes from `memory` (null: the heap).
    void copyValueFrom(const VariableValue& other, std::pmr::memory_resource* memory = nullptr);
    // A copy of `other` in raw storage, its text block from `memory`.
    static void constructCopy(VariableValue* at, const VariableValue& other, std::pmr::memory_resource* memory) {
        std::memcpy(static_cast<void*>(at), static_cast<const void*>(&other), sizeof(VariableValue));
        if (at->type == vt_string && other.value.s.m_block != nullptr) {
            at->value.s.resetHandle();
            at->value.s.assign(other.value.s.view(), memory);
        }
    }

    union {
        int32_t i;
        uint32_t u;
        uint64_t u64;
        VariableString s;
        bool b;
        double d;
    } value;
    uint32_t flags = 0;
    VariableType type = vt_none;
    bool isSet = false;

private:
    // The copy of a text that has a block: a block of its own.
    void copyTextFrom(const VariableValue& other);
};
