/*
 * Keeps the records of the active whisper lists and sends their union to the client library.
 * startWhisperList registers a list, resolveWhisperList fills its records and applyWhisperTarget
 * merges and sends them. Identities missing from the tree are asked from the server, and the last
 * answer for a list triggers the send instead. Tree and disconnect signals later edit the records
 * and send again. Removing the last list leads, at once or after the push-to-talk release delay,
 * to reactivateVoiceActivation, which restores the talk state and clears the target. A list's key
 * must be in the hash before it is resolved.
 */
#include "activewhispers.h"

#include <QSet>
#include <QTimerEvent>
#include <functional>
#include <vector>

#include <vmxclient/vmxclient.h>

#include "foundation/clienthelpers.h"
#include "foundation/uilog.h"
#include "serverview/clientidcallbacks.h"
#include "serverview/seams/serverviewseams.h"
#include "serverview/serverview.h"
#include "tree/treeitem.h"
#include "tree/treemodel.h"
#include "whispermanager.h"

// Broken invariants name this file as the program's layout places it,
// whatever folder the source sits in here.
namespace {
constexpr char kAssertionSource[] = "client/clientui/UI_qt/tools/whispermanager";
}  // namespace

namespace {

void logLine(const QString& text, int level) {
    vmxclient_logMessage(text.toUtf8().constData(), static_cast<LogLevel>(level), "", 0);
}

constexpr int kServerUniqueIdentifier = 0;  // virtualserver_unique_identifier
// Compared with ServerView::getTransmitMode(). With any other mode, reactivateVoiceActivation
// changes neither the VAD setting nor the input state.
constexpr int kVoiceActivation = 1;
constexpr int kPushToTalk = 2;

// The lists own their records through raw pointers, so a list is emptied here rather than with
// clear() alone. The key stays in the hash, which onTreeItemAdded needs to resolve the list again.
void deleteTargets(QList<ActiveWhisperTarget*>& targets) {
    qDeleteAll(targets);
    targets.clear();
}

// Removes the first record matching; true when one went.
bool removeFirst(QList<ActiveWhisperTarget*>& targets, const std::function<bool(const ActiveWhisperTarget*)>& match) {
    for (qsizetype i = 0; i < targets.size(); ++i) {
        // Leaves right after the removal, so the shifted indexes are never used again.
        if (match(targets.at(i))) {
            delete targets.takeAt(i);
            return true;
        }
    }
    return false;
}

// Depth first in tree order, so the first match of a path is the one the
// user sees first, the same in every run.
bool visitChannels(TreeItem* item, const std::function<bool(TreeItem*)>& visit) {
    for (TreeItem* child : item->children()) {
        // The server row sits between the root and the top-level channels.
        if (child->getType() == Client) continue;
        // A channel is visited before its subchannels, and a visitor returning true ends the whole
        // walk, because the result is passed up through the recursion. Visitors that return false
        // see the full tree.
        if (child->getType() == Channel && visit(child)) return true;
        if (visitChannels(child, visit)) return true;
    }
    return false;
}

void forEachChannel(TreeItem* root, const std::function<bool(TreeItem*)>& visit) {
    if (root) visitChannels(root, visit);
}

}  // namespace

// The view is held weakly and may go first, hence the null checks on it throughout. The manager is
// a plain pointer that is not owned here.
ActiveWhispers::ActiveWhispers(ServerView* view, WhisperManager* manager) : m_view(view), m_manager(manager) {
    connect(view, &ServerView::clientDisconnected, this, &ActiveWhispers::onClientDisconnected);
    if (TreeModel* tree = view->treeModel()) {
        connect(tree, &TreeModel::treeItemAdded, this, &ActiveWhispers::onTreeItemAdded);
        connect(tree, &TreeModel::treeItemDeleted, this, &ActiveWhispers::onTreeItemDeleted);
    }
}

ActiveWhispers::~ActiveWhispers() {
    // The records have to be deleted by hand; the lookup timers are children of this object and go
    // with it.
    for (auto it = m_activeWhisperLists.begin(); it != m_activeWhisperLists.end(); ++it) deleteTargets(it.value());
    m_activeWhisperLists.clear();
    clearWhisperTarget();
    m_reactivationTimer.stop();
}

// 0 stands for a view that is already gone.
uint64 ActiveWhispers::handlerID() const { return m_view ? m_view->getServerConnectionHandlerID() : 0; }

