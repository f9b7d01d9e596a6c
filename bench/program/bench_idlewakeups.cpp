// Idle cost of the program with real sound devices. A private PulseAudio
// (two null sinks: one the program plays to, one whose monitor is the
// default, silent, microphone), a private X display when none is given (the
// hotkeys' input backend needs one) and a loopback server are started here;
// then each case runs in a fresh process (this program started with a case
// argument), so threads and CPU are counted per case:
//   ptt_up           connected, push-to-talk, key up
//   vad_silent       connected, voice activation, silent microphone
//   disconnected     connected, then disconnected
//   never_connected  started, never connected
//   file_backend     connected, the file backend for capture and playback
// each idle for 10 s after it settled. Baseline: a bare program of this
// bench's own with one capture and one playback stream on the same server
// and period ("--bare-streams"). Prints per case
//   ratio idle_cpu_<case>_vs_bare_streams <case CPU / baseline CPU>
//   ratio idle_switches_<case>_vs_bare_streams <case switches / baseline>
// with the absolute CPU % of a core and switches/s beside them, and
//   ratio idle_wakeups_vs_bare_qt <vad_silent switches / bare Qt loop's>
// against a bare QApplication loop ("--bare-qt"). CPU is utime + stime of
// all threads, switches are voluntary + involuntary summed over all threads.
// Not a test: the numbers depend on the machine and its load.

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include <signal.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

#include <vmxclient/vmxclient.h>

#include "barestreams.h"
#include "foundation/settings/settingsdatabase.h"
#include "hotkeys/keybindingsservice.h"
#include "idlemeasure.h"
#include "program/install.h"
#include "serverview/serverview.h"
#include "servertabs/serverviewmanager.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/startup.h"
#include "shell/vmxapplication.h"
#include "tests/soundbackends/privatepulseserver.h"

namespace {

// How long each case idles, and how long the program may take to settle
// (its post-connect requests, the connect sound) before counting.
constexpr int kIdleMs = 10000;
constexpr int kSettleMs = 3000;
// Bounds for a loaded machine (and the sanitizer build): never reached
// when all is well.
constexpr int kConnectMs = 120000;
constexpr int kCaseMs = 300000;

const char* const kCases[] = {"ptt_up", "vad_silent", "disconnected", "never_connected", "file_backend"};
// The sink the program plays to, and the one whose monitor is its microphone:
// nothing the program plays reaches its own capture.
const char* const kMicrophoneSink = "vmxbench_mic";

void runLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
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

// ---- the cases, each in a process of its own

int bareQt(int argc, char** argv) {
    QApplication app(argc, argv);
    runLoopFor(1000);
    const idlemeasure::Window window;
    runLoopFor(kIdleMs);
    window.report();
    return 0;
}

// One "key=value" line of a stored profile record set, the others kept.
void setProfileValue(const QString& key, const QString& name, const QString& value) {
    SettingsDatabase* db = SettingsDatabase::instance();
    QStringList lines = db->getValue(QStringLiteral("Profiles"), key).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [&](const QString& line) { return line.section(QLatin1Char('='), 0, 0).trimmed() == name; }),
                lines.end());
    lines.append(name + QLatin1Char('=') + value);
    db->setValue(QStringLiteral("Profiles"), key, lines.join(QLatin1Char('\n')));
}

QString takeText(char* text) {
    const QString s = QString::fromUtf8(text ? text : "");
    if (text) vmxclient_freeMemory(text);
    return s;
}

// The connection really uses what the case stands for; told on stderr.
bool checkConnection(uint64 handler, const QString& mode, bool vad) {
    char* text = nullptr;
    const QString capture = vmxclient_getCurrentCaptureMode(handler, &text) == ERROR_ok ? takeText(text) : QString();
    text = nullptr;
    const QString playback = vmxclient_getCurrentPlayBackMode(handler, &text) == ERROR_ok ? takeText(text) : QString();
    text = nullptr;
    const QString vadValue =
        vmxclient_getPreProcessorConfigValue(handler, "vad", &text) == ERROR_ok ? takeText(text) : QString();
    const bool ok = capture == mode && playback == mode && (vadValue == QLatin1String("true")) == vad;
    if (!ok)
        std::fprintf(stderr, "the connection has capture \"%s\", playback \"%s\", vad \"%s\"; wanted \"%s\", vad %s\n",
                     qPrintable(capture), qPrintable(playback), qPrintable(vadValue), qPrintable(mode),
                     vad ? "true" : "false");
    return ok;
}

