#pragma once
// The one service through which the interface announces events: per sound
// pack and event a script plays a wave file on the connection's playback
// or speaks a text; the user's settings (enabled, muted, what plays while
// the own speakers are muted, the flood rule) decide whether it runs.
// Sound packs are folders below "sound/" with a "settings.ini"; they come
// from the program folder, but their names also come from bookmarks,
// plug-ins and hotkeys, and their scripts are outside input, so every path
// a script names is kept below the sound folder.

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTime>
#include <QStringList>

#include <functional>
#include <memory>

#include <vmxclient/vmxclient_types.h>

#include "audio/notificationids.h"

class TextToSpeech;

struct NotificationEntry {
    bool enabled = true;
    QString soundScript;
    QString name;
    int textLocation = 1;
};

struct SoundPackData {
    QString displayName;
    QString folder;
    bool readOnly = false;
    // Per event, the time of day it was last announced.
    QHash<NotificationId, QTime> lastPlayed;
    QHash<NotificationId, NotificationEntry*> entries;
};

class Notifications : public QObject {
    Q_OBJECT

public:
    // A contact's status as "${clientType}" names it; kNoContact: none.
    // The announcement takes the status, not the contact list's entry: the
    // contact list is a later part of the program than this service, and
    // the status is all "${clientType}" needs of it.
    enum ContactStatus { Friend = 0, Blocked = 1, Neutral = 2, kNoContact = -1 };

    // The error codes the announcement tells apart.
    static constexpr unsigned int kErrorFileNotFound = 0x0803;
    static constexpr unsigned int kErrorNoPlaybackDevice = 0x0905;
    static constexpr unsigned int kErrorTts = 0x0E00;
    // A pack's settings.ini above this size is not read: real ones hold a
    // few kilobytes, and reading a huge one would stall the UI thread.
    static constexpr qint64 kMaxSettingsFileBytes = 1 << 20;

    struct Options {
        // The sound folder, ending in "/"; empty: the program's "sound/".
        QString soundFolder;
        // The time of day; empty: QTime::currentTime.
        std::function<QTime()> clock;
        // Makes the speech engine (error preset to 0x0E00); empty: the real
        // espeak-ng engine.
        std::function<TextToSpeech*(unsigned int* error)> makeSpeech;
    };

    static Notifications* instance();
    static void createInstance(Options options);
    static void destroyInstance();
    static Notifications* existingInstance() { return s_instance; }

    explicit Notifications(Options options = Options());
    ~Notifications() override;

    // ---- notification ids
    void registerNotifications(const QString& folder);
    void registerNotification(const QString& folder, NotificationId id, const QString& name);
    NotificationEntry* findNotification(const QString& folder, NotificationId id) const;

    // ---- sound packs
    QString soundFolder() const { return m_soundFolder; }
    QStringList getSoundPacks() const;
    QString getSoundPackName(const QString& folder) const;
    bool isSoundPackReadOnly(const QString& folder) const;
    bool changeSoundPack(const QString& folder);
    void loadSoundPack(const QString& folder);
    void saveSoundPack(const QString& folder, const QMap<NotificationId, QString>& scripts);
    void writeSoundScripts(const QString& folder, const QMap<NotificationId, QString>& scripts);
    void readSoundPack(const QString& folder);
    QString readSoundScript(const QString& lender, NotificationId id);
    QString getWaveFile(const QString& folder, NotificationId id);
    QString currentSoundPack() const { return m_currentPack; }
    // The speech engine, or null when it did not start.
    TextToSpeech* textToSpeech() const { return m_textToSpeech; }

    // Puts back the quotes the INI reader drops. `sayToo` false re-quotes
    // only a play script's start (a borrowed test sound).
    static QString restoreQuotes(QString value, bool sayToo = true);
    // The full path of a play script's file, or empty when the pack name
    // is not one plain folder name or the file would lie outside the sound
    // folder or is no regular file.
    QString confinedSoundPath(const QString& pack, const QString& argument) const;

    // ---- the announcement
    bool playNotification(uint64 scHandlerID, const QString& pack, NotificationId id, uint64 channelID = 0,
                          const QString& channelName = {}, anyID clientID = 0, const QString& clientName = {},
                          int contactStatus = kNoContact, bool force = false);
    void setClientSpeechName(uint64 scHandlerID, anyID clientID, const QString& name);
    void removeClientSpeechName(uint64 scHandlerID, anyID clientID);
    void setChannelSpeechName(uint64 scHandlerID, uint64 channelID, const QString& name);
    void removeChannelSpeechName(uint64 scHandlerID, uint64 channelID);
    void setServerSpeechName(uint64 scHandlerID, const QString& name);
    void removeServerSpeechName(uint64 scHandlerID);
    static QList<int> textLocationModes(int textLocation);
    static QString getCurrentPlaybackDevice(uint64 scHandlerID);
    static QString getPlaybackDeviceName(const QString& mode, const QString& deviceID);

    // ---- settings of events
    bool isEnabled(const QString& folder, NotificationId id) const;
    void setEnabled(const QString& folder, NotificationId id, bool enabled);
    QString getSoundScript(const QString& folder, NotificationId id) const;
    void setSoundScript(const QString& folder, NotificationId id, const QString& script);
    int getTextLocation(const QString& folder, NotificationId id) const;
    void setTextLocation(const QString& folder, NotificationId id, int location);
    bool isImportant(NotificationId id) const { return m_importantSounds.contains(id); }
    void addImportant(NotificationId id);
    void removeImportant(NotificationId id);
    void saveImportantSounds();
    void loadNotificationSettings(const QString& folder);
    void saveNotificationSettings(const QString& folder);
    static QSet<NotificationId> defaultImportantSounds();
    static int defaultTextLocation(NotificationId id);

    TextToSpeech* m_textToSpeech = nullptr;
    bool m_muted = false;
    int m_notifyWhichSounds = 1;

public slots:
    void onPlaybackSoundpackVolumeChanged(float volume);

private:
    bool isInstalled(const QString& folder) const;
    QString settingsPath(const QString& folder) const;
    bool settingsReadable(const QString& folder) const;
    void resetEntries(const QString& folder);
    QTime now() const;

    static Notifications* s_instance;
    static Options s_options;

    QString m_soundFolder;
    std::function<QTime()> m_clock;
    QMap<QString, SoundPackData*> m_packs;
    QString m_currentPack;
    QHash<uint64, QHash<anyID, QString>> m_clientSpeechNames;
    QHash<uint64, QHash<uint64, QString>> m_channelSpeechNames;
    QHash<uint64, QString> m_serverSpeechNames;
    QSet<NotificationId> m_importantSounds;
    bool m_importantChanged = false;
};
