#pragma once
// The permission overview of one client in one channel: every permission
// that reaches the client from each of its sources (server groups, its own
// permissions, the channel, its channel group there, its permissions in
// that channel), the merged server groups and the effective result, with a
// filter, highlighting of one permission across the sources and a text
// export. One window per server and client.

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QStyledItemDelegate>

#include <vmxclient/vmxclient_types.h>

#include "ui_permoverviewdialog.h"
#include "widgets/improvedwidget.h"

class PermissionsManager;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class ServerView;

struct PermOverviewEntry {
    uint64 id1 = 0;
    uint64 id2 = 0;
    quint32 permissionID = 0;
    int value = 0;
    int negated = 0;
    int skip = 0;
    int overviewType = 0;
    int grant = 0;
    bool hasGrant = false;
    bool grantOnly = false;
};

// Fills highlighted cells before painting them.
class PermOverviewDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class PermOverviewDialog : public ImprovedWidget, public Ui::PermOverviewDialog {
    Q_OBJECT
public:
    enum Role {
        ROLE_OVERVIEW_KIND = Qt::UserRole,
        ROLE_OVERVIEW_PERMISSION_ID,
        ROLE_OVERVIEW_HIGHLIGHT,
        ROLE_OVERVIEW_EXPANDED,
        ROLE_OVERVIEW_NAME,
        ROLE_OVERVIEW_DESCRIPTION,
        ROLE_OVERVIEW_SORT_ID,
        ROLE_OVERVIEW_GRANT_ONLY,
    };
    enum Kind { KindGroup = 0, KindAll = 1, KindRow = 2, KindAllRow = 3 };
    enum OverviewType { TypeServerGroup = 0, TypeClient, TypeChannel, TypeChannelGroup, TypeChannelClient };

    PermOverviewDialog(ServerView* serverView, uint64 clientDatabaseID, anyID clientID, uint64 channelID);
    ~PermOverviewDialog() override;

    // The window of that server and client, reset and showing the given
    // client and channel, or a new one.
    static PermOverviewDialog* getDialog(ServerView* serverView, uint64 clientDatabaseID, anyID clientID,
                                         uint64 channelID);
    static PermOverviewDialog* dialogOf(const QString& serverUID, uint64 clientDatabaseID) {
        return registry().value({serverUID, clientDatabaseID}, nullptr);
    }

    void resetTree();
    void onPermissionOverview(int overviewType, uint64 id1, uint64 id2, quint32 permissionID, int value, int negated,
                              int skip);
    void onPermissionOverviewFinished();
    void highlightPermission(QTreeWidgetItem* row, bool focus);
    // The export's lines, as written to the file.
    QString exportText() const;
    bool writeExport(const QString& fileName) const;

    QTreeWidget* treeWidget() const { return m_tree; }
    QLabel* headerLabel() const { return m_label; }
    QLineEdit* filterLineEdit() const { return m_filterLineEdit; }
    QComboBox* descNameComboBox() const { return m_descNameComboBox; }
    QTreeWidgetItem* serverGroupsSection() const { return m_serverGroupsSection; }
    QTreeWidgetItem* allItem() const { return m_allItem; }
    QTreeWidgetItem* serverGroupsAllItem() const { return m_serverGroupsAllItem; }
    bool focusMode() const { return m_focusMode; }
    bool finished() const { return m_finished; }

public slots:
    void on_reloadButton_clicked();
    void onItemActivated(QTreeWidgetItem* item);
    void onItemSelectionChanged();
    void on_exportTextButton_clicked();
    void on_filterLineEdit_textChanged(const QString& text);
    void descNameComboBoxChanged(int index);
    void onContextMenuRequested(const QPoint& pos);

private:
    // One window per server and client, keyed by the exact pair. A 16-bit
    // checksum of the two as the key would let two clients whose checksums
    // collide share one window, the second one's request resetting the
    // first one's entries.
    using Key = QPair<QString, uint64>;
    static QHash<Key, PermOverviewDialog*>& registry();
    void setHeader(uint64 channelID);
    QString clientName() const;
    QString channelName(uint64 channelID) const;
    QTreeWidgetItem* makeRow(const PermOverviewEntry& entry, int kind) const;
    QTreeWidgetItem* groupItemFor(const PermOverviewEntry& entry);
    QString entryKey(int type, uint64 id1, uint64 id2, quint32 permissionID) const;
    quint32 grantFlag() const;
    void addAllRows(QTreeWidgetItem* parent, const QList<PermOverviewEntry>& entries) const;
    void forEachItem(const std::function<void(QTreeWidgetItem*)>& visit) const;

    QString m_pendingFilter;
    Key m_registryKey;
    QPointer<ServerView> m_serverView;
    uint64 m_scHandlerID = 0;
    uint64 m_clientDatabaseID = 0;
    anyID m_clientID = 0;
    bool m_focusMode = false;
    bool m_finished = false;
    bool m_sgSkipChannelGroups = false;
    bool m_sgSkipChannelGroupsNegated = false;
    bool m_clientSkipChannelGroups = false;
    bool m_clientSkipChannelGroupsNegated = false;
    QTreeWidgetItem* m_serverGroupsSection = nullptr;
    QTreeWidgetItem* m_clientSection = nullptr;
    QTreeWidgetItem* m_channelSection = nullptr;
    QTreeWidgetItem* m_channelGroupsSection = nullptr;
    QTreeWidgetItem* m_channelClientSection = nullptr;
    QTreeWidgetItem* m_allItem = nullptr;
    QTreeWidgetItem* m_serverGroupsAllItem = nullptr;
    QHash<uint64, QTreeWidgetItem*> m_serverGroupItems;
    QTreeWidgetItem* m_channelGroupItem = nullptr;
    QTreeWidgetItem* m_clientItem = nullptr;
    QTreeWidgetItem* m_channelItem = nullptr;
    QTreeWidgetItem* m_channelClientItem = nullptr;
    QPointer<PermissionsManager> m_permissionsManager;
    QHash<int, QList<PermOverviewEntry>> m_entries;
    QHash<QString, QPair<QTreeWidgetItem*, int>> m_grantTargets;  // row, index in its type's list

    QLabel* m_label = nullptr;
    QToolButton* m_filterClearButton = nullptr;
    QLineEdit* m_filterLineEdit = nullptr;
    QTreeWidget* m_tree = nullptr;
    QPushButton* m_reloadButton = nullptr;
    QPushButton* m_exportTextButton = nullptr;
    QComboBox* m_descNameComboBox = nullptr;
};
