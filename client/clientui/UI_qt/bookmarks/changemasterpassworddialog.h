#pragma once
// Lets the user choose a new master password for the secrets file; when one
// is in force it must be typed first. Only validates and returns the new
// password: the caller applies it.

#include <QDialog>

class QDialogButtonBox;
class QLineEdit;

class ChangeMasterPasswordDialog : public QDialog {
    Q_OBJECT

public:
    ChangeMasterPasswordDialog(const QString& currentPassword, QWidget* parent);

    // True and `newPassword` set when the user confirmed; else false and
    // `newPassword` untouched.
    static bool getNewPassword(const QString& currentPassword, QString& newPassword, QWidget* parent);

    QString newPassword() const;

public slots:
    void onPasswordChanged();

private:
    QString m_currentPassword;
    QLineEdit* m_currentPasswordLineEdit = nullptr;
    QLineEdit* m_newPasswordLineEdit = nullptr;
    QLineEdit* m_checkPasswordLineEdit = nullptr;
    QDialogButtonBox* m_buttonBox = nullptr;
};
