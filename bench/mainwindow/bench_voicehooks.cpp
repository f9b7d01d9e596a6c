// What the voice-data hook's plug-in pass costs over calling the exports
// directly: one playback buffer (20 ms, 48 kHz stereo) walked to four
// activated plug-ins under the shared plug-in lock, against four bare calls
// of the same exports.
//
//   bench_mainwindow_voicehooks [buffers=500000]

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pluginsupport/benchplugins.h"
#include "pluginsupport.h"
#include "shell/voicedatahooks.h"

namespace {

using Clock = std::chrono::steady_clock;
using PlaybackExport = decltype(&vmxplugin_onEditPlaybackVoiceDataEvent);

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

int main(int argc, char** argv) {
    const int buffers = argc > 1 ? std::atoi(argv[1]) : 500000;
    QTemporaryDir config;
    const BenchPlugins<PlaybackExport> plugins = loadBenchPlugins<PlaybackExport>(
        config, QStringLiteral(VMX_BENCH_VOICE_ROOT), 4, "vmxplugin_onEditPlaybackVoiceDataEvent");
    if (plugins.bare.empty()) return 1;
    const std::vector<PlaybackExport>& bare = plugins.bare;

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
    unloadBenchPlugins(plugins);
    return 0;
}
