#pragma once
// Sets the phonetic nickname of the current server connection (how text to
// speech pronounces the user's name), with a button to hear it first.

#include <QDialog>
#include <QString>

#include <functional>

namespace Ui {
class PhoneticNicknameDialog;
}

class PhoneticNicknameDialog : public QDialog {
    Q_OBJECT

public:
    // The text-to-speech engine: speaks the UTF-8 text as the client name
    // of the template "${clientname}". Unset, or `available` answering
    // false when a dialog is made (the engine failed to start): there is no
    // engine and the dialog only offers Cancel.
    using Speaker = std::function<void(const QByteArray& clientName)>;
    static void setSpeaker(Speaker speaker, std::function<bool()> available = {});
    static bool hasSpeaker();

    // Makes the one dialog when there is none, then shows and activates it;
    // returns it only when this call made it.
    static PhoneticNicknameDialog* showPhoneticNicknameDialog(QWidget* parent, const QString& phoneticNickname);
    static PhoneticNicknameDialog* instance() { return m_instance; }

    PhoneticNicknameDialog(QWidget* parent, const QString& phoneticNickname);
    ~PhoneticNicknameDialog() override;

    Ui::PhoneticNicknameDialog* form() const { return m_ui; }

signals:
    void phoneticNicknameChanged(const QString& phoneticNickname);

private slots:
    void on_playButton_clicked();
    void onPhoneticNicknameAccepted();

private:
    Ui::PhoneticNicknameDialog* m_ui;
    static PhoneticNicknameDialog* m_instance;
};
