// Connecting and reconnecting: accepting a connection request, resolving
// the address, the library call, the retries (server password, improved
// identity, autoreconnect, the server queued behind a running connection)
// and what the view reads once the connection is up.

#include "serverview.h"

#include <QPointer>
#include <QTimer>

#include "foundation/bbcodetext.h"
#include "foundation/channelpasswordcache.h"
#include "foundation/clienthelpers.h"
#include "seams/serverviewseams.h"
#include "serverviewsupport.h"
#include "treemodel.h"

namespace {
// The highest port a connection can name (ports are 16 bits).
constexpr int kHighestPort = 65535;

// Completes the seams on each call before handing them out; the methods below rely on this when
// they use members such as mainWindow or bookmarks without a null test.
ServerViewSeams& seams()
{
    ServerViewSeams& s = ServerViewSeams::current();
    s.fillStandIns();
    return s;
}

// The text is escaped before it goes into the span, because an address is free user input and a
// "<" in it would otherwise be read as markup in the message.
QString hostNameSpan(const QString& text)
{
    return QStringLiteral("<span class='TextMessage_HostName'>%1</span>").arg(escapeHtml(text));
}

// The address as entered, with the port unless it is the default one.
QString displayAddress(const ConnectInfo& info)
{
    // requestedPort is compared and shown, not port, because a lookup may replace port with the
    // one from its answer. The user thus reads the address as entered: with 9000 requested and
    // 9500 answered, the message ends in ":9000".
    if (info.requestedPort == kDefaultServerPort) return info.address;
    return QStringLiteral("%1:%2").arg(info.address, QString::number(info.requestedPort));
}
}  // namespace

void ServerView::onConnectToServer() { onConnectToServer(m_connectInfo, false); }

// Takes a request through its checks before m_connectInfo is replaced, so a refused or queued
// request leaves the current connection's data alone. A literal address goes straight to
// initiateConnection; a name goes through the lookup and gets there from onLookupFinished. The
// info may be m_connectInfo itself, as in onAutoreconnect, so the assignment below must stay
// harmless for the same object.
void ServerView::onConnectToServer(const ConnectInfo& info, bool reconnect)
{
    svlog::info(m_scHandlerID, QStringLiteral("Connect to server: ") + info.address);
    m_firstConnectPending = false;
    m_isReconnect = reconnect;
    // An automatic reconnect does not tell again of the sound devices used
    // in place of missing ones: the user heard of them on the first connect.
    setDeviceNoticeSuppressed(reconnect);
    if (info.address.isEmpty() || info.port == 0) {
        printMessage(tr("Invalid server address: <span class='TextMessage_HostName'>%1:%2</span>")
                         .arg(escapeHtml(info.address), QString::number(info.port)),
                     TextMessageType_ServerError);
        svlog::info(m_scHandlerID, "Invalid server address, aborting");
        return;
    }
    // One lookup at a time: its answer is written into m_connectInfo, so taking a new request now
    // would join the new server's data with the old server's address. The log line names the
    // address still being resolved, not the new one.
    if (m_lookupInProgress) {
        svlog::warning(m_scHandlerID,
                       QStringLiteral("Aborting connect because of still trying to resolve hostname ") + m_connectInfo.address);
        return;
    }
    // A tab holds one connection, so the request waits in m_nextConnectInfo while the running one
    // is ended, and connectToNextServer takes it from there. There is a single slot: a second
    // request made meanwhile replaces the first.
    if (m_connectStatus >= STATUS_CONNECTING) {
        m_nextConnectInfo = info;
        onDisconnectRequest(false);
        return;
    }
    m_connectInfo = info;
    m_connectInfo.address = m_connectInfo.address.trimmed();
    // The status is still 0 here, so the tab now shows "No server" until the
    // new server names itself: a tab used again for another server would
    // otherwise keep the previous server's name while it connects, and for
    // good when the attempt fails.
    emit serverNameChanged(m_scHandlerID, getServerNameCached());
    // A reconnect keeps the sound pack in use, which may differ by now from the one named in the
    // connect info.
    if (!reconnect) m_soundPackName = m_connectInfo.soundPack;
    m_showQueryClients = m_connectInfo.showServerQueryClients;
    // No lookup is needed for a literal address. Both fields a lookup would have filled are set
    // here, since initiateConnection reads resolvedAddress and its message reads requestedPort.
    if (isIpAddressLiteral(m_connectInfo.address)) {
        m_connectInfo.resolvedAddress = m_connectInfo.address;
        m_connectInfo.requestedPort = m_connectInfo.port;
        initiateConnection();
        return;
    }
    // Set before the lookup starts: if the answer came back within the call, onLookupFinished
    // would clear the flag, and setting it afterwards would block later connects.
    m_lookupInProgress = true;
    // The window's disconnect entries (and their shortcuts) follow the
    // attempt; a menu that is never opened would leave them as they were.
    seams().mainWindow->updateDisconnectActions();
    printMessage(tr("Trying to resolve hostname %1").arg(hostNameSpan(m_connectInfo.address)), TextMessageType_Normal);
    svlog::info(m_scHandlerID, QStringLiteral("Trying to resolve ") + m_connectInfo.address);
    // Travels through the lookup and comes back to onLookupFinished, where its negation is passed
    // on when the resolved address is recorded.
    const bool known = seams().mainWindow->isResolvedAddress(m_connectInfo.address);
    seams().bookmarks->lookup(m_connectInfo.address, m_connectInfo.port, known, this,
                              [this](const QString& address, int port, const QString& queried, bool k, uint status) {
                                  onLookupFinished(address, port, queried, k, status);
                              });
}

