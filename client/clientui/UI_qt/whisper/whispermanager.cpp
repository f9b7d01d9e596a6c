/*
 * Keeps the user's whisper lists in memory, mirrors them to the settings table, and turns them on
 * and off per server connection. The constructor loads the rows, and both setWhisperLists and the
 * destructor write them back. Starting a list looks up its record and the connection's view, hands
 * both to that connection's ActiveWhispers, and notes the list under handler and server identifier
 * so that restartWhisperLists can repeat it after a reconnect. Replies take the same path as
 * unnamed temporary lists, which are neither stored nor noted. The manager owns the list records,
 * and ActiveWhispers is given plain pointers to them.
 */
#include "whispermanager.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <algorithm>
#include <map>
#include <tuple>

#include <vmxclient/vmxclient.h>

#include "activewhispers.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingsdatabasehelper.h"
#include "foundation/uilog.h"
#include "serverview/seams/serverviewseams.h"
#include "serverview/serverview.h"

// Broken invariants name this file as the program's layout places it,
// whatever folder the source sits in here.
namespace {
constexpr char kAssertionSource[] = "client/clientui/UI_qt/tools/whispermanager";
}  // namespace

namespace {

const QString kTable = QStringLiteral("WhisperLists");

void logLine(const QString& text, int level) {
    vmxclient_logMessage(text.toUtf8().constData(), static_cast<LogLevel>(level), "", 0);
}

// When set, it is called in place of the message box; an empty function brings the box back.
std::function<void()> g_oldListsNotice;

void showOldListsNotice() {
    if (g_oldListsNotice) {
        g_oldListsNotice();
        return;
    }
    // Blocks until the user closes the box. Loading runs inside the constructor, so m_instance is
    // still null during that time.
    QMessageBox::information(nullptr, WhisperManager::tr("Information"),
                             WhisperManager::tr("Old whisper lists cannot be loaded with this client,\n"
                                                "please setup your whisper lists again."),
                             QMessageBox::Ok);
}

// A line feed inside a value would split the row into other records.
QString line(const char* key, const QString& value) {
    QString text = value;
    // A name "A", line feed, "B" is written as "Name=AB"; the break is lost for good, not escaped.
    text.remove(QLatin1Char('\n'));
    return QLatin1String(key) + QLatin1Char('=') + text;
}

}  // namespace

WhisperManager* WhisperManager::m_instance = nullptr;

void WhisperManager::setOldListsNoticeForTesting(std::function<void()> notice) { g_oldListsNotice = std::move(notice); }

void WhisperManager::createInstance(QObject* parent, ViewLookup lookup) {
    if (m_instance) {
        uilog::assertionAt(QStringLiteral("!m_instance"), kAssertionSource, __LINE__);
        // The old one is a child of its parent and would go only with it:
        // its destructor would then write its own, older lists over the
        // table, and the edits made through the new one were lost.
        delete m_instance;
        m_instance = nullptr;
    }
    m_instance = new WhisperManager(parent, std::move(lookup));
}

// The destructor does the saving, so this call also writes the lists. Without an instance it does
// nothing.
void WhisperManager::destroyInstance() {
    delete m_instance;
    m_instance = nullptr;
}

WhisperManager::WhisperManager(QObject* parent, ViewLookup lookup) : QObject(parent), m_lookup(std::move(lookup)) {
    // Registers the type by name so that queued signal connections can carry it as an argument.
    qRegisterMetaType<ClientsList>("ClientsList");
    loadWhisperLists();
}

WhisperManager::~WhisperManager() {
    // Every connection's target is cleared before the lists go.
    const QList<ActiveWhispers*> active = m_activeWhispers.values();
    // Emptied before the objects are deleted, so a lookup made during their destruction gets null
    // and not a dangling pointer.
    m_activeWhispers.clear();
    qDeleteAll(active);
    // Has to come before the lists are deleted, or there would be nothing left to write.
    saveWhisperLists();
    deleteWhisperLists(m_whisperLists);
    // The parent may delete the manager without destroyInstance, and the static pointer must not
    // outlive it.
    if (m_instance == this) m_instance = nullptr;
}

qint64 WhisperManager::now() const {
    // A clock set by a test wins. Otherwise the count starts near 0 at the first call, so the
    // values mean something only as differences from one another.
    if (m_clock) return m_clock();
    static QElapsedTimer started;
    if (!started.isValid()) started.start();
    return started.elapsed();
}

// Gives an empty text both for an unknown identifier and for a reply list, which has no name.
QString WhisperManager::getWhisperListName(const QUuid& uuid) const {
    const WhisperList* list = m_whisperLists.value(uuid);
    return list ? list->name : QString();
}

