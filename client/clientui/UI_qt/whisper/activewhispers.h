#pragma once
// The whisper lists active on one server connection: their entries turned
// into client and channel ids (or a group target), the union handed to the
// client library as the own voice's whisper target, kept current while
// clients come and go, and the talk state switched while whispering.

#include <QBasicTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <vmxclient/vmxclient_types.h>

#include "clientlookuptimer.h"

#include "serverview/serverview.h"
class TreeItem;
class WhisperManager;
struct WhisperList;
struct ClientIDCallbackData;

struct ActiveWhisperTarget {
    int kind = 0;  // 1 channel, 2 client, 0 group record
    uint64 id = 0;
    QString uid;
    int listType = 0;
    int groupType = 0;
    int groupTargetMode = 0;
    uint64 targetGroupId = 0;
};

class ActiveWhispers : public QObject {
    Q_OBJECT

public:
    // Notification ids the whispering announces.
    static constexpr int kWhisperListEmpty = 0xA003;
    static constexpr int kWhisperTargetNotFound = 0xA004;
    static constexpr int kWhisperTargetTooMany = 0xA005;

    ActiveWhispers(ServerView* view, WhisperManager* manager);
    ~ActiveWhispers() override;

    void startWhisperList(const QUuid& uuid, WhisperList* list);
    void removeWhisperList(const QUuid& uuid);
    void applyWhisperTarget(bool quiet);
    void clearWhisperTarget();
    void clearWhisperTargetMarks();
    void deactivateVoiceActivation();
    void reactivateVoiceActivation();

    void resolveWhisperList(const QUuid& uuid, WhisperList* list);
    // The client ids of an identity in the tree, ascending (`byUid` from
    // clientsByUid); none asks the server, counted for the list.
    QList<anyID> findClientIDs(const QString& clientUid, const QUuid& uuid,
                               const QHash<QString, QList<anyID>>& byUid);
    QHash<QString, QList<anyID>> clientsByUid() const;
    uint64 findChannelByPath(const QString& path) const;
    void removeClientLookup(const QString& clientUid);

    bool hasActiveLists() const { return !m_activeWhisperLists.isEmpty(); }
    // Tests: what is active and pending.
    const QHash<QUuid, QList<ActiveWhisperTarget*>>& activeLists() const { return m_activeWhisperLists; }
    int pendingInitLookups(const QUuid& uuid) const { return m_requestedInitActiveWhisperClientLookups.value(uuid); }
    int invisibleLookups() const { return static_cast<int>(m_lookups.size()); }
    bool isReleasing() const { return m_reactivationTimer.isActive(); }
    ServerView* serverView() const { return m_view; }

    void playNotification(int id) const;

public slots:
    void onClientDisconnected(uint64 scHandlerID, anyID clientID);
    void onTreeItemAdded(TreeItem* item);
    void onTreeItemDeleted(TreeItem* item);
    void onInvisibleClientLookupDone(const QString& clientUid, const ClientsList& clientIDs);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void onInitClientIDs(const ClientIDCallbackData& answer, const QString& clientUid, const QUuid& uuid);
    void reapply();
    uint64 handlerID() const;

    QPointer<ServerView> m_view;
    WhisperManager* m_manager;
    QHash<QUuid, QList<ActiveWhisperTarget*>> m_activeWhisperLists;
    QList<ClientLookupTimer*> m_lookups;
    QHash<QUuid, quint16> m_requestedInitActiveWhisperClientLookups;
    QBasicTimer m_reactivationTimer;
};
