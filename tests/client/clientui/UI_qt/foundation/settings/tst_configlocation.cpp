// Where the configuration lives, the singleton registry and the two old
// settings files.
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "foundation/configfile.h"
#include "foundation/configlocation.h"
#include "foundation/singleton.h"

namespace {

// Filled by the destructors below, which have no other way to report to the test; the test clears
// it before each phase.
QStringList g_destroyed;

class First : public Singleton<First> {
public:
    ~First() override { g_destroyed << QStringLiteral("First"); }
};

class Second : public Singleton<Second> {
public:
    ~Second() override { g_destroyed << QStringLiteral("Second"); }
};

// `folder` must end in a separator, since the file name is appended as is. The value is stored as
// text so that a row can hold something like "abc", and the QSettings destructor writes the file
// out before the function returns.
void writeRecord(const QString& folder, const QString& value) {
    QSettings record(folder + ConfigLocation::recordFileName(), QSettings::IniFormat);
    record.setValue(QStringLiteral("ConfigLocation"), value);
}

}  // namespace

// ConfigLocation and the singleton registry are static state shared by all tests here, so each
// test has to leave them as it found them. Qt Test runs init and cleanup around every data row
// too, which gives each row its own empty folder.
class TestConfigLocation : public QObject {
    Q_OBJECT

private:
    QTemporaryDir* m_dir = nullptr;
    QString m_system;
    QString m_user;
    // Counts calls to the environment, argument and record folder inputs; the two path inputs
    // below are not counted.
    int m_reads = 0;

    // Inputs with the record folders inside the test folder.
    ConfigLocation::Inputs inputs(const QString& env, const QStringList& args) {
        // The lambdas capture `this` and read m_system and m_user only when called, so they must
        // not be used after the test object is gone.
        ConfigLocation::Inputs in;
        in.environmentValue = [this, env] {
            ++m_reads;
            return env;
        };
        in.arguments = [this, args] {
            ++m_reads;
            return args;
        };
        in.recordFolder = [this](ConfigLocation::RecordScope scope) {
            ++m_reads;
            return scope == ConfigLocation::RecordScope::System ? m_system : m_user;
        };
        // These two folders need not exist, as the tests compare them as text: a local
        // configuration is expected at "/opt/vmx/" plus "config/".
        in.applicationDir = [] { return QStringLiteral("/opt/vmx/"); };
        in.homeConfigPath = [] { return QStringLiteral("/home/u/.config/VMXClient/"); };
        return in;
    }

private slots:
    void init() {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        m_system = m_dir->path() + QStringLiteral("/etc/");
        m_user = m_dir->path() + QStringLiteral("/user/");
        // Both record folders exist but hold no file, so a test starts without a record in either
        // scope.
        QDir().mkpath(m_system);
        QDir().mkpath(m_user);
        m_reads = 0;
    }
    void cleanup() {
        // Keeps the inputs installed by this test from reaching the next one.
        ConfigLocation::resetForTesting();
        delete m_dir;
    }

