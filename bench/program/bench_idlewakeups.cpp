// Idle wake-ups of the program: the context switches (voluntary and
// involuntary, summed over /proc/self/task/*/status) during 10 s in which the
// program as main() composes it sits idle with three server tabs connected to
// a loopback server started here, against a bare QApplication event loop idle
// for the same time in a process of its own (this program started with
// "--bare"). Prints
//   ratio idle_wakeups_vs_bare_qt <program switches / bare switches>
// and the CPU seconds of both beside it. Run it on an X display (the hotkeys'
// input backend needs one; cmake/run-qtest.sh xvfb gives a private one).

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QUdpSocket>
#include <QMap>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include <vmxclient/vmxclient.h>

#include "foundation/settings/settingsdatabase.h"
#include "hotkeys/keybindingsservice.h"
#include "program/install.h"
#include "serverview/serverview.h"
#include "servertabs/serverviewmanager.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/vmxapplication.h"

namespace {

// How long each side idles, and how long the program may take to settle
// after its tabs connected (their post-connect requests) before counting.
constexpr int kIdleMs = 10000;
constexpr int kSettleMs = 3000;

// Voluntary plus involuntary switches per thread of this process: thread
// id -> (name, switches).
QMap<QString, QPair<QByteArray, long long>> switchesByThread() {
    QMap<QString, QPair<QByteArray, long long>> out;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task) + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly)) continue;
        QByteArray name;
        long long switches = 0;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Name:")) name = line.mid(5).trimmed();
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                switches += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
        out.insert(task, {name, switches});
    }
    return out;
}

long long contextSwitches() {
    long long total = 0;
    for (const auto& thread : switchesByThread()) total += thread.second;
    return total;
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void runLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Idle {
    long long switches = 0;
    double cpu = 0;
};

Idle measureIdle() {
    const long long switchesBefore = contextSwitches();
    const double cpuBefore = cpuSeconds();
    runLoopFor(kIdleMs);
    return {contextSwitches() - switchesBefore, cpuSeconds() - cpuBefore};
}

// Waits with the event loop running until the condition holds or the time is up.
template <typename Condition>
bool waitFor(Condition condition, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms) return false;
        runLoopFor(20);
    }
    return true;
}

int bare(int argc, char** argv) {
    QApplication app(argc, argv);
    const Idle idle = measureIdle();
    std::printf("%lld %.6f\n", idle.switches, idle.cpu);
    return 0;
}

bool bareBaseline(const QString& self, Idle* out) {
    QProcess child;
    child.start(self, {QStringLiteral("--bare")});
    if (!child.waitForFinished(kIdleMs * 3) || child.exitCode() != 0) return false;
    const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
    if (parts.size() != 2) return false;
    out->switches = parts.at(0).toLongLong();
    out->cpu = parts.at(1).toDouble();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], "--bare") == 0) return bare(argc, argv);

    QTemporaryDir config;
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(config.path()));
    VMXApplication app(argc, argv);
    Idle baseline;
    if (!bareBaseline(QCoreApplication::applicationFilePath(), &baseline)) {
        std::fprintf(stderr, "the bare Qt loop could not be measured\n");
        return 1;
    }
    if (SettingsDatabase::instance() == nullptr) return 1;

    // The composition of main(), in its order.
    program::installServerTabs();
    program::installBridge();
    program::installTree();
    program::installChat();
    program::installBookmarks();
    auto hotkeys = program::installHotkeys();
    MainWindowSeams::current().warningBox = [](QWidget*, const QString&) {};
    app.setSingleInstanceEnabled(false);
    app.setMainWindowFactory([hotkeys](QWidget* parent) -> MainWindowHost* {
        KeyBindingsService::prepareStoredHotkeys();
        auto* window = new MainWindow(parent);
        hotkeys->attachWindow(window);
        return window;
    });
    app.init({QStringLiteral("vmxclient")});
    QPointer<MainWindow> window = app.mainWindow() ? qobject_cast<MainWindow*>(app.mainWindow()->widget()) : nullptr;
    if (!window) return 1;
    window->show();

    // The server runs in a process of its own: its threads are no part of
    // what is counted here.
    // A free port, taken for it here (its log lines go nowhere, so nothing
    // of it wakes this process).
    quint16 port = 0;
    {
        QUdpSocket probe;
        if (probe.bind(QHostAddress::LocalHost, 0)) port = probe.localPort();
    }
    QProcess server;
    server.setStandardOutputFile(QProcess::nullDevice());
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start(QStringLiteral(VMX_LOOPBACK_SERVER),
                 {QStringLiteral("--port"), QString::number(port), QStringLiteral("--seconds"), QStringLiteral("300"),
                  QStringLiteral("--level"), QStringLiteral("20")});
    if (!server.waitForStarted(10000)) port = 0;
    if (port == 0) {
        std::fprintf(stderr, "the loopback server did not start\n");
        return 1;
    }

    auto* tabs = qobject_cast<servertabs::ServerViewManager*>(window->serverViewManager());
    if (tabs == nullptr) return 1;
    QList<QPointer<ServerView>> views;
    for (int i = 0; i < 3; ++i) {
        ConnectInfo info;
        info.address = QStringLiteral("127.0.0.1");
        info.port = port;
        info.nickname = QStringLiteral("Idle %1").arg(i + 1);
        tabs->addServerView(info);
        views.append(tabs->getCurrentServerView());
    }
    const bool connected = waitFor(
        [&] {
            for (const auto& view : views)
                if (!view || view->getConnectStatus() != STATUS_CONNECTION_ESTABLISHED) return false;
            return true;
        },
        120000);
    if (!connected) {
        std::fprintf(stderr, "the three tabs did not connect\n");
        return 1;
    }
    runLoopFor(kSettleMs);
    const auto threadsBefore = switchesByThread();
    const Idle program = measureIdle();
    // Where the switches happened, busiest thread first (on stderr).
    QList<QPair<long long, QByteArray>> busiest;
    for (auto [id, thread] : switchesByThread().asKeyValueRange()) {
        const long long before = threadsBefore.value(id).second;
        if (thread.second > before) busiest.append({thread.second - before, thread.first + ' ' + id.toLatin1()});
    }
    std::sort(busiest.begin(), busiest.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [switches, thread] : busiest) std::fprintf(stderr, "  %6lld %s\n", switches, thread.constData());

    const double ratio = double(program.switches) / double(qMax(1LL, baseline.switches));
    std::printf("idle %d ms: program %lld switches, %.3f CPU s; bare Qt loop %lld switches, %.3f CPU s\n", kIdleMs,
                program.switches, program.cpu, baseline.switches, baseline.cpu);
    std::printf("ratio idle_wakeups_vs_bare_qt %.3f (CPU seconds: program %.3f, bare %.3f)\n", ratio, program.cpu,
                baseline.cpu);

    for (const auto& view : views)
        if (view) view->onDisconnectRequest(false);
    waitFor(
        [&] {
            for (const auto& view : views)
                if (view && view->getConnectStatus() != STATUS_DISCONNECTED) return false;
            return true;
        },
        30000);
    window->quit();
    waitFor([&] { return window.isNull() || window->hasClosed(); }, 30000);
    delete window.data();
    server.terminate();
    server.waitForFinished(10000);
    return 0;
}
