// The server view's subscriptions, chat, client-id lookups and devices,
// end to end: a real view and the real library logged in to the loopback
// server, events arriving through the bridge's callbacks.

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTimerEvent>
#include <QtTest>

#include <map>

#include "clientidcallbacks.h"
#include "foundation/configlocation.h"
#include "foundation/filehelpers.h"
#include "librarylog.h"
#include "liveviewfixture.h"
#include "subscriptioncache.h"
#include "tree/treemodel.h"
#include "tree/treeview.h"


using namespace liveview;

namespace {
std::string escaped(const QString& text) { return vmx::loopback::escapeText(text.toStdString()); }

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A task target that records what the lookup handed it.
class Finder : public QObject {
public:
    QList<QList<QPair<anyID, QString>>> found;
    void take(const ClientIDCallbackData& data, int) {
        QList<QPair<anyID, QString>> ids;
        for (const ClientIDCallbacks::ClientIDEntry& e : data.clients) ids.append({e.clientID, e.nickname});
        found.append(ids);
    }
};
// The own permissions as the server told them (or not yet).
class ToldPermissions : public SvPermissions {
public:
    class Manager : public SvPermissionsManager {
    public:
        Manager(const ToldPermissions* owner, QObject* parent) : SvPermissionsManager(parent), m_owner(owner) {}
        int getNeededPermission(const QString& name, bool* known = nullptr) const override {
            if (known != nullptr) *known = m_owner->values.contains(name);
            return m_owner->values.value(name, 0);
        }
        bool hasNeededPermissions() const override { return m_owner->told; }

    private:
        const ToldPermissions* m_owner;
    };
    bool told = false;
    QHash<QString, int> values;
    SvPermissionsManager* makeManager(uint64, QObject* parent) override { return new Manager(this, parent); }
};
// The window's tray and its full-screen test.
class TrayWindow : public liveview::StoredMode {
public:
    bool fullscreen = false;
    QStringList balloons;
    bool isForegroundWindowFullscreen() const override { return fullscreen; }
    void showTrayMessage(const QString& title, const QString& text) override { balloons << title + '|' + text; }
};
// The bookmarks' default channels as the tab updates them.
class DefaultChannelBookmarks : public SvBookmarks {
public:
    QStringList updates;
    void updateDefaultChannel(const QString& serverUID, const QString& path, uint64 channelID,
                              bool matchById) override {
        updates << QStringLiteral("%1|%2|%3|%4").arg(serverUID, path).arg(channelID).arg(matchById);
    }
};
// The main window's current tab is another connection's; whether this
// view's tab is among the tabs is the test's.
class OtherTabCurrent : public SvServerTabs {
public:
    bool present = true;
    QList<uint64> madeCurrent;
    uint64 currentServerConnectionHandlerID() const override { return 999; }
    bool hasServerTab(uint64) const override { return present; }
    void setCurrentServerTab(uint64 scHandlerID) override { madeCurrent << scHandlerID; }
};

// The chat as the stand-in keeps it, with the title each printed line came
// with ("server|" and the title for a server-tab line).
class TitledChat : public SvChat {
public:
    QStringList titles;
    void printMessage(const QString& title, const QString& text, const ChatTabSpecifier& specifier, int kind,
                      const QString& senderDisplayName, const QString& senderNickname) override {
        if (specifier.mode == TextMessageTarget_SERVER) titles << QStringLiteral("server|") + title;
        SvChat::printMessage(title, text, specifier, kind, senderDisplayName, senderNickname);
    }
};

// Notifications that also note, into a shared log, when the 3D sound hears
// of a client's changed server groups.
class GroupNotes : public RecordingNotifications {
public:
    explicit GroupNotes(std::shared_ptr<QStringList> log) : m_log(std::move(log)) {}
    void onServerGroupsChanged(uint64, uint64 serverGroupID, anyID clientID) override {
        m_log->append(QStringLiteral("3d %1 %2").arg(serverGroupID).arg(clientID));
    }

private:
    std::shared_ptr<QStringList> m_log;
};
// The identifiers the view hands on to the whisper lists.
class UidsHeard : public SvWhisper {
public:
    void clientUIDKnown(uint64, anyID, const QString& uid, const QString&) override { uids.append(uid); }
    QStringList uids;
};
}  // namespace

class TestServerViewChat : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void subscriptionsFromCache_data();
    void subscriptionsFromCache();
    void subscriptionRequests();
    void receivedMessages();
    void parkedPrivateMessages_data();
    void parkedPrivateMessages();
    void parkedPrivateMessageEndsWithItsConnection();
    void sending();
    void channelAndServerMessagesFollowTheOwnPermissions_data();
    void channelAndServerMessagesFollowTheOwnPermissions();
    void pokeWhileTheWindowIsAwayShowsTheTrayBalloon_data();
    void pokeWhileTheWindowIsAwayShowsTheTrayBalloon();
    void joinedDefaultChannelReachesTheServersBookmarks();
    void privateMessageToDepartedPartner();
    void eventLinesOfTheServerTab_data();
    void eventLinesOfTheServerTab();
    void openChatAsksOnlyWhenTheTabIsThere_data();
    void openChatAsksOnlyWhenTheTabIsThere();
    void partnerBackInViewReactivatesTab();
    void partnerCheckOfAClosedTabIsDropped();
    void clientIdLookup();
    void devices();
    void deviceNoticeNotOnReconnect();
    void deviceValuesReachTheLibraryAsText_data();
    void deviceValuesReachTheLibraryAsText();
};

void TestServerViewChat::initTestCase() {
    Process::get();
    QVERIFY(!Process::get().ownUid.isEmpty());
}

void TestServerViewChat::cleanup() {}

// ---- subscriptions

void TestServerViewChat::subscriptionsFromCache_data() {
    QTest::addColumn<bool>("perIdentity");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("build");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QList<uint64>>("subscribed");
    // The view remembers what it asked for; the own channel only when the
    // file named it.
    QTest::addColumn<QList<uint64>>("remembered");
    const QByteArray twoIds = QByteArray::fromHex("00000002" "0000000000000003" "0000000000000004");
    QTest::newRow("own file, build 14605: one request") << true << twoIds << "14605" << 1 << QList<uint64>{1, 3, 4} << QList<uint64>{3, 4};
    QTest::newRow("own file, build 14604: one per channel") << true << twoIds << "14604" << 2 << QList<uint64>{1, 3, 4} << QList<uint64>{3, 4};
    QTest::newRow("old file while the own one is missing") << false << twoIds << "1500000000" << 1 << QList<uint64>{1, 3, 4} << QList<uint64>{3, 4};
    QTest::newRow("count beyond the data")
        << true << QByteArray::fromHex("00000009" "0000000000000004" "000000") << "1500000000" << 1 << QList<uint64>{1, 4} << QList<uint64>{4};
    QTest::newRow("only the own channel: nothing sent")
        << true << QByteArray::fromHex("00000001" "0000000000000001") << "1500000000" << 0 << QList<uint64>{1} << QList<uint64>{1};
}

