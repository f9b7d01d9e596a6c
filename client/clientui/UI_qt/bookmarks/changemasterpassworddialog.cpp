/*
 * Asks for a new master password in three fields whose validity is worked out afresh on every
 * edit. Each textChanged signal runs onPasswordChanged, which reads the current texts and sets the
 * enabled states, so no verdict is stored that could go stale. getNewPassword is the modal way in:
 * it builds the dialog, runs it, copies the result out and deletes it.
 */
#include "changemasterpassworddialog.h"
#include "ui_changemasterpassworddialog.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "widgets/dialogprompts.h"
#include "foundation/filehelpers.h"

namespace {
// At least six characters (code points, not bytes or UTF-16 units).
constexpr qsizetype kMinimumLength = 6;

// toUcs4 joins a surrogate pair into one element, so three emoji of two UTF-16 units each count as
// 3, not 6, and are too short.
qsizetype codePoints(const QString& text) {
    return static_cast<qsizetype>(text.toUcs4().size());
}
}  // namespace

ChangeMasterPasswordDialog::ChangeMasterPasswordDialog(const QString& currentPassword, QWidget* parent)
    : QDialog(parent), m_currentPassword(currentPassword), m_ui(std::make_unique<Ui::ChangeMasterPasswordDialog>()) {
    m_ui->setupUi(this);

    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (QLineEdit* edit : {m_ui->currentPasswordLineEdit, m_ui->newPasswordLineEdit, m_ui->checkPasswordLineEdit})
        connect(edit, &QLineEdit::textChanged, this, &ChangeMasterPasswordDialog::onPasswordChanged);

    if (m_currentPassword.isEmpty()) {
        m_ui->currentPasswordLineEdit->hide();
        syncLabelBuddyVisibility(this);
    }
    // No edit has happened yet, so this first run is what turns OK off: the empty new password has
    // 0 code points.
    onPasswordChanged();
}

ChangeMasterPasswordDialog::~ChangeMasterPasswordDialog() = default;

void ChangeMasterPasswordDialog::onPasswordChanged() {
    const bool currentOk = m_currentPassword.isEmpty() || m_ui->currentPasswordLineEdit->text() == m_currentPassword;
    const QString fresh = m_ui->newPasswordLineEdit->text();
    const bool newOk = fresh == m_ui->checkPasswordLineEdit->text() && codePoints(fresh) >= kMinimumLength;
    // A wrong current password locks both new fields but keeps what they hold.
    m_ui->newPasswordLineEdit->setEnabled(currentOk);
    m_ui->checkPasswordLineEdit->setEnabled(currentOk);
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(currentOk && newOk);
}

QString ChangeMasterPasswordDialog::newPassword() const {
    return m_ui->newPasswordLineEdit->text();
}

bool ChangeMasterPasswordDialog::getNewPassword(const QString& currentPassword, QString& newPassword,
                                                QWidget* parent) {
    // On the heap, watched: a parent deleted while the dialog runs takes
    // it along, which is a cancel.
    QPointer<ChangeMasterPasswordDialog> dialog = new ChangeMasterPasswordDialog(currentPassword, parent);
    const int result = DialogPrompts::current().exec(dialog);
    if (dialog.isNull()) return false;
    const bool accepted = result == QDialog::Accepted;
    if (accepted) newPassword = dialog->newPassword();
    delete dialog.data();
    return accepted;
}
