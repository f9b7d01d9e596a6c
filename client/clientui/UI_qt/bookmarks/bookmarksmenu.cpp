/*
 * Turns mouse releases on a bookmarks menu into signals on the outermost menu of the chain. Plain
 * clicks go on to QMenu, a middle or Ctrl+left click emits at once, and a right click remembers
 * the action and runs a nested menu whose slots take it back. The middle click and the context
 * slots close the whole chain before they emit.
 */
#include "bookmarksmenu.h"

#include <QCursor>
#include <QMouseEvent>

#include "bookmarksrecord.h"

namespace {

bool carriesBookmark(const QAction* action) {
    // A null pointer stored as Bookmark* still converts, so the value itself is tested too.
    return action && action->data().canConvert<Bookmark*>() && action->data().value<Bookmark*>() != nullptr;
}

}  // namespace

BookmarksMenu::BookmarksMenu(const QString& title, QWidget* parent) : QMenu(title, parent) {}

BookmarksMenu* BookmarksMenu::rootMenu() {
    BookmarksMenu* root = this;
    while (auto* up = qobject_cast<BookmarksMenu*>(root->parentWidget())) root = up;
    return root;
}

void BookmarksMenu::mouseReleaseEvent(QMouseEvent* event) {
    QAction* action = actionAt(event->position().toPoint());
    if (!action) {
        QMenu::mouseReleaseEvent(event);
        return;
    }
    const bool ctrlLeft = event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier);
    if (event->button() == Qt::MiddleButton || ctrlLeft) {
        event->accept();
        BookmarksMenu* root = closeUpToRoot();
        // carriesBookmark is not asked on this path, so receivers can get an action without a
        // bookmark.
        emit root->triggeredMiddle(action);
        return;
    }
    if (event->button() == Qt::RightButton) {
        event->accept();
        openContextMenu(action);
        return;
    }
    QMenu::mouseReleaseEvent(event);
}

bool BookmarksMenu::buildContextMenu(QMenu* menu, QAction* action) {
    if (!carriesBookmark(action)) return false;
    // Held weakly: if the action is deleted while the context menu is open, the slots find null
    // and do nothing.
    m_pContextAction = action;
    menu->addAction(tr("&Connect"), this, &BookmarksMenu::onContextConnect);
    menu->addAction(tr("Connect in new &tab"), this, &BookmarksMenu::onContextConnectInNewTab);
    menu->addAction(tr("&Edit Bookmark"), this, &BookmarksMenu::onContextEditBookmark);
    return true;
}

void BookmarksMenu::openContextMenu(QAction* action) {
    QMenu context;
    if (!buildContextMenu(&context, action)) return;
    context.exec(QCursor::pos());
}

BookmarksMenu* BookmarksMenu::closeUpToRoot() {
    BookmarksMenu* menu = this;
    for (;;) {
        menu->close();
        auto* up = qobject_cast<BookmarksMenu*>(menu->parentWidget());
        if (!up) return menu;
        menu = up;
    }
}

QAction* BookmarksMenu::takeContextAction() {
    QAction* action = m_pContextAction.data();
    // Cleared on taking, so a second slot call without a new right click does nothing.
    m_pContextAction = nullptr;
    return action;
}

void BookmarksMenu::onContextConnect() {
    QAction* action = takeContextAction();
    if (!action) return;
    BookmarksMenu* root = closeUpToRoot();
    // Emits the menu's signal directly; the action's own triggered() does not fire.
    emit root->triggered(action);
}

void BookmarksMenu::onContextConnectInNewTab() {
    QAction* action = takeContextAction();
    if (!action) return;
    BookmarksMenu* root = closeUpToRoot();
    emit root->triggeredMiddle(action);
}

void BookmarksMenu::onContextEditBookmark() {
    QAction* action = takeContextAction();
    if (!action) return;
    BookmarksMenu* root = closeUpToRoot();
    emit root->editBookmark(action);
}
