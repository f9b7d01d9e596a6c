// Client move events: joins, leaves, switches, time-outs, kicks and bans.
// Each handler keeps the tree in step, keeps the own channel bookkeeping,
// plays and prints the event's notification, re-emits it and hands it to the
// plug-ins. Lines are filled with one multi-argument arg() so that a name
// holding "%1" is never taken for a placeholder.

#include "serverview.h"

#include "errorcallbacklist.h"

#include <QPointer>
#include <QPersistentModelIndex>

#include <optional>

#include "foundation/bbcodetext.h"
#include "foundation/channelpasswordcache.h"
#include "foundation/clienthelpers.h"
#include "serverviewtreesupport.h"
#include "serverviewsupport.h"
#include "foundation/textformat.h"
#include "treeitem.h"
#include "treemodel.h"
#include "treeview.h"
#include "foundation/uilog.h"

namespace {

// "(" + message + ")", escaped; empty for no message.
QString reasonText(const QString& message)
{
    // An empty result still fills its placeholder, so "%1 was kicked from channel %2 by %3 %4"
    // then ends in a space after the invoker. onClientMove avoids that for a disconnect by
    // choosing a shorter text.
    if (message.isEmpty()) return {};
    return escapeHtml(QStringLiteral("(") + message + QStringLiteral(")"));
}

// Both strings stay empty when the channel cannot be resolved, so callers can put them into a line
// or a sound without a check of their own.
struct ChannelText {
    QString link;
    QString name;
};

// The moving client's contact status for its notification, found by the
// unique identifier the event carries; none when it is no contact.
int contactOf(const QString& uniqueClientID)
{
    // An event may come without an identifier; it then counts as no contact and the contact list
    // is not asked. The status is read only after hasContact has confirmed the entry.
    if (uniqueClientID.isEmpty()) return SvNotifications::NoContact;
    SvIdentities& identities = *svSeams().identities;
    if (!identities.hasContact(uniqueClientID)) return SvNotifications::NoContact;
    return identities.contactStatus(uniqueClientID);
}

}  // namespace

// Remembers the row at the top of the tree before an event changes it. The index is persistent, so
// Qt keeps it on the same item while rows are inserted, moved or removed around it; a plain index
// would point at the wrong row afterwards.
QPersistentModelIndex ServerView::keepTopRow() const
{
    // While the login is still filling the tree, or a subscribe operation is running, no row is
    // kept. The empty index makes restoreTopRow do nothing, so the view does not scroll once per
    // event.
    if (m_connectStatus != STATUS_CONNECTION_ESTABLISHED || m_subscribeOperation != 0 || m_pTreeView == nullptr)
        return {};
    return QPersistentModelIndex(m_pTreeView->topVisibleIndex());
}

// Counterpart of keepTopRow, called once the tree has its final shape for the event, that is after
// finishClientMove has removed items or expanded channels.
void ServerView::restoreTopRow(const QPersistentModelIndex& top)
{
    // The index is invalid in two cases: keepTopRow kept none, or the row itself went away during
    // the event, for instance when the client at the top was the one that left. The scroll
    // position is then left alone.
    if (top.isValid() && m_pTreeView != nullptr) m_pTreeView->scrollTo(top, QAbstractItemView::PositionAtTop);
}

// Moves a password from the pending list into the server's password cache once a move into that
// channel has really happened. Until then it stays pending. A channel without a pending entry is
// ignored, so callers need not check first.
void ServerView::storePendingPassword(uint64 channelID)
{
    auto it = m_pendingChannelPasswords.find(channelID);
    if (it == m_pendingChannelPasswords.end()) return;
    ChannelPasswordCache::forServer(m_scHandlerID)->setPassword(channelID, it.value());
    // The entry is used up here, so a later move into the same channel does not write an old
    // password over a newer one in the cache.
    m_pendingChannelPasswords.erase(it);
}

// A channel's link and plain name as the chat line and the sound use them.
static ChannelText channelText(TreeModel* model, uint64 channelID)
{
    // Without a model or an item, as for channel 0 on a connect or disconnect or for a channel not
    // in the tree, both strings are empty and the caller carries on.
    if (model == nullptr) return {};
    TreeItem* item = model->getChannelItem(channelID);
    if (item == nullptr) return {};
    return {channelLinkBBCode(channelID, item->getName(), true, false), item->getName()};
}

// Tells whether an event of a query client (type 1) is to be ignored. Both flags must be set for
// it to pass: type 1 with show true and visible false is dropped, while type 0 passes whatever the
// flags say.
static bool dropsQueryClient(int clientType, bool show, bool visible)
{
    return clientType == 1 && !(show && visible);
}

