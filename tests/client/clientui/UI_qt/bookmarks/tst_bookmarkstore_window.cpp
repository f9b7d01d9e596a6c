// The real main window with the Bookmarks service behind its seam: the
// "Manage Bookmarks" action and a request naming a bookmark open one
// manager, a plug-in's request for the list makes a hidden one, and the
// window lets go of it when it closes.

#include <QApplication>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QStandardItem>
#include <QTemporaryDir>
#include <QTest>

#include "bookmarks.h"
#include "bookmarksmanager.h"
#include "bookmarkstreeview.h"
#include "bookmarksroles.h"
#include "bookmarksstorage.h"
#include "dialogtestsupport.h"
#include "shell/mainwindow.h"
#include "shell/seams/evtconverterseam.h"
#include "bookmarkwindowfixture.h"
#include "tst_bookmarkstore_support.h"

#include <vmxplugin/vmxplugin_definitions.h>

namespace {
// Pads n with zeros to the twelve digits of a uuid's last group, so 5 gives
// {00000000-0000-0000-0000-000000000005}. Decimal digits are also valid hex digits, so the text
// parses with QUuid::fromString as well as serving as a row key.
QString uuidText(int n) { return QStringLiteral("{00000000-0000-0000-0000-%1}").arg(n, 12, 10, QLatin1Char('0')); }

// The stored row of the bookmark with that name; empty when none.
QString rowKeyNamed(const QString& name) {
    // A new bookmark's uuid isn't known in advance, so the tests find its row by the stored name.
    // The match is exact, and when several rows share a name the first key listed wins.
    for (const QString& key : BookmarksStorage::rowKeys())
        if (BookmarksStorage::readRow(key).value(QStringLiteral("Name")) == name) return key;
    return QString();
}

// Finds managers by scanning the application's top-level widgets. Hidden ones are in that list
// too, so a count of 1 can mean a manager nobody has seen yet; visibility has to be checked
// separately.
QList<BookmarksManager*> managers() {
    QList<BookmarksManager*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<BookmarksManager*>(w)) out << m;
    return out;
}

}  // namespace

