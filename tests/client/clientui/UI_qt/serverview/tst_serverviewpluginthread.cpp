// A plug-in asks a connected view to subscribe channels from a thread of
// its own: the view only copies and queues, the request leaves from the UI
// thread with the view's own return code.

#include <QApplication>
#include <QtTest>

#include <set>
#include <thread>

#include "liveviewfixture.h"

using namespace liveview;

class TestServerViewPluginThread : public QObject {
    Q_OBJECT
private slots:
    void subscribeFromAnotherThread() {
        Process::get();
        LiveView live;
        live.mainWindow->mode = 1;  // only the own channel after connecting
        QVERIFY(live.connect());
        ServerView* view = live.view;
        std::thread plugin([view] {
            view->requestSubscribeChannels(false, true, QList<quint64>{kOther, kChild}, QStringLiteral("PR:test:1"));
            view->requestMuteClients(true, QList<anyID>{kStranger});
        });
        plugin.join();
        QTRY_COMPARE_WITH_TIMEOUT(live.commands("channelsubscribe").size(), 1, 20000);
        const auto sent = live.commands("channelsubscribe").first();
        QCOMPARE(sent.records.size(), size_t(2));
        QVERIFY(QString::fromStdString(sent.get("return_code", sent.records.size() - 1).value_or("")).startsWith(QLatin1String("1:")));
        QTRY_VERIFY_WITH_TIMEOUT(live.server->subscriptions(0).count(kOther) == 1, 20000);
        QVERIFY(live.server->subscriptions(0).count(kChild) == 1);
        QTRY_VERIFY_WITH_TIMEOUT(live.view->subscribedChannels().contains(kOther), 20000);
        QCOMPARE(live.view->subscribeOperation(), 0);
    }
};

int main(int argc, char** argv) {
    QTemporaryDir config;
    qputenv("VMX_CONFIG_DIR", config.path().toUtf8());
    QApplication app(argc, argv);
    TestServerViewPluginThread test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_serverviewpluginthread.moc"
