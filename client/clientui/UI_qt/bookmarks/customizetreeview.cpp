#include "customizetreeview.h"

#include <QDropEvent>
#include <QTimer>

namespace {
// The internal move removes the source row after dropEvent returns; the
// list is read again only once that has happened.
constexpr int kAfterDropMs = 100;
}

CustomizeTreeView::CustomizeTreeView(QWidget* parent) : QTreeView(parent) {}

void CustomizeTreeView::dropEvent(QDropEvent* event) {
    QTreeView::dropEvent(event);
    QTimer::singleShot(kAfterDropMs, this, &CustomizeTreeView::itemDropped);
}

void CustomizeTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    emit itemSelected();
}
