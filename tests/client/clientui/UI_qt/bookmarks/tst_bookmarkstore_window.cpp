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
#include "dialogtestsupport.h"
#include "shell/mainwindow.h"
#include "shell/seams/evtconverterseam.h"
#include "bookmarkwindowfixture.h"
#include "tst_bookmarkstore_support.h"

#include <vmxplugin/vmxplugin_definitions.h>

namespace {
QString uuidText(int n) { return QStringLiteral("{00000000-0000-0000-0000-%1}").arg(n, 12, 10, QLatin1Char('0')); }

QList<BookmarksManager*> managers() {
    QList<BookmarksManager*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<BookmarksManager*>(w)) out << m;
    return out;
}

}  // namespace

class BookmarkStoreWindowTest : public QObject {
    Q_OBJECT

private slots:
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
        QTRY_VERIFY_WITH_TIMEOUT(manager.isNull(), 5000);
        QVERIFY(managers().isEmpty());
        window->onBookmarksManagerRequest();
        QCOMPARE(managers().size(), 1);
        QVERIFY(managers().at(0)->isVisible());

        // A plug-in's offered bookmark is asked about and stored; the same
        // uuid again asks nothing.
        TablePrompts prompts;
        DialogPrompts::setCurrent(&prompts);
        prompts.execAnswers << [](QDialog* dialog) {
            for (QAbstractButton* b : qobject_cast<QMessageBox*>(dialog)->buttons())
                if (b->text() == "Bookmark only") b->click();
            return 0;
        };
        ConnectInfo offered;
        offered.label = "  Offered  ";
        offered.address = " host.example ";
        offered.port = 1234;
        offered.nickname = "Plugged";
        offered.serverPassword = "secret";
        offered.bookmarkUuid = QUuid::fromString(uuidText(5));
        window->onPluginAddBookmark(QUuid(), QString(), offered);
        window->onPluginAddBookmark(QUuid(), QString(), offered);
        QCOMPARE(prompts.execCount, 1);
        const QHash<QString, QString> stored = BookmarksStorage::readRow(uuidText(5));
        QCOMPARE(stored.value("Name"), QString("Offered"));
        QCOMPARE(stored.value("Address"), QString("host.example"));
        QCOMPARE(stored.value("Port"), QString("1234"));
        QCOMPARE(stored.value("Order"), QString("003"));
        QVERIFY(BookmarkStoreFolder::secretKeys().contains("Bookmarks/3/ServerPassword"));
        DialogPrompts::setCurrent(nullptr);

        delete window.data();
        QTRY_VERIFY_WITH_TIMEOUT(managers().isEmpty(), 5000);
    }

    // Last: the main window's quit is for good in this process.
    void quitDropsUnsavedEditsWithoutAsking() {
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
        const QHash<QString, QString> before = BookmarksStorage::readRow(uuidText(1));
        // Asked while the program runs; a quit asks nothing and the window goes.
        QVERIFY(!manager->close());
        QCOMPARE(prompts.questions.size(), 1);
        QVERIFY(window->close());
        QTRY_VERIFY_WITH_TIMEOUT(manager.isNull(), 5000);
        QCOMPARE(prompts.questions.size(), 1);
        QCOMPARE(BookmarksStorage::readRow(uuidText(1)), before);
        DialogPrompts::setCurrent(nullptr);
        delete window.data();
    }

private:
    QTemporaryDir m_dir;
    TestSources m_sources;
};

QTEST_MAIN(BookmarkStoreWindowTest)
#include "tst_bookmarkstore_window.moc"
