// What a tab puts into the program's own window, under a private X server:
// the real main window with its seams as the program installs them, the
// plug-in host's two test plug-ins loaded from the program folder, and one
// tab on a loopback server that announces a host banner and holds chains of
// temporary channels.
//
// - The news line stored by the updater shows in the status bar at start;
//   closing it is remembered, stored news shows again when reopened.
// - The host banner shows the server's image and links to its address, and
//   follows the server's edits of it.
// - The Self menu holds the tab's own entries.
// - Plug-in menu items (the window's Plug-ins menu, the tab's client menu)
//   reach the plug-in's menu export; bad item data reaches nothing.
// - Closing a context menu clears the status-bar message its entries left.
// - The smallest delete delay of a chain of temporary channels.
// - A disconnected tab shows its server icon in the tab and the tray.
//
// The slots run in their declared order; the last one disconnects the tab.

#include <QDir>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <sys/stat.h>

#include <memory>

#include "chatwindowsetup.h"
#include "foundation/iconmanager.h"
#include "foundation/remoteimagefetcher.h"
#include "foundation/settings/settingsdatabase.h"
#include "loopbackserver.h"
#include "pluginsupport.h"
#include "pluginsupport_plugininfo.h"
#include "pluginsupporttesting.h"
#include "recordingseams.h"
#include "serverview.h"
#include "servertabs/serverviewmanager.h"
#include "shell/mainwindow.h"
#include "shell/newsbanner.h"
#include "shell/newswidget.h"
#include "shell/vmxapplication.h"
#include "tree/treeitem.h"
#include "tree/treemodel.h"
#include "tree/treeview.h"
#include "widgets/banner.h"

namespace {

// Channels: 1 lobby; 2 permanent with the temporary chain 3 (120 s) > 4
// (45 s) > 5 (20 s); 6 semi-permanent with the temporary 7 (10 s).
constexpr uint64 kLobby = 1, kPermanent = 2, kTempTop = 3, kTempMiddle = 4, kTempLeaf = 5, kSemi = 6, kTempUnderSemi = 7;
const QString kBannerImage = QStringLiteral("http://banner.example/host/banner.png");
const QString kBannerLink = QStringLiteral("https://banner.example/welcome");
const QColor kBannerColour(20, 160, 150);
const QColor kServerIconColour(230, 0, 200);

using chatwindowsetup::NamedIdentities;
using chatwindowsetup::newIdentity;

bool writeSolidPng(const QString& path, const QSize& size, const QColor& colour) {
    QDir().mkpath(QFileInfo(path).path());
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image.save(path, "PNG");
}

QColor centreOf(const QIcon& icon) {
    const QImage image = icon.pixmap(QSize(16, 16)).toImage();
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

QMenu* menuTitled(QMenuBar* bar, const QString& title) {
    for (QAction* action : bar->actions())
        if (action->menu() != nullptr && action->menu()->title() == title) return action->menu();
    return nullptr;
}

QAction* actionTexted(const QList<QAction*>& actions, const QString& text) {
    for (QAction* action : actions)
        if (action->text() == text) return action;
    return nullptr;
}

// The menu-item calls plug-in "a" received since the journal was cleared.
QStringList menuCalls() {
    QStringList out;
    for (const QString& line : pstest::journalOf(QStringLiteral("a")))
        if (line.startsWith(QLatin1String("menuItem:"))) out << line;
    return out;
}

PluginInfo* pluginNamed(const QString& name) {
    if (g_pluginSupport == nullptr) return nullptr;
    for (PluginInfo* plugin : g_pluginSupport->plugins())
        if (plugin->m_name == name) return plugin;
    return nullptr;
}

vmx::loopback::ChannelSpec channel(uint64 cid, uint64 parent, const char* name) {
    vmx::loopback::ChannelSpec spec;
    spec.cid = cid;
    spec.cpid = parent;
    spec.name = name;
    return spec;
}

vmx::loopback::ChannelSpec temporary(uint64 cid, uint64 parent, const char* name, const char* delay) {
    vmx::loopback::ChannelSpec spec = channel(cid, parent, name);
    spec.permanent = false;
    spec.properties = {{"channel_delete_delay", delay}};
    return spec;
}

}  // namespace

class TstServerViewWindowEntries : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void storedNewsShowsInTheStatusBar();
    void hostBannerShowsTheServersImage();
    void hostBannerFollowsAServerEdit();
    void selfMenuHoldsTheTabsOwnEntries();
    void selfMenuFollowsTalkRequestAndAvatar();
    void selfMenuSeesAWideTalkRequest();
    void pluginMenuItemsReachTheirPlugin();
    void pluginMenuItemWithBadDataCallsNothing_data();
    void pluginMenuItemWithBadDataCallsNothing();
    void closingAContextMenuClearsTheStatusMessage();
    void smallestDeleteDelayOfTemporaryParents_data();
    void smallestDeleteDelayOfTemporaryParents();
    void disconnectedTabShowsItsServerIcon();

private:
    NewsWidget* news() const { return m_window->findChild<NewsWidget*>(); }

