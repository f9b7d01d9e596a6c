#pragma once
// Asks for the name of a new profile and whether to base it on the default
// settings or on a copy of an existing profile. Run modally by the caller.

#include <QDialog>
#include <QStringList>

#include <memory>

namespace Ui {
class CreateProfileDialog;
}

class CreateProfileDialog : public QDialog {
    Q_OBJECT

public:
    CreateProfileDialog(QWidget* parent, const QStringList& existingNames);
    ~CreateProfileDialog() override;

    // The name as typed, whether to copy, and the index of the profile to
    // copy (-1 when not copying).
    void getValues(QString& name, bool& copy, int& copyIndex) const;

    // Why the name cannot be used, or empty when it can.
    static QString nameProblem(const QString& name, const QStringList& existingNames);

public slots:
    // Connected by name by the form.
    void on_profileCopyComboBox_activated(int index);
    void on_profileNameLineEdit_textChanged(const QString& name);

private:
    QStringList m_existingNames;
    std::unique_ptr<Ui::CreateProfileDialog> m_ui;
};
