// The updater's decisions against the local update service: which channel
// counts, what the user sees, what is stored, which program starts with
// which arguments, and the outdated-server notice.
#include <QSignalSpy>
#include <QtTest>

#include "logrecorder.h"
#include "toolwindowstestsupport.h"
#include "updatefixture.h"

#include "shell/platform/fakeplatform.h"
#include "toolwindows/updatechecker.h"
#include "toolwindows/updatedialog.h"
#include "toolwindows/updater.h"

#include <vmxclient/vmxclient.h>

namespace {
// Builds travel as text here, since the updater compares them as text and the tests splice the
// result straight into the answers of the local service.
QString ownBuild() {
    uint64 own = 0;
    vmxclient_getClientLibVersionNumber(&own);
    return QString::number(own);
}
SettingsDatabase* db() { return SettingsDatabase::instance(); }
}  // namespace

// Qt Test calls init() before and cleanup() after each data row, so every row starts with new
// folders, new recorded prompts and no checker left from the row before. Most tests script the
// local service, run one check against it with runCheck() and then compare the outcome with the
// boxes, the stored settings and the arguments the update program received.
class TestUpdater : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void decisions_data();
    void decisions();
    void mainWindowGoneDuringBox_data();
    void mainWindowGoneDuringBox();
    void channels_data();
    void channels();
    void news_data();
    void news();
    void serverReleaseRecordedOnce();
    void serverVersionNotice_data();
    void serverVersionNotice();
    void dialog();

private:
    // What one check did, as seen from outside: done means updateDone was emitted, quit means the
    // quit hook was called, and shownNews holds the texts handed to the news hook in order. The
    // test process itself does not quit.
    struct Run {
        bool done = false;
        QStringList shownNews;
        bool quit = false;
    };
    // Runs one check to its end (the updater deleted).
    Run runCheck(bool automatic, bool newsOnly, quint16 port);

    std::unique_ptr<ToolWindowsFolders> m_folders;
    std::unique_ptr<RecordingPrompts> m_prompts;
    QDate m_today{2026, 12, 29};
};

// The 300 ms answer time-out keeps the rows with a silent service short, and well inside the 10 s
// that runCheck() waits for the updater to go.
void TestUpdater::init() {
    m_folders = std::make_unique<ToolWindowsFolders>();
    m_prompts = std::make_unique<RecordingPrompts>();
    UpdateChecker::setAnswerTimeoutForTesting(300);
    // The lambda reads m_today when it is called, not when it is installed, so a test can move the
    // date between two checks.
    Updater::setTodayForTesting([this] { return m_today; });
}

// The date function captures this test object and the short time-out is static, so both are put
// back first. The checker is a single instance, and deleting it here keeps one left by a failed
// test out of the next row.
void TestUpdater::cleanup() {
    Updater::setTodayForTesting({});
    UpdateChecker::setAnswerTimeoutForTesting(0);
    delete UpdateChecker::instance();
    m_prompts.reset();
    m_folders.reset();
}

// The hooks and the signal write into run while the event loop turns inside the waits, so the
// result is complete only once the updater has deleted itself.
TestUpdater::Run TestUpdater::runCheck(bool automatic, bool newsOnly, quint16 port) {
    // Declared before parent, so it is destroyed after it: an updater still owned by parent when a
    // wait fails goes away before the object its hooks refer to.
    Run run;
    QWidget parent;
    Updater::Hooks hooks;
    hooks.showNews = [&run](const QString& text) { run.shownNews << text; };
    hooks.quitApplication = [&run] { run.quit = true; };
    // The QPointer turns null when the updater is deleted, which is the sign that the check has
    // ended. A plain pointer could not tell.
    QPointer<Updater> updater(new Updater(&parent, hooks, QStringLiteral("127.0.0.1"), port));
    connect(updater.data(), &Updater::updateDone, this, [&run] { run.done = true; });
    updater->checkForUpdate(automatic, newsOnly);
    // On failure the QTRY macros leave the enclosing function with a bare return, which does not
    // compile in a function returning Run. They therefore sit in a void lambda, and a failed wait
    // still returns what was recorded so far.
    [&] {
        QTRY_VERIFY_WITH_TIMEOUT(updater.isNull(), 10000);
        // The checker it leaves is deleted later too.
        QTRY_VERIFY_WITH_TIMEOUT(UpdateChecker::instance() == nullptr, 5000);
    }();
    return run;
}

