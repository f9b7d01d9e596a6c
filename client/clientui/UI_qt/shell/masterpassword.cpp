#include "shell/masterpassword.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QObject>
#include <QPushButton>

#include "foundation/passwordconfigfile.h"

namespace {
// Failures that only change the label; the next one offers the way out.
constexpr int kSilentFailures = 3;
}  // namespace

bool askMasterPassword() {
    if (!PasswordConfigFile::isEncrypted()) return true;
    int failures = 0;
    const QString intro = QObject::tr("Enter your master password to decrypt all\nsaved passwords and identities.");
    for (;;) {
        const QString label = intro + QStringLiteral("\n\n") +
                              (failures == 0 ? QObject::tr("Password:") : QObject::tr("Password incorrect. Try again:"));
        bool ok = false;
        const QString password = QInputDialog::getText(nullptr, QObject::tr("Enter master password"), label,
                                                       QLineEdit::Password, QString(), &ok, Qt::WindowSystemMenuHint);
        if (!ok) return false;
        if (!password.isEmpty()) {
            PasswordConfigFile::setMasterPassword(password);
            if (PasswordConfigFile::checkMasterPassword() && PasswordConfigFile::settings()) return true;
        }
        ++failures;
        if (failures <= kSilentFailures) continue;

        QMessageBox box(QMessageBox::Warning, QObject::tr("Multiple incorrect passwords"),
                        QObject::tr("You have entered an incorrect master password several times.\nPerhaps you have "
                                    "forgotten it. Do you want to Retry entering the correct password, or Start "
                                    "without decrypting, or quit?\nIf you start without decrypting, your secret "
                                    "settings like passwords and identities will be backed up, and a new clean "
                                    "secrets file will be created"));
        box.addButton(QObject::tr("Retry"), QMessageBox::AcceptRole);
        QPushButton* startWithout = box.addButton(QObject::tr("Start without decrypting"), QMessageBox::AcceptRole);
        QPushButton* quit = box.addButton(QObject::tr("Quit"), QMessageBox::AcceptRole);
        box.resize(box.minimumSize());
        box.exec();
        if (box.clickedButton() == startWithout) {
            PasswordConfigFile::startWithoutDecrypting();
            return true;
        }
        if (box.clickedButton() == quit) return false;
    }
}
