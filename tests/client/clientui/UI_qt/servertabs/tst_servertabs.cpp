// The server tabs end to end: real tabs with real views logged in through
// the real library to loopback servers. What the user does to a tab (close
// button, middle click, tab menu) is checked against the question asked and
// the commands the server received; switches reach the chat seam and a
// test plug-in of the real plug-in host; away, mute and the quit sequence
// reach every server.

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTabBar>
#include <QTranslator>
#include <QtTest>

#include <functional>

#include "pluginsupport.h"
#include "pluginsupport_plugininfo.h"
#include "pluginsupporttesting.h"
#include "tabsfixture.h"
#include "foundation/iconmanager.h"
#include "foundation/settings/settingsdatabase.h"
#include "widgets/improvedtabbar.h"

using namespace tabstest;

namespace {

constexpr int kWaitMs = 20000;
const QString kCloseKey = QStringLiteral("CloseActiveServerTab");

// The tab of server 0 logs out and in again; false when it did not get
// back.
bool loginAgain(Fixture& f, ServerView* view) {
    view->onDisconnectRequest(false);
    if (!QTest::qWaitFor([view] { return view->getConnectStatus() == STATUS_DISCONNECTED; }, kWaitMs)) return false;
    f.tabs->connectInView(f.infoFor(0), view);
    return Fixture::waitEstablished_(view);
}

QAction* actionNamed(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text() == text) return action;
        if (action->menu() != nullptr && action->menu()->title() == text) return action;
    }
    return nullptr;
}

// Opens the tab menu on a tab and runs `whileOpen` inside it; the menu is
// closed afterwards.
void runTabMenu(servertabs::ServerViewManager& tabs, int index, const std::function<void(QMenu*)>& whileOpen) {
    QMenu* menu = tabs.tabMenu();
    QTimer::singleShot(0, menu, [menu, whileOpen] {
        whileOpen(menu);
        menu->hide();
    });
    tabs.onTabRightMousePressed(index, tabs.mapToGlobal(QPoint(10, 10)));
}

// A transfer store with `count` unfinished transfers on every server; it
// records the connections whose transfers are restored.
class StoredTransfers : public SvFileTransfer {
public:
    explicit StoredTransfers(int count) : m_count(count) {}
    QList<uint64> restored;
    int countUnfinishedTransfers(uint64) const override { return m_count; }
    void restoreTransfers(uint64 scHandlerID) override { restored.append(scHandlerID); }

private:
    int m_count;
};

// The message boxes on screen.
QList<QMessageBox*> shownQuestions() {
    QList<QMessageBox*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible()) out.append(box);
    return out;
}

}  // namespace

class TestServerTabs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void firstTabAndAdding();
    void serverTabsChoiceFollowsTheTabs();
    void closeTable_data();
    void closeTable();
    void closeAllButThisKeepsDeclined();
    void closeQuestionCanBeSilenced();
    void playbackDrainedBeforeTabGoes();
    void onlyTabClosedThenReconnectedStays();
    void menuActsOnItsTabWhenIndexesShift();
    void switchesReachChatAndPlugin();
    void tabMenuEnables_data();
    void tabMenuEnables();
    void tabMenuOfDisconnectedTab();
    void tabMenuTranslatedInItsContext();
    void tabMenuProfilesAndMute();
    void newMessageMarksBackgroundTab();
    void awayAndMuteForAll();
    void quitSequence();
    void findByAddress();
    void unfinishedTransfersAskedOncePerServer();
    void unfinishedTransfersAnswerFindsItsQuestion();
    void screenshotOfThreeTabs();

private:
    QTemporaryDir m_config;
    pstest::RecordingUiServices m_services;
};

void TestServerTabs::initTestCase() {
    QVERIFY(m_config.isValid());
    // The library first, from the program's own folder, where its sound
    // backends are; the plug-ins then come from the test's program folder.
    liveview::Process::get();
    pstest::useProgramFolder(QStringLiteral("tabs"), m_config.path());
    // The program's own icon pack beside the test's program folder, so the
    // tabs and trees show what the program shows.
    const QString pack = QStringLiteral(VMX_TEST_PROGRAM_DIR) + QStringLiteral("/gfx/default/");
    const QString copy = pstest::caseFolder(QStringLiteral("tabs")) + QStringLiteral("gfx/default/");
    QVERIFY(QDir().mkpath(copy));
    const QStringList icons = QDir(pack).entryList({QStringLiteral("*.png")}, QDir::Files);
    QVERIFY2(!icons.isEmpty(), qPrintable(pack));
    for (const QString& icon : icons) {
        QFile::remove(copy + icon);
        QVERIFY(QFile::copy(pack + icon, copy + icon));
    }
    pstest::setPluginChoices({});
    setPluginUiServices(&m_services);
    PluginSupport::loadAllPlugins();
    QVERIFY(g_pluginSupport != nullptr);
    QCOMPARE(g_pluginSupport->plugins().size(), 1);
    QVERIFY(g_pluginSupport->plugins().first()->m_activated);
}

void TestServerTabs::cleanupTestCase() {
    PluginSupport::unloadAllPlugins();
    setPluginUiServices(nullptr);
}

void TestServerTabs::init() { pstest::clearJournal(); }

