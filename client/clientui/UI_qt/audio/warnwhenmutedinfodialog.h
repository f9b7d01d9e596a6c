#pragma once
// Explains once, the first time the user talks while the microphone is
// muted, why the tab beeps, and offers to switch the beep off. Non-modal;
// deletes itself when closed.

#include <QDialog>

#include "ui_warnwhenmutedinfodialog.h"

class WarnWhenMutedInfoDialog : public QDialog, private Ui::WarnWhenMutedInfoDialog {
    Q_OBJECT

public:
    // Marks the explanation as shown ("Misc"/"WarnWhenMutedInfoShown").
    explicit WarnWhenMutedInfoDialog(QWidget* owner);
    ~WarnWhenMutedInfoDialog() override;

    // True when the explanation was shown before (read once, then cached).
    static bool showIfNeeded();
    // "Reset Confirmations": the next occasion explains again.
    static void resetShown();

    QLabel* icon() const { return iconLabel; }
    QPushButton* disable() const { return disableButton; }
    QPushButton* keepEnabled() const { return enableButton; }

signals:
    // "Disable" was chosen; the owner's cached copy of the setting is
    // cleared by whoever listens (the server tabs stop beeping at once).
    void warningDisabled();

public slots:
    void onDisableWarn();

private:
    QWidget* m_owner = nullptr;
};
