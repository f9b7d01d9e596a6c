/*
 * Pairs a combo box delegate for the group column with the window that owns the tree, its model
 * and the server requests. The delegate knows no server: it signals a choice and writes it to the
 * cell, and the window sends the request and settles the cell when the answer comes. The data
 * roles on the group cell are what the two share. setGroups() has to run before an editor can
 * offer any group.
 */
#pragma once
// "Channel Groups of Client": for one client (by database ID, chosen in the
// permission editor's client picker) every channel of the server with the
// channel group the client has there; one cell's group can be changed, or
// every channel set back to the default channel group. One window per
// connection.

#include <QHash>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>

#include <vmxclient/vmxclient_types.h>

#include "widgets/improvedwidget.h"

class QPushButton;
class QSplitter;
class QStandardItem;
class QStandardItemModel;
class QTreeView;
class ServerView;
class TreeItem;
struct ECBData;

// The delegate's record of a group, stored under the group's ID; sortID feeds the order of the
// choices.
struct ChannelGroupEntry {
    QString name;
    int sortID = 0;
};

class ChannelGroupsOfClientDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    void setGroups(const QHash<uint64, ChannelGroupEntry>& groups) { m_groups = groups; }
    // An unknown ID gives an entry with an empty name and sortID 0.
    ChannelGroupEntry group(uint64 id) const { return m_groups.value(id); }

signals:
    void changeChannelGroup(uint64 channelID, uint64 channelGroupID);

public slots:
    void onCurrentIndexChanged(int index);

private:
    // State of the open editor, mutable because Qt declares createEditor() and setEditorData()
    // const.
    mutable uint64 m_channelID = 0;
    // The cell's group when the editor opens, afterwards the one picked.
    mutable uint64 m_groupID = 0;
    mutable bool m_popupPending = false;
    QHash<uint64, ChannelGroupEntry> m_groups;
};

// Destroys itself on close, so a pointer from instance() should not be kept for later.
class ChannelGroupsOfClientDialog : public ImprovedWidget {
    Q_OBJECT
public:
    // These roles are set on the cell in column 1, not on the name cell.
    static constexpr int ChannelIDRole = Qt::UserRole + 1;
    // The group last reported or confirmed by the server, or the default.
    static constexpr int GroupRole = Qt::UserRole + 2;
    // Picked but not yet answered; invalid when nothing is pending.
    static constexpr int RequestedRole = Qt::UserRole + 3;

    // The view must not be null: it is asked for its handler ID at once.
    ChannelGroupsOfClientDialog(ServerView* view, uint64 clientDBID);
    ~ChannelGroupsOfClientDialog() override;

    static void showChannelGroupsOfClient(ServerView* view, uint64 clientDBID, const QString& clientText);
    static ChannelGroupsOfClientDialog* instance(uint64 scHandlerID) { return m_dialogs.value(scHandlerID); }

    QStandardItemModel* model() const { return m_model; }
    QTreeView* treeView() const { return m_treeView; }
    QPushButton* removeAllButton() const { return m_removeAllButton; }
    ChannelGroupsOfClientDelegate* delegate() const { return m_delegate; }
    QStandardItem* groupCell(uint64 channelID) const { return m_channelItems.value(channelID); }
    uint64 clientDatabaseID() const { return m_clientDBID; }

public slots:
    void onChannelGroupClientList(uint64 channelID, uint64 clientDatabaseID, uint64 channelGroupID);
    void onClientChanged(uint64 clientDatabaseID);
    void onReload();
    void onRemoveAllGroups();
    void onChangeChannelGroup(uint64 channelID, uint64 channelGroupID);

private:
    void reload();
    void addChannelRows(const TreeItem* parentItem, QStandardItem* parentRow, const QString& defaultName,
                        uint64 defaultID);
    void onChangeChannelGroupAnswer(const ECBData& data, uint64 channelID);

    // Turns null when the view is destroyed, hence the checks before use.
    QPointer<ServerView> m_serverView;
    uint64 m_scHandlerID = 0;
    // 0 means that no client is chosen.
    uint64 m_clientDBID = 0;
    QTreeView* m_treeView = nullptr;
    QStandardItemModel* m_model = nullptr;
    std::function<void(uint64, const QString&)> m_setClient;
    QWidget* m_clientChunk = nullptr;
    QSplitter* m_splitter = nullptr;
    QPushButton* m_removeAllButton = nullptr;
    // Channel ID to group cell; the cells belong to m_model.
    QHash<uint64, QStandardItem*> m_channelItems;
    ChannelGroupsOfClientDelegate* m_delegate = nullptr;

    static QHash<uint64, ChannelGroupsOfClientDialog*> m_dialogs;
};
