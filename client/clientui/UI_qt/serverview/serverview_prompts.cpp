// The checks of a new connection that may surprise the user: a server that
// presents another identity than remembered, the answer to a privilege key
// given with the connection, and server and client protocol versions.

#include "serverview.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "bridge/ecbdata.h"
#include "foundation/bbcodetext.h"
#include "foundation/clienthelpers.h"
#include "seams/serverviewseams.h"
#include "serverviewsupport.h"

namespace {
ServerViewSeams& seams()
{
    ServerViewSeams& s = ServerViewSeams::current();
    s.fillStandIns();
    return s;
}

// Protocol-version codes: below this the server is outdated, this one
// matches, the next asks the updater's notice, above it the client is old.
constexpr int kProtocolMatches = 5;
constexpr int kProtocolNewerServer = 6;
}  // namespace

void ServerView::checkServerIdentity()
{
    const QString uid = getServerVariableAsQString(m_scHandlerID, virtualserver_unique_identifier);
    if (m_bookmarkServerUID.isEmpty() || uid.isEmpty() || uid == m_bookmarkServerUID) return;
    SvPromptRequest request;
    request.key = QStringLiteral("serverChanged");
    request.kind = SvPromptRequest::Question;
    request.title = tr("Server changed");
    request.text =
        tr("<p><strong>The identity of this server has changed.</strong></p><p>This could have one of these "
           "reasons:<ul style=\"margin-left:-2em\"><li>A new Vocamesh server is running at this address.</li><li>The "
           "security of your connection to this server is compromised,<br>a man-in-the-middle attack is taking "
           "place.</li></ul></p><p>Do you want to accept the new identity and remain connected?</p>");
    // A plain dialog of the text and Yes/No; closing it counts as No.
    request.look = SvPromptRequest::PlainDialog;
    // Not blocking: the answer arrives later and is acted on then. The box
    // is not modal, so by then the tab may hold another connection (a
    // reconnect, the next server): an answer acted on whatever the tab held
    // would drop that one. So the answer counts only for the connection it
    // was asked for, and the end of that connection closes the box.
    request.shownBox = &m_pServerChangedBox;
    m_serverChangedUnanswered = true;
    seams().prompts->showQuestion(this, request,
                                  [guard = QPointer<ServerView>(this), askedFor = m_connectionEnds](int button) {
                                      if (!guard || guard->m_connectionEnds != askedFor) return;
                                      guard->m_serverChangedUnanswered = false;
                                      if (button == 0) return;
                                      guard->onResetServerUID();
                                      guard->onDisconnectRequest(false);
                                  });
}

void ServerView::closeServerChangedQuestion()
{
    // The new identity went into the bookmarks when the connection began,
    // before the question; a connection that ends unanswered (a disconnect,
    // the tab closed, the connection lost) would leave it there, and the
    // next connection would ask nothing. It is taken back as No takes it
    // back, while the tab and the identity it remembers still exist.
    if (m_serverChangedUnanswered) {
        m_serverChangedUnanswered = false;
        onResetServerUID();
    }
    // Counted first: closing the box answers it, and that answer must not
    // act on the connection that just ended.
    ++m_connectionEnds;
    if (m_pServerChangedBox.isNull()) return;
    // Rejected rather than closed: a message box ignores a close while it
    // has no escape button.
    if (auto* dialog = qobject_cast<QDialog*>(m_pServerChangedBox.data())) dialog->reject();
    m_pServerChangedBox->hide();
    m_pServerChangedBox->deleteLater();
}

void ServerView::onResetServerUID()
{
    // An empty identity written into the bookmarks of this address would
    // turn the identity check off for all of them (it is skipped when
    // nothing is expected); with nothing expected there is nothing to keep.
    if (m_bookmarkServerUID.isEmpty()) return;
    seams().bookmarks->setServerUID(m_scHandlerID, m_bookmarkServerUID, m_connectInfo.bookmarkUuid);
}

void ServerView::handlePrivilegeKeyResult(const ECBData& data)
{
    SvPromptRequest request;
    request.key = QStringLiteral("privilegeKeyResult");
    if (data.error == ERROR_ok) {
        request.kind = SvPromptRequest::Information;
        request.text = tr("Privilege Key successfully used.");
    } else if (data.error == ERROR_database_empty_result_set || data.error == ERROR_invalid_privilege_key) {
        request.kind = SvPromptRequest::Warning;
        request.text = tr("<p style=\"color:red;\">Invalid Privilege Key.</p><p>Either you entered an invalid Privilege "
                          "Key or it has already been used.<br>Remember a Privilege Key can be used only once.</p>");
    } else {
        request.kind = SvPromptRequest::Warning;
        // The box shows HTML and the message is the server's text: escaped,
        // markup in it is shown as written instead of being rendered.
        request.text = tr("Failed to use Privilege Key: %1").arg(escapeHtml(data.errorMessage));
    }
    data.errorMessage.clear();
    // The message dialog, titled by its kind.
    request.look = SvPromptRequest::MessageDialog;
    seams().prompts->show(m_pMainWindow, request);
}

