// Connection status changes: what each status the library reports sets up,
// prints and plays, and after a disconnect the choice between the queued
// next server, an autoreconnect and the end of the connection.

#include "serverview.h"

#include <QTimer>

#include "foundation/bbcodetext.h"
#include "foundation/channelpasswordcache.h"
#include "foundation/clienthelpers.h"
#include "foundation/textformat.h"
#include "pluginsupport.h"
#include "seams/serverviewseams.h"
#include "seams/serverviewtreeseam.h"
#include "serverviewsupport.h"
#include "treeitem.h"
#include "treemodel.h"
#include "treeview.h"

namespace {
// The callers below use the members without a null check, so each access comes through here and
// fillStandIns() runs before it.
ServerViewSeams& seams()
{
    ServerViewSeams& s = ServerViewSeams::current();
    s.fillStandIns();
    return s;
}

const char* flag(bool on) { return on ? "1" : "0"; }

// The away status "away" (0 present).
constexpr int kAwayStatusAway = 1;
}  // namespace

// Stores and announces the new status, runs the handler for it and tells the plug-ins last. On a
// disconnect they are therefore called after resetConnectionState() has cleared the server and
// client identifiers, and after connectToNextServer() if a server was queued.
void ServerView::onConnectStatusChange(int newStatus, uint errorNumber)
{
    // The range test relies on disconnected being the lowest status value and established the
    // highest. A value outside leaves m_connectStatus as it was, and neither signals nor plug-ins
    // hear of it.
    if (newStatus < STATUS_DISCONNECTED || newStatus > STATUS_CONNECTION_ESTABLISHED) {
        // The library reports only its own status values: no server or
        // plug-in chooses them, so this is a fault of the program itself.
        svlog::critical(m_scHandlerID, QStringLiteral("Invalid new Status in onConnectStatusChange %1").arg(newStatus));
        return;
    }
    // Stored before the signals go out, so a directly connected slot that reads the status finds
    // the new one. The handlers run after the signals: on a disconnect such a slot still finds the
    // identifiers of the connection that ended.
    m_connectStatus = newStatus;
    syncTreeSeam();
    emit statusChanged(m_scHandlerID, newStatus);
    emit m_pTreeSeam->statusChanged(m_scHandlerID, newStatus);

    // Turned off only by handleConnectedStatus(), when the host message makes the client leave
    // again.
    bool tellPlugins = true;
    switch (newStatus) {
    case STATUS_CONNECTING:
        svlog::info(m_scHandlerID, "Connect status: Connecting");
        // Cleared with each new attempt. Left set, a kick from the previous connection would
        // silence the sound of the next ordinary disconnect.
        m_kickedOrBanned = false;
        break;
    case STATUS_CONNECTED:
        tellPlugins = handleConnectedStatus();
        break;
    case STATUS_CONNECTION_ESTABLISHING:
        svlog::info(m_scHandlerID, "Connect status: Establishing connection");
        m_pTreeModel->setAllChannelsExpanded(true);
        if (m_pTreeView != nullptr) m_pTreeView->expandAll();
        break;
    case STATUS_CONNECTION_ESTABLISHED:
        handleEstablishedStatus();
        break;
    case STATUS_DISCONNECTED:
        handleDisconnectedStatus(errorNumber);
        break;
    }
    if (tellPlugins && g_pluginSupport != nullptr)
        g_pluginSupport->forward<PluginExport_onConnectStatusChangeEvent>(m_scHandlerID, newStatus, errorNumber);
}

