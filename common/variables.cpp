#include "common/variables.h"
#include "common/shortbytes.h"

#include "common/commandtext.h"
#include "common/modelsupport.h"
#include "common/parameter/commandbuilder.h"
#include "common/parameter/parameterparser.h"
#include "common/variableconversions.h"

#include <cstring>
#include <string>
#include <vector>

namespace {
const char* const kChannel = "Variables";

void critical(const std::string& message) { logMessage(message, LogLevel_CRITICAL, kChannel, 0); }

// A stored text that does not convert in a read without an error
// out-parameter: the text comes from servers, so the report must not end the
// process; the caller gets the conversion's value.
void reportConversion(const char* what, std::string_view text) {
    std::string message = what;
    message += '"';
    message.append(text.data(), text.size());
    message += '"';
    logMessage(message, LogLevel_ERROR, kChannel, 0);
}

// Most values are a few bytes long: eight bytes at a time beats a library
// call there (a word holds a backslash when it XOR the pattern has a zero
// byte).
bool holdsBackslash(std::string_view value) {
    const size_t n = value.size();
    if (n > 32) return value.find('\\') != std::string_view::npos;
    const char* p = value.data();
    if (n < 8) {
        for (size_t i = 0; i < n; ++i)
            if (p[i] == '\\') return true;
        return false;
    }
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    constexpr uint64_t kPattern = 0x5Cull * kOnes;
    auto hasBackslash = [&](size_t at) {
        uint64_t w = 0;
        std::memcpy(&w, p + at, 8);
        w ^= kPattern;
        return ((w - kOnes) & ~w & kHighs) != 0;
    };
    for (size_t i = 0; i + 8 <= n; i += 8)
        if (hasBackslash(i)) return true;
    return hasBackslash(n - 8);
}

void noteConversion(bool failed, uint32_t* error, const char* what, std::string_view text) {
    if (!failed) return;
    if (error != nullptr) {
        *error = ERROR_convert_error;
    } else {
        reportConversion(what, text);
    }
}
}  // namespace

void Variables::allocateSlots(uint64_t count) {
    const size_t bytes = static_cast<size_t>(count) * sizeof(VariableValue);
    m_Count = count;
    if (count == 0) return;
    void* raw = m_Memory != nullptr ? m_Memory->allocate(bytes, alignof(VariableValue)) : ::operator new(bytes);
    m_Values = static_cast<VariableValue*>(raw);
}

// Every slot is plain bits but a text with a block, which gets a block of
// its own in this table's memory.
void Variables::copySlotsFrom(const VariableValue* from) {
    for (uint64_t i = 0; i < m_Count; ++i) VariableValue::constructCopy(m_Values + i, from[i], m_Memory);
}

// A slot without its text is plain bits, so the slots are not destroyed one
// by one.
void Variables::releaseSlots() {
    if (m_Values == nullptr) return;
    for (uint64_t i = 0; i < m_Count; ++i) {
        VariableValue& v = m_Values[i];
        if (v.type == vt_string) v.value.s.release(m_Memory);
    }
    const size_t bytes = static_cast<size_t>(m_Count) * sizeof(VariableValue);
    if (m_Memory != nullptr) {
        m_Memory->deallocate(m_Values, bytes, alignof(VariableValue));
    } else {
        ::operator delete(m_Values);
    }
    m_Values = nullptr;
    m_Count = 0;
}

Variables::Variables(const VariablesPrototype& prototype, std::pmr::memory_resource* memory)
    : m_Prototype(&prototype), m_Memory(memory) {
    allocateSlots(prototype.getCount());
    if (prototype.hasTextBlocks()) {
        copySlotsFrom(prototype.getDefaults().data());
    } else if (m_Count != 0) {
        // Plain bits (VariableValue's own copy is this memcpy for them).
        std::memcpy(static_cast<void*>(m_Values), static_cast<const void*>(prototype.getDefaults().data()),
                    static_cast<size_t>(m_Count) * sizeof(VariableValue));
    }
}

Variables::Variables(const Variables& other) : Variables(other, nullptr) {}

Variables::Variables(const Variables& other, std::pmr::memory_resource* memory)
    : m_Prototype(other.m_Prototype), m_Memory(memory) {
    allocateSlots(other.m_Count);
    copySlotsFrom(other.m_Values);
}

