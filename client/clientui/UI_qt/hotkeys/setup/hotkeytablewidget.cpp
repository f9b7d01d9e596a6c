/*
 * Turns keys and context menu choices on the hotkey table into signals, and removes rows when told
 * to. Delete and edit requests leave as deleteSelectedRowsEx and editItem; nothing is removed
 * until deleteSelectedRows is called, which then reports each row through itemRemoved. Row heights
 * are recomputed whenever the row count changes, using the size hints of the delegate installed
 * here.
 */
#include "hotkeys/setup/hotkeytablewidget.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

#include "foundation/guardedmodal.h"
#include "hotkeys/setup/hotkeyfeedback.h"
#include "hotkeys/setup/hotkeytablewidgetdelegate.h"

namespace {
// One function shared by all tables, created at the first call; while it is empty, beep() uses
// HotkeyFeedback.
std::function<void()>& beeper() {
    static std::function<void()> f;
    return f;
}
}  // namespace

HotkeyTableWidget::HotkeyTableWidget(QWidget* parent) : QTableWidget(parent) {
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setHighlightSections(false);
    resizeColumnsToContents();
    resizeRowsToContents();
    setSortingEnabled(false);
    // The view does not take ownership of a delegate; the parent passed here deletes it.
    setItemDelegate(new HotkeyTableWidgetDelegate(this));

    m_editAction = new QAction(tr("Edit Hotkey"), this);
    QFont bold = m_editAction->font();
    bold.setBold(true);
    m_editAction->setFont(bold);
    m_deleteAction = new QAction(tr("Delete Hotkey"), this);
    connect(m_editAction, &QAction::triggered, this, &HotkeyTableWidget::onContextEdit);
    connect(m_deleteAction, &QAction::triggered, this, &HotkeyTableWidget::onContextDelete);
    connect(verticalHeader(), &QHeaderView::sectionCountChanged, this, &HotkeyTableWidget::onResizeTable);
}

void HotkeyTableWidget::setBeeper(std::function<void()> f) {
    beeper() = std::move(f);
}

void HotkeyTableWidget::beep() {
    if (beeper())
        beeper()();
    else
        HotkeyFeedback::current().beep();
}

void HotkeyTableWidget::onResizeTable(int, int) {
    resizeRowsToContents();
}

void HotkeyTableWidget::onContextEdit() {
    const QList<QTableWidgetItem*> items = selectedItems();
    // selectedItems() counts cells, not rows: two items stand for one fully selected row of two
    // columns. Two selected rows give four items and end in the beep.
    if (items.size() == 2)
        emit editItem(items.first()->row());
    else
        beep();
}

void HotkeyTableWidget::onContextDelete() {
    if (!selectedItems().isEmpty())
        emit deleteSelectedRowsEx();
    else
        beep();
}

void HotkeyTableWidget::keyPressEvent(QKeyEvent* event) {
    const QList<QTableWidgetItem*> items = selectedItems();
    if (items.isEmpty()) {
        event->ignore();
    } else {
        switch (event->key()) {
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            // `items` must not be used after this signal, since a directly connected handler may
            // already have removed the rows and deleted their items.
            emit deleteSelectedRowsEx();
            event->accept();
            break;
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // With several rows selected the key is accepted without an edit and, unlike in the
            // context menu, without a beep.
            if (items.size() == 2) emit editItem(items.first()->row());
            event->accept();
            break;
        default:
            break;
        }
    }
    // Reached for handled keys too, so the base class sees every key press.
    QTableWidget::keyPressEvent(event);
}

void HotkeyTableWidget::contextMenuEvent(QContextMenuEvent* event) {
    // rowAt gives -1 below the last row, where no menu opens.
    if (rowAt(event->pos().y()) < 0) return;
    // On the heap, watched: the window may be deleted while the menu runs
    // (a lost connection, a closed tab or the quit closing it), taking the
    // menu along.
    GuardedModal<QMenu> menu(this);
    // The actions belong to the table and the menu merely shows them, so they outlive it and can
    // be added again next time.
    menu->addAction(m_editAction);
    menu->addAction(m_deleteAction);
    menu.exec(event->globalPos());
}

void HotkeyTableWidget::deleteSelectedRows() {
    QList<QTableWidgetItem*> firstColumn;
    // Taking column 0 alone yields one item per row, so no row is removed twice. The list is
    // complete before the first removal changes the selection.
    for (QTableWidgetItem* item : selectedItems())
        if (item->column() == 0) firstColumn.append(item);
    for (QTableWidgetItem* item : firstColumn) {
        // The row is read afresh because earlier removals shift later rows: with rows 1 and 3
        // removed in that order, the signals carry 1 and then 2. Listeners with a parallel list
        // must apply them in sequence.
        const int r = item->row();
        removeRow(r);
        emit itemRemoved(r);
    }
}
