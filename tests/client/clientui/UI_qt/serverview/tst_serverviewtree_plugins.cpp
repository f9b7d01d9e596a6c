// The tree events of a real server view reach the plug-ins of the real
// plug-in host: changes made on the loopback server arrive through the
// library and the view, and every loaded, activated plug-in that exports the
// event gets it with its arguments, one plug-in after the other in the
// host's list order.

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

#include "evtconverter.h"
#include "foundation/clientencryption.h"
#include "treeliveview.h"
#include "pluginsupport.h"
#include "pluginsupport_lock.h"
#include "pluginsupport_plugininfo.h"
#include "pluginsupporttesting.h"

using namespace treelive;

namespace {

constexpr int kWaitMs = 20000;

QByteArray openssl(const QStringList& arguments, const QByteArray& input, bool* ok)
{
    QProcess process;
    process.start(QStringLiteral("openssl"), arguments);
    process.write(input);
    process.closeWriteChannel();
    *ok = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return process.readAllStandardOutput();
}

bool connectView(LiveView& live)
{
    live.server = std::make_unique<LoopbackServer>(live.config);
    live.server->start();
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = live.server->port();
    info.nickname = QStringLiteral("Plugin Tester");
    live.view = new ServerView(nullptr, nullptr, info);
    if (!QTest::qWaitFor([&] { return live.view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED; }, 60000))
        return false;
    return live.settle();
}

}  // namespace

class TestServerViewTreePlugins : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void eventsReachEveryPluginInOrder();
    void statusChangesReachEveryPluginInOrder_data();
    void statusChangesReachEveryPluginInOrder();
    void serverErrorsReachThePlugins_data();
    void serverErrorsReachThePlugins();
    // Replaces the two plug-ins by the control plug-in: last.
    void controlPluginHearsThePrioritySpeakerWithItsChannel();

private:
    QTemporaryDir m_config;
    pstest::RecordingUiServices m_services;
    QStringList m_order;  // the plug-ins' tags in the host's list order
};

void TestServerViewTreePlugins::initTestCase()
{
    QVERIFY(m_config.isValid());
    pstest::useProgramFolder(QStringLiteral("tree"), m_config.path());
    Process::get();
    pstest::setPluginChoices({});
    setPluginUiServices(&m_services);
    PluginSupport::loadAllPlugins();
    QVERIFY(g_pluginSupport != nullptr);
    for (PluginInfo* plugin : g_pluginSupport->plugins()) {
        QVERIFY2(plugin->m_activated, qPrintable(plugin->m_name));
        m_order << plugin->m_name.section(QLatin1Char(' '), -1);
    }
    QCOMPARE(m_order.size(), 2);
}

void TestServerViewTreePlugins::cleanupTestCase()
{
    PluginSupport::unloadAllPlugins();
    setPluginUiServices(nullptr);
}

