// The chat end to end in the program's own window: the real main window with
// the chat installed and two server tabs of two identities (Alice and Bob)
// logged in through the real library to one loopback server. Messages are
// typed into the window's chat input and read in the other connection's
// tabs: private, channel and server messages both ways, pokes both ways
// through the views' poke request, the tab of the connection not shown set
// aside and unread (its colour and icon once it is shown), the partner's
// typing icon, the chat-closed notice from the tab's close button, the
// partner leaving, another client taking his id and his return rebinding the
// tab, and the logs of both formats below the configuration folder, reloaded
// into a fresh tab on the next day (a set clock).
//
// The slots are one conversation and run in their declared order.

#include <QDateTime>
#include <QDir>
#include <QPointer>
#include <QMenu>
#include <QTabBar>
#include <QTextBlock>
#include <QTimer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

#include "bridgeevtconverterseam.h"
#include "chatlineedit.h"
#include "chatprogram.h"
#include "chattab.h"
#include "chattabwidget.h"
#include "foundation/iconmanager.h"
#include "chatwidgetfixture.h"
#include "chatwindowsetup.h"
#include "chatwindowadapter.h"
#include "loopbackserver.h"
#include "chat/offlinemessages/offlinemessagesdialog.h"
#include "chat/offlinemessages/offlinemessagesdialogmanager.h"
#include "chat/offlinemessages/offlinemessagesprogram.h"
#include "seams/serverviewseams.h"
#include "seams/svmainwindowadapter.h"
#include "serverview.h"
#include "servertabs/serverviewmanager.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/vmxapplication.h"
#include "recordingseams.h"
#include "foundation/settings/settingsdatabase.h"
#include "tree/treeitem.h"
#include "tree/treemodel.h"
#include "tree/treeview.h"

namespace {

// The identity of each connection, by the name its connect info carries.
using chatwindowsetup::NamedIdentities;
using chatwindowsetup::newIdentity;

const QColor kUnreadColour(QStringLiteral("#0075C4"));
const QString kHtmlLogHeader = QStringLiteral(
    "<head><meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\"></head><br>");

// Waits until the tab shows the text.
bool shows(ChatTab* tab, const QString& text) {
    return QTest::qWaitFor([tab, text] { return tab->toPlainText().contains(text); }, 20000);
}

// A unique identifier as a log's file or folder name.
QString logName(const QString& uniqueID) {
    return QString::fromLatin1(uniqueID.toUtf8().toBase64()).replace(QLatin1Char('/'), QLatin1Char('_'));
}

}  // namespace

class TstChatWindowLive : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void privateMessagesBothWays();
    void channelAndServerMessagesBothWays();
    void pokesBothWays();
    void typingIconWhileThePartnerTypes();
    void closingThePrivateTabTellsThePartner();
    void partnerReconnectsAndThePrivateTabRejoins();
    void freshTabReloadsTheLogOfTheDayBefore();
    void logsOfBothFormatsBelowTheConfigFolder();
    void ownChannelSwitchMovesTheChannelTab();
    void showEmoticonsAndLineMarkersFollowInEveryTab();
    void serverTabShowsTheServerIcon();
    void eventLineLinksOpenTheirMenus();
    void offlineNoticeLinkOpensTheInbox();

private:

private:
    struct Side {
        ServerView* view = nullptr;
        uint64 handler = 0;
        QString uid;
        QString nickname;
        ConnectInfo info;
    };

    bool connectSide(Side& side, const QString& nickname, const QString& identityName);
    void show(const Side& side);
    void selectTab(ChatTab* tab);
    void focusInput();
    // Types the text into the window's chat input and presses Return.
    void send(const QString& text);
    // Commands of that name the server got, from every session in order;
    // waits until there are at least n.
    QList<vmx::loopback::ServerCommand> commandsNamed(const std::string& name) const;
    bool waitCommands(const std::string& name, int n) const;
    // The other one's client id as this side knows it; 0 while unknown.
    static anyID idOf(const Side& in, const Side& whom);
    ChatTabWidget* chat() const { return m_chat->widget(); }
    QString chatsFolder() const;
    // Clicks the newest link whose target begins with prefix where it is
    // drawn; false when the tab has none or the point is not on it.
    bool clickLink(ChatTab* tab, const QString& prefix);
    // Moves the side's own client and waits for the view to know it.
    bool moveTo(const Side& side, uint64 channelID);

    QTemporaryDir m_config;
    QDateTime m_clock = QDateTime(QDate(2026, 5, 14), QTime(12, 34, 56));
    std::unique_ptr<vmx::loopback::LoopbackServer> m_server;
    std::shared_ptr<PromptTable> m_prompts = std::make_shared<PromptTable>();
    QPointer<MainWindow> m_window;
    servertabs::ServerViewManager* m_tabs = nullptr;
    ChatWindowAdapter* m_chat = nullptr;
    ChatLineEdit* m_input = nullptr;
    Side m_alice;
    Side m_bob;
    // Joins while Bob is away.
    Side m_carol;
    // Bob's client id in Alice's view before he left.
    anyID m_bobBefore = 0;
    QTimer m_menuCloser;
    // The entries of every context menu shown, oldest first.
    QList<QStringList> m_menusSeen;
};