    QTemporaryDir m_config;
    std::unique_ptr<vmx::loopback::LoopbackServer> m_server;
    std::shared_ptr<PromptTable> m_prompts = std::make_shared<PromptTable>();
    QPointer<MainWindow> m_window;
    servertabs::ServerViewManager* m_tabs = nullptr;
    ServerView* m_view = nullptr;
    uint64 m_handler = 0;
};

void TstServerViewWindowEntries::initTestCase() {
    QVERIFY(m_config.isValid());
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
    // The program folder holds the two test plug-ins; the window loads them.
    pstest::useProgramFolder(QStringLiteral("pair"), m_config.path());
    SettingsDatabase* db = SettingsDatabase::instance();
    QVERIFY(db != nullptr);
    pstest::setPluginChoices({});
    qRegisterMetaType<uint64>("uint64");
    qRegisterMetaType<anyID>("anyID");

    // What the updater stored on an earlier run.
    QVERIFY(db->setValue(QStringLiteral("News"), QStringLiteral("NewsText"), QStringLiteral("Stored news line")));
    QVERIFY(db->setValue(QStringLiteral("News"), QStringLiteral("NewsClosed"), false));

    // The banner image is in the image cache already, so no download runs
    // (the main window makes the fetcher itself).
    const QString cached = RemoteImageFetcher::localPathForUrl(QUrl(kBannerImage));
    QVERIFY(!cached.isEmpty());
    QVERIFY(writeSolidPng(cached, QSize(240, 40), kBannerColour));

    const chatwindowsetup::ChatWindow started = chatwindowsetup::start();
    QVERIFY(started.chat != nullptr);
    m_window = started.window;
    QVERIFY(m_window != nullptr);
    m_tabs = qobject_cast<servertabs::ServerViewManager*>(m_window->serverViewManager());
    QVERIFY(m_tabs != nullptr);
    QVERIFY(pluginNamed(QStringLiteral("Test plugin a")) != nullptr);

    auto identities = std::make_shared<NamedIdentities>();
    identities->byName = {{QStringLiteral("A"), newIdentity()}};
    ServerViewSeams::current().identities = identities;
    ServerViewSeams::current().prompts = m_prompts;

    vmx::loopback::ServerConfig config;
    config.puzzleLevel = 20;
    config.runTimeMs = 600000;
    config.extraServerProperties = {{"virtualserver_hostbanner_gfx_url", kBannerImage.toStdString()},
                                    {"virtualserver_hostbanner_gfx_interval", "0"},
                                    {"virtualserver_hostbanner_url", kBannerLink.toStdString()}};
    vmx::loopback::ChannelSpec lobby = channel(kLobby, 0, "Lobby");
    lobby.isDefault = true;
    vmx::loopback::ChannelSpec permanent = channel(kPermanent, 0, "Permanent");
    permanent.order = kLobby;
    vmx::loopback::ChannelSpec semi = channel(kSemi, 0, "Semi");
    semi.order = kPermanent;
    semi.permanent = false;
    semi.properties = {{"channel_flag_semi_permanent", "1"}};
    config.channels = {lobby,
                       permanent,
                       temporary(kTempTop, kPermanent, "Top", "120"),
                       temporary(kTempMiddle, kTempTop, "Middle", "45"),
                       temporary(kTempLeaf, kTempMiddle, "Leaf", "20"),
                       semi,
                       temporary(kTempUnderSemi, kSemi, "Under semi", "10")};
    m_server = std::make_unique<vmx::loopback::LoopbackServer>(config);
    m_server->start();

    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = m_server->port();
    info.nickname = QStringLiteral("Alice");
    info.identity = QStringLiteral("A");
    QVERIFY(chatwindowsetup::connectTab(m_tabs, info, m_view, m_handler));
    QVERIFY(QTest::qWaitFor([this] { return m_view->treeModel()->getChannelItem(kTempUnderSemi) != nullptr; }, 20000));
}

