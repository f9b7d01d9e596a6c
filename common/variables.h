#pragma once
// A typed property table of one object kind (virtual server, channel,
// client, connection info). Any value can be read or written through any of
// the six access types; conversions follow fixed rules. Not thread-safe: its
// owner serialises access.
//
// Its slots and texts come from the memory it is made with: the ordinary heap
// by default, a connection's model memory for the tables the model holds.
// A copy is made on the heap unless a memory is named, also a copy of a
// model's table (it may outlive the model).

#include <cstdint>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

#include "common/variablesprototype.h"
#include "common/variablevalue.h"

class ParameterParser;

class Variables {
public:
    // `memory` null: the ordinary heap.
    explicit Variables(const VariablesPrototype& prototype, std::pmr::memory_resource* memory = nullptr);
    Variables(const Variables& other);
    Variables(const Variables& other, std::pmr::memory_resource* memory);
    // Takes the slots of `other`, which is left without any (only its
    // destruction is allowed afterwards).
    Variables(Variables&& other) noexcept;
    // Takes the slots of `other` when they are in `memory`, else copies them
    // there; `other` is left as by the move above either way.
    Variables(Variables&& other, std::pmr::memory_resource* memory);
    Variables& operator=(const Variables&) = delete;
    virtual ~Variables();

    const VariablesPrototype& getPrototype() const { return *m_Prototype; }
    // Null for the ordinary heap.
    std::pmr::memory_resource* getMemory() const { return m_Memory; }

    // Getters. `error` (optional) is set to 0, or to 0x0604 when a stored
    // text does not convert to the number asked for. Without `error` such a
    // failure is logged at ERROR and the conversion's value is returned.
    int32_t getVariableAsInt(uint64_t aIndex, uint32_t* error = nullptr) const;
    uint32_t getVariableAsUInt(uint64_t aIndex, uint32_t* error = nullptr) const;
    uint64_t getVariableAsUInt64(uint64_t aIndex, uint32_t* error = nullptr) const;
    std::string getVariableAsString(uint64_t aIndex, uint32_t* error = nullptr) const;
    bool getVariableAsBool(uint64_t aIndex, uint32_t* error = nullptr) const;
    double getVariableAsDouble(uint64_t aIndex, uint32_t* error = nullptr) const;

    // Setters; each turns the property's set flag on, also when a text does
    // not convert (setVariableAsString then stores the conversion's value and
    // returns 0x0604).
    void setVariableAsInt(uint64_t aIndex, int32_t v);
    void setVariableAsUInt(uint64_t aIndex, uint32_t v);
    void setVariableAsUInt64(uint64_t aIndex, const uint64_t& v);
    uint32_t setVariableAsString(uint64_t aIndex, std::string_view v);
    void setVariableAsBool(uint64_t aIndex, bool v);
    void setVariableAsDouble(uint64_t aIndex, double v);

    // For a number isValidVariable() has accepted: the value and error of
    // getVariableAsInt / getVariableAsUInt64 / getVariableAsString without
    // checking the number again, inline for the types most reads are.
    int32_t getValidVariableAsInt(uint64_t aIndex, uint32_t* error) const {
        const VariableValue& v = m_Values[static_cast<size_t>(aIndex)];
        switch (v.type) {
            case vt_int: break;
            case vt_uint: return inlineAnswer(static_cast<int32_t>(v.value.u), error);
            case vt_bool: return inlineAnswer(v.value.b ? 1 : 0, error);
            default: return getVariableAsInt(aIndex, error);
        }
        return inlineAnswer(v.value.i, error);
    }
    uint64_t getValidVariableAsUInt64(uint64_t aIndex, uint32_t* error) const {
        const VariableValue& v = m_Values[static_cast<size_t>(aIndex)];
        switch (v.type) {
            case vt_uint64: break;
            case vt_int: return inlineAnswer(static_cast<uint64_t>(static_cast<int64_t>(v.value.i)), error);
            case vt_uint: return inlineAnswer(uint64_t{v.value.u}, error);
            case vt_bool: return inlineAnswer(uint64_t{v.value.b ? 1u : 0u}, error);
            default: return getVariableAsUInt64(aIndex, error);
        }
        return inlineAnswer(v.value.u64, error);
    }
    std::string getValidVariableAsString(uint64_t aIndex, uint32_t* error) const {
        const VariableValue& v = m_Values[static_cast<size_t>(aIndex)];
        if (v.type == vt_string) return inlineAnswer(std::string(v.value.s.view()), error);
        return getVariableAsString(aIndex, error);
    }

    bool isVariableSet(uint64_t aIndex) const;
    // True when the number is below the count and registered (a safe
    // pre-check for numbers that come from a library caller).
    // Inline: the public getters check the number once per call with it.
    bool isValidVariable(uint64_t aIndex) const {
        return aIndex < m_Count && m_Values[static_cast<size_t>(aIndex)].type != vt_none;
    }
    VariableType getVariableType(uint64_t aIndex) const;
    uint32_t getVariableFlags(uint64_t aIndex) const;

    // Contract checks (CRITICAL, which ends the process).
    void checkItemIndexValid(uint64_t aIndex) const;
    void checkIsValidItem(uint64_t aIndex) const;

    // Copies every value set in `update` whose flags share a bit with `mask`.
    void applyUpdate(const Variables& update, uint32_t mask);
    // "name=value name=value ..." of every property whose flags share a bit
    // with `mask` (and, with onlySet, whose set flag is on); values escaped.
    std::string getParameterText(uint32_t mask, bool onlySet) const;
    // The properties written in `updated` (set flag on), selected by `mask`
    // on the original's flags, whose value differs from `original`.
    static std::string getUpdateDiff(const Variables& original, const Variables& updated, uint32_t mask);

    // Sets every registered property named by a parameter; unknown names are
    // skipped. Stops at and returns the first 0x0604.
    uint32_t setFromParameters(ParameterParser& parser);
    // Same from a parameter text; 0x0602 when it does not parse.
    uint32_t setFromCommandText(std::string_view text);

    const VariableValue& getSlot(uint64_t aIndex) const { return m_Values[aIndex]; }

private:
    template <typename T>
    static T inlineAnswer(T value, uint32_t* error) {
        if (error != nullptr) *error = 0;
        return value;
    }
    static uint32_t storeText(VariableValue& v, std::string_view text, std::pmr::memory_resource* memory);
    void allocateSlots(uint64_t count);
    void copySlotsFrom(const VariableValue* from);
    void releaseSlots();
    const VariableValue* slotFor(uint64_t aIndex, const char* routine) const;
    VariableValue* slotForWrite(uint64_t aIndex, const char* routine);

    const VariablesPrototype* m_Prototype;
    std::pmr::memory_resource* m_Memory;
    VariableValue* m_Values = nullptr;
    uint64_t m_Count = 0;
};
