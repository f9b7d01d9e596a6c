#include "common/variablesprototype.h"

#include <cstring>

#include "common/modelsupport.h"

namespace {
const char* const kChannel = "Variables";
}

VariablesPrototype::VariablesPrototype(uint64_t count)
    : m_DefaultVariables(static_cast<size_t>(count)), m_Names(static_cast<size_t>(count)) {}

VariableValue& VariablesPrototype::beginRegistration(std::string_view name, uint64_t aIndex, uint32_t flags,
                                                     VariableType type) {
    if (aIndex >= m_DefaultVariables.size()) {
        modelAssert("aIndex < m_DefaultVariables.size()", __FILE__, __LINE__, kChannel, 0);
        // Only reached when a test keeps the process running: register nowhere.
        static VariableValue discarded;
        discarded = VariableValue();
        return discarded;
    }
    VariableValue& slot = m_DefaultVariables[static_cast<size_t>(aIndex)];
    if (slot.type != vt_none) {
        modelAssert("m_DefaultVariables[aIndex].type == vt_none", __FILE__, __LINE__, kChannel, 0);
    }
    slot.type = type;
    slot.flags = flags;
    slot.isSet = false;
    slot.value.u64 = 0;
    m_Names[static_cast<size_t>(aIndex)] = name;
    indexName(name, aIndex);
    return slot;
}

VariablesPrototype& VariablesPrototype::addIntVariable(std::string_view name, uint64_t aIndex, uint32_t flags,
                                                       int32_t def) {
    beginRegistration(name, aIndex, flags, vt_int).value.i = def;
    return *this;
}

VariablesPrototype& VariablesPrototype::addUIntVariable(std::string_view name, uint64_t aIndex, uint32_t flags,
                                                        uint32_t def) {
    beginRegistration(name, aIndex, flags, vt_uint).value.u = def;
    return *this;
}

VariablesPrototype& VariablesPrototype::addUInt64Variable(std::string_view name, uint64_t aIndex, uint32_t flags,
                                                          uint64_t def) {
    beginRegistration(name, aIndex, flags, vt_uint64).value.u64 = def;
    return *this;
}

VariablesPrototype& VariablesPrototype::addStringVariable(std::string_view name, uint64_t aIndex, uint32_t flags,
                                                          std::string_view def) {
    VariableValue& slot = beginRegistration(name, aIndex, flags, vt_string);
    slot.value.s.resetHandle();
    slot.value.s.assign(def);
    if (!def.empty()) m_hasTextBlocks = true;
    return *this;
}

VariablesPrototype& VariablesPrototype::addBoolVariable(std::string_view name, uint64_t aIndex, uint32_t flags,
                                                        bool def) {
    beginRegistration(name, aIndex, flags, vt_bool).value.b = def;
    return *this;
}

VariablesPrototype& VariablesPrototype::addDoubleVariable(std::string_view name, uint64_t aIndex, uint32_t flags,
                                                          double def) {
    beginRegistration(name, aIndex, flags, vt_double).value.d = def;
    return *this;
}

uint64_t VariablesPrototype::hashName(std::string_view name) {
    // Property names share long prefixes ("client_", "channel_flag_") and
    // differ in their tails: the length and the last eight bytes (all of a
    // shorter name) tell them apart, read as one number without a byte loop.
    uint64_t tail = 0;
    const size_t take = name.size() < 8 ? name.size() : 8;
    if (take != 0) std::memcpy(&tail, name.data() + name.size() - take, take);
    uint64_t h = (tail ^ (name.size() * 0x9E3779B97F4A7C15ull)) * 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 32);
}

void VariablesPrototype::indexName(std::string_view name, uint64_t aIndex) {
    // Kept at most half full so that probes stay short.
    if ((m_NamedCount + 1) * 2 > m_NameSlots.size()) {
        std::vector<uint32_t> old = std::move(m_NameSlots);
        size_t size = 16;
        while (size < (m_NamedCount + 1) * 4) size *= 2;
        m_NameSlots.assign(size, 0);
        m_NamedCount = 0;
        for (uint32_t entry : old)
            if (entry != 0) indexName(m_Names[entry - 1], entry - 1);
    }
    const size_t mask = m_NameSlots.size() - 1;
    for (size_t i = static_cast<size_t>(hashName(name)) & mask;; i = (i + 1) & mask) {
        uint32_t& entry = m_NameSlots[i];
        if (entry == 0) {
            entry = static_cast<uint32_t>(aIndex + 1);
            ++m_NamedCount;
            return;
        }
        // The same name registered again takes the new number.
        if (m_Names[entry - 1] == name) {
            entry = static_cast<uint32_t>(aIndex + 1);
            return;
        }
    }
}

uint64_t VariablesPrototype::findIndexByName(std::string_view name) const {
    if (m_NameSlots.empty()) return kNotFound;
    const size_t mask = m_NameSlots.size() - 1;
    for (size_t i = static_cast<size_t>(hashName(name)) & mask;; i = (i + 1) & mask) {
        const uint32_t entry = m_NameSlots[i];
        if (entry == 0) return kNotFound;
        if (m_Names[entry - 1] == name) return entry - 1;
    }
}
