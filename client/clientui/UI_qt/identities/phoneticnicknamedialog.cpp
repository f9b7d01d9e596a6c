/*
 * Lets the user edit a phonetic nickname, hear it through a speaker function installed from
 * outside, and emits the text when the dialog is accepted. The speaker and its availability check
 * are static, so setSpeaker() has to run before a dialog is made for its fields to be enabled. One
 * shared dialog is tracked in m_instance, set by the constructor and cleared by the destructor.
 */
#include "phoneticnicknamedialog.h"

#include <QPushButton>

#include "foundation/iconmanager.h"
#include <vmxclient/vmxclient_types.h>

#include "foundation/uilog.h"
#include "ui_phoneticnicknamedialog.h"

PhoneticNicknameDialog* PhoneticNicknameDialog::m_instance = nullptr;

namespace {
constexpr int kMaxLength = 30;

PhoneticNicknameDialog::Speaker& speaker() {
    static PhoneticNicknameDialog::Speaker s;
    return s;
}

std::function<bool()>& speakerAvailable() {
    static std::function<bool()> available;
    return available;
}
}  // namespace

void PhoneticNicknameDialog::setSpeaker(Speaker s, std::function<bool()> available) {
    speaker() = std::move(s);
    speakerAvailable() = std::move(available);
}

// Without an availability check, a set speaker counts as available. The check is asked anew on
// each call, so the answer can change while a dialog is open.
bool PhoneticNicknameDialog::hasSpeaker() {
    return static_cast<bool>(speaker()) && (!speakerAvailable() || speakerAvailable()());
}

PhoneticNicknameDialog* PhoneticNicknameDialog::showPhoneticNicknameDialog(QWidget* parent,
                                                                          const QString& phoneticNickname) {
    // Stays null when a dialog is already open; that one keeps its text and the new nickname is
    // ignored.
    PhoneticNicknameDialog* made = nullptr;
    if (m_instance == nullptr) made = new PhoneticNicknameDialog(parent, phoneticNickname);
    m_instance->show();
    m_instance->activateWindow();
    return made;
}

PhoneticNicknameDialog::PhoneticNicknameDialog(QWidget* parent, const QString& phoneticNickname)
    : QDialog(parent, Qt::WindowSystemMenuHint),
      m_ui(new Ui::PhoneticNicknameDialog) {
    m_instance = this;
    setAttribute(Qt::WA_DeleteOnClose);
    m_ui->setupUi(this);
    // The line edit also cuts text set by code, so a nickname of 35 characters shows, and is later
    // emitted, with its first 30.
    m_ui->phoneticNicknameLineEdit->setMaxLength(kMaxLength);
    m_ui->phoneticNicknameLineEdit->setText(phoneticNickname);
    m_ui->playButton->setIcon(IconManager::instance()->getIcon(QStringLiteral("16x16_play.png")));
    connect(this, &QDialog::accepted, this, &PhoneticNicknameDialog::onPhoneticNicknameAccepted);
    if (!hasSpeaker()) {
        uilog::write(LogLevel_INFO, QStringLiteral("No text-to-speech engine available"), QString());
        m_ui->playButton->setEnabled(false);
        m_ui->phoneticNicknameLineEdit->setEnabled(false);
        // button() returns null if the form has no OK button.
        if (QPushButton* ok = m_ui->buttonBox->button(QDialogButtonBox::Ok)) ok->setEnabled(false);
    }
}

PhoneticNicknameDialog::~PhoneticNicknameDialog() {
    delete m_ui;
    if (m_instance == this) m_instance = nullptr;
}

void PhoneticNicknameDialog::on_playButton_clicked() {
    const QString text = m_ui->phoneticNicknameLineEdit->text();
    // Asked again because the engine may have gone since the dialog was made.
    if (text.isEmpty() || !hasSpeaker()) return;
    // The speech engine takes UTF-8; Latin-1 would lose every other letter.
    speaker()(text.toUtf8());
}

void PhoneticNicknameDialog::onPhoneticNicknameAccepted() { emit phoneticNicknameChanged(m_ui->phoneticNicknameLineEdit->text()); }
