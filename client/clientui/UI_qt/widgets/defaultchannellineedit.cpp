#include "widgets/defaultchannellineedit.h"

#include "foundation/mimeclientitem.h"
#include "foundation/seams.h"
#include "widgets/widgetseams.h"

#include <QAbstractItemView>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

namespace {
const char* const kChannelTreeClass = "TreeView";
}

DefaultChannelLineEdit::DefaultChannelLineEdit(QWidget* parent) : QLineEdit(parent) { setAcceptDrops(true); }

const TreeItem* DefaultChannelLineEdit::droppedChannel(const QDropEvent* event) const {
    if (!event)
        return nullptr;
    return droppedChannel(event->mimeData(), event->source());
}

const TreeItem* DefaultChannelLineEdit::droppedChannel(const QMimeData* data, QObject* source) {
    if (!data || !data->hasFormat(QString::fromLatin1(clientmime::kTreeItem)))
        return nullptr;
    // Only the channel tree's indexes carry channel tree items: the index of
    // any other tree view (or data from another program, which has no
    // source here) read as one would be a stray pointer.
    if (!source || !source->inherits(kChannelTreeClass))
        return nullptr;
    auto* tree = qobject_cast<QAbstractItemView*>(source);
    if (!tree)
        return nullptr;
    const QModelIndex index = tree->currentIndex();
    if (!index.isValid())
        return nullptr;
    const ChannelTreeSeam& channels = foundationseams::channelTree();
    const TreeItem* item = channels.itemFromIndexPointer(index.internalPointer());
    if (!item || channels.itemType(item) != ChannelTreeSeam::ChannelItem)
        return nullptr;
    return item;
}

void DefaultChannelLineEdit::dragEnterEvent(QDragEnterEvent* event) {
    if (!droppedChannel(event))
        return;
    window()->raise();
    event->acceptProposedAction();
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void DefaultChannelLineEdit::dragMoveEvent(QDragMoveEvent* event) {
    // Decided on entry.
    event->accept();
}

void DefaultChannelLineEdit::dropEvent(QDropEvent* event) { dropChannel(droppedChannel(event)); }

void DefaultChannelLineEdit::dropChannel(const TreeItem* item) {
    if (!item || !widgetseams::shell().mainWindow())
        return;
    const ChannelTreeSeam& channels = foundationseams::channelTree();
    const QString path = channels.currentViewChannelPath(channels.itemId(item));
    // No current server view (or the channel left it): nothing to report.
    if (path.isEmpty())
        return;
    emit channelPathDropped(path);
}
