#pragma once
// The server tab widget as the main window uses it. The server tabs
// subsystem derives the real one; until then StandInServerViewManager holds
// one tab that never connects.

#include <QList>
#include <QMenu>
#include <QTabWidget>

#include "pluginsupport_connectinfo.h"
#include "serverviewbase.h"

class ServerViewManager : public QTabWidget {
    Q_OBJECT

public:
    explicit ServerViewManager(QWidget* parent = nullptr) : QTabWidget(parent) {}
    ~ServerViewManager() override = default;

    // Null when there is no tab or the current page is no server view.
    virtual ServerViewBase* getCurrentServerView() const { return qobject_cast<ServerViewBase*>(currentWidget()); }
    virtual ServerViewBase* getServerView(uint64 serverConnectionHandlerID) const;
    virtual QList<ServerViewBase*> serverViews() const;
    uint64 getCurrentServerConnectionHandlerID() const;
    // A null view means the current one.
    virtual void connectInView(const ConnectInfo& info, ServerViewBase* view) = 0;
    virtual void addServerView(const ConnectInfo& info) = 0;
    virtual void disconnectAll(bool standby) = 0;
    // Teardown: disconnects, removes and deletes every tab.
    virtual void removeAllServerViews() = 0;
    // The tab bar's "Server Tabs" show/hide action.
    virtual QAction* serverTabsAction() const = 0;
    // Quit: every tab is marked as closing; then the graceful close of the
    // open playback devices starts. True when there was none to close,
    // else allPlaybackDevicesClosed() follows.
    virtual void markAllClosing() {}
    virtual bool shutdownAllPlaybackDevices() { return true; }

    // Away on every tab at once; the flag stays set until cleared the same
    // way. The default walks the tabs.
    virtual bool isGlobalAway() const { return m_globalAway; }
    virtual void setAwayForAll(bool away, const QString& message);
    virtual void setOutputMutedForAll(bool muted);
    // Re-reads each tab's output mute; true when every tab is muted.
    virtual bool refreshOutputMuted();
    // The tabs reload their hotkey sets.
    virtual void refreshHotkeys() {}
    // Every tab's channel tree is built again with that order (and so drawn
    // with the tree's current display switches).
    virtual void setSortClientsAfterChannels(bool /*clientsAfterChannels*/) {}
    // The Self menu's capture, playback, hotkey-profile and sound-pack
    // menus for the view, the view's current entries checked.
    virtual QList<QMenu*> profileMenus(ServerViewBase* /*view*/) { return {}; }

signals:
    void autoActivateMicro(int index);
    void tabsModified(int index);
    void tabsModifiedShiftPressed(int index);
    void singleOrMultipleServersChanged(bool multiple);
    void serverStatusChanged(uint64 serverConnectionHandlerID, int status);
    void allConnectionsTerminated();
    void allPlaybackDevicesClosed();

private:
    bool m_globalAway = false;

public slots:
    virtual void onCaptureDeviceActivated(const ServerViewBase*) {}
    virtual void onMasterVolumeChanged(float, const QString&) {}
};

// A tab that never connected: status 0, no handler, no permissions.
class StandInServerView : public ServerViewBase {
    Q_OBJECT

public:
    explicit StandInServerView(QWidget* parent = nullptr) : ServerViewBase(parent) {}

    uint64 getServerConnectionHandlerID() const override { return 0; }
    int getConnectStatus() const override { return Disconnected; }
    bool isConnecting() const override { return false; }
    QString getServerNameCached() const override { return {}; }
    QIcon tabIcon() const override { return {}; }
    bool isCaptureActivated() const override { return false; }
    int getSubscribeMode() const override { return 0; }
    QString getServerUniqueIdentifier() const override { return {}; }
    bool hasPermission(const QString&) const override { return false; }
    PluginServerTab* pluginServerTab() override { return nullptr; }
    void updateContextActions() override {}
    void applySubscribeMode() override {}
    void refreshOwnConnectionInfo() override {}
    void setHotkeyProfile(const QString&) override {}
    void toggleShowServerQueryClients() override {}
    bool isShowingServerQueryClients() const override { return false; }
    QList<QAction*> getSelfActions() const override { return {}; }
    int getAwayStatus() const override { return 0; }
    void setAway(bool, const QString&) override {}
    void onSetPhoneticsNickname(const QString&) override {}
    QByteArray splitterState() const override { return {}; }

public slots:
    void onDisconnectRequest(bool) override {}
    void onPluginMenuItemTriggered(QAction*) override {}
};

class StandInServerViewManager : public ServerViewManager {
    Q_OBJECT

public:
    explicit StandInServerViewManager(QWidget* parent = nullptr);

    void connectInView(const ConnectInfo&, ServerViewBase*) override {}
    void addServerView(const ConnectInfo&) override {}
    void disconnectAll(bool) override {}
    void removeAllServerViews() override;
    QAction* serverTabsAction() const override { return m_serverTabsAction; }

private:
    QAction* m_serverTabsAction = nullptr;
};
