/*
 * Builds an invitation text from the state of one server connection and rebuilds it whenever an
 * input changes. The constructor wires the controls and may ask the server to check the stored
 * passwords; those answers arrive later through callbacks. Check boxes, the type box, the token
 * dialog and the password answers store what they learned in members and then call
 * updateInvitationText, which composes the whole text anew. A static table keyed by connection
 * handler lets showInvitationDialog reuse an open window, and the destructor takes the entry out
 * again.
 */
#include "invitationdialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStandardItemModel>

#include <vmxclient/vmxclient.h>

#include "adminlog.h"
#include "bridge/errorcallbacklist.h"
#include "foundation/bbcodetext.h"
#include "foundation/channelpasswordcache.h"
#include "foundation/iconmanager.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/textformat.h"
#include "serverview/seams/svpermissions.h"
#include "serverview/serverview.h"
#include "tokenview.h"
#include "ui_invitationdialog.h"
#include "widgets/windowcloseshortcut.h"

namespace {

// Tells onPasswordVerified which of the two passwords an answer belongs to, as both requests share
// that one handler.
constexpr int kKindServer = 0;
constexpr int kKindChannel = 1;
constexpr quint16 kDefaultPort = 9987;

// The text goes in unescaped, so callers may pass markup such as a line break; text from outside
// would have to be escaped first.
QString redLine(const QString& text)
{
    return QStringLiteral("<div style=\"color:red;\">") + text + QStringLiteral("</div>");
}

}  // namespace

QHash<uint64, InvitationDialog*> InvitationDialog::m_dialogs;

QString InvitationDialog::percentEncode(const QString& value)
{
    // An empty exclude and include list leaves just letters, digits, "-", ".", "_" and "~"
    // unencoded. The result is pure ASCII, so reading it as Latin-1 loses nothing.
    return QString::fromLatin1(value.toUtf8().toPercentEncoding(QByteArray(), QByteArray(), '%'));
}

QString InvitationDialog::encodeLinkValue(const QString& value)
{
    QString escaped = value;
    // Backslashes must be doubled before "&" gets its own; the other way round the backslash added
    // for "&" would be doubled too. For "a&b" the steps give "a\&b" and then "a%5C%26b".
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('&'), QStringLiteral("\\&"));
    return percentEncode(escaped);
}

QString InvitationDialog::redirectionBase()
{
    return SettingsDatabase::instance()->getValue(QStringLiteral("Misc"), QStringLiteral("InvitationRedirectBase")).toString();
}

