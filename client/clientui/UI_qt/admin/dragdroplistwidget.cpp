/*
 * Provides two list views through which clients are dragged as lists of unique IDs. The client
 * list shows its own model through a filter proxy: dragging out packs the rows into mime data, and
 * a drop is unpacked, stripped of IDs already listed and passed on in a signal. The group list
 * takes such drops on a single group row and reports the group together with the IDs. Neither view
 * adds the dropped clients itself; the receiver of the signal has to do that. Searches by unique
 * ID run over the source model, so they also find rows the filter hides.
 */
#include "dragdroplistwidget.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QDataStream>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QTextDocument>

#include "foundation/iconmanager.h"
#include "foundation/mimeclientitem.h"

namespace {

// Group types that take members: only regular groups (template groups and
// server query groups do not).
constexpr int kRegularGroup = 1;

// The empty list's text colour and weight.
const QColor kInfoTextColor(160, 160, 160);
constexpr int kInfoTextWeight = QFont::Bold;

}  // namespace

// Returns null if no usable row is left, and Qt then starts no drag. Otherwise the caller owns the
// returned object.
QMimeData* PermClientsDragDropListModel::mimeData(const QModelIndexList& indexes) const
{
    if (indexes.isEmpty()) return nullptr;
    QList<ClientMimeItem> records;
    for (const QModelIndex& index : indexes) {
        if (!index.isValid()) continue;
        // Indexes may come through the view's proxy.
        QModelIndex source = index;
        if (source.model() != this) {
            const auto* proxy = qobject_cast<const QSortFilterProxyModel*>(source.model());
            // Only a proxy directly over this model can be mapped back; an index from elsewhere is
            // dropped, as its row would point at an unrelated item.
            if (proxy == nullptr || proxy->sourceModel() != this) continue;
            source = proxy->mapToSource(source);
        }
        const QStandardItem* item = itemFromIndex(source);
        if (item == nullptr) continue;
        records.append(ClientMimeItem{0, item->text(),
                                      item->data(PermClientsDragDropListView::UniqueIDRole).toString()});
    }
    if (records.isEmpty()) return nullptr;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(clientmime::kClientUidList), ClientMimeItem::encode(records));
    return data;
}

// --- PermClientsDragDropListView

PermClientsDragDropListView::PermClientsDragDropListView(QWidget* parent)
    : QListView(parent),
      m_model(new PermClientsDragDropListModel(this)),
      m_proxyModel(new QSortFilterProxyModel(this)),
      m_contextMenu(new QMenu(this))
{
    setDragEnabled(true);
    // Drops stay off: owners that take them switch them on.
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_proxyModel->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // The view shows the proxy, so its row numbers differ from those of m_model once a filter
    // hides rows. Indexes have to be mapped before they cross from one to the other.
    m_proxyModel->setSourceModel(m_model);
    setModel(m_proxyModel);

    m_addAction = m_contextMenu->addAction(IconManager::getIcon(QStringLiteral("16x16_add.png")),
                                           tr("Add"), this, &PermClientsDragDropListView::requestAddClient);
    m_removeAction = m_contextMenu->addAction(IconManager::getIcon(QStringLiteral("16x16_delete.png")),
                                              tr("Remove"), this, &PermClientsDragDropListView::requestDeleteClient);
    m_separator = m_contextMenu->addSeparator();
    m_copyAction = m_contextMenu->addAction(IconManager::getIcon(QStringLiteral("16x16_copy.png")),
                                            tr("Copy Unique ID to clipboard"), this,
                                            &PermClientsDragDropListView::onCopyUniqueID);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &PermClientsDragDropListView::onContextMenuRequested);
}

PermClientsDragDropListView::~PermClientsDragDropListView() = default;

void PermClientsDragDropListView::setInfoText(const QString& text)
{
    if (text == m_infoText) return;
    m_infoText = text;
    // paintEvent draws the text on the viewport, so it is the viewport that needs the repaint.
    viewport()->update();
}

