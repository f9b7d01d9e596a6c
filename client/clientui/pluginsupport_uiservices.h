#pragma once
// What the plug-in functions need of the rest of the interface: the main
// window's services and one server tab. Later parts of the interface
// implement them; without a main window the functions give their "no main
// window" answer.

#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>

#include "pluginsupport_connectinfo.h"

class PluginInfo;

class PluginServerTab {
public:
    virtual ~PluginServerTab() = default;

    virtual int connectionStatus() const = 0;
    virtual QString host() const = 0;
    virtual quint16 port() const = 0;
    virtual QString serverPassword() const = 0;
    // The channel's path in the tab's tree ("/" between names, "\/" inside
    // one), empty for an unknown channel.
    virtual QString channelPath(quint64 channelID) const = 0;
    virtual bool isChannelPasswordProtected(quint64 channelID) const = 0;
    virtual void requestPluginInfoUpdate(int itemType, quint64 itemID) = 0;
    // Whisper flags of a client in the tree; false when the client is not there.
    virtual bool findClientWhisperFlags(anyID clientID, bool* receivingWhisper, bool* onWhisperList) const = 0;
    // The client's name as the tree shows it, empty for an unknown client.
    virtual QString clientDisplayName(anyID clientID) const = 0;
    // False when the connection has no avatar manager; else *result is the
    // manager's answer and *path the avatar file.
    virtual bool avatar(anyID clientID, unsigned int* result, QString* path) const = 0;
    // False when the tab has no permissions manager.
    virtual bool permissionIDByName(const QString& name, unsigned int* id) const = 0;
    virtual bool neededPermission(const QString& name, int* value) const = 0;
    // Delivered to the UI thread by the tab itself.
    virtual void requestSubscribeChannels(bool all, bool subscribe, const QList<quint64>& channelIDs,
                                          const QString& returnCode) = 0;
    virtual void requestMuteClients(bool mute, const QList<anyID>& clientIDs) = 0;
};

class PluginUiServices {
public:
    virtual ~PluginUiServices() = default;

    virtual quint64 currentServerConnectionHandlerID() const = 0;
    // Chat mode 3 prints into the server chat, 2 into the channel chat.
    virtual void printConsoleMessage(quint64 serverConnectionHandlerID, const QString& message, int chatMode) = 0;
    virtual void printConsoleMessageToCurrentTab(const QString& message) = 0;
    // Null when there is no tab manager or no tab for the connection.
    virtual PluginServerTab* serverTab(quint64 serverConnectionHandlerID) = 0;

    // Run on the UI thread.
    virtual PluginBookmarkList* buildBookmarkList() = 0;
    virtual void connect(const ConnectInfo& info, PluginConnectTab tab, uint64* serverConnectionHandlerID) = 0;
    virtual void connectToBookmark(const QUuid& bookmark, PluginConnectTab tab,
                                   uint64* serverConnectionHandlerID) = 0;
    virtual void addBookmark(const QUuid& parentFolder, const QString& text, const ConnectInfo& info) = 0;

    virtual void showHotkeySetup() = 0;
    // Opens the key recorder for the plug-in's keyword; `recorded` gets the
    // recorded key text. False when no recorder opened.
    virtual bool openHotkeyRecorder(const QString& pluginID, const QString& keyword, void* parentWindow,
                                    std::function<void(const QString& key)> recorded) = 0;
    // The keys bound in the current hotkey profile, one per keyword.
    virtual QStringList boundHotkeys(const QString& pluginID, const QStringList& keywords) = 0;

    // Kind 0 capture, 1 playback, 2 hotkeys.
    virtual QStringList profileNames(int kind) const = 0;
    virtual QString defaultProfileName(int kind) const = 0;
    // False when the notifications service does not exist.
    virtual bool hasNotifications() const = 0;
    virtual QStringList soundPackDisplayNames() const = 0;
    virtual QString currentSoundPackDisplayName() const = 0;
    // Folder of the installed pack with that display name, empty when none.
    virtual QString soundPackFolder(const QString& displayName) const = 0;
    virtual QStringList identityNames() const = 0;
    virtual QString defaultIdentityName() const = 0;

    // The plug-in dialog hears of every activation and deactivation.
    virtual void pluginActivationChanged(PluginInfo* plugin, bool activated) = 0;
};

// The main window's services, null while there is none. The main window
// clears them before it goes away: unloading the plug-ins still notifies.
PluginUiServices* pluginUiServices();
void setPluginUiServices(PluginUiServices* services);
