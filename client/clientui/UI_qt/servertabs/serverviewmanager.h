#pragma once
// The server tabs: the tab widget in the centre of the main window holding
// one ServerView per server connection. It keeps the registry of views by
// handler ID through which the rest of the interface finds a connection,
// always holds at least one tab, closes tabs (asking first while a server is
// still connected, draining an open playback device before the tab goes),
// colours and marks the tabs, follows the current tab with the chat tabs and
// the plug-ins, and offers the tab menu with the per-server profiles, mute,
// away and the services of the quit sequence.
//
// The shell's abstract base of the same name is what the main window knows;
// this one lives in the namespace servertabs.

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

#include "hostresolver.h"
#include "serverview.h"
#include "shell/seams/serverviewmanager.h"

class ImprovedTabBar;
class QAction;
class QMenu;
class SvServerTabs;
class SvHotkeySet;

namespace servertabs {

// The texts of the server tabs (tab menu, tab names, questions) belong to the
// translation context "ServerViewManager", the one the program's translation
// files name. tr() of the class below would file them under
// "servertabs::ServerViewManager" (it lives in a namespace), where no
// translation names them: a translated program showed them untranslated.
inline QString tabsText(const char* source, const char* disambiguation = nullptr, int n = -1) {
    return ::ServerViewManager::tr(source, disambiguation, n);
}

class UnfinishedTransfersQuestion;

class ServerViewManager : public ::ServerViewManager {
    Q_OBJECT

public:
    // `mainWindow` is the window the views report to (may be null in tests);
    // `chatTabWidget` is handed to every view.
    ServerViewManager(QWidget* mainWindow, QObject* chatTabWidget);
    ~ServerViewManager() override;

    // ---- the registry
    ServerView* getCurrentServerView() const override;
    ServerView* getServerView(uint64 scHandlerID) const override;
    QList<ServerViewBase*> serverViews() const override;
    // A copy of the registry; it does not follow later changes.
    QHash<uint64, ServerView*> getServerViews() const { return m_TabList; }
    ServerView* getServerViewByUID(const QString& serverUID) const;
    // The handler ID of a view that is the given server (by identifier, or
    // by resolved address and port); 0 when none.
    uint64 findServerViewByAddress(const QString& serverUID, const QString& host, int port);
    // The host's address as text: an IP literal trimmed, a name from the
    // lookup cache; empty while the lookup runs or when it failed.
    QString resolveToIp(const QString& text);
    HostResolver& resolver() { return *m_resolver; }

    // ---- tabs
    void addServerView(const ConnectInfo& info) override;
    void connectInView(const ConnectInfo& info, ServerViewBase* view) override;
    void removeServerView(ServerView* view);
    void removeAllServerViews() override;
    void markTab(uint64 scHandlerID);
    void setTabIcon(uint64 scHandlerID, const QIcon& icon);
    bool isAllDisconnected() const;
    void updateCloseButtons();
    QAction* serverTabsAction() const override;
    // Gives the main window's chat input the keyboard focus; false without
    // a main window.
    bool focusChatInput();

    // ---- tab menu and profiles
    void buildProfileMenus(ServerView* view);
    QList<QMenu*> getProfileMenus() const;
    QList<QMenu*> profileMenus(ServerViewBase* view) override;
    QMenu* tabMenu() const { return m_tabMenu; }

