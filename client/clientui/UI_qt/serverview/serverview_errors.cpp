// Server errors and permission errors: the codes that concern the
// connection itself, the hand-over to whoever sent the request, what is
// left to print, and the plug-ins.

#include "serverview.h"

#include <QPointer>
#include <QTimer>

#include "errorcallbacklist.h"
#include "foundation/bbcodetext.h"
#include "pluginsupport.h"
#include "pluginsupport_plugininfo.h"
#include "seams/serverviewseams.h"
#include "serverviewsupport.h"

namespace {
// Fetches the current seams anew on each call and runs fillStandIns() before handing them out, so
// the code below uses the members directly, with no null check of its own.
ServerViewSeams& seams()
{
    ServerViewSeams& s = ServerViewSeams::current();
    s.fillStandIns();
    return s;
}

// "command not found": the server's answer to a command it does not know;
// nothing a user could act on.
constexpr unsigned int kErrorCommandNotFound = 0x0100;
}  // namespace

void ServerView::onServerError(const QString& errorMessage, uint error, const QString& returnCode,
                               const QString& extraMessage)
{
    // The null permission pointer marks a plain server error; the shared path tells the two kinds
    // apart by this pointer alone, not by the error code.
    handleServerError(errorMessage, error, returnCode, nullptr, extraMessage);
}

void ServerView::onServerPermissionError(const QString& errorMessage, uint error, const QString& returnCode,
                                         uint failedPermissionID)
{
    // A local copy gives the shared path an address to pass on. It lives only until this call
    // returns, so nobody may keep the pointer.
    const unsigned int failed = failedPermissionID;
    handleServerError(errorMessage, error, returnCode, &failed, QString());
}

// Offers the answer to the first callback list and, only if that does not claim it, to the second.
// The message is the caller's copy, taken by reference, so a change made here shows in what is
// printed later. The result is true when a list claimed the answer, but also when the view was
// destroyed meanwhile, so the caller has to check its own QPointer before it touches a member.
bool ServerView::dispatchServerAnswer(const QString& returnCode, QString& message, unsigned int error,
                                      const unsigned int* failedPermission)
{
    m_pFailedPermissionID = failedPermission;
    // An answer's handler may ask a question; its loop lets the tab close,
    // and this view with it.
    const QPointer<ServerView> self(this);
    bool handled = m_pErrorCallbackList->handleServerError(returnCode, message, error, failedPermission);
    if (self.isNull()) return true;
    if (!handled) handled = m_pErrorCallbackList2->handleServerError(returnCode, message, error, failedPermission);
    if (self.isNull()) return true;
    // The pointer leads to a local variable of onServerPermissionError(), so it must not outlast
    // the dispatch. The early returns above skip this because the member no longer exists then.
    m_pFailedPermissionID = nullptr;
    return handled;
}

