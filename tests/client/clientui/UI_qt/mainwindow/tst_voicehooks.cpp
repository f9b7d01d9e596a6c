// The voice-data hooks with real plug-ins: what each hook hands on and to
// whom, and, with audio threads walking all seven hooks while the UI
// thread deactivates and reactivates a plug-in, that no call reaches a
// plug-in once its deactivation began.

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

#include <dlfcn.h>

#include "foundation/configlocation.h"
#include "pluginsupport.h"
#include "shell/voicedatahooks.h"
#include "foundation/settings/settingsdatabase.h"

namespace {

// The stress test feeds one recorder from three threads at once, hence the atomics. Each member is
// atomic by itself, but a sample and its edit flag may then come from different calls, so they are
// compared only in the single-threaded tests.
class CountingRecorder : public VoiceHookRecorder {
public:
    std::atomic<long> playback{0};
    std::atomic<long> capture{0};
    std::atomic<int> lastPlaybackSample{0};
    std::atomic<int> lastCaptureSample{0};
    std::atomic<bool> lastEdited{false};

    // Reads the first sample unchecked, so the buffer must hold at least one.
    void storePlaybackData(uint64, const short* samples, int, int, const unsigned int*, unsigned int*) override {
        ++playback;
        lastPlaybackSample = samples[0];
    }
    void storeCaptureData(uint64, const short* samples, int, int, bool edited) override {
        ++capture;
        lastCaptureSample = samples[0];
        lastEdited = edited;
    }
};

// The index is the number in the file name, /vh1.so or /vh2.so, and not a position in the list.
// Without a plug-in host, or without a match, the result is null.
PluginInfo* pluginNumber(int index) {
    if (g_pluginSupport == nullptr) return nullptr;
    for (PluginInfo* plugin : g_pluginSupport->plugins())
        if (plugin->m_filePath.endsWith(QStringLiteral("/vh%1.so").arg(index))) return plugin;
    return nullptr;
}

// Reads a counter that the plug-in exports as a function. A failure at any step gives -1, so a
// check for exactly 0 can't pass by mistake.
long pluginCounter(int index, const char* name) {
    PluginInfo* plugin = pluginNumber(index);
    if (plugin == nullptr) return -1;
    // RTLD_NOLOAD finds the library only if it is already loaded, so the counter belongs to the
    // copy in use. The call still adds a reference, which dlclose gives back.
    void* handle = dlopen(QFile::encodeName(plugin->m_filePath).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return -1;
    auto counter = reinterpret_cast<long (*)()>(dlsym(handle, name));
    const long value = counter != nullptr ? counter() : -1;
    dlclose(handle);
    return value;
}

// One round of all seven hooks, as the library's threads make them.
void allHooks(int seed) {
    // The buffers live on the stack, so the threads share none of them. Two samples in two
    // channels fill the four values.
    short samples[4] = {short(seed), 0, 0, 0};
    unsigned int speakers[2] = {1, 2};
    unsigned int mask = 0;
    int edited = 0;
    float volume = 1.0f;
    voicedatahooks::onEditPlaybackVoiceDataEvent(1, 2, samples, 2, 2);
    voicedatahooks::onEditPostProcessVoiceDataEvent(1, 2, samples, 2, 2, speakers, &mask);
    voicedatahooks::onEditMixedPlaybackVoiceDataEvent(1, samples, 2, 2, speakers, &mask);
    voicedatahooks::onEditCapturedVoiceDataEvent(1, samples, 2, 2, &edited);
    voicedatahooks::onCustom3dRolloffCalculationClientEvent(1, 2, 3.0f, &volume);
    voicedatahooks::onCustom3dRolloffCalculationWaveEvent(1, 9, 3.0f, &volume);
    voicedatahooks::onSoundDeviceListChangedEvent("pulse", 1);
}

}  // namespace

class VoiceHooksTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_config;
    CountingRecorder m_recorder;

private slots:
    void initTestCase() {
        QVERIFY(m_config.isValid());
        ConfigLocation::Inputs inputs;
        const QString config = m_config.path();
        inputs.environmentValue = [config] { return config; };
        inputs.arguments = [] { return QStringList(); };
        inputs.recordFolder = [config](ConfigLocation::RecordScope) { return config + QStringLiteral("/none/"); };
        // The build supplies the root folder of the test plug-ins. It must be a string literal to
        // be joined with the slash here.
        inputs.applicationDir = [] { return QStringLiteral(VMX_VOICEHOOK_ROOT "/"); };
        inputs.homeConfigPath = [config] { return config + QLatin1Char('/'); };
        ConfigLocation::setInputsForTesting(inputs);
        // The braces set every callback to null: the library calls none of the hooks, the tests
        // call them directly.
        EventCallbackTable events{};
        QCOMPARE(vmxclient_initClientLib(&events, nullptr, LogType_NONE, nullptr, "./"), 0u);
        voicedatahooks::setRecorder(&m_recorder);
    }

    void cleanupTestCase() {
        // The stress test normally has unloaded the plug-ins already; this covers a run in which
        // it stopped early. It comes first, while the client library is still up.
        PluginSupport::unloadAllPlugins();
        // The hooks hold a bare pointer to a member of this object, so it is withdrawn before the
        // object goes.
        voicedatahooks::setRecorder(nullptr);
        vmxclient_destroyClientLib();
        SettingsDatabase::destroy();
    }

