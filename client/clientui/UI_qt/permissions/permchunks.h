/*
 * Each widget here keeps the ID of one selection in a plain field, gives it out by value or by
 * pointer, and has a signal that carries the new ID. The group list holds its rows in an item
 * model, with the raw values of a group under custom roles beside the shown text. Groups can be
 * handed over one at a time or as a whole map, channels as a tree of items, and a client as a
 * database ID with its text. The view and the manager are passed in after construction, so a
 * widget exists before it has a connection to work on.
 */
#pragma once
// The building blocks of the permission tabs: the group list of the group
// tabs (PermChunkGroups), the channel picker of the channel tabs
// (PermChunkChannels) and the client picker of the client tabs
// (PermChunkClient). None sends a change to the server: each reports to
// its tab by signals.

#include <QMap>
#include <QPointer>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>

#include <vmxclient/vmxclient_types.h>

#include "permissionsmanager.h"

class QListView;
class QMenu;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QLineEdit;
class QLabel;
class ServerView;
class TreeItem;
struct ECBData;
struct PermGroupCopyDialogResult;

// The model of a group list: client drags may be dropped onto its rows.
class PermGroupsListModel : public QStandardItemModel {
    Q_OBJECT
public:
    using QStandardItemModel::QStandardItemModel;
    // The base canDropMimeData() and Qt's item views compare the formats of a drag with this list,
    // so a format that is missing here is refused before any drop code runs.
    QStringList mimeTypes() const override;
};

// Edits a group's name as stored, not as shown with its ID.
class PermChunkGroupsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // QStandardItem keeps the edit role and the display role as one value, so the inherited
    // version would put the display text into the editor. Only this half is overridden: writing
    // the edited text back is still the inherited setModelData().
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
};

class PermChunkGroups : public QWidget {
    Q_OBJECT
public:
    // The values count up from Qt::UserRole (256), so RoleName is 257 and RoleDefault is 264.
    // Inserting a role in the middle shifts all that follow it.
    enum Role {
        RoleID = Qt::UserRole,
        RoleName,
        RoleType,
        RoleSortKey,
        RoleIconID,
        RoleModifyPower,
        RoleMemberAddPower,
        RoleMemberRemovePower,
        RoleDefault,
    };
    // The codes start at 1, so the 0 that toInt() gives for an unset QVariant matches no action.
    enum ActionCode { ActionAdd = 1, ActionCopy = 2, ActionRemove = 3, ActionRename = 4, ActionPrivilegeKey = 5,
                      ActionClients = 6 };
    // Builds from which servers gate the actions.
    static constexpr quint64 kCreatePermissionBuild = 12655;
    static constexpr quint64 kDeletePermissionBuild = 14082;
    static constexpr quint64 kGroupPowersListedBuild = 1336625871;
    // PermGroupCopyDialog limits its name field with a constant of its own that has the same
    // value, so a change here must be made there too.
    static constexpr int kMaxGroupName = 30;

    explicit PermChunkGroups(QWidget* parent = nullptr);
    ~PermChunkGroups() override;

    void init(bool serverGroups, ServerView* view, PermissionsManager* manager);
    void clear();
    void addGroup(uint64 groupID, const QString& name, int type, uint64 defaultGroupID, int saveDB, int sortID,
                  uint iconID, int neededModifyPower, int neededMemberAddPower, int neededMemberRemovePower);
    void finishGroupList();
    void setGroups(const QMap<uint64, PermissionGroupInfo>& groups, uint64 defaultGroupID);

    uint64 getSelectedGroupID() const;
    QString getCurrentGroupName() const;
    int getCurrentGroupType() const;
    void restoreGroupText(uint64 groupID);
    void selectFirstGroup();
    void clearLastAddedName() { m_lastAddedName.clear(); }
    void updateActions();

    // Points at the field itself: a holder sees later selections without a signal, but must not
    // use the pointer after this widget is gone. Writing through it changes the ID without
    // emitting groupChanged().
    uint64* currentGroupIDPointer() { return &m_currentGroupID; }
    uint64 currentGroupID() const { return m_currentGroupID; }
    void setForceGroupChanged() { m_forceGroupChanged = true; }
    QListView* groupsListView() const { return m_listView; }
    PermGroupsListModel* model() const { return m_model; }
    QMenu* contextMenu() const { return m_contextMenu; }
    QToolButton* addGroupButton() const { return m_addButton; }
    QToolButton* renameGroupButton() const { return m_renameButton; }
    QToolButton* copyGroupButton() const { return m_copyButton; }
    QToolButton* removeGroupButton() const { return m_removeButton; }
    QToolButton* displayClientsButton() const { return m_clientsButton; }
    QString lastAddedName() const { return m_lastAddedName; }
    // The actions the menu shows at a point of the list (as the menu would
    // pop up there), for the context menu and its tests.
    void prepareContextMenu(const QPoint& pos);

