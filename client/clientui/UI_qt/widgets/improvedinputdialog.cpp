/*
 * Builds a modal prompt from a label, a line edit and a button box, and runs it for callers
 * through a static helper. The constructor ties the buttons to accept and reject and, unless empty
 * input is allowed, lets each edit by the user re-evaluate the OK button. After the modal run the
 * helper reads the text from the dialog and trims it.
 */
#include "widgets/improvedinputdialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/guardedmodal.h"
#include "widgets/initialgeometry.h"

ImprovedInputDialog::ImprovedInputDialog(QWidget* parent, const QString& title, const QString& label,
                                         int maxLength, const QString& text, const QIcon& icon, bool allowEmpty,
                                         bool okOnly)
    : QDialog(parent, Qt::WindowSystemMenuHint) {
    setWindowTitle(title);
    if (!icon.isNull())
        setWindowIcon(icon);
    auto* labelWidget = new QLabel(label, this);
    m_lineEdit = new QLineEdit(text, this);
    m_lineEdit->setMaxLength(maxLength);
    // Even without a Cancel button Escape still rejects the dialog, so a caller has to look at *ok
    // in this case too.
    if (okOnly) {
        m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok, this);
        m_buttonBox->setCenterButtons(true);
    } else {
        m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    }
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(labelWidget);
    layout->addWidget(m_lineEdit);
    layout->addWidget(m_buttonBox);
    if (!allowEmpty) {
        // textEdited reports edits by the user only, so the preset text has to be judged once
        // here.
        m_buttonBox->button(QDialogButtonBox::Ok)->setEnabled(!text.isEmpty());
        connect(m_lineEdit, &QLineEdit::textEdited, this, &ImprovedInputDialog::onTextEdited);
    }
    // The layout alone would give the width of the line edit, too narrow
    // for titles such as "Kick from Server".
    initialgeometry::apply(this, QSize(), true);
}

void ImprovedInputDialog::onTextEdited(const QString& text) {
    // Blanks count as empty because the result is trimmed: " a " enables OK and yields "a", while
    // "   " disables it.
    m_buttonBox->button(QDialogButtonBox::Ok)->setEnabled(!text.trimmed().isEmpty());
}

QString ImprovedInputDialog::getText(QWidget* parent, const QString& title, const QString& label, int maxLength,
                                     const QString& text, bool* ok, const QIcon& icon, bool allowEmpty,
                                     bool okOnly) {
    // On the heap, watched: the parent may be deleted while it runs (a lost
    // connection closes its window), which counts as a cancel.
    GuardedModal<ImprovedInputDialog> dialog(parent, title, label, maxLength, text, icon, allowEmpty, okOnly);
    // A missing value counts as not accepted, so the dialog is dereferenced for its text only
    // after a real OK.
    const std::optional<int> result = dialog.exec();
    const bool accepted = result.has_value() && *result == QDialog::Accepted;
    if (ok)
        *ok = accepted;
    return accepted ? dialog->m_lineEdit->text().trimmed() : QString();
}
