// A key press and release sent through XTest, each sent only after the
// previous one arrived, through the whole hotkey road: the X11 backend's
// input thread, the key bindings manager's poll and the queued delivery of
// the fired action to an object on the main thread (where the window's
// dispatch runs). The baseline is a bare XInput 2 loop reading the same raw
// events from its own connection. Printed:
// - "ratio hotkeys_xtest_pair_vs_bare_xi2 <value>": time per pair over the
//   baseline's (the manager's 10 ms poll interval dominates it);
// - "latency hotkeys_xtest_to_slot median_us <m> p99_us <p>" and the same for
//   the bare loop: from the XTest call to the arrival, per event.
// Runs on a private Xvfb of its own (-displayfd), started here.

#include "../benchratio.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "hotkeys/event.h"
#include "hotkeys/keybindingsmanager.h"
#include "input/inputmanager.h"
#include "shell/action.h"
#include "foundation/settings/settingsdatabase.h"

// X11 last: its macros clash with Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using Clock = std::chrono::steady_clock;

// How long one event may take before the run is given up (a broken setup,
// not a measurement).
constexpr auto kGiveUp = std::chrono::seconds(10);

pid_t g_xvfb = 0;

// A private X server; its display number comes back on a pipe.
bool startXvfb() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    g_xvfb = fork();
    if (g_xvfb == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char buf[32] = {};
    std::string number;
    ssize_t n = 0;
    while ((n = read(fds[0], buf, sizeof(buf))) > 0) {
        number.append(buf, static_cast<size_t>(n));
        if (number.find('\n') != std::string::npos) break;
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    if (number.empty()) return false;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

void stopXvfb() {
    if (g_xvfb <= 0) return;
    kill(g_xvfb, SIGTERM);
    waitpid(g_xvfb, nullptr, 0);
}

struct Latencies {
    std::vector<double> us;
    void add(Clock::time_point sent) {
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
    }
    void print(const char* name) {
        if (us.empty()) return;
        std::sort(us.begin(), us.end());
        const double median = us[us.size() / 2];
        const double p99 = us[std::min(us.size() - 1, us.size() * 99 / 100)];
        std::printf("latency %s median_us %.0f p99_us %.0f (%zu events)\n", name, median, p99, us.size());
    }
};

Latencies g_bare;
Latencies g_full;

// The sender: a client of its own, as another program would be.
struct Sender {
    Display* dpy = XOpenDisplay(nullptr);
    KeyCode f1 = dpy ? XKeysymToKeycode(dpy, XK_F1) : 0;
    ~Sender() {
        if (dpy) XCloseDisplay(dpy);
    }
    Clock::time_point send(bool down) {
        const Clock::time_point at = Clock::now();
        XTestFakeKeyEvent(dpy, f1, down ? True : False, 0);
        XFlush(dpy);
        return at;
    }
};

void BM_BareXi2Loop(benchmark::State& state) {
    Sender sender;
    Display* dpy = XOpenDisplay(nullptr);
    if (!sender.dpy || !dpy) {
        state.SkipWithError("no X display");
        return;
    }
    int opcode = 0, event = 0, error = 0;
    XQueryExtension(dpy, "XInputExtension", &opcode, &event, &error);
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask{XIAllMasterDevices, sizeof(bits), bits};
    XISelectEvents(dpy, DefaultRootWindow(dpy), &mask, 1);
    XSync(dpy, False);
    const auto await = [&](int type) {
        for (;;) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            XGenericEventCookie* cookie = &ev.xcookie;
            if (cookie->type != GenericEvent || cookie->extension != opcode || !XGetEventData(dpy, cookie)) continue;
            const bool match = cookie->evtype == type;
            XFreeEventData(dpy, cookie);
            if (match) return;
        }
    };
    for (auto _ : state) {
        const Clock::time_point down = sender.send(true);
        await(XI_RawKeyPress);
        g_bare.add(down);
        const Clock::time_point up = sender.send(false);
        await(XI_RawKeyRelease);
        g_bare.add(up);
    }
    XCloseDisplay(dpy);
}

// Where the fired actions arrive: the main thread, queued, as the window's
// dispatch slot gets them.
class Receiver : public QObject {
public:
    const Action* last = nullptr;
    int count = 0;
};

void BM_XTestThroughManager(benchmark::State& state) {
    Sender sender;
    if (!sender.dpy) {
        state.SkipWithError("no X display");
        return;
    }
    KeyBindingsManager manager;
    if (!manager.inputManager()) {
        state.SkipWithError("the X11 backend did not start");
        return;
    }
    Event press(1);
    press.setValue(QStringLiteral("KeyIdentifier1"), QStringLiteral("Keyboard112"));
    press.setValue(QStringLiteral("Mode"), QStringLiteral("Down"));
    Action on(320);
    Event release(1);
    release.setValue(QStringLiteral("KeyIdentifier1"), QStringLiteral("Keyboard112"));
    release.setValue(QStringLiteral("Mode"), QStringLiteral("Up"));
    Action off(320);
    manager.setKeyBindings({{&press, &on}, {&release, &off}});
    Receiver receiver;
    QObject::connect(
        &manager, &KeyBindingsManager::doProcessAction, &receiver,
        [&receiver](Action* action, quint64, bool) {
            receiver.last = action;
            ++receiver.count;
        },
        Qt::QueuedConnection);
    manager.start(QThread::TimeCriticalPriority);
    const auto await = [&](const Action* expected, Clock::time_point sent) {
        const int before = receiver.count;
        while (receiver.count == before) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (Clock::now() - sent > kGiveUp) return false;
        }
        return receiver.last == expected;
    };
    for (auto _ : state) {
        const Clock::time_point down = sender.send(true);
        if (!await(&on, down)) {
            state.SkipWithError("the press did not arrive");
            break;
        }
        g_full.add(down);
        const Clock::time_point up = sender.send(false);
        if (!await(&off, up)) {
            state.SkipWithError("the release did not arrive");
            break;
        }
        g_full.add(up);
    }
    manager.requestStop();
    manager.wait();
}

BENCHMARK(BM_BareXi2Loop)->Unit(benchmark::kMicrosecond)->Iterations(400);
BENCHMARK(BM_XTestThroughManager)->Unit(benchmark::kMicrosecond)->Iterations(400);

}  // namespace

int main(int argc, char** argv) {
    if (!startXvfb()) {
        std::fprintf(stderr, "bench_hotkeyslatency: Xvfb did not start\n");
        return 1;
    }
    QTemporaryDir config;
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(config.path() + QLatin1Char('/')));
    int code = 0;
    {
        QCoreApplication app(argc, argv);
        benchmark::Initialize(&argc, argv);
        SecondsRatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        const auto full = reporter.times.find("BM_XTestThroughManager/iterations:400");
        const auto bare = reporter.times.find("BM_BareXi2Loop/iterations:400");
        if (full != reporter.times.end() && bare != reporter.times.end() && bare->second > 0)
            std::printf("ratio hotkeys_xtest_pair_vs_bare_xi2 %.2f\n", full->second / bare->second);
        else
            code = 1;
        g_full.print("hotkeys_xtest_to_slot");
        g_bare.print("hotkeys_xtest_to_bare_xi2");
        SettingsDatabase::destroy();
    }
    stopXvfb();
    return code;
}
