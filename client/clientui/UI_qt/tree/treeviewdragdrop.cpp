// Drag and drop on the channel tree: clients onto channels, channels onto,
// above or below other rows, client lists and contacts from other windows,
// local files for upload. Requests leave as the view's signals.

#include <QDrag>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimerEvent>

#include "foundation/mimeclientitem.h"
#include "treedropdecision.h"
#include "treeitem.h"
#include "treelog.h"
#include "treemodel.h"
#include "treeseams.h"
#include "treeview.h"

namespace {
constexpr int kAutoScrollIntervalMs = 50;
constexpr int kClientDropInset = 2;

// Client records may come from another window, so both drag handlers use this to decide whether a
// dragged row of this view is required at all.
bool carriesClientRecords(const QMimeData* mime) {
    return mime->hasFormat(QString::fromLatin1(clientmime::kClientUidList)) ||
           mime->hasFormat(QString::fromLatin1(clientmime::kContactItem));
}

// Where over a row a drop lands, as the item views place their indicator.
TreeDropIndicator indicatorFor(const QPoint& pos, const QRect& rect, bool valid) {
    // A hidden indicator counts as no row, whatever row the pointer is over.
    if (!valid) return TreeDropIndicator::OnViewport;
    // The edge zones are a share of the row height, kept within 2 to 12 pixels. A row 22 pixels
    // high gives 22 / 5.5 = 4: with its top at 0, y 0 to 3 is above, 18 to 21 is below and 4 to 17
    // is on the row.
    const int margin = qBound(2, qRound(qreal(rect.height()) / 5.5), 12);
    if (pos.y() - rect.top() < margin) return TreeDropIndicator::AboveItem;
    if (rect.bottom() - pos.y() < margin) return TreeDropIndicator::BelowItem;
    if (rect.contains(pos, true)) return TreeDropIndicator::OnItem;
    return TreeDropIndicator::OnViewport;
}
}  // namespace

// Starts the drag for the current row. The default start is replaced entirely, so the result of
// the drag removes no rows here; a change leaves only as a signal from dropEvent.
void TreeView::startDrag(Qt::DropActions supportedActions) {
    // Cleared first, so that an early return leaves no item of a previous drag behind.
    m_dragItem = nullptr;
    const QModelIndex index = currentIndex();
    if (!index.isValid()) return;
    QMimeData* data = model()->mimeData({index});
    if (!data) return;
    // Set before exec, which returns only when the drag is over: the move and drop handlers of
    // this view run meanwhile and read it.
    m_dragItem = itemAt(index);
    QPixmap picture(250, 24);
    picture.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the drag. Text starts at
        // x 38 of 250, so a long name is cut off at the picture's right edge.
        QPainter painter(&picture);
        const QIcon icon = qvariant_cast<QIcon>(model()->data(index, Qt::DecorationRole));
        icon.paint(&painter, QRect(18, 5, 16, 16), Qt::AlignCenter, QIcon::Normal);
        const QString text = model()->data(index, Qt::DisplayRole).toString();
        const int width = painter.fontMetrics().horizontalAdvance(text);
        painter.drawText(QRect(QPoint(38, 4), QPoint(75 + width, 21)), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         text);
    }
    auto* drag = new QDrag(this);
    drag->setPixmap(picture);
    // The drag owns the mime data from here on.
    drag->setMimeData(data);
    drag->exec(supportedActions);
}

void TreeView::dragEnterEvent(QDragEnterEvent* event) {
    QTreeView::dragEnterEvent(event);
    // Every drag is let in, whatever the base decided, because a refused enter would bring no move
    // events. dragMoveEvent then accepts or refuses for each position.
    event->accept();
    m_dropWarningLogged = false;
}

void TreeView::dragLeaveEvent(QDragLeaveEvent* event) {
    m_autoScrollTimer.stop();
    QTreeView::dragLeaveEvent(event);
}

