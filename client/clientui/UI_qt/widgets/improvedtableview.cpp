#include "widgets/improvedtableview.h"

#include "widgets/emptyviewtext.h"

ImprovedTableView::ImprovedTableView(QWidget* parent) : QTableView(parent) {}

void ImprovedTableView::setEmptyText(const QString& text) {
    if (text == m_emptyText)
        return;
    m_emptyText = text;
    viewport()->update();
}

void ImprovedTableView::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    emptyviewtext::paint(this, m_emptyText, false);
}

void ImprovedTableView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QTableView::selectionChanged(selected, deselected);
    // Only what this change newly selected counts: a change that merely
    // deselects reports false even if other rows stay selected.
    emit selectedRow(!selected.isEmpty());
}