// Takes one answer through six phases, and their order matters. Connection codes may end it before
// the sender hears of it; then the callback lists get it, unless the return code is a plug-in's;
// then come codes that act whether or not it was claimed. A plug-in's own answer goes to that
// plug-in, which may stop the printing. Being claimed by a callback does not prevent printing as
// long as the message is not empty; it only skips the follow-ups of phase 6.
void ServerView::handleServerError(const QString& errorMessage, unsigned int error, const QString& returnCode,
                                   const unsigned int* failedPermissionID, const QString& extraMessage)
{
    // Phase 1: codes that concern the connection.
    switch (error) {
    case ERROR_invalid_server_password:
        // Without a return code the error concerns the connection attempt itself, so the attempt
        // is reported as failed and the password handling follows after a delay. With a return
        // code it answers some request and goes on to the sender.
        if (returnCode.isEmpty()) {
            emit connectionFailed(m_scHandlerID);
            printNotificationMessage(tr("Invalid server password."), NOTIFY_SERVER_ERROR, TextMessageType_ServerError, 0,
                                     QString());
            QTimer::singleShot(kInvalidPasswordRetryDelayMs, this, &ServerView::onHandleInvalidServerPassword);
            return;
        }
        break;
    case ERROR_server_modal_quit: {
        emit connectionFailed(m_scHandlerID);
        // Escaping comes first, so markup in the server's text shows as plain characters; only
        // then does the BBCode step add real tags. In the other order those tags would be escaped
        // too. The next replacement looks for the two characters backslash and n, not for a line
        // feed.
        QString text = bbcodeToHtml(escapeHtml(extraMessage));
        text.replace(QStringLiteral("\\n"), QStringLiteral("<br>"));
        text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        SvPromptRequest request;
        request.key = QStringLiteral("serverModalQuit");
        request.kind = SvPromptRequest::Error;
        request.title = extractHtmlTitle(extraMessage);
        request.text = text;
        // The box belongs to the main window: the tab may be closed meanwhile.
        QPointer<ServerView> self(this);
        seams().prompts->ask(m_pMainWindow, request);
        if (self.isNull()) return;
        // The disconnect runs from the event loop once this handler has returned. With the view as
        // the timer's context, it is dropped if the view is destroyed first.
        QTimer::singleShot(kShortDelayMs, this, [this] { onDisconnectRequest(false); });
        return;
    }
    case kErrorCommandNotFound:
        return;
    case ERROR_too_many_clones_already_connected:
        printMessage(tr("Maximum number of connections with the same identity exceeded."), TextMessageType_ServerError);
        return;
    case ERROR_could_not_validate_client_identity:
        handleIdentitySecurityLevel(extraMessage);
        return;
    case ERROR_too_many_whisper_targets:
    case ERROR_no_whisper_targets_found:
        seams().whisper->onWhisperError(m_scHandlerID, error);
        return;
    case ERROR_invalid_file_transfer_id:
        // While this tab's transfers are being stopped, as onDisconnectRequest() asks for, an
        // unknown transfer ID is ignored. At other times it is treated as an ordinary error.
        if (seams().fileTransfer->isStoppingTransfers(m_scHandlerID)) return;
        break;
    default:
        break;
    }

    // Phase 2: the sender of the request.
    // A plug-in's return code is "PR:", its registered ID and a number: only
    // such a code of exactly three parts names the plug-in that alone hears of
    // it (phase 4). Any other code, one beginning with "PR:" but of two or four
    // parts too, is an ordinary answer that every plug-in is told of.
    const bool pluginCode = returnCode.startsWith(pluginReturnCodePrefix()) &&
                            returnCode.split(QLatin1Char(':')).size() == 3;
    QString message = errorMessage;
    bool handled = false;
    const QPointer<ServerView> self(this);
    // A plug-in's code bypasses both callback lists, so handled stays false for it and the later
    // phases treat the answer as unclaimed.
    if (!pluginCode) handled = dispatchServerAnswer(returnCode, message, error, failedPermissionID);
    if (self.isNull()) return;

    // Phase 3: codes after the dispatch.
    switch (error) {
    // This code and the full server are dealt with even if a callback has claimed the answer. Both
    // return before the plug-in and printing phases, so the general error line does not follow.
    case ERROR_client_version_outdated_please_update:
        showClientOutdatedWarning();
        return;
    case ERROR_server_maxclient_reached:
        emit connectionFailed(m_scHandlerID);
        printNotificationMessage(tr("Connection failed because the server reached its maximum amount of clients."),
                                 NOTIFY_SERVER_ERROR, TextMessageType_ServerError, 0, QString());
        return;
    case ERROR_channel_maxclient_reached:
    case ERROR_channel_maxfamily_reached:
        // A full channel counts as a failed connection only if a default channel was requested and
        // no connection time is set yet. Otherwise the code is passed on like any other error.
        if (!m_connectInfo.defaultChannel.isEmpty() && !m_connectInfo.connectedSince.isValid()) {
            handleDefaultChannelFull(error);
            return;
        }
        break;
    default:
        break;
    }

    // Phase 4: a plug-in's own request.
    if (pluginCode && g_pluginSupport != nullptr) {
        // For example, "PR:7:12" splits into "PR", "7" and "12", and the plug-in is looked up by
        // "7". If none is found, the answer simply goes on to printing.
        const QStringList parts = returnCode.split(QLatin1Char(':'));
        if (parts.size() == 3) {
            if (PluginInfo* plugin = g_pluginSupport->findPluginByRegisteredID(parts.at(1))) {
                // The UTF-8 copies are held in variables because the plug-in receives raw pointers
                // into them, which must stay valid for the whole call.
                const QByteArray text = errorMessage.toUtf8();
                const QByteArray code = returnCode.toUtf8();
                // Zero means not claimed. It stays zero when the plug-in lacks the export and for
                // permission errors, so the message is then still printed.
                int result = 0;
                if (failedPermissionID == nullptr) {
                    if (plugin->hasExport(PluginExport_onServerErrorEvent)) {
                        result = plugin->exportAt<PluginExport_onServerErrorEvent>()(
                            m_scHandlerID, text.constData(), error, code.constData(), extraMessage.toUtf8().constData());
                    }
                } else if (plugin->hasExport(PluginExport_onServerPermissionErrorEvent)) {
                    // This export returns nothing: it never claims the answer.
                    plugin->exportAt<PluginExport_onServerPermissionErrorEvent>()(
                        m_scHandlerID, text.constData(), error, code.constData(), *failedPermissionID);
                }
                if (result != 0) return;
            }
        }
    }

    // Phase 5: what is left for the user.
    if (!message.isEmpty()) {
        const int notification =
            error == ERROR_insufficient_client_permissions ? NOTIFY_SERVER_INSUFFICIENT_PERMISSIONS : NOTIFY_SERVER_ERROR;
        // A missing file is still printed, only without the sound.
        if (error != ERROR_file_not_found)
            seams().notifications->playNotification(m_scHandlerID, m_soundPackName, notification);
        // The permission's name is added to the message only. It still gets printed because
        // onServerPermissionError() passes an empty extraMessage, which would otherwise replace
        // the message below.
        if (failedPermissionID != nullptr && m_pPermissionsManager != nullptr)
            message += QStringLiteral(" ") +
                       tr("(failed on %1)").arg(m_pPermissionsManager->getPermissionName(*failedPermissionID));
        bool printed = false;
        if (error == ERROR_client_is_flooding) {
            const QString spam =
                tr("Action currently not possible due to spam protection. Please wait a few seconds and try again.");
            // The spam notice goes where the user is looking if that chat tab belongs to this
            // server, else to this server's own tab. With this view on handler 3 and the current
            // tab on handler 5, the target is the server tab of 3. If the target does not exist,
            // printed stays false and the usual error line is used instead.
            const ChatTabSpecifier current = seams().chat->currentTab();
            const ChatTabSpecifier target = current.scHandlerID == m_scHandlerID
                                                ? current
                                                : ChatTabSpecifier{m_scHandlerID, TextMessageTarget_SERVER, 0, {}, {}};
            if (seams().chat->hasTab(target)) {
                seams().chat->printMessage(QString(), spam, target, TextMessageType_ServerError, QString(), QString());
                printed = true;
            }
        }
        if (!printed) {
            const QString text = extraMessage.isEmpty() ? message : extraMessage;
            printNotificationMessage(bbcodeToHtml(escapeHtml(text)), notification, TextMessageType_ServerError, 0,
                                     QString());
        }
        // Once the notice stands in a chat tab the answer is finished, and phase 6 with its
        // forwarding to plug-ins is not run.
        if (error == ERROR_client_is_flooding && printed) return;
    }

    // Phase 6: after printing.
    if (handled) return;
    // Reached only by answers no callback claimed. The result handler is given
    // ERROR_database_empty_result_set in place of the received code, and the used key is cleared
    // only after it has run.
    if (error == ERROR_invalid_privilege_key) {
        QString invalid = QStringLiteral("invalid privilege key");
        const QString code;
        handlePrivilegeKeyResult(ECBData{invalid, ERROR_database_empty_result_set, nullptr, code});
        clearUsedPrivilegeKey();
        return;
    }
    // The rename dialog is opened only for the tab in front, so a background tab does not
    // interrupt the user. There is no return here: plug-ins still hear of the error.
    if (error == ERROR_nickname_is_already_in_use &&
        seams().serverTabs->currentServerConnectionHandlerID() == m_scHandlerID) {
        QTimer::singleShot(kShortDelayMs, this, [this] { seams().mainWindow->openRenameDialog(m_scHandlerID); });
    }
    // A plug-in's own answer was already delivered to it in phase 4, so the general forwarding
    // leaves it out.
    if (!pluginCode && g_pluginSupport != nullptr) {
        if (failedPermissionID == nullptr) {
            g_pluginSupport->forward<PluginExport_onServerErrorEvent>(m_scHandlerID, errorMessage, error, returnCode,
                                                                      extraMessage);
        } else {
            g_pluginSupport->forward<PluginExport_onServerPermissionErrorEvent>(m_scHandlerID, errorMessage, error,
                                                                                returnCode, *failedPermissionID);
        }
    }
}

