// The server's icon and the unread offline messages in the real main window:
// the program's install functions, the real library and a loopback server
// whose icon store holds the server's icon. A tab opened from a bookmark
// asks the icon cache for the icon once the connection is established; the
// icon downloads, and then the server chat tab, the bookmark's entry in the
// Bookmarks menu and the tab itself (its icon once the connection is gone)
// show it. An offline message waiting at login, and one arriving later,
// bring up the status bar's unread-messages indicator. The info pane's
// client page follows the contact list, and its links open the tab's menus.
#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

#include "bookmarks/bookmarks.h"
#include "bookmarks/bookmarksmenu.h"
#include "bookmarks/bookmarksstorage.h"
#include "channelfilestore.h"
#include "files/remoteiconsmanager.h"
#include "foundation/filehelpers.h"
#include "identities/friendfoelist.h"
#include "mainwindowsession.h"
#include "program/install.h"
#include "servertabs/infoframe.h"
#include "shell/statusofflinemessagesdisplay.h"
#include "tree/treeview.h"

using namespace mainwindowsession;
using vmx::loopback::ChannelFileStore;

namespace {

constexpr quint32 kServerIcon = 3000000002u;
constexpr anyID kPal = 40;
constexpr uint64 kLobby = 1;
const QColor kIconColour(255, 0, 0);

QByteArray pngOf(QColor colour) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Whether the icon draws the server's icon (its middle pixel, at 16 x 16).
bool showsServerIcon(const QIcon& icon) {
    if (icon.isNull()) return false;
    const QImage image = icon.pixmap(16, 16).toImage();
    return !image.isNull() && image.pixelColor(image.width() / 2, image.height() / 2) == kIconColour;
}

QAction* bookmarkEntry(QMenu* menu, const QUuid& uuid) {
    for (QAction* a : menu->actions())
        if (auto* b = a->data().value<Bookmark*>(); b != nullptr && b->uuid == uuid) return a;
    return nullptr;
}

}  // namespace

class TestServerIconMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void iconReachesChatTabBookmarkAndTab();
    void cachedGroupIconIsHandedOutAtOnce_data();
    void cachedGroupIconIsHandedOutAtOnce();
    void clientPageFollowsTheContactList();
    void pageLinksOpenTheTabsMenus();
    void unreadOfflineMessageShowsTheIndicator();

private:
    InfoFrame* frame() const { return m_view ? m_view->findChild<InfoFrame*>() : nullptr; }
    StatusOfflineMessagesDisplay* offlineDisplay() const {
        return m_session.window->statusBar()->findChild<StatusOfflineMessagesDisplay*>();
    }

    Session m_session;
    std::shared_ptr<ChannelFileStore> m_store = std::make_shared<ChannelFileStore>();
    QPointer<ServerView> m_view;
    QUuid m_bookmark = QUuid::createUuid();
    QString m_uid;
};

void TestServerIconMainWindow::initTestCase() {
    QVERIFY(m_session.install());
    program::installFiles();
    program::installFileTransfers();
    program::installRemoteIcons();

    vmx::loopback::ServerConfig config = m_session.serverConfig();
    config.fileStore = m_store;
    config.otherClients = {{kPal, kLobby, "Pal"}};
    m_store->put(0, "/icon_" + std::to_string(kServerIcon), pngOf(kIconColour).toStdString(), 1);
    config.extraServerProperties.push_back({"virtualserver_icon_id", std::to_string(kServerIcon)});
    m_session.startServer(config);

    QVERIFY(m_session.makeWindow());
    // Identities are made once the window has started the library.
    QStringList identities;
    storeIdentities({{QStringLiteral("Iris"), QStringLiteral("Iris")}}, &identities);
    QVERIFY(!identities.isEmpty());
    m_uid = uidOf(identities.first());
    // A message waits in the inbox before the visit.
    m_session.server->scriptOfflineMessage(m_uid.toStdString(), "someone", "Hello", "Waiting", 1);

    // The bookmark the tab is opened from.
    BookmarksStorage::Node node;
    node.name = QStringLiteral("Icon Server");
    node.bookmark.uuid = m_bookmark;
    node.bookmark.name = node.name;
    node.bookmark.address = QStringLiteral("127.0.0.1");
    node.bookmark.port = m_session.server->port();
    node.bookmark.nick = QStringLiteral("Iris");
    node.bookmark.identity = QStringLiteral("Iris");
    QVERIFY(BookmarksStorage::save({node}));
    Bookmarks::instance()->buildMenu();
    QAction* entry = bookmarkEntry(Bookmarks::instance()->getMenu(), m_bookmark);
    QVERIFY(entry);
    QVERIFY(!showsServerIcon(entry->icon()));

    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = m_session.server->port();
    info.requestedPort = info.port;
    info.nickname = QStringLiteral("Iris");
    info.identity = QStringLiteral("Iris");
    info.label = QStringLiteral("Icon Server");
    info.bookmarkUuid = m_bookmark;
    m_session.tabs()->addServerView(info);
    m_view = m_session.tabs()->getCurrentServerView();
    QVERIFY(m_view);
    QVERIFY(QTest::qWaitFor([&] { return m_view && m_view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED; },
                            kWaitMs));
}

