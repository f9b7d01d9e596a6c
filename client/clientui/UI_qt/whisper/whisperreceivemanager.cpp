/*
 * Every entry point ends in the same per-server tables, keyed by connection handle and then client
 * id. A reported whisper enters at onWhisperReceived, which allows it in the library or records it
 * as blocked. If the sender's identity has to be requested first, the answer repeats that decision
 * through onClientUIDfromClientID. The start and end of a heard whisper arrive at
 * onClientWhispering, which updates history, sound, mute and volume. Both paths stamp the client,
 * and a timer forgets clients whose stamp has run out and that are no longer in the server's tree.
 */
#include "whisperreceivemanager.h"

#include <QElapsedTimer>
#include <QTimerEvent>

#include <vmxclient/vmxclient.h>

#include "foundation/clienthelpers.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/uilog.h"
#include "serverview/seams/serverviewseams.h"
#include "serverview/serverview.h"
#include "tree/treeitem.h"
#include "tree/treemodel.h"

// Broken invariants name this file as the program's layout places it,
// whatever folder the source sits in here.
namespace {
constexpr char kAssertionSource[] = "client/clientui/UI_qt/tools/whisperreceivemanager";
}  // namespace

namespace {

// The UTF-8 buffer is a temporary that lasts until the end of the statement, so the pointer stays
// valid for the whole call.
void logLine(const QString& text, int level) {
    vmxclient_logMessage(text.toUtf8().constData(), static_cast<LogLevel>(level), "", 0);
}

SvIdentities& identities() {
    ServerViewSeams& seams = ServerViewSeams::current();
    seams.fillStandIns();
    return *seams.identities;
}

// When a whisper ends, this answer to the volume reset is not logged as a failure.
constexpr unsigned int kErrorInvalidClientID = 0x0200;

}  // namespace

// Null before createInstance and again after the manager is destroyed, so callers of instance()
// must check it.
WhisperReceiveManager* WhisperReceiveManager::m_instance = nullptr;

void WhisperReceiveManager::createInstance(QObject* parent, ViewLookup lookup) {
    if (m_instance) {
        // The line is named by the place the layout gives it, as its file is.
        uilog::assertionAt(QStringLiteral("!m_instance"), kAssertionSource, 35);
        // Left beside the new one, the old one's timer went on expiring its
        // own stamps and took clients off the library's allowed list that
        // the new one had put there.
        delete m_instance;
        m_instance = nullptr;
    }
    m_instance = new WhisperReceiveManager(parent, std::move(lookup));
}

void WhisperReceiveManager::destroyInstance() {
    delete m_instance;
    m_instance = nullptr;
}

// The settings are read before the first tick can run. The history starts as a plain
// WhisperHistorySink until setHistorySink replaces it.
WhisperReceiveManager::WhisperReceiveManager(QObject* parent, ViewLookup lookup)
    : QObject(parent), m_lookup(std::move(lookup)) {
    loadSettings();
    m_timer.start(kExpiryTickMs, this);
}

// A QObject parent can delete the manager without destroyInstance, so the static pointer is
// cleared here too, and only if it still names this object.
WhisperReceiveManager::~WhisperReceiveManager() {
    if (m_history) m_history->destroyAll();
    m_timer.stop();
    if (m_instance == this) m_instance = nullptr;
}

// Milliseconds since the first call in this process unless a clock was injected, so the values
// mean something only when compared with each other.
qint64 WhisperReceiveManager::now() const {
    if (m_clock) return m_clock();
    static QElapsedTimer started;
    if (!started.isValid()) started.start();
    return started.elapsed();
}

void WhisperReceiveManager::loadSettings() {
    SettingsDatabase* db = SettingsDatabase::instance();
    if (!db) return;
    const QString group = getSettingsGroup();
    bool ok = false;
    // A stored value that is not a number leaves ok false and gives mode 0, ContactsElseAllow. A
    // number outside 0 to 2 is kept and refused later by isWhisperAllowedByMode.
    const int mode = db->getValue(group, QStringLiteral("AllowWhisperMode"), 0).toInt(&ok);
    m_allowWhisperMode = ok ? mode : 0;
    m_playNotifySound = db->getValue(group, QStringLiteral("PlayNotifySound"), true).toBool();
    m_autoShowHistory = db->getValue(group, QStringLiteral("AutoShowHistory"), true).toBool();
    const int delay = db->getValue(group, QStringLiteral("RemoveHistoryClientDelay"), 5).toInt(&ok);
    // A delay is at least 1: a stored 0 or -3 becomes 1, while text that is not a number becomes
    // 5.
    m_removeHistoryClientDelay = ok ? qMax(1, delay) : 5;
}

