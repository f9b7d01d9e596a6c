#pragma once
// The permissions window of one connection: the five editor tabs (server
// groups, clients, channels, channel groups, channels' clients), a reload
// button and an information line. One window per connection; it closes
// when the connection is lost.

#include <QHash>
#include <QList>
#include <QPointer>

#include <vmxclient/vmxclient_types.h>

#include "ui_permissionswidget.h"
#include "widgets/improvedwidget.h"

class PermChannelClientWidget;
class PermChannelGroupWidget;
class PermChannelsWidget;
class PermClientWidget;
class PermServerGroupWidget;
class PermWidget;
class QLabel;
class QPushButton;
class QTabWidget;
class ServerView;

class PermissionsWidget : public ImprovedWidget, public Ui::PermissionsWidget {
    Q_OBJECT
public:
    // Show indexes of the tabs (the tab argument of showPermissionsWidget).
    enum Tab { ServerGroupsTab = 0, ClientTab = 1, ChannelTab = 2, ChannelGroupsTab = 3, ChannelClientTab = 4 };
    // Below this available height a window without stored geometry gets
    // a height of kSmallScreenHeight.
    static constexpr int kSmallScreenLimit = 601;
    static constexpr int kSmallScreenHeight = 500;

    PermissionsWidget(ServerView* serverView, bool channelPreselected);
    ~PermissionsWidget() override;

    static PermissionsWidget* showPermissionsWidget(ServerView* serverView, int tab, uint64 clientDatabaseID,
                                                    const QString& uid, uint64 channelID);
    static PermissionsWidget* windowOf(uint64 scHandlerID) { return m_widgets.value(scHandlerID, nullptr); }

    QTabWidget* tabWidget() const { return permTabWidget; }
    QLabel* infoLabel() const { return permissionInfoLabel; }
    QPushButton* reloadButton() const { return Ui::PermissionsWidget::reloadButton; }
    PermServerGroupWidget* serverGroupWidget() const { return m_serverGroupWidget; }
    PermClientWidget* clientWidget() const { return m_clientWidget; }
    PermChannelsWidget* channelWidget() const { return m_channelWidget; }
    PermChannelGroupWidget* channelGroupWidget() const { return m_channelGroupWidget; }
    PermChannelClientWidget* channelClientWidget() const { return m_channelClientWidget; }
    // The tabs in creation order (server groups, client, channel, channel
    // groups, channel client).
    const QList<PermWidget*>& tabs() const { return m_tabs; }

signals:
    void advancedPermissionsChanged(bool on);

public slots:
    void on_reloadButton_clicked();
    void onEnableTab(QWidget* tab, bool enabled);
    void onAdvancedPermissionsChanged();
    void onCloseOnDisconnect();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;

private:
    // The open window of each connection, by handler ID.
    static QHash<uint64, PermissionsWidget*> m_widgets;
    void insertTab(PermWidget* tab, int position);
    bool tabEnabledByPermission(PermWidget* tab) const;
    QString tabText(PermWidget* tab) const;
    QIcon tabIcon(PermWidget* tab) const;

    QPointer<ServerView> m_serverView;
    uint64 m_scHandlerID = 0;
    bool m_forceClose = false;
    bool m_registered = false;
    QList<PermWidget*> m_tabs;
    PermServerGroupWidget* m_serverGroupWidget = nullptr;
    PermClientWidget* m_clientWidget = nullptr;
    PermChannelsWidget* m_channelWidget = nullptr;
    PermChannelGroupWidget* m_channelGroupWidget = nullptr;
    PermChannelClientWidget* m_channelClientWidget = nullptr;
};
