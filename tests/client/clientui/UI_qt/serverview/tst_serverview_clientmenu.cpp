// The open context menu of another client on a private X server: a real
// view logged in to the loopback server, the menu run at the client's row,
// the screen saved as screenshots/serverview-client-menu.png.

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include "actionsfixture.h"
#include "treeitem.h"
#include "treemodel.h"
#include "treeview.h"

// Drives a popup menu from a single thread: timers armed before the menu opens read its entries,
// grab the screen and close it while the menu request is still running. The results come back in
// locals captured by reference, and are checked and written to disk once that request has
// returned.
class TestServerViewClientMenu : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { liveview::Process::get(); }

    void openClientMenu()
    {
        liveview::LiveView live;
        actionstest::Windows windows;
        windows.install(live);
        windows.permissions->servers = {{2, 1, 0, "Guest", true, 0, 0}, {6, 1, 0, "Admin & Ops", true, 0, 0}};
        windows.permissions->defaultServer = 2;
        windows.permissions->channels = {{8, 1, 0, "Guest", true, 0, 0}, {5, 1, 0, "Channel Admin", true, 0, 0}};
        windows.permissions->defaultChannel = 8;
        QVERIFY(live.connect());
        ServerView* view = live.view;
        view->resize(700, 460);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        view->onExpandAll();

        TreeView* tree = view->treeView();
        const QModelIndex row = view->treeModel()->indexOf(view->treeModel()->getClientItem(liveview::kFriend));
        QVERIFY(row.isValid());
        tree->setCurrentIndex(row);
        // visualRect() answers in viewport coordinates, so the global position has to be mapped
        // from the viewport, not from the tree.
        const QPoint pos = tree->visualRect(row).center();
        QCursor::setPos(tree->viewport()->mapToGlobal(pos));

        QImage shot;
        QStringList entries;
        QTimer poll;
        poll.setInterval(50);
        connect(&poll, &QTimer::timeout, this, [&] {
            QMenu* menu = view->openContextMenu();
            // Until the menu exists and is shown, the poll simply tries again 50 ms later.
            if (menu == nullptr || !menu->isVisible()) return;
            // Without this stop, further ticks during the 300 ms wait would each schedule another
            // grab.
            poll.stop();
            // Let it paint before the screen is taken.
            QTimer::singleShot(300, this, [&, menu] {
                for (QAction* a : menu->actions()) entries << a->text();
                // The tab and the menu over it, nothing else of the screen.
                const QRect area = QRect(view->mapToGlobal(QPoint(0, 0)), view->size()).united(menu->geometry());
                // The crop rectangle is in global coordinates, so it fits the grabbed image only
                // while the primary screen starts at (0, 0) with a pixel ratio of 1.
                shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(area);
                emit view->closeContextMenu();
            });
        });
        poll.start();
        // The checks below read entries and shot at once, so this call must not return before the
        // menu has closed.
        view->onTreeContextMenuRequest(pos);

        // text() keeps the mnemonic marker, hence the ampersand.
        QVERIFY(entries.contains(QStringLiteral("&Open Text Chat")));
        QVERIFY(!shot.isNull());
        QStringList folders{qEnvironmentVariable("VMX_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screenshots")};
        if (qEnvironmentVariableIsSet("VMX_SOURCE_DIR"))
            folders << qEnvironmentVariable("VMX_SOURCE_DIR") + QStringLiteral("/build/screenshots");
        for (const QString& folder : folders) {
            // mkpath() also succeeds when the folder already exists, so repeated runs pass.
            QVERIFY(QDir().mkpath(folder));
            const QString path = folder + QStringLiteral("/serverview-client-menu.png");
            QVERIFY(shot.save(path));
            qInfo("Screenshot: %s", qPrintable(path));
        }
    }
};

QTEST_MAIN(TestServerViewClientMenu)
#include "tst_serverview_clientmenu.moc"
