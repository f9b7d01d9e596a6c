#include "serverquerylogindialog.h"

#include <vmxclient/vmxclient.h>

#include "adminlog.h"
#include "bridge/errorcallbacklist.h"
#include "foundation/bbcodetext.h"
#include "foundation/iconmanager.h"
#include "foundation/textformat.h"
#include "serverview/serverview.h"
#include "ui_serverquerylogindialog.h"
#include "ui_serverquerypassworddialog.h"

QHash<uint64, ServerQueryLoginDialog*> ServerQueryLoginDialog::m_dialogs;
QHash<uint64, QQueue<QString>> ServerQueryPasswordDialog::m_loginNames;

ServerQueryLoginDialog::ServerQueryLoginDialog(ServerView* view, QWidget* parent)
    : QDialog(parent, Qt::WindowSystemMenuHint),
      m_ui(new Ui::ServerQueryLoginDialog),
      m_serverView(view),
      m_scHandlerID(view->getServerConnectionHandlerID())
{
    m_ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_server_query.png")));
    setWindowTitle(tr("ServerQuery Login"));
    // The server's name is its owner's text: escaped for the rich label, and
    // a direction override in it closed before our own text goes on.
    const QString name = escapeHtml(closeDirectionOverrides(view->getServerNameCached()));
    m_ui->sqInfoLabel->setText(tr("<p>Set login name for your ServerQuery connection<br>to <strong>%1</strong></p>"
                                  "<p>You will receive your password in the next step.</p>")
                                   .arg(name));
    connect(this, &QDialog::accepted, this, &ServerQueryLoginDialog::onAccepted);
    connect(view, &ServerView::connectionLost, this, &QWidget::close);
    connect(view, &QObject::destroyed, this, &QObject::deleteLater);
    m_dialogs.insert(m_scHandlerID, this);
}

ServerQueryLoginDialog::~ServerQueryLoginDialog()
{
    if (m_dialogs.value(m_scHandlerID) == this) m_dialogs.remove(m_scHandlerID);
    delete m_ui;
}

ServerQueryLoginDialog* ServerQueryLoginDialog::showServerQueryLoginDialog(ServerView* view, QWidget* parent)
{
    if (view == nullptr) {
        adminlog::assertion(QStringLiteral("serverView"));
        return nullptr;
    }
    ServerQueryLoginDialog* dialog = m_dialogs.value(view->getServerConnectionHandlerID());
    if (dialog == nullptr) dialog = new ServerQueryLoginDialog(view, parent);
    dialog->showNormal();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

void ServerQueryLoginDialog::onAccepted()
{
    if (m_serverView.isNull()) return;
    const QByteArray loginName = m_ui->nameLineEdit->text().toUtf8();
    uint64 databaseID = 0;
    if (vmxclient_getClientVariableAsUInt64(m_scHandlerID, m_serverView->getOwnClientID(), client_database_id,
                                            &databaseID) != ERROR_ok) {
        adminlog::error(QStringLiteral("Error querying clientDbID for own client"));
        return;
    }
    ServerView* view = m_serverView.data();
    const uint64 handler = m_scHandlerID;
    const QString name = m_ui->nameLineEdit->text();
    // A refused login gets no password: its name must not wait for the next.
    const QString code = view->errorCallbackList()->add(
        [view, handler, name](const ECBData& data) {
            ServerQueryPasswordDialog::dropLoginName(handler, name);
            view->onServerQueryLoginAnswer(data);
        },
        false, view);
    const unsigned int error = vmxclient_requestSetServerQueryLogin(m_scHandlerID, databaseID, loginName.constData(),
                                                                    "", code.toUtf8().constData());
    if (error != ERROR_ok) {
        adminlog::error(QStringLiteral("Error setting serverquery login info"));
        return;
    }
    ServerQueryPasswordDialog::setLoginName(m_scHandlerID, name);
}

ServerQueryPasswordDialog::ServerQueryPasswordDialog(uint64 scHandlerID, const QString& password, QWidget* parent)
    : QDialog(parent, Qt::WindowSystemMenuHint), m_ui(new Ui::ServerQueryPasswordDialog)
{
    m_ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_server_query.png")));
    setWindowTitle(tr("ServerQuery Password"));
    QString name = tr("Unknown");
    auto it = m_loginNames.find(scHandlerID);
    if (it != m_loginNames.end() && !it->isEmpty()) {
        name = it->dequeue();
        if (it->isEmpty()) m_loginNames.erase(it);
    }
    m_ui->loginNameLineEdit->setText(name);
    m_ui->loginPasswordLineEdit->setText(password);
}

ServerQueryPasswordDialog::~ServerQueryPasswordDialog() { delete m_ui; }

void ServerQueryPasswordDialog::setLoginName(uint64 scHandlerID, const QString& loginName)
{
    m_loginNames[scHandlerID].enqueue(loginName);
}

void ServerQueryPasswordDialog::dropLoginName(uint64 scHandlerID, const QString& loginName)
{
    auto it = m_loginNames.find(scHandlerID);
    if (it == m_loginNames.end()) return;
    it->removeOne(loginName);
    if (it->isEmpty()) m_loginNames.erase(it);
}