// The two modes differ in what is said and in updateDone. A manual check reports "up to date" and
// a failed query in a box and does not emit updateDone; an automatic one stays silent in both
// cases and emits it. Once the user accepts the update, the mode makes no difference: no
// updateDone in either, and a failed start warns in both.
void TestUpdater::decisions_data() {
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<QString>("latest");   // element 0; "" = the check fails
    QTest::addColumn<int>("dialogResult");  // -1: no dialog expected
    QTest::addColumn<bool>("programInstalled");
    QTest::addColumn<QString>("information");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<bool>("done");
    QTest::addColumn<bool>("quit");
    const QString own = ownBuild();
    for (bool automatic : {false, true}) {
        const QByteArray mode = automatic ? "automatic, " : "manual, ";
        QTest::newRow(mode + "up to date") << automatic << own << -1 << false
                                           << (automatic ? QString() : "You are already running the latest version.")
                                           << QString() << automatic << false;
        // Rejecting the dialog ends the check like having no update: nothing is started although
        // the program is installed, and only the automatic check emits updateDone.
        QTest::newRow(mode + "cancelled") << automatic << "999999#9.9" << int(QDialog::Rejected) << true << QString()
                                          << QString() << automatic << false;
        QTest::newRow(mode + "accepted") << automatic << "999999#9.9" << int(QDialog::Accepted) << true << QString()
                                         << QString() << false << true;
        // Same acceptance as the row before, but without an installed program: the warning appears
        // and the application must not quit, since no update program is there to take over.
        QTest::newRow(mode + "start failed") << automatic << "999999#9.9" << int(QDialog::Accepted) << false
                                             << QString() << "Failed to start updater." << false << false;
        QTest::newRow(mode + "check failed")
            << automatic << QString() << -1 << false << QString()
            << (automatic ? QString() : "Failed to query latest client version from update server.") << automatic
            << false;
    }
    // Compared as text: a leading zero is another build.
    QTest::newRow("0 + own build differs") << false << "0" + own << int(QDialog::Rejected) << false << QString()
                                           << QString() << false << false;
}

void TestUpdater::decisions() {
    QFETCH(bool, automatic);
    QFETCH(QString, latest);
    QFETCH(int, dialogResult);
    QFETCH(bool, programInstalled);
    QFETCH(QString, information);
    QFETCH(QString, warning);
    QFETCH(bool, done);
    QFETCH(bool, quit);
    UpdateServiceFixture service;
    // A scripted reply with the flag set to true leaves the request unanswered, so the check fails
    // through the 300 ms time-out.
    if (latest.isEmpty())
        service.script({{QByteArray(), true}});
    else
        service.script({{(latest + ",b,a,100#3.0").toLatin1()}});
    if (programInstalled) m_folders->installUpdateProgram();
    // Without a dialog result no handler is installed, and execCount below has to stay 0. The
    // result is captured by value because the handler outlives this statement.
    if (dialogResult >= 0) m_prompts->onExec = [dialogResult](QDialog*) { return dialogResult; };
    const Run run = runCheck(automatic, false, service.port());
    QCOMPARE(m_prompts->execCount, dialogResult >= 0 ? 1 : 0);
    QCOMPARE(run.done, done);
    QCOMPARE(run.quit, quit);
    // An entry of informations or warnings holds the title at index 0 and the text at index 1. An
    // empty list counts as an empty text, so one comparison covers both the rows with a box and
    // those without.
    QCOMPARE(m_prompts->informations.isEmpty() ? QString() : m_prompts->informations.first().at(1), information);
    QCOMPARE(m_prompts->warnings.isEmpty() ? QString() : m_prompts->warnings.first().at(1), warning);
    if (quit) {
        // The update program runs as its own process and may still be starting when runCheck()
        // returns, so its arguments are read only after it has reported that it ran. "999999#9.9"
        // is cut at the "#" into the last two arguments, 999999 and 9.9.
        QTRY_VERIFY_WITH_TIMEOUT(m_folders->updateProgramRan(), 10000);
        QCOMPARE(m_folders->updateProgramArguments(),
                 (QStringList{"--nouser", "client_linux_amd64", "999999", "9.9"}));
    }
    // The answer is stored with line breaks in place of its commas, whatever the user decided:
    // "999999#9.9,b,a,100#3.0" is kept as four lines even after a cancel. A failed check has no
    // answer to compare.
    if (!latest.isEmpty())
        QCOMPARE(db()->getValue("General", "CurrentVersions").toString(), latest + "\nb\na\n100#3.0");
}

