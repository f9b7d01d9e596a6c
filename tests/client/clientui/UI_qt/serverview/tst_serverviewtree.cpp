// The live tree of a real server view: the real library logged in to the
// loopback server, and after login and after every change of a table (made
// on the server's side, or by the user through the view) the view's tree
// must equal what the server holds for that session: channel ids, parents,
// order and names, and the clients with their channels and names. The
// model runs under QAbstractItemModelTester throughout. A second part feeds
// the move events straight into the view's slots and checks notification,
// line and kind of each case, the escaping of server text and the one-pass
// filling of the lines.

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QtTest>

#include <QDataStream>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <map>

#include "foundation/bbcodetext.h"
#include "foundation/textformat.h"
#include "contextactionindex.h"
#include "treeliveview.h"
#include "treeitem.h"
#include "treemodel.h"
#include "treereference.h"
#include "treeview.h"

#include <vmxclient/vmxclient_sound.h>

using namespace treelive;
using treetest::Reference;
using treetest::RefClient;

namespace {

constexpr int kWaitMs = 20000;

// What the server holds for the view's session, in the tree's terms.
Reference serverReference(LoopbackServer& server, std::map<uint64, QString>* channelNames,
                          std::map<anyID, QString>* clientNames)
{
    Reference ref;
    for (const ChannelSpec& c : server.channels()) {
        ref.placeChannel(c.cid, c.cpid, c.order);
        (*channelNames)[c.cid] = QString::fromStdString(c.name);
    }
    for (const auto& c : server.visibleClients(0)) {
        ref.clients[c.clid] = RefClient{c.channel, c.talkPower, c.talker, QString::fromStdString(c.nickname)};
        (*clientNames)[c.clid] = QString::fromStdString(c.nickname);
    }
    return ref;
}

// Empty when the view's tree equals the server's model.
QString difference(ServerView* view, LoopbackServer& server)
{
    std::map<uint64, QString> channelNames;
    std::map<anyID, QString> clientNames;
    const Reference ref = serverReference(server, &channelNames, &clientNames);
    TreeModel* model = view->treeModel();
    QString diff = treetest::compareTrees(*model, ref);
    if (!diff.isEmpty()) return diff;
    for (const auto& [id, name] : channelNames)
        if (model->getChannelItem(id)->getName() != name)
            return QStringLiteral("name of channel %1: %2").arg(id).arg(model->getChannelItem(id)->getName());
    for (const auto& [id, name] : clientNames)
        if (model->getClientItem(id)->getName() != name) return QStringLiteral("name of client %1").arg(id);
    return {};
}

std::string passwordWire(const char* plain) { return vmx::loopback::LiveModel::passwordWire(plain); }

// The library's log files of this run, each with its size so far.
std::map<QString, qint64> logSizes()
{
    std::map<QString, qint64> sizes;
    QDirIterator it(Process::get().logs.path(), {QStringLiteral("*.log")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        sizes[path] = QFileInfo(path).size();
    }
    return sizes;
}

// The ERROR lines written to the library's log files since the sizes taken.
QStringList errorLinesSince(const std::map<QString, qint64>& before)
{
    QStringList errors;
    for (const auto& [path, size] : logSizes()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const auto known = before.find(path);
        file.seek(known == before.end() ? 0 : known->second);
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.contains("|ERROR")) errors.append(QString::fromUtf8(line));
    }
    return errors;
}


// Starts the server and builds a view with the address, which connects by
// itself; true once established and the post-connect subscription ended.
bool connectView(LiveView& live, const QString& soundProfile = QString())
{
    live.server = std::make_unique<LoopbackServer>(live.config);
    live.server->start();
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = live.server->port();
    info.nickname = QStringLiteral("Chat Tester");
    info.soundPack = QStringLiteral("default");
    info.captureProfile = soundProfile;
    info.playbackProfile = soundProfile;
    live.view = new ServerView(nullptr, nullptr, info);
    if (!QTest::qWaitFor([&] { return live.view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED; }, 60000))
        return false;
    live.view->setSoundPackName(QStringLiteral("default"));
    return live.settle();
}

// Makes the channel the tree's current item, which the context slots act on.
void select(LiveView& live, uint64 channelID)
{
    TreeModel* model = live.view->treeModel();
    live.view->treeView()->setCurrentIndex(model->indexOf(model->getChannelItem(channelID)));
}


// The moving client of the move rows is a friend and their mover a blocked
// contact; the identity is the run's.
constexpr int kFriendStatus = 0;
class TwoContacts : public liveview::FixedIdentity {
public:
    using liveview::FixedIdentity::FixedIdentity;
    bool hasContact(const QString& uid) const override {
        return uid == QLatin1String("probeUid=") || uid == QLatin1String("moverUid=");
    }
    int contactStatus(const QString& uid) const override { return uid == QLatin1String("probeUid=") ? kFriendStatus : 1; }
};

}  // namespace

class TestServerViewTree : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void treeFollowsTheServer();
    void moveLines_data();
    void moveLines();
    void serverTextIsEscaped_data();
    void serverTextIsEscaped();
    void namesHoldingPlaceholdersStayAsTheyAre();
    void serverEventsThroughTheLibrary();
    void otherViewSeesTheTalker();
    void ownTalkStatus();
    void pushToTalkReleaseClosesOneDelayAfterTheLast();
    void playbackDeviceOpensWhenTheTabIsBuilt();
    void clientPageRefreshReadsThePrioritySpeakerMark();
    void selfMenuWhileDisconnectedLogsNoError();
    void hiddenQueryClientsChangeNothing();
    void newChannelSubscribedInSubscribeAllMode();
    void refusedAutoSubscriptionEndsThePostConnectRestore();
    void channelListArrivalExpandsTheTree();
    void ownClientAtLogin_data();
    void ownClientAtLogin();
};

void TestServerViewTree::initTestCase()
{
    Process::get();
}

