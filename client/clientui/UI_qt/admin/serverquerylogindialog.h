#pragma once
// A server query login for the own client: the login dialog asks for the
// name and sends the request; the server generates the password, and the
// password dialog shows both so that they can be copied.

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QQueue>
#include <QString>

#include <vmxclient/vmxclient_types.h>

class ServerView;

namespace Ui {
class ServerQueryLoginDialog;
class ServerQueryPasswordDialog;
}  // namespace Ui

class ServerQueryLoginDialog : public QDialog {
    Q_OBJECT

public:
    ServerQueryLoginDialog(ServerView* view, QWidget* parent);
    ~ServerQueryLoginDialog() override;

    // Opens or raises the dialog of the view's connection.
    static ServerQueryLoginDialog* showServerQueryLoginDialog(ServerView* view, QWidget* parent);
    static ServerQueryLoginDialog* instance(uint64 scHandlerID) { return m_dialogs.value(scHandlerID); }
    Ui::ServerQueryLoginDialog* form() const { return m_ui; }

private slots:
    void onAccepted();

private:
    Ui::ServerQueryLoginDialog* m_ui = nullptr;
    QPointer<ServerView> m_serverView;
    uint64 m_scHandlerID = 0;
    static QHash<uint64, ServerQueryLoginDialog*> m_dialogs;
};

class ServerQueryPasswordDialog : public QDialog {
    Q_OBJECT

public:
    ServerQueryPasswordDialog(uint64 scHandlerID, const QString& password, QWidget* parent);
    ~ServerQueryPasswordDialog() override;

    // The names sent on a connection wait here, oldest first, for the
    // passwords the server answers with in the same order: a second request
    // before the first password must not put its name beside that password.
    static void setLoginName(uint64 scHandlerID, const QString& loginName);
    // The oldest waiting entry of that name goes (its request was refused).
    static void dropLoginName(uint64 scHandlerID, const QString& loginName);
    static int pendingLoginNames(uint64 scHandlerID) { return m_loginNames.value(scHandlerID).size(); }
    Ui::ServerQueryPasswordDialog* form() const { return m_ui; }

private:
    Ui::ServerQueryPasswordDialog* m_ui = nullptr;
    static QHash<uint64, QQueue<QString>> m_loginNames;
};