// Handles a move the client made itself, including connecting and disconnecting. The steps are
// ordered: own channel bookkeeping, clientEnterView for the tree, sound and line, then
// finishClientMove, which removes a leaving client. The sound and the line are therefore made
// while the client's item still exists.
void ServerView::onClientMove(anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility,
                              const QString& moveMessage, const QString& clientName, int clientType,
                              const QString& uniqueClientID, int talkPower)
{
    // The type is tested first so that isServerQueryClientVisible is asked for query clients
    // alone. A dropped event ends here: no tree change, no line and no plug-in call.
    if (clientType == 1 && dropsQueryClient(clientType, m_showQueryClients, isServerQueryClientVisible(clientID)))
        return;
    const bool own = clientID == m_clientID;
    // Some servers announce the own client in the channel list of the login
    // as having just connected (old channel 0, reason 0) rather than as
    // coming into view through its subscriptions. Until it has an item it
    // has not shown up in this view yet: that is its first appearance, not
    // a connect to announce.
    if (own && visibility == ENTER_VISIBILITY && oldChannelID == 0 && newChannelID != 0 &&
        m_pTreeModel->getClientItem(clientID) == nullptr) {
        // The subscription handler plays no sound and prints no line, and it tells the plug-ins of
        // a subscription move. The return after it keeps the same event from being handled and
        // forwarded a second time as a connect.
        onClientMoveSubscription(clientID, oldChannelID, newChannelID, visibility, clientName, clientType,
                                 uniqueClientID, talkPower);
        return;
    }
    // Must be taken before clientEnterView, which already adds or moves rows.
    const QPersistentModelIndex top = keepTopRow();
    if (own) {
        // Going back to the remembered channel clears the memory; going anywhere else remembers
        // the channel just left. Example: switching from 5 to 7 stores 5. Switching from 7 back to
        // 5 finds 5 stored and resets it to 0, together with the move counter.
        if (m_lastVisitedChannelID == newChannelID) {
            m_lastVisitedChannelID = 0;
            m_movedEventCount = 0;
        } else {
            m_lastVisitedChannelID = oldChannelID;
        }
        setOwnChannel(clientID, newChannelID);
    }
    // The own client comes into view only through its subscriptions at
    // login; its one leave here is its own disconnect (new channel 0, which
    // says nothing below). Anything else of the own client is a broken view.
    if (own && (oldChannelID == 0 || visibility == ENTER_VISIBILITY ||
                (visibility == LEAVE_VISIBILITY && newChannelID != 0)))
        uilog::assertion("clientID != m_clientID");
    // The range test relies on ENTER_VISIBILITY being the lowest and LEAVE_VISIBILITY the highest
    // of the three values, with RETAIN_VISIBILITY between them.
    if (visibility < ENTER_VISIBILITY || visibility > LEAVE_VISIBILITY) uilog::assertion("visibility == LEAVE_VISIBILITY");

    // Brings the tree up to date for a client that enters or stays. The result can be true for the
    // own client alone, when announceRecordingClients reported true for the new channel; it
    // silences the switch sound below.
    const bool recording = clientEnterView(clientID, newChannelID, visibility, clientName, clientType, uniqueClientID,
                                           talkPower);
    const QString L = getClientLink(clientID, uniqueClientID, clientName);
    const ChannelText O = channelText(m_pTreeModel, oldChannelID);
    const ChannelText N = channelText(m_pTreeModel, newChannelID);
    // Both compare with the own client's channel and pick between the "current channel" and the
    // "other channel" or "server" notifications. They are evaluated after setOwnChannel has run.
    const bool intoOwn = newChannelID == m_currentChannelID;
    const bool fromOwn = oldChannelID == m_currentChannelID;
    SvNotifications& notes = *svSeams().notifications;
    const QString pack = getSoundPackName();
    const int contact = contactOf(uniqueClientID);

    int id = 0;
    int kind = 0;
    QString line;
    // The channel IDs are tested before the visibility. Old 0 and new 12 is a connect, old 12 and
    // new 0 a disconnect. Old 4 and new 12 with ENTER_VISIBILITY is a client that was already on
    // the server and comes into view from a channel not seen here. Testing the visibility first
    // would report a connect as a mere appearance.
    if (oldChannelID == 0) {
        id = intoOwn ? CLIENT_CONNECTION_CONNECTED_CURRENT_CHANNEL : CLIENT_CONNECTION_CONNECTED_SERVER;
        notes.playNotification(m_scHandlerID, pack, id, newChannelID, N.name, clientID, clientName, contact);
        line = tr("%1 connected to channel %2").arg(L, N.link);
        kind = TextMessageType_ClientConnected;
        // Takes the finished line and its kind, so both have to be set before this call. The other
        // branches in which a client comes into view keep the same order.
        reattachPrivateChat(clientID, uniqueClientID, clientName, line, kind);
    } else if (newChannelID == 0 && !own) {
        id = fromOwn ? CLIENT_CONNECTION_DISCONNECTED_CURRENT_CHANNEL : CLIENT_CONNECTION_DISCONNECTED_SERVER;
        notes.playNotification(m_scHandlerID, pack, id, oldChannelID, O.name, clientID, clientName, contact);
        line = moveMessage.isEmpty() ? tr("%1 disconnected").arg(L)
                                     : tr("%1 disconnected %2").arg(L, reasonText(markTextDirection(moveMessage, 0)));
        kind = TextMessageType_ClientDisconnected;
        // Emitted while the client's item is still in the tree; finishClientMove removes it
        // further down.
        emit clientDisconnected(m_scHandlerID, clientID);
    } else if (newChannelID == 0) {
        // The own client's leave: nothing to say.
    } else if (visibility == ENTER_VISIBILITY) {
        id = intoOwn ? CLIENT_SWITCHED_TO_CURRENT_CHANNEL_APPEARS : CLIENT_SWITCHED_TO_OTHER_CHANNEL_APPEARS;
        notes.playNotification(m_scHandlerID, pack, id, newChannelID, N.name, clientID, clientName, contact);
        line = tr("%1 appears, coming from channel %2").arg(L, O.link);
        kind = TextMessageType_ClientJoined;
        reattachPrivateChat(clientID, uniqueClientID, clientName, line, kind);
    } else if (visibility == RETAIN_VISIBILITY && own) {
        // Announces the new own channel before the sound is played and the line is printed.
        ownChannelChanged(oldChannelID, newChannelID);
        id = YOU_SWITCHED_CHANNEL;
        // If clientEnterView returned true, the switch sound is left out but the line is still
        // printed. No contact status is passed, since the subject is the own client.
        if (!recording) notes.playNotification(m_scHandlerID, pack, id, newChannelID, N.name, clientID, clientName);
        line = tr("You switched from channel %1 to %2").arg(O.link, N.link);
        kind = TextMessageType_ClientSwitched;
        // The own client is now inside a protected channel, so its item is marked as having a
        // remembered password. The password itself goes into the cache further down, if one was
        // pending.
        if (TreeItem* channel = m_pTreeModel->getChannelItem(newChannelID); channel && channel->isPassword())
            channel->setPasswordRemembered(true);
    } else if (visibility == RETAIN_VISIBILITY) {
        // Entering the own channel is tested before leaving it. With the own client in channel 3,
        // a switch from 7 to 3 gives TO_CURRENT, from 3 to 7 FROM_CURRENT and from 7 to 8
        // TO_OTHER.
        id = intoOwn   ? CLIENT_SWITCHED_TO_CURRENT_CHANNEL_STAYS
             : fromOwn ? CLIENT_SWITCHED_FROM_CURRENT_CHANNEL_STAYS
                       : CLIENT_SWITCHED_TO_OTHER_CHANNEL_STAYS;
        notes.playNotification(m_scHandlerID, pack, id, newChannelID, N.name, clientID, clientName, contact);
        line = tr("%1 switched from channel %2 to %3").arg(L, O.link, N.link);
        kind = TextMessageType_ClientSwitched;
    } else {
        // The client goes to a channel not visible here, so it leaves the tree although it stays
        // on the server. That is why clientDisconnected is not emitted, unlike in the branch for
        // new channel 0.
        id = fromOwn ? CLIENT_SWITCHED_FROM_CURRENT_CHANNEL_DISAPPEARS : CLIENT_SWITCHED_TO_OTHER_CHANNEL_DISAPPEARS;
        notes.playNotification(m_scHandlerID, pack, id, newChannelID, N.name, clientID, clientName, contact);
        line = tr("%1 left heading to channel %2").arg(L, N.link);
        kind = TextMessageType_ClientLeft;
    }
    // The own client's leave also gets here, with an empty line and with id and kind both 0.
    printNotificationMessage(line, id, kind, clientID, uniqueClientID);
    // Has to follow the sound and the line, because for LEAVE_VISIBILITY it removes the client's
    // item.
    finishClientMove(clientID, newChannelID, visibility, oldChannelID);
    if (own) storePendingPassword(newChannelID);
    restoreTopRow(top);
    // Plug-ins are told last, when the view already shows the new state. They receive the message
    // as it came, not the escaped text used in the line.
    forwardToPlugins<PluginExport_onClientMoveEvent>(m_scHandlerID, clientID, oldChannelID, newChannelID, visibility,
                                                     moveMessage);
}