void TreeView::autoScrollCheck(int y) {
    // With a margin of 16 and a viewport 400 high, y up to 16 scrolls up, y from 384 scrolls down,
    // and anything between stops the scrolling.
    const int margin = autoScrollMargin();
    if (y <= margin) m_autoScrollDirection = 1;
    else if (y >= viewport()->height() - margin) m_autoScrollDirection = 2;
    else {
        m_autoScrollDirection = 0;
        m_autoScrollTimer.stop();
        return;
    }
    // A running timer is left alone: restarting it on each move event would keep putting off the
    // next tick while the pointer moves.
    if (!m_autoScrollTimer.isActive()) m_autoScrollTimer.start(kAutoScrollIntervalMs, this);
}

void TreeView::timerEvent(QTimerEvent* event) {
    QTreeView::timerEvent(event);
    // The base view has timers of its own, which arrive here too and must not scroll.
    if (event->timerId() != m_autoScrollTimer.timerId()) return;
    QScrollBar* bar = verticalScrollBar();
    // One scroll bar unit per tick. Reaching the end of the range stops the timer, which also lets
    // dragMoveEvent show the drop indicator again.
    if (m_autoScrollDirection == 1 && bar->value() > 0) bar->setValue(bar->value() - 1);
    else if (m_autoScrollDirection == 2 && bar->value() < bar->maximum()) bar->setValue(bar->value() + 1);
    else m_autoScrollTimer.stop();
}

void TreeView::dragMoveEvent(QDragMoveEvent* event) {
    if (!m_serverView || m_serverView->m_connectStatus == 0) {
        event->ignore();
        return;
    }
    const QMimeData* mime = event->mimeData();
    const QPoint pos = event->position().toPoint();
    if (mime->hasUrls() || mime->hasFormat(QStringLiteral("text/uri-list"))) {
        // The warnings belong to this tab's connection: written with id 0,
        // a log of several tabs could not tell which tree refused the drag.
        const uint64 handler = m_serverView->m_scHandlerID;
        // Files are judged by the first url only and need a channel row under the pointer. This
        // branch returns before the base handler and autoScrollCheck, so file drags show no
        // indicator and do not scroll.
        const QList<QUrl> urls = mime->urls();
        if (urls.isEmpty()) {
            treelog::ui(handler, treelog::kWarning,
                        QStringLiteral("TreeView-Error drag & drop: Mime data does not contain urls"));
            event->ignore();
            return;
        }
        if (urls.first().toLocalFile().isEmpty()) {
            // Move events repeat while the pointer is over the tree, so this is logged once until
            // the next drag enter.
            if (!m_dropWarningLogged) {
                treelog::ui(handler, treelog::kWarning,
                            QStringLiteral("TreeView-Error drag & drop: Mime data first url is not a local file"));
                m_dropWarningLogged = true;
            }
            event->ignore();
            return;
        }
        TreeItem* target = itemAt(indexAt(pos));
        if (target && target->getType() == Channel && !m_serverView->m_fileDropPending) event->accept();
        else event->ignore();
        return;
    }
    const bool records = carriesClientRecords(mime);
    if (!records && event->source() != this) {
        event->ignore();
        return;
    }
    const QModelIndex under = indexAt(pos);
    TreeItem* dragged = nullptr;
    if (!records) {
        const QModelIndex current = currentIndex();
        // A row cannot be dropped on itself. The drag item is null when its item was deleted or
        // the model was reset during the drag.
        if (!current.isValid() || current == under || !m_dragItem) {
            event->ignore();
            return;
        }
        dragged = itemAt(current);
    }
    // Runs before the row checks, so the tree scrolls even over rows that refuse the drop, and the
    // indicator code below sees the current timer state.
    autoScrollCheck(pos.y());
    TreeItem* target = itemAt(under);
    // Client records have no dragged item, so they follow the rules for clients from here on.
    const bool channelDrag = dragged && dragged->getType() == Channel;
    if (!target) {
        if (channelDrag) {
            QTreeView::dragMoveEvent(event);
            event->accept();
        } else {
            event->ignore();
        }
        return;
    }
    // Clients land only on channels; a channel may also be dropped at the server row.
    if (target->getType() == Client || (!channelDrag && target->getType() == Server)) {
        event->ignore();
        return;
    }
    if (channelDrag) {
        setDropIndicatorShown(!m_autoScrollTimer.isActive());
    } else {
        // Clients go onto a channel, not between rows, so the indicator needs the inner part of
        // the row. For a row from y 40 to 59 that is 42 to 57. Outside it the indicator is hidden,
        // and dropEvent then reads the drop as on no row.
        const QRect rect = visualRect(under);
        const bool inside = pos.y() >= rect.top() + kClientDropInset && pos.y() <= rect.bottom() - kClientDropInset &&
                            rect.contains(pos, true);
        setDropIndicatorShown(inside && !m_autoScrollTimer.isActive());
    }
    // The indicator setting must come before the base call, which works out the indicator, and the
    // accept after it, since the base may ignore the event.
    QTreeView::dragMoveEvent(event);
    event->accept();
}

