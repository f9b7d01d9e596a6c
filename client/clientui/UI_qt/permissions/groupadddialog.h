#pragma once
// Asks for the name of a new server or channel group and how to make it:
// by type in the advanced mode, by template otherwise. It only hands the
// answer to its group list; at most one dialog per list.

#include <QDialog>
#include <QHash>

class PermChunkGroups;
class QComboBox;
class QLineEdit;

class GroupAddDialog : public QDialog {
    Q_OBJECT
public:
    GroupAddDialog(bool serverGroups, QWidget* parent);
    ~GroupAddDialog() override;

    static void showGroupAddDialog(bool serverGroups, PermChunkGroups* parent);
    // The open dialog of a list, null when none.
    static GroupAddDialog* dialogOf(QWidget* parent) { return registry().value(parent, nullptr); }

    QLineEdit* nameLineEdit() const { return m_nameLineEdit; }
    QComboBox* comboBox() const { return m_comboBox; }

signals:
    void groupAddDialogAccepted(const QString& name, int type, int templateIndex);

public slots:
    void onAccepted();

private:
    static QHash<QWidget*, GroupAddDialog*>& registry();

    bool m_advanced = false;
    QLineEdit* m_nameLineEdit = nullptr;
    QComboBox* m_comboBox = nullptr;
    QWidget* m_registeredParent = nullptr;
};
