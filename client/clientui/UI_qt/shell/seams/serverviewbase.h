#pragma once
// What the main window needs of one server tab. The server view subsystem
// implements it; until then the stand-in tab of StandInServerViewManager
// answers as a tab that never connected.
//
// A tab is a horizontal splitter: the channel tree on the left, the
// information panel on the right. QSplitter makes every non-window widget
// that gets the tab as its parent a pane of its own, so whatever is built
// with the tab as parent (menus, dialogs, tool windows) must be a window
// from its construction on; plain widgets are built elsewhere and placed.

#include <vmxclient/vmxclient.h>

#include <QIcon>
#include <QList>
#include <QString>
#include <QTextDocument>
#include <QSplitter>

#include "pluginsupport_uiservices.h"

class Action;
class QAction;

class ServerViewBase : public QSplitter {
    Q_OBJECT

public:
    // 0 disconnected, 1 connecting, 2 connected, 3 establishing, 4 established.
    enum ConnectStatus { Disconnected = 0, Connecting = 1, Connected = 2, Establishing = 3, Established = 4 };

    explicit ServerViewBase(QWidget* parent = nullptr) : QSplitter(Qt::Horizontal, parent) {}
    ~ServerViewBase() override = default;

    virtual uint64 getServerConnectionHandlerID() const = 0;
    virtual int getConnectStatus() const = 0;
    // Connection attempt under way.
    virtual bool isConnecting() const = 0;
    virtual QString getServerNameCached() const = 0;
    // The bookmark label of the connection.
    virtual QString getServerLabel() const { return {}; }
    // The sound pack the connection's notifications play from.
    virtual QString getSoundPackName() const { return {}; }
    virtual QIcon tabIcon() const = 0;
    // The capture device is open for this tab.
    virtual bool isCaptureActivated() const = 0;
    virtual int getSubscribeMode() const = 0;
    virtual QString getServerUniqueIdentifier() const = 0;
    // Own-client permission to use the given feature (menus follow it).
    virtual bool hasPermission(const QString& name) const = 0;
    // The plug-in functions' view of this tab.
    virtual PluginServerTab* pluginServerTab() = 0;

    virtual void updateContextActions() = 0;
    virtual void applySubscribeMode() = 0;
    virtual void refreshOwnConnectionInfo() = 0;
    virtual void setHotkeyProfile(const QString& name) = 0;
    virtual void toggleShowServerQueryClients() = 0;
    virtual bool isShowingServerQueryClients() const = 0;
    virtual QList<QAction*> getSelfActions() const = 0;
    virtual int getAwayStatus() const = 0;
    virtual void setAway(bool away, const QString& message) = 0;
    virtual void onSetPhoneticsNickname(const QString& name) = 0;
    // The phonetic nickname the connection uses.
    virtual QString getPhoneticsNickname() const { return {}; }
    // The name of the stored identity the connection logs in with; empty
    // for the default identity.
    virtual QString getIdentityName() const { return {}; }
    // The tab's splitter state between tree and info panel, as the main
    // window stores it ("InfoAreaWidth"); empty for a tab without panes.
    virtual QByteArray splitterState() const = 0;

    // ---- for the hotkey dispatch (defaults: a tab without hotkeys)
    // The tab's hotkey set holds this very action: the same record at the
    // same address with the same serial.
    virtual bool holdsHotkeyAction(const Action* /*action*/, quint64 /*serial*/) const { return false; }
    virtual QString getCaptureProfileName() const { return {}; }
    // 0 continuous transmission, 1 voice activation, 2 push-to-talk.
    virtual int getTransmitMode() const { return 2; }
    virtual QString getBookmarkUuid() const { return {}; }
    virtual void setCloseAfterDisconnect(bool /*close*/) {}

    // ---- own client, for the hotkey actions and the own-status slots
    // (defaults: a tab that is not connected and changes nothing)
    virtual anyID getOwnClientID() const { return 0; }
    // Sets client_input_deactivated and flushes it.
    virtual void setInputDeactivated(bool /*deactivated*/) {}
    // Input off at once, or after the capture profile's push-to-talk delay.
    virtual void deactivateInputDelayed() {}
    virtual bool isInputMuted() const { return false; }
    virtual void setInputMuted(bool /*muted*/) {}
    virtual bool isOutputMuted() const { return false; }
    virtual void setOutputMuted(bool /*muted*/) {}
    virtual void onChannelCommander(bool /*on*/) {}
    virtual bool isTalkPowerTooLow() const { return false; }
    // The own client's tree entry is marked as whispering.
    virtual bool isOwnClientWhispering() const { return false; }
    virtual void grantNextTalkPower() {}
    virtual void revokeAllAndGrantNextTalkPower() {}
    virtual void onRequestClientTalkPower(bool /*request*/) {}
    // The tree's own-client entry: renamed, or drawn anew.
    virtual void renameOwnClient(const QString& /*nickname*/) {}
    virtual void refreshOwnClient() {}
    // Registers a one-shot answer for a request of the window (the
    // privilege key) and gives its return code; empty when none.
    virtual QString registerAnswerCallback() { return {}; }
    // Reconnects only a tab that a standby disconnected.
    virtual void reconnectAfterStandby() {}