    // What the block reads of its connection; tests put their own values.
    std::function<int()> connectStatus;
    // Calling an empty std::function throws std::bad_function_call, so whoever replaces this must
    // assign something callable.
    std::function<qint64()> serverBuild;

signals:
    void groupChanged(uint64 groupID);
    void groupAdded(const QString& name, int type, int templateIndex = -1);
    void groupRemoved(uint64 groupID, const QString& name, bool isTemplate);
    void groupRenamed(uint64 groupID, const QString& name);
    void groupCopied(const QString& name, uint64 targetGroupID, int type, uint64 sourceGroupID);
    void requestAddClients(uint64 groupID, const QStringList& uids);

public slots:
    void onDefaultGroupChanged(uint64 defaultGroupID);
    void onContextMenuRequested(const QPoint& pos);
    // The name has the form QMetaObject::connectSlotsByName() looks for. Where that is called for
    // this widget, a child with the object name addGroupButton is connected by it, and an explicit
    // connect beside it would run the slot twice per click.
    void on_addGroupButton_clicked();
    void on_removeGroupButton_clicked();
    void on_renameGroupButton_clicked();
    void on_copyGroupButton_clicked();
    // An invalid index stands for no row, for example as the previous one when the first selection
    // is made.
    void onGroupChanged(const QModelIndex& current, const QModelIndex& previous);
    // QStandardItemModel emits itemChanged() for changes made by code as well as by the user, so a
    // call alone does not prove that a name was edited.
    void onItemChanged(QStandardItem* item);
    void onAddPrivilegeKey();
    void onGroupAddDialogAccepted(const QString& name, int type, int templateIndex);
    // The result lies on the stack of the copy dialog's onAccepted() and is gone when the emission
    // ends, so it must be read here and its address not kept. The dialog connects to this slot by
    // a signature in a string: a rename still compiles and fails only at run time.
    void onPermGroupCopyDialogAccepted(PermGroupCopyDialogResult* result);
    void onDisplayClientsInChannelGroup();
    void onIconAvailable(const QString& serverUID, quint32 iconID, uint64 itemID, int tag, const QString& path);

private:
    QString displayText(const QString& name, uint64 groupID) const;
    QString getSelectedGroupName() const;
    QStandardItem* findCurrentGroupItem() const;
    QStandardItem* findGroupItem(uint64 groupID) const;
    int getCurrentGroupNeededModifyPower() const;
    int neededPermission(const char* name) const;
    // Two different negative tags keep the kinds apart: server group 7 and channel group 7 have
    // the same item ID, but the pairs (7, -1) and (7, -2) differ.
    int iconTag() const { return m_serverGroups ? -1 : -2; }
    uint64 defaultGroupID() const;

    bool m_serverGroups = true;
    uint64 m_currentGroupID = 0;
    bool m_updating = false;
    bool m_forceGroupChanged = false;
    // QPointer does not own its object and turns null when that object is destroyed, so it has to
    // be tested before each use.
    QPointer<ServerView> m_serverView;
    QPointer<PermissionsManager> m_permissionsManager;
    QString m_lastAddedName;
    PermGroupsListModel* m_model = nullptr;
    QMenu* m_contextMenu = nullptr;
    QListView* m_listView = nullptr;
    QToolButton* m_addButton = nullptr;
    QToolButton* m_renameButton = nullptr;
    QToolButton* m_copyButton = nullptr;
    QToolButton* m_removeButton = nullptr;
    QToolButton* m_clientsButton = nullptr;
    uint64 m_scHandlerID = 0;
};

class PermChunkChannels : public QWidget {
    Q_OBJECT
public:
    explicit PermChunkChannels(QWidget* parent = nullptr);

    void clear();
    void setChannels(TreeItem* serverItem);
    void fillChannels(TreeItem* node, QTreeWidgetItem* parent);
    void setCurrentChannel(uint64 channelID);

    uint64* currentChannelIDPointer() { return &m_currentChannelID; }
    uint64 currentChannelID() const { return m_currentChannelID; }
    QTreeWidget* channelsTreeWidget() const { return m_tree; }

signals:
    void channelChanged(uint64 channelID);

public slots:
    // Either item can be null, as previous is on the first selection.
    void onChannelChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);

private:
    uint64 m_currentChannelID = 0;
    QTreeWidget* m_tree = nullptr;
};

class PermChunkClient : public QWidget {
    Q_OBJECT
public:
    explicit PermChunkClient(QWidget* parent = nullptr);

    void setServerView(ServerView* view);
    void setClient(uint64 databaseID, const QString& text);
    uint64* clientDatabaseIDPointer() { return &m_clientDatabaseID; }
    uint64 clientDatabaseID() const { return m_clientDatabaseID; }
    QLineEdit* clientLineEdit() const { return m_clientLineEdit; }
    QLineEdit* clientNameLineEdit() const { return m_clientNameLineEdit; }
    QLineEdit* clientUniqueIdLineEdit() const { return m_clientUniqueIdLineEdit; }

    // The visible client with that database ID, 0 when none.
    static anyID findClientByDatabaseID(uint64 scHandlerID, uint64 databaseID);

signals:
    void clientChanged(uint64 clientDatabaseID);

public slots:
    void onClientChanged();
    // This slot and the next take the same parameters, so connecting a lookup to the wrong one
    // would compile without a word.
    void onClientNamefromDBID(const QString& uid, uint64 clientDatabaseID, const QString& nickname);
    void onClientNamefromUID(const QString& uid, uint64 clientDatabaseID, const QString& nickname);

protected:
    // Qt sends the move and drop events only after the enter event was accepted, and none of the
    // three arrives unless the widget accepts drops.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // `asked` is the input the lookup was sent for.
    void onClientLookupError(const ECBData& data, const QString& asked);
    // Hides QWidget::show() for this class, and is private: to make the widget visible through a
    // PermChunkClient pointer, use setVisible(true) or QWidget::show().
    void show(uint64 databaseID, const QString& nickname, const QString& uid);

    QPointer<ServerView> m_serverView;
    uint64 m_clientDatabaseID = 0;
    QLineEdit* m_clientLineEdit = nullptr;
    QLineEdit* m_clientNameLineEdit = nullptr;
    QLineEdit* m_clientUniqueIdLineEdit = nullptr;
};