void TestServerViewChat::subscriptionsFromCache() {
    QFETCH(bool, perIdentity);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, build);
    QFETCH(int, requests);
    QFETCH(QList<uint64>, subscribed);
    QFETCH(QList<uint64>, remembered);

    LiveView live;
    live.mainWindow->mode = 1;  // this server remembers its selection; none yet
    live.config.serverVersion = "3.0.0 [Build: " + build.toStdString() + "]";
    QVERIFY(live.connect());
    QCOMPARE(live.commands("channelsubscribe").size(), 0);
    const QString folder = cacheFilePath(live.view->getServerUniqueIdentifier(), QString());
    QVERIFY(!folder.isEmpty());
    const QString ownFile = folder + QStringLiteral("subscribed_") + fileNameToBase64(live.view->getOwnUniqueIdentifier());
    const QString oldFile = folder + QStringLiteral("subscribed.dat");
    writeBytes(perIdentity ? ownFile : oldFile, bytes);

    QCOMPARE(live.view->restoreSubscribedChannels(), requests > 0);
    QTRY_COMPARE_WITH_TIMEOUT(live.commands("channelsubscribe").size(), requests, 20000);
    QVERIFY(live.settle());
    auto sorted = [](const QSet<uint64>& set) {
        QList<uint64> l(set.cbegin(), set.cend());
        std::sort(l.begin(), l.end());
        return l;
    };
    QTRY_COMPARE_WITH_TIMEOUT([&] {
        const std::set<uint64_t> s = live.server->subscriptions(0);
        return QList<uint64>(s.cbegin(), s.cend());
    }(), subscribed, 20000);
    // The view learns its subscriptions from the server's notifications.
    QTRY_COMPARE_WITH_TIMEOUT(sorted(live.view->subscribedChannels()), remembered, 20000);

    // Leaving writes the remembered set under the own identity, whole.
    const QSet<quint64> expected(remembered.cbegin(), remembered.cend());
    live.view->onDisconnectRequest(false);
    QTRY_COMPARE_WITH_TIMEOUT(live.view->getConnectStatus(), int(STATUS_DISCONNECTED), 20000);
    QCOMPARE(readBytes(ownFile).toHex(), SubscriptionCache::encode(expected).toHex());
    if (!perIdentity) QCOMPARE(readBytes(oldFile).toHex(), bytes.toHex());
    QDir(folder).removeRecursively();
}