void ActiveWhispers::playNotification(int id) const {
    if (!m_view) return;
    ServerViewSeams& seams = ServerViewSeams::current();
    // Must run before the notifications seam is used through its pointer.
    seams.fillStandIns();
    seams.notifications->playNotification(handlerID(), m_view->getSoundPackName(), id);
}

void ActiveWhispers::startWhisperList(const QUuid& uuid, WhisperList* list) {
    if (!m_view || m_view->connectionStatus() != STATUS_CONNECTION_ESTABLISHED) return;
    // A list that is already active is left as it is; inserting it again would replace the record
    // pointers without deleting the records.
    if (m_activeWhisperLists.contains(uuid)) return;
    // A whisper started during the release delay of the previous one cancels the pending switch
    // back. Otherwise the timer would turn voice activation on and take the whispering mark off in
    // the middle of the new whisper.
    m_reactivationTimer.stop();
    // The empty entry comes first: resolveWhisperList expects the key, and late server answers are
    // stored only under a key that exists.
    m_activeWhisperLists.insert(uuid, {});
    resolveWhisperList(uuid, list);
    if (m_view && m_view->treeModel()) {
        // The own client may not be in the tree yet, in which case there is nothing to mark.
        if (TreeItem* own = m_view->treeModel()->getClientItem(m_view->getOwnClientID())) {
            own->setWhispering(true);
            m_view->treeModel()->refreshClient(own);
        }
    }
}

// Stops one list. Lookups still pending for it are not cancelled: their answers find no list, add
// no records and just count down.
void ActiveWhispers::removeWhisperList(const QUuid& uuid) {
    auto it = m_activeWhisperLists.find(uuid);
    if (it == m_activeWhisperLists.end()) return;
    deleteTargets(it.value());
    m_activeWhisperLists.erase(it);
    // Other lists still whisper, so the smaller union is sent and the talk state stays switched.
    // Quiet, because stopping a list should not announce a missing target.
    if (!m_activeWhisperLists.isEmpty()) {
        applyWhisperTarget(true);
        return;
    }
    // Precise: a coarse timer may fire up to 5% early and cut the end of
    // what was said to the whisper targets into the channel.
    if (ServerView::pushToTalkReleaseDelayed())
        m_reactivationTimer.start(ServerView::pushToTalkReleaseDelayMs(), Qt::PreciseTimer, this);
    else
        reactivateVoiceActivation();
}

void ActiveWhispers::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_reactivationTimer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    // A QBasicTimer repeats until stopped, and the switch back is due once.
    m_reactivationTimer.stop();
    reactivateVoiceActivation();
}