void TestServerTabs::firstTabAndAdding() {
    Fixture f({QStringLiteral("A&B")});
    servertabs::ServerViewManager& tabs = *f.tabs;
    tabs.show();
    // One unconnected tab that cannot be closed, no tab bar.
    QCOMPARE(tabs.count(), 1);
    QCOMPARE(tabs.tabText(0), QStringLiteral("No server"));
    QVERIFY(f.closeButton(0) != nullptr);
    QVERIFY(f.closeButton(0)->isHidden());
    QVERIFY(tabs.tabBar()->isHidden());

    QSignalSpy multiple(&tabs, &ServerViewManager::singleOrMultipleServersChanged);
    ServerView* view = f.open(0);
    QVERIFY(view != nullptr);
    QCOMPARE(tabs.count(), 2);
    QCOMPARE(tabs.currentWidget(), view);
    QVERIFY(!tabs.tabBar()->isHidden());
    QCOMPARE(multiple.size(), 1);
    QCOMPARE(multiple.at(0).at(0).toBool(), true);
    // The server's name, its "&" not a shortcut marker.
    QTRY_COMPARE_WITH_TIMEOUT(tabs.tabText(1), QStringLiteral("A&&B"), kWaitMs);
    QCOMPARE(tabs.tabBar()->tabTextColor(1), QColor(Qt::black));
    QVERIFY(!f.closeButton(0)->isHidden());
    QVERIFY(!f.closeButton(1)->isHidden());
    QCOMPARE(f.closeButton(1)->objectName(), QStringLiteral("ServerTabCloseButton"));
    QVERIFY(tabs.getServerView(view->getServerConnectionHandlerID()) == view);
    QVERIFY(!view->getServerUniqueIdentifier().isEmpty());
    QVERIFY(tabs.getServerViewByUID(view->getServerUniqueIdentifier()) == view);
    // The unconnected tab holds no identifier, and no identifier names no
    // tab: an empty one is no match for it.
    QCOMPARE(tabs.serverViews().size(), 2);
    QVERIFY(tabs.getServerViewByUID(QString()) == nullptr);
}

// "Server Tabs" keeps the strip of a single connection in sight. With two
// or more tabs the strip stays whatever the choice, and adding or closing
// tabs follows the choice as it stands, not as it was at start.
void TestServerTabs::serverTabsChoiceFollowsTheTabs() {
    SettingsDatabase* db = SettingsDatabase::instance();
    const QString group = QStringLiteral("Application");
    const QString key = QStringLiteral("AlwaysShowServersTabBar");
    {
        db->setValue(group, key, false);
        Fixture f({});
        servertabs::ServerViewManager& tabs = *f.tabs;
        tabs.show();
        QAction* choice = tabs.serverTabsAction();
        QVERIFY(choice != nullptr);
        QVERIFY(!choice->isChecked());
        QVERIFY(tabs.tabBar()->isHidden());

        // Turned on: a second tab opened and closed again leaves the strip.
        choice->trigger();
        QVERIFY(!tabs.tabBar()->isHidden());
        tabs.addServerView(ConnectInfo());
        QCOMPARE(tabs.count(), 2);
        tabs.removeServerView(tabs.getCurrentServerView());
        QCOMPARE(tabs.count(), 1);
        QVERIFY(!tabs.tabBar()->isHidden());

        // Turned off with two tabs: both stay in sight, until one is closed.
        tabs.addServerView(ConnectInfo());
        choice->trigger();
        QVERIFY(!choice->isChecked());
        QCOMPARE(db->getValue(group, key).toBool(), false);
        QVERIFY(!tabs.tabBar()->isHidden());
        tabs.removeServerView(tabs.getCurrentServerView());
        QVERIFY(tabs.tabBar()->isHidden());
    }
    {
        // On at start, turned off: a second connection brings the strip back.
        db->setValue(group, key, true);
        Fixture f({});
        servertabs::ServerViewManager& tabs = *f.tabs;
        tabs.show();
        QAction* choice = tabs.serverTabsAction();
        QVERIFY(choice != nullptr && choice->isChecked());
        QVERIFY(!tabs.tabBar()->isHidden());
        choice->trigger();
        QVERIFY(tabs.tabBar()->isHidden());
        tabs.addServerView(ConnectInfo());
        QVERIFY(!tabs.tabBar()->isHidden());
    }
    db->remove(group, key);
}

// Which way a tab is closed, in which state, with how many tabs, and the
// answer to the question if one comes.
void TestServerTabs::closeTable_data() {
    QTest::addColumn<QString>("how");     // button, middle, menu
    QTest::addColumn<QString>("state");   // established, connecting, empty
    QTest::addColumn<int>("answer");      // 0 yes, 1 no
    QTest::addColumn<QString>("question");  // title asked, empty: none
    QTest::addColumn<bool>("disconnects");  // clientdisconnect at the server
    QTest::addColumn<bool>("removed");

    const QString closeTitle = QStringLiteral("Close Connected Server Tab");
    QTest::newRow("button, connected, yes") << "button" << "established" << 0 << closeTitle << true << true;
    QTest::newRow("button, connected, no") << "button" << "established" << 1 << closeTitle << false << false;
    QTest::newRow("middle, connected, yes") << "middle" << "established" << 0 << closeTitle << true << true;
    QTest::newRow("middle, connected, no") << "middle" << "established" << 1 << closeTitle << false << false;
    QTest::newRow("menu, connected, yes") << "menu" << "established" << 0 << closeTitle << true << true;
    QTest::newRow("menu, connected, no") << "menu" << "established" << 1 << closeTitle << false << false;
    QTest::newRow("button, connecting") << "button" << "connecting" << 0 << QString() << false << true;
    QTest::newRow("menu, connecting") << "menu" << "connecting" << 0 << QString() << false << true;
    QTest::newRow("button, empty tab") << "button" << "empty" << 0 << QString() << false << true;
}