// Returns false if the host message makes the client leave. The welcome message, banner, device
// lines and version warning are then skipped, and the caller does not forward this status to the
// plug-ins.
bool ServerView::handleConnectedStatus()
{
    svlog::info(m_scHandlerID, "Connect status: Connected");
    m_bookmarkServerUID =
        m_connectInfo.bookmarkUuid.isNull() ? QString() : seams().bookmarks->bookmarkServerUID(m_connectInfo.bookmarkUuid);
    // Once connected, the key is dropped from the connect info and, if the connection has a
    // bookmark, from that too, so neither still holds it for a later connect.
    if (!m_connectInfo.privilegeKey.isEmpty()) {
        m_connectInfo.privilegeKey.clear();
        if (!m_connectInfo.bookmarkUuid.isNull()) seams().bookmarks->removeToken(m_connectInfo.bookmarkUuid.toString());
    }
    handleConnected();
    seams().notifications->playNotification(m_scHandlerID, m_soundPackName, NOTIFY_CONNECTION_CONNECTED);
    printNotificationMessage(
        tr("Connected to Server: %1")
            .arg(channelLinkBBCode(0, getServerVariableAsQString(m_scHandlerID, virtualserver_name))),
        NOTIFY_CONNECTION_CONNECTED, TextMessageType_Connected, 0, QString());
    // The mode that asks the client to leave has scheduled the disconnect.
    if (!showHostMessage()) return false;
    printWelcomeMessage();
    updateHostBanner();
    showDeviceReplacedNotice();
    printSoundDeviceState();
    const qint64 build = getServerBuildNumber(m_scHandlerID);
    // Compared unsigned, so a build of -1 becomes the largest 64-bit value and raises no warning.
    // A signed comparison would call such a server outdated.
    if (static_cast<quint64>(build) < kOutdatedServerBuild) {
        // Shown without waiting for the answer: the plug-ins must hear of
        // this status before the next ones arrive.
        SvPromptRequest request;
        request.key = QStringLiteral("outdatedServer");
        request.kind = SvPromptRequest::Warning;
        request.title = tr("Warning");
        request.text =
            tr("<p>This server version is outdated.</p><p style=\"color:red;font-weight:bold;\">Recent versions of the "
               "Vocamesh Client will not function properly on this server.</span></p><p>Please contact the hoster to "
               "update this Vocamesh server.</p>");
        seams().prompts->show(this, request);
    }
    return true;
}

void ServerView::handleEstablishedStatus()
{
    svlog::info(m_scHandlerID, "Connect status: Connection established");
    if (m_pPermissionsManager != nullptr) m_pPermissionsManager->requestPermissions();
    m_pTreeModel->refreshExpandState();
    // A failed connection initialization counts as a first attempt again from here on: while this
    // is false, handleDisconnectedStatus() plays the error sound for it and does not retry.
    m_isReconnect = false;
    setDeviceNoticeSuppressed(false);
    // The view is the timer's context object, so the call is dropped if the view is destroyed
    // before the delay is over.
    QTimer::singleShot(kPostConnectDelayMs, this, &ServerView::onHandlePostConnect);
    setServerIconPath(QString());
    updateUnreadOfflineMessages(STATUS_CONNECTION_ESTABLISHED);
    emit serverViewConnectionEstablished(m_scHandlerID);
    if (!m_connectInfo.bookmarkUuid.isNull()) seams().bookmarks->onConnectionEstablished(m_scHandlerID, m_connectInfo.bookmarkUuid);
    seams().chat->addNewTab(getChannelVariableAsQString(m_scHandlerID, m_currentChannelID, channel_name),
                            ChatTabSpecifier{m_scHandlerID, TextMessageTarget_CHANNEL, m_currentChannelID, {}, {}});
    // Set again below only if the away state is really taken over. With the common status 1 and
    // the own flag 0 it becomes true; with the own flag already 1, or if reading the flag fails,
    // it stays false and no away request is made.
    m_autoAwaySet = false;
    int away = 0;
    if (seams().serverTabs->commonAwayStatus() == kAwayStatusAway &&
        vmxclient_getClientSelfVariableAsInt(m_scHandlerID, client_away, &away) == 0 && away != kAwayStatusAway) {
        m_autoAwaySet = true;
        // The away state taken over from the other tabs is no change the
        // user made here: its echo plays no sound.
        m_suppressNextAwayNotification = true;
        setAway(true, seams().serverTabs->commonAwayMessage());
    }
    emit postConnected(m_scHandlerID);
    // The own client may not be in the tree, and then the selection stays as it is.
    if (TreeItem* own = m_pTreeModel->getClientItem(m_clientID)) m_pTreeView->setCurrentIndex(m_pTreeModel->indexOf(own));
}