// Builds the target from the records of all active lists, sends it and updates the marks in the
// tree. With `quiet` the missing-target notification is held back; errors are still logged.
void ActiveWhispers::applyWhisperTarget(bool quiet) {
    if (!m_view) return;
    const uint64 handler = handlerID();
    const anyID own = m_view->getOwnClientID();
    // Insertion order, so the library gets the ids in the user's order.
    QList<anyID> clients;
    QList<uint64> channels;
    bool groupSet = false;
    for (auto it = m_activeWhisperLists.cbegin(); it != m_activeWhisperLists.cend(); ++it) {
        for (const ActiveWhisperTarget* t : it.value()) {
            // Ids named by several lists are sent once and the own client is left out. With own id
            // 7 and client records 5, 7, 5 the result is just 5.
            if (t->listType == WhisperList::ClientsAndChannels) {
                if (t->kind == 2 && t->id != own && !clients.contains(static_cast<anyID>(t->id)))
                    clients.append(static_cast<anyID>(t->id));
                else if (t->kind == 1 && !channels.contains(t->id))
                    channels.append(t->id);
            } else if (t->listType == WhisperList::Group) {
                const unsigned int error = vmxclient_setWhisperGroupTarget(
                    handler, static_cast<unsigned char>(t->groupType), static_cast<unsigned char>(t->groupTargetMode),
                    t->targetGroupId);
                // A refused group target ends the method before the marks, the voice activation or
                // the input state are touched.
                if (error != ERROR_ok) {
                    logLine(QStringLiteral("Error setting group whisper target: %1").arg(error), LogLevel_ERROR);
                    return;
                }
                groupSet = true;
            }
        }
    }
    // A group whisper list overrides the other lists of the connection.
    if (groupSet) {
        // A group record holds no client or channel ids, so there is no single item to mark and
        // marks from an earlier target are taken off.
        deactivateVoiceActivation();
        clearWhisperTargetMarks();
        return;
    }
    std::vector<anyID> clientArray(clients.begin(), clients.end());
    // No length is passed to the library; a trailing 0 ends each array. Clients 5 and 9 become 5,
    // 9, 0, and an empty union becomes a lone 0, not the null pointer that clearWhisperTarget
    // passes.
    clientArray.push_back(0);
    std::vector<uint64> channelArray(channels.begin(), channels.end());
    channelArray.push_back(0);
    const unsigned int error =
        vmxclient_requestClientSetWhisperList(handler, 0, channelArray.data(), clientArray.data(), nullptr);
    // Without an accepted request no mark may suggest that someone is being whispered to.
    if (error != ERROR_ok) {
        logLine(QStringLiteral("Error requesting whisper list: %1").arg(error), LogLevel_ERROR);
        clearWhisperTargetMarks();
        return;
    }
    if (TreeModel* tree = m_view->treeModel()) {
        const QSet<anyID> clientSet(clients.begin(), clients.end());
        const QSet<uint64> channelSet(channels.begin(), channels.end());
        // Sets the mark both ways, so items that dropped out of the union lose theirs without a
        // separate clearing pass.
        for (anyID id : tree->getClientIDs()) {
            if (TreeItem* item = tree->getClientItem(id)) {
                item->setOnWhisperList(clientSet.contains(id));
                tree->refreshClient(item);
            }
        }
        forEachChannel(tree->rootItem(), [&](TreeItem* item) {
            item->setOnWhisperList(channelSet.contains(item->getID()));
            tree->refreshChannel(item);
            return false;
        });
    }
    deactivateVoiceActivation();
    // An empty union is final only when no list waits for the server. While a lookup is pending
    // the notification is skipped; onInitClientIDs applies again after the last answer and can
    // play it then.
    if (!quiet && clients.isEmpty() && channels.isEmpty() && m_requestedInitActiveWhisperClientLookups.isEmpty())
        playNotification(kWhisperTargetNotFound);
}

// Null lists withdraw the target. If the request is refused, the marks stay, since the old target
// may still be in force.
void ActiveWhispers::clearWhisperTarget() {
    const unsigned int error = vmxclient_requestClientSetWhisperList(handlerID(), 0, nullptr, nullptr, nullptr);
    if (error != ERROR_ok) {
        logLine(QStringLiteral("Error requesting clear whisper list: %1").arg(error), LogLevel_ERROR);
        return;
    }
    clearWhisperTargetMarks();
}

void ActiveWhispers::clearWhisperTargetMarks() {
    TreeModel* tree = m_view ? m_view->treeModel() : nullptr;
    if (!tree) return;
    for (anyID id : tree->getClientIDs()) {
        // Refreshes just the items whose mark changes, unlike applyWhisperTarget, which refreshes
        // all of them.
        if (TreeItem* item = tree->getClientItem(id); item && item->isOnWhisperList()) {
            item->setOnWhisperList(false);
            tree->refreshClient(item);
        }
    }
    forEachChannel(tree->rootItem(), [&](TreeItem* item) {
        if (item->isOnWhisperList()) {
            item->setOnWhisperList(false);
            tree->refreshChannel(item);
        }
        return false;
    });
}

// Lets the voice through for as long as the whisper lasts: voice detection is switched off so that
// it cannot gate the input, and the input is opened in all modes, so push-to-talk users need not
// hold their talk key as well.
void ActiveWhispers::deactivateVoiceActivation() {
    if (!m_view) return;
    if (m_view->getTransmitMode() == kVoiceActivation &&
        vmxclient_setPreProcessorConfigValue(handlerID(), "vad", "false") != ERROR_ok)
        logLine(QStringLiteral("Failed to deactivate VAD when starting whisper"), LogLevel_ERROR);
    m_view->setInputDeactivated(false);
}