// One login, then a table of changes; after each the tree equals the
// server's model. Rows run in order on the same connection.
void TestServerViewTree::treeFollowsTheServer()
{
    LiveView live;
    QVERIFY(connectView(live));
    QAbstractItemModelTester tester(live.view->treeModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    LoopbackServer& server = *live.server;
    QVERIFY2(QTest::qWaitFor([&] { return difference(live.view, server).isEmpty(); }, kWaitMs),
             qPrintable(difference(live.view, server)));
    const anyID own = live.ownId();
    QVERIFY(own != 0);

    const std::string ownId = std::to_string(own);
    struct Step {
        const char* name;
        std::function<bool()> act;
    };
    const std::vector<Step> steps = {
        {"client joins", [&] { return server.scriptJoin({20, kOther, "Neu %1 Gast"}, {{"client_talk_power", "30"}}); }},
        {"client switches", [&] { return server.scriptAs(20, "clientmove clid=20 cid=3"); }},
        {"client renamed", [&] { return server.scriptUpdateClient(20, {{"client_nickname", "Umbenannt"}}); }},
        {"talk power", [&] { return server.scriptUpdateClient(kFriend, {{"client_talk_power", "50"}}); }},
        {"talker", [&] { return server.scriptUpdateClient(kStranger, {{"client_is_talker", "1"}}); }},
        {"server creates channel",
         [&] { return server.scriptAs(0, "channelcreate channel_name=Neu\\sRaum cpid=2 channel_order=3"); }},
        {"client creates channel", [&] { return server.scriptAs(kFriend, "channelcreate channel_name=Zweiter"); }},
        {"server renames channel", [&] { return server.scriptAs(0, "channeledit cid=5 channel_name=Umbenannt"); }},
        {"server reorders channel", [&] { return server.scriptAs(0, "channeledit cid=4 channel_order=0"); }},
        {"server moves channel", [&] { return server.scriptAs(0, "channelmove cid=5 cpid=0 order=1"); }},
        {"channel moved below another", [&] { return server.scriptAs(kFriend, "channelmove cid=6 cpid=5 order=0"); }},
        {"description", [&] { return server.scriptAs(0, "channeledit cid=3 channel_description=Hallo\\sWelt"); }},
        {"password set",
         [&] { return server.scriptAs(0, "channeledit cid=4 channel_password=" + passwordWire("geheim")); }},
        {"server edit", [&] { return server.scriptAs(0, "serveredit sid=1 virtualserver_name=Anderer\\sServer"); }},
        {"client moved by server", [&] { return server.scriptAs(0, "clientmove clid=7 cid=1"); }},
        {"own client dropped on a channel",
         [&] {
             emit live.view->treeView()->moveClient(own, kChild);
             return QTest::qWaitFor([&] { return server.channelOf(0) == kChild; }, kWaitMs);
         }},
        {"own client moved by server", [&] { return server.scriptAs(0, "clientmove clid=" + ownId + " cid=2"); }},
        {"own double click into a password channel",
         [&] {
             live.seams.prompts->answer(QStringLiteral("channelPassword"), 0, QStringLiteral("geheim"));
             TreeItem* target = live.view->treeModel()->getChannelItem(kOther);
             if (target == nullptr) return false;
             // Through the tree view's own signal, as a double click sends it.
             emit live.view->treeView()->channelDoubleClicked(target);
             return QTest::qWaitFor([&] { return server.channelOf(0) == kOther; }, kWaitMs);
         }},
        {"server deletes channel", [&] { return server.scriptAs(0, "channeldelete cid=6 force=1"); }},
        {"client kicked", [&] { return server.scriptLeave(20, 5, "raus"); }},
        {"client times out", [&] { return server.scriptLeave(kStranger, 3, "<b>weg</b>"); }},
        {"client banned",
         [&] { return server.scriptJoin({21, kDefault, "Gebannt"}) && server.scriptLeave(21, 6, "grund", 60); }},
        {"client leaves", [&] { return server.scriptJoin({22, kParent, "Kurz"}) && server.scriptLeave(22, 8, "tsch"); }},
        {"unsubscribe one",
         [&] {
             select(live, kDefault);
             live.view->onUnsubscribeChannelRequest();
             return QTest::qWaitFor([&] { return server.subscriptions(0).count(kDefault) == 0; }, kWaitMs);
         }},
        {"subscribe one",
         [&] {
             select(live, kDefault);
             live.view->onSubscribeChannelRequest();
             return QTest::qWaitFor([&] { return server.subscriptions(0).count(kDefault) == 1; }, kWaitMs);
         }},
        {"unsubscribe family",
         [&] {
             live.view->subscribeToSubchannels(live.view->treeModel()->getChannelItem(kParent), false);
             return QTest::qWaitFor([&] { return server.subscriptions(0).count(kChild) == 0; }, kWaitMs);
         }},
        {"subscribe all",
         [&] {
             live.view->onSubscribeAllChannelRequest();
             return QTest::qWaitFor([&] { return server.subscriptions(0).count(kChild) == 1; }, kWaitMs);
         }},
    };
    for (const Step& step : steps) {
        QVERIFY2(step.act(), step.name);
        QVERIFY2(QTest::qWaitFor([&] { return difference(live.view, server).isEmpty(); }, kWaitMs),
                 qPrintable(QStringLiteral("%1: %2").arg(step.name, difference(live.view, server))));
    }
    // The own channel's bookkeeping followed the own moves.
    QCOMPARE(live.view->getCurrentChannelID(), kOther);
    QCOMPARE(live.view->getLastVisitedChannelID(), uint64(kParent));
}

// Each row is one event fed to the view's slot, as the library would report
// it, on a connected view. "own" is the own client; the own channel is 1.
void TestServerViewTree::moveLines_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("own");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("visibility");
    QTest::addColumn<int>("notification");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("kind");

    // Channels: 1 Default Channel (own), 2 Parent, 4 Other.
    QTest::newRow("connects into own") << "move" << false << 0 << 1 << 0 << 0x4112
                                       << "%L connected to channel %1" << 9;
    QTest::newRow("connects elsewhere") << "move" << false << 0 << 4 << 0 << 0x4111
                                        << "%L connected to channel %4" << 9;
    QTest::newRow("disconnects from own") << "move" << false << 1 << 0 << 2 << 0x4122 << "%L disconnected" << 10;
    QTest::newRow("disconnects elsewhere") << "move" << false << 4 << 0 << 2 << 0x4121 << "%L disconnected" << 10;
    QTest::newRow("appears in own") << "move" << false << 2 << 1 << 0 << 0x4211
                                    << "%L appears, coming from channel %2" << 11;
    QTest::newRow("appears elsewhere") << "move" << false << 2 << 4 << 0 << 0x4231
                                       << "%L appears, coming from channel %2" << 11;
    QTest::newRow("switches into own") << "move" << false << 2 << 1 << 1 << 0x4212
                                       << "%L switched from channel %2 to %1" << 12;
    QTest::newRow("switches out of own") << "move" << false << 1 << 2 << 1 << 0x4222
                                         << "%L switched from channel %1 to %2" << 12;
    QTest::newRow("switches elsewhere") << "move" << false << 2 << 4 << 1 << 0x4233
                                        << "%L switched from channel %2 to %4" << 12;
    QTest::newRow("leaves from own") << "move" << false << 1 << 2 << 2 << 0x4221
                                     << "%L left heading to channel %2" << 13;
    QTest::newRow("leaves elsewhere") << "move" << false << 4 << 2 << 2 << 0x4232
                                      << "%L left heading to channel %2" << 13;
    QTest::newRow("own switch") << "move" << true << 1 << 2 << 1 << 0x5001
                                << "You switched from channel %1 to %2" << 12;
    QTest::newRow("moved into own") << "moved" << false << 2 << 1 << 1 << 0x4312
                                    << "%L was moved from channel %2 to %1 by %M " << 12;
    QTest::newRow("moved out of view") << "moved" << false << 1 << 2 << 2 << 0x4321
                                       << "%L left, was moved to channel %2 by %M " << 13;
    QTest::newRow("moved into view") << "moved" << false << 4 << 2 << 0 << 0x4331
                                     << "%L appears, was moved from channel %4 by %M " << 11;
    QTest::newRow("own moved") << "moved" << true << 1 << 4 << 1 << 0x5002
                               << "You were moved from channel %1 to %4 by %M " << 12;
    QTest::newRow("kicked from own channel") << "kickchannel" << false << 1 << 2 << 1 << 0x4432
                                             << "%L was kicked from channel %1 by %M " << 12;
    QTest::newRow("kicked out of view") << "kickchannel" << false << 4 << 2 << 2 << 0x4442
                                        << "%L left: was kicked to channel %2 by %M " << 13;
    QTest::newRow("own kicked from channel") << "kickchannel" << true << 1 << 2 << 1 << 0x5102
                                             << "You were kicked from channel %1 by %M " << 15;
    QTest::newRow("kicked from server, own channel") << "kickserver" << false << 1 << 0 << 2 << 0x4482
                                                     << "%L was kicked from the server by %M " << 15;
    QTest::newRow("kicked from server elsewhere") << "kickserver" << false << 4 << 0 << 2 << 0x4481
                                                  << "%L was kicked from the server by %M " << 15;
    QTest::newRow("banned, own channel") << "ban" << false << 1 << 0 << 2 << 0x4502
                                         << "%L was banned permanently from the server by %M " << 16;
    QTest::newRow("banned elsewhere") << "ban" << false << 4 << 0 << 2 << 0x4501
                                      << "%L was banned permanently from the server by %M " << 16;
    QTest::newRow("timed out, own channel") << "timeout" << false << 1 << 0 << 2 << 0x4132
                                            << "%L dropped (ping timeout)" << 14;
    QTest::newRow("timed out elsewhere") << "timeout" << false << 4 << 0 << 2 << 0x4131
                                         << "%L dropped (ping timeout)" << 14;
}