Variables::Variables(Variables&& other) noexcept
    : m_Prototype(other.m_Prototype), m_Memory(other.m_Memory), m_Values(other.m_Values), m_Count(other.m_Count) {
    other.m_Values = nullptr;
    other.m_Count = 0;
}

Variables::Variables(Variables&& other, std::pmr::memory_resource* memory)
    : m_Prototype(other.m_Prototype), m_Memory(memory) {
    if (other.m_Memory == memory) {
        m_Values = other.m_Values;
        m_Count = other.m_Count;
        other.m_Values = nullptr;
        other.m_Count = 0;
        return;
    }
    allocateSlots(other.m_Count);
    copySlotsFrom(other.m_Values);
    other.releaseSlots();
}

Variables::~Variables() { releaseSlots(); }

void Variables::checkItemIndexValid(uint64_t aIndex) const {
    if (aIndex >= m_Count) {
        critical("checkItemIndexValid() on unregistered variable | Index:" + uint64ToString(aIndex));
    }
}

void Variables::checkIsValidItem(uint64_t aIndex) const {
    checkItemIndexValid(aIndex);
    if (aIndex < m_Count && m_Values[static_cast<size_t>(aIndex)].type == vt_none) {
        critical("checkIsValidItem() on uninitialized variable | Index:" + uint64ToString(aIndex));
    }
}

VariableType Variables::getVariableType(uint64_t aIndex) const {
    checkItemIndexValid(aIndex);
    return aIndex < m_Count ? m_Values[static_cast<size_t>(aIndex)].type : vt_none;
}

uint32_t Variables::getVariableFlags(uint64_t aIndex) const {
    checkItemIndexValid(aIndex);
    return aIndex < m_Count ? m_Values[static_cast<size_t>(aIndex)].flags : 0;
}

const VariableValue* Variables::slotFor(uint64_t aIndex, const char* routine) const {
    if (aIndex >= m_Count) {
        checkItemIndexValid(aIndex);
        return nullptr;
    }
    const VariableValue& v = m_Values[static_cast<size_t>(aIndex)];
    if (v.type == vt_none) {
        critical(std::string(routine) + "() on uninitialized variable | Index:" + uint64ToString(aIndex));
        return nullptr;
    }
    if (v.type > vt_double) {
        critical("Invalid VariableType");
        return nullptr;
    }
    return &v;
}

VariableValue* Variables::slotForWrite(uint64_t aIndex, const char* routine) {
    // The set flag goes on before the type is looked at.
    if (aIndex < m_Count) m_Values[static_cast<size_t>(aIndex)].isSet = true;
    return const_cast<VariableValue*>(slotFor(aIndex, routine));
}

int32_t Variables::getVariableAsInt(uint64_t aIndex, uint32_t* error) const {
    if (error != nullptr) *error = 0;
    const VariableValue* slot = slotFor(aIndex, "getVariableAsInt");
    if (slot == nullptr) return 0;
    const VariableValue& v = *slot;
    switch (v.type) {
        case vt_int: return v.value.i;
        case vt_uint: return static_cast<int32_t>(v.value.u);
        case vt_uint64: return static_cast<int32_t>(static_cast<uint32_t>(v.value.u64));
        case vt_string: {
            std::string_view t = v.value.s.view();
            bool failed = false;
            int32_t r = stringToIntChecked(t.data(), t.size(), failed);
            noteConversion(failed, error, "Could not convert string to int: ", t);
            return r;
        }
        case vt_bool: return v.value.b ? 1 : 0;
        case vt_double: return doubleToInt32(v.value.d);
        default: return 0;
    }
}

uint32_t Variables::getVariableAsUInt(uint64_t aIndex, uint32_t* error) const {
    if (error != nullptr) *error = 0;
    const VariableValue* slot = slotFor(aIndex, "getVariableAsUInt");
    if (slot == nullptr) return 0;
    const VariableValue& v = *slot;
    switch (v.type) {
        case vt_int: return static_cast<uint32_t>(v.value.i);
        case vt_uint: return v.value.u;
        case vt_uint64: return static_cast<uint32_t>(v.value.u64);
        case vt_string: {
            std::string_view t = v.value.s.view();
            bool failed = false;
            uint32_t r = stringToUInt(t.data(), t.size(), failed);
            noteConversion(failed, error, "Could not convert string to unsigned int: ", t);
            return r;
        }
        case vt_bool: return v.value.b ? 1u : 0u;
        case vt_double: return doubleToUInt32Bits(v.value.d);
        default: return 0;
    }
}