    // The rows pin the order of precedence: environment, then command line switch, then system
    // record, then user record, then the home folder.
    void resolve_data() {
        QTest::addColumn<QString>("env");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("systemRecord");  // empty: none
        QTest::addColumn<QString>("userRecord");
        QTest::addColumn<QString>("expected");
        // Must match the paths returned by inputs().
        const QString home = QStringLiteral("/home/u/.config/VMXClient/");
        const QString local = QStringLiteral("/opt/vmx/config/");
        const QStringList none{QStringLiteral("/opt/vmx/vmxclient")};
        // The switch and both records ask for the local folder here, yet the environment value
        // wins and "/srv/cfg" becomes "/srv/cfg/".
        QTest::newRow("environment gets a separator") << "/srv/cfg" << QStringList{"-localconfig"} << "1" << "1"
                                                      << "/srv/cfg/";
        QTest::newRow("environment keeps its separator") << "/srv/cfg/" << none << "" << "" << "/srv/cfg/";
        // The last switch decides and letter case is ignored. The system record "0" would select
        // home, so the row also shows that a switch beats a record.
        QTest::newRow("later switch counts: local") << "" << QStringList{"prog", "-HomeConfig", "-localconfig"}
                                                    << "0" << "" << local;
        // The mirror case: the record "1" would select local, but the later home switch overrules
        // it.
        QTest::newRow("later switch counts: home") << "" << QStringList{"prog", "-localconfig", "-HOMECONFIG"}
                                                   << "1" << "" << home;
        QTest::newRow("user record home") << "" << none << "" << "0" << home;
        QTest::newRow("user record local") << "" << none << "" << "1" << local;
        // The records disagree: system "1" means local, user "0" means home, and the system one is
        // followed.
        QTest::newRow("system record wins") << "" << none << "1" << "0" << local;
        QTest::newRow("record not a number reads home") << "" << none << "" << "abc" << home;
        QTest::newRow("nothing: home") << "" << none << "" << "" << home;
    }

    void resolve() {
        QFETCH(QString, env);
        QFETCH(QStringList, args);
        QFETCH(QString, systemRecord);
        QFETCH(QString, userRecord);
        QFETCH(QString, expected);
        // The records must be on disk before configPath() is called, because the first call
        // settles the result.
        if (!systemRecord.isEmpty()) writeRecord(m_system, systemRecord);
        if (!userRecord.isEmpty()) writeRecord(m_user, userRecord);
        ConfigLocation::setInputsForTesting(inputs(env, args));
        QCOMPARE(ConfigLocation::configPath(), expected);
    }

    // Falling back to the home folder is a pure read: it must not leave a record behind in either
    // scope.
    void withoutRecordNothingIsWritten() {
        ConfigLocation::setInputsForTesting(inputs(QString(), {}));
        QCOMPARE(ConfigLocation::configPath(), QStringLiteral("/home/u/.config/VMXClient/"));
        QVERIFY(!QFile::exists(m_system + ConfigLocation::recordFileName()));
        QVERIFY(!QFile::exists(m_user + ConfigLocation::recordFileName()));
    }

    void resolvedOnce() {
        ConfigLocation::setInputsForTesting(inputs(QString(), {}));
        const QString first = ConfigLocation::configPath();
        const int reads = m_reads;
        // Without this check the final comparison would also pass if the inputs were never
        // consulted at all.
        QVERIFY(reads > 0);
        // Read again, this record would move the result from the home folder to
        // "/opt/vmx/config/".
        writeRecord(m_user, QStringLiteral("1"));  // a later change does not count
        QCOMPARE(ConfigLocation::configPath(), first);
        QCOMPARE(m_reads, reads);
    }

    void recordReadAndWrite() {
        ConfigLocation::setInputsForTesting(inputs(QString(), {}));
        // Starts as true so that the check below proves the call cleared it. The flag matters
        // because a missing record returns 0, the same number as a stored "0".
        bool found = true;
        QCOMPARE(ConfigLocation::readLocationRecord(ConfigLocation::RecordScope::User, &found), 0);
        QVERIFY(!found);
        QVERIFY(ConfigLocation::writeLocationRecord(ConfigLocation::RecordScope::User));
        QCOMPARE(ConfigLocation::readLocationRecord(ConfigLocation::RecordScope::User, &found), 1);
        QVERIFY(found);
        {
            // The record also names the program folder it was made for.
            QSettings written(m_user + ConfigLocation::recordFileName(), QSettings::IniFormat);
            // The folder is stored without its trailing separator: "/opt/vmx/" from the inputs
            // becomes "/opt/vmx".
            QCOMPARE(written.value(QStringLiteral(".")).toString(), QStringLiteral("/opt/vmx"));
            QCOMPARE(written.value(QStringLiteral("ConfigLocation")).toString(), QStringLiteral("1"));
        }
        // Begins again as a new run would, with only the file on disk carried over; its "1" now
        // selects the local folder.
        ConfigLocation::resetForTesting();
        ConfigLocation::setInputsForTesting(inputs(QString(), {}));
        QCOMPARE(ConfigLocation::configPath(), QStringLiteral("/opt/vmx/config/"));
    }

