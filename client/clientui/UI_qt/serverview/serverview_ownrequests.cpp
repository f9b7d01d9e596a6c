// The own client's state and requests (away, mute, talk power, priority
// speaker, channel commander, descriptions, local mute, phonetic nickname),
// and the steps after a connection is established: host message, unread
// offline messages and the post-connect work.

#include "serverview.h"

#include <QPointer>
#include <QAction>
#include <QApplication>
#include <QTimer>

#include "errorcallbacklist.h"
#include "foundation/bbcodetext.h"
#include "foundation/clienthelpers.h"
#include "foundation/textformat.h"
#include "seams/serverviewseams.h"
#include "serverviewsupport.h"
#include "treeitem.h"
#include "treemodel.h"
#include "treeview.h"
#include "foundation/settings/settingsdatabase.h"
#include "pluginsupport.h"

namespace {
// The callers here dereference members such as prompts, serverTabs and bookmarks without a null
// test, so they should get the seams through this helper, which runs fillStandIns() on each access
// before it hands out the reference.
ServerViewSeams& seams()
{
    ServerViewSeams& s = ServerViewSeams::current();
    s.fillStandIns();
    return s;
}

// Two result codes count as success. A caller that compared with ERROR_ok alone would log the
// second one as an error, and onSetPhoneticsNickname() would return before it stores the name.
bool flushOk(unsigned int result) { return result == ERROR_ok || result == ERROR_ok_0003; }

// Host message modes of a server.
enum HostMessageMode { HostMessageNone = 0, HostMessageLog = 1, HostMessageModal = 2, HostMessageModalQuit = 3 };
}  // namespace

// ---- own-client state

void ServerView::setAway(bool away, const QString& message)
{
    // Runs only when the client comes back, and before any request, so it takes effect even if
    // setting the variables fails afterwards.
    if (!away) seams().serverTabs->resetAwayStatus();
    // The flag and its text are set first and then flushed once, together. Each step runs only if
    // the one before gave ERROR_ok, so a failed set leaves out the flush and its own code is the
    // one that reaches the log line.
    unsigned int error = vmxclient_setClientSelfVariableAsInt(m_scHandlerID, client_away, away ? 1 : 0);
    if (error == ERROR_ok)
        error = vmxclient_setClientSelfVariableAsString(m_scHandlerID, client_away_message, message.toUtf8().constData());
    if (error == ERROR_ok) error = vmxclient_flushClientSelfUpdates(m_scHandlerID, nullptr);
    if (!flushOk(error)) svlog::error(m_scHandlerID, QStringLiteral("Error setting away status: %1").arg(error));
}

namespace {
// Sets one on/off variable of the own client and flushes it at once. The failure text is a prefix
// that the error number is appended to, so it has to end with its own separator, as in "Error
// setting input mute: ".
void setOwnFlag(uint64 h, int variable, bool on, const char* failure)
{
    unsigned int error = vmxclient_setClientSelfVariableAsInt(h, static_cast<uint64>(variable), on ? 1 : 0);
    if (error == ERROR_ok) error = vmxclient_flushClientSelfUpdates(h, nullptr);
    if (!flushOk(error)) svlog::error(h, QString::fromUtf8(failure) + QString::number(error));
}
}  // namespace

void ServerView::setInputMuted(bool muted) { setOwnFlag(m_scHandlerID, client_input_muted, muted, "Error setting input mute: "); }

void ServerView::setOutputMuted(bool muted)
{
    setOwnFlag(m_scHandlerID, client_output_muted, muted, "Error setting output mute: ");
}

void ServerView::setInputDeactivated(bool deactivated)
{
    setOwnFlag(m_scHandlerID, client_input_deactivated, deactivated, "Error deactivating input device: ");
}

