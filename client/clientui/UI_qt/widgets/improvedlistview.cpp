/*
 * Lets the base class paint the list first and then draws the empty text, so the list's own
 * painting cannot cover it.
 */
#include "widgets/improvedlistview.h"

#include "widgets/emptyviewtext.h"

ImprovedListView::ImprovedListView(QWidget* parent) : QListView(parent) {}

void ImprovedListView::setEmptyText(const QString& text) {
    if (text == m_emptyText)
        return;
    m_emptyText = text;
    viewport()->update();
}

void ImprovedListView::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    emptyviewtext::paint(this, m_emptyText, true);
}