// Handles clients that come into or go out of view through channel subscriptions, and the own
// client's first appearance at login. Nobody has really moved, so the tree is updated without a
// sound or a chat line.
void ServerView::onClientMoveSubscription(anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility,
                                          const QString& clientName, int clientType, const QString& uniqueClientID,
                                          int talkPower)
{
    if (clientType == 1) {
        if (dropsQueryClient(clientType, m_showQueryClients, isServerQueryClientVisible(clientID))) return;
        // A query client that already has an item is skipped. Otherwise clientEnterView would log
        // a warning about the duplicate ID and refresh the item again.
        if (m_pTreeModel->getClientItem(clientID) != nullptr) return;
    }
    const bool own = clientID == m_clientID;
    if (own) {
        m_movedEventCount = 0;
        // Starts the memory of the last channel afresh. At login there is no old channel, so the
        // new one stands in: old 0 and new 12 stores 12, old 4 and new 12 stores 4.
        m_lastVisitedChannelID = oldChannelID != 0 ? oldChannelID : newChannelID;
        setOwnChannel(clientID, newChannelID);
    }
    clientEnterView(clientID, newChannelID, visibility, clientName, clientType, uniqueClientID, talkPower);
    // Runs during the login alone, after clientEnterView, because the own client's item must exist
    // before its talking state can be set.
    if (own && m_connectStatus == STATUS_CONNECTION_ESTABLISHING) {
        int talking = 0;
        if (vmxclient_getClientSelfVariableAsInt(m_scHandlerID, client_flag_talking, &talking) == ERROR_ok) {
            if (talking != 0) {
                if (TreeItem* item = m_pTreeModel->getClientItem(clientID)) item->setTalking(true);
            }
        } else {
            svlog::warning(m_scHandlerID, "Error getting talking flag on login for own client");
        }
        // The password given for the default channel is kept only if the own client really landed
        // there. The channel path is resolved to an ID and compared with the channel of this
        // event. If the path resolves to 12 but the client was put into 1, nothing is stored.
        if (!m_connectInfo.defaultChannelPassword.isEmpty()) {
            QList<QByteArray> storage;
            char** names = channelPathToArray(m_connectInfo.defaultChannel, QStringLiteral("/"), storage);
            if (names != nullptr) {
                uint64 found = 0;
                // A failed lookup is logged and leaves the ID at 0, which the next test rejects,
                // so no password is stored under channel 0.
                if (vmxclient_getChannelIDFromChannelNames(m_scHandlerID, names, &found) != ERROR_ok) {
                    svlog::error(m_scHandlerID, "Failed to get channel id from channel name");
                    found = 0;
                }
                if (found != 0 && found == newChannelID) {
                    ChannelPasswordCache::forServer(m_scHandlerID)
                        ->setPassword(found, m_connectInfo.defaultChannelPassword);
                    if (TreeItem* channel = m_pTreeModel->getChannelItem(found)) channel->setPasswordRemembered(true);
                }
                // Frees just the array of pointers. The list declared beside it is cleaned up by
                // its own destructor at the end of the block, after the lookup has used the names.
                delete[] names;
            }
        }
    }
    finishClientMove(clientID, newChannelID, visibility, oldChannelID);
    forwardToPlugins<PluginExport_onClientMoveSubscriptionEvent>(m_scHandlerID, clientID, oldChannelID, newChannelID,
                                                                 visibility);
}