// Handles the one answer of a lookup. Success returns early through initiateConnection, which
// refreshes the disconnect entries itself; the failures run on to the end, where the entries are
// refreshed and a reconnect is scheduled again. A status other than 0, 1 or 2 takes that same path
// without a message.
void ServerView::onLookupFinished(const QString& address, int port, const QString& queriedAddress, bool known,
                                  uint status)
{
    svlog::info(m_scHandlerID, QStringLiteral("Lookup finished: %1 %2 %3 %4 %5")
                                   .arg(address, QString::number(port), queriedAddress, QString::number(known ? 1 : 0),
                                        QString::number(status)));
    // Any answer ends the lookup; leaving the flag set here would refuse
    // every later connect of this tab.
    m_lookupInProgress = false;
    // Another connection may have begun while the name was being resolved. Going on would start a
    // second one on the same handler, so the answer is dropped, and no retry is scheduled either.
    if (m_connectStatus != STATUS_DISCONNECTED) {
        printMessage(tr("Aborting connection attempt to '%1', already connecting").arg(escapeHtml(queriedAddress)),
                     TextMessageType_ServerError);
        svlog::info(m_scHandlerID, "Connection attempt aborted, already connecting");
        return;
    }
    if (status == 0 && (port < 0 || port > kHighestPort)) {
        // A name server's answer carries any whole number as its port; cut
        // to 16 bits it would connect to another server (70000 to 4464, -1
        // to 65535), so the answer is refused and the user told.
        printMessage(tr("The name server gave '%1' the port %2, which does not exist: ports go from 0 to %3.")
                         .arg(escapeHtml(queriedAddress), QString::number(port), QString::number(kHighestPort)),
                     TextMessageType_ServerError);
        svlog::info(m_scHandlerID, QStringLiteral("Resolve refused, port out of range: %1").arg(port));
    } else if (status == 0) {
        m_connectInfo.resolvedAddress = address;
        // Filled once, before port is overwritten. With 9000 entered and 9500 answered,
        // requestedPort becomes 9000 and port 9500; a later reconnect passes the same info in
        // again, finds 9000 already there and does not mistake 9500 for what the user typed.
        if (m_connectInfo.requestedPort == 0) m_connectInfo.requestedPort = m_connectInfo.port;
        // The range check above makes this narrowing lossless.
        m_connectInfo.port = static_cast<quint16>(port);
        svlog::info(m_scHandlerID, QStringLiteral("Resolve successful: %1:%2").arg(address, QString::number(port)));
        seams().mainWindow->setResolvedAddress(m_connectInfo.address, !known);
        initiateConnection();
        return;
    } else if (status == 1) {
        printMessage(tr("The VMDNS server '%1' does not know '%2'").arg(escapeHtml(address), escapeHtml(queriedAddress)),
                     TextMessageType_ServerError);
        svlog::info(m_scHandlerID, QStringLiteral("VMDNS ") + address + QStringLiteral(" does not know ") + queriedAddress);
    } else if (status == 2) {
        printMessage(tr("Failed to resolve hostname '%1'").arg(escapeHtml(m_connectInfo.address)), TextMessageType_ServerError);
        svlog::info(m_scHandlerID, QStringLiteral("Failed to resolve ") + m_connectInfo.address);
    }
    seams().mainWindow->updateDisconnectActions();
    // A failed lookup ends a connect made by the user, while a reconnect keeps trying until the
    // user asks to disconnect. onAutoreconnect tests the state again, as it can change during the
    // delay.
    if (m_isReconnect && !m_disconnectRequested)
        QTimer::singleShot(kAutoreconnectDelayMs, this, &ServerView::onAutoreconnect);
}

