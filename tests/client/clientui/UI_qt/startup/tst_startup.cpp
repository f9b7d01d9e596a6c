// Start-up pieces driven one by one inside a real application object: the
// hand-over message, the configuration folder, styles and add-on packages,
// the master-password prompt, the file association check, the link and
// bookmark queues and the server status widget.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLibraryInfo>
#include <QTranslator>
#include <QPainter>
#include <QProcess>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QUuid>

#include <cstdio>

#include "foundation/configlocation.h"
#include "foundation/iconmanager.h"
#include "foundation/passwordconfigfile.h"
#include "foundation/singleton.h"
#include "foundation/uilog.h"
#include "modalanswerer.h"
#include "../foundation/settings/withoutpermissionbypass.h"
#include "shell/linkopener.h"
#include "shell/masterpassword.h"
#include "shell/pluginassociation.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/serverstatussource.h"
#include "shell/serverstatuswidget.h"
#include "shell/startup.h"
#include "shell/styles.h"
#include "shell/vmxapplication.h"
#include "foundation/settings/settingsdatabase.h"
#include "widgets/improvedwidget.h"
#include "widgets/widgetseams.h"

namespace {

// Set by main() to a folder on its own stack before the tests start, so it is valid in every test
// method but must not be used before main() has run that far.
QTemporaryDir* g_config = nullptr;

// Asked for anew at each use rather than kept in a pointer, because readOnlySettingsAreReported()
// destroys the instance in the middle of a test.
SettingsDatabase* settings() { return SettingsDatabase::instance(); }

// Goes through QVariant::toString(), so an invalid variant reads as an empty string and a number
// reads as its digits.
QString value(const QString& group, const QString& key) { return settings()->getValue(group, key).toString(); }

// Records what the application object asks of the main window.
class RecordingHost : public MainWindowHost {
public:
    QWidget* widget() override { return &window; }
    bool readyForRequests() const override { return ready; }
    // Writes the call as one line of text so that a whole sequence can be compared at once:
    // address "one", port 1 and fill true become "link one:1 fill".
    void connectWithInfo(const ConnectInfo& info, bool fill) override {
        events.append(QStringLiteral("link %1:%2 %3").arg(info.address).arg(info.port).arg(fill ? "fill" : "keep"));
        lastInfo = info;
    }
    void connectToBookmark(const QString& id) override { events.append(QStringLiteral("bookmark ") + id); }
    // Really shows the window besides recording the call. queues() relies on this: after a call
    // that must not raise anything it checks that the window is still hidden.
    void bringToTop() override { events.append(QStringLiteral("bringToTop")); window.show(); }
    void quit() override {}
    bool hasClosed() const override { return closed; }

    // A member of the host, so the pointer from widget() is valid for as long as the host itself.
    QWidget window;
    bool ready = true;
    bool closed = false;  // the window's close at quit was accepted
    // Links and bookmarks share one list, which makes the order between the two kinds visible to
    // the test.
    QStringList events;
    // Overwritten by each connect, so it tells about the latest link alone.
    ConnectInfo lastInfo;
};

// Answers the status widget from plain fields. Assigning a field notifies nobody, so a test either
// sets it before the widget is built or calls the widget's update methods itself, as label() does.
class FakeTabs : public ServerStatusSource {
public:
    bool hasCurrentTab() const override { return tab; }
    // Follows the tab field: 1 stands for the single fake tab, 0 for none.
    uint64 currentHandlerId() const override { return tab ? 1 : 0; }
    int currentStatus() const override { return status; }
    anyID ownClientId() const override { return 1; }
    QString ownNickname() const override { return nickname; }
    QString identityName() const override { return identity; }
    QString defaultIdentityName() const override { return QStringLiteral("DefaultId"); }
    bool tab = true;
    int status = STATUS_CONNECTION_ESTABLISHED;
    QString nickname = QStringLiteral("Guest");
    // Empty unless a test sets it. The widget then shows defaultIdentityName(), which the "empty
    // identity: default" row of label_data() expects.
    QString identity;
};

}  // namespace

