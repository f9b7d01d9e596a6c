#pragma once
// Asks for one set of values to give a whole category of permissions at
// once: a value for its boolean permissions, one for its integer ones, and
// the skip and negated flags. The tree opens it from a category row.

#include <QDialog>
#include <QPersistentModelIndex>

#include <memory>

#include <vmxclient/vmxclient_types.h>

class PermissionsManager;
namespace Ui {
class PermissionValuesDialogUI;
}

// The answer; valid only while editGroupFinished is delivered.
struct PermGroupValues {
    int intValue = 0;
    bool boolValue = true;
    bool skip = false;
    bool negated = false;
};

class PermissionValuesDialog : public QDialog {
    Q_OBJECT
public:
    PermissionValuesDialog(QWidget* parent, uint64 groupID, const QModelIndex& index);
    ~PermissionValuesDialog() override;

    // The starting values, before every showing: Active checked, no flags,
    // the integer value the own "i_group_modify_power" (0 when unknown).
    void reset(const PermissionsManager* manager);

    Ui::PermissionValuesDialogUI* form() const { return m_ui.get(); }

signals:
    // Receivers use the record during the emission (direct connection).
    void editGroupFinished(const QPersistentModelIndex& index, uint64 groupID, const PermGroupValues* values);

private slots:
    void onAccepted();

private:
    std::unique_ptr<Ui::PermissionValuesDialogUI> m_ui;
    const uint64 m_groupID;
    const QPersistentModelIndex m_index;
};
