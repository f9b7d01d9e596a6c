#pragma once
// The tab of one server connection. The view spawns its connection handler
// when it is built and destroys it when it goes, so a handler lives exactly
// as long as its tab. Every library event of the connection arrives as a
// queued JumpPad signal at the slot of the same name; the view turns it into
// tree changes, chat lines, sounds and plug-in hooks and re-emits what the
// rest of the interface needs as its own signals.
//
// One class, split by role into serverview_*.cpp files. Each section below
// names the file that implements it; a section's owner adds members there
// together with their definitions.

#include <vmxclient/vmxclient.h>

#include <QAbstractButton>
#include <QBasicTimer>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QHash>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

#include "pluginsupport_connectinfo.h"
#include "pluginsupport_uiservices.h"
#include "serverviewtypes.h"
#include "seams/svidentities.h"
#include "seams/svtimer.h"
#include "shell/seams/serverviewbase.h"

class ClientIDCallbacks;
struct ClientIDCallbackData;
class SubscriptionCache;
struct SvPromptRequest;
struct SvChannelDialogValues;
class SvHotkeySet;
class SvInfoFrame;
class SvPermissionsManager;
class ErrorCallbackList;
class QAction;
class QMenu;
class QPoint;
class QPersistentModelIndex;
class QTimerEvent;
class QWidget;
class ServerViewTreeSeam;
class TreeItem;
class TreeModel;
class TreeView;
struct ECBData;

class ServerView : public ServerViewBase, public PluginServerTab {
    Q_OBJECT

public:
    // Built by the server tabs only (they connect its signals and add the
    // tab). `mainWindow` and `chatTabWidget` may be null in tests.
    ServerView(QWidget* mainWindow, QObject* chatTabWidget, const ConnectInfo& info);
    ~ServerView() override;

    // Return codes beginning with this were made for a plug-in request.
    static const QString& pluginReturnCodePrefix();

    // ================================================================
    // SV-CORE section: object, accessors, connecting, status, errors,
    // prompts, timers, post-connect, disconnect and own-client requests.
    // ================================================================

    // ---- ServerViewBase (serverview.cpp)
    uint64 getServerConnectionHandlerID() const override { return m_scHandlerID; }
    int getConnectStatus() const override { return m_connectStatus; }
    bool isConnecting() const override;
    QString getServerNameCached() const override;
    QIcon tabIcon() const override;
    bool isCaptureActivated() const override { return m_captureDeviceOpen; }
    int getSubscribeMode() const override { return static_cast<int>(m_subscribeMode); }
    QString getServerUniqueIdentifier() const override { return m_serverUID; }
    bool hasPermission(const QString& name) const override;
    PluginServerTab* pluginServerTab() override { return this; }
    void updateContextActions() override;
    void applySubscribeMode() override;
    void refreshOwnConnectionInfo() override;
    void setHotkeyProfile(const QString& name) override;
    void toggleShowServerQueryClients() override;
    bool isShowingServerQueryClients() const override { return m_showQueryClients; }
    QList<QAction*> getSelfActions() const override;
    int getAwayStatus() const override;
    void setAway(bool away, const QString& message) override;
    QByteArray splitterState() const override;
    QString getCaptureProfileName() const override { return m_connectInfo.captureProfile; }
    int getTransmitMode() const override { return static_cast<int>(m_inputMode); }
    QString getBookmarkUuid() const override;
    void setCloseAfterDisconnect(bool close) override { m_closeWhenDisconnected = close; }

    // ---- PluginServerTab, the accessors part (serverview.cpp)
    int connectionStatus() const override { return m_connectStatus; }
    QString host() const override { return m_connectInfo.address; }
    quint16 port() const override { return m_connectInfo.port; }
    QString serverPassword() const override { return m_connectInfo.serverPassword; }
    bool avatar(anyID clientID, unsigned int* result, QString* path) const override;
    bool permissionIDByName(const QString& name, unsigned int* id) const override;
    bool neededPermission(const QString& name, int* value) const override;

    // ---- accessors and view-level state (serverview.cpp)
    const ConnectInfo& connectInfo() const { return m_connectInfo; }
    const ConnectInfo& nextConnectInfo() const { return m_nextConnectInfo; }
    anyID getClientID() const { return m_clientID; }
    QString getOwnUniqueIdentifier() const { return m_ownUID; }
    uint64 getCurrentChannelID() const override { return m_currentChannelID; }
    // The channel a client is in as the tree shows it (0 for the own
    // client: its channel, without a lookup); 0 when it cannot be found.
    uint64 getCurrentChannelID(anyID clientID) const;
    QString getCurrentChannelPath() const { return m_currentChannelPath; }
    QString getHotkeyProfileName() const { return m_connectInfo.hotkeyProfile; }
    // The dispatch's check that a fired action is still one of this tab's.
    bool holdsHotkeyAction(const Action* action, quint64 serial) const override;
    // Push-to-talk released: the microphone closes, after the capture
    // profile's delay when it asks for one.
    void deactivateInputDelayed() override;
    // What the window's dispatch, its privilege-key prompt and its search
    // bar ask of the tab (serverview_hotkeys.cpp).
    QString getPreviousCaptureProfileName() const override { return m_previousCaptureProfile; }
    QString getPreviousPlaybackProfileName() const override { return m_previousPlaybackProfile; }
    void renameOwnClient(const QString& nickname) override;
    void refreshOwnClient() override;
    QString registerAnswerCallback() override;
    void loadInfoFrameStyle(const QString& name) override;
    QList<ChannelEntry> channelsInTreeOrder() const override;
    int getNeededPermission(const QString& name) const override;
    void setTreeSearchActive(bool active) override;
    void searchItemByName(const QString& text, QTextDocument::FindFlags flags, bool sameText, bool allTabs,
                          bool& found) override;
    bool isOwnClientWhispering() const override;
    QString getPlaybackProfileName() const { return m_connectInfo.playbackProfile; }
    // The label the connection was started with (a bookmark's name), kept
    // across reconnects.
    QString getServerLabel() const override { return m_connectInfo.label; }
    QString getSoundPackName() const override { return m_soundPackName; }
    void setSoundPackName(const QString& name) { m_soundPackName = name; }
    QString getServerName() const;
    TreeItem* getServerItem() const;
    void getServerAddress(QString& host, quint16& port) const;
    QString getOwnNickname() const;
    QString getChannelPath(uint64 channelID) const;
    bool hasClient(anyID clientID) const;
    TreeItem* getSelectedTreeItem() const;
    void setIdentityName(const QString& name);
    QString* getConnectInfoField() { return &m_connectInfo.identity; }
    QString getIdentityName() const override { return m_connectInfo.identity; }
    void refreshClientConnectionInfo(anyID clientID, const QString& nickname);
    void setPreviewWidgetVisible(bool visible);
    // The smallest delete delay of the unbroken chain of temporary channels
    // from the channel (or its parent) upwards; 2147483647 when none counts.
    int getMinTemporaryDeleteDelay(uint64 channelID, bool startAtParent) const;
    bool hasTalkerPermission() const;
    bool isTalkPowerTooLow() const override;
    void updateTabState(int state, uint64 scHandlerID);
    int getTabState() const { return static_cast<int>(m_tabState); }
    void renameHotkeyProfile(const QString& oldName, const QString& newName);
    void renameCaptureProfile(const QString& oldName, const QString& newName);
    void renamePlaybackProfile(const QString& oldName, const QString& newName);
    void loadHotkeyProfile(const QString& name);
    void printMessage(const QString& text, int kind);
    // The recorder ended this connection's recording on a failed write, or
    // could not complete a stopped recording's file: the chat says why and
    // the recording actions follow, as after a stop.
    void showRecordingFailed(const QString& error);
    void printMessageIfThisServer(const QString& text, uint64 scHandlerID, int kind);
    void printNotificationMessage(const QString& text, int notificationID, int kind, anyID clientID,
                                  const QString& uniqueID);
    void printWelcomeMessage();
    QString getChannelLink(uint64 channelID) const;
    void refreshServerInfo();
    void updateHostBanner();
    // Empty: the icon is looked up from the server's icon id.
    void setServerIconPath(const QString& path);
    // A downloaded icon of a server (its unique identifier), owned by the
    // server (0), a channel (1) or a client (2) of that id.
    void onIconAvailable(const QString& serverUniqueID, quint32 iconID, uint64 itemID, int itemType,
                         const QString& path);
    QString getServerIconPath() const { return m_serverIconPath; }
    // The tabs: the hotkey set they collect, and no reconnect by itself
    // any more (quitting).
    const SvHotkeySet* hotkeySet() const { return m_pHotkeySet; }
    void blockAutoReconnect() { m_disconnectRequested = true; }
    bool isReconnect() const { return m_isReconnect; }
    bool isDisconnectRequested() const { return m_disconnectRequested; }
    bool isLookupInProgress() const { return m_lookupInProgress; }
    bool isPostConnectDone() const { return m_postConnectDone; }
    bool isKickedOrBanned() const { return m_kickedOrBanned; }
    QString getBookmarkServerUID() const { return m_bookmarkServerUID; }
    bool closeWhenDisconnected() const { return m_closeWhenDisconnected; }
    bool reconnectAfterDisconnect() const { return m_reconnectAfterDisconnect; }
    quint32 getUnreadOfflineMessages() const { return m_unreadOfflineMessages; }
    TreeModel* treeModel() const { return m_pTreeModel; }
    TreeView* treeView() const { return m_pTreeView; }
    // The design options (serverview_options.cpp).
    void setAnimateAvatars(bool animate) override;
    void setAnimateImages(bool animate) override;
    void setAwayMessageBesideNickName(bool on) override;
    bool awayMessageBesideNickName() const { return m_awayMessageBesideNickName; }
    ErrorCallbackList* errorCallbackList() const { return m_pErrorCallbackList; }
    ErrorCallbackList* errorCallbackList2() const { return m_pErrorCallbackList2; }
    ServerViewTreeSeam* treeSeam() const { return m_pTreeSeam; }
    // The server's protocol version as it announced it; 0 while unknown.
    quint32 getServerProtocolVersion() const { return m_serverProtocolVersion; }
    SvPermissionsManager* permissionsManager() const { return m_pPermissionsManager; }
    SvInfoFrame* infoFrame() const { return m_pInfoFrame; }