// Resolves the client a request is meant for. An id other than 0 is returned as it is, without a
// look at the tree: targetClient(7) gives 7 even when no item has that id. With 0 the selected
// item decides, and the result is 0 again if nothing or something other than a client is selected,
// so callers must stop on 0.
anyID ServerView::targetClient(anyID clientID) const
{
    if (clientID != 0) return clientID;
    TreeItem* item = getSelectedTreeItem();
    if (item == nullptr || item->getType() != Client) return 0;
    return static_cast<anyID>(item->getID());
}

// ---- talk power

void ServerView::onGrantTalkPower(anyID clientID)
{
    // onGrantNextTalkPower() passes the id it has chosen; an id of 0 falls back to the selected
    // client.
    const anyID client = targetClient(clientID);
    if (client == 0) return;
    if (vmxclient_requestClientSetIsTalker(m_scHandlerID, client, 1, nullptr) != 0)
        svlog::error(m_scHandlerID, "Error granting talk power");
}

void ServerView::onRevokeTalkPower(anyID clientID)
{
    const anyID client = targetClient(clientID);
    if (client == 0) return;
    if (vmxclient_requestClientSetIsTalker(m_scHandlerID, client, 0, nullptr) != 0)
        svlog::error(m_scHandlerID, "Error revoking talk power");
}

// Works on the own client's current channel in two passes: the first reads the tree and collects
// the ids of the talkers, the second sends one request for each. The result of a request is not
// awaited, so the talker flags may still be set when this returns.
void ServerView::revokeAllTalkPower()
{
    TreeItem* channel = m_pTreeModel->getChannelItem(m_currentChannelID);
    if (channel == nullptr) return;
    QList<anyID> talkers;
    const QList<TreeItem*> children = channel->children();
    for (TreeItem* child : children) {
        if (child->getType() != Client) continue;
        const anyID id = static_cast<anyID>(child->getID());
        int talker = 0;
        if (vmxclient_getClientVariableAsInt(m_scHandlerID, id, client_is_talker, &talker) != 0) {
            svlog::error(m_scHandlerID, "Failed to get talker in revoke all talk power");
            // One unreadable client is logged and left out; the others still lose their talk
            // power.
            continue;
        }
        if (talker != 0) talkers.append(id);
    }
    // Only ids are used from here on, so no tree item has to stay alive while the requests go out.
    for (anyID id : talkers) onRevokeTalkPower(id);
}

// Either asks for talk power or withdraws a pending request, depending on what is wanted and what
// is pending. Nothing pending, wanted and not yet a talker: a request is sent. Something pending
// and not wanted: it is withdrawn. In the other combinations nothing is sent.
void ServerView::onRequestClientTalkPower(bool withoutReason)
{
    // The question below runs an event loop, so this slot can be entered again while it is open;
    // the flag stops a second question from appearing on top of the first.
    if (m_connectStatus == STATUS_DISCONNECTED || m_talkRequestDialogOpen || !isTalkPowerTooLow()) return;
    int talker = 0;
    // An unreadable talker flag counts as not talking, so the failed read does not block a
    // request.
    if (vmxclient_getClientVariableAsInt(m_scHandlerID, m_clientID, client_is_talker, &talker) != 0) talker = 0;
    // A call without a reason is itself the wish to talk. Otherwise the sender decides: the
    // request action means wanted, any other sender means that a pending request should be
    // withdrawn. This is why a wrapper slot has to call in here directly, while sender() still
    // names the action.
    const bool wanted = withoutReason || sender() == m_actionsByCode.value(kActionRequestTalkPower, nullptr);
    // 64 bits wide: read as an int, a request of a multiple of 2^32 read as none.
    uint64 pending = 0;
    unsigned int error = vmxclient_getClientVariableAsUInt64(m_scHandlerID, m_clientID, client_talk_request, &pending);
    if (error != 0) {
        svlog::error(m_scHandlerID, QStringLiteral("Error setting talk request: %1").arg(error));
        return;
    }
    if (pending == 0) {
        if (!wanted || talker != 0) return;
        QString reason;
        if (!withoutReason) {
            // Set before the question opens and cleared as soon as it returns, ahead of the test
            // of the answer; otherwise one cancelled question would block all later ones through
            // the guard at the top.
            m_talkRequestDialogOpen = true;
            SvPromptRequest request;
            request.key = QStringLiteral("talkPowerReason");
            request.kind = SvPromptRequest::TextInput;
            request.title = tr("Talk Power Request");
            request.text = tr("Enter reason for talk power request");
            request.maxLength = 50;
            request.icon = QStringLiteral("16x16_request_talk_power.png");
            // The tab may be closed while the input runs, deleting this view.
            QPointer<ServerView> self(this);
            const SvPromptAnswer answer = seams().prompts->ask(this, request);
            // Must come before any member is touched, including the reset of the flag in the next
            // line.
            if (self.isNull()) return;
            m_talkRequestDialogOpen = false;
            // The connection may have ended while the question was open, so the status tested on
            // entry is tested again.
            if (!answer.accepted() || m_connectStatus == STATUS_DISCONNECTED) return;
            reason = answer.text;
        }
        // Without a question the reason is still empty here, and the request goes out with an
        // empty text.
        error = vmxclient_requestIsTalker(m_scHandlerID, 1, reason.toUtf8().constData(), nullptr);
    } else {
        // A request is already pending, so asking once more sends nothing.
        if (wanted) return;
        error = vmxclient_requestIsTalker(m_scHandlerID, 0, "", nullptr);
    }
    if (error != 0) svlog::error(m_scHandlerID, QStringLiteral("Error setting talk request: %1").arg(error));
}

