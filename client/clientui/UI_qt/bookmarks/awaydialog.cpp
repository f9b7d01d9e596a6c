/*
 * Lets the user type an away message or fill it in from a preset, and saves the message as a
 * preset on request. The presets are loaded once, in the constructor, into m_presets; saving
 * changes that list and hands all of it back to the store. A successful save also accepts the
 * dialog, so the caller sees the same result as for OK and can read awayMessage().
 */
#include "awaydialog.h"
#include "ui_awaydialog.h"

#include <QPointer>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

#include "widgets/dialogprompts.h"
#include "foundation/iconmanager.h"
#include "textlimits.h"

AwayDialog::AwayDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::awayDialog>()) {
    m_ui->setupUi(this);
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_away.png")));
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    m_presets = AwayPresetStore::current().loadPresets();
    // Index 0 carries an empty value, so picking it clears the message; onSavePreset() also relies
    // on it being first.
    m_ui->presetComboBox->addItem(QStringLiteral("<None>"), QVariant());
    // Only presets of type 0 are offered, but the others stay in m_presets and so are kept when
    // the list is saved.
    for (const AwayPresetStore::Preset& preset : m_presets)
        if (preset.type == 0) m_ui->presetComboBox->addItem(preset.name, preset.message);

    m_ui->messageLineEdit->setFocus();
    // ActionRole triggers neither accepted nor rejected, so the dialog stays open until
    // onSavePreset() decides.
    QPushButton* save = m_ui->buttonBox->addButton(tr("Save"), QDialogButtonBox::ActionRole);
    save->setObjectName(QStringLiteral("saveButton"));
    connect(save, &QPushButton::clicked, this, qOverload<>(&AwayDialog::onSavePreset));
    connect(m_ui->presetComboBox, &QComboBox::activated, this, &AwayDialog::onPresetActivated);
    // The form limits the message to 80 characters; a cut never leaves half
    // a character behind.
    textlimits::guardWholeCharacters(m_ui->messageLineEdit);
}

// Defined here because unique_ptr needs the complete Ui::awayDialog to delete it, and the header
// only declares it.
AwayDialog::~AwayDialog() = default;

QString AwayDialog::awayMessage() const {
    return m_ui->messageLineEdit->text();
}

void AwayDialog::onPresetActivated(int) {
    m_ui->messageLineEdit->setText(m_ui->presetComboBox->currentData().toString());
}

void AwayDialog::onSavePreset(const QString& givenName) {
    QString name = givenName;
    // With no name given, the prompt starts with the selected preset's name, which makes updating
    // that preset the easy path.
    if (name.isEmpty() && m_ui->presetComboBox->currentIndex() != 0) name = m_ui->presetComboBox->currentText();
    bool ok = false;
    // The dialog may go while a prompt runs (the quit closing it): then
    // nothing is left to save into.
    QPointer<AwayDialog> self(this);
    name = DialogPrompts::current().getText(this, tr("Save Preset"), tr("Preset name:"), QLineEdit::Normal, name, &ok);
    if (self.isNull() || (!ok && name.isEmpty())) return;

    // Names are compared across all types, including presets the combo box does not list.
    int existing = -1;
    for (int i = 0; i < m_presets.size(); ++i)
        if (m_presets.at(i).name == name) existing = i;
    if (existing >= 0) {
        const auto answer = DialogPrompts::current().question(
            this, tr("Save Preset"), tr("This will overwrite your preset %1. Do you wish to continue?").arg(name),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton);
        if (self.isNull() || answer != QMessageBox::Ok) return;
        AwayPresetStore::Preset& preset = m_presets[existing];
        preset.message = awayMessage();
        preset.index = -1;
        preset.time = 0;
    } else {
        AwayPresetStore::Preset preset;
        // A name that reaches this point matches no preset, so it is kept as typed; an empty one
        // becomes the translated "New Preset", numbered if that is taken.
        preset.name = AwayPresetStore::uniqueName(name, m_presets);
        preset.message = awayMessage();
        m_presets.append(preset);
    }
    AwayPresetStore::current().savePresets(m_presets);
    accept();
}