void TestServerIconMainWindow::cleanupTestCase() {
    m_session.quit();
    if (m_session.server) m_session.server->stop();
}

void TestServerIconMainWindow::iconReachesChatTabBookmarkAndTab() {
    const uint64 h = m_view->getServerConnectionHandlerID();
    // The icon cache fetched the file from the server's store.
    QTRY_VERIFY_WITH_TIMEOUT(!m_view->getServerIconPath().isEmpty(), kWaitMs);
    QVERIFY(QFileInfo(m_view->getServerIconPath()).isFile());
    QVERIFY(showsServerIcon(m_view->tabIcon()));

    // The server chat tab of the current connection shows it.
    auto* chat = dynamic_cast<ChatWindowAdapter*>(MainWindowSeams::current().chatTabs.get());
    QVERIFY(chat);
    ChatTabWidget* chatTabs = chat->widget();
    QVERIFY(chatTabs);
    ChatTab* serverTab = chatTabs->getServerTab(h);
    QVERIFY(serverTab);
    QTRY_VERIFY_WITH_TIMEOUT(showsServerIcon(chatTabs->tabIcon(chatTabs->indexOf(serverTab))), kWaitMs);

    // The bookmark stores the file and its menu entry shows it.
    QTRY_VERIFY_WITH_TIMEOUT(Bookmarks::instance()->findBookmark(m_bookmark) &&
                                 Bookmarks::instance()->findBookmark(m_bookmark)->serverIconPath ==
                                     m_view->getServerIconPath(),
                             kWaitMs);
    QAction* entry = bookmarkEntry(Bookmarks::instance()->getMenu(), m_bookmark);
    QVERIFY(entry);
    QVERIFY(showsServerIcon(entry->icon()));
    QCOMPARE(BookmarksStorage::readRow(BookmarksStorage::rowKeys().first()).value(QStringLiteral("ServerIconPath")),
             m_view->getServerIconPath());
}

// A group icon in the cache from an earlier run: the row's first request
// already gets the file, for server groups as for channel groups.
void TestServerIconMainWindow::cachedGroupIconIsHandedOutAtOnce_data() {
    QTest::addColumn<int>("ownerType");
    QTest::addColumn<quint32>("iconID");
    QTest::newRow("server group") << int(RemoteIconsManager::OwnerServerGroup) << 3000000101u;
    QTest::newRow("channel group") << int(RemoteIconsManager::OwnerChannelGroup) << 3000000102u;
}