void ServerView::onSetPrioritySpeakerRequest(bool on)
{
    const anyID client = targetClient(0);
    if (client == 0) {
        // No request can be sent without a selected client, so the check mark is taken off instead
        // of showing a state nobody was given.
        if (QAction* action = prioritySpeakerAction()) action->setChecked(false);
        return;
    }
    // The callback is registered first because its code has to travel with the request. It
    // captures the wanted state, which lets one answer handler serve both granting and removing.
    const QString code =
        m_pErrorCallbackList->add([this, on](const ECBData& data) { onPrioritySpeakerAnswer(data, on); }, true, nullptr);
    unsigned int permission = 0;
    if (m_pPermissionsManager != nullptr)
        m_pPermissionsManager->permissionIDByName(QStringLiteral("b_client_is_priority_speaker"), &permission);
    uint64 channel = 0;
    // The permission is set for a pair of channel and database id, not for the client id, so both
    // are looked up first. If either lookup fails, no request is sent and the error is logged at
    // the end.
    unsigned int error = vmxclient_getChannelOfClient(m_scHandlerID, client, &channel);
    uint64 databaseID = 0;
    if (error == 0) error = vmxclient_getClientVariableAsUInt64(m_scHandlerID, client, client_database_id, &databaseID);
    if (error == 0) {
        const QByteArray rc = code.toUtf8();
        // The requests take arrays with a length; the addresses of these single variables serve as
        // arrays of one element. Only adding needs a value, removing names just the permission.
        const int value = 1;
        error = on ? vmxclient_requestChannelClientAddPerm(m_scHandlerID, channel, databaseID, &permission, &value, 1,
                                                           rc.constData())
                   : vmxclient_requestChannelClientDelPerm(m_scHandlerID, channel, databaseID, &permission, 1,
                                                           rc.constData());
    }
    if (error != 0) svlog::warning(m_scHandlerID, QStringLiteral("Failed to set priority speaker permission: %1").arg(error));
}

void ServerView::onChannelCommander(bool on)
{
    setOwnFlag(m_scHandlerID, client_is_channel_commander, on, "Error setting channel commander flag: ");
}