uint64_t Variables::getVariableAsUInt64(uint64_t aIndex, uint32_t* error) const {
    if (error != nullptr) *error = 0;
    const VariableValue* slot = slotFor(aIndex, "getVariableAsUInt64");
    if (slot == nullptr) return 0;
    const VariableValue& v = *slot;
    switch (v.type) {
        case vt_int: return static_cast<uint64_t>(static_cast<int64_t>(v.value.i));
        case vt_uint: return v.value.u;
        case vt_uint64: return v.value.u64;
        case vt_string: {
            std::string_view t = v.value.s.view();
            bool failed = false;
            uint64_t r = stringToUInt64(t.data(), t.size(), failed);
            noteConversion(failed, error, "Could not convert string to uint64: ", t);
            return r;
        }
        case vt_bool: return v.value.b ? 1u : 0u;
        case vt_double: return doubleToUInt64(v.value.d);
        default: return 0;
    }
}

std::string Variables::getVariableAsString(uint64_t aIndex, uint32_t* error) const {
    if (error != nullptr) *error = 0;
    const VariableValue* slot = slotFor(aIndex, "getVariableAsString");
    if (slot == nullptr) return std::string();
    const VariableValue& v = *slot;
    switch (v.type) {
        case vt_int: return intToString(v.value.i);
        case vt_uint: return uintToString(v.value.u);
        case vt_uint64: return uint64ToString(v.value.u64);
        case vt_string: return std::string(v.value.s.view());
        case vt_bool: return v.value.b ? "1" : "0";
        case vt_double: return floatToString(static_cast<float>(v.value.d));
        default: return std::string();
    }
}

bool Variables::getVariableAsBool(uint64_t aIndex, uint32_t* error) const {
    if (error != nullptr) *error = 0;
    const VariableValue* slot = slotFor(aIndex, "getVariableAsBool");
    if (slot == nullptr) return false;
    const VariableValue& v = *slot;
    switch (v.type) {
        case vt_int: return v.value.i != 0;
        case vt_uint: return v.value.u != 0;
        case vt_uint64: return v.value.u64 != 0;
        case vt_string: return v.value.s.view() != "0";
        case vt_bool: return v.value.b;
        case vt_double: return doubleToUInt64(v.value.d) != 0;
        default: return false;
    }
}

double Variables::getVariableAsDouble(uint64_t aIndex, uint32_t* error) const {
    if (error != nullptr) *error = 0;
    const VariableValue* slot = slotFor(aIndex, "getVariableAsDouble");
    if (slot == nullptr) return 0.0;
    const VariableValue& v = *slot;
    switch (v.type) {
        case vt_int: return static_cast<double>(v.value.i);
        case vt_uint: return static_cast<double>(v.value.u);
        case vt_uint64: return static_cast<double>(v.value.u64);
        case vt_string: {
            std::string_view t = v.value.s.view();
            bool failed = false;
            double r = stringToDoubleChecked(t, failed);
            noteConversion(failed, error, "Could not convert string to double: ", t);
            return r;
        }
        case vt_bool: return v.value.b ? 1.0 : 0.0;
        case vt_double: return v.value.d;
        default: return 0.0;
    }
}

void Variables::setVariableAsInt(uint64_t aIndex, int32_t x) {
    VariableValue* slot = slotForWrite(aIndex, "setVariableAsInt");
    if (slot == nullptr) return;
    VariableValue& v = *slot;
    switch (v.type) {
        case vt_int: v.value.i = x; break;
        case vt_uint: v.value.u = static_cast<uint32_t>(x); break;
        case vt_uint64: v.value.u64 = static_cast<uint64_t>(static_cast<int64_t>(x)); break;
        case vt_string: v.value.s.assign(intToString(x), m_Memory); break;
        case vt_bool: v.value.b = x != 0; break;
        case vt_double: v.value.d = static_cast<double>(x); break;
        default: break;
    }
}