// Expects extraMessage to hold the required level as a decimal number: "23" gives 23 and starts
// the improvement, while an empty or non-numeric text only leads to the advice to raise the level
// by hand.
void ServerView::handleIdentitySecurityLevel(const QString& extraMessage)
{
    printMessage(tr("Insufficient identity security level for this server. You need to improve your identity security "
                    "level."),
                 TextMessageType_ServerError);
    bool ok = false;
    const int level = extraMessage.toInt(&ok);
    if (!ok) {
        printMessage(tr("Failed to get required identity security level. Please manually increase your identity "
                        "security level."),
                     TextMessageType_ServerError);
        return;
    }
    // If no identity is stored under the name used for this connection, there is nothing to
    // improve, and the method ends without a further message.
    if (seams().identities->getIdentity(m_connectInfo.identity).isEmpty()) return;
    // The improvement may finish after the tab has been closed, so the callback holds a QPointer
    // and does nothing once the view is gone. A false result means no improvement was started, and
    // the user is told why.
    if (!seams().identities->improveIdentity(
            m_connectInfo.identity, level, [guard = QPointer<ServerView>(this)](const QString& name, const QString& id, bool* handled) {
                if (guard) guard->onImprovedIdentityAvailable(name, id, handled);
            })) {
        SvPromptRequest request;
        request.key = QStringLiteral("identityImproverOpen");
        request.kind = SvPromptRequest::Information;
        request.title = tr("Information");
        request.text = tr("<p>A dialog to improve the identity security level is already open.</p><p>Please increase "
                          "the security level of the required identity on this server manually.</p>");
        seams().prompts->ask(m_pMainWindow, request);
    }
}