void TestServerIconMainWindow::cachedGroupIconIsHandedOutAtOnce() {
    QFETCH(int, ownerType);
    QFETCH(quint32, iconID);
    const uint64 h = m_view->getServerConnectionHandlerID();
    const QString folder = serverCachePath(h, RemoteIconsManager::iconFolderName());
    QVERIFY(!folder.isEmpty());
    QVERIFY(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/icon_") + QString::number(iconID));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(pngOf(kIconColour)) > 0);
    file.close();

    // As the row's painting asks: the cached file is judged and handed out
    // at once, to this asker and the next, with nothing downloaded.
    QCOMPARE(RemoteIconsManager::instance()->getIconPath(h, iconID, 0, ownerType, 1), file.fileName());
    QCOMPARE(RemoteIconsManager::instance()->getIconPath(h, iconID, 0, ownerType, 2), file.fileName());
    QCOMPARE(RemoteIconsManager::instance()->pendingCountForTesting(), 0);
}

void TestServerIconMainWindow::clientPageFollowsTheContactList() {
    TreeItem* pal = m_view->treeModel()->getClientItem(kPal);
    QVERIFY(pal);
    const QString uid = pal->getUniqueIdentifier();
    QVERIFY(!uid.isEmpty());
    m_view->treeView()->setCurrentIndex(m_view->treeModel()->indexOf(pal));
    InfoFrame* page = frame();
    QVERIFY(page);
    QTRY_VERIFY_WITH_TIMEOUT(page->itemType() == 2 && page->itemID() == kPal &&
                                 page->toPlainText().contains(QStringLiteral("Pal")),
                             kWaitMs);
    QVERIFY(!page->toPlainText().contains(QStringLiteral("Buddy")));

    // Made a contact with a custom nickname: the page shows it.
    ServerViewSeams::current().identities->addContact(QStringLiteral("Buddy"), uid, 0);
    QTRY_VERIFY_WITH_TIMEOUT(page->toPlainText().contains(QStringLiteral("Buddy")), kWaitMs);
    // The custom nickname changed: the page of the client seen here follows.
    FriendFoeListItem* contact = FriendFoeList::instance()->getFriendFoe(uid);
    QVERIFY(contact);
    contact->setNickname(QStringLiteral("Chum"));
    QTRY_VERIFY_WITH_TIMEOUT(page->toPlainText().contains(QStringLiteral("Chum")), kWaitMs);
    // Removed: the page is the plain client's again.
    ServerViewSeams::current().identities->removeContact(uid);
    QTRY_VERIFY_WITH_TIMEOUT(!page->toPlainText().contains(QStringLiteral("Chum")), kWaitMs);
    QCOMPARE(page->itemID(), uint64(kPal));
}

void TestServerIconMainWindow::pageLinksOpenTheTabsMenus() {
    InfoFrame* page = frame();
    QVERIFY(page);
    // A channelid:// link of a page, as the pane reports it: the tab's menu
    // of that channel opens (and is closed here once it shows).
    QStringList seen;
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, this, [&] {
        QMenu* menu = m_view->openContextMenu();
        if (menu == nullptr || !menu->isVisible()) return;
        poll.stop();
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) seen << a->text();
        emit m_view->closeContextMenu();
    });
    poll.start();
    emit page->fireContextMenu(kLobby, page, false, QString(), QString());
    QVERIFY2(seen.contains(QStringLiteral("&Edit Channel")), qPrintable(seen.join(',')));
}

void TestServerIconMainWindow::unreadOfflineMessageShowsTheIndicator() {
    StatusOfflineMessagesDisplay* display = offlineDisplay();
    QVERIFY(display);
    // The message that waited at login.
    QTRY_VERIFY_WITH_TIMEOUT(display->isVisible(), kWaitMs);
    QVERIFY2(display->toolTip().contains(QStringLiteral("<strong>1</strong>")), qPrintable(display->toolTip()));
    // One more while connected: the count follows.
    m_session.server->scriptOfflineMessage(m_uid.toStdString(), "someone", "Again", "Later", 2);
    QTRY_VERIFY_WITH_TIMEOUT(display->toolTip().contains(QStringLiteral("<strong>2</strong>")), kWaitMs);
    QVERIFY(display->isVisible());

    // The tab's status change hides it with the connection.
    const int tab = m_session.tabs()->indexOf(m_view);
    m_view->onDisconnectRequest();
    QTRY_COMPARE_WITH_TIMEOUT(m_view->getConnectStatus(), int(STATUS_DISCONNECTED), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!display->isVisible(), kWaitMs);
    // A tab without a connection shows the server's icon.
    QTRY_VERIFY_WITH_TIMEOUT(showsServerIcon(m_session.tabs()->tabIcon(tab)), kWaitMs);
}

int main(int argc, char** argv) {
    VMXApplication app(argc, argv);
    TestServerIconMainWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_servericonmainwindow.moc"
