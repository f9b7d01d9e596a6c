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

    // The main window reaches the seam before it has made its default
    // profiles (its first tab switches "Add to Bookmarks" off, the autoconnect
    // timer asks for bookmarks) and, on a first start, before the setup wizard
    // has asked for the nickname. Those early uses give the menu its actions
    // but store no public-server entry; the window's rebuild stores it with
    // the profiles and the nickname the user has by then.
    void earlyUsesLeaveTheDefaultEntryToTheRebuild() {
        BookmarkStoreFolder::clear();
        m_sources.profiles.clear();
        m_sources.identities.clear();
        m_sources.defaultIdentity = QStringLiteral("Default");

        BookmarksMainWindowSeam seam;
        seam.setAddToBookmarksEnabled(false);
        QVERIFY(seam.getAutoconnectBookmarks().isEmpty());
        QVERIFY(!SettingsDatabase::instance()->exists(BookmarksStorage::table(), QString()));
        const QList<QAction*> items = Bookmarks::instance()->getMenu()->actions();
        QVERIFY(items.contains(Bookmarks::instance()->getManageBookmarksAction()));
        QVERIFY(items.contains(Bookmarks::instance()->getAddToBookmarksAction()));

        for (const char* kind : {"Capture", "Playback", "Hotkeys"})
            m_sources.profiles.insert(QLatin1String(kind), {QStringLiteral("Default")});
        m_sources.identities.insert(QStringLiteral("Default"), {QStringLiteral("Newbie"), QString()});
        seam.rebuildMenu();
        const std::vector<BookmarksStorage::Entry> stored = BookmarksStorage::load();
        QCOMPARE(stored.size(), size_t(1));
        const Bookmark* entry = stored.front().bookmark.get();
        QVERIFY(entry != nullptr);
        QCOMPARE(entry->name, BookmarksStorage::defaultEntryName());
        QCOMPARE(entry->nick, QStringLiteral("Newbie"));
        QCOMPARE(entry->captureProfile, QStringLiteral("Default"));
        QCOMPARE(entry->playbackProfile, QStringLiteral("Default"));
        QCOMPARE(entry->hotkeyProfile, QStringLiteral("Default"));
        QCOMPARE(seam.getAutoconnectBookmarks().size(), 0);
        QCOMPARE(Bookmarks::instance()->bookmarks().size(), 1);
        delete Bookmarks::instance();
    }

private:
    QTemporaryDir m_dir;
    TestSources m_sources;
};

QTEST_MAIN(BookmarkStoreSeamTest)
#include "tst_bookmarkstore_seam.moc"
