#include "widgets/dialogprompts.h"

#include <QDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QPointer>

#include "foundation/guardedmodal.h"

namespace {
const DialogPrompts* g_installed = nullptr;

// A box on the heap, watched: the parent may be deleted while the box runs
// (its window closed by a lost connection, its tab closed, the program
// quitting), taking the box along; that counts as no answer. Qt's static
// boxes build theirs on the stack, which the unwinding then deletes twice.
QMessageBox::StandardButton runBox(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                                   const QString& text, QMessageBox::StandardButtons buttons,
                                   QMessageBox::StandardButton defaultButton, Qt::WindowModality modality) {
    GuardedModal<QMessageBox> box(icon, title, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton) box->setDefaultButton(defaultButton);
    // A window-modal box needs its parent to know its window.
    box->setWindowModality(parent != nullptr ? modality : Qt::ApplicationModal);
    if (!box.exec()) return QMessageBox::NoButton;
    const QMessageBox::StandardButton pressed = box->standardButton(box->clickedButton());
    return buttons.testFlag(pressed) ? pressed : QMessageBox::NoButton;
}

// The prompts in use when none are installed: the real dialogs, with the
// question style honoured.
class ShownPrompts final : public DialogPrompts {
public:
    QMessageBox::StandardButton ask(QWidget* parent, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
                                    const QuestionStyle& style) const override {
        return runBox(style.icon, parent, title, text, buttons, defaultButton, style.modality);
    }
};
}  // namespace

QString DialogPrompts::getText(QWidget* parent, const QString& title, const QString& label, QLineEdit::EchoMode echo,
                               const QString& initial, bool* ok) const {
    return QInputDialog::getText(parent, title, label, echo, initial, ok, Qt::WindowSystemMenuHint);
}

QMessageBox::StandardButton DialogPrompts::question(QWidget* parent, const QString& title, const QString& text,
                                                    QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton) const {
    return runBox(QMessageBox::Question, parent, title, text, buttons, defaultButton, Qt::ApplicationModal);
}

QMessageBox::StandardButton DialogPrompts::ask(QWidget* parent, const QString& title, const QString& text,
                                               QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton defaultButton, const QuestionStyle&) const {
    return question(parent, title, text, buttons, defaultButton);
}

void DialogPrompts::warning(QWidget* parent, const QString& title, const QString& text) const {
    runBox(QMessageBox::Warning, parent, title, text, QMessageBox::Ok, QMessageBox::Ok, Qt::ApplicationModal);
}

void DialogPrompts::information(QWidget* parent, const QString& title, const QString& text) const {
    runBox(QMessageBox::Information, parent, title, text, QMessageBox::Ok, QMessageBox::Ok, Qt::ApplicationModal);
}

void DialogPrompts::critical(QWidget* parent, const QString& title, const QString& text) const {
    runBox(QMessageBox::Critical, parent, title, text, QMessageBox::Ok, QMessageBox::Ok, Qt::ApplicationModal);
}

QFont DialogPrompts::getFont(bool* ok, const QFont& initial, QWidget* parent, const QString& title) const {
    // On the heap for the same reason as the boxes; a deleted parent is a
    // cancel.
    GuardedModal<QFontDialog> dialog(parent);
    dialog->setCurrentFont(initial);
    if (!title.isEmpty()) dialog->setWindowTitle(title);
    const std::optional<int> result = dialog.exec();
    const bool chosen = result.has_value() && *result == QDialog::Accepted;
    if (ok != nullptr) *ok = chosen;
    return chosen ? dialog->selectedFont() : initial;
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