void ServerView::onClientDescriptionRequest()
{
    const anyID client = targetClient(0);
    if (client == 0) return;
    SvPromptRequest request;
    request.key = QStringLiteral("clientDescription");
    request.kind = SvPromptRequest::TextInput;
    request.title = tr("Description");
    request.text = tr("Client Description:");
    request.maxLength = 200;
    request.icon = QStringLiteral("16x16_edit.png");
    request.initialText = getClientVariableAsQString(m_scHandlerID, client, client_description);
    const SvPromptAnswer answer = seams().prompts->ask(this, request);
    // The question may outlast the connection, so the status is looked at before the request is
    // sent.
    if (!answer.accepted() || m_connectStatus == STATUS_DISCONNECTED) return;
    if (vmxclient_requestClientEditDescription(m_scHandlerID, client, stripBBCode(answer.text).toUtf8().constData(),
                                               nullptr) != 0)
        svlog::error(m_scHandlerID, "Error changing client description");
}

void ServerView::onMuteClient()
{
    const anyID client = targetClient(0);
    // The own client cannot be muted locally; 0 means that no client is selected.
    if (client == 0 || client == m_clientID) return;
    int muted = 0;
    if (vmxclient_getClientVariableAsInt(m_scHandlerID, client, client_is_muted, &muted) != 0) {
        svlog::error(m_scHandlerID, "Failed to query client muted state");
        return;
    }
    // A client already muted ends here, before setAutomute() is called.
    if (muted != 0) return;
    const QString uid = getClientVariableAsQString(m_scHandlerID, client, client_unique_identifier);
    const QString name = getClientVariableAsQString(m_scHandlerID, client, client_nickname);
    // The direct mute is the fallback for when setAutomute() returns false; onUnmuteClient()
    // mirrors this with the opposite flag.
    if (!seams().identities->setAutomute(name, uid, true)) muteClient(m_scHandlerID, client);
}

void ServerView::onUnmuteClient()
{
    const anyID client = targetClient(0);
    if (client == 0 || client == m_clientID) return;
    int muted = 0;
    if (vmxclient_getClientVariableAsInt(m_scHandlerID, client, client_is_muted, &muted) != 0) {
        svlog::error(m_scHandlerID, "Failed to query client muted state");
        return;
    }
    if (muted == 0) return;
    const QString uid = getClientVariableAsQString(m_scHandlerID, client, client_unique_identifier);
    const QString name = getClientVariableAsQString(m_scHandlerID, client, client_nickname);
    if (!seams().identities->setAutomute(name, uid, false)) unmuteClient(m_scHandlerID, client);
}

void ServerView::onSetPhoneticsNickname(const QString& name)
{
    // The cut applies only to what is sent. The settings, the bookmark and m_connectInfo below
    // receive the name as it was passed in.
    const QString sent = cutAtCharacterBoundary(name, kMaxPhoneticNicknameLength);
    unsigned int error =
        vmxclient_setClientSelfVariableAsString(m_scHandlerID, client_nickname_phonetic, sent.toUtf8().constData());
    if (error == ERROR_ok) error = vmxclient_flushClientSelfUpdates(m_scHandlerID, nullptr);
    // Nothing is stored unless the flush succeeded, so a refused name does not replace the
    // remembered one.
    if (!flushOk(error)) {
        svlog::warning(m_scHandlerID, QStringLiteral("Error setting phonetic nickname: %1").arg(error));
        return;
    }
    // A connection made from a bookmark keeps the name in that bookmark; any other connection
    // keeps it as the last used name in the settings.
    if (m_connectInfo.bookmarkUuid.isNull()) {
        if (SettingsDatabase* db = SettingsDatabase::instance())
            db->setValue(QStringLiteral("Connecting"), QStringLiteral("LastUsedPhoneticNickname"), name);
    } else {
        seams().bookmarks->setPhoneticsNickname(m_connectInfo.bookmarkUuid.toString(), name);
    }
    m_connectInfo.phoneticNickname = name;
}

