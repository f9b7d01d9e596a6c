#pragma once
// The question before an apply would delete permissions of a group that no
// template and no control of the basic page stands for: keep or remove
// them. With the advanced switch on, the names can be unfolded.

#include <QDialog>
#include <QList>

#include "ui_EasyConfirmDialog.h"

class PermissionsManager;

class EasyConfirmDialog : public QDialog, private Ui_EasyConfirmDialog {
    Q_OBJECT
public:
    // Rejected: Keep (also Esc and closing); Accepted: Remove.
    EasyConfirmDialog(PermissionsManager* permissionsManager, const QList<uint>* permissionIDs, QWidget* parent);
};
