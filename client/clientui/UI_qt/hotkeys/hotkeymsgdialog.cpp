/*
 * Builds the question or warning shown for one hotkey and turns the choice into a profile name.
 * The constructor does nearly all the work: a non-empty usedHotkey selects the warning form
 * without profile group and Ok button, an empty one the question form, worded by deleting. The
 * combo box carries each profile name both as text and as item data, and selectedProfile reads the
 * answer back from there, so it has to be asked while the dialog still exists.
 */
#include "hotkeys/hotkeymsgdialog.h"

#include <QPushButton>
#include <QStyle>

#include "foundation/bbcodetext.h"
#include "hotkeys/hotkeyprofilenames.h"
#include "ui_hotkeymsgdialog.h"

namespace {
// Item data of the "All" entry; unlike its text it is not translated.
const QString kAllData = QStringLiteral("ALL");
}

HotkeyMsgDialog::HotkeyMsgDialog(QWidget* parent, bool deleting, const QString& usedHotkey)
    : QDialog(parent), m_ui(std::make_unique<Ui::HotkeyMsgDialog>()) {
    m_ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    setWindowTitle(deleting ? tr("Deleting Hotkey...") : tr("Inserting Hotkey..."));
    const QString verb = deleting ? tr("deleted") : tr("inserted");

    QIcon icon;
    if (!usedHotkey.isEmpty()) {
        // Key names come from the hardware and may hold "<" or "&".
        m_ui->textLabel->setText(QStringLiteral("<b>") +
                                 tr("Warning, the Hotkey [ %1 ] already used.").arg(escapeHtml(usedHotkey)) +
                                 QStringLiteral("</b>") + QStringLiteral("<p><em>") +
                                 tr("Please choose another Hotkey.") + QStringLiteral("</em></p>"));
        m_ui->hotkeyGroupBox->hide();
        // button(Ok) is null when the form has no Ok button, so the form must keep one.
        m_ui->buttonBox->button(QDialogButtonBox::Ok)->hide();
        icon = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    } else {
        m_ui->textLabel->setText(QStringLiteral("<b>") + tr("Please choose where the Hotkey should be %1.").arg(verb) +
                                 QStringLiteral("</b>"));
        icon = style()->standardIcon(QStyle::SP_MessageBoxQuestion);
        if (!deleting)
            m_ui->hintLabel->setText(QStringLiteral("<em>") + tr("Note that existing Hotkeys will be overwritten.") +
                                     QStringLiteral("</em>"));
    }

    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    m_ui->imageLabel->setPixmap(icon.pixmap(iconSize, iconSize));
    m_ui->imageLabel->setFixedSize(iconSize, iconSize);

    const QStringList profiles = HotkeyProfileNames::names();
    for (const QString& name : profiles) m_ui->hotkeyComboBox->addItem(name, name);
    // With a single profile "All" would mean the same as that profile, so it is left out. The
    // entry just added is the last one, hence count() - 1 for its font.
    if (profiles.size() >= 2) {
        m_ui->hotkeyComboBox->addItem(tr("All"), kAllData);
        QFont font = m_ui->hotkeyComboBox->font();
        font.setBold(true);
        font.setItalic(true);
        m_ui->hotkeyComboBox->setItemData(m_ui->hotkeyComboBox->count() - 1, font, Qt::FontRole);
    }

    m_ui->hotkeyLabel->setText(tr("%1 Hotkey in Hotkey Profile").arg(deleting ? tr("Delete") : tr("Insert")));
    // Caps the dialog at its present size: it can shrink but not grow.
    setMaximumSize(size());
}

HotkeyMsgDialog::~HotkeyMsgDialog() = default;

QString HotkeyMsgDialog::selectedProfile() const {
    const int index = m_ui->hotkeyComboBox->currentIndex();
    const QString data = m_ui->hotkeyComboBox->itemData(index).toString();
    // Both text and data must match. A profile named "ALL" has the same data but another text, and
    // one named like the translated "All" has its own name as data; either test alone would take
    // it for the entry.
    if (m_ui->hotkeyComboBox->itemText(index) == tr("All") && data == kAllData) return QString();
    return data;
}

// setupUi connects this slot by its name, so it must keep matching the object name buttonBox.
void HotkeyMsgDialog::on_buttonBox_clicked(QAbstractButton* button) {
    if (m_ui->buttonBox->buttonRole(button) == QDialogButtonBox::AcceptRole)
        accept();
    else
        reject();
}