// Qt Test runs the private slots in the order they are declared, and all of them share one
// application object and one settings store. Some lean on earlier ones:
// widgetKitFollowsTheApplication() needs the "-nogeometry" given in queues() and the window left
// by quitDuringALinksBookmarkQuestion(), so moving a slot can break another.
class StartupTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and, for data-driven ones, before each row, so a check on
    // m_logs sees just the lines logged since its own row began.
    void init() {
        m_logs.clear();
        uilog::setObserverForTesting([this](int, const QString& text, const QString&) { m_logs.append(text); });
    }
    // Runs after failed rows too. The observer holds a pointer to this object, so it is taken away
    // before the object can go.
    void cleanup() { uilog::setObserverForTesting({}); }

    // The start-up's notifications stage makes the service through its
    // seam (the program's makes the real one), timed under its name.
    void notificationsStageMakesTheService() {
        struct Starting : NotificationsSeam {
            int started = 0;
            void start() override { ++started; }
        };
        // Shared with the seam table, so the counter can still be read after the table has got its
        // former entry back.
        auto seam = std::make_shared<Starting>();
        const auto previous = MainWindowSeams::current().notifications;
        MainWindowSeams::current().notifications = seam;
        startup::startNotifications();
        // Put back before the comparison, since a failing QCOMPARE returns at once and would leave
        // the fake in place for the tests that follow.
        MainWindowSeams::current().notifications = previous;
        QCOMPARE(seam->started, 1);
        // Without any seam the stage does nothing.
        MainWindowSeams::current().notifications.reset();
        // The check is that this call returns: a stage that used the seam without looking would
        // fail on the null pointer here.
        startup::startNotifications();
        MainWindowSeams::current().notifications = previous;
    }

    void handOverMessage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // The program name is no link, so nothing stands between the marks. A single '#' is still
        // a message; queues() shows that it raises the running window.
        QTest::newRow("no links") << QStringList{"vmxclient"} << "#";
        QTest::newRow("one link") << QStringList{"vmxclient", "vmxserver://a"} << "#vmxserver://a#";
        // The bookmark comes before the link as on the command line, and the switch between them
        // is left out. After the leading '#', each item is followed by one of its own.
        QTest::newRow("link and bookmark in order")
            << QStringList{"vmxclient", "connectbookmark=x", "-nohotkeys", "vmxserver://b"}
            << "#connectbookmark=x#vmxserver://b#";
        // The switch stands behind the link here, so the whole list has to be looked at before the
        // message is built.
        QTest::newRow("-nosingleinstance sends only #")
            << QStringList{"vmxclient", "vmxserver://a", "-nosingleinstance"} << "#";
        // Two near misses: the prefix further inside the argument, and the prefix in capitals.
        // Neither counts as a link.
        QTest::newRow("prefix must lead") << QStringList{"vmxclient", "xvmxserver://a", "VMXSERVER://a"} << "#";
    }
    // The text compared here is the format that onOtherInstanceActivate() takes apart in queues(),
    // so a change to one side needs the same change on the other.
    void handOverMessage() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QCOMPARE(startup::handOverMessage(arguments), message);
    }

    void configFolderWithParentsForUserAlone() {
        QTemporaryDir root;
        // Neither "a" nor "b" exists yet, so the call has to make the parents as well as the last
        // folder.
        const QString path = root.path() + QStringLiteral("/a/b/config/");
        startup::ensureConfigFolder(path);
        QVERIFY(QFileInfo(path).isDir());
        // Masks out the three listed bits and expects none of them set. The owner's bits are not
        // part of the comparison.
        QCOMPARE(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
    }

    void newerSettings_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("button");  // empty: no dialog
        QTest::addColumn<bool>("goOn");
        QTest::addColumn<bool>("copied");
        QTest::newRow("version 4: no dialog") << 4 << "" << true << false;
        // Going on with newer settings leaves a copy named after the version, settings_5.db,
        // beside the store. Abort in the next row leaves none.
        QTest::newRow("version 5, Ignore: copy") << 5 << "Ignore" << true << true;
        QTest::newRow("version 5, Abort") << 5 << "Abort" << false << false;
    }
    void newerSettings() {
        QFETCH(int, version);
        QFETCH(QString, button);
        QFETCH(bool, goOn);
        QFETCH(bool, copied);
        const QString config = ConfigLocation::configPath();
        // The Ignore row creates this file. Without the removal the Abort row after it would find
        // the old copy and fail.
        QFile::remove(config + "settings_5.db");
        settings()->setValue("General", "DatabaseVersion", version);
        ModalAnswerer answers;
        // Queued before the call, because a modal dialog holds checkSettingsVersion() until it is
        // answered. The row without a button queues nothing and expects no box.
        if (!button.isEmpty()) answers.clickButton(button);
        QCOMPARE(startup::checkSettingsVersion(config), goOn);
        // Zero means that the queued answer was used, so the dialog did appear. The next line
        // catches the opposite case, a box too many.
        QCOMPARE(answers.pending(), 0);
        QCOMPARE(answers.seenBoxes().size(), button.isEmpty() ? 0 : 1);
        if (!button.isEmpty()) QVERIFY(answers.seenBoxes().first().startsWith("Information | "));
        QCOMPARE(QFile::exists(config + "settings_5.db"), copied);
        QVERIFY(startup::checkSettingsWritable());  // open: no dialog
        // Puts the current version back, so later tests do not work on a store marked as version
        // 5.
        settings()->setValue("General", "DatabaseVersion", startup::kSettingsVersion);
    }

    // A signal takes the quit that asks nothing, never the asking one (at a
    // logout nobody answers). The window deletes itself once its close is
    // accepted; a second SIGTERM that comes after that must not reach it.
    void signalAfterTheWindowIsGone() {
        // Window and host in one object, so deleting it takes both away at once, as when the
        // window deletes itself.
        struct WidgetHost : QWidget, MainWindowHost {
            // The counters live in the test, not in the host, because they are read again after
            // the host has been deleted.
            int* quits = nullptr;
            int* askingQuits = nullptr;
            QWidget* widget() override { return this; }
            bool readyForRequests() const override { return true; }
            void connectWithInfo(const ConnectInfo&, bool) override {}
            void connectToBookmark(const QString&) override {}
            void bringToTop() override {}
            void quit() override { ++*askingQuits; }
            void quitWithoutAsking() override { ++*quits; }
        };
        int quits = 0;
        int askingQuits = 0;
        int fallbacks = 0;
        auto* host = new WidgetHost;
        host->quits = &quits;
        host->askingQuits = &askingQuits;
        // The returned function outlives the host, so it has to notice that the host is gone
        // instead of calling through the old pointer.
        const std::function<void()> onSignal = startup::signalQuit(host, [&] { ++fallbacks; });
        onSignal();
        QCOMPARE(quits, 1);
        QCOMPARE(askingQuits, 0);
        delete host;
        // The host no longer exists: the quit count has to stay at 1 and the fallback runs
        // instead.
        onSignal();
        QCOMPARE(quits, 1);
        QCOMPARE(fallbacks, 1);
        // Without a host from the start, the returned function goes straight to the fallback.
        // Together with the call above that makes two.
        startup::signalQuit(nullptr, [&] { ++fallbacks; })();
        QCOMPARE(fallbacks, 2);
    }

    void readOnlySettingsAreReported_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("goOn");
        QTest::newRow("Ignore") << "Ignore" << true;
        QTest::newRow("Abort") << "Abort" << false;
    }
    void readOnlySettingsAreReported() {
        QFETCH(QString, button);
        QFETCH(bool, goOn);
        // A configuration folder and store the user may only read: the
        // store opens, read-only, and no change would be kept.
        const QString folder = ConfigLocation::configPath();
        const QString file = folder + "settings.db";
        QVERIFY(settings()->database().isOpen());
        // Both modes are noted before anything is changed, so the folder can be given back exactly
        // as it was.
        const QFile::Permissions fileMode = QFile::permissions(file);
        const QFile::Permissions folderMode = QFile::permissions(folder);
        // Closes the open store. Permissions are checked when a file is opened, so a store that
        // stayed open could still write after the modes change.
        SettingsDatabase::destroy();
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner));
        // A folder needs the execute bit for the files in it to be reached. With read and execute
        // but no write, the store can be opened and nothing can be created beside it.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        ModalAnswerer answers;
        answers.clickButton(button);
        // The results are kept in variables and compared after the modes are restored. A failing
        // check returns at once, and would otherwise leave a read-only store to all later tests.
        bool opened = false;
        bool result = false;
        {
            // Lives until the end of this block, so opening the store, checking it and closing it
            // all happen under the guard.
            WithoutPermissionBypass asUser;
            opened = settings()->database().isOpen();
            result = startup::checkSettingsWritable();
            // Drops the instance that was opened read-only. The settings() call at the end of the
            // test then opens the store again with the restored modes.
            SettingsDatabase::destroy();
        }
        QFile::setPermissions(folder, folderMode);
        QFile::setPermissions(file, fileMode);
        QVERIFY(opened);
        QCOMPARE(result, goOn);
        QCOMPARE(answers.pending(), 0);
        QCOMPARE(answers.seenBoxes().size(), 1);
        QVERIFY(answers.seenBoxes().first().startsWith("Error | "));
        QVERIFY(settings()->isWritable());
    }

    void qtStyle_data() {
        // A variant, because the stored entry may be a number, taken as an index into the list of
        // styles, or a style's name.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("expected");  // empty: unchanged
        const QStringList keys = QStyleFactory::keys();
        QTest::newRow("index 0") << QVariant(0) << keys.first();
        QTest::newRow("negative keeps") << QVariant(-1) << QString();
        // The size is the first index past the end: with three styles the valid indexes are 0 to
        // 2, and 3 has to leave the style alone.
        QTest::newRow("beyond the list keeps") << QVariant(int(keys.size())) << QString();
        QTest::newRow("style name") << QVariant(keys.last()) << keys.last();
        QTest::newRow("unknown name keeps") << QVariant(QStringLiteral("NoSuchStyle")) << QString();
    }
    void qtStyle() {
        QFETCH(QVariant, stored);
        QFETCH(QString, expected);
        // Gives each row the same starting point, so that "unchanged" does not depend on the style
        // the row before it has set.
        QApplication::setStyle(QStringLiteral("Windows"));
        const QString before = QApplication::style()->name();
        settings()->setValue("Application", "QtStyle", stored);
        applyQtStyle();
        const QString now = QApplication::style()->name();
        // Both sides are put in lower case because the factory's keys and the style's own name may
        // differ in case.
        if (expected.isEmpty())
            QCOMPARE(now, before);
        else
            QCOMPARE(now.toLower(), expected.toLower());
        // Takes the entry out again, so the style of the last row is not applied by later tests.
        settings()->remove("Application", "QtStyle");
    }

    // An expected value of "before" means that the entry was refused: pendingPackage() stores that
    // word first and looks whether it is still there.
    void pendingPackage_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("fileValue");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("settingKey");
        QTest::addColumn<QString>("expected");
        QTest::newRow("style sheet") << "styles" << "dark" << "Application" << "QtStyleSheet" << "dark";
        QTest::newRow("style sheet ../x ignored") << "styles" << "../x" << "Application" << "QtStyleSheet" << "before";
        QTest::newRow("icon pack") << "gfx" << "shiny" << "Application" << "IconPack" << "shiny";
        // A plain name without any path in it, yet refused: this one is told apart by the name
        // itself.
        QTest::newRow("country flags are no icon pack")
            << "gfx" << "customCountries" << "Application" << "IconPack" << "before";
        QTest::newRow("icon pack ../x ignored") << "gfx" << "../x" << "Application" << "IconPack" << "before";
        QTest::newRow("icon pack a/b ignored") << "gfx" << "a/b" << "Application" << "IconPack" << "before";
        QTest::newRow("language") << "translations" << "de" << "Application" << "Language" << "de";
        QTest::newRow("sound pack") << "sound" << "beeps" << "Notifications" << "SoundPack" << "beeps";
    }
    // Plays an add-on package left for the next start: writes its name into the ini file, lets the
    // start-up step take it over, then looks at the setting and at the file.
    void pendingPackage() {
        QFETCH(QString, key);
        QFETCH(QString, fileValue);
        QFETCH(QString, group);
        QFETCH(QString, settingKey);
        QFETCH(QString, expected);
        settings()->setValue(group, settingKey, QStringLiteral("before"));
        const QString path = packageFile();
        {
            // The inner block matters: QSettings writes its changes out when it is destroyed, so
            // the file is complete on disk before the next step reads it.
            QSettings file(path, QSettings::IniFormat);
            file.setValue(key, fileValue);
        }
        installPendingPackages();
        QCOMPARE(value(group, settingKey), expected);
        // Holds for refused names too. A file left behind would be read again at the next start.
        QVERIFY(!QFile::exists(path));
        // A name refused for its path has to show up in the log. "customCountries" has no slash,
        // so no log line is asked for there.
        if (expected == QLatin1String("before") && fileValue.contains(QLatin1Char('/')))
            QVERIFY(m_logs.join('\n').contains(fileValue));
    }

    void pendingPackagePlugins_data() {
        QTest::addColumn<QVariant>("stored");  // invalid: no entry
        QTest::newRow("disabled becomes enabled") << QVariant(false);
        // A default QVariant is invalid, which the test takes as "store nothing" and so leaves the
        // entry missing.
        QTest::newRow("absent is added") << QVariant();
        QTest::newRow("enabled stays") << QVariant(true);
    }
    void pendingPackagePlugins() {
        QFETCH(QVariant, stored);
        // Each row ends with the entry set to true, so it has to go before the next row starts,
        // above all for the row that needs it absent.
        settings()->remove("Plugins", "x");
        if (stored.isValid()) settings()->setValue("Plugins", "x", stored);
        {
            QSettings file(packageFile(), QSettings::IniFormat);
            file.setValue("plugins", "x");
        }
        installPendingPackages();
        QCOMPARE(settings()->getValue("Plugins", "x").toBool(), true);
        QVERIFY(!QFile::exists(packageFile()));
    }

    void installerValues() {
        QTemporaryDir system, user;
        // The first folder stands for the machine's, the second for the user's. Both get a closing
        // slash here.
        styles::setInstallerFoldersForTesting(system.path() + '/', user.path() + '/');
        // Without the mark the machine's file counts as not yet applied for this user, which the
        // first part of the test needs.
        settings()->remove("Application", styles::kInstallerAppliedKey);
        settings()->setValue("Application", "QtStyleSheet", "before");
        settings()->setValue("Application", "IconPack", "before");
        writeInit(system.path(), "systemstyle", "systemicons");
        applyInstallerInitValues();
        QCOMPARE(value("Application", "QtStyleSheet"), QStringLiteral("systemstyle"));
        QCOMPARE(value("Application", "IconPack"), QStringLiteral("systemicons"));
        QVERIFY2(QFile::exists(system.path() + '/' + styles::kInstallerInitFile), "the machine's file is read-only");

        // Applied once per user: the machine's file does not count again.
        settings()->setValue("Application", "QtStyleSheet", "mine");
        applyInstallerInitValues();
        QCOMPARE(value("Application", "QtStyleSheet"), QStringLiteral("mine"));

        // The user's file is consumed; a confined name only.
        writeInit(user.path(), "../x", "userpack");
        QString style, icons;
        applyInstallerInitValues();
        QCOMPARE(value("Application", "QtStyleSheet"), QStringLiteral("mine"));
        QCOMPARE(value("Application", "IconPack"), QStringLiteral("userpack"));
        QVERIFY(!QFile::exists(user.path() + '/' + styles::kInstallerInitFile));
        // The user's file is gone and the machine's has been applied, so there is nothing left to
        // read.
        QVERIFY(!readInstallerInitValues(style, icons));
        // Both temporary folders disappear at the end of the test, so the paths to them are
        // withdrawn first.
        styles::setInstallerFoldersForTesting({}, {});
    }

    void installerValueWinsOverPackage() {
        QTemporaryDir system, user;
        styles::setInstallerFoldersForTesting(system.path() + '/', user.path() + '/');
        {
            QSettings file(packageFile(), QSettings::IniFormat);
            file.setValue("styles", "frompackage");
        }
        // The empty icon name is left out by writeInit(), so this file speaks for the style alone.
        writeInit(user.path(), "frominstaller", QString());
        // The order is the point: the package's name is taken over first, and the installer's has
        // to replace it in the step after. The final value shows which one came out on top.
        installPendingPackages();
        applyStyleSheetAndIconPack();
        QCOMPARE(value("Application", "QtStyleSheet"), QStringLiteral("frominstaller"));
        styles::setInstallerFoldersForTesting({}, {});
    }

    void styleSheetNameConfined() {
        // A sheet beside the configuration that "../x" would reach.
        QDir(g_config->path()).mkpath("styles");
        // The two sheets differ in colour, so the application's style sheet tells which file was
        // loaded.
        writeFile(g_config->path() + "/styles/default.qss", "QLabel { color: #123456; }");
        // This is where "../x" would lead: <config>/styles/../x.qss is <config>/x.qss. The file
        // exists, so a name let through would really load it.
        writeFile(g_config->path() + "/x.qss", "QLabel { color: #654321; }");
        settings()->setValue("Application", "QtStyleSheet", "../x");
        applyStyleSheetAndIconPack();
        // A refused name falls back to the default sheet rather than to none.
        QVERIFY(qApp->styleSheet().contains("#123456"));
        QVERIFY(!qApp->styleSheet().contains("#654321"));
        QVERIFY(m_logs.join('\n').contains("../x"));
        // A style sheet on the application reaches every widget, so it is cleared before the
        // widget tests further down.
        qApp->setStyleSheet(QString());
    }

    void masterPasswordPlainFile() {
        const QString path = freshSecrets(QString());
        ModalAnswerer answers;
        // A file without a password needs no question, so the call succeeds without any dialog and
        // leaves the file where it is.
        QVERIFY(askMasterPassword());
        QCOMPARE(answers.seenBoxes().size(), 0);
        QVERIFY(QFile::exists(path));
    }

    void masterPassword_data() {
        QTest::addColumn<QStringList>("steps");  // "text:<x>", "cancel", "box:<button>"
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("backupKept");
        QTest::newRow("right at once") << QStringList{"text:right"} << true << false;
        QTest::newRow("cancel at once") << QStringList{"cancel"} << false << false;
        QTest::newRow("wrong, then right") << QStringList{"text:wrong", "text:right"} << true << false;
        // Four empty entries use up the attempts just as four wrong ones do, and the fifth step
        // finds the box with the buttons.
        QTest::newRow("empty counts as failure")
            << QStringList{"text:", "text:", "text:", "text:", "box:Quit"} << false << false;
        // Retry does not grant four new attempts: a single further wrong entry, "e", brings the
        // box up again.
        QTest::newRow("four wrong, retry, wrong shows the box again")
            << QStringList{"text:a", "text:b", "text:c", "text:d", "box:Retry", "text:e", "box:Quit"} << false << false;
        // The one row that goes on without the password. The start succeeds and the encrypted file
        // is kept as a .bak copy, so its contents are not lost.
        QTest::newRow("start without decrypting")
            << QStringList{"text:a", "text:b", "text:c", "text:d", "box:Start without decrypting"} << true << true;
        QTest::newRow("cancel after failures") << QStringList{"text:a", "cancel"} << false << false;
    }
    void masterPassword() {
        QFETCH(QStringList, steps);
        QFETCH(bool, result);
        QFETCH(bool, backupKept);
        const QString path = freshSecrets(QStringLiteral("right"));
        // Makes sure the prepared file really is encrypted. A plain one would raise no prompt and
        // the queued answers would stay unused.
        QVERIFY(PasswordConfigFile::isEncrypted());
        ModalAnswerer answers;
        // Turns each step into a queued answer: mid(5) cuts off "text:" and mid(4) cuts off
        // "box:", so "box:Quit" presses Quit and "text:" alone enters nothing.
        for (const QString& step : steps) {
            if (step == QLatin1String("cancel"))
                answers.cancelInput();
            else if (step.startsWith(QLatin1String("text:")))
                answers.enterText(step.mid(5));
            else
                answers.clickButton(step.mid(4));
        }
        QCOMPARE(askMasterPassword(), result);
        QCOMPARE(answers.pending(), 0);
        QVERIFY2(answers.mismatches().isEmpty(), qPrintable(answers.mismatches().join(',')));
        QCOMPARE(QFile::exists(path + ".bak"), backupKept);
        // Rows that never get as far as the box have an empty list, and the loop then checks
        // nothing.
        for (const QString& box : answers.seenBoxes()) QVERIFY(box.startsWith("Multiple incorrect passwords"));
        QFile::remove(path + ".bak");
    }

    void fileAssociation_data() {
        QTest::addColumn<bool>("askedBefore");  // "never ask" already set
        QTest::addColumn<bool>("knowsType");
        QTest::addColumn<QString>("application");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<bool>("startSucceeds");
        QTest::addColumn<int>("starts");
        QTest::addColumn<bool>("neverAsk");
        QTest::newRow("never ask: nothing") << true << false << "" << QStringList{} << true << 0 << true;
        QTest::newRow("present: nothing") << false << true << "x.desktop" << QStringList{} << true << 0 << false;
        // A known file type is not enough: with no application behind it the question is asked all
        // the same. Cancel stores nothing, so it may be asked again.
        QTest::newRow("type without application asks, Cancel")
            << false << true << "" << QStringList{"Cancel"} << true << 0 << false;
        QTest::newRow("Ignore: never again") << false << false << "" << QStringList{"Ignore"} << true << 0 << true;
        QTest::newRow("OK starts the program") << false << false << "" << QStringList{"OK"} << true << 1 << false;
        // The failed start brings a second dialog, hence two buttons. The number of starts is
        // still 1 because the attempt itself is counted.
        QTest::newRow("OK, program missing, OK")
            << false << false << "" << QStringList{"OK", "OK"} << false << 1 << false;
        QTest::newRow("OK, program missing, Ignore")
            << false << false << "" << QStringList{"OK", "Ignore"} << false << 1 << true;
    }
    // Replaces the desktop by three small functions: whether the type is known, which application
    // opens it, and the start of a program, which is recorded instead of carried out.
    void fileAssociation() {
        QFETCH(bool, askedBefore);
        QFETCH(bool, knowsType);
        QFETCH(QString, application);
        QFETCH(QStringList, buttons);
        QFETCH(bool, startSucceeds);
        QFETCH(int, starts);
        QFETCH(bool, neverAsk);
        // The Ignore rows set this entry, and a value left over from one of them would silence the
        // question in the next row.
        settings()->remove("Ask", "NoFileAssocUtility");
        if (askedBefore) settings()->setValue("Ask", "NoFileAssocUtility", true);
        QStringList started;
        pluginassociation::setDesktopForTesting(
            {[&] { return knowsType; }, [&] { return application; },
             [&](const QString& program, const QString&) {
                 started.append(program);
                 return startSucceeds;
             }});
        ModalAnswerer answers;
        for (const QString& b : buttons) answers.clickButton(b);
        checkFileAssociation();
        // The functions given above refer to local variables of this test, so they are withdrawn
        // before a failing check can return.
        pluginassociation::resetDesktop();
        QCOMPARE(answers.pending(), 0);
        QVERIFY(answers.mismatches().isEmpty());
        QCOMPARE(started.size(), starts);
        // The path in front depends on where the program lies, so just the end of it is compared.
        if (starts) QVERIFY(started.first().endsWith("/typebinder"));
        QCOMPARE(settings()->getValue("Ask", "NoFileAssocUtility", false).toBool(), neverAsk);
        if (!startSucceeds && starts) QVERIFY(m_logs.join('\n').contains("Error starting typebinder"));
    }

    // The queues: two links and a bookmark from the command line open in
    // this order, one per 300 ms tick; a link waits while the window is not
    // ready; a second start's message queues its links.
    void queues() {
        auto* app = VMXApplication::instance();
        auto* host = new RecordingHost;
        // Set before init(), so that the queues fill up while the window cannot take anything yet.
        host->ready = false;
        app->setSingleInstanceEnabled(false);
        app->setMainWindowFactory([host](QWidget*) { return host; });
        const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Mixes the cases on purpose: a port behind the colon, a port in the query, switches
        // between the links, and a bookmark argument with one '=' too many.
        app->init({"vmxclient", "connectbookmark=" + uuid, "vmxserver://one:1?password=p",
                   "vmxserver://two?port=2", "-nohotkeys", "-nogeometry", "connectbookmark=a=b"});
        QVERIFY(startupflags::noHotkeys);
        QVERIFY(startupflags::noGeometry);
        QCOMPARE(app->queuedServerLinks().size(), 2);
        // Two, because "a=b" is accepted into the queue as well. It is dropped later, when its
        // turn comes.
        QCOMPARE(app->queuedBookmarkConnects().size(), 2);
        // Three ticks are long enough for a link to get through if the ready state were ignored.
        QTest::qWait(3 * VMXApplication::kQueueIntervalMs);
        QVERIFY2(host->events.isEmpty(), "nothing opens while the window is not ready");
        host->ready = true;
        QTRY_COMPARE_WITH_TIMEOUT(host->events.size(), 3, 10000);
        // The bookmark was the first argument and still comes last: waiting links go before
        // waiting bookmarks.
        QCOMPARE(host->events, (QStringList{"link one:1 fill", "link two:2 fill", "bookmark " + uuid}));
        QCOMPARE(host->lastInfo.port, quint16(2));
        // Waits until the malformed bookmark has been taken out of its queue. Without this, the
        // count on the next line would be read too early to prove anything.
        QTRY_VERIFY_WITH_TIMEOUT(app->queuedBookmarkConnects().isEmpty(), 10000);
        QCOMPARE(host->events.size(), 3);  // "a=b" splits into three parts: dropped

        // A second start: "#" alone raises the hidden window.
        host->events.clear();
        host->window.hide();
        app->onOtherInstanceActivate(QStringLiteral("#"));
        QCOMPARE(host->events, QStringList{"bringToTop"});
        QVERIFY(app->queuedServerLinks().isEmpty());

        host->events.clear();
        // "junk" has neither of the known prefixes and is passed over, which leaves two links. The
        // first has no port and is opened with 9987.
        app->onOtherInstanceActivate(QStringLiteral("#vmxserver://three#vmxserver://four:4#junk#"));
        QCOMPARE(app->queuedServerLinks().size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(host->events.size(), 2, 10000);
        QCOMPARE(host->events, (QStringList{"link three:9987 fill", "link four:4 fill"}));

        // A second start during the quit (the window closed, hidden) shows
        // nothing again and queues nothing: the program must end.
        host->events.clear();
        host->closed = true;
        host->window.hide();
        app->onOtherInstanceActivate(QStringLiteral("#vmxserver://late#"));
        QVERIFY(host->events.isEmpty());
        // bringToTop() of the fake host shows the window, so a hidden window confirms what the
        // empty event list says.
        QVERIFY(host->window.isHidden());
        QVERIFY(app->queuedServerLinks().isEmpty());
        // The steps below use the same host again and need it to accept links.
        host->closed = false;

        // A clicked server link comes through the link opener.
        host->events.clear();
        // The result says queued, not connected: the link goes through the same queue and reaches
        // the window at a later tick.
        QCOMPARE(LinkOpener::open(QStringLiteral("vmxserver://six")), LinkOpener::Result::QueuedServerLink);
        QTRY_COMPARE_WITH_TIMEOUT(host->events.size(), 1, 10000);
        QCOMPARE(host->events.first(), QStringLiteral("link six:9987 fill"));

        // A link without address is dropped; a clicked link is queued.
        host->events.clear();
        app->queueServerLink(QStringLiteral("vmxserver://?nickname=x"));
        app->queueServerLink(QStringLiteral("vmxserver://five"));
        QTRY_COMPARE_WITH_TIMEOUT(host->events.size(), 1, 10000);
        QCOMPARE(host->events.first(), QStringLiteral("link five:9987 fill"));
        // Two more ticks, so that the link without an address would have had time to turn up late.
        QTest::qWait(2 * VMXApplication::kQueueIntervalMs);
        QCOMPARE(host->events.size(), 1);
    }

    // A link that asks to be bookmarked waits for the bookmark question; a
    // quit while it is open takes the window. The link then connects
    // nothing (no window is left to connect with), and the program goes on.
    void quitDuringALinksBookmarkQuestion() {
        // A host whose window disappears while its own question is open, which is what a quit at
        // that moment does. The host object itself stays, so what is tested is the missing widget.
        struct AskingHost : RecordingHost {
            bool confirmNewBookmark(const ConnectInfo&) override {
                ++asked;
                delete removable.data();
                // Answers yes although the window is gone, so the caller cannot take the answer as
                // a sign that it may go on and connect.
                return true;
            }
            QWidget* widget() override { return removable.data(); }
            // A QPointer turns null when its widget is deleted, so widget() returns null from then
            // on instead of an address that no longer holds anything.
            QPointer<QWidget> removable = new QWidget;
            int asked = 0;
        };
        auto* app = VMXApplication::instance();
        auto* host = new AskingHost;
        app->setSingleInstanceEnabled(false);
        app->setMainWindowFactory([host](QWidget*) { return host; });
        app->init({"vmxclient", "vmxserver://seven?addbookmark=Seven"});
        QTRY_COMPARE_WITH_TIMEOUT(host->asked, 1, 10000);
        // Gives a wrongly continued connection time to show before the event list is checked.
        QTest::qWait(2 * VMXApplication::kQueueIntervalMs);
        QVERIFY(host->events.isEmpty());
        // The host still exists, but without a widget the application no longer counts it as a
        // main window.
        QVERIFY(app->mainWindow() == nullptr);
        // The cases after this one find a window again.
        auto* next = new RecordingHost;
        app->setMainWindowFactory([next](QWidget*) { return next; });
        app->init({"vmxclient"});
        QVERIFY(app->mainWindow() == next);
    }

    // The widget kit asks the application object for the main window and
    // the switches (the queues' start above gave "-nogeometry"): a window
    // without parent opens centred over the main window, and neither reads
    // nor writes its stored geometry.
    void widgetKitFollowsTheApplication() {
        auto* app = VMXApplication::instance();
        QVERIFY(app->mainWindow() != nullptr);
        QWidget* main = app->mainWindow()->widget();
        QCOMPARE(widgetseams::shell().mainWindow(), main);
        QVERIFY(widgetseams::shell().noGeometry());
        main->setGeometry(100, 120, 600, 400);
        // Built from the object name given below, "ProbeWindow", followed by "Geometry". The two
        // have to match or the test would watch the wrong entry.
        const QString key = QStringLiteral("ProbeWindowGeometry");
        {
            QWidget probe;
            probe.setGeometry(5, 6, 300, 200);
            // Stores a geometry that could really be restored. If restoreGeometry() still returns
            // false, the switch is the reason and not a missing entry.
            settings()->setValue(QStringLiteral("Global"), key, QString::fromLatin1(probe.saveGeometry().toHex()));
        }
        const QString stored = value(QStringLiteral("Global"), key);
        {
            ImprovedWidget window;
            window.setObjectName(QStringLiteral("ProbeWindow"));
            window.resize(200, 100);
            QVERIFY(!window.restoreGeometry());
            const QRect frame = main->frameGeometry();
            const QRect inner = main->geometry();
            // The main window's inner size is centred, then half of the 200 x 100 window is taken
            // off. With no frame around the main window this gives 100 + 300 - 100 = 300 and 120 +
            // 200 - 50 = 270.
            QCOMPARE(window.pos(), QPoint(frame.x() + frame.width() / 2 - (frame.width() - inner.width()) / 2 - 100,
                                          frame.y() + frame.height() / 2 - (frame.height() - inner.height()) / 2 - 50));
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // Moves the window away, so that a geometry written on closing would differ from the
            // stored one. The block ends first, so the window is destroyed before the entry is
            // compared.
            window.move(window.x() + 30, window.y() + 20);
        }
        QCOMPARE(value(QStringLiteral("Global"), key), stored);
    }

    void statusDisplaySetting_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("checked");  // four '0'/'1'
        QTest::addColumn<bool>("pingVisible");
        QTest::newRow("none stored") << "" << "1001" << true;
        // Too short to name all four switches, so the default 1001 is used as a whole.
        QTest::newRow("10") << "10" << "1001" << true;
        QTest::newRow("all set") << "1111" << "1111" << true;
        // The fourth character belongs to the connection quality, and with it off the ping widget
        // is hidden too.
        QTest::newRow("quality off") << "1000" << "1000" << false;
        // Just the character '1' switches something on: x, 1, y, 1 become 0101.
        QTest::newRow("other characters unchecked") << "x1y1" << "0101" << true;
    }
    void statusDisplaySetting() {
        QFETCH(QString, stored);
        QFETCH(QString, checked);
        QFETCH(bool, pingVisible);
        // Stored before the widget is made, because no later call in this test would make the
        // widget read it.
        settings()->setValue("Application", "StatusDisplay", stored);
        FakeTabs tabs;
        QWidget top;
        // Owned by top, which is declared after tabs and so destroyed before it. The widget
        // therefore never outlives the source it points to.
        auto* widget = new ServerStatusWidget(&tabs, &top);
        // isVisible() is false for a child as long as its window is hidden, so the ping check
        // needs the window shown.
        top.show();
        QString states;
        for (QAction* a : widget->displayActions()) states += a->isChecked() ? '1' : '0';
        QCOMPARE(states, checked);
        QCOMPARE(widget->pingWidget()->isVisible(), pingVisible);
    }

    void qualityOffHidesIconAndStores() {
        settings()->remove("Application", "StatusDisplay");
        FakeTabs tabs;
        QWidget top;
        auto* widget = new ServerStatusWidget(&tabs, &top);
        top.show();
        QVERIFY(widget->pingWidget()->isVisible());
        // Index 3 is the quality switch, the fourth character of the stored text. Triggering it
        // turns the default 1001 into 1000.
        widget->displayActions().at(3)->trigger();
        QVERIFY(!widget->pingWidget()->isVisible());
        QCOMPARE(value("Application", "StatusDisplay"), QStringLiteral("1000"));
    }

    void label_data() {
        QTest::addColumn<QString>("flags");  // nickname, identity, ping
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("pingState");
        QTest::addColumn<QString>("identity");
        QTest::addColumn<QString>("label");
        const QString pm = QString(QChar(0x00B1));
        QTest::newRow("nickname") << "100" << 4 << 2 << "" << "Connected as Guest";
        QTest::newRow("nickname and ping") << "101" << 4 << 2 << "" << "Connected as Guest (23 ms " + pm + " 1.5)";
        QTest::newRow("ping calculating") << "101" << 4 << 1 << "" << "Connected as Guest (calculating ping)";
        QTest::newRow("neither name") << "001" << 4 << 2 << "" << "Connected (23 ms " + pm + " 1.5)";
        QTest::newRow("identity") << "110" << 4 << 2 << "Work" << "Connected as Guest, Work";
        QTest::newRow("empty identity: default") << "010" << 4 << 2 << "" << "Connected as DefaultId";
        // Until there is a connection, neither the name nor the ping appears, although both are
        // switched on in this row.
        QTest::newRow("connecting") << "101" << 1 << 2 << "" << "Connecting";
        QTest::newRow("disconnected") << "100" << 0 << 2 << "" << "Disconnected";
        QTest::newRow("receiving") << "100" << 2 << 2 << "" << "Connected as Guest, receiving Channel List";
    }
    void label() {
        QFETCH(QString, flags);
        QFETCH(int, status);
        QFETCH(int, pingState);
        QFETCH(QString, identity);
        QFETCH(QString, label);
        // The rows give three switches, and the fourth, the quality, is added as on: "101" is
        // stored as "1011".
        settings()->setValue("Application", "StatusDisplay", flags + "1");
        FakeTabs tabs;
        tabs.identity = identity;
        tabs.status = status;
        ServerStatusWidget widget(&tabs);
        widget.onUpdateCurrentServer(status);
        // Set after the status and before the label is built again: 23 and 1.5 are the numbers
        // that appear as "23 ms" with the deviation behind it.
        widget.pingWidget()->setValuesForTesting(pingState, 23, 1.5, 0);
        widget.onUpdateLabel();
        // The label holds rich text with non-breaking spaces. Tags are removed and the spaces made
        // plain, so the rows can be written as ordinary text.
        QCOMPARE(QTextDocumentFragment::fromHtml(widget.label()->text()).toPlainText().replace(QChar(0xA0), ' '), label);
    }

    void noTab() {
        FakeTabs tabs;
        // The status field still says connected, so the "Disconnected" below can come from nothing
        // but the missing tab.
        tabs.tab = false;
        ServerStatusWidget widget(&tabs);
        QCOMPARE(widget.label()->text(), QStringLiteral("Disconnected"));
        QCOMPARE(widget.pingWidget()->state(), int(PingWidget::Disconnected));
        // The number is printed in decimal: 0x0707 is 7 * 256 + 7, so the line ends in 1799.
        QVERIFY(m_logs.join('\n').contains(QStringLiteral("Error querying connection info: %1").arg(0x0707)));
    }

    // A connection status outside the library's five is a fault of the
    // program itself: its CRITICAL line ends the process (run in a child
    // process of this test, which would otherwise report its totals).
    void invalidStatusEndsTheProcess() {
        // The test starts its own program again with this variable set. The child takes this
        // branch and does not start a further one.
        if (qEnvironmentVariableIsSet("VMX_STATUS_INVALID_CHILD")) {
            uilog::setObserverForTesting([](int level, const QString& text, const QString& channel) {
                if (level == LogLevel_CRITICAL && channel.isEmpty())
                    std::printf("LINE %s\n", qPrintable(text));
                // Output to a pipe is buffered, and a process that ends abruptly would lose it.
                // The line is therefore pushed out before the observer returns.
                std::fflush(stdout);
            });
            FakeTabs tabs;
            ServerStatusWidget widget(&tabs);
            // The tab's own handler id is used, so the update concerns the current server and is
            // not passed over as another one's.
            widget.onServerStatusChanged(tabs.currentHandlerId(), 7);
            QFAIL("the process went on after the line");
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VMX_STATUS_INVALID_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        // A function name as argument makes Qt Test run that function alone. The child goes
        // through main() as well and so gets a configuration folder of its own.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("invalidStatusEndsTheProcess")});
        QVERIFY(child.waitForFinished(120000));
        const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
        QVERIFY2(output.contains(QLatin1String("LINE Invalid Status in onUpdateCurrentServer 7")), qPrintable(output));
        // Three signs together: an exit code other than 0, no "FAIL!" from the line behind the
        // call, and no "Totals:", which Qt Test prints at the end of a normal run. So the process
        // ended inside the call.
        QVERIFY(child.exitCode() != 0);
        QVERIFY2(!output.contains(QLatin1String("FAIL!")), qPrintable(output));
        QVERIFY2(!output.contains(QLatin1String("Totals:")), qPrintable(output));
    }

    void quality_data() {
        QTest::addColumn<quint64>("ping");
        QTest::addColumn<double>("deviation");
        QTest::addColumn<double>("loss");
        QTest::addColumn<double>("quality");
        QTest::addColumn<int>("image");
        QTest::newRow("perfect") << quint64(0) << 0.0 << 0.0 << 1.0 << 5;
        QTest::newRow("100 ms") << quint64(100) << 0.0 << 0.0 << 0.752 << 5;
        // Lies exactly on a border between two images: 0.5 belongs to image 4, while 0.752 in the
        // row above gets image 5.
        QTest::newRow("10% loss is exactly 0.5") << quint64(0) << 0.0 << 0.1 << 0.5 << 4;
        QTest::newRow("bad") << quint64(2000) << 500.0 << 0.5 << 0.0 << 2;
    }
    void quality() {
        QFETCH(quint64, ping);
        QFETCH(double, deviation);
        QFETCH(double, loss);
        QFETCH(double, quality);
        QFETCH(int, image);
        FakeTabs tabs;
        ServerStatusWidget widget(&tabs);
        PingWidget* p = widget.pingWidget();
        p->setValuesForTesting(PingWidget::Valid, ping, deviation, loss);
        // Compared with a tolerance, as the value is computed in floating point. The row with
        // quality 0.0 is judged by its image alone.
        if (quality > 0) QVERIFY(qAbs(p->connectionQuality() - quality) < 0.001);
        QCOMPARE(p->imageIndex(), image);
        // The tooltip shows whole per cent: 0.752 becomes 75%.
        if (ping == 100) QVERIFY(p->toolTipText().startsWith("<p>Connection Quality: 75%</p>"));
    }

    // Qt's own texts fall back to the installed Qt translations when the
    // program brings no file of its own; the program's file wins.
    void translationFallback_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("qtFallback");
        QTest::addColumn<bool>("ownFile");
        QTest::addColumn<QString>("loadedFrom");  // "qt", "own" or "" (nothing)
        QTest::newRow("installed Qt file") << "de" << true << false << "qt";
        QTest::newRow("no fallback asked") << "de" << false << false << "";
        QTest::newRow("no such language") << "xx" << true << false << "";
        QTest::newRow("own file first") << "de" << true << true << "own";
    }
    void translationFallback() {
        QFETCH(QString, language);
        QFETCH(bool, qtFallback);
        QFETCH(bool, ownFile);
        QFETCH(QString, loadedFrom);
        const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        const QString installed = qtFolder + QStringLiteral("/qtbase_de.qm");
        // Every row depends on this file, as the expected source or as the original of the copy,
        // so without it there is nothing to compare.
        if (!QFileInfo::exists(installed)) QSKIP("Qt's translations are not installed");
        // The program's own file gets a name of this run, so parallel runs
        // of the test do not meet in the program folder.
        const QString base = ownFile ? QStringLiteral("vmxtest%1_").arg(QCoreApplication::applicationPid())
                                     : QStringLiteral("qtbase_");
        const QString ownFolder = ConfigLocation::applicationPath() + QStringLiteral("translations/");
        const QString own = ownFolder + base + language + QStringLiteral(".qm");
        // Where no own file is wanted, none may lie in the program folder by chance, or it would
        // be loaded before Qt's.
        QVERIFY(!QFileInfo::exists(own) || ownFile);
        if (ownFile) {
            QDir().mkpath(ownFolder);
            // The program's file is a plain copy of Qt's, so the contents cannot tell them apart.
            // The path at the end of the test does.
            QVERIFY(QFile::copy(installed, own));
        }
        QTranslator translator;
        startup::loadTranslator(translator, base, language, qtFallback);
        // The translator is a local object, so it is taken off the application, and its texts do
        // not affect other tests.
        QCoreApplication::removeTranslator(&translator);
        // Deleted before the checks, because a failing one returns and would leave the file in the
        // program folder.
        if (ownFile) QFile::remove(own);
        if (loadedFrom.isEmpty()) {
            QVERIFY(translator.isEmpty());
            return;
        }
        QVERIFY(!translator.isEmpty());
        QCOMPARE(QFileInfo(translator.filePath()).absoluteFilePath(),
                 QFileInfo(loadedFrom == QLatin1String("own") ? own : installed).absoluteFilePath());
    }

    // The six images of the default pack: each state and grade paints its
    // own picture, and none paints nothing.
    void pingImagesPaint() {
        // The icon manager has to exist before a pack is chosen, as no earlier step of this test
        // creates it.
        IconManager::instance();
        IconManager::setIconPack(QStringLiteral("default"));
        FakeTabs tabs;
        ServerStatusWidget widget(&tabs);
        PingWidget* p = widget.pingWidget();
        struct Case {
            int state;
            quint64 ping;
            double loss;
            int image;
        };
        // One case for each of the images 0 to 5. The first two depend on the state, the other
        // four on the quality, which falls as the loss rises from 0 over 0.1 and 0.3 to 0.5.
        const Case cases[] = {{PingWidget::Disconnected, 0, 0, 0}, {PingWidget::Calculating, 0, 0, 1},
                              {PingWidget::Valid, 2000, 0.5, 2},   {PingWidget::Valid, 0, 0.3, 3},
                              {PingWidget::Valid, 0, 0.1, 4},      {PingWidget::Valid, 0, 0, 5}};
        QList<QImage> images;
        for (const Case& c : cases) {
            // The deviation of 500 goes with the one case that has a ping, which gives the same
            // values as the "bad" row of quality_data().
            p->setValuesForTesting(c.state, c.ping, c.ping > 0 ? 500.0 : 0.0, c.loss);
            QCOMPARE(p->imageIndex(), c.image);
            QImage image(p->size(), QImage::Format_ARGB32_Premultiplied);
            // A new QImage has undefined pixels. Starting from full transparency makes each pixel
            // with some alpha one that the widget has painted.
            image.fill(Qt::transparent);
            // DrawChildren alone leaves out the window background, which would otherwise fill the
            // image and count as painted.
            p->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            int painted = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) > 0) ++painted;
            QVERIFY2(painted > 20, qPrintable(QStringLiteral("image %1 paints %2 pixels").arg(c.image).arg(painted)));
            // Compares the pixels with those of all images before it, so two states that share a
            // picture are found.
            QVERIFY2(!images.contains(image), qPrintable(QStringLiteral("image %1 repeats another").arg(c.image)));
            images.append(image);
        }
    }

