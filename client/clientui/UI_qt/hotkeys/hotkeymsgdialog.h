#pragma once
// Asks in which hotkey profile a hotkey made or removed outside the
// Hotkeys page goes: one named profile, or "All". With a key combination
// already in use it only warns and can only be cancelled. The caller opens
// it only when at least two hotkey profiles exist.

#include <QDialog>
#include <QString>

#include <memory>

class QAbstractButton;

namespace Ui {
class HotkeyMsgDialog;
}

class HotkeyMsgDialog : public QDialog {
    Q_OBJECT

public:
    HotkeyMsgDialog(QWidget* parent, bool deleting, const QString& usedHotkey);
    ~HotkeyMsgDialog() override;

    // The chosen profile's name; empty for "All".
    QString selectedProfile() const;

private slots:
    void on_buttonBox_clicked(QAbstractButton* button);

private:
    std::unique_ptr<Ui::HotkeyMsgDialog> m_ui;
};