void TestServerViewTree::moveLines()
{
    QFETCH(QString, event);
    QFETCH(bool, own);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, visibility);
    QFETCH(int, notification);
    QFETCH(QString, line);
    QFETCH(int, kind);

    static LiveView* live = nullptr;
    if (live == nullptr) {
        live = new LiveView;
        // The moving client is a friend, the mover a blocked contact.
        ServerViewSeams::current().identities = std::make_shared<TwoContacts>(Process::get().identity);
        QVERIFY(connectView(*live));
    }
    ServerView* view = live->view;
    TreeModel* model = view->treeModel();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const anyID ownId = view->getClientID();
    // The own client stands in channel 1 before each row.
    if (view->getCurrentChannelID() != kDefault)
        view->onClientMove(ownId, view->getCurrentChannelID(), kDefault, RETAIN_VISIBILITY, QString(),
                           QStringLiteral("Chat Tester"), 0, Process::get().ownUid, 0);
    QCOMPARE(view->getCurrentChannelID(), kDefault);

    const anyID subject = own ? ownId : anyID(30);
    const QString name = own ? QStringLiteral("Chat Tester") : QStringLiteral("Probe");
    const QString uid = own ? Process::get().ownUid : QStringLiteral("probeUid=");
    // Another client that leaves or moves must be in the tree first.
    if (!own && from != 0 && visibility != ENTER_VISIBILITY && model->getClientItem(subject) == nullptr)
        view->onClientMoveSubscription(subject, 0, from, ENTER_VISIBILITY, name, 0, uid, 0);
    if (!own && visibility == ENTER_VISIBILITY && model->getClientItem(subject) != nullptr)
        view->onClientMoveSubscription(subject, from, 0, LEAVE_VISIBILITY, name, 0, uid, 0);

    live->seams.notifications->clear();
    const qsizetype before = live->seams.chat->linesOf(live->handler()).size();
    const QString mover = QStringLiteral("Mover");
    const QString moverUid = QStringLiteral("moverUid=");
    if (event == "move")
        view->onClientMove(subject, from, to, visibility, QString(), name, 0, uid, 0);
    else if (event == "moved")
        view->onClientMoveMoved(subject, from, to, visibility, 40, mover, moverUid, QString(), name, 0, uid, 0);
    else if (event == "kickchannel")
        view->onClientKickFromChannel(subject, from, to, visibility, 40, mover, moverUid, QString(), name, 0, uid, 0);
    else if (event == "kickserver")
        view->onClientKickFromServer(subject, from, to, visibility, 40, mover, moverUid, QString(), name, 0, uid, 0);
    else if (event == "ban")
        view->onClientBanFromServer(subject, from, to, visibility, 40, mover, moverUid, 0, QString(), name, 0, uid, 0);
    else
        view->onClientMoveTimeout(subject, from, to, visibility, QString(), name, 0, uid, 0);

    QCOMPARE(live->seams.notifications->playedIds(live->handler()), QList<int>{notification});
    // Its sound is played for the moving client's contact, found by the
    // event's unique identifier; the own client's rows name no contact,
    // not even the mover's.
    QCOMPARE(live->seams.notifications->played().first().contactStatus,
             own ? SvNotifications::NoContact : int(kFriendStatus));
    const QList<SvChat::Line> lines = live->seams.chat->linesOf(live->handler()).mid(before);
    QCOMPARE(lines.size(), 1);
    QString expected = line;
    const auto link = [&](uint64 id) {
        return channelLinkBBCode(id, model->getChannelItem(id) ? model->getChannelItem(id)->getName() : QString(), true,
                                 false);
    };
    expected.replace(QStringLiteral("%L"), clientLinkBBCode(subject, name, uid, true, false));
    expected.replace(QStringLiteral("%M"), clientLinkBBCode(40, mover, moverUid, true, false));
    for (int id : {1, 2, 4}) expected.replace(QStringLiteral("%%1").arg(id), link(id));
    QCOMPARE(lines.first().text, expected);
    QCOMPARE(lines.first().kind, kind);
    // The tree: the subject stands where the event left it.
    TreeItem* item = model->getClientItem(subject);
    if (visibility == LEAVE_VISIBILITY || to == 0) {
        QVERIFY(item == nullptr);
    } else {
        QVERIFY(item != nullptr);
        QCOMPARE(item->getParent()->getID(), uint64(to));
    }
    if (QTest::currentDataTag() == QByteArray("timed out elsewhere")) {
        delete live;
        live = nullptr;
    }
}