void TestServerTabs::closeTable() {
    QFETCH(QString, how);
    QFETCH(QString, state);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(bool, disconnects);
    QFETCH(bool, removed);

    Fixture f({QStringLiteral("A&B"), QStringLiteral("stall:Stalled")});
    servertabs::ServerViewManager& tabs = *f.tabs;
    tabs.show();
    f.seams.prompts->answer(kCloseKey, answer);
    ServerView* target = nullptr;
    int server = 0;
    if (state == QLatin1String("established")) {
        target = f.open(0);
    } else if (state == QLatin1String("connecting")) {
        target = f.open(1, false);
        server = 1;
    } else {
        f.open(0);
        target = qobject_cast<ServerView*>(tabs.widget(0));
    }
    QVERIFY(target != nullptr);
    QCOMPARE(tabs.count(), 2);
    const uint64 id = target->getServerConnectionHandlerID();
    QPointer<ServerView> watched(target);
    QSignalSpy closed(target, &QObject::destroyed);

    const int index = tabs.indexOf(target);
    if (how == QLatin1String("button")) {
        QTest::mouseClick(qobject_cast<QAbstractButton*>(f.closeButton(index)), Qt::LeftButton);
    } else if (how == QLatin1String("middle")) {
        QTest::mouseClick(tabs.tabBar(), Qt::MiddleButton, {}, tabs.tabBar()->tabRect(index).center());
    } else {
        runTabMenu(tabs, index, [](QMenu* menu) {
            QAction* close = actionNamed(menu, QStringLiteral("Close"));
            QVERIFY(close != nullptr && close->isEnabled());
            close->trigger();
        });
    }

    const QStringList asked = f.seams.prompts->askedKeys();
    if (question.isEmpty()) {
        QVERIFY2(asked.isEmpty(), qPrintable(asked.join(QLatin1Char(','))));
    } else {
        QCOMPARE(asked, QStringList{kCloseKey});
        const SvPromptRequest request = f.seams.prompts->asked().first().request;
        QCOMPARE(request.title, question);
        QCOMPARE(request.text,
                 QStringLiteral("You are still connected to <strong>A&amp;B</strong>.<br>Disconnect and close tab?"));
    }
    if (removed) {
        QVERIFY(closed.size() == 1 || closed.wait(kWaitMs));
        QCOMPARE(tabs.count(), 1);
        QVERIFY(tabs.getServerView(id) == nullptr);
        QVERIFY(f.chat->removedServers.contains(id));
    } else {
        QTest::qWait(300);
        QVERIFY(watched);
        QCOMPARE(tabs.count(), 2);
        QCOMPARE(watched->getConnectStatus(), STATUS_CONNECTION_ESTABLISHED);
    }
    if (disconnects)
        QVERIFY(f.waitCommand(server, "clientdisconnect"));
    else
        QCOMPARE(f.count(server, "clientdisconnect"), 0);
    // One tab left: the bar goes.
    QCOMPARE(tabs.tabBar()->isHidden(), removed);
}

// The question before closing a connected tab offers "Do not show again";
// ticked, later closes of connected tabs go ahead without it.
void TestServerTabs::closeQuestionCanBeSilenced() {
    SettingsDatabase* db = SettingsDatabase::instance();
    QVERIFY(db != nullptr);
    db->remove(QStringLiteral("Ask"), kCloseKey);
    Fixture f({QStringLiteral("A&B"), QStringLiteral("Second")});
    servertabs::ServerViewManager& tabs = *f.tabs;
    tabs.show();
    f.seams.prompts->answer(kCloseKey, 0, QString(), true);
    ServerView* first = f.open(0);
    ServerView* second = f.open(1);
    QVERIFY(first != nullptr && second != nullptr);
    QCOMPARE(tabs.count(), 3);

    QSignalSpy secondGone(second, &QObject::destroyed);
    QTest::mouseClick(qobject_cast<QAbstractButton*>(f.closeButton(tabs.indexOf(second))), Qt::LeftButton);
    QCOMPARE(f.seams.prompts->askedKeys(), QStringList{kCloseKey});
    QVERIFY(f.seams.prompts->asked().first().request.offerDoNotShowAgain);
    QVERIFY(secondGone.size() == 1 || secondGone.wait(kWaitMs));
    QCOMPARE(db->getValue(QStringLiteral("Ask"), kCloseKey, QStringLiteral("true")).toString(),
             QStringLiteral("false"));

    f.seams.prompts->clear();
    QSignalSpy firstGone(first, &QObject::destroyed);
    QTest::mouseClick(qobject_cast<QAbstractButton*>(f.closeButton(tabs.indexOf(first))), Qt::LeftButton);
    QVERIFY(firstGone.size() == 1 || firstGone.wait(kWaitMs));
    QVERIFY(f.seams.prompts->askedKeys().isEmpty());
    QVERIFY(f.waitCommand(0, "clientdisconnect"));
    QCOMPARE(tabs.count(), 1);
    db->remove(QStringLiteral("Ask"), kCloseKey);
}

