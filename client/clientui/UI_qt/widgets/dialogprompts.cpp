#include "widgets/dialogprompts.h"

#include <QDialog>
#include <QFontDialog>
#include <QInputDialog>

namespace {
const DialogPrompts* g_installed = nullptr;
}

QString DialogPrompts::getText(QWidget* parent, const QString& title, const QString& label, QLineEdit::EchoMode echo,
                               const QString& initial, bool* ok) const {
    return QInputDialog::getText(parent, title, label, echo, initial, ok,
                                 Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                     Qt::WindowCloseButtonHint);
}

QMessageBox::StandardButton DialogPrompts::question(QWidget* parent, const QString& title, const QString& text,
                                                    QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton) const {
    return QMessageBox::question(parent, title, text, buttons, defaultButton);
}

void DialogPrompts::warning(QWidget* parent, const QString& title, const QString& text) const {
    QMessageBox::warning(parent, title, text);
}

void DialogPrompts::information(QWidget* parent, const QString& title, const QString& text) const {
    QMessageBox::information(parent, title, text);
}

void DialogPrompts::critical(QWidget* parent, const QString& title, const QString& text) const {
    QMessageBox::critical(parent, title, text);
}

QFont DialogPrompts::getFont(bool* ok, const QFont& initial, QWidget* parent, const QString& title) const {
    return QFontDialog::getFont(ok, initial, parent, title);
}

int DialogPrompts::exec(QDialog* dialog) const {
    return dialog->exec();
}

const DialogPrompts& DialogPrompts::current() {
    static const DialogPrompts standIn;
    return g_installed != nullptr ? *g_installed : standIn;
}

void DialogPrompts::setCurrent(const DialogPrompts* prompts) {
    g_installed = prompts;
}
