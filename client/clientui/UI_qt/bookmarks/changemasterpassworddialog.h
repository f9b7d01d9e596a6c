#pragma once
// Lets the user choose a new master password for the secrets file; when one
// is in force it must be typed first. Only validates and returns the new
// password: the caller applies it.

#include <QDialog>

#include <memory>

namespace Ui {
class ChangeMasterPasswordDialog;
}

class ChangeMasterPasswordDialog : public QDialog {
    Q_OBJECT

public:
    ChangeMasterPasswordDialog(const QString& currentPassword, QWidget* parent);
    ~ChangeMasterPasswordDialog() override;

    // True and `newPassword` set when the user confirmed; else false and
    // `newPassword` untouched.
    static bool getNewPassword(const QString& currentPassword, QString& newPassword, QWidget* parent);

    QString newPassword() const;

public slots:
    void onPasswordChanged();

private:
    QString m_currentPassword;
    std::unique_ptr<Ui::ChangeMasterPasswordDialog> m_ui;
};
