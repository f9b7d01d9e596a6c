#include "friendfoetreeview.h"

#include <QPointer>
#include <QDrag>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>

#include "foundation/abstracttreemodel.h"
#include "foundation/bbcodetext.h"
#include "foundation/mimeclientitem.h"
#include "foundation/seams.h"
#include "friendfoelist.h"
#include "friendfoetreeitem.h"

FriendFoeTreeView::FriendFoeTreeView(QWidget* parent) : QTreeView(parent) {}

void FriendFoeTreeView::fitColumnToContents(int column) {
    const int wanted = sizeHintForColumn(column);
    if (columnWidth(column) < wanted) setColumnWidth(column, wanted);
}

QByteArray FriendFoeTreeView::contactRecord(const QString& nickname, const QString& uid) {
    ClientMimeItem item;
    item.id = 0;
    item.name = nickname;
    item.uniqueIdentifier = uid;
    return ClientMimeItem::encode({item});
}

FriendFoeTreeItem* FriendFoeTreeView::currentNode() const {
    const QModelIndex index = currentIndex();
    auto* m = qobject_cast<AbstractTreeModel*>(model());
    if (!index.isValid() || !m) return nullptr;
    auto* node = dynamic_cast<FriendFoeTreeItem*>(m->getItem(index));
    return node && node->contact() ? node : nullptr;
}

void FriendFoeTreeView::onRemoveItem(bool skipConfirmation) {
    FriendFoeTreeItem* node = currentNode();
    if (!node) return;
    // The question is window-modal: meanwhile the contact may be removed
    // elsewhere (from a server's tree), or this view may go with its window.
    QPointer<FriendFoeListItem> contact = node->contact();
    QPointer<FriendFoeTreeView> self(this);
    if (contact.isNull()) return;
    if (!skipConfirmation) {
        PromptSeam::Message m;
        m.title = tr("Confirmation");
        // The custom name is the user's own text, but it is shown as rich
        // text: escaped so it cannot carry markup.
        m.text = tr("Do you really want to delete contact %1?")
                     .arg(QStringLiteral("<strong>") + escapeHtml(contact->nickname()) + QStringLiteral("</strong>")) +
                 QStringLiteral("<p><em>") + tr("Press \"[SHIFT + DEL]\" to delete without confirmation.") +
                 QStringLiteral("</em></p>");
        m.icon = PromptSeam::Question;
        const int answer = foundationseams::prompts().askButtons(this, m, PromptSeam::Ok | PromptSeam::Cancel,
                                                                  PromptSeam::Ok, true);
        if (self.isNull() || contact.isNull() || answer != PromptSeam::Ok) return;
    }
    FriendFoeList::instance()->removeFriendFoe(contact);
}

void FriendFoeTreeView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        // The question runs its own loop: a quit or a close of the window
        // meanwhile deletes this view, and handing the key on to the base
        // class then worked on a freed view.
        const QPointer<FriendFoeTreeView> self(this);
        onRemoveItem(event->modifiers() == Qt::ShiftModifier);
        if (self.isNull()) return;
    }
    QTreeView::keyPressEvent(event);
}

void FriendFoeTreeView::dragEnterEvent(QDragEnterEvent* event) {
    setDropIndicatorShown(false);
    if (isClientMimeData(event->mimeData())) event->acceptProposedAction();
    else QTreeView::dragEnterEvent(event);
}

void FriendFoeTreeView::dragMoveEvent(QDragMoveEvent* event) {
    if (!isClientMimeData(event->mimeData())) {
        QTreeView::dragMoveEvent(event);
        return;
    }
    window()->raise();
    setDropIndicatorShown(true);
    event->accept();
}

void FriendFoeTreeView::dropEvent(QDropEvent* event) {
    const QList<ClientMimeItem> clients = decodeClientMimeData(event->mimeData());
    if (clients.isEmpty()) {
        QTreeView::dropEvent(event);
        return;
    }
    FriendFoeListData* list = FriendFoeList::instance();
    for (const ClientMimeItem& c : clients) list->addFriendFoe(c.name, c.uniqueIdentifier, FriendFoeListItem::Friend);
    setDropIndicatorShown(false);
    event->setDropAction(event->proposedAction());
    event->accept();
}

void FriendFoeTreeView::startDrag(Qt::DropActions supportedActions) {
    FriendFoeTreeItem* node = currentNode();
    // A record stored without an identifier loads as a contact without one;
    // its first identifier does not exist, and reading it would read past
    // the end of an empty list. Such a contact is not dragged.
    if (!node || node->contact()->ids().isEmpty()) return;
    auto* data = new QMimeData;
    data->setData(QLatin1String(clientmime::kContactItem),
                  contactRecord(node->contact()->nickname(), node->contact()->ids().first()));
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(supportedActions);
}