// Works in three steps: report the end and decide whether to reconnect, reset the state, then
// start exactly one follow-up. The report has to come first, because it reads m_clientID and
// m_disconnectRequested, which resetConnectionState() clears.
void ServerView::handleDisconnectedStatus(unsigned int errorNumber)
{
    svlog::info(m_scHandlerID, "Connect status: Disconnected");
    // Needs the server identifier, which the reset further down empties.
    seams().fileTransfer->clearFailedIcons(m_serverUID);
    if (seams().notifications->isRecording(m_scHandlerID)) {
        seams().notifications->stopRecording(m_scHandlerID);
        svlog::info(m_scHandlerID, "Stopped recording");
    }
    // Stays false for an outdated client and for errors without a case of their own, so neither
    // leads to an autoreconnect.
    bool reconnect = false;
    switch (errorNumber) {
    case ERROR_ok:
    case ERROR_server_is_shutting_down:
        // A server that shuts down is expected back and gets an autoreconnect; a plain ERROR_ok,
        // the ordinary end, does not.
        reconnect = errorNumber == ERROR_server_is_shutting_down;
        // The id is 0 after a reset, so an attempt that ends before a new id is set gives neither
        // sound nor line. After a kick or ban the line is still printed, only the sound is left
        // out.
        if (m_clientID != 0) {
            if (!m_kickedOrBanned)
                seams().notifications->playNotification(m_scHandlerID, m_soundPackName, NOTIFY_CONNECTION_DISCONNECTED);
            printNotificationMessage(tr("Disconnected from server"), NOTIFY_CONNECTION_DISCONNECTED,
                                     TextMessageType_Disconnected, 0, QString());
        }
        svlog::info(m_scHandlerID, QStringLiteral("Disconnected or forced to leave, want autoreconnect = ") + flag(reconnect));
        break;
    case ERROR_connection_lost:
        // If the connection breaks while a requested disconnect is under way, the user wanted to
        // leave anyway, so it is not built up again.
        reconnect = !m_disconnectRequested;
        seams().notifications->playNotification(m_scHandlerID, m_soundPackName, NOTIFY_CONNECTION_LOST_CONNECTION);
        printNotificationMessage(tr("Connection to server lost"), NOTIFY_CONNECTION_LOST_CONNECTION,
                                 TextMessageType_Disconnected, 0, QString());
        svlog::info(m_scHandlerID, QStringLiteral("Connection lost, want autoreconnect = ") + flag(reconnect));
        break;
    case ERROR_failed_connection_initialization:
        // Only a failed reconnect is tried again; a first attempt that fails ends here. The sound
        // follows the opposite rule, so a server that stays away does not sound an error at every
        // retry, though the line is printed each time.
        reconnect = m_isReconnect;
        if (!m_isReconnect) seams().notifications->playNotification(m_scHandlerID, m_soundPackName, NOTIFY_SERVER_ERROR);
        printMessage(tr("Failed to connect to server"), TextMessageType_ServerError);
        svlog::info(m_scHandlerID, QStringLiteral("Failed to connect to server, want autoreconnect = ") + flag(reconnect));
        seams().mainWindow->setResolvedAddress(m_connectInfo.address, false);
        break;
    case ERROR_client_version_outdated_please_update:
        showClientOutdatedWarning();
        svlog::info(m_scHandlerID, "Failed to connect to server because client is too old");
        break;
    default: {
        QString text;
        char* message = nullptr;
        // On success the library hands over a string that the caller must release, so it is copied
        // into the QString before it is freed. A failed lookup or an empty text becomes "Unknown".
        if (vmxclient_getErrorMessage(errorNumber, &message) == 0 && message != nullptr) {
            text = QString::fromUtf8(message);
            vmxclient_freeMemory(message);
        }
        if (text.isEmpty()) text = tr("Unknown");
        seams().notifications->playNotification(m_scHandlerID, m_soundPackName, NOTIFY_CONNECTION_DISCONNECTED);
        printMessage(tr("Disconnected from server (%1)").arg(escapeHtml(text)), TextMessageType_Disconnected);
        svlog::info(m_scHandlerID, QStringLiteral("Disconnected from server, no autoreconnect: ") + text);
        break;
    }
    }
    // Has to run before any follow-up: connectToNextServer() would otherwise start with the old
    // connection's state, or have its own wiped by a later reset.
    resetConnectionState();
    // A queued server wins even if an autoreconnect was wanted. It counts only with both an
    // address and a port other than 0.
    if (!m_nextConnectInfo.address.isEmpty() && m_nextConnectInfo.port != 0) {
        connectToNextServer();
    } else if (!reconnect) {
        m_isReconnect = false;
        setDeviceNoticeSuppressed(false);
        QTimer::singleShot(kShortDelayMs, this, &ServerView::onEmitDisconnectedSucessfully);
    } else {
        // m_isReconnect is not touched on this path, so a reconnect that failed is still known as
        // one at the next attempt.
        QTimer::singleShot(kAutoreconnectDelayMs, this, &ServerView::onAutoreconnect);
    }
}