void TstServerViewWindowEntries::cleanupTestCase() {
    QVERIFY(chatwindowsetup::disconnectTab(m_view));
    delete m_window.data();
    RemoteImageFetcher::destroyInstance();
    if (m_server) m_server->stop();
}

void TstServerViewWindowEntries::init() {
    m_prompts->clear();
    pstest::clearJournal();
}

void TstServerViewWindowEntries::cleanup() { QCOMPARE(m_prompts->unexpected(), QStringList()); }

void TstServerViewWindowEntries::storedNewsShowsInTheStatusBar() {
    // Shown by the window's own check shortly after it was built.
    QTRY_VERIFY_WITH_TIMEOUT(news() != nullptr, 10000);
    NewsWidget* line = news();
    QCOMPARE(line->parentWidget(), m_window->statusBar());
    QTRY_VERIFY_WITH_TIMEOUT(line->isVisible() && line->width() > 0, 10000);
    QCOMPARE(line->banner()->document()->toPlainText(), QStringLiteral("Stored news line"));

    // Closing hides the line for good: the next check shows nothing.
    auto* close = line->findChild<QToolButton*>(QStringLiteral("NewsCloseButton"));
    QVERIFY(close != nullptr);
    close->click();
    QTRY_VERIFY_WITH_TIMEOUT(news() == nullptr, 10000);
    SettingsDatabase* db = SettingsDatabase::instance();
    QVERIFY(db->getValue(QStringLiteral("News"), QStringLiteral("NewsClosed")).toBool());
    m_window->onCheckNews();
    QVERIFY(news() == nullptr);

    // News stored anew (not closed) shows again; a further line reuses it.
    db->setValue(QStringLiteral("News"), QStringLiteral("NewsClosed"), false);
    db->setValue(QStringLiteral("News"), QStringLiteral("NewsText"), QStringLiteral("Second line"));
    m_window->onCheckNews();
    QVERIFY(news() != nullptr);
    QCOMPARE(news()->banner()->document()->toPlainText(), QStringLiteral("Second line"));
    NewsWidget* first = news();
    m_window->showNews(QStringLiteral("Third line"));
    QCOMPARE(m_window->findChildren<NewsWidget*>().size(), 1);
    QCOMPARE(news(), first);
    QCOMPARE(news()->banner()->document()->toPlainText(), QStringLiteral("Third line"));

    // Without any stored text nothing is made.
    first->onCloseNews();
    QTRY_VERIFY_WITH_TIMEOUT(news() == nullptr, 10000);
    db->setValue(QStringLiteral("News"), QStringLiteral("NewsClosed"), false);
    db->remove(QStringLiteral("News"), QStringLiteral("NewsText"));
    m_window->onCheckNews();
    QVERIFY(news() == nullptr);
}