void TstChatWindowLive::initTestCase() {
    QVERIFY(m_config.isValid());
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
    SettingsDatabase* settings = SettingsDatabase::instance();
    QVERIFY(settings != nullptr);
    // Every kind of chat logs, private and channel tabs reload.
    for (const char* key : {"LogChannelChats", "LogClientChats", "LogServerChats", "ReloadChannelChats",
                            "ReloadClientChats"})
        QVERIFY(settings->setValue(QStringLiteral("Chat"), QString::fromLatin1(key), true));
    ChatTab::setClockForTesting([this] { return m_clock; });
    // The context menus the views run are read and closed.
    m_menuCloser.setInterval(50);
    connect(&m_menuCloser, &QTimer::timeout, this, [this] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        QStringList texts;
        for (const QAction* action : menu->actions())
            if (!action->isSeparator()) texts << action->text();
        m_menusSeen << texts;
        menu->close();
    });
    m_menuCloser.start();
    qRegisterMetaType<uint64>("uint64");
    qRegisterMetaType<anyID>("anyID");

    // The seams as the program's start installs them.
    const chatwindowsetup::ChatWindow started = chatwindowsetup::start();
    m_chat = started.chat;
    QVERIFY(m_chat != nullptr);
    m_window = started.window;
    QVERIFY(m_window != nullptr);
    m_input = m_chat->input();
    QVERIFY(m_input != nullptr);
    m_tabs = qobject_cast<servertabs::ServerViewManager*>(m_window->serverViewManager());
    QVERIFY(m_tabs != nullptr);
    QVERIFY(chat() != nullptr);
    QVERIFY(chat()->settings()->m_logClientChats && chat()->settings()->m_reloadClientChats);
    // The window started the library: identities can be made now.
    auto identities = std::make_shared<NamedIdentities>();
    identities->byName = {{QStringLiteral("A"), newIdentity()}, {QStringLiteral("B"), newIdentity()},
                          {QStringLiteral("C"), newIdentity()}};
    QVERIFY(!identities->byName.value(QStringLiteral("A")).isEmpty());
    ServerViewSeams::current().identities = identities;
    ServerViewSeams::current().prompts = m_prompts;

    vmx::loopback::ServerConfig config;
    config.puzzleLevel = 20;
    config.runTimeMs = 900000;
    // Bob comes back from the address he left.
    config.newSessionOnNewHandshake = true;
    vmx::loopback::ChannelSpec lobby{1, 0, "Lobby"};
    lobby.isDefault = true;
    config.channels = {lobby, vmx::loopback::ChannelSpec{2, 0, "Other"}};
    m_server = std::make_unique<vmx::loopback::LoopbackServer>(config);
    m_server->start();

    m_window->show();
    QVERIFY(connectSide(m_alice, QStringLiteral("Alice"), QStringLiteral("A")));
    QVERIFY(connectSide(m_bob, QStringLiteral("Bob"), QStringLiteral("B")));
    QVERIFY(m_alice.uid != m_bob.uid);
    QCOMPARE(m_tabs->getCurrentServerView(), m_bob.view);
    QVERIFY(QTest::qWaitFor([this] { return idOf(m_alice, m_bob) != 0 && idOf(m_bob, m_alice) != 0; }, 20000));
}

bool TstChatWindowLive::connectSide(Side& side, const QString& nickname, const QString& identityName) {
    side.info.address = QStringLiteral("127.0.0.1");
    side.info.port = m_server->port();
    side.info.nickname = nickname;
    side.info.identity = identityName;
    // A sound pack prints its notices (pokes among them) to the server tab.
    side.info.soundPack = QStringLiteral("speech");
    if (!chatwindowsetup::connectTab(m_tabs, side.info, side.view, side.handler)) return false;
    side.uid = side.view->getOwnUniqueIdentifier();
    side.nickname = nickname;
    const uint64 handler = side.handler;
    return !side.uid.isEmpty() &&
           QTest::qWaitFor([this, handler] { return chat()->getChannelTab(handler) != nullptr; }, 20000) &&
           chat()->getServerTab(handler) != nullptr;
}

void TstChatWindowLive::cleanupTestCase() {
    for (Side* side : {&m_alice, &m_bob, &m_carol})
        if (!chatwindowsetup::disconnectTab(side->view)) qWarning("a server tab did not disconnect");
    // The window goes with the focus in its chat input, whose focus-out
    // asks the window for its server tab.
    if (m_window && m_input) {
        m_window->activateWindow();
        m_input->setFocus(Qt::OtherFocusReason);
        (void)QTest::qWaitFor([this] { return m_input->hasFocus(); }, 10000);
    }
    delete m_window.data();
    if (m_server) m_server->stop();
    ChatTab::setClockForTesting({});
}

void TstChatWindowLive::init() {
    QVERIFY(m_input != nullptr);
    m_prompts->clear();
}

void TstChatWindowLive::cleanup() {
    // No question the window did not expect to be asked.
    QCOMPARE(m_prompts->unexpected(), QStringList());
}

anyID TstChatWindowLive::idOf(const Side& in, const Side& whom) {
    TreeModel* model = in.view ? in.view->treeModel() : nullptr;
    const TreeItem* item = model ? model->getClientItemByUniqueID(whom.uid) : nullptr;
    return item ? static_cast<anyID>(item->getID()) : 0;
}

void TstChatWindowLive::show(const Side& side) {
    m_tabs->setCurrentIndex(m_tabs->indexOf(side.view));
    QCOMPARE(m_tabs->getCurrentServerView(), side.view);
    // Only the shown connection's tabs are pages.
    for (int i = 0; i < chat()->count(); ++i) {
        ChatTab* tab = chat()->chatTabAt(i);
        QVERIFY(tab != nullptr);
        QCOMPARE(tab->getSpecifier().scHandlerID, side.handler);
    }
}

