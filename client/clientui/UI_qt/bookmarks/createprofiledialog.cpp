/*
 * Checks a profile name while it is typed and reports how the new profile should start. Each
 * change of the name runs nameProblem, whose answer drives the tool tip, the beep and the OK
 * button. The caller reads the outcome through getValues after running the dialog.
 */
#include "createprofiledialog.h"
#include "ui_createprofiledialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolTip>

#include "widgets/initialgeometry.h"

CreateProfileDialog::CreateProfileDialog(QWidget* parent, const QStringList& existingNames)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_existingNames(existingNames),
      m_ui(std::make_unique<Ui::CreateProfileDialog>()) {
    m_ui->setupUi(this);
    m_ui->profileCopyComboBox->addItems(existingNames);
    // The field starts empty and sends no signal, so this call turns OK off. An empty name has no
    // problem text and causes no beep.
    on_profileNameLineEdit_textChanged(QString());
    // The form's size where the style's texts fit into it.
    initialgeometry::apply(this, QSize(386, 183));
}

CreateProfileDialog::~CreateProfileDialog() = default;

// Only the exact "All" is reserved, while existing names clash in any case: "music" is refused
// when "Music" exists.
QString CreateProfileDialog::nameProblem(const QString& name, const QStringList& existingNames) {
    if (name == QLatin1String("All")) return tr("The profile name \"All\" is prohibited.");
    if (existingNames.contains(name, Qt::CaseInsensitive)) return tr("The profile name \"%1\" already exists.").arg(name);
    return {};
}

void CreateProfileDialog::getValues(QString& name, bool& copy, int& copyIndex) const {
    name = m_ui->profileNameLineEdit->text();
    copy = m_ui->profileCopyButton->isChecked();
    // The box was filled from existingNames in order, so the index also fits the list passed to
    // the constructor.
    copyIndex = copy ? m_ui->profileCopyComboBox->currentIndex() : -1;
}

void CreateProfileDialog::on_profileCopyComboBox_activated(int index) {
    // activated comes only from a choice by the user, so filling the box does not switch to
    // copying.
    if (index != -1) m_ui->profileCopyButton->setChecked(true);
}

void CreateProfileDialog::on_profileNameLineEdit_textChanged(const QString& name) {
    const QString problem = nameProblem(name, m_existingNames);
    const QPoint at = m_ui->profileNameLineEdit->mapToGlobal(QPoint(0, 0));
    if (!problem.isEmpty()) {
        QApplication::beep();
        QToolTip::showText(at, problem, m_ui->profileNameLineEdit);
    } else {
        // An empty text hides a tip left from the previous name.
        QToolTip::showText(at, QString(), m_ui->profileNameLineEdit);
    }
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(!name.isEmpty() && problem.isEmpty());
}
