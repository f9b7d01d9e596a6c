#include "chatinputhost.h"

#include <QApplication>
#include <QColorDialog>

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

QColor ChatInputHost::askColor(const QColor& initial, QWidget* parent) { return QColorDialog::getColor(initial, parent); }

void ChatInputHost::beep() { QApplication::beep(); }
