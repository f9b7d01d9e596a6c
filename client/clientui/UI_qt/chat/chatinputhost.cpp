#include "chatinputhost.h"

#include <QApplication>
#include <QColorDialog>

#include "foundation/guardedmodal.h"

namespace {
ChatInputHost& absentHost() {
    static ChatInputHost absent;
    return absent;
}
ChatInputHost*& installed() {
    static ChatInputHost* host = &absentHost();
    return host;
}
}  // namespace

ChatInputHost& ChatInputHost::current() { return *installed(); }

void ChatInputHost::install(ChatInputHost* host) { installed() = host != nullptr ? host : &absentHost(); }

QColor ChatInputHost::askColor(const QColor& initial, QWidget* parent) {
    // On the heap, watched: a parent deleted while the dialog runs (its
    // window closed by a lost connection) takes the dialog along, which is
    // a cancel.
    GuardedModal<QColorDialog> dialog(initial, parent);
    const std::optional<int> result = dialog.exec();
    if (!result || *result != QDialog::Accepted) return {};
    return dialog->selectedColor();
}

void ChatInputHost::beep() { QApplication::beep(); }