// The view must not be null, as it is read at once; showInvitationDialog checks that. The window
// has no parent, so its deletion hangs on WA_DeleteOnClose.
InvitationDialog::InvitationDialog(ServerView* view)
    : ImprovedWidget(nullptr),
      m_ui(new Ui::InvitationDialog),
      m_serverView(view),
      m_scHandlerID(view->getServerConnectionHandlerID())
{
    m_ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_player_chat.png")));
    if (m_dialogs.contains(m_scHandlerID)) adminlog::assertion(QStringLiteral("!m_dialogs.contains(m_scHandlerID)"));
    m_dialogs.insert(m_scHandlerID, this);

    // Checked once, here: the window is short-lived.
    {
        // Without a permissions manager, or with a value of 0 for this permission, the button
        // stays disabled.
        const SvPermissionsManager* manager = view->permissionsManager();
        m_ui->addPrivilegesKeyPushButton->setEnabled(
            manager != nullptr && manager->getNeededPermission(QStringLiteral("b_virtualserver_token_add")) != 0);
    }

    connect(m_ui->addPrivilegesKeyPushButton, &QPushButton::clicked, this, &InvitationDialog::onAddTokenClicked);
    connect(m_ui->copyToClipboardPushButton, &QPushButton::clicked, this, &InvitationDialog::onCopyToClipboard);
    connect(view, &ServerView::connectionLost, this, &InvitationDialog::onDisconnected);
    // The rows are added in the order of the enum, so row number and type value are the same.
    // Selecting VmxLink by index and disabling the HttpRedirection row both depend on that.
    m_ui->comboBoxInvitationType->addItem(tr("vmxserver link"), int(VmxLink));
    m_ui->comboBoxInvitationType->addItem(tr("http redirection"), int(HttpRedirection));
    m_ui->comboBoxInvitationType->addItem(tr("html code"), int(HtmlCode));
    if (redirectionBase().isEmpty()) {
        // No redirection service is set: the type cannot be chosen.
        if (auto* items = qobject_cast<QStandardItemModel*>(m_ui->comboBoxInvitationType->model()))
            items->item(HttpRedirection)->setEnabled(false);
    }
    // Connected after the rows are in: adding the first row moves the current index from -1 to 0,
    // which would otherwise already build a text here.
    connect(m_ui->comboBoxInvitationType, &QComboBox::currentIndexChanged, this,
            &InvitationDialog::onComboBoxIndexChanged);
    connect(m_ui->channelCheckBox, &QCheckBox::stateChanged, this, &InvitationDialog::onStateChanged);
    connect(m_ui->serverCheckBox, &QCheckBox::stateChanged, this, &InvitationDialog::onStateChanged);

    // Both warnings start hidden. The server one appears when a check fails, the channel one when
    // the link needs a password that is not known.
    m_ui->channelPasswordLabel->hide();
    m_ui->serverPasswordLabel->hide();
    m_ui->channelPasswordLabel->setText(
        redLine(tr("The current channel has a password which is not known by your client.<br>Please add the password "
                   "manually.")));
    // With the limit at 14690, build 14689 skips the checks, while 14690 and a negative, unknown
    // build run them.
    const qint64 build = getServerBuildNumber(m_scHandlerID);
    // Older servers have no password checks. An unknown build (no version,
    // or one that does not read) counts as the newest, as for every feature
    // gated by build.
    if (build < 0 || build >= kVerifyPasswordsBuild) verifyPasswords();
    new WindowCloseShortcut(this);
    restoreGeometry();
}

InvitationDialog::~InvitationDialog()
{
    if (!m_dialogs.contains(m_scHandlerID)) adminlog::assertion(QStringLiteral("m_dialogs.contains(m_scHandlerID)"));
    // The entry is removed only if it is still this window's, so a window registered later for the
    // same connection stays findable.
    if (m_dialogs.value(m_scHandlerID) == this) m_dialogs.remove(m_scHandlerID);
    // The form object is not a QObject and has no parent to delete it; the widgets it points to
    // belong to this window.
    delete m_ui;
}

