#include "seams.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QToolTip>

namespace {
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

int PromptSeam::showMessage(QWidget* parent, const Message& message) const {
    QMessageBox box(parent);
    box.setWindowTitle(message.title);
    box.setText(message.text);
    if (!message.informativeText.isEmpty()) box.setInformativeText(message.informativeText);
    if (!message.windowIcon.isNull()) box.setWindowIcon(message.windowIcon);
    box.setIcon(boxIcon(message.icon));
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    QList<QAbstractButton*> extra;
    for (const QString& text : message.extraButtons) extra.append(box.addButton(text, QMessageBox::ActionRole));
    box.exec();
    return static_cast<int>(extra.indexOf(box.clickedButton()));
}

QString PromptSeam::chooseFolder(QWidget* parent, const QString& title, const QString& startFolder) const {
    return QFileDialog::getExistingDirectory(parent, title, startFolder,
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}

int PromptSeam::askButtons(QWidget* parent, const Message& message, int buttons, int defaultButton,
                           bool windowModal) const {
    QMessageBox box(parent);
    box.setWindowTitle(message.title);
    box.setText(message.text);
    if (!message.informativeText.isEmpty()) box.setInformativeText(message.informativeText);
    if (!message.windowIcon.isNull()) box.setWindowIcon(message.windowIcon);
    box.setIcon(boxIcon(message.icon));
    box.setStandardButtons(QMessageBox::StandardButtons(buttons));
    if (defaultButton != NoButton) box.setDefaultButton(QMessageBox::StandardButton(defaultButton));
    if (windowModal) box.setWindowModality(Qt::WindowModal);
    const int pressed = box.exec();
    return (pressed & buttons) == pressed ? pressed : int(NoButton);
}

QString PromptSeam::openFileName(QWidget* parent, const QString& title, const QString& startFolder,
                                 const QString& filter) const {
    return QFileDialog::getOpenFileName(parent, title, startFolder, filter);
}

QString PromptSeam::saveFileName(QWidget* parent, const QString& title, const QString& startFolder,
                                 const QString& filter) const {
    return QFileDialog::getSaveFileName(parent, title, startFolder, filter);
}

void PromptSeam::showToolTip(const QPoint& globalPos, const QString& text, QWidget* widget) const {
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(globalPos, text, widget);
}

QColor PromptSeam::chooseColor(QWidget* parent, const QColor& initial, const QString& title) const {
    return QColorDialog::getColor(initial, parent, title);
}

namespace {

template <class Seam>
struct Slot {
    const Seam* installed = nullptr;
    const Seam& get() const {
        static const Seam standIn;
        return installed ? *installed : standIn;
    }
};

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
