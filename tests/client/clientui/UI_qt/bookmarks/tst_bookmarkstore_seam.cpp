// The main window's bookmark seam answered by the Bookmarks service: the
// service's menu replaces the window's empty Bookmarks menu, autoconnect
// bookmarks come in record order, and requests reach the service.

#include <QMainWindow>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include "bookmarks.h"
#include "bookmarksmenu.h"
#include "bookmarksseam.h"
#include "dialogtestsupport.h"
#include "tst_bookmarkstore_support.h"

namespace {
QString uuidText(int n) { return QStringLiteral("{00000000-0000-0000-0000-%1}").arg(n, 12, 10, QLatin1Char('0')); }
}  // namespace

class BookmarkStoreSeamTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        BookmarkStoreFolder::install(m_dir);
        ConnectDialogSources::setCurrent(&m_sources);
    }

    void menuTakesThePlaceholdersPlace() {
        QVERIFY(BookmarkStoreFolder::writeRows(
            m_dir, {{uuidText(1), "Name=Auto1\nAddress=a\nPort=1\nAutoconnect=true\nUuid=" + uuidText(1) + "\nOrder=001"},
                    {uuidText(9), "Name=F\nisFolder=true\nOrder=002/folder/"},
                    {uuidText(2), "Name=Auto2\nAddress=b\nPort=2\nAutoconnect=1\nUuid=" + uuidText(2) + "\nOrder=002/folder/001"},
                    {uuidText(3), "Name=Manual\nAddress=c\nPort=3\nUuid=" + uuidText(3) + "\nOrder=003"}}));
        QMainWindow window;
        window.menuBar()->addMenu("&File");
        QMenu* placeholder = window.menuBar()->addMenu("&Bookmarks");
        window.menuBar()->addMenu("&Help");

        BookmarksMainWindowSeam seam;
        seam.rebuildMenu();
        seam.attach(&window);
        QStringList titles;
        for (QAction* a : window.menuBar()->actions()) titles << a->text();
        QCOMPARE(titles, (QStringList{"&File", "&Bookmarks", "&Help"}));
        QCOMPARE(window.menuBar()->actions().at(1)->menu(), static_cast<QMenu*>(Bookmarks::instance()->getMenu()));
        QVERIFY(!window.menuBar()->actions().contains(placeholder->menuAction()));

        const QList<BookmarksSeam::Bookmark> autoconnect = seam.getAutoconnectBookmarks();
        QCOMPARE(autoconnect.size(), 2);
        QCOMPARE(autoconnect.at(0).label, QString("Auto1"));
        QCOMPARE(autoconnect.at(1).uuid, QUuid::fromString(uuidText(2)));

        QSignalSpy requests(Bookmarks::instance(), &Bookmarks::connectToBookmarkRequest);
        seam.connectBookmark(autoconnect.at(1), true);
        seam.connectToBookmark(QUuid::fromString(uuidText(3)), false);
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(0).at(0).value<ConnectInfo>().address, QString("b"));
        QCOMPARE(requests.at(0).at(1).toBool(), true);
        QCOMPARE(requests.at(1).at(0).value<ConnectInfo>().port, quint16(3));

        seam.setAddToBookmarksEnabled(false);
        QVERIFY(!Bookmarks::instance()->getAddToBookmarksAction()->isEnabled());
        delete Bookmarks::instance();
    }

private:
    QTemporaryDir m_dir;
    TestSources m_sources;
};

QTEST_MAIN(BookmarkStoreSeamTest)
#include "tst_bookmarkstore_seam.moc"
