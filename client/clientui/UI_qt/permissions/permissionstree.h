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

#include <QHash>
#include <QList>
#include <QStandardItemModel>
#include <QWidget>

#include <memory>

#include <vmxclient/vmxclient_types.h>

class PermissionsManager;
class PermissionsTreeDelegate;
class PermissionsTreeProxyModel;
class QStandardItem;
namespace Ui {
class PermissionsTree;
}

class PermissionsTree : public QWidget {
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

    explicit PermissionsTree(QWidget* parent = nullptr);
    ~PermissionsTree() override;

    virtual void setup(int iconOwnerType, PermissionsManager* manager, QObject* serverView, bool noNegate,
                       bool noSkip, uint64* currentId, const QString& settingsKey,
                       const QList<unsigned int>& disabledIds, bool noEasySwitch);
    void setCanViewPermissions(bool canView);
    void resetTree(bool canView);
    void beginUpdate();
    void endUpdate();

    QStandardItemModel* model() const { return m_model; }
    PermissionsTreeProxyModel* proxyModel() const { return m_proxyModel; }
    PermissionsTreeDelegate* delegate() const { return m_delegate; }
    Ui::PermissionsTree* form() const { return m_ui.get(); }
    // The column-0 item of a permission's row, null when it has none.
    QStandardItem* permissionItem(unsigned int permissionID) const { return m_items.value(permissionID, nullptr); }
    const QList<QStandardItem*>& categoryItems() const { return m_categoryItems; }
    // The cell of a row's column (column 0 is the row's own item).
    QStandardItem* columnItem(QStandardItem* item, int column) const;
    bool isBusy() const { return m_busy; }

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

protected:
    void buildTree();
    void showPermissionValues(QStandardItem* row, int value, int skip, int negated);
    void showGrant(QStandardItem* row, int grant);
    void clearPermissionValues(QStandardItem* row, bool withGrant);
    void clearAllPermissionValues();
    // The row a grant ID belongs to, null when there is none.
    QStandardItem* grantRow(unsigned int grantID) const;
    bool isGrantID(unsigned int id) const;
    void setSkipWarningVisible(bool visible);

    std::unique_ptr<Ui::PermissionsTree> m_ui;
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
    QHash<unsigned int, QStandardItem*> m_items;
    // Old servers only: the low byte of a permission ID to its row, which
    // is how their grants name the permission they belong to.
    QHash<unsigned int, QStandardItem*> m_itemsByLowByte;
    QHash<unsigned int, int> m_pendingGrants;
    QList<QPersistentModelIndex> m_expandedIndexes;  // of the model
    int m_scrollPosition = -1;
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

private:
    uint64* m_currentID_2 = nullptr;
};
