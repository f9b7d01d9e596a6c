#pragma once
// The tree of the contacts window: clients dropped from the channel tree or
// another client list become friends, a contact can be dragged out as a
// client record, and Delete removes the current contact (Shift+Delete
// without asking).

#include <QTreeView>

class FriendFoeTreeItem;

class FriendFoeTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit FriendFoeTreeView(QWidget* parent = nullptr);
    // Widens the column to its contents; a wider column stays as it is.
    void fitColumnToContents(int column);
    // The record a dragged contact carries ("vmx/contactitem").
    static QByteArray contactRecord(const QString& nickname, const QString& uid);

public slots:
    void onRemoveItem(bool skipConfirmation);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    FriendFoeTreeItem* currentNode() const;
};
