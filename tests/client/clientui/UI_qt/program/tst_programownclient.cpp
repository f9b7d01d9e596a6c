// The own client's state as the composed program shows it, against a
// loopback server under a private X server: the main window's "Away" toggle
// and its "Online" entry follow the away hotkeys and an away set through
// the library (as a plug-in sets it); with two tabs the toggle's next click
// takes the away of this tab only; an update of the own client reports the
// unread offline messages before the changed description; the tray's tool
// tip keeps "nick on server" while the transfer poll reports no transfers.

#include <QAction>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <memory>

#include <vmxclient/vmxclient.h>

#include "chat/chattab.h"
#include "chat/chattabwidget.h"
#include "chat/chatwindowadapter.h"
#include "composedprogram.h"
#include "programsession.h"
#include "files/uifiletransfer.h"
#include "foundation/settings/settingsdatabase.h"
#include "hotkeys/hotkeyset.h"
#include "hotkeys/serverviewhotkeys.h"
#include "loopbackserver.h"
#include "serverview/serverview.h"
#include "servertabs/serverviewmanager.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/trayicon.h"
#include "tree/treemodel.h"

namespace {

constexpr uint64 kLobby = 1;
// The stored hotkeys: one per away mode, on keys nobody presses here.
const QStringList kAwayModes{QStringLiteral("SetAway"), QStringLiteral("SetOnline"), QStringLiteral("Toggle")};

void storeAwayHotkeys() {
    SettingsDatabase::instance()->setValue(QStringLiteral("Hotkeys"), QStringLiteral("DefaultHotkeysProfile"),
                                           QStringLiteral("Default"));
    HotkeySet set;
    int key = 120;
    for (const QString& mode : kAwayModes) {
        auto* event = new Event(1);
        event->setValue(QStringLiteral("Mode"), QStringLiteral("Down"));
        event->setValue(QStringLiteral("KeyIdentifier1"), QStringLiteral("Keyboard%1").arg(key++));
        event->setValue(QStringLiteral("Key1"), QStringLiteral("F%1").arg(key - 110));
        event->setValue(QStringLiteral("EventIdentifier"), QUuid::createUuid().toString());
        auto* action = new Action(80);
        action->setValue(QStringLiteral("Mode"), mode);
        action->setValue(QStringLiteral("Message"), QStringLiteral("gone"));
        set.add(event, action);
    }
    set.saveProfile(QStringLiteral("Default"));
}

QAction* actionByText(QWidget* window, const QString& text) {
    for (QAction* action : window->findChildren<QAction*>())
        if (action->text() == text) return action;
    return nullptr;
}

}  // namespace

class TstProgramOwnClient : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void awayFollowsTheHotkeys_data();
    void awayFollowsTheHotkeys();
    void awayToggleWithTwoTabsTakesThisTabsAway();
    void offlineMessagesComeBeforeTheDescription();
    void trayToolTipKeepsTheConnection();

private:
    servertabs::ServerViewManager* tabs() const {
        return qobject_cast<servertabs::ServerViewManager*>(m_window->serverViewManager());
    }
    ServerView* current() const { return tabs() != nullptr ? tabs()->getCurrentServerView() : nullptr; }
    // The record of the away hotkey with this mode as the tab holds it.
    static Action* heldAwayAction(ServerView* view, const QString& mode);
    // Connects the current tab, or a new one when it is taken.
    ServerView* connectTab(const QString& nickname);
    // Runs the action on the window's hotkey road and waits until it ran.
    void runHotkey(ServerView* view, const QString& mode);
    // Starts online or away through the window's own menu entries.
    void startAs(ServerView* view, bool away);

    std::unique_ptr<vmx::loopback::LoopbackServer> m_server;
    QPointer<MainWindow> m_window;
    QPointer<ServerView> m_first;
    QAction* m_toggle = nullptr;
    QAction* m_online = nullptr;
};