    // ---- connecting (serverview_connect.cpp)
    void onConnectToServer(const ConnectInfo& info, bool reconnect);
    void connectToNextServer();
    void handleConnected();

    // ---- status (serverview_status.cpp)
    // Everything a connection leaves behind, emptied after a disconnect.
    void resetConnectionState();

    // ---- errors (serverview_errors.cpp)
    // Offers an answer to both callback lists; true when one of them knew
    // the return code. `message` is cleared when the answer is handled.
    bool dispatchServerAnswer(const QString& returnCode, QString& message, unsigned int error,
                              const unsigned int* failedPermission);

    // ---- prompts (serverview_prompts.cpp)
    void checkServerIdentity();
    // Closes an open "Server changed" question of the connection that ended.
    void closeServerChangedQuestion();
    void handlePrivilegeKeyResult(const ECBData& data);
    void clearUsedPrivilegeKey();
    void showClientOutdatedWarning();

    // ---- post-connect, host message, offline messages (serverview_ownrequests.cpp)
    bool showHostMessage();
    void updateUnreadOfflineMessages(int status);

    // ---- groups and permission views (serverview_groups.cpp)
    // Answer of a permission overview request (successes too): its return
    // code no longer routes overview entries to the overview window.
    void onPermissionOverviewAnswer(const ECBData& data);

    // ---- own-client requests (serverview_ownrequests.cpp)
    void revokeAllTalkPower();
    void setInputMuted(bool muted);
    void setOutputMuted(bool muted);
    void setInputDeactivated(bool deactivated);
    // Push-to-talk holds the input open (a delayed release leaves it so).
    // It is the flag the window's push-to-talk hotkey sets on the press and
    // clears on the release, so that what reads it (the end of a whisper)
    // sees the key that is really held.
    void setPushToTalkHeld(bool held) { setLocalMicrophone(held); }
    bool isPushToTalkHeld() const { return isLocalMicrophone(); }

    // ---- timers (serverview_timers.cpp)
    // Tests: the three timers' ids, 0 while stopped.
    int mutedWarningTimerId() const { return m_mutedWarningTimer ? m_mutedWarningTimer->timerId() : 0; }
    int privateChatLookupTimerId() const { return m_privateChatLookupTimer.timerId(); }
    int pushToTalkReleaseTimerId() const { return m_pushToTalkReleaseTimer.timerId(); }

    // ================================================================
    // SV-TREE section (serverview_clientmoves/clientupdates/channels/
    // serverrequests/eventmessages/lookups/forward.cpp)
    // ================================================================

    // ---- PluginServerTab, the tree part (serverview_lookups.cpp)
    QString channelPath(quint64 channelID) const override;
    bool isChannelPasswordProtected(quint64 channelID) const override;
    bool findClientWhisperFlags(anyID clientID, bool* receivingWhisper, bool* onWhisperList) const override;
    QString clientDisplayName(anyID clientID) const override;
    // ---- (serverview_forward.cpp)
    void requestPluginInfoUpdate(int itemType, quint64 itemID) override;
    // ---- the live tree's helpers (serverview_lookups.cpp)
    // A client named in a chat line; client id 0 is the server itself.
    QString getClientLink(anyID clientID, const QString& uniqueID, const QString& nickname) const;
    // The channel's name as a link, empty for a channel the tree lacks.
    QString channelLinkById(uint64 channelID) const;
    bool isServerQueryClientVisible(anyID clientID);
    // Marks the recording clients of the channel; true (and the sound
    // played) when one was found.
    bool announceRecordingClients(uint64 channelID);
    void updateChannelFullState(uint64 channelID, TreeItem* item);
    void setOwnChannel(anyID clientID, uint64 channelID);
    uint64 getLastVisitedChannelID() const { return m_lastVisitedChannelID; }
    int getMovedEventCount() const { return m_movedEventCount; }
    // ---- client moves (serverview_clientmoves.cpp)
    bool clientEnterView(anyID clientID, uint64 channelID, int visibility, const QString& clientName, int clientType,
                         const QString& uniqueClientID, int talkPower);
    void finishClientMove(anyID clientID, uint64 newChannelID, int visibility, uint64 oldChannelID);
    // ---- client updates (serverview_clientupdates.cpp)
    void updateClient(anyID clientID, const QString& newName, bool isTalkerChanged, bool talkPowerChanged,
                      TreeItem* item);
    void playMicClick(uint64 scHandlerID, bool own, bool on);
    void refreshServerQueryClients();
    // ---- channel events (serverview_channels.cpp)
    TreeItem* handleNewChannel(uint64 channelID, uint64 parentID, const QString& name);
    TreeItem* handleUpdateChannel(uint64 channelID, const QString& name);
    void requestChannelDescription(uint64 channelID);
    void channelDescriptionAnswer(const ECBData& data, uint64 channelID, const QString& channelName);
    QStringList getChannelPaths(bool skipSpacers) const;
    void checkForcePushToTalk();
    // ---- requests of the tree (serverview_serverrequests.cpp)
    void joinClientChannel(anyID clientID);
    void moveClientToOwnChannel(anyID clientID);
    void movePasswordAnswer(const ECBData& data, anyID clientID, uint64 ownChannel, uint64 targetChannel);
    void handleUpdateServer();
    void reconnectAfterStandby() override;
    void onMoveClientRequest(anyID clientID, uint64 channelID, bool askPassword) override;
    // Sends the move once the password is known (empty for none); `client`
    // holds the client id, 0 for the own client.
    void onMoveClientDataFilledRequest(const QString& password, uint64 channelID, const QVariant& client);
    void applyPendingChannelPermissions(uint64 channelID);

    // ================================================================
    // SV-CHAT section (serverview_subscriptions/chat/clientids/devices/
    // files.cpp)
    // ================================================================

    // ---- devices (serverview_devices.cpp)
    bool isPlaybackDeviceOpen() const;

    // ---- client-ID callbacks (serverview_clientids.cpp): built with the
    // first answer list, dropped before it.
    void createClientIDCallbacks();
    void deleteClientIDCallbacks();
    // The client in the tree with this unique identifier (the first the tree
    // model's clients yield), 0 when none; when found, its database id is
    // written to `databaseID` (0 when unreadable), else left unchanged. An
    // empty identifier finds nobody: clients whose identity is not known yet
    // have an empty one.
    anyID findClientByUID(const QString& uid, uint64* databaseID) const;

    // ---- PluginServerTab, the subscription part (serverview_subscriptions.cpp)
    void requestSubscribeChannels(bool all, bool subscribe, const QList<quint64>& channelIDs,
                                  const QString& returnCode) override;
    void requestMuteClients(bool mute, const QList<anyID>& clientIDs) override;