// Starts the library connection from what m_connectInfo holds, so resolvedAddress and port must be
// set. The password and identity retries call it directly and thereby reuse the address resolved
// before. A start that the library accepts leaves the status at connecting; the failure exits have
// to put it back.
void ServerView::initiateConnection()
{
    svlog::info(m_scHandlerID, QStringLiteral("Initiating connection: %1:%2 %3")
                                   .arg(m_connectInfo.resolvedAddress, QString::number(m_connectInfo.port),
                                        m_connectInfo.address));
    printMessage(tr("Trying to connect to server on %1").arg(hostNameSpan(displayAddress(m_connectInfo))),
                 TextMessageType_Normal);
    // Set ahead of the slow steps below. An exit that left it standing after a failure would make
    // onConnectToServer queue later requests behind a connection that does not exist, which is why
    // the failure paths reset the status, sync the tree and refresh the entries together.
    m_connectStatus = STATUS_CONNECTING;
    // A close mark belongs to the connection it was set for: one left from
    // before would close the tab at this connection's end.
    m_closeWhenDisconnected = false;
    syncTreeSeam();
    // Until the library reports the first status, only this refresh lets
    // "Disconnect from Current" (Ctrl+D) cancel the attempt.
    seams().mainWindow->updateDisconnectActions();

    updatePlaybackDevice();
    updateCaptureDevice();
    loadHotkeyProfile(m_connectInfo.hotkeyProfile);

    QString channelPath;
    QString channelPassword;
    bool byId = false;
    // Chooses the channel to enter. A reconnect returns to the channel the user was last in, with
    // its cached password; otherwise a default channel id wins over a default channel path. An id
    // of 42 becomes the text "\/42", with byId passed to the library as 1.
    if (m_isReconnect) {
        channelPath = m_currentChannelPath;
        channelPassword = ChannelPasswordCache::forServer(m_scHandlerID)->password(m_currentChannelID);
    } else if (m_connectInfo.defaultChannelId != 0) {
        channelPath = QStringLiteral("\\/") + QString::number(m_connectInfo.defaultChannelId);
        channelPassword = m_connectInfo.defaultChannelPassword;
        byId = true;
    } else {
        channelPath = m_connectInfo.defaultChannel;
        channelPassword = m_connectInfo.defaultChannelPassword;
    }
    QList<QByteArray> storage;
    char** channelArray = channelPathToArray(channelPath, QStringLiteral("/"), storage);

    onSetPhoneticsNickname(m_connectInfo.phoneticNickname);

    // The extracted key is written back, so a retry starts from the cleaned text. The token is set
    // on the client before vmxclient_startConnection, as it belongs to the connection about to be
    // made.
    m_connectInfo.privilegeKey = extractTokenFromLog(m_connectInfo.privilegeKey);
    if (vmxclient_setClientSelfVariableAsString(m_scHandlerID, client_default_token,
                                                m_connectInfo.privilegeKey.toUtf8().constData()) != 0) {
        svlog::error(m_scHandlerID, "Failed to set default token when connecting");
    } else {
        // Results 0 and 3 both pass without a log entry. A failure here does not stop the
        // connection attempt.
        const unsigned int flushed = vmxclient_flushClientSelfUpdates(m_scHandlerID, nullptr);
        if (flushed != 0 && flushed != 3) svlog::error(m_scHandlerID, "Failed to flush default token when connecting");
    }

    if (hardwareId().isEmpty()) computeHardwareId();
    seams().toolWindows->updateOwnBadges(m_scHandlerID, 0);

    // Kept in a variable so that the bytes outlive the call. The toUtf8() temporaries in the
    // argument list last until the end of that statement; taking a constData() pointer from one
    // into a variable beforehand would leave it dangling.
    const QByteArray identity = seams().identities->getIdentity(m_connectInfo.identity).toUtf8();
    const unsigned int result = vmxclient_startConnection(
        m_scHandlerID, identity.constData(), m_connectInfo.resolvedAddress.toUtf8().constData(), m_connectInfo.port,
        m_connectInfo.nickname.trimmed().toUtf8().constData(), const_cast<const char**>(channelArray), byId ? 1 : 0,
        channelPassword.toUtf8().constData(), m_connectInfo.serverPassword.toUtf8().constData(),
        hardwareId().constData());
    // Releases the array of pointers alone, not the strings; storage lives until the function
    // ends.
    delete[] channelArray;
    if (result == 0) return;

    if (result == ERROR_could_not_validate_client_identity) {
        SvPromptRequest request;
        request.key = QStringLiteral("setupIdentity");
        request.kind = SvPromptRequest::Warning;
        request.title = tr("Warning");
        request.text = tr("You need to setup your identity.");
        // The box belongs to the main window: the tab may be closed meanwhile.
        QPointer<ServerView> self(this);
        seams().prompts->ask(m_pMainWindow, request);
        // The view can be destroyed while the question is open, and any member used after that
        // would be read from freed memory.
        if (self.isNull()) return;
        seams().mainWindow->openIdentityManager();
        m_connectStatus = STATUS_DISCONNECTED;
        syncTreeSeam();
        seams().mainWindow->updateDisconnectActions();
        return;
    }
    char* text = nullptr;
    // Without a text for the error there is nothing to show, but the attempt must still be closed,
    // or the tab would stay at connecting.
    if (vmxclient_getErrorMessage(result, &text) != 0 || text == nullptr) {
        m_connectStatus = STATUS_DISCONNECTED;
        syncTreeSeam();
        seams().mainWindow->updateDisconnectActions();
        return;
    }
    const QString message = QString::fromUtf8(text);
    vmxclient_freeMemory(text);
    seams().notifications->playNotification(m_scHandlerID, m_soundPackName, NOTIFY_SERVER_ERROR);
    printMessage(tr("Failed to connect to server: ") + escapeHtml(message), TextMessageType_ServerError);
    svlog::warning(m_scHandlerID, QStringLiteral("Error in vmxclient_startConnection: %1 (%2)")
                                      .arg(message, QString::number(result)));
    m_connectStatus = STATUS_DISCONNECTED;
    syncTreeSeam();
    seams().mainWindow->updateDisconnectActions();
}