void TestServerTabs::closeAllButThisKeepsDeclined() {
    Fixture f({QStringLiteral("A&B"), QStringLiteral("Beta"), QStringLiteral("Gamma")});
    servertabs::ServerViewManager& tabs = *f.tabs;
    tabs.show();
    ServerView* a = f.open(0);
    ServerView* b = f.open(1);
    ServerView* c = f.open(2);
    QVERIFY(a && b && c);
    QCOMPARE(tabs.count(), 4);
    // The views that go are deleted: keep their IDs.
    const uint64 ida = a->getServerConnectionHandlerID();
    const uint64 idc = c->getServerConnectionHandlerID();
    // Every connected tab asks; only the first answer is yes.
    int asked = 0;
    class Alternating : public PromptTable {
    public:
        int* asked = nullptr;
        SvPromptAnswer ask(QWidget* parent, const SvPromptRequest& request) override {
            PromptTable::ask(parent, request);
            SvPromptAnswer out;
            out.button = (*asked)++ == 0 ? 0 : 1;
            return out;
        }
    };
    auto prompts = std::make_shared<Alternating>();
    prompts->asked = &asked;
    ServerViewSeams::current().prompts = prompts;

    runTabMenu(tabs, tabs.indexOf(b), [](QMenu* menu) {
        actionNamed(menu, QStringLiteral("Close All Tabs but This"))->trigger();
    });
    QCOMPARE(asked, 2);
    // The empty tab goes at once, one connected tab after its disconnect,
    // the declined one stays.
    QTRY_COMPARE_WITH_TIMEOUT(tabs.count(), 2, kWaitMs);
    QVERIFY(tabs.getServerView(b->getServerConnectionHandlerID()) == b);
    const int disconnected = f.count(0, "clientdisconnect") + f.count(2, "clientdisconnect");
    QCOMPARE(disconnected, 1);
    QCOMPARE(f.count(1, "clientdisconnect"), 0);
    // The batch is over: the declined tab can be closed now.
    ServerView* left = tabs.getServerView(ida) != nullptr ? tabs.getServerView(ida) : tabs.getServerView(idc);
    QVERIFY(left != nullptr);
    prompts->asked = &asked;
    asked = 0;
    QTest::mouseClick(qobject_cast<QAbstractButton*>(f.closeButton(tabs.indexOf(left))), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(tabs.count(), 1, kWaitMs);
    QVERIFY(tabs.getServerView(b->getServerConnectionHandlerID()) == b);
}

// A tab whose view plays through the file backend goes only once its
// playback device has drained, and then in order: the chat tabs, the tab,
// the registry entry and the tab bar, the view; then the single-server
// signal.
void TestServerTabs::playbackDrainedBeforeTabGoes() {
    Fixture f({QStringLiteral("A&B")});
    f.sound->playback.mode = "file";
    servertabs::ServerViewManager& tabs = *f.tabs;
    tabs.show();
    // The tab that never connected plays (a disconnect would have closed
    // the device of a connected one); a connected tab stands beside it.
    QVERIFY(f.open(0) != nullptr);
    auto* view = qobject_cast<ServerView*>(tabs.widget(0));
    QVERIFY(view != nullptr);
    view->setPlaybackProfile(QStringLiteral("Default"));
    QVERIFY(view->isPlaybackDeviceOpen());
    const uint64 id = view->getServerConnectionHandlerID();
    QCOMPARE(tabs.count(), 2);

    QStringList order;
    bool drainedWithTab = false;
    // The tabs hear of the drained device before they take the view away.
    connect(&tabs, &ServerViewManager::allPlaybackDevicesClosed, this, [&] {
        order << QStringLiteral("drained");
        drainedWithTab = tabs.indexOf(view) >= 0 && tabs.getServerView(id) == view;
    });
    bool chatFirst = false;
    f.chat->onRemove = [&](uint64 removed) {
        if (removed != id || order.contains(QStringLiteral("chat"))) return;
        order << QStringLiteral("chat");
        chatFirst = tabs.indexOf(view) >= 0 && tabs.getServerView(id) == view;
    };
    bool goneBeforeDelete = false;
    QSignalSpy single(&tabs, &ServerViewManager::singleOrMultipleServersChanged);
    int singleAtDelete = -1;
    connect(view, &QObject::destroyed, this, [&] {
        order << QStringLiteral("deleted");
        goneBeforeDelete = tabs.count() == 1 && tabs.getServerView(id) == nullptr && tabs.tabBar()->isHidden();
        singleAtDelete = static_cast<int>(single.size());
    });

    QTest::mouseClick(qobject_cast<QAbstractButton*>(f.closeButton(tabs.indexOf(view))), Qt::LeftButton);
    // Still there while the device drains.
    QCOMPARE(tabs.indexOf(view), 0);
    QVERIFY(order.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(order.contains(QStringLiteral("deleted")), kWaitMs);
    f.chat->onRemove = nullptr;
    QVERIFY2(order == (QStringList{QStringLiteral("drained"), QStringLiteral("chat"), QStringLiteral("deleted")}),
             qPrintable(order.join(QLatin1Char(','))));
    QVERIFY(drainedWithTab);
    QVERIFY(chatFirst);
    QVERIFY(goneBeforeDelete);
    QCOMPARE(singleAtDelete, 0);
    QCOMPARE(single.size(), 1);
    QCOMPARE(single.at(0).at(0).toBool(), false);
}

// A close of the only connected tab disconnects it and the tab stays; after
// connecting it again and opening a second tab, a plain disconnect of the
// first must not close it.
void TestServerTabs::onlyTabClosedThenReconnectedStays() {
    Fixture f({QStringLiteral("A&B"), QStringLiteral("Beta"), QStringLiteral("Gamma")});
    servertabs::ServerViewManager& tabs = *f.tabs;
    tabs.show();
    f.seams.prompts->answer(kCloseKey, 0);
    ServerView* only = tabs.getCurrentServerView();
    tabs.connectInView(f.infoFor(0), nullptr);
    QVERIFY(Fixture::waitEstablished_(only));
    QCOMPARE(tabs.count(), 1);
    QVERIFY(!f.closeButton(0)->isHidden());

    QTest::mouseClick(qobject_cast<QAbstractButton*>(f.closeButton(0)), Qt::LeftButton);
    QCOMPARE(f.seams.prompts->asked().size(), 1);
    QCOMPARE(f.seams.prompts->asked().first().request.title, QStringLiteral("Disconnect from Server"));
    QCOMPARE(f.seams.prompts->asked().first().request.text,
             QStringLiteral("You are still connected to <strong>A&amp;B</strong>.<br>Disconnect tab?"));
    QVERIFY(f.waitCommand(0, "clientdisconnect"));
    QTRY_VERIFY_WITH_TIMEOUT(only->getConnectStatus() == STATUS_DISCONNECTED, kWaitMs);
    QCOMPARE(tabs.count(), 1);
    // Nothing connected: the single tab's close button goes.
    QTRY_VERIFY_WITH_TIMEOUT(f.closeButton(0)->isHidden(), kWaitMs);

    tabs.connectInView(f.infoFor(1), only);
    QVERIFY(Fixture::waitEstablished_(only));
    QVERIFY(f.open(2) != nullptr);
    QCOMPARE(tabs.count(), 2);
    runTabMenu(tabs, tabs.indexOf(only), [](QMenu* menu) { actionNamed(menu, QStringLiteral("Disconnect"))->trigger(); });
    QVERIFY(f.waitCommand(1, "clientdisconnect"));
    QTRY_VERIFY_WITH_TIMEOUT(only->getConnectStatus() == STATUS_DISCONNECTED, kWaitMs);
    QTest::qWait(300);
    QCOMPARE(tabs.count(), 2);
    QVERIFY(tabs.indexOf(only) >= 0);
}

// A tab before the menu's tab goes while the menu is open: "Disconnect"
// still reaches the menu's server.
void TestServerTabs::menuActsOnItsTabWhenIndexesShift() {
    Fixture f({QStringLiteral("A&B"), QStringLiteral("Beta")});
    servertabs::ServerViewManager& tabs = *f.tabs;
    tabs.show();
    ServerView* a = f.open(0);
    ServerView* b = f.open(1);
    QVERIFY(a && b);
    auto* empty = qobject_cast<ServerView*>(tabs.widget(0));
    QVERIFY(empty != nullptr && empty != a && empty != b);
    runTabMenu(tabs, tabs.indexOf(b), [&](QMenu* menu) {
        tabs.removeServerView(empty);
        QCOMPARE(tabs.count(), 2);
        actionNamed(menu, QStringLiteral("Disconnect"))->trigger();
    });
    QVERIFY(f.waitCommand(1, "clientdisconnect"));
    QCOMPARE(f.count(0, "clientdisconnect"), 0);
}

void TestServerTabs::switchesReachChatAndPlugin() {
    Fixture f({QStringLiteral("A&B"), QStringLiteral("Beta")});
    servertabs::ServerViewManager& tabs = *f.tabs;
    tabs.show();
    ServerView* a = f.open(0);
    ServerView* b = f.open(1);
    QVERIFY(a && b);
    const uint64 ida = a->getServerConnectionHandlerID();
    const uint64 idb = b->getServerConnectionHandlerID();
    QSignalSpy modified(&tabs, &ServerViewManager::tabsModified);
    QSignalSpy micro(&tabs, &ServerViewManager::autoActivateMicro);
    f.chat->shownServers.clear();
    pstest::clearJournal();

    QTest::mouseClick(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(tabs.indexOf(a)).center());
    QCOMPARE(tabs.currentWidget(), a);
    tabs.setCurrentWidget(b);
    tabs.setCurrentIndex(0);  // the tab that never connected has a handler too
    const uint64 idEmpty = qobject_cast<ServerView*>(tabs.widget(0))->getServerConnectionHandlerID();
    QCOMPARE(f.chat->shownServers, (QList<uint64>{ida, idb, idEmpty}));
    QCOMPARE(pstest::journalOf(QStringLiteral("tabs")),
             (QStringList{QStringLiteral("current:%1").arg(ida), QStringLiteral("current:%1").arg(idb),
                          QStringLiteral("current:%1").arg(idEmpty)}));
    QCOMPARE(micro.size(), 3);
    QVERIFY(modified.size() >= 3);
    QCOMPARE(modified.last().at(0).toInt(), 0);
    QCOMPARE(tabs.getCurrentServerConnectionHandlerID(), tabs.getCurrentServerView()->getServerConnectionHandlerID());
}

// Which tab-menu entries are enabled on a tab that never connected (the
// only tab) and on a connected one beside it.
void TestServerTabs::tabMenuEnables_data() {
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QStringList>("disabled");
    const QStringList always = {"Hotkey Profile", "Sound Pack", "Mute M&icrophone", "Mute S&peakers/Headphones"};
    QTest::newRow("never connected, only tab")
        << false << always
        << QStringList{"Disconnect", "Add to Bookmarks", "Capture Profile", "Playback Profile",
                       "&Activate Microphone", "Close", "Close All Tabs but This"};
    QTest::newRow("connected, two tabs")
        << true
        << always + QStringList{"Disconnect", "Add to Bookmarks", "Capture Profile", "Playback Profile", "Close",
                                "Close All Tabs but This"}
        << QStringList();
}

void TestServerTabs::tabMenuEnables() {
    QFETCH(bool, connected);
    QFETCH(QStringList, enabled);
    QFETCH(QStringList, disabled);
    Fixture f(connected ? QStringList{QStringLiteral("A&B")} : QStringList());
    servertabs::ServerViewManager& tabs = *f.tabs;
    tabs.show();
    int index = 0;
    if (connected) {
        ServerView* view = f.open(0);
        QVERIFY(view != nullptr);
        index = tabs.indexOf(view);
    }
    bool ran = false;
    runTabMenu(tabs, index, [&](QMenu* menu) {
        ran = true;
        for (const QString& name : enabled + disabled) {
            QAction* action = actionNamed(menu, name);
            QVERIFY2(action != nullptr, qPrintable(name));
            QVERIFY2(action->isEnabled() == enabled.contains(name), qPrintable(name));
        }
    });
    QVERIFY(ran);
}

void TestServerTabs::tabMenuOfDisconnectedTab() {
    Fixture f({});
    servertabs::ServerViewManager& tabs = *f.tabs;
    tabs.show();
    bool ran = false;
    runTabMenu(tabs, 0, [&](QMenu* menu) {
        ran = true;
        QCOMPARE(menu->title(), QStringLiteral("Current server"));
        // Entries in their order, rules included.
        QStringList order;
        for (QAction* action : menu->actions())
            order << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(order, (QStringList{"&Activate Microphone", "Mute M&icrophone", "Mute S&peakers/Headphones", "-",
                                     "Add to Bookmarks", "-", "Capture Profile", "Playback Profile", "Hotkey Profile",
                                     "Sound Pack", "Disconnect", "-", "Close", "Close All Tabs but This"}));
    });
    QVERIFY(ran);
}

// A translation file of the program names the tab menu's texts under the
// context "ServerViewManager"; every text of the menu and its submenus must
// come out translated.
void TestServerTabs::tabMenuTranslatedInItsContext() {
    class MarkingTranslator : public QTranslator {
    public:
        QString translate(const char* context, const char* source, const char*, int) const override {
            return qstrcmp(context, "ServerViewManager") == 0 ? QStringLiteral("T:") + QString::fromUtf8(source)
                                                               : QString();
        }
        bool isEmpty() const override { return false; }
    };
    MarkingTranslator translator;
    QVERIFY(QCoreApplication::installTranslator(&translator));
    struct Removal {
        QTranslator* t;
        ~Removal() { QCoreApplication::removeTranslator(t); }
    } removal{&translator};

    Fixture f({});
    servertabs::ServerViewManager& tabs = *f.tabs;
    tabs.show();
    QStringList untranslated;
    const auto check = [&](const QString& text) {
        if (!text.isEmpty() && !text.startsWith(QLatin1String("T:"))) untranslated << text;
    };
    bool ran = false;
    runTabMenu(tabs, 0, [&](QMenu* menu) {
        ran = true;
        check(menu->title());
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            check(action->text());
            check(action->statusTip());
        }
    });
    QVERIFY(ran);
    QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(QLatin1String(" | "))));
    QCOMPARE(tabs.tabMenu()->title(), QStringLiteral("T:Current server"));
    // The name of a tab without a server comes from the same context.
    QCOMPARE(tabs.tabText(0), QStringLiteral("T:No server"));
}

