// What the host's walk costs over calling the plug-ins' exports directly:
// one text-message event (texts handed over as UTF-8 copies) to eight
// activated plug-ins, against eight bare calls with ready-made texts.
//
//   bench_pluginsupport [events=200000]

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pluginsupport/benchplugins.h"
#include "pluginsupport.h"

namespace {

using Clock = std::chrono::steady_clock;
using TextExport = decltype(&vmxplugin_onTextMessageEvent);

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

int main(int argc, char** argv) {
    // The optional first argument replaces the event count. Both timed loops below run this same
    // number of times, so their durations can be compared directly.
    const int events = argc > 1 ? std::atoi(argv[1]) : 200000;
    QTemporaryDir config;
    const BenchPlugins<TextExport> plugins =
        loadBenchPlugins<TextExport>(config, QStringLiteral(VMX_BENCH_PLUGIN_ROOT), 8, "vmxplugin_onTextMessageEvent");
    // The loader has already told the reason on stderr. Leaving here also keeps the loops from
    // using a host that may not exist.
    if (plugins.bare.empty()) return 1;
    const std::vector<TextExport>& bare = plugins.bare;

    const QString name = QStringLiteral("Someone");
    const QString uid = QStringLiteral("abcdefghijklmnopqrstuvwxyz0=");
    const QString message = QStringLiteral("A text message of ordinary length, with a [b]bit[/b] of BBCode.");

    int handled = 0;
    auto start = Clock::now();
    for (int i = 0; i < events; ++i) {
        handled += g_pluginSupport->textMessageEvent(1, 3, 0, 2, name, uid, message, false) ? 1 : 0;
        // Makes the compiler assume memory was read and written, so work cannot be merged or moved
        // across iterations.
        benchmark::ClobberMemory();
    }
    const double hostSeconds = secondsSince(start);

    // Converted before the clock restarts, so the UTF-8 cost is left out of the bare figure. The
    // arrays must outlive the loop, which passes pointers into them.
    const QByteArray n = name.toUtf8(), u = uid.toUtf8(), m = message.toUtf8();
    start = Clock::now();
    for (int i = 0; i < events; ++i) {
        int any = 0;
        // The |= calls each plug-in even after one has answered non-zero, so an event costs eight
        // calls.
        for (TextExport call : bare) any |= call(1, 3, 0, 2, n.constData(), u.constData(), m.constData(), 0);
        handled += any != 0 ? 1 : 0;
        benchmark::ClobberMemory();
    }
    const double bareSeconds = secondsSince(start);

    std::printf("text message to 8 plug-ins: host %.0f events/s, bare %.0f events/s (handled %d)\n",
                events / hostSeconds, events / bareSeconds, handled);
    // Host time over bare time: 0.3 s against 0.1 s prints 3.00, and a zero bare time prints 0.00.
    std::printf("ratio pluginsupport_text_message_8_plugins %.2f\n", bareSeconds > 0 ? hostSeconds / bareSeconds : 0.0);
    unloadBenchPlugins(plugins);
    return 0;
}