private:
    static QString packageFile() { return ConfigLocation::configPath() + QStringLiteral("package_inst_temp.ini"); }
    // A failing QVERIFY returns from this helper and not from the test that called it; the test is
    // marked as failed but goes on.
    static void writeFile(const QString& path, const QByteArray& data) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // Leaves out empty names, so the file can speak for the style or the icons alone. The file is
    // written when the QSettings object goes at the end.
    static void writeInit(const QString& folder, const QString& style, const QString& icons) {
        QSettings file(folder + '/' + styles::kInstallerInitFile, QSettings::IniFormat);
        if (!style.isEmpty()) file.setValue(styles::kInstallerStyleKey, style);
        if (!icons.isEmpty()) file.setValue(styles::kInstallerIconPackKey, icons);
    }
    // A secrets file with one saved value, encrypted when a password is given.
    static QString freshSecrets(const QString& password) {
        const QString path = g_config->path() + QStringLiteral("/secrets-test.conf");
        QFile::remove(path);
        QFile::remove(path + ".bak");
        // Comes before the first use of the password file, so the value saved below lands in this
        // test's file.
        PasswordConfigFile::setFilePathForTesting(path);
        PasswordConfigFile::setMasterPassword(QString());
        PasswordConfigFile::settings()->setValue("Identities/one", "secret");
        PasswordConfigFile::forceWriteKey(password);
        // Discards the object in memory, so that the test has to read the file from disk, as a
        // fresh start does.
        destroyPasswordFile();
        // Clears the password used for writing. Otherwise the file could be opened with it and no
        // prompt would be needed.
        PasswordConfigFile::setMasterPassword(QString());
        return path;
    }
    // Looks through the registered singletons by type, so the others, such as the icon manager,
    // are left alone.
    static void destroyPasswordFile() {
        // Only the secrets file is a singleton this test creates.
        for (SingletonBase* s : SingletonBase::registered())
            if (dynamic_cast<PasswordConfigFile*>(s)) delete s;
    }

    // The texts logged since the last init(). The tests join them with line breaks and search for
    // a part.
    QStringList m_logs;
};

int main(int argc, char** argv) {
    // Declared before the application, so it is destroyed after it and the folder exists for as
    // long as the application can use it.
    QTemporaryDir config;
    g_config = &config;
    // Has to be set before anything asks for the configuration folder, so that the tests work on
    // the temporary one and not on the user's.
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(config.path()));
    startup::registerMetaTypes();
    VMXApplication app(argc, argv);
    StartupTest test;
    // Returns the number of failed tests, so the exit code is 0 when all have passed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