int programCase(int argc, char** argv, const QString& name, quint16 port) {
    QTemporaryDir config;
    if (!config.isValid()) return 1;
    // A secrets file present: no first-start wizard (a user who has set up
    // the program before); the file-type question is answered.
    {
        QFile secrets(config.filePath(QStringLiteral("vmxclientui_qt.secrets.conf")));
        if (!secrets.open(QIODevice::WriteOnly)) return 1;
    }
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(config.path()));

    // The composition of main(), and of the start-up's steps that matter
    // for a program at rest.
    startup::registerMetaTypes();
    auto hotkeys = program::installAll();
    VMXApplication app(argc, argv);
    SettingsDatabase* settings = SettingsDatabase::instance();
    if (settings == nullptr) return 1;
    if (settings->m_newDatabase) settings->convertFromVersion(0);
    settings->m_newDatabase = false;
    settings->setValue(QStringLiteral("Ask"), QStringLiteral("NoFileAssocUtility"), true);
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

    // The window made the default profiles as for a new user; the case
    // changes only what it stands for.
    const QString mode = name == QLatin1String("file_backend") ? QStringLiteral("file") : QStringLiteral("pulse");
    const bool vad = name != QLatin1String("ptt_up");
    const QString capture = QStringLiteral("Capture/") + settings->getValue(QStringLiteral("Profiles"), QStringLiteral("DefaultCaptureProfile")).toString();
    const QString playback = QStringLiteral("Playback/") + settings->getValue(QStringLiteral("Profiles"), QStringLiteral("DefaultPlaybackProfile")).toString();
    setProfileValue(capture, QStringLiteral("Mode"), mode);
    setProfileValue(playback, QStringLiteral("Mode"), mode);
    setProfileValue(capture + QStringLiteral("/PreProcessing"), QStringLiteral("vad"),
                    vad ? QStringLiteral("true") : QStringLiteral("false"));
    setProfileValue(capture + QStringLiteral("/PreProcessing"), QStringLiteral("continous_transmission"),
                    QStringLiteral("false"));

    QPointer<ServerView> view;
    if (name != QLatin1String("never_connected")) {
        auto* tabs = qobject_cast<servertabs::ServerViewManager*>(window->serverViewManager());
        if (tabs == nullptr) return 1;
        ConnectInfo info;
        info.address = QStringLiteral("127.0.0.1");
        info.port = port;
        info.nickname = QStringLiteral("Idle");
        // As the connect dialog does: the first connection of a new user
        // makes the default identity.
        window->connectWithConnectInfo(info, true);
        view = tabs->getCurrentServerView();
        if (!waitFor([&] { return view && view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED; }, kConnectMs)) {
            std::fprintf(stderr, "the tab did not connect\n");
            return 1;
        }
        runLoopFor(kSettleMs);
        if (!checkConnection(view->getServerConnectionHandlerID(), mode, vad)) return 1;
        if (name == QLatin1String("disconnected")) {
            view->onDisconnectRequest(false);
            if (!waitFor([&] { return view && view->getConnectStatus() == STATUS_DISCONNECTED; }, kConnectMs)) {
                std::fprintf(stderr, "the tab did not disconnect\n");
                return 1;
            }
        }
    }
    runLoopFor(kSettleMs);
    {
        const idlemeasure::Window idle;
        runLoopFor(kIdleMs);
        idle.report();
    }

    if (view && view->getConnectStatus() != STATUS_DISCONNECTED) {
        view->onDisconnectRequest(false);
        waitFor([&] { return !view || view->getConnectStatus() == STATUS_DISCONNECTED; }, 30000);
    }
    window->quit();
    waitFor([&] { return window.isNull() || window->hasClosed(); }, 30000);
    delete window.data();
    return 0;
}

// ---- the parent: environment, cases, results

struct Result {
    double seconds = 0, cpu = 0;
    long long switches = 0, rssKb = 0, threads = 0;
    QList<QByteArray> threadLines;
    double cpuPercent() const { return seconds > 0 ? 100.0 * cpu / seconds : 0; }
    double switchesPerSecond() const { return seconds > 0 ? double(switches) / seconds : 0; }
};

// Set by SIGINT or SIGTERM: the bench stops after the case that runs, so
// that the servers it started (the sound server runs as a daemon, outside
// the terminal's process group) end with it.
volatile std::sig_atomic_t g_stopRequested = 0;

void requestStop(int) { g_stopRequested = 1; }

