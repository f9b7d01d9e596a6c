// The bridge end to end: the real library logged in to the loopback server,
// events arriving as queued signals on the UI thread, and server answers
// finding their requester by return code.

#include "bridgetestserver.h"
#include "errorcallbacklist.h"
#include "evtconverter.h"

#include <QTemporaryDir>
#include <QTest>

using namespace bridgetest;

namespace {

struct Move {
    anyID clientID;
    uint64 oldChannelID;
    uint64 newChannelID;
    QString clientName;
    int clientType;
    QString uniqueClientID;
    int talkPower;
};

// Records what the server view would see.
class Recorder : public QObject {
public:
    QList<QPair<uint64, QString>> channels;
    QList<Move> moves;
    QList<QPair<QString, uint64>> overview;  // return code, overview id 1

    void wire(JumpPad* pad)
    {
        connect(pad, &JumpPad::onNewChannel, this,
                [this](uint64 id, uint64, const QString& name) { channels.append({id, name}); },
                Qt::QueuedConnection);
        connect(pad, &JumpPad::onClientMove, this,
                [this](anyID c, uint64 o, uint64 n, int, const QString&, const QString& name, int type,
                       const QString& uid, int tp) { moves.append({c, o, n, name, type, uid, tp}); },
                Qt::QueuedConnection);
        // The clients present at login come into view through the
        // subscriptions.
        connect(pad, &JumpPad::onClientMoveSubscription, this,
                [this](anyID c, uint64 o, uint64 n, int, const QString& name, int type, const QString& uid, int tp) {
                    moves.append({c, o, n, name, type, uid, tp});
                },
                Qt::QueuedConnection);
        connect(pad, &JumpPad::onPermissionOverview, this,
                [this](uint64, uint64, int, uint64 id1, uint64, uint, int, int, int, const QString& rc) {
                    overview.append({rc, id1});
                },
                Qt::QueuedConnection);
    }
    const Move* lastMoveOf(anyID client) const
    {
        for (int i = moves.size() - 1; i >= 0; --i)
            if (moves[i].clientID == client) return &moves[i];
        return nullptr;
    }
};

// Answer handlers bound through the return-code list.
class Requester : public QObject {
public:
    struct Answer {
        QString tag;
        unsigned int error;
        QString message;
        bool hasPermission;
        unsigned int permission;
    };
    QList<Answer> answers;
    void onAnswer(const ECBData& d, const QString& tag)
    {
        answers.append({tag, d.error, d.errorMessage, d.failedPermissionID != nullptr,
                        d.failedPermissionID ? *d.failedPermissionID : 0u});
    }
};

}  // namespace

class TestBridgeEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_logs.isValid());
        createBridge(m_logs.path());
        m_handler = std::make_unique<ConnectedHandler>();
        QVERIFY(m_handler->start([this](JumpPad* pad) { m_recorder.wire(pad); }));
    }
    void cleanupTestCase()
    {
        m_handler.reset();
        EvtConverter::destroy();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void loginGivesStatusChangesAndChannels()
    {
        QCOMPARE(m_handler->statuses(), (QList<int>{1, 2, 3, 4}));
        QTRY_VERIFY_WITH_TIMEOUT(m_recorder.channels.size() >= 2, 20000);
        QVERIFY(m_recorder.channels.contains({1, QStringLiteral("Default Channel")}));
        QVERIFY(m_recorder.channels.contains({kNamedChannel, kChannelName}));
    }

    void clientsEnteringCarryTheirFlags()
    {
        // Present at login, with a name outside ASCII.
        QTRY_VERIFY_WITH_TIMEOUT(m_recorder.lastMoveOf(kFakeClient) != nullptr, 20000);
        const Move fake = *m_recorder.lastMoveOf(kFakeClient);
        QCOMPARE(fake.oldChannelID, uint64(0));
        QCOMPARE(fake.newChannelID, kNamedChannel);
        QCOMPARE(fake.clientName, kFakeNickname);
        QCOMPARE(fake.clientType, 0);
        QVERIFY(!fake.uniqueClientID.isEmpty());
        // A server-query client comes into view.
        QVERIFY(m_handler->addQueryClient());
        QTRY_VERIFY_WITH_TIMEOUT(m_recorder.lastMoveOf(kQueryClient) != nullptr, 20000);
        const Move query = *m_recorder.lastMoveOf(kQueryClient);
        QCOMPARE(query.clientName, kQueryNickname);
        QCOMPARE(query.clientType, 1);
        QCOMPARE(query.uniqueClientID, kQueryUid);
        QCOMPARE(query.talkPower, kQueryTalkPower);
    }

    void clientsLeavingCarryTheirFlags_data()
    {
        QTest::addColumn<int>("client");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::newRow("query client") << int(kQueryClient) << kQueryNickname << 1;
        QTest::newRow("non-ASCII nickname") << int(kFakeClient) << kFakeNickname << 0;
    }

    void clientsLeavingCarryTheirFlags()
    {
        QFETCH(int, client);
        QFETCH(QString, name);
        QFETCH(int, type);
        const int before = m_recorder.moves.size();
        QVERIFY(m_handler->server().sendCommand("notifyclientleftview cfid=" + std::to_string(kNamedChannel) +
                                                " ctid=0 reasonid=8 reasonmsg=bye clid=" + std::to_string(client)));
        QTRY_VERIFY_WITH_TIMEOUT(m_recorder.moves.size() > before, 20000);
        const Move left = m_recorder.moves.last();
        QCOMPARE(int(left.clientID), client);
        QCOMPARE(left.oldChannelID, kNamedChannel);
        QCOMPARE(left.newChannelID, uint64(0));
        QCOMPARE(left.clientName, name);
        QCOMPARE(left.clientType, type);
        if (client == kQueryClient) {
            QCOMPARE(left.uniqueClientID, kQueryUid);
            QCOMPARE(left.talkPower, kQueryTalkPower);
        }
    }

    void answersFindTheirRequester()
    {
        // The server view's wiring: answers offered to the list.
        ErrorCallbackList list(QStringLiteral("1:"));
        JumpPad* pad = m_handler->pad();
        QObject wiring;
        connect(pad, &JumpPad::onServerError, &wiring,
                [&](const QString& message, uint error, const QString& returnCode, const QString&) {
                    QString m = message;
                    list.handleServerError(returnCode, m, error, nullptr);
                },
                Qt::QueuedConnection);
        connect(pad, &JumpPad::onServerPermissionError, &wiring,
                [&](const QString& message, uint error, const QString& returnCode, uint failed) {
                    QString m = message;
                    list.handleServerError(returnCode, m, error, &failed);
                },
                Qt::QueuedConnection);
        Requester r;
        anyID own = 0;
        QCOMPARE(vmxclient_getClientID(m_handler->id(), &own), 0u);

        const QString refused = list.add(VMXBindings::bind(&r, &Requester::onAnswer, QStringLiteral("move")), true, &r);
        const QString granted = list.add(VMXBindings::bind(&r, &Requester::onAnswer, QStringLiteral("poke")), true, &r);
        const QString denied = list.add(VMXBindings::bind(&r, &Requester::onAnswer, QStringLiteral("kick")), false, &r);
        m_handler->server().failNext("clientmove", 0x0300, "invalid channelID");
        m_handler->server().failNext("clientkick", 0x0a08, "insufficient client permissions", {}, 4711u);
        QCOMPARE(vmxclient_requestClientMove(m_handler->id(), own, 987, "", refused.toUtf8().constData()), 0u);
        QCOMPARE(vmxclient_requestClientPoke(m_handler->id(), own, "hi", granted.toUtf8().constData()), 0u);
        QCOMPARE(vmxclient_requestClientKickFromChannel(m_handler->id(), own, "out", denied.toUtf8().constData()), 0u);
        QTRY_COMPARE_WITH_TIMEOUT(r.answers.size(), 3, 30000);
        QHash<QString, Requester::Answer> byTag;
        for (const auto& a : r.answers) byTag.insert(a.tag, a);
        QCOMPARE(byTag.value("move").error, 0x0300u);
        QCOMPARE(byTag.value("move").message, QStringLiteral("invalid channelID"));
        QVERIFY(!byTag.value("move").hasPermission);
        QCOMPARE(byTag.value("poke").error, 0u);
        QCOMPARE(byTag.value("kick").error, 0x0a08u);
        QVERIFY(byTag.value("kick").hasPermission);
        QCOMPARE(byTag.value("kick").permission, 4711u);
    }

    void permissionOverviewCarriesItsReturnCode()
    {
        const QString code = QStringLiteral("1:z");
        QCOMPARE(vmxclient_requestPermissionOverview(m_handler->id(), 9, kNamedChannel, code.toUtf8().constData()), 0u);
        const auto request = m_handler->server().awaitCommand("permoverview");
        QVERIFY(request.has_value());
        const std::string rc = request->get("return_code").value_or("");
        QCOMPARE(QString::fromStdString(rc), code);
        QVERIFY(m_handler->server().sendCommand("notifypermoverview cldbid=9 cid=" + std::to_string(kNamedChannel) +
                                                " return_code=" + vmx::loopback::escapeText(rc) +
                                                " t=0 id1=6 id2=0 p=12 v=75 n=0 s=1|t=1 id1=5 id2=2 p=13 v=1 n=1 s=0"));
        QTRY_COMPARE_WITH_TIMEOUT(m_recorder.overview.size(), 2, 20000);
        QCOMPARE(m_recorder.overview[0], qMakePair(code, uint64(6)));
        QCOMPARE(m_recorder.overview[1], qMakePair(code, uint64(5)));
    }

private:
    QTemporaryDir m_logs;
    Recorder m_recorder;
    std::unique_ptr<ConnectedHandler> m_handler;
};

QTEST_MAIN(TestBridgeEndToEnd)
#include "tst_bridge_e2e.moc"