    // Before the plug-ins are loaded the playback hooks return at once and
    // the recorder is still fed; a device change reaches nobody.
    void withoutHostOnlyTheRecorderHears() {
        // Holds only because QtTest runs the slots in the order of their declaration; the next one
        // loads the plug-ins.
        QVERIFY(g_pluginSupport == nullptr);
        short samples[2] = {5, 0};
        // Bit 1 is set on the way in, and with no plug-in to change it the recorder must be told
        // that the data was edited.
        int edited = 2;
        voicedatahooks::onEditPlaybackVoiceDataEvent(1, 2, samples, 1, 2);
        QCOMPARE(samples[0], short(5));
        // Taken after the first hook, so the count must rise by the mixed playback alone.
        const long before = m_recorder.playback;
        voicedatahooks::onEditMixedPlaybackVoiceDataEvent(1, samples, 1, 2, nullptr, nullptr);
        voicedatahooks::onEditCapturedVoiceDataEvent(1, samples, 1, 2, &edited);
        QCOMPARE(m_recorder.playback.load(), before + 1);
        QVERIFY(m_recorder.lastEdited.load());
        voicedatahooks::onSoundDeviceListChangedEvent("pulse", 0);
    }

    void hooksReachActivatedPlugins() {
        PluginSupport::loadAllPlugins();
        QVERIFY(pluginNumber(1) != nullptr && pluginNumber(1)->m_activated);
        QVERIFY(pluginNumber(2) != nullptr && pluginNumber(2)->m_activated);
        short samples[2] = {10, 0};
        voicedatahooks::onEditPlaybackVoiceDataEvent(1, 2, samples, 1, 2);
        // Plug-in 1 adds 1 and plug-in 2 adds 2, so 10 becomes 13. With the second one
        // deactivated, the check further down sees only the 1.
        QCOMPARE(samples[0], short(13));  // both plug-ins edited the buffer in place

        unsigned int mask = 0;
        samples[0] = 0;
        voicedatahooks::onEditMixedPlaybackVoiceDataEvent(1, samples, 1, 2, nullptr, &mask);
        // The mask goes from one plug-in to the next, and each must keep the bits already set: 2 |
        // 4 = 6.
        QCOMPARE(mask, (1u << 1) | (1u << 2));
        QCOMPARE(m_recorder.lastPlaybackSample.load(), 3);  // the mix after the plug-ins

        // Edit bit 1 as the plug-ins left it goes to the recorder.
        int edited = 0;
        samples[0] = 0;
        voicedatahooks::onEditCapturedVoiceDataEvent(1, samples, 1, 2, &edited);
        QCOMPARE(edited, 2);
        QVERIFY(m_recorder.lastEdited.load());
        QCOMPARE(m_recorder.lastCaptureSample.load(), 3);

        float volume = 1.0f;
        voicedatahooks::onCustom3dRolloffCalculationClientEvent(1, 2, 4.0f, &volume);
        QCOMPARE(volume, 0.2f);  // the last writer wins
        voicedatahooks::onCustom3dRolloffCalculationWaveEvent(1, 7, 4.0f, &volume);
        QCOMPARE(volume, 0.02f);

        voicedatahooks::onSoundDeviceListChangedEvent("pulse", 1);

        // A deactivated plug-in is skipped.
        pluginNumber(2)->deactivate();
        samples[0] = 0;
        edited = 0;
        voicedatahooks::onEditCapturedVoiceDataEvent(1, samples, 1, 2, &edited);
        // Only plug-in 1 has run: 0 + 1. It leaves the edit bit alone, so the recorder must now
        // hear that nothing was edited.
        QCOMPARE(samples[0], short(1));
        QVERIFY(!m_recorder.lastEdited.load());
        // The stress test expects both plug-ins to be active at its start.
        QVERIFY(pluginNumber(2)->activate());
    }

    void noCallAfterDeactivationUnderStress() {
        QVERIFY(g_pluginSupport != nullptr);
        std::atomic<bool> stop{false};
        std::atomic<long> rounds{0};
        std::vector<std::thread> audio;
        for (int t = 0; t < 3; ++t) {
            // The loop variable is copied, as it changes while the threads start. The two atomics
            // can be shared by reference because they outlive the joined threads.
            audio.emplace_back([&stop, &rounds, t] {
                int seed = t;
                while (!stop.load()) {
                    allHooks(seed++);
                    ++rounds;
                }
            });
        }
        for (int i = 0; i < 20; ++i) {
            const long before = rounds.load();
            // Waits for more than ten further rounds, so that the audio threads are really inside
            // the hooks when the plug-in goes down.
            QVERIFY(QTest::qWaitFor([&] { return rounds.load() > before + 10; }, 60000));
            // Alternates between plug-in 1 and 2, which gives each of them ten deactivations in
            // the 20 passes.
            PluginInfo* plugin = pluginNumber(1 + i % 2);
            plugin->deactivate();
            QVERIFY(!plugin->m_activated);
            QVERIFY(plugin->activate());
        }
        stop = true;
        // The threads must be gone before the counters are read and the plug-ins unloaded;
        // otherwise a hook could still be running in code that is being removed.
        for (std::thread& thread : audio) thread.join();
        // Shows that the plug-in was called at all, without which zero late calls would prove
        // nothing.
        QVERIFY(pluginCounter(1, "vmxtest_calls") > 0);
        QCOMPARE(pluginCounter(1, "vmxtest_lateCalls"), 0L);
        QCOMPARE(pluginCounter(2, "vmxtest_lateCalls"), 0L);
        // Comes after the counters, which can be read only while the libraries are loaded.
        PluginSupport::unloadAllPlugins();
    }
};

QTEST_GUILESS_MAIN(VoiceHooksTest)
#include "tst_voicehooks.moc"
