#include "widgets/clientdragtableview.h"

#include <QDrag>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QPainter>
#include <QSet>

namespace {
// Room left of the names in the drag image (where the pointer sits) and
// above and below them.
constexpr int kDragTextLeft = 24;
constexpr int kDragTextTop = 3;
}  // namespace

ClientDragTableView::ClientDragTableView(QWidget* parent) : ImprovedTableView(parent) { setDragEnabled(true); }

void ClientDragTableView::setClientColumns(int nameColumn, int uidColumn, int uidRole) {
    m_nameColumn = nameColumn;
    m_uidColumn = uidColumn;
    m_uidRole = uidRole;
}

QModelIndexList ClientDragTableView::dragIndexes() const {
    QModelIndexList indexes;
    QAbstractItemModel* m = model();
    QItemSelectionModel* selection = selectionModel();
    if (!m || !selection)
        return indexes;
    for (int row = 0; row < m->rowCount(); ++row) {
        const QModelIndex index = m->index(row, m_nameColumn);
        if (index.isValid() && selection->isSelected(index))
            indexes.append(index);
    }
    return indexes;
}

void ClientDragTableView::startDrag(Qt::DropActions supportedActions) {
    const QModelIndexList indexes = dragIndexes();
    if (!model())
        return;
    QMimeData* data = model()->mimeData(indexes);
    if (!data)
        return;
    auto* drag = new QDrag(this);
    drag->setPixmap(dragPixmap(indexes));
    drag->setMimeData(data);
    drag->exec(supportedActions);
}

QPixmap ClientDragTableView::dragPixmap(const QModelIndexList& indexes) const {
    const QFontMetrics metrics(font());
    QStringList names;
    QSet<QString> seen;
    int width = 0;
    int height = 0;
    for (QModelIndex index : indexes) {
        if (!index.isValid())
            continue;
        if (index.column() != m_nameColumn)
            index = index.sibling(index.row(), m_nameColumn);
        const QModelIndex uidIndex = index.sibling(index.row(), m_uidColumn);
        const QString uid = uidIndex.isValid() ? uidIndex.data(m_uidRole).toString() : QString();
        if (!uid.isEmpty()) {
            if (seen.contains(uid))
                continue;
            seen.insert(uid);
        }
        // The names are the server's. Unbounded, thousands of selected
        // clients or one very long name made an image of hundreds of
        // megabytes, taller or wider than any screen (and than an X11 drag
        // window can be): lines past the bound are left out of the image
        // and a longer name is cut with an ellipsis. The drag data still
        // holds every row.
        if (height + metrics.height() > kMaximumDragImageSide)
            break;
        const QString name =
            metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, kMaximumDragImageSide);
        width = qMax(width, metrics.horizontalAdvance(name));
        height += metrics.height();
        names.append(name);
    }
    QPixmap pixmap(width + kDragTextLeft, height + 2 * kDragTextTop);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setFont(font());
    painter.drawText(QRectF(kDragTextLeft, kDragTextTop, width, height + kDragTextTop), names.join(QLatin1Char('\n')),
                     QTextOption());
    return pixmap;
}