void ServerView::onHandleInvalidServerPassword()
{
    if (m_connectStatus != STATUS_DISCONNECTED) return;
    seams().mainWindow->setConnectDialogOpen(true);
    SvPromptRequest request;
    request.key = QStringLiteral("serverPassword");
    request.kind = SvPromptRequest::TextInput;
    request.title = tr("Password");
    request.text = tr("Enter server password:");
    request.echoMode = QLineEdit::Password;
    // The status is tested before and after this call, because the user may connect this tab some
    // other way while typing.
    const SvPromptAnswer answer = seams().prompts->ask(this, request);
    seams().mainWindow->setConnectDialogOpen(false);
    // Events ran while the question was open: only a still idle tab retries.
    if (answer.accepted() && m_connectStatus == STATUS_DISCONNECTED) {
        // Kept in m_connectInfo, so later reconnects of this tab use the same password without
        // asking again.
        m_connectInfo.serverPassword = answer.text;
        initiateConnection();
    }
}

// Acts on the identity this connection uses and leaves handled untouched for any other, so the
// caller can tell whether this view took it. The identity must be stored before the retry, because
// initiateConnection reads it back by its name.
void ServerView::onImprovedIdentityAvailable(const QString& identityName, const QString& identity, bool* handled)
{
    if (identityName != m_connectInfo.identity) return;
    seams().identities->setIdentity(identityName, identity);
    initiateConnection();
    if (handled != nullptr) *handled = true;
}

