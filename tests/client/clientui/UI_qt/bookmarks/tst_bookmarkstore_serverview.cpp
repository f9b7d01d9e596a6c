// The server view's bookmark seam as the program installs it: what a
// connection reports reaches the stored rows through the Bookmarks service.

#include <QTest>

#include "bookmarks.h"
#include "bookmarksserverviewseam.h"
#include "connectionservices.h"
#include "dialogtestsupport.h"
#include "serverview/seams/serverviewseams.h"
#include "shell/seams/mainwindowseams.h"
#include "tst_bookmarkstore_support.h"

namespace {
// The braces and the padding to twelve digits give text that QUuid::fromString parses, so one
// number serves as row key, Uuid value and lookup argument.
QString uuidText(int n) { return QStringLiteral("{00000000-0000-0000-0000-%1}").arg(n, 12, 10, QLatin1Char('0')); }
// n has to stay between 1 and 9 for Order to keep three digits: row(2, ...) is named B2 and has
// Order=002.
QString row(int n, const QString& extra) {
    return "Name=B" + QString::number(n) + "\nAddress=a\nPort=1\nUuid=" + uuidText(n) + "\nOrder=00" +
           QString::number(n) + "\n" + extra;
}
}  // namespace

// Calls the seam directly with the values a connection would report and then reads the rows back
// from storage, so the way through the service to the settings file is covered. Rows are written
// before buildMenu(), which loads them into the service.
class BookmarkStoreServerViewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        BookmarkStoreFolder::install(m_dir);
        ConnectDialogSources::setCurrent(&m_sources);
    }
    // Runs before each test and each data row, as cleanup() runs after them: fresh rows and a
    // fresh service, so no loaded record carries over.
    void init() { BookmarkStoreFolder::clear(); }
    void cleanup() { delete Bookmarks::instance(); }

    void programInstallsTheSeam() {
        MainWindowSeams seams;
        connectionservices::install(seams);
        // The cast yields null when another implementation of the interface sits in the slot, so
        // this checks the type as well as the presence.
        QVERIFY(dynamic_cast<BookmarksServerViewSeam*>(ServerViewSeams::current().bookmarks.get()));
        // ServerViewSeams::current() is shared by the whole process; the installed seam is dropped
        // so that it doesn't outlive this test.
        ServerViewSeams::current().bookmarks.reset();
    }

    void establishedCountsTheConnection() {
        QVERIFY(BookmarkStoreFolder::writeRows(m_dir, {{uuidText(1), row(1, "ServerUID=uid\nCount=2")}}));
        Bookmarks::instance()->buildMenu();
        const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
        // A fixed clock makes the stored Last time predictable. The lambda holds its own copy of
        // the time.
        Bookmarks::setClockForTesting([when] { return when; });
        BookmarksServerViewSeam seam;
        // The stored Count=2 becomes 3, and Last takes the fixed time in ISO form.
        seam.onConnectionEstablished(7, QUuid::fromString(uuidText(1)));
        const QHash<QString, QString> stored = BookmarksStorage::readRow(uuidText(1));
        QCOMPARE(stored.value("Count"), QString("3"));
        QCOMPARE(stored.value("Last"), QString("2026-03-04T05:06:07"));
        QCOMPARE(seam.bookmarkServerUID(QUuid::fromString(uuidText(1))), QString("uid"));
        // An unknown bookmark changes nothing.
        seam.onConnectionEstablished(7, QUuid::fromString(uuidText(9)));
        // Still one row: the unknown uuid has not created a new one.
        QCOMPARE(BookmarkStoreFolder::readRows(m_dir).size(), 1);
        Bookmarks::setClockForTesting({});
    }

    void defaultChannelUpdates_data() {
        QTest::addColumn<bool>("matchById");
        QTest::addColumn<QStringList>("expected");  // DefaultChannel|ChannelID of rows 1..3
        // Row 1: path Lobby, id 5; row 2: path Music, id 0; row 3 another server.
        QTest::newRow("by id: the channel was renamed") << true << QStringList{"Hall|5", "Music|0", "Lobby|5"};
        // Path Music on server uid matches row 2, whose id goes from 0 to 9. Row 1 has another
        // path and row 3 another server.
        QTest::newRow("by path: the joined channel's id") << false << QStringList{"Lobby|5", "Music|9", "Lobby|5"};
    }
    // Runs once for each data row. With matchById, server "uid" and id 5 find row 1, and its path
    // becomes Hall; row 2 has id 0 and row 3 the same id on another server, so both stay.
    void defaultChannelUpdates() {
        QFETCH(bool, matchById);
        QFETCH(QStringList, expected);
        QVERIFY(BookmarkStoreFolder::writeRows(
            m_dir, {{uuidText(1), row(1, "ServerUID=uid\nDefaultChannel=Lobby\nChannelID=5")},
                    {uuidText(2), row(2, "ServerUID=uid\nDefaultChannel=Music\nChannelID=0")},
                    {uuidText(3), row(3, "ServerUID=other\nDefaultChannel=Lobby\nChannelID=5")}}));
        Bookmarks::instance()->buildMenu();
        BookmarksServerViewSeam seam;
        if (matchById)
            seam.updateDefaultChannel("uid", "Hall", 5, true);
        else
            seam.updateDefaultChannel("uid", "Music", 9, false);
        QStringList rows;
        for (int n = 1; n <= 3; ++n) {
            const QHash<QString, QString> stored = BookmarksStorage::readRow(uuidText(n));
            // Path and id are joined into one text per row, so a write to the wrong field or the
            // wrong row shows in the comparison.
            rows << stored.value("DefaultChannel") + "|" + stored.value("ChannelID");
        }
        QCOMPARE(rows, expected);
    }

private:
    // Members of the test object, because the installed folder and the sources pointer have to
    // stay valid through all tests.
    QTemporaryDir m_dir;
    TestSources m_sources;
};

QTEST_MAIN(BookmarkStoreServerViewTest)
#include "tst_bookmarkstore_serverview.moc"