// The main window closes (a quit by signal) while a box of a manual check
// is open: the updater goes with it and nothing touches it afterwards.
void TestUpdater::mainWindowGoneDuringBox_data() {
    QTest::addColumn<QString>("latest");  // "" = the check fails
    QTest::addColumn<int>("dialogResult");
    QTest::addColumn<QString>("warning");
    QTest::newRow("up to date") << ownBuild() << -1 << QString();
    QTest::newRow("check failed") << QString() << -1
                                  << "Failed to query latest client version from update server.";
    // No update program is installed in this test, so accepting the dialog leads to the warning
    // box, and the window goes away while that box is open.
    QTest::newRow("start failed") << "999999#9.9" << int(QDialog::Accepted) << "Failed to start updater.";
}

void TestUpdater::mainWindowGoneDuringBox() {
    QFETCH(QString, latest);
    QFETCH(int, dialogResult);
    QFETCH(QString, warning);
    UpdateServiceFixture service;
    if (latest.isEmpty())
        service.script({{QByteArray(), true}});
    else
        service.script({{(latest + ",b,a,100#3.0").toLatin1()}});
    if (dialogResult >= 0) m_prompts->onExec = [dialogResult](QDialog*) { return dialogResult; };
    // On the heap because the box handler deletes it in the middle of the check; a window on the
    // stack would be destroyed a second time at the end of the function.
    auto* window = new QWidget;
    QPointer<Updater> updater(new Updater(window, Updater::Hooks{}, QStringLiteral("127.0.0.1"), service.port()));
    int boxes = 0;
    // Runs in place of the box the user would see. Deleting the window here also deletes the
    // updater that is waiting for this box to return, so the code after the box has to notice that
    // it is gone. The parent is compared first, while the pointer still refers to a living window.
    m_prompts->onBox = [&boxes, window](QWidget* parent) {
        ++boxes;
        QCOMPARE(parent, window);
        delete window;
    };
    updater->checkForUpdate(false, false);
    QTRY_VERIFY_WITH_TIMEOUT(updater.isNull(), 10000);
    // Exactly one box: after the window is gone, the updater must not open a further one.
    QCOMPARE(boxes, 1);
    QCOMPARE(m_prompts->warnings.isEmpty() ? QString() : m_prompts->warnings.first().at(1), warning);
    // The checker it leaves is deleted later, like after any check.
    QTRY_VERIFY_WITH_TIMEOUT(UpdateChecker::instance() == nullptr, 5000);
}

// The channel "update.ini" chooses, and the arguments built from it.
void TestUpdater::channels_data() {
    QTest::addColumn<QByteArray>("updateIni");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("arguments");  // empty: no dialog
    // The elements are, in order, the stable, beta and alpha builds, the server release and the
    // news version. Distinct builds 11, 12 and 13 make the chosen channel visible in the
    // arguments.
    const QByteArray answer = "11#stable,12#beta,13#alpha,100#3.0,n1";
    QTest::newRow("no file: stable") << QByteArray() << answer
                                     << QStringList{"--nouser", "client_linux_amd64", "11", "stable"};
    QTest::newRow("beta") << QByteArray("[Channel]\nbeta=true\n") << answer
                          << QStringList{"--nouser", "client_linux_amd64", "12", "beta"};
    // With both keys present alpha wins over beta, so element 2, "13#alpha", is used and not
    // element 1.
    QTest::newRow("alpha") << QByteArray("[Channel]\nalpha=http://127.0.0.1:1/\nbeta=true\n") << answer
                           << QStringList{"--nouser", "client_linux_amd64", "13", "alpha"};
    // A valid alphaRevno replaces the build from the answer: 77 is passed instead of 13. No
    // version text belongs to that number, so "#" takes its place.
    QTest::newRow("alpha with revno") << QByteArray("[Channel]\nalpha=http://127.0.0.1:1/\nalphaRevno=77\n") << answer
                                      << QStringList{"--nouser", "client_linux_amd64", "77", "#"};
    QTest::newRow("alpha, empty revno") << QByteArray("[Channel]\nalpha=http://127.0.0.1:1/\nalphaRevno=\n")
                                        << answer << QStringList{"--nouser", "client_linux_amd64", "13", "alpha"};
    // "7x" is not a number as a whole, so it is ignored like an empty value and the build comes
    // from the answer again.
    QTest::newRow("alpha, bad revno") << QByteArray("[Channel]\nalpha=http://127.0.0.1:1/\nalphaRevno=7x\n")
                                      << answer << QStringList{"--nouser", "client_linux_amd64", "13", "alpha"};
    // An element without "#" is taken entirely as the build, and the argument for the version
    // becomes "#". With only three elements there is no news version, so no news argument follows.
    QTest::newRow("no #: generic version") << QByteArray() << QByteArray("4242,b,a")
                                           << QStringList{"--nouser", "client_linux_amd64", "4242", "#"};
    // An answer without the channel's element counts as a failed check.
    QTest::newRow("answer too short for alpha") << QByteArray("[Channel]\nalpha=http://127.0.0.1:1/\n")
                                                << QByteArray("11#stable,12#beta") << QStringList();
    // The element is cut at its "#" and both halves arrive as single arguments, unchanged, behind
    // the two fixed ones.
    QTest::newRow("hostile build text") << QByteArray() << QByteArray("--x#../../bin/sh")
                                        << QStringList{"--nouser", "client_linux_amd64", "--x", "../../bin/sh"};
}

