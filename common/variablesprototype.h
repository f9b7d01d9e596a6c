#pragma once
// The definition of one object kind: per property number its type, flags,
// default and name, and the index from name to number. Built once at start-up
// and read-only afterwards, so any thread may read it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/variablevalue.h"

class VariablesPrototype {
public:
    static constexpr uint64_t kNotFound = UINT64_MAX;

    explicit VariablesPrototype(uint64_t count);
    VariablesPrototype(VariablesPrototype&&) = default;
    VariablesPrototype& operator=(VariablesPrototype&&) = default;
    VariablesPrototype(const VariablesPrototype&) = delete;
    VariablesPrototype& operator=(const VariablesPrototype&) = delete;

    // Registration; `name` must point at text that lives as long as the
    // process (the prototype keeps only the view). A number registered twice
    // is asserted.
    VariablesPrototype& addIntVariable(std::string_view name, uint64_t aIndex, uint32_t flags, int32_t def);
    VariablesPrototype& addUIntVariable(std::string_view name, uint64_t aIndex, uint32_t flags, uint32_t def);
    VariablesPrototype& addUInt64Variable(std::string_view name, uint64_t aIndex, uint32_t flags, uint64_t def);
    VariablesPrototype& addStringVariable(std::string_view name, uint64_t aIndex, uint32_t flags, std::string_view def);
    VariablesPrototype& addBoolVariable(std::string_view name, uint64_t aIndex, uint32_t flags, bool def);
    VariablesPrototype& addDoubleVariable(std::string_view name, uint64_t aIndex, uint32_t flags, double def);

    // Empty view for a number not below the count.
    std::string_view getVariableName(uint64_t aIndex) const {
        return aIndex < m_Names.size() ? m_Names[static_cast<size_t>(aIndex)] : std::string_view();
    }
    // Exact, case-sensitive match; kNotFound when there is none.
    uint64_t findIndexByName(std::string_view name) const;

    uint64_t getCount() const { return m_DefaultVariables.size(); }
    const std::vector<VariableValue>& getDefaults() const { return m_DefaultVariables; }
    // False when no default is a text with a block: a new table's slots are
    // then the defaults' bytes as they are.
    bool hasTextBlocks() const { return m_hasTextBlocks; }

private:
    VariableValue& beginRegistration(std::string_view name, uint64_t aIndex, uint32_t flags, VariableType type);

    std::vector<VariableValue> m_DefaultVariables;
    void indexName(std::string_view name, uint64_t aIndex);
    static uint64_t hashName(std::string_view name);

    std::vector<std::string_view> m_Names;
    // Name index: open addressing over a power-of-two table of property
    // numbers plus one (0 = free slot), probed linearly. Applying a received
    // record looks up every key, so no string is built and no tree walked.
    std::vector<uint32_t> m_NameSlots;
    uint64_t m_NamedCount = 0;
    bool m_hasTextBlocks = false;
};
