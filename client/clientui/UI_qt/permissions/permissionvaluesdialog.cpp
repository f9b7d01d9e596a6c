/*
 * Fills a small form with starting values and, once it is accepted, packs the state of its
 * controls into one record and emits that with the group and index given at construction. Whatever
 * the user leaves in the controls between reset() and onAccepted() is what receivers get.
 */
#include "permissionvaluesdialog.h"

#include "permissionnametable.h"
#include "permissionsmanager.h"
#include "ui_permissionvaluesdialog.h"

PermissionValuesDialog::PermissionValuesDialog(QWidget* parent, uint64 groupID, const QModelIndex& index)
    : QDialog(parent), m_ui(std::make_unique<Ui::PermissionValuesDialogUI>()), m_groupID(groupID), m_index(index)
{
    m_ui->setupUi(this);
    // Tied to accepted() alone, so rejecting the dialog emits nothing.
    connect(this, &QDialog::accepted, this, &PermissionValuesDialog::onAccepted);
}

PermissionValuesDialog::~PermissionValuesDialog() = default;

void PermissionValuesDialog::reset(const PermissionsManager* manager)
{
    m_ui->bValCheckBox->setChecked(true);
    m_ui->skipCheckBox->setChecked(false);
    m_ui->negatedCheckBox->setChecked(false);
    // Stays false without a manager, so the spin box then starts at 0.
    bool known = false;
    const int power = manager != nullptr
                          ? manager->getNeededPermission(
                                QString::fromLatin1(permissionnametable::kNames[permissionnametable::kGroupModifyPower]),
                                &known)
                          : 0;
    // The spin box clamps a value outside its range.
    m_ui->iValSpinBox->setValue(known ? power : 0);
}

void PermissionValuesDialog::onAccepted()
{
    PermGroupValues values;
    values.intValue = m_ui->iValSpinBox->value();
    values.boolValue = m_ui->bValCheckBox->isChecked();
    values.skip = m_ui->skipCheckBox->isChecked();
    values.negated = m_ui->negatedCheckBox->isChecked();
    emit editGroupFinished(m_index, m_groupID, &values);
}
