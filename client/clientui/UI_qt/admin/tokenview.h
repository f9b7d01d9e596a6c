#pragma once
// Privilege keys of one connection: TokenView lists the server's keys and
// deletes them; TokenAdd asks the server for a new key for a server group,
// or a channel group in one channel. One of each per connection.

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>

#include <functional>

#include <vmxclient/vmxclient_types.h>

class QMenu;
class QStandardItemModel;
class ServerView;
class TreeItem;
struct ECBData;

namespace Ui {
class TokenView;
class TokenAdd;
}

class TokenView : public QDialog {
    Q_OBJECT
public:
    // Data of a key row's first item.
    enum Role { KeyRole = Qt::UserRole, TypeRole, Id1Role, Id2Role, CreatedRole, DescriptionRole };
    enum Column { KeyColumn, TypeColumn, GroupColumn, ChannelColumn, CreatedColumn, DescriptionColumn, ColumnCount };
    // Records of one list answer beyond this are dropped: a server cannot
    // grow the window without bound.
    static constexpr int kMaxEntries = 100000;

    TokenView(ServerView* view, QWidget* parent);
    ~TokenView() override;

    static void showTokenView(ServerView* view, QWidget* parent);
    // The connection's window, made (not shown) when there is none.
    static TokenView* getTokenView(ServerView* view, QWidget* parent);
    static TokenView* instance(uint64 scHandlerID) { return m_dialogs.value(scHandlerID); }

    // Channel ID and path ("Parent/Child") of every channel below `item`,
    // depth first in tree order.
    static void collectChannels(const TreeItem* item, const QString& prefix, QList<QPair<uint64, QString>>& out);
    void refreshChannels();
    const QList<QPair<uint64, QString>>& channels() const { return m_channels; }
    // "Created" of a key: the low 32 bits as seconds since 1970, local time.
    static QString createdText(uint64 created);

    Ui::TokenView* form() const { return m_ui; }
    QStandardItemModel* model() const { return m_model; }
    bool listPending() const { return m_listPending; }
    bool canList() const { return m_canList; }

public slots:
    void onReloadList();
    void onAddToken();
    void onDelToken();
    void onTokenList(const QString& key, int type, uint64 id1, uint64 id2, uint64 created,
                     const QString& description);
    void onTokenListFinished();
    void onCustomContextMenuRequested(const QPoint& pos);
    void onCopyToken();
    void onCopyInvitationToken();
    void onCheckPermissions();
    void onTokenCreated(const QString& key, int type, uint64 id1, uint64 id2, uint64 created,
                        const QString& description);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void requestTokenList();
    void onTokenListResult(const ECBData& data);
    void onTokenDeleteResult(const ECBData& data, const QString& key);
    bool granted(const char* right) const;
    void removeAllRows();

    Ui::TokenView* m_ui = nullptr;
    QPointer<ServerView> m_serverView;
    uint64 m_scHandlerID = 0;
    bool m_shownOnce = false;
    bool m_listPending = false;
    QStandardItemModel* m_model = nullptr;
    QList<QPair<uint64, QString>> m_channels;
    bool m_canList = false;
    QMenu* m_contextMenu = nullptr;
    int m_received = 0;
    bool m_droppedWarned = false;

    static QHash<uint64, TokenView*> m_dialogs;
};

class TokenAdd : public QDialog {
    Q_OBJECT
public:
    TokenAdd(ServerView* view, QWidget* parent, bool invitationMode);
    ~TokenAdd() override;

    static TokenAdd* showTokenAdd(ServerView* view, QWidget* parent, bool invitationMode);
    static TokenAdd* instance(uint64 scHandlerID) { return m_dialogs.value(scHandlerID); }

    void setGroup(bool serverGroup, uint64 groupID);
    QString getToken() const;
    Ui::TokenAdd* form() const { return m_ui; }
    bool invitationMode() const { return m_invitationMode; }

    // Seconds since 1970 of a new key; tests fix it.
    static std::function<qint64()> now;

signals:
    void tokenCreated(const QString& key, int type, uint64 id1, uint64 id2, uint64 created,
                      const QString& description);

public slots:
    void onTokenAdd(const QString& key);
    void onCreateToken();
    void onCopyToken();
    void onTokenTypeChanged(int index);
    void onTokenOtherChanged(int index);
    void onTokenTextChanged(const QString& text);

private:
    // What Create was clicked with: the key that arrives for it is listed
    // for these values, whatever the controls show by then.
    struct Request {
        QString returnCode;
        int type = 0;
        uint64 id1 = 0;
        uint64 id2 = 0;
        QString description;
        bool keyReceived = false;
    };
    void onTokenAddResult(const ECBData& data);

    Ui::TokenAdd* m_ui = nullptr;
    QPointer<ServerView> m_serverView;
    QPointer<TokenView> m_tokenView;
    uint64 m_scHandlerID = 0;
    bool m_invitationMode = false;
    QList<Request> m_requests;

    static QHash<uint64, TokenAdd*> m_dialogs;
};