void TstChatWindowLive::selectTab(ChatTab* tab) {
    QVERIFY(tab != nullptr);
    QVERIFY(chat()->indexOf(tab) >= 0);
    chat()->setCurrentIndex(chat()->indexOf(tab));
    QCOMPARE(chat()->currentChatTab(), tab);
}

void TstChatWindowLive::focusInput() {
    m_window->activateWindow();
    m_input->setFocus(Qt::OtherFocusReason);
    QVERIFY(QTest::qWaitFor([this] { return m_input->hasFocus(); }, 10000));
}

void TstChatWindowLive::send(const QString& text) {
    focusInput();
    m_input->clear();
    QTest::keyClicks(m_input, text);
    QCOMPARE(m_input->toPlainText(), text);
    QTest::keyClick(m_input, Qt::Key_Return);
    QCOMPARE(m_input->toPlainText(), QString());
}

QList<vmx::loopback::ServerCommand> TstChatWindowLive::commandsNamed(const std::string& name) const {
    QList<vmx::loopback::ServerCommand> out;
    for (size_t session = 0; session < m_server->sessionCount(); ++session)
        for (const auto& command : m_server->commands(session))
            if (command.name == name) out.append(command);
    return out;
}

bool TstChatWindowLive::waitCommands(const std::string& name, int n) const {
    return QTest::qWaitFor([&] { return commandsNamed(name).size() >= n; }, 20000);
}

QString TstChatWindowLive::chatsFolder() const {
    char* uid = nullptr;
    if (vmxclient_getServerVariableAsString(m_alice.handler, 0, &uid) != 0 || uid == nullptr) return {};
    const QString server = QString::fromUtf8(uid);
    vmxclient_freeMemory(uid);
    return m_config.path() + QStringLiteral("/chats/") + logName(server);
}

void TstChatWindowLive::privateMessagesBothWays() {
    // Bob opens a chat with Alice from his view, the focus still in his
    // tree, and writes: the opened chat takes what he types next.
    const anyID aliceInB = idOf(m_bob, m_alice);
    m_window->activateWindow();
    m_bob.view->treeView()->setFocus(Qt::OtherFocusReason);
    QVERIFY(QTest::qWaitFor([this] { return m_bob.view->treeView()->hasFocus(); }, 10000));
    m_bob.view->onOpenChatRequest(aliceInB, m_alice.nickname, m_alice.uid);
    ChatTab* bobTab = chat()->getPrivateTab(m_bob.handler, aliceInB, m_alice.uid);
    QVERIFY(bobTab != nullptr);
    QCOMPARE(chat()->currentChatTab(), bobTab);
    QTRY_VERIFY_WITH_TIMEOUT(m_input->hasFocus(), 10000);
    send(QStringLiteral("hello alice"));
    QVERIFY(QTest::qWaitFor([this] { return !chat()->getPrivateTabsByUid(m_alice.handler, m_bob.uid).isEmpty(); },
                            20000));
    ChatTab* aliceTab = chat()->getPrivateTabsByUid(m_alice.handler, m_bob.uid).first();
    QVERIFY(shows(aliceTab, QStringLiteral("hello alice")));
    QVERIFY(shows(bobTab, QStringLiteral("hello alice")));
    // Alice's connection is not shown: her new tab waits set aside, unread.
    QCOMPARE(chat()->indexOf(aliceTab), -1);
    QVERIFY(aliceTab->flags() & ChatTab::ChatTabFlag_Unread);
    QCOMPARE(aliceTab->getSpecifier().targetID, uint64(idOf(m_alice, m_bob)));
    QCOMPARE(chat()->currentChatTab(), bobTab);

    // Shown, it is a page in the unread colour with the new-chat icon; the
    // server tab comes first and is current.
    show(m_alice);
    const int at = chat()->indexOf(aliceTab);
    QVERIFY(at >= 0);
    QCOMPARE(chat()->currentChatTab(), chat()->getServerTab(m_alice.handler));
    QVERIFY(aliceTab->flags() & ChatTab::ChatTabFlag_Unread);
    QCOMPARE(chat()->tabBar()->tabTextColor(at), kUnreadColour);
    QVERIFY(chattest::sameIcon(chat()->tabIcon(at), QStringLiteral("16x16_new_chat.png")));
    QVERIFY(chat()->indexOf(bobTab) == -1);
    // Read: black, the plain private-chat icon.
    selectTab(aliceTab);
    QVERIFY(!(aliceTab->flags() & ChatTab::ChatTabFlag_Unread));
    QCOMPARE(chat()->tabBar()->tabTextColor(at), QColor(Qt::black));
    QVERIFY(chattest::sameIcon(chat()->tabIcon(at), QStringLiteral("16x16_player_chat.png")));

    // Alice answers from the same input; Bob's tab is now the one set aside.
    send(QStringLiteral("hello bob"));
    QVERIFY(shows(bobTab, QStringLiteral("hello bob")));
    QVERIFY(shows(aliceTab, QStringLiteral("hello bob")));
    QCOMPARE(chat()->indexOf(bobTab), -1);
    QVERIFY(bobTab->flags() & ChatTab::ChatTabFlag_Unread);
    // Each message went to the server once, to the partner's client id
    // (Alice's connection is the server's first session, Bob's the second).
    QCOMPARE(commandsNamed("sendtextmessage").size(), 2);
    const auto fromAlice = m_server->awaitCommand("sendtextmessage", 0, 1, 20000);
    const auto fromBob = m_server->awaitCommand("sendtextmessage", 1, 1, 20000);
    QVERIFY(fromAlice && fromBob);
    QCOMPARE(fromBob->get("target"), std::optional<std::string>(std::to_string(aliceInB)));
    QCOMPARE(fromAlice->get("target"), std::optional<std::string>(std::to_string(idOf(m_alice, m_bob))));
    QCOMPARE(fromBob->get("targetmode"), std::optional<std::string>("1"));
    QCOMPARE(fromAlice->get("targetmode"), std::optional<std::string>("1"));
    // Typing into the private tab told the partner, each way.
    const auto typedByBob = m_server->awaitCommand("clientchatcomposing", 1, 1, 20000);
    const auto typedByAlice = m_server->awaitCommand("clientchatcomposing", 0, 1, 20000);
    QVERIFY(typedByAlice && typedByBob);
    QCOMPARE(typedByBob->get("clid"), std::optional<std::string>(std::to_string(aliceInB)));
    QCOMPARE(typedByAlice->get("clid"), std::optional<std::string>(std::to_string(idOf(m_alice, m_bob))));
}