// Reasons and time-out messages from the server are shown as text.
void TestServerViewTree::serverTextIsEscaped_data()
{
    QTest::addColumn<QString>("event");
    QTest::newRow("disconnect") << "move";
    QTest::newRow("time-out") << "timeout";
    QTest::newRow("kick") << "kickserver";
    QTest::newRow("ban") << "ban";
    QTest::newRow("moved") << "moved";
}

void TestServerViewTree::serverTextIsEscaped()
{
    QFETCH(QString, event);
    LiveView live;
    QVERIFY(connectView(live));
    ServerView* view = live.view;
    const QString reason = QStringLiteral("<b>bold</b> & %1");
    const QString uid = QStringLiteral("probeUid=");
    view->onClientMoveSubscription(31, 0, kOther, ENTER_VISIBILITY, QStringLiteral("Probe"), 0, uid, 0);
    const qsizetype before = live.chat().linesOf(live.handler()).size();
    if (event == "move")
        view->onClientMove(31, kOther, 0, LEAVE_VISIBILITY, reason, QStringLiteral("Probe"), 0, uid, 0);
    else if (event == "timeout")
        view->onClientMoveTimeout(31, kOther, 0, LEAVE_VISIBILITY, reason, QStringLiteral("Probe"), 0, uid, 0);
    else if (event == "kickserver")
        view->onClientKickFromServer(31, kOther, 0, LEAVE_VISIBILITY, 0, QString(), QString(), reason,
                                     QStringLiteral("Probe"), 0, uid, 0);
    else if (event == "ban")
        view->onClientBanFromServer(31, kOther, 0, LEAVE_VISIBILITY, 0, QString(), QString(), 90061, reason,
                                    QStringLiteral("Probe"), 0, uid, 0);
    else
        view->onClientMoveMoved(31, kOther, kParent, RETAIN_VISIBILITY, 0, QString(), QString(), reason,
                                QStringLiteral("Probe"), 0, uid, 0);
    const QList<SvChat::Line> lines = live.chat().linesOf(live.handler()).mid(before);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(!lines.first().text.contains(QStringLiteral("<b>")), qPrintable(lines.first().text));
    QVERIFY2(lines.first().text.contains(escapeHtml(reason)), qPrintable(lines.first().text));
    QVERIFY(!lines.first().html.contains(QStringLiteral("<b>bold")));
    if (event == "ban") QVERIFY(lines.first().text.contains(QStringLiteral("for ")));
}

// A name holding "%1" is shown as it is, never filled with the next value.
void TestServerViewTree::namesHoldingPlaceholdersStayAsTheyAre()
{
    LiveView live;
    QVERIFY(connectView(live));
    ServerView* view = live.view;
    const QString tricky = QStringLiteral("Mr %1 %2");
    const QString uid = QStringLiteral("tricky=");
    view->onClientMoveSubscription(32, 0, kParent, ENTER_VISIBILITY, tricky, 0, uid, 0);
    const qsizetype before = live.chat().linesOf(live.handler()).size();
    view->onClientMove(32, kParent, kOther, RETAIN_VISIBILITY, QString(), tricky, 0, uid, 0);
    view->onClientMoveMoved(32, kOther, kParent, RETAIN_VISIBILITY, 33, QStringLiteral("Mover %1"),
                            QStringLiteral("m="), QString(), tricky, 0, uid, 0);
    const QList<SvChat::Line> lines = live.chat().linesOf(live.handler()).mid(before);
    QCOMPARE(lines.size(), 2);
    const QString parent = channelLinkBBCode(kParent, QStringLiteral("Parent"), true, false);
    const QString other = channelLinkBBCode(kOther, QStringLiteral("Other"), true, false);
    QCOMPARE(lines.at(0).text, QStringLiteral("%1 switched from channel %2 to %3")
                                   .arg(clientLinkBBCode(32, tricky, uid, true, false), parent, other));
    QCOMPARE(lines.at(1).text, QStringLiteral("%1 was moved from channel %2 to %3 by %4 ")
                                   .arg(clientLinkBBCode(32, tricky, uid, true, false), other, parent,
                                        clientLinkBBCode(33, QStringLiteral("Mover %1"), QStringLiteral("m="), true,
                                                         false)));
}

