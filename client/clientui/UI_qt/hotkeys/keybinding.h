#pragma once
// One key combination as a bit set over the manager's key index, with the
// number of its hotkey and the action it fires; or, built lazily from a key
// list, the set of keys that are down. A binding matches when its bits are
// a subset of the keys down (a word-wise AND).

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

class Event;
class Action;

class KeyBinding {
public:
    using KeyIndex = QHash<QString, int>;

    // A hotkey's combination; keys the index lacks are added to it.
    KeyBinding(int number, const Event* event, Action* action, KeyIndex& keyIndex);
    // The keys that are down; the index is only read. Bits are filled on
    // first use.
    KeyBinding(const QStringList* keysDown, const KeyIndex* keyIndex);

    Action* getAction() const;
    int getKeyBindingNumber() const;

    void resize(int nrOfBits);
    void setBit(int bit);
    void lazyInitialise();
    bool isSubsetOf(KeyBinding& possibleSuperSet) const;

    int chunkCount() const { return static_cast<int>(m_bitFieldChunks.size()); }
    std::int32_t chunk(int i) const { return m_bitFieldChunks.at(i); }

    // Identity is the binding number, whatever the bits.
    bool operator==(const KeyBinding& other) const { return m_keyBindingNumber == other.m_keyBindingNumber; }

private:
    int m_keyBindingNumber = -1;
    QList<std::int32_t> m_bitFieldChunks;
    Action* m_mappedAction = nullptr;
    bool m_lazyInitialisation = false;
    const QStringList* m_keyList = nullptr;
    const KeyIndex* m_keyIndex = nullptr;
};

inline size_t qHash(const KeyBinding& binding, size_t seed = 0) {
    return ::qHash(static_cast<unsigned int>(binding.getKeyBindingNumber()), seed);
}
