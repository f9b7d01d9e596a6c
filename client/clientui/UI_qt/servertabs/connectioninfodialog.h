#pragma once
// The connection-info window of one client on one connection: name, times,
// ping, addresses, and per packet type (total, speech, keep-alive, control)
// the loss, packets, bytes and bandwidth both ways; the "Quota" tab shows
// the month's transfer volume and, for the own client, the file-transfer
// quota its permissions allow. Asked for again every second while open.
// One window per pair of connection and client.

#include <QBasicTimer>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>

#include <vmxclient/vmxclient_types.h>

#include "ui_connectioninfodialog.h"
#include "widgets/improvedwidget.h"

class QLabel;
class ServerView;
struct ECBData;

class ConnectionInfoDialog : public ImprovedWidget, private Ui::ConnectionInfoDialog {
    Q_OBJECT

public:
    using InstanceKey = QPair<uint64, anyID>;

    ConnectionInfoDialog(ServerView* view, anyID clientID, const QString& name);
    ~ConnectionInfoDialog() override;

    // Shows (making it first) and raises the window of the client; nothing
    // while the view is disconnected.
    static void showInstance(ServerView* view, anyID clientID, const QString& name);
    static void refreshInstance(uint64 scHandlerID, anyID clientID);
    // The view goes: its windows stop asking and wait for their deletion.
    static void detachServerView(uint64 scHandlerID);
    static ConnectionInfoDialog* instance(uint64 scHandlerID, anyID clientID) {
        return m_instances.value(InstanceKey(scHandlerID, clientID));
    }
    static QString packetTypeName(int index);

    void requestInfo();
    void refresh();
    void updateAvatar(const QString& avatarFlag);
    void updateTitle();
    bool isRefreshing() const { return m_refreshTimer.isActive(); }
    bool isOwnClient() const { return m_isOwnClient; }

public slots:
    void onDisconnected(uint64 scHandlerID, anyID clientID);
    void onAvatarAvailable(uint64 scHandlerID, uint64 id, short kind);
    void on_copyServerIPButton_clicked();
    void on_copyClientIPButton_clicked();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void buildPacketTypePage(int index);
    void onRequestFailed(const ECBData& data);
    void onClientVariablesAnswer(const ECBData& data);
    void updateQuota();
    // One refresh of the connection values; false where a read stopped it.
    bool readConnectionValues();

    QPointer<ServerView> m_serverView;
    uint64 m_scHandlerID = 0;
    anyID m_clientID = 0;
    QString m_clientName;
    bool m_isOwnClient = false;
    QList<QWidget*> m_tabPages;
    QList<QLabel*> m_packetlossTotalLabels;
    QList<QLabel*> m_packetlossInLabels;
    QList<QLabel*> m_packetlossOutLabels;
    QList<QLabel*> m_packetsInLabels;
    QList<QLabel*> m_packetsOutLabels;
    QList<QLabel*> m_bytesInLabels;
    QList<QLabel*> m_bytesOutLabels;
    QList<QLabel*> m_bandwidthLastSecondInLabels;
    QList<QLabel*> m_bandwidthLastSecondOutLabels;
    QList<QLabel*> m_bandwidthLastMinuteInLabels;
    QList<QLabel*> m_bandwidthLastMinuteOutLabels;
    QList<QLabel*> m_filetransferBandwidthOutLabels;
    QList<QLabel*> m_filetransferBandwidthInLabels;
    QBasicTimer m_refreshTimer;
    QString m_avatarFlag;
    uint64 m_monthBytesDownloaded = 0;
    uint64 m_monthBytesUploaded = 0;
    bool m_clientVariablesRequested = false;
    quint16 m_refreshCount = 0;
    InstanceKey m_instanceKey;

    static QHash<InstanceKey, ConnectionInfoDialog*> m_instances;
};
