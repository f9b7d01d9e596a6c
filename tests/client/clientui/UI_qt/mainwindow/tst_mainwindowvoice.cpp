// The window's voice hooks end to end: the window brings up the real library
// with its hooks and loads the real plug-ins, two connections share a
// channel on the loopback server, one sends a tone from the file sound
// backend and the other plays into a WAV file. A plug-in that silences the
// captured voice makes the peer's playback silent; once it is deactivated
// the tone comes through.

#include "loopbackconnection.h"
#include "wavtestfiles.h"

#include "foundation/configlocation.h"
#include "foundation/settings/settingsdatabase.h"

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>


namespace {

constexpr int kRate = 48000;
constexpr int kToneFrames = kRate * 2;
// The peer plays longer than the tone lasts, so the whole of it arrives.
constexpr int kPlayFrames = kRate * 4;
constexpr int kWaitMs = 60000;

PluginInfo* silencer() {
    if (g_pluginSupport == nullptr) return nullptr;
    for (PluginInfo* plugin : g_pluginSupport->plugins())
        if (plugin->m_filePath.endsWith(QStringLiteral("/silencer.so"))) return plugin;
    return nullptr;
}

}  // namespace

class MainWindowVoiceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_config.isValid());
        ConfigLocation::Inputs inputs;
        const QString config = m_config.path();
        inputs.environmentValue = [config] { return config; };
        inputs.arguments = [] { return QStringList(); };
        inputs.recordFolder = [config](ConfigLocation::RecordScope) { return config + QStringLiteral("/none/"); };
        // The program's folder as the window and the library see it: the
        // plug-ins and the sound backends are both read from there, so the
        // build gives it plugins/silencer.so and soundbackends/ with the
        // file backend.
        inputs.applicationDir = [] { return QStringLiteral(VMX_SILENCER_ROOT "/"); };
        inputs.homeConfigPath = [config] { return config + QLatin1Char('/'); };
        ConfigLocation::setInputsForTesting(inputs);
        QVERIFY(SettingsDatabase::instance() != nullptr);
    }

    void silencingPluginSilencesThePeer() {
        Journal journal;
        auto converter = std::make_shared<StandInEvtConverter>();
        loopbackconnection::useWindowSeams(converter, &journal);
        QPointer<MainWindow> w = new MainWindow;
        QCOMPARE(converter->lastInitResult(), 0u);
        QVERIFY(silencer() != nullptr);
        QVERIFY(silencer()->m_activated);

        vmx::loopback::LoopbackServer server(loopbackconnection::serverConfig());
        server.start();
        // The talker connects first: it is the server's session 0, the
        // listener session 1.
        const uint64 talker = loopbackconnection::connect(server.port(), "Talker");
        QVERIFY(talker != 0);
        const uint64 listener = loopbackconnection::connect(server.port(), "Listener");
        QVERIFY(listener != 0);

        QTemporaryDir folder;
        const QString tone = folder.filePath(QStringLiteral("tone.wav"));
        QVERIFY(wavtest::writeToneWav(tone, kToneFrames, kRate));

        // One pass: the listener plays for a fixed length into `played`
        // while the talker sends the tone.
        auto pass = [&](const QString& played) {
            const QByteArray playDevice =
                "play;rate=48000;frames=" + QByteArray::number(kPlayFrames) + ";file=" + played.toUtf8();
            QCOMPARE(vmxclient_openPlaybackDevice(listener, "file", playDevice.constData()), 0u);
            const QByteArray captureDevice = "cap;period=480;file=" + tone.toUtf8();
            QCOMPARE(vmxclient_openCaptureDevice(talker, "file", captureDevice.constData()), 0u);
            QCOMPARE(vmxclient_setPreProcessorConfigValue(talker, "vad", "false"), 0u);
            vmxclient_setClientSelfVariableAsInt(talker, client_input_deactivated, 0);
            vmxclient_flushClientSelfUpdates(talker, nullptr);
            vmxclient_activateCaptureDevice(talker);
            QVERIFY(QTest::qWaitFor([&] { return wavtest::playbackFinished(played); }, kWaitMs));
            QCOMPARE(vmxclient_closeCaptureDevice(talker), 0u);
            QCOMPARE(vmxclient_closePlaybackDevice(listener), 0u);
        };

        const QString silenced = folder.filePath(QStringLiteral("silenced.wav"));
        pass(silenced);
        if (QTest::currentTestFailed()) return;
        const double silencedLevel = wavtest::rms(silenced);
        // The silence is the plug-in's: the talker did send, and the server
        // relayed it to the listener.
        QVERIFY(server.countReceived(vmx::loopback::wire::kVoice, 0) > 0);
        QVERIFY(server.countSent(vmx::loopback::wire::kVoice, 1) > 0);

        silencer()->deactivate();
        QVERIFY(!silencer()->m_activated);
        const QString heard = folder.filePath(QStringLiteral("heard.wav"));
        pass(heard);
        if (QTest::currentTestFailed()) return;
        const double heardLevel = wavtest::rms(heard);

        QVERIFY2(silencedLevel >= 0 && silencedLevel < 20, qPrintable(QString::number(silencedLevel)));
        qInfo("playback level: %.1f silenced, %.1f heard", silencedLevel, heardLevel);
        QVERIFY2(heardLevel > 200, qPrintable(QString::number(heardLevel)));

        loopbackconnection::disconnect(talker);
        loopbackconnection::disconnect(listener);
        server.stop();
        delete w.data();
    }

private:
    QTemporaryDir m_config;
};

QTEST_MAIN(MainWindowVoiceTest)
#include "tst_mainwindowvoice.moc"
