#pragma once
// The rightmost widget of the status bar: the current tab's connection
// status as text, and beside it an icon grading the connection quality.
#include <QBasicTimer>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <vmxclient/vmxclient_types.h>

class QAction;
class QLabel;
class PingWidget;
class ServerStatusSource;
class StatusOfflineMessagesDisplay;

class ServerStatusWidget : public QWidget {
    Q_OBJECT

public:
    ServerStatusWidget(ServerStatusSource* tabs, QWidget* parent = nullptr);

    ServerStatusSource* tabs() const { return m_tabs; }
    QLabel* label() const { return m_label; }
    PingWidget* pingWidget() const { return m_pingWidget; }
    QList<QAction*> displayActions() const;
    // The indicator of unread offline messages that follows the current tab.
    void setOfflineMessagesDisplay(StatusOfflineMessagesDisplay* display);

public slots:
    void onUpdateLabel();
    void onContextMenuChanged();
    void onUpdateCurrentServer(int status = -1);
    void onServerStatusChanged(uint64 serverConnectionHandlerID, int status);

private:
    ServerStatusSource* m_tabs;
    QAction* m_showNicknameAction;
    QAction* m_showIdentityAction;
    QAction* m_showPingAction;
    QAction* m_showQualityAction;
    QLabel* m_label;
    PingWidget* m_pingWidget;
    QPointer<StatusOfflineMessagesDisplay> m_offlineMessagesDisplay;
};

class PingWidget : public QWidget {
    Q_OBJECT

public:
    enum State { Disconnected = 0, Calculating = 1, Valid = 2 };
    static constexpr int kRefreshMs = 1000;

    explicit PingWidget(ServerStatusWidget* owner);

    void updateConnectionInfo();
    double connectionQuality() const;
    // The image index for the current state and quality (0 .. 5).
    int imageIndex() const;
    QString toolTipText() const;
    void showConnectionToolTip();
    // One tick: values, repaint, open tool tip, ping().
    void refresh();

    int state() const { return m_state; }
    quint64 pingMs() const { return m_ping; }
    double pingDeviation() const { return m_pingDeviation; }
    double packetLoss() const { return m_packetLoss; }
    // Tests: set the values directly.
    void setValuesForTesting(int state, quint64 ping, double deviation, double loss);

signals:
    void ping();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    ServerStatusWidget* m_owner;
    bool m_toolTipShown = false;
    quint64 m_ping = 0;
    double m_pingDeviation = 0;
    double m_packetLoss = 0;
    int m_state = Disconnected;
    QBasicTimer m_timer;
    QList<QPixmap> m_pixmaps;
};

// "%1 ms ± %2" as the label and the tool tip show the ping.
QString formatPingText(quint64 ping, double deviation);