InvitationDialog* InvitationDialog::showInvitationDialog(ServerView* view, const QString& token,
                                                         const QString& tempPassword, bool tempPasswordHasChannel)
{
    if (view == nullptr) return nullptr;
    // A missing key yields null, which leads to a new window; otherwise the open one is updated
    // and brought to the front.
    InvitationDialog* dialog = m_dialogs.value(view->getServerConnectionHandlerID());
    if (dialog == nullptr) dialog = new InvitationDialog(view);
    // An empty token leaves an earlier token and the chosen type as they are. The temporary
    // password and its channel flag below are replaced on each call, even by empty values.
    if (!token.isEmpty()) {
        dialog->m_token = token;
        dialog->m_invitationType = VmxLink;
        // The box shows what the text is.
        const QSignalBlocker block(dialog->m_ui->comboBoxInvitationType);
        // With signals blocked, the change does not build a text from the previous call's
        // temporary password; the update further down runs once everything is set.
        dialog->m_ui->comboBoxInvitationType->setCurrentIndex(VmxLink);
    }
    dialog->m_tempPassword = tempPassword;
    dialog->m_tempPasswordHasChannel = tempPasswordHasChannel;
    dialog->updateInvitationText();
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

// Sends up to two requests and returns without waiting. Until an answer confirms a password, its
// member stays empty and the link does not carry it.
void InvitationDialog::verifyPasswords()
{
    if (m_serverView.isNull()) return;
    ErrorCallbackList* callbacks = m_serverView->errorCallbackList();
    const uint64 cid = m_serverView->getCurrentChannelID();
    // A protected channel without a cached password causes no request; updateInvitationText then
    // writes a placeholder for it.
    if (m_serverView->isChannelPasswordProtected(cid)) {
        const QString password = ChannelPasswordCache::forServer(m_scHandlerID)->password(cid);
        if (!password.isEmpty()) {
            // The password is captured by value, because the answer comes after this function has
            // returned and has to store exactly the text that was checked.
            const QString code = callbacks->add(
                [this, password](const ECBData& data) { onPasswordVerified(data, password, kKindChannel); }, true,
                this);
            const unsigned int error = vmxclient_verifyChannelPassword(m_scHandlerID, cid, password.toUtf8().constData(),
                                                                       code.toUtf8().constData());
            if (error != ERROR_ok) adminlog::warning(QStringLiteral("Failed to verify Channel Password %1").arg(error));
        }
    }
    // Without a stored server password there is nothing to check, and the server warning stays
    // hidden.
    const QString serverPassword = m_serverView->connectInfo().serverPassword;
    if (!serverPassword.isEmpty()) {
        const QString code = callbacks->add(
            [this, serverPassword](const ECBData& data) { onPasswordVerified(data, serverPassword, kKindServer); },
            true, this);
        const unsigned int error =
            vmxclient_verifyServerPassword(m_scHandlerID, serverPassword.toUtf8().constData(), code.toUtf8().constData());
        if (error != ERROR_ok) adminlog::warning(QStringLiteral("Failed to verify Server Password %1").arg(error));
    }
}

void InvitationDialog::onPasswordVerified(const ECBData& data, const QString& password, int kind)
{
    if (kind == kKindServer) {
        // The server label is set only here, since its state depends on the answer alone.
        m_ui->serverPasswordLabel->setVisible(data.error != ERROR_ok);
        if (data.error != ERROR_ok) {
            m_ui->serverPasswordLabel->setText(redLine(
                data.error == ERROR_invalid_server_password
                    ? tr("The server password stored in your bookmark is not the same as the real server password.")
                    : tr("Failed to validate server password")));
            m_serverPassword.clear();
        } else {
            m_serverPassword = password;
        }
    } else {
        // A failed channel check shows nothing here. It leaves the password empty, and the update
        // below turns that into placeholder and warning if the current channel is protected.
        m_channelPassword = data.error == ERROR_ok ? password : QString();
    }
    updateInvitationText();
    data.errorMessage.clear();
}

// Reads the check boxes, the view and the stored passwords afresh each time, so callers only have
// to change their input first. Once the view is gone the last text stays.
void InvitationDialog::updateInvitationText()
{
    if (m_serverView.isNull()) return;
    // Hidden first and shown again only in the placeholder branch, so the warning vanishes as soon
    // as it no longer applies.
    m_ui->channelPasswordLabel->hide();
    QString channelPart;
    // A temporary password that comes with a channel suppresses the channel part, whatever the box
    // says; the box is disabled further down to match.
    if (m_ui->channelCheckBox->isChecked() && !m_tempPasswordHasChannel) {
        const uint64 cid = m_serverView->getCurrentChannelID();
        QString passwordPart;
        if (m_serverView->isChannelPasswordProtected(cid) && m_channelPassword.isEmpty()) {
            passwordPart = QStringLiteral("&channelpassword=<insert_password>");
            m_ui->channelPasswordLabel->show();
        } else if (!m_channelPassword.isEmpty()) {
            passwordPart = QStringLiteral("&channelpassword=") + encodeLinkValue(m_channelPassword);
        }
        // The password travels in the same entry as its channel, so the two stay adjacent in the
        // link. Path "A&B" with password "x" gives "channel=A%5C%26B&channelpassword=x".
        channelPart = QStringLiteral("channel=") + encodeLinkValue(m_serverView->getChannelPath(cid)) + passwordPart;
    }
    m_ui->channelCheckBox->setEnabled(!m_tempPasswordHasChannel);
    QString serverUid;
    if (m_ui->serverCheckBox->isChecked()) serverUid = encodeLinkValue(m_serverView->getServerUniqueIdentifier());

    const ConnectInfo& info = m_serverView->connectInfo();
    QStringList parameters;
    // A temporary password wins over the confirmed server password; with neither, the parameter is
    // left out.
    const QString password = !m_tempPassword.isEmpty() ? m_tempPassword : m_serverPassword;
    if (!password.isEmpty()) parameters << QStringLiteral("password=") + encodeLinkValue(password);
    if (!channelPart.isEmpty()) parameters << channelPart;
    if (!m_token.isEmpty()) parameters << QStringLiteral("token=") + percentEncode(m_token);
    if (!serverUid.isEmpty()) parameters << QStringLiteral("server_uid=") + serverUid;

    const QString link = composeLink(static_cast<Type>(m_invitationType), redirectionBase(), info.address,
                                     info.requestedPort, info.port, parameters);
    QString text = link;
    // The anchor is escaped so that the edit displays its source as characters instead of
    // rendering a link, and reading the plain text back returns the markup itself.
    if (m_invitationType == HtmlCode)
        text = escapeHtml(QStringLiteral("<a href=\"") + link + QStringLiteral("\">") + tr("Invitation") +
                          QStringLiteral("</a>"));
    m_ui->invitationTextEdit->setText(text);
}

QString InvitationDialog::composeLink(Type type, const QString& redirectionBase, const QString& host,
                                      quint16 requestedPort, quint16 portInUse, QStringList parameters)
{
    // The port as given decides, the port in use is written: an address on
    // the default port that the lookup moved needs none.
    if (requestedPort != kDefaultPort) parameters.prepend(QStringLiteral("port=%1").arg(portInUse));
    // The host follows the redirection base directly, so the base has to end with its own
    // separator. Each type other than HttpRedirection takes the second form.
    QString link = type == HttpRedirection ? redirectionBase + host + QLatin1Char('/') : QStringLiteral("vmxserver://") + host;
    if (!parameters.isEmpty()) link += QLatin1Char('?') + parameters.join(QLatin1Char('&'));
    return link;
}

QString InvitationDialog::invitationText() const { return m_ui->invitationTextEdit->toPlainText(); }

void InvitationDialog::onAddTokenClicked()
{
    if (m_serverView.isNull()) return;
    // The unique connection keeps onTokenAddFinished from running twice for one dialog if the same
    // dialog is returned on a second click.
    TokenAdd* dialog = TokenAdd::showTokenAdd(m_serverView, this, true);
    if (dialog != nullptr)
        connect(dialog, &QDialog::finished, this, &InvitationDialog::onTokenAddFinished, Qt::UniqueConnection);
}

// The dialog result is ignored; what counts is whether the sender holds a key. This works only
// when called through a signal, as sender() is null otherwise. A dialog finished without a key
// leaves an earlier one in place.
void InvitationDialog::onTokenAddFinished(int)
{
    const auto* dialog = qobject_cast<const TokenAdd*>(sender());
    if (dialog == nullptr) {
        m_token.clear();
    } else if (!dialog->getToken().isEmpty()) {
        // The key joins the invitation in the type the user has chosen.
        m_token = dialog->getToken();
    }
    updateInvitationText();
}

void InvitationDialog::onCopyToClipboard()
{
    // Takes the text as displayed, and names the ordinary clipboard rather than the mouse
    // selection some platforms have.
    QGuiApplication::clipboard()->setText(m_ui->invitationTextEdit->toPlainText(), QClipboard::Clipboard);
}

void InvitationDialog::onComboBoxIndexChanged(int index)
{
    // The type comes from the row's data. An index of -1 has no data and reads as 0, which is
    // VmxLink.
    m_invitationType = m_ui->comboBoxInvitationType->itemData(index).toInt();
    updateInvitationText();
}

// Serves both check boxes; the new state is not needed, because the update reads the boxes itself.
void InvitationDialog::onStateChanged(int) { updateInvitationText(); }

void InvitationDialog::onDisconnected(uint64 scHandlerID)
{
    if (scHandlerID != m_scHandlerID) return;
    m_ui->addPrivilegesKeyPushButton->setEnabled(false);
    // Closing also deletes the window, through WA_DeleteOnClose, and so frees its place in the
    // table.
    close();
}