void TestServerTabs::tabMenuProfilesAndMute() {
    Fixture f({QStringLiteral("A&B")});
    servertabs::ServerViewManager& tabs = *f.tabs;
    tabs.show();
    ServerView* view = f.open(0);
    QVERIFY(view != nullptr);
    const QString before = view->getCaptureProfileName();

    auto texts = [](QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions())
            out << QStringLiteral("%1%2%3").arg(a->text(), a->isChecked() ? QStringLiteral("*") : QString(),
                                                a->isEnabled() ? QString() : QStringLiteral("(off)"));
        return out;
    };
    runTabMenu(tabs, tabs.indexOf(view), [&](QMenu* menu) {
        QMenu* capture = actionNamed(menu, QStringLiteral("Capture Profile"))->menu();
        const QStringList names = texts(capture);
        QVERIFY2(names.contains(QStringLiteral("Talk")), qPrintable(names.join(',')));
        actionNamed(capture, QStringLiteral("Talk"))->trigger();
        QMenu* packs = actionNamed(menu, QStringLiteral("Sound Pack"))->menu();
        QCOMPARE(texts(packs), (QStringList{"Pack speech", "Pack beeps"}));
        actionNamed(packs, QStringLiteral("Pack beeps"))->trigger();
        QAction* mute = actionNamed(menu, QStringLiteral("Mute M&icrophone"));
        QVERIFY(!mute->isChecked());
        mute->trigger();
    });
    QCOMPARE(view->getCaptureProfileName(), QStringLiteral("Talk"));
    QCOMPARE(view->getSoundPackName(), QStringLiteral("beeps"));
    QCOMPARE(tabs.activeCaptureHandlerID(), view->getServerConnectionHandlerID());
    QVERIFY(QTest::qWaitFor([&] { return f.lastValue(0, "clientupdate", "client_input_muted") == "1"; }, kWaitMs));

    // Choosing the checked profile again clears it; the microphone entry
    // now offers unmuting.
    runTabMenu(tabs, tabs.indexOf(view), [&](QMenu* menu) {
        QMenu* capture = actionNamed(menu, QStringLiteral("Capture Profile"))->menu();
        QVERIFY(texts(capture).contains(QStringLiteral("Talk*")));
        QMenu* packs = actionNamed(menu, QStringLiteral("Sound Pack"))->menu();
        QCOMPARE(texts(packs), (QStringList{"Pack speech", "Pack beeps*"}));
        actionNamed(capture, QStringLiteral("Talk"))->trigger();
        QAction* mute = actionNamed(menu, QStringLiteral("Unmute M&icrophone"));
        QVERIFY(mute != nullptr && mute->isChecked());
        mute->trigger();
    });
    QCOMPARE(view->getCaptureProfileName(), QString());
    QVERIFY(QTest::qWaitFor([&] { return f.lastValue(0, "clientupdate", "client_input_muted") == "0"; }, kWaitMs));
    Q_UNUSED(before);

    // A profile that no longer exists shows checked and disabled at the end;
    // the main window's menu acts on the current tab.
    view->setHotkeyProfile(QStringLiteral("Talk"));
    f.sound = nullptr;
    class Fewer : public liveview::RecordingSoundSetup {
    public:
        QStringList getProfileNames(const QString&) const override { return {QStringLiteral("Default")}; }
    };
    ServerViewSeams::current().soundSetup = std::make_shared<Fewer>();
    const QList<QMenu*> menus = tabs.profileMenus(view);
    QCOMPARE(menus.size(), 4);
    QCOMPARE(texts(menus.at(2)), (QStringList{"Default", "Talk*(off)"}));
    const int rebuilds = f.hotkeys->rebuilds.size();
    actionNamed(menus.at(2), QStringLiteral("Default"))->trigger();
    QCOMPARE(view->getHotkeyProfileName(), QStringLiteral("Default"));
    QVERIFY(f.hotkeys->rebuilds.size() > rebuilds);
    QVERIFY(f.hotkeys->rebuilds.last().contains(view->hotkeySet()));
}

