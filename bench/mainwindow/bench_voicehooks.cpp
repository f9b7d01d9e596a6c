// What the voice-data hook's plug-in pass costs over calling the exports
// directly: one playback buffer (20 ms, 48 kHz stereo) walked to four
// activated plug-ins under the shared plug-in lock, against four bare calls
// of the same exports.
//
//   bench_mainwindow_voicehooks [buffers=500000]

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "foundation/configlocation.h"
#include "pluginsupport.h"
#include "shell/voicedatahooks.h"
#include "tools/settingsdatabase.h"

namespace {

using Clock = std::chrono::steady_clock;
using PlaybackExport = decltype(&vmxplugin_onEditPlaybackVoiceDataEvent);

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

int main(int argc, char** argv) {
    const int buffers = argc > 1 ? std::atoi(argv[1]) : 500000;
    QTemporaryDir config;
    const QString program = QStringLiteral(VMX_BENCH_VOICE_ROOT) + QLatin1Char('/');
    ConfigLocation::Inputs inputs;
    inputs.environmentValue = [&config] { return config.path(); };
    inputs.arguments = [] { return QStringList(); };
    inputs.recordFolder = [&config](ConfigLocation::RecordScope) { return config.path() + QStringLiteral("/none/"); };
    inputs.applicationDir = [program] { return program; };
    inputs.homeConfigPath = [&config] { return config.path() + QLatin1Char('/'); };
    ConfigLocation::setInputsForTesting(inputs);

    PluginSupport::loadAllPlugins();
    if (g_pluginSupport == nullptr || g_pluginSupport->plugins().size() != 4) {
        std::fprintf(stderr, "expected 4 plug-ins in %s\n", qPrintable(program));
        return 1;
    }
    std::vector<PlaybackExport> bare;
    std::vector<void*> handles;
    for (PluginInfo* plugin : g_pluginSupport->plugins()) {
        void* handle = dlopen(QFile::encodeName(plugin->m_filePath).constData(), RTLD_NOW | RTLD_NOLOAD);
        handles.push_back(handle);
        bare.push_back(reinterpret_cast<PlaybackExport>(dlsym(handle, "vmxplugin_onEditPlaybackVoiceDataEvent")));
    }

    std::vector<short> samples(960 * 2, 0);
    auto start = Clock::now();
    for (int i = 0; i < buffers; ++i) {
        voicedatahooks::onEditPlaybackVoiceDataEvent(1, 2, samples.data(), 960, 2);
        benchmark::ClobberMemory();
    }
    const double hookSeconds = secondsSince(start);

    start = Clock::now();
    for (int i = 0; i < buffers; ++i) {
        for (PlaybackExport call : bare) call(1, 2, samples.data(), 960, 2);
        benchmark::ClobberMemory();
    }
    const double bareSeconds = secondsSince(start);

    std::printf("playback buffer to 4 plug-ins: hook %.0f buffers/s, bare %.0f buffers/s (sample %d)\n",
                buffers / hookSeconds, buffers / bareSeconds, int(samples[0]));
    std::printf("ratio mainwindow_voicehook_pass_4_plugins %.2f\n", bareSeconds > 0 ? hookSeconds / bareSeconds : 0.0);
    for (void* handle : handles) dlclose(handle);
    PluginSupport::unloadAllPlugins();
    SettingsDatabase::destroy();
    return 0;
}
