// Chat logs: where they go and what they hold, their modes, the begin line
// of each day, one writer per file, the reload of the tail with its day
// separators, a crash right after logging and a read-only folder.

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QSharedMemory>
#include <QSystemSemaphore>
#include <QTest>
#include <QTextBlock>

#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "chatlog.h"
#include "chattab.h"
#include "chattabfixture.h"
#include "foundation/settings/settingsdatabase.h"
#include "../admin/endingline.h"
#include "../foundation/htmltags.h"

using namespace chattest;

namespace {
// Drives chat tabs against a fixture with a settable clock, server identifier and config folder,
// then reads the log files back line by line. The binary plays two parts: main normally runs the
// tests, but one test starts the same executable again with an environment variable set, which
// sends it to runChild to log and die. Fixture and chat settings are shared by the tests; init
// resets clock, identifier, captured log and chats folder, but not the settings, so a value set
// there lasts into later tests. main decides on private mounts before the application object
// exists, and the read-only test reads the result.
bool g_privateMounts = false;
QString g_noMountsWhy;
// Its value is the child's config folder, and a non-empty value is what makes main take the
// child's path. Without it a spawned copy would run the whole suite, and with it the test that
// spawns copies.
const char* kChildVariable = "VMX_CHATLOG_CHILD";

// Gives the permission bits alone, so a regular file of mode 0100600 gives 0600. A path that
// cannot be read gives -1, which matches no expected mode, so a missing file or folder fails the
// comparison too.
int modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return int(st.st_mode & 0777);
}
}  // namespace

class TestChatLog : public QObject {
    Q_OBJECT

public:
    Environment env;
    ChatSettings settings;

    // The default identifier holds a slash on purpose: taken as it is, it would name a folder and
    // a file instead of one file.
    std::unique_ptr<ChatTab> makeTab(int mode, uint64 target = 5, const QString& uid = QStringLiteral("partner/UID+")) {
        return std::make_unique<ChatTab>(specifier(mode, target, uid), &settings, nullptr);
    }
    // Base64 takes the identifier's own slash away, and a slash that the encoding itself brings in
    // becomes an underscore. "partner/UID+" gives cGFydG5lci9VSUQr, followed by the extension.
    QString partnerFile(const QString& uid, const QString& ext) const {
        return env.chatsFolder() + QStringLiteral("/clients/") +
               QString::fromLatin1(uid.toUtf8().toBase64()).replace(QLatin1Char('/'), QLatin1Char('_')) + ext;
    }
    // Starts from the chats root and not from the current server's folder, so it works the same
    // after a test has changed the server identifier.
    void removeLogs() { QDir(env.config.path() + QStringLiteral("/chats")).removeRecursively(); }

private slots:
    // Both reloads are off, so a new tab starts empty and a test that wants the old lines asks for
    // them with reloadHistory.
    void initTestCase() {
        env.install();
        settings.m_logClientChats = true;
        settings.m_reloadChannelChats = false;
        settings.m_reloadClientChats = false;
    }
    // Runs before each test and before each data row. The clock and the identifier have to be set
    // again because newDayNewBeginLine moves the one and noServerIdentifierNoPath clears the
    // other.
    void init() {
        env.logs.clear();
        env.clock = QDateTime(QDate(2026, 5, 14), QTime(12, 34, 56));
        env.serverUid = QByteArrayLiteral("serverUID/with+slash=");
        removeLogs();
    }