Action* TstProgramOwnClient::heldAwayAction(ServerView* view, const QString& mode) {
    const auto* held = dynamic_cast<const ServerViewHotkeySet*>(view->hotkeySet());
    if (held == nullptr) return nullptr;
    for (const HotkeySet::Pair& pair : held->set().allPairs())
        if (pair.second->getType() == 80 && pair.second->getValue(QStringLiteral("Mode")).toString() == mode)
            return pair.second;
    return nullptr;
}

ServerView* TstProgramOwnClient::connectTab(const QString& nickname) {
    // A free tab is used; else the window opens a new one. The caller checks
    // what was found.
    return programsession::connectFreeTab(m_window, tabs(), m_server->port(), nickname);
}

void TstProgramOwnClient::runHotkey(ServerView* view, const QString& mode) {
    Action* action = heldAwayAction(view, mode);
    QVERIFY2(action != nullptr, qPrintable(mode));
    bool ran = false;
    m_window->queueHotkeyAction(action, true);
    // Queued behind it: when this runs, so has the hotkey.
    QTimer::singleShot(0, m_window, [&ran] { ran = true; });
    QVERIFY(QTest::qWaitFor([&] { return ran; }, 20000));
}

void TstProgramOwnClient::startAs(ServerView* view, bool away) {
    tabs()->setCurrentIndex(tabs()->indexOf(view));
    if (away)
        m_window->onSetAway();
    else
        m_window->onTakeAwayGlobally();
    QCOMPARE(view->getAwayStatus(), away ? 1 : 0);
    QCOMPARE(m_toggle->isChecked(), away);
}

void TstProgramOwnClient::initTestCase() {
    qRegisterMetaType<uint64>("uint64");
    qRegisterMetaType<anyID>("anyID");
    m_window = composedprogram::current()->window();
    QVERIFY(m_window != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_toggle = actionByText(m_window, QStringLiteral("&Toggle Away Status"));
    m_online = actionByText(m_window, QStringLiteral("&Online"));
    QVERIFY(m_toggle != nullptr && m_online != nullptr);

    vmx::loopback::ServerConfig config;
    config.puzzleLevel = 20;
    config.runTimeMs = 600000;
    vmx::loopback::ChannelSpec lobby{kLobby, 0, "Lobby"};
    lobby.isDefault = true;
    config.channels = {lobby};
    m_server = std::make_unique<vmx::loopback::LoopbackServer>(config);
    m_server->start();

    m_first = connectTab(QStringLiteral("First Tab"));
    QVERIFY(m_first);
    for (const QString& mode : kAwayModes) QVERIFY2(heldAwayAction(m_first, mode) != nullptr, qPrintable(mode));
}

void TstProgramOwnClient::cleanupTestCase() {
    const bool ended = m_window.isNull() || programsession::disconnectAllAndQuit(m_window, tabs());
    m_server->stop();
    QVERIFY(ended);
}

// Each away hotkey leaves the toggle and "Online" showing the state it set;
// so does an away set through the library, which the window learns of only
// from the server's update of the own client.
void TstProgramOwnClient::awayFollowsTheHotkeys_data() {
    QTest::addColumn<bool>("startAway");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("away");
    QTest::newRow("SetAway") << false << "SetAway" << true;
    QTest::newRow("SetOnline") << true << "SetOnline" << false;
    QTest::newRow("Toggle from online") << false << "Toggle" << true;
    QTest::newRow("Toggle from away") << true << "Toggle" << false;
    QTest::newRow("through the library") << false << "library" << true;
}

void TstProgramOwnClient::awayFollowsTheHotkeys() {
    QFETCH(bool, startAway);
    QFETCH(QString, how);
    QFETCH(bool, away);
    QVERIFY(m_first);
    startAs(m_first, startAway);
    if (how == QLatin1String("library")) {
        const uint64 handler = m_first->getServerConnectionHandlerID();
        QCOMPARE(vmxclient_setClientSelfVariableAsInt(handler, client_away, away ? 1 : 0), 0u);
        QCOMPARE(vmxclient_flushClientSelfUpdates(handler, nullptr), 0u);
        QTRY_COMPARE_WITH_TIMEOUT(m_toggle->isChecked(), away, 20000);
    } else {
        // The hotkey refreshes the window itself, before any answer of the
        // server.
        runHotkey(m_first, how);
        QCOMPARE(m_toggle->isChecked(), away);
    }
    QCOMPARE(m_first->getAwayStatus(), away ? 1 : 0);
    QCOMPARE(m_online->isVisible(), away);
}

// Two tabs, both online; the away hotkey on the current one, then a click
// on the toggle: the click ends this tab's away and leaves the other tab
// online (an unchecked toggle made that click set every tab away).
void TstProgramOwnClient::awayToggleWithTwoTabsTakesThisTabsAway() {
    QVERIFY(m_first);
    QPointer<ServerView> second = connectTab(QStringLiteral("Second Tab"));
    QVERIFY(second);
    QVERIFY(second != m_first);
    startAs(m_first, false);
    QCOMPARE(second->getAwayStatus(), 0);

    runHotkey(m_first, QStringLiteral("SetAway"));
    QCOMPARE(m_first->getAwayStatus(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(m_toggle->isChecked(), 20000);
    QVERIFY(m_online->isVisible());

    m_toggle->trigger();
    QCOMPARE(m_first->getAwayStatus(), 0);
    QCOMPARE(second->getAwayStatus(), 0);
    QVERIFY(!m_toggle->isChecked());

    second->onDisconnectRequest(false);
    QVERIFY(QTest::qWaitFor([&] { return second.isNull() || second->getConnectStatus() == STATUS_DISCONNECTED; },
                            30000));
}

// One update of the own client with a new unread count and a new
// description: the count's line comes first, as the update's steps go.
void TstProgramOwnClient::offlineMessagesComeBeforeTheDescription() {
    QVERIFY(m_first);
    const uint64 handler = m_first->getServerConnectionHandlerID();
    auto* chat = dynamic_cast<ChatWindowAdapter*>(MainWindowSeams::current().chatTabs.get());
    QVERIFY(chat != nullptr);
    QVERIFY(m_server->scriptUpdateClient(static_cast<uint16_t>(m_first->getClientID()),
                                         {{"client_unread_messages", "1"}, {"client_description", "Read the board"}}));
    const QString offline = QStringLiteral("You have ");
    const QString description = QStringLiteral("Your description has been changed to");
    QString text;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     ChatTab* tab = chat->widget()->getServerTab(handler);
                     text = tab != nullptr ? tab->toPlainText() : QString();
                     return text.contains(offline) && text.contains(description);
                 },
                 20000),
             qPrintable(text));
    QVERIFY2(text.lastIndexOf(offline) < text.lastIndexOf(description), qPrintable(text));
}