    // ---- subscriptions (serverview_subscriptions.cpp)
    // Flips "subscribe all" / "subscribe selected"; while connected it
    // saves and subscribes all, or unsubscribes all and restores the
    // remembered channels. While a subscription runs the mode changes at
    // once and its requests wait for that subscription's end.
    void toggleSubscribeMode();
    bool isSubscribeSwitchWaiting() const { return m_subscribeSwitchWaiting; }
    // Subscribes the channels of the cache file; true when a request was sent.
    bool restoreSubscribedChannels();
    // The requests of a mode switch, and the switch that waited for the
    // subscription that just ended.
    void sendSubscribeModeRequests();
    void runWaitingSubscribeSwitch();
    // Writes the remembered channels (without force only in mode 1 after
    // the post-connect steps and no pending restore).
    void saveSubscriptions(bool force);
    void subscribeToSubchannels(TreeItem* channel, bool subscribe);
    const QSet<uint64>& subscribedChannels() const { return m_subscribedChannels; }
    int subscribeOperation() const { return static_cast<int>(m_subscribeOperation); }
    // Tests: the post-connect scroll to the own client still waits for a subscription.
    bool isPostConnectRestorePending() const { return m_postConnectRestorePending; }

    // ---- chat (serverview_chat.cpp)
    void sendPrivateTextMessage(const ChatTabSpecifier& target, const QString& text);
    void sendChannelTextMessage(uint64 channelID, const QString& text);
    void sendServerTextMessage(const QString& text);
    void sendOfflineMessageIfOutOfView(const QString& uniqueID, const QString& text);
    // A client came into view: its identity's stale private tab follows it.
    void reattachPrivateChat(anyID clientID, const QString& uniqueID, const QString& nickname, const QString& text,
                             int kind);
    // Answer handlers and client-id tasks of the chat.
    void onPrivateTextMessageAnswer(const ECBData& answer, const ChatTabSpecifier& specifier, const QString& text);
    void onClientUIDRequestFailed(const ECBData& answer, anyID clientID);
    void offlineMessageAnswer(const ECBData& answer, const ChatTabSpecifier& tab);
    void onChatPartnerGoneTask(const ClientIDCallbackData& data, anyID clientID);
    void onChatPartnerBackTask(const ClientIDCallbackData& data, anyID clientID);
    void onRejoinClientIDs(const ClientIDCallbackData& data, anyID clientID, const QString& text, int kind);
    void partnerClientIdsAnswer(const ClientIDCallbackData& data, const QString& message, const ChatTabSpecifier& tab);
    // Own private messages waiting for their recipient's unique identifier.
    int parkedPrivateMessageCount() const { return m_pendingPrivateMessages.size(); }
    ClientIDCallbacks* clientIDCallbacks() const { return m_pClientIDCallbacks; }

    // ---- devices (serverview_devices.cpp)
    void updateCaptureDevice();
    void setCaptureProfile(const QString& name);
    void updatePlaybackDevice();
    void setPlaybackProfile(const QString& name);
    void setVolumeModifier(float modifier);
    void showDeviceReplacedNotice();
    float getVolumeModifier() const { return m_volumeModifier; }
    QString previousCaptureProfile() const { return m_previousCaptureProfile; }
    QString previousPlaybackProfile() const { return m_previousPlaybackProfile; }
    QString previousHotkeyProfile() const { return m_previousHotkeyProfile; }
    // Display names of devices used instead of configured ones; empty when none.
    QString replacedCaptureDevice() const { return m_captureDeviceName; }
    QString replacedPlaybackDevice() const { return m_playbackDeviceName; }
    bool micClicksOnOwn() const { return m_micClicksOnOwn; }
    bool micClicksOnOthers() const { return m_micClicksOnOthers; }
    // Shared by every view: the last capture profile applied decides.
    static bool pushToTalkReleaseDelayed();
    static int pushToTalkReleaseDelayMs();
    void setDeviceNoticeSuppressed(bool suppressed) { m_deviceNoticeSuppressed = suppressed; }

    // ---- files (serverview_files.cpp)
    void refreshFileList(uint64 channelID, const QString& path);
    void fileListAnswer(const ECBData& data, uint64 channelID, const QString& path);
    bool showChannelFileBrowser(const QString& channelPath);
    // The channel's browser, made hidden when missing.
    void fileBrowser(uint64 channelID, const QString& path);
    void getFileBrowser(uint64 channelID, const QString& path, bool show);
    void uploadToChannel(const QStringList& files, TreeItem* channel);
    void performPendingUpload();
    QObject* browserOf(uint64 channelID) const;

signals:
    void statusChanged(uint64 scHandlerID, int status);
    void connected(uint64 scHandlerID);
    void postConnected(uint64 scHandlerID);
    void connectionFailed(uint64 scHandlerID);
    void clientDisconnected(uint64 scHandlerID, anyID clientID);
    void changedChannel(uint64 scHandlerID, uint64 oldChannelID, uint64 newChannelID);
    void changedToChannelPathName(const QString& path);
    void aboutToDisconnect();
    void disconnectedSucessfully(uint64 scHandlerID);
    void serverNameChanged(uint64 scHandlerID, const QString& name);
    void soundDevicesChanged(uint64 scHandlerID);
    void nicknameChanged(ServerView* view);
    void clientNicknameChanged(uint64 scHandlerID, const QString& uniqueID, const QString& nickname);
    void cancelPasswordDialog();
    void playbackDeviceClosed(uint64 scHandlerID);
    void connectionLost(uint64 scHandlerID);
    void closeContextMenu();
    void clientMoved(uint64 scHandlerID, anyID clientID, uint64 channelID, int visibility, const QString& name);
    void serverLogMessage(uint64 scHandlerID, const QString& line);
    void serverLogMessageFinished(uint64 lastPos, uint64 fileSize);
    void offlineMessageList(uint64 messageID, const QString& fromUID, const QString& subject, uint64 timestamp,
                            int flagRead);
    void offlineMessageGet(uint64 messageID, const QString& fromUID, const QString& subject, const QString& message,
                           uint64 timestamp);
    void banList(uint64 banid, const QString& ip, const QString& name, const QString& uid, uint64 creationTime,
                 uint64 durationTime, const QString& invokerName, uint64 invokercldbid, const QString& invokeruid,
                 const QString& reason, int numberOfEnforcements, const QString& lastNickName);
    void clientNamefromUID(const QString& uid, uint64 clientDatabaseID, const QString& nickname);
    void clientNamefromDBID(const QString& uid, uint64 clientDatabaseID, const QString& nickname);
    void serverViewConnectionEstablished(uint64 scHandlerID);
    void volumeModifierOfProfileChanged(uint64 scHandlerID, float volumeModifier);
    void complainList(uint64 targetClientDatabaseID, const QString& targetClientNickName, uint64 fromClientDatabaseID,
                      const QString& fromClientNickName, const QString& complainReason, uint64 timestamp);
    void unreadOfflineMessages(int count);
    void fileInfoRequest(uint64 channelID, const QString& name, uint64 size, uint64 datetime);
    void clientNeededPermissionsChanged();
    void permChannelListChanged(TreeItem* item);
    void tokenAdd(const QString& privilegeKey);
    void tokenList(const QString& privilegeKey, int privilegeKeyType, uint64 privilegeKeyID, uint64 privilegeKeyID2,
                   uint64 privilegeKeyCreated, const QString& privilegeKeyDescription);
    void tokenListFinished();
    void talkEvent(uint64 scHandlerID, int status, anyID clientID, bool isReceivedWhisper);
    void serverVariablesUpdated();
    void clientDBIDfromUID(const QString& uid, uint64 clientDatabaseID);
    void fileListEntry(uint64 scHandlerID, uint64 channelID, const QString& path, const QString& name);
    void fileListFinished(uint64 scHandlerID, uint64 channelID, const QString& path);
    void serverGroupsChanged(uint64 scHandlerID, uint64 clientDatabaseID, anyID clientID);
    void channelGroupChanged(uint64 scHandlerID, uint64 channelGroupID, uint64 channelID, anyID clientID);
    void channelGroupClientList(uint64 channelID, uint64 clientDatabaseID, uint64 channelGroupID);
    void clientDatabaseList(uint64 clientDatabaseID, const QString& clientUniqueID, const QString& clientNickName,
                            uint64 clientCreated, uint64 clientLastConnected, uint64 clientTotalConnections,
                            const QString& clientDescription, const QString& clientLastIP);
    void clientDatabaseListFinished();
    void clientFindDB(uint64 clientDatabaseID, const QString& clientUniqueID, const QString& clientNickName,
                      uint64 clientLastConnected, uint64 clientTotalConnections, const QString& clientLastIP);
    void clientFindDBFinished();
    void channelEdited(uint64 channelID);
    void identiyNameChanged(ServerView* view);
    void clientChannelCommanderChanged(uint64 scHandlerID, anyID clientID, bool on);
    void treeColumnWidthReset();
    void filebrowserListEntry(uint64 scHandlerID, uint64 channelID, const QString& path, const QString& name,
                              uint64 size, uint64 datetime, int type, uint64 incompleteSize);
    void filebrowserListFinished(uint64 scHandlerID, uint64 channelID, const QString& path);
    void serverTemporaryPasswordList(const QString& clientNickname, const QString& uniqueClientIdentifier,
                                     const QString& description, const QString& password, uint64 timestampStart,
                                     uint64 timestampEnd, uint64 targetChannelID, const QString& targetChannelPW);
    void refreshServerTempPasswordList();
    void pluginSubscribeChannelRequestSignal(bool all, bool subscribe, const ChannelsList& channels,
                                             const QString& returnCode);
    void pluginRequestMuteClientsSignal(bool mute, const ClientsList& clients);
    void backToDescriptionEdit();
    void previewWidgetButtonClicked(QDialogButtonBox::ButtonRole role);

public slots:
    // ================================================================
    // SV-CORE slots
    // ================================================================