// Looks at the source rows, so a client hidden by the filter still counts as present.
bool PermClientsDragDropListView::containsUniqueID(const QString& uid) const
{
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (m_model->index(row, 0).data(UniqueIDRole).toString() == uid) return true;
    return false;
}

// Does nothing for an item of another model or for one the filter hides, as a hidden item has no
// index in the proxy.
void PermClientsDragDropListView::selectItem(QStandardItem* item)
{
    if (item == nullptr || item->model() != m_model) return;
    const QModelIndex proxy = m_proxyModel->mapFromSource(item->index());
    if (!proxy.isValid()) return;
    selectionModel()->setCurrentIndex(proxy, QItemSelectionModel::ClearAndSelect);
}

// The model deletes the item along with its row, so the caller must not use the pointer
// afterwards.
void PermClientsDragDropListView::removeItem(QStandardItem* item)
{
    if (item == nullptr || item->model() != m_model) return;
    const QModelIndex source = item->index();
    if (!source.isValid()) return;
    m_model->removeRow(source.row(), source.parent());
}

// Changes the caller's list in place and removes every copy of a match: with A listed here, the
// list A, B, A becomes B. The loop stops as soon as nothing is left to compare.
void PermClientsDragDropListView::removeExistingUniqueIDs(QStringList& uids) const
{
    for (int row = 0; row < m_model->rowCount() && !uids.isEmpty(); ++row)
        uids.removeAll(m_model->index(row, 0).data(UniqueIDRole).toString());
}

// An empty result means there is nothing to add, whether the data is of another kind or all its
// clients are listed already. dragEnterEvent and dropEvent both rely on this.
QStringList PermClientsDragDropListView::uniqueIDsFromDrop(const QMimeData* data) const
{
    if (data == nullptr || !isClientMimeData(data)) return {};
    QStringList uids = clientUidsFromMimeData(data);
    removeExistingUniqueIDs(uids);
    return uids;
}

void PermClientsDragDropListView::onContextMenuRequested(const QPoint& pos)
{
    if (m_contextMenu == nullptr) return;
    // Remove and copy are offered only with a row under the pointer; Add is offered on empty space
    // too.
    const bool onItem = indexAt(pos).isValid();
    m_addAction->setVisible(true);
    m_removeAction->setVisible(onItem);
    m_separator->setVisible(onItem);
    m_copyAction->setVisible(onItem);
    // The position is in viewport coordinates, so it is the viewport that maps it to the screen.
    m_contextMenu->popup(viewport()->mapToGlobal(pos));
}

// Copies the selected IDs in the order shown, one to a line. With nothing selected the clipboard
// keeps its content.
void PermClientsDragDropListView::onCopyUniqueID()
{
    QStringList uids;
    QItemSelectionModel* selection = selectionModel();
    QAbstractItemModel* shown = model();
    if (selection == nullptr || shown == nullptr) return;
    // Row numbers run over the source's rows; rows the filter hides have no
    // index in the view and are not copied.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = shown->index(row, 0);
        if (index.isValid() && selection->isSelected(index)) uids.append(index.data(UniqueIDRole).toString());
    }
    if (uids.isEmpty()) return;
    QGuiApplication::clipboard()->setText(uids.join(QLatin1Char('\n')), QClipboard::Clipboard);
}

