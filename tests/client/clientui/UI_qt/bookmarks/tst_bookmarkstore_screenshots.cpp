// On a private X server: PNGs of the open Bookmarks menu with a folder's
// submenu open and of the manager window with nested folders and its
// advanced part, in <build>/screenshots/ for review.

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <QPushButton>
#include <QTreeView>

#include "bookmarks.h"
#include "bookmarksmanager.h"
#include "bookmarkstreeview.h"
#include "bookmarksmenu.h"
#include "dialogtestsupport.h"
#include "tst_bookmarkstore_support.h"

// Writes bookmark rows into a temporary settings folder, lets the Bookmarks service build its menu
// from them, and saves what the real widgets paint as PNG files. Both tests take the same path:
// rows and a TestSources first, then the service, then the window, a wait for it to be exposed,
// the grab and the teardown. They share the folder and the service singleton, so the first test
// deletes the service and the second clears the rows before writing its own. A failed grab or save
// fails the test.
class BookmarkStoreScreenshotsTest : public QObject {
    Q_OBJECT

    // One settings folder for the run: the settings database stays open on
    // the first folder installed.
    QTemporaryDir dir;

private slots:
    // Runs once before the tests. The folder is checked first because QTemporaryDir reports a
    // failed creation only through isValid().
    void initTestCase() {
        QVERIFY(dir.isValid());
        BookmarkStoreFolder::install(dir);
    }

    void openMenuWithSubmenu() {
        TestSources sources;
        ConnectDialogSources::setCurrent(&sources);
        // Pads n with zeros to twelve decimal digits, so uuid(9) is
        // {00000000-0000-0000-0000-000000000009}.
        auto uuid = [](int n) { return QStringLiteral("{00000000-0000-0000-0000-%1}").arg(n, 12, 10, QLatin1Char('0')); };
        // Order places a row: "002/folder/" is the folder in second place at the top level, and
        // "002/folder/001" is the first entry inside it.
        QVERIFY(BookmarkStoreFolder::writeRows(
            dir, {{uuid(1), "Name=Rock & Roll\nAddress=a\nPort=1\nUuid=" + uuid(1) + "\nOrder=001"},
                  {uuid(9), "Name=Work servers\nisFolder=true\nOrder=002/folder/"},
                  {uuid(2), "Name=Build farm\nAddress=b\nPort=2\nUuid=" + uuid(2) + "\nOrder=002/folder/001"},
                  {uuid(3), "Name=Office\nAddress=c\nPort=3\nUuid=" + uuid(3) + "\nOrder=002/folder/002"},
                  {uuid(4), "Name=Home\nAddress=d\nPort=4\nUuid=" + uuid(4) + "\nOrder=003"}}));
        Bookmarks* service = Bookmarks::instance();
        service->buildMenu();
        BookmarksMenu* root = service->getMenu();
        // popup() returns at once, where exec() would block until the menu closes and leave
        // nothing to drive it.
        root->popup(QPoint(20, 20));
        QVERIFY(QTest::qWaitForWindowExposed(root));
        QAction* folder = service->folderMenus().at(0)->menuAction();
        QTest::mouseMove(root, root->actionGeometry(folder).center());
        QTest::mouseClick(root, Qt::LeftButton, {}, root->actionGeometry(folder).center());
        // Qt may open a submenu with a delay, so this polls for up to five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(service->folderMenus().at(0)->isVisible(), 5000);
        QVERIFY(QTest::qWaitForWindowExposed(service->folderMenus().at(0)));
        QTest::qWait(200);  // let both popups paint before the grab

        // VMX_BINARY_DIR must be set: an unset variable reads as an empty string and the path
        // becomes /screenshots at the root.
        const QString folderPath = qEnvironmentVariable("VMX_BINARY_DIR") + QStringLiteral("/screenshots");
        QVERIFY(QDir().mkpath(folderPath));
        // The smallest rectangle around both popups with ten pixels added on each side. Two menus
        // covering x 20 to 400 give a grab from 10 to 410.
        const QRect area = root->geometry().united(service->folderMenus().at(0)->geometry()).adjusted(-10, -10, 10, 10);
        // The menus are two separate windows, so the screen is grabbed (window id 0) and cut to
        // the area; grabbing one widget would miss the other.
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(folderPath + QStringLiteral("/bookmarks_menu_submenu.png")));
        root->close();
        delete service;
    }

    void managerWithNestedFoldersAndAdvancedPart() {
        BookmarkStoreFolder::clear();
        TestSources sources;
        // The rows below name identity "Default", so the sources have to offer it.
        sources.identityOrder = {"Default"};
        sources.identities.insert("Default", {"Homer", "ho-mer"});
        sources.defaultIdentity = "Default";
        sources.profiles.insert("Capture", {"Default"});
        sources.profiles.insert("Playback", {"Default"});
        sources.profiles.insert("Hotkeys", {"Default"});
        ConnectDialogSources::setCurrent(&sources);
        auto uuid = [](int n) { return QStringLiteral("{00000000-0000-0000-0000-%1}").arg(n, 12, 10, QLatin1Char('0')); };
        // Makes one row as key and text. Autoconnect is true for n == 2 alone, so the picture
        // shows both states.
        auto bookmark = [&](int n, const QString& name, const QString& address, const QString& order) {
            return qMakePair(uuid(n), "Name=" + name + "\nAddress=" + address + "\nPort=9987\nNick=Homer\nIdentity=Default\n"
                                      "Autoconnect=" + (n == 2 ? "true" : "false") + "\nUuid=" + uuid(n) + "\nOrder=" + order);
        };
        QVERIFY(BookmarkStoreFolder::writeRows(
            dir, {bookmark(1, "Rock & Roll", "rock.example", "001"),
                  {"f1", "Name=Work servers\nisFolder=true\nOrder=002/folder/"},
                  bookmark(2, "Build farm", "build.example", "002/folder/001"),
                  {"f2", "Name=Lab\nisFolder=true\nOrder=002/folder/002/folder/"},
                  bookmark(3, "Test rig", "10.0.0.7", "002/folder/002/folder/001"),
                  bookmark(4, "Home", "home.example", "003")}));
        Bookmarks::instance()->buildMenu();
        auto* manager = new BookmarksManager;
        manager->show();
        QVERIFY(QTest::qWaitForWindowExposed(manager));
        // Both lookups go by object name. findChild returns null for a renamed widget, so the
        // names have to match the manager's.
        manager->findChild<QPushButton*>("moreButton")->click();
        QVERIFY(manager->findChild<QWidget*>("advancedWidget")->isVisible());
        manager->treeView()->expandAll();
        QTest::qWait(200);  // let the window paint before the grab

        const QString folderPath = qEnvironmentVariable("VMX_BINARY_DIR") + QStringLiteral("/screenshots");
        QVERIFY(QDir().mkpath(folderPath));
        // A single window can paint itself into a pixmap, so no screen coordinates are needed
        // here.
        const QPixmap shot = manager->grab();
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(folderPath + QStringLiteral("/bookmarks-manager.png")));
        delete manager;
        delete Bookmarks::instance();
        // sources is a local variable, so its address is withdrawn before it goes out of scope.
        ConnectDialogSources::setCurrent(nullptr);
    }
};

// Supplies main() with a QApplication, which widgets need; the .moc include below is required
// because the Q_OBJECT class lives in a .cpp file.
QTEST_MAIN(BookmarkStoreScreenshotsTest)
#include "tst_bookmarkstore_screenshots.moc"