    // ---- event slots: status (serverview_status.cpp)
    void onConnectStatusChange(int newStatus, uint errorNumber);
    // ---- event slots: prompts (serverview_prompts.cpp)
    void onServerProtocolVersion(int protocolVersion);
    // ---- event slots: errors (serverview_errors.cpp)
    void onServerError(const QString& errorMessage, uint error, const QString& returnCode, const QString& extraMessage);
    void onServerPermissionError(const QString& errorMessage, uint error, const QString& returnCode, uint failedPermissionID);
    // ---- event slots: pass-through, ignored and single calls (serverview_wiring.cpp)
    void onIgnoredWhisper(anyID clientID);
    void onChannelGroupClientList(uint64 channelID, uint64 clientDatabaseID, uint64 channelGroupID);
    void onChannelGroupClientListFinished();
    void onPrivilegeKeyAdd(const QString& privilegeKey);
    void onPrivilegeKeyList(const QString& privilegeKey, int privilegeKeyType, uint64 privilegeKeyID, uint64 privilegeKeyID2, uint64 privilegeKeyCreated, const QString& privilegeKeyDescription);
    void onPrivilegeKeyListFinished();
    void onClientDatabaseList(uint64 clientDatabaseID, const QString& clientUniqueID, const QString& clientNickName, uint64 clientCreated, uint64 clientLastConnected, uint64 clientTotalConnections, const QString& clientDescription, const QString& clientLastIP);
    void onClientDatabaseListFinished();
    void onClientFindDB(uint64 clientDatabaseID, const QString& clientUniqueID, const QString& clientNickName, uint64 clientLastConnected, uint64 clientTotalConnections, const QString& clientLastIP);
    void onClientFindDBFinished();
    void onClientDebugPacket(int isSending, const QString& commandText);

    // ---- ServerViewBase slots (serverview_disconnect.cpp, serverview_ownrequests.cpp)
    void onDisconnectRequest(bool reconnect = false) override;
    void onPluginMenuItemTriggered(QAction* action) override;
    void onSetPhoneticsNickname(const QString& name) override;
    QString getPhoneticsNickname() const override { return m_connectInfo.phoneticNickname; }
    void onEmitDisconnectedSucessfully();

    // ---- connecting (serverview_connect.cpp)
    void onConnectToServer();
    void onLookupFinished(const QString& address, int port, const QString& queriedAddress, bool known, uint status);
    void onHandleInvalidServerPassword();
    void onImprovedIdentityAvailable(const QString& identityName, const QString& identity, bool* handled);
    void onAutoreconnect();

    // ---- prompts (serverview_prompts.cpp)
    void onResetServerUID();

    // ---- post-connect (serverview_ownrequests.cpp)
    void onHandlePostConnect();

    // ---- own-client requests (serverview_ownrequests.cpp)
    void onGrantTalkPower(anyID clientID);
    void onRevokeTalkPower(anyID clientID);
    void onRequestClientTalkPower(bool withoutReason);
    void onSetPrioritySpeakerRequest(bool on);
    void onChannelCommander(bool on);
    void onClientDescriptionRequest();
    void onMuteClient();
    void onUnmuteClient();

    // ---- accessors (serverview.cpp)
    void onPreviewWidgetButtonClicked(QAbstractButton* button);
    void onPrintServerMessage(const QString& text, uint64 scHandlerID, int kind = TextMessageType_ServerError);

    // ---- single-call slots (serverview_wiring.cpp)
    void onTempPasswords();
    void onDeleteAvatar();
    void onSound3DWidgetClose();
    void onContextMenuHide();
    void onOverwolfStartStop();

    // ================================================================
    // SV-TREE slots
    // ================================================================
    // ---- info refresh (serverview_channels.cpp, serverview_serverrequests.cpp)
    void onChannelInfoUpdateRequest(uint64 channelID);
    void onClientInfoUpdateRequest(anyID clientID);
    // An avatar, a channel image or a web image of a page has arrived: the
    // page is built again while the panel still shows that very item.
    void onImageAvailable(uint64 scHandlerID, uint64 itemID, short itemType);
    // The server row became current, or the server page's refresh link was
    // clicked: fresh server variables at most every 5 s, else the page again.
    void onRequestServerUpdate();
    void refreshInfoFrame();
    // A contact changed: the client page shown is built again when it is
    // that contact's (by unique id, or as seen on this connection).
    void onUpdateInfoForClient(const QString& uniqueID);
    void onFriendFoeNickNameChanged(const SvIdentities::SeenOn& seenOn);
    void onFriendFoeAddedOrRemoved(const QStringList& uniqueIDs);
    // ---- shortcuts that end in a move (serverview_serverrequests.cpp)
    void onJoinClientChannelRequest();
    void onMoveClientToOwnChannelRequest();
    void onChannelDoubleClicked(TreeItem* item);
    void onSwitchChannelRequest();
    // ---- the edit dialog opens in the second half (serverview_channels.cpp)
    void onEditChannelRequest(TreeItem* item);