// Writes the fields as they stand. The minimum delay is applied only on loading, so a 0 is stored
// as 0 and read back as 1.
void WhisperReceiveManager::saveSettings() {
    SettingsDatabase* db = SettingsDatabase::instance();
    if (!db) return;
    const QString group = getSettingsGroup();
    db->setValue(group, QStringLiteral("AllowWhisperMode"), m_allowWhisperMode);
    db->setValue(group, QStringLiteral("PlayNotifySound"), m_playNotifySound);
    db->setValue(group, QStringLiteral("AutoShowHistory"), m_autoShowHistory);
    db->setValue(group, QStringLiteral("RemoveHistoryClientDelay"), m_removeHistoryClientDelay);
}

// Changes the running mode only; saveSettings stores it. The signal goes out after the table is
// cleared, so a slot that asks isOnAllowedList already gets false.
void WhisperReceiveManager::setAllowWhisperMode(int mode) {
    if (mode == m_allowWhisperMode) return;
    const int old = m_allowWhisperMode;
    m_allowWhisperMode = mode;
    // Everyone is decided again, by the new mode, at the next whisper.
    for (auto h = m_allowedClients.cbegin(); h != m_allowedClients.cend(); ++h) {
        for (auto c = h.value().cbegin(); c != h.value().cend(); ++c) {
            if (const unsigned int error = vmxclient_removeFromAllowedWhispersFrom(h.key(), c.key()); error != ERROR_ok)
                logLine(QStringLiteral("Error removeing from allowed whisper list: %1").arg(error), LogLevel_ERROR);
        }
    }
    m_allowedClients.clear();
    emit allowWhisperModeChanged(mode, old);
}

// Tries the server's tree, then the remembered identity, then a request to the server. uid and
// nickname are filled only by the first two, and pending becomes true only when a request really
// went out.
SvIdentities::WhisperContact WhisperReceiveManager::lookupWhisperer(uint64 h, anyID clientID, QString* uid,
                                                                    QString* nickname, bool* pending) {
    *pending = false;
    ServerView* view = m_lookup ? m_lookup(h) : nullptr;
    if (!view) return {};
    if (TreeItem* item = view->treeModel() ? view->treeModel()->getClientItem(clientID) : nullptr) {
        *uid = item->getUniqueIdentifier();
        *nickname = item->getName();
        // Remembered so that later whispers can still be matched to a contact once the client is
        // out of view.
        m_clientInfo[h][clientID] = qMakePair(*uid, *nickname);
        return identities().whisperContact(*uid);
    }
    const QPair<QString, QString> known = m_clientInfo.value(h).value(clientID);
    if (!known.first.isEmpty()) {
        *uid = known.first;
        *nickname = known.second;
        return identities().whisperContact(*uid);
    }
    // The answer comes back through onClientUIDfromClientID, which runs the decision again.
    if (vmxclient_requestClientUIDfromClientID(h, clientID, nullptr) != ERROR_ok)
        logLine(QStringLiteral("Error looking up clientUID  in receive whisper"), LogLevel_ERROR);
    else
        *pending = true;
    return {};
}

bool WhisperReceiveManager::isWhisperAllowedByMode(uint64 h, anyID clientID, QString* uid, QString* nickname,
                                                   bool* pending) {
    // Looked up even for DenyEveryone, because the caller needs the uid and nickname for the
    // blocked entry.
    const SvIdentities::WhisperContact contact = lookupWhisperer(h, clientID, uid, nickname, pending);
    switch (m_allowWhisperMode) {
    case ContactsElseAllow:
        // A sender without a contact is allowed unless its identity is still on the way. With
        // pending true this gives false, and the caller then neither allows nor records the
        // whisper until the answer arrives.
        return contact.found ? contact.whisperAllow : !*pending;
    case ContactsElseDeny:
        return contact.found && contact.whisperAllow;
    case DenyEveryone:
        return false;
    default:
        logLine(QStringLiteral("Invalid whisper allow mode: %1").arg(m_allowWhisperMode), LogLevel_ERROR);
        return false;
    }
}

// Stores the time of expiry, not of the whisper: at 5000 ms the stamp is 5000 + 10800000 =
// 10805000.
void WhisperReceiveManager::stamp(uint64 h, anyID clientID) { m_whisperStamps[h][clientID] = now() + kStampLifetimeMs; }

