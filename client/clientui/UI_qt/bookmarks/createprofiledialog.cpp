#include "createprofiledialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolTip>

CreateProfileDialog::CreateProfileDialog(QWidget* parent, const QStringList& existingNames)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_existingNames(existingNames) {
    setObjectName(QStringLiteral("createProfileDialog"));
    setWindowTitle(tr("Create Profile"));
    resize(386, 183);

    auto* label = new QLabel(tr("Profile Name:"));
    label->setObjectName(QStringLiteral("label"));
    m_profileNameLineEdit = new QLineEdit;
    m_profileNameLineEdit->setObjectName(QStringLiteral("profileNameLineEdit"));
    m_profileNameLineEdit->setMaxLength(60);
    auto* groupBox = new QGroupBox(tr("Create Profile Using:"));
    groupBox->setObjectName(QStringLiteral("groupBox"));
    m_defaultSettingsButton = new QRadioButton(tr("Default Settings"));
    m_defaultSettingsButton->setObjectName(QStringLiteral("defaultSettingsButton"));
    m_defaultSettingsButton->setChecked(true);
    m_profileCopyButton = new QRadioButton(tr("Profile Copy from:"));
    m_profileCopyButton->setObjectName(QStringLiteral("profileCopyButton"));
    m_profileCopyComboBox = new QComboBox;
    m_profileCopyComboBox->setObjectName(QStringLiteral("profileCopyComboBox"));
    m_profileCopyComboBox->addItems(existingNames);
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));

    auto* groupLayout = new QGridLayout(groupBox);
    groupLayout->addWidget(m_defaultSettingsButton, 0, 0);
    groupLayout->addWidget(m_profileCopyButton, 1, 0);
    groupLayout->addWidget(m_profileCopyComboBox, 1, 1);
    auto* layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(m_profileNameLineEdit, 0, 1);
    layout->addWidget(groupBox, 1, 0, 1, 2);
    layout->addWidget(m_buttonBox, 2, 0, 1, 2);

    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_profileCopyComboBox, &QComboBox::activated, this, &CreateProfileDialog::on_profileCopyComboBox_activated);
    connect(m_profileNameLineEdit, &QLineEdit::textChanged, this,
            &CreateProfileDialog::on_profileNameLineEdit_textChanged);
    on_profileNameLineEdit_textChanged(QString());
}

QString CreateProfileDialog::nameProblem(const QString& name, const QStringList& existingNames) {
    if (name == QLatin1String("All")) return tr("The profile name \"All\" is prohibited.");
    if (existingNames.contains(name, Qt::CaseInsensitive)) return tr("The profile name \"%1\" already exists.").arg(name);
    return {};
}

void CreateProfileDialog::getValues(QString& name, bool& copy, int& copyIndex) const {
    name = m_profileNameLineEdit->text();
    copy = m_profileCopyButton->isChecked();
    copyIndex = copy ? m_profileCopyComboBox->currentIndex() : -1;
}

void CreateProfileDialog::on_profileCopyComboBox_activated(int index) {
    if (index != -1) m_profileCopyButton->setChecked(true);
}

void CreateProfileDialog::on_profileNameLineEdit_textChanged(const QString& name) {
    const QString problem = nameProblem(name, m_existingNames);
    const QPoint at = m_profileNameLineEdit->mapToGlobal(QPoint(0, 0));
    if (!problem.isEmpty()) {
        QApplication::beep();
        QToolTip::showText(at, problem, m_profileNameLineEdit);
    } else {
        QToolTip::showText(at, QString(), m_profileNameLineEdit);
    }
    m_buttonBox->button(QDialogButtonBox::Ok)->setEnabled(!name.isEmpty() && problem.isEmpty());
}