// The copy keeps the identifiers but has its own list and entry records. The caller owns them and
// frees them with deleteWhisperLists. A null list in the map is not allowed, as each one is
// dereferenced.
WhisperLists WhisperManager::copyWhisperLists(const WhisperLists& lists) {
    WhisperLists copy;
    for (auto it = lists.cbegin(); it != lists.cend(); ++it) copy.insert(it.key(), new WhisperList(*it.value()));
    return copy;
}

// Copies of the hash share the same list pointers, so any plain copy still held elsewhere dangles
// after this call.
void WhisperManager::deleteWhisperLists(WhisperLists& lists) {
    for (WhisperList* list : std::as_const(lists)) {
        qDeleteAll(list->entries);
        delete list;
    }
    lists.clear();
}

void WhisperManager::setWhisperLists(const WhisperLists& lists) {
    // Copied before the old lists go: a caller passing whisperLists() itself would otherwise have
    // its records deleted before they are read. The caller keeps ownership of what it passed.
    WhisperLists copy = copyWhisperLists(lists);
    deleteWhisperLists(m_whisperLists);
    m_whisperLists = copy;
    saveWhisperLists();
}

// These texts are part of the stored format, and entryTypeFromString must know each of them;
// renaming one makes entries in existing rows unreadable.
QString WhisperManager::entryTypeToString(int type) {
    if (type == WhisperTarget::ClientEntry) return QStringLiteral("Client");
    if (type == WhisperTarget::ChannelEntry) return QStringLiteral("Channel");
    return {};
}

int WhisperManager::entryTypeFromString(const QString& text) {
    if (text == QLatin1String("Client")) return WhisperTarget::ClientEntry;
    if (text == QLatin1String("Channel")) return WhisperTarget::ChannelEntry;
    logLine(QStringLiteral("Invalid whisper entry type: ") + text, LogLevel_WARNING);
    // 0 is no entry type; loading skips such an entry and keeps the rest of the list.
    return 0;
}

// ---- storage

void WhisperManager::saveWhisperLists() {
    SettingsDatabase* db = SettingsDatabase::instance();
    if (!db) return;
    // Reply lists are filtered out here, so they never reach the table.
    QList<QPair<QUuid, const WhisperList*>> rows;
    for (auto it = m_whisperLists.cbegin(); it != m_whisperLists.cend(); ++it)
        if (!it.value()->temporary) rows.append({it.key(), it.value()});
    // The removal and all new rows form one transaction, so that a failure in between does not
    // leave the table with part of the lists.
    db->beginTransaction();
    db->remove(kTable, QString());
    for (const auto& [uuid, list] : rows) {
        QStringList lines{line("Name", list->name), line("Index", QString::number(list->index)),
                          line("Type", QString::number(list->type))};
        if (list->type == WhisperList::ClientsAndChannels) {
            int order = 0;
            for (const WhisperTarget* entry : list->entries) {
                // The position counts from 1 and is padded to at least three digits: "001", "012",
                // and "1000" for the thousandth. The hash of lists has no order of its own, but
                // the entries of one list do, and loading restores it from this number.
                lines << line("Type", entryTypeToString(entry->type)) << line("Name", entry->name)
                      << line("Uid", entry->uid)
                      << line("Order", QStringLiteral("%1").arg(++order, 3, 10, QLatin1Char('0')));
            }
        } else if (list->type == WhisperList::Group) {
            lines << line("GroupType", QString::number(list->groupType))
                  << line("GroupTargetMode", QString::number(list->groupTargetMode))
                  << line("TargetGroupID", QString::number(list->targetGroupId))
                  << line("TargetGroupName", list->targetGroupName) << line("TargetServerUid", list->targetServerUid)
                  << line("TargetServerName", list->targetServerName);
        }
        db->setAll(kTable, uuid.toString(), lines.join(QLatin1Char('\n')));
    }
    db->commitTransaction();
}