void ServerView::handleDefaultChannelFull(unsigned int error)
{
    const bool family = error == ERROR_channel_maxfamily_reached;
    const QString notice =
        family ? tr("Connection failed because the channel reached its maximum amount of family clients.")
               : tr("Connection failed because the channel reached its maximum amount of clients.");
    const QString question =
        family ? tr("Connection failed: <strong>The channel reached its maximum amount of family clients</strong>.<br>"
                    "Would you like to join the servers default channel instead?")
               : tr("Connection failed: <strong>The channel reached its maximum amount of clients</strong>.<br>Would "
                    "you like to join the servers default channel instead?");
    printNotificationMessage(notice, NOTIFY_SERVER_ERROR, TextMessageType_ServerError, 0, QString());
    // With a full-screen window in front no question is shown, and joining the server's default
    // channel is taken as accepted.
    bool yes = seams().mainWindow->isForegroundWindowFullscreen();
    if (!yes) {
        // Remembered like the other "ask again" questions.
        if (!svsettings::boolValue(QStringLiteral("Ask"), QStringLiteral("JoinDefault"), true)) {
            yes = true;
        } else {
            SvPromptRequest request;
            request.key = QStringLiteral("JoinDefault");
            request.kind = SvPromptRequest::Question;
            request.title = tr("Maximum reached");
            request.text = question;
            request.offerDoNotShowAgain = true;
            const SvPromptAnswer answer = seams().prompts->ask(this, request);
            // Ticked, the question is not asked again and the answer is yes.
            if (answer.doNotShowAgain) svsettings::setValue(QStringLiteral("Ask"), QStringLiteral("JoinDefault"), false);
            // The answer just given still decides this time. Ticking the box and declining means
            // no reconnect now, but the next time the stored false makes the answer yes without
            // asking.
            yes = answer.accepted();
        }
    }
    if (!yes) return;
    // Name and ID are both cleared so that the new attempt no longer asks for the full channel.
    // The empty name also keeps handleServerError() from coming back here if that attempt fails
    // with a channel limit.
    m_connectInfo.defaultChannel.clear();
    m_connectInfo.defaultChannelId = 0;
    QTimer::singleShot(kShortDelayMs, this, qOverload<>(&ServerView::onConnectToServer));
}