// Changes made on the server reach the view through the library's
// callbacks; each gives one notification and one line of its kind.
void TestServerViewTree::serverEventsThroughTheLibrary()
{
    LiveView live;
    QVERIFY(connectView(live));
    QAbstractItemModelTester tester(live.view->treeModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    LoopbackServer& server = *live.server;
    const QString serverLink = channelLinkBBCode(0, QStringLiteral("Loopback Server"), true, false);
    const auto channel = [](uint64 id, const char* name) {
        return channelLinkBBCode(id, QString::fromUtf8(name), true, false);
    };
    const QString friendLink = [&] {
        return clientLinkBBCode(kFriend, QStringLiteral("Friend"), live.clientUid(kFriend), true, false);
    }();
    const anyID own = live.ownId();
    QVERIFY(own != 0);
    const std::string ownId = std::to_string(own);
    // A client's identifier as the library knew it before the row ran: a
    // client that leaves takes it along.
    std::map<anyID, QString> knownUids;
    const auto uid = [&](anyID clid) {
        const auto it = knownUids.find(clid);
        return it != knownUids.end() ? it->second : live.clientUid(clid);
    };
    const auto wanderer = [&] { return clientLinkBBCode(26, QStringLiteral("Wanderer"), uid(26), true, false); };
    struct Step {
        const char* name;
        std::function<bool()> act;
        int notification;
        int kind;
        std::function<QString()> line;  // null: only the notification and kind are checked
    };
    const std::vector<Step> steps = {
        {"server edits a channel", [&] { return server.scriptAs(0, "channeledit cid=4 channel_name=Andere"); },
         0x2323, 8, nullptr},
        {"client renames a channel", [&] { return server.scriptAs(kFriend, "channeledit cid=2 channel_name=Eltern"); },
         0x2322, 8,
         [&] { return QStringLiteral("Channel %1 was renamed to %2 by %3").arg(channel(2, "Parent"), channel(2, "Eltern"), friendLink); }},
        {"client creates a channel", [&] { return server.scriptAs(kFriend, "channelcreate channel_name=Neu"); },
         0x2102, 5, [&] { return QStringLiteral("Channel %1 created by %2").arg(channel(5, "Neu"), friendLink); }},
        {"server moves a channel", [&] { return server.scriptAs(0, "channelmove cid=5 cpid=2 order=0"); }, 0x2402, 7,
         nullptr},
        {"server deletes a channel", [&] { return server.scriptAs(0, "channeldelete cid=5 force=1"); }, 0x2203, 6,
         nullptr},
        {"client renamed with a placeholder",
         [&] { return server.scriptUpdateClient(kStranger, {{"client_nickname", "Neo %1"}}); }, 0x4352, 12,
         [&] { return QStringLiteral("%1 is now known as %2")
             .arg(clientLinkBBCode(kStranger, QStringLiteral("Stranger"), live.clientUid(kStranger), true, false),
                  markTextDirection(QStringLiteral("Neo %1"), 1)); }},
        {"client joins another channel", [&] { return server.scriptJoin({25, kOther, "Gast"}); }, 0x4111, 9,
         nullptr},
        {"client switches into the own channel", [&] { return server.scriptAs(25, "clientmove clid=25 cid=1"); },
         0x4212, 12, nullptr},
        {"client times out", [&] { return server.scriptLeave(25, 3, "<i>weg</i>"); }, 0x4132, 14, nullptr},
        // The move family, each made by the server's model and read back by
        // the library before the bridge hands it to the view.
        {"client connects into the own channel", [&] { return server.scriptJoin({26, kDefault, "Wanderer"}); },
         0x4112, 9, [&] { return QStringLiteral("%1 connected to channel %2").arg(wanderer(), channel(1, "Default Channel")); }},
        {"client switches out of the own channel", [&] { return server.scriptAs(26, "clientmove clid=26 cid=2"); },
         0x4222, 12,
         [&] { return QStringLiteral("%1 switched from channel %2 to %3")
             .arg(wanderer(), channel(1, "Default Channel"), channel(2, "Eltern")); }},
        {"client moved into the own channel", [&] { return server.scriptAs(kFriend, "clientmove clid=26 cid=1"); },
         0x4312, 12,
         [&] { return QStringLiteral("%1 was moved from channel %2 to %3 by %4 ")
             .arg(wanderer(), channel(2, "Eltern"), channel(1, "Default Channel"), friendLink); }},
        {"own client moved", [&] { return server.scriptAs(kFriend, "clientmove clid=" + ownId + " cid=4"); }, 0x5002,
         12,
         [&] { return QStringLiteral("You were moved from channel %1 to %2 by %3 ")
             .arg(channel(1, "Default Channel"), channel(4, "Andere"), friendLink); }},
        {"own client switches", [&] {
             // The user's own move, sent by the view.
             live.view->onMoveClientRequest(own, 2, false);
             return true;
         }, 0x5001,
         12, [&] { return QStringLiteral("You switched from channel %1 to %2").arg(channel(4, "Andere"), channel(2, "Eltern")); }},
        {"client switches into the own channel again", [&] { return server.scriptAs(26, "clientmove clid=26 cid=2"); },
         0x4212, 12,
         [&] { return QStringLiteral("%1 switched from channel %2 to %3")
             .arg(wanderer(), channel(1, "Default Channel"), channel(2, "Eltern")); }},
        {"client kicked from the own channel",
         [&] { return server.scriptAs(kFriend, "clientkick clid=26 reasonid=4 reasonmsg=<b>raus<\\/b>"); }, 0x4432, 12,
         [&] { return QStringLiteral("%1 was kicked from channel %2 by %3 (&lt;b&gt;raus&lt;/b&gt;)")
             .arg(wanderer(), channel(2, "Eltern"), friendLink); }},
        {"own client kicked from the channel",
         [&] { return server.scriptAs(kFriend, "clientkick clid=" + ownId + " reasonid=4"); }, 0x5102, 15,
         [&] { return QStringLiteral("You were kicked from channel %1 by %2 ").arg(channel(2, "Eltern"), friendLink); }},
        {"client kicked from the server out of the own channel",
         [&] { return server.scriptAs(kFriend, "clientkick clid=26 reasonid=5"); }, 0x4482, 15,
         [&] { return QStringLiteral("%1 was kicked from the server by %2 ").arg(wanderer(), friendLink); }},
        {"client kicked from the server elsewhere",
         [&] { return server.scriptAs(kFriend, "clientkick clid=9 reasonid=5"); }, 0x4481, 15,
         [&] { return QStringLiteral("%1 was kicked from the server by %2 ")
             .arg(clientLinkBBCode(kStranger, QStringLiteral("Neo %1"), uid(kStranger), true, false),
                  friendLink); }},
        {"client joins to be banned", [&] { return server.scriptJoin({27, kDefault, "Gebannt"}); }, 0x4112, 9,
         nullptr},
        {"client banned from the own channel", [&] { return server.scriptLeave(27, 6, "grund"); }, 0x4502, 16,
         nullptr},
        {"client joins elsewhere to leave", [&] { return server.scriptJoin({28, kOther, "Kurz"}); }, 0x4111, 9,
         nullptr},
        {"client disconnects elsewhere", [&] { return server.scriptLeave(28, 8, ""); }, 0x4121, 10,
         [&] { return QStringLiteral("%1 disconnected")
             .arg(clientLinkBBCode(28, QStringLiteral("Kurz"), uid(28), true, false)); }},
    };
    Q_UNUSED(serverLink);
    for (const Step& step : steps) {
        live.seams.notifications->clear();
        const qsizetype before = live.chat().linesOf(live.handler()).size();
        for (const auto& c : server.visibleClients(0))
            if (const QString u = live.clientUid(c.clid); !u.isEmpty()) knownUids[c.clid] = u;
        QVERIFY2(step.act(), step.name);
        QVERIFY2(QTest::qWaitFor([&] { return !live.seams.notifications->playedIds(live.handler()).isEmpty(); },
                                 kWaitMs),
                 step.name);
        QTest::qWait(50);
        const QList<int> played = live.seams.notifications->playedIds(live.handler());
        QVERIFY2(played == QList<int>{step.notification},
                 qPrintable(QStringLiteral("%1: played %2").arg(QString::fromUtf8(step.name)).arg(played.value(0), 0, 16)));
        const QList<SvChat::Line> lines = live.chat().linesOf(live.handler()).mid(before);
        QVERIFY2(lines.size() == 1, step.name);
        QCOMPARE(lines.first().kind, step.kind);
        if (step.line) QCOMPARE(lines.first().text, step.line());
        // Server text never arrives as markup.
        QVERIFY2(!lines.first().text.contains(QStringLiteral("<i>")), qPrintable(lines.first().text));
        QVERIFY2(QTest::qWaitFor([&] { return difference(live.view, server).isEmpty(); }, kWaitMs),
                 qPrintable(QStringLiteral("%1: %2").arg(step.name, difference(live.view, server))));
    }
}


// Two views on one server in the same channel: while the first sends voice
// from the file backend, the second shows it talking, and stops showing it
// when the capture ends.
void TestServerViewTree::otherViewSeesTheTalker()
{
    LiveView live;
    QVERIFY(connectView(live));
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = live.server->port();
    info.nickname = QStringLiteral("Listener");
    std::unique_ptr<ServerView> listener(new ServerView(nullptr, nullptr, info));
    QVERIFY(QTest::qWaitFor([&] { return listener->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED; }, 60000));
    const anyID talker = live.ownId();
    QVERIFY(QTest::qWaitFor([&] { return listener->treeModel()->getClientItem(talker) != nullptr; }, kWaitMs));
    QCOMPARE(listener->getCurrentChannelID(), live.view->getCurrentChannelID());

    QTemporaryDir folder;
    const QString wav = folder.filePath(QStringLiteral("tone.wav"));
    QVERIFY(writeToneWav(wav, 48000, 48000 * 3));
    QCOMPARE(vmxclient_openPlaybackDevice(listener->getServerConnectionHandlerID(), "file", ""), 0u);
    const QByteArray device = "cap;period=480;pace=fast;file=" + wav.toUtf8();
    const uint64 h = live.handler();
    vmxclient_closeCaptureDevice(h);
    QCOMPARE(vmxclient_openCaptureDevice(h, "file", device.constData()), 0u);
    QCOMPARE(vmxclient_setPreProcessorConfigValue(h, "vad", "false"), 0u);
    vmxclient_setClientSelfVariableAsInt(h, client_input_deactivated, 0);
    vmxclient_flushClientSelfUpdates(h, nullptr);
    vmxclient_activateCaptureDevice(h);

    QVERIFY(QTest::qWaitFor([&] {
        TreeItem* item = listener->treeModel()->getClientItem(talker);
        return item != nullptr && item->isTalking();
    }, kWaitMs));
    QCOMPARE(vmxclient_closeCaptureDevice(h), 0u);
    QVERIFY(QTest::qWaitFor([&] {
        TreeItem* item = listener->treeModel()->getClientItem(talker);
        return item != nullptr && !item->isTalking();
    }, kWaitMs));

    listener->onDisconnectRequest(false);
    (void)QTest::qWaitFor([&] { return listener->getConnectStatus() == STATUS_DISCONNECTED; }, kWaitMs);
}

// The own talking lowers the playback by the echo reduction and clicks;
// talk power given by the server is told with its line.
// Push-to-talk released with a delay: one timer, started again by every
// release. Press, release, press, release within the delay keeps the
// microphone open until one delay after the second release; the first
// release's delay ending while the second burst is held closes nothing.
// (Each release starting a timer of its own closed the microphone one delay
// after the first release and cut the second burst short.) The ticks are
// handed over by the test: the delay itself never ends during it.
void TestServerViewTree::pushToTalkReleaseClosesOneDelayAfterTheLast()
{
    LiveView live;
    live.sound->capture.delayPushToTalk = true;
    live.sound->capture.delayPushToTalkMs = 3600000;
    QVERIFY(connectView(live, QStringLiteral("Talk")));
    ServerView* view = live.view;
    QVERIFY(ServerView::pushToTalkReleaseDelayed());
    const auto deactivated = [&] {
        int value = -1;
        vmxclient_getClientSelfVariableAsInt(live.handler(), client_input_deactivated, &value);
        return value;
    };
    const auto press = [&] {
        view->setInputDeactivated(false);
        view->setLocalMicrophone(true);
    };
    const auto release = [&] {
        view->deactivateInputDelayed();
        view->setLocalMicrophone(false);
    };
    const auto tick = [&] {
        QTimerEvent event(view->pushToTalkReleaseTimerId());
        QCoreApplication::sendEvent(view, &event);
    };

    press();
    QCOMPARE(deactivated(), 0);
    release();
    QVERIFY(view->pushToTalkReleaseTimerId() != 0);
    press();
    // The first delay ends while the key is held again: nothing closes.
    tick();
    QCOMPARE(deactivated(), 0);
    QCOMPARE(view->pushToTalkReleaseTimerId(), 0);
    release();
    press();
    release();
    // One delay runs, from the last release.
    QVERIFY(view->pushToTalkReleaseTimerId() != 0);
    QCOMPARE(deactivated(), 0);
    tick();
    QCOMPARE(deactivated(), 1);
    QCOMPARE(view->pushToTalkReleaseTimerId(), 0);
}

// A tab opens its playback profile's device as it is built, before any
// connection: its values reach the library at once.
void TestServerViewTree::playbackDeviceOpensWhenTheTabIsBuilt()
{
    LiveView live;
    live.sound->playback.volumeFactorWaveDb = -17.0f;
    ConnectInfo info;
    info.playbackProfile = QStringLiteral("Talk");
    ServerView idle(nullptr, nullptr, info);
    QCOMPARE(live.sound->lastPlayback("volume_factor_wave"), QByteArray("-17.00"));
    QCOMPARE(idle.getConnectStatus(), int(STATUS_DISCONNECTED));
}

// Showing a client page again reads the client's priority speaker mark
// into the "&Priority Speaker" action.
void TestServerViewTree::clientPageRefreshReadsThePrioritySpeakerMark()
{
    LiveView live;
    live.mainWindow->mode = 0;  // everything subscribed: the friend is in view
    QVERIFY(connectView(live));
    QVERIFY(QTest::qWaitFor([&] { return live.view->treeModel()->getClientItem(kFriend) != nullptr; }, kWaitMs));
    ServerView* view = live.view;
    QAction* priority = view->contextAction(contextaction::A_PrioritySpeaker);
    QVERIFY(priority);
    priority->setChecked(false);
    QVERIFY(live.server->scriptUpdateClient(kFriend, {{"client_is_priority_speaker", "1"}}));
    QVERIFY(QTest::qWaitFor([&] {
        TreeItem* item = view->treeModel()->getClientItem(kFriend);
        return item != nullptr && item->isPrioritySpeaker();
    }, kWaitMs));
    // The first request asks for the variables; the next shows the page.
    view->onClientInfoUpdateRequest(kFriend);
    QVERIFY(live.waitCommand("clientgetvariables"));
    QVERIFY(live.settle());
    view->onClientInfoUpdateRequest(kFriend);
    QVERIFY(priority->isChecked());
    QVERIFY(live.server->scriptUpdateClient(kFriend, {{"client_is_priority_speaker", "0"}}));
    QVERIFY(QTest::qWaitFor([&] { return !view->treeModel()->getClientItem(kFriend)->isPrioritySpeaker(); }, kWaitMs));
    view->onClientInfoUpdateRequest(kFriend);
    QVERIFY(!priority->isChecked());
}

// The Self menu of a tab that is not connected: "not connected" is its
// normal state, neither the talk request nor the avatar flag logs an error.
void TestServerViewTree::selfMenuWhileDisconnectedLogsNoError()
{
    LiveView live;
    ServerView idle(nullptr, nullptr, ConnectInfo());
    const std::map<QString, qint64> before = logSizes();
    const QList<QAction*> actions = idle.getSelfActions();
    QVERIFY(!actions.isEmpty());
    const QStringList errors = errorLinesSince(before);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
}

void TestServerViewTree::ownTalkStatus()
{
    LiveView live;
    live.sound->capture.echoReduction = true;
    live.sound->capture.echoReductionDb = 10;
    live.sound->playback.playMicClicksOnOwn = true;
    live.sound->playback.playMicClicksOnOthers = false;
    QVERIFY(connectView(live, QStringLiteral("Talk")));
    ServerView* view = live.view;
    const anyID own = live.ownId();
    QCOMPARE(view->getSoundPackName(), QStringLiteral("default"));

    live.seams.notifications->clear();
    view->onTalkStatusChange(1, 0, own);
    QCOMPARE(live.sound->lastPlayback("volume_modifier"), QByteArray("-10"));
    QVERIFY(view->treeModel()->getClientItem(own)->isTalking());
    view->onTalkStatusChange(0, 0, own);
    QCOMPARE(live.sound->lastPlayback("volume_modifier"), QByteArray("0"));
    QVERIFY(!view->treeModel()->getClientItem(own)->isTalking());
    // Another client's talking clicks only with the others' option on.
    view->onTalkStatusChange(1, 0, kFriend);
    view->onTalkStatusChange(0, 0, kFriend);
    QCOMPARE(live.seams.notifications->playedIds(live.handler()), (QList<int>{0xb005, 0xb004}));

    const qsizetype before = live.chat().linesOf(live.handler()).size();
    live.seams.notifications->clear();
    QVERIFY(live.server->scriptUpdateClient(own, {{"client_is_talker", "1"}}));
    QVERIFY(QTest::qWaitFor([&] { return view->treeModel()->getClientItem(own)->isTalker(); }, kWaitMs));
    const QList<SvChat::Line> lines = live.chat().linesOf(live.handler()).mid(before);
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().text, QStringLiteral("Talk power granted"));
    QCOMPARE(lines.first().kind, 24);
    QCOMPARE(live.seams.notifications->playedIds(live.handler()), QList<int>{0x5004});
}

