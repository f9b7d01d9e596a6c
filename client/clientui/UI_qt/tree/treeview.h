#pragma once
// The view of one connection's channel tree: turns mouse and keyboard input
// on rows into requests for the server view, tracks the pointer over the
// clickable status icons, keeps the column wide enough, re-applies expanded
// states, handles drag and drop and searches rows.

#include <QBasicTimer>
#include <QTextDocument>
#include <QTreeView>

#include <vmxclient/vmxclient_types.h>

class ServerViewSeam;
class TreeDelegate;
class TreeItem;
class TreeModel;

class TreeView : public QTreeView {
    Q_OBJECT
public:
    // Search flags of one search step.
    enum SearchFlag {
        SearchForward = 0x1,
        SearchBackward = 0x2,
        SearchWrap = 0x4,
        SearchServer = 0x10,
        SearchChannels = 0x20,
        SearchClients = 0x40,
        SearchForce = 0x100,
        SearchPrefix = 0x200,
    };

    TreeView(TreeModel* model, ServerViewSeam* serverView, QWidget* parent = nullptr);
    ~TreeView() override;

    QModelIndex topVisibleIndex() const;
    const QString& getServerUID() const;
    TreeDelegate* treeDelegate() const { return m_delegate; }
    TreeModel* treeModel() const { return m_model; }
    bool isEditing() const { return m_editing; }

    bool searchItem(const QString& text, int flags);
    void collectMatches(QList<QModelIndex*>& out, const QString& text, const QModelIndex& start, int flags) const;
    void keyboardSearch(const QString& search) override;

    // Written by the main window while its search bar is attached here.
    bool m_searchBarActive = false;

signals:
    void moveClient(anyID client, uint64 channel);
    void moveChannel(uint64 channel, uint64 newParent, uint64 order);
    void clientSelect(anyID client);
    void channelSelect(uint64 channel);
    void serverSelect();
    void setChannelOrder(uint64 channel, uint64 order);
    void serverMiddleClicked();
    void clientDoubleClicked(TreeItem* item);
    void clientMiddleClicked(TreeItem* item);
    void channelDoubleClicked(TreeItem* item);
    void channelMiddleClicked(TreeItem* item);
    void channelShiftMiddleClicked(TreeItem* item);
    void channelDelete(TreeItem* item, bool shift);
    void clientKickFromChannel(TreeItem* item, bool ctrl);
    void clientKickFromServer(TreeItem* item, bool ctrl);
    void editing(uint64 id);
    void switchChannelRequest();

public slots:
    void onExpandCollapseAllChannels(QList<QModelIndex>* indexes);
    void onSearchItemByName(const QString& text, QTextDocument::FindFlags flags, bool repeat, bool allTabs, bool& found);
    void onExpandedCollapsed(const QModelIndex& index);
    void onEditing(uint64 id);
    void onEditingEnd();
    void onMaxColumnWidth(int width);
    // A model reset drops an open editor without closing it, and deletes
    // the dragged item; the edit ends and the drag item is dropped here
    // then (see treeview.cpp).
    void reset() override;
    void onStatusChanged(uint64 handlerId, int status);
    void onTreeColumnWidthReset();
    void onSliderChange(int value);
    void onTreeItemDeleted(TreeItem* item);
    void onDroppedClientIDs(uint64 channel, const QList<anyID>& clients);

protected slots:
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    TreeItem* itemAt(const QModelIndex& index) const;
    void clearHover();
    QModelIndex searchTop(const QModelIndex& index) const;
    void autoScrollCheck(int y);
    QString rowSearchText(const QModelIndex& index) const;
    bool matches(const QModelIndex& index, const QString& text, int flags) const;

    ServerViewSeam* m_serverView;
    TreeModel* m_model;
    TreeDelegate* m_delegate = nullptr;
    TreeItem* m_dragItem = nullptr;
    QBasicTimer m_autoScrollTimer;
    int m_autoScrollDirection = 0;
    bool m_editing = false;
    bool m_applyingExpandStates = false;
    bool m_dropWarningLogged = false;
    quint16 m_hoverMark = 0;
    uint64 m_hoverClientID = 0;
    QPoint m_hoverPos;
};
