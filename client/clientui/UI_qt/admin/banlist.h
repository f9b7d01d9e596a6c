#pragma once
// The ban rules of one connection in a sortable, filterable table, with
// adding, editing and removing. One window per connection; the entries
// arrive one event at a time after a list request.

#include <QAbstractTableModel>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QString>

#include <vmxclient/vmxclient_types.h>

#include "widgets/improvedwidget.h"

class QMenu;
class ServerView;
struct ECBData;

namespace Ui {
class BanList;
}

struct BanEntry {
    uint64 id = 0;
    QString ip;
    QString name;  // the nickname pattern with character references decoded
    QString uid;
    uint64 created = 0;
    uint64 duration = 0;  // 0: permanent
    QString creatorName;
    uint64 creatorDBID = 0;
    QString creatorUID;
    QString reason;
    int enforcements = 0;
    QString lastNickName;
    QString rawName;  // the nickname pattern as received
};

class BanListTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Summary, Name, Ip, Uid, Reason, Creator, Created, Expires, Enforced, ColumnCount };
    static constexpr int SortRole = Qt::UserRole + 1;
    static constexpr int OwnRole = Qt::UserRole + 2;
    static constexpr int CreatorUidRole = Qt::UserRole + 3;

    BanListTableModel(uint64 ownDBID, QObject* parent);
    ~BanListTableModel() override;

    // False (and nothing added) when an entry of that id is listed.
    bool addEntry(const BanEntry& entry);
    bool removeEntry(uint64 id);
    void clear();
    const BanEntry* findEntry(uint64 id) const;
    const BanEntry* entryAt(const QModelIndex& index) const;
    void setHighlightOwn(bool on);
    bool highlightOwn() const { return m_highlightOwn; }

    static QString summaryText(const BanEntry& entry);
    static QString createdText(const BanEntry& entry);
    static QString expiresText(const BanEntry& entry);
    static QString toolTipText(const BanEntry& entry);
    // The nickname pattern as shown: decimal references "&#n;" become their
    // character, except controls and surrogates, which stay as written.
    static QString decodeName(const QString& raw);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

private:
    uint64 m_ownDBID = 0;
    bool m_highlightOwn = false;
    QList<BanEntry> m_entries;
    QHash<uint64, int> m_rowOfId;
    QStringList m_headers;
    QFont m_boldFont;
};

class BanListProxyModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setOnlyOwn(bool on);
    bool onlyOwn() const { return m_onlyOwn; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    bool m_onlyOwn = false;
};

class BanList : public ImprovedWidget {
    Q_OBJECT

public:
    // Records of one list answer beyond this are dropped: a server cannot
    // grow the window without bound.
    static constexpr int kMaxEntries = 100000;

    explicit BanList(ServerView* view);
    ~BanList() override;

    static BanList* showBanList(ServerView* view);
    static BanList* instance(uint64 scHandlerID);

    Ui::BanList* form() const { return m_ui; }
    BanListTableModel* model() const { return m_model; }
    BanListProxyModel* proxy() const { return m_proxy; }
    bool canList() const { return m_canList; }
    bool canCreate() const { return m_canCreate; }
    bool canDelete() const { return m_canDelete; }

public slots:
    void onSetWindowTitle(uint64 scHandlerID, const QString& name);
    void onBanList(uint64 banid, const QString& ip, const QString& name, const QString& uid, uint64 creationTime,
                   uint64 durationTime, const QString& invokerName, uint64 invokercldbid, const QString& invokeruid,
                   const QString& reason, int numberOfEnforcements, const QString& lastNickName);
    void onBanAdded(uint64 banID, const QString& ip, const QString& name, const QString& uid, uint64 seconds,
                    const QString& reason);
    void onAddBan();
    void onEditBan(const QModelIndex& index);
    void onEditCurrentBan();
    void onRemoveBans();
    void onTableHeaderContextMenuRequested(const QPoint& pos);
    void onTableContextMenu(const QPoint& pos);
    void onReload();
    void on_showOnlyOwnBansCheckBox_stateChanged(int state);
    void on_highlightOwnBansCheckBox_stateChanged(int state);
    void onCheckPermissions();
    void onEnableButtons();
    void onFilterChanged(const QString& text);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void onBanListFinished(const ECBData& data);
    void onBanAddFinished(const ECBData& data, uint64 editedID);
    void onEditDeleteFinished(const ECBData& data);
    void onBanDeleted(const ECBData& data, uint64 id);
    void reapplySort();
    void connectAddDialog(QObject* dialog);

    Ui::BanList* m_ui = nullptr;
    uint64 m_scHandlerID = 0;
    QPointer<ServerView> m_serverView;
    bool m_columnsSized = false;
    BanListTableModel* m_model = nullptr;
    BanListProxyModel* m_proxy = nullptr;
    QMenu* m_contextMenu = nullptr;
    QMenu* m_headerMenu = nullptr;
    QAction* m_addAction = nullptr;
    QAction* m_removeAction = nullptr;
    QAction* m_editAction = nullptr;
    bool m_canList = false;
    bool m_canCreate = false;
    bool m_canDelete = false;
    // Records taken since the last reload; the warning about dropping is
    // written once per list.
    int m_received = 0;
    bool m_droppedWarned = false;

    static QHash<uint64, BanList*> m_instances;
};
