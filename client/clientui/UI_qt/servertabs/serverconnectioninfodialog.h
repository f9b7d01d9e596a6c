#pragma once
// The server connection-info window: what the server reports about itself
// and about this connection (name, version, licence, uptime, addresses,
// ping, loss and the traffic both ways), asked for again every second while
// the window is open. One window per connection; it closes itself when the
// connection is lost or the server refuses the request.

#include <QBasicTimer>
#include <QHash>
#include <QPointer>

#include <vmxclient/vmxclient_types.h>

#include "ui_serverconnectioninfodialog.h"
#include "widgets/improvedwidget.h"

class ServerView;
struct ECBData;

class ServerConnectionInfoDialog : public ImprovedWidget, private Ui::ServerConnectionInfoDialog {
    Q_OBJECT

public:
    // Hidden until the first values have arrived.
    explicit ServerConnectionInfoDialog(ServerView* view, QWidget* parent = nullptr);
    ~ServerConnectionInfoDialog() override;

    // The view's request: raises the open window of its connection, else
    // makes a new one (which shows itself with the first answer).
    static void showInstance(ServerView* view);
    // The server's answer for this connection has arrived.
    static void refreshInstance(uint64 scHandlerID);
    static ServerConnectionInfoDialog* instance(uint64 scHandlerID) { return m_instances.value(scHandlerID); }

    void requestInfo();
    void refresh();
    bool isRefreshing() const { return m_refreshTimer.isActive(); }

public slots:
    void onConnectionLost(uint64 scHandlerID);
    void on_copyServerAddressButton_clicked();
    void on_copyServerIPButton_clicked();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void onRequestFailed(const ECBData& data);

    // Guarded: a view deleted while still connected must not leave the
    // window asking through it.
    QPointer<ServerView> m_serverView;
    uint64 m_scHandlerID = 0;
    QBasicTimer m_refreshTimer;

    static QHash<uint64, ServerConnectionInfoDialog*> m_instances;
};