void TestUpdater::channels() {
    QFETCH(QByteArray, updateIni);
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, arguments);
    if (!updateIni.isEmpty()) m_folders->writeProgramFile("update.ini", updateIni);
    m_folders->installUpdateProgram();
    UpdateServiceFixture service;
    // The second reply is for the news request, which is sent only if the first answer has a fifth
    // element. For the shorter answers it stays unused.
    service.script({{answer}, {QByteArray("news"), false}});
    m_prompts->onExec = [](QDialog*) { return int(QDialog::Accepted); };
    LogRecorder log;
    const Run run = runCheck(false, false, service.port());
    if (arguments.isEmpty()) {
        QCOMPARE(m_prompts->execCount, 0);
        QVERIFY(!run.quit);
        QVERIFY(log.has(LogLevel_INFO, "Update check answer has no entry for this channel"));
        // The manual check says what became of it.
        QCOMPARE(m_prompts->warnings.size(), 1);
        QCOMPARE(m_prompts->warnings.first().at(1),
                 QStringLiteral("Failed to query latest client version from update server."));
        QVERIFY(m_prompts->informations.isEmpty());
        return;
    }
    QVERIFY(run.quit);
    QTRY_VERIFY_WITH_TIMEOUT(m_folders->updateProgramRan(), 10000);
    // Four commas mean five elements: "11#stable,12#beta,13#alpha,100#3.0,n1" names news version
    // n1, so its text is fetched and follows as a fifth argument, whereas "4242,b,a" leaves the
    // list at four.
    QStringList expected = arguments;
    // The five-element answer brought news, which goes along quoted.
    if (answer.count(',') >= 4) expected << "\"news\"";
    QCOMPARE(m_folders->updateProgramArguments(), expected);
    // The logged latest version is the build finally chosen, so the row with alphaRevno=77 expects
    // 77 here and not the 13 of the answer.
    QVERIFY(log.has(LogLevel_INFO, "Update check, my version: " + ownBuild() + ", latest version: " + arguments.at(2)));
    // The check opens with its own line, before anything else it writes.
    QVERIFY(!log.lines.isEmpty());
    QCOMPARE(log.lines.first().level, int(LogLevel_INFO));
    QCOMPARE(log.lines.first().text, QStringLiteral("Checking for updates..."));
    QCOMPARE(log.lines.first().channel, QString());
}

// The service offers news version n2 in all rows. A stored n1 therefore means new news and a
// second request, while a stored n2 means the text is already at hand and one request is enough.
void TestUpdater::news_data() {
    QTest::addColumn<bool>("newsOnly");
    QTest::addColumn<QString>("storedVersion");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<QByteArray>("newsAnswer");  // null: the news request fails
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("requests");
    QTest::newRow("new version fetched and shown") << false << "n1" << true << false << QByteArray("Hot, \"new\"")
                                                   << QStringList{"Hot, \"new\""} << 2;
    QTest::newRow("disabled: stored, not shown") << false << "n1" << false << true << QByteArray("quiet") << QStringList()
                                                 << 2;
    // The null answer here stands for a request that is never sent, as the count of 1 shows; only
    // together with a count of 2 does it mean a failed one.
    QTest::newRow("same version: nothing fetched") << false << "n2" << false << false << QByteArray() << QStringList()
                                                   << 1;
    // A check for news only shows the stored text again although the news was closed and disabled,
    // and it also removes the disabled mark.
    QTest::newRow("news only, same version shows stored text again")
        << true << "n2" << true << true << QByteArray() << QStringList{"stored text"} << 1;
    QTest::newRow("news request fails silently") << false << "n1" << false << false << QByteArray() << QStringList()
                                                 << 2;
    QTest::newRow("markup in news stays text for the banner")
        << false << "n1" << false << false << QByteArray("<img src=\"/tmp/fifo\">") << QStringList{"<img src=\"/tmp/fifo\">"}
        << 2;
}