    // ---- client moves (serverview_clientmoves.cpp)
    void onClientMove(anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility, const QString& moveMessage, const QString& clientName, int clientType, const QString& uniqueClientID, int talkPower);
    void onClientMoveSubscription(anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility, const QString& clientName, int clientType, const QString& uniqueClientID, int talkPower);
    void onClientMoveTimeout(anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility, const QString& timeoutMessage, const QString& clientName, int clientType, const QString& uniqueClientID, int talkPower);
    void onClientMoveMoved(anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility, anyID moverID, const QString& moverName, const QString& moverUniqueIdentifier, const QString& moveMessage, const QString& clientName, int clientType, const QString& uniqueClientID, int talkPower);
    void onClientKickFromChannel(anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility, anyID kickerID, const QString& kickerName, const QString& kickerUniqueIdentifier, const QString& kickMessage, const QString& clientName, int clientType, const QString& uniqueClientID, int talkPower);
    void onClientKickFromServer(anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility, anyID kickerID, const QString& kickerName, const QString& kickerUniqueIdentifier, const QString& kickMessage, const QString& clientName, int clientType, const QString& uniqueClientID, int talkPower);
    void onClientBanFromServer(anyID clientID, uint64 oldChannelID, uint64 newChannelID, int visibility, anyID kickerID, const QString& kickerName, const QString& kickerUniqueIdentifier, uint64 time, const QString& kickMessage, const QString& clientName, int clientType, const QString& uniqueClientID, int talkPower);
    // ---- client updates and talk status (serverview_clientupdates.cpp)
    void onUpdateClient(anyID clientID, anyID invokerID, const QString& invokerName, const QString& invokerUniqueIdentifier);
    void onTalkStatusChange(int status, int isReceivedWhisper, anyID clientID);
    // ---- channel events (serverview_channels.cpp)
    void onNewChannel(uint64 channelID, uint64 channelParentID, const QString& channelName);
    void onNewChannelCreated(uint64 channelID, uint64 channelParentID, anyID invokerID, const QString& invokerName, const QString& invokerUniqueIdentifier, const QString& channelName);
    void onChannelMove(uint64 channelID, uint64 newChannelParentID, anyID invokerID, const QString& invokerName, const QString& invokerUniqueIdentifier);
    void onUpdateChannel(uint64 channelID, const QString& channelName);
    void onUpdateChannelEdited(uint64 channelID, anyID invokerID, const QString& invokerName, const QString& invokerUniqueIdentifier, const QString& channelName);
    void onChannelDescriptionUpdate(uint64 channelID);
    // ---- event messages (serverview_eventmessages.cpp)
    void onDelChannel(uint64 channelID, anyID invokerID, const QString& invokerName, const QString& invokerUniqueIdentifier);
    void onChannelPasswordChanged(uint64 channelID);
    void onServerGroupClientAdded(anyID clientID, const QString& clientName, const QString& clientUniqueIdentity, uint64 serverGroupID, anyID invokerClientID, const QString& invokerName, const QString& invokerUniqueIdentity);
    void onServerGroupClientDeleted(anyID clientID, const QString& clientName, const QString& clientUniqueIdentity, uint64 serverGroupID, anyID invokerClientID, const QString& invokerName, const QString& invokerUniqueIdentity);
    // ---- client and server requests (serverview_serverrequests.cpp)
    void onServerEdited(anyID editerID, const QString& editerName, const QString& editerUniqueIdentifier);
    void onClientChannelGroupChanged(uint64 channelGroupID, uint64 channelID, anyID clientID, const QString& clientName, const QString& uniqueClientIdentifier, anyID invokerClientID, const QString& invokerName, const QString& invokerUniqueIdentity);
    void onPermissionListFinished();
    void onPermissionOverview(uint64 clientDatabaseID, uint64 channelID, int overviewType, uint64 overviewID1, uint64 overviewID2, uint permissionID, int permissionValue, int permissionNegated, int permissionSkip, const QString& returnCode);
    void onClientNeededPermissionsFinished();
    // ---- forwarded to managers and plug-ins (serverview_forward.cpp)
    void onServerUpdated();
    void onServerStop(const QString& shutdownMessage);
    void onConnectionInfo(anyID clientID);
    void onServerConnectionInfo();
    void onClientSelfVariableUpdate(int flag, const QString& oldValue, const QString& newValue);
    void onFileInfo(uint64 channelID, const QString& name, uint64 size, uint64 datetime);
    void onServerGroupList(uint64 serverGroupID, const QString& name, int type, int iconID, int saveDB, int sortID, int nameMode, int neededModifyPower, int neededMemberAddPower, int neededMemberRemovePower);
    void onServerGroupListFinished();
    void onServerGroupByClientID(const QString& name, uint64 serverGroupID, uint64 clientDatabaseID);
    void onServerGroupPermList(uint64 serverGroupID, uint permissionID, int permissionValue, int permissionNegated, int permissionSkip);
    void onServerGroupPermListFinished(uint64 serverGroupID);
    void onServerGroupClientList(uint64 serverGroupID, uint64 clientDatabaseID, const QString& clientNickName, const QString& clientUniqueID);
    void onChannelGroupList(uint64 channelGroupID, const QString& name, int type, int iconID, int saveDB, int sortID, int nameMode, int neededModifyPower, int neededMemberAddPower, int neededMemberRemovePower);
    void onChannelGroupListFinished();
    void onChannelGroupPermList(uint64 channelGroupID, uint permissionID, int permissionValue, int permissionNegated, int permissionSkip);
    void onChannelGroupPermListFinished(uint64 channelGroupID);
    void onChannelPermList(uint64 channelID, uint permissionID, int permissionValue, int permissionNegated, int permissionSkip);
    void onChannelPermListFinished(uint64 channelID);
    void onClientPermList(uint64 clientDatabaseID, uint permissionID, int permissionValue, int permissionNegated, int permissionSkip);
    void onClientPermListFinished(uint64 clientDatabaseID);
    void onChannelClientPermList(uint64 channelID, uint64 clientDatabaseID, uint permissionID, int permissionValue, int permissionNegated, int permissionSkip);
    void onChannelClientPermListFinished(uint64 channelID, uint64 clientDatabaseID);
    void onPermissionListGroupEndID(uint groupEndID);
    void onPermissionList(uint permissionID, const QString& permissionName, const QString& permissionDescription);
    void onPermissionOverviewFinished();
    void onClientNeededPermissions(uint permissionID, int permissionValue);
    void onClientChatClosed(anyID clientID, const QString& clientUniqueIdentity);
    void onClientChatComposing(anyID clientID, const QString& clientUniqueIdentity);
    void onServerLog(const QString& logMsg);
    void onServerLogFinished(uint64 lastPos, uint64 fileSize);
    void onMessageList(uint64 messageID, const QString& fromClientUniqueIdentity, const QString& subject, uint64 timestamp, int flagRead);
    void onMessageGet(uint64 messageID, const QString& fromClientUniqueIdentity, const QString& subject, const QString& message, uint64 timestamp);
    void onClientDBIDfromUID(const QString& uniqueClientIdentifier, uint64 clientDatabaseID);
    void onClientNamefromUID(const QString& uniqueClientIdentifier, uint64 clientDatabaseID, const QString& clientNickName);
    void onClientNamefromDBID(const QString& uniqueClientIdentifier, uint64 clientDatabaseID, const QString& clientNickName);
    void onComplainList(uint64 targetClientDatabaseID, const QString& targetClientNickName, uint64 fromClientDatabaseID, const QString& fromClientNickName, const QString& complainReason, uint64 timestamp);
    void onBanList(uint64 banid, const QString& ip, const QString& name, const QString& uid, uint64 creationTime, uint64 durationTime, const QString& invokerName, uint64 invokercldbid, const QString& invokeruid, const QString& reason, int numberOfEnforcements, const QString& lastNickName);
    void onClientServerQueryLoginPassword(const QString& loginPassword);
    void onPluginCommand(const QString& pluginName, const QString& pluginCommand);
    void onIncomingClientQuery(const QString& commandText);
    void onServerTemporaryPasswordList(const QString& clientNickname, const QString& uniqueClientIdentifier, const QString& description, const QString& password, uint64 timestampStart, uint64 timestampEnd, uint64 targetChannelID, const QString& targetChannelPW);
    void onPrivateChannelCreated(uint64 channelID, const QString& tempPassword, anyID invokerClientID, const QString& invokerName, const QString& invokerUniqueIdentity);

    // ================================================================
    // SV-CHAT slots
    // ================================================================