    // ---- profiles and sounds
    virtual QString getPreviousCaptureProfileName() const { return {}; }
    virtual QString getPlaybackProfileName() const { return {}; }
    virtual QString getPreviousPlaybackProfileName() const { return {}; }
    virtual QString getHotkeyProfileName() const { return {}; }
    // An unknown name changes nothing; the empty name closes the device.
    virtual void setCaptureProfile(const QString& /*name*/) {}
    virtual void setPlaybackProfile(const QString& /*name*/) {}
    virtual void setSoundPackName(const QString& /*name*/) {}
    // The info frame's style sheet (the skin reload passes the name as read).
    virtual void loadInfoFrameStyle(const QString& /*name*/) {}
    // The design options the tab follows at once: animated avatars and
    // images in its info frame, away messages beside nicknames in its tree.
    virtual void setAnimateAvatars(bool /*animate*/) {}
    virtual void setAnimateImages(bool /*animate*/) {}
    virtual void setAwayMessageBesideNickName(bool /*on*/) {}

    // ---- channels
    // One channel of the tab's tree; parentID 0 is the server.
    struct ChannelEntry {
        uint64 id = 0;
        uint64 parentID = 0;
        bool passwordProtected = false;
        bool full = false;
    };
    // Every channel in tree order: each channel followed by its
    // sub-channels, siblings in their order.
    virtual QList<ChannelEntry> channelsInTreeOrder() const { return {}; }
    // The own client's channel, 0 when unknown.
    virtual uint64 getCurrentChannelID() const { return 0; }
    virtual uint64 getLastVisitedChannelID() const { return 0; }
    // A needed-permission value of the own client; 0 when unknown.
    virtual int getNeededPermission(const QString& /*name*/) const { return 0; }
    // Asks for a missing channel password itself.
    virtual void onMoveClientRequest(anyID /*clientID*/, uint64 /*channelID*/, bool /*keepDialog*/) {}
    // False when no channel of that path is known.
    virtual bool showChannelFileBrowser(const QString& /*channel*/) { return false; }

    // ---- chat sends from the window's chat line; permission questions and
    // failures are the tab's.
    virtual void sendPrivateTextMessage(uint64 /*clientID*/, const QString& /*name*/, const QString& /*bbcode*/) {}
    virtual void sendChannelTextMessage(uint64 /*channelID*/, const QString& /*bbcode*/) {}
    virtual void sendServerTextMessage(const QString& /*bbcode*/) {}
    // A cut-off private chat: offers to send the text as an offline message.
    virtual void sendOfflineMessageIfOutOfView(const QString& /*name*/, const QString& /*bbcode*/) {}

    // ---- the search bar over the tab's channel tree
    virtual void setTreeSearchActive(bool /*active*/) {}
    virtual void searchItemByName(const QString& /*text*/, QTextDocument::FindFlags /*flags*/, bool /*sameText*/,
                                  bool /*allTabs*/, bool& found) {
        found = false;
    }

    // ---- written by the hotkey dispatch: the input was switched on by a
    // hotkey (push-to-talk or local mute), so the toggles switch it off.
    bool isLocalMicrophone() const { return m_localMicrophone; }
    void setLocalMicrophone(bool on) { m_localMicrophone = on; }

    // Set while any tab shows its server-password prompt or server-version
    // notice: connect hotkeys wait for it to be answered.
    static bool isModalPromptShown() { return s_modalPromptShown; }
    static void setModalPromptShown(bool shown) { s_modalPromptShown = shown; }

private:
    bool m_localMicrophone = false;
    static inline bool s_modalPromptShown = false;

public slots:
    virtual void onDisconnectRequest(bool standby) = 0;
    virtual void onPluginMenuItemTriggered(QAction* action) = 0;
};
