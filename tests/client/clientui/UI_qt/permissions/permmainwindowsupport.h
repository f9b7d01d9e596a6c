#pragma once
// What the permissions window's end-to-end tests in the real main window
// share: finding the window's entries and the rows of a group list, the
// questions of the tabs answered from the test (the real dialogs are built,
// only their modal run is replaced), and drops delivered the way the
// platform's drag manager delivers them.

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <string>

#include "loopbackserver.h"
#include "permissions/permchunks.h"
#include "widgets/dialogprompts.h"

namespace permmainwindow {

inline QAction* actionNamed(QWidget* window, const QString& text) {
    for (QAction* a : window->findChildren<QAction*>())
        if (a->text() == text) return a;
    return nullptr;
}

// Shows a menu entry's menu the user's way: the entries are brought up to
// date when it is about to show.
inline void aboutToShow(QAction* action) {
    for (QObject* o : action->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(o)) emit menu->aboutToShow();
}

inline int rowOf(PermChunkGroups* block, uint64 groupID) {
    for (int row = 0; row < block->model()->rowCount(); ++row)
        if (block->model()->item(row)->data(PermChunkGroups::RoleID).toULongLong() == groupID) return row;
    return -1;
}

// Makes the group the list's current row, as a click on it does.
inline bool selectGroup(PermChunkGroups* block, uint64 groupID) {
    const int row = rowOf(block, groupID);
    if (row < 0) return false;
    block->groupsListView()->setCurrentIndex(block->model()->index(row, 0));
    return block->currentGroupID() == groupID;
}

inline uint64 groupID(const vmx::loopback::LoopbackServer& server, vmx::loopback::GroupKind kind, const QString& name) {
    for (const auto& [id, n, type] : server.groupList(kind))
        if (QString::fromStdString(n) == name) return id;
    return 0;
}

inline int groupType(const vmx::loopback::LoopbackServer& server, vmx::loopback::GroupKind kind, uint64 id) {
    for (const auto& [g, n, type] : server.groupList(kind))
        if (g == id) return type;
    return -1;
}

// The modal questions of the tabs: each dialog run is recorded as
// "title|text|text format" (the label the dialog shows) and answered with
// the next queued answer, rejected when none is queued; message-box
// questions likewise, answered No when none is queued.
class Questions : public DialogPrompts {
public:
    Questions() { DialogPrompts::setCurrent(this); }
    ~Questions() override {
        if (&DialogPrompts::current() == this) DialogPrompts::setCurrent(nullptr);
    }
    int exec(QDialog* dialog) const override {
        QString text;
        int format = -1;
        if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            text = label->text();
            format = int(label->textFormat());
        }
        asked << QStringLiteral("%1|%2|%3").arg(dialog->windowTitle(), text).arg(format);
        const bool yes = !answers.isEmpty() && answers.takeFirst();
        return yes ? QDialog::Accepted : QDialog::Rejected;
    }
    QMessageBox::StandardButton question(QWidget*, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons, QMessageBox::StandardButton) const override {
        asked << QStringLiteral("question|%1|%2").arg(title, text);
        const bool yes = !answers.isEmpty() && answers.takeFirst();
        return yes ? QMessageBox::Yes : QMessageBox::No;
    }
    mutable QStringList asked;
    mutable QList<bool> answers;
};

// A drag of `mime` entering `target` at `pos`, moving there and dropped,
// each event sent as the drag manager sends it; true when the drop was
// taken. A widget that refuses the enter or the move gets no drop.
inline bool dropOn(QWidget* target, const QPoint& pos, const QMimeData* mime) {
    QDragEnterEvent enter(pos, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDragMoveEvent move(pos, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    if (!move.isAccepted()) return false;
    QDropEvent drop(QPointF(pos), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// Presses a dialog's OK button.
inline bool pressOk(QDialog* dialog) {
    if (dialog == nullptr) return false;
    for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>())
        if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) {
            ok->click();
            return true;
        }
    return false;
}

}  // namespace permmainwindow
