/*
 * Decides whether a drag may be dropped on the list and passes an accepted drop on as a signal,
 * without reading the dropped data itself. Enter, move and drop events ask the same acceptsDrag()
 * test again, so the feedback during the drag and the final drop follow one rule.
 */
#include "widgets/improvedwhisperlistview.h"

#include "foundation/mimeclientitem.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

namespace {
const char* const kChannelTreeClass = "TreeView";
const char* const kTreeItemFormat = "vmx/treeitem";
const char* const kQuickAccessTree = "treeViewQuickAccess";
}  // namespace

ImprovedWhisperListView::ImprovedWhisperListView(QWidget* parent) : ImprovedListView(parent) {}

bool ImprovedWhisperListView::acceptsDrag(const QDropEvent* event) const {
    if (!event)
        return false;
    return acceptsDrag(event->mimeData(), event->source());
}

bool ImprovedWhisperListView::acceptsDrag(const QMimeData* data, QObject* source) {
    if (!data)
        return false;
    // inherits() compares class names, so the tree's header is not needed here. A drag from that
    // tree is decided in this branch alone.
    if (source && source->inherits(kChannelTreeClass)) {
        auto* tree = qobject_cast<QAbstractItemView*>(source);
        return data->hasFormat(QString::fromLatin1(kTreeItemFormat)) && tree && tree->currentIndex().isValid();
    }
    if (!isClientMimeData(data))
        return true;
    return source && source->objectName() == QLatin1String(kQuickAccessTree);
}

void ImprovedWhisperListView::dragEnterEvent(QDragEnterEvent* event) {
    if (!event)
        return;
    if (acceptsDrag(event)) {
        window()->raise();
        // accept() keeps the action set here; acceptProposedAction() would put the source's
        // proposal back, which may be a move.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void ImprovedWhisperListView::dragMoveEvent(QDragMoveEvent* event) {
    if (!event)
        return;
    if (acceptsDrag(event))
        event->accept();
    else
        event->ignore();
}

void ImprovedWhisperListView::dropEvent(QDropEvent* event) {
    if (!event)
        return;
    if (acceptsDrag(event))
        emit signalDropEvent(event);
    else
        event->ignore();
}
