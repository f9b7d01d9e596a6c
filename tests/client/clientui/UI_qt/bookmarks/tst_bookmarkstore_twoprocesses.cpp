// Two running copies of the program's bookmark code on one configuration
// folder (two processes of bookmarkstore_peer): the single-key updates of
// one keep the keys the other wrote, also after the other saved its whole
// tree; the Bookmarks menu and an open manager of the first stay as they
// were loaded while the second changes the table; a label renamed in a
// manager reaches the hotkeys that connect to that bookmark.

#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "tst_bookmarkstore_support.h"

namespace {

QString uuidText(int n) { return QStringLiteral("{00000000-0000-0000-0000-%1}").arg(n, 12, 10, QLatin1Char('0')); }

// One copy, driven a command line at a time.
class PeerProcess {
public:
    bool start(const QString& folder) {
        m_process.setProgram(QStringLiteral(VMX_BOOKMARKSTORE_PEER));
        m_process.setArguments({folder});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        return m_process.waitForStarted(30000);
    }
    // The answer line; empty when none came.
    QString ask(const QString& line) {
        m_process.write((line + QLatin1Char('\n')).toUtf8());
        m_process.waitForBytesWritten(30000);
        QElapsedTimer waited;
        waited.start();
        while (!m_process.canReadLine() && waited.elapsed() < 60000)
            if (!m_process.waitForReadyRead(1000) && m_process.state() != QProcess::Running) break;
        return m_process.canReadLine() ? QString::fromUtf8(m_process.readLine()).trimmed() : QString();
    }
    // Exit code after "quit"; -1 when it did not end.
    int quit() {
        if (ask(QStringLiteral("quit")) != QLatin1String("ok")) return -1;
        if (!m_process.waitForFinished(60000)) return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    ~PeerProcess() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

private:
    QProcess m_process;
};

// Every stored row by its "Uuid" line, as key → value.
QHash<QString, QHash<QString, QString>> rowsByUuid(const QTemporaryDir& dir) {
    QHash<QString, QHash<QString, QString>> out;
    for (const auto& [key, value] : BookmarkStoreFolder::readRows(dir)) {
        Q_UNUSED(key);
        QHash<QString, QString> row;
        for (const QString& line : value.split(QLatin1Char('\n'))) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq > 0) row.insert(line.left(eq), line.mid(eq + 1));
        }
        if (row.contains(QStringLiteral("Uuid"))) out.insert(row.value(QStringLiteral("Uuid")), row);
    }
    return out;
}

QString bookmarkRow(int n, const QString& name, const QString& order) {
    return QStringLiteral("Name=%1\nAddress=127.0.0.1\nPort=%2\nNick=Nick%3\nCount=2\nTotal=100\nUuid=%4\nOrder=%5")
        .arg(name)
        .arg(9100 + n)
        .arg(n)
        .arg(uuidText(n), order);
}

}  // namespace

class BookmarkStoreTwoProcessesTest : public QObject {
    Q_OBJECT

private slots:
    void updatesKeepTheOtherCopysKeys() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(BookmarkStoreFolder::writeRows(
            dir, {{uuidText(1), bookmarkRow(1, "One", "001")},
                  {uuidText(9), "Name=Folder\nisFolder=true\nOrder=002/folder/"},
                  {uuidText(2), bookmarkRow(2, "Two", "002/folder/001")},
                  {uuidText(3), bookmarkRow(3, "Three", "003")}}));

        PeerProcess a, b;
        QVERIFY(a.start(dir.path()));
        QVERIFY(b.start(dir.path()));
        for (PeerProcess* peer : {&a, &b}) QCOMPARE(peer->ask("load"), QString("ok"));
        const QString loaded = QStringLiteral("One|Folder(Two)|Three");
        QCOMPARE(a.ask("menu"), "ok " + loaded);
        QCOMPARE(a.ask("manager"), QString("ok"));
        QCOMPARE(a.ask("tree"), "ok " + loaded);

        // Each step: the copy, its command, and keys of one row afterwards
        // (earlier steps' keys are checked again at every later step).
        struct Step {
            char copy;
            QString command;
            int bookmark;
            QHash<QString, QString> keys;
        };
        // The statistics keys are written together from the copy's own
        // record, so only one copy counts a bookmark's connections here.
        const QList<Step> steps{
            {'b', "time " + uuidText(1) + " 30", 1, {{"Total", "130"}, {"Count", "2"}}},
            {'b', "nick " + uuidText(1) + " Alpha", 1, {{"Nick", "Alpha"}}},
            {'a', "uid 9101 server-one=", 1, {{"ServerUID", "server-one="}}},
            {'a', "established " + uuidText(2), 2, {{"Count", "3"}, {"Total", "100"}}},
            {'b', "nick " + uuidText(2) + " Beta", 2, {{"Nick", "Beta"}}},
            {'a', "uid 9102 server-two=", 2, {{"ServerUID", "server-two="}}},
            // The second copy renames in its manager and saves its whole
            // tree, loaded after everything above.
            {'b', "hotkey " + uuidText(3) + " Three", 3, {}},
            {'b', "rename " + uuidText(3) + " Renamed", 3, {{"Name", "Renamed"}}},
            {'a', "uid 9103 server-three=", 3, {{"ServerUID", "server-three="}}},
            {'a', "time " + uuidText(3) + " 5", 3, {{"Total", "105"}}},
        };
        QHash<int, QHash<QString, QString>> expected;
        for (const Step& step : steps) {
            PeerProcess& peer = step.copy == 'a' ? a : b;
            QCOMPARE(peer.ask(step.command), QString("ok"));
            for (auto it = step.keys.cbegin(); it != step.keys.cend(); ++it) expected[step.bookmark][it.key()] = it.value();
            const auto rows = rowsByUuid(dir);
            for (auto row = expected.cbegin(); row != expected.cend(); ++row) {
                const QHash<QString, QString> stored = rows.value(uuidText(row.key()));
                for (auto key = row.value().cbegin(); key != row.value().cend(); ++key)
                    QVERIFY2(stored.value(key.key()) == key.value(),
                             qPrintable(QStringLiteral("after '%1': bookmark %2 %3=%4, stored: %5")
                                            .arg(step.command)
                                            .arg(row.key())
                                            .arg(key.key(), key.value(),
                                                 QStringList(stored.keys()).join(',') + " / " +
                                                     stored.value(key.key()))));
            }
        }
        // The rename reached the second copy's hotkey of that bookmark.
        QCOMPARE(b.ask("hotkeyflag " + uuidText(3)), QString("ok Renamed"));

        // The first copy shows what it loaded: nothing re-reads the table,
        // also when told that another copy changed it.
        QCOMPARE(a.ask("tablechanged Bookmarks"), QString("ok"));
        QCOMPARE(a.ask("menu"), "ok " + loaded);
        QCOMPARE(a.ask("tree"), "ok " + loaded);
        QCOMPARE(b.ask("menu"), QString("ok One|Folder(Two)|Renamed"));

        QCOMPARE(a.quit(), 0);
        QCOMPARE(b.quit(), 0);
    }
};

QTEST_GUILESS_MAIN(BookmarkStoreTwoProcessesTest)
#include "tst_bookmarkstore_twoprocesses.moc"