void TestUpdater::news() {
    QFETCH(bool, newsOnly);
    QFETCH(QString, storedVersion);
    QFETCH(bool, closed);
    QFETCH(bool, disabled);
    QFETCH(QByteArray, newsAnswer);
    QFETCH(QStringList, shown);
    QFETCH(int, requests);
    db()->setValue("News", "NewsVersion", storedVersion);
    db()->setValue("News", "NewsText", "stored text");
    // The two marks are written only when set, because the checks below ask whether the key exists
    // and not what value it has.
    if (closed) db()->setValue("News", "NewsClosed", true);
    if (disabled) db()->setValue("News", "NewsDisabled", true);
    UpdateServiceFixture service;
    // Element 0 is the client's own build, so the update part ends as "up to date" and, in an
    // automatic check, opens no box that could disturb the news rows.
    const QByteArray versions = (ownBuild() + ",b,a,100#3.0,n2").toLatin1();
    if (newsAnswer.isNull())
        service.script({{versions}, {QByteArray(), true}});
    else
        service.script({{versions}, {newsAnswer}});
    const Run run = runCheck(true, newsOnly, service.port());
    QCOMPARE(run.shownNews, shown);
    QCOMPARE(service.requests.size(), requests);
    if (requests == 2) QCOMPARE(service.requests.at(1), QByteArray("*"));
    // Holds for the row with the failed news request too: the new version is stored even though
    // its text never arrived.
    QCOMPARE(db()->getValue("News", "NewsVersion").toString(), QString("n2"));
    // A text that did arrive replaces "stored text", decoded as Latin-1, and clears the closed
    // mark, so that fresh news is not hidden by the closing of the old.
    if (!newsAnswer.isNull()) {
        QCOMPARE(db()->getValue("News", "NewsText").toString(), QString::fromLatin1(newsAnswer));
        QVERIFY(!db()->exists("News", "NewsClosed"));
    }
    // No such check for the ordinary runs: there a set mark is respected, as the row "disabled:
    // stored, not shown" expects.
    if (newsOnly) QVERIFY(!db()->exists("News", "NewsDisabled"));
    // A failed news request ends without the update evaluation.
    if (newsAnswer.isNull() && requests == 2) QVERIFY(!run.done);
}

void TestUpdater::serverReleaseRecordedOnce() {
    UpdateServiceFixture service;
    const QByteArray answer = (ownBuild() + ",b,a,1500#3.1.0").toLatin1();
    service.script({{answer}});
    runCheck(true, false, service.port());
    const QString first = db()->getValue("General", "Versions").toString();
    // The release is dated seven days after the day it was first seen: 2026-12-29 gives
    // 2027-01-05. Its version goes into the first line and its build, 1500, behind the date.
    QCOMPARE(first, QString("LatestVersion=3.1.0\n2027-01-05=1500"));
    // Three days later the same build is announced again. If it were entered anew, a line for
    // 2027-01-08 would appear, so the unchanged text proves that the first date stands.
    m_today = m_today.addDays(3);
    service.script({{answer}});
    runCheck(true, false, service.port());
    QCOMPARE(db()->getValue("General", "Versions").toString(), first);
    // Three elements: an empty server release, build 0.
    service.script({{(ownBuild() + ",b,a").toLatin1()}});
    // Build 0 differs from the 1500 on record, so it gets a line of its own, seven days after the
    // moved date of 2027-01-01, and the older line stays.
    runCheck(true, false, service.port());
    QCOMPARE(db()->getValue("General", "Versions").toString(),
             QString("LatestVersion=\n2027-01-05=1500\n2027-01-08=0"));
}

