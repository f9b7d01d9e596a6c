#pragma once
// The "Contacts" window: every contact with its last-seen entries, and an
// editor for the selected one. It keeps no data of its own: edits go into
// the contact, and changes from anywhere reach the tree through the list's
// and the contacts' signals. One window at a time (the main window keeps
// it).

#include <QStyledItemDelegate>

#include "friendfoelist.h"
#include "ui_friendfoemanager.h"
#include "widgets/improvedwidget.h"

class AbstractTreeModel;
class FriendFoeTreeItem;
class QMenu;

// Bold contact names, dark green for friends and red for blocked ones; the
// in-place name editor holds 1 to 30 characters; tool tips with the
// last-seen detail.
class FriendFoeTreeItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A contact's name is painted bold, so it is measured bold: the column
    // sized to its contents would otherwise cut the longer names.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The rich tool tip of a row; empty for an index without node.
    static QString toolTipText(const QModelIndex& index);

public slots:
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

class FriendFoeManager : public ImprovedWidget, public Ui::FriendFoeManager {
    Q_OBJECT
public:
    explicit FriendFoeManager(QWidget* parent = nullptr);
    ~FriendFoeManager() override;

    void selectFriendFoe(const QString& uid);
    void adjustToolBoxSize();
    QModelIndex indexOfFriendFoe(FriendFoeListItem* contact) const;
    // The first row whose contact sorts after `contact`, or the row count.
    // `ownRow` is the contact's own row while it is in the tree (-1 when it
    // is not): that row is passed over, as it may be out of place.
    int sortedRow(FriendFoeListItem* contact, int ownRow = -1) const;
    QModelIndex addFriendFoeRow(FriendFoeListItem* contact, bool connectSignals);
    void applyStatus(FriendFoeTreeItem* node, int status, bool force);
    AbstractTreeModel* model() const { return m_model; }
    QMenu* contextMenu() const { return m_menu; }

signals:
    void moveNode(FriendFoeListItem* contact);

private slots:
    void onFriendFoeAdded(FriendFoeListItem* contact);
    void onFriendFoeRemoved(FriendFoeListItem* contact);
    void onNickNameChanged(FriendFoeListItem* contact);
    void onLastSeenChanged(FriendFoeListItem* contact);
    void onLastSeenItemAdded(FriendFoeListItem* contact, FriendFoeListSeenItem* item);
    void onLastSeenItemChanged(FriendFoeListItem* contact, FriendFoeListSeenItem* item);
    void onLastSeenItemRemoved(FriendFoeListItem* contact, FriendFoeListSeenItem* item);
    void onPropertyChanged(FriendFoeListItem::Property property, FriendFoeListItem* contact);
    void onMoveNode(FriendFoeListItem* contact);
    void onCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    void on_defaultsButton_clicked();
    void on_nicknameLineEdit_editingFinished();
    void on_autoMuteCheckBox_clicked();
    void on_ignorePublicMessagesCheckBox_clicked();
    void on_ignorePrivateMessagesCheckBox_clicked();
    void on_ignorePokesCheckBox_clicked();
    void on_ignoreAvatarCheckBox_clicked();
    void on_ignoreAwayMessageCheckBox_clicked();
    void on_friendRadioButton_clicked();
    void on_foeRadioButton_clicked();
    void on_neutralRadioButton_clicked();
    void on_bothRadioButton_clicked();
    void on_onlyCustomRadioButton_clicked();
    void on_onlyConnectedRadioButton_clicked();
    void on_allowWhisperRadioButton_clicked();
    void on_denyWhisperRadioButton_clicked();
    void on_phoneticNicknameLineEdit_editingFinished();
    void on_treeView_expanded(const QModelIndex& index);
    void onDataChanged(const QModelIndex& first, const QModelIndex& last);
    void onContextMenuRequested(const QPoint& pos);
    void onContextRemove();
    void onContextApplyDefault();
    void onContextCopyUIDsToClipboard();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;

private:
    FriendFoeTreeItem* currentNode() const;
    FriendFoeTreeItem* nodeOf(const QModelIndex& index) const;
    void setCurrentProperty(FriendFoeListItem::Property property, const QVariant& value);
    void fillEditor(FriendFoeListItem* contact);
    void fillFlags(FriendFoeListItem* contact);
    void changeStatus(int status);

    bool m_updating = false;
    AbstractTreeModel* m_model = nullptr;
    QMenu* m_menu = nullptr;
};