void TestServerViewTreePlugins::eventsReachEveryPluginInOrder()
{
    LiveView live;
    QVERIFY(connectView(live));
    LoopbackServer& server = *live.server;
    struct Step {
        const char* name;
        std::function<bool()> act;
        QString call;
    };
    const std::vector<Step> steps = {
        {"client joins", [&] { return server.scriptJoin({20, kOther, "Gast"}); }, QStringLiteral("move:20:0:4:0:")},
        {"client switches", [&] { return server.scriptAs(20, "clientmove clid=20 cid=2"); },
         QStringLiteral("move:20:4:2:1:")},
        {"server creates a channel", [&] { return server.scriptAs(0, "channelcreate channel_name=Neu"); },
         QStringLiteral("created:5:0:0:Server")},
        {"client edits the channel", [&] { return server.scriptAs(kFriend, "channeledit cid=5 channel_name=Alt"); },
         QStringLiteral("edited:5:7:Friend")},
        {"server deletes the channel", [&] { return server.scriptAs(0, "channeldelete cid=5 force=1"); },
         QStringLiteral("deleted:5:0:Server")},
        {"client updated", [&] { return server.scriptUpdateClient(kFriend, {{"client_talk_power", "5"}}); },
         QStringLiteral("updated:7:0")},
        // Group lists: the first five values, the others 0.
        {"server group listed",
         [&] {
             return server.sendCommand("notifyservergrouplist sgid=60 name=Server\\sAdmin type=1 iconid=300 savedb=1 "
                                       "sortid=5 namemode=2 n_modifyp=75 n_member_addp=70 n_member_removep=65");
         },
         QStringLiteral("sgroup:60:Server Admin:1:300:1:0:0:0:0:0")},
        {"channel group listed",
         [&] {
             return server.sendCommand("notifychannelgrouplist cgid=50 name=Op type=1 iconid=100 savedb=1 sortid=4 "
                                       "namemode=1 n_modifyp=30 n_member_addp=20 n_member_removep=10");
         },
         QStringLiteral("cgroup:50:Op:1:100:1:0:0:0:0:0")},
        {"client times out", [&] { return server.scriptLeave(20, 3, "weg"); }, QStringLiteral("timeout:20:2:0:2:weg")},
    };
    for (const Step& step : steps) {
        pstest::clearJournal();
        QVERIFY2(step.act(), step.name);
        const QStringList expected{m_order.at(0) + QLatin1Char(':') + step.call,
                                   m_order.at(1) + QLatin1Char(':') + step.call};
        QVERIFY2(QTest::qWaitFor([&] { return pstest::journal().filter(step.call).size() >= 2; }, kWaitMs),
                 qPrintable(pstest::journal().join(QLatin1Char('|'))));
        QCOMPARE(pstest::journal().filter(step.call), expected);
    }
}

// Each status of a login reaches both plug-ins before the next status; the
// notice about an outdated server does not hold the later ones back.
void TestServerViewTreePlugins::statusChangesReachEveryPluginInOrder_data()
{
    QTest::addColumn<QString>("version");
    QTest::newRow("outdated server") << QStringLiteral("3.0.0 [Build: 12472]");
    QTest::newRow("current server") << QStringLiteral("3.0.0 [Build: 12473]");
}

void TestServerViewTreePlugins::statusChangesReachEveryPluginInOrder()
{
    QFETCH(QString, version);
    pstest::clearJournal();
    LiveView live;
    live.config.serverVersion = version.toStdString();
    QVERIFY(connectView(live));
    QStringList expected;
    for (int status : {STATUS_CONNECTING, STATUS_CONNECTED, STATUS_CONNECTION_ESTABLISHING,
                       STATUS_CONNECTION_ESTABLISHED})
        for (const QString& tag : m_order) expected << QStringLiteral("%1:status:%2:0").arg(tag).arg(status);
    QVERIFY2(QTest::qWaitFor([&] { return pstest::journal().filter(QStringLiteral(":status:")).size() >= 8; },
                             kWaitMs),
             qPrintable(pstest::journal().join(QLatin1Char('|'))));
    QCOMPARE(pstest::journal().filter(QStringLiteral(":status:")), expected);
}

// An error answer reaches every plug-in unless its return code is a
// plug-in's own ("PR:", registered ID, number): then only that plug-in may
// hear of it, and one with an ID nobody holds reaches none. A code that
// begins with "PR:" but has two or four parts is no plug-in's own: it is an
// ordinary answer and reaches every plug-in.
void TestServerViewTreePlugins::serverErrorsReachThePlugins_data()
{
    QTest::addColumn<QString>("returnCode");
    QTest::addColumn<bool>("everyPlugin");
    QTest::newRow("no return code") << QString() << true;
    QTest::newRow("four parts") << QStringLiteral("PR:a:b:1") << true;
    QTest::newRow("two parts") << QStringLiteral("PR:a") << true;
    QTest::newRow("unknown registered ID") << QStringLiteral("PR:{nobody}:1") << false;
}