// Counterpart of deactivateVoiceActivation, run when the last list has ended. The own client loses
// its whispering mark first, then the input returns to what the transmit mode asks for, and the
// target is settled last.
void ActiveWhispers::reactivateVoiceActivation() {
    if (!m_view || m_view->getCaptureProfileName().isEmpty()) return;
    if (TreeModel* tree = m_view->treeModel()) {
        if (TreeItem* own = tree->getClientItem(m_view->getOwnClientID())) {
            own->setWhispering(false);
            tree->refreshClient(own);
        }
    }
    const int mode = m_view->getTransmitMode();
    if (mode == kVoiceActivation) {
        if (vmxclient_setPreProcessorConfigValue(handlerID(), "vad", "true") != ERROR_ok)
            logLine(QStringLiteral("Failed to reactivate VAD when stopping whisper"), LogLevel_ERROR);
    } else if (mode == kPushToTalk && !m_view->isPushToTalkHeld()) {
        // Reached only with the talk key up. If it is still held, the input stays open and the
        // user goes on talking without pressing again.
        m_view->setInputDeactivated(true);
        ServerViewSeams& seams = ServerViewSeams::current();
        seams.fillStandIns();
        seams.mainWindow->updateSelfActionIcons(handlerID());
    }
    if (!m_activeWhisperLists.isEmpty())
        applyWhisperTarget(true);
    else
        clearWhisperTarget();
}

// ---- resolution

void ActiveWhispers::resolveWhisperList(const QUuid& uuid, WhisperList* list) {
    // The key must exist and its list must be empty, as the new records are appended and leftovers
    // would be doubled. startWhisperList inserts an empty list, onTreeItemAdded empties the old
    // one.
    if (!m_activeWhisperLists.contains(uuid)) uilog::assertionAt(QStringLiteral("m_activeWhisperLists.contains(whisperListUid)"), kAssertionSource, __LINE__);
    else if (!m_activeWhisperLists[uuid].isEmpty()) uilog::assertionAt(QStringLiteral("m_activeWhisperLists[whisperListUid].isEmpty()"), kAssertionSource, __LINE__);
    bool quiet = false;
    QList<ActiveWhisperTarget*> found;
    if (list->type == WhisperList::ClientsAndChannels) {
        const QString serverUid = getServerVariableAsQString(handlerID(), kServerUniqueIdentifier);
        // The tree's clients by identity, read once for the whole list: a
        // walk of the tree per entry made a long list on a full server
        // stall the key press for seconds.
        const QHash<QString, QList<anyID>> byUid = clientsByUid();
        for (const WhisperTarget* entry : list->entries) {
            if (entry->type == WhisperTarget::ClientEntry) {
                // An identity connected twice gives two records. One that is not in the tree gives
                // none here; its records are added by onInitClientIDs when the server answers.
                for (anyID id : findClientIDs(entry->uid, uuid, byUid))
                    found.append(new ActiveWhisperTarget{2, id, entry->uid, WhisperList::ClientsAndChannels, 0, 0, 0});
            } else if (entry->type == WhisperTarget::ChannelEntry) {
                // A channel entry belongs to the server whose identifier it carries; entries of
                // other servers are skipped without a message.
                if (entry->uid != serverUid) continue;
                QString path = entry->name;
                // Saved paths may hold escaped slashes. findChannelByPath unescapes the tree's
                // paths the same way, so "a\/b" and "a/b" compare equal.
                path.replace(QStringLiteral("\\/"), QStringLiteral("/"));
                if (const uint64 id = findChannelByPath(path); id != 0)
                    found.append(new ActiveWhisperTarget{1, id, entry->uid, WhisperList::ClientsAndChannels, 0, 0, 0});
            } else {
                logLine(QStringLiteral("Invalid whisper entry type"), LogLevel_ERROR);
            }
        }
        // The empty list has its own notification, so the apply below runs quietly and does not
        // add the missing-target one.
        if (list->entries.isEmpty()) {
            playNotification(kWhisperListEmpty);
            quiet = true;
        }
    } else if (list->type == WhisperList::Group) {
        // A group needs no lookup: the record carries the type, mode and group id that
        // applyWhisperTarget hands on.
        found.append(new ActiveWhisperTarget{0, 0, QString(), WhisperList::Group, list->groupType,
                                             list->groupTargetMode, list->targetGroupId});
    } else {
        logLine(QStringLiteral("Invalid whisper list type"), LogLevel_ERROR);
    }
    m_activeWhisperLists[uuid].append(found);
    // Waits until all lookups of this list are answered. With three clients of which two are out
    // of view the count is 2, and nothing is sent, not even for the visible one, until
    // onInitClientIDs brings it to 0.
    if (m_requestedInitActiveWhisperClientLookups.value(uuid) != 0) return;
    if (!m_activeWhisperLists.isEmpty())
        applyWhisperTarget(quiet);
    else
        clearWhisperTarget();
}

