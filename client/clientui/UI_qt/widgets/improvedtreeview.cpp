/*
 * Paints the tree first and the empty text after it.
 */
#include "widgets/improvedtreeview.h"

#include "widgets/emptyviewtext.h"

ImprovedTreeView::ImprovedTreeView(QWidget* parent) : QTreeView(parent) {}

void ImprovedTreeView::setEmptyText(const QString& text) {
    if (text == m_emptyText)
        return;
    m_emptyText = text;
    // The contents are painted on the viewport, so that is the widget to update.
    viewport()->update();
}

void ImprovedTreeView::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);
    emptyviewtext::paint(this, m_emptyText, false);
}