// While the view hides server-query clients their moves add nothing, print
// nothing and play nothing; a normal client with the same event is shown.
void TestServerViewTree::hiddenQueryClientsChangeNothing()
{
    LiveView live;
    QVERIFY(connectView(live));
    ServerView* view = live.view;
    QVERIFY(!view->isShowingServerQueryClients());
    live.seams.notifications->clear();
    const qsizetype before = live.chat().linesOf(live.handler()).size();
    view->onClientMove(60, 0, kDefault, ENTER_VISIBILITY, QString(), QStringLiteral("Query"), 1,
                       QStringLiteral("q="), 0);
    view->onClientMoveSubscription(61, 0, kDefault, ENTER_VISIBILITY, QStringLiteral("Query 2"), 1,
                                   QStringLiteral("q2="), 0);
    QVERIFY(view->treeModel()->getClientItem(60) == nullptr);
    QVERIFY(view->treeModel()->getClientItem(61) == nullptr);
    QCOMPARE(live.chat().linesOf(live.handler()).size(), before);
    QVERIFY(live.seams.notifications->playedIds(live.handler()).isEmpty());
    view->onClientMove(62, 0, kDefault, ENTER_VISIBILITY, QString(), QStringLiteral("Person"), 0,
                       QStringLiteral("p="), 0);
    QVERIFY(view->treeModel()->getClientItem(62) != nullptr);
    QCOMPARE(live.seams.notifications->playedIds(live.handler()), QList<int>{0x4112});
}

