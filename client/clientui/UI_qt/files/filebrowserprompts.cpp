/*
 * Puts the file browser's questions to the user as real dialogs and turns each way a dialog can
 * end into one plain answer. Callers reach it through current(), which gives the object set with
 * setCurrent() or else a built-in default. The short text boxes go through DialogPrompts, while
 * the file dialogs and the clash question are built here. Those dialogs hang on a parent window
 * that can be deleted while they run, so each of them is checked for being still there before its
 * state is read.
 */
#include "filebrowserprompts.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileDialog>
#include <QPointer>
#include <QPushButton>

#include "foundation/guardedmodal.h"
#include "transferresumedialog.h"
#include "widgets/dialogprompts.h"

namespace {
// Hands out the pointer itself by reference, so current() reads and setCurrent() writes the same
// slot. Null means that nothing is installed.
const FileBrowserPrompts*& installed() {
    static const FileBrowserPrompts* prompts = nullptr;
    return prompts;
}
}  // namespace

QString FileBrowserPrompts::getText(QWidget* parent, const QString& title, const QString& label,
                                    const QString& initial, bool* ok) const {
    return DialogPrompts::current().getText(parent, title, label, QLineEdit::Normal, initial, ok);
}

QMessageBox::StandardButton FileBrowserPrompts::question(QWidget* parent, const QString& title,
                                                         const QString& text) const {
    // Only the browser window waits for the answer; the others stay usable.
    return DialogPrompts::current().ask(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton,
                                        {QMessageBox::Question, Qt::WindowModal});
}

void FileBrowserPrompts::information(QWidget* parent, const QString& title, const QString& text) const {
    DialogPrompts::current().information(parent, title, text);
}

bool FileBrowserPrompts::askChangeFolder(QWidget* parent, const QString& folder) const {
    // The browser may close while the box runs (its tab closed), taking
    // the box along: no change then.
    GuardedModal<QMessageBox> box(
        QMessageBox::Information, QObject::tr("Information"),
        QObject::tr("The directory \"<strong>%1</strong>\" cannot be opened.<br>Do you want to change it?")
            .arg(folder.toHtmlEscaped()),
        QMessageBox::Cancel, parent);
    // The button is told apart by its pointer, because a button added with a role and a text has
    // no StandardButton value to compare with.
    QPushButton* change = box->addButton(QObject::tr("&Change"), QMessageBox::ActionRole);
    DialogPrompts::current().exec(box.get());
    // isGone() has to come first: clickedButton() on a box deleted with its parent would read
    // freed memory. Cancel and Esc both give false.
    return !box.isGone() && box->clickedButton() == change;
}

QString FileBrowserPrompts::getExistingDirectory(QWidget* parent, const QString& caption, const QString& start) const {
    // On the heap, watched: a parent deleted meanwhile is a cancel.
    GuardedModal<QFileDialog> dialog(parent, caption, start);
    dialog->setFileMode(QFileDialog::Directory);
    // With DontResolveSymlinks a chosen link to a folder comes back under its own path, not under
    // that of its target.
    dialog->setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    const std::optional<int> result = dialog.exec();
    // The order matters: an empty result means the dialog no longer exists, so it must be ruled
    // out before selectedFiles() is asked. The emptiness test guards constFirst(), which needs at
    // least one entry.
    if (!result || *result != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
    return dialog->selectedFiles().constFirst();
}

QStringList FileBrowserPrompts::getOpenFileNames(QWidget* parent, const QString& caption, const QString& start) const {
    GuardedModal<QFileDialog> dialog(parent, caption, start);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    const std::optional<int> result = dialog.exec();
    // An empty list stands for cancel as well as for a dialog that went with its parent.
    if (!result || *result != QDialog::Accepted) return {};
    return dialog->selectedFiles();
}

bool FileBrowserPrompts::openUrl(const QUrl& url) const { return QDesktopServices::openUrl(url); }

void FileBrowserPrompts::beep() const { QApplication::beep(); }

FileBrowserPrompts::Clash FileBrowserPrompts::askClash(QWidget* parent, const ClashFacts& facts,
                                                       bool* applyToAll) const {
    auto when = [](quint64 secs) { return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(secs)); };
    // The parent (the target window) may go while the question runs,
    // taking the dialog along: that ends the drop as Abort does.
    QPointer<TransferResumeDialog> dialog =
        new TransferResumeDialog(facts.fileName, facts.existingSize, when(facts.existingTime), facts.newSize,
                                 when(facts.newTime), facts.offerApplyToAll, parent);
    const int result = dialog->run();
    // A dialog that has gone counts as not ticked. The box is read before the delete below, which
    // does nothing on a null pointer.
    if (applyToAll) *applyToAll = dialog && dialog->isApplyToAll();
    delete dialog.data();
    switch (result) {
    case TransferResumeDialog::OVERWRITE: return Clash::Overwrite;
    case TransferResumeDialog::SKIP: return Clash::Skip;
    case TransferResumeDialog::RENAME: return Clash::Rename;
    default: return Clash::SkipAll;  // Skip All, Abort, Esc or closed
    }
}

const FileBrowserPrompts& FileBrowserPrompts::current() {
    // Built on the first call and kept until the program ends, so the returned reference to it
    // stays valid. An installed object has to outlive its use, or be taken out with
    // setCurrent(nullptr) first.
    static const FileBrowserPrompts fallback;
    return installed() ? *installed() : fallback;
}

void FileBrowserPrompts::setCurrent(const FileBrowserPrompts* prompts) { installed() = prompts; }