QHash<QString, QList<anyID>> ActiveWhispers::clientsByUid() const {
    QHash<QString, QList<anyID>> byUid;
    TreeModel* tree = m_view ? m_view->treeModel() : nullptr;
    if (!tree) return byUid;
    for (anyID id : tree->getClientIDs()) {
        if (TreeItem* item = tree->getClientItem(id)) byUid[item->getUniqueIdentifier()].append(id);
    }
    // Sorted so that an identity with several connections yields its ids in the same order
    // whatever order the tree reports them in.
    for (QList<anyID>& ids : byUid) std::sort(ids.begin(), ids.end());
    return byUid;
}

QList<anyID> ActiveWhispers::findClientIDs(const QString& clientUid, const QUuid& uuid,
                                           const QHash<QString, QList<anyID>>& byUid) {
    const QList<anyID> ids = byUid.value(clientUid);
    // Ids found in the tree are enough; the server is asked only for an identity with none.
    if (!ids.isEmpty() || !m_view || !m_view->clientIDCallbacks()) return ids;
    // The answer can arrive after this object is gone, so the callback holds a weak pointer and
    // checks it.
    QPointer<ActiveWhispers> self(this);
    const unsigned int error = m_view->clientIDCallbacks()->request(
        handlerID(), clientUid,
        [self, clientUid, uuid](const ClientIDCallbackData& answer) {
            if (self) self->onInitClientIDs(answer, clientUid, uuid);
        },
        true, this);
    // A refused request is never answered: counting it would leave the list
    // unapplied for as long as this connection lives.
    if (error == ERROR_ok) ++m_requestedInitActiveWhisperClientLookups[uuid];
    return ids;
}

void ActiveWhispers::onInitClientIDs(const ClientIDCallbackData& answer, const QString& clientUid, const QUuid& uuid) {
    // The list may have been stopped while the request was under way. The answer is then dropped,
    // but it still has to be counted below.
    if (auto it = m_activeWhisperLists.find(uuid); it != m_activeWhisperLists.end()) {
        for (const ClientIDCallbacks::ClientIDEntry& entry : answer.clients)
            it.value().append(new ActiveWhisperTarget{2, entry.clientID, clientUid, WhisperList::ClientsAndChannels, 0, 0, 0});
    }
    auto count = m_requestedInitActiveWhisperClientLookups.find(uuid);
    if (count == m_requestedInitActiveWhisperClientLookups.end()) {
        uilog::assertionAt(QStringLiteral("m_requestedInitActiveWhisperClientLookups.contains(whisperListUid)"), kAssertionSource, __LINE__);
        return;
    }
    // An answer without clients counts too. From 2 the first answer leaves 1 and returns; the
    // second reaches 0 and applies the list.
    if (--count.value() != 0) return;
    // Erased before the apply, because applyWhisperTarget takes an entry in this hash as a pending
    // lookup and would hold back the missing-target notification.
    m_requestedInitActiveWhisperClientLookups.erase(count);
    reapply();
}

// Sends the current state after a change, not quietly, so losing the last target is announced. A
// late answer can come after the last list has ended, and then the target is cleared.
void ActiveWhispers::reapply() {
    if (!m_activeWhisperLists.isEmpty())
        applyWhisperTarget(false);
    else
        clearWhisperTarget();
}

// Compares full paths exactly, case included, and returns the first match in tree order, or 0 when
// no channel has the path.
uint64 ActiveWhispers::findChannelByPath(const QString& path) const {
    TreeModel* tree = m_view ? m_view->treeModel() : nullptr;
    if (!tree) return 0;
    uint64 result = 0;
    forEachChannel(tree->rootItem(), [&](TreeItem* item) {
        QString text = tree->getChannelPath(item);
        text.replace(QStringLiteral("\\/"), QStringLiteral("/"));
        if (text != path) return false;
        result = item->getID();
        return true;
    });
    return result;
}

void ActiveWhispers::removeClientLookup(const QString& clientUid) {
    for (qsizetype i = 0; i < m_lookups.size(); ++i) {
        if (m_lookups.at(i)->uid() == clientUid) {
            // deleteLater, because this can run inside the lookup's own clientLookupDone signal:
            // the emitter is still on the stack, and `clientUid` may refer to its member.
            m_lookups.takeAt(i)->deleteLater();
            return;
        }
    }
}

// ---- keeping the targets current