// The delete key only emits the request, even with no row selected, so the receiver has to cope
// with an empty selection. The base class does not see this key.
void PermClientsDragDropListView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        emit requestDeleteClient();
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void PermClientsDragDropListView::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    // Asks the model on show, so the text also appears when the filter hides every row.
    if ((model() != nullptr && model()->rowCount() > 0) || m_infoText.isEmpty()) return;

    QPainter painter(viewport());
    QFont font = painter.font();
    font.setWeight(QFont::Weight(kInfoTextWeight));
    painter.setFont(font);
    painter.setPen(kInfoTextColor);
    // Measures the wrapped text centred in the view. Its left top corner and width then place the
    // document, which does the actual drawing and can show rich text.
    const QRect bounds = painter.fontMetrics().boundingRect(QRect(0, 0, width(), height()),
                                                            Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap,
                                                            m_infoText);
    QTextDocument document;
    document.setDefaultFont(font);
    // The width makes the document wrap like the measured text; the very large height keeps it all
    // on one page.
    document.setPageSize(QSizeF(bounds.width(), 16777215));
    document.setHtml(m_infoText);
    QAbstractTextDocumentLayout::PaintContext context;
    context.cursorPosition = -1;
    // The document layout takes its text colour from this palette, so the painter's pen alone
    // would not be enough.
    context.palette.setColor(QPalette::Text, kInfoTextColor);
    painter.translate(bounds.topLeft());
    document.documentLayout()->draw(&painter, context);
}

void PermClientsDragDropListView::dragEnterEvent(QDragEnterEvent* event)
{
    if (uniqueIDsFromDrop(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

// Looks at no data, since dragEnterEvent has already judged it and the position makes no
// difference in this list.
void PermClientsDragDropListView::dragMoveEvent(QDragMoveEvent* event)
{
    event->acceptProposedAction();
}

void PermClientsDragDropListView::dropEvent(QDropEvent* event)
{
    // Worked out afresh, because the list may have gained some of these clients since the drag
    // entered.
    const QStringList uids = uniqueIDsFromDrop(event->mimeData());
    if (uids.isEmpty()) {
        event->ignore();
        return;
    }
    emit addDroppedClients(uids);
    event->acceptProposedAction();
}

// --- PermGroupsListView

PermGroupsListView::PermGroupsListView(QWidget* parent) : QListView(parent)
{
    // A drop goes onto a group and not between two rows, so a line marking a gap would mislead.
    setDropIndicatorShown(false);
}

// The one test for both moving and dropping. The row under the pointer must be a regular group
// that is not the default one, and at least one client must remain to add. The two outputs may be
// null and are written only on success.
bool PermGroupsListView::acceptsDrop(const QMimeData* data, const QPoint& pos, QModelIndex* target,
                                     QStringList* uids) const
{
    if (data == nullptr || !isClientMimeData(data)) return false;
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) return false;
    if (index.data(DefaultGroupRole).toBool()) return false;
    if (index.data(GroupTypeRole).toInt() != kRegularGroup) return false;
    QStringList found = clientUidsFromMimeData(data);
    // Listed clients are taken out only if the target is the current row. With A in the client
    // list, dropping A and B there gives B, while on another row both are passed on, so the
    // receiver must expect clients who are members already.
    if (index == currentIndex() && m_clientsListView != nullptr) m_clientsListView->removeExistingUniqueIDs(found);
    if (found.isEmpty()) return false;
    if (target != nullptr) *target = index;
    if (uids != nullptr) *uids = found;
    return true;
}

void PermGroupsListView::dragEnterEvent(QDragEnterEvent* event)
{
    // The target is judged while moving.
    if (event->mimeData() == nullptr || !isClientMimeData(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void PermGroupsListView::dragMoveEvent(QDragMoveEvent* event)
{
    // Judged anew at each move, as the answer changes from row to row. An ignored move does not
    // end the drag, and the next row may accept it.
    if (acceptsDrop(event->mimeData(), event->position().toPoint(), nullptr, nullptr))
        event->acceptProposedAction();
    else
        event->ignore();
}

void PermGroupsListView::dropEvent(QDropEvent* event)
{
    QModelIndex target;
    QStringList uids;
    // Runs the full test again for the final position, this time collecting the group's index and
    // the IDs for the signal.
    if (!acceptsDrop(event->mimeData(), event->position().toPoint(), &target, &uids)) {
        event->ignore();
        return;
    }
    emit addDroppedClients(target.data(GroupIDRole).toULongLong(), uids);
    event->acceptProposedAction();
}