void stopOnSignals() {
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

std::optional<Result> runChild(const QStringList& arguments) {
    if (g_stopRequested) return std::nullopt;
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    QElapsedTimer timer;
    timer.start();
    while (!child.waitForFinished(500) && child.state() != QProcess::NotRunning) {
        if (g_stopRequested || timer.elapsed() > kCaseMs) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(arguments.join(QLatin1Char(' '))),
                         g_stopRequested ? "stopped" : "no result in time");
            child.kill();
            child.waitForFinished(10000);
            return std::nullopt;
        }
    }
    std::optional<Result> result;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith("idle-result ")) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() != 6) continue;
            result = Result{f[1].toDouble(), f[2].toDouble(), f[3].toLongLong(), f[4].toLongLong(), f[5].toLongLong(), {}};
        } else if (line.startsWith("idle-thread ") && result) {
            result->threadLines.append(line.mid(12));
        }
    }
    if (!result) {
        // What went wrong is in the child's own words, its last lines.
        const QList<QByteArray> lines = child.readAllStandardError().trimmed().split('\n');
        std::fprintf(stderr, "%s: no result (exit code %d)\n", qPrintable(arguments.join(QLatin1Char(' '))),
                     child.exitCode());
        for (qsizetype i = std::max<qsizetype>(0, lines.size() - 20); i < lines.size(); ++i)
            std::fprintf(stderr, "  | %s\n", lines.at(i).constData());
    }
    return result;
}

// A private X server unless the environment names a display; without one
// the cases run on the offscreen platform (and the hotkeys' input backend,
// which needs X11, is not part of what is counted).
class PrivateDisplay {
public:
    PrivateDisplay() {
        if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
            std::printf("display: %s (from the environment)\n", qgetenv("DISPLAY").constData());
            return;
        }
        m_xvfb.setStandardErrorFile(QProcess::nullDevice());
        // Xvfb writes the display it took to its standard output.
        m_xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                              QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                                              QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QByteArray display;
        if (m_xvfb.waitForStarted(10000)) {
            QElapsedTimer timer;
            timer.start();
            while (!m_xvfb.canReadLine() && m_xvfb.state() == QProcess::Running && timer.elapsed() < 60000)
                m_xvfb.waitForReadyRead(1000);
            if (m_xvfb.canReadLine()) display = m_xvfb.readLine().trimmed();
        }
        if (display.isEmpty()) {
            std::printf("display: none (no DISPLAY, and Xvfb %s): the cases run on the offscreen platform, "
                        "without the hotkeys' X11 input\n",
                        m_xvfb.error() == QProcess::FailedToStart ? "is not installed" : "did not start");
            qputenv("QT_QPA_PLATFORM", "offscreen");
            stop();
            return;
        }
        qputenv("DISPLAY", ":" + display);
        qputenv("QT_QPA_PLATFORM", "xcb");
        // libxkbcommon-x11 hands strndup a buffer without a terminating zero,
        // which strndup allows but the sanitizer's strict string checks do
        // not; the later flag wins.
        if (!qEnvironmentVariableIsEmpty("ASAN_OPTIONS"))
            qputenv("ASAN_OPTIONS", qgetenv("ASAN_OPTIONS") + ":strict_string_checks=0");
        std::printf("display: :%s (a private Xvfb)\n", display.constData());
    }
    ~PrivateDisplay() { stop(); }

private:
    void stop() {
        if (m_xvfb.state() == QProcess::NotRunning) return;
        m_xvfb.terminate();
        if (!m_xvfb.waitForFinished(10000)) m_xvfb.kill();
        m_xvfb.waitForFinished(10000);
    }
    QProcess m_xvfb;
};

double loadAverage() {
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0;
        std::fclose(f);
    }
    return load;
}

