#include "filebrowserprompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLocale>
#include <QPushButton>

#include "foundation/textformat.h"
#include "widgets/dialogprompts.h"

namespace {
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
    return DialogPrompts::current().question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                             QMessageBox::NoButton);
}

void FileBrowserPrompts::information(QWidget* parent, const QString& title, const QString& text) const {
    DialogPrompts::current().information(parent, title, text);
}

bool FileBrowserPrompts::askChangeFolder(QWidget* parent, const QString& folder) const {
    QMessageBox box(QMessageBox::Information, QObject::tr("Information"),
                    QObject::tr("The directory \"<strong>%1</strong>\" cannot be opened.<br>Do you want to change it?")
                        .arg(folder.toHtmlEscaped()),
                    QMessageBox::Cancel, parent);
    QPushButton* change = box.addButton(QObject::tr("&Change"), QMessageBox::ActionRole);
    DialogPrompts::current().exec(&box);
    return box.clickedButton() == change;
}

QString FileBrowserPrompts::getExistingDirectory(QWidget* parent, const QString& caption, const QString& start) const {
    return QFileDialog::getExistingDirectory(parent, caption, start,
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}

QStringList FileBrowserPrompts::getOpenFileNames(QWidget* parent, const QString& caption, const QString& start) const {
    return QFileDialog::getOpenFileNames(parent, caption, start);
}

bool FileBrowserPrompts::openUrl(const QUrl& url) const { return QDesktopServices::openUrl(url); }

void FileBrowserPrompts::beep() const { QApplication::beep(); }

FileBrowserPrompts::Clash FileBrowserPrompts::askClash(QWidget* parent, const ClashFacts& facts,
                                                       bool* applyToAll) const {
    auto when = [](quint64 secs) {
        return QLocale::system().toString(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(secs & 0xFFFFFFFFu)),
                                          QLocale::ShortFormat);
    };
    QMessageBox box(QMessageBox::Question, QObject::tr("File exists"),
                    QObject::tr("The file \"%1\" already exists.\nExisting file: %2, %3\nNew file: %4, %5")
                        .arg(facts.fileName, formatByteSize(facts.existingSize, true), when(facts.existingTime),
                             formatByteSize(facts.newSize, true), when(facts.newTime)),
                    QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton* overwrite = box.addButton(QObject::tr("Overwrite"), QMessageBox::AcceptRole);
    QPushButton* rename = box.addButton(QObject::tr("Rename"), QMessageBox::AcceptRole);
    QPushButton* skip = box.addButton(QObject::tr("Skip"), QMessageBox::AcceptRole);
    QPushButton* skipAll = facts.offerApplyToAll ? box.addButton(QObject::tr("Skip All"), QMessageBox::RejectRole)
                                                 : nullptr;
    box.addButton(QMessageBox::Abort);
    QCheckBox* all = nullptr;
    if (facts.offerApplyToAll) {
        all = new QCheckBox(QObject::tr("&Apply to all files"));
        box.setCheckBox(all);
    }
    DialogPrompts::current().exec(&box);
    if (applyToAll) *applyToAll = all && all->isChecked();
    QAbstractButton* clicked = box.clickedButton();
    if (clicked == overwrite) return Clash::Overwrite;
    if (clicked == rename) return Clash::Rename;
    if (clicked == skip) return Clash::Skip;
    Q_UNUSED(skipAll);
    return Clash::SkipAll;
}

const FileBrowserPrompts& FileBrowserPrompts::current() {
    static const FileBrowserPrompts fallback;
    return installed() ? *installed() : fallback;
}

void FileBrowserPrompts::setCurrent(const FileBrowserPrompts* prompts) { installed() = prompts; }