void TstChatWindowLive::channelAndServerMessagesBothWays() {
    show(m_alice);
    selectTab(chat()->getChannelTab(m_alice.handler));
    send(QStringLiteral("hi channel"));
    selectTab(chat()->getServerTab(m_alice.handler));
    send(QStringLiteral("hi server"));
    ChatTab* bobChannel = chat()->getChannelTab(m_bob.handler);
    ChatTab* bobServer = chat()->getServerTab(m_bob.handler);
    QVERIFY(shows(bobChannel, QStringLiteral("hi channel")));
    QVERIFY(shows(bobServer, QStringLiteral("hi server")));
    QVERIFY(!bobChannel->toPlainText().contains(QStringLiteral("hi server")));
    QVERIFY(bobChannel->flags() & ChatTab::ChatTabFlag_Unread);
    QVERIFY(bobServer->flags() & ChatTab::ChatTabFlag_Unread);

    show(m_bob);
    // Bob's private tab was current when his connection went out of view
    // and is again; his channel tab came back in the unread colour and icon.
    QCOMPARE(chat()->currentChatTab(), chat()->getPrivateTab(m_bob.handler, idOf(m_bob, m_alice), m_alice.uid));
    const int channelAt = chat()->indexOf(bobChannel);
    QVERIFY(channelAt >= 0);
    QCOMPARE(chat()->tabBar()->tabTextColor(channelAt), kUnreadColour);
    QVERIFY(chattest::sameIcon(chat()->tabIcon(channelAt), QStringLiteral("16x16_new_chat.png")));
    selectTab(bobChannel);
    QVERIFY(chattest::sameIcon(chat()->tabIcon(channelAt), QStringLiteral("16x16_channel_chat.png")));
    send(QStringLiteral("channel back"));
    selectTab(bobServer);
    send(QStringLiteral("server back"));
    ChatTab* aliceChannel = chat()->getChannelTab(m_alice.handler);
    ChatTab* aliceServer = chat()->getServerTab(m_alice.handler);
    QVERIFY(shows(aliceChannel, QStringLiteral("channel back")));
    QVERIFY(shows(aliceServer, QStringLiteral("server back")));
    QCOMPARE(chat()->indexOf(aliceChannel), -1);
    QVERIFY(aliceChannel->flags() & ChatTab::ChatTabFlag_Unread);
}

void TstChatWindowLive::pokesBothWays() {
    // Bob pokes Alice from his view; the reason is asked through the prompt.
    show(m_bob);
    m_prompts->answer(QStringLiteral("pokeReason"), 0, QStringLiteral("wake up alice"));
    ChatTab* aliceServer = chat()->getServerTab(m_alice.handler);
    aliceServer->clearUnreadFlag();
    m_bob.view->onClientPokeRequest(idOf(m_bob, m_alice));
    QCOMPARE(m_prompts->askedKeys(), QStringList{QStringLiteral("pokeReason")});
    QVERIFY(shows(aliceServer, QStringLiteral("pokes you: wake up alice")));
    QCOMPARE(chat()->indexOf(aliceServer), -1);
    QVERIFY(aliceServer->flags() & ChatTab::ChatTabFlag_Unread);
    ChatTab* bobServer = chat()->getServerTab(m_bob.handler);
    QVERIFY(shows(bobServer, QStringLiteral("You poked Alice with message: wake up alice")));

    // And back.
    show(m_alice);
    m_prompts->answer(QStringLiteral("pokeReason"), 0, QStringLiteral("wake up bob"));
    m_alice.view->onClientPokeRequest(idOf(m_alice, m_bob));
    QVERIFY(shows(bobServer, QStringLiteral("pokes you: wake up bob")));
    QCOMPARE(chat()->indexOf(bobServer), -1);
    QVERIFY(bobServer->flags() & ChatTab::ChatTabFlag_Unread);
}