// The order matters: whatever is saved under the server identifier or from the subscribed set goes
// first, the signals follow while m_serverUID is still filled, and the identifiers are emptied
// after them.
void ServerView::resetConnectionState()
{
    closeServerChangedQuestion();
    m_disconnectRequested = false;
    updateContextActions();
    // Saved under the server identifier, so it must come before m_serverUID is cleared.
    ChannelPasswordCache::forServer(m_scHandlerID)->save(m_serverUID);
    seams().notifications->removeServerSpeechName(m_scHandlerID);
    seams().toolWindows->clearAvatars(m_scHandlerID);
    m_pendingChannelPasswords.clear();
    m_pendingChannelSettings.clear();
    // Parked by client id until the partner's identifier comes: kept past
    // the end, the next connection's answer for whoever holds that id then
    // printed the old line as said to them.
    m_pendingPrivateMessages.clear();
    m_subscribeOperation = 0;
    // A switch waiting for an answer that will not come: its mode is kept
    // (and stored) as a switch while disconnected keeps it, its requests go.
    m_subscribeSwitchWaiting = false;
    m_subscribeEventChannels.clear();
    m_queryClientPowers.clear();
    m_queryClientViewPower = 0;
    // Must stay ahead of the next three assignments. saveSubscriptions() checks the two
    // post-connect flags and writes m_subscribedChannels: with the set cleared first it would
    // store an empty one, and with the pending flag cleared first a half-restored one could
    // replace the file.
    saveSubscriptions(false);
    m_postConnectRestorePending = false;
    m_postConnectDone = false;
    m_subscribedChannels.clear();
    m_requestedClientInfos.clear();
    m_clientID = 0;
    syncTreeSeam();
    m_pInfoFrame->showServerInfo(m_scHandlerID, 0);
    // Dropped before the tree is cleared, so that it does not go on pointing at an item of the old
    // connection.
    m_pContextItem = nullptr;
    m_pTreeModel->clear(true);
    m_forcedPushToTalk = false;
    m_serverProtocolVersion = 0;
    m_autoAwaySet = false;
    m_suppressNextAwayNotification = false;
    m_unreadOfflineMessages = 0;
    if (vmxclient_setClientSelfVariableAsInt(m_scHandlerID, client_is_channel_commander, 0) != 0)
        svlog::error(m_scHandlerID, "Failed to clear channel commander flag on disconnect");
    emit clientDisconnected(m_scHandlerID, 0);
    emit connectionLost(m_scHandlerID);
    emit m_pTreeSeam->connectionLost(m_scHandlerID);
    m_serverUID.clear();
    m_bookmarkServerUID.clear();
    // The second sync passes on the emptied identifiers; the first one followed the cleared client
    // id, ahead of the signals.
    syncTreeSeam();
    seams().mainWindow->updateTrayToolTip();
    seams().mainWindow->updateHosterButton();
    seams().notifications->removeClientSpeechName(m_scHandlerID, 0);
    seams().notifications->removeChannelSpeechName(m_scHandlerID, 0);
    seams().mainWindow->updateAllActions();
    // Adds whole seconds: connected at 12:00:00 and ended at 12:01:30 gives 90. The time is made
    // invalid afterwards, so a failed reconnect that comes through here does not count the same
    // span twice.
    if (m_connectInfo.connectedSince.isValid()) {
        seams().bookmarks->addConnectedTime(m_connectInfo.bookmarkUuid,
                                            m_connectInfo.connectedSince.secsTo(QDateTime::currentDateTime()));
    }
    m_connectInfo.connectedSince = QDateTime();
}