void TstServerViewWindowEntries::hostBannerShowsTheServersImage() {
    auto* banner = m_view->findChild<Banner*>();
    QVERIFY(banner != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(banner->isVisible(), 10000);
    QCOMPARE(banner->bannerUrl(), kBannerImage);
    QCOMPARE(banner->reloadInterval(), 0u);
    QCOMPARE(banner->url(), QUrl(kBannerLink));
    QTRY_VERIFY_WITH_TIMEOUT(banner->height() > 0 && banner->width() > 0, 10000);
    const QImage drawn = banner->grab().toImage();
    QCOMPARE(drawn.pixelColor(qMin(drawn.width() / 2, 100), drawn.height() / 2), kBannerColour);
}

void TstServerViewWindowEntries::hostBannerFollowsAServerEdit() {
    auto* banner = m_view->findChild<Banner*>();
    QVERIFY(banner != nullptr && banner->isVisible());
    uint64 serverID = 0;
    QCOMPARE(vmxclient_getServerVariableAsUInt64(m_handler, virtualserver_id, &serverID), 0u);
    const auto edit = [&](const QString& image, const QString& interval) {
        return vmxclient_setServerVariableAsString(m_handler, serverID, virtualserver_hostbanner_gfx_url,
                                                   image.toUtf8().constData()) == 0 &&
               vmxclient_setServerVariableAsString(m_handler, serverID, virtualserver_hostbanner_gfx_interval,
                                                   interval.toUtf8().constData()) == 0 &&
               vmxclient_flushServerUpdates(m_handler, serverID, nullptr) == 0;
    };
    // The server drops its banner: the tab hides it and forgets the address.
    QVERIFY(edit(QString(), QStringLiteral("0")));
    QTRY_VERIFY_WITH_TIMEOUT(!banner->isVisible(), 20000);
    QCOMPARE(banner->bannerUrl(), QString());
    QCOMPARE(banner->reloadInterval(), 0u);
    // And brings it back with a reload interval.
    QVERIFY(edit(kBannerImage, QStringLiteral("60")));
    QTRY_VERIFY_WITH_TIMEOUT(banner->isVisible(), 20000);
    QCOMPARE(banner->bannerUrl(), kBannerImage);
    QCOMPARE(banner->reloadInterval(), 60u);
    QCOMPARE(banner->url(), QUrl(kBannerLink));
}

void TstServerViewWindowEntries::selfMenuHoldsTheTabsOwnEntries() {
    QMenu* self = menuTitled(m_window->menuBar(), QStringLiteral("&Self"));
    QVERIFY(self != nullptr);
    emit self->aboutToShow();
    const QList<QAction*> entries = self->actions();
    QAction* nickname = actionTexted(entries, QStringLiteral("&Change Nickname"));
    QVERIFY(nickname != nullptr);
    QVERIFY(nickname->isEnabled());
    QVERIFY(!nickname->font().bold() && !nickname->font().italic());
    // No talk request is pending and the channel needs no talk power.
    QAction* request = actionTexted(entries, QStringLiteral("Request Talk Power"));
    QVERIFY(request != nullptr);
    QVERIFY(!request->isEnabled());
    QVERIFY(actionTexted(entries, QStringLiteral("Cancel Talk Power Request")) == nullptr);
    QVERIFY(actionTexted(entries, QStringLiteral("Set Avatar")) != nullptr);
    // The own client has no avatar.
    QVERIFY(actionTexted(entries, QStringLiteral("Delete Avatar")) == nullptr);
    // The window's phonetic-nickname entry sits among them, third.
    const int first = int(entries.indexOf(nickname));
    QCOMPARE(entries.indexOf(request), first + 1);
    QVERIFY(entries.at(first + 2)->text().contains(QStringLiteral("Phonetic"), Qt::CaseInsensitive));
}

void TstServerViewWindowEntries::selfMenuFollowsTalkRequestAndAvatar() {
    const anyID own = m_view->getClientID();
    // A pending talk request offers its cancel in place of the request.
    QCOMPARE(vmxclient_requestIsTalker(m_handler, 1, "please", nullptr), 0u);
    QVERIFY(QTest::qWaitFor([&] {
        int request = 0;
        return vmxclient_getClientVariableAsInt(m_handler, own, client_talk_request, &request) == 0 && request == 1;
    }, 20000));
    // An avatar offers its deletion.
    QCOMPARE(vmxclient_setClientSelfVariableAsString(m_handler, client_flag_avatar, "0a1b2c"), 0u);
    QCOMPARE(vmxclient_flushClientSelfUpdates(m_handler, nullptr), 0u);
    QVERIFY(QTest::qWaitFor([&] {
        char* flag = nullptr;
        if (vmxclient_getClientVariableAsString(m_handler, own, client_flag_avatar, &flag) != 0) return false;
        const bool set = flag != nullptr && flag[0] != '\0';
        vmxclient_freeMemory(flag);
        return set;
    }, 20000));

    QMenu* self = menuTitled(m_window->menuBar(), QStringLiteral("&Self"));
    QVERIFY(self != nullptr);
    emit self->aboutToShow();
    QList<QAction*> entries = self->actions();
    QVERIFY(actionTexted(entries, QStringLiteral("Cancel Talk Power Request")) != nullptr);
    QVERIFY(actionTexted(entries, QStringLiteral("Request Talk Power")) == nullptr);
    QVERIFY(actionTexted(entries, QStringLiteral("Delete Avatar")) != nullptr);

    // Back as it was for the slots after this one.
    QCOMPARE(vmxclient_requestIsTalker(m_handler, 0, "", nullptr), 0u);
    QCOMPARE(vmxclient_setClientSelfVariableAsString(m_handler, client_flag_avatar, ""), 0u);
    QCOMPARE(vmxclient_flushClientSelfUpdates(m_handler, nullptr), 0u);
    QVERIFY(QTest::qWaitFor([&] {
        int request = 1;
        return vmxclient_getClientVariableAsInt(m_handler, own, client_talk_request, &request) == 0 && request == 0;
    }, 20000));
    emit self->aboutToShow();
    entries = self->actions();
    QVERIFY(actionTexted(entries, QStringLiteral("Request Talk Power")) != nullptr);
}

// The own talk request is 64 bits wide: one of 2^32 set by the server is
// still pending, so the menu offers its cancel.
void TstServerViewWindowEntries::selfMenuSeesAWideTalkRequest() {
    const anyID own = m_view->getClientID();
    const auto requestIs = [&](uint64 wanted) {
        return QTest::qWaitFor([&] {
            uint64 request = wanted + 1;
            return vmxclient_getClientVariableAsUInt64(m_handler, own, client_talk_request, &request) == 0 &&
                   request == wanted;
        }, 20000);
    };
    QVERIFY(m_server->scriptUpdateClient(own, {{"client_talk_request", "4294967296"}}));
    QVERIFY(requestIs(4294967296ull));
    QMenu* self = menuTitled(m_window->menuBar(), QStringLiteral("&Self"));
    QVERIFY(self != nullptr);
    emit self->aboutToShow();
    const QList<QAction*> entries = self->actions();
    const bool offered = actionTexted(entries, QStringLiteral("Cancel Talk Power Request")) != nullptr;
    // Back as it was for the slots after this one.
    QVERIFY(m_server->scriptUpdateClient(own, {{"client_talk_request", "0"}}));
    QVERIFY(requestIs(0));
    QVERIFY(offered);
}

void TstServerViewWindowEntries::pluginMenuItemsReachTheirPlugin() {
    // The window's Plug-ins menu: a global item, no selected item.
    QMenu* plugins = menuTitled(m_window->menuBar(), QStringLiteral("P&lugins"));
    QVERIFY(plugins != nullptr);
    QAction* sub = actionTexted(plugins->actions(), QStringLiteral("&Test plugin a"));
    QVERIFY(sub != nullptr && sub->menu() != nullptr);
    QAction* global = actionTexted(sub->menu()->actions(), QStringLiteral("First \u00e9"));
    QVERIFY(global != nullptr);
    global->trigger();
    QCOMPARE(menuCalls(), QStringList{QStringLiteral("menuItem:%1:0:1:0").arg(m_handler)});

    // The tab's client menu: the item with the client it was opened on.
    pstest::clearJournal();
    const anyID own = m_view->getClientID();
    QMenu menu;
    m_view->addPluginMenuItems(2, &menu, own);
    QVERIFY(!menu.actions().isEmpty() && menu.actions().last()->menu() != nullptr);
    QAction* client = actionTexted(menu.actions().last()->menu()->actions(), QStringLiteral("Client item"));
    QVERIFY(client != nullptr);
    client->trigger();
    QCOMPARE(menuCalls(), QStringList{QStringLiteral("menuItem:%1:2:7:%2").arg(m_handler).arg(own)});
}

void TstServerViewWindowEntries::pluginMenuItemWithBadDataCallsNothing_data() {
    QTest::addColumn<QVariant>("data");
    QTest::addColumn<bool>("deactivated");
    PluginInfo* plugin = pluginNamed(QStringLiteral("Test plugin a"));
    QVERIFY(plugin != nullptr);
    const QVariantHash good{{QStringLiteral("id"), 7},
                            {QStringLiteral("type"), 2},
                            {QStringLiteral("selectedID"), QVariant::fromValue<quint64>(5)},
                            {QStringLiteral("pluginID"), plugin->m_registeredID}};
    const auto without = [&](const QString& key) {
        QVariantHash out = good;
        out.remove(key);
        return QVariant(out);
    };
    const auto with = [&](const QString& key, const QVariant& value) {
        QVariantHash out = good;
        out.insert(key, value);
        return QVariant(out);
    };
    QTest::newRow("no data") << QVariant() << false;
    QTest::newRow("a number") << QVariant(7) << false;
    QTest::newRow("empty hash") << QVariant(QVariantHash()) << false;
    QTest::newRow("no id") << without(QStringLiteral("id")) << false;
    QTest::newRow("id not a number") << with(QStringLiteral("id"), QStringLiteral("seven")) << false;
    QTest::newRow("no type") << without(QStringLiteral("type")) << false;
    QTest::newRow("selected not a number") << with(QStringLiteral("selectedID"), QStringLiteral("x")) << false;
    QTest::newRow("no selected") << without(QStringLiteral("selectedID")) << false;
    QTest::newRow("unknown plug-in") << with(QStringLiteral("pluginID"), QStringLiteral("gone")) << false;
    QTest::newRow("deactivated since") << QVariant(good) << true;
}

void TstServerViewWindowEntries::pluginMenuItemWithBadDataCallsNothing() {
    QFETCH(QVariant, data);
    QFETCH(bool, deactivated);
    PluginInfo* plugin = pluginNamed(QStringLiteral("Test plugin a"));
    QVERIFY(plugin != nullptr && plugin->m_activated);
    QAction action;
    action.setData(data);
    if (deactivated) plugin->m_activated = false;
    m_view->onPluginMenuItemTriggered(&action);
    plugin->m_activated = true;
    QCOMPARE(menuCalls(), QStringList());
    // The same plug-in answers a good item afterwards.
    if (deactivated) {
        m_view->onPluginMenuItemTriggered(&action);
        QCOMPARE(menuCalls(), QStringList{QStringLiteral("menuItem:%1:2:7:5").arg(m_handler)});
    }
}

void TstServerViewWindowEntries::closingAContextMenuClearsTheStatusMessage() {
    TreeView* tree = m_view->treeView();
    const QModelIndex server = m_view->treeModel()->indexOf(m_view->getServerItem());
    QVERIFY(server.isValid());
    tree->setCurrentIndex(server);
    // As an entry's status tip leaves it while the pointer is over it.
    m_window->statusBar()->showMessage(QStringLiteral("Edit the virtual server"));
    bool shown = false;
    QTimer closer;
    closer.setInterval(50);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            shown = true;
            popup->close();
        }
    });
    closer.start();
    m_view->onTreeContextMenuRequest(tree->visualRect(server).center());
    closer.stop();
    QVERIFY(shown);
    QCOMPARE(m_window->statusBar()->currentMessage(), QString());
}