    void paths_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("relative");  // empty: no path
        QTest::addColumn<QString>("error");
        // Base64 of "a/b+c" is YS9iK2M=, so the expected file is /clients/YS9iK2M=.html, with the
        // padding kept.
        const QString partner = QString::fromLatin1(QByteArray("a/b+c").toBase64()).replace(QLatin1Char('/'), QLatin1Char('_'));
        QTest::newRow("private") << 1 << "a/b+c" << QStringLiteral("/clients/%1.html").arg(partner) << "";
        QTest::newRow("channel") << 2 << "" << "/channel.html" << "";
        QTest::newRow("server") << 3 << "" << "/server.html" << "";
        // 0 and 4 lie just outside the accepted modes 1 to 3, and 9 lies well beyond them.
        QTest::newRow("mode 0") << 0 << "" << "" << "Invalid tab specifier message mode";
        QTest::newRow("mode 4") << 4 << "" << "" << "Invalid tab specifier message mode";
        QTest::newRow("mode 9") << 9 << "" << "" << "Invalid tab specifier message mode";
        QTest::newRow("private without name") << 1 << "" << "" << "Private chat without partner identifier";
    }
    // A row ends in one of three ways: the process ends on a bad mode, the path is empty and an
    // error is logged, or there is a path whose text file and folders are checked as well.
    void paths() {
        QFETCH(int, mode);
        QFETCH(QString, uid);
        QFETCH(QString, relative);
        QFETCH(QString, error);
        auto tab = makeTab(mode, 5, uid);
        if (error == QLatin1String("Invalid tab specifier message mode")) {
            // No tab is made with such a mode: a broken program, which the
            // CRITICAL line ends.
            const EndingLine ended = runEndingCall([&tab] { tab->logFilePath(true); });
            QCOMPARE(ended.lines, QByteArray("0||Invalid tab specifier message mode\n"));
            // Not returning is only part of it: the call has to end in an exit with a code other
            // than 0.
            QVERIFY(!ended.returned);
            QVERIFY(ended.exited);
            QVERIFY(ended.exitCode != 0);
            return;
        }
        const QString path = tab->logFilePath(true);
        if (relative.isEmpty()) {
            QVERIFY(path.isEmpty());
            QVERIFY(env.logged(error, LogLevel_ERROR));
            return;
        }
        QCOMPARE(path, env.chatsFolder() + relative);
        QVERIFY(!path.contains(QStringLiteral("//")));
        // Five characters are the length of ".html", so /channel.html becomes /channel.txt: both
        // logs of a chat share folder and stem.
        QCOMPARE(tab->logFilePath(false), path.chopped(5) + QStringLiteral(".txt"));
        // Climbs from the file's folder to the chats root and stops at the config folder, which no
        // longer begins with the chats prefix. No line has been logged yet, so the folders must
        // exist from the path request alone. A missing one gives -1 and fails.
        for (QString folder = QFileInfo(path).path(); folder.startsWith(env.config.path() + QStringLiteral("/chats"));
             folder = QFileInfo(folder).path())
            QCOMPARE(modeOf(folder), 0700);
    }

    // Without a server identifier there is nowhere to log. The message must be taken quietly: no
    // error or warning, and not even an empty chats folder.
    void noServerIdentifierNoPath() {
        env.serverUid.clear();
        auto tab = makeTab(TextMessageTarget_CHANNEL);
        QVERIFY(tab->logFilePath(true).isEmpty());
        tab->appendMessage(QStringLiteral("x"), 17, {}, QStringLiteral("N"));
        QVERIFY(env.logs.isEmpty());
        QVERIFY(!QFile::exists(env.config.path() + QStringLiteral("/chats")));
    }

    void contentsAndModes() {
        auto tab = makeTab(TextMessageTarget_CHANNEL);
        tab->appendMessage(QStringLiteral("a &lt; b &amp; [b]c[/b]"), 17, QStringLiteral("<a href=\"client://9/u~N\">N</a>"),
                           QStringLiteral("Nick"));
        // The last row imitates a begin line. Continuation rows start with a tab in the text log,
        // so it comes out as "\t*** Chat begins ..." and differs from a real begin line, which
        // starts at the first column.
        tab->appendMessage(QStringLiteral("first\nsecond\n*** Chat begins 2026-01-01 00:00:00"), 17, {}, QStringLiteral("Nick"));
        tab->appendMessage(QStringLiteral("joined"), TextMessageType_ClientJoined, {}, {});
        const QString html = env.chatsFolder() + QStringLiteral("/channel.html");
        const QString text = env.chatsFolder() + QStringLiteral("/channel.txt");
        QCOMPARE(modeOf(html), 0600);
        QCOMPARE(modeOf(text), 0600);
        const QStringList h = fileLines(html);
        // Header, begin line and three messages: the breaks inside the second message add no lines
        // to the HTML log, where one message is one line.
        QCOMPARE(h.size(), 5);
        QCOMPARE(h.at(0), QStringLiteral("<head><meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\"></head><br>"));
        QVERIFY(h.at(1).startsWith(QStringLiteral("<p class=\"TextMessage_BeginHistory\"><span class=\"Body\"><img")));
        QVERIFY(h.at(1).contains(QStringLiteral("*** Chat begins 2026-05-14 12:34:56")));
        QVERIFY(h.at(4).startsWith(QStringLiteral("<p class=\"TextMessage_ClientJoined\">")));
        const QStringList t = fileLines(text);
        // Five rows again, but made up differently: the begin line, one row for the first message
        // and three for the second. The joined line is missing, as it goes to the HTML log alone.
        // Entities are decoded here, BBCode stays as typed, and the name is the plain nickname and
        // not the link.
        QCOMPARE(t, (QStringList{"*** Chat begins 2026-05-14 12:34:56", "<12:34:56> Nick: a < b & [b]c[/b]",
                                 "<12:34:56> Nick: first", "\tsecond", "\t*** Chat begins 2026-01-01 00:00:00"}));
    }

    // Links nested in link targets and text, as a server may send them (its
    // "<" and ">" already escaped as the view does): the HTML log holds no
    // attribute that runs script, and the link text stays readable.
    void nestedLinksLeaveNoEventAttribute_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // The outer link takes the first closing tag's place for itself in no row: what is
        // expected to be readable is the whole inner link as text, with its own tags.
        QTest::newRow("link in a link") << "[URL][URL]x onmouseover=y[/URL][/URL]"
                                        << "[URL]x onmouseover=y[/URL]";
        QTest::newRow("valued link in a link") << "[URL][URL=x onclick=y]t[/URL][/URL]"
                                               << "[URL=x onclick=y]t[/URL]";
        QTest::newRow("link in a valued link's text") << "[URL=a]b[URL]c onfocus=d[/URL][/URL]"
                                                      << "b[URL]c onfocus=d[/URL]";
        // The empty text switches the check of the visible line off; the row is about the
        // attributes only.
        QTest::newRow("link in an image") << "[IMG][URL]x onerror=alert(1)[/URL][/IMG]" << "";
        QTest::newRow("quote in a nested target") << "[URL][URL]x\" onmouseover=\"y[/URL][/URL]"
                                                  << "[URL]x\" onmouseover=\"y[/URL]";
    }
    // Parses the logged line into tags and looks at their attributes. A plain search for
    // "onmouseover=" would not do, because that text is allowed to stand in the visible part of
    // the line.
    void nestedLinksLeaveNoEventAttribute() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        auto tab = makeTab(TextMessageTarget_CHANNEL);
        tab->appendMessage(message, 17, QStringLiteral("<a href=\"client://9/u~N\">N</a>"), QStringLiteral("Nick"));
        const QStringList lines = fileLines(env.chatsFolder() + QStringLiteral("/channel.html"));
        // Header, begin line and the message, so the message is at index 2.
        QCOMPARE(lines.size(), 3);
        const QString line = lines.at(2);
        QVERIFY2(htmltags::eventAttributes(line).isEmpty(), qPrintable(line));
        for (const htmltags::Tag& tag : htmltags::read(line)) {
            QVERIFY2(!tag.name.isEmpty(), qPrintable(line));
            // A "<" in an attribute value would mean that the markup made for the inner link ended
            // up inside the outer link's tag.
            for (const auto& [name, value] : tag.attributes) QVERIFY2(!value.contains(QLatin1Char('<')), qPrintable(line));
        }
        if (!shown.isEmpty()) QVERIFY2(tab->toPlainText().endsWith(QStringLiteral("N: ") + shown), qPrintable(tab->toPlainText()));
    }

    // A server log begins with "Log" where a channel's begins with "Chat". A missing file gives an
    // empty first line here and fails the comparison.
    void serverLogBeginLine() {
        auto tab = makeTab(TextMessageTarget_SERVER);
        tab->appendMessage(QStringLiteral("m"), 17, {}, QStringLiteral("N"));
        QCOMPARE(fileLines(env.chatsFolder() + QStringLiteral("/server.txt")).value(0),
                 QStringLiteral("*** Log begins 2026-05-14 12:34:56"));
    }

    // The begin line belongs to the day and not to the message: "two" follows "one" directly,
    // while the first line after midnight gets a new one although the same tab keeps writing.
    void newDayNewBeginLine() {
        auto tab = makeTab(TextMessageTarget_CHANNEL);
        tab->appendMessage(QStringLiteral("one"), 17, {}, QStringLiteral("N"));
        tab->appendMessage(QStringLiteral("two"), 17, {}, QStringLiteral("N"));
        env.clock = QDateTime(QDate(2026, 5, 15), QTime(0, 0, 1));
        tab->appendMessage(QStringLiteral("three"), 17, {}, QStringLiteral("N"));
        QCOMPARE(fileLines(env.chatsFolder() + QStringLiteral("/channel.txt")),
                 (QStringList{"*** Chat begins 2026-05-14 12:34:56", "<12:34:56> N: one", "<12:34:56> N: two",
                              "*** Chat begins 2026-05-15 00:00:01", "<00:00:01> N: three"}));
    }

    // The partner identifier is there and a path could be built from it; the target id of 0 alone
    // has to keep the tab from logging.
    void privateWithoutClientIdLogsNothing() {
        auto tab = makeTab(TextMessageTarget_CLIENT, 0);
        tab->appendMessage(QStringLiteral("m"), 17, {}, QStringLiteral("N"));
        QVERIFY(!QFile::exists(partnerFile(QStringLiteral("partner/UID+"), QStringLiteral(".txt"))));
    }

    // Both tabs lead to the same file, which belongs to the first one that logs. The second tab's
    // line is dropped and not kept for later, but the tab tries again at its next message and
    // succeeds once the first has closed its files.
    void oneWriterPerFile() {
        auto first = makeTab(TextMessageTarget_CHANNEL);
        auto second = makeTab(TextMessageTarget_CHANNEL);
        first->appendMessage(QStringLiteral("from first"), 17, {}, QStringLiteral("A"));
        second->appendMessage(QStringLiteral("from second"), 17, {}, QStringLiteral("B"));
        first->closeLogFiles();
        second->appendMessage(QStringLiteral("second again"), 17, {}, QStringLiteral("B"));
        const QStringList t = fileLines(env.chatsFolder() + QStringLiteral("/channel.txt"));
        QVERIFY(t.contains(QStringLiteral("<12:34:56> A: from first")));
        QVERIFY(!t.contains(QStringLiteral("<12:34:56> B: from second")));
        QVERIFY(t.contains(QStringLiteral("<12:34:56> B: second again")));
    }

    void otherInstanceWritesNothing() {
        ChatTab::setOtherInstanceRunning(true);
        auto tab = makeTab(TextMessageTarget_CHANNEL);
        tab->appendMessage(QStringLiteral("m"), 17, {}, QStringLiteral("N"));
        // The flag is static and counts for all tabs. It is taken back before the check, since a
        // failing QVERIFY leaves the function at once and the tests that follow would log nothing.
        ChatTab::setOtherInstanceRunning(false);
        QVERIFY(!QFile::exists(env.chatsFolder() + QStringLiteral("/channel.txt")));
    }

    // ---- reload

    void reloadKeepsTheTail() {
        {
            // The inner block ends the writer, and with it its hold on the file, before the
            // reading tab is made.
            auto writer = makeTab(TextMessageTarget_CHANNEL);
            for (int i = 1; i <= 249; ++i) writer->appendMessage(QStringLiteral("line %1").arg(i), 0, {}, {});
        }
        // Header, begin line and 249 lines: the file's last 100 are lines 150..249 of the messages.
        settings.m_reloadChannelChatsLines = 100;
        auto tab = makeTab(TextMessageTarget_CHANNEL);
        tab->reloadHistory();
        const QStringList shown = tab->toPlainText().split(QLatin1Char('\n'));
        // A hundred log lines plus the end line. The file has 251 lines, and the 151 left out are
        // the header, the begin line and messages 1 to 149.
        QCOMPARE(shown.size(), 101);
        QVERIFY2(shown.first().endsWith(QStringLiteral("line 150")), qPrintable(shown.first()));
        QVERIFY(shown.at(99).endsWith(QStringLiteral("line 249")));
        QVERIFY(shown.last().contains(QStringLiteral("*** End of chat history")));
    }

    // Writes the HTML log by hand, so that it can hold days the tab would have to live through,
    // and reads it with the clock at 2026-05-14.
    void reloadDaySeparators() {
        const QString folder = env.chatsFolder();
        // Opening a file does not create its folders, so they are made first.
        QVERIFY(ChatLogFile::makeFolder(folder));
        const auto begin = [](const QString& date) {
            return QStringLiteral("<p class=\"TextMessage_BeginHistory\"><span class=\"Body\">*** Chat begins %1 10:00:00</span></p>").arg(date);
        };
        QFile f(folder + QStringLiteral("/channel.html"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Seen from 14 May, the begin lines give the short date, Yesterday, Today and Tomorrow.
        // The second one of 14 May shows nothing, as that day is already announced. The one with
        // "garbage" has no date to compare and keeps its text, and the quoted one is part of an
        // ordinary message and stays as it is.
        const QStringList lines{
            QStringLiteral("<head><meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\"></head><br>"),
            begin(QStringLiteral("2026-05-11")), QStringLiteral("<p>old</p>"), begin(QStringLiteral("2026-05-13")),
            QStringLiteral("<p><span>&lt;10:00:00&gt;</span> <a>N</a>: *** Chat begins quoted</p>"),
            begin(QStringLiteral("2026-05-14")), QStringLiteral("<p>today</p>"), begin(QStringLiteral("2026-05-14")),
            begin(QStringLiteral("2026-05-15")), begin(QStringLiteral("garbage"))};
        f.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
        f.close();
        settings.m_reloadChannelChatsLines = 100;
        auto tab = makeTab(TextMessageTarget_CHANNEL);
        tab->reloadHistory();
        const QStringList shown = tab->toPlainText().split(QLatin1Char('\n'));
        // The expected date is formatted with the system's locale, so that the test holds on a
        // machine with any date format.
        const QString shortDate = QLocale::system().toString(QDate(2026, 5, 11), QLocale::ShortFormat);
        // The header line has no text of its own.
        QCOMPARE(shown, (QStringList{"*** " + shortDate, "old", "*** Yesterday",
                                     "<10:00:00> N: *** Chat begins quoted", "*** Today", "today",
                                     "*** Tomorrow 2026-05-15", "*** garbage 10:00:00", shown.last()}));
        // The list above took the last row from the result itself, so this line is what really
        // checks it.
        QVERIFY(shown.last().endsWith(QStringLiteral("*** End of chat history")));
        // Today's begin line was found: the next line of today writes none.
        tab->appendMessage(QStringLiteral("next"), 17, {}, QStringLiteral("N"));
        // Only the HTML log was written by hand. The text log is new here and still gets no begin
        // line, since the day found in the reload counts for both files.
        QCOMPARE(fileLines(folder + QStringLiteral("/channel.txt")), QStringList{"<12:34:56> N: next"});
    }

    void reloadHeaderOnly() {
        {
            ChatLogFile::makeFolder(env.chatsFolder());
            QFile f(env.chatsFolder() + QStringLiteral("/channel.html"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<head><meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\"></head><br>\n");
        }
        auto tab = makeTab(TextMessageTarget_CHANNEL);
        tab->reloadHistory();
        // The header line shows nothing; the end line follows.
        QCOMPARE(tab->document()->blockCount(), 1);
        QVERIFY(tab->toPlainText().endsWith(QStringLiteral("*** End of chat history")));
    }

    // The log ends at its first empty line: what follows is not shown.
    void reloadStopsAtFirstEmptyLine() {
        ChatLogFile::makeFolder(env.chatsFolder());
        {
            QFile f(env.chatsFolder() + QStringLiteral("/channel.html"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<head><meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\"></head><br>\n"
                    "<p>before</p>\n\n<p>after</p>\n");
        }
        // A hundred lines cover the whole file of four, so it is the empty line and not the limit
        // that keeps "after" out.
        settings.m_reloadChannelChatsLines = 100;
        auto tab = makeTab(TextMessageTarget_CHANNEL);
        tab->reloadHistory();
        const QString shown = tab->toPlainText();
        QVERIFY2(shown.contains(QStringLiteral("before")), qPrintable(shown));
        QVERIFY2(!shown.contains(QStringLiteral("after")), qPrintable(shown));
        QVERIFY(shown.endsWith(QStringLiteral("*** End of chat history")));
    }

    void reloadOnCreationAndReconnect() {
        {
            auto writer = makeTab(TextMessageTarget_CHANNEL);
            writer->appendMessage(QStringLiteral("kept"), 17, {}, QStringLiteral("N"));
        }
        settings.m_reloadChannelChats = true;
        auto tab = makeTab(TextMessageTarget_CHANNEL);
        // No reloadHistory here: with the flag on, making the tab is enough to load the old lines.
        QVERIFY(tab->toPlainText().contains(QStringLiteral("kept")));
        tab->appendMessage(QStringLiteral("live"), 0, {}, {});
        // The reload reads from the file, so "live" comes back only because the append above had
        // logged it.
        tab->onConnected(1);
        // Cleared and reloaded; today's begin line is not shown again.
        QVERIFY(tab->toPlainText().contains(QStringLiteral("live")));
        QVERIFY(!tab->toPlainText().contains(QStringLiteral("*** Today")));
        // With the flag off a reconnect leaves the view alone, and the end line of the earlier
        // reload is still in it. This also puts the shared flag back for the tests that follow.
        settings.m_reloadChannelChats = false;
        tab->onConnected(1);
        QVERIFY(tab->toPlainText().contains(QStringLiteral("End of chat history")));
        // A server tab never reloads itself; asking it to is a broken
        // program, which the CRITICAL assertion line ends.
        auto server = makeTab(TextMessageTarget_SERVER);
        const EndingLine ended = runEndingCall([&server] { server->reloadHistory(); });
        QVERIFY2(ended.lines.startsWith("0||Assertion \"m_tabSpecifier.m_mode != TextMessageTarget_SERVER\" failed at "
                                        "client/clientui/UI_qt/chattab:"),
                 ended.lines.constData());
        QVERIFY(!ended.returned);
        QVERIFY(ended.exited);
        QVERIFY(ended.exitCode != 0);
    }

    // ---- a crash right after logging

    void killedChildKeepsEveryLine() {
        // The child's settings open in a folder that is there, as the
        // program's always is, so their notice segment is named below.
        const QString childConfig = env.config.path() + QStringLiteral("/child");
        QVERIFY(QDir().mkpath(childConfig));
        QProcess child;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QString::fromLatin1(kChildVariable), childConfig);
        child.setProcessEnvironment(e);
        // Starts this same executable without arguments; the variable alone makes it the child.
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(120000));
        // The kill signal cannot be caught, so the child must be reported as crashed. A normal
        // exit would mean that it got past the kill and had time to close its files.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        // A killed copy cannot take its settings' notice segment and the
        // segment's lock down, and System V keeps both until the machine
        // restarts: the last one to let go of the segment removes it, and
        // the one that makes a lock anew removes it when done.
        const QString key = SettingsDatabase::notifierKey(childConfig + QLatin1Char('/'));
        QSharedMemory left(key);
        QVERIFY(left.attach());
        left.detach();
        QVERIFY(!left.attach());
        { QSystemSemaphore lock(key, 1, QSystemSemaphore::Create); }
        // Built by hand, because the fixture's chats folder lies in the parent's config folder.
        // The child has its own fixture and never runs init, so the identifier and the time it
        // starts with have to match those init sets.
        const QString folder = env.config.path() + QStringLiteral("/child/chats/") +
                               QString::fromLatin1(env.serverUid.toBase64()).replace(QLatin1Char('/'), QLatin1Char('_'));
        const QStringList t = fileLines(folder + QStringLiteral("/channel.txt"));
        // The begin line and 200 messages; the HTML log has its header as well, hence 202.
        QCOMPARE(t.size(), 201);
        QCOMPARE(t.last(), QStringLiteral("<12:34:56> N: message 200"));
        QCOMPARE(fileLines(folder + QStringLiteral("/channel.html")).size(), 202);
    }

    // ---- a read-only folder

    void readOnlyFolderWarns() {
        // Without a private namespace the mounts below would show up in the machine's own file
        // tree.
        if (!g_privateMounts) QSKIP(qPrintable(g_noMountsWhy));
        const QString chats = env.config.path() + QStringLiteral("/chats");
        QVERIFY(QDir().mkpath(chats));
        // A read-only file system is needed because root, which this test runs as, is not held
        // back by permission bits.
        QVERIFY(::mount("tmpfs", QFile::encodeName(chats).constData(), "tmpfs", MS_RDONLY, "size=64k") == 0);
        auto tab = makeTab(TextMessageTarget_CHANNEL);
        tab->appendMessage(QStringLiteral("m"), 17, {}, QStringLiteral("N"));
        QVERIFY(env.logged(QStringLiteral("Failed to create chats path"), LogLevel_WARNING));
        // The mount has to go first, as the next step makes the server's folder in the real chats
        // folder beneath it.
        QVERIFY(::umount(QFile::encodeName(chats).constData()) == 0);

        // The folder exists, the file cannot be written.
        QVERIFY(ChatLogFile::makeFolder(env.chatsFolder()));
        const QByteArray folder = QFile::encodeName(env.chatsFolder());
        QVERIFY(::mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr) == 0);
        // Two calls, because Linux ignores the read-only flag while a bind mount is made; it takes
        // effect with the remount.
        QVERIFY(::mount(nullptr, folder.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0);
        // The warning of the first half is dropped, so that the check below sees only what the
        // second tab logs.
        env.logs.clear();
        auto second = makeTab(TextMessageTarget_CHANNEL);
        second->appendMessage(QStringLiteral("m"), 17, {}, QStringLiteral("N"));
        QVERIFY(env.logged(QStringLiteral("Failed to open logfile for writing"), LogLevel_WARNING));
        // removeLogs could not clear the folder while it is mounted read-only.
        QVERIFY(::umount(folder.constData()) == 0);
    }
};

// The child: logs 200 messages and is killed at once, without a chance to
// flush or close anything.
static int runChild(int argc, char** argv) {
    QApplication app(argc, argv);
    Environment env;
    qputenv("VMX_CONFIG_DIR", qgetenv(kChildVariable));
    env.install();
    // Set once more, so that the folder named by the parent is in force for the tab below whatever
    // install has put there.
    qputenv("VMX_CONFIG_DIR", qgetenv(kChildVariable));
    ChatSettings settings;
    ChatTab tab(specifier(TextMessageTarget_CHANNEL, 5), &settings, nullptr);
    for (int i = 1; i <= 200; ++i) tab.appendMessage(QStringLiteral("message %1").arg(i), 17, {}, QStringLiteral("N"));
    ::kill(::getpid(), SIGKILL);
    return 0;
}

// The order counts: the platform is chosen before an application object exists, the child branches
// off before any mount work, and the namespace is made before Qt can start threads.
int main(int argc, char** argv) {
    // A platform named by the caller is kept; otherwise the widgets run without a display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    if (!qgetenv(kChildVariable).isEmpty()) return runChild(argc, argv);
    // Mounts of this test stay in a namespace of its own (root only; made
    // before any thread exists).
    if (::geteuid() != 0) {
        g_noMountsWhy = QStringLiteral("read-only folder test needs root for a private mount namespace");
    } else if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        g_noMountsWhy = QStringLiteral("read-only folder test: mount namespaces are not available here");
    } else {
        // Set only when both calls worked. A new namespace may still pass its mounts on to the old
        // one until "/" and all below it is made private.
        g_privateMounts = true;
    }
    QApplication app(argc, argv);
    TestChatLog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_chatlog.moc"