void TestServerTabs::newMessageMarksBackgroundTab() {
    Fixture f({QStringLiteral("A&B"), QStringLiteral("Beta")});
    servertabs::ServerViewManager& tabs = *f.tabs;
    tabs.show();
    ServerView* a = f.open(0);
    ServerView* b = f.open(1);
    QVERIFY(a && b);
    QCOMPARE(tabs.currentWidget(), b);
    // A chat message for the background tab.
    a->updateTabState(4, a->getServerConnectionHandlerID());
    QCOMPARE(tabs.tabBar()->tabTextColor(tabs.indexOf(a)), QColor(QStringLiteral("#0075C4")));
    if (!IconManager::getIcon(QStringLiteral("16x16_new_chat.png")).isNull())
        QVERIFY(!tabs.tabIcon(tabs.indexOf(a)).isNull());
    QCOMPARE(tabs.tabBar()->tabTextColor(tabs.indexOf(b)), QColor(Qt::black));
    // For the current tab it marks nothing.
    b->updateTabState(4, b->getServerConnectionHandlerID());
    QCOMPARE(tabs.tabBar()->tabTextColor(tabs.indexOf(b)), QColor(Qt::black));
    // Switching to it makes it normal again.
    tabs.setCurrentWidget(a);
    QCOMPARE(tabs.tabBar()->tabTextColor(tabs.indexOf(a)), QColor(Qt::black));
}