void TestServerViewChat::subscriptionRequests() {
    LiveView live;
    live.mainWindow->mode = 1;  // nothing remembered: only the own channel
    QVERIFY(live.connect());
    TreeModel* model = live.view->treeModel();
    auto serverSet = [&] {
        const std::set<uint64_t> s = live.server->subscriptions(0);
        return QList<uint64>(s.cbegin(), s.cend());
    };
    auto viewSet = [&] {
        QList<uint64> l(live.view->subscribedChannels().cbegin(), live.view->subscribedChannels().cend());
        std::sort(l.begin(), l.end());
        return l;
    };
    QCOMPARE(serverSet(), QList<uint64>{kDefault});

    // One channel, through the tree's current item.
    live.view->treeView()->setCurrentIndex(model->getIndex(kOther));
    live.view->onSubscribeChannelRequest();
    QTRY_COMPARE_WITH_TIMEOUT(serverSet(), (QList<uint64>{kDefault, kOther}), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(viewSet(), (QList<uint64>{kOther}), 20000);
    // The stranger in it came into view.
    QTRY_VERIFY_WITH_TIMEOUT(model->getClientItem(kStranger) != nullptr, 20000);

    // A family: the parent and its child in one request.
    live.view->treeView()->setCurrentIndex(model->getIndex(kParent));
    live.view->onSubscribeChannelFamilyRequest();
    QTRY_COMPARE_WITH_TIMEOUT(serverSet(), (QList<uint64>{kDefault, kParent, kChild, kOther}), 20000);
    QCOMPARE(live.commands("channelsubscribe").last().records.size(), size_t(2));
    QTRY_VERIFY_WITH_TIMEOUT(model->getClientItem(kFriend) != nullptr, 20000);

    // Unsubscribing the family takes its clients out of the tree.
    live.view->onUnsubscribeChannelFamilyRequest();
    QTRY_COMPARE_WITH_TIMEOUT(serverSet(), (QList<uint64>{kDefault, kOther}), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(model->getClientItem(kFriend) == nullptr, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(viewSet(), (QList<uint64>{kOther}), 20000);

    // All, then all off again: the bulk clears the remembered set.
    live.view->onSubscribeAllChannelRequest();
    QTRY_COMPARE_WITH_TIMEOUT(serverSet(), (QList<uint64>{kDefault, kParent, kChild, kOther}), 20000);
    QVERIFY(live.settle());
    QCOMPARE(live.view->subscribeOperation(), 0);
    const int allRequests = live.commands("channelsubscribeall").size();
    // Everything but the own channel is subscribed: a second "all" only expands.
    live.view->onSubscribeAllChannelRequest();
    QCOMPARE(live.commands("channelsubscribeall").size(), allRequests);
    live.view->onUnsubscribeAllChannelRequest();
    QTRY_COMPARE_WITH_TIMEOUT(serverSet(), QList<uint64>{kDefault}, 20000);
    QVERIFY(live.settle());
    QVERIFY(live.view->subscribedChannels().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(model->getClientItem(kStranger) == nullptr, 20000);
}

// ---- chat

void TestServerViewChat::receivedMessages() {
    LiveView live;
    QVERIFY(live.connect());
    const QString friendUid = live.clientUid(kFriend);
    const std::string from = " invokerid=7 invokername=Friend invokeruid=" + escaped(friendUid);
    const QString text = QStringLiteral("a & <b> &lt; [b]x[/b]");
    const QString shown = QStringLiteral("a &amp; &lt;b&gt; &amp;lt; [b]x[/b]");
    QVERIFY(live.server->sendCommand("notifytextmessage targetmode=3 msg=" + escaped(text) + from));
    QVERIFY(live.server->sendCommand("notifytextmessage targetmode=1 target=" + std::to_string(live.ownId()) +
                                     " msg=" + escaped(QStringLiteral("private")) + from));
    QVERIFY(live.server->sendCommand("notifytextmessage targetmode=3 msg=second" + from));
    QTRY_COMPARE_WITH_TIMEOUT(live.linesOf(TextMessageTarget_SERVER, 0).size(), 2, 20000);
    const SvChat::Line line = live.linesOf(TextMessageTarget_SERVER, 0).first();
    QCOMPARE(line.text, shown);
    QCOMPARE(line.kind, int(TextMessageType_Message));
    QCOMPARE(line.senderNickname, QStringLiteral("Friend"));
    QVERIFY(!line.html.contains(QLatin1String("<b>x")) || line.html.contains(QLatin1String("&lt;b&gt;")));
    QTRY_COMPARE_WITH_TIMEOUT(live.linesOf(TextMessageTarget_CLIENT, kFriend).size(), 1, 20000);
    QCOMPARE(live.linesOf(TextMessageTarget_CLIENT, kFriend).first().specifier.uniqueID, friendUid);
    // Unread lines per tab until read.
    ChatTabSpecifier server;
    server.scHandlerID = live.handler();
    server.mode = TextMessageTarget_SERVER;
    const int unread = live.chat().unreadCount(server);
    QVERIFY(unread >= 2);
    live.chat().markRead(server);
    QCOMPARE(live.chat().unreadCount(server), 0);
    QVERIFY(live.server->sendCommand("notifytextmessage targetmode=3 msg=third" + from));
    QTRY_COMPARE_WITH_TIMEOUT(live.chat().unreadCount(server), 1, 20000);
    // The received (not own) messages played the received sounds.
    QTRY_VERIFY_WITH_TIMEOUT(live.seams.notifications->playedIds(live.handler()).contains(0x6008), 20000);
    QVERIFY(live.seams.notifications->playedIds(live.handler()).contains(0x6004));
    // A mode the server made up is logged, not fatal, under this
    // connection's id.
    const LibraryLog log;
    QVERIFY(live.server->sendCommand("notifytextmessage targetmode=9 msg=odd" + from));
    QVERIFY(live.server->sendCommand("notifytextmessage targetmode=3 msg=after" + from));
    QTRY_COMPARE_WITH_TIMEOUT(live.linesOf(TextMessageTarget_SERVER, 0).size(), 4, 20000);
    const QString invalid = QStringLiteral("ERROR|ClientUI|%1|Invalid target mode in received text message: 9")
                                .arg(live.handler());
    QTRY_VERIFY2_WITH_TIMEOUT(log.lines().contains(invalid), qPrintable(log.lines().join(u'\n')), 20000);
}

void TestServerViewChat::parkedPrivateMessages_data() {
    QTest::addColumn<bool>("lookupFails");
    QTest::newRow("identifier arrives") << false;
    QTest::newRow("lookup fails") << true;
}

void TestServerViewChat::parkedPrivateMessages() {
    QFETCH(bool, lookupFails);
    LiveView live;
    live.mainWindow->mode = 1;  // only the own channel: the stranger stays out of view
    QVERIFY(live.connect());
    // The stranger's channel is not subscribed: it is out of view.
    QVERIFY(live.view->treeModel()->getClientItem(kStranger) == nullptr);
    if (lookupFails) {
        // Both lookups fail: each failure drops the record parked then.
        live.server->failNext("clientgetuidfromclid", 0x0200, "invalid clientID");
        live.server->failNext("clientgetuidfromclid", 0x0200, "invalid clientID");
    }
    ChatTabSpecifier target;
    target.scHandlerID = live.handler();
    target.mode = TextMessageTarget_CLIENT;
    target.targetID = kStranger;
    live.view->sendPrivateTextMessage(target, QStringLiteral("first"));
    QVERIFY(live.waitCommand("clientgetuidfromclid", 1));
    live.view->sendPrivateTextMessage(target, QStringLiteral("second <i>"));
    QVERIFY(live.waitCommand("clientgetuidfromclid", 2));
    QTRY_COMPARE_WITH_TIMEOUT(live.view->parkedPrivateMessageCount(), lookupFails ? 0 : 1, 20000);
    if (lookupFails) {
        QVERIFY(live.linesOf(TextMessageTarget_CLIENT, kStranger).isEmpty());
        return;
    }
    QVERIFY(live.linesOf(TextMessageTarget_CLIENT, kStranger).isEmpty());
    QVERIFY(live.server->sendCommand("notifyclientuidfromclid clid=9 cluid=strangerUid nickname=Stranger"));
    QTRY_COMPARE_WITH_TIMEOUT(live.linesOf(TextMessageTarget_CLIENT, kStranger).size(), 1, 20000);
    const SvChat::Line line = live.linesOf(TextMessageTarget_CLIENT, kStranger).first();
    QCOMPARE(line.text, QStringLiteral("second &lt;i&gt;"));
    QCOMPARE(line.specifier.uniqueID, QStringLiteral("strangerUid"));
    QCOMPARE(line.senderNickname, QStringLiteral("Chat Tester"));
    QCOMPARE(live.view->parkedPrivateMessageCount(), 0);
}

// A message parked until its partner's identifier is known belongs to its
// connection: an identifier that arrives on the next one, for whoever holds
// that client id then, must not print the old line as said to them.
void TestServerViewChat::parkedPrivateMessageEndsWithItsConnection() {
    LiveView live;
    auto heard = std::make_shared<UidsHeard>();
    ServerViewSeams::current().whisper = heard;
    live.mainWindow->mode = 1;  // only the own channel: the stranger stays out of view
    QVERIFY(live.connect());
    QVERIFY(live.view->treeModel()->getClientItem(kStranger) == nullptr);
    ChatTabSpecifier target;
    target.scHandlerID = live.handler();
    target.mode = TextMessageTarget_CLIENT;
    target.targetID = kStranger;
    live.view->sendPrivateTextMessage(target, QStringLiteral("before the end"));
    QVERIFY(live.waitCommand("clientgetuidfromclid", 1));
    QTRY_COMPARE_WITH_TIMEOUT(live.view->parkedPrivateMessageCount(), 1, 20000);

    ConnectInfo info = live.view->connectInfo();
    live.view->onDisconnectRequest(false);
    QTRY_VERIFY_WITH_TIMEOUT(live.view->getConnectStatus() == STATUS_DISCONNECTED, kLiveWaitMs);
    QCOMPARE(live.view->parkedPrivateMessageCount(), 0);

    LoopbackServer again(live.config);
    again.start();
    info.port = again.port();
    live.view->onConnectToServer(info, true);
    QTRY_VERIFY_WITH_TIMEOUT(live.view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED, kLiveWaitMs);
    const auto oldLinePrinted = [&] {
        for (const SvChat::Line& l : live.seams.chat->linesOf(live.handler()))
            if (l.text.contains(QStringLiteral("before the end"))) return true;
        return false;
    };
    // An identifier no message waits for goes on to the whisper lists.
    QVERIFY(again.sendCommand("notifyclientuidfromclid clid=9 cluid=someoneElse nickname=Someone"));
    QTRY_VERIFY_WITH_TIMEOUT(heard->uids.contains(QStringLiteral("someoneElse")) || oldLinePrinted(), kLiveWaitMs);
    QVERIFY(!oldLinePrinted());
    live.view->onDisconnectRequest(false);
    QTRY_VERIFY_WITH_TIMEOUT(live.view->getConnectStatus() == STATUS_DISCONNECTED, kLiveWaitMs);
}

void TestServerViewChat::sending() {
    LiveView live;
    QVERIFY(live.connect());
    live.view->sendChannelTextMessage(kDefault, QString());
    live.view->sendServerTextMessage(QString());
    live.view->sendChannelTextMessage(kDefault, QStringLiteral("to the channel \u00e4"));
    live.view->sendServerTextMessage(QStringLiteral("to all"));
    ChatTabSpecifier target;
    target.scHandlerID = live.handler();
    target.mode = TextMessageTarget_CLIENT;
    target.targetID = kFriend;
    live.view->sendPrivateTextMessage(target, QString());
    live.view->sendPrivateTextMessage(target, QStringLiteral("to the friend"));
    QTRY_COMPARE_WITH_TIMEOUT(live.commands("sendtextmessage").size(), 3, 20000);
    const auto sent = live.commands("sendtextmessage");
    QCOMPARE(sent.at(0).get("targetmode").value_or(""), std::string("2"));
    QCOMPARE(QString::fromStdString(sent.at(0).get("msg").value_or("")), QStringLiteral("to the channel \u00e4"));
    QCOMPARE(sent.at(1).get("targetmode").value_or(""), std::string("3"));
    QCOMPARE(sent.at(2).get("targetmode").value_or(""), std::string("1"));
    QCOMPARE(sent.at(2).get("target").value_or(""), std::string("7"));
    // Only the private one asks for an answer.
    QVERIFY(!sent.at(0).get("return_code"));
    QVERIFY(sent.at(2).get("return_code"));
    // The own channel and server messages come back as the view's own.
    QTRY_COMPARE_WITH_TIMEOUT(live.linesOf(TextMessageTarget_SERVER, 0).size(), 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(live.linesOf(TextMessageTarget_CHANNEL, kDefault).size(), 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(live.seams.notifications->playedIds(live.handler()).contains(0x6007), 20000);
    QVERIFY(!live.seams.notifications->playedIds(live.handler()).contains(0x6008));
    // Not connected: channel and server messages send nothing.
    live.view->onDisconnectRequest(false);
    QTRY_COMPARE_WITH_TIMEOUT(live.view->getConnectStatus(), int(STATUS_DISCONNECTED), 20000);
    live.view->sendServerTextMessage(QStringLiteral("late"));
    live.view->sendChannelTextMessage(kDefault, QStringLiteral("late"));
    QCOMPARE(live.commands("sendtextmessage").size(), 3);
}

// A channel or server message goes out only with the own permission: one
// the server told as 0, or left out of the permissions it told, refuses it
// (the channel line names the refusal, the server message asks to go to the
// channel instead). Before the server has told any, nothing is refused.
void TestServerViewChat::channelAndServerMessagesFollowTheOwnPermissions_data() {
    QTest::addColumn<bool>("told");
    QTest::addColumn<int>("value");  // -1: left out
    QTest::addColumn<bool>("sent");
    QTest::newRow("nothing told yet") << false << -1 << true;
    QTest::newRow("left out once told") << true << -1 << false;
    QTest::newRow("told as 0") << true << 0 << false;
    QTest::newRow("granted") << true << 1 << true;
}

void TestServerViewChat::channelAndServerMessagesFollowTheOwnPermissions() {
    QFETCH(bool, told);
    QFETCH(int, value);
    QFETCH(bool, sent);
    LiveView live;
    auto permissions = std::make_shared<ToldPermissions>();
    permissions->told = told;
    if (value >= 0) {
        permissions->values.insert(QStringLiteral("b_client_channel_textmessage_send"), value);
        permissions->values.insert(QStringLiteral("b_client_server_textmessage_send"), value);
    }
    ServerViewSeams::current().permissions = permissions;
    QVERIFY(live.connect());
    live.view->sendChannelTextMessage(kDefault, QStringLiteral("to the channel"));
    live.view->sendServerTextMessage(QStringLiteral("to all"));
    const QList<SvChat::Line> refusals =
        live.linesOf(TextMessageTarget_CHANNEL, live.view->getCurrentChannelID(), TextMessageType_ServerError);
    if (sent) {
        QTRY_COMPARE_WITH_TIMEOUT(live.commands("sendtextmessage").size(), 2, 20000);
        QVERIFY(refusals.isEmpty());
        QVERIFY(!live.seams.prompts->askedKeys().contains(QStringLiteral("SendChannelChatInstead")));
    } else {
        QCOMPARE(refusals.size(), 1);
        QVERIFY(refusals.first().text.startsWith(QStringLiteral("You don't have permissions to send channel chat")));
        QVERIFY(live.seams.prompts->askedKeys().contains(QStringLiteral("SendChannelChatInstead")));
        QVERIFY(live.settle());
        QCOMPARE(live.commands("sendtextmessage").size(), 0);
    }
}

// A poke that arrives while the user is not looking at the window (a tab
// without a window here) also shows the tray's balloon, unless a
// full-screen program is in front.
void TestServerViewChat::pokeWhileTheWindowIsAwayShowsTheTrayBalloon_data() {
    QTest::addColumn<bool>("fullscreen");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("balloon");
    QTest::newRow("with text") << false << QStringLiteral("[b]wake[/b] up") << QStringLiteral(" - Friend pokes you: wake up");
    QTest::newRow("without text") << false << QString() << QStringLiteral(" - Friend pokes you.");
    QTest::newRow("full screen") << true << QStringLiteral("wake up") << QString();
}

void TestServerViewChat::pokeWhileTheWindowIsAwayShowsTheTrayBalloon() {
    QFETCH(bool, fullscreen);
    QFETCH(QString, text);
    QFETCH(QString, balloon);
    LiveView live;
    auto window = std::make_shared<TrayWindow>();
    window->fullscreen = fullscreen;
    ServerViewSeams::current().mainWindow = window;
    QVERIFY(live.connect());
    live.view->onClientPoke(kFriend, QStringLiteral("Friend"), QStringLiteral("friendUid="), text);
    if (balloon.isEmpty()) {
        QVERIFY(window->balloons.isEmpty());
        return;
    }
    QCOMPARE(window->balloons.size(), 1);
    const QStringList parts = window->balloons.first().split('|');
    QCOMPARE(parts.first(), QStringLiteral("You Have Been Poked"));
    QVERIFY2(parts.last().endsWith(balloon), qPrintable(parts.last()));
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{1,2}:\\d\\d - ")).match(parts.last()).hasMatch());
}

// The channel a connection joined by its path becomes the default channel
// id of the server's bookmarks with that path, also when the connection was
// not opened from a bookmark (it was typed in, or came from a link).
void TestServerViewChat::joinedDefaultChannelReachesTheServersBookmarks() {
    LiveView live;
    auto bookmarks = std::make_shared<DefaultChannelBookmarks>();
    ServerViewSeams::current().bookmarks = bookmarks;
    ConnectInfo info;
    info.defaultChannel = QStringLiteral("Parent");
    QVERIFY(live.connect(info));
    QCOMPARE(live.view->getCurrentChannelID(), kParent);
    QCOMPARE(bookmarks->updates,
             QStringList{live.view->getServerUniqueIdentifier() + QStringLiteral("|Parent|%1|0").arg(kParent)});
}

// The view's own lines in the server tab (an event, a shut-down notice)
// carry no sender; a client's changed server groups reach the windows that
// follow them before the 3D sound re-applies the client's position.
void TestServerViewChat::eventLinesOfTheServerTab_data() {
    QTest::addColumn<bool>("added");
    QTest::addColumn<QString>("line");
    QTest::newRow("added") << true << QStringLiteral("was added to server group");
    QTest::newRow("removed") << false << QStringLiteral("was removed from server group");
}

void TestServerViewChat::eventLinesOfTheServerTab() {
    QFETCH(bool, added);
    QFETCH(QString, line);
    LiveView live;
    auto chat = std::make_shared<TitledChat>();
    auto log = std::make_shared<QStringList>();
    auto notes = std::make_shared<GroupNotes>(log);
    ServerViewSeams::current().chat = chat;
    live.seams.chat = chat;
    ServerViewSeams::current().notifications = notes;
    live.seams.notifications = notes;
    QVERIFY(live.connect());
    connect(live.view, &ServerView::serverGroupsChanged, live.view,
            [log](uint64, uint64 serverGroupID, anyID clientID) {
                log->append(QStringLiteral("signal %1 %2").arg(serverGroupID).arg(clientID));
            });
    // The friend's channel subscribed: an added group is announced only for
    // a client in the tree.
    TreeModel* model = live.view->treeModel();
    live.view->treeView()->setCurrentIndex(model->getIndex(kParent));
    live.view->onSubscribeChannelRequest();
    QTRY_VERIFY_WITH_TIMEOUT(model->getClientItem(kFriend) != nullptr, 20000);
    QVERIFY(live.settle());
    const QString friendUid = live.clientUid(kFriend);
    // Event lines go where the pack's text locations say (the server tab).
    live.view->setSoundPackName(QStringLiteral("default"));
    chat->titles.clear();
    const qsizetype before = chat->linesOf(live.handler()).size();
    if (added)
        live.view->onServerGroupClientAdded(kFriend, QStringLiteral("Friend"), friendUid, 6, 0, QString(), QString());
    else
        live.view->onServerGroupClientDeleted(kFriend, QStringLiteral("Friend"), friendUid, 6, 0, QString(), QString());
    live.view->onServerStop(QStringLiteral("maintenance"));
    const QStringList expectedOrder{QStringLiteral("signal 6 %1").arg(kFriend), QStringLiteral("3d 6 %1").arg(kFriend)};
    QCOMPARE(*log, expectedOrder);
    const QList<SvChat::Line> lines = chat->linesOf(live.handler()).mid(before);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.first().text.contains(line), qPrintable(lines.first().text));
    QVERIFY(lines.last().text.contains(QLatin1String("maintenance")));
    QCOMPARE(chat->titles, (QStringList{QStringLiteral("server|"), QStringLiteral("server|")}));
}

void TestServerViewChat::privateMessageToDepartedPartner() {
    LiveView live;
    live.mainWindow->mode = 0;  // everything subscribed: the friend is in view
    QVERIFY(live.connect());
    QTRY_VERIFY_WITH_TIMEOUT(live.view->treeModel()->getClientItem(kFriend) != nullptr, 20000);
    const QString friendUid = live.clientUid(kFriend);
    live.view->onOpenChatRequest(kFriend, QStringLiteral("Friend"), friendUid);
    ChatTabSpecifier tab;
    tab.scHandlerID = live.handler();
    tab.mode = TextMessageTarget_CLIENT;
    tab.targetID = kFriend;
    tab.name = friendUid;
    tab.uniqueID = friendUid;
    QVERIFY(live.chat().hasTab(tab));

    // The server no longer knows that client id; the identity is back as 12.
    // The refusal comes by itself; the lookup that follows is answered by hand.
    live.server->failNext("sendtextmessage", 0x0200, "invalid clientID");
    live.server->setAutoAnswer(false);
    live.view->sendPrivateTextMessage(tab, QStringLiteral("are you there"));
    const auto refused = live.waitCommand("sendtextmessage", 1);
    QVERIFY(refused);
    const auto lookup = live.waitCommand("clientgetids", 1);
    QVERIFY(lookup);
    QCOMPARE(QString::fromStdString(lookup->get("cluid").value_or("")), friendUid);
    QVERIFY(live.chat().isInactive(tab));
    QVERIFY(live.server->sendCommand("notifyclientids cluid=" + escaped(friendUid) + " clid=12 name=Friend"));
    QVERIFY(live.server->sendCommand("error id=0 msg=ok return_code=" + escaped(QString::fromStdString(lookup->get("return_code").value_or("")))));
    const auto resent = live.waitCommand("sendtextmessage", 2);
    QVERIFY(resent);
    QCOMPARE(resent->get("target").value_or(""), std::string("12"));
    QCOMPARE(resent->get("msg").value_or(""), std::string("are you there"));
    // The partner-left line was printed in the tab, no error in the server tab.
    bool left = false;
    for (const SvChat::Line& l : live.chat().linesOf(live.handler()))
        left = left || l.text == QLatin1String("Chat partner disconnected out of view.");
    QVERIFY(left);
    for (const SvChat::Line& l : live.linesOf(TextMessageTarget_SERVER, 0, -1))
        QVERIFY2(!l.text.contains(QLatin1String("invalid clientID")), qPrintable(l.text));
}

// A chat opened while another connection's tab is current asks before it
// changes the tab, but only where this view has a tab to change to; a view
// outside the tab widget opens its chat tab without asking.
void TestServerViewChat::openChatAsksOnlyWhenTheTabIsThere_data() {
    QTest::addColumn<bool>("present");
    QTest::newRow("tab present") << true;
    QTest::newRow("no tab") << false;
}

void TestServerViewChat::openChatAsksOnlyWhenTheTabIsThere() {
    QFETCH(bool, present);
    LiveView live;
    live.mainWindow->mode = 0;
    auto tabs = std::make_shared<OtherTabCurrent>();
    tabs->present = present;
    ServerViewSeams::current().serverTabs = tabs;
    live.seams.prompts->answer(QStringLiteral("ChangeServerTabOnChatRequest"), 0);
    QVERIFY(live.connect());
    QTRY_VERIFY_WITH_TIMEOUT(live.view->treeModel()->getClientItem(kFriend) != nullptr, 20000);
    const QString friendUid = live.clientUid(kFriend);
    live.view->onOpenChatRequest(kFriend, QStringLiteral("Friend"), friendUid);
    QCOMPARE(live.seams.prompts->askedKeys().contains(QStringLiteral("ChangeServerTabOnChatRequest")), present);
    QCOMPARE(tabs->madeCurrent, present ? QList<uint64>{live.handler()} : QList<uint64>{});
    ChatTabSpecifier tab;
    tab.scHandlerID = live.handler();
    tab.mode = TextMessageTarget_CLIENT;
    tab.targetID = kFriend;
    tab.name = friendUid;
    tab.uniqueID = friendUid;
    QVERIFY(live.chat().hasTab(tab));
}

// A greyed private tab comes back when its partner is seen again without a
// line of its own: clients that come into view by a subscription (or in the
// client list after the own reconnect).
void TestServerViewChat::partnerBackInViewReactivatesTab() {
    LiveView live;
    live.mainWindow->mode = 1;  // only the own channel: the stranger is out of view
    QVERIFY(live.connect());
    TreeModel* model = live.view->treeModel();
    live.view->treeView()->setCurrentIndex(model->getIndex(kOther));
    live.view->onSubscribeChannelRequest();
    QTRY_VERIFY_WITH_TIMEOUT(model->getClientItem(kStranger) != nullptr, 20000);
    const QString uid = live.clientUid(kStranger);
    QVERIFY(!uid.isEmpty());
    live.view->onOpenChatRequest(kStranger, QStringLiteral("Stranger"), uid);
    ChatTabSpecifier tab;
    tab.scHandlerID = live.handler();
    tab.mode = TextMessageTarget_CLIENT;
    tab.targetID = kStranger;
    tab.name = uid;
    tab.uniqueID = uid;
    QVERIFY(live.chat().hasTab(tab));

    live.view->treeView()->setCurrentIndex(model->getIndex(kOther));
    live.view->onUnsubscribeChannelRequest();
    QTRY_VERIFY_WITH_TIMEOUT(model->getClientItem(kStranger) == nullptr, 20000);
    QVERIFY(live.chat().chatPartnerLeftView(tab));
    QVERIFY(live.chat().isInactive(tab));

    live.view->treeView()->setCurrentIndex(model->getIndex(kOther));
    live.view->onSubscribeChannelRequest();
    QTRY_VERIFY_WITH_TIMEOUT(model->getClientItem(kStranger) != nullptr, 20000);
    QVERIFY(!live.chat().isInactive(tab));
    bool rejoined = false;
    for (const SvChat::Line& l : live.chat().linesOf(live.handler()))
        rejoined = rejoined || l.text == QLatin1String("Stranger rejoined chat.");
    QVERIFY(rejoined);
}

// The periodic check of private partners out of view belongs to the tab it
// asked for: that tab closed and opened again for the same partner before
// the answer came, the old answer does not mark the new tab as left.
void TestServerViewChat::partnerCheckOfAClosedTabIsDropped() {
    LiveView live;
    live.mainWindow->mode = 1;  // only the own channel: the stranger is out of view
    QVERIFY(live.connect());
    TreeModel* model = live.view->treeModel();
    live.view->treeView()->setCurrentIndex(model->getIndex(kOther));
    live.view->onSubscribeChannelRequest();
    QTRY_VERIFY_WITH_TIMEOUT(model->getClientItem(kStranger) != nullptr, 20000);
    const QString uid = live.clientUid(kStranger);
    QVERIFY(!uid.isEmpty());
    live.view->onOpenChatRequest(kStranger, QStringLiteral("Stranger"), uid);
    ChatTabSpecifier tab;
    tab.scHandlerID = live.handler();
    tab.mode = TextMessageTarget_CLIENT;
    tab.targetID = kStranger;
    tab.name = uid;
    tab.uniqueID = uid;
    QVERIFY(live.chat().hasTab(tab));
    live.view->treeView()->setCurrentIndex(model->getIndex(kOther));
    live.view->onUnsubscribeChannelRequest();
    QTRY_VERIFY_WITH_TIMEOUT(model->getClientItem(kStranger) == nullptr, 20000);
    QVERIFY(live.settle());
    QVERIFY(!live.chat().isInactive(tab));

    live.server->setAutoAnswer(false);
    QTimerEvent tick(live.view->privateChatLookupTimerId());
    QCoreApplication::sendEvent(live.view, &tick);
    const auto check = live.waitCommand("clientgetids", 1);
    QVERIFY(check);
    QCOMPARE(QString::fromStdString(check->get("cluid").value_or("")), uid);
    live.chat().closeTab(tab);
    live.view->onOpenChatRequest(kStranger, QStringLiteral("Stranger"), uid);
    QVERIFY(live.chat().hasTab(tab));
    // Nobody under that identity: the answer that would mark the tab.
    QVERIFY(live.server->sendCommand("error id=1281 msg=database\\sempty\\sresult\\sset return_code=" +
                                     escaped(QString::fromStdString(check->get("return_code").value_or("")))));
    // A lookup answered after it: once its task ran, the first answer was
    // handled too.
    Finder finder;
    live.view->clientIDCallbacks()->request(live.handler(), QStringLiteral("nobody"),
                                            VMXBindings::bind(&finder, &Finder::take, 0), false, &finder);
    const auto after = live.waitCommand("clientgetids", 2);
    QVERIFY(after);
    QVERIFY(live.server->sendCommand("error id=1281 msg=database\\sempty\\sresult\\sset return_code=" +
                                     escaped(QString::fromStdString(after->get("return_code").value_or("")))));
    QTRY_COMPARE_WITH_TIMEOUT(finder.found.size(), 1, 20000);
    QVERIFY(!live.chat().isInactive(tab));
}

// ---- client-id lookups

void TestServerViewChat::clientIdLookup() {
    LiveView live;
    QVERIFY(live.connect());
    Finder finder;
    live.server->setAutoAnswer(false);
    live.view->clientIDCallbacks()->request(live.handler(), QStringLiteral("someone+/="),
                                            VMXBindings::bind(&finder, &Finder::take, 0), false, &finder);
    const auto asked = live.waitCommand("clientgetids", 1);
    QVERIFY(asked);
    QCOMPARE(asked->get("cluid").value_or(""), std::string("someone+/="));
    QVERIFY(live.server->sendCommand("notifyclientids cluid=someone+\\/= clid=21 name=One|cluid=someone+\\/= clid=22 name=Two"));
    QVERIFY(live.server->sendCommand("error id=0 msg=ok return_code=" + escaped(QString::fromStdString(asked->get("return_code").value_or("")))));
    QTRY_COMPARE_WITH_TIMEOUT(finder.found.size(), 1, 20000);
    QCOMPARE(finder.found.first(), (QList<QPair<anyID, QString>>{{21, QStringLiteral("One")}, {22, QStringLiteral("Two")}}));
    // Nobody there: the empty result runs the task with no ids and reports nothing.
    live.view->clientIDCallbacks()->request(live.handler(), QStringLiteral("nobody"),
                                            VMXBindings::bind(&finder, &Finder::take, 0), false, &finder);
    const auto second = live.waitCommand("clientgetids", 2);
    QVERIFY(second);
    QVERIFY(live.server->sendCommand("error id=1281 msg=database\\sempty\\sresult\\sset return_code=" +
                                     escaped(QString::fromStdString(second->get("return_code").value_or("")))));
    QTRY_COMPARE_WITH_TIMEOUT(finder.found.size(), 2, 20000);
    QVERIFY(finder.found.last().isEmpty());
    for (const SvChat::Line& l : live.linesOf(TextMessageTarget_SERVER, 0, -1))
        QVERIFY2(!l.text.contains(QLatin1String("empty")), qPrintable(l.text));
}

// ---- devices

// An automatic reconnect does not tell again of the devices used in place
// of missing ones; a connection the user starts does.
void TestServerViewChat::deviceNoticeNotOnReconnect() {
    LiveView live;
    live.sound->playback.mode = "nosuchbackend";
    live.sound->playback.deviceDisplayName = QStringLiteral("Desk speakers");
    ConnectInfo profiles;
    profiles.playbackProfile = QStringLiteral("Default");
    QVERIFY(live.connect(profiles));
    QCOMPARE(live.seams.prompts->askedKeys().count(QStringLiteral("deviceReplaced")), 1);

    // Each connection goes to a fresh server of the same setup.
    ConnectInfo info = live.view->connectInfo();
    live.view->onDisconnectRequest(false);
    QTRY_VERIFY_WITH_TIMEOUT(live.view->getConnectStatus() == STATUS_DISCONNECTED, kLiveWaitMs);
    LoopbackServer again(live.config);
    again.start();
    info.port = again.port();
    live.view->onConnectToServer(info, true);
    QTRY_VERIFY_WITH_TIMEOUT(live.view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED, kLiveWaitMs);
    QCOMPARE(live.seams.prompts->askedKeys().count(QStringLiteral("deviceReplaced")), 1);
    // Once established, a profile switch tells of the missing device again.
    live.view->setPlaybackProfile(QStringLiteral("Default"));
    QCOMPARE(live.seams.prompts->askedKeys().count(QStringLiteral("deviceReplaced")), 2);

    live.view->onDisconnectRequest(false);
    QTRY_VERIFY_WITH_TIMEOUT(live.view->getConnectStatus() == STATUS_DISCONNECTED, kLiveWaitMs);
    LoopbackServer third(live.config);
    third.start();
    info.port = third.port();
    live.view->onConnectToServer(info, false);
    QTRY_VERIFY_WITH_TIMEOUT(live.view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED, kLiveWaitMs);
    QCOMPARE(live.seams.prompts->askedKeys().count(QStringLiteral("deviceReplaced")), 3);
    live.view->onDisconnectRequest(false);
    QTRY_VERIFY_WITH_TIMEOUT(live.view->getConnectStatus() == STATUS_DISCONNECTED, kLiveWaitMs);
}

void TestServerViewChat::devices() {
    // The profiles name a sound mode no backend provides: every device is
    // unknown to the library, the path a missing configured device takes,
    // whichever backends the program folder holds.
    LiveView live;
    live.sound->capture.mode = "nosuchbackend";
    live.sound->capture.deviceDisplayName = QStringLiteral("Desk microphone");
    live.sound->capture.voiceActivationLevel = -12.5f;
    live.sound->playback.mode = "nosuchbackend";
    live.sound->playback.device = QStringLiteral("play;channels=2;mask=4");
    live.sound->playback.deviceDisplayName = QStringLiteral("Desk speakers");
    live.sound->playback.volumeFactorWaveDb = -17.0f;
    QVERIFY(live.connect());
    QSignalSpy changed(live.view, &ServerView::soundDevicesChanged);

    live.view->setPlaybackProfile(QStringLiteral("Default"));
    QCOMPARE(live.view->getPlaybackProfileName(), QStringLiteral("Default"));
    QCOMPARE(live.view->replacedPlaybackDevice(), QStringLiteral("Desk speakers"));
    QVERIFY(live.sound->playbackValues.isEmpty());
    QCOMPARE(changed.size(), 0);
    QVERIFY(!live.view->isPlaybackDeviceOpen());

    live.view->setCaptureProfile(QStringLiteral("Talk"));
    QCOMPARE(live.view->replacedCaptureDevice(), QStringLiteral("Desk microphone"));
    QVERIFY(live.sound->preProcessor.isEmpty());
    QVERIFY(!live.view->isCaptureActivated());
    QCOMPARE(changed.size(), 0);
    // The notice names both devices, without blocking.
    QTRY_VERIFY_WITH_TIMEOUT(live.seams.prompts->askedKeys().contains(QStringLiteral("deviceReplaced")), 20000);
    {
        // The message dialog's setup variant, naming the profiles whose
        // devices were replaced; one at a time.
        const QStringList keys = live.seams.prompts->askedKeys();
        const SvPromptRequest notice = live.seams.prompts->asked().at(keys.lastIndexOf(QStringLiteral("deviceReplaced"))).request;
        QCOMPARE(int(notice.look), int(SvPromptRequest::MessageDialog));
        QCOMPARE(int(notice.kind), int(SvPromptRequest::Warning));
        QVERIFY(notice.withSoundSetup);
        QVERIFY(notice.onlyWhenNoMessageOpen);
        QCOMPARE(notice.playbackProfile, QStringLiteral("Default"));
        QCOMPARE(notice.captureProfile, QStringLiteral("Talk"));
        QVERIFY(notice.accessibleText.contains(QStringLiteral("Instead using: Desk microphone")));
    }

    // A profile that is no profile changes nothing.
    live.view->setPlaybackProfile(QStringLiteral("Nope"));
    QCOMPARE(live.view->getPlaybackProfileName(), QStringLiteral("Default"));
    live.view->setCaptureProfile(QStringLiteral("Nope"));
    QCOMPARE(live.view->getCaptureProfileName(), QStringLiteral("Talk"));

    // Choosing the active capture profile again turns capture off; the
    // empty playback profile closes the device and applies nothing.
    live.view->setCaptureProfile(QStringLiteral("Talk"));
    QCOMPARE(live.view->getCaptureProfileName(), QString());
    QCOMPARE(live.view->previousCaptureProfile(), QStringLiteral("Talk"));
    QCOMPARE(live.view->getTransmitMode(), 1);
    live.view->setPlaybackProfile(QString());
    QCOMPARE(live.view->previousPlaybackProfile(), QStringLiteral("Default"));
    QVERIFY(live.view->replacedPlaybackDevice().isEmpty());
    QVERIFY(live.sound->playbackValues.isEmpty());
    QCOMPARE(changed.size(), 2);
}

// With a backend that opens, the profile values reach the library as the
// exact texts the library parses: one decimal form for the voice level, two
// decimals for the wave volume.
void TestServerViewChat::deviceValuesReachTheLibraryAsText_data() {
    QTest::addColumn<float>("level");
    QTest::addColumn<float>("waveDb");
    QTest::addColumn<QByteArray>("levelText");
    QTest::addColumn<QByteArray>("waveText");
    QTest::newRow("fractions") << -12.5f << -17.0f << QByteArray("-12.5") << QByteArray("-17.00");
    QTest::newRow("zero") << 0.0f << 0.0f << QByteArray("0") << QByteArray("0.00");
    QTest::newRow("positive") << 7.25f << 3.5f << QByteArray("7.25") << QByteArray("3.50");
}

void TestServerViewChat::deviceValuesReachTheLibraryAsText() {
    QFETCH(float, level);
    QFETCH(float, waveDb);
    QFETCH(QByteArray, levelText);
    QFETCH(QByteArray, waveText);
    QTemporaryDir folder;
    const QString wav = folder.filePath(QStringLiteral("quiet.wav"));
    QVERIFY(writeToneWav(wav, 48000, 48000));
    LiveView live;
    live.sound->capture.mode = "file";
    live.sound->capture.device = QStringLiteral("cap;period=480;pace=fast;file=") + wav;
    live.sound->capture.voiceActivationLevel = level;
    live.sound->playback.mode = "file";
    live.sound->playback.volumeFactorWaveDb = waveDb;
    QVERIFY(live.connect());

    live.view->setPlaybackProfile(QStringLiteral("Default"));
    QVERIFY(live.view->isPlaybackDeviceOpen());
    QCOMPARE(live.sound->lastPlayback("volume_factor_wave"), waveText);
    live.view->setCaptureProfile(QStringLiteral("Talk"));
    QVERIFY(live.view->isCaptureActivated());
    QByteArray sentLevel = "<unset>";
    for (const auto& sent : live.sound->preProcessor)
        if (sent.key == "voiceactivation_level") sentLevel = sent.value;
    QCOMPARE(sentLevel, levelText);
    // The library took both values: they read back as the numbers.
    char* stored = nullptr;
    QCOMPARE(vmxclient_getPreProcessorConfigValue(live.handler(), "voiceactivation_level", &stored), 0u);
    QVERIFY(stored != nullptr);
    QCOMPARE(QByteArray(stored).toFloat(), level);
    vmxclient_freeMemory(stored);
    float wave = -1000.0f;
    QCOMPARE(vmxclient_getPlaybackConfigValueAsFloat(live.handler(), "volume_factor_wave", &wave), 0u);
    QCOMPARE(wave, waveDb);
}

int main(int argc, char** argv) {
    // The configuration folder (and with it the subscription cache) of this run.
    QTemporaryDir config;
    qputenv("VMX_CONFIG_DIR", config.path().toUtf8());
    QApplication app(argc, argv);
    TestServerViewChat test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_serverviewchat.moc"