void Variables::setVariableAsUInt(uint64_t aIndex, uint32_t x) {
    VariableValue* slot = slotForWrite(aIndex, "setVariableAsUInt");
    if (slot == nullptr) return;
    VariableValue& v = *slot;
    switch (v.type) {
        case vt_int: v.value.i = static_cast<int32_t>(x); break;
        case vt_uint: v.value.u = x; break;
        case vt_uint64: v.value.u64 = x; break;
        case vt_string: v.value.s.assign(uintToString(x), m_Memory); break;
        case vt_bool: v.value.b = x != 0; break;
        case vt_double: v.value.d = static_cast<double>(x); break;
        default: break;
    }
}

void Variables::setVariableAsUInt64(uint64_t aIndex, const uint64_t& x) {
    VariableValue* slot = slotForWrite(aIndex, "setVariableAsUInt64");
    if (slot == nullptr) return;
    VariableValue& v = *slot;
    switch (v.type) {
        case vt_int: v.value.i = static_cast<int32_t>(static_cast<uint32_t>(x)); break;
        case vt_uint: v.value.u = static_cast<uint32_t>(x); break;
        case vt_uint64: v.value.u64 = x; break;
        case vt_string: v.value.s.assign(uint64ToString(x), m_Memory); break;
        case vt_bool: v.value.b = x != 0; break;
        case vt_double: v.value.d = static_cast<double>(x); break;
        default: break;
    }
}

uint32_t Variables::setVariableAsString(uint64_t aIndex, std::string_view x) {
    checkItemIndexValid(aIndex);
    if (aIndex >= m_Count) return ERROR_convert_error;
    m_Values[static_cast<size_t>(aIndex)].isSet = true;
    VariableValue& v = m_Values[static_cast<size_t>(aIndex)];
    if (v.type == vt_none) {
        critical("setVariableAsString() on uninitialized variable | Index:" + uint64ToString(aIndex));
        return ERROR_convert_error;
    }
    return storeText(v, x, m_Memory);
}

namespace {
// A number of at most nine digits without a sign, up to the text's end or
// its first non-digit: every number conversion gives it as it is (it fits
// each of their ranges), so the received lists' flags and counters skip the
// general parse. False when the general parse must decide (a sign, no
// digit, ten digits or more).
inline bool shortNumber(std::string_view x, uint32_t& out) {
    const size_t n = x.size() < 10 ? x.size() : 10;
    uint32_t v = 0;
    size_t i = 0;
    for (; i < n; ++i) {
        const uint32_t d = static_cast<uint32_t>(static_cast<unsigned char>(x[i])) - '0';
        if (d > 9) break;
        v = v * 10 + d;
    }
    if (i == 0 || i == 10) return false;
    out = v;
    return true;
}
}  // namespace

// The text into a registered slot of any type (its set flag already on).
uint32_t Variables::storeText(VariableValue& v, std::string_view x, std::pmr::memory_resource* memory) {
    bool failed = false;
    uint32_t number = 0;
    switch (v.type) {
        case vt_int:
            if (shortNumber(x, number)) {
                v.value.i = static_cast<int32_t>(number);
                return 0;
            }
            v.value.i = stringToIntChecked(x.data(), x.size(), failed);
            break;
        case vt_uint:
            if (shortNumber(x, number)) {
                v.value.u = number;
                return 0;
            }
            v.value.u = stringToUInt(x.data(), x.size(), failed);
            break;
        case vt_uint64:
            if (shortNumber(x, number)) {
                v.value.u64 = number;
                return 0;
            }
            v.value.u64 = stringToUInt64(x.data(), x.size(), failed);
            break;
        case vt_string: v.value.s.assign(x, memory); break;
        case vt_bool: v.value.b = x == "1"; break;
        case vt_double: v.value.d = stringToDoubleChecked(x, failed); break;
        default:
            critical("Invalid VariableType, " + uintToString(static_cast<uint32_t>(v.type)));
            return ERROR_convert_error;
    }
    return failed ? ERROR_convert_error : 0;
}

