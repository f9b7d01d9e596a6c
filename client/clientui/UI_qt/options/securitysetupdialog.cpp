/*
 * Keeps the check boxes and a pending master password apart from what is stored, and compares the
 * two after edits to tell the dialog whether something waits for apply. restore() loads the stored
 * state into the controls, and apply() writes the controls back. The two clearing buttons act at
 * once, outside that cycle. Prompts run their own event loop, in which the page can be deleted, so
 * code that uses the page after one checks a QPointer first.
 */
#include "options/securitysetupdialog.h"

#include <QPointer>
#include <QSettings>

#include "bookmarks/changemasterpassworddialog.h"
#include "foundation/channelpasswordcache.h"
#include "foundation/iconmanager.h"
#include "foundation/passwordconfigfile.h"
#include "foundation/settings/settingsdatabase.h"
#include "options/cacheclearer.h"
#include "shell/mainwindow.h"
#include "shell/vmxapplication.h"
#include "widgets/dialogprompts.h"

namespace {
const QString kTable = QStringLiteral("Application");
const QString kSaveChannelPasswords = QStringLiteral("SaveChannelPasswords");
const QString kClearCacheOnClose = QStringLiteral("ClearCacheOnClose");
const QString kClearURLsOnClose = QStringLiteral("ClearURLsOnClose");
const QString kChannelPasswordsGroup = QStringLiteral("ChannelPasswords");

// A key that was never written reads as false, so its box starts unchecked and counts as
// unchanged.
bool stored(const QString& key) { return SettingsDatabase::instance()->getValue(kTable, key, false).toBool(); }

// Null when there is no application object, no host, or a host widget of another class; the
// constructor then leaves the identities button unconnected.
MainWindow* programMainWindow() {
    VMXApplication* app = VMXApplication::instance();
    MainWindowHost* host = app ? app->mainWindow() : nullptr;
    return host ? qobject_cast<MainWindow*>(host->widget()) : nullptr;
}
}  // namespace

SecuritySetupDialog::SecuritySetupDialog(QWidget* parent)
    : AbstractOptionsPage(tr("Security"), IconManager::getIcon(QStringLiteral("32x32_security.png")), parent) {
    // Also links the on_object_signal slots by name, so renaming such a slot or its widget breaks
    // the link without a compile error.
    setupUi(this);
    setDescription(tr("Configure Security"));
    // Runs before the connects below, so the first filling of the boxes sets off no comparison on
    // a half-loaded page.
    restore();
    connect(clearCacheOnCloseCheckBox, &QCheckBox::toggled, this, &SecuritySetupDialog::onCheckChanges);
    connect(clearURLsOnCloseCheckBox, &QCheckBox::toggled, this, &SecuritySetupDialog::onCheckChanges);
    if (MainWindow* window = programMainWindow())
        connect(openIdentitiesPushButton, &QPushButton::clicked, window, &MainWindow::onIdentityManager);
}

// setChecked() emits toggled but not clicked, so restoring never opens the warning or the password
// dialog. On later calls toggled can start a comparison midway; the closing onCheckChanges()
// settles the result.
void SecuritySetupDialog::restore() {
    saveChannelPasswordsCheckBox->setChecked(stored(kSaveChannelPasswords));
    clearCacheOnCloseCheckBox->setChecked(stored(kClearCacheOnClose));
    clearURLsOnCloseCheckBox->setChecked(stored(kClearURLsOnClose));
    m_pendingMasterPassword = PasswordConfigFile::masterPassword();
    masterPasswordCheckBox->setChecked(!m_pendingMasterPassword.isEmpty());
    changeMasterPasswordPushButton->setEnabled(!m_pendingMasterPassword.isEmpty());
    onCheckChanges();
}

void SecuritySetupDialog::onCheckChanges() {
    const QString current = PasswordConfigFile::masterPassword();
    const bool masterSet = !current.isEmpty();
    // The last test covers a replaced password: with "a" in force and the box checked, a pending
    // "b" counts as a change and a pending "a" does not. With no password in force, the box alone
    // decides, whatever is pending.
    const bool changed = saveChannelPasswordsCheckBox->isChecked() != stored(kSaveChannelPasswords) ||
                         clearCacheOnCloseCheckBox->isChecked() != stored(kClearCacheOnClose) ||
                         clearURLsOnCloseCheckBox->isChecked() != stored(kClearURLsOnClose) ||
                         masterSet != masterPasswordCheckBox->isChecked() ||
                         (masterSet && masterPasswordCheckBox->isChecked() && m_pendingMasterPassword != current);
    setChanged(changed);
}

// The box is already checked when this runs. The warning only informs and does not take the check
// mark back.
void SecuritySetupDialog::on_saveChannelPasswordsCheckBox_clicked(bool checked) {
    if (checked) {
        QPointer<SecuritySetupDialog> self(this);
        DialogPrompts::current().warning(
            this, tr("Warning"),
            tr("Saving channel passwords to your computer might pose a security risk.\nThe passwords are saved to a "
               "file, which might be compromised if anyone gets access to it.\nIf you do not trust everybody who "
               "uses your computer, this option should not be enabled."));
        if (!self) return;
    }
    onCheckChanges();
}