// The own needed permissions as a server that lets a client subscribe to
// any number of channels grants them.
class UnlimitedSubscriptions : public SvPermissions {
public:
    class Manager : public SvPermissionsManager {
    public:
        using SvPermissionsManager::SvPermissionsManager;
        int getNeededPermission(const QString& name, bool* known) const override {
            const bool mine = name == QLatin1String("i_client_max_channel_subscriptions");
            if (known != nullptr) *known = mine;
            return mine ? -1 : 0;
        }
        bool hasNeededPermissions() const override { return true; }
    };
    SvPermissionsManager* makeManager(uint64, QObject* parent) override { return new Manager(parent); }
};

// "Subscribe to all channels" on a server that subscribes every channel at
// login: a sub-channel someone creates later is subscribed too, as the
// library reports it, not left "Not subscribed".
void TestServerViewTree::newChannelSubscribedInSubscribeAllMode()
{
    LiveView live;
    // Into the fresh seams the live view installed.
    ServerViewSeams::current().permissions = std::make_shared<UnlimitedSubscriptions>();
    live.config.loginRules.subscribeAll = true;
    live.mainWindow->mode = 0;
    QVERIFY(connectView(live));
    QCOMPARE(live.view->permissionsManager()->getNeededPermission(QStringLiteral("i_client_max_channel_subscriptions")), -1);
    LoopbackServer& server = *live.server;
    QVERIFY(server.scriptAs(kFriend, "channelcreate channel_name=Unterkanal cpid=" + std::to_string(kParent)));
    uint64 created = 0;
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (const ChannelSpec& c : server.channels())
                if (c.name == "Unterkanal") created = c.cid;
            return created != 0 && live.view->treeModel()->getChannelItem(created) != nullptr;
        },
        kWaitMs));
    auto subscribed = [&] {
        int flag = 0;
        return vmxclient_getChannelVariableAsInt(live.handler(), created, channel_flag_are_subscribed, &flag) == 0 &&
               flag != 0;
    };
    QVERIFY2(QTest::qWaitFor(subscribed, kWaitMs),
             qPrintable(QStringLiteral("channel %1 not subscribed after %2 subscribe requests")
                            .arg(created)
                            .arg(live.commands("channelsubscribe").size())));
    QVERIFY(server.subscriptions(0).count(created) == 1);
}