void WhisperReceiveManager::onWhisperReceived(uint64 h, anyID clientID) {
    QString uid, nickname;
    bool pending = false;
    if (isWhisperAllowedByMode(h, clientID, &uid, &nickname, &pending)) {
        // The library reports only whispers of clients that are not on its
        // list, so it is asked again also for a client id recorded here: it
        // forgets a client that leaves, and the server hands the id to the
        // next client (the same user reconnecting, or someone else), who
        // would otherwise never be heard.
        if (const unsigned int error = vmxclient_allowWhispersFrom(h, clientID); error != ERROR_ok)
            logLine(QStringLiteral("Error adding to allowed whisper list: %1").arg(error), LogLevel_ERROR);
        else
            m_allowedClients[h].insert(clientID, uid);
    } else if (!pending) {
        // Status -1 marks a whisper that was refused; onClientWhispering passes on the status it
        // was given, with 1 for a start and 0 for an end.
        m_history->updateWhisperStatus(h, m_autoShowHistory, clientID, -1, uid, nickname);
        if (!m_history->isVisible(h)) emit whisperReceived(h);
    }
    // Stamped whatever the decision was, since expireStamps finds clients to forget only through
    // their stamps.
    stamp(h, clientID);
}

void WhisperReceiveManager::onClientUIDfromClientID(uint64 h, anyID clientID, const QString& uid,
                                                    const QString& nickname) {
    // Stored first, so the repeated lookup finds the uid without sending another request when the
    // client is not in the tree.
    m_clientInfo[h][clientID] = qMakePair(uid, nickname);
    onWhisperReceived(h, clientID);
}

// A null item means the client is not in view, so its remembered identity is used. A status other
// than 0 or 1 only updates the history and the stamp.
void WhisperReceiveManager::onClientWhispering(uint64 h, anyID clientID, int status, TreeItem* item) {
    QString uid, nickname;
    if (item) {
        uid = item->getUniqueIdentifier();
        nickname = item->getName();
        m_clientInfo[h][clientID] = qMakePair(uid, nickname);
        ServerViewSeams& seams = ServerViewSeams::current();
        seams.fillStandIns();
        seams.notifications->applyClientPosition(h, clientID);
    } else {
        const QPair<QString, QString> known = m_clientInfo.value(h).value(clientID);
        uid = known.first;
        nickname = known.second;
    }
    // Only the start of a whisper may open the history by itself; its end just updates the entry.
    m_history->updateWhisperStatus(h, m_autoShowHistory && status == 1, clientID, status, uid, nickname);
    stamp(h, clientID);
    const SvIdentities::WhisperContact contact = identities().whisperContact(uid);
    ServerView* view = m_lookup ? m_lookup(h) : nullptr;
    if (status == 1) {
        if (!m_history->isVisible(h)) emit whisperReceived(h);
        if (m_playNotifySound) {
            ServerViewSeams& seams = ServerViewSeams::current();
            seams.fillStandIns();
            // Without a view there is no sound pack to play from, so that case is logged like a
            // failed playback.
            if (!view || !seams.notifications->playNotification(h, view->getSoundPackName(), kWhisperNotify))
                logLine(QStringLiteral("Error playing whisper notify sound"), LogLevel_INFO);
        }
        if (contact.found) {
            if (contact.automute) muteClient(h, clientID);
            // As the contact list applies it: within the contact limits,
            // with the tab's own gain at most at the ceiling, and a modifier
            // lowered for that stored back into the contact.
            if (contact.haveVolumeModifier && view)
                applyContactVolume(h, clientID, identities().contactEntry(uid), view->getVolumeModifier(), true);
        }
        m_whisperingClients[h].insert(clientID);
        m_lastWhisperer[h] = uid;
    } else if (status == 0) {
        // The server's entry goes with its last whispering client, so no empty sets pile up.
        if (auto it = m_whisperingClients.find(h); it != m_whisperingClients.end()) {
            it.value().remove(clientID);
            if (it.value().isEmpty()) m_whisperingClients.erase(it);
        }
        // Automute and a volume modifier kept in the contact stay in force after the whisper; a
        // contact without them is unmuted or set back to 0.
        if (contact.found) {
            if (!contact.automute) unmuteClient(h, clientID);
            if (!contact.haveVolumeModifier) {
                logLine(QStringLiteral("Resetting client volume modifier to 0"), LogLevel_INFO);
                const unsigned int error = vmxclient_setClientVolumeModifier(h, clientID, 0.0f);
                if (error != ERROR_ok && error != kErrorInvalidClientID)
                    logLine(QStringLiteral("Error resetting client volume modifier"), LogLevel_WARNING);
            }
        }
    }
}

