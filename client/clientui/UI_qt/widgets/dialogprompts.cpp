#include "widgets/dialogprompts.h"

#include <QDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QPointer>

namespace {
const DialogPrompts* g_installed = nullptr;

// The prompts in use when none are installed: the real dialogs, with the
// question style honoured.
class ShownPrompts final : public DialogPrompts {
public:
    QMessageBox::StandardButton ask(QWidget* parent, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
                                    const QuestionStyle& style) const override {
        // The parent may be deleted while the box runs (its window closed
        // by a lost connection), taking the box along: that counts as no
        // answer. A window-modal box needs that parent to know its window.
        QPointer<QMessageBox> box = new QMessageBox(style.icon, title, text, buttons, parent);
        box->setDefaultButton(defaultButton);
        box->setWindowModality(parent != nullptr ? style.modality : Qt::ApplicationModal);
        const int result = box->exec();
        if (box.isNull()) return QMessageBox::NoButton;
        delete box.data();
        return buttons.testFlag(QMessageBox::StandardButton(result)) ? QMessageBox::StandardButton(result)
                                                                     : QMessageBox::NoButton;
    }
};
}  // namespace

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

QMessageBox::StandardButton DialogPrompts::ask(QWidget* parent, const QString& title, const QString& text,
                                               QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton defaultButton, const QuestionStyle&) const {
    return question(parent, title, text, buttons, defaultButton);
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
    static const ShownPrompts standIn;
    return g_installed != nullptr ? *g_installed : standIn;
}

void DialogPrompts::setCurrent(const DialogPrompts* prompts) {
    g_installed = prompts;
}