    // ---- subscriptions (serverview_subscriptions.cpp)
    void onChannelSubscribe(uint64 channelID);
    void onChannelSubscribeFinished();
    void onChannelUnsubscribe(uint64 channelID);
    void onChannelUnsubscribeFinished();
    // ---- text messages and pokes (serverview_chat.cpp)
    void onTextMessage(anyID targetMode, anyID toID, anyID fromID, const QString& fromName, const QString& fromUniqueIdentifier, const QString& message);
    void onClientPoke(anyID fromClientID, const QString& pokerName, const QString& pokerUniqueIdentity, const QString& message);
    void onClientUIDfromClientID(anyID clientID, const QString& uniqueClientIdentifier, const QString& clientNickName);
    // ---- client-ID callbacks (serverview_clientids.cpp)
    void onClientIDs(const QString& uniqueClientIdentifier, anyID clientID, const QString& clientName);
    void onClientIDsFinished();
    // ---- devices (serverview_devices.cpp)
    void onPlaybackShutdownComplete();
    // ---- file lists (serverview_files.cpp)
    void onFileList(uint64 channelID, const QString& path, const QString& name, uint64 size, uint64 datetime, int type, uint64 incompletesize, const QString& returnCode);
    void onFileListFinished(uint64 channelID, const QString& path);
    // ---- subscription requests (serverview_subscriptions.cpp)
    void onSubscribeChannelRequest();
    void onUnsubscribeChannelRequest();
    void onSubscribeAllChannelRequest();
    void onUnsubscribeAllChannelRequest();
    void onUnsubscribeAllChannelRequest(bool restoreAfterwards);
    void onSubscribeChannelFamilyRequest();
    void onUnsubscribeChannelFamilyRequest();
    void onPluginSubscribeChannelRequest(bool all, bool subscribe, const ChannelsList& channels,
                                         const QString& pluginReturnCode);
    void onPluginRequestMuteClients(bool mute, const ClientsList& clients);
    // ---- private chat tabs (serverview_chat.cpp)
    void onOpenChatRequest();
    void onOpenChatRequest(anyID clientID);
    void onOpenChatRequest(anyID clientID, const QString& nickname);
    void onOpenChatRequest(anyID clientID, const QString& nickname, const QString& uniqueID);
    void onClientDoubleClicked(TreeItem* item);
    void onClientRenameRequest();
    void onClientRenameRequest(TreeItem* item);
    // ---- file browsers (serverview_files.cpp)
    void requestFileListPasswordEntered(const QString& password, uint64 channelID, const QVariant& data);
    void onFileBrowserRequest();
    void onFileBrowserRequest(TreeItem* item);
    void onFileBrowserClosed(uint64 channelID);
    // A finished upload shows in the channel's window (the transfers call it).
    void onUploadFinished(uint64 scHandlerID, uint64 channelID, anyID transferID, const QString& fileName,
                          const QString& remotePath);
    void onFileTransferFileExists(anyID transferID, quint64 size, uint64 scHandlerID);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // ================================================================
    // SV-CORE private members
    // ================================================================
    // Construction stages (serverview.cpp).
    void buildGui();
    // A profile of `kind` got a new name: the bookmarks, the stored hotkeys
    // (actions of `actionTypes`), an open options dialog and this tab's
    // hotkeys follow.
    void renameProfileEverywhere(const QString& kind, std::initializer_list<int> actionTypes, const QString& oldName,
                                 const QString& newName);
    // Connects the 93 JumpPad signals, queued (serverview_wiring.cpp).
    void connectEventConverter();
    // The library call of a connection attempt (serverview_connect.cpp).
    void initiateConnection();
    // Copies the fields the tree reads into its seam (serverview.cpp).
    void syncTreeSeam();
    // The main window's subscription mode for servers without a stored one.
    static quint32 defaultSubscribeMode();
    // One server error or permission error, both slots' common road
    // (serverview_errors.cpp).
    void handleServerError(const QString& errorMessage, unsigned int error, const QString& returnCode,
                           const unsigned int* failedPermissionID, const QString& extraMessage);
    void handleDefaultChannelFull(unsigned int error);
    void handleIdentitySecurityLevel(const QString& extraMessage);
    // The host message and the outdated-server warning after connecting;
    // false when the connection set-up stops (serverview_status.cpp).
    bool handleConnectedStatus();
    void handleEstablishedStatus();
    void handleDisconnectedStatus(unsigned int errorNumber);
    // Looks up the partners of private tabs whose client is not in the
    // tree: those still in view (`back` false) or marked as left (`back`
    // true) (serverview_timers.cpp).
    void checkPrivateChatPartners(bool back);
    // The client a client request acts on: the id, else the context item,
    // else the tree's current item; 0 when none is a client
    // (serverview_ownrequests.cpp).
    anyID targetClient(anyID clientID) const;
    bool m_talkRequestDialogOpen = false;

    // Connection identity and state
    uint64 m_scHandlerID = 0;
    anyID m_clientID = 0;
    ConnectInfo m_connectInfo;
    ConnectInfo m_nextConnectInfo;
    QWidget* m_pMainWindow = nullptr;
    QObject* m_pChatTabWidget = nullptr;
    // The poke dialog of this connection gets the line (serverview_chat.cpp).
    void showPoke(const QString& windowText, anyID fromClientID, const QString& pokerName);
    // Why this tab plays or records nothing, as one server-tab line, when
    // that is so (serverview_devices.cpp); the last open errors it reads.
    void printSoundDeviceState();
    unsigned int m_playbackOpenError = 0;
    unsigned int m_captureOpenError = 0;
    bool m_isReconnect = false;
    bool m_disconnectRequested = false;
    bool m_closeWhenDisconnected = false;
    bool m_captureDeviceOpen = false;
    bool m_showQueryClients = false;
    int m_queryClientViewPower = 0;
    int m_connectStatus = STATUS_DISCONNECTED;
    bool m_ownTalking = false;
    float m_volumeModifier = 0.0f;
    bool m_captureProfileFlag = false;
    quint32 m_captureProfileValue = 0;

    // Owned children and per-connection objects
    ServerViewTreeSeam* m_pTreeSeam = nullptr;
    TreeModel* m_pTreeModel = nullptr;
    TreeView* m_pTreeView = nullptr;
    SvInfoFrame* m_pInfoFrame = nullptr;
    TreeItem* m_pContextItem = nullptr;
    QHash<int, QAction*> m_actionsByCode;
    SvPermissionsManager* m_pPermissionsManager = nullptr;
    ErrorCallbackList* m_pErrorCallbackList = nullptr;
    ErrorCallbackList* m_pErrorCallbackList2 = nullptr;
    ClientIDCallbacks* m_pClientIDCallbacks = nullptr;
    SvHotkeySet* m_pHotkeySet = nullptr;
    QWidget* m_pBanner = nullptr;
    QWidget* m_pPreviewWidget = nullptr;
    QDialogButtonBox* m_pPreviewButtonBox = nullptr;
    QPointer<QObject> m_pPermissionOverview;
    QPointer<QObject> m_pSound3DWidget;
    QPointer<QObject> m_pFolderPeeker;

    // Per-connection tables
    QHash<uint64, QPointer<QObject>> m_fileBrowsers;
    QHash<uint64, QString> m_pendingChannelPasswords;
    QSet<anyID> m_requestedClientInfos;
    QHash<QString, int> m_pendingChannelSettings;
    QList<uint64> m_subscribeEventChannels;
    QSet<uint64> m_subscribedChannels;
    quint32 m_subscribeOperation = 0;
    bool m_refreshExpandOnSubscribeFinish = false;
    // A mode switch waits for the running subscription; the mode whose
    // requests were sent last (two switches meanwhile need none).
    bool m_subscribeSwitchWaiting = false;
    quint32 m_subscribeModeRequested = 0;
    QHash<anyID, int> m_queryClientPowers;
    struct PendingPrivateMessage {
        QString text;
        QString senderDisplayName;
        QString senderNickname;
    };
    QHash<anyID, PendingPrivateMessage> m_pendingPrivateMessages;

    // Timers
    std::unique_ptr<SvTimer> m_mutedWarningTimer;
    SvTimer& mutedWarningTimer();
    void onMutedWarningTick();
    QBasicTimer m_privateChatLookupTimer;
    QBasicTimer m_pushToTalkReleaseTimer;

    // Other state
    quint32 m_talkState = 0;
    uint64 m_currentChannelID = 0;
    QString m_currentChannelPath;
    QString m_serverUID;
    QString m_bookmarkServerUID;
    // The open "Server changed" question and the number of connection ends
    // so far: the question's answer belongs to the connection it was asked
    // for, and that connection's end closes it.
    QPointer<QWidget> m_pServerChangedBox;
    quint64 m_connectionEnds = 0;
    // The "Server changed" question of this connection is open: the new
    // identity it asks about is already in the bookmarks.
    bool m_serverChangedUnanswered = false;
    const unsigned int* m_pFailedPermissionID = nullptr;
    uint64 m_editedChannelID = 0;
    QString m_serverIconPath;
    // The contact list's listeners of this view and the service they were
    // added to (tests swap the service between views).
    std::shared_ptr<SvIdentities> m_contactListenerOwner;
    QList<int> m_contactListeners;
    quint32 m_inputMode = 1;
    quint32 m_subscribeMode = 0;
    bool m_postConnectDone = false;
    bool m_postConnectRestorePending = false;
    bool m_forcedPushToTalk = false;
    quint32 m_tabState = 1;
    QString m_playbackDeviceName;
    QString m_captureDeviceName;
    QStringList m_pendingUploadFiles;
    uint64 m_pendingUploadTarget = 0;
    bool m_uploadPending = false;
    bool m_micClicksOnOwn = false;
    bool m_micClicksOnOthers = false;
    QString m_previousPlaybackProfile;
    bool m_reconnectAfterDisconnect = false;
    QTime m_lastServerInfoRequest;
    uint64 m_delayedDeleteChannelID = 0;
    bool m_autoAwaySet = false;
    quint32 m_unreadOfflineMessages = 0;
    quint32 m_serverProtocolVersion = 0;
    bool m_kickedOrBanned = false;
    QString m_ownUID;
    bool m_lookupInProgress = false;
    // Built with an address, the tab starts its first attempt a moment
    // later; until then it is taken, not a free tab for the next request.
    bool m_firstConnectPending = false;
    QString m_soundPackName;
    uint64 m_lastVisitedChannelID = 0;
    int m_movedEventCount = 0;
    QString m_lastFileListReturnCode;
    bool m_awayMessageBesideNickName = true;
    bool m_talkRequestPending = false;

