/*
 * Turns key names into bit numbers through a shared index, so that testing a combination against
 * the keys down costs a few word operations instead of string comparisons. Hotkey combinations are
 * built first and extend the index; the set of keys down is built against the finished index and
 * filled when isSubsetOf first needs it. Combinations built early can have fewer chunks than later
 * ones, because the index was still growing.
 */
#include "hotkeys/keybinding.h"

#include "foundation/uilog.h"
#include "hotkeys/event.h"

namespace {

// This is 32, and setBit relies on it with its shift by 5 and its mask of 31.
constexpr int kBitsPerChunk = static_cast<int>(sizeof(std::int32_t)) * 8;

// These checks guard the bit set's own arithmetic: every bit number comes
// from the one key index, densely and in order, so no key, setting or
// stored profile reaches them; a failed one is a broken invariant.
void brokenInvariant(const char* expression, const std::source_location& where = std::source_location::current()) {
    // The default argument is evaluated where the function is called, so the log names the failed
    // check and not this helper.
    uilog::criticalAssertionAt(QLatin1String(expression), where.file_name(), static_cast<unsigned>(where.line()));
}

}  // namespace

// Sizes the field to the index as it stands before any key is added. New keys then take the next
// free bit: with 32 keys indexed there is one chunk, and the next key gets bit 32, for which
// setBit appends a second chunk.
KeyBinding::KeyBinding(int number, const Event* event, Action* action, KeyIndex& keyIndex)
    : m_keyBindingNumber(number), m_mappedAction(action), m_keyIndex(&keyIndex) {
    resize(static_cast<int>(keyIndex.size()));
    if (!event) return;
    // Identifiers are numbered from 1 without gaps; the first missing number ends the list.
    for (int k = 1;; ++k) {
        const QVariant v = event->getValue(QStringLiteral("KeyIdentifier%1").arg(k));
        if (!v.isValid()) break;
        const QString text = v.toString();
        auto it = keyIndex.constFind(text);
        if (it != keyIndex.constEnd()) {
            setBit(it.value());
        } else {
            const int bit = static_cast<int>(keyIndex.size());
            keyIndex.insert(text, bit);
            setBit(bit);
        }
    }
}

// Only the pointers are kept, so the list and the index have to outlive the binding.
KeyBinding::KeyBinding(const QStringList* keysDown, const KeyIndex* keyIndex)
    : m_lazyInitialisation(true), m_keyList(keysDown), m_keyIndex(keyIndex) {}

Action* KeyBinding::getAction() const {
    if (!m_mappedAction) brokenInvariant("m_mappedAction != 0");
    return m_mappedAction;
}

int KeyBinding::getKeyBindingNumber() const {
    if (m_keyBindingNumber == -1) brokenInvariant("m_keyBindingNumber != -1");
    return m_keyBindingNumber;
}

// Rounds up to whole chunks, 33 bits giving (33 + 31) / 32 = 2, and clears every bit, including
// those set earlier.
void KeyBinding::resize(int nrOfBits) {
    if (nrOfBits < 0) nrOfBits = 0;
    m_bitFieldChunks.resize((nrOfBits + kBitsPerChunk - 1) / kBitsPerChunk);
    const int size = chunkCount();
    if (!(size * kBitsPerChunk >= nrOfBits)) {
        brokenInvariant("static_cast<int>(m_bitFieldChunks.size()) * static_cast<int>(sizeof(int)) * 8 >= nrOfBits");
    }
    if (!((size - 1) * kBitsPerChunk < nrOfBits) && size > 0) {
        brokenInvariant("(static_cast<int>(m_bitFieldChunks.size()) - 1) * static_cast<int>(sizeof(int)) * 8 < nrOfBits");
    }
    m_bitFieldChunks.fill(0);
}

void KeyBinding::setBit(int bit) {
    if (bit < 0) return;
    // Bit 70, for example, lands in chunk 2 at position 6.
    const int intSelector = bit >> 5;
    const int bitSelector = bit & 31;
    if (intSelector > chunkCount()) {
        brokenInvariant("m_bitFieldChunks.size() + 1 > intSelector");
        // Grow to hold the bit rather than write past the end.
        m_bitFieldChunks.resize(intSelector + 1, 0);
    }
    if (intSelector == chunkCount()) {
        if (bitSelector != 0) brokenInvariant("bitSelector == 0");
        m_bitFieldChunks.append(0);
    }
    // The shift is done unsigned so that bit 31 is well defined.
    m_bitFieldChunks[intSelector] |= static_cast<std::int32_t>(1u << bitSelector);
}

// Keys missing from the index belong to no combination and are skipped. Sizing by the whole index
// makes this set at least as wide as any binding built with it.
void KeyBinding::lazyInitialise() {
    if (!m_lazyInitialisation) brokenInvariant("m_lazyInitialisation");
    resize(m_keyIndex ? static_cast<int>(m_keyIndex->size()) : 0);
    if (m_keyList && m_keyIndex) {
        for (const QString& key : *m_keyList) {
            auto it = m_keyIndex->constFind(key);
            if (it != m_keyIndex->constEnd()) setBit(it.value());
        }
    }
    m_lazyInitialisation = false;
}

// The argument isn't const because a lazy set is filled here on first use. A binding without
// chunks is a subset of anything.
bool KeyBinding::isSubsetOf(KeyBinding& possibleSuperSet) const {
    if (possibleSuperSet.m_lazyInitialisation) possibleSuperSet.lazyInitialise();
    const int mine = chunkCount();
    const int theirs = possibleSuperSet.chunkCount();
    if (mine > theirs) brokenInvariant("m_bitFieldChunks.size() <= possibleSuperSet.m_bitFieldChunks.size()");
    if (mine == 0) return true;
    for (int i = 0; i < mine; ++i) {
        const std::int32_t other = i < theirs ? possibleSuperSet.m_bitFieldChunks.at(i) : 0;
        // A combination 0101 matches keys down 1101, since the AND gives 0101 back, but not 1001,
        // where it gives 0001.
        if ((m_bitFieldChunks.at(i) & other) != m_bitFieldChunks.at(i)) return false;
    }
    return true;
}