// The build to reach is 1000, from the newest entry whose date has come. The 2000 of 2027-02-01
// lies ahead and does not count yet, so a server with build 1000 is current and one with 900 is
// outdated. Full screen and the unknown build -1 suppress the notice.
void TestUpdater::serverVersionNotice_data() {
    QTest::addColumn<qint64>("serverBuild");
    QTest::addColumn<bool>("fullscreen");
    QTest::addColumn<QString>("serverVersion");
    QTest::addColumn<QString>("shownVersion");  // empty: no notice
    QTest::newRow("older server") << qint64(900) << false << "3.0.1 [Build: 900]" << "3.0.1";
    QTest::newRow("current server") << qint64(1000) << false << "3.0.1 [Build: 1000]" << "";
    QTest::newRow("full screen") << qint64(900) << true << "3.0.1 [Build: 900]" << "";
    QTest::newRow("unknown build") << qint64(-1) << false << "3.0.1" << "";
    // The build suffix is cut off before the version is shown, and the rest is escaped, so markup
    // sent as a version appears as plain characters.
    QTest::newRow("markup escaped") << qint64(900) << false << "<img src=\"/tmp/fifo\"> [Build: 900]"
                                    << "&lt;img src=&quot;/tmp/fifo&quot;&gt;";
}

void TestUpdater::serverVersionNotice() {
    QFETCH(qint64, serverBuild);
    QFETCH(bool, fullscreen);
    QFETCH(QString, serverVersion);
    QFETCH(QString, shownVersion);
    FakePlatform platform;
    platform.fullscreen = fullscreen;
    platform::setHelpers(&platform);
    // Today (12-29) the 12-20 entry is in force: the 12-01 one goes.
    db()->setValue("General", "Versions",
                   "LatestVersion=<b>4.0</b>\n2026-12-01=500\n2026-12-20=1000\n2027-02-01=2000");
    Updater::showServerVersionNotice(serverBuild, [serverVersion] { return serverVersion; }, nullptr);
    // Taken back before the first check: a failing check returns at once, and the static helper
    // pointer would then refer to a platform object that no longer exists.
    platform::setHelpers(nullptr);
    if (shownVersion.isEmpty()) {
        QVERIFY(m_prompts->informations.isEmpty());
    } else {
        QCOMPARE(m_prompts->informations.size(), 1);
        const QString text = m_prompts->informations.first().at(1);
        QCOMPARE(m_prompts->informations.first().at(0), QString("New server version available"));
        QVERIFY2(text.contains("running version (" + shownVersion + ")"), qPrintable(text));
        // The latest version comes from the stored schedule and is escaped just like the server's
        // own version, hence the entities around 4.0.
        QVERIFY2(text.contains("A new version (&lt;b&gt;4.0&lt;/b&gt;)"), qPrintable(text));
        QVERIFY(!text.contains("<img") && !text.contains("<b>4.0"));
        QVERIFY(text.contains("https://www.vocamesh.com/downloads"));
    }
    const QString pruned = "LatestVersion=<b>4.0</b>\n2026-12-20=1000\n2027-02-01=2000";
    // A server that hides its build still has the schedule pruned.
    QCOMPARE(db()->getValue("General", "Versions").toString(), pruned);
}

void TestUpdater::dialog() {
    // Without a version the headline falls back to a general sentence instead of leaving a gap
    // where the version would stand.
    QCOMPARE(UpdateDialog::headline(QString()),
             QString("<span style=\"font-weight:bold;\">A new Vocamesh version is available.</span>"));
    QCOMPARE(UpdateDialog::headline("<img src=\"/tmp/fifo\">"),
             QString("<span style=\"font-weight:bold;\">Vocamesh &lt;img src=&quot;/tmp/fifo&quot;&gt; is "
                     "available.</span>"));
    QWidget parent;
    auto* dialog = new UpdateDialog("123", "1.2", &parent);
    QSignalSpy rejected(dialog, &QDialog::rejected);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // Closing the window has to count as a refusal, with one rejected signal and the result
    // Rejected, because the updater goes by the dialog's result.
    dialog->close();
    QCOMPARE(rejected.count(), 1);
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    // Deleted by hand before its parent on the stack goes, which also takes it off the parent's
    // list of children. If a check above fails, the parent deletes it instead.
    delete dialog;
}

QTEST_MAIN(TestUpdater)
#include "tst_updater.moc"