// Handles a client whose connection was lost. It always ends in a removal, so there is no entering
// step: sound and line are made first, then finishClientMove takes the client out of the tree.
void ServerView::onClientMoveTimeout(anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility,
                                     const QString& timeoutMessage, const QString& clientName, int clientType,
                                     const QString& uniqueClientID, int talkPower)
{
    Q_UNUSED(talkPower);
    // Arguments are evaluated before the call, so the type is tested again inside the third one.
    // This keeps isServerQueryClientVisible from being asked about ordinary clients.
    if (dropsQueryClient(clientType, m_showQueryClients, clientType == 1 && isServerQueryClientVisible(clientID)))
        return;
    const QPersistentModelIndex top = keepTopRow();
    if (visibility != LEAVE_VISIBILITY) uilog::assertion("visibility == LEAVE_VISIBILITY");
    const bool own = clientID == m_clientID;
    const QString L = getClientLink(clientID, uniqueClientID, clientName);
    const ChannelText O = channelText(m_pTreeModel, oldChannelID);
    const int id = oldChannelID == m_currentChannelID ? CLIENT_CONNECTION_LOST_CONNECTION_CURRENT_CHANNEL
                                                      : CLIENT_CONNECTION_LOST_CONNECTION_SERVER;
    svSeams().notifications->playNotification(m_scHandlerID, getSoundPackName(), id, oldChannelID, O.name, clientID,
                                              clientName, contactOf(uniqueClientID));
    // The server's message is escaped like every other reason.
    const QString message = escapeHtml(timeoutMessage);
    QString line;
    if (own) {
        // An empty message means the text names a ping timeout; otherwise the escaped message
        // stands in the brackets. A message "line lost" gives "You dropped (line lost)".
        line = timeoutMessage.isEmpty() ? tr("You dropped (ping timeout)") : tr("You dropped (%1)").arg(message);
    } else {
        line = timeoutMessage.isEmpty() ? tr("%1 dropped (ping timeout)").arg(L) : tr("%1 dropped (%2)").arg(L, message);
        emit clientDisconnected(m_scHandlerID, clientID);
    }
    printNotificationMessage(line, id, TextMessageType_ClientDropped, clientID, uniqueClientID);
    // The removal is requested with a fixed LEAVE_VISIBILITY, whatever the event carried. The
    // plug-ins below still get the event's own value.
    finishClientMove(clientID, newChannelID, LEAVE_VISIBILITY, oldChannelID);
    restoreTopRow(top);
    forwardToPlugins<PluginExport_onClientMoveTimeoutEvent>(m_scHandlerID, clientID, oldChannelID, newChannelID,
                                                            visibility, timeoutMessage);
}

// What a move by another client and a kick from a channel share: the
// subject stands where the event puts it, and the pieces of the line.
struct ServerView::MoveByOther {
    // Top row before the event, handed back to restoreTopRow by the caller at the very end.
    QPersistentModelIndex top;
    bool own = false;
    // Result of clientEnterView. When true, the caller leaves out the sound for the own client's
    // move or kick.
    bool recording = false;
    QString subject;
    QString invoker;
    QString oldLink, oldName, newLink, newName;
    // Escaped and in brackets, or empty when no message was given. It is ready to be put into a
    // line as it stands.
    QString reason;
    bool intoOwn = false;
    bool fromOwn = false;
    QString pack;
    // Contact status of the client moved or kicked, not of the invoker.
    int contact = SvNotifications::NoContact;
};

// Does the shared first half of a move or kick by someone else: filter, own channel bookkeeping,
// tree update and the parts of the line. An empty result means a query client that is not shown,
// and the caller must then stop. Otherwise the caller chooses the notification, prints it, calls
// finishClientMove, restores the top row and informs the plug-ins.
std::optional<ServerView::MoveByOther> ServerView::beginMoveByOther(
    bool countsAsMove, anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility, anyID invokerID,
    const QString& invokerName, const QString& invokerUID, const QString& message, const QString& clientName,
    int clientType, const QString& uniqueClientID, int talkPower)
{
    if (dropsQueryClient(clientType, m_showQueryClients, clientType == 1 && isServerQueryClientVisible(clientID)))
        return std::nullopt;
    MoveByOther m;
    m.top = keepTopRow();
    m.own = clientID == m_clientID;
    // True comes from onClientMoveMoved and false from onClientKickFromChannel, so a kick changes
    // neither this counter nor the remembered last channel.
    if (countsAsMove) ++m_movedEventCount;
    if (m.own) {
        // The channel is remembered only while the counter stands at exactly 1; with higher counts
        // the stored one is kept. m_currentChannelID has to be read before the setOwnChannel call
        // that follows.
        if (countsAsMove && m_movedEventCount == 1) m_lastVisitedChannelID = m_currentChannelID;
        setOwnChannel(clientID, newChannelID);
        // A move or channel kick of the own client is expected with RETAIN_VISIBILITY. The
        // callers' "You were ..." branches test for that value too; with another one the event is
        // worded like that of any other client.
        if (visibility != RETAIN_VISIBILITY) uilog::assertion("clientID != m_clientID");
    }
    if (visibility < ENTER_VISIBILITY || visibility > LEAVE_VISIBILITY) uilog::assertion("visibility == LEAVE_VISIBILITY");
    m.recording = clientEnterView(clientID, newChannelID, visibility, clientName, clientType, uniqueClientID, talkPower);
    m.subject = getClientLink(clientID, uniqueClientID, clientName);
    m.invoker = getClientLink(invokerID, invokerUID, invokerName);
    const ChannelText oldChannel = channelText(m_pTreeModel, oldChannelID);
    const ChannelText newChannel = channelText(m_pTreeModel, newChannelID);
    m.oldLink = oldChannel.link;
    m.oldName = oldChannel.name;
    m.newLink = newChannel.link;
    m.newName = newChannel.name;
    m.reason = reasonText(message);
    m.intoOwn = newChannelID == m_currentChannelID;
    m.fromOwn = oldChannelID == m_currentChannelID;
    m.pack = getSoundPackName();
    m.contact = contactOf(uniqueClientID);
    return m;
}

