#include "awaydialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogprompts.h"
#include "foundation/iconmanager.h"
#include "textlimits.h"

namespace {
constexpr int kMessageMax = 80;
}

AwayDialog::AwayDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("awayDialog"));
    setWindowTitle(tr("Set Away Message"));
    resize(259, 95);
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_away.png")));

    auto* label = new QLabel(tr("Message:"));
    label->setObjectName(QStringLiteral("label"));
    auto* label2 = new QLabel(tr("Preset:"));
    label2->setObjectName(QStringLiteral("label_2"));
    label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_presetComboBox = new QComboBox;
    m_presetComboBox->setObjectName(QStringLiteral("presetComboBox"));
    m_presetComboBox->setMinimumWidth(100);
    m_messageLineEdit = new QLineEdit;
    m_messageLineEdit->setObjectName(QStringLiteral("messageLineEdit"));
    auto* buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addStretch();
    top->addWidget(label2);
    top->addWidget(m_presetComboBox);
    layout->addLayout(top);
    layout->addWidget(m_messageLineEdit);
    layout->addWidget(buttonBox);
    setTabOrder(m_messageLineEdit, m_presetComboBox);
    setTabOrder(m_presetComboBox, buttonBox);

    m_presets = AwayPresetStore::current().loadPresets();
    m_presetComboBox->addItem(QStringLiteral("<None>"), QVariant());
    for (const AwayPresetStore::Preset& preset : m_presets)
        if (preset.type == 0) m_presetComboBox->addItem(preset.name, preset.message);

    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_messageLineEdit->setFocus();
    QPushButton* save = buttonBox->addButton(tr("Save"), QDialogButtonBox::ActionRole);
    save->setObjectName(QStringLiteral("saveButton"));
    connect(save, &QPushButton::clicked, this, qOverload<>(&AwayDialog::onSavePreset));
    connect(m_presetComboBox, &QComboBox::activated, this, &AwayDialog::onPresetActivated);
    m_messageLineEdit->setMaxLength(kMessageMax);
    textlimits::guardWholeCharacters(m_messageLineEdit);
}

QString AwayDialog::awayMessage() const {
    return m_messageLineEdit->text();
}

void AwayDialog::onPresetActivated(int) {
    m_messageLineEdit->setText(m_presetComboBox->currentData().toString());
}

void AwayDialog::onSavePreset(const QString& givenName) {
    QString name = givenName;
    if (name.isEmpty() && m_presetComboBox->currentIndex() != 0) name = m_presetComboBox->currentText();
    bool ok = false;
    name = DialogPrompts::current().getText(this, tr("Save Preset"), tr("Preset name:"), QLineEdit::Normal, name, &ok);
    if (!ok && name.isEmpty()) return;

    int existing = -1;
    for (int i = 0; i < m_presets.size(); ++i)
        if (m_presets.at(i).name == name) existing = i;
    if (existing >= 0) {
        const auto answer = DialogPrompts::current().question(
            this, tr("Save Preset"), tr("This will overwrite your preset %1. Do you wish to continue?").arg(name),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton);
        if (answer != QMessageBox::Ok) return;
        AwayPresetStore::Preset& preset = m_presets[existing];
        preset.message = awayMessage();
        preset.index = -1;
        preset.time = 0;
    } else {
        AwayPresetStore::Preset preset;
        preset.name = AwayPresetStore::uniqueName(name, m_presets);
        preset.message = awayMessage();
        m_presets.append(preset);
    }
    AwayPresetStore::current().savePresets(m_presets);
    accept();
}
