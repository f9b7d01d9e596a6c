// The whole start-up sequence in this process, up to the point where the
// main loop would run: what it leaves behind for the rest of the session.
// - Old push-to-talk keys of every stored capture profile are gone from the
//   old settings file (left there they come back as a profile of their own).
// - Version texts read after start-up take the shortest "[Build: ...]" tag,
//   so text after the tag is kept.
// The window the factory makes has closed already, so start-up returns
// without entering the main loop.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

#include "foundation/configfile.h"
#include "foundation/textformat.h"
#include "foundation/settings/settingsdatabase.h"
#include "closedwindow.h"
#include "shell/startup.h"
#include "shell/vmxapplication.h"

class StartupRunTest : public QObject {
    Q_OBJECT

private slots:
    void startUpLeavesOldKeysAndHelpersReady() {
        QTemporaryDir config;
        QTemporaryDir runtime;
        QVERIFY(config.isValid() && runtime.isValid());
        qputenv("VMX_CONFIG_DIR", QFile::encodeName(config.path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        const QString folder = config.path() + QLatin1Char('/');
        {
            // A plain secrets file: no master password to ask for.
            QFile secrets(folder + "vmxclientui_qt.secrets.conf");
            QVERIFY(secrets.open(QIODevice::WriteOnly));
        }
        {
            QSettings old(folder + ConfigFile::fileName(), QSettings::IniFormat);
            old.setValue("Profiles/Capture/Headset/Push-To-Talk", true);
            old.setValue("Profiles/Capture/Desk/Push-To-Talk", false);
            old.setValue("Profiles/Capture/Desk/Device", "hw:1");
        }
        {
            int count = 1;
            char name[] = "startuprun";
            char* args[] = {name, nullptr};
            QCoreApplication before(count, args);
            SettingsDatabase* db = SettingsDatabase::instance();
            QVERIFY(db != nullptr);
            db->setValue("Profiles", "Capture/Headset", QByteArray("stored"));
            db->setValue("Profiles", "Capture/Desk", QByteArray("stored"));
            db->setValue("Profiles", "DefaultCaptureProfile", "Headset");
            db->setValue("Ask", "NoFileAssocUtility", true);
            SettingsDatabase::destroy();
        }

        int argc = 2;
        char program[] = "vmxclient";
        char noSingle[] = "-nosingleinstance";
        char* argv[] = {program, noSingle, nullptr};
        const int code = startup::run(argc, argv, [](QWidget* parent) -> MainWindowHost* {
            return new ClosedWindow(parent);
        });
        QCOMPARE(code, 0);

        ConfigFile::resetForTesting();
        QSettings old(folder + ConfigFile::fileName(), QSettings::IniFormat);
        QVERIFY(!old.contains("Profiles/Capture/Headset/Push-To-Talk"));
        QVERIFY(!old.contains("Profiles/Capture/Desk/Push-To-Talk"));
        QCOMPARE(old.value("Profiles/Capture/Desk/Device").toString(), QStringLiteral("hw:1"));

        const QString date =
            QLocale().toString(QDateTime::fromSecsSinceEpoch(1500000000).toLocalTime(), QLocale::ShortFormat);
        QCOMPARE(::versionWithBuildDate(QStringLiteral("3.0 [Build: 1500000000] [x]")),
                 QStringLiteral("3.0  (%1) [x]").arg(date));
    }
};

QTEST_APPLESS_MAIN(StartupRunTest)

#include "tst_startuprun.moc"