int orchestrate(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Each case's lines as it ends, also into a log file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    stopOnSignals();
    // Sets XDG_RUNTIME_DIR and HOME for this process and every case: they
    // reach only this server.
    PrivatePulseServer pulse;
    if (!pulse.running()) {
        std::fprintf(stderr, "no private PulseAudio server: %s\n", pulse.why().c_str());
        return 1;
    }
    if (pulse.loadNullSink(kMicrophoneSink, "Idle bench microphone") < 0) {
        std::fprintf(stderr, "the microphone's null sink could not be made\n");
        return 1;
    }
    PrivatePulseServer::run("pactl set-default-sink " + pulse.sink());
    PrivatePulseServer::run(std::string("pactl set-default-source ") + kMicrophoneSink + ".monitor");
    const std::string info = PrivatePulseServer::run("pactl info");
    const std::string wantSink = "Default Sink: " + pulse.sink() + "\n";
    const std::string wantSource = std::string("Default Source: ") + kMicrophoneSink + ".monitor\n";
    if (info.find(wantSink) == std::string::npos || info.find(wantSource) == std::string::npos) {
        std::fprintf(stderr, "the private sound server's defaults could not be set:\n%s", info.c_str());
        return 1;
    }
    std::printf("sound: a private PulseAudio, playback to %s, microphone %s.monitor\n", pulse.sink().c_str(),
                kMicrophoneSink);
    const PrivateDisplay display;

    // The server runs in a process of its own: its threads are no part of
    // what is counted. A free port is taken for it here (its log lines go
    // nowhere, so nothing of it wakes the cases).
    quint16 port = 0;
    {
        QUdpSocket probe;
        if (probe.bind(QHostAddress::LocalHost, 0)) port = probe.localPort();
    }
    QProcess server;
    server.setStandardOutputFile(QProcess::nullDevice());
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start(QStringLiteral(VMX_LOOPBACK_SERVER),
                 {QStringLiteral("--port"), QString::number(port), QStringLiteral("--seconds"), QStringLiteral("3600"),
                  QStringLiteral("--level"), QStringLiteral("20")});
    if (port == 0 || !server.waitForStarted(10000)) {
        std::fprintf(stderr, "the loopback server did not start\n");
        return 1;
    }

    std::printf("idle %d ms per case, each in a process of its own; load average %.2f at the start\n", kIdleMs,
                loadAverage());
    const std::optional<Result> bare = runChild({QStringLiteral("--bare-streams")});
    if (!bare) {
        std::fprintf(stderr, "the bare streams could not be measured\n");
        return 1;
    }
    std::printf("bare_streams: %.2f %% of a core, %.1f switches/s, %lld threads\n", bare->cpuPercent(),
                bare->switchesPerSecond(), bare->threads);
    const std::optional<Result> bareQtLoop = runChild({QStringLiteral("--bare-qt")});

    bool allMeasured = true;
    std::optional<Result> vadSilent;
    for (const char* name : kCases) {
        if (g_stopRequested) break;
        const std::optional<Result> result =
            runChild({QStringLiteral("--case"), QString::fromLatin1(name), QStringLiteral("--port"), QString::number(port)});
        if (!result) {
            allMeasured = false;
            continue;
        }
        if (qstrcmp(name, "vad_silent") == 0) vadSilent = result;
        std::printf("%s: %.2f %% of a core, %.1f switches/s, %lld threads, VmRSS %.1f MB (load average %.2f)\n", name,
                    result->cpuPercent(), result->switchesPerSecond(), result->threads, double(result->rssKb) / 1024.0,
                    loadAverage());
        for (qsizetype i = 0; i < std::min<qsizetype>(8, result->threadLines.size()); ++i)
            std::printf("    %s\n", result->threadLines.at(i).constData());
        std::printf("ratio idle_cpu_%s_vs_bare_streams %.3f (%.2f %% of a core; bare streams %.2f %%)\n", name,
                    result->cpuPercent() / std::max(1e-6, bare->cpuPercent()), result->cpuPercent(),
                    bare->cpuPercent());
        std::printf("ratio idle_switches_%s_vs_bare_streams %.3f (%.1f switches/s; bare streams %.1f/s)\n", name,
                    result->switchesPerSecond() / std::max(1e-6, bare->switchesPerSecond()),
                    result->switchesPerSecond(), bare->switchesPerSecond());
        std::fflush(stdout);
    }
    if (vadSilent && bareQtLoop)
        std::printf("ratio idle_wakeups_vs_bare_qt %.3f (connected, voice activation: %.1f switches/s; bare Qt loop "
                    "%.1f/s)\n",
                    vadSilent->switchesPerSecond() / std::max(1e-6, bareQtLoop->switchesPerSecond()),
                    vadSilent->switchesPerSecond(), bareQtLoop->switchesPerSecond());

    server.terminate();
    if (!server.waitForFinished(10000)) server.kill();
    return allMeasured ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "--bare-streams") return barestreams::run(kIdleMs);
    if (mode == "--bare-qt") return bareQt(argc, argv);
    if (mode == "--case" && argc >= 5 && qstrcmp(argv[3], "--port") == 0)
        return programCase(argc, argv, QString::fromLatin1(argv[2]), quint16(QByteArray(argv[4]).toUInt()));
    if (!mode.isEmpty()) {
        std::fprintf(stderr, "usage: %s [--bare-streams | --bare-qt | --case <name> --port <port>]\n", argv[0]);
        return 2;
    }
    return orchestrate(argc, argv);
}
