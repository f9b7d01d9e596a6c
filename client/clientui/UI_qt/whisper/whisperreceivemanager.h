#pragma once
// The receiving side of whispering: decides by the allow mode and the
// contacts whose whispers reach the user, puts those on the library's
// allowed list, records the others as blocked, and remembers each server's
// last whisperer for the reply.

#include <QBasicTimer>
#include <QHash>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

#include <vmxclient/vmxclient_types.h>

#include "serverview/seams/svidentities.h"
#include "whisperhistorysink.h"

class ServerView;
class TreeItem;

class WhisperReceiveManager : public QObject {
    Q_OBJECT

public:
    enum WhisperAllowMode { ContactsElseAllow = 0, ContactsElseDeny = 1, DenyEveryone = 2 };
    // Notification of a heard whisper.
    static constexpr int kWhisperNotify = 0xB001;
    // How long a whisperer out of view is remembered. A monotonic clock: a
    // time of day would wrap at midnight and drop a whisperer stamped in the
    // evening at the next tick.
    static constexpr qint64 kStampLifetimeMs = 3 * 60 * 60 * 1000;
    static constexpr int kExpiryTickMs = 10000;

    using ViewLookup = std::function<ServerView*(uint64 scHandlerID)>;
    using Clock = std::function<qint64()>;

    static void createInstance(QObject* parent, ViewLookup lookup);
    static void destroyInstance();
    static WhisperReceiveManager* instance() { return m_instance; }
    static QString getSettingsGroup() { return QStringLiteral("WhisperReceive"); }

    void loadSettings();
    void saveSettings();
    void setAllowWhisperMode(int mode);

    void onWhisperReceived(uint64 scHandlerID, anyID clientID);
    void onClientUIDfromClientID(uint64 scHandlerID, anyID clientID, const QString& uid, const QString& nickname);
    void onClientWhispering(uint64 scHandlerID, anyID clientID, int status, TreeItem* item);
    void refreshWhisperStamp(uint64 scHandlerID, anyID clientID);

    bool isClientWhispering(uint64 scHandlerID, anyID clientID) const;
    bool isOnAllowedList(uint64 scHandlerID, anyID clientID) const;
    QString getLastWhisperer(uint64 scHandlerID) const { return m_lastWhisperer.value(scHandlerID); }

    void removeFromAllowedList(uint64 scHandlerID, anyID clientID);
    void removeUidFromAllowedLists(const QString& uid);
    // The contact list changed: -1 added or removed, else the property.
    void onContactChanged(const QStringList& uniqueIDs, int property);
    // Runs one expiry tick (the timer's work; tests call it).
    void expireStamps();

    void setHistorySink(std::shared_ptr<WhisperHistorySink> sink) { m_history = std::move(sink); }
    void setClockForTesting(Clock clock) { m_clock = std::move(clock); }

    int m_allowWhisperMode = ContactsElseAllow;
    bool m_playNotifySound = true;
    bool m_autoShowHistory = true;
    int m_removeHistoryClientDelay = 5;

signals:
    void whisperReceived(uint64 scHandlerID);
    void allowWhisperModeChanged(int newMode, int oldMode);

public slots:
    void onServerViewDisconnected(uint64 scHandlerID);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    WhisperReceiveManager(QObject* parent, ViewLookup lookup);
    ~WhisperReceiveManager() override;

    SvIdentities::WhisperContact lookupWhisperer(uint64 h, anyID clientID, QString* uid, QString* nickname,
                                                 bool* pending);
    bool isWhisperAllowedByMode(uint64 h, anyID clientID, QString* uid, QString* nickname, bool* pending);
    void stamp(uint64 h, anyID clientID);
    qint64 now() const;

    static WhisperReceiveManager* m_instance;
    ViewLookup m_lookup;
    Clock m_clock;
    std::shared_ptr<WhisperHistorySink> m_history = std::make_shared<WhisperHistorySink>();
    QHash<uint64, QHash<anyID, QString>> m_allowedClients;
    QHash<uint64, QHash<anyID, qint64>> m_whisperStamps;
    QHash<uint64, QHash<anyID, QPair<QString, QString>>> m_clientInfo;
    QHash<uint64, QSet<anyID>> m_whisperingClients;
    QHash<uint64, QString> m_lastWhisperer;
    QBasicTimer m_timer;
};