// Shared by the three ways the own client changes channel: its own switch, a move by someone else
// and a kick from the channel. The signals go out in a fixed order: the change of IDs, the new
// channel's path, then the reset of the column width.
void ServerView::ownChannelChanged(uint64 oldChannelID, uint64 newChannelID)
{
    emit changedChannel(m_scHandlerID, oldChannelID, newChannelID);
    emit changedToChannelPathName(m_pTreeModel->getChannelPath(newChannelID));
    emit treeColumnWidthReset();
}

// Handles a client moved by someone else. beginMoveByOther prepares the tree and the texts; this
// method picks one of four wordings by visibility and by whether the own client is the one moved,
// then completes the event.
void ServerView::onClientMoveMoved(anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility,
                                   anyID moverID, const QString& moverName, const QString& moverUniqueIdentifier,
                                   const QString& moveMessage, const QString& clientName, int clientType,
                                   const QString& uniqueClientID, int talkPower)
{
    const std::optional<MoveByOther> m =
        beginMoveByOther(true, clientID, oldChannelID, newChannelID, visibility, moverID, moverName,
                         moverUniqueIdentifier, moveMessage, clientName, clientType, uniqueClientID, talkPower);
    // The client is a query client that is not shown. The event ends here and the plug-ins are not
    // told either.
    if (!m) return;
    SvNotifications& notes = *svSeams().notifications;
    int id = 0;
    int kind = 0;
    QString line;
    if (visibility == ENTER_VISIBILITY) {
        id = m->intoOwn ? CLIENT_MOVED_TO_CURRENT_CHANNEL_APPEARS : CLIENT_MOVED_TO_OTHER_CHANNEL_APPEARS;
        notes.playNotification(m_scHandlerID, m->pack, id, newChannelID, m->newName, clientID, clientName, m->contact);
        line = tr("%1 appears, was moved from channel %2 by %3 %4").arg(m->subject, m->oldLink, m->invoker, m->reason);
        kind = TextMessageType_ClientJoined;
        reattachPrivateChat(clientID, uniqueClientID, clientName, line, kind);
    } else if (visibility == RETAIN_VISIBILITY && m->own) {
        ownChannelChanged(oldChannelID, newChannelID);
        id = YOU_WERE_MOVED_TO_DIFFERENT_CHANNEL;
        // For the own client the sound is given the mover's ID and name instead of the moved
        // client's. It is left out when clientEnterView returned true, but the line is still
        // printed.
        if (!m->recording)
            notes.playNotification(m_scHandlerID, m->pack, id, newChannelID, m->newName, moverID, moverName);
        line = tr("You were moved from channel %1 to %2 by %3 %4").arg(m->oldLink, m->newLink, m->invoker, m->reason);
        kind = TextMessageType_ClientSwitched;
    } else if (visibility == RETAIN_VISIBILITY) {
        // As with a plain switch, arriving in the own channel takes precedence over leaving it,
        // and a move between two other channels comes last.
        id = m->intoOwn   ? CLIENT_MOVED_TO_CURRENT_CHANNEL_STAYS
             : m->fromOwn ? CLIENT_MOVED_FROM_CURRENT_CHANNEL_STAYS
                          : CLIENT_MOVED_TO_OTHER_CHANNEL_STAYS;
        notes.playNotification(m_scHandlerID, m->pack, id, newChannelID, m->newName, clientID, clientName, m->contact);
        line = tr("%1 was moved from channel %2 to %3 by %4 %5")
                   .arg(m->subject, m->oldLink, m->newLink, m->invoker, m->reason);
        kind = TextMessageType_ClientSwitched;
    } else {
        id = m->fromOwn ? CLIENT_MOVED_FROM_CURRENT_CHANNEL_DISAPPEARS : CLIENT_MOVED_TO_OTHER_CHANNEL_DISAPPEARS;
        notes.playNotification(m_scHandlerID, m->pack, id, newChannelID, m->newName, clientID, clientName, m->contact);
        line = tr("%1 left, was moved to channel %2 by %3 %4").arg(m->subject, m->newLink, m->invoker, m->reason);
        kind = TextMessageType_ClientLeft;
    }
    printNotificationMessage(line, id, kind, clientID, uniqueClientID);
    finishClientMove(clientID, newChannelID, visibility, oldChannelID);
    // The view's own move of another client into a protected channel.
    if (moverID == m_clientID) storePendingPassword(newChannelID);
    // Comes after finishClientMove, which may have expanded channels or removed the client and so
    // shifted the rows.
    restoreTopRow(m->top);
    forwardToPlugins<PluginExport_onClientMoveMovedEvent>(m_scHandlerID, clientID, oldChannelID, newChannelID,
                                                          visibility, moverID, moverName, moverUniqueIdentifier,
                                                          moveMessage);
}