void Variables::setVariableAsBool(uint64_t aIndex, bool x) {
    VariableValue* slot = slotForWrite(aIndex, "setVariableAsBool");
    if (slot == nullptr) return;
    VariableValue& v = *slot;
    switch (v.type) {
        case vt_int: v.value.i = x ? 1 : 0; break;
        case vt_uint: v.value.u = x ? 1u : 0u; break;
        case vt_uint64: v.value.u64 = x ? 1u : 0u; break;
        case vt_string: v.value.s.assign(x ? "1" : "0", m_Memory); break;
        case vt_bool: v.value.b = x; break;
        case vt_double: v.value.d = x ? 1.0 : 0.0; break;
        default: break;
    }
}

void Variables::setVariableAsDouble(uint64_t aIndex, double x) {
    VariableValue* slot = slotForWrite(aIndex, "setVariableAsDouble");
    if (slot == nullptr) return;
    VariableValue& v = *slot;
    switch (v.type) {
        case vt_int: v.value.i = doubleToInt32(x); break;
        case vt_uint: v.value.u = doubleToUInt32Bits(x); break;
        case vt_uint64: v.value.u64 = doubleToUInt64(x); break;
        case vt_string: v.value.s.assign(floatToString(static_cast<float>(x)), m_Memory); break;
        case vt_bool: v.value.b = !(x == 0.0); break;
        case vt_double: v.value.d = x; break;
        default: break;
    }
}

bool Variables::isVariableSet(uint64_t aIndex) const {
    checkIsValidItem(aIndex);
    return aIndex < m_Count && m_Values[static_cast<size_t>(aIndex)].isSet;
}

void Variables::applyUpdate(const Variables& update, uint32_t mask) {
    if (m_Prototype != update.m_Prototype) {
        modelAssert("&m_Prototype == &update.m_Prototype", __FILE__, __LINE__, kChannel, 0);
        return;
    }
    for (size_t i = 0; i < m_Count; ++i) {
        const VariableValue& u = update.m_Values[i];
        if (!u.isSet || (u.flags & mask) == 0) continue;
        m_Values[i].isSet = true;
        m_Values[i].copyValueFrom(u, m_Memory);
    }
}

std::string Variables::getParameterText(uint32_t mask, bool onlySet) const {
    CommandBuilder builder;
    for (size_t i = 0; i < m_Count; ++i) {
        const VariableValue& v = m_Values[i];
        if ((v.flags & mask) == 0) continue;
        if (onlySet && !v.isSet) continue;
        builder.add(m_Prototype->getVariableName(i), getVariableAsString(i), true);
    }
    return builder.toString();
}

std::string Variables::getUpdateDiff(const Variables& original, const Variables& updated, uint32_t mask) {
    if (original.m_Prototype != updated.m_Prototype) {
        modelAssert("&original.m_Prototype == &updated.m_Prototype", __FILE__, __LINE__, kChannel, 0);
        return std::string();
    }
    CommandBuilder builder;
    for (size_t i = 0; i < updated.m_Count; ++i) {
        updated.checkIsValidItem(i);
        const VariableValue& u = updated.m_Values[i];
        if (!u.isSet) continue;
        const VariableValue& o = original.m_Values[i];
        if ((o.flags & mask) == 0) continue;
        if (!o.differsFrom(u)) continue;
        builder.add(updated.m_Prototype->getVariableName(i), updated.getVariableAsString(i), true);
    }
    return builder.toString();
}

