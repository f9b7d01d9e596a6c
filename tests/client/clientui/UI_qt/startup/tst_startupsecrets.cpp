// The whole start-up with an encrypted secrets file and an old settings file
// that still holds the server-query login: the login is moved into the
// secrets file while the master password is still unknown, so the move must
// neither open the locked file (it reads as empty and is then never read
// again this session) nor drop the login from the old file before it is
// stored. After start-up the session sees every stored secret, the file on
// disk keeps them and holds the login, and the old file no longer does.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

#include "foundation/configfile.h"
#include "foundation/configlocation.h"
#include "foundation/passwordconfigfile.h"
#include "foundation/scramble.h"
#include "foundation/singleton.h"
#include "foundation/settings/settingsdatabase.h"
#include "modalanswerer.h"
#include "closedwindow.h"
#include "shell/startup.h"
#include "shell/vmxapplication.h"

namespace {

const char kPassword[] = "right";

// What the secrets file holds for the keys the test looks at.
struct Secrets {
    QString identity;
    QString login;
    QString password;
};

Secrets readSecrets(QSettings* s) {
    if (!s) return {};
    return {s->value("Identities/one").toString(), unscrambleText(s->value("ServerQuery/AuthLogin").toString()),
            unscrambleText(s->value("ServerQuery/AuthPassword").toString())};
}

}  // namespace

class StartupSecretsTest : public QObject {
    Q_OBJECT

private slots:
    void serverQueryLoginWithLockedSecrets_data() {
        QTest::addColumn<bool>("databaseExists");
        // A first start after the update: the old file is converted and
        // moved to the backup folder before the password is asked.
        QTest::newRow("old settings not yet converted") << false;
        QTest::newRow("settings database already there") << true;
    }
    void serverQueryLoginWithLockedSecrets() {
        QFETCH(bool, databaseExists);
        QTemporaryDir config;
        QTemporaryDir runtime;
        QVERIFY(config.isValid() && runtime.isValid());
        qputenv("VMX_CONFIG_DIR", QFile::encodeName(config.path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        // Each row has a folder of its own; the location is resolved once,
        // and the old files' objects, once destroyed at quit, stay gone.
        ConfigLocation::resolve();
        ConfigFile::resetForTesting();
        ContactsConfigFile::resetForTesting();
        const QString folder = config.path() + QLatin1Char('/');
        const QString secretsPath = folder + PasswordConfigFile::fileName();
        {
            int count = 1;
            char name[] = "startupsecrets";
            char* args[] = {name, nullptr};
            QCoreApplication before(count, args);
            // Written with the format's own writer, not through a settings
            // object: the toolkit keeps what such an object read for the
            // next one on the same file, and the start-up would then see the
            // secrets without ever decrypting them.
            PasswordConfigFile::setMasterPassword(QString::fromLatin1(kPassword));
            QFile file(secretsPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(writeSecretsFile(file, {{"encrypted", "1"}, {"Identities/one", "secret"}}));
            if (databaseExists) {
                SettingsDatabase* db = SettingsDatabase::instance();
                QVERIFY(db != nullptr);
                db->setValue("Ask", "NoFileAssocUtility", false);
                SettingsDatabase::destroy();
            }
            SingletonBase::destroyAll();
            PasswordConfigFile::setMasterPassword(QString());
        }
        QVERIFY(PasswordConfigFile::isEncrypted());
        {
            QSettings old(folder + ConfigFile::fileName(), QSettings::IniFormat);
            old.setValue("ServerQuery/AuthLogin", "admin");
            old.setValue("ServerQuery/AuthPassword", "pw");
            old.setValue("Application/Keep", "kept");
        }

        std::unique_ptr<ModalAnswerer> answers;
        Secrets seenInSession;
        {
            startup::StartUp startUp;
            startup::StartUp::Steps steps;
            steps.singleInstance = false;
            // Runs once the application object exists, before the master
            // password is asked: from here on its dialog can be answered.
            steps.convertStoredHotkeys = [&answers] {
                SettingsDatabase::instance()->setValue("Ask", "NoFileAssocUtility", true);
                answers = std::make_unique<ModalAnswerer>();
                answers->enterText(QString::fromLatin1(kPassword));
                // Nothing else may ask: a second prompt gets cancelled.
                answers->cancelInput();
            };
            steps.factory = [&seenInSession](QWidget* parent) -> MainWindowHost* {
                seenInSession = readSecrets(PasswordConfigFile::settings());
                return new ClosedWindow(parent);
            };
            int argc = 1;
            char program[] = "vmxclient";
            char* argv[] = {program, nullptr};
            const bool begun = startUp.begin(argc, argv, steps);
            QVERIFY(answers != nullptr);
            QVERIFY2(answers->mismatches().isEmpty(), qPrintable(answers->mismatches().join(',')));
            QVERIFY2(answers->seenBoxes().isEmpty(), qPrintable(answers->seenBoxes().join(',')));
            QVERIFY(begun);
            QCOMPARE(answers->pending(), 1);
            answers.reset();
            QCOMPARE(startUp.exec(), 0);
        }

        // The session after start-up sees the stored secrets and the login.
        QCOMPARE(seenInSession.identity, QStringLiteral("secret"));
        QCOMPARE(seenInSession.login, QStringLiteral("admin"));
        QCOMPARE(seenInSession.password, QStringLiteral("pw"));

        // The file on disk, read afresh with the master password.
        PasswordConfigFile::setMasterPassword(QString::fromLatin1(kPassword));
        QVERIFY(PasswordConfigFile::isEncrypted());
        QSettings::SettingsMap stored;
        {
            QFile file(secretsPath);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(readSecretsFile(file, stored));
        }
        SingletonBase::destroyAll();
        PasswordConfigFile::setMasterPassword(QString());
        const Secrets onDisk{stored.value("Identities/one").toString(),
                             unscrambleText(stored.value("ServerQuery/AuthLogin").toString()),
                             unscrambleText(stored.value("ServerQuery/AuthPassword").toString())};
        QCOMPARE(onDisk.identity, QStringLiteral("secret"));
        QCOMPARE(onDisk.login, QStringLiteral("admin"));
        QCOMPARE(onDisk.password, QStringLiteral("pw"));

        // The login left the old file wherever start-up put it; nothing
        // else in it changed, and it did not come back where it was.
        const QString oldPath = databaseExists ? folder + ConfigFile::fileName()
                                               : folder + QStringLiteral("backup/") + ConfigFile::fileName();
        QVERIFY(QFile::exists(oldPath));
        if (!databaseExists) QVERIFY(!QFile::exists(folder + ConfigFile::fileName()));
        QSettings old(oldPath, QSettings::IniFormat);
        QVERIFY(!old.contains("ServerQuery/AuthLogin"));
        QVERIFY(!old.contains("ServerQuery/AuthPassword"));
        QCOMPARE(old.value("Application/Keep").toString(), QStringLiteral("kept"));

        // Nor did the conversion of the old file leave it in the settings.
        int count = 1;
        char name[] = "startupsecrets";
        char* args[] = {name, nullptr};
        QCoreApplication after(count, args);
        SettingsDatabase* db = SettingsDatabase::instance();
        QVERIFY(db != nullptr);
        QVERIFY(!db->exists("ServerQuery", "AuthLogin"));
        QVERIFY(!db->exists("ServerQuery", "AuthPassword"));
        SettingsDatabase::destroy();
    }
};

QTEST_APPLESS_MAIN(StartupSecretsTest)

#include "tst_startupsecrets.moc"
