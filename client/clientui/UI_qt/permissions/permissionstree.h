#pragma once
// The advanced permission editor each permission tab embeds: every
// permission of the server's list under a fixed tree of categories, and for
// the tab's current target the value, skip and negated flags and the grant
// of each permission that is set. The tab feeds the target's list entries
// in; the tree shows them.
//
// Rows are found by the full permission ID. Only servers that number their
// permissions by category (grant flag 0xFF00) use the low byte, and only to
// find the permission a grant belongs to.

#include <QAbstractItemDelegate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStandardItemModel>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

#include <vmxclient/vmxclient_types.h>

#include "ui_permissionstree.h"

class PermissionValuesDialog;
class PermissionsManager;
class PermissionsTreeDelegate;
class QAction;
class QMenu;
struct PermGroupValues;
class PermissionsTreeProxyModel;
class QStandardItem;

// The form is a private base (Ui_PermissionsTree): the tree's widgets are
// its own members; other windows reach them through form().
class PermissionsTree : public QWidget, private Ui::PermissionsTree {
    Q_OBJECT
public:
    enum Column { ColPermission = 0, ColValue, ColSkip, ColNegate, ColGrant, NUM_COLS };
    enum Role {
        ROLE_PERMISSION_ID = Qt::UserRole + 1,
        ROLE_PERMISSION_NAME,
        ROLE_PERMISSION_DESCRIPTION,
        ROLE_IS_BOOLEAN,
        ROLE_IS_GRANTED,
        ROLE_IS_CATEGORY,
        ROLE_GRANT_TEXT,
    };
    // The context menu's actions, in the order they are made.
    enum ContextAction {
        ActAdd = 0,
        ActRemove,
        ActAddGrant,
        ActRemoveGrant,
        ActCopyName,
        ActAddGroup,
        ActRemoveGroup,
        ActEditGroup,
        ActExpandAll,
        ActCollapseAll,
        NUM_ACTIONS
    };

    explicit PermissionsTree(QWidget* parent = nullptr);
    ~PermissionsTree() override;

    virtual void setup(int iconOwnerType, PermissionsManager* manager, QObject* serverView, bool noNegate,
                       bool noSkip, uint64* currentId, const QString& settingsKey,
                       const QList<unsigned int>& disabledIds, bool noEasySwitch);
    void setCanView(bool canView);
    void reset(bool canView);
    void beginUpdate();
    void endUpdate();

    QStandardItemModel* model() const { return m_model; }
    PermissionsTreeProxyModel* proxyModel() const { return m_proxyModel; }
    PermissionsTreeDelegate* delegate() const { return m_delegate; }
    Ui::PermissionsTree* form() const {
        return const_cast<Ui::PermissionsTree*>(static_cast<const Ui::PermissionsTree*>(this));
    }
    // The column-0 item of a permission's row, null when it has none.
    QStandardItem* permissionItem(unsigned int permissionID) const { return m_items.value(permissionID, nullptr); }
    const QList<QStandardItem*>& categoryItems() const { return m_categoryItems; }
    // The cell of a row's column (column 0 is the row's own item).
    QStandardItem* columnItem(QStandardItem* item, int column) const;
    bool isBusy() const { return m_busy; }
    uint64 currentTargetID() const { return m_currentID != nullptr ? *m_currentID : 0; }
    // Every target ID the tree's records carry (the second is 0 where there
    // is none).
    virtual QPair<uint64, uint64> currentTargetIDs() const { return {currentTargetID(), 0}; }
    int iconOwnerType() const { return m_iconOwnerType; }
    QAction* contextAction(ContextAction which) const { return m_actions[which]; }
    QMenu* contextMenu() const { return m_contextMenu; }
    QMenu* headerMenu() const { return m_headerMenu; }
    // Fills the context menu for a position in the view without showing
    // it; false when the position names a row without a permission cell.
    bool prepareContextMenu(const QPoint& viewportPos);
    QStandardItem* contextItem() const { return m_contextItem; }
    // The cell an Add Permission or Add Grant Permission editor is open on.
    QStandardItem* editItem() const { return m_editItem; }
    PermissionValuesDialog* valuesDialog() const;

signals:
    void permissionAdded(uint64 targetID, unsigned int* ids, int* values, int* negated, int* skip, int count);
    void permissionRemoved(uint64 targetID, unsigned int* ids, int count);
    void switchToEasyPermissions();
    void thisSwitchedNameDesc(int index);

public slots:
    virtual void onReceiveGroupPermList(uint64 targetID, uint permissionID, int value, int negated, int skip);
    virtual void onReceiveGroupPermListFinished(uint64 targetID);
    void onGroupChanged(uint64 targetID);
    void onSwitchNameDesc(int index);
    void onFiltering(const QString& text);
    void on_grantedOnlyCheckBox_clicked(bool checked);
    void onCurrentPermissionsChanged(const QModelIndex& viewIndex);
    void on_permissionHelpButton_clicked();
    void onSelectPermission(const QString& name, bool retried);
    void onSelectPermission(const QString& name);
    void onItemChanged(QStandardItem* item);
    void onEditFinished(QWidget* editor, QAbstractItemDelegate::EndEditHint hint);
    void onDoubleClicked(const QModelIndex& viewIndex);
    void onContextMenuRequested(const QPoint& pos);
    void onHeaderContextMenuRequested(const QPoint& pos);
    void onHeaderMenuTriggered(QAction* action);
    void onAddAction();
    void onRemoveAction();
    void onAddGrantAction();
    void onRemoveGrantAction();
    void onAddGroupAction();
    void onRemoveGroupAction();
    void onEditGroupAction();
    void onEditGroupFinished(const QPersistentModelIndex& index, uint64 targetID, const PermGroupValues* values);
    void onCopyPermissionNameAction();

protected:
    // The change records to the tab (and the skip warning they touch).
    virtual void notifyPermissionsAdded(unsigned int* ids, int* values, int* negated, int* skip, int count);
    virtual void notifyPermissionsRemoved(unsigned int* ids, int count);
    void addPermission(QStandardItem* row);
    void addGrantPermission(QStandardItem* row);
    void removePermission(QStandardItem* row);
    void addPermissionGroup(QStandardItem* category, const PermGroupValues* values);
    void removePermissionGroup(QStandardItem* category);
    // The permission rows below a category, depth first in row order.
    void collectPermissionItems(QStandardItem* category, QList<QStandardItem*>& out) const;
    int defaultPermissionValue(QStandardItem* row, const PermGroupValues* values) const;
    // The value a set row's Value cell shows, as it is sent.
    int valueOf(QStandardItem* row) const;
    // The own value of a permission, 0 when the manager does not have it.
    int ownValue(const QString& name) const;
    bool isColumn0(QStandardItem* item) const;
    void createActions();
    void setUpHeaderMenu();

