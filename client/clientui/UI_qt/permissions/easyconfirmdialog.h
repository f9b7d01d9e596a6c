#pragma once
// The question before an apply would delete permissions of a group that no
// template and no control of the basic page stands for: keep or remove
// them. With the advanced switch on, the names can be unfolded.

#include <QDialog>
#include <QList>

class MoreLessButton;
class PermissionsManager;
class QPushButton;
class QTextEdit;

class EasyConfirmDialog : public QDialog {
    Q_OBJECT
public:
    // Rejected: Keep (also Esc and closing); Accepted: Remove.
    EasyConfirmDialog(PermissionsManager* permissionsManager, const QList<uint>* permissionIDs, QWidget* parent);

private:
    MoreLessButton* m_moreButton = nullptr;
    QWidget* m_moreWidget = nullptr;
    QTextEdit* m_list = nullptr;
};