void TstServerViewWindowEntries::smallestDeleteDelayOfTemporaryParents_data() {
    QTest::addColumn<quint64>("channel");
    QTest::addColumn<bool>("startAtParent");
    QTest::addColumn<int>("expected");
    constexpr int none = 2147483647;
    QTest::newRow("leaf and its chain") << quint64(kTempLeaf) << false << 20;
    QTest::newRow("leaf's parents only") << quint64(kTempLeaf) << true << 45;
    QTest::newRow("top temporary") << quint64(kTempTop) << false << 120;
    QTest::newRow("top's permanent parent") << quint64(kTempTop) << true << none;
    QTest::newRow("permanent") << quint64(kPermanent) << false << none;
    QTest::newRow("under a semi-permanent") << quint64(kTempUnderSemi) << false << 10;
    QTest::newRow("semi-permanent parent") << quint64(kTempUnderSemi) << true << none;
    QTest::newRow("top level, parent is the server") << quint64(kLobby) << true << none;
    QTest::newRow("unknown channel") << quint64(999) << false << none;
}

void TstServerViewWindowEntries::smallestDeleteDelayOfTemporaryParents() {
    QFETCH(quint64, channel);
    QFETCH(bool, startAtParent);
    QFETCH(int, expected);
    QCOMPARE(m_view->getMinTemporaryDeleteDelay(channel, startAtParent), expected);
}