// Extends an existing stamp but never creates one, so a client that has not whispered is not
// remembered.
void WhisperReceiveManager::refreshWhisperStamp(uint64 h, anyID clientID) {
    if (m_whisperStamps.value(h).contains(clientID)) stamp(h, clientID);
}

// value() gives an empty set for an unknown server and, unlike operator[], adds no entry to the
// table.
bool WhisperReceiveManager::isClientWhispering(uint64 h, anyID clientID) const {
    return m_whisperingClients.value(h).contains(clientID);
}

// Answers from this manager's own record; the library is not asked.
bool WhisperReceiveManager::isOnAllowedList(uint64 h, anyID clientID) const {
    return m_allowedClients.value(h).contains(clientID);
}

void WhisperReceiveManager::removeFromAllowedList(uint64 h, anyID clientID) {
    auto it = m_allowedClients.find(h);
    if (it == m_allowedClients.end()) return;
    if (it.value().contains(clientID)) {
        // If the library refuses, the entry stays, so the record still shows the client as allowed
        // and a later call tries again.
        if (const unsigned int error = vmxclient_removeFromAllowedWhispersFrom(h, clientID); error != ERROR_ok)
            logLine(QStringLiteral("Error removeing from allowed whisper list: %1").arg(error), LogLevel_ERROR);
        else
            it.value().remove(clientID);
    }
    if (it.value().isEmpty()) m_allowedClients.erase(it);
}

// One uid can be listed on several servers and under several client ids. The matches are collected
// first because removeFromAllowedList changes the tables this loop walks.
void WhisperReceiveManager::removeUidFromAllowedLists(const QString& uid) {
    QList<QPair<uint64, anyID>> matches;
    for (auto h = m_allowedClients.cbegin(); h != m_allowedClients.cend(); ++h)
        for (auto c = h.value().cbegin(); c != h.value().cend(); ++c)
            if (c.value() == uid) matches.append({h.key(), c.key()});
    for (const auto& [h, clientID] : matches) removeFromAllowedList(h, clientID);
    for (auto it = m_allowedClients.begin(); it != m_allowedClients.end();)
        it = it.value().isEmpty() ? m_allowedClients.erase(it) : std::next(it);
}

void WhisperReceiveManager::onContactChanged(const QStringList& uniqueIDs, int property) {
    constexpr int kWhisperAllowProperty = 9;
    if (property == kWhisperAllowProperty) {
        // Only a permission taken away needs work: an allowed contact's
        // next whisper is decided anew anyway.
        bool stillAllowed = false;
        for (const QString& uid : uniqueIDs) stillAllowed |= identities().whisperContact(uid).whisperAllow;
        if (stillAllowed) return;
    } else if (property != -1) {
        return;
    }
    // A client taken off the list is reported again at its next whisper and decided by the
    // contacts as they are then.
    for (const QString& uid : uniqueIDs) removeUidFromAllowedLists(uid);
}

void WhisperReceiveManager::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timer.timerId()) expireStamps();
    QObject::timerEvent(event);
}

void WhisperReceiveManager::expireStamps() {
    if (m_whisperStamps.isEmpty()) return;
    const qint64 t = now();
    for (auto h = m_whisperStamps.begin(); h != m_whisperStamps.end();) {
        const uint64 handler = h.key();
        ServerView* view = m_lookup ? m_lookup(handler) : nullptr;
        TreeModel* tree = view ? view->treeModel() : nullptr;
        for (auto c = h.value().begin(); c != h.value().end();) {
            // A client still in the tree is kept however old its stamp is. A stamp of 10805000
            // survives a tick at exactly that time and runs out at the first later one.
            if (c.value() >= t || (tree && tree->getClientItem(c.key()))) {
                ++c;
                continue;
            }
            // Changes only m_allowedClients, so the iterators over m_whisperStamps stay valid.
            removeFromAllowedList(handler, c.key());
            if (auto info = m_clientInfo.find(handler); info != m_clientInfo.end()) {
                info.value().remove(c.key());
                if (info.value().isEmpty()) m_clientInfo.erase(info);
            }
            m_lastWhisperer.remove(handler);
            c = h.value().erase(c);
        }
        h = h.value().isEmpty() ? m_whisperStamps.erase(h) : std::next(h);
    }
}

// Forgets the local records only: no library calls are made, and the whisper history is left as it
// is.
void WhisperReceiveManager::onServerViewDisconnected(uint64 h) {
    m_allowedClients.remove(h);
    m_whisperStamps.remove(h);
    m_clientInfo.remove(h);
    m_whisperingClients.remove(h);
    m_lastWhisperer.remove(h);
}