void ServerView::onPluginMenuItemTriggered(QAction* action)
{
    // The data was written by the menu builder; anything else that reaches
    // this slot is refused before a plug-in is called.
    const QVariant data = action != nullptr ? action->data() : QVariant();
    if (!data.isValid() || !data.canConvert<QVariantHash>()) {
        svlog::warning(m_scHandlerID, "Invalid plugin menu action");
        return;
    }
    const QVariantHash hash = data.toHash();
    if (hash.isEmpty()) {
        svlog::warning(m_scHandlerID, "Invalid plugin menu data");
        return;
    }
    bool ok = false;
    // A missing key gives an invalid QVariant, for which toInt() sets ok to false. Testing ok
    // therefore refuses a missing id instead of passing it on as menu item 0; the type and the
    // selected id are read the same way.
    const int menuItemID = hash.value(QStringLiteral("id")).toInt(&ok);
    if (!ok) {
        svlog::warning(m_scHandlerID, "Invalid plugin menu menuItemID");
        return;
    }
    const int type = hash.value(QStringLiteral("type")).toInt(&ok);
    if (!ok) {
        svlog::warning(m_scHandlerID, "Invalid plugin menu type");
        return;
    }
    const quint64 selectedID = hash.value(QStringLiteral("selectedID")).toULongLong(&ok);
    if (!ok) {
        svlog::warning(m_scHandlerID, "Invalid plugin menu selectedItemID");
        return;
    }
    // The action carries the plug-in's registered id, not a pointer, so the plug-in is looked up
    // at the moment of the click and may turn out to be gone.
    PluginInfo* plugin = g_pluginSupport != nullptr
                             ? g_pluginSupport->findPluginByRegisteredID(hash.value(QStringLiteral("pluginID")).toString())
                             : nullptr;
    if (plugin == nullptr) {
        svlog::warning(m_scHandlerID, "Did not find plugin for pluginID");
        return;
    }
    // Deactivated since the menu was built: nothing to call.
    if (!plugin->isLoaded() || !plugin->isCallable(PluginExport_onMenuItemEvent)) return;
    svlog::info(m_scHandlerID, QStringLiteral("Calling plugin onMenuItemEvent: scHandlerID=%1, type=%2, menuItemID=%3, "
                                              "selectedItemID=%4")
                                   .arg(m_scHandlerID)
                                   .arg(type)
                                   .arg(menuItemID)
                                   .arg(selectedID));
    // The export index here must stay the same as the one given to isCallable() above, since that
    // test is what allows this call.
    plugin->exportAt<PluginExport_onMenuItemEvent>()(m_scHandlerID, static_cast<PluginMenuType>(type), menuItemID,
                                                     selectedID);
}

// ---- after the connection is established

bool ServerView::showHostMessage()
{
    // The result depends on the mode: 0 or less, 1 and 2 give true, 3 gives false because a
    // disconnect follows, and an unknown mode such as 4 gives false after the text was printed. A
    // mode that cannot be read counts as no message and gives true.
    int mode = 0;
    if (vmxclient_getServerVariableAsInt(m_scHandlerID, virtualserver_hostmessage_mode, &mode) != 0) {
        svlog::error(m_scHandlerID, "Failed to get hostmessage mode");
        return true;
    }
    if (mode <= HostMessageNone) return true;
    const QString raw = getServerVariableAsQString(m_scHandlerID, virtualserver_hostmessage);
    // Escaped in the foundation's form (its quote escape keeps the
    // converter's link targets whole, see below), with both line breaks the
    // server editor's preview shows: a line feed, and the two characters
    // backslash and n that its one-line field writes for one.
    const QString converted = bbcodeToHtml(escapeHtml(raw)
                                               .replace(QLatin1String("\\n"), QLatin1String("<br />"))
                                               .replace(QLatin1Char('\n'), QLatin1String("<br />")));
    // An empty message is not printed, but the modal modes still go on to their dialog.
    if (!raw.isEmpty()) printMessage(converted, TextMessageType_HostMessage);
    if (mode == HostMessageLog) return true;
    if (mode != HostMessageModal && mode != HostMessageModalQuit) return false;
    SvPromptRequest request;
    request.key = QStringLiteral("hostMessage");
    request.title = extractHtmlTitle(raw);
    // The server's own quotes were escaped before the conversion; every
    // double quote left is the converter's markup (the quotes around a
    // link's target), which must stay: replaced by "&quot;" each link's
    // target would carry the quotes, lose its scheme and open as a web
    // address made of the whole quoted text.
    request.text = converted;
    // The program's message dialog: its links go through the link opener.
    request.look = SvPromptRequest::MessageDialog;
    request.openExternalLinks = true;
    if (mode == HostMessageModal) {
        // After a reconnect with none of the program's windows active the dialog is left out; the
        // text has already been printed to the tab.
        if (m_isReconnect && QApplication::activeWindow() == nullptr) return true;
        request.kind = SvPromptRequest::Information;
        seams().prompts->show(m_pMainWindow, request);
        return true;
    }
    request.kind = SvPromptRequest::Error;
    seams().prompts->show(m_pMainWindow, request);
    // The disconnect is put off so that this method and its caller can finish first. With the view
    // as context object, the timer does nothing if the view is deleted before it fires.
    QTimer::singleShot(kShortDelayMs, this, [this] { onDisconnectRequest(false); });
    m_bookmarkServerUID.clear();
    return false;
}

