#pragma once
// The program's one top-level window: server tabs above, chat below, the
// menu bar, one tool bar and the status bar. Its constructor is also the
// start-up stage that brings up the process-wide services in a fixed order
// (library bridge, plug-ins, whisper and image singletons, server tabs,
// hotkey thread); its destructor takes them down again in a fixed order.
//
// The later subsystems the window talks to are reached through the small
// interfaces in seams/; until those subsystems land, stand-ins answer.
//
// The class is split over several source files by area; each area has its
// labelled section below.

#include <vmxclient/vmxclient.h>

#include <QBasicTimer>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include "pluginsupport_connectinfo.h"
#include "pluginsupport_uiservices.h"
#include "trayhost.h"
#include "vmxapplication.h"
#include "platform/platformeventtarget.h"
#include "action.h"
#include "quitsequence.h"
#include "seams/mainwindowseams.h"
#include "seams/serverviewbase.h"

class ChatLineEdit;
class ChatTabWidget;
class CopyAndPaste;
class QDialog;
class QMessageBox;
class EmoticonsDisplay;
class ImprovedMenuBar;
class SessionWatcher;
class ImprovedToolBar;
class KeyBindingsManager;
class MasterVolumeWidget;
class NewsWidget;
class QAction;
class QLineEdit;
class QTabWidget;
class QMenu;
class QSplitter;
class QToolButton;
class SearchFrame;
class ServerStatusWidget;
class ServerViewManager;
class StatusCharCountDisplay;
class StatusErrorDisplay;
class StatusOfflineMessagesDisplay;
class StatusTransferDisplay;
class StatusWarningDisplay;
class StatusWhisperDisplay;
class QTextEdit;
class TextOptionDisplay;
class TrayIcon;