    // ---- all connections
    void setAwayForAll(bool away, const QString& message) override;
    bool isGlobalAway() const override { return m_awayStatus != 0; }
    int getAwayStatus() const { return m_awayStatus; }
    QString getAwayMessage() const { return m_awayMessage; }
    void resetAwayStatus() { m_awayStatus = 0; }
    bool areAllViewsAway(uint64 exceptHandlerID) const;
    void setOutputMutedForAll(bool muted) override;
    bool isOutputMutedForAll() const { return m_outputMutedForAll; }
    bool refreshOutputMuted() override;
    void blockAutoReconnectForAll();
    void markAllClosing() override { blockAutoReconnectForAll(); }
    void disconnectAll(bool reconnect) override;
    bool shutdownAllPlaybackDevices() override;
    // Every tab reloads its own hotkey profile, then the bindings follow.
    void refreshHotkeys() override;
    // The key bindings rebuilt from every tab's hotkey set, plus the sets
    // the sound setup keeps active meanwhile (its wizard's, else its voice
    // test's).
    void updateHotkeys();
    using ExtraHotkeySets = std::function<QList<const SvHotkeySet*>()>;
    static void setExtraHotkeySets(ExtraHotkeySets source);
    void resetTreeModels(bool flag);
    void setSortClientsAfterChannels(bool clientsAfterChannels) override { resetTreeModels(clientsAfterChannels); }
    uint64 activeCaptureHandlerID() const { return m_activeCaptureHandlerID; }
    // The tab the tab-menu actions act on.
    uint64 contextHandlerID() const { return m_contextHandlerID; }

signals:
    void serverViewConnected(uint64 scHandlerID);
    void closeServerView(uint64 scHandlerID);
    void captureDeviceActivated(const ServerViewBase* view);

public slots:
    void onCaptureProfileChanged(const QString& name);
    void onPlaybackProfileChanged(const QString& name);
    void onCaptureDeviceActivated(uint64 scHandlerID);
    void onCaptureDeviceActivated(const ServerViewBase* view) override;
    void onHotkeyProfileChanged(const QString& name);
    void onPlaybackProfileRenamed(const QString& oldName, const QString& newName);
    void onCaptureProfileRenamed(const QString& oldName, const QString& newName);
    void onHotkeyProfileRenamed(const QString& oldName, const QString& newName);
    void onServerViewConnected(uint64 scHandlerID);
    void onServerViewDisconnected(uint64 scHandlerID);
    void onServerViewConnectionLost(uint64 scHandlerID);
    void onServerNameChanged(uint64 scHandlerID, const QString& name);
    void onPlaybackDeviceClosed(uint64 scHandlerID);
    void onTabRightMousePressed(int index, const QPoint& globalPos);
    void onDisconnectClickedTab();
    void onCloseClickedTab();
    void onCloseAllButThisClickedTab();
    void onMuteInputClickedTab(bool checked);
    void onMuteOutputClickedTab(bool checked);
    void onActivateInputRequest();
    void onBookmarkAction();
    void onCaptureProfileAction(QAction* entry);
    void onPlaybackProfileAction(QAction* entry);
    void onHotkeyProfileAction(QAction* entry);
    void onSoundPackAction(QAction* entry);
    void onCloseServerView(uint64 scHandlerID);
    void onCurrentChanged(int index);
    void onResetTabIcon(uint64 scHandlerID);
    void onCloseTabButton(QWidget* page);

private slots:
    // The answer to the question about stored unfinished file transfers;
    // the sender is the question (an UnfinishedTransfersQuestion).
    void onUnfinishedFiletransfersDialogFinished(int result);

public slots:
    void onMasterVolumeChanged(float volume, const QString& playbackProfile) override;
    void onMiddleMousePressed(int index);

protected:
    void tabInserted(int index) override;
    void tabRemoved(int index) override;

private:
    ImprovedTabBar* improvedTabBar() const;
    void createTabMenu();
    void setAlwaysShowTabBar(bool show);
    void connectView(ServerView* view);
    // The close question of a connected tab; true when the user agreed.
    bool askCloseConnected(ServerView* view, bool onlyTab);
    // The page the tab menu acts on: the tab it was opened on, found again
    // by its handler ID, since tabs may go while the menu runs.
    ServerView* contextView() const;
    // The submenus act on the menu's tab while it runs, else on the current.
    ServerView* profileMenuView() const;
    void fillProfileMenu(QMenu* menu, const QString& kind, const QString& current);
    void offerUnfinishedTransfers(ServerView* view);
    void setTabTextColor(ServerView* view, const QColor& color);
    void updateSelfActionIcons(ServerView* view);
    void activeServerChanged(ServerView* view);

    QMenu* m_tabMenu = nullptr;
    QMenu* m_captureProfileMenu = nullptr;
    QMenu* m_playbackProfileMenu = nullptr;
    QMenu* m_hotkeyProfileMenu = nullptr;
    QMenu* m_soundPackMenu = nullptr;
    QAction* m_disconnectAction = nullptr;
    QAction* m_closeAction = nullptr;
    QAction* m_closeAllButThisAction = nullptr;
    QAction* m_addBookmarkAction = nullptr;
    QAction* m_muteInputAction = nullptr;
    QAction* m_muteOutputAction = nullptr;
    QAction* m_activateInputAction = nullptr;
    int m_contextTabIndex = 0;
    bool m_alwaysShowTabBar = false;
    QHash<uint64, ServerView*> m_TabList;
    QList<uint64> m_pendingPlaybackShutdown;
    QList<uint64> m_pendingRemoval;
    QWidget* m_mainWindow = nullptr;
    QObject* m_chatTabWidget = nullptr;
    int m_awayStatus = 0;
    QString m_awayMessage;
    bool m_outputMutedForAll = false;
    uint64 m_activeCaptureHandlerID = 0;
    QSet<uint64> m_closeAllButThisIDs;
    bool m_tabMenuActive = false;
    // Servers (by unique identifier) with an open question about their
    // unfinished file transfers; the manager owns the questions.
    QHash<QString, UnfinishedTransfersQuestion*> m_unfinishedTransferBoxes;
    uint64 m_contextHandlerID = 0;
    // Set while refreshHotkeys reloads the sets: one rebuild at the end.
    bool m_reloadingHotkeys = false;
    std::unique_ptr<HostResolver> m_resolver;
    std::shared_ptr<SvServerTabs> m_previousSeam;
};

}  // namespace servertabs