void TstChatWindowLive::typingIconWhileThePartnerTypes() {
    // Typing in the window reached the server each way (see the private
    // messages). The icon shows only on a tab that is a page, and in one
    // window Bob's private tab is a page only while Alice's connection is
    // not shown: her client sends the notice as her chat sends it.
    show(m_bob);
    ChatTab* bobTab = chat()->getPrivateTab(m_bob.handler, idOf(m_bob, m_alice), m_alice.uid);
    selectTab(bobTab);
    const int at = chat()->indexOf(bobTab);
    QCOMPARE(vmxclient_clientChatComposing(m_alice.handler, idOf(m_alice, m_bob), nullptr), 0u);
    QVERIFY(QTest::qWaitFor([this, bobTab] { return chat()->hasComposingIcon(bobTab); }, 20000));
    QVERIFY(chattest::sameIcon(chat()->tabIcon(at), QStringLiteral("16x16_edit.png")));
    QVERIFY(chat()->isComposingTimerActive());
    // Five ticks later it is the private-chat icon again and the timer stops.
    for (int tick = 0; tick < 5; ++tick) chat()->composingTick();
    QVERIFY(!chat()->hasComposingIcon(bobTab));
    QVERIFY(chattest::sameIcon(chat()->tabIcon(at), QStringLiteral("16x16_player_chat.png")));
    QVERIFY(!chat()->isComposingTimerActive());
    // A message from the partner ends the icon at once.
    QCOMPARE(vmxclient_clientChatComposing(m_alice.handler, idOf(m_alice, m_bob), nullptr), 0u);
    QVERIFY(QTest::qWaitFor([this, bobTab] { return chat()->hasComposingIcon(bobTab); }, 20000));
    const ChatTab* aliceTab = chat()->getPrivateTabsByUid(m_alice.handler, m_bob.uid).value(0);
    QVERIFY(aliceTab != nullptr);
    m_alice.view->sendPrivateTextMessage(aliceTab->getSpecifier(), QStringLiteral("done typing"));
    QVERIFY(shows(bobTab, QStringLiteral("done typing")));
    QVERIFY(!chat()->hasComposingIcon(bobTab));
    QVERIFY(chattest::sameIcon(chat()->tabIcon(at), QStringLiteral("16x16_player_chat.png")));
}

void TstChatWindowLive::closingThePrivateTabTellsThePartner() {
    show(m_bob);
    const anyID aliceInB = idOf(m_bob, m_alice);
    ChatTab* bobTab = chat()->getPrivateTab(m_bob.handler, aliceInB, m_alice.uid);
    QVERIFY(bobTab != nullptr);
    const int at = chat()->indexOf(bobTab);
    QVERIFY(at >= 0);
    // The tab's own close button, as the user clicks it.
    auto* button = qobject_cast<QAbstractButton*>(chat()->tabBar()->tabButton(at, QTabBar::RightSide));
    QVERIFY(button != nullptr);
    QCOMPARE(button->objectName(), QStringLiteral("ChatTabCloseButton"));
    button->click();
    QVERIFY(waitCommands("clientchatclosed", 1));
    const vmx::loopback::ServerCommand closed = commandsNamed("clientchatclosed").first();
    QCOMPARE(closed.get("cluid"), std::optional<std::string>(m_alice.uid.toStdString()));
    QCOMPARE(closed.get("clid"), std::optional<std::string>(std::to_string(aliceInB)));
    QVERIFY(chat()->getPrivateTabsByUid(m_bob.handler, m_alice.uid).isEmpty());
    ChatTab* aliceTab = chat()->getPrivateTabsByUid(m_alice.handler, m_bob.uid).value(0);
    QVERIFY(aliceTab != nullptr);
    QVERIFY(shows(aliceTab, QStringLiteral("Chat partner has closed the conversation")));
    QCOMPARE(chat()->indexOf(aliceTab), -1);
}

void TstChatWindowLive::partnerReconnectsAndThePrivateTabRejoins() {
    // A day later Bob leaves; Alice's tab says so and greys.
    m_clock = QDateTime(QDate(2026, 5, 15), QTime(9, 0, 0));
    show(m_alice);
    ChatTab* aliceTab = chat()->getPrivateTabsByUid(m_alice.handler, m_bob.uid).value(0);
    QVERIFY(aliceTab != nullptr);
    m_bobBefore = idOf(m_alice, m_bob);
    QCOMPARE(aliceTab->getSpecifier().targetID, uint64(m_bobBefore));
    selectTab(aliceTab);
    m_bob.view->onDisconnectRequest(false);
    QVERIFY(QTest::qWaitFor([this] { return m_bob.view->getConnectStatus() == STATUS_DISCONNECTED; }, 20000));
    QVERIFY(shows(aliceTab, QStringLiteral("Your chat partner has disconnected.")));
    QVERIFY(aliceTab->flags() & ChatTab::ChatTabFlag_Inactive);
    QCOMPARE(chat()->tabBar()->tabTextColor(chat()->indexOf(aliceTab)), QColor(Qt::lightGray));

    // Meanwhile Carol joins in a third server tab and gets the client id Bob
    // had; the greyed tab stays bound to him.
    QVERIFY(connectSide(m_carol, QStringLiteral("Carol"), QStringLiteral("C")));
    QVERIFY(QTest::qWaitFor([this] { return idOf(m_alice, m_carol) != 0; }, 20000));
    QCOMPARE(idOf(m_alice, m_carol), m_bobBefore);
    QVERIFY(aliceTab->flags() & ChatTab::ChatTabFlag_Inactive);
    QCOMPARE(aliceTab->getSpecifier().targetID, uint64(m_bobBefore));
    QCOMPARE(aliceTab->getSpecifier().name, m_bob.uid);
    show(m_alice);
    QCOMPARE(chat()->currentChatTab(), aliceTab);

    // He comes back with the same identity in the same server tab: the tab
    // is bound to his new client id and works again.
    m_tabs->connectInView(m_bob.info, m_bob.view);
    QVERIFY(QTest::qWaitFor([this] { return m_bob.view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED; }, 60000));
    QCOMPARE(m_bob.view->getOwnUniqueIdentifier(), m_bob.uid);
    QVERIFY(QTest::qWaitFor([this] { return idOf(m_alice, m_bob) != 0 && idOf(m_bob, m_alice) != 0; }, 20000));
    const anyID bobNow = idOf(m_alice, m_bob);
    QVERIFY(bobNow != m_bobBefore);
    QVERIFY2(shows(aliceTab, QStringLiteral("\"Bob\" rejoined chat.")), qPrintable(aliceTab->toPlainText()));
    QVERIFY(!(aliceTab->flags() & ChatTab::ChatTabFlag_Inactive));
    QCOMPARE(aliceTab->getSpecifier().targetID, uint64(bobNow));
    QCOMPARE(chat()->getPrivateTab(m_alice.handler, bobNow, m_bob.uid), aliceTab);
    QCOMPARE(chat()->getPrivateTabsByUid(m_alice.handler, m_bob.uid).size(), 1);
    QVERIFY(chat()->tabText(chat()->indexOf(aliceTab)).contains(QStringLiteral("Bob")));
    // The current tab is read: back to black.
    QCOMPARE(chat()->tabBar()->tabTextColor(chat()->indexOf(aliceTab)), QColor(Qt::black));

    send(QStringLiteral("welcome back"));
    // Bob closed his tab before: the message makes him a new one.
    QVERIFY(QTest::qWaitFor([this] { return !chat()->getPrivateTabsByUid(m_bob.handler, m_alice.uid).isEmpty(); },
                            20000));
    ChatTab* bobTab = chat()->getPrivateTabsByUid(m_bob.handler, m_alice.uid).first();
    QVERIFY(shows(bobTab, QStringLiteral("welcome back")));
    QCOMPARE(bobTab->getSpecifier().targetID, uint64(idOf(m_bob, m_alice)));

    show(m_bob);
    selectTab(bobTab);
    send(QStringLiteral("glad to be back"));
    QVERIFY(shows(aliceTab, QStringLiteral("glad to be back")));
    // Bob's own line comes back from the server, maybe after Alice has hers.
    QVERIFY2(shows(bobTab, QStringLiteral("glad to be back")), qPrintable(bobTab->toPlainText()));
    QCOMPARE(chat()->getPrivateTabsByUid(m_bob.handler, m_alice.uid).size(), 1);
    QVERIFY(aliceTab->flags() & ChatTab::ChatTabFlag_Unread);
}