// Compares the server's count with the last one seen and announces only a rise. Right after
// connecting the comparison is skipped: with 2 messages stored and 2 read, the user is told again
// on connect, while a later update with the same numbers announces nothing.
void ServerView::updateUnreadOfflineMessages(int status)
{
    if (m_clientID == 0) return;
    int count = 0;
    const unsigned int error = vmxclient_getClientVariableAsInt(m_scHandlerID, m_clientID, client_unread_messages, &count);
    if (error != 0) {
        if (error != ERROR_not_connected)
            svlog::error(m_scHandlerID, QStringLiteral("Error getting unread offline messages: %1").arg(error));
        // A failed read counts as no unread messages, and the steps below run with 0.
        count = 0;
    }
    bool decrease = false;
    if (status != STATUS_CONNECTION_ESTABLISHED) {
        if (static_cast<quint32>(count) == m_unreadOfflineMessages) {
            // The count is read when the update is handled, not when it came:
            // a quick fall and rise (1, 0, 1) reads the risen count each time.
            // An open inbox asks again so no new message is missed.
            if (count > 0 && seams().chat->hasOfflineInbox(m_scHandlerID)) seams().chat->refreshOfflineInbox(m_scHandlerID);
            return;
        }
        // From 3 to 1 is a decrease: the new count is passed on, but there is no sound, no printed
        // line and no refresh of the inbox.
        decrease = static_cast<quint32>(count) < m_unreadOfflineMessages;
    }
    m_unreadOfflineMessages = static_cast<quint32>(count);
    // With the inbox open a refresh takes the place of the sound and the printed line. On
    // connecting the notice is given even if an inbox is open.
    if (seams().chat->hasOfflineInbox(m_scHandlerID) && status != STATUS_CONNECTION_ESTABLISHED) {
        if (!decrease) seams().chat->refreshOfflineInbox(m_scHandlerID);
    } else if (count > 0) {
        if (!decrease) {
            seams().notifications->playNotification(m_scHandlerID, m_soundPackName, NOTIFY_CHAT_RECEIVED_MESSAGE);
            printMessage(tr("You have %1").arg(offlineMessagesLink(m_scHandlerID, count)), TextMessageType_Connected);
        }
        emit unreadOfflineMessages(count);
    }
    // Runs for 0 as well, so the main window's display can go back to none; the signal above is
    // emitted only for a count above 0.
    seams().mainWindow->setUnreadOfflineMessages(count);
}