    void programFolder() {
        ConfigLocation::resetForTesting();
        QVERIFY(ConfigLocation::applicationPath().endsWith(QLatin1Char('/')));
        // Uses the real folder of the test binary. It holds as long as no installed data layout is
        // found relative to that folder without data folders beside the binary.
        QCOMPARE(ConfigLocation::applicationPath(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
        QVERIFY(!ConfigLocation::userDocumentsPath().isEmpty());
    }

    // Data and loadable code: beside the program when its folder holds
    // them, else the installed layout relative to it, else the program's
    // folder (nothing is looked for elsewhere).
    void programFiles_data() {
        QTest::addColumn<QStringList>("folders");  // below the prefix; "bin/..." beside the program
        QTest::addColumn<QStringList>("files");    // plain files, not folders
        QTest::addColumn<QString>("data");         // expected, relative to the prefix
        QTest::addColumn<QString>("library");
        const QStringList installed{"share/vmxclient/gfx", "lib/vmxclient/soundbackends"};
        QTest::newRow("build folder beats an installed copy")
            << (QStringList{"bin/gfx", "bin/soundbackends"} + installed) << QStringList() << "bin/" << "bin/";
        QTest::newRow("installed") << installed << QStringList() << "share/vmxclient/" << "lib/vmxclient/";
        QTest::newRow("installed, each folder on its own")
            << QStringList{"share/vmxclient/translations", "lib/vmxclient/plugins"} << QStringList()
            << "share/vmxclient/" << "lib/vmxclient/";
        // Data and library are decided separately: "bin/styles" settles the data path even though
        // gfx is installed, while the backends are still taken from the installed layout.
        QTest::newRow("styles beside, backends installed")
            << QStringList{"bin/styles", "lib/vmxclient/soundbackends", "share/vmxclient/gfx"} << QStringList()
            << "bin/" << "lib/vmxclient/";
        QTest::newRow("only the data installed") << QStringList{"share/vmxclient/sound"} << QStringList()
                                                 << "share/vmxclient/" << "bin/";
        // The parent folders alone prove nothing; one of the known subfolders has to be present.
        QTest::newRow("an empty installed folder is no layout")
            << QStringList{"share/vmxclient", "lib/vmxclient"} << QStringList() << "bin/" << "bin/";
        QTest::newRow("files named like the folders are not them")
            << QStringList{"share/vmxclient", "lib/vmxclient"}
            << QStringList{"bin/gfx", "share/vmxclient/gfx", "lib/vmxclient/soundbackends"} << "bin/" << "bin/";
        QTest::newRow("nothing anywhere") << QStringList() << QStringList() << "bin/" << "bin/";
    }
    void programFiles() {
        QFETCH(QStringList, folders);
        QFETCH(QStringList, files);
        QFETCH(QString, data);
        QFETCH(QString, library);
        const QString prefix = m_dir->path() + QStringLiteral("/usr/");
        // Made for every row, since several rows list nothing below "bin".
        QVERIFY(QDir().mkpath(prefix + "bin"));
        for (const QString& folder : folders) QVERIFY(QDir().mkpath(prefix + folder));
        // Files come after the folders because opening a file does not create its parent; the row
        // with plain files lists those parents under `folders`.
        for (const QString& file : files) {
            QFile made(prefix + file);
            QVERIFY(made.open(QIODevice::WriteOnly));
        }
        ConfigLocation::Inputs in;
        // Only the program folder is supplied, as the installed layout is found relative to it:
        // "usr/bin/" leads to "usr/share/vmxclient/" and "usr/lib/vmxclient/".
        in.applicationDir = [prefix] { return prefix + QStringLiteral("bin/"); };
        ConfigLocation::setInputsForTesting(in);
        QCOMPARE(ConfigLocation::programFilesPath(ConfigLocation::ProgramFiles::Data), prefix + data);
        // applicationPath() follows the data files, so it leaves "bin/" when the data is
        // installed, unlike applicationDirPath() below.
        QCOMPARE(ConfigLocation::applicationPath(), prefix + data);
        QCOMPARE(ConfigLocation::programFilesPath(ConfigLocation::ProgramFiles::Library), prefix + library);
        // The program's own folder keeps its meaning whatever the layout.
        QCOMPARE(ConfigLocation::applicationDirPath(), prefix + QStringLiteral("bin/"));
    }

    void singletonsDieInReverseOrder() {
        g_destroyed.clear();
        First* first = First::instance();
        QCOMPARE(First::instance(), first);
        Second::instance();
        // Counts the whole registry, so it relies on earlier tests having left no singleton
        // registered.
        QCOMPARE(SingletonBase::registered().size(), 2);
        SingletonBase::destroyAll();
        QCOMPARE(g_destroyed, (QStringList{QStringLiteral("Second"), QStringLiteral("First")}));
        QVERIFY(!First::hasInstance());
        QVERIFY(SingletonBase::registered().isEmpty());
        // Deleted early: unregistered, so destroyAll does not touch it again.
        g_destroyed.clear();
        // instance() builds a new object after destroyAll, and deleting it directly must take it
        // off the registry.
        delete First::instance();
        QVERIFY(SingletonBase::registered().isEmpty());
        SingletonBase::destroyAll();
        // A single entry shows the destructor ran once, by the delete and not again by destroyAll.
        QCOMPARE(g_destroyed, QStringList{QStringLiteral("First")});
    }

    void oldSettingsFiles() {
        ConfigLocation::Inputs in;
        const QString dir = m_dir->path() + QLatin1Char('/');
        in.environmentValue = [dir] { return dir; };
        ConfigLocation::setInputsForTesting(in);

        // Asking whether the contacts file exists must create neither the file nor the singleton.
        QVERIFY(!ContactsConfigFile::exists());
        QVERIFY(!QFile::exists(dir + QStringLiteral("contacts.ini")));
        QVERIFY(!ContactsConfigFile::hasInstance());

        QSettings* settings = ConfigFile::settings();
        QVERIFY(settings);
        QCOMPARE(ConfigFile::settings(), settings);
        // Two calls to settings() register one object, and the earlier contacts query added none.
        QCOMPARE(SingletonBase::registered().size(), 1);
        QCOMPARE(settings->fileName(), dir + QStringLiteral("vmxclientui_qt.conf"));
        QCOMPARE(settings->format(), QSettings::IniFormat);
        settings->setValue(QStringLiteral("Group/key"), 5);

        QSettings* contacts = ContactsConfigFile::settings();
        QVERIFY(contacts && contacts != settings);
        QCOMPARE(contacts->fileName(), dir + QStringLiteral("contacts.ini"));

        // Destroyed at quit: pending changes reach the file, and no code
        // running later brings the object back.
        SingletonBase::destroyAll();
        QCOMPARE(QSettings(dir + QStringLiteral("vmxclientui_qt.conf"), QSettings::IniFormat)
                     .value(QStringLiteral("Group/key"))
                     .toInt(),
                 5);
        // Once destroyed, settings() returns null instead of building a new object, in contrast to
        // First::instance() above. Callers that run during shutdown have to expect that.
        QCOMPARE(ConfigFile::settings(), nullptr);
        QCOMPARE(ContactsConfigFile::settings(), nullptr);
        QVERIFY(!ConfigFile::hasInstance());
        QVERIFY(SingletonBase::registered().isEmpty());
        // Lifts that refusal so it does not outlast this test.
        ConfigFile::resetForTesting();
        ContactsConfigFile::resetForTesting();
    }
};

// Needs no display, yet still creates the QCoreApplication that programFolder() asks for its
// folder.
QTEST_GUILESS_MAIN(TestConfigLocation)
#include "tst_configlocation.moc"
