/*
 * Holds event and action records in memory and converts them from and to the profile text in the
 * settings database. Pairs enter through add, which files them by event type and makes sure of an
 * identifier, and leave through remove, which also deletes them; clear and the destructor go
 * through remove too. loadProfile appends to what is already held, so a set used for several
 * profiles is cleared between them. saveProfile replaces the whole stored text with the current
 * pairs.
 */
#include "hotkeys/hotkeyset.h"

#include <QUuid>

#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingsdatabasehelper.h"

const QString HotkeySet::kTable = QStringLiteral("Hotkeys");

QString HotkeySet::profileKey(const QString& name) { return QStringLiteral("Hotkeys/") + name; }

// There are always two groups; add uses the event type as the index into them.
HotkeySet::HotkeySet() { m_groups = {Group(), Group()}; }

HotkeySet::~HotkeySet() { clear(); }

void HotkeySet::clear() {
    // Walks a copy, because remove takes entries out of m_groups during the loop.
    for (const Group& group : QList<Group>(m_groups)) {
        for (const Pair& p : group) remove(p.first, p.second);
    }
    m_groups = {Group(), Group()};
}

void HotkeySet::ensureEventIdentifier(Event* event) {
    const QVariant id = event->getValue(QStringLiteral("EventIdentifier"));
    if (!id.isValid() || id.toString().isEmpty()) {
        event->setValue(QStringLiteral("EventIdentifier"), QUuid::createUuid().toString(QUuid::WithBraces));
    }
}

void HotkeySet::add(Event* event, Action* action) {
    if (!event || !action) return;
    if (event->getType() == 0 && action->getType() == 0) {
        remove(event, action);
        return;
    }
    const int type = event->getType();
    if (type < 0 || type >= m_groups.size()) {
        // Only the two event types have a group; anything else is refused
        // rather than filed somewhere it would fire unexpectedly.
        delete event;
        delete action;
        return;
    }
    ensureEventIdentifier(event);
    m_groups[type].append(Pair(event, action));
}

void HotkeySet::remove(Event* event, Action* action) {
    bool found = false;
    for (Group& group : m_groups) {
        // Backwards, so that removeAt does not shift entries still to be visited. Every occurrence
        // is taken out before the records are deleted once below.
        for (qsizetype i = group.size() - 1; i >= 0; --i) {
            if (group.at(i).first == event && group.at(i).second == action) {
                group.removeAt(i);
                found = true;
            }
        }
    }
    // A pair the set does not hold is left alone and stays with the caller; loadProfile relies on
    // this.
    if (found) {
        delete event;
        delete action;
    }
}

bool HotkeySet::containsAction(const Action* action) const {
    for (const Group& group : m_groups) {
        for (const Pair& p : group) {
            if (p.second == action) return true;
        }
    }
    return false;
}

Event* HotkeySet::findEventForAction(const HotkeySet* set, const Action* action) {
    if (!set || !action) return nullptr;
    for (const Group& group : set->m_groups) {
        for (const Pair& p : group) {
            if (p.second == action) return p.first;
        }
    }
    return nullptr;
}

// The list is a copy but the records still belong to the set: the pointers end with clear, remove
// or the set itself.
QList<HotkeySet::Pair> HotkeySet::allPairs() const {
    QList<Pair> out;
    for (const Group& group : m_groups) out += group;
    return out;
}

void HotkeySet::loadProfile(const QString& name) {
    const QVariant stored = SettingsDatabase::instance()->getValue(kTable, profileKey(name), QVariant());
    if (!stored.isValid() || stored.isNull()) return;
    const QList<SettingsMap*> blocks = mapToSetting(stored);
    const QString eventPrefix = QStringLiteral("Event_");
    const QString actionPrefix = QStringLiteral("Action_");
    for (const SettingsMap* block : blocks) {
        if (!block || block->isEmpty()) continue;
        // A missing or non-numeric type reads as 0.
        auto* event = new Event(block->value(QStringLiteral("Event_Type")).toString().toInt());
        auto* action = new Action(block->value(QStringLiteral("Action_Type")).toString().toInt());
        for (auto it = block->cbegin(); it != block->cend(); ++it) {
            const QString value = it.value().toString();
            if (it.key().startsWith(eventPrefix)) {
                // "Event_EventIdentifier" becomes "EventIdentifier". The type line passes here as
                // well and leaves a "Type" parameter, which convertOldHotkeys reads for actions
                // and saveProfile skips.
                event->setValue(QString(it.key()).remove(eventPrefix), value);
            } else if (it.key().startsWith(actionPrefix)) {
                action->setValue(QString(it.key()).remove(actionPrefix), value);
            }
        }
        ensureEventIdentifier(event);
        // Must be read before add, which deletes both records when the event type has no group.
        // With both types 0 add keeps nothing, so the records are still ours to delete.
        const bool bothNone = event->getType() == 0 && action->getType() == 0;
        add(event, action);
        if (bothNone) {
            delete event;
            delete action;
        }
    }
    deleteMapList(blocks);
}

namespace {

// Values as stored: numbers in decimal, booleans "true"/"false".
QString storedText(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool) return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

// The stored text has one parameter per line, so a line feed inside a value would start a false
// line; "a\nb" is stored as "ab".
QString withoutLineFeeds(QString text) {
    text.remove(QLatin1Char('\n'));
    return text;
}

}  // namespace

void HotkeySet::saveProfile(const QString& name) {
    SettingsDatabase* db = SettingsDatabase::instance();
    db->beginTransaction();
    db->remove(kTable, profileKey(name));
    QStringList lines;
    // A copy again, since pairs with both types 0 are removed from the set during the loop.
    for (const Group& group : QList<Group>(m_groups)) {
        for (const Pair& p : group) {
            Event* event = p.first;
            Action* action = p.second;
            if (event->getType() == 0 && action->getType() == 0) {
                remove(event, action);
                continue;
            }
            ensureEventIdentifier(event);
            // Event type 1 with action type 48 gives "Event_Type=1", the other event parameters,
            // "Action_Type=48", the other action parameters and the closing "ZZZ=" line.
            lines.append(QStringLiteral("Event_Type=%1").arg(event->getType()));
            for (const QString& param : event->getParameterNames()) {
                const QVariant v = event->getValue(param);
                // The type has its own line already; writing the "Type" parameter too would repeat
                // the key, possibly with an older value.
                if (!v.isValid() || param == QLatin1String("Type")) continue;
                lines.append(withoutLineFeeds(QStringLiteral("Event_") + param + QLatin1Char('=') + storedText(v)));
            }
            lines.append(QStringLiteral("Action_Type=%1").arg(action->getType()));
            for (const QString& param : action->getParameterNames()) {
                const QVariant v = action->getValue(param);
                if (!v.isValid() || param == QLatin1String("Type")) continue;
                lines.append(withoutLineFeeds(QStringLiteral("Action_") + param + QLatin1Char('=') + storedText(v)));
            }
            lines.append(QStringLiteral("ZZZ=") + QLatin1String(kSettingsEndMarker));
        }
    }
    // A set without pairs stores an empty text, so the profile itself stays in the table.
    db->setValue(kTable, profileKey(name), lines.join(QLatin1Char('\n')));
    db->commitTransaction();
}
