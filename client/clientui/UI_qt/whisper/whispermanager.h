#pragma once
// Every whisper list of the user, their storage in the settings table
// "WhisperLists", and turning them on and off on a server connection (one
// ActiveWhispers per connection on which a list was started).

#include <QHash>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QUuid>
#include <functional>

#include <vmxclient/vmxclient_types.h>

#include "whisperlist.h"

class ActiveWhispers;
class ServerView;

using WhisperLists = QHash<QUuid, WhisperList*>;

class WhisperManager : public QObject {
    Q_OBJECT

public:
    // Finds the live server view of a connection (null when there is none).
    using ViewLookup = std::function<ServerView*(uint64 scHandlerID)>;
    // Milliseconds on a monotonic clock.
    using Clock = std::function<qint64()>;

    // The server's whisper target errors are announced at most this often
    // per connection.
    static constexpr qint64 kWhisperErrorSpacingMs = 5000;

    static void createInstance(QObject* parent, ViewLookup lookup);
    static void destroyInstance();
    static WhisperManager* m_instance;

    QString getWhisperListName(const QUuid& uuid) const;
    const WhisperLists& whisperLists() const { return m_whisperLists; }
    static WhisperLists copyWhisperLists(const WhisperLists& lists);
    static void deleteWhisperLists(WhisperLists& lists);
    void setWhisperLists(const WhisperLists& lists);
    static QString entryTypeToString(int type);
    static int entryTypeFromString(const QString& text);

    // ---- activation
    void startWhisperList(uint64 scHandlerID, const QUuid& uuid);
    void startWhisperReply(uint64 scHandlerID, const QString& clientUid);
    // Handler 0: every connection. A null uuid: the connection's reply.
    void stopWhisper(uint64 scHandlerID, const QUuid& uuid);
    bool isWhispering(uint64 scHandlerID) const;
    void restartWhisperLists(uint64 scHandlerID, const QString& serverUid);
    void onWhisperError(uint64 scHandlerID, unsigned int error);

    // Tests: the connection's active whispers (null when none), the lists
    // kept for a restart, a clock.
    ActiveWhispers* activeWhispers(uint64 scHandlerID) const { return m_activeWhispers.value(scHandlerID); }
    QSet<QUuid> startedLists(uint64 scHandlerID, const QString& serverUid) const {
        return m_startedLists.value(qMakePair(scHandlerID, serverUid));
    }
    void setClockForTesting(Clock clock) { m_clock = std::move(clock); }
    // The settings' own (loading shows a box once for old rows; tests
    // record it).
    static void setOldListsNoticeForTesting(std::function<void()> notice);

public slots:
    void onServerViewDisconnected(uint64 scHandlerID);

private:
    WhisperManager(QObject* parent, ViewLookup lookup);
    ~WhisperManager() override;

    void loadWhisperLists();
    void saveWhisperLists();
    qint64 now() const;
    void dropStarted(uint64 scHandlerID, const QUuid& uuid, bool everyConnection);

    friend class ActiveWhispers;

    ViewLookup m_lookup;
    Clock m_clock;
    WhisperLists m_whisperLists;
    QHash<uint64, ActiveWhispers*> m_activeWhispers;
    QHash<uint64, QUuid> m_replyAssignments;
    QHash<uint64, qint64> m_whisperErrorTimes;
    QHash<QPair<uint64, QString>, QSet<QUuid>> m_startedLists;
};