void TestServerViewTreePlugins::serverErrorsReachThePlugins()
{
    QFETCH(QString, returnCode);
    QFETCH(bool, everyPlugin);
    LiveView live;
    QVERIFY(connectView(live));
    pstest::clearJournal();
    const EvtConverter::CallbackTables tables = EvtConverter::buildCallbackTables({});
    const QByteArray code = returnCode.toUtf8();
    tables.events.onServerErrorEvent(live.view->getServerConnectionHandlerID(), "the message", 0x0300, code.constData(),
                                     "");
    const QString call = QStringLiteral("error:%1:%2:the message").arg(0x0300).arg(returnCode);
    QStringList expected;
    if (everyPlugin) expected = QStringList{m_order.at(0) + QLatin1Char(':') + call, m_order.at(1) + QLatin1Char(':') + call};
    // A marker event after the error: once it has arrived, the error's
    // calls, made before it on the same road, are all in.
    QVERIFY(live.server->scriptJoin({21, kOther, "Marker"}));
    QVERIFY2(QTest::qWaitFor([&] { return pstest::journal().filter(QStringLiteral("move:21:")).size() >= 2; }, kWaitMs),
             qPrintable(pstest::journal().join(QLatin1Char('|'))));
    QCOMPARE(pstest::journal().filter(QStringLiteral(":error:")), expected);
}

// The signed control plug-in is told of a new priority speaker with the
// channel that holds the client (the friend sits in the parent channel).
void TestServerViewTreePlugins::controlPluginHearsThePrioritySpeakerWithItsChannel()
{
    PluginSupport::unloadAllPlugins();
    pstest::useProgramFolder(QStringLiteral("treecontrol"), m_config.path());
    pstest::setPluginChoices({});
    // A signing key of the test's own in place of the built-in one.
    QTemporaryDir keys;
    const QString privateKey = keys.filePath(QStringLiteral("key.pem"));
    bool ok = false;
    openssl({"genrsa", "-out", privateKey, "1024"}, {}, &ok);
    QVERIFY2(ok, "openssl genrsa failed");
    const QByteArray publicKey = openssl({"rsa", "-in", privateKey, "-RSAPublicKey_out", "-outform", "DER"}, {}, &ok);
    QVERIFY(ok);
    const QString plugins = pstest::caseFolder(QStringLiteral("treecontrol")) + QStringLiteral("plugins/");
    QFile library(plugins + QStringLiteral("vocamesh_control_plugin.so"));
    QVERIFY(library.open(QIODevice::ReadOnly));
    const QByteArray digest = openssl({"dgst", "-sha1", "-binary"}, library.readAll(), &ok);
    QVERIFY(ok);
    const QByteArray signature =
        openssl({"pkeyutl", "-sign", "-inkey", privateKey, "-pkeyopt", "rsa_padding_mode:pss", "-pkeyopt",
                 "rsa_pss_saltlen:8", "-pkeyopt", "digest:sha1"},
                digest, &ok);
    QVERIFY(ok);
    QFile signatureFile(plugins + QStringLiteral("vocamesh_control_plugin.dat"));
    QVERIFY(signatureFile.open(QIODevice::WriteOnly));
    signatureFile.write(signature);
    signatureFile.close();
    ClientEncryption::setVerificationKeyForTesting(publicKey);
    PluginSupport::loadAllPlugins();
    ClientEncryption::setVerificationKeyForTesting({});
    signatureFile.remove();
    QVERIFY(g_pluginSupport != nullptr);
    QCOMPARE(g_pluginSupport->plugins().size(), 1);
    QVERIFY(g_pluginSupport->plugins().first()->hasExport(PluginExport_onClientPrioritySpeakerChangedEvent));

    LiveView live;
    QVERIFY(connectView(live));
    pstest::clearJournal();
    QVERIFY(live.server->scriptUpdateClient(kFriend, {{"client_is_priority_speaker", "1"}}));
    QVERIFY2(QTest::qWaitFor([] { return !pstest::journal().filter(QStringLiteral(":priority:")).isEmpty(); }, kWaitMs),
             qPrintable(pstest::journal().join(QLatin1Char('|'))));
    QCOMPARE(pstest::journal().filter(QStringLiteral(":priority:")),
             QStringList{QStringLiteral("control:priority:%1:%2:1").arg(kFriend).arg(kParent)});
}

QTEST_MAIN(TestServerViewTreePlugins)
#include "tst_serverviewtree_plugins.moc"