void ServerView::onHandlePostConnect()
{
    // The work below needs a live connection; if it is gone by now, nothing is done and
    // m_postConnectDone is left as it was.
    if (m_connectStatus != STATUS_CONNECTION_ESTABLISHED) return;
    if (!m_connectInfo.bookmarkUuid.isNull()) seams().bookmarks->updateServerIcon(m_connectInfo.bookmarkUuid, m_serverIconPath);

    bool waitForSubscription = true;
    if (m_subscribeMode == 1) {
        // In mode 1 the restore itself tells whether there is something to wait for; subscribing
        // to all channels always counts as pending.
        waitForSubscription = restoreSubscribedChannels();
    } else {
        onSubscribeAllChannelRequest();
    }
    m_postConnectRestorePending = waitForSubscription;
    if (!waitForSubscription) {
        // Scrolling to the own client happens here only if no subscription is awaited; otherwise
        // m_postConnectRestorePending records that the restore is still open.
        if (TreeItem* own = m_pTreeModel->getClientItem(m_clientID)) m_pTreeView->scrollTo(m_pTreeModel->indexOf(own));
    }

    int inputHardware = 0;
    int inputMuted = 0;
    // The order matters: each query runs only if the test before it passed. The whisper lists are
    // restarted only with a capture profile, an input that is not muted and open input hardware; a
    // failed query counts as a no.
    if (!m_connectInfo.captureProfile.isEmpty() &&
        vmxclient_getClientSelfVariableAsInt(m_scHandlerID, client_input_muted, &inputMuted) == 0 && inputMuted != 1 &&
        vmxclient_getClientSelfVariableAsInt(m_scHandlerID, client_input_hardware, &inputHardware) == 0 &&
        inputHardware == 1) {
        seams().whisper->restartWhisperLists(m_scHandlerID, m_serverUID);
    }

    // An unknown build of -1 turns into 18446744073709551615 by the cast, so it passes both build
    // comparisons below and is treated like the newest server.
    const quint64 build = static_cast<quint64>(getServerBuildNumber(m_scHandlerID));
    if (build >= kFirstTimePrivilegeKeyBuild) {
        int ask = 0;
        const unsigned int error = vmxclient_getServerVariableAsInt(m_scHandlerID, virtualserver_ask_for_privilegekey, &ask);
        if (error == 0 && ask != 0) {
            seams().mainWindow->useToken(this, true);
            m_bookmarkServerUID.clear();
        } else if (error != 0 && error != ERROR_not_connected) {
            svlog::error(m_scHandlerID, QStringLiteral("Failed to check for first-time privilege key error: %1").arg(error));
        }
    }

    checkServerIdentity();

    // If the query fails this stays 0, and the channel is handled as one that is not the server's
    // default.
    int isDefault = 0;
    vmxclient_getChannelVariableAsInt(m_scHandlerID, m_currentChannelID, channel_flag_default, &isDefault);
    // The bookmarks of this server follow their default channel whichever
    // way this connection was opened.
    if (isDefault == 0) {
        // Example with the own client in channel 5: a stored id 5 with another path means the path
        // has changed, so the new path is written. A stored id 0 with the same path means the id
        // was not known yet, so 5 is added. If id and path both match, or the client is in some
        // other channel, nothing is written.
        if (build > kDefaultChannelIdBuild || m_connectInfo.defaultChannelId == 0) {
            if (m_currentChannelID == m_connectInfo.defaultChannelId && m_currentChannelPath != m_connectInfo.defaultChannel) {
                seams().bookmarks->updateDefaultChannel(m_serverUID, m_currentChannelPath, m_currentChannelID, true);
            } else if (m_connectInfo.defaultChannelId == 0 && m_currentChannelPath == m_connectInfo.defaultChannel) {
                seams().bookmarks->updateDefaultChannel(m_serverUID, m_currentChannelPath, m_currentChannelID, false);
            }
        } else {
            // Up to that build a stored id is not used: the path is kept and the id is set back to
            // 0.
            seams().bookmarks->updateDefaultChannel(m_serverUID, m_connectInfo.defaultChannel, 0, false);
        }
    }

    checkPrivateChatPartners(true);
    updateChannelFullState(m_currentChannelID, nullptr);
    // Set last, so that the flag is not raised before all the steps above have run.
    m_postConnectDone = true;
}