    void buildTree();
    void showPermissionValues(QStandardItem* row, int value, int skip, int negated);
    void showGrant(QStandardItem* row, int grant);
    void clearPermissionValues(QStandardItem* row, bool withGrant);
    void clearAllPermissionValues();
    // The row a grant ID belongs to, null when there is none.
    QStandardItem* grantRow(unsigned int grantID) const;
    bool isGrantID(unsigned int id) const;
    void setSkipWarningVisible(bool visible);
    // One of the tree's lines on the "PermissionsTree" channel, carrying the
    // handler id of its connection.
    void logInfo(const QString& text) const;

    QStandardItemModel* m_model = nullptr;
    PermissionsTreeProxyModel* m_proxyModel = nullptr;
    PermissionsTreeDelegate* m_delegate = nullptr;
    PermissionsManager* m_permissionsManager = nullptr;
    uint64* m_currentID = nullptr;
    int m_iconOwnerType = 0;
    bool m_noNegate = false;
    bool m_noSkip = false;
    bool m_busy = false;
    bool m_showDescriptions = true;
    bool m_canView = false;
    QString m_settingsKey;
    QList<unsigned int> m_disabledPermissions;
    QList<QStandardItem*> m_categoryItems;
    // Rows by their full permission ID. Keyed by the ID's low byte alone,
    // two permissions sharing it (on servers numbering by groups, 0x105 and
    // 5, or 0x1005 and 0x2005) would share one row: the later row hides the
    // earlier one, and an entry of either shows in the later one's row.
    QHash<unsigned int, QStandardItem*> m_items;
    // Old servers only: the low byte of a permission ID to its row, which
    // is how their grants name the permission they belong to.
    QHash<unsigned int, QStandardItem*> m_itemsByLowByte;
    QHash<unsigned int, int> m_pendingGrants;
    QList<QPersistentModelIndex> m_expandedIndexes;  // of the model
    int m_scrollPosition = -1;
    QStandardItem* m_contextItem = nullptr;
    QStandardItem* m_editItem = nullptr;
    QPointer<PermissionValuesDialog> m_valuesDialog;
    std::array<QAction*, NUM_ACTIONS> m_actions{};
    QMenu* m_contextMenu = nullptr;
    QMenu* m_headerMenu = nullptr;
    // The arrays a change signal carries; valid while it is delivered.
    std::vector<unsigned int> m_sendIds;
    std::vector<int> m_sendValues, m_sendNegated, m_sendSkip;
};

// The tree of a client in a channel: its target is a channel and a client
// database ID.
class PermissionsTree2 : public PermissionsTree {
    Q_OBJECT
public:
    using PermissionsTree::PermissionsTree;
    void setup(int iconOwnerType, PermissionsManager* manager, QObject* serverView, bool noNegate, bool noSkip,
               uint64* currentId, uint64* currentId2, const QString& settingsKey,
               const QList<unsigned int>& disabledIds, bool noEasySwitch);

signals:
    void permissionAdded(uint64 channelID, uint64 clientDatabaseID, unsigned int* ids, int* values, int* negated,
                         int* skip, int count);
    void permissionRemoved(uint64 channelID, uint64 clientDatabaseID, unsigned int* ids, int count);

public slots:
    void onReceiveGroupPermList(uint64 channelID, uint64 clientDatabaseID, uint permissionID, int value, int negated,
                                int skip);
    void onReceiveGroupPermListFinished(uint64 channelID, uint64 clientDatabaseID);

    QPair<uint64, uint64> currentTargetIDs() const override
    {
        return {currentTargetID(), m_currentID_2 != nullptr ? *m_currentID_2 : 0};
    }

protected:
    void notifyPermissionsAdded(unsigned int* ids, int* values, int* negated, int* skip, int count) override;
    void notifyPermissionsRemoved(unsigned int* ids, int count) override;

private:
    uint64* m_currentID_2 = nullptr;
};
