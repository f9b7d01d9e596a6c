/*
 * Builds the question about an existing target file, runs it and returns the chosen button as the
 * dialog's result code. Both constructors go through build, which fills the label, hides what is
 * not offered and enters the dialog in a shared list. closeAll walks that list when the program
 * quits, and a shared count of refused quits lets a closed question find out later whether it
 * still stands.
 */
#include "transferresumedialog.h"

#include <QLocale>

#include "foundation/textformat.h"
#include "ui_transferresumedialog.h"

namespace {
QList<TransferResumeDialog*>& dialogs() {
    static QList<TransferResumeDialog*> list;
    return list;
}
// Counts the quits answered No; a closed question compares it with the
// count at its close.
int& quitRefusals() {
    static int count = 0;
    return count;
}
// Empty by default, which makes run() fall back to exec(); setting an empty function restores
// that.
TransferResumeDialog::Runner& runner() {
    static TransferResumeDialog::Runner r;
    return r;
}
const QString kIndent = QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;");
}  // namespace

TransferResumeDialog::TransferResumeDialog(const QString& fileName, quint64 sizeA, const QDateTime& dateA,
                                           quint64 sizeB, const QDateTime& dateB, bool resumeOffered,
                                           bool orderSwapped, bool applyToAllShown, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TransferResumeDialog>()) {
    build(fileName, sizeA, dateA, sizeB, dateB, resumeOffered, orderSwapped, applyToAllShown);
}

// m_renameOffered is set in the initializer list because build() already reads it to show or hide
// the Rename button.
TransferResumeDialog::TransferResumeDialog(const QString& fileName, quint64 sizeA, const QDateTime& dateA,
                                           quint64 sizeB, const QDateTime& dateB, bool applyToAllShown,
                                           QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TransferResumeDialog>()), m_renameOffered(true) {
    build(fileName, sizeA, dateA, sizeB, dateB, false, false, applyToAllShown);
}

// The list holds plain pointers that it does not own; without this removal closeAll() would reach
// a destroyed dialog.
TransferResumeDialog::~TransferResumeDialog() { dialogs().removeAll(this); }

void TransferResumeDialog::build(const QString& fileName, quint64 sizeA, const QDateTime& dateA, quint64 sizeB,
                                 const QDateTime& dateB, bool resumeOffered, bool orderSwapped,
                                 bool applyToAllShown) {
    m_ui->setupUi(this);
    // Abort is a plain rejection, so run through exec() it yields 0 and not the ABORT value.
    connect(m_ui->abortButton, &QPushButton::clicked, this, &QDialog::reject);
    // A is the existing file and B the new one unless orderSwapped is set. With sizes A = 10 and B
    // = 20, a swapped call shows 20 as existing and 10 as new.
    const quint64 existingSize = orderSwapped ? sizeB : sizeA;
    const QDateTime existingDate = orderSwapped ? dateB : dateA;
    const quint64 newSize = orderSwapped ? sizeA : sizeB;
    const QDateTime newDate = orderSwapped ? dateA : dateB;
    auto describe = [](quint64 size, const QDateTime& date) {
        QString text = kIndent + tr("Size: <strong>%1</strong>").arg(formatByteSize(size, true)) + QStringLiteral("<BR>");
        text += kIndent;
        if (date.isNull() || !date.isValid())
            text += tr("Date: <strong>&lt;unknown&gt;</strong>");
        else
            text += tr("Date: <strong>%1</strong>").arg(QLocale().toString(date, QLocale::ShortFormat));
        return text;
    };
    QString text = tr("This folder already contains a file") + QStringLiteral("<BR><BR>");
    // The name is the server's or the disk's: shown as text, never markup.
    text += QStringLiteral("<strong>%1</strong>").arg(fileName.toHtmlEscaped()) + QStringLiteral("<BR><BR>");
    text += (resumeOffered ? tr("Do you want to resume or overwrite the existing file")
                           : tr("Do you want to overwrite the existing file")) +
            QStringLiteral("<BR><BR>");
    text += describe(existingSize, existingDate);
    text += QStringLiteral("<BR><BR>") + tr("with this file") + QStringLiteral("<BR><BR>");
    text += describe(newSize, newDate) + QStringLiteral("<BR>");
    m_ui->label->setText(text);
    if (!resumeOffered) {
        m_ui->resumeButton->setEnabled(false);
        m_ui->resumeButton->hide();
    }
    m_ui->renameButton->setVisible(m_renameOffered);
    // Unchecked as well as hidden, so that isApplyToAll() answers false when the choice was not
    // shown.
    if (!applyToAllShown) {
        m_ui->applyToAllCheckbox->setChecked(false);
        m_ui->applyToAllCheckbox->hide();
        m_ui->skipAllButton->hide();
    }
    connect(m_ui->applyToAllCheckbox, &QCheckBox::stateChanged, this, &TransferResumeDialog::onApplyAllStateChanged);
    dialogs().append(this);
}

QString TransferResumeDialog::message() const { return m_ui->label->text(); }

bool TransferResumeDialog::isApplyToAll() const { return m_ui->applyToAllCheckbox->isChecked(); }

void TransferResumeDialog::closeAll() {
    for (int i = 0; i < dialogs().size(); ++i) {
        TransferResumeDialog* d = dialogs().at(i);
        // Both marks are set before close(), so whatever reacts to the closing already sees them.
        d->m_closedByQuit = true;
        d->m_refusalsAtClose = quitRefusals();
        d->close();
    }
}

void TransferResumeDialog::quitRefused() { ++quitRefusals(); }

// Closed at count 2, a question gives false until quitRefused() raises the count to 3. One the
// user answered gives false whatever the count, as closeAll() never marked it.
bool TransferResumeDialog::quitRefusedSinceClosed() const {
    return m_closedByQuit && quitRefusals() != m_refusalsAtClose;
}

QList<TransferResumeDialog*> TransferResumeDialog::openDialogs() { return dialogs(); }

void TransferResumeDialog::setRunner(Runner r) { runner() = std::move(r); }

int TransferResumeDialog::run() { return runner() ? runner()(this) : exec(); }

void TransferResumeDialog::onApplyAllStateChanged(int state) {
    // Rename is unavailable while the answer is to apply to all files, and returns when the box is
    // cleared.
    if (m_renameOffered) m_ui->renameButton->setEnabled(state != Qt::Checked);
}

// setupUi() connects these slots by name, so renaming a button in the form or a slot here silently
// breaks the link.
void TransferResumeDialog::on_resumeButton_clicked() { done(RESUME); }
void TransferResumeDialog::on_overwriteButton_clicked() { done(OVERWRITE); }
void TransferResumeDialog::on_skipButton_clicked() { done(SKIP); }
void TransferResumeDialog::on_skipAllButton_clicked() { done(SKIP_ALL); }
void TransferResumeDialog::on_renameButton_clicked() { done(RENAME); }