void ServerView::clearUsedPrivilegeKey()
{
    if (!m_connectInfo.privilegeKey.isEmpty()) m_connectInfo.privilegeKey.clear();
    if (!m_connectInfo.bookmarkUuid.isNull()) seams().bookmarks->removeToken(m_connectInfo.bookmarkUuid.toString());
}

void ServerView::onServerProtocolVersion(int protocolVersion)
{
    m_serverProtocolVersion = static_cast<quint32>(protocolVersion);
    if (protocolVersion == kProtocolNewerServer) {
        seams().mainWindow->setModalPromptActive(true);
        seams().mainWindow->showServerVersionNotice(m_scHandlerID);
        seams().mainWindow->setModalPromptActive(false);
        return;
    }
    if (protocolVersion == kProtocolMatches) return;
    if (protocolVersion < kProtocolMatches) {
        QString text = tr("<p>The server version is outdated.</p>") +
                       tr("<p>The following features are known to not function properly:</p><ul style=\"margin-left:-25;\">");
        // Each code lists its own items and those of the higher codes.
        bool disconnect = false;
        if (protocolVersion == 1)
            text += tr("<li>Sending and receiving text chat messages</li>") + tr("<li>Whispering to channels</li>");
        if (protocolVersion >= 1 && protocolVersion <= 2)
            text += tr("<li>Members of permission groups might not be displayed</li>");
        if (protocolVersion >= 1 && protocolVersion <= 3) {
            text += tr("<li style=\"color:red;font-weight:bold;\">Voice transmission can be corrupted, this server cannot "
                       "be used with this client. The server should be updated.</li>");
            disconnect = true;
        }
        if (protocolVersion >= 1 && protocolVersion <= 4)
            text += tr("<li>Certain characters in text messages are transmitted incorrectly</li>");
        text += QStringLiteral("</ul>");
        if (disconnect) QTimer::singleShot(kShortDelayMs, this, [this] { onDisconnectRequest(false); });
        SvPromptRequest request;
        request.key = QStringLiteral("outdatedServerProtocol");
        request.kind = SvPromptRequest::Information;
        request.title = tr("Information");
        request.text = text;
        seams().mainWindow->setModalPromptActive(true);
        seams().prompts->ask(m_pMainWindow, request);
        seams().mainWindow->setModalPromptActive(false);
        return;
    }
    if (seams().mainWindow->updateCheckRunning()) return;
    SvPromptRequest request;
    request.key = QStringLiteral("outdatedClientProtocol");
    request.kind = SvPromptRequest::Question;
    request.title = tr("Question");
    request.text = tr("<p>This client version is outdated.</p><p>Do you want to check for updates now?</p>");
    // The box belongs to the main window: the tab may be closed meanwhile.
    QPointer<ServerView> self(this);
    if (seams().prompts->ask(m_pMainWindow, request).accepted() && !self.isNull())
        QTimer::singleShot(kShortDelayMs, this, [] { seams().mainWindow->checkForUpdates(); });
}

void ServerView::showClientOutdatedWarning()
{
    emit connectionFailed(m_scHandlerID);
    const QString url =
        svsettings::stringValue(QStringLiteral("Misc"), QStringLiteral("ClientDownloadUrl"), kDefaultClientDownloadUrl);
    SvPromptRequest request;
    request.key = QStringLiteral("outdatedClient");
    request.kind = SvPromptRequest::Question;
    request.title = tr("Warning");
    request.text = tr("<p style=\"color:red;\">This server requires a newer client version.</p><p>Please update your "
                      "client or visit %1 to download the latest version.</p><p>Do you want to check for updates "
                      "now?</p>")
                       .arg(QStringLiteral("<a href=\"%1\">%1</a>").arg(escapeHtml(url)));
    QPointer<ServerView> self(this);
    if (seams().prompts->ask(m_pMainWindow, request).accepted() && !self.isNull())
        QTimer::singleShot(kShortDelayMs, this, [] { seams().mainWindow->checkForUpdates(); });
}