void WhisperManager::loadWhisperLists() {
    SettingsDatabase* db = SettingsDatabase::instance();
    if (!db) return;
    bool noticeShown = false;
    for (const QString& key : db->getKeys(kTable)) {
        const QUuid uuid(key);
        // A key that does not parse as an identifier gives a null one, and the row is passed over
        // without a notice.
        if (uuid.isNull()) continue;
        const QList<SettingsHash> records = recordListFromSetting(db->getValue(kTable, key, QVariant()));
        if (records.isEmpty()) continue;
        // The first record describes the list itself; for a list of clients and channels the
        // following ones are its entries.
        const SettingsHash& head = records.first();
        auto* list = new WhisperList(head.value(QStringLiteral("Name")).toString(),
                                     head.value(QStringLiteral("Type")).toString().toInt(),
                                     static_cast<int>(head.value(QStringLiteral("Index")).toString().toUInt()));
        // A missing or non-numeric "Type" converts to 0 and also ends up here. The rejected list
        // is not put into m_whisperLists, so later saves do not write it.
        if (list->type != WhisperList::ClientsAndChannels && list->type != WhisperList::Group) {
            logLine(QStringLiteral("Failed to load invalid whisper list type"), LogLevel_ERROR);
            delete list;
            // One notice per load, however many rows are rejected.
            if (!noticeShown) {
                noticeShown = true;
                showOldListsNotice();
            }
            continue;
        }
        if (list->type == WhisperList::Group) {
            list->groupType = head.value(QStringLiteral("GroupType")).toString().toInt();
            list->groupTargetMode = head.value(QStringLiteral("GroupTargetMode")).toString().toInt();
            list->targetGroupId = head.value(QStringLiteral("TargetGroupID")).toString().toULongLong();
            list->targetGroupName = head.value(QStringLiteral("TargetGroupName")).toString();
            list->targetServerUid = head.value(QStringLiteral("TargetServerUid")).toString();
            list->targetServerName = head.value(QStringLiteral("TargetServerName")).toString();
        } else {
            // By the number "Order" holds; of equal texts the later record
            // wins. Compared as text, "1000" came before "101": a list of a
            // thousand entries or more came back in another order after
            // every restart. Digits of any width compare as numbers (by
            // their length without leading zeros, then by their text); a
            // text that is not a number (or no "Order") comes first, by its
            // text. Below 1000, where every position has three digits, this
            // is the order the text gave.
            std::map<std::tuple<bool, qsizetype, QString, QString>, const SettingsHash*> ordered;
            for (qsizetype i = 1; i < records.size(); ++i) {
                const QString text = records.at(i).value(QStringLiteral("Order")).toString();
                const bool number = !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
                    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
                });
                // The loop stops before the last digit, so "000" becomes "0" and not an empty
                // text.
                qsizetype zeros = 0;
                while (number && zeros < text.size() - 1 && text.at(zeros) == QLatin1Char('0')) ++zeros;
                const QString digits = number ? text.mid(zeros) : QString();
                // "012" gives (true, 2, "12", "012") and "1000" gives (true, 4, "1000", "1000"),
                // so 12 comes first by length. "7" and "007" differ in the last field, so both are
                // kept, "007" first.
                ordered[std::make_tuple(number, digits.size(), digits, text)] = &records.at(i);
            }
            for (const auto& [key, record] : ordered) {
                const int type = entryTypeFromString(record->value(QStringLiteral("Type")).toString());
                if (type == 0) continue;
                list->entries.append(new WhisperTarget{type, record->value(QStringLiteral("Name")).toString(),
                                                       record->value(QStringLiteral("Uid")).toString()});
            }
        }
        // Two keys can spell the same identifier differently, for example with and without braces.
        // The later row wins, and the earlier list is freed because insert would drop its pointer.
        if (WhisperList* old = m_whisperLists.value(uuid)) {
            qDeleteAll(old->entries);
            delete old;
        }
        m_whisperLists.insert(uuid, list);
    }
}

// ---- activation

void WhisperManager::startWhisperList(uint64 scHandlerID, const QUuid& uuid) {
    WhisperList* list = m_whisperLists.value(uuid);
    if (!list) {
        logLine(QStringLiteral("Invalid whisperlist UID when starting whisper"), LogLevel_WARNING);
        return;
    }
    // The lookup may be an empty function, and calling that would throw.
    ServerView* view = m_lookup ? m_lookup(scHandlerID) : nullptr;
    if (!view) return;
    ActiveWhispers* active = m_activeWhispers.value(scHandlerID);
    // Created on the first start for a connection and reused for further lists until the
    // connection is lost.
    if (!active) {
        active = new ActiveWhispers(view, this);
        connect(view, &ServerView::connectionLost, this, &WhisperManager::onServerViewDisconnected);
        m_activeWhispers.insert(scHandlerID, active);
    }
    active->startWhisperList(uuid, list);
    // Forgetting the last announcement lets the first target error after a start be heard at once.
    m_whisperErrorTimes.remove(scHandlerID);
    // A reply is bound to the one whisperer of this connection: after a
    // reconnect no key would stop it, so it is never restarted.
    if (!list->temporary) m_startedLists[qMakePair(scHandlerID, view->getServerUniqueIdentifier())].insert(uuid);
}