void TstServerViewWindowEntries::disconnectedTabShowsItsServerIcon() {
    const QString iconFile = m_config.filePath(QStringLiteral("servericon.png"));
    QVERIFY(writeSolidPng(iconFile, QSize(16, 16), kServerIconColour));
    m_view->setServerIconPath(iconFile);
    m_view->onDisconnectRequest(false);
    QTRY_VERIFY_WITH_TIMEOUT(m_view->getConnectStatus() == STATUS_DISCONNECTED, 20000);
    const int index = m_tabs->indexOf(m_view);
    QTRY_COMPARE_WITH_TIMEOUT(centreOf(m_tabs->tabIcon(index)), kServerIconColour, 10000);
    QCOMPARE(centreOf(m_window->getCurrentServerIcon()), kServerIconColour);
    // The banner goes with the connection.
    auto* banner = m_view->findChild<Banner*>();
    QVERIFY(banner != nullptr && !banner->isVisible());

    // A path that is no regular file is no icon: the stock icon, and the
    // FIFO is never opened.
    const QString fifo = m_config.filePath(QStringLiteral("icon.fifo"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    m_view->setServerIconPath(fifo);
    QVERIFY(m_view->tabIcon().isNull());
    m_window->updateSelfActionIcons(m_view);
    QCOMPARE(centreOf(m_tabs->tabIcon(index)), centreOf(IconManager::getInstanceData()));
    m_view->setServerIconPath(QString());
    QVERIFY(m_view->tabIcon().isNull());
}

int main(int argc, char** argv) {
    VMXApplication app(argc, argv);
    TstServerViewWindowEntries test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_serverview_windowentries.moc"
