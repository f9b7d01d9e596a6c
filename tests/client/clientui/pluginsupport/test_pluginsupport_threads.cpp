// The walks of other threads: three audio threads call the voice-data hook
// of an activated plug-in while the UI thread deactivates and reactivates
// it. No call may reach the plug-in once its deactivation began, and a
// plug-in that logs from inside the hook (which walks the plug-ins again
// on the same thread, through the library's user-logging callback) must
// not hang behind the waiting deactivation.

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

#include "pluginsupport.h"
#include "pluginsupporttesting.h"
#include "foundation/settings/settingsdatabase.h"

using pstest::journalOf;

namespace {

// The main window's logging callback, as it forwards to the plug-ins.
void onUserLogging(const char* message, int level, const char* channel, uint64 id, const char* time,
                   const char* line) {
    PluginSupport::userLoggingMessageEvent(message, level, channel, id, time, line);
}

PluginInfo* plugin() {
    return g_pluginSupport != nullptr && !g_pluginSupport->plugins().isEmpty() ? g_pluginSupport->plugins().first()
                                                                               : nullptr;
}

}  // namespace

class PluginSupportThreadsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_config;

private slots:
    void initTestCase() {
        QVERIFY(m_config.isValid());
        pstest::useProgramFolder(QStringLiteral("threads"), m_config.path());
        pstest::setPluginChoices({});
        EventCallbackTable events{};
        events.onUserLoggingMessageEvent = &onUserLogging;
        QCOMPARE(vmxclient_initClientLib(&events, nullptr, LogType_USERLOGGING, nullptr, "./"), 0u);
    }

    void cleanupTestCase() {
        PluginSupport::unloadAllPlugins();
        vmxclient_destroyClientLib();
        SettingsDatabase::destroy();
    }

    void sharedWalksNeverCallADeactivatedPlugin() {
        PluginSupport::loadAllPlugins();
        QVERIFY(plugin() != nullptr && plugin()->m_activated);
        pstest::clearJournal();

        std::atomic<bool> stop{false};
        std::atomic<long> calls{0};
        std::vector<std::thread> audio;
        for (int t = 0; t < 3; ++t) {
            audio.emplace_back([&stop, &calls, t] {
                long round = 0;
                while (!stop.load()) {
                    // The second sample asks the plug-in to log from inside the hook.
                    short samples[2] = {0, short((round++ + t) % 8 == 0 ? 1 : 0)};
                    PluginSupport::editPlaybackVoiceDataEvent(1, 2, samples, 1, 1);
                    calls += samples[0];
                }
            });
        }
        const int rounds = 25;
        for (int i = 0; i < rounds; ++i) {
            // Let the hooks run a while on the activated plug-in.
            const long before = calls.load();
            QVERIFY(QTest::qWaitFor([&] { return calls.load() > before + 20; }, 60000));
            plugin()->deactivate();
            QVERIFY(!plugin()->m_activated);
            QVERIFY(plugin()->activate());
        }
        stop = true;
        for (std::thread& thread : audio) thread.join();

        const QStringList lines = journalOf("t");
        QVERIFY(!lines.contains(QStringLiteral("hook after shutdown")));
        QCOMPARE(lines.count(QStringLiteral("shutdown")), rounds);
        QVERIFY(lines.contains(QStringLiteral("logged")));
        PluginSupport::unloadAllPlugins();
        // With the host gone the walks find nothing and call nothing.
        short samples[2] = {0, 0};
        PluginSupport::editPlaybackVoiceDataEvent(1, 2, samples, 1, 1);
        QCOMPARE(samples[0], short(0));
    }
};

QTEST_GUILESS_MAIN(PluginSupportThreadsTest)
#include "test_pluginsupport_threads.moc"