void TestServerTabs::awayAndMuteForAll() {
    Fixture f({QStringLiteral("A&B"), QStringLiteral("Beta"), QStringLiteral("Gamma")});
    servertabs::ServerViewManager& tabs = *f.tabs;
    QList<ServerView*> views;
    for (int i = 0; i < 3; ++i) views << f.open(i);
    QVERIFY(!views.contains(nullptr));
    QVERIFY(!tabs.areAllViewsAway(0));

    tabs.setAwayForAll(true, QStringLiteral("brb & back"));
    QVERIFY(tabs.isGlobalAway());
    QCOMPARE(tabs.getAwayMessage(), QStringLiteral("brb & back"));
    for (int i = 0; i < 3; ++i) {
        QVERIFY(QTest::qWaitFor([&] { return f.lastValue(i, "clientupdate", "client_away") == "1"; }, kWaitMs));
        QCOMPARE(f.lastValue(i, "clientupdate", "client_away_message"), std::optional<std::string>("brb & back"));
    }
    // The empty first tab is set away as well: the library keeps a
    // disconnected tab's own variables, so every view answers away, with or
    // without the empty one.
    const uint64 empty = qobject_cast<ServerView*>(tabs.widget(0))->getServerConnectionHandlerID();
    QTRY_VERIFY_WITH_TIMEOUT(tabs.areAllViewsAway(empty), kWaitMs);
    QVERIFY(tabs.areAllViewsAway(0));
    // A view back from away resets the common status.
    views.at(1)->setAway(false, QString());
    QCOMPARE(tabs.getAwayStatus(), 0);
    QVERIFY(!tabs.areAllViewsAway(empty));
    QCOMPARE(tabs.getAwayMessage(), QStringLiteral("brb & back"));

    tabs.setOutputMutedForAll(true);
    QVERIFY(tabs.isOutputMutedForAll());
    for (int i = 0; i < 3; ++i)
        QVERIFY(QTest::qWaitFor([&] { return f.lastValue(i, "clientupdate", "client_output_muted") == "1"; }, kWaitMs));
    QVERIFY(tabs.refreshOutputMuted());
    // One tab unmuted: not all any more.
    views.at(2)->setOutputMuted(false);
    QVERIFY(QTest::qWaitFor([&] { return f.lastValue(2, "clientupdate", "client_output_muted") == "0"; }, kWaitMs));
    QVERIFY(!tabs.refreshOutputMuted());
}

void TestServerTabs::quitSequence() {
    Fixture f({QStringLiteral("A&B"), QStringLiteral("Beta"), QStringLiteral("Gamma")});
    servertabs::ServerViewManager& tabs = *f.tabs;
    for (int i = 0; i < 3; ++i) QVERIFY(f.open(i) != nullptr);
    QSignalSpy terminated(&tabs, &ServerViewManager::allConnectionsTerminated);
    QSignalSpy drained(&tabs, &ServerViewManager::allPlaybackDevicesClosed);

    tabs.markAllClosing();
    QVERIFY(!tabs.isAllDisconnected());
    tabs.disconnectAll(false);
    QVERIFY(terminated.wait(kWaitMs) || terminated.size() >= 1);
    QVERIFY(tabs.isAllDisconnected());
    for (int i = 0; i < 3; ++i) QCOMPARE(f.count(i, "clientdisconnect"), 1);
    QCOMPARE(tabs.count(), 4);
    // No view opened a playback device: done at once, nothing to wait for.
    QVERIFY(tabs.shutdownAllPlaybackDevices());
    QCOMPARE(drained.size(), 0);
    // Nobody reconnects by itself.
    QTest::qWait(1500);
    for (int i = 0; i < 3; ++i) QCOMPARE(f.servers.at(i)->sessionCount(), size_t(1));
}

void TestServerTabs::findByAddress() {
    Fixture f({QStringLiteral("A&B")});
    servertabs::ServerViewManager& tabs = *f.tabs;
    ServerView* view = f.open(0);
    QVERIFY(view != nullptr);
    const uint64 id = view->getServerConnectionHandlerID();
    const int port = f.servers.at(0)->port();
    // A name is looked up in the background: asked again once it resolved.
    int lookups = 0;
    QStringList names;
    tabs.resolver().setLookup([&](const QString& name, QObject*, std::function<void(QString)> done) {
        ++lookups;
        names << name;
        if (name == QLatin1String("voice.example")) {
            QTimer::singleShot(0, [done] { done(QStringLiteral("127.0.0.1")); });
        } else {
            QTimer::singleShot(0, [done] { done(QString()); });
        }
    });
    QCOMPARE(tabs.findServerViewByAddress(view->getServerUniqueIdentifier(), QStringLiteral("nowhere"), 1), id);
    QCOMPARE(tabs.findServerViewByAddress(QStringLiteral("other"), QStringLiteral(" 127.0.0.1 "), port), id);
    QCOMPARE(tabs.findServerViewByAddress(QStringLiteral("other"), QStringLiteral("127.0.0.1"), port + 1), uint64(0));
    QCOMPARE(tabs.findServerViewByAddress(QStringLiteral("other"), QStringLiteral("voice.example"), port), uint64(0));
    // Views are walked in the registry's order: the unconnected tab may
    // have had "nowhere" looked up; the name asked for is looked up once.
    QCOMPARE(names.count(QStringLiteral("voice.example")), 1);
    QTRY_COMPARE_WITH_TIMEOUT(tabs.findServerViewByAddress(QStringLiteral("other"), QStringLiteral("voice.example"), port),
                              id, kWaitMs);
    QCOMPARE(names.count(QStringLiteral("voice.example")), 1);
    QVERIFY(lookups <= 2);
}

