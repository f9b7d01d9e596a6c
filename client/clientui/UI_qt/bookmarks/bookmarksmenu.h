#pragma once
// The Bookmarks menu and its folder submenus: a middle click or a Ctrl
// click connects in a new tab, the right button opens a small context menu.
// Submenus report on the root menu, so only the root is connected.

#include <QMenu>
#include <QPointer>

class BookmarksMenu : public QMenu {
    Q_OBJECT

public:
    explicit BookmarksMenu(const QString& title, QWidget* parent = nullptr);

    // The outermost BookmarksMenu among this menu and its parent widgets.
    BookmarksMenu* rootMenu();

    // Fills `menu` with the context entries for `action`; false (and
    // nothing added) when the action is no bookmark entry. Tests read the
    // entries without running the menu.
    bool buildContextMenu(QMenu* menu, QAction* action);

signals:
    void triggeredMiddle(QAction* action);
    void editBookmark(QAction* action);

public slots:
    void onContextConnect();
    void onContextConnectInNewTab();
    void onContextEditBookmark();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Runs the context menu at the cursor and waits until it closes.
    void openContextMenu(QAction* action);
    QAction* takeContextAction();
    // Closes this menu and every menu above it; returns the root.
    BookmarksMenu* closeUpToRoot();

    QPointer<QAction> m_pContextAction;
};
