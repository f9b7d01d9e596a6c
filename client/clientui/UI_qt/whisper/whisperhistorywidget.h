#pragma once
// The whisper history of one server connection: the clients who recently
// whispered to the user, newest on top, with their state's icon and a menu
// of actions on each. Entries not updated for the user's delay fade out and
// go. At most one window per connection; closing it only hides it.

#include <QBasicTimer>
#include <QHash>
#include <QList>
#include <QListWidgetItem>
#include <QPointer>

#include <functional>

#include "bridge/ecbdata.h"
#include "ui_whisperhistorywidget.h"
#include "whisper/clientlookup.h"
#include "whisper/whisperhistorysink.h"
#include "widgets/improvedwidget.h"

class QAction;
class ServerView;

class WhisperHistoryWidget : public ImprovedWidget, private Ui::WhisperHistoryWidget {
    Q_OBJECT

public:
    enum Role {
        UniqueIdRole = Qt::UserRole,
        NicknameRole,
        WhisperingRole,
        BlockedRole,
        TimeRole,
        FadeRole,
        ClientIdRole,
        MutedRole,
        // Milliseconds of the monotonic clock at the last update: what the
        // age of an entry is measured on (the time of day wraps at midnight).
        StampRole,
    };
    static constexpr int kRemovalIntervalMs = 10000;
    static constexpr int kFadeIntervalMs = 100;

    static WhisperHistoryWidget* instance(uint64 scHandlerID, bool show);
    static WhisperHistoryWidget* existing(uint64 scHandlerID) { return m_instances.value(scHandlerID); }
    static void destroyAll();
    // Tests: the monotonic clock in milliseconds; an empty function puts
    // the steady clock back.
    static void setClockForTesting(std::function<qint64()> clock);
    // The delay in minutes after which entries fade (the receiver's).
    static void setRemoveDelaySource(std::function<int()> minutes);
    // Allow mode 2 (nobody) shows no menu.
    static void setAllowModeSource(std::function<int()> mode);

    ~WhisperHistoryWidget() override;

    void updateWhisperStatus(anyID clientID, int status, const QString& uid, const QString& nickname);
    QListWidget* list() const { return whisperHistoryListWidget; }
    // The menu that the entry would get now (what showContextMenu runs).
    QList<QAction*> menuActions(QListWidgetItem* item);
    // One removal check and one fade step, as the timers run them.
    void checkRemoval();
    void fadeStep();
    bool isFading() const { return !m_fadingItems.isEmpty(); }

public slots:
    void onContextMenu(const QPoint& pos);
    void onAllowClient();
    void onBlockClient();
    void onSetClientServerInfo();
    void on_optionsButton_clicked();
    void onClientNicknameChanged(uint64 scHandlerID, const QString& uid, const QString& nickname);
    void onOpenTextChat();
    void onPokeClient();
    void onMakeComplaint();
    void onChangeVolume();
    void onKickFromServer();
    void onBanClient();
    void onMuteClient();
    void onClientConnectionInfo();
    void onJoinChannelOfClient();
    void onMoveClientToOwnChannel();
    void onInvisibleClientLookupDone(const QString& uid, const ClientsList& clientIDs);
    void onServerViewStatusChanged(uint64 scHandlerID, int status);
    void onSendOfflineMessage();
    void ecbClientPokeRequest(const ECBData& answer, anyID clientID, const QString& uid, const QString& nickname,
                              const QString& reason);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    explicit WhisperHistoryWidget(uint64 scHandlerID);
    friend class TstWhisperHistory;
    ServerView* view() const;
    QListWidgetItem* findItem(const QString& uid) const;
    void addOrUpdate(const QString& name, const QString& uid, bool blocked, anyID clientID);
    void updateItemIcon(QListWidgetItem* item);
    void setItemText(QListWidgetItem* item, const QString& displayName);
    void stamp(QListWidgetItem* item);
    // Drops every reference to an entry that is about to go.
    void forget(QListWidgetItem* item);
    void setAllowed(bool allowed);
    void showContextMenu(QListWidgetItem* item);
    QAction* makeAction(const QString& text, const QString& icon, void (WhisperHistoryWidget::*slot)());
    template <typename Call>
    void onCurrent(Call call);

    static QHash<uint64, WhisperHistoryWidget*> m_instances;
    const uint64 m_serverConnectionHandlerID;
    QString m_contextNickname;
    QString m_contextUid;
    QListWidgetItem* m_currentItem = nullptr;
    // One lookup per unique identifier asked so far, children of the window.
    QList<ClientLookup*> m_lookups;
    QBasicTimer m_removalTimer;
    QBasicTimer m_fadeTimer;
    QList<QListWidgetItem*> m_fadingItems;
    QAction* m_allow = nullptr;
    QAction* m_block = nullptr;
    QAction* m_chat = nullptr;
    QAction* m_offline = nullptr;
    QAction* m_poke = nullptr;
    QAction* m_complain = nullptr;
    QAction* m_volume = nullptr;
    QAction* m_kick = nullptr;
    QAction* m_ban = nullptr;
    QAction* m_mute = nullptr;
    QAction* m_info = nullptr;
    QAction* m_join = nullptr;
    QAction* m_move = nullptr;
};

// The receiver's sink: the windows of every connection.
class WhisperHistoryWindows : public WhisperHistorySink {
public:
    void updateWhisperStatus(uint64 scHandlerID, bool show, anyID clientID, int status, const QString& uid,
                             const QString& nickname) override;
    bool isVisible(uint64 scHandlerID) const override;
    void destroyAll() override { WhisperHistoryWidget::destroyAll(); }
};
