#pragma once
// Notification sounds, spoken names, recording and 3D sound. The stand-in
// plays nothing and prints every line into the server tab (text location 1;
// 0 for an empty sound pack).

#include <QString>
#include <QStringList>

#include <vmxclient/vmxclient_types.h>

class SvSound3DWidget;

class SvNotifications {
public:
    // Bits of a notification's text location.
    enum TextLocation { ServerTab = 1, ChannelTab = 2, PrivateTab = 4 };
    // The contact a notification is played for: its status (0 friend,
    // 1 blocked, 2 neutral), or none.
    static constexpr int NoContact = -1;

    virtual ~SvNotifications() = default;
    // True when it played. The contact fills the sound script's client
    // type; the caller names it, the client id alone never does.
    virtual bool playNotification(uint64 /*scHandlerID*/, const QString& /*soundPack*/, int /*notificationID*/,
                                  uint64 /*channelID*/ = 0, const QString& /*channelName*/ = {},
                                  anyID /*clientID*/ = 0, const QString& /*clientName*/ = {},
                                  int /*contactStatus*/ = NoContact, bool /*force*/ = false) {
        return false;
    }
    virtual int getTextLocation(const QString& soundPack, int /*notificationID*/) const {
        return soundPack.isEmpty() ? 0 : ServerTab;
    }
    virtual void setServerSpeechName(uint64 /*scHandlerID*/, const QString& /*name*/) {}
    virtual void removeServerSpeechName(uint64 /*scHandlerID*/) {}
    virtual void removeClientSpeechName(uint64 /*scHandlerID*/, anyID /*clientID*/) {}
    // Loudness of sound files, from the playback profile (dB).
    virtual void setSoundPackVolume(float /*decibel*/) {}
    virtual void removeChannelSpeechName(uint64 /*scHandlerID*/, uint64 /*channelID*/) {}
    virtual bool isRecording(uint64 /*scHandlerID*/) const { return false; }
    // Whether the sound pack plays the notification at all.
    virtual bool isEnabled(const QString& /*soundPack*/, int /*notificationID*/) const { return false; }
    // The installed sound packs (folder names) and a pack's display name.
    virtual QStringList getSoundPacks() const { return {}; }
    virtual QString getSoundPackName(const QString& folder) const { return folder; }
    // The wave file the sound pack names for the notification.
    virtual QString getWaveFile(const QString& /*soundPack*/, int /*notificationID*/) const { return {}; }
    // An empty name removes the entry.
    virtual void setClientSpeechName(uint64 /*scHandlerID*/, anyID /*clientID*/, const QString& /*name*/) {}
    virtual void setChannelSpeechName(uint64 /*scHandlerID*/, uint64 /*channelID*/, const QString& /*name*/) {}
    // 3D sound: absent, never active.
    virtual bool isSound3DActive() const { return false; }
    virtual void applyClientPosition(uint64 /*scHandlerID*/, anyID /*clientID*/) {}
    virtual void onChannelCommanderChanged(uint64 /*scHandlerID*/, anyID /*clientID*/, bool /*on*/) {}
    // A client's server groups or channel group changed: it may be placed
    // by another entry now.
    virtual void onServerGroupsChanged(uint64 /*scHandlerID*/, uint64 /*serverGroupID*/, anyID /*clientID*/) {}
    virtual void onChannelGroupChanged(uint64 /*scHandlerID*/, uint64 /*channelGroupID*/, uint64 /*channelID*/,
                                       anyID /*clientID*/) {}
    virtual void stopRecording(uint64 /*scHandlerID*/) {}
    // The recorder asked the server for the own recording flag and waits for
    // its confirmation.
    virtual bool isRecordingStartPending(uint64 /*scHandlerID*/) const { return false; }
    virtual bool isRecordingStopPending(uint64 /*scHandlerID*/) const { return false; }
    // Opens the file of the confirmed start; false with the reason.
    virtual bool startRecording(uint64 /*scHandlerID*/, QString* /*error*/) { return false; }
    // The 3D sound editor of a channel (path "A/B/C"); absent: none.
    virtual SvSound3DWidget* makeSound3DWidget(uint64 /*scHandlerID*/, const QString& /*channelPath*/) {
        return nullptr;
    }
    // Positions of the current server applied again.
    virtual void updateCurrentServer3D() {}
    // The talking-while-muted hint; it decides itself whether it shows.
    virtual void showWarnWhenMutedHint(QWidget* /*mainWindow*/) {}
    // The volume widget of a client, opened or raised.
    virtual void showUserVolumeWidget(uint64 /*scHandlerID*/, anyID /*clientID*/) {}
};