void TstChatWindowLive::freshTabReloadsTheLogOfTheDayBefore() {
    // Bob's new tab began with the end of his log with Alice: yesterday's
    // lines under a bold "Yesterday", the end line, then today's.
    ChatTab* bobTab = chat()->getPrivateTabsByUid(m_bob.handler, m_alice.uid).value(0);
    QVERIFY(bobTab != nullptr);
    const QString text = bobTab->toPlainText();
    qsizetype from = 0;
    for (const QString& piece : {QStringLiteral("*** Yesterday"), QStringLiteral("hello alice"),
                                 QStringLiteral("hello bob"), QStringLiteral("done typing"),
                                 QStringLiteral("*** End of chat history"), QStringLiteral("welcome back"),
                                 QStringLiteral("glad to be back")}) {
        const qsizetype found = text.indexOf(piece, from);
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("\"%1\" after %2 in:\n%3").arg(piece).arg(from).arg(text)));
        from = found + piece.size();
    }
    QVERIFY(!text.contains(QStringLiteral("*** Today")));
    const QTextCursor yesterday = bobTab->document()->find(QStringLiteral("*** Yesterday"));
    QVERIFY(!yesterday.isNull());
    QCOMPARE(yesterday.charFormat().fontWeight(), int(QFont::Bold));

    // Bob's channel tab was cleared on the reconnect and reloaded the
    // server's channel log, which Alice's tab writes (it had it open first).
    ChatTab* bobChannel = chat()->getChannelTab(m_bob.handler);
    const QString channel = bobChannel->toPlainText();
    QCOMPARE(channel.count(QStringLiteral("*** End of chat history")), 1);
    QCOMPARE(channel.count(QStringLiteral("channel back")), 1);
    const qsizetype end = channel.indexOf(QStringLiteral("*** End of chat history"));
    QVERIFY2(channel.indexOf(QStringLiteral("channel back")) < end, qPrintable(channel));
}

