// Start-up cost of the program: time from exec until its single-instance
// socket answers, and its resident memory then, against a process that only
// initialises the library and spawns one handler (same run, same machine).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>

#include "shell/singleinstancechecker.h"
#include "foundation/settings/settingsdatabase.h"

namespace {

// Points at the temporary directory owned by main(), so it is valid while the benchmarks run and
// not after main() returns.
QTemporaryDir* g_home = nullptr;
// Averages per iteration, in milliseconds and kilobytes. Each benchmark stores its own pair after
// its loop, and main() divides them once both have run.
double g_programMs = 0, g_libraryMs = 0, g_programKb = 0, g_libraryKb = 0;

// A line such as "VmRSS:   5120 kB" loses its six-character label, is trimmed and split at the
// space, which gives 5120. The process must still be alive, because an entry in /proc that cannot
// be opened yields 0.
double residentKb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble();
    return 0;
}

// Must run before the first child is started: QProcess passes on this process's environment, so
// the program and the socket poll here see the same directories.
void prepareHome() {
    const QString home = g_home->path();
    for (const char* dir : {"/config", "/run", "/data"}) QDir().mkpath(home + dir);
    // The XDG rules require the runtime directory to be accessible to its owner alone, mode 0700.
    QFile::setPermissions(home + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home + "/run"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + "/data"));
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(home + "/config"));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QFile secrets(home + "/config/vmxclientui_qt.secrets.conf");
    secrets.open(QIODevice::WriteOnly);
    SettingsDatabase::instance()->setValue("Ask", "NoFileAssocUtility", true);
    // The instance is destroyed here so that this process has let go of it before the program
    // starts on the same configuration directory.
    SettingsDatabase::destroy();
}

void BM_ProgramUntilSocketAnswers(benchmark::State& state) {
    double totalMs = 0, totalKb = 0;
    for (auto _ : state) {
        QProcess program;
        QElapsedTimer clock;
        clock.start();
        program.start(QStringLiteral(VMX_PROGRAM), {});
        program.waitForStarted(30000);
        // The poll repeats about every 5 ms, which bounds how finely the time is measured, and
        // gives up after 60 seconds.
        while (!SingleInstanceChecker::sendToRunningInstance(QStringLiteral("#")) && clock.elapsed() < 60000)
            QThread::msleep(5);
        const double ms = clock.elapsed();
        state.SetIterationTime(ms / 1000.0);
        totalMs += ms;
        // Memory is read after the clock but before SIGTERM, since the status entry disappears
        // with the process.
        totalKb += residentKb(program.processId());
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        // The old process has to be gone before the next iteration, or its socket could answer the
        // next poll at once.
        program.waitForFinished(60000);
    }
    g_programMs = totalMs / state.iterations();
    g_programKb = totalKb / state.iterations();
}

void BM_LibraryOnlyStart(benchmark::State& state) {
    double totalMs = 0, totalKb = 0;
    for (auto _ : state) {
        QProcess helper;
        QElapsedTimer clock;
        clock.start();
        helper.start(QStringLiteral(VMX_LIBRARY_ONLY), {});
        // waitForReadyRead() returns as soon as output arrives, so the 5 ms is an upper limit per
        // turn and not a fixed delay.
        while (!helper.readAllStandardOutput().contains("ready") && clock.elapsed() < 60000)
            helper.waitForReadyRead(5);
        const double ms = clock.elapsed();
        state.SetIterationTime(ms / 1000.0);
        totalMs += ms;
        totalKb += residentKb(helper.processId());
        // Closing the pipe gives the helper end-of-file on standard input, which ends its wait and
        // lets it shut the library down itself.
        helper.closeWriteChannel();
        helper.waitForFinished(60000);
    }
    g_libraryMs = totalMs / state.iterations();
    g_libraryKb = totalKb / state.iterations();
}

// Manual time reports what SetIterationTime() was given, so stopping the process is left out of
// the result.
BENCHMARK(BM_ProgramUntilSocketAnswers)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryOnlyStart)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    g_home = &home;
    prepareHome();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A library benchmark that was filtered out leaves its average at 0, and the ratio is then
    // skipped instead of divided by zero.
    if (g_libraryMs > 0) std::printf("ratio startup_socket_time_vs_library_only %.3f\n", g_programMs / g_libraryMs);
    if (g_libraryKb > 0) std::printf("ratio startup_vmrss_vs_library_only %.3f\n", g_programKb / g_libraryKb);
    return 0;
}