// Handles a kick that leaves the client on the server, in another channel. It takes the same path
// as onClientMoveMoved, but passes false so that the kick is not counted as a move.
void ServerView::onClientKickFromChannel(anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility,
                                         anyID kickerID, const QString& kickerName,
                                         const QString& kickerUniqueIdentifier, const QString& kickMessage,
                                         const QString& clientName, int clientType, const QString& uniqueClientID,
                                         int talkPower)
{
    const std::optional<MoveByOther> m =
        beginMoveByOther(false, clientID, oldChannelID, newChannelID, visibility, kickerID, kickerName,
                         kickerUniqueIdentifier, kickMessage, clientName, clientType, uniqueClientID, talkPower);
    if (!m) return;
    SvNotifications& notes = *svSeams().notifications;
    int id = 0;
    int kind = 0;
    QString line;
    // The sound of a kick from a channel always names the channel left.
    if (visibility == ENTER_VISIBILITY) {
        id = m->intoOwn ? CLIENT_WAS_KICKED_FROM_CHANNEL_TO_CURRENT_CHANNEL_APPEARS
                        : CLIENT_WAS_KICKED_FROM_CHANNEL_TO_OTHER_CHANNEL_APPEARS;
        notes.playNotification(m_scHandlerID, m->pack, id, oldChannelID, m->oldName, clientID, clientName, m->contact);
        line = tr("%1 appears, was kicked from channel %2 by %3 %4").arg(m->subject, m->oldLink, m->invoker, m->reason);
        kind = TextMessageType_ClientJoined;
        reattachPrivateChat(clientID, uniqueClientID, clientName, line, kind);
    } else if (visibility == RETAIN_VISIBILITY && m->own) {
        ownChannelChanged(oldChannelID, newChannelID);
        id = YOU_WERE_KICKED_FROM_CHANNEL;
        // The sound carries the kicker's ID and name together with the channel the own client was
        // thrown out of.
        if (!m->recording)
            notes.playNotification(m_scHandlerID, m->pack, id, oldChannelID, m->oldName, kickerID, kickerName);
        line = tr("You were kicked from channel %1 by %2 %3").arg(m->oldLink, m->invoker, m->reason);
        kind = TextMessageType_ClientKicked;
    } else if (visibility == RETAIN_VISIBILITY) {
        id = m->intoOwn   ? CLIENT_WAS_KICKED_FROM_CHANNEL_TO_CURRENT_CHANNEL_STAYS
             : m->fromOwn ? CLIENT_WAS_KICKED_FROM_CHANNEL_FROM_CURRENT_CHANNEL_STAYS
                          : CLIENT_WAS_KICKED_FROM_CHANNEL_TO_OTHER_CHANNEL_STAYS;
        notes.playNotification(m_scHandlerID, m->pack, id, oldChannelID, m->oldName, clientID, clientName, m->contact);
        line = tr("%1 was kicked from channel %2 by %3 %4").arg(m->subject, m->oldLink, m->invoker, m->reason);
        // Another client that stays visible gets the switched kind, although the text speaks of a
        // kick. The kicked kind is used in this method for the own client alone.
        kind = TextMessageType_ClientSwitched;
    } else {
        id = m->fromOwn ? CLIENT_WAS_KICKED_FROM_CHANNEL_FROM_CURRENT_CHANNEL_DISAPPEARS
                        : CLIENT_WAS_KICKED_FROM_CHANNEL_TO_OTHER_CHANNEL_DISAPPEARS;
        notes.playNotification(m_scHandlerID, m->pack, id, oldChannelID, m->oldName, clientID, clientName, m->contact);
        // Names the destination, unlike the other three texts, which name the channel left. The
        // client is still on the server, so clientDisconnected is not emitted here.
        line = tr("%1 left: was kicked to channel %2 by %3 %4").arg(m->subject, m->newLink, m->invoker, m->reason);
        kind = TextMessageType_ClientLeft;
    }
    printNotificationMessage(line, id, kind, clientID, uniqueClientID);
    finishClientMove(clientID, newChannelID, visibility, oldChannelID);
    restoreTopRow(m->top);
    forwardToPlugins<PluginExport_onClientKickFromChannelEvent>(m_scHandlerID, clientID, oldChannelID, newChannelID,
                                                                visibility, kickerID, kickerName,
                                                                kickerUniqueIdentifier, kickMessage);
}

// Handles a kick off the server. Here the client always leaves the view, so the sound and the line
// are made first and finishClientMove then removes the item. The own client and other clients get
// different texts and different arguments for the sound.
void ServerView::onClientKickFromServer(anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility,
                                        anyID kickerID, const QString& kickerName,
                                        const QString& kickerUniqueIdentifier, const QString& kickMessage,
                                        const QString& clientName, int clientType, const QString& uniqueClientID,
                                        int talkPower)
{
    if (dropsQueryClient(clientType, m_showQueryClients, clientType == 1 && isServerQueryClientVisible(clientID)))
        return;
    const QPersistentModelIndex top = keepTopRow();
    const bool own = clientID == m_clientID;
    if (own) setOwnChannel(clientID, newChannelID);
    if (visibility != LEAVE_VISIBILITY) uilog::assertion("visibility == LEAVE_VISIBILITY");
    // With LEAVE_VISIBILITY this returns false at once: it changes nothing in the tree and emits
    // no clientMoved. The item stays in place until finishClientMove.
    clientEnterView(clientID, newChannelID, LEAVE_VISIBILITY, clientName, clientType, uniqueClientID, talkPower);
    const QString M = getClientLink(kickerID, kickerUniqueIdentifier, kickerName);
    const QString R = reasonText(kickMessage);
    SvNotifications& notes = *svSeams().notifications;
    const QString pack = getSoundPackName();
    if (own) {
        // Holds whether the kick notification is enabled in the current sound pack, not simply
        // that a kick took place. With the notification switched off it becomes false.
        m_kickedOrBanned = notes.isEnabled(pack, YOU_WERE_KICKED_FROM_SERVER);
        notes.playNotification(m_scHandlerID, pack, YOU_WERE_KICKED_FROM_SERVER, 0, QString(), kickerID, kickerName);
        // The own client's kick is printed with client ID 0 and no unique identifier, so the line
        // is not tied to a client.
        printNotificationMessage(tr("You were kicked from the server by %1 %2").arg(M, R), YOU_WERE_KICKED_FROM_SERVER,
                                 TextMessageType_ClientKicked, 0, QString());
    } else {
        const QString L = getClientLink(clientID, uniqueClientID, clientName);
        const ChannelText O = channelText(m_pTreeModel, oldChannelID);
        const int id = oldChannelID == m_currentChannelID ? CLIENT_WAS_KICKED_FROM_SERVER_CURRENT_CHANNEL
                                                          : CLIENT_WAS_KICKED_FROM_SERVER_SERVER;
        notes.playNotification(m_scHandlerID, pack, id, oldChannelID, O.name, clientID, clientName,
                               contactOf(uniqueClientID));
        printNotificationMessage(tr("%1 was kicked from the server by %2 %3").arg(L, M, R), id,
                                 TextMessageType_ClientKicked, clientID, uniqueClientID);
        emit clientDisconnected(m_scHandlerID, clientID);
    }
    finishClientMove(clientID, newChannelID, LEAVE_VISIBILITY, oldChannelID);
    restoreTopRow(top);
    forwardToPlugins<PluginExport_onClientKickFromServerEvent>(m_scHandlerID, clientID, oldChannelID, newChannelID,
                                                               visibility, kickerID, kickerName,
                                                               kickerUniqueIdentifier, kickMessage);
}

