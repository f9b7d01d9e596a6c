/*
 * Shows a notice given as rich text and keeps the user's choice not to see it again. The
 * constructor builds the text, the check box and the OK button, which runs accept(), and accept()
 * writes the choice to the settings before the dialog closes.
 */
#include "bookmarksinfodialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "foundation/settings/settingsdatabase.h"

BookmarkInfoDialog::BookmarkInfoDialog(const QString& richText, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Information"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    m_pTextLabel = new QLabel(this);
    m_pTextLabel->setTextFormat(Qt::RichText);
    m_pTextLabel->setText(richText);
    layout->addWidget(m_pTextLabel);
    auto* row = new QHBoxLayout;
    m_pDoNotShowAgainCheckBox = new QCheckBox(tr("Do not show again"), this);
    row->addWidget(m_pDoNotShowAgainCheckBox);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Horizontal, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &BookmarkInfoDialog::accept);
    row->addWidget(buttons);
    layout->addLayout(row);
}

void BookmarkInfoDialog::accept() {
    SettingsDatabase* db = SettingsDatabase::instance();
    // Ticked stores false under "Ask"; unticked removes the key instead of storing true, so a
    // choice kept earlier is undone.
    if (m_pDoNotShowAgainCheckBox->isChecked())
        db->setValue(QStringLiteral("Ask"), QStringLiteral("BookmarkPropertyInfo"), false);
    else
        db->remove(QStringLiteral("Ask"), QStringLiteral("BookmarkPropertyInfo"));
    QDialog::accept();
}