    // ================================================================
    // SV-TREE private members
    // ================================================================
    // The tree's top row while the connection is established and no
    // subscription runs, scrolled back to after a move (serverview_clientmoves.cpp).
    QPersistentModelIndex keepTopRow() const;
    void restoreTopRow(const QPersistentModelIndex& top);
    // The common start of the moved and kicked-from-channel events; empty
    // when the event concerns a query client the tree does not show.
    struct MoveByOther;
    std::optional<MoveByOther> beginMoveByOther(bool countsAsMove, anyID clientID, uint64 oldChannelID,
                                                uint64 newChannelID, int visibility, anyID invokerID,
                                                const QString& invokerName, const QString& invokerUID,
                                                const QString& message, const QString& clientName, int clientType,
                                                const QString& uniqueClientID, int talkPower);
    // The own client stands in another channel: the window follows.
    void ownChannelChanged(uint64 oldChannelID, uint64 newChannelID);
    // A password typed for a move becomes the channel's stored one once the
    // client is there.
    void storePendingPassword(uint64 channelID);
    // Echo reduction while the own client talks: set when the capture device
    // opens; the lowered flag while the playback volume is reduced.
    bool m_echoReduction = false;
    int m_echoReductionDb = 0;
    bool m_volumeLowered = false;
    // The next own away change was made by the view itself: no sound.
    bool m_suppressNextAwayNotification = false;

    // ================================================================
    // SV-CHAT private members
    // ================================================================
    // ---- subscriptions (serverview_subscriptions.cpp)
    SubscriptionCache subscriptionCache() const;
    QString registerSubscriptionAnswer();
    TreeItem* contextChannelItem() const;
    void requestOneChannel(bool subscribe);
    void scrollToOwnClient();
    void subscriptionAnswer(const ECBData& data);
    void onPluginRequestAnswer(const ECBData& data, const QString& pluginReturnCode);
    // ---- chat (serverview_chat.cpp)
    void parkPrivateMessage(anyID recipient, const QString& escapedText, const QString& displayName,
                            const QString& nickname);
    // A question whose answer may be stored under "Ask"/<key>.
    // AreYouSureDialog::ask keeping the answer given with "Do not show
    // again" ...
    bool askRemembered(const SvPromptRequest& question);
    // ... and in its default mode, where the box turns the question off.
    bool askUnlessTurnedOff(const SvPromptRequest& question);
    // ---- client-ID callbacks (serverview_clientids.cpp)
    void connectPluginRequests();
    // ---- devices (serverview_devices.cpp)
    QString m_previousCaptureProfile;
    // The hotkey profile set before the last change.
    QString m_previousHotkeyProfile;
    bool m_deviceNoticeSuppressed = false;

    // ================================================================
    // SV-ACTIONS section: the context actions, their enabled state, the
    // context menus and the tree's context slots (serverview_actions.cpp,
    // serverview_menus.cpp, serverview_contextslots.cpp)
    //
    // Every action reaches its slot by name when the slot exists as a slot
    // (public slots:), so the actions of the channel-edit and moderation
    // sections connect to slots declared there with the names below:
    // onCreateChannelRequest() onCreateSubChannelRequest() onCreateSpacer()
    // onEditChannelRequest() onDeleteChannelRequest()
    // onKickClientFromChannelRequest() onKickClientFromServerRequest()
    // onClientPokeRequest() onPermissionOverviewRequest()
    // onChannelClientPermissions() onRequestComplain() onClientBanRequest()
    // onGrantNextTalkPower() onRevokeAllAndGrantNextTalkPower()
    // The tree's channelDelete, kick, moveChannel and setChannelOrder
    // signals reach onDeleteChannelRequest(TreeItem*,bool),
    // onKickClientFromChannelRequest(TreeItem*,bool),
    // onKickClientFromServerRequest(TreeItem*,bool),
    // onMoveChannelRequest(uint64,uint64,uint64) and
    // onSetChannelOrder(uint64,uint64) the same way.
    // ================================================================
public:
    // Places in the action array; the two further actions are members.
    static constexpr int kContextActionCount = 57;
    QAction* contextAction(int index) const;
    QAction* serverGroupsDialogAction() const { return m_pServerGroupsDialogAction; }
    QAction* createSpacerAction() const { return m_pCreateSpacerAction; }
    // Action key (0x03TT00NN) to action, for the toolbar customization.
    QHash<int, QAction*> getCustomizableActions() const { return m_actionsByCode; }
    // The widget's actions, each followed by its sub-menu's, depth first.
    static void collectMenuActions(QList<QAction*>& actions, QWidget* widget);
    void createContextActions();
    void updateRequestTalkPowerAction();
    // The own client may create channels of some kind with some codec.
    bool hasCreatePermissions() const;
    // Menu builders: each fills the menu given for the context item (else
    // the tree's current item); none runs the menu.
    void fillServerMenu(QMenu* menu);
    void buildServerContextMenu(QMenu* menu) { fillServerMenu(menu); }
    void buildChannelContextMenu(QMenu* menu);
    void buildClientContextMenu(QMenu* menu);
    void buildEmptyAreaMenu(QMenu* menu);
    QMenu* buildServerGroupMenu(QWidget* parent);
    QMenu* createSetServerGroupMenu(QWidget* parent) { return buildServerGroupMenu(parent); }
    QMenu* buildChannelGroupMenu(TreeItem* clientItem, QMenu* parent);
    void addPluginMenuItems(int menuType, QMenu* menu, uint64 selectedID);
    // The chat-link menu (run at the cursor).
    void showChatContextMenu(uint64 id, QWidget* parent, bool isClient, const QString& name,
                             const QString& uniqueID);
    // The link's widget is held weakly: its tab may close before the answer.
    void chatLinkClientIdsAnswer(const ClientIDCallbackData& data, const QString& uniqueID, const QString& name,
                                 const QPointer<QWidget>& parent);
    // Tests: the context item a menu is filled for; the menu while open.
    void setContextItem(TreeItem* item) { m_pContextItem = item; }
    TreeItem* contextItem() const { return m_pContextItem; }
    QMenu* openContextMenu() const { return m_pOpenContextMenu; }
    QObject* sound3DWidget() const { return m_pSound3DWidget; }

public slots:
    void onTreeContextMenuRequest(const QPoint& pos);
    void onTextBrowserContextMenuRequest(uint64 id, QWidget* parent, bool isClient, const QString& name = QString(),
                                         const QString& uniqueID = QString());
    void onExpandAll();
    void onCollapseAll();
    void onExpandSubchannels();
    void onCollapseSubchannels();
    void onScrollToThisClient();
    void onSetup3DSound();
    void onSelectAvatar();
    void onDeleteAvatarOther();
    void onClientPermissions();
    void onChannelPermissions();
    void onShowChannelGroupsOfClient();
    void onOpenServerGroupDialog();
    void onAddToFriendList();
    void onAddToFoeList();
    void onRemoveFromFriendFoeList();
    void onEditInFriendFoeList();
    void onSetClientVolumeRequest();
    void onSetClientVolumeRequest(anyID clientID);
    void onViewIcons();
    void onEditVirtualServer();
    void onAddTempPassword();
    void onContextSendOfflineMessage();
    void onClientConnectionInfoRequest();
    void onClientConnectionInfoRequest(TreeItem* item);
    void onServerConnectionInfoRequest();
    // An item leaves the tree: a menu open on it closes and forgets it.
    void onTreeItemDeleted(TreeItem* item);

private:
    // The tree view's signals to the view's slots, each by name.
    void connectTreeSignals();
    // Connects the signal to the named slot when the view has it.
    bool connectByName(QObject* sender, const char* signal, const char* slot);
    // The item a context slot acts on: the given one, else the context
    // item, else the tree's current item; null when none is of that type.
    TreeItem* contextTarget(int type, TreeItem* given = nullptr) const;
    void setSubtreeExpanded(TreeItem* item, bool expand);
    void addContactEntries(QMenu* menu, TreeItem* item, bool isReal, bool hasID);
    void addGroupMenus(QMenu* menu, TreeItem* item);
    void addContactToList(int status);
    // Runs the menu at the cursor; the context item is none afterwards.
    void runContextMenu(QMenu* menu);
    QAction* m_contextActions[kContextActionCount] = {};
    // The tree's item of the client whose page the panel shows, or null.
    TreeItem* shownClientItem() const;
    // Connected (or connecting) to an address with a port: the names of
    // the server mean something.
    bool hasServerToName() const;
    // A channel or server message refused by the own permission's value.
    bool refusedByPermission(bool known, int value) const;
    QAction* m_pServerGroupsDialogAction = nullptr;
    QAction* m_pCreateSpacerAction = nullptr;
    QPointer<QMenu> m_pOpenContextMenu;