// Stored unfinished transfers: one question per server while it is open;
// Yes restores the transfers of the connection asked about.
void TestServerTabs::unfinishedTransfersAskedOncePerServer() {
    Fixture f({QStringLiteral("A&B")});
    auto transfers = std::make_shared<StoredTransfers>(2);
    ServerViewSeams::current().fileTransfer = transfers;
    ServerView* first = f.open(0);
    QVERIFY(first != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(shownQuestions().size(), 1, kWaitMs);
    QCOMPARE(shownQuestions().first()->windowTitle(), QStringLiteral("Found 2 unfinished filetransfer(s)"));
    QVERIFY(shownQuestions().first()->text().startsWith(QStringLiteral("Do you want to resume your unfinished transfer(s) now?<p>")));
    // Another login to the server while the question is open.
    QVERIFY(loginAgain(f, first));
    QCOMPARE(shownQuestions().size(), 1);
    QMessageBox* box = shownQuestions().first();
    QAbstractButton* yes = nullptr;
    for (QAbstractButton* b : box->buttons())
        if (box->buttonRole(b) == QMessageBox::AcceptRole) yes = b;
    QVERIFY(yes != nullptr);
    yes->click();
    QTRY_COMPARE_WITH_TIMEOUT(transfers->restored, QList<uint64>{first->getServerConnectionHandlerID()}, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(shownQuestions().size(), 0, kWaitMs);
}

// The answer belongs to the question it came from: a Yes that no open
// question sent restores nothing and leaves the question open; a box closed
// without a button says No, which keeps the transfers, so the next login
// asks again, for itself.
void TestServerTabs::unfinishedTransfersAnswerFindsItsQuestion() {
    Fixture f({QStringLiteral("A&B")});
    servertabs::ServerViewManager& tabs = *f.tabs;
    auto transfers = std::make_shared<StoredTransfers>(1);
    ServerViewSeams::current().fileTransfer = transfers;
    ServerView* first = f.open(0);
    QVERIFY(first != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(shownQuestions().size(), 1, kWaitMs);
    QPointer<QMessageBox> box = shownQuestions().first();
    QCOMPARE(box->windowTitle(), QStringLiteral("Found 1 unfinished filetransfer(s)"));

    // A Yes from nowhere (no question sent it).
    QVERIFY(QMetaObject::invokeMethod(&tabs, "onUnfinishedFiletransfersDialogFinished", Qt::DirectConnection,
                                      Q_ARG(int, QMessageBox::Yes)));
    QCoreApplication::processEvents();
    QVERIFY(transfers->restored.isEmpty());
    QVERIFY(box && box->isVisible());
    // Still the open question: the next login brings it up, asks no other.
    box->hide();
    QVERIFY(loginAgain(f, first));
    QVERIFY(box && box->isVisible());
    QCOMPARE(shownQuestions().size(), 1);

    // Closed without a button: No.
    box->reject();
    QTRY_VERIFY_WITH_TIMEOUT(box.isNull(), kWaitMs);
    QVERIFY(transfers->restored.isEmpty());
    // The next login, in a tab of its own, is asked again, for itself.
    first->onDisconnectRequest(false);
    QTRY_COMPARE_WITH_TIMEOUT(first->getConnectStatus(), int(STATUS_DISCONNECTED), kWaitMs);
    ServerView* again = f.open(0);
    QVERIFY(again != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(shownQuestions().size(), 1, kWaitMs);
    QMessageBox* next = shownQuestions().first();
    QAbstractButton* yes = nullptr;
    for (QAbstractButton* b : next->buttons())
        if (next->buttonRole(b) == QMessageBox::AcceptRole) yes = b;
    QVERIFY(yes != nullptr);
    yes->click();
    QTRY_COMPARE_WITH_TIMEOUT(transfers->restored, QList<uint64>{again->getServerConnectionHandlerID()}, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(shownQuestions().size(), 0, kWaitMs);
}

void TestServerTabs::screenshotOfThreeTabs() {
    Fixture f({QStringLiteral("A&B"), QStringLiteral("Beta"), QStringLiteral("Gamma")});
    servertabs::ServerViewManager& tabs = *f.tabs;
    tabs.show();
    tabs.connectInView(f.infoFor(0), nullptr);
    QVERIFY(Fixture::waitEstablished_(tabs.getCurrentServerView()));
    QVERIFY(f.open(1) != nullptr);
    QVERIFY(f.open(2) != nullptr);
    QCOMPARE(tabs.count(), 3);
    tabs.setCurrentIndex(0);
    QTRY_COMPARE_WITH_TIMEOUT(tabs.tabText(0), QStringLiteral("A&&B"), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(tabs.tabText(2), QStringLiteral("Gamma"), kWaitMs);
    // Every close button draws its picture (a missing one left a blank square).
    for (int i = 0; i < tabs.count(); ++i) {
        auto* button = qobject_cast<QAbstractButton*>(f.closeButton(i));
        QVERIFY(button != nullptr);
        QVERIFY(!button->icon().isNull());
        QVERIFY(!button->icon().pixmap(8, 7).isNull());
    }
    const QString folder = QString::fromLocal8Bit(qgetenv("VMX_BINARY_DIR")) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(folder));
    const QImage image = tabs.grab().toImage();
    QVERIFY(!image.isNull());
    QVERIFY(image.save(folder + QStringLiteral("/servertabs-three.png")));
}

QTEST_MAIN(TestServerTabs)
#include "tst_servertabs.moc"