// After login in "Subscribe to all channels" mode the view waits for a
// subscription answer before it scrolls to the own client. When the server
// refuses the automatic subscription of a channel someone created, that
// refusal is the answer: the view scrolls to the own client and stops
// waiting (it used to keep waiting, and the tree stayed where it was).
void TestServerViewTree::refusedAutoSubscriptionEndsThePostConnectRestore()
{
    LiveView live;
    ServerViewSeams::current().permissions = std::make_shared<UnlimitedSubscriptions>();
    live.config.loginRules.subscribeAll = true;
    live.mainWindow->mode = 0;
    QVERIFY(connectView(live));
    QVERIFY(live.view->isPostConnectRestorePending());
    // A tree a few rows high, scrolled to its end, so that the own client
    // near the top is out of sight.
    TreeView* tree = live.view->treeView();
    tree->setFixedHeight(tree->sizeHintForRow(0) * 3 + 2 * tree->frameWidth());
    live.view->show();
    QVERIFY(QTest::qWaitForWindowExposed(live.view));
    const QModelIndex own = live.view->treeModel()->indexOf(live.view->treeModel()->getClientItem(live.ownId()));
    QVERIFY(own.isValid());
    const auto ownInSight = [&] { return tree->viewport()->rect().intersects(tree->visualRect(own)); };
    tree->scrollToBottom();
    QVERIFY(!ownInSight());

    LoopbackServer& server = *live.server;
    server.failNext("channelsubscribe", 0x0A08, "insufficient client permissions");
    QVERIFY(server.scriptAs(kFriend, "channelcreate channel_name=Refused cpid=" + std::to_string(kOther)));
    QVERIFY(live.waitCommand("channelsubscribe").has_value());
    // The refusal reaches the chat through the server-error handling after
    // the answer callback has run.
    const auto refusalPrinted = [&] {
        for (const SvChat::Line& line : live.linesOf(TextMessageTarget_SERVER, 0, TextMessageType_ServerError))
            if (line.text.contains(QLatin1String("insufficient client permissions"))) return true;
        return false;
    };
    QVERIFY(QTest::qWaitFor(refusalPrinted, kWaitMs));
    QVERIFY(!live.view->isPostConnectRestorePending());
    QVERIFY(ownInSight());
}

// When the library reports that the channel list has arrived (the
// establishing status), the tree shows every channel opened, not only marked
// so in the model (the rows stayed folded until the next status).
void TestServerViewTree::channelListArrivalExpandsTheTree()
{
    LiveView live;
    QVERIFY(connectView(live));
    TreeView* tree = live.view->treeView();
    TreeModel* model = live.view->treeModel();
    tree->collapseAll();
    model->setAllChannelsExpanded(false);
    live.view->onConnectStatusChange(STATUS_CONNECTION_ESTABLISHING, 0);
    for (const uint64 channel : {kParent, kOther}) {
        TreeItem* item = model->getChannelItem(channel);
        QVERIFY(item->isExpanded());
        QVERIFY2(tree->isExpanded(model->indexOf(item)), qPrintable(item->getName()));
    }
}

// The own client at login, announced as servers do it: as come into view
// through its subscriptions (reason 2), or as having just connected (old
// channel 0, reason 0) on its own before the others. Either way it shows up
// in its channel as its first appearance: no "connected" line or sound of
// its own, and no ERROR in the log.
void TestServerViewTree::ownClientAtLogin_data()
{
    QTest::addColumn<int>("reason");
    QTest::newRow("through its subscriptions") << 2;
    QTest::newRow("as just connected") << 0;
}

void TestServerViewTree::ownClientAtLogin()
{
    QFETCH(int, reason);
    LiveView live;
    live.config.ownEnterReason = reason;
    const std::map<QString, qint64> before = logSizes();
    QVERIFY(connectView(live));
    LoopbackServer& server = *live.server;
    QVERIFY2(QTest::qWaitFor([&] { return difference(live.view, server).isEmpty(); }, kWaitMs),
             qPrintable(difference(live.view, server)));
    const anyID own = live.ownId();
    QVERIFY(live.view->treeModel()->getClientItem(own) != nullptr);
    QCOMPARE(live.view->getCurrentChannelID(), uint64(server.channelOf(0)));
    for (const SvChat::Line& line : live.chat().linesOf(live.handler()))
        QVERIFY2(line.kind != TextMessageType_ClientConnected, qPrintable(line.text));
    // The sounds of a client connecting into the own channel and elsewhere.
    for (const int connected : {0x4112, 0x4111})
        QVERIFY(!live.seams.notifications->playedIds(live.handler()).contains(connected));
    const QStringList errors = errorLinesSince(before);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestServerViewTree)
#include "tst_serverviewtree.moc"