void ActiveWhispers::onClientDisconnected(uint64 scHandlerID, anyID clientID) {
    // The handler id is compared so that a disconnect on another connection, where the same client
    // id can mean someone else, changes nothing here.
    if (scHandlerID != handlerID() || m_activeWhisperLists.isEmpty()) return;
    bool changed = false;
    for (auto it = m_activeWhisperLists.begin(); it != m_activeWhisperLists.end(); ++it)
        changed |= removeFirst(it.value(), [&](const ActiveWhisperTarget* t) { return t->kind == 2 && t->id == clientID; });
    if (changed) reapply();
}

void ActiveWhispers::onTreeItemDeleted(TreeItem* item) {
    if (!m_view || !item || m_view->connectionStatus() == STATUS_DISCONNECTED || m_activeWhisperLists.isEmpty()) return;
    // A deleted channel cannot come back under its id, so its records go at once. A client item
    // also vanishes when the client merely leaves the view, so it is handled differently below.
    if (item->getType() == Channel) {
        bool changed = false;
        for (auto it = m_activeWhisperLists.begin(); it != m_activeWhisperLists.end(); ++it)
            changed |= removeFirst(it.value(), [&](const ActiveWhisperTarget* t) { return t->kind == 1 && t->id == item->getID(); });
        if (changed) reapply();
        return;
    }
    if (item->getType() != Client) return;
    // Out of view is not gone: the whisper keeps reaching it until a lookup
    // says it left the server.
    for (auto it = m_activeWhisperLists.cbegin(); it != m_activeWhisperLists.cend(); ++it) {
        bool targeted = false;
        for (const ActiveWhisperTarget* t : it.value()) targeted |= t->kind == 2 && t->id == item->getID();
        if (!targeted) continue;
        const QString uid = item->getUniqueIdentifier();
        // One lookup serves an identity, however many lists name it. A second list with the same
        // client finds the lookup made for the first and merely restarts its interval.
        ClientLookupTimer* existing = nullptr;
        for (ClientLookupTimer* lookup : m_lookups)
            if (lookup->uid() == uid) existing = lookup;
        if (existing) {
            existing->restart();
        } else {
            auto* lookup = new ClientLookupTimer(uid, m_view, this);
            connect(lookup, &ClientLookupTimer::clientLookupDone, this, &ActiveWhispers::onInvisibleClientLookupDone);
            m_lookups.append(lookup);
        }
    }
}

// A client came into view. If its id is already a target, the target is sent again; if only its
// identity is named by an active list, that list is resolved from scratch.
void ActiveWhispers::onTreeItemAdded(TreeItem* item) {
    if (!item || item->getType() != Client || m_activeWhisperLists.isEmpty()) return;
    bool found = false;
    for (auto it = m_activeWhisperLists.cbegin(); it != m_activeWhisperLists.cend() && !found; ++it) {
        for (const ActiveWhisperTarget* t : it.value()) {
            if (t->kind == 2 && t->id == item->getID()) {
                found = true;
                break;
            }
        }
    }
    if (found) item->setOnWhisperList(true);
    const QString uid = item->getUniqueIdentifier();
    // Back in view, its leaving is reported by signals again, so the repeated question to the
    // server is no longer needed.
    removeClientLookup(uid);
    if (found) {
        reapply();
        return;
    }
    // A target that came back under a new id: its lists are resolved anew.
    if (!m_manager) return;
    for (auto it = m_manager->m_whisperLists.cbegin(); it != m_manager->m_whisperLists.cend(); ++it) {
        auto active = m_activeWhisperLists.find(it.key());
        if (active == m_activeWhisperLists.end()) continue;
        bool named = false;
        for (const WhisperTarget* entry : it.value()->entries) named |= entry->uid == uid;
        if (!named) continue;
        // Empties the whole list, channels and other clients included, since resolving rebuilds
        // them all. This also drops the record with the old id.
        deleteTargets(active.value());
        resolveWhisperList(it.key(), it.value());
    }
}

void ActiveWhispers::onInvisibleClientLookupDone(const QString& clientUid, const ClientsList& clientIDs) {
    // Any id in the answer means the identity is still connected; the records stay and the lookup
    // timer goes on asking.
    if (!clientIDs.isEmpty()) return;
    // Matched by identity, since the answer holds no id to compare with.
    bool changed = false;
    for (auto it = m_activeWhisperLists.begin(); it != m_activeWhisperLists.end(); ++it)
        changed |= removeFirst(it.value(), [&](const ActiveWhisperTarget* t) { return t->kind == 2 && t->uid == clientUid; });
    removeClientLookup(clientUid);
    if (changed) reapply();
}