void TstChatWindowLive::logsOfBothFormatsBelowTheConfigFolder() {
    const QString folder = chatsFolder();
    QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
    // One text log per partner, the same conversation from both sides.
    const QStringList conversation = {
        QStringLiteral("*** Chat begins 2026-05-14 12:34:56"),
        QStringLiteral("<12:34:56> Bob: hello alice"),
        QStringLiteral("<12:34:56> Alice: hello bob"),
        QStringLiteral("<12:34:56> Alice: done typing"),
        QStringLiteral("*** Chat begins 2026-05-15 09:00:00"),
        QStringLiteral("<09:00:00> Alice: welcome back"),
        QStringLiteral("<09:00:00> Bob: glad to be back"),
    };
    const QString aliceLog = folder + QStringLiteral("/clients/") + logName(m_bob.uid);
    const QString bobLog = folder + QStringLiteral("/clients/") + logName(m_alice.uid);
    QCOMPARE(chattest::fileLines(aliceLog + QStringLiteral(".txt")), conversation);
    QCOMPARE(chattest::fileLines(bobLog + QStringLiteral(".txt")), conversation);

    // The HTML logs hold every rendered line after their header, with a
    // begin paragraph for each day.
    for (const QString& html : {aliceLog + QStringLiteral(".html"), bobLog + QStringLiteral(".html")}) {
        const QStringList lines = chattest::fileLines(html);
        QVERIFY2(lines.size() > conversation.size(), qPrintable(html));
        QCOMPARE(lines.first(), kHtmlLogHeader);
        int begins = 0;
        for (const QString& line : lines) begins += line.contains(QStringLiteral("TextMessage_BeginHistory"));
        QCOMPARE(begins, 2);
        QVERIFY(lines.filter(QStringLiteral("hello alice")).size() == 1);
        QVERIFY(lines.filter(QStringLiteral("glad to be back")).size() == 1);
    }
    const QStringList aliceHtml = chattest::fileLines(aliceLog + QStringLiteral(".html"));
    QCOMPARE(aliceHtml.filter(QStringLiteral("Your chat partner has disconnected.")).size(), 1);
    QCOMPARE(aliceHtml.filter(QStringLiteral("rejoined chat.")).size(), 1);

    // The channel and server logs are the server's, one each.
    const QStringList channel = chattest::fileLines(folder + QStringLiteral("/channel.txt"));
    QVERIFY(!channel.isEmpty());
    QCOMPARE(channel.first(), QStringLiteral("*** Chat begins 2026-05-14 12:34:56"));
    QVERIFY(channel.contains(QStringLiteral("<12:34:56> Alice: hi channel")));
    QVERIFY(channel.contains(QStringLiteral("<12:34:56> Bob: channel back")));
    const QStringList server = chattest::fileLines(folder + QStringLiteral("/server.txt"));
    QVERIFY(!server.isEmpty());
    QCOMPARE(server.first(), QStringLiteral("*** Log begins 2026-05-14 12:34:56"));
    QVERIFY(server.contains(QStringLiteral("<12:34:56> Alice: hi server")));
    QVERIFY(server.contains(QStringLiteral("<12:34:56> Bob: server back")));
    QCOMPARE(chattest::fileLines(folder + QStringLiteral("/channel.html")).value(0), kHtmlLogHeader);
    QCOMPARE(chattest::fileLines(folder + QStringLiteral("/server.html")).value(0), kHtmlLogHeader);
}


bool TstChatWindowLive::clickLink(ChatTab* tab, const QString& prefix) {
    QTextDocument* doc = tab->document();
    for (QTextBlock block = doc->lastBlock(); block.isValid(); block = block.previous()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString href = fragment.charFormat().anchorHref();
            if (!fragment.charFormat().isAnchor() || !href.startsWith(prefix) || fragment.length() < 2) continue;
            // Between the edges of the character in the middle of the link.
            QTextCursor cursor(doc);
            cursor.setPosition(fragment.position() + fragment.length() / 2 - 1);
            tab->setTextCursor(cursor);
            tab->ensureCursorVisible();
            const QRect left = tab->cursorRect(cursor);
            cursor.setPosition(cursor.position() + 1);
            const QRect right = tab->cursorRect(cursor);
            const QPoint at((left.center().x() + right.center().x()) / 2, left.center().y());
            if (tab->anchorAt(at) != href) return false;
            QTest::mouseClick(tab->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            return true;
        }
    }
    return false;
}

bool TstChatWindowLive::moveTo(const Side& side, uint64 channelID) {
    if (vmxclient_requestClientMove(side.handler, side.view->getClientID(), channelID, "", nullptr) != 0) return false;
    return QTest::qWaitFor([&] { return side.view->getCurrentChannelID() == channelID; }, 20000);
}

void TstChatWindowLive::ownChannelSwitchMovesTheChannelTab() {
    show(m_alice);
    ChatTab* aliceChannel = chat()->getChannelTab(m_alice.handler);
    ChatTab* bobChannel = chat()->getChannelTab(m_bob.handler);
    QVERIFY(aliceChannel && bobChannel);
    QCOMPARE(aliceChannel->getSpecifier().targetID, uint64(1));
    selectTab(aliceChannel);
    QVERIFY(moveTo(m_alice, 2));
    // The same tab, renamed, re-keyed to the new channel, with the line.
    QVERIFY(shows(aliceChannel, QStringLiteral("*** You are now talking in channel: \"Other\"")));
    QCOMPARE(aliceChannel->getSpecifier().targetID, uint64(2));
    QCOMPARE(chat()->getChannelTab(m_alice.handler), aliceChannel);
    QCOMPARE(chat()->tabText(chat()->indexOf(aliceChannel)), QStringLiteral("Other"));
    QVERIFY(m_chat->findTab(m_alice.handler, TextMessageTarget_CHANNEL, 2));
    QVERIFY(!m_chat->findTab(m_alice.handler, TextMessageTarget_CHANNEL, 1));
    // Bob's tab follows him too while his connection is not shown.
    QVERIFY(moveTo(m_bob, 2));
    QVERIFY(shows(bobChannel, QStringLiteral("*** You are now talking in channel: \"Other\"")));
    QCOMPARE(bobChannel->getSpecifier().targetID, uint64(2));
    QCOMPARE(chat()->indexOf(bobChannel), -1);

    // What Alice types next goes to the new channel: Bob reads it there.
    QCOMPARE(chat()->currentChatTab(), aliceChannel);
    // Alice's connection is the server's first session.
    size_t sentBefore = 0;
    for (const auto& command : m_server->commands(0)) sentBefore += command.name == "sendtextmessage";
    send(QStringLiteral("hello other"));
    const auto sent = m_server->awaitCommand("sendtextmessage", 0, sentBefore + 1, 20000);
    QVERIFY(sent);
    QCOMPARE(sent->get("targetmode"), std::optional<std::string>("2"));
    QCOMPARE(sent->get("msg"), std::optional<std::string>("hello other"));
    QVERIFY(shows(bobChannel, QStringLiteral("hello other")));
    show(m_bob);
    QCOMPARE(chat()->tabText(chat()->indexOf(bobChannel)), QStringLiteral("Other"));
}