// The base handler is not called, so the view moves no rows itself: it emits requests or hands
// files to the server view.
void TreeView::dropEvent(QDropEvent* event) {
    m_autoScrollTimer.stop();
    if (!m_serverView || m_serverView->m_connectStatus == 0) {
        event->ignore();
        return;
    }
    const QMimeData* mime = event->mimeData();
    const QPoint pos = event->position().toPoint();
    const QModelIndex under = indexAt(pos);
    TreeItem* target = itemAt(under);
    if (mime->hasUrls() && !mime->urls().isEmpty()) {
        if (target && target->getType() == Channel) {
            m_serverView->uploadToChannel(event, target);
            event->accept();
        } else {
            event->ignore();
        }
        return;
    }
    const bool records = carriesClientRecords(mime);
    if (!records && (event->source() != this || !m_dragItem)) {
        event->ignore();
        return;
    }
    TreeItem* dragged = nullptr;
    if (!records) {
        dragged = m_dragItem;
        m_dragItem = nullptr;
        // The drag item is taken once, and must still have a place in the model before its type
        // and position are used.
        if (!m_model || !m_model->indexOf(dragged).isValid()) {
            event->ignore();
            return;
        }
    }
    // While the drag scrolled the tree the indicator was hidden, so the
    // user was shown no place above, on or below a row: such a drop lands on
    // no row. Reading the pointer's place over the row instead moved a
    // channel to a place never shown.
    const TreeDropDecision decision =
        decideTreeDrop(dragged, target, indicatorFor(pos, visualRect(under), under.isValid() && showDropIndicator()));
    // The meaning of a, b and c depends on the kind and follows the arguments of the emitted
    // signal. Nothing emits no request, yet the drop is still accepted.
    switch (decision.kind) {
    case TreeDropDecision::Refuse:
        event->ignore();
        return;
    case TreeDropDecision::Nothing:
        break;
    case TreeDropDecision::MoveChannel:
        emit moveChannel(decision.a, decision.b, decision.c);
        break;
    case TreeDropDecision::SetChannelOrder:
        emit setChannelOrder(decision.a, decision.b);
        break;
    case TreeDropDecision::MoveClient:
        emit moveClient(static_cast<anyID>(decision.a), decision.b);
        break;
    case TreeDropDecision::MoveClientRecords: {
        const QList<ClientMimeItem> list = decodeClientMimeData(mime);
        if (list.isEmpty()) {
            event->ignore();
            return;
        }
        const uint64 channel = decision.b;
        for (const ClientMimeItem& record : list) {
            // An id of 0 means no client was found for this identifier, so its ids are requested
            // and the move follows in the callback.
            if (const anyID id = m_serverView->findClientByUID(record.uniqueIdentifier)) {
                emit moveClient(id, channel);
                continue;
            }
            // The view may be gone when the reply comes, so the callback checks a guarded pointer.
            // The channel is kept by value.
            QPointer<TreeView> self(this);
            m_serverView->requestClientIDs(record.uniqueIdentifier, this, [self, channel](const QList<anyID>& ids) {
                if (self) self->onDroppedClientIDs(channel, ids);
            });
        }
        break;
    }
    }
    if (decision.clearSelection) clearSelection();
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

// One identifier can yield several clients, each getting its own move request; an empty list does
// nothing.
void TreeView::onDroppedClientIDs(uint64 channel, const QList<anyID>& clients) {
    for (anyID id : clients) emit moveClient(id, channel);
}