    // ================================================================
    // SV-CHANNELEDIT section: channel create, edit, move, order and
    // deletion (serverview_channeledit.cpp, serverview_channeldelete.cpp)
    // ================================================================
public:
    // Asks before a channel is deleted; true for Yes. A file count of -1
    // means the channel could not be looked into.
    bool confirmDeleteChannel(int fileCount, bool hasClients, bool hasSubChannels);
    // Sends the delete request with an answer item that retries a refused
    // non-forced delete.
    void deleteChannel(uint64 channelID, bool force);
    // The dialog's permissions on a channel, by name (unknown names as id 0).
    void applyChannelPermissions(uint64 channelID, const QHash<QString, int>& permissions);
    void onDeleteChannelAnswer(const ECBData& data, uint64 channelID);
    void onChannelPermissionsAppliedAnswer(const ECBData& data, uint64 channelID);
    // Tests: the channel whose forced delete is due, 0 when none.
    uint64 delayedDeleteChannelID() const { return m_delayedDeleteChannelID; }
    bool isFilePeekRunning() const { return !m_pFolderPeeker.isNull(); }

public slots:
    void onCreateChannelRequest();
    void onCreateSubChannelRequest();
    void onCreateSpacer();
    // The dialog's fields in the order its signal carries them; the first
    // is the parent (create) or the channel (edit).
    void onCreateChannelDataFilledRequest(uint64 channelID, const QString& name, const QString& topic,
                                          const QString& description, bool passwordChanged, const QString& password,
                                          bool permanent, bool semiPermanent, bool isDefault, uint64 order,
                                          bool orderByServer, int codec, int codecQuality, bool maxClientsUnlimited,
                                          int maxClients, bool maxFamilyClientsInherited,
                                          bool maxFamilyClientsUnlimited, int maxFamilyClients, int neededTalkPower,
                                          const QString& phoneticName, const QHash<QString, int>& permissions,
                                          bool unencrypted, int deleteDelay);
    void onEditChannelRequest();
    void onEditChannelDataFilledRequest(uint64 channelID, const QString& name, const QString& topic,
                                        const QString& description, bool passwordChanged, const QString& password,
                                        bool permanent, bool semiPermanent, bool isDefault, uint64 order,
                                        bool orderByServer, int codec, int codecQuality, bool maxClientsUnlimited,
                                        int maxClients, bool maxFamilyClientsInherited,
                                        bool maxFamilyClientsUnlimited, int maxFamilyClients, int neededTalkPower,
                                        const QString& phoneticName, const QHash<QString, int>& permissions,
                                        bool unencrypted, int deleteDelay);
    void onMoveChannelRequest(uint64 channelID, uint64 newParentID, uint64 order);
    void onSetChannelOrder(uint64 channelID, uint64 order);
    void onDeleteChannelRequest();
    void onDeleteChannelRequest(TreeItem* item);
    void onDeleteChannelRequest(TreeItem* item, bool withoutConfirmation);
    void onDeleteChannelRequest(TreeItem* item, bool withoutConfirmation, bool force);
    void onPeekFileListReady();
    void onDelayedDeleteChannelRequest();

private:
    // A new channel dialog with these values, its answer to the create slot.
    void openNewChannelDialog(const SvChannelDialogValues& values);
    TreeItem* channelTarget(TreeItem* item) const;

    // ================================================================
    // SV-MODERATION section: kick, poke, ban, complaint, talk power,
    // client requests, groups, permission views and their answers
    // (serverview_moderation.cpp, serverview_groups.cpp,
    // serverview_answers.cpp)
    // ================================================================
public:
    // ---- kick, poke, ban, complaint, talk power (serverview_moderation.cpp)
    void kickFromServer(anyID clientID, bool noMessage);
    // The ban dialog by unique identifier (a ban rule on servers too old to
    // ban by identifier); `parent` may be null.
    void showBanDialog(const QString& nickname, const QString& uniqueID, QWidget* parent);
    void sendComplaint(anyID clientID);
    void grantNextTalkPower() override { onGrantNextTalkPower(); }
    void revokeAllAndGrantNextTalkPower() override { onRevokeAllAndGrantNextTalkPower(); }
    void banAnswer(const ECBData& data, const QString& nickname, const QString& uniqueID);
    void onPokeAnswer(const ECBData& data, anyID clientID, const QString& uniqueID, const QString& nickname,
                      const QString& text);
    // ---- groups and permission views (serverview_groups.cpp)
    // The first client of the tree with that database id; 0 when none.
    anyID getClientIDByDatabaseID(uint64 clientDatabaseID) const;
    // ---- answers of the moderation requests (serverview_answers.cpp)
    void onAddToServerGroupAnswer(const ECBData& data, uint64 serverGroupID, const QPointer<QAction>& action);
    void onRemoveFromServerGroupAnswer(const ECBData& data, uint64 serverGroupID, const QPointer<QAction>& action);
    void onServerQueryLoginAnswer(const ECBData& data);
    void onTempPasswordAnswer(const ECBData& data);
    void onPrioritySpeakerAnswer(const ECBData& data, bool on);
    void onComplaintAnswer(const ECBData& data);

public slots:
    // ---- (serverview_moderation.cpp)
    void onKickClientFromChannelRequest();
    void onKickClientFromChannelRequest(TreeItem* item);
    void onKickClientFromChannelRequest(TreeItem* item, bool noMessage);
    void onKickClientFromServerRequest();
    void onKickClientFromServerRequest(TreeItem* item);
    void onKickClientFromServerRequest(TreeItem* item, bool noMessage);
    void onClientPokeRequest();
    void onClientPokeRequest(anyID clientID);
    void onClientBanRequest();
    void onClientBanRequest(anyID clientID, const QString& nickname, const QString& uniqueID);
    void onBanClient(anyID clientID, const QString& nickname, const QString& uniqueID, uint64 seconds,
                     const QString& reason);
    void onBanAdded(uint64 unused, const QString& ip, const QString& name, const QString& uniqueID, uint64 seconds,
                    const QString& reason);
    void onRequestComplain();
    void onGrantNextTalkPower();
    void onRevokeAllAndGrantNextTalkPower();
    // The "Request Talk Power" and "Cancel Talk Power Request" actions: the
    // triggering action tells them apart.
    void onRequestClientTalkPower();
    // ---- (serverview_groups.cpp)
    void onClientSetServerGroup(QAction* action);
    void onClientSetChannelGroup(QAction* action);
    void onPermissionOverviewRequest();
    void onChannelClientPermissions();

private:
    // The client item a client request acts on: the given item, else the
    // item of a non-zero id, else the context item, else the tree's current
    // item; null unless it is a client (serverview_moderation.cpp).
    TreeItem* moderationTarget(TreeItem* item, anyID clientID = 0) const;
    QString uniqueIdOfClient(anyID clientID) const;
    bool clientStillHeldBy(anyID clientID, const QString& uniqueID) const;
    // A reason question of the table of reason dialogs; false when cancelled.
    bool askReason(const QString& key, const QString& title, const QString& label, int maxLength,
                   const QString& icon, bool allowEmpty, QString* reason, const QString& initial = QString());
    // One entry of a permission overview listing: the view's window when the
    // listing is the interface's own (serverview_groups.cpp).
    void showPermissionOverviewEntry(uint64 clientDatabaseID, uint64 channelID, int overviewType,
                                     uint64 overviewID1, uint64 overviewID2, uint permissionID, int permissionValue,
                                     int permissionNegated, int permissionSkip, const QString& returnCode);
    // The priority speaker entry of the context actions; null before they exist.
    QAction* prioritySpeakerAction() const;

    // ---- SV-I28 section: the own client as the hotkey actions read it,
    // asked of the library each time (serverview_hotkeys.cpp).
public:
    anyID getOwnClientID() const override;
    bool isInputMuted() const override;
    bool isOutputMuted() const override;

private:
    bool ownFlag(int variable, const QString& failure, bool withCode) const;

    // ---- SV-E2E section: the window's chat line sends a private message
    // by the partner's client id and unique identifier (serverview_windowchat.cpp).
public:
    void sendPrivateTextMessage(uint64 clientID, const QString& uniqueID, const QString& bbcode) override;
};