// Handles a ban. It works like a kick from the server, with the length of the ban added to the
// text.
void ServerView::onClientBanFromServer(anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility,
                                       anyID kickerID, const QString& kickerName,
                                       const QString& kickerUniqueIdentifier, uint64 time, const QString& kickMessage,
                                       const QString& clientName, int clientType, const QString& uniqueClientID,
                                       int talkPower)
{
    if (dropsQueryClient(clientType, m_showQueryClients, clientType == 1 && isServerQueryClientVisible(clientID)))
        return;
    const bool own = clientID == m_clientID;
    if (visibility != LEAVE_VISIBILITY) uilog::assertion("visibility == LEAVE_VISIBILITY");
    clientEnterView(clientID, newChannelID, LEAVE_VISIBILITY, clientName, clientType, uniqueClientID, talkPower);
    const QString M = getClientLink(kickerID, kickerUniqueIdentifier, kickerName);
    const QString R = reasonText(kickMessage);
    // A time of 0 stands for a ban without an end. It gives "You were banned permanently from the
    // server by ...", while any other value is formatted as a span after "for".
    const QString D = time != 0 ? tr("for %1").arg(formatTimeSpan(time, false, true)) : tr("permanently");
    SvNotifications& notes = *svSeams().notifications;
    const QString pack = getSoundPackName();
    if (own) {
        // As with a server kick, this follows the setting of the ban notification in the sound
        // pack.
        m_kickedOrBanned = notes.isEnabled(pack, YOU_WERE_BANNED);
        notes.playNotification(m_scHandlerID, pack, YOU_WERE_BANNED, 0, QString(), kickerID, kickerName);
        printNotificationMessage(tr("You were banned %1 from the server by %2 %3").arg(D, M, R), YOU_WERE_BANNED,
                                 TextMessageType_ClientBanned, 0, QString());
    } else {
        const QString L = getClientLink(clientID, uniqueClientID, clientName);
        const int id =
            oldChannelID == m_currentChannelID ? CLIENT_WAS_BANNED_CURRENT_CHANNEL : CLIENT_WAS_BANNED_SERVER;
        notes.playNotification(m_scHandlerID, pack, id, 0, QString(), clientID, clientName, contactOf(uniqueClientID));
        printNotificationMessage(tr("%1 was banned %2 from the server by %3 %4").arg(L, D, M, R), id,
                                 TextMessageType_ClientBanned, clientID, uniqueClientID);
        emit clientDisconnected(m_scHandlerID, clientID);
    }
    finishClientMove(clientID, newChannelID, LEAVE_VISIBILITY, oldChannelID);
    forwardToPlugins<PluginExport_onClientBanFromServerEvent>(m_scHandlerID, clientID, oldChannelID, newChannelID,
                                                              visibility, kickerID, kickerName,
                                                              kickerUniqueIdentifier, time, kickMessage);
}

// Puts a client into the tree or moves it there, depending on the visibility, and announces it
// with clientMoved. Removal is not done here but in finishClientMove, so that the handlers can
// still use the item in between. Returns true only for the own client, when
// announceRecordingClients does.
bool ServerView::clientEnterView(anyID clientID, uint64 channelID, int visibility, const QString& clientName,
                                 int clientType, const QString& uniqueClientID, int talkPower)
{
    if (visibility == LEAVE_VISIBILITY) return false;
    if (visibility == ENTER_VISIBILITY) {
        int talker = 0;
        // If the query fails, the client counts as no talker. A lost connection or an ID that is
        // already gone is passed over silently, and other errors are logged.
        if (const unsigned int e = vmxclient_getClientVariableAsInt(m_scHandlerID, clientID, client_is_talker, &talker);
            e != ERROR_ok) {
            talker = 0;
            if (e != ERROR_not_connected && e != ERROR_invalid_clientid)
                svlog::error(m_scHandlerID,
                             QStringLiteral("Error querying is talker status in client enter view: %1").arg(e));
        }
        TreeItem* item = m_pTreeModel->getClientItem(clientID);
        // An ID that already has an item is logged, and that item is refreshed where it stands.
        // Creating a second one would leave two items for one client in the tree.
        const bool created = item == nullptr;
        if (!created) {
            svlog::warning(m_scHandlerID, QStringLiteral("Already have client with ID %1").arg(clientID));
        } else {
            item = new TreeItem(clientID, Client, clientName, uniqueClientID, clientType == 1);
        }
        item->setTalkPower(talkPower);
        item->setTalker(talker != 0);
        if (svSeams().whisper->isClientAllowed(m_scHandlerID, clientID)) item->setWhispering(true);
        item->setDescription(getClientVariableAsQString(m_scHandlerID, clientID, client_description));
        // A new item joins the model after its talk power, whisper state and description are set,
        // so views see it complete from the start. updateClient follows, when the item can be
        // found by its ID.
        if (created) m_pTreeModel->addItem(channelID, item);
        updateClient(clientID, clientName, false, false, nullptr);
        // A partner seen again (also in the client list after our own
        // reconnect, which prints no line) gets their greyed tab back.
        SvChat& chat = *svSeams().chat;
        for (const ChatTabSpecifier& tab : chat.getTabsOfServer(m_scHandlerID, uniqueClientID)) {
            // Tabs that are still active are skipped, and the loop stops after the first greyed
            // one has been given to the returning client.
            if (!chat.isInactive(tab)) continue;
            chat.clientRejoinedChat(tab, m_scHandlerID, clientID, clientName);
            break;
        }
    } else {
        if (visibility != RETAIN_VISIBILITY) uilog::assertion("visibility == RETAIN_VISIBILITY");
        m_pTreeModel->moveTreeItem(clientID, channelID, Client);
    }
    // Sent for clients that enter or stay. A leave has already returned at the top and does not
    // get here.
    emit clientMoved(m_scHandlerID, clientID, channelID, visibility, uniqueClientID);
    if (clientID == m_clientID) return announceRecordingClients(channelID);
    return false;
}