void SecuritySetupDialog::on_masterPasswordCheckBox_clicked(bool checked) {
    // Opens the password dialog only when nothing is pending. Unchecking and checking again reuses
    // the pending password without a prompt.
    if (checked && m_pendingMasterPassword.isEmpty()) {
        QPointer<SecuritySetupDialog> self(this);
        on_changeMasterPasswordPushButton_clicked();
        if (!self) return;
    }
    onCheckChanges();
    // Follows the pending password, not the box, so the button stays enabled after the box is
    // unchecked.
    changeMasterPasswordPushButton->setEnabled(!m_pendingMasterPassword.isEmpty());
}

void SecuritySetupDialog::on_changeMasterPasswordPushButton_clicked() {
    QPointer<SecuritySetupDialog> self(this);
    // The dialog is a child of the page and can be destroyed while it runs. The QPointer then
    // reads null, which the test of the result and the delete below both allow for.
    QPointer<ChangeMasterPasswordDialog> dialog = new ChangeMasterPasswordDialog(m_pendingMasterPassword, this);
    const int result = DialogPrompts::current().exec(dialog);
    // The page (and the dialog with it) may have gone while it ran.
    if (!self) return;
    const bool confirmed = dialog && result == QDialog::Accepted;
    const QString fresh = confirmed ? dialog->newPassword() : QString();
    delete dialog.data();
    // Cancelling with nothing pending takes the check mark back, as there would be no password to
    // encrypt under; cancelling with one pending keeps both the password and the box.
    if (confirmed) m_pendingMasterPassword = fresh;
    else if (m_pendingMasterPassword.isEmpty()) masterPasswordCheckBox->setChecked(false);
    onCheckChanges();
}

// Takes effect at once, so the dialog's Cancel does not bring the passwords back. No is the
// default button, so Enter alone removes nothing.
void SecuritySetupDialog::on_clearChannelPasswordsPushButton_clicked() {
    const QMessageBox::StandardButton answer = DialogPrompts::current().question(
        this, tr("Clear Channel Passwords"),
        tr("This will remove all stored channel passwords.\n\nAre you sure you want to proceed?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes) ChannelPasswordCache::removeAll();
}

// Uses no member after the dialog has run, so it needs no check of the page; if the page took the
// dialog along, the delete acts on null.
void SecuritySetupDialog::on_clearLocalDataButton_clicked() {
    QPointer<CacheClearer> clearer = new CacheClearer(this);
    DialogPrompts::current().exec(clearer);
    delete clearer.data();
}

void SecuritySetupDialog::apply() {
    // Asked before the first write, so a cancelled prompt or a wrong password leaves every setting
    // as stored and the edits still pending.
    if (!masterPasswordCheckBox->isChecked() && !PasswordConfigFile::masterPassword().isEmpty()) {
        QPointer<SecuritySetupDialog> self(this);
        bool ok = false;
        const QString typed =
            DialogPrompts::current().getText(this, tr("Password"), tr("Enter master password to remove encryption:"),
                                             QLineEdit::Password, QString(), &ok);
        // self is tested first because the page may be gone. ok tells Cancel apart from an empty
        // text that was confirmed, which goes on to the comparison.
        if (!self || !ok) return;
        if (typed != PasswordConfigFile::masterPassword()) {
            DialogPrompts::current().critical(this, tr("Invalid password"),
                                              tr("Invalid master password. Encryption not removed."));
            return;
        }
    }

    SettingsDatabase* db = SettingsDatabase::instance();
    db->setValue(kTable, kSaveChannelPasswords, saveChannelPasswordsCheckBox->isChecked());
    // On every apply while saving is off; what open connections remember
    // in memory stays for this run.
    if (!saveChannelPasswordsCheckBox->isChecked()) {
        QSettings* secrets = PasswordConfigFile::settings();
        secrets->remove(kChannelPasswordsGroup);
        // Writes the removal out now rather than at some later moment of QSettings' choosing.
        secrets->sync();
    }

    // The key is written only when it differs: applying just a changed cache box leaves it alone,
    // while an unchecked box with a password in force writes the empty key.
    if (masterPasswordCheckBox->isChecked()) {
        if (PasswordConfigFile::masterPassword() != m_pendingMasterPassword)
            PasswordConfigFile::forceWriteKey(m_pendingMasterPassword);
    } else if (!PasswordConfigFile::masterPassword().isEmpty()) {
        PasswordConfigFile::forceWriteKey(QString());
    }
    // The pending password stays as it is (only restore() takes the one in
    // force): after the encryption was removed, checking the box again
    // offers the old password, and the next apply encrypts under it.

    db->setValue(kTable, kClearCacheOnClose, clearCacheOnCloseCheckBox->isChecked());
    db->setValue(kTable, kClearURLsOnClose, clearURLsOnCloseCheckBox->isChecked());
    // Comes after the writes, so the boxes are compared with the new stored values and the page
    // stops counting as changed.
    onCheckChanges();
}