void WhisperManager::startWhisperReply(uint64 scHandlerID, const QString& clientUid) {
    // One reply per connection: a second call is ignored, even for another client, until
    // stopWhisper with a null identifier or a lost connection clears the assignment.
    if (!m_replyAssignments.value(scHandlerID).isNull()) {
        logLine(QStringLiteral("Whisper reply already active"), LogLevel_INFO);
        return;
    }
    auto* list = new WhisperList(QString(), WhisperList::ClientsAndChannels, 0);
    list->temporary = true;
    list->entries.append(new WhisperTarget{WhisperTarget::ClientEntry, QString(), clientUid});
    const QUuid uuid = QUuid::createUuid();
    m_replyAssignments.insert(scHandlerID, uuid);
    // Must be entered before the start, because startWhisperList finds the list by its identifier.
    m_whisperLists.insert(uuid, list);
    startWhisperList(scHandlerID, uuid);
}

// Removes the list from the handler's sets for every server identifier, or from all sets when
// everyConnection is true. Sets left empty are erased, and erase returns the next position, so the
// loop advances itself only otherwise.
void WhisperManager::dropStarted(uint64 scHandlerID, const QUuid& uuid, bool everyConnection) {
    for (auto it = m_startedLists.begin(); it != m_startedLists.end();) {
        if (everyConnection || it.key().first == scHandlerID) it.value().remove(uuid);
        if (it.value().isEmpty())
            it = m_startedLists.erase(it);
        else
            ++it;
    }
}

void WhisperManager::stopWhisper(uint64 scHandlerID, const QUuid& list) {
    QUuid uuid = list;
    if (uuid.isNull()) {
        if (!m_replyAssignments.contains(scHandlerID)) return;
        // Taking the assignment out is what allows the next reply to start.
        uuid = m_replyAssignments.take(scHandlerID);
        if (uuid.isNull()) return;
    }
    if (scHandlerID == 0) {
        for (ActiveWhispers* active : std::as_const(m_activeWhispers)) active->removeWhisperList(uuid);
        dropStarted(0, uuid, true);
        return;
    }
    // Restarts the quiet period if an error was already announced, so late errors for the stopped
    // list stay silent for another 5000 ms.
    if (m_whisperErrorTimes.contains(scHandlerID)) m_whisperErrorTimes[scHandlerID] = now();
    if (ActiveWhispers* active = m_activeWhispers.value(scHandlerID)) active->removeWhisperList(uuid);
    // With no live view the note of the started list stays, so it is still there for a restart
    // after reconnecting.
    if (!m_lookup || !m_lookup(scHandlerID)) return;
    dropStarted(scHandlerID, uuid, false);
}

bool WhisperManager::isWhispering(uint64 scHandlerID) const {
    const ActiveWhispers* active = m_activeWhispers.value(scHandlerID);
    return active && active->hasActiveLists();
}

void WhisperManager::restartWhisperLists(uint64 scHandlerID, const QString& serverUid) {
    // Works on a copy, since startWhisperList inserts into the same stored set while the loop
    // runs. A list deleted in the meantime is logged there and skipped.
    const QSet<QUuid> started = m_startedLists.value(qMakePair(scHandlerID, serverUid));
    for (const QUuid& uuid : started) {
        logLine(QStringLiteral("Restarting whisper list on receonnect: ") + uuid.toString(), LogLevel_INFO);
        startWhisperList(scHandlerID, uuid);
    }
}

void WhisperManager::onWhisperError(uint64 scHandlerID, unsigned int error) {
    if (error != ERROR_no_whisper_targets_found && error != ERROR_too_many_whisper_targets) return;
    const qint64 t = now();
    if (auto it = m_whisperErrorTimes.find(scHandlerID); it != m_whisperErrorTimes.end()) {
        // The time is not moved for a silent error, so a steady stream is still announced
        // regularly. After one at 1000, an error at 6000 is silent and one at 6001 is played.
        if (t - it.value() <= kWhisperErrorSpacingMs) return;
        it.value() = t;
    } else {
        m_whisperErrorTimes.insert(scHandlerID, t);
    }
    ServerView* view = m_lookup ? m_lookup(scHandlerID) : nullptr;
    if (!view) return;
    const int id = error == ERROR_no_whisper_targets_found ? ActiveWhispers::kWhisperTargetNotFound
                                                     : ActiveWhispers::kWhisperTargetTooMany;
    ServerViewSeams& seams = ServerViewSeams::current();
    seams.fillStandIns();
    seams.notifications->playNotification(scHandlerID, view->getSoundPackName(), id);
}

// The notes in m_startedLists are left alone, because restartWhisperLists needs them after the
// reconnect. Deleting null is harmless when no list was started here.
void WhisperManager::onServerViewDisconnected(uint64 scHandlerID) {
    delete m_activeWhispers.take(scHandlerID);
    m_replyAssignments.remove(scHandlerID);
}
