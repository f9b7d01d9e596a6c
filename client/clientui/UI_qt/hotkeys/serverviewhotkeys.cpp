#include "hotkeys/serverviewhotkeys.h"

#include "hotkeys/hotkeyprofilenames.h"
#include "foundation/settings/settingsdatabase.h"

namespace {

QString storedText(const QString& profile) {
    return SettingsDatabase::instance()->getValue(QStringLiteral("Hotkeys"), HotkeySet::profileKey(profile)).toString();
}

}  // namespace

ServerViewHotkeySet::ServerViewHotkeySet() : m_set(std::make_unique<HotkeySet>()) {}

ServerViewHotkeySet::~ServerViewHotkeySet() = default;

void ServerViewHotkeySet::loadProfile(const QString& name) {
    SvHotkeySet::loadProfile(name);
    const QString profile = name.isEmpty() ? HotkeyProfileNames::defaultProfile() : name;
    const QString text = storedText(profile);
    const bool empty = m_set->allPairs().isEmpty();
    if (empty && m_cleared && m_clearedName == profile && m_clearedText == text) {
        m_set = std::move(m_cleared);
    } else {
        m_set->loadProfile(profile);
    }
    m_cleared.reset();
    // Only a set that holds exactly one profile's text is kept for reuse.
    m_loadedName = empty ? profile : QString();
    m_loadedText = empty ? text : QString();
}

void ServerViewHotkeySet::clear() {
    SvHotkeySet::clear();
    if (m_loadedName.isEmpty()) {
        m_set->clear();
        return;
    }
    m_cleared = std::exchange(m_set, std::make_unique<HotkeySet>());
    m_clearedName = std::exchange(m_loadedName, QString());
    m_clearedText = std::exchange(m_loadedText, QString());
}

bool ServerViewHotkeySet::holdsAction(const void* action, unsigned long long serial) const {
    for (const HotkeySet::Pair& pair : m_set->allPairs())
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

void ServerViewHotkeys::renameProfileInHotkeys(int actionType, const QString& oldName, const QString& newName) {
    HotkeySet::renameProfileInHotkeys(actionType, oldName, newName);
}