namespace {
// The keys of the last record applied on this thread, by position: the
// records of one list name the same keys in the same order, so a key is
// first compared with the name found at its position there (the same exact,
// case-sensitive match as the name index, against the table's own
// prototype, so a stale entry only costs a lookup) and the index is only
// asked on a miss. Kept per thread, beside the prototype, which any thread
// may read.
struct KeyOrder {
    // The name met at a position and the number it has in the prototype. A
    // name that is not registered (a list's ids and reasons beside the
    // properties) keeps kNotFound: met again there, it is skipped without a
    // lookup, which it would not pass either, as the prototype does not
    // change.
    struct Known {
        const char* name;
        size_t length;
        uint64_t index;
    };
    const VariablesPrototype* prototype = nullptr;
    std::vector<Known> keys;
    // The texts of the names that are not registered (the prototype holds
    // the others); `keys` points into them.
    std::vector<std::string> unknown;
};


// Records longer than this are looked up without being remembered.
constexpr uint64_t kRememberedKeys = 4096;

// A key that is not the one remembered at its position: the name index
// answers, and the position remembers the key for the next record.
__attribute__((noinline)) uint64_t lookUpKey(const VariablesPrototype& prototype, KeyOrder& order, uint64_t position,
                                             std::string_view name) {
    const uint64_t index = prototype.findIndexByName(name);
    if (position >= kRememberedKeys) return index;
    const auto at = static_cast<size_t>(position);
    const size_t capacityBefore = order.unknown.capacity();
    if (at >= order.keys.size()) {
        order.keys.resize(at + 1, KeyOrder::Known{nullptr, SIZE_MAX, VariablesPrototype::kNotFound});
        order.unknown.resize(at + 1);
    }
    if (index != VariablesPrototype::kNotFound) {
        const std::string_view registered = prototype.getVariableName(index);
        order.keys[at] = KeyOrder::Known{registered.data(), registered.size(), index};
    } else {
        order.unknown[at].assign(name);
        order.keys[at] = KeyOrder::Known{order.unknown[at].data(), name.size(), VariablesPrototype::kNotFound};
    }
    if (order.unknown.capacity() != capacityBefore) {
        // The texts moved with their vector: the unknown entries point at
        // them again.
        for (size_t i = 0; i < order.keys.size(); ++i) {
            if (order.keys[i].index == VariablesPrototype::kNotFound && order.keys[i].name != nullptr)
                order.keys[i].name = order.unknown[i].data();
        }
    }
    return index;
}
}  // namespace

uint32_t Variables::setFromParameters(ParameterParser& parser) {
    const uint64_t count = parser.getParamCount();
    if (count == 0) return 0;
    thread_local KeyOrder order;
    if (order.prototype != m_Prototype) {
        order.prototype = m_Prototype;
        order.keys.clear();
        order.unknown.clear();
    }
    const ParameterParser::Param* params = parser.recordParams();
    const char* text = parser.wholeText();
    // The records of a list follow each other in one text, which the
    // tokenizer read long before (it is out of the near caches by now): the
    // next record's bytes are asked for while this one is applied, so that
    // its names and values are there when it comes.
    {
        const ParameterParser::MultiParamData& piece = parser.getPiece();
        const char* next = text + piece.m_offset + piece.m_length;
        for (uint32_t ahead = 0; ahead < piece.m_length; ahead += 64) __builtin_prefetch(next + ahead);
    }
    // Values without a backslash are their own unescaped form and are read
    // straight from the text; only the others go through one reused buffer.
    std::string unescaped;
    for (uint64_t i = 0; i < count; ++i) {
        const ParameterParser::Param& p = params[i];
        const char* name = text + p.m_nameOffset;
        const size_t length = p.m_nameLength;
        uint64_t index = VariablesPrototype::kNotFound;
        if (i < order.keys.size() && order.keys[i].length == length && sameShortBytes(order.keys[i].name, name, length)) {
            index = order.keys[i].index;
        } else {
            index = lookUpKey(*m_Prototype, order, i, std::string_view(name, length));
        }
        if (index == VariablesPrototype::kNotFound) continue;
        // As getRawValueByIndex leaves it.
        parser.clearErrorCode();
        std::string_view value;
        if (p.m_valueLength != 0) value = std::string_view(text + p.valueOffset(), p.m_valueLength);
        if (holdsBackslash(value)) {
            unescapeCommandTextInto(value, unescaped);
            value = unescaped;
        }
        // The name index gives only registered numbers of this table's own
        // prototype, so the slot is written without setVariableAsString's
        // checks.
        VariableValue& slot = m_Values[static_cast<size_t>(index)];
        slot.isSet = true;
        uint32_t r = storeText(slot, value, m_Memory);
        if (r != 0) return r;
    }
    return 0;
}

uint32_t Variables::setFromCommandText(std::string_view text) {
    bool ok = false;
    ParameterParser parser(text, ok);
    if (!ok) return ERROR_invalid_parameter;
    return setFromParameters(parser);
}