// Last step of the move handlers, after sound and line. It removes a leaving client, follows the
// own client into its new channel, and refreshes what depends on the channels' members: full
// state, 3D sound positions and the info frame. It may show a blocking box, during which this view
// can be deleted.
void ServerView::finishClientMove(anyID clientID, uint64 newChannelID, int visibility, uint64 oldChannelID)
{
    TreeItem* channel = newChannelID == 0 ? nullptr : m_pTreeModel->getChannelItem(newChannelID);
    if (visibility == LEAVE_VISIBILITY) {
        // The item goes first, followed by what is kept under the client's ID: the entry for
        // requested client information and the name used for speech.
        m_pTreeModel->removeClient(clientID);
        m_requestedClientInfos.remove(clientID);
        svSeams().notifications->removeClientSpeechName(m_scHandlerID, clientID);
    } else if (visibility == RETAIN_VISIBILITY && clientID == m_clientID) {
        if (m_pTreeView != nullptr) {
            // Expands the new channel and its parents so that the own client can be seen. The
            // climb ends at an item with ID 0 or when there is no parent left; a null channel
            // skips the loop.
            for (TreeItem* up = channel; up != nullptr && up->getID() != 0; up = up->getParent())
                m_pTreeView->expand(m_pTreeModel->indexOf(up));
        }
        // In subscribe mode 1, the channel the own client just left is unsubscribed again, unless
        // it is in the set of subscribed channels or a subscribe operation is still running.
        if (m_subscribeMode == 1 && m_subscribeOperation == 0 && !m_subscribedChannels.contains(oldChannelID)) {
            const QString code = registerSubscriptionAnswer();
            // The list of channels ends with a 0, which tells the client library where to stop.
            const uint64 ids[] = {oldChannelID, 0};
            if (vmxclient_requestChannelUnsubscribe(m_scHandlerID, ids, code.toUtf8().constData()) != ERROR_ok)
                svlog::error(m_scHandlerID, "Failed to request channel auto-unsubscribe");
        }
        // The talk power hint is shown only if the own client cannot speak here, the main window
        // is not minimized, no other window fills the screen and the user has not turned the hint
        // off. A box would otherwise open unseen or interrupt a fullscreen program.
        if (isTalkPowerTooLow() && !(m_pMainWindow != nullptr && m_pMainWindow->isMinimized()) &&
            !svSeams().mainWindow->isForegroundWindowFullscreen() &&
            svsettings::boolValue(QStringLiteral("Ask"), QStringLiteral("moderatedchannelinfo"), true)) {
            SvPromptRequest request;
            request.key = QStringLiteral("moderatedchannelinfo");
            request.kind = SvPromptRequest::Information;
            request.title = tr("Information");
            request.text = tr("<p>You entered a moderated channel. You can only speak<br>if you are granted "
                              "<strong>Talk power</strong>.</p><p>To request Talk Power, right-click on your name "
                              "and<br>select <strong>Request Talk Power</strong> in the popup menu.</p>");
            // One OK button and "Do not show again", which turns it off.
            request.offerDoNotShowAgain = true;
            // The box belongs to the main window: the tab may be closed
            // meanwhile, deleting this view.
            QPointer<ServerView> self(this);
            // The choice is saved before checking whether the view still exists. That is possible
            // because saving it uses no member of the view.
            if (svSeams().prompts->ask(m_pMainWindow, request).doNotShowAgain)
                svsettings::setValue(QStringLiteral("Ask"), QStringLiteral("moderatedchannelinfo"), false);
            if (self.isNull()) return;
            // Events ran while the box was open: find the item again.
            channel = newChannelID == 0 ? nullptr : m_pTreeModel->getChannelItem(newChannelID);
        }
    }
    // Both channels are refreshed, since one lost a client and the other gained one. This runs
    // after the removal above, so a client that left is no longer in the tree.
    updateChannelFullState(oldChannelID, nullptr);
    updateChannelFullState(newChannelID, channel);
    // With 3D sound on, the positions of all ordinary clients in the new channel are applied
    // again, not just that of the client that moved. Query clients are left out.
    if (channel != nullptr && svSeams().notifications->isSound3DActive()) {
        for (TreeItem* child : channel->children())
            if (child->getType() == Client && !child->isQueryClient())
                svSeams().notifications->applyClientPosition(m_scHandlerID, child->getID());
    }
    // Redraws the info frame if it currently shows the channel entered, so that its details match
    // the new members. Item type 2 is the value checked for a channel.
    if (channel != nullptr && m_pInfoFrame != nullptr && m_pInfoFrame->itemType() == 2 &&
        m_pInfoFrame->itemID() == newChannelID)
        m_pInfoFrame->showChannelInfo(m_scHandlerID, channel);
    // A client leaving the shown channel (to another one or off the server)
    // changes its client count as much as one coming in.
    if (oldChannelID != 0 && oldChannelID != newChannelID && m_pInfoFrame != nullptr &&
        m_pInfoFrame->itemType() == 2 && m_pInfoFrame->itemID() == oldChannelID) {
        // The channel is looked up again by its ID and skipped if it no longer has an item. For a
        // move within one channel or from channel 0 this part does not run.
        if (TreeItem* left = m_pTreeModel->getChannelItem(oldChannelID))
            m_pInfoFrame->showChannelInfo(m_scHandlerID, left);
    }
}
