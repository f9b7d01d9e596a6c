// The chat area on real server tabs: two views of two identities on one
// loopback server, logged in through the real library, print into one real
// chat tab widget through the server views' chat seam. Private and channel
// messages and pokes both ways, the set-aside tab of the connection not
// shown, the typing icon and notice, the chat-closed notice both ways, the
// partner leaving.

#include <QTabBar>
#include <QtTest>

#include "chatserverviewadapter.h"
#include "chatprogramhost.h"
#include "chattab.h"
#include "chattabwidget.h"
#include "tabsfixture.h"
#include "tree/treeitem.h"
#include "tree/treemodel.h"

namespace {

// Two identities by name: "A" and "B".
class TwoIdentities : public SvIdentities {
public:
    TwoIdentities(QString a, QString b) : m_a(std::move(a)), m_b(std::move(b)) {}
    QString getIdentity(const QString& name) override { return name == QLatin1String("B") ? m_b : m_a; }
    void setIdentity(const QString&, const QString&) override {}

private:
    QString m_a;
    QString m_b;
};

QString newIdentity() {
    char* made = nullptr;
    if (vmxclient_createIdentity(&made) != 0 || !made) return {};
    const QString out = QString::fromUtf8(made);
    vmxclient_freeMemory(made);
    return out;
}

anyID clientNamed(ServerView* view, const QString& nickname) {
    TreeModel* model = view ? view->treeModel() : nullptr;
    if (!model) return 0;
    for (anyID id : model->getClientIDs())
        if (const TreeItem* item = model->getClientItem(id); item && item->getName() == nickname) return id;
    return 0;
}

}  // namespace