// The tests share one settings folder and run in declaration order, and rows written by one stay
// for the next. Each test sets up the seams first, then creates a window, rebuilds the menu and
// attaches the window, and at its end deletes the window while the seams are still in scope. The
// final test counts on the rows of the folder test still being stored, so moving or removing tests
// changes what it finds.
class BookmarkStoreWindowTest : public QObject {
    Q_OBJECT

private slots:
    // The folder has to be installed before anything touches the settings, or the stores would
    // open somewhere else. The identity sources are handed over by pointer, which works for all
    // tests because m_sources is a member and lives as long as the test object.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        BookmarkStoreFolder::install(m_dir);
        m_sources.identityOrder = {"Home"};
        m_sources.identities.insert("Home", {"Homer", ""});
        m_sources.defaultIdentity = "Home";
        ConnectDialogSources::setCurrent(&m_sources);
    }

    void managerRequests() {
        QVERIFY(BookmarkStoreFolder::writeRows(
            m_dir, {{uuidText(1), "Name=One\nAddress=a\nPort=1\nNick=Nicky\nUuid=" + uuidText(1) + "\nOrder=001"},
                    {uuidText(2), "Name=Two\nAddress=b\nPort=2\nNick=Nicky\nUuid=" + uuidText(2) + "\nOrder=002"}}));
        BookmarkWindowSeams wiring(std::make_shared<StandInEvtConverter>());
        const std::shared_ptr<BookmarksMainWindowSeam>& seam = wiring.seam;
        QPointer<MainWindow> window = new MainWindow;
        seam->rebuildMenu();
        seam->attach(window);

        // A plug-in's request makes a manager that stays hidden.
        PluginBookmarkList* list = nullptr;
        // The call fills in a list that the caller then owns and must free. Entry 1 is read
        // through target.uuid, which applies only to bookmarks; a folder entry carries
        // target.folder instead.
        window->onGetBookmarksList(&list);
        QVERIFY(list);
        QCOMPARE(list->itemcount, 2);
        QCOMPARE(QString(list->items[1].target.uuid), uuidText(2));
        freePluginBookmarkList(list);
        QCOMPARE(managers().size(), 1);
        QVERIFY(!managers().at(0)->isVisible());

        // The menu's action shows that same manager.
        Bookmarks::instance()->getManageBookmarksAction()->trigger();
        QCOMPARE(managers().size(), 1);
        QPointer<BookmarksManager> manager = managers().at(0);
        QVERIFY(manager->isVisible());

        // A request naming a bookmark makes it current.
        window->onBookmarksManagerRequest(uuidText(1));
        QCOMPARE(managers().size(), 1);
        QCOMPARE(manager->treeView()->currentItem()->data(UuidRole).toString(), uuidText(1));

        // Closed, it is gone and the next request makes a new one.
        QVERIFY(manager->close());
        // The manager may still exist when close() returns, so the check keeps the event loop
        // running for up to five seconds. The QPointer turns null once the object is really
        // destroyed.
        QTRY_VERIFY_WITH_TIMEOUT(manager.isNull(), 5000);
        QVERIFY(managers().isEmpty());
        window->onBookmarksManagerRequest();
        QCOMPARE(managers().size(), 1);
        QVERIFY(managers().at(0)->isVisible());

        // A plug-in's offered bookmark is asked about and stored under a
        // uuid of its own (the plug-in's uuid names a folder): offered
        // again, it is asked about again.
        TablePrompts prompts;
        DialogPrompts::setCurrent(&prompts);
        // Answers are queued before the request that uses them, since the prompt is answered from
        // inside onPluginAddBookmark. The choice is made by clicking the button with exactly this
        // text; the lambda returns 0 in any case.
        prompts.execAnswers << [](QDialog* dialog) {
            for (QAbstractButton* b : qobject_cast<QMessageBox*>(dialog)->buttons())
                if (b->text() == "Bookmark only") b->click();
            return 0;
        };
        ConnectInfo offered;
        // The spaces around label and address are deliberate: the row must hold "Offered" and
        // "host.example" without them.
        offered.label = "  Offered  ";
        offered.address = " host.example ";
        offered.port = 1234;
        offered.nickname = "Plugged";
        offered.serverPassword = "secret";
        offered.bookmarkUuid = QUuid::fromString(uuidText(5));
        window->onPluginAddBookmark(QUuid(), QString(), offered);
        QCOMPARE(prompts.execCount, 1);
        // The offered uuid must not turn up as a row key, which is why the row is looked up by
        // name.
        QVERIFY(BookmarksStorage::readRow(uuidText(5)).isEmpty());
        const QString key = rowKeyNamed(QStringLiteral("Offered"));
        QVERIFY(!key.isEmpty());
        const QHash<QString, QString> stored = BookmarksStorage::readRow(key);
        QCOMPARE(stored.value("Name"), QString("Offered"));
        QCOMPARE(stored.value("Address"), QString("host.example"));
        QCOMPARE(stored.value("Port"), QString("1234"));
        // The two rows written at the start hold 001 and 002, so the new bookmark takes the next
        // top-level place, 003.
        QCOMPARE(stored.value("Order"), QString("003"));
        QVERIFY(BookmarkStoreFolder::secretKeys().contains("Bookmarks/3/ServerPassword"));
        prompts.execAnswers << [](QDialog* dialog) {
            for (QAbstractButton* b : qobject_cast<QMessageBox*>(dialog)->buttons())
                if (b->text() == "Bookmark only") b->click();
            return 0;
        };
        window->onPluginAddBookmark(QUuid(), QString(), offered);
        QCOMPARE(prompts.execCount, 2);
        // "Offered" is already taken by the first request, so the second copy is stored with a
        // number added to its name.
        QVERIFY(!rowKeyNamed(QStringLiteral("Offered 2")).isEmpty());
        // The prompts object is local to this test, so it is unhooked before it goes out of scope.
        DialogPrompts::setCurrent(nullptr);

        delete window.data();
        QTRY_VERIFY_WITH_TIMEOUT(managers().isEmpty(), 5000);
    }

    void pluginBookmarkGoesIntoItsFolder_data() {
        QTest::addColumn<QString>("named");  // "folder", "bookmark", "unknown" or "null"
        QTest::addColumn<QString>("order");
        QTest::addColumn<QStringList>("shape");
        // The folder at 002 already holds one bookmark at 002/folder/001, so the new one becomes
        // 002/folder/002. In the other cases it goes after the top-level entries 001 and 002, as
        // 003. In the shape column two leading spaces mark a folder's child.
        QTest::newRow("a folder: at its end") << "folder" << "002/folder/002"
                                              << QStringList{"One", "Folder", "  In", "  Offered"};
        QTest::newRow("a bookmark's uuid: top level") << "bookmark" << "003"
                                                      << QStringList{"One", "Folder", "  In", "Offered"};
        QTest::newRow("unknown: top level") << "unknown" << "003" << QStringList{"One", "Folder", "  In", "Offered"};
        QTest::newRow("null: top level") << "null" << "003" << QStringList{"One", "Folder", "  In", "Offered"};
    }

    // The uuid of a plug-in's add-bookmark request names the folder the
    // bookmark goes into; the bookmark gets a new uuid.
    void pluginBookmarkGoesIntoItsFolder() {
        QFETCH(QString, named);
        QFETCH(QString, order);
        QFETCH(QStringList, shape);
        // Runs once per data row on the same settings folder. Keys are unique in the table, so
        // without clearing it first the inserts below would fail on rows left from the run before.
        BookmarkStoreFolder::clear();
        QVERIFY(BookmarkStoreFolder::writeRows(
            m_dir, {{uuidText(1), "Name=One\nAddress=a\nPort=1\nNick=Nicky\nUuid=" + uuidText(1) + "\nOrder=001"},
                    {uuidText(2), "Name=Folder\nisFolder=true\nOrder=002/folder/"},
                    {uuidText(3), "Name=In\nAddress=c\nPort=3\nNick=Nicky\nUuid=" + uuidText(3) +
                                      "\nOrder=002/folder/001"}}));
        BookmarkWindowSeams wiring(std::make_shared<StandInEvtConverter>());
        QPointer<MainWindow> window = new MainWindow;
        wiring.seam->rebuildMenu();
        wiring.seam->attach(window);
        PluginBookmarkList* list = nullptr;
        // Only the side effect matters here: the request creates a manager whose model can be
        // inspected, and the list itself is freed at once.
        window->onGetBookmarksList(&list);
        freePluginBookmarkList(list);
        QCOMPARE(managers().size(), 1);
        BookmarksManager* manager = managers().at(0);
        QStandardItem* folder = manager->model()->item(1, 0);
        QVERIFY(folder != nullptr && folder->text() == QStringLiteral("Folder"));
        QUuid uuid;
        // The folder's stored text has no Uuid line, so its uuid is taken from the loaded item.
        if (named == QLatin1String("folder")) uuid = QUuid::fromString(folder->data(UuidRole).toString());
        if (named == QLatin1String("bookmark")) uuid = QUuid::fromString(uuidText(1));
        if (named == QLatin1String("unknown")) uuid = QUuid::fromString(uuidText(9));
        // QUuid::fromString gives a null uuid for text it can't parse, which would silently turn
        // the case into the "null" one.
        if (named != QLatin1String("null")) QVERIFY(!uuid.isNull());

        TablePrompts prompts;
        DialogPrompts::setCurrent(&prompts);
        prompts.execAnswers << [](QDialog* dialog) {
            for (QAbstractButton* b : qobject_cast<QMessageBox*>(dialog)->buttons())
                if (b->text() == "Bookmark only") b->click();
            return 0;
        };
        ConnectInfo offered;
        offered.label = "Offered";
        offered.address = "host.example";
        offered.port = 1234;
        offered.nickname = "Plugged";
        window->onPluginAddBookmark(uuid, QString(), offered);
        DialogPrompts::setCurrent(nullptr);
        QCOMPARE(prompts.execCount, 1);
        QStringList seen;
        // Walks the top level and one level below it, which is as deep as the stored rows go.
        for (int r = 0; r < manager->model()->rowCount(); ++r) {
            QStandardItem* top = manager->model()->item(r, 0);
            seen << top->data(NameRole).toString();
            for (int c = 0; c < top->rowCount(); ++c) seen << "  " + top->child(c, 0)->data(NameRole).toString();
        }
        QCOMPARE(seen, shape);
        const QString key = rowKeyNamed(QStringLiteral("Offered"));
        QVERIFY(!key.isEmpty());
        QCOMPARE(BookmarksStorage::readRow(key).value("Order"), order);
        // The new key must differ from the uuids already in the tree and also from the unknown
        // one, which the request may not pass on to the bookmark.
        for (const QString& taken : {uuidText(1), uuidText(3), uuidText(9), folder->data(UuidRole).toString()})
            QVERIFY(key != taken);
        delete window.data();
        QTRY_VERIFY_WITH_TIMEOUT(managers().isEmpty(), 5000);
    }

    // Last: the main window's quit is for good in this process.
    void quitSavesUnsavedEditsWithoutAsking() {
        BookmarkWindowSeams wiring(std::make_shared<StandInEvtConverter>());
        QPointer<MainWindow> window = new MainWindow;
        wiring.seam->rebuildMenu();
        wiring.seam->attach(window);
        window->show();
        window->onBookmarksManagerRequest();
        QCOMPARE(managers().size(), 1);
        QPointer<BookmarksManager> manager = managers().at(0);
        TablePrompts prompts;
        DialogPrompts::setCurrent(&prompts);
        manager->findChild<QAbstractButton*>(QStringLiteral("newBookmarkFolderButton"))->click();
        QVERIFY(manager->hasUnsavedChanges());
        auto storedFolders = [] {
            int folders = 0;
            for (const QString& key : BookmarksStorage::rowKeys())
                if (BookmarksStorage::readRow(key).value(QStringLiteral("isFolder")) == QLatin1String("true")) ++folders;
            return folders;
        };
        // Counted from storage after the click, so the new folder isn't included while it is still
        // unsaved. With the folder test's rows in place this is 1, and 2 after the quit.
        const int foldersBefore = storedFolders();
        // Asked while the program runs; a quit asks nothing, keeps the
        // edits as Save does, and the window goes.
        QVERIFY(!manager->close());
        QCOMPARE(prompts.questions.size(), 1);
        QVERIFY(window->close());
        QTRY_VERIFY_WITH_TIMEOUT(manager.isNull(), 5000);
        // Still the single question from the refused close; a second one would mean that quitting
        // had asked too.
        QCOMPARE(prompts.questions.size(), 1);
        QCOMPARE(storedFolders(), foldersBefore + 1);
        // Saving the edits must also keep the rows that were there before.
        QVERIFY(!BookmarksStorage::readRow(uuidText(1)).isEmpty());
        DialogPrompts::setCurrent(nullptr);
        // If closing has already destroyed the window, the QPointer yields null and the delete
        // does nothing.
        delete window.data();
    }

private:
    QTemporaryDir m_dir;
    TestSources m_sources;
};

// The tests create real widgets, so they need the application object this macro sets up, not the
// guiless variant.
QTEST_MAIN(BookmarkStoreWindowTest)
#include "tst_bookmarkstore_window.moc"
