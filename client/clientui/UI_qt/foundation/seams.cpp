/*
 * Runs the modal dialogs behind PromptSeam and holds the slots that decide which implementation of
 * a seam callers get. A dialog method builds its dialog in a GuardedModal, sets it up, runs
 * exec(), and reads the answer from the dialog only once exec() has returned a value. The
 * accessors in foundationseams return the installed object or, with none installed, a default one.
 * That lookup is repeated at each call, so a newly installed seam takes effect with the next call,
 * while a reference kept from before still points at the old object.
 */
#include "seams.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QToolTip>

#include "foundation/guardedmodal.h"

namespace {
// Maps by name instead of casting; a value outside the enum also ends as NoIcon.
QMessageBox::Icon boxIcon(PromptSeam::Icon icon) {
    switch (icon) {
    case PromptSeam::Information: return QMessageBox::Information;
    case PromptSeam::Warning: return QMessageBox::Warning;
    case PromptSeam::Question: return QMessageBox::Question;
    case PromptSeam::NoIcon: break;
    }
    return QMessageBox::NoIcon;
}
}  // namespace

// Every dialog here is made on the heap and watched (GuardedModal): the
// parent may be deleted while it runs, which counts as no answer (-1,
// NoButton, "", an invalid colour).
int PromptSeam::showMessage(QWidget* parent, const Message& message) const {
    GuardedModal<QMessageBox> box(parent);
    box->setWindowTitle(message.title);
    box->setText(message.text);
    if (!message.informativeText.isEmpty()) box->setInformativeText(message.informativeText);
    if (!message.windowIcon.isNull()) box->setWindowIcon(message.windowIcon);
    box->setIcon(boxIcon(message.icon));
    box->setStandardButtons(QMessageBox::Ok);
    box->setDefaultButton(QMessageBox::Ok);
    QList<QAbstractButton*> extra;
    // Buttons are collected in the order of extraButtons, so a position in this list is also the
    // position in the caller's list.
    for (const QString& text : message.extraButtons) extra.append(box->addButton(text, QMessageBox::ActionRole));
    // Tests whether there is an answer at all, not what it is; the box may be touched again only
    // after this.
    if (!box.exec()) return -1;
    // With extras "A" and "B", pressing B gives 1. OK is not in the list, so indexOf gives -1 for
    // it.
    return static_cast<int>(extra.indexOf(box->clickedButton()));
}

QString PromptSeam::chooseFolder(QWidget* parent, const QString& title, const QString& startFolder) const {
    GuardedModal<QFileDialog> dialog(parent, title, startFolder);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    const std::optional<int> result = dialog.exec();
    // The order matters: without a result the dialog may be gone, so selectedFiles() must come
    // last.
    if (!result || *result != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
    return dialog->selectedFiles().constFirst();
}

int PromptSeam::askButtons(QWidget* parent, const Message& message, int buttons, int defaultButton,
                           bool windowModal) const {
    GuardedModal<QMessageBox> box(parent);
    box->setWindowTitle(message.title);
    box->setText(message.text);
    if (!message.informativeText.isEmpty()) box->setInformativeText(message.informativeText);
    if (!message.windowIcon.isNull()) box->setWindowIcon(message.windowIcon);
    box->setIcon(boxIcon(message.icon));
    box->setStandardButtons(QMessageBox::StandardButtons(buttons));
    // With NoButton the choice of the default button is left to QMessageBox.
    if (defaultButton != NoButton) box->setDefaultButton(QMessageBox::StandardButton(defaultButton));
    if (windowModal) box->setWindowModality(Qt::WindowModal);
    if (!box.exec()) return NoButton;
    const int pressed = box->standardButton(box->clickedButton());
    // Passes on only a button the caller asked for. With Yes and No (0x14000), Yes gives 0x4000.
    // With buttons 0, QMessageBox adds an OK button by itself; its 0x400 is not in the mask, so
    // the caller gets NoButton.
    return (pressed & buttons) == pressed ? pressed : int(NoButton);
}

namespace {
// One existing file to open, or a file name to save to; "" when cancelled
// or when the parent went while the dialog ran.
QString runFileDialog(QWidget* parent, const QString& title, const QString& startFolder, const QString& filter,
                      bool save) {
    GuardedModal<QFileDialog> dialog(parent, title, startFolder, filter);
    if (save) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        // AnyFile accepts a name that does not exist yet, which saving needs.
        dialog->setFileMode(QFileDialog::AnyFile);
    } else {
        dialog->setFileMode(QFileDialog::ExistingFile);
    }
    const std::optional<int> result = dialog.exec();
    if (!result || *result != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
    return dialog->selectedFiles().constFirst();
}
}  // namespace

QString PromptSeam::openFileName(QWidget* parent, const QString& title, const QString& startFolder,
                                 const QString& filter) const {
    return runFileDialog(parent, title, startFolder, filter, false);
}

QString PromptSeam::saveFileName(QWidget* parent, const QString& title, const QString& startFolder,
                                 const QString& filter) const {
    return runFileDialog(parent, title, startFolder, filter, true);
}

void PromptSeam::showToolTip(const QPoint& globalPos, const QString& text, QWidget* widget) const {
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(globalPos, text, widget);
}

QColor PromptSeam::chooseColor(QWidget* parent, const QColor& initial, const QString& title) const {
    GuardedModal<QColorDialog> dialog(initial, parent);
    if (!title.isEmpty()) dialog->setWindowTitle(title);
    const std::optional<int> result = dialog.exec();
    if (!result || *result != QDialog::Accepted) return {};
    return dialog->selectedColor();
}

namespace {

template <class Seam>
struct Slot {
    // Borrowed, never deleted here: whoever installs an object must install null or another one
    // before destroying it.
    const Seam* installed = nullptr;
    const Seam& get() const {
        // One per seam type, built at the first get() and kept until the program ends.
        static const Seam standIn;
        return installed ? *installed : standIn;
    }
};

// The slots hold just a null pointer at first and need no code run at start-up, so a setter also
// works during the static initialisation of other files.
Slot<ChannelTreeSeam> g_channelTree;
Slot<ChatMimeSeam> g_chatMime;
Slot<ContactSeam> g_contacts;
Slot<PromptSeam> g_prompts;

}  // namespace

namespace foundationseams {
const ChannelTreeSeam& channelTree() { return g_channelTree.get(); }
void setChannelTree(const ChannelTreeSeam* seam) { g_channelTree.installed = seam; }
const ChatMimeSeam& chatMime() { return g_chatMime.get(); }
void setChatMime(const ChatMimeSeam* seam) { g_chatMime.installed = seam; }
const ContactSeam& contacts() { return g_contacts.get(); }
void setContacts(const ContactSeam* seam) { g_contacts.installed = seam; }
const PromptSeam& prompts() { return g_prompts.get(); }
void setPrompts(const PromptSeam* seam) { g_prompts.installed = seam; }
}  // namespace foundationseams

QString chatTextFromMimeData(const QMimeData* data) { return foundationseams::chatMime().chatTextFromMimeData(data); }
