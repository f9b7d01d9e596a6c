#include "hotkeys/serverviewhotkeys.h"

#include "hotkeys/hotkeyprofilenames.h"

void ServerViewHotkeySet::loadProfile(const QString& name) {
    SvHotkeySet::loadProfile(name);
    m_set.loadProfile(name.isEmpty() ? HotkeyProfileNames::defaultProfile() : name);
}

void ServerViewHotkeySet::clear() {
    SvHotkeySet::clear();
    m_set.clear();
}

bool ServerViewHotkeySet::holdsAction(const void* action, unsigned long long serial) const {
    for (const HotkeySet::Pair& pair : m_set.allPairs())
        if (pair.second == action && pair.second->serial() == serial) return true;
    return false;
}

ServerViewHotkeys::ServerViewHotkeys(Sink sink) : m_sink(std::move(sink)) {}

SvHotkeySet* ServerViewHotkeys::makeHotkeySet() {
    return new ServerViewHotkeySet;
}

ServerViewHotkeys::Bindings ServerViewHotkeys::gather(const QList<const SvHotkeySet*>& sets) {
    Bindings pairs;
    for (const SvHotkeySet* set : sets) {
        if (const auto* own = dynamic_cast<const ServerViewHotkeySet*>(set)) pairs += own->set().allPairs();
    }
    return pairs;
}

void ServerViewHotkeys::setKeyBindings(const QList<const SvHotkeySet*>& sets) {
    if (m_sink) m_sink(gather(sets));
}