class MainWindow : public QMainWindow,
                   public TrayHost,
                   public PlatformEventTarget,
                   public PluginUiServices,
                   public MainWindowHost {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // ---- construction, placement and teardown (mainwindow.cpp) ----
    // Start-up passes the command-line switches it saw.
    static void setNoGeometry(bool noGeometry);
    static bool noGeometry();
    // The first-start size for an available screen area.
    static QSize firstStartSize(const QRect& available);

    // ---- small operations (mainwindow_slots.cpp) ----
    TrayIcon* getTrayIcon() const { return m_pTrayIcon; }
    bool isHideOnClose() const { return m_hideOnClose; }
    // The window's live options: the options pages set them on apply (the
    // microphone switch at once), the window and its tabs follow them.
    bool activateMicOnServerTabSwitch() const { return m_activateMicOnTabChange; }
    void setActivateMicCheckBox(bool on) { m_activateMicOnTabChange = on; }
    bool warnWhenMuted() const { return m_warnTalkMuted; }
    void setWarnWhenMuted(bool on) { m_warnTalkMuted = on; }
    // 0 subscribe to all channels, 1 only the current and previously
    // subscribed ones: the mode of servers without a remembered one.
    void setDefaultSubscribeMode(int mode) { m_defaultSubscribeMode = mode; }
    // Every open server tab takes the switch at once.
    void setAnimateAvatars(bool animate);
    void setAnimateImages(bool animate);
    void setAwayMessageBesideNickname(bool on);
    // Stays above other windows (or not) and comes to the front; a window
    // hidden in the tray is only brought back.
    void setWindowAlwaysOnTop(bool on);
    // The chat tabs take the style sheet's chat style.
    void reloadChatStyles(const QString& styleSheet);
    // The options window, built and shown first when there is none; null
    // when the program has none.
    QDialog* optionsDialog();
    // Its Hotkeys page; null while no options window exists.
    QWidget* hotkeysOptionsPage() const { return m_pOptionsPage; }
    // The identities window this window opened; null while none is open.
    QWidget* identitiesWindow() const { return m_pIdentityManager; }
    // The services the window was built with (the options pages act on the
    // same ones).
    const MainWindowSeams& seams() const { return m_seams; }
    bool isOptionsDialogVisible() const;
    QIcon getCurrentServerIcon() const;
    // The news line in the status bar, made on the first call.
    void showNews(const QString& text);
    // A connection asked for from outside a bookmark (the server list): an
    // empty or unknown identity becomes the default one, an empty nickname
    // that identity's; with `fill` the default profiles and sound pack too.
    // Connects in the current tab when it is disconnected, else in a new
    // one; nothing without a current tab.
    void connectToServer(ConnectInfo info, bool fill);
    // Opens the bookmark manager and adds a bookmark for that server with
    // the default identity, its nickname and the default profiles.
    void addBookmarkFromServerList(const QString& address, quint16 port, const QString& name);
    void updateTrayToolTip(ServerViewBase* view);
    void updateSubscribeModeAction(ServerViewBase* view);
    void updateServerStatusWidget(ServerViewBase* view);
    // The server's advertising button in the tool bar, for the current tab.
    void updateHosterButton(uint64 serverConnectionHandlerID);
    void printConsoleMessage(quint64 serverConnectionHandlerID, const QString& message, int target) override;
    QString trayToolTip() const { return m_trayToolTip; }
    ServerViewManager* serverViewManager() const { return m_pServerViewManager; }
    int defaultSubscribeMode() const { return m_defaultSubscribeMode; }
    bool isDestroying() const { return m_destroying; }

    // ---- actions, menus and tool bar (mainwindow_actions.cpp, mainwindow_menus.cpp) ----
    void createActions();
    void createMenus();
    void createToolBars();
    void markMultipleConnectionOnly(QAction* action, int mode);
    const QHash<quint32, QObject*>& toolbarActions() const { return m_toolbarItems; }
    ImprovedToolBar* toolBar() const { return m_pToolBar; }

    // ---- TrayHost ----
    QObject* hostObject() override { return this; }
    QIcon currentWindowIcon() const override { return getCurrentServerIcon(); }
    quint64 currentServerConnectionHandlerID() const override;
    bool isWindowVisible() const override { return isVisible(); }
    void bringToTop(bool stayOnTop) override;  // tray, close and quit
    void hideToTray(bool fromMinimize) override;  // tray, close and quit
    void quit() override { onQuit(); }
    // The quit of SIGTERM and SIGINT (mainwindow_tray.cpp).
    void quitWithoutAsking() override;
    bool hasClosed() const override { return m_closeAccepted; }

    // ---- MainWindowHost: what start-up asks of the window (mainwindow_slots.cpp) ----
    QWidget* widget() override { return this; }
    bool readyForRequests() const override;
    void connectWithInfo(const ConnectInfo& info, bool fillDefaultProfiles) override;
    void connectToBookmark(const QString& bookmarkId) override;
    QString currentSoundPack() const override;
    // Server links and their bookmarks (mainwindow_bookmarkoffers.cpp).
    bool completeFromBookmarks(ConnectInfo& info, const QString& serverUid) override;
    bool confirmNewBookmark(const ConnectInfo& info) override;

    // ---- adding bookmarks through the manager (mainwindow_bookmarkoffers.cpp) ----
    // The server of `view`, or of the current tab when null.
    void addBookmark(ServerViewBase* view);
    // A server link's record with the default identity and profiles; the
    // manager closes again afterwards. True: connect it.
    bool addBookmarkFromConnectInfo(const ConnectInfo& info);

    // ---- PlatformEventTarget (tray, close and quit; own status) ----
    void disconnectAllForStandby() override;
    void startReconnectTimer() override;
    void onSessionLockChanged(bool locked) override;

    // ---- PluginUiServices (mainwindow_slots.cpp) ----
    void printConsoleMessageToCurrentTab(const QString& message) override;
    PluginServerTab* serverTab(quint64 serverConnectionHandlerID) override;
    PluginBookmarkList* buildBookmarkList() override;
    void connect(const ConnectInfo& info, PluginConnectTab tab, uint64* serverConnectionHandlerID) override;
    void connectToBookmark(const QUuid& bookmark, PluginConnectTab tab, uint64* serverConnectionHandlerID) override;
    void addBookmark(const QUuid& parentFolder, const QString& text, const ConnectInfo& info) override;
    void showHotkeySetup() override;
    bool openHotkeyRecorder(const QString& pluginID, const QString& keyword, void* parentWindow,
                            std::function<void(const QString& key)> recorded) override;
    QStringList boundHotkeys(const QString& pluginID, const QStringList& keywords) override;
    QStringList profileNames(int kind) const override;
    QString defaultProfileName(int kind) const override;
    bool hasNotifications() const override;
    QStringList soundPackDisplayNames() const override;
    QString currentSoundPackDisplayName() const override;
    QString soundPackFolder(const QString& displayName) const override;
    QStringList identityNames() const override;
    QString defaultIdentityName() const override;
    void pluginActivationChanged(PluginInfo* plugin, bool activated) override;
    using QObject::connect;

    // ---- hotkey dispatch ----

    // ---- voice-data hooks ----
    // Handed to the library bridge; run on the library's audio threads.
    static void onSoundDeviceListChangedEvent(const char* modeID, int playOrCap);
    // Emits soundDeviceListChangedEvent with the mode id as text; the
    // device hook above calls it on the library's thread.
    void emitSoundDeviceListChanged(const char* modeID, int playOrCap);
    static void onEditPlaybackVoiceDataEvent(uint64 serverConnectionHandlerID, anyID clientID, short* samples,
                                             int sampleCount, int channels);
    static void onEditPostProcessVoiceDataEvent(uint64 serverConnectionHandlerID, anyID clientID, short* samples,
                                                int sampleCount, int channels, const unsigned int* channelSpeakerArray,
                                                unsigned int* channelFillMask);
    static void onEditMixedPlaybackVoiceDataEvent(uint64 serverConnectionHandlerID, short* samples, int sampleCount,
                                                  int channels, const unsigned int* channelSpeakerArray,
                                                  unsigned int* channelFillMask);
    static void onCustom3dRolloffCalculationClientEvent(uint64 serverConnectionHandlerID, anyID clientID,
                                                        float distance, float* volume);
    static void onCustom3dRolloffCalculationWaveEvent(uint64 serverConnectionHandlerID, uint64 waveHandle,
                                                      float distance, float* volume);
    static void onEditCapturedVoiceDataEvent(uint64 serverConnectionHandlerID, short* samples, int sampleCount,
                                             int channels, int* edited);

    // ---- own status ----
    void activeServerChanged(ServerViewBase* view);
    void updateSelfActionIcons(ServerViewBase* view);
    // The four values as read by the caller; -1 for each one to read here.
    void updateSelfActionIcons(ServerViewBase* view, int inputMuted, int inputHardware, int outputMuted,
                               int outputHardware);
    // Locking the session mutes the current tab's microphone; the unlock
    // undoes only a mute the lock made.
    void muteInputOnWorkstationLock(bool locked);

    // ---- chat line ----
    // Brings the window to the front with the keyboard focus in the chat
    // input, so what the user types next goes into the chat just opened.
    void focusChatInput();

    // ---- tray, close and quit ----
    // Handed to the library bridge as its user-logging callback.
    static void onUserLoggingMessageEvent(const char* logMessage, int logLevel, const char* logChannel,
                                          uint64 logID, const char* logTime, const char* completeLogString);
    // Set once the user confirmed the quit (a close that is not turned
    // into hiding, past the running-transfers question); never cleared.
    // Windows closed by the quit from then on close without asking.
    static bool isClosing();
    // The quit came by SIGTERM or SIGINT: nobody answers, and a window the
    // quit closes keeps what it holds the way that loses nothing.
    static bool quitAsksNothing();
    // Tests of windows that read the flags without a main window (false
    // clears both).
    static void setClosingForTesting(bool closing);
    // The program's main window once the start-up has built it; null before,
    // and in tests without an application object.
    static MainWindow* running();
    void setHideOnClose(bool hide) { m_hideOnClose = hide; }
    void closeWithoutHiding();
    void onReconnectAfterStandby();

    // ---- status and event slots ----
    // Handed to the library bridge; run on a library thread.
    static void onFileTransferStatusEvent(anyID transferID, unsigned int status, const char* statusMessage,
                                          uint64 remotefileSize, uint64 serverConnectionHandlerID);

    // ---- per-server state files ----
    void loadSubscribeModes();
    void saveSubscribeModes();
    void loadResolvedAddresses();
    void saveResolvedAddresses();
    // A server's display name changed: the remembered entry follows.
    void setServerName(uint64 serverConnectionHandlerID, const QString& serverUniqueIdentifier, const QString& name);
    // What the server tabs read and change of the two tables; the files
    // are written when the window goes.
    bool isResolvedAddress(const QString& address) const { return m_resolvedAddresses.contains(address); }
    void setResolvedAddress(const QString& address, bool resolved);
    // -1 when the server has no remembered mode.
    int storedSubscribeMode(const QString& serverUniqueIdentifier) const;
    void storeSubscribeMode(const QString& serverUniqueIdentifier, const QString& serverName, int mode);
    // The remembered modes: server unique identifier -> (name, mode).
    QHash<QString, QPair<QString, int>> subscribeModes() const { return m_subscribeModes; }
    void removeSubscribeMode(const QString& serverUniqueIdentifier) { m_subscribeModes.remove(serverUniqueIdentifier); }
    void setUnreadOfflineMessages(int count);

    // ---- connection menu and tab actions (mainwindow_connectionmenu.cpp) ----
    void updateAllActions();
    // The permissions window of the current tab on that page.
    void showPermissionsWindow(int tab);
    static bool hasActionDataValue(const QAction* action, const QString& key);
    static QVariant actionDataValue(const QAction* action, const QString& key, const QVariant& defaultValue);
    static void setActionDataValue(QAction* action, const QString& key, const QVariant& value);
    static void setToggleActionState(QAction* action, bool on, const QString& textOff, const QString& textOn);
    void connectWithConnectInfo(ConnectInfo info, bool fillProfiles);
    void connectToBookmarkId(const QString& uuid);
    bool isCurrentServerConnected() const;
    QMenu* awayMenu() const { return m_pAwayMenu; }
    QMenu* awayOnActiveServerMenu() const { return m_pAwayOnActiveServerMenu; }
    QMenu* pluginsMenu() const { return m_pPluginsMenu; }
    QMenu* permissionsMenu() const { return m_pPermissionsMenu; }
    // Tests: forget the process-wide autoconnect list and its first-done flag.
    static void resetAutoconnectForTesting();

signals:
    void serverLogMessage(uint64 serverConnectionHandlerID, const QString& message);
    void serverLogMessageFinished(uint64 serverConnectionHandlerID, uint64 lastPos);
    void serverNameChanged(uint64 serverConnectionHandlerID, const QString& name);
    void printServerMessage(const QString& message, uint64 serverConnectionHandlerID, int target);
    void fileTransferFileExists(anyID transferID, quint64 size, uint64 serverConnectionHandlerID);
    void captureDeviceActivated(const ServerViewBase* view);
    void showTrayMessage(const QString& title, const QString& text);
    void transferCompleted(anyID transferID);
    void transferFailed(anyID transferID, bool& handled);
    void updateTransferCount(ushort running, ushort queued, ushort finished, const QString& speed,
                             const QString& remaining, int percent, int kind);
    void downloadFolderChanged(const QString& folder);
    void downloadFolderChanged_FB(const QString& folder);
    void uploadFinished(uint64 serverConnectionHandlerID, uint64 channelID, anyID transferID, const QString& fileName,
                        const QString& path);
    void toTray();
    void fromTray();
    void unMinimized();
    void soundDeviceListChangedEvent(const QString& modeID, int playOrCap);
    void callHandleFileTransferStatusEvent(anyID transferID, uint status, const QString& statusMessage,
                                           uint64 remotefileSize, uint64 serverConnectionHandlerID);
    void callPrintConsoleMessage(uint64 serverConnectionHandlerID, const QString& message, int target);
    void callPrintConsoleMessageToCurrentTab(const QString& message);

public slots:
    // ---- slots with small bodies (mainwindow_slots.cpp) ----
    void onNicknameChanged(ServerViewBase* view);
    void onQuit();
    void onIdentityManager();
    void onConnectDestroyed();
    void onConnectDataFilledRequest(const ConnectInfo& info, bool newTab, ServerViewBase* view);
    void onConnectDataFilledRequest(const ConnectInfo& info, bool newTab);
    void onDisconnectCurrentRequest();
    void onDisconnectAllRequest();
    void onWebServerList();
    void onAboutRequest();
    void onOptionsDestroyed();
    void onBookmarksManagerDestroyed();
    void onFriendFoeManagerDestroyed();
    void onUrlCatcherDestroyed();
    void onAutoActivateMicro();
    void onActiveServerChanged();
    void onToggleSubscribeMode();
    void onClientLogRequest();
    void onClientDebugLogRequest();
    void onShowNewsBrowser();
    void onSetServerQueryLogin();
    void onClientsDatabaseList();
    void onBanList();
    void onOpenComplainView();
    void onViewChangeLog();
    void onOpenTokenView();
    void onSelfClientConnectionInfoAction();
    void onCustomizeToolbar();
    void onWhisperDialogVisible();
    void onWhisperHistory();
    void onIdentityManagerDestroyed();
    void onFocusCurrentServerView();
    void onNewsWidgetClosed();
    void onPluginMenuItemTriggered(QAction* action);
    void onOverwolfAction();

    // ---- plug-in menus (mainwindow_pluginmenus.cpp) ----
    void onCreatePluginMenu();

    // ---- connection menu and tab actions (mainwindow_connectionmenu.cpp) ----
    void onUpdateConnectionsMenu();
    void onUpdateToolsMenu();
    void onUpdateOverwolfMenu();
    void onGetBookmarksList(PluginBookmarkList** list);
    void onPluginConnectRequest(const ConnectInfo& info, PluginConnectTab tab, uint64* serverConnectionHandlerID);
    void onPluginAddBookmark(const QUuid& parentFolder, const QString& text, const ConnectInfo& info);
    void onPluginConnectToBookmarkRequest(const QUuid& bookmark, PluginConnectTab tab,
                                          uint64* serverConnectionHandlerID);
    void onConnectRequest();
    void updateAwayMenu();
    void onAutoconnectServers();
    void onPermServerGroups();
    void onPermClient();
    void onPermChannel();
    void onPermChannelGroups();
    void onPermChannelClient();
    void onChannelGroupsOfClient();
    void onSingleOrMultipleServersChanged(bool multiple);
    void onUpdatePermissionMenu();
    void onUpdateSettingsMenu();
    void onUpdatePluginsMenu();
    void onSetPhoneticsNickname();
    void onInviteBuddy();
    void onToggleServerQueryClients();

    // ---- hotkey dispatch ----
    // One action of the hotkey thread's pass, queued to the window. The
    // serial is the action's when it was emitted: an action freed and
    // replaced in between is recognised and dropped unread.
    void processAction(Action* action, quint64 serial, bool firstOfPass);
    // Tests and, until the hotkey thread runs, the only feed: queues one
    // action as the hotkey thread would.
    void queueHotkeyAction(Action* action, bool firstOfPass);

    // ---- own status ----
    void onActivateCurrentInputRequest(uint64 serverConnectionHandlerID);
    void onActivateCurrentInputRequest();
    void onToggleAway();
    void onSetAway();
    void onSetAwayRequest();
    void onSetAwayGlobally();
    void onSetAwayRequestGlobally();
    void onTakeAway();
    void onTakeAwayGlobally();
    void onAwayMenuTriggered(QAction* action);
    void onMuteCurrentInputRequest();
    void onMuteCurrentOutputRequest();
    void onMuteGlobalOutputRequest();
    void onActiveServerChanged(int index);
    void onStartRecording(bool fromHotkey);
    void onStartRecording();
    void onStopRecording();
    void onUpdateSelfMenu();
    void onToggleBlockWhisper();
    void onAllowWhisperModeChanged(int oldMode, int newMode);

    // ---- chat line ----
    void onChatTextTyping();
    void onChatTextEntered();
    void onChatHistory(int direction);
    void onChatTabChanged(int index);
    void onEmoticonsButtonClicked();
    void onEmoticonClicked(const QString& emoticon);
    void onTextFormatButtonClicked();
    void onSearchFrameActivated();
    void onSearchFrameDeactivated();
    void onPrintConsoleMessage(uint64 serverConnectionHandlerID, const QString& message, int target);
    void onPrintConsoleMessageToCurrentTab(const QString& message);

    // ---- tray, close and quit ----
    void hideToTray() { hideToTray(false); }
    void bringToTop() override { bringToTop(false); }
    void onRestoreAlwaysOnTop();
    void onShowHideStatusBar(bool visible);
    void onMasterVolumeVisible(bool visible);

    // ---- status and event slots ----
    void onShowFileTransferView();
    void onFriendFoeManagerRequest(const QString& text);
    void onFriendFoeManagerRequest();
    void onCheckUpdate();
    void onUseToken(ServerViewBase* view, bool fromLink);
    void onUseToken(ServerViewBase* view);
    void onUseToken();
    void onOptionsRequest();
    void onBookmarksManagerRequest(const QString& text);
    void onBookmarksManagerRequest();
    void onUrlCatcherRequest();
    void onFileTransferRequest();
    void onAllTransfersFinished();
    void onAutoActivateMicro(int index);
    void onVisitWebpageRequest();
    void onVisitSupportForum();
    void onVisitTutorials();
    void onVisitRentAServer();
    void onServerLogRequest();
    void onAutoCheckUpdate();
    void onUpdateDone();
    void onCheckNews();
    void onShowNewsTicker();
    void onShowPluginDialog();
    void onNewLogMessage(int count);
    void onOpenOfflineMessageDialog(uint64 serverConnectionHandlerID);
    void onOpenOfflineMessageDialog();
    void onSetupWizard();
    void onSetupWizardAccepted();
    void onSetupWizardClosed();
    void onHandleFileTransferStatusEvent(anyID transferID, uint status, const QString& statusMessage,
                                         uint64 remotefileSize, uint64 serverConnectionHandlerID);
    void onHosterButtonTriggered();
    void onHosterButtonGfxAvailable(uint64 serverConnectionHandlerID, const QString& path);

protected:
    QMenu* createPopupMenu() override { return nullptr; }

    // ---- tray, close and quit ----
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The question about running transfers when the window quits.
    QuitConfirmation::Answer askQuitWithTransfers(int activeTransfers);
    void dragEnterEvent(QDragEnterEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The broken invariant of an offer that found no bookmarks manager.
    static void logNoBookmarksManager(int line);
    // ---- construction, placement and teardown (mainwindow.cpp) ----
    void placeWindow(bool* showMaximized);
    QWidget* buildChatArea();
    // Builds the status bar's displays and the server status widget.
    void createStatusBarWidgets();
    // The icon pack's emoticon table, handed to the chat tabs.
    void loadEmoticons();
    static int screenNumberOf(const QWidget* widget);
    // Adds a menu-bar menu with these entries (null: a separator).
    QMenu* addMenuWithActions(const QString& title, const QList<QAction*>& actions);
    QAction* makeAction(const QString& icon, const QString& text, const QString& statusTip);

    MainWindowSeams m_seams;
    // Stand-ins for the chat subsystem's tab widget and input line.
    QTabWidget* m_pChatTabs = nullptr;
    QLineEdit* m_pChatLine = nullptr;
    // The chat subsystem's input and popups (null without it; then the
    // plain line above stands in).
    QTextEdit* m_pChatInput = nullptr;
    QWidget* m_pTextFormatBar = nullptr;
    QWidget* m_pEmoticonsPopup = nullptr;
    // The chat input or its stand-in.
    QWidget* chatInputWidget() const;

    // ---- members (declaration order of the window) ----
    bool m_hideOnClose = false;
    // Set once the close went through (the program ends with it).
    bool m_closeAccepted = false;
    bool m_autoconnectCancelled = false;
    bool m_mutedBySessionLock = false;
    bool m_ignoreChatTextChanges = false;
    ImprovedToolBar* m_pToolBar = nullptr;
    ChatTabWidget* m_pChatTabWidget = nullptr;
    ChatLineEdit* m_pChatLineEdit = nullptr;
    SearchFrame* m_pSearchFrame = nullptr;
    ServerStatusWidget* m_pServerStatusWidget = nullptr;
    StatusErrorDisplay* m_pStatusErrorDisplay = nullptr;
    StatusWarningDisplay* m_pStatusWarningDisplay = nullptr;
    StatusTransferDisplay* m_pStatusTransferDisplay = nullptr;
    StatusWhisperDisplay* m_pStatusWhisperDisplay = nullptr;
    StatusCharCountDisplay* m_pStatusCharCountDisplay = nullptr;
    StatusOfflineMessagesDisplay* m_pStatusOfflineMessagesDisplay = nullptr;
    NewsWidget* m_pNewsWidget = nullptr;
    ServerViewManager* m_pServerViewManager = nullptr;
    QSplitter* m_pSplitter = nullptr;
    TrayIcon* m_pTrayIcon = nullptr;
    KeyBindingsManager* m_pKeyBindingsManager = nullptr;
    QWidget* m_pConnectDialog = nullptr;
    QWidget* m_pOptionsDialog = nullptr;
    QWidget* m_pBookmarksManager = nullptr;
    QWidget* m_pFriendFoeManager = nullptr;
    QWidget* m_pUrlCatcher = nullptr;
    QWidget* m_pFileTransferView = nullptr;
    QWidget* m_pOptionsPage = nullptr;
    QList<QAction*>* m_multipleConnectionOnlyActions = nullptr;
    MasterVolumeWidget* m_pMasterVolumeWidget = nullptr;
    TextOptionDisplay* m_pTextOptionDisplay = nullptr;
    ImprovedMenuBar* m_pMenuBar = nullptr;

    // the actions, in the order of their members
    QAction* m_pActionAbout = nullptr;
    QAction* m_pActionConnect = nullptr;
    QAction* m_pActionDisconnectCurrent = nullptr;
    QAction* m_pActionDisconnectAll = nullptr;
    QAction* m_pActionServerList = nullptr;
    QAction* m_pActionQuit = nullptr;
    QAction* m_pActionToggleAway = nullptr;
    QAction* m_pActionSetAway = nullptr;
    QAction* m_pActionSetAwayRequest = nullptr;
    QAction* m_pActionSetAwayGlobally = nullptr;
    QAction* m_pActionSetAwayRequestGlobally = nullptr;
    QAction* m_pActionTakeAway = nullptr;
    QAction* m_pActionTakeAwayGlobally = nullptr;
    QAction* m_pActionMuteInput = nullptr;
    QAction* m_pActionActivateInput = nullptr;
    QAction* m_pActionMuteOutput = nullptr;
    QAction* m_pActionMuteGlobalOutput = nullptr;
    QAction* m_pActionOptions = nullptr;
    QAction* m_pActionUrlCatcher = nullptr;
    QAction* m_pActionFileTransfer = nullptr;
    QAction* m_pActionFriendFoe = nullptr;
    QAction* m_pActionVisitWebpage = nullptr;
    QAction* m_pActionClientLog = nullptr;
    QAction* m_pActionServerLog = nullptr;
    QAction* m_pActionPermServerGroups = nullptr;
    QAction* m_pActionPermClient = nullptr;
    QAction* m_pActionPermChannel = nullptr;
    QAction* m_pActionPermChannelGroups = nullptr;
    QAction* m_pActionPermChannelClient = nullptr;
    QAction* m_pActionCheckUpdate = nullptr;
    QAction* m_pActionNewsTicker = nullptr;
    QAction* m_pActionNewsBrowser = nullptr;
    QAction* m_pActionIdentities = nullptr;
    QAction* m_pActionServerQueryLogin = nullptr;
    QAction* m_pActionUseToken = nullptr;
    QAction* m_pActionChannelGroupsOfClient = nullptr;
    QAction* m_pActionPlugins = nullptr;
    QAction* m_pActionStartRecording = nullptr;
    QAction* m_pActionStopRecording = nullptr;
    QAction* m_pActionStatusBar = nullptr;
    QAction* m_pActionOfflineMessages = nullptr;
    QAction* m_pActionSubscribeMode = nullptr;
    QAction* m_pActionSetupWizard = nullptr;
    QAction* m_pActionBanList = nullptr;
    QAction* m_pActionMasterVolume = nullptr;
    QAction* m_pActionMasterVolumeWidget = nullptr;
    QAction* m_pActionComplaints = nullptr;
    QAction* m_pActionChangeLog = nullptr;
    QAction* m_pActionPhoneticNickname = nullptr;
    QAction* m_pActionHosterButton = nullptr;
    QAction* m_pActionSeparator = nullptr;
    QAction* m_pActionSupportForum = nullptr;
    QAction* m_pActionTutorials = nullptr;
    QAction* m_pActionRentServer = nullptr;
    QAction* m_pActionTokenView = nullptr;
    QAction* m_pActionConnectionInfo = nullptr;
    QAction* m_pActionCustomizeToolbar = nullptr;
    QAction* m_pActionListAllClients = nullptr;
    QAction* m_pActionWhisperLists = nullptr;
    QAction* m_pActionWhisperHistory = nullptr;
    QAction* m_pActionInviteBuddy = nullptr;
    QAction* m_pActionToggleServerQueryClients = nullptr;
    QAction* m_pActionToggleBlockWhisper = nullptr;
    QAction* m_pActionOverwolf = nullptr;

    QMenu* m_pAwayMenu = nullptr;
    QMenu* m_pAwayOnActiveServerMenu = nullptr;
    QMenu* m_pSelfMenu = nullptr;
    QMenu* m_pPermissionsMenu = nullptr;
    QMenu* m_pSpeakerMenu = nullptr;
    QMenu* m_pPluginsMenu = nullptr;
    QMenu* m_pHelpMenu = nullptr;
    QMenu* m_pConnectionsMenu = nullptr;
    QMenu* m_pBookmarksMenu = nullptr;
    QMenu* m_pToolsMenu = nullptr;
    QMenu* m_pSettingsMenu = nullptr;
    EmoticonsDisplay* m_pEmoticonsDisplay = nullptr;
    QToolButton* m_pEmoticonButton = nullptr;
    QToolButton* m_pTextFormatButton = nullptr;
    QWidget* m_pToolbarStretcher = nullptr;
    CopyAndPaste* m_pCopyAndPaste = nullptr;
    QString m_trayToolTip;
    bool m_activateMicOnTabChange = false;
    bool m_actionConsumed = false;
    bool m_warnTalkMuted = true;
    bool m_sentToTray = false;
    bool m_destroying = false;
    QToolButton* m_pAwayButton = nullptr;
    QToolButton* m_pSpeakerMuteButton = nullptr;
    int m_defaultSubscribeMode = 0;
    QHash<quint32, QObject*> m_toolbarItems;
    QWidget* m_pIdentityManager = nullptr;
    QWidget* m_pSetupWizard = nullptr;
    bool m_firstStart = false;
    // The first-start wizard is waiting for a question of the start.
    bool m_firstStartWizardHeld = false;
    // Builds and connects the wizard through the seam; false without one.
    bool createSetupWizard(bool firstStart);
    QHash<QString, QPair<QString, int>> m_subscribeModes;
    QSet<QString> m_resolvedAddresses;
    QBasicTimer m_reconnectTimer;
    QBasicTimer m_lookupHousekeepingTimer;
    QBasicTimer m_memoryLogTimer;
    int m_previousAllowedWhisperMode = -1;

    // ---- hotkey dispatch (members) ----
    void processActionOnServer(Action* action, ServerViewBase* view);
    // Push-to-talk and the local-mute modes: "Activate", "Deactivate",
    // "Toggle".
    void pushToTalk(ServerViewBase* view, const QString& mode, int inputHardware);
    void whisperAction(Action* action, ServerViewBase* view, const QString& mode, int inputHardware);
    void switchChannel(Action* action, ServerViewBase* view, const QString& mode);
    // ---- voice-data hooks (members) ----
    // ---- own status (members) ----
    // Files this run's recordings were started into.
    QSet<QString> m_recordingFiles;
    // ---- chat line (members) ----
    // Points the search bar at the chat tabs or at the view's tree.
    void connectSearchTo(int mode, ServerViewBase* view);
    // The connection whose tree the search bar searches; 0 for the chat.
    uint64 m_searchedHandlerID = 0;
    // ---- tray, close and quit (members) ----
    // Session lock and sleep events of the desktop, reported to
    // the window's PlatformEventTarget side.
    SessionWatcher* m_pSessionWatcher = nullptr;
    // The running wait of the quit sequence (disconnects), and whether it
    // is over: a close after it goes on whatever the tabs say.
    class BoundedCloseWait* m_pCloseWait = nullptr;
    bool m_disconnectWaitOver = false;
    class BoundedCloseWait* m_pPlaybackWait = nullptr;
    bool m_playbackWaitOver = false;
    // The quit asks nothing from now on (a signal came); the running
    // transfers' question while it is open.
    bool m_quitWithoutAsking = false;
    QPointer<QMessageBox> m_pQuitQuestion;
    // ---- status and event slots (members) ----
    // ---- per-server state files (members) ----
};