// Runs after a delay, so it checks everything anew: the user may have connected or asked to
// disconnect since. If a condition no longer holds, the reconnect mark is dropped and the next
// connect counts as a fresh one.
void ServerView::onAutoreconnect()
{
    if (m_connectStatus == STATUS_DISCONNECTED && !m_connectInfo.address.isEmpty() && m_connectInfo.port != 0 &&
        !m_disconnectRequested) {
        svlog::info(m_scHandlerID, "Autoreconnecting");
        char* nickname = nullptr;
        // The nickname is read from the library so that a name changed during the session survives
        // the reconnect. If that fails, the earlier nickname stays and the reconnect goes on.
        const unsigned int error = vmxclient_getClientSelfVariableAsString(m_scHandlerID, client_nickname, &nickname);
        if (error == 0 && nickname != nullptr) {
            m_connectInfo.nickname = QString::fromUtf8(nickname);
            vmxclient_freeMemory(nickname);
        } else {
            svlog::warning(m_scHandlerID, QStringLiteral("Failed to getClientSelfVariableAsString %1").arg(error));
        }
        m_isReconnect = true;
        seams().mainWindow->updateDisconnectActions();
        onConnectToServer(m_connectInfo, true);
        return;
    }
    m_isReconnect = false;
}

void ServerView::connectToNextServer()
{
    svlog::info(m_scHandlerID, "Connecting to next server...");
    // Copied first, since the queued entry is emptied before the connect and may be filled again
    // by it. Port 0 marks the slot as used up: onConnectToServer refuses such an entry as invalid.
    const ConnectInfo next = m_nextConnectInfo;
    m_nextConnectInfo.port = 0;
    m_nextConnectInfo.requestedPort = 0;
    m_nextConnectInfo.showServerQueryClients = false;
    m_nextConnectInfo.defaultChannelId = 0;
    onConnectToServer(next, false);
}

// Collects what the view needs from the new connection. The order matters: the server's unique
// identifier is read first because the bookmark, the password cache and the stored subscribe mode
// are looked up with it, and connected is emitted last so that its receivers find the state filled
// in.
void ServerView::handleConnected()
{
    m_disconnectRequested = false;
    m_postConnectDone = false;
    if (const unsigned int error = vmxclient_getClientID(m_scHandlerID, &m_clientID); error != 0) {
        m_clientID = 0;
        svlog::error(m_scHandlerID, QStringLiteral("Error getting own client ID after connecting: %1").arg(error));
    }
    char* uid = nullptr;
    // A successful call that yields no text counts as a failure too, so m_ownUID is empty rather
    // than left over from an earlier connection.
    if (const unsigned int error = vmxclient_getClientSelfVariableAsString(m_scHandlerID, client_unique_identifier, &uid);
        error != 0 || uid == nullptr) {
        m_ownUID.clear();
        svlog::error(m_scHandlerID, QStringLiteral("Error getting own client UID after connecting: %1").arg(error));
    } else {
        m_ownUID = QString::fromUtf8(uid);
        vmxclient_freeMemory(uid);
    }
    m_serverUID = getServerVariableAsQString(m_scHandlerID, virtualserver_unique_identifier);
    seams().bookmarks->setServerUID(m_scHandlerID, m_serverUID, m_connectInfo.bookmarkUuid);
    syncTreeSeam();
    m_pTreeModel->addServer(getServerVariableAsQString(m_scHandlerID, virtualserver_name));
    emit serverNameChanged(m_scHandlerID, getServerNameCached());
    // A reconnect keeps the passwords already in the cache, the same ones initiateConnection used
    // to return to the channel.
    if (!m_isReconnect) ChannelPasswordCache::forServer(m_scHandlerID)->load(m_serverUID);
    m_connectInfo.connectedSince = QDateTime::currentDateTime();
    m_lastServerInfoRequest = QTime();
    seams().mainWindow->updateHosterButton();
    m_pTreeModel->setServerAddress(m_connectInfo.address, m_connectInfo.requestedPort);
    seams().notifications->setServerSpeechName(m_scHandlerID,
                                               getServerVariableAsQString(m_scHandlerID, virtualserver_name_phonetic));
    seams().mainWindow->updateSelfActionIcons(m_scHandlerID);
    const int stored = seams().mainWindow->storedSubscribeMode(m_serverUID);
    // A negative value means no mode is stored for this server, and the default applies; 0 is a
    // valid stored mode.
    m_subscribeMode = stored >= 0 ? static_cast<quint32>(stored) : defaultSubscribeMode();
    emit connected(m_scHandlerID);
}
