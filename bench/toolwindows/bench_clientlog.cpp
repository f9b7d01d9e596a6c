// The client log, printed as "ratio <name> <value>" (time / baseline):
// 100,000 records from four threads through the buffer while the window
// is open and takes each new line, against four threads inserting the
// same records into a bare QCache under a QMutex.
#include <QApplication>
#include <QCache>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "../benchratio.h"

#include "toolwindows/clientlogdata.h"
#include "toolwindows/clientlogview.h"

namespace {

constexpr int kThreads = 4;
constexpr int kRecords = 100000;
// 100,000 / 4 = 25,000 records per thread. kRecords has to stay divisible by kThreads, or the
// remainder is never written.
constexpr int kPerThread = kRecords / kThreads;

// Returns a heap record that the caller must hand on. Both benchmarks build their records through
// this function inside the timed part, so allocation and text formatting weigh on both sides
// alike.
ClientLogRecord* recordOf(int thread, int i) {
    auto* record = new ClientLogRecord;
    record->level = 4;
    record->channel = QStringLiteral("Bench");
    record->message = QStringLiteral("thread %1 line %2").arg(thread).arg(i);
    record->timeText = QStringLiteral("2026-12-29 23:50:00.000000");
    return record;
}

void BM_Window(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ClientLogData::createInstance();
        auto* view = new ClientLogView;
        state.ResumeTiming();
        // Counts the writers still at work. The main thread keeps handling events until it reaches
        // 0, so work posted to the window is done while the load is running.
        std::atomic<int> running{kThreads};
        std::vector<std::thread> writers;
        for (int t = 0; t < kThreads; ++t) {
            // The thread number is captured by value because the loop variable changes while the
            // writers start. The counter is captured by reference and outlives them, as they are
            // joined below.
            writers.emplace_back([t, &running] {
                for (int i = 0; i < kPerThread; ++i) ClientLogData::append(recordOf(t, i));
                --running;
            });
        }
        while (running.load() > 0) QCoreApplication::processEvents();
        for (std::thread& writer : writers) writer.join();
        // Events posted just before the last writer finished may still be waiting when the loop
        // ends, so they are handled here, inside the timed part.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(view->logTextEdit->document()->blockCount());
        state.PauseTiming();
        // Teardown runs in the reverse order of creation: the view goes first, while the log data
        // still exists.
        delete view;
        ClientLogData::destroyInstance();
        state.ResumeTiming();
    }
}

void BM_Bare(benchmark::State& state) {
    for (auto _ : state) {
        QMutex mutex;
        // The cache owns its records and holds 500 at cost 1 each. From the 501st insert on, each
        // new record evicts and deletes the least recently used one, so 500 of the 100,000 remain
        // at the end.
        QCache<quint32, ClientLogRecord> cache(500);
        quint32 number = 0;
        std::vector<std::thread> writers;
        for (int t = 0; t < kThreads; ++t) {
            writers.emplace_back([t, &mutex, &cache, &number] {
                for (int i = 0; i < kPerThread; ++i) {
                    ClientLogRecord* record = recordOf(t, i);
                    // The record is built before the lock is taken, so threads wait on each other
                    // just for the insert. The mutex guards the counter too, which keeps the keys
                    // unique.
                    QMutexLocker locker(&mutex);
                    cache.insert(++number, record, 1);
                }
            });
        }
        for (std::thread& writer : writers) writer.join();
        benchmark::DoNotOptimize(cache.size());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin when the QApplication is constructed, so this has to be set
    // before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    if (!config.isValid()) return 1;
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(config.path() + QStringLiteral("/")));
    QApplication app(argc, argv);

    benchmark::RegisterBenchmark("clientlog_window_100000_records_4_threads", BM_Window)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("bare_qcache_mutex_100000_records_4_threads", BM_Bare)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::Initialize(&argc, argv);
    SecondsRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The benchmark library adds "/iterations:3" to the name because of Iterations(3). Changing
    // the count or a name means changing these keys as well.
    const double bare = reporter.times["bare_qcache_mutex_100000_records_4_threads/iterations:3"];
    if (bare > 0)
        std::printf("ratio clientlog_window_100000_records_4_threads_vs_bare_qcache_under_mutex %.2f\n",
                    reporter.times["clientlog_window_100000_records_4_threads/iterations:3"] / bare);
    return 0;
}
