#pragma once
// The Security page of the options window: remembered channel passwords,
// the master password of the secrets file, the clean-up at exit, the cache
// clearing dialog and the identity manager. The master password lives in
// the secrets file service; the page only holds the one waiting for apply
// and hands it over. It is typed into password fields only and written
// nowhere else.

#include <QString>

#include "ui_securitysetupdialog.h"
#include "widgets/abstractoptionspage.h"

class SecuritySetupDialog : public AbstractOptionsPage, public Ui::securitySetupDialog {
    Q_OBJECT

public:
    explicit SecuritySetupDialog(QWidget* parent = nullptr);

public slots:
    void onCheckChanges();
    void on_saveChannelPasswordsCheckBox_clicked(bool checked);
    void on_masterPasswordCheckBox_clicked(bool checked);
    void on_changeMasterPasswordPushButton_clicked();
    void on_clearChannelPasswordsPushButton_clicked();
    void on_clearLocalDataButton_clicked();

    void apply() override;
    void restore() override;

private:
    // The master password apply hands to the secrets file; the current one
    // after restore and after apply.
    QString m_pendingMasterPassword;
};