class TestChatLive : public QObject {
    Q_OBJECT

private slots:
    void twoIdentitiesChat() {
        tabstest::Fixture f({QStringLiteral("Chat Server")});
        ServerViewSeams& seams = ServerViewSeams::current();
        seams.identities = std::make_shared<TwoIdentities>(liveview::Process::get().identity, newIdentity());
        auto adapter = std::make_shared<ChatServerViewAdapter>();
        seams.chat = adapter;
        ChatProgramHost host;
        host.setServerViews(f.tabs.get());
        ChatTabWidget widget(nullptr, &host);
        widget.resize(600, 300);
        for (bool* flag : {&widget.settings()->m_logChannelChats, &widget.settings()->m_logServerChats})
            *flag = false;
        widget.settings()->m_reloadChannelChats = false;
        adapter->setChatTabWidget(&widget);

        ConnectInfo a = f.infoFor(0);
        a.nickname = QStringLiteral("Alice");
        a.identity = QStringLiteral("A");
        a.soundPack = QStringLiteral("speech");  // a pack prints its notices to the server tab
        f.tabs->addServerView(a);
        ServerView* alice = f.tabs->getCurrentServerView();
        QVERIFY(alice && tabstest::Fixture::waitEstablished_(alice));
        ConnectInfo b = f.infoFor(0);
        b.nickname = QStringLiteral("Bob");
        b.identity = QStringLiteral("B");
        b.soundPack = QStringLiteral("speech");
        f.tabs->addServerView(b);
        ServerView* bob = f.tabs->getCurrentServerView();
        QVERIFY(bob && bob != alice && tabstest::Fixture::waitEstablished_(bob));
        const uint64 hA = alice->getServerConnectionHandlerID();
        const uint64 hB = bob->getServerConnectionHandlerID();
        const QString uidA = alice->getOwnUniqueIdentifier();
        const QString uidB = bob->getOwnUniqueIdentifier();
        QVERIFY(!uidA.isEmpty() && uidA != uidB);

        // Each view made its server tab; only Bob's connection is shown.
        QVERIFY(widget.getServerTab(hA) && widget.getServerTab(hB));
        QCOMPARE(widget.indexOf(widget.getServerTab(hA)), -1);
        QVERIFY(widget.indexOf(widget.getServerTab(hB)) >= 0);
        QTRY_VERIFY_WITH_TIMEOUT(widget.getChannelTab(hB) != nullptr, 20000);

        // Bob writes to Alice: her tab is set aside and unread, his echo
        // lands in his own private tab.
        QTRY_VERIFY_WITH_TIMEOUT(clientNamed(bob, QStringLiteral("Alice")) != 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(clientNamed(alice, QStringLiteral("Bob")) != 0, 20000);
        const anyID aliceInB = clientNamed(bob, QStringLiteral("Alice"));
        const anyID bobInA = clientNamed(alice, QStringLiteral("Bob"));
        ChatTabSpecifier toAlice{hB, TextMessageTarget_CLIENT, aliceInB, uidA, uidA};
        QVERIFY(adapter->addNewTab(QStringLiteral("Alice"), toAlice));
        bob->sendPrivateTextMessage(toAlice, QStringLiteral("hello alice"));
        QTRY_VERIFY_WITH_TIMEOUT(!widget.getPrivateTabsByUid(hA, uidB).isEmpty(), 20000);
        ChatTab* aliceTab = widget.getPrivateTabsByUid(hA, uidB).first();
        QTRY_VERIFY_WITH_TIMEOUT(aliceTab->toPlainText().contains(QStringLiteral("hello alice")), 20000);
        QCOMPARE(widget.indexOf(aliceTab), -1);
        QVERIFY(aliceTab->flags() & ChatTab::ChatTabFlag_Unread);
        QCOMPARE(aliceTab->getSpecifier().targetID, uint64(bobInA));
        ChatTab* bobTab = widget.getPrivateTab(hB, aliceInB, uidA);
        QVERIFY(bobTab);
        QTRY_VERIFY_WITH_TIMEOUT(bobTab->toPlainText().contains(QStringLiteral("hello alice")), 20000);

        // Alice answers in the channel both are in: Bob's channel tab.
        alice->sendChannelTextMessage(alice->getCurrentChannelID(), QStringLiteral("hi channel"));
        QTRY_VERIFY_WITH_TIMEOUT(widget.getChannelTab(hB)->toPlainText().contains(QStringLiteral("hi channel")), 20000);

        // Pokes both ways land in the server tabs; Alice's is set aside.
        QCOMPARE(vmxclient_requestClientPoke(hA, bobInA, "wake up bob", nullptr), 0u);
        QTRY_VERIFY_WITH_TIMEOUT(widget.getServerTab(hB)->toPlainText().contains(QStringLiteral("wake up bob")), 20000);
        widget.getServerTab(hA)->clearUnreadFlag();
        QCOMPARE(vmxclient_requestClientPoke(hB, aliceInB, "wake up alice", nullptr), 0u);
        QTRY_VERIFY_WITH_TIMEOUT(widget.getServerTab(hA)->toPlainText().contains(QStringLiteral("wake up alice")),
                                 20000);
        QVERIFY(widget.getServerTab(hA)->flags() & ChatTab::ChatTabFlag_Unread);

        // Bob types in his private tab: one typing notice reaches the server.
        widget.setCurrentIndex(widget.indexOf(bobTab));
        widget.onInputTextChanged(QStringLiteral("typ"));
        QVERIFY(f.waitCommand(0, "clientchatcomposing"));
        QCOMPARE(f.lastValue(0, "clientchatcomposing", "clid"), std::optional<std::string>(std::to_string(aliceInB)));

        // Showing Alice's connection brings her tab back.
        f.tabs->setCurrentIndex(f.indexOf(alice));
        QTRY_VERIFY_WITH_TIMEOUT(widget.indexOf(aliceTab) >= 0, 20000);
        QCOMPARE(widget.indexOf(bobTab), -1);
        // Bob's typing shows on Alice's tab until its ticks run out.
        QCOMPARE(vmxclient_clientChatComposing(hB, aliceInB, nullptr), 0u);
        QTRY_VERIFY_WITH_TIMEOUT(widget.hasComposingIcon(aliceTab), 20000);
        for (int tick = 0; tick < 5; ++tick) widget.composingTick();
        QVERIFY(!widget.hasComposingIcon(aliceTab));

        // Alice closes her tab: the server hears of it with Bob's identifier.
        widget.closeTab(widget.indexOf(aliceTab));
        QVERIFY(f.waitCommand(0, "clientchatclosed"));
        QCOMPARE(f.lastValue(0, "clientchatclosed", "cluid"), std::optional<std::string>(uidB.toStdString()));
        QVERIFY(widget.getPrivateTabsByUid(hA, uidB).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(
            bobTab->toPlainText().contains(QStringLiteral("Chat partner has closed the conversation")), 20000);

        // Alice leaves: Bob's tab says so and greys.
        f.tabs->setCurrentIndex(f.indexOf(bob));
        alice->onDisconnectRequest(false);
        QTRY_VERIFY_WITH_TIMEOUT(bobTab->toPlainText().contains(QStringLiteral("Your chat partner has disconnected.")),
                                 20000);
        QVERIFY(bobTab->flags() & ChatTab::ChatTabFlag_Inactive);
        adapter->setChatTabWidget(nullptr);
    }
};

QTEST_MAIN(TestChatLive)
#include "tst_chatlive.moc"