// The tray's tool tip names the own nickname on the current server, and the
// transfer poll's reports (once a second, here of no transfers) leave it so.
void TstProgramOwnClient::trayToolTipKeepsTheConnection() {
    QVERIFY(m_first);
    tabs()->setCurrentIndex(tabs()->indexOf(m_first));
    const QString expected = TrayIcon::trayTitle() + QStringLiteral("\n") +
                             QStringLiteral("First Tab on %1").arg(m_first->getServerNameCached());
    QVERIFY(!m_first->getServerNameCached().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_window->getTrayIcon()->toolTip(), expected, 20000);
    UIFileTransferManager* transfers = UIFileTransferManager::instance();
    QVERIFY(transfers != nullptr);
    QVERIFY(transfers->isPolling());
    QSignalSpy polls(transfers, &UIFileTransferManager::updateTransferCount);
    QVERIFY(polls.wait(20000));
    QVERIFY(polls.wait(20000));
    QCOMPARE(polls.last().at(0).value<ushort>(), ushort(0));
    QCOMPARE(polls.last().at(1).value<ushort>(), ushort(0));
    QCOMPARE(m_window->trayToolTip(), expected);
    QCOMPARE(m_window->getTrayIcon()->toolTip(), expected);
}

int main(int argc, char** argv) {
    return composedprogram::run<TstProgramOwnClient>(argc, argv, [](SettingsDatabase&) { storeAwayHotkeys(); });
}
#include "tst_programownclient.moc"
