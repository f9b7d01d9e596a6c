#pragma once
// What the permission tabs use of later or neighbouring work, behind one
// small interface: the template page of the group tabs (permission
// templates; absent until that subsystem installs one), the client and
// group lists with drag and drop, the privilege key and invitation windows
// (administration dialogs) and the questions. Tests put their own.

#include <QListView>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

#include <vmxclient/vmxclient_types.h>

class PermissionsManager;
class QSortFilterProxyModel;
class QStandardItem;
class QStandardItemModel;

// The template page a group tab shows instead of its tree in the basic
// view. Without one the tab shows the tree only, hides the tree's switch to
// the basic view and is never applying.
class PermTemplatePage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void setup(bool serverGroups, PermissionsManager* manager, QObject* serverView, uint64* currentGroupID) = 0;
    virtual void setCanViewPermissions(bool canView) = 0;
    virtual void setNewGroupTemplate(int templateIndex) = 0;
    virtual bool isApplying() const = 0;

signals:
    void permissionAdded(uint64 groupID, unsigned int* ids, int* values, int* negated, int* skip, int count,
                         bool continueOnError);
    void permissionRemoved(uint64 groupID, unsigned int* ids, int count, bool continueOnError);
    void permissionsChanged(uint64 groupID);
    void switchToAdvancedPermissions();

public slots:
    virtual void onReceiveGroupPermList(uint64 groupID, uint permissionID, int value, int negated, int skip) = 0;
    virtual void onReceiveGroupPermListFinished(uint64 groupID) = 0;
    virtual void onGroupChanged(uint64 groupID) = 0;
    virtual void onPermissionsAddedInTree(uint64 groupID, unsigned int* ids, int* values, int* negated, int* skip,
                                          int count) = 0;
    virtual void onPermissionsRemovedInTree(uint64 groupID, unsigned int* ids, int count) = 0;
    virtual void onPermEditDone(uint64 groupID, bool failed) = 0;
    virtual void onSwitchBasicAdvanced(int index) = 0;
};

// A list of clients the tabs fill: rows in model(), shown through proxy()
// (a case-insensitive filter); Qt::UserRole the database ID, UserRole+1 the
// unique identifier. The list view emits addDroppedClients(QStringList),
// requestAddClient() and requestDeleteClient() when it has them.
class PermClientsList {
public:
    virtual ~PermClientsList() = default;
    virtual QListView* view() const = 0;
    virtual QStandardItemModel* model() const = 0;
    virtual QSortFilterProxyModel* proxy() const = 0;
    // Drawn in the empty list.
    virtual void setInfoText(const QString& text) = 0;
    virtual QString infoText() const = 0;
    virtual bool containsUniqueID(const QString& uid) const = 0;
    virtual void selectItem(QStandardItem* item) = 0;
    virtual void removeItem(QStandardItem* item) = 0;
};

class PermSeams {
public:
    virtual ~PermSeams() = default;
    // Null: no template page.
    virtual PermTemplatePage* makeTemplatePage(QWidget* /*parent*/) { return nullptr; }
    // The administration dialogs' drag list of clients.
    virtual std::unique_ptr<PermClientsList> makeClientsList(QWidget* parent);
    // The group list of a tab, the administration dialogs' drag list: it
    // emits addDroppedClients(uint64,QStringList) for a drop on a group.
    virtual QListView* makeGroupsList(QWidget* parent);
    // Tells the group list which clients the current group shows, so that
    // drops of clients already listed are refused.
    virtual void setGroupsClientsList(QListView* groups, PermClientsList* clients);
    // The connection's privilege key window preset to a group.
    virtual void showPrivilegeKeyForGroup(QObject* serverView, QWidget* parent, bool serverGroup, uint64 groupID);
    // The connection's invitation window.
    virtual void showInvitation(QObject* serverView);
    // A question of the tabs (a don't-ask-again key as AreYouSureDialog
    // keeps it); 1 yes. The default asks the user, the text plain.
    virtual int ask(const QString& title, const QString& text, const QString& key, QWidget* parent,
                    bool rememberAnswer);
    // The overwrite warning of the copy dialog; true for Yes.
    virtual bool confirmOverwrite(QWidget* parent, const QString& text);

    static PermSeams& current();
    // Null puts the stand-ins back.
    static void install(std::shared_ptr<PermSeams> seams);
};
