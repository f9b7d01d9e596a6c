#include "common/variablesprototype.h"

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
    m_NameIndex[name] = aIndex;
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

std::string_view VariablesPrototype::getVariableName(uint64_t aIndex) const {
    if (aIndex >= m_Names.size()) return std::string_view();
    return m_Names[static_cast<size_t>(aIndex)];
}

uint64_t VariablesPrototype::findIndexByName(std::string_view name) const {
    auto it = m_NameIndex.find(name);
    return it == m_NameIndex.end() ? kNotFound : it->second;
}