void TstChatWindowLive::showEmoticonsAndLineMarkersFollowInEveryTab() {
    show(m_alice);
    ChatTab* origin = chat()->getChannelTab(m_alice.handler);
    const QList<ChatTab*> others{chat()->getServerTab(m_alice.handler), chat()->getServerTab(m_bob.handler),
                                 chat()->getChannelTab(m_bob.handler)};
    for (const char* entry : {"Show Emoticons", "Show Line Markers"}) {
        const bool emoticons = QByteArray(entry) == "Show Emoticons";
        auto state = [emoticons](const ChatTab* tab) { return emoticons ? tab->showEmoticons() : tab->showLineMarkers(); };
        QMenu menu;
        origin->addChatActions(&menu);
        QAction* action = nullptr;
        for (QAction* a : menu.actions())
            if (a->text() == QLatin1String(entry)) action = a;
        QVERIFY2(action != nullptr, entry);
        QVERIFY(state(origin));
        for (const bool on : {false, true}) {
            action->trigger();
            QCOMPARE(state(origin), on);
            for (const ChatTab* tab : others) {
                QVERIFY(tab != nullptr);
                QCOMPARE(state(tab), on);
            }
        }
    }
}

void TstChatWindowLive::serverTabShowsTheServerIcon() {
    const QString folder = IconManager::iconPackPath;
    const QString aliceIcon = folder + QStringLiteral("/16x16_channel_chat.png");
    const QString bobIcon = folder + QStringLiteral("/16x16_edit.png");
    QVERIFY2(QFile::exists(aliceIcon) && QFile::exists(bobIcon), qPrintable(folder));
    auto samePicture = [](const QIcon& icon, const QString& file) {
        return !icon.isNull() && icon.pixmap(16, 16).toImage() == QIcon(file).pixmap(16, 16).toImage();
    };
    show(m_alice);
    ChatTab* aliceServer = chat()->getServerTab(m_alice.handler);
    ChatTab* bobServer = chat()->getServerTab(m_bob.handler);
    m_alice.view->setServerIconPath(aliceIcon);
    QVERIFY(samePicture(chat()->tabIcon(chat()->indexOf(aliceServer)), aliceIcon));
    // Set aside, the tab keeps it and shows it when it is a page again.
    m_bob.view->setServerIconPath(bobIcon);
    QCOMPARE(chat()->indexOf(bobServer), -1);
    QVERIFY(samePicture(bobServer->tabIcon(), bobIcon));
    show(m_bob);
    QVERIFY(samePicture(chat()->tabIcon(chat()->indexOf(bobServer)), bobIcon));
    // No icon: the program's own.
    m_bob.view->setServerIconPath(QString());
    QCOMPARE(chat()->tabIcon(chat()->indexOf(bobServer)).cacheKey(), IconManager::getInstanceData().cacheKey());
}

void TstChatWindowLive::eventLineLinksOpenTheirMenus() {
    // The channel link of the switch line: that channel's menu (the own one:
    // no switching into it).
    show(m_alice);
    ChatTab* channel = chat()->getChannelTab(m_alice.handler);
    selectTab(channel);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_menusSeen.clear();
    QVERIFY(clickLink(channel, QStringLiteral("channelid://2")));
    QVERIFY(QTest::qWaitFor([this] { return !m_menusSeen.isEmpty(); }, 20000));
    QVERIFY2(m_menusSeen.first().contains(QStringLiteral("&Edit Channel")), qPrintable(m_menusSeen.first().join(u'|')));

    // A client link of a join or move line: that client's menu.
    m_menusSeen.clear();
    ChatTab* withClient = nullptr;
    for (ChatTab* tab : {chat()->getServerTab(m_alice.handler), channel}) {
        selectTab(tab);
        if (clickLink(tab, QStringLiteral("client://"))) {
            withClient = tab;
            break;
        }
    }
    QVERIFY(withClient != nullptr);
    QVERIFY(QTest::qWaitFor([this] { return !m_menusSeen.isEmpty(); }, 20000));
    QVERIFY2(m_menusSeen.first().contains(QStringLiteral("&Poke Client")), qPrintable(m_menusSeen.first().join(u'|')));
}

void TstChatWindowLive::offlineNoticeLinkOpensTheInbox() {
    OfflineMessagesDialogManager* inboxes = OfflineMessagesDialogManager::instance();
    QVERIFY(!inboxes->hasDialog(m_alice.handler));
    // Bob leaves Alice a message; her server tab says she has one.
    ChatTab* aliceServer = chat()->getServerTab(m_alice.handler);
    QCOMPARE(vmxclient_requestMessageAdd(m_bob.handler, m_alice.uid.toUtf8().constData(), "subject", "body", nullptr),
             0u);
    QVERIFY(shows(aliceServer, QStringLiteral("You have 1 unread offline message")));
    show(m_alice);
    selectTab(aliceServer);
    QVERIFY(clickLink(aliceServer, QStringLiteral("offline://")));
    QVERIFY(QTest::qWaitFor([&] { return inboxes->hasDialog(m_alice.handler); }, 20000));
    QVERIFY(!inboxes->hasDialog(m_bob.handler));
    OfflineMessagesDialog* inbox = inboxes->dialog(m_alice.handler);
    QVERIFY(inbox->isVisible());
    inbox->close();
}

int main(int argc, char** argv) {
    VMXApplication app(argc, argv);
    TstChatWindowLive test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_chatwindowlive.moc"
